// Text elements on the path every drawn text takes each frame: `quill`
// finding the cached element of a text and its unique id, then the
// element's model fetch finding the cached model, for 1,000 texts a frame
// (nanoseconds per text); and the rebuild of the model cache key of one
// 200-character text after a layout setting changed (the model itself
// cached, so the fetch builds nothing).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/Variable.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/typist/TypistScripts.h"
#include "tests/scriptlibs/text/text_fixture.h"

namespace {

constexpr int32_t kTexts = 1000;

CValue Run(ScriptFunction script, std::initializer_list<CValue> args) {
  std::vector<RValue*> pointers;
  for (const CValue& a : args) pointers.push_back(const_cast<RValue*>(&a.v));
  CValue result;
  script(nullptr, nullptr, &result.v, int32_t(pointers.size()), pointers.data());
  return result;
}

// element.method(argument), the member read at every call as compiled code does.
CValue CallMethod(const CValue& element, int32_t method, const CValue& argument) {
  CValue callee = CVarRef(element.Obj(), method).Get();
  RValue* args[] = {const_cast<RValue*>(&argument.v)};
  CValue result;
  Method_Call(Script_Instance(element.Obj()), nullptr, &result.v, 1, &callee.v, args);
  return result;
}

struct ElementWorld {
  ElementWorld() {
    BuiltinVariable_Init();
    text_fixture::StartProgramForBuilds();
    text_fixture::SetMember(Run(qxl_Script___quill_get_state, {}), "__default_font", "F");
    getModel = Variable_FindId("__get_model");
    for (int32_t i = 0; i < kTexts; ++i) {
      texts.emplace_back(("Mile " + std::to_string(i) + ": the van hums past the pines").c_str());
      ids.emplace_back(i % 7);
    }
    // Every element and model made and cached before the timing.
    for (int32_t i = 0; i < kTexts; ++i) CallMethod(Run(qxl_Script_quill, {texts[i], ids[i]}), getModel, true);
  }
  std::vector<CValue> texts;
  std::vector<CValue> ids;
  int32_t getModel = -1;
};

ElementWorld& World() {
  static ElementWorld world;
  return world;
}

void BM_QuillAndModelCacheHits(benchmark::State& state) {
  ElementWorld& world = World();
  const CValue yes(true);
  for (auto _ : state) {
    for (int32_t i = 0; i < kTexts; ++i) {
      const CValue element = Run(qxl_Script_quill, {world.texts[i], world.ids[i]});
      benchmark::DoNotOptimize(CallMethod(element, world.getModel, yes));
    }
  }
  state.counters["time_per_text"] =
      benchmark::Counter(double(kTexts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QuillAndModelCacheHits)->Unit(benchmark::kMicrosecond);

// The two halves apart: the entry's lookup, and the model fetch of a held element.
void BM_QuillCacheHits(benchmark::State& state) {
  ElementWorld& world = World();
  for (auto _ : state) {
    for (int32_t i = 0; i < kTexts; ++i)
      benchmark::DoNotOptimize(Run(qxl_Script_quill, {world.texts[i], world.ids[i]}));
  }
  state.counters["time_per_text"] =
      benchmark::Counter(double(kTexts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QuillCacheHits)->Unit(benchmark::kMicrosecond);

void BM_ModelCacheHits(benchmark::State& state) {
  ElementWorld& world = World();
  std::vector<CValue> elements;
  for (int32_t i = 0; i < kTexts; ++i) elements.push_back(Run(qxl_Script_quill, {world.texts[i], world.ids[i]}));
  const CValue yes(true);
  for (auto _ : state) {
    for (const CValue& element : elements) benchmark::DoNotOptimize(CallMethod(element, world.getModel, yes));
  }
  state.counters["time_per_text"] =
      benchmark::Counter(double(kTexts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModelCacheHits)->Unit(benchmark::kMicrosecond);

void BM_KeyRebuild200(benchmark::State& state) {
  ElementWorld& world = World();
  const std::string text(200, 'k');
  const CValue element = Run(qxl_Script_quill, {CValue(text.c_str()), CValue()});
  const CValue yes(true);
  CallMethod(element, world.getModel, yes);
  const CValue dirty(true);
  for (auto _ : state) {
    text_fixture::SetMember(element, "__model_cache_name_dirty", dirty);
    benchmark::DoNotOptimize(CallMethod(element, world.getModel, yes));
  }
}
BENCHMARK(BM_KeyRebuild200)->Unit(benchmark::kNanosecond);

}  // namespace
