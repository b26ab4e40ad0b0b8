// Road linking: side roads that turn the scattered destinations into a
// network, in five passes (forward roads, roads in any direction and second
// roads for places with one or two connections, road blockers along the
// middle of every road, then short free lines), at once or one place a call.
// Invariants: destination 0 never starts a linking road; passes 0-2 see
// connections as they stand when a place's turn comes; a debug line is
// written exactly when the road count grew; short roads need a line free of
// road blockers and blockers and a length under 200; the one-call form
// leaves no road blocker behind.
#include <string>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace road_linking {

using namespace mapgen_kit;

int32_t Roads(const CScriptFrame& f) { return Int(f.Self(mg_roads).Get(), 0); }

void Log(const CScriptFrame& f, const std::string& line) {
  f.Self(mv_map_debug_string) = CValue((S(f, f.Self(mv_map_debug_string).Get()) + line + "\n").c_str());
}

// Whether place i takes part in pass 0, 1 or 2.
bool Selected(const CScriptFrame& f, int32_t i, int32_t want, bool iterative) {
  if (!Flag(At(f, mg_dest_exists, i))) return false;
  if (iterative && Flag(At(f, mg_dest_hidden, i))) return false;
  return Int(f.Call(qxl_Script_scr_map_dest_get_connections, {CValue(i)}), 0) == want;
}

void AddLogged(const CScriptFrame& f, int32_t i, const CValue& target, const std::string& line) {
  const int32_t before = Roads(f);
  f.Call(qxl_Script_scr_map_add_path, {CValue(i), target, CValue(false), CValue(false), CValue(false)});
  if (Roads(f) != before) Log(f, line);
}

void Pass(const CScriptFrame& f, int32_t pass, int32_t i, bool iterative) {
  if (pass == 0) {
    if (!Selected(f, i, 1, iterative)) return;
    const CValue t = f.Call(qxl_Script_scr_map_dest_find_nearest_forward, {CValue(i)});
    AddLogged(f, i, t, "ADDED FORWARD PATH FROM " + S(f, i) + " to " + S(f, t));
  } else if (pass == 1) {
    if (!Selected(f, i, 1, iterative)) return;
    const CValue t = f.Call(qxl_Script_scr_map_dest_find_nearest_non_connected, {CValue(i)});
    AddLogged(f, i, t, "ADDED WHATEVER PATH FROM " + S(f, i) + " to " + S(f, t));
  } else if (pass == 2) {
    if (!Selected(f, i, 2, iterative)) return;
    const CValue t = f.Call(qxl_Script_scr_map_dest_find_nearest_non_connected, {CValue(i)});
    const int32_t target = DestIndex(f, t);
    if (target < 0) return;
    const bool near = Lt(
        Dist(f, AtN(f, mg_dest_x, i), AtN(f, mg_dest_y, i), AtN(f, mg_dest_x, target), AtN(f, mg_dest_y, target)), 150);
    const bool few = Int(f.Call(qxl_Script_scr_map_dest_get_connections, {t}), 0) <= 3;
    if (near && few) AddLogged(f, i, t, "ADDED 2nd FORWARD PATH FROM " + S(f, i) + " to " + S(f, t));
  }
}

// Pass 3: a road blocker on every traveller that is not ignored.
void Blockers(const CScriptFrame& f) {
  const CValue traveller = Obj(f, "obj_map_gen_traveller");
  if (Num(traveller, -1) < 0) return;
  const double depth = Num(GetVar(f, f.SelfValue(), "depth"));
  const int32_t n = Int(f.Call(mgfn_instance_number, {traveller}), 0);
  for (int32_t k = 0; k < n; ++k) {
    const CValue t = f.Call(mgfn_instance_find, {traveller, CValue(k)});
    if (Flag(GetVar(f, t, "ignore"))) continue;
    const CValue b = Make(f, "obj_map_gen_road_blocker", Num(GetVar(f, t, "x")), Num(GetVar(f, t, "y")), depth);
    SetVar(f, b, "image_angle", GetVar(f, t, "image_angle"));
  }
}

bool LineMeets(const CScriptFrame& f, double x1, double y1, double x2, double y2, const char* object) {
  const CValue obj = Obj(f, object);
  if (Num(obj, -1) < 0) return false;
  const CValue hit =
      f.Call(mgfn_collision_line, {CValue(x1), CValue(y1), CValue(x2), CValue(y2), obj, CValue(true), CValue(true)});
  return Num(hit, kNoone) != kNoone;
}

// Pass 4: the short roads that start at place i.
void ShortRoads(const CScriptFrame& f, int32_t i) {
  for (int32_t j = 1; j < Int(f.Self(mg_destinations).Get(), 0); ++j) {
    if (j == i) continue;
    const double x1 = AtN(f, mg_dest_x, i), y1 = AtN(f, mg_dest_y, i);
    const double x2 = AtN(f, mg_dest_x, j), y2 = AtN(f, mg_dest_y, j);
    const double d = Dist(f, x1, y1, x2, y2);
    if (LineMeets(f, x1, y1, x2, y2, "obj_map_gen_road_blocker")) continue;
    if (LineMeets(f, x1, y1, x2, y2, "obj_map_blocker")) continue;
    if (!Lt(d, 200)) continue;
    f.Call(qxl_Script_scr_map_add_path, {CValue(i), CValue(j), CValue(false)});
  }
}

}  // namespace road_linking

QXL_SCRIPT(scr_map_generate_new_roads) {
  using namespace road_linking;
  for (int32_t pass = 0; pass <= 2; ++pass) {
    for (int32_t i = 1; i < Int(f.Self(mg_destinations).Get(), 0); ++i) Pass(f, pass, i, false);
  }
  Blockers(f);
  for (int32_t i = 1; i < Int(f.Self(mg_destinations).Get(), 0); ++i) ShortRoads(f, i);
  road_kit::DestroyAll(f, "obj_map_gen_road_blocker");
}
GAME_BIND_SCRIPT(scr_map_generate_new_roads);

QXL_SCRIPT(scr_map_generate_new_roads_iterative) {
  using namespace road_linking;
  const CValue passV = f.Arg(0);
  if (!IsNumber(passV)) return;
  const double pass = passV.Real();
  if (Eq(pass, 3)) {
    Blockers(f);
    return;
  }
  // Destination 0 never starts a linking road.
  const int32_t i = DestIndex(f, f.Arg(1));
  if (i < 1) return;
  for (int32_t p : {0, 1, 2}) {
    if (Eq(pass, p)) Pass(f, p, i, true);
  }
  if (Eq(pass, 4)) ShortRoads(f, i);
}
GAME_BIND_SCRIPT(scr_map_generate_new_roads_iterative);
