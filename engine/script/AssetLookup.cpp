// Asset lookup across kinds, asset references and the shared operations of
// the resource built-ins.
// Invariants: Asset_Hooks is constant-initialised (scripts already wired
// to the script table), so owners filling it from their own static
// initialisers are never overwritten; every index read from a table is
// range-checked here even when the argument getter's error was suppressed.
#include "engine/script/AssetLookup.h"

#include <cstring>

#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"

namespace {

// Finds assets by name or reference through the function pointers in Asset_Hooks, which let each
// kind of asset supply its own lookup, existence test, name and id list. Particle systems take a
// separate path, by count and name, in FindInKind, Collect and Asset_GetName. Asset_FindByName
// walks the kinds in a fixed order, and the asset built-ins at the end turn its result into
// references or kind numbers. Sequences and animation curves are resolved to objects through
// tables, whose entries may be null.
constexpr const char* kInternalObjectPrefix = "__ZqrInternalObject__";

// The order in which a name is tried against the kinds.
constexpr int32_t kFindOrder[] = {ASSET_OBJECT, ASSET_SPRITE,     ASSET_SOUND,     ASSET_BACKGROUND, ASSET_PATH,
                                  ASSET_FONT,   ASSET_TIMELINE,   ASSET_SCRIPT,    ASSET_ROOM,       ASSET_SHADER,
                                  ASSET_SEQUENCE, ASSET_ANIMCURVE, ASSET_PARTICLE_SYSTEM};

// Has to pass before Kind is called with a number from a script, since Kind indexes the hook array
// unchecked.
bool ValidKind(int32_t kind) { return kind >= 0 && kind < ASSET_KIND_COUNT && kind != ASSET_UNUSED; }

const AssetKindHooks& Kind(int32_t kind) { return Asset_Hooks.kinds[kind]; }

int32_t ParticleSystemCount() {
  return Asset_Hooks.particleSystemCount ? Asset_Hooks.particleSystemCount() : 0;
}
const char* ParticleSystemName(int32_t index) {
  // An unset count hook makes the count 0, so every index is refused before the name hook is
  // called.
  if (!Asset_Hooks.particleSystemName || index < 0 || index >= ParticleSystemCount()) return nullptr;
  return Asset_Hooks.particleSystemName(index);
}

// Needs a non-null name, which both callers ensure. For particle systems the lowest index wins
// when names repeat.
int32_t FindInKind(int32_t kind, const char* name) {
  if (kind == ASSET_PARTICLE_SYSTEM) {
    const int32_t count = ParticleSystemCount();
    for (int32_t i = 0; i < count; ++i) {
      const char* n = ParticleSystemName(i);
      if (n != nullptr && std::strcmp(n, name) == 0) return i;
    }
    return -1;
  }
  return Kind(kind).find ? Kind(kind).find(name) : -1;
}

// Owns the id buffer that AssetIdList_Append grows and releases it when the scope ends, so the
// buffer must come from the MemoryManager.
struct IdList {
  int32_t* items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  ~IdList() { MemoryManager_Release(items); }
};

void Collect(int32_t kind, IdList* ids) {
  if (kind == ASSET_PARTICLE_SYSTEM) {
    const int32_t count = ParticleSystemCount();
    for (int32_t i = 0; i < count; ++i) {
      // Unnamed slots are skipped, so the ids collected may have gaps.
      if (ParticleSystemName(i) != nullptr) AssetIdList_Append(&ids->items, &ids->count, &ids->capacity, i);
    }
    return;
  }
  if (!Kind(kind).collectIds) return;
  Kind(kind).collectIds(&ids->items, &ids->count, &ids->capacity);
  if (kind != ASSET_OBJECT) return;
  // The engine's own objects are never listed.
  int32_t kept = 0;
  // Compacts the list in place: kept never passes i, so no unread id is overwritten. If the ids
  // are 0, 1, 2 and object 1 is internal, the list becomes 0, 2 with a count of 2.
  for (int32_t i = 0; i < ids->count; ++i) {
    const char* name = Asset_GetName(ids->items[i], ASSET_OBJECT);
    if (name != nullptr && std::strncmp(name, kInternalObjectPrefix, std::strlen(kInternalObjectPrefix)) == 0) continue;
    ids->items[kept++] = ids->items[i];
  }
  ids->count = kept;
}

// The entry of a table for a reference argument; null when out of range.
ZqrObjectBase* TableEntryFor(const RValue* value, uint32_t type, void* const* (*table)(int32_t*)) {
  // The count stays 0 when no table hook is set, so any index then fails the getter's range check.
  int32_t count = 0;
  void* const* entries = table ? table(&count) : nullptr;
  const int32_t index = ZqrGRefRanged(value, 0, type, count, entries, false, false);
  if (entries == nullptr || index < 0 || index >= count) return nullptr;
  return static_cast<ZqrObjectBase*>(entries[index]);
}

// Reads value->obj directly, so the caller must already know that the value is an object.
ZqrObjectBase* StructOfKind(const RValue* value, int32_t objectKind) {
  ZqrObjectBase* o = value->obj;
  return (o != nullptr && o->m_kind == objectKind) ? o : nullptr;
}

}  // namespace

// The entries are positional: the script functions sit at index 5, behind five empty slots, and
// that index must stay equal to ASSET_SCRIPT.
AssetHooks Asset_Hooks = {
    {
        {},
        {},
        {},
        {},
        {},
        {&Script_Find, &Script_Exists, &Script_GetName, &Script_CollectIds},
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Slots may be null, so the capacity is not the number of paths; Path_Count counts the used ones.
CPathAsset** Path_Table = nullptr;
int32_t Path_TableCapacity = 0;

void AssetIdList_Append(int32_t** list, int32_t* count, int32_t* capacity, int32_t index) {
  // Room is made before the write, growing 0, 8, 16, 32 and so on, so a null list with zero count
  // and capacity is a valid start.
  if (*count >= *capacity) {
    *capacity = *capacity < 8 ? 8 : *capacity * 2;
    MemoryManager_ResizePointer(list, sizeof(int32_t) * static_cast<size_t>(*capacity), __FILE__, __LINE__);
  }
  (*list)[(*count)++] = index;
}

// When several kinds share a name, the earlier one in kFindOrder wins: an object hides a sprite of
// the same name. The kind is written only on a match, so callers preset it.
int32_t Asset_FindByName(const char* name, int32_t* kind) {
  if (name == nullptr) return -1;
  for (int32_t k : kFindOrder) {
    const int32_t index = FindInKind(k, name);
    if (index >= 0) {
      if (kind != nullptr) *kind = k;
      return index;
    }
  }
  return -1;
}

const char* Asset_GetName(int32_t index, int32_t kind) {
  if (!ValidKind(kind)) return nullptr;
  if (kind == ASSET_PARTICLE_SYSTEM) return ParticleSystemName(index);
  const AssetKindHooks& k = Kind(kind);
  // The index goes to the exists hook before the name hook, and a kind without either hook has no
  // names.
  if (!k.exists || !k.name || !k.exists(index)) return nullptr;
  return k.name(index);
}

bool Asset_MakeRefByName(const char* name, RValue* out) {
  // The result is -1 unless a match replaces it, so a failed lookup still leaves a usable number
  // in out.
  RValue_SetReal(out, -1.0);
  int32_t kind = -1;
  const int32_t index = Asset_FindByName(name, &kind);
  if (index < 0) return false;
  RValue_Free(out);
  RValue_InitRef(out, ASSET_REF_BASE + static_cast<uint32_t>(kind), index);
  return true;
}

// The caller owns the returned list and must release it, but not the strings, which belong to the
// arguments and last only as long as they do. A null return means the argument was refused and a
// message printed.
const char** Args_GetStringList(const RValue* arguments, int32_t i, const char* builtinName, int32_t* count) {
  *count = 0;
  const RValue* v = &arguments[i];
  const char* name = builtinName ? builtinName : "";
  if (RValue_Kind(v) == VALUE_STRING) {
    auto** list = static_cast<const char**>(MemoryManager_Allocate(sizeof(const char*), __FILE__, __LINE__, false));
    list[0] = RValue_StringText(v) ? RValue_StringText(v) : "";
    *count = 1;
    return list;
  }
  if (RValue_Kind(v) != VALUE_ARRAY) {
    Platform_ConsolePrintf(PlatformConsole::Error, "%s: parameter %d should be string or array of strings\n", name,
                           i + 1);
    return nullptr;
  }
  const CountedArray* array = v->arr;
  if (array == nullptr || array->items == nullptr || array->length <= 0) {
    Platform_ConsolePrintf(PlatformConsole::Error, "%s: array parameter %d invalid\n", name, i + 1);
    return nullptr;
  }
  // Sized for the whole array although only strings are stored: "a", 5, "b" gives a count of 2 in
  // room for 3. An array without strings gives a count of 0 and a non-null list, which still has
  // to be released.
  auto** list = static_cast<const char**>(
      MemoryManager_Allocate(sizeof(const char*) * static_cast<size_t>(array->length), __FILE__, __LINE__, false));
  for (int32_t k = 0; k < array->length; ++k) {
    const char* text = RValue_StringText(&array->items[k]);
    if (RValue_Kind(&array->items[k]) == VALUE_STRING) list[(*count)++] = text ? text : "";
  }
  return list;
}

// An object must be an animation curve struct, or the result is null without an error. Other kinds
// are read as a reference or index into the table, where a bad index raises one.
ZqrObjectBase* AnimCurve_FromValue(const RValue* value) {
  if (RValue_Kind(value) == VALUE_OBJECT) return StructOfKind(value, OBJECT_KIND_ANIMCURVE);
  return TableEntryFor(value, ASSET_REF_BASE + ASSET_ANIMCURVE, Asset_Hooks.animCurveTable);
}

ZqrObjectBase* Sequence_FromValue(const RValue* value) {
  if (RValue_Kind(value) == VALUE_OBJECT) return StructOfKind(value, OBJECT_KIND_SEQUENCE);
  // Strings are looked up by name here, which AnimCurve_FromValue does not do. An unknown name
  // gives null without an error.
  if (RValue_Kind(value) == VALUE_STRING) {
    const char* name = RValue_StringText(value);
    const int32_t index = name ? FindInKind(ASSET_SEQUENCE, name) : -1;
    int32_t count = 0;
    void* const* entries = Asset_Hooks.sequenceTable ? Asset_Hooks.sequenceTable(&count) : nullptr;
    if (entries == nullptr || index < 0 || index >= count) return nullptr;
    return static_cast<ZqrObjectBase*>(entries[index]);
  }
  return TableEntryFor(value, ASSET_REF_BASE + ASSET_SEQUENCE, Asset_Hooks.sequenceTable);
}

void Instance_MarkBBoxDirtyForSprite(int32_t spriteIndex) {
  if (!Asset_Hooks.forEachRoomInstance) return;
  // The lambda captures nothing, so that it can serve as a plain function pointer; the sprite
  // index travels through user instead. It points at this function's parameter and is valid only
  // during the two calls below.
  auto mark = [](CInstance* instance, void* user) {
    if (instance->m_spriteIndex == *static_cast<int32_t*>(user)) {
      // The box is marked dirty before the collision link is updated, so the update does not run
      // with the old box still marked as current.
      instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
      instance->UpdateCollisionLink();
    }
    return false;
  };
  Asset_Hooks.forEachRoomInstance(false, mark, &spriteIndex);
  Asset_Hooks.forEachRoomInstance(true, mark, &spriteIndex);
}

int32_t Path_Count() {
  int32_t n = 0;
  for (int32_t i = 0; Path_Table != nullptr && i < Path_TableCapacity; ++i) {
    if (Path_Table[i] != nullptr) ++n;
  }
  return n;
}

// Only forgets the table: neither the array nor the paths in it are released here.
void Path_ClearTable() {
  Path_Table = nullptr;
  Path_TableCapacity = 0;
}

// ---------------------------------------------------------------------------
// Built-ins

void F_AssetGetIndex(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1) return;
  Asset_MakeRefByName(ZqrGS(args, 0), result);
}

void F_AssetGetType(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1.0);
  if (argc < 1) return;
  const RValue* v = &args[0];
  if (RValue_Kind(v) == VALUE_REF) {
    const uint32_t type = RValue_RefType(v);
    // The kind is read from the low byte of the reference type, without checking that the asset
    // still exists. References without the asset flag leave the result at -1.
    if (type & ASSET_REF_FLAG) RValue_SetReal(result, static_cast<double>(type & 0xFF));
    return;
  }
  int32_t kind = -1;
  // Other values are looked up by their text form, so a number is treated as a name and not as an
  // asset index.
  if (Asset_FindByName(ZqrGS(args, 0), &kind) >= 0) RValue_SetReal(result, kind);
}

void F_AssetGetIds(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1) return;
  const int32_t kind = ZqrGI32(args, 0);
  IdList ids;
  // An unknown kind leaves the list empty, and the script gets an empty array, not an error.
  if (ValidKind(kind)) Collect(kind, &ids);
  // The old value is released first because the fields of result are overwritten directly below.
  RValue_Free(result);
  CountedArray* array = Array_Create();
  if (array != nullptr) array->owner = ArrayOwnerContext;
  result->arr = array;
  // If no array could be made, the result becomes undefined, so a null array is never passed on as
  // an array value.
  result->kind = array ? VALUE_ARRAY : VALUE_UNDEFINED;
  if (array == nullptr) return;
  // Runs from the last id to the first, so the highest element is stored first and later stores
  // fall below it. The order is unchanged: element i still holds ids.items[i].
  for (int32_t i = ids.count - 1; i >= 0; --i) {
    RValue ref;
    ref.flags = 0;
    RValue_InitRef(&ref, ASSET_REF_BASE + static_cast<uint32_t>(kind), ids.items[i]);
    RValue_ArraySetElement(result, &ref, nullptr, i);
  }
}
