// A sequence element drawn by the GL device (golden/sequence_clip_mask.png):
// a clip mask whose mask is a small square and whose subject is a larger
// one, so that only their overlap shows the subject; beside it a plain
// graphic track, which the mask does not touch; and a mask that draws
// nothing, which hides all of its subject.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/graphics/GPUTexture.h"
#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/SequenceElements.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/SequencePlayback.h"
#include "engine/sequence/SequenceTrackKinds.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "tests/gl/gl_graphics_fixture.h"

namespace gl_sequence_test {

using GLSequence = GLGraphicsTest;

// A one-frame square sprite of one colour, its origin at its corner.
int32_t AddSquareSprite(int32_t size, uint32_t colour, int32_t* texture) {
  std::vector<uint32_t> pixels(size_t(size * size), colour);
  *texture = Texture_CreateFromPixels(size, size, pixels.data(), size * size * 4, kGPUKind_RGBA8);
  auto* s = new CSprite();
  s->width = s->height = size;
  s->frameCount = 1;
  s->entries = static_cast<const TexturePageEntry**>(std::calloc(1, sizeof(TexturePageEntry*)));
  s->entryCount = s->ownedEntryCount = 1;
  s->entriesOwned = true;
  const auto n = int16_t(size);
  s->entries[0] = new TexturePageEntry{0, 0, n, n, 0, 0, n, n, n, n, int16_t(*texture)};
  s->ComputeCullRadius();
  return Sprite_Add(s, "spr_sequence_golden");
}

// A graphic track showing the sprite for the whole sequence, moved to (x, y).
CSequenceBaseTrack* GraphicAt(int32_t sprite, float x, float y) {
  CSequenceBaseTrack* t = SequenceTrack_New(SEQ_TRACK_GRAPHIC);
  auto* key = new CGraphicTrackKey();
  key->channel = 0;
  key->spriteIndex = sprite;
  OpenHashMap* map = IntMap_New(1);
  IntHashMap_Insert(map, 0, key);
  t->GetKeyframeStore()->AddKeyframe(0.0f, 60.0f, false, false, map);
  auto* position = static_cast<CSequenceParameterTrack*>(SequenceTrack_New(SEQ_TRACK_REAL));
  position->name = Sequence_CopyText("position");
  position->DeriveSubType();
  OpenHashMap* values = IntMap_New(2);
  for (int32_t c = 0; c < 2; ++c) {
    auto* v = new CRealTrackKey();
    v->channel = c;
    v->value = c == 0 ? x : y;
    IntHashMap_Insert(values, c, v);
  }
  position->GetKeyframeStore()->AddKeyframe(0.0f, 60.0f, false, false, values);
  t->AddSubTrack(position);
  return t;
}

TEST_F(GLSequence, AClipMaskOverAGraphicTrack) {
  if (!GlobalObjectContainer) Object_CreateGlobals(0);
  const SequencePlaybackHooks savedPlayback = SequencePlayback_Hooks;
  SequenceTrackKinds_InstallHooks();
  int32_t textures[3];
  const int32_t mask = AddSquareSprite(8, 0xFFFFFFFFu, &textures[0]);
  const int32_t subject = AddSquareSprite(16, 0xFFC0C000u, &textures[1]);
  const int32_t plain = AddSquareSprite(6, 0xFF0080FFu, &textures[2]);

  CSequence* sequence = SequenceManager.CreateSequence();
  sequence->length = 60.0f;
  CSequenceBaseTrack* clip = SequenceTrack_New(SEQ_TRACK_CLIP_MASK);
  CSequenceBaseTrack* maskTrack = SequenceTrack_New(SEQ_TRACK_CLIP_MASK_MASK);
  CSequenceBaseTrack* subjectTrack = SequenceTrack_New(SEQ_TRACK_CLIP_MASK_SUBJECT);
  maskTrack->AddSubTrack(GraphicAt(mask, 12, 12));
  subjectTrack->AddSubTrack(GraphicAt(subject, 2, 2));
  clip->AddSubTrack(subjectTrack);
  clip->AddSubTrack(maskTrack);
  sequence->AddTrack(GraphicAt(plain, 22, 2));
  sequence->AddTrack(clip);
  CSequenceInstance* instance = SequenceManager.CreateInstance();
  instance->sequence = sequence->index;
  instance->initialised = true;
  RoomLayer layer;
  LayerElement element;
  element.kind = ELEMENT_SEQUENCE;
  element.layer = &layer;
  element.sequence.instance = instance->index;
  element.sequence.changedMask = 0x1000000000000ull;

  const std::vector<uint8_t> pixels = SurfaceFrame(32, 32, 0xFF302020u, [&] { Layer_DrawSequence(&layer, &element); });
  ExpectGolden("sequence_clip_mask", pixels, 32, 32);
  // Inside the overlap the subject, outside it the background.
  const auto at = [&](int32_t x, int32_t y) { return pixels[size_t((y * 32 + x) * 4 + 1)]; };  // green
  EXPECT_EQ(at(14, 14), 0xC0) << "subject inside the mask";
  EXPECT_EQ(at(4, 4), 0x20) << "subject outside the mask is clipped";
  EXPECT_EQ(GR_RenderStates().StackCount(), 0);

  // A mask that draws nothing (its key lies after the head) shows none of
  // the subject; the plain track still shows.
  maskTrack->firstSubTrack->GetKeyframeStore()->keyframes[0]->frame = 30.0f;
  element.sequence.changedMask = 0x1000000000000ull;
  const std::vector<uint8_t> empty = SurfaceFrame(32, 32, 0xFF302020u, [&] { Layer_DrawSequence(&layer, &element); });
  int32_t subjectPixels = 0, plainPixels = 0;
  for (size_t i = 0; i < empty.size(); i += 4) {
    subjectPixels += empty[i + 1] == 0xC0;
    plainPixels += empty[i] == 0xFF;
  }
  EXPECT_EQ(subjectPixels, 0);
  EXPECT_EQ(plainPixels, 36);

  SequenceSystem_Shutdown();
  GC_Collect(4);
  for (int32_t s : {mask, subject, plain}) Sprite_Delete(s);
  Textures_FreeAll();
  SequencePlayback_Hooks = savedPlayback;
}

}  // namespace gl_sequence_test
