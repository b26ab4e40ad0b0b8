// The physics_particle_ built-in functions over the world's particle layer.
// Invariants: each checks the current world first and raises its own
// message; the getters answer -1 on every failure, data exports answer -1
// even after writing; buffer ranges come from scripts and are checked by
// the world before anything is written.
#include <vector>

#include "engine/data/BufferTable.h"
#include "engine/data/DsList.h"
#include "engine/object/physics/PhysicsBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"

namespace {

// The world, or null after raising "<prefix>() The current room does not...".
CRoomPhysicsWorld* ParticleWorld(const char* prefix) {
  CRoomPhysicsWorld* w = Physics_CurrentWorld();
  // The prefix is the name shown in the script's error. Callers test for null and return, so a
  // result they had already set to -1 stays.
  if (!w) Error_Raise("%s() The current room does not have a physics world representation", prefix);
  return w;
}

// Resolves argument n to a buffer. The message carries no function name, and null after raising
// tells the caller to write nothing.
IBuffer* BufferOrRaise(const RValue* args, int32_t n) {
  IBuffer* b = Buffer_Get(ZqrGI32(args, n));
  if (!b) Error_Raise("Illegal Buffer Index");
  return b;
}

void ParticleReal(RValue* result, double d) { RValue_SetReal(result, d); }

}  // namespace

// Gives each function the signature the built-in table expects. The maybe_unused marks are needed
// because the bodies below use just some of the five parameters, and a different set each time.
#define PARTICLE_BUILTIN(name)                                                                                    \
  void name([[maybe_unused]] RValue* result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
            [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

// The arguments are flags, x, y, vx, vy, colour, alpha and category. The result is set to -1 up
// front so that early returns need no further code; the world also gives -1 for non-finite
// positions or a full layer. The index returned holds until the next compaction, which may shift
// it.
PARTICLE_BUILTIN(F_PhysicsParticleCreate) {
  ParticleReal(result, -1);
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_create");
  if (!w || !BuiltinFunction_NeedArgs(argc, 8)) return;
  ParticleReal(result, w->CreateParticle(ZqrGU32(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3),
                                         ZqrGF(args, 4), ZqrGU32(args, 5), ZqrGF(args, 6), ZqrGI64(args, 7)));
}

// Marks the particle for removal; it goes at the start of the next step, so other indices don't
// move during the current script. An index out of range does nothing.
PARTICLE_BUILTIN(F_PhysicsParticleDelete) {
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_delete");
  if (w && BuiltinFunction_NeedArgs(argc, 1)) w->DeleteParticle(ZqrGI32(args, 0));
}

// Takes centre and radius in room units. The world reports how many particles it marked, but that
// number isn't passed on to the script.
PARTICLE_BUILTIN(F_PhysicsParticleDeleteRegionCircle) {
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_circle");
  if (w && BuiltinFunction_NeedArgs(argc, 3))
    w->DeleteParticlesInCircle(ZqrGF(args, 0), ZqrGF(args, 1), ZqrGF(args, 2));
}

// The last two arguments are half sizes: centre 100 with half width 20 covers 80 to 120.
PARTICLE_BUILTIN(F_PhysicsParticleDeleteRegionBox) {
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_box");
  if (w && BuiltinFunction_NeedArgs(argc, 4))
    w->DeleteParticlesInBox(ZqrGF(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3));
}

PARTICLE_BUILTIN(F_PhysicsParticleDeleteRegionPoly) {
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_poly");
  if (!w || !BuiltinFunction_NeedArgs(argc, 1)) return;
  CDS_List* list = DsList_Get(ZqrGI32(args, 0));
  if (!list) return Error_Raise("Data structure with index does not exist.");
  std::vector<float> points;
  // The list is flat: x0, y0, x1, y1 and so on. Testing k + 1 drops an odd value at the end, so
  // seven entries give three points and no read goes past the list.
  for (int32_t k = 0; k + 1 < list->Size(); k += 2) {
    points.push_back(float(RValue_GetReal(list->GetItem(k))));
    points.push_back(float(RValue_GetReal(list->GetItem(k + 1))));
  }
  // The count handed over is in points, not floats. An empty list stops here; one or two points
  // are turned down by the world, since they enclose no area.
  if (!points.empty()) w->DeleteParticlesInPolygon(points.data(), int32_t(points.size() / 2));
}

// Replaces the particle's whole flag word, so a script that wants to add one flag has to pass the
// old ones as well.
PARTICLE_BUILTIN(F_PhysicsParticleSetFlags) {
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_set_flags");
  if (w && BuiltinFunction_NeedArgs(argc, 2)) w->SetParticleFlags(ZqrGI32(args, 0), ZqrGU32(args, 1));
}

// Does the same for a whole category, where 0 stands for every particle.
PARTICLE_BUILTIN(F_PhysicsParticleSetCategoryFlags) {
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_set_category_flags");
  if (w && BuiltinFunction_NeedArgs(argc, 2)) w->SetCategoryFlags(ZqrGI64(args, 0), ZqrGU32(args, 1));
}

// The arguments are type mask, category, sprite and frame. The mask and the category narrow which
// particles are drawn by the rule in Physics_ParticleSelected.
PARTICLE_BUILTIN(F_PhysicsParticleDraw) {
  CRoomPhysicsWorld* w = ParticleWorld("physics_particles_draw");
  if (w && BuiltinFunction_NeedArgs(argc, 4))
    w->DrawParticleSprites(ZqrGU32(args, 0), ZqrGI64(args, 1), ZqrGI32(args, 2), ZqrGI32(args, 3));
}

// Adds x scale, y scale, angle in degrees, colour and alpha to the plain version. The colour given
// here replaces the particles' own.
PARTICLE_BUILTIN(F_PhysicsParticleDrawExt) {
  CRoomPhysicsWorld* w = ParticleWorld("physics_particles_draw");
  if (w && BuiltinFunction_NeedArgs(argc, 9))
    w->DrawParticleSpritesExt(ZqrGU32(args, 0), ZqrGI64(args, 1), ZqrGI32(args, 2), ZqrGI32(args, 3), ZqrGF(args, 4),
                              ZqrGF(args, 5), ZqrGF(args, 6), ZqrGU32(args, 7), ZqrGF(args, 8));
}

// Particles marked for deletion still count until the next step removes them.
PARTICLE_BUILTIN(F_PhysicsParticleCount) {
  ParticleReal(result, -1);
  if (CRoomPhysicsWorld* w = ParticleWorld("physics_particle_count")) ParticleReal(result, w->m_particles.Count());
}

// The second argument is a bit mask choosing the fields. The range is the whole layer; with no
// particles the world refuses it and the buffer stays untouched.
PARTICLE_BUILTIN(F_PhysicsParticleGetData) {
  ParticleReal(result, -1);
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_data");
  if (!w || !BuiltinFunction_NeedArgs(argc, 2)) return;
  if (IBuffer* b = BufferOrRaise(args, 0)) w->WriteParticleData(b, ZqrGU32(args, 1), 0, w->m_particles.Count());
}

PARTICLE_BUILTIN(F_PhysicsParticleGetDataParticle) {
  ParticleReal(result, -1);
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_get_data_particle");
  if (!w || !BuiltinFunction_NeedArgs(argc, 3)) return;
  // With five particles, index 4 gives the range 4 to 5 and writes one record. Index 5 gives the
  // empty range 5 to 5, which the world turns down, as it does a negative index.
  const int32_t index = ZqrGI32(args, 0);
  // index + 1 stays in range: the world refuses any index past the count.
  if (IBuffer* b = BufferOrRaise(args, 1))
    w->WriteParticleData(b, ZqrGU32(args, 2), index, index < w->m_particles.Count() ? index + 1 : index);
}

// ---- system settings ----------------------------------------------------------------------

#define PARTICLE_GETTER(fn, prefix, expression)                                           \
  PARTICLE_BUILTIN(fn) {                                                                  \
    ParticleReal(result, -1);                                                             \
    if (CRoomPhysicsWorld* w = ParticleWorld(prefix)) ParticleReal(result, (expression)); \
  }
// The expressions use w, which the macro declares inside the function it makes; renaming it there
// breaks them all. The radius alone is divided by m_scale, as it is the one length kept in library
// units.
PARTICLE_GETTER(F_PhysicsParticleGetMaxCount, "physics_particle_max_count", w->m_particles.m_maxCount)
PARTICLE_GETTER(F_PhysicsParticleGetRadius, "physics_particle_radius", w->m_particles.m_radius / w->m_scale)
PARTICLE_GETTER(F_PhysicsParticleGetDensity, "physics_particle_density", w->m_particles.m_density)
PARTICLE_GETTER(F_PhysicsParticleGetDamping, "physics_particle_damping", w->m_particles.m_damping)
PARTICLE_GETTER(F_PhysicsParticleGetGravityScale, "physics_particle_gravity_scale", w->m_particles.m_gravityScale)
#undef PARTICLE_GETTER

#define PARTICLE_SETTER(fn, prefix, statement)            \
  PARTICLE_BUILTIN(fn) {                                  \
    CRoomPhysicsWorld* w = ParticleWorld(prefix);         \
    if (!w || !BuiltinFunction_NeedArgs(argc, 1)) return; \
    const float value = ZqrGF(args, 0);                   \
    statement;                                            \
  }
PARTICLE_SETTER(F_PhysicsParticleSetMaxCount, "physics_particle_set_max_count",
                w->m_particles.m_maxCount = ZqrGI32(args, 0) > 0 ? ZqrGI32(args, 0) : 0;
                (void)value)
// A radius that is not a positive number is refused (it would stall the grid of a group).
PARTICLE_SETTER(F_PhysicsParticleSetRadius, "physics_particle_set_radius",
                if (PHYSICS_CHECK(value * w->m_scale > 0.0f && std::isfinite(value * w->m_scale)))
                    w->m_particles.m_radius = value * w->m_scale)
PARTICLE_SETTER(F_PhysicsParticleSetDensity, "physics_particle_set_density", w->m_particles.m_density = value)
PARTICLE_SETTER(F_PhysicsParticleSetDamping, "physics_particle_set_damping", w->m_particles.m_damping = value)
PARTICLE_SETTER(F_PhysicsParticleSetGravityScale, "physics_particle_set_gravity_scale",
                w->m_particles.m_gravityScale = value)
#undef PARTICLE_SETTER

// ---- groups -----------------------------------------------------------------------------------

PARTICLE_BUILTIN(F_PhysicsParticleGroupBegin) {
  // Opens the sequence begin, shape, points for a polygon, end. Begin stores the settings in the
  // world and makes no particles. It also leaves the current shape alone, so without a new shape
  // call the one from an earlier group is used again.
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_group_begin");
  if (!w || !BuiltinFunction_NeedArgs(argc, 12)) return;
  w->BeginParticleGroup(ZqrGU32(args, 0), ZqrGU32(args, 1), ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4),
                        ZqrGF(args, 5), ZqrGF(args, 6), ZqrGF(args, 7), ZqrGU32(args, 8), ZqrGF(args, 9),
                        ZqrGF(args, 10), ZqrGI64(args, 11));
}

PARTICLE_BUILTIN(F_PhysicsParticleGroupCircle) {
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_group_circle");
  if (w && BuiltinFunction_NeedArgs(argc, 1)) w->SetGroupShapeCircle(ZqrGF(args, 0));
}

// Half sizes in room units, where 0 is taken as 1.
PARTICLE_BUILTIN(F_PhysicsParticleGroupBox) {
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_group_box");
  if (w && BuiltinFunction_NeedArgs(argc, 2)) w->SetGroupShapeBox(ZqrGF(args, 0), ZqrGF(args, 1));
}

// Starts an empty polygon that add_point then fills. Calling it again throws away the points
// gathered so far.
PARTICLE_BUILTIN(F_PhysicsParticleGroupPolygon) {
  if (CRoomPhysicsWorld* w = ParticleWorld("physics_particle_group_polygon")) w->SetGroupShapePolygon();
}

// Has no effect unless the current shape is a polygon. Points past the limit are dropped quietly.
PARTICLE_BUILTIN(F_PhysicsParticleGroupAddPoint) {
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_group_add_point");
  if (w && BuiltinFunction_NeedArgs(argc, 2)) w->AddGroupPoint(ZqrGF(args, 0), ZqrGF(args, 1));
}

// Makes the particles and returns the group's index in the world's table. An index is returned
// even when the shape yields no particles.
PARTICLE_BUILTIN(F_PhysicsParticleGroupEnd) {
  ParticleReal(result, -1);
  if (CRoomPhysicsWorld* w = ParticleWorld("physics_particle_group_end")) ParticleReal(result, w->EndParticleGroup());
}

// The second group is merged into the first. Its index then becomes free, and a later group may
// receive it.
PARTICLE_BUILTIN(F_PhysicsParticleGroupJoin) {
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_group_join");
  if (w && BuiltinFunction_NeedArgs(argc, 2)) w->JoinParticleGroups(ZqrGI32(args, 0), ZqrGI32(args, 1));
}

// The index is free at once, though the particles themselves stay until the next step.
PARTICLE_BUILTIN(F_PhysicsParticleGroupDelete) {
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_group_delete");
  if (w && BuiltinFunction_NeedArgs(argc, 1)) w->DeleteParticleGroup(ZqrGI32(args, 0));
}

PARTICLE_BUILTIN(F_PhysicsParticleGroupGetData) {
  ParticleReal(result, -1);
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_group_get_data");
  if (!w || !BuiltinFunction_NeedArgs(argc, 3)) return;
  // Fetched before the group, so a bad buffer raises its message even when the group is missing
  // too. A missing group writes nothing and raises nothing.
  IBuffer* b = BufferOrRaise(args, 1);
  const PhysicsParticleGroup* g = w->ParticleGroup(ZqrGI32(args, 0));
  if (b && g) w->WriteParticleData(b, ZqrGU32(args, 2), g->first, g->last);
}

// The -1 remains when the world or the argument is missing. An unknown or freed group index
// reaches ParticleGroupValue, which answers 0, so 0 may mean an empty group or none at all.
#define GROUP_GETTER(fn, prefix, what)                                   \
  PARTICLE_BUILTIN(fn) {                                                 \
    ParticleReal(result, -1);                                            \
    CRoomPhysicsWorld* w = ParticleWorld(prefix);                        \
    if (!w || !BuiltinFunction_NeedArgs(argc, 1)) return;                \
    ParticleReal(result, w->ParticleGroupValue(ZqrGI32(args, 0), what)); \
  }
GROUP_GETTER(F_PhysicsParticleGroupCount, "physics_particle_group_count", PHYSICS_GROUP_COUNT)
GROUP_GETTER(F_PhysicsParticleGroupGetMass, "physics_particle_group_get_mass", PHYSICS_GROUP_MASS)
GROUP_GETTER(F_PhysicsParticleGroupGetInertia, "physics_particle_group_get_inertia", PHYSICS_GROUP_INERTIA)
GROUP_GETTER(F_PhysicsParticleGroupGetCentreX, "physics_particle_group_get_centre_x", PHYSICS_GROUP_CENTRE_X)
GROUP_GETTER(F_PhysicsParticleGroupGetCentreY, "physics_particle_group_get_centre_y", PHYSICS_GROUP_CENTRE_Y)
GROUP_GETTER(F_PhysicsParticleGroupGetVelX, "physics_particle_group_get_vel_x", PHYSICS_GROUP_VEL_X)
GROUP_GETTER(F_PhysicsParticleGroupGetVelY, "physics_particle_group_get_vel_y", PHYSICS_GROUP_VEL_Y)
GROUP_GETTER(F_PhysicsParticleGroupGetAngVel, "physics_particle_group_get_ang_vel", PHYSICS_GROUP_ANG_VEL)
GROUP_GETTER(F_PhysicsParticleGroupGetX, "physics_particle_group_get_x", PHYSICS_GROUP_X)
GROUP_GETTER(F_PhysicsParticleGroupGetY, "physics_particle_group_get_y", PHYSICS_GROUP_Y)
GROUP_GETTER(F_PhysicsParticleGroupGetAngle, "physics_particle_group_get_angle", PHYSICS_GROUP_ANGLE)
GROUP_GETTER(F_PhysicsParticleGetGroupFlags, "physics_particle_get_group_flags", PHYSICS_GROUP_FLAGS)
#undef GROUP_GETTER

PARTICLE_BUILTIN(F_PhysicsParticleSetGroupFlags) {
  // Replaces the group's whole flag word; an unknown index is ignored.
  CRoomPhysicsWorld* w = ParticleWorld("physics_particle_set_group_flags");
  if (w && BuiltinFunction_NeedArgs(argc, 2)) w->SetGroupFlags(ZqrGI32(args, 0), ZqrGU32(args, 1));
}

#undef PARTICLE_BUILTIN
