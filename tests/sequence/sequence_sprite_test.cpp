// Sprites driven by their own sequence, through the hooks the sequence area
// fills at registration: an instance's head moves at the sequence's speed
// and wraps by its loop mode, a script's image_index moves the head to that
// image, a sprite change restarts at the first key, a sprite element walks
// its head (ping-pong turning it), and layer_sprite_index sees the keys.
#include <gtest/gtest.h>

#include <tuple>

#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/SequenceKeys.h"
#include "engine/sequence/SequenceTrackKinds.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/Instance.h"
#include "tests/sequence/sequence_playback_fixture.h"

namespace sequence_sprite_test {

namespace {

class SequenceSprite : public PlaybackFixture {
 protected:
  void TearDown() override {
    DropSprite();
    PlaybackFixture::TearDown();
  }
  void DropSprite() {
    actor_ = nullptr;                                             // the fixture lets it go
    if (CSprite* s = Sprite_Get(sprite_)) s->sequence = nullptr;  // the manager owns it
    Sprite_Delete(sprite_);
    sprite_ = -1;
  }
  // A 3-image sprite whose sequence (length 3, the given loop mode and
  // speed) has the frames keys (0, 2 long, image 0) and (2, 1 long, image 2).
  void MakeSprite(int32_t loopmode, float speed, int32_t speedType) {
    sequence_ = Play(loopmode, 3.0f, speed, speedType);
    frames_ = NewTrack(SEQ_TRACK_SPRITE_FRAMES);
    for (auto [frame, length, image] : {std::tuple{0.0f, 2.0f, 0}, {2.0f, 1.0f, 2}}) {
      OpenHashMap* m = IntMap_New(1);
      auto* k = new CSpriteFramesTrackKey();
      k->channel = 0;
      k->imageIndex = image;
      IntHashMap_Insert(m, 0, k);
      frames_->GetKeyframeStore()->AddKeyframe(frame, length, false, false, m);
    }
    sequence_->AddTrack(frames_);
    auto* s = new CSprite();
    s->frameCount = 3;
    s->sequence = sequence_;
    sprite_ = Sprite_Add(s, "spr_road_sign");
    actor_ = Keep(new CInstance(0.0f, 0.0f, 424244, -1, false));
    actor_->m_spriteIndex = sprite_;
    actor_->m_imageSpeed = 1.0f;
  }
  float ImageAt(float head) { return CSequenceSpriteFramesTrack_GetImageIndex(frames_, head, sequence_->length); }

  CSequence* sequence_ = nullptr;
  CSequenceBaseTrack* frames_ = nullptr;
  int32_t sprite_ = -1;
  CInstance* actor_ = nullptr;
};

}  // namespace

// Per game frame and per second (at 60 frames a second), looping and once.
TEST_F(SequenceSprite, HeadMovesAtTheSequencesSpeedAndWrapsByLoopMode) {
  const struct {
    const char* name;
    int32_t loopmode;
    float speed;
    int32_t speedType;
    int steps;
    float head;
  } cases[] = {
      {"one frame per step", 1, 1.0f, 1, 2, 2.0f},
      {"30 a second at 60", 1, 30.0f, 0, 3, 1.5f},
      {"looped past the end", 1, 1.0f, 1, 4, 1.0f},
      {"once stops at the end", 0, 1.0f, 1, 5, 3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSprite(c.loopmode, c.speed, c.speedType);
    for (int i = 0; i < c.steps; ++i) Instance_AdvanceAnimation(actor_);
    EXPECT_FLOAT_EQ(actor_->m_sequencePosition, c.head);
    EXPECT_FLOAT_EQ(actor_->m_imageIndex, ImageAt(c.head) >= 0.0f ? ImageAt(c.head) : actor_->m_imageIndex);
    DropSprite();
  }
}

TEST_F(SequenceSprite, ImageIndexSetByScriptMovesTheHead) {
  MakeSprite(1, 1.0f, 1);
  // Image 2 of 3 is two thirds in: 1.33 keys, a third into the second key.
  actor_->m_imageIndex = 2.0f;
  actor_->m_imageSpeed = 0.0f;
  Instance_AdvanceAnimation(actor_);
  EXPECT_NEAR(actor_->m_sequencePosition, 2.0f + 1.0f / 3.0f, 1e-5);
  // A value the head already shows leaves it alone.
  const float head = actor_->m_sequencePosition;
  Instance_AdvanceAnimation(actor_);
  EXPECT_FLOAT_EQ(actor_->m_sequencePosition, head);
}

TEST_F(SequenceSprite, SpriteChangeRestartsAtTheFirstKey) {
  MakeSprite(1, 1.0f, 1);
  actor_->m_sequencePosition = 2.5f;
  actor_->m_spriteIndex = -1;
  actor_->m_imageIndex = 5.0f;  // past the frames: the change restarts it
  actor_->SetSpriteIndex(sprite_);
  EXPECT_EQ(actor_->m_imageIndex, 0.0f);
  EXPECT_EQ(actor_->m_sequencePosition, 0.0f);
}

TEST_F(SequenceSprite, ElementHeadTurnsInPingPong) {
  MakeSprite(2, 1.0f, 1);
  LayerElement element;
  element.kind = ELEMENT_SPRITE;
  element.sprite.sprite = sprite_;
  element.sprite.sequencePosition = 2.5f;
  ASSERT_TRUE(RoomService_Hooks.spriteSequenceStep(&element, 60.0));
  EXPECT_FLOAT_EQ(element.sprite.sequencePosition, 2.5f) << "3.5 mirrored at the end";
  EXPECT_EQ(element.sprite.sequenceDirection, -1.0f);
  ASSERT_TRUE(RoomService_Hooks.spriteSequenceStep(&element, 60.0));
  EXPECT_FLOAT_EQ(element.sprite.sequencePosition, 1.5f);

  element.sprite.sprite = -1;
  EXPECT_FALSE(RoomService_Hooks.spriteSequenceStep(&element, 60.0)) << "no sprite, no sequence";
}

TEST_F(SequenceSprite, KeysAreSeenByLayerSpriteIndex) {
  MakeSprite(1, 1.0f, 1);
  EXPECT_EQ(RoomService_Hooks.spriteFrameKeyframeCount(sprite_), 2);
  float start = 0.0f, length = 0.0f;
  ASSERT_TRUE(RoomService_Hooks.spriteFrameKeyframe(sprite_, 1, &start, &length));
  EXPECT_EQ(start, 2.0f);
  EXPECT_EQ(length, 1.0f);
  EXPECT_FALSE(RoomService_Hooks.spriteFrameKeyframe(sprite_, 2, &start, &length));
  EXPECT_EQ(RoomService_Hooks.spriteFrameKeyframeCount(-1), 0);
}

}  // namespace sequence_sprite_test
