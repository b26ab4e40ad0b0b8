// The library state and the cache state: their members at creation, and
// that each is one struct for every caller, made by whoever asks first.
#include "tests/scriptlibs/text/text_fixture.h"

namespace state_test {

namespace {

using StateTest = TextLibTest;

// Twelve members are compared from a table; the thirteenth, the styles struct, is checked apart
// because it has no fixed value to compare with, only a member count of 0.
TEST_F(StateTest, TheStateStartsWithItsThirteenMembers) {
  const CValue state = Run(qxl_Script___quill_get_state);
  ASSERT_NE(state.Obj(), nullptr);
  struct Expected {
    const char* name;
    CValue value;
  };
  const Expected members[] = {
      {"__frames", CValue(0)},
      {"__default_font", CValue("quill_fallback_font")},
      {"__blink_on_duration", CValue(50)},
      {"__blink_off_duration", CValue(50)},
      {"__blink_time_offset", CValue(0)},
      {"__standard_anim_desync", CValue(false)},
      {"__standard_anim_desync_to_default", CValue(false)},
      {"__standard_anim_default", CValue(false)},
      {"__msdf_anim_desync", CValue(false)},
      {"__msdf_anim_desync_to_default", CValue(false)},
      {"__msdf_anim_default", CValue(false)},
      {"__msdf_thickness_offset", CValue(0)},
  };
  // Twelve table rows plus the styles struct make 13, so an extra member fails here even though no
  // row names it.
  EXPECT_EQ(state.Obj()->MemberCount(), 13u);
  for (const Expected& m : members) {
    SCOPED_TRACE(m.name);
    const CValue got = Member(state, m.name);
    // Member answers undefined for an absent name, so a missing member fails on its kind; the kind
    // also tells a false from a 0.
    EXPECT_EQ(got.Kind(), m.value.Kind());
    EXPECT_TRUE(got == m.value);
  }
  const CValue styles = Member(state, "__markdown_styles_struct");
  ASSERT_NE(styles.Obj(), nullptr);
  EXPECT_EQ(styles.Obj()->MemberCount(), 0u);
}

TEST_F(StateTest, OneStateForEveryCallerAlsoWhenAskedBeforeStartUp) {
  const CValue early = Run(qxl_Script___quill_get_state);
  // 7 differs from the starting 0, so a state made anew or reset by start-up would show at the
  // last check.
  early.Obj()->SetNamedReal("__frames", 7, RVALUE_FLAG_ALL_PROPERTIES);
  // SetUp empties the hook table, so each entry gets a script that does nothing before start-up
  // runs.
  FillHooks(&NoOpScript);
  Run(qxl_Script___quill_initialize);
  const CValue later = Run(qxl_Script___quill_get_state);
  EXPECT_EQ(later.Obj(), early.Obj());
  EXPECT_EQ(Member(later, "__frames").Real(), 7.0);
}

TEST_F(StateTest, TheCacheStateHoldsSevenEmptyContainersInOneStruct) {
  const CValue caches = Run(qxl_Script___quill_get_cache_state);
  ASSERT_NE(caches.Obj(), nullptr);
  EXPECT_EQ(caches.Obj()->MemberCount(), 7u);
  for (const char* dict : {"__mcache_dict", "__ecache_dict"}) {
    SCOPED_TRACE(dict);
    const CValue d = Member(caches, dict);
    ASSERT_NE(d.Obj(), nullptr);
    EXPECT_EQ(d.Obj()->MemberCount(), 0u);
  }
  for (const char* array :
       {"__mcache_name_array", "__ecache_array", "__ecache_name_array", "__gc_vbuff_refs", "__gc_vbuff_ids"}) {
    SCOPED_TRACE(array);
    const CValue a = Member(caches, array);
    EXPECT_EQ(a.Kind(), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(a.Length(), 0);
  }
  // Not made by start-up, and the same struct for every caller.
  EXPECT_EQ(Run(qxl_Script___quill_get_cache_state).Obj(), caches.Obj());
  // Two arrays of length 0 look alike above; comparing their storage shows that these two members
  // do not share one array.
  EXPECT_NE(Member(caches, "__ecache_array").v.arr, Member(caches, "__gc_vbuff_ids").v.arr);
}

TEST_F(StateTest, TheSharedRecordsSurviveCollections) {
  // Only bare addresses are kept: the CValues returned by Run end with their statements, so the
  // test holds no value of its own across the collections.
  const ZqrObjectBase* state = Run(qxl_Script___quill_get_state).Obj();
  const ZqrObjectBase* caches = Run(qxl_Script___quill_get_cache_state).Obj();
  GC_SetTorture(true);
  for (int k = 0; k < 10; ++k) GC_SafePoint();
  GC_SetTorture(false);
  EXPECT_EQ(Run(qxl_Script___quill_get_state).Obj(), state);
  EXPECT_EQ(Run(qxl_Script___quill_get_cache_state).Obj(), caches);
  // An equal address says nothing about the contents, so a string member is read back too.
  EXPECT_STREQ(Member(Run(qxl_Script___quill_get_state), "__default_font").Text(), "quill_fallback_font");
}

}  // namespace

}  // namespace state_test
