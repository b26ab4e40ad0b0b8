// The pen record of the trip: one sprite as large as the whole map that
// holds a pen dash every few pixels of every road driven. A save lays dense
// runners along the selected road and, four steps later (once the engine's
// path following has put them on the road), the saver stamps them into a new
// record with the old record drawn over them.
// Invariants: the record never loses a mark (old marks lie over new stamps);
// no surface is held between saves; after a save no runner is left; a
// record that is not a sprite (a failed load) starts an empty one.
#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"

namespace pen_marker {

using namespace map_kit;

constexpr int kWhite = 16777215;

CValue Builtin(const CScriptFrame& f, const CValue& inst, const char* name) {
  return f.Call(mfn_variable_instance_get, {inst, CValue(name)});
}

void Stamp(const CScriptFrame& f) {
  const CValue w = f.Self(mv_pen_marker_surf_w).Get(), h = f.Self(mv_pen_marker_surf_h).Get();
  if (!f.Call(mfn_surface_exists, {f.Self(mv_pen_marker_surf).Get()}).Bool()) {
    f.Self(mv_pen_marker_surf) = f.Call(mfn_surface_create, {w, h});
  }
  const CValue surf = f.Self(mv_pen_marker_surf).Get();
  f.Call(mfn_surface_set_target, {surf});
  f.Call(mfn_draw_clear_alpha, {CValue(kWhite), CValue(0)});
  if (Exists(f, "obj_map_runner")) {
    const CValue runners = Obj(f, "obj_map_runner");
    const int32_t n = Int(f.Call(mfn_instance_number, {runners}), 0);
    for (int32_t i = 0; i < n; ++i) {
      const CValue r = f.Call(mfn_instance_find, {runners, CValue(i)});
      f.Call(mfn_draw_sprite_ext, {Builtin(f, r, "sprite_index"), CValue(0), Builtin(f, r, "x"), Builtin(f, r, "y"),
                                   CValue(1), CValue(1), Builtin(f, r, "image_angle"),
                                   f.Self(mv_pen_marker_color).Get(), CValue(1)});
    }
  }
  const CValue old = f.Self(mv_pen_marker_sprite).Get();
  const bool had = IsNumber(old) && f.Call(mfn_sprite_exists, {old}).Bool();
  if (had) {
    f.Call(mfn_draw_sprite, {old, CValue(0), CValue(0), CValue(0)});
  } else {
    f.Call(mfn_show_debug_message, {CValue("pen marker record missing: a new one is started")});
  }
  f.Call(mfn_surface_reset_target);
  if (had) f.Call(mfn_sprite_delete, {old});
  f.Self(mv_pen_marker_sprite) = f.Call(mfn_sprite_create_from_surface, {surf, CValue(0), CValue(0), w, h, CValue(true),
                                                                         CValue(false), CValue(0), CValue(0)});
  f.Call(mfn_surface_free, {surf});
  f.Call(qxl_Script_scr_map_delete_path_runners);
}

}  // namespace pen_marker

QXL_SCRIPT(map_pen_marker_stamp_as_map) { pen_marker::Stamp(f); }

QXL_SCRIPT(map_pen_marker_runners_as_map) {
  f.Call(qxl_Script_scr_map_make_path_runners, {CValue(false), CValue(true)});
  road_kit::Make(f, "obj_map_marker_saver", 0, 0, 0);
}

QXL_SCRIPT(scr_map_save_pen_marker_sprite) {
  QXL_WITH(w, f, map_kit::Obj(f, "obj_map")) { w.Call(qxl_Script_map_pen_marker_runners_as_map); }
}
GAME_BIND_SCRIPT(scr_map_save_pen_marker_sprite);

QXL_EVENT(obj_map_marker_saver, Create, 0) { f.Call(mfn_alarm_set, {CValue(0), CValue(4)}); }

QXL_EVENT(obj_map_marker_saver, Alarm, 0) {
  QXL_WITH(w, f, map_kit::Obj(f, "obj_map")) { w.Call(qxl_Script_map_pen_marker_stamp_as_map); }
  f.Call(mfn_instance_destroy);
}
