// Event dispatch: the nesting guard, the room-change rule, the pass stamp,
// alarms, the outside-room and boundary events and the display names.
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "tests/object/object_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace dispatch_test {

namespace {

using DispatchTest = ObjectWorldTest;

// The handler performs its own event again until depth reaches limit, so limit is the number of
// nested handlers asked for.
TEST_F(DispatchTest, ThirtyTwoNestedHandlersRunAndTheNextFails) {
  ASSERT_TRUE(Load({Obj("A", -1, {Ev(7, 10, 0)})}));
  CInstance* a = Spawn(0);
  int depth = 0;
  int deepest = 0;
  int limit = 0;
  g_handlers[0] = [&](CInstance* self, CInstance* other) {
    ++depth;
    deepest = std::max(deepest, depth);
    if (depth < limit) PerformEvent(self, other, 0, 7, 10);
    --depth;
  };
  limit = 32;
  EXPECT_EQ(MessageOf([&] { PerformEvent(a, a, 0, 7, 10); }), "(no error)");
  EXPECT_EQ(deepest, 32);
  // With 33 the thirty-second handler asks for one more. That call is refused before its handler
  // runs, so deepest stays at 32.
  limit = 33;
  deepest = 0;
  depth = 0;
  EXPECT_EQ(MessageOf([&] { PerformEvent(a, a, 0, 7, 10); }),
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
  EXPECT_EQ(deepest, 32);
  // The error passes through all the nested calls, and each must give back its level and its event
  // state. A depth left above zero would shorten the nesting open to later events. Type -1 means
  // that no event is running.
  EXPECT_EQ(Event_Depth, 0);
  EXPECT_EQ(Event_Current.type, -1);
}

TEST_F(DispatchTest, EventStateIsSetAndRestored) {
  ASSERT_TRUE(Load({Obj("A", -1, {Ev(7, 12, 0), Ev(3, 0, 1)})}));
  CInstance* a = Spawn(0);
  std::vector<EventState> seen;
  g_handlers[0] = [&](CInstance*, CInstance*) { seen.push_back(Event_Current); };
  g_handlers[1] = [&](CInstance* self, CInstance* other) {
    seen.push_back(Event_Current);
    // The nested event replaces Event_Current while it runs and must restore it on return. The
    // three entries are therefore the outer event, the inner one, and the outer one again.
    PerformEvent(self, other, 0, 7, 12);
    seen.push_back(Event_Current);
  };
  PerformEvent(a, a, 0, 3, 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].type, 3);
  EXPECT_EQ(seen[1].type, 7);
  EXPECT_EQ(seen[1].number, 12);
  EXPECT_EQ(seen[2].type, 3);
  EXPECT_EQ(Event_Current.type, -1);
  // A raising handler leaves the state as it found it.
  g_handlers[0] = [](CInstance*, CInstance*) { Error_Raise("boom"); };
  // The error reaches the caller when PerformEvent is called directly. The passes over instances
  // behave differently, as the test of guarded events below shows.
  EXPECT_EQ(MessageOf([&] { PerformEvent(a, a, 0, 7, 12); }), "boom");
  EXPECT_EQ(Event_Depth, 0);
  EXPECT_EQ(Event_Current.type, -1);
}

TEST_F(DispatchTest, NonInstanceSelfIsRefused) {
  ASSERT_TRUE(Load({Obj("A")}));
  // The global struct passes for an instance by its pointer type only, so the check must look at
  // what self really is before any handler lookup.
  EXPECT_EQ(MessageOf([] { PerformEvent(Script_Instance(GlobalStruct), nullptr, 0, 0, 0); }),
            "Attempt to dispatch event on non-instance object");
}

TEST_F(DispatchTest, PendingRoomChangeLetsOnlySomeEventsThrough) {
  const int32_t types[] = {0, 1, 2, 3, 7, 8, 12, 14};
  std::vector<DataFileObjectEventDesc> events;
  // Each type shares handler 0, so runs tells whether the event got through, whatever its type.
  for (int32_t t : types) events.push_back(Ev(t, 0, 0));
  ASSERT_TRUE(Load({Obj("A", -1, events)}));
  CInstance* a = Spawn(0);
  int runs = 0;
  g_handlers[0] = [&](CInstance*, CInstance*) { ++runs; };
  struct Case {
    bool persistentInstance;
    bool persistentRoom;
  };
  // With neither persistent only type 12 runs. With either one persistent, 0, 1, 2, 7 and 14 run
  // as well, while 3 and 8 stay blocked in all three cases.
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    // A value other than -1 marks a room change as pending.
    room_.newRoom = 3;
    room_.persistent = c.persistentRoom;
    if (c.persistentInstance)
      a->m_instanceFlags |= INSTANCE_PERSISTENT;
    else
      a->m_instanceFlags &= ~INSTANCE_PERSISTENT;
    for (int32_t t : types) {
      SCOPED_TRACE(testing::Message() << "type " << t << " instance " << c.persistentInstance << " room "
                                      << c.persistentRoom);
      runs = 0;
      PerformEvent(a, a, 0, t, 0);
      const bool allowed = t == 0 || t == 1 || t == 2 || t == 7 || t == 14;
      // For example, type 2 gives 0 in the first case and 1 in the other two, type 3 gives 0 in
      // each, and type 12 gives 1 in each.
      const bool expected = t == 12 || (allowed && (c.persistentInstance || c.persistentRoom));
      EXPECT_EQ(runs, expected ? 1 : 0);
    }
  }
  // CleanUp stops only after an error raised while errors were suppressed.
  ScriptErrorPending = true;
  runs = 0;
  // The change to room 3 is still pending, and the loop has just shown type 12 running in that
  // state. Only the pending script error can stop it here.
  PerformEvent(a, a, 0, 12, 0);
  EXPECT_EQ(runs, 0);
  // No room: nothing runs.
  ScriptErrorPending = false;
  // Lifting the room change leaves the absent room as the only thing that can stop the Step event.
  room_.newRoom = -1;
  room_.exists = false;
  PerformEvent(a, a, 0, 3, 0);
  EXPECT_EQ(runs, 0);
  room_.exists = true;
}

TEST_F(DispatchTest, InstancesCreatedInAPassWaitForTheNextPass) {
  // A's Step makes one more A the first time; every A logs Step and End Step.
  ASSERT_TRUE(Load({Obj("A", -1, {Ev(3, 0, 0), Ev(3, 2, 1)})}));
  std::map<int32_t, int> steps, endSteps;
  bool made = false;
  g_handlers[0] = [&](CInstance* self, CInstance*) {
    // An instance that never ran has no entry at all, so comparing whole maps also shows who was
    // left out.
    ++steps[self->m_id];
    // Without this latch each A would make another in every Step.
    if (!made) {
      made = true;
      Spawn(0);
    }
  };
  g_handlers[1] = [&](CInstance* self, CInstance*) { ++endSteps[self->m_id]; };
  CInstance* first = Spawn(0);
  CInstance* second = Spawn(0);
  // Two passes: the instance born during the first is in the active list at once, but its stamp
  // keeps that pass from visiting it. The second pass takes it like the others.
  HandleStep(0);
  HandleStep(2);
  ASSERT_EQ(room_.active.size(), 3u);
  // A new instance goes to the end of the active list, so the third entry is the one made in the
  // handler.
  const int32_t born = room_.active[2]->m_id;
  EXPECT_EQ(steps, (std::map<int32_t, int>{{first->m_id, 1}, {second->m_id, 1}}));
  EXPECT_EQ(endSteps, (std::map<int32_t, int>{{first->m_id, 1}, {second->m_id, 1}, {born, 1}}));
  HandleStep(0);
  // The newcomer's first Step comes only in this round, one round after its first End Step.
  EXPECT_EQ(steps[born], 1);
}

TEST_F(DispatchTest, AlarmsCountDownOnlyWhereAHandlerExists) {
  // A: alarm 0 with code, alarm 1 without code; B: no alarm handlers.
  DataFileObjectEventDesc empty = Ev(2, 1, -1);
  // The handler index -1 gives A an alarm 1 event without code. Handler 1 is the Create event of
  // both objects and sets their alarms, so A and B start out alike.
  ASSERT_TRUE(Load({Obj("A", -1, {Ev(0, 0, 1), Ev(2, 0, 0), empty}), Obj("B", -1, {Ev(0, 0, 1)})}));
  std::vector<int32_t> fired;
  g_handlers[0] = [&](CInstance* self, CInstance*) { fired.push_back(self->m_id); };
  g_handlers[1] = [&](CInstance* self, CInstance*) {
    self->SetAlarm(0, 1);
    self->SetAlarm(1, 2);
  };
  CInstance* a = Spawn(0);
  CInstance* b = Spawn(1);
  CInstance* zero = Spawn(0);
  // Replaces the 1 that Create has just set. Otherwise this instance would fire together with a.
  zero->SetAlarm(0, 0);
  // For a, alarm 0 goes from 1 to 0 and fires, and alarm 1 goes from 2 to 1. The alarm that starts
  // at 0 drops to -1 without firing.
  HandleAlarm();
  EXPECT_EQ(fired, (std::vector<int32_t>{a->m_id}));  // 1 set in Create fires on the next pass
  EXPECT_EQ(zero->GetAlarm(0), -1);                   // 0 never fires
  EXPECT_EQ(a->GetAlarm(0), 0);
  EXPECT_EQ(a->GetAlarm(1), 1);  // counts down without code
  EXPECT_EQ(b->GetAlarm(0), 1);  // no handler: no countdown
  // Alarm 0 of a rests at 0 after firing and goes to -1 only now. Alarm 1 reaches 0 in this pass,
  // but has no code to run, so fired does not grow.
  HandleAlarm();
  EXPECT_EQ(a->GetAlarm(0), -1);
  EXPECT_EQ(a->GetAlarm(1), 0);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(DispatchTest, OutsideRoomOncePerExitIntersectEveryStep) {
  ASSERT_TRUE(Load({Obj("A", -1, {Ev(7, 0, 0), Ev(7, 1, 1)})}));
  int outside = 0, intersect = 0;
  g_handlers[0] = [&](CInstance*, CInstance*) { ++outside; };
  g_handlers[1] = [&](CInstance*, CInstance*) { ++intersect; };
  CInstance* a = Spawn(0, 10, 10);
  // The expected numbers are running totals, since the counters are not reset between the steps.
  struct Step {
    float x;
    int outside;
    int intersect;
  };
  // No sprite or mask: the position decides.
  const Step steps[] = {{10, 0, 0}, {-5, 1, 1}, {-6, 1, 2}, {5, 1, 2}, {700, 2, 3}, {700, 2, 4}};
  // At -5 both events run. At -6 the instance is still outside, so only the boundary event
  // repeats. Coming back to 5 raises neither but arms the outside event again, and so 700 counts
  // as a second exit.
  for (const Step& s : steps) {
    a->m_x = s.x;
    HandleOther();
    EXPECT_EQ(outside, s.outside) << s.x;
    EXPECT_EQ(intersect, s.intersect) << s.x;
  }
}

TEST_F(DispatchTest, OutsideAndBoundaryViews) {
  ASSERT_TRUE(Load({Obj("A", -1, {Ev(7, 40, 0), Ev(7, 50, 1)})}));
  // Only sprite 3 is known, the index the instance is given below. With a sprite the bounding box
  // decides instead of the position.
  Instance_Hooks.spriteInfo = [](int32_t index, InstanceSpriteInfo* out) {
    if (index != 3) return false;
    *out = InstanceSpriteInfo{};
    return true;
  };
  // Gives a box of 10 by 10 centred on the position, and clears the dirty flag to mark it as
  // current.
  Instance_Hooks.computeBoundingBox = [](CInstance* i, bool) {
    i->m_bbox[0] = i->m_x - 5, i->m_bbox[1] = i->m_y - 5, i->m_bbox[2] = i->m_x + 5, i->m_bbox[3] = i->m_y + 5;
    i->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
  };
  room_.viewsEnabled = 1;
  room_.views[0] = RoomViewRecord{};
  room_.views[0].visible = 1;
  room_.views[0].wview = 100;
  room_.views[0].hview = 100;
  int outside = 0, boundary = 0;
  g_handlers[0] = [&](CInstance*, CInstance*) { ++outside; };
  g_handlers[1] = [&](CInstance*, CInstance*) { ++boundary; };
  CInstance* a = Spawn(0, 50, 50);
  a->SetSpriteIndex(3);
  struct Case {
    float x;
    bool outside;
    bool boundary;
  };
  // The view is 100 wide. At 50 the box 45..55 lies within it, at 98 the box 93..103 crosses the
  // right edge, and at 200 the box 195..205 is wholly beyond it.
  for (const Case c : {Case{50, false, false}, Case{98, false, true}, Case{200, true, false}}) {
    outside = boundary = 0;
    a->m_x = c.x;
    // Writing m_x directly does not mark the box as stale. Without the flag the pass could judge
    // the box of the previous case.
    a->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    HandleOther();
    EXPECT_EQ(outside, c.outside ? 1 : 0) << c.x;
    EXPECT_EQ(boundary, c.boundary ? 1 : 0) << c.x;
  }
  // A camera turned by 45 degrees: a diamond inside the same bounds. A box in
  // the bounds' corner lies beyond one edge of the diamond.
  Room_Hooks.viewCorners = [](int32_t, float corners[8]) {
    // Corner pairs in order around the diamond: top, right, bottom, left. Its upper left edge is
    // the line x + y = 50.
    const float c[8] = {50, 0, 100, 50, 50, 100, 0, 50};
    for (int i = 0; i < 8; ++i) corners[i] = c[i];
    return true;
  };
  struct Spot {
    float x, y;
    bool outside, boundary;
  };
  // At (10, 10) the box's far corner sums to 30, short of 50, so it is outside although it lies
  // within the bounds. At (25, 25) the corners sum to 40 and 60, on both sides of the edge, which
  // makes it a boundary case. At (50, 50) the box is well inside.
  for (const Spot p : {Spot{10, 10, true, false}, Spot{25, 25, false, true}, Spot{50, 50, false, false}}) {
    outside = boundary = 0;
    a->m_x = p.x;
    a->m_y = p.y;
    a->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    HandleOther();
    EXPECT_EQ(outside, p.outside ? 1 : 0) << p.x;
    EXPECT_EQ(boundary, p.boundary ? 1 : 0) << p.x;
  }
  Instance_Hooks.spriteInfo = nullptr;
  Instance_Hooks.computeBoundingBox = nullptr;
}

TEST_F(DispatchTest, GuardedEventsHandErrorsOnAndThePassGoesOn) {
  ASSERT_TRUE(Load({Obj("A", -1, {Ev(3, 0, 0)})}));
  int runs = 0;
  g_handlers[0] = [&](CInstance*, CInstance*) {
    ++runs;
    Error_Raise("step failed");
  };
  Spawn(0);
  Spawn(0);
  // Each instance's error is caught and handed on separately, so the second one still runs and
  // both messages arrive in order.
  HandleStep(0);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(Unhandled(), (std::vector<std::string>{"step failed", "step failed"}));
}

TEST_F(DispatchTest, EventNames) {
  // A collision event's number is an object index, so its name can be given only while that object
  // is loaded.
  ASSERT_TRUE(Load({Obj("obj_wall")}));
  struct Case {
    int32_t type;
    int32_t number;
    const char* name;
  };
  // The texts are pinned to the letter, including the leading space and missing gap of " Step
  // Event2". Key events put the key's own name in the middle, so code 65 gives "A-key" followed by
  // " Key". Numbers in a gap between known ones, such as mouse 12 or other 76, keep their prefix
  // and end in <unknown>.
  const Case cases[] = {
      {0, 0, "Create Event"},
      {1, 0, "Destroy Event"},
      {2, 11, "Alarm Event for alarm 11"},
      {3, 2, " Step Event2"},
      {4, 0, "Collision Event with obj_wall"},
      {5, 65, "Keyboard Event for A-key Key"},
      {6, 0, "Mouse Event for Left Button"},
      {6, 11, "Mouse Event for Mouse Leave"},
      {6, 16, "Mouse Event for Joystick 1 Left"},
      {6, 28, "Mouse Event for Joystick 1 Button 8"},
      {6, 34, "Mouse Event for Joystick 2 Down"},
      {6, 36, "Mouse Event for Joystick 2 Button 1"},
      {6, 58, "Mouse Event for Glob Middle Released"},
      {6, 61, "Mouse Event for Mouse Wheel Down"},
      {6, 12, "Mouse Event for <unknown>"},
      {7, 0, "Other Event: Outside Room"},
      {7, 9, "Other Event: No More Health"},
      {7, 25, "Other Event: User Defined 15"},
      {7, 30, "Other Event: Close Button"},
      {7, 47, "Other Event: Outside View 7"},
      {7, 50, "Other Event: Boundary View 0"},
      {7, 58, "Other Event: Animation Update"},
      {7, 62, "Async Event: HTTP"},
      {7, 72, "Async Event: Save-Load"},
      {7, 80, "Async Event: Audio Playback Ended"},
      {7, 76, "Async Event: <unknown>"},
      {8, 64, "Draw Event"},
      {9, 13, "Key Press Event for <Enter> Key"},
      {10, 112, "Key Release Event for F1 Key"},
      {12, 0, "<Unknown Event>"},
      {14, 0, "PreCreate Event"},
  };
  for (const Case& c : cases) EXPECT_STREQ(Event_GetName(c.type, c.number), c.name) << c.type << "," << c.number;
}

TEST_F(DispatchTest, KeyNames) {
  // Runs of keys are checked at both ends, such as 48 and 57 for the digits or 112 and 123 for F1
  // to F12. The unknown codes sit right beside known ones: 108 between two keypad keys, 124 just
  // after F12, and -1 below the range.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},       {13, "<Enter>"},
      {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},   {32, "<Space>"},
      {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},     {37, "<Left>"},
      {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},   {46, "<Delete>"},
      {48, "0-key"},     {57, "9-key"},       {65, "A-key"},      {90, "Z-key"},      {96, "Keypad-0"},
      {105, "Keypad-9"}, {106, "Keypad *"},   {107, "Keypad +"},  {109, "Keypad -"},  {110, "Keypad ."},
      {111, "Keypad /"}, {112, "F1"},         {123, "F12"},       {124, "<unknown>"}, {108, "<unknown>"},
      {-1, "<unknown>"},
  };
  for (const auto& [code, name] : cases) EXPECT_STREQ(Key_GetName(code), name) << code;
}

}  // namespace

namespace {

// event_inherited from each handler climbs one ancestor: C, then B, then A.
TEST_F(DispatchTest, InheritedEventsClimbTheAncestors) {
  // The second argument is the parent's index, so C descends from B and B from A. Each has its own
  // handler for the same event.
  ASSERT_TRUE(Load({Obj("A", -1, {Ev(7, 10, 0)}), Obj("B", 0, {Ev(7, 10, 1)}), Obj("C", 1, {Ev(7, 10, 2)})}));
  std::vector<std::string> order;
  const int32_t inherited = BuiltinFunction_IndexOf("event_inherited");
  // The returned handler outlives this call, so it copies the index and the name. It refers only
  // to order, which lives until the test ends.
  auto climb = [&](const char* name) {
    return [&order, inherited, name](CInstance* self, CInstance* other) {
      // Logged before climbing, so the list reads from the child up to the root.
      order.push_back(name);
      RValue result;
      result.flags = 0;
      RValue_InitUndefined(&result);
      // Self stays the same C instance at every level. The climb must therefore start from the
      // object whose handler is running, because going by the instance's own object would find B
      // again from within B.
      BuiltinFunction_Invoke(inherited, &result, self, other, 0, nullptr);
    };
  };
  g_handlers[0] = [&](CInstance*, CInstance*) { order.push_back("A"); };
  g_handlers[1] = climb("B");
  g_handlers[2] = climb("C");
  CInstance* c = Spawn(2);
  // User event 0 is number 10 of type 7, the event all three objects handle.
  CallBuiltin("event_user", {CValue(0.0)}, c, c);
  EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A"}));
}

}  // namespace

}  // namespace dispatch_test
