// typeof and the weak-reference built-ins, registered beside the strings.
// Invariants: a weak reference made here is on its target's list from the
// moment it is returned, so the collector empties it when the target goes;
// weak_ref_any_alive never reads past the array's length.
#include "engine/script/ArgGetters.h"
#include "engine/script/With.h"
#include "engine/script/builtins/StringBuiltins.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/ObjectBase.h"

namespace {

// Reports a value's kind as text, and makes and tests weak references to objects. Creation takes
// an object directly or resolves an id through the with-statement machinery, then links the
// reference and its target in both directions. The two alive tests go through one check for the
// weak-reference kind and read a null target as dead. They answer undefined, not false, for a
// value that is not a weak reference.
const CWeakRef* AsWeakRef(const RValue* v) {
  if (RValue_Kind(v) != VALUE_OBJECT || !v->obj || v->obj->m_kind != OBJECT_KIND_WEAKREF) return nullptr;
  return static_cast<const CWeakRef*>(v->obj);
}

// The first instance a with-statement over `id` would visit, or null.
ZqrObjectBase* FirstWithTarget(int32_t id, CInstance* self, CInstance* other) {
  RValue target;
  target.flags = 0;
  RValue_InitReal(&target, static_cast<double>(id));
  WithIterationSet set{};
  CInstance* visitSelf = self;
  CInstance* visitOther = other;
  const int32_t count = WithIteration_Begin(&set, &visitSelf, &visitOther, &target);
  ZqrObjectBase* found = count > 0 ? reinterpret_cast<ZqrObjectBase*>(visitSelf) : nullptr;
  WithIteration_End(&set, &visitSelf, &visitOther);
  return found;
}

void SetUndefined(RValue* result) {
  RValue_Free(result);
  RValue_InitUndefined(result);
}

}  // namespace

void F_TypeOf(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (RValue_Kind(&args[0]) == VALUE_UNSET) {
    Error_Raise("typeof : argument is unset");
    return;
  }
  RValue_Free(result);
  RValue_WrapConstString(result, RValue_KindName(&args[0]));
}

void F_WeakRefCreate(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (argc != 1) {
    Error_Raise("incorrect number of arguments to weak_ref_create");
    return;
  }
  // A non-null object is the target itself; any other value is read as an int32 id, and when
  // several instances match, only the first is referenced.
  ZqrObjectBase* target = nullptr;
  if (RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].obj)
    target = args[0].obj;
  else
    target = FirstWithTarget(ZqrGI32(args, 0), self, other);
  if (!target) {
    Error_Raise("invalid argument passed to weak_ref_create");
    return;
  }
  auto* ref = new CWeakRef();
  ref->SetTarget(target);
  target->AddWeakRef(ref);
  RValue_Free(result);
  RValue_InitObject(result, ref);
}

void F_WeakRefAlive(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 1) {
    Error_Raise("incorrect number of arguments to weak_ref_alive");
    return;
  }
  const CWeakRef* ref = AsWeakRef(&args[0]);
  if (!ref) {
    SetUndefined(result);
    return;
  }
  RValue_SetBool(result, ref->Target() ? 1 : 0);
}

void F_WeakRefAnyAlive(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1 || argc > 3) {
    Error_Raise("incorrect number of arguments to weak_ref_any_alive");
    return;
  }
  if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
    Error_Raise("first argument to weak_ref_any_alive is not an array");
    return;
  }
  const CountedArray* array = args[0].arr;
  if (!array || !array->items) {
    Error_Raise("array passed to weak_ref_any_alive is invalid");
    return;
  }
  // 64-bit arithmetic keeps count plus offset from overflowing when both are near the int32
  // limits.
  const int64_t length = array->length;
  const int64_t offset = argc > 1 ? ZqrGI32(args, 1) : 0;
  const int64_t count = argc > 2 ? ZqrGI32(args, 2) : length;
  const int64_t start = offset > 0 ? offset : 0;
  // Set before the range checks, so an empty range answers undefined rather than false.
  SetUndefined(result);
  if (start >= length) return;
  // A negative offset shortens the range from index 0; it does not count
  // from the end.
  int64_t examined = count + (offset < 0 ? offset : 0);
  // With length 5, offset -2 and count 4 examine indices 0 and 1; offset 3 and count 4 are cut to
  // indices 3 and 4.
  if (examined + start >= length) examined = length - start;
  if (examined <= 0) return;
  RValue_SetBool(result, 0);
  // The loop does not stop at the first live target, because a later element that is no weak
  // reference still turns the whole answer into undefined: a live reference followed by the number
  // 5 gives undefined.
  bool allWeak = true;
  for (int64_t i = start; i < start + examined && i < array->length; ++i) {
    const CWeakRef* ref = AsWeakRef(&array->items[i]);
    if (!ref)
      allWeak = false;
    else if (ref->Target())
      result->real = 1.0;
  }
  if (!allWeak) SetUndefined(result);
}
