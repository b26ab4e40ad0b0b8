// The map screen frame by frame: opening and the focus tween, the sheet's
// fold cycle and its pins, the pin list, the step's spine, the view, hover,
// the click, the legends, the labels, the road hover checker and the
// gamepad help line. One world run per group of cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/map/MapScreenKit.h"
#include "tests/game/map/map_screen_world.h"

namespace map_screen_test {

using map_kit::Int;
using map_kit::Num;

// The fn_ names called further down (fn_instance_destroy, fn_instance_place, fn_path_get_x,
// fn_path_get_y) belong to these four lines.
QXL_BUILTIN(instance_destroy);
QXL_BUILTIN(instance_place);
QXL_BUILTIN(path_get_x);
QXL_BUILTIN(path_get_y);
// Besides plain fields, these bindings name code: t_fold and t_quill are functions reached through
// Game_CallByName, while the t_get_ edges, t_region_detect and t_region_get_active are members
// called on a label's element through Game_CallMember.
CVariableBinding t_dest_hidden{"dest_hidden"}, t_main_mode{"main_mode"}, t_choice{"choice"};
CVariableBinding t_quest_color{"quest_color"}, t_quest_color_id{"quest_color_id"}, t_road_name{"road_name"};
CVariableBinding t_road_type_main_id{"road_type_main_id"}, t_image_blend{"image_blend"};
CVariableBinding t_draw_gp_legend{"draw_gp_legend"}, t_gp_legend_string{"gp_legend_string"};
CVariableBinding t_dest_pins{"dest_pins"}, t_pin_dest{"pin_dest"}, t_pin_angle{"pin_angle"};
CVariableBinding t_pin_tween_t{"pin_tween_t"}, t_mouse_ii{"mouse_ii"}, t_fold{"scr_map_3d_fold"}, t_quill{"quill"};
CVariableBinding t_get_right{"get_right"}, t_get_bottom{"get_bottom"}, t_get_left{"get_left"}, t_get_top{"get_top"};
CVariableBinding t_region_detect{"region_detect"}, t_region_get_active{"region_get_active"};

std::string T(const CValue& v) { return MapWorld_Text(v); }
double N(const CValue& v) { return Num(v); }
// Both look their instance up again on each read, so a hook sees the state as it stands at that
// moment and no reference has to be kept between steps.
CValue M(const CScriptFrame& f, const CVariableBinding& b) { return map_kit::Field(Screen_Map(f), b); }
CValue S(const CScriptFrame& f, const CVariableBinding& b) { return map_kit::Field(Screen_Sheet(f), b); }
void SetM(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Screen_Map(f), b) = v; }
// The count runs over the whole world run, not one step. A test that wants the calls of one moment
// takes a baseline first or compares totals from two steps.
size_t Count(const MapWorld& w, const char* name) { return MapWorld_Calls(w, name).size(); }
// Calls whose text starts with `prefix` (a name with some of its arguments).
size_t Starting(const MapWorld& w, const std::string& prefix) {
  // Searching backwards from position 0 can only match at position 0, so this is a prefix test. It
  // lets a caller fix the first arguments, as in "scr_sfx_play(43, 0, 1)", or leave the rest open.
  return size_t(std::count_if(w.calls.begin(), w.calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}
// Puts the interface pointer where the map reads the map-screen point (x, y).
void Point(double x, double y) {
  // Point(239, 50) stores 243 and 54. Tests that aim at the sheet's pins, the label icons or the
  // roads write the two globals themselves, so this shift does not apply there.
  Global(var_MX) = CValue(x + 4);
  Global(var_MY) = CValue(y + 4);
}
// Half a cosine wave from b to b + c over d steps. With t = 30, b = 235, c = -282.5 and d = 60 the
// cosine is 0, which gives 235 - 141.25 = 93.75, the middle of the way.
double Ease(double t, double b, double c, double d) { return b - c / 2 * (std::cos(M_PI * t / d) - 1); }

// ---- opening and the focus tween ---------------------------------------------------------------------

TEST(MapScreenOpen, ModesFlagsAndTheFocusTween) {
  // The build hook sets the scene and tries the openings one after another. The pre and post
  // hooks, keyed by step number, then feed and read the 122 steps that follow. Results are
  // gathered as text in `got` and compared after the run.
  MapScreenWorld s;
  std::map<std::string, std::string> got;
  size_t before = 0;
  s.build = [&](const CScriptFrame& f) {
    // Baseline for the "blocked" case. The expected 0 there means that neither the two refused
    // openings nor the setup lines after this point recorded a call.
    before = s.w.calls.size();
    MapWorld_AddDest(f, 0, 400, 100, 0);
    MapWorld_AddDest(f, 1, 100, 50, 0);
    MapWorld_AddDest(f, 2, 600, 300, 0);
    SetM(f, mv_show_dest, CValue(2));
    auto open = [&](const char* mode) { f.Call(qxl_Script_scr_map_open, {CValue(mode)}); };
    // A shown map or a shown sheet makes the next opening do nothing, so both flags must go down
    // between cases. The tween flag is cleared too, so that a 1 read later comes from the opening
    // under test.
    auto reset = [&] {
      SetM(f, mv_show, CValue(false));
      f.Of(Screen_Sheet(f), mv_show) = CValue(false);
      SetM(f, mv_mf_tweening, CValue(false));
    };
    // Shown map, then shown sheet: nothing at all.
    SetM(f, mv_mode, CValue("look"));
    SetM(f, mv_show, CValue(true));
    open("choose");
    f.Of(Screen_Sheet(f), mv_show) = CValue(true);
    SetM(f, mv_show, CValue(false));
    open("choose");
    got["blocked"] = T(M(f, mv_mode)) + " " + std::to_string(s.w.calls.size() - before);
    reset();
    // From the calendar: the calendar stays; the flags are cleared.
    SetM(f, mv_opened_from_calendar, CValue(true));
    SetM(f, mv_from_exit_sign, CValue(true));
    SetM(f, mv_gp_mode, CValue("legend"));
    open("look");
    // The parts run together without separators: calendar closes, opened_from_calendar,
    // from_exit_sign, gp_mode, gp_ignore_rb, tweening, then the goal. "000normal11 -165" is
    // therefore three zeros, "normal", two ones and -165.
    got["calendar"] = std::to_string(Count(s.w, "scr_calendar_close")) + T(M(f, mv_opened_from_calendar)) +
                      T(M(f, mv_from_exit_sign)) + T(M(f, mv_gp_mode)) + T(M(f, mv_gp_ignore_rb)) +
                      T(M(f, mv_mf_tweening)) + " " + T(M(f, mv_mf_tween_goal_x));
    reset();
    open("quest_preview");
    // Both counts are totals since the start. The single calendar close belongs to this opening,
    // because the "calendar" case above had already read 0.
    got["preview"] = std::to_string(Count(s.w, "scr_top_close_button_right_activate")) + T(M(f, mv_mf_tweening)) +
                     std::to_string(Count(s.w, "scr_calendar_close"));
    reset();
    open("show_new_dest");
    got["new_dest"] = T(M(f, mv_mf_tween_goal_x)) + " " + T(M(f, mv_mf_tween_goal_y));
    reset();
    // The rest points: a left panel, "quest_preview", neither.
    for (const auto& [name, mode, panel] : {std::tuple{"panel", "choose", true}, std::tuple{"quest", "quest_preview", true},
                                            std::tuple{"plain", "choose", false}}) {
      s.in.leftPanel = panel;
      SetM(f, mv_mode, CValue(mode));
      f.Call(qxl_Script_scr_map_start_focus_tween, {CValue(400), CValue(100)});
      // Adding map_x and the place's x (400) to the goal gives the screen x where the place comes
      // to rest, whatever map_x the mode uses. For the panel case that is 5 - 47.5 + 400 = 357.5.
      got[std::string("rest_") + name] = T(CValue(N(M(f, mv_map_x)) + N(M(f, mv_mf_tween_goal_x)) + 400));
    }
    s.in.leftPanel = true;
    // The tween started here is the one the steps below follow. It depends on the left panel being
    // open, which is why the panel is set again just before and kept open in the step hooks.
    open("choose");
    got["sound"] = MapWorld_Calls(s.w, "scr_sfx_play").back();
  };
  // The in-frame input is reset before each step: keep the panel open.
  for (int n = 1; n <= 125; ++n) s.pre[n] = [&](const CScriptFrame&) { s.in.leftPanel = true; };
  // This assignment replaces the loop's hook for step 2, so it has to open the panel itself. It
  // runs before step 2 and thus reads what step 1 left of the flag that the opening had set to 1.
  s.pre[2] = [&](const CScriptFrame& f) {
    s.in.leftPanel = true;
    got["ignore_rb_after_end_step"] = T(M(f, mv_gp_ignore_rb));
  };
  s.post[30] = [&](const CScriptFrame& f) { got["half"] = T(M(f, mv_grid_pos_x)); };
  s.post[59] = [&](const CScriptFrame& f) { got["59"] = T(M(f, mv_mf_tweening)); };
  s.post[60] = [&](const CScriptFrame& f) {
    got["60"] = T(M(f, mv_mf_tweening)) + " " + T(M(f, mv_grid_pos_x)) + " " + T(M(f, mv_grid_pos_y));
  };
  // The view is moved by hand to -20 before the restart to show that a new tween starts from the
  // current position with its counter at 0, not from the old tween's goal.
  s.post[62] = [&](const CScriptFrame& f) {
    SetM(f, mv_grid_pos_x, CValue(-20));
    f.Call(qxl_Script_scr_map_start_focus_tween, {CValue(100), CValue(50)});
    got["restart"] = T(M(f, mv_mf_tween_start_x)) + " " + T(M(f, mv_mf_tween_t));
  };
  // The tween restarted after step 62 needs 60 steps, so step 122 is its last. Its goal is 357.5 -
  // 5 - 100 = 252.5, and the bound holds the view at 240.
  s.post[122] = [&](const CScriptFrame& f) { got["122"] = T(M(f, mv_mf_tweening)) + T(M(f, mv_grid_pos_x)); };
  ASSERT_EQ(s.Run(122), "");
  EXPECT_EQ(got["blocked"], "look 0");
  // No close of the calendar, flags cleared, a tween to the current place (235 - 400).
  EXPECT_EQ(got["calendar"], "000normal11 -165");
  EXPECT_EQ(got["preview"], "101");  // the right button only from the first opening; no tween
  // Place 2 lies at (600, 300), so the goals are 235 - 600 = -365 and 100 - 300 = -200. The place
  // comes from show_dest, not from the current place.
  EXPECT_EQ(got["new_dest"], "-365 -200");
  EXPECT_EQ(got["rest_panel"], "357.5");
  EXPECT_EQ(got["rest_quest"], "122.5");
  EXPECT_EQ(got["rest_plain"], "240");
  EXPECT_EQ(got["sound"], "scr_sfx_play(350, undefined, undefined)");
  EXPECT_EQ(got["ignore_rb_after_end_step"], "0");
  // From 235 to -47.5 along the sine ease, bounded and rounded by the clamp.
  EXPECT_EQ(got["half"], T(CValue(std::nearbyint(Ease(30, 235, -282.5, 60)))));
  EXPECT_EQ(got["59"], "1");
  EXPECT_EQ(got["60"], "0 -48 0");  // 5 - 48 + 400 = 357, the half pixel rounded away
  EXPECT_EQ(got["restart"], "-20 0");
  EXPECT_EQ(got["122"], "0240");  // the goal 252.5 lies beyond the bound
}

// ---- the sheet's fold cycle, darkening and pins -------------------------------------------------------

TEST(MapScreenFold, FoldCycleDarkeningPinsAndPinClick) {
  MapScreenWorld s;
  std::vector<std::string> t1, t2;
  std::map<std::string, std::string> got;
  s.build = [&](const CScriptFrame& f) {
    MapWorld_AddDest(f, 0, 359, 96, 0);  // its pin's foot at (360, 100): dx 0.5, dy 0
    MapWorld_AddDest(f, 1, 100, 96, 0);
    MapWorld_AddDest(f, 2, 361, 97, 0);
    SetM(f, mv_grid_pos_x, CValue(0));
    SetM(f, mv_show, CValue(true));
    const CValue cal = Screen_Child(f, "obj_ms_calendar");
    // quest_color_id says which quest owns the colour in the same slot. Here slot and quest agree;
    // the pin list test below swaps them.
    f.Of(cal, t_quest_color)[0] = CValue(111);
    f.Of(cal, t_quest_color)[1] = CValue(222);
    f.Of(cal, t_quest_color_id)[0] = CValue(0);
    f.Of(cal, t_quest_color_id)[1] = CValue(1);
    // Pins 0 and 1 share place 0 with different quests, and pin 2 stands 2 px to the right at
    // place 2. Their boxes overlap, which the hover and click cases below rely on.
    f.Call(qxl_Script_scr_map_add_pin, {CValue(0), CValue(0)});
    f.Call(qxl_Script_scr_map_add_pin, {CValue(0), CValue(1)});
    f.Call(qxl_Script_scr_map_add_pin, {CValue(2), CValue(1)});
    Game_CallByName(f, t_fold, {CValue("open")});
    // The interface pointer is set directly and stays here for the whole run, over the boxes of
    // the pins. They cannot be hovered before they are shown at step 20.
    Global(var_MX) = CValue(395);
    Global(var_MY) = CValue(106);
  };
  auto record = [&](const CScriptFrame& f) {
    t1.push_back(T(S(f, mv_t1)));
    t2.push_back(T(S(f, mv_t2)));
  };
  for (int n = 1; n <= 60; ++n) {
    s.post[n] = [&, n](const CScriptFrame& f) {
      // Only the moving steps are kept: steps 1 to 20 fill indexes 0 to 19 and steps 41 to 60 fill
      // indexes 20 to 39. The checks after the run depend on this gap of 20 steps.
      if (n <= 20 || n > 40) record(f);
      if (n == 20) {
        got["open"] = T(S(f, mv_current_tween)) + T(S(f, mv_tweening)) + " dark " +
                      std::to_string(Count(s.w, "scr_dark_screen_right"));
        // Step 20 is both the last step of the unfolding and the first of the pins' drop, so
        // pin_tween_t already reads 1. The head's x is the foot 360 plus the lean of 12 and the
        // offset of 16, which gives 388.
        got["pins_at_20"] = T(S(f, mv_pin_draw)) + " " + T(S(f, t_pin_tween_t)) + " " + T(S(f, mv_pin_x)) + " " +
                            T(S(f, mv_pin_head_x)[0]) + " " + T(S(f, mv_pin_head_y)[0]);
        got["offset_at_1"] = T(S(f, mv_pin_x_offset)[0]);
        got["pin_sounds"] = std::to_string(Starting(s.w, "scr_sfx_play(43, 0, 1)"));
      }
      if (n == 21) got["dark_21"] = std::to_string(Count(s.w, "scr_dark_screen_right"));
      // The drop takes 16 steps counted from step 20, where the counter was 1, so it reaches 16
      // with an offset of 0 in step 35.
      if (n == 35) got["landed"] = T(S(f, mv_pin_x_offset)) + " " + T(S(f, t_pin_tween_t));
      // Two values side by side: the hovered pin's index, 2, and the pointer's frame, 1.
      if (n == 36) got["hover"] = T(S(f, mv_pin_hovered)) + T(map_kit::Field(Screen_Child(f, "obj_ms_input"), t_mouse_ii));
      if (n == 37) {
        // The clicked pin is number 2, which belongs to quest 1. That quest is passed to
        // scr_calendar_get_quest_n, and the answer 4 set below is what must reach
        // scr_calendar_quest_expand.
        got["click"] = std::to_string(Count(s.w, "scr_calendar_open")) +
                       T(map_kit::Field(Screen_Child(f, "obj_ms_calendar"), t_main_mode)) + " " +
                       MapWorld_Calls(s.w, "scr_calendar_get_quest_n").back() + " " +
                       MapWorld_Calls(s.w, "scr_calendar_quest_expand").back();
      }
      // The total must still be 1: the click in step 37 opened the calendar, and the click in step
      // 38, made with an active quest board, adds nothing.
      if (n == 38) got["board"] = std::to_string(Count(s.w, "scr_calendar_open"));
      if (n == 60) got["closed"] = T(S(f, mv_current_tween)) + T(S(f, mv_tweening)) + T(S(f, mv_show));
    };
  }
  // The answer 4 differs from every quest and pin number used here, so the check shows that the
  // answer is passed on and not the pin's own quest.
  s.w.answers["scr_calendar_get_quest_n"] = [](const CScriptFrame&) { return CValue(4); };
  s.pre[37] = [&](const CScriptFrame&) { s.in.lpress = true; };
  s.pre[38] = [&](const CScriptFrame& f) {
    s.in.lpress = true;
    const CValue board = Screen_Make(f, "obj_ms_quest_board");
    f.Of(board, mv_active) = CValue(true);
  };
  s.pre[41] = [&](const CScriptFrame& f) {
    Game_CallByName(f, t_fold, {CValue("close")});
  };
  ASSERT_EQ(s.Run(60), "");
  // k is the step within one fold of ten steps. The recorded index is k - 1 for the first
  // movement, k + 9 for the second, k + 19 for step 40 + k and k + 29 for step 50 + k.
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    // The angle falls from 60 to 0 along half a cosine: 30 at k = 5 and 0 at k = 10. Both
    // unfolding movements share this curve, ten steps apart.
    const std::string fall = T(CValue(60 - 30 * (1 - std::cos(M_PI * k / 10))));
    EXPECT_EQ(t2[k - 1], fall);  // unfold: the second fold first
    EXPECT_EQ(t1[k - 1], "60");
    EXPECT_EQ(t1[k + 9], fall);  // then the first
    EXPECT_EQ(t2[k + 9], "0");
    EXPECT_EQ(t1[k + 19], T(CValue(Ease(k, 0, 60, 10))));  // fold: the first back to 60
    EXPECT_EQ(t2[k + 29], T(CValue(Ease(k, 0, 59, 10))));  // then the second to 59
  }
  EXPECT_EQ(got["open"], "open0 dark 0");
  EXPECT_EQ(got["dark_21"], "1");
  // Shown at rest from step 20 on; the head leans 12 px right and stands 16 px off.
  EXPECT_EQ(got["pins_at_20"], "[1,1,1] [1,1,1] [360,360,362] 388 100");
  // This is the exponential ease after one of 16 steps: 16 - 16 * 2^-9.375, about 15.98. At step
  // 16 the exponent is 0 and the offset becomes exactly 0.
  EXPECT_NEAR(std::stod(got["offset_at_1"]), 16 - 16 * std::pow(2, 10 * (1.0 / 16 - 1)), 1e-9);
  EXPECT_EQ(got["pin_sounds"], "3") << ::testing::PrintToString(MapWorld_Calls(s.w, "scr_sfx_play"));
  EXPECT_EQ(got["landed"], "[0,0,0] [16,16,16]");
  EXPECT_EQ(got["hover"], "21");  // both boxes hold the mouse: the higher index
  EXPECT_EQ(got["click"], "1quests scr_calendar_get_quest_n(1) scr_calendar_quest_expand(4)");
  EXPECT_EQ(got["board"], "1");  // an active quest board: nothing
  EXPECT_EQ(got["closed"], "closed00");
}

// ---- the pin list -----------------------------------------------------------------------------------

TEST(MapPins, AddRemoveAndQuestObjectives) {
  MapScreenWorld s;
  std::map<std::string, std::string> got;
  s.build = [&](const CScriptFrame& f) {
    for (int d = 0; d < 5; ++d) MapWorld_AddDest(f, d, 10.0 * d, 20, 0);
    // Places 3 and 4 exist only to be refused: one is hidden and the other removed, and a pin must
    // be skipped for either.
    f.Of(Screen_Map(f), t_dest_hidden)[3] = CValue(true);
    f.Of(Screen_Map(f), mv_dest_exists)[4] = CValue(false);
    const CValue cal = Screen_Child(f, "obj_ms_calendar");
    // The slots are crossed on purpose: slot 0 holds quest 1's colour 111 and slot 1 holds quest
    // 0's colour 222. A lookup by slot instead of by quest would swap the expected colours.
    f.Of(cal, t_quest_color)[0] = CValue(111);
    f.Of(cal, t_quest_color)[1] = CValue(222);
    f.Of(cal, t_quest_color_id)[0] = CValue(1);
    f.Of(cal, t_quest_color_id)[1] = CValue(0);
    auto add = [&](double d, CValue q = CValue()) { f.Call(qxl_Script_scr_map_add_pin, {CValue(d), q}); };
    auto state = [&] {
      // In order: the number of pins, then each pin's place, quest and angle, and last the number
      // of pins per place. The last list is indexed by place and reaches only as far as the
      // highest place pinned so far.
      return T(S(f, mv_pins)) + " " + T(S(f, t_pin_dest)) + " " + T(S(f, mv_pin_id)) + " " + T(S(f, t_pin_angle)) +
             " " + T(M(f, t_dest_pins));
    };
    const int p = 0, b = 1;
    // Pins on one place fan out by 45 degrees in the order they are added, so these three stand at
    // 0, -45 and -90. The pin on the other place starts again at 0.
    add(p, CValue(0));
    add(p, CValue(1));
    add(p, CValue(0));
    add(b);  // no quest index: quest 0, its colour
    got["three"] = state() + " " + T(S(f, mv_pin_color));
    // Pins 0 and 2 both match place 0 and quest 0. Removing the later one leaves the first pin's
    // angle alone and closes the gap by moving the pin of place 1 down to index 2.
    f.Call(qxl_Script_scr_map_remove_pin, {CValue(p), CValue(0)});  // the later duplicate goes
    got["removed"] = state() + " " + T(S(f, mv_pin_draw)) + " " + T(S(f, t_pin_tween_t));
    f.Call(qxl_Script_scr_map_remove_pin, {CValue(2), CValue(0)});
    got["missing"] = state();
    add(3, CValue(0));
    add(4, CValue(0));
    add(-1, CValue(0));
    got["skipped"] = T(S(f, mv_pins));
    f.Call(qxl_Script_scr_map_add_pins_from_quest_obj, {CValue(-1), CValue(1)});
    // An array without entries must add nothing, just as the index -1 in the call before it.
    f.Call(qxl_Script_scr_map_add_pins_from_quest_obj,
           {f.Call(mfn_array_create, {CValue(0)}), CValue(1)});
    got["none"] = T(S(f, mv_pins));
    // This pin goes into index 3, over the entry left behind by the removal, so the count and not
    // the array's length decides where a new pin is written.
    f.Call(qxl_Script_scr_map_add_pins_from_quest_obj, {CValue(2), CValue(1)});
    // Bad input from a loaded quest log: outside the map, a quest without a colour.
    add(9, CValue(0));
    add(2.5, CValue(0));
    add(2, CValue(7));
    got["bad"] = state() + " " + T(S(f, mv_pin_color));
  };
  ASSERT_EQ(s.Run(1), "");
  EXPECT_EQ(got["three"], "4 [0,0,0,1] [0,1,0,0] [0,-45,-90,0] [3,1] [222,111,222,222]");
  // The count drops to 3 but the arrays keep four entries, and the last is a leftover of the moved
  // pin. Only the first `pins` entries are valid. The three live pins are shown at rest, with
  // their tween counter at 16.
  EXPECT_EQ(got["removed"], "3 [0,0,1,1] [0,1,0,0] [0,-45,0,0] [2,1] [1,1,1,0] [16,16,16,0]");
  EXPECT_EQ(MapWorld_Lines(s.w, "---no pin found to remove, dest: 2"), 1u);
  // "missing" holds only the state, while "removed" goes on with the draw flags and tween
  // counters, so the comparison is cut to the shorter text. A failed removal must leave the list
  // as it was.
  EXPECT_EQ(got["missing"], got["removed"].substr(0, got["missing"].size()));
  EXPECT_EQ(Starting(s.w, "scr_sfx_play(44, 0, 0)"), 2u);  // one per removal call, found or not
  EXPECT_EQ(got["skipped"], "3");  // hidden, removed, -1
  EXPECT_EQ(got["none"], "3");
  EXPECT_EQ(MapWorld_Lines(s.w, "---pin skipped, destination outside the map: 9"), 1u);
  EXPECT_EQ(MapWorld_Lines(s.w, "---pin skipped, destination outside the map: 2.5"), 1u);
  EXPECT_EQ(MapWorld_Lines(s.w, "---quest has no colour, pin takes quest 0's: 7"), 1u);
  // [2] added by one index (quest 1), then the colourless quest 7 with quest 0's colour.
  EXPECT_EQ(got["bad"], "5 [0,0,1,2,2] [0,1,0,1,7] [0,-45,0,0,-45] [2,1,2] [222,111,222,111,222]");
}

// An objective may name several places in an array. The places are deliberately out of order, 2
// before 0, so that the expected list shows the array's order and not a sorted one. Removing with
// the same array must then empty the list and both places' counts.
TEST(MapPins, ArraysAddInOrderAndRemoveEach) {
  MapScreenWorld s;
  std::map<std::string, std::string> got;
  s.build = [&](const CScriptFrame& f) {
    for (int d = 0; d < 3; ++d) MapWorld_AddDest(f, d, 10.0 * d, 20, 0);
    const CValue cal = Screen_Child(f, "obj_ms_calendar");
    f.Of(cal, t_quest_color)[0] = CValue(5);
    f.Of(cal, t_quest_color_id)[0] = CValue(0);
    f.Of(cal, t_quest_color_id)[1] = CValue(0);
    // The array is created with two entries, both 2, and then filled with 2 and 0.
    CValue pair = f.Call(mfn_array_create, {CValue(2), CValue(2)});
    pair[0] = CValue(2);
    pair[1] = CValue(0);
    f.Call(qxl_Script_scr_map_add_pins_from_quest_obj, {pair, CValue(1)});
    got["added"] = T(S(f, t_pin_dest)) + " " + T(S(f, mv_pin_id));
    f.Call(qxl_Script_scr_map_remove_pins_from_quest_obj, {pair, CValue(1)});
    got["removed"] = T(S(f, mv_pins)) + " " + T(M(f, t_dest_pins)[0]) + T(M(f, t_dest_pins)[2]);
  };
  ASSERT_EQ(s.Run(1), "");
  EXPECT_EQ(got["added"], "[2,0] [1,1]");
  EXPECT_EQ(got["removed"], "0 00");
}

// ---- the step's spine ------------------------------------------------------------------------------

TEST(MapScreenStep, EdgesCountersClosingPromptsAndDebugKeys) {
  MapScreenWorld s;
  std::map<std::string, std::string> got;
  CValue prompt;
  s.build = [&](const CScriptFrame& f) {
    MapWorld_AddDest(f, 0, 100, 100, 0);
    MapWorld_AddDest(f, 1, 10, 50, 0);
    f.Of(Screen_Map(f), t_dest_hidden)[1] = CValue(true);
    SetM(f, mv_show, CValue(true));
    SetM(f, mv_mode, CValue("choose"));
  };
  auto inside = [&](const CScriptFrame& f) {
    // The first digit says whether the pointer counts as inside the map, the second whether the
    // calendar button is active. "01" is thus outside, with an active button.
    return T(M(f, mv_inside_map)) + T(map_kit::Field(M(f, mv_calendar_button), mv_active));
  };
  // The left pointer edge: 240 with a left panel, map_x in "quest_preview".
  s.pre[1] = [&](const CScriptFrame&) { s.in.leftPanel = true, Point(239, 50); };
  // Steps 1 and 2 test both sides of the edge: 239 is still outside and 240 is the first x inside.
  // Step 3 then shows that x 100 counts as inside in "quest_preview", even with the panel open.
  s.post[1] = [&](const CScriptFrame& f) { got["panel_239"] = inside(f); };
  s.pre[2] = [&](const CScriptFrame&) { s.in.leftPanel = true, Point(240, 50); };
  s.post[2] = [&](const CScriptFrame& f) { got["panel_240"] = inside(f); };
  s.pre[3] = [&](const CScriptFrame& f) {
    s.in.leftPanel = true, Point(100, 50);
    SetM(f, mv_mode, CValue("quest_preview"));
  };
  s.post[3] = [&](const CScriptFrame& f) { got["preview_100"] = inside(f); };
  s.pre[4] = [&](const CScriptFrame& f) {
    // The left panel is not set in this step, so it is the active calendar that keeps x 239
    // outside the map.
    Point(239, 50);
    SetM(f, mv_mode, CValue("choose"));
    f.Of(Screen_Child(f, "obj_ms_calendar"), mv_active) = CValue(true);
  };
  s.post[4] = [&](const CScriptFrame& f) { got["calendar_239"] = inside(f); };
  s.pre[5] = [&](const CScriptFrame& f) {
    f.Of(Screen_Child(f, "obj_ms_calendar"), mv_active) = CValue(false);
    // Each counter starts just short of its end. The pen's moves by a quarter to 4.75 and then
    // stops at 5, while the other two pass their end in this step and start again at 0.
    SetM(f, mv_pen_marker_ii, CValue(4.5));
    SetM(f, mv_dest_selectable_ii, CValue(4.9));
    SetM(f, mv_path_bg_sprite_hovered_ii, CValue(3.9));
  };
  s.post[5] = [&](const CScriptFrame& f) {
    got["counters"] = T(M(f, mv_pen_marker_ii)) + " " + T(M(f, mv_dest_selectable_ii)) + " " +
                      T(M(f, mv_path_bg_sprite_hovered_ii));
  };
  s.post[7] = [&](const CScriptFrame& f) { got["pen_7"] = T(M(f, mv_pen_marker_ii)); };
  // The right top button closes the map before the fade of that frame.
  s.pre[8] = [&](const CScriptFrame& f) {
    s.in.rightClicked = true;
    SetM(f, mv_path_fade, CValue(true));
    SetM(f, mv_path_fade_t, CValue(10));
  };
  s.post[8] = [&](const CScriptFrame& f) {
    // The fade counter still reads the 10 set before the step. Had the fade run before the close,
    // it would have moved on.
    got["closed"] = T(M(f, mv_show)) + " " + T(M(f, mv_path_fade_t)) + " " + std::to_string(Count(s.w, "scr_map_close"));
  };
  s.pre[9] = [&](const CScriptFrame& f) {
    // Step 8 closed the map, so it has to be shown again before the prompt's answer can be tested.
    SetM(f, mv_show, CValue(true));
    // The same prompt with the answer "yes" serves two steps. Under the mode "other" the answer
    // must not leave the place, and only the change to "leave_now" before step 10 makes it do so.
    prompt = Screen_Make(f, "obj_ms_prompt");
    f.Of(prompt, t_choice) = CValue("yes");
    SetM(f, mv_prompt, prompt);
    SetM(f, mv_prompt_mode, CValue("other"));
  };
  s.post[9] = [&](const CScriptFrame&) { got["other_yes"] = std::to_string(Count(s.w, "scr_leave_dest")); };
  s.pre[10] = [&](const CScriptFrame& f) { SetM(f, mv_prompt_mode, CValue("leave_now")); };
  s.post[10] = [&](const CScriptFrame& f) {
    std::string order;
    // The list covers the run so far, so its first scr_map_close is the one from step 8. Step 10
    // adds the leave call followed by its own close, in that order.
    for (const std::string& c : s.w.calls) {
      if (c.rfind("scr_leave_dest", 0) == 0 || c.rfind("scr_map_close", 0) == 0) order += c + ";";
    }
    got["leave"] = order;
    f.Call(fn_instance_destroy, {prompt});
    SetM(f, mv_show, CValue(true));
    Screen_Key(f, 18, true);  // Alt and H, down in step 11 (no debug commands) and 13
    Screen_Key(f, 72, true);
  };
  auto hoverHidden = [&](const CScriptFrame& f) {
    // The cursor goes exactly onto hidden place 1, at 5 + the view's x + 10. The gamepad is needed
    // here because the mouse does not hover hidden places.
    s.in.pad = true;
    SetM(f, mv_gp_cursor_x, CValue(5 + N(M(f, mv_grid_pos_x)) + 10));
    SetM(f, mv_gp_cursor_y, CValue(50));
  };
  s.pre[11] = hoverHidden;
  s.post[11] = [&](const CScriptFrame& f) {
    // The place is hovered (1) and still no hide call is made (0), so what stops the keys here is
    // the missing debug permission and not a missed hover.
    got["no_debug"] = std::to_string(Count(s.w, "scr_map_dest_hide")) + T(M(f, mv_dest_hovered));
    // H goes up after step 11 and down again after step 12, so that step 13 sees a new press. Alt
    // is not released in between.
    Screen_Key(f, 72, false);
  };
  s.post[12] = [&](const CScriptFrame& f) { Screen_Key(f, 72, true); };
  s.pre[13] = [&](const CScriptFrame& f) {
    hoverHidden(f);
    Global(var_DEBUG_COMMANDS) = CValue(true);
  };
  s.post[13] = [&](const CScriptFrame& f) {
    // The order matters: the first call shows the hidden place and the second hides it again, so
    // the flag ends at 1. In the other order the place would end up shown.
    std::string calls;
    for (const std::string& c : MapWorld_Calls(s.w, "scr_map_dest_hide")) calls += c + ";";
    got["debug"] = calls + T(map_kit::Field(Screen_Map(f), t_dest_hidden)[1]);
  };
  ASSERT_EQ(s.Run(13), "");
  EXPECT_EQ(got["panel_239"], "00");
  EXPECT_EQ(got["panel_240"], "10");
  EXPECT_EQ(got["preview_100"], "10");
  EXPECT_EQ(got["calendar_239"], "01");
  EXPECT_EQ(got["counters"], "4.75 0 0");  // the selectable and road-hover frames wrap
  EXPECT_EQ(got["pen_7"], "5");            // stops at iis - 1 (six frames)
  EXPECT_EQ(got["closed"], "0 10 1");
  EXPECT_EQ(got["other_yes"], "0");
  EXPECT_EQ(got["leave"], "scr_map_close();scr_leave_dest(undefined);scr_map_close();");
  EXPECT_EQ(got["no_debug"], "01");
  // Alt+H shows every hidden place, then H hides the hovered one again.
  EXPECT_EQ(got["debug"], "scr_map_dest_hide(1, 0);scr_map_dest_hide(1, 1);1");
}

// ---- the view ------------------------------------------------------------------------------------

TEST(MapScreenView, DragPanBoundsCullingAndTheCentredCursor) {
  MapScreenWorld s;
  std::map<std::string, std::string> got;
  s.build = [&](const CScriptFrame& f) {
    // With the view at (-100, -50), the position set before step 13, the visible part runs from x
    // 100 to 569 and from y 50 to 249. Places 0 and 5 sit on its corners, and places 1 and 2 lie
    // one pixel beyond its right and bottom edge.
    const double places[][2] = {{100, 50}, {570, 60}, {300, 250}, {300, 100}, {310, 100}, {569, 249}};
    for (int d = 0; d < 6; ++d) MapWorld_AddDest(f, d, places[d][0], places[d][1], 0);
    f.Of(Screen_Map(f), t_dest_hidden)[3] = CValue(true);
    f.Of(Screen_Map(f), mv_dest_exists)[4] = CValue(false);
    SetM(f, mv_show, CValue(true));
    SetM(f, mv_grid_pos_x, CValue(0));
    SetM(f, mv_grid_pos_y, CValue(0));
  };
  auto grid = [&](const CScriptFrame& f) {
    // The drag flag follows y without a space: "10,-51" means x 10, y -5 and dragging, while
    // "10,-50" is the same view with no drag.
    return T(M(f, mv_grid_pos_x)) + "," + T(M(f, mv_grid_pos_y)) + T(M(f, mv_dragging));
  };
  auto at = [&](int n, double x, double y, bool press, bool held) {
    // The coordinates and buttons are copied into the hook because it runs long after this call
    // has returned. References to the parameters would dangle by then.
    s.pre[n] = [&, x, y, press, held](const CScriptFrame&) {
      Point(x, y);
      s.in.lpress = press;
      s.in.lheld = held;
    };
    s.post[n] = [&, n](const CScriptFrame& f) { got[std::to_string(n)] = grid(f); };
  };
  // From the press at (100, 100) to (110, 95) the pointer moves by 10 and -5, and the view moves
  // by the same amount. Step 4 releases the button off the map, and the drag flag stays set until
  // the pointer is back inside in step 5.
  at(1, 100, 100, true, true);
  at(2, 110, 95, false, true);
  at(3, 2, 150, false, true);  // off the map: the drag pauses
  at(4, 2, 150, false, false);
  at(5, 120, 100, false, false);  // back inside, released: the drag ends
  at(6, 100, 100, true, true);
  // The hook already stored for the step is copied into the new one before the assignment replaces
  // it, so the pointer and buttons set by `at` still apply. The same pattern is used for the steps
  // after this one.
  s.pre[6] = [&, f6 = s.pre[6]](const CScriptFrame& f) {
    f6(f);
    Screen_Make(f, "obj_ms_prompt");
  };
  at(7, 100, 100, true, true);
  s.pre[7] = [&, f7 = s.pre[7]](const CScriptFrame& f) {
    f7(f);
    // The prompt from step 6 would go on blocking the drag. It has to go first, so that step 7
    // tests the top button alone.
    f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_ms_prompt")});
    s.in.topHover = true;
  };
  at(8, 100, 100, true, true);
  s.pre[8] = [&, f8 = s.pre[8]](const CScriptFrame& f) {
    f8(f);
    // The folding flag would outlast this step, as it is a field of the sheet and not part of the
    // input. Step 9 clears it again and shows that the same press then starts a drag.
    f.Of(Screen_Sheet(f), mv_tweening) = CValue(true);
  };
  at(9, 100, 100, true, true);
  s.pre[9] = [&, f9 = s.pre[9]](const CScriptFrame& f) {
    f9(f);
    f.Of(Screen_Sheet(f), mv_tweening) = CValue(false);
  };
  // With the gamepad in use the drag is handled off the map as well.
  for (const auto& [n, x] : {std::pair{10, 700.0}, std::pair{11, -2000.0}}) {
    // x serves as both coordinates. The pointer jumps 600 px down and to the right, then 2700 px
    // back, far enough to reach the bounds on both axes in one step each.
    at(n, x, x, false, true);
    s.pre[n] = [&, g = s.pre[n]](const CScriptFrame& f) {
      g(f);
      s.in.pad = true;
    };
  }
  s.pre[12] = [&](const CScriptFrame&) {
    s.in.pad = true;
    s.in.held = {"right_up", "right_left"};
    // Half deflection gives 5 * 0.5 = 2.5 px: y goes from -632 to -629.5 and is stored as -630.
    // The held direction "right_left" has no reading set and moves by the full 5 px, from -810 to
    // -805.
    s.in.value = {{"right_up", -0.5}};
  };
  s.post[12] = [&](const CScriptFrame& f) { got["pan"] = grid(f); };
  s.pre[13] = [&](const CScriptFrame& f) {
    SetM(f, mv_grid_pos_x, CValue(-100));
    SetM(f, mv_grid_pos_y, CValue(-50));
  };
  s.post[13] = [&](const CScriptFrame& f) { got["cull"] = T(M(f, mv_dest_draw)); };
  // This press starts a focus tween onto place 0. Its 60 steps are 14 to 73, so step 40 falls in
  // the middle of it and step 73 is the last.
  s.pre[14] = [&](const CScriptFrame&) {
    s.in.pad = true;
    s.in.pressed = {"action"};
  };
  for (int n = 15; n <= 75; ++n) s.pre[n] = [&](const CScriptFrame&) { s.in.pad = true; };
  auto cursor = [&](const CScriptFrame& f) {
    // Place 0 is at (100, 50), so its marker is at (5 + x + 100, y + 50) for the view (x, y). The
    // cursor has to follow the marker while the view is still moving, not only once it has
    // stopped.
    const bool on = N(M(f, mv_gp_cursor_x)) == 5 + N(M(f, mv_grid_pos_x)) + 100 &&
                    N(M(f, mv_gp_cursor_y)) == N(M(f, mv_grid_pos_y)) + 50;
    return std::string(on ? "on" : "off") + T(M(f, mv_gp_center_cursor)) + T(M(f, mv_mf_tweening));
  };
  s.post[40] = [&](const CScriptFrame& f) { got["cursor_40"] = cursor(f); };
  s.post[73] = [&](const CScriptFrame& f) { got["cursor_73"] = cursor(f); };
  ASSERT_EQ(s.Run(73), "");
  EXPECT_EQ(got["1"], "0,01");
  EXPECT_EQ(got["2"], "10,-51");  // follows the interface pointer one to one, bounded at the top
  EXPECT_EQ(got["3"], "10,-51");
  EXPECT_EQ(got["4"], "10,-51");
  EXPECT_EQ(got["5"], "10,-50");
  EXPECT_EQ(got["6"], "10,-50");  // a prompt
  EXPECT_EQ(got["7"], "10,-50");  // a top button under the pointer
  EXPECT_EQ(got["8"], "10,-50");  // a fold
  EXPECT_EQ(got["9"], "10,-51");
  EXPECT_EQ(got["10"], "240,01");     // at most 240 px left of the map; never above it
  EXPECT_EQ(got["11"], "-810,-6321");  // never beyond its right and bottom edges
  EXPECT_EQ(got["pan"], "-805,-6300");  // up raises y by 5 x |value|, left raises x
  // In: at left/top, at left + 469 / top + 199. Out: at left + 470, top + 200, hidden, removed.
  EXPECT_EQ(got["cull"], "[1,0,0,0,0,1]");
  EXPECT_EQ(got["cursor_40"], "on11");
  EXPECT_EQ(got["cursor_73"], "on00");
}

// ---- hover and the gamepad cursor ------------------------------------------------------------------

TEST(MapScreenHover, MarkersLabelsCursorTooltipsAndHighlights) {
  MapScreenWorld s;
  std::map<std::string, std::string> got;
  double labelRight = 0, labelBottom = 0;
  s.build = [&](const CScriptFrame& f) {
    // Places 1 and 2 are only 4 px and 2 px apart, so their 8 x 6 boxes overlap and a single
    // pointer position can lie in both.
    const double places[][2] = {{100, 100}, {200, 100}, {204, 102}, {300, 100}, {150, 150}};
    for (int d = 0; d < 5; ++d) MapWorld_AddDest(f, d, places[d][0], places[d][1], 0);
    // Roads 0 and 1 end at place 0, the current one, while road 2 joins two other places. Hovering
    // place 2 therefore lights the first two and leaves the third dark.
    MapWorld_AddRoad(f, 0, 0, 1, {100, 100, 200, 100});
    MapWorld_AddRoad(f, 1, 2, 0, {204, 102, 100, 100});
    MapWorld_AddRoad(f, 2, 3, 4, {300, 100, 150, 150});
    f.Of(Screen_Map(f), t_dest_hidden)[3] = CValue(true);
    // Place 4 becomes the festival's place, which is why its tooltip carries the line about the
    // festival's start.
    f.Of(Screen_Map(f), mv_special_dest)[0] = CValue(4);
    SetM(f, mv_show, CValue(true));
    SetM(f, mv_mode, CValue("choose"));
    SetM(f, mv_grid_pos_x, CValue(0));
  };
  auto hovered = [&](const CScriptFrame& f) { return T(M(f, mv_dest_hovered)); };
  // The marker of dest i sits at map-screen (5 + x, y); its box is 8 x 6.
  s.pre[1] = [&](const CScriptFrame&) { Point(305, 100); };  // hidden
  s.post[1] = [&](const CScriptFrame& f) { got["hidden"] = hovered(f); };
  s.pre[2] = [&](const CScriptFrame&) { Point(207, 101); };  // both 1 and 2
  s.post[2] = [&](const CScriptFrame& f) {
    got["overlap"] = hovered(f) + " " + T(M(f, mv_road_highlight));
    // The festival's label box from its element, for the next frames.
    const CValue e = Game_CallByName(f, t_quill, {M(f, mv_dest_map_text)[4]});
    const double ty = 150 - 16;  // no icon line, not the current place
    labelRight = N(Game_CallMember(f, e, t_get_right, {CValue(155)})) + 4;
    labelBottom = N(Game_CallMember(f, e, t_get_bottom, {CValue(ty)})) + 4;
  };
  s.pre[3] = [&](const CScriptFrame&) { Point(109, 103); };  // the marker's corner, inclusive
  // The marker's centre is (105, 100), and half of the 8 x 6 box is 4 and 3, so (109, 103) is its
  // outermost point and still counts.
  s.post[3] = [&](const CScriptFrame& f) { got["corner"] = hovered(f); };
  s.pre[4] = [&](const CScriptFrame&) { Point(labelRight, 140); };
  s.post[4] = [&](const CScriptFrame& f) { got["label_right"] = hovered(f); };
  // Half a pixel inside both edges hits the label, while steps 4 and 6 lie exactly on the right
  // and on the bottom edge and miss. A label's far edges are thus exclusive, unlike the marker's.
  s.pre[5] = [&](const CScriptFrame&) { Point(labelRight - 0.5, labelBottom - 0.5); };
  s.post[5] = [&](const CScriptFrame& f) {
    got["label_in"] = hovered(f);
    got["festival"] = MapWorld_Calls(s.w, "scr_tooltip_show").back();
  };
  s.pre[6] = [&](const CScriptFrame&) { Point(labelRight - 0.5, labelBottom); };
  s.post[6] = [&](const CScriptFrame& f) { got["label_bottom"] = hovered(f); };
  s.pre[7] = [&](const CScriptFrame& f) {
    Point(105, 100);
    f.Of(Screen_Child(f, "obj_ms_road"), mv_mode) = CValue("road");
  };
  s.post[7] = [&](const CScriptFrame& f) {
    got["driving"] = hovered(f);
    // The mode is put back at once. Otherwise step 8 would find nothing hovered for this reason
    // and would not test the prompt block.
    f.Of(Screen_Child(f, "obj_ms_road"), mv_mode) = CValue("destination");
  };
  s.pre[8] = [&](const CScriptFrame&) {
    Point(105, 100);
    s.in.promptBlock = true;
  };
  s.post[8] = [&](const CScriptFrame& f) { got["prompt"] = hovered(f); };
  // The gamepad: the cursor snaps onto the hidden place, without a tooltip.
  s.pre[9] = [&](const CScriptFrame& f) {
    s.in.pad = true;
    // The cursor starts 5 px right of and 8 px below the marker of place 3 and has to be pulled to
    // its centre, (305, 100).
    SetM(f, mv_gp_cursor_x, CValue(310));
    SetM(f, mv_gp_cursor_y, CValue(108));
  };
  s.post[9] = [&](const CScriptFrame& f) {
    // The last part counts the calls so far that mention "Place 3". The expected 0 shows that the
    // hidden place was hovered without its name being given away in a tooltip.
    got["snap"] = hovered(f) + " " + T(M(f, mv_gp_cursor_x)) + "," + T(M(f, mv_gp_cursor_y)) + " " +
                  std::to_string(std::count_if(s.w.calls.begin(), s.w.calls.end(), [](const std::string& c) {
                    return c.find("Place 3") != std::string::npos;
                  }));
  };
  s.pre[10] = [&](const CScriptFrame& f) {
    s.in.pad = true;
    s.in.held = {"left", "down"};
    // The cursor starts 1 px from the limits with both directions held, so it would overshoot
    // without a clamp. Together with step 11 this fixes its range as 20 to 450 across and 20 to
    // 180 down.
    SetM(f, mv_gp_cursor_x, CValue(21));
    SetM(f, mv_gp_cursor_y, CValue(179));
  };
  s.post[10] = [&](const CScriptFrame& f) { got["bounds"] = T(M(f, mv_gp_cursor_x)) + "," + T(M(f, mv_gp_cursor_y)); };
  s.pre[11] = [&](const CScriptFrame& f) {
    s.in.pad = true;
    s.in.held = {"right", "up"};
    SetM(f, mv_gp_cursor_x, CValue(449));
    SetM(f, mv_gp_cursor_y, CValue(21));
  };
  s.post[11] = [&](const CScriptFrame& f) { got["bounds2"] = T(M(f, mv_gp_cursor_x)) + "," + T(M(f, mv_gp_cursor_y)); };
  ASSERT_EQ(s.Run(11), "");
  EXPECT_EQ(got["hidden"], "-1");
  EXPECT_EQ(got["overlap"], "2 [1,1,0]");  // the higher index; its road and the current place's
  EXPECT_EQ(got["corner"], "0");
  EXPECT_EQ(got["label_right"], "-1");
  EXPECT_EQ(got["label_in"], "4");
  EXPECT_EQ(got["festival"], "scr_tooltip_show(" + T(CValue(labelRight - 0.5 + 4)) + ", " +
                                 T(CValue(labelBottom - 0.5 + 4)) + ", Place 4, Festival starts on June 28th, none)");
  EXPECT_EQ(got["label_bottom"], "-1");
  EXPECT_EQ(got["driving"], "-1");
  EXPECT_EQ(got["prompt"], "-1");
  EXPECT_EQ(got["snap"], "3 305,100 0");
  EXPECT_EQ(got["bounds"], "20,180");
  EXPECT_EQ(got["bounds2"], "450,20");
}

// ---- the click ---------------------------------------------------------------------------------------

TEST(MapScreenClick, ChoosingRoadsPromptsAndShortClicks) {
  MapScreenWorld s;
  std::map<std::string, std::string> got;
  std::vector<CValue> paths;
  s.build = [&](const CScriptFrame& f) {
    const double places[][2] = {{100, 100}, {200, 100}, {100, 160}, {300, 100}, {100, 40}};
    for (int d = 0; d < 5; ++d) MapWorld_AddDest(f, d, places[d][0], places[d][1], 0);
    // Roads 1 and 2 join the same two places in opposite directions. Choosing place 2 must take
    // road 1, which leaves the current place, with reverse mode off.
    paths.push_back(MapWorld_AddRoad(f, 0, 0, 1, {100, 100, 200, 100}));
    paths.push_back(MapWorld_AddRoad(f, 1, 0, 2, {100, 100, 100, 160}));
    paths.push_back(MapWorld_AddRoad(f, 2, 2, 0, {100, 160, 100, 100}));
    paths.push_back(MapWorld_AddRoad(f, 3, 0, 4, {100, 100, 100, 40}));
    paths.push_back(MapWorld_AddRoad(f, 4, 0, 3, {100, 100, 300, 100}));
    for (int r = 0; r < 5; ++r) f.Of(Screen_Map(f), t_road_name)[r] = CValue(("Road " + std::to_string(r)).c_str());
    // The marking has to come first, as the next lines alter its result: place 4 keeps its mark
    // although its road is removed, and place 3 loses its mark although road 4 still leads there.
    f.Call(qxl_Script_scr_map_set_connected_dests);
    f.Of(Screen_Map(f), mv_road_exists)[3] = CValue(false);  // after the marking: still available
    f.Of(Screen_Map(f), mv_dest_available)[3] = CValue(false);
    SetM(f, mv_show, CValue(true));
    SetM(f, mv_mode, CValue("look"));
    SetM(f, mv_grid_pos_x, CValue(0));
    // A value that is neither "look" nor "road_info", so that the later checks can tell whether a
    // short click changed the mode.
    SetM(f, mv_rl_mode, CValue("elsewhere"));
  };
  s.w.answers["scr_road_calc_est_time_of_arrival"] = [](const CScriptFrame&) { return CValue("Tue 14:00"); };
  auto choice = [&](const CScriptFrame& f) {
    // The chosen path is given as the index of its road, since the path's own id is not known in
    // advance. After it come the chosen place, the reverse flag, the road controller's road and
    // the pointer frame.
    std::string path = "-1";
    for (size_t r = 0; r < paths.size(); ++r) {
      if (M(f, mv_path_selected) == paths[r]) path = "road" + std::to_string(r);
    }
    return path + " " + T(M(f, mv_dest_selected)) + " " + T(M(f, mv_reverse_mode)) + " " +
           T(map_kit::Field(Screen_Child(f, "obj_ms_road"), mv_road_id)) + " " +
           T(map_kit::Field(Screen_Child(f, "obj_ms_input"), t_mouse_ii));
  };
  auto click = [&](int n, int d) {
    const double places[][2] = {{100, 100}, {200, 100}, {100, 160}, {300, 100}, {100, 40}};
    s.pre[n] = [&, d, places](const CScriptFrame& f) {
      Point(5 + places[d][0], places[d][1]);
      s.in.lpress = true;
      // The pointer frame is cleared before the step, so a 1 read afterwards was set by this very
      // step and is not left over from the one before.
      f.Of(Screen_Child(f, "obj_ms_input"), t_mouse_ii) = CValue(0);
    };
    s.post[n] = [&, n](const CScriptFrame& f) { got[std::to_string(n)] = choice(f); };
  };
  click(1, 1);  // "look": nothing
  click(2, 3);  // not available: only the pointer frame
  // The mode changes only before step 2, so step 1 still clicks in "look". From here on the map
  // stays in "choose" for the rest of the run.
  s.pre[2] = [&, g = s.pre[2]](const CScriptFrame& f) {
    SetM(f, mv_mode, CValue("choose"));
    g(f);
  };
  click(3, 0);  // the current place
  click(4, 2);  // out and in: the outgoing road
  click(5, 4);  // its road was removed
  click(6, 1);
  s.pre[6] = [&, g = s.pre[6]](const CScriptFrame& f) {
    SetM(f, mv_from_exit_sign, CValue(true));
    g(f);
  };
  s.post[6] = [&, g = s.post[6]](const CScriptFrame& f) {
    g(f);
    got["legend"] = T(M(f, mv_legend_title)) + " " + T(M(f, mv_legend_est_time));
    const std::vector<std::string> prompts = MapWorld_Calls(s.w, "scr_create_prompt");
    // Only the title and the question are compared. What follows them in the call is left out, and
    // the count makes sure there was exactly one prompt.
    const std::string asked = "scr_create_prompt(Leave now, Do you want to leave immediately?, ";
    got["prompt"] = std::to_string(prompts.size()) + (prompts.size() == 1 && prompts[0].rfind(asked, 0) == 0 ? " asked " : " ") +
                    T(M(f, mv_prompt_mode));
    // The first choice falls in step 4, so by the end of step 6 the call has been made three
    // times, once per step.
    got["gas"] = std::to_string(Count(s.w, "scr_gas_meter_hl_on"));
  };
  // Short clicks on empty map: held 6 steps then released counts, 7 does not.
  auto hold = [&](int from, int steps) {
    // The button is held for `steps` steps and released in the next one. The first hold covers
    // steps 7 to 12 with the release in 13, the second steps 14 to 20 with the release in 21.
    for (int n = from; n < from + steps; ++n) {
      s.pre[n] = [&](const CScriptFrame&) {
        Point(300, 180);
        s.in.lheld = true;
      };
    }
    s.pre[from + steps] = [&](const CScriptFrame&) {
      Point(300, 180);
      s.in.lrelease = true;
    };
  };
  hold(7, 6);
  s.post[13] = [&](const CScriptFrame& f) {
    got["short"] = T(M(f, mv_rl_mode));
    SetM(f, mv_rl_mode, CValue("elsewhere"));
  };
  hold(14, 7);
  // The mode must still be the one set after step 13, and the cancel counter must be back at 0
  // although the hold was too long to count as a click.
  s.post[21] = [&](const CScriptFrame& f) { got["long"] = T(M(f, mv_rl_mode)) + T(M(f, mv_rl_cancel_t)); };
  ASSERT_EQ(s.Run(21), "");
  EXPECT_EQ(got["1"], "-1 -1 0 undefined 0");
  EXPECT_EQ(got["2"], "-1 -1 0 undefined 1");
  EXPECT_EQ(got["3"], "-1 -1 0 undefined 0");
  EXPECT_EQ(got["4"], "road1 2 0 1 1");
  EXPECT_EQ(got["5"], "road3 4 0 1 1");  // chosen, but the road controller keeps road 1
  EXPECT_EQ(got["6"], "road0 1 0 0 1");
  EXPECT_EQ(got["legend"], "Road 0 to: Tue 14:00");
  EXPECT_EQ(got["prompt"], "1 asked leave_now");  // only with from_exit_sign
  EXPECT_EQ(got["gas"], "3");  // every frame from the first choice on
  EXPECT_EQ(got["short"], "road_info");
  EXPECT_EQ(got["long"], "elsewhere0");
}

// ---- the legends -----------------------------------------------------------------------------------

TEST(MapScreenLegends, GamepadModeRowsHitBoxesAndEyes) {
  MapScreenWorld s;
  s.w.icons = MapWorld_GameIcons();  // nine rows on the map
  std::map<std::string, std::string> got;
  s.build = [&](const CScriptFrame& f) {
    MapWorld_AddDest(f, 0, 100, 100, 0);
    // A real opening is used instead of setting the show flag, because it is the opening that sets
    // the flag under which the first shoulder press is ignored.
    f.Call(qxl_Script_scr_map_open, {CValue("choose")});
  };
  auto mode = [&](const CScriptFrame& f) {
    // The gamepad mode and the expanded flag run together, then comes the selected row: "legend1
    // 8" is the legend mode, expanded, on row 8.
    return T(M(f, mv_gp_mode)) + T(M(f, mv_ic_legend_expanded)) + " " + T(M(f, mv_gp_legend_y));
  };
  s.pre[1] = [&](const CScriptFrame&) { s.in.pad = true, s.in.pressed = {"lb"}; };  // the opening frame
  s.post[1] = [&](const CScriptFrame& f) { got["opening"] = mode(f); };
  s.pre[2] = [&](const CScriptFrame&) { s.in.pad = true, s.in.pressed = {"rb"}; };
  s.post[2] = [&](const CScriptFrame& f) { got["enter"] = mode(f) + " " + std::to_string(Starting(s.w, "scr_sfx_play(42")); };
  // Ten presses for nine rows, numbered 0 to 8: the last two must not move the selection past row
  // 8. The ten presses upwards afterwards test the other end in the same way.
  for (int n = 3; n <= 12; ++n) s.pre[n] = [&](const CScriptFrame&) { s.in.pad = true, s.in.pressed = {"down"}; };
  s.post[12] = [&](const CScriptFrame& f) { got["down"] = mode(f); };
  for (int n = 13; n <= 22; ++n) s.pre[n] = [&](const CScriptFrame&) { s.in.pad = true, s.in.pressed = {"up"}; };
  s.post[22] = [&](const CScriptFrame& f) { got["up"] = mode(f); };
  s.pre[23] = [&](const CScriptFrame&) { s.in.pad = true, s.in.pressed = {"cancel"}; };
  s.post[23] = [&](const CScriptFrame& f) {
    got["leave"] = mode(f);
    // The legend is opened by hand, and its y is set to the expanded position as well, so that it
    // does not slide during the hit tests below.
    SetM(f, mv_ic_legend_expanded, CValue(true));
    SetM(f, mv_ic_legend_y, M(f, mv_ic_legend_y_expanded));
  };
  // The icon legend's box (x 395..465, y 83..195) rises by rl_h = 24, its bottom by 25.
  const std::tuple<int, double, bool> box[] = {{24, 168, true}, {25, 169, true}, {26, 193, false}, {27, 194, false}};
  for (const auto& [n, y, roadLegend] : box) {
    // A 0 means that the legend covers the point. With the road legend open the last covered y is
    // 168, without it 193, so the bottom edge moves by 25. The loop's names are copied by `y = y`
    // because C++17 lambdas cannot capture structured bindings directly.
    s.pre[n] = [&, y = y, roadLegend = roadLegend](const CScriptFrame& f) {
      SetM(f, mv_rl_expanded, CValue(roadLegend));
      SetM(f, mv_rl_y, M(f, roadLegend ? mv_rl_y_expanded : mv_rl_y_collapsed));
      Point(396, y);
    };
    s.post[n] = [&, n = n](const CScriptFrame& f) { got[std::to_string(n)] = T(M(f, mv_inside_map)); };
  }
  // Row 0's eye: centre (395 + 7 + 12, 58 + 7), a 10 px square.
  s.pre[28] = [&](const CScriptFrame& f) {
    SetM(f, mv_rl_expanded, CValue(true));
    SetM(f, mv_rl_y, M(f, mv_rl_y_expanded));
    Point(414, 65);
    s.in.lpress = true;
    // Read in the same hook that sets the press, so this is the state just before the click is
    // handled.
    got["eye_before"] = T(M(f, mv_ic_legend_icon_active)[0]);
  };
  s.post[28] = [&](const CScriptFrame& f) {
    // The icon's flag has gone from 0 to 1 and the pointer has frame 1. The last number shows that
    // the text for the eye's tooltip was asked for once.
    got["eye"] = T(M(f, mv_ic_legend_icon_active)[0]) + T(map_kit::Field(Screen_Child(f, "obj_ms_input"), t_mouse_ii)) +
                 " " + std::to_string(Starting(s.w, "scr_menu_text_get(map_eye_icon_title)"));
  };
  ASSERT_EQ(s.Run(28), "");
  EXPECT_EQ(got["opening"], "normal0 0");  // the press that opened the map is ignored
  EXPECT_EQ(got["enter"], "legend1 0 1");
  EXPECT_EQ(got["down"], "legend1 8");  // stops at the last row
  EXPECT_EQ(got["up"], "legend1 0");    // and at the first
  EXPECT_EQ(got["leave"], "normal0 0");
  EXPECT_EQ(got["24"], "0");
  EXPECT_EQ(got["25"], "1");  // one pixel higher than the plain shift
  EXPECT_EQ(got["26"], "0");
  EXPECT_EQ(got["27"], "1");
  EXPECT_EQ(got["eye_before"], "0");
  EXPECT_EQ(got["eye"], "11 1");
  // One rebuild at the opening, one for the eye.
  EXPECT_EQ(MapWorld_Lines(s.w, "scr_map_dests_update_icon_string called"), 2u);
}

// ---- the labels ------------------------------------------------------------------------------------

TEST(MapScreenLabels, MarkupOfPlacesInView) {
  MapScreenWorld s;
  std::map<std::string, std::string> got;
  const std::string gas = "[region,gas][spr_icon_gas_small,1] [/region]";
  s.build = [&](const CScriptFrame& f) {
    // Place 3 at x 1000 lies outside the view, so its label must not be rebuilt and keeps the text
    // set below.
    const double places[][2] = {{100, 100}, {200, 100}, {300, 100}, {1000, 100}};
    for (int d = 0; d < 4; ++d) MapWorld_AddDest(f, d, places[d][0], places[d][1], 0);
    // A name in mixed case, so that the capitals in the expected label can only come from the
    // markup. Place 1 is the one place here with a road from the current place, and only its label
    // gets capitals and brackets.
    f.Of(Screen_Map(f), mv_dest_name)[1] = CValue("Birch Hollow");
    MapWorld_AddRoad(f, 0, 0, 1, {100, 100, 200, 100});
    f.Call(qxl_Script_scr_map_set_connected_dests);
    f.Of(Screen_Map(f), mv_dest_icon_string)[2] = CValue(gas.c_str());
    f.Of(Screen_Map(f), mv_dest_map_text)[3] = CValue("old");
    SetM(f, mv_show, CValue(true));
    SetM(f, mv_grid_pos_x, CValue(0));
  };
  s.post[1] = [&](const CScriptFrame& f) {
    for (int d = 0; d < 4; ++d) got[std::to_string(d)] = T(M(f, mv_dest_map_text)[d]);
    // This test sets no icons for place 1, so the string is read back and used in the expected
    // label. The check covers where the icons go and not what they are.
    got["icons1"] = T(M(f, mv_dest_icon_string)[1]);
  };
  ASSERT_EQ(s.Run(1), "");
  const std::string head = "[fa_center][fa_top][fnt_debug_small]";
  EXPECT_EQ(got["0"], head + "Place 0\n");
  EXPECT_EQ(got["1"], head + "[[ BIRCH HOLLOW ]\n" + got["icons1"]);
  EXPECT_EQ(got["2"], head + "Place 2\n" + gas);
  EXPECT_EQ(got["3"], "old");  // out of view: kept
}

// A label with two icon regions is built in step 1 and scanned for a pointer position over each.
// Steps 2 and 3 then point at one icon after the other. The positions are searched for and not
// fixed, so the test does not depend on the font's measurements.
TEST(MapScreenLabels, TheIconUnderThePointerLights) {
  MapScreenWorld s;
  s.w.icons = MapWorld_GameIcons();
  std::map<std::string, std::string> got;
  std::map<std::string, std::pair<double, double>> spot;  // a pointer position over each icon
  CValue element;
  s.build = [&](const CScriptFrame& f) {
    MapWorld_AddDest(f, 0, 100, 100, 0);
    MapWorld_AddDest(f, 1, 300, 100, 0);
    f.Of(Screen_Map(f), mv_dest_icon_string)[1] =
        CValue("[region,gas][spr_icon_gas_small,1] [/region][region,shop][spr_icon_shop_small,1] [/region]");
    SetM(f, mv_show, CValue(true));
    SetM(f, mv_grid_pos_x, CValue(0));
    Global(var_MX) = CValue(-100);
    // On the road no place is hovered, so the label keeps its markup.
    f.Of(Screen_Child(f, "obj_ms_road"), mv_mode) = CValue("road");
  };
  // The anchor: (0 + 300, 100 - 16 - 10), the interface pointer taken as it is.
  s.post[1] = [&](const CScriptFrame& f) {
    element = Game_CallByName(f, t_quill, {M(f, mv_dest_map_text)[1]});
    // The scan covers 60 x 30 px around the label's anchor, row by row, and keeps the first hit
    // for each region. Points over no region give no text and are passed over.
    for (double y = 74; y < 104; y += 1) {
      for (double x = 270; x < 330; x += 1) {
        const CValue r = Game_CallMember(f, element, t_region_detect, {CValue(300), CValue(74), CValue(x), CValue(y)});
        if (r.Text() != nullptr && spot.count(r.Text()) == 0) spot[r.Text()] = {x, y};
      }
    }
  };
  // The position is looked up when the hook runs and not here, because `spot` stays empty until
  // step 1 has ended. Only the icon's name is copied.
  auto to = [&](const char* icon) {
    return [&, icon](const CScriptFrame&) {
      Global(var_MX) = CValue(spot[icon].first);
      Global(var_MY) = CValue(spot[icon].second);
    };
  };
  auto lit = [&](const CScriptFrame& f) {
    return T(Game_CallMember(f, element, t_region_get_active)) + " " +
           T(map_kit::Field(Screen_Child(f, "obj_ms_input"), t_mouse_ii));
  };
  s.pre[2] = to("gas");
  s.post[2] = [&](const CScriptFrame& f) { got["gas"] = lit(f); };
  s.pre[3] = to("shop");
  s.post[3] = [&](const CScriptFrame& f) {
    got["shop"] = lit(f);
    got["tip"] = MapWorld_Calls(s.w, "scr_tooltip_show").back();
  };
  ASSERT_EQ(s.Run(3), "");
  // If the scan had missed an icon, the lookup in `to` would have added an entry at (0, 0) without
  // notice, under the name that was asked for. The scan's own result is therefore best judged
  // together with the two regions checked next.
  ASSERT_EQ(spot.size(), 2u);
  EXPECT_EQ(got["gas"], "gas 2");
  EXPECT_EQ(got["shop"], "shop 2");  // the gas region dimmed, the shop's lit
  EXPECT_EQ(got["tip"], "scr_tooltip_show(0, 0, undefined, undefined, normal)");
}

// ---- the road hover checker -------------------------------------------------------------------------

TEST(MapScreenRoadHover, HoverChoiceSplitAndCrossings) {
  MapScreenWorld s;
  std::map<std::string, std::string> got;
  std::vector<CValue> paths;
  CValue first;  // the traveller of road 0
  s.build = [&](const CScriptFrame& f) {
    const double places[][2] = {{100, 100}, {200, 100}, {100, 160}, {300, 20}, {400, 20}};
    for (int d = 0; d < 5; ++d) MapWorld_AddDest(f, d, places[d][0], places[d][1], 0);
    // Road 0 leaves the current place 0, road 1 runs towards it, and the others join places 3 and
    // 4. Only the first two can therefore be chosen, and the second only in reverse.
    const int ends[][2] = {{0, 1}, {2, 0}, {3, 4}, {3, 4}, {3, 4}, {3, 4}, {3, 4}};
    for (int r = 0; r < 7; ++r) {
      // The path's shape does not matter here. The checker finds a road through its travellers,
      // and those are placed by hand below, away from the path.
      paths.push_back(MapWorld_AddRoad(f, r, ends[r][0], ends[r][1], {0, 0, 1, 1}));
      f.Of(Screen_Map(f), t_road_type_main_id)[r] = CValue(0);
    }
    f.Of(Screen_Map(f), mv_road_hidden)[2] = CValue(true);
    f.Call(qxl_Script_scr_map_set_connected_dests);
    f.Of(Screen_Map(f), mv_road_exists)[3] = CValue(false);
    const double on[][3] = {{150, 100, 0}, {100, 140, 1}, {300, 60, 2}, {300, 140, 3}, {350, 40, 4},
                            {250, 180, 5}, {250, 180, 6}};
    for (const auto& t : on) {
      const CValue traveller = Screen_Make(f, "obj_map_gen_traveller", t[0], t[1]);
      f.Of(traveller, mv_road_id) = CValue(t[2]);
      if (t[2] == 0) first = traveller;
    }
    SetM(f, mv_show, CValue(true));
    SetM(f, mv_grid_pos_x, CValue(0));
  };
  // The pointer over map point (x, y) puts the checker on it. The checker may
  // step before the map moves it, so each case holds the pointer two steps
  // and acts (and is read) in the second.
  auto over = [](double x, double y) {
    // No 4 px is added here, unlike in Point: x takes 5 - 4 and y goes in unchanged.
    Global(var_MX) = CValue(5 + x - 4);
    Global(var_MY) = CValue(y);
  };
  auto hover = [&](const CScriptFrame& f) {
    return T(M(f, mv_path_hovered)) + " " + T(map_kit::Field(Screen_Child(f, "obj_ms_input"), t_mouse_ii));
  };
  auto choice = [&](const CScriptFrame& f) {
    std::string path = "-1";
    for (size_t r = 0; r < paths.size(); ++r) {
      if (M(f, mv_path_selected) == paths[r]) path = "road" + std::to_string(r);
    }
    return path + " " + T(M(f, mv_dest_selected)) + T(M(f, mv_reverse_mode));
  };
  std::map<int, std::function<std::string(const CScriptFrame&)>> read;
  auto at = [&](int k, double x, double y, std::function<void(const CScriptFrame&)> extra = nullptr,
                std::function<std::string(const CScriptFrame&)> what = nullptr) {
    // Case k takes steps 2k - 1 and 2k, so the twelve cases need the 24 steps of the run. Only the
    // second step carries the extra input and is read.
    s.pre[2 * k - 1] = [&, x, y](const CScriptFrame&) { over(x, y); };
    s.pre[2 * k] = [&, x, y, extra](const CScriptFrame& f) {
      over(x, y);
      f.Of(Screen_Child(f, "obj_ms_input"), t_mouse_ii) = CValue(0);
      if (extra) extra(f);
    };
    s.post[2 * k] = [&, k, what](const CScriptFrame& f) { got[std::to_string(k)] = what ? what(f) : hover(f); };
  };
  at(1, 150, 100, nullptr, [&](const CScriptFrame& f) {
    const std::vector<std::string> tips = MapWorld_Calls(s.w, "scr_tooltip_show");
    return hover(f) + " " + T(M(f, mv_current_bonus_show)) + " " + (tips.empty() ? "no tooltip" : tips.back()) + " " +
           T(f.Call(mfn_variable_instance_get, {first, CValue("image_blend")}));
  });
  at(2, 300, 140);  // removed road
  at(3, 300, 60);   // hidden road
  at(4, 150, 100, [&](const CScriptFrame&) { s.in.pad = true; });
  at(5, 150, 100, [&](const CScriptFrame& f) { Screen_Make(f, "obj_ms_prompt"); });
  at(6, 150, 100, [&](const CScriptFrame& f) {
    // The prompt made for case 5 is still there in the first step of this case. It goes before the
    // second step, so that the driving mode alone is what prevents the hover.
    f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_ms_prompt")});
    f.Of(Screen_Child(f, "obj_ms_road"), mv_mode) = CValue("road");
  });
  at(
      7, 150, 100,
      [&](const CScriptFrame& f) {
        f.Of(Screen_Child(f, "obj_ms_road"), mv_mode) = CValue("destination");
        s.in.lpress = true;
      },
      choice);
  at(
      8, 100, 140, [&](const CScriptFrame&) { s.in.lpress = true; },
      [&](const CScriptFrame& f) { return choice(f) + " " + std::to_string(Count(s.w, "scr_create_prompt")); });
  // K over a road that cannot be chosen, then over the hidden one.
  s.post[17] = [&](const CScriptFrame& f) { Screen_Key(f, 75, true); };
  at(9, 350, 40, nullptr, [&](const CScriptFrame& f) {
    Screen_Key(f, 75, false);
    return hover(f) + " " + std::to_string(Starting(s.w, "scr_map_split_path_and_add_sidestop(4)"));
  });
  s.post[19] = [&](const CScriptFrame& f) { Screen_Key(f, 75, true); };
  at(10, 300, 60, nullptr, [&](const CScriptFrame& f) {
    Screen_Key(f, 75, false);
    // The total must still be the 1 from case 9. The hooks that press K run after steps 17 and 19,
    // so the key is new in the second step of each case.
    return std::to_string(Count(s.w, "scr_map_split_path_and_add_sidestop"));
  });
  at(
      11, 150, 100,
      [&](const CScriptFrame& f) {
        SetM(f, mv_from_exit_sign, CValue(true));
        s.in.lpress = true;
      },
      [&](const CScriptFrame& f) {
        // The prompt count was still 0 in case 8, so the single prompt belongs to this choice,
        // made with from_exit_sign set.
        return choice(f) + " " + std::to_string(Count(s.w, "scr_create_prompt")) + T(M(f, mv_prompt_mode));
      });
  at(12, 250, 180, nullptr, [&](const CScriptFrame& f) {
    CValue found;
    // Two travellers share this point, and which one the engine returns is not fixed. The same
    // query is made from the checker itself, so that the hovered road can be compared with the
    // engine's own pick.
    QXL_WITH(w, f, M(f, mv_collision_checker)) {
      found = w.Call(fn_instance_place, {CValue(250), CValue(180), Game_ObjectIndex(f, "obj_map_gen_traveller")});
    }
    return T(M(f, mv_path_hovered)) + " " + T(map_kit::Field(found, mv_road_id));
  });
  ASSERT_EQ(s.Run(24), "");
  EXPECT_EQ(got["1"],
            "0 1 0 scr_tooltip_show(0, 0, Country, undefined) 255");  // the menu stand-in answers nothing
  EXPECT_EQ(got["2"], "-1 0");
  EXPECT_EQ(got["3"], "-1 0");
  EXPECT_EQ(got["4"], "-1 0");  // gamepad
  EXPECT_EQ(got["5"], "-1 0");  // prompt
  EXPECT_EQ(got["6"], "-1 0");  // driving
  // The last two digits are the chosen place and the reverse flag: place 1, forwards. In "road1 21
  // 0" below they are place 2 and reverse, followed by no prompts.
  EXPECT_EQ(got["7"], "road0 10");
  EXPECT_EQ(got["8"], "road1 21 0");  // its goal is the current place: reverse; no prompt
  EXPECT_EQ(got["9"], "4 0 1");       // split, shown, but the pointer keeps its frame
  EXPECT_EQ(got["10"], "1");          // a hidden road is not split
  EXPECT_EQ(got["11"], "road0 10 1leave_now");
  const std::string crossing = got["12"];  // the traveller the engine finds first decides
  EXPECT_TRUE(crossing == "5 5" || crossing == "6 6") << crossing;
}

// The map makes the travellers itself here, along a road with a corner, and the pointer visits the
// road piece by piece. Any piece where road 0 is not hovered is noted with its distance along the
// road, so a failure shows where the gap is.
TEST(MapScreenRoadHover, FoundUnderThePointerAlongARoad) {
  MapScreenWorld s;
  std::vector<std::string> misses;
  CValue path;
  double length = 0;
  s.build = [&](const CScriptFrame& f) {
    std::vector<double> points;
    // Thirteen points run right from x 50 to 146 and six more run down to y 148. The two parts are
    // 96 and 48 px long, which gives the 144 px used to turn distances into path positions.
    for (int i = 0; i <= 12; ++i) points.insert(points.end(), {50.0 + 8 * i, 100});
    for (int j = 1; j <= 6; ++j) points.insert(points.end(), {146, 100.0 + 8 * j});
    MapWorld_AddDest(f, 0, 50, 100, 0);
    MapWorld_AddDest(f, 1, 146, 148, 0);
    path = MapWorld_AddRoad(f, 0, 0, 1, points);
    length = 96 + 48;
    Screen_AsMap(f, qxl_Script_scr_map_road_create_travellers, {CValue(0)});
    SetM(f, mv_show, CValue(true));
    SetM(f, mv_grid_pos_x, CValue(0));
  };
  // A piece every 7 px up to the last traveller's point (16 of 19: the last
  // two points carry none); the pointer over each piece as it is drawn.
  const int pieces = 128 / 7 + 1;
  for (int k = 0; k < pieces; ++k) {
    for (int n : {2 * k + 1, 2 * k + 2}) {  // two steps a piece (see above)
      s.pre[n] = [&, k](const CScriptFrame& f) {
        const CValue at(7.0 * k / length);
        // The pointer is on the drawn point itself, 4 px further right than `over` in the test
        // above would put it, so the hover has to work with that offset too.
        Global(var_MX) = CValue(5 + N(f.Call(fn_path_get_x, {path, at})));
        Global(var_MY) = CValue(N(f.Call(fn_path_get_y, {path, at})));
      };
    }
    s.post[2 * k + 2] = [&, k](const CScriptFrame& f) {
      // Road 0 is the only road, so any other text means a miss. Only the second step of each pair
      // is judged.
      if (T(M(f, mv_path_hovered)) != "0") misses.push_back(std::to_string(7 * k));
    };
  }
  ASSERT_EQ(s.Run(2 * pieces), "");
  EXPECT_TRUE(misses.empty()) << "missed at " << misses.size() << " pieces, the first "
                              << (misses.empty() ? "" : misses[0]) << " px in";
}

// ---- the help line ------------------------------------------------------------------------------------

TEST(MapScreenHelpLine, TextsByState) {
  MapScreenWorld s;
  std::map<int, std::string> got;
  s.build = [&](const CScriptFrame& f) {
    MapWorld_AddDest(f, 0, 100, 100, 0);
    MapWorld_AddDest(f, 1, 200, 100, 0);
    MapWorld_AddDest(f, 2, 300, 100, 0);
    // The only road leads to place 1. The cursor at x 205 is thus on a place that can be chosen,
    // and at x 305 on one that cannot.
    MapWorld_AddRoad(f, 0, 0, 1, {100, 100, 200, 100});
    f.Call(qxl_Script_scr_map_set_connected_dests);
    SetM(f, mv_show, CValue(true));
    SetM(f, mv_mode, CValue("choose"));
    SetM(f, mv_grid_pos_x, CValue(0));
    f.Of(Screen_Child(f, "obj_ms_input"), t_draw_gp_legend) = CValue(false);
    f.Of(Screen_Child(f, "obj_ms_input"), t_gp_legend_string) = CValue("");
  };
  struct Case {
    bool pad;
    const char* mode;
    const char* gp;
    double cursorX;  // -1: away from every place
    bool calendar;
  };
  const Case cases[] = {
      {false, "choose", "normal", -1, false}, {true, "choose", "normal", -1, false},
      {true, "choose", "normal", 205, false}, {true, "choose", "normal", 305, false},
      {true, "look", "normal", -1, false},    {true, "choose", "legend", -1, false},
      {true, "choose", "legend", -1, true},   {true, "choose", "normal", -1, true},
  };
  const int n = int(std::size(cases));
  for (int i = 0; i < n; ++i) {
    s.pre[i + 1] = [&, c = cases[i], i](const CScriptFrame& f) {
      // The hook for step i + 1 first reads the line left by case i - 1 and only then sets up case
      // i. Results are therefore numbered from 1: got[1] belongs to cases[0].
      if (i > 0) {  // the previous frame's line, then cleared as the controller does
        const CValue input = Screen_Child(f, "obj_ms_input");
        got[i] = T(map_kit::Field(input, t_draw_gp_legend)) + " " + T(map_kit::Field(input, t_gp_legend_string)) + " " +
                 T(M(f, mv_gp_ignore_rb));
        f.Of(input, t_draw_gp_legend) = CValue(false);
        f.Of(input, t_gp_legend_string) = CValue("");
      }
      s.in.pad = c.pad;
      SetM(f, mv_mode, CValue(c.mode));
      SetM(f, mv_gp_mode, CValue(c.gp));
      // Set again for each case, so the 0 at the end of each expected text shows that the step
      // clears the flag even when it writes no line.
      SetM(f, mv_gp_ignore_rb, CValue(true));
      // A negative x stands for the empty spot (400, 30). Any other x is combined with y 100, the
      // row on which all three places lie.
      SetM(f, mv_gp_cursor_x, CValue(c.cursorX < 0 ? 400 : c.cursorX));
      SetM(f, mv_gp_cursor_y, CValue(c.cursorX < 0 ? 30 : 100));
      f.Of(Screen_Child(f, "obj_ms_calendar"), mv_active) = CValue(c.calendar);
    };
  }
  // One step more than there are cases, since a case is read only before the step that follows it.
  // Without this hook the last case would not be read.
  s.pre[n + 1] = [&, n](const CScriptFrame& f) {
    const CValue input = Screen_Child(f, "obj_ms_input");
    got[n] = T(map_kit::Field(input, t_draw_gp_legend)) + " " + T(map_kit::Field(input, t_gp_legend_string)) + " " +
             T(M(f, mv_gp_ignore_rb));
  };
  ASSERT_EQ(s.Run(n + 1), "");
  const std::string cursor =
      "1 [spr_gp_icon_ls,0]: Move cursor. [spr_gp_icon_rs,0]: Move view. [spr_gp_icon_lb,0]/[spr_gp_icon_rb,0]: "
      "Legend. 0";
  const std::string legend =
      "1 [spr_gp_icon_face1,0]: Toggle icon. [spr_gp_icon_face2,0]/[spr_gp_icon_lb,0]/[spr_gp_icon_rb,0]: Exit "
      "legend. 0";
  // The text between the flag and the final 0 is empty, hence the two spaces.
  EXPECT_EQ(got[1], "0  0");  // the mouse
  EXPECT_EQ(got[2], cursor);
  EXPECT_EQ(got[3], "1 [spr_gp_icon_face1,0]: Select destination. 0");
  EXPECT_EQ(got[4], cursor);   // hovering a place that cannot be reached
  EXPECT_EQ(got[5], "0  0");   // "look"
  EXPECT_EQ(got[6], legend);
  EXPECT_EQ(got[7], legend);   // also while the calendar has the gamepad
  EXPECT_EQ(got[8], "0  0");   // the calendar writes its own
}

}  // namespace map_screen_test
