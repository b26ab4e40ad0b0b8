// The hitchhiker menu's pick-up by drag in the screens world, one case per
// five steps (open, gamepad to the portrait, grab, drop, one more step):
// mouse and gamepad grabs, the drop with its seat checks, the special
// hitchhikers, the cancel and the drops that change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "game/hitchhikers/ScreenNames.h"
#include "tests/game/hitchhikers/screens_world.h"

namespace menu_pickup_test {

using hh_screens::Yes;
using screens_world::Exists;
using screens_world::First;
using screens_world::Object;
using screens_world::Text;

// Four seats in a row: seat s holds slot s, neighbours s - 1 and s + 1.
void LayOutSeats(const CScriptFrame& f) {
  // The pad check depends on these numbers: origin 20,100, cells of 16 and a grid of 6 by 5 put
  // cell 5,2 at 20 + 5 * 16 = 100 and 100 + 2 * 16 = 132, the point padGrab expects.
  const CValue inv = First(f, "obj_hs_inventory");
  f.Of(inv, hkv_active) = CValue(true);
  f.Of(inv, hkv_w) = CValue(6);
  f.Of(inv, hkv_h) = CValue(5);
  f.Of(inv, hsv_gp_x) = CValue(0);
  f.Of(inv, hsv_gp_y) = CValue(0);
  // Starts true so that "glovebox false" in padGrab shows that the grab cleared it.
  f.Of(inv, hsv_gp_glovebox) = CValue(true);
  f.Of(inv, hsv_inv_x) = CValue(20);
  f.Of(inv, hsv_inv_y) = CValue(100);
  f.Of(inv, hsv_grid_size) = CValue(16);
  f.Of(inv, hsv_hh_pickup_holding) = CValue(false);
  f.Of(inv, hsv_pickup_seat) = CValue(-1);
  f.Of(inv, hsv_pickup_slot) = CValue(-1);
  f.Of(inv, hsv_gp_just_picked_up_seat) = CValue(false);
  f.Of(inv, hkv_seats) = CValue(4);
  for (int s = 0; s < 4; ++s) {
    f.Of(inv, hkv_seat_social_slot)[s] = CValue(s);
    f.Of(inv, hsv_seat_active)[s] = CValue(true);
    f.Of(inv, hkv_seat_passenger)[s] = CValue(-1);
    int n = 0;
    // Neighbours outside 0 to 3 are skipped and n packs the rest from index 0: seat 0 gets {1}
    // with count 1, seat 1 gets {0, 2} with count 2. The convict cases rely on this: a rider in
    // seat 3 touches seat 2, a rider in seat 0 does not touch seat 3.
    for (int a : {s - 1, s + 1}) {
      if (a >= 0 && a < 4) f.Of(inv, hsv_seat_adj)[s][n++] = CValue(a);
    }
    f.Of(inv, hsv_seats_adj)[s] = CValue(n);
  }
}
// A rider is recorded twice, in the inventory's passenger list and in the seat state that Sit
// writes, and the two must agree. Both the setups and the scr_hh_add_slot answer go through here.
void Occupy(const CScriptFrame& f, int seat, int hh) {
  f.Of(First(f, "obj_hs_inventory"), hkv_seat_passenger)[seat] = CValue(hh);
  screens_world::Sit(f, seat, hh, 1);
}

// One row of the table: the input to play, the state to prepare and the result line to compare.
struct Case {
  const char* what;
  int hh;
  int seat;  // the seat under the portrait at the drop (-1 none)
  bool gamepad;
  // Runs after the seats are laid out and before the menu opens, so it can override the defaults;
  // null leaves them as they are.
  std::function<void(const CScriptFrame&)> setup;
  // The first two switch the inventory off in the same step as the grab or the drop. The third
  // swaps the drop button for the cancel button and matters to gamepad cases alone.
  bool closeBeforeGrab = false, closeBeforeDrop = false, cancel = false;
  // The expected line without the "what: " prefix, which the comparison adds.
  const char* want = "";
};

// All cases share one world and one run. The begin hook feeds input according to the step's phase,
// the end hook reads the outcome and builds a text line, and the lines are compared once the run
// is over.
TEST(HhMenuPickupScenario, GrabDropSeatChecksAndJoining) {
  ScreensWorld world;
  // Stands in for the real seating so that later reads see the rider. The arguments arrive as
  // rider, then slot, the reverse of Occupy's order: add_slot(6, 2) puts rider 6 in seat 2.
  world.answers["scr_hh_add_slot"] = [](const CScriptFrame& f) {
    Occupy(f, f.Arg(1).Int(), f.Arg(0).Int());
    return CValue();
  };
  // Counts the perks a slot receives, so a returning rider given perks 0 to 3 must show "perks=4".
  world.answers["scr_hh_add_perk"] = [](const CScriptFrame& f) {
    const CValue ui = Object(f, "obj_social_ui");
    f.Of(ui, hkv_slot_perks)[f.Arg(1).Int()] = CValue(CValue(f.Of(ui, hkv_slot_perks)[f.Arg(1).Int()]).Real() + 1);
    return CValue();
  };
  // The id is the length of the quest's name, which the next answer turns into "quest_" plus that
  // number. The quest_10, quest_13 and quest_16 in the table therefore stand for names of 10, 13
  // and 16 characters.
  world.answers["scr_quest_get_id"] = [](const CScriptFrame& f) { return CValue(int(Game_TextOf(f.Arg(0)).size())); };
  world.answers["scr_quest_get_dev_name"] = [](const CScriptFrame& f) {
    return CValue(("quest_" + Text(f, f.Arg(0))).c_str());
  };
  // Builds a setup function; the slot is captured by value because the function runs long after
  // this call has returned.
  auto blockSlot = [](int slot) {
    return [slot](const CScriptFrame& f) { f.Of(Object(f, "obj_social_ui"), hkv_slot_blocked)[slot] = CValue(true); };
  };
  // A result line has the menu's state before the bar and the logged effects after it. A refused
  // drop leaves "pickup slot=-1" and no effects, apart from the punk's prompt. Position in the
  // table decides which steps a case gets.
  const std::vector<Case> cases = {
      {"no seat", 6, -1, false, nullptr, false, false, false, "pickup slot=-1 | "},
      {"closed before the grab", 6, 0, false, nullptr, true, false, false, "not grabbed | pickup slot=-1 | "},
      {"closed mid-drag", 6, 0, false, nullptr, false, true, false, "pickup slot=-1 | "},
      {"joins", 6, 2, false, nullptr, false, false, false,
       "normal slot=2 | door_close add_slot(6, 2) quest(quest_10, -1, 6) seat_flag"},
      {"blocked seat", 6, 1, false, blockSlot(1), false, false, false, "pickup slot=-1 | "},
      {"punk, no room", 1, 0, false,
       [](const CScriptFrame& f) {
         // The three seats other than the punk's are ruled out in three ways: one occupied, one
         // inactive, one blocked. The dog then has nowhere to sit, and the punk must be refused
         // although seat 0 itself is free.
         Occupy(f, 1, 6);
         f.Of(First(f, "obj_hs_inventory"), hsv_seat_active)[2] = CValue(false);
         f.Of(Object(f, "obj_social_ui"), hkv_slot_blocked)[3] = CValue(true);
       },
       false, false, false,
       "pickup slot=-1 | prompt_empty(No room!, You will need and extra space for the hitchhiker's dog!)"},
      {"punk and his dog", 1, 0, false,
       [](const CScriptFrame& f) { f.Of(First(f, "obj_hs_inventory"), hsv_seat_active)[1] = CValue(false); }, false,
       false, false, "normal slot=0 | door_close add_slot(1, 0) add_slot(2, 2) quest(quest_10, -1, 1) seat_flag"},
      {"convict beside a rider", 3, 2, false, [](const CScriptFrame& f) { Occupy(f, 3, 6); }, false, false, false,
       "pickup slot=-1 | "},
      {"convict alone", 3, 3, false, [](const CScriptFrame& f) { Occupy(f, 0, 6); }, false, false, false,
       "normal slot=3 | door_close add_slot(3, 3) quest(quest_13, -1, 3) seat_flag"},
      {"songwriter", 4, 0, false, nullptr, false, false, false,
       "gone | door_close add_slot(4, 0) reward(item:songwriter_guitar) deactivate quest(quest_16, -1, 4) seat_flag"},
      {"returning suit", 0, 1, false,
       [](const CScriptFrame& f) { f.Of(First(f, "obj_hs_stats"), hkv_counter)[35] = CValue(true); }, false, false,
       false, "normal slot=1 level=3 perks=4 counter36=true | door_close add_slot(0, 1) perks(0,1,2,3) seat_flag"},
      {"returning hiker", 5, 1, false,
       [](const CScriptFrame& f) { f.Of(First(f, "obj_hs_stats"), hkv_counter)[66] = CValue(true); }, false, false,
       false, "normal slot=1 level=3 perks=4 counter36=false | door_close add_slot(5, 1) perks(0,1,2,3) seat_flag"},
      {"gamepad", 6, 2, true, nullptr, false, false, false,
       "normal slot=2 | door_close add_slot(6, 2) quest(quest_10, -1, 6) seat_flag"},
      {"gamepad cancel", 6, 2, true, nullptr, false, false, true, "pickup slot=-1 | "},
  };
  // grabs gets its entry in phase 2 and got in phase 3, so phase 3 can read the current case's
  // grab from grabs.back().
  std::vector<std::string> got, grabs;
  std::string mouseGrab, padGrab;
  // Lives outside the hooks because it is set when the menu opens and read in later steps.
  CValue menu;
  world.begin = [&](const CScriptFrame& f, int step) {
    // Steps count from 1: steps 1 to 5 belong to case 0, and step 13 is (13 - 1) / 5 = case 2 in
    // phase 2.
    const size_t i = size_t(step - 1) / 5;
    if (i >= cases.size()) return;
    const Case& c = cases[i];
    const int phase = (step - 1) % 5;
    world.gamepad = c.gamepad;
    const CValue inv = First(f, "obj_hs_inventory");
    if (phase == 0) {
      // A refused drop leaves its menu open, while the songwriter's is already gone, hence the
      // test before destroying.
      if (Exists(f, "obj_hh_menu")) f.Call(fn_instance_destroy, {Object(f, "obj_hh_menu")});
      screens_world::EmptySeats(f);
      LayOutSeats(f);
      // The returning cases set 35 or 66, and "counter36" is printed, so values left by an earlier
      // case would change a later one.
      for (int k : {35, 36, 66}) f.Of(First(f, "obj_hs_stats"), hkv_counter)[k] = CValue(false);
      if (c.setup) c.setup(f);
      menu = f.Call(qxl_Script_scr_open_hh_menu, {CValue(c.hh), CValue(-1), CValue(true)});
      f.Of(First(f, "obj_hs_input"), var_gamepad_screen_focus) = CValue("right");
      // Drops what opening the menu logged, so the effects in the result line start with this
      // step.
      world.calls.clear();
    }
    if (phase == 1 && c.gamepad) world.pressed.insert("left");
    if (phase == 2) {
      // The inventory goes inactive before the click of this step is set, so the grab itself has
      // to be refused.
      if (c.closeBeforeGrab) f.Of(inv, hkv_active) = CValue(false);
      if (c.gamepad) {
        world.pressed.insert("accept");
      } else {
        // A point on the large portrait. The expected offset of -20,-20 puts the held portrait at
        // 292 - 20 = 272 and 67 - 20 = 47.
        Global(var_MX) = CValue(292);
        Global(var_MY) = CValue(67);
        world.click = true;
      }
    }
    if (phase == 3) {
      if (c.closeBeforeDrop) f.Of(inv, hkv_active) = CValue(false);
      // The inventory's own step finds the seat under the portrait.
      f.Of(inv, hsv_pickup_seat) = CValue(c.seat);
      // Seat and slot can share one number because the layout gives seat s slot s; -1 in both
      // means no seat under the portrait.
      f.Of(inv, hsv_pickup_slot) = CValue(c.seat);
      Global(var_MX) = CValue(100);
      Global(var_MY) = CValue(120);
      if (c.gamepad) {
        // The pad grabs with "accept" but drops with "action".
        world.pressed.insert(c.cancel ? "cancel" : "action");
      } else {
        world.release = true;
      }
    }
  };
  world.end = [&](const CScriptFrame& f, int step) {
    const size_t i = size_t(step - 1) / 5;
    // Ends the run one step after the last case: with 14 cases, step 71 gives (71 - 1) / 5 = 14.
    if (i >= cases.size()) return true;
    const Case& c = cases[i];
    const int phase = (step - 1) % 5;
    const bool live = Exists(f, "obj_hh_menu");
    const CValue inv = First(f, "obj_hs_inventory");
    if (phase == 2) {
      // live comes first so that the fields of a destroyed menu are not read.
      const bool held = live && Yes(f.Of(menu, hsv_portrait_holding));
      grabs.push_back(std::string(c.what) + ": " + (held ? "grabbed" : "not grabbed"));
      // One case is enough for the details of a mouse grab. The at(0) below takes the first random
      // asset asked for since the log was cleared, which must be the door opening.
      if (held && std::string(c.what) == "joins") {
        mouseGrab = "offset " + Text(f, f.Of(menu, hsv_portrait_holding_offset_x)) + "," +
                    Text(f, f.Of(menu, hsv_portrait_holding_offset_y)) + " at " +
                    Text(f, f.Of(menu, hsv_portrait_holding_x)) + "," + Text(f, f.Of(menu, hsv_portrait_holding_y)) +
                    " portrait " + Text(f, f.Of(menu, hsv_draw_portrait)) + " holding " +
                    Text(f, f.Of(inv, hsv_hh_pickup_holding)) + " sprite " +
                    (f.Of(menu, hsv_portrait_holding_sprite) == f.Call(qxl_Script_scr_hh_get_portrait, {CValue(c.hh)})
                         ? "rider's"
                         : "other") +
                    " " + ScreensWorld_Calls(world, "scr_get_random_asset_from_tag").at(0);
      }
      // Of the two gamepad cases this picks the one that goes on to drop.
      if (held && c.gamepad && !c.cancel) {
        padGrab = "cell " + Text(f, f.Of(inv, hsv_gp_x)) + "," + Text(f, f.Of(inv, hsv_gp_y)) + " at " +
                  Text(f, f.Of(menu, hsv_portrait_holding_x)) + "," + Text(f, f.Of(menu, hsv_portrait_holding_y)) +
                  " centre " + Text(f, f.Of(menu, hsv_portrait_holding_center_x)) + "," +
                  Text(f, f.Of(menu, hsv_portrait_holding_center_y)) + " focus " +
                  Text(f, f.Of(First(f, "obj_hs_input"), var_gamepad_screen_focus)) + " glovebox " +
                  Text(f, f.Of(inv, hsv_gp_glovebox));
      }
    }
    // The result line is built in the drop's own step; the fifth step of a case passes without a
    // check.
    if (phase != 3) return false;
    std::string line;
    if (!live) {
      line = "gone";
    } else {
      line = Text(f, f.Of(menu, hkv_mode)) + " slot=" + Text(f, f.Of(menu, hsv_slot));
      // No expected line contains these two markers, so a portrait or an inventory left in the
      // holding state fails whichever case it happens in.
      if (Yes(f.Of(menu, hsv_portrait_holding)) || !Yes(f.Of(menu, hsv_draw_portrait))) line += " STILL HELD";
      if (Yes(f.Of(inv, hsv_hh_pickup_holding))) line += " INVENTORY HOLDING";
      const int slot = CValue(f.Of(menu, hsv_slot)).Int();
      // Riders 0 and 5 are the returning ones. Their level, perks and counter 36 are printed to
      // show that joining restored them and that just the suit sets the counter.
      if (c.hh == 0 || c.hh == 5) {
        const CValue ui = Object(f, "obj_social_ui");
        line += " level=" + Text(f, f.Of(ui, hkv_slot_level)[slot]) +
                " perks=" + Text(f, f.Of(ui, hkv_slot_perks)[slot]) +
                " counter36=" + Text(f, f.Of(First(f, "obj_hs_stats"), hkv_counter)[36]);
      }
    }
    // An unexpected failure to grab gets a prefix that the table does not hold, so it can't pass
    // as a refused drop, which would otherwise read the same.
    if (!c.closeBeforeGrab && grabs.back().find("not grabbed") != std::string::npos) line = "not grabbed | " + line;
    // Here the missed grab is expected. The prefix is cut from the recorded text after ": ", so a
    // grab that did happen would print "grabbed" and fail.
    if (c.closeBeforeGrab) line = grabs.back().substr(grabs.back().find(": ") + 2) + " | " + line;
    line += " |";
    std::string perks;
    for (const std::string& call : world.calls) {
      // Cuts the script's name off and keeps the arguments with their brackets:
      // "scr_hh_add_slot(6, 2)" becomes "(6, 2)".
      auto arg = [&call](const char* name) { return call.substr(std::string(name).size()); };
      // Compares the whole call, because other random assets are picked through the same script.
      if (call == "scr_get_random_asset_from_tag(sfx_volvo_door_close)") line += " door_close";
      if (call.rfind("scr_hh_add_slot(", 0) == 0) line += " add_slot" + arg("scr_hh_add_slot");
      if (call.rfind("scr_create_prompt_empty(", 0) == 0) line += " prompt_empty" + arg("scr_create_prompt_empty");
      if (call.rfind("scr_give_reward(", 0) == 0) line += " reward" + arg("scr_give_reward");
      if (call.rfind("scr_top_close_button_right_deactivate(", 0) == 0) line += " deactivate";
      if (call.rfind("scr_quest_add(", 0) == 0) line += " quest" + arg("scr_quest_add");
      // Takes one character after the last comma, so it suits perk indexes 0 to 9. They are
      // gathered apart and joined after the loop, which puts them behind the other effects
      // whatever their order in the log.
      if (call.rfind("scr_hh_add_perk(", 0) == 0)
        perks += (perks.empty() ? "" : ",") + call.substr(call.rfind(", ") + 2, 1);
    }
    if (!perks.empty()) line += " perks(" + perks + ")";
    if (Yes(f.Of(inv, hsv_gp_just_picked_up_seat))) line += " seat_flag";
    // A line without effects ends in "| " like the table's entries, not in a bare bar.
    if (line.back() == '|') line += " ";
    got.push_back(std::string(c.what) + ": " + line);
    return false;
  };
  ASSERT_EQ(ScreensWorld_Run(world), "") << world.console;
  // Must stop the test on a mismatch, since the loop below indexes got by case.
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], std::string(cases[i].what) + ": " + cases[i].want);
  // The mouse holds the small portrait at the point it took the large one by.
  EXPECT_EQ(mouseGrab,
            "offset -20,-20 at 272,47 portrait false holding true sprite rider's "
            "scr_get_random_asset_from_tag(sfx_volvo_door_open)");
  // The gamepad's grab: trunk's last column, middle row; the press that grabbed does not drop.
  EXPECT_EQ(padGrab, "cell 5,2 at 100,132 centre 120,152 focus left glovebox false");
  // The seat checks write their lines to the debug output.
  for (const char* line :
       {"punk: 1", "convict: 1", "seat_found: 2", "seat_active: 1", "adjacent_blocked: 1", "adjacent_blocked: 0"}) {
    // The console covers the whole run, so a line counts no matter which case wrote it.
    EXPECT_NE(world.console.find(line), std::string::npos) << line;
  }
}

}  // namespace menu_pickup_test
