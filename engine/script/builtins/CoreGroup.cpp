// The core built-in group: registration list, numeric, random, kind-test,
// conversion and method built-ins.
// Invariants: the list's order is the group's function-id order; the method
// cache maps a function id to one unbound method object for the whole run,
// kept alive by the global container; every double-to-integer step in here
// is clamped first.
#include "engine/script/builtins/CoreGroup.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/RuntimeOps.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/builtins/ArrayBuiltins.h"
#include "engine/script/builtins/StringBuiltins.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/CoreBuiltins.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/Random.h"
#include "engine/value/Utf8.h"
#include "engine/value/ValueOps.h"
#include "engine/value/ValueText.h"
#include "engine/value/Variable.h"

namespace {

// Implements the functions that scripts call by the names in the list at the end, and registers
// that list. The F_ functions share one calling shape: arguments arrive in args, and the answer is
// written to result. Several return early without touching result when they find nothing, which
// leaves the caller's initial value standing. The method functions work together through script
// hooks, a shared method prototype and a cache of unbound methods, while the random functions
// share one generator. CoreGroup_Register enters the list first and then adjusts one entry by
// name, so that order must stay.
constexpr double kPi = 3.14159265358979323846;
// Given as the context id in F_Method, this leaves the method without a bound self, as undefined
// does, and no instance is looked up.
constexpr int32_t kUnboundInstanceId = -16;
// Tested after the built-in range check. An id outside the built-in table that carries this bit
// names no function and is turned away before the script lookup.
constexpr uint32_t kBuiltinIdFlag = 0x1000000;

// Stays null until the first unbound method is cached, so lookups must allow for a missing map.
OpenHashMap* g_methodCache = nullptr;

// The script-language callability test: objects are callable when they are
// methods; kinds that cannot be tested raise.
bool JsIsCallable(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_ITERATOR:
      Error_Raise("unhandled type for JS_IsCallable %d", static_cast<int>(RValue_Kind(v)));
      return false;
    case VALUE_OBJECT:
      return v->obj && v->obj->m_kind == OBJECT_KIND_METHOD;
    // Numbers, strings and undefined are simply not callable and raise nothing, unlike the kinds
    // listed above.
    default:
      return false;
  }
}

// A real read with script errors suppressed (is_nan, is_infinity).
double QuietReal(const RValue* v) {
  // Both flags are saved and put back, so a failed read leaves no new error pending, an error that
  // was already pending is kept, and a caller that had errors suppressed still has them suppressed
  // afterwards.
  const bool suppressed = ErrorsSuppressed;
  const bool pending = ScriptErrorPending;
  ErrorsSuppressed = true;
  const double d = RValue_GetReal(v);
  ErrorsSuppressed = suppressed;
  ScriptErrorPending = pending;
  return d;
}

int32_t ScriptCount() { return ScriptTable_Count(); }

const char* ScriptName(int32_t index) { return Script_Hooks.name ? Script_Hooks.name(index) : nullptr; }

bool ScriptExists(int32_t index) { return Script_Hooks.exists && Script_Hooks.exists(index); }

// The script with that code index, searched in table order; -1 when none.
int32_t ScriptByCodeIndex(int32_t codeIndex) {
  // The top bit of a code word is a flag and not part of the index, so it is masked off before
  // comparing: 0x80000005 matches code index 5. The search is linear, and the existence test comes
  // first so that gaps in the table are skipped.
  if (!Script_Hooks.codeWord) return -1;
  const int32_t count = ScriptCount();
  for (int32_t i = 0; i < count; ++i)
    if (ScriptExists(i) && static_cast<int32_t>(Script_Hooks.codeWord(i) & 0x7FFFFFFFu) == codeIndex) return i;
  return -1;
}

int32_t ScriptByFunction(ScriptFunction fn) {
  // A null function gives -1 without asking the hook. This is how a method that wraps a built-in,
  // and so has no script function, is told apart from a script method.
  return (fn && Script_Hooks.indexByFunction) ? Script_Hooks.indexByFunction(fn) : -1;
}

// The script a non-built-in function id names; -1 when none.
int32_t ScriptOfFunctionId(int32_t id) {
  // An id at or above the base is the script index plus that base, so base + 3 names script 3. A
  // smaller id is taken as a code index and searched for. Callers must rule out built-in ids
  // first, because those are small numbers too.
  const int32_t index = id >= FUNCTION_ID_SCRIPT_BASE ? id - FUNCTION_ID_SCRIPT_BASE : ScriptByCodeIndex(id);
  return (index >= 0 && ScriptExists(index)) ? index : -1;
}

// The script a method object stands for; -1 when none.
int32_t ScriptOfMethod(const CScriptRef* method) { return ScriptByFunction(method->m_function); }

void CacheMethod(int32_t id, ZqrObjectBase* method) {
  // Only unbound methods may be stored here. A bound one would hand its self to the next caller
  // that asks for the same id without a context. Adding the method to the global container keeps
  // it alive while the map holds a bare pointer to it.
  if (!g_methodCache) g_methodCache = new OpenHashMap(HashMapKeys::Int, 8);
  IntHashMap_Insert(g_methodCache, id, method);
  GlobalContainer_Add(method);
}

ZqrObjectBase* CachedMethod(int32_t id) {
  return g_methodCache ? static_cast<ZqrObjectBase*>(IntHashMap_Find(g_methodCache, id)) : nullptr;
}

// A null context leaves m_boundSelf as it was, which means unbound. The write barrier tells the
// collector about the new reference from the method to its context and has to accompany the store.
void Bind(CScriptRef* method, ZqrObjectBase* context) {
  if (!context) return;
  RValue_InitObject(&method->m_boundSelf, context);
  GC_WriteBarrier(method, context);
}

// A new method object for script `index` (algorithm of `method`, step 4).
CScriptRef* NewScriptMethod(int32_t index, ZqrObjectBase* context) {
  const uint32_t codeWord = Script_Hooks.codeWord ? Script_Hooks.codeWord(index) : 0;
  const int32_t codeIndex = static_cast<int32_t>(codeWord & 0x7FFFFFFFu);
  ZqrObjectBase** scriptSlot = Script_Hooks.staticStructSlot ? Script_Hooks.staticStructSlot(index) : nullptr;
  ZqrObjectBase** codeSlot = Script_Hooks.codeStaticStructSlot ? Script_Hooks.codeStaticStructSlot(codeIndex) : nullptr;
  // Methods made from one script share one statics struct. The script's slot is consulted first,
  // then the slot of its code index, and a new struct is made when both are empty.
  ZqrObjectBase* statics = scriptSlot ? *scriptSlot : nullptr;
  if (!statics && codeSlot) statics = *codeSlot;
  if (!statics) {
    statics = MethodObject_Create();
    statics->m_className = ScriptName(index);
  }
  // Both slots are written even if the struct was found in one of them, so later lookups by either
  // route reach the same struct.
  if (scriptSlot) *scriptSlot = statics;
  if (codeSlot) *codeSlot = statics;

  auto* method = new CScriptRef(ScriptSlotHint);
  method->m_className = "method";
  method->SetPrototype(MethodPrototype_Get());
  method->m_name = ScriptName(index);
  method->m_staticStruct = statics;
  GC_WriteBarrier(method, statics);
  // The top bit of the code word marks a constructor. It is the bit that the mask above removed
  // from the code index.
  if (codeWord & 0x80000000u) method->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
  Bind(method, context);
  // ScriptOfMethod and Method_GetFunctionIndex later recognise the method by this pointer, so a
  // method left with null here counts as having no script.
  method->m_function = Script_Hooks.function ? Script_Hooks.function(index) : nullptr;
  return method;
}

// The name is-instanceof compares with: a method's script name, a built-in's
// name or a script's name; null when c names nothing.
const char* InstanceOfName(RValue* args, int32_t n) {
  RValue* c = &args[n];
  if (RValue_Kind(c) == VALUE_OBJECT) {
    ZqrObjectBase* object = c->obj;
    if (!object || object->m_kind != OBJECT_KIND_METHOD) return nullptr;
    // A method that wraps a built-in has no script and yields null, which makes is_instanceof
    // answer false.
    const int32_t index = ScriptOfMethod(static_cast<CScriptRef*>(object));
    return index >= 0 ? ScriptName(index) : nullptr;
  }
  const int32_t id = ZqrGI32(args, n);
  if (id == -1) return nullptr;
  // The order of the tests matters: built-in ids first, then the flag, and the script lookup last,
  // because that lookup would read a built-in id as a code index.
  if (id >= 0 && id < BuiltinFunction_Count()) return BuiltinFunction_Entry(id)->name;
  if (static_cast<uint32_t>(id) & kBuiltinIdFlag) return nullptr;
  const int32_t index = ScriptOfFunctionId(id);
  return index >= 0 ? ScriptName(index) : nullptr;
}

// Two missing names do not match, so unnamed objects are never taken for instances of each other.
bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Installed as toString on the method prototype. The object to describe arrives as self, not among
// the arguments.
void NativeMethodToString(RValue* result, CInstance* self, CInstance*, int32_t, RValue*) {
  Function_ToString(result, Script_Object(self));
}

double ArgReal(RValue* args, int32_t n) { return ZqrGR(args, n); }
float ArgFloat(RValue* args, int32_t n) { return ZqrGF(args, n); }

// max / min over values read with ZqrGR (algorithm of max and min).
template <typename Better>
void PickExtreme(RValue* result, int32_t count, RValue* const* values, Better better) {
  RValue_Free(result);
  if (count <= 0) {
    RValue_InitReal(result, 0.0);
    return;
  }
  // The position is remembered along with the number, so the original value can be copied at the
  // end: the maximum of an int64 5 and a real 3.5 is the int64 5. Both comparisons used with this
  // are strict, so the first of several equal values wins. A NaN in first place stays chosen
  // because no comparison with it is true, and a later NaN is never chosen.
  int32_t chosen = 0;
  double best = ZqrGR(values[0], 0);
  for (int32_t i = 1; i < count; ++i) {
    const double d = ZqrGR(values[i], 0);
    if (better(d, best)) {
      best = d;
      chosen = i;
    }
  }
  RValue_CopyConstruct(result, values[chosen]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Kind tests

void F_IsBool(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // These simple tests compare the stored kind exactly and convert nothing, so an int32 3 is not
  // real and a string "3" is not numeric.
  RValue_SetBool(result, args[0].kind == VALUE_BOOL);
}
void F_IsReal(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(result, args[0].kind == VALUE_REAL);
}
void F_IsString(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(result, args[0].kind == VALUE_STRING);
}
void F_IsArray(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(result, args[0].kind == VALUE_ARRAY);
}
void F_IsPtr(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(result, args[0].kind == VALUE_PTR);
}
void F_IsUndefined(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(result, args[0].kind == VALUE_UNDEFINED);
}
void F_IsInt32(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(result, args[0].kind == VALUE_INT32);
}
void F_IsInt64(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(result, args[0].kind == VALUE_INT64);
}

// Wider than is_real: bools and references count as numbers here as well.
void F_IsNumeric(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const uint32_t kind = RValue_Kind(&args[0]);
  RValue_SetBool(result, kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
                             kind == VALUE_REF);
}

void F_IsHandle(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(result, RValue_Kind(&args[0]) == VALUE_REF);
}

// Any object except an instance counts as a struct, so a method or a weak reference passes too.
void F_IsStruct(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const RValue* v = &args[0];
  RValue_SetBool(result, v->kind == VALUE_OBJECT && v->obj && v->obj->m_kind != OBJECT_KIND_INSTANCE);
}

void F_IsMethod(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Testing for an object first keeps arrays, pointers and the like away from JsIsCallable, which
  // would raise an error for them. They simply answer false.
  RValue_SetBool(result, args[0].kind == VALUE_OBJECT && JsIsCallable(&args[0]));
}

void F_IsCallable(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(result, RValue_IsCallable(&args[0]));
}

void F_IsNaN(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const RValue* v = &args[0];
  switch (v->kind) {
    case VALUE_STRING: {
      const char* text = RValue_StringText(v);
      double d;
      // A string is judged by whether it parses as a number, so "12" gives false and "abc" gives
      // true. The parsed number itself is not used.
      RValue_SetBool(result, !text || !String_ParseNumber(text, &d));
      return;
    }
    case VALUE_ARRAY:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
      // These kinds are reported as not a number without trying to convert them.
      RValue_SetBool(result, true);
      return;
    default:
      RValue_SetBool(result, std::isnan(QuietReal(v)));
      return;
  }
}

void F_IsInfinity(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // There is no special case for strings here: whatever the quiet read makes of the value is
  // tested.
  RValue_SetBool(result, std::isinf(QuietReal(&args[0])));
}

void F_InstanceOf(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 1) {
    Error_Raise("too many arguments to instanceof");
    return;
  }
  const RValue* v = &args[0];
  // A value that is not an object, or an object value holding null, leaves the result untouched.
  if (RValue_Kind(v) != VALUE_OBJECT || !v->obj) return;
  ZqrObjectBase* object = v->obj;
  const char* name = nullptr;
  switch (object->m_kind) {
    case OBJECT_KIND_INSTANCE:
      name = "instance";
      break;
    case OBJECT_KIND_ACCESSOR:
      name = "accessor";
      break;
    case OBJECT_KIND_METHOD:
      name = "function";
      break;
    case OBJECT_KIND_WEAKREF:
      name = "weakref";
      break;
    case OBJECT_KIND_STRUCT: {
      // The prototype's class name takes precedence, and the struct's own name is used only when
      // it has no prototype.
      name = object->m_prototype ? object->m_prototype->m_className : object->m_className;
      // Script names lose their 10-character prefix and the separator after it, so
      // "qxl_Script_Point" becomes "Point". The length test keeps the pointer inside the string
      // when the name is nothing but the prefix. Names beginning with "___struct___" are reported
      // simply as "struct".
      if (!name)
        name = object == GlobalStruct ? "global" : "<unknown>";
      else if (std::strncmp(name, "qxl_Script", 10) == 0)
        name = std::strlen(name) >= 11 ? name + 11 : "";
      else if (std::strncmp(name, "___struct___", 12) == 0)
        name = "struct";
      break;
    }
    default:
      return;
  }
  RValue_AssignString(result, name);
}

void F_IsInstanceOf(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // A null name means that the second argument names nothing usable, and the answer is then false
  // whatever the first argument is.
  const char* name = InstanceOfName(args, 1);
  const RValue* v = &args[0];
  bool is = false;
  if (name && RValue_Kind(v) == VALUE_OBJECT && v->obj) {
    ZqrObjectBase* object = v->obj;
    switch (object->m_kind) {
      case OBJECT_KIND_STRUCT: {
        int32_t depth = 0;
        // The walk starts at the prototype, so the struct's own class name is not considered. It
        // ends at the first match, and the limit of 4096 steps stops it if the chain loops back on
        // itself. Full script names are compared, without the prefix cut that F_InstanceOf makes.
        for (ZqrObjectBase* p = object->m_prototype; p && depth < 4096 && !is; p = p->m_prototype, ++depth)
          is = SameName(p->m_className, name);
        break;
      }
      case OBJECT_KIND_INSTANCE: {
        // An instance is matched by the name of its object type, which the hook supplies. Without
        // the hook nothing matches.
        const char* objectName =
            Variable_Hooks.instanceObjectName ? Variable_Hooks.instanceObjectName(object) : nullptr;
        is = SameName(objectName, name);
        break;
      }
      // The remaining kinds match the same fixed words that F_InstanceOf reports for them.
      case OBJECT_KIND_ACCESSOR:
        is = SameName(name, "accessor");
        break;
      case OBJECT_KIND_METHOD:
        is = SameName(name, "function");
        break;
      case OBJECT_KIND_WEAKREF:
        is = SameName(name, "weakref");
        break;
      default:
        break;
    }
  }
  RValue_SetBool(result, is);
}

// ---------------------------------------------------------------------------
// Methods

ZqrObjectBase* MethodPrototype_Get() {
  // The prototype is built on the first call and shared by the script methods made afterwards. It
  // is added to the global container so that the collector keeps it even while no method refers to
  // it.
  if (!MethodPrototype) {
    RValue made;
    made.flags = 0;
    RValue_NewStruct(&made);
    ZqrObjectBase* proto = made.obj;
    proto->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    proto->LeavePlainShape();
    proto->m_prototype = nullptr;
    proto->m_className = "[[Method]]";
    proto->m_kind = OBJECT_KIND_PROTOTYPE;
    proto->m_getOwnProperty = ObjectBase_Hooks.getOwnProperty;
    GlobalContainer_Add(proto);
    MethodPrototype = proto;
  }
  // Checked on each call and not just at creation, since the property is configurable and
  // writable: if it has gone missing, it is put back before the prototype is handed out.
  if (!MethodPrototype->HasNamedVariable("toString")) {
    auto* toString = new CScriptRef(ScriptSlotHint);
    toString->m_native = &NativeMethodToString;
    toString->m_name = "toString";
    MethodPrototype->SetNamedObject("toString", toString, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
  }
  return MethodPrototype;
}

// Drops the map but not the methods, which this function leaves in the global container. The next
// request for an id then builds a new object, so a method obtained earlier is no longer the same
// object as one obtained later.
void Method_ResetCache() {
  delete g_methodCache;
  g_methodCache = nullptr;
}

// Works in three steps: find the context to bind, rebind if the second argument is already a
// method, otherwise resolve it as a function id. A null context from here on means unbound, and
// that alone decides whether the cache takes part.
void F_Method(RValue* result, CInstance* self, CInstance* other, int32_t, RValue* args) {
  // 1. The context.
  ZqrObjectBase* context = nullptr;
  const RValue* c = &args[0];
  if (RValue_Kind(c) == VALUE_OBJECT) {
    context = c->obj;
  } else if (RValue_Kind(c) != VALUE_UNDEFINED) {
    const int32_t id = ZqrGI32(args, 0);
    if (id != kUnboundInstanceId) {
      // The hook gets self and other as well as the id, since some ids can be resolved only
      // relative to the caller. An id that finds nothing raises an error and does not fall back to
      // an unbound method.
      context = Variable_Hooks.firstDesignated
                    ? Variable_Hooks.firstDesignated(Script_Object(self), Script_Object(other), id)
                    : nullptr;
      if (!context) {
        Error_Raise("Unable to find instance for id %d", id);
        return;
      }
    }
  }
  // 2. A method object.
  RValue* f = &args[1];
  if (RValue_Kind(f) == VALUE_OBJECT) {
    // An object that is not a method cannot be rebound, and the result stays untouched.
    if (!f->obj || f->obj->m_kind != OBJECT_KIND_METHOD) return;
    const int32_t index = ScriptOfMethod(static_cast<CScriptRef*>(f->obj));
    // A method without a script, such as one wrapping a built-in, is returned as the same object
    // and the context is not applied.
    if (index < 0) {
      RValue_Free(result);
      RValue_InitObject(result, f->obj);
      return;
    }
    RValue_Free(result);
    // Rebinding makes a new method object, so the one passed in keeps its own self. The two still
    // share the script's statics struct.
    RValue_InitObject(result, NewScriptMethod(index, context));
    return;
  }
  // 3. A function id.
  const int32_t id = ZqrGI32(args, 1);
  if (!context) {
    // Asking twice for the same id without a context gives the same object, so such methods
    // compare as identical. With a context the cache is passed over.
    if (ZqrObjectBase* cached = CachedMethod(id)) {
      RValue_Free(result);
      RValue_InitObject(result, cached);
      return;
    }
  }
  if (id == -1) return;
  CScriptRef* method = nullptr;
  // A built-in method carries a native function and a name but no script function. It also gets
  // neither the method prototype nor a statics struct.
  if (id >= 0 && id < BuiltinFunction_Count()) {
    const BuiltinFunction* entry = BuiltinFunction_Entry(id);
    method = new CScriptRef(ScriptSlotHint);
    method->m_native = entry->function;
    method->m_name = entry->name;
    Bind(method, context);
  } else if (static_cast<uint32_t>(id) & kBuiltinIdFlag) {
    return;
  } else {
    const int32_t index = ScriptOfFunctionId(id);
    if (index < 0) return;  // no such script: undefined
    method = NewScriptMethod(index, context);
  }
  // Reached only after a cache miss or with a context, so an id goes into the map once until the
  // cache is reset.
  if (!context) CacheMethod(id, method);
  RValue_Free(result);
  RValue_InitObject(result, method);
}

int32_t Method_GetFunctionIndex(const RValue* value) {
  if (RValue_Kind(value) != VALUE_OBJECT || !value->obj || value->obj->m_kind != OBJECT_KIND_METHOD) return -1;
  const auto* method = static_cast<const CScriptRef*>(value->obj);
  if (method->m_function) {
    // Searched from the end of the table, so if two scripts share one function, the higher index
    // is reported. The base is added to form an id that ScriptOfFunctionId can turn back: script 3
    // becomes base + 3.
    for (int32_t i = ScriptCount() - 1; i >= 0; --i) {
      if (ScriptExists(i) && Script_Hooks.function && Script_Hooks.function(i) == method->m_function)
        return i + FUNCTION_ID_SCRIPT_BASE;
    }
    return -1;
  }
  // For a built-in the position in the function table is the id itself, so no base is added.
  if (method->m_native) return BuiltinFunction_IndexOfFunction(method->m_native);
  return -1;
}

void F_MethodGetIndex(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Numbers, strings and undefined leave the result untouched, while arrays and other kinds that
  // cannot be tested raise an error inside the check.
  if (!JsIsCallable(&args[0])) return;
  RValue_Free(result);
  RValue_InitRef(result, REFTYPE_SCRIPT, Method_GetFunctionIndex(&args[0]));
}

void F_MethodGetSelf(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (!JsIsCallable(&args[0])) return;
  // The cast is valid because the check above accepts only objects of the method kind.
  const auto* method = static_cast<const CScriptRef*>(args[0].obj);
  // An unbound method leaves the result untouched.
  if (RValue_Kind(&method->m_boundSelf) != VALUE_OBJECT || !method->m_boundSelf.obj) return;
  ZqrObjectBase* bound = method->m_boundSelf.obj;
  RValue_Free(result);
  // An instance is reported as a reference holding its id, and any other bound object is returned
  // as the object itself.
  if (bound->m_kind == OBJECT_KIND_INSTANCE) {
    const int32_t id = Variable_Hooks.instanceId ? Variable_Hooks.instanceId(bound) : 0;
    RValue_InitRef(result, REFTYPE_INSTANCE, id);
  } else {
    RValue_InitObject(result, bound);
  }
}

// Calls args[0] with arguments taken from the array in args[1]. The optional offset and count pick
// a part of that array, and a negative count reads it backwards.
void F_MethodCall(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (argc < 1) {
    Error_Raise("method_call : wrong number of arguments");
    return;
  }
  const CountedArray* array = nullptr;
  if (argc >= 2) {
    if (args[1].kind != VALUE_ARRAY) {
      Error_Raise("method_call : argument 1 must be an array");
      return;
    }
    array = args[1].arr;
  }
  const int32_t n = array ? array->length : 0;
  int32_t offset = argc > 2 ? ZqrGI32(args, 2) : 0;
  int32_t count = argc > 3 ? ZqrGI32(args, 3) : n;
  // A negative offset counts from the end: with 5 elements, -2 becomes 3, and -9 becomes 0.
  if (offset < 0) offset = offset < -n ? 0 : offset + n;  // before the start: from the start
  int32_t start = offset < n ? offset : n;
  // The chosen elements, copied: the callee may change the array.
  std::vector<RValue> values;
  if (count >= 0) {
    // Limits the count to what is left, so 5 elements with start 3 and count 10 give 2. Without an
    // array both n and start are 0, the count becomes 0 and the null array is not read.
    if (count > n - start) count = n - start;
    for (int32_t k = 0; k < count; ++k) values.push_back(array->items[start + k]);
  } else if (n > 0) {
    if (start >= n) start = n - 1;  // past the end: from the last element
    // Widened before negating, because the smallest int32 has no positive counterpart in 32 bits.
    const int64_t wanted = -static_cast<int64_t>(count);
    // Stops at element 0. With start 3, a count of -2 passes elements 3 and 2, while -9 would run
    // past the front, so start + 1 = 4 elements are passed: 3, 2, 1 and 0.
    const int64_t number = start + static_cast<int64_t>(count) < 0 ? start + 1 : wanted;
    for (int64_t k = 0; k < number; ++k) values.push_back(array->items[start - k]);
  }
  // Pointers are taken only now that the vector has stopped growing, since growth would move its
  // elements. No script code runs between the copies above and the references taken below, so the
  // elements cannot be released in between.
  std::vector<RValue*> pointers(values.size());
  for (size_t k = 0; k < values.size(); ++k) {
    RValue_CopyConstruct(&values[k], &values[k]);  // take a reference of our own
    pointers[k] = &values[k];
  }
  // Gives the references back when the function is left, after the call has finished, even if the
  // call leaves by an exception. It is declared after the vector and therefore destroyed before
  // it, while the elements still exist.
  struct Release {
    std::vector<RValue>& v;
    ~Release() {
      for (RValue& x : v) RValue_Free(&x);
    }
  } release{values};
  Method_Call(self, other, result, static_cast<int32_t>(values.size()), &args[0], pointers.data());
}

// ---------------------------------------------------------------------------
// Random numbers

void F_Random(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, ArgReal(args, 0) * Random_Real(1.0));
}

void F_RandomRange(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  double lo = ArgReal(args, 0);
  double hi = ArgReal(args, 1);
  // The bounds may come in either order: random_range(10, 2) draws from 2 upwards over a width of
  // 8.
  if (hi < lo) std::swap(lo, hi);
  RValue_SetReal(result, lo + Random_Real(1.0) * (hi - lo));
}

void F_IRandom(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The argument is read as an integer but the answer is stored as a real, so results beyond 2 to
  // the power of 53 may lose their last digits.
  RValue_SetReal(result, Math_IRandom(ZqrGI64(args, 0)));
}

void F_IRandomRange(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Read into locals so that the first argument is converted first, an order that reading them
  // inside the call expression would not guarantee.
  const int64_t a = ZqrGI64(args, 0);
  const int64_t b = ZqrGI64(args, 1);
  RValue_SetReal(result, Math_IRandomRange(a, b));
}

void F_RandomSetSeed(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const uint32_t seed = ZqrGU32(args, 0);
  if (RandomSeedLocked) Error_Raise("The random number seed is set to be read-only");
  Random_Seed(seed);
  RValue_SetReal(result, 0.0);
}

void F_RandomGetSeed(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, static_cast<double>(Random_GetSeed()));
}

void F_Randomise(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  if (RandomSeedLocked) Error_Raise("The random number seed is set to be read-only");
  const uint64_t t = static_cast<uint64_t>(Timing_Microseconds() + Timing_CounterBase);
  const uint32_t hi = static_cast<uint32_t>(t >> 32);
  const uint32_t lo = static_cast<uint32_t>(t);
  // Mixes the 64-bit time into 32 bits, with the sum wrapping. The low 16 bits, which change
  // fastest, are also folded into the upper half. For t = 0x200010003 the sum is 0x10005, and the
  // two exclusive-ors with 0x1 and 0x30000 give 0x20004.
  const uint32_t seed = (hi + lo) ^ static_cast<uint32_t>((t >> 16) & 0xFFFF) ^ ((lo & 0xFFFF) << 16);
  Random_Seed(seed);
  // The seed is returned so that a script can save it and repeat the sequence with
  // random_set_seed. A double holds any 32-bit seed exactly.
  RValue_SetReal(result, static_cast<double>(seed));
}

void F_Choose(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_Free(result);
  if (argc <= 0) {
    RValue_InitReal(result, 0.0);
    return;
  }
  // The picked argument is copied with its kind, so mixed lists work and no conversion takes
  // place.
  RValue_CopyConstruct(result, &args[Math_ChooseIndex(argc)]);
}

// ---------------------------------------------------------------------------
// Numbers

#define REAL_FN1(Name, expr)                                                     \
  void F_##Name(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) { \
    const double x = ArgReal(args, 0);                                           \
    RValue_SetReal(result, (expr));                                              \
  }

// The argument is read once into x, so an expression may use x twice without converting again.
// Most of these follow the C library for inputs outside the domain: ln(0) is minus infinity and
// ln(-1) is NaN, with no script error. The degree versions convert with a rounded pi, so dsin(180)
// gives about 1.2e-16 and not exactly 0. log2 is a quotient of two logarithms and need not be
// exact for powers of two.
REAL_FN1(Abs, Math_Abs(x))
REAL_FN1(Round, Math_Round(x))
REAL_FN1(Floor, std::floor(x))
REAL_FN1(Ceil, std::ceil(x))
REAL_FN1(Sign, Math_Sign(x))
REAL_FN1(Frac, Math_Frac(x))
REAL_FN1(Sqrt, Math_Sqrt(x))
REAL_FN1(Sqr, x* x)
REAL_FN1(Exp, std::exp(x))
REAL_FN1(Ln, std::log(x))
REAL_FN1(Log2, std::log(x) / std::log(2.0))
REAL_FN1(Log10, std::log10(x))
REAL_FN1(Sin, std::sin(x))
REAL_FN1(Cos, std::cos(x))
REAL_FN1(Tan, std::tan(x))
REAL_FN1(ArcCos, Math_ArcCosChecked(x, "Error in function arccos()."))
REAL_FN1(ArcTan, std::atan(x))
REAL_FN1(DSin, std::sin(x* kPi / 180.0))
REAL_FN1(DCos, std::cos(x* kPi / 180.0))
REAL_FN1(DTan, std::tan(x* kPi / 180.0))
REAL_FN1(DArcSin, Math_ArcSinChecked(x, "Error in function arcsin().") * 180.0 / kPi)
REAL_FN1(DArcCos, Math_ArcCosChecked(x, "Error in function arccos().") * 180.0 / kPi)
REAL_FN1(DArcTan, std::atan(x) * 180.0 / kPi)
REAL_FN1(DegToRad, x* kPi / 180.0)
REAL_FN1(RadToDeg, x * 180.0 / kPi)
#undef REAL_FN1

void F_ArcSin(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Read as a float first, so digits beyond float precision are dropped. F_DArcSin reads a double,
  // so the two can differ in the later digits for the same input.
  const double x = static_cast<double>(ArgFloat(args, 0));
  RValue_SetReal(result, Math_ArcSinChecked(x, "Error in function arcsin()."));
}

void F_ArcTan2(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The vertical part comes first, so arctan2(1, 0) is half of pi. The signs of both parts select
  // the quadrant, which a plain arctangent of the quotient could not do.
  RValue_SetReal(result, std::atan2(ArgReal(args, 0), ArgReal(args, 1)));
}

void F_DArcTan2(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, std::atan2(ArgReal(args, 0), ArgReal(args, 1)) * 180.0 / kPi);
}

void F_Power(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // A negative base with a fractional exponent gives NaN.
  RValue_SetReal(result, std::pow(ArgReal(args, 0), ArgReal(args, 1)));
}

void F_LogN(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The base comes first: logn(2, 8) is 3. A base of 1 divides by log(1) = 0, so the result is
  // infinite or NaN.
  const double n = ArgReal(args, 0);
  const double x = ArgReal(args, 1);
  RValue_SetReal(result, std::log(x) / std::log(n));
}

void F_Max(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The arguments lie in one array, but max_direct takes separate pointers, so a pointer list is
  // built here. The test on argc keeps a negative count from turning into a huge size.
  std::vector<RValue*> values(static_cast<size_t>(argc > 0 ? argc : 0));
  for (int32_t i = 0; i < argc; ++i) values[static_cast<size_t>(i)] = &args[i];
  max_direct(result, argc, values.data());
}

void F_Min(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::vector<RValue*> values(static_cast<size_t>(argc > 0 ? argc : 0));
  for (int32_t i = 0; i < argc; ++i) values[static_cast<size_t>(i)] = &args[i];
  min_direct(result, argc, values.data());
}

// Entry point for callers that already hold pointers to their values. It also returns result, so
// the call can be used inside an expression.
RValue* max_direct(RValue* result, int32_t count, RValue** values) {
  PickExtreme(result, count, values, [](double d, double best) { return d > best; });
  return result;
}

RValue* min_direct(RValue* result, int32_t count, RValue** values) {
  PickExtreme(result, count, values, [](double d, double best) { return d < best; });
  return result;
}

void F_Mean(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc <= 0) {
    RValue_SetReal(result, 0.0);
    return;
  }
  double sum = 0.0;
  for (int32_t i = 0; i < argc; ++i) sum += ArgReal(args, i);
  RValue_SetReal(result, sum / argc);
}

void F_Median(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc <= 0) {
    RValue_SetReal(result, 0.0);
    return;
  }
  std::vector<double> numbers(static_cast<size_t>(argc));
  for (int32_t i = 0; i < argc; ++i) numbers[static_cast<size_t>(i)] = ArgReal(args, i);
  // Sorts a copy of the numbers, so the script's arguments keep their order.
  std::qsort(numbers.data(), numbers.size(), sizeof(double),
             [](const void* a, const void* b) -> int { return Sort_CompareReals(a, b); });
  // With an even count the upper of the two middle values is taken and no average is made: for 1,
  // 2, 3, 4 the index is 2 and the answer 3.
  RValue_SetReal(result, numbers[static_cast<size_t>(argc / 2)]);
}

void F_Clamp(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, Math_Clamp(ArgReal(args, 0), ArgReal(args, 1), ArgReal(args, 2)));
}

void F_Lerp(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const double a = ArgReal(args, 0);
  const double b = ArgReal(args, 1);
  const double t = ArgReal(args, 2);
  // The amount is not limited to 0..1, so lerp(0, 10, 1.5) gives 15.
  RValue_SetReal(result, a + (b - a) * t);
}

// ---------------------------------------------------------------------------
// Conversions

void F_Real(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const RValue* v = &args[0];
  // A value that is already a real is taken directly, and any other kind goes through the general
  // conversion.
  RValue_SetReal(result, v->kind == VALUE_REAL ? v->real : RValue_GetReal(v));
}

void F_Bool(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(result, RValue_GetBool(&args[0]));
}

void F_Int64(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetInt64(result, RValue_GetInt64(&args[0]));
}

void F_Ptr(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The pointer is read before the result is freed, so this order also holds if both were the same
  // value.
  const intptr_t p = RValue_GetPtr(&args[0]);
  RValue_Free(result);
  RValue_InitPointer(result, reinterpret_cast<void*>(p));
}

// Reads text of the form "ref", type name, index, separated by spaces. For "ref sprite 12" the
// type name is "sprite" and the index 12. Whatever fails to parse leaves the result untouched and
// raises no error here.
void F_HandleParse(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* text = ZqrGS(args, 0);
  if (!text || std::strncmp(text, "ref ", 4) != 0) return;
  const char* typeStart = text + 4;
  const char* typeEnd = std::strchr(typeStart, ' ');
  if (!typeEnd) return;
  std::string typeName(typeStart, static_cast<size_t>(typeEnd - typeStart));
  const int32_t type = RefType_FromName(typeName.c_str());
  if (type < 0) return;
  const char* number = typeEnd + 1;
  char* stop = nullptr;
  const long index = std::strtol(number, &stop, 10);
  // Refuses a missing number, a number outside int32 and one followed directly by other text:
  // "12x" fails, while "12 x" is accepted as 12.
  if (stop == number || (*stop && *stop != ' ') || index < INT32_MIN || index > INT32_MAX) return;
  // Well-formed text is not enough, since the reference must also pass the validity check before
  // the script receives it.
  if (!Ref_IsValid(static_cast<uint32_t>(type), static_cast<int32_t>(index))) return;
  RValue_Free(result);
  RValue_InitRef(result, static_cast<uint32_t>(type), static_cast<int32_t>(index));
}

void F_Chr(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Room for four bytes, the longest UTF-8 character, and the terminator. UTF8_PutChar moves the
  // write pointer, so the terminator lands right after the character.
  char bytes[5] = {};
  char* w = bytes;
  UTF8_PutChar(&w, static_cast<uint32_t>(ZqrGI32(args, 0)));
  *w = '\0';
  RValue_AssignString(result, bytes);
}

void F_Ord(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Looks at the first character alone and ignores the rest of the text.
  const char* text = ZqrGS(args, 0);
  RValue_SetReal(result, static_cast<double>(UTF8_PeekChar(text ? text : "")));
}

// ---------------------------------------------------------------------------
// Geometry and epsilon

void F_PointDistance(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Calculated in float and widened only at the end. Whole coordinates above 16777216 are no
  // longer exact: 16777217 reads as 16777216. For (0, 0) and (3, 4) the result is 5.
  const float dx = ArgFloat(args, 2) - ArgFloat(args, 0);
  const float dy = ArgFloat(args, 3) - ArgFloat(args, 1);
  RValue_SetReal(result, static_cast<double>(std::sqrt(dx * dx + dy * dy)));
}

void F_PointDistance3D(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The arguments are two complete points, x, y, z and then x, y, z, so argument 3 pairs with 0, 4
  // with 1 and 5 with 2.
  const float dx = ArgFloat(args, 3) - ArgFloat(args, 0);
  const float dy = ArgFloat(args, 4) - ArgFloat(args, 1);
  const float dz = ArgFloat(args, 5) - ArgFloat(args, 2);
  RValue_SetReal(result, static_cast<double>(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

void F_PointDirection(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, static_cast<double>(Math_PointDirection(ArgFloat(args, 0), ArgFloat(args, 1),
                                                                 ArgFloat(args, 2), ArgFloat(args, 3))));
}

void F_LengthdirX(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, static_cast<double>(Math_LengthdirX(ArgFloat(args, 0), ArgFloat(args, 1))));
}

void F_LengthdirY(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, static_cast<double>(Math_LengthdirY(ArgFloat(args, 0), ArgFloat(args, 1))));
}

void F_AngleDifference(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Registered with one argument, reads two: the call pads only to one, so a
  // missing second one is made undefined here, as the call would.
  RValue pair[2];
  // The pair borrows the caller's values without taking references, so nothing is freed
  // afterwards.
  pair[0] = args[0];
  pair[1].flags = 0;
  if (argc > 1)
    pair[1] = args[1];
  else
    RValue_InitUndefined(&pair[1]);
  RValue_SetReal(result, static_cast<double>(Math_AngleDifference(ArgFloat(pair, 0), ArgFloat(pair, 1))));
}

void F_DotProduct(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Pairs the components of two complete vectors in double precision: (1, 2) and (3, 4) give 1 * 3
  // + 2 * 4 = 11.
  RValue_SetReal(result, ArgReal(args, 0) * ArgReal(args, 2) + ArgReal(args, 1) * ArgReal(args, 3));
}

void F_DotProduct3D(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, ArgReal(args, 0) * ArgReal(args, 3) + ArgReal(args, 1) * ArgReal(args, 4) +
                             ArgReal(args, 2) * ArgReal(args, 5));
}

void F_DotProductNormalised(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const float x1 = ArgFloat(args, 0), y1 = ArgFloat(args, 1), x2 = ArgFloat(args, 2), y2 = ArgFloat(args, 3);
  // Calculated in float, unlike the plain dot product. (3, 4) and (4, 3) give 24 / 25, about 0.96.
  // If either vector has length 0, the division is 0 by 0 and the result is NaN, with no script
  // error.
  const float lengths = std::sqrt(x1 * x1 + y1 * y1) * std::sqrt(x2 * x2 + y2 * y2);
  RValue_SetReal(result, static_cast<double>((x1 * x2 + y1 * y2) / lengths));
}

void F_DotProduct3DNormalised(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const float x1 = ArgFloat(args, 0), y1 = ArgFloat(args, 1), z1 = ArgFloat(args, 2);
  const float x2 = ArgFloat(args, 3), y2 = ArgFloat(args, 4), z2 = ArgFloat(args, 5);
  // Same method as the two-dimensional version, including NaN for a vector of length 0.
  const float lengths = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1) * std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
  RValue_SetReal(result, static_cast<double>((x1 * x2 + y1 * y2 + z1 * z2) / lengths));
}

// Changes a setting shared by the whole program and leaves the result untouched.
void F_MathSetEpsilon(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Math_SetEpsilon(ArgReal(args, 0)); }

void F_MathGetEpsilon(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, ComparisonEpsilon);
}

// ---------------------------------------------------------------------------
// Registration

namespace {

// Null functions are the names whose bodies other modules provide.
const BuiltinListEntry kCoreGroup[] = {
    // Kind tests and methods
    {"is_bool", &F_IsBool, 1},
    {"is_real", &F_IsReal, 1},
    {"is_numeric", &F_IsNumeric, 1},
    {"is_string", &F_IsString, 1},
    {"is_array", &F_IsArray, 1},
    {"is_undefined", &F_IsUndefined, 1},
    {"is_int32", &F_IsInt32, 1},
    {"is_int64", &F_IsInt64, 1},
    {"is_ptr", &F_IsPtr, 1},
    {"is_struct", &F_IsStruct, 1},
    {"is_callable", &F_IsCallable, 1},
    {"is_handle", &F_IsHandle, 1},
    {"method", &F_Method, 2},
    {"method_get_index", &F_MethodGetIndex, 1},
    {"method_get_self", &F_MethodGetSelf, 1},
    {"method_call", &F_MethodCall, -1},
    {"is_method", &F_IsMethod, 1},
    {"is_nan", &F_IsNaN, 1},
    {"is_infinity", &F_IsInfinity, 1},
    {"typeof", &F_TypeOf, 1},
    {"instanceof", &F_InstanceOf, 1},
    {"is_instanceof", &F_IsInstanceOf, 2},
    // Arrays
    {"array_length", &F_ArrayLength, 1},
    {"array_length_1d", &F_ArrayLength, 1},
    {"array_length_2d", &F_ArrayLength2D, 2},
    {"array_height_2d", &F_ArrayHeight2D, 1},
    {"array_get", &F_ArrayGet, 2},
    {"array_set", &F_ArraySet, 3},
    {"array_set_pre", &F_ArraySetPre, 3},
    {"array_set_post", &F_ArraySetPost, 3},
    {"array_get_2D", &F_ArrayGet2D, 2},
    {"array_set_2D", &F_ArraySet2D, 3},
    {"array_set_2D_pre", &F_ArraySet2DPre, 3},
    {"array_set_2D_post", &F_ArraySet2DPost, 3},
    {"array_equals", &F_ArrayEquals, 2},
    {"array_create", &F_ArrayCreate, -1},
    {"array_copy", &F_ArrayCopy, 5},
    {"array_resize", &F_ArrayResize, 2},
    {"array_push", &F_ArrayPush, -1},
    {"array_pop", &F_ArrayPop, 1},
    {"array_shift", &F_ArrayShift, 1},
    {"array_insert", &F_ArrayInsert, -1},
    {"array_delete", &F_ArrayDelete, 3},
    {"array_sort", &F_ArraySort, 2},
    {"array_shuffle", &F_ArrayShuffle, -1},
    {"array_shuffle_ext", &F_ArrayShuffleExt, -1},
    {"array_first", &F_ArrayFirst, 1},
    {"array_last", &F_ArrayLast, 1},
    {"array_create_ext", &F_ArrayCreateExt, 2},
    {"array_find_index", &F_ArrayFindIndex, -1},
    {"array_get_index", &F_ArrayGetIndex, -1},
    {"array_contains", &F_ArrayContains, -1},
    {"array_contains_ext", &F_ArrayContainsExt, -1},
    {"array_any", &F_ArrayAny, -1},
    {"array_all", &F_ArrayAll, -1},
    {"array_foreach", &F_ArrayForeach, -1},
    {"array_reduce", &F_ArrayReduce, -1},
    {"array_filter", &F_ArrayFilter, -1},
    {"array_filter_ext", &F_ArrayFilterExt, -1},
    {"array_map", &F_ArrayMap, -1},
    {"array_map_ext", &F_ArrayMapExt, -1},
    {"array_copy_while", &F_ArrayCopyWhile, -1},
    {"array_unique", &F_ArrayUnique, -1},
    {"array_unique_ext", &F_ArrayUniqueExt, -1},
    {"array_reverse", &F_ArrayReverse, -1},
    {"array_reverse_ext", &F_ArrayReverseExt, -1},
    {"array_concat", &F_ArrayConcat, -1},
    {"array_union", &F_ArrayUnion, -1},
    {"array_intersection", &F_ArrayIntersection, -1},
    {"@@array_set_owner@@", &F_ArraySetOwner, 1},
    // Random numbers
    {"random", &F_Random, 1},
    {"random_range", &F_RandomRange, 2},
    {"irandom", &F_IRandom, 1},
    {"irandom_range", &F_IRandomRange, 2},
    {"random_set_seed", &F_RandomSetSeed, 1},
    {"random_get_seed", &F_RandomGetSeed, 0},
    {"randomize", &F_Randomise, 0},
    {"randomise", &F_Randomise, 0},
    // Numbers
    {"abs", &F_Abs, 1},
    {"round", &F_Round, 1},
    {"floor", &F_Floor, 1},
    {"ceil", &F_Ceil, 1},
    {"sign", &F_Sign, 1},
    {"frac", &F_Frac, 1},
    {"sqrt", &F_Sqrt, 1},
    {"sqr", &F_Sqr, 1},
    {"exp", &F_Exp, 1},
    {"ln", &F_Ln, 1},
    {"log2", &F_Log2, 1},
    {"log10", &F_Log10, 1},
    {"sin", &F_Sin, 1},
    {"cos", &F_Cos, 1},
    {"tan", &F_Tan, 1},
    {"arcsin", &F_ArcSin, 1},
    {"arccos", &F_ArcCos, 1},
    {"arctan", &F_ArcTan, 1},
    {"arctan2", &F_ArcTan2, 2},
    {"dsin", &F_DSin, 1},
    {"dcos", &F_DCos, 1},
    {"dtan", &F_DTan, 1},
    {"darcsin", &F_DArcSin, 1},
    {"darccos", &F_DArcCos, 1},
    {"darctan", &F_DArcTan, 1},
    {"darctan2", &F_DArcTan2, 2},
    {"degtorad", &F_DegToRad, 1},
    {"radtodeg", &F_RadToDeg, 1},
    {"power", &F_Power, 2},
    {"logn", &F_LogN, 2},
    {"min", &F_Min, -1},
    {"max", &F_Max, -1},
    {"mean", &F_Mean, -1},
    {"median", &F_Median, -1},
    {"choose", &F_Choose, -1},
    {"clamp", &F_Clamp, 3},
    {"lerp", &F_Lerp, 3},
    // Conversions
    {"real", &F_Real, 1},
    {"bool", &F_Bool, 1},
    {"string", &F_String, -1},
    {"int64", &F_Int64, 1},
    {"ptr", &F_Ptr, 1},
    {"handle_parse", &F_HandleParse, 1},
    {"string_format", &F_StringFormat, 3},
    {"chr", &F_Chr, 1},
    {"ansi_char", &F_AnsiChar, 1},
    {"ord", &F_Ord, 1},
    // Strings
    {"string_length", &F_StringLength, 1},
    {"string_pos", &F_StringPos, 2},
    {"string_pos_ext", &F_StringPosExt, 3},
    {"string_last_pos", &F_StringLastPos, 2},
    {"string_last_pos_ext", &F_StringLastPosExt, 3},
    {"string_copy", &F_StringCopy, 3},
    {"string_char_at", &F_StringCharAt, 2},
    {"string_ord_at", &F_StringOrdAt, 2},
    {"string_byte_length", &F_StringByteLength, 1},
    {"string_byte_at", &F_StringByteAt, 2},
    {"string_set_byte_at", &F_StringSetByteAt, 3},
    {"string_delete", &F_StringDelete, 3},
    {"string_insert", &F_StringInsert, 3},
    {"string_lower", &F_StringLower, 1},
    {"string_upper", &F_StringUpper, 1},
    {"string_repeat", &F_StringRepeat, 2},
    {"string_letters", &F_StringLetters, 1},
    {"string_digits", &F_StringDigits, 1},
    {"string_lettersdigits", &F_StringLettersDigits, 1},
    {"string_replace", &F_StringReplace, 3},
    {"string_replace_all", &F_StringReplaceAll, 3},
    {"string_count", &F_StringCount, 2},
    {"string_hash_to_newline", &F_StringHashToNewline, 1},
    {"string_ext", &F_StringExt, 2},
    {"string_trim_start", &F_StringTrimStart, 1},
    {"string_trim_end", &F_StringTrimEnd, 1},
    {"string_trim", &F_StringTrim, 1},
    {"string_starts_with", &F_StringStartsWith, 2},
    {"string_ends_with", &F_StringEndsWith, 2},
    {"string_split", &F_StringSplit, -1},
    {"string_split_ext", &F_StringSplitExt, -1},
    {"string_join", &F_StringJoin, -1},
    {"string_join_ext", &F_StringJoinExt, -1},
    {"string_concat", &F_StringConcat, -1},
    {"string_concat_ext", &F_StringConcatExt, -1},
    {"string_foreach", &F_StringForeach, -1},
    // Geometry and epsilon
    {"point_distance", &F_PointDistance, 4},
    {"point_direction", &F_PointDirection, 4},
    {"lengthdir_x", &F_LengthdirX, 2},
    {"lengthdir_y", &F_LengthdirY, 2},
    {"point_distance_3d", &F_PointDistance3D, 6},
    {"dot_product", &F_DotProduct, 4},
    {"dot_product_normalised", &F_DotProductNormalised, 4},
    {"dot_product_normalized", &F_DotProductNormalised, 4},
    {"dot_product_3d", &F_DotProduct3D, 6},
    {"dot_product_3d_normalised", &F_DotProduct3DNormalised, 6},
    {"dot_product_3d_normalized", &F_DotProduct3DNormalised, 6},
    {"math_set_epsilon", &F_MathSetEpsilon, 1},
    {"math_get_epsilon", &F_MathGetEpsilon, 0},
    {"angle_difference", &F_AngleDifference, 1},
    // Weak references
    {"weak_ref_create", &F_WeakRefCreate, 1},
    {"weak_ref_alive", &F_WeakRefAlive, 1},
    {"weak_ref_any_alive", &F_WeakRefAnyAlive, -1},
};
// Catches an entry that was added or dropped by accident, but not two that changed places. As
// positions are function ids, inserting an entry in the middle shifts the ids of those after it. A
// count of -1 marks a function that takes a varying number of arguments and looks at argc itself.
static_assert(sizeof(kCoreGroup) / sizeof(kCoreGroup[0]) == 178, "the core group has 178 entries");

}  // namespace

const BuiltinListEntry* CoreGroup_List(size_t* count) {
  // The count pointer may be null. The list has static storage, so the returned pointer stays
  // valid for the whole run.
  if (count) *count = sizeof(kCoreGroup) / sizeof(kCoreGroup[0]);
  return kCoreGroup;
}

// The runtime operations of compiled code ("@@NewQXLObject@@" and the rest)
// belong to no other group; they follow the core list in the math group.
void CoreGroup_Register() {
  // The list goes in first, because the next call refers to array_push by name and needs its entry
  // to exist.
  BuiltinGroup_RegisterList(kCoreGroup);
  BuiltinFunction_SetInlineCase("array_push", &ArrayBuiltins_PushCase);
  // The runtime operations close the platform group; a program without that
  // group (the lower areas' own tests) still needs them, and gets them here.
  if (BuiltinGroup_Installed(BUILTIN_GROUP_ZELVON) == nullptr) RuntimeFunctions_Register();
}
