// The bottom display of the driving screen drawn once a frame (about 60
// sprites: ten energy segments, seven money digits, seven durability
// segments with the cost preview, thirteen gas ticks lit and unlit), in
// the GUI pass of the run record's test world, headless. Target: under 1 %
// of a 60-fps frame (167 us).
// Recorded (RelWithDebInfo, a shared machine at load 7): 59 us, 0.35 % of a frame.
#include <benchmark/benchmark.h>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"
#include "tests/game/stats/stats_world.h"

namespace {

void BM_BottomDisplayFrame(benchmark::State& state) {
  Game_Register();
  StatsWorld world;
  world.frames = 3;
  world.gameRoom = true;
  world.dashboard = false;
  int64_t drawn = 0;
  world.gui = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    const CValue rc = stats_kit::Obj(f, "obj_road_controller"), s = stats_kit::Obj(f, "obj_stats_controller");
    f.Of(rc, var_energy_sprite) = Game_ObjectIndex(f, "spr_hud_energy");
    for (const auto& [field, value] : {std::pair{&var_money_abs_spaces, 5},
                                       {&var_money_dec_spaces, 2},
                                       {&var_money_spacing, 8},
                                       {&var_gas_meter_angle, 60},
                                       {&var_gas_meter_hl_amount, 2}}) {
      f.Of(rc, *field) = CValue(value);
    }
    f.Of(s, var_energy_cost_hl) = CValue(3);
    f.Of(s, var_car_health_cost_hl) = CValue(3);
    f.Of(s, var_money_draw) = CValue(75.5);
    f.Call(qxl_Script_scr_rc_calc_money);
    for (auto _ : state) {
      QXL_WITH(w, f, rc) w.Call(qxl_Script_scr_draw_ui_bottom);
      ++drawn;
    }
  };
  const std::string error = StatsWorld_Run(world);
  if (!error.empty()) state.SkipWithError(error.c_str());
  benchmark::DoNotOptimize(drawn);
}
BENCHMARK(BM_BottomDisplayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
