// The instance lifecycle: creation order and failures, object change,
// destruction, activation, counting and finding, and the pending lists.
#include "engine/object/PersistentInstances.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/VariableNames.h"
#include "tests/object/object_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace lifecycle_test {

namespace {

using LifecycleTest = ObjectWorldTest;

// Calls a built-in by name with self (and other) set.
CValue CallAs(const char* name, CInstance* self, std::initializer_list<CValue> args) {
  // The same instance serves as self and other. Null is allowed and runs the call without an
  // instance, as the tests that destroy by handle do.
  return CallBuiltin(name, args, self, self);
}

CValue Handle(int32_t id) {
  CValue v;
  // The handle is built from the number alone with no lookup, so it can also name an instance that
  // is already destroyed.
  RValue_InitRef(&v.v, REFTYPE_INSTANCE, id);
  return v;
}

int32_t HandleIndex(const CValue& v) {
  // These are EXPECT checks because ASSERT cannot be used in a function that returns a value.
  // After a mismatch the index is still returned and the test goes on.
  EXPECT_EQ(RValue_Kind(&v.v), uint32_t(VALUE_REF));
  EXPECT_EQ(RValue_RefType(&v.v), REFTYPE_INSTANCE);
  return RValue_RefIndex(&v.v);
}

// Every lifecycle event of object A logs "<event>@<id>".
std::vector<DataFileObjectEventDesc> LoggedEvents() { return {Ev(14, 0, 0), Ev(0, 0, 1), Ev(1, 0, 2), Ev(12, 0, 3)}; }

// Installs four handlers that append to the log, one for each lifecycle event. Objects opt in by
// loading LoggedEvents, whose third number selects the handler. Spawning logs too, so tests clear
// the log before the action they measure.
class LoggingTest : public LifecycleTest {
 protected:
  void SetUp() override {
    LifecycleTest::SetUp();
    // The order has to match the handler numbers in LoggedEvents: 0 is PreCreate, 1 Create, 2
    // Destroy and 3 CleanUp.
    const char* names[] = {"PreCreate", "Create", "Destroy", "CleanUp"};
    for (int k = 0; k < 4; ++k) {
      // The name is captured as its own string, so each handler keeps the text of its loop pass.
      // The captured this ties the handlers to the life of the fixture.
      g_handlers[k] = [this, name = std::string(names[k])](CInstance* self, CInstance*) {
        Log(name + "@" + std::to_string(self->m_id));
      };
    }
  }
};

TEST_F(LoggingTest, CreationRunsPreCreateThenStructThenCreate) {
  ASSERT_TRUE(Load({Obj("A", -1, LoggedEvents())}));
  const int32_t hp = Variable_IdForName("hp");
  std::vector<bool> sawHp;
  std::vector<bool> createdFlag;
  // Run inside each event, it notes whether the struct's hp has arrived with value 7 and whether
  // the created flag is set at that moment.
  auto look = [&](CInstance* self) {
    RValue* v = Script_Object(self)->FindOwnVariable(hp);
    sawHp.push_back(v != nullptr && RValue_Kind(v) == VALUE_REAL && v->real == 7.0);
    createdFlag.push_back((self->m_instanceFlags & INSTANCE_CREATED) != 0);
  };
  // These replace the logging handlers for PreCreate and Create, so the two vectors get one entry
  // for each event, in the order the events run.
  g_handlers[0] = [&](CInstance* self, CInstance*) { look(self); };
  g_handlers[1] = [&](CInstance* self, CInstance*) { look(self); };
  CValue values;
  RValue_NewStruct(&values.v);
  RValue seven;
  RValue_InitReal(&seven, 7.0);
  values.v.obj->SetVariable(hp, ARRAY_INDEX_NONE, &seven);
  CValue result = CallBuiltin("instance_create_depth", {CValue(3.0), CValue(4.0), CValue(-10.0), CValue(0.0), values});
  // False then true places the copying of the struct between the two events: PreCreate cannot see
  // hp yet, Create can. The created flag flips in the same gap.
  EXPECT_EQ(sawHp, (std::vector<bool>{false, true}));
  EXPECT_EQ(createdFlag, (std::vector<bool>{false, true}));
  const int32_t id = HandleIndex(result);
  ASSERT_EQ(room_.active.size(), 1u);
  EXPECT_EQ(room_.active[0]->m_id, id);
  EXPECT_EQ(room_.active[0]->m_x, 3.0f);
  EXPECT_EQ(room_.active[0]->m_depth, -10.0f);
}

TEST_F(LifecycleTest, InstancesOutlivingTheObjectTableNoLongerReachIt) {
  DataFileObjectDesc parent = Obj("P"), child = Obj("C");
  child.parent = 0;
  ASSERT_TRUE(Load({parent, child}));
  CInstance* instance = Spawn(1);
  ASSERT_NE(instance, nullptr);
  ASSERT_NE(instance->m_object, nullptr);
  // The lists go first and the objects second, while the instance lives through both. Its later
  // cleanup must therefore not follow m_object, which was set before.
  ObjectLists_Free();
  Object_FreeAll();
  instance->ClearWeakRefs();  // what its reclaim does: the sanitizer build sees any touch of the freed objects
  EXPECT_EQ(Object_Get(1), nullptr);
}

TEST_F(LifecycleTest, CreationFailures) {
  ASSERT_TRUE(Load({Obj("A")}));
  EXPECT_EQ(MessageOf([] {
              // Only object 0 is loaded, so index 7 names nothing. Creation by depth raises an
              // error here and does not return an empty handle.
              CallBuiltin("instance_create_depth", {CValue(0.0), CValue(0.0), CValue(0.0), CValue(7.0)});
            }),
            "Creating instance for non-existing object: 7");
  EXPECT_EQ(MessageOf([] {
              // The message counts arguments from one: the struct is the fifth argument.
              CallBuiltin("instance_create_depth", {CValue(0.0), CValue(0.0), CValue(0.0), CValue(0.0), CValue(5.0)});
            }),
            "argument 5 needs to be a struct");
  // A missing layer id is only reported; the handle names noone.
  capture_.Clear();
  // A missing layer given by number is logged and yields noone, -4, while a missing name in the
  // next call is an error. Clearing the capture first ties the text to this call.
  CValue missing = CallBuiltin("instance_create_layer", {CValue(0.0), CValue(0.0), CValue(99.0), CValue(0.0)});
  EXPECT_EQ(HandleIndex(missing), -4);
  EXPECT_NE(capture_.Text().find("Specified layer does not exist\n"), std::string::npos);
  EXPECT_EQ(MessageOf([] {
              CallBuiltin("instance_create_layer", {CValue(0.0), CValue(0.0), CValue("Nope"), CValue(0.0)});
            }),
            "instance_create_layer :: specified layer \"Nope\" does not exist");
  // Layer names are compared without case.
  CValue made = CallBuiltin("instance_create_layer", {CValue(0.0), CValue(0.0), CValue("instances"), CValue(0.0)});
  EXPECT_EQ(room_.active.back()->m_id, HandleIndex(made));
  EXPECT_EQ(room_.active.back()->m_layer, 1);
  // Without a room the depth form gives the handle -1.
  room_.exists = false;
  // This -1 is not the noone value -4 that the missing layer gave, so callers have to tell the two
  // results apart.
  EXPECT_EQ(HandleIndex(CallBuiltin("instance_create_depth", {CValue(0.0), CValue(0.0), CValue(0.0), CValue(0.0)})),
            -1);
  room_.exists = true;
  // Of all the calls above only the one naming "instances" succeeded. The failures must not leave
  // a half-made instance in the room.
  EXPECT_EQ(room_.active.size(), 1u);
}

TEST_F(LoggingTest, ChangeAfterDestroyRunsOnlyCreationEvents) {
  ASSERT_TRUE(Load({Obj("A", -1, LoggedEvents()), Obj("B", -1, LoggedEvents())}));
  CInstance* a = Spawn(0);
  CInstance* other = Spawn(0);
  const std::string id = std::to_string(a->m_id);
  // Drops the creation events logged by the two spawns, so only those of the change remain.
  log_.clear();
  CallAs("instance_change", a, {CValue(1.0), CValue(true)});
  // The old object's Destroy and CleanUp run before the new object's PreCreate and Create. The id
  // is the same throughout, as the instance is changed and not replaced.
  EXPECT_EQ(log_, (std::vector<std::string>{"Destroy@" + id, "CleanUp@" + id, "PreCreate@" + id, "Create@" + id}));
  // Within the step the counts already follow the change.
  EXPECT_EQ(CallBuiltin("instance_number", {CValue(0.0)}).v.real, 1.0);
  // One of the two instances of object 0 has changed, so both objects count 1, although the raw
  // list checked next still holds 2. Counting has to consult the pending change as well as the
  // list.
  EXPECT_EQ(CallBuiltin("instance_number", {CValue(1.0)}).v.real, 1.0);
  EXPECT_EQ(Object_Get(0)->m_allInstances.count, 2);  // moved at the end of the group
  // The iterator finds it under its new object through the object-change list.
  EXPECT_EQ(HandleIndex(CallBuiltin("instance_find", {CValue(1.0), CValue(0.0)})), a->m_id);
  // Applies the pending change: the instance leaves the full list of object 0, and its changed
  // flag is cleared so that it is not counted twice.
  UpdateActiveLists();
  EXPECT_EQ(Object_Get(0)->m_allInstances.count, 1);
  EXPECT_EQ(Object_Get(1)->m_ownInstances.head->instance, a);
  EXPECT_EQ(CallBuiltin("instance_number", {CValue(1.0)}).v.real, 1.0);
  EXPECT_FALSE(a->m_instanceFlags & INSTANCE_OBJECT_CHANGED);

  // Once Destroy has run, a change runs only PreCreate and Create.
  other->m_instanceFlags |= INSTANCE_DESTROY_EVENT_RUN;
  const std::string oid = std::to_string(other->m_id);
  log_.clear();
  CallAs("instance_change", other, {CValue(1.0), CValue(true)});
  EXPECT_EQ(log_, (std::vector<std::string>{"PreCreate@" + oid, "Create@" + oid}));
  EXPECT_EQ(MessageOf([&] {
              CallAs("instance_change", a, {CValue(9.0), CValue(true)});
            }),
            "Asking to change into non-existing object: 9");
}

TEST_F(LoggingTest, DestroyRunsOnceAndCleanUpAlways) {
  ASSERT_TRUE(Load({Obj("A", -1, LoggedEvents())}));
  CInstance* a = Spawn(0);
  CInstance* b = Spawn(0);
  CInstance* off = Spawn(0);
  Instance_Deactivate(off);
  log_.clear();
  // The second argument turns off the Destroy event only. CleanUp still runs, so resources
  // released there are not lost.
  CallAs("instance_destroy", nullptr, {Handle(b->m_id), CValue(false)});
  EXPECT_EQ(log_, (std::vector<std::string>{"CleanUp@" + std::to_string(b->m_id)}));
  log_.clear();
  // Three requests for one instance, two through the built-in and one direct, must give a single
  // pair of events.
  CallAs("instance_destroy", a, {});
  CallAs("instance_destroy", a, {});
  Instance_RunDestroy(a);
  EXPECT_EQ(log_,
            (std::vector<std::string>{"Destroy@" + std::to_string(a->m_id), "CleanUp@" + std::to_string(a->m_id)}));
  EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DESTROYED);
  // One for b and one for a. Repeated requests for a do not raise the count.
  EXPECT_EQ(Instance_DestroyedCount, 2);
  // A deactivated instance is left alone.
  log_.clear();
  CallAs("instance_destroy", nullptr, {Handle(off->m_id)});
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(off->m_instanceFlags & INSTANCE_DESTROYED);
  // Destroyed instances stay listed until the room removes them, and are skipped.
  EXPECT_EQ(CallBuiltin("instance_number", {CValue(0.0)}).v.real, 0.0);
  // Takes out a and b. The deactivated instance is still in the active list because no list update
  // has run since it was deactivated.
  room_.RemoveMarked();
  EXPECT_EQ(room_.active.size(), 1u);
}

TEST_F(LifecycleTest, FindNearestAndExists) {
  // B has A as its parent, so queries for object 0 also cover b1.
  ASSERT_TRUE(Load({Obj("A"), Obj("B", 0), Obj("C")}));
  CInstance* a1 = Spawn(0, 10, 0);
  CInstance* b1 = Spawn(1, -10, 0);  // same distance from the origin, later in the list
  CInstance* a2 = Spawn(0, 30, 0);
  CInstance* c1 = Spawn(2, 100, 0);
  // Both a1 and b1 are 10 away from the origin. A tie goes to the one met first, so the comparison
  // must be strict.
  EXPECT_EQ(HandleIndex(CallBuiltin("instance_nearest", {CValue(0.0), CValue(0.0), CValue(0.0)})), a1->m_id);
  EXPECT_EQ(HandleIndex(CallBuiltin("instance_furthest", {CValue(0.0), CValue(0.0), CValue(0.0)})), a2->m_id);
  EXPECT_EQ(HandleIndex(CallBuiltin("instance_furthest", {CValue(0.0), CValue(0.0), CValue(-3.0)})), c1->m_id);
  // An instance id is not accepted as a target here. The failure is read as a plain number, -4,
  // not as a handle.
  EXPECT_EQ(CallBuiltin("instance_nearest", {CValue(0.0), CValue(0.0), CValue(double(a1->m_id))}).v.real, -4.0);
  // The n-th live instance in iterator order; destroyed ones do not count.
  b1->m_instanceFlags |= INSTANCE_DESTROYED;
  // With b1 destroyed the live order is a1, a2, so position 1 is a2 and position 2 is past the
  // end.
  EXPECT_EQ(HandleIndex(CallBuiltin("instance_find", {CValue(0.0), CValue(1.0)})), a2->m_id);
  EXPECT_EQ(CallBuiltin("instance_find", {CValue(0.0), CValue(2.0)}).v.real, -4.0);
  // What variable access by target reaches: the first live instance.
  EXPECT_EQ(Variable_Hooks.firstDesignated(nullptr, nullptr, 1), nullptr);
  EXPECT_EQ(Variable_Hooks.firstDesignated(nullptr, nullptr, 0), a1);
  EXPECT_EQ(Variable_Hooks.firstDesignated(nullptr, nullptr, TARGET_GLOBAL), GlobalStruct);
  struct Case {
    CValue target;
    double exists;
  };
  CValue sprite;
  // Its index is 0, and an object 0 exists. The kind of the reference has to be checked, or this
  // would count as that object.
  RValue_InitRef(&sprite.v, REFTYPE_ASSET_BASE + 1, 0);
  CValue objectRef;
  RValue_InitRef(&objectRef.v, REFTYPE_OBJECT, 2);
  const Case cases[] = {
      {CValue(0.0), 1}, {Handle(a1->m_id), 1}, {Handle(b1->m_id), 0}, {sprite, 0},
      {objectRef, 1},   {CValue(), 0},         {CValue(55.0), 0},     {CValue(-3.0), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CallBuiltin("instance_exists", {c.target}).v.real, c.exists);
}

TEST_F(LifecycleTest, DeactivationAndActivation) {
  ASSERT_TRUE(Load({Obj("A"), Obj("B")}));
  // Gives each instance a 2 x 2 box around its position without needing a sprite. It clears the
  // dirty bit itself, as the box is then up to date.
  Instance_Hooks.computeBoundingBox = [](CInstance* i, bool) {
    i->m_bbox[0] = i->m_x - 1, i->m_bbox[1] = i->m_y - 1, i->m_bbox[2] = i->m_x + 1, i->m_bbox[3] = i->m_y + 1;
    i->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
  };
  CInstance* me = Spawn(0, 10, 10);
  CInstance* near = Spawn(0, 20, 20);
  CInstance* far = Spawn(1, 500, 500);
  // The region is 0 to 100 on both axes. The instance at 10,10 lies inside it but is spared as the
  // caller by the last argument; the one at 20,20 goes and the one at 500,500 is out of reach.
  CallAs("instance_deactivate_region", me,
         {CValue(0.0), CValue(0.0), CValue(100.0), CValue(100.0), CValue(true), CValue(true)});
  EXPECT_FALSE(me->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_TRUE(near->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_FALSE(far->m_instanceFlags & INSTANCE_DEACTIVATED);
  // Within the step the instance still counts as deactivated; after the group it moves lists.
  EXPECT_EQ(CallBuiltin("instance_number", {CValue(0.0)}).v.real, 1.0);
  // The flag changed at once, but moving between the room's lists waits for this call. Code that
  // walks a list within the step thus keeps a stable list and has to check the flag.
  UpdateActiveLists();
  EXPECT_EQ(room_.deactivated, (std::vector<CInstance*>{near}));
  EXPECT_EQ(Object_Get(0)->m_allInstances.count, 1);
  CallBuiltin("instance_activate_object", {CValue(0.0)});
  EXPECT_FALSE(near->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_EQ(CallBuiltin("instance_number", {CValue(0.0)}).v.real, 2.0);
  UpdateActiveLists();
  EXPECT_TRUE(room_.deactivated.empty());
  EXPECT_EQ(Object_Get(0)->m_allInstances.count, 2);

  CallAs("instance_deactivate_all", me, {CValue(true)});
  UpdateActiveLists();
  EXPECT_EQ(room_.active, (std::vector<CInstance*>{me}));
  // The third and fourth arguments are sizes, so the region runs from 400 to 600. It holds the box
  // 499 to 501 but not the one from 19 to 21.
  CallBuiltin("instance_activate_region", {CValue(400.0), CValue(400.0), CValue(200.0), CValue(200.0), CValue(true)});
  EXPECT_FALSE(far->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_TRUE(near->m_instanceFlags & INSTANCE_DEACTIVATED);
  CallBuiltin("instance_activate_all", {});
  UpdateActiveLists();
  EXPECT_EQ(room_.active.size(), 3u);
  // The hook is global, so it is cleared before another test can run with these boxes.
  Instance_Hooks.computeBoundingBox = nullptr;
}

TEST_F(LoggingTest, CopyKeepsItsOwnIdAndRunsCreationOnRequest) {
  ASSERT_TRUE(Load({Obj("A", -1, LoggedEvents())}));
  CInstance* a = Spawn(0, 5, 6);
  a->SetAlarm(3, 9);
  log_.clear();
  // Without events the copy still gets a new id, a place in the room and a link to its object,
  // which the counts below confirm.
  const int32_t quiet = HandleIndex(CallAs("instance_copy", a, {CValue(false)}));
  EXPECT_TRUE(log_.empty());
  const int32_t loud = HandleIndex(CallAs("instance_copy", a, {CValue(true)}));
  EXPECT_EQ(log_, (std::vector<std::string>{"PreCreate@" + std::to_string(loud), "Create@" + std::to_string(loud)}));
  ASSERT_EQ(room_.active.size(), 3u);
  // Copies are appended in the order they are made: the source, then the quiet one, then the loud
  // one.
  EXPECT_EQ(room_.active[1]->m_id, quiet);
  EXPECT_EQ(room_.active[1]->GetAlarm(3), 9);
  EXPECT_EQ(room_.active[1]->m_x, 5.0f);
  EXPECT_EQ(Object_Get(0)->m_ownInstances.count, 3);
  // The global struct can be passed as self without being a room instance, so the copy has to
  // check what it was given.
  EXPECT_EQ(MessageOf([] { CallAs("instance_copy", Script_Instance(GlobalStruct), {CValue(true)}); }),
            "instance_copy : source is not an instance");
}

TEST_F(LifecycleTest, PendingListsDrainAndForgetFreedInstances) {
  ASSERT_TRUE(Load({Obj("A")}));
  CInstance* a = Spawn(0);
  CInstance* b = Spawn(0);
  CInstance* items[] = {a, b, a, a};
  // The list works on a local array, full at 4 of 4. Removal must shrink it in place and not
  // reallocate or free the storage.
  InstancePtrList list{items, 4, 4};
  // Every occurrence goes in one call: a, b, a, a becomes just b. A single leftover entry would
  // point at a freed instance.
  EXPECT_TRUE(PendingList_Remove(&list, a));
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.items[0], b);
  EXPECT_FALSE(PendingList_Remove(&list, a));

  // The depth of -1 serves as a visible sign that the queued change was applied during the update.
  Room_Hooks.applyDepthChange = [](CInstance* i) { i->m_depth = -1; };
  DepthChangeQueue_Add(a);
  Instance_Deactivate(b);
  // Deactivation queued b for a list move. Taking b out of the run lists must also cancel that
  // entry, or the later update would use a freed instance.
  Instance_RemoveFromRunLists(b);
  EXPECT_EQ(Instance_ActivationChanged.count, 0);
  ParticleDepthList_Add(4);
  Object_Hooks.particleDepthApply = [](int32_t) {};
  UpdateActiveLists();
  EXPECT_EQ(a->m_depth, -1.0f);
  EXPECT_EQ(Instance_DepthChanged.count, 0);
  EXPECT_EQ(ParticleDepthList_Count(), 0);
  Object_Hooks.particleDepthApply = nullptr;
}

TEST_F(LifecycleTest, HeldPersistentInstancesGrowByFive) {
  ASSERT_TRUE(Load({Obj("A")}));
  CInstance* a = Spawn(0);
  PersistentInstances_Reset();
  EXPECT_EQ(PersistentInstances_Capacity(), 10);
  std::string name = "Instances";
  // The eleventh entry exceeds the starting capacity of 10 and raises it by 5 to 15. The same
  // instance may be held several times, and the layer name is optional.
  for (int i = 0; i < 11; ++i) PersistentInstances_Add(a, i == 3 ? name.c_str() : nullptr);
  // Changing the source string proves that the list keeps its own copy of the name.
  name = "changed";
  EXPECT_EQ(PersistentInstances_Count(), 11);
  EXPECT_EQ(PersistentInstances_Capacity(), 15);
  EXPECT_STREQ(PersistentInstances_LayerName(3), "Instances");
  EXPECT_EQ(PersistentInstances_LayerName(4), nullptr);
  EXPECT_EQ(PersistentInstances_Get(10), a);
  EXPECT_EQ(PersistentInstances_Get(11), nullptr);
  PersistentInstances_Clear();
  EXPECT_EQ(PersistentInstances_Count(), 0);
  PersistentInstances_Reset();
  EXPECT_EQ(PersistentInstances_Capacity(), 10);
}

}  // namespace

namespace {

// The hook lambdas below capture nothing, so the answers they give are kept in this global. SetUp
// resets it, and a test changes a field to change what the hooks say.
struct RollbackState {
  bool forbid = false;
  bool active = false;
  int64_t frame = 0;
} g_rollback;

class RollbackTest : public LoggingTest {
 protected:
  void SetUp() override {
    LoggingTest::SetUp();
    g_rollback = RollbackState{};
    // The hooks registration filled come back after the test.
    savedHooks_ = Object_Hooks;
    Object_Hooks.rollbackForbidsChanges = [](const char** reason) {
      *reason = "(in a draw event)";
      return g_rollback.forbid;
    };
    Object_Hooks.rollbackActive = [] { return g_rollback.active; };
    Object_Hooks.rollbackDefersDestroy = [] { return g_rollback.active; };
    Object_Hooks.rollbackFrame = [] { return g_rollback.frame; };
  }
  void TearDown() override {
    Object_Hooks = savedHooks_;
    LoggingTest::TearDown();
  }
  ObjectHooks savedHooks_{};
};

TEST_F(RollbackTest, ManagedInstancesFollowTheRollbackLayer) {
  DataFileObjectDesc managed = Obj("M", -1, LoggedEvents());
  managed.managed = true;
  ASSERT_TRUE(Load({managed, Obj("Plain", -1, LoggedEvents())}));
  CInstance* m = Spawn(0);
  ASSERT_TRUE(m->m_instanceFlags & INSTANCE_MANAGED);

  // Each operation words its refusal differently: creation and change include the reason from the
  // hook, destruction leaves it out.
  g_rollback.forbid = true;
  EXPECT_EQ(MessageOf([] {
              CallBuiltin("instance_create_depth", {CValue(0.0), CValue(0.0), CValue(0.0), CValue(0.0)});
            }),
            "Unable to create managed object during draw or destroy event and before the rollback start event. "
            "(in a draw event)");
  EXPECT_EQ(MessageOf([&] { CallAs("instance_destroy", m, {}); }),
            "Unable to destroy managed object during draw or destroy event and before the rollback start event.");
  EXPECT_EQ(MessageOf([&] {
              CallAs("instance_change", m, {CValue(1.0), CValue(false)});
            }),
            "Unable to change managed object: (in a draw event)");
  EXPECT_NE(Spawn(1), nullptr);  // other objects are not held back

  // While destruction is deferred a destroy is only recorded, with its frame and its wish for events.
  g_rollback = RollbackState{false, true, 42};
  log_.clear();
  CallAs("instance_destroy", m, {});
  CallAs("instance_destroy", m, {});
  EXPECT_TRUE(log_.empty());
  // The destroyed flag is in the mask to show that it is still clear: the instance is waiting and
  // has not gone yet.
  EXPECT_EQ(m->m_instanceFlags & (INSTANCE_DESTROY_DEFERRED | INSTANCE_DEFERRED_DESTROY_EVENTS | INSTANCE_DESTROYED),
            INSTANCE_DESTROY_DEFERRED | INSTANCE_DEFERRED_DESTROY_EVENTS);
  EXPECT_EQ(m->m_deferredDestroyFrame, 42);
  // Two requests leave one pending entry, so the second finds the deferred flag and does not count
  // again.
  EXPECT_EQ(Instance_PendingManagedDestroys, 1);
  // A waiting instance already counts as gone for existence checks, although its memory and its
  // events are still to come.
  EXPECT_FALSE(instance_exists_direct(m, m, TARGET_SELF));
  // The forced destroy that finishes it runs the events.
  Instance_Destroy(nullptr, nullptr, 0, true, true);
  const std::string id = std::to_string(m->m_id);
  EXPECT_EQ(log_, (std::vector<std::string>{"Destroy@" + id, "CleanUp@" + id}));
  EXPECT_TRUE(m->m_instanceFlags & INSTANCE_DESTROYED);
  // The counter is global, and it is reset here by hand so that later tests start from zero.
  Instance_PendingManagedDestroys = 0;
}

}  // namespace

namespace {

TEST_F(LoggingTest, ChangeAndDestroyAtAPoint) {
  ASSERT_TRUE(Load({Obj("A", -1, LoggedEvents()), Obj("B", -1, LoggedEvents())}));
  // Shapes are 10 x 10 squares around the position.
  const auto savedPointTest = Object_Hooks.collisionPoint;
  // The edge counts as inside, which matters for the second point below.
  Object_Hooks.collisionPoint = [](CInstance* i, float x, float y) {
    return std::abs(i->m_x - x) <= 5 && std::abs(i->m_y - y) <= 5;
  };
  CInstance* hit = Spawn(0, 0, 0);
  CInstance* also = Spawn(0, 4, 4);
  CInstance* miss = Spawn(0, 50, 0);
  // The point 2,2 is within 5 of both 0,0 and 4,4 but 48 away from the third instance. Two hits
  // show that the walk does not stop at the first.
  Instance_ChangeAtPosition(2, 2, 1, false);
  EXPECT_EQ(hit->m_objectIndex, 1);
  EXPECT_EQ(also->m_objectIndex, 1);
  EXPECT_EQ(miss->m_objectIndex, 0);
  EXPECT_EQ(MessageOf([] { Instance_ChangeAtPosition(0, 0, 7, false); }),
            "Asking to change into non-existing object: 7");
  log_.clear();
  // From -1,-1 the second instance is exactly 5 away on both axes and still counts. Each instance
  // finishes its own Destroy and CleanUp before the next one starts.
  Instance_DestroyAtPosition(-1, -1);
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "Destroy@" + std::to_string(hit->m_id), "CleanUp@" + std::to_string(hit->m_id),
                      "Destroy@" + std::to_string(also->m_id), "CleanUp@" + std::to_string(also->m_id)}));
  EXPECT_FALSE(miss->m_instanceFlags & INSTANCE_DESTROYED);
  Object_Hooks.collisionPoint = savedPointTest;
}

}  // namespace

namespace {

// Variable access by object index walks the object's instances, and those
// whose change to it is still pending.
TEST_F(LifecycleTest, VariablesByObjectReachPendingChanges) {
  ASSERT_TRUE(Load({Obj("A"), Obj("B")}));
  CInstance* a = Spawn(0);
  CInstance* b = Spawn(1);
  // No list update follows, so the change stays pending and the full list of object 1 does not
  // have this instance yet.
  Instance_ChangeObject(a, 1, false);
  const int32_t speed = Variable_IdForName("cruise");
  RValue three;
  RValue_InitReal(&three, 3.0);
  // One write has to reach both instances: one through the object's list, the other through the
  // list of pending object changes.
  ASSERT_TRUE(Variable_SetOnTarget(1, speed, ARRAY_INDEX_NONE, &three));
  for (CInstance* i : {a, b}) {
    RValue* v = Script_Object(i)->FindOwnVariable(speed);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->real, 3.0);
  }
}

}  // namespace

}  // namespace lifecycle_test
