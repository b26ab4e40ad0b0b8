// The upgrade blueprint: the car sprites of every installed upgrade but the
// wheels, placed by their origins on the car body's origin and lifted by the
// height the installed wheels add over the standard 18 pixels.
// Invariant: positions are drawn in increasing order, so a later slot's
// picture lies over an earlier one's; nothing but the target changes.
#include "game/garage/GarageKit.h"
#include "game/garage/GarageScripts.h"

QXL_SCRIPT(scr_blueprint_draw_upgrades) {
  using garage_kit::Num;
  const CValue stats = garage_kit::Stats(f);
  const CValue wheels = f.Of(stats, grv_upg_id)[5].Get();
  double width = 18;
  if (wheels != CValue(-1)) {
    width = Num(f.Call(grf_sprite_get_width, {f.Call(qxl_Script_scr_upgrade_get_car_sprite, {wheels})}), 18);
  }
  const double lift = (width - 18) * 0.5;
  const CValue car = f.Arg(2);
  const double x = Num(f.Arg(0)) + Num(garage_kit::Call(f, grc_scr_car_get_x_offset, {car}));
  const double y = Num(f.Arg(1)) + Num(garage_kit::Call(f, grc_scr_car_get_y_offset, {car})) - lift;
  const int32_t slots = int32_t(Num(f.Of(stats, grv_upg_slots).Get()));
  for (int32_t i = 0; i < slots; ++i) {
    const CValue u = f.Of(stats, grv_upg_id)[i].Get();
    if (i == 5 || u == CValue(-1)) continue;
    f.Call(fn_draw_sprite_ext, {f.Call(qxl_Script_scr_upgrade_get_car_sprite, {u}), CValue(0), CValue(x), CValue(y),
                                CValue(1), CValue(1), CValue(0), CValue(0xFFFFFF), CValue(1)});
  }
}

GRG_BIND(scr_blueprint_draw_upgrades)
