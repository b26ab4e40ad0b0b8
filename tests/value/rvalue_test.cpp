// The dynamic value: layout, kinds, reference counting, constructors,
// conversions, reference-handle types and hashes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/Hash.h"
#include "engine/value/RValue.h"
#include "tests/support/error_text.h"

namespace rvalue_test {

namespace {

// The fallback text equals no message expected below, so a call that raises nothing fails the
// comparison instead of slipping through.
std::string Raised(const std::function<void()>& f) { return MessageOf(f, "<no error>"); }

// Writes payload and kind directly, past the constructors, so the tests can build values those
// would not make: a string or array with a null record, an unknown kind such as 31, or a kind with
// its top bits set. No reference is counted.
RValue Make(uint32_t kind, uint64_t bits) {
  RValue v;
  v.bits = bits;
  v.flags = 0;
  v.kind = kind;
  return v;
}
// These helpers start from Make(0, 0) because the Init functions leave the flags word as they find
// it, and a bare RValue would bring in an indeterminate one.
RValue Real(double d) { RValue v = Make(0, 0); RValue_InitReal(&v, d); return v; }
RValue I32(int32_t i) { RValue v = Make(0, 0); RValue_InitInt32(&v, i); return v; }
RValue I64(int64_t n) { RValue v = Make(0, 0); RValue_InitInt64(&v, n); return v; }
RValue Bool(bool b) { RValue v = Make(0, 0); RValue_InitBool(&v, b); return v; }
RValue Ref(uint32_t type, int32_t index) { RValue v = Make(0, 0); RValue_InitRef(&v, type, index); return v; }

// A string value released at scope exit.
struct Str {
  RValue v;
  // The flags are zeroed by hand, as the constructor is only relied on for payload and kind.
  explicit Str(const char* text) { v.flags = 0; RValue_InitString(&v, text); }
  // Gives back the one reference taken at construction. A copy made with RValue_CopyConstruct has
  // its own count and needs its own release; a plain byte copy of a Str would release the same
  // record twice.
  ~Str() { RValue_Free(&v); }
};

// The value code reads its error and array settings from globals, so they are put back around each
// test. The two array settings are reset in SetUp alone: a test that changes them depends on the
// next SetUp, not on TearDown.
class ValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
    // Array reference counts move only while this is on, so the array tests need it as their
    // starting point.
    ArrayCopyOnWriteEnabled = true;
    ArrayOwnerContext = nullptr;
  }
  void TearDown() override {
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
    // Arrays a collector holder owns are collected here rather than in
    // whichever test runs next.
    GC_Shutdown();
  }
};

// Frees an array record that no collector holder owns.
void DropArray(CountedArray* array) {
  // Null is accepted. A record with a holder is left for GC_Shutdown in TearDown, because freeing
  // it here as well would release it twice.
  if (array && !array->holder) Array_FreeRecord(array);
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout and kinds

TEST_F(ValueTest, LayoutIsSixteenBytesWithFlagsThenKind) {
  // Checked at compile time, so a change to the layout stops the build before any test runs.
  static_assert(sizeof(RValue) == 16);
  static_assert(offsetof(RValue, flags) == 8);
  static_assert(offsetof(RValue, kind) == 12);
  RValue v = I32(-5);
  // An int32 lives in bytes 0-3.
  int32_t low;
  // memcpy reads the first four bytes without breaking the aliasing rules. Finding -5 there takes
  // a little-endian machine.
  std::memcpy(&low, &v, 4);
  EXPECT_EQ(low, -5);
  RValue r = Ref(0x1000001, 7);
  uint32_t words[2];
  // A ref packs its index into the low word and its type into the high one: type 0x1000001 with
  // index 7 is the 64-bit payload 0x0100000100000007.
  std::memcpy(words, &r, 8);
  EXPECT_EQ(words[0], 7u);
  EXPECT_EQ(words[1], 0x1000001u);
}

TEST_F(ValueTest, KindNamesAndReferenceKinds) {
  struct Row {
    uint32_t kind;
    const char* name;
    bool reference;
  };
  const Row rows[] = {
      {0, "number", false},    {1, "string", true},    {2, "array", true},     {3, "ptr", false},
      {4, "vec3", false},      {5, "undefined", false}, {6, "struct", true},   {7, "int32", false},
      {8, "vec4", false},      {9, "vec44", false},     {10, "int64", false},  {11, "accessor", false},
      {12, "null", false},     {13, "bool", false},     {14, "iterator", false}, {15, "ref", false},
      {0xFFFFFF, "unknown", false}, {16, "unknown", false}, {31, "unknown", false},
  };
  for (const Row& row : rows) {
    RValue v = Make(row.kind, 0);
    EXPECT_STREQ(RValue_KindName(&v), row.name) << row.kind;
    // Kinds 16 and 31 are checked for their name alone, so the last column of those two rows is
    // never compared.
    if (row.kind < 16 || row.kind == 0xFFFFFF) {
      EXPECT_EQ(RValue_IsReferenceKind(row.kind), row.reference) << row.kind;
    }
  }
}

TEST_F(ValueTest, EveryConstructorLeavesTheTopKindBitsZero) {
  int dummy = 0;
  const std::function<void(RValue*)> makers[] = {
      [](RValue* v) { RValue_InitReal(v, 1.5); },
      [](RValue* v) { RValue_InitRealFromInt(v, 3); },
      [](RValue* v) { RValue_InitBool(v, 1); },
      [](RValue* v) { RValue_InitInt64(v, -9); },
      [](RValue* v) { RValue_InitUnset(v); },
      [](RValue* v) { RValue_InitObject(v, nullptr); },
      [](RValue* v) { RValue_InitRefFromConstant(v, 0x0E000005); },
      [](RValue* v) { RValue_SetReal(v, 2.0); },
      [](RValue* v) { RValue_SetRealFromInt(v, 2); },
      [](RValue* v) { RValue_SetRealFromFloat(v, 2.5f); },
      [](RValue* v) { RValue_SetBool(v, 0); },
      [](RValue* v) { RValue_SetInt64(v, 4); },
      [](RValue* v) { RValue_InitUndefined(v); },
      [](RValue* v) { RValue_InitInt32(v, 1); },
      [&dummy](RValue* v) { RValue_InitPointer(v, &dummy); },
  };
  for (const auto& make : makers) {
    // The setters release what the value held before, so they need a valid start. A real 0 holds
    // no reference, which lets Init and Set functions share one loop.
    RValue v = Make(0, 0);
    v.kind = 0;
    make(&v);
    // The shift leaves the top eight bits of the kind word. A kind such as VALUE_OBJECT |
    // 0x1000000 would give 1 here, and RValue_ToInstance refuses such a value.
    EXPECT_EQ(v.kind >> 24, 0u);
  }
  // Strings are made apart from the table because they own a record that must be released.
  // Comparing the whole kind word also proves its top bits zero.
  Str s("x");
  EXPECT_EQ(s.v.kind, static_cast<uint32_t>(VALUE_STRING));
}

TEST_F(ValueTest, ConstructorsAndSettersKeepFlagsAndSetPayloads) {
  RValue v = Real(0);
  v.flags = 7;
  RValue_InitBool(&v, 0x102);  // low byte 2 kept by Init
  EXPECT_EQ(v.kind, static_cast<uint32_t>(VALUE_BOOL));
  // Bools are stored as doubles: 0x102 & 0xFF is 2, so the payload reads 2.0 and not 1.0.
  EXPECT_EQ(v.real, 2.0);
  RValue_SetBool(&v, 0x102);  // normalised by Set
  EXPECT_EQ(v.real, 1.0);
  // 0x100 is not zero as an integer, but its low byte is, so the setter stores false.
  RValue_SetBool(&v, 0x100);
  EXPECT_EQ(v.real, 0.0);
  RValue_SetRealFromFloat(&v, 0.1f);
  // 0.1f widened to double differs from the literal 0.1, so the expected value has to take the
  // same path through float.
  EXPECT_EQ(v.real, static_cast<double>(0.1f));
  // The 7 stored at the start has now survived one Init and three Set calls.
  EXPECT_EQ(v.flags, 7u);
  RValue_InitUnset(&v);
  EXPECT_EQ(v.kind, static_cast<uint32_t>(VALUE_UNSET));
  // The payload still held the widened 0.1f before this call, so zero bits show that InitUnset
  // clears it rather than changing the kind alone.
  EXPECT_EQ(v.bits, 0u);
}

TEST_F(ValueTest, SettersReleaseAStringTheyReplace) {
  Str keep("shared");
  RValue other;
  // CopyConstruct takes a destination without a previous value. RValue_Assign would be wrong here,
  // since it first has to release what the destination holds.
  RValue_CopyConstruct(&other, &keep.v);
  EXPECT_EQ(keep.v.str->count, 2u);
  // The setter must drop the old reference before the payload is overwritten; otherwise the count
  // would stay at 2 and the record would never be freed. Holding a real afterwards, other needs no
  // release.
  RValue_SetReal(&other, 4.0);
  EXPECT_EQ(keep.v.str->count, 1u);
  EXPECT_EQ(other.kind, static_cast<uint32_t>(VALUE_REAL));
}

TEST_F(ValueTest, RefFromCompiledConstant) {
  struct Row {
    uint32_t constant;
    uint32_t type;
    int32_t index;
  };
  // The top byte of the constant picks the type and the low 24 bits are the index. 0x05000003
  // gives type 0x1000000 + 5 and index 3, while type byte 14 maps to 0x4000001 instead of
  // following that sum. The largest index, 0xFFFFFF, stays positive and is not sign-extended to
  // -1.
  const Row rows[] = {
      {0x0E000005, 0x4000001, 5},  // type byte 14: instance
      {0x05000003, 0x1000005, 3},  // script
      {0x01FFFFFF, 0x1000001, 0xFFFFFF},
      {0x00000000, 0x1000000, 0},
  };
  for (const Row& row : rows) {
    RValue v = Make(0, 0);
    RValue_InitRefFromConstant(&v, row.constant);
    EXPECT_EQ(v.kind, static_cast<uint32_t>(VALUE_REF));
    EXPECT_EQ(RValue_RefType(&v), row.type);
    EXPECT_EQ(RValue_RefIndex(&v), row.index);
  }
}

TEST_F(ValueTest, RefTypeTable) {
  struct Row {
    const char* name;
    int32_t code;
  };
  const Row rows[] = {
      {"instance", 0x4000001}, {"ds_map", 0x2000002},    {"ds_priority", 0x2000020},
      {"object", 0x1000000},   {"sequence", 0x1000009},  {"animcurve", 0x100000A},
      {"dbgref", 0x4000002},   {"particle_type", 0x4000010}, {"flexpanel", 0x8000007},
      {"tilemap", 0x100000C},  {"tileset", 0x100000D},   {"time_source", 0x8000005},
  };
  for (const Row& row : rows) {
    // Looking each row up in both directions catches a name or code that is listed twice with
    // different partners.
    EXPECT_EQ(RefType_FromName(row.name), row.code) << row.name;
    EXPECT_STREQ(RefType_Name(row.code), row.name);
  }
  // Names match by exact case and full length, so a prefix is not enough. A failed lookup gives
  // -1, and null is answered the same way.
  EXPECT_EQ(RefType_FromName("DS_MAP"), -1);
  EXPECT_EQ(RefType_FromName("ds_ma"), -1);
  EXPECT_EQ(RefType_FromName(nullptr), -1);
  EXPECT_STREQ(RefType_Name(0x12345), "unknown");
}

// ---------------------------------------------------------------------------
// Reference counting

TEST_F(ValueTest, CopyConstructAndAssignCountReferences) {
  Str a("hello");
  // The raw pointer lets the count be read after b has let go of the record. It stays valid
  // because a holds a reference until the end of the test.
  CountedString* record = a.v.str;
  RValue b;
  RValue_CopyConstruct(&b, &a.v);
  EXPECT_EQ(b.str, record);
  EXPECT_EQ(record->count, 2u);

  RValue c = Real(1);
  // The real that c held owns nothing, so this only adds a holder: a, b and c make three.
  RValue_Assign(&c, &a.v);
  EXPECT_EQ(record->count, 3u);

  RValue_Assign(&c, &c);  // self-assignment changes nothing
  EXPECT_EQ(record->count, 3u);
  EXPECT_EQ(c.str, record);

  // Taking the new reference and dropping the old one cancel out, as both are to the same record.
  RValue_Assign(&c, &b);  // the same record again: still three holders
  EXPECT_EQ(record->count, 3u);

  RValue r = Real(2);
  // Overwriting the string in c with a real gives up its reference, so the count falls from 3 to
  // 2.
  RValue_Assign(&c, &r);
  EXPECT_EQ(record->count, 2u);
  EXPECT_EQ(c.real, 2.0);
  RValue_Free(&b);
  EXPECT_EQ(record->count, 1u);
  EXPECT_EQ(b.str, nullptr);
  EXPECT_EQ(b.kind, static_cast<uint32_t>(VALUE_STRING));  // kind left for the caller
}

TEST_F(ValueTest, ReleasingAConstantStringKeepsItsText) {
  static const char kText[] = "constant text";
  RValue v = Real(0);
  CountedString* record = RValue_WrapConstString(&v, kText);
  // Comparing pointers, not text, shows that the record refers to the static array itself and made
  // no copy.
  EXPECT_EQ(record->text, kText);
  // The constant mark shares a word with the length, here 13 for the text, so code that needs the
  // plain length has to mask the mark out.
  EXPECT_EQ(record->length, (sizeof kText - 1) | COUNTED_STRING_CONSTANT);
  RValue copy;
  RValue_CopyConstruct(&copy, &v);
  RValue_Free(&copy);
  EXPECT_EQ(record->count, 1u);
  RValue_Free(&v);  // frees the record, never the static text
  EXPECT_STREQ(kText, "constant text");
}

TEST_F(ValueTest, AssignKeepsAnArrayWhoseLastReferenceDstHeld) {
  RValue a = Real(0);
  a.arr = Array_Create();
  a.kind = VALUE_ARRAY;
  RValue one = I32(11);
  // Stores 11 at index 0, so the array has content whose survival can be checked after the
  // assignments.
  RValue_ArrayAssign(&a, &one, nullptr, 0);
  CountedArray* array = a.arr;
  ASSERT_EQ(array->count, 1);
  RValue_Assign(&a, &a);
  RValue alias = a;  // same bytes, no count of its own: the array's only count is a's
  // Source and destination are different values that share one array with a count of 1. Releasing
  // the destination first would bring the count to 0 and free the array before it was taken again.
  // The alias must not be freed, as it has no count to give back.
  RValue_Assign(&a, &alias);
  EXPECT_EQ(a.arr, array);
  EXPECT_EQ(array->count, 1);
  EXPECT_EQ(array->length, 1);
  EXPECT_EQ(array->items[0].i32, 11);
  DropArray(array);
}

TEST_F(ValueTest, ArrayCountsFollowCopiesOnlyWithCopyOnWrite) {
  for (bool cow : {true, false}) {
    // Set before the array is created and left alone until it is dropped, so creation, copy and
    // release all follow the same counting mode.
    ArrayCopyOnWriteEnabled = cow;
    RValue a = Real(0);
    a.arr = Array_Create();
    a.kind = VALUE_ARRAY;
    int token = 0;
    // Set after Array_Create, so the owner read below can only have come from the copy. Just the
    // address of token matters.
    ArrayOwnerContext = &token;
    RValue b;
    RValue_CopyConstruct(&b, &a);
    EXPECT_EQ(a.arr->count, cow ? 2 : 0);
    // The first holder without owner gives it the current one.
    EXPECT_EQ(a.arr->owner, cow ? static_cast<const void*>(&token) : nullptr);
    RValue_Free(&b);
    EXPECT_EQ(a.arr->count, cow ? 1 : 0);
    // The token goes out of scope with this round, so its address must not stay behind in the
    // global.
    ArrayOwnerContext = nullptr;
    DropArray(a.arr);
  }
}

// ---------------------------------------------------------------------------
// Conversions

TEST_F(ValueTest, ConversionsOfNumbers) {
  struct Row {
    RValue v;
    double real;
    int32_t i32;
    int64_t i64;
    bool b;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Reals are cut toward zero, so -2.7 becomes -2, and clamped at the integer limits, as 1e30
  // shows. An int64 is narrowed by keeping its low 32 bits instead: 0x100000005 becomes 5. A
  // number is true only above 0.5, so 0.5 itself and negative numbers are false.
  const Row rows[] = {
      {Real(2.7), 2.7, 2, 2, true},
      {Real(-2.7), -2.7, -2, -2, false},
      {Real(0.5), 0.5, 0, 0, false},
      {Real(0.51), 0.51, 0, 0, true},
      {Real(1e30), 1e30, INT32_MAX, INT64_MAX, true},
      {Bool(true), 1.0, 1, 1, true},
      {I32(-7), -7.0, -7, -7, false},
      {I64(0x100000005LL), 4294967301.0, 5, 0x100000005LL, true},
      {Ref(0x1000001, -3), -3.0, -3, -3, false},  // a ref reads as its index
      {Ref(0x2000002, 4), 4.0, 4, 4, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RValue_GetReal(&row.v), row.real) << RValue_KindName(&row.v);
    EXPECT_EQ(RValue_GetInt32(&row.v), row.i32) << RValue_KindName(&row.v);
    EXPECT_EQ(RValue_GetInt64(&row.v), row.i64) << RValue_KindName(&row.v);
    EXPECT_EQ(RValue_GetBool(&row.v), row.b) << RValue_KindName(&row.v);
  }
  // NaN cannot be a table row, because the real column is compared with == and NaN never equals
  // itself. Infinities clamp to the int64 limits, and NaN gives 0.
  RValue pinf = Real(inf), ninf = Real(-inf), vnan = Real(nan);
  EXPECT_EQ(RValue_GetInt64(&pinf), INT64_MAX);
  EXPECT_EQ(RValue_GetInt64(&ninf), INT64_MIN);
  EXPECT_EQ(RValue_GetInt64(&vnan), 0);
  EXPECT_EQ(RValue_GetInt32(&vnan), 0);
  EXPECT_EQ(RValue_AsReal(&pinf), inf);
}

TEST_F(ValueTest, ConversionsOfStrings) {
  // Underscores between digits are skipped: 0xff_ff is 0xFFFF, or 65535, and 0b1010_0101 is 128 +
  // 32 + 4 + 1, or 165.
  Str n("12.5"), whole("42"), hex("0xff_ff"), bin("0b1010_0101"), bad("12abc");
  // For bools, the words true and false match in any case, and other text is read as a number with
  // the same 0.5 threshold as reals.
  Str yes("TRUE"), no("fAlSe"), big("0.7"), small("0.2"), empty("");
  EXPECT_EQ(RValue_GetReal(&n.v), 12.5);
  EXPECT_EQ(RValue_GetReal(&hex.v), 65535.0);
  EXPECT_EQ(RValue_GetReal(&bin.v), 165.0);
  EXPECT_EQ(RValue_GetReal(&empty.v), 0.0);
  EXPECT_EQ(RValue_GetInt32(&whole.v), 42);
  EXPECT_EQ(RValue_GetInt64(&hex.v), 65535);
  EXPECT_TRUE(RValue_GetBool(&yes.v));
  EXPECT_FALSE(RValue_GetBool(&no.v));
  EXPECT_TRUE(RValue_GetBool(&big.v));
  EXPECT_FALSE(RValue_GetBool(&small.v));

  // The entire text must be a number; a valid start such as the 12 in "12abc" is not taken. "12.5"
  // reads as a real but is refused as an integer rather than cut to 12.
  EXPECT_EQ(Raised([&] { RValue_GetInt32(&bad.v); }), "unable to convert string \"12abc\" to integer");
  EXPECT_EQ(Raised([&] { RValue_GetInt32(&n.v); }), "unable to convert string \"12.5\" to integer");
  EXPECT_EQ(Raised([&] { RValue_GetReal(&bad.v); }), "unable to convert string \"12abc\" to number");
  EXPECT_EQ(Raised([&] { RValue_GetInt64(&bad.v); }), "unable to convert string \"12abc\" to int64");
  EXPECT_EQ(Raised([&] { RValue_GetBool(&bad.v); }), "unable to convert string \"12abc\" to bool");

  // A string value without record reads as nothing.
  RValue none = Make(VALUE_STRING, 0);
  // A null record gives zero or false without an error, unlike text that fails to parse.
  EXPECT_EQ(RValue_GetReal(&none), 0.0);
  EXPECT_EQ(RValue_GetInt32(&none), 0);
  EXPECT_EQ(RValue_GetInt64(&none), 0);
  EXPECT_FALSE(RValue_GetBool(&none));
  EXPECT_EQ(RValue_StringText(&none), nullptr);
}

TEST_F(ValueTest, ConversionErrorsByKind) {
  RValue unset = Make(VALUE_UNSET, 0), undef = Make(VALUE_UNDEFINED, 0);
  // The payloads are null, so the conversions must refuse by kind before they look at any record.
  RValue arr = Make(VALUE_ARRAY, 0), nul = Make(VALUE_NULL, 0), vec = Make(VALUE_VEC3, 0);
  struct Row {
    std::function<void()> call;
    const char* message;
  };
  // The texts are compared exactly, with their differences: the real conversion names the kind,
  // the others print its number, such as 12 for null or 4 for vec3, and the int64 one begins with
  // INT64 for arrays but I64 elsewhere.
  const Row rows[] = {
      {[&] { RValue_GetReal(&unset); }, "REAL argument is unset"},
      {[&] { RValue_GetReal(&undef); }, "REAL argument incorrect type undefined"},
      {[&] { RValue_GetReal(&arr); }, "REAL argument incorrect type array"},
      {[&] { RValue_GetInt32(&arr); }, "I32 argument is array"},
      {[&] { RValue_GetInt32(&undef); }, "I32 argument is undefined"},
      {[&] { RValue_GetInt32(&unset); }, "I32 argument is unset"},
      {[&] { RValue_GetInt32(&nul); }, "I32 argument incorrect type 12"},
      {[&] { RValue_GetInt64(&arr); }, "INT64 argument is array"},
      {[&] { RValue_GetInt64(&undef); }, "I64 argument is undefined"},
      {[&] { RValue_GetInt64(&unset); }, "I64 argument is unset"},
      {[&] { RValue_GetInt64(&vec); }, "I64 argument incorrect type 4"},
      {[&] { RValue_GetBool(&arr); }, "bool argument is array"},
      {[&] { RValue_GetBool(&unset); }, "bool argument is unset"},
      {[&] { RValue_GetBool(&nul); }, "bool argument incorrect type 12"},
      {[&] { RValue_Hash(&unset); }, "HASH argument is unset"},
      {[&] { RValue_HashKey(&unset); }, "HASH argument is unset"},
  };
  for (const Row& row : rows) EXPECT_EQ(Raised(row.call), row.message);
  // Undefined is simply false as a bool, though it is an error for the three number conversions.
  EXPECT_FALSE(RValue_GetBool(&undef));
}

TEST_F(ValueTest, SuppressedErrorsGiveZeroAndMarkThePendingError) {
  ErrorsSuppressed = true;
  RValue unset = Make(VALUE_UNSET, 0);
  Str bad("nope");
  EXPECT_EQ(RValue_GetReal(&unset), 0.0);
  // Tested after the first failure, since the flag stays set and the later calls could not show
  // that they mark it too.
  EXPECT_TRUE(ScriptErrorPending);
  EXPECT_EQ(RValue_GetInt32(&bad.v), 0);
  EXPECT_EQ(RValue_GetInt64(&bad.v), 0);
  EXPECT_FALSE(RValue_GetBool(&bad.v));
}

TEST_F(ValueTest, ErrorMessagesAreCutAtTheBuffer) {
  std::string longText(3000, 'x');
  std::string message = Raised([&] { Error_Raise("%s", longText.c_str()); });
  // 1023 characters and the terminator fill 1024 bytes; the rest of the 3000 is dropped without a
  // further error.
  EXPECT_EQ(message.size(), 1023u);
  // Script text is data, never a format.
  EXPECT_EQ(Raised([] { Error_Raise("%s", "100%s %d"); }), "100%s %d");
}

TEST_F(ValueTest, ToInstanceOfKindsThatDesignateNothing) {
  Str s("5");
  // The ref has type 0x1000001, not the instance type 0x4000001, so its index 2 must not be looked
  // up as an instance. The object value has a null pointer.
  RValue undef = Make(VALUE_UNDEFINED, 0), sprite = Ref(0x1000001, 2), obj = Make(VALUE_OBJECT, 0);
  EXPECT_EQ(RValue_ToInstance(&s.v), nullptr);
  EXPECT_EQ(RValue_ToInstance(&undef), nullptr);
  EXPECT_EQ(RValue_ToInstance(&sprite), nullptr);
  EXPECT_EQ(RValue_ToInstance(&obj), nullptr);
  // Only a clean kind word counts: a kind with top bits set designates nothing.
  RValue dirty = Make(VALUE_OBJECT | 0x1000000, 0x1000);
  // The payload 0x1000 is no real object, so reading through it would likely crash. Null must come
  // from the kind test alone.
  EXPECT_EQ(RValue_ToInstance(&dirty), nullptr);
}

// ---------------------------------------------------------------------------
// Hashes

TEST_F(ValueTest, HashesByKind) {
  Str s("abc");
  RValue none = Make(VALUE_STRING, 0);
  RValue undef = Make(VALUE_UNDEFINED, 0);
  RValue i = I32(-4);
  i.bits |= 0xABCD000000000000ull;  // upper bytes of an int32 carry no meaning
  RValue r = Real(2.75);
  RValue ref = Ref(0x2000001, 9);
  EXPECT_EQ(RValue_Hash(&s.v), static_cast<int64_t>(CRC32_String("abc")));
  EXPECT_EQ(RValue_Hash(&none), 0);
  EXPECT_EQ(RValue_Hash(&undef), 1);
  // The hash has to be sign-extended from the low 32 bits, 0xFFFFFFFC, or the bits added above
  // would change it.
  EXPECT_EQ(RValue_Hash(&i), -4);
  EXPECT_EQ(RValue_Hash(&r), r.i64);
  EXPECT_EQ(RValue_Hash(&ref), ref.i64);
  // The key of a real is its whole part, 2 for 2.75, while RValue_Hash gives back the raw bits of
  // the double.
  EXPECT_EQ(RValue_HashKey(&r), 2u);
  EXPECT_EQ(RValue_HashKey(&s.v), CRC32_String("abc"));
  EXPECT_EQ(RValue_HashKey(&undef), 1u);
  // The key is the index 9 alone, whereas RValue_Hash covers type and index together.
  EXPECT_EQ(RValue_HashKey(&ref), 9u);
  RValue emptyArray = Make(VALUE_ARRAY, 0);
  EXPECT_EQ(RValue_HashKey(&emptyArray), 0u);
}

}  // namespace rvalue_test
