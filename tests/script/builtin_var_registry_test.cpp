// Registration of the built-in variables: order and ids, the boundary of the
// instance and global sets, the setter flags, the 500-entry limit, the
// physics stand-ins and the refusal of writes to read-only variables.
#include <string>
#include <vector>

#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "tests/script/builtin_var_fixture.h"

namespace builtin_var_registry_test {

namespace {

using BuiltinVarRegistryTest = BuiltinVarTest;

TEST_F(BuiltinVarRegistryTest, RegistrationOrderFixesIdsAndTheSetBoundary) {
  EXPECT_EQ(BuiltinVariable_InstanceSetCount(), 90);
  // Ids 0 to 89 belong to the instance set and 90 to 190 to the global set, so argument_relative
  // with id 90 is the first global one.
  EXPECT_EQ(BuiltinVariable_Count(), 90 + 101);
  struct Case {
    const char* name;
    int32_t id;
  } cases[] = {
      {"x", 0},           {"gravity_direction", 12}, {"alarm", 16},
      {"path_index", 41}, {"event_data", 54},        {"phy_rotation", 55},
      {"phy_col_normal_y", 82}, {"display_aa", 83},  {"drawn_by_sequence", 89},
      {"argument_relative", 90}, {"argument0", 92},  {"argument15", 107},
      {"NaN", 113},       {"infinity", 114},         {"room", 115},
      {"score", 120},     {"instance_id", 132},      {"view_camera", 156},
      {"mouse_x", 157},   {"caption_health", 171},   {"current_second", 181},
      {"audio_bus_main", 190},
  };
  // The lookup is checked both ways, from name to id and from id to name. An entry added, removed
  // or moved during registration shifts every later id, and the cases further down the table then
  // fail.
  for (const Case& c : cases) {
    EXPECT_EQ(BuiltinVariable_Find(c.name), c.id) << c.name;
    EXPECT_STREQ(BuiltinVariable_Name(c.id), c.name);
  }
  EXPECT_EQ(BuiltinVariable_Find("nan"), -1);  // names are exact
  EXPECT_EQ(BuiltinVariable_Find("Infinity"), -1);
}

TEST_F(BuiltinVarRegistryTest, ReadOnlyVariablesRefuseWritesAndWritableOnesTakeThem) {
  const char* readOnly[] = {"id", "object_index", "in_collision_tree", "managed", "bbox_left", "image_number",
                            "sprite_width", "path_index", "in_sequence", "sequence_instance", "async_load",
                            "argument_count", "pointer_null", "NaN", "room_first", "instance_count",
                            "view_current", "mouse_x", "fps", "current_time", "event_type", "game_id",
                            "working_directory", "application_surface", "phy_mass", "phy_collision_x"};
  CInstance* self = Make(0, 0);
  for (const char* name : readOnly) {
    RValue v = Real(1.0);
    // At this level a refused write is only reported by the false result; the error text is raised
    // by Variable_SetOnObject, tested below.
    EXPECT_FALSE(BuiltinVariable_Set(self, Id(name), ARRAY_INDEX_NONE, &v)) << name;
  }

  // A writable variable's setter takes the write (the table refuses one
  // without a setter); where this fake world keeps the value, it reads back.
  RValue args[8];
  // The argument variables work directly on this array, so its slots need valid values before
  // Argument_Values points at it. With a count of 8, argument7 is the last one that exists.
  for (RValue& a : args) RValue_InitReal(&a, 0.0);
  Argument_Values = args;
  Argument_Count = 8;
  const struct {
    const char* name;
    double value;
  } roundTrips[] = {
      {"x", 3},
      {"alarm", 3},
      {"depth", 3},
      {"image_single", 3},
      {"path_endaction", 3},
      {"drawn_by_sequence", 0},  // a flag that starts set
      {"argument7", 3},
      {"score", 3},
      {"font_texture_page_size", 3},
  };
  for (const auto& c : roundTrips) {
    ASSERT_TRUE(SetReal(self, c.name, c.value)) << c.name;
    RValue out = Get(self, c.name);
    EXPECT_EQ(RValue_GetReal(&out), c.value) << c.name;
  }
  // The indexed form reaches the same storage as the numbered names: index 0 writes args[0].
  ASSERT_TRUE(SetReal(self, "argument", 5.0, 0));
  EXPECT_EQ(args[0].real, 5.0);
  // These read through hooks this world leaves empty, or ignore the value.
  for (const char* name : {"layer", "room", "transition_kind", "transition_steps", "view_xview", "keyboard_string"}) {
    EXPECT_TRUE(SetReal(self, name, 3.0)) << name;
  }
  ASSERT_TRUE(SetText(self, "error_last", "typed"));
  EXPECT_EQ(GetText(self, "error_last"), "typed");
  // The physics stand-ins have a setter that says it is missing.
  for (const char* name : {"phy_rotation", "phy_active"}) {
    EXPECT_EQ(ErrorOf([&] { SetReal(self, name, 1.0); }), std::string(name) + " is not available in this build");
  }
}

TEST_F(BuiltinVarRegistryTest, WritingAReadOnlyVariableOfAnInstanceRaisesTheError) {
  CInstance* self = Make(3, 4);
  RValue v = Real(9.0);
  const std::string message = ErrorOf([&] { Variable_SetOnObject(self, Id("id"), ARRAY_INDEX_NONE, &v); });
  // The message names the variable and ends with a line break, which the exact comparison
  // includes.
  EXPECT_EQ(message, "unable to set built in variable id\n");
  // The refused write of 9 must leave the id that Make gave the instance.
  EXPECT_EQ(self->m_id, 100001);
  // A writable one goes through its setter.
  EXPECT_TRUE(Variable_SetOnObject(self, Id("x"), ARRAY_INDEX_NONE, &v));
  EXPECT_EQ(self->m_x, 9.0f);
}

TEST_F(BuiltinVarRegistryTest, AccessorsAreNamedAfterTheirVariables) {
  CInstance* self = Make(0, 0);
  RValue v = Real(42.0);
  // The accessors are called directly here, without the table. Reading score by name afterwards
  // gives the same 42, which shows that the table entry and the functions share one value.
  EXPECT_TRUE(SV_score(self, ARRAY_INDEX_NONE, &v));
  RValue out;
  RValue_InitUndefined(&out);
  EXPECT_TRUE(GV_score(self, ARRAY_INDEX_NONE, &out));
  EXPECT_EQ(out.real, 42.0);
  EXPECT_EQ(GetReal(self, "score"), 42.0);
  // The transition kind's setter always resets it.
  BuiltinVars.transitionKind = 4;
  // The value passed is 42 and the stored kind is 4, yet 0 is read back: the setter accepts the
  // write but ignores the value.
  EXPECT_TRUE(SV_TransitionKind(self, ARRAY_INDEX_NONE, &v));
  EXPECT_EQ(GetReal(self, "transition_kind"), 0.0);
  EXPECT_TRUE(SV_x(self, ARRAY_INDEX_NONE, &v));
  EXPECT_EQ(GetReal(self, "x"), 42.0);
}

TEST_F(BuiltinVarRegistryTest, TheTableHoldsAtMost500Entries) {
  std::vector<std::string> names;
  // The table starts with 191 entries, so the names run from extra_191 to extra_500, 310 in all.
  // Each suffix equals the id the entry would get. 309 of them fit, and the last, extra_500, finds
  // the table full.
  for (int32_t i = BuiltinVariable_Count(); i < 501; ++i) names.push_back("extra_" + std::to_string(i));
  for (const std::string& n : names) BuiltinVariable_Register(n.c_str(), GV_score, nullptr, false);
  // Registering into a full table is dropped without raising an error, and the entries already
  // there keep their ids.
  EXPECT_EQ(BuiltinVariable_Count(), 500);
  EXPECT_EQ(BuiltinVariable_Find("extra_499"), 499);
  EXPECT_EQ(BuiltinVariable_Find("extra_500"), -1);
  // The table keeps its own copies of the names.
  names.clear();
  EXPECT_EQ(BuiltinVariable_Find("extra_499"), 499);
}

TEST_F(BuiltinVarRegistryTest, PhysicsStandInsKeepTheirPlacesAndSaySoWhenUsed) {
  CInstance* self = Make(0, 0);
  RValue out;
  RValue_InitUndefined(&out);
  EXPECT_EQ(ErrorOf([&] { BuiltinVariable_Get(self, Id("phy_speed_x"), ARRAY_INDEX_NONE, &out); }),
            "phy_speed_x is not available in this build");
  RValue v = Real(1.0);
  EXPECT_EQ(ErrorOf([&] { BuiltinVariable_Set(self, Id("phy_bullet"), ARRAY_INDEX_NONE, &v); }),
            "phy_bullet is not available in this build");
}

TEST_F(BuiltinVarRegistryTest, PhysicsAndLaterGroupsRegisterThroughTheirHooks) {
  BuiltinVariable_Hooks.registerPhysicsSet = [] {
    for (int32_t i = 0; i < 28; ++i) {
      // The name is a temporary string that is gone after this statement, which works because the
      // table copies names.
      BuiltinVariable_Register(("phy_" + std::to_string(i)).c_str(), GV_score, nullptr, false);
    }
  };
  BuiltinVariable_Hooks.registerOsSet = [] { BuiltinVariable_Register("os_type", GV_score, nullptr, false); };
  BuiltinVariable_Hooks.registerWallpaperConfig = [] {
    BuiltinVariable_Register("wallpaper_config", GV_score, nullptr, false);
  };
  // The hooks are consulted during initialisation, so they have to be installed first. The run
  // rebuilds the table from the start: phy_0 lands on 55, and the two later groups follow the last
  // standard id, 190.
  BuiltinVariable_Init();
  EXPECT_EQ(BuiltinVariable_Find("phy_0"), 55);
  EXPECT_EQ(BuiltinVariable_Find("display_aa"), 83);
  EXPECT_EQ(BuiltinVariable_Find("os_type"), 191);
  EXPECT_EQ(BuiltinVariable_Find("wallpaper_config"), 192);
}

TEST_F(BuiltinVarRegistryTest, InstanceVariablesOfAStructAreOrdinaryVariables) {
  ZqrObjectBase* s = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(s);
  GlobalContainer_Add(s);
  RValue v = Real(5.0);
  EXPECT_TRUE(Variable_SetOnObject(s, Id("x"), ARRAY_INDEX_NONE, &v));
  // The same id that selects the x setter on an instance is only a key here: the value is stored
  // among the struct's own variables.
  ASSERT_NE(s->FindOwnVariable(Id("x")), nullptr);
  EXPECT_EQ(s->FindOwnVariable(Id("x"))->real, 5.0);
}

}  // namespace

}  // namespace builtin_var_registry_test
