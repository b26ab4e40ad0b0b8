// The mountain road: a rough road laid by rule, a widening spiral around
// the mountain top pulled back onto the mountain levels, then down to the
// base; and the scripts that mark its cells (or the mountain levels) on a
// road-finding grid.
// Invariants: the top is made one index below the base, both exactly where
// asked and without roads of their own; every spiral point stands on a
// mountain level, or at the top when its way back passes the top without
// meeting one; the record is a whole road (fields the rule leaves open take
// the road builder's defaults); with no mountain road the grid scripts
// change nothing.
#include <algorithm>
#include <cmath>

#include "game/map/MapScripts.h"
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace mountain_road {

using namespace mapgen_kit;

constexpr int kSpiralPoints = 34;
constexpr double kRadiusStep = 4, kAngleStep = 20, kPullStep = 4, kSampleStep = 6;

bool OnMountain(const CScriptFrame& f, double x, double y) {
  const CValue obj = Obj(f, "obj_map_mountain");
  return Num(obj, -1) >= 0 && Flag(f.Call(mgfn_position_meeting, {CValue(x), CValue(y), obj}));
}

// Pulls (u, v) back along `dir` toward the top until it stands on a level;
// once it has passed the top without meeting one it becomes the top.
void PullBack(const CScriptFrame& f, double tx, double ty, double dir, double& u, double& v) {
  const double ux = LenX(f, 1, dir), uy = LenY(f, 1, dir);
  while (!OnMountain(f, u, v)) {
    u -= LenX(f, kPullStep, dir);
    v -= LenY(f, kPullStep, dir);
    if ((u - tx) * ux + (v - ty) * uy < -kEpsilon) {
      u = tx;
      v = ty;
      return;
    }
  }
}

void MarkRoad(const CScriptFrame& f, const CVariableBinding& gridB, double cell) {
  const CValue road = f.Self(mg_mountain_road).Get();
  if (road == CValue(-1)) return;
  const int32_t r = RoadIndex(f, road);
  if (r < 0 || !(cell > 0)) return;
  const CValue p = At(f, mg_road_path, r), grid = f.Self(gridB).Get();
  const double len = N(f, mgfn_path_get_length, {p});
  const int32_t n = int32_t(RoundEven(len / kSampleStep));
  for (int32_t i = 0; i < n; ++i) {
    const double t = i * kSampleStep / len;
    const double x = N(f, mgfn_path_get_x, {p, CValue(t)}), y = N(f, mgfn_path_get_y, {p, CValue(t)});
    f.Call(mgfn_mp_grid_add_cell, {grid, CValue(std::floor(x / cell)), CValue(std::floor(y / cell))});
  }
}

}  // namespace mountain_road

QXL_SCRIPT(scr_map_make_mountain_path) {
  using namespace mountain_road;
  const double size = SelfN(f, mg_grid_size, 32), w = SelfN(f, mg_grid_w), h = SelfN(f, mg_grid_h);
  const double tx = w * 0.5 * size - 30, ty = h * 0.4 * size;
  const double bx0 = 22 * size + 0.5 * size, by0 = 11 * size + 0.5 * size;
  const CValue no(false), yes(true);
  f.Call(qxl_Script_scr_map_add_dest, {CValue(tx), CValue(ty), no, yes, yes});
  const int32_t top = Int(f.Self(mg_destinations).Get(), 0) - 1;
  f.Call(qxl_Script_scr_map_add_dest, {CValue(bx0), CValue(by0), no, yes, yes});
  const int32_t base = Int(f.Self(mg_destinations).Get(), 0) - 1;
  f.Self(mg_special_dest)[4] = CValue(base);
  f.Self(mg_special_dest)[5] = CValue(top);
  const double bx = AtN(f, mg_dest_x, base), by = AtN(f, mg_dest_y, base);
  const CValue p = f.Call(mgfn_path_add);
  for (int32_t i = 0; i < kSpiralPoints; ++i) {
    const double dir = kAngleStep * i;
    double u = tx + LenX(f, kRadiusStep * i, dir), v = ty + LenY(f, kRadiusStep * i, dir);
    if (i > 6) {
      u += Irandom(f, 16) - 8;
      v += Irandom(f, 16) - 8;
    }
    PullBack(f, tx, ty, dir, u, v);
    f.Call(mgfn_path_add_point, {p, CValue(u), CValue(v), CValue(1)});
  }
  f.Call(mgfn_path_add_point, {p, CValue(bx0), CValue(by0), CValue(1)});
  const double dir = Dir(f, bx0, by0, bx, by), dist = Dist(f, bx0, by0, bx, by);
  f.Call(mgfn_path_add_point,
         {p, CValue(bx0 + LenX(f, dist * 0.5, dir)), CValue(by0 + LenY(f, dist * 0.5, dir)), CValue(1)});
  f.Call(mgfn_path_add_point, {p, CValue(bx), CValue(by), CValue(1)});
  f.Call(mgfn_path_set_precision, {p, CValue(2)});
  f.Call(mgfn_path_set_closed, {p, CValue(false)});
  f.Call(mgfn_path_set_kind, {p, CValue(1)});
  // The two road ends.
  const int32_t r = Int(f.Self(mg_roads).Get(), 0);
  const int32_t k = Int(At(f, mg_dest_paths, top), 0);
  f.Self(mg_dest_path)[top][k] = p;
  f.Self(mg_dest_path_road_id)[top][k] = CValue(r);
  f.Self(mg_dest_path_goal)[top][k] = CValue(base);
  f.Self(mg_dest_paths)[top] = CValue(k + 1);
  const int32_t m = Int(At(f, mg_dest_paths_back, base), 0);
  f.Self(mg_dest_path_back)[base][m] = p;
  f.Self(mg_dest_path_back_goal)[base][m] = CValue(top);
  f.Self(mg_dest_path_back_road_id)[base][m] = CValue(r);
  f.Self(mg_dest_paths_back)[base] = CValue(m + 1);
  // The record.
  const double length = N(f, mgfn_path_get_length, {p});
  f.Self(mg_road_sub_paths)[r] = CValue(0);
  f.Self(mg_road_name)[r] = CValue(("Road " + S(f, r + 20)).c_str());
  f.Self(mg_road_length)[r] = CValue(length * Num(Global(mg_ROAD_LENGTH_MULTIPLIER).Get()));
  f.Self(mg_road_length_km)[r] = CValue(std::floor(Num(f.Call(qxl_Script_scr_map_dist_calc_km, {CValue(length)}))));
  f.Self(mg_road_dest_start)[r] = CValue(top);
  f.Self(mg_road_dest_goal)[r] = CValue(base);
  f.Self(mg_road_path)[r] = p;
  f.Self(mg_road_side_stops)[r] = CValue(0);
  f.Self(mg_road_env_changes)[r] = CValue(0);
  f.Self(mg_road_type_changes)[r] = CValue(0);
  f.Self(mg_road_exists)[r] = CValue(true);
  f.Self(mg_road_highlight)[r] = CValue(false);
  f.Self(mg_road_dmin)[r] = CValue(2);
  f.Self(mg_road_dmax)[r] = CValue(3);
  // What the rule leaves open: the road builder's defaults.
  f.Self(mg_road_hidden)[r] = CValue(false);
  f.Self(mg_road_industry)[r] = CValue(-1);
  f.Self(mg_road_envs)[r] = CValue(0);
  f.Self(mg_road_type_main)[r] = CValue("rough");
  f.Self(mg_road_type_main_id)[r] = f.Call(qxl_Script_scr_map_get_road_type_id, {CValue("rough")});
  f.Self(mg_road_type_second)[r] = CValue("none");
  f.Self(mg_road_type_second_id)[r] = f.Call(qxl_Script_scr_map_get_road_type_id, {CValue("none")});
  // The box of the defined points.
  double left = N(f, mgfn_path_get_x, {p, CValue(0)}), topY = N(f, mgfn_path_get_y, {p, CValue(0)});
  double right = left, bottom = topY;
  for (int32_t j = 0; j < PathN(f, p); ++j) {
    const double px = PathX(f, p, j), py = PathY(f, p, j);
    left = std::min(left, px);
    right = std::max(right, px);
    topY = std::min(topY, py);
    bottom = std::max(bottom, py);
  }
  f.Self(mg_road_left)[r] = CValue(left);
  f.Self(mg_road_right)[r] = CValue(right);
  f.Self(mg_road_top)[r] = CValue(topY);
  f.Self(mg_road_bottom)[r] = CValue(bottom);
  f.Self(mg_road_draw)[r] = CValue(false);
  f.Self(mg_road_start_road_type)[r] = CValue("rough");
  f.Self(mg_road_end_road_type)[r] = CValue("rough");
  f.Self(mg_dest_road_type)[top] = CValue("rough");
  f.Call(qxl_Script_scr_map_road_create_travellers_pos, {CValue(r)});
  f.Self(mg_roads) = CValue(r + 1);
  f.Self(mg_mountain_road) = CValue(r);
  f.Call(qxl_Script_scr_map_add_mountain_road_to_big_grid);
}
GAME_BIND_SCRIPT(scr_map_make_mountain_path);

QXL_SCRIPT(scr_map_add_mountain_road_to_big_grid) {
  mountain_road::MarkRoad(f, mg_grid_big, mapgen_kit::SelfN(f, mg_grid_size));
}
GAME_BIND_SCRIPT(scr_map_add_mountain_road_to_big_grid);

QXL_SCRIPT(scr_map_add_mountain_road_to_grid) {
  mountain_road::MarkRoad(f, mg_grid, mapgen_kit::SelfN(f, mv_grid_small_size));
}
GAME_BIND_SCRIPT(scr_map_add_mountain_road_to_grid);

QXL_SCRIPT(scr_mountains_add_to_grid) {
  using namespace mapgen_kit;
  const CValue obj = Obj(f, "obj_map_mountain");
  if (Num(obj, -1) < 0) return;
  const int32_t n = Int(f.Call(mgfn_instance_number, {obj}), 0);
  for (int32_t i = 0; i < n; ++i) {
    const CValue m = f.Call(mgfn_instance_find, {obj, CValue(i)});
    if (Lt(Num(GetVar(f, m, "h")), Num(f.Arg(0)))) continue;
    f.Call(mgfn_mp_grid_add_instances, {f.Self(mg_grid).Get(), m, CValue(true)});
  }
}
GAME_BIND_SCRIPT(scr_mountains_add_to_grid);
