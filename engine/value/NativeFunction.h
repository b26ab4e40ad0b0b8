// Every call of a native built-in goes through NativeFunction_Call, so that a
// built-in never reads past the arguments it was handed: when a call passes
// fewer arguments than the built-in is registered with, it gets a block in
// which the missing ones are undefined. The count it sees stays the count the
// caller passed, so optional arguments keep meaning "not given".
// Invariant: a call that passes enough arguments runs on the caller's array
// untouched, with no copy and no allocation.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

// Calls fn, padding the arguments up to `declared` (a negative count, "any
// number", pads nothing). Values the built-in leaves in the caller's slots
// go back to them, also when it raises a script error.
void NativeFunction_Call(NativeFunction fn, int32_t declared, RValue* result, CInstance* self, CInstance* other,
                         int32_t argc, RValue* args);
// As above with the count noted for fn: the route of method values, which
// hold the function alone.
void NativeFunction_CallNoted(NativeFunction fn, RValue* result, CInstance* self, CInstance* other, int32_t argc,
                              RValue* args);

// Notes the argument count a native is registered or made with; a function
// registered under several counts keeps the largest. Main thread only.
void NativeFunction_NoteArgCount(NativeFunction fn, int32_t count);
// The count noted for fn; -1 when none was noted.
int32_t NativeFunction_ArgCount(NativeFunction fn);
