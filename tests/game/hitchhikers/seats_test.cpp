// The seat slots and their inventory seats per car (the convict's blocks),
// exchanging riders between seats, the riders drawn in the car and the
// bride's second portraits, in the hitchhiker world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "tests/game/hitchhikers/hh_world.h"

namespace seats_test {

using hh_world::Object;
using hh_world::Slot;
using hh_world::Social;
using hh_world::Text;

// Lets the tests compare sprites by name, so the expected strings don't depend on sprite numbers.
QXL_BUILTIN(sprite_get_name);

// One letter per slot of the current car, in slot order: "-B-B" means slots 1 and 3 of four are
// blocked.
std::string Blocked(const CScriptFrame& f) {
  std::string out;
  const int n = CValue(f.Of(Social(f), hkv_slots)).Int();
  for (int s = 0; s < n; ++s) out += CValue(f.Of(Social(f), hkv_slot_blocked)[s]).Bool() ? "B" : "-";
  return out;
}

// All cases run in the first step of a single world. The hook only collects strings, and they are
// checked once the run has ended.
TEST(HhSeatsScenario, ConvictBlocksTheSeatsBesideItInEachCar) {
  struct Case {
    int car, slot;
    const char* blocked;
  };
  // Each row is car, the convict's slot and the expected blocks. In car 0 slot 2 blocks both 1 and
  // 3, while slot 0 blocks nothing; in car 2 slot 1 blocks slot 2 but not slot 0.
  const std::vector<Case> cases = {
      {0, 0, "----"}, {0, 1, "--B-"}, {0, 2, "-B-B"}, {0, 3, "--B-"}, {1, 0, "-B"}, {1, 1, "B-"}, {2, 1, "--B"},
  };
  HhWorld world;
  std::vector<std::string> got;
  std::string seats;
  world.begin = [&](const CScriptFrame& f, int step) {
    if (step != 1) return;
    for (const Case& c : cases) {
      hh_world::SetCar(f, c.car);
      hh_world::Sit(f, c.slot, 3);
      // The blocks and the inventory passenger are read only after this update, which has to
      // follow the seating.
      f.Call(qxl_Script_scr_hh_slot_inventory_update, {CValue(c.slot)});
      // Inventory seats are numbered differently from slots: in car 0, slot 0 is seat 4 and slot 3
      // is seat 2.
      const CValue seat = f.Call(qxl_Script_scr_hh_slot_get_seat, {CValue(c.slot)});
      got.push_back(Blocked(f) +
                    " passenger=" + Text(f, f.Of(Object(f, "obj_inventory"), hkv_seat_passenger)[seat.Int()]) +
                    " ids=" + Text(f, f.Of(Social(f), hkv_slot_block_id)[1]) + "," +
                    Text(f, f.Of(Social(f), hkv_slot_block_id)[3]));
    }
    hh_world::SetCar(f, 0);
    // Slot 4 is one past the last slot of car 0, as slot 2 is for car 1 below; both must give -1.
    seats = Text(f, f.Call(qxl_Script_scr_hh_slot_get_seat, {CValue(0)})) + "," +
            Text(f, f.Call(qxl_Script_scr_hh_slot_get_seat, {CValue(3)})) + "," +
            Text(f, f.Call(qxl_Script_scr_hh_slot_get_seat, {CValue(4)}));
    hh_world::SetCar(f, 1);
    seats += "," + Text(f, f.Call(qxl_Script_scr_hh_slot_get_seat, {CValue(2)}));
  };
  world.end = [](const CScriptFrame&, int step) { return step >= 1; };
  ASSERT_EQ(HhWorld_Run(world), "");
  // Guards the indexing below, since the loop and the got[2] check need one string per case.
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string want = cases[i].blocked;
    // Only the leading letters are compared, because the passenger and block ids follow in the
    // same string.
    EXPECT_EQ(got[i].substr(0, want.size()), want) << "car " << cases[i].car << " slot " << cases[i].slot;
    EXPECT_NE(got[i].find("passenger=3"), std::string::npos) << got[i];
  }
  // The convict's neighbours carry its block id ("convict").
  EXPECT_NE(got[2].find("ids=convict,convict"), std::string::npos) << got[2];
  EXPECT_EQ(seats, "4,2,-1,-1");
}

// Each stage adds one string to `got`, and the whole list is compared at the end, so `want` must
// keep the order of the stages.
TEST(HhSeatsScenario, SwapMovesTheWholeRiderAndTheCarRedrawsItsRows) {
  HhWorld world;
  std::vector<std::string> got, offsets;
  world.begin = [&](const CScriptFrame& f, int step) {
    if (step != 1) return;
    const CValue ui = Social(f);
    const CValue inv = Object(f, "obj_inventory");
    auto swap = [&](int a, int b) { f.Call(qxl_Script_scr_hh_swap_slots, {CValue(a), CValue(b)}); };
    // An occupied seat with an empty one: the record moves whole; the inventory seats follow.
    hh_world::Sit(f, 1, 0, 2, 30, 3);
    // Sit is not given this flag, so it is set by hand to show that the swap carries it along to
    // slot 3.
    f.Of(ui, hkv_slot_level_up)[1] = CValue(true);
    swap(1, 3);
    // A slot reads as rider, name, level, experience, perk ids, blocked and block id. Seat 2
    // belongs to slot 3 and must now hold rider 0, while seat 0 is back to -1.
    got.push_back(Slot(f, 1) + " | " + Slot(f, 3) + " up=" + Text(f, f.Of(ui, hkv_slot_level_up)[3]) + " seats=" +
                  Text(f, f.Of(inv, hkv_seat_passenger)[0]) + "," + Text(f, f.Of(inv, hkv_seat_passenger)[2]));
    // With itself: nothing moves.
    swap(3, 3);
    got.push_back(Slot(f, 3));
    // Three perks and one: each list lands with its owner.
    hh_world::EmptyCar(f);
    // Unequal counts show whether one list grows and the other shrinks: slot 0 must end with [0]
    // and slot 2 with [0,1,2], with nothing left over.
    hh_world::Sit(f, 0, 0, 2, 0, 3);
    hh_world::Sit(f, 2, 1, 1, 0, 1);
    swap(0, 2);
    got.push_back(Slot(f, 0) + " | " + Slot(f, 2));
    // An empty blocked seat: the block moves to the seat the rider left.
    hh_world::EmptyCar(f);
    hh_world::Sit(f, 1, 0);
    // The block is set by hand with no convict seated, so the result comes from the swap alone.
    f.Of(ui, hkv_slot_blocked)[2] = CValue(true);
    f.Of(ui, hkv_slot_block_id)[2] = CValue("convict");
    swap(1, 2);
    got.push_back(Slot(f, 1) + " | " + Slot(f, 2));
    // Riders in the car: slots 0 and 2 of car 0 are one front and one back rider.
    hh_world::EmptyCar(f);
    hh_world::Sit(f, 0, 1);
    hh_world::Sit(f, 2, 0);
    // Drops the calls logged by the earlier stages, so `offsets` holds just those of this update.
    world.calls.clear();
    f.Call(qxl_Script_scr_hhs_in_car_update);
    offsets = HhWorld_Calls(world, "scr_car_hh_incar_set_offset");
    const CValue road = Object(f, "obj_road_controller");
    // The move times are checked as a range, 12 to 24 with both ends allowed, and reported as "in"
    // so that the expected string stays fixed.
    const int front = CValue(f.Of(road, hkv_front_seat_hh_move_time)[0]).Int();
    const int back = CValue(f.Of(road, hkv_back_seat_hh_move_time)[0]).Int();
    got.push_back(Text(f, f.Of(road, hkv_front_seat_hhs)) + "," + Text(f, f.Of(road, hkv_back_seat_hhs)) + " " +
                  Game_TextOf(f.Call(fn_sprite_get_name, {f.Of(road, hkv_back_seat_hh_sprite)[0]})) + " times " +
                  ((front >= 12 && front <= 24 && back >= 12 && back <= 24) ? "in" : "out"));
    // A second update with nobody seated must bring both row values back from 1 to 0.
    hh_world::EmptyCar(f);
    f.Call(qxl_Script_scr_hhs_in_car_update);
    got.push_back(Text(f, f.Of(road, hkv_front_seat_hhs)) + "," + Text(f, f.Of(road, hkv_back_seat_hhs)));
    // The bride's second portraits; her car sprite stays.
    f.Call(qxl_Script_scr_hh_bride_change_portraits);
    const CValue list = Object(f, "obj_hh_list");
    std::string bride;
    // The car sprite comes last and is the one field expected to keep its name, spr_test_car; the
    // other four must end in _2.
    for (const CVariableBinding* field : {&hkv_hh_portrait_sprite, &hkv_hh_rw_big_sprite, &hkv_hh_rw_small_sprite,
                                          &hkv_hh_menu_portrait, &hkv_hh_car_sprite}) {
      bride += Game_TextOf(f.Call(fn_sprite_get_name, {f.Of(list, *field)[4]})) + " ";
    }
    got.push_back(bride);
  };
  world.end = [](const CScriptFrame&, int step) { return step >= 1; };
  ASSERT_EQ(HhWorld_Run(world), "");
  const std::vector<std::string> want = {
      "-1/empty/0/0/[]/false/none | 0/kid/2/30/[0,1,2]/false/hh up=true seats=-1,0",
      "0/kid/2/30/[0,1,2]/false/hh",
      "1/punk/1/0/[0]/false/hh | 0/kid/2/0/[0,1,2]/false/hh",
      "-1/empty/0/0/[]/true/convict | 0/kid/1/0/[]/false/hh",
      "1,1 spr_test_car times in",
      "0,0",
      "spr_hh_bride_portrait_2 spr_hh_bride_rw_big_2 spr_hh_bride_rw_small_2 spr_hh_bride_menu_portrait_2 "
      "spr_test_car ",
  };
  EXPECT_EQ(got, want);
  // Each rider's origin is set for its own row.
  ASSERT_EQ(offsets.size(), 2u);
  // The order counts as well: the front rider's call comes first with false, the back rider's
  // second with true.
  EXPECT_NE(offsets[0].find("false"), std::string::npos);
  EXPECT_NE(offsets[1].find("true"), std::string::npos);
}

}  // namespace seats_test
