// A falling leaf of the forest scenery: it animates, falls along its
// direction, scrolls with the road by its parallax factor and is dead once
// it has left the scene (left of -100 or below 270); its owner removes it.
// Invariant: dead is never cleared once set.
#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

QXL_SCRIPT(struct_leaf_move) {
  using namespace bg_kit;
  f.Self(var_ii) += f.Self(var_is).Get();
  if (f.Self(var_ii).Get() >= f.Self(var_iis).Get()) f.Self(var_ii) = CValue(0);
  const CValue speed = f.Self(var_move_speed), dir = f.Self(var_dir);
  f.Self(var_x) += f.Call(fn_lengthdir_x, {speed, dir});
  f.Self(var_y) += f.Call(fn_lengthdir_y, {speed, dir});
  f.Self(var_x) += CValue(f.Of(Road(f), var_road_part_speed)) * f.Self(var_parallax_multiplier).Get();
  if (f.Self(var_x).Get() < -100 || f.Self(var_y).Get() > 270) f.Self(var_dead) = CValue(true);
}

QXL_SCRIPT(struct_leaf_draw) {
  const CValue road = bg_kit::Road(f);
  const CValue offset = CValue(f.Of(road, var_cam_x)) + f.Of(road, var_cool_cam_x).Get();
  f.Call(fn_draw_sprite, {f.Self(var_sprite), f.Self(var_ii), CValue(f.Self(var_x)) + offset, f.Self(var_y)});
}

QXL_CONSTRUCTOR(struct_leaf) {
  using namespace bg_kit;
  f.Self(var_x) = f.Arg(0);
  f.Self(var_y) = f.Arg(1);
  f.Self(var_parallax_multiplier) = f.Call(fn_choose, {CValue(1), CValue(1.15), CValue(1.25)});
  f.Self(var_dead) = CValue(false);
  f.Self(var_sprite) = f.Call(
      fn_choose, {Asset(f, "spr_leaf_1"), Asset(f, "spr_leaf_2"), Asset(f, "spr_leaf_3"), Asset(f, "spr_leaf_4")});
  f.Self(var_iis) = f.Call(fn_sprite_get_number, {f.Self(var_sprite)});
  f.Self(var_ii) = CValue(Irandom(f, f.Self(var_iis).Real() - 1));
  f.Self(var_is) = CValue(0.15);
  f.Self(var_move_speed) = CValue(Random(f, 1) + 1);
  f.Self(var_dir) = CValue(Irandom(f, 90) + 190);
  f.Self(var_move) = f.Method(&qxl_Script_struct_leaf_move);
  f.Self(var_draw) = f.Method(&qxl_Script_struct_leaf_draw);
}

BG_BIND_SCRIPT(struct_leaf)
