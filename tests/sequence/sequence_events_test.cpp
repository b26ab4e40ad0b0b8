// Sequence events: broadcast messages queued by head movements and
// delivered in order with their own maps, moments calling their functions
// with the instance as self, and the event hooks of playing, paused and
// finished instances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/Async.h"
#include "engine/data/DsMap.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/sequence/SequenceEvents.h"
#include "tests/sequence/sequence_playback_fixture.h"

namespace sequence_events_test {

namespace {

// Filled by plain functions and captureless lambdas, which cannot reach the fixture. SetUp empties
// both lists, and tests clear them again between phases.
std::vector<std::string> g_delivered;
std::vector<std::string> g_calls;

// Turns one entry of a map into text for comparison: "?" without a map, "-" without the key.
// Numbers lose their fraction, so an element id of 5 reads "5" and matches std::to_string of the
// id.
std::string MapEntry(int32_t map, const char* key) {
  CDS_Dictionary* d = DsMap_Get(map);
  if (!d) return "?";
  RValue k;
  k.flags = 0;
  RValue_InitString(&k, key);
  DsMapNode* node = d->FindNode(&k);
  // The key is needed only for the lookup; the node found belongs to the map, so it can still be
  // read after this.
  RValue_Free(&k);
  if (!node) return "-";
  const RValue& v = node->entry.value;
  if (RValue_Kind(&v) == VALUE_STRING) return RValue_StringText(&v);
  return std::to_string(static_cast<int64_t>(v.real));
}

// A hook function carries no data of its own, so the tag is a template argument: each tag makes a
// separate function that records its own number.
template <int Tag>
RValue* RecordCall(CInstance* self, CInstance*, RValue* result, int32_t, RValue**) {
  auto* instance = reinterpret_cast<ZqrObjectBase*>(self);
  g_calls.push_back(std::to_string(Tag) +
                    (instance && instance->m_kind == OBJECT_KIND_SEQ_INSTANCE ? " instance" : " ?"));
  return result;
}

// Elements are started on a room's layer and UpdateSequences moves their heads. The real queue
// functions collect the keys passed, and delivery ends in g_delivered for messages or g_calls for
// methods.
class SequenceEvents : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    savedAsync_ = Async_Hooks;
    g_delivered.clear();
    g_calls.clear();
    // Puts the real queueing in place of the base fixture's hook, messages before moments. Without
    // it no head movement would produce an event.
    SequencePlayback_Hooks.queueEvents = [](const SequenceEvalContext& context, double fps) {
      QueueMessageEvents(context, fps);
      QueueMomentEvents(context, fps);
    };
    Async_Hooks.dispatchEvent = [](int32_t number) {
      // The map has to be read during the call, since it is gone once its message has been
      // delivered. A record looks like "76 sequence event 5 a".
      const int32_t map = Async_CurrentMap();
      g_delivered.push_back(std::to_string(number) + " " + MapEntry(map, "event_type") + " " +
                            MapEntry(map, "element_id") + " " + MapEntry(map, "message"));
    };
  }
  void TearDown() override {
    Async_Hooks = savedAsync_;
    // The queues are global, so entries left by one test would otherwise be delivered in the next.
    MessageEventQueue.count = MomentQueue.count = SpriteMessageQueue.count = 0;
    PlaybackFixture::TearDown();
  }
  static void AddMessages(CSequence* s, float frame, std::vector<const char*> texts) {
    OpenHashMap* map = IntMap_New(1);
    auto* key = new CMessageEventKey();
    key->channel = 0;
    // Has to equal the length of the array allocated below.
    key->eventCount = static_cast<int32_t>(texts.size());
    key->events = static_cast<char**>(MemoryManager_Allocate(texts.size() * sizeof(char*), __FILE__, __LINE__, true));
    // The texts are copied because a caller may pass a temporary, as KeyframesArriveInTravelOrder
    // does with std::to_string.
    for (size_t i = 0; i < texts.size(); ++i) key->events[i] = Sequence_CopyText(texts[i]);
    IntHashMap_Insert(map, 0, key);
    s->messageEventKeyframes->AddKeyframe(frame, 0.0f, false, false, map);
  }
  static void AddMoment(CSequence* s, float frame, ScriptFunction function) {
    OpenHashMap* map = IntMap_New(1);
    auto* key = new CMomentEventKey();
    key->channel = 0;
    CValue method = CValue::Method(function, nullptr);
    key->SetNamedValue("event", &method.v, 0);
    IntHashMap_Insert(map, 0, key);
    s->momentKeyframes->AddKeyframe(frame, 0.0f, false, false, map);
  }
  // A started element of the sequence on the room's layer.
  LayerElement* Start(CRoom* room, RoomLayer* layer, CSequence* s, float head = 0.0f) {
    LayerElement* e = LayerElement_New(ELEMENT_SEQUENCE);
    e->sequence.sequence = s->index;
    // Set before the element is added, because adding it creates the instance and runs its create
    // hook.
    e->sequence.headPosition = head;
    Layer_AddElement(room, layer, e, true);
    return e;
  }

 private:
  AsyncHooks savedAsync_ = {};
};

TEST_F(SequenceEvents, EveryMessageIsItsOwnEventForEachElement) {
  CSequence* s = Play(1, 60.0f, 1.0f, 1);
  // The head moves one frame a step, so the first update goes from 0 to 1 and passes 0.5; the
  // second goes from 1 to 2 and passes nothing.
  AddMessages(s, 0.5f, {"a", "b", "c"});
  CRoom room;
  RoomLayer* layer = Layer_Create(&room, 0, "seq");
  LayerElement* first = Start(&room, layer, s);
  LayerElement* second = Start(&room, layer, s);
  UpdateSequences(&room);
  const std::string one = std::to_string(first->id), two = std::to_string(second->id);
  // All messages of the first element come before those of the second; they are not interleaved
  // text by text.
  EXPECT_EQ(g_delivered,
            (std::vector<std::string>{"76 sequence event " + one + " a", "76 sequence event " + one + " b",
                                      "76 sequence event " + one + " c", "76 sequence event " + two + " a",
                                      "76 sequence event " + two + " b", "76 sequence event " + two + " c"}));
  EXPECT_EQ(Async_CurrentMap(), -1) << "no map outlives its message";
  g_delivered.clear();
  UpdateSequences(&room);
  EXPECT_TRUE(g_delivered.empty()) << "passed once";
}

TEST_F(SequenceEvents, KeyframesArriveInTravelOrder) {
  // Each case is one step. 58 + 4 = 62 wraps to 2, passing 59 and then 1. 50 - 10 = 40 passes 48,
  // 45 and 42. 2 - 4 = -2 wraps to 58, passing 1 and then 59.
  const struct {
    const char* what;
    float head;
    float direction;
    float speed;
    std::vector<std::string> messages;
  } cases[] = {
      {"a loop wrap from 58 to 2", 58.0f, 1.0f, 4.0f, {"59", "1"}},
      {"backwards across three keys", 50.0f, -1.0f, 10.0f, {"48", "45", "42"}},
      {"backwards through 0", 2.0f, -1.0f, 4.0f, {"1", "59"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_delivered.clear();
    CSequence* s = Play(1, 60.0f, c.speed, 1);
    // Added in ascending order each time, so the descending results can only come from the
    // direction of travel.
    for (float frame : {1.0f, 42.0f, 45.0f, 48.0f, 59.0f}) {
      AddMessages(s, frame, {std::to_string(static_cast<int>(frame)).c_str()});
    }
    CRoom room;
    RoomLayer* layer = Layer_Create(&room, 0, "seq");
    LayerElement* e = Start(&room, layer, s, c.head);
    // The direction belongs to the instance, which exists only once the element has been started.
    SequenceManager.GetInstance(e->sequence.instance)->headDirection = c.direction;
    UpdateSequences(&room);
    std::vector<std::string> messages;
    for (const std::string& d : g_delivered) messages.push_back(d.substr(d.rfind(' ') + 1));
    EXPECT_EQ(messages, c.messages);
    // The room lets go of its elements before the sequence system shuts down, and the next case
    // starts with no sequences left over.
    Room_ClearLayers(&room);
    SequenceSystem_Shutdown();
  }
}

TEST_F(SequenceEvents, MomentsCallTheirFunctionsInQueueOrder) {
  CSequence* s = Play(1, 60.0f, 1.0f, 1);
  // Added before the earlier moment on purpose: calls in the order of adding would give 2, 1. Both
  // frames lie within the first step from 0 to 1.
  AddMoment(s, 0.7f, &RecordCall<2>);
  AddMoment(s, 0.2f, &RecordCall<1>);
  CRoom room;
  RoomLayer* layer = Layer_Create(&room, 0, "seq");
  Start(&room, layer, s);
  UpdateSequences(&room);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"1 instance", "2 instance"}));
}

TEST_F(SequenceEvents, HooksRunOnPlayingInstancesOnly) {
  CSequence* s = Play(1, 60.0f, 1.0f, 1);
  CValue step = CValue::Method(&RecordCall<3>, nullptr);
  CValue create = CValue::Method(&RecordCall<0>, nullptr);
  s->SetNamedValue("event_step", &step.v, 0);
  s->SetNamedValue("event_create", &create.v, 0);
  CRoom room;
  RoomLayer* layer = Layer_Create(&room, 0, "seq");
  LayerElement* playing = Start(&room, layer, s);
  LayerElement* paused = Start(&room, layer, s);
  LayerElement* finished = Start(&room, layer, s);
  EXPECT_EQ(g_calls.size(), 3u) << "each start runs the create hook";
  SequenceManager.GetInstance(paused->sequence.instance)->paused = true;
  SequenceManager.GetInstance(finished->sequence.instance)->finished = true;
  g_calls.clear();
  // Type 3 with number 0 is the step hook. All three instances share the sequence and so the hook,
  // yet only the one neither paused nor finished calls it.
  CSequenceManager_PerformEvent(&room, 3, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"3 instance"}));
  g_calls.clear();
  CSequenceManager_PerformInstanceEvent(SequenceManager.GetInstance(paused->sequence.instance), 0, 0);
  EXPECT_EQ(g_calls.size(), 1u) << "create, destroy and clean-up run whatever the state";
  g_calls.clear();
  CSequenceManager_PerformEvent(&room, 3, 2);  // "event_step_end" still -1
  CSequenceManager_PerformEvent(&room, 4, 0);  // no hook of that type
  EXPECT_TRUE(g_calls.empty());
  (void)playing;
}

TEST_F(SequenceEvents, SpriteMessagesWaitForTheirOwnDispatch) {
  CSequence* sprite = Play(0, 10.0f, 1.0f, 1);
  AddMessages(sprite, 2.5f, {"frame"});
  // The message at 2.5 lies between the last two arguments, 2 and 3. The 77 comes back as the
  // element id in the delivered text.
  Sprite_QueueBroadcastMessages(sprite, 77, 60.0, 1.0f, 1.0f, 2.0f, 3.0f);
  EXPECT_TRUE(g_delivered.empty());
  EXPECT_EQ(SpriteMessageQueue.count, 1);
  // Delivers what was queued and empties the queue, so a second call would find nothing to send.
  Sprite_DispatchBroadcastMessages();
  EXPECT_EQ(g_delivered, (std::vector<std::string>{"76 sprite event 77 frame"}));
  EXPECT_EQ(SpriteMessageQueue.count, 0);
}

}  // namespace

}  // namespace sequence_events_test
