// What the rest of the engine sees of physics: a room's world as an opaque
// record, the calls rooms, the frame loop and the start sequence make, and
// the services of later areas (the current room's world, drawing) that the
// physics layer reaches through PhysicsService_Hooks.
// Invariant: nothing here names the physics library, so only the files of
// engine/object/physics/ include its headers.
#pragma once

#include <cstdint>

class CInstance;
class CRoomPhysicsWorld;

// ---- worlds, for the room that owns them ---------------------------------------------------

// A new world: scale in metres per pixel, update speed in steps per second.
CRoomPhysicsWorld* PhysicsWorld_Create(float scale, int32_t updateSpeed);
// A world with another's settings and current gravity, and none of its contents.
CRoomPhysicsWorld* PhysicsWorld_Copy(const CRoomPhysicsWorld* source);
void PhysicsWorld_Free(CRoomPhysicsWorld* world);
// Gravity in metres per second squared (not scaled).
void PhysicsWorld_SetGravity(CRoomPhysicsWorld* world, float x, float y);
// One frame of the current room's world (nothing without one).
void PhysicsWorld_UpdateCurrent(double fps, bool anyPath);

// ---- instances -----------------------------------------------------------------------------

// The body an instance's object describes, made in the given world (the
// room being filled may not be current yet); null world: nothing.
void Physics_CreateObjectBody(CInstance* instance, CRoomPhysicsWorld* world);
// As above in the current room's world.
void Physics_CreateObjectBodyCurrent(CInstance* instance);
// Drops the instance's body, whichever world holds it, and clears its link.
void Physics_DestroyInstanceBody(CInstance* instance);
// Drops the body and makes a new one when the object uses physics.
void Physics_RecreateInstanceBody(CInstance* instance, CRoomPhysicsWorld* world);

// Failed checks of the physics layer become script errors from now on
// ("-debug" and the options file's Debug key).
void Physics_EnableAssertReports();
bool Physics_AssertReportsEnabled();
// Tests: back to ignoring failed checks.
void Physics_DisableAssertReports();

// The 28 phy_ variables, in their fixed registration order.
void Physics_RegisterVariables();

// ---- services of areas above this one --------------------------------------------------------

// A sprite frame as particle drawing uses it (frame index already reduced).
struct PhysicsSpriteFrame {
  void* texture;
  float u0, v0, u1, v1;    // the frame's rectangle on its texture
  float xOffset, yOffset;  // the frame's offset in the sprite
  int32_t width, height;
  float originX, originY;
  int32_t frameCount;
};

// The batcher's textured vertex, field for field.
struct PhysicsVertex {
  float u, v;
  uint32_t colour;
  float x, y, z;
};
// The batcher takes at most this many vertices at once (a multiple of 6).
constexpr int32_t PHYSICS_DRAW_CHUNK = (0x4000 / 6) * 6;

struct PhysicsServiceHooks {
  // The current room's world; null without a room or without a world.
  CRoomPhysicsWorld* (*currentWorld)();
  // Drawing in room coordinates with the current draw colour (the colour's
  // low 24 bits: red lowest); null entries draw nothing.
  uint32_t (*getDrawColour)();
  void (*setDrawColour)(uint32_t colour);
  void (*drawLine)(float x1, float y1, float x2, float y2);
  void (*drawTriangle)(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
  void (*drawEllipse)(float x1, float y1, float x2, float y2, bool outline);
  // Makes the world the current room's (null: the room has none); false
  // without a room.
  bool (*setCurrentWorld)(CRoomPhysicsWorld* world);
  // Sprite frames and the batcher, for particle drawing: false when the
  // sprite has no frames or the frame's texture is not available.
  bool (*spriteFrame)(int32_t sprite, int32_t frame, PhysicsSpriteFrame* out);
  // Room for count vertices of triangles in the texture (null: none).
  PhysicsVertex* (*reserveTriangles)(void* texture, int32_t count);
  float (*drawDepth)();
  // The four corner colours (TL, TR, BR, BL) of a quad of (colour, alpha).
  void (*quadColours)(uint32_t colour, float alpha, uint32_t out[4]);
};
extern PhysicsServiceHooks PhysicsService_Hooks;
