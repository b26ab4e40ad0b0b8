// The glyph cache under the worst load: 2,000 distinct glyphs of a run-time
// font a frame through a 256 x 256 cache texture, so nearly every glyph is
// rendered by FreeType into a reused cell (flushing the batch when the cell
// was drawn from this frame), then drawn as one quad. A second case draws the
// same 64 glyphs again and again, the cached path. The recording device
// keeps resources but records no commands.
// Recorded (RelWithDebInfo, one core of a loaded 8-core machine, DejaVu Sans
// 12 pt, 81 cells): distinct 9.1 ms CPU a frame, 4.5 us a glyph (FreeType's
// rendering dominates); resident 31 ns a glyph.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/RecordingDevice.h"
#include "engine/data/FileRoots.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/platform/FontFolders.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/sprite/SpriteRegister.h"
#include "engine/sprite/TextureTable.h"

namespace {

CFontKvg* BenchFont() {
  Platform_SetFontFolders({"/usr/share/fonts/truetype/dejavu/"});
  CConsoleCapture quiet;
  Font_Init();
  const int32_t saved = BuiltinVars.fontTexturePageSize;
  BuiltinVars.fontTexturePageSize = 256;
  const int32_t index = Font_AddFile("DejaVuSans.ttf", 12, false, false, 32, 127);
  BuiltinVars.fontTexturePageSize = saved;
  return Font_Get(index);
}

void BenchFontEnd() {
  Font_Shutdown();
  Textures_FreeAll();
  Bench_StopRecordingDevice();
}

void DrawGlyphs(CFontKvg* f, const std::vector<uint32_t>& codes) {
  GPUTexture* texture = f->Cache().texture;
  for (uint32_t code : codes) {
    const FontGlyph* g = f->GetGlyph(code, true);
    auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleList, texture, 24, 6));
    for (int k = 0; k < 6; ++k) v[k] = GR_Vertex24{0.0f, 0.0f, 0xFFFFFFFFu, float(g->x), float(g->y), 0.0f};
  }
  VertexBuilder_Flush();
  VertexBuilder_EndFrame();
}

void BM_GlyphCacheDistinct(benchmark::State& state) {
  Sprite_Register();
  if (!Bench_StartRecordingDevice()) {
    state.SkipWithError("no device");
    return;
  }
  CFontKvg* f = BenchFont();
  if (f == nullptr || f->GlyphCount() < 2100) {
    state.SkipWithError("no font");
    BenchFontEnd();
    return;
  }
  std::vector<uint32_t> codes;
  for (int32_t i = 1; i <= 2000; ++i) codes.push_back(f->Glyph(i)->ch);
  for (auto _ : state) DrawGlyphs(f, codes);
  state.counters["glyphs_per_frame"] = double(codes.size());
  state.counters["ns_per_glyph"] =
      benchmark::Counter(double(state.iterations()) * double(codes.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["cells"] = f->Cache().cellCount;
  BenchFontEnd();
}
BENCHMARK(BM_GlyphCacheDistinct)->Unit(benchmark::kMillisecond);

void BM_GlyphCacheResident(benchmark::State& state) {
  Sprite_Register();
  if (!Bench_StartRecordingDevice()) {
    state.SkipWithError("no device");
    return;
  }
  CFontKvg* f = BenchFont();
  if (f == nullptr) {
    state.SkipWithError("no font");
    BenchFontEnd();
    return;
  }
  std::vector<uint32_t> codes;
  for (int i = 0; i < 2000; ++i) codes.push_back(uint32_t('A' + i % 58));
  for (auto _ : state) DrawGlyphs(f, codes);
  state.counters["ns_per_glyph"] =
      benchmark::Counter(double(state.iterations()) * double(codes.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  BenchFontEnd();
}
BENCHMARK(BM_GlyphCacheResident)->Unit(benchmark::kMicrosecond);

}  // namespace
