// The CD player's two per-frame costs on the real objects, run by the real
// runner through the scenario harness on the recording device: the music
// table's Step with 66 tracks whose titles and artists all scroll, and the
// menu's Draw End in the editor's face with every artist unfolded. Each
// iteration runs the scenario once; its probe times 200 calls of each event
// in the End Step and reports the median call.
// Targets: the Step under 0.5% of a 60 fps frame (84 us), the Draw End under
// 3% (501 us).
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

void qxl_Object_obj_music_list_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_music_menu_Draw_73(CInstance* self, CInstance* other);

namespace {

using Clock = std::chrono::steady_clock;

QXL_BUILTIN(game_end);
QXL_BUILTIN(file_text_open_write);
QXL_BUILTIN(file_text_write_string);
QXL_BUILTIN(audio_emitter_create);
QXL_BUILTIN(variable_instance_get);
inline CVariableBinding bench_update_bar_name{"scr_music_menu_update_scroll_bar"};

std::vector<double> g_step, g_draw;  // seconds per call
constexpr int kTracks = 66;

// The menu texts, the compositor's bracket and the divider have no owner in
// this world (the drawing itself stays real).
QXL_SCRIPT(bench_music_no_answer) {}
inline CVariableBinding bench_menu_text{"scr_menu_text_get"};
inline CVariableBinding bench_gui_begin{"scr_draw_gui_begin"};
inline CVariableBinding bench_gui_end{"scr_draw_gui_end"};
inline CVariableBinding bench_divider{"scr_ui_draw_divider"};
QXL_EVENT(obj_bench_music, Create, 0) {
  for (const CVariableBinding* name : {&bench_menu_text, &bench_gui_begin, &bench_gui_end, &bench_divider}) {
    Global(*name) = CValue::Method(&qxl_Script_bench_music_no_answer, nullptr);
  }
  Global(var_MX) = CValue(-100);
  Global(var_MY) = CValue(-100);
}

QXL_EVENT(obj_bench_music_sound, Create, 0) {}
QXL_EVENT(obj_bench_music_sound, Step, 0) {}
QXL_EVENT(obj_bench_music_sound, Other, 4) {}

std::string Table() {
  std::string t;
  const char* sounds[] = {"mus_bench_a", "mus_bench_b", "mus_bench_c", "mus_bench_d"};
  for (int i = 0; i < kTracks; ++i) {
    t += "{\n\tdev_name: b" + std::to_string(i) + "\n\ttitle: \"A title long enough to scroll, number " +
         std::to_string(i) + "\"\n\tartist: \"The artist whose name runs on, " + std::to_string(i % 11) +
         "\"\n\ttrack: " + sounds[i % 4] + "\n\tstart: 1\n}\n";
  }
  return t;
}

CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}
void Put(const CScriptFrame& f, const CValue& i, const char* var, const CValue& v) {
  f.Call(fn_variable_instance_set, {i, CValue(var), v});
}
CValue Take(const CScriptFrame& f, const CValue& i, const char* var) {
  return f.Call(fn_variable_instance_get, {i, CValue(var)});
}

QXL_EVENT(obj_bench_music, Step, 2) {
  if (!g_step.empty()) return;
  const CValue sound = Make(f, "obj_bench_music_sound");
  Put(f, sound, "music_emitter", f.Call(fn_audio_emitter_create));
  const CValue meta = Make(f, "obj_meta_save_controller");
  Put(f, meta, "song_groups_unlocked", CValue(0));
  Put(f, meta, "playlist_exists", CValue(false));
  const CValue file = f.Call(fn_file_text_open_write, {CValue("music.tmr")});
  f.Call(fn_file_text_write_string, {file, CValue(Table().c_str())});
  f.Call(fn_file_text_close, {file});
  const CValue list = Make(f, "obj_music_list");
  const CValue menu = Make(f, "obj_music_menu");
  // Every text scrolls: wider than its column, and out of its first rest.
  CValue titles = Take(f, list, "music_title_w"), artists = Take(f, list, "music_artist_w");
  CValue pause = Take(f, list, "music_title_scroll_pause");
  for (int i = 0; i < kTracks; ++i) {
    titles[i] = CValue(150);
    artists[i] = CValue(150);
    pause[i] = CValue(false);
  }
  Put(f, list, "music_title_w", titles);
  Put(f, list, "music_artist_w", artists);
  Put(f, list, "music_title_scroll_pause", pause);
  Put(f, list, "music_artist_scroll_pause", pause);
  CInstance* listSelf = Instance_Find(list.Int());
  for (int i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    qxl_Object_obj_music_list_Step_0(listSelf, listSelf);
    g_step.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  Put(f, menu, "active", CValue(true));
  Put(f, menu, "mode", CValue("cd"));
  Put(f, menu, "display_mode", CValue("edit"));
  const int n = Take(f, menu, "artists").Int();
  CValue open = Take(f, menu, "artist_expanded");
  for (int a = 0; a < n; ++a) open[a] = CValue(true);
  Put(f, menu, "artist_expanded", open);
  QXL_WITH(w, f, menu) { w.CallMethod(Global(bench_update_bar_name)); }
  CInstance* menuSelf = Instance_Find(menu.Int());
  for (int i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    qxl_Object_obj_music_menu_Draw_73(menuSelf, menuSelf);
    g_draw.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  Put(f, menu, "active", CValue(false));
  f.Call(fn_game_end);
}

std::string Run() { return Scenario_Failure(Scenario_Run("bench/music_menu/music_menu.scenario")); }

// Times one event's calls; the other event's samples are dropped before each run, as the probe only
// times when the step samples are empty.
void TimeEvent(benchmark::State& state, std::vector<double>* timed, std::vector<double>* other) {
  Game_Register();
  g_step.clear();
  g_draw.clear();
  const double median = Bench_RunMedian(
      state,
      [other] {
        other->clear();
        return Run();
      },
      timed, 200);
  Bench_ReportMedian(state, "call_us", median);
}

void BM_MusicListStep(benchmark::State& state) { TimeEvent(state, &g_step, &g_draw); }
BENCHMARK(BM_MusicListStep)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

void BM_MusicMenuDrawEnd(benchmark::State& state) { TimeEvent(state, &g_draw, &g_step); }
BENCHMARK(BM_MusicMenuDrawEnd)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
