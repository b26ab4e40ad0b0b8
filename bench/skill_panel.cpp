// The skill bar's Draw End in a road event: the rear-view mirror composed in
// its four surfaces with the two blur passes (car 0, four riders), three
// cards on their ropes and four glovebox items, on the real obj_skill_ui run
// by the real runner through the scenario harness on the recording device.
// The interface block's begin and end and the glovebox's drawing are this
// world's own (a plain box and four item sprites): the bench times the bar's
// drawing, not the compositor's. Each iteration runs the scenario once; its
// probe times 200 calls in the End Step and reports the median call.
// Target: under 3 % of a 60-fps frame (500 us) on the recording device; the
// same on the GL device (Mesa's software rasteriser) is recorded beside it,
// there as the mean of the 200 calls up to a back-buffer read that waits
// for the rasteriser.
// Recorded (RelWithDebInfo, a shared machine): see the closing figures of the
// change that added it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/GLPixelWait.h"
#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/GameRegister.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillPanelNames.h"
#include "game/skills/SkillScripts.h"
#include "tests/game/ScenarioHarness.h"

namespace {

using Clock = std::chrono::steady_clock;

QXL_BUILTIN(game_end);

std::vector<double> g_calls;  // seconds per call
bool g_gl = false;            // the run is on the GL device

QXL_SCRIPT(bench_panel_nothing) {}
QXL_SCRIPT(bench_panel_no) { f.Return(CValue(false)); }
QXL_SCRIPT(bench_panel_zero) { f.Return(CValue(0)); }
QXL_SCRIPT(bench_panel_first) { f.Return(f.Arg(0)); }
QXL_SCRIPT(bench_panel_glovebox) {
  f.Call(fn_draw_rectangle, {f.Arg(0), f.Arg(1), f.Arg(0).Real() + 64, f.Arg(1).Real() + 16, false});
}
QXL_SCRIPT(bench_panel_glovebox_items) {
  const CValue item = f.Call(fn_asset_get_index, {"spr_bench_item"});
  for (int32_t i = 0; i < 4; ++i) f.Call(fn_draw_sprite, {item, 0, f.Arg(0).Real() + 16 * i, f.Arg(1)});
}

QXL_EVENT(obj_bench_panel_services, Create, 0) {
  for (const CVariableBinding* name : {&skcall_scr_draw_gui_begin, &skcall_scr_draw_gui_end}) {
    Global(*name) = CValue::Method(&qxl_Script_bench_panel_nothing, nullptr);
  }
  Global(skcall_scr_draw_glovebox) = CValue::Method(&qxl_Script_bench_panel_glovebox, nullptr);
  Global(skcall_scr_draw_glovebox_items) = CValue::Method(&qxl_Script_bench_panel_glovebox_items, nullptr);
  // No rider is ill and no modifier changes a cost in this world.
  Global(skcall_scr_ailment_got) = CValue::Method(&qxl_Script_bench_panel_no, nullptr);
  Global(skcall_scr_skill_stat_adjust_cost) = CValue::Method(&qxl_Script_bench_panel_zero, nullptr);
  Global(skcall_scr_skill_stat_adjust_cost_multipliers) = CValue::Method(&qxl_Script_bench_panel_first, nullptr);
  Global(var_TEXT_COL) = CValue(16777215);
  Global(var_TEXT_COL_GOOD) = CValue(65280);
  Global(var_TEXT_COL_BAD) = CValue(255);
  Global(sk_CURRENT_CAR) = CValue(0);
  Global(sk_RACING) = CValue(false);
  Global(var_MX) = CValue(0);
  Global(var_MY) = CValue(0);
}

QXL_EVENT(obj_bench_panel, Step, 2) {
  const CValue ui = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_skill_ui"), CValue(0)});
  if (!g_calls.empty() || !f.Call(fn_instance_exists, {ui}).Bool()) return;
  const CValue social = Game_ObjectIndex(f, "obj_social_ui"), riders = Game_ObjectIndex(f, "obj_hh_list");
  for (int32_t s = 0; s < 4; ++s) {
    f.Of(ui, sk_skill_bar_sleeping)[s + 1] = CValue(false);  // every rider's bar awake
    f.Of(social, sk_slot_hh)[s] = CValue(s);
    f.Of(riders, sk_hh_rw_big_sprite)[s] = f.Call(fn_asset_get_index, {"spr_bench_rider_big"});
    f.Of(riders, sk_hh_rw_small_sprite)[s] = f.Call(fn_asset_get_index, {"spr_bench_rider_small"});
  }
  f.Of(ui, sk_active) = CValue(true);
  f.Of(ui, sk_mode) = CValue("selecting");
  f.Of(ui, sk_skill_bar_current) = CValue(0);
  // The panel slid in: the frame at its resting y, the cards under it.
  f.Of(ui, sk_rm_frame_y) = f.Of(ui, sk_rm_frame_y_in).Get();
  f.Of(ui, sk_skill_bar_y) = CValue(f.Of(ui, sk_rm_frame_y).Real() + f.Of(ui, sk_rm_frame_h).Real() +
                                    f.Of(ui, sk_skill_bar_frame_dist).Real() - f.Of(ui, sk_rm_y_offset).Real());
  for (const char* name : {"have_a_go", "relax", "step_on_it"}) {
    const CValue id = f.Call(qxl_Script_scr_skill_get_id, {name});
    const int32_t slot = name[0] == 'h' ? 0 : name[0] == 'r' ? 1 : 2;
    f.Of(ui, sk_skill)[0][slot] = id;
  }
  f.Call(qxl_Script_scr_skill_ui_reload_skills);
  CInstance* self = Instance_Find(CValue(ui).Int());
  if (g_gl) {
    CGLPixelWait wait;
    const Clock::time_point start = Clock::now();
    for (int32_t i = 0; i < 200; ++i) qxl_Object_obj_skill_ui_Draw_73(self, self);
    wait.WaitForBackBuffer();
    g_calls.push_back(std::chrono::duration<double>(Clock::now() - start).count() / 200);
  } else {
    for (int32_t i = 0; i < 200; ++i) {
      const Clock::time_point start = Clock::now();
      qxl_Object_obj_skill_ui_Draw_73(self, self);
      g_calls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
  }
  f.Call(fn_game_end);
}

void RunPanel(benchmark::State& state, bool gl) {
  Game_Register();
  g_gl = gl;
  const double median = Bench_RunMedian(
      state,
      [gl] {
        return Scenario_Failure(
            Scenario_Run(gl ? "bench/skill_panel/panel_gl.scenario" : "bench/skill_panel/panel.scenario"));
      },
      &g_calls, gl ? 1 : 200);
  Bench_ReportMedian(state, "call_us", median);
}

void BM_SkillPanelDrawEnd(benchmark::State& state) { RunPanel(state, false); }
BENCHMARK(BM_SkillPanelDrawEnd)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
void BM_SkillPanelDrawEndGl(benchmark::State& state) { RunPanel(state, true); }
BENCHMARK(BM_SkillPanelDrawEndGl)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
