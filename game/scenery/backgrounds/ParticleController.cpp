// The particle controller (obj_particle_controller): falling leaves in the
// forest, rendered into one transparent surface the road scene lays over
// itself, and a gust of wind every 60 mountain steps as a road object.
// Invariants: leaf_list holds only live leaves, oldest first (a leaf is
// removed in the step its move kills it); wind_t counts mountain steps only;
// a lost leaf_surf is made again at 480 x 270 before it is drawn into.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/scenery/weather/AtmosKit.h"

QXL_EVENT(obj_particle_controller, Create, 0) {
  f.Self(at_leaf_surf) = f.Call(afn_surface_create, {CValue(480), CValue(270)});
  f.Self(at_leaf_list) = f.Call(afn_ds_list_create);
  f.Self(at_wind_t) = CValue(0);
  f.Self(at_wind_tick) = CValue(60);
}

QXL_EVENT(obj_particle_controller, Step, 0) {
  using namespace atmos;
  const CValue road = Road(f);
  const CValue env = Read(f, road, at_road_env);
  const CValue speed = Read(f, road, at_road_part_speed);
  if (IsText(env, "forest") && Chance(f, 15)) {
    CValue x = CValue(Irandom(f, Num(speed) * 100) + Irandom(f, 1440) - 240), y = CValue(0);
    if (Num(speed) < 0) {
      x = CValue(480);
      y = CValue(Irandom(f, 100));
    }
    f.Call(afn_ds_list_add, {f.Self(at_leaf_list), New(f, Global(acall_struct_leaf).Get(), {x, y})});
  }
  if (IsText(env, "mountain")) {
    ++f.Self(at_wind_t);
    if (CValue(f.Self(at_wind_t)) >= CValue(f.Self(at_wind_tick))) {
      f.Self(at_wind_t) = CValue(0);
      const CValue s =
          f.Call(afn_choose, {Asset(f, "spr_wind_gust_1"), Asset(f, "spr_wind_gust_2"), Asset(f, "spr_wind_gust_3")});
      const CValue g = Game_CallByName(
          f, acall_scr_create_road_temp_object,
          {s, CValue(Irandom(f, 480) + Irandom(f, 240)), CValue(Irandom(f, 200)), CValue(true), CValue(false)});
      if (g.Kind() != VALUE_UNDEFINED && Num(g, -1) >= 0) f.Of(g, at_draw_y_extra) = CValue(-Irandom(f, 200));
    }
  }
  const CValue list = f.Self(at_leaf_list).Get();
  int32_t n = f.Call(afn_ds_list_size, {list}).Int();
  for (int32_t i = 0; i < n; ++i) {
    const CValue leaf = f.Call(afn_ds_list_find_value, {list, CValue(i)});
    Method(f, leaf, at_move);
    if (f.Of(leaf, at_dead).Bool()) {
      f.Call(afn_ds_list_delete, {list, CValue(i)});
      --i;
      --n;
    }
  }
}

QXL_EVENT(obj_particle_controller, Draw, 73) {
  if (!f.Call(afn_surface_exists, {f.Self(at_leaf_surf)}).Bool()) {
    f.Self(at_leaf_surf) = f.Call(afn_surface_create, {CValue(480), CValue(270)});
  }
  f.Call(afn_surface_set_target, {f.Self(at_leaf_surf)});
  f.Call(afn_draw_clear_alpha, {CValue(atmos::kWhite), CValue(0)});
  const CValue list = f.Self(at_leaf_list).Get();
  const int32_t n = f.Call(afn_ds_list_size, {list}).Int();
  for (int32_t i = 0; i < n; ++i) atmos::Method(f, f.Call(afn_ds_list_find_value, {list, CValue(i)}), at_draw);
  f.Call(afn_surface_reset_target);
}

// The surface and the list die with the controller (nothing else frees them).
QXL_EVENT(obj_particle_controller, CleanUp, 0) {
  f.Call(afn_surface_free, {f.Self(at_leaf_surf)});
  f.Call(afn_ds_list_destroy, {f.Self(at_leaf_list)});
}
