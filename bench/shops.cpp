// Shops and job rows in the shops' test world (tests/game/places/
// shops_world.h), headless: creating one shop from a 60-entry pool (a city
// street builds up to nine of them; target under 0.5 ms a shop), and
// drawing ten job rows (a work screen's frame; target under 0.2 ms).
// Recorded (RelWithDebInfo, a shared machine, load 15): a shop 0.13-0.24 ms;
// ten rows 0.15 ms with no ailment held (the cost getter's four ailment
// checks then look nothing up), and the engine's fifty text draws.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/places/ShopBindings.h"
#include "tests/game/places/shops_world.h"

#include "game/frame/FrameScripts.h"
#include "game/stats/AilmentScripts.h"

namespace {

QXL_SCRIPT(bench_shops_no) { f.Return(CValue(false)); }
CVariableBinding bench_shops_quiet[] = {CVariableBinding{"scr_got_trait"},      CVariableBinding{"scr_upgrade_got"},
                                        CVariableBinding{"scr_upgrade_get_id"}, CVariableBinding{"scr_quest_get_id"},
                                        CVariableBinding{"scr_quest_got"},      CVariableBinding{"scr_hh_got_perk"}};
CVariableBinding bench_shops_chance{"scr_percent_chance"}, bench_shops_ailment{"scr_ailment_got"};

// The world's logged stand-ins cost more than the scripts they stand for: the
// answers these loops ask for many times are quiet "no"s or the real scripts.
StatsWorld World() {
  StatsWorld w = PlacesWorld_Make();
  w.create = [prev = w.create](const CScriptFrame& f) {
    if (prev) prev(f);
    ShopsWorld_BindStandIns();
  };
  w.scene = [prev = w.scene](const CScriptFrame& f) {
    if (prev) prev(f);
    for (const CVariableBinding& name : bench_shops_quiet)
      Global(name) = CValue::Method(&qxl_Script_bench_shops_no, nullptr);
    Global(bench_shops_chance) = CValue::Method(&qxl_Script_scr_percent_chance, nullptr);
    Global(bench_shops_ailment) = CValue::Method(&qxl_Script_scr_ailment_got, nullptr);
  };
  return w;
}

void BM_CreateShopFromSixtyEntries(benchmark::State& state) {
  Game_Register();
  StatsWorld world = World();
  const std::string error = ShopsWorld_Run(world, 3, [&](const CScriptFrame& f, int) {
    f.Of(places_world::Make(f, "obj_shops_inventory"), pl_items) = CValue(0);
    CValue pool = f.Call(plfn_array_create, {CValue(0)});
    const char* devs[] = {"gum", "plank", "lamp", "pebble", "cheese", "coffee", "tape_a", "jerky", "crate"};
    for (int32_t i = 0; i < 60; ++i) pool[i] = shops_world::Item(f, devs[i % 9]);
    for (auto _ : state) {
      const CValue shop = f.Call(qxl_Script_scr_create_shop, {pool, CValue("market")});
      state.PauseTiming();
      f.Call(plfn_instance_destroy, {shop});
      world.calls.clear();
      state.ResumeTiming();
    }
  });
  if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_CreateShopFromSixtyEntries)->Unit(benchmark::kMicrosecond);

void BM_DrawTenJobRows(benchmark::State& state) {
  Game_Register();
  StatsWorld world = World();
  const std::string error = ShopsWorld_Run(world, 3, [&](const CScriptFrame& f, int) {
    std::vector<std::string> lines;
    for (int k = 0; k < 10; ++k) {
      for (const std::string& l :
           {std::string("{"), "\tid: job" + std::to_string(k), std::string("\tenv: city"), std::string("\tcost: 3"),
            std::string("\ttime: 5"), std::string("\tpay: 30"),
            std::string("\tdesc: A long enough line of words to wrap once or twice."), std::string("}")}) {
        lines.push_back(l);
      }
    }
    places_world::ReadJobs(f, lines);
    const CValue screen = f.Call(qxl_Script_scr_create_work_ui, {CValue("city")});
    // Only the engine's side is timed: no frame is presented here, so a
    // recorded command stream would only grow and hold every vertex buffer.
    GpuRecord_Config().recordCommands = false;
    for (auto _ : state) {
      for (int32_t i = 0; i < 10; ++i) {
        QXL_WITH(row, f, screen) {
          row.Call(qxl_Script_scr_draw_job_listing, {CValue(i), CValue(44.0 * i), CValue(i == 2)});
        }
      }
      state.PauseTiming();
      world.calls.clear();
      // Each pass is a frame's rows: the frame's vertex buffers come free
      // again, as they do when the work screen draws frame after frame.
      VertexBuilder_EndFrame();
      state.ResumeTiming();
    }
  });
  if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_DrawTenJobRows)->Unit(benchmark::kMicrosecond);

}  // namespace
