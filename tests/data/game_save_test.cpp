// Saved games over fake section hooks: the empty game's bytes, loads that
// apply at the next step, one queued load at a time, and damaged saves
// (wrong mark, other globals, cut anywhere) that leave the game as it was.
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/GameSave.h"
#include "engine/script/datafile/DataFile.h"
#include "tests/data/file_temp_root.h"
#include "tests/support/error_text.h"

namespace game_save_test {

namespace {

// Saves a fake game's state, changes it, loads the save back and checks when, and whether, the old
// state returns. The header hooks copy g_state out on saving and overwrite it on applying, so
// g_state stands for the running game. A load call just queues its data; GameSave_Apply then reads
// it and changes the game, or leaves it alone if the data is bad. The fixture resets the shared
// state for each test and compares buffer counts to catch leaks.
GameSaveHeader g_state;  // the fake running game's header state
// Counts applied room sections. It is a global because the hook lambda that raises it has no
// capture.
int g_roomApplies = 0;

class GameSaveTest : public FileTempRoot {
 protected:
  void SetUp() override {
    FileTempRoot::SetUp();
    savedHooks = GameSave_Hooks;
    savedHeader = GameData_Header;
    GameSave_Hooks = {};
    GameSave_Hooks.getHeader = [](GameSaveHeader* out) { *out = g_state; };
    GameSave_Hooks.setHeader = [](const GameSaveHeader& h) { g_state = h; };
    g_state = GameSaveHeader{};
    g_roomApplies = 0;
    GameData_Header.gameId[0] = 7;
    GameData_Header.lastInstanceId = 100000;
    GameData_Header.lastTileId = 10000000;
    Buffer_CountInfo(&highestBefore, nullptr);
    buffersBefore = Buffer_CountInfo(nullptr, nullptr);
  }
  void TearDown() override {
    // Comes before the count, so that a load still queued is not mistaken for a leaked buffer.
    GameSave_Reset();
    EXPECT_EQ(Buffer_CountInfo(nullptr, nullptr), buffersBefore) << "every buffer made was destroyed";
    GameSave_Hooks = savedHooks;
    GameData_Header.gameId[0] = savedHeader.gameId[0];
    GameData_Header.lastInstanceId = savedHeader.lastInstanceId;
    GameData_Header.lastTileId = savedHeader.lastTileId;
    FileTempRoot::TearDown();
  }

  // Appends the low byte first whatever the host's byte order: 853 is 0x355 and becomes 55 03 00
  // 00. The cast to unsigned makes -1 four FF bytes.
  static void S32(std::string* out, int32_t v) {
    for (int k = 0; k < 4; ++k) out->push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * k)));
  }

  GameSaveHooks savedHooks{};
  GameDataHeader savedHeader;
  int32_t highestBefore = 0;
  int32_t buffersBefore = 0;
  CConsoleCapture log{PlatformConsole::Debug};
};

TEST_F(GameSaveTest, AnEmptyGameIsTheHeaderCountsCountersAndMark) {
  Game_SaveToFile("empty.sav");
  std::string expected;
  S32(&expected, 853);
  // The 7 is the game id from SetUp; the rest are the values of a default header.
  for (int32_t v : {7, -1, -1, 0, 0, 0, 0}) S32(&expected, v);
  expected.push_back('\0');  // score caption
  S32(&expected, 0);
  S32(&expected, 0);
  expected.push_back('\0');  // lives caption
  expected.append(8, '\0');  // health 0.0
  S32(&expected, 0);
  expected.push_back('\0');  // health caption
  for (int32_t v : {-1, 0, 1}) S32(&expected, v);
  for (int32_t v : {0, 0, 0}) S32(&expected, v);              // globals
  S32(&expected, 0);                                          // cameras
  // The two large numbers are the instance and tile counters from SetUp, so this line must change
  // with them.
  for (int32_t v : {0, 100000, 10000000}) S32(&expected, v);  // rooms
  for (int32_t v : {853, 0}) S32(&expected, v);               // virtual keys
  // Comparing the whole text catches an added, dropped or moved byte, which would make existing
  // saves unreadable.
  EXPECT_EQ(ReadBytes(save + "/empty.sav"), expected);
}

TEST_F(GameSaveTest, ALoadAppliesAtTheNextStepAndTheFirstQueuedWins) {
  g_state.score = 5;
  g_state.scoreCaption = "Score: ";
  Game_SaveToFile("five.sav");
  g_state.score = 6;
  Game_SaveToFile("six.sav");
  // 9 is in neither save, so the later checks can tell apart no load, the first load (5) and the
  // second (6).
  g_state.score = 9;
  Game_LoadFromFile("five.sav");
  EXPECT_EQ(g_state.score, 9) << "nothing happens inside the calling script";
  Game_LoadFromFile("six.sav");
  const int32_t script = Buffer_Create(16, BUFFER_GROW, 1);
  // The refusal comes from the load already queued, as the warning checked below confirms.
  EXPECT_FALSE(Game_LoadFromBuffer(script));
  const std::string text = log.Text();
  EXPECT_NE(text.find("WARNING: Load game being ignored due to load game already queued\n"), std::string::npos);
  EXPECT_TRUE(GameSave_Apply());
  EXPECT_EQ(g_state.score, 5);
  EXPECT_EQ(g_state.scoreCaption, "Score: ");
  EXPECT_FALSE(GameSave_Apply()) << "nothing queued any more";
  Buffer_Destroy(script);
}

TEST_F(GameSaveTest, BufferFormsKeepTheScriptsBuffer) {
  g_state.lives = 3;
  const int32_t index = Buffer_Create(1, BUFFER_GROW, 1);
  EXPECT_TRUE(Game_SaveToBuffer(index));
  EXPECT_FALSE(Game_SaveToBuffer(9999));
  // Saving leaves the position at the end of the saved bytes. The load below is made without
  // seeking back, so it has to find the start itself.
  const int32_t end = Buffer_Get(index)->position;
  g_state.lives = 0;
  EXPECT_TRUE(Game_LoadFromBuffer(index));
  EXPECT_TRUE(GameSave_Apply());
  EXPECT_EQ(g_state.lives, 3);
  // Applying must not destroy a buffer that belongs to the script, which still has to free it.
  ASSERT_NE(Buffer_Get(index), nullptr);
  EXPECT_EQ(Buffer_Get(index)->position, end) << "left after the saved game";
  Buffer_Destroy(index);
  EXPECT_FALSE(Game_LoadFromBuffer(index));
  EXPECT_NE(log.Text().find("WARNING: No buffer available for"), std::string::npos);
}

TEST_F(GameSaveTest, DamagedSavesLeaveTheGameAsItWas) {
  g_state.score = 5;
  Game_SaveToFile("good.sav");
  const std::string good = ReadBytes(save + "/good.sav");
  g_state.score = 9;
  // The save holds 100000, so a counter applied from a damaged file would show as a change from
  // 123.
  GameData_Header.lastInstanceId = 123;

  std::string badMark = good;
  // Raises the low byte of the leading mark from 0x55 to 0x56.
  badMark[0] = 0x56;  // 854
  WriteBytes(save + "/mark.sav", badMark);
  Game_LoadFromFile("mark.sav");
  EXPECT_FALSE(GameSave_Apply());
  EXPECT_EQ(g_state.score, 9);

  // Cut at every length: never applied, never read past the bytes.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    WriteBytes(save + "/cut.sav", good.substr(0, cut));
    Game_LoadFromFile("cut.sav");
    EXPECT_FALSE(GameSave_Apply()) << cut;
    EXPECT_EQ(g_state.score, 9) << cut;
    EXPECT_EQ(GameData_Header.lastInstanceId, 123u) << cut;
  }
  Game_LoadFromFile("missing.sav");
  EXPECT_NE(log.Text().find("WARNING: Game load failed, missing.sav not found\n"), std::string::npos);
  // A missing file must leave nothing queued, or the next real load would be ignored.
  EXPECT_FALSE(GameSave_LoadQueued());
}

TEST_F(GameSaveTest, OtherGlobalsAreAFormatChange) {
  Game_SaveToFile("g.sav");
  std::string bytes = ReadBytes(save + "/g.sav");
  // The globals' slot count follows the header.
  const std::size_t header = 4 * 8 + 1 + 4 * 2 + 1 + 8 + 4 + 1 + 4 * 3;
  // The offset is 32 + 1 + 8 + 1 + 8 + 4 + 1 + 12 = 67, which holds only while the three captions
  // are empty. The count there was 0, and setting its low byte makes it 1.
  bytes[header] = 1;
  WriteBytes(save + "/g.sav", bytes);
  g_state.score = 9;
  Game_LoadFromFile("g.sav");
  // A mismatch in the globals raises a script error, where a bad mark just returns false. The
  // score stays 9, so the check comes before the header is applied.
  EXPECT_EQ(MessageOf([] { GameSave_Apply(); }), "Save game format has changed");
  EXPECT_EQ(g_state.score, 9);
}

TEST_F(GameSaveTest, SectionsAreStagedBeforeAnyIsApplied) {
  GameSave_Hooks.rooms.write = [](IBuffer* b) { b->WriteBytes("ROOM", 1, 4); };
  GameSave_Hooks.rooms.read = [](IBuffer* b) -> void* {
    char tag[4];
    // Returns the staged section, or null to report a failed read. The tag is compared only after
    // all four bytes arrived. Whoever takes the pointer must free it, so apply and discard both
    // delete it.
    return b->ReadBytes(tag, 1, 4) == 4 && std::memcmp(tag, "ROOM", 4) == 0 ? new int(1) : nullptr;
  };
  GameSave_Hooks.rooms.apply = [](void* staged) {
    ++g_roomApplies;
    delete static_cast<int*>(staged);
  };
  GameSave_Hooks.rooms.discard = [](void* staged) { delete static_cast<int*>(staged); };
  Game_SaveToFile("r.sav");
  std::string bytes = ReadBytes(save + "/r.sav");
  Game_LoadFromFile("r.sav");
  EXPECT_TRUE(GameSave_Apply());
  EXPECT_EQ(g_roomApplies, 1);
  // The save ends with the mark 853 and a count of 0, four bytes each, so the mark's low byte is
  // eight from the end. Clearing it turns 0x355 into 0x300, and the failure comes after the rooms
  // have been staged.
  bytes[bytes.size() - 8] = 0;  // the virtual keys' mark, after the rooms
  WriteBytes(save + "/r.sav", bytes);
  Game_LoadFromFile("r.sav");
  EXPECT_FALSE(GameSave_Apply());
  EXPECT_EQ(g_roomApplies, 1) << "the rooms read fine but were not applied";
}

}  // namespace

}  // namespace game_save_test
