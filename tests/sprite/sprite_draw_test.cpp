// Sprite drawing on the recording device: which frame a subimage picks,
// culling against the view, the error lines of frames that cannot be drawn,
// the nine-slice refusals and the nine-slice grid, tiles and cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/Transforms.h"
#include "engine/graphics/View.h"
#include "engine/sprite/NineSlice.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteDraw.h"
#include "engine/value/Instance.h"
#include "tests/sprite/font_fixture.h"
#include "tests/support/error_text.h"

namespace sprite_draw_test {

namespace {

class SpriteDrawTest : public FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
    m_texture = Texture_CreateFromPixels(64, 64, pixels.data(), 64 * 64 * 4, kGPUKind_RGBA8);
    GR_SetView(0, 0, 640, 480, 0);
    Flushed();
  }
  // A bitmap sprite whose frame f lies at x = 16 f on the page.
  CSprite* Frames(int32_t frames, int32_t w = 16, int32_t h = 16) {
    const int32_t index = AddSprite("spr_frames", frames, w, h);
    CSprite* s = Sprite_Get(index);
    for (int32_t f = 0; f < frames; ++f) {
      auto* e = const_cast<TexturePageEntry*>(s->entries[f]);
      e->x = int16_t(16 * f);
      e->width = int16_t(w);
      e->height = int16_t(h);
      e->texture = int16_t(m_texture);
    }
    s->ComputeCullRadius();
    return s;
  }
  // The frame of the first quad drawn (from its left texture coordinate).
  int32_t DrawnFrame() {
    const std::vector<GR_Vertex24> v = Flushed();
    if (v.empty()) return -1;
    return int32_t(std::lround(v[0].u * 64.0f / 16.0f));
  }
  int32_t m_texture = -1;
};

TEST_F(SpriteDrawTest, FrameChoice) {
  CSprite* s = Frames(3);
  struct Case {
    float subimage;
    int32_t frame;
  };
  for (const Case& c : {Case{-1, 2}, Case{4.2f, 1}, Case{-0.5f, 2}, Case{2.0f, 2}}) {
    s->Draw(c.subimage, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnFrame(), c.frame) << c.subimage;
    s->DrawSimple(c.subimage, 100, 100);
    EXPECT_EQ(DrawnFrame(), c.frame) << c.subimage;
  }
  CSprite* two = Frames(2);
  two->Draw(2.7f, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(DrawnFrame(), 0);

  // An instance's image index: floored by DrawInstance, truncated by the simple form.
  auto* instance = new CInstance(100.0f, 100.0f, 100001, -1, false);
  instance->m_imageIndex = -0.5f;
  s->DrawInstance(instance);
  EXPECT_EQ(DrawnFrame(), 2);
  s->DrawInstanceSimple(instance);
  EXPECT_EQ(DrawnFrame(), 0);
  delete instance;

  // A sprite with a sequence draws nothing for a negative subimage.
  int sequence = 0;
  s->sequence = &sequence;
  s->Draw(-1, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(DrawnFrame(), -1);
  s->Draw(1, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(DrawnFrame(), 1);
  s->sequence = nullptr;
}

TEST_F(SpriteDrawTest, CullingUsesTheViewAndTheLargerAbsoluteScale) {
  CSprite* s = Frames(1);
  ASSERT_GT(s->cullRadius, 0);
  s->Draw(0, -200, 100, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(DrawnFrame(), -1);
  Sprite_SetCullingOff(true);
  s->Draw(0, -200, 100, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(DrawnFrame(), 0);
  Sprite_SetCullingOff(false);
  // Mirrored: the radius uses abs(xscale), so a sprite reaching into view is kept.
  s->Draw(0, -50, 100, -10, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(DrawnFrame(), 0);
  // Skeletal sprites are never culled here (the skeleton drawer is reached).
  static int skeletons = 0;
  skeletons = 0;
  SpriteDraw_Hooks.drawSkeleton = [](CSprite*, float, float, float, float, float, float, uint32_t, float) {
    ++skeletons;
  };
  s->kind = SPRITE_SKELETON;
  s->Draw(0, -5000, 100, 1, 1, 0, 0xFFFFFF, 1);
  s->kind = SPRITE_BITMAP;
  SpriteDraw_Hooks.drawSkeleton = nullptr;
  EXPECT_EQ(skeletons, 1);
}

TEST_F(SpriteDrawTest, ASkeletalInstanceDrawsItsWrappedCyclesOnce) {
  // The loops completed since the last draw are added to the frame once, with the instance current meanwhile.
  CSprite* s = Frames(1);
  s->kind = SPRITE_SKELETON;
  static float drawnFrame = -1;
  static CInstance* current = nullptr;
  SpriteDraw_Hooks.drawSkeleton = [](CSprite*, float frame, float, float, float, float, float, uint32_t, float) {
    drawnFrame = frame;
    current = Sprite_CurrentDrawInstance;
  };
  auto* instance = new CInstance(0.0f, 0.0f, 100001, -1, false);
  instance->m_imageIndex = 2;
  instance->m_wrappedImageCycles = 30;
  s->DrawInstance(instance);
  EXPECT_EQ(drawnFrame, 32.0f);
  EXPECT_EQ(current, instance);
  EXPECT_EQ(Sprite_CurrentDrawInstance, nullptr);
  s->DrawInstance(instance);
  EXPECT_EQ(drawnFrame, 2.0f);
  s->kind = SPRITE_BITMAP;
  SpriteDraw_Hooks.drawSkeleton = nullptr;
}

TEST_F(SpriteDrawTest, FramesThatCannotBeDrawnLogTheirLine) {
  CSprite* s = Frames(1);
  const_cast<TexturePageEntry*>(s->entries[0])->texture = 999;
  Sprite_SetCullingOff(true);
  CConsoleCapture out;
  s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  s->DrawSimple(0, 0, 0);
  s->DrawStretched(0, 0, 0, 5, 5, 0xFFFFFF, 1);
  s->DrawPart(0, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1);
  s->DrawGeneral(0, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1);
  s->DrawTiled(0, 0, 0, 1, 1, false, false, 0, 0, 100, 100, 0xFFFFFF, 1);
  s->DrawPos(0, 0, 0, 1, 0, 1, 1, 0, 1, 0xFFFFFF, 1);
  Sprite_SetCullingOff(false);
  EXPECT_EQ(out.Text(),
            "Error attempting to draw sprite spr_frames\n"
            "Error attempting to draw sprite (7) spr_frames\n"
            "Error attempting to draw sprite (10) spr_frames\n"
            "Error attempting to draw sprite (12) spr_frames\n"
            "Error attempting to draw sprite (14) spr_frames\n"
            "Error attempting to draw sprite (16) spr_frames\n"
            "Error attempting to draw sprite (5) spr_frames\n");
  // Nothing for a stretch of width 0.
  const_cast<TexturePageEntry*>(s->entries[0])->texture = int16_t(m_texture);
  s->DrawStretched(0, 0, 0, 0, 5, 0xFFFFFF, 1);
  s->DrawStretched(0, 0, 0, 5, -1, 0xFFFFFF, 1);
  EXPECT_TRUE(Flushed().empty());
}

TEST_F(SpriteDrawTest, FramesHeldAsTextureIdsAndInstancesLogTheirOwnLines) {
  CSprite* s = Frames(1);
  // Frames made at run time: texture ids, no page entries.
  const TexturePageEntry** entries = s->entries;
  s->entries = nullptr;
  s->textures = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
  s->textures[0] = 999;
  s->textureCount = 1;
  auto* instance = new CInstance(0.0f, 0.0f, 100001, -1, false);
  Sprite_SetCullingOff(true);
  CConsoleCapture out;
  s->DrawSimple(0, 0, 0);
  s->DrawStretched(0, 0, 0, 5, 5, 0xFFFFFF, 1);
  s->DrawPart(0, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1);
  s->DrawGeneral(0, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1);
  s->DrawTiled(0, 0, 0, 1, 1, false, false, 0, 0, 100, 100, 0xFFFFFF, 1);
  s->DrawPos(0, 0, 0, 1, 0, 1, 1, 0, 1, 0xFFFFFF, 1);  // texture ids: nothing, silently
  s->DrawInstance(instance);
  s->DrawInstanceSimple(instance);
  s->entries = entries;
  s->DrawInstance(instance);
  s->DrawInstanceSimple(instance);
  Sprite_SetCullingOff(false);
  delete instance;
  EXPECT_EQ(out.Text(),
            "Error attempting to draw sprite (6) spr_frames\n"
            "Error attempting to draw sprite (11) spr_frames\n"
            "Error attempting to draw sprite (13) spr_frames\n"
            "Error attempting to draw sprite (15) spr_frames\n"
            "Error attempting to draw sprite (17) spr_frames\n"
            "Error attempting to draw sprite (4) spr_frames\n"
            "Error attempting to draw sprite (8) spr_frames\n");
  EXPECT_EQ(Flushed().size(), 12u);  // the page-entry frame drew for both instance forms
}

// ---- nine-slice ----

class NineSliceDrawTest : public SpriteDrawTest {
 protected:
  CSprite* Sliced(int32_t border = 8) {
    CSprite* s = Frames(1, 32, 32);
    auto* settings = new CNineSliceData();
    settings->left = settings->top = settings->right = settings->bottom = border;
    settings->enabled = true;
    s->SetNineSlice(settings);
    return s;
  }
  // Distinct x and y of the drawn vertices.
  static std::vector<float> Xs(const std::vector<GR_Vertex24>& v) {
    std::vector<float> xs;
    for (const GR_Vertex24& p : v) xs.push_back(p.x);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    return xs;
  }
  static std::vector<float> Ys(const std::vector<GR_Vertex24>& v) {
    std::vector<float> ys;
    for (const GR_Vertex24& p : v) ys.push_back(p.y);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    return ys;
  }
};

TEST_F(NineSliceDrawTest, StretchGridColumnsRowsAndCrops) {
  CSprite* s = Sliced();
  s->DrawStretched(0, 0, 0, 64, 16, 0xFFFFFF, 1);
  std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 54u);
  EXPECT_EQ(Xs(v), (std::vector<float>{0, 8, 56, 64}));
  EXPECT_EQ(Ys(v), (std::vector<float>{0, 8, 16}));  // no middle row

  s->DrawStretched(0, 0, 0, 4, 4, 0xFFFFFF, 1);
  v = Flushed();
  ASSERT_EQ(v.size(), 54u);
  EXPECT_EQ(Xs(v), (std::vector<float>{0, 4}));
  // The corner's top-left 4 x 4 pixels (the first cell): u from 0 to 4 / 64;
  // every other cell has no area.
  float most = 0;
  for (int i = 0; i < 6; ++i) most = std::max(most, v[size_t(i)].u);
  EXPECT_FLOAT_EQ(most, 4.0f / 64.0f);

  // Negative width: mirrored to the left with reversed winding.
  s->Draw(0, 100, 0, -2, 1, 0, 0xFFFFFF, 1);
  v = Flushed();
  ASSERT_EQ(v.size(), 54u);
  EXPECT_EQ(Xs(v).front(), 36.0f);
  EXPECT_EQ(Xs(v).back(), 100.0f);
  // The first triangle goes (P[1][0], P[0][1], P[0][0]) instead of the other way.
  EXPECT_EQ(v[0].x, 100.0f);
  EXPECT_EQ(v[0].y, 8.0f);
  EXPECT_EQ(v[2].y, 0.0f);

  for (const char* f : {"Part", "General", "Tiled", "Pos"}) {
    SCOPED_TRACE(f);
    const std::string m = MessageOf([&] {
      if (std::string(f) == "Part") s->DrawPart(0, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1);
      if (std::string(f) == "General") s->DrawGeneral(0, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1);
      if (std::string(f) == "Tiled") s->DrawTiled(0, 0, 0, 1, 1, false, false, 0, 0, 99, 99, 0xFFFFFF, 1);
      if (std::string(f) == "Pos") s->DrawPos(0, 0, 0, 1, 0, 1, 1, 0, 1, 0xFFFFFF, 1);
    });
    EXPECT_EQ(m, "This function can't be used to draw sprites that have nine-slice drawing enabled");
  }
  EXPECT_TRUE(Flushed().empty());
}

TEST_F(NineSliceDrawTest, RepeatMirrorAndTheCache) {
  CSprite* s = Sliced();
  CNineSliceData* n = s->nineSlice;
  n->tileModes[4] = 1;  // centre repeats
  for (int i = 0; i < 4; ++i) n->tileModes[i] = 4;  // edges hidden
  // 56 wide: a 40-pixel middle of 16-pixel copies at 8, 24 and 40, the last cut to 8.
  s->DrawStretched(0, 0, 0, 56, 32, 0xFFFFFF, 1);
  std::vector<GR_Vertex24> v = Flushed();
  const uint32_t builds = n->cacheBuilds;
  // Four corners and three centre copies in each of the 16-pixel rows (one row).
  ASSERT_EQ(v.size(), size_t(6 * (4 + 3)));
  const std::vector<float> xs = Xs(v);
  EXPECT_TRUE(std::count(xs.begin(), xs.end(), 24.0f) == 1 && std::count(xs.begin(), xs.end(), 40.0f) == 1);
  // The cut copy: its right texture coordinate halfway across the tile.
  bool cut = false;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].x == 48.0f && std::fabs(v[i].u - 16.0f / 64.0f) < 1e-6f) cut = true;
  }
  EXPECT_TRUE(cut);

  // The same draw again uses the cache; writing "left" rebuilds it.
  s->DrawStretched(0, 0, 0, 56, 32, 0xFFFFFF, 1);
  EXPECT_EQ(n->cacheBuilds, builds);
  n->left = 8;
  n->changed = true;
  s->DrawStretched(0, 0, 0, 56, 32, 0xFFFFFF, 1);
  EXPECT_EQ(n->cacheBuilds, builds + 1);
  Flushed();

  // Mirror: the second copy's texture runs the other way.
  n->tileModes[4] = 2;
  n->changed = true;
  s->DrawStretched(0, 0, 0, 56, 32, 0xFFFFFF, 1);
  v = Flushed();
  float firstLeftU = -1, secondLeftU = -1;
  for (const GR_Vertex24& p : v) {
    if (p.x == 8.0f && firstLeftU < 0) firstLeftU = p.u;
    if (p.x == 24.0f && secondLeftU < 0) secondLeftU = p.u;
  }
  EXPECT_FLOAT_EQ(firstLeftU, 8.0f / 64.0f);
  EXPECT_FLOAT_EQ(secondLeftU, 24.0f / 64.0f);
  // A mode beyond 4 stored directly draws one copy, as blank mode does.
  n->tileModes[4] = 9;
  n->changed = true;
  s->DrawStretched(0, 0, 0, 56, 32, 0xFFFFFF, 1);
  EXPECT_EQ(Flushed().size(), size_t(6 * (4 + 1)));
}

}  // namespace

}  // namespace sprite_draw_test
