// The music-unlock pop-up's Draw End on the real object, run by the real
// runner through the scenario harness on the recording device, in its
// fullest frame: the ring's 27 slots with their shadows, five titles of six
// copies and the artist name's ten copies, about 850 outlined text draws.
// The probe times 200 calls in the End Step and reports the median call.
// Target: under a tenth of a 60 fps frame (1.5 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"

void qxl_Object_obj_music_unlock_Draw_73(CInstance* self, CInstance* other);

namespace {

using Clock = std::chrono::steady_clock;

QXL_BUILTIN(game_end);
QXL_BUILTIN(variable_instance_get);

std::vector<double> g_draw;  // seconds per call

// The compositor's bracket has no owner in this world (the drawing itself stays real).
QXL_SCRIPT(bench_unlock_no_answer) {}
inline CVariableBinding bench_unlock_gui_begin{"scr_draw_gui_begin"};
inline CVariableBinding bench_unlock_gui_end{"scr_draw_gui_end"};

void Put(const CScriptFrame& f, const CValue& i, const char* var, const CValue& v) {
  f.Call(fn_variable_instance_set, {i, CValue(var), v});
}

QXL_EVENT(obj_bench_unlock, Create, 0) {
  for (const CVariableBinding* name : {&bench_unlock_gui_begin, &bench_unlock_gui_end}) {
    Global(*name) = CValue::Method(&qxl_Script_bench_unlock_no_answer, nullptr);
  }
  Global(var_MENU_COL) = CValue(1448724);
  Global(var_TEXT_COL) = CValue(14482941);
}

QXL_EVENT(obj_bench_unlock, Step, 2) {
  if (!g_draw.empty()) return;
  const CValue popup =
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_music_unlock")});
  // Every element on: the ring grown, the line drawn in, every title in, the name at its idle size.
  Put(f, popup, "draw_cd", CValue(false));
  Put(f, popup, "show_cd_text", CValue(true));
  Put(f, popup, "cd_text_tween_len", CValue(1));
  Put(f, popup, "red_line_show", CValue(true));
  Put(f, popup, "red_line_ii", CValue(11));
  Put(f, popup, "artist_text_scale", CValue(1.1));
  Put(f, popup, "mode", CValue("idle"));
  CValue alpha = f.Call(fn_variable_instance_get, {popup, CValue("song_alpha")});
  CValue drop = f.Call(fn_variable_instance_get, {popup, CValue("song_tween_y")});
  for (int i = 0; i < 5; ++i) {
    alpha[i] = CValue(1);
    drop[i] = CValue(0);
  }
  Put(f, popup, "song_alpha", alpha);
  Put(f, popup, "song_tween_y", drop);
  CInstance* self = Instance_Find(popup.Int());
  for (int i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    qxl_Object_obj_music_unlock_Draw_73(self, self);
    g_draw.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  f.Call(fn_game_end);
}

void BM_MusicUnlockDrawEnd(benchmark::State& state) {
  Game_Register();
  g_draw.clear();
  const double median = Bench_RunMedian(
      state,
      [] {
        g_draw.clear();
        return Scenario_Failure(Scenario_Run("bench/music_unlock/music_unlock.scenario"));
      },
      &g_draw, 200);
  Bench_ReportMedian(state, "call_us", median);
}
BENCHMARK(BM_MusicUnlockDrawEnd)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
