// Windscreen drops and their trail pieces, as structs the world drawer keeps
// in two arrays: a drop wanders down and to the left, drifts with the road
// and lays a trail piece every 4 steps; a piece fades by its own rate.
// Invariants: a drop's direction stays within [190, 250]; a drop is dead
// after life_time updates, a piece once its alpha is at or below its loss
// per step; neither drifts with the road while no road controller exists.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/scenery/weather/AtmosKit.h"

QXL_SCRIPT(struct_water_drop_update) {
  using namespace atmos;
  // Fields are read once and written once: the world drawer runs this for every drop each step.
  const CValue trailT = CValue(f.Self(at_trail_t).Get()) + 1;
  const CValue x = f.Self(at_x).Get(), y = f.Self(at_y).Get();
  if (trailT >= CValue(f.Self(at_trail_tick).Get())) {
    f.Self(at_trail_t) = CValue(0);
    const CValue drawer = Drawer(f);
    if (Exists(f, drawer)) {
      const CValue trail =
          New(f, Global(acall_struct_water_drop_trail).Get(), {x, y, f.Self(at_alpha).Get(), f.Self(at_scale).Get()});
      QXL_WITH(w, f, drawer) {
        const int32_t at = w.Self(at_rain_drop_trail).Length();
        w.Self(at_rain_drop_trail)[at] = trail;
      }
    }
  } else {
    f.Self(at_trail_t) = trailT;
  }
  const CValue spd = f.Call(afn_choose, {CValue(0), CValue(0.5), CValue(0.75), CValue(1), CValue(0.1)});
  const CValue dir = f.Call(afn_clamp, {CValue(f.Self(at_dir).Get()) - 5 + Random(f, 10), f.Self(at_dir_min).Get(),
                                        f.Self(at_dir_max).Get()});
  f.Self(at_dir) = dir;
  CValue nx = x + f.Call(afn_lengthdir_x, {spd, dir});
  f.Self(at_y) = y + f.Call(afn_lengthdir_y, {spd, dir});
  const CValue road = Road(f);
  if (Exists(f, road)) nx = nx + CValue(f.Of(road, at_road_part_speed)) * 0.02;
  f.Self(at_x) = nx;
  const CValue life = CValue(f.Self(at_life_t).Get()) + 1;
  f.Self(at_life_t) = life;
  if (life >= CValue(f.Self(at_life_time).Get())) f.Self(at_dead) = CValue(true);
}

QXL_SCRIPT(struct_water_drop_draw) {
  const CValue scale = f.Self(at_scale).Get();
  f.Call(afn_draw_sprite_ext, {f.Self(at_sprite), CValue(0), f.Self(at_x), f.Self(at_y), scale, scale, CValue(0),
                               CValue(atmos::kWhite), f.Self(at_alpha)});
}

QXL_CONSTRUCTOR(struct_water_drop) {
  using namespace atmos;
  f.Self(at_x) = f.Arg(0);
  f.Self(at_y) = f.Arg(1);
  f.Self(at_sprite) = Asset(f, "spr_rain_drop");
  f.Self(at_alpha) = CValue(1);
  f.Self(at_dir_min) = CValue(190);
  f.Self(at_dir_max) = CValue(250);
  f.Self(at_dir) = CValue(190 + Irandom(f, 60));
  f.Self(at_life_t) = CValue(0);
  f.Self(at_life_time) = CValue(80 + Irandom(f, 300));
  f.Self(at_dead) = CValue(false);
  f.Self(at_trail_t) = CValue(0);
  f.Self(at_trail_tick) = CValue(4);
  f.Self(at_scale) = f.Arg(2);
  f.Self(at_update) = f.Method(&qxl_Script_struct_water_drop_update);
  f.Self(at_draw) = f.Method(&qxl_Script_struct_water_drop_draw);
}

QXL_SCRIPT(struct_water_drop_trail_update) {
  using namespace atmos;
  // Each field is read once: 3,000 pieces run this every step.
  const CValue dec = f.Self(at_alpha_dec).Get();
  const CValue alpha = CValue(f.Self(at_alpha).Get()) - dec;
  f.Self(at_alpha) = alpha;
  if (alpha <= dec) f.Self(at_dead) = CValue(true);
  if (f.Self(at_move_with_road).Bool()) {
    const CValue road = Road(f);
    if (Exists(f, road)) f.Self(at_x) += CValue(f.Of(road, at_road_part_speed)) * 0.01;
  }
}

QXL_CONSTRUCTOR(struct_water_drop_trail) {
  f.Self(at_sprite) = atmos::Asset(f, "spr_rain_drop");
  f.Self(at_x) = f.Arg(0);
  f.Self(at_y) = f.Arg(1);
  f.Self(at_alpha) = f.Arg(2);
  f.Self(at_alpha_dec) = f.Call(afn_choose, {CValue(0.005), CValue(0.01), CValue(0.0075)});
  f.Self(at_dead) = CValue(false);
  f.Self(at_scale) = f.Arg(3);
  f.Self(at_move_with_road) = f.Call(afn_choose, {CValue(true), CValue(false)});
  f.Self(at_update) = f.Method(&qxl_Script_struct_water_drop_trail_update);
  f.Self(at_draw) = f.Method(&qxl_Script_struct_water_drop_draw);
}

QXL_GLOBAL_SCRIPT(struct_water_drop) {
  AT_BIND(struct_water_drop);
  AT_BIND(struct_water_drop_trail);
}
