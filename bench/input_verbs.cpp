// Cost of the input library's verbs per frame: `__clear` and `__tick` of
// 34 verb states (a few of them held, a few analogue, as a frame of play
// gives them), and input_check_pressed of one verb and of a 4-verb array
// (none pressed, so all four are looked up). The library starts for real
// with its players and verb states; the parts of the library it does not
// need here are no-ops.
// Seen on the 2-core build machine (RelWithDebInfo, loaded by other builds):
// about 0.45 us per verb for the frame (value writes included), 0.25 us for
// one pressed check and 0.75 us for the array of four. On a 2.0 GHz 15-core
// machine with every core busy the times swing twofold (0.92-1.8 us per
// verb, 0.63-1.3 us and 2.0-3.8 us for the checks); counted in instructions,
// which load does not move, a verb costs about 2,200 for `__clear` and 3,360
// for `__tick`, one check 3,030 and the array of four 10,600.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/InputLibBench.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace {

constexpr int32_t kVerbCount = 34;

std::string VerbName(int32_t i) { return "verb_" + std::to_string(i); }

}  // namespace

QXL_BUILTIN(array_push);

// The default profiles: kVerbCount basic verbs on every player.
QXL_SCRIPT(bench_input_profiles) {
  const CValue s = f.Call(qxl_Script___input_global);
  for (int32_t i = 0; i < kVerbCount; ++i) {
    const CValue name(VerbName(i).c_str());
    f.Call(fn_array_push, {Var(s, var___basic_verb_array), name});
    f.Call(fn_array_push, {Var(s, var___all_verb_array), name});
  }
  for (int32_t p = 0; p < 4; ++p) {
    const CValue player = Var(s, var___players)[p];
    f.Call(fn_variable_struct_set, {Var(player, var___profiles_dict), "bench", CValue::NewStruct()});
    for (int32_t i = 0; i < kVerbCount; ++i)
      InputLib_CallMethod(f, player, var___verb_ensure, {"bench", VerbName(i).c_str()});
  }
}

namespace {

struct World {
  CValue state;
  std::vector<ZqrObjectBase*> verbs;
  CValue groups;

  World() {
    state = InputBench_Start(&qxl_Script_bench_input_profiles);
    const CValue player = Var(state, var___players)[0];
    groups = Var(player, var___verb_group_state_dict).Get();
    const CValue dict = Var(player, var___verb_state_dict).Get();
    for (int32_t i = 0; i < kVerbCount; ++i) {
      const CValue verb = CallBuiltin("variable_struct_get", {dict, VerbName(i).c_str()});
      verbs.push_back(verb.Obj());
    }
  }

  static CValue Run(ScriptFunction fn, std::vector<CValue> args = {}) { return InputBench_Run(fn, std::move(args)); }
  static CValue CallBuiltin(const char* name, std::vector<CValue> args) {
    return InputBench_CallBuiltin(name, std::move(args));
  }
};

World& EnsureWorld() {
  static World world;
  return world;
}

// One frame of one player: clear every verb, write the sources' values
// (about a third held, the last four analogue), tick every verb.
void BM_VerbStateFrame(benchmark::State& state) {
  World& w = EnsureWorld();
  CValue result;
  CValue active(true);
  RValue* tickArgs[] = {&w.groups.v, &active.v};
  int64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    Var(w.state, var___frame) = double(frame);
    for (ZqrObjectBase* verb : w.verbs)
      qxl_Script___input_class_verb_state__clear(Script_Instance(verb), Script_Instance(GlobalStruct), &result.v, 0,
                                                 nullptr);
    for (int32_t i = 0; i < kVerbCount; ++i) {
      const bool analogue = i >= kVerbCount - 4;
      const double value = ((frame + i) % 8 < 3) ? (analogue ? 0.25 * double((frame + i) % 5) : 1.0) : 0.0;
      Var(w.verbs[size_t(i)], var___value) = value;
      Var(w.verbs[size_t(i)], var___raw) = value;
      Var(w.verbs[size_t(i)], var___raw_analogue) = analogue;
    }
    for (ZqrObjectBase* verb : w.verbs)
      qxl_Script___input_class_verb_state__tick(Script_Instance(verb), Script_Instance(GlobalStruct), &result.v, 2,
                                                tickArgs);
  }
  state.counters["per_verb"] = benchmark::Counter(double(state.iterations()) * kVerbCount,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VerbStateFrame)->Unit(benchmark::kMicrosecond);

void BM_CheckPressedOneVerb(benchmark::State& state) {
  EnsureWorld();
  CValue verb("verb_5");
  for (auto _ : state) benchmark::DoNotOptimize(World::Run(qxl_Script_input_check_pressed, {verb}).v.real);
}
BENCHMARK(BM_CheckPressedOneVerb);

void BM_CheckPressedFourVerbs(benchmark::State& state) {
  EnsureWorld();
  CValue verbs = World::CallBuiltin("array_create", {CValue(4)});
  for (int32_t i = 0; i < 4; ++i) {
    verbs[i] = CValue(VerbName(20 + i).c_str());
    Var(EnsureWorld().verbs[size_t(20 + i)], var___press) = false;
  }
  for (auto _ : state) benchmark::DoNotOptimize(World::Run(qxl_Script_input_check_pressed, {verbs}).v.real);
}
BENCHMARK(BM_CheckPressedFourVerbs);

}  // namespace
