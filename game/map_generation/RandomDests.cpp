// Random destinations on free ground: a probe with a destination-sized
// footprint is moved to random points until it touches neither a blocker
// nor a road traveller, and the free point becomes a destination with its
// road; one attempt a call, or thirty in one call.
// Invariants: a test is counted after it is made, so the attempt fails once
// the count passes the limit even when that last test found free ground;
// every call leaves its one probe standing at the last point it tested;
// the per-call form prints exactly one of its two lines.
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace random_dests {

using namespace mapgen_kit;

constexpr double kFootprint = 3325, kFootprintSmall = 3327, kFootprintWide = 3324;

struct Found {
  double x = 0, y = 0;
  bool gaveUp = false;
  double tries = 0;
};

CValue Footprint(const CScriptFrame& f) {
  return f.Call(mgfn_choose,
                {CValue(kFootprintSmall), CValue(kFootprintSmall), CValue(kFootprintWide), CValue(kFootprint)});
}

// One attempt, run as the probe: arguments limit, the first draw's width,
// the width and the height of the redraws.
Found Search(const CScriptFrame& f, double limit, double firstW, double w, double h) {
  const CValue blocker = Obj(f, "obj_map_blocker"), traveller = Obj(f, "obj_map_gen_traveller");
  auto meets = [&](const CValue& obj, double x, double y) {
    return Num(obj, -1) >= 0 && Flag(f.Call(mgfn_place_meeting, {CValue(x), CValue(y), obj}));
  };
  Found out;
  out.x = Irandom(f, firstW);
  out.y = Irandom(f, h);
  bool fail = true;
  while (fail && !out.gaveUp) {
    fail = meets(blocker, out.x, out.y) || meets(traveller, out.x, out.y);
    if (fail) {
      out.x = Irandom(f, w);
      out.y = Irandom(f, h);
    }
    out.tries += 1;
    if (out.tries > limit) out.gaveUp = true;
  }
  road_kit::SetBuiltinVar(f, "x", CValue(out.x));
  road_kit::SetBuiltinVar(f, "y", CValue(out.y));
  return out;
}

}  // namespace random_dests

// Run as the probe: [x, y, gave up, tries].
QXL_SCRIPT(mapgen_probe_search) {
  const random_dests::Found r = random_dests::Search(f, map_kit::Num(f.Arg(0)), map_kit::Num(f.Arg(1)),
                                                     map_kit::Num(f.Arg(2)), map_kit::Num(f.Arg(3)));
  f.Return(ArrayOf(f, {CValue(r.x), CValue(r.y), CValue(r.gaveUp), CValue(r.tries)}));
}

namespace random_dests {

CValue Attempt(const CScriptFrame& f, const CValue& probe, double limit, double firstW) {
  const double size = SelfN(f, mg_grid_size, 32);
  const double w = SelfN(f, mg_grid_w) * size, h = SelfN(f, mg_grid_h) * size;
  SetVar(f, probe, "sprite_index", Footprint(f));
  CValue out;
  QXL_WITH(p, f, probe) {
    out = p.Call(qxl_Script_mapgen_probe_search, {CValue(limit), CValue(firstW), CValue(w), CValue(h)});
  }
  return out;
}

}  // namespace random_dests

QXL_SCRIPT(scr_map_generate_random_dests_iterative) {
  using namespace random_dests;
  const CValue probe = Make(f, "obj_map_dest_checker", 0, 0, 0);
  const double size = SelfN(f, mg_grid_size, 32);
  const CValue r = Attempt(f, probe, 5000, SelfN(f, mg_grid_w) * size);
  if (r.Length() < 4) return;
  if (Flag(r[2])) {
    Debug(f, "FAILED with blocker boy. Iteration: " + S(f, r[3]));
    return;
  }
  Debug(f, "didn't fail, adding dest");
  f.Call(qxl_Script_scr_map_add_dest, {r[0], r[1], CValue(false)});
}
GAME_BIND_SCRIPT(scr_map_generate_random_dests_iterative);

QXL_SCRIPT(scr_map_generate_random_dests) {
  using namespace random_dests;
  const CValue probe = Make(f, "obj_map_dest_checker", 0, 0, 0);
  for (int32_t i = 0; i < 30; ++i) {
    const double size = SelfN(f, mg_grid_size, 32), w = SelfN(f, mg_grid_w);
    const CValue r = Attempt(f, probe, 50000, w * size + 3 * w);
    if (r.Length() < 4 || Flag(r[2])) continue;
    f.Call(qxl_Script_scr_map_add_dest, {r[0], r[1], CValue(false)});
  }
}
GAME_BIND_SCRIPT(scr_map_generate_random_dests);
