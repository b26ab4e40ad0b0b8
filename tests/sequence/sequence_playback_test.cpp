// Sequence playback: the head's movement per step at the game speed, the
// wrap by playback mode, finishing (driven instances released, sounds
// stopped), updates forced by a changed element, and the node tree the
// track-list evaluation builds with its matrices.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/Matrix.h"
#include "engine/sequence/SequenceMaps.h"
#include "engine/value/Instance.h"
#include "tests/sequence/sequence_playback_fixture.h"

namespace sequence_playback_test {

namespace {

using SequencePlayback = PlaybackFixture;

TEST_F(SequencePlayback, OnceModeFinishesAtTheEndReleasingWhatItDrives) {
  // Speed type 0 counts frames per second, so 30 at a game speed of 60 moves the head half a frame
  // a step, and 60 frames take 120 steps. Halves are exact in a float, which allows exact
  // comparisons below.
  Play(0, 60.0f, 30.0f);
  // A driven instance and a playing sound on a bus of its own.
  auto* driven = Keep(new CInstance(0.0f, 0.0f, 424242, -1, false));
  driven->m_instanceFlags |= INSTANCE_IN_SEQUENCE | INSTANCE_MANAGED;
  driven->m_sequenceInstance = instance_;
  // The instance state holds only the id 424242, so the instance must be in the id map for the
  // finish to reach it.
  InstanceIdMap_Add(driven);
  // The address is only compared and logged, never read through. The pointer is static so that the
  // lambda, which captures nothing, can use it.
  static ZqrObjectBase* const kOwnBus = reinterpret_cast<ZqrObjectBase*>(0x1000);
  SequencePlayback_Hooks.emitterGetBus = [](int32_t) { return kOwnBus; };
  // With no main bus, the sound's bus counts as one of its own, which is the case in which the
  // finish clears its emitters.
  SequencePlayback_Hooks.mainBus = []() { return static_cast<ZqrObjectBase*>(nullptr); };
  SequencePlayback_Hooks.busClearEmitters = [](ZqrObjectBase* bus) { Played().clearedBuses.push_back(bus); };
  {
    TrackPath path;
    // The path is read while the instance is on the stack, and it becomes the key of the state
    // entry. Each push is matched by a pop, so the stack is empty again when the update runs.
    SequenceStack_PushObject(instance_);
    SequenceStack_GetPath(&path);
    SequenceStack_Pop();
    InstanceStateMap_Insert(instance_->instanceStates, &path, {nullptr, 0, 424242, false});
    TrackPath audioPath;
    SequenceStack_PushObject(instance_);
    SequenceStack_GetPath(&audioPath);
    SequenceStack_Pop();
    AudioStateMap_Insert(instance_->audioStates, &audioPath, {77, 1, 5, 0});
  }

  Step();
  EXPECT_EQ(instance_->headPosition, 0.5f) << "30 frames a second at 60 steps a second";
  // With the step above this makes 119, and 119 * 0.5 = 59.5: the last position before the end,
  // where nothing may have been released yet.
  for (int i = 1; i < 119; ++i) Step();
  EXPECT_EQ(instance_->headPosition, 59.5f);
  EXPECT_FALSE(instance_->finished);
  EXPECT_TRUE(Log().stoppedSounds.empty());
  Step();
  EXPECT_EQ(instance_->headPosition, 60.0f);
  EXPECT_TRUE(instance_->finished);
  EXPECT_EQ(Log().stoppedSounds, (std::vector<int32_t>{77}));
  EXPECT_EQ(Played().clearedBuses, (std::vector<ZqrObjectBase*>{kOwnBus}));
  EXPECT_EQ(driven->m_instanceFlags & INSTANCE_IN_SEQUENCE, 0u);
  EXPECT_NE(driven->m_instanceFlags & INSTANCE_MANAGED, 0u) << "its object's rollback bit stays";
  EXPECT_EQ(driven->m_sequenceInstance, nullptr) << "sequence_instance reads undefined";
  EXPECT_EQ(Played().queuedEvents, 120);
  // The count is saved after the finishing step, so the next one can be shown to evaluate nothing
  // and to stop no sound a second time.
  const int32_t steps = Played().secondSteps;
  Step();
  EXPECT_EQ(instance_->headPosition, 60.0f) << "a finished instance does nothing";
  EXPECT_EQ(Played().queuedEvents, 120);
  EXPECT_EQ(Played().secondSteps, steps);
  EXPECT_EQ(Log().stoppedSounds.size(), 1u);
  // The map still refers to the instance by its id, so the entry is taken out before the test lets
  // go of the object.
  InstanceIdMap_Remove(424242);
}

TEST_F(SequencePlayback, TheHeadWrapsByPlaybackMode) {
  const struct {
    const char* what;
    int32_t mode;
    float head;
    float direction;
    float wrappedHead;
    float newDirection;
    bool finished;
    bool wrapped;
  } cases[] = {
      {"once, backwards past 0", 0, -0.2f, -1, 0, -1, true, true},
      {"once, forwards at 0", 0, -0.2f, 1, 0, 1, false, false},
      {"once, forwards past the end", 0, 10.5f, 1, 10, 1, true, true},
      {"once, backwards past the end", 0, 10.5f, -1, 10, -1, false, false},
      {"loop below 0", 1, -0.5f, 1, 9.5f, 1, false, true},
      {"loop at the end", 1, 10.0f, 1, 0, 1, false, true},
      {"ping-pong past the end", 2, 10.5f, 1, 9.5f, -1, false, true},
      {"ping-pong below 0", 2, -0.5f, -1, 0.5f, 1, false, true},
      {"ping-pong two lengths on", 2, 25.0f, -1, 5, 1, false, true},
      {"ping-pong three lengths on", 2, 35.0f, 1, 5, -1, false, true},
      {"an unknown mode leaves the head", 7, -3.0f, 1, -3.0f, 1, false, false},
  };
  // With length 10, ping-pong repeats every 20 frames. A head at 25 is 5 into a forward leg, so it
  // lands on 5 moving forwards; 35 is 15 into the cycle, so it lands on 20 - 15 = 5 moving
  // backwards. A loop adds or takes off whole lengths, and 10 itself already counts as 0.
  CSequence sequence;
  sequence.length = 10.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sequence.loopmode = c.mode;
    float head = c.head, direction = c.direction;
    // Finished starts as true so that every case expecting false proves that the call writes it,
    // the unknown mode included.
    bool finished = true, wrapped = false;
    Sequence_WrapHeadPosition(&sequence, &head, &direction, &finished, &wrapped);
    EXPECT_EQ(head, c.wrappedHead);
    EXPECT_EQ(direction, c.newDirection);
    EXPECT_EQ(finished, c.finished);
    EXPECT_EQ(wrapped, c.wrapped);
  }
}

TEST_F(SequencePlayback, StepsOverTheEndsOfEachMode) {
  const struct {
    const char* what;
    int32_t mode;
    float start;
    float direction;
    float speed;  // frames a game step
    float head;
    float newDirection;
    bool finished;
  } cases[] = {
      {"once backwards from 0.3", 0, 0.3f, -1, 0.5f, 0, -1, true},
      {"once resting at 0 forwards", 0, 0.0f, 1, 0.0f, 0, 1, false},
      {"loop", 1, 0.2f, -1, 0.7f, 9.5f, -1, false},
      {"ping-pong", 2, 9.5f, 1, 1.0f, 9.5f, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Speed type 1 makes the speed frames per game step, so each case crosses an end in one step:
    // the loop goes 0.2 - 0.7 = -0.5 and wraps to 9.5, and ping-pong goes 9.5 + 1 = 10.5 and folds
    // back to 9.5.
    Play(c.mode, 10.0f, c.speed, 1);
    instance_->headPosition = c.start;
    instance_->headDirection = c.direction;
    Step();
    // 0.2 and 0.7 have no exact float form, so this comparison allows for rounding where the
    // directions need none.
    EXPECT_FLOAT_EQ(instance_->headPosition, c.head);
    EXPECT_EQ(instance_->headDirection, c.newDirection);
    EXPECT_EQ(instance_->finished, c.finished);
    // Each loop and ping-pong case crosses an end. In once mode wrapped goes together with
    // finishing, so the head resting at 0 reports neither.
    EXPECT_EQ(instance_->wrapped, c.mode != 0 || c.finished);
    if (c.mode == 1) {
      Step();
      EXPECT_FALSE(instance_->wrapped) << "wrapped lasts one step";
    }
    // Empties the sequence system between cases. The instance goes with it, so instance_ must not
    // be used again until the next Play sets it.
    SequenceSystem_Shutdown();
  }
}

TEST_F(SequencePlayback, FramesPerStepIgnoreTheGameSpeed) {
  for (double fps : {60.0, 30.0, 144.0}) {
    SCOPED_TRACE(fps);
    GameClock_SetFPS(GameClock_Main(), fps);
    Play(1, 100.0f, 1.0f, 1);
    Step();
    Step();
    EXPECT_EQ(instance_->headPosition, 2.0f);
    // The step becomes 1 * -0.5, which takes the head from 2.0 back to 1.5 while headDirection
    // stays forwards.
    instance_->speedScale = -0.5f;
    Step();
    EXPECT_EQ(instance_->headPosition, 1.5f) << "speed scale and direction multiply";
    SequenceSystem_Shutdown();
  }
}

TEST_F(SequencePlayback, PausedAndDrawnInstancesAreEvaluatedOnlyWhenForced) {
  CSequence* s = Play(1, 10.0f, 60.0f);
  s->AddTrack(NewTrack(SEQ_TRACK_GRAPHIC));
  // Paused before its first step, so the set-up and the single evaluation that follow come from
  // being new, not from playing.
  instance_->paused = true;
  Step();
  EXPECT_EQ(Played().instanceSetUps, 1) << "a paused instance is still set up once";
  EXPECT_EQ(Played().secondSteps, 1);
  EXPECT_EQ(instance_->headPosition, 0.0f);
  Step();
  EXPECT_EQ(Played().secondSteps, 1) << "paused: nothing";

  // A set bit in the element's mask forces one evaluation. The update clears the mask afterwards;
  // if it stayed set, the paused instance would be evaluated on each step.
  element_.sequence.changedMask = uint64_t(1) << 14;  // moved by a script
  Step();
  EXPECT_EQ(Played().secondSteps, 2) << "evaluated once";
  EXPECT_EQ(instance_->headPosition, 0.0f) << "without moving";
  EXPECT_EQ(Played().queuedEvents, 0) << "and without events";
  EXPECT_EQ(element_.sequence.changedMask, 0u);
  Step();
  EXPECT_EQ(Played().secondSteps, 2);

  // Unpaused, so from here on it is the drawing flag alone that keeps the head still.
  instance_->paused = false;
  Step(true);
  EXPECT_EQ(Played().secondSteps, 2) << "drawing alone evaluates nothing";
  element_.sequence.changedMask = uint64_t(1) << 48;
  Step(true);
  EXPECT_EQ(Played().secondSteps, 3);
  EXPECT_EQ(instance_->headPosition, 0.0f) << "drawing never moves the head";
  EXPECT_EQ(Played().instanceSetUps, 1);
}

TEST_F(SequencePlayback, NodesFollowTheEvaluatedTracksByPosition) {
  CSequence* s = Play(1, 10.0f, 60.0f);
  CSequenceBaseTrack* a = NewTrack(SEQ_TRACK_GRAPHIC, "a");
  CSequenceBaseTrack* b = NewTrack(SEQ_TRACK_GRAPHIC, "b");
  CSequenceBaseTrack* c = NewTrack(SEQ_TRACK_GROUP, "c");
  CSequenceBaseTrack* child = NewTrack(SEQ_TRACK_GRAPHIC, "child");
  c->AddSubTrack(child);
  AddParameter(c, "gain", {{0, 1, {0.5f}}});
  b->SetTag(new TagDisable());
  // Tracks go to the front of the list, so adding c, b, a gives the order a, b, c.
  s->AddTrack(c);
  s->AddTrack(b);
  s->AddTrack(a);
  Step();
  TrackEvalNode* first = instance_->activeTracks;
  ASSERT_EQ(NodeCount(first), 2) << "a disabled track takes no node, a parameter track none";
  // Nodes are matched to tracks by position among the evaluated tracks, not by identity. With b
  // disabled, c is second and uses the second node.
  EXPECT_EQ(first->track, a);
  EXPECT_EQ(first->nextNode->track, c) << "the next track takes the disabled one's place";
  TrackEvalNode* childNode = first->nextNode->activeTracks;
  ASSERT_NE(childNode, nullptr);
  EXPECT_EQ(childNode->track, child);
  EXPECT_EQ(childNode->parent, first->nextNode);
  EXPECT_EQ(first->parent, nullptr);
  EXPECT_EQ(childNode->gain, 0.5f) << "inherited from the parent";
  // The evaluation pushes tracks as it descends, and every push has to be undone, or paths read
  // later would start from a wrong place.
  EXPECT_EQ(SequenceStack.top, 0);

  // Enabling b shifts c down a node; nodes are reused, a third one added.
  b->RemoveTag(TAG_DISABLE);
  Step();
  ASSERT_EQ(NodeCount(instance_->activeTracks), 3);
  EXPECT_EQ(instance_->activeTracks, first);
  EXPECT_EQ(first->nextNode->track, b);
  EXPECT_EQ(first->nextNode->nextNode->track, c);
  // Disabling again keeps the chain's length: the last node is stale.
  b->SetTag(new TagDisable());
  Step();
  // A longer chain than the number of evaluated tracks is therefore normal: code walking it cannot
  // take the node count for the track count.
  EXPECT_EQ(NodeCount(instance_->activeTracks), 3);
  EXPECT_EQ(first->nextNode->track, c);
}

TEST_F(SequencePlayback, MatricesComposeFromParametersAndTheParentOrigin) {
  float identity[16];
  Matrix_Identity(identity);
  CSequence plain;
  LayerElement element;
  RoomLayer layer;
  element.layer = &layer;
  float w[16];
  SequenceElement_Transform(&element, &plain, w);
  // Comparing bytes is stricter than comparing values: even a -0.0 in place of 0.0 would fail.
  EXPECT_EQ(std::memcmp(w, identity, sizeof w), 0) << "no transform anywhere: exactly the identity";
  layer.x = 100.0f;
  element.sequence.x = 5.0f;
  plain.xorigin = 2.0f;
  SequenceElement_Transform(&element, &plain, w);
  // Element 12 is the x translation: layer 100 plus element 5 less the sequence's origin 2.
  EXPECT_EQ(w[12], 103.0f);

  for (int32_t traits : {0, 1}) {
    SCOPED_TRACE(traits);
    CSequence* s = Play(1, 10.0f, 60.0f);
    CSequenceBaseTrack* parent = NewTrack(SEQ_TRACK_GRAPHIC);
    parent->traits = traits;
    AddParameter(parent, "origin", {{0, 1, {5.0f, 7.0f}}});
    AddParameter(parent, "position", {{0, 1, {40.0f, 50.0f}}});
    parent->AddSubTrack(NewTrack(SEQ_TRACK_GRAPHIC));
    s->AddTrack(parent);
    Step();
    TrackEvalNode* node = instance_->activeTracks;
    EXPECT_EQ(node->matrix[12], 35.0f) << "position less origin";
    EXPECT_EQ(node->matrix[13], 43.0f);
    TrackEvalNode* child = node->activeTracks;
    // The child has no parameters, so what it shows is the parent's origin alone. The matrix is
    // relative to the parent, hence 5 and not the 40 that adding the parent's own 35 would give.
    EXPECT_EQ(child->matrix[12], traits ? 0.0f : 5.0f) << "trait bit 0 keeps the parent's origin out";
    EXPECT_EQ(child->matrix[13], traits ? 0.0f : 7.0f);
    SequenceSystem_Shutdown();
  }
}

TEST_F(SequencePlayback, PauseAndResumeDriveTheSounds) {
  Play(1, 10.0f, 60.0f);
  // Static so that the hooks can reach them without a capture, and cleared because they keep their
  // contents between runs.
  static std::vector<int32_t> paused, resumed;
  paused.clear();
  resumed.clear();
  SequencePlayback_Hooks.soundIsPaused = [](int32_t sound) { return sound == 2; };
  SequencePlayback_Hooks.soundPause = [](int32_t sound) { paused.push_back(sound); };
  SequencePlayback_Hooks.soundResume = [](int32_t sound) { resumed.push_back(sound); };
  for (int32_t sound : {1, 2}) {
    TrackPath path;
    // Sound 1 is stored under a path one entry deep and sound 2 under one two deep. The keys must
    // differ, or the second insert would not make an entry of its own.
    for (int32_t depth = 0; depth < sound; ++depth) SequenceStack_PushObject(instance_);
    SequenceStack_GetPath(&path);
    for (int32_t depth = 0; depth < sound; ++depth) SequenceStack_Pop();
    AudioStateMap_Insert(instance_->audioStates, &path, {sound, 1, -1, 0});
  }
  instance_->Pause();
  instance_->Pause();
  EXPECT_TRUE(instance_->paused);
  EXPECT_EQ(paused, (std::vector<int32_t>{1})) << "a sound already paused stays as it is";
  // The hook goes on reporting only sound 2 as paused, so only that one is resumed. The second
  // call finds the instance already running and adds nothing.
  instance_->Resume();
  instance_->Resume();
  EXPECT_FALSE(instance_->paused);
  EXPECT_EQ(resumed, (std::vector<int32_t>{2}));
}

TEST_F(SequencePlayback, StartedElementsPlayInTheRoomsUpdate) {
  CSequence* s = Play(1, 100.0f, 1.0f, 1);
  CRoom room;
  RoomLayer* layer = Layer_Create(&room, 5, "seq");
  LayerElement* e = LayerElement_New(ELEMENT_SEQUENCE);
  e->sequence.sequence = s->index;
  e->sequence.headPosition = 10.0f;
  e->sequence.speedScale = 2.0f;
  // The last argument starts the element as it is added, which creates its instance. The element's
  // own sequence, head and speed scale must be filled in before this.
  Layer_AddElement(&room, layer, e, true);
  ASSERT_TRUE(e->setUp);
  CSequenceInstance* started = SequenceManager.GetInstance(e->sequence.instance);
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->sequence, s->index);
  EXPECT_EQ(started->elementID, e->id);
  UpdateSequences(&room);
  UpdateSequences(&room);
  // Each update moves 1 * 2 frames, so two of them take the head from 10 to 14.
  EXPECT_EQ(started->headPosition, 14.0f) << "from the element's head at its speed scale";
  // The id is read before the removal, since the element may not be used after it.
  const int32_t id = e->sequence.instance;
  Room_RemoveElement(&room, e->id, false, false);
  EXPECT_EQ(SequenceManager.GetInstance(id), nullptr) << "stopping the element frees its instance";
}

TEST_F(SequencePlayback, ARoomsLegacyListBecomesALayerOfElements) {
  Play(1, 10.0f, 60.0f);  // sequence 0
  CRoom room;
  // The first number is the count, followed by that many sequence indexes. Only index 0 exists, so
  // -1 and 7 drop out and the repeated 0 gives a second element.
  const int32_t list[] = {4, 0, -1, 7, 0};
  CSequenceManager_AddRoomSequenceLayer(&room, reinterpret_cast<const uint8_t*>(list));
  RoomLayer* layer = Layer_FindByName(&room, "Sequence");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->depth, 0);
  EXPECT_EQ(layer->count, 2) << "indexes that name no sequence are passed over";
  EXPECT_GE(Layer_FileMaxId(), layer->id);
  for (LayerElement* e = layer->first; e; e = e->next) {
    EXPECT_EQ(e->kind, uint32_t(ELEMENT_SEQUENCE));
    EXPECT_EQ(e->sequence.sequence, 0);
    EXPECT_EQ(e->sequence.instance, -1);
    EXPECT_FALSE(e->setUp) << "added without starting";
  }
  CRoom empty;
  const int32_t none[] = {0};
  CSequenceManager_AddRoomSequenceLayer(&empty, reinterpret_cast<const uint8_t*>(none));
  // A list with a count of 0 adds no layer at all, not an empty one.
  EXPECT_EQ(empty.layerCount, 0);
}

}  // namespace

}  // namespace sequence_playback_test
