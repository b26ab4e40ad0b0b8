// Saved values: every kind written to a buffer and read back, nested
// arrays, the exact bytes of the format, and truncated or hostile input
// (cut anywhere, huge counts, deep nesting, unknown kinds), which must be
// refused without a crash and leave the target and the position as found.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/ValueSerialise.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/ValueText.h"
#include "engine/value/VariableNames.h"

namespace serialise_test {

namespace {

class Serialise : public ::testing::Test {
 protected:
  void SetUp() override {
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
  }
  void TearDown() override { GC_Shutdown(); }

  static RValue Make(uint32_t kind, uint64_t bits) {
    RValue v;
    v.flags = 0;
    v.bits = bits;
    v.kind = kind;
    return v;
  }
  static std::string Text(const RValue* v) {
    TextBuffer t{nullptr, 0, 0};
    TextBuffer_AppendValue(&t, v);
    std::string s = t.data ? t.data : "";
    TextBuffer_Free(&t);
    return s;
  }
  // Serialises v into a fresh grow buffer and reads it back.
  static RValue RoundTrip(const RValue* v, Buffer_Standard* buffer) {
    EXPECT_TRUE(RValue_Serialise(v, buffer));
    const int32_t written = buffer->position;
    buffer->Seek(BUFFER_SEEK_START, 0);
    RValue out;
    out.flags = 0;
    RValue_InitUndefined(&out);
    EXPECT_TRUE(RValue_Deserialise(&out, buffer));
    EXPECT_EQ(buffer->position, written);
    return out;
  }
  static std::vector<uint8_t> Bytes(const IBuffer& b, int32_t n) { return {b.data, b.data + n}; }
};

TEST_F(Serialise, ScalarKindsKeepKindAndPayload) {
  int anchor = 0;
  const RValue cases[] = {
      Make(VALUE_REAL, 0x400921FB54442D18ull),  // pi
      Make(VALUE_REAL, 0x7FF8000000000001ull),  // a NaN keeps its bits
      Make(VALUE_BOOL, 0x3FF0000000000000ull),
      Make(VALUE_INT32, 0xFFFFFFF9ull),
      Make(VALUE_INT64, 0x8000000000000001ull),
      Make(VALUE_PTR, reinterpret_cast<uintptr_t>(&anchor)),
      Make(VALUE_REF, (0x2000002ull << 32) | 5),
      Make(VALUE_UNDEFINED, 0),
      Make(VALUE_NULL, 0),
  };
  for (const RValue& v : cases) {
    Buffer_Standard buffer(0, BUFFER_GROW, 1);
    RValue out = RoundTrip(&v, &buffer);
    EXPECT_EQ(out.kind, v.kind);
    if (v.kind == VALUE_INT32) {
      EXPECT_EQ(out.i32, v.i32);
    } else {
      EXPECT_EQ(out.bits, v.bits) << v.kind;
    }
  }
}

TEST_F(Serialise, StringsStructsAndUnsavableKinds) {
  Buffer_Standard buffer(0, BUFFER_GROW, 1);
  RValue s;
  s.flags = 0;
  RValue_InitString(&s, "h\xC3\xA9llo");
  RValue out = RoundTrip(&s, &buffer);
  ASSERT_EQ(out.kind, VALUE_STRING);
  EXPECT_STREQ(RValue_StringText(&out), "h\xC3\xA9llo");
  EXPECT_NE(out.str, s.str);  // a new record
  RValue_Free(&out);
  RValue_Free(&s);

  ZqrObjectBase* object = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  GlobalContainer_Add(object);
  RValue st;
  st.flags = 0;
  RValue_InitObject(&st, object);
  Buffer_Standard b2(0, BUFFER_GROW, 1);
  out = RoundTrip(&st, &b2);
  EXPECT_EQ(out.kind, VALUE_OBJECT);
  EXPECT_EQ(out.obj, nullptr);  // the struct comes back without its object
  EXPECT_EQ(b2.position, 4);

  // An accessor's payload points at memory that was not saved.
  RValue accessor = Make(VALUE_ACCESSOR, 0x1234);
  Buffer_Standard b3(0, BUFFER_GROW, 1);
  out = RoundTrip(&accessor, &b3);
  EXPECT_EQ(out.kind, VALUE_UNDEFINED);
}

TEST_F(Serialise, TheFormatsBytes) {
  Buffer_Standard buffer(0, BUFFER_GROW, 1);
  RValue v;
  v.flags = 0;
  v.arr = Array_Create();
  v.kind = VALUE_ARRAY;
  RValue one = Make(VALUE_INT32, 1);
  RValue_ArraySetElement(&v, &one, nullptr, 0);
  RValue text;
  text.flags = 0;
  RValue_InitString(&text, "ab");
  RValue_ArraySetElement(&v, &text, nullptr, 1);
  RValue_Free(&text);
  ASSERT_TRUE(RValue_Serialise(&v, &buffer));
  const std::vector<uint8_t> expected = {
      2, 0, 0, 0, 2, 0, 0, 0,        // array, two elements
      7, 0, 0, 0, 1, 0, 0, 0,        // int32 1
      1, 0, 0, 0, 'a', 'b', 0,       // string "ab"
  };
  EXPECT_EQ(Bytes(buffer, buffer.position), expected);
  RValue_Free(&v);
}

TEST_F(Serialise, NestedArraysRoundTrip) {
  RValue inner;
  inner.flags = 0;
  inner.arr = Array_Create();
  inner.kind = VALUE_ARRAY;
  RValue x = Make(VALUE_REAL, 0x4004000000000000ull);  // 2.5
  RValue_ArraySetElement(&inner, &x, nullptr, 0);
  RValue s;
  s.flags = 0;
  RValue_InitString(&s, "hi");
  RValue_ArraySetElement(&inner, &s, nullptr, 1);
  RValue outer;
  outer.flags = 0;
  outer.arr = Array_Create();
  outer.kind = VALUE_ARRAY;
  RValue_ArraySetElement(&outer, &inner, nullptr, 1);  // element 0 stays the real 0
  RValue empty;
  empty.flags = 0;
  empty.arr = Array_Create();
  empty.kind = VALUE_ARRAY;
  RValue_ArraySetElement(&outer, &empty, nullptr, 2);
  RValue noRecord = Make(VALUE_ARRAY, 0);
  RValue_ArraySetElement(&outer, &noRecord, nullptr, 3);

  Buffer_Standard buffer(0, BUFFER_GROW, 4);  // alignment applies alike on both sides
  RValue out = RoundTrip(&outer, &buffer);
  EXPECT_EQ(Text(&out), "[ 0,[ 2.50,\"hi\" ],[  ],[  ] ]");
  ASSERT_EQ(out.kind, VALUE_ARRAY);
  EXPECT_EQ(out.arr->owner, nullptr);
  EXPECT_NE(out.arr->items[3].arr, nullptr);  // a missing record comes back as an empty array
  RValue_Free(&out);
  RValue_Free(&s);
  RValue_Free(&inner);
  RValue_Free(&outer);
  RValue_Free(&empty);
}

TEST_F(Serialise, ACyclicOrTooDeepArrayIsNotWritten) {
  RValue self;
  self.flags = 0;
  self.arr = Array_Create();
  self.kind = VALUE_ARRAY;
  RValue_ArraySetElement(&self, &self, nullptr, 0);
  Buffer_Standard buffer(0, BUFFER_GROW, 1);
  EXPECT_FALSE(RValue_Serialise(&self, &buffer));
  EXPECT_EQ(buffer.position, 0);
  RValue_Free(&self);

  RValue root;
  root.flags = 0;
  root.arr = Array_Create();
  root.kind = VALUE_ARRAY;
  RValue* level = &root;
  for (int i = 0; i < SERIALISE_MAX_DEPTH + 1; ++i) {
    RValue child;
    child.flags = 0;
    child.arr = Array_Create();
    child.kind = VALUE_ARRAY;
    RValue_ArraySetElement(level, &child, nullptr, 0);
    RValue_Free(&child);
    level = &level->arr->items[0];
  }
  EXPECT_FALSE(RValue_Serialise(&root, &buffer));
  EXPECT_EQ(buffer.position, 0);
  RValue_Free(&root);
}

TEST_F(Serialise, SubArraysSharedAtEveryLevelAreNotWritten) {
  // Level k holds level k-1 twice: 2^k paths through k + 1 arrays. Ten
  // levels are written whole; forty pass the value budget and are refused
  // before a byte is written.
  RValue level;
  level.flags = 0;
  RValue_InitReal(&level, 1);
  Buffer_Standard buffer(0, BUFFER_GROW, 1);
  for (int k = 1; k <= 40; ++k) {
    RValue next;
    next.flags = 0;
    next.arr = Array_Create();
    next.kind = VALUE_ARRAY;
    RValue_ArraySetElement(&next, &level, nullptr, 0);
    RValue_ArraySetElement(&next, &level, nullptr, 1);
    RValue_Free(&level);
    level = next;
    if (k == 10) {
      EXPECT_TRUE(RValue_Serialise(&level, &buffer));
      EXPECT_GT(buffer.position, 1 << 10);
      buffer.position = 0;
    }
  }
  EXPECT_FALSE(RValue_Serialise(&level, &buffer));
  EXPECT_EQ(buffer.position, 0);
  RValue_Free(&level);
}

TEST_F(Serialise, TruncatedDataIsRefusedAtEveryCut) {
  RValue v;
  v.flags = 0;
  v.arr = Array_Create();
  v.kind = VALUE_ARRAY;
  RValue s;
  s.flags = 0;
  RValue_InitString(&s, "text");
  RValue_ArraySetElement(&v, &s, nullptr, 0);
  RValue d = Make(VALUE_REAL, 0x3FF0000000000000ull);
  RValue_ArraySetElement(&v, &d, nullptr, 1);
  Buffer_Standard full(0, BUFFER_GROW, 1);
  ASSERT_TRUE(RValue_Serialise(&v, &full));
  const int32_t length = full.position;
  for (int32_t cut = 0; cut < length; ++cut) {
    Buffer_Standard part(cut, BUFFER_FIXED, 1);
    if (cut) std::memcpy(part.data, full.data, static_cast<size_t>(cut));
    RValue target = Make(VALUE_INT32, 99);
    EXPECT_FALSE(RValue_Deserialise(&target, &part)) << cut;
    EXPECT_EQ(target.kind, VALUE_INT32);
    EXPECT_EQ(target.i32, 99);
    EXPECT_EQ(part.position, 0) << cut;
  }
  RValue_Free(&s);
  RValue_Free(&v);
}

TEST_F(Serialise, HostileHeadersAreRefused) {
  const std::vector<std::vector<uint8_t>> inputs = {
      {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},                    // a huge count, no elements
      {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0},        // a negative count
      {0x10, 0, 0, 0},                                         // no such kind
      {0xFE, 0xFF, 0xFF, 0xFF},                                // a negative kind
      {1, 0, 0, 0, 'a', 'b'},                                  // a string without its end
  };
  for (const auto& bytes : inputs) {
    Buffer_Standard b(static_cast<int32_t>(bytes.size()), BUFFER_FIXED, 1);
    std::memcpy(b.data, bytes.data(), bytes.size());
    RValue target;
    target.flags = 0;
    RValue_InitString(&target, "kept");
    EXPECT_FALSE(RValue_Deserialise(&target, &b));
    EXPECT_STREQ(RValue_StringText(&target), "kept");
    EXPECT_EQ(b.position, 0);
    RValue_Free(&target);
  }
  // Nesting far deeper than anything written: each level is one array of one.
  std::vector<uint8_t> deep;
  for (int i = 0; i < 100000; ++i) deep.insert(deep.end(), {2, 0, 0, 0, 1, 0, 0, 0});
  deep.insert(deep.end(), {5, 0, 0, 0});
  Buffer_Standard b(static_cast<int32_t>(deep.size()), BUFFER_FIXED, 1);
  std::memcpy(b.data, deep.data(), deep.size());
  RValue target = Make(VALUE_REAL, 0);
  EXPECT_FALSE(RValue_Deserialise(&target, &b));
  EXPECT_EQ(target.kind, VALUE_REAL);
  EXPECT_EQ(b.position, 0);
}

TEST_F(Serialise, ReadInt32) {
  Buffer_Standard b(6, BUFFER_FIXED, 1);
  const uint8_t bytes[6] = {0xFE, 0xFF, 0xFF, 0xFF, 1, 0};
  std::memcpy(b.data, bytes, sizeof bytes);
  EXPECT_EQ(IBuffer_ReadInt32(&b), -2);
  EXPECT_EQ(IBuffer_ReadInt32(&b), 0);  // only two bytes left
}

}  // namespace

}  // namespace serialise_test
