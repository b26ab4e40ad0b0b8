// The room and game control built-ins of the Game group. None of them acts
// at once: they write the new-room value (or the timer period, or sleep),
// and the frame loop acts on a requested change after the step.
// Invariant: a room index read from a script is checked against the room
// table before anything is asked of the room.
#include <string>

#include "engine/platform/Clock.h"
#include "engine/room/Room.h"
#include "engine/room/RoomSwitch.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/RunConsole.h"
#include "engine/run/Runner.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/CodeEntriesError.h"

namespace {

// The same tag is used for reading room arguments and for building the room references handed back
// to scripts, so the two agree.
constexpr uint32_t kRoomRef = REFTYPE_ASSET_BASE | ASSET_ROOM;
// A sleep never holds the main thread longer than this.
constexpr int64_t kLongestSleepMicros = 3000000;

// The two end values share Run_NewRoom with ordinary room indices. A pending end therefore has to
// be asked for before the variable is written again, or a later room_goto in the same step would
// cancel it.
bool GameEnding() { return Run_NewRoom == ROOM_END_GAME || Run_NewRoom == ROOM_ABORT_GAME; }

// The error is shown and the game ends.
void EndWithError(const char* text) {
  // Run_NewRoom is written directly here, not through Room_RequestChange. From then on
  // GameEnding() holds and further change requests are refused.
  Error_Show(text, false);
  Run_NewRoom = ROOM_ABORT_GAME;
}

// Narrowing through uint32_t keeps negative indices: 0xFFFFFFFF comes out as -1. No range check is
// made here.
int32_t RoomArg(RValue* args, int32_t n) {
  return int32_t(uint32_t(ZqrGRefIndex(args, n, kRoomRef, false)));
}

// Scripts get a room reference for a found neighbour, but the plain real -1 when there is none, so
// the result's type differs between the two cases.
void SetRoomOrNone(RValue* result, int32_t room) {
  RValue_Free(result);
  if (room < 0)
    RValue_InitReal(result, -1.0);
  else
    RValue_InitRef(result, kRoomRef, room);
}

void F_RoomGoto(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  Room_RequestChange(RoomArg(args, 0));
}

void F_RoomGotoPrevious(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  // The start of the order is tested before the neighbour is looked up, so this case ends the game
  // with its own message and makes no change request.
  if (Room_CurrentIndex() == RoomOrder_First()) {
    EndWithError("Moving to previous room before the first room.");
    return;
  }
  Room_RequestChange(RoomOrder_Previous(Room_CurrentIndex()));
}

void F_RoomGotoNext(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  if (Room_CurrentIndex() == RoomOrder_Last()) {
    EndWithError("Moving to next room after the last room.");
    return;
  }
  Room_RequestChange(RoomOrder_Next(Room_CurrentIndex()));
}

void F_RoomPrevious(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  SetRoomOrNone(result, RoomOrder_Previous(RoomArg(args, 0)));
}

void F_RoomNext(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  SetRoomOrNone(result, RoomOrder_Next(RoomArg(args, 0)));
}

// A restart is an ordinary request for the current index, so it is refused as well once the game
// is ending.
void F_RoomRestart(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Room_RequestChange(Room_CurrentIndex()); }

void F_GameEnd(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) { game_end_direct(argc, args); }

void F_GameRestart(RValue*, CInstance*, CInstance*, int32_t, RValue*) { game_restart_direct(); }

void F_Sleep(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const double milliseconds = ZqrGF(args, 0);
  // Written as a negated comparison so that NaN is turned away together with zero and negative
  // times.
  if (!(milliseconds > 0.0)) return;
  const double micros = milliseconds * 1000.0;
  // The limit is compared as a double before the cast, because converting a huge or infinite value
  // to int64_t is undefined. 2.5 ms gives 2500 microseconds, while 5000 ms is cut to 3000000.
  Platform_ClockSleep(micros >= double(kLongestSleepMicros) ? kLongestSleepMicros : int64_t(micros));
}

void F_SchedulerResolutionGet(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Free(result);
  RValue_InitReal(result, double(Timer_GetResolution()));
}

void F_SchedulerResolutionSet(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  Timer_SetResolution(ZqrGI32(args, 0));
}

}  // namespace

// Without an argument the exit code keeps its earlier value. A second call may still change the
// code and print the line again, but it makes no second end request.
void game_end_direct(int32_t argc, RValue* args) {
  if (argc > 0) Runner_ExitCode = ZqrGI32(args, 0);
  if (!Game_IsEnding()) Game_RequestEnd();
  OutputConsole->Output("###game_end###%d\n", Runner_ExitCode);
}

void game_restart_direct() { Game_RequestRestart(); }

void Room_RequestChange(int32_t index) {
  if (GameEnding()) {
    DebugConsole->Output("Unable to change room when exiting the game\n");
    return;
  }
  // Reached only when no end is pending, so a refused request leaves transitionKind as it was.
  BuiltinVars.transitionKind = 0;
  Run_NewRoom = index;
  // The index is stored first and checked afterwards. For an unknown room EndWithError then
  // overwrites it with ROOM_ABORT_GAME, so the bad index does not stay in Run_NewRoom.
  if (!Room_Exists(index)) EndWithError(("Unexisting room number: " + std::to_string(index)).c_str());
}

void RoomControl_BindBuiltins() {
  struct Binding {
    const char* name;
    NativeFunction function;
  };
  static const Binding kBindings[] = {
      {"room_goto", &F_RoomGoto},
      {"room_goto_previous", &F_RoomGotoPrevious},
      {"room_goto_next", &F_RoomGotoNext},
      {"room_previous", &F_RoomPrevious},
      {"room_next", &F_RoomNext},
      {"room_restart", &F_RoomRestart},
      {"game_end", &F_GameEnd},
      {"game_restart", &F_GameRestart},
      {"sleep", &F_Sleep},
      {"scheduler_resolution_set", &F_SchedulerResolutionSet},
      {"scheduler_resolution_get", &F_SchedulerResolutionGet},
  };
  for (const Binding& b : kBindings) BuiltinFunction_Replace(b.name, b.function);
}
