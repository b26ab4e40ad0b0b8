// The car's geometry: size and origin of a kind's picture (its back layer,
// which shares the body's origin), the point and wheel hit tests, the lift
// of a wider upgrade wheel, and the seat origins of the driver's and the
// passengers' pictures.
// Invariant: seat origins are always kind 0's body origin plus the current
// kind's offsets, so a seat picture drawn at the body point sits in its seat
// in every kind.
#include "game/car/CarKit.h"

namespace car_geometry {

using namespace car_kit;

constexpr double kWheelWidth = 18;

// The fitted wheel upgrade's width for the current kind, 18 without one.
double WheelWidth(const CScriptFrame& f) {
  const CValue upgrade = ReadAt(f, "obj_stats_controller", cv_upg_id, 5);
  if (!IsNumber(upgrade) || upgrade.Real() == -1) return kWheelWidth;
  return SpriteW(f, Call(f, ccl_scr_upgrade_get_car_sprite, {upgrade}));
}

CValue KindBg(const CScriptFrame& f) { return Car(f, cv_car_bg, int(Num(f.Arg(0)))); }

void SetSeat(const CScriptFrame& f, const CValue& sprite, const CVariableBinding& dx, const CVariableBinding& dy) {
  const CValue body = Car(f, cv_car_main_sprite, 0);
  const int k = CurrentCar();
  SetOrigin(f, sprite, SpriteXo(f, body) + CarNum(f, dx, k), SpriteYo(f, body) + CarNum(f, dy, k));
}

}  // namespace car_geometry

QXL_SCRIPT(scr_car_get_width) { f.Return(CValue(car_kit::SpriteW(f, car_geometry::KindBg(f)))); }
QXL_SCRIPT(scr_car_get_height) { f.Return(CValue(car_kit::SpriteH(f, car_geometry::KindBg(f)))); }
QXL_SCRIPT(scr_car_get_x_offset) { f.Return(CValue(car_kit::SpriteXo(f, car_geometry::KindBg(f)))); }
QXL_SCRIPT(scr_car_get_y_offset) { f.Return(CValue(car_kit::SpriteYo(f, car_geometry::KindBg(f)))); }
CAR_BIND(scr_car_get_width)
CAR_BIND(scr_car_get_height)
CAR_BIND(scr_car_get_x_offset)
CAR_BIND(scr_car_get_y_offset)

QXL_SCRIPT(scr_car_collision) {
  using namespace car_kit;
  bool hit = false;
  const CValue car = Read(f, "obj_road_controller", cv_collision_car);
  if (IsNumber(car) && car.Real() >= 0 && f.Call(cfn_instance_exists, {car}).Bool()) {
    hit = f.Call(cfn_position_meeting, {f.Arg(0), f.Arg(1), car}).Bool();
  }
  f.Return(CValue(hit));
}
CAR_BIND(scr_car_collision)

QXL_SCRIPT(scr_car_get_wheel_collision) {
  using namespace car_kit;
  const CValue rc = Inst(f, "obj_road_controller");
  const double cx = Num(FieldOf(rc, cv_car_x)) + Num(FieldOf(rc, cv_car_speed_x)) + Num(FieldOf(rc, cv_cam_x));
  const int k = CurrentCar();
  const double w = car_geometry::WheelWidth(f);
  const double front = cx + CarNum(f, cv_car_wheel_front_x, k), back = cx + CarNum(f, cv_car_wheel_back_x, k);
  const double a = Num(f.Arg(0), NAN), b = Num(f.Arg(1), NAN);
  auto reach = [w](double p, double x) { return x - w <= p && p <= x + w; };
  double result = -1;
  if (reach(a, front) || reach(b, front)) {
    result = front;
  } else if (reach(a, back) || reach(b, back)) {
    result = back;
  }
  f.Return(CValue(result));
}
CAR_BIND(scr_car_get_wheel_collision)

QXL_SCRIPT(scr_car_get_wheel_extra_height) {
  f.Return(CValue((car_geometry::WheelWidth(f) - car_geometry::kWheelWidth) * 0.5));
}
CAR_BIND(scr_car_get_wheel_extra_height)

QXL_SCRIPT(scr_car_driver_set_offset) {
  using namespace car_kit;
  const CValue names = f.Call(cfn_tag_get_assets, {CValue("pc_driver")});
  for (int32_t i = 0; i < names.Length(); ++i) {
    car_geometry::SetSeat(f, f.Call(cfn_asset_get_index, {names[i]}), cv_car_driver_offset_x, cv_car_driver_offset_y);
  }
}
CAR_BIND(scr_car_driver_set_offset)

QXL_SCRIPT(scr_car_hh_incar_set_offset) {
  using namespace car_kit;
  const bool back = f.argc < 2 || f.Arg(1).IsUndefined() || Flag(f.Arg(1));
  if (back) {
    car_geometry::SetSeat(f, f.Arg(0), cv_car_backseat_offset_x, cv_car_backseat_offset_y);
  } else {
    car_geometry::SetSeat(f, f.Arg(0), cv_car_driver_offset_x, cv_car_driver_offset_y);
  }
}
CAR_BIND(scr_car_hh_incar_set_offset)
