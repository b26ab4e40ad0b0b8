// The global variables' section of saved games: values and declared-global
// flags come back, another game's save is refused, a changed map size is
// reported but loads, and damaged sections change nothing.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/GameSave.h"
#include "engine/data/GameSaveGlobals.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"
#include "tests/support/error_text.h"

namespace game_save_globals_test {

namespace {

// Puts global variables into a saved section, changes them in memory, loads the section and checks
// which values and declared flags hold afterwards. One test calls the section's own functions, one
// sends it through a whole saved game with its queued load, and one feeds hand-built words that
// must be refused. The fixture sets up the variable tables and installs just the globals hooks, so
// no other part of a game takes part.
constexpr int32_t kFuel = VARIABLE_NAMED_BASE + 1;
constexpr int32_t kTown = VARIABLE_NAMED_BASE + 2;

class GameSaveGlobalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedHooks_ = GameSave_Hooks;
    // Clearing all hooks first keeps sections installed elsewhere out of the whole-game test.
    GameSave_Hooks = {};
    GameSave_Hooks.globals = {&Variables_SaveGlobals, &Variables_StageGlobals, &Variables_ApplyGlobals,
                              &Variables_DiscardGlobals};
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    Variable_Global_Init();
  }
  void TearDown() override {
    GameSave_Reset();
    GameSave_Hooks = savedHooks_;
    Variable_Global_Init();
    GC_Shutdown();
  }

  static void SetGlobal(int32_t id, double value) {
    RValue v;
    RValue_InitReal(&v, value);
    Variable_GlobalSet(id, ARRAY_INDEX_NONE, &v);
  }
  // Anything that is not a real reads as -1, so a lost or mistyped variable fails the comparison.
  // Values used in these tests must therefore not be -1.
  static double Global(int32_t id) {
    RValue v;
    RValue_InitUnset(&v);
    Variable_GlobalGet(id, ARRAY_INDEX_NONE, &v, false, false);
    const double d = RValue_Kind(&v) == VALUE_REAL ? v.real : -1.0;
    RValue_Free(&v);
    return d;
  }

  GameSaveHooks savedHooks_{};
};

TEST_F(GameSaveGlobalsTest, ValuesAndDeclaredFlagsComeBack) {
  SetGlobal(kFuel, 40);
  SetGlobal(kTown, 3);
  Variable_SetDeclaredGlobal(kTown, true);
  Buffer_Standard buffer(0, BUFFER_GROW, 1);
  Variables_SaveGlobals(&buffer);
  // A load has to stop exactly here, because in a full save the next section starts at this byte.
  const int32_t written = buffer.position;

  // The flags are swapped, not just cleared: the load must set kTown's flag again and also take
  // away the one kFuel gained after the save.
  SetGlobal(kFuel, 1);
  Variable_SetDeclaredGlobal(kTown, false);
  Variable_SetDeclaredGlobal(kFuel, true);
  buffer.Seek(BUFFER_SEEK_START, 0);
  ASSERT_TRUE(Variables_LoadGlobals(&buffer));
  EXPECT_EQ(buffer.position, written);
  EXPECT_EQ(Global(kFuel), 40.0);
  EXPECT_EQ(Global(kTown), 3.0);
  EXPECT_TRUE(Variable_IsDeclaredGlobal(kTown));
  EXPECT_FALSE(Variable_IsDeclaredGlobal(kFuel));
}

TEST_F(GameSaveGlobalsTest, AGlobalAddedSinceTheSaveIsReportedAndTheValuesStillLoad) {
  SetGlobal(kFuel, 40);
  const int32_t saved = Buffer_Create(64, BUFFER_GROW, 1);
  ASSERT_TRUE(Game_SaveToBuffer(saved));
  SetGlobal(kFuel, 1);
  SetGlobal(kTown, 3);  // the running game's map now has one more variable
  Buffer_Get(saved)->Seek(BUFFER_SEEK_START, 0);
  ASSERT_TRUE(Game_LoadFromBuffer(saved));
  // The error comes after the values are applied: kFuel was 1 before this call and is 40 after it,
  // although the message was raised.
  EXPECT_EQ(MessageOf([] { GameSave_Apply(); }), "Save game format has changed");
  EXPECT_EQ(Global(kFuel), 40.0);
  Buffer_Destroy(saved);
}

TEST_F(GameSaveGlobalsTest, DamagedOrForeignSectionsChangeNothing) {
  SetGlobal(kFuel, 40);
  // The words are the slot count, the flag count, the flags, the map count and then pairs of id
  // and value. The tables here match a slot count of 0, so 3 is refused at once. The last case
  // promises one pair but ends after its id.
  struct Case {
    const char* name;
    std::vector<int32_t> words;
  } cases[] = {
      {"another game's slot count", {3}},
      {"flag count beyond the bytes", {0, 1000000}},
      {"negative flag count", {0, -1}},
      {"map count beyond the bytes", {0, 0, 1000000}},
      {"pair cut after its id", {0, 0, 1, kFuel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer_Standard buffer(0, BUFFER_GROW, 1);
    for (int32_t w : c.words) {
      RValue v;
      RValue_InitReal(&v, w);
      buffer.Write(BUFFER_S32, &v);
    }
    buffer.Seek(BUFFER_SEEK_START, 0);
    EXPECT_FALSE(Variables_LoadGlobals(&buffer));
    // The cut pair names kFuel itself, so a loader that stored pairs while reading could damage
    // this value.
    EXPECT_EQ(Global(kFuel), 40.0);
  }
}

}  // namespace

}  // namespace game_save_globals_test
