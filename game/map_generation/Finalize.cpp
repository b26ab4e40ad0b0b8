// The last generation step: every place gets its ground, name, kind and
// dot; the special places become hidden goals with their fixed kinds, some
// shown again; empty roads go, odd road types are mended, places without
// roads are joined (goals) or dropped; long roads get side stops, road 0 its
// gas station; then home is named, six special places get an extra road,
// hidden places hide their newer roads, and the map is widened and done.
// Invariants: every loop reads its bound again before each turn, so records
// added during a loop are visited by it; a special entry still unplaced
// (-1) is skipped, never used as an index; a side-stop candidate never has
// a goal at either end and road 0 is split only by the gas station.
#include <string>
#include <vector>

#include "game/map/MapScripts.h"
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace finalize {

using namespace mapgen_kit;

constexpr double kDotSprite = 3332, kLargeDotSprite = 3335;
constexpr int32_t kSidestopPasses = 2;

int32_t Count(const CScriptFrame& f, const CVariableBinding& b) { return Int(f.Self(b).Get(), 0); }
CValue Kind(const CScriptFrame& f, const CValue& key) { return Call(f, mgcall_scr_dest_get_id, {key}); }
// The destination of special entry k, -1 while unplaced or out of range.
int32_t Special(const CScriptFrame& f, int32_t k) { return DestIndex(f, At(f, mg_special_dest, k)); }
void Hide(const CScriptFrame& f, int32_t d, bool hidden) {
  if (d >= 0) f.Call(qxl_Script_scr_map_dest_hide, {CValue(d), CValue(hidden)});
}

void Destination(const CScriptFrame& f, int32_t i) {
  Call(f, mcall_scr_destination_set_env_and_type, {CValue(i)});
  f.Self(mg_dest_name)[i] = Call(f, mgcall_scr_destination_generate_name);
  f.Self(mg_dest_id)[i] = Call(f, mgcall_scr_destination_get_from_type, {At(f, mg_dest_type, i)});
  if (IsText(At(f, mg_dest_type, i), "city")) {
    f.Self(mg_dest_id)[i] = Kind(f, f.Call(mgfn_choose, {CValue("city_not_main_1"), CValue("city_not_main_2")}));
    for (int32_t c = 0; c < Count(f, mg_cities); ++c) {
      if (At(f, mg_city_dest, c) == CValue(i)) f.Self(mg_dest_id)[i] = At(f, mg_city_dest_id, c);
    }
  }
  if (i == 1) f.Self(mg_dest_id)[1] = Kind(f, CValue("rural_3"));
  f.Self(mg_dest_sprite)[i] = CValue(kDotSprite);
  const CValue options = map_kit::Read(f, "obj_destination_list", mg_dest_options);
  if (Gt(Num(Elem(options, Int(At(f, mg_dest_id, i), -1))), 4)) f.Self(mg_dest_sprite)[i] = CValue(kLargeDotSprite);
  for (int32_t k = 0; k < Count(f, mg_special_dests); ++k) {
    if (At(f, mg_special_dest, k) != CValue(i)) continue;
    f.Self(mg_dest_is_goal)[i] = CValue(true);
    if (At(f, mv_special_dest_id, k) != CValue(-1)) f.Self(mg_dest_id)[i] = At(f, mv_special_dest_id, k);
    f.Self(mg_dest_name)[i] = At(f, mv_special_dest_name, k);
    if (At(f, mv_special_dest_bgset, k) != CValue(-1)) f.Self(mg_dest_bgset)[i] = At(f, mv_special_dest_bgset, k);
    Hide(f, i, true);
  }
}

void SideStops(const CScriptFrame& f) {
  // Both answers make the same number of passes.
  const CValue harder = Call(f, mgcall_scr_ending_unlock_get_id, {CValue("harder")});
  Call(f, mgcall_scr_ending_unlock_got, {harder});
  std::vector<int32_t> candidates;
  for (int32_t pass = 0; pass < kSidestopPasses; ++pass) {
    int32_t count = 0;
    for (int32_t i = 0; i < Count(f, mg_roads); ++i) {
      const double len = AtN(f, mg_road_length, i);
      const bool candidate = Gt(len, 85) || (Gt(len, 50) && Flag(Call(f, mgcall_scr_percent_chance, {CValue(12.5)})));
      if (!candidate) continue;
      const int32_t goal = Int(At(f, mg_road_dest_goal, i)), start = Int(At(f, mg_road_dest_start, i));
      if (Flag(At(f, mg_dest_is_goal, goal)) || Flag(At(f, mg_dest_is_goal, start))) continue;
      if (count < int32_t(candidates.size())) {
        candidates[size_t(count)] = i;
      } else {
        candidates.push_back(i);
      }
      ++count;
    }
    for (int32_t k = 0; k < count; ++k) {
      const int32_t r = candidates[size_t(k)];
      if (Flag(At(f, mg_road_exists, r)) && r != 0) f.Call(qxl_Script_scr_map_split_path_and_add_sidestop, {CValue(r)});
    }
  }
}

}  // namespace finalize

QXL_SCRIPT(scr_map_generate_finalize) {
  using namespace finalize;
  f.Self(mg_dest_exists)[0] = CValue(true);
  f.Self(mv_added_work_dest) = CValue(false);
  for (int32_t i = 0; i < Count(f, mg_destinations); ++i) Destination(f, i);
  for (int32_t k : {4, 10, 9}) Hide(f, Special(f, k), false);
  for (int32_t k : {4, 8, 9, 10}) {
    const int32_t d = Special(f, k);
    if (d >= 0) f.Self(mg_dest_is_goal)[d] = CValue(false);
  }
  f.Self(mg_dest_id)[0] = CValue(0);
  for (int32_t i = 0; i < Count(f, mg_roads); ++i) {
    if (Gt(AtN(f, mg_road_length, i), 0)) continue;
    f.Call(qxl_Script_scr_map_remove_path, {At(f, mg_road_dest_start, i), At(f, mg_road_dest_goal, i)});
    Debug(f, "removed a path of length 0");
  }
  for (int32_t j = 0; j < Count(f, mg_destinations); ++j) {
    const CValue type = At(f, mg_dest_road_type, j);
    if (type.Text() != nullptr) continue;
    Debug(f, "changed road type for dest: " + S(f, j) + " from " + S(f, type) + " to country");
    f.Self(mg_dest_road_type)[j] = CValue("country");
  }
  for (int32_t j = 0; j < Count(f, mg_destinations); ++j) {
    if (!Flag(f.Call(qxl_Script_scr_map_dest_is_isolated, {CValue(j)}))) continue;
    if (Flag(At(f, mg_dest_is_goal, j))) {
      const CValue near = f.Call(qxl_Script_scr_map_dest_find_nearest, {CValue(j), CValue(true)});
      f.Call(qxl_Script_scr_map_add_path, {CValue(j), near, CValue(false), CValue(false), CValue(true)});
    } else {
      f.Self(mg_dest_exists)[j] = CValue(false);
      Debug(f, "------------------------------REMOVED ISOLATED DEST: " + S(f, j));
    }
  }
  SideStops(f);
  // The gas station: its kind goes to the side stop only when the split
  // made one (a removed road 0 is not split).
  const int32_t before = Count(f, mg_destinations);
  f.Call(qxl_Script_scr_map_split_path_and_add_sidestop, {CValue(0)});
  if (Count(f, mg_destinations) > before) {
    f.Self(mg_dest_id)[Count(f, mg_destinations) - 1] = Kind(f, CValue("side_stop_gas"));
  }
  f.Self(mg_dest_name)[0] = CValue("Home");
  for (int32_t k = 0; k < Count(f, mg_special_dests); ++k) {
    if (k != 8 && k != 9 && k != 2 && k != 3 && k != 6 && k != 1) continue;
    const int32_t s = Special(f, k);
    if (s < 0) continue;
    const CValue near = f.Call(qxl_Script_scr_map_dest_find_nearest_non_connected,
                               {CValue(s), CValue(true), CValue(true), CValue(true)});
    const int32_t roads = Count(f, mg_roads);
    f.Call(qxl_Script_scr_map_add_path, {CValue(s), near, CValue(false), CValue(false), CValue(true)});
    if (Count(f, mg_roads) != roads) {
      Debug(f, "<FINALIZED, MAKING SPECIAL PATHS> ADDED NEW PATH FROM " + S(f, s) + " to " + S(f, near));
    }
  }
  for (int32_t j = 0; j < Count(f, mg_destinations); ++j) {
    if (Flag(At(f, mg_dest_hidden, j))) Hide(f, j, true);
  }
  f.Call(qxl_Script_scr_map_dests_update_icon_string);
  f.Self(mg_grid_w) = CValue(SelfN(f, mg_grid_w) + SelfN(f, mv_grid_w_extra));
  f.Self(mg_map_done) = CValue(true);
}
GAME_BIND_SCRIPT(scr_map_generate_finalize);
