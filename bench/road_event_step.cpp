// The encounter's Step with a busy road: 200 insects, 100 fireflies and 100
// road sprites alive (their own events are not run; the Step counts them
// against its caps), every spawn timer firing, and a three-slot pattern
// snapped and analysed over ten threats each frame, on the real road-event
// object run by the real runner through the scenario harness. Each
// benchmark iteration runs the scenario once; its probe times 200 Steps.
// Target: under 2 % of a 60-fps frame (334 us). A second benchmark times the
// encounter's Draw End on the recording device (ten threats with every
// marker, hover frames, the timer and a 30-card deck list) together with its
// Step in "attacking" (the first attacker blinking), under the same target.
// Recorded (RelWithDebInfo, shared machine): see the closing figures of the
// change that added it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/GameRegister.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventStepNames.h"
#include "tests/game/ScenarioHarness.h"

void qxl_Object_obj_road_event_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_road_event_Draw_73(CInstance* self, CInstance* other);

namespace {

using Clock = std::chrono::steady_clock;

RQ_FN(game_end);
RQ_FN(instance_find);
RQ_VAR(bench_re_ui);

std::vector<double> g_steps;  // seconds per Step
int g_frame = 0;
bool g_drawing = false;  // the second benchmark: Draw End and the attacking Step
double g_snapped = -1;   // the threat under the pattern, reported so a figure without a snap shows
constexpr int32_t kThreats = 10;

QXL_SCRIPT(bench_re_step_no) { f.Return(CValue(false)); }
QXL_SCRIPT(bench_re_step_text) { f.Return(CValue("tip")); }

CValue Make(const CScriptFrame& f, const char* object, double n) {
  CValue last;
  for (double i = 0; i < n; ++i) {
    last = f.Call(refn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
  }
  return last;
}

RQ_VAR(LOST_FOCUS);
RQ_VAR(STREAMER_MODE);
RQ_VAR(IS_LOADING);

// The world drawer's Step reads these flags of the run.
QXL_EVENT(obj_bench_re_step, Create, 0) {
  for (const CVariableBinding* flag : {&rq_LOST_FOCUS, &rq_STREAMER_MODE, &re_DEBUG_COMMANDS, &rq_IS_LOADING}) {
    Global(*flag) = CValue(false);
  }
}

QXL_EVENT(obj_bench_re_step, Step, 0) {
  if (++g_frame == 1) {
    for (const CVariableBinding* name : {&recall_scr_ailment_got, &recall_scr_got_trait, &recall_scr_hh_got_perk,
                                         &rqcall_scr_tutorial_current_action}) {
      Global(*name) = CValue::Method(&qxl_Script_bench_re_step_no, nullptr);
    }
    // The menu texts of the tooltips (this world has no menu table).
    Global(recall_scr_menu_text_get) = CValue::Method(&qxl_Script_bench_re_step_text, nullptr);
    // The tooltip object is another part's (this world has none: a show would move the caller).
    Global(recall_scr_tooltip_show) = CValue::Method(&qxl_Script_bench_re_step_no, nullptr);
    Make(f, "obj_insect", 200);
    Make(f, "obj_fire_flies", 100);
    Make(f, "obj_road_temp_object", 100);
    const CValue re = Make(f, "obj_road_event", 1);
    // The skill interface as aiming leaves it: three slots held over the row.
    const CValue ui = Make(f, "obj_skill_ui", 1);
    f.Of(ui, re_mode) = CValue("targeting");
    f.Of(ui, rq_targeting_from) = CValue("skill");
    f.Of(ui, rq_targeting_skill_id) = CValue(0);
    f.Of(ui, rq_target_pattern_length) = CValue(3);
    f.Of(ui, rq_target_sprite_w) = CValue(13);
    for (int32_t k = 0; k < 3; ++k) {
      f.Of(ui, rq_tp_type)[k] = CValue("energy");
      f.Of(ui, rq_tp_x)[k] = CValue(15.0 * (k - 1) - 6.5);
    }
    f.Of(re, re_mode) = CValue("passive");
    f.Of(re, re_threat) = CValue(kThreats);
    for (int32_t i = 0; i < kThreats; ++i) {
      f.Of(re, re_threat_target)[i] = CValue(i % 2 ? "energy" : "gas");
      f.Of(re, re_threat_status)[i] = CValue("none");
      f.Of(re, re_threat_dead)[i] = CValue(false);
      f.Of(re, re_threat_hovered)[i] = CValue(false);
    }
    for (const CVariableBinding* flag : {&rq_spawn_insects, &rq_spawn_fireflies, &rq_continuous_sprite_spawn}) {
      f.Of(re, *flag) = CValue(true);
    }
    f.Of(re, rq_insect_tick) = CValue(1);
    f.Of(re, rq_firefly_tick) = CValue(1);
    f.Of(re, rq_css_tick_base) = CValue(1);
    f.Of(re, rq_css_tick_rand) = CValue(0);
    f.Of(re, rq_css_current) = CValue(100);
    return;
  }
  if (g_frame != 2) return;
  const CValue re = f.Call(rqfn_instance_find, {Game_ObjectIndex(f, "obj_road_event"), CValue(0)});
  // The pointer on threat 4's slot (the world drawer sets the pointer each Step, before this one).
  QXL_WITH(w, f, re) {
    RE_AS(g, w);
    Global(re_MX) = CValue(re_kit::Number(re_kit::ThreatX(g, 4)) + 6);
    Global(re_MY) = CValue(re_kit::Number(re_kit::MyBuiltin(g, "y")) + re_kit::Number(g.Self(re_threat_y)) + 7);
  }
  CInstance* self = Instance_Find(CValue(re).Int());
  if (self == nullptr) return;
  if (g_drawing) {
    const char* statuses[] = {"shield", "bomb", "crit", "debuff", "combo", "extra", "odd", "none", "done", "shield"};
    const CValue deck = f.Call(refn_ds_list_create);
    for (int32_t k = 0; k < 30; ++k) f.Call(refn_ds_list_add, {deck, CValue(k)});
    f.Of(re, re_attack_deck) = deck;
    for (int32_t i = 0; i < kThreats; ++i) {
      f.Of(re, re_threat_status)[i] = CValue(statuses[i]);
      f.Of(re, re_threat_attacking)[i] = CValue(i % 2 == 0);
      f.Of(re, rq_threat_attack_done)[i] = CValue(false);
      f.Of(re, re_threat_obscured)[i] = CValue(i == 3);
      f.Of(re, re_threat_hovered)[i] = CValue(i > 5);
      f.Of(re, rq_threat_status_alpha)[i] = CValue(1);
      f.Of(re, rq_threat_alpha)[i] = CValue(1);
    }
    f.Of(re, re_mode) = CValue("attacking");
    f.Of(re, re_current_attack) = CValue(0);
    f.Of(re, rq_attack_start_time) = CValue(1e9);  // the first attacker blinks all along
    f.Of(Game_ObjectIndex(f, "obj_skill_ui"), re_mode) = CValue("selecting");
  }
  for (int32_t i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    qxl_Object_obj_road_event_Step_0(self, self);
    if (g_drawing) qxl_Object_obj_road_event_Draw_73(self, self);
    g_steps.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  g_snapped = re_kit::Number(f.Of(re, rq_threat_snapped), -1);
  f.Call(rqfn_game_end);
}

void RunSteps(benchmark::State& state, bool drawing) {
  Game_Register();
  g_drawing = drawing;
  const double median = Bench_RunMedian(
      state,
      [] {
        g_frame = 0;
        return Scenario_Failure(Scenario_Run("bench/road_event_step/step.scenario"));
      },
      &g_steps, 200);
  Bench_ReportMedian(state, "step_us", median);
  state.counters["snapped_threat"] = g_snapped;
}
void BM_RoadEventStepBusyRoad(benchmark::State& state) { RunSteps(state, false); }
void BM_RoadEventDrawAndAttackingStep(benchmark::State& state) { RunSteps(state, true); }
BENCHMARK(BM_RoadEventStepBusyRoad)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoadEventDrawAndAttackingStep)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
