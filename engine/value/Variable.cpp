// Variables by id on objects, instances, targets and the global object, and
// the built-in variable table.
// Invariants: AccessorTarget is restored on every exit of a read (including
// an error thrown by the element read); every owner-stack push here is popped
// on every exit; a read never creates a variable unless it is in write mode.
#include "engine/value/Variable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/VariableNames.h"

// Resolves a numeric variable id on a struct, on one or many instances, or on the global object,
// and reads or writes it there. A value or target number is first narrowed to containers; the
// per-object code then picks a built-in getter or setter, the container's own member or an
// inherited one, and the array functions do the element work. Plain whole values take short paths,
// everything else the slow ones. Engine facts come through Variable_Hooks, whose entries may be
// null. Failures travel in VariableNotFound and ArrayIndexError, which the searches that raise
// errors clear first. Built-ins for instances must be registered before
// BuiltinVariable_BeginGlobalSet is called.
VariableHooks Variable_Hooks = {};
// Raised by a search that ends without an instance. It outlives the call, so a search that builds
// a message from it has to clear it first or it would report an earlier miss.
bool VariableNotFound = false;

namespace {

// The position in this table is the built-in's id, so registration order decides the ids. Entries
// from g_builtinCount on are unused, and each used entry owns its name.
BuiltinVariable g_builtins[BUILTIN_VARIABLE_MAX];
int32_t g_builtinCount = 0;
int32_t g_instanceSetCount = -1;  // -1: the global set has not begun
OpenHashMap* g_builtinMap = nullptr;

// One byte for each named id, indexed by id minus VARIABLE_NAMED_BASE; nonzero means declared.
uint8_t* g_declared = nullptr;
int32_t g_declaredCount = 0;

CInstance* AsInstance(ZqrObjectBase* o) { return reinterpret_cast<CInstance*>(o); }

// Created on the first registration. BuiltinVariable_Find tests the pointer itself, so a lookup
// before that creates nothing.
OpenHashMap* BuiltinMap() {
  if (!g_builtinMap) g_builtinMap = new OpenHashMap(HashMapKeys::Text, 8);
  return g_builtinMap;
}

// Ids below this count belong to built-ins of instances. With 40 registered when the global set
// begins and 10 more added later, the count stays 40: ids 0 to 39 reach a getter or setter on an
// instance, while 40 to 49 are treated as ordinary members.
int32_t InstanceSetCount() { return g_instanceSetCount < 0 ? g_builtinCount : g_instanceSetCount; }

bool IsInstance(const ZqrObjectBase* o) { return o && o->m_kind == OBJECT_KIND_INSTANCE; }

// Without the hook the flags are 0, which makes every instance both live and findable.
uint32_t FlagsOf(ZqrObjectBase* instance) {
  return Variable_Hooks.instanceFlags ? Variable_Hooks.instanceFlags(instance) : 0;
}
// Live filters walks over instance lists, Findable filters lookups by instance id; the two masks
// are separate, so a function has to use the test that matches how it got the instance.
bool Live(ZqrObjectBase* instance) { return (FlagsOf(instance) & INSTANCE_FLAGS_NOT_LIVE) == 0; }
bool Findable(ZqrObjectBase* instance) { return (FlagsOf(instance) & INSTANCE_FLAGS_NOT_FINDABLE) == 0; }
bool BelongsTo(ZqrObjectBase* instance, int32_t objectIndex) {
  return Variable_Hooks.belongsTo && Variable_Hooks.belongsTo(instance, objectIndex);
}
ZqrObjectBase* LookupId(int32_t id) { return Variable_Hooks.lookupId ? Variable_Hooks.lookupId(id) : nullptr; }
int32_t IdOf(ZqrObjectBase* instance) {
  return (instance && Variable_Hooks.instanceId) ? Variable_Hooks.instanceId(instance) : -1;
}
const char* ObjectNameOrNull(int32_t objectIndex) {
  return Variable_Hooks.objectName ? Variable_Hooks.objectName(objectIndex) : nullptr;
}
// Object_GetName's text for messages.
const char* ObjectNameForMessage(int32_t objectIndex) {
  // Gives printf-style messages a text even for an unknown index, so no null reaches a %s.
  const char* name = ObjectNameOrNull(objectIndex);
  return name ? name : "<undefined>";
}

// Search state handed through the untyped user pointer of forEachInstance; found stays null when
// nothing matches.
struct FirstMatch {
  int32_t objectIndex;
  bool needBelongs;
  ZqrObjectBase* found;
};

// Returns true on a match so the walk can stop there, false to go on to the next instance.
bool VisitFirstLive(ZqrObjectBase* instance, void* user) {
  auto* m = static_cast<FirstMatch*>(user);
  if (!Live(instance)) return false;
  if (m->needBelongs && !BelongsTo(instance, m->objectIndex)) return false;
  m->found = instance;
  return true;
}

// Callers leave needBelongs off for the object's own list and set it for the two change lists,
// where BelongsTo then picks out the instances of the wanted object.
ZqrObjectBase* FirstLive(InstanceList list, int32_t objectIndex, bool needBelongs) {
  if (!Variable_Hooks.forEachInstance) return nullptr;
  FirstMatch m{objectIndex, needBelongs, nullptr};
  Variable_Hooks.forEachInstance(list, objectIndex, VisitFirstLive, &m);
  return m.found;
}

struct Collected {
  int32_t objectIndex;
  bool needBelongs;
  bool liveOnly;
  ZqrObjectBase** items;
  int32_t count;
  int32_t capacity;
};

// Always returns false, since a snapshot wants the whole list. The pointer block starts at 8
// entries and doubles when full: 8, 16, 32.
bool VisitCollect(ZqrObjectBase* instance, void* user) {
  auto* c = static_cast<Collected*>(user);
  if (c->needBelongs && !BelongsTo(instance, c->objectIndex)) return false;
  if (c->liveOnly && !Live(instance)) return false;
  if (c->count == c->capacity) {
    c->capacity = c->capacity ? c->capacity * 2 : 8;
    c->items = static_cast<ZqrObjectBase**>(std::realloc(c->items, sizeof(ZqrObjectBase*) * c->capacity));
  }
  c->items[c->count++] = instance;
  return false;
}

// The instances of a list, taken before any write so that writes that change
// the lists do not disturb the walk.
struct InstanceSnapshot {
  // Zeroed, so the first realloc starts from null and freeing an empty snapshot does nothing.
  Collected c{};
  InstanceSnapshot(InstanceList list, int32_t objectIndex, bool needBelongs, bool liveOnly) {
    c.objectIndex = objectIndex;
    c.needBelongs = needBelongs;
    c.liveOnly = liveOnly;
    if (Variable_Hooks.forEachInstance) Variable_Hooks.forEachInstance(list, objectIndex, VisitCollect, &c);
  }
  // Frees the pointer list only; the instances are not owned by the snapshot.
  ~InstanceSnapshot() { std::free(c.items); }
  InstanceSnapshot(const InstanceSnapshot&) = delete;
  InstanceSnapshot& operator=(const InstanceSnapshot&) = delete;
};

// Keeps a container on the owner stack for a scope, whatever leaves it.
struct OwnerScope {
  explicit OwnerScope(ZqrObjectBase* o) { GCOwnerStack_Push(o); }
  // Pops exactly one entry, so scopes must end in the reverse order of their start, and whatever
  // is pushed inside one must be popped before it closes.
  ~OwnerScope() { GCOwnerStack_Pop(1); }
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;
};

// Sets AccessorTarget for one element read. With clearAfter off the previous target comes back, so
// a read nested inside another leaves the outer one's target intact; with it on the target ends as
// null, which is what the global read asks for.
struct AccessorTargetScope {
  ZqrObjectBase* saved;
  bool clearAfter;
  AccessorTargetScope(ZqrObjectBase* target, bool clear) : saved(AccessorTarget), clearAfter(clear) {
    AccessorTarget = target;
  }
  ~AccessorTargetScope() { AccessorTarget = clearAfter ? nullptr : saved; }
  AccessorTargetScope(const AccessorTargetScope&) = delete;
  AccessorTargetScope& operator=(const AccessorTargetScope&) = delete;
};

// v becomes a new empty array stored by container.
void MakeEmptyArray(RValue* v, ZqrObjectBase* container) {
  // The old content is released before it is overwritten. If no array could be created the value
  // becomes undefined rather than an array kind with a null pointer.
  RValue_Free(v);
  CountedArray* array = Array_Create();
  v->arr = array;
  v->kind = array ? VALUE_ARRAY : VALUE_UNDEFINED;
  // The container now refers to the array, so the collector has to be told about the new link
  // through the array's holder.
  if (array) GC_WriteBarrier(container, array->holder);
}

// Turns a value into a target number. Reals truncate toward zero and clamp: -7.9 gives -7, 3e9
// gives INT32_MAX, and NaN gives 0.
int32_t TargetOf(const RValue* value) {
  switch (value->kind) {
    case VALUE_INT32:
    case VALUE_REF: return value->i32;
    case VALUE_REAL: {
      const double d = value->real;
      if (std::isnan(d)) return 0;
      // Casting a double outside the int32 range is undefined in C++, so both ends are settled
      // before the cast.
      if (d >= 2147483647.0) return INT32_MAX;
      if (d <= -2147483648.0) return INT32_MIN;
      return static_cast<int32_t>(d);
    }
    default: return RValue_GetInt32(value);
  }
}

// Picks the most specific cause: a bad array index first, then a missing instance, then a general
// failure. The flags must still be those of the failed read, so nothing may search again before
// this call.
void RaiseReadError(int32_t shownTarget, int32_t target, int32_t id, int32_t arrayIndex) {
  if (ArrayIndexError.flag) {
    Error_Raise("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", ArrayIndexError.index,
                ArrayIndexError.length, shownTarget, id, id, arrayIndex);
  } else if (VariableNotFound) {
    Error_Raise("Unable to find any instance for object index '%d' name '%s'", target,
                ObjectNameForMessage(target));
  } else {
    // Shows the id of the running instance instead of the symbolic self number.
    if (target == TARGET_SELF && Variable_Hooks.runningSelfId) shownTarget = Variable_Hooks.runningSelfId();
    Error_Raise("Variable Get %d (%d, %d)", shownTarget, id, arrayIndex);
  }
}

// Stores straight into the instance's own member. Built-in setters, the rollback hook and
// inherited properties are not consulted, unlike in Variable_SetOnObject. The instance stays on
// the owner stack during the store.
void AssignOwn(ZqrObjectBase* instance, int32_t id, int32_t arrayIndex, const RValue* value) {
  OwnerScope scope(instance);
  RValue_ArrayAssign(instance->OwnVariable(id), value, AsInstance(instance), arrayIndex);
}

}  // namespace

// ---------------------------------------------------------------------------
// Built-in variable table

void BuiltinVariable_Register(const char* name, BuiltinGetter getter, BuiltinSetter setter, bool /*flag*/) {
  if (!name) return;
  // A full table reports to the debug console and drops the new variable; the existing ids are
  // unaffected.
  if (g_builtinCount == BUILTIN_VARIABLE_MAX) {
    GC_DebugPrint("INTERNAL ERROR: Adding too many variables\n");
    return;
  }
  BuiltinVariable& e = g_builtins[g_builtinCount];
  // Null for an entry that was never used, and freeing null does nothing.
  std::free(e.name);
  const size_t n = std::strlen(name) + 1;
  e.name = static_cast<char*>(std::malloc(n));
  std::memcpy(e.name, name, n);
  e.getter = getter;
  e.setter = setter;
  e.hasSetter = setter ? 1 : 0;
  // Keyed by the table's own copy: the caller's text need not outlive this.
  StringHashMap_Insert(BuiltinMap(), e.name, g_builtinCount);
  // Raised last, because the old count is both the entry just filled and the id stored in the map.
  ++g_builtinCount;
}

// Returns the id, or -1 for a null or unknown name and before anything has been registered.
int32_t BuiltinVariable_Find(const char* name) {
  if (!name || !g_builtinMap) return -1;
  const OpenHashMapBucket* b = StringHashMap_Find(g_builtinMap, name);
  return b ? StringHashMap_Value(b) : -1;
}

const char* BuiltinVariable_Name(int32_t id) {
  if (id < 0 || id >= g_builtinCount) return "<unknown built-in variable>";
  return g_builtins[id].name;
}

// Covers the whole table, global set included, and does not check that self is an instance. When
// the id is out of range or has no getter, out is left unset and the result is false.
bool BuiltinVariable_Get(CInstance* self, int32_t id, int32_t arrayIndex, RValue* out) {
  out->kind = VALUE_UNSET;
  if (id > BUILTIN_VARIABLE_ID_LIMIT || id < 0 || id >= g_builtinCount || !g_builtins[id].getter) return false;
  return g_builtins[id].getter(self, arrayIndex, out);
}

bool BuiltinVariable_Set(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value) {
  if (id > BUILTIN_VARIABLE_ID_LIMIT || id < 0 || id >= g_builtinCount || !g_builtins[id].setter) return false;
  return g_builtins[id].setter(self, arrayIndex, value);
}

// Puts the table back to its state before the first registration, declared flags included; the
// hooks stay. Resetting each entry nulls its name, so registering again does not free it twice.
void BuiltinVariable_Free() {
  for (BuiltinVariable& e : g_builtins) {
    std::free(e.name);
    e = BuiltinVariable{};
  }
  g_builtinCount = 0;
  g_instanceSetCount = -1;
  delete g_builtinMap;
  g_builtinMap = nullptr;
  std::free(g_declared);
  g_declared = nullptr;
  g_declaredCount = 0;
}

int32_t BuiltinVariable_Count() { return g_builtinCount; }
// Call between the last instance built-in and the first global one: whatever is registered
// afterwards is no longer dispatched on instances.
void BuiltinVariable_BeginGlobalSet() { g_instanceSetCount = g_builtinCount; }
int32_t BuiltinVariable_InstanceSetCount() { return InstanceSetCount(); }

// ---------------------------------------------------------------------------
// Reading

namespace {
__attribute__((noinline)) bool VariableGetOnObjectSlow(ZqrObjectBase* object, int32_t id, int32_t arrayIndex,
                                                       RValue* out, bool write, bool grow);

// An own uncounted member read whole: copied out, true; else false with
// nothing done.
[[gnu::always_inline]] inline bool CopyPlainOwn(const RValue* variable, RValue* out) {
  // Reference kinds need their count raised on a copy, which a bit copy would skip, so they go the
  // slow way.
  if (!variable || RValue_IsReferenceKind(variable->kind)) return false;
  // (Read back soon by kind: see RValue_CopyBits.)
  RValue_CopyBits(out, variable);
  return true;
}

// The same read for an object whose members are in a map: apart, so that
// its probe's registers do not give the inline-member read a frame.
__attribute__((noinline)) bool VariableGetMapped(ZqrObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out,
                                                 bool write, bool grow) {
  if (CopyPlainOwn(static_cast<const RValue*>(object->m_map->FindVariableIdValue(static_cast<uint32_t>(id))), out)) {
    return true;
  }
  return VariableGetOnObjectSlow(object, id, arrayIndex, out, write, grow);
}
}  // namespace

// The common read, an own uncounted member read whole, is kept free of the
// slow path's stack frame: it makes no call, saves no registers and
// tail-calls the rest (strings, arrays, objects, prototypes, built-ins).
bool Variable_GetOnObject(ZqrObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out, bool write,
                          bool grow) {
  // A null object and any element read are left to the slow path, which is where unset results and
  // array indexing are handled.
  if (object == nullptr || arrayIndex != ARRAY_INDEX_NONE) [[unlikely]] {
    return VariableGetOnObjectSlow(object, id, arrayIndex, out, write, grow);
  }
  // An instance read with an id of the instance set must reach its getter, so it skips the member
  // lookups here even if a member with that id exists.
  if (object->m_kind != OBJECT_KIND_INSTANCE || id < 0 || id > BUILTIN_VARIABLE_ID_LIMIT || id >= InstanceSetCount()) {
    if (object->m_map) return VariableGetMapped(object, id, arrayIndex, out, write, grow);
    if (CopyPlainOwn(object->FindOwnVariable(id), out)) return true;
  }
  return VariableGetOnObjectSlow(object, id, arrayIndex, out, write, grow);
}

namespace {

__attribute__((noinline)) bool VariableGetOnObjectSlow(ZqrObjectBase* object, int32_t id, int32_t arrayIndex,
                                                       RValue* out, bool write, bool grow) {
  // Tries in order: the built-in getter, the object's own member, then the prototype chain. If all
  // miss, a plain read gives unset and false, while write mode creates the member as an empty
  // array and reads from that.
  if (!object) {
    RValue_InitUnset(out);
    return false;
  }
  if (id >= 0 && id <= BUILTIN_VARIABLE_ID_LIMIT && id < InstanceSetCount() && IsInstance(object)) {
    if (!g_builtins[id].getter) return false;
    return g_builtins[id].getter(AsInstance(object), arrayIndex, out);
  }
  RValue* variable = object->FindOwnVariable(id);
  if (variable && arrayIndex == ARRAY_INDEX_NONE) {
    // A whole plain value (not an array, not an object that may be an
    // accessor) is what RValue_ArrayGet would copy out; no accessor target
    // is consulted on that path.
    const uint32_t kind = RValue_Kind(variable);
    if (kind != VALUE_ARRAY && kind != VALUE_OBJECT) {
      RValue_CopyConstruct(out, variable);
      return true;
    }
  }
  // From here on a getter may run, so AccessorTarget names the object being read; the scope puts
  // the old target back on each return below.
  AccessorTargetScope target(object, false);
  if (!variable) {
    ZqrObjectBase* p = object->m_prototype;
    // An object without a prototype falls back to the running static struct, so its members are
    // found as if inherited.
    if (!p && Variable_Hooks.runningStaticStruct) p = Variable_Hooks.runningStaticStruct();
    // The depth limit ends the walk even if the prototype links form a loop.
    for (int32_t depth = 0; p && depth < 4096; p = p->m_prototype, ++depth) {
      RValue* inherited = p->FindOwnVariable(id);
      if (inherited) {
        // The target becomes the holder of the inherited member, while object is still passed as
        // self. The scope above restores the target it saved, not this one.
        AccessorTarget = p;
        return RValue_ArrayGet(out, inherited, AsInstance(object), arrayIndex, write, grow);
      }
    }
    if (!write) {
      RValue_InitUnset(out);
      return false;
    }
    // Write mode on a missing member: it is added to the object itself, never to a prototype, and
    // made an array so the element access has something to index.
    variable = object->m_slots ? object->WritableVariable(id) : object->OwnVariable(id);
    MakeEmptyArray(variable, object);
  }
  return RValue_ArrayGet(out, variable, AsInstance(object), arrayIndex, write, grow);
}

}  // namespace

bool Variable_GetOnObjectIndex(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* out, bool write,
                               bool grow) {
  // The object's own list wins; the lists of pending changes and activation changes are searched
  // only when it has no live instance. For example, an object whose only live instance waits in
  // PendingChange is still found.
  ZqrObjectBase* instance = FirstLive(InstanceList::Object, objectIndex, false);
  if (!instance) instance = FirstLive(InstanceList::PendingChange, objectIndex, true);
  if (!instance) instance = FirstLive(InstanceList::ActivationChange, objectIndex, true);
  if (!instance) {
    VariableNotFound = true;
    return false;
  }
  return Variable_GetOnObject(instance, id, arrayIndex, out, write, grow);
}

bool Variable_GetOnId(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool write, bool grow) {
  // The quiet search: a miss returns false with VariableNotFound set and raises nothing itself.
  // Negative targets other than TARGET_ALL end as not found, so global and noone need
  // Variable_GetOnTarget.
  VariableNotFound = false;
  if (target == TARGET_ALL) {
    ZqrObjectBase* instance = FirstLive(InstanceList::Room, -1, false);
    if (instance) return Variable_GetOnObject(instance, id, arrayIndex, out, write, grow);
  } else if (target >= 0 && target < INSTANCE_ID_BASE) {
    return Variable_GetOnObjectIndex(target, id, arrayIndex, out, write, grow);
  } else if (target >= INSTANCE_ID_BASE) {
    ZqrObjectBase* instance = LookupId(target);
    if (instance && Findable(instance)) return Variable_GetOnObject(instance, id, arrayIndex, out, write, grow);
  }
  VariableNotFound = true;
  return false;
}

bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool write, bool grow) {
  // Messages describe this search only, not an earlier one.
  VariableNotFound = false;
  ArrayIndexError.flag = 0;
  bool result = false;
  if (target >= INSTANCE_ID_BASE) {
    ZqrObjectBase* instance = LookupId(target);
    if (!instance || !Findable(instance)) return true;
    result = Variable_GetOnObject(instance, id, arrayIndex, out, write, grow);
  } else if (target >= 0) {
    ZqrObjectBase* instance = FirstLive(InstanceList::Object, target, false);
    if (!instance) instance = FirstLive(InstanceList::PendingChange, target, true);
    if (!instance) instance = FirstLive(InstanceList::ActivationChange, target, true);
    if (!instance) return true;
    result = Variable_GetOnObject(instance, id, arrayIndex, out, write, grow);
  } else if (target == TARGET_GLOBAL) {
    result = Variable_GetOnObject(GlobalStruct, id, arrayIndex, out, write, grow);
  } else if (target == TARGET_NOONE) {
    // Reading from noone is not an error: it yields undefined and true.
    RValue_InitUndefined(out);
    out->flags = 0;
    return true;
  } else if (target == TARGET_ALL) {
    // With no room running the read fails silently, before the error below.
    if (Variable_Hooks.roomRunning && !Variable_Hooks.roomRunning()) return false;
    ZqrObjectBase* instance = FirstLive(InstanceList::Room, -1, false);
    if (instance) result = Variable_GetOnObject(instance, id, arrayIndex, out, write, grow);
  }
  // Reached only when a container was read without success or TARGET_ALL had no live instance; the
  // flags cleared at the top choose the message.
  if (!result) RaiseReadError(target, target, id, arrayIndex);
  return result;
}

bool Variable_GetOnValue(const RValue* value, int32_t id, int32_t arrayIndex, RValue* out, bool write, bool grow) {
  // An object value is read directly; any other kind is turned into a target number by TargetOf
  // and searched for, with its errors raised there.
  if (value->kind == VALUE_OBJECT) {
    VariableNotFound = false;
    ArrayIndexError.flag = 0;
    ZqrObjectBase* object = value->obj;
    if (Variable_GetOnObject(object, id, arrayIndex, out, write, grow)) return true;
    // Messages show the instance id, or -1 for a struct, which has none.
    const int32_t shown = IsInstance(object) ? IdOf(object) : -1;
    if (ArrayIndexError.flag) {
      Error_Raise("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", ArrayIndexError.index,
                  ArrayIndexError.length, shown, id, id, arrayIndex);
    } else if (VariableNotFound) {
      Error_Raise("Unable to find any instance for object index '%d' name '%s'", shown, ObjectNameForMessage(shown));
    } else {
      Error_Raise("Unable to get variable %s from object %p\n", Variable_GetName(nullptr, id),
                  static_cast<void*>(object));
    }
    return false;
  }
  return Variable_GetOnTarget(TargetOf(value), id, arrayIndex, out, write, grow);
}

// ---------------------------------------------------------------------------
// Writing

namespace {
bool VariableSetOnObjectSlow(ZqrObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value);

// A plain value over a plain member (a whole value): what the general store
// comes to, with nothing to release, count, bar or call. False, with nothing
// done, for every other case.
[[gnu::always_inline]] inline bool StorePlainOverPlain(RValue* own, int32_t arrayIndex, const RValue* value) {
  // A counted value must go the general way so that its reference is taken; an array index means
  // an element store, which a whole-value copy would get wrong.
  if (!own || arrayIndex != ARRAY_INDEX_NONE || RValue_IsReferenceKind(value->kind)) return false;
  const uint32_t kind = RValue_Kind(own);
  // The old value matters too: a counted one must be released, and an accessor must be called
  // instead of overwritten.
  if (RValue_IsReferenceKind(kind) || kind == VALUE_ACCESSOR) return false;
  *own = *value;
  return true;
}
}  // namespace

// A struct's member (no instance: no rollback hook, no built-in variables)
// takes a plain value here with no frame; every other case goes the general
// way.
bool Variable_SetOnObject(ZqrObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value) {
  if (object && object->m_kind != OBJECT_KIND_INSTANCE &&
      StorePlainOverPlain(object->FindOwnVariable(id), arrayIndex, value)) {
    return true;
  }
  return VariableSetOnObjectSlow(object, id, arrayIndex, value);
}

namespace {

__attribute__((noinline)) bool VariableSetOnObjectSlow(ZqrObjectBase* object, int32_t id, int32_t arrayIndex,
                                                       const RValue* value) {
  // Order matters: the rollback hook may veto a write before a setter runs, and an instance's
  // built-in ids go to their setter before any member lookup. Then come the plain store, an
  // inherited property, and at last the object's own member.
  if (!object) return false;
  if (IsInstance(object) && Variable_Hooks.rollbackBlocksWrite &&
      Variable_Hooks.rollbackBlocksWrite(object, id, value)) {
    // A blocked write counts as handled, so the caller sees success and no error is raised.
    return true;
  }
  if (IsInstance(object) && id >= 0 && id < InstanceSetCount()) {
    if (g_builtins[id].setter) return g_builtins[id].setter(AsInstance(object), arrayIndex, const_cast<RValue*>(value));
    // A built-in without a setter is read-only: the write raises an error instead of creating a
    // member that the getter would hide.
    Error_Raise("unable to set built in variable %s\n", BuiltinVariable_Name(id));
    return false;
  }
  RValue* own = object->FindOwnVariable(id);
  // Done before the owner scope, since a plain store needs no container on the owner stack.
  if (StorePlainOverPlain(own, arrayIndex, value)) return true;
  OwnerScope scope(object);
  // Only the direct prototype is checked, and only for a property. An ordinary inherited value is
  // shadowed: with x = 5 on the prototype, writing 7 creates x = 7 on the object and leaves the 5
  // alone.
  if (!own && object->m_prototype) {
    RValue* inherited = object->m_prototype->FindOwnVariable(id);
    if (inherited && inherited->kind == VALUE_OBJECT && inherited->obj &&
        inherited->obj->m_kind == OBJECT_KIND_PROPERTY) {
      // The property is called with the object as self, not the prototype that holds it.
      RValue_ArrayAssign(inherited, value, AsInstance(object), arrayIndex);
      return true;
    }
  }
  if (!own) own = object->OwnVariable(id);
  RValue_ArrayAssign(own, value, AsInstance(object), arrayIndex);
  return true;
}

}  // namespace

bool ZqrObjectBase::SetVariable(int32_t id, int32_t arrayIndex, const RValue* value) {
  return Variable_SetOnObject(this, id, arrayIndex, value);
}

bool Variable_SetOnValue(const RValue* value, int32_t id, int32_t arrayIndex, const RValue* newValue) {
  if (value->kind == VALUE_OBJECT) return Variable_SetOnObject(value->obj, id, arrayIndex, newValue);
  return Variable_SetOnTarget(RValue_GetInt32(value), id, arrayIndex, newValue);
}

bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const RValue* newValue) {
  // Writes own members through AssignOwn. TARGET_ALL covers the live instances of the room, an
  // object index covers that object's live instances, and other negative targets are refused.
  if (target == TARGET_ALL) {
    InstanceSnapshot all(InstanceList::Room, -1, false, true);
    for (int32_t i = 0; i < all.c.count; ++i) AssignOwn(all.c.items[i], id, arrayIndex, newValue);
    return true;
  }
  if (target < 0) return false;
  if (target >= INSTANCE_ID_BASE) {
    ZqrObjectBase* instance = LookupId(target);
    if (instance && Findable(instance)) AssignOwn(instance, id, arrayIndex, newValue);
    // True even when the id names no findable instance; the write is then dropped without an
    // error.
    return true;
  }
  // Both lists are captured before the first store, because a store can run code that changes
  // them.
  InstanceSnapshot own(InstanceList::Object, target, false, true);
  InstanceSnapshot pending(InstanceList::PendingChange, target, true, true);
  for (int32_t i = 0; i < own.c.count; ++i) AssignOwn(own.c.items[i], id, arrayIndex, newValue);
  for (int32_t i = 0; i < pending.c.count; ++i) AssignOwn(pending.c.items[i], id, arrayIndex, newValue);
  return true;
}

bool BuiltinVariable_SetOnValue(const RValue* value, int32_t id, int32_t arrayIndex, const RValue* newValue) {
  // Only kinds that carry a number can name a target; strings, arrays, undefined and the rest are
  // refused without an error.
  switch (value->kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: return BuiltinVariable_SetOnTarget(RValue_GetInt32(value), id, arrayIndex, newValue);
    case VALUE_OBJECT: return Variable_SetOnObject(value->obj, id, arrayIndex, newValue);
    default: return false;
  }
}

bool BuiltinVariable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const RValue* newValue) {
  // With several instances this ends as the result of the last write, so an earlier failure does
  // not show in it.
  bool result = false;
  if (target == TARGET_ALL) {
    InstanceSnapshot all(InstanceList::Room, -1, false, true);
    for (int32_t i = 0; i < all.c.count; ++i) result = Variable_SetOnObject(all.c.items[i], id, arrayIndex, newValue);
    if (all.c.count == 0) Error_Raise("Unable to find any instance for object index '%d'", TARGET_ALL);
    return result;
  }
  if (target >= INSTANCE_ID_BASE) {
    ZqrObjectBase* instance = LookupId(target);
    if (!instance) {
      Error_Raise("Unable to find any instance for object index '%d'", target);
      return false;
    }
    if (!Findable(instance)) return false;
    return Variable_SetOnObject(instance, id, arrayIndex, newValue);
  }
  if (target < 0) return false;
  InstanceSnapshot own(InstanceList::Object, target, false, true);
  // The two change lists are captured with non-live instances included, so that found can tell an
  // object with no instances from one whose instances are not live now. The latter gets no write
  // and no error, and returns false.
  InstanceSnapshot pending(InstanceList::PendingChange, target, true, false);
  InstanceSnapshot activation(InstanceList::ActivationChange, target, true, false);
  bool found = own.c.count > 0 || pending.c.count > 0 || activation.c.count > 0;
  for (int32_t i = 0; i < own.c.count; ++i) result = Variable_SetOnObject(own.c.items[i], id, arrayIndex, newValue);
  for (const InstanceSnapshot* s : {&pending, &activation}) {
    for (int32_t i = 0; i < s->c.count; ++i) {
      // Tested just before each write, since an earlier write in the loop may have changed the
      // instance's flags.
      if (Live(s->c.items[i])) result = Variable_SetOnObject(s->c.items[i], id, arrayIndex, newValue);
    }
  }
  if (!found) {
    const char* name = ObjectNameOrNull(target);
    Error_Raise("Unable to find any instance for object index '%d' name '%s'", target, name ? name : "(null)");
  }
  return result;
}

// ---------------------------------------------------------------------------
// Instances

CInstance* Instance_Find(int32_t target) {
  // An object index needs a live instance in the object's own list; given one, a live instance
  // from ActivationChange is preferred, then one from PendingChange, then that first one.
  // Otherwise the number is tried as an instance id, and a miss raises an error and returns null.
  if (target >= 0 && target < INSTANCE_ID_BASE) {
    ZqrObjectBase* first = FirstLive(InstanceList::Object, target, false);
    if (first) {
      ZqrObjectBase* answer = FirstLive(InstanceList::ActivationChange, target, true);
      if (!answer) answer = FirstLive(InstanceList::PendingChange, target, true);
      if (!answer) answer = first;
      return AsInstance(answer);
    }
  }
  if (target >= 0) {
    ZqrObjectBase* instance = LookupId(target);
    if (instance) return AsInstance(instance);
  }
  const char* name = ObjectNameOrNull(target);
  Error_Raise("Unable to find any instance for object index '%d' name '%s'", target, name ? name : "(null)");
  return nullptr;
}

// Names what a target designates, for messages. The result is a literal or text owned elsewhere,
// so the caller must not free it.
const char* Instance_TypeName(ZqrObjectBase* self, ZqrObjectBase* other, int32_t target) {
  ZqrObjectBase* thing =
      Variable_Hooks.firstDesignated ? Variable_Hooks.firstDesignated(self, other, target) : nullptr;
  const char* name = nullptr;
  if (thing) {
    if (thing->m_kind == OBJECT_KIND_INSTANCE) {
      name = Variable_Hooks.instanceObjectName ? Variable_Hooks.instanceObjectName(thing) : nullptr;
    } else if (thing->m_kind == OBJECT_KIND_ACCESSOR) {
      return "accessor";
    } else if (thing->m_kind == OBJECT_KIND_METHOD) {
      return "function";
    } else if (thing->m_className) {
      name = thing->m_className;
      // Drops the prefix and the one character after it: "qxl_Script_foo" has 14 characters and
      // becomes "foo". A name that is only the 10-character prefix becomes empty instead of being
      // read past its end.
      if (std::strncmp(name, "qxl_Script", 10) == 0) name = std::strlen(name) >= 11 ? name + 11 : name + std::strlen(name);
      // Runs on the stripped name, so "___struct___5" is reported as "struct" with or without the
      // prefix.
      if (std::strncmp(name, "___struct___", 12) == 0) name = "struct";
    }
  }
  if (!name) {
    // Lets the caller tell this fallback text from a real name.
    VariableNotFound = true;
    return "<unknown_object>";
  }
  return name;
}

// ---------------------------------------------------------------------------
// Globals

void Variable_Global_Init() {
  // Starts with 10000 undeclared entries and can be called again, since the old table is freed
  // first.
  std::free(g_declared);
  g_declaredCount = 10000;
  g_declared = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(g_declaredCount), 1));
}

bool Variable_IsDeclaredGlobal(int32_t id) {
  // Subtracted in 64 bits so that an extreme id cannot overflow. The id VARIABLE_NAMED_BASE + 3
  // gives index 3; ids outside the table count as undeclared.
  const int64_t index = static_cast<int64_t>(id) - VARIABLE_NAMED_BASE;
  return index >= 0 && index < g_declaredCount && g_declared[index] != 0;
}

int32_t Variable_DeclaredGlobalCount() { return g_declaredCount; }

// Replaces the table with a copy of flags. The old table is freed first, so flags must not point
// into it.
void Variable_SetDeclaredGlobalTable(const uint8_t* flags, int32_t count) {
  std::free(g_declared);
  g_declaredCount = std::max(count, 0);
  // Asks for at least one byte, so a count of 0 does not depend on what calloc returns for size
  // zero.
  g_declared = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(std::max(g_declaredCount, 1)), 1));
  if (g_declaredCount > 0) std::memcpy(g_declared, flags, static_cast<size_t>(g_declaredCount));
}

void Variable_SetDeclaredGlobal(int32_t id, bool declared) {
  const int64_t index = static_cast<int64_t>(id) - VARIABLE_NAMED_BASE;
  // The table does not grow here: declaring an id beyond its end has no effect.
  if (index >= 0 && index < g_declaredCount) g_declared[index] = declared ? 1 : 0;
}

namespace {
// Requires GlobalStruct to exist; both callers check that first.
RValue* GlobalVariable(int32_t id) {
  return GlobalStruct->m_slots ? GlobalStruct->WritableVariable(id) : GlobalStruct->OwnVariable(id);
}
}  // namespace

bool Variable_GlobalGet(int32_t id, int32_t arrayIndex, RValue* out, bool write, bool grow) {
  if (!GlobalStruct || GlobalStruct->m_slotCount == 0) return false;
  RValue* variable = GlobalVariable(id);
  // Write mode needs an array to index, so any other value the variable held is discarded and
  // replaced by an empty one.
  if (write && RValue_Kind(variable) != VALUE_ARRAY) MakeEmptyArray(variable, GlobalStruct);
  bool result;
  {
    // The inner block ends the scope right after the read, so AccessorTarget is already null when
    // the function lookup below runs.
    AccessorTargetScope target(GlobalStruct, true);
    result = RValue_ArrayGet(out, variable, AsInstance(GlobalStruct), arrayIndex, write, grow);
  }
  // A global that reads as unset may name a built-in function. If its name is found, out becomes a
  // method for it and the read succeeds even when the element read had failed.
  if (RValue_Kind(out) == VALUE_UNSET && Variable_Hooks.functionFind && Variable_Hooks.makeBuiltinMethod) {
    const int32_t function = Variable_Hooks.functionFind(Variable_GetName(nullptr, id));
    if (function >= 0 && function < VARIABLE_NAMED_BASE) {
      Variable_Hooks.makeBuiltinMethod(out, function);
      return true;
    }
  }
  return result;
}

void Variable_GlobalSet(int32_t id, int32_t arrayIndex, const RValue* value) {
  if (!GlobalStruct) return;
  // Opened before the slot check, yet the early return below still pops the entry through the
  // destructor.
  OwnerScope scope(GlobalStruct);
  if (GlobalStruct->m_slotCount == 0) return;
  RValue* variable = GlobalVariable(id);
  // Both facts are taken before the store, which may change kind and flags. A variable that
  // already had a value keeps its earlier flags, and one that was unset gets the full set.
  const bool wasUnset = RValue_Kind(variable) == VALUE_UNSET;
  const uint32_t flags = variable->flags;
  RValue_ArrayAssign(variable, value, AsInstance(GlobalStruct), arrayIndex);
  variable->flags = wasUnset ? RVALUE_FLAG_ALL_PROPERTIES : flags;
}
