// Tracing one river across the map as an engine path: steps of 32 pixels
// around a fixed direction with a fresh wiggle each step, until it leaves
// the map, meets a desert, a mountain or a lake, or ends by chance; with
// splitting allowed it records where branch rivers could begin.
// Invariants: the bounds are inclusive (a point on the right or bottom edge
// is inside); no split before the ninth step and at most five along the way
// plus one at a chance ending; a river that starts in water may cross water
// in its first four steps; every call adds exactly one river.
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace rivers {

using namespace mapgen_kit;

constexpr double kStep = 32, kSpeed = 100;
constexpr int32_t kMaxSplitsAlong = 4;

bool Meets(const CScriptFrame& f, const CFunctionBinding& test, double x, double y, const char* object) {
  const CValue obj = Obj(f, object);
  return Num(obj, -1) >= 0 && Flag(f.Call(test, {CValue(x), CValue(y), obj}));
}

// The draws of choose(), with the true value where the script puts it.
bool Third(const CScriptFrame& f) { return Flag(f.Call(mgfn_choose, {CValue(false), CValue(false), CValue(true)})); }
bool FirstOfFour(const CScriptFrame& f) {
  return Flag(f.Call(mgfn_choose, {CValue(true), CValue(false), CValue(false), CValue(false)}));
}
bool Second(const CScriptFrame& f) { return Flag(f.Call(mgfn_choose, {CValue(false), CValue(true)})); }

void Split(const CScriptFrame& f, double x, double y, double heading) {
  const int32_t k = Int(f.Self(mg_river_splits).Get(), 0);
  f.Self(mg_split_start_x)[k] = CValue(x);
  f.Self(mg_split_start_y)[k] = CValue(y);
  f.Self(mg_split_start_dir)[k] = CValue(heading + Num(f.Call(mgfn_choose, {CValue(30), CValue(-30)})));
  f.Self(mg_river_splits) = CValue(k + 1);
}

bool AtObstacle(const CScriptFrame& f, double x, double y, bool startInWater, int32_t steps) {
  if (Meets(f, mgfn_place_meeting, x, y, "obj_map_desert")) return true;
  const CValue blocker = Obj(f, "obj_map_blocker");
  if (Num(blocker, -1) >= 0) {
    const CValue b = f.Call(mgfn_instance_place, {CValue(x), CValue(y), blocker});
    if ((Num(b, kNoone) != kNoone || b.Obj() != nullptr) &&
        GetVar(f, b, "sprite_index") == f.Self(mg_mountain_sprite).Get()) {
      return true;
    }
  }
  return Meets(f, mgfn_position_meeting, x, y, "obj_map_lake") && (!startInWater || steps > 4);
}

}  // namespace rivers

QXL_SCRIPT(scr_map_add_river) {
  using namespace rivers;
  double x = Num(f.Arg(0)), y = Num(f.Arg(1));
  const double dir = Num(f.Arg(2));
  const bool canSplit = Flag(f.Arg(3));
  const int32_t r = Int(f.Self(mg_rivers).Get(), 0);
  const CValue path = f.Call(mgfn_path_add);
  f.Self(mg_river_path)[r] = path;
  const bool inWater = Meets(f, mgfn_place_meeting, x, y, "obj_map_lake");
  f.Call(mgfn_path_add_point, {path, CValue(x), CValue(y), CValue(kSpeed)});
  const double size = SelfN(f, mg_grid_size, 32);
  const double right = SelfN(f, mg_grid_w) * size, bottom = SelfN(f, mg_grid_h) * size;
  const int32_t minLength = canSplit ? 15 : 5;
  double wiggle = 0;
  int32_t steps = 0, splits = 0;
  while (x >= 0 && x <= right && y >= 0 && y <= bottom) {
    const double px = x, py = y, heading = dir + wiggle;
    wiggle = 16 - Irandom(f, 32);
    x += LenX(f, kStep, dir + wiggle);
    y += LenY(f, kStep, dir + wiggle);
    f.Call(mgfn_path_add_point, {path, CValue(x), CValue(y), CValue(kSpeed)});
    ++steps;
    if (steps > 8 && canSplit && Third(f) && splits <= kMaxSplitsAlong) {
      Split(f, px, py, heading);
      ++splits;
    }
    if (steps > minLength && FirstOfFour(f)) {
      if (canSplit && Second(f)) Split(f, px, py, heading);
      break;
    }
    if (AtObstacle(f, x, y, inWater, steps)) break;
  }
  f.Call(mgfn_path_set_closed, {path, CValue(false)});
  f.Call(mgfn_path_set_precision, {path, CValue(4)});
  f.Self(mg_rivers) = CValue(r + 1);
}
GAME_BIND_SCRIPT(scr_map_add_river);
