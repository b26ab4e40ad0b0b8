// The Krutidev tables: the lookup map's keys as the conversion's look-up
// window packs them, its values as target code points, the shape of the
// whole table, and the matra set.
#include <cstdint>
#include <vector>

#include "tests/scriptlibs/text/parser/parser_fixture.h"

namespace krutidev_test {

// The source's code points packed 16 bits each, the first lowest.
int64_t KeyOf(const std::vector<int32_t>& source) {
  uint64_t key = 0;
  // For example, 0x0915 followed by 0x094D gives 0x094D0915. There is room for four code points,
  // each at most 0xFFFF: a fifth would need a shift by 64, which C++ leaves undefined, and a
  // larger code point would spill into the next field.
  for (size_t i = 0; i < source.size(); ++i) key |= uint64_t(source[i]) << (16 * i);
  return int64_t(key);
}

// Characters in a key: its non-zero 16-bit fields.
int32_t SourceLength(int64_t key) {
  int32_t length = 0;
  // The key is shifted as unsigned, so a set top bit is not copied down into the fields. An empty
  // field is zero and adds nothing: 0x094D0915 counts as two.
  for (int32_t field = 0; field < 4; ++field)
    if ((uint64_t(key) >> (16 * field)) & 0xFFFF) ++length;
  return length;
}

namespace {

// Fixture that fills both tables first and then fetches them, so each test starts from the
// complete lookup map and matra set of its own runtime.
class KrutidevTest : public ParserTablesTest {
 protected:
  void SetUp() override {
    ParserTablesTest::SetUp();
    Run(qxl_Script___quill_krutidev_lookup_map_initialize);
    Run(qxl_Script___quill_krutidev_matra_lookup_map_initialize);
    lookup_ = Run(qxl_Script___quill_get_krutidev_lookup_map);
    matras_ = Run(qxl_Script___quill_get_krutidev_matra_lookup_map);
  }
  CValue lookup_;
  CValue matras_;
};

TEST_F(KrutidevTest, ASequenceFindsItsTargetUnderItsPackedKey) {
  // These three check the test's own packing against written-out numbers, so a failure in the
  // table lookups below is not the fault of KeyOf. The last one uses all 64 bits, with 0x094D in
  // the highest field.
  EXPECT_EQ(KeyOf({0x0915}), 2325);
  EXPECT_EQ(KeyOf({0x0915, 0x094D, 0x0937}), 0x0937094D0915);
  EXPECT_EQ(KeyOf({0x0924, 0x094D, 0x0924, 0x094D}), int64_t(0x094D0924094D0924));
  struct Entry {
    std::vector<int32_t> source;
    std::vector<int32_t> target;
  };
  for (const Entry& e : std::vector<Entry>{{{0x0915}, {100}},                          // "d"
                                           {{0x0915, 0x094D, 0x0937}, {123, 107}},     // "{k"
                                           {{0x0924, 0x094D, 0x0924, 0x094D}, {217}},  // all four fields
                                           {{0x0915, 0x094D}, {68}},                   // "D"
                                           {{0x0930, 0x0941}, {35}},                   // "#"
                                           {{0x0913}, {0x76, 0x6B, 0x73}},             // "vks", two longer
                                           {{0x2018}, {0x5E}},                         // a curly quote
                                           {{0x201C}, {0x00DE}},                       // beyond ASCII
                                           {{0x0967}, {0x0192}},                       // a digit beyond Latin-1
                                           {{0x003F}, {0x5C}},                         // "?" gives the backslash
                                           {{0x094D}, {0x7E}},                         // "~"
                                           {{0x091F, 0x094D, 0x092F}, {0x56, 0xEE}}}) {
    const int64_t key = KeyOf(e.source);
    SCOPED_TRACE(testing::Message() << std::hex << key);
    // The key is passed as a 64-bit integer, the kind that the table's own keys have, as the shape
    // test confirms for each of them.
    const CValue value = Find(lookup_, CValue::Int64(key));
    // The length is asserted first because the loop below indexes the value by the expected
    // target, which would run past a shorter array.
    ASSERT_EQ(value.Length(), int32_t(e.target.size()));
    for (size_t j = 0; j < e.target.size(); ++j) EXPECT_EQ(value[int32_t(j)].Real(), double(e.target[j]));
  }
  // The short-i sign has no entry: the conversion writes it itself.
  EXPECT_FALSE(Has(lookup_, CValue::Int64(0x093F)));
}

TEST_F(KrutidevTest, TheTableHas168DistinctSourcesOfTheStatedShapes) {
  ASSERT_EQ(Size(lookup_), 168);
  // Entries are counted by how the target's length compares with the source's. 0x0924 0x094D
  // 0x0924 0x094D becomes one code and counts as shorter, while 0x0913 becomes three and counts as
  // longer by two.
  int32_t same = 0, shorter = 0, longerByOne = 0, longerByTwo = 0;
  const CValue keys = CallBuiltin("ds_map_keys_to_array", {lookup_});
  ASSERT_EQ(keys.Length(), 168);
  for (int32_t i = 0; i < keys.Length(); ++i) {
    const CValue key = keys[i];
    ASSERT_EQ(key.Kind(), uint32_t(VALUE_INT64));
    const int32_t from = SourceLength(key.Int64Value());
    const int32_t to = Find(lookup_, key).Length();
    // With one to four source characters and one to three target codes, the target can be at most
    // two longer, so each entry falls into exactly one of the four counts.
    ASSERT_GE(from, 1);
    ASSERT_LE(from, 4);
    ASSERT_GE(to, 1);
    ASSERT_LE(to, 3);
    if (to == from) ++same;
    if (to < from) ++shorter;
    if (to == from + 1) ++longerByOne;
    if (to == from + 2) ++longerByTwo;
  }
  // The four counts add up to the whole table: 79 + 72 + 15 + 2 = 168. Changing an entry's length
  // on either side moves it from one count to another.
  EXPECT_EQ(same, 79);
  EXPECT_EQ(shorter, 72);
  EXPECT_EQ(longerByOne, 15);
  EXPECT_EQ(longerByTwo, 2);
}

TEST_F(KrutidevTest, TheMatraSetHoldsTheVowelSignsARephaMovesPast) {
  EXPECT_EQ(Size(matras_), 14);
  // Nine of the fourteen members are sampled. 58 is the ASCII colon, the one member here outside
  // the Devanagari block. The keys are plain numbers, not the packed 64-bit keys of the lookup
  // map.
  for (int32_t code : {58, 0x0901, 0x0902, 0x093E, 0x093F, 0x0940, 0x0943, 0x0945, 0x094C}) {
    EXPECT_TRUE(Find(matras_, CValue(code)).Bool()) << std::hex << code;
  }
  // The neighbours left out matter as much: 0x0903 follows the member 0x0902 directly, and 0x0944
  // follows 0x0943.
  for (int32_t code : {0x0903, 0x094D, 0x0944, 0x0946}) EXPECT_FALSE(Has(matras_, CValue(code))) << std::hex << code;
}

TEST_F(KrutidevTest, FillingAgainKeepsEveryEntry) {
  Run(qxl_Script___quill_krutidev_lookup_map_initialize);
  Run(qxl_Script___quill_krutidev_matra_lookup_map_initialize);
  // The maps are fetched again instead of read from the fixture, so the sizes hold for whatever
  // the getters return after the second fill.
  EXPECT_EQ(Size(Run(qxl_Script___quill_get_krutidev_lookup_map)), 168);
  EXPECT_EQ(Size(Run(qxl_Script___quill_get_krutidev_matra_lookup_map)), 14);
  // The two getters must not hand out one shared map, or the matra entries would turn up among the
  // conversion's sources.
  EXPECT_FALSE(lookup_ == matras_);
}

}  // namespace

}  // namespace krutidev_test
