// The social screen's seats per car, its activation and perk tooltip, and
// the earlier dialogue window's box frames, bob and closing, in the talk world.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"
#include "tests/game/talk/talk_world.h"

namespace seats_old_window_test {

using talk_world::List;
using talk_world::Object;
using talk_world::Text;

TEST(SeatsScenario, SeatsFollowTheCarAndTheOldWindowDraws) {
  TalkWorld world;
  world.lists = {"obj_social_ui"};
  world.answers["scr_hh_n_perk_get_name"] = [](const CScriptFrame&) { return CValue("Backseat Bingo"); };
  bool click = false;
  world.answers["scr_input_lclick_pressed"] = [&click](const CScriptFrame&) { return CValue(click); };
  std::string seats, tooltip, old;
  auto layout = [](const CScriptFrame& f) {
    const CValue ui = Object(f, "obj_social_ui");
    const int n = f.Of(ui, tlv_slots).Int();
    return std::to_string(n) + List(f, f.Of(ui, tlv_slot_x), n) + List(f, f.Of(ui, tlv_slot_hh), n) +
           List(f, f.Of(ui, tlv_slot_name), n) + List(f, f.Of(ui, tlv_slot_block_id), n);
  };
  world.begin = [&](const CScriptFrame& f, int step) {
    click = false;
    const CValue ui = Object(f, "obj_social_ui");
    if (step == 1) {
      seats = "car0=" + layout(f);
      f.Of(ui, tlv_slot_hh)[0] = CValue(4);
      Global(tlv_CURRENT_CAR) = CValue(1);
      f.Call(qxl_Script_scr_social_ui_set_for_car);
      seats += " car1=" + layout(f);
      Global(tlv_CURRENT_CAR) = CValue(2);
      f.Call(qxl_Script_scr_social_ui_set_for_car);
      seats += " car2=" + layout(f);
      f.Of(ui, tlv_slot_hh)[1] = CValue(4);
      f.Of(ui, tlv_slot_name)[1] = CValue("Kid");
      Global(tlv_CURRENT_CAR) = CValue(3);
      f.Call(qxl_Script_scr_social_ui_set_for_car);
      seats += " car3=" + layout(f);
      // A rider's seat hovered with the pointer on its perk square (seat x + 6, y + 34).
      f.Of(ui, tlv_slot_hh)[0] = CValue(2);
      f.Of(ui, tlv_slot_hovered) = CValue(0);
      f.Of(ui, tlv_activate) = CValue(true);
      Global(tlv_MX) = CValue(29 + 6 + 7);
      Global(tlv_MY) = CValue(-10 + 34 + 7);
      // The earlier window with a four-character part and no speaker.
      const CValue w = f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, "obj_dialogue_old")});
      f.Of(w, tlv_part)[0] = CValue("Okay");
      f.Of(w, tlv_part)[1] = CValue("Next one, longer.");
      f.Of(w, tlv_part_length)[0] = CValue(3);
      f.Of(w, tlv_part_length)[1] = CValue(16);
      f.Of(w, tlv_parts) = CValue(2);
    }
    if (step == 2) {
      tooltip = "active=" + Text(f, f.Of(ui, tlv_active));
      Global(tlv_MX) = CValue(29 + 6 + 8);  // just off the square
      const CValue w = talk_world::First(f, "obj_dialogue_old");
      old = "frames=" + Text(f, f.Of(w, tlv_textbox_parts)) + " x=" + Text(f, f.Of(w, tlv_textbox_part_start_x)) +
            " wob=" + Text(f, f.Of(w, tlv_y_wob)) + " tail=" + Text(f, f.Of(w, tlv_draw_bubble)) + " aim=" +
            Text(f, f.Of(w, tlv_bubble_x)) + "," + Text(f, f.Of(w, tlv_bubble_y));
      click = true;
    }
    if (step == 4) {
      const CValue w = talk_world::First(f, "obj_dialogue_old");
      old += " part=" + Text(f, f.Of(w, tlv_current_part)) + " frames=" + Text(f, f.Of(w, tlv_textbox_parts)) +
             " x=" + Text(f, f.Of(w, tlv_textbox_part_start_x));
      click = true;
    }
  };
  world.end = [&](const CScriptFrame& f, int step) {
    if (step == 4) {
      old += " open=" + Text(f, f.Call(fn_instance_exists, {Object(f, "obj_dialogue_old")})) + " bar_up=" +
             Text(f, f.Of(Object(f, "obj_stats_controller"), tlv_bottom_ui_tween_up));
    }
    return step >= 4;
  };
  ASSERT_EQ(TalkWorld_Run(world), "");
  // Car 0: four seats from x 29 (338 / 2 - 74 * 4 / 2 + 8), 74 apart; car 1 keeps the Create's
  // start and lays out 2 empty seats; car 3 keeps the count and still empties them.
  EXPECT_EQ(seats,
            "car0=4[29,103,177,251][-1,-1,-1,-1][empty,empty,empty,empty][none,none,none,none] "
            "car1=2[29,103][-1,-1][empty,empty][none,none] car2=3[29,103,177][-1,-1,-1][empty,empty,empty][none,none,none] "
            "car3=3[29,103,177][-1,-1,-1][empty,empty,empty][none,none,none]");
  EXPECT_EQ(tooltip, "active=true");
  const std::vector<std::string> tips = TalkWorld_Calls(world, "scr_tooltip_show");
  ASSERT_EQ(tips.size(), 1u);  // shown on the square only, once a step
  EXPECT_EQ(tips[0], "scr_tooltip_show(42, 31, Backseat Bingo, undefined)");
  // Four characters or fewer: a 28-pixel box of 8 frames from x 222 (222, 226, ... 250);
  // the bob is sin(0.05) * 3 after one step; no speaker, no tail. Part 1 (16 counted): 100 pixels.
  EXPECT_EQ(old,
            "frames=8 x=222 wob=0.15 tail=false aim=0,0 part=1 frames=26 x=186 open=0 bar_up=true");
  EXPECT_EQ(TalkWorld_Calls(world, "scr_dashboard_tween_in").size(), 1u);
}

}  // namespace seats_old_window_test
