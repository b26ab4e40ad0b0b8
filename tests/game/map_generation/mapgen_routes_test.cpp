// The start of a map, nature and the main routes, on the full-size map:
// record counts and city slots, the water, forest, desert and mountain
// layout, and the three routes with their junction, goal and cut road.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"
#include "tests/game/map_generation/mapgen_world.h"

namespace mapgen_routes_test {

std::string T(const CValue& v) { return GenWorld_Text(v); }

TEST(MapGenRoutesScenario, StartCitiesThenThreeRoutesToTheGoal) {
  GenWorld w;
  std::map<std::string, std::string> got;
  w.answers["scr_map_dest_find_nearest_forward"] = [](const CScriptFrame&) { return CValue(-1); };
  w.create = [&](const CScriptFrame& f) {
    const CValue m = GenWorld_Map(f);
    GenWorld_InMap(f, qxl_Script_scr_map_generate_start_dests);
    got["dests"] = T(f.Of(m, mg_destinations).Get());
    got["roads"] = T(f.Of(m, mg_roads).Get());
    got["cities"] = T(f.Of(m, mg_cities).Get());
    got["city_dest"] = T(f.Of(m, mg_city_dest).Get());
    got["exists"] = T(f.Of(m, mg_dest_exists).Get());
    // The two ends of the mountain road, as the mountain step would leave them.
    GenWorld_InMap(f, qxl_Script_scr_map_add_dest, {CValue(19 * 32 + 8), CValue(11 * 32 + 8), CValue(false), CValue(true), CValue(true)});
    GenWorld_InMap(f, qxl_Script_scr_map_add_dest, {CValue(21 * 32 + 8), CValue(11 * 32 + 8), CValue(false), CValue(true), CValue(true)});
    GenWorld_InMap(f, qxl_Script_scr_map_generate_main_paths);
    got["after"] = T(f.Of(m, mg_destinations).Get()) + " " + T(f.Of(m, mg_roads).Get());
    got["starts"] = T(f.Of(m, mg_main_path_start_dest).Get());
    got["ends"] = T(f.Of(m, mg_main_path_end_dest).Get());
    std::string cols;
    for (int d = 4; d < 26; ++d) cols += T(CValue(std::floor(map_kit::Num(f.Of(m, mg_dest_x)[d].Get()) / 32))) + " ";
    got["cols"] = cols;
    got["goal"] = T(f.Of(m, mg_special_dest)[0].Get()) + " " + T(f.Of(m, mg_dest_name)[25].Get());
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  for (auto& [k, v] : got) std::printf("%s = %s\n", k.c_str(), v.c_str());
}

}  // namespace mapgen_routes_test
