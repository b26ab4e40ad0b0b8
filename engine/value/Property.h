// Accessor properties: accessor objects (object kind 2) pairing a getter and
// a setter function object, and the property read that runs getters. The
// engine's property objects (object kind 4, made by Property_Create in the
// object base) bind native getters and setters to a store.
// Invariant: an accessor object has exactly two slots of kind accessor
// (slot 0 getter, slot 1 setter), each unset or naming a function object
// that passed the write barrier with the accessor as container.
#pragma once

#include "engine/value/ObjectBase.h"

// A new accessor object; either function may be null (left unset).
ZqrObjectBase* Accessor_Create(ZqrObjectBase* getter, ZqrObjectBase* setter);

// out (uninitialised) := the property `name` read through the hooks of the
// object and its prototypes: an accessor's getter runs with the object as
// self (undefined without a getter); unset and undefined stay as they are;
// any other value is copied (out then holds its own reference).
void ZqrObjectBase_GetPropertyValue(ZqrObjectBase* object, RValue* out, const char* name);
