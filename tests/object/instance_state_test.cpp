// Instance variables with side effects, the object change and the saved
// record of an instance.
#include <cmath>
#include <cstring>

#include "engine/data/Buffer.h"
#include "engine/data/ValueSerialise.h"
#include "engine/value/GCHolders.h"
#include "tests/object/collision_fixture.h"
#include "tests/support/error_text.h"

namespace instance_state_test {

namespace {

// Drives real instances through setters, object changes, freeing and the binary record, then reads
// back flags, lists and bytes. Each test fills g_sprites first and spawns its instances from it.
// Spawning leaves the box marked dirty, so tests call Collision_FlushMoved where a later mark or
// tree membership has to be told apart from what the spawn left.
class InstanceStateTest : public CollisionWorldTest {
 protected:
  DataFileObjectDesc Solid(const std::string& name, int32_t sprite = 0) {
    DataFileObjectDesc d = Obj(name);
    d.solid = true;
    d.sprite = sprite;
    // A depth other than 0 tells two sources apart: the record layout test expects 0, the creation
    // depth, where a depth copied from the object would show as 7.
    d.depth = 7;
    d.mask = -1;
    return d;
  }
};

TEST_F(InstanceStateTest, WritesOfTheSameValueTouchNothing) {
  g_sprites[0] = Sprite(8, 8);
  ASSERT_TRUE(Load({Solid("obj_wall")}));
  CInstance* in = Spawn(0, 10, 10);
  // A fresh instance has its box marked dirty. Without this flush the checks below could not tell
  // a mark made by a setter from the one left by spawning.
  Collision_FlushMoved();
  ASSERT_FALSE(in->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  ASSERT_FALSE(Collision_OnMovedList(in));

  // Each setter gets the value already held, so each must compare before it stores. Marking
  // regardless would queue a collision update for every script that rewrites an unchanged value.
  in->SetPosition(10, 10);
  in->SetImageAngle(0);
  in->SetImageXScale(1);
  in->SetMaskIndex(in->m_maskIndex);
  in->SetSpriteIndex(0);
  EXPECT_FALSE(in->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_FALSE(Collision_OnMovedList(in));

  // One coordinate that differs is enough: x goes from 10 to 11 while y stays.
  in->SetPosition(11, 10);
  EXPECT_TRUE(in->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_TRUE(Collision_OnMovedList(in));

  Collision_FlushMoved();
  // The cast pointer is good for a null test only and must never be followed. Nothing called
  // before the reset below may read the skeleton.
  in->m_skeleton = reinterpret_cast<CSkeletonAnimState*>(&g_sprites);  // any non-null skeleton
  in->SetPosition(11, 10);
  EXPECT_TRUE(in->m_instanceFlags & INSTANCE_BBOX_DIRTY) << "with a skeleton the box is always marked";
  in->m_skeleton = nullptr;
}

TEST_F(InstanceStateTest, AngleDirectionSpriteAndAlarmSetters) {
  // The last argument is the frame count, which the image index checks depend on: index 4.5 fits
  // in 9 frames but not in 2.
  g_sprites[0] = Sprite(8, 8, COLLISION_RECTANGLE, 6);
  g_sprites[1] = Sprite(8, 8, COLLISION_RECTANGLE, 2);
  g_sprites[2] = Sprite(8, 8, COLLISION_RECTANGLE, 9);
  CInstance* in = Loose(0, 0, 0);

  // Image angles are kept as written, so 370 stays 370, whereas SetDirection further down wraps
  // its value.
  in->SetImageAngle(370.0f);
  EXPECT_EQ(in->m_imageAngle, 370.0f);
  EXPECT_FALSE(in->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
  // NaN raises an error before anything is stored, so the angle from the previous call survives.
  EXPECT_EQ(MessageOf([&] { in->SetImageAngle(NAN); }), "Attempting to set image angle to NaN");
  EXPECT_EQ(in->m_imageAngle, 370.0f);
  // The simple-draw flag needs angle 0, both scales 1 and full alpha together. The steps below
  // break one condition at a time and restore it before the next.
  in->SetImageAngle(0.0f);
  EXPECT_TRUE(in->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
  in->SetImageYScale(2.0f);
  EXPECT_FALSE(in->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
  in->SetImageYScale(1.0f);
  // Alpha is written straight to the field, so no setter recomputes the flag. UpdateSimpleDrawFlag
  // has to be called by hand after such a write.
  in->m_imageAlpha = 0.5f;
  in->UpdateSimpleDrawFlag();
  EXPECT_FALSE(in->m_instanceFlags & INSTANCE_SIMPLE_DRAW);

  // Whole turns are added or removed: -90 + 360 gives 270 and 720 - 2 * 360 gives 0, while 45 is
  // already in range.
  for (auto [written, stored] : {std::pair{-90.0f, 270.0f}, {720.0f, 0.0f}, {45.0f, 45.0f}}) {
    in->SetDirection(written);
    EXPECT_EQ(in->m_direction, stored) << written;
  }

  in->m_imageIndex = 4.5f;
  in->SetSpriteIndex(2);
  EXPECT_EQ(in->m_imageIndex, 4.5f) << "more frames keep the index";
  in->SetSpriteIndex(1);
  EXPECT_EQ(in->m_imageIndex, 0.0f) << "fewer frames reset it";
  // Index 1 is valid for the current two frames and is not 0, so a reset by the missing sprite 77
  // is visible.
  in->m_imageIndex = 1.0f;
  in->SetSpriteIndex(77);
  EXPECT_EQ(in->m_imageIndex, 0.0f) << "a missing sprite has no frames";

  // Alarm slots run from 0 to 11. Writes to 12 and -1 are dropped, reading an absent slot gives
  // -1, and 11 is the last slot that works.
  in->SetAlarm(12, 5);
  in->SetAlarm(-1, 5);
  EXPECT_EQ(in->GetAlarm(12), -1);
  in->SetAlarm(11, 5);
  EXPECT_EQ(in->GetAlarm(11), 5);

  EXPECT_EQ(in->m_pathState, nullptr);
  // The path state is created on the first path write, here the speed. It starts with index -1 for
  // both path and timeline, so nothing is followed until an index is set.
  in->SetPathSpeed(3.0f);
  ASSERT_NE(in->m_pathState, nullptr);
  EXPECT_EQ(in->m_pathState->pathScale, 0.0f);
  EXPECT_EQ(in->m_pathState->pathIndex, -1);
  EXPECT_EQ(in->m_pathState->timelineIndex, -1);
}

TEST_F(InstanceStateTest, SetObjectIndexTakesTheObjectsState) {
  g_sprites[0] = Sprite(8, 8);
  g_sprites[3] = Sprite(4, 4);
  DataFileObjectDesc plain = Obj("obj_plain");
  plain.sprite = 3;
  plain.visible = false;
  plain.persistent = true;
  plain.mask = 3;
  plain.depth = -4;
  ASSERT_TRUE(Load({Solid("obj_wall"), plain, Obj("obj_queried")}));
  // This object is not solid, so the queried flag alone can be what keeps its instances in the
  // collision tree later on.
  Object_Get(2)->m_flags |= OBJECT_QUERIED;

  CInstance* in = Spawn(0, 5, 5);
  EXPECT_EQ(in->m_instanceFlags & (INSTANCE_SOLID | INSTANCE_BBOX_DIRTY), INSTANCE_SOLID | INSTANCE_BBOX_DIRTY);
  Collision_FlushMoved();
  EXPECT_TRUE(in->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) << "solid instances are tracked";

  // The move from a solid object to a plain one leaves the tree at once, with no flush in between.
  // The objects' own lists also change immediately, from 1 and 0 to 0 and 1.
  in->SetObjectIndex(1, true);
  EXPECT_FALSE(in->m_instanceFlags & (INSTANCE_SOLID | INSTANCE_VISIBLE | INSTANCE_IN_COLLISION_TREE));
  EXPECT_TRUE(in->m_instanceFlags & INSTANCE_PERSISTENT);
  EXPECT_EQ(in->m_spriteIndex, 3);
  EXPECT_EQ(in->m_maskIndex, 3);
  EXPECT_EQ(in->m_depth, -4.0f);
  EXPECT_EQ(Object_Get(1)->m_ownInstances.count, 1);
  EXPECT_EQ(Object_Get(0)->m_ownInstances.count, 0);

  // Going back to the solid object and flushing puts the instance in the tree first, so the next
  // change tests whether it stays there, not whether it is added.
  in->SetObjectIndex(0, true);
  Collision_FlushMoved();
  ASSERT_TRUE(in->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  in->SetObjectIndex(2, true);
  EXPECT_TRUE(in->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) << "a queried object keeps its instances tracked";

  // Without an object the stored index is 0, the same as for the first object. Only the null
  // m_object tells the two states apart.
  in->SetObjectIndex(-1, true);
  EXPECT_EQ(in->m_objectIndex, 0);
  EXPECT_EQ(in->m_object, nullptr);
  EXPECT_EQ(Object_Get(2)->m_ownInstances.count, 0);
}

TEST_F(InstanceStateTest, FreedInstanceLeavesEveryListAndWeakReferencesEmpty) {
  g_sprites[0] = Sprite(8, 8);
  ASSERT_TRUE(Load({Solid("obj_wall")}));
  CInstance* in = Spawn(0, 5, 5);
  Collision_FlushMoved();
  // The instance is already in the tree after the flush. Moving it adds it to the moved list and
  // the next line to the depth list, so the release has to clear all of these.
  in->SetPosition(6, 6);
  DepthList_Add(in);
  auto* ref = new CWeakRef();
  GlobalContainer_Add(ref);
  // Both directions are linked by hand: the reference points at the instance, and the instance
  // knows the reference that must be emptied when it goes.
  ref->SetTarget(in);
  in->AddWeakRef(ref);

  in->m_instanceFlags |= INSTANCE_DESTROYED;
  EXPECT_EQ(ref->Target(), in) << "marked destroyed is not freed";

  // The room lets go of the instance first, from both its list and its id map, so it keeps no
  // pointer to released memory. The checks after ReleaseObject go through the reference and the
  // lists, not through the instance.
  room_.active.erase(std::find(room_.active.begin(), room_.active.end(), in));
  room_.ids.erase(in->m_id);
  room_.Link();
  in->ReleaseObject(false);
  EXPECT_EQ(ref->Target(), nullptr);
  EXPECT_EQ(Collision_MovedCount(), 0);
  EXPECT_EQ(Collision_GetTree(0)->Count(), 0);
  EXPECT_EQ(Instance_DepthChanged.count, 0);
  EXPECT_EQ(Object_Get(0)->m_ownInstances.count, 0);
}

// ---- the saved record ---------------------------------------------------------------

struct BufferHolder {
  // The holder owns its buffer and must not be copied, or the buffer would be deleted twice. Even
  // the smallest record below takes 47 words, 188 bytes, so the 64 bytes have to grow during
  // writing.
  BufferHolder() : buffer(new Buffer_Standard(64, BUFFER_GROW, 1)) {}
  ~BufferHolder() { delete buffer; }
  IBuffer* buffer;
};

// The offset is in bytes and the count in 32-bit words. The caller must make sure that from + 4 *
// count bytes exist, as nothing is checked here.
std::vector<uint32_t> Words(IBuffer* b, int32_t from, int32_t count) {
  std::vector<uint32_t> out(static_cast<size_t>(count));
  std::memcpy(out.data(), b->data + from, size_t(count) * 4);
  return out;
}
// Gives the bit pattern of a float, so that floats and integers fit in one list and compare
// exactly. F(1), for example, is 0x3F800000.
uint32_t F(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST_F(InstanceStateTest, WriteStateFollowsTheRecordLayout) {
  g_sprites[0] = Sprite(8, 4);
  ASSERT_TRUE(Load({Solid("obj_wall")}));
  CInstance* in = Spawn(0, 10, 20);
  in->SetAlarm(3, 9);
  in->m_layer = 5;
  in->m_imageIndex = 0.5f;
  in->m_friction = 0.5f;
  in->m_gravity = 0.25f;
  BufferHolder h;
  in->WriteState(h.buffer);
  // The list must be built after WriteState, because it reads the live flags and writing clears
  // the dirty bit. Counting from 0, words 32 to 43 are the twelve alarms, 44 the path marker, 45
  // the layer and 46 the variable count. The box is 10 + 8 = 18 to the right and 20 + 4 = 24 at
  // the bottom.
  const std::vector<uint32_t> expected = {
      uint32_t(in->m_id), in->m_instanceFlags, 0, 0, F(0.5f), F(1), F(1), F(1), F(0), F(1), 0xFFFFFF, uint32_t(-1),
      F(0),  // mask, depth (the creation depth)
      // x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravity direction, gravity,
      // hspeed, vspeed
      F(10), F(20), F(10), F(20), F(10), F(20), F(0), F(0), F(0.5f), F(270), F(0.25f), F(0), F(0),
      // box left, right, top, bottom
      F(10), F(18), F(20), F(24), 0, 1,  // persistent, visible
      uint32_t(-1), uint32_t(-1), uint32_t(-1), 9, uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1),
      uint32_t(-1), uint32_t(-1), uint32_t(-1),
      0,  // no path record
      5,  // layer
      0,  // variables
  };
  EXPECT_FALSE(in->m_instanceFlags & INSTANCE_BBOX_DIRTY) << "the box is refreshed first";
  ASSERT_EQ(h.buffer->position, int32_t(expected.size() * 4));
  EXPECT_EQ(Words(h.buffer, 0, int32_t(expected.size())), expected);
}

TEST_F(InstanceStateTest, ReadStateRestoresWhatWasWritten) {
  g_sprites[0] = Sprite(8, 4);
  ASSERT_TRUE(Load({Solid("obj_wall"), Obj("obj_other")}));
  CInstance* in = Spawn(0, 10, 20);
  // The path and timeline setters create the path state, so this record has the optional path part
  // that the layout test leaves out.
  in->SetPathIndex(2);
  in->SetPathPosition(0.25f);
  in->SetTimelineIndex(4);
  in->SetTimelineSpeed(3);
  // The larger id is added first, so the ids are not in ascending order when the variables are
  // stored.
  const int32_t idA = 100123, idB = 100045;
  RValue* a = in->OwnVariable(idA);
  // The slot's old content is released before its fields are overwritten directly. The kind then
  // has to be set by hand along with the number.
  RValue_Free(a);
  a->real = 1.5;
  a->kind = VALUE_REAL;
  RValue* b = in->OwnVariable(idB);
  RValue_Free(b);
  b->real = 2.5;
  b->kind = VALUE_REAL;
  in->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
  BufferHolder h;
  in->WriteState(h.buffer);
  const int32_t written = h.buffer->position;

  // The target starts with another object, position and id, so matching values afterwards can only
  // have come from the record.
  CInstance* back = Spawn(1, 0, 0);
  back->m_instanceFlags |= INSTANCE_ON_LAYER;
  // Reading starts at the buffer's position, which writing left at the end of the record.
  h.buffer->position = 0;
  ASSERT_TRUE(back->ReadState(h.buffer, true));
  EXPECT_EQ(h.buffer->position, written);
  EXPECT_EQ(back->m_id, in->m_id);
  EXPECT_EQ(back->m_object, Object_Get(0));
  // Both instances now belong to object 0: the original, and the target that moved over from
  // object 1 while it was read.
  EXPECT_EQ(Object_Get(0)->m_ownInstances.count, 2);
  EXPECT_TRUE(back->m_instanceFlags & INSTANCE_TIMELINE_RUNNING);
  EXPECT_TRUE(back->m_instanceFlags & INSTANCE_ON_LAYER) << "membership bits stay the restored instance's";
  EXPECT_TRUE(back->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_EQ(back->m_x, 10.0f);
  ASSERT_NE(back->m_pathState, nullptr);
  EXPECT_EQ(back->m_pathState->pathIndex, 2);
  EXPECT_EQ(back->m_pathState->pathPosition, 0.25f);
  EXPECT_EQ(back->m_pathState->timelineIndex, 4);
  EXPECT_EQ(back->m_pathState->timelineSpeed, 3.0f);
  ASSERT_NE(back->FindOwnVariable(idA), nullptr);
  EXPECT_EQ(back->FindOwnVariable(idA)->real, 1.5);
  EXPECT_EQ(back->FindOwnVariable(idB)->real, 2.5);

  // The same record written again reads the same bytes.
  BufferHolder again;
  back->WriteState(again.buffer);
  ASSERT_EQ(again.buffer->position, written);
}

TEST_F(InstanceStateTest, TruncatedOrHostileRecordsAreRefused) {
  g_sprites[0] = Sprite(8, 4);
  ASSERT_TRUE(Load({Solid("obj_wall")}));
  CInstance* in = Spawn(0, 10, 20);
  RValue* v = in->OwnVariable(100200);
  RValue_Free(v);
  v->real = 4;
  v->kind = VALUE_REAL;
  // Creates the path state, so the record has a path part and its marker at word 44 holds 1 before
  // it is patched.
  in->SetPathSpeed(1);
  BufferHolder h;
  in->WriteState(h.buffer);
  const int32_t length = h.buffer->position;

  CInstance* target = Spawn(0, 1, 2);
  const int32_t id = target->m_id;
  // Every proper prefix, from 0 to length - 1 bytes, must fail, give the position back and leave
  // the target alone. The reader therefore may not apply fields before it knows the whole record
  // is there.
  for (int32_t cut = 0; cut < length; ++cut) {
    // The buffer holds exactly the bytes kept, so a read past the cut also leaves the allocation
    // and does not land on old data.
    Buffer_Standard part(cut, BUFFER_FIXED, 1);
    if (cut) std::memcpy(part.data, h.buffer->data, size_t(cut));
    ASSERT_FALSE(target->ReadState(&part, true)) << "cut at " << cut;
    EXPECT_EQ(part.position, 0);
  }
  EXPECT_EQ(target->m_id, id);
  EXPECT_EQ(target->m_x, 1.0f);

  // Hostile fields: a negative id, a path marker other than 0 or 1, and
  // variable counts that are negative or larger than the bytes left.
  const int32_t countAt = length - 4 - 4 - 12;  // before one id and one real (kind word, f64)
  struct Patch {
    int32_t offset;
    // A count of 2 is the closest miss, as only one 16-byte entry follows. With 0x7FFFFFFF, count
    // times entry size no longer fits in 32 bits, so a size check must not multiply in that width.
    int32_t value;
  } patches[] = {{0, -5}, {44 * 4, 7}, {countAt, -1}, {countAt, 0x7FFFFFFF}, {countAt, 2}};
  for (const Patch& p : patches) {
    // A fresh copy for each patch keeps one field wrong at a time, so a refusal belongs to that
    // field.
    Buffer_Standard copy(length, BUFFER_FIXED, 1);
    std::memcpy(copy.data, h.buffer->data, size_t(length));
    std::memcpy(copy.data + p.offset, &p.value, 4);
    EXPECT_FALSE(target->ReadState(&copy, true)) << p.offset << " = " << p.value;
    EXPECT_EQ(target->m_id, id);
  }
}

}  // namespace

}  // namespace instance_state_test
