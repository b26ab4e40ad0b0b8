// The path runners: pen dashes spread evenly along the chosen road that
// crawl along it, forward or (when the road is driven from its goal)
// backwards, looping while they live. The map's Draw GUI draws them; they
// draw nothing themselves.
// Invariants: a new set always replaces the old one; n = round(length / 14)
// runners (doubled when dense, after the rounding) start at positions i / n.
#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"

namespace path_runners {

constexpr double kSpeed = 0.75, kSpacing = 14;

}  // namespace path_runners

QXL_SCRIPT(scr_map_delete_path_runners) { road_kit::DestroyAll(f, "obj_map_runner"); }
GAME_BIND_SCRIPT(scr_map_delete_path_runners);

QXL_SCRIPT(scr_map_make_path_runners) {
  using namespace map_kit;
  using namespace path_runners;
  f.Call(qxl_Script_scr_map_delete_path_runners);
  const CValue path = f.Self(mv_path_selected).Get();
  if (path == CValue(-1) || !IsNumber(path)) return;
  const bool reverse = Flag(f.Arg(0)), dense = Flag(f.Arg(1));
  int32_t n = Int(CValue(Round(f, Num(f.Call(mfn_path_get_length, {path})) / kSpacing)), 0);
  if (dense) n *= 2;
  const int32_t at = Int(f.Self(mv_dest_current).Get(), 0);
  const double x = Num(Elem(f.Self(mv_dest_x).Get(), at)), y = Num(Elem(f.Self(mv_dest_y).Get(), at));
  for (int32_t i = 0; i < n; ++i) {
    const CValue runner = road_kit::Make(f, "obj_map_runner", x, y, -1);
    if (!IsNumber(runner) || Num(runner, -1) < 0) return;
    const double pos = double(i) / n;
    QXL_WITH(w, f, runner) {
      w.Call(mfn_path_start, {path, CValue(reverse ? -kSpeed : kSpeed), CValue(1), CValue(true)});
      w.Call(mfn_variable_instance_set, {w.SelfValue(), CValue("path_position"), CValue(pos)});
    }
  }
}
GAME_BIND_SCRIPT(scr_map_make_path_runners);

// A dash lies along the road where it is.
QXL_EVENT(obj_map_runner, Step, 0) {
  road_kit::SetBuiltinVar(f, "image_angle", Game_BuiltinVariable(f, "direction"));
}

// The map draws the runners in the pen colour; the engine draws nothing.
QXL_EVENT(obj_map_runner, Draw, 0) {}
