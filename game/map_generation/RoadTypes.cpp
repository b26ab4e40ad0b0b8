// Road type names and what the map makes of them: a number, the sprite of a
// stretch of that type and its colour; and map distances as kilometres.
// Invariants: names compare by their exact bytes (letter case counts); a
// name outside the table (or no text at all) is a country road drawn white
// with the country sprite; "motor_way" is known to the number lookup only.
// One map pixel is one kilometre, and a kilometre figure is whole (halves to
// the even neighbour).
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace road_types {

using namespace mapgen_kit;

constexpr double kCitySprite = 3362, kCountrySprite = 3363, kMotorwaySprite = 3364, kRoughSprite = 3365;

struct Row {
  const char* name;
  double id, sprite, colour;
};
const Row kRows[] = {
    {"country", 0, kCountrySprite, 8103267},
    {"motorway", 1, kMotorwaySprite, 5740031},
    {"rough", 2, kRoughSprite, 10055168},
    {"city", 3, kCitySprite, 2727346},
};
const Row kOther = {"", 0, kCountrySprite, 16777215};

const Row& Find(const CValue& name) {
  for (const Row& r : kRows) {
    if (IsText(name, r.name)) return r;
  }
  return kOther;
}

}  // namespace road_types

QXL_SCRIPT(scr_map_get_road_type_id) {
  using namespace road_types;
  f.Return(CValue(IsText(f.Arg(0), "motor_way") ? 1.0 : Find(f.Arg(0)).id));
}
GAME_BIND_SCRIPT(scr_map_get_road_type_id);

QXL_SCRIPT(scr_map_path_get_sprite) { f.Return(CValue(road_types::Find(f.Arg(0)).sprite)); }
GAME_BIND_SCRIPT(scr_map_path_get_sprite);

QXL_SCRIPT(scr_map_path_get_color) { f.Return(CValue(road_types::Find(f.Arg(0)).colour)); }
GAME_BIND_SCRIPT(scr_map_path_get_color);

QXL_SCRIPT(scr_map_part_is_city) {
  using namespace mapgen_kit;
  const CValue map = Obj(f, "obj_map");
  bool city = false;
  if (map_kit::Exists(f, "obj_map")) {
    const int32_t n = Int(f.Of(map, mg_city_parts).Get(), 0);
    const CValue parts = f.Of(map, mg_city_part).Get();
    for (int32_t i = 0; i < n && !city; ++i) city = Elem(parts, i) == f.Arg(0);
  }
  f.Return(CValue(city));
}
GAME_BIND_SCRIPT(scr_map_part_is_city);

QXL_SCRIPT(scr_map_dist_calc_km) { f.Return(CValue(mapgen_kit::RoundEven(map_kit::Num(f.Arg(0)) * 1.0))); }
GAME_BIND_SCRIPT(scr_map_dist_calc_km);

QXL_SCRIPT(scr_map_dist_calc_time) { f.Return(CValue(map_kit::Num(f.Arg(0)) * 1.0)); }
GAME_BIND_SCRIPT(scr_map_dist_calc_time);
