// A 2,000-glyph page of the fixture's standard font drawn with the library's
// standard text shader on the GL device over Mesa's software rasteriser at
// 512 x 512, as plain text and with every effect on (wave, shake, rainbow,
// wobble, pulse, wheel, jitter, blink, slant, a gradient and a reveal
// fading over three glyphs): the model's submission of its cached page is
// timed apart from rasterisation (waiting for the frame's pixels by reading
// one back), beside the batcher's sprite scenes (bench/gl_batcher.cpp).
// Recorded (RelWithDebInfo, a shared 15-core machine under load), per frame:
// plain 3.7-4.0 ms submit, 2.1-3.0 ms raster; every effect 4.2 ms submit,
// 2.3-2.5 ms raster (the batcher's 1k sprites in the same run: 1.7 ms and
// 2.2 ms). Submission includes the shader's vertex stage, which llvmpipe
// runs as the draw is made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/GLPixelWait.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/View.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuGL.h"
#include "engine/script/datafile/DataFile.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "tests/scriptlibs/text/device_fixture.h"
#include "tests/scriptlibs/text/text_fixture.h"
#include "tools/datafile/DataFileBakeShaders.h"
#include "tools/datafile/DataFileTextShaders.h"

namespace {

constexpr int32_t kSize = 512;
constexpr int32_t kStandardShader = 5;

struct GLTextWorld {
  GLTextWorld() {
    setenv("ENGINE_GPU", "gl", 1);
    text_fixture::StartProgramForBuilds();
    element = text_fixture::RootedValue("bench_gl_element", text_fixture::NewElement());
    CConsoleCapture quiet(PlatformConsole::Debug);
    if (!GR_D3D_Init(0, kSize, kSize, 0) || GpuGL_RendererName(GR_Device()).empty()) return;
    std::vector<DataFileShaderDesc> shaders = DataFileQuillBakeShaders();
    for (const DataFileShaderDesc& d : DataFileQuillTextShaders()) shaders.push_back(d);
    TextDevice_LoadShaders(shaders, &image);
    // Font F (a standard font here) draws every glyph from one white block.
    const CValue surface = CallBuiltin("surface_create", {8, 16});
    CallBuiltin("surface_set_target", {surface});
    CallBuiltin("draw_clear_alpha", {0xFFFFFF, 1});
    CallBuiltin("surface_reset_target", {});
    const CValue sprite = CallBuiltin("sprite_create_from_surface", {surface, 0, 0, 8, 16, false, false, 0, 0});
    CallBuiltin("surface_free", {surface});
    CValue data;
    const CValue name("F");
    RValue* args[] = {const_cast<RValue*>(&name.v)};
    qxl_Script___quill_get_font_data(nullptr, nullptr, &data.v, 1, args);
    const CValue grid = text_fixture::MemberOf(data, "__glyph_data_grid");
    const double last = CallBuiltin("ds_grid_width", {grid}).Real() - 1;
    const auto column = [&](QuillGlyphProperty p, const CValue& v) {
      CallBuiltin("ds_grid_set_region", {grid, 0, int32_t(p), last, int32_t(p), v});
    };
    column(FONT_GLYPH_TEXTURE, CallBuiltin("sprite_get_texture", {sprite, 0}));
    column(FONT_GLYPH_MSDF_PXRANGE, CValue());
    wait = std::make_unique<CGLPixelWait>();
    ready = true;
  }
  CValue element;
  DataFileImage image;
  std::unique_ptr<CGLPixelWait> wait;
  bool ready = false;
};

GLTextWorld& World() {
  static GLTextWorld world;
  return world;
}

void Send(const char* name, std::vector<double> values, bool array = false) {
  const CValue handle = CallBuiltin("shader_get_uniform", {kStandardShader, name});
  if (array) {
    const CValue a = CallBuiltin("array_create", {int32_t(values.size()), 0});
    for (size_t i = 0; i < values.size(); ++i) CallBuiltin("array_set", {a, int32_t(i), values[i]});
    CallBuiltin("shader_set_uniform_f_array", {handle, a});
    return;
  }
  std::vector<CValue> args = {handle};
  for (double v : values) args.push_back(CValue(v));
  CallBuiltin(name[2] == 'i' ? "shader_set_uniform_i" : "shader_set_uniform_f", args);
}

// The uniforms of one frame: the neutral ones, or with the effects' own.
void SendFrame(double time, bool effects) {
  CallBuiltin("shader_set", {kStandardShader});
  Send("u_fTime", {time});
  Send("u_vColourBlend", {1, 1, 1, 1});
  Send("u_fBlinkState", {1});
  Send("u_vGradient", {0, 0, 1, effects ? 0.5 : 0});
  Send("u_aDataFields",
       {4, 50, 0.2, 2, 0.4, 0.5, 0.01, 40, 0.15, 0.4, 0.1, 1, 0.5, 0.2, 0.5, 180, 255, 0.7, 1.2, 0.4, 0.25}, true);
  Send("u_iTypewriterMethod", {effects ? 1.0 : 0.0});
  Send("u_fTypewriterSmoothness", {3});
  Send("u_fTypewriterWindowArray", {2000, 1997, 0, 0, 0, 0}, true);
  Send("u_vTypewriterStartScale", {1, 1});
  Send("u_fTypewriterAlphaDuration", {1});
  CallBuiltin("shader_reset", {});
}

void TextPage(benchmark::State& state, bool effects) {
  GLTextWorld& world = World();
  if (!world.ready) {
    state.SkipWithError("no GL device");
    return;
  }
  std::string text = effects ? "[wave][shake][rainbow][wobble][pulse][wheel][jitter][blink][slant]" : "";
  for (int32_t i = 0; i < 250; ++i) text += "abcdefgh ";
  text_fixture::SetMember(world.element, "__text", text.c_str());
  text_fixture::SetMember(world.element, "__wrap_apply", true);
  text_fixture::SetMember(world.element, "__wrap_max_width", kSize - 12);
  text_fixture::SetMember(world.element, "__freeze", true);
  const std::string name = std::string("bench_gl_page_") + (effects ? "effects" : "plain");
  const CValue model = text_fixture::RootedValue(
      name.c_str(),
      CallBuiltin("@@NewQXLObject@@", {CValue(qxl_id___quill_class_model.id), world.element, CValue(name.c_str())}));
  CInstance* self = Script_Instance(model.Obj());
  const CValue page(0), feather(1), once(false);
  RValue* args[] = {const_cast<RValue*>(&page.v), const_cast<RValue*>(&feather.v), const_cast<RValue*>(&once.v)};
  CValue ignored;
  using Clock = std::chrono::steady_clock;
  double submit = 0, raster = 0, time = 0;
  for (auto _ : state) {
    GR_SetView(0, 0, float(kSize), float(kSize), 0);
    GR_SetViewport(0, 0, kSize, kSize);
    GR_ClearTargets(0xFF000000u, 1.0f, 0, 7);
    const Clock::time_point start = Clock::now();
    SendFrame(time, effects);
    CallBuiltin("matrix_set", {2, CallBuiltin("matrix_build", {6, 6, 0, 0, 0, 0, 1, 1, 1})});
    qxl_Script___quill_class_model___submit(self, nullptr, &ignored.v, 3, args);
    VertexBuilder_Flush();
    const Clock::time_point submitted = Clock::now();
    world.wait->WaitForBackBuffer();
    const Clock::time_point done = Clock::now();
    VertexBuilder_EndFrame();
    submit += std::chrono::duration<double, std::micro>(submitted - start).count();
    raster += std::chrono::duration<double, std::micro>(done - submitted).count();
    time += 1;
  }
  const double frames = double(state.iterations());
  state.counters["submit_us_per_frame"] = submit / frames;
  state.counters["raster_us_per_frame"] = raster / frames;
  state.counters["glyphs"] = 2000;
  CallBuiltin("matrix_set", {2, CallBuiltin("matrix_build_identity", {})});
  qxl_Script___quill_class_model___flush(self, nullptr, &ignored.v, 0, nullptr);
}

void BM_GLTextPagePlain(benchmark::State& state) { TextPage(state, false); }
void BM_GLTextPageEveryEffect(benchmark::State& state) { TextPage(state, true); }
BENCHMARK(BM_GLTextPagePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLTextPageEveryEffect)->Unit(benchmark::kMillisecond);

}  // namespace
