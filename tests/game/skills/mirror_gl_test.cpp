// What the player sees of the skill bar's rear-view mirror, on the GL device
// (Mesa's software rasteriser) through the real runner: the real obj_skill_ui
// composes the mirror in its four surfaces with the blur and mask shaders,
// over four seated riders, for the 240 (three back seats) and the truck (three
// front seats, none behind); the engine's screen save against a golden image.
// The frame's own sprite is left out of the world's drawing so the composed
// picture is what the image shows.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillPanelNames.h"
#include "game/skills/SkillScripts.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/support/golden_image.h"

namespace mirror_gl_test {

int g_car = 0;  // the car the next run seats its riders in

QXL_SCRIPT(mirror_gl_nothing) {}
QXL_SCRIPT(mirror_gl_no) { f.Return(CValue(false)); }
QXL_SCRIPT(mirror_gl_zero) { f.Return(CValue(0)); }
QXL_SCRIPT(mirror_gl_first) { f.Return(f.Arg(0)); }

}  // namespace mirror_gl_test

QXL_EVENT(obj_mirror_gl_services, Create, 0) {
  using namespace mirror_gl_test;
  // The interface block and the glovebox are other parts' drawing; no rider
  // is ill and no modifier changes a cost in this world.
  for (const CVariableBinding* name : {&skcall_scr_draw_gui_begin, &skcall_scr_draw_gui_end, &skcall_scr_draw_glovebox,
                                       &skcall_scr_draw_glovebox_items}) {
    Global(*name) = CValue::Method(&qxl_Script_mirror_gl_nothing, nullptr);
  }
  Global(skcall_scr_ailment_got) = CValue::Method(&qxl_Script_mirror_gl_no, nullptr);
  Global(skcall_scr_skill_stat_adjust_cost) = CValue::Method(&qxl_Script_mirror_gl_zero, nullptr);
  Global(skcall_scr_skill_stat_adjust_cost_multipliers) = CValue::Method(&qxl_Script_mirror_gl_first, nullptr);
  Global(var_TEXT_COL) = CValue(16777215);
  Global(var_TEXT_COL_GOOD) = CValue(65280);
  Global(var_TEXT_COL_BAD) = CValue(255);
  Global(sk_CURRENT_CAR) = CValue(g_car);
  Global(sk_RACING) = CValue(false);
  Global(var_MX) = CValue(0);
  Global(var_MY) = CValue(0);
}

QXL_EVENT(obj_mirror_gl_probe, Step, 0) {
  const CValue ui = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_skill_ui"), CValue(0)});
  if (!f.Call(fn_instance_exists, {ui}).Bool() || f.Of(ui, sk_active).Bool()) return;
  const CValue social = Game_ObjectIndex(f, "obj_social_ui"), riders = Game_ObjectIndex(f, "obj_hh_list");
  for (int32_t s = 0; s < 4; ++s) {
    f.Of(ui, sk_skill_bar_sleeping)[s + 1] = CValue(false);  // every rider's bar awake
    f.Of(social, sk_slot_hh)[s] = CValue(s);
    f.Of(riders, sk_hh_rw_big_sprite)[s] = f.Call(fn_asset_get_index, {"spr_mirror_gl_rider_big"});
    f.Of(riders, sk_hh_rw_small_sprite)[s] = f.Call(fn_asset_get_index, {"spr_mirror_gl_rider_small"});
  }
  f.Of(ui, sk_active) = CValue(true);
  f.Of(ui, sk_mode) = CValue("selecting");
  f.Of(ui, sk_skill_bar_current) = CValue(0);
  f.Of(ui, sk_rm_frame_y) = f.Of(ui, sk_rm_frame_y_in).Get();
  f.Of(ui, sk_rm_frame_sprite) = CValue(-1);
}

namespace mirror_gl_test {

TEST(SkillMirrorGl, TheComposedMirrorMatchesItsGoldenImageForEachCar) {
  for (int car : {0, 1}) {
    const std::string name = "skill_mirror_car" + std::to_string(car);
    SCOPED_TRACE(name);
    g_car = car;
    const ScenarioResult r =
        Scenario_Run("tests/game/skills/mirror/" + std::string("mirror_car") + std::to_string(car) + ".scenario");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.exitCode, 0) << r.console;
    EXPECT_EQ(r.console.find("refused"), std::string::npos) << r.console;
    ASSERT_EQ(r.screens.count(name), 1u) << r.console;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", name, r.screens.at(name), 2);
  }
}

}  // namespace mirror_gl_test
