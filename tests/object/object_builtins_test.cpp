// The object built-ins of the Resource group and the Game group's list.
#include "engine/object/ObjectBuiltins.h"
#include "engine/script/builtins/ResourceGroup.h"
#include "tests/object/object_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace object_builtins_test {

namespace {

using ObjectBuiltinsTest = ObjectWorldTest;

// Wraps an index as a typed object reference, so the tests can check that the built-ins take
// references as well as plain numbers.
CValue ObjectRef(int32_t index) {
  CValue v;
  RValue_InitRef(&v.v, REFTYPE_OBJECT, index);
  return v;
}

TEST_F(ObjectBuiltinsTest, QueriesAndMissingObjects) {
  // The parent is index 2, obj_mid, whose own parent is 0. This makes the chain 3, 2, 0 that the
  // ancestor checks below rely on.
  DataFileObjectDesc wall = Obj("obj_wall", 2);
  wall.sprite = 4;
  wall.mask = 6;
  wall.solid = true;
  wall.persistent = true;
  wall.usesPhysics = true;
  // An absent object still takes up its slot, index 1, so obj_mid stays at 2 and the parent index
  // of the wall stays right.
  DataFileObjectDesc empty;
  empty.present = false;
  ASSERT_TRUE(Load({Obj("obj_base"), empty, Obj("obj_mid", 0), wall}));
  struct Case {
    const char* name;
    CValue arg;
    double expect;
  };
  // The absent slot 1 answers with defaults, -1 for sprite and mask and 0 for solid, and raises no
  // error. An index beyond the table is treated differently, as shown further down.
  const Case cases[] = {
      {"object_get_sprite", CValue(3.0), 4},     {"object_get_mask", ObjectRef(3), 6},
      {"object_get_solid", CValue(3.0), 1},      {"object_get_visible", CValue(3.0), 1},
      {"object_get_persistent", CValue(3.0), 1}, {"object_get_physics", CValue(3.0), 1},
      {"object_get_sprite", CValue(1.0), -1},    {"object_get_mask", CValue(1.0), -1},
      {"object_get_solid", CValue(1.0), 0},      {"object_get_persistent", CValue(0.0), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CallBuiltin(c.name, {c.arg}).v.real, c.expect) << c.name;

  // An unknown index gives a placeholder text from object_get_name, whereas an argument of the
  // wrong type raises an error.
  const CValue undefinedName = CallBuiltin("object_get_name", {CValue(99999.0)});
  EXPECT_STREQ(RValue_StringText(&undefinedName.v), "<undefined>");
  const CValue wallName = CallBuiltin("object_get_name", {CValue(3.0)});
  EXPECT_STREQ(RValue_StringText(&wallName.v), "obj_wall");
  EXPECT_EQ(MessageOf([] { CallBuiltin("object_get_name", {CValue()}); }),
            "object_get_name argument 1 incorrect type (undefined) expecting a object");
  // Only the start of the message is compared, so the wording after it is left open.
  EXPECT_NE(MessageOf([] {
              CallBuiltin("object_get_sprite", {CValue(99999.0)});
            }).find("object_get_sprite argument 1 invalid reference to"),
            std::string::npos);
  // object_exists answers false for undefined instead of raising a type error, and false for the
  // absent slot as well.
  EXPECT_FALSE(CallBuiltin("object_exists", {CValue()}).v.real);
  EXPECT_TRUE(CallBuiltin("object_exists", {ObjectRef(2)}).v.real);
  EXPECT_FALSE(CallBuiltin("object_exists", {CValue(1.0)}).v.real);

  // A root object still yields an object reference, with index -1, so callers have to check the
  // index and not the kind.
  CValue rootParent = CallBuiltin("object_get_parent", {CValue(0.0)});
  EXPECT_EQ(RValue_Kind(&rootParent.v), uint32_t(VALUE_REF));
  EXPECT_EQ(RValue_RefType(&rootParent.v), REFTYPE_OBJECT);
  EXPECT_EQ(RValue_RefIndex(&rootParent.v), -1);
  CValue midParent = CallBuiltin("object_get_parent", {CValue(3.0)});
  EXPECT_EQ(RValue_RefIndex(&midParent.v), 2);

  // The walk goes upwards from the first argument: 3 reaches 0 through 2. An object is not its own
  // ancestor, and swapping child and parent gives 0.
  EXPECT_EQ(CallBuiltin("object_is_ancestor", {CValue(3.0), CValue(0.0)}).v.real, 1.0);
  EXPECT_EQ(CallBuiltin("object_is_ancestor", {CValue(3.0), CValue(3.0)}).v.real, 0.0);
  EXPECT_EQ(CallBuiltin("object_is_ancestor", {CValue(0.0), CValue(2.0)}).v.real, 0.0);

  // Asset lookups by name know the objects (the internal one is not listed).
  const CValue byName = CallBuiltin("asset_get_index", {CValue("obj_mid")});
  EXPECT_EQ(RValue_Kind(&byName.v), uint32_t(VALUE_REF));
  EXPECT_EQ(RValue_RefType(&byName.v), REFTYPE_OBJECT);
  EXPECT_EQ(RValue_RefIndex(&byName.v), 2);
}

TEST_F(ObjectBuiltinsTest, SettersChangeTheRecordOnly) {
  ASSERT_TRUE(Load({Obj("obj_a")}));
  // Spawned before the setters run, so this instance holds the values copied from the object at
  // creation. The later changes must not reach it.
  CInstance* before = Spawn(0);
  CallBuiltin("object_set_solid", {CValue(0.0), CValue(true)});
  CallBuiltin("object_set_visible", {CValue(0.0), CValue(false)});
  CallBuiltin("object_set_sprite", {CValue(0.0), CValue(12.0)});
  CallBuiltin("object_set_mask", {CValue(0.0), CValue(13.0)});
  CallBuiltin("object_set_persistent", {CValue(0.0), CValue(true)});
  EXPECT_FALSE(before->m_instanceFlags & INSTANCE_SOLID);
  EXPECT_TRUE(before->m_instanceFlags & INSTANCE_VISIBLE);
  EXPECT_EQ(before->m_spriteIndex, -1);
  // A new instance takes its flags, sprite and mask from the changed record, which proves that the
  // setters did store their values.
  CInstance* after = Spawn(0);
  EXPECT_TRUE(after->m_instanceFlags & INSTANCE_SOLID);
  EXPECT_FALSE(after->m_instanceFlags & INSTANCE_VISIBLE);
  EXPECT_TRUE(after->m_instanceFlags & INSTANCE_PERSISTENT);
  EXPECT_EQ(after->m_spriteIndex, 12);
  EXPECT_EQ(after->m_maskIndex, 13);
}

TEST_F(ObjectBuiltinsTest, GroupsHoldTheirNamesInOrder) {
  size_t count = 0;
  const BuiltinListEntry* game = GameGroup_List(&count);
  // Stops the test if the size is wrong, because the cases below index straight into the list, up
  // to position 98.
  ASSERT_EQ(count, 99u);  // every name of the list, in its order
  struct Case {
    size_t at;
    const char* name;
    int32_t args;
    bool body;
  };
  // Positions are fixed samples across the list, so a name inserted or dropped before one of them
  // shifts it and fails the comparison. An argument count of -1 stands where no fixed count is
  // given. The last field tells whether the entry has a function: room_goto is listed with a null
  // one.
  const Case cases[] = {
      {0, "move_random", 2, true},
      {52, "instance_find", 2, true},
      {61, "instance_create_depth", 4, true},
      {65, "instance_destroy", -1, true},
      {69, "position_change", 4, true},
      {76, "instance_activate_region", 5, true},
      {77, "room_goto", 1, false},
      {98, "rectangle_in_circle", 7, true},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(game[c.at].name, c.name);
    EXPECT_EQ(game[c.at].argCount, c.args) << c.name;
    EXPECT_EQ(game[c.at].function != nullptr, c.body) << c.name;
  }
  // The object and path bodies replace the Resource group's placeholders.
  for (const char* name : {"object_exists", "object_set_mask", "object_get_parent", "path_exists", "path_shift"}) {
    const int32_t index = BuiltinFunction_IndexOf(name);
    // The index must be checked before it is used, since a failed lookup would give a negative
    // one.
    ASSERT_GE(index, 0) << name;
    EXPECT_FALSE(BuiltinFunction_IsPlaceholder(index)) << name;
  }
  EXPECT_FALSE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf("collision_point")));
  EXPECT_FALSE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf("move_random")));
  EXPECT_FALSE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf("path_add")));
  // room_goto can be looked up by name but remains a placeholder, which matches its null function
  // in the list above.
  EXPECT_TRUE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf("room_goto")));
}

}  // namespace

}  // namespace object_builtins_test
