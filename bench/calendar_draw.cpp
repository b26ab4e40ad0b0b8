// The calendar's Draw End on the log page with 30 quests, every one expanded
// (so every entry, its description, objectives, counters and pins is drawn),
// on the real obj_calendar run by the real runner in the calendar's bench
// world (bench/calendar_draw/), on the recording device with its command
// recording off. Each iteration runs the world once; in its third step the
// probe times 200 calls of the event, each a frame of its own, and the median
// call is reported. Target: under 2 % of a 60-fps frame (333 us).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Variable.h"
#include "game/GameRegister.h"
#include "game/frame/TextTables.h"
#include "game/quests/QuestNames.h"
#include "game/quests/QuestScripts.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/quests/calendar_probe.h"

void qxl_Object_obj_calendar_Draw_73(CInstance* self, CInstance* other);

namespace {

using Clock = std::chrono::steady_clock;
std::vector<double> g_calls;
CFunctionBinding bc_instance_find{"instance_find"};

void Steps(const CScriptFrame& f, int step) {
  const CValue cal = Game_ObjectIndex(f, "obj_calendar");
  if (step == 1) {
    while (f.Of(cal, qv_quests).Int() > 0) f.Call(qxl_Script_scr_quest_remove, {CValue(0)});
    for (int i = 0; i < 30; ++i) {
      const std::string name = (i < 10 ? "q0" : "q") + std::to_string(i);
      f.Call(qxl_Script_scr_quest_add, {CValue(name.c_str())});
    }
    for (int t = 0; t < f.Of(cal, qv_quests).Int(); ++t) {
      f.Of(cal, qv_quest_expanded)[t] = CValue(true);
      f.Of(cal, qv_quest_objective_progress)[t][0] = CValue(t % 3);
    }
  }
  if (step == 3) {
    CInstance* self = Instance_Find(f.Call(bc_instance_find, {cal, CValue(0)}).Int());
    // Only the engine's side is timed: a recorded command stream of 200
    // unpresented calls would only grow, and each call ends its frame, so
    // the vertex buffers come free again as they do frame after frame.
    const bool recorded = GpuRecord_Config().recordCommands;
    GpuRecord_Config().recordCommands = false;
    for (int i = 0; i < 200; ++i) {
      const Clock::time_point start = Clock::now();
      qxl_Object_obj_calendar_Draw_73(self, self);
      g_calls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      VertexBuilder_EndFrame();
    }
    GpuRecord_Config().recordCommands = recorded;
  }
}

std::string Run() {
  g_calendarProbeSteps = &Steps;
  const ScenarioResult r = Scenario_Run("bench/calendar_draw/calendar_draw.scenario");
  g_calendarProbeSteps = nullptr;
  const std::string failure = Scenario_Failure(r);
  if (!failure.empty()) return failure;
  if (r.json.find("\"obj_calendar.quests\": 30") == std::string::npos) return "the log does not hold 30 quests";
  return "";
}

void BM_CalendarDrawEndThirtyExpandedQuests(benchmark::State& state) {
  Game_Register();
  const double median = Bench_RunMedian(
      state, [] { return Run(); }, &g_calls, 200);
  Bench_ReportMedian(state, "call_us", median);
}
BENCHMARK(BM_CalendarDrawEndThirtyExpandedQuests)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
