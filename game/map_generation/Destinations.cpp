// Adding a destination to the world map: it takes the next record index,
// stands in a free cell of the big grid (or exactly where asked), forbids
// the cells around it, carries city sprites when its index is a named
// city's, and is joined by road to its nearest existing destination.
// Invariants: a record is written whole before the count grows; the
// nearest search skips records that do not exist or are hidden, keeps the
// lower index on ties and starts from record 0 at 9999 pixels, so with no
// candidate the road builder is handed record 0 (which it refuses while
// record 0 does not exist or is the new record itself).
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace destinations {

using namespace mapgen_kit;

constexpr double kDotSprite = 3332, kLargeDotSprite = 3335, kControlKey = 17;

void CitySprites(const CScriptFrame& f, double x, double y) {
  const double frames = SelfN(f, mg_city_iis);
  for (int i = 0; i < 4; ++i) {
    const double cx = x - 16 + Irandom(f, 16);
    const double cy = y - 16 + Irandom(f, 16);
    const CValue c = Make(f, "obj_map_city", cx, cy, -1);
    if (Num(c, -1) < 0 && c.Obj() == nullptr) continue;
    SetVar(f, c, "image_index", CValue(Irandom(f, frames)));
    SetVar(f, c, "image_angle", CValue(Irandom(f, 360)));
    const double s = Random(f, 0.5) + 1.2 + 0.5;
    SetVar(f, c, "image_xscale", CValue(s));
    SetVar(f, c, "image_yscale", CValue(s));
  }
}

}  // namespace destinations

QXL_SCRIPT(scr_map_add_dest) {
  using namespace destinations;
  double x = Num(f.Arg(0)), y = Num(f.Arg(1));
  const bool secondRoad = Flag(f.Arg(2)), noRoad = Flag(f.Arg(3)), keep = Flag(f.Arg(4));
  const int32_t index = Int(f.Self(mg_destinations).Get(), 0);
  const bool city = IsCityIndex(f, index);
  const double size = SelfN(f, mg_grid_size, 32);
  const double column = std::floor(x / size), row = std::floor(y / size);
  const CValue cell = f.Call(qxl_Script_scr_map_adjust_dest_pos_with_grid, {CValue(column), CValue(row)});
  if (keep) {
    f.Call(qxl_Script_scr_map_grid_add_surrounding_cells, {CValue(column), CValue(row)});
  } else {
    const double c = Num(Elem(cell, 0)), r = Num(Elem(cell, 1));
    x = c * size + 4 + Irandom(f, size - 8);
    y = r * size + 4 + Irandom(f, size - 8);
    f.Call(qxl_Script_scr_map_grid_add_surrounding_cells, {CValue(c), CValue(r)});
  }
  if (city) CitySprites(f, x, y);
  // The two nearest live, shown records.
  int32_t nearest = 0, second = 0;
  double nearestDist = 9999, secondDist = 9999;
  const CValue exists = Arr(f, mg_dest_exists), hidden = Arr(f, mg_dest_hidden);
  const CValue xs = Arr(f, mg_dest_x), ys = Arr(f, mg_dest_y);
  for (int32_t i = 0; i < index; ++i) {
    if (!Flag(Elem(exists, i)) || Flag(Elem(hidden, i))) continue;
    const double dist = Dist(f, x, y, Num(Elem(xs, i)), Num(Elem(ys, i)));
    if (Lt(dist, nearestDist)) {
      second = nearest;
      secondDist = nearestDist;
      nearest = i;
      nearestDist = dist;
    }
    if (Lt(dist, secondDist) && i != nearest) {
      second = i;
      secondDist = dist;
    }
  }
  const int32_t d = index;
  f.Self(mg_dest_x)[d] = CValue(x);
  f.Self(mg_dest_y)[d] = CValue(y);
  f.Self(mg_dest_exists)[d] = CValue(true);
  f.Self(mg_dest_hidden)[d] = CValue(false);
  f.Self(mg_dest_pins)[d] = CValue(0);
  f.Self(mg_dest_id)[d] = CValue(0);
  f.Self(mg_dest_type)[d] = CValue("city_small");
  f.Self(mg_dest_env)[d] = CValue("country");
  f.Self(mg_dest_bgset)[d] = CValue(0);
  f.Self(mg_dest_name)[d] = Call(f, mgcall_scr_destination_generate_name);
  f.Self(mg_dest_road_type)[d] = CValue("country");
  f.Self(mg_dest_map_text)[d] = CValue("no name generated");
  f.Self(mg_dest_sprite)[d] = CValue(kDotSprite);
  const CValue options = map_kit::Read(f, "obj_destination_list", mg_dest_options);
  if (Gt(Num(Elem(options, Int(At(f, mg_dest_id, d), 0))), 4)) f.Self(mg_dest_sprite)[d] = CValue(kLargeDotSprite);
  f.Self(mg_dest_part)[d] = CValue(-1);
  f.Self(mg_dest_paths)[d] = CValue(0);
  f.Self(mg_dest_paths_back)[d] = CValue(0);
  f.Self(mg_dest_is_goal)[d] = CValue(false);
  f.Self(mg_dest_is_sidestop)[d] = CValue(false);
  f.Self(mg_dest_available)[d] = CValue(false);
  f.Self(mg_dest_draw)[d] = CValue(false);
  f.Self(mg_destinations) = CValue(d + 1);
  if (noRoad) return;
  f.Call(qxl_Script_scr_map_add_path, {CValue(nearest), CValue(d), CValue(false)});
  if (secondRoad || Flag(f.Call(mgfn_keyboard_check, {CValue(kControlKey)}))) {
    f.Call(qxl_Script_scr_map_add_path, {CValue(second), CValue(d), CValue(false)});
  }
}
GAME_BIND_SCRIPT(scr_map_add_dest);
