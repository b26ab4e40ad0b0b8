// The layer_sequence_* built-ins on real sequences: the element they create
// plays a real instance, the head setter's change bit makes the next
// drawing update evaluate, pause and play reach the instance, and destroy
// runs the sequence's "event_destroy" before the instance goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/room/Room.h"
#include "engine/room/SequenceElement.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "tests/sequence/sequence_playback_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_builtin_table.h"

namespace sequence_element_builtins_test {

namespace {

// Takes one sequence element through its life using the layer_sequence_* built-ins: create, move
// the head, pause, play, destroy. Each step is checked on the element and on the instance behind
// it, found from the element's id through the room and the sequence manager. The destroy hook is a
// plain function and can't capture anything, so it reports through this global list.
std::vector<ZqrObjectBase*> g_destroyed;

RValue* RecordDestroy(CInstance* self, CInstance*, RValue* result, int32_t, RValue**) {
  g_destroyed.push_back(reinterpret_cast<ZqrObjectBase*>(self));
  return result;
}

class ElementBuiltins : public PlaybackFixture {
 protected:
  // The list outlives a test, so it is emptied here. The current room is saved before the
  // fixture's own replaces it, because the built-ins are given just a layer name or an element id.
  void SetUp() override {
    PlaybackFixture::SetUp();
    g_destroyed.clear();
    savedRoom_ = Room_Current();
    savedIndex_ = Room_CurrentIndex();
    layer_ = Layer_Create(&room_, 0, "seq");
    Room_SetCurrent(&room_, 0);
  }
  // Layers are cleared while the fixture's room is still current and the base fixture is still up;
  // then the saved room returns.
  void TearDown() override {
    Room_ClearLayers(&room_);
    Room_SetCurrent(savedRoom_, savedIndex_);
    PlaybackFixture::TearDown();
  }
  static double Real(const char* name, std::vector<CValue> args) {
    CValue r = CallBuiltin(name, std::move(args));
    return RValue_AsReal(&r.v);
  }

  CWholeBuiltinTable table_;
  CRoom room_;
  RoomLayer* layer_ = nullptr;
  CRoom* savedRoom_ = nullptr;
  int32_t savedIndex_ = -1;
};

TEST_F(ElementBuiltins, DriveARealInstance) {
  CSequence* s = Play(0, 60.0f, 30.0f);
  CValue hook = CValue::Method(&RecordDestroy, nullptr);
  // The hook is stored on the sequence, yet it is called with the playing instance as self, as the
  // check after destroy shows.
  s->SetNamedValue("event_destroy", &hook.v, 0);
  CValue sequence;
  RValue_InitObject(&sequence.v, s);
  const int32_t id = static_cast<int32_t>(Real("layer_sequence_create", {"seq", 10, 20, sequence}));
  LayerElement* e = Room_FindElement(&room_, id, nullptr);
  ASSERT_NE(e, nullptr);
  CSequenceInstance* instance = SequenceManager.GetInstance(e->sequence.instance);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->sequence, s->index);
  EXPECT_EQ(Real("layer_sequence_get_length", {id}), 60.0);

  // The head: clamped, written to both positions, and marked so that even a
  // drawing update (which never moves the head) evaluates the tracks.
  Real("layer_sequence_headpos", {id, 100});
  EXPECT_EQ(instance->headPosition, 60.0f);
  EXPECT_EQ(instance->lastHeadPosition, 60.0f);
  EXPECT_EQ(e->sequence.changedMask, SEQUENCE_CHANGED_HEAD);
  CSequenceManager_UpdateElement(e, true);
  EXPECT_EQ(e->sequence.changedMask, 0u) << "the update took the change";
  Real("layer_sequence_headpos", {id, 60});
  EXPECT_EQ(e->sequence.changedMask, 0u) << "the same position changes nothing";

  Real("layer_sequence_pause", {id});
  EXPECT_TRUE(instance->paused);
  EXPECT_EQ(Real("layer_sequence_is_paused", {id}), 1.0);
  // Together with play this must read back as -1, so the size of -0.5 is not kept. Going backwards
  // over length 60, the head restarts at 59.
  Real("layer_sequence_headdir", {id, -0.5});
  // Set by hand so that play has both the paused and the finished flag to clear.
  instance->finished = true;
  Real("layer_sequence_play", {id});
  EXPECT_FALSE(instance->paused);
  EXPECT_FALSE(instance->finished);
  EXPECT_EQ(instance->headPosition, 59.0f) << "backwards restarts at length - 1";
  EXPECT_EQ(Real("layer_sequence_get_headdir", {id}), -1.0);

  CValue got = CallBuiltin("layer_sequence_get_sequence", {id});
  EXPECT_EQ(got.v.obj, s);
  got = CallBuiltin("layer_sequence_get_instance", {id});
  EXPECT_EQ(got.v.obj, instance);

  // The index is copied first because the instance must not be read after destroy; below, its
  // pointer is merely compared.
  const int32_t instanceId = instance->index;
  Real("layer_sequence_destroy", {id});
  EXPECT_EQ(g_destroyed, (std::vector<ZqrObjectBase*>{instance}));
  EXPECT_EQ(Room_FindElement(&room_, id, nullptr), nullptr);
  EXPECT_EQ(SequenceManager.GetInstance(instanceId), nullptr) << "the instance went with its element";
  EXPECT_TRUE(room_.sequenceElementIds.empty());
}

}  // namespace

}  // namespace sequence_element_builtins_test
