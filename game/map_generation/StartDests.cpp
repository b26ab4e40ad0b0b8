// The start of every new map: the named city slots, the counters, and the
// first two records (the start point and the first stop) joined by road 0;
// and the one-call form of the whole generation.
// Invariants: destination and road numbers count from this step; the city
// slots name the indexes 8, 23 and 22 (north, east, coast) before any of
// them is made; record 0 keeps its road but stops being a destination.
#include "game/map/MapScripts.h"
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace start_dests {

struct CityRow {
  int dest;
  const char* kind;
};
const CityRow kCities[] = {{8, "city_north"}, {23, "city_east"}, {22, "city_coast"}};

}  // namespace start_dests

QXL_SCRIPT(scr_map_generate_start_dests) {
  using namespace mapgen_kit;
  f.Self(mg_cities) = CValue(0);
  for (const start_dests::CityRow& row : start_dests::kCities) {
    const int32_t k = Int(f.Self(mg_cities).Get(), 0);
    f.Self(mg_city_dest)[k] = CValue(row.dest);
    f.Self(mg_city_dest_id)[k] = Call(f, mgcall_scr_dest_get_id, {CValue(row.kind)});
    f.Self(mg_cities) = CValue(k + 1);
  }
  f.Self(mg_destinations) = CValue(0);
  f.Self(mg_roads) = CValue(0);
  f.Self(mg_main_paths) = CValue(0);
  const double size = SelfN(f, mg_grid_size, 32);
  f.Call(qxl_Script_scr_map_add_dest, {CValue(1 * size), CValue(10 * size), CValue(false), CValue(true)});
  f.Call(qxl_Script_scr_map_add_dest, {CValue(4 * size), CValue(10 * size), CValue(false), CValue(false)});
  f.Self(mg_dest_exists)[0] = CValue(false);
}
GAME_BIND_SCRIPT(scr_map_generate_start_dests);

QXL_SCRIPT(scr_map_generate) {
  using namespace mapgen_kit;
  f.Call(qxl_Script_scr_map_setup);
  f.Call(qxl_Script_scr_map_generate_nature);
  f.Call(qxl_Script_scr_map_generate_start_dests);
  Call(f, mgcall_scr_map_make_mountain_path);
  f.Call(qxl_Script_scr_map_generate_main_paths);
  Call(f, mgcall_scr_map_generate_new_roads);
  Call(f, mgcall_scr_map_generate_random_dests);
  Call(f, mgcall_scr_map_generate_new_roads);
  Call(f, mgcall_scr_map_generate_finalize);
}
GAME_BIND_SCRIPT(scr_map_generate);
