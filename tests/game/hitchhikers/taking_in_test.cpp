// Taking hitchhikers in, by a chosen seat and by the first free one: seat
// choice, the dog, the joining experience of the upgrades, the convict's
// blocks, a full car, a taken seat, pee breaks and the pick-up hook, in the
// hitchhiker world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "tests/game/hitchhikers/hh_world.h"

namespace taking_in_test {

using hh_world::Object;
using hh_world::Slot;
using hh_world::Social;
using hh_world::Text;

QXL_BUILTIN(room_goto);

TEST(HhTakingInScenario, BothWaysInWithTheirDifferences) {
  HhWorld world;
  std::string installed;
  world.answers["scr_upgrade_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
  world.answers["scr_upgrade_got"] = [&](const CScriptFrame& f) { return CValue(Game_TextOf(f.Arg(0)) == installed); };
  world.answers["scr_event_get_id"] = [](const CScriptFrame&) { return CValue(31); };
  std::vector<std::string> got;
  std::vector<std::string> full, hooksInLoadRoom;
  world.begin = [&](const CScriptFrame& f, int step) {
    const CValue ui = Social(f), road = Object(f, "obj_road_controller");
    auto add = [&f](int hh) { f.Call(qxl_Script_scr_hh_add, {CValue(hh)}); };
    auto addSlot = [&f](int hh, int slot) { f.Call(qxl_Script_scr_hh_add_slot, {CValue(hh), CValue(slot)}); };
    auto hhs = [&]() { return Text(f, f.Of(ui, hkv_hhs)); };
    if (step == 1) {
      // The first free seat skips taken and blocked ones.
      hh_world::Sit(f, 0, 1);
      hh_world::Sit(f, 1, 0);
      f.Of(ui, hkv_slot_blocked)[2] = CValue(true);
      f.Of(Object(f, "obj_hh_list"), hkv_hh_name)[5] = CValue("Hal\nHiker");  // a seat label keeps both lines
      add(5);
      got.push_back(Slot(f, 3) + " hhs=" + hhs() +
                    " seat=" + Text(f, f.Of(Object(f, "obj_inventory"), hkv_seat_passenger)[2]));
      // The dog: by a chosen seat level 0 and no perks; by the first free seat like anyone.
      hh_world::EmptyCar(f);
      addSlot(2, 1);
      add(2);
      got.push_back(Slot(f, 1) + " | " + Slot(f, 0));
      // The joining experience: the flags for a chosen seat, the dog's head for the first free one.
      for (const char* upgrade : {"flag_1", "dog_head"}) {
        installed = upgrade;
        hh_world::EmptyCar(f);
        addSlot(8, 1);
        add(8);
        got.push_back(std::string(upgrade) + " slot=" + Text(f, f.Of(ui, hkv_slot_exp)[1]) +
                      " first=" + Text(f, f.Of(ui, hkv_slot_exp)[0]));
      }
      installed.clear();
      // The convict's neighbours: "none" by a chosen seat, "convict" by the first free one.
      hh_world::EmptyCar(f);
      addSlot(3, 2);
      got.push_back(Slot(f, 1) + " | " + Slot(f, 3));
      hh_world::EmptyCar(f);
      hh_world::Sit(f, 0, 1);
      hh_world::Sit(f, 1, 0);
      add(3);
      got.push_back(Slot(f, 2) + " | " + Slot(f, 3));
      // A full car, and a taken seat, open "car_full"; the later steps still run.
      hh_world::EmptyCar(f);
      hh_world::Sit(f, 1, 0);
      world.calls.clear();
      addSlot(7, -1);
      addSlot(1, 1);
      full = world.calls;
      got.push_back(Slot(f, 1) + " hhs=" + hhs() + " hide=" + Text(f, f.Of(road, hkv_hide_dest_hhs)));
      // Pee breaks: the kid's perk starts the timer; anyone else by a chosen seat switches them off.
      hh_world::EmptyCar(f);
      f.Of(road, hkv_pee_break_t) = CValue(77);
      addSlot(0, 0);
      got.push_back("pee " + Text(f, f.Of(road, hkv_do_pee_breaks)) + "," + Text(f, f.Of(road, hkv_pee_break_t)) + "," +
                    Text(f, f.Of(road, hkv_pee_break_time)));
      hh_world::EmptyCar(f);
      addSlot(8, 0);
      got.push_back("pee " + Text(f, f.Of(road, hkv_do_pee_breaks)));
      // At a destination the first free seat shows the destination's hitchhikers again.
      f.Of(road, hkv_mode) = CValue("destination");
      f.Of(road, hkv_hide_dest_hhs) = CValue(true);
      add(7);
      got.push_back("hide " + Text(f, f.Of(road, hkv_hide_dest_hhs)));
      f.Call(fn_room_goto, {CValue(5)});
    }
    if (step == 3) {
      world.calls.clear();
      hh_world::EmptyCar(f);
      add(5);
      addSlot(6, 1);
      hooksInLoadRoom = HhWorld_Calls(world, "scr_trigger_hh_pick_up");
      got.push_back("load room " + std::to_string(Game_BuiltinVariable(f, "room").Int()) + " " + Slot(f, 0) + " | " +
                    Slot(f, 1));
    }
  };
  world.end = [](const CScriptFrame&, int step) { return step >= 3; };
  ASSERT_EQ(HhWorld_Run(world), "");
  const std::vector<std::string> want = {
      "5/Hal\nHiker/1/0/[0]/false/hh hhs=3 seat=5",
      "2/dog rider/0/0/[]/false/hh | 2/dog rider/1/0/[0,1]/false/hh",
      "flag_1 slot=80 first=0",
      "dog_head slot=0 first=100",
      "-1/empty/0/0/[]/true/none | -1/empty/0/0/[]/true/none",
      "3/convict rider/1/0/[0,1]/false/hh | -1/empty/0/0/[]/true/convict",
      "0/kid/1/0/[]/false/hh hhs=1 hide=true",
      "pee true,0,900",
      "pee false",
      "hide false",
      "load room 5 5/Hal\nHiker/1/0/[0]/false/hh | 6/hippie_girl rider/1/0/[0]/false/hh",
  };
  EXPECT_EQ(got, want);
  // Both refusals opened the event and still placed the newcomer and ran its hook.
  auto count = [&full](const std::string& call) {
    int n = 0;
    for (const std::string& c : full) n += c == call;
    return n;
  };
  EXPECT_EQ(count("scr_create_event(31)"), 2);
  EXPECT_EQ(count("scr_dest_add_hh(7)"), 1);
  EXPECT_EQ(count("scr_trigger_hh_pick_up(7)"), 1);
  EXPECT_EQ(count("scr_trigger_hh_pick_up(1)"), 1);
  EXPECT_TRUE(hooksInLoadRoom.empty());
}

}  // namespace taking_in_test
