// The journal's Draw End on the recording device: a full 4 x 3 tree (three
// passes over the grid, one shader pass; the cards are a plain sprite) and a
// traits page of 40 traits, on the real obj_journal run by the real runner in
// the journal's test world (tests/game/journal/journal_world.h). Each
// iteration runs the world once; its End Step times 200 calls of the event
// and reports the median call. Target: under 3 % of a 60-fps frame (500 us).
// Recorded (RelWithDebInfo, a shared machine): see the closing figures of the
// change that added it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Variable.h"
#include "game/GameRegister.h"
#include "game/journal/JournalScripts.h"
#include "tests/game/journal/journal_world.h"

void qxl_Object_obj_journal_Draw_73(CInstance* self, CInstance* other);

namespace {

using Clock = std::chrono::steady_clock;

CFunctionBinding bj_draw_sprite_ext{"draw_sprite_ext"};
CFunctionBinding bj_array_create{"array_create"};
std::vector<double> g_calls;

void Time(const CScriptFrame& f) {
  CInstance* self = Instance_Find(journal_world::First(f, "obj_journal").Int());
  for (int32_t i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    qxl_Object_obj_journal_Draw_73(self, self);
    g_calls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

std::string Run(bool traits) {
  JournalWorld w;
  w.frames = 2;
  w.owned = {10, 13, 16, 19};
  w.skillIds = {{"s10", 10}, {"s11", 11}, {"s12", 12}, {"s13", 13}, {"s14", 14}, {"s15", 15},
                {"s16", 16}, {"s17", 17}, {"s18", 18}, {"s19", 19}, {"s20", 20}};
  w.answer = [](const std::string& name, const CScriptFrame& f) {
    if (name == "scr_draw_skill") {
      const CValue colour = f.Arg(6).IsUndefined() ? CValue(16777215) : f.Arg(6);
      f.Call(bj_draw_sprite_ext,
             {CValue(100), CValue(0), f.Arg(0), f.Arg(1), CValue(1), CValue(1), CValue(0), colour, f.Arg(5)});
    }
    return CValue();
  };
  w.setup = [&](const CScriptFrame& f) {
    std::vector<std::string> tree;
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 3; ++r) {
        const int id = 10 + c * 3 + r;
        tree.push_back("normal," + std::to_string(id) + "," + std::to_string(c) + "," + std::to_string(r) + "," +
                       (r == 0 ? std::string("none") : "s" + std::to_string(id - 1)));
      }
    }
    journal_world::Trees(f, {tree});
    journal_world::Bar(f, {10, 13, 16, 19});
    CValue list = f.Call(bj_array_create, {CValue(0)});
    for (int i = 0; i < 40; ++i) list[i] = CValue(i);
    journal_world::Set(f, journal_world::First(f, "obj_stats_controller"), "trait", list);
    journal_world::Set(f, journal_world::First(f, "obj_stats_controller"), "traits", CValue(40));
  };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    f.Call(qxl_Script_scr_journal_open);
    if (traits) {
      journal_world::Set(f, journal_world::First(f, "obj_journal"), "current_mode", CValue(1));
      QXL_WITH(j, f, journal_world::Journal(f)) { j.Call(qxl_Script_scr_journal_set_trait_text); }
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 2) Time(f);
  };
  return JournalWorld_Run(w);
}

void RunPage(benchmark::State& state, bool traits) {
  Game_Register();
  const double median = Bench_RunMedian(
      state, [traits] { return Run(traits); }, &g_calls, 200);
  Bench_ReportMedian(state, "call_us", median);
}

void BM_JournalDrawEndTree(benchmark::State& state) { RunPage(state, false); }
BENCHMARK(BM_JournalDrawEndTree)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
void BM_JournalDrawEndTraits(benchmark::State& state) { RunPage(state, true); }
BENCHMARK(BM_JournalDrawEndTraits)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
