// The collision, place, position and geometry built-ins of the game group.
// Invariant: each reads its arguments, resolves the target value and hands
// the work to the query layer; none keeps state between calls.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

#define COLLISION_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
COLLISION_BUILTIN(F_CollisionPoint);
COLLISION_BUILTIN(F_CollisionPointList);
COLLISION_BUILTIN(F_CollisionRectangle);
COLLISION_BUILTIN(F_CollisionRectangleList);
COLLISION_BUILTIN(F_CollisionCircle);
COLLISION_BUILTIN(F_CollisionCircleList);
COLLISION_BUILTIN(F_CollisionEllipse);
COLLISION_BUILTIN(F_CollisionEllipseList);
COLLISION_BUILTIN(F_CollisionLine);
COLLISION_BUILTIN(F_CollisionLineList);
COLLISION_BUILTIN(F_InstancePosition);
COLLISION_BUILTIN(F_InstancePositionList);
COLLISION_BUILTIN(F_InstancePlace);
COLLISION_BUILTIN(F_InstancePlaceList);
COLLISION_BUILTIN(F_PlaceMeeting);
COLLISION_BUILTIN(F_PlaceEmpty);
COLLISION_BUILTIN(F_PlaceFree);
COLLISION_BUILTIN(F_PlaceSnapped);
COLLISION_BUILTIN(F_PositionEmpty);
COLLISION_BUILTIN(F_PositionMeeting);
COLLISION_BUILTIN(F_PositionDestroy);
COLLISION_BUILTIN(F_PositionChange);
COLLISION_BUILTIN(F_PointInRectangle);
COLLISION_BUILTIN(F_PointInTriangle);
COLLISION_BUILTIN(F_PointInCircle);
COLLISION_BUILTIN(F_RectangleInRectangle);
COLLISION_BUILTIN(F_RectangleInTriangle);
COLLISION_BUILTIN(F_RectangleInCircle);
#undef COLLISION_BUILTIN
