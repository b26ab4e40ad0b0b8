// The typist's tick typing in a 1,000-character page at speed 10 (ten
// positions a tick at 60 frames per second), with a user event every 50
// characters: each tick fetches ten positions' events, runs the per
// position stack and, every fifth tick, one event. Nanoseconds per handled
// position; the page starts over (untimed) once it is typed. A 100-character
// page beside it shows what grows with the text: each position's event
// fetch goes through the element's model fetch, which hashes the model's
// whole cache key, text included.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/Variable.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/typist/TypistRecord.h"
#include "scriptlibs/text/typist/TypistScripts.h"
#include "tests/scriptlibs/text/text_fixture.h"

namespace {

constexpr int32_t kEventEvery = 50;

CValue Run(ScriptFunction script, const std::vector<CValue>& args = {}) { return TextLib_RunScript(script, args); }

// record.method(args), the member read at every call as compiled code does.
CValue CallMethod(const CValue& record, const char* method, std::initializer_list<CValue> arguments = {}) {
  CValue callee = CVarRef(record.Obj(), Variable_FindId(method)).Get();
  std::vector<RValue*> args;
  for (const CValue& a : arguments) args.push_back(const_cast<RValue*>(&a.v));
  CValue result;
  Method_Call(Script_Instance(record.Obj()), nullptr, &result.v, int32_t(args.size()), &callee.v, args.data());
  return result;
}

RValue* Event(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

void StartOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  BuiltinVariable_Init();
  text_fixture::StartProgramForBuilds();
  BuiltinVariable_Hooks.deltaTime = [] { return 16666.0; };
  text_fixture::SetMember(Run(qxl_Script___quill_get_state), "__default_font", "F");
  Run(qxl_Script___quill_typewrite_events_map_initialize);
  Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("ds_map_set"),
                     {Run(qxl_Script___quill_get_typewriter_events_map), "evt", CValue::Method(&Event, nullptr)});
}

struct TypistWorld {
  explicit TypistWorld(int32_t characters) {
    StartOnce();
    state = Run(qxl_Script___quill_get_state);
    std::string text;
    for (int32_t i = 0; i < characters; ++i) {
      if (i > 0 && i % kEventEvery == 0) text += "[evt]";
      text += char('a' + i % 26);
    }
    const std::string root = "bench_typist_" + std::to_string(characters);
    element = text_fixture::RootedValue((root + "_element").c_str(), Run(qxl_Script_quill, {text.c_str()}));
    CallMethod(element, "__get_model", {true});
    typist = text_fixture::RootedValue((root + "_typist").c_str(), Run(qxl_Script_quill_typist));
    CallMethod(typist, "in", {10, 0});
    CallMethod(typist, "execution_scope", {text_fixture::RootedValue((root + "_scope").c_str(), CValue::NewStruct())});
  }
  double LastCharacter() const { return text_fixture::MemberOf(typist, "__last_character").Real(); }
  CValue state, element, typist;
};

TypistWorld& World(int32_t characters) {
  static std::map<int32_t, TypistWorld> worlds;
  auto it = worlds.find(characters);
  if (it == worlds.end()) it = worlds.emplace(characters, TypistWorld(characters)).first;
  return it->second;
}

void BM_TypistTick(benchmark::State& bench) {
  const int32_t characters = int32_t(bench.range(0));
  TypistWorld& w = World(characters);
  const CValue none;
  double handled = 0;
  double frame = text_fixture::MemberOf(w.state, "__frames").Real();
  for (auto _ : bench) {
    const double before = w.LastCharacter();
    text_fixture::SetMember(w.state, "__frames", ++frame);
    CallMethod(w.typist, "__tick", {w.element, none});
    const double after = w.LastCharacter();
    handled += after - before;
    if (after > characters) {
      bench.PauseTiming();
      CallMethod(w.typist, "reset");
      bench.ResumeTiming();
    }
  }
  bench.counters["ns_per_position"] =
      benchmark::Counter(handled * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  bench.counters["positions_per_tick"] = handled / double(bench.iterations());
}
BENCHMARK(BM_TypistTick)->Arg(1000)->Arg(100)->Unit(benchmark::kNanosecond);

}  // namespace
