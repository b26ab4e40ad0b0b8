// Name <-> id tables. The run-time list and map always agree: for every
// index i below the run-time count whose entry is set, the map sends that
// text to 100000 + i. Name copies are owned here and live until the tables
// are re-initialised by the loader (or freed at shutdown); map keys point
// into those copies. The global list's index sends each text to the lowest
// index holding it, so the old layout's lookup is one hash probe.
#include "engine/value/VariableNames.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "engine/value/OpenHashMap.h"
#include "engine/value/Variable.h"

namespace {

struct NameList {
  char** names = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  void Reset(int32_t newCapacity) {
    Free();
    if (newCapacity > 0) {
      names = static_cast<char**>(std::calloc(static_cast<size_t>(newCapacity), sizeof(char*)));
      capacity = newCapacity;
    }
  }
  void Free() {
    for (int32_t i = 0; i < capacity; ++i) std::free(names[i]);
    std::free(names);
    names = nullptr;
    count = capacity = 0;
  }
  // Makes room for index (the growth rule of the run-time list).
  void EnsureIndex(int32_t index) {
    if (index < capacity) return;
    int32_t grown = capacity;
    while (grown <= index) grown = (3 * grown + 2) / 2 > grown ? (3 * grown + 2) / 2 : grown + 1;
    names = static_cast<char**>(std::realloc(names, static_cast<size_t>(grown) * sizeof(char*)));
    std::memset(names + capacity, 0, static_cast<size_t>(grown - capacity) * sizeof(char*));
    capacity = grown;
  }
  // Stores a copy at index (replacing an earlier copy) and covers it in count.
  char* Store(int32_t index, const char* name) {
    EnsureIndex(index);
    std::free(names[index]);
    names[index] = Copy(name);
    if (count < index + 1) count = index + 1;
    return names[index];
  }
  static char* Copy(const char* name) {
    const size_t n = std::strlen(name) + 1;
    char* c = static_cast<char*>(std::malloc(n));
    std::memcpy(c, name, n);
    return c;
  }
};

NameList g_runtime;  // index = id - 100000
NameList g_loader;   // binding order of the loader's first phase
NameList g_global;   // index = id - 100000 (old layout, late bindings)
OpenHashMap* g_runtimeMap = nullptr;
// Raised each time the run-time map is made or freed: a new map's address
// may be the old one's, so callers' cached ids are keyed on this instead.
uint32_t g_mapGeneration = 1;
NameList g_mapKeys;  // the run-time map's own key copies
bool g_newLayout = true;
// Keys point into g_global's copies; an entry is dropped before its copy goes.
std::unordered_map<std::string_view, int32_t> g_globalIndex;

// Stores a copy of name at index of the global list and keeps the index.
void StoreGlobal(int32_t index, const char* name) {
  char** names = g_global.names;
  // Every run binds its registered names again at the same places: the same
  // text at the same index changes nothing (and the search below for another
  // copy would make re-binding quadratic).
  if (index < g_global.capacity && names[index] != nullptr && std::strcmp(names[index], name) == 0) return;
  if (index < g_global.capacity && names[index] != nullptr) {
    const auto found = g_globalIndex.find(names[index]);
    if (found != g_globalIndex.end() && found->second == index) {
      g_globalIndex.erase(found);
      // A later copy of the replaced text, if any, becomes the one found.
      for (int32_t i = index + 1; i < g_global.count; ++i) {
        if (names[i] != nullptr && std::strcmp(names[i], names[index]) == 0) {
          g_globalIndex.emplace(names[i], i);
          break;
        }
      }
    }
  }
  const char* copy = g_global.Store(index, name);
  const auto [entry, added] = g_globalIndex.emplace(copy, index);
  if (!added && entry->second > index) entry->second = index;
}

void ResetGlobals(int32_t capacity) {
  g_globalIndex.clear();
  g_global.Reset(capacity);
}

OpenHashMap* RuntimeMap() {
  if (!g_runtimeMap) {
    g_runtimeMap = new OpenHashMap(HashMapKeys::Text, 8);
    ++g_mapGeneration;
  }
  return g_runtimeMap;
}

int32_t RuntimeMapId(const char* name) {
  const OpenHashMapBucket* b = StringHashMap_Find(RuntimeMap(), name);
  return b ? StringHashMap_Value(b) : -1;
}

// The map owns its key copies: a later binding may replace the list's copy
// at the same index, and the map must not be left keyed on freed text.
void InsertMapKey(const char* name, int32_t id) {
  char* key = g_mapKeys.Store(g_mapKeys.count, name);
  StringHashMap_Insert(RuntimeMap(), key, id);
}

// A new id 100000 + count.
int32_t NewRuntimeId(const char* name) {
  const int32_t index = g_runtime.count;
  g_runtime.Store(index, name);
  InsertMapKey(name, VARIABLE_NAMED_BASE + index);
  return VARIABLE_NAMED_BASE + index;
}

void FreeMapKeys() { g_mapKeys.Free(); }

}  // namespace

void Variable_InitTables(int32_t loaderCapacity, int32_t runtimeCapacity) {
  delete g_runtimeMap;
  g_runtimeMap = new OpenHashMap(HashMapKeys::Text, 8);
  ++g_mapGeneration;
  FreeMapKeys();
  g_loader.Reset(loaderCapacity);
  g_runtime.Reset(runtimeCapacity);
}

int32_t Variable_IdForName(const char* name) {
  if (!name) return -1;
  const int32_t id = RuntimeMapId(name);
  if (id >= 0) return id;
  const int32_t builtin = BuiltinVariable_Find(name);
  if (builtin >= 0) return builtin;
  return NewRuntimeId(name);
}

int32_t Variable_InstanceIdForName(const char* name) {
  // A name already bound by the loader keeps the id it was given then (the
  // run-time map or the built-in table holds it). Its position in the loader
  // list is not an id: positions 0..9,999 are built-in variable ids. So the
  // lookup is the plain one.
  return Variable_IdForName(name);
}

void Variable_AddLoaderName(const char* name) {
  if (!name) return;
  g_loader.Store(g_loader.count, name);
}

int32_t Variable_GlobalIdForName(const char* name) {
  if (!name) return -1;
  const int32_t builtin = BuiltinVariable_Find(name);
  if (builtin >= 0) return builtin;
  const auto found = g_globalIndex.find(name);
  if (found != g_globalIndex.end()) return VARIABLE_NAMED_BASE + found->second;
  const int32_t index = g_global.count;
  StoreGlobal(index, name);
  return VARIABLE_NAMED_BASE + index;
}

void Variable_InitGlobalNames(int32_t count) {
  ResetGlobals(count);
  g_global.count = count > 0 ? count : 0;
}

void Variable_RegisterName(const char* name, int32_t id) {
  if (!name) return;
  InsertMapKey(name, id);
}

void Variable_BindRegisteredName(const char* name, int32_t id) {
  if (!name || id < VARIABLE_NAMED_BASE) return;
  const int32_t index = id - VARIABLE_NAMED_BASE;
  StoreGlobal(index, name);
  g_runtime.Store(index, name);
  Variable_RegisterName(name, id);
}

int32_t Variable_FindRuntimeId(const char* name) {
  if (!name) return -1;
  return RuntimeMapId(name);
}

int32_t Variable_FindId(const char* name) {
  if (!name) return -1;
  const int32_t id = RuntimeMapId(name);
  if (id >= 0) return id;
  return BuiltinVariable_Find(name);
}

int32_t Variable_FindIdForKind(const char* name, int32_t kind) {
  if (!name) return -1;
  const int32_t builtin = BuiltinVariable_Find(name);
  if (builtin >= 0) return builtin;
  if (kind == 0 || kind == 1 || kind == 2 || kind == 4) return RuntimeMapId(name);
  return -1;
}

const char* Variable_GetName(const void* /*self*/, int32_t id) {
  if (id < VARIABLE_NAMED_BASE) return BuiltinVariable_Name(id);
  const int32_t index = id - VARIABLE_NAMED_BASE;
  const NameList& list = g_newLayout ? g_runtime : g_global;
  if (index < list.count && index < list.capacity && list.names[index]) return list.names[index];
  return "<unknown variable>";
}

void Variable_SetNewLayout(bool newLayout) { g_newLayout = newLayout; }

int32_t Variable_RuntimeCount() { return g_runtime.count; }
int32_t Variable_RuntimeCapacity() { return g_runtime.capacity; }
int32_t Variable_GlobalNameCount() { return g_global.count; }
int32_t Variable_LoaderCount() { return g_loader.count; }
const OpenHashMap* Variable_RuntimeMap() { return RuntimeMap(); }

int32_t Variable_CachedIdForName(VariableIdCache* cache, const char* name) {
  if (cache->generation != Variable_TablesGeneration() || cache->id < 0) {
    cache->id = Variable_IdForName(name);
    cache->generation = g_mapGeneration;
  }
  return cache->id;
}

int32_t Variable_LengthId() {
  static VariableIdCache cache;
  return Variable_CachedIdForName(&cache, "length");
}

uint32_t Variable_TablesGeneration() {
  RuntimeMap();  // made first, so that making it later does not change the answer
  return g_mapGeneration;
}

void Variable_FreeTables() {
  delete g_runtimeMap;
  g_runtimeMap = nullptr;
  ++g_mapGeneration;
  FreeMapKeys();
  g_runtime.Free();
  g_loader.Free();
  g_globalIndex.clear();
  g_global.Free();
}
