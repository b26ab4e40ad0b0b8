// Makes a road found on the grid look less like a grid route: thinning
// deletes points at bends of one turning sense, and country roads get some
// points pushed 4 pixels to the side (their two neighbours deleted).
// Invariants: only points 4 .. count - 5 of the path as it stands are
// looked at, so the three points at either end never move; no two thinned
// points were neighbours; thinning draws no random numbers, moving draws
// two per examined point (side, then whether to move).
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace path_smoothing {

using namespace mapgen_kit;

CValue PathOf(const CScriptFrame& f, const CValue& road) {
  const int32_t r = RoadIndex(f, road);
  return r >= 0 ? At(f, mg_road_path, r) : CValue(-1);
}

}  // namespace path_smoothing

QXL_SCRIPT(scr_map_path_delete_some_points) {
  using namespace path_smoothing;
  const CValue p = PathOf(f, f.Arg(0));
  if (p == CValue(-1)) return;
  for (int32_t i = 4; i < PathN(f, p) - 4; ++i) {
    const double bx = PathX(f, p, i), by = PathY(f, p, i);
    const double back = Dir(f, bx, by, PathX(f, p, i - 1), PathY(f, p, i - 1));
    const double forward = Dir(f, bx, by, PathX(f, p, i + 1), PathY(f, p, i + 1));
    if (Gt(N(f, mgfn_angle_difference, {CValue(back), CValue(forward)}), 5)) {
      f.Call(mgfn_path_delete_point, {p, CValue(i)});
      ++i;
    }
  }
}
GAME_BIND_SCRIPT(scr_map_path_delete_some_points);

QXL_SCRIPT(scr_map_path_move_some_points) {
  using namespace path_smoothing;
  const CValue p = PathOf(f, f.Arg(0));
  if (p == CValue(-1)) return;
  for (int32_t i = 4; i < PathN(f, p) - 4; ++i) {
    const double bx = PathX(f, p, i), by = PathY(f, p, i);
    const double forward = Dir(f, bx, by, PathX(f, p, i + 1), PathY(f, p, i + 1));
    const double off = Num(f.Call(mgfn_choose, {CValue(4), CValue(-4)}));
    const double nx = bx + LenX(f, off, forward + 90), ny = by + LenY(f, off, forward + 90);
    const bool move = Flag(f.Call(mgfn_choose, {CValue(true), CValue(false), CValue(false), CValue(false),
                                                CValue(false)}));
    if (move) {
      f.Call(mgfn_path_change_point, {p, CValue(i), CValue(nx), CValue(ny), CValue(100)});
      f.Call(mgfn_path_delete_point, {p, CValue(i + 1)});
      f.Call(mgfn_path_delete_point, {p, CValue(i - 1)});
      i += 12;
    }
  }
}
GAME_BIND_SCRIPT(scr_map_path_move_some_points);
