// The struct object protocol: default property hooks, prototype-chain
// reads, writes through setters, definitions with attribute checks,
// deletions, Array and Arguments objects and the shared Object prototype.
// Invariants: every definition runs with the object on the owner stack and
// pops it on every exit (also when a raise unwinds); a rejected definition
// changes nothing; hook lookups stop after a bounded chain so a prototype
// cycle cannot hang a read.
#include "engine/value/Struct.h"
#include "engine/value/GCHolders.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/value/Error.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/ValueScopes.h"
#include "engine/value/ValueText.h"
#include "engine/value/VariableNames.h"

namespace {

// The number of objects a prototype walk looks at before it gives up, the starting object
// included. A chain longer than this, or a cycle, is treated as if it ended there.
constexpr int32_t kChainLimit = 4096;

// The "no such property" value. The read functions store it in their result before anything else,
// so a caller may test the result even after a null argument.
RValue Unset() {
  RValue v;
  v.flags = 0;
  RValue_InitUnset(&v);
  return v;
}

// Unset says that the property does not exist, while undefined is a value that a property can
// hold. Reads up the chain stop at an undefined property and go on past an unset one; definitions
// treat the two alike.
bool IsUnset(const RValue* v) { return RValue_Kind(v) == VALUE_UNSET; }
bool IsUnsetOrUndefined(const RValue* v) {
  const uint32_t k = RValue_Kind(v);
  return k == VALUE_UNSET || k == VALUE_UNDEFINED;
}

// A name made only of decimal digits (the empty name counts); *index gets
// its value, clamped to INT32_MAX so an oversized index is merely out of range.
bool DigitName(const char* name, int64_t* index) {
  // The bound is tested before the multiplication, so n never passes INT32_MAX * 10 + 9 and cannot
  // overflow 64 bits. Later characters are still checked once n is too large: "99999999999" gives
  // INT32_MAX, "007" gives 7, and "12a" is refused with *index left alone.
  int64_t n = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (n <= INT32_MAX) n = n * 10 + (*p - '0');
  }
  *index = n > INT32_MAX ? INT32_MAX : n;
  return true;
}

bool ClassIs(const ZqrObjectBase* object, const char* name) {
  return object->m_className && std::strcmp(object->m_className, name) == 0;
}

// Gives the nearest hook, the object's own first. Callers pass it the object they started from, so
// a hook found on a prototype still works on that object's properties. Null means no hook in
// reach, and the read then yields unset.
GetOwnPropertyHook FindGetHook(ZqrObjectBase* object) {
  int32_t depth = 0;
  for (ZqrObjectBase* o = object; o && depth < kChainLimit; o = o->m_prototype, ++depth) {
    if (o->m_getOwnProperty) return o->m_getOwnProperty;
  }
  return nullptr;
}

// Unlike the read lookup this never gives null: an object with no hook in its chain gets the
// default, so the caller can call the result without a test. The lookup for deletion works the
// same way.
DefinePropertyHook FindDefineHook(ZqrObjectBase* object) {
  int32_t depth = 0;
  for (ZqrObjectBase* o = object; o && depth < kChainLimit; o = o->m_prototype, ++depth) {
    if (o->m_defineOwnProperty) return o->m_defineOwnProperty;
  }
  return &JS_DefaultDefineOwnProperty;
}

DeletePropertyHook FindDeleteHook(ZqrObjectBase* object) {
  int32_t depth = 0;
  for (ZqrObjectBase* o = object; o && depth < kChainLimit; o = o->m_prototype, ++depth) {
    if (o->m_deleteProperty) return o->m_deleteProperty;
  }
  return &JS_DefaultDeleteProperty;
}

bool HasFlag(const RValue* v, uint32_t bit) { return (v->flags & bit) != 0; }

// Assigns value and flags to a cell of the object (the object is on the owner stack).
void StoreInto(RValue* cell, const RValue* value, uint32_t flags) {
  // The flags are stored after the assignment so that the ones passed in stand, whatever the
  // assignment left in the cell.
  RValue_Assign(cell, value);
  cell->flags = flags;
}

// Makes every slot from `from` to the capacity unset.
void UnsetSlots(ZqrObjectBase* object, uint32_t from) {
  // Old contents are overwritten without being freed, so `from` must lie past the last slot that
  // holds a live value. This suits slots just gained from a reallocation, whose bytes mean nothing
  // yet.
  for (uint32_t i = from; i < object->m_slotCapacity; ++i) {
    object->m_slots[i].i64 = 0;
    object->m_slots[i].flags = 0;
    object->m_slots[i].kind = VALUE_UNSET;
  }
}

// "toString" of the shared prototypes: the struct's or the function's text.
void ToStringOfStruct(RValue* result, CInstance* self, CInstance*, int32_t, RValue*) {
  Struct_DefaultToString(result, reinterpret_cast<ZqrObjectBase*>(self));
}
void ToStringOfFunction(RValue* result, CInstance* self, CInstance*, int32_t, RValue*) {
  Function_ToString(result, reinterpret_cast<ZqrObjectBase*>(self));
}

// Gives a prototype its "toString" function. The Function prototype is told by its class name and
// gets the function text; any other prototype gets the struct text. Null is ignored.
void DefineToStringHook(ZqrObjectBase* prototype) {
  if (!prototype) return;
  const bool functionPrototype = ClassIs(prototype, "[[Method]]");
  // The Function prototype's own toString has it as prototype; any other
  // toString takes the Function prototype only when it exists already.
  CScriptRef* function = Function_NewNativeWithPrototype(functionPrototype ? &ToStringOfFunction : &ToStringOfStruct,
                                                         0, false, functionPrototype ? prototype : MethodPrototype,
                                                         prototype);
  RValue value;
  value.flags = 0;
  RValue_InitObject(&value, function);
  // The object is made extensible just for this store and then put back, so a prototype that was
  // closed to new properties gets its toString and ends closed again.
  const bool wasExtensible = (prototype->m_flags & OBJECT_FLAG_EXTENSIBLE) != 0;
  prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  prototype->SetNamedValue("toString", &value, JS_ATTRIBUTES_ENGINE);
  if (!wasExtensible) prototype->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
}

}  // namespace

// Puts this protocol's functions into the shared hook table, through which they can be called
// without naming them. The stores are plain, so running it again gives the same table.
void Struct_InstallHooks() {
  ObjectBase_Hooks.getOwnProperty = &JS_DefaultGetOwnProperty;
  ObjectBase_Hooks.deleteProperty = &JS_DefaultDeleteProperty;
  ObjectBase_Hooks.defineOwnProperty = &JS_DefaultDefineOwnProperty;
  ObjectBase_Hooks.defineToString = &DefineToStringHook;
  ObjectBase_Hooks.getPropertyByName = &ZqrObjectBase_GetPropertyByName;
  ObjectBase_Hooks.callValue = &Function_CallValue;
}

// ---------------------------------------------------------------------------
// Reads

void JS_GetOwnProperty(ZqrObjectBase* object, RValue* out, const char* name) {
  *out = Unset();
  if (!object || !name) return;
  // The hook may belong to a prototype, but it is handed the object itself, so the result is still
  // an own property.
  if (GetOwnPropertyHook hook = FindGetHook(object)) hook(object, out, name);
}

// Walks from the object upwards and stops at the first property that is not unset. Each step finds
// its hook afresh from that object, so one walk can pass through different hooks, such as the
// Arguments one and then the default.
void ZqrObjectBase_GetPropertyByName(ZqrObjectBase* object, RValue* out, const char* name) {
  *out = Unset();
  int32_t depth = 0;
  for (ZqrObjectBase* o = object; o && depth < kChainLimit; o = o->m_prototype, ++depth) {
    JS_GetOwnProperty(o, out, name);
    // An undefined property ends the walk too, and so hides a property of the same name further
    // up.
    if (!IsUnset(out)) return;
  }
  *out = Unset();
}

// A property that holds undefined counts as present. The object is asked first, then the chain
// from its prototype on; a null prototype simply gives unset.
bool JS_HasProperty(ZqrObjectBase* object, const char* name) {
  if (!object) return false;
  RValue v;
  JS_GetOwnProperty(object, &v, name);
  if (!IsUnset(&v)) return true;
  ZqrObjectBase_GetPropertyByName(object->m_prototype, &v, name);
  return !IsUnset(&v);
}

void JS_DefaultGetOwnProperty(ZqrObjectBase* object, RValue* out, const char* name) {
  *out = Unset();
  // An object with no members is answered here, without looking up the name's id.
  if (!object || !name || object->MemberCount() == 0) return;
  const int32_t id = Variable_IdForName(name);
  RValue* cell = object->FindOwnVariable(id);
  if (cell) *out = *cell;  // a borrowed view, no reference taken
}

// Accessors are stored as ordinary object values and told apart only by the kind of the object. A
// setter, where there is one, is in slot 1 of that object.
bool JS_IsAccessorValue(const RValue* value) {
  return RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->m_kind == OBJECT_KIND_ACCESSOR;
}

// ---------------------------------------------------------------------------
// Definition

int32_t JS_DefineOwnProperty(ZqrObjectBase* object, const char* name, RValue* descriptor, bool throwFlag) {
  if (!object || !name) return JS_DEFINE_REJECTED;
  return FindDefineHook(object)(object, name, descriptor, throwFlag);
}

// Checks a definition against the property's present value and flags, then stores it. A rejection
// is only reported by the result: JS_Put is what turns JS_DEFINE_REJECTED_THROW into an error.
// Null arguments give the plain rejection even with throwFlag set.
int32_t JS_DefaultDefineOwnProperty(ZqrObjectBase* object, const char* name, RValue* descriptor, bool throwFlag) {
  if (!object || !name || !descriptor) return JS_DEFINE_REJECTED;
  COwnerScope owner(object);
  const int32_t reject = throwFlag ? JS_DEFINE_REJECTED_THROW : JS_DEFINE_REJECTED;

  RValue current;
  JS_GetOwnProperty(object, &current, name);
  // A property that is missing or holds undefined is defined afresh: the object must be
  // extensible, and the descriptor's flags are taken whole, without a look at the old ones.
  if (IsUnsetOrUndefined(&current)) {
    if (!(object->m_flags & OBJECT_FLAG_EXTENSIBLE)) return reject;
    const int32_t id = Variable_IdForName(name);
    StoreInto(object->WritableVariable(id), descriptor, descriptor->flags);
    return JS_DEFINE_ACCEPTED;
  }
  if (IsUnset(descriptor)) return JS_DEFINE_ACCEPTED;
  // Nothing would change, so this is accepted before the attribute checks and succeeds on a locked
  // property as well.
  if (JS_SameValue(descriptor, &current) && descriptor->flags == current.flags) return JS_DEFINE_ACCEPTED;

  // A property that is not configurable cannot be made configurable again, nor enumerable if it
  // was not.
  if (!HasFlag(&current, RVALUE_FLAG_CONFIGURABLE)) {
    if (HasFlag(descriptor, RVALUE_FLAG_CONFIGURABLE)) return reject;
    if (HasFlag(descriptor, RVALUE_FLAG_ENUMERABLE) && !HasFlag(&current, RVALUE_FLAG_ENUMERABLE)) return reject;
  }
  uint32_t flags = descriptor->flags;
  const bool currentAccessor = JS_IsAccessorValue(&current);
  const bool newAccessor = JS_IsAccessorValue(descriptor);
  // A change between plain value and accessor needs a configurable property. The enumerable and
  // configurable bits then survive only where both sides have them, and the other bits come from
  // the descriptor: a current property with only configurable, redefined with writable, enumerable
  // and configurable, ends with writable and configurable.
  if (currentAccessor != newAccessor) {
    if (!HasFlag(&current, RVALUE_FLAG_CONFIGURABLE)) return reject;
    const uint32_t kept = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE;
    flags = (flags & ~kept) | (flags & current.flags & kept);
  } else if (currentAccessor) {
    Error_Raise("these are both accessors i guess??");
  } else if (!HasFlag(&current, RVALUE_FLAG_CONFIGURABLE) && !HasFlag(&current, RVALUE_FLAG_WRITABLE)) {
    // On a locked plain property neither the value nor the writable bit may be changed; a
    // descriptor with the same value and no writable bit still passes.
    if (HasFlag(descriptor, RVALUE_FLAG_WRITABLE) || !JS_SameValue(descriptor, &current)) return reject;
  }

  // The current value came through a hook and need not be stored as a variable: an Arguments
  // element is read from a slot. The name may therefore have no id here, and the store then goes
  // by name.
  const int32_t id = Variable_FindId(name);
  if (id < 0) {
    object->SetNamedValue(name, descriptor, flags);
  } else {
    StoreInto(object->WritableVariable(id), descriptor, flags);
  }
  return JS_DEFINE_ACCEPTED;
}

// ---------------------------------------------------------------------------
// Deletion

void JS_DeleteProperty(ZqrObjectBase* object, RValue* out, const char* name, bool strict) {
  out->flags = 0;
  RValue_InitBool(out, 0);
  if (!object || !name) return;
  FindDeleteHook(object)(object, out, name, strict);
}

void JS_DefaultDeleteProperty(ZqrObjectBase* object, RValue* out, const char* name, bool strict) {
  out->flags = 0;
  // True is the starting answer, so deleting a property that does not exist counts as a success.
  RValue_InitBool(out, 1);
  if (!object || !name) return;
  int64_t index = 0;
  // The empty name is excluded first because DigitName accepts it. A digit name on an Array or
  // Arguments object is settled within this block and never reaches the named variables.
  if (*name && DigitName(name, &index) && (ClassIs(object, "Array") || ClassIs(object, "Arguments"))) {
    ZqrObjectBase* elements = JS_ElementObject(object);
    if (elements && elements->m_slots && index < static_cast<int64_t>(elements->m_slotCount)) {
      // The value belongs to the element object, not to the object the caller named, so that is
      // the one put on the owner stack. The slot becomes undefined and the slot count stays:
      // deleting "1" of three elements leaves three.
      COwnerScope owner(elements);
      RValue* element = &elements->m_slots[index];
      RValue_Free(element);
      RValue_InitUndefined(element);
      return;
    }
    RValue_InitBool(out, 0);
    return;
  }
  RValue* variable = object->FindNamedVariable(name);
  if (!variable || IsUnset(variable)) return;
  // A refusal raises in strict mode and otherwise gives false, with the variable untouched.
  if (!HasFlag(variable, RVALUE_FLAG_CONFIGURABLE)) {
    if (strict) Error_Raise("Trying to delete a non-configurable variable in a strict mode script.");
    RValue_InitBool(out, 0);
    return;
  }
  // The value is released and the cell marked unset in place. Reads then report the property as
  // missing, and defining the name again needs an extensible object, as for a new property.
  RValue_Free(variable);
  RValue_InitUndefined(variable);
  variable->kind = VALUE_UNSET;
}

// ---------------------------------------------------------------------------
// Writes

bool JS_CanPut(ZqrObjectBase* object, const char* name) {
  // Tells whether a write could succeed, in order: an own accessor needs a setter, an own value
  // needs its writable flag, and a missing property depends on what is inherited and on whether
  // the object is extensible.
  if (!object) return false;
  const bool extensible = (object->m_flags & OBJECT_FLAG_EXTENSIBLE) != 0;
  RValue own;
  JS_GetOwnProperty(object, &own, name);
  if (JS_IsAccessorValue(&own)) {
    ZqrObjectBase* accessor = own.obj;
    return accessor->m_slots && accessor->m_slotCount > 1 && !IsUnsetOrUndefined(&accessor->m_slots[1]);
  }
  if (!IsUnsetOrUndefined(&own)) return HasFlag(&own, RVALUE_FLAG_WRITABLE);
  if (!object->m_prototype) return extensible;
  RValue found;
  // This read tells an own property that is undefined from one that is missing. Only a missing one
  // lets the chain have a say; an undefined one depends on the extensible flag alone.
  JS_GetOwnProperty(object, &found, name);
  const bool inherited = IsUnset(&found);
  if (inherited) ZqrObjectBase_GetPropertyByName(object->m_prototype, &found, name);
  // An inherited plain value without the writable flag blocks the write even on an extensible
  // object: if the prototype has a read-only "x", the object cannot get its own "x" this way.
  if (inherited && !IsUnset(&found) && !JS_IsAccessorValue(&found)) return HasFlag(&found, RVALUE_FLAG_WRITABLE);
  return extensible;
}

// Writes a property as an assignment does: a setter found on the object or its chain is called, a
// missing property is created, and an existing value is replaced under its old attributes. A write
// that JS_CanPut refuses is dropped, or raises when strict.
void JS_Put(ZqrObjectBase* object, const RValue* value, const char* name, bool strict) {
  if (!object || !name) return;
  if (!JS_CanPut(object, name)) {
    if (strict) Error_Raise("NoMessage");
    return;
  }
  RValue own;
  JS_GetOwnProperty(object, &own, name);
  if (IsUnset(&own) || JS_IsAccessorValue(&own)) {
    RValue found;
    // Searched from the object itself, so this finds an own accessor as well as an inherited one.
    // The setter is called for the object written to, not for the prototype that holds the
    // accessor.
    ZqrObjectBase_GetPropertyByName(object, &found, name);
    if (JS_IsAccessorValue(&found)) {
      Accessor_CallSetter(object, value, &found);
      return;
    }
    // A bitwise copy that borrows the value's reference, so it is not freed here; the default
    // definition stores it through RValue_Assign. A property created by assignment gets every
    // attribute.
    RValue descriptor = *value;
    descriptor.flags = RVALUE_FLAG_ALL_PROPERTIES;
    const int32_t r = JS_DefineOwnProperty(object, name, &descriptor, strict);
    if (r == JS_DEFINE_REJECTED_THROW) Error_Raise("NoMessage");
    return;
  }
  RValue descriptor = *value;
  // An assignment changes only the value: a property that was not enumerable stays so.
  descriptor.flags = own.flags;
  // The Array and Arguments writers send digit names to the element object. They take no strict
  // flag and define other names without throwing, so a rejection there is silent.
  if (ClassIs(object, "Array")) {
    JS_ArrayPut(object, &descriptor, name);
  } else if (ClassIs(object, "Arguments")) {
    JS_ArgumentsPut(object, &descriptor, name);
  } else {
    const int32_t r = JS_DefineOwnProperty(object, name, &descriptor, strict);
    if (r == JS_DEFINE_REJECTED_THROW) Error_Raise("NoMessage");
  }
}

// ---------------------------------------------------------------------------
// Comparison and member reads

bool JS_SameValue(const RValue* a, const RValue* b) {
  const uint32_t ka = RValue_Kind(a);
  if (ka != RValue_Kind(b)) return false;
  switch (ka) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: case VALUE_REF: {
      double x, y;
      std::memcpy(&x, &a->bits, sizeof x);
      std::memcpy(&y, &b->bits, sizeof y);
      return x == y;
    }
    case VALUE_STRING: {
      const char* x = RValue_StringText(a);
      const char* y = RValue_StringText(b);
      // A string without text matches only another without text; strcmp must not be given null.
      if (!x || !y) return x == y;
      return std::strcmp(x, y) == 0;
    }
    case VALUE_UNDEFINED: case VALUE_NULL:
      return true;
    case VALUE_OBJECT:
      // Objects are compared by identity, so two structs with equal members differ.
      return a->obj == b->obj;
    default:
      return false;
  }
}

// Reads a member into `out` with a reference of its own, unlike the borrowed own-property reads.
// `out` must hold a valid value, since the old one is released. When the result is false, `out` is
// left as it was.
bool JS_GetMember(const RValue* value, const RValue* key, RValue* out) {
  if (RValue_Kind(value) != VALUE_OBJECT || !value->obj) return false;
  ZqrObjectBase* object = value->obj;
  if (ClassIs(object, "Array")) {
    RValue_Free(out);
    out->flags = 0;
    RValue_InitUndefined(out);
    // For an Array every key gives true: an undefined key, a negative index or one past the end
    // reads as undefined.
    if (RValue_Kind(key) == VALUE_UNDEFINED) return true;
    const int32_t index = RValue_GetInt32(key);  // a real key is truncated toward zero
    ZqrObjectBase* elements = JS_ElementObject(object);
    if (elements && elements->m_slots && index >= 0 && static_cast<uint32_t>(index) < elements->m_slotCount) {
      // `out` was released and reset above, so copy construction overwrites no live reference.
      RValue_CopyConstruct(out, &elements->m_slots[index]);
    }
    return true;
  }
  const char* name = RValue_StringText(key);
  if (!name) return false;
  RValue* cell = object->FindNamedVariable(name);
  if (!cell) return false;
  RValue_Assign(out, cell);
  return true;
}

// ---------------------------------------------------------------------------
// Objects

ZqrObjectBase* JS_NewObjectPrototype() {
  if (ObjectPrototype) return ObjectPrototype;
  ZqrObjectBase* p = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
  p->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  p->m_className = "Object";
  p->m_getOwnProperty = &JS_DefaultGetOwnProperty;
  p->m_deleteProperty = &JS_DefaultDeleteProperty;
  p->m_defineOwnProperty = &JS_DefaultDefineOwnProperty;
  // Kept for the whole run, even before the global container exists.
  GlobalContainer_Add(p);
  GC_Pin(p);
  // Published before toString is defined, so a call back into this function during that step finds
  // this object and does not make a second one.
  ObjectPrototype = p;
  DefineToStringHook(p);
  return p;
}

void JS_NewObject(RValue* out) {
  // Fetched before the struct is made: the first call allocates objects of its own, and the new
  // struct would not be held by anything during that time.
  ZqrObjectBase* prototype = JS_NewObjectPrototype();
  ZqrObjectBase* o = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  o->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  o->m_className = "Object";
  // With its own hooks set, a struct's lookups end at the struct and do not climb the chain.
  o->m_getOwnProperty = &JS_DefaultGetOwnProperty;
  o->m_deleteProperty = &JS_DefaultDeleteProperty;
  o->m_defineOwnProperty = &JS_DefaultDefineOwnProperty;
  o->SetPrototype(prototype);
  out->flags = 0;
  RValue_InitObject(out, o);
}

// Array and Arguments objects keep their elements in a second object, held in slot 1. Null means
// there are none to reach, and callers must test for it. The class name is not checked here.
ZqrObjectBase* JS_ElementObject(ZqrObjectBase* object) {
  if (!object || !object->m_slots || object->m_slotCount < 2) return nullptr;
  const RValue* slot = &object->m_slots[1];
  return RValue_Kind(slot) == VALUE_OBJECT ? slot->obj : nullptr;
}

// ---------------------------------------------------------------------------
// Array objects

bool JS_ArrayDefineElement(ZqrObjectBase* elements, int32_t index, const RValue* value) {
  if (!elements || index < 0) return false;
  COwnerScope owner(elements);
  const uint32_t at = static_cast<uint32_t>(index);
  if (at >= elements->m_slotCapacity || !elements->m_slots) {
    // Grows by half, or just enough for the index if that is more: with capacity 10, index 10
    // gives 15 and index 40 gives 41. The second test also covers small arrays, where 1 * 3 / 2 is
    // still 1.
    uint64_t grown = static_cast<uint64_t>(elements->m_slotCapacity) * 3 / 2;
    if (grown < static_cast<uint64_t>(at) + 1) grown = static_cast<uint64_t>(at) + 1;
    auto* slots = static_cast<RValue*>(
        MemoryManager_Reallocate(elements->m_slots, static_cast<size_t>(grown) * sizeof(RValue), __FILE__, __LINE__));
    if (!slots) {
      Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(grown * sizeof(RValue)));
      return false;
    }
    // Taken before the fields below are replaced. Without an earlier array no slot holds a value,
    // so all the new ones must be set.
    const uint32_t old = elements->m_slots ? elements->m_slotCapacity : 0;
    elements->LeavePlainShape();
    elements->m_slots = slots;
    elements->m_slotCapacity = static_cast<uint32_t>(grown);
    // Runs after the new capacity is stored, since UnsetSlots goes up to m_slotCapacity.
    UnsetSlots(elements, old);
  }
  if (at >= elements->m_slotCount) {
    // Slots skipped over become undefined, so that they read as elements: with a count of 3,
    // writing index 6 fills slots 3, 4 and 5 and makes the count 7.
    for (uint32_t i = elements->m_slotCount; i < at; ++i) {
      if (IsUnset(&elements->m_slots[i])) RValue_InitUndefined(&elements->m_slots[i]);
    }
    elements->m_slotCount = at + 1;
  }
  RValue* element = &elements->m_slots[at];
  RValue_Assign(element, value);
  // Elements get the engine's attributes whatever flags the value came with.
  element->flags = JS_ATTRIBUTES_ENGINE;
  return true;
}

void JS_ArrayPut(ZqrObjectBase* object, const RValue* value, const char* name) {
  int64_t index = 0;
  if (DigitName(name, &index)) {
    // DigitName clamps the index to INT32_MAX, so the cast loses nothing.
    JS_ArrayDefineElement(JS_ElementObject(object), static_cast<int32_t>(index), value);
    return;
  }
  RValue descriptor = *value;
  JS_DefineOwnProperty(object, name, &descriptor, false);
}

// ---------------------------------------------------------------------------
// Arguments objects

void JS_NewArguments(RValue* out, ZqrObjectBase* function, int32_t n, const RValue* args, bool noCallee) {
  if (n < 0) n = 0;
  JS_NewObject(out);
  ZqrObjectBase* arguments = out->obj;
  COwnerScope owner(arguments);
  arguments->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  // From here on digit names are read from the element slots, and other names as on any struct.
  arguments->m_getOwnProperty = &JS_ArgumentsGetOwnProperty;
  arguments->m_className = "Arguments";

  RValue length;
  length.flags = JS_ATTRIBUTES_ENGINE;
  RValue_InitRealFromInt(&length, n);
  JS_DefaultDefineOwnProperty(arguments, "length", &length, false);

  int32_t declared = 0;
  if (function) {
    RValue fnLength;
    JS_GetOwnProperty(function, &fnLength, "length");
    if (IsUnset(&fnLength)) ZqrObjectBase_GetPropertyByName(function->m_prototype, &fnLength, "length");
    const uint32_t k = RValue_Kind(&fnLength);
    // Only these kinds are converted; any other "length", such as an accessor, leaves the declared
    // count at 0.
    if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) {
      declared = RValue_GetInt32(&fnLength);
    }
  }
  // Room for declared parameters that were not passed: a function with length 3 called with one
  // argument gets three slots, the last two undefined, while "length" stays 1.
  const int32_t count = declared > n ? declared : n;

  // The argument values live in slots 0..count-1 of the element object, which
  // slot 1 of the Arguments object holds.
  ZqrObjectBase* elements = ZqrObjectBase_NewPooled(static_cast<uint32_t>(count), VALUE_UNDEFINED,
                                                    OBJECT_KIND_STRUCT, true);
  for (int32_t i = 0; i < count; ++i) {
    elements->m_slots[i].i64 = 0;
    elements->m_slots[i].flags = 0;
    elements->m_slots[i].kind = VALUE_UNDEFINED;
  }
  {
    // The Arguments object needs two slots for its element object.
    auto* slots = static_cast<RValue*>(MemoryManager_Allocate(2 * sizeof(RValue), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < 2; ++i) {
      slots[i].flags = 0;
      RValue_InitUnset(&slots[i]);
    }
    if (arguments->m_slots) MemoryManager_Release(arguments->m_slots);
    arguments->LeavePlainShape();
    arguments->m_slots = slots;
    arguments->m_slotCount = 2;
    arguments->m_slotCapacity = 2;
    RValue_InitObject(&arguments->m_slots[1], elements);
    // The element object was put into the slot directly, so the collector is told of the new
    // reference here.
    GC_WriteBarrier(arguments, elements);
  }
  {
    // The values belong to the element object, so it is put on the owner stack while they are
    // assigned. Slots beyond the passed arguments keep their zero flags.
    COwnerScope elementOwner(elements);
    for (int32_t i = n - 1; i >= 0; --i) {
      RValue_Assign(&elements->m_slots[i], &args[i]);
      elements->m_slots[i].flags = RVALUE_FLAG_ALL_PROPERTIES;
    }
  }
  if (!noCallee && function) {
    RValue callee;
    callee.flags = JS_ATTRIBUTES_ENGINE;
    RValue_InitObject(&callee, function);
    JS_DefineOwnProperty(arguments, "callee", &callee, false);
  }
}

// A digit name within the elements is answered from its slot. One past them, or a null name, goes
// to the default read, so a variable stored under such a name can still be found.
void JS_ArgumentsGetOwnProperty(ZqrObjectBase* object, RValue* out, const char* name) {
  int64_t index = 0;
  if (name && DigitName(name, &index)) {
    ZqrObjectBase* elements = JS_ElementObject(object);
    if (elements && elements->m_slots && index < static_cast<int64_t>(elements->m_slotCount)) {
      *out = elements->m_slots[index];  // borrowed, as every own-property read
      return;
    }
  }
  JS_DefaultGetOwnProperty(object, out, name);
}

void JS_ArgumentsPut(ZqrObjectBase* object, const RValue* value, const char* name) {
  int64_t index = 0;
  if (DigitName(name, &index)) {
    ZqrObjectBase* elements = JS_ElementObject(object);
    // Writes past the elements are dropped: there is no slot to hold them.
    if (!elements || !elements->m_slots || index >= static_cast<int64_t>(elements->m_slotCount)) return;
    COwnerScope owner(elements);
    // The slot's own flags are kept across the assignment: a write changes the value of an
    // argument and not its attributes.
    const uint32_t flags = elements->m_slots[index].flags;
    RValue_Assign(&elements->m_slots[index], value);
    elements->m_slots[index].flags = flags;
    return;
  }
  RValue descriptor = *value;
  JS_DefineOwnProperty(object, name, &descriptor, false);
}

// ---------------------------------------------------------------------------
// Character and number tests

bool JS_IsRadixDigit(int32_t character, int32_t radix) {
  if (radix <= 0) return false;
  // The tables have 36 digits, so a larger radix would run on to their terminating zero and
  // beyond. With radix 16 both 'f' and 'F' are digits and 'g' is not.
  if (radix > 36) radix = 36;
  static const char kLower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static const char kUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int32_t i = 0; i < radix; ++i) {
    if (character == kLower[i] || character == kUpper[i]) return true;
  }
  return false;
}

bool Real_IsNotFinite(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // The 11 exponent bits are all ones only for infinities and NaN. For 1.0 they are 0x3FF, and for
  // the largest finite value 0x7FE.
  return ((bits >> 52) & 0x7FF) == 0x7FF;
}
