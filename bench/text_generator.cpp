// The text generator's markup parser over a 1,000-character paragraph of
// game text with formatting tags (colours, an effect, a style, a scale
// change, a macro-free reset) in the fixture fonts: nanoseconds per glyph
// row written, the paragraph parsed afresh each iteration as a model build
// does it. The goal is under 2 microseconds a glyph.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/scriptlibs/text/text_fixture.h"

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

void BM_ParseParagraph(benchmark::State& state) {
  GeneratorWorld& world = World();
  const std::string text = Paragraph();
  text_fixture::SetMember(world.element, "__text", text.c_str());
  CValue generatorState;
  qxl_Script___quill_get_generator_state(nullptr, nullptr, &generatorState.v, 0, nullptr);
  int64_t glyphs = 0;
  for (auto _ : state) {
    text_fixture::ParseWith(world.model, world.element);
    glyphs = text_fixture::MemberOf(generatorState, "__glyph_count").Int64Value() - 1;
  }
  state.counters["glyphs"] = double(glyphs);
  state.counters["time_per_glyph"] =
      benchmark::Counter(double(glyphs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace
