// Saved rollback states on a running room: which instances a load destroys,
// brings back or recreates, what values come back shared, and the errors of
// the writer and of malformed blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/SequenceBase.h"
#include "engine/value/CountedArray.h"
#include "tests/net/rollback_fixture.h"
#include "tests/support/error_text.h"

namespace rollback_state_test {

namespace {

// Each test builds instances in the fixture's room, saves, disturbs the live state and loads the
// block back, then compares. Two load modes are covered: LoadState goes together with the saved id
// list and keeps instances that still exist, while RollbackState_Load with a null list rebuilds
// every instance. The static helpers only build and look up script values.
class RollbackStateTest : public RollbackRoomTest {
 protected:
  // Detached instances are released before the base class takes the fixture down, so the order of
  // these two calls matters.
  void TearDown() override {
    ReleaseDetached();
    RollbackRoomTest::TearDown();
  }

  // Builds an array value holding copies of the items. The length is set first so that the slots
  // exist before each is copy-constructed in place. The result is not freed automatically: a test
  // that keeps one ends with RValue_Free on it.
  static RValue NewArray(std::vector<RValue> items) {
    RValue a;
    a.flags = 0;
    a.arr = Array_Create();
    a.kind = VALUE_ARRAY;
    Array_SetLength(a.arr, static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) RValue_CopyConstruct(&a.arr->items[i], &items[i]);
    return a;
  }
  static RValue Obj(ZqrObjectBase* o) {
    RValue v;
    v.flags = 0;
    RValue_InitObject(&v, o);
    return v;
  }
  // Returns a pointer to the variable itself, not a copy. Tests look variables up again after a
  // load, because the load may put a different object or array behind the same name.
  static RValue* Var(ZqrObjectBase* o, const char* name) { return o->FindNamedVariable(name); }
};

}  // namespace

TEST_F(RollbackStateTest, EmptyRoomSavesCountZeroAndAnIdListOfTheCountAlone) {
  Make(1);  // unmanaged: not saved
  Rollback_SetFrame(7);
  Saved s = Save();
  EXPECT_EQ(s.ids, std::vector<int32_t>{0});
  // With no instances and no inputs the block is just its fixed parts: the frame in bytes 0 to 7,
  // a 4-byte word, the instance count in bytes 12 to 15, then the random state. That is why the
  // count is read at offset 12 below.
  ASSERT_EQ(s.block.size(), 8u + 4u + 4u + ROLLBACK_RANDOM_BYTES);
  uint64_t frame = 0;
  int32_t count = -1;
  std::memcpy(&frame, s.block.data(), 8);
  std::memcpy(&count, s.block.data() + 12, 4);
  EXPECT_EQ(frame, 7u);
  EXPECT_EQ(count, 0);
}

TEST_F(RollbackStateTest, LoadDestroysLaterInstancesAndRestoresSoftDestroyedOnes) {
  CInstance* kept = Make(0, 10.0f, 20.0f);
  kept->SetNamedReal("hp", 5.0, RVALUE_FLAG_ALL_PROPERTIES);
  const uint32_t savedFlags = kept->m_instanceFlags;
  Rollback_SetFrame(3);
  Saved s = Save();
  // The id list starts with the count, followed by one id per saved instance, so a single managed
  // instance gives two entries.
  ASSERT_EQ(s.ids, (std::vector<int32_t>{1, kept->m_id}));

  CInstance* later = Make(0);
  Rollback_SetFrame(5);
  kept->m_x = 99.0f;
  kept->SetNamedReal("hp", 1.0, RVALUE_FLAG_ALL_PROPERTIES);
  kept->SetNamedReal("added", 4.0, RVALUE_FLAG_ALL_PROPERTIES);
  // Imitates a deferred destroy by hand: the flag, the frame it happened in and the pending
  // counter must agree. Frame 4 lies after the saved frame 3 and before the current frame 5, so
  // loading has to undo it.
  kept->m_instanceFlags |= INSTANCE_DESTROY_DEFERRED;
  kept->m_deferredDestroyFrame = 4;
  ++Instance_PendingManagedDestroys;
  log_.clear();

  ASSERT_TRUE(LoadState(s));
  EXPECT_EQ(Rollback_GetFrame(), 3);
  // The log was cleared just before the load, so this proves that the later instance got its
  // cleanup event and nothing else, and that the kept instance got no event at all.
  EXPECT_EQ(log_, std::vector<std::string>{"cleanup:" + std::to_string(later->m_id)});
  EXPECT_TRUE(later->m_instanceFlags & INSTANCE_DESTROYED);
  EXPECT_EQ(kept->m_instanceFlags, savedFlags);
  // The counter must drop along with the flag; otherwise it would still count a destroy that no
  // longer exists.
  EXPECT_EQ(Instance_PendingManagedDestroys, 0);
  EXPECT_EQ(kept->m_x, 10.0f);
  EXPECT_EQ(RValue_GetReal(Var(kept, "hp")), 5.0);
  EXPECT_EQ(RValue_GetReal(Var(kept, "added")), 4.0);  // not in the save: left as it is
}

TEST_F(RollbackStateTest, VanishedInstanceIsRecreatedAndHandlesKeepTheOldId) {
  CInstance* gone = Make(0, 4.0f, 5.0f);
  CInstance* holder = Make(0);
  const int32_t goneId = gone->m_id;
  RValue handle;
  RValue_InitRef(&handle, REFTYPE_INSTANCE, goneId);
  handle.flags = 0;
  holder->SetNamedValue("target", &handle, RVALUE_FLAG_ALL_PROPERTIES);
  CInstance* plain = Make(1);
  RValue unmanaged;
  RValue_InitRef(&unmanaged, REFTYPE_INSTANCE, plain->m_id);
  unmanaged.flags = 0;
  holder->SetNamedValue("plain", &unmanaged, RVALUE_FLAG_ALL_PROPERTIES);
  RValue list;
  // A reference of a type other than instance. Like the handle to the unmanaged instance, it has
  // nothing in the save to point to and comes back undefined.
  RValue_InitRef(&list, 0x2000002, 0);
  list.flags = 0;
  holder->SetNamedValue("list", &list, RVALUE_FLAG_ALL_PROPERTIES);
  Saved s = Save();

  Instance_Destroy(gone, gone, TARGET_SELF, false, true);
  // Destroying only marks the instance; this removes it, so the id lookup fails and the load
  // cannot simply revive it as in the soft-destroy test.
  room_->RemoveMarkedInstances(true);
  ASSERT_EQ(InstanceIdMap_Find(goneId), nullptr);
  ASSERT_TRUE(LoadState(s));
  CInstance* back = nullptr;
  // The recreated instance has a new id, so it is found by exclusion: not the holder, not the
  // unmanaged one (object 1), and not marked destroyed.
  for (CInstance* i = room_->active.head; i; i = i->m_roomNext)
    if (i != holder && i->m_objectIndex == 0 && !(i->m_instanceFlags & INSTANCE_DESTROYED)) back = i;
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->m_id, goneId);
  EXPECT_EQ(back->m_x, 4.0f);
  EXPECT_EQ(back->m_y, 5.0f);
  RValue* target = Var(holder, "target");
  ASSERT_EQ(RValue_Kind(target), VALUE_REF);
  EXPECT_EQ(RValue_RefType(target), REFTYPE_INSTANCE);
  // The handle still carries the old id although the new instance has another one, so after this
  // kind of load it does not lead to the recreated instance.
  EXPECT_EQ(RValue_RefIndex(target), goneId);
  EXPECT_EQ(RValue_Kind(Var(holder, "plain")), VALUE_UNDEFINED);
  EXPECT_EQ(RValue_Kind(Var(holder, "list")), VALUE_UNDEFINED);
}

TEST_F(RollbackStateTest, FullLoadTranslatesHandlesThroughTheRecordOrder) {
  CInstance* i = Make(0, 1.0f, 0.0f);
  CInstance* j = Make(0, 2.0f, 0.0f);
  RValue handle;
  RValue_InitRef(&handle, REFTYPE_INSTANCE, j->m_id);
  handle.flags = 0;
  i->SetNamedValue("next", &handle, RVALUE_FLAG_ALL_PROPERTIES);
  const int32_t oldJ = j->m_id;
  Saved s = Save();
  log_.clear();
  // The null id list asks for a full load: both instances are replaced, and handles are matched by
  // position in the block. The handle to j, the second record, therefore ends up with the id of
  // the second new instance.
  ASSERT_TRUE(RollbackState_Load(s.block.data(), s.block.size(), nullptr));
  EXPECT_TRUE(log_.empty());  // the old instances go without events
  std::vector<CInstance*> live;
  for (CInstance* k = room_->active.head; k; k = k->m_roomNext)
    if (!(k->m_instanceFlags & INSTANCE_DESTROYED)) live.push_back(k);
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0]->m_x, 1.0f);
  EXPECT_EQ(live[1]->m_x, 2.0f);
  EXPECT_NE(live[1]->m_id, oldJ);
  RValue* next = Var(live[0], "next");
  ASSERT_EQ(RValue_Kind(next), VALUE_REF);
  EXPECT_EQ(RValue_RefIndex(next), live[1]->m_id);
}

TEST_F(RollbackStateTest, FullLoadGoesBackToTheSavedRoomFirst) {
  Make(0, 6.0f, 0.0f);
  Saved s = Save();
  // The running-room table is enlarged before slot 1 is filled. The second room then becomes
  // current and gets its own instance, which must not appear in the restored room.
  Room_GrowRunning(2);
  auto* other = new CRoom();
  Room_SetRunning(1, other);
  Room_SetCurrent(other, 1);
  Room_CreateInstance(other, 0.0f, 0.0f, 0);
  ASSERT_TRUE(RollbackState_Load(s.block.data(), s.block.size(), nullptr));
  EXPECT_EQ(Room_CurrentIndex(), 0);
  ASSERT_EQ(Room_Current(), room_);
  std::vector<float> xs;
  for (CInstance* k = room_->active.head; k; k = k->m_roomNext)
    if (!(k->m_instanceFlags & INSTANCE_DESTROYED)) xs.push_back(k->m_x);
  EXPECT_EQ(xs, std::vector<float>{6.0f});
}

TEST_F(RollbackStateTest, SharedAndCyclicValuesComeBackSharedAndCurvesAsNewCurves) {
  CInstance* i = Make(0);
  RValue st;
  st.flags = 0;
  RValue_NewStruct(&st);
  st.obj->m_className = "Point";  // as if made by a constructor
  // Closes a cycle: the struct's "items" array holds the struct itself. A writer or reader that
  // followed values without remembering the ones already seen would never finish.
  RValue loop = NewArray({Obj(st.obj)});
  st.obj->SetNamedValue("items", &loop, RVALUE_FLAG_ALL_PROPERTIES);
  i->SetNamedValue("a", &st, RVALUE_FLAG_ALL_PROPERTIES);
  i->SetNamedValue("b", &st, RVALUE_FLAG_ALL_PROPERTIES);
  RValue shared = NewArray({RValue{}});
  RValue_InitReal(&shared.arr->items[0], 2.5);
  i->SetNamedValue("x1", &shared, RVALUE_FLAG_ALL_PROPERTIES);
  i->SetNamedValue("x2", &shared, RVALUE_FLAG_ALL_PROPERTIES);

  CAnimCurve* curve = AnimCurveTable::Add();
  curve->name = Sequence_CopyText("wobble");
  auto* channel = new CAnimCurveChannel();
  channel->name = Sequence_CopyText("y");
  channel->type = 2;
  CCurvePoint* points[2] = {new CCurvePoint(), new CCurvePoint()};
  points[1]->posx = 1.0f;
  points[1]->value = 0.75f;
  channel->SetPoints(points, 2);
  curve->SetChannels(&channel, 1);
  RValue cv = Obj(curve);
  i->SetNamedValue("curve", &cv, RVALUE_FLAG_ALL_PROPERTIES);

  Saved s = Save();
  // Overwriting both variables means the struct must be rebuilt from the block, so the pointer
  // comparison below cannot pass just because the old object was left in place.
  i->SetNamedReal("a", 0.0, RVALUE_FLAG_ALL_PROPERTIES);
  i->SetNamedReal("b", 0.0, RVALUE_FLAG_ALL_PROPERTIES);
  ASSERT_TRUE(LoadState(s));

  RValue* a = Var(i, "a");
  RValue* b = Var(i, "b");
  ASSERT_EQ(RValue_Kind(a), VALUE_OBJECT);
  EXPECT_EQ(a->obj, b->obj);
  EXPECT_NE(a->obj, st.obj);
  // The class name set above is not carried through the save; the struct comes back under the
  // plain struct name.
  EXPECT_STREQ(a->obj->m_className, "___struct___");
  RValue* items = Var(a->obj, "items");
  ASSERT_EQ(RValue_Kind(items), VALUE_ARRAY);
  ASSERT_EQ(items->arr->length, 1);
  // The first element must be the new struct, not a second copy and not the old one, which shows
  // that the cycle was closed again.
  EXPECT_EQ(items->arr->items[0].obj, a->obj);
  RValue* x1 = Var(i, "x1");
  RValue* x2 = Var(i, "x2");
  ASSERT_EQ(RValue_Kind(x1), VALUE_ARRAY);
  EXPECT_EQ(x1->arr, x2->arr);
  EXPECT_EQ(x1->arr->items[0].real, 2.5);

  RValue* c = Var(i, "curve");
  ASSERT_EQ(RValue_Kind(c), VALUE_OBJECT);
  auto* back = static_cast<CAnimCurve*>(c->obj);
  EXPECT_NE(back, curve);
  EXPECT_TRUE(AnimCurveTable::Contains(back));
  EXPECT_STREQ(back->name, "wobble");
  ASSERT_EQ(back->channelCount, 1);
  EXPECT_STREQ(back->channels[0]->name, "y");
  EXPECT_EQ(back->channels[0]->type, 2);
  ASSERT_EQ(back->channels[0]->pointCount, 2);
  EXPECT_EQ(back->channels[0]->points[1]->value, 0.75f);
  RValue_Free(&loop);
  RValue_Free(&shared);
  AnimCurveTable::Shutdown();
}

TEST_F(RollbackStateTest, MethodsKeepTheirFunctionAndBoundSelf) {
  CInstance* i = Make(0);
  const int32_t abs = BuiltinFunction_IndexOf("abs");
  ASSERT_GE(abs, 0);
  RValue bound, unbound, owner, id;
  bound.flags = unbound.flags = id.flags = 0;
  RValue_InitUndefined(&bound);
  RValue_InitUndefined(&unbound);
  owner.flags = 0;
  RValue_NewStruct(&owner);
  RValue_InitRealFromInt(&id, abs);
  RValue* args[2] = {&owner, &id};
  BuiltinFunction_Call(i, i, &bound, 2, BuiltinFunction_IndexOf("method"), args);  // method(owner, abs)
  // The counterpart without an owner: same function index, but created with no bound self, so that
  // both forms pass through one save.
  Method_MakeUnbound(&unbound, abs, i, i);
  ASSERT_EQ(RValue_Kind(&bound), VALUE_OBJECT);
  ASSERT_NE(bound.obj, unbound.obj);
  i->SetNamedValue("owner", &owner, RVALUE_FLAG_ALL_PROPERTIES);
  i->SetNamedValue("bound", &bound, RVALUE_FLAG_ALL_PROPERTIES);
  i->SetNamedValue("unbound", &unbound, RVALUE_FLAG_ALL_PROPERTIES);
  Saved s = Save();
  i->SetNamedReal("bound", 0.0, RVALUE_FLAG_ALL_PROPERTIES);
  ASSERT_TRUE(LoadState(s));
  RValue* b = Var(i, "bound");
  RValue* u = Var(i, "unbound");
  ASSERT_EQ(RValue_Kind(b), VALUE_OBJECT);
  EXPECT_NE(b->obj, bound.obj);
  EXPECT_EQ(Method_GetFunctionIndex(b), abs);
  EXPECT_EQ(Method_GetFunctionIndex(u), abs);
  const RValue& self = static_cast<CScriptRef*>(b->obj)->m_boundSelf;
  ASSERT_EQ(RValue_Kind(&self), VALUE_OBJECT);
  EXPECT_EQ(self.obj, Var(i, "owner")->obj);  // the saved struct, shared
  const RValue& none = static_cast<CScriptRef*>(u->obj)->m_boundSelf;
  // Accepts either form of "no self": a kind other than object, or an object value with a null
  // pointer.
  EXPECT_FALSE(RValue_Kind(&none) == VALUE_OBJECT && none.obj != nullptr);
}

// Comparing whole blocks catches whatever the load fails to restore, provided the writer saves it.
// Every change made between the two saves touches a different saved part: frame, random state,
// inputs, position, alarms, path position, alpha, a nested struct and a handle.
TEST_F(RollbackStateTest, SaveChangeLoadSaveGivesTheSameBytes) {
  RollbackInput_DefineDefault();
  // Input buffers are allocated before saving, so the block also has an input part to compare.
  RollbackInput_AllocateBuffers(2);
  RollbackInput.previous.data = {1, 2, 3, 4};
  CInstance* i = Make(0, 1.0f, 2.0f);
  CInstance* j = Make(0, 3.0f, 4.0f);
  i->m_alarms[3] = 17;
  i->SetPathPosition(0.25f);
  RValue st;
  st.flags = 0;
  RValue_NewStruct(&st);
  st.obj->SetNamedString("name", "box", RVALUE_FLAG_ALL_PROPERTIES);
  i->SetNamedValue("s", &st, RVALUE_FLAG_ALL_PROPERTIES);
  RValue other;
  RValue_InitRef(&other, REFTYPE_INSTANCE, j->m_id);
  other.flags = 0;
  i->SetNamedValue("other", &other, RVALUE_FLAG_ALL_PROPERTIES);
  // Here an instance refers to itself as an object value, whereas "other" above holds a reference
  // by id; both encodings must come out the same.
  RValue self = Obj(j);
  j->SetNamedValue("me", &self, RVALUE_FLAG_ALL_PROPERTIES);
  Random_Seed(42);
  Rollback_SetFrame(9);
  Saved first = Save();

  Rollback_SetFrame(12);
  Random_Next();
  RollbackInput.previous.data = {9, 9, 9, 9};
  i->m_x = 50.0f;
  i->m_alarms[3] = -1;
  i->SetPathPosition(0.75f);
  j->m_imageAlpha = 0.5f;
  st.obj->SetNamedString("name", "changed", RVALUE_FLAG_ALL_PROPERTIES);
  i->SetNamedReal("other", 1.0, RVALUE_FLAG_ALL_PROPERTIES);
  ASSERT_TRUE(LoadState(first));
  Saved second = Save();
  EXPECT_EQ(first.block, second.block);
  EXPECT_EQ(first.ids, second.ids);
}

TEST_F(RollbackStateTest, WriterRefusesVec3AndWritesAFreshBoxWithoutListBookkeeping) {
  CInstance* i = Make(0, 30.0f, 40.0f);
  i->RefreshBoundingBox(true);
  const float box[4] = {i->m_bbox[0], i->m_bbox[1], i->m_bbox[2], i->m_bbox[3]};
  // Spoils the stored box after the expected one was copied. The instance has not moved, so a
  // writer that refreshes dirty boxes yields the copied numbers, while one that copies the fields
  // yields -1234.
  i->m_bbox[0] = i->m_bbox[1] = i->m_bbox[2] = i->m_bbox[3] = -1234.0f;
  i->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  DepthList_Add(i);  // queued now, not when the state is loaded
  Saved s = Save();
  // Cleared only after the save, so the instance was still queued while the writer ran.
  DepthList_Clear();
  std::vector<CInstance*> d = Detached(s);
  ASSERT_EQ(d.size(), 1u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d[0]->m_bbox[k], box[k]) << k;
  EXPECT_FALSE(d[0]->m_instanceFlags & (INSTANCE_IN_DEPTH_LIST | INSTANCE_BBOX_DIRTY));
  ASSERT_TRUE(LoadState(s));
  EXPECT_FALSE(i->m_instanceFlags & INSTANCE_IN_DEPTH_LIST);

  RValue v;
  v.flags = 0;
  v.kind = VALUE_VEC3;
  // The refusal depends on the kind alone, so no vector data is needed.
  v.ptr = nullptr;
  i->SetNamedValue("v", &v, RVALUE_FLAG_ALL_PROPERTIES);
  std::vector<uint8_t> block;
  std::vector<int32_t> ids;
  EXPECT_EQ(MessageOf([&] { RollbackState_Save(&block, &ids); }), "Can't serialize RValue with kind=4 (vec3).");
}

TEST_F(RollbackStateTest, MalformedBlocksAreRefusedWithTheirMessage) {
  // One managed instance whose variable "v" is patched per case.
  CInstance* i = Make(0);
  i->SetNamedReal("v", 1.0, RVALUE_FLAG_ALL_PROPERTIES);
  // No input buffers are allocated here, so the value of "v" ends exactly ROLLBACK_RANDOM_BYTES
  // before the end of the block and can be replaced by cutting at a computed offset.
  Saved s = Save();
  // The value's kind word is the last 12 bytes before the inputs and random state.
  const size_t valueAt = s.block.size() - ROLLBACK_RANDOM_BYTES - 12;
  struct Case {
    std::vector<uint8_t> value;  // replaces the 12 value bytes (kind + f64) and what follows
    const char* message;
  };
  const Case cases[] = {
      {{4, 0, 0, 0}, "Invalid RValue in deserialisation."},
      {{2, 0, 0, 0, 1, 7, 0, 0, 0}, "RefID 7 has no object (malformed input?)."},
      {{2, 0, 0, 0, 9}, "Invalid ReferenceKind 9 (malformed input?)."},
      {{6, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0}, "No idea how to create OBJECT_KIND=6."},
      {{15, 0, 0, 0, 3, 0, 0, 0},
       "Instance mapping is enabled but we tried to deserialise an out of range index. 3 is "
       "not in [0, 1]."},
      {{2, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0x7F},
       "Rollback state holds an array of 2147483647 values where the block "
       "cannot (malformed input?)."},
  };
  for (const Case& c : cases) {
    // Each case patches a fresh copy, so replacements do not add up. The id list stays that of the
    // good save, which keeps instance mapping enabled for the out-of-range index case.
    Saved bad = s;
    bad.block.resize(valueAt);
    bad.block.insert(bad.block.end(), c.value.begin(), c.value.end());
    // Zero bytes fill the place of the random state, so the reader meets the bad value itself
    // rather than an early end of the block.
    bad.block.resize(bad.block.size() + ROLLBACK_RANDOM_BYTES, 0);
    EXPECT_EQ(MessageOf([&] { LoadState(bad); }, "(no error)"), c.message);
  }
  // Every cut of a good block fails (quietly, or with a count message),
  // never reading past its end.
  for (size_t n = 0; n < s.block.size(); ++n) {
    // The cut gets its own vector of exactly n bytes, so a read beyond the cut would also leave
    // the vector instead of landing in the rest of the good block. Since n runs up to one less
    // than the full size, even a single missing random-state byte must fail.
    std::vector<uint8_t> cut(s.block.begin(), s.block.begin() + static_cast<ptrdiff_t>(n));
    bool loaded = false;  // stays false when the read raises
    MessageOf([&] { loaded = RollbackState_Load(cut.data(), cut.size(), &s.ids); });
    EXPECT_FALSE(loaded) << n;
  }
}

}  // namespace rollback_state_test
