// The backbone of the world map: a main route is a chain of stops from a
// start cell to a goal cell, evenly stepped in columns, wandering in rows
// inside a band, each stop a destination and each two neighbours joined by
// a motorway; the main-routes step lays three of them west to east, joins
// their western ends to the first stop and to each other, their eastern
// ends to each other and to a junction, and adds the goal festival.
// Invariants: every stop of a route is recorded before its first road is
// searched; a route holds exactly the destinations from its start record
// to its end record; the first and last stops keep the given cells (only
// the stops between are held in the band).
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace main_routes {

using namespace mapgen_kit;

void MakeStop(const CScriptFrame& f, double gx, double gy) {
  const CValue a = f.Call(qxl_Script_scr_map_adjust_dest_pos_with_grid, {CValue(gx), CValue(gy)});
  gx = Num(Elem(a, 0));
  gy = Num(Elem(a, 1));
  const double margin = 4, size = SelfN(f, mg_grid_size, 32);
  f.Call(mgfn_mp_grid_add_cell, {f.Self(mg_grid_big).Get(), CValue(gx), CValue(gy)});
  f.Call(qxl_Script_scr_map_grid_add_surrounding_cells, {CValue(gx), CValue(gy)});
  const double px = gx * size + margin + Irandom(f, size - margin * 2);
  const double py = gy * size + margin + Irandom(f, size - margin * 2);
  const int32_t n = Int(f.Self(mg_destinations).Get(), 0);
  if (IsCityIndex(f, n)) {
    const double frames = SelfN(f, mg_city_iis);
    for (int i = 0; i < 4; ++i) {
      const double cx = px - 16 + Irandom(f, 16);
      const double cy = py - 16 + Irandom(f, 16);
      const CValue c = Make(f, "obj_map_city", cx, cy, -1);
      SetVar(f, c, "image_index", CValue(Irandom(f, frames)));
      SetVar(f, c, "image_angle", CValue(Irandom(f, 360)));
      const double s = Random(f, 1) + 1.2;
      SetVar(f, c, "image_xscale", CValue(s));
      SetVar(f, c, "image_yscale", CValue(s));
    }
  }
  f.Self(mg_dest_x)[n] = CValue(px);
  f.Self(mg_dest_y)[n] = CValue(py);
  f.Self(mg_dest_exists)[n] = CValue(true);
  f.Self(mg_dest_hidden)[n] = CValue(false);
  f.Self(mg_dest_part)[n] = CValue(-1);
  f.Self(mg_dest_paths)[n] = CValue(0);
  f.Self(mg_dest_paths_back)[n] = CValue(0);
  f.Self(mg_dest_is_goal)[n] = CValue(false);
  f.Self(mg_dest_type)[n] = CValue("city_small");
  f.Self(mg_dest_pins)[n] = CValue(0);
  f.Self(mg_dest_available)[n] = CValue(true);
  f.Self(mg_dest_map_text)[n] = CValue("no name generated");
  f.Self(mg_dest_road_type)[n] = CValue("country");
  f.Self(mg_destinations) = CValue(n + 1);
}

void AddPath(const CScriptFrame& f, const CValue& a, const CValue& b, bool motorway) {
  f.Call(qxl_Script_scr_map_add_path, {a, b, CValue(motorway)});
}

}  // namespace main_routes

QXL_SCRIPT(scr_map_add_main_path) {
  using namespace main_routes;
  Debug(f, "started new main path");
  const double w = SelfN(f, mg_grid_w, 40), h = SelfN(f, mg_grid_h, 26);
  const double startX = std::max(0.0, Num(f.Arg(0))), goalX = std::min(w - 1, Num(f.Arg(2)));
  const double startY = std::max(0.0, Num(f.Arg(1))), goalY = std::min(h - 1, Num(f.Arg(3)));
  const double stepX = Num(f.Arg(4)), spread = Num(f.Arg(5));
  const double minY = std::max(0.0, Num(f.Arg(6))), maxY = std::min(h - 1, Num(f.Arg(7)));
  const int32_t first = Int(f.Self(mg_destinations).Get(), 0);
  const double dist = Dist(f, startX, startY, goalX, goalY);
  const double rounded = RoundEven(dist / stepX);
  const int32_t stops = std::isfinite(rounded) && rounded > 0 ? int32_t(std::min(rounded, 1e6)) : 0;
  Debug(f, "stops: " + S(f, stops));
  std::vector<double> xs{startX}, ys{startY};
  for (int32_t i = 1; i < stops; ++i) {
    xs.push_back(xs[size_t(i - 1)] + stepX);
    const double y = ys[size_t(i - 1)] - spread + Irandom(f, spread * 2);
    ys.push_back(y < minY ? minY : (y > maxY ? maxY : y));
    if (i == stops - 1) {
      xs.back() = goalX;
      ys.back() = goalY;
    }
  }
  Debug(f, "stops done, making dests");
  for (int32_t j = 0; j < stops; ++j) MakeStop(f, xs[size_t(j)], ys[size_t(j)]);
  Debug(f, "done making dests");
  for (int32_t m = 0; m + 1 < stops; ++m) {
    Debug(f, "start dest: " + S(f, first + m));
    Debug(f, "goal dest: " + S(f, first + m + 1));
    AddPath(f, CValue(first + m), CValue(first + m + 1), true);
  }
  const int32_t k = Int(f.Self(mg_main_paths).Get(), 0);
  f.Self(mg_main_path_start_dest)[k] = CValue(first);
  f.Self(mg_main_path_end_dest)[k] = CValue(Int(f.Self(mg_destinations).Get(), 0) - 1);
  f.Self(mg_main_paths) = CValue(k + 1);
}
GAME_BIND_SCRIPT(scr_map_add_main_path);

QXL_SCRIPT(scr_map_generate_main_paths) {
  using namespace main_routes;
  const double edge = 8, w = SelfN(f, mg_grid_w, 40), h = SelfN(f, mg_grid_h, 26);
  const double size = SelfN(f, mg_grid_size, 32);
  const double routes[3][8] = {{9, 5, w - edge, 8, 3, 4, 4, 8},
                               {7, 13, w - edge, 13, 5, 2, 9, 16},
                               {5, 16, w - edge, 22, 4, 3, 17, 23}};
  for (const auto& r : routes) {
    f.Call(qxl_Script_scr_map_add_main_path, {CValue(r[0]), CValue(r[1]), CValue(r[2]), CValue(r[3]), CValue(r[4]),
                                              CValue(r[5]), CValue(r[6]), CValue(r[7]), CValue("none")});
  }
  f.Call(qxl_Script_scr_map_remove_path, {CValue(14), CValue(15)});
  auto start = [&](int32_t k) { return At(f, mg_main_path_start_dest, k); };
  auto end = [&](int32_t k) { return At(f, mg_main_path_end_dest, k); };
  AddPath(f, CValue(1), start(0), true);
  AddPath(f, CValue(1), start(1), true);
  AddPath(f, start(2), start(1), true);
  AddPath(f, end(0), end(1), true);
  f.Call(qxl_Script_scr_map_add_dest, {CValue(33 * size), CValue(17 * size), CValue(false), CValue(true)});
  const CValue j(Int(f.Self(mg_destinations).Get(), 0) - 1);
  AddPath(f, j, end(1), true);
  AddPath(f, j, end(2), true);
  const CValue base = At(f, mg_special_dest, 4);
  if (base != CValue(-1)) {
    const CValue n = Call(f, mgcall_scr_map_dest_find_nearest_forward, {base});
    f.Call(qxl_Script_scr_map_add_path, {base, n, CValue(false), CValue(true), CValue(true)});
  }
  f.Call(qxl_Script_scr_map_add_dest, {CValue((w - 6) * size), CValue(h * 0.4 * size), CValue(false), CValue(true)});
  const int32_t goal = Int(f.Self(mg_destinations).Get(), 0) - 1;
  f.Self(mg_special_dest)[0] = CValue(goal);
  f.Self(mg_dest_name)[goal] = CValue("The WAY OUT Festival");
  f.Self(mg_dest_is_goal)[goal] = CValue(true);
  AddPath(f, CValue(0), CValue(1), false);
}
GAME_BIND_SCRIPT(scr_map_generate_main_paths);
