// Run-time sprites for the mask and collision tests: frames of clear
// pixels that a test paints, so each case shows exactly which pixels are solid.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "engine/sprite/Bitmap.h"
#include "engine/sprite/Sprite.h"

// A run-time sprite of `frames` w x h bitmaps, all pixels clear.
struct MaskFixture {
  CSprite sprite;
  MaskFixture(int32_t w, int32_t h, int32_t frames) {
    sprite.width = w;
    sprite.height = h;
    sprite.frameCount = frames;
    sprite.bitmapCount = frames;
    sprite.bitmaps = static_cast<CBitmap32**>(std::calloc(size_t(frames), sizeof(CBitmap32*)));
    for (int32_t f = 0; f < frames; ++f) {
      sprite.bitmaps[f] = new CBitmap32(w, h, 0);
      std::memset(sprite.bitmaps[f]->Pixels(), 0, size_t(w) * size_t(h) * 4);
    }
  }
  void Set(int32_t frame, int32_t x, int32_t y, uint8_t alpha = 255) {
    sprite.bitmaps[frame]->Pixels()[y * sprite.width + x] = uint32_t(alpha) << 24 | 0xFFFFFF;
  }
  bool Bit(int32_t frame, int32_t x, int32_t y) {
    int32_t size = 0;
    const uint8_t* mask = sprite.GetMaskData(frame, &size);
    return sprite.PointInMask(x, y, mask, size);
  }
  void Box(float l, float t, float r, float b) {
    EXPECT_EQ(sprite.bboxLeft, l);
    EXPECT_EQ(sprite.bboxTop, t);
    EXPECT_EQ(sprite.bboxRight, r);
    EXPECT_EQ(sprite.bboxBottom, b);
  }
};

// A sprite of w x h whose only solid pixels are those listed, with full-image
// box and one mask, origin (ox, oy).
inline void MaskFixture_Solid(MaskFixture* m, std::initializer_list<std::pair<int, int>> pixels, int32_t ox,
                              int32_t oy) {
  for (const auto& [x, y] : pixels) m->Set(0, x, y);
  const float none[4] = {0, 0, 0, 0};
  m->sprite.SetCollisionMask(true, 1, none, 0, 0);
  m->sprite.xOrigin = ox;
  m->sprite.yOrigin = oy;
}
