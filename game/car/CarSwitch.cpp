// Switching the car kind: every part laid out for the car follows the new
// kind in a fixed order, the car is refilled and repaired to the new maxima,
// and the road controller re-centres the car. Also the driver's animation.
// Invariant: CURRENT_CAR only ever holds a whole kind from 0 to 2; a request
// for anything else changes nothing and says so on the debug console.
#include "game/car/CarKit.h"

QXL_DECLARE_SCRIPT(scr_car_wear_update_for_car);
QXL_DECLARE_SCRIPT(scr_car_driver_set_offset);
QXL_DECLARE_SCRIPT(scr_car_get_width);
QXL_DECLARE_SCRIPT(scr_car_get_height);

namespace car_switch {

using namespace car_kit;

// A kind the table has: a whole number from 0 to 2.
bool ValidKind(const CValue& v) {
  if (!IsNumber(v) || v.Kind() == VALUE_BOOL) return false;
  const double d = v.Real();
  return std::isfinite(d) && d >= 0 && d <= 2 && d == std::floor(d);
}

}  // namespace car_switch

QXL_SCRIPT(scr_car_stats_update) {
  using namespace car_kit;
  if (!car_switch::ValidKind(f.Arg(0))) {
    f.Call(cfn_show_debug_message, {CValue("scr_car_stats_update: not a car kind, nothing changed")});
    return;
  }
  const int k = f.Arg(0).Int();
  QXL_WITH(w, f, Obj(f, "obj_stats_controller")) {
    w.Self(cv_gas_max) = Car(f, cv_car_base_gas_max, k);
    w.Self(cv_car_health_max) = Car(f, cv_car_base_carhealth, k);
    w.Self(cv_social_modifier) = Car(f, cv_car_base_social, k);
    w.Self(cv_car_health) = car_kit::Mine(w, cv_car_health_max);
    w.Self(cv_gas) = car_kit::Mine(w, cv_gas_max);
    const bool muscle = k == 2;
    w.Self(cv_upg_slots) = CValue(muscle ? 12 : 11);
    w.Self(cv_upg_slot_x)[0] = w.Self(muscle ? cv_engine_muscle_x : cv_engine_normal_x).Get();
    w.Self(cv_upg_slot_y)[0] = w.Self(muscle ? cv_engine_muscle_y : cv_engine_normal_y).Get();
  }
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) w.Self(cv_road_t_inc_base) = Car(f, cv_car_base_speed, k);
  Call(f, ccl_scr_stat_strings_update);
  f.Call(qxl_Script_scr_car_wear_update_for_car);
}
CAR_BIND(scr_car_stats_update)

QXL_SCRIPT(scr_change_car_id) {
  using namespace car_kit;
  if (!car_switch::ValidKind(f.Arg(0))) {
    f.Call(cfn_show_debug_message, {CValue("scr_change_car_id: not a car kind, the car stays as it is")});
    return;
  }
  const int k = f.Arg(0).Int();
  ::Global(cv_CURRENT_CAR) = CValue(k);
  Call(f, ccl_scr_inventory_set_for_car);
  Call(f, ccl_scr_social_ui_set_for_car);
  f.Call(qxl_Script_scr_car_wear_update_for_car);
  Call(f, ccl_scr_skill_ui_set_for_car);
  Call(f, ccl_scr_upgrades_disable_items);
  f.Call(qxl_Script_scr_car_driver_set_offset);
  Call(f, ccl_scr_skill_bars_reset);
  Call(f, ccl_scr_skill_bars_set_positions);
  f.Call(qxl_Script_scr_car_stats_update, {CValue(k)});
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    const CValue width = f.Call(qxl_Script_scr_car_get_width, {CValue(k)});
    const CValue height = f.Call(qxl_Script_scr_car_get_height, {CValue(k)});
    w.Self(cv_car_w) = width;
    w.Self(cv_car_h) = height;
    double centre = 240 - Num(width) * 0.5;
    if (k == 1 || k == 2) centre -= 12;
    w.Self(cv_car_center_x) = CValue(centre);
    w.Self(cv_car_x) = CValue(centre);
  }
}
CAR_BIND(scr_change_car_id)

QXL_SCRIPT(scr_driver_change_sprite) {
  using namespace car_kit;
  const bool onlyIfIdle = Flag(f.Arg(2));
  const CValue sprite = f.Arg(0), loops = f.Arg(1);
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    if (onlyIfIdle) {
      const CValue now = car_kit::Mine(w, cv_driver_sprite);
      if (!Same(now, car_kit::Mine(w, cv_driver_idle_dest_sprite)) &&
          !Same(now, car_kit::Mine(w, cv_driver_idle_normal_sprite)) &&
          !Same(now, car_kit::Mine(w, cv_driver_idle_sleepy_sprite))) {
        continue;
      }
    }
    w.Self(cv_driver_ii) = CValue(0);
    w.Self(cv_driver_iis) = CValue(SpriteN(f, sprite));
    w.Self(cv_driver_sprite) = sprite;
    w.Self(cv_driver_sprite_loops) = CValue(0);
    w.Self(cv_driver_sprite_loops_max) = loops;
  }
}
CAR_BIND(scr_driver_change_sprite)
