// The text form of data structures: the exact bytes written, round trips of
// all six kinds, the older encodings and the older map text, and texts that
// are wrong, hostile or cut short (refused without harm, or read with zeros
// where the text only ends early).
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/ByteStream.h"
#include "engine/data/DsGrid.h"
#include "engine/data/DsMap.h"
#include "engine/data/DsQueues.h"
#include "engine/data/DsText.h"
#include "engine/platform/Console.h"
#include "engine/value/CountedArray.h"
#include "engine/value/MemoryManager.h"
#include "engine/data/ValueSerialise.h"
#include "tests/data/ds_fixture.h"

namespace ds_text_test {

namespace {

using dstest::Call;
using dstest::ErrorOf;
using dstest::V;

// Builds the hexadecimal text of a stream field by field.
class Hex {
 public:
  // Takes the bytes as they lie in memory, so on a little-endian host 303, which is 0x12F, becomes
  // 2F010000.
  Hex& I32(int32_t v) { return Bytes(&v, 4); }
  Hex& I64(int64_t v) { return Bytes(&v, 8); }
  Hex& D(double v) { return Bytes(&v, 8); }
  // Writes the length and then the bytes, with no terminator and no kind word: "ab" gives 02000000
  // 6162.
  Hex& Str(const std::string& s) {
    I32(static_cast<int32_t>(s.size()));
    return Bytes(s.data(), s.size());
  }
  // Appends digits that are already hexadecimal, without a length, so that a body built separately
  // can be set into a longer text.
  Hex& Raw(const std::string& hex) {
    text_ += hex;
    return *this;
  }
  // Common values in the current encoding.
  Hex& Real(double v) { return I32(VALUE_REAL).D(v); }
  // Unlike Str, this puts the kind word first and so makes a complete value.
  Hex& Text(const std::string& s) { return I32(VALUE_STRING).Str(s); }
  const std::string& str() const { return text_; }
  // Lets a chain of fields stand directly in the argument list of Call.
  operator V() const { return V(text_.c_str()); }  // NOLINT: used as an argument

 private:
  // The high half of a byte comes first, so 0x2F gives 2 and then F. The digits are upper case
  // because the results are compared as strings with what the write functions return.
  Hex& Bytes(const void* p, size_t n) {
    static const char kDigits[] = "0123456789ABCDEF";
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      text_ += kDigits[b[i] >> 4];
      text_ += kDigits[b[i] & 15];
    }
    return *this;
  }
  std::string text_;
};

// Deep equality of two values (kind, payload; arrays element by element).
bool Same(const RValue* a, const RValue* b) {
  // The kinds must match before a payload is read, since the kind says which member is in use. A
  // real 1 and an int32 1 are therefore different.
  if (RValue_Kind(a) != RValue_Kind(b)) return false;
  switch (RValue_Kind(a)) {
    case VALUE_REAL:
    // Compares bits, so -0.0 and 0.0 differ although == would call them equal. A bool keeps its
    // payload as a double too.
    case VALUE_BOOL: return std::memcmp(&a->real, &b->real, 8) == 0;
    case VALUE_STRING: return std::strcmp(RValue_StringText(a), RValue_StringText(b)) == 0;
    case VALUE_ARRAY: {
      // The lengths must agree before the loop, which indexes both arrays by the length of a. An
      // array that contains itself would make this recursion endless, so such values can't be
      // passed in.
      if (a->arr->length != b->arr->length) return false;
      for (int32_t i = 0; i < a->arr->length; ++i) {
        if (!Same(&a->arr->items[i], &b->arr->items[i])) return false;
      }
      return true;
    }
    case VALUE_UNDEFINED: return true;
    case VALUE_INT32: return a->i32 == b->i32;
    // Int64 values and references land here and are compared over all 64 bits.
    default: return a->i64 == b->i64;
  }
}

// An array value of the given elements.
V Array(const std::vector<V>& items) {
  RValue raw;
  raw.flags = 0;
  raw.kind = VALUE_ARRAY;
  raw.arr = Array_Create();
  // Elements are set in rising order, so the array grows by one each time. With no items the loop
  // doesn't run and the result is an array of length 0.
  for (size_t i = 0; i < items.size(); ++i) RValue_ArraySetElement(&raw, items[i].raw(), nullptr, static_cast<int32_t>(i));
  V v(raw);
  // The local value gives up its hold after v has been made from it; from then on v keeps the
  // array alive for the caller.
  RValue_Free(&raw);
  return v;
}

class DsTextTest : public dstest::DsTest {
 protected:
  // The base set-up comes first, then the grid functions and the read and write functions are
  // added to what it provides.
  void SetUp() override {
    dstest::DsTest::SetUp();
    DsGrid_ProvideBuiltins();
    DsText_ProvideBuiltins();
  }

  // Values of every kind the text form carries.
  static std::vector<V> Mixed() {
    // Int32, Int64 and real must each come back as the kind they were. The nested array includes
    // one of length 0, which is a bare length with nothing after it, and -0.0 shows up a lost sign
    // only because Same compares bits.
    return {V(1.5),
            V("h\xC3\xA9llo, world"),
            V(""),
            V::Int32(-7),
            V::Int64(1234567890123LL),
            V::Bool(true),
            V(),
            V::Ref(REFTYPE_DS_LIST, 3),
            Array({V(1), Array({V("x"), V::Int32(2)}), Array({})}),
            V(-0.0)};
  }
};

// ---- exact bytes -----------------------------------------------------------------

TEST_F(DsTextTest, WorkedTextsAreReproducedByteForByte) {
  const V list = Call("ds_list_create");
  Call("ds_list_add", {list, V(1), V("ab")});
  // Read in words: 2F010000 is the tag 303, 02000000 the count, 00000000 the kind real with the
  // eight bytes of 1.0, then 01000000 the kind string, 02000000 its length and 6162 the letters.
  EXPECT_EQ(Call("ds_list_write", {list}).Text(), "2F0100000200000000000000000000000000F03F01000000020000006162");

  const V grid = Call("ds_grid_create", {V(0), V(3)});
  // 5B020000 is the tag 603, followed by width 0 and height 3. There are 0 * 3 cells, so the text
  // ends there.
  EXPECT_EQ(Call("ds_grid_write", {grid}).Text(), "5B0200000000000003000000");
}

TEST_F(DsTextTest, EachKindWritesItsTagAndLayout) {
  struct Case {
    const char* what;
    std::function<V()> build;
    const char* write;
    std::string expected;
  };
  // Each kind has its own hundred, and the 3 added to it marks the current value encoding: 103
  // stack, 203 queue, 303 list, 403 map, 503 priority, 603 grid.
  const Case cases[] = {
      {"stack, bottom first",
       [] {
         V s = Call("ds_stack_create");
         Call("ds_stack_push", {s, V(1), V("t")});
         return s;
       },
       "ds_stack_write", Hex().I32(103).I32(2).Real(1).Text("t").str()},
      {"queue, every allocated entry",
       [] {
         V q = Call("ds_queue_create");
         Call("ds_queue_enqueue", {q, V(1), V(2), V(3)});
         Call("ds_queue_dequeue", {q});
         return q;
       },
       "ds_queue_write",
       [] {
         Hex h;
         // After the tag come tail 3, head 1 and capacity 16. Slot 0, already dequeued, is written
         // as a real 0, then 2 and 3 follow.
         h.I32(203).I32(3).I32(1).I32(16).Real(0).Real(2).Real(3);
         // The 13 unused slots are written too, which is how the reader can restore the same
         // positions and capacity.
         for (int i = 3; i < 16; ++i) h.Real(0);
         return h.str();
       }()},
      {"map, pairs in iteration order",
       [] {
         V m = Call("ds_map_create");
         Call("ds_map_add", {m, V("k"), V::Int32(5)});
         return m;
       },
       "ds_map_write", Hex().I32(403).I32(1).Text("k").I32(VALUE_INT32).I32(5).str()},
      {"priority, priorities then values",
       [] {
         V p = Call("ds_priority_create");
         // The call takes the value before the priority, whereas the text lists both priorities, 2
         // and 1, ahead of both values.
         Call("ds_priority_add", {p, V("a"), V(2)});
         Call("ds_priority_add", {p, V("b"), V(1)});
         return p;
       },
       "ds_priority_write", Hex().I32(503).I32(2).Real(2).Real(1).Text("a").Text("b").str()},
      {"grid, column order",
       [] {
         V g = Call("ds_grid_create", {V(2), V(2)});
         // The x coordinate comes first. Cells are written with y running fastest, as (0,0),
         // (0,1), (1,0), (1,1), which gives 0, 1, 10, 0.
         Call("ds_grid_set", {g, V(1), V(0), V(10)});
         Call("ds_grid_set", {g, V(0), V(1), V(1)});
         return g;
       },
       "ds_grid_write", Hex().I32(603).I32(2).I32(2).Real(0).Real(1).Real(10).Real(0).str()},
      {"list, the other value kinds",
       [] {
         V l = Call("ds_list_create");
         // A bool is written with an 8-byte double, undefined with no payload, an int64 and a
         // reference with 8 bytes, and an array as a count followed by complete values.
         Call("ds_list_add", {l, V::Bool(true), V(), V::Int64(-2), V::Ref(REFTYPE_DS_GRID, 1), Array({V(1)})});
         return l;
       },
       "ds_list_write",
       Hex()
           .I32(303)
           .I32(5)
           .I32(VALUE_BOOL)
           .D(1)
           .I32(VALUE_UNDEFINED)
           .I32(VALUE_INT64)
           .I64(-2)
           .I32(VALUE_REF)
           .I64(RValue_MakeRef(REFTYPE_DS_GRID, 1))
           .I32(VALUE_ARRAY)
           .I32(1)
           .Real(1)
           .str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const V s = c.build();
    EXPECT_EQ(Call(c.write, {s}).Text(), c.expected);
  }
}

// ---- round trips ---------------------------------------------------------------------

struct KindCase {
  const char* kind;
  std::function<V()> create;
  // The structure may hold nothing else afterwards that contents would return, since the sizes are
  // compared.
  std::function<void(const V&, const std::vector<V>&)> fill;
  // Returns the values in the order fill received them. For the stack, queue and priority queue
  // this empties the structure, so it has to be the last thing done with it.
  std::function<std::vector<V>(const V&)> contents;
};

TEST_F(DsTextTest, AllSixKindsSurviveAWriteAndARead) {
  auto listContents = [](const V& l) {
    std::vector<V> out;
    const int n = static_cast<int>(Call("ds_list_size", {l}).Real());
    for (int i = 0; i < n; ++i) out.push_back(Call("ds_list_find_value", {l, V(i)}));
    return out;
  };
  const KindCase cases[] = {
      {"list", [] { return Call("ds_list_create"); },
       [](const V& s, const std::vector<V>& vs) {
         for (const V& v : vs) Call("ds_list_add", {s, v});
       },
       listContents},
      {"stack", [] { return Call("ds_stack_create"); },
       [](const V& s, const std::vector<V>& vs) {
         for (const V& v : vs) Call("ds_stack_push", {s, v});
       },
       [](const V& s) {
         // Pops come out last first, so each goes in at the front to get back the order of
         // pushing.
         std::vector<V> out;
         while (Call("ds_stack_size", {s}).Real() > 0) out.insert(out.begin(), Call("ds_stack_pop", {s}));
         return out;
       }},
      {"queue", [] { return Call("ds_queue_create"); },
       [](const V& s, const std::vector<V>& vs) {
         // This entry is dequeued again once the values are in, which leaves the head at 1. The
         // round trip then has to cope with a dead slot in front of the live ones.
         Call("ds_queue_enqueue", {s, V("gone")});
         for (const V& v : vs) Call("ds_queue_enqueue", {s, v});
         Call("ds_queue_dequeue", {s});
       },
       [](const V& s) {
         std::vector<V> out;
         while (Call("ds_queue_size", {s}).Real() > 0) out.push_back(Call("ds_queue_dequeue", {s}));
         return out;
       }},
      {"priority", [] { return Call("ds_priority_create"); },
       [](const V& s, const std::vector<V>& vs) {
         // The position serves as the priority, so deleting the minimum repeatedly returns the
         // values in their original order.
         for (size_t i = 0; i < vs.size(); ++i) Call("ds_priority_add", {s, vs[i], V(static_cast<int>(i))});
       },
       [](const V& s) {
         std::vector<V> out;
         while (Call("ds_priority_size", {s}).Real() > 0) out.push_back(Call("ds_priority_delete_min", {s}));
         return out;
       }},
      {"map", [] { return Call("ds_map_create"); },
       [](const V& s, const std::vector<V>& vs) {
         // The position is the key, which makes the result independent of the order in which the
         // map iterates.
         for (size_t i = 0; i < vs.size(); ++i) Call("ds_map_add", {s, V(static_cast<int>(i)), vs[i]});
       },
       [](const V& s) {
         std::vector<V> out;
         const int n = static_cast<int>(Call("ds_map_size", {s}).Real());
         for (int i = 0; i < n; ++i) out.push_back(Call("ds_map_find_value", {s, V(i)}));
         return out;
       }},
      {"grid", [] { return Call("ds_grid_create", {V(1), V(1)}); },
       [](const V& s, const std::vector<V>& vs) {
         // Two columns and half as many rows, rounded up: ten values need 2 by 5. An odd number of
         // values would leave a spare cell that contents also returns, so the lists used here have
         // an even length.
         Call("ds_grid_resize", {s, V(2), V(static_cast<int>(vs.size() + 1) / 2)});
         for (size_t i = 0; i < vs.size(); ++i) {
           // Value i goes to column i % 2 and row i / 2, and contents reads with the same formula.
           // Value 5, for example, is at (1, 2).
           Call("ds_grid_set", {s, V(static_cast<int>(i % 2)), V(static_cast<int>(i / 2)), vs[i]});
         }
       },
       [](const V& s) {
         std::vector<V> out;
         const int h = static_cast<int>(Call("ds_grid_height", {s}).Real());
         for (int i = 0; i < 2 * h; ++i) out.push_back(Call("ds_grid_get", {s, V(i % 2), V(i / 2)}));
         return out;
       }},
  };
  const std::vector<V> values = Mixed();
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string prefix = std::string("ds_") + c.kind;
    const V original = c.create();
    c.fill(original, values);
    const std::string text = Call((prefix + "_write").c_str(), {original}).Text();
    const V copy = c.create();
    // Other contents are put in first, so a read that added to the structure instead of replacing
    // it would change both the text and the size.
    c.fill(copy, {V("old"), V(9)});
    Call((prefix + "_read").c_str(), {copy, V(text.c_str())});
    // This has to come before contents, which empties some of the kinds.
    EXPECT_EQ(Call((prefix + "_write").c_str(), {copy}).Text(), text) << "the same text again";
    const std::vector<V> got = c.contents(copy);
    // Stops here on a mismatch, because the loop below uses the expected size to index what was
    // read.
    ASSERT_EQ(got.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(Same(got[i].raw(), values[i].raw())) << "value " << i;
  }
}

TEST_F(DsTextTest, AQueueComesBackWithItsPositionsAndAMapInItsOrder) {
  const V q = Call("ds_queue_create");
  for (int i = 0; i < 5; ++i) Call("ds_queue_enqueue", {q, V(i)});
  Call("ds_queue_dequeue", {q});
  Call("ds_queue_dequeue", {q});
  const V q2 = Call("ds_queue_create");
  Call("ds_queue_read", {q2, Call("ds_queue_write", {q})});
  const CDS_Queue* a = DsQueue_Find(q.Index());
  const CDS_Queue* b = DsQueue_Find(q2.Index());
  // Five in and two out leave head 2 and tail 5. All three fields must match, not just the three
  // live values.
  EXPECT_EQ(b->m_head, a->m_head);
  EXPECT_EQ(b->m_tail, a->m_tail);
  EXPECT_EQ(b->m_capacity, a->m_capacity);
  EXPECT_EQ(Call("ds_queue_head", {q2}).Real(), 2);

  const V m = Call("ds_map_create");
  // Even keys are numbers and odd keys are strings, so both key kinds take part in the order being
  // compared.
  for (int i = 0; i < 300; ++i) Call("ds_map_add", {m, i % 2 ? V(std::to_string(i).c_str()) : V(i), V(i)});
  const V m2 = Call("ds_map_create");
  Call("ds_map_read", {m2, Call("ds_map_write", {m})});
  V ka = Call("ds_map_find_first", {m});
  V kb = Call("ds_map_find_first", {m2});
  int n = 0;
  while (!ka.IsUndefined()) {
    // Both maps are walked in step, each from its own last key, so the first entry out of place
    // stops the test.
    ASSERT_TRUE(Same(ka.raw(), kb.raw())) << "entry " << n;
    ka = Call("ds_map_find_next", {m, ka});
    kb = Call("ds_map_find_next", {m2, kb});
    ++n;
  }
  EXPECT_EQ(n, 300);
  // The second walk must end together with the first; otherwise the map read back would hold extra
  // entries.
  EXPECT_TRUE(kb.IsUndefined());
}

// ---- older encodings -------------------------------------------------------------------

TEST_F(DsTextTest, OlderTagsSelectTheirValueEncodings) {
  struct Case {
    const char* what;
    std::string text;
    bool legacy;
    std::vector<V> expected;
  };
  // The last digit of the tag selects the encoding. Under 302 an array is a number of rows, each
  // with its own length: one row of 3 becomes a flat array of three, while rows of 1 and 2 become
  // [[1], [2, 3]]. Under 301 a single row stays nested, as [[1, "x"]]. There a bool is a bare kind
  // word that reads as false and the next three kinds read as undefined, also without payload, so
  // the real 8 after them is found in its right place.
  const Case cases[] = {
      {"302: a one-row array comes back flat",
       Hex().I32(302).I32(1).I32(VALUE_ARRAY).I32(1).I32(3).Real(1).Real(2).Text("c").str(), false,
       {Array({V(1), V(2), V("c")})}},
      {"302: several rows become arrays",
       Hex().I32(302).I32(1).I32(VALUE_ARRAY).I32(2).I32(1).Real(1).I32(2).Real(2).Real(3).str(), false,
       {Array({Array({V(1)}), Array({V(2), V(3)})})}},
      {"302: other kinds as in the current encoding",
       Hex().I32(302).I32(3).I32(VALUE_INT32).I32(4).I32(VALUE_INT64).I64(5).Text("s").str(), false,
       {V::Int32(4), V::Int64(5), V("s")}},
      {"301: arrays are rows",
       Hex().I32(301).I32(1).I32(VALUE_ARRAY).I32(1).I32(2).Real(1).Text("x").str(), false,
       {Array({Array({V(1), V("x")})})}},
      {"301: other kinds keep a zero payload or read as undefined",
       Hex().I32(301).I32(5).I32(VALUE_BOOL).I32(VALUE_OBJECT).I32(VALUE_PTR).I32(VALUE_REF).Real(8).str(), false,
       {V::Bool(false), V(), V(), V(), V(8)}},
      {"legacy values: a real, a text, and every other kind as its text",
       Hex().I32(303).I32(3).I32(VALUE_REAL).D(2.5).Str("").I32(VALUE_STRING).D(0).Str("txt").I32(VALUE_INT32).D(3).Str("").str(),
       true, {V(2.5), V("txt"), V("")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const V list = Call("ds_list_create");
    std::vector<V> args = {list, V(c.text.c_str())};
    // The tag in the legacy case is still 303; it is this third argument that changes the layout.
    // Each value then consists of a kind, a double and a string, whatever the kind, and the kind
    // decides which of the two is used.
    if (c.legacy) args.push_back(V(1));
    Call("ds_list_read", args);
    ASSERT_EQ(Call("ds_list_size", {list}).Real(), static_cast<double>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_TRUE(Same(Call("ds_list_find_value", {list, V(static_cast<int>(i))}).raw(), c.expected[i].raw())) << i;
    }
    Call("ds_list_destroy", {list});
  }
}

TEST_F(DsTextTest, TheLegacyArgumentIsReadPerKind) {
  // As a current-encoding value this is a string whose length word is the
  // double's low half (0); as a legacy value it is the text "s".
  const std::string legacyStack = Hex().I32(103).I32(1).I32(VALUE_STRING).D(0).Str("s").str();
  const std::string legacyGrid = Hex().I32(603).I32(1).I32(1).I32(VALUE_STRING).D(0).Str("g").str();
  // The priorities use the legacy layout as well, and they still come before the values.
  const std::string legacyPriority =
      Hex().I32(503).I32(1).I32(VALUE_REAL).D(1).Str("").I32(VALUE_STRING).D(0).Str("p").str();
  const V s = Call("ds_stack_create");
  Call("ds_stack_read", {s, V(legacyStack.c_str()), V(0.9)});  // 0 as an int32: not legacy
  EXPECT_EQ(Call("ds_stack_top", {s}).kind(), VALUE_STRING);
  EXPECT_EQ(Call("ds_stack_top", {s}).Text(), "");
  // Another non-zero number works as well as 1 here, and further down a bool true does too.
  Call("ds_stack_read", {s, V(legacyStack.c_str()), V(2)});
  EXPECT_EQ(Call("ds_stack_top", {s}).Text(), "s");

  const V g = Call("ds_grid_create", {V(3), V(3)});
  Call("ds_grid_read", {g, V(legacyGrid.c_str()), V(1)});
  EXPECT_EQ(Call("ds_grid_get", {g, V(0), V(0)}).Text(), "g");
  // The grid was 3 by 3 before, so the read has replaced its size along with its cells.
  EXPECT_EQ(Call("ds_grid_width", {g}).Real(), 1);

  const V p = Call("ds_priority_create");
  Call("ds_priority_read", {p, V(legacyPriority.c_str()), V::Bool(true)});
  EXPECT_EQ(Call("ds_priority_find_max", {p}).Text(), "p");

  // Maps read the third argument and take no notice of it.
  const V m = Call("ds_map_create");
  // The fields here are in the current encoding and are read that way despite the 1.
  Call("ds_map_read", {m, Hex().I32(403).I32(1).Real(1).Text("v"), V(1)});
  EXPECT_EQ(Call("ds_map_find_value", {m, V(1)}).Text(), "v");
  // Three arguments are accepted and a fourth is an error, raised for the count alone.
  EXPECT_EQ(ErrorOf("ds_map_read", {m, V("00"), V(1), V(2)}), "ds_map_read() - wrong number of arguments");
}

TEST_F(DsTextTest, TheOlderMapTextIsRecognisedByItsShape) {
  struct Case {
    const char* what;
    const char* text;
    // Checked apart from the lookups, because an entry can be stored under another key than the
    // one looked up: with lower-case digits there is one entry, yet the key 1 finds nothing.
    int size;
    std::vector<std::pair<V, V>> entries;
  };
  // An entry is flag:key:value. Bit 1 of the flag makes the key a string and bit 2 the value;
  // otherwise the field holds the digits of a double from its high end, filled up with zeros. So
  // 3FF is 1, 4000 is 2, 4008 is 3 and C is -2, while 6162 under flag 1 is the key "ab".
  const Case cases[] = {
      {"numbers and strings by the flag", "0:3FF:4000,1:6162:4008,3:6B:76", 3,
       {{V(1), V(2)}, {V("ab"), V(3)}, {V("k"), V("v")}}},
      {"a number's missing bytes are zero", "2:C:41", 1, {{V(-2), V("A")}}},
      {"the first of a repeated key stays", "0:4000:3FF,0:4000:4000", 1, {{V(2), V(1)}}},
      {"a malformed entry is skipped", "0:4000,1:61:4000", 1, {{V("a"), V(2)}}},
      {"lower-case digits are not digits here", "0:3ff:4000", 1, {{V(1), V()}}},
      {"an empty value", "2:0:", 1, {{V(0), V("")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const V m = Call("ds_map_create");
    // The old entry must go, or the size would be one too large in each case.
    Call("ds_map_add", {m, V("stale"), V(1)});
    Call("ds_map_read", {m, V(c.text)});
    EXPECT_EQ(Call("ds_map_size", {m}).Real(), c.size);
    for (const auto& [key, value] : c.entries) {
      EXPECT_TRUE(Same(Call("ds_map_find_value", {m, key}).raw(), value.raw()));
    }
    Call("ds_map_destroy", {m});
  }
}

TEST_F(DsTextTest, TaggedTextsAcceptLowerCaseDigits) {
  const V list = Call("ds_list_create");
  // This is the worked list text in lower case. The older map text above does not take such
  // digits.
  Call("ds_list_read", {list, V("2f0100000200000000000000000000000000f03f01000000020000006162")});
  EXPECT_EQ(Call("ds_list_find_value", {list, V(0)}).Real(), 1);
  EXPECT_EQ(Call("ds_list_find_value", {list, V(1)}).Text(), "ab");
  // Decoding stops at the first pair that is not two digits.
  Call("ds_list_read", {list, V("2F01000001000000010000000100000078zz79")});
  // The tag, count 1, kind 1, length 1 and the byte 78 all stand before zz, so the one value is
  // complete when decoding stops.
  EXPECT_EQ(Call("ds_list_find_value", {list, V(0)}).Text(), "x");
}

// ---- kinds without a text form -----------------------------------------------------------

TEST_F(DsTextTest, KindsWithoutATextFormWriteOnlyTheirKindAndReadAsUndefined) {
  const V list = Call("ds_list_create");
  Call("ds_list_add", {list, V(1), V::Kind(VALUE_NULL, 0), V::Kind(VALUE_VEC3, 0x1234)});
  CConsoleCapture output(PlatformConsole::Output);
  const std::string text = Call("ds_list_write", {list}).Text();
  // Neither unsupported value has a payload after its kind word, and the reader expects none, so
  // the word for the second is found directly behind the first.
  EXPECT_EQ(text, Hex().I32(303).I32(3).Real(1).I32(VALUE_NULL).I32(VALUE_VEC3).str());
  EXPECT_EQ(output.Text(),
            "Attempting to WriteValue for unsupported type 12\n"
            "Attempting to WriteValue for unsupported type 4\n");
  // The messages of the write are dropped here, so that the next comparison sees those of the read
  // alone.
  output.Clear();
  Call("ds_list_read", {list, V(text.c_str())});
  EXPECT_EQ(output.Text(),
            "Attempting to ReadValue for unsupported type 12\n"
            "Attempting to ReadValue for unsupported type 4\n");
  // An unsupported value still takes its place in the list, so later positions don't shift.
  EXPECT_EQ(Call("ds_list_size", {list}).Real(), 3);
  EXPECT_TRUE(Call("ds_list_find_value", {list, V(1)}).IsUndefined());
  EXPECT_TRUE(Call("ds_list_find_value", {list, V(2)}).IsUndefined());
}

TEST_F(DsTextTest, ArraysInsideThemselvesOrTooDeepAreWrittenEmpty) {
  // Arrays built in place: the writer only reads them.
  std::vector<CountedArray> chain(SERIALISE_MAX_DEPTH + 20);
  // Both vectors get their full size before the loop, because the loop stores pointers into them
  // and growing either would leave those dangling.
  std::vector<RValue> items(chain.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    chain[i] = CountedArray{};
    chain[i].items = &items[i];
    chain[i].length = 1;
    items[i].flags = 0;
    items[i].kind = VALUE_ARRAY;
    // The last array points back to the first, which closes the ring. It has 20 more arrays than
    // the depth limit, so the limit is reached before an array repeats.
    items[i].arr = i + 1 < chain.size() ? &chain[i + 1] : &chain[0];
  }
  RValue head;
  head.flags = 0;
  head.kind = VALUE_ARRAY;
  head.arr = &chain[chain.size() - 1];  // holds chain[0], which holds chain[1], ...
  {
    ByteStream stream;
    WriteValue(&stream, &head);
    // The last array holds the first, whose chain comes back to it: written empty there.
    stream.Seek(0, 0);
    V read;
    // The reader refuses SERIALISE_MAX_DEPTH + 1 nested arrays, as the wrong texts further down
    // show, so the writer has to stop in time for its own output to be readable.
    ASSERT_TRUE(ReadValue(read.raw(), &stream, DS_TEXT_CURRENT));
    int depth = 0;
    const RValue* v = read.raw();
    // Counts the arrays of length 1 on the way down. The empty one that ends the chain is not
    // counted, so together they make SERIALISE_MAX_DEPTH.
    while (RValue_Kind(v) == VALUE_ARRAY && v->arr->length == 1) {
      v = &v->arr->items[0];
      ++depth;
    }
    EXPECT_EQ(RValue_Kind(v), VALUE_ARRAY);
    EXPECT_EQ(v->arr->length, 0);
    EXPECT_EQ(depth, SERIALISE_MAX_DEPTH - 1) << "cut at the deepest level a reader takes";
  }
  {
    // An array whose single element is itself. The repeat is noticed at once and not at the depth
    // limit: the outer array is written with length 1, the inner one with length 0.
    CountedArray self{};
    RValue item;
    item.flags = 0;
    item.kind = VALUE_ARRAY;
    item.arr = &self;
    self.items = &item;
    self.length = 1;
    ByteStream stream;
    WriteValue(&stream, &item);
    char* hex = stream.ToHex();
    EXPECT_STREQ(hex, Hex().I32(VALUE_ARRAY).I32(1).I32(VALUE_ARRAY).I32(0).str().c_str());
    // The caller owns the text from ToHex and has to release it through the memory manager.
    MemoryManager_Release(hex);
  }
}

TEST_F(DsTextTest, SubArraysSharedAtEveryLevelStopTheWriteWithAnError) {
  // Level k holds level k-1 twice: 41 arrays, 2^40 paths through them.
  V shared = Array({V(1)});
  // Each round adds one array but doubles the paths, so twenty rounds already give 2^20 = 1048576
  // ways down to the innermost array. A depth limit alone would not stop such a write in
  // reasonable time.
  for (int level = 0; level < 40; ++level) shared = Array({shared, shared});
  // Nested arrays without sharing, which must be written without an error.
  const V small = Array({Array({V(1)}), Array({V(1)})});
  const std::string refused =
      "ds write: arrays hold more than 1048576 values, counting shared sub-arrays each time";
  const V list = Call("ds_list_create");
  const V grid = Call("ds_grid_create", {V(1), V(1)});
  const struct {
    const char* kind;
    const V* structure;
    std::function<void(const V&)> put;
    const char* write;
  } cases[] = {
      {"list", &list, [&](const V& v) { Call("ds_list_add", {list, v}); }, "ds_list_write"},
      {"grid", &grid, [&](const V& v) { Call("ds_grid_set", {grid, V(0), V(0), v}); }, "ds_grid_write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    c.put(small);
    EXPECT_EQ(ErrorOf(c.write, {*c.structure}), "");
    // The list now holds small and shared, while in the grid shared has replaced small in the one
    // cell. The write is refused in both cases.
    c.put(shared);
    EXPECT_EQ(ErrorOf(c.write, {*c.structure}), refused);
  }
  Call("ds_list_destroy", {list});
  Call("ds_grid_destroy", {grid});
}

// ---- refused and shortened texts ----------------------------------------------------------

struct Target {
  const char* kind;
  std::function<V()> make;  // a structure with some contents
  // The hundred of the kind, without an encoding. Adding 1, 2 or 3 gives a tag the kind accepts.
  int tag;
};

TEST_F(DsTextTest, WrongOrHostileTextsAreRefusedAndLeaveTheStructureAlone) {
  const Target targets[] = {
      {"list",
       [] {
         V l = Call("ds_list_create");
         Call("ds_list_add", {l, V("keep"), V(1)});
         return l;
       },
       300},
      {"stack",
       [] {
         V s = Call("ds_stack_create");
         Call("ds_stack_push", {s, V("keep")});
         return s;
       },
       100},
      {"queue",
       [] {
         V q = Call("ds_queue_create");
         Call("ds_queue_enqueue", {q, V("keep")});
         return q;
       },
       200},
      {"priority",
       [] {
         V p = Call("ds_priority_create");
         Call("ds_priority_add", {p, V("keep"), V(1)});
         return p;
       },
       500},
      {"grid",
       [] {
         V g = Call("ds_grid_create", {V(2), V(1)});
         Call("ds_grid_set", {g, V(1), V(0), V("keep")});
         return g;
       },
       600},
  };
  // Hostile bodies after a valid current-encoding tag (the count and size
  // words are where each layout has them).
  auto deep = [](int levels) {
    // Puts the given number of arrays of length 1 around a single real, so deep(2) is [[1]].
    Hex h;
    for (int i = 0; i < levels; ++i) h.I32(VALUE_ARRAY).I32(1);
    return h.Real(1).str();
  };
  struct Text {
    const char* what;
    // Gets the bare hundred so that it can build the layout that kind expects. A result of "-"
    // means the case does not apply to the kind.
    std::function<std::string(int tag)> text;
  };
  // The bodies with a wrong tag are otherwise well formed and have a count of 0. Taking one of
  // them would change the structure, which the comparison of texts at the end would show.
  const Text texts[] = {
      {"empty", [](int) { return std::string(); }},
      {"not hexadecimal", [](int) { return std::string("zz2F01"); }},
      {"a tag of another kind", [](int tag) { return Hex().I32(tag == 300 ? 103 : 303).I32(0).str(); }},
      {"tag 0 with a valid body", [](int tag) { return Hex().I32(tag - tag).I32(0).str(); }},
      {"a tag beyond the three", [](int tag) { return Hex().I32(tag + 4).I32(0).str(); }},
      {"huge count",
       [](int tag) {
         // A queue has tail, head and capacity where others have a count, so the capacity carries
         // the bad number.
         if (tag == 200) return Hex().I32(203).I32(0).I32(0).I32(INT32_MAX).str();
         // 65536 * 65536 is 2^32, which becomes 0 in 32 bits. A check on a product of that width
         // would see a grid without cells.
         if (tag == 600) return Hex().I32(603).I32(65536).I32(65536).str();
         return Hex().I32(tag + 3).I32(INT32_MAX).Real(1).str();
       }},
      {"negative count",
       [](int tag) {
         if (tag == 200) return Hex().I32(203).I32(0).I32(0).I32(-1).str();
         if (tag == 600) return std::string("-");  // a size without cells is a grid's own state
         return Hex().I32(tag + 3).I32(-1).str();
       }},
      {"count larger than the text",
       [](int tag) {
         // Forty values are promised and one is there. A much smaller shortfall is accepted, as
         // ATextThatEndsEarlyReadsZerosAndShortStrings shows.
         if (tag == 200) return Hex().I32(203).I32(0).I32(0).I32(40).Real(1).str();
         if (tag == 600) return Hex().I32(603).I32(3).I32(7).Real(1).str();
         return Hex().I32(tag + 3).I32(40).Real(1).str();
       }},
      {"array length past the text",
       [](int tag) {
         const std::string body = Hex().I32(VALUE_ARRAY).I32(1 << 30).Real(1).str();
         // Tail 1, head 0 and capacity 1 make the bad value a live entry, so it can't be passed
         // over as a dead slot.
         if (tag == 200) return Hex().I32(203).I32(1).I32(0).I32(1).Raw(body).str();
         if (tag == 600) return Hex().I32(603).I32(1).I32(1).Raw(body).str();
         // The priorities come first in this layout, so here the bad value stands as a priority,
         // with a good value behind it.
         if (tag == 500) return Hex().I32(503).I32(1).Raw(body).Real(1).str();
         return Hex().I32(tag + 3).I32(1).Raw(body).str();
       }},
      {"negative string length",
       [](int tag) {
         const std::string body = Hex().I32(VALUE_STRING).I32(-5).Raw("6162").str();
         if (tag == 200) return Hex().I32(203).I32(1).I32(0).I32(1).Raw(body).str();
         if (tag == 600) return Hex().I32(603).I32(1).I32(1).Raw(body).str();
         if (tag == 500) return Hex().I32(503).I32(1).Raw(body).Real(1).str();
         return Hex().I32(tag + 3).I32(1).Raw(body).str();
       }},
      {"arrays nested too deep",
       [deep](int tag) {
         // One level more than the limit, so this is the smallest depth that has to be refused.
         const std::string body = deep(SERIALISE_MAX_DEPTH + 1);
         if (tag == 200) return Hex().I32(203).I32(1).I32(0).I32(1).Raw(body).str();
         if (tag == 600) return Hex().I32(603).I32(1).I32(1).Raw(body).str();
         if (tag == 500) return Hex().I32(503).I32(1).Raw(body).Real(1).str();
         return Hex().I32(tag + 3).I32(1).Raw(body).str();
       }},
      {"second-encoding rows past the text",
       [](int tag) {
         // Claims three rows, the first of them INT32_MAX long. Rows exist in the older encodings,
         // hence the tags ending in 2.
         const std::string body = Hex().I32(VALUE_ARRAY).I32(3).I32(INT32_MAX).str();
         if (tag == 200) return Hex().I32(202).I32(1).I32(0).I32(1).Raw(body).str();
         if (tag == 600) return Hex().I32(602).I32(1).I32(1).Raw(body).str();
         if (tag == 500) return Hex().I32(502).I32(1).Raw(body).Real(1).str();
         return Hex().I32(tag + 2).I32(1).Raw(body).str();
       }},
  };
  for (const Target& t : targets) {
    const std::string prefix = std::string("ds_") + t.kind;
    for (const Text& x : texts) {
      SCOPED_TRACE(std::string(t.kind) + ": " + x.what);
      const V s = t.make();
      // The written text stands for the whole state, including a queue's positions and a grid's
      // size, so comparing it afterwards also catches a read that gave up halfway.
      const std::string before = Call((prefix + "_write").c_str(), {s}).Text();
      const std::string text = x.text(t.tag);
      if (text == "-") continue;
      Call((prefix + "_read").c_str(), {s, V(text.c_str())});
      EXPECT_EQ(Call((prefix + "_write").c_str(), {s}).Text(), before);
      Call((prefix + "_destroy").c_str(), {s});
    }
  }
}

TEST_F(DsTextTest, QueuePositionsMustFitTheirCapacity) {
  struct Case {
    const char* what;
    int tail, head, capacity;
  };
  // A queue needs 0 <= head <= tail <= capacity. In the last case -4 <= -3 <= -1 is in order, so
  // only a check of the sign can refuse it.
  const Case cases[] = {
      {"head after tail", 1, 2, 3}, {"tail past capacity", 4, 0, 3}, {"negative head", 1, -1, 3},
      {"negative everything", -3, -4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const V q = Call("ds_queue_create");
    Call("ds_queue_enqueue", {q, V("keep")});
    Hex h;
    h.I32(203).I32(c.tail).I32(c.head).I32(c.capacity);
    // Three values fill a capacity of 3 exactly, which leaves the positions as the reason for
    // refusal in the first three cases.
    for (int i = 0; i < 3; ++i) h.Real(i);
    Call("ds_queue_read", {q, h});
    EXPECT_EQ(Call("ds_queue_size", {q}).Real(), 1);
    EXPECT_EQ(Call("ds_queue_head", {q}).Text(), "keep");
    Call("ds_queue_destroy", {q});
  }
  // Dead entries that would own something are dropped; live ones stay.
  const V q = Call("ds_queue_create");
  Call("ds_queue_read", {q, Hex().I32(203).I32(2).I32(1).I32(3).Text("dead").Text("live").Text("dead")});
  EXPECT_EQ(Call("ds_queue_size", {q}).Real(), 1);
  EXPECT_EQ(Call("ds_queue_head", {q}).Text(), "live");
  const CDS_Queue* queue = DsQueue_Find(q.Index());
  // Tail 2 and head 1 make slot 1 the only live one. Slots 0 and 2 must come back as plain reals,
  // with the strings they had in the text gone.
  EXPECT_EQ(RValue_Kind(&queue->m_entries[0]), VALUE_REAL);
  EXPECT_EQ(RValue_Kind(&queue->m_entries[2]), VALUE_REAL);
}

TEST_F(DsTextTest, AMapIsEmptiedWhateverItsTextHolds) {
  // The other five kinds keep their contents when a text is refused, but a map loses them even for
  // a list's tag, an impossible count or a string of length -1.
  const std::string texts[] = {"", "4", "zz", Hex().I32(303).I32(0).str(), Hex().I32(403).I32(INT32_MAX).str(),
                               Hex().I32(403).I32(-2).str(), Hex().I32(403).I32(1).I32(VALUE_STRING).I32(-1).str()};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const V m = Call("ds_map_create");
    Call("ds_map_add", {m, V("k"), V(1)});
    Call("ds_map_read", {m, V(text.c_str())});
    EXPECT_EQ(Call("ds_map_size", {m}).Real(), 0);
    Call("ds_map_destroy", {m});
  }
}

TEST_F(DsTextTest, ReadingAListTextIntoAStackIsRefused) {
  const V s = Call("ds_stack_create");
  Call("ds_stack_push", {s, V(5)});
  // Both values would be fine in a stack. The tag is 303 where a stack needs one from its own
  // hundred, and that alone decides.
  Call("ds_stack_read", {s, V("2F0100000200000000000000000000000000F03F01000000020000006162")});
  EXPECT_EQ(Call("ds_stack_size", {s}).Real(), 1);
  EXPECT_EQ(Call("ds_stack_top", {s}).Real(), 5);
}

TEST_F(DsTextTest, ATextThatEndsEarlyReadsZerosAndShortStrings) {
  const std::string full = "2F0100000200000000000000000000000000F03F01000000020000006162";
  struct Case {
    const char* what;
    // Two characters make a byte, so the amounts taken off below are even.
    size_t keep;  // hex characters kept
    std::vector<V> expected;
  };
  // The full text has 60 characters. Without the last 2, the length still says 2 but one byte is
  // left, giving "a". Without the last 12, the length word is missing as well and reads as 0. With
  // 32 kept, the text ends halfway through the first double, and with 16 even the kind words are
  // missing: a missing kind reads as 0, the kind real, so both values become 0.
  const Case cases[] = {
      {"whole", full.size(), {V(1), V("ab")}},
      {"last byte of the string gone", full.size() - 2, {V(1), V("a")}},
      {"string bytes gone", full.size() - 4, {V(1), V("")}},
      {"string length gone", full.size() - 12, {V(1), V("")}},
      {"inside the first double", 8 + 8 + 8 + 8, {V(0), V(0)}},
      {"only the count", 16, {V(0), V(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const V list = Call("ds_list_create");
    Call("ds_list_read", {list, V(full.substr(0, c.keep).c_str())});
    // The count word decides the size, even where the values themselves are missing.
    ASSERT_EQ(Call("ds_list_size", {list}).Real(), static_cast<double>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_TRUE(Same(Call("ds_list_find_value", {list, V(static_cast<int>(i))}).raw(), c.expected[i].raw())) << i;
    }
    Call("ds_list_destroy", {list});
  }
  // A grid whose cells run out reads the rest as 0.
  const V g = Call("ds_grid_create", {V(1), V(1)});
  // Two of the four cells are present. With y running fastest they are (0,0) and (0,1), so the
  // whole second column is filled with 0.
  Call("ds_grid_read", {g, Hex().I32(603).I32(2).I32(2).Real(5).Real(6)});
  EXPECT_EQ(Call("ds_grid_get", {g, V(0), V(0)}).Real(), 5);
  EXPECT_EQ(Call("ds_grid_get", {g, V(0), V(1)}).Real(), 6);
  EXPECT_EQ(Call("ds_grid_get", {g, V(1), V(1)}).Real(), 0);
}

TEST_F(DsTextTest, ReadAndWriteCheckTheirArguments) {
  const V list = Call("ds_list_create");
  EXPECT_EQ(ErrorOf("ds_list_read", {list}), "ds_list_read() - wrong number of arguments");
  // A read takes the structure, the text and an optional third argument, but a write takes the
  // structure alone.
  EXPECT_EQ(ErrorOf("ds_list_write", {list, V(1)}), "ds_list_write() - wrong number of arguments");
  // The limit in the message is the table's count, which is read at run time so that the test
  // doesn't depend on how many grids there are.
  EXPECT_EQ(ErrorOf("ds_grid_write", {V(400)}),
            "ds_grid_write argument 1 invalid reference to (ds_grid) - requested 400 max is " +
                std::to_string(DsGridTable.count));
}

TEST_F(DsTextTest, AGridSizeWithoutCellsReadsBackAsItWasWritten) {
  const V g = Call("ds_grid_create", {V(2), V(2)});
  // A negative width is kept as given, and the grid then has no cells.
  Call("ds_grid_resize", {g, V(-2), V(3)});
  const std::string text = Call("ds_grid_write", {g}).Text();
  // The text is the tag and the two sizes, with nothing after them. This is why the negative count
  // case above leaves grids out.
  EXPECT_EQ(text, Hex().I32(603).I32(-2).I32(3).str());
  const V h = Call("ds_grid_create", {V(1), V(1)});
  Call("ds_grid_read", {h, V(text.c_str())});
  // The 1 by 1 grid takes on the odd size from the text, so the state survives a write and a read
  // like any other.
  EXPECT_EQ(Call("ds_grid_width", {h}).Real(), -2);
  EXPECT_EQ(Call("ds_grid_height", {h}).Real(), 3);
  EXPECT_EQ(Call("ds_grid_write", {h}).Text(), text);
}

}  // namespace

}  // namespace ds_text_test
