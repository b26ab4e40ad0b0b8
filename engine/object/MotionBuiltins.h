// The motion built-ins of the Game group: motion commands, path following
// and motion planning. Their order lives in GameGroup.cpp; these are the
// bodies it binds.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

#define MOTION_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

// Motion commands (MotionCommands.cpp).
MOTION_BUILTIN(F_MoveRandom);
MOTION_BUILTIN(F_MoveSnap);
MOTION_BUILTIN(F_MoveTowardsPoint);
MOTION_BUILTIN(F_MoveContactSolid);
MOTION_BUILTIN(F_MoveContactAll);
MOTION_BUILTIN(F_MoveOutsideSolid);
MOTION_BUILTIN(F_MoveOutsideAll);
MOTION_BUILTIN(F_MoveAndCollide);
MOTION_BUILTIN(F_MoveBounceSolid);
MOTION_BUILTIN(F_MoveBounceAll);
MOTION_BUILTIN(F_MoveWrap);
MOTION_BUILTIN(F_MotionSet);
MOTION_BUILTIN(F_MotionAdd);
MOTION_BUILTIN(F_DistanceToPoint);
MOTION_BUILTIN(F_DistanceToObject);

// Motion planning (MotionPlanning.cpp).
MOTION_BUILTIN(F_MpLinearStep);
MOTION_BUILTIN(F_MpLinearPath);
MOTION_BUILTIN(F_MpLinearStepObject);
MOTION_BUILTIN(F_MpLinearPathObject);
MOTION_BUILTIN(F_MpPotentialSettings);
MOTION_BUILTIN(F_MpPotentialStep);
MOTION_BUILTIN(F_MpPotentialPath);
MOTION_BUILTIN(F_MpPotentialStepObject);
MOTION_BUILTIN(F_MpPotentialPathObject);
MOTION_BUILTIN(F_MpGridCreate);
MOTION_BUILTIN(F_MpGridDestroy);
MOTION_BUILTIN(F_MpGridClearAll);
MOTION_BUILTIN(F_MpGridClearCell);
MOTION_BUILTIN(F_MpGridClearRectangle);
MOTION_BUILTIN(F_MpGridAddCell);
MOTION_BUILTIN(F_MpGridGetCell);
MOTION_BUILTIN(F_MpGridAddRectangle);
MOTION_BUILTIN(F_MpGridAddInstances);
MOTION_BUILTIN(F_MpGridPath);
MOTION_BUILTIN(F_MpGridDraw);
MOTION_BUILTIN(F_MpGridToDsGrid);

#undef MOTION_BUILTIN

// The instance operations behind the commands. Each requires an instance.
void Instance_MoveContact(CInstance* self, float direction, float maxdist, bool all);
void Instance_MoveOutside(CInstance* self, float direction, float maxdist, bool all);
void Instance_MoveBounce(CInstance* self, bool advanced, bool all);
