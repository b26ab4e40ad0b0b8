// A destination a number of stops from a start: a random walk over
// neighbouring places that never steps back to where it came from, to the
// start or onto the candidates of the step before.
// Invariants: the walk makes max(stops - 1, 1) steps after its first draw;
// each removal takes out one listing only; a walk that drew "no neighbour"
// (-1) with steps left stops on the place it stands on and never asks for
// the neighbours of -1; a walk that ends on the start answers the start's
// nearest side stop (0 when there is none).
#include <algorithm>
#include <vector>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace stops_away {

using namespace mapgen_kit;

std::vector<CValue> Adjacent(const CScriptFrame& f, const CValue& d) {
  const CValue list = f.Call(qxl_Script_scr_map_dest_get_adj_dests_arr, {d});
  std::vector<CValue> out;
  for (int32_t i = 0; i < list.Length(); ++i) out.push_back(list[i]);
  return out;
}

void RemoveFirst(std::vector<CValue>& list, const CValue& v) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const CValue& e) { return e == v; });
  if (it != list.end()) list.erase(it);
}

CValue Draw(const CScriptFrame& f, const std::vector<CValue>& list) {
  const int32_t k = Int(CValue(Irandom(f, double(list.size()) - 1)), 0);
  return k >= 0 && k < int32_t(list.size()) ? list[size_t(k)] : CValue(-1);
}

}  // namespace stops_away

QXL_SCRIPT(scr_map_find_dest_x_stops_from_dest) {
  using namespace stops_away;
  const CValue start = f.Arg(0);
  const CValue side = f.Call(qxl_Script_scr_map_closest_side_stop, {start});
  std::vector<CValue> adj = Adjacent(f, start);
  std::vector<CValue> prev = adj;
  CValue cur = start;
  CValue next = Draw(f, adj);
  const double stops = Num(f.Arg(1));
  const int32_t steps = int32_t(std::max(stops - 1, 1.0));
  for (int32_t s = 0; s < steps; ++s) {
    if (next == CValue(-1)) {
      next = cur;  // nothing to walk on from here
      break;
    }
    prev = adj;
    adj = Adjacent(f, next);
    RemoveFirst(adj, cur);
    RemoveFirst(adj, start);
    for (const CValue& c : prev) RemoveFirst(adj, c);
    if (adj.empty()) break;
    cur = next;
    next = Draw(f, adj);
  }
  CValue result = next;
  if (result == start) {
    if (Flag(Global(mg_DEBUG_COMMANDS).Get())) {
      Call(f, mgcall_scr_create_prompt_empty, {CValue("DEBUG"), CValue("created quest with same pickup dest as goal")});
    }
    result = side;
  }
  f.Return(result);
}
GAME_BIND_SCRIPT(scr_map_find_dest_x_stops_from_dest);
