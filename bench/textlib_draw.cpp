// Drawing 1,000 cached text elements a frame on the recording device with
// stand-in text shaders as assets 4 and 5: plain standard-font text, and
// text with every optional effect (gradient, skew, flash, region, curve,
// reveal, MSDF shadow and border) in both fonts. Nanoseconds per element,
// and the uniform writes a frame (counted in one frame before the timing).
// The pages' vertex submits are counted, not sent: the fixture fonts have no
// textures in this world, and the element's side of a draw is what is timed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/View.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Variable.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/typist/TypistScripts.h"
#include "tests/scriptlibs/text/device_fixture.h"
#include "tests/scriptlibs/text/text_fixture.h"
#include "tools/datafile/DataFileBakeShaders.h"

namespace {

constexpr int32_t kElements = 1000;

CValue Run(ScriptFunction script, const std::vector<CValue>& args = {}) { return TextLib_RunScript(script, args); }

CValue CallMethod(const CValue& record, int32_t method, std::initializer_list<CValue> arguments) {
  CValue callee = CVarRef(record.Obj(), method).Get();
  std::vector<RValue*> args;
  for (const CValue& a : arguments) args.push_back(const_cast<RValue*>(&a.v));
  CValue result;
  Method_Call(Script_Instance(record.Obj()), nullptr, &result.v, int32_t(args.size()), &callee.v, args.data());
  return result;
}
CValue Builtin(const char* name, CArgs args) {
  return Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf(name), args);
}

// Uniform writes, counted by wrappers around the three setters.
int64_t g_writes = 0;
NativeFunction g_originals[3] = {};
template <int I>
void Counted(RValue* r, CInstance* s, CInstance* o, int32_t argc, RValue* args) {
  ++g_writes;
  g_originals[I](r, s, o, argc, args);
}
const char* const kSetters[3] = {"shader_set_uniform_f", "shader_set_uniform_i", "shader_set_uniform_f_array"};
int64_t g_submits = 0;
void CountedSubmit(RValue*, CInstance*, CInstance*, int32_t, RValue*) { ++g_submits; }

struct DrawWorld {
  DrawWorld() {
    BuiltinVariable_Init();
    text_fixture::StartProgramForBuilds();
    text_fixture::SetMember(Run(qxl_Script___quill_get_state), "__default_font", "F");
    GR_D3D_Init(0, TextDeviceScope::kBackBuffer, TextDeviceScope::kBackBuffer, 0);
    GR_SetView(0, 0, float(TextDeviceScope::kBackBuffer), float(TextDeviceScope::kBackBuffer), 0);
    std::vector<DataFileShaderDesc> shaders = DataFileQuillBakeShaders();
    for (const DataFileShaderDesc& s : TextDeviceScope::StandInTextShaders()) shaders.push_back(s);
    TextDevice_LoadShaders(shaders, &image);
    Start_Frame();
    BuiltinFunction_Replace("vertex_submit", &CountedSubmit);
    Run(qxl_Script___quill_get_anim_properties);
    Run(qxl_Script_quill_anim_reset);
    draw = Variable_FindId("draw");
    const int32_t getModel = Variable_FindId("__get_model");
    kept = text_fixture::RootedValue("bench_draw_elements", Builtin("array_create", {0}));
    for (int32_t variant = 0; variant < 2; ++variant) {
      for (int32_t i = 0; i < kElements; ++i) {
        const std::string text = "Mile " + std::to_string(i) + (variant ? " with effects" : " plain");
        const CValue element = Run(qxl_Script_quill, {CValue(text.c_str()), CValue()});
        const CValue model = CallMethod(element, getModel, {CValue(true)});
        text_fixture::SetMember(model, "__uses_standard_font", true);
        text_fixture::SetMember(model, "__uses_msdf_font", variant == 1);
        if (variant == 1) {
          text_fixture::SetMember(element, "__gradient_alpha", 0.5);
          text_fixture::SetMember(element, "__skew_x", 0.2);
          text_fixture::SetMember(element, "__flash_alpha", 0.25);
          text_fixture::SetMember(element, "__region_blend", 0.5);
          text_fixture::SetMember(element, "__bezier_using", true);
          text_fixture::SetMember(element, "__tw_reveal", 5);
          text_fixture::SetMember(element, "__msdf_shadow_alpha", 0.5);
          text_fixture::SetMember(element, "__msdf_border_thickness", 1);
        }
        Builtin("array_push", {kept, element});
        elements[variant].push_back(element);
      }
    }
  }
  // One library frame: the counter moves on, then every element draws.
  void Frame(int32_t variant) {
    const CValue state = Run(qxl_Script___quill_get_state);
    text_fixture::SetMember(state, "__frames", text_fixture::MemberOf(state, "__frames").Real() + 1);
    const CValue x(10), y(20);
    for (const CValue& element : elements[variant]) benchmark::DoNotOptimize(CallMethod(element, draw, {x, y}));
  }
  DataFileImage image;
  CValue kept;
  std::vector<CValue> elements[2];
  int32_t draw = -1;
};

DrawWorld& World() {
  static DrawWorld world;
  return world;
}

void BM_DrawCachedElements(benchmark::State& state) {
  DrawWorld& world = World();
  const int32_t variant = int32_t(state.range(0));
  world.Frame(variant);  // the first frame's one-time uploads and clears
  // One counted frame; the setters are put back before the timing.
  for (int32_t i = 0; i < 3; ++i)
    g_originals[i] = BuiltinFunction_Entry(BuiltinFunction_IndexOf(kSetters[i]))->function;
  BuiltinFunction_Replace(kSetters[0], &Counted<0>);
  BuiltinFunction_Replace(kSetters[1], &Counted<1>);
  BuiltinFunction_Replace(kSetters[2], &Counted<2>);
  g_writes = 0;
  world.Frame(variant);
  const int64_t writes = g_writes;
  for (int32_t i = 0; i < 3; ++i) BuiltinFunction_Replace(kSetters[i], g_originals[i]);
  for (auto _ : state) world.Frame(variant);
  state.counters["time_per_element"] = benchmark::Counter(
      double(kElements), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["writes_per_frame"] = double(writes);
  state.SetLabel(variant ? "every effect, both fonts" : "plain, standard font");
}
BENCHMARK(BM_DrawCachedElements)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
