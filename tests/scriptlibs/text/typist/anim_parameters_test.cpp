// The global animation parameters: which slots each setter writes, when a
// setter or the reset changes nothing, the shader families' flags they
// raise, and the state start-up leaves.
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/typist/TypistScripts.h"
#include "tests/scriptlibs/text/text_fixture.h"

namespace anim_parameters_test {
namespace {

const double kDefaults[21] = {4, 50,  0.2, 2,   0.4, 0.5, 0.01, 40,  0.15, 0.4, 0.1,
                              1, 0.5, 0.2, 0.5, 180, 255, 0.7,  1.2, 0.4,  0.25};
const char* const kFlags[] = {"__standard_anim_desync", "__standard_anim_desync_to_default", "__standard_anim_default",
                              "__msdf_anim_desync",     "__msdf_anim_desync_to_default",     "__msdf_anim_default"};

class AnimPropertiesTest : public TextLibTest {
 protected:
  static CValue Array() { return Run(qxl_Script___quill_get_anim_properties); }
  static CValue State() { return Run(qxl_Script___quill_get_state); }
  // The six flags as a string of 0s and 1s, in table order.
  static std::string Flags() {
    std::string bits;
    for (const char* flag : kFlags) bits += Member(State(), flag).Bool() ? '1' : '0';
    return bits;
  }
  static void SetFlags(const std::string& bits) {
    for (size_t i = 0; i < 6; ++i) text_fixture::SetMember(State(), kFlags[i], bits[i] == '1');
  }
  static std::vector<double> Slots() {
    std::vector<double> slots;
    for (int32_t i = 0; i < 21; ++i) slots.push_back(Array()[i].Real());
    return slots;
  }
};

// After start-up's tail: the array made and the defaults loaded.
class AnimParametersTest : public AnimPropertiesTest {
 protected:
  void SetUp() override {
    AnimPropertiesTest::SetUp();
    Array();
    Run(qxl_Script_quill_anim_reset);
  }
};

TEST_F(AnimPropertiesTest, EveryEntryIsUndefinedUntilTheFirstReset) {
  const CValue array = Array();
  ASSERT_EQ(array.Length(), 21);
  for (int32_t i = 0; i < 21; ++i) EXPECT_TRUE(array[i].IsUndefined()) << i;
  EXPECT_EQ(Array().v.arr, array.v.arr) << "the same array on every call";
  EXPECT_EQ(Flags(), "000000");
}

TEST_F(AnimPropertiesTest, StartUpMakesTheArrayThenLoadsTheDefaults) {
  TextLib_Hooks = {};
  FillHooks(&NoOpScript);
  TextLib_Hooks.animProperties = &qxl_Script___quill_get_anim_properties;
  TextLib_Hooks.animReset = &qxl_Script_quill_anim_reset;
  // A fresh world: the array exists only once start-up asks for it.
  Run(qxl_Script___quill_initialize);
  EXPECT_EQ(Slots(), std::vector<double>(std::begin(kDefaults), std::end(kDefaults)));
  EXPECT_EQ(Flags(), "110110") << "both families stale, to the defaults";
  EXPECT_EQ(Member(State(), "__blink_on_duration").Real(), 50);
}

TEST_F(AnimParametersTest, EachSetterWritesItsSlotsAndMarksBothFamilies) {
  const struct {
    ScriptFunction setter;
    int32_t first, count;
  } setters[] = {
      {&qxl_Script_quill_anim_wave, 0, 3},    {&qxl_Script_quill_anim_shake, 3, 2},
      {&qxl_Script_quill_anim_rainbow, 5, 2}, {&qxl_Script_quill_anim_wobble, 7, 2},
      {&qxl_Script_quill_anim_pulse, 9, 2},   {&qxl_Script_quill_anim_wheel, 11, 3},
      {&qxl_Script_quill_anim_cycle, 14, 3},  {&qxl_Script_quill_anim_jitter, 17, 3},
  };
  const CValue array = Array();
  for (const auto& s : setters) {
    SCOPED_TRACE(s.first);
    SetFlags("011011");
    // The values it holds, one within the epsilon: nothing changes.
    std::vector<CValue> same;
    for (int32_t i = 0; i < s.count; ++i) same.push_back(CValue(kDefaults[s.first + i] + (i == 0 ? 0.000001 : 0)));
    EXPECT_TRUE(Run(s.setter, same).IsUndefined());
    EXPECT_EQ(Flags(), "011011");
    EXPECT_EQ(Array()[s.first].Real(), kDefaults[s.first]) << "the stored value stays";
    // A change in the last argument writes them all.
    std::vector<CValue> changed;
    for (int32_t i = 0; i < s.count; ++i) changed.push_back(CValue(100.0 + i));
    Run(s.setter, changed);
    EXPECT_EQ(Flags(), "101101");
    for (int32_t i = 0; i < s.count; ++i) EXPECT_EQ(Array()[s.first + i].Real(), 100 + i);
    EXPECT_EQ(Array()[20].Real(), 0.25);
  }
  EXPECT_EQ(Array().v.arr, array.v.arr) << "the one shared array, written in place";
  // One argument: the second slot gets undefined.
  Run(qxl_Script_quill_anim_shake, {CValue(9)});
  EXPECT_EQ(Array()[3].Real(), 9);
  EXPECT_TRUE(CValue(Array()[4]).IsUndefined());
}

TEST_F(AnimParametersTest, TheResetRewritesOnlyWhileAFamilyIsOffItsDefaults) {
  const struct {
    const char* before;
    bool rewrites;
    const char* after;
  } cases[] = {
      {"110110", true, "110110"},   // a second reset at start-up, before any draw
      {"001001", false, "001001"},  // both shaders hold the defaults
      {"101101", false, "101101"},  // a setter since, not yet drawn: its values stay
      {"000000", true, "110110"},   // the setter's values drawn by both
      {"001000", true, "001110"},   // only the MSDF shader is off them
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    SetFlags(c.before);
    Run(qxl_Script_quill_anim_wave, {CValue(7), CValue(8), CValue(9)});
    Run(qxl_Script_quill_anim_blink, {CValue(1), CValue(2), CValue(3)});
    SetFlags(c.before);  // what the draws in between would have left
    Run(qxl_Script_quill_anim_reset);
    EXPECT_EQ(Flags(), c.after);
    EXPECT_EQ(Array()[0].Real(), c.rewrites ? 4 : 7);
    EXPECT_EQ(Member(State(), "__blink_on_duration").Real(), c.rewrites ? 50 : 1);
    EXPECT_EQ(Member(State(), "__blink_time_offset").Real(), c.rewrites ? 0 : 3);
  }
}

TEST_F(AnimParametersTest, TheBlinkTimingTouchesNoFlag) {
  SetFlags("001001");
  EXPECT_TRUE(Run(qxl_Script_quill_anim_blink, {CValue(20), CValue(30), CValue(5)}).IsUndefined());
  EXPECT_EQ(Flags(), "001001");
  EXPECT_EQ(Member(State(), "__blink_on_duration").Real(), 20);
  EXPECT_EQ(Member(State(), "__blink_off_duration").Real(), 30);
  EXPECT_EQ(Member(State(), "__blink_time_offset").Real(), 5);
  // Stored as given, with no comparison: missing ones are undefined.
  Run(qxl_Script_quill_anim_blink, {CValue(20)});
  EXPECT_TRUE(Member(State(), "__blink_off_duration").IsUndefined());
}

TEST_F(AnimParametersTest, TheInitialisersBindTheNames) {
  Run(&qxl_GlobalScript_quill_anim_parameters);
  Run(&qxl_GlobalScript___quill_get_anim_properties);
  for (const char* name : {"quill_anim_wave", "quill_anim_shake", "quill_anim_rainbow", "quill_anim_wobble",
                           "quill_anim_pulse", "quill_anim_wheel", "quill_anim_cycle", "quill_anim_jitter",
                           "quill_anim_blink", "quill_anim_reset", "__quill_get_anim_properties"}) {
    RValue* cell = GlobalStruct->FindNamedVariable(name);
    ASSERT_NE(cell, nullptr) << name;
    EXPECT_STREQ(TypeOf(CValue(*cell)), "function") << name;
  }
}

}  // namespace
}  // namespace anim_parameters_test
