// Text elements on the path every drawn text takes each frame: `quill`
// finding the cached element of a text and its unique id, then the
// element's model fetch finding the cached model, for 1,000 texts a frame
// (nanoseconds per text); and the rebuild of the model cache key of one
// 200-character text after a layout setting changed (the model itself
// cached, so the fetch builds nothing). Geometry: the element matrix and
// the bounding-box update with clean caches (two flag tests each) against
// a rebuild, and region detection over 20 regions of a still element.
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

CValue Run(ScriptFunction script, const std::vector<CValue>& args) { return TextLib_RunScript(script, args); }

// element.method(argument), the member read at every call as compiled code does.
CValue CallMethod(const CValue& element, int32_t method, std::initializer_list<CValue> arguments) {
  CValue callee = CVarRef(element.Obj(), method).Get();
  RValue* args[4] = {};
  int32_t n = 0;
  for (const CValue& a : arguments) args[n++] = const_cast<RValue*>(&a.v);
  CValue result;
  Method_Call(Script_Instance(element.Obj()), nullptr, &result.v, n, &callee.v, args);
  return result;
}
CValue CallMethod(const CValue& element, int32_t method, const CValue& argument) {
  return CallMethod(element, method, {argument});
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

namespace {

struct GeometryElement {
  GeometryElement() {
    ElementWorld& world = World();
    element = Run(qxl_Script_quill, {CValue("Geometry of a still element"), CValue()});
    model = CallMethod(element, world.getModel, CValue(true));
    updateMatrix = Variable_FindId("__update_matrix");
    updateBox = Variable_FindId("__update_bbox_matrix");
    regionDetect = Variable_FindId("region_detect");
    // Twenty one-box regions on page 0, none under the pointer.
    const CValue page = CVarRef(model.Obj(), Variable_FindId("__pages_array")).Get()[0];
    const CValue regions = CVarRef(page.Obj(), Variable_FindId("__region_array")).Get();
    for (int32_t i = 0; i < 20; ++i) {
      CValue region = CValue::NewStruct();
      text_fixture::SetMember(region, "__name", ("r" + std::to_string(i)).c_str());
      CValue box = CValue::NewStruct();
      for (const char* edge : {"__x1", "__y1"}) text_fixture::SetMember(box, edge, i * 10);
      for (const char* edge : {"__x2", "__y2"}) text_fixture::SetMember(box, edge, i * 10 + 5);
      text_fixture::SetMember(region, "__bbox_array",
                              Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("array_create"), {1, box}));
      Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("array_push"), {regions, region});
    }
    text_fixture::RootedValue("bench_geometry_element", element);
  }
  CValue element, model;
  int32_t updateMatrix = -1, updateBox = -1, regionDetect = -1;
};

GeometryElement& Geometry() {
  static GeometryElement geometry;
  return geometry;
}

void BM_UpdateMatrix(benchmark::State& state) {
  GeometryElement& g = Geometry();
  const CValue x(100), y(50);
  const bool rebuild = state.range(0) != 0;
  for (auto _ : state) {
    if (rebuild) text_fixture::SetMember(g.element, "__matrix_dirty", true);
    benchmark::DoNotOptimize(CallMethod(g.element, g.updateMatrix, {g.model, x, y}));
  }
  state.SetLabel(rebuild ? "rebuilt" : "clean");
}
BENCHMARK(BM_UpdateMatrix)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

void BM_UpdateBboxMatrix(benchmark::State& state) {
  GeometryElement& g = Geometry();
  const bool rebuild = state.range(0) != 0;
  if (state.range(0) == 2) CallMethod(g.element, Variable_FindId("transform"), {CValue(2), CValue(2), CValue(30)});
  for (auto _ : state) {
    if (rebuild) text_fixture::SetMember(g.element, "__bbox_dirty", true);
    benchmark::DoNotOptimize(CallMethod(g.element, g.updateBox, {}));
  }
  if (state.range(0) == 2) CallMethod(g.element, Variable_FindId("transform"), {CValue(1), CValue(1), CValue(0)});
  state.SetLabel(state.range(0) == 0 ? "clean" : state.range(0) == 1 ? "rebuilt" : "rebuilt, turned");
}
BENCHMARK(BM_UpdateBboxMatrix)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kNanosecond);

void BM_RegionDetectStill(benchmark::State& state) {
  GeometryElement& g = Geometry();
  const CValue ex(100), ey(50), px(1000), py(1000);
  for (auto _ : state) benchmark::DoNotOptimize(CallMethod(g.element, g.regionDetect, {ex, ey, px, py}));
}
BENCHMARK(BM_RegionDetectStill)->Unit(benchmark::kMicrosecond);

}  // namespace
