// The physics_ built-ins: every name's failure without a world (or with an
// unknown template, body or joint), the world, binding, joint, ray cast and
// particle export built-ins on a working world.
#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/script/BuiltinGroups.h"
#include "tests/object/physics_fixture.h"
#include "tests/support/builtin_call.h"

namespace physics_builtins_test {

// Some built-ins raise this text bare, and others put a name and "() " in front of it. Scripts can
// see the difference, so the table below states which form each one uses.
constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoTemplate = "The physics fixture does not exist";
constexpr const char* kNoJoint = "A joint does not exist";
constexpr const char* kNoBind = "Cannot bind a fixture if no physics world exists for the current room";

// What a built-in answers once it has failed. Zero and False both read as 0.0, but False must also
// be of the boolean kind.
enum class Res { Undefined, MinusOne, Zero, False };

struct Row {
  const char* name;
  std::vector<double> args;
  std::string message;  // "" with a prefix: the prefix's no-world message
  Res result;
};

// Gives, for example, "physics_pause_enable() " followed by the common text. The prefix is passed
// in and not taken from the row's name, since some differ: physics_particle_draw reports itself as
// physics_particles_draw.
std::string PrefixNoWorld(const char* prefix) { return std::string(prefix) + "() " + kNoWorld; }

class PhysicsBuiltinsTest : public PhysicsWorldTest {
 protected:
  // No world is made here. The failure table needs a room without one, so each test that wants a
  // world makes it itself. Instances of object 1, obj_plain, have no physics settings and serve as
  // callers without a body.
  void SetUp() override {
    PhysicsWorldTest::SetUp();
    ASSERT_TRUE(Load({PhysicsObj("obj_box", 1.0f), Obj("obj_plain")}));
  }
  // Runs one built-in by name and compares both the error it raised and the value it left behind.
  static void Check(CInstance* self, const Row& row) {
    // Declared outside the lambda, so the value can still be read after the call has been broken
    // off by an error.
    CValue result;
    const std::string message = MessageOf(
        [&] { CallBuiltinInto(&result, row.name, std::vector<CValue>(row.args.begin(), row.args.end()), self, self); });
    EXPECT_EQ(message, row.message) << row.name;
    switch (row.result) {
      case Res::Undefined:
        // The kind alone is compared, as an undefined value has no number worth checking.
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED) << row.name;
        break;
      case Res::MinusOne:
        EXPECT_EQ(RValue_GetReal(&result.v), -1.0) << row.name;
        break;
      case Res::Zero:
        EXPECT_EQ(RValue_GetReal(&result.v), 0.0) << row.name;
        break;
      case Res::False:
        // The kind is checked first, because a plain real 0 would pass the number check below as
        // well.
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_BOOL) << row.name;
        EXPECT_EQ(RValue_GetReal(&result.v), 0.0) << row.name;
        break;
    }
  }
};

TEST_F(PhysicsBuiltinsTest, TheGroupHasItsNinetyNineNamesInOrder) {
  const int32_t first = BuiltinFunction_IndexOf("physics_world_create");
  ASSERT_GE(first, 0);
  // Both ends are included, so an offset of 98 makes 99 names. Checking just the last index pins
  // the length and the place of the final name; names moved about in between would not be noticed
  // here.
  EXPECT_EQ(BuiltinFunction_IndexOf("physics_raycast"), first + 98);
  // A placeholder entry would still have an index, so the check above could pass with functions
  // that are not there.
  for (int32_t i = first; i <= first + 98; ++i) EXPECT_FALSE(BuiltinFunction_IsPlaceholder(i)) << i;
  const char* name = nullptr;
  NativeFunction f = nullptr;
  int32_t count = 0;
  BuiltinFunction_GetEntry(BuiltinFunction_IndexOf("physics_particle_group_circle"), &name, &f, &count);
  // The registered argument count of the group circle built-in.
  EXPECT_EQ(count, 2);
  BuiltinFunction_GetEntry(BuiltinFunction_IndexOf("physics_raycast"), &name, &f, &count);
  // For the ray cast the count is a minimum: the tests below also pass a sixth and a seventh
  // argument, and fewer than five raise an error.
  EXPECT_EQ(count, 5);
}

// A room without a world, a caller without a body, template 999 and joint
// 999 unknown: every built-in says so and answers its failure result.
TEST_F(PhysicsBuiltinsTest, EveryBuiltinFailsWithItsMessage) {
  // An instance of obj_plain, so the caller has no body for the whole test, even after a world is
  // made.
  CInstance* self = Spawn(1, 0, 0);
  // Several things are missing at once, so each message also shows which check comes first.
  // Binding with template 999 complains about the template and not about the missing world, and
  // applying a force complains about the body. Deleting joint 999 reports the missing world, while
  // reading its value reports the joint. Reordering the checks inside a built-in would therefore
  // show up here.
  const std::vector<Row> rows = {
      {"physics_world_gravity", {0, 10}, kNoWorld, Res::Undefined},
      {"physics_world_update_speed", {60}, kNoWorld, Res::Undefined},
      {"physics_world_update_iterations", {10}, kNoWorld, Res::Undefined},
      {"physics_world_draw_debug", {1}, kNoWorld, Res::Undefined},
      {"physics_pause_enable", {1}, PrefixNoWorld("physics_pause_enable"), Res::Undefined},
      {"physics_fixture_set_kinematic", {999}, kNoTemplate, Res::Undefined},
      {"physics_fixture_set_awake", {999, 1}, kNoTemplate, Res::Undefined},
      {"physics_fixture_set_density", {999, 1}, kNoTemplate, Res::Undefined},
      {"physics_fixture_set_restitution", {999, 1}, kNoTemplate, Res::Undefined},
      {"physics_fixture_set_friction", {999, 1}, kNoTemplate, Res::Undefined},
      {"physics_fixture_set_collision_group", {999, 1}, kNoTemplate, Res::Undefined},
      {"physics_fixture_set_sensor", {999, 1}, kNoTemplate, Res::Undefined},
      {"physics_fixture_set_linear_damping", {999, 1}, kNoTemplate, Res::Undefined},
      {"physics_fixture_set_angular_damping", {999, 1}, kNoTemplate, Res::Undefined},
      {"physics_fixture_set_circle_shape", {999, 1}, kNoTemplate, Res::Undefined},
      {"physics_fixture_set_box_shape", {999, 1, 1}, kNoTemplate, Res::Undefined},
      {"physics_fixture_set_edge_shape", {999, 0, 0, 1, 1}, kNoTemplate, Res::Undefined},
      {"physics_fixture_set_polygon_shape", {999}, kNoTemplate, Res::Undefined},
      {"physics_fixture_set_chain_shape", {999, 1}, kNoTemplate, Res::Undefined},
      {"physics_fixture_add_point", {999, 0, 0}, kNoTemplate, Res::Undefined},
      {"physics_fixture_bind", {999, -1}, kNoTemplate, Res::MinusOne},
      {"physics_fixture_bind_ext", {999, -1, 0, 0}, kNoTemplate, Res::MinusOne},
      {"physics_apply_force", {0, 0, 1, 1}, kNoBody, Res::Undefined},
      {"physics_apply_impulse", {0, 0, 1, 1}, kNoBody, Res::Undefined},
      {"physics_apply_local_force", {0, 0, 1, 1}, kNoBody, Res::Undefined},
      {"physics_apply_local_impulse", {0, 0, 1, 1}, kNoBody, Res::Undefined},
      {"physics_apply_angular_impulse", {1}, kNoBody, Res::Undefined},
      {"physics_apply_torque", {1}, kNoBody, Res::Undefined},
      {"physics_mass_properties", {1, 0, 0, 1}, kNoBody, Res::Undefined},
      {"physics_draw_debug", {}, kNoWorld, Res::Undefined},
      {"physics_test_overlap", {0, 0, 0, -3}, kNoBody, Res::False},
      {"physics_remove_fixture", {-1, 0}, kNoBind, Res::MinusOne},
      {"physics_get_density", {0}, kNoBody, Res::MinusOne},
      {"physics_get_friction", {0}, kNoBody, Res::MinusOne},
      {"physics_get_restitution", {0}, kNoBody, Res::MinusOne},
      {"physics_set_density", {0, 1}, kNoBody, Res::Zero},
      {"physics_set_friction", {0, 1}, kNoBody, Res::Zero},
      {"physics_set_restitution", {0, 1}, kNoBody, Res::Zero},
      {"physics_joint_distance_create", {-1, -1, 0, 0, 1, 1, 0}, kNoWorld, Res::MinusOne},
      {"physics_joint_rope_create", {-1, -1, 0, 0, 1, 1, 5, 0}, kNoWorld, Res::MinusOne},
      {"physics_joint_revolute_create", {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kNoWorld, Res::MinusOne},
      {"physics_joint_prismatic_create", {-1, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, kNoWorld, Res::MinusOne},
      {"physics_joint_pulley_create", {-1, -1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0}, kNoWorld, Res::MinusOne},
      {"physics_joint_wheel_create", {-1, -1, 0, 0, 1, 0, 0, 0, 0, 2, 0.7, 0}, kNoWorld, Res::MinusOne},
      {"physics_joint_weld_create", {-1, -1, 0, 0, 0, 2, 0.7, 0}, kNoWorld, Res::MinusOne},
      {"physics_joint_friction_create", {-1, -1, 0, 0, 1, 1, 0}, kNoWorld, Res::MinusOne},
      {"physics_joint_gear_create", {-1, -1, 999, 998, 1}, kNoJoint, Res::MinusOne},
      {"physics_joint_enable_motor", {999, 1}, kNoJoint, Res::Undefined},
      {"physics_joint_get_value", {999, 0}, kNoJoint, Res::Undefined},
      {"physics_joint_set_value", {999, 0, 1}, kNoJoint, Res::Undefined},
      {"physics_joint_delete", {999}, kNoWorld, Res::Undefined},
      {"physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 0}, PrefixNoWorld("physics_particle_create"), Res::MinusOne},
      {"physics_particle_delete", {0}, PrefixNoWorld("physics_particle_delete"), Res::Undefined},
      {"physics_particle_delete_region_circle", {0, 0, 1}, PrefixNoWorld("physics_particle_delete_region_circle"),
       Res::Undefined},
      {"physics_particle_delete_region_box", {0, 0, 1, 1}, PrefixNoWorld("physics_particle_delete_region_box"),
       Res::Undefined},
      {"physics_particle_delete_region_poly", {0}, PrefixNoWorld("physics_particle_delete_region_poly"),
       Res::Undefined},
      {"physics_particle_set_flags", {0, 0}, PrefixNoWorld("physics_particle_set_flags"), Res::Undefined},
      {"physics_particle_set_category_flags", {0, 0}, PrefixNoWorld("physics_particle_set_category_flags"),
       Res::Undefined},
      {"physics_particle_draw", {0, 0, 0, 0}, PrefixNoWorld("physics_particles_draw"), Res::Undefined},
      {"physics_particle_draw_ext", {0, 0, 0, 0, 1, 1, 0, 0, 1}, PrefixNoWorld("physics_particles_draw"),
       Res::Undefined},
      {"physics_particle_count", {}, PrefixNoWorld("physics_particle_count"), Res::MinusOne},
      {"physics_particle_get_data", {0, 1}, PrefixNoWorld("physics_particle_data"), Res::MinusOne},
      {"physics_particle_get_data_particle", {0, 0, 1}, PrefixNoWorld("physics_particle_get_data_particle"),
       Res::MinusOne},
      {"physics_particle_get_max_count", {}, PrefixNoWorld("physics_particle_max_count"), Res::MinusOne},
      {"physics_particle_get_radius", {}, PrefixNoWorld("physics_particle_radius"), Res::MinusOne},
      {"physics_particle_get_density", {}, PrefixNoWorld("physics_particle_density"), Res::MinusOne},
      {"physics_particle_get_damping", {}, PrefixNoWorld("physics_particle_damping"), Res::MinusOne},
      {"physics_particle_get_gravity_scale", {}, PrefixNoWorld("physics_particle_gravity_scale"), Res::MinusOne},
      {"physics_particle_set_max_count", {5}, PrefixNoWorld("physics_particle_set_max_count"), Res::Undefined},
      {"physics_particle_set_radius", {5}, PrefixNoWorld("physics_particle_set_radius"), Res::Undefined},
      {"physics_particle_set_density", {5}, PrefixNoWorld("physics_particle_set_density"), Res::Undefined},
      {"physics_particle_set_damping", {5}, PrefixNoWorld("physics_particle_set_damping"), Res::Undefined},
      {"physics_particle_set_gravity_scale", {5}, PrefixNoWorld("physics_particle_set_gravity_scale"),
       Res::Undefined},
      {"physics_particle_group_begin", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0},
       PrefixNoWorld("physics_particle_group_begin"), Res::Undefined},
      {"physics_particle_group_circle", {1}, PrefixNoWorld("physics_particle_group_circle"), Res::Undefined},
      {"physics_particle_group_box", {1, 1}, PrefixNoWorld("physics_particle_group_box"), Res::Undefined},
      {"physics_particle_group_polygon", {}, PrefixNoWorld("physics_particle_group_polygon"), Res::Undefined},
      {"physics_particle_group_add_point", {1, 1}, PrefixNoWorld("physics_particle_group_add_point"), Res::Undefined},
      {"physics_particle_group_end", {}, PrefixNoWorld("physics_particle_group_end"), Res::MinusOne},
      {"physics_particle_group_join", {0, 1}, PrefixNoWorld("physics_particle_group_join"), Res::Undefined},
      {"physics_particle_group_delete", {0}, PrefixNoWorld("physics_particle_group_delete"), Res::Undefined},
      {"physics_particle_group_count", {0}, PrefixNoWorld("physics_particle_group_count"), Res::MinusOne},
      {"physics_particle_group_get_data", {0, 0, 1}, PrefixNoWorld("physics_particle_group_get_data"),
       Res::MinusOne},
      {"physics_particle_group_get_mass", {0}, PrefixNoWorld("physics_particle_group_get_mass"), Res::MinusOne},
      {"physics_particle_group_get_inertia", {0}, PrefixNoWorld("physics_particle_group_get_inertia"),
       Res::MinusOne},
      {"physics_particle_group_get_centre_x", {0}, PrefixNoWorld("physics_particle_group_get_centre_x"),
       Res::MinusOne},
      {"physics_particle_group_get_centre_y", {0}, PrefixNoWorld("physics_particle_group_get_centre_y"),
       Res::MinusOne},
      {"physics_particle_group_get_vel_x", {0}, PrefixNoWorld("physics_particle_group_get_vel_x"), Res::MinusOne},
      {"physics_particle_group_get_vel_y", {0}, PrefixNoWorld("physics_particle_group_get_vel_y"), Res::MinusOne},
      {"physics_particle_group_get_ang_vel", {0}, PrefixNoWorld("physics_particle_group_get_ang_vel"),
       Res::MinusOne},
      {"physics_particle_group_get_x", {0}, PrefixNoWorld("physics_particle_group_get_x"), Res::MinusOne},
      {"physics_particle_group_get_y", {0}, PrefixNoWorld("physics_particle_group_get_y"), Res::MinusOne},
      {"physics_particle_group_get_angle", {0}, PrefixNoWorld("physics_particle_group_get_angle"), Res::MinusOne},
      {"physics_particle_set_group_flags", {0, 0}, PrefixNoWorld("physics_particle_set_group_flags"),
       Res::Undefined},
      {"physics_particle_get_group_flags", {0}, PrefixNoWorld("physics_particle_get_group_flags"), Res::MinusOne},
      {"physics_raycast", {0, 0, 1, 1, -3}, PrefixNoWorld("physics_raycast"), Res::Undefined},
  };
  // Every name but the three that need no world and no template.
  EXPECT_EQ(rows.size(), 96u);
  // One caller serves all rows, since a failing call must change nothing that a later row depends
  // on.
  for (const Row& row : rows) Check(self, row);

  // Without a room the world built-ins have nothing to work on.
  g_room->exists = false;
  // These four look for the room before anything else. physics_world_gravity gave the no-world
  // text in the table above, but with the room gone it reports the room.
  for (const char* name : {"physics_world_create", "physics_world_gravity", "physics_world_update_speed",
                           "physics_world_update_iterations"}) {
    // The same two arguments go to each name, whether or not it uses both.
    Check(self, Row{name, {1, 1}, "No room is available to create a physics world for", Res::Undefined});
  }
  // The room has to be back before the world is made for it.
  g_room->exists = true;

  // With a world: bodies are missing, and joint creation names itself.
  MakeWorld();
  const struct {
    const char* name;
    // The name used in the message, kept apart because it is not always the built-in's own: the
    // rope joint reports itself as physics_rope_distance_create.
    const char* label;
    // How many arguments the call gets; the row is filled with that many zeros.
    size_t count;
  } joints[] = {{"physics_joint_distance_create", "physics_joint_distance_create", 7},
                {"physics_joint_rope_create", "physics_rope_distance_create", 8},
                {"physics_joint_revolute_create", "physics_joint_revolute_create", 11},
                {"physics_joint_prismatic_create", "physics_joint_prismatic_create", 13},
                {"physics_joint_pulley_create", "physics_joint_pulley_create", 12},
                {"physics_joint_gear_create", "physics_joint_gear_create", 5}};
  // With a world in place the calls get past the world check and stop at the caller's missing
  // body. The message now starts with the label and a colon, not with a name and "() ".
  for (const auto& j : joints) {
    Row row{j.name, std::vector<double>(j.count, 0.0), std::string(j.label) +
                                                           ": An instance does not have an associated physics "
                                                           "representation",
            Res::MinusOne};
    // The first two arguments are the instances to be joined. They are set after the zeros so that
    // both lead to the caller, which has no body.
    row.args[0] = row.args[1] = -1;
    Check(self, row);
  }
  // Both instances are looked up before either body is asked for: the first has no body, yet the
  // message is about the second, whose id matches no instance.
  Check(self, Row{"physics_joint_distance_create", {-1, 123456, 0, 0, 1, 1, 0}, "Unable to find instance: 123456",
                  Res::MinusOne});
  // The same message as in the table, so for this built-in the presence of a world makes no
  // difference while the body is missing.
  Check(self, Row{"physics_apply_force", {0, 0, 1, 1}, kNoBody, Res::Undefined});
  // The world exists now, so the call gets as far as the count. It is the built-in itself that
  // refuses four arguments.
  Check(self, Row{"physics_raycast", {0, 0, 1, 1}, "physics_raycast() :: must have at least 5 parameters",
                  Res::Undefined});
}

TEST_F(PhysicsBuiltinsTest, WorldCreateMakesOrReconfiguresTheRoomsWorld) {
  CInstance* self = Spawn(1, 0, 0);
  // A fractional speed, chosen to show that the world keeps whole steps: 30.5 becomes 30.
  g_physicsGameSpeed = 30.5;
  PhysicsCall(self, "physics_world_create", {0.05});
  // Stops the test on failure, as the lines below read through the pointer.
  ASSERT_NE(g_physicsWorld, nullptr);
  EXPECT_FLOAT_EQ(g_physicsWorld->m_scale, 0.05f);
  EXPECT_EQ(g_physicsWorld->m_updateSpeed, 30);
  // Made while the scale is 0.05, so 100 px puts the body at 5 m.
  CInstance* box = Body(0, 100, 0);
  CRoomPhysicsWorld* world = g_physicsWorld;
  g_physicsGameSpeed = 60;
  PhysicsCall(self, "physics_world_create", {0.1});
  // The second call keeps the world object and changes its settings. A new world would have lost
  // the bodies already in it.
  EXPECT_EQ(g_physicsWorld, world);
  EXPECT_FLOAT_EQ(world->m_scale, 0.1f);
  EXPECT_EQ(world->m_updateSpeed, 60);
  // The instance still has its body after the change of scale.
  ASSERT_NE(B(box), nullptr);
  EXPECT_FLOAT_EQ(B(box)->GetPosition().x, 5.0f);  // metres kept: 50 px at the new scale
  // With no gravity the body stays at 5 m, so the step does nothing but write the position back.
  world->SetGravity(0, 0);
  world->Update(60, false);
  // The unchanged 5 m divided by the new scale of 0.1 gives 50, so the instance jumps from 100 to
  // 50 on the first step after the change.
  EXPECT_FLOAT_EQ(box->m_x, 50.0f);
}

// The two dying instances are spawned between live ones. The walk over the object's instances must
// step over them and go on, since stopping at the first would leave b and c without fixtures.
TEST_F(PhysicsBuiltinsTest, BindCoversTheTargetsLiveInstances) {
  MakeWorld();
  CInstance* caller = Spawn(1, 0, 0);
  CInstance* a = Spawn(0, 0, 0);
  CInstance* destroyed = Spawn(0, 10, 0);
  CInstance* b = Spawn(0, 20, 0);
  CInstance* pending = Spawn(0, 30, 0);
  CInstance* c = Spawn(0, 40, 0);
  // Only the flag is set, so the instance is still there for the walk to meet.
  destroyed->m_instanceFlags |= INSTANCE_DESTROYED;
  // The second way of being on the way out: removal has been put off, but the instance must
  // already be passed over.
  pending->m_instanceFlags |= INSTANCE_DESTROY_DEFERRED;
  const CValue made = PhysicsCall(caller, "physics_fixture_create", {});
  const double f = RValue_GetReal(&made.v);
  // The radius is given in pixels here, unlike SetCircleShape on the template, which takes metres.
  PhysicsCall(caller, "physics_fixture_set_circle_shape", {f, 5});
  // The target 0 is an object index, so one call binds the template to each live instance of
  // obj_box.
  PhysicsCall(caller, "physics_fixture_bind", {f, 0});  // a, b and c get fixture 0
  const CValue second = PhysicsCall(caller, "physics_fixture_bind", {f, 0});
  // One value is returned for three bodies. Each had one fixture before, so the new id is 1 on all
  // of them.
  EXPECT_EQ(RValue_GetReal(&second.v), 1.0);
  // The second bind adds to the bodies made by the first and does not replace their fixture.
  for (CInstance* in : {a, b, c}) EXPECT_EQ(Physics_BodyOf(in)->fixtures.size(), 2u);
  EXPECT_EQ(destroyed->m_physicsBody, nullptr);
  EXPECT_EQ(pending->m_physicsBody, nullptr);
  // -2 is the caller itself.
  const CValue own = PhysicsCall(caller, "physics_fixture_bind", {f, -2});
  // Ids count per body. The caller gets its first fixture and so the id 0, although the same
  // template has already given out 1 elsewhere.
  EXPECT_EQ(RValue_GetReal(&own.v), 0.0);
  EXPECT_NE(caller->m_physicsBody, nullptr);
  // The radius was scaled: 5 px at 0.1.
  EXPECT_FLOAT_EQ(B(a)->GetFixtureList()->GetShape()->m_radius, 0.5f);
}

TEST_F(PhysicsBuiltinsTest, RaycastKeepsTheNearestHitOrListsAll) {
  MakeWorld();
  CInstance* caller = Spawn(1, 0, 0);
  // Spawned first although it is farther away, so taking the first hit in walking order would give
  // the wrong answer in nearest mode.
  CInstance* far = Body(0, 105, 0);   // left edge at 100: fraction 0.5
  CInstance* near = Body(0, 55, 0);   // left edge at 50: fraction 0.25
  // Reads a field the way a script would, through the struct built-in, and so tests the names that
  // scripts see.
  auto field = [](const RValue& s, const char* key) {
    CValue v = CallBuiltin("variable_struct_get", {CValue(s), key});
    return RValue_GetReal(&v.v);
  };
  // The target -3 takes in both boxes. The ray is 200 px long, so edges at 50 and 100 px are hit
  // at 0.25 and 0.5.
  const CValue one = PhysicsCall(caller, "physics_raycast", {0, 0, 200, 0, -3});
  ASSERT_EQ(RValue_Kind(&one.v), VALUE_ARRAY);
  // Nearest mode also answers with an array, here of one struct, so a script can read both modes
  // alike. The length is asserted because the next line takes the first item.
  ASSERT_EQ(one.v.arr->length, 1);
  // A reference into the array held by one, which must stay alive as long as hit is used.
  const RValue& hit = one.v.arr->items[0];
  EXPECT_NEAR(field(hit, "fraction"), 0.25, 1e-3);
  EXPECT_EQ(field(hit, "instance"), near->m_id);
  EXPECT_NEAR(field(hit, "hitpointX"), 50.0, 0.2);
  EXPECT_EQ(field(hit, "hitpointY"), 0.0);
  // The normal points back towards the start of the ray, out of the left edge that was hit.
  EXPECT_EQ(field(hit, "normalX"), -1.0);
  EXPECT_EQ(field(hit, "normalY"), 0.0);
  const CValue names = CallBuiltin("variable_struct_names_count", {CValue(hit)});
  // The six are fraction, instance, the two hit point fields and the two normal fields; the count
  // makes sure that nothing else is in the struct.
  EXPECT_EQ(RValue_GetReal(&names.v), 6.0);
  // All hits, in walking order (room order: the far box first).
  const CValue all = PhysicsCall(caller, "physics_raycast", {0, 0, 200, 0, -3, true});
  ASSERT_EQ(all.v.arr->length, 2);
  // The list is not sorted by distance: the hit at 0.5 comes before the one at 0.25. A script that
  // needs the order has to compare the fractions itself.
  EXPECT_EQ(field(all.v.arr->items[0], "instance"), far->m_id);
  EXPECT_EQ(field(all.v.arr->items[1], "instance"), near->m_id);
  // A maximum fraction below both, or a line that misses: undefined.
  const CValue limited = PhysicsCall(caller, "physics_raycast", {0, 0, 200, 0, -3, false, 0.2});
  // The boxes reach 5 px above and below y = 0, so a ray at y = 50 passes them both.
  const CValue missed = PhysicsCall(caller, "physics_raycast", {0, 50, 200, 50, -3});
  // The limit of 0.2 ends the ray at 40 px, short of the edge at 50. No hit gives undefined and
  // not an empty array, so a script must check the kind before asking for a length.
  EXPECT_EQ(RValue_Kind(&limited.v), VALUE_UNDEFINED);
  EXPECT_EQ(RValue_Kind(&missed.v), VALUE_UNDEFINED);
}

TEST_F(PhysicsBuiltinsTest, ParticleDataAnswersMinusOneEvenAfterWriting) {
  MakeWorld();
  CInstance* caller = Spawn(1, 0, 0);
  // One particle, so the amount of data written below is that of a single entry.
  PhysicsCall(caller, "physics_particle_create", {0, 10, 20, 0, 0, 0xFFFFFF, 1, 0});
  const int32_t index = Buffer_Create(16, 1, 1);
  const CValue r = PhysicsCall(caller, "physics_particle_get_data", {index, 2});
  // The answer is the same -1 that the call gives without a world, so it says nothing about
  // success. The buffer's used size is what shows that data arrived.
  EXPECT_EQ(RValue_GetReal(&r.v), -1.0);
  // Flag value 2 writes 8 bytes for the one particle, well within the 16 the buffer was made with.
  EXPECT_EQ(Buffer_Get(index)->usedSize, 8);
  // The buffer's position is left at the start, so the data can be read without seeking back.
  EXPECT_EQ(Buffer_Get(index)->position, 0);
  // An index well past the one just handed out, which matches no buffer.
  EXPECT_EQ(MessageOf([&] { PhysicsCall(caller, "physics_particle_get_data", {index + 1000, 2}); }),
            "Illegal Buffer Index");
  // A particle index past the end writes nothing.
  PhysicsCall(caller, "physics_particle_get_data_particle", {5, index, 31});
  // A negative particle index is turned away as well. The order of arguments differs from the call
  // above: here the particle comes first and the buffer second.
  PhysicsCall(caller, "physics_particle_get_data_particle", {-1, index, 31});
  // Still the 8 bytes from the first export, so neither call added anything.
  EXPECT_EQ(Buffer_Get(index)->usedSize, 8);
  // The buffer was made by this test and is given back by it, so its index does not stay in use.
  Buffer_Destroy(index);
}

}  // namespace physics_builtins_test
