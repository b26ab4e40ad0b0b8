// Variables by a name or id chosen at run time, and variable_clone.
// Invariants: every owner-stack push and with-iteration list here is undone
// on every exit, also when a script error unwinds; a clone's bookkeeping
// (source -> clone values, old -> new containers, visited containers) lives
// for one top-level clone only, so a clone started from inside a property
// setter cannot disturb an outer one; the rebinding pass only ever changes
// method objects that the clone itself made, never the source's.
#include "engine/script/VariableByName.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptError.h"
#include "engine/script/With.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

namespace {

// Upper bound on steps along m_prototype, so that a chain that loops still ends the walk.
constexpr int32_t kPrototypeWalkLimit = 4096;
// Deeper clones would only risk the native stack: a limit far beyond any
// real structure, below what the recursion can afford.
constexpr int32_t kCloneDepthLimit = 4096;
// Levels copied when the script passes no depth argument.
constexpr int32_t kDefaultCloneDepth = 128;

// A value this code owns for a scope (released on every exit).
struct OwnedValue {
  // Whoever moves this value out with a plain struct copy must call RValue_InitUnset on it
  // afterwards, or the destructor releases a reference that now belongs to someone else.
  RValue v;
  OwnedValue() {
    v.flags = 0;
    RValue_InitUnset(&v);
  }
  ~OwnedValue() { RValue_Free(&v); }
  OwnedValue(const OwnedValue&) = delete;
  OwnedValue& operator=(const OwnedValue&) = delete;
};

// Makes an object the current owner for a block. The destructor pops exactly one entry, so scopes
// have to nest and nothing inside may leave an extra push behind.
struct OwnerScope {
  explicit OwnerScope(ZqrObjectBase* o) { GCOwnerStack_Push(o); }
  ~OwnerScope() { GCOwnerStack_Pop(1); }
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;
};

// The instances a target designates, through the with-statement iteration.
class TargetWalk {
 public:
  TargetWalk(CInstance* self, CInstance* other, const RValue* target) : self_(self), other_(other) {
    // Gets the addresses of this walk's own copies of self and other, so the iteration can change
    // them without touching the caller's.
    count_ = WithIteration_Begin(&set_, &self_, &other_, target);
  }
  ~TargetWalk() { WithIteration_FreeList(&set_); }
  TargetWalk(const TargetWalk&) = delete;
  TargetWalk& operator=(const TargetWalk&) = delete;

  // The next designated object, null when none is left.
  ZqrObjectBase* Next() {
    if (count_ <= 0) return nullptr;
    // After WithIteration_Begin self_ already is the first object, so the first call must not
    // advance; doing so would skip it.
    if (first_) {
      first_ = false;
      return Script_Object(self_);
    }
    return WithIteration_Next(&set_, &self_) ? Script_Object(self_) : nullptr;
  }

 private:
  WithIterationSet set_{};
  CInstance* self_;
  CInstance* other_;
  int32_t count_ = 0;
  bool first_ = true;
};

bool IsInstance(const ZqrObjectBase* o) { return o != nullptr && o->m_kind == OBJECT_KIND_INSTANCE; }

bool InstanceLive(const ZqrObjectBase* o) {
  // Anything that is not an instance, null included, counts as live, because only instances carry
  // these flags.
  return !IsInstance(o) || (static_cast<const CInstance*>(o)->m_instanceFlags & INSTANCE_FLAGS_NOT_LIVE) == 0;
}


// The id of a name: the built-in variable table first, then the run-time
// name table (added to only when asked).
int32_t IdOfName(const char* name, bool add) {
  if (name == nullptr) return -1;
  // A built-in id wins over a script variable of the same name. Callers that need the script
  // variable's own id must ask Variable_FindId themselves, as RemoveByName does.
  const int32_t builtin = BuiltinVariable_Find(name);
  if (builtin >= 0) return builtin;
  // With add false an unknown name gives a negative id and the name table does not grow, so merely
  // asking about a name leaves no entry behind.
  return add ? Variable_IdForName(name) : Variable_FindId(name);
}

// The name checks of the writers; false after raising.
bool CheckWriteName(const char* name, const char* emptyMessage) {
  // The name must not be null. The second character is read only when the first is '@', so an
  // empty name is never read past its terminator.
  if (name[0] == '@' && name[1] == '@') {
    Error_Raise("illegal to use internal names (names that start with @@)");
    return false;
  }
  if (name[0] == '\0') {
    Error_Raise("%s", emptyMessage);
    return false;
  }
  return true;
}

// result (released first) takes over a value read into `read`.
void TakeRead(RValue* result, RValue* read) {
  // The reference moves without a new count: result takes the bits and read is reset, so the
  // OwnedValue the callers keep it in releases nothing.
  RValue_Free(result);
  *result = *read;
  RValue_InitUnset(read);
}

// A read of the object's variable: true with out holding a set value (a
// reference the caller owns).
bool ReadSet(ZqrObjectBase* object, int32_t id, RValue* out) {
  // Out is overwritten without being released, so it must not hold a counted value on entry. On
  // every false return it is unset again and can be destroyed or reused.
  RValue_InitUnset(out);
  out->flags = 0;
  if (object == nullptr || id < 0) return false;
  const bool ok = Variable_GetOnObject(object, id, ARRAY_INDEX_NONE, out, false, false);
  if (ok && RValue_Kind(out) != VALUE_UNSET) return true;
  // A read that succeeds but yields the unset kind is reported as no value, so existence tests and
  // getters treat such a variable as missing.
  if (ok) RValue_Free(out);
  RValue_InitUnset(out);
  return false;
}

// A read of a global variable: built-in global variables through their
// getters, everything else from the global object's own variables.
bool ReadGlobal(CInstance* self, int32_t id, RValue* out) {
  RValue_InitUnset(out);
  out->flags = 0;
  if (id < 0) return false;
  if (id < BuiltinVariable_Count() && id <= BUILTIN_VARIABLE_ID_LIMIT) {
    // Ids below this count are the per-instance built-ins, which have no global value. The
    // built-in ids from here up are served by their getter.
    if (id < BuiltinVariable_InstanceSetCount()) return false;
    const bool ok = BuiltinVariable_Get(self, id, ARRAY_INDEX_NONE, out);
    if (ok && RValue_Kind(out) != VALUE_UNSET) return true;
    if (ok) RValue_Free(out);
    RValue_InitUnset(out);
    return false;
  }
  return ReadSet(GlobalStruct, id, out);
}

void RemoveByName(ZqrObjectBase* object, const char* name) {
  if (object == nullptr || name == nullptr) return;
  int32_t id = IdOfName(name, false);
  if (id < 0 || object->MemberCount() == 0) return;
  // IdOfName prefers the built-in id, so a member stored under the script id of the same name is
  // missed at first; the second lookup finds it.
  if (object->FindOwnVariable(id) == nullptr) {
    // A script variable named like a built-in variable has its own id.
    id = Variable_FindId(name);
    if (id < 0) return;
  }
  object->RemoveMember(id);
}

void SetByName(ZqrObjectBase* object, const char* name, const RValue* value) {
  // The id is resolved before the object is tested, so the name enters the name table even when
  // there is no object to write to.
  const int32_t id = IdOfName(name, true);
  if (object != nullptr && id >= 0) object->SetVariable(id, ARRAY_INDEX_NONE, value);
}

// Assignment of the _pre and _post forms; previous (unset on entry) gets the
// earlier value when asked.
void AssignCounted(ZqrObjectBase* object, int32_t id, const RValue* value, RValue* previous) {
  // For these ids the slot is written directly, under an owner scope, so the earlier value can be
  // copied from the very slot being assigned. The global object and the remaining ids go through
  // SetVariable instead.
  if (object != GlobalStruct && id > BuiltinVariable_InstanceSetCount()) {
    OwnerScope scope(object);
    RValue* slot = object->WritableVariable(id);
    // Has to precede the assignment, which overwrites the slot. The copy holds its own reference,
    // so it outlives the old content.
    if (previous != nullptr) RValue_CopyConstruct(previous, slot);
    RValue_ArrayAssign(slot, value, Script_Instance(object), ARRAY_INDEX_NONE);
    return;
  }
  if (previous != nullptr) {
    RValue read;
    read.flags = 0;
    // ReadSet hands over a counted reference, so the plain copy moves it into previous. That is
    // why previous must be unset on entry: whatever it held would be lost.
    if (ReadSet(object, id, &read)) *previous = read;
  }
  object->SetVariable(id, ARRAY_INDEX_NONE, value);
}

void SetCounted(RValue* result, CInstance* self, CInstance* other, const RValue* target, const char* name,
                const RValue* value, bool post) {
  if (!CheckWriteName(name, post ? "variable_struct_set: illegal to use empty names" : "illegal to use empty names"))
    return;
  // The name is checked before the target is resolved, and each early return happens before
  // anything is written, leaving result as it was.
  ZqrObjectBase* object = VariableByName_Target(self, other, target);
  if (object == nullptr) return;
  const int32_t id = IdOfName(name, true);
  if (id < 0) return;
  OwnedValue previous;
  AssignCounted(object, id, value, post ? &previous.v : nullptr);
  RValue_Free(result);
  if (post) {
    *result = previous.v;
    RValue_InitUnset(&previous.v);
  } else {
    // The pre form answers with the value passed in and does not read the variable back. The post
    // form above hands over the value saved before the write.
    RValue_CopyConstruct(result, value);
  }
}

// Ids of an object's members in walk order (a snapshot: callers may change
// the members while they walk it).
std::vector<int32_t> MapIds(const ZqrObjectBase* object) {
  std::vector<int32_t> ids;
  for (ZqrMemberWalk walk(object); walk.Next();) ids.push_back(walk.Id());
  return ids;
}

RValue* MapCellOf(const ZqrObjectBase* object, int32_t id) {
  // Looks up the object's own member only, not its prototypes, and gives null once the member is
  // gone. Loops over a MapIds snapshot therefore look each id up again instead of keeping cells.
  return const_cast<ZqrObjectBase*>(object)->FindOwnVariable(id);
}

// result (released first) := a new empty array owned by the current owner.
void NewOwnedArray(RValue* result) {
  RValue_Free(result);
  CountedArray* array = Array_Create();
  if (array != nullptr) array->owner = ArrayOwnerContext;
  result->arr = array;
  // When no array could be created the result is undefined with a null arr, which the callers test
  // before filling it.
  result->kind = array ? VALUE_ARRAY : VALUE_UNDEFINED;
}

// ---- variable_clone ---------------------------------------------------------------

struct CloneContext {
  // Passed on when array elements are set during the clone.
  CInstance* self;
  // Source array record or object -> the value that cloned it (no count).
  std::unordered_map<const void*, RValue> cloneMap;
  // Old container -> new container.
  std::unordered_map<const void*, void*> oldToNew;
  // Containers and methods the fix-up pass has already reached. It ends cycles there and avoids
  // walking a shared container twice; the clone pass uses cloneMap for the same purpose.
  std::unordered_set<const void*> visited;
  // Method objects made by this clone: the only ones the fix-up rebinds.
  std::unordered_set<const void*> madeMethods;
};

void CloneCopy(CloneContext& ctx, RValue* result, const RValue* source, int32_t depth);

ZqrObjectBase* NewPlainStruct() {
  ZqrObjectBase* o = ZqrObjectBase_NewPooled(ScriptSlotHint, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(o);
  return o;
}

void CloneArray(CloneContext& ctx, RValue* result, const RValue* source, int32_t depth) {
  CountedArray* old = source->arr;
  NewOwnedArray(result);
  if (result->arr == nullptr) return;
  // Recorded before any element is cloned. If array a holds itself at index 0, the clone b is
  // entered first, the element finds b in the map, and b[0] becomes b instead of recursing.
  ctx.cloneMap[old] = *result;
  ctx.oldToNew[old] = result->arr;
  // Runs from the last element to the first, for three elements 2, 1, 0, so the first write
  // already reaches the full length.
  for (int32_t i = old->length - 1; i >= 0; --i) {
    if (i >= old->length) continue;  // a setter run by an element's clone shrank the source
    OwnedValue element;
    CloneCopy(ctx, &element.v, &old->items[i], depth - 1);
    RValue_ArraySetElement(result, &element.v, ctx.self, i);
  }
}

void CloneObject(CloneContext& ctx, RValue* result, const RValue* source, int32_t depth) {
  ZqrObjectBase* old = source->obj;
  if (old == nullptr) {
    // Unlike a null array, which CloneCopy passes on as it is, a null object is an error.
    Error_Raise("variable_clone(): Trying to clone variable of object type but object pointer is null");
    return;
  }
  ZqrObjectBase* made = nullptr;
  switch (old->m_kind) {
    case OBJECT_KIND_STRUCT:
      made = NewPlainStruct();
      break;
    case OBJECT_KIND_METHOD: {
      auto* from = static_cast<CScriptRef*>(old);
      auto* method = new CScriptRef(ScriptSlotHint);
      method->m_script = from->m_script;
      method->m_native = from->m_native;
      method->m_function = from->m_function;
      method->m_name = from->m_name;
      // Only the constructor flag is carried over; the other flag bits of the source are left
      // behind.
      method->m_flags |= from->m_flags & OBJECT_FLAG_CONSTRUCTOR;
      // The new method is still bound to the source's self here, because that object's clone may
      // not exist yet. FixupEntry redirects it after the whole clone has been built.
      if (RValue_Kind(&from->m_boundSelf) == VALUE_OBJECT) {
        RValue_InitObject(&method->m_boundSelf, from->m_boundSelf.obj);
        // The reference is stored straight into the field, so the collector has to be told about
        // it here.
        GC_WriteBarrier(method, from->m_boundSelf.obj);
      }
      method->m_staticStruct = from->m_staticStruct;
      if (method->m_staticStruct != nullptr) GC_WriteBarrier(method, method->m_staticStruct);
      ctx.madeMethods.insert(method);
      made = method;
      break;
    }
    case OBJECT_KIND_PROTOTYPE:
      Error_Raise("variable_clone(): Unable to clone a static structure");
      return;
    default:
      Platform_ConsolePrintf(PlatformConsole::Debug, "%s",
                             "variable_clone(): Trying to clone unsupported object type - object will only be "
                             "shallow copied\n");
      // The copy refers to the same object as the source. It is not entered in the maps, so
      // methods bound to such an object keep that binding in the clone.
      RValue_CopyConstruct(result, source);
      return;
  }
  // The prototype is shared with the source and not cloned, so both see the same statics.
  made->SetPrototype(old->m_prototype);
  made->m_className = old->m_className;
  RValue_InitObject(result, made);
  // As with arrays, the new object is entered before its members are visited, so a member that
  // leads back to the source object resolves to this clone.
  ctx.cloneMap[old] = *result;
  ctx.oldToNew[old] = made;
  for (int32_t id : MapIds(old)) {
    const RValue* cell = MapCellOf(old, id);
    // A member may have vanished since the snapshot was taken. Unset ones are skipped because
    // CloneCopy raises on an unset value while depth remains.
    if (cell == nullptr || RValue_Kind(cell) == VALUE_UNSET) continue;
    OwnedValue member;
    CloneCopy(ctx, &member.v, cell, depth - 1);
    made->SetVariable(id, ARRAY_INDEX_NONE, &member.v);
  }
}

// result is unset on entry.
void CloneCopy(CloneContext& ctx, RValue* result, const RValue* source, int32_t depth) {
  const uint32_t kind = RValue_Kind(source);
  const void* key = nullptr;
  if (kind == VALUE_ARRAY) key = source->arr;
  if (kind == VALUE_OBJECT) key = source->obj;
  if (key != nullptr) {
    // This lookup comes before the depth test, so a container that is already cloned is found even
    // when no depth is left. The other way round, a cycle could end in the source's container
    // instead of the clone's.
    auto found = ctx.cloneMap.find(key);
    if (found != ctx.cloneMap.end()) {
      // Shared references stay shared in the clone, and cycles end here.
      RValue_CopyConstruct(result, &found->second);
      return;
    }
  }
  // Out of depth: a container is shared with the source. With depth 1, a struct holding an array
  // gives a new struct, but its member is visited at depth 0 and still refers to the source's
  // array.
  if (depth < 1) {
    RValue_CopyConstruct(result, source);
    return;
  }
  switch (kind) {
    case VALUE_UNSET:
      Error_Raise("variable_clone :: argument is unset");
      return;
    case VALUE_ARRAY:
      if (source->arr == nullptr) {
        RValue_CopyConstruct(result, source);
        return;
      }
      CloneArray(ctx, result, source, depth);
      return;
    case VALUE_OBJECT:
      CloneObject(ctx, result, source, depth);
      return;
    default:
      // Numbers, strings, pointers, handles and the vector, accessor, null
      // and iterator kinds are copied as they are.
      RValue_CopyConstruct(result, source);
      return;
  }
}

void FixupValue(CloneContext& ctx, RValue* value, int32_t depth);

// Rebinds a method found inside a clone. If struct s holds a method bound to s and its clone is t,
// then t's method ends up bound to t while the one in s is untouched.
void FixupEntry(CloneContext& ctx, RValue* entry, int32_t depth) {
  if (RValue_Kind(entry) == VALUE_OBJECT && entry->obj != nullptr && entry->obj->m_kind == OBJECT_KIND_METHOD) {
    auto* method = static_cast<CScriptRef*>(entry->obj);
    ctx.visited.insert(method);
    // A method shared with the source, for instance one reached below the depth limit, must keep
    // its binding, or cloning would change the original.
    if (ctx.madeMethods.count(method) == 0) return;
    if (RValue_Kind(&method->m_boundSelf) != VALUE_OBJECT) return;
    auto found = ctx.oldToNew.find(method->m_boundSelf.obj);
    // The bound object was not part of this clone, so the copied method goes on working on the
    // same outside object.
    if (found == ctx.oldToNew.end()) return;
    auto* clone = static_cast<ZqrObjectBase*>(found->second);
    method->m_boundSelf.obj = clone;
    GC_WriteBarrier(method, clone);
    return;
  }
  FixupValue(ctx, entry, depth - 1);
}

void FixupValue(CloneContext& ctx, RValue* value, int32_t depth) {
  // Uses the same depth budget as CloneCopy: where cloning stopped and shared the source's
  // container, this walk stops too.
  if (depth <= 0) return;
  const uint32_t kind = RValue_Kind(value);
  if (kind == VALUE_ARRAY) {
    CountedArray* array = value->arr;
    if (array == nullptr) {
      Error_Raise("Fixup_Scriptrefs: NULL array pointer");
      return;
    }
    // The insert fails for an array that was entered before, which ends cycles.
    if (!ctx.visited.insert(array).second) return;
    for (int32_t i = array->length - 1; i >= 0; --i) {
      // The length is read again for each index, so an array that has become shorter is not read
      // past its end.
      if (i < array->length) FixupEntry(ctx, &array->items[i], depth);
    }
  } else if (kind == VALUE_OBJECT) {
    ZqrObjectBase* object = value->obj;
    if (object == nullptr) {
      Error_Raise("Fixup_Scriptrefs: NULL object pointer");
      return;
    }
    if (!ctx.visited.insert(object).second) return;
    // This can also walk an unsupported object that the clone merely shares. Its methods are left
    // alone because they are not in madeMethods.
    for (int32_t id : MapIds(object)) {
      RValue* cell = MapCellOf(object, id);
      if (cell != nullptr) FixupEntry(ctx, cell, depth);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Engine functions

void IntHashMap_Erase(OpenHashMap* map, int32_t id) {
  // Going through uint32_t keeps a negative id from being sign-extended: -1 becomes the key
  // 4294967295 where pointers have 64 bits too.
  if (map != nullptr) map->Remove(static_cast<uintptr_t>(static_cast<uint32_t>(id)));
}

bool Variable_ExistsById(ZqrObjectBase* object, int32_t id) {
  if (object == nullptr || id < 0) return false;
  // Instances are asked through a real read, which must produce a set value. Other objects are
  // answered from their stored members, without fetching the value.
  if (IsInstance(object)) {
    OwnedValue read;
    return ReadSet(object, id, &read.v);
  }
  int32_t depth = 0;
  for (ZqrObjectBase* p = object; p != nullptr && depth < kPrototypeWalkLimit; p = p->m_prototype, ++depth) {
    if (p->m_slots != nullptr) return true;
    const RValue* cell = p->FindOwnVariable(id);
    // An unset cell does not end the search; a prototype further along may still hold a set value.
    if (cell != nullptr && RValue_Kind(cell) != VALUE_UNSET) return true;
  }
  return false;
}

bool Variable_ExistsByName(ZqrObjectBase* object, const char* name) {
  return Variable_ExistsById(object, IdOfName(name, false));
}

// An object value is returned directly and may be null. For other targets this is the first object
// of the iteration, or null when it designates none. The iteration list is freed on return and the
// caller gets no reference of its own.
ZqrObjectBase* VariableByName_Target(CInstance* self, CInstance* other, const RValue* target) {
  if (RValue_Kind(target) == VALUE_OBJECT) return target->obj;
  TargetWalk walk(self, other, target);
  return walk.Next();
}

void VariableClone(RValue* result, CInstance* self, CInstance*, const RValue* source, int32_t depth) {
  // Each level uses native stack in both passes, so a larger request is cut to the limit: 10000
  // runs as 4096.
  if (depth > kCloneDepthLimit) depth = kCloneDepthLimit;
  CloneContext ctx;
  ctx.self = self;
  ctx.cloneMap.reserve(static_cast<size_t>(depth > 0 ? depth : 1));
  // The clone is built apart from result, which is released only at the end. A script error on the
  // way therefore leaves result unchanged.
  OwnedValue copy;
  CloneCopy(ctx, &copy.v, source, depth);
  // The map holds uncounted values and is needed only while copying; the fix-up works from
  // oldToNew and madeMethods.
  ctx.cloneMap.clear();
  FixupValue(ctx, &copy.v, depth);
  // Nothing was produced, for example from an unset source at depth 0, so result keeps what it
  // had.
  if (RValue_Kind(&copy.v) == VALUE_UNSET) return;
  RValue_Free(result);
  *result = copy.v;
  RValue_InitUnset(&copy.v);
}

void variable_struct_set_direct(CInstance* self, CInstance* other, const RValue* target, const char* name,
                                const RValue* value) {
  // A null name is dropped silently and has to be tested first, since CheckWriteName reads the
  // characters.
  if (name == nullptr || !CheckWriteName(name, "variable_struct_set: illegal to use empty names")) return;
  SetByName(VariableByName_Target(self, other, target), name, value);
}

void variable_struct_remove_direct(CInstance* self, CInstance* other, const RValue* target, const char* name) {
  RemoveByName(VariableByName_Target(self, other, target), name);
}

void variable_struct_set_pre_direct(RValue* result, CInstance* self, CInstance* other, const RValue* target,
                                    const char* name, const RValue* value) {
  if (name != nullptr) SetCounted(result, self, other, target, name, value, false);
}

void variable_struct_set_post_direct(RValue* result, CInstance* self, CInstance* other, const RValue* target,
                                     const char* name, const RValue* value) {
  if (name != nullptr) SetCounted(result, self, other, target, name, value, true);
}

// ---------------------------------------------------------------------------
// Globals

void F_VariableGlobalExists(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const int32_t id = IdOfName(ZqrGS(args, 0), false);
  OwnedValue read;
  // A global counts as existing only when reading it yields a set value, so for a built-in global
  // this runs its getter.
  RValue_SetBool(result, ReadGlobal(self, id, &read.v) ? 1 : 0);
}

void F_VariableGlobalGet(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const int32_t id = IdOfName(ZqrGS(args, 0), false);
  OwnedValue read;
  // When the global has no value, result is left as the caller prepared it.
  if (ReadGlobal(self, id, &read.v)) TakeRead(result, &read.v);
}

void F_VariableGlobalSet(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const char* name = ZqrGS(args, 0);
  if (name == nullptr) return;
  // Asks the built-in table directly instead of using IdOfName, because a built-in needs its
  // setter while any other name is registered and stored as a plain global.
  const int32_t builtin = BuiltinVariable_Find(name);
  if (builtin >= 0) {
    // A built-in instance variable has no global form: ignored.
    if (builtin < BuiltinVariable_InstanceSetCount()) return;
    // A built-in global is written through its setter, so that what its
    // getter serves changes; one without a setter is stored plainly.
    if (BuiltinVariable_Set(self, builtin, ARRAY_INDEX_NONE, &args[1])) return;
    if (GlobalStruct != nullptr) GlobalStruct->SetVariable(builtin, ARRAY_INDEX_NONE, &args[1]);
    return;
  }
  Variable_GlobalSet(Variable_IdForName(name), ARRAY_INDEX_NONE, &args[1]);
}

// ---------------------------------------------------------------------------
// Members

namespace {

// True as soon as one designated object has the variable. The reader, GetById, looks only at the
// first designated object, so with several instances this can be true while the read finds
// nothing.
bool TargetHas(CInstance* self, CInstance* other, const RValue* target, int32_t id) {
  if (RValue_Kind(target) == VALUE_OBJECT) return Variable_ExistsById(target->obj, id);
  if (id < 0) return false;
  TargetWalk walk(self, other, target);
  for (ZqrObjectBase* o = walk.Next(); o != nullptr; o = walk.Next()) {
    // Instances that are no longer live are passed over, but only in this walk; an object given
    // directly is tested whatever its flags.
    if (InstanceLive(o) && Variable_ExistsById(o, id)) return true;
  }
  return false;
}

void GetById(RValue* result, CInstance* self, CInstance* other, const RValue* target, int32_t id) {
  if (id < 0) return;
  ZqrObjectBase* object = VariableByName_Target(self, other, target);
  OwnedValue read;
  if (ReadSet(object, id, &read.v)) TakeRead(result, &read.v);
}

}  // namespace

void F_StructExists(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const int32_t id = IdOfName(ZqrGS(args, 1), false);
  RValue_SetBool(result, TargetHas(self, other, &args[0], id) ? 1 : 0);
}

void F_StructExistsFromHash(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  // The hash is the variable id itself, as F_VariableGetHash returns it, so no name lookup is
  // needed.
  RValue_SetBool(result, TargetHas(self, other, &args[0], ZqrGI32(args, 1)) ? 1 : 0);
}

void F_StructGet(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  GetById(result, self, other, &args[0], IdOfName(ZqrGS(args, 1), false));
}

void F_StructGetFromHash(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  GetById(result, self, other, &args[0], ZqrGI32(args, 1));
}

void F_StructSet(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  variable_struct_set_direct(self, other, &args[0], ZqrGS(args, 1), &args[2]);
}

void F_StructSetFromHash(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  const int32_t id = ZqrGI32(args, 1);
  ZqrObjectBase* object = VariableByName_Target(self, other, &args[0]);
  // The id is used as given, without the name checks that variable_struct_set_direct makes.
  if (object != nullptr) object->SetVariable(id, ARRAY_INDEX_NONE, &args[2]);
}

void F_VariableStructSetPre(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  variable_struct_set_pre_direct(result, self, other, &args[0], ZqrGS(args, 1), &args[2]);
}

void F_VariableStructSetPost(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  variable_struct_set_post_direct(result, self, other, &args[0], ZqrGS(args, 1), &args[2]);
}

void F_StructGetNames(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  ZqrObjectBase* object = VariableByName_Target(self, other, &args[0]);
  std::vector<const char*> names;
  // Names are gathered before result is released. The filter below can drop ids, so the array's
  // size is known only after this loop.
  for (int32_t id : MapIds(object)) {
    const char* name = Variable_GetName(nullptr, id);
    // Ids without a name are engine-internal.
    if (name != nullptr && !(name[0] == '<' && name[1] == 'u')) names.push_back(name);
  }
  NewOwnedArray(result);
  if (result->arr == nullptr) return;
  for (int32_t i = static_cast<int32_t>(names.size()) - 1; i >= 0; --i) {
    OwnedValue text;
    RValue_InitString(&text.v, names[static_cast<size_t>(i)]);
    RValue_ArraySetElement(result, &text.v, self, i);
  }
}

void F_StructNamesCount(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  ZqrObjectBase* object = VariableByName_Target(self, other, &args[0]);
  // Stays -1 when the target designates no object, which keeps that case apart from an empty
  // struct's 0.
  double count = -1.0;
  // Counts members without the name filter of F_StructGetNames, so it can exceed the number of
  // names returned there.
  if (object != nullptr) count = static_cast<double>(object->MemberCount());
  RValue_SetReal(result, count);
}

void F_StructRemove(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  variable_struct_remove_direct(self, other, &args[0], ZqrGS(args, 1));
}

void F_StructRemoveFromHash(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const int32_t id = ZqrGI32(args, 1);
  ZqrObjectBase* object = VariableByName_Target(self, other, &args[0]);
  if (object == nullptr || id < 0) return;
  // Removes exactly the given id. There is no second lookup for a name shared with a built-in
  // variable, as there is in RemoveByName.
  object->RemoveMember(id);
}

void F_StructForeach(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  // Takes only a struct value here; other targets are not resolved through the with-statement
  // iteration.
  if (RValue_Kind(&args[0]) != VALUE_OBJECT || args[0].obj == nullptr) {
    Error_Raise("struct_foreach :: argument 0 should be of type struct");
    return;
  }
  ZqrObjectBase* object = args[0].obj;
  RValue* callable = ZqrGMethod(args, 1, self, other);
  if (callable == nullptr) return;
  // The ids are fixed before the first call, so members the callable adds are not visited.
  for (int32_t id : MapIds(object)) {
    // The callable may have removed later members; those are skipped.
    const RValue* cell = MapCellOf(object, id);
    if (cell == nullptr) continue;
    OwnedValue pair[2];
    RValue_InitString(&pair[0].v, Variable_GetName(nullptr, id));
    // A counted copy: the callable may remove the member while it runs.
    RValue_CopyConstruct(&pair[1].v, cell);
    // Plain copies without a count of their own: pair keeps both values alive during the call and
    // releases them afterwards, so call must not be freed.
    RValue call[2] = {pair[0].v, pair[1].v};
    // The callable's return value is discarded; a fresh holder for each member releases it before
    // the next call.
    OwnedValue returned;
    RValue_InitUndefined(&returned.v);
    Function_CallValueWithOther(Script_Object(self), Script_Object(other), &returned.v, callable, 2, call);
  }
}

void F_VariableGetHash(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const char* name = ZqrGS(args, 0);
  if (name == nullptr) return;
  // A name seen for the first time is given an id here. The one exception gets -1, which the
  // by-hash readers and the remover treat as not found.
  const int32_t id = std::strcmp(name, "@@Dispose@@") == 0 ? -1 : Variable_IdForName(name);
  RValue_SetReal(result, id);
}

void F_StaticGet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const RValue* v = &args[0];
  ZqrObjectBase* found = nullptr;
  const uint32_t kind = RValue_Kind(v);
  if (kind == VALUE_NULL) return;
  if (kind == VALUE_OBJECT && v->obj != nullptr && !IsInstance(v->obj)) {
    ZqrObjectBase* object = v->obj;
    const bool method = object->m_kind == OBJECT_KIND_METHOD && object->m_className != nullptr &&
                        std::strcmp(object->m_className, "method") == 0;
    // A method answers with the static struct of its function, any other non-instance object with
    // its prototype.
    found = method ? static_cast<CScriptRef*>(object)->m_staticStruct : object->m_prototype;
  } else {
    // Everything else, an instance included, is read as a number and used as a function index.
    found = Function_GetStaticStruct(ZqrGI32(args, 0));
  }
  // With no static struct found, result is not touched.
  if (found != nullptr) {
    RValue_Free(result);
    RValue_InitObject(result, found);
  }
}

void F_StaticSet(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  ZqrObjectBase* object = ZqrGStruct(args, 0);
  ZqrObjectBase* statics = ZqrGStruct(args, 1);
  if (object == nullptr || statics == nullptr) return;
  int32_t depth = 0;
  // Linking object to statics would close a loop if object is already on the chain of statics. If
  // b's prototype is a, making b the prototype of a walks b, then a, and raises. Passing the same
  // struct twice is caught at the first step.
  for (ZqrObjectBase* p = statics; p != nullptr && depth < kPrototypeWalkLimit; p = p->m_prototype, ++depth) {
    if (p == object) {
      Error_Raise("static_set :: infinite loop detected, unable to set");
      return;
    }
  }
  object->SetPrototype(statics);
}

void F_VariableClone(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  int32_t depth = argc > 1 ? ZqrGI32(args, 1) : kDefaultCloneDepth;
  // Zero or a negative depth becomes 0, which copies only the top value, so an array or struct
  // stays shared with the source. The upper limit is applied in VariableClone.
  if (depth < 1) depth = 0;
  VariableClone(result, self, other, &args[0], depth);
}
