// The car carousel's turn set-up and the fitting of carried-over upgrades.
// Invariants: a turn gives each of the three cars a fresh start and goal;
// the fitting leaves every slot of the current car either with the chosen
// upgrade or empty (the bare set is upgrade 0 in slot 5 alone).
#include "game/character_creation/CcKit.h"

QXL_SCRIPT(scr_cc_cars_start_tween) {
  using namespace cc_kit;
  const int32_t cars = f.Self(ccv_cars).Int();
  const int32_t c = f.Self(ccv_car_to_be_selected).Int();
  SfxTag(f, "sfx_cc_car_select");
  f.Self(ccv_show_new_car_check_box) = CValue(false);
  const int32_t l = c - 1 < 0 ? cars - 1 : c - 1;
  const int32_t r = c + 1 > cars - 1 ? 0 : c + 1;
  f.Self(ccv_car_x_goal)[c] = f.Self(ccv_car_center_x).Get();
  f.Self(ccv_car_y_goal)[c] = f.Self(ccv_car_center_y).Get();
  f.Self(ccv_car_x_goal)[l] = f.Self(ccv_car_left_x).Get();
  f.Self(ccv_car_y_goal)[l] = f.Self(ccv_car_left_y).Get();
  f.Self(ccv_car_x_goal)[r] = f.Self(ccv_car_right_x).Get();
  f.Self(ccv_car_y_goal)[r] = f.Self(ccv_car_right_y).Get();
  for (int32_t k : {c, l, r}) {
    f.Self(ccv_car_x_start)[k] = f.Self(ccv_car_x)[k].Get();
    f.Self(ccv_car_y_start)[k] = f.Self(ccv_car_y)[k].Get();
  }
  for (int32_t k : {c, l, r}) f.Self(ccv_car_blend_start)[k] = f.Self(ccv_car_blend)[k].Get();
  f.Self(ccv_car_tween_rotation) = CValue(true);
  f.Self(ccv_car_tween_rotation_t) = CValue(0);
}
QXL_GLOBAL_SCRIPT(scr_cc_cars_start_tween) {
  Global(ccc_scr_cc_cars_start_tween) = CValue::Method(&qxl_Script_scr_cc_cars_start_tween, nullptr);
}

QXL_SCRIPT(scr_cc_car_set_upgrades) {
  using namespace cc_kit;
  const bool clear = f.Arg(0).IsUndefined() ? false : f.Arg(0).Bool();
  const int32_t car = int32_t(Num(Global(ccv_CURRENT_CAR).Get(), 0));
  const CValue stats = Obj(f, "obj_stats_controller");
  const CValue row = f.Self(ccv_car_upg_id)[car].Get();
  for (int32_t s = 0; s < 12; ++s) {
    double u = s < row.Length() ? Num(row[s], -1) : -1;
    if (clear) u = s == 5 ? 0 : -1;
    if (u != -1) {
      Call(f, ccc_scr_upgrade_install, {CValue(u), CValue(s)});
    } else {
      const CValue installed = f.Of(stats, ccv_upg_id)[s].Get();
      if (Num(installed, -1) != -1) Call(f, ccc_scr_upgrade_uninstall, {installed, CValue(s)});
    }
  }
}
QXL_GLOBAL_SCRIPT(scr_cc_car_set_upgrades) {
  Global(ccc_scr_cc_car_set_upgrades) = CValue::Method(&qxl_Script_scr_cc_car_set_upgrades, nullptr);
}
