// The car table: one row per car kind, written as code by obj_car_list's
// Create. After it every picture drawn in register with a car (back layer,
// windows, tagged upgrade and seat pictures) has that car's body origin, so
// the drawing places them all at one point.
// Invariant: entry 0 of a kind's car_color is its body; nothing writes the
// table after the Create; a picture the data file lacks keeps -1 and is
// skipped by the origin pass.
#include <string>

#include "game/car/CarKit.h"

namespace car_table {

using namespace car_kit;

struct Row {
  const char* key;
  const char* art;  // the kind's asset name stem
  double wheelFront[2], wheelBack[2];
  bool windows;
  double invW, invH, health, gas, driver[2], back[2], speed;
  const char* tagStem;  // "v", "t", "m"
  const char* rvm;
};

constexpr Row kRows[3] = {
    {"240", "240", {122, 55}, {41, 55}, true, 9, 9, 16, 13, {0, 0}, {22, 0}, 1, "v", "spr_rm_bg_240"},
    {"truck", "truck", {135, 55}, {45, 55}, false, 8, 9, 24, 9, {6, 4}, {28, 4}, 1, "t", "spr_rm_bg_truck"},
    {"muscle", "muscle", {127, 54}, {44, 54}, false, 9, 7, 8, 16, {15, -1}, {37, -1}, 1.5, "m", "spr_rm_bg_muscle"},
};

std::string Name(const char* stem, const Row& r, const char* tail) { return std::string(stem) + r.art + tail; }

void Put(const CScriptFrame& f, const CVariableBinding& b, int k, const CValue& v) { f.Self(b)[k] = v; }

// Gives every asset carrying `tag` the origin (x, y).
void AlignTag(const CScriptFrame& f, const char* tag, double x, double y) {
  const CValue names = f.Call(cfn_tag_get_assets, {CValue(tag)});
  for (int32_t i = 0; i < names.Length(); ++i) {
    SetOrigin(f, f.Call(cfn_asset_get_index, {names[i]}), x, y);
  }
}

}  // namespace car_table

QXL_EVENT(obj_car_list, Create, 0) {
  using namespace car_table;
  f.Self(cv_cars) = CValue(3);
  for (int k = 0; k < 3; ++k) {
    const Row& r = kRows[k];
    const CValue body = Asset(f, Name("spr_car_", r, "_body").c_str());
    Put(f, cv_car, k, CValue(r.key));
    Put(f, cv_car_bg, k, Asset(f, Name("spr_car_", r, "_bg").c_str()));
    Put(f, cv_car_colors, k, CValue(1));
    f.Self(cv_car_color)[k][0] = body;
    Put(f, cv_car_main_sprite, k, body);
    Put(f, cv_car_wheel, k, Asset(f, "spr_car_wheel"));
    Put(f, cv_car_wheel_front_x, k, CValue(r.wheelFront[0]));
    Put(f, cv_car_wheel_front_y, k, CValue(r.wheelFront[1]));
    Put(f, cv_car_wheel_back_x, k, CValue(r.wheelBack[0]));
    Put(f, cv_car_wheel_back_y, k, CValue(r.wheelBack[1]));
    Put(f, cv_car_windows, k, r.windows ? Asset(f, Name("spr_car_", r, "_windows").c_str()) : CValue(-1));
    Put(f, cv_car_front_window, k, Asset(f, Name("spr_car_", r, "_front_window").c_str()));
    Put(f, cv_car_windows_x, k, CValue(0));
    Put(f, cv_car_windows_y, k, CValue(0));
    Put(f, cv_car_inv_base_w, k, CValue(r.invW));
    Put(f, cv_car_inv_base_h, k, CValue(r.invH));
    Put(f, cv_car_passenger_seats, k, CValue(4));
    Put(f, cv_car_inv_background, k, Asset(f, Name("spr_car_", r, "_trunk_bg").c_str()));
    Put(f, cv_car_base_carhealth, k, CValue(r.health));
    Put(f, cv_car_base_gas_max, k, CValue(r.gas));
    Put(f, cv_car_base_social, k, CValue(1));
    Put(f, cv_car_driver_offset_x, k, CValue(r.driver[0]));
    Put(f, cv_car_driver_offset_y, k, CValue(r.driver[1]));
    Put(f, cv_car_backseat_offset_x, k, CValue(r.back[0]));
    Put(f, cv_car_backseat_offset_y, k, CValue(r.back[1]));
    Put(f, cv_car_base_speed, k, CValue(r.speed));
    const std::string stem = std::string("sfx_") + r.tagStem + "_";
    Put(f, cv_car_accel_tag, k, CValue((stem + "accel").c_str()));
    Put(f, cv_car_deaccel_tag, k, CValue((stem + "deaccel").c_str()));
    Put(f, cv_car_start_tag, k, CValue((stem + "start").c_str()));
    Put(f, cv_car_stop_tag, k, CValue((stem + "stop").c_str()));
    Put(f, cv_car_engine_idle_loop, k, Asset(f, Name("snd_car_", r, "_idle").c_str()));
    Put(f, cv_car_engine_drive_loop, k, Asset(f, Name("snd_car_", r, "_drive").c_str()));
    Put(f, cv_car_rev_sound, k, Asset(f, Name("snd_car_", r, "_rev").c_str()));
    Put(f, cv_car_rvm_bg, k, Asset(f, r.rvm));
  }
  for (int k = 0; k < 3; ++k) {
    const CValue body = f.Self(cv_car_main_sprite)[k];
    const double ox = SpriteXo(f, body), oy = SpriteYo(f, body);
    SetOrigin(f, f.Self(cv_car_bg)[k], ox, oy);
    const CValue windows = f.Self(cv_car_windows)[k];
    if (windows != CValue(-1)) SetOrigin(f, windows, ox, oy);
    SetOrigin(f, f.Self(cv_car_front_window)[k], ox, oy);
    Put(f, cv_car_w, k, CValue(SpriteW(f, body)));
    Put(f, cv_car_h, k, CValue(SpriteH(f, body)));
  }
  const char* tags[3][2] = {
      {"volvo240_upgrade", nullptr}, {"pc_truck", "pc_truck_upgrade"}, {"pc_muscle", "pc_muscle_upgrade"}};
  for (int k = 0; k < 3; ++k) {
    const CValue body = f.Self(cv_car_main_sprite)[k];
    const double ox = SpriteXo(f, body), oy = SpriteYo(f, body);
    for (const char* tag : tags[k]) {
      if (tag != nullptr) AlignTag(f, tag, ox, oy);
    }
  }
}
