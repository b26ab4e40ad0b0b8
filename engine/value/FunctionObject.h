// Function objects (method values of object kind 3) as callables: native,
// compiled and bytecode functions, accessor getters and setters, Error
// objects, and the pending-exception state that a thrown value passes
// through on its way to a handler.
// Invariants: every call pushes its self on the owner stack and pops it on
// every exit (also while a script error unwinds); a function object's
// has-instance and construct hooks live in its two spare words; the pending
// exception value owns one reference while it is held.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

// ---- hooks of a function object ----------------------------------------------------

// The instanceof test of a function: 0 not an instance, 1 an instance,
// 2 the function has no prototype object.
using HasInstanceHook = int32_t (*)(ZqrObjectBase* function, const RValue* value);
// `new` through a function: result receives the new object.
using ConstructHook = void (*)(RValue* result, ZqrObjectBase* function, CInstance* other, int32_t argc,
                               RValue* args);

HasInstanceHook Function_GetHasInstanceHook(const ZqrObjectBase* function);
void Function_SetHasInstanceHook(ZqrObjectBase* function, HasInstanceHook hook);
ConstructHook Function_GetConstructHook(const ZqrObjectBase* function);
void Function_SetConstructHook(ZqrObjectBase* function, ConstructHook hook);

// The prototype object that instanceof compares against: slot 0 when it
// holds an object, else the static struct of a compiled function; null when
// neither exists.
ZqrObjectBase* Function_PrototypeObject(ZqrObjectBase* function);

// The instanceof hook of function objects: walks the value's prototype chain
// looking for the function's prototype object.
int32_t Function_HasInstance(ZqrObjectBase* function, const RValue* value);

// ---- making function objects ---------------------------------------------------------

// The Function prototype ("[[Method]]", object kind 29, its own toString),
// made when it does not exist yet.
ZqrObjectBase* Function_CreatePrototype();

// A native function object (class "Function", the Function prototype,
// `length` = argCount with attributes 0); with `constructor` it can be used
// with `new`, making plain objects.
CScriptRef* Function_NewNative(NativeFunction native, int32_t argCount, bool constructor);
// As above with an explicit prototype (null allowed); `existing` is any live
// object, used only while the Function prototype itself is being made.
CScriptRef* Function_NewNativeWithPrototype(NativeFunction native, int32_t argCount, bool constructor,
                                            ZqrObjectBase* prototype, ZqrObjectBase* existing);
// out (uninitialised) := an Error object; message = args[0] as text or "".
void JS_NewError(const char* name, ZqrObjectBase* prototype, RValue* out, int32_t argc, const RValue* args);
// The current script call stack, one "name (line n)" line per frame from the
// innermost outward. Filled by the script layer; empty text without it.
extern const char* (*Function_CallStackText)();

// ---- calling ------------------------------------------------------------------------------

bool JS_IsCallable(const RValue* value);
bool ZqrObjectBase_IsMethod(const ZqrObjectBase* object);

// Results of the call routines.
constexpr int32_t FUNCTION_CALL_DONE = 0;
constexpr int32_t FUNCTION_CALL_NOT_CALLABLE = 1;
constexpr int32_t FUNCTION_CALL_EXCEPTION = 2;

int32_t Function_Invoke(CInstance* self, CInstance* other, RValue* result, ZqrObjectBase* function, int32_t n,
                        RValue* args);
int32_t Function_CallValue(ZqrObjectBase* self, RValue* result, RValue* value, int32_t n, RValue* args);
int32_t Function_CallValueWithOther(ZqrObjectBase* self, ZqrObjectBase* other, RValue* result, RValue* value,
                                    int32_t n, RValue* args);
// out holds nothing counted on entry; it receives the getter's result
// (undefined when there is no getter).
void Accessor_CallGetter(ZqrObjectBase* self, RValue* out, const RValue* accessor);
void Accessor_CallSetter(ZqrObjectBase* self, const RValue* value, const RValue* accessor);

// The first object an id designates relative to self and other; null when none.
ZqrObjectBase* Instance_ResolveId(ZqrObjectBase* self, ZqrObjectBase* other, int32_t id);

// ---- exceptions --------------------------------------------------------------------------------

// Three flags, three meanings (ScriptErrorPending, in Error.h, is the third:
// an engine error was raised while errors were suppressed):
// - PendingException holds the thrown value; PendingExceptionStored says a
//   throw stored it there and it has not left yet;
// - ExceptionUnwinding is set while a handler is sought and stays set once
//   one is found, until its catch finishes, so the interpreter resumes there.
extern RValue PendingException;
extern bool PendingExceptionStored;
extern bool ExceptionUnwinding;

void Exception_ThrowValue(const RValue* value);
void Exception_ThrowReferenceError(const char* message);
void Exception_Dispatch();
// Releases the pending value (shutdown and tests).
void Exception_ClearPending();

// ---- services of the script layer and the interpreter ------------------------------------

// The one table through which function objects without a native compiled
// function run; the script layer fills it.
struct FunctionCallHooks {
  // Runs a function object that has no native compiled function (bytecode
  // or built-in backed), with contiguous arguments; 2 when an exception is
  // pending afterwards, else 0.
  int32_t (*invoke)(CInstance* self, CInstance* other, RValue* result, ZqrObjectBase* function, int32_t argc,
                    RValue* args);
  // Runs a bytecode function object (CScriptRef with a script record). mode
  // 0: a call (arguments padded to `length`); 1: an accessor getter (result
  // is the getter's); 2: an accessor setter (one argument, result dropped).
  void (*callBytecode)(CInstance* self, CInstance* other, RValue* result, CScriptRef* function, int32_t n,
                       RValue* args, int32_t mode);
  // Steps of the dispatch that walk the interpreter's contexts: true when a
  // try record takes the exception (the interpreter then resumes there).
  bool (*findHandler)();
};
extern FunctionCallHooks FunctionCall_Hooks;
