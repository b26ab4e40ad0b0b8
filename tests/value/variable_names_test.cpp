// Names and ids: first ids, built-in names, hash collisions with built-ins,
// list growth, the loader's binding and the global name list.
#include <gtest/gtest.h>

#include <time.h>

#include <cstring>
#include <string>

#include "engine/value/Hash.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

namespace variable_names_test {

namespace {

class VariableNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuiltinVariable_Free();
    BuiltinVariable_Register("x", nullptr, nullptr, false);
    BuiltinVariable_Register("y", nullptr, nullptr, false);
    Variable_InitTables(0, 0);
  }
  void TearDown() override {
    BuiltinVariable_Free();
    Variable_InitTables(0, 0);
  }
};

TEST_F(VariableNamesTest, FirstNewNameGetsTheFirstNamedId) {
  EXPECT_EQ(Variable_IdForName("speed"), 100000);
  EXPECT_EQ(Variable_IdForName("angle"), 100001);
  // Another copy of the same characters is the same name.
  const std::string copy = "speed";
  EXPECT_EQ(Variable_IdForName(copy.c_str()), 100000);
  EXPECT_EQ(Variable_RuntimeCount(), 2);
  EXPECT_STREQ(Variable_GetName(nullptr, 100001), "angle");
  // A fresh set of tables starts again at 100,000.
  Variable_InitTables(0, 0);
  EXPECT_EQ(Variable_FindRuntimeId("speed"), -1);
  EXPECT_EQ(Variable_IdForName("angle"), 100000);
}

TEST_F(VariableNamesTest, BuiltInNamesKeepTheirIdsAndCreateNothing) {
  EXPECT_EQ(Variable_IdForName("x"), 0);
  EXPECT_EQ(Variable_IdForName("y"), 1);
  EXPECT_EQ(Variable_RuntimeCount(), 0);
  EXPECT_EQ(Variable_FindId("y"), 1);
  EXPECT_EQ(Variable_FindRuntimeId("y"), -1);
  EXPECT_EQ(Variable_FindIdForKind("x", 9), 0);
  Variable_IdForName("z_var");
  EXPECT_EQ(Variable_FindIdForKind("z_var", 1), 100000);
  EXPECT_EQ(Variable_FindIdForKind("z_var", 3), -1);
}

TEST_F(VariableNamesTest, ANameSharingABuiltInsHashIsNotTakenForIt) {
  // These two texts share the 31-bit MurmurHash3 value 0x2656a4f2.
  const char* builtin = "v26295";
  const char* twin = "v101645";
  ASSERT_EQ(MurmurHash3_32(builtin, 6, 0) & 0x7FFFFFFF, MurmurHash3_32(twin, 7, 0) & 0x7FFFFFFF);
  BuiltinVariable_Register(builtin, nullptr, nullptr, false);
  EXPECT_EQ(BuiltinVariable_Find(builtin), 2);
  EXPECT_EQ(BuiltinVariable_Find(twin), -1);
  EXPECT_EQ(Variable_FindId(twin), -1);
  EXPECT_EQ(Variable_IdForName(twin), 100000);
  EXPECT_EQ(Variable_IdForName(builtin), 2);
  // The run-time map holds both the twin and names that collide with it.
  Variable_RegisterName(builtin, 123456);
  EXPECT_EQ(Variable_FindRuntimeId(builtin), 123456);
  EXPECT_EQ(Variable_FindRuntimeId(twin), 100000);
}

TEST_F(VariableNamesTest, RuntimeListGrowsByHalfAndTheMapDoublesBeforeInserting) {
  // (3 x capacity + 2) / 2 each time the list is full: 1, 2, 4, 7, 11, 17.
  const int32_t expected[] = {1, 2, 4, 4, 7, 7, 7, 11, 11, 11, 11, 17};
  for (int32_t i = 0; i < 12; ++i) {
    Variable_IdForName(("n" + std::to_string(i)).c_str());
    EXPECT_EQ(Variable_RuntimeCapacity(), expected[i]) << "after name " << i;
  }
  const OpenHashMap* map = Variable_RuntimeMap();
  // 12 names: 8 -> 16 at the 6th, 16 -> 32 at the 11th (count 10 > 9).
  EXPECT_EQ(map->Count(), 12u);
  EXPECT_EQ(map->Capacity(), 32u);
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(Variable_FindRuntimeId(("n" + std::to_string(i)).c_str()), 100000 + i);
  }
}

// The tables made anew give the name another id; the new map may sit at
// the old one's address, so only the remaking tells the cache.
TEST_F(VariableNamesTest, ACachedIdIsLookedUpAgainAfterTheTablesAreMadeAnew) {
  for (bool freed : {false, true}) {
    VariableIdCache cache;
    Variable_IdForName("first");
    EXPECT_EQ(Variable_CachedIdForName(&cache, "length"), 100001);
    EXPECT_EQ(Variable_CachedIdForName(&cache, "length"), 100001);
    if (freed)
      Variable_FreeTables();
    else
      Variable_InitTables(0, 0);
    EXPECT_EQ(Variable_CachedIdForName(&cache, "length"), 100000) << freed;
    EXPECT_EQ(Variable_FindRuntimeId("length"), 100000) << freed;
    Variable_InitTables(0, 0);
  }
}

TEST_F(VariableNamesTest, UnknownIdsHaveFixedNames) {
  Variable_IdForName("one");
  EXPECT_STREQ(Variable_GetName(nullptr, 100001), "<unknown variable>");
  EXPECT_STREQ(Variable_GetName(nullptr, 10001), "<unknown built-in variable>");
  EXPECT_STREQ(Variable_GetName(nullptr, -7), "<unknown built-in variable>");
  EXPECT_STREQ(Variable_GetName(nullptr, 1), "y");
}

TEST_F(VariableNamesTest, LoaderBindingReturnsIdsNotListPositions) {
  // The loader binds, then records each name in its list.
  Variable_InitTables(8, 8);
  const char* names[] = {"hp", "x", "gold", "hp"};
  int32_t ids[4];
  for (int i = 0; i < 4; ++i) {
    ids[i] = Variable_InstanceIdForName(names[i]);
    Variable_AddLoaderName(names[i]);
  }
  EXPECT_EQ(ids[0], 100000);
  EXPECT_EQ(ids[1], 0) << "built-in";
  EXPECT_EQ(ids[2], 100001);
  // "hp" is at position 0 of the loader list; 0 would be the built-in x.
  EXPECT_EQ(ids[3], 100000);
  EXPECT_EQ(Variable_LoaderCount(), 4);
  // The list is grown rather than overrun when the loader under-sized it.
  Variable_InitTables(0, 1);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Variable_InstanceIdForName(("late" + std::to_string(i)).c_str()), 100000 + i);
  }
  EXPECT_STREQ(Variable_GetName(nullptr, 100019), "late19");
}

TEST_F(VariableNamesTest, GlobalNameListReusesAndAppends) {
  Variable_InitGlobalNames(2);
  EXPECT_EQ(Variable_GlobalNameCount(), 2);
  EXPECT_EQ(Variable_GlobalIdForName("x"), 0);
  EXPECT_EQ(Variable_GlobalIdForName("score"), 100002);
  EXPECT_EQ(Variable_GlobalIdForName("score"), 100002);
  EXPECT_EQ(Variable_GlobalIdForName("lives"), 100003);
  EXPECT_EQ(Variable_GlobalNameCount(), 4);
  // A binding that already has an id registers its name at that index.
  Variable_BindRegisteredName("bound", 100001);
  EXPECT_EQ(Variable_FindRuntimeId("bound"), 100001);
  EXPECT_EQ(Variable_GlobalIdForName("bound"), 100001);
  EXPECT_STREQ(Variable_GetName(nullptr, 100001), "bound");
  Variable_SetNewLayout(false);
  EXPECT_STREQ(Variable_GetName(nullptr, 100003), "lives");
  EXPECT_STREQ(Variable_GetName(nullptr, 100000), "<unknown variable>") << "an empty entry";
  Variable_SetNewLayout(true);
}

TEST_F(VariableNamesTest, GlobalNameLookupFindsTheLowestIndexAfterReplacements) {
  Variable_InitGlobalNames(0);
  EXPECT_EQ(Variable_GlobalIdForName("a"), 100000);
  EXPECT_EQ(Variable_GlobalIdForName("b"), 100001);
  // A late binding puts a second "a" at index 3: the first one still wins.
  Variable_BindRegisteredName("a", 100003);
  EXPECT_EQ(Variable_GlobalIdForName("a"), 100000);
  // Replacing index 0 leaves index 3 as the place of "a".
  Variable_BindRegisteredName("c", 100000);
  EXPECT_EQ(Variable_GlobalIdForName("a"), 100003);
  EXPECT_EQ(Variable_GlobalIdForName("c"), 100000);
  // Replacing a name with itself changes nothing.
  Variable_BindRegisteredName("b", 100001);
  EXPECT_EQ(Variable_GlobalIdForName("b"), 100001);
  EXPECT_EQ(Variable_GlobalIdForName("d"), 100004);
}

// A file of the old layout names each variable through the global list; a
// linear search made 100,000 names take over ten seconds. The bound is on
// this thread's CPU time (other work on the machine does not count) and
// generous: the hashed lookup takes a fraction of a second even with the
// sanitizers.
TEST_F(VariableNamesTest, ManyGlobalNamesBindInLinearTime) {
  constexpr int32_t kNames = 100000;
  Variable_InitGlobalNames(0);
  auto threadSeconds = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
  };
  const double start = threadSeconds();
  for (int32_t i = 0; i < kNames; ++i) {
    const std::string name = "name_" + std::to_string(i);
    ASSERT_EQ(Variable_GlobalIdForName(name.c_str()), VARIABLE_NAMED_BASE + i);
  }
  EXPECT_EQ(Variable_GlobalIdForName("name_0"), VARIABLE_NAMED_BASE);
  EXPECT_LT(threadSeconds() - start, 3.0);
  Variable_InitGlobalNames(0);
}

}  // namespace

}  // namespace variable_names_test
