// The interface kit's per-frame cost: 200 real obj_button Steps (one of them
// under the pointer) plus one real tooltip's End Step and Draw End while its
// text, taller than its box, scrolls; on the real runner through the
// scenario harness on the recording device. Each iteration runs the scenario
// once; its probe times 200 frames' worth of that work in the End Step and
// reports the median frame.
// Target: under 1 % of a 60-fps frame (167 us).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/GameRegister.h"
#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"
#include "tests/game/ScenarioHarness.h"

void qxl_Object_obj_button_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_tooltip_Step_2(CInstance* self, CInstance* other);
void qxl_Object_obj_tooltip_Draw_73(CInstance* self, CInstance* other);

namespace {

using Clock = std::chrono::steady_clock;

QXL_BUILTIN(game_end);

constexpr int kButtons = 200;
std::vector<double> g_frames;  // seconds per timed frame

// Ten paragraphs: far taller than the tooltip's text box.
const char kTallText[] =
    "The radiator sighs before every hill. Old maps are folded wrong on purpose, so that the roads "
    "meet where nobody planned them to. Coffee at the third stop tastes of the kettle. A motel sign "
    "counts its lit letters down to the morning. Someone left a cassette in the glovebox, unlabelled, "
    "and it plays only the second half of every song. The fuel gauge is an optimist. Gravel remembers "
    "every tyre. Wind farms turn the horizon slowly, like a page. The last town had two churches and "
    "one traffic light. Nobody in the back seat admits to being asleep.";

}  // namespace

QXL_EVENT(obj_kit_bench_probe, Step, 0) {
  if (f.Call(fn_instance_number, {TkObj(f, "obj_button")}).Real() > 0) return;
  const CValue sprite = f.Call(tkfn_asset_get_index, {CValue("spr_menu_test_button")});
  for (int32_t i = 0; i < kButtons; ++i) {
    const double x = 4 + 23 * (i % 20), y = 20 + 23 * (i / 20);
    f.Call(qxl_Script_scr_create_button, {CValue(x), CValue(y), CValue(-10), sprite, CValue(20), CValue(20)});
  }
  // The pointer on the first button: one hovered, 199 not.
  Global(tk_MX) = CValue(10);
  Global(tk_MY) = CValue(26);
}

QXL_EVENT(obj_kit_bench_probe, Step, 2) {
  const CValue buttons = TkObj(f, "obj_button");
  const int32_t n = f.Call(fn_instance_number, {buttons}).Int();
  if (!g_frames.empty() || n < kButtons) return;
  std::vector<CInstance*> list;
  for (int32_t i = 0; i < n; ++i) list.push_back(Instance_Find(f.Call(tkfn_instance_find, {buttons, CValue(i)}).Int()));
  CInstance* tip = Instance_Find(f.Call(tkfn_instance_find, {TkObj(f, "obj_tooltip"), CValue(0)}).Int());
  for (int32_t frame = 0; frame < 200; ++frame) {
    const Clock::time_point start = Clock::now();
    for (CInstance* b : list) qxl_Object_obj_button_Step_0(b, b);
    f.Call(qxl_Script_scr_tooltip_show, {CValue(100), CValue(150), CValue("Road notes"), CValue(kTallText)});
    qxl_Object_obj_tooltip_Step_2(tip, tip);
    qxl_Object_obj_tooltip_Draw_73(tip, tip);
    g_frames.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  f.Call(fn_game_end);
}

namespace {

void BM_UiKitFrame(benchmark::State& state) {
  Game_Register();
  const double median = Bench_RunMedian(
      state, [] { return Scenario_Failure(Scenario_Run("bench/ui_kit/kit.scenario")); }, &g_frames, 200);
  Bench_ReportMedian(state, "frame_us", median);
}
BENCHMARK(BM_UiKitFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
