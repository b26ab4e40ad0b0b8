// Assets by name, kind and index: the lookup of a name across every asset
// kind, the name of an index, asset references, asset_get_index /
// asset_get_type / asset_get_ids, and the operations the resource built-ins
// share. The asset tables belong to later subsystems, which fill
// Asset_Hooks at start-up; tests put fakes in.
// Invariants: a name is looked up in one fixed kind order, so a name used
// by two kinds always resolves to the earlier kind; an asset reference is
// a kind-15 value whose upper word is 0x01000000 + kind (bit 24 marks
// assets) and whose lower word is the index (a script's function id).
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

class CPathAsset;

enum AssetKind : int32_t {
  ASSET_OBJECT = 0,
  ASSET_SPRITE = 1,
  ASSET_SOUND = 2,
  ASSET_ROOM = 3,
  ASSET_PATH = 4,
  ASSET_SCRIPT = 5,
  ASSET_FONT = 6,
  ASSET_TIMELINE = 7,
  ASSET_SHADER = 8,
  ASSET_SEQUENCE = 9,
  ASSET_ANIMCURVE = 10,
  ASSET_PARTICLE_SYSTEM = 11,
  ASSET_UNUSED = 12,
  ASSET_BACKGROUND = 13,  // backgrounds and tile sets
  ASSET_KIND_COUNT = 14,
};

constexpr uint32_t ASSET_REF_BASE = 0x01000000;
constexpr uint32_t ASSET_REF_FLAG = 0x01000000;  // bit 24 of the upper word
// Object kinds of the engine-backed structs these lookups hand out.
constexpr int32_t OBJECT_KIND_SEQUENCE = 8;
constexpr int32_t OBJECT_KIND_ANIMCURVE = 11;

// Appends an index to a growing list (engine allocator), as the collectors do.
void AssetIdList_Append(int32_t** list, int32_t* count, int32_t* capacity, int32_t index);

// One asset table as the lookups see it. Scripts answer by function id
// (100000 + script index) and come from the script table by default.
struct AssetKindHooks {
  int32_t (*find)(const char* name);  // -1 unknown
  bool (*exists)(int32_t index);
  const char* (*name)(int32_t index);
  // Appends the indexes of existing assets in index order.
  void (*collectIds)(int32_t** list, int32_t* count, int32_t* capacity);
};

struct AssetHooks {
  AssetKindHooks kinds[ASSET_KIND_COUNT];  // kind 11 and 12 are not used here
  // The particle system table: its size and each slot's name (null: empty).
  int32_t (*particleSystemCount)();
  const char* (*particleSystemName)(int32_t index);
  // The animation curve and sequence tables (entries are engine structs of
  // object kinds 11 and 8; null entries are empty slots).
  void* const* (*animCurveTable)(int32_t* count);
  void* const* (*sequenceTable)(int32_t* count);
  // Calls visit for each instance of the current room's active list
  // (deactivated false) or deactivated list, until visit returns true.
  void (*forEachRoomInstance)(bool deactivated, bool (*visit)(CInstance* instance, void* user), void* user);
};
extern AssetHooks Asset_Hooks;

// The path table of the objects area (paths are numbered by slot).
extern CPathAsset** Path_Table;
extern int32_t Path_TableCapacity;

// ---- operations --------------------------------------------------------------------

// The index of the first kind (object, sprite, sound, background, path,
// font, timeline, script, room, shader, sequence, animation curve, particle
// system) that knows the name, with its kind; -1 (kind unchanged) when none.
int32_t Asset_FindByName(const char* name, int32_t* kind);
// The name of an existing asset; null for a missing index or unknown kind.
const char* Asset_GetName(int32_t index, int32_t kind);
// out (released first) := the asset reference of the name, or the real -1.
bool Asset_MakeRefByName(const char* name, RValue* out);
// Argument i as a list of texts: a string gives one, an array its string
// elements (others skipped). Anything else, or an array without items,
// reports to the error console and gives null with count 0. The list is
// an engine block the caller frees; the texts are the argument's.
const char** Args_GetStringList(const RValue* arguments, int32_t i, const char* builtinName, int32_t* count);
// The animation curve or sequence a value designates (its struct, a
// reference within the table, or for sequences a name); null for none.
ZqrObjectBase* AnimCurve_FromValue(const RValue* value);
ZqrObjectBase* Sequence_FromValue(const RValue* value);
// Every instance of the current room (active and deactivated) showing the
// sprite gets its bounding box marked out of date and its collision entry
// refreshed.
void Instance_MarkBBoxDirtyForSprite(int32_t spriteIndex);
// The number of non-empty path slots; forgetting the table (start-up).
int32_t Path_Count();
void Path_ClearTable();

// Built-ins.
void F_AssetGetIndex(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_AssetGetType(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_AssetGetIds(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
