// The car's wear slots in the car test world: raising fills one overlay after
// another (the first raise only adds the slot), lowering empties them in
// reverse and removes the slot, dirt's odd start at 0.9, removing a middle
// slot, the name look-up and the overlay sprites that follow the car kind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/car/CarKit.h"
#include "game/car/CarScripts.h"
#include "tests/game/car/car_world.h"

namespace car_wear_test {

enum Kind { kDirt, kDuctTape, kDust, kScratches, kRust, kMud };

CValue Stats(const CScriptFrame& f) { return car_kit::Obj(f, "obj_stats_controller"); }
double N(const CValue& v) { return car_kit::Num(v, NAN); }
void Inc(const CScriptFrame& f, int kind, double amount) {
  f.Call(qxl_Script_scr_car_wear_inc, {CValue(kind), CValue(amount)});
}
void Dec(const CScriptFrame& f, int kind, double amount) {
  f.Call(qxl_Script_scr_car_wear_dec, {CValue(kind), CValue(amount)});
}
int Slot(const CScriptFrame& f, int kind) { return int(N(f.Call(qxl_Script_scr_car_wear_get_slot, {CValue(kind)}))); }
double Current(const CScriptFrame& f, int kind) {
  return N(f.Of(Stats(f), cv_car_wear_alpha_current).Get()[Slot(f, kind)]);
}
double Alpha(const CScriptFrame& f, int kind, int j) {
  return N(f.Of(Stats(f), cv_car_wear_alpha).Get()[Slot(f, kind)][j]);
}
void Clear(const CScriptFrame& f) { f.Of(Stats(f), cv_car_wears) = CValue(0); }

TEST(CarWear, SlotsFillEmptyAndFollowTheCar) {
  StatsWorld world;
  world.frames = 2;
  std::vector<std::string> failures;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  world.scene2 = [](const CScriptFrame& f) {
    // The wear kinds as the upgrade list's creation leaves them.
    const CValue list = car_kit::Make(f, "obj_car_upgrade_list");
    const char* names[] = {"dirt", "duct_tape", "dust", "scratches", "rust", "mud"};
    const int overlays[] = {1, 7, 2, 4, 2, 2};
    f.Of(list, cv_car_wears) = CValue(6);
    for (int k = 0; k < 6; ++k) {
      f.Of(list, cv_car_wear)[k] = CValue(names[k]);
      f.Of(list, cv_car_wear_sprites)[k] = CValue(overlays[k]);
      for (int j = 0; j < overlays[k]; ++j) f.Of(list, cv_car_wear_sprite)[k][j] = CValue(-7);
    }
  };
  world.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    // "duct_tape" by 1 three times: the first call only adds the slot.
    Clear(f);
    const double tape = N(f.Call(qxl_Script_scr_car_wear_get_id, {CValue("duct_tape")}));
    for (int i = 0; i < 3; ++i) Inc(f, int(tape), 1);
    expect(Alpha(f, kDuctTape, 0) == 1 && Alpha(f, kDuctTape, 1) == 1 && Alpha(f, kDuctTape, 2) == 0,
           "three raises show two full tape overlays");
    // "scratches" five times fills its four overlays; a sixth changes nothing.
    for (int i = 0; i < 6; ++i) Inc(f, kScratches, 1);
    expect(Current(f, kScratches) == 4 && Alpha(f, kScratches, 3) == 1, "scratches full");
    // A full slot lowered part of the way takes no raise until that overlay empties.
    Dec(f, kScratches, 0.5);
    Inc(f, kScratches, 0.2);
    expect(Alpha(f, kScratches, 3) == 0.5 && Current(f, kScratches) == 4, "no raise on a part-lowered full slot");
    // An alpha may pass 1: 0.99 + 0.02.
    Inc(f, kDust, 0);
    Inc(f, kDust, 0.99);
    Inc(f, kDust, 0.02);
    expect(std::fabs(Alpha(f, kDust, 0) - 1.01) < 1e-12 && Current(f, kDust) == 1, "0.99 + 0.02 gives 1.01");
    // Removing the middle slot keeps the others' order and progress.
    f.Call(qxl_Script_scr_car_wear_remove, {CValue(kScratches)});
    expect(N(f.Of(Stats(f), cv_car_wears).Get()) == 2 && Slot(f, kDuctTape) == 0 && Slot(f, kDust) == 1 &&
               Slot(f, kScratches) == -1,
           "middle slot removed, order kept");
    expect(Current(f, kDuctTape) == 2 && Current(f, kDust) == 1 && Alpha(f, kDust, 0) > 1, "progress kept");

    // Dirt starts at 0.9: a slot that never filled goes with the lower that empties it.
    Clear(f);
    Inc(f, kDirt, 0);
    expect(Current(f, kDirt) == 0.9, "dirt starts at 0.9");
    Inc(f, kDirt, 0.5);
    Dec(f, kDirt, 0.5);
    expect(Slot(f, kDirt) == -1, "an unfilled dirt slot is removed");
    // A filled one falls back to 0.9 and stays; the next lower removes it.
    Inc(f, kDirt, 0);
    Inc(f, kDirt, 1);
    expect(std::fabs(Current(f, kDirt) - 1.9) < 1e-12, "full dirt at 1.9");
    Dec(f, kDirt, 1);
    expect(Slot(f, kDirt) == 0 && std::fabs(Current(f, kDirt) - 0.9) < 1e-12 && Alpha(f, kDirt, 0) == 0,
           "emptied full dirt stays at 0.9");
    Dec(f, kDirt, 0.1);
    expect(Slot(f, kDirt) == -1, "the next lower removes it");
    Dec(f, kMud, 1);
    expect(N(f.Of(Stats(f), cv_car_wears).Get()) == 0, "lowering a kind without a slot does nothing");
    // A kind number no wear has is refused with a line.
    Inc(f, 9, 1);
    expect(N(f.Of(Stats(f), cv_car_wears).Get()) == 0, "kind 9 is ignored");

    expect(N(f.Call(qxl_Script_scr_car_wear_get_id, {CValue("mud")})) == 5, "mud is 5");
    expect(N(f.Call(qxl_Script_scr_car_wear_get_id, {CValue("glitter")})) == 0, "an unknown name is dirt");

    // The overlay sprites follow CURRENT_CAR; another value leaves them.
    const CValue list = car_kit::Obj(f, "obj_upgrade_list");
    ::Global(cv_CURRENT_CAR) = CValue(1);
    f.Call(qxl_Script_scr_car_wear_update_for_car);
    const CValue truck = car_kit::Asset(f, "spr_wear_1_dirt_0");
    expect(car_kit::Same(f.Of(list, cv_car_wear_sprite).Get()[0][0], truck), "the truck's dirt overlay");
    ::Global(cv_CURRENT_CAR) = CValue(5);
    f.Call(qxl_Script_scr_car_wear_update_for_car);
    expect(car_kit::Same(f.Of(list, cv_car_wear_sprite).Get()[0][0], truck), "kind 5 leaves the sprites");
    ::Global(cv_CURRENT_CAR) = CValue(0);
  };
  ASSERT_EQ(CarWorld_Run(world), "");
  EXPECT_EQ(StatsWorld_Lines(world, "not a wear kind"), 1u) << world.console;
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

}  // namespace car_wear_test
