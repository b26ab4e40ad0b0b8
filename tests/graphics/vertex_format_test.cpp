// Vertex format records: element layout, semantic indices, the table's ids
// and lookups, and the byte swap's bounds with and without wrap-around.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/graphics/batcher_fixture.h"

namespace vertex_format_test {

namespace {

// Builds vertex formats by hand, enters some in the global table and compares offsets, masks, ids
// and swapped bytes with literal numbers. A format is made first and then handed to the table,
// which gives it the id that later lookups and deletes use. The tests never delete an entered
// format themselves, while one that was not entered is deleted at the end of its test. The swap
// tests run on such unentered formats, over blocks whose bytes hold their own index.
class VertexFormatTest : public ::testing::Test {
 protected:
  // The id test expects exact numbers from 0x1000000 up, so formats entered by one test must not
  // carry over into the next.
  void TearDown() override { VertexFormat_ResetForTests(); }
};

// Element i gets the mask bit 1 << i, so four elements give 1 | 2 | 4 | 8 = 15. The caller owns
// the result until it is entered. EXPECT is used because a gtest ASSERT cannot stand in a function
// that returns a value.
VertexFormat* Make(std::initializer_list<std::pair<int32_t, int32_t>> elements) {
  auto* format = new VertexFormat();
  int32_t bit = 1;
  for (const auto& [type, usage] : elements) {
    EXPECT_TRUE(format->AddElement(type, usage, bit));
    bit <<= 1;
  }
  return format;
}

TEST_F(VertexFormatTest, ElementsOffsetsMasksAndSemanticIndices) {
  VertexFormat* f =
      Make({{kVET_Float2, kVU_Position}, {kVET_Colour, kVU_Colour}, {kVET_Float2, kVU_TexCoord}, {9, kVU_TexCoord}});
  EXPECT_EQ(f->stride, 20);  // the unknown type takes no bytes
  // 22 is 2 + 4 + 16: one bit per distinct usage, so the two texture coordinates share a bit.
  EXPECT_EQ(f->usageMask, 22u);
  EXPECT_EQ(f->elementMask, 15u);
  const int32_t offsets[] = {0, 8, 12, 20};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f->elements[i].offset, offsets[i]);
  const int32_t id = VertexFormat_Enter(f);
  EXPECT_EQ(f->inputElements[2].semanticIndex, 0u);
  // The second element with the same usage gets the next index; a different usage starts again at
  // 0.
  EXPECT_EQ(f->inputElements[3].semanticIndex, 1u);
  EXPECT_EQ(f->inputElements[1].format, kGpuFormatR8G8B8A8Unorm);
  EXPECT_EQ(f->inputElements[3].format, kGpuFormatR32G32B32A32Float);
  EXPECT_EQ(VertexFormat_Get(id), f);

  VertexFormat* g = Make({});
  // The modulo keeps the shift at 30 or less, clear of the sign bit; the last element, i = 31,
  // reuses bit 1. Thirty-two elements are the limit, and the refused one after them leaves the
  // count alone.
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(g->AddElement(kVET_Float1, kVU_Fog, 1 << (i % 31)));
  EXPECT_FALSE(g->AddElement(kVET_Float1, kVU_Fog, 1));
  EXPECT_EQ(g->elementCount, 32);
  delete g;

  struct Type {
    int32_t type, bytes, components;
  } types[] = {{1, 4, 1}, {2, 8, 2}, {3, 12, 3}, {4, 16, 4}, {5, 4, 1}, {6, 4, 1}, {0, 0, 0}, {7, 0, 0}, {-1, 0, 0}};
  for (const Type& t : types) {
    EXPECT_EQ(VertexFormat_TypeBytes(t.type), t.bytes) << t.type;
    EXPECT_EQ(VertexFormat_TypeComponents(t.type), t.components) << t.type;
  }
  EXPECT_STREQ(VertexFormat_UsageName(14), "SAMPLE");
  EXPECT_STREQ(VertexFormat_UsageName(15), "INVALID");
  EXPECT_STREQ(VertexFormat_UsageName(-2), "INVALID");
}

TEST_F(VertexFormatTest, IdsGrowAndDeletedOnesAreNeverFound) {
  const int32_t a = VertexFormat_Enter(Make({{kVET_Float3, kVU_Position}}));
  // The same layout entered twice gets two ids, so equality of content is a separate question from
  // identity.
  const int32_t b = VertexFormat_Enter(Make({{kVET_Float3, kVU_Position}}));
  EXPECT_EQ(a, 0x1000000);
  EXPECT_EQ(b, 0x1000001);
  EXPECT_TRUE(VertexFormat_Get(a)->Equals(*VertexFormat_Get(b)));
  EXPECT_TRUE(VertexFormat_Delete(a));
  EXPECT_EQ(VertexFormat_Get(a), nullptr);
  EXPECT_FALSE(VertexFormat_Delete(a));
  // The id freed by the delete above is not handed out again; numbering goes on after b.
  const int32_t c = VertexFormat_Enter(Make({{kVET_Colour, kVU_Colour}}));
  EXPECT_EQ(c, 0x1000002);
  // Bucket neighbours (ids 128 apart) and ids that were never made.
  for (int i = 0; i < 130; ++i) VertexFormat_Enter(Make({{kVET_Float1, kVU_Fog}}));
  // The loop made ids 0x1000003 to 0x1000084. This one shares a bucket with 0x1000003, so the id
  // check below shows that the lookup compares whole ids and not just buckets.
  EXPECT_NE(VertexFormat_Get(0x1000003 + 128), nullptr);
  EXPECT_EQ(VertexFormat_Get(0x1000003 + 128)->id, 0x1000003 + 128);
  for (int32_t unknown : {0, 16, 0x1000000 + 100000, -1, int32_t(0x81000000), 0x7FFFFFFF})
    EXPECT_EQ(VertexFormat_Get(unknown), nullptr) << unknown;
  EXPECT_FALSE(VertexFormat_Get(b)->Equals(*VertexFormat_Get(c)));
}

TEST_F(VertexFormatTest, ByteSwapReversesEachUnit) {
  VertexFormat* f = Make({{kVET_Float3, kVU_Position}, {kVET_Colour, kVU_Colour}});
  std::vector<uint8_t> bytes(16);
  std::iota(bytes.begin(), bytes.end(), 0);
  // A size of -1 means that no limit is given. Position and colour make one 16-byte vertex,
  // swapped as four separate units.
  VertexFormat_ByteSwapVertices(f, bytes.data(), 1, 0, -1, false);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12}));
  delete f;
}

// Which 4-byte units a swap reversed, as their starting byte, over an
// exactly sized block (the sanitizer build sees any byte outside it).
std::vector<int> SwappedUnits(const VertexFormat* f, int32_t count, int64_t offset, int64_t size, bool wrap) {
  const size_t length = size_t(size < 0 ? 64 : size);
  std::vector<uint8_t> block(length);
  // Sizes here stay at 64 or below, so each byte value is unique and tells where it came from.
  for (size_t i = 0; i < length; ++i) block[i] = uint8_t(i);
  VertexFormat_ByteSwapVertices(f, block.data(), count, offset, size, wrap);
  std::vector<int> out;
  for (size_t i = 0; i < length; ++i) {
    if (block[i] == uint8_t(i)) continue;
    // A reversed unit starting at s holds s + 3 at s.
    if (block[i] == uint8_t((i + 3) % length)) out.push_back(int(i));
  }
  return out;
}

TEST_F(VertexFormatTest, ByteSwapStaysInsideTheGivenSize) {
  VertexFormat* f = Make({{kVET_Float2, kVU_Position}, {kVET_Colour, kVU_Colour}, {kVET_Colour, kVU_Colour}});
  ASSERT_EQ(f->stride, 16);
  struct Case {
    const char* name;
    int32_t count;
    int64_t offset, size;
    bool wrap;
    // Starting bytes of the expected units. With 16-byte vertices, offset 4 and size 40 leave 36
    // bytes, room for two vertices, so a count of 3 is cut to 2. When wrapping, offset 44 in 40
    // bytes becomes 4.
    std::vector<int> units;
  } cases[] = {
      {"fits", 2, 4, 40, false, {4, 8, 12, 16, 20, 24, 28, 32}},
      {"cut to whole vertices", 3, 4, 40, false, {4, 8, 12, 16, 20, 24, 28, 32}},
      {"offset at the end", 1, 40, 40, false, {}},
      {"offset past the end", 1, 400, 40, false, {}},
      {"smaller than a vertex", 1, 0, 12, false, {}},
      {"wrap, runs past the end", 2, 32, 40, true, {32, 36, 0, 4, 8, 12, 16, 20}},
      {"wrap, count cut to the size", 5, 32, 40, true, {32, 36, 0, 4, 8, 12, 16, 20}},
      {"wrap, offset past the size", 1, 44, 40, true, {4, 8, 12, 16}},
      {"wrap without a size", 1, 0, -1, true, {}},
      {"wrap, unaligned end", 1, 6, 10, true, {}},
      {"no count", 0, 0, 40, false, {}},
      {"negative count", -3, 0, 40, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> got = SwappedUnits(f, c.count, c.offset, c.size, c.wrap);
    std::vector<int> want = c.units;
    // The wrapped cases list units in the order they are reached, 32 and 36 before 0, while the
    // helper reports them ascending.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
  // A null format or null data must simply return; there is no result to compare.
  VertexFormat_ByteSwapVertices(nullptr, nullptr, 1, 0, 16, false);
  VertexFormat_ByteSwapVertices(f, nullptr, 1, 0, 16, false);
  delete f;
}

}  // namespace

}  // namespace vertex_format_test
