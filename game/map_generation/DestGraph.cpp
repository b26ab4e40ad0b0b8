// Questions about the graph of destinations and roads, and hiding or
// showing a destination with its roads.
// Invariants: lists are walked outgoing ends first, each from index 0; a
// list answer with nothing in it is [-1]; after a hide or show each road of
// the destination is hidden exactly when one of its two ends is hidden;
// an index that names no destination answers not-found and no list is read
// at it; connections count a road by its engine path, as the map's own
// lookups do.
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace dest_graph {

using namespace mapgen_kit;

// Each road end in both lists adds one when its road is found and exists, so two parallel roads to
// the same place count as two. Hidden roads count too, as only existence is tested. With two
// outgoing ends, one of them removed, and one incoming end, the answer is 2.
int32_t Connections(const CScriptFrame& f, int32_t d) {
  int32_t count = 0;
  auto tally = [&](const CVariableBinding& countB, const CVariableBinding& pathsB) {
    const int32_t n = Int(At(f, countB, d), 0);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t road = Int(f.Call(qxl_Script_scr_map_path_get_road, {At2(f, pathsB, d, i)}));
      if (road >= 0 && Flag(At(f, mg_road_exists, road))) ++count;
    }
  };
  tally(mg_dest_paths, mg_dest_path);
  tally(mg_dest_paths_back, mg_dest_path_back);
  return count;
}

// Sets one road's flag after its destination was hidden or shown.
void HideRoad(const CScriptFrame& f, const CValue& roadV, const CValue& hidden, bool revealed) {
  const int32_t road = RoadIndex(f, roadV);
  if (road < 0) return;
  // The requested value goes in first and the check of the two ends below may override it. Showing
  // a destination clears the flag here, but if the road's other end is still hidden the flag is
  // set back to true.
  f.Self(mg_road_hidden)[road] = hidden;
  if (revealed) f.Call(qxl_Script_scr_map_fade_path, {CValue(road)});
  const CValue hiddenFlags = Arr(f, mg_dest_hidden);
  // Reads the destination flags from the map, so the caller must have stored the new flag of its
  // own destination before calling.
  if (Flag(Elem(hiddenFlags, Int(At(f, mg_road_dest_start, road)))) ||
      Flag(Elem(hiddenFlags, Int(At(f, mg_road_dest_goal, road))))) {
    f.Self(mg_road_hidden)[road] = CValue(true);
  }
}

}  // namespace dest_graph

QXL_SCRIPT(mapgen_paths_arr_as_map) {
  using namespace mapgen_kit;
  const int32_t d = DestIndex(f, f.Arg(0));
  // The -1 is a placeholder at index 0. The first path found overwrites it because n starts at 0,
  // so it survives only when both lists are empty.
  CValue out = ArrayOf(f, {CValue(-1)});
  int32_t n = 0;
  if (d >= 0) {
    const int32_t outs = Int(At(f, mg_dest_paths, d), 0), ins = Int(At(f, mg_dest_paths_back, d), 0);
    for (int32_t i = 0; i < outs; ++i) out[n++] = At2(f, mg_dest_path, d, i);
    for (int32_t i = 0; i < ins; ++i) out[n++] = At2(f, mg_dest_path_back, d, i);
  }
  f.Return(out);
}
QXL_SCRIPT(scr_map_dest_get_paths_arr) { f.Return(mapgen_kit::OnMap(f, qxl_Script_mapgen_paths_arr_as_map)); }
GAME_BIND_SCRIPT(scr_map_dest_get_paths_arr);

QXL_SCRIPT(mapgen_adj_dests_as_map) {
  using namespace mapgen_kit;
  const int32_t d = DestIndex(f, f.Arg(0));
  CValue out = ArrayOf(f, {CValue(-1)});
  int32_t n = 0;
  // Drops goal destinations, destination 0 and hidden ones; the road itself is not checked. Far
  // ends 0, 4 and 7 with 7 hidden and 4 no goal give [4]. A place reached by two roads is listed
  // twice.
  auto offer = [&](const CValue& other) {
    const int32_t o = Int(other);
    if (Flag(At(f, mg_dest_is_goal, o))) return;
    if (other == CValue(0)) return;
    if (Flag(At(f, mg_dest_hidden, o))) return;
    out[n++] = other;
  };
  if (d >= 0) {
    const int32_t outs = Int(At(f, mg_dest_paths, d), 0), ins = Int(At(f, mg_dest_paths_back, d), 0);
    for (int32_t i = 0; i < outs; ++i) offer(At2(f, mg_dest_path_goal, d, i));
    for (int32_t i = 0; i < ins; ++i) offer(At2(f, mg_dest_path_back_goal, d, i));
  }
  f.Return(out);
}
QXL_SCRIPT(scr_map_dest_get_adj_dests_arr) { f.Return(mapgen_kit::OnMap(f, qxl_Script_mapgen_adj_dests_as_map)); }
GAME_BIND_SCRIPT(scr_map_dest_get_adj_dests_arr);

QXL_SCRIPT(mapgen_dest_hide_as_map) {
  using namespace mapgen_kit;
  const int32_t d = DestIndex(f, f.Arg(0));
  if (d < 0) return;
  const CValue hidden = f.Arg(1);
  // Must be read before the flag is overwritten below, since only a change from hidden to shown
  // counts as a reveal. Showing a destination that is already visible starts no fade.
  const bool wasVisible = !Flag(At(f, mg_dest_hidden, d));
  // Stored before the loops because HideRoad decides from the flags of both ends, this one
  // included.
  f.Self(mg_dest_hidden)[d] = hidden;
  const bool revealed = !Flag(hidden) && !wasVisible;
  const int32_t outs = Int(At(f, mg_dest_paths, d), 0);
  for (int32_t i = 0; i < outs; ++i) dest_graph::HideRoad(f, At2(f, mg_dest_path_road_id, d, i), hidden, revealed);
  const int32_t ins = Int(At(f, mg_dest_paths_back, d), 0);
  for (int32_t i = 0; i < ins; ++i) {
    dest_graph::HideRoad(f, At2(f, mg_dest_path_back_road_id, d, i), hidden, revealed);
  }
}
QXL_SCRIPT(scr_map_dest_hide) { mapgen_kit::OnMap(f, qxl_Script_mapgen_dest_hide_as_map); }
GAME_BIND_SCRIPT(scr_map_dest_hide);

QXL_SCRIPT(mapgen_fade_path_as_map) {
  using namespace mapgen_kit;
  f.Self(mg_path_fade) = CValue(true);
  // All queued roads share this one timer, so each added road starts it again from 0.
  f.Self(mg_path_fade_t) = CValue(0);
  const int32_t n = Int(f.Self(mg_fade_paths).Get(), 0);
  // The entry is a road index, as HideRoad passes it, not an engine path. It is appended at the
  // old count, so three roads revealed from an empty queue fill slots 0, 1 and 2.
  f.Self(mg_fading_path)[n] = f.Arg(0);
  f.Self(mg_fade_paths) = CValue(n + 1);
}
QXL_SCRIPT(scr_map_fade_path) { mapgen_kit::OnMap(f, qxl_Script_mapgen_fade_path_as_map); }
GAME_BIND_SCRIPT(scr_map_fade_path);

QXL_SCRIPT(mapgen_connections_as_map) {
  const int32_t d = mapgen_kit::DestIndex(f, f.Arg(0));
  f.Return(CValue(d >= 0 ? dest_graph::Connections(f, d) : 0));
}
QXL_SCRIPT(scr_map_dest_get_connections) { f.Return(mapgen_kit::OnMap(f, qxl_Script_mapgen_connections_as_map)); }
GAME_BIND_SCRIPT(scr_map_dest_get_connections);

// An index that names no destination also counts as isolated, because the connection count answers
// 0 for it.
QXL_SCRIPT(scr_map_dest_is_isolated) {
  f.Return(CValue(map_kit::Num(mapgen_kit::OnMap(f, qxl_Script_mapgen_connections_as_map)) == 0));
}
GAME_BIND_SCRIPT(scr_map_dest_is_isolated);

// Compares the stored far ends of the first destination with the second argument, so a road in
// either direction is a hit. Road existence is not consulted, unlike in the connection count, and
// the two answers can therefore differ.
QXL_SCRIPT(mapgen_is_connected_as_map) {
  using namespace mapgen_kit;
  const int32_t a = DestIndex(f, f.Arg(0));
  const CValue b = f.Arg(1);
  bool hit = false;
  if (a >= 0) {
    const int32_t outs = Int(At(f, mg_dest_paths, a), 0), ins = Int(At(f, mg_dest_paths_back, a), 0);
    for (int32_t i = 0; i < outs && !hit; ++i) hit = At2(f, mg_dest_path_goal, a, i) == b;
    for (int32_t i = 0; i < ins && !hit; ++i) hit = At2(f, mg_dest_path_back_goal, a, i) == b;
  }
  f.Return(CValue(hit));
}
QXL_SCRIPT(scr_dest_is_connected) { f.Return(mapgen_kit::OnMap(f, qxl_Script_mapgen_is_connected_as_map)); }
GAME_BIND_SCRIPT(scr_dest_is_connected);

QXL_SCRIPT(mapgen_is_special_as_map) {
  using namespace mapgen_kit;
  // A count of 0 for an index that names no destination skips the loop, so a slot that happens to
  // hold the same number cannot match.
  const int32_t n = DestIndex(f, f.Arg(0)) >= 0 ? Int(f.Self(mg_special_dests).Get(), 0) : 0;
  const CValue slots = Arr(f, mg_special_dest);
  bool special = false;
  for (int32_t i = 0; i < n && !special; ++i) special = Elem(slots, i) == f.Arg(0);
  f.Return(CValue(special));
}
QXL_SCRIPT(scr_map_dest_is_special) { f.Return(mapgen_kit::OnMap(f, qxl_Script_mapgen_is_special_as_map)); }
GAME_BIND_SCRIPT(scr_map_dest_is_special);
