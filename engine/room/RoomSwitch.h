// Moving between rooms: ending the current room (its end events, holding its
// persistent instances), starting a room (built from its asset or revived
// when it was kept), and the room and game control built-ins that ask for
// either. Invariants: a room change is only ever acted on between steps; the
// new-room value reads -1 while end events run and gets its earlier value
// back after them; every room index from a script is checked before the
// running-room table is grown or read.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

class CInstance;

// Services of areas built after rooms; empty entries are skipped.
struct RoomSwitchHooks {
  void (*cameraMarkPersistent)(int32_t camera);  // the camera belongs to a kept room
  void (*camerasFreeUnkept)();
  void (*camerasRoomStart)();
  void (*particlesRoomEnd)();
  void (*particlesRoomStart)();
  void (*effectsBroadcast)(const char* message);  // "room_start", "room_end"
  void (*legacyEffectsClear)();
  void (*inputClear)();
  void (*virtualKeysDeleteAll)();
  void (*physicsFree)(CInstance* instance);
  void (*updateRenderSize)();
  // The debugger's log (type 2); null: nothing is logged.
  void (*debugLog)(const char* text);
};
extern RoomSwitchHooks RoomSwitch_Hooks;

void Room_End(bool gameEnd);
void Room_Start(int32_t index, bool gameStart);
void Room_Switch(int32_t index);
// Game end: frees every running room; none is current afterwards.
void Room_FreeRunning();

// room_goto and its relatives: records the target in the new-room value
// (ignored while the game ends; an index without a room ends the game).
void Room_RequestChange(int32_t index);

// game_end and game_restart as compiled scripts call them directly.
void game_end_direct(int32_t argc, RValue* args);
void game_restart_direct();

// Installs the bodies of the room and game control built-ins of the Game
// group; base registers the group itself.
void RoomControl_BindBuiltins();
