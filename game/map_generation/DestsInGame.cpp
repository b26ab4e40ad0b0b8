// Adding to a map that already has places and roads: one destination slid
// away from obstacles onto free ground and joined to the network, and the
// eight extra rough roads a passive skill brings.
// Invariants: the probe moves in one fixed direction (away from the
// nearest road traveller, or from the map's centre when there is none), in
// steps of 5, and the placement fails once more than 200 checks were made,
// even when the last one found free ground; the probe never outlives the
// call; a new place gets the fallback road only when it has none; the extra
// roads always ask for the next save to write the whole map.
#include "game/map/MapScripts.h"
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace dests_in_game {

using namespace mapgen_kit;

constexpr double kFootprint = 3325, kStep = 5, kMaxChecks = 200;
constexpr int kExtraRoads = 8, kMaxDraws = 100;

struct Slide {
  double x = 0, y = 0;
  bool failed = false;
};

}  // namespace dests_in_game

// Run as the probe: arguments the direction; answers [x, y, failed].
QXL_SCRIPT(mapgen_probe_slide) {
  using namespace dests_in_game;
  const double dir = Num(f.Arg(0));
  const CValue blocker = Obj(f, "obj_map_blocker"), traveller = Obj(f, "obj_map_gen_traveller");
  auto meets = [&](const CValue& obj, double x, double y) {
    return Num(obj, -1) >= 0 && Flag(f.Call(mgfn_place_meeting, {CValue(x), CValue(y), obj}));
  };
  Slide s;
  s.x = Num(GetVar(f, f.SelfValue(), "x"));
  s.y = Num(GetVar(f, f.SelfValue(), "y"));
  bool blocked = true;
  double tries = 0;
  while (blocked) {
    blocked = meets(blocker, s.x, s.y) || meets(traveller, s.x, s.y);
    if (blocked) {
      s.x += LenX(f, kStep, dir);
      s.y += LenY(f, kStep, dir);
    }
    tries += 1;
    if (tries > kMaxChecks) {
      s.failed = true;
      blocked = false;
    }
  }
  road_kit::SetBuiltinVar(f, "x", CValue(s.x));
  road_kit::SetBuiltinVar(f, "y", CValue(s.y));
  f.Return(ArrayOf(f, {CValue(s.x), CValue(s.y), CValue(s.failed)}));
}

QXL_SCRIPT(scr_map_add_dest_in_game) {
  using namespace dests_in_game;
  const double x = Num(f.Arg(0)), y = Num(f.Arg(1));
  const CValue second = f.Arg(2);
  const CValue noRoad = f.Arg(3).IsUndefined() ? CValue(false) : f.Arg(3);
  const CValue keep = f.Arg(4).IsUndefined() ? CValue(false) : f.Arg(4);
  const CValue probe = Make(f, "obj_map_dest_checker", x, y, 0);
  if (Num(probe, kNoone) == kNoone && probe.Obj() == nullptr) return;
  SetVar(f, probe, "sprite_index", CValue(kFootprint));
  // Away from the nearest traveller; with none, away from the map's centre.
  const CValue traveller = Obj(f, "obj_map_gen_traveller");
  const CValue t =
      Num(traveller, -1) >= 0 ? f.Call(mgfn_instance_nearest, {CValue(x), CValue(y), traveller}) : CValue(kNoone);
  double dir = 0;
  if (Num(t, kNoone) != kNoone || t.Obj() != nullptr) {
    dir = Dir(f, Num(GetVar(f, t, "x")), Num(GetVar(f, t, "y")), x, y);
  } else {
    const double size = SelfN(f, mg_grid_size, 32);
    dir = Dir(f, SelfN(f, mg_grid_w) * size * 0.5, SelfN(f, mg_grid_h) * size * 0.5, x, y);
  }
  CValue slide;
  QXL_WITH(p, f, probe) { slide = p.Call(qxl_Script_mapgen_probe_slide, {CValue(dir)}); }
  if (slide.Length() >= 3 && !Flag(slide[2])) {
    f.Call(qxl_Script_scr_map_add_dest, {slide[0], slide[1], second, noRoad, keep});
    const int32_t d = Int(f.Self(mg_destinations).Get(), 0) - 1;
    Call(f, mcall_scr_destination_set_env_and_type, {CValue(d)});
    f.Self(mg_dest_name)[d] = CValue("TEST DEST");
    f.Call(qxl_Script_scr_map_dests_update_icon_string);
    if (Flag(f.Call(qxl_Script_scr_map_dest_is_isolated, {CValue(d)}))) {
      const CValue n =
          f.Call(qxl_Script_scr_map_dest_find_nearest_non_connected, {CValue(d), CValue(false), CValue(true)});
      f.Call(qxl_Script_scr_map_add_path, {CValue(d), n, CValue(false), CValue(false), CValue(true)});
    }
  }
  f.Call(mgfn_instance_destroy, {probe});
}
GAME_BIND_SCRIPT(scr_map_add_dest_in_game);

// One extra road, run as the map.
QXL_SCRIPT(mapgen_hiker_path_as_map) {
  using namespace dests_in_game;
  const double count = SelfN(f, mg_destinations);
  if (!(count >= 1)) return;
  // A bounded redraw: a map without a live place gets no road this time.
  int32_t d = -1;
  for (int draws = 0; draws < kMaxDraws && d < 0; ++draws) {
    const int32_t pick = Int(CValue(Irandom(f, count - 1)), 0);
    if (Flag(At(f, mg_dest_exists, pick))) d = pick;
  }
  if (d < 0) return;
  const CValue n = f.Call(qxl_Script_scr_map_closest_dest_no_path, {CValue(d)});
  f.Call(qxl_Script_scr_map_add_path, {CValue(d), n, CValue(false), CValue(true)});
}

QXL_SCRIPT(scr_map_add_hiker_paths) {
  using namespace dests_in_game;
  for (int i = 0; i < kExtraRoads; ++i) OnMap(f, qxl_Script_mapgen_hiker_path_as_map);
  Global(mg_LONG_SAVE) = CValue(true);
}
GAME_BIND_SCRIPT(scr_map_add_hiker_paths);
