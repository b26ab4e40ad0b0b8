// Methods of the library's record classes (players, sources): each class
// keeps its methods once, as unbound method values on its constructor's
// static struct, bound in the class's table order on the first construction.
// Invariant: a row whose script is not built yet binds nothing; calling it
// raises "<method> is not available in this build" and the placeholder
// listing names it, so a missing method is never skipped silently.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

// One method of a class: its member name and its script (null while the
// part of the library that builds it is missing from this build).
struct InputMethodRow {
  const CVariableBinding* name;
  ScriptFunction script;
};

// Binds every row that has a script onto the static struct, in row order.
void InputLib_BindMethods(ZqrObjectBase* statics, const InputMethodRow* rows, int32_t count);

// record.method(args): the method runs with the record as self and f's self
// as other, as a method call of compiled code does.
CValue InputLib_CallMethod(CScriptFrame& f, const CValue& record, const CVariableBinding& method, CArgs args = {});
// The same for a method of a record of the library's other parts, by its
// member name (those parts bind their names).
CValue InputLib_CallMember(CScriptFrame& f, const CValue& record, const char* method, CArgs args = {});
// A record's method value by member name (undefined when it has none),
// for a loop that calls it many times.
CValue InputLib_MethodOf(const CValue& record, const char* method);
// The same with the method value already taken from the record (a loop
// that calls one method many times looks it up once); `name` names it in
// the error when it is not callable.
CValue InputLib_CallTaken(CScriptFrame& f, const CValue& record, const CValue& method, const char* name,
                          CArgs args = {});

// The element of an array at a slot given by a script: undefined for a
// slot that is not a number, is NaN, is below 0 or lies beyond the array; a
// fractional slot reads its whole part, as array reads do.
CValue InputLib_ElementAt(const CValue& array, const CValue& slot);

// A struct's member by name (undefined when absent), and a member write by
// name: for the records of the library's other parts, whose member names
// those parts bind.
CValue InputLib_Member(CScriptFrame& f, const CValue& record, const char* name);
void InputLib_SetMember(CScriptFrame& f, const CValue& record, const char* name, const CValue& value);
// A struct's member by a name a script holds (a verb's name): what
// variable_struct_get gives, without the built-in's dispatch, for the
// per-frame lookups; undefined when absent.
CValue InputLib_NamedMember(CScriptFrame& f, const CValue& record, const CValue& name);
bool InputLib_IsStruct(const CValue& value);
bool InputLib_IsNumber(const CValue& value);

// Calls visit with "<class>.<method>" for every method row without a
// script, in the player's then the source's table order; the count.
int32_t InputLib_ListMissingMethods(void (*visit)(void* user, const char* name), void* user);
