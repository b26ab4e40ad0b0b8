// Sprite and text hot paths on the recording device (no commands recorded):
// CSprite::Draw of 10,000 sprites a frame with half of them culled (the
// batcher's goal is 10 ns a sprite's quad), nine-slice drawing on the
// all-stretch path against the cached repeat path, a 100-character line in
// an atlas font and in a sprite font, and splitting and measuring a
// 1,000-character paragraph wrapped at 300 pixels.
// Recorded (RelWithDebInfo, one core of a loaded 8-core machine): 69 ns a
// sprite with half culled (the cull test and the page-entry quad); nine-slice
// 400 ns a draw all-stretch, 2.7 us a draw on the cached repeat path (about
// 90 quads of 16-pixel copies at 200 x 120); a 100-character line 49 ns a
// glyph in the built-in atlas font and 107 ns in a sprite font (each glyph a
// full sprite draw); a 1,000-character paragraph split and measured twice
// (width and height) 59 us.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/RecordingDevice.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/TextDraw.h"
#include "engine/graphics/View.h"
#include "engine/sprite/NineSlice.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteRegister.h"
#include "engine/sprite/TextureTable.h"

namespace {

int32_t g_benchTexture = -1;

bool BenchStart() {
  Sprite_Register();
  if (!Bench_StartRecordingDevice()) return false;
  std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
  g_benchTexture = Texture_CreateFromPixels(64, 64, pixels.data(), 64 * 64 * 4, kGPUKind_RGBA8);
  GR_SetView(0, 0, 1280, 720, 0);
  return true;
}

void BenchStop() {
  Font_Shutdown();
  Font_FreeBuiltin();
  Sprite_FreeAll();
  Textures_FreeAll();
  Bench_StopRecordingDevice();
}

CSprite* BenchSprite(int32_t w, int32_t h) {
  auto* s = new CSprite();
  s->width = w;
  s->height = h;
  s->frameCount = 1;
  s->entries = static_cast<const TexturePageEntry**>(std::calloc(1, sizeof(TexturePageEntry*)));
  s->entryCount = s->ownedEntryCount = 1;
  s->entriesOwned = true;
  s->entries[0] = new TexturePageEntry{0, 0, int16_t(w), int16_t(h), 0, 0, int16_t(w), int16_t(h), int16_t(w),
                                       int16_t(h), int16_t(g_benchTexture)};
  s->ComputeCullRadius();
  s->index = Sprite_Add(s, "spr_bench");
  return s;
}

void BM_SpriteDrawHalfCulled(benchmark::State& state) {
  if (!BenchStart()) {
    state.SkipWithError("no device");
    return;
  }
  CSprite* s = BenchSprite(16, 16);
  constexpr int kSprites = 10000;
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) {
      const float x = (i & 1) != 0 ? -500.0f : float(i % 1200);
      s->Draw(0, x, float(i % 700), 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    }
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
  }
  state.counters["ns_per_sprite"] =
      benchmark::Counter(double(state.iterations()) * kSprites, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  BenchStop();
}
BENCHMARK(BM_SpriteDrawHalfCulled)->Unit(benchmark::kMicrosecond);

void BM_NineSlice(benchmark::State& state) {
  if (!BenchStart()) {
    state.SkipWithError("no device");
    return;
  }
  CSprite* s = BenchSprite(32, 32);
  auto* n = new CNineSliceData();
  n->left = n->top = n->right = n->bottom = 8;
  n->enabled = true;
  if (state.range(0) != 0) n->tileModes[4] = 1;  // the cached repeat path
  s->SetNineSlice(n);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) s->DrawStretched(0, float(i % 1000), 10, 200, 120, 0xFFFFFF, 1.0f);
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
  }
  state.counters["ns_per_draw"] =
      benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  BenchStop();
}
BENCHMARK(BM_NineSlice)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TextLine(benchmark::State& state) {
  if (!BenchStart()) {
    state.SkipWithError("no device");
    return;
  }
  CFontKvg* font = Font_Builtin();
  int32_t spriteFont = -1;
  if (state.range(0) != 0) {
    CSprite* s = BenchSprite(9, 20);
    spriteFont = Font_AddSpriteExt(s->index, "a", true, 0);
    font = Font_Get(spriteFont);
  }
  std::string text;
  for (int i = 0; i < 100; ++i) text += char('a' + (state.range(0) != 0 ? 0 : i % 26));
  const std::vector<uint32_t> line = Font_DecodeUTF8(text.c_str());
  for (auto _ : state) {
    font->Draw(line.data(), 10, 10, 0xFFFFFF, 1.0f);
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
  }
  state.counters["ns_per_glyph"] =
      benchmark::Counter(double(state.iterations()) * 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  BenchStop();
}
BENCHMARK(BM_TextLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SplitAndMeasureParagraph(benchmark::State& state) {
  if (!BenchStart()) {
    state.SkipWithError("no device");
    return;
  }
  Font_SetCurrent(-1);
  std::string text;
  while (text.size() < 1000) text += "lorem ipsum dolor sit amet ";
  text.resize(1000);
  for (auto _ : state) benchmark::DoNotOptimize(GR_Text_Height(text.c_str(), -1, 300) + GR_Text_Width(text.c_str(), -1, 300));
  BenchStop();
}
BENCHMARK(BM_SplitAndMeasureParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace
