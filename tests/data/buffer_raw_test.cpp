// Raw buffer behaviour: alignment, half floats, positions, size changes, raw
// byte moves and the copy engine. Each table row is one rule; a failing row
// names itself through its label.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/data/Buffer.h"

namespace buffer_raw_test {

namespace {

// Picks the class from the kind, so one table can mix rows for both classes. Every kind other than
// BUFFER_FAST gets a Buffer_Standard.
std::unique_ptr<IBuffer> Make(int32_t size, int32_t kind, int32_t alignment = 1) {
  if (kind == BUFFER_FAST) return std::make_unique<Buffer_Fast>(size, kind, alignment);
  return std::make_unique<Buffer_Standard>(size, kind, alignment);
}

// Copies all of size, not just usedSize, so a comparison also catches stray writes in the part
// that does not count as used.
std::vector<uint8_t> Bytes(const IBuffer& b) { return std::vector<uint8_t>(b.data, b.data + b.size); }

// Fills the block directly and leaves position and usedSize as they were. A test that depends on
// the used size must set it by hand afterwards.
void SetBytes(IBuffer& b, std::vector<uint8_t> bytes) {
  // A fatal assertion returns only from this helper, which must therefore return void. The calling
  // test runs on, but the oversized copy below is skipped.
  ASSERT_LE(bytes.size(), static_cast<size_t>(b.size));
  std::memcpy(b.data, bytes.data(), bytes.size());
}

}  // namespace

// The request is masked with 511 and the rest goes up to the next power of two, with 0 giving 1.
// So 300 becomes 512, 513 becomes 1 after the mask, and -1 masks to 511 and becomes 512.
TEST(BufferAlignment, RequestIsReducedToLowNineBitsThenRoundedUp) {
  struct Row { int32_t request, expected; } rows[] = {
      {0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {100, 128}, {255, 256}, {256, 256},
      {257, 512}, {300, 512}, {511, 512}, {512, 1}, {513, 1}, {516, 4}, {1024, 1}, {-1, 512}};
  for (const Row& r : rows) {
    EXPECT_EQ(Buffer_AlignmentFromRequest(r.request), r.expected) << "request " << r.request;
    Buffer_Standard b(10, BUFFER_FIXED, r.request);
    EXPECT_EQ(b.alignment, r.expected) << "request " << r.request;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % static_cast<uintptr_t>(r.expected), 0u) << "request " << r.request;
    // The block is larger than the usable size by one alignment, which leaves room to move the
    // data start up to an aligned address. Request 3 gives alignment 4 and therefore 14 allocated
    // bytes for 10 usable ones.
    EXPECT_EQ(b.allocated, 10 + r.expected);
  }
}

TEST(BufferTypes, TypeSizes) {
  // The index is the type number, so the order of the entries matters. Types without a fixed size
  // give 0, as do numbers outside the table such as -1.
  const int32_t expected[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0, 0};
  for (int32_t type = 0; type <= 14; ++type) EXPECT_EQ(Buffer_TypeSize(type), expected[type]) << "type " << type;
  EXPECT_EQ(Buffer_TypeSize(-1), 0);
}

TEST(BufferHalf, FromDoubleRoundsTiesAwayFromZero) {
  // 1.00048828125 is 1 + 2^-11, exactly halfway between 0x3C00 and 0x3C01; rounding ties to even
  // would give 0x3C00. Likewise 65520 lies halfway between 65504, the largest finite half, and
  // 65536, so it goes to infinity while 65519 still gives 65504.
  struct Row { double value; uint16_t bits; } rows[] = {
      {1.0, 0x3C00},       {-1.0, 0xBC00},      {0.0, 0x0000},       {-0.0, 0x8000},
      {65504.0, 0x7BFF},   {65519.0, 0x7BFF},   {65520.0, 0x7C00},   {70000.0, 0x7C00},
      {-70000.0, 0xFC00},  {1.00048828125, 0x3C01}, {-1.00048828125, 0xBC01},
      {1.5e-5, 0x00FB},    {1e-33, 0x0000},     {-1e-33, 0x8000},    {0.5, 0x3800},
      {std::numeric_limits<double>::infinity(), 0x7C00},
      {-std::numeric_limits<double>::infinity(), 0xFC00},
      {std::ldexp(1.0, -14), 0x0400},  // smallest normal
      {std::ldexp(1.0, -24), 0x0001},  // smallest subnormal
      {1e300, 0x7C00},                 // beyond float range
  };
  // Comparing bit patterns rather than values keeps 0.0 and -0.0 apart, since the two compare
  // equal as floating point numbers.
  for (const Row& r : rows) EXPECT_EQ(Half_FromDouble(r.value), r.bits) << "value " << r.value;
  // A NaN is not equal even to itself, so it is checked by its bits. The sign survives the
  // conversion: the negative NaN differs only in the top bit.
  EXPECT_EQ(Half_FromDouble(std::nan("")), 0x7E00);
  EXPECT_EQ(Half_FromDouble(-std::nan("")), 0xFE00);
}

TEST(BufferHalf, ToFloatIsExactForEveryPattern) {
  EXPECT_EQ(Half_ToFloat(0x3C00), 1.0f);
  EXPECT_EQ(Half_ToFloat(0x7BFF), 65504.0f);
  EXPECT_EQ(Half_ToFloat(0x0001), std::ldexp(1.0f, -24));
  // 0x03FF has exponent bits 0 and all ten fraction bits set, which makes it the largest
  // subnormal: 1023 steps of 2^-24.
  EXPECT_EQ(Half_ToFloat(0x03FF), 1023 * std::ldexp(1.0f, -24));
  EXPECT_TRUE(std::isinf(Half_ToFloat(0xFC00)) && Half_ToFloat(0xFC00) < 0);
  EXPECT_TRUE(std::isnan(Half_ToFloat(0x7E01)));
  // An equality check against 0 would pass for either zero, so the sign bit is tested directly.
  EXPECT_TRUE(std::signbit(Half_ToFloat(0x8000)));
  // Every finite half and infinity reads back to its own bit pattern.
  for (uint32_t h = 0; h <= 0xFFFF; ++h) {
    // All exponent bits set with a nonzero fraction means NaN. These are skipped because NaN never
    // compares equal and a payload such as 0x7E01 is not expected to come back.
    bool nan = (h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0;
    if (nan) continue;
    // The fatal form stops at the first pattern that fails, instead of reporting up to tens of
    // thousands of them.
    ASSERT_EQ(Half_FromDouble(Half_ToFloat(static_cast<uint16_t>(h))), h) << std::hex << h;
  }
}

TEST(BufferConstruction, ZeroedOwnedBlockAndEmptyForm) {
  Buffer_Standard b(16, BUFFER_FIXED, 8);
  EXPECT_EQ(b.size, 16);
  EXPECT_EQ(b.position, 0);
  EXPECT_EQ(b.usedSize, 0);
  EXPECT_EQ(b.wrapPhase, 0);
  EXPECT_TRUE(b.ownsBlock);
  EXPECT_EQ(b.useCount, 0);
  EXPECT_EQ(RValue_Kind(&b.scratch), VALUE_REAL);
  EXPECT_EQ(b.scratch.real, 0.0);
  EXPECT_EQ(Bytes(b), std::vector<uint8_t>(16, 0));

  // The default form has no bytes but is a grow buffer, so it can still take data later.
  Buffer_Standard empty;
  EXPECT_EQ(empty.size, 0);
  EXPECT_EQ(empty.kind, BUFFER_GROW);
  EXPECT_EQ(empty.alignment, 1);
  EXPECT_TRUE(empty.ownsBlock);

  // A negative size is taken as 0 rather than reaching the allocation.
  Buffer_Standard negative(-5, BUFFER_FIXED, 1);
  EXPECT_EQ(negative.size, 0);
}

TEST(BufferConstruction, OverExistingBlockNeitherCopiesNorFreesWhenNotOwned) {
  uint8_t outside[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  {
    // The last argument says the buffer does not own the block. The used size starts at the full 8
    // here, because the bytes already exist, whereas a freshly allocated buffer starts at 0.
    Buffer_Standard b(outside, 8, BUFFER_FIXED, 4, false);
    EXPECT_EQ(b.data, outside);
    EXPECT_EQ(b.usedSize, 8);
    EXPECT_EQ(b.position, 0);
    b.data[0] = 42;
  }  // the stack block is not freed (the sanitizer build would catch it)
  EXPECT_EQ(outside[0], 42);

  // Resizing such a buffer moves it into an owned block and leaves the
  // outside memory alone.
  Buffer_Standard b(outside, 8, BUFFER_GROW, 1, false);
  b.Resize(12);
  EXPECT_NE(b.data, outside);
  EXPECT_TRUE(b.ownsBlock);
  // The first byte is 42 and not 1 because the write in the block above went straight through to
  // the outside array.
  EXPECT_EQ((std::vector<uint8_t>(b.data, b.data + 4)), (std::vector<uint8_t>{42, 2, 3, 4}));
}

// Base 0 counts from the start, 1 from the position and 2 backwards from the end. On a wrap buffer
// each lap shifts the phase by the size modulo the alignment, here 10 mod 4 = 2. From 8, moving 4
// gives 12, so position 2 and phase 2: their sum is a multiple of 4, just as 12 is. A lap back
// from phase 0 gives -2, which is kept as 2.
TEST(BufferSeek, BasesAndWrapPhase) {
  struct Row {
    const char* label;
    int32_t kind, size, alignment, position, phase, base, offset;
    int32_t expectedPosition, expectedPhase;
  } rows[] = {
      {"start sets phase 0", BUFFER_WRAP, 10, 4, 3, 2, 0, 5, 5, 0},
      {"start clamps negative", BUFFER_FIXED, 10, 1, 3, 0, 0, -4, 0, 0},
      {"start has no upper bound", BUFFER_FIXED, 10, 1, 0, 0, 0, 100, 100, 0},
      {"relative clamps at 0", BUFFER_FIXED, 10, 1, 3, 0, 1, -7, 0, 0},
      {"relative past end (fixed)", BUFFER_FIXED, 10, 1, 3, 0, 1, 20, 23, 0},
      {"relative forward lap", BUFFER_WRAP, 10, 4, 8, 0, 1, 4, 2, 2},
      {"relative two laps forward", BUFFER_WRAP, 10, 4, 0, 0, 1, 25, 5, 0},
      {"relative lap back", BUFFER_WRAP, 10, 4, 2, 2, 1, -4, 8, 0},
      {"relative lap back from 0", BUFFER_WRAP, 10, 4, 0, 0, 1, -1, 9, 2},
      {"end offset counts backwards", BUFFER_FIXED, 10, 1, 0, 0, 2, 3, 7, 0},
      {"end negative offset is the end", BUFFER_WRAP, 10, 4, 0, 3, 2, -3, 10, 0},
      {"end offset beyond size is 0", BUFFER_FIXED, 10, 1, 5, 0, 2, 30, 0, 0},
      {"unknown base changes nothing", BUFFER_WRAP, 10, 4, 6, 1, 7, 3, 6, 1},
      {"wrap of size 0 clamps only", BUFFER_WRAP, 0, 4, 0, 0, 1, 5, 5, 0},
  };
  for (const Row& r : rows) {
    auto b = Make(r.size, r.kind, r.alignment);
    // Position and phase are set directly, so a row can start from any state without relying on
    // Seek itself.
    b->position = r.position;
    b->wrapPhase = r.phase;
    EXPECT_EQ(b->Seek(r.base, r.offset), r.expectedPosition) << r.label;
    EXPECT_EQ(b->position, r.expectedPosition) << r.label;
    EXPECT_EQ(b->wrapPhase, r.expectedPhase) << r.label;
  }
}

TEST(BufferResize, KeepsPrefixZeroFillsAndResetsPositionOutside) {
  Buffer_Standard b(8, BUFFER_FIXED, 4);
  SetBytes(b, {1, 2, 3, 4, 5, 6, 7, 8});
  b.usedSize = 8;
  b.position = 6;
  b.wrapPhase = 2;
  // Resize returns the used size after the change. Position 6 still lies inside 12 bytes, so
  // position and phase are both kept.
  EXPECT_EQ(b.Resize(12), 8);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
  EXPECT_EQ(b.position, 6);
  EXPECT_EQ(b.wrapPhase, 2);
  // The larger block is a new allocation, so its start has to be aligned again.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % 4, 0u);

  // Fewer bytes than the position: position and phase go to 0.
  EXPECT_EQ(b.Resize(5), 5);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(b.position, 0);
  EXPECT_EQ(b.wrapPhase, 0);

  // The used size rises to the position when that is further.
  Buffer_Standard g(4, BUFFER_GROW, 1);
  g.position = 3;
  EXPECT_EQ(g.Resize(10), 3);

  // A negative size counts as 0.
  EXPECT_EQ(g.Resize(-7), 0);
  EXPECT_EQ(g.size, 0);
  EXPECT_EQ(g.position, 0);
}

// WriteArray is all or nothing: 0 means success, -1 a negative count, -2 no room and -4 an element
// type other than 1. A wrap buffer does not wrap here but fails like a fixed one. Growth takes the
// larger of twice the size and the bytes needed: 8 with need 9 becomes 16, while 2 with need 6
// becomes 6.
TEST(BufferRaw, WriteArrayGrowsOnlyGrowBuffers) {
  const uint8_t five[5] = {1, 2, 3, 4, 5};
  struct Row {
    const char* label;
    int32_t kind, size, position, elementType, count;
    int32_t result, sizeAfter, positionAfter, usedAfter;
  } rows[] = {
      {"fits", BUFFER_FIXED, 8, 1, 1, 5, 0, 8, 6, 6},
      {"not u8", BUFFER_GROW, 8, 0, 2, 5, -4, 8, 0, 0},
      {"fixed no room", BUFFER_FIXED, 8, 4, 1, 5, -2, 8, 4, 0},
      {"wrap no room", BUFFER_WRAP, 8, 4, 1, 5, -2, 8, 4, 0},
      {"fast no room", BUFFER_FAST, 4, 0, 1, 5, -2, 4, 0, 0},
      {"grow doubles", BUFFER_GROW, 8, 4, 1, 5, 0, 16, 9, 9},
      {"grow to need", BUFFER_GROW, 2, 1, 1, 5, 0, 6, 6, 6},
      {"grow from zero", BUFFER_GROW, 0, 0, 1, 5, 0, 5, 5, 5},
      {"negative count", BUFFER_GROW, 8, 0, 1, -1, -1, 8, 0, 0},
  };
  for (const Row& r : rows) {
    auto b = Make(r.size, r.kind);
    b->position = r.position;
    EXPECT_EQ(b->WriteArray(r.elementType, five, r.count), r.result) << r.label;
    EXPECT_EQ(b->size, r.sizeAfter) << r.label;
    EXPECT_EQ(b->position, r.positionAfter) << r.label;
    EXPECT_EQ(b->usedSize, r.usedAfter) << r.label;
    if (r.result == 0 && r.count > 0) {
      EXPECT_EQ(std::memcmp(b->data + r.position, five, 5), 0) << r.label;
    }
    // A refused write must leave no partial data behind, so the whole block still has to be zero.
    if (r.result != 0) {
      EXPECT_EQ(Bytes(*b), std::vector<uint8_t>(static_cast<size_t>(b->size), 0)) << r.label;
    }
  }
}

// Unlike WriteArray, WriteBytes moves what fits and returns the number of bytes moved. A wrap
// buffer takes everything: from 5 in 8 bytes, three go to the end and three to the start, leaving
// position 3. A start of 13 is first reduced to 13 mod 8 = 5. With 6 bytes into 4, the last two
// overwrite the first two.
TEST(BufferRaw, WriteBytesPerKind) {
  const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
  struct Row {
    const char* label;
    int32_t kind, size, position;
    int32_t moved, sizeAfter, positionAfter, usedAfter;
    // A grow buffer that starts writing beyond its size must also show zeros in the gap: size 2
    // with position 4 grows to 10, and bytes 2 and 3 are 0.
    std::vector<uint8_t> bytesAfter;
  } rows[] = {
      {"fixed fits", BUFFER_FIXED, 8, 1, 6, 8, 7, 7, {0, 1, 2, 3, 4, 5, 6, 0}},
      {"fixed cut", BUFFER_FIXED, 8, 4, 4, 8, 8, 8, {0, 0, 0, 0, 1, 2, 3, 4}},
      {"fixed past end", BUFFER_FIXED, 8, 9, 0, 8, 9, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"grow exact", BUFFER_GROW, 4, 2, 6, 8, 8, 8, {0, 0, 1, 2, 3, 4, 5, 6}},
      {"grow covers gap", BUFFER_GROW, 2, 4, 6, 10, 10, 10, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6}},
      {"wrap pieces", BUFFER_WRAP, 8, 5, 6, 8, 3, 8, {4, 5, 6, 0, 0, 1, 2, 3}},
      {"wrap start past end", BUFFER_WRAP, 8, 13, 6, 8, 3, 8, {4, 5, 6, 0, 0, 1, 2, 3}},
      {"wrap longer than buffer", BUFFER_WRAP, 4, 0, 6, 4, 2, 4, {5, 6, 3, 4}},
  };
  for (const Row& r : rows) {
    auto b = Make(r.size, r.kind);
    b->position = r.position;
    EXPECT_EQ(b->WriteBytes(six, 1, 6), r.moved) << r.label;
    EXPECT_EQ(b->size, r.sizeAfter) << r.label;
    EXPECT_EQ(b->position, r.positionAfter) << r.label;
    EXPECT_EQ(b->usedSize, r.usedAfter) << r.label;
    EXPECT_EQ(Bytes(*b), r.bytesAfter) << r.label;
  }
  // No bytes: only the used size follows the position.
  Buffer_Standard b(8, BUFFER_FIXED, 1);
  b.position = 5;
  EXPECT_EQ(b.WriteBytes(six, 0, 3), 0);
  EXPECT_EQ(b.usedSize, 5);
  // element size x count.
  EXPECT_EQ(b.WriteBytes(six, 3, 1), 3);
  EXPECT_EQ(b.position, 8);
}

// Reads are cut at the end of the block for every kind but wrap; a grow buffer does not grow to
// satisfy a read. A wrap read that stops exactly on the end leaves position 0, not 8. From 7, ten
// bytes reach 17, which is two laps and position 1.
TEST(BufferRaw, ReadBytesPerKind) {
  struct Row {
    const char* label;
    int32_t kind, position, count;
    int32_t moved, positionAfter;
    std::vector<uint8_t> read;
  } rows[] = {
      {"fixed", BUFFER_FIXED, 2, 3, 3, 5, {3, 4, 5}},
      {"fixed cut at end", BUFFER_FIXED, 6, 5, 2, 8, {7, 8}},
      {"fixed past end", BUFFER_FIXED, 8, 2, 0, 8, {}},
      {"grow past end fails too", BUFFER_GROW, 9, 2, 0, 9, {}},
      {"wrap across end", BUFFER_WRAP, 6, 4, 4, 2, {7, 8, 1, 2}},
      {"wrap ends on the end", BUFFER_WRAP, 6, 2, 2, 0, {7, 8}},
      {"wrap twice around", BUFFER_WRAP, 7, 10, 10, 1, {8, 1, 2, 3, 4, 5, 6, 7, 8, 1}},
  };
  for (const Row& r : rows) {
    auto b = Make(8, r.kind);
    // The used size stays 0 here, so these rows also show that reading is limited by size and not
    // by usedSize.
    SetBytes(*b, {1, 2, 3, 4, 5, 6, 7, 8});
    b->position = r.position;
    std::vector<uint8_t> out(static_cast<size_t>(r.count), 0xEE);
    EXPECT_EQ(b->ReadBytes(out.data(), 1, r.count), r.moved) << r.label;
    // Only the bytes reported as moved are compared; the filler behind them is dropped.
    out.resize(static_cast<size_t>(r.moved));
    EXPECT_EQ(out, r.read) << r.label;
    EXPECT_EQ(b->position, r.positionAfter) << r.label;
  }
}

TEST(BufferRaw, WrapPhaseFollowsRawLaps) {
  // Size 10, alignment 4: each lap forward adds 2 to the phase.
  Buffer_Standard b(10, BUFFER_WRAP, 4);
  uint8_t twelve[12] = {};
  EXPECT_EQ(b.WriteBytes(twelve, 1, 12), 12);
  EXPECT_EQ(b.position, 2);
  EXPECT_EQ(b.wrapPhase, 2);
  uint8_t out[18];
  // Starting at 2, 18 bytes reach 20, which is two more laps. Landing exactly on the end counts as
  // a lap, so the phase goes from 2 to 0 and back to 2.
  EXPECT_EQ(b.ReadBytes(out, 1, 18), 18);
  EXPECT_EQ(b.position, 0);
  EXPECT_EQ(b.wrapPhase, 2);  // three laps: 30 mod 4
}

// The result is the destination offset just after the last byte, or -1 when nothing is copied. A
// count of -1 means the rest of the source. In "both wrap" the bytes read are 6, 1, 2, 3, 4, 5,
// written from index 3 of 4, so the last two overwrite the first two and the end offset is 9 mod 4
// = 1.
TEST(BufferCopyMemory, RulesPerDestination) {
  const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
  struct Row {
    const char* label;
    int32_t kind, size;
    int32_t sourceOffset, count, destOffset;
    // mayGrow takes effect only on a grow buffer. Without wrapping, offsets are clamped; with it,
    // they are reduced modulo the length, so destination offset -1 in 4 bytes means index 3.
    bool mayGrow, destWraps, sourceWraps;
    int32_t result, sizeAfter, usedAfter;
    std::vector<uint8_t> bytesAfter;
  } rows[] = {
      {"all into fixed", BUFFER_FIXED, 8, 0, -1, 1, false, false, false, 7, 8, 7, {0, 1, 2, 3, 4, 5, 6, 0}},
      {"source offset and size", BUFFER_FIXED, 8, 2, 3, 0, false, false, false, 3, 8, 3, {3, 4, 5, 0, 0, 0, 0, 0}},
      {"size cut to source rest", BUFFER_FIXED, 8, 4, 10, 0, false, false, false, 2, 8, 2, {5, 6, 0, 0, 0, 0, 0, 0}},
      {"source offset clamped", BUFFER_FIXED, 8, 99, -1, 0, false, false, false, 1, 8, 1, {6, 0, 0, 0, 0, 0, 0, 0}},
      {"negative source offset clamped", BUFFER_FIXED, 8, -3, 2, 0, false, false, false, 2, 8, 2, {1, 2, 0, 0, 0, 0, 0, 0}},
      {"cut at destination end", BUFFER_FIXED, 4, 0, -1, 1, false, false, false, 4, 4, 4, {0, 1, 2, 3}},
      {"destination past end", BUFFER_FIXED, 4, 0, -1, 4, false, false, false, -1, 4, 0, {0, 0, 0, 0}},
      {"negative destination is 0", BUFFER_FIXED, 4, 0, 2, -3, false, false, false, 2, 4, 2, {1, 2, 0, 0}},
      {"grow exactly", BUFFER_GROW, 4, 0, -1, 3, true, false, false, 9, 9, 9, {0, 0, 0, 1, 2, 3, 4, 5, 6}},
      {"grow not allowed", BUFFER_GROW, 4, 0, -1, 3, false, false, false, 4, 4, 4, {0, 0, 0, 1}},
      {"may grow ignored for fixed", BUFFER_FIXED, 4, 0, -1, 3, true, false, false, 4, 4, 4, {0, 0, 0, 1}},
      {"destination wraps", BUFFER_WRAP, 4, 0, 6, 2, false, true, false, 0, 4, 4, {3, 4, 5, 6}},
      {"destination wraps negative offset", BUFFER_WRAP, 4, 0, 3, -1, false, true, false, 2, 4, 4, {2, 3, 0, 1}},
      {"source wraps", BUFFER_FIXED, 8, 4, 5, 0, false, false, true, 5, 8, 5, {5, 6, 1, 2, 3, 0, 0, 0}},
      {"source wraps negative offset", BUFFER_FIXED, 8, -1, 3, 0, false, false, true, 3, 8, 3, {6, 1, 2, 0, 0, 0, 0, 0}},
      {"both wrap", BUFFER_WRAP, 4, 5, 6, 3, false, true, true, 1, 4, 4, {5, 2, 3, 4}},
      {"empty destination", BUFFER_FIXED, 0, 0, -1, 0, false, true, false, -1, 0, 0, {}},
  };
  for (const Row& r : rows) {
    auto b = Make(r.size, r.kind);
    EXPECT_EQ(Buffer_CopyMemory(b.get(), src, 6, r.sourceOffset, r.count, r.destOffset, r.mayGrow, r.destWraps,
                                r.sourceWraps),
              r.result)
        << r.label;
    EXPECT_EQ(b->size, r.sizeAfter) << r.label;
    EXPECT_EQ(b->usedSize, r.usedAfter) << r.label;
    EXPECT_EQ(Bytes(*b), r.bytesAfter) << r.label;
    // The copy works with explicit offsets only and must leave the buffer's own position alone.
    EXPECT_EQ(b->position, 0) << r.label;
  }
  Buffer_Standard b(4, BUFFER_FIXED, 1);
  EXPECT_EQ(Buffer_CopyMemory(nullptr, src, 6, 0, -1, 0, false, false, false), -1);
  EXPECT_EQ(Buffer_CopyMemory(&b, nullptr, 6, 0, -1, 0, false, false, false), -1);
  EXPECT_EQ(Buffer_CopyMemory(&b, src, 0, 0, -1, 0, false, false, false), -1);
}

TEST(BufferCopyMemory, SourceInsideTheGrowingBufferSurvivesGrowth) {
  Buffer_Standard b(4, BUFFER_GROW, 1);
  SetBytes(b, {1, 2, 3, 4});
  // The source pointer is taken before the call, and growing from 4 to 8 can replace the block it
  // points into. The source bytes therefore have to outlive that replacement.
  EXPECT_EQ(Buffer_CopyMemory(&b, b.data, 4, 0, -1, 4, true, false, false), 8);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
}

// The rules match those for a buffer destination, except that a plain region cannot grow, so
// without wrapping the copy is cut at destLength.
TEST(BufferCopyToMemory, RulesBetweenPlainRegions) {
  const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
  struct Row {
    const char* label;
    int32_t destLength, sourceOffset, count, destOffset;
    bool destWraps, sourceWraps;
    int32_t result;
    std::vector<uint8_t> destAfter;
  } rows[] = {
      {"plain", 8, 1, 3, 2, false, false, 5, {0, 0, 2, 3, 4, 0, 0, 0}},
      {"size -1 cut to destination", 4, 0, -1, 1, false, false, 4, {0, 1, 2, 3}},
      {"destination past end", 4, 0, -1, 4, false, false, -1, {0, 0, 0, 0}},
      {"negative destination is 0", 4, 0, 2, -2, false, false, 2, {1, 2, 0, 0}},
      {"destination wraps", 4, 0, 5, 3, true, false, 0, {2, 3, 4, 5}},
      {"source wraps", 8, 5, 3, 0, false, true, 3, {6, 1, 2, 0, 0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> dest(static_cast<size_t>(r.destLength), 0);
    EXPECT_EQ(Buffer_CopyToMemory(dest.data(), r.destLength, src, 6, r.sourceOffset, r.count, r.destOffset,
                                  r.destWraps, r.sourceWraps),
              r.result)
        << r.label;
    EXPECT_EQ(dest, r.destAfter) << r.label;
  }
  // The array is left uninitialised because each of these calls must be refused before any byte is
  // touched.
  uint8_t d[4];
  EXPECT_EQ(Buffer_CopyToMemory(d, 0, src, 6, 0, -1, 0, false, false), -1);
  EXPECT_EQ(Buffer_CopyToMemory(d, 4, src, 0, 0, -1, 0, false, false), -1);
  EXPECT_EQ(Buffer_CopyToMemory(nullptr, 4, src, 6, 0, -1, 0, false, false), -1);
}

// The used size decides only whether a copy may start at an offset; how far it runs is decided by
// size. With 4 bytes used out of 8, offset 2 is accepted and copies six bytes, while offset 4 is
// refused.
TEST(BufferCopy, CopiesFromWholeSizeButOnlyFromInsideUsedSize) {
  Buffer_Standard source(8, BUFFER_FIXED, 1);
  SetBytes(source, {1, 2, 3, 4, 5, 6, 7, 8});
  source.usedSize = 4;
  Buffer_Standard dest(8, BUFFER_FIXED, 1);

  // From offset 2 with size -1 the whole rest of the size is copied, not
  // only up to the used size.
  EXPECT_EQ(source.Copy(2, -1, &dest, 0), 6);
  EXPECT_EQ(Bytes(dest), (std::vector<uint8_t>{3, 4, 5, 6, 7, 8, 0, 0}));
  EXPECT_EQ(dest.usedSize, 6);

  // At or past the used size, or size 0: nothing.
  Buffer_Standard untouched(8, BUFFER_FIXED, 1);
  EXPECT_EQ(source.Copy(4, 2, &untouched, 0), -1);
  EXPECT_EQ(source.Copy(4, -1, &untouched, 0), -1);
  EXPECT_EQ(source.Copy(0, 0, &untouched, 0), -1);
  EXPECT_EQ(source.Copy(0, 2, nullptr, 0), -1);
  EXPECT_EQ(untouched.usedSize, 0);

  // A grow destination grows exactly; a wrap destination wraps; a wrap
  // source wraps.
  Buffer_Standard grow(2, BUFFER_GROW, 1);
  EXPECT_EQ(source.Copy(0, 3, &grow, 2), 5);
  EXPECT_EQ(Bytes(grow), (std::vector<uint8_t>{0, 0, 1, 2, 3}));
  Buffer_Standard wrap(4, BUFFER_WRAP, 1);
  EXPECT_EQ(source.Copy(0, 3, &wrap, 3), 2);
  EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{2, 3, 0, 1}));
  Buffer_Standard wrapSource(4, BUFFER_WRAP, 1);
  SetBytes(wrapSource, {1, 2, 3, 4});
  // Without this the used size would still be 0 and the copy from offset 2 would be refused.
  wrapSource.usedSize = 4;
  Buffer_Standard plain(6, BUFFER_FIXED, 1);
  EXPECT_EQ(wrapSource.Copy(2, 6, &plain, 0), 6);
  EXPECT_EQ(Bytes(plain), (std::vector<uint8_t>{3, 4, 1, 2, 3, 4}));

  // Copying within one grow buffer past its end keeps the source bytes.
  Buffer_Standard self(4, BUFFER_GROW, 1);
  SetBytes(self, {9, 8, 7, 6});
  self.usedSize = 4;
  // The copy needs 6 + 4 = 10 bytes, so the buffer grows while it is also the source. Bytes 4 and
  // 5, between the old end and the destination offset, come out as zero.
  EXPECT_EQ(self.Copy(0, 4, &self, 6), 10);
  EXPECT_EQ(Bytes(self), (std::vector<uint8_t>{9, 8, 7, 6, 0, 0, 9, 8, 7, 6}));
}

}  // namespace buffer_raw_test
