// Where a destination may stand on the big grid: a wanted cell moves to the
// first free cell of an outward sweep, and a placed destination forbids the
// cells around it for later ones.
// Invariants: a free wanted cell comes back exactly as given (not rounded);
// the sweep tries radius after radius, each in 72 directions from east
// turning counter-clockwise, and gives up after radius 999 with its last
// (forbidden) candidate; blocking marks the 13 cells within a walk of 2 of
// the cell, skipping those off the grid.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace grid_placement {

using namespace mapgen_kit;

double Cell(const CScriptFrame& f, const CValue& grid, double c, double r) {
  return N(f, mgfn_mp_grid_get_cell, {grid, CValue(c), CValue(r)});
}

}  // namespace grid_placement

QXL_SCRIPT(scr_map_adjust_dest_pos_with_grid) {
  using namespace grid_placement;
  const CValue c = f.Arg(0), r = f.Arg(1);
  CValue pos = ArrayOf(f, {c, r});
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    const CValue grid = w.Self(mg_grid_big).Get();
    pos = ArrayOf(f, {c, r});
    double cell = Cell(f, grid, Num(c), Num(r));
    if (Eq(cell, 0)) continue;
    double radius = 0, angle = 0;
    while (Eq(cell, -1)) {
      const double x = std::floor(Num(c) + LenX(f, radius, angle));
      const double y = std::floor(Num(r) + LenY(f, radius, angle));
      pos = ArrayOf(f, {CValue(x), CValue(y)});
      cell = Cell(f, grid, x, y);
      angle += 5;
      if (angle >= 360) {
        angle = 0;
        radius += 1;
        if (radius >= 1000) {
          Debug(f, "scr_map_adjust_dest_pos_with_grid, breaking loop");
          break;
        }
      }
    }
  }
  f.Return(pos);
}
GAME_BIND_SCRIPT(scr_map_adjust_dest_pos_with_grid);

QXL_SCRIPT(scr_map_grid_add_surrounding_cells) {
  using namespace grid_placement;
  const double c = Num(f.Arg(0)), r = Num(f.Arg(1));
  const CValue map = Obj(f, "obj_map");
  if (!map_kit::Exists(f, "obj_map")) return;
  const CValue grid = f.Of(map, mg_grid_big).Get();
  static const int kCells[13][2] = {{0, 0}, {1, 0},  {0, -1}, {-1, 0}, {0, 1}, {1, -1}, {-1, -1},
                                    {-1, 1}, {1, 1}, {2, 0},  {0, -2}, {-2, 0}, {0, 2}};
  for (const auto& d : kCells) f.Call(mgfn_mp_grid_add_cell, {grid, CValue(c + d[0]), CValue(r + d[1])});
}
GAME_BIND_SCRIPT(scr_map_grid_add_surrounding_cells);
