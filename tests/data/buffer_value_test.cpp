// Typed buffer access: every value type on every kind, alignment of
// sequential access, the failure value past the end, growth, peeks, pokes,
// fills, the fast kind and the conversion errors of written values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"
#include "tests/support/error_text.h"

namespace buffer_value_test {

namespace {

// An owning value for tests: released at the end of its scope.
struct Value {
  RValue v;
  // The value starts as undefined, so the destructor has something valid to free even if a test
  // never fills it.
  Value() { RValue_InitUndefined(&v); v.flags = 0; }
  ~Value() { RValue_Free(&v); }
  // Copying is ruled out because two wrappers would free the same value. This is why the helpers
  // below hand out unique_ptr.
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  // Taking the address of a Value gives the inner RValue, not the wrapper. Code that needs a
  // pointer to the wrapper itself uses unique_ptr::get, as the poke rows do.
  const RValue* operator&() const { return &v; }
  RValue* operator&() { return &v; }
};

std::unique_ptr<Value> Real(double d) {
  auto value = std::make_unique<Value>();
  RValue_InitReal(&value->v, d);
  return value;
}
std::unique_ptr<Value> Int32(int32_t i) {
  auto value = std::make_unique<Value>();
  RValue_InitInt32(&value->v, i);
  return value;
}
std::unique_ptr<Value> Int64(int64_t n) {
  auto value = std::make_unique<Value>();
  RValue_InitInt64(&value->v, n);
  return value;
}
std::unique_ptr<Value> Str(const char* text) {
  auto value = std::make_unique<Value>();
  RValue_InitString(&value->v, text);
  return value;
}
std::unique_ptr<Value> Undefined() { return std::make_unique<Value>(); }

// Buffers are built directly, without the table. The class must be chosen here because the kind
// argument alone cannot turn a Buffer_Standard into a Buffer_Fast.
std::unique_ptr<IBuffer> Make(int32_t size, int32_t kind, int32_t alignment = 1) {
  if (kind == BUFFER_FAST) return std::make_unique<Buffer_Fast>(size, kind, alignment);
  return std::make_unique<Buffer_Standard>(size, kind, alignment);
}

// A negative count means up to the end of the allocated size, not up to usedSize, so bytes that
// were never written are compared too.
std::vector<uint8_t> Bytes(const IBuffer& b, int32_t from = 0, int32_t count = -1) {
  if (count < 0) count = b.size - from;
  return std::vector<uint8_t>(b.data + from, b.data + from + count);
}

// What a read produced, comparable in one expression.
std::string Describe(const RValue* v) {
  // The kind is part of the text, so an int32 1 and a real 1 do not compare equal. Tests check the
  // kind of a result as well as its number.
  switch (RValue_Kind(v)) {
    case VALUE_INT32:
      return "int32 " + std::to_string(v->i32);
    case VALUE_INT64:
      return "int64 " + std::to_string(v->i64);
    case VALUE_REAL: {
      char text[64];
      // Seventeen significant digits tell any two different doubles apart, so a rounding
      // difference is not hidden.
      std::snprintf(text, sizeof text, "real %.17g", v->real);
      return text;
    }
    case VALUE_STRING:
      // A null text is shown as empty, since building a std::string from a null pointer is
      // undefined.
      return std::string("string \"") + (RValue_StringText(v) ? RValue_StringText(v) : "") + "\"";
    case VALUE_UNDEFINED:
      return "undefined";
    default:
      return "kind " + std::to_string(RValue_Kind(v));
  }
}

// This must keep the same format as the real case in Describe, because its result is compared with
// that text. It serves values with no short exact decimal form, such as 0.1f.
std::string RealText(double d) {
  char text[64];
  std::snprintf(text, sizeof text, "real %.17g", d);
  return text;
}

// One value to write, the bytes it must become, lowest byte first, and the Describe text expected
// when those bytes are read back with the same type.
struct TypeRow {
  const char* label;
  int32_t type;
  // A plain function pointer makes a fresh value for each use, so the row list can be shared
  // between tests. The lambdas must stay without captures to convert to it.
  std::unique_ptr<Value> (*make)();
  std::vector<uint8_t> bytes;
  std::string readBack;
};

const std::vector<TypeRow>& TypeRows() {
  static const std::vector<TypeRow> rows = [] {
    std::vector<TypeRow> r;
    // 300 is 0x12C, and its low byte 0x2C is 44.
    r.push_back({"u8 keeps the low byte", BUFFER_U8, [] { return Real(300); }, {0x2C}, "int32 44"});
    r.push_back({"u8 from int32", BUFFER_U8, [] { return Int32(65); }, {0x41}, "int32 65"});
    r.push_back({"s8 sign-extends", BUFFER_S8, [] { return Real(-1); }, {0xFF}, "int32 -1"});
    // Two 0xFF bytes come back as 65535 because u16 does not extend the sign, unlike s8 and s16.
    r.push_back({"u16 of -1 goes through unsigned", BUFFER_U16, [] { return Real(-1); }, {0xFF, 0xFF}, "int32 65535"});
    r.push_back({"s16 sign-extends", BUFFER_S16, [] { return Real(-2); }, {0xFE, 0xFF}, "int32 -2"});
    // 4294967295 does not fit an int32, so u32 values are read back as int64.
    r.push_back({"u32 reads as int64", BUFFER_U32, [] { return Real(4294967295.0); }, {0xFF, 0xFF, 0xFF, 0xFF},
                 "int64 4294967295"});
    // Truncation goes toward zero: -5.9 becomes -5, which is 0xFFFFFFFB.
    r.push_back({"s32 truncates", BUFFER_S32, [] { return Real(-5.9); }, {0xFB, 0xFF, 0xFF, 0xFF}, "int32 -5"});
    r.push_back({"s32 from int64 keeps low half", BUFFER_S32, [] { return Int64(0x100000002LL); }, {2, 0, 0, 0},
                 "int32 2"});
    r.push_back({"f16", BUFFER_F16, [] { return Real(1.5); }, {0x00, 0x3E}, "real 1.5"});
    // 1.00048828125 is 1 + 2^-11, exactly halfway between the half floats 0x3C00 and 0x3C01.
    // Rounding ties to even would give 0x3C00, so this row pins the other rule.
    r.push_back({"f16 ties away from zero", BUFFER_F16, [] { return Real(1.00048828125); }, {0x01, 0x3C},
                 RealText(1.0009765625)});
    r.push_back({"f32", BUFFER_F32, [] { return Real(0.1); }, {0xCD, 0xCC, 0xCC, 0x3D},
                 RealText(static_cast<double>(0.1f))});
    r.push_back({"f64", BUFFER_F64, [] { return Real(3.25); }, {0, 0, 0, 0, 0, 0, 0x0A, 0x40}, "real 3.25"});
    r.push_back({"bool above 0.5", BUFFER_BOOL, [] { return Real(0.7); }, {1}, "int32 1"});
    // The comparison is strict: 0.5 itself is false, while 0.7 in the row above is true.
    r.push_back({"bool at 0.5", BUFFER_BOOL, [] { return Real(0.5); }, {0}, "int32 0"});
    r.push_back({"bool of undefined", BUFFER_BOOL, [] { return Undefined(); }, {0}, "int32 0"});
    r.push_back({"u64", BUFFER_U64, [] { return Int64(0x0102030405060708LL); }, {8, 7, 6, 5, 4, 3, 2, 1},
                 "int64 72623859790382856"});
    // The eight bytes are read into a signed int64, so a u64 with the top bit set comes back
    // negative.
    r.push_back({"u64 of -1", BUFFER_U64, [] { return Real(-1); }, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                 "int64 -1"});
    r.push_back({"string has a terminator", BUFFER_STRING, [] { return Str("abc"); }, {'a', 'b', 'c', 0},
                 "string \"abc\""});
    // A whole real is written without decimals and 1.5 with two, so the number of bytes stored
    // depends on the value.
    r.push_back({"string of a whole real", BUFFER_STRING, [] { return Real(2); }, {'2', 0}, "string \"2\""});
    r.push_back({"string of a real", BUFFER_STRING, [] { return Real(1.5); }, {'1', '.', '5', '0', 0},
                 "string \"1.50\""});
    r.push_back({"string of undefined", BUFFER_STRING, [] { return Undefined(); },
                 {'u', 'n', 'd', 'e', 'f', 'i', 'n', 'e', 'd', 0}, "string \"undefined\""});
    r.push_back({"empty string is its terminator", BUFFER_STRING, [] { return Str(""); }, {0}, "string \"\""});
    // Reading this back works because the byte after the text is still zero in the round trip
    // test. With other data behind it, the read would run on.
    r.push_back({"text has no terminator", BUFFER_TEXT, [] { return Str("hi"); }, {'h', 'i'}, "string \"hi\""});
    return r;
  }();
  return rows;
}

bool IsString(int32_t type) { return type == BUFFER_STRING || type == BUFFER_TEXT; }

}  // namespace

TEST(BufferTyped, EveryTypeRoundTripsOnFixedGrowWrapAndVbuffer) {
  for (int32_t kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP, BUFFER_VBUFFER}) {
    for (const TypeRow& row : TypeRows()) {
      SCOPED_TRACE(std::string(row.label) + " kind " + std::to_string(kind));
      // The longest row takes 10 bytes, so 32 is enough for the other kinds. The grow buffer
      // starts at 0, which makes each write enlarge it first.
      auto b = Make(kind == BUFFER_GROW ? 0 : 32, kind);
      auto value = row.make();
      ASSERT_EQ(b->Write(row.type, &value->v), BUFFER_OK);
      int32_t n = static_cast<int32_t>(row.bytes.size());
      EXPECT_EQ(b->position, n);
      EXPECT_EQ(b->usedSize, n);
      EXPECT_EQ(Bytes(*b, 0, n), row.bytes);
      // Reading uses the same position as writing, so it must go back to the start first.
      EXPECT_EQ(b->Seek(BUFFER_SEEK_START, 0), 0);
      Value out;
      ASSERT_EQ(b->Read(row.type, &out.v), BUFFER_OK);
      EXPECT_EQ(Describe(&out.v), row.readBack);
      // A string read also steps past the zero byte that follows a text.
      EXPECT_EQ(b->position, row.type == BUFFER_TEXT ? n + 1 : n);
    }
  }
}

TEST(BufferTyped, WrapBufferSplitsAValueAcrossTheEnd) {
  for (const TypeRow& row : TypeRows()) {
    // Strings are left out because a string read stops at the end of the buffer instead of
    // continuing at offset 0.
    if (IsString(row.type)) continue;
    SCOPED_TRACE(row.label);
    // Size 9 and the value starting on the last byte: every multi-byte value
    // continues at offset 0.
    auto b = Make(9, BUFFER_WRAP);
    b->Seek(BUFFER_SEEK_START, 8);
    auto value = row.make();
    ASSERT_EQ(b->Write(row.type, &value->v), BUFFER_OK);
    int32_t n = static_cast<int32_t>(row.bytes.size());
    EXPECT_EQ(b->data[8], row.bytes[0]);
    // For a u32 the first byte sits at 8 and the other three at 0 to 2, leaving the position at 12
    // % 9 = 3. One-byte types compare two empty ranges here and end at position 0.
    EXPECT_EQ(Bytes(*b, 0, n - 1), std::vector<uint8_t>(row.bytes.begin() + 1, row.bytes.end()));
    EXPECT_EQ(b->position, (8 + n) % 9);
    // The first byte lands on the last offset, so usedSize must be the full 9 even though the
    // position has wrapped to a smaller number.
    EXPECT_EQ(b->usedSize, 9);
    b->Seek(BUFFER_SEEK_START, 8);
    Value out;
    ASSERT_EQ(b->Read(row.type, &out.v), BUFFER_OK);
    EXPECT_EQ(Describe(&out.v), row.readBack);
    // The same bytes through a peek.
    Value peeked;
    b->Peek(8, row.type, &peeked.v);
    EXPECT_EQ(Describe(&peeked.v), row.readBack);
  }
}

TEST(BufferTyped, FastBufferTakesOnlyU8AndNeverGrows) {
  for (const TypeRow& row : TypeRows()) {
    SCOPED_TRACE(row.label);
    Buffer_Fast b(2, BUFFER_FAST, 1);
    auto value = row.make();
    Value out;
    if (row.type != BUFFER_U8) {
      // A refused type changes neither the position nor the bytes, but the read still overwrites
      // its output with real 0.
      EXPECT_EQ(b.Write(row.type, &value->v), BUFFER_ERR_FAST_TYPE);
      EXPECT_EQ(b.Read(row.type, &out.v), BUFFER_ERR_FAST_TYPE);
      EXPECT_EQ(Describe(&out.v), "real 0");
      EXPECT_EQ(b.position, 0);
      continue;
    }
    ASSERT_EQ(b.Write(BUFFER_U8, &value->v), BUFFER_OK);
    ASSERT_EQ(b.Write(BUFFER_U8, &value->v), BUFFER_OK);
    // Two bytes are full after two writes. The third is refused and the size stays 2.
    EXPECT_EQ(b.Write(BUFFER_U8, &value->v), BUFFER_ERR_NO_ROOM);
    EXPECT_EQ(b.size, 2);
    EXPECT_EQ(b.usedSize, 2);
    b.Seek(BUFFER_SEEK_START, 0);
    ASSERT_EQ(b.Read(BUFFER_U8, &out.v), BUFFER_OK);
    // The fast kind reads reals.
    EXPECT_EQ(Describe(&out.v), RealText(row.bytes[0]));
    b.Seek(BUFFER_SEEK_START, 2);
    EXPECT_EQ(b.Read(BUFFER_U8, &out.v), BUFFER_ERR_NO_ROOM);
    EXPECT_EQ(Describe(&out.v), "real 0");
  }
  // Fast peeks give real 0 unless they can be satisfied; pokes are u8 only.
  Buffer_Fast b(4, BUFFER_FAST, 8);
  auto seven = Real(7);
  // The first poke lands. The second has the wrong type and the third is one past the last offset,
  // so both are dropped without an error and usedSize stays at 1 + 1 = 2.
  b.Poke(1, BUFFER_U8, &seven->v);
  b.Poke(2, BUFFER_U16, &seven->v);
  b.Poke(4, BUFFER_U8, &seven->v);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0, 7, 0, 0}));
  EXPECT_EQ(b.usedSize, 2);
  struct PeekRow { int32_t offset, type; const char* expected; } peeks[] = {
      {1, BUFFER_U8, "real 7"}, {1, BUFFER_U16, "real 0"}, {4, BUFFER_U8, "real 0"}, {-1, BUFFER_U8, "real 0"}};
  for (const PeekRow& p : peeks) {
    // The sentinel shows that a failed peek on the fast kind still replaces the output. The
    // standard class leaves it untouched in the same case.
    auto out = Str("sentinel");
    b.Peek(p.offset, p.type, &out->v);
    EXPECT_EQ(Describe(&out->v), p.expected) << p.offset << " " << p.type;
  }
  // No alignment: alignment 8 does not move the position.
  b.Seek(BUFFER_SEEK_START, 1);
  EXPECT_EQ(b.Write(BUFFER_U8, &seven->v), BUFFER_OK);
  EXPECT_EQ(b.position, 2);
}

TEST(BufferTyped, EdgeCasesOfSequentialAccess) {
  auto u8 = Real(1);
  auto u32 = Real(0x01020304);
  {
    SCOPED_TRACE("grow from 0 with alignment 4");
    // The first byte grows the buffer from 0 to 4. The u32 then starts at 4, not 1, and needs 8
    // bytes, so the size doubles and the skipped bytes 1 to 3 are zero.
    Buffer_Standard b(0, BUFFER_GROW, 4);
    ASSERT_EQ(b.Write(BUFFER_U8, &u8->v), BUFFER_OK);
    EXPECT_EQ(b.size, 4);
    ASSERT_EQ(b.Write(BUFFER_U32, &u32->v), BUFFER_OK);
    EXPECT_EQ(b.size, 8);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 0, 0, 0, 4, 3, 2, 1}));
    EXPECT_EQ(b.position, 8);
  }
  {
    SCOPED_TRACE("fixed refuses, position aligned anyway");
    Buffer_Standard b(10, BUFFER_FIXED, 4);
    // Position 7 is rounded up to 8, where 4 bytes would end at 12, past the size of 10. The write
    // fails but the rounded position stays.
    b.Seek(BUFFER_SEEK_START, 7);
    EXPECT_EQ(b.Write(BUFFER_U32, &u32->v), BUFFER_ERR_NO_ROOM);
    EXPECT_EQ(b.position, 8);
    EXPECT_EQ(b.usedSize, 0);
  }
  {
    SCOPED_TRACE("wrap keeps the logical alignment through the phase");
    // The third u32 starts at 8 and covers 8, 9, 0 and 1. Twelve bytes have passed in all, a
    // multiple of 4, so the next value belongs at offset 2. Aligning the bare offset would move it
    // to 4. wrapPhase carries the remainder of the wrap, 10 % 4 = 2.
    Buffer_Standard b(10, BUFFER_WRAP, 4);
    auto a = Real(0x11111111), c = Real(0x22222222), d = Real(0x33333333), e = Real(0x44);
    ASSERT_EQ(b.Write(BUFFER_U32, &a->v), BUFFER_OK);
    ASSERT_EQ(b.Write(BUFFER_U32, &c->v), BUFFER_OK);
    ASSERT_EQ(b.Write(BUFFER_U32, &d->v), BUFFER_OK);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0x33, 0x33, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x33, 0x33}));
    EXPECT_EQ(b.position, 2);
    EXPECT_EQ(b.wrapPhase, 2);
    ASSERT_EQ(b.Write(BUFFER_U8, &e->v), BUFFER_OK);
    EXPECT_EQ(b.data[2], 0x44);  // at 2, not 4
  }
  {
    SCOPED_TRACE("seek start past the end of a fixed buffer");
    Buffer_Standard b(10, BUFFER_FIXED, 1);
    // Seeking does not clamp to the size. The position is kept as asked, and it is the next access
    // that fails.
    EXPECT_EQ(b.Seek(BUFFER_SEEK_START, 100), 100);
    EXPECT_EQ(b.Write(BUFFER_U8, &u8->v), BUFFER_ERR_NO_ROOM);
  }
  {
    SCOPED_TRACE("a grow buffer grows to cover a seek gap");
    Buffer_Standard b(4, BUFFER_GROW, 1);
    // The byte at 20 needs 21 bytes, so the size doubles through 8 and 16 to 32.
    b.Seek(BUFFER_SEEK_START, 20);
    ASSERT_EQ(b.Write(BUFFER_U8, &u8->v), BUFFER_OK);
    EXPECT_EQ(b.size, 32);
    EXPECT_EQ(b.data[20], 1);
  }
  {
    SCOPED_TRACE("alignment requests 512 and 1024 are alignment 1");
    for (int32_t request : {512, 1024}) {
      Buffer_Standard b(16, BUFFER_FIXED, request);
      // With alignment 1 the u32 follows the byte directly, at 1 to 4, and the position ends at 5.
      ASSERT_EQ(b.Write(BUFFER_U8, &u8->v), BUFFER_OK);
      ASSERT_EQ(b.Write(BUFFER_U32, &u32->v), BUFFER_OK);
      EXPECT_EQ(b.position, 5);
    }
  }
}

TEST(BufferTyped, PositionsNearTheLimitAreRefusedWithoutOverflow) {
  auto one = Real(1);
  Value out;
  for (int32_t alignment : {1, 4}) {
    SCOPED_TRACE(alignment);
    Buffer_Standard grow(4, BUFFER_GROW, alignment);
    // Adding 4 to this position overflows an int32. With alignment 4 the rounding alone already
    // would, since the next multiple of 4 is 2147483648. Both cases must be refused before any
    // growth.
    grow.Seek(BUFFER_SEEK_START, INT32_MAX - 1);
    EXPECT_EQ(grow.Write(BUFFER_U32, &one->v), BUFFER_ERR_NO_ROOM);
    EXPECT_EQ(grow.size, 4);
    EXPECT_EQ(grow.Read(BUFFER_U32, &out.v), BUFFER_ERR_TYPE);
    // WriteBytes answers with an amount, so failure is 0, while WriteArray answers with an error
    // code.
    EXPECT_EQ(grow.WriteBytes("abcd", 1, 4), 0);
    EXPECT_EQ(grow.WriteArray(BUFFER_U8, "abcd", 4), BUFFER_ERR_NO_ROOM);
    EXPECT_EQ(grow.size, 4);
    // A relative seek stops at INT32_MAX instead of turning negative.
    EXPECT_EQ(grow.Seek(BUFFER_SEEK_RELATIVE, INT32_MAX), INT32_MAX);
    // Too large to allocate: refused, the buffer stays as it was.
    EXPECT_EQ(grow.Resize(INT32_MAX), 0);
    EXPECT_EQ(grow.size, 4);
  }
  Buffer_Standard wrap(3, BUFFER_WRAP, 4);
  // A wrap buffer reduces the target by its size: 2147483647 % 3 is 1, so the write that follows
  // is in range.
  EXPECT_EQ(wrap.Seek(BUFFER_SEEK_RELATIVE, INT32_MAX), INT32_MAX % 3);
  EXPECT_EQ(wrap.Write(BUFFER_U8, &one->v), BUFFER_OK);
  // Filling a grow buffer never grows it.
  Buffer_Standard fill(4, BUFFER_GROW, 1);
  // The range of 100 from offset 2 is cut at the end of the buffer, so two bytes are written.
  fill.Fill(2, 100, BUFFER_U8, &one->v, -1, true);
  EXPECT_EQ(fill.size, 4);
  EXPECT_EQ(Bytes(fill), (std::vector<uint8_t>{0, 0, 1, 1}));
  // A buffer over no memory answers every access without touching any.
  Buffer_Standard none(nullptr, 8, BUFFER_FIXED, 1, false);
  // The requested size of 8 is dropped to 0 when there is no memory, which lets the ordinary range
  // checks turn each access away.
  EXPECT_EQ(none.size, 0);
  EXPECT_EQ(none.Write(BUFFER_U8, &one->v), BUFFER_ERR_NO_ROOM);
  EXPECT_EQ(none.Read(BUFFER_STRING, &out.v), BUFFER_ERR_TYPE);
  none.Peek(0, BUFFER_STRING, &out.v);
  // Offset 0 equals the size here, and a string peek exactly at the end gives an empty string, not
  // a failure.
  EXPECT_EQ(Describe(&out.v), "string \"\"");
  none.Poke(0, BUFFER_U8, &one->v);
  none.Fill(0, -1, BUFFER_U8, &one->v, -1, true);
  Buffer_Standard dest(4, BUFFER_FIXED, 1);
  EXPECT_EQ(none.Copy(0, -1, &dest, 0), -1);
}

TEST(BufferTyped, ReadValuesAsStored) {
  Buffer_Standard b(8, BUFFER_FIXED, 1);
  // Four 0xFF bytes are followed by a 7. The first read must not extend the sign, and the bool
  // read must return the stored 7 without reducing it to 1.
  std::memcpy(b.data, "\xFF\xFF\xFF\xFF\x07", 5);
  Value out;
  ASSERT_EQ(b.Read(BUFFER_U32, &out.v), BUFFER_OK);
  EXPECT_EQ(Describe(&out.v), "int64 4294967295");
  ASSERT_EQ(b.Read(BUFFER_BOOL, &out.v), BUFFER_OK);
  EXPECT_EQ(Describe(&out.v), "int32 7");
}

TEST(BufferTyped, ReadPastTheEndGivesMinusThree) {
  // A value that runs past the end gives real -3, while an unknown type gives real 0. The result
  // is -1 in both cases, so the output value is what tells them apart. The wrap row reads offsets
  // 4, 5, 0 and 1 instead and succeeds with 0.
  struct Row { const char* label; int32_t kind, size, position, type; int32_t result; std::string value; } rows[] = {
      {"fixed u32 short", BUFFER_FIXED, 6, 4, BUFFER_U32, -1, "real -3"},
      {"grow u16 at end", BUFFER_GROW, 6, 6, BUFFER_U16, -1, "real -3"},
      {"vbuffer f64 short", BUFFER_VBUFFER, 6, 0, BUFFER_F64, -1, "real -3"},
      {"fixed string at end", BUFFER_FIXED, 6, 6, BUFFER_STRING, -1, "real -3"},
      {"wrap wraps instead", BUFFER_WRAP, 6, 4, BUFFER_U32, 0, "int64 0"},
      {"unknown type", BUFFER_FIXED, 6, 0, 14, -1, "real 0"},
      {"type 0", BUFFER_GROW, 6, 0, 0, -1, "real 0"},
  };
  for (const auto& r : rows) {
    auto b = Make(r.size, r.kind);
    // The position is set directly, so the row decides exactly where the read begins.
    b->position = r.position;
    auto out = Str("previous");  // released by the read
    EXPECT_EQ(b->Read(r.type, &out->v), r.result) << r.label;
    EXPECT_EQ(Describe(&out->v), r.value) << r.label;
  }
}

TEST(BufferTyped, StringWithoutTerminatorTakesTheRest) {
  Buffer_Standard b(4, BUFFER_FIXED, 1);
  std::memcpy(b.data, "abcd", 4);
  Value out;
  ASSERT_EQ(b.Read(BUFFER_STRING, &out.v), BUFFER_OK);
  EXPECT_EQ(Describe(&out.v), "string \"abcd\"");
  // The read steps over the terminator it expects even when there is none: 4 characters + 1 is 5,
  // beyond the size of 4, and so the next read fails.
  EXPECT_EQ(b.position, 5);
  EXPECT_EQ(b.Read(BUFFER_U8, &out.v), BUFFER_ERR_TYPE);
  EXPECT_EQ(Describe(&out.v), "real -3");

  // The scan never wraps, and the position then wraps on the next access.
  Buffer_Standard w(4, BUFFER_WRAP, 1);
  std::memcpy(w.data, "xyzw", 4);
  w.position = 2;
  ASSERT_EQ(w.Read(BUFFER_STRING, &out.v), BUFFER_OK);
  EXPECT_EQ(Describe(&out.v), "string \"zw\"");
  // The string read left the position at 2 + 2 + 1 = 5, which this access reduces to 5 % 4 = 1.
  ASSERT_EQ(w.Read(BUFFER_U8, &out.v), BUFFER_OK);
  EXPECT_EQ(Describe(&out.v), "int32 121");  // 'y' at offset 1
}

TEST(BufferTyped, GrowthOfSequentialWritesDoubles) {
  // The bytes written add up to 1, 2, 4, 5, 13, 21 and 29. The size starts at 4 and doubles just
  // when the total passes it: 5 needs 8, 13 needs 16 and 21 needs 32.
  struct Step { int32_t type; int32_t sizeAfter; } steps[] = {
      {BUFFER_U8, 4}, {BUFFER_U8, 4}, {BUFFER_U16, 4}, {BUFFER_U8, 8}, {BUFFER_F64, 16}, {BUFFER_F64, 32},
      {BUFFER_U64, 32}};
  Buffer_Standard b(0, BUFFER_GROW, 1);
  auto one = Real(1);
  int32_t end = 0;
  for (const Step& s : steps) {
    ASSERT_EQ(b.Write(s.type, &one->v), BUFFER_OK);
    end += Buffer_TypeSize(s.type);
    EXPECT_EQ(b.size, s.sizeAfter) << "after " << end << " bytes";
    EXPECT_EQ(b.usedSize, end);
  }
  // A long string grows by doubling until it fits.
  Buffer_Standard s(3, BUFFER_GROW, 1);
  auto text = Str("0123456789");
  // Ten characters and the terminator make 11 bytes, so the size goes from 3 through 6 to 12.
  ASSERT_EQ(s.Write(BUFFER_STRING, &text->v), BUFFER_OK);
  EXPECT_EQ(s.size, 12);
}

TEST(BufferTyped, WrittenValuesOfTheWrongKindRaise) {
  // A text that starts with a blank or a minus sign is refused as a number even though it looks
  // like one. The message differs with the type being written, so a row fixes the conversion that
  // its type goes through.
  struct Row { const char* label; int32_t type; std::unique_ptr<Value> (*make)(); const char* message; } rows[] = {
      {"u8 of text", BUFFER_U8, [] { return Str("abc"); },
       "Unknown Function argument 1 incorrect type (string) expecting a Number (ZqrGI32)"},
      {"s32 of blank-led number", BUFFER_S32, [] { return Str(" 12"); },
       "Unknown Function argument 1 incorrect type (string) expecting a Number (ZqrGI32)"},
      {"u32 of undefined", BUFFER_U32, [] { return Undefined(); },
       "Unknown Function argument 1 incorrect type (undefined) expecting a Number (ZqrGU32)"},
      {"f64 of minus-led text", BUFFER_F64, [] { return Str("-2"); },
       "Unknown Function argument 1 incorrect type (string) expecting a Number (ZqrGR)"},
      {"bool of text", BUFFER_BOOL, [] { return Str("true"); },
       "Unknown Function argument 1 incorrect type (string) expecting a Boolean (ZqrGB)"},
  };
  for (const auto& r : rows) {
    Buffer_Standard b(8, BUFFER_FIXED, 4);
    b.position = 1;
    auto value = r.make();
    EXPECT_EQ(MessageOf([&] { b.Write(r.type, &value->v); }, "no error"), r.message) << r.label;
    // Nothing was written.
    EXPECT_EQ(b.usedSize, 0) << r.label;
    // The conversion has to fail before any byte is stored, or a script error would leave
    // half-written data behind.
    EXPECT_EQ(Bytes(b), std::vector<uint8_t>(8, 0)) << r.label;
  }
  // A bad type is refused before anything happens.
  Buffer_Standard b(8, BUFFER_FIXED, 4);
  // Alignment 4 would move the position from 1 to 4. It stays at 1 because the type is checked
  // before aligning, unlike a write that fails for lack of room.
  b.position = 1;
  auto one = Real(1);
  EXPECT_EQ(b.Write(0, &one->v), BUFFER_ERR_TYPE);
  EXPECT_EQ(b.Write(14, &one->v), BUFFER_ERR_TYPE);
  EXPECT_EQ(b.position, 1);
}

TEST(BufferTyped, WriteStringAndReadString) {
  Buffer_Standard b(0, BUFFER_GROW, 1);
  EXPECT_EQ(b.WriteString("hello"), BUFFER_OK);
  // A null text is accepted and stored as a text of the single byte 4. With its terminator it
  // follows the 6 bytes of "hello" and fills offsets 6 and 7.
  EXPECT_EQ(b.WriteString(nullptr), BUFFER_OK);
  EXPECT_EQ(Bytes(b, 0, 8), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', 0, 4, 0}));
  // The scratch value must be back to undefined after each call, so that the buffer keeps no
  // string from the last one.
  EXPECT_EQ(RValue_Kind(&b.scratch), VALUE_UNDEFINED);
  b.Seek(BUFFER_SEEK_START, 0);
  char* first = b.ReadString();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "hello");
  // The text returned by ReadString belongs to the caller and has to be released through the
  // memory manager.
  MemoryManager_Release(first);
  char* second = b.ReadString();
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second, "\x04");
  MemoryManager_Release(second);
  EXPECT_EQ(RValue_Kind(&b.scratch), VALUE_UNDEFINED);

  // Past the end of a fixed buffer the read fails: no text.
  Buffer_Standard f(2, BUFFER_FIXED, 1);
  f.position = 2;
  // Failure is a null pointer, which differs from an empty text.
  EXPECT_EQ(f.ReadString(), nullptr);
  EXPECT_EQ(RValue_Kind(&f.scratch), VALUE_UNDEFINED);

  // A fast buffer takes no strings.
  Buffer_Fast fast(8, BUFFER_FAST, 1);
  EXPECT_EQ(fast.WriteString("x"), BUFFER_ERR_FAST_TYPE);
  EXPECT_EQ(fast.ReadString(), nullptr);
}

TEST(BufferTyped, PeekAndPokeLeaveThePositionAlone) {
  auto v = Real(0x1234);
  // Written as a string this takes 3 bytes, as a text 2. That is why at offset 6 of 8 the string
  // poke is dropped and the text poke fits.
  auto text = Str("ab");
  struct Row {
    const char* label;
    int32_t kind, offset, type;
    // The rows borrow these pointers from v and text, which must outlive the loop.
    const Value* value;
    std::vector<uint8_t> bytesAfter;
    // A poke raises usedSize to the end of what it wrote, so a u16 at offset 1 gives 3. A dropped
    // poke leaves it at 0.
    int32_t usedAfter;
  } rows[] = {
      {"poke inside", BUFFER_FIXED, 6, BUFFER_U16, v.get(), {0, 0, 0, 0, 0, 0, 0x34, 0x12}, 8},
      {"poke no alignment", BUFFER_FIXED, 1, BUFFER_U16, v.get(), {0, 0x34, 0x12, 0, 0, 0, 0, 0}, 3},
      {"poke past end", BUFFER_FIXED, 7, BUFFER_U16, v.get(), {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"poke negative", BUFFER_FIXED, -1, BUFFER_U8, v.get(), {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"poke bad type", BUFFER_FIXED, 0, 14, v.get(), {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"poke wraps", BUFFER_WRAP, 7, BUFFER_U16, v.get(), {0x12, 0, 0, 0, 0, 0, 0, 0x34}, 8},
      {"poke wraps large offset", BUFFER_WRAP, 15, BUFFER_U16, v.get(), {0x12, 0, 0, 0, 0, 0, 0, 0x34}, 8},
      {"poke string", BUFFER_GROW, 5, BUFFER_STRING, text.get(), {0, 0, 0, 0, 0, 'a', 'b', 0}, 8},
      {"poke string too long", BUFFER_FIXED, 6, BUFFER_STRING, text.get(), {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"poke text fits", BUFFER_FIXED, 6, BUFFER_TEXT, text.get(), {0, 0, 0, 0, 0, 0, 'a', 'b'}, 8},
  };
  for (const auto& r : rows) {
    // Alignment 4 and position 3 are set so that a poke which aligned its offset, or used the
    // position, would put the bytes somewhere else.
    auto b = Make(8, r.kind, 4);
    b->position = 3;
    b->Poke(r.offset, r.type, &r.value->v);
    EXPECT_EQ(Bytes(*b), r.bytesAfter) << r.label;
    EXPECT_EQ(b->usedSize, r.usedAfter) << r.label;
    EXPECT_EQ(b->position, 3) << r.label;
    EXPECT_EQ(b->size, 8) << r.label;  // a grow buffer does not grow on a poke
  }

  // An offset in a wrap buffer is reduced by the size: 23 % 8 is 7, so that row reads the last
  // byte and then the first. The bytes 4 and 1 give 0x0104, or 260.
  struct PeekRow { const char* label; int32_t kind, offset, type; std::string expected; } peeks[] = {
      {"peek u16", BUFFER_FIXED, 6, BUFFER_U16, "int32 1026"},
      {"peek past end untouched", BUFFER_FIXED, 7, BUFFER_U16, "string \"sentinel\""},
      {"peek negative untouched", BUFFER_FIXED, -1, BUFFER_U8, "string \"sentinel\""},
      {"peek bad type untouched", BUFFER_FIXED, 0, 0, "string \"sentinel\""},
      {"peek wraps", BUFFER_WRAP, 7, BUFFER_U16, "int32 260"},
      {"peek wraps large offset", BUFFER_WRAP, 23, BUFFER_U16, "int32 260"},
      {"peek string to zero", BUFFER_FIXED, 1, BUFFER_STRING, "string \"AB\""},
      {"peek string to end", BUFFER_FIXED, 4, BUFFER_TEXT, "string \"xy\x02\x04\""},
      {"peek string at end is empty", BUFFER_FIXED, 8, BUFFER_STRING, "string \"\""},
      {"peek string past end untouched", BUFFER_FIXED, 9, BUFFER_STRING, "string \"sentinel\""},
  };
  for (const auto& p : peeks) {
    auto b = Make(8, p.kind, 4);
    // The literal is split because a hex escape takes as many hex digits as follow, so the A and B
    // would be read as part of the first one.
    std::memcpy(b->data, "\x01" "AB\x00" "xy\x02\x04", 8);
    b->position = 5;
    // The sentinel tells a peek that left its output alone from one that stored a value.
    auto out = Str("sentinel");
    b->Peek(p.offset, p.type, &out->v);
    EXPECT_EQ(Describe(&out->v), p.expected) << p.label;
    EXPECT_EQ(b->position, 5) << p.label;
  }
}

TEST(BufferFill, SlotsGapsStrideAndWrap) {
  struct Row {
    const char* label;
    // The offset is rounded up to the alignment before the first value: 1 becomes 4 in the first
    // row, with slots at 4 and 8. A count of -1 means up to the end. In a wrap buffer the offset
    // is reduced first, so -2 in 8 bytes starts at 6 and a count of 4 covers 6, 7, 0 and 1.
    int32_t kind, size, alignment, offset, count, type;
    double value;
    // With -1 the distance between values follows from the type size and the alignment. A given
    // stride replaces it: 3 over 10 bytes writes at 0, 3, 6 and 9. A stride smaller than the value
    // cuts it, so a u32 with stride 2 stores just its two low bytes each time.
    int32_t stride;
    // Gaps include the bytes skipped to align the offset as well as those between values. Without
    // this flag they keep their old content.
    bool zeroGaps;
    std::vector<uint8_t> bytesAfter;
    // A value that does not fit completely at the end is not started. Three u16 fit in 7 bytes, so
    // usedSize ends at 6 and the last byte is kept.
    int32_t usedAfter;
  } rows[] = {
      {"aligned slots, zeroed gaps", BUFFER_FIXED, 10, 4, 1, -1, BUFFER_U16, 0x0102, -1, true,
       {0xEE, 0, 0, 0, 2, 1, 0, 0, 2, 1}, 10},
      {"gaps kept without zeroing", BUFFER_FIXED, 10, 4, 1, -1, BUFFER_U16, 0x0102, -1, false,
       {0xEE, 0xEE, 0xEE, 0xEE, 2, 1, 0xEE, 0xEE, 2, 1}, 10},
      {"short tail left as it was", BUFFER_FIXED, 7, 1, 0, -1, BUFFER_U16, 0xAABB, -1, true,
       {0xBB, 0xAA, 0xBB, 0xAA, 0xBB, 0xAA, 0xEE}, 6},
      {"range inside", BUFFER_FIXED, 8, 1, 2, 3, BUFFER_U8, 7, -1, true,
       {0xEE, 0xEE, 7, 7, 7, 0xEE, 0xEE, 0xEE}, 5},
      {"stride", BUFFER_FIXED, 10, 1, 0, -1, BUFFER_U8, 7, 3, true, {7, 0, 0, 7, 0, 0, 7, 0, 0, 7}, 10},
      {"stride cuts the value", BUFFER_FIXED, 6, 1, 0, -1, BUFFER_U32, 0x11223344, 2, true,
       {0x44, 0x33, 0x44, 0x33, 0x44, 0x33}, 6},
      {"wrap continues at 0", BUFFER_WRAP, 8, 4, 6, 8, BUFFER_U16, 0xAABB, -1, true,
       {0xBB, 0xAA, 0, 0, 0xBB, 0xAA, 0, 0}, 8},
      {"wrap offset reduced", BUFFER_WRAP, 8, 1, -2, 4, BUFFER_U8, 9, -1, true,
       {9, 9, 0xEE, 0xEE, 0xEE, 0xEE, 9, 9}, 8},
      {"offset outside fixed", BUFFER_FIXED, 4, 1, 4, -1, BUFFER_U8, 9, -1, true, {0xEE, 0xEE, 0xEE, 0xEE}, 0},
      {"negative offset fixed", BUFFER_FIXED, 4, 1, -1, -1, BUFFER_U8, 9, -1, true, {0xEE, 0xEE, 0xEE, 0xEE}, 0},
      {"bad type", BUFFER_FIXED, 4, 1, 0, -1, 14, 9, -1, true, {0xEE, 0xEE, 0xEE, 0xEE}, 0},
      {"u32 converts as signed", BUFFER_FIXED, 4, 1, 0, -1, BUFFER_U32, 4294967295.0, -1, true,
       {0xFF, 0xFF, 0xFF, 0x7F}, 4},
      {"f64 back to back", BUFFER_FIXED, 20, 4, 0, -1, BUFFER_F64, 1.0, -1, true,
       {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xEE, 0xEE, 0xEE, 0xEE}, 16},
  };
  for (const auto& r : rows) {
    auto b = Make(r.size, r.kind, r.alignment);
    // The pattern 0xEE separates bytes the fill never touched from those it set to zero. A fresh
    // buffer could not show the difference.
    std::memset(b->data, 0xEE, static_cast<size_t>(r.size));
    b->position = 1;
    auto value = Real(r.value);
    // A u32 fill converts through a signed integer, so 4294967295 is held at 0x7FFFFFFF, while
    // Write stores the same number as four 0xFF bytes.
    b->Fill(r.offset, r.count, r.type, &value->v, r.stride, r.zeroGaps);
    EXPECT_EQ(Bytes(*b), r.bytesAfter) << r.label;
    EXPECT_EQ(b->usedSize, r.usedAfter) << r.label;
    EXPECT_EQ(b->position, 1) << r.label;
  }
  // A string fill repeats the text and its terminator.
  Buffer_Standard s(7, BUFFER_FIXED, 1);
  auto text = Str("ab");
  // The unit is 3 bytes, so two copies take 6 of the 7. The last byte is zero because the buffer
  // began that way, not because of the fill.
  s.Fill(0, -1, BUFFER_STRING, &text->v, -1, true);
  EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{'a', 'b', 0, 'a', 'b', 0, 0}));
  // Fill of a size-0 buffer does nothing.
  Buffer_Standard empty(0, BUFFER_GROW, 1);
  // The value is a text, which Write refuses as a u8, yet no error is expected here, and the grow
  // buffer stays at size 0.
  empty.Fill(0, -1, BUFFER_U8, &text->v, -1, true);
  EXPECT_EQ(empty.size, 0);
}

}  // namespace buffer_value_test
