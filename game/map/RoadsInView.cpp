// Per-road flags of the map screen: which roads' boxes meet the view (only
// those are drawn) and which roads share the main road type of the hovered
// road-legend row.
// Invariants: road_draw is rewritten for every road on every call; the
// highlight only ever sets flags (the map's step clears them each frame).
#include <cmath>

#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"

QXL_SCRIPT(map_set_paths_to_draw_as_map) {
  using namespace map_kit;
  const int32_t roads = Int(f.Self(mv_roads).Get(), 0);
  const double gx = Num(f.Self(mv_grid_pos_x).Get()), gy = Num(f.Self(mv_grid_pos_y).Get());
  const double w = Num(f.Self(mv_map_w).Get()), h = Num(f.Self(mv_map_h).Get());
  const CValue left = f.Self(mv_road_left).Get(), top = f.Self(mv_road_top).Get();
  const CValue right = f.Self(mv_road_right).Get(), bottom = f.Self(mv_road_bottom).Get();
  for (int32_t i = 0; i < roads; ++i) {
    // Left of the map's origin there is no map: the box then starts at 0,
    // which keeps roads just right of the view drawn as well.
    const double x1 = gx > 0 ? 0 : std::fabs(gx), y1 = std::fabs(gy);
    const double x2 = std::fabs(gx) + w, y2 = std::fabs(gy) + h;
    const CValue meet = f.Call(mfn_rectangle_in_rectangle, {left[i], top[i], right[i], bottom[i], CValue(x1), CValue(y1),
                                                            CValue(x2), CValue(y2)});
    f.Self(mv_road_draw)[i] = CValue(Num(meet) != 0);
  }
}

QXL_SCRIPT(scr_map_set_paths_to_draw) {
  QXL_WITH(w, f, map_kit::Obj(f, "obj_map")) { w.Call(qxl_Script_map_set_paths_to_draw_as_map); }
}
GAME_BIND_SCRIPT(scr_map_set_paths_to_draw);

QXL_SCRIPT(scr_map_highlight_all_roads_of_type) {
  using namespace map_kit;
  const int32_t roads = Int(f.Self(mv_roads).Get(), 0);
  const CValue main = f.Self(mv_road_type_main).Get();
  for (int32_t i = 0; i < roads; ++i) {
    if (main[i] == f.Arg(0) && main[i].Text() != nullptr) f.Self(mv_road_highlight)[i] = CValue(true);
  }
  f.Call(qxl_Script_scr_map_show_rt_bonus, {f.Arg(0)});
}
GAME_BIND_SCRIPT(scr_map_highlight_all_roads_of_type);
