// Asynchronous events reaching instances through the object table: queued
// with the data area's request list, fired by its pass, delivered by the
// object area's dispatch installed at registration.
#include "engine/data/Async.h"
#include "engine/data/DsMap.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "tests/object/object_fixture.h"
#include "tests/support/error_text.h"

namespace object_async_test {

namespace {

constexpr int32_t kSystem = ASYNC_EVENT_SYSTEM;  // 75

// What one handler run saw.
struct Seen {
  int32_t id;
  int32_t owner;      // the event object: the handler's owner
  int32_t asyncLoad;  // the map async_load read
  int32_t mapSize;    // -1 when that map did not exist
  bool operator==(const Seen&) const = default;
};

class ObjectAsyncTest : public ObjectWorldTest {
 protected:
  void TearDown() override {
    Async_ForgetRequests();  // a failed test must not hand its requests on
    ObjectWorldTest::TearDown();
  }

  // A handler that records the instance and what async_load names.
  TestHandler Recorder() {
    return [this](CInstance* self, CInstance*) {
      const int32_t map = BuiltinVariable_Hooks.asyncLoad();
      const CDS_Dictionary* d = DsMap_Get(map);
      seen_.push_back(Seen{self->m_id, Event_Current.object, map, d ? d->Size() : -1});
    };
  }

  // Queues event n with a one-entry map and runs the pass; returns the map index.
  int32_t Fire(int32_t n) {
    const int32_t map = DsMap_CreateWithValues(1, "event_type", 0.0, "gamepad discovered");
    Async_QueueEvent(map, n);
    Async_ProcessRequests();
    return map;
  }

  std::vector<Seen> seen_;
};

TEST_F(ObjectAsyncTest, RegistrationConnectsTheAsyncPassToTheObjects) {
  EXPECT_NE(Async_Hooks.dispatchEvent, nullptr);
  EXPECT_NE(BuiltinVariable_Hooks.asyncLoad, nullptr);
}

TEST_F(ObjectAsyncTest, ReachesOnlyDefiningObjectsInListOrderWithAsyncLoadSet) {
  // P defines 75, C inherits it, D defines its own, N defines only 62, E has
  // 75 without code.
  ASSERT_TRUE(Load({Obj("P", -1, {Ev(7, kSystem, 0)}), Obj("C", 0), Obj("N", -1, {Ev(7, 62, 1)}),
                    Obj("D", -1, {Ev(7, kSystem, 2), Ev(7, 62, 1)}), Obj("E", -1, {Ev(7, kSystem, -1)})}));
  g_handlers[0] = g_handlers[2] = Recorder();
  g_handlers[1] = [this](CInstance* self, CInstance*) { seen_.push_back(Seen{self->m_id, -62, -1, -1}); };
  // Created out of object order, so the order seen is the list's, not the room's.
  CInstance* d = Spawn(3);
  CInstance* c1 = Spawn(1);
  Spawn(2);
  CInstance* p1 = Spawn(0);
  Spawn(4);
  CInstance* c2 = Spawn(1);
  CInstance* p2 = Spawn(0);

  const int32_t map = Fire(kSystem);
  EXPECT_EQ(seen_, (std::vector<Seen>{{p1->m_id, 0, map, 1},
                                      {p2->m_id, 0, map, 1},
                                      {c1->m_id, 0, map, 1},
                                      {c2->m_id, 0, map, 1},
                                      {d->m_id, 3, map, 1}}));
  EXPECT_EQ(DsMap_Get(map), nullptr) << "the map goes right after its event";
  EXPECT_EQ(BuiltinVariable_Hooks.asyncLoad(), -1);
  EXPECT_EQ(Event_Current.type, -1);
}

TEST_F(ObjectAsyncTest, NumbersTheAsyncPassIgnoresReachNobody) {
  const int32_t ignored[] = {59, 65, 76, 79, 81};
  std::vector<DataFileObjectEventDesc> events;
  for (int32_t n : ignored) events.push_back(Ev(7, n, 0));
  ASSERT_TRUE(Load({Obj("P", -1, events)}));
  g_handlers[0] = Recorder();
  Spawn(0);
  for (int32_t n : ignored) {
    SCOPED_TRACE(n);
    const int32_t map = Fire(n);
    EXPECT_EQ(DsMap_Get(map), nullptr);
  }
  EXPECT_TRUE(seen_.empty());
}

TEST_F(ObjectAsyncTest, SkipsDestroyedDeactivatedAndSoftDestroyedInstances) {
  ASSERT_TRUE(Load({Obj("P", -1, {Ev(7, kSystem, 0)})}));
  g_handlers[0] = Recorder();
  struct Case {
    const char* name;
    uint32_t flag;
  };
  for (const Case& c : {Case{"destroyed", INSTANCE_DESTROYED}, Case{"deactivated", INSTANCE_DEACTIVATED},
                        Case{"destroy deferred", INSTANCE_DESTROY_DEFERRED}}) {
    SCOPED_TRACE(c.name);
    CInstance* before = Spawn(0);
    CInstance* flagged = Spawn(0);
    CInstance* after = Spawn(0);
    flagged->m_instanceFlags |= c.flag;
    seen_.clear();
    Fire(kSystem);
    std::vector<int32_t> ids;
    for (const Seen& s : seen_) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{before->m_id, after->m_id}));
    for (CInstance* i : {before, flagged, after}) i->m_instanceFlags |= INSTANCE_DESTROYED;
  }
}

TEST_F(ObjectAsyncTest, InstancesMadeOrDestroyedByTheEventAreLeftOut) {
  // The first P to run makes a new P and destroys the last one.
  ASSERT_TRUE(Load({Obj("P", -1, {Ev(7, kSystem, 0)})}));
  CInstance* first = Spawn(0);
  CInstance* second = Spawn(0);
  CInstance* doomed = Spawn(0);
  CInstance* made = nullptr;
  std::vector<int32_t> ran;
  g_handlers[0] = [&](CInstance* self, CInstance*) {
    ran.push_back(self->m_id);
    if (made == nullptr) {
      made = Spawn(0);
      Instance_Destroy(self, self, doomed->m_id, true, false);
    }
  };
  // Two events in one pass: the new instance misses the one that made it and
  // takes part in the next.
  const int32_t maps[] = {DsMap_CreateWithValues(0), DsMap_CreateWithValues(0)};
  for (int32_t m : maps) Async_QueueEvent(m, kSystem);
  Async_ProcessRequests();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ran, (std::vector<int32_t>{first->m_id, second->m_id, first->m_id, second->m_id, made->m_id}));
}

TEST_F(ObjectAsyncTest, DeliveredWhileARoomChangeIsPending) {
  ASSERT_TRUE(Load({Obj("P", -1, {Ev(7, kSystem, 0)})}));
  g_handlers[0] = Recorder();
  CInstance* p = Spawn(0);
  room_.newRoom = 2;  // a frame pass would drop a non-persistent instance's event here
  Fire(kSystem);
  room_.newRoom = -1;
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].id, p->m_id);
}

TEST_F(ObjectAsyncTest, CountsTowardsTheNestingGuard) {
  // A user event nests itself to a depth, then fires the async event from there.
  ASSERT_TRUE(Load({Obj("P", -1, {Ev(7, kSystem, 0), Ev(7, 10, 1)})}));
  CInstance* p = Spawn(0);
  int runs = 0;
  int target = 0;
  g_handlers[0] = [&](CInstance*, CInstance*) { ++runs; };
  g_handlers[1] = [&](CInstance* self, CInstance* other) {
    if (Event_Depth < target)
      PerformEvent(self, other, 0, 7, 10);
    else
      Async_FireEvent(kSystem);
  };
  struct Case {
    int depth;
    const char* error;
  };
  for (const Case& c : {Case{31, "(no error)"},
                        Case{32,
                             "PerformEvent recursion depth failure - check for infinite loops, check objects for "
                             "parenting"}}) {
    SCOPED_TRACE(c.depth);
    runs = 0;
    target = c.depth;
    EXPECT_EQ(MessageOf([&] { PerformEvent(p, p, 0, 7, 10); }), c.error);
    EXPECT_EQ(runs, c.depth == 31 ? 1 : 0);
    EXPECT_EQ(Event_Depth, 0);
  }
}

TEST_F(ObjectAsyncTest, AHandlerErrorEndsThePassCleanly) {
  ASSERT_TRUE(Load({Obj("P", -1, {Ev(7, kSystem, 0)})}));
  Spawn(0);
  Spawn(0);
  int runs = 0;
  g_handlers[0] = [&](CInstance*, CInstance*) {
    ++runs;
    Error_Raise("boom");
  };
  const int32_t map = DsMap_CreateWithValues(0);
  Async_QueueEvent(map, kSystem);
  EXPECT_EQ(MessageOf([] { Async_ProcessRequests(); }), "boom");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Event_Depth, 0);
  EXPECT_EQ(Async_RequestList(), nullptr) << "the request ended with its event";
  EXPECT_EQ(DsMap_Get(map), nullptr);
  EXPECT_EQ(BuiltinVariable_Hooks.asyncLoad(), -1);
}

}  // namespace

}  // namespace object_async_test
