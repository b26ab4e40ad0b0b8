// Accessor objects and the getter-running property read.
// Invariant: the accessor's slots are written with the accessor on the
// owner stack, so the barrier sees the accessor as their container.
#include "engine/value/Property.h"

#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/Struct.h"

namespace {

// Sets one accessor slot. A null function leaves the slot unset and skips the barrier; otherwise
// the slot is filled first and the barrier then gets accessor and function as container and stored
// object.
void InitPart(ZqrObjectBase* accessor, RValue* slot, ZqrObjectBase* function) {
  slot->flags = 0;
  if (!function) {
    RValue_InitUnset(slot);
    return;
  }
  slot->obj = function;
  slot->kind = VALUE_ACCESSOR;
  GC_WriteBarrier(accessor, function);
}

}  // namespace

ZqrObjectBase* Accessor_Create(ZqrObjectBase* getter, ZqrObjectBase* setter) {
  ZqrObjectBase* accessor = ZqrObjectBase_NewPooled(2, VALUE_ACCESSOR, OBJECT_KIND_ACCESSOR, true);
  accessor->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  GCOwnerStack_Push(accessor);
  InitPart(accessor, &accessor->m_slots[0], getter);
  InitPart(accessor, &accessor->m_slots[1], setter);
  GCOwnerStack_Pop(1);
  return accessor;
}

// Reads into a local first, because an accessor must be replaced by its getter's result and not
// handed out itself.
void ZqrObjectBase_GetPropertyValue(ZqrObjectBase* object, RValue* out, const char* name) {
  RValue found;
  ZqrObjectBase_GetPropertyByName(object, &found, name);
  const uint32_t kind = RValue_Kind(&found);
  // Returned as they are: neither kind has a count to take, so a plain assignment is enough.
  if (kind == VALUE_UNSET || kind == VALUE_UNDEFINED) {
    *out = found;
    return;
  }
  if (JS_IsAccessorValue(&found)) {
    ZqrObjectBase* accessor = found.obj;
    const bool hasGetter = accessor->m_slots && accessor->m_slotCount > 0 &&
                           RValue_Kind(&accessor->m_slots[0]) != VALUE_UNSET &&
                           RValue_Kind(&accessor->m_slots[0]) != VALUE_UNDEFINED;
    // Set before the getter runs, so that a setter-only accessor, with slot 0 unset, reads as
    // undefined.
    out->flags = 0;
    RValue_InitUndefined(out);
    if (hasGetter) Accessor_CallGetter(object, out, &found);
    return;
  }
  RValue_CopyConstruct(out, &found);
}
