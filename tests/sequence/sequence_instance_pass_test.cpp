// The instance-track pass on real objects and a current room: instance keys
// make owned instances on the element's layer, nested sequences used twice
// make one per path, and overrides by object or by instance rebind keys.
#include <gtest/gtest.h>

#include <vector>

#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectType.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sequence/SequenceInstances.h"
#include "engine/sequence/SequenceTrackKinds.h"
#include "engine/value/Instance.h"
#include "tests/sequence/sequence_playback_fixture.h"
#include "tools/datafile/DataFileWriter.h"

namespace sequence_instance_pass_test {

namespace {

// Runs the instance-track pass against a loaded object table, a current room and a real layer
// instead of fakes. SetUp writes eight objects into an in-memory data file, loads them, and points
// the playback hooks at the engine's own functions. The tests build keyed tracks, advance with
// Step or call CSequenceInstance_SyncInstanceTracks directly, and read the outcome back through
// Driven. TearDown depends on its order: the room goes first, then the sequences with their
// instances, then the object tables those instances refer to.
class InstancePass : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    SequencePlayback_Hooks.setupInstanceStates = [](CSequenceInstance* instance, CSequenceBaseTrack* first,
                                                    int32_t layerId) {
      // The two -1 values mean no override, so this call works from the keys as they stand. The
      // override test passes a real pair to the same function.
      CSequenceInstance_SyncInstanceTracks(instance, first, -1, -1, layerId);
    };
    SequencePlayback_Hooks.firstTypeStep = &SequenceTrackKinds_FirstStep;
    SequencePlayback_Hooks.secondTypeStep = &SequenceTrackKinds_SecondStep;
    InstanceIdMap_Clear();
    savedIdCounter_ = Room_InstanceIdCounter();
    Room_SetInstanceIdCounter(100000);  // ids as a game has them, above 9999
    Object_InitTable();
    CDataFileWriter w;
    std::vector<DataFileObjectDesc> objects(8);
    for (size_t i = 0; i < objects.size(); ++i) objects[i].name = "obj" + std::to_string(i);
    DataFileWrite_OBJT(w, 17, objects);
    image_ = w.Finish();
    GameData_SetWalkImage(image_.Data(), image_.Size());
    // The chunk's length is stored in the four bytes before its data, hence the read at `at - 4`.
    const uint32_t at = image_.ChunkData("OBJT");
    ASSERT_TRUE(Object_Load(image_.Data() + at, image_.GetU32(at - 4), image_.Data()));
    ObjectLists_Build();
    room_ = new CRoom();
    instancesLayer_ = Layer_Create(room_, 0, "Instances");
    Room_SetCurrent(room_, 0);
    element_.layer = instancesLayer_;
  }
  void TearDown() override {
    // The current-room pointer is cleared before the room is deleted, so the shutdown below cannot
    // reach a dead room through it.
    Room_SetCurrent(nullptr, -1);
    room_->Clear();
    delete room_;
    // The instances go to the collector while their objects still exist.
    SequenceSystem_Shutdown();
    CollectAll();
    InstanceIdMap_Clear();
    ObjectLists_Free();
    Object_FreeAll();
    GameData_SetWalkImage(nullptr, 0);
    Room_SetInstanceIdCounter(static_cast<uint32_t>(savedIdCounter_));
    PlaybackFixture::TearDown();
  }
  // Lays the values out as back-to-back keyframes of 10 frames on channel 0: {a, b} puts a at
  // frame 0 and b at frame 10. For a type other than the two handled below, the value is ignored
  // and the key keeps its defaults.
  static CSequenceBaseTrack* KeyedTrack(int32_t type, std::vector<int32_t> values) {
    CSequenceBaseTrack* t = NewTrack(type);
    float frame = 0.0f;
    for (int32_t v : values) {
      OpenHashMap* map = IntMap_New(1);
      CTrackKeyBase* key = SequenceKey_New(SequenceTrack_KeyType(type));
      key->channel = 0;
      if (type == SEQ_TRACK_INSTANCE) static_cast<CInstanceTrackKey*>(key)->objectIndex = v;
      if (type == SEQ_TRACK_SEQUENCE) static_cast<CSequenceTrackKey*>(key)->sequence = v;
      IntHashMap_Insert(map, 0, key);
      t->GetKeyframeStore()->AddKeyframe(frame, 10.0f, false, false, map);
      frame += 10.0f;
    }
    return t;
  }
  // The live instances of an object driven by the playing instance.
  std::vector<CInstance*> Driven(int32_t objectIndex) {
    std::vector<CInstance*> out;
    for (CInstance* i : InstanceIdMap_SortedLive()) {
      if (i->m_objectIndex == objectIndex && !(i->m_instanceFlags & INSTANCE_DESTROYED)) out.push_back(i);
    }
    return out;
  }

  DataFileImage image_;
  int32_t savedIdCounter_ = 0;
  CRoom* room_ = nullptr;
  RoomLayer* instancesLayer_ = nullptr;
};

TEST_F(InstancePass, InstanceKeysMakeOwnedInstancesOnTheLayer) {
  CSequence* s = Play(1, 60.0f, 1.0f, 1);
  s->AddTrack(KeyedTrack(SEQ_TRACK_INSTANCE, {5}));
  Step();
  const std::vector<CInstance*> made = Driven(5);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->m_sequenceInstance, instance_);
  EXPECT_EQ(made[0]->m_layer, instancesLayer_->id);
  Step();
  EXPECT_EQ(Driven(5).size(), 1u) << "made once";
}

TEST_F(InstancePass, ANestedSequenceUsedTwiceMakesOnePerPath) {
  CSequence* inner = SequenceManager.CreateSequence();
  inner->AddTrack(KeyedTrack(SEQ_TRACK_INSTANCE, {5}));
  CSequence* s = Play(1, 60.0f, 1.0f, 1);
  s->AddTrack(KeyedTrack(SEQ_TRACK_SEQUENCE, {inner->index, inner->index}));
  Step();
  // The inner sequence holds a single key, so a count of 2 comes from walking it once for each of
  // the outer track's two keyframes.
  EXPECT_EQ(Driven(5).size(), 2u);
}

TEST_F(InstancePass, OverridesReplaceTheInstancesOfAnObject) {
  CSequence* s = Play(1, 60.0f, 1.0f, 1);
  s->AddTrack(KeyedTrack(SEQ_TRACK_INSTANCE, {5}));
  Step();
  ASSERT_EQ(Driven(5).size(), 1u);
  CInstance* first = Driven(5)[0];
  // Direct calls to the pass are bracketed by a push and a pop of the sequence; the base TearDown
  // expects the stack top back at 0.
  SequenceStack_PushObject(s);
  CSequenceInstance_SyncInstanceTracks(instance_, s->firstTrack, 5, 7, -1);
  SequenceStack_Pop();
  EXPECT_NE(first->m_instanceFlags & INSTANCE_DESTROYED, 0u) << "the owned instance is destroyed at once";
  EXPECT_TRUE(Driven(7).empty()) << "the replacement waits for the next pass";
  SequenceStack_PushObject(s);
  // The key still names object 5. The override remembered from the call above is what makes this
  // otherwise plain pass create object 7.
  CSequenceInstance_SyncInstanceTracks(instance_, s->firstTrack, -1, -1, instancesLayer_->id);
  SequenceStack_Pop();
  ASSERT_EQ(Driven(7).size(), 1u);
  CInstance* replacement = Driven(7)[0];

  // Rebound to an instance made elsewhere: driven, not owned, so it
  // outlives the sequence.
  CInstance* outsider = Instance_CreateDepth(6, 0.0f, 0.0f, 0.0f, nullptr, nullptr);
  ASSERT_NE(outsider, nullptr);
  // The next override must be taken as an instance id, not as an object index like the 7 used
  // above.
  ASSERT_GT(outsider->m_id, 9999);
  SequenceStack_PushObject(s);
  // The override is again given for 5, the object the key names, not for 7, which currently stands
  // in for it.
  CSequenceInstance_SyncInstanceTracks(instance_, s->firstTrack, 5, outsider->m_id, -1);
  SequenceStack_Pop();
  EXPECT_NE(replacement->m_instanceFlags & INSTANCE_DESTROYED, 0u) << "the owned replacement goes";
  Step();
  EXPECT_EQ(outsider->m_sequenceInstance, instance_) << "driven by the sequence";
  EXPECT_NE(outsider->m_instanceFlags & INSTANCE_SEQUENCE_MANAGED, 0u);
  outsider->m_instanceFlags |= INSTANCE_MANAGED;  // its object's rollback bit
  // An instance that is driven but not owned is simply let go: its sequence flags and back link
  // are cleared and it stays alive.
  instance_->ReleaseTrackInstances();
  EXPECT_EQ(outsider->m_instanceFlags & INSTANCE_DESTROYED, 0u);
  EXPECT_EQ(outsider->m_instanceFlags & (INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_MANAGED), 0u);
  EXPECT_NE(outsider->m_instanceFlags & INSTANCE_MANAGED, 0u) << "the sequence leaves the rollback bit alone";
  EXPECT_EQ(outsider->m_sequenceInstance, nullptr);
}

}  // namespace

}  // namespace sequence_instance_pass_test
