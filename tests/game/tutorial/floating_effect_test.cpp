// The floating effect and its five creation scripts: a lone effect's life,
// four stacked effects fading together, the camera zoom, the experience bar
// over a level, the texts and colours each script gives, what a shop and an
// ending block or hide, and the missing road controller or seat.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/tutorial/tutorial_world.h"

namespace floating_effect_test {

// Drives the floating effect through five short runs and checks where it stands, what it says and
// when it disappears. Each test builds a Scene, which binds fixed lookup answers in the world's
// create hook; the `before` hook then calls Road in step 1 and the creation scripts, and most
// tests read the effects' fields in `after`. Results are carried out of the hooks in local
// variables and compared once TutorialWorld_Run returns, though a few checks sit in the hooks
// themselves. Road has to precede the first script call.
QXL_VAR(car_x);
QXL_VAR(cam_x);
QXL_VAR(car_w);
QXL_VAR(road_y);
QXL_VAR(zoom_x);
QXL_VAR(zoom_y);
QXL_VAR(zoom_w);
QXL_VAR(zoom_h);
QXL_VAR(level_max);
QXL_VAR(active);
QXL_VAR(TEXT_COL_GOOD);
QXL_VAR(TEXT_COL_BAD);
QXL_VAR(scr_create_stat_change_effect);
QXL_VAR(scr_create_ailment_effect);
QXL_VAR(scr_create_skill_point_effect);
QXL_VAR(scr_create_floating_text_effect);
QXL_VAR(scr_create_hh_exp_effect);
inline CVariableBinding fe_scr_hh_get_level{"scr_hh_get_level"};
inline CVariableBinding fe_scr_hh_get_max_exp{"scr_hh_get_max_exp"};
inline CVariableBinding fe_scr_hh_get_exp{"scr_hh_get_exp"};
inline CVariableBinding fe_scr_hh_get_button_sprite{"scr_hh_get_button_sprite"};
inline CVariableBinding fe_scr_ailment_get_id{"scr_ailment_get_id"};
inline CVariableBinding fe_scr_ailment_get_type{"scr_ailment_get_type"};
inline CVariableBinding fe_scr_ailment_get_sprite{"scr_ailment_get_sprite"};
inline CVariableBinding fe_scr_ailment_get_name{"scr_ailment_get_name"};
inline CVariableBinding fe_scr_threat_get_icon_status{"scr_threat_get_icon_status"};
inline CFunctionBinding fe_instance_find{"instance_find"};

// Two different small values stand for the colour globals, so a recorded text shows which one the
// script chose: +10|4 is good, -3 [HOT]|5 is bad.
constexpr int kGood = 4, kBad = 5;

// A level-1 rider of 140 whose level needs 150 and the next 200; seat 9 holds nobody.
QXL_SCRIPT(fe_hh_level) { f.Return(CValue(f.Arg(0).Real() == 9 ? -1 : 1)); }
// Looked up by level. A gain of 20 takes 140 to 160, which passes 150 by 10, so the bar ends at 10
// / 200 = 0.05 of level 2.
QXL_SCRIPT(fe_hh_max_exp) { f.Return(CValue(f.Arg(0).Real() == 1 ? 150 : 200)); }
QXL_SCRIPT(fe_hh_exp) { f.Return(CValue(140)); }
QXL_SCRIPT(fe_hh_sprite) { f.Return(CValue(-1)); }
// One ailment, "hot" (id 3, negative, named "Heatstroke"); every other name is unknown.
QXL_SCRIPT(fe_ailment_id) { f.Return(CValue(f.Arg(0).Text() && std::string(f.Arg(0).Text()) == "hot" ? 3 : -1)); }
QXL_SCRIPT(fe_ailment_type) { f.Return(CValue("negative")); }
QXL_SCRIPT(fe_ailment_sprite) { f.Return(CValue(-1)); }
QXL_SCRIPT(fe_ailment_name) { f.Return(CValue("Heatstroke")); }
QXL_SCRIPT(fe_icon_status) { f.Return(CValue(-1)); }

// One test's world with its inputs. Members are built in declaration order, so `in` has to stay
// above `w`, which is made from it; `create` is filled in afterwards, before the run starts.
struct Scene {
  TutorialInput in;
  StatsWorld w;
  CValue road, camera;
  Scene(double viewW = 480, double viewH = 270) : w(TutorialWorld(in)) {
    in.create = [](const CScriptFrame&) {
      // Stores a native script as a method in the global of that name, so game code calling the
      // name gets the fixed answer.
      auto bind = [](const CVariableBinding& name, ScriptFunction fn) { Global(name) = CValue::Method(fn, nullptr); };
      bind(fe_scr_hh_get_level, &qxl_Script_fe_hh_level);
      bind(fe_scr_hh_get_max_exp, &qxl_Script_fe_hh_max_exp);
      bind(fe_scr_hh_get_exp, &qxl_Script_fe_hh_exp);
      bind(fe_scr_hh_get_button_sprite, &qxl_Script_fe_hh_sprite);
      bind(fe_scr_ailment_get_id, &qxl_Script_fe_ailment_id);
      bind(fe_scr_ailment_get_type, &qxl_Script_fe_ailment_type);
      bind(fe_scr_ailment_get_sprite, &qxl_Script_fe_ailment_sprite);
      bind(fe_scr_ailment_get_name, &qxl_Script_fe_ailment_name);
      bind(fe_scr_threat_get_icon_status, &qxl_Script_fe_icon_status);
      Global(var_TEXT_COL_GOOD) = CValue(kGood);
      Global(var_TEXT_COL_BAD) = CValue(kBad);
    };
    m_viewW = viewW;
    m_viewH = viewH;
  }
  // The road controller and the camera, made before the first effect.
  void Road(const CScriptFrame& f) {
    road = Tut_Make(f, "obj_tut_road");
    // The car's centre is 100 + 40 / 2 = 120 with the camera at 0, which the half-size view test
    // relies on for its x of 200.
    f.Of(road, var_car_x) = CValue(100);
    f.Of(road, var_cam_x) = CValue(0);
    f.Of(road, var_car_w) = CValue(40);
    f.Of(road, var_road_y) = CValue(200);
    camera = Tut_Make(f, "obj_tut_camera");
    f.Of(camera, var_zoom_x) = CValue(0);
    f.Of(camera, var_zoom_y) = CValue(0);
    f.Of(camera, var_zoom_w) = CValue(m_viewW);
    f.Of(camera, var_zoom_h) = CValue(m_viewH);
    const CValue social = Tut_Make(f, "obj_tut_social");
    f.Of(social, var_level_max) = CValue(5);
  }
  double m_viewW, m_viewH;
};

// Instances are numbered from 0, so the last index is taken as the effect made last; ask right
// after the script call. With none, -4 (noone) comes back.
CValue Newest(const CScriptFrame& f) {
  const int n = Tut_Count(f, "obj_stat_effect");
  return n == 0 ? CValue(-4) : f.Call(fe_instance_find, {Game_ObjectIndex(f, "obj_stat_effect"), CValue(n - 1)});
}

// Made in step 1, the effect lingers until step 100, the first of 60 fade steps. Step 158 is the
// 59th, with alpha 1 - 59/60 = 1/60, and the 60th destroys the effect before alpha 0 can be seen.
// The rise follows a cosine and is about 31.98 pixels at step 158.
TEST(TutorialFloatingEffect, ALoneEffectLingersRisesAndDiesInItsStep159NeverAtAlphaZero) {
  Scene s;
  s.w.frames = 162;
  CValue e;
  int gone = 0;
  double minAlpha = 1, rise = 0;
  s.w.before = [&](const CScriptFrame& f, int n) {
    s.in.step = n;
    if (n == 1) {
      s.Road(f);
      f.CallMethod(Global(var_scr_create_floating_text_effect), {CValue("note")});
      e = Newest(f);
    }
    // The road controller goes in the middle of the fade: the anchor stays, the timers run.
    if (n == 130) f.Call(fn_instance_destroy, {s.road});
  };
  double xBefore = 0;
  s.w.after = [&](const CScriptFrame& f, int n) {
    // After the effect has gone its fields can no longer be read, and `gone` must keep the first
    // step that missed it.
    if (gone != 0) return;
    if (!Tut_Alive(f, e)) {
      gone = n;
      return;
    }
    minAlpha = std::min(minAlpha, Tut_Get(f, e, "alpha").Real());
    if (n == 100) rise = Tut_Get(f, e, "extra_y").Real();
    if (n == 129) xBefore = Tut_Get(f, e, "draw_x").Real();
    if (n == 158) {
      EXPECT_EQ(Tut_Get(f, e, "draw_x").Real(), xBefore);
      EXPECT_NEAR(Tut_Get(f, e, "extra_y").Real(), -16 * (1 - std::cos(M_PI * 59 / 60)), 1e-9);
    }
  };
  ASSERT_EQ(TutorialWorld_Run(s.w), "");
  EXPECT_EQ(gone, 159);
  EXPECT_NEAR(minAlpha, 1.0 / 60, 1e-9);
  EXPECT_NEAR(rise, -16 * (1 - std::cos(M_PI / 60)), 1e-9);
}

// Each new effect pushes the earlier ones up by 16, so oldest first they stand at -48, -32, -16
// and 0. The first alone would start fading in step 100; here all four wait for the one made in
// step 4, and 4 + 99 = 103 is the step in which their modes change.
TEST(TutorialFloatingEffect, FourStackSixteenApartAndFadeTogetherAHundredStepsAfterTheLast) {
  Scene s;
  s.w.frames = 104;
  std::vector<CValue> effects;
  std::string heights, modes;
  s.w.before = [&](const CScriptFrame& f, int n) {
    s.in.step = n;
    if (n == 1) s.Road(f);
    if (n <= 4) {
      f.CallMethod(Global(var_scr_create_floating_text_effect), {CValue("note"), CValue(-1)});
      effects.push_back(Newest(f));
    }
  };
  s.w.after = [&](const CScriptFrame& f, int n) {
    if (n == 4) {
      for (const CValue& e : effects) heights += std::to_string(Tut_Get(f, e, "start_y").Int()) + " ";
    }
    if (n == 102 || n == 103) {
      for (const CValue& e : effects) modes += Game_TextOf(Tut_Get(f, e, "mode")).substr(0, 1);
      modes += " ";
    }
  };
  ASSERT_EQ(TutorialWorld_Run(s.w), "");
  EXPECT_EQ(heights, "-48 -32 -16 0 ");
  EXPECT_EQ(modes, "llll tttt ");
}

TEST(TutorialFloatingEffect, AHalfSizeViewDoublesRoomPixelsOnTheInterface) {
  Scene s(240, 135);
  s.w.frames = 90;
  CValue low, high;
  s.w.before = [&](const CScriptFrame& f, int n) {
    s.in.step = n;
    if (n == 1) {
      s.Road(f);
      f.CallMethod(Global(var_scr_create_floating_text_effect), {CValue("a")});
      high = Newest(f);
      f.CallMethod(Global(var_scr_create_floating_text_effect), {CValue("b")});
      low = Newest(f);
    }
  };
  s.w.after = [&](const CScriptFrame& f, int n) {
    if (n != 90) return;
    const double room = Tut_Get(f, low, "draw_y").Real() - Tut_Get(f, high, "draw_y").Real();
    const double gui = Tut_Get(f, low, "actual_draw_y").Real() - Tut_Get(f, high, "actual_draw_y").Real();
    // The higher one still glides (a tenth of the way a step): compare the two mappings.
    EXPECT_NEAR(room, 16, 0.01);
    EXPECT_NEAR(gui, 2 * room, 1e-9);
    // 20 room pixels left of the car's centre (120), twice as far from the view's edge.
    EXPECT_NEAR(Tut_Get(f, low, "actual_draw_x").Real(), 200, 1e-9);
  };
  ASSERT_EQ(TutorialWorld_Run(s.w), "");
}

TEST(TutorialFloatingEffect, TheExperienceBarPassesALevelWithOneLevelUpSound) {
  Scene s;
  s.w.frames = 62;
  CValue e;
  double perc = -1;
  bool noSeat = true;
  s.w.before = [&](const CScriptFrame& f, int n) {
    s.in.step = n;
    if (n != 1) return;
    s.Road(f);
    // A rider in no seat: the sound, no effect.
    f.CallMethod(Global(var_scr_create_hh_exp_effect), {CValue(9), CValue(20)});
    // Read before the next script call, whose effect would be counted too.
    noSeat = Tut_Count(f, "obj_stat_effect") == 0;
    f.CallMethod(Global(var_scr_create_hh_exp_effect), {CValue(1), CValue(20)});
    e = Newest(f);
  };
  s.w.after = [&](const CScriptFrame& f, int n) {
    // Step 61 is 60 steps after the effect was made; by then the bar has filled level 1 and
    // reached its place in level 2.
    if (n == 61) perc = Tut_Get(f, e, "hh_bar_perc").Real();
  };
  ASSERT_EQ(TutorialWorld_Run(s.w), "");
  EXPECT_TRUE(noSeat);
  EXPECT_NEAR(perc, 10.0 / 200, 1e-9);
  const std::vector<std::string> sounds = StatsWorld_Calls(s.w, "scr_sfx_play");
  ASSERT_EQ(sounds.size(), 3u);
  // Both script calls play sound 445, the seatless rider's included; the single 446 is the
  // level-up.
  EXPECT_EQ(sounds[0], "scr_sfx_play(ref sound 445, undefined, undefined)");
  EXPECT_EQ(sounds[1], "scr_sfx_play(ref sound 445, undefined, undefined)");
  EXPECT_EQ(sounds[2], "scr_sfx_play(ref sound 446, undefined, undefined)");
}

TEST(TutorialFloatingEffect, ScriptsGiveTheirTextsAndColoursAndShopsAndEndingsBlockWhatTheyShould) {
  Scene s;
  s.w.frames = 3;
  std::vector<std::string> made;
  int afterShop = 0, afterEnding = 0;
  s.w.before = [&](const CScriptFrame& f, int n) {
    s.in.step = n;
    if (n != 1) return;
    s.Road(f);
    // Records the newest effect as text|colour, so it has to follow each creation script before
    // another one runs.
    auto note = [&] {
      const CValue e = Newest(f);
      made.push_back(Game_TextOf(Tut_Get(f, e, "number_string")) + "|" +
                     std::to_string(Tut_Get(f, e, "text_col").Int()));
    };
    f.CallMethod(Global(var_scr_create_stat_change_effect), {CValue("money"), CValue(10)});
    note();
    f.CallMethod(Global(var_scr_create_stat_change_effect), {CValue("energy"), CValue(-3), CValue(" [HOT]")});
    note();
    // Zero counts as a gain: it gets a plus sign and the good colour.
    f.CallMethod(Global(var_scr_create_stat_change_effect), {CValue("gas"), CValue(0)});
    note();
    f.CallMethod(Global(var_scr_create_skill_point_effect), {CValue(1)});
    note();
    f.CallMethod(Global(var_scr_create_skill_point_effect), {CValue(2)});
    note();
    // false shows the ailment with a minus and true with a plus; both come out in the bad colour,
    // so the sign alone tells them apart.
    f.CallMethod(Global(var_scr_create_ailment_effect), {CValue("hot"), CValue(false)});
    note();
    f.CallMethod(Global(var_scr_create_ailment_effect), {CValue("hot"), CValue(true)});
    note();
    const int before = Tut_Count(f, "obj_stat_effect");
    f.CallMethod(Global(var_scr_create_ailment_effect), {CValue("moonstruck"), CValue(true)});
    EXPECT_EQ(Tut_Count(f, "obj_stat_effect"), before);
    // An active shop blocks resources only.
    const CValue shop = Tut_Make(f, "obj_tut_shop");
    f.Of(shop, var_active) = CValue(true);
    f.CallMethod(Global(var_scr_create_stat_change_effect), {CValue("money"), CValue(5)});
    f.CallMethod(Global(var_scr_create_ailment_effect), {CValue("hot"), CValue(true)});
    afterShop = Tut_Count(f, "obj_stat_effect") - before;
    // Removed so that what the next calls do not make is down to the ending alone.
    f.Call(fn_instance_destroy, {shop});
    // An ending blocks resources and ailments; the rest are made (and not drawn).
    Tut_Make(f, "obj_ending");
    const int withEnding = Tut_Count(f, "obj_stat_effect");
    f.CallMethod(Global(var_scr_create_stat_change_effect), {CValue("money"), CValue(5)});
    f.CallMethod(Global(var_scr_create_ailment_effect), {CValue("hot"), CValue(true)});
    f.CallMethod(Global(var_scr_create_skill_point_effect), {CValue(3)});
    f.CallMethod(Global(var_scr_create_floating_text_effect), {CValue("hidden")});
    afterEnding = Tut_Count(f, "obj_stat_effect") - withEnding;
    // Switched on here so that the drawing of this same step is kept, for the gui hook to search
    // for the last effect's text.
    s.w.recording = true;
  };
  bool drawnWithEnding = false;
  s.w.gui = [&](const CScriptFrame&, int n) {
    if (n != 1) return;
    for (const std::string& d : s.w.draws) drawnWithEnding = drawnWithEnding || d.find("hidden") != std::string::npos;
  };
  ASSERT_EQ(TutorialWorld_Run(s.w), "");
  const std::vector<std::string> want = {
      "+10|4",          "-3 [HOT]|5",    "+0|4", "+ 1 Skill point!|16777215", "+ 2 Skill points!|16777215",
      "- Heatstroke|5", "+ Heatstroke|5"};
  EXPECT_EQ(made, want);
  // The one is the ailment, made despite the shop; the two below are the skill point and the
  // floating text.
  EXPECT_EQ(afterShop, 1);
  EXPECT_EQ(afterEnding, 2);
  EXPECT_FALSE(drawnWithEnding);
  EXPECT_EQ(StatsWorld_Lines(s.w, "no ailment named moonstruck"), 1u);
}

}  // namespace floating_effect_test
