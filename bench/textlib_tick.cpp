// The text library's per-frame tick over caches of n entries in each of its
// four lists (cached elements, element names, model names, vertex-buffer
// entries), every entry alive and recently drawn, so nothing is deleted and
// each tick examines max(3, ceil(sqrt(n))) entries of each list.
// Nanoseconds per tick, and per tick divided by sqrt(n): the second stays
// level from 100 to 10,000 entries when the work grows with the root.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/script/builtins/BuiltinVariables.h"
#include "scriptlibs/text/system/TextLib.h"
#include "tests/scriptlibs/text/text_fixture.h"

namespace {

CValue Run(ScriptFunction script, const std::vector<CValue>& args = {}) { return TextLib_RunScript(script, args); }

// A built-in by name, its index looked up once (the search costs more than the set-up's calls).
CValue Builtin(const char* name, CArgs args) {
  static std::map<std::string, int32_t> indices;
  auto it = indices.find(name);
  if (it == indices.end()) it = indices.emplace(name, BuiltinFunction_IndexOf(name)).first;
  return Script_CallBuiltin(nullptr, nullptr, it->second, args);
}

struct TickWorld {
  TickWorld() {
    BuiltinVariable_Init();
    text_fixture::StartProgramForBuilds();
    alive = text_fixture::RootedValue("bench_tick_alive", CValue::NewStruct());
  }
  // Every list emptied, then n live entries in each.
  void Fill(int32_t n) const {
    const CValue cache = Run(qxl_Script___quill_get_cache_state);
    const auto member = [&](const char* name) { return text_fixture::MemberOf(cache, name); };
    for (const char* list :
         {"__ecache_array", "__ecache_name_array", "__mcache_name_array", "__gc_vbuff_refs", "__gc_vbuff_ids"})
      Builtin("array_resize", {member(list), CValue(0)});
    for (int32_t i = 0; i < n; ++i) {
      const CValue name(("text " + std::to_string(i) + ":default").c_str());
      CValue element = CValue::NewStruct();
      text_fixture::SetMember(element, "__last_drawn", 1e15);
      text_fixture::SetMember(element, "__cache_name", name);
      Builtin("array_push", {member("__ecache_array"), element});
      for (const char* prefix : {"__ecache", "__mcache"}) {
        Builtin("array_push", {member((std::string(prefix) + "_name_array").c_str()), name});
        Builtin("variable_struct_set",
                {member((std::string(prefix) + "_dict").c_str()), name, Builtin("weak_ref_create", {alive})});
      }
      Builtin("array_push", {member("__gc_vbuff_refs"), Builtin("weak_ref_create", {alive})});
      Builtin("array_push", {member("__gc_vbuff_ids"), CValue(-1)});
    }
  }
  CValue alive;
};

TickWorld& World() {
  static TickWorld world;
  return world;
}

void BM_Tick(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  World().Fill(n);
  for (auto _ : state) Run(qxl_Script___quill_tick);
  state.counters["ns_per_tick"] =
      benchmark::Counter(1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["ns_per_tick_per_root_n"] = benchmark::Counter(
      1e-9 * std::sqrt(double(n)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Tick)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kNanosecond);

}  // namespace
