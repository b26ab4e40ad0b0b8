// The car's kinds and shape in the car test world (tests/game/road/car.toml):
// the table as the Create leaves it (origins aligned to each body), the size
// and seat-origin queries, the wheel and point hit tests, and switching the
// kind with its statistics and placement. One run checks the lot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/car/CarKit.h"
#include "game/car/CarScripts.h"
#include "tests/game/car/car_world.h"

namespace car_shape_test {

using car_kit::Asset;
using car_kit::Num;
using car_kit::Same;

// Indexed by car kind and joined into picture names, so the order must match the kind numbers:
// kind 1 gives spr_car_truck_body.
const char* const kKinds[3] = {"240", "truck", "muscle"};

double Xo(const CScriptFrame& f, const CValue& s) { return car_kit::SpriteXo(f, s); }
double Yo(const CScriptFrame& f, const CValue& s) { return car_kit::SpriteYo(f, s); }
CValue Spr(const CScriptFrame& f, const std::string& name) { return Asset(f, name.c_str()); }
CValue Road(const CScriptFrame& f) { return car_kit::Obj(f, "obj_road_controller"); }
CValue Stats(const CScriptFrame& f) { return car_kit::Obj(f, "obj_stats_controller"); }
// NAN is handed to Num as the value to fall back on. It equals nothing, itself included, so a
// missing number fails an == check instead of passing as some default.
double N(const CValue& v) { return Num(v, NAN); }

TEST(CarShape, TableGeometryAndSwitching) {
  StatsWorld world;
  // The checks below run only when the frame number is 2, so fewer frames would skip them all.
  world.frames = 2;
  std::vector<std::string> failures;
  // Notes a mismatch and goes on, so one run can report several. It holds failures by reference,
  // and the list therefore has to outlive the world's run.
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  world.scene2 = [&](const CScriptFrame& f) { car_kit::Make(f, "obj_car_list"); };
  world.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    const CValue list = car_kit::Obj(f, "obj_car_list");
    // The rows that set the kinds apart, and the body-sized car_w, car_h.
    struct {
      int kind;
      double speed, health, gas, invW, invH;
    } rows[] = {{0, 1, 16, 13, 9, 9}, {1, 1, 24, 9, 8, 9}, {2, 1.5, 8, 16, 9, 7}};
    // The kind serves as both the table index and the suffix of each message, so a failure names
    // its row.
    for (const auto& r : rows) {
      const std::string k = std::to_string(r.kind);
      expect(N(car_kit::Car(f, cv_car_base_speed, r.kind)) == r.speed, "speed " + k);
      expect(N(car_kit::Car(f, cv_car_base_carhealth, r.kind)) == r.health, "health " + k);
      expect(N(car_kit::Car(f, cv_car_base_gas_max, r.kind)) == r.gas, "gas " + k);
      expect(N(car_kit::Car(f, cv_car_inv_base_w, r.kind)) == r.invW, "trunk w " + k);
      expect(N(car_kit::Car(f, cv_car_inv_base_h, r.kind)) == r.invH, "trunk h " + k);
      const CValue body = Spr(f, std::string("spr_car_") + kKinds[r.kind] + "_body");
      // Each kind has its own body size: 150, 154 and 158 wide, 64, 65 and 66 high. A size taken
      // from another kind's body can't pass.
      expect(N(car_kit::Car(f, cv_car_w, r.kind)) == 150 + 4 * r.kind, "car_w is the body's " + k);
      expect(N(car_kit::Car(f, cv_car_h, r.kind)) == 64 + r.kind, "car_h is the body's " + k);
      // These layers are compared with the body's origin rather than with fixed numbers, since
      // they must line up with whatever origin the body has.
      for (const char* part : {"_bg", "_front_window"}) {
        const CValue s = Spr(f, std::string("spr_car_") + kKinds[r.kind] + part);
        expect(Xo(f, s) == Xo(f, body) && Yo(f, s) == Yo(f, body), std::string("origin of ") + part + " " + k);
      }
      expect(Same(f.Of(list, cv_car_color).Get()[r.kind][0], body), "colour 0 is the body " + k);
    }
    // -1 stands for no picture here; only kind 0 has one to align.
    expect(N(car_kit::Car(f, cv_car_windows, 1)) == -1 && N(car_kit::Car(f, cv_car_windows, 2)) == -1,
           "kinds 1 and 2 have no windows");
    const CValue windows = Spr(f, "spr_car_240_windows");
    expect(Xo(f, windows) == 70 && Yo(f, windows) == 30, "kind 0's windows aligned");
    // Tagged pictures take their kind's body origin; the common wheel keeps its own.
    expect(Xo(f, Spr(f, "spr_car_spare_tire_240")) == 70, "volvo240_upgrade aligned");
    expect(Xo(f, Spr(f, "spr_test_truck_trim")) == 71 && Xo(f, Spr(f, "spr_car_spare_tire_truck")) == 71,
           "both truck tags aligned");
    expect(Yo(f, Spr(f, "spr_test_muscle_trim")) == 32, "muscle tag aligned");
    expect(Xo(f, Spr(f, "spr_car_wheel")) == 9, "the wheel keeps its origin");

    // Size queries answer the back layer, not the body.
    expect(N(f.Call(qxl_Script_scr_car_get_width, {CValue(1)})) == 163, "width of kind 1's back layer");
    // Kind 2's body is 64 + 2 = 66 high, so 65 can't have come from the body.
    expect(N(f.Call(qxl_Script_scr_car_get_height, {CValue(2)})) == 65, "height of kind 2's back layer");
    expect(N(f.Call(qxl_Script_scr_car_get_x_offset, {CValue(2)})) == 72, "x origin of kind 2");
    expect(N(f.Call(qxl_Script_scr_car_get_y_offset, {CValue(0)})) == 30, "y origin of kind 0");

    // Seat origins: kind 0's body origin (70, 30) plus the current kind's offsets.
    const CValue driver = Spr(f, "spr_driver_idle"), passenger = Spr(f, "spr_test_passenger");
    // dx, dy is the front origin and bx, by the back one, 22 further in x for each kind. Kind 1
    // adds (6, 4) to (70, 30) and gets (76, 34); kind 2 adds (15, -1) and gets (85, 29).
    struct {
      int kind;
      double dx, dy, bx, by;
    } seats[] = {{0, 70, 30, 92, 30}, {1, 76, 34, 98, 34}, {2, 85, 29, 107, 29}};
    for (const auto& s : seats) {
      ::Global(cv_CURRENT_CAR) = CValue(s.kind);
      // Reads CURRENT_CAR, so the kind has to be set first. It changes the origins of the shared
      // pictures themselves, which is why they are read back from the sprites.
      f.Call(qxl_Script_scr_car_driver_set_offset);
      const std::string k = std::to_string(s.kind);
      expect(Xo(f, driver) == s.dx && Yo(f, driver) == s.dy, "driver seat " + k);
      expect(Xo(f, Spr(f, "spr_driver_outside_idle")) == s.dx, "every pc_driver picture " + k);
      // An explicit false picks the front seat; leaving the argument out, as the later call does,
      // picks the back.
      f.Call(qxl_Script_scr_car_hh_incar_set_offset, {passenger, CValue(false)});
      expect(Xo(f, passenger) == s.dx && Yo(f, passenger) == s.dy, "front passenger " + k);
      // Works on the picture just moved to the front seat. Expecting 92 and not a sum with the
      // earlier 70 shows that the origin is set afresh on each call.
      f.Call(qxl_Script_scr_car_hh_incar_set_offset, {passenger});
      expect(Xo(f, passenger) == s.bx && Yo(f, passenger) == s.by, "back seat by default " + k);
    }
    ::Global(cv_CURRENT_CAR) = CValue(0);

    // Wheels: kind 0 at car_x 100, no speed or camera offset: front 222, back 141.
    f.Of(Road(f), cv_car_x) = CValue(100);
    f.Of(Road(f), cv_car_speed_x) = CValue(0);
    f.Of(Road(f), cv_cam_x) = CValue(0);
    // Upgrade slot 5 holds the wheel, and -1 means that none is fitted.
    f.Of(Stats(f), cv_upg_id)[5] = CValue(-1);
    // a and b are two x positions to test, 9999 being far from both wheels; hit is the x of the
    // wheel touched, or -1. The plain reach is 18 with the edge included: 222 + 18 = 240 hits and
    // 241 misses, 141 - 18 = 123 hits and 122 misses. With a on the back wheel and b on the front
    // one, the front is the answer.
    struct {
      double a, b, hit;
    } wheels[] = {{240, 9999, 222}, {241, 9999, -1}, {204, 9999, 222}, {159, 9999, 141}, {123, 9999, 141},
                  {122, 9999, -1},  {141, 222, 222}, {141, 230, 222},  {9999, 9999, -1}};
    for (const auto& w : wheels) {
      const double got = N(f.Call(qxl_Script_scr_car_get_wheel_collision, {CValue(w.a), CValue(w.b)}));
      expect(got == w.hit, "wheel " + std::to_string(w.a) + "/" + std::to_string(w.b) + " gave " + std::to_string(got));
    }
    expect(N(f.Call(qxl_Script_scr_car_get_wheel_extra_height)) == 0, "no lift with the plain wheel");
    // A 24-pixel upgrade wheel: reach 24, lift 3.
    world.answers["scr_upgrade_get_car_sprite"] = [](const CScriptFrame& g) { return Asset(g, "spr_test_wheel_24"); };
    f.Of(Stats(f), cv_upg_id)[5] = CValue(3);
    expect(N(f.Call(qxl_Script_scr_car_get_wheel_extra_height)) == 3, "a 24-pixel wheel lifts by 3");
    // 222 + 24 = 246 is the last position that still touches the front wheel.
    expect(N(f.Call(qxl_Script_scr_car_get_wheel_collision, {CValue(246), CValue(9999)})) == 222, "reach 24");
    expect(N(f.Call(qxl_Script_scr_car_get_wheel_collision, {CValue(247), CValue(9999)})) == -1, "reach 24 + 1");
    // Back to the plain wheel, so that the switching checks below start without the upgrade.
    f.Of(Stats(f), cv_upg_id)[5] = CValue(-1);
    f.Of(Road(f), cv_collision_car) = CValue(car_kit::kNoone);
    expect(!f.Call(qxl_Script_scr_car_collision, {CValue(150), CValue(150)}).Bool(), "no collision car");

    // Switching: statistics, slots, the engine slot and the placement.
    f.Of(Stats(f), cv_gas) = CValue(1);
    // Gas 1 and health 2 differ from kind 2's maxima of 16 and 8, so the later check can only pass
    // if the switch refills both.
    f.Of(Stats(f), cv_car_health) = CValue(2);
    f.Call(qxl_Script_scr_change_car_id, {CValue(2)});
    const CValue stats = Stats(f);
    expect(N(::Global(cv_CURRENT_CAR).Get()) == 2, "switched to kind 2");
    expect(N(f.Of(stats, cv_upg_slots).Get()) == 12, "12 slots for kind 2");
    expect(N(f.Of(stats, cv_upg_slot_x).Get()[0]) == 172 && N(f.Of(stats, cv_upg_slot_y).Get()[0]) == 38,
           "muscle engine slot");
    expect(N(f.Of(stats, cv_gas).Get()) == 16 && N(f.Of(stats, cv_car_health).Get()) == 8, "refilled to 16 and 8");
    // 165 is the width of kind 2's back layer: 240 - 82.5 - 12 = 145.5.
    expect(N(f.Of(Road(f), cv_car_x).Get()) == 240 - 165 * 0.5 - 12, "muscle placed 12 further left");
    expect(N(f.Of(Road(f), cv_road_t_inc_base).Get()) == 1.5, "base speed 1.5");
    f.Call(qxl_Script_scr_change_car_id, {CValue(1)});
    // 228 is 240 less the same 12, so the truck stands at 228 - 81.5 = 146.5.
    expect(N(f.Of(Road(f), cv_car_x).Get()) == 228 - 163 * 0.5, "truck at 228 - half its back layer");
    f.Call(qxl_Script_scr_change_car_id, {CValue(0)});
    // Going back to kind 0 must also undo what kind 2 changed: 12 slots return to 11, and the
    // engine slot's y goes from 38 to 54.
    expect(N(f.Of(stats, cv_upg_slots).Get()) == 11, "11 slots again");
    expect(N(f.Of(stats, cv_upg_slot_y).Get()[0]) == 54, "normal engine slot");
    expect(N(f.Of(Road(f), cv_car_x).Get()) == 240 - 161 * 0.5, "kind 0 centred");
    // Kind 0's body is 150 by 64, so 161 by 65 shows that the road uses the back layer.
    expect(N(f.Of(Road(f), cv_car_w).Get()) == 161 && N(f.Of(Road(f), cv_car_h).Get()) == 65, "size from back layer");
    // A saved kind outside 0..2 or not whole keeps the car as it is.
    for (const CValue& bad : {CValue(3), CValue(1.5), CValue(-1), CValue("1")}) {
      // The text "1" is refused for its type, although 1 is a valid kind.
      f.Call(qxl_Script_scr_change_car_id, {bad});
      expect(N(::Global(cv_CURRENT_CAR).Get()) == 0, "a bad kind changes nothing");
    }

    // The driver's animation: only_if_idle keeps a running special one.
    const CValue rc = Road(f);
    const CValue idle = Spr(f, "spr_driver_idle"), special = Spr(f, "spr_driver_outside_idle");
    f.Of(rc, cv_driver_idle_normal_sprite) = idle;
    f.Of(rc, cv_driver_sprite) = special;
    // A frame other than 0, so that a restart would show.
    f.Of(rc, cv_driver_ii) = CValue(4);
    f.Call(qxl_Script_scr_driver_change_sprite, {idle, CValue(1), CValue(true)});
    expect(Same(f.Of(rc, cv_driver_sprite).Get(), special) && N(f.Of(rc, cv_driver_ii).Get()) == 4,
           "only_if_idle keeps a special animation");
    // Without the third argument the running animation is replaced even though it is special. The
    // second argument becomes the loop limit, hence the 2 expected below.
    f.Call(qxl_Script_scr_driver_change_sprite, {idle, CValue(2)});
    expect(Same(f.Of(rc, cv_driver_sprite).Get(), idle) && N(f.Of(rc, cv_driver_ii).Get()) == 0 &&
               N(f.Of(rc, cv_driver_iis).Get()) == 10 && N(f.Of(rc, cv_driver_sprite_loops_max).Get()) == 2,
           "a plain change restarts from frame 0");
  };
  // A failed run ends the test here, and the collected mismatches are then not printed.
  ASSERT_EQ(CarWorld_Run(world), "");
  // One line for each of the four refused kinds. The count also fails if the frame 2 checks never
  // ran.
  EXPECT_EQ(StatsWorld_Lines(world, "not a car kind"), 4u);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

}  // namespace car_shape_test
