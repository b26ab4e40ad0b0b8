// A slot machine paying out: the machine stepped and drawn with 300 coins
// alive (a 500-credit cash-out's budget; its batches of 20 every 15 steps
// keep fewer in the air), each coin stepped too, in the places' test world,
// headless. Target: under 2 % of a 60-fps frame (333 us).
// Recorded (RelWithDebInfo, a shared machine): 168 us, 1.0 % of a frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "game/GameRegister.h"
#include "game/places/PlacesKit.h"
#include "tests/game/places/places_world.h"

void qxl_Object_obj_casino_interface_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_casino_interface_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_casino_coin_Step_0(CInstance* self, CInstance* other);

namespace {

void BM_CasinoCashOutFrame(benchmark::State& state) {
  Game_Register();
  StatsWorld world = PlacesWorld_Make();
  int64_t frames = 0;
  const std::string error = PlacesWorld_Run(world, 4, [&](const CScriptFrame& f, int n) {
    if (n != 3) return;
    f.Call(qxl_Script_scr_casino_open);
    const CValue casino = places_world::Obj(f, "obj_casino_interface");
    CInstance* machine = Instance_Find(casino.Int());
    // The coins of a pay-out in the air (made here, so that their number stays 300).
    std::vector<CInstance*> coins;
    for (int k = 0; k < 300; ++k) {
      const CValue c = f.Call(fn_instance_create_depth, {CValue(260 + k % 150), CValue(150), CValue(-2),
                                                         places_world::Obj(f, "obj_casino_coin")});
      f.Of(c, pl_dist_fallen_max) = CValue(1e9);
      coins.push_back(Instance_Find(c.Int()));
    }
    for (auto _ : state) {
      qxl_Object_obj_casino_interface_Step_0(machine, machine);
      for (CInstance* c : coins) qxl_Object_obj_casino_coin_Step_0(c, c);
      qxl_Object_obj_casino_interface_Draw_73(machine, machine);
      ++frames;
    }
  });
  if (!error.empty()) state.SkipWithError(error.c_str());
  benchmark::DoNotOptimize(frames);
}
BENCHMARK(BM_CasinoCashOutFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
