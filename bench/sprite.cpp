// Sprite hot paths: name lookup over 10,000 sprites, the two instance tests
// for overlapping 64 x 64 sprites (unrotated, scaled, rotated), the point
// test and a rectangle against one tile.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sprite/Bitmap.h"
#include "engine/sprite/Sprite.h"

namespace {

// A 64 x 64 sprite with a solid disc of radius 20, one precise mask, origin at the centre.
struct CDiscSprite {
  CSprite s;
  CDiscSprite() {
    s.width = s.height = 64;
    s.frameCount = s.bitmapCount = 1;
    s.bitmaps = static_cast<CBitmap32**>(std::calloc(1, sizeof(CBitmap32*)));
    s.bitmaps[0] = new CBitmap32(64, 64, 0);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const int dx = x - 32, dy = y - 32;
        s.bitmaps[0]->Pixels()[y * 64 + x] = dx * dx + dy * dy < 20 * 20 ? 0xFFFFFFFFu : 0u;
      }
    }
    const float none[4] = {0, 0, 0, 0};
    s.SetCollisionMask(true, 1, none, 0, 0);
    s.xOrigin = s.yOrigin = 32;
  }
};

void BM_SpriteFind(benchmark::State& state) {
  Sprite_Init();
  std::vector<std::string> names;
  for (int i = 0; i < 10000; ++i) {
    names.push_back("spr_name_" + std::to_string(i));
    Sprite_Add(new CSprite(), names.back().c_str());
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Sprite_Find(names[i].c_str()));
    i = (i + 7919) % names.size();
  }
  Sprite_FreeAll();
}
BENCHMARK(BM_SpriteFind);

// Arg 0 unrotated, 1 scaled, 2 rotated; the instances overlap by a quarter
// of each box while their discs stay apart, so every sample is tested.
void InstanceTest(benchmark::State& state, bool integer) {
  static CDiscSprite a, b;
  const float scale = state.range(0) == 1 ? 1.5f : 1.0f;
  const float angle = state.range(0) == 2 ? 30.0f : 0.0f;
  float boxA[4], boxB[4];
  a.s.GetScaledBounds(boxA, scale, scale);
  b.s.GetScaledBounds(boxB, scale, scale);
  const float xa = 100, ya = 100, xb = 100 + 32 * scale, yb = 100 + 32 * scale;
  for (int k = 0; k < 4; k += 2) {
    boxA[k] += xa;
    boxA[k + 1] += ya;
    boxB[k] += xb;
    boxB[k + 1] += yb;
  }
  for (auto _ : state) {
    const bool hit =
        integer
            ? a.s.PreciseCollisionInt(0, boxA, xa, ya, scale, scale, angle, &b.s, 0, boxB, xb, yb, scale, scale, angle)
            : a.s.PreciseCollision(0, boxA, xa, ya, scale, scale, angle, &b.s, 0, boxB, xb, yb, scale, scale, angle);
    benchmark::DoNotOptimize(hit);
  }
}
void BM_PreciseCollision(benchmark::State& state) { InstanceTest(state, false); }
void BM_PreciseCollisionInt(benchmark::State& state) { InstanceTest(state, true); }
BENCHMARK(BM_PreciseCollision)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_PreciseCollisionInt)->Arg(0)->Arg(1)->Arg(2);

void BM_CollisionPoint(benchmark::State& state) {
  static CDiscSprite a;
  float px = 90;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.s.CollisionPoint(0, 100, 100, 1, 1, 0, px, 101));
    px = px < 110 ? px + 0.25f : 90;
  }
}
BENCHMARK(BM_CollisionPoint);

void BM_CollisionRectTile(benchmark::State& state) {
  static CDiscSprite tileset;
  int32_t size = 0;
  const uint8_t* mask = tileset.s.GetMaskData(0, &size);
  const TileQuad cell{{0, 32, 32, 0}, {0, 0, 32, 32}};
  const TileQuad tile{{0, 32, 32, 0}, {0, 0, 32, 32}};
  // The disc misses the tile's top-left corner: every sample is tested.
  const float rect[4] = {0, 0, 12, 12};
  for (auto _ : state) benchmark::DoNotOptimize(tileset.s.CollisionRectTile(mask, size, cell, tile, rect));
}
BENCHMARK(BM_CollisionRectTile);

}  // namespace
