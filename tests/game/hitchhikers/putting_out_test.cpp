// Putting riders out: the punk and his dog on the road, keeping the dog, the
// penalty perk, a destination's person, the convict's neighbours and drive
// bonus, the quests bound to a rider, in the hitchhiker world.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "tests/game/hitchhikers/hh_world.h"

namespace putting_out_test {

using hh_world::Object;
using hh_world::Slot;
using hh_world::Social;
using hh_world::Text;

// Rider ids as Sit and the quest owner field take them.
constexpr int kKid = 0, kPunk = 1, kDog = 2, kConvict = 3, kSongwriter = 7, kStranger = 10;

// The special cases run one after another in step 1 of a single world. The car is emptied before
// each new set of riders, but the controller, the inventory and the calendar keep their values, so
// a case has to set what it depends on.
TEST(HhPuttingOutScenario, EverySpecialCaseOfPuttingOut) {
  HhWorld world;
  // Backs the scr_memory_got answer; filling or clearing it decides what the scripts find
  // remembered.
  std::set<std::string> memories;
  world.answers["scr_memory_got"] = [&](const CScriptFrame& f) {
    return CValue(memories.count(Game_TextOf(f.Arg(0))) > 0);
  };
  // Quests and perks keep their names as ids, so the logged calls can be read and compared by
  // name.
  world.answers["scr_quest_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
  world.answers["scr_quest_got"] = [](const CScriptFrame&) { return CValue(true); };
  // Any resource reads 100, which makes the halving penalty -50 for all four.
  world.answers["scr_stat_check"] = [](const CScriptFrame&) { return CValue(100); };
  world.answers["scr_passive_skill_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
  // Any item looked up is item 9, so the guitar is whatever entry holds 9.
  world.answers["scr_item_get_id"] = [](const CScriptFrame&) { return CValue(9); };
  std::vector<std::string> got;
  std::vector<std::string> road, doors, penalty, person, quests, stranger, guitar;
  std::string kicked;
  world.begin = [&](const CScriptFrame& f, int step) {
    if (step != 1) return;
    const CValue ui = Social(f), ctl = Object(f, "obj_road_controller"), inv = Object(f, "obj_inventory");
    // The logged calls show the sprite as a value, so the expected strings are built from the
    // looked-up index rather than a fixed number.
    kicked = Text(f, f.Call(fn_asset_get_index, {"spr_test_kicked"}));
    // The short form without the second argument; the cases that keep the dog pass true there and
    // call the script directly.
    auto kick = [&f](int slot) { f.Call(qxl_Script_scr_hh_kick, {CValue(slot)}); };
    // The punk on the road takes his dog with him: the dog's own kick runs first.
    hh_world::Sit(f, 0, kPunk);
    hh_world::Sit(f, 2, kDog);
    world.calls.clear();
    kick(0);
    // One kick must give two roadside objects, at 240 and 260, and two door sounds, one for each
    // of the pair.
    road = HhWorld_Calls(world, "scr_create_road_temp_object");
    doors = HhWorld_Calls(world, "scr_sfx_play");
    // Both slots must be back to empty, with no riders counted and two put out at this stop.
    got.push_back(Slot(f, 0) + " | " + Slot(f, 2) + " hhs=" + Text(f, f.Of(ui, hkv_hhs)) + " seat=" +
                  Text(f, f.Of(inv, hkv_seat_passenger)[1]) + " stop=" + Text(f, f.Of(ctl, hkv_kicked_hhs_this_stop)));
    // Keeping the dog.
    hh_world::EmptyCar(f);
    hh_world::Sit(f, 0, kPunk);
    hh_world::Sit(f, 2, kDog);
    // The second argument leaves the dog aboard: slot 2 still reads as his after the punk has
    // gone.
    f.Call(qxl_Script_scr_hh_kick, {CValue(0), CValue(true)});
    got.push_back("kept " + Slot(f, 2));
    // The kid holds the penalty perk himself: it still halves the four resources; his quest fails; no pee breaks.
    hh_world::EmptyCar(f);
    hh_world::Sit(f, 1, kKid, 2, 0, 3);
    // Switched on first, so that "pee false" proves the kick switched it off.
    f.Of(ctl, hkv_do_pee_breaks) = CValue(true);
    world.calls.clear();
    kick(1);
    penalty = HhWorld_Calls(world, "scr_stat_change");
    // The flash and the failed quest are appended after the stat changes, so the expected list has
    // a fixed order whatever the order in the log. at(0) throws if either call is missing.
    penalty.push_back(HhWorld_Calls(world, "scr_create_passive_effect_flash_passive_skill").at(0));
    penalty.push_back(HhWorld_Calls(world, "scr_quest_fail").at(0));
    got.push_back("pee " + Text(f, f.Of(ctl, hkv_do_pee_breaks)));
    // At a destination: no roadside sprite; the person shows the kicked sprite and stays; the guitar goes.
    hh_world::EmptyCar(f);
    f.Of(ctl, hkv_mode) = CValue("destination");
    // The person is tied to the rider by hkv_hh_id, so it has to exist with the songwriter's id
    // before the kick looks for it.
    const CValue p = f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, "obj_hk_person")});
    f.Of(p, hkv_hh_id) = CValue(kSongwriter);
    f.Of(inv, hkv_items) = CValue(3);
    // The items become 4, 9, 9. With two entries matching the guitar's id, just the first, index
    // 1, may be removed.
    for (int i = 0; i < 3; ++i) f.Of(inv, hkv_item)[i] = CValue(i == 0 ? 4 : 9);
    hh_world::Sit(f, 3, kSongwriter);
    world.calls.clear();
    kick(3);
    // Both sprite fields must hold the kicked sprite, and the person must still be active.
    person.push_back(Text(f, f.Of(p, hkv_idle_sprite)) + "," + Text(f, f.Of(p, hkv_current_sprite)) + "," +
                     Text(f, f.Of(p, hkv_idle_sprite_iis)) + "," + Text(f, f.Of(p, hkv_active)));
    person.push_back(std::to_string(HhWorld_Calls(world, "scr_create_road_temp_object").size()));
    guitar = HhWorld_Calls(world, "scr_item_trunk_remove");
    // The convict frees both neighbours, one of them blocked by something else, and takes his speed off the road.
    f.Of(ctl, hkv_mode) = CValue("road");
    hh_world::EmptyCar(f);
    hh_world::Sit(f, 2, kConvict, 1, 0, 2);
    // Run by hand because seating the convict directly does not go through the step that blocks
    // his neighbours.
    f.Call(qxl_Script_scr_hh_slot_inventory_update, {CValue(2)});
    // Puts another blocker's name on slot 3, so the check shows that both neighbours are freed no
    // matter who is named there.
    f.Of(ui, hkv_slot_block_id)[3] = CValue("dog");
    // The convict's share of 3 comes off the base speed: 10 - 3 = 7.
    f.Of(ctl, hkv_road_t_inc_base) = CValue(10);
    f.Of(ctl, hkv_road_t_inc_convict) = CValue(3);
    kick(2);
    got.push_back(Slot(f, 1) + " | " + Slot(f, 3) + " speed=" + Text(f, f.Of(ctl, hkv_road_t_inc_base)));
    // Quests bound to the punk: "punk_city_club" stays while "help_punk" is held.
    const CValue cal = Object(f, "obj_calendar");
    // The same kick with and without the memory: with it just "punk_gig" fails, without it
    // "punk_city_club" fails as well.
    for (bool help : {true, false}) {
      hh_world::EmptyCar(f);
      f.Of(cal, hkv_quests) = CValue(3);
      const char* ids[] = {"punk_city_club", "kid_errand", "punk_gig"};
      // The quest in the middle belongs to the kid and must survive both rounds, which shows that
      // quests are picked by owner.
      const int owners[] = {kPunk, kKid, kPunk};
      for (int i = 0; i < 3; ++i) {
        f.Of(cal, hkv_quest_id)[i] = CValue(ids[i]);
        f.Of(cal, hkv_quest_hh)[i] = CValue(owners[i]);
      }
      if (help) memories.insert("help_punk");
      hh_world::Sit(f, 0, kPunk);
      world.calls.clear();
      f.Call(qxl_Script_scr_hh_kick, {CValue(0), CValue(true)});
      std::string failed;
      // The calls are joined in log order with a space after each, hence the trailing space in the
      // expected strings.
      for (const std::string& c : HhWorld_Calls(world, "scr_quest_fail")) failed += c + " ";
      quests.push_back(failed);
      // Without this the second round would still find "help_punk".
      memories.clear();
    }
    hh_world::EmptyCar(f);
    hh_world::Sit(f, 0, kStranger);
    world.calls.clear();
    kick(0);
    // The stranger leaves a memory of his own, and it must be the single one added.
    stranger = HhWorld_Calls(world, "scr_memory_add");
  };
  // The work is finished in the first step, so the run can stop there.
  world.end = [](const CScriptFrame&, int step) { return step >= 1; };
  ASSERT_EQ(HhWorld_Run(world), "");
  EXPECT_EQ(got, (std::vector<std::string>{
                     "-1/empty/0/0/[]/false/none | -1/empty/0/0/[]/false/none hhs=0 seat=-1 stop=2",
                     "kept 2/dog/1/0/[]/false/hh",
                     "pee false",
                     "-1/empty/0/0/[]/false/none | -1/empty/0/0/[]/false/none speed=7",
                 }));
  EXPECT_EQ(road, (std::vector<std::string>{"scr_create_road_temp_object(" + kicked + ", 240, 0, false, true)",
                                            "scr_create_road_temp_object(" + kicked + ", 260, 0, false, true)"}));
  EXPECT_EQ(doors.size(), 2u);
  EXPECT_EQ(penalty, (std::vector<std::string>{"scr_stat_change(energy, -50)", "scr_stat_change(durability, -50)",
                                               "scr_stat_change(money, -50)", "scr_stat_change(gas, -50)",
                                               "scr_create_passive_effect_flash_passive_skill(kick_penalty)",
                                               "scr_quest_fail(kid_auth)"}));
  EXPECT_EQ(person, (std::vector<std::string>{kicked + "," + kicked + ",3,true", "0"}));
  EXPECT_EQ(guitar, (std::vector<std::string>{"scr_item_trunk_remove(1)"}));
  EXPECT_EQ(quests, (std::vector<std::string>{"scr_quest_fail(punk_gig) ",
                                              "scr_quest_fail(punk_city_club) scr_quest_fail(punk_gig) "}));
  EXPECT_EQ(stranger, (std::vector<std::string>{"scr_memory_add(kicked_stranger)"}));
}

}  // namespace putting_out_test
