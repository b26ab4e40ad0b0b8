// The timed screens in one run of the screens world: the delayed experience
// with its hold-back rules, pace and inventory pause; the fade on arrival and
// on leaving; the pick-up hint's fade-in and its end when the inventory opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "game/hitchhikers/ScreenNames.h"
#include "tests/game/hitchhikers/screens_world.h"

namespace timed_screens_test {

using screens_world::Exists;
using screens_world::First;
using screens_world::Object;
using screens_world::Text;

CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, object)});
}
void Perk(const CScriptFrame& f, int slot, const char* perk) {
  const CValue ui = Object(f, "obj_social_ui");
  const int n = CValue(f.Of(ui, hkv_slot_perks)[slot]).Int();
  f.Of(ui, hkv_slot_perk)[slot][n] = CValue(perk);
  f.Of(ui, hkv_slot_perks)[slot] = CValue(n + 1);
}

TEST(HhTimedScreensScenario, DelayerFadeAndPickupHint) {
  ScreensWorld world;
  int now = 0;
  std::vector<std::string> gains, fades, hints;
  world.answers["scr_hh_gain_exp"] = [&](const CScriptFrame& f) {
    gains.push_back(std::to_string(now) + ":" + Text(f, f.Arg(0)) + "+" + Text(f, f.Arg(1)));
    return CValue();
  };
  CValue fade, hint;
  std::vector<std::string> hintDraws;
  auto alphaDraws = [&](const char* kind) {
    std::string out;
    for (const std::string& d : world.draws) {
      if (d.rfind(kind, 0) == 0) out += d + ";";
    }
    return out;
  };
  world.begin = [&](const CScriptFrame& f, int step) {
    now = step;
    const CValue inv = First(f, "obj_hs_inventory"), road = First(f, "obj_hs_road");
    if (step == 1) {
      f.Of(inv, hkv_active) = CValue(false);
      // Dog with the punk aboard and no "dog_friend"; the punk at level 3; a
      // woman while "creepy" rides; a man beside her, who gets his share.
      screens_world::Sit(f, 0, 2, 1);
      screens_world::Sit(f, 1, 1, 3);
      screens_world::Sit(f, 2, 6, 1);
      screens_world::Sit(f, 3, 3, 1);
      Perk(f, 3, "creepy");
      f.Call(qxl_Script_scr_create_hh_exp_delay, {CValue(60), CValue(20)});
      f.Of(road, hkv_hide_dest_hhs) = CValue(true);
      fade = Make(f, "obj_hh_fade");
      f.Of(fade, hsv_hide_them) = CValue(false);
    }
    if (step == 100) {
      f.Of(road, hkv_hide_dest_hhs) = CValue(false);
      fade = Make(f, "obj_hh_fade");
      f.Of(fade, hsv_leaving) = CValue(true);
      f.Of(fade, hsv_hide_them) = CValue(true);
    }
    // The hint: the inventory opens at 40 (in the first delayer's wait), and is open when the second hint starts.
    if (step == 40 || step == 42) f.Of(inv, hkv_active) = CValue(true);
    if (step == 41 || step == 43) f.Of(inv, hkv_active) = CValue(false);
    if (step == 230) {
      // Empty slot 0; the dog without the punk; the woman without "creepy"; level 2.
      screens_world::EmptySeats(f);
      screens_world::Sit(f, 1, 2, 1);
      screens_world::Sit(f, 2, 6, 1);
      screens_world::Sit(f, 3, 0, 2);
      f.Call(qxl_Script_scr_create_hh_exp_delay, {CValue(60), CValue(20)});
    }
    if (step == 240 || step == 300) f.Of(inv, hkv_active) = CValue(true);
    if (step == 260 || step == 310) f.Of(inv, hkv_active) = CValue(false);
    if (step == 3 || step == 18 || step == 44) hintDraws.push_back(alphaDraws("draw_set_alpha"));
    if (step == 16 || step == 31 || step == 50) fades.push_back(alphaDraws("draw_clear_alpha"));
    world.draws.clear();
    world.record = step == 2 || step == 17 || step == 43 || step == 15 || step == 30 || step == 49;
  };
  world.end = [&](const CScriptFrame& f, int step) {
    if (step == 2 || step == 41) hint = Make(f, "obj_hh_pickup_message");  // drawn before its first step
    const CValue road = First(f, "obj_hs_road");
    const bool live = Exists(f, "obj_hh_fade");
    if (step == 15 || step == 30 || step == 48 || step == 49 || step == 77 || step == 78 || step == 147 ||
        step == 148 || step == 176 || step == 177) {
      std::string line = std::to_string(step) + ": ";
      line += live ? Text(f, f.Of(fade, hkv_mode)) + " " + Text(f, f.Of(fade, var_alpha)) : "gone";
      line += " hide=" + Text(f, f.Of(road, hkv_hide_dest_hhs));
      line += " doors=" + std::to_string(ScreensWorld_Calls(world, "scr_get_random_asset_from_tag").size()) +
              " leave=" + std::to_string(ScreensWorld_Calls(world, "scr_leave_dest").size());
      fades.push_back(line);
    }
    if (step == 17 || step == 40 || step == 42) {
      hints.push_back(std::to_string(step) + ": " +
                      (Exists(f, "obj_hh_pickup_message") ? Text(f, f.Of(hint, hsv_main_alpha)) : "gone"));
    }
    if (step == 219 || step == 220) {
      gains.push_back(std::to_string(step) + ": delayer " + std::to_string(Exists(f, "obj_hh_exp_delayer")));
    }
    return step >= 470;
  };
  ASSERT_EQ(ScreensWorld_Run(world), "") << world.console;
  // First car: only the man of slot 3, at 60 + 40 - 1 + 3 x 40; the inventory
  // opened in the wait lengthened nothing. Second car: every 40 counted steps
  // from 99 + 229, ten steps later for the ten the inventory stood open.
  EXPECT_EQ(gains, (std::vector<std::string>{"219:3+20", "219: delayer 0", "220: delayer 0", "338:0+20", "378:1+20",
                                             "418:2+20", "458:3+20"}));
  const std::vector<std::string> wantFades = {
      "15: fade_in 0.50 hide=true doors=0 leave=0",
      "draw_clear_alpha 1000 0.5;",
      "30: linger 1 hide=true doors=1 leave=0",
      "draw_clear_alpha 1000 1;",
      "48: linger 1 hide=true doors=1 leave=0",
      "49: fade_out 0.97 hide=false doors=2 leave=0",
      "draw_clear_alpha 1000 0.966667;",
      "77: fade_out 0.03 hide=false doors=2 leave=0",
      "78: gone hide=false doors=2 leave=0",
      "147: linger 1 hide=false doors=3 leave=0",
      "148: fade_out 0.97 hide=true doors=4 leave=0",
      "176: fade_out 0.03 hide=true doors=4 leave=0",
      "177: gone hide=true doors=4 leave=1",
  };
  EXPECT_EQ(fades, wantFades);
  EXPECT_EQ(ScreensWorld_Calls(world, "scr_get_random_asset_from_tag"),
            (std::vector<std::string>{"scr_get_random_asset_from_tag(sfx_volvo_door_open)",
                                      "scr_get_random_asset_from_tag(sfx_volvo_door_close)",
                                      "scr_get_random_asset_from_tag(sfx_volvo_door_open)",
                                      "scr_get_random_asset_from_tag(sfx_volvo_door_close)"}));
  // The hint: transparent before its first step, half way after 15, gone when the inventory opens.
  EXPECT_EQ(hints, (std::vector<std::string>{"17: 0.50", "40: gone", "42: gone"}));
  EXPECT_EQ(hintDraws, (std::vector<std::string>{"draw_set_alpha 0;draw_set_alpha 0;draw_set_alpha 1;",
                                                 "draw_set_alpha 0.375;draw_set_alpha 0.5;draw_set_alpha 1;", ""}));
}

}  // namespace timed_screens_test
