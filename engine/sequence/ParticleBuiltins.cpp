// The particle built-ins: the script-facing surface over systems, emitters,
// types, particles and assets, registered as the "Particle.." group in its
// fixed order. Invariants: every handle passes its reader before use (a
// bounded reader refuses an index out of range or an empty slot with the
// reader's message); numbers from scripts reach integer fields only through
// the clamping readers.
#include <cmath>
#include <vector>

#include "engine/room/LayerBuiltins.h"
#include "engine/room/Room.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "engine/sequence/Particle.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/Struct.h"

namespace {

// Gives the built-ins defined with it one shared signature, the one the table's function pointers
// need. Their bodies use different subsets of result, argc and args, hence the maybe_unused marks,
// and the two instance pointers stay unnamed because no body reads them.
#define PARTICLE_BUILTIN(name)                                                                      \
  void name([[maybe_unused]] RValue* result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc, \
            [[maybe_unused]] RValue* args)

// The name is looked up at call time because helpers such as LayerIdArg and ParticleTimedSetting
// serve more than one built-in. It is meaningful only while a built-in is running.
const char* ParticleRunning() { return BuiltinFunction_Name(CurrentBuiltin); }

// ---- argument readers ----

int32_t SystemArg(const RValue* args, int32_t n) {
  // The table goes in along with its size so that the reader can refuse the slot of a destroyed
  // system as well as an index past the end.
  return ZqrGRefRanged(args, n, REFTYPE_PARTICLE_SYSTEM, ParticleSystem_TableSize(), ParticleSystem_Table(), false,
                       false);
}
// Passes no size and no table, so a stale or out-of-range index reaches the caller. Use it only in
// front of functions that look the system up themselves, as the two destroy built-ins do.
int32_t SystemArgUnbounded(const RValue* args, int32_t n) {
  return ZqrGRefRanged(args, n, REFTYPE_PARTICLE_SYSTEM, 0, nullptr, true, false);
}
// Differs from SystemArgUnbounded in the last flag alone. The existence queries use it, since
// there a handle that names nothing should lead to the answer 0 and not to an error.
int32_t SystemArgLenient(const RValue* args, int32_t n) {
  return ZqrGRefRanged(args, n, REFTYPE_PARTICLE_SYSTEM, 0, nullptr, true, true);
}
// Needs the system index to be read first, because that system supplies the limit. With 3 emitters
// the indices 0 to 2 pass; a missing system gives a limit of 0, which admits no index. No table is
// passed, so the count is the whole check.
int32_t EmitterArg(const RValue* args, int32_t n, int32_t system) {
  const ParticleSystem* s = ParticleSystem_Get(system);
  return ZqrGRefRanged(args, n, REFTYPE_PARTICLE_EMITTER, s ? int32_t(s->emitters.size()) : 0, nullptr, false, false);
}
// For types that must exist, such as the one a setter changes. The table lets the reader refuse a
// destroyed type whose index is still below the table size.
int32_t TypeArg(const RValue* args, int32_t n) {
  return ZqrGRefRanged(args, n, REFTYPE_PARTICLE_TYPE, ParticleType_TableSize(), ParticleType_Table(), false, false);
}
// For the second type of part_type_step and part_type_death, which may name no existing type, for
// example -1. The index goes on to the setter as it was read.
int32_t TypeArgUnbounded(const RValue* args, int32_t n) {
  return ZqrGRefRanged(args, n, REFTYPE_PARTICLE_TYPE, 0, nullptr, true, false);
}
int32_t AssetArg(const RValue* args, int32_t n) {
  // Assets are checked through a predicate instead of a table. The casts keep the low 32 bits of
  // the reader's result, which hold the index; the upper half of a reference holds its type, as
  // F_ParticleGetInfo shows.
  return int32_t(uint32_t(ZqrGRef(args, n, REFTYPE_PARTICLE_ASSET, &ParticleSystemAsset_Exists, false, false)));
}
int32_t SpriteArg(const RValue* args, int32_t n) {
  // Bounded by the sprite count alone, so an index such as -1 is refused here and cannot be used
  // to take a sprite away from a type.
  return ZqrGRefRanged(args, n, BUILTIN_REF_SPRITE, Sprite_Count(), nullptr, false, false);
}
// Drops the fraction towards zero, so 2.7 gives 2 and -2.7 gives -2. The value stays a float and a
// negative number passes through unchanged, so the emitter functions that receive it have to
// handle the sign.
float NumberArg(const RValue* args, int32_t n) { return std::trunc(ZqrGF(args, n)); }

// The layer argument: a name of the target room's layers, else a layer id.
int32_t LayerIdArg(const RValue* args, int32_t n) {
  // Layers are looked up in the target room, so the same name or id can resolve differently when
  // the target changes. Without a room both branches below end in the error.
  CRoom* room = Layer_GetTargetRoom();
  // The kind decides the meaning: a string is taken as a name even if it contains digits, and
  // other values go to the id reader.
  if (RValue_Kind(&args[n]) == VALUE_STRING) {
    const char* name = ZqrGS(args, n);
    RoomLayer* layer = room ? Layer_FindByName(room, name) : nullptr;
    // Arguments are counted from 0 in code and from 1 in messages, hence n + 1. The -1 returned
    // below covers the case where Error_Raise comes back.
    if (!layer) Error_Raise("%s invalid argument %d layer name (%s) does not exist", ParticleRunning(), n + 1, name);
    return layer ? layer->id : -1;
  }
  // A layer id is not checked as a table index, so the reader runs without bounds and
  // Layer_FindById decides whether the id is valid.
  const int32_t id = ZqrGRefRanged(args, n, REFTYPE_LAYER, 0, nullptr, true, false);
  RoomLayer* layer = room ? Layer_FindById(room, id) : nullptr;
  if (!layer) Error_Raise("%s invalid argument %d layer ID (%d) does not exist", ParticleRunning(), n + 1, id);
  return layer ? layer->id : -1;
}

// The old value of result is freed first because RValue_InitRef writes over it. The index is
// worked out by the caller before this runs, so the arguments have been read by then.
void SetHandle(RValue* result, uint32_t type, int32_t index) {
  RValue_Free(result);
  RValue_InitRef(result, type, index);
}

// ---- information structs ----

void PutNumber(ZqrObjectBase* o, const char* name, double value) {
  // A real owns no memory, so unlike PutString there is nothing to free after the put. PutBool
  // relies on the same fact.
  RValue v;
  RValue_InitReal(&v, value);
  JS_Put(o, &v, name, false);
}
void PutBool(ZqrObjectBase* o, const char* name, bool value) {
  RValue v;
  RValue_InitBool(&v, value ? 1 : 0);
  JS_Put(o, &v, name, false);
}
void PutString(ZqrObjectBase* o, const char* name, const char* text) {
  RValue v;
  // A null text becomes the empty string, so the key is present in the struct either way.
  RValue_InitString(&v, text ? text : "");
  JS_Put(o, &v, name, false);
  // Releases the local hold on the string once the struct has been given it; without this each
  // call would leak a reference.
  RValue_Free(&v);
}
// Takes over the value: it is freed after the put, so the caller must not use or free v
// afterwards. Meant for values that own something, such as the emitter list and the nested type
// struct.
void PutValue(ZqrObjectBase* o, const char* name, RValue* v) {
  JS_Put(o, v, name, false);
  RValue_Free(v);
}

// Writes a new object into out without freeing what was there, so out must hold nothing yet.
// ParticleEmitterInfo has the same rule, and both are called with fresh locals.
void ParticleTypeInfo(RValue* out, int32_t index) {
  JS_NewObject(out);
  ZqrObjectBase* o = out->obj;
  // An emitter keeps its type by index, and that type may have been destroyed since. The lookup
  // can therefore fail here even though the emitter itself is valid.
  const ParticleType* found = ParticleType_Get(index);
  // A destroyed type reads as index -1 with the defaults.
  const ParticleType defaults;
  // Binding to either object keeps one list of puts for both cases, so a struct for a missing type
  // has the same keys as a real one. The local defaults outlive the reference.
  const ParticleType& t = found ? *found : defaults;
  PutNumber(o, "ind", found ? index : -1);
  PutNumber(o, "sprite", t.sprite);
  PutNumber(o, "frame", t.frame);
  PutBool(o, "animate", t.animate);
  PutBool(o, "stretch", t.stretch);
  PutBool(o, "random", t.randomFrame);
  PutNumber(o, "shape", t.shape);
  PutNumber(o, "size_xmin", t.sizeXMin);
  PutNumber(o, "size_xmax", t.sizeXMax);
  PutNumber(o, "size_ymin", t.sizeYMin);
  PutNumber(o, "size_ymax", t.sizeYMax);
  PutNumber(o, "size_xincr", t.sizeXIncrement);
  PutNumber(o, "size_yincr", t.sizeYIncrement);
  PutNumber(o, "size_xwiggle", t.sizeXWiggle);
  PutNumber(o, "size_ywiggle", t.sizeYWiggle);
  PutNumber(o, "xscale", t.xscale);
  PutNumber(o, "yscale", t.yscale);
  PutNumber(o, "life_min", t.lifeMin);
  PutNumber(o, "life_max", t.lifeMax);
  PutNumber(o, "death_type", t.deathType);
  PutNumber(o, "death_number", t.deathNumber);
  PutNumber(o, "step_type", t.stepType);
  PutNumber(o, "step_number", t.stepNumber);
  PutNumber(o, "speed_min", t.speedMin);
  PutNumber(o, "speed_max", t.speedMax);
  PutNumber(o, "speed_incr", t.speedIncrement);
  PutNumber(o, "speed_wiggle", t.speedWiggle);
  PutNumber(o, "dir_min", t.directionMin);
  PutNumber(o, "dir_max", t.directionMax);
  PutNumber(o, "dir_incr", t.directionIncrement);
  PutNumber(o, "dir_wiggle", t.directionWiggle);
  PutNumber(o, "grav_amount", t.gravityAmount);
  PutNumber(o, "grav_dir", t.gravityDirection);
  PutNumber(o, "ang_min", t.angleMin);
  PutNumber(o, "ang_max", t.angleMax);
  PutNumber(o, "ang_incr", t.angleIncrement);
  PutNumber(o, "ang_wiggle", t.angleWiggle);
  PutBool(o, "ang_relative", t.angleRelative);
  PutNumber(o, "color1", t.colourParams[0]);
  PutNumber(o, "color2", t.colourParams[1]);
  PutNumber(o, "color3", t.colourParams[2]);
  PutNumber(o, "alpha1", t.alpha1);
  PutNumber(o, "alpha2", t.alpha2);
  PutNumber(o, "alpha3", t.alpha3);
  PutBool(o, "additive", t.additive);
}

// The position is the place in the list being built, not the emitter's index in its system.
// ParticleInfo_Build lists a system's emitters backwards, so the two can differ.
void ParticleEmitterInfo(RValue* out, int32_t position, const ParticleEmitter* e) {
  JS_NewObject(out);
  ZqrObjectBase* o = out->obj;
  PutNumber(o, "ind", position);
  PutString(o, "name", ParticleEmitter_NameOf(e));
  PutNumber(o, "mode", e->mode);
  PutNumber(o, "number", e->number);
  PutBool(o, "relative", e->relative);
  PutNumber(o, "delay_min", e->delayMin);
  PutNumber(o, "delay_max", e->delayMax);
  PutNumber(o, "delay_unit", e->delayUnit);
  PutNumber(o, "interval_min", e->intervalMin);
  PutNumber(o, "interval_max", e->intervalMax);
  PutNumber(o, "interval_unit", e->intervalUnit);
  PutNumber(o, "xmin", e->xmin);
  PutNumber(o, "xmax", e->xmax);
  PutNumber(o, "ymin", e->ymin);
  PutNumber(o, "ymax", e->ymax);
  PutNumber(o, "distribution", e->distribution);
  PutNumber(o, "shape", e->shape);
  PutBool(o, "enabled", e->enabled);
  RValue type;
  // The type's values are copied into a nested struct as they are now, so a later change to the
  // type does not show in a struct already returned.
  ParticleTypeInfo(&type, e->type);
  PutValue(o, "parttype", &type);
}

// Builds one struct from either a live system or an asset: exactly one of s and a is set after the
// first branch, and the later conditionals on s rely on that.
void ParticleInfo_Build(RValue* result, const RValue* args, bool systemForm) {
  const ParticleSystem* s = nullptr;
  const ParticleSystemAsset* a = nullptr;
  if (systemForm) {
    s = ParticleSystem_Get(SystemArg(args, 0));
    // Leaving here, or at the matching asset check, happens before result is touched, so its
    // previous value stays in place.
    if (!s) return;
  } else {
    a = ParticleSystemAsset_Get(AssetArg(args, 0));
    if (!a) return;
  }
  std::vector<const ParticleEmitter*> emitters;
  if (s) {
    // Walks from the last emitter to the first. Testing i-- > 0 keeps the unsigned index from
    // wrapping: size 3 visits 2, 1, 0 and size 0 visits nothing.
    for (size_t i = s->emitters.size(); i-- > 0;) emitters.push_back(s->emitters[i]);
  } else {
    // An asset refers to shared emitter templates by index. A template that no longer exists is
    // skipped, so the positions reported stay consecutive.
    for (int32_t index : a->emitters)
      if (const ParticleEmitter* t = ParticleEmitter_Template(index)) emitters.push_back(t);
  }
  // A system reports the name of the asset it came from. One that was not made from an asset finds
  // none and gets an empty name.
  const ParticleSystemAsset* from = s ? ParticleSystemAsset_Get(s->asset) : a;
  RValue_Free(result);
  JS_NewObject(result);
  ZqrObjectBase* o = result->obj;
  PutString(o, "name", from ? from->name : "");
  PutNumber(o, "xorigin", s ? double(s->x) : double(a->xorigin));
  PutNumber(o, "yorigin", s ? double(s->y) : double(a->yorigin));
  // The two sources store the draw order differently: a system has a flag, while an asset has a
  // number in which 0 means old to new.
  PutBool(o, "oldtonew", s ? s->oldToNew : a->drawOrder == 0);
  PutBool(o, "global_space", s ? s->globalSpace : a->globalSpace);
  RValue list;
  if (emitters.empty()) {
    // With no emitters the key holds the number 0 and not an empty array, so a script has to check
    // the kind before indexing it.
    RValue_InitReal(&list, 0.0);
  } else {
    // The array value is filled in by hand because list starts uninitialised; flags must be set
    // too, or it would carry stale bits.
    list.flags = 0;
    list.arr = Array_Create();
    list.kind = VALUE_ARRAY;
    for (size_t k = 0; k < emitters.size(); ++k) {
      RValue item;
      ParticleEmitterInfo(&item, int32_t(k), emitters[k]);
      RValue_ArraySetElement(&list, &item, nullptr, int32_t(k));
      // The item is released after it is stored, as the array element keeps the struct from here
      // on. The list itself is released by PutValue below.
      RValue_Free(&item);
    }
  }
  PutValue(o, "emitters", &list);
}

// ---- types ----

PARTICLE_BUILTIN(F_PartTypeCreate) { SetHandle(result, REFTYPE_PARTICLE_TYPE, ParticleType_Create()); }
PARTICLE_BUILTIN(F_PartTypeDestroy) { ParticleType_Destroy(TypeArg(args, 0)); }
// Takes the last flag as true, as SystemArgLenient does, so that a destroyed type's index gets as
// far as ParticleType_Exists.
PARTICLE_BUILTIN(F_PartTypeExists) {
  RValue_SetReal(result, ParticleType_Exists(ZqrGRefRanged(args, 0, REFTYPE_PARTICLE_TYPE, 0, nullptr, true, true)));
}
PARTICLE_BUILTIN(F_PartTypeClear) { ParticleType_Clear(TypeArg(args, 0)); }
PARTICLE_BUILTIN(F_PartTypeShape) { ParticleType_SetShape(TypeArg(args, 0), ZqrGI32(args, 1)); }
PARTICLE_BUILTIN(F_PartTypeSprite) {
  // C++ does not fix the order in which call arguments are evaluated. Reading the type into a
  // local makes sure a bad type is reported before a bad sprite.
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetSprite(t, SpriteArg(args, 1), ZqrGB(args, 2), ZqrGB(args, 3), ZqrGB(args, 4));
}
PARTICLE_BUILTIN(F_PartTypeSubimage) { ParticleType_SetSubimage(TypeArg(args, 0), ZqrGI32(args, 1)); }
PARTICLE_BUILTIN(F_PartTypeSize) {
  ParticleType_SetSize(TypeArg(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4));
}
PARTICLE_BUILTIN(F_PartTypeSizeX) {
  ParticleType_SetSizeX(TypeArg(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4));
}
PARTICLE_BUILTIN(F_PartTypeSizeY) {
  ParticleType_SetSizeY(TypeArg(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4));
}
PARTICLE_BUILTIN(F_PartTypeScale) { ParticleType_SetScale(TypeArg(args, 0), ZqrGF(args, 1), ZqrGF(args, 2)); }
PARTICLE_BUILTIN(F_PartTypeLife) { ParticleType_SetLife(TypeArg(args, 0), ZqrGI32(args, 1), ZqrGI32(args, 2)); }
PARTICLE_BUILTIN(F_PartTypeStep) {
  // The type being changed must exist, but the one to be spawned is read without bounds, so it may
  // be missing. part_type_death follows the same rule.
  ParticleType_SetStep(TypeArg(args, 0), ZqrGI32(args, 1), TypeArgUnbounded(args, 2));
}
PARTICLE_BUILTIN(F_PartTypeDeath) {
  ParticleType_SetDeath(TypeArg(args, 0), ZqrGI32(args, 1), TypeArgUnbounded(args, 2));
}
PARTICLE_BUILTIN(F_PartTypeSpeed) {
  ParticleType_SetSpeed(TypeArg(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4));
}
PARTICLE_BUILTIN(F_PartTypeDirection) {
  ParticleType_SetDirection(TypeArg(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4));
}
PARTICLE_BUILTIN(F_PartTypeOrientation) {
  ParticleType_SetOrientation(TypeArg(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4),
                              ZqrGB(args, 5));
}
PARTICLE_BUILTIN(F_PartTypeGravity) { ParticleType_SetGravity(TypeArg(args, 0), ZqrGF(args, 1), ZqrGF(args, 2)); }
PARTICLE_BUILTIN(F_PartTypeColourMix) {
  // Colours are read as signed integers and then reinterpreted: 0xFFFFFF stays as it is, and -1
  // would become 0xFFFFFFFF. The other colour setters do the same.
  ParticleType_SetColourMix(TypeArg(args, 0), uint32_t(ZqrGI32(args, 1)), uint32_t(ZqrGI32(args, 2)));
}
PARTICLE_BUILTIN(F_PartTypeColourRGB) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetColourRGB(t, ZqrGI32(args, 1), ZqrGI32(args, 2), ZqrGI32(args, 3), ZqrGI32(args, 4), ZqrGI32(args, 5),
                            ZqrGI32(args, 6));
}
PARTICLE_BUILTIN(F_PartTypeColourHSV) {
  const int32_t t = TypeArg(args, 0);
  // The components are read as integers and then widened, so a fraction in a script's hue,
  // saturation or value does not reach the setter.
  ParticleType_SetColourHSV(t, float(ZqrGI32(args, 1)), float(ZqrGI32(args, 2)), float(ZqrGI32(args, 3)),
                            float(ZqrGI32(args, 4)), float(ZqrGI32(args, 5)), float(ZqrGI32(args, 6)));
}
PARTICLE_BUILTIN(F_PartTypeColour1) { ParticleType_SetColour1(TypeArg(args, 0), uint32_t(ZqrGI32(args, 1))); }
PARTICLE_BUILTIN(F_PartTypeColour2) {
  ParticleType_SetColour2(TypeArg(args, 0), uint32_t(ZqrGI32(args, 1)), uint32_t(ZqrGI32(args, 2)));
}
PARTICLE_BUILTIN(F_PartTypeColour3) {
  ParticleType_SetColour3(TypeArg(args, 0), uint32_t(ZqrGI32(args, 1)), uint32_t(ZqrGI32(args, 2)),
                          uint32_t(ZqrGI32(args, 3)));
}
PARTICLE_BUILTIN(F_PartTypeAlpha1) { ParticleType_SetAlpha1(TypeArg(args, 0), ZqrGF(args, 1)); }
PARTICLE_BUILTIN(F_PartTypeAlpha2) { ParticleType_SetAlpha2(TypeArg(args, 0), ZqrGF(args, 1), ZqrGF(args, 2)); }
PARTICLE_BUILTIN(F_PartTypeAlpha3) {
  ParticleType_SetAlpha3(TypeArg(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3));
}
PARTICLE_BUILTIN(F_PartTypeBlend) { ParticleType_SetBlend(TypeArg(args, 0), ZqrGB(args, 1)); }

// ---- systems ----

PARTICLE_BUILTIN(F_ParticleGetInfo) {
  // A reference carries its type in the upper 32 bits. Anything that is not a system reference,
  // including a plain number, is treated as an asset, so a system given by bare index needs
  // part_system_get_info.
  const bool system =
      RValue_Kind(&args[0]) == VALUE_REF && uint32_t(uint64_t(args[0].i64) >> 32) == REFTYPE_PARTICLE_SYSTEM;
  ParticleInfo_Build(result, args, system);
}
PARTICLE_BUILTIN(F_ParticleExists) {
  // No existence predicate is passed, so a missing asset yields an index that can be tested below
  // instead of an error.
  const int32_t index = int32_t(uint32_t(ZqrGRef(args, 0, REFTYPE_PARTICLE_ASSET, nullptr, true, true)));
  RValue_Free(result);
  RValue_InitBool(result, ParticleSystemAsset_Exists(index) ? 1 : 0);
}
PARTICLE_BUILTIN(F_PartSystemCreate) {
  // The asset is optional, which is why the table lists -1 arguments and argc is checked here.
  // Both forms use layer -1 and pass true for persistence.
  const int32_t s = argc >= 1 ? ParticleSystemAsset_Instantiate(AssetArg(args, 0), -1, true, nullptr)
                              : ParticleSystem_CreateOnLayer(-1, true);
  SetHandle(result, REFTYPE_PARTICLE_SYSTEM, s);
}
PARTICLE_BUILTIN(F_PartSystemCreateLayer) {
  // With a variable argument count the function itself has to make sure that args[0] exists before
  // reading it.
  if (argc < 1) {
    Error_Raise("%s() - wrong number of arguments", ParticleRunning());
    return;
  }
  const int32_t layer = LayerIdArg(args, 0);
  // The argc test comes first so that args[1] is not read when absent. With only a layer given,
  // persistent is false, unlike in part_system_create.
  const bool persistent = argc >= 2 && ZqrGB(args, 1);
  const int32_t s = argc >= 3 ? ParticleSystemAsset_Instantiate(AssetArg(args, 2), layer, persistent, nullptr)
                              : ParticleSystem_CreateOnLayer(layer, persistent);
  SetHandle(result, REFTYPE_PARTICLE_SYSTEM, s);
}
// A system that is already gone passes the unbounded reader, whereas part_type_destroy refuses a
// type that is already gone.
PARTICLE_BUILTIN(F_PartSystemDestroy) { ParticleSystem_Destroy(SystemArgUnbounded(args, 0)); }
PARTICLE_BUILTIN(F_PartSystemExists) { RValue_SetReal(result, ParticleSystem_Exists(SystemArgLenient(args, 0))); }
PARTICLE_BUILTIN(F_PartSystemClear) { ParticleSystem_Reset(SystemArg(args, 0), true); }
PARTICLE_BUILTIN(F_PartSystemDrawOrder) { ParticleSystem_SetDrawOrder(SystemArg(args, 0), ZqrGB(args, 1)); }
PARTICLE_BUILTIN(F_PartSystemDepth) { ParticleSystem_SetDepth(SystemArg(args, 0), ZqrGF(args, 1)); }
PARTICLE_BUILTIN(F_PartSystemColour) {
  const int32_t s = SystemArg(args, 0);
  ParticleSystem_SetColour(s, uint32_t(ZqrGI32(args, 1)), ZqrGF(args, 2));
}
PARTICLE_BUILTIN(F_PartSystemPosition) {
  const int32_t s = SystemArg(args, 0);
  ParticleSystem_SetPosition(s, ZqrGF(args, 1), ZqrGF(args, 2));
}
PARTICLE_BUILTIN(F_PartSystemAngle) { ParticleSystem_SetAngle(SystemArg(args, 0), ZqrGF(args, 1)); }
PARTICLE_BUILTIN(F_PartSystemAutomaticUpdate) { ParticleSystem_SetAutoUpdate(SystemArg(args, 0), ZqrGB(args, 1)); }
PARTICLE_BUILTIN(F_PartSystemAutomaticDraw) { ParticleSystem_SetAutoDraw(SystemArg(args, 0), ZqrGB(args, 1)); }
PARTICLE_BUILTIN(F_PartSystemUpdate) { ParticleSystem_Update(SystemArg(args, 0)); }
PARTICLE_BUILTIN(F_PartSystemDrawit) { ParticleSystem_DrawIt(SystemArg(args, 0)); }
PARTICLE_BUILTIN(F_PartSystemGetLayer) { RValue_SetReal(result, ParticleSystem_GetLayer(SystemArg(args, 0))); }
PARTICLE_BUILTIN(F_PartSystemLayer) {
  // The system is read before the layer, so a bad system is reported first and the layer lookup
  // runs only after it passes.
  const int32_t s = SystemArg(args, 0);
  ParticleSystem_SetLayer(s, LayerIdArg(args, 1));
}
PARTICLE_BUILTIN(F_PartSystemGlobalSpace) { ParticleSystem_SetGlobalSpace(SystemArg(args, 0), ZqrGB(args, 1)); }
PARTICLE_BUILTIN(F_PartSystemGetInfo) { ParticleInfo_Build(result, args, true); }

// ---- particles ----

PARTICLE_BUILTIN(F_PartParticlesCreate) {
  // Arguments are read into locals from left to right, leaving a single reader inside the final
  // call. That keeps the order of errors fixed; the colour and burst forms do the same.
  const int32_t s = SystemArg(args, 0);
  const float x = ZqrGF(args, 1), y = ZqrGF(args, 2);
  const int32_t t = TypeArg(args, 3);
  Particles_Create(s, x, y, t, ZqrGI32(args, 4));
}
PARTICLE_BUILTIN(F_PartParticlesCreateColour) {
  const int32_t s = SystemArg(args, 0);
  const float x = ZqrGF(args, 1), y = ZqrGF(args, 2);
  const int32_t t = TypeArg(args, 3);
  const uint32_t colour = uint32_t(ZqrGI32(args, 4));
  Particles_CreateColour(s, x, y, t, colour, ZqrGI32(args, 5));
}
PARTICLE_BUILTIN(F_PartParticlesBurst) {
  const int32_t s = SystemArg(args, 0);
  const float x = ZqrGF(args, 1), y = ZqrGF(args, 2);
  Particles_BurstAsset(s, x, y, AssetArg(args, 3));
}
PARTICLE_BUILTIN(F_PartParticlesClear) { Particles_Clear(SystemArg(args, 0)); }
PARTICLE_BUILTIN(F_PartParticlesCount) { RValue_SetReal(result, Particles_Count(SystemArg(args, 0))); }

// ---- emitters ----

PARTICLE_BUILTIN(F_PartEmitterCreate) {
  SetHandle(result, REFTYPE_PARTICLE_EMITTER, ParticleEmitter_Create(SystemArg(args, 0)));
}
PARTICLE_BUILTIN(F_PartEmitterDestroy) {
  // Neither the system nor the emitter is bounded here, so destroying an emitter after its system
  // reaches ParticleEmitter_Destroy with both indices as given.
  const int32_t s = SystemArgUnbounded(args, 0);
  ParticleEmitter_Destroy(s, ZqrGRefRanged(args, 1, REFTYPE_PARTICLE_EMITTER, 0, nullptr, true, false));
}
PARTICLE_BUILTIN(F_PartEmitterDestroyAll) { ParticleEmitter_DestroyAll(SystemArg(args, 0)); }
PARTICLE_BUILTIN(F_PartEmitterEnable) {
  const int32_t s = SystemArg(args, 0);
  const int32_t e = EmitterArg(args, 1, s);
  ParticleEmitter_SetEnabled(s, e, ZqrGB(args, 2));
}
PARTICLE_BUILTIN(F_PartEmitterExists) {
  // Both handles are read leniently, so a destroyed system or emitter produces an answer.
  // EmitterArg would not do, as it refuses an index beyond the system's emitters.
  const int32_t s = SystemArgLenient(args, 0);
  const int32_t e = ZqrGRefRanged(args, 1, REFTYPE_PARTICLE_EMITTER, 0, nullptr, true, true);
  RValue_SetReal(result, ParticleEmitter_Exists(s, e));
}
PARTICLE_BUILTIN(F_PartEmitterClear) {
  const int32_t s = SystemArg(args, 0);
  ParticleEmitter_Clear(s, EmitterArg(args, 1, s));
}
PARTICLE_BUILTIN(F_PartEmitterRegion) {
  const int32_t s = SystemArg(args, 0);
  const int32_t e = EmitterArg(args, 1, s);
  ParticleEmitter_SetRegion(s, e, ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4), ZqrGF(args, 5), ZqrGI32(args, 6),
                            ZqrGI32(args, 7));
}
PARTICLE_BUILTIN(F_PartEmitterBurst) {
  const int32_t s = SystemArg(args, 0);
  const int32_t e = EmitterArg(args, 1, s);
  const int32_t t = TypeArg(args, 2);
  // The count goes through NumberArg and stays a float, while part_particles_create reads its
  // count as an integer.
  ParticleEmitter_Burst(s, e, t, NumberArg(args, 3));
}
PARTICLE_BUILTIN(F_PartEmitterStream) {
  const int32_t s = SystemArg(args, 0);
  const int32_t e = EmitterArg(args, 1, s);
  const int32_t t = TypeArg(args, 2);
  ParticleEmitter_SetStream(s, e, t, NumberArg(args, 3));
}

// Shared body of the delay and interval built-ins, which differ only in the setter passed in.
// Handles are checked before the unit, and nothing is set when the unit is refused.
void ParticleTimedSetting(const RValue* args, void (*set)(int32_t, int32_t, double, double, int32_t)) {
  const int32_t s = SystemArg(args, 0);
  const int32_t e = EmitterArg(args, 1, s);
  const double min = ZqrGF(args, 2), max = ZqrGF(args, 3);
  // Converting to unsigned lets one comparison reject both sides: 0 and 1 pass, 2 fails, and -1
  // becomes 4294967295 and fails too.
  const uint32_t unit = uint32_t(ZqrGI32(args, 4));
  if (unit > 1) {
    Error_Raise("%s invalid argument %d expecting a time source unit", ParticleRunning(), 5);
    return;
  }
  set(s, e, min, max, int32_t(unit));
}
PARTICLE_BUILTIN(F_PartEmitterDelay) { ParticleTimedSetting(args, &ParticleEmitter_SetDelay); }
PARTICLE_BUILTIN(F_PartEmitterInterval) { ParticleTimedSetting(args, &ParticleEmitter_SetInterval); }
PARTICLE_BUILTIN(F_PartEmitterRelative) {
  const int32_t s = SystemArg(args, 0);
  ParticleEmitter_SetRelative(s, EmitterArg(args, 1, s), ZqrGB(args, 2));
}

#undef PARTICLE_BUILTIN

// The third column is the argument count, with -1 for a variable number. It must cover the highest
// index a function reads: part_emitter_region reads args[7] and so lists 8. The color and colour
// spellings share one function, so a change to it affects both names.
const BuiltinListEntry kParticleBuiltins[] = {
    {"part_type_create", &F_PartTypeCreate, 0},
    {"part_type_destroy", &F_PartTypeDestroy, 1},
    {"part_type_exists", &F_PartTypeExists, 1},
    {"part_type_clear", &F_PartTypeClear, 1},
    {"part_type_shape", &F_PartTypeShape, 2},
    {"part_type_sprite", &F_PartTypeSprite, 5},
    {"part_type_subimage", &F_PartTypeSubimage, 2},
    {"part_type_size", &F_PartTypeSize, 5},
    {"part_type_size_x", &F_PartTypeSizeX, 5},
    {"part_type_size_y", &F_PartTypeSizeY, 5},
    {"part_type_scale", &F_PartTypeScale, 3},
    {"part_type_life", &F_PartTypeLife, 3},
    {"part_type_step", &F_PartTypeStep, 3},
    {"part_type_death", &F_PartTypeDeath, 3},
    {"part_type_speed", &F_PartTypeSpeed, 5},
    {"part_type_direction", &F_PartTypeDirection, 5},
    {"part_type_orientation", &F_PartTypeOrientation, 6},
    {"part_type_gravity", &F_PartTypeGravity, 3},
    {"part_type_color_mix", &F_PartTypeColourMix, 3},
    {"part_type_color_rgb", &F_PartTypeColourRGB, 7},
    {"part_type_color_hsv", &F_PartTypeColourHSV, 7},
    {"part_type_color1", &F_PartTypeColour1, 2},
    {"part_type_color2", &F_PartTypeColour2, 3},
    {"part_type_color3", &F_PartTypeColour3, 4},
    {"part_type_colour_mix", &F_PartTypeColourMix, 3},
    {"part_type_colour_rgb", &F_PartTypeColourRGB, 7},
    {"part_type_colour_hsv", &F_PartTypeColourHSV, 7},
    {"part_type_colour1", &F_PartTypeColour1, 2},
    {"part_type_colour2", &F_PartTypeColour2, 3},
    {"part_type_colour3", &F_PartTypeColour3, 4},
    {"part_type_alpha1", &F_PartTypeAlpha1, 2},
    {"part_type_alpha2", &F_PartTypeAlpha2, 3},
    {"part_type_alpha3", &F_PartTypeAlpha3, 4},
    {"part_type_blend", &F_PartTypeBlend, 2},
    {"particle_get_info", &F_ParticleGetInfo, 1},
    {"particle_exists", &F_ParticleExists, 1},
    {"part_system_create", &F_PartSystemCreate, -1},
    {"part_system_destroy", &F_PartSystemDestroy, 1},
    {"part_system_exists", &F_PartSystemExists, 1},
    {"part_system_clear", &F_PartSystemClear, 1},
    {"part_system_draw_order", &F_PartSystemDrawOrder, 2},
    {"part_system_depth", &F_PartSystemDepth, 2},
    {"part_system_color", &F_PartSystemColour, 3},
    {"part_system_colour", &F_PartSystemColour, 3},
    {"part_system_position", &F_PartSystemPosition, 3},
    {"part_system_angle", &F_PartSystemAngle, 2},
    {"part_system_automatic_update", &F_PartSystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", &F_PartSystemAutomaticDraw, 2},
    {"part_system_update", &F_PartSystemUpdate, 1},
    {"part_system_drawit", &F_PartSystemDrawit, 1},
    {"part_system_create_layer", &F_PartSystemCreateLayer, -1},
    {"part_system_get_layer", &F_PartSystemGetLayer, 1},
    {"part_system_layer", &F_PartSystemLayer, 2},
    {"part_system_global_space", &F_PartSystemGlobalSpace, 2},
    {"part_system_get_info", &F_PartSystemGetInfo, 1},
    {"part_particles_create", &F_PartParticlesCreate, 5},
    {"part_particles_create_color", &F_PartParticlesCreateColour, 6},
    {"part_particles_create_colour", &F_PartParticlesCreateColour, 6},
    {"part_particles_burst", &F_PartParticlesBurst, 4},
    {"part_particles_clear", &F_PartParticlesClear, 1},
    {"part_particles_count", &F_PartParticlesCount, 1},
    {"part_emitter_create", &F_PartEmitterCreate, 1},
    {"part_emitter_destroy", &F_PartEmitterDestroy, 2},
    {"part_emitter_destroy_all", &F_PartEmitterDestroyAll, 1},
    {"part_emitter_enable", &F_PartEmitterEnable, 3},
    {"part_emitter_exists", &F_PartEmitterExists, 2},
    {"part_emitter_clear", &F_PartEmitterClear, 2},
    {"part_emitter_region", &F_PartEmitterRegion, 8},
    {"part_emitter_burst", &F_PartEmitterBurst, 4},
    {"part_emitter_stream", &F_PartEmitterStream, 4},
    {"part_emitter_delay", &F_PartEmitterDelay, 5},
    {"part_emitter_interval", &F_PartEmitterInterval, 5},
    {"part_emitter_relative", &F_PartEmitterRelative, 3},
    {"effect_create_below", &F_EffectCreateBelow, 5},
    {"effect_create_above", &F_EffectCreateAbove, 5},
    {"effect_create_layer", &F_EffectCreateLayer, 6},
    {"effect_create_depth", &F_EffectCreateDepth, 6},
    {"effect_clear", &F_EffectClear, 0},
};
// Catches a row added or dropped by accident. The count includes both spellings of the colour
// functions, so adding such a pair raises it by two.
static_assert(sizeof(kParticleBuiltins) / sizeof(kParticleBuiltins[0]) == 78, "the group has 78 entries");

void ParticleRegisterGroup() { BuiltinGroup_RegisterList(kParticleBuiltins); }

}  // namespace

// Hands over a callback instead of the list itself; the rows are registered when
// ParticleRegisterGroup is run.
void Particle_RegisterBuiltins() { BuiltinGroup_Install(BUILTIN_GROUP_PARTICLE, &ParticleRegisterGroup); }
