// The rollback session library over a small fake game: a counter that each
// simulated frame advances by player 0's first input byte (and, when asked,
// by a value outside the saved state, which the sync test must catch).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/rollback/RollbackSession.h"
#include "engine/platform/Console.h"

namespace rollback_session_test {

namespace {

// Plays the game's side of the library. Step polls, submits input and calls Simulate, which reads
// the inputs, changes counter and ends the frame. In a sync test ending the frame can come
// straight back in: the library loads the earlier counter and calls AdvanceFrame, which simulates
// once more before the outer call returns. Only counter is saved, and that is what lets unsaved
// cause a mismatch.
class FakeGame : public SessionListener {
 public:
  RollbackSession* session = nullptr;
  int32_t inputSize = 1;
  int32_t players = 1;
  int32_t counter = 0;
  int32_t unsaved = 0;  // leaks into the state when leak is set
  bool leak = false;
  std::vector<SessionEvent> events;
  std::vector<std::string> logged;
  int32_t compared = 0;
  int32_t advances = 0;
  int32_t confirmedWhileAdvancing = -99;
  // Addresses of released blocks in the order they were released. They are only compared and never
  // read through.
  std::vector<void*> freed;
  std::vector<std::vector<uint8_t>> inputsSeen;

  bool SaveGameState(uint8_t** block, int32_t* size, int32_t** ids, int32_t* idBytes) override {
    *block = static_cast<uint8_t*>(AllocateBuffer(4));
    std::memcpy(*block, &counter, 4);
    *size = 4;
    *ids = static_cast<int32_t*>(AllocateBuffer(4));
    **ids = 0;
    *idBytes = 4;
    return true;
  }
  // Declines to compress, so a saved state stays at its four raw bytes; the log test expects that
  // size.
  bool CompressState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
  bool LoadGameState(const uint8_t* block, int32_t, const int32_t*, int32_t) override {
    std::memcpy(&counter, block, 4);
    return true;
  }
  bool DecompressState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
  bool LogGameState(const char* name, const uint8_t*, int32_t) override {
    logged.push_back(name);
    return false;
  }
  bool CompareStates(const uint8_t*, int32_t, const uint8_t*, int32_t) override {
    ++compared;
    return true;
  }
  void* AllocateBuffer(int32_t size) override { return std::malloc(static_cast<size_t>(size)); }
  void FreeBuffer(void* block) override {
    freed.push_back(block);
    std::free(block);
  }
  bool AdvanceFrame() override {
    ++advances;
    // Read before simulating, because the end of the repeated frame moves the count on.
    confirmedWhileAdvancing = RollbackSession_GetConfirmedFrame(session);
    Simulate();
    return true;
  }
  bool OnEvent(const SessionEvent& event) override {
    events.push_back(event);
    return true;
  }
  bool ArePlayersReady() override { return true; }

  // One frame: read the inputs, step, end the frame.
  void Simulate() {
    std::vector<uint8_t> values(static_cast<size_t>(players * inputSize));
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int32_t flags = -1;
    EXPECT_EQ(RollbackSession_ReadInputs(session, values.data(), static_cast<int32_t>(values.size()), &flags), 0);
    EXPECT_EQ(flags, 0);
    // Recorded before the frame ends, so an original frame always comes before its repeat in the
    // list.
    inputsSeen.push_back(values);
    counter += values[0];
    // unsaved is not put back when a state is loaded, so a repeated frame adds a larger number
    // than the original did.
    if (leak) counter += ++unsaved;
    RollbackSession_EndFrame(session);
  }
  // A step of the engine: poll, local input, one frame.
  void Step(uint8_t input) {
    RollbackSession_Poll(session);
    RollbackSession_SubmitInput(session, 0, &input, 1);
    Simulate();
  }
};

// Owns one session and its fake game. A test may start a session again on the same object, as the
// looping tests do; the fake game's records then carry over unless the test clears them.
class RollbackSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RollbackSession_Init(&session_);
    game_.session = &session_;
  }
  void TearDown() override { RollbackSession_Close(&session_); }

  // The player count is set first because Simulate sizes its input buffer from it. The cast holds
  // because StartSyncTest has just installed that type of backend.
  SyncTestBackend* SyncTest(int32_t players, bool manual = false, bool prefs = false) {
    game_.players = players;
    RollbackSession_StartSyncTest(&session_, &game_, "synctest", players, 1, manual, prefs);
    return static_cast<SyncTestBackend*>(session_.backend);
  }

  RollbackSession session_;
  FakeGame game_;
};

}  // namespace

// A session that is set up but not started has no backend. Each operation reports that, while the
// confirmed frame answers -1, the same as before a first frame.
TEST_F(RollbackSessionTest, EveryOperationWithoutABackendAnswersNoSession) {
  uint8_t byte = 1;
  int32_t handle = 0;
  EXPECT_EQ(RollbackSession_Poll(&session_), ROLLBACK_NO_SESSION);
  EXPECT_EQ(RollbackSession_RegisterPlayer(&session_, {0, 1}, &handle), ROLLBACK_NO_SESSION);
  EXPECT_EQ(RollbackSession_SubmitInput(&session_, 0, &byte, 1), ROLLBACK_NO_SESSION);
  EXPECT_EQ(RollbackSession_EndFrame(&session_), ROLLBACK_NO_SESSION);
  EXPECT_EQ(RollbackSession_SyncOnFrame(&session_, 0), ROLLBACK_NO_SESSION);
  EXPECT_EQ(RollbackSession_GetConfirmedFrame(&session_), -1);
}

// Input is refused until the first poll has started the session. Two submissions in one frame are
// combined by bits, 0x01 and 0x04 giving 0x05, and ending the frame clears them.
TEST_F(RollbackSessionTest, SubmittedInputAccumulatesWithinAFrameOnly) {
  RollbackSession_StartSinglePlayer(&session_, &game_, false, false);
  const uint8_t a = 0x01, b = 0x04;
  EXPECT_EQ(RollbackSession_SubmitInput(&session_, 0, &a, 1), ROLLBACK_NOT_RUNNING);
  RollbackSession_Poll(&session_);
  EXPECT_EQ(RollbackSession_SubmitInput(&session_, 0, &a, 1), ROLLBACK_OK);
  EXPECT_EQ(RollbackSession_SubmitInput(&session_, 0, &b, 1), ROLLBACK_OK);
  uint8_t value = 0;
  int32_t flags = 0;
  RollbackSession_ReadInputs(&session_, &value, 1, &flags);
  EXPECT_EQ(value, 0x05);
  RollbackSession_EndFrame(&session_);
  RollbackSession_ReadInputs(&session_, &value, 1, &flags);
  EXPECT_EQ(value, 0x00);
}

TEST_F(RollbackSessionTest, TheFirstPollStartsTheSessionOnce) {
  RollbackSession_StartSinglePlayer(&session_, &game_, false, false);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RollbackSession_Poll(&session_), ROLLBACK_OK);
  ASSERT_EQ(game_.events.size(), 1u);
  EXPECT_EQ(game_.events[0].code, ROLLBACK_EVENT_RUNNING);
}

// With preferences enabled, polling alone does not start the session, and StartGame is refused
// until some are set. A block of 801 bytes is refused and leaves the gate shut; 800 bytes open it.
// Once the session runs they can no longer be changed.
TEST_F(RollbackSessionTest, PreferencesGateTheStartAndCloseOnceRunning) {
  for (bool syncTest : {false, true}) {
    SCOPED_TRACE(syncTest ? "sync test" : "single player");
    game_.events.clear();
    if (syncTest)
      SyncTest(2, false, true);
    else
      RollbackSession_StartSinglePlayer(&session_, &game_, false, true);
    RollbackSession_Poll(&session_);
    EXPECT_TRUE(game_.events.empty());
    EXPECT_EQ(RollbackSession_StartGame(&session_), ROLLBACK_INVALID_REQUEST);
    std::vector<uint8_t> big(801, 7);
    EXPECT_EQ(RollbackSession_SetPlayerPrefs(&session_, big.data(), 801), ROLLBACK_PREFS_TOO_LARGE);
    EXPECT_EQ(RollbackSession_StartGame(&session_), ROLLBACK_INVALID_REQUEST);
    EXPECT_EQ(RollbackSession_SetPlayerPrefs(&session_, big.data(), 800), ROLLBACK_OK);
    ASSERT_EQ(game_.events.size(), 1u);
    EXPECT_EQ(game_.events[0].code, ROLLBACK_EVENT_PREFS);
    EXPECT_EQ(game_.events[0].a, 0);
    EXPECT_EQ(game_.events[0].b, 800);
    EXPECT_EQ(game_.events[0].payload[799], 7);
    EXPECT_EQ(RollbackSession_StartGame(&session_), ROLLBACK_OK);
    RollbackSession_Poll(&session_);
    EXPECT_EQ(game_.events.back().code, ROLLBACK_EVENT_RUNNING);
    EXPECT_EQ(RollbackSession_SetPlayerPrefs(&session_, big.data(), 4), ROLLBACK_INVALID_REQUEST);
  }
  // Without preferences enabled they are refused.
  RollbackSession_StartSinglePlayer(&session_, &game_, true, false);
  uint8_t one = 1;
  EXPECT_EQ(RollbackSession_SetPlayerPrefs(&session_, &one, 1), ROLLBACK_INVALID_REQUEST);
}

// Players are numbered from 1 and handles from 0, so number 4 gets handle 3. A number outside the
// session gives code 3 and leaves the handle at -1.
TEST_F(RollbackSessionTest, PlayerNumbersMustLieInTheSession) {
  struct Case {
    bool syncTest;
    int32_t number;
    int32_t code;
    int32_t handle;
  };
  const Case cases[] = {{true, 0, 3, -1}, {true, 1, 0, 0},  {true, 4, 0, 3},
                        {true, 5, 3, -1}, {false, 1, 0, 0}, {false, 2, 3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + (c.syncTest ? " sync test" : " single"));
    if (c.syncTest)
      SyncTest(4);
    else
      RollbackSession_StartSinglePlayer(&session_, &game_, false, false);
    int32_t handle = -1;
    EXPECT_EQ(RollbackSession_RegisterPlayer(&session_, {c.number > 1 ? 1 : 0, c.number}, &handle), c.code);
    EXPECT_EQ(handle, c.handle);
  }
}

TEST_F(RollbackSessionTest, ChecksumsOfKnownBlocks) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t sum;
  };
  // The sums run over 16-bit words, low byte first, with an odd last byte taken alone. For "abc"
  // the low half is 0x6261 + 0x63 = 0x62C4 and the high half is 0x6261 + 0x62C4 = 0xC525.
  const Case cases[] = {
      {{}, 0xFFFFFFFFu}, {{0x01}, 0x00000001u}, {{'a', 'b', 'c'}, 0xC52562C4u}, {{0x00, 0x80}, 0x7FFF7FFFu}};
  for (const Case& c : cases)
    EXPECT_EQ(Rollback_Checksum(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.sum) << c.bytes.size();
  // Past one block of 360 words the sums fold, and equal blocks agree.
  std::vector<uint8_t> big(2001);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 37);
  EXPECT_EQ(Rollback_Checksum(big.data(), 2001), Rollback_Checksum(std::vector<uint8_t>(big).data(), 2001));
  big[1000] ^= 1;
  EXPECT_NE(Rollback_Checksum(big.data(), 2001), Rollback_Checksum(std::vector<uint8_t>(big).data(), 2000));
}

TEST_F(RollbackSessionTest, SingleConfirmedFrameCountsEndedFrames) {
  RollbackSession_StartSinglePlayer(&session_, &game_, false, false);
  EXPECT_EQ(RollbackSession_GetConfirmedFrame(&session_), -1);
  game_.Step(1);
  EXPECT_EQ(RollbackSession_GetConfirmedFrame(&session_), 0);
  EXPECT_EQ(game_.advances, 0);  // no second simulation without a sync test
}

// The first frame has no earlier one to return to, so it runs once. Each later frame is run,
// rolled back and run again, which makes the number of repeats one less than the frame number.
TEST_F(RollbackSessionTest, SyncTestSimulatesEveryFrameButTheFirstTwice) {
  SyncTestBackend* backend = SyncTest(1);
  EXPECT_EQ(RollbackSession_GetConfirmedFrame(&session_), 0);
  game_.Step(3);
  EXPECT_EQ(game_.advances, 0);
  for (int frame = 2; frame <= 5; ++frame) {
    game_.Step(2);
    EXPECT_EQ(game_.advances, frame - 1);
    // Re-simulating from the frame before: the count is not yet reduced by one.
    EXPECT_EQ(game_.confirmedWhileAdvancing, frame - 1);
  }
  EXPECT_EQ(backend->sync.frameCount, 5);
  EXPECT_EQ(RollbackSession_GetConfirmedFrame(&session_), 4);
  // Nine simulations ran but the counter is 11, one addition for each of the five frames, because
  // every repeat began from the loaded state.
  EXPECT_EQ(game_.counter, 3 + 4 * 2);
  // The re-simulation read the same inputs.
  EXPECT_EQ(game_.inputsSeen[2], game_.inputsSeen[1]);
  EXPECT_EQ(game_.compared, 0);
  EXPECT_TRUE(game_.logged.empty());
}

// After two steps one repeat has been made. The mark lets the next two frames pass unchecked, and
// the third is repeated again.
TEST_F(RollbackSessionTest, SyncOnFrameExemptsTheMarkedFrameAndTheNext) {
  SyncTest(1);
  game_.Step(1);
  game_.Step(1);
  const int32_t before = game_.advances;
  EXPECT_EQ(RollbackSession_SyncOnFrame(&session_, 0), ROLLBACK_OK);
  game_.Step(1);
  game_.Step(1);
  EXPECT_EQ(game_.advances, before);
  game_.Step(1);
  EXPECT_EQ(game_.advances, before + 1);
}

// With zero input only the leak moves the counter. Frame 1 leaves it at 1. Frame 2 adds 2 and
// gives 3; the repeat starts from 1 again but adds 3 and gives 4, so the checksums differ. The
// report does not stop the session, and the next frame is caught as well.
TEST_F(RollbackSessionTest, ADesyncLogsBothStatesComparesThemAndGoesOn) {
  SyncTest(1);
  game_.leak = true;
  CConsoleCapture out(PlatformConsole::Output);
  game_.Step(0);
  EXPECT_TRUE(game_.logged.empty());
  game_.Step(0);
  EXPECT_EQ(game_.logged, (std::vector<std::string>{"state-original.log", "state-rollback.log"}));
  EXPECT_EQ(game_.compared, 1);
  EXPECT_NE(out.Text().find("Checksum for frame 2 does not match saved ("), std::string::npos) << out.Text();
  game_.Step(0);
  EXPECT_EQ(game_.compared, 2);
}

// Player 0's byte must arrive as submitted in both rounds. Random input replaces only player 1's,
// and only in the original run of a frame, since a repeat with new values would look like a
// mismatch.
TEST_F(RollbackSessionTest, RandomInputReplacesOtherPlayersOutsideRollback) {
  for (bool random : {true, false}) {
    SCOPED_TRACE(random ? "random" : "submitted");
    game_.inputsSeen.clear();
    SyncTestBackend* backend = SyncTest(2);
    RollbackSession_SetRandomInput(&session_, random);
    // A fixed seed keeps the round repeatable. A random byte may happen to equal 0x22, so the test
    // asks for more than 6 differing frames out of 12 and not for all of them.
    srand(7);
    int differing = 0;
    for (int frame = 0; frame < 12; ++frame) {
      RollbackSession_Poll(&session_);
      const uint8_t mine = 0x11, theirs = 0x22;
      RollbackSession_SubmitInput(&session_, 0, &mine, 1);
      RollbackSession_SubmitInput(&session_, 1, &theirs, 1);
      // Index of the original run; if the frame is repeated, the repeat is the entry after it. The
      // first frame has none, hence the size check.
      const size_t first = game_.inputsSeen.size();
      game_.Simulate();
      EXPECT_EQ(game_.inputsSeen[first][0], 0x11);
      if (game_.inputsSeen[first][1] != 0x22) ++differing;
      // A re-simulation hands out the inputs of the frame it repeats.
      if (game_.inputsSeen.size() > first + 1) {
        EXPECT_EQ(game_.inputsSeen[first + 1], game_.inputsSeen[first]);
      }
    }
    if (random)
      EXPECT_GT(differing, 6);
    else
      EXPECT_EQ(differing, 0);
    EXPECT_FALSE(backend->rollingBack);
  }
}

// The two sessions share no state, so equal checksums after every frame show that the result
// depends on the inputs alone. Those run from 1 to 204 in steps of 7.
TEST_F(RollbackSessionTest, TwoSessionsOnTheSameInputsAgreeFrameByFrame) {
  RollbackSession other;
  RollbackSession_Init(&other);
  FakeGame second;
  second.session = &other;
  SyncTest(1);
  RollbackSession_StartSyncTest(&other, &second, "synctest", 1, 1, false, false);
  auto* a = static_cast<SyncTestBackend*>(session_.backend);
  auto* b = static_cast<SyncTestBackend*>(other.backend);
  for (int frame = 0; frame < 30; ++frame) {
    const uint8_t input = static_cast<uint8_t>(frame * 7 + 1);
    game_.Step(input);
    second.Step(input);
    ASSERT_EQ(a->sync.LastSaved().checksum, b->sync.LastSaved().checksum) << frame;
    ASSERT_EQ(a->sync.lastSaved, b->sync.lastSaved);
  }
  RollbackSession_Close(&other);
}

// Only "TRUE" and "1" of these values switch the log on. The file variable is removed first, so
// that the log goes to the console where the capture can see it.
TEST_F(RollbackSessionTest, TheLibraryLogFollowsTheEnvironment) {
  struct Case {
    const char* value;
    bool on;
  };
  const Case cases[] = {{"TRUE", true}, {"1", true}, {"0", false}, {"yes", false}};
  unsetenv("rollback_log_file");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    setenv("rollback_log", c.value, 1);
    // Has to follow setenv, because the log would otherwise keep the setting it read for the case
    // before.
    RollbackLog_Reset();
    CConsoleCapture out(PlatformConsole::Output);
    SyncTest(1);
    game_.Step(0);
    const size_t at = out.Text().find(" : === Saved frame info 0 (size: 4  checksum: ");
    EXPECT_EQ(at != std::string::npos, c.on) << out.Text();
  }
  // Removes the setting and resets the log once more, so that later tests do not start logging.
  unsetenv("rollback_log");
  RollbackLog_Reset();
}

// The ring holds 22 states and a frame's slot is its number modulo 22, so frame 22 takes the slot
// of frame 0.
TEST_F(RollbackSessionTest, TheRingReusesSlotZeroAtFrameTwentyTwo) {
  SyncTestBackend* backend = SyncTest(1);
  // Outside the verified path: save frames 0 to 21, then frame 22.
  backend->sync.SaveCurrentFrame();
  for (int f = 1; f < ROLLBACK_SNAPSHOT_RING; ++f) backend->sync.AdvanceFrame();
  void* frameZero = backend->sync.ring[0].state;
  // Forgets earlier releases, so the first one recorded next must be frame 0's state being
  // replaced.
  game_.freed.clear();
  backend->sync.AdvanceFrame();
  EXPECT_EQ(backend->sync.ring[0].frame, 22);
  ASSERT_FALSE(game_.freed.empty());
  EXPECT_EQ(game_.freed[0], frameZero);
  // A frame that has been overwritten cannot be loaded: the check on the slot's frame number ends
  // the process. EXPECT_EXIT runs the call in a child process, so the test itself goes on.
  EXPECT_EXIT(backend->sync.LoadFrame(0), ::testing::ExitedWithCode(EXIT_FAILURE),
              "Rollback Assertion Failed: Assertion: state->frame == frame @ .*\\(pid:[0-9]+\\)");
}

}  // namespace rollback_session_test
