// A sprite driven by its own sequence, seen through the sprite built-ins: the
// speed read and written is the sequence's, and the sprite's description
// lists the sequence's messages and frame keys.
#include <gtest/gtest.h>

#include <vector>

#include "engine/sequence/SequenceKeys.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/Struct.h"
#include "tests/sequence/sequence_playback_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_builtin_table.h"

namespace sprite_sequence_info_test {

namespace {

// Builds a sprite whose playback is driven by a sequence it points to, then asks the sprite
// built-ins about it by name. SpriteWithSequence fills the sequence with frame keys and message
// keys, adds the sprite to the sprite table and returns a reference for CallBuiltin. The tests
// compare what the built-ins return, read through Member where it is a struct, with the values put
// into the sequence. Teardown must cut the sprite from the sequence before deleting the sprite.
class SpriteSequenceInfo : public PlaybackFixture {
 protected:
  void TearDown() override {
    if (CSprite* s = Sprite_Get(m_sprite)) s->sequence = nullptr;  // the manager owns it
    Sprite_Delete(m_sprite);
    PlaybackFixture::TearDown();
  }
  // A 3-frame sprite playing the sequence: frames keys (0, 2 long, image 0)
  // and (2, 1 long, image 2); messages "a", "b" at 1 and "c" at 3.
  CValue SpriteWithSequence() {
    CSequence* own = Play(1, 4.0f, 20.0f, 1);
    CSequenceBaseTrack* frames = NewTrack(SEQ_TRACK_SPRITE_FRAMES);
    for (auto [frame, length, image] : {std::tuple{0.0f, 2.0f, 0}, {2.0f, 1.0f, 2}}) {
      // A keyframe holds a map from channel to key, here with the one entry for channel 0.
      OpenHashMap* m = IntMap_New(1);
      auto* k = new CSpriteFramesTrackKey();
      k->channel = 0;
      k->imageIndex = image;
      IntHashMap_Insert(m, 0, k);
      frames->GetKeyframeStore()->AddKeyframe(frame, length, false, false, m);
    }
    own->AddTrack(frames);
    for (auto [frame, texts] : {std::pair{1.0f, std::vector<const char*>{"a", "b"}}, {3.0f, {"c"}}}) {
      OpenHashMap* map = IntMap_New(1);
      auto* key = new CMessageEventKey();
      key->channel = 0;
      key->eventCount = static_cast<int32_t>(texts.size());
      // The pointer array comes from the engine's allocator and each text is a copy, so the key
      // holds no pointer to the literals.
      key->events = static_cast<char**>(MemoryManager_Allocate(texts.size() * sizeof(char*), __FILE__, __LINE__, true));
      for (size_t i = 0; i < texts.size(); ++i) key->events[i] = Sequence_CopyText(texts[i]);
      IntHashMap_Insert(map, 0, key);
      own->messageEventKeyframes->AddKeyframe(frame, 0.0f, false, false, map);
    }
    auto* s = new CSprite();
    s->frameCount = 3;
    // Differs from the sequence's 20, so a built-in that read the sprite's own speed would return
    // 5 and fail the test.
    s->playbackSpeed = 5.0f;
    s->sequence = own;
    m_sequence = own;
    m_sprite = Sprite_Add(s, "spr_seq");
    return CValue::Ref(0x1000001, m_sprite);
  }
  static CValue Member(const CValue& s, const char* name) {
    RValue out;
    ZqrObjectBase_GetPropertyByName(s.Obj(), &out, name);
    return CValue(out);
  }

  CWholeBuiltinTable m_table;
  int32_t m_sprite = -1;
  CSequence* m_sequence = nullptr;
};

}  // namespace

TEST_F(SpriteSequenceInfo, SpeedIsTheSequences) {
  const CValue spr = SpriteWithSequence();
  EXPECT_EQ(CallBuiltin("sprite_get_speed", {spr}).Real(), 20.0);
  EXPECT_EQ(CallBuiltin("sprite_get_speed_type", {spr}).Real(), 1.0);
  CallBuiltin("sprite_set_speed", {spr, 12, 0});
  // Read straight from the sequence, so the setter is checked without relying on the getter.
  EXPECT_EQ(m_sequence->playbackSpeed, 12.0f);
  EXPECT_EQ(m_sequence->playbackSpeedType, 0);
  EXPECT_EQ(Sprite_Get(m_sprite)->playbackSpeed, 12.0f) << "the sprite keeps the value too";
}

TEST_F(SpriteSequenceInfo, InfoListsMessagesAndFrameKeys) {
  const CValue info = CallBuiltin("sprite_get_info", {SpriteWithSequence()});
  EXPECT_EQ(Member(info, "frame_speed").Real(), 20.0);
  const CValue messages = Member(info, "messages");
  // Two message keys give three entries: the key at frame 1 carries two texts and becomes two
  // entries with the same frame, in the order of its events.
  ASSERT_EQ(messages.Length(), 3);
  const struct {
    double frame;
    const char* text;
  } expected[] = {{1, "a"}, {1, "b"}, {3, "c"}};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Member(messages[i], "frame").Real(), expected[i].frame);
    EXPECT_STREQ(Member(messages[i], "message").Text(), expected[i].text);
  }
  const CValue keys = Member(info, "frame_info");
  ASSERT_EQ(keys.Length(), 2);
  // The second key is the telling one: its image index 2 differs from its position 1 in the list.
  EXPECT_EQ(Member(keys[1], "frame").Real(), 2.0);
  EXPECT_EQ(Member(keys[1], "duration").Real(), 1.0);
  EXPECT_EQ(Member(keys[1], "image_index").Real(), 2.0);
}

}  // namespace sprite_sequence_info_test
