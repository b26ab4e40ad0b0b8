// The radial car menu in the road test world: which list it shows, the open
// request and its gates, the opening and closing animations, each shown
// option's availability, pointing with the mouse and the gamepad, tooltips,
// the choice and the closing conditions. Each run checks many frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadKit.h"
#include "game/road/step/CarMenuNames.h"
#include "tests/game/road/road_world.h"

namespace car_menu_test {

using road_kit::Obj;

// The helpers below look the controller up again on each use, so a hook can call them in whichever
// frame it runs without keeping a value from an earlier one.
CValue Road(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
CValue Get(const CScriptFrame& f, const CVariableBinding& b) { return f.Of(Road(f), b).Get(); }
// NAN is passed as the second argument because a NaN equals nothing, itself included: if it comes
// back, no EXPECT_EQ on the result can pass.
double Num(const CScriptFrame& f, const CVariableBinding& b) { return road_kit::Num(Get(f, b), NAN); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Road(f), b) = v; }
// Row m is the list that is showing and column j the slot within it; the tests use row 1 for the
// road list and row 3 for the black-out list.
double Cell(const CScriptFrame& f, const CVariableBinding& b, int m, int j) {
  return road_kit::Num(Get(f, b)[m][j], NAN);
}

CFunctionBinding cmt_string{"string"};
CFunctionBinding cmt_find{"instance_find"};
CFunctionBinding cmt_create{"instance_create_depth"};

// Turns one argument into the text used in the call log. The tests compare whole log lines, so a
// change of format here breaks their expected strings. Booleans skip the number branch and go
// through the script's own string function, like everything that is neither a number nor
// undefined.
std::string Arg(const CScriptFrame& f, const CValue& v) {
  if (v.IsUndefined() || v.Kind() == VALUE_UNSET) return "undefined";
  if (road_kit::IsNumber(v) && v.Kind() != VALUE_BOOL) return StatsWorld_Number(v.Real());
  const CValue s = f.Call(cmt_string, {v});
  return s.Text() != nullptr ? s.Text() : "?";
}

CValue StandIn(const CScriptFrame& f, const char* name) {
  StatsWorld* w = g_statsWorld;
  if (w == nullptr) return CValue();
  std::string call = std::string(name) + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Arg(f, f.Arg(i));
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// clang-format off
#define CM_STAND_INS(X) \
  X(scr_gas_meter_angle) X(scr_can_open_car_menu) X(scr_waiting_for_tutorial) X(scr_car_clicked) \
  X(scr_gb_close) X(input_check_pressed) X(input_direction) X(input_distance) X(scr_tutorial_action_done) \
  X(scr_stat_check) X(scr_item_got) X(scr_item_get_id) X(scr_upgrade_got) X(scr_upgrade_get_id) \
  X(scr_input_rclick_pressed) X(scr_menu_text_get) X(scr_tooltip_show) X(scr_stat_durability_hl) \
  X(scr_car_menu_sound_select) X(scr_close_car_menu) X(scr_inventory_close) X(scr_inventory_close_action) \
  X(scr_trigger_side_stop_leave) X(scr_map_open) X(scr_create_prompt) X(scr_create_prompt_empty) \
  X(scr_journal_open) X(scr_music_menu_open) X(scr_calendar_open) X(scr_sleep_in_car) \
  X(scr_black_out_select_option)
// clang-format on
#define CM_STAND_IN(name) \
  QXL_SCRIPT(cm_stand_in_##name) { f.Return(StandIn(f, #name)); }
CM_STAND_INS(CM_STAND_IN)

// Binds the stand-ins in the run's world (which goes with the run).
void Bind() {
#define CM_BIND(name) ::Global(cmc_##name) = CValue::Method(&qxl_Script_cm_stand_in_##name, nullptr);
  CM_STAND_INS(CM_BIND)
#undef CM_BIND
}

// The verbs pressed in each frame; "name:answer" answers for the frame.
struct Input {
  // Keys are frame numbers. A verb counts as pressed only in the frame it is listed under, so a
  // press lasts one frame.
  std::map<int, std::set<std::string>> verbs;
  std::map<int, bool> clicks, rclicks, gamepad, tutorial;
  std::map<std::string, double> stats;
  // Written by the hook that Wire installs before each frame; the answers use it to pick their
  // entry in the maps above.
  int frame = 0;
};

// Connects the input script to the world. The answers keep a reference to the Input, so it must
// outlive the run. Call this before a test sets its own w.before: the tests capture the hook
// installed here and call it first, without checking that it is set.
void Wire(StatsWorld& w, Input& in) {
  // A frame that is not listed reads as false, so the tests list only the frames where something
  // happens.
  auto at = [&in](const std::map<int, bool>& m) {
    auto it = m.find(in.frame);
    return it != m.end() && it->second;
  };
  // Stands for the whole opening gate: the menu may open whenever it is not already active. This
  // is what turns away the "car_menu" press at frame 40.
  w.answers["scr_can_open_car_menu"] = [](const CScriptFrame& f) { return CValue(!road_kit::B(f, rc_cm_active)); };
  w.answers["scr_waiting_for_tutorial"] = [&in, at](const CScriptFrame&) { return CValue(at(in.tutorial)); };
  w.answers["scr_car_clicked"] = [&in, at](const CScriptFrame&) { return CValue(at(in.clicks)); };
  w.answers["scr_input_lclick_pressed"] = [&in, at](const CScriptFrame&) { return CValue(at(in.clicks)); };
  w.answers["scr_input_rclick_pressed"] = [&in, at](const CScriptFrame&) { return CValue(at(in.rclicks)); };
  w.answers["input_player_using_gamepad"] = [&in, at](const CScriptFrame&) { return CValue(at(in.gamepad)); };
  w.answers["input_check_pressed"] = [&in](const CScriptFrame& f) {
    const char* v = f.Arg(0).Text();
    auto it = in.verbs.find(in.frame);
    return CValue(v != nullptr && it != in.verbs.end() && it->second.count(v) > 0);
  };
  // A stat the test does not set reads as 100, above every amount tried in the availability table,
  // so options are affordable unless a frame says otherwise.
  w.answers["scr_stat_check"] = [&in](const CScriptFrame& f) {
    const char* v = f.Arg(0).Text();
    auto it = in.stats.find(v ? v : "");
    return CValue(it != in.stats.end() ? it->second : 100.0);
  };
  // Joins the text key and its arguments with spaces, so a tooltip shows which text was asked for
  // and with which values: key "car_menu_sleep_desc_tent" with 8 and 1 becomes
  // "car_menu_sleep_desc_tent 8 1". Two texts joined by the caller run together with no space, as
  // in the phone tooltip.
  w.answers["scr_menu_text_get"] = [](const CScriptFrame& f) {
    std::string s = Arg(f, f.Arg(0));
    for (int32_t i = 1; i < f.argc; ++i) s += " " + Arg(f, f.Arg(i));
    return CValue(s.c_str());
  };
  // Starts the closing animation from its first step. The check on active keeps a close request
  // from starting an animation on a menu that is already shut.
  w.answers["scr_close_car_menu"] = [](const CScriptFrame& f) {
    if (road_kit::B(f, rc_cm_active)) {
      f.Self(rc_cm_active_mode) = CValue("tween_out");
      f.Self(rc_cm_tween_t) = CValue(0);
    }
    return CValue();
  };
  // The earlier hook is copied out before w.before is replaced; calling w.before from inside the
  // new hook would call itself without end.
  auto before = w.before;
  w.before = [&in, before](const CScriptFrame& f, int n) {
    in.frame = n;
    if (before) before(f, n);
  };
  auto scene = w.scene;
  w.scene = [scene](const CScriptFrame& f) {
    Bind();
    if (scene) scene(f);
  };
}

// Puts the scene in scene2, which leaves w.scene for Wire to wrap. The restricted flag goes into
// counter 42 and affects which list is shown; a test that needs more in its scene copies scene2
// and calls it first.
void DrivingScene(StatsWorld& w, bool restricted) {
  w.scene2 = [restricted](const CScriptFrame& f) {
    Set(f, rc_initialized, CValue(true));
    Set(f, rc_mode, CValue("road"));
    Set(f, rc_road_mode, CValue("driving"));
    Set(f, rc_road_length, CValue(72000));
    Set(f, rc_road_signs, CValue(0));
    Set(f, rc_dest_mode, CValue("normal"));
    Set(f, rc_car_x, CValue(100));
    Set(f, rc_car_speed_x, CValue(0));
    Set(f, rc_car_w, CValue(60));
    Set(f, rc_cam_x, CValue(0));
    Set(f, rc_car_h, CValue(40));
    // No look offset: the pointer would move the menu with the road.
    Set(f, rc_cool_cam_max_x, CValue(0));
    Set(f, rc_cool_cam_max_y, CValue(0));
    f.Of(Obj(f, "obj_stats_controller"), rc_counter)[42] = CValue(restricted);
  };
}

// Each slot's box centre, from the menu centre and the resting offsets.
double CentreX(const CScriptFrame& f) { return Num(f, rc_car_x) + Num(f, rc_car_w) * 0.5 + Num(f, rc_cam_x); }
// With the driving scene's values the centre's x is 100 + 60 * 0.5 + 0 = 130. The road's y is not
// set by that scene, so both centres are read live rather than written as constants.
double CentreY(const CScriptFrame& f) { return Num(f, rc_road_y) - Num(f, rc_car_h); }

// Aims at the slot's current offset, not its goal, so while the icons move it follows them. Called
// before a frame, it uses the offsets the previous frame left. dx and dy shift the pointer from
// the slot's centre to try the edges of its box.
void Point(const CScriptFrame& f, int m, int j, double dx = 0, double dy = 0) {
  ::Global(rc_MX) = CValue(CentreX(f) + Cell(f, rc_cm_x, m, j) + dx);
  ::Global(rc_MY) = CValue(CentreY(f) + Cell(f, rc_cm_y, m, j) + dy);
}

// Four openings, at frames 3, 75, 141 and 203, each ended differently: a mouse choice, a gamepad
// choice, a held key and a close during the opening. Opening and closing take about 30 frames
// each, and the input is spaced around that; changing one frame number usually means moving those
// after it.
TEST(CarMenu, OpensAnimatesPointsChoosesAndCloses) {
  StatsWorld w;
  Input in;
  w.frames = 208;
  // Frame 2: a click while a tutorial waits opens nothing (and the car is not asked).
  in.tutorial[2] = true;
  in.clicks[2] = true;
  in.clicks[3] = true;          // opens
  in.verbs[40] = {"car_menu"};  // only opens: no effect while open
  in.clicks[41] = true;         // on slot 0
  in.tutorial[41] = true;       // ... but a tutorial waits: no choice, no close
  in.clicks[42] = true;         // chooses slot 2 (pointed at its right edge)
  // The close begun at 42 has left the menu inactive by 72, so the gate lets this click through.
  in.clicks[75] = true;         // reopens
  in.verbs[100] = {"cancel"};   // open from 105: cancel at 100 is ignored (opening)
  // The mouse stays parked off the menu in these frames, so the slots recorded at 106 to 109 can
  // come only from the gamepad.
  in.gamepad = {{106, true}, {107, true}, {108, true}, {109, true}, {110, true}};
  in.verbs[106] = {"dpad_left"};  // clamps at 0
  in.verbs[107] = {"dpad_right"};
  in.verbs[108] = {"dpad_right"};
  in.clicks[109] = true;       // with the gamepad, a click chooses its slot
  in.clicks[141] = true;       // reopens; open from 170
  in.gamepad[171] = true;      // back to the stick: at rest it points at nothing
  in.verbs[171] = {"accept"};  // ... so accept does nothing
  in.clicks[203] = true;       // reopens
  DrivingScene(w, false);
  Wire(w, in);
  // Keys are "name@frame". Reading a key that was never noted gives 0, so a new check for 0 needs
  // its note in w.after.
  std::map<std::string, double> seen;
  std::vector<std::string> hovered;
  // The capture copies the hook from Wire before this assignment replaces it. Running it first
  // keeps the input's frame number current, and parking the pointer at -1000 afterwards makes each
  // Point below last a single frame.
  w.before = [&, before = w.before](const CScriptFrame& f, int n) {
    before(f, n);
    ::Global(rc_MX) = CValue(-1000);
    ::Global(rc_MY) = CValue(-1000);
    if (n == 36) Point(f, 1, 0);
    if (n == 37) Point(f, 1, 0, 9, 9);    // right-bottom corner: inside
    if (n == 38) Point(f, 1, 0, 9.5, 0);  // just outside
    if (n == 39) {                        // slot 1 moved onto slot 0: the later one wins
      // Only the current offsets are moved, not the goals, which is why frame 40 can restore them
      // from the goals. Without that, slot 1 would still cover slot 0 at frame 41 and the pointer
      // would find 1 instead of 0.
      f.Of(Road(f), rc_cm_x)[1][1] = CValue(Cell(f, rc_cm_x, 1, 0));
      f.Of(Road(f), rc_cm_y)[1][1] = CValue(Cell(f, rc_cm_y, 1, 0));
      Point(f, 1, 0);
    }
    if (n == 40) {
      f.Of(Road(f), rc_cm_x)[1][1] = CValue(Cell(f, rc_cm_goal_x, 1, 1));
      f.Of(Road(f), rc_cm_y)[1][1] = CValue(Cell(f, rc_cm_goal_y, 1, 1));
    }
    if (n == 41) Point(f, 1, 0);
    // 9 to the right is still inside, as 9.5 misses at frame 38, and 10 up is inside too.
    if (n == 42) Point(f, 1, 2, 9, -10);
    // Set just before the gamepad takes over, so the frame begins with the stick marked as in use
    // and must still end with nothing hovered.
    if (n == 171) f.Of(Road(f), rc_cm_radial_active) = CValue(true);
    if (n == 172) w.keys = {65};  // A held closes
    if (n == 173) w.keys.clear();
    if (n == 207) {  // a close ordered from elsewhere during the opening
      Set(f, rc_cm_active_mode, CValue("tween_out"));
      Set(f, rc_cm_tween_t, CValue(0));
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    auto note = [&](const std::string& k, double v) { seen[k + "@" + std::to_string(n)] = v; };
    if (n == 2 || n == 3) note("active", Get(f, rc_cm_active).Bool());
    if (n == 3) {
      note("t", Num(f, rc_cm_tween_t));
      note("x", Cell(f, rc_cm_x, 1, 0));
    }
    // Frame 32 is the opening's thirtieth frame, counting 3 as the first. The distances of the
    // five slots from their goals are added as absolute values, so errors in opposite directions
    // cannot cancel out.
    if (n == 32) {
      note("t", Num(f, rc_cm_tween_t));
      note("alpha", Num(f, rc_cm_alpha));
      note("normal", Get(f, rc_cm_active_mode).Text() == std::string("normal"));
      double off = 0;
      for (int j = 0; j < 5; ++j) {
        off += std::fabs(Cell(f, rc_cm_x, 1, j) - Cell(f, rc_cm_goal_x, 1, j)) +
               std::fabs(Cell(f, rc_cm_y, 1, j) - Cell(f, rc_cm_goal_y, 1, j));
      }
      note("off", off);
    }
    if (n >= 36 && n <= 42)
      hovered.push_back(std::to_string(n) + ":" + StatsWorld_Number(Num(f, rc_cm_option_hovered)));
    if (n == 40 || n == 41) note("mode", Get(f, rc_cm_active_mode).Text() == std::string("normal"));
    // The choice resets the animation counter but does not advance it in that frame, unlike the
    // opening, whose counter already reads 1 at the end of frame 3.
    if (n == 42) note("tween_t", Num(f, rc_cm_tween_t));
    if (n == 72) {
      note("active", Get(f, rc_cm_active).Bool());
      note("alpha", Num(f, rc_cm_alpha));
      note("x", Cell(f, rc_cm_x, 1, 3));
      note("y", Cell(f, rc_cm_y, 1, 3));
      note("hovered", Num(f, rc_cm_option_hovered));
    }
    if (n == 2) note("clicked", double(StatsWorld_Calls(w, "scr_car_clicked").size()));
    if (n == 171) {
      note("hovered", Num(f, rc_cm_option_hovered));
      note("normal", Get(f, rc_cm_active_mode).Text() == std::string("normal"));
    }
    if (n == 172) note("closing", Get(f, rc_cm_active_mode).Text() == std::string("tween_out"));
    if (n == 206 || n == 207) note("x", Cell(f, rc_cm_x, 1, 0) - Cell(f, rc_cm_goal_x, 1, 0));
    if (n == 100) note("active", Get(f, rc_cm_active).Bool());
    if (n >= 106 && n <= 109)
      hovered.push_back(std::to_string(n) + ":" + StatsWorld_Number(Num(f, rc_cm_option_hovered)));
  };
  // What was chosen, as the closing sound of a choice plays (the End Step clears it).
  std::vector<double> pressed;
  // The pressed option is read while the sound call is running, because w.after would come too
  // late to see it.
  w.answers["scr_sfx_play"] = [&](const CScriptFrame& f) {
    if (road_kit::Num(f.Arg(0)) == 528) pressed.push_back(Num(f, rc_cm_option_pressed));
    return CValue();
  };
  // ASSERT stops the test here on a failed run, since the checks below read what the hooks
  // recorded during it.
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(pressed, (std::vector<double>{9, 9}));  // slot 2 of the road list, the calendar, both times
  // The car is consulted only when no tutorial waits: frames 3 on.
  EXPECT_EQ(seen["clicked@2"], 0);
  EXPECT_EQ(seen["active@2"], 0);
  EXPECT_EQ(seen["active@3"], 1);
  EXPECT_EQ(seen["t@3"], 1);
  EXPECT_NE(seen["x@3"], 0);
  EXPECT_EQ(seen["t@32"], 0);
  // This is 1 - 1/1024, which a double holds exactly, so an exact comparison is right; the offsets
  // get a tolerance instead.
  EXPECT_EQ(seen["alpha@32"], 0.9990234375);
  EXPECT_EQ(seen["normal@32"], 1);
  EXPECT_NEAR(seen["off@32"], 0, 1e-9);
  // Frames 39 and 40 show the overlap and its undoing: 1 while slot 1 lies on slot 0, then -1 with
  // the pointer parked. At 106 to 108 the steps go 0, 1, 2, and the click at 109 keeps 2.
  EXPECT_EQ(hovered, (std::vector<std::string>{"36:0", "37:0", "38:-1", "39:1", "40:-1", "41:0", "42:2", "106:0",
                                               "107:1", "108:2", "109:2"}));
  EXPECT_EQ(seen["mode@40"], 1);  // "car_menu" while open does nothing
  EXPECT_EQ(seen["mode@41"], 1);  // a waiting tutorial holds the click
  EXPECT_EQ(seen["tween_t@42"], 0);
  EXPECT_EQ(seen["active@72"], 0);
  EXPECT_EQ(seen["alpha@72"], 0);
  EXPECT_NEAR(seen["x@72"], 0, 1e-9);
  EXPECT_NEAR(seen["y@72"], -50, 1e-9);
  EXPECT_EQ(seen["hovered@72"], -1);
  EXPECT_EQ(seen["hovered@171"], -1);
  EXPECT_EQ(seen["normal@171"], 1);
  EXPECT_EQ(seen["closing@172"], 1);
  // Closing from the opening's fifth frame: the icons jump back to their resting offsets first.
  EXPECT_GT(std::fabs(seen["x@206"]), 1);
  EXPECT_LT(std::fabs(seen["x@207"]), 0.1);
  EXPECT_EQ(seen["active@100"], 1);
  const auto tips = StatsWorld_Calls(w, "scr_tooltip_show");
  ASSERT_FALSE(tips.empty());
  EXPECT_EQ(tips.front(), "scr_tooltip_show(0, 0, Trunk, Open trunk, normal, -1)");
  const auto sounds = StatsWorld_Calls(w, "scr_sfx_play");
  // One opening sound for each of the frames 3, 75, 141 and 203.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "scr_sfx_play(527, undefined, undefined)"), 4);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "scr_sfx_play(528, undefined, undefined)"),
            2);  // the two choices (closes go through the stand-in)
}

// The calls of the names given made in each frame, "n name(args)".
struct Log {
  std::vector<std::string> lines;
  size_t seen = 0;
  // Reads on from where the last call stopped and passes over names not asked for, so those calls
  // are gone for later takes. Call it once after every frame with the full set of names; a skipped
  // frame's calls would be given the next frame's number.
  void Take(const StatsWorld& w, int n, const std::set<std::string>& names) {
    for (; seen < w.calls.size(); ++seen) {
      const std::string& c = w.calls[seen];
      if (names.count(c.substr(0, c.find('('))) > 0) lines.push_back(std::to_string(n) + " " + c);
    }
  }
};

TEST(CarMenu, BlackOutListAvailabilityTooltipsIconsAndModes) {
  StatsWorld w;
  Input in;
  w.frames = 92;
  in.clicks[2] = true;
  // Durability, energy and money by frame; with what makes sleep free.
  struct Row {
    // Each row sits on one side of a limit. Walking needs energy 5 and money 30: frame 3 has 29
    // and fails, 4 has 30 and passes, 5 has energy 4 and fails. Towing needs money 50: 49 fails at
    // 6, 50 passes at 7. Sleeping needs durability 1, as at 7, or one of the free sources, as at 4
    // to 6.
    int frame;
    double durability, energy, money;
    const char* free;
    int sleep, walk, tow;
  } rows[] = {
      {3, 0, 5, 29, "", 0, 0, 0},          {4, 0, 5, 30, "tent", 1, 1, 0}, {5, 0, 4, 50, "camping", 1, 0, 1},
      {6, 0, 9, 49, "tent_rack", 1, 1, 0}, {7, 1, 9, 50, "", 1, 1, 1},     {8, 0, 9, 50, "", 0, 1, 1},
  };
  std::map<int, std::string> freeBy;
  for (const Row& r : rows) freeBy[r.frame] = r.free;
  // The pointer rests on the sleep option from 40 to 60. Frame 58 is left out on purpose of this
  // map, so it shows the paid wording between the tent and the other two free ones.
  for (int n = 40; n <= 57; ++n) freeBy[n] = "tent";
  freeBy[59] = "camping";
  freeBy[60] = "tent_rack";
  // Depends on the input's frame number, so it is right only once the hook from Wire has run for
  // the frame.
  auto freeNow = [&](const char* what) {
    auto it = freeBy.find(in.frame);
    return it != freeBy.end() && it->second == what;
  };
  DrivingScene(w, true);
  auto scene2 = w.scene2;
  w.scene2 = [scene2](const CScriptFrame& f) {
    scene2(f);
    const CValue bo = road_kit::Make(f, "obj_black_out");
    f.Of(bo, rc_mode) = CValue("none");
  };
  Wire(w, in);
  // These three answers ignore which item, ailment or upgrade is asked about; only the frame
  // decides. At most one of them is true in a frame, so each free source is tried alone.
  w.answers["scr_item_got"] = [&](const CScriptFrame&) { return CValue(freeNow("tent")); };
  w.answers["scr_ailment_got"] = [&](const CScriptFrame&) { return CValue(freeNow("camping")); };
  w.answers["scr_upgrade_got"] = [&](const CScriptFrame&) { return CValue(freeNow("tent_rack")); };
  Log log;
  std::vector<std::string> avail;
  std::map<std::string, double> seen;
  w.before = [&, before = w.before](const CScriptFrame& f, int n) {
    before(f, n);
    // Cleared every frame, so a row's stats hold for its own frame and the rest fall back to 100.
    in.stats.clear();
    for (const Row& r : rows) {
      if (r.frame == n) in.stats = {{"durability", r.durability}, {"energy", r.energy}, {"money", r.money}};
    }
    if (n >= 40 && n <= 60)
      Point(f, 3, 1);
    else if (n == 81)
      Point(f, 3, 4);
    else if (n == 82) {
      in.stats = {{"money", 0}};
      Point(f, 3, 2);
    } else {
      ::Global(rc_MX) = CValue(-1000);
      ::Global(rc_MY) = CValue(-1000);
    }
    if (n == 90) {
      // Removing the black-out object takes away list 3, which wins while it exists. The
      // restricted flag is still set, so the side stop gives list 4 here and list 2 once the flag
      // is dropped at 91.
      road_kit::DestroyAll(f, "obj_black_out");
      Set(f, rc_mode, CValue("side_stop"));
    }
    if (n == 91) f.Of(Obj(f, "obj_stats_controller"), rc_counter)[42] = CValue(false);
  };
  w.after = [&](const CScriptFrame& f, int n) {
    log.Take(w, n, {"scr_tooltip_show", "scr_stat_durability_hl"});
    for (const Row& r : rows) {
      if (r.frame != n) continue;
      // The digits come from slots 1, 3 and 2, in that order, to match the order of the expected
      // strings.
      avail.push_back(std::to_string(n) + ":" + std::to_string(int(Cell(f, rc_cm_o_available, 3, 1))) +
                      std::to_string(int(Cell(f, rc_cm_o_available, 3, 3))) +
                      std::to_string(int(Cell(f, rc_cm_o_available, 3, 2))));
    }
    auto note = [&](const std::string& k, double v) { seen[k + "@" + std::to_string(n)] = v; };
    if (n == 2) note("mode", Num(f, rc_cm_mode));
    if (n == 54 || n == 60) {
      note("ii", Cell(f, rc_cm_option_ii, 3, 1));
      note("other_t", Cell(f, rc_cm_option_blend_t, 3, 0));
      note("other_blend", Cell(f, rc_cm_option_blend, 3, 0));
      note("own_blend", Cell(f, rc_cm_option_blend, 3, 1));
    }
    if (n == 65 || n == 70 || n == 80) {
      note("ii", Cell(f, rc_cm_option_ii, 3, 1));
      note("other_t", Cell(f, rc_cm_option_blend_t, 3, 0));
    }
    if (n == 90 || n == 91) note("mode", Num(f, rc_cm_mode));
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(seen["mode@2"], 3);  // the black-out list wins over the restricted one
  // sleep, walk, tow
  EXPECT_EQ(avail, (std::vector<std::string>{"3:000", "4:110", "5:101", "6:110", "7:111", "8:011"}));
  // Icons: 3 frames at 0.2 a frame from 32 on; held on the last one, the others dim in 20 frames.
  EXPECT_EQ(std::floor(seen["ii@54"]), 2);
  // Pointing from 40 to 60 is 21 frames, and 21 * 0.2 = 4.2 would run past the three icons, so a
  // whole part of 2 shows that the index is held.
  EXPECT_EQ(std::floor(seen["ii@60"]), 2);
  EXPECT_EQ(seen["other_t@60"], 20);
  // 4210752 is 0x404040 and 16777215 is 0xFFFFFF: the icon not pointed at ends at 64 in each byte,
  // while the pointed one stays at 255.
  EXPECT_EQ(seen["other_blend@60"], 4210752);
  EXPECT_EQ(seen["own_blend@60"], 16777215);
  // The pointer leaves at 61, so 65 is five frames later: 5 * 0.4 = 2. The lower bound of 0 covers
  // an index that would otherwise go below the first icon.
  EXPECT_NEAR(seen["ii@65"], std::max(0.0, seen["ii@60"] - 2), 1e-9);  // back at twice the speed
  EXPECT_EQ(seen["ii@70"], 0);
  // The dimming counter goes down by one a frame, from 20 at 60 to 10 at 70 and 0 at 80.
  EXPECT_EQ(seen["other_t@70"], 10);
  EXPECT_EQ(seen["other_t@80"], 0);
  EXPECT_EQ(seen["mode@90"], 4);  // a side stop under the restricted list
  EXPECT_EQ(seen["mode@91"], 2);
  // Matches a whole line, frame number included, but only shows that the call was made, not how
  // often.
  auto has = [&](const std::string& line) {
    return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
  };
  EXPECT_TRUE(has("40 scr_tooltip_show(0, 0, car_menu_sleep_option, car_menu_sleep_desc_tent 8 1, normal, -1)"));
  EXPECT_TRUE(has("40 scr_stat_durability_hl(0)"));
  EXPECT_TRUE(has("58 scr_tooltip_show(0, 0, car_menu_sleep_option, car_menu_sleep_desc 5 1, normal, -1)"));
  EXPECT_TRUE(has("58 scr_stat_durability_hl(1)"));
  EXPECT_TRUE(has("59 scr_tooltip_show(0, 0, car_menu_sleep_option, car_menu_sleep_desc_camping, normal, -1)"));
  EXPECT_TRUE(has("60 scr_tooltip_show(0, 0, car_menu_sleep_option, car_menu_sleep_desc_tent_rack 10 1, normal, -1)"));
  EXPECT_TRUE(
      has("81 scr_tooltip_show(0, 0, car_menu_phone_option, car_menu_phone_desccar_menu_phone_desc_warning "
          "80, normal, -1)"));
  // An option that cannot be afforded still shows its tooltip.
  EXPECT_TRUE(has("82 scr_tooltip_show(0, 0, car_menu_tow_option, car_menu_tow_desc, normal, -1)"));
}

// Writes the pressed option straight into the controller before a frame instead of opening the
// menu, so only the carrying out of a pick is tried. The log must match in full, so a frame with
// no line, such as 3 or 5, proves that nothing logged happened there.
TEST(CarMenu, PicksCarriedOut) {
  StatsWorld w;
  Input in;
  w.frames = 20;
  in.tutorial[5] = true;
  DrivingScene(w, false);
  auto scene2 = w.scene2;
  w.scene2 = [scene2](const CScriptFrame& f) {
    scene2(f);
    const CValue map = road_kit::Make(f, "obj_map");
    f.Of(map, cmv_dest_locked) = CValue(false);
    for (const char* v : {"dest_selected", "special_dest", "road_industry", "show"}) {
      f.Call(fn_variable_instance_set, {map, CValue(v), CValue(-1)});
    }
    // Must follow the loop, which has just set "show" to -1 along with the others.
    f.Call(fn_variable_instance_set, {map, CValue("show"), CValue(false)});
    f.Of(map, cmv_dest_name)[0] = CValue("Harrowby");
    f.Of(map, cmv_dest_name)[1] = CValue("Pinegate");
    ::Global(cmv_MAP_DEST_ID) = CValue(1);
  };
  Wire(w, in);
  double wheels = -1;
  w.answers["scr_upgrade_in_slot"] = [&](const CScriptFrame&) { return CValue(wheels); };
  // A live prompt: the destination block goes back to normal when its prompt is gone.
  double prompt = -1;
  // Creates a real instance and keeps its number, so that the controller has a living prompt to
  // hold and frame 17 can compare the two.
  w.answers["scr_create_prompt"] = [&](const CScriptFrame& f) {
    const CValue made = f.Call(cmt_create, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_place_test_summary")});
    prompt = road_kit::Num(made);
    return made;
  };
  // The same option is picked under different conditions: 0 while driving, stopping and with
  // rc_hh_exists set; 2 under a waiting tutorial, on the road and at a destination; 3 at a side
  // stop, then at a destination that is unlocked, locked without wheels and locked with them.
  // Frames 13 and 14 have no pick, leaving room for the departure begun at 12 to reach
  // scr_car_start_up at 14.
  struct Pick {
    int frame, option;
    const char* mode;
  } picks[] = {{2, 0, "road"},         {3, 0, "road"},         {4, 0, "road"},       {5, 2, "road"},
               {6, 2, "road"},         {7, 2, "destination"},  {8, 4, "road"},       {9, 10, "road"},
               {10, 9, "road"},        {11, 1, "road"},        {12, 3, "side_stop"}, {15, 3, "destination"},
               {16, 3, "destination"}, {17, 3, "destination"}, {18, 5, "road"}};
  Log log;
  std::string self;
  std::map<int, std::string> destMode;
  w.before = [&, before = w.before](const CScriptFrame& f, int n) {
    before(f, n);
    // Both flags are written every frame, so each is true in its one frame and cleared again in
    // the next.
    Set(f, rc_stopping, CValue(n == 3));
    Set(f, rc_hh_exists, CValue(n == 4));
    if (n == 16) road_kit::Write(f, "obj_map", cmv_dest_locked, CValue(true));
    if (n == 17) wheels = 3;
    if (n == 18) {
      road_kit::Make(f, "obj_black_out");
      // With the black-out object present, the hovered slot names the choice: slot 2 of that list
      // is the tow option, which gives the "tow" expected at 18.
      Set(f, rc_cm_option_hovered, CValue(2));
    }
    for (const Pick& p : picks) {
      if (p.frame != n) continue;
      Set(f, rc_mode, CValue(p.mode));
      // Earlier picks leave this at "map" or "leaving", so it is put back for each pick to start
      // from the same state.
      Set(f, rc_dest_mode, CValue("normal"));
      Set(f, rc_cm_option_pressed, CValue(p.option));
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    log.Take(w, n,
             {"scr_car_stop", "scr_inventory_open", "scr_map_open", "scr_journal_open", "scr_music_menu_open",
              "scr_calendar_open", "scr_sleep_in_car", "scr_trigger_side_stop_leave", "scr_create_prompt",
              "scr_create_prompt_empty", "scr_black_out_select_option", "scr_car_start_up"});
    const CValue m = Get(f, rc_dest_mode);
    destMode[n] = m.Text() ? m.Text() : "?";
    if (n == 17) {
      EXPECT_EQ(road_kit::Num(Get(f, rc_prompt)), prompt);
    }
    // The controller's instance number is known only during the run, and the expected prompt calls
    // end with it, so it is saved here for the comparison afterwards.
    self = StatsWorld_Number(road_kit::Num(f.Call(cmt_find, {Road(f), CValue(0)})));
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "2 scr_car_stop(inventory)",
                           "4 scr_inventory_open()",
                           "6 scr_map_open(look)",
                           "7 scr_map_open(choose)",
                           "8 scr_journal_open()",
                           "9 scr_music_menu_open()",
                           "10 scr_calendar_open()",
                           "11 scr_sleep_in_car()",
                           "12 scr_trigger_side_stop_leave()",
                           "14 scr_car_start_up()",
                           "15 scr_map_open(choose)",
                           "16 scr_create_prompt_empty(no_wheels_leave_title, no_wheels_leave_desc, " + self + ")",
                           "17 scr_create_prompt(Leave destination, Tollmere towards next Pinegate?, " + self + ")",
                           "18 scr_black_out_select_option(tow)",
                       }));
  EXPECT_EQ(destMode[7], "map");
  EXPECT_EQ(destMode[12], "leaving");
  EXPECT_EQ(destMode[16], "normal");  // the refused leave changes nothing
  EXPECT_EQ(destMode[17], "prompt");
}

#undef CM_STAND_IN
#undef CM_STAND_INS

}  // namespace car_menu_test
