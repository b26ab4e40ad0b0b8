// The Unicode property tables: the struct of empty maps before start-up,
// the bidi classes, the Arabic contextual forms and joining, and the Thai
// classes, as the parser and the font adders look them up.
#include <set>
#include <string>
#include <vector>

#include "tests/scriptlibs/text/parser/parser_fixture.h"

namespace glyph_data_test {

// In the struct's order.
const char* const kMaps[] = {
    "__bidi_map",
    "__arabic_isolated_map",
    "__arabic_initial_map",
    "__arabic_medial_map",
    "__arabic_final_map",
    "__arabic_join_prev_map",
    "__arabic_join_next_map",
    "__thai_base_map",
    "__thai_base_descender_map",
    "__thai_base_ascender_map",
    "__thai_top_map",
    "__thai_lower_map",
    "__thai_upper_map",
};

namespace {

// Fixture for the filled tables. Set-up runs the initialiser once and keeps the struct that the
// getter returns, so the tests read the maps through Map by their names in the struct.
class GlyphDataTest : public ParserTablesTest {
 protected:
  void SetUp() override {
    ParserTablesTest::SetUp();
    // Filling comes before the reads: the getter on its own gives maps that are still empty, as
    // the test on the plain fixture shows.
    Run(qxl_Script___quill_glyph_data_initialize);
    data_ = Run(qxl_Script___quill_get_glyph_data);
  }
  CValue Map(const char* name) const { return Member(data_, name); }

  CValue data_;
};

using GlyphDataBeforeStartUpTest = ParserTablesTest;

// Uses the base fixture directly, so nothing has run the initialiser and the getter itself has to
// make the struct and its maps.
TEST_F(GlyphDataBeforeStartUpTest, TheStructHoldsThirteenMapsMadeEmptyOnce) {
  const CValue fresh = Run(qxl_Script___quill_get_glyph_data);
  ASSERT_NE(fresh.Obj(), nullptr);
  // A second call must give back the same object. Were the maps made anew on each call, entries
  // filled through one struct would be missing from the next.
  EXPECT_EQ(Run(qxl_Script___quill_get_glyph_data).Obj(), fresh.Obj());
  ASSERT_EQ(fresh.Obj()->MemberCount(), 13u);
  std::vector<CValue> seen;
  for (const char* name : kMaps) {
    SCOPED_TRACE(name);
    const CValue map = Member(fresh, name);
    ASSERT_TRUE(CallBuiltin("ds_exists", {map, CValue(1)}).Bool());
    EXPECT_EQ(Size(map), 0);
    // Each map is compared with those before it, so two members that shared one map would be
    // caught here. Filling one would otherwise also fill the other.
    for (const CValue& other : seen) EXPECT_FALSE(map == other);
    seen.push_back(map);
  }
}

TEST_F(GlyphDataTest, EveryCharacterHasItsBidiClassOrNone) {
  const CValue bidi = Map("__bidi_map");
  EXPECT_EQ(Size(bidi), 1385);
  struct Class {
    int32_t code;
    int32_t bidi;  // -1: no entry
  };
  // Many cases sit on the edge of a range: 0x097F is still class 5 while 0x0980 has no entry, and
  // 0xFEFF is class 7 while 0xFF00 has none. The keys -1 and -2 are the codes that the parser
  // writes for sprite and surface rows, and they need class 1 like any other neutral.
  for (const Class& c : std::vector<Class>{
           {0x0030, -1}, {0x0039, -1}, {0x0023, -1}, {0x0024, -1}, {0x0025, -1}, {0x0041, -1}, {0x007A, -1},
           {0x0020, 0},  {0x00A0, 1},  {0x000A, 2},  {0x0009, 1},  {0x000D, 1},  {0x000E, -1}, {0x0021, 1},
           {0x002B, -1}, {0x003A, 1},  {0x007E, 1},  {-1, 1},      {-2, 1},      {0x200E, 4},  {0x200F, 6},
           {0x202A, 0},  {0x202E, 0},  {0x2066, 0},  {0x2069, 0},  {0x0590, 6},  {0x05FF, 6},  {0x060C, 7},
           {0x066B, 7},  {0x066C, 7},  {0x0900, 5},  {0x097F, 5},  {0x0980, -1}, {0xFB50, 7},  {0xFDFF, 7},
           {0xFE70, 7},  {0xFEFF, 7},  {0xFF00, -1}, {0x3042, -1}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    // Presence is checked apart from the value because 0 is a real class, held by the space at
    // 0x0020, and must not be confused with a missing entry.
    EXPECT_EQ(Has(bidi, CValue(c.code)), c.bidi >= 0);
    if (c.bidi >= 0) {
      EXPECT_EQ(Find(bidi, CValue(c.code)).Real(), double(c.bidi));
    }
  }
}

TEST_F(GlyphDataTest, EveryArabicKeyHasAllFourForms) {
  struct Forms {
    int32_t code;
    int32_t isolated, initial, medial, final;
  };
  // The cases cover the different shapes an entry can take. 0x0628 has four different forms,
  // 0x0622 has only two, so its initial repeats the isolated one and its medial the final one, and
  // 0x0621 has one form for all positions. 0xFEF8 is a ligature stored under its own final form,
  // with 0xFEF7 as the isolated one.
  for (const Forms& f :
       {Forms{0x0622, 0xFE81, 0xFE81, 0xFE82, 0xFE82}, Forms{0x0628, 0xFE8F, 0xFE91, 0xFE92, 0xFE90},
        Forms{0x064A, 0xFEF1, 0xFEF3, 0xFEF4, 0xFEF2}, Forms{0xFEF8, 0xFEF7, 0xFEF7, 0xFEF8, 0xFEF8},
        Forms{0x0621, 0xFE80, 0xFE80, 0xFE80, 0xFE80}, Forms{0x0640, 0x0640, 0x0640, 0x0640, 0x0640},
        Forms{0x0649, 0xFEEF, 0xFEEF, 0xFEF0, 0xFEF0}, Forms{0x0641, 0xFED1, 0xFED3, 0xFED4, 0xFED2}}) {
    SCOPED_TRACE(testing::Message() << std::hex << f.code);
    EXPECT_EQ(Find(Map("__arabic_isolated_map"), CValue(f.code)).Real(), f.isolated);
    EXPECT_EQ(Find(Map("__arabic_initial_map"), CValue(f.code)).Real(), f.initial);
    EXPECT_EQ(Find(Map("__arabic_medial_map"), CValue(f.code)).Real(), f.medial);
    EXPECT_EQ(Find(Map("__arabic_final_map"), CValue(f.code)).Real(), f.final);
  }

  // The 36 letters use the presentation forms from U+FE80 to U+FEF4, each once.
  const char* const forms[] = {"__arabic_isolated_map", "__arabic_initial_map", "__arabic_medial_map",
                               "__arabic_final_map"};
  // A set, because a letter with fewer than four forms names the same code more than once: 0x0621
  // gives 0xFE80 four times and adds one element.
  std::set<int32_t> used;
  const CValue keys = CallBuiltin("ds_map_keys_to_array", {Map("__arabic_isolated_map")});
  ASSERT_EQ(keys.Length(), 45);
  for (int32_t i = 0; i < keys.Length(); ++i) {
    const CValue key = keys[i];
    for (const char* name : {"__arabic_initial_map", "__arabic_medial_map", "__arabic_final_map",
                             "__arabic_join_prev_map", "__arabic_join_next_map"}) {
      // Every key of the isolated map is found in the other five. Together with the size of 45
      // checked for each Arabic map below, this makes the six key sets identical, so a lookup that
      // succeeds in one succeeds in all.
      EXPECT_TRUE(Has(Map(name), key)) << name << " " << key.Real();
    }
    const int32_t code = key.Int();
    // The tatweel stands for itself at 0x0640 and the eight ligatures lie from 0xFEF5 up, so both
    // fall outside the range counted here. 45 keys less these nine leaves the 36 letters.
    if (code == 0x0640 || code >= 0xFEF5) continue;
    for (const char* name : forms) used.insert(Find(Map(name), key).Int());
  }
  // 0xFEF4 - 0xFE80 + 1 is 117. With the smallest and largest members checked next, a set of that
  // size has no gap: each code in the range is the form of some letter.
  EXPECT_EQ(used.size(), size_t(0xFEF4 - 0xFE80 + 1));
  EXPECT_EQ(*used.begin(), 0xFE80);
  EXPECT_EQ(*used.rbegin(), 0xFEF4);
  for (const char* name : kMaps) {
    if (std::string(name).find("arabic") != std::string::npos) {
      EXPECT_EQ(Size(Map(name)), 45) << name;
    }
  }
}

TEST_F(GlyphDataTest, JoiningFollowsTheFormsWithTheTatweelJoiningBothSides) {
  struct Joins {
    int32_t code;
    bool previous, next;
  };
  // A letter with separate initial and medial forms, such as 0x0628, joins on both sides. One that
  // only has a final form, such as 0x0627, joins the letter before it but not the one after, and
  // 0x0621 joins neither.
  std::vector<Joins> cases = {{0x0621, false, false}, {0x0627, true, false}, {0x0622, true, false},
                              {0x0628, true, true},   {0x064A, true, true},  {0x0640, true, true}};
  for (int32_t ligature = 0xFEF5; ligature <= 0xFEFC; ++ligature) cases.push_back({ligature, true, false});
  for (const Joins& j : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << j.code);
    const CValue previous = Find(Map("__arabic_join_prev_map"), CValue(j.code));
    const CValue next = Find(Map("__arabic_join_next_map"), CValue(j.code));
    // The kind is checked as well as the value, so that a false means an entry that says no
    // joining and not a key that was never stored.
    EXPECT_EQ(previous.Kind(), uint32_t(VALUE_BOOL));
    EXPECT_EQ(previous.Bool(), j.previous);
    EXPECT_EQ(next.Bool(), j.next);
  }
  for (const char* name : kMaps) {
    if (std::string(name).find("arabic") == std::string::npos) continue;
    // A Latin letter gives undefined in all six maps, which is how a caller can tell that a
    // character has no Arabic shaping.
    EXPECT_TRUE(Find(Map(name), CValue(0x0041)).IsUndefined()) << name;
  }
}

TEST_F(GlyphDataTest, ThaiClassesHoldTheirCharacters) {
  struct ThaiClass {
    const char* map;
    int32_t size;
    std::vector<int32_t> members;
    std::vector<int32_t> outsiders;
  };
  // The size fixes how many characters a class has, the members sample it, and the outsiders are
  // close neighbours. Several outsiders belong to another class: 0x0E31 is no base but an upper
  // sign, and 0x0E4D is no top mark but an upper one.
  for (const ThaiClass& t : std::vector<ThaiClass>{
           {"__thai_base_map", 50, {0x0E01, 0x0E2F, 0x0E30, 0x0E40, 0x0E41}, {0x0E00, 0x0E31, 0x0E42}},
           {"__thai_base_descender_map", 2, {0x0E0E, 0x0E0F}, {0x0E0D}},
           {"__thai_base_ascender_map", 4, {0x0E1B, 0x0E1D, 0x0E1F, 0x0E2C}, {0x0E1C}},
           {"__thai_top_map", 5, {0x0E48, 0x0E4C}, {0x0E4D}},
           {"__thai_lower_map", 3, {0x0E38, 0x0E3A}, {0x0E37}},
           {"__thai_upper_map", 7, {0x0E31, 0x0E34, 0x0E37, 0x0E47, 0x0E4D}, {0x0E32, 0x0E48}}}) {
    SCOPED_TRACE(t.map);
    const CValue map = Map(t.map);
    EXPECT_EQ(Size(map), t.size);
    // The stored value itself must be true, not merely the key present, so a direct read of the
    // map works as a yes or no answer.
    for (int32_t code : t.members) EXPECT_TRUE(Find(map, CValue(code)).Bool()) << std::hex << code;
    for (int32_t code : t.outsiders) EXPECT_FALSE(Has(map, CValue(code))) << std::hex << code;
  }
}

TEST_F(GlyphDataTest, FillingAgainChangesNoMap) {
  std::vector<int32_t> sizes;
  // The sizes are taken before the second fill, since the maps are changed in place and could not
  // be compared afterwards.
  for (const char* name : kMaps) sizes.push_back(Size(Map(name)));
  Run(qxl_Script___quill_glyph_data_initialize);
  // The struct is still the same object, so data_ remains valid and the reads below see the result
  // of the second fill.
  EXPECT_EQ(Run(qxl_Script___quill_get_glyph_data).Obj(), data_.Obj());
  for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(Size(Map(kMaps[i])), sizes[i]) << kMaps[i];
  EXPECT_EQ(Find(Map("__arabic_medial_map"), CValue(0x0628)).Real(), double(0xFE92));
}

}  // namespace

}  // namespace glyph_data_test
