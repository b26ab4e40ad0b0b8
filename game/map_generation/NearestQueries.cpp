// Which destination is nearest to a destination or a point, among those a
// filter lets through; pure queries on the map's records.
// Invariants: distances are straight lines between record positions; the
// best distance starts at 9999 and a candidate wins only when nearer by
// more than the comparison epsilon, so ties keep the lower index; the
// tests that call other scripts run only for a candidate already nearer;
// an origin that names no record, or a missing map, answers the query's
// not-found value (-1, or 0 for the point form).
#include <string>
#include <vector>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace nearest_queries {

using namespace mapgen_kit;

enum class Filter { Any, Forward, Point, NonConnected };

struct Ask {
  Filter filter = Filter::Any;
  int32_t origin = -1;  // -1 for the point form
  double x = 0, y = 0;
  bool isolation = false, special = false, hidden = false;
};

bool Isolated(const CScriptFrame& f, int32_t i) {
  return Flag(f.Call(qxl_Script_scr_map_dest_is_isolated, {CValue(i)}));
}

int32_t Scan(const CScriptFrame& f, const Ask& a, int32_t notFound) {
  double best = 9999;
  int32_t result = notFound;
  const bool point = a.filter == Filter::Point;
  const double ox = point ? a.x : AtN(f, mg_dest_x, a.origin), oy = point ? a.y : AtN(f, mg_dest_y, a.origin);
  for (int32_t i = 0; i < Int(f.Self(mg_destinations).Get(), 0); ++i) {
    const double d = Dist(f, ox, oy, AtN(f, mg_dest_x, i), AtN(f, mg_dest_y, i));
    if (!point && i == a.origin) continue;
    const bool hidden = Flag(At(f, mg_dest_hidden, i));
    if (hidden && !(a.filter == Filter::NonConnected && a.hidden)) continue;
    if (a.filter == Filter::Forward && !Gt(AtN(f, mg_dest_x, i), ox)) continue;
    if (a.filter == Filter::NonConnected &&
        Flag(f.Call(qxl_Script_scr_map_path_exists, {CValue(a.origin), CValue(i)}))) {
      continue;
    }
    if (!Lt(d, best)) continue;
    if (a.filter == Filter::NonConnected && a.special) {
      if (Flag(f.Call(qxl_Script_scr_map_dest_is_special, {CValue(i)}))) continue;
    } else if (a.isolation && Isolated(f, i)) {
      continue;
    }
    best = d;
    result = i;
  }
  return result;
}

// Runs a query body as the map; `notFound` without a map.
CValue OnMapOr(const CScriptFrame& f, ScriptFunction body, int32_t notFound) {
  const CValue out = OnMap(f, body);
  return IsNumber(out) ? out : CValue(notFound);
}

CValue FromOrigin(const CScriptFrame& f, Filter filter) {
  const int32_t origin = DestIndex(f, f.Arg(0));
  if (origin < 0) return CValue(-1);
  Ask a;
  a.filter = filter;
  a.origin = origin;
  a.isolation = Flag(f.Arg(1));
  a.special = Flag(f.Arg(2));
  a.hidden = Flag(f.Arg(3));
  return CValue(Scan(f, a, -1));
}

}  // namespace nearest_queries

QXL_SCRIPT(mapgen_nearest_as_map) { f.Return(nearest_queries::FromOrigin(f, nearest_queries::Filter::Any)); }
QXL_SCRIPT(scr_map_dest_find_nearest) { f.Return(nearest_queries::OnMapOr(f, qxl_Script_mapgen_nearest_as_map, -1)); }
GAME_BIND_SCRIPT(scr_map_dest_find_nearest);

QXL_SCRIPT(mapgen_nearest_forward_as_map) {
  f.Return(nearest_queries::FromOrigin(f, nearest_queries::Filter::Forward));
}
QXL_SCRIPT(scr_map_dest_find_nearest_forward) {
  f.Return(nearest_queries::OnMapOr(f, qxl_Script_mapgen_nearest_forward_as_map, -1));
}
GAME_BIND_SCRIPT(scr_map_dest_find_nearest_forward);

QXL_SCRIPT(mapgen_nearest_pos_as_map) {
  using namespace nearest_queries;
  Ask a;
  a.filter = Filter::Point;
  a.x = Num(f.Arg(0));
  a.y = Num(f.Arg(1));
  a.isolation = Flag(f.Arg(2));
  f.Return(CValue(Scan(f, a, 0)));
}
QXL_SCRIPT(scr_map_dest_find_nearest_pos) {
  f.Return(nearest_queries::OnMapOr(f, qxl_Script_mapgen_nearest_pos_as_map, 0));
}
GAME_BIND_SCRIPT(scr_map_dest_find_nearest_pos);

QXL_SCRIPT(mapgen_nearest_non_connected_as_map) {
  f.Return(nearest_queries::FromOrigin(f, nearest_queries::Filter::NonConnected));
}
QXL_SCRIPT(scr_map_dest_find_nearest_non_connected) {
  f.Return(nearest_queries::OnMapOr(f, qxl_Script_mapgen_nearest_non_connected_as_map, -1));
}
GAME_BIND_SCRIPT(scr_map_dest_find_nearest_non_connected);

QXL_SCRIPT(mapgen_closest_no_path_as_map) {
  using namespace mapgen_kit;
  const CValue originV = f.Arg(0);
  const int32_t origin = DestIndex(f, originV);
  int32_t result = -1;
  if (origin >= 0) {
    // The far ends of every road end recorded at the origin, then the
    // special places when asked.
    std::vector<CValue> excluded;
    const int32_t outs = Int(At(f, mg_dest_paths, origin), 0), ins = Int(At(f, mg_dest_paths_back, origin), 0);
    for (int32_t k = 0; k < outs; ++k) excluded.push_back(At2(f, mg_dest_path_goal, origin, k));
    for (int32_t k = 0; k < ins; ++k) excluded.push_back(At2(f, mg_dest_path_back_goal, origin, k));
    if (Flag(f.Arg(1))) {
      const int32_t n = Int(f.Self(mg_special_dests).Get(), 0);
      for (int32_t k = 0; k < n; ++k) excluded.push_back(At(f, mg_special_dest, k));
    }
    const double x0 = AtN(f, mg_dest_x, origin), y0 = AtN(f, mg_dest_y, origin);
    double best = 9999;
    for (int32_t i = 0; i < Int(f.Self(mg_destinations).Get(), 0); ++i) {
      bool skip = i == origin || !Flag(At(f, mg_dest_exists, i));
      for (size_t k = 0; k < excluded.size() && !skip; ++k) skip = excluded[k] == CValue(i);
      if (skip) continue;
      const double d = Dist(f, x0, y0, AtN(f, mg_dest_x, i), AtN(f, mg_dest_y, i));
      if (Lt(d, best)) {
        best = d;
        result = i;
      }
    }
  }
  Debug(f, "closest dest from: " + S(f, originV) + " is " + S(f, result));
  f.Return(CValue(result));
}
QXL_SCRIPT(scr_map_closest_dest_no_path) {
  f.Return(nearest_queries::OnMapOr(f, qxl_Script_mapgen_closest_no_path_as_map, -1));
}
GAME_BIND_SCRIPT(scr_map_closest_dest_no_path);
