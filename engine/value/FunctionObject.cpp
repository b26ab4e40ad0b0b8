// Function objects as callables, accessor calls, Error objects and the
// dispatch of thrown values.
// Invariants: a call leaves the owner stack as it found it, also when the
// callee raises; the pending exception value holds exactly one reference
// while stored and is released when it leaves as an engine exception or an
// error report; a dispatch that finds no handler clears ExceptionUnwinding.
#include "engine/value/FunctionObject.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/NativeFunction.h"
#include "engine/value/Struct.h"
#include "engine/value/ValueScopes.h"
#include "engine/value/ValueText.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

// Makes function and Error objects, runs functions and accessor halves, and carries thrown values
// to a handler. A call on a value first settles which objects act as self and other, then picks
// the function's bytecode, native or compiled form; accessor calls make a similar choice of their
// own. Throwing stores the value in shared pending state before a handler is sought. If one is
// found, ExceptionUnwinding stays set and the call routines report it to their callers; if none is
// found, the value normally leaves as a C++ exception or an engine error. New native functions
// need the shared Function prototype, which is made on first use.
RValue PendingException = {{0}, 0, VALUE_UNDEFINED};
bool PendingExceptionStored = false;
bool ExceptionUnwinding = false;
FunctionCallHooks FunctionCall_Hooks = {};

namespace {

const char* NoCallStack() { return ""; }

// Largest argument count whose pointer array stays on the stack in Function_Invoke: 16 arguments
// use the inline array, 17 take a heap block.
constexpr int32_t kInlineArgs = 16;

// The kind test is what makes the cast to CScriptRef valid, so every other value, a null object
// included, gives null.
CScriptRef* AsFunction(const RValue* value) {
  if (RValue_Kind(value) != VALUE_OBJECT || !value->obj || value->obj->m_kind != OBJECT_KIND_METHOD) return nullptr;
  return static_cast<CScriptRef*>(value->obj);
}

// The function object a slot of an accessor holds (kind accessor or object).
CScriptRef* AccessorPart(const RValue* slot) {
  const uint32_t k = RValue_Kind(slot);
  // Null here means the accessor lacks this half, for example an undefined setter slot on a
  // read-only property; the callers then return without running anything.
  if ((k != VALUE_ACCESSOR && k != VALUE_OBJECT) || !slot->ptr) return nullptr;
  auto* object = static_cast<ZqrObjectBase*>(slot->ptr);
  return object->m_kind == OBJECT_KIND_METHOD ? static_cast<CScriptRef*>(object) : nullptr;
}

const RValue* AccessorSlot(const RValue* accessor, int32_t index) {
  if (RValue_Kind(accessor) != VALUE_OBJECT || !accessor->obj) return nullptr;
  ZqrObjectBase* object = accessor->obj;
  // Slot 0 is the getter and slot 1 the setter. With a slot count of 1, index 0 passes and index 1
  // gives null, because 1 <= 1.
  if (object->m_kind != OBJECT_KIND_ACCESSOR || !object->m_slots || object->m_slotCount <= static_cast<uint32_t>(index))
    return nullptr;
  return &object->m_slots[index];
}

using CppBuiltin = void (*)(CInstance* self, CInstance* other, RValue* value);

// The last form an accessor half can take: a raw function address kept as a pointer value in a
// named variable of the function object. A missing variable, another kind or a null pointer all
// give null.
CppBuiltin CppBuiltinOf(CScriptRef* function) {
  RValue* cell = function->FindNamedVariable("[[Call_Cpp_Builtin]]");
  if (!cell || RValue_Kind(cell) != VALUE_PTR || !cell->ptr) return nullptr;
  return reinterpret_cast<CppBuiltin>(cell->ptr);
}

void NewObjectConstruct(RValue* result, ZqrObjectBase*, CInstance*, int32_t, RValue*) {
  // The old content is released first, so result must already hold a valid value when this hook is
  // called.
  RValue_Free(result);
  JS_NewObject(result);
}

bool IsExceptionStruct(const RValue* v) {
  // The struct is recognised by the text of its class name, so a null class name has to be ruled
  // out before strcmp.
  return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_className &&
         std::strcmp(v->obj->m_className, "ZqrQXLException") == 0;
}

bool IsErrorObject(const RValue* v) {
  return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_className && std::strcmp(v->obj->m_className, "Error") == 0;
}

}  // namespace

// Starts with a function that returns empty text, so errors can be made before the script layer
// installs its own.
const char* (*Function_CallStackText)() = &NoCallStack;

// ---------------------------------------------------------------------------
// Hooks kept in the function object's spare words

HasInstanceHook Function_GetHasInstanceHook(const ZqrObjectBase* function) {
  if (!function || function->m_kind != OBJECT_KIND_METHOD) return nullptr;
  auto* f = static_cast<const CScriptRef*>(function);
  // The hook is kept as an integer, with zero meaning none. A stored hook wins over the static
  // struct below.
  if (f->m_reserved0) return reinterpret_cast<HasInstanceHook>(static_cast<uintptr_t>(f->m_reserved0));
  // Method values of compiled scripts are made without hooks; one with a
  // static struct is a constructor whose instances have that struct as
  // prototype, so it answers instanceof like any function.
  if (f->m_staticStruct) return &Function_HasInstance;
  return nullptr;
}

void Function_SetHasInstanceHook(ZqrObjectBase* function, HasInstanceHook hook) {
  if (!function || function->m_kind != OBJECT_KIND_METHOD) return;
  static_cast<CScriptRef*>(function)->m_reserved0 = static_cast<int64_t>(reinterpret_cast<uintptr_t>(hook));
}

ConstructHook Function_GetConstructHook(const ZqrObjectBase* function) {
  if (!function || function->m_kind != OBJECT_KIND_METHOD) return nullptr;
  auto* f = static_cast<const CScriptRef*>(function);
  // Unlike the instanceof hook there is no fallback: a zero word comes back as a null hook.
  return reinterpret_cast<ConstructHook>(static_cast<uintptr_t>(f->m_reserved1));
}

void Function_SetConstructHook(ZqrObjectBase* function, ConstructHook hook) {
  if (!function || function->m_kind != OBJECT_KIND_METHOD) return;
  static_cast<CScriptRef*>(function)->m_reserved1 = static_cast<int64_t>(reinterpret_cast<uintptr_t>(hook));
}

ZqrObjectBase* Function_PrototypeObject(ZqrObjectBase* function) {
  if (!function) return nullptr;
  // Slot 0 is looked at first, so an object stored there hides the static struct; a slot of any
  // other kind falls through to it.
  if (function->m_slots && function->m_slotCount > 0 && RValue_Kind(&function->m_slots[0]) == VALUE_OBJECT) {
    return function->m_slots[0].obj;
  }
  if (function->m_kind == OBJECT_KIND_METHOD) return static_cast<CScriptRef*>(function)->m_staticStruct;
  return nullptr;
}

int32_t Function_HasInstance(ZqrObjectBase* function, const RValue* value) {
  // Tested before the prototype lookup, so a value that is no object answers 0 even for a function
  // without a prototype, which would otherwise answer 2.
  if (RValue_Kind(value) != VALUE_OBJECT || !value->obj) return 0;
  ZqrObjectBase* prototype = Function_PrototypeObject(function);
  if (!prototype) return 2;
  int32_t depth = 0;
  // The walk starts at the value's prototype, so an object is no instance of a function merely by
  // being its prototype object. The depth limit ends the walk after 4096 links, also on a chain
  // that loops.
  for (ZqrObjectBase* p = value->obj->m_prototype; p && depth < 4096; p = p->m_prototype, ++depth) {
    if (p == prototype) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Making function objects and errors

CScriptRef* Function_NewNativeWithPrototype(NativeFunction native, int32_t argCount, bool constructor,
                                            ZqrObjectBase* prototype, ZqrObjectBase* existing) {
  // The constructor makes the Function prototype when there is none; while
  // that prototype is itself being made, a live stand-in prevents the loop.
  const bool standIn = !MethodPrototype && existing;
  if (standIn) MethodPrototype = existing;
  auto* function = new CScriptRef(0);
  if (standIn) MethodPrototype = nullptr;
  function->SetPrototype(prototype);
  function->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  function->m_className = "Function";
  function->m_getOwnProperty = &JS_DefaultGetOwnProperty;
  function->m_deleteProperty = &JS_DefaultDeleteProperty;
  function->m_defineOwnProperty = &JS_DefaultDefineOwnProperty;
  function->m_native = native;
  NativeFunction_NoteArgCount(native, argCount);
  // Set explicitly because Function_GetHasInstanceHook falls back only for functions with a static
  // struct.
  Function_SetHasInstanceHook(function, &Function_HasInstance);
  if (constructor) {
    Function_SetConstructHook(function, &NewObjectConstruct);
    function->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
  }
  function->SetNamedReal("length", static_cast<double>(argCount), 0);
  return function;
}

ZqrObjectBase* Function_CreatePrototype() {
  if (MethodPrototype) return MethodPrototype;
  ZqrObjectBase* p = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
  p->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  p->m_className = "[[Method]]";
  p->m_getOwnProperty = &JS_DefaultGetOwnProperty;
  // Kept for the whole run, even before the global container exists.
  GlobalContainer_Add(p);
  // Pinned objects are pushed as roots in each marking step, so the prototype survives even when
  // no function object refers to it.
  GC_Pin(p);
  // Published before the hook runs: a function object made while toString is being defined then
  // finds this prototype instead of starting to make another.
  MethodPrototype = p;
  if (ObjectBase_Hooks.defineToString) ObjectBase_Hooks.defineToString(p);
  return p;
}

CScriptRef* Function_NewNative(NativeFunction native, int32_t argCount, bool constructor) {
  return Function_NewNativeWithPrototype(native, argCount, constructor, Function_CreatePrototype(), nullptr);
}

void JS_NewError(const char* name, ZqrObjectBase* prototype, RValue* out, int32_t argc, const RValue* args) {
  ZqrObjectBase* error = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  // The owner stack is a root of the collector, so the half-built error stays alive while the
  // strings and the second object below are made.
  COwnerScope owner(error);
  error->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  error->m_className = "Error";
  error->m_getOwnProperty = &JS_DefaultGetOwnProperty;
  error->m_deleteProperty = &JS_DefaultDeleteProperty;
  error->m_defineOwnProperty = &JS_DefaultDefineOwnProperty;
  error->SetPrototype(prototype);
  // Written without releasing anything, so a counted value still held in out would lose its
  // reference.
  out->flags = 0;
  RValue_InitObject(out, error);

  // Only the first argument is used; a zero count or a null array gives an empty message.
  const std::string message = argc > 0 && args ? ValueText_String(&args[0]) : std::string();
  error->SetNamedString("message", message.c_str(), 0);
  error->SetNamedString("name", name ? name : "", 0);
  const char* stack = Function_CallStackText ? Function_CallStackText() : "";
  error->SetNamedString("callstack", stack ? stack : "", 0);

  // Slot 0: a struct whose `constructor` refers back to the error.
  ZqrObjectBase* constructorHolder = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  constructorHolder->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  constructorHolder->m_getOwnProperty = &JS_DefaultGetOwnProperty;
  constructorHolder->m_deleteProperty = &JS_DefaultDeleteProperty;
  constructorHolder->m_defineOwnProperty = &JS_DefaultDefineOwnProperty;
  constructorHolder->SetPrototype(JS_NewObjectPrototype());
  constructorHolder->SetNamedObject("constructor", error, JS_ATTRIBUTES_ENGINE);
  auto* slots = static_cast<RValue*>(MemoryManager_Allocate(sizeof(RValue), __FILE__, __LINE__, true));
  slots[0].flags = 0;
  RValue_InitObject(&slots[0], constructorHolder);
  // Marking does not look at the slot array of an object flagged as a plain struct. The error has
  // to give up that shape before slot 0 is attached, or a collection would not reach the holder
  // through it.
  error->LeavePlainShape();
  error->m_slots = slots;
  error->m_slotCount = 1;
  error->m_slotCapacity = 1;
  // The slot was filled directly, so the collector must be told by hand: the barrier remembers a
  // holder younger than the error and queues it if marking has already passed the error.
  GC_WriteBarrier(error, constructorHolder);
}

// ---------------------------------------------------------------------------
// Calling

bool ZqrObjectBase_IsMethod(const ZqrObjectBase* object) { return object && object->m_kind == OBJECT_KIND_METHOD; }

bool JS_IsCallable(const RValue* value) {
  switch (RValue_Kind(value)) {
    case VALUE_REAL: case VALUE_STRING: case VALUE_UNDEFINED: case VALUE_INT32: case VALUE_INT64:
    case VALUE_NULL: case VALUE_BOOL: case VALUE_REF: case VALUE_UNSET:
      return false;
    case VALUE_OBJECT:
      return value->obj && value->obj->m_kind == OBJECT_KIND_METHOD;
    default:
      // Kinds outside both lists, such as an array, raise an engine error; the false below serves
      // when that call returns.
      Error_Raise("unhandled type for JS_IsCallable %d", static_cast<int>(RValue_Kind(value)));
      return false;
  }
}

// Tries the script record, then the native function, then the compiled one. A function with none
// of them leaves result untouched and still reports done.
int32_t Function_Invoke(CInstance* self, CInstance* other, RValue* result, ZqrObjectBase* function, int32_t n,
                        RValue* args) {
  if (n < 0) n = 0;
  if (function && function->m_kind == OBJECT_KIND_METHOD) {
    auto* f = static_cast<CScriptRef*>(function);
    if (f->m_script) {
      if (FunctionCall_Hooks.callBytecode) FunctionCall_Hooks.callBytecode(self, other, result, f, n, args, 0);
    } else if (f->m_native) {
      // Keeps self reachable for the collector during the call; the destructor pops it on a C++
      // exception too.
      COwnerScope owner(reinterpret_cast<ZqrObjectBase*>(self));
      NativeFunction_CallNoted(f->m_native, result, self, other, n, args);
    } else if (f->m_function) {
      COwnerScope owner(reinterpret_cast<ZqrObjectBase*>(self));
      RValue* inlinePointers[kInlineArgs];
      RValue** pointers = inlinePointers;
      // Owns the heap block so that it is released when the callee throws as well as on a normal
      // return.
      struct Heap {
        RValue** block = nullptr;
        ~Heap() { MemoryManager_Release(block); }
      } heap;
      if (n > kInlineArgs) {
        heap.block = static_cast<RValue**>(MemoryManager_Allocate(sizeof(RValue*) * n, __FILE__, __LINE__, false));
        pointers = heap.block;
      }
      // Compiled functions take an array of pointers, not contiguous values. The pointers lead
      // into the caller's array, so a write by the callee changes the caller's argument.
      for (int32_t i = 0; i < n; ++i) pointers[i] = &args[i];
      f->m_function(self, other, result, n, pointers);
    }
  }
  // The flag is global and is read after the callee returns. It is still set when a dispatch found
  // a handler, so a caller that gets this result must stop and let the unwinding go on.
  return ExceptionUnwinding ? FUNCTION_CALL_EXCEPTION : FUNCTION_CALL_DONE;
}

int32_t Function_CallValueWithOther(ZqrObjectBase* self, ZqrObjectBase* other, RValue* result, RValue* value,
                                    int32_t n, RValue* args) {
  CScriptRef* f = AsFunction(value);
  if (!f) return FUNCTION_CALL_NOT_CALLABLE;
  // A bound self replaces the caller's self, which moves to other, and the given other is dropped.
  // A function bound to B and called with self A and other C runs with self B and other A.
  if (RValue_Kind(&f->m_boundSelf) == VALUE_OBJECT && f->m_boundSelf.obj) {
    return Function_Invoke(reinterpret_cast<CInstance*>(f->m_boundSelf.obj), reinterpret_cast<CInstance*>(self),
                           result, f, n, args);
  }
  return Function_Invoke(reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other), result, f, n,
                         args);
}

int32_t Function_CallValue(ZqrObjectBase* self, RValue* result, RValue* value, int32_t n, RValue* args) {
  return Function_CallValueWithOther(self, self, result, value, n, args);
}

void Accessor_CallGetter(ZqrObjectBase* self, RValue* out, const RValue* accessor) {
  const RValue* slot = AccessorSlot(accessor, 0);
  // A value that is no accessor leaves out as it was; from here on, a missing getter gives
  // undefined.
  if (!slot) return;
  out->flags = 0;
  RValue_InitUndefined(out);
  CScriptRef* getter = AccessorPart(slot);
  if (!getter) return;
  auto* instance = reinterpret_cast<CInstance*>(self);
  if (getter->m_script) {
    if (FunctionCall_Hooks.callBytecode) FunctionCall_Hooks.callBytecode(instance, instance, out, getter, 0, nullptr, 1);
  } else if (getter->m_native) {
    COwnerScope owner(self);
    NativeFunction_CallNoted(getter->m_native, out, instance, instance, 0, nullptr);
  } else if (CppBuiltin call = CppBuiltinOf(getter)) {
    COwnerScope owner(self);
    // This form has no result parameter of its own: the getter writes through the value pointer,
    // and other is null.
    call(instance, nullptr, out);
  }
}

void Accessor_CallSetter(ZqrObjectBase* self, const RValue* value, const RValue* accessor) {
  const RValue* slot = AccessorSlot(accessor, 1);
  if (!slot) return;
  CScriptRef* setter = AccessorPart(slot);
  if (!setter) return;
  auto* instance = reinterpret_cast<CInstance*>(self);
  // No reference is added for this copy and none is dropped here, so the caller's value must stay
  // alive until the setter returns.
  RValue argument = *value;  // handed over byte for byte, as to any built-in
  if (setter->m_script) {
    // Receives whatever the setter returns and releases it at the end of the block, also when the
    // call throws.
    CHeldValue scratch;
    if (FunctionCall_Hooks.callBytecode) {
      FunctionCall_Hooks.callBytecode(instance, instance, &scratch.v, setter, 1, &argument, 2);
    }
  } else if (setter->m_native) {
    CHeldValue scratch;
    COwnerScope owner(self);
    NativeFunction_CallNoted(setter->m_native, &scratch.v, instance, instance, 1, &argument);
  } else if (CppBuiltin call = CppBuiltinOf(setter)) {
    COwnerScope owner(self);
    // The function type is the getter's, but here the value pointer carries the input.
    call(instance, nullptr, &argument);
  }
}

ZqrObjectBase* Instance_ResolveId(ZqrObjectBase* self, ZqrObjectBase* other, int32_t id) {
  // When installed, the hook decides every id, self, other and global included. Without it only
  // those three resolve and any other id gives null.
  if (Variable_Hooks.firstDesignated) return Variable_Hooks.firstDesignated(self, other, id);
  switch (id) {
    case TARGET_SELF: return self;
    case TARGET_OTHER: return other;
    case TARGET_GLOBAL: return GlobalStruct;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Exceptions

void Exception_ClearPending() {
  RValue_Free(&PendingException);
  // Leaves a valid undefined value behind, since the next throw assigns over this variable.
  RValue_InitUndefined(&PendingException);
  PendingException.flags = 0;
  PendingExceptionStored = false;
  ExceptionUnwinding = false;
}

void Exception_ThrowValue(const RValue* value) {
  // The pending value takes its own reference, so the caller keeps and later releases its own.
  RValue_Assign(&PendingException, value);
  PendingExceptionStored = true;
  // Marks left by an earlier failed variable or array access are reset here;
  // Exception_ThrowReferenceError leaves them alone.
  VariableNotFound = false;
  ArrayIndexError.flag = 0;
  Exception_Dispatch();
}

void Exception_ThrowReferenceError(const char* message) {
  CHeldValue text;
  RValue_InitString(&text.v, message ? message : "");
  CHeldValue error;
  JS_NewError("ReferenceError", nullptr, &error.v, 1, &text.v);
  // The pending value needs a reference of its own, because text and error release theirs on
  // leaving this function, also when the dispatch throws.
  RValue_Assign(&PendingException, &error.v);
  PendingExceptionStored = true;
  Exception_Dispatch();
}

void Exception_Dispatch() {
  ExceptionUnwinding = true;
  // With a handler found, both the stored value and the unwinding flag stay for the handler's side
  // to consume.
  if (FunctionCall_Hooks.findHandler && FunctionCall_Hooks.findHandler()) return;
  ExceptionUnwinding = false;

  // No handler: the value leaves the script world and is released here.
  CHeldValue value;
  // A plain copy that moves the one reference into value. PendingException is then reset without a
  // release, as freeing it would drop that same reference. This comes before anything below can
  // throw, so no pending state is left over.
  value.v = PendingException;
  RValue_InitUndefined(&PendingException);
  PendingException.flags = 0;
  PendingExceptionStored = false;

  if (IsExceptionStruct(&value.v)) {
    const RValue* message = value.v.obj->FindNamedVariable("message");
    const std::string text = message ? ValueText_String(message) : std::string();
    throw ZqrQXLException(&value.v, text.c_str());
  }
  CHeldValue converted;
  RValue_InitUnset(&converted.v);
  std::string message;
  const char* text = nullptr;
  if (JS_ToString(&converted.v, &value.v) == 0) text = RValue_StringText(&converted.v);
  if (text) {
    // Copied because text points into converted, while message is used after this branch.
    message = text;
  } else if (IsErrorObject(&value.v)) {
    // An Error object without toString (a ReferenceError has no prototype)
    // must not vanish silently: it reports as "name: message".
    const RValue* name = value.v.obj->FindNamedVariable("name");
    const RValue* what = value.v.obj->FindNamedVariable("message");
    // With name "ReferenceError" and message "x is not set" this gives "ReferenceError: x is not
    // set"; a missing name reads "Error" and a missing message leaves the part after the colon
    // empty.
    message = (name ? ValueText_String(name) : std::string("Error")) + ": " + (what ? ValueText_String(what) : std::string());
  } else {
    return;
  }
  if (RValue_Kind(&value.v) == VALUE_OBJECT && value.v.obj) {
    // Any object with this member gets its stack added to the report, not only Error objects.
    if (const RValue* stack = value.v.obj->FindNamedVariable("callstack")) {
      const std::string stackText = ValueText_String(stack);
      Error_Raise("Unable to find a handler for exception %s\n%s\n", message.c_str(), stackText.c_str());
      // Error_Raise can come back when errors are suppressed; without this return the value would
      // be reported a second time below.
      return;
    }
  }
  Error_Raise("Unable to find a handler for exception %s\n", message.c_str());
}
