// The player's hands on the car in the car test world: the move and menu
// gates against each blocker, the car's hit rectangle and its click, the
// camera's pans, and the radial menu's drawing and closing. One run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/car/CarKit.h"
#include "game/car/CarScripts.h"
#include "tests/game/car/car_world.h"

namespace car_hands_test {

using car_kit::Num;

CValue Road(const CScriptFrame& f) { return car_kit::Inst(f, "obj_road_controller"); }
// A field without a number reads as NAN. Comparisons such as == and < are false for NAN, so the
// check fails where a fallback of 0 could pass by chance.
double N(const CScriptFrame& f, const CVariableBinding& b) { return Num(car_kit::FieldOf(Road(f), b), NAN); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Road(f), b) = v; }
// The gate runs with the road controller as self. The answer starts as false, so if the block
// never runs the gate counts as closed.
bool Gate(const CScriptFrame& f, ScriptFunction gate) {
  bool open = false;
  QXL_WITH(w, f, Road(f)) open = car_kit::Flag(w.Call(gate));
  return open;
}
CFunctionBinding ct_destroy{"instance_destroy"};
CVariableBinding ct_mouse_ii{"mouse_ii"};

TEST(CarHands, GatesHitsCameraAndMenu) {
  StatsWorld world;
  world.frames = 2;
  std::vector<std::string> failures;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  // The answers below capture these by reference, so a case switches the gamepad or the click in
  // mid-run by assigning to them.
  bool gamepad = false, click = false;
  world.answers["input_player_using_gamepad"] = [&](const CScriptFrame&) { return CValue(gamepad); };
  world.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(click); };
  world.answers["scr_sfx_play"] = [](const CScriptFrame&) { return CValue(); };
  world.scene2 = [](const CScriptFrame& f) {
    const CValue music = car_kit::Make(f, "obj_car_music");
    f.Of(music, cv_active) = CValue(false);
    // The menu gate refuses while slot 40 is false, so it is set before the cases that expect an
    // open gate.
    f.Of(car_kit::Inst(f, "obj_stats_controller"), cv_counter)[40] = CValue(true);
  };
  world.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    // The starting state in which both gates are open. It has to be proved first, or the refusals
    // below could come from some other field.
    Set(f, cv_car_draw_driver, CValue(true));
    Set(f, cv_cm_active, CValue(false));
    Set(f, cv_driver_outside_draw, CValue(false));
    Set(f, cv_stopping, CValue(false));
    expect(Gate(f, &qxl_Script_scr_can_move_car) && Gate(f, &qxl_Script_scr_can_open_car_menu), "both gates open");
    // Every blocker that exists refuses both gates, obj_popup_hold too.
    // (Screens with events of their own stand in as their bare children.)
    for (const char* blocker :
         {"obj_popup_hold", "obj_car_road_event", "obj_car_dialogue", "obj_car_options", "obj_car_garage_ui",
          "obj_car_introspection", "obj_car_quest_window", "obj_car_time_pass", "obj_event"}) {
      // One blocker at a time: make it, expect both refusals, destroy it, expect the menu gate
      // open again. That last step shows that the next refusal belongs to the next blocker and not
      // to something left over.
      const CValue made = car_kit::Make(f, blocker);
      expect(!Gate(f, &qxl_Script_scr_can_move_car), std::string("move refused by ") + blocker);
      expect(!Gate(f, &qxl_Script_scr_can_open_car_menu), std::string("menu refused by ") + blocker);
      f.Call(ct_destroy, {made});
      // A road event leaves its aftermath behind, which blocks the menu too.
      if (car_kit::Exists(f, "obj_road_event_post")) f.Call(ct_destroy, {car_kit::Obj(f, "obj_road_event_post")});
      expect(Gate(f, &qxl_Script_scr_can_open_car_menu), std::string("open again without ") + blocker);
    }
    // An open journal blocks the menu only with a gamepad; the move gate always.
    const CValue journal = car_kit::Make(f, "obj_journal");
    f.Of(journal, cv_active) = CValue(true);
    expect(Gate(f, &qxl_Script_scr_can_open_car_menu), "a journal does not block the mouse");
    gamepad = true;
    expect(!Gate(f, &qxl_Script_scr_can_open_car_menu), "a journal blocks the gamepad");
    gamepad = false;
    // The gamepad is off again here, so the refusal shows that the move gate does not look at the
    // input device for a journal.
    expect(!Gate(f, &qxl_Script_scr_can_move_car), "a journal holds the car");
    f.Call(ct_destroy, {journal});
    // Slot 40, the simplified tutorial, the music menu.
    const CValue stats = car_kit::Inst(f, "obj_stats_controller");
    f.Of(stats, cv_counter)[40] = CValue(false);
    expect(!Gate(f, &qxl_Script_scr_can_open_car_menu), "slot 40 false");
    f.Of(stats, cv_counter)[40] = CValue(true);
    const CValue tutorial = car_kit::Make(f, "obj_move_car_tutorial_simplified");
    expect(!Gate(f, &qxl_Script_scr_can_open_car_menu), "the simplified tutorial");
    f.Call(ct_destroy, {tutorial});
    // Destroys by object and not by the instance made in scene2. The gate must refuse when there
    // is no music menu at all, and a new one is made below so that the later cases start from an
    // open gate.
    f.Call(ct_destroy, {car_kit::Obj(f, "obj_music_menu")});
    expect(!Gate(f, &qxl_Script_scr_can_open_car_menu), "no music menu");
    const CValue music = car_kit::Make(f, "obj_car_music");
    f.Of(music, cv_active) = CValue(false);
    Set(f, cv_stopping, CValue(true));
    expect(!Gate(f, &qxl_Script_scr_can_open_car_menu), "not while stopping");
    Set(f, cv_stopping, CValue(false));
    // With no blocker left, the move gate follows this field alone. It is put back at once for the
    // cases after it.
    Set(f, cv_car_draw_driver, CValue(false));
    expect(!Gate(f, &qxl_Script_scr_can_move_car), "the move gate answers car_draw_driver");
    Set(f, cv_car_draw_driver, CValue(true));

    // The rectangle: x 100..260, y 126 + 26 .. 190 (car 160 x 64 on road y 190).
    Set(f, cv_car_x, CValue(90));
    Set(f, cv_car_speed_x, CValue(4));
    Set(f, cv_cam_x, CValue(6));
    Set(f, cv_car_w, CValue(160));
    Set(f, cv_car_h, CValue(64));
    Set(f, cv_road_y, CValue(190));
    struct {
      // The first two points are opposite corners, and both count as inside. The next four lie one
      // pixel beyond each edge, and y 130 is within the car's height but above the hit area.
      double x, y;
      bool in;
    } points[] = {{100, 152, true},  {260, 190, true},  {99, 160, false}, {261, 160, false},
                  {180, 151, false}, {180, 191, false}, {180, 130, false}};
    for (const auto& p : points) {
      ::Global(cv_MX) = CValue(p.x);
      ::Global(cv_MY) = CValue(p.y);
      expect(car_kit::Flag(f.Call(qxl_Script_scr_car_hovered)) == p.in,
             "hover at " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    // Hovering without a click: the pointer frame, no click, the tutorial stays.
    const CValue input = car_kit::Make(f, "obj_input_controller");
    car_kit::Make(f, "obj_car_menu_tutorial_simplified");
    // Set to 0 so that the 1 expected below must come from the hover.
    f.Of(input, ct_mouse_ii) = CValue(0);
    ::Global(cv_MX) = CValue(180);
    ::Global(cv_MY) = CValue(170);
    expect(!car_kit::Flag(f.Call(qxl_Script_scr_car_clicked)), "no click, no answer");
    expect(Num(f.Of(input, ct_mouse_ii).Get()) == 1 && car_kit::Exists(f, "obj_car_menu_tutorial_simplified"),
           "hover sets mouse_ii 1 and keeps the tutorial");
    click = true;
    expect(car_kit::Flag(f.Call(qxl_Script_scr_car_clicked)), "a click on the car");
    expect(!car_kit::Exists(f, "obj_car_menu_tutorial_simplified"), "the click ends the tutorial");
    click = false;

    // The camera: a pan ends 1/1024 short; duration 1 in one step; lock and release.
    auto cam = [&](int steps) {
      // Runs the camera's step the given number of times on the road controller, with no frame
      // passing in between.
      for (int i = 0; i < steps; ++i) QXL_WITH(w, f, Road(f)) w.Call(qxl_Script_scr_car_cam_control);
    };
    Set(f, cv_cam_x, CValue(0));
    // Duration 20, target 100. The ease-out 1 - 2^(-10t) reaches 1 - 1/1024 at t = 1, so the pan
    // ends at 99.90234375 and not at 100. An exact comparison with the target would fail.
    f.Call(qxl_Script_scr_car_cam_start_tween_lock, {CValue(20), CValue(100)});
    cam(20);
    expect(std::fabs(N(f, cv_cam_x) - 100 * (1 - std::pow(2, -10))) < 1e-9 &&
               !car_kit::Flag(car_kit::FieldOf(Road(f), cv_car_cam_tween)),
           "a pan stops 1/1024 short");
    // Thirty steps beyond the end: without the lock, cam_x would shrink by 5 percent in each of
    // them.
    cam(30);
    expect(std::fabs(N(f, cv_cam_x) - 100 * (1 - std::pow(2, -10))) < 1e-9, "a locked pan stays");
    const double start = N(f, cv_cam_x);
    // Starts from 99.90234375, where the locked pan rested. A single step covers 1023/1024 of the
    // way to 40 and ends near 40.0585.
    f.Call(qxl_Script_scr_car_cam_start_tween, {CValue(1), CValue(40)});
    cam(1);
    const double after = N(f, cv_cam_x);
    expect(!car_kit::Flag(car_kit::FieldOf(Road(f), cv_car_cam_tween)) &&
               std::fabs(after - (start + (40 - start) * (1 - std::pow(2, -10)))) < 1e-9,
           "duration 1 ends in one step");
    cam(1);
    // This pan was started without the lock, so the next step multiplies cam_x by 0.95, from about
    // 40.0585 to about 38.0556.
    expect(std::fabs(N(f, cv_cam_x) - after * 0.95) < 1e-9, "a released pan decays");

    // The menu: nothing drawn while closed; the badge only on the journal with points.
    const CValue fields = Road(f);
    world.draws.clear();
    world.recording = true;
    Set(f, cv_cm_active, CValue(false));
    QXL_WITH(w, f, fields) w.Call(qxl_Script_scr_draw_car_menu);
    expect(world.draws.empty(), "a closed menu draws nothing");
    Set(f, cv_cm_active, CValue(true));
    // Half alpha and two skill points: the menu is visible and there is something for the badge to
    // announce.
    Set(f, cv_cm_alpha, CValue(0.5));
    f.Of(car_kit::Inst(f, "obj_stats_controller"), cv_skill_points) = CValue(2);
    for (int m : {1, 3}) {
      world.draws.clear();
      Set(f, cv_cm_mode, CValue(m));
      QXL_WITH(w, f, fields) w.Call(qxl_Script_scr_draw_car_menu);
      size_t badges = 0, texts = 0;
      for (const std::string& d : world.draws) {
        // A match at position 0 counts as 1, anything else as 0. The space in "draw_text " keeps
        // out longer function names that begin in the same way.
        badges += d.rfind("draw_sprite_ext spr_cm_notification", 0) == 0;
        texts += d.rfind("draw_text ", 0) == 0;
      }
      // Mode 1 must give one badge with one text, and mode 3 neither, although the skill points
      // are the same in both.
      expect(badges == (m == 1 ? 1u : 0u) && texts == badges, "badge in mode " + std::to_string(m));
    }
    world.recording = false;
    // Closing: silent on a closed menu; mid-tween it restarts the closing tween.
    world.calls.clear();
    Set(f, cv_cm_active, CValue(false));
    f.Call(qxl_Script_scr_close_car_menu);
    expect(StatsWorld_Calls(world, "scr_sfx_play").empty(), "closing a closed menu is silent");
    Set(f, cv_cm_active, CValue(true));
    Set(f, cv_cm_active_mode, CValue("tween_out"));
    // A closing tween already 17 steps in. The second close must put it back to 0, play one sound
    // and stay in "tween_out".
    Set(f, cv_cm_tween_t, CValue(17));
    f.Call(qxl_Script_scr_close_car_menu);
    expect(StatsWorld_Calls(world, "scr_sfx_play").size() == 1 && N(f, cv_cm_tween_t) == 0 &&
               car_kit::IsText(car_kit::FieldOf(Road(f), cv_cm_active_mode), "tween_out"),
           "closing mid-tween restarts it");
    Set(f, cv_cm_active, CValue(false));
  };
  ASSERT_EQ(CarWorld_Run(world), "");
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

}  // namespace car_hands_test
