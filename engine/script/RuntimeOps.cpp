// The runtime built-ins: construction, literals, self / other / global,
// typeof, instanceof, delete, throw and its try bookkeeping, static structs.
// Invariants: a struct under construction stays on the owner stack for the
// whole constructor call and PendingNewCount is restored on every exit; the
// array literal's record always counts one holder more than it has, so the
// first write through any holder copies it; messages are the fixed texts
// below, and script text is never used as a format.
#include "engine/script/RuntimeOps.h"

#include <cstring>

#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/Property.h"
#include "engine/value/Struct.h"
#include "engine/value/ValueScopes.h"
#include "engine/value/VariableNames.h"

// Implements the operations that compiled code and the interpreter call as built-ins, and
// registers them by name at the end. An operation reads its arguments from args, often through
// ArgOrUnset, and leaves its answer in result. Work on the interpreter's own frame, such as try
// positions and the running code entry, goes through this hook table, whose entries start empty
// and are tested before each call. The exception operations share ExceptionUnwinding and
// PendingException, and the static-struct operations share the m_staticStruct of the running code
// entry.
RuntimeOpsHooks RuntimeOps_Hooks = {};

namespace {

constexpr int32_t kScriptNamePrefixLength = 11;  // "qxl_Script_"

// Copies of arguments taking references, released on every exit.
class CArgCopies {
 public:
  // A negative count is treated as zero. Up to kInlineArgs values live inside the object and
  // larger counts get a heap block, so the destructor compares m_values with m_inline to know
  // whether there is a block to free.
  CArgCopies(int32_t count, const RValue* args) : m_count(count < 0 ? 0 : count) {
    m_values = m_count <= kInlineArgs ? m_inline
                                      : static_cast<RValue*>(Code_AllocBlock(sizeof(RValue) * m_count));
    // The target slots hold no value yet, so they are copy-constructed rather than assigned; an
    // assignment would first release whatever bits are there.
    for (int32_t i = 0; i < m_count; ++i) RValue_CopyConstruct(&m_values[i], &args[i]);
  }
  ~CArgCopies() {
    for (int32_t i = 0; i < m_count; ++i) RValue_Free(&m_values[i]);
    if (m_values != m_inline) Code_FreeBlock(m_values);
  }
  CArgCopies(const CArgCopies&) = delete;
  CArgCopies& operator=(const CArgCopies&) = delete;
  RValue* Values() { return m_values; }

 private:
  int32_t m_count;
  RValue* m_values;
  RValue m_inline[kInlineArgs];
};

// Gives a shared unset value for a missing argument, so callers can test the kind without checking
// argc. Unset differs from undefined: several callers raise a reference error for the first and
// not for the second. The shared value must not be written to.
const RValue* ArgOrUnset(int32_t argc, const RValue* args, int32_t i) {
  static const RValue kUnset = {{0}, 0, VALUE_UNSET};
  return i < argc ? &args[i] : &kUnset;
}

// Replaces what result holds with an object value. A null object is allowed and gives a value of
// kind VALUE_OBJECT with a null pointer, which is why code here tests obj as well as the kind.
void SetObject(RValue* result, ZqrObjectBase* object) {
  RValue_Free(result);
  result->flags = 0;
  RValue_InitObject(result, object);
}

// The script name of a function object: its script record's, or the script
// whose compiled function it runs; null for other functions.
const char* ScriptNameOf(CScriptRef* function) {
  if (function->m_script) return function->m_script->m_name;
  // Both hooks may be empty, in which case the function simply has no name here.
  if (function->m_function && Script_Hooks.indexByFunction && Script_Hooks.name) {
    const int32_t index = Script_Hooks.indexByFunction(function->m_function);
    if (index >= 0) return Script_Hooks.name(index);
  }
  return nullptr;
}

// The constructor value that a script id names: the global variable named
// after the script, made (as an unbound method) when absent.
void ConstructorOfScript(RValue* out, int32_t id, CInstance* self, CInstance* other) {
  const char* full = Script_Hooks.name ? Script_Hooks.name(id - FUNCTION_ID_SCRIPT_BASE) : nullptr;
  // Leaves out untouched when there is no name, no global struct, or a name shorter than the
  // prefix. The length check keeps the pointer addition below inside the string; the prefix
  // letters themselves are not compared.
  if (!full || std::strlen(full) < static_cast<size_t>(kScriptNamePrefixLength) || !GlobalStruct) return;
  // "qxl_Script_Enemy" loses its first 11 characters and becomes "Enemy".
  const char* name = full + kScriptNamePrefixLength;
  RValue* cell = GlobalStruct->FindNamedVariable(name);
  // Once the global variable is set, later calls find it here, so repeated construction by script
  // id uses the same method value instead of making a new one.
  if (cell && RValue_Kind(cell) != VALUE_UNSET) {
    RValue_Assign(out, cell);
    return;
  }
  Method_MakeUnbound(out, id, self, other);
  GlobalStruct->SetNamedValue(name, out, RVALUE_FLAG_ALL_PROPERTIES);
}

}  // namespace

// ---------------------------------------------------------------------------
// new, literals

void Runtime_NewQXLObject(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  (void)other;
  RValue_Free(result);
  JS_NewObject(result);
  ZqrObjectBase* object = result->obj;

  CHeldValue constructor;
  const RValue* first = ArgOrUnset(argc, args, 0);
  if (RValue_Kind(first) == VALUE_OBJECT) {
    RValue_Assign(&constructor.v, first);
  } else if (RValue_Kind(first) == VALUE_UNSET) {
    Exception_ThrowReferenceError("Trying to find a constructor which does not exist");
    return;
  } else {
    const int32_t n = RValue_GetInt32(first);
    // Numbers below FUNCTION_ID_SCRIPT_BASE and ids without a script leave constructor as it was,
    // so they end in the "isn't a function" error below.
    if (n >= FUNCTION_ID_SCRIPT_BASE && ScriptTable_Exists(n)) ConstructorOfScript(&constructor.v, n, self, other);
  }

  CScriptRef* function = nullptr;
  if (RValue_Kind(&constructor.v) == VALUE_OBJECT && constructor.v.obj &&
      constructor.v.obj->m_kind == OBJECT_KIND_METHOD) {
    function = static_cast<CScriptRef*>(constructor.v.obj);
  }
  if (!function) {
    Error_Raise("Trying to construct something that isn't a function");
    return;
  }
  // Being a method is not enough: an ordinary function lacks this flag and is refused before its
  // code can run.
  if (!(function->m_flags & OBJECT_FLAG_CONSTRUCTOR)) {
    Error_Raise("target function for 'new' must be a constructor");
    return;
  }
  // Without a static struct the struct keeps the Object prototype.
  if (function->m_staticStruct) object->SetPrototype(function->m_staticStruct);
  // From here the struct counts as an owner until the function returns, so a collection started by
  // the constructor finds it.
  COwnerScope owner(object);
  // The constructor sees the caller as other, unless the method was bound to an object, which then
  // takes that place.
  CInstance* callOther = self;
  if (RValue_Kind(&function->m_boundSelf) == VALUE_OBJECT && function->m_boundSelf.obj) {
    callOther = Script_Instance(function->m_boundSelf.obj);
  }
  if (const char* name = ScriptNameOf(function)) {
    object->m_className = name;
    if (object->m_prototype) object->m_prototype->m_className = name;
  }
  // The constructor itself is not counted: argc 3 gives n 2, taken from args[1] and args[2].
  const int32_t n = argc > 1 ? argc - 1 : 0;
  CPendingNewScope pending;
  CHeldValue scratch;
  // A compiled function takes an array of pointers, so it works on the caller's argument values
  // directly. The other route passes a contiguous array of counted copies, so the callee's changes
  // to its arguments do not reach args.
  if (function->m_function) {
    RValue* inlinePointers[kInlineArgs];
    RValue** pointers = n <= kInlineArgs ? inlinePointers : static_cast<RValue**>(Code_AllocBlock(sizeof(RValue*) * n));
    // Frees the pointer array when the scope ends, also when the constructor leaves by an
    // exception. It does nothing when the inline array was used.
    struct Free {
      RValue** p;
      RValue** local;
      ~Free() {
        if (p != local) Code_FreeBlock(p);
      }
    } free{pointers, inlinePointers};
    for (int32_t i = 0; i < n; ++i) pointers[i] = &args[i + 1];
    function->m_function(Script_Instance(object), callOther, &scratch.v, n, pointers);
  } else {
    CArgCopies copies(n, n > 0 ? args + 1 : nullptr);
    Function_Invoke(Script_Instance(object), callOther, &scratch.v, function, n, copies.Values());
  }
  // The constructor's own return value is dropped: result keeps the struct.
}

void Runtime_NewQXLArray(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  RValue_Free(result);
  result->flags = 0;
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  if (!result->arr) return;
  // One count more than holders: the literal counts as shared, so the first
  // write through whatever variable ends up holding it copies it.
  ++result->arr->count;
  // Saves the current owner context before it is cleared below and puts it back on every exit. The
  // order matters: saving after the clearing would restore null.
  struct OwnerRestore {
    const void* saved;
    ~OwnerRestore() { ArrayOwnerContext = saved; }
  } restore{ArrayOwnerContext};
  ArrayOwnerContext = nullptr;
  COwnerScope owner(Script_Object(self));
  // Runs from the last element to the first, so the highest index is stored first and the array
  // need not grow step by step. Three arguments are stored at 2, 1, 0.
  for (int32_t i = argc - 1; i >= 0; --i) RValue_ArraySetElement(result, &args[i], self, i);
}

void Runtime_NewObject(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_Free(result);
  JS_NewObject(result);
  ZqrObjectBase* object = result->obj;
  COwnerScope owner(object);
  // Arguments come as name, value pairs. With argc 5 the pairs (0,1) and (2,3) are stored and the
  // lone argument 4 is ignored; a pair whose name is null is skipped.
  for (int32_t i = 0; i + 1 < argc; i += 2) {
    const char* name = ZqrGS(args, i);
    if (!name) continue;
    RValue* cell = object->WritableVariable(Variable_IdForName(name));
    RValue_Assign(cell, &args[i + 1]);
    // Set after the assignment, so the member ends with these flags whatever the assigned value
    // carried.
    cell->flags = RVALUE_FLAG_ALL_PROPERTIES;
  }
}

void Runtime_NewProperty(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Yields the object in argument i, or null when it is missing or of another kind, so an accessor
  // may have just one of its two parts.
  auto part = [&](int32_t i) -> ZqrObjectBase* {
    const RValue* v = ArgOrUnset(argc, args, i);
    return RValue_Kind(v) == VALUE_OBJECT ? v->obj : nullptr;
  };
  // The parts are passed in reverse: argument 1 first, then argument 0.
  ZqrObjectBase* accessor = Accessor_Create(part(1), part(0));
  SetObject(result, accessor);
}

// Constructs through the hook of the function object, which fills result itself;
// Runtime_NewQXLObject instead builds the struct and runs the constructor on it. The three errors
// tell apart an object that is no method, a missing argument and any other value.
void Runtime_New(RValue* result, CInstance*, CInstance* other, int32_t argc, RValue* args) {
  const RValue* first = ArgOrUnset(argc, args, 0);
  const uint32_t kind = RValue_Kind(first);
  if (kind == VALUE_OBJECT && first->obj && first->obj->m_kind == OBJECT_KIND_METHOD) {
    ZqrObjectBase* function = first->obj;
    ConstructHook hook = Function_GetConstructHook(function);
    if (!hook) {
      Error_Raise("Trying to construct something that does not have a constructor");
      return;
    }
    COwnerScope owner(function);
    // argc is at least 1 here, because a missing first argument would have been unset and not an
    // object, so argc - 1 cannot go negative.
    hook(result, function, other, argc - 1, args + 1);
    return;
  }
  if (kind == VALUE_OBJECT) {
    Error_Raise("Trying to construct something that isn't a function");
  } else if (kind == VALUE_UNSET) {
    Exception_ThrowReferenceError("Trying to find a constructor which does not exist");
  } else {
    Error_Raise("Trying to construct something which isn't an object");
  }
}

// ---------------------------------------------------------------------------
// self, other, global, null

void Runtime_This(RValue* result, CInstance* self, CInstance*, int32_t, RValue*) { SetObject(result, Script_Object(self)); }
void Runtime_Other(RValue* result, CInstance*, CInstance* other, int32_t, RValue*) {
  SetObject(result, Script_Object(other));
}
void Runtime_Global(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { SetObject(result, GlobalStruct); }
void Runtime_GlobalScope(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { SetObject(result, GlobalStruct); }
void Runtime_NullObject(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { SetObject(result, nullptr); }

// Gives a value of kind VALUE_NULL, unlike Runtime_NullObject, whose result has kind VALUE_OBJECT
// and a null pointer. Runtime_TypeName answers "object" for both.
void Runtime_Null(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Free(result);
  result->flags = 0;
  result->i64 = 0;
  result->kind = VALUE_NULL;
}

void Runtime_GetInstance(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  const int32_t id = argc > 0 ? RValue_GetInt32(&args[0]) : -1;  // self
  SetObject(result, Instance_ResolveId(Script_Object(self), Script_Object(other), id));
}

// ---------------------------------------------------------------------------
// typeof, instanceof, delete

const char* Runtime_TypeName(const RValue* value) {
  switch (RValue_Kind(value)) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: case VALUE_REF:
      return "number";
    case VALUE_STRING:
      return "string";
    case VALUE_UNDEFINED: case VALUE_UNSET:
      return "undefined";
    case VALUE_OBJECT:
      return (value->obj && value->obj->m_kind == OBJECT_KIND_METHOD) ? "function" : "object";
    case VALUE_NULL:
      return "object";
    case VALUE_BOOL:
      return "boolean";
    default:
      return "[[unknown]]";
  }
}

void Runtime_TypeOf(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The name is taken before result is released, so it does not depend on result being a different
  // slot from the argument.
  const char* name = Runtime_TypeName(ArgOrUnset(argc, args, 0));
  RValue_Free(result);
  RValue_InitString(result, name);
}

void Runtime_InstanceOf(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The operands arrive in reverse: the right-hand function is argument 0 and the left-hand value
  // is argument 1. The left one is checked first, so its error wins when both are missing.
  const RValue* function = ArgOrUnset(argc, args, 0);
  const RValue* value = ArgOrUnset(argc, args, 1);
  if (RValue_Kind(value) == VALUE_UNSET) {
    Exception_ThrowReferenceError("lhs of instanceof does not exist");
    return;
  }
  if (RValue_Kind(function) == VALUE_UNSET) {
    Exception_ThrowReferenceError("rhs of instanceof does not exist");
    return;
  }
  RValue_Free(result);
  result->flags = 0;
  // The answer is false from here on, and only a hook answer of 1 changes it. The error exits
  // below and a null function object therefore leave false in result.
  RValue_InitBool(result, 0);
  if (RValue_Kind(function) != VALUE_OBJECT) {
    Error_Raise("Trying to look for instances of something which isn't an object");
    return;
  }
  if (!function->obj) return;
  if (function->obj->m_kind != OBJECT_KIND_METHOD) {
    Error_Raise("Trying to find instances of something which isn't a function (2)");
    return;
  }
  HasInstanceHook hook = Function_GetHasInstanceHook(function->obj);
  if (!hook) {
    Error_Raise("Trying to find instances of something which isn't a function (1)");
    return;
  }
  // The hook answers 1 for an instance and 2 when the value is no object at all, which raises an
  // error. Other answers leave false.
  const int32_t answer = hook(function->obj, value);
  if (answer == 2) {
    Error_Raise("Left-hand side of instanceof is not an object");
    return;
  }
  if (answer == 1) RValue_InitBool(result, 1);
}

void Runtime_Delete(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The interpreter hands its own stack value; it is released here.
  if (argc > 0) {
    RValue_Free(&args[0]);
    // The slot is left undefined, so a later release of the same stack value cannot drop the
    // reference a second time.
    RValue_InitUndefined(&args[0]);
  }
  RValue_Free(result);
  RValue_InitUndefined(result);
}

// ---------------------------------------------------------------------------
// throw and try

void Runtime_Throw(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Exception_ThrowValue(ArgOrUnset(argc, args, 0));
}

// Marks the exception as handled. With the flag cleared, a following Runtime_FinishFinally returns
// at once instead of dispatching the exception again.
void Runtime_FinishCatch(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  ExceptionUnwinding = false;
  if (RuntimeOps_Hooks.clearPendingHandler) RuntimeOps_Hooks.clearPendingHandler();
}

// Ends a finally part. When no catch cleared ExceptionUnwinding, the exception is still on its
// way: it is copied to result and dispatched again, to go on to the next handler.
void Runtime_FinishFinally(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  if (!ExceptionUnwinding) return;
  RValue_Assign(result, &PendingException);
  Exception_Dispatch();
}

void Runtime_TryHook(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!RuntimeOps_Hooks.tryHook) return;
  // A missing position is passed as -1, for the catch part as well as the finally part.
  const int32_t catchPosition = argc > 0 ? RValue_GetInt32(&args[0]) : -1;
  const int32_t finallyPosition = argc > 1 ? RValue_GetInt32(&args[1]) : -1;
  RuntimeOps_Hooks.tryHook(catchPosition, finallyPosition, self, other);
}

void Runtime_TryUnhook(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  if (RuntimeOps_Hooks.tryUnhook) RuntimeOps_Hooks.tryUnhook();
}

// ---------------------------------------------------------------------------
// Static structs of constructors

void Runtime_CopyStatic(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CCode* code = RuntimeOps_Hooks.runningCode ? RuntimeOps_Hooks.runningCode() : nullptr;
  if (!code) return;
  if (!code->m_staticStruct) {
    code->m_staticStruct = MethodObject_Create();
    code->m_staticStruct->m_className = code->m_name;
    // The script of this code entry shares the struct it did not have yet.
    CScript* own = Script_FindByCodeIndex(code->m_codeIndex);
    if (own && !own->m_staticStruct) own->m_staticStruct = code->m_staticStruct;
  }
  if (argc <= 0) return;
  int32_t index = RValue_GetInt32(&args[0]);
  // Accepts a script id or a plain script index: FUNCTION_ID_SCRIPT_BASE + 7 and 7 both mean
  // script 7.
  if (index >= FUNCTION_ID_SCRIPT_BASE) index -= FUNCTION_ID_SCRIPT_BASE;
  CCode* parent = Script_GetCode(Script_Get(index));
  // The link is made only if the parent already has its static struct, so the parent's own call
  // has to come first.
  if (parent && parent->m_staticStruct) code->m_staticStruct->SetPrototype(parent->m_staticStruct);
}

// Gives self the static struct of the code entry that is running, whereas Runtime_NewQXLObject
// takes it from the function object. Without running code or a self nothing changes.
void Runtime_SetStatic(RValue*, CInstance* self, CInstance*, int32_t, RValue*) {
  CCode* code = RuntimeOps_Hooks.runningCode ? RuntimeOps_Hooks.runningCode() : nullptr;
  ZqrObjectBase* object = Script_Object(self);
  if (code && object) object->SetPrototype(code->m_staticStruct);
}

// ---------------------------------------------------------------------------
// Output and test failures

void Runtime_Print(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc <= 0) return;
  const char* text = ZqrGS(args, 0);
  Platform_ConsoleWrite(PlatformConsole::Debug, text ? text : "");
}

// Serves the four names $FAIL, $ERROR, ERROR and testFailed. The text is an argument of "%s", so a
// message such as "50%d" arrives unchanged; a null text becomes an empty message.
void Runtime_Fail(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const char* text = argc > 0 ? ZqrGS(args, 0) : "";
  Error_Raise("%s", text ? text : "");
}

// ---------------------------------------------------------------------------
// Registration

void RuntimeFunctions_Register() {
  RuntimeOps_InstallHooks();
  BuiltinFunction_Register("@@NewQXLObject@@", &Runtime_NewQXLObject, 0);
  BuiltinFunction_Register("@@NewQXLArray@@", &Runtime_NewQXLArray, 0);
  BuiltinFunction_Register("@@This@@", &Runtime_This, 0);
  BuiltinFunction_Register("@@Global@@", &Runtime_Global, 0);
  BuiltinFunction_Register("@@try_hook@@", &Runtime_TryHook, 2);
  BuiltinFunction_Register("@@try_unhook@@", &Runtime_TryUnhook, 0);
  BuiltinFunction_Register("@@throw@@", &Runtime_Throw, 1);
  BuiltinFunction_Register("@@finish_catch@@", &Runtime_FinishCatch, 0);
  BuiltinFunction_Register("@@finish_finally@@", &Runtime_FinishFinally, 0);
  BuiltinFunction_Register("$PRINT", &Runtime_Print, 1);
  BuiltinFunction_Register("$FAIL", &Runtime_Fail, 1);
  BuiltinFunction_Register("$ERROR", &Runtime_Fail, 1);
  BuiltinFunction_Register("ERROR", &Runtime_Fail, 1);
  BuiltinFunction_Register("testFailed", &Runtime_Fail, 1);
  BuiltinFunction_Register("@@typeof@@", &Runtime_TypeOf, 1);
  BuiltinFunction_Register("@@new@@", &Runtime_New, 1);
  BuiltinFunction_Register("@@delete@@", &Runtime_Delete, 1);
  BuiltinFunction_Register("exception_unhandled_handler", &F_ExceptionUnhandledHandler, 1);
  BuiltinFunction_Register("@@instanceof@@", &Runtime_InstanceOf, 2);
  BuiltinFunction_Register("@@Null@@", &Runtime_Null, 0);
  BuiltinFunction_Register("@@NullObject@@", &Runtime_NullObject, 0);
  BuiltinFunction_Register("@@Other@@", &Runtime_Other, 0);
  BuiltinFunction_Register("@@GetInstance@@", &Runtime_GetInstance, 1);
  BuiltinFunction_Register("@@GlobalScope@@", &Runtime_GlobalScope, 0);
  BuiltinFunction_Register("@@NewObject@@", &Runtime_NewObject, 0);
  BuiltinFunction_Register("@@NewProperty@@", &Runtime_NewProperty, 0);
  BuiltinFunction_Register("@@CopyStatic@@", &Runtime_CopyStatic, 1);
  BuiltinFunction_Register("@@SetStatic@@", &Runtime_SetStatic, 1);
}
