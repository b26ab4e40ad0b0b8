// The endings' two Draw End events on the recording device, run by the real
// runner in the endings' test world (tests/game/endings/endings_world.h):
// the credits roll with its one cached 84-line text element, and the ending
// book with its eleven stamps, one of them reached and hovered (title,
// distance, memories, rider icons and photo). Each iteration runs the world
// once; its End Step times 200 calls of the event and reports the median
// call. Target: under 1 ms a frame each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Variable.h"
#include "game/GameRegister.h"
#include "game/endings/EndingKit.h"
#include "tests/game/endings/endings_world.h"

void qxl_Object_obj_credits_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_ending_book_Draw_73(CInstance* self, CInstance* other);

namespace {

using Clock = std::chrono::steady_clock;
using DrawEvent = void (*)(CInstance*, CInstance*);

CFunctionBinding be_array_create{"array_create"};
CFunctionBinding be_array_set{"array_set"};
std::vector<double> g_calls;

CValue List(const CScriptFrame& f, std::initializer_list<CValue> values) {
  const CValue a = f.Call(be_array_create, {CValue(int(values.size())), CValue(0)});
  int i = 0;
  for (const CValue& v : values) f.Call(be_array_set, {a, CValue(i++), v});
  return a;
}

void Time(const CScriptFrame& f, const char* object, DrawEvent draw) {
  CInstance* self = Instance_Find(int32_t(EndingsWorld_Find(f, object).Real()));
  if (self == nullptr) return;
  for (int32_t i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    draw(self, self);
    g_calls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

std::string Run(bool book) {
  EndingsWorld w;
  w.frames = 15;
  w.answers["scr_hh_get_button_sprite"] = [](const CScriptFrame&) { return CValue(2121); };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    if (!book) {
      EndingsWorld_Make(f, "obj_credits");
      return;
    }
    const CValue meta = EndingsWorld_Find(f, "obj_meta_save_controller");
    EndingsWorld_Set(f, meta, "endings_done", CValue(1));
    EndingsWorld_Set(f, meta, "ending_done", List(f, {CValue(0)}));
    EndingsWorld_Set(f, meta, "ending_hhs", List(f, {CValue(3)}));
    EndingsWorld_Set(f, meta, "ending_hh_id", List(f, {List(f, {CValue(1), CValue(2), CValue(3)})}));
    EndingsWorld_Set(f, meta, "ending_km", List(f, {CValue(512)}));
    EndingsWorld_Set(f, meta, "ending_memories", List(f, {CValue(5)}));
    EndingsWorld_Set(
        f, meta, "ending_memory",
        List(f, {List(f, {CValue("alpha"), CValue("beta"), CValue("gamma"), CValue("delta"), CValue("epsilon")})}));
    EndingsWorld_Make(f, "obj_ending_book");
    Global(env_MX) = CValue(48);
    Global(env_MY) = CValue(94);
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 14) return;
    if (book) {
      Time(f, "obj_ending_book", &qxl_Object_obj_ending_book_Draw_73);
    } else {
      Time(f, "obj_credits", &qxl_Object_obj_credits_Draw_73);
    }
  };
  return EndingsWorld_Run(w);
}

void RunDraw(benchmark::State& state, bool book) {
  Game_Register();
  const double median = Bench_RunMedian(
      state, [book] { return Run(book); }, &g_calls, 200);
  Bench_ReportMedian(state, "call_us", median);
}

void BM_CreditsDrawEnd(benchmark::State& state) { RunDraw(state, false); }
BENCHMARK(BM_CreditsDrawEnd)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
void BM_EndingBookDrawEnd(benchmark::State& state) { RunDraw(state, true); }
BENCHMARK(BM_EndingBookDrawEnd)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
