// The rollback built-ins ("Multiplayer.." group) and the six rollback
// variables. Only single-player and sync-test games can be made here;
// multiplayer is refused and joining only warns.
// Invariant: the option built-ins change nothing once a game is created
// (except the few that never refuse); session answers become script errors
// only in rollback_create_game and rollback_set_player_prefs.
#include "engine/net/rollback/RollbackBuiltins.h"

#include <string>

#include "engine/net/rollback/RollbackGame.h"
#include "engine/net/rollback/RollbackInput.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectType.h"
#include "engine/platform/Console.h"
#include "engine/run/CommandLine.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Random.h"
#include "engine/value/Variable.h"

namespace {

constexpr const char* kRollbackGameName = "synctest";

// The one shared state of all the built-ins and variables below; calls take effect in script order
// through its flags.
RollbackGlobals& RbG() { return Rollback_Globals; }

// Returns true after raising the error, and the caller must then return without changing anything.
// The flag it tests is set by RollbackModeOn, so joining closes these options as well as creating
// does.
bool RollbackRefusedAfterCreation(const char* name) {
  if (!RbG().gameCreated) return false;
  Error_Raise("%s must be called before rollback_create_game and rollback_join_game.", name);
  return true;
}

// rollback_create_game refuses multiplayer before it stores the mode, so a game started there in
// single-player or sync-test mode never counts as waiting.
bool RollbackWaitingForConnection() { return RbG().sessionMode == ROLLBACK_MODE_MULTIPLAYER && !RbG().connected; }

// A command-line value "key=value": the first argument from the second on
// that begins with the key and holds a "=".
std::string RollbackCommandLineValue(const char* key) {
  const size_t n = std::char_traits<char>::length(key);
  for (int32_t i = 1; i < CommandLine_ParameterCount(); ++i) {
    const char* arg = CommandLine_Parameter(i);
    if (arg == nullptr || std::char_traits<char>::compare(arg, key, n) != 0) continue;
    // The value is everything after the first "=", so "api_env=a=b" gives "a=b". An argument
    // without one is passed over and the search goes on. A missing key and an empty value both
    // give an empty string, which callers treat as not set.
    if (const char* eq = std::char_traits<char>::find(arg, std::char_traits<char>::length(arg), '='))
      return std::string(eq + 1);
  }
  return std::string();
}

// The rollback flag, the managed mask, game created and the seed lock.
void RollbackModeOn() {
  // Both rollback_create_game and rollback_join_game run this first, before any of their own
  // checks, so options guarded by gameCreated are closed from then on whatever the outcome.
  Rollback_EnableManaged();
  RbG().gameCreated = true;
  RandomSeedLocked = true;
}

// The avatar: a 64 x 64 sprite of a filled circle in the drawing colour,
// drawn on a surface. -1 (and no sprite left behind) when this build cannot
// draw one.
int32_t RollbackMakeAvatar() {
  const int32_t sprite = Sprite_NewEmpty();
  // The fill is tested first, so the frame count is read only after a fill that succeeded. On
  // failure the new sprite is given back, and -1 becomes the entry's avatarSprite.
  if (Sprite_FillWithCircle(sprite) < 0 || Sprite_Get(sprite)->frameCount <= 0) {
    Sprite_GiveBack(sprite);
    return -1;
  }
  return sprite;
}

void RollbackMakeEntry(int32_t index, bool guest) {
  // Indexing creates the entry when the player has none yet; rollback_get_info later looks it up
  // by the same zero-based index.
  RollbackPlayerEntry& e = RbG().players[index];
  e.name = "player " + std::to_string(index);
  e.avatarUrl.clear();
  e.userId.clear();
  e.status = "JOINED";
  e.guest = guest;
  e.avatarSprite = RollbackMakeAvatar();
}

// Makes RollbackStep the step hook and sets how destroys are handled: deferred in a sync test, not
// deferred in single player.
void RollbackInstallStep(bool deferDestroy) {
  DoAStep_SetHook(&RollbackStep);
  Rollback_SetDeferredDestroy(deferDestroy);
}

// Gets the one session object ready for a new game: it is created and initialised the first time,
// then closed and reused. The caller must follow with one of the session's start calls before
// registering players.
void RollbackStartSession() {
  RollbackGlobals& g = RbG();
  if (g.session == nullptr) {
    g.session = new RollbackSession();
    RollbackSession_Init(g.session);
  } else {
    RollbackSession_Close(g.session);
  }
  // The simulation draws from its own generator, seeded afresh.
  RandomState engine;
  // The engine's generator is borrowed to build the simulation's starting state: save it, seed
  // with 0, keep that state, put the saved one back. Each game's simulation thus starts from the
  // same state, and without the restore the engine's own random sequence would restart from seed
  // 0.
  Random_SaveState(&engine);
  Random_Seed(0);
  Random_SaveState(&g.simulationRandom);
  Random_RestoreState(&engine);
}

// The console gets the text in any case, RollbackNotify only when displayEvents is on.
// rollback_display_events must therefore be called before rollback_create_game for its start
// message to be passed on.
void RollbackAnnounce(const char* text) {
  Platform_ConsolePrintf(PlatformConsole::Output, "%s\n", text);
  if (RbG().displayEvents) RollbackNotify(text);
}

// ---- options ---------------------------------------------------------------------------------

void F_RollbackUseManualStart(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  if (RollbackRefusedAfterCreation("rollback_use_manual_start")) return;
  // Handed to the session when rollback_create_game starts it, so setting it later would have no
  // effect on that game; hence the refusal above.
  RbG().manualStart = true;
}

void F_RollbackUseLateJoin(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  if (RollbackRefusedAfterCreation("rollback_use_late_join")) return;
  RbG().lateJoin = true;
}

void F_RollbackChat(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (RollbackWaitingForConnection()) {
    Error_Raise(
        "Could not call rollback_chat before fully connected to the game. Try waiting for the rollback_game_info "
        "event.");
    return;
  }
  // No session of this build delivers chat; the arguments are read all the same.
  if (argc > 0) ZqrGS(args, 0);
  if (argc > 1) ZqrGI32(args, 1);
}

void F_RollbackUsePlayerPrefs(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (RollbackRefusedAfterCreation("rollback_use_player_prefs")) return;
  RbG().prefsEnabled = true;
  // The packed defaults are kept until rollback_create_game gives them to each player it
  // registers. Without an argument preferences are switched on but the defaults stay as they were.
  if (argc > 0) Rollback_PackPrefs(&args[0], &RbG().defaultPrefs);
}

void F_RollbackSetPlayerPrefs(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RollbackGlobals& g = RbG();
  if (!g.prefsEnabled) {
    Error_Raise("rollback_use_player_prefs must be called before rollback_set_player_prefs.");
    return;
  }
  // Preferences may still change between creating and starting the game, but not once it runs.
  if (g.gameRunning) {
    Error_Raise("rollback_set_player_prefs has to be called before rollback_start_game.");
    return;
  }
  if (argc < 1) return;
  RollbackPrefsRecord record;
  Rollback_PackPrefs(&args[0], &record);
  // The record has two possible destinations. With a usable session it goes straight there;
  // otherwise it replaces the defaults, which rollback_create_game applies later.
  if (g.session != nullptr && !RollbackWaitingForConnection()) {
    if (RollbackSession_SetPlayerPrefs(g.session, record.data, record.size) != ROLLBACK_OK)
      Error_Raise("rollback_set_player_prefs failed to set the preferences.");
    return;
  }
  g.defaultPrefs = record;
}

void F_RollbackGetPlayerPrefs(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RollbackGlobals& g = RbG();
  if (!g.prefsEnabled) {
    Error_Raise("rollback_use_player_prefs must be called before rollback_get_player_prefs.");
    return;
  }
  // Without an argument the local player is meant.
  const int32_t player = argc > 0 ? ZqrGI32(args, 0) : g.localPlayer;
  RValue_Free(result);
  // While a multiplayer connection is pending, the local player's answer comes from the defaults,
  // the same place rollback_set_player_prefs writes to in that state. Other players are looked up
  // in playerPrefs.
  if (RollbackWaitingForConnection() && player == g.localPlayer && g.defaultPrefs.present) {
    Rollback_UnpackPrefs(g.defaultPrefs, result);
    return;
  }
  auto it = g.playerPrefs.find(player);
  if (it == g.playerPrefs.end()) {
    // A player with no stored preferences gives undefined rather than an error.
    RValue_InitUndefined(result);
    return;
  }
  Rollback_UnpackPrefs(it->second, result);
}

void F_RollbackDefinePlayer(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1) return;
  RollbackGlobals& g = RbG();
  const int32_t object = ZqrGI32(args, 0);
  // Naming the same object again after creation is accepted; only a change of object is refused.
  if (g.gameCreated && object != g.playerObject) {
    Error_Raise("rollback_define_player must be called before rollback_create_game and rollback_join_game.");
    return;
  }
  // The layer is optional: with anything but a string as the second argument, the previous layer
  // stays.
  if (argc > 1 && RValue_Kind(&args[1]) == VALUE_STRING) g.playerLayer = ZqrGS(args, 1);
  g.playerObject = object;
}

void F_RollbackDefineInput(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (RollbackRefusedAfterCreation("rollback_define_input")) return;
  if (argc < 1) return;
  // The kind is tested before obj is read, because obj is meaningful only for an object value.
  if (RValue_Kind(&args[0]) != VALUE_OBJECT || args[0].obj == nullptr) {
    Error_Raise("Empty input definition.");
    return;
  }
  RollbackInput_Define(args[0].obj);
}

void F_RollbackDefineMockInput(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Mock definitions follow the same rule as the real one: they are closed once a game is created.
  if (RollbackRefusedAfterCreation("rollback_define_mock_input")) return;
  if (argc < 2) return;
  const int32_t player = ZqrGI32(args, 0);
  if (RValue_Kind(&args[1]) != VALUE_OBJECT || args[1].obj == nullptr) {
    Error_Raise("Empty mock input definition for player_id %d.", player);
    return;
  }
  RollbackInput_DefineMock(player, args[1].obj);
}

void F_RollbackDefineInputFrameDelay(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1) return;
  // No creation check here: the delay may be changed at any time, and an existing session is told
  // at once.
  RbG().inputFrameDelay = ZqrGI32(args, 0);
  if (RbG().session != nullptr) RollbackSession_SetInputFrameDelay(RbG().session, RbG().inputFrameDelay);
}

void F_RollbackDefineExtraNetworkLatency(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1) return;
  // Like the input delay, this stays open after creation and is passed to a session that already
  // exists.
  RbG().extraLatency = ZqrGI32(args, 0);
  if (RbG().session != nullptr) RollbackSession_SetExtraNetworkLatency(RbG().session, RbG().extraLatency);
}

// ---- the game ------------------------------------------------------------------------------------

void F_RollbackCreateGame(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  // Works in a fixed order: switch the mode on, read the overrides and arguments, settle the mode,
  // prepare the session, start it, install the step hook, then register the players with their
  // preferences. An error stops at that point; earlier steps are not undone here.
  RollbackGlobals& g = RbG();
  RollbackModeOn();
  // Only a warning: creation goes on from an unmanaged instance too.
  if (Instance_IsInstance(self) && !(self->m_instanceFlags & INSTANCE_MANAGED))
    Platform_ConsoleWrite(PlatformConsole::Output,
                          "Warning: Function rollback_create_game is called from an unmanaged instance.\n");
  RollbackCommandLineValue("game");
  RollbackCommandLineValue("track");
  const std::string api = RollbackCommandLineValue("api_env");
  const std::string frontend = RollbackCommandLineValue("frontend_env");
  // The overrides replace the stored hosts only when present, so a game created without them keeps
  // the earlier values.
  if (!api.empty()) g.apiHost = api;
  if (!frontend.empty()) g.frontendHost = frontend;
  g.playerCount = argc > 0 ? ZqrGI32(args, 0) : 0;
  if (g.playerCount < 1 || g.playerCount > 4) {
    Error_Raise("rollback_create_game, number of players set to %d but must be in the range 1 to 4.", g.playerCount);
    return;
  }
  // Sync test is the default. A false second argument asks for a real game, whose kind follows
  // from the player count: (2) gives a sync test for two, (1, false) single player, and (2, false)
  // multiplayer, which is refused just below.
  int32_t mode = ROLLBACK_MODE_SYNCTEST;
  if (argc >= 2 && !ZqrGB(args, 1)) mode = g.playerCount == 1 ? ROLLBACK_MODE_SINGLE : ROLLBACK_MODE_MULTIPLAYER;
  if (argc >= 3) ZqrGS(args, 2);
  if (mode == ROLLBACK_MODE_MULTIPLAYER) {
    // Returning here leaves sessionMode and the session as they were, since both are touched only
    // further down.
    Error_Raise("rollback_create_game: multiplayer rollback games are supported only on another export target.");
    return;
  }
  // Must come before the session starts, because the sync test is given the input size taken from
  // this definition.
  if (RollbackInput.definition.empty()) RollbackInput_DefineDefault();
  g.sessionMode = mode;
  RollbackStartSession();
  if (mode == ROLLBACK_MODE_SYNCTEST) {
    RollbackAnnounce("Starting in local synctest mode, all events will fire twice.");
    // The input size, manual start and preferences are fixed for the session at this call, which
    // is why their built-ins refuse to run once a game is created.
    RollbackSession_StartSyncTest(g.session, Rollback_Listener(), kRollbackGameName, g.playerCount,
                                  RollbackInput_GetSize(), g.manualStart, g.prefsEnabled);
    // Passes on a choice made before the session existed; later calls of rollback_use_random_input
    // reach the session directly.
    RollbackSession_SetRandomInput(g.session, g.randomInput);
    RollbackInstallStep(true);
    g.localPlayer = 0;
    for (int32_t i = 0; i < g.playerCount; ++i) {
      // Player 0 is the local user and all others are guests.
      RollbackMakeEntry(i, i > 0);
      int32_t handle = 0;
      // The record numbers players from 1 while the entries count from 0: index 0 is registered as
      // {0, 1}, index 1 as {1, 2}, index 2 as {1, 3}.
      RollbackSession_RegisterPlayer(g.session, RollbackPlayerRecord{i > 0 ? 1 : 0, i + 1}, &handle);
      // Preferences are set by index, after that player has been registered. A failure ends the
      // loop, so later players get no entry and are not registered.
      if (g.defaultPrefs.present &&
          RollbackSession_SetPlayerPrefsFor(g.session, g.defaultPrefs.data, g.defaultPrefs.size, i) != ROLLBACK_OK) {
        Error_Raise("rollback_create_game failed to set the default player preferences.");
        return;
      }
    }
    return;
  }
  // The same steps as the sync test for exactly one player, without input size or random input,
  // and with destroys not deferred.
  RollbackAnnounce("Starting in single player mode.");
  RollbackSession_StartSinglePlayer(g.session, Rollback_Listener(), g.manualStart, g.prefsEnabled);
  RollbackInstallStep(false);
  g.localPlayer = 0;
  RollbackMakeEntry(0, false);
  int32_t handle = 0;
  RollbackSession_RegisterPlayer(g.session, RollbackPlayerRecord{0, 1}, &handle);
  // No index is given here, unlike in the sync test: the one player is the local one.
  if (g.defaultPrefs.present &&
      RollbackSession_SetPlayerPrefs(g.session, g.defaultPrefs.data, g.defaultPrefs.size) != ROLLBACK_OK)
    Error_Raise("rollback_create_game failed to set the default player preferences.");
}

void F_RollbackJoinGame(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // The managed mode and the lock on the options take effect even though the result is false.
  RollbackModeOn();
  Platform_ConsoleWrite(PlatformConsole::Output,
                        "Warning: rollback_join_game: multiplayer games can be joined only on another export "
                        "target.\n");
  RValue_Free(result);
  RValue_InitBool(result, 0);
}

void F_RollbackStartGame(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  // Does nothing without a session or when the game already runs, so a repeated call is harmless.
  if (RbG().session != nullptr && !RbG().gameRunning) RollbackSession_StartGame(RbG().session);
}

void F_RollbackLeaveGame(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  // Both switches are turned off before RollbackLeave runs, so that call already sees the managed
  // mode off.
  RbG().managedMode = false;
  Rollback_SetActive(false);
  RollbackLeave();
}

// The player index: argument 0, else self's player_id.
bool RollbackPlayerArg(CInstance* self, int32_t argc, RValue* args, const char* builtin, int32_t* player) {
  // An explicit argument wins over the instance's own player_id. On false the error has already
  // been raised and *player is untouched, so the caller must return at once.
  if (argc > 0) {
    *player = ZqrGI32(args, 0);
    return true;
  }
  RValue* v = self != nullptr ? self->FindNamedVariable("player_id") : nullptr;
  if (v == nullptr || RValue_Kind(v) == VALUE_UNSET) {
    Error_Raise("Could not find player_id on this instance, you need to pass it in to %s().", builtin);
    return false;
  }
  *player = Script_TruncateToInt32(RValue_Kind(v) == VALUE_REAL ? v->real : RValue_GetReal(v));
  return true;
}

void F_RollbackGetInput(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  // Reading input is an error until the game runs, not merely until it is created; with manual
  // start those two moments can differ.
  if (!RbG().gameRunning) {
    Error_Raise("Do not read player input before the game has started. Call to rollback_get_input().");
    return;
  }
  int32_t player = 0;
  if (!RollbackPlayerArg(self, argc, args, "rollback_get_input", &player)) return;
  // Filled apart from result, then handed over by plain assignment. Ownership moves with it, so
  // value must not be freed afterwards.
  RValue value;
  RollbackInput_GetStruct(&value, player, RbG().sessionMode == ROLLBACK_MODE_SYNCTEST);
  RValue_Free(result);
  *result = value;
}

void F_RollbackGetInfo(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  RollbackGlobals& g = RbG();
  if (!g.gameRunning) {
    Error_Raise("Do not read player info before the game has started. Call to rollback_get_info().");
    return;
  }
  int32_t player = 0;
  if (!RollbackPlayerArg(self, argc, args, "rollback_get_info", &player)) return;
  RValue value;
  // The struct exists before the player is checked, so each error path below has to free it. The
  // old result is released only when the struct is complete, which leaves it unchanged after an
  // error.
  ZqrObjectBase* s = Rollback_NewStruct(&value);
  const uint32_t all = RVALUE_FLAG_ALL_PROPERTIES;
  // Valid indexes run from 0 to playerCount - 1: in a game for two, 2 is already out of range.
  if (player < 0 || player >= g.playerCount) {
    RValue_Free(&value);
    Error_Raise("Info player_id %d is out of range.", player);
    return;
  }
  // find, not indexing, so that asking about a player never creates an entry. A missing entry is
  // filled in with local defaults for one player or a sync test, and is an error otherwise.
  auto it = g.players.find(player);
  if (it != g.players.end()) {
    const RollbackPlayerEntry& e = it->second;
    s->SetNamedString("player_name", e.name.c_str(), all);
    s->SetNamedString("player_avatar_url", e.avatarUrl.c_str(), all);
    s->SetNamedReal("player_avatar_sprite", e.avatarSprite, all);
    s->SetNamedString("player_type", e.guest ? "Guest" : "User", all);
    s->SetNamedString("player_user_id", e.userId.c_str(), all);
  } else if (g.playerCount == 1 || g.sessionMode == ROLLBACK_MODE_SYNCTEST) {
    // Without an entry the player is shown as a guest.
    s->SetNamedString("player_name", ("local player " + std::to_string(player)).c_str(), all);
    s->SetNamedString("player_avatar_url", "", all);
    s->SetNamedReal("player_avatar_sprite", -1, all);
    s->SetNamedString("player_type", "Guest", all);
    s->SetNamedString("player_user_id", "", all);
  } else {
    RValue_Free(&value);
    Error_Raise("Failed to get user info for player_id %d.", player);
    return;
  }
  RValue_Free(result);
  *result = value;
}

void F_RollbackUseRandomInput(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1) return;
  // Stored for the next rollback_create_game and also passed to a session that already exists.
  RbG().randomInput = ZqrGB(args, 0);
  if (RbG().session != nullptr) RollbackSession_SetRandomInput(RbG().session, RbG().randomInput);
}

void F_RollbackDisplayEvents(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Without an argument this turns the display on.
  RbG().displayEvents = argc > 0 ? ZqrGB(args, 0) : true;
}

void F_RollbackSyncOnFrame(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // Without a session the result is false and no session call is made.
  const bool ok = RbG().session != nullptr && RollbackSession_SyncOnFrame(RbG().session, 0) == ROLLBACK_OK;
  RValue_Free(result);
  RValue_InitBool(result, ok ? 1 : 0);
}

// Ties each script name to its function. The functions do not rely on the number at the end of an
// entry for their arguments: those that read any test argc first, and rollback_create_game takes
// up to three.
const BuiltinListEntry kMultiplayerGroup[] = {
    {"rollback_use_manual_start", &F_RollbackUseManualStart, 0},
    {"rollback_use_late_join", &F_RollbackUseLateJoin, 0},
    {"rollback_chat", &F_RollbackChat, 2},
    {"rollback_use_player_prefs", &F_RollbackUsePlayerPrefs, 1},
    {"rollback_set_player_prefs", &F_RollbackSetPlayerPrefs, 1},
    {"rollback_get_player_prefs", &F_RollbackGetPlayerPrefs, 1},
    {"rollback_define_player", &F_RollbackDefinePlayer, 1},
    {"rollback_define_input", &F_RollbackDefineInput, 1},
    {"rollback_define_mock_input", &F_RollbackDefineMockInput, 1},
    {"rollback_define_input_frame_delay", &F_RollbackDefineInputFrameDelay, 1},
    {"rollback_define_extra_network_latency", &F_RollbackDefineExtraNetworkLatency, 1},
    {"rollback_create_game", &F_RollbackCreateGame, 1},
    {"rollback_join_game", &F_RollbackJoinGame, 1},
    {"rollback_start_game", &F_RollbackStartGame, 1},
    {"rollback_leave_game", &F_RollbackLeaveGame, 1},
    {"rollback_get_input", &F_RollbackGetInput, 1},
    {"rollback_get_info", &F_RollbackGetInfo, 1},
    {"rollback_use_random_input", &F_RollbackUseRandomInput, 1},
    {"rollback_display_events", &F_RollbackDisplayEvents, 1},
    {"rollback_sync_on_frame", &F_RollbackSyncOnFrame, 1},
};

// ---- variables --------------------------------------------------------------------------------------

bool RollbackVarCurrentFrame(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_InitInt64(out, Rollback_GetFrame());
  return true;
}

bool RollbackVarConfirmedFrame(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  // -1 stands for no session, so scripts can read the variable before a game exists.
  RValue_InitInt64(out, RbG().session != nullptr ? RollbackSession_GetConfirmedFrame(RbG().session) : -1);
  return true;
}

bool RollbackVarEventId(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_InitInt64(out, RbG().eventId);
  return true;
}

bool RollbackVarEventParam(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  out->flags = 0;
  // Outside an event that carries data there is no object, and the variable reads as undefined.
  if (RbG().eventParam != nullptr)
    RValue_InitObject(out, RbG().eventParam);
  else
    RValue_InitUndefined(out);
  return true;
}

bool RollbackVarGameRunning(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_InitBool(out, RbG().gameRunning ? 1 : 0);
  return true;
}

bool RollbackVarApiServer(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  // Looked up on each read, so the command line wins over the stored host even before
  // rollback_create_game has copied it there.
  const std::string api = RollbackCommandLineValue("api_env");
  RValue_InitString(out, ("https://" + (api.empty() ? RbG().apiHost : api)).c_str());
  return true;
}

}  // namespace

// Makes the functions known to scripts; the variables are registered separately below.
void Rollback_RegisterBuiltins() { BuiltinGroup_RegisterList(kMultiplayerGroup); }

void Rollback_RegisterVariables() {
  // Each variable is tied to a function that works out its value when read, so scripts see the
  // current state without anything being updated here.
  BuiltinVariable_Register("rollback_current_frame", &RollbackVarCurrentFrame, nullptr, false);
  BuiltinVariable_Register("rollback_confirmed_frame", &RollbackVarConfirmedFrame, nullptr, false);
  BuiltinVariable_Register("rollback_event_id", &RollbackVarEventId, nullptr, false);
  BuiltinVariable_Register("rollback_event_param", &RollbackVarEventParam, nullptr, false);
  BuiltinVariable_Register("rollback_game_running", &RollbackVarGameRunning, nullptr, false);
  BuiltinVariable_Register("rollback_api_server", &RollbackVarApiServer, nullptr, false);
}
