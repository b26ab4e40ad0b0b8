// The text generator's markup parser over a 1,000-character paragraph of
// game text with formatting tags (colours, an effect, a style, a scale
// change, a macro-free reset) in the fixture fonts: nanoseconds per glyph
// row written, the paragraph parsed afresh each iteration as a model build
// does it. The goal is under 2 microseconds a glyph. Shaping: 1,000
// characters of Arabic and of Thai parsed the same way; the Devanagari step
// over the rows a 1,000-character Devanagari text parses into (the parse
// itself untimed), per glyph it is given. Words and their directions
// (steps 4 and 5) over 1,000 characters of Latin and Hebrew, per glyph.
// Layout (steps 4 to 8: words, directions, lines, pages, positions) over a
// 1,000-character paragraph wrapped at 300 pixels, per glyph (the goal is
// under 3 microseconds a glyph), and the same paragraph fitted to a box
// that takes the scale search all seven passes. A whole build (all ten
// steps, vertex buffers included) of the wrapped paragraph, per glyph (the
// goal is under 10 microseconds a glyph); and the draw of a cached model
// whose page holds two textures on the recording device, at 100 and 1,000
// glyphs: two submits whatever the glyph count.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "engine/graphics/Display.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/script/datafile/DataFile.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "tests/scriptlibs/text/device_fixture.h"
#include "tests/scriptlibs/text/text_fixture.h"
#include "tools/datafile/DataFileBakeShaders.h"
#include "tools/datafile/DataFileTextShaders.h"

namespace {

struct GeneratorWorld {
  GeneratorWorld() {
    text_fixture::StartProgramForBuilds();
    element = text_fixture::RootedValue("bench_element", text_fixture::NewElement());
    model = text_fixture::RootedValue("bench_model", CValue::NewStruct());
  }
  CValue element;
  CValue model;
};

GeneratorWorld& World() {
  static GeneratorWorld world;
  return world;
}

// 1,000 characters of markup, tags included.
std::string Paragraph() {
  const std::string sentence =
      "The [c_lime]van[/c] rolls past the [wave]humming[/wave] pines, and [b]Mara[/b] counts "
      "[scale,1.5]three[/scale] coins for gas. ";
  std::string text;
  while (text.size() + sentence.size() <= 1000) text += sentence;
  text.append(1000 - text.size(), '.');
  return text;
}

// `unit` repeated up to `characters` code points (each unit's characters
// counted one by one).
std::string Repeated(const std::string& unit, int32_t unitCharacters, int32_t characters) {
  std::string text;
  for (int32_t n = 0; n + unitCharacters <= characters; n += unitCharacters) text += unit;
  return text;
}

void ReportPerGlyph(benchmark::State& state, int64_t glyphs) {
  state.counters["glyphs"] = double(glyphs);
  state.counters["time_per_glyph"] =
      benchmark::Counter(double(glyphs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ParseScript(benchmark::State& state, const std::string& text) {
  GeneratorWorld& world = World();
  text_fixture::SetMember(world.element, "__text", text.c_str());
  CValue generatorState;
  qxl_Script___quill_get_generator_state(nullptr, nullptr, &generatorState.v, 0, nullptr);
  int64_t glyphs = 0;
  for (auto _ : state) {
    text_fixture::ParseWith(world.model, world.element);
    glyphs = text_fixture::MemberOf(generatorState, "__glyph_count").Int64Value() - 1;
  }
  ReportPerGlyph(state, glyphs);
}

void BM_ParseParagraph(benchmark::State& state) { ParseScript(state, Paragraph()); }
BENCHMARK(BM_ParseParagraph)->Unit(benchmark::kMicrosecond);

// Joined words with lam-alef, harakat and a shadda: 10 characters a unit.
void BM_ParseArabic(benchmark::State& state) {
  ParseScript(state, Repeated("\u0628\u0644\u0627\u062F \u0628\u064E\u0628\u0651 ", 10, 1000));
}
BENCHMARK(BM_ParseArabic)->Unit(benchmark::kMicrosecond);

// Tones on tall and ordinary bases, sara am, lower vowels: 10 characters a unit.
void BM_ParseThai(benchmark::State& state) {
  ParseScript(state, Repeated("\u0E1B\u0E48\u0E33\u0E01\u0E48\u0E0E\u0E38\u0E01\u0E31 ", 10, 1000));
}
BENCHMARK(BM_ParseThai)->Unit(benchmark::kMicrosecond);

// Conjuncts, the short-i sign, a repha and a three-glyph letter: 10 characters a unit.
void BM_DevanagariStep(benchmark::State& state) {
  GeneratorWorld& world = World();
  const std::string text = Repeated("\u0915\u094D\u0937\u093F \u0930\u094D\u0915\u0940\u0913 ", 10, 1000);
  text_fixture::SetMember(world.element, "__text", text.c_str());
  CValue generatorState;
  qxl_Script___quill_get_generator_state(nullptr, nullptr, &generatorState.v, 0, nullptr);
  int64_t glyphs = 0;
  CValue ignored;
  for (auto _ : state) {
    state.PauseTiming();
    text_fixture::ParseWith(world.model, world.element);
    glyphs = text_fixture::MemberOf(generatorState, "__glyph_count").Int64Value() - 1;
    // The rows are drawn from the Krutidev-flagged font, as a Krutidev text's would be.
    Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("ds_grid_set"),
                       {text_fixture::MemberOf(generatorState, "__control_grid"), 0, CONTROL_DATA, "K"});
    state.ResumeTiming();
    qxl_Script___quill_gen_3_devanagari(Script_Instance(world.model.Obj()), nullptr, &ignored.v, 0, nullptr);
  }
  ReportPerGlyph(state, glyphs);
}
BENCHMARK(BM_DevanagariStep)->Unit(benchmark::kMicrosecond);

// `steps` timed over the rows an untimed `prepare` leaves each iteration
// (the parse, or limits and parse), per glyph.
void TimeSteps(benchmark::State& state, void (*prepare)(const CValue&, const CValue&),
               std::initializer_list<ScriptFunction> steps) {
  GeneratorWorld& world = World();
  CValue generatorState;
  qxl_Script___quill_get_generator_state(nullptr, nullptr, &generatorState.v, 0, nullptr);
  int64_t glyphs = 0;
  CValue ignored;
  CInstance* self = Script_Instance(world.model.Obj());
  for (auto _ : state) {
    state.PauseTiming();
    prepare(world.model, world.element);
    glyphs = text_fixture::MemberOf(generatorState, "__glyph_count").Int64Value() - 1;
    state.ResumeTiming();
    for (ScriptFunction step : steps) step(self, nullptr, &ignored.v, 0, nullptr);
  }
  ReportPerGlyph(state, glyphs);
}

// Words and their directions over a paragraph of Latin and Hebrew words
// with punctuation (the parse untimed): 10 characters a unit.
void BM_WordsAndDirections(benchmark::State& state) {
  const std::string text = Repeated("ab \u05D0\u05D1\u05D0, cd ", 10, 1000);
  text_fixture::SetMember(World().element, "__text", text.c_str());
  TimeSteps(state, [](const CValue& model, const CValue& element) { text_fixture::ParseWith(model, element); },
            {&qxl_Script___quill_gen_4_build_words, &qxl_Script___quill_gen_5_finalize_bidi});
}
BENCHMARK(BM_WordsAndDirections)->Unit(benchmark::kMicrosecond);

// Steps 4 to 8 after an untimed build of steps 1 to 3 (limits, parse).
void LayoutSteps(benchmark::State& state, double width, double height, bool fit) {
  GeneratorWorld& world = World();
  const std::string text = Repeated("The van rolls past tall pines, Mara counts coins. ", 50, 1000);
  const std::pair<const char*, CValue> settings[] = {
      {"__text", text.c_str()},      {"__wrap_apply", true},   {"__wrap_max_width", width},
      {"__wrap_max_height", height}, {"__wrap_no_pages", fit}, {"__wrap_max_scale", 1},
  };
  for (const auto& [name, value] : settings) text_fixture::SetMember(world.element, name, value);
  TimeSteps(state, &text_fixture::BuildSteps,
            {&qxl_Script___quill_gen_4_build_words, &qxl_Script___quill_gen_5_finalize_bidi,
             &qxl_Script___quill_gen_6_build_lines, &qxl_Script___quill_gen_7_build_pages,
             &qxl_Script___quill_gen_8_position_glyphs});
  CValue generatorState;
  qxl_Script___quill_get_generator_state(nullptr, nullptr, &generatorState.v, 0, nullptr);
  state.counters["lines"] = text_fixture::MemberOf(generatorState, "__line_count").Real();
  state.counters["fit_scale"] = text_fixture::MemberOf(world.model, "__fit_scale").Real();
}

void BM_LayoutWrapped(benchmark::State& state) { LayoutSteps(state, 300, -1, false); }
BENCHMARK(BM_LayoutWrapped)->Unit(benchmark::kMicrosecond);

// A box 300 by 200: scales 1, 0.5, 0.75, 0.875, 0.8125, 0.84375, then 0.8125 again.
void BM_LayoutFitted(benchmark::State& state) { LayoutSteps(state, 300, 200, true); }
BENCHMARK(BM_LayoutFitted)->Unit(benchmark::kMicrosecond);

// Steps 1 to 10 of the wrapped paragraph; the model's pages are flushed
// (untimed) after each build.
void BM_WholeBuild(benchmark::State& state) {
  GeneratorWorld& world = World();
  const std::string text = Repeated("The van rolls past tall pines, Mara counts coins. ", 50, 1000);
  const std::pair<const char*, CValue> settings[] = {
      {"__text", text.c_str()},  {"__wrap_apply", true},     {"__wrap_max_width", 300},
      {"__wrap_max_height", -1}, {"__wrap_no_pages", false},
  };
  for (const auto& [name, value] : settings) text_fixture::SetMember(world.element, name, value);
  CValue generatorState;
  qxl_Script___quill_get_generator_state(nullptr, nullptr, &generatorState.v, 0, nullptr);
  CInstance* self = Script_Instance(world.model.Obj());
  int64_t glyphs = 0;
  CValue ignored;
  for (auto _ : state) {
    text_fixture::BuildModelSteps(world.model, world.element);
    state.PauseTiming();
    glyphs = text_fixture::MemberOf(generatorState, "__glyph_count").Int64Value() - 1;
    qxl_Script___quill_class_model___reset(self, nullptr, &ignored.v, 0, nullptr);
    state.ResumeTiming();
  }
  ReportPerGlyph(state, glyphs);
}
BENCHMARK(BM_WholeBuild)->Unit(benchmark::kMicrosecond);

// A started recording device with the library's shaders; fonts F (MSDF)
// and F-Bold (standard) drawing from two real textures.
struct DrawWorld {
  DrawWorld() {
    World();
    CConsoleCapture quiet(PlatformConsole::Debug);
    GR_D3D_Init(0, 64, 64, 0);
    std::vector<DataFileShaderDesc> shaders = DataFileQuillBakeShaders();
    for (const DataFileShaderDesc& d : DataFileQuillTextShaders()) shaders.push_back(d);
    TextDevice_LoadShaders(shaders, &image);
    Start_Frame();
    for (const char* font : {"F", "F-Bold"}) {
      const CValue surface = CallBuiltin("surface_create", {64, 64});
      const CValue sprite = CallBuiltin("sprite_create_from_surface", {surface, 0, 0, 64, 64, false, false, 0, 0});
      CallBuiltin("surface_free", {surface});
      const CValue texture = CallBuiltin("sprite_get_texture", {sprite, 0});
      CValue data;
      const CValue name(font);
      RValue* args[] = {const_cast<RValue*>(&name.v)};
      qxl_Script___quill_get_font_data(nullptr, nullptr, &data.v, 1, args);
      const CValue grid = text_fixture::MemberOf(data, "__glyph_data_grid");
      const double last = CallBuiltin("ds_grid_width", {grid}).Real() - 1;
      CallBuiltin("ds_grid_set_region",
                  {grid, 0, int32_t(FONT_GLYPH_TEXTURE), last, int32_t(FONT_GLYPH_TEXTURE), texture});
      if (font[1] != 0)
        CallBuiltin("ds_grid_set_region",
                    {grid, 0, int32_t(FONT_GLYPH_MSDF_PXRANGE), last, int32_t(FONT_GLYPH_MSDF_PXRANGE), CValue()});
    }
  }
  DataFileImage image;
};

// The cached model of `glyphs` glyphs, half in each font, frozen; its
// first page drawn each iteration.
void BM_DrawCachedModel(benchmark::State& state) {
  static DrawWorld draw;
  GeneratorWorld& world = World();
  std::string text;
  for (int64_t i = 0; i < state.range(0) / 10; ++i) text += "abcde[F-Bold]abcde[/font]";
  text_fixture::SetMember(world.element, "__text", text.c_str());
  text_fixture::SetMember(world.element, "__wrap_apply", false);
  text_fixture::SetMember(world.element, "__freeze", true);
  const std::string name = "bench_draw_" + std::to_string(state.range(0));
  const CValue model = text_fixture::RootedValue(
      name.c_str(),
      CallBuiltin("@@NewQXLObject@@", {CValue(qxl_id___quill_class_model.id), world.element, CValue(name.c_str())}));
  text_fixture::SetMember(world.element, "__freeze", false);
  auto* recorder = static_cast<CGpuRecordingDevice*>(GR_Device());
  CInstance* self = Script_Instance(model.Obj());
  const CValue page(0), feather(1), once(false);
  RValue* args[] = {const_cast<RValue*>(&page.v), const_cast<RValue*>(&feather.v), const_cast<RValue*>(&once.v)};
  CValue ignored;
  size_t submits = 0;
  int64_t n = 0;
  for (auto _ : state) {
    qxl_Script___quill_class_model___submit(self, nullptr, &ignored.v, 3, args);
    if (++n % 256 == 0) {
      state.PauseTiming();
      VertexBuilder_Flush();
      submits = recorder->Draws().size() / 256;
      recorder->ClearRecording();
      state.ResumeTiming();
    }
  }
  state.counters["submits"] = double(submits);
  qxl_Script___quill_class_model___flush(self, nullptr, &ignored.v, 0, nullptr);
}
BENCHMARK(BM_DrawCachedModel)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
