// Who hears a sequence event: only the sequence instances that were playing
// when its delivery began. An instance that a hook makes while a broadcast
// message (or a step) is delivered waits for the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/Async.h"
#include "engine/data/DsMap.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/sequence/SequenceEvents.h"
#include "tests/sequence/sequence_playback_fixture.h"

namespace sequence_event_delivery_test {

namespace {

std::vector<std::string> g_heard;
CRoom* g_room = nullptr;
RoomLayer* g_layer = nullptr;
int32_t g_sequence = -1;
int32_t g_toMake = 0;

// A started element of the sequence on the layer, as layer_sequence_create makes it.
LayerElement* StartElement(int32_t sequence) {
  LayerElement* e = LayerElement_New(ELEMENT_SEQUENCE);
  e->sequence.sequence = sequence;
  Layer_AddElement(g_room, g_layer, e, true);
  return e;
}

// The message being delivered ("-" outside a broadcast message).
std::string CurrentMessage() {
  CDS_Dictionary* d = DsMap_Get(Async_CurrentMap());
  if (!d) return "-";
  RValue k;
  k.flags = 0;
  RValue_InitString(&k, "message");
  DsMapNode* node = d->FindNode(&k);
  RValue_Free(&k);
  return node && RValue_Kind(&node->entry.value) == VALUE_STRING ? RValue_StringText(&node->entry.value) : "?";
}

// The hook: records who heard what, and the first calls make new elements.
RValue* Hear(CInstance* self, CInstance*, RValue* result, int32_t, RValue**) {
  g_heard.push_back(std::to_string(static_cast<CSequenceInstance*>(reinterpret_cast<ZqrObjectBase*>(self))->index) +
                    " " + CurrentMessage());
  if (g_toMake > 0) {
    --g_toMake;
    StartElement(g_sequence);
  }
  return result;
}

class EventDelivery : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    savedAsync_ = Async_Hooks;
    Async_Hooks.dispatchEvent = nullptr;  // no objects here
    SequencePlayback_Hooks.queueEvents = [](const SequenceEvalContext& context, double fps) {
      QueueMessageEvents(context, fps);
    };
    g_heard.clear();
    g_room = &room_;
    g_layer = Layer_Create(&room_, 0, "seq");
    savedRoom_ = Room_Current();
    savedIndex_ = Room_CurrentIndex();
    Room_SetCurrent(&room_, 0);  // messages go to the current room's elements
  }
  void TearDown() override {
    Room_SetCurrent(savedRoom_, savedIndex_);
    Room_ClearLayers(&room_);
    g_room = nullptr;
    g_layer = nullptr;
    MessageEventQueue.count = MomentQueue.count = 0;
    Async_Hooks = savedAsync_;
    PlaybackFixture::TearDown();
  }
  // A looping sequence of one frame a step whose hook `name` is Hear.
  CSequence* Hearing(const char* name) {
    CSequence* s = Play(1, 60.0f, 1.0f, 1);
    CValue hook = CValue::Method(&Hear, nullptr);
    s->SetNamedValue(name, &hook.v, 0);
    g_sequence = s->index;
    return s;
  }

  CRoom room_;

 private:
  AsyncHooks savedAsync_ = {};
  CRoom* savedRoom_ = nullptr;
  int32_t savedIndex_ = -1;
};

TEST_F(EventDelivery, AnInstanceMadeDuringABroadcastMessageMissesIt) {
  CSequence* s = Hearing("event_broadcast_message");
  OpenHashMap* map = IntMap_New(1);
  auto* key = new CMessageEventKey();
  key->channel = 0;
  key->eventCount = 2;
  key->events = static_cast<char**>(MemoryManager_Allocate(2 * sizeof(char*), __FILE__, __LINE__, true));
  key->events[0] = Sequence_CopyText("a");
  key->events[1] = Sequence_CopyText("b");
  IntHashMap_Insert(map, 0, key);
  s->messageEventKeyframes->AddKeyframe(0.5f, 0.0f, false, false, map);
  const int32_t first = SequenceManager.GetInstance(StartElement(s->index)->sequence.instance)->index;
  g_toMake = 1;
  UpdateSequences(&room_);
  ASSERT_EQ(room_.sequenceElementIds.size(), 2u);
  const LayerElement* made = Room_FindElement(&room_, room_.sequenceElementIds[1], nullptr);
  const int32_t second = made->sequence.instance;
  EXPECT_EQ(g_heard, (std::vector<std::string>{std::to_string(first) + " a", std::to_string(first) + " b",
                                               std::to_string(second) + " b"}))
      << "the new instance hears the next message, not the one that made it";
}

TEST_F(EventDelivery, AnInstanceMadeDuringAStepWaitsForTheNextStep) {
  Hearing("event_step");
  const int32_t first = StartElement(g_sequence)->sequence.instance;
  g_toMake = 2;  // each pass's first hook makes one more
  CSequenceManager_PerformEvent(&room_, 3, 0);
  EXPECT_EQ(g_heard, (std::vector<std::string>{std::to_string(first) + " -"}));
  EXPECT_EQ(room_.sequenceElementIds.size(), 2u);
  g_heard.clear();
  CSequenceManager_PerformEvent(&room_, 3, 0);
  EXPECT_EQ(g_heard.size(), 2u) << "both instances of the last pass, not the one it made";
  EXPECT_EQ(room_.sequenceElementIds.size(), 3u);
}

}  // namespace

}  // namespace sequence_event_delivery_test
