// The physics_ built-in functions of the "Physics.." group and what they
// share: the current room's world and the instance a joint argument names.
// Invariant: the group's list is written once, in its fixed order of 99.
#pragma once

#include <cstdint>

#include "engine/object/physics/PhysicsWorld.h"

// Installs the "Physics.." group's list (called by the group registration).
void Physics_RegisterFunctions();

// The current room's world; null without a room or without a world.
CRoomPhysicsWorld* Physics_CurrentWorld();
// -1 self, -2 other; below 100000 the first instance of that object; else
// the instance with that id; null when there is none.
CInstance* Physics_ResolveInstance(const RValue* value, CInstance* self, CInstance* other);

#define PHYSICS_PARTICLE_BUILTIN(name) \
  void name(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleCreate);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleDelete);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleDeleteRegionCircle);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleDeleteRegionBox);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleDeleteRegionPoly);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleSetFlags);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleSetCategoryFlags);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleDraw);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleDrawExt);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleCount);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGetData);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGetDataParticle);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGetMaxCount);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGetRadius);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGetDensity);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGetDamping);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGetGravityScale);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleSetMaxCount);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleSetRadius);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleSetDensity);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleSetDamping);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleSetGravityScale);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupBegin);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupCircle);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupBox);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupPolygon);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupAddPoint);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupEnd);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupJoin);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupDelete);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupCount);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupGetData);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupGetMass);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupGetInertia);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupGetCentreX);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupGetCentreY);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupGetVelX);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupGetVelY);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupGetAngVel);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupGetX);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupGetY);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGroupGetAngle);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleSetGroupFlags);
PHYSICS_PARTICLE_BUILTIN(F_PhysicsParticleGetGroupFlags);
#undef PHYSICS_PARTICLE_BUILTIN
