// The garage screen over steps on one world: the opening and its tutorial
// flag, the first visit's slide, hoist and light sequence, a second visit,
// the store tab during the hoist, the decay of the tilt; then, on car 2, the
// gamepad columns, the hovered slot, the tooltip of an empty slot and the
// refusal to take off an upgrade whose extra space still holds items.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/garage/GarageScripts.h"
#include "tests/game/garage/garage_world.h"

namespace garage_screen_test {

using garage_world::Facts;
using garage_world::Make;
using garage_world::Text;

// Plays 330 scripted steps of the garage in one run, then judges them from what was written down
// on the way. Small lambdas answer the scripts the garage calls; a hook before each step sets the
// locals those lambdas read, and a hook after it reads the garage's variables back. Results go to
// a per-step trace and to named facts, and the expectations on them wait until the run has
// returned. The steps build on each other, so a step number moved in one hook must be moved in the
// other and in the trace indexes too.
QXL_VAR(mode);
QXL_VAR(bg_pos_x);
QXL_VAR(car_hoist_y);
QXL_VAR(hoist_y_top);
QXL_VAR(current_blink_slots);
QXL_VAR(darkness_alpha);
QXL_VAR(blinking_done);
QXL_VAR(upg_slot_alpha);
QXL_VAR(upgrade_slots);
QXL_VAR(car_angle);
QXL_VAR(counter);
QXL_VAR(c_gp_x);
QXL_VAR(c_gp_y);
QXL_VAR(c_gp_column_entries);
QXL_VAR(upgrade_slot_hovered);
QXL_VAR(gamepad_screen_focus);
QXL_VAR(holding_item);
QXL_VAR(holding_item_from_garage);
QXL_VAR(holding_item_from_garage_slot);
QXL_VAR(items);
QXL_VAR(item);
QXL_VAR(upg_id);
QXL_VAR(shop);
QXL_VAR(active);
QXL_VAR(marker_x1);

TEST(GarageScreen, VisitsHoistLightsCursorAndTakingOff) {
  GarageWorld w;
  w.frames = 330;
  std::map<int, std::string> tabs;  // the tab clicked at a step
  // Set first thing in the before hook, so an answer asked for later in the same step sees the
  // current number.
  int step = 0;
  bool gamepad = false, click = false, spaceEmpty = false;
  std::set<std::string> pressed;
  // A tab counts as clicked only in the step it is entered under and only when its name matches
  // the third argument, so one entry in tabs is a click of exactly one step.
  w.answers["scr_top_sub_menu_button_clicked"] = [&](const CScriptFrame& f) {
    auto it = tabs.find(step);
    return CValue(it != tabs.end() && it->second == Game_TextOf(f.Arg(2)));
  };
  w.answers["scr_car_get_width"] = [](const CScriptFrame&) { return CValue(100); };
  // The height of 40 puts the top of the hoist at 160; another value would shift the climb checked
  // below.
  w.answers["scr_car_get_height"] = [](const CScriptFrame&) { return CValue(40); };
  w.answers["scr_car_get_y_offset"] = [](const CScriptFrame&) { return CValue(30); };
  w.answers["input_player_using_gamepad"] = [&](const CScriptFrame&) { return CValue(gamepad); };
  w.answers["input_check_pressed"] = [&](const CScriptFrame& f) { return CValue(pressed.count(Game_TextOf(f.Arg(0))) > 0); };
  w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(click); };
  // Only good_rack is given an extra space, with id 1; other names get -1. Whether that space
  // counts as empty is a separate flag, spaceEmpty, which steps 304 and 305 play both ways.
  w.answers["scr_inventory_extra_space_get_id"] = [](const CScriptFrame& f) {
    return CValue(Game_TextOf(f.Arg(0)) == "good_rack" ? 1 : -1);
  };
  w.answers["scr_inventory_extra_space_empty"] = [&](const CScriptFrame&) { return CValue(spaceEmpty); };
  w.answers["scr_item_get_id"] = [](const CScriptFrame&) { return CValue(1); };
  Facts facts;
  std::vector<std::string> trace;  // "mode pos hoist slots dark" by step, first garage
  CValue garage;
  auto open = [&](const CScriptFrame& f) {
    f.Call(qxl_Script_scr_garage_open, {Make(f, "obj_shop")});
    garage = Game_ObjectIndex(f, "obj_garage_ui");
  };
  w.before = [&](const CScriptFrame& f, int n) {
    step = n;
    // Clicks and key presses last one step, so they are cleared before the step's own are set;
    // gamepad and spaceEmpty hold until a later step changes them.
    click = false;
    pressed.clear();
    if (n == 1) {
      garage_world::MakeStats(f, 0);
      Make(f, "obj_upgrade_list");
      const CValue inv = Make(f, "obj_garage_inventory");
      f.Of(inv, var_holding_item) = CValue(-1);
      f.Of(inv, var_items) = CValue(0);
      f.Of(Make(f, "obj_garage_input"), var_gamepad_screen_focus) = CValue("right");
      open(f);
      // Read straight after the opening, before the garage has run a step. MakeStats leaves
      // counter 74 false, so the flag being true here is the opening's doing.
      facts.Add("first opening", std::to_string(garage_world::Calls(w, "scr_top_close_button_right_activate").size()) +
                                     " tutorials " + Text(f, f.Call(fn_instance_number, {Game_ObjectIndex(f, "obj_garage_tutorial")})) +
                                     " flag " + Text(f, f.Of(Game_ObjectIndex(f, "obj_stats_controller"), var_counter)[74].Get()) +
                                     " mode " + Text(f, f.Of(garage, var_mode).Get()));
      tabs[3] = "customize";
    }
    // One step of decay turns 2 into 1.8. It takes 116 steps at 0.9 to bring 2 within 0.00001, so
    // the angle is at rest after step 117 and steps 130 and 131 must agree.
    if (n == 2) f.Of(garage, var_car_angle) = CValue(2);
    if (n == 140) tabs[140] = "shop";
    if (n == 170) tabs[170] = "customize";
    if (n == 200) {
      f.Call(qxl_Script_scr_garage_close);
      facts.Add("closed", Text(f, f.Call(fn_instance_number, {Game_ObjectIndex(f, "obj_garage_ui")})));
      open(f);
      facts.Add("second opening tutorials",
                Text(f, f.Call(fn_instance_number, {Game_ObjectIndex(f, "obj_garage_tutorial")})));
      tabs[201] = "customize";
    }
    // By the timing of the first visit, a click at 201 ends the slide at 220 and the climb fills
    // steps 221 to 255, so step 235 falls inside it. At step 299 the hoist is still expected at
    // its top, although the mode is back to shop.
    if (n == 235) tabs[235] = "shop";  // while the hoist rises
    if (n == 300) {
      f.Call(qxl_Script_scr_garage_close);
      // The old stats object goes first, so that the object's index leads to the car 2 one alone.
      // MakeStats clears the counters, so the tutorial flag at 74 is set again by hand before the
      // opening.
      f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_garage_stats")});
      const CValue stats = garage_world::MakeStats(f, 2);
      f.Of(stats, var_upg_id)[1] = f.Call(qxl_Script_scr_upgrade_get_id, {CValue("good_rack")});
      f.Of(stats, var_counter)[74] = CValue(true);
      open(f);
      // Setting the mode by hand skips the slide and the hoist, so the cursor can be tried in the
      // next step.
      f.Of(garage, var_mode) = CValue("customize");
      gamepad = true;
      f.Of(garage, var_c_gp_x) = CValue(0);
      f.Of(garage, var_c_gp_y) = CValue(4);
    }
    if (n == 301) pressed.insert("right");
    if (n == 302) {
      // The mouse on slot 2 (interior), the cursor on slot 7 (spray): the higher wins.
      Global(var_MX) = CValue(243 + 60);
      // With 243 taken off x, the mouse is at 60, 60: 4 right of and 7 below the interior slot's
      // 56, 53 in MakeStats. The mouse positions of steps 303 and 304 are built the same way, for
      // the idol slot at 23, 55 and the roof at 106, 40.
      Global(var_MY) = CValue(60);
      f.Of(garage, var_c_gp_x) = CValue(0);
      f.Of(garage, var_c_gp_y) = CValue(1);
    }
    if (n == 303) {
      // The mouse on the empty charm slot, the cursor on the roof with its loaded rack.
      gamepad = false;
      Global(var_MX) = CValue(243 + 25);
      Global(var_MY) = CValue(60);
      // The log grows over the whole run, so it is emptied to leave only this step's calls for the
      // after hook to find.
      w.calls.clear();
    }
    if (n == 304) {
      Global(var_MX) = CValue(243 + 110);
      Global(var_MY) = CValue(45);
      click = true;
      w.calls.clear();
    }
    if (n == 305) {
      // The mouse has not moved since step 304 and clicks again; only the emptiness answer
      // differs, so the rack now comes off.
      spaceEmpty = true;
      click = true;
      w.calls.clear();
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    // Step n lands at trace[n - 1], so the click of step 3 shows in trace[2].
    if (n < 200) {
      trace.push_back(Text(f, f.Of(garage, var_mode).Get()) + " " + Text(f, f.Of(garage, var_bg_pos_x).Get()) + " " +
                      Text(f, f.Of(garage, var_car_hoist_y).Get()) + " " +
                      Text(f, f.Of(garage, var_current_blink_slots).Get()) + " " +
                      Text(f, f.Of(garage, var_darkness_alpha).Get()));
    }
    if (n == 2) facts.Add("angle after one step", Text(f, f.Of(garage, var_car_angle).Get()));
    if (n == 130 || n == 131) facts.Add("angle at " + std::to_string(n), Text(f, f.Of(garage, var_car_angle).Get()));
    if (n == 199) {
      std::string alphas;
      for (int i = 0; i < 11; ++i) alphas += Text(f, f.Of(garage, var_upg_slot_alpha)[i].Get());
      facts.Add("alphas", alphas);
      facts.Add("hoist top", Text(f, f.Of(garage, var_hoist_y_top).Get()));
    }
    if (n == 299) {
      facts.Add("store during the hoist",
                Text(f, f.Of(garage, var_mode).Get()) + " " + Text(f, f.Of(garage, var_car_hoist_y).Get()));
    }
    if (n == 301) {
      facts.Add("car 2 cursor", Text(f, f.Of(garage, var_c_gp_x).Get()) + "," + Text(f, f.Of(garage, var_c_gp_y).Get()) +
                                    " rows " + Text(f, f.Of(garage, var_c_gp_column_entries)[3].Get()) + " slots " +
                                    Text(f, f.Of(garage, var_upgrade_slots).Get()));
    }
    if (n == 302) facts.Add("hovered", Text(f, f.Of(garage, var_upgrade_slot_hovered).Get()));
    if (n == 303) {
      const auto tips = garage_world::Calls(w, "scr_tooltip_show");
      facts.Add("empty slot tip", tips.empty() ? "none" : tips.back());
    }
    const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
    const CValue inv = Game_ObjectIndex(f, "obj_inventory");
    if (n == 304) {
      // The prompt's last argument is cut off at the final comma, which is why the expected text
      // has no closing bracket. The slot still holding 11, the id of good_rack, shows that the
      // refusal left the rack in place.
      const auto prompts = garage_world::Calls(w, "scr_create_prompt_empty");
      facts.Add("loaded rack", (prompts.empty() ? std::string("none") : prompts.back().substr(0, prompts.back().rfind(", "))) + " slot " +
                                   Text(f, f.Of(stats, var_upg_id)[1].Get()) + " items " +
                                   Text(f, f.Of(inv, var_items).Get()));
    }
    if (n == 305) {
      facts.Add("taken off", "slot " + Text(f, f.Of(stats, var_upg_id)[1].Get()) + " items " +
                                 Text(f, f.Of(inv, var_items).Get()) + " item " + Text(f, f.Of(inv, var_item)[0].Get()) +
                                 " held " + Text(f, f.Of(inv, var_holding_item).Get()) + " from " +
                                 Text(f, f.Of(inv, var_holding_item_from_garage).Get()) + "," +
                                 Text(f, f.Of(inv, var_holding_item_from_garage_slot).Get()) + " sounds " +
                                 std::to_string(garage_world::Calls(w, "scr_inventory_sound_pickup").size()));
    }
  };
  ASSERT_EQ(GarageWorld_Run(w), "");
  // The trace is indexed directly below, so a short run has to stop here.
  ASSERT_GE(trace.size(), 199u);
  // The slide: 20 steps from the click (step 3) to the workshop face.
  EXPECT_EQ(trace[1], "shop 240 196 0 1");
  EXPECT_EQ(trace[2].substr(0, 8), "between ");
  EXPECT_NE(trace[20].substr(0, 10), "between 0 ");
  EXPECT_EQ(trace[21], "between 0 195 0 1");
  // The hoist climbs one pixel a step until its top (200 - 40).
  for (int s = 22; s <= 56; ++s) {
    EXPECT_EQ(trace[s].substr(0, 14), "between 0 " + std::to_string(195 - (s - 21)) + " ") << s;
  }
  // The reveals come in groups: 1, 3 (2 more), 8 (5 more), then 11 and the last slot; the mode follows.
  std::vector<std::string> reveals;
  // Drops the last field, then takes the new last one: "customize 0 160 11 0" gives 11. Only
  // changes are kept, so the list also shows that the tab changes at 140 and 170 did not start the
  // reveal over.
  for (const std::string& t : trace) {
    const std::string slots = t.substr(0, t.rfind(' '));
    const std::string value = slots.substr(slots.rfind(' ') + 1);
    if (reveals.empty() || reveals.back() != value) reveals.push_back(value);
  }
  EXPECT_EQ(reveals, (std::vector<std::string>{"0", "1", "3", "8", "11"}));
  int customizeAt = -1;
  for (size_t s = 0; s < trace.size(); ++s) {
    if (customizeAt < 0 && trace[s].compare(0, 9, "customize") == 0) customizeAt = int(s);
  }
  ASSERT_GT(customizeAt, 0);
  EXPECT_EQ(trace[customizeAt], "customize 0 160 11 0");
  EXPECT_EQ(trace[customizeAt - 1].substr(0, 8), "between ");
  // The second visit of the same garage goes straight to the workshop when the slide ends.
  EXPECT_EQ(trace[140 + 19 - 1].substr(0, 4), "shop");
  EXPECT_EQ(trace[170 + 19 - 1].substr(0, 9), "customize");
  EXPECT_EQ(trace[170 + 18 - 1].substr(0, 7), "between");
  const struct {
    const char* key;
    const char* value;
  } expected[] = {
      {"first opening", "1 tutorials 1 flag true mode shop"},
      {"closed", "0"},
      {"second opening tutorials", "1"},
      {"angle after one step", "1.8"},
      {"alphas", "11111111111"},
      {"hoist top", "160"},
      {"store during the hoist", "shop 160"},
      {"car 2 cursor", "1,1 rows 3 slots 12"},
      {"hovered", "7"},
      {"empty slot tip", "scr_tooltip_show(0, 0, Lucky Charm, Drag an upgrade here, upg, 0, false, false, false)"},
      {"loaded rack", "scr_create_prompt_empty(Still loaded, Empty the space first slot 11 items 0"},
      {"taken off", "slot -1 items 1 item 1 held 0 from true,1 sounds 1"},
  };
  for (const auto& e : expected) EXPECT_EQ(facts.Of(e.key), e.value) << e.key;
  // The tilt decays by 0.9 a step and stops once it is within the tolerance.
  const double at130 = std::stod(facts.Of("angle at 130")), at131 = std::stod(facts.Of("angle at 131"));
  EXPECT_EQ(at130, at131);
  EXPECT_LE(std::fabs(at130), 0.00001);
  // The value one decay earlier was still above the tolerance, so the resting value cannot be
  // below 0.9 of it; an angle snapped to 0 would fail here.
  EXPECT_GT(std::fabs(at130), 0.00001 * 0.9);
}

}  // namespace garage_screen_test
