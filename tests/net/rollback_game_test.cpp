// Rollback games end to end: the built-ins make the session, the step hook
// drives it through the frame, and the room's instances see Other events 77
// and 78, player objects and the managed-object rules. The update phase's
// step group is the test's own code; every other frame service is empty.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/rollback/RollbackGame.h"
#include "engine/net/rollback/RollbackInput.h"
#include "engine/platform/Clock.h"
#include "engine/run/CommandLine.h"
#include "engine/run/FrameLoop.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/Random.h"
#include "engine/value/Variable.h"
#include "tests/room/room_fixture.h"
#include "tests/support/builtin_call.h"

namespace rollback_game_test {

namespace {

// The hooks SetUp installs capture nothing, so they reach the running test's code through these
// two globals. A test's closure often holds references to its own locals, which is why TearDown
// empties both before the next test can step.
std::function<void()> g_onStep;
std::function<void(int32_t)> g_onSwitch;

// Gives each test two registered rooms, three objects and a log of the events their instances
// receive. A test creates a game with a built-in, puts its update code in g_onStep and calls Step.
// What the session did then shows in log_, in the captured console text and in Rollback_Globals.
// The hooks, the random state and the rollback globals belong to the whole process, so SetUp saves
// or resets them and TearDown puts them back.
class RollbackGameTest : public RoomTest {
 protected:
  // Slots in g_roomHandlers. The Ev entries in SetUp use the same numbers to tie an event to its
  // handler.
  static constexpr int kPreCreate = 0;
  static constexpr int kCreate = 1;
  static constexpr int kStart = 2;
  static constexpr int kEvent = 3;
  // Object indices, which follow the order of the list given to Load. Reordering that list without
  // changing these makes tests create the wrong object.
  enum Objects { kPlayer = 0, kWatcher = 1, kPlain = 2 };

  void SetUp() override {
    RoomTest::SetUp();
    Random_SaveState(&savedRandom_);
    // The hooks are saved whole and then emptied, so a service left over from elsewhere cannot run
    // in a step. Creating a game later fills replacementStep in this same structure.
    savedRun_ = Run_Hooks;
    Run_Hooks = RunHooks{};
    // Only kind 0 reaches the test's code, so g_onStep runs once for each simulated update and not
    // once for each step group.
    Run_Hooks.step = [](int32_t kind) {
      if (kind == 0 && g_onStep) g_onStep();
    };
    // Clears the request once the test's switch code has run; otherwise the room number set during
    // an update would outlive the change it asked for.
    Run_Hooks.roomSwitch = [](int32_t room) {
      if (g_onSwitch) g_onSwitch(room);
      Run_NewRoom = ROOM_NONE;
    };
    Rollback_ResetAll();
    RollbackInput_Reset();
    g_roomHandlers[kPreCreate] = [this](CInstance* self) { log_.push_back("precreate:" + Name(self)); };
    g_roomHandlers[kCreate] = [this](CInstance* self) { log_.push_back("create:" + Name(self)); };
    // Reads first_start from the event parameter while the event is being delivered. A missing
    // field is logged as ":again", just like a false one.
    g_roomHandlers[kStart] = [this](CInstance* self) {
      RValue* first = Rollback_Globals.eventParam->FindNamedVariable("first_start");
      log_.push_back("start:" + Name(self) + (first && RValue_GetReal(first) > 0.5 ? ":first" : ":again"));
    };
    g_roomHandlers[kEvent] = [this](CInstance*) {
      log_.push_back("event:" + std::to_string(Rollback_Globals.eventId));
    };
    // The watcher has no create handlers, so making one leaves no trace in log_. The player
    // listens to creation and to 77, which lets a test see which of them it receives. "plain"
    // keeps the default and is the unmanaged object.
    DataFileObjectDesc player = Obj("player", {Ev(14, 0, kPreCreate), Ev(0, 0, kCreate), Ev(7, 77, kStart)});
    player.managed = true;
    DataFileObjectDesc watcher = Obj("watcher", {Ev(7, 77, kStart), Ev(7, 78, kEvent)});
    watcher.managed = true;
    // The second, empty room exists so that a change to room 1 has somewhere to go.
    ASSERT_TRUE(Load({player, watcher, Obj("plain")}, {DataFileRoomDesc{}, DataFileRoomDesc{}}));
    room_ = NewRoom(0);
  }

  void TearDown() override {
    // Rollback state goes first, while the hooks it was created under are still installed; only
    // then are the saved hooks put back. The command line is cleared because one test parses an
    // option into it.
    Rollback_ResetAll();
    RollbackInput_Reset();
    g_onStep = nullptr;
    g_onSwitch = nullptr;
    Run_Hooks = savedRun_;
    Run_NewRoom = ROOM_NONE;
    CommandLine_ResetAll();
    Random_RestoreState(&savedRandom_);
    // Avatars are drawn on surfaces: their sprites and textures go too.
    Sprite_FreeAll();
    Textures_FreeAll();
    RoomTest::TearDown();
  }

  // Makes the room both running and current and points layer_ at its new layer. It leaves room_
  // alone, so after a room change layer_ belongs to the new room while room_ still means the first
  // one.
  CRoom* NewRoom(int32_t index) {
    auto* room = new CRoom();
    Room_SetRunning(index, room);
    Room_SetCurrent(room, index);
    layer_ = Layer_Create(room, 0, "Instances");
    return room;
  }

  // Builds the log name from the object name and, if the instance has one, its player_id as a
  // whole number: "watcher", but "player0" and "player1".
  static std::string Name(CInstance* self) {
    RValue* id = self->FindNamedVariable("player_id");
    return std::string(Object_GetName(self->m_objectIndex)) + (id ? std::to_string(int(RValue_GetReal(id))) : "");
  }

  // Creates in room_, the first room; a test that changes rooms has to create in the new room
  // itself.
  CInstance* Watcher() { return Room_CreateLayerInstance(room_, 0, 0, layer_, kWatcher); }

  // One engine step with the output kept aside.
  std::string Step() {
    // Runs the engine's whole step, so replacementStep decides whether the session or the normal
    // step handles it. The capture covers this one step only.
    CConsoleCapture out(PlatformConsole::Output);
    DoAStep();
    return out.Text();
  }

  // Reads a built-in variable with no instance and no array index. A failed read fails the test
  // but still returns a value, so the caller goes on.
  static CValue Var(const char* name) {
    CValue v;
    EXPECT_TRUE(BuiltinVariable_Get(nullptr, BuiltinVariable_Find(name), ARRAY_INDEX_NONE, &v.v)) << name;
    return v;
  }

  // Returns the error text of a built-in, or "(no error)", and drops what it prints. Tests that
  // check the printed text capture it themselves instead.
  static std::string Quiet(const char* name, std::vector<CValue> args, CInstance* self = nullptr) {
    CConsoleCapture out(PlatformConsole::Output);
    return CallBuiltinError(name, std::move(args), self);
  }

  CRoom* room_ = nullptr;
  RoomLayer* layer_ = nullptr;
  std::vector<std::string> log_;
  RunHooks savedRun_{};
  RandomState savedRandom_{};
};

}  // namespace

// The player count is checked against 1 to 4 and the second argument then picks the mode. Left
// out, two players give a sync test; false gives a single-player session for one player and an
// error for two.
TEST_F(RollbackGameTest, CreateGameChoosesTheSessionFromItsArguments) {
  struct Case {
    std::vector<CValue> args;
    std::string error;
    int32_t mode;
  };
  const std::string none = "(no error)";
  const Case cases[] = {
      {{CValue(2.0)}, none, ROLLBACK_MODE_SYNCTEST},
      {{CValue(1.0), CValue(false)}, none, ROLLBACK_MODE_SINGLE},
      {{CValue(2.0), CValue(false)},
       "rollback_create_game: multiplayer rollback games are supported only on another export target.",
       ROLLBACK_MODE_NONE},
      {{CValue(5.0)},
       "rollback_create_game, number of players set to 5 but must be in the range 1 to 4.",
       ROLLBACK_MODE_NONE},
  };
  for (const Case& c : cases) {
    // Each case needs a clean start, because a game counts as created even after a refused call.
    Rollback_ResetAll();
    EXPECT_EQ(Quiet("rollback_create_game", c.args), c.error);
    EXPECT_EQ(Rollback_Globals.sessionMode, c.mode);
    EXPECT_TRUE(Rollback_Globals.gameCreated);  // also on an error: the mode is on first
    // The session and the step hook come and go together with the mode: a refused call leaves
    // neither, so the engine keeps its normal step.
    EXPECT_EQ(Rollback_Globals.session != nullptr, c.mode != ROLLBACK_MODE_NONE);
    EXPECT_EQ(Run_Hooks.replacementStep != nullptr, c.mode != ROLLBACK_MODE_NONE);
  }
  Rollback_ResetAll();
  Quiet("rollback_create_game", {CValue(2.0)});
  EXPECT_EQ(Rollback_Globals.players.size(), 2u);
  EXPECT_TRUE(Rollback_Globals.players[1].guest);
  EXPECT_TRUE(Rollback_Globals.deferredDestroy);
}

// Options are open until a game is created or joined. Both calls close them, although joining
// makes no session here.
TEST_F(RollbackGameTest, OptionsRefuseOnceAGameIsCreated) {
  EXPECT_EQ(Quiet("rollback_define_player", {CValue(0.0)}), "(no error)");
  EXPECT_EQ(Quiet("rollback_use_manual_start", {}), "(no error)");
  Quiet("rollback_create_game", {CValue(1.0), CValue(false)});
  EXPECT_EQ(Quiet("rollback_use_manual_start", {}),
            "rollback_use_manual_start must be called before rollback_create_game and rollback_join_game.");
  // Naming the object that is already defined changes nothing and is still accepted; a different
  // one, index 1, is refused.
  EXPECT_EQ(Quiet("rollback_define_player", {CValue(0.0)}), "(no error)");
  EXPECT_EQ(Quiet("rollback_define_player", {CValue(1.0)}),
            "rollback_define_player must be called before rollback_create_game and rollback_join_game.");
  // Joining makes no session but counts as created.
  Rollback_ResetAll();
  CConsoleCapture out(PlatformConsole::Output);
  CValue joined = CallBuiltin("rollback_join_game", {CValue(0.0)});
  EXPECT_EQ(RValue_GetReal(&joined.v), 0.0);
  EXPECT_EQ(Rollback_Globals.session, nullptr);
  EXPECT_EQ(CallBuiltinError("rollback_use_late_join", {}),
            "rollback_use_late_join must be called before rollback_create_game and rollback_join_game.");
}

// Info is readable only once the game runs, hence the Step after creation. With three players the
// ids are 0 to 2, so 3 is the first one out of range.
TEST_F(RollbackGameTest, PlayerInfoComesFromTheLocalEntries) {
  EXPECT_EQ(Quiet("rollback_get_info", {CValue(0.0)}),
            "Do not read player info before the game has started. Call to rollback_get_info().");
  Quiet("rollback_create_game", {CValue(3.0)});
  Step();
  ASSERT_TRUE(Rollback_Globals.gameRunning);
  CValue one = CallBuiltin("rollback_get_info", {CValue(1.0)});
  // Gives "?" for a missing field or one that is not a string, so an absent avatar address cannot
  // pass for the empty text expected below.
  auto text = [](CValue& s, const char* name) {
    RValue* v = s.v.obj->FindNamedVariable(name);
    return v && RValue_Kind(v) == VALUE_STRING ? std::string(RValue_StringText(v)) : std::string("?");
  };
  EXPECT_EQ(text(one, "player_name"), "player 1");
  EXPECT_EQ(text(one, "player_type"), "Guest");
  EXPECT_EQ(text(one, "player_avatar_url"), "");
  CValue zero = CallBuiltin("rollback_get_info", {CValue(0.0)});
  EXPECT_EQ(text(zero, "player_name"), "player 0");
  EXPECT_EQ(text(zero, "player_type"), "User");
  EXPECT_EQ(CallBuiltinError("rollback_get_info", {CValue(3.0)}), "Info player_id 3 is out of range.");
}

// The running check comes before the search for a player. The watcher has no player_id either
// time, yet the first error is about the game not having started.
TEST_F(RollbackGameTest, GetInputNeedsARunningGameAndAPlayer) {
  CInstance* w = Watcher();
  EXPECT_EQ(Quiet("rollback_get_input", {}, w),
            "Do not read player input before the game has started. Call to rollback_get_input().");
  Quiet("rollback_create_game", {CValue(2.0)});
  Step();
  EXPECT_EQ(Quiet("rollback_get_input", {}, w),
            "Could not find player_id on this instance, you need to pass it in to rollback_get_input().");
  // With no argument, the calling instance's own player_id chooses the player. The test defines no
  // input, so the "space" field has to come from the default definition.
  w->SetNamedReal("player_id", 1, RVALUE_FLAG_ALL_PROPERTIES);
  CValue input = CallBuiltin("rollback_get_input", {}, w);
  ASSERT_EQ(RValue_Kind(&input.v), VALUE_OBJECT);
  EXPECT_NE(input.v.obj->FindNamedVariable("space"), nullptr);
}

// Without a session, syncing answers 0 and the confirmed frame reads -1. Creating one turns the
// answer into 1 at once, but the game runs only from the first step.
TEST_F(RollbackGameTest, SyncOnFrameAndVariablesFollowTheSession) {
  EXPECT_EQ(CallBuiltin("rollback_sync_on_frame", {}).Real(), 0.0);
  EXPECT_EQ(Var("rollback_confirmed_frame").v.i64, -1);
  EXPECT_EQ(std::string(Var("rollback_api_server").Text()), "https://api.rollback.invalid");
  // The command line option replaces the host, and the variable puts the https scheme in front of
  // it. It is read again on each access, so no reset is needed between the two checks.
  const char* argv[] = {"game", "api_env=example.invalid"};
  CommandLine_ParseTokens(2, argv);
  EXPECT_EQ(std::string(Var("rollback_api_server").Text()), "https://example.invalid");
  Quiet("rollback_create_game", {CValue(2.0)});
  EXPECT_EQ(CallBuiltin("rollback_sync_on_frame", {}).Real(), 1.0);
  EXPECT_EQ(Var("rollback_game_running").Real(), 0.0);
  Step();
  Step();
  EXPECT_EQ(Var("rollback_game_running").Real(), 1.0);
  // Two steps make frame 2, although the sync test simulated the second one twice. Outside an
  // event the id is 0 and the parameter is still an object.
  EXPECT_EQ(Var("rollback_current_frame").v.i64, 2);
  EXPECT_EQ(Var("rollback_event_id").v.i64, 0);
  CValue param = Var("rollback_event_param");
  EXPECT_EQ(RValue_Kind(&param.v), VALUE_OBJECT);
}

// Manual start holds the session before its start event while frames go on updating, which is the
// state where making a managed instance must fail.
TEST_F(RollbackGameTest, BeforeTheStartManagedInstancesCannotBeMade) {
  Quiet("rollback_use_manual_start", {});
  Quiet("rollback_create_game", {CValue(1.0), CValue(false)});
  int updates = 0;
  // Counts before it creates, so the count of 1 shows that the update was reached and that the
  // error came from the creation.
  g_onStep = [&] {
    ++updates;
    Room_CreateLayerInstance(room_, 0, 0, layer_, kWatcher);
  };
  EXPECT_EQ(MessageOf([&] { Step(); }),
            "Unable to create managed object during draw or destroy event and before the rollback start event. "
            "Managed object can't be changed before the game has started");
  EXPECT_EQ(updates, 1);
  // The error leaves the update half way. The guard must still be back at 0, or later steps would
  // go on refusing managed instances.
  EXPECT_EQ(Rollback_Globals.guardDepth, 0);
  // Unmanaged instances are not held back.
  g_onStep = [&] { Room_CreateLayerInstance(room_, 0, 0, layer_, kPlain); };
  EXPECT_EQ(MessageOf([&] { Step(); }), "(no error)");
  // After this call the next step starts the game before its update, so the creation refused above
  // now succeeds.
  Quiet("rollback_start_game", {});
  g_onStep = [&] { Room_CreateLayerInstance(room_, 0, 0, layer_, kWatcher); };
  EXPECT_EQ(MessageOf([&] { Step(); }), "(no error)");
}

// The watcher has to exist before the step, since the start event goes to instances already in the
// room. The players are made after that event, so no "start:player" entry appears although their
// object handles 77. Their names carry the number already in pre-create, which means player_id is
// set before the first event runs.
TEST_F(RollbackGameTest, TheFirstRunningStepStartsThenMakesPlayersInOrder) {
  Watcher();
  Quiet("rollback_define_player", {CValue(double(kPlayer))});
  Quiet("rollback_create_game", {CValue(2.0)});
  int frames = 0;
  g_onStep = [&] {
    log_.push_back("frame");
    ++frames;
  };
  const std::string out = Step();
  EXPECT_NE(out.find("Game is running! You are player 0.\n"), std::string::npos);
  EXPECT_NE(out.find("Creating 2 player objects in room.\n"), std::string::npos);
  // Every frame after the first runs twice (sync test); the first runs once.
  EXPECT_EQ(log_, (std::vector<std::string>{"start:watcher:first", "precreate:player0", "create:player0",
                                            "precreate:player1", "create:player1", "frame"}));
  int players = 0;
  // Relies on the active list holding the players in creation order: the first one found must be
  // the local player and the second must not.
  for (CInstance* i = room_->active.head; i; i = i->m_roomNext)
    if (i->m_objectIndex == kPlayer) {
      RValue* local = i->FindNamedVariable("player_local");
      EXPECT_EQ(RValue_GetReal(local) > 0.5, players == 0);
      ++players;
    }
  EXPECT_EQ(players, 2);
  log_.clear();
  Step();
  EXPECT_EQ(log_, (std::vector<std::string>{"frame", "frame"}));
}

// The session swaps in its own generator for the update and locks its seed. The step ends with an
// error here, so the comparison also covers putting the engine's generator back on that path.
TEST_F(RollbackGameTest, SeedingDuringTheUpdateIsRefused) {
  Quiet("rollback_create_game", {CValue(1.0), CValue(false)});
  g_onStep = [] { CallBuiltin("random_set_seed", {CValue(3.0)}); };
  // Taken after the game is created, so only what the step itself does can show up as a
  // difference.
  RandomState before;
  Random_SaveState(&before);
  EXPECT_EQ(MessageOf([&] { Step(); }), "The random number seed is set to be read-only");
  // The engine's own generator is back after the step, untouched.
  RandomState after;
  Random_SaveState(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
}

// An update asks for room 1. The change has to happen inside the same step, before the session
// ends the frame, so the new room's start event belongs to that frame.
TEST_F(RollbackGameTest, ARoomChangeHappensBeforeTheFrameEnds) {
  Quiet("rollback_create_game", {CValue(1.0), CValue(false)});
  Step();  // running, frame 1
  CRoom* next = nullptr;
  // A value no session reports, since -1 already means that no frame is confirmed. If the switch
  // never ran, the check below would show -99.
  int32_t confirmedAtSwitch = -99;
  g_onSwitch = [&](int32_t room) {
    confirmedAtSwitch = RollbackSession_GetConfirmedFrame(Rollback_Globals.session);
    // NewRoom also replaces layer_, so the watcher on the next line lands in the new room's layer.
    next = NewRoom(room);
    Room_CreateLayerInstance(next, 0, 0, layer_, kWatcher);
  };
  g_onStep = [] { Run_NewRoom = 1; };
  log_.clear();
  const std::string out = Step();
  g_onStep = nullptr;
  ASSERT_NE(next, nullptr);
  EXPECT_NE(out.find("Success sync_on_frame: 1, change room to 1.\n"), std::string::npos) << out;
  // The session had ended one frame (0) when the room changed; this frame ends after it.
  EXPECT_EQ(confirmedAtSwitch, 0);
  // The confirmed frame was 0 after the first step and still 0 during the switch; only the end of
  // this frame moves it to 1.
  EXPECT_EQ(RollbackSession_GetConfirmedFrame(Rollback_Globals.session), 1);
  // The new room's watcher gets the start event with first_start off, because the game had already
  // started in the first room.
  EXPECT_EQ(log_, (std::vector<std::string>{"start:watcher:again"}));
  EXPECT_EQ(Room_Current(), next);
}

// Leaving stops the game at once but keeps the session until the next step, so a call made from
// within a frame does not destroy what is running it.
TEST_F(RollbackGameTest, LeavingResetsAtTheNextStep) {
  Quiet("rollback_create_game", {CValue(2.0)});
  Step();
  Quiet("rollback_leave_game", {});
  EXPECT_FALSE(Rollback_Globals.gameRunning);
  // Compares the whole output, so the step that resets must print nothing else.
  EXPECT_EQ(Step(), "Resetting the game state\n");
  EXPECT_EQ(Run_Hooks.replacementStep, nullptr);
  EXPECT_EQ(Rollback_Globals.session, nullptr);
  EXPECT_EQ(Rollback_Globals.sessionMode, ROLLBACK_MODE_NONE);
  EXPECT_FALSE(RandomSeedLocked);
  // The normal step runs again: the update's step group is reached without the session.
  int updates = 0;
  g_onStep = [&] { ++updates; };
  Step();
  // One update for one step. A sync test still in place would have run the code twice.
  EXPECT_EQ(updates, 1);
}

// The counter lives in the test, outside the saved game, so going back a frame does not undo it.
// Frame 1 runs once and sets v to 1. Frame 2 sets it to 2, is rolled back and run again, and sets
// it to 3. That is the pair "2.000000 3.000000" in the report.
TEST_F(RollbackGameTest, SyncTestCatchesStateOutsideTheSavedGame) {
  CInstance* w = Watcher();
  Quiet("rollback_create_game", {CValue(2.0)});
  double unsaved = 0;
  g_onStep = [&] { w->SetNamedReal("v", ++unsaved, RVALUE_FLAG_ALL_PROPERTIES); };
  EXPECT_EQ(Step().find("does not match"), std::string::npos);
  const std::string out = Step();
  EXPECT_NE(out.find("Checksum for frame 2 does not match saved ("), std::string::npos) << out;
  EXPECT_NE(out.find("============= Diff ============="), std::string::npos);
  EXPECT_NE(out.find("Instance 0 (watcher) diff in varMap.v: 2.000000 3.000000"), std::string::npos) << out;
  // Both states are printed, the saved one and the simulated one, so the heading has to turn up a
  // second time after the first match.
  const size_t summary = out.find("** state summary **");
  ASSERT_NE(summary, std::string::npos);
  EXPECT_NE(out.find("** state summary **", summary + 1), std::string::npos);
}

// Everything this update changes is in the saved game. From the second frame on each one is
// simulated twice, but the state is loaded in between, so x ends at 300; without that load it
// would reach 1 + 299 * 2 = 599.
TEST_F(RollbackGameTest, ACleanRoomRunsThreeHundredFramesWithoutAReport) {
  CInstance* w = Watcher();
  Watcher();
  Quiet("rollback_create_game", {CValue(2.0)});
  g_onStep = [&] {
    w->m_x += 1.0f;
    RValue* v = w->FindNamedVariable("v");
    // The default definition takes two bytes, so data[2] is the first byte after player 0's field.
    // Adding it makes the state depend on synchronised input too.
    w->SetNamedReal("v", (v ? RValue_GetReal(v) : 0.0) + RollbackInput.current.data[2], RVALUE_FLAG_ALL_PROPERTIES);
  };
  std::string out;
  for (int i = 0; i < 300; ++i) out += Step();
  EXPECT_EQ(out.find("does not match"), std::string::npos);
  EXPECT_EQ(out.find("Diff"), std::string::npos);
  EXPECT_EQ(Rollback_GetFrame(), 300);
  EXPECT_FLOAT_EQ(w->m_x, 300.0f);
}

}  // namespace rollback_game_test

namespace rollback_game_test {

// Follows one struct from the option through the session and back. It is refused before
// preferences are enabled, sent as player 0's default at creation, readable before the start, and
// refused again once the game runs.
TEST_F(RollbackGameTest, PreferencesTravelThroughTheSession) {
  CValue prefs;
  RValue_NewStruct(&prefs.v);
  prefs.v.obj->SetNamedReal("colour", 3, RVALUE_FLAG_ALL_PROPERTIES);
  EXPECT_EQ(Quiet("rollback_set_player_prefs", {prefs}),
            "rollback_use_player_prefs must be called before rollback_set_player_prefs.");
  Quiet("rollback_use_player_prefs", {prefs});
  Watcher();
  // Captures only the creation, whose text is checked. The watcher was made before it because the
  // preferences event, 1014, is delivered during this call.
  const std::string created = [&] {
    CConsoleCapture out(PlatformConsole::Output);
    CallBuiltin("rollback_create_game", {CValue(1.0), CValue(false)});
    return out.Text();
  }();
  EXPECT_NE(created.find("Preferences set for player 0.\n"), std::string::npos);
  EXPECT_EQ(log_, (std::vector<std::string>{"event:1014"}));
  // The gate waits for the start.
  Step();
  EXPECT_FALSE(Rollback_Globals.gameRunning);
  CValue back = CallBuiltin("rollback_get_player_prefs", {CValue(0.0)});
  ASSERT_EQ(RValue_Kind(&back.v), VALUE_OBJECT);
  EXPECT_EQ(RValue_GetReal(back.v.obj->FindNamedVariable("colour")), 3.0);
  // Player 1 is not in a single-player game; asking for its preferences gives undefined and no
  // error.
  CValue none = CallBuiltin("rollback_get_player_prefs", {CValue(1.0)});
  EXPECT_EQ(RValue_Kind(&none.v), VALUE_UNDEFINED);
  Quiet("rollback_start_game", {});
  Step();
  EXPECT_TRUE(Rollback_Globals.gameRunning);
  EXPECT_EQ(Quiet("rollback_set_player_prefs", {prefs}),
            "rollback_set_player_prefs has to be called before rollback_start_game.");
}

// The session takes at most 800 bytes of preferences, so 900 characters cannot fit. The option
// accepts them, and the failure appears only when creation hands them over.
TEST_F(RollbackGameTest, DefaultPreferencesTooLargeForTheSessionFailTheCreation) {
  Quiet("rollback_use_player_prefs", {CValue(std::string(900, 'x').c_str())});
  EXPECT_EQ(Quiet("rollback_create_game", {CValue(2.0)}),
            "rollback_create_game failed to set the default player preferences.");
}

// The search goes into nested structs but names the instance variable it began at: the bad
// reference sits in "target" and the warning says "memory".
TEST_F(RollbackGameTest, PersistentReferencesToAnotherRoomAreReported) {
  CInstance* w = Watcher();
  w->m_instanceFlags |= INSTANCE_PERSISTENT;
  CValue holder;
  RValue_NewStruct(&holder.v);
  RValue ref;
  RValue_InitRef(&ref, REFTYPE_INSTANCE, 4242);
  holder.v.obj->SetNamedValue("target", &ref, RVALUE_FLAG_ALL_PROPERTIES);
  w->SetNamedValue("memory", &holder.v, RVALUE_FLAG_ALL_PROPERTIES);
  // A reference to the instance itself does exist in the room. It must add no second warning,
  // which the last check confirms by searching on past the first.
  RValue own;
  RValue_InitRef(&own, REFTYPE_INSTANCE, w->m_id);
  w->SetNamedValue("me", &own, RVALUE_FLAG_ALL_PROPERTIES);
  Quiet("rollback_create_game", {CValue(1.0), CValue(false)});
  const std::string out = Step();
  const std::string warning = "Warning! Object referenced in variable 'memory' does not exist in the current room.";
  const size_t at = out.find(warning);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find("Warning! Object referenced", at + 1), std::string::npos);
}

}  // namespace rollback_game_test

namespace rollback_game_test {

// The bytes repeat every seven, so the packed block must come out smaller than 3000. Both buffers
// are allocated by the listener and go back through its own FreeBuffer.
TEST(RollbackListenerTest, CompressedStatesComeBackWhole) {
  std::vector<uint8_t> block(3000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i % 7);
  KvgSessionListener* listener = Rollback_Listener();
  uint8_t* packed = nullptr;
  int32_t packedSize = 0;
  ASSERT_TRUE(listener->CompressState(block.data(), 3000, &packed, &packedSize));
  EXPECT_LT(packedSize, 3000);
  uint8_t* back = nullptr;
  int32_t backSize = 0;
  ASSERT_TRUE(listener->DecompressState(packed, packedSize, &back, &backSize));
  EXPECT_EQ(std::vector<uint8_t>(back, back + backSize), block);
  listener->FreeBuffer(packed);
  listener->FreeBuffer(back);
  // A block that is no stream gives nothing.
  EXPECT_FALSE(listener->DecompressState(block.data(), 16, &back, &backSize));
  EXPECT_EQ(back, nullptr);
}

}  // namespace rollback_game_test

namespace rollback_game_test {

// At 60 frames per second a wait of 60 frames is 1,000,000 microseconds. The step at 999,999 must
// still hold both the update and the draw counter, and one microsecond more lets both go on.
TEST_F(RollbackGameTest, AWaitOfSixtyFramesHoldsTheGameOneSecond) {
  // Installed before the game is created, so the session and the wait read the same test clock
  // throughout.
  CVirtualClock clock(1000);
  CClock* previous = Platform_InstallClock(&clock);
  const double savedFps = GameClock_Main()->fps.load();
  GameClock_SetFPS(GameClock_Main(), 60.0);
  Quiet("rollback_create_game", {CValue(1.0), CValue(false)});
  // Gets the game running before the wait arrives and before the update counter is installed, so
  // this frame is not counted.
  Step();
  int updates = 0;
  g_onStep = [&] { ++updates; };
  SessionEvent wait;
  wait.code = 1005;
  wait.a = 60;
  Rollback_Listener()->OnEvent(wait);
  const int32_t draws = Frame_Timing.drawCounter;
  Step();
  clock.SleepMicros(999999);
  Step();
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(Frame_Timing.drawCounter, draws);
  clock.SleepMicros(1);
  Step();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(Frame_Timing.drawCounter, draws + 1);
  GameClock_SetFPS(GameClock_Main(), savedFps);
  // The clock is a local of this test, so the previous one has to be back before it goes out of
  // scope.
  Platform_InstallClock(previous);
}

}  // namespace rollback_game_test
