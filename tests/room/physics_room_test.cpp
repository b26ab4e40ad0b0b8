// Rooms own their physics worlds: a room with the physics flag gets a world
// with its scale and gravity, its instances get bodies in that world as the
// room makes them (before it is current), the frame steps the current
// room's world, and the room's end takes every body away.
#include "engine/object/physics/PhysicsWorld.h"
#include "engine/room/RoomSwitch.h"
#include "engine/run/FrameLoop.h"
#include "tests/room/room_fixture.h"

namespace physics_room_test {

class PhysicsRoomTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    savedInstance_ = Instance_Hooks;
    Instance_Hooks.spriteInfo = [](int32_t index, InstanceSpriteInfo* out) {
      *out = InstanceSpriteInfo{16, 16, 0, 0, 1, 0, 0, false};
      return index == 0;
    };
    RoomServiceHooks& r = RoomService_Hooks;
    r.headerFPS = [] { return 30; };
    r.physicsWorldCreate = [](CRoom*, float scale, int32_t fps) -> void* { return PhysicsWorld_Create(scale, fps); };
    r.physicsWorldSetGravity = [](void* w, float x, float y) {
      PhysicsWorld_SetGravity(static_cast<CRoomPhysicsWorld*>(w), x, y);
    };
    r.physicsWorldCopy = [](CRoom*, void* w) -> void* {
      return PhysicsWorld_Copy(static_cast<const CRoomPhysicsWorld*>(w));
    };
    r.physicsWorldFree = [](void* w) { PhysicsWorld_Free(static_cast<CRoomPhysicsWorld*>(w)); };
  }
  void TearDown() override {
    RoomTest::TearDown();
    Instance_Hooks = savedInstance_;
  }
  InstanceHooks savedInstance_{};
};

TEST_F(PhysicsRoomTest, InstancesOfAPhysicsRoomGetBodiesInItsWorld) {
  DataFileObjectDesc box = Obj("obj_box");
  box.sprite = 0;
  box.usesPhysics = true;
  box.vertices = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
  DataFileRoomDesc r;
  r.physicsWorld = 1;
  r.pixelsToMetres = 0.05f;
  r.gravityY = 20.0f;
  r.instances = {Inst(100001, 0, 40, 60)};
  r.layers = {InstanceLayer(1, 0, {100001})};
  ASSERT_TRUE(Load({box}, {r, DataFileRoomDesc{}}));
  Room_Start(0, false);
  CRoom* room = Room_Current();
  ASSERT_NE(room->physicsWorld, nullptr);
  auto* world = static_cast<CRoomPhysicsWorld*>(room->physicsWorld);
  EXPECT_NE(world, static_cast<CRoomPhysicsWorld*>(Room_Get(0)->physicsWorld));  // the running copy's own
  EXPECT_FLOAT_EQ(world->m_scale, 0.05f);
  EXPECT_EQ(world->m_updateSpeed, 30);
  EXPECT_FLOAT_EQ(world->World()->GetGravity().y, 20.0f);
  CInstance* in = InstanceIdMap_Find(100001);
  ASSERT_NE(Physics_BodyOf(in), nullptr);
  EXPECT_EQ(Physics_BodyOf(in)->world, world);
  EXPECT_FLOAT_EQ(Physics_BodyOf(in)->body->GetPosition().x, 2.0f);
  EXPECT_EQ(PhysicsService_Hooks.currentWorld(), world);
  // The frame loop's hook steps the current room's world.
  ASSERT_NE(Run_Hooks.physicsWorldUpdate, nullptr);
  Run_Hooks.physicsWorldUpdate(30.0, false);
  EXPECT_GT(in->m_y, 60.0f);
  // The room's end takes the body away.
  Room_End(false);
  EXPECT_EQ(in->m_physicsBody, nullptr);
}

}  // namespace physics_room_test
