// The object built-ins: queries and changes of object records by index.
// Invariant: they change the record only; instances copied its settings when
// they were made or changed object and keep them.
#include "engine/object/ObjectBuiltins.h"

#include "engine/object/ObjectType.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"

namespace {

// The object argument: range-checked against the object count; null for an
// empty slot inside the range.
CObjectType* ObjectArg(const RValue* args, int32_t n) {
  const int32_t index = ZqrGRefRanged(args, n, REFTYPE_OBJECT, Object_Count(), nullptr, false, false);
  // Null reaches the callers for an empty slot, so each one tests the pointer: the getters answer
  // -1 or 0 and the setters leave everything as it was.
  return Object_Get(index);
}

// Changes only the bits in flag. Persistent, solid and visible share the one m_flags word, so
// setting or clearing one must leave the others as they were.
void SetFlag(CObjectType* object, uint32_t flag, bool on) {
  if (object == nullptr) return;
  if (on)
    object->m_flags |= flag;
  else
    object->m_flags &= ~flag;
}

// On false the error has already been raised, and the caller must return before it reads args.
// Extra arguments pass: argc 3 with n 2 is accepted. The message takes its name from
// CurrentBuiltin, so one check serves all the built-ins that call it.
bool NeedArgs(int32_t argc, int32_t n) {
  if (argc >= n) return true;
  Error_Raise("%s() - wrong number of arguments", BuiltinFunction_Name(CurrentBuiltin));
  return false;
}

}  // namespace

// Gives each built-in the signature the table at the end expects. The two instance parameters have
// no name because nothing here depends on the calling instances.
#define OBJECT_BUILTIN(name) void F_##name(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)

// A query that answers false for a missing or unsuitable argument, which is why it tests argc
// itself and does not call NeedArgs.
OBJECT_BUILTIN(ObjectExists) {
  bool exists = false;
  if (argc >= 1) {
    const RValue* v = &args[0];
    const uint32_t kind = RValue_Kind(v);
    // A reference counts only when it refers to an object; one to another asset type, or a string,
    // leaves exists false and never reaches the index conversion.
    const bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
                        (kind == VALUE_REF && RValue_RefType(v) == REFTYPE_OBJECT);
    if (number) exists = Object_Exists(int32_t(ZqrGRefIndex(args, 0, REFTYPE_OBJECT, true)));
  }
  RValue_SetBool(result, exists);
}

OBJECT_BUILTIN(ObjectGetName) {
  if (!NeedArgs(argc, 1)) return;
  const int32_t index = int32_t(ZqrGRefIndex(args, 0, REFTYPE_OBJECT, false));
  const char* name = Object_GetName(index);
  // A null name becomes an empty string, so the script gets a string either way.
  RValue_AssignString(result, name ? name : "");
}

OBJECT_BUILTIN(ObjectGetMask) {
  if (!NeedArgs(argc, 1)) return;
  const CObjectType* o = ObjectArg(args, 0);
  RValue_SetReal(result, o ? o->m_maskIndex : -1);
}

OBJECT_BUILTIN(ObjectGetParent) {
  if (!NeedArgs(argc, 1)) return;
  const CObjectType* o = ObjectArg(args, 0);
  // Releases what result held before the next call initialises it as a new reference.
  RValue_Free(result);
  // The answer is an object reference even when there is no record; it then holds index -1.
  RValue_InitRef(result, REFTYPE_OBJECT, o ? o->m_parentIndex : -1);
}

OBJECT_BUILTIN(ObjectGetPersistent) {
  if (!NeedArgs(argc, 1)) return;
  const CObjectType* o = ObjectArg(args, 0);
  RValue_SetReal(result, (o && (o->m_flags & OBJECT_PERSISTENT)) ? 1 : 0);
}

OBJECT_BUILTIN(ObjectGetPhysics) {
  if (!NeedArgs(argc, 1)) return;
  const CObjectType* o = ObjectArg(args, 0);
  // Read from the physics settings, not from m_flags, so SetFlag has no effect on it.
  RValue_SetReal(result, (o && o->m_physics.usesPhysics) ? 1 : 0);
}

OBJECT_BUILTIN(ObjectGetSolid) {
  if (!NeedArgs(argc, 1)) return;
  const CObjectType* o = ObjectArg(args, 0);
  RValue_SetReal(result, (o && (o->m_flags & OBJECT_SOLID)) ? 1 : 0);
}

OBJECT_BUILTIN(ObjectGetSprite) {
  if (!NeedArgs(argc, 1)) return;
  const CObjectType* o = ObjectArg(args, 0);
  RValue_SetReal(result, o ? o->m_spriteIndex : -1);
}

OBJECT_BUILTIN(ObjectGetVisible) {
  if (!NeedArgs(argc, 1)) return;
  const CObjectType* o = ObjectArg(args, 0);
  RValue_SetReal(result, (o && (o->m_flags & OBJECT_VISIBLE)) ? 1 : 0);
}

OBJECT_BUILTIN(ObjectIsAncestor) {
  if (!NeedArgs(argc, 2)) return;
  const CObjectType* o = ObjectArg(args, 0);
  bool ancestor = false;
  if (o != nullptr) {
    // Looked at only once the first argument has given a record; with an empty slot the answer is
    // 0 and this argument goes unchecked.
    const int32_t parent = ZqrGRefRanged(args, 1, REFTYPE_OBJECT, Object_Count(), nullptr, false, false);
    ancestor = o->HasAncestor(parent);
  }
  RValue_SetReal(result, ancestor ? 1 : 0);
}

OBJECT_BUILTIN(ObjectSetMask) {
  if (!NeedArgs(argc, 2)) return;
  CObjectType* o = ObjectArg(args, 0);
  // The new value is converted only when there is a record to store it in.
  if (o) o->m_maskIndex = ZqrGI32(args, 1);
  (void)result;
}

OBJECT_BUILTIN(ObjectSetPersistent) {
  if (!NeedArgs(argc, 2)) return;
  CObjectType* o = ObjectArg(args, 0);
  if (o) SetFlag(o, OBJECT_PERSISTENT, ZqrGB(args, 1));
  (void)result;
}

OBJECT_BUILTIN(ObjectSetSolid) {
  if (!NeedArgs(argc, 2)) return;
  CObjectType* o = ObjectArg(args, 0);
  if (o) SetFlag(o, OBJECT_SOLID, ZqrGB(args, 1));
  (void)result;
}

OBJECT_BUILTIN(ObjectSetSprite) {
  if (!NeedArgs(argc, 2)) return;
  CObjectType* o = ObjectArg(args, 0);
  if (o) o->m_spriteIndex = ZqrGI32(args, 1);
  (void)result;
}

OBJECT_BUILTIN(ObjectSetVisible) {
  if (!NeedArgs(argc, 2)) return;
  CObjectType* o = ObjectArg(args, 0);
  if (o) SetFlag(o, OBJECT_VISIBLE, ZqrGB(args, 1));
  (void)result;
}

#undef OBJECT_BUILTIN

// The last number in each row is the argument count, equal to what the function itself checks for;
// keep the two in step. The count comes from the array size, so a new built-in needs only its row.
const BuiltinListEntry* ObjectBuiltins_List(size_t* count) {
  static const BuiltinListEntry kList[] = {
      {"object_exists", &F_ObjectExists, 1},          {"object_get_name", &F_ObjectGetName, 1},
      {"object_get_sprite", &F_ObjectGetSprite, 1},   {"object_get_solid", &F_ObjectGetSolid, 1},
      {"object_get_visible", &F_ObjectGetVisible, 1}, {"object_get_persistent", &F_ObjectGetPersistent, 1},
      {"object_get_mask", &F_ObjectGetMask, 1},       {"object_get_parent", &F_ObjectGetParent, 1},
      {"object_get_physics", &F_ObjectGetPhysics, 1}, {"object_is_ancestor", &F_ObjectIsAncestor, 2},
      {"object_set_sprite", &F_ObjectSetSprite, 2},   {"object_set_solid", &F_ObjectSetSolid, 2},
      {"object_set_visible", &F_ObjectSetVisible, 2}, {"object_set_persistent", &F_ObjectSetPersistent, 2},
      {"object_set_mask", &F_ObjectSetMask, 2},
  };
  *count = sizeof kList / sizeof kList[0];
  // The table is static, so the pointer stays valid after the return and the caller must not free
  // it.
  return kList;
}
