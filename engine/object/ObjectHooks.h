// What objects, dispatch and the instance lifecycle need of areas built
// later (networking's rollback layer, particles, audio), and the room
// services they reach through Room_Hooks.
// Invariant: an empty entry answers as if that area were absent: no
// rollback game, nothing to move, nothing to tick.
#pragma once

#include <cstdint>

#include "engine/script/RoomHooks.h"

struct ObjectHooks {
  // Rollback: whether changes to managed instances are forbidden at this
  // moment (with the reason text), whether a rollback game is active,
  // whether destroying a managed instance only soft-destroys it (sync
  // tests), and the game's current frame.
  bool (*rollbackForbidsChanges)(const char** reason);
  bool (*rollbackActive)();
  bool (*rollbackDefersDestroy)();
  int64_t (*rollbackFrame)();
  // Moves a particle system to a layer at its new depth.
  void (*particleDepthApply)(int32_t system);
  // The audio engine's lighter per-step work.
  void (*audioSubTick)();
  // Activates the deactivated instance when it lies inside (or outside)
  // the region set by instance_activate_region; empty: the bounding-box test.
  void (*activateInRegion)(CInstance* instance);
  // Whether the instance's shape contains the point (the precise test of
  // the collision area); empty: no instance contains any point.
  bool (*collisionPoint)(CInstance* instance, float x, float y);
};
extern ObjectHooks Object_Hooks;

// The current room's fields; false without a room.
bool ObjectRoom_Current(RoomFields* out);
// The pending room transition (-1: none).
int32_t ObjectRoom_NewRoom();
bool ObjectRoom_IsPersistent();

bool Rollback_ForbidsChanges(const char** reason);
bool Rollback_IsGameActive();
bool Rollback_DefersDestroy();
