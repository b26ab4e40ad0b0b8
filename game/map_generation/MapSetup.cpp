// The map set-up that runs before a world map is generated or loaded: the
// two motion-planning grids, the terrain sprites and the table of the eleven
// special destinations of every run.
// Invariants: the fine grid (cells of grid_size / grid_multiple) and the big
// grid (cells of grid_size) cover the same map from (0, 0), so a big cell
// holds exactly grid_multiple × grid_multiple fine cells; after the set-up no
// special destination is placed; the grids of an earlier map are freed, so a
// restart leaks none.
#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"

namespace map_setup {

using namespace map_kit;

struct SpecialRow {
  const char* kind;  // nullptr: no kind of its own
  const char* name;
  int x, y;
  const char* bgset;  // nullptr: keeps its own
};

// The rows are addressed by index elsewhere (0 the festival, 4 and 5 the two
// ends of the mountain road, 6 the inherited land).
const SpecialRow kRows[] = {
    {"festival", "Festival", 0, 0, "birch_hills"},
    {"race_track", "Racetrack", 4, 18, "race"},
    {"rehab", "Rehab", 18, 17, nullptr},
    {"party", "The Cabin", 12, 17, "forest_mix"},
    {"mountain_base", "Mt. Base", 0, 0, "mountain_trail"},
    {"mountain_top", "Mt. Peak", 0, 0, "mountain_top"},
    {"inherited_land", "Your Land", 3, 7, "inherited_land"},
    {nullptr, "Skovde", 0, 0, nullptr},
    {"graveyard", "St.Pauls", 5, 7, "graveyard"},
    {"casino", "El Cobra", 35, 18, nullptr},
    {"light_house", "Vinga", 15, 24, "lighthouse"},
};

void FreeGrid(const CScriptFrame& f, const CVariableBinding& b) {
  const CValue old = f.Self(b).Get();
  if (IsNumber(old) && old.Real() >= 0) f.Call(mfn_mp_grid_destroy, {old});
}

}  // namespace map_setup

QXL_SCRIPT(scr_map_setup) {
  using namespace map_setup;
  f.Self(mv_map_debug_string) = CValue("");
  f.Self(mv_grid_multiple) = CValue(8);
  const double size = Num(f.Self(mv_grid_size).Get()), w = Num(f.Self(mv_grid_w).Get());
  const double h = Num(f.Self(mv_grid_h).Get()), multiple = 8;
  FreeGrid(f, mv_grid);
  FreeGrid(f, mv_grid_big);
  f.Self(mv_grid) = f.Call(mfn_mp_grid_create, {CValue(0), CValue(0), CValue(w * multiple), CValue(h * multiple),
                                                CValue(size / multiple), CValue(size / multiple)});
  f.Self(mv_grid_big) =
      f.Call(mfn_mp_grid_create, {CValue(0), CValue(0), CValue(w), CValue(h), CValue(size), CValue(size)});
  f.Self(mv_grid_small_size) = CValue(size / multiple);
  f.Self(mv_forest_texture) = f.Call(mfn_sprite_get_texture, {CValue(3342), CValue(0)});
  f.Self(mv_forest_sprite) = CValue(3341);
  f.Self(mv_city_sprite) = CValue(3317);
  f.Self(mv_city_iis) = CValue(SpriteN(f, CValue(3317)));
  f.Self(mv_mountain_road) = CValue(-1);
  f.Self(mv_special_dests) = CValue(11);
  for (int32_t i = 0; i < 11; ++i) {
    f.Self(mv_special_dest)[i] = CValue(-1);
    f.Self(mv_special_dest_id)[i] = CValue(0);
    f.Self(mv_special_dest_name)[i] = CValue("SPECIAL DEST");
    f.Self(mv_special_dest_x)[i] = CValue(0);
    f.Self(mv_special_dest_y)[i] = CValue(0);
    f.Self(mv_special_dest_bgset)[i] = CValue(-1);
  }
  for (int32_t i = 0; i < 11; ++i) {
    const SpecialRow& row = kRows[i];
    f.Self(mv_special_dest_id)[i] =
        row.kind != nullptr ? Call(f, mcall_scr_dest_get_id, {CValue(row.kind)}) : CValue(-1);
    f.Self(mv_special_dest_name)[i] = CValue(row.name);
    f.Self(mv_special_dest_x)[i] = CValue(row.x);
    f.Self(mv_special_dest_y)[i] = CValue(row.y);
    if (row.bgset != nullptr) f.Self(mv_special_dest_bgset)[i] = Call(f, mcall_scr_bgset_get_id, {CValue(row.bgset)});
  }
}
GAME_BIND_SCRIPT(scr_map_setup);
