// Sprites made from sprites and surfaces on the recording device: a "loaded"
// sprite whose frames sit on a shared page (as the game data places them) is
// duplicated, assigned and merged; frames read back from the page; surfaces
// add frames; alpha is taken from another sprite; and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/sprite/Bitmap.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteLoad.h"
#include "engine/sprite/TextureTable.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_builtin_table.h"

namespace sprite_compose_test {

namespace {

// Checks that sprites can be built from other sprites, shared page textures and surfaces with the
// right pixels and ownership. The fixture uploads a page whose pixel colours encode their
// coordinates, so a frame copied from the wrong place shows up as a wrong value. Tests call Loaded
// to put sprites on that page, run built-ins or CSprite methods on them, and then read back
// bitmaps, entries and textures. Loaded sprites point into the vector m_records, so a test must
// reserve enough room there before its first Loaded call.
int32_t HandleIndex(const CValue& v) { return int32_t(uint32_t(v.v.i64)); }

// Page pixel (x, y): red x, green y, opaque; the page is 64 x 64.
uint32_t PagePixel(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y) << 8 | uint32_t(x); }

// Gives each test a fresh recording device. The hooks and render states found at the start are
// kept in m_hooks and m_states and put back at the end, so tests that run later in the same
// process see them unchanged.
class SpriteComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hooks = GR_Hooks;
    m_states = GR_RenderStates();
    GR_RenderStates() = RenderStateManager();
    GpuRecord_Reset();
    GR_DisplayResetForTests();
    // A message box raised by the engine becomes a test failure instead of passing unnoticed.
    GR_Hooks.messageBox = [](const char* text) { ADD_FAILURE() << "message box: " << text; };
    {
      CConsoleCapture quiet;
      ASSERT_TRUE(GR_D3D_Init(0, 640, 480, 0));
    }
    Sprite_Init();
    std::vector<uint32_t> page(64 * 64);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) page[size_t(y * 64 + x)] = PagePixel(x, y);
    m_page = Texture_CreateFromPixels(64, 64, page.data(), 64 * 64 * 4, kGPUKind_RGBA8);
  }
  // Sprites go before the textures their entries refer to. The saved hooks return last, so a
  // message box raised during the clean-up still fails the test.
  void TearDown() override {
    Sprite_FreeAll();
    Surface_FreeAll();
    VertexBuilder_ResetForTests();
    Textures_FreeAll();
    GR_Textures_ResetForTests();
    while (GR_Texture_List() != nullptr) FreeD3DTexture(GR_Texture_List());
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    VertexFormat_ResetForTests();
    GR_TransformsResetForTests();
    GpuRecord_Reset();
    GR_RenderStates() = m_states;
    GR_Hooks = m_hooks;
  }

  // A sprite as the game data loads it: `frames` frames of w x h, frame i at
  // (x0 + i * w, y0) on the page, sharing the entry records.
  int32_t Loaded(int32_t w, int32_t h, int32_t frames, int16_t x0 = 0, int16_t y0 = 0) {
    auto* s = new CSprite();
    s->fromGameData = true;
    s->width = w;
    s->height = h;
    s->frameCount = frames;
    s->entries = static_cast<const TexturePageEntry**>(std::calloc(size_t(frames), sizeof(void*)));
    s->entryCount = frames;
    for (int32_t i = 0; i < frames; ++i) {
      m_records.push_back(TexturePageEntry{int16_t(x0 + i * w), y0, int16_t(w), int16_t(h), 0, 0, int16_t(w),
                                           int16_t(h), int16_t(w), int16_t(h), int16_t(m_page)});
    }
    // Addresses are taken only after all the pushes of this call, since a push may move the
    // vector. The new records are the last ones: with 3 records and 1 new frame, frame 0 is record
    // 3 - 1 + 0 = 2. Pointers from earlier calls stay valid only within the reserved capacity.
    for (int32_t i = 0; i < frames; ++i) s->entries[i] = &m_records[m_records.size() - size_t(frames) + size_t(i)];
    // Box edges are inclusive pixel positions, so a width of 8 gives a right edge of 7.
    s->bboxRight = float(w - 1);
    s->bboxBottom = float(h - 1);
    return Sprite_Add(s, ("loaded" + std::to_string(Sprite_Count())).c_str());
  }

  CWholeBuiltinTable m_table;
  int32_t m_page = -1;
  // The records live until the fixture is destroyed, which is after TearDown has freed the sprites
  // pointing at them.
  std::vector<TexturePageEntry> m_records = std::vector<TexturePageEntry>();

 private:
  GraphicsHooks m_hooks{};
  RenderStateManager m_states;
};

TEST_F(SpriteComposeTest, ADuplicateOwnsItsFramesAndOutlivesItsSource) {
  m_records.reserve(8);
  const int32_t source = Loaded(8, 4, 2, 4, 10);
  // The source frames lie at x = 4 and x = 12 on the page, both at y = 10, so copying the wrong
  // frame or ignoring the offset changes the pixels checked below.
  const int32_t copy = HandleIndex(CallBuiltin("sprite_duplicate", {source}));
  ASSERT_GE(copy, 0);
  const CSprite* c = Sprite_Get(copy);
  EXPECT_STREQ(c->name, ("__newsprite" + std::to_string(copy)).c_str());
  ASSERT_EQ(c->bitmapCount, 2);
  ASSERT_EQ(c->textureCount, 2);
  ASSERT_TRUE(c->entriesOwned);
  ASSERT_EQ(c->entryCount, 2);
  for (int32_t f = 0; f < 2; ++f) {
    const TexturePageEntry& e = *c->entries[f];
    // Each copied frame starts at 0 in a texture of its own; a record still holding the page
    // position would give 4 or 12.
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.xOffset, 0);
    EXPECT_EQ(e.width, 8);
    EXPECT_EQ(e.frameHeight, 4);
    EXPECT_EQ(e.texture, c->textures[f]);
    EXPECT_NE(e.texture, m_page) << "its own texture";
    // Index 1 * 8 + 2 is pixel (2, 1) of the 8-wide frame. It comes from page pixel (6, 11) for
    // frame 0 and (14, 11) for frame 1.
    EXPECT_EQ(c->bitmaps[f]->Pixels()[1 * 8 + 2], PagePixel(4 + f * 8 + 2, 10 + 1));
  }
  // With the source gone, the copy's entries must still lead to textures that exist on the device.
  ASSERT_EQ(CallBuiltin("sprite_delete", {source}).Real(), 1);
  for (int32_t f = 0; f < 2; ++f) {
    const TextureEntry* t = Texture_GetForUse(c->entries[f]->texture, false, true, true, false);
    ASSERT_NE(t, nullptr) << "still drawable";
    EXPECT_NE(t->gpuTexture, nullptr);
  }
  // Vector and skeletal sprites are refused.
  Sprite_Get(copy)->kind = SPRITE_SVG;
  EXPECT_EQ(CallBuiltinError("sprite_duplicate", {copy}), "sprite_duplicate: not supported for vector sprites");
  Sprite_Get(copy)->kind = SPRITE_SKELETON;
  EXPECT_EQ(CallBuiltinError("sprite_duplicate", {copy}),
            "sprite_duplicate: not supported for skeleton based sprites");
  // The real kind is put back before TearDown frees the sprite, because the frames are still
  // bitmap frames.
  Sprite_Get(copy)->kind = SPRITE_BITMAP;
}

TEST_F(SpriteComposeTest, AFramePageStoredAtHalfSizeComesBackAtFullSize) {
  m_records.reserve(4);
  const int32_t index = Loaded(8, 8, 1);
  // Stored as 4 x 4 on the page, drawn 8 x 8, with a 2-pixel crop offset.
  m_records[0] = TexturePageEntry{16, 16, 4, 4, 1, 1, 8, 8, 5, 5, int16_t(m_page)};
  CBitmap32* b = Sprite_Get(index)->GenerateBitmapDataForFrame(0);
  ASSERT_NE(b, nullptr);
  // The offset 1 and the frame size 5 are in stored pixels. The factor 8 / 4 = 2 turns them into 2
  // and 10, so the bitmap follows the record and not the sprite's own width of 8.
  EXPECT_EQ(b->GetWidth(), 10);
  EXPECT_EQ(b->GetHeight(), 10);
  EXPECT_EQ(b->Pixels()[0], 0u) << "outside the stored block stays clear";
  EXPECT_EQ(b->Pixels()[2 * 10 + 2], PagePixel(16, 16));
  EXPECT_EQ(b->Pixels()[3 * 10 + 3], PagePixel(16, 16)) << "each stored pixel covers two";
  // Bitmap pixel 4 is 2 past the offset, and 2 / 2 = 1 stored pixel further on, hence page pixel
  // 16 + 1 = 17.
  EXPECT_EQ(b->Pixels()[4 * 10 + 4], PagePixel(17, 17));
  // The caller owns the returned bitmap and has to delete it.
  delete b;
  EXPECT_EQ(Sprite_Get(index)->GenerateBitmapDataForFrame(1), nullptr) << "frame outside the count";
}

TEST_F(SpriteComposeTest, MergeRefusesLoadedSpritesAndResizesIntoDuplicates) {
  m_records.reserve(8);
  const int32_t small = Loaded(32, 32, 1);
  const int32_t big = Loaded(64, 64, 1);
  EXPECT_EQ(CallBuiltinError("sprite_merge", {small, big}),
            "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
  // The refusal comes before any change, so the destination keeps its single frame.
  EXPECT_EQ(Sprite_Get(small)->frameCount, 1);
  const int32_t copy = HandleIndex(CallBuiltin("sprite_duplicate", {small}));
  CallBuiltin("sprite_merge", {copy, big});
  const CSprite* c = Sprite_Get(copy);
  ASSERT_EQ(c->frameCount, 2);
  ASSERT_EQ(c->bitmapCount, 2);
  ASSERT_EQ(c->entryCount, 2);
  // The destination's size wins: the 64 x 64 source frame is scaled down to 32 x 32 when it is
  // appended.
  EXPECT_EQ(c->bitmaps[1]->GetWidth(), 32);
  EXPECT_EQ(c->bitmaps[1]->GetHeight(), 32);
  EXPECT_EQ(c->entries[1]->width, 32);
  // The last pixel (31, 31) samples the source at 31 * 64 / 32 = 62 in both directions.
  EXPECT_EQ(c->bitmaps[1]->Pixels()[31 * 32 + 31], PagePixel(62, 62)) << "nearest pixel of the 64 x 64 frame";

  // The checks before the operation, in their order.
  const int32_t missing = Sprite_Count() + 5;
  // The missing source is expected to raise an error, so errors are suppressed for this one call.
  // The pending flag is cleared afterwards so that the next checks start without a leftover error.
  ErrorsSuppressed = true;
  CallBuiltin("sprite_merge", {copy, missing});
  ErrorsSuppressed = false;
  ScriptErrorPending = false;
  Sprite_Get(big)->kind = SPRITE_SWF;
  EXPECT_EQ(CallBuiltinError("sprite_merge", {copy, big}),
            "sprite_merge: not supported for vector sprites - source sprite is a vector sprite");
  Sprite_Get(big)->kind = SPRITE_SKELETON;
  EXPECT_EQ(CallBuiltinError("sprite_assign", {copy, big}),
            "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite");
  Sprite_Get(big)->kind = SPRITE_BITMAP;
}

TEST_F(SpriteComposeTest, MergingPagesIntoASpriteWithoutBitmapsKeepsItsOwnFrames) {
  m_records.reserve(2);
  const int32_t source = Loaded(8, 4, 1, 20, 20);
  // A sprite as the load manager finishes it: one texture, owned entries, no bitmaps.
  std::vector<uint32_t> own(8 * 4, 0xFF00FF00u);
  auto* s = new CSprite();
  s->width = 8;
  s->height = 4;
  s->frameCount = 1;
  s->textures = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
  s->textures[0] = Texture_CreateFromPixels(8, 4, own.data(), 8 * 4 * 4, kGPUKind_RGBA8);
  s->textureCount = 1;
  s->entries = static_cast<const TexturePageEntry**>(std::calloc(1, sizeof(void*)));
  // The record covers the whole 8 x 4 texture. It is allocated on its own and registered, unlike
  // the records in m_records, and the sprite is marked as its owner.
  auto* entry = new TexturePageEntry{0, 0, 8, 4, 0, 0, 8, 4, 8, 4, int16_t(s->textures[0])};
  TexturePageEntry_Register(entry);
  s->entries[0] = entry;
  s->entryCount = s->ownedEntryCount = 1;
  s->entriesOwned = true;
  const int32_t index = Sprite_Add(s, "built");
  CallBuiltin("sprite_merge", {index, source});
  ASSERT_EQ(s->frameCount, 2);
  // The sprite began with no bitmaps, so its own frame has to be turned into one as well.
  // Otherwise the merged frame would take bitmap 0 and no longer match its entry.
  ASSERT_EQ(s->bitmapCount, 2);
  ASSERT_EQ(s->entryCount, 2);
  EXPECT_EQ(s->bitmaps[0]->Pixels()[5], 0xFF00FF00u) << "its own frame, read back";
  // Index 5 is pixel (5, 0), which is page pixel (20 + 5, 20).
  EXPECT_EQ(s->bitmaps[1]->Pixels()[5], PagePixel(25, 20)) << "the source's frame, read back from its page";
}

TEST_F(SpriteComposeTest, AssignOfALoadedSpriteSharesItsRecordsAndSurvivesTheSource) {
  m_records.reserve(4);
  const int32_t source = Loaded(8, 8, 2);
  const int32_t other = Loaded(4, 4, 1);
  CallBuiltin("sprite_assign", {other, source});
  CSprite* d = Sprite_Get(other);
  EXPECT_STREQ(d->name, Sprite_GetName(other));
  EXPECT_EQ(d->frameCount, 2);
  // The records belong to neither sprite. Only the pointer array is separate, which is why
  // deleting the source below leaves the destination's pointers intact.
  EXPECT_FALSE(d->entriesOwned);
  EXPECT_EQ(d->entries[1], &m_records[1]) << "the same records";
  ASSERT_EQ(CallBuiltin("sprite_delete", {source}).Real(), 1);
  EXPECT_EQ(d->entries[1], &m_records[1]) << "the destination's array outlives the source's";
}

TEST_F(SpriteComposeTest, SurfaceFramesWidenAnAutomaticBoxToVisiblePixelsOnly) {
  m_records.reserve(2);
  const int32_t loaded = Loaded(16, 16, 1);
  const int32_t surface = Surface_Create(16, 16, -1, kGPUKind_RGBA8);
  ASSERT_GE(surface, 0);
  EXPECT_EQ(CallBuiltinError("sprite_add_from_surface", {loaded, surface, 0, 0, 16, 16, 0, 0}),
            "sprite_add_from_surface() requires the destination sprite to have been duplicated");
  Sprite_Get(loaded)->kind = SPRITE_SWF;
  // The sprite is still not a duplicate, yet the message is about its kind: the kind is checked
  // first.
  EXPECT_EQ(CallBuiltinError("sprite_add_from_surface", {loaded, surface, 0, 0, 16, 16, 0, 0}),
            "sprite_add_from_surface: not supported with vector sprites");
  Sprite_Get(loaded)->kind = SPRITE_BITMAP;

  // A run-time sprite with visible pixels in (2..5, 2..5).
  std::vector<uint32_t> first(16 * 16, 0);
  for (int32_t y = 2; y <= 5; ++y)
    for (int32_t x = 2; x <= 5; ++x) first[size_t(y * 16 + x)] = 0xFF0000FFu;
  TBitmap* a = Sprite_BitmapFromPixels(first.data(), 16, 16);
  const int32_t index = Sprite_NewEmpty();
  CSprite* s = Sprite_Get(index);
  s->CreateFromBitmap(a, 1, true, false, false, 0, 0, true);
  // The sprite keeps its own copy of the pixels, so the bitmap can go at once.
  delete a;
  EXPECT_EQ(s->bboxLeft, 2.0f);
  EXPECT_EQ(s->bboxBottom, 5.0f);
  // The new frame shows (10..12, 1..3) and nothing else.
  std::vector<uint32_t> second(16 * 16, 0x00FFFFFFu);
  // The surrounding pixels are white with alpha 0. If colour counted as visible, the box would
  // grow to the full 0..15.
  for (int32_t y = 1; y <= 3; ++y)
    for (int32_t x = 10; x <= 12; ++x) second[size_t(y * 16 + x)] = 0xFF00FF00u;
  TBitmap* b = Sprite_BitmapFromPixels(second.data(), 16, 16);
  s->AddFromSurface(b, false, false, true);
  delete b;
  ASSERT_EQ(s->frameCount, 2);
  ASSERT_EQ(s->entryCount, 2);
  EXPECT_EQ(s->entries[1]->texture, s->textures[1]);
  // The box is the union of both frames: left min(2, 10) = 2, top min(2, 1) = 1, right max(5, 12)
  // = 12, bottom max(5, 3) = 5.
  EXPECT_EQ(s->bboxLeft, 2.0f);
  EXPECT_EQ(s->bboxTop, 1.0f);
  EXPECT_EQ(s->bboxRight, 12.0f);
  EXPECT_EQ(s->bboxBottom, 5.0f);
  // Through the built-ins: a new sprite from the (cleared) surface, then a
  // frame added to it; a rectangle partly outside reads as clear pixels.
  const int32_t made = HandleIndex(CallBuiltin("sprite_create_from_surface", {surface, 0, 0, 8, 8, 0, 0, 1, 2}));
  ASSERT_GE(made, 0);
  EXPECT_EQ(Sprite_Get(made)->width, 8);
  EXPECT_EQ(Sprite_Get(made)->xOrigin, 1);
  // A width of 0 makes no sprite, and the built-in returns -1.
  EXPECT_EQ(HandleIndex(CallBuiltin("sprite_create_from_surface", {surface, 0, 0, 0, 8, 0, 0, 0, 0})), -1);
  {
    CConsoleCapture quiet(PlatformConsole::Debug);
    // 12 + 8 = 20 passes the surface's edge at 16 by four columns and four rows, but the frame is
    // still added.
    CallBuiltin("sprite_add_from_surface", {made, surface, 12, 12, 8, 8, 0, 0});
  }
  EXPECT_EQ(Sprite_Get(made)->frameCount, 2);
}

TEST_F(SpriteComposeTest, AlphaComesFromTheSourceFramesInTurn) {
  // Makes an opaque 2 x 2 bitmap with the level in all three colour channels, for example 10
  // becomes 0xFF0A0A0A. The caller deletes it.
  auto grey = [](uint8_t level) {
    std::vector<uint32_t> px(4, 0xFF000000u | uint32_t(level) * 0x010101u);
    return Sprite_BitmapFromPixels(px.data(), 2, 2);
  };
  const int32_t target = Sprite_NewEmpty(), source = Sprite_NewEmpty();
  for (int32_t i = 0; i < 5; ++i) {
    TBitmap* b = grey(255);
    Sprite_Get(target)->AddFromSurface(b, false, false, true);
    delete b;
  }
  for (uint8_t level : {uint8_t(10), uint8_t(20)}) {
    TBitmap* b = grey(level);
    Sprite_Get(source)->AddFromSurface(b, false, false, true);
    delete b;
  }
  CallBuiltin("sprite_set_alpha_from_sprite", {target, source});
  const CSprite* t = Sprite_Get(target);
  // Two source frames serve five target frames, so frame i uses source frame i % 2. The values are
  // the grey levels and not the source's alpha, which is 255 throughout.
  const uint32_t expected[5] = {10, 20, 10, 20, 10};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(t->bitmaps[i]->Pixels()[0] >> 24, expected[i]) << i;
  // Frames on shared pages are refused.
  m_records.reserve(2);
  const int32_t loaded = Loaded(2, 2, 1);
  EXPECT_EQ(CallBuiltinError("sprite_set_alpha_from_sprite", {loaded, source}),
            "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
  Sprite_Get(source)->kind = SPRITE_SKELETON;
  // A skeleton source is refused with the same text as a vector one.
  EXPECT_EQ(CallBuiltinError("sprite_set_alpha_from_sprite", {target, source}),
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from "
            "is a vector sprite");
  Sprite_Get(source)->kind = SPRITE_BITMAP;
}

TEST_F(SpriteComposeTest, ACircleFillsOneFrameOfAnExistingSprite) {
  const int32_t index = Sprite_NewEmpty();
  EXPECT_EQ(Sprite_FillWithCircle(index), index);
  const CSprite* s = Sprite_Get(index);
  EXPECT_EQ(s->frameCount, 1);
  EXPECT_EQ(s->width, 64);
  EXPECT_EQ(s->height, 64);
  ASSERT_EQ(s->entryCount, 1);
  // The circle is drawn through a temporary surface, so both the target and the surface count must
  // be back to their idle values.
  EXPECT_EQ(Surface_GetTarget(), -1) << "the render target is restored";
  EXPECT_EQ(Surface_Count(), 0) << "the surface is freed";
  EXPECT_EQ(Sprite_FillWithCircle(index + 10), index + 10) << "no sprite there: nothing filled";
}

}  // namespace

}  // namespace sprite_compose_test
