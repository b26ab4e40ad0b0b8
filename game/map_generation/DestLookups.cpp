// Finding places by a property (type, an option of their kind, name, kind)
// and the nearest city or side stop of a place.
// Invariants: lookups do not look at existence or hiding; a list answer is
// ascending and [-1] when nothing matches; one-index lookups keep the last
// (highest) match; the nearest searches start at 9999 and from index 0, keep
// the lower index on ties and never choose a removed place; an index that
// names no place (from a save or a quest) answers the not-found value.
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace dest_lookups {

using namespace mapgen_kit;

int32_t Count(const CScriptFrame& f) { return Int(f.Self(mg_destinations).Get(), 0); }

// The last index whose field equals the value, -1 for none.
CValue Last(const CScriptFrame& f, const CVariableBinding& field, const CValue& value) {
  int32_t out = -1;
  const CValue list = Arr(f, field);
  for (int32_t i = 0; i < Count(f); ++i) {
    if (Elem(list, i) == value) out = i;
  }
  return CValue(out);
}

CValue OnMapOr(const CScriptFrame& f, ScriptFunction body, const CValue& notFound) {
  const CValue out = OnMap(f, body);
  return out.IsUndefined() ? notFound : out;
}

enum class Near { City, SideStop };

CValue Closest(const CScriptFrame& f, Near kind) {
  const int32_t dest = DestIndex(f, f.Arg(0));
  if (dest < 0) return CValue(0);
  const double x0 = AtN(f, mg_dest_x, dest), y0 = AtN(f, mg_dest_y, dest);
  int32_t best = 0;
  double bestDistance = 9999;
  for (int32_t i = 0; i < Count(f); ++i) {
    if (!Flag(At(f, mg_dest_exists, i))) continue;
    if (kind == Near::City && (Flag(At(f, mg_dest_is_sidestop, i)) || !IsText(At(f, mg_dest_type, i), "city"))) {
      continue;
    }
    if (kind == Near::SideStop && (i == dest || !Flag(At(f, mg_dest_is_sidestop, i)))) continue;
    const double d = Dist(f, x0, y0, AtN(f, mg_dest_x, i), AtN(f, mg_dest_y, i));
    if (Lt(d, bestDistance)) {
      bestDistance = d;
      best = i;
    }
  }
  return CValue(best);
}

}  // namespace dest_lookups

QXL_SCRIPT(mapgen_dest_array_as_map) {
  using namespace dest_lookups;
  const bool noSideStops = Flag(f.Arg(1));
  CValue out = ArrayOf(f, {CValue(-1)});
  int32_t n = 0;
  for (int32_t i = 0; i < Count(f); ++i) {
    if (At(f, mg_dest_type, i) != f.Arg(0)) continue;
    if (noSideStops && Flag(At(f, mg_dest_is_sidestop, i))) continue;
    out[n++] = CValue(i);
  }
  f.Return(out);
}
QXL_SCRIPT(scr_map_get_dest_array) {
  f.Return(dest_lookups::OnMapOr(f, qxl_Script_mapgen_dest_array_as_map, ArrayOf(f, {CValue(-1)})));
}
GAME_BIND_SCRIPT(scr_map_get_dest_array);

QXL_SCRIPT(mapgen_dest_array_option_as_map) {
  using namespace dest_lookups;
  const CValue counts = map_kit::Read(f, "obj_destination_list", mv_dest_options);
  const CValue options = map_kit::Read(f, "obj_destination_list", mv_dest_option);
  CValue out = ArrayOf(f, {CValue(-1)});
  int32_t n = 0;
  for (int32_t i = 0; i < Count(f); ++i) {
    const int32_t k = IndexIn(At(f, mg_dest_id, i), counts.Length());
    if (k < 0) continue;
    const CValue row = Elem(options, k);
    const int32_t m = Int(Elem(counts, k), 0);
    for (int32_t j = 0; j < m; ++j) {
      if (Elem(row, j) == f.Arg(0)) out[n++] = CValue(i);
    }
  }
  f.Return(out);
}
QXL_SCRIPT(scr_map_get_dest_array_from_option) {
  f.Return(dest_lookups::OnMapOr(f, qxl_Script_mapgen_dest_array_option_as_map, ArrayOf(f, {CValue(-1)})));
}
GAME_BIND_SCRIPT(scr_map_get_dest_array_from_option);

QXL_SCRIPT(mapgen_dest_with_name_as_map) { f.Return(dest_lookups::Last(f, mg_dest_name, f.Arg(0))); }
QXL_SCRIPT(scr_map_get_dest_with_name) {
  f.Return(dest_lookups::OnMapOr(f, qxl_Script_mapgen_dest_with_name_as_map, CValue(-1)));
}
GAME_BIND_SCRIPT(scr_map_get_dest_with_name);

QXL_SCRIPT(mapgen_dest_with_id_as_map) { f.Return(dest_lookups::Last(f, mg_dest_id, f.Arg(0))); }
QXL_SCRIPT(scr_map_get_dest_with_id) {
  f.Return(dest_lookups::OnMapOr(f, qxl_Script_mapgen_dest_with_id_as_map, CValue(-1)));
}
GAME_BIND_SCRIPT(scr_map_get_dest_with_id);

QXL_SCRIPT(mapgen_closest_city_as_map) { f.Return(dest_lookups::Closest(f, dest_lookups::Near::City)); }
QXL_SCRIPT(scr_map_closest_city) {
  f.Return(dest_lookups::OnMapOr(f, qxl_Script_mapgen_closest_city_as_map, CValue(0)));
}
GAME_BIND_SCRIPT(scr_map_closest_city);

QXL_SCRIPT(mapgen_closest_side_stop_as_map) { f.Return(dest_lookups::Closest(f, dest_lookups::Near::SideStop)); }
QXL_SCRIPT(scr_map_closest_side_stop) {
  f.Return(dest_lookups::OnMapOr(f, qxl_Script_mapgen_closest_side_stop_as_map, CValue(0)));
}
GAME_BIND_SCRIPT(scr_map_closest_side_stop);
