// The runtime operations of compiled code and the interpreter: `new`, array
// and struct literals, self / other / global, typeof, instanceof, delete,
// throw with its try bookkeeping, static structs of constructors and the
// accessor objects, registered as built-ins whose names begin and end with
// "@@" (plus a few plain names).
// Invariants: every operation that stores into a fresh object keeps that
// object on the owner stack until the store is done (so a collection in a
// constructor cannot free the struct being built); `new` restores
// PendingNewCount and the owner stack on every exit, also when the
// constructor raises.
#pragma once

#include <cstdint>

#include "engine/value/FunctionObject.h"
#include "engine/value/ObjectBase.h"

class CCode;

// Registers the runtime built-ins at the end of the platform group (or of
// the core group where a program has no platform group), in their fixed
// order (function ids follow it): "@@NewQXLObject@@", "@@NewQXLArray@@", "@@This@@", "@@Global@@",
// "@@try_hook@@", "@@try_unhook@@", "@@throw@@", "@@finish_catch@@",
// "@@finish_finally@@", "$PRINT", "$FAIL", "$ERROR", "ERROR", "testFailed",
// "@@typeof@@", "@@new@@", "@@delete@@", "exception_unhandled_handler",
// "@@instanceof@@", "@@Null@@", "@@NullObject@@", "@@Other@@",
// "@@GetInstance@@", "@@GlobalScope@@", "@@NewObject@@", "@@NewProperty@@",
// "@@CopyStatic@@", "@@SetStatic@@".
void RuntimeFunctions_Register();

// Fills the hook tables of the value and script layers with the function
// object services (calls of function objects, the Function prototype, the
// call-stack text). Idempotent; also done by a static initialiser.
void RuntimeOps_InstallHooks();

// ---- the built-ins (built-in signature; result is undefined on entry) --------------

void Runtime_NewQXLObject(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_NewQXLArray(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_This(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_Global(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_TryHook(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_TryUnhook(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_Throw(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_FinishCatch(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_FinishFinally(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_Print(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_Fail(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_TypeOf(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_New(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_Delete(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_InstanceOf(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_Null(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_NullObject(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_Other(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_GetInstance(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_GlobalScope(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_NewObject(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_NewProperty(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_CopyStatic(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Runtime_SetStatic(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// The type name "@@typeof@@" gives for a value ("number", "string", ...).
const char* Runtime_TypeName(const RValue* value);

// ---- services of the interpreter ------------------------------------------------------
// Empty entries: no interpreter is running (the try bookkeeping does nothing,
// bytecode function objects run nothing).

struct RuntimeOpsHooks {
  // VM_CreateLocals: the "Locals" object of a bytecode call (null for 0 slots).
  // Empty: a pooled struct of that many slots, class "Locals", no prototype.
  ZqrObjectBase* (*createLocals)(int32_t slotCount);
  // Links a locals object to the captured scope of the function object.
  void (*setOuterScope)(ZqrObjectBase* locals, ZqrObjectBase* scope);
  // VM_Execute: runs the code entry on self and other with the locals, the
  // arguments and the Arguments object (null when the code needs none).
  void (*execute)(CInstance* self, CInstance* other, CCode* code, RValue* result, ZqrObjectBase* locals,
                  int32_t argc, RValue* args, ZqrObjectBase* arguments);
  // "@@try_hook@@" / "@@try_unhook@@" on the running interpreter frame.
  void (*tryHook)(int32_t catchPosition, int32_t finallyPosition, CInstance* self, CInstance* other);
  void (*tryUnhook)();
  // "@@finish_catch@@": forgets the handler the interpreter was resuming at.
  void (*clearPendingHandler)();
  // The code entry of the running interpreter frame; null outside bytecode.
  CCode* (*runningCode)();
};
extern RuntimeOpsHooks RuntimeOps_Hooks;
