// Services that compiled scripts call: the array-owner save, argument
// copies, the built-in and method call routines, method values, static
// structs and the constructor check. Each routine leaves the shared state it
// changes (CurrentBuiltin, PendingNewCount, temporary copies) as it found it
// also when the callee throws a script error.
#include "engine/script/CompiledScript.h"

#include <cstring>

#include "engine/script/BuiltinTable.h"
#include "engine/script/ScriptHooks.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GCHolders.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/NativeFunction.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/Variable.h"

// Supports compiled scripts at run time, with most calls of a callable value passing through
// Method_Call. That routine turns a bare function id into a temporary method value, settles self
// and other, and then runs a compiled function, the invoke hook or a native function. Static
// structs sit in slots supplied by Script_Hooks and are created on first demand, by
// RValue_MakeMethod or Function_GetStaticStruct, whichever comes first. Constructor_Begin uses up
// the announcement made by CPendingNewScope before it sets such a struct as prototype. The
// variable reads at the end turn self and other into instance ids where they can, so that failures
// are reported in one place.
RValue SharedUndefined = {{0}, 0, VALUE_UNDEFINED};
int32_t PendingNewCount = 0;
bool MethodCallSetsOther = true;
uint32_t ScriptSlotHint = 0;

namespace {


// Contiguous argument storage: on the stack for short calls.
class CArgBlock {
 public:
  // Up to 16 values (kInlineArgs) use m_inline and 17 or more take a heap block; a negative count
  // is treated as 0.
  explicit CArgBlock(int32_t count) : m_count(count < 0 ? 0 : count) {
    m_values = m_count <= kInlineArgs ? m_inline
                                      : static_cast<RValue*>(Code_AllocBlock(sizeof(RValue) * m_count));
  }
  ~CArgBlock() {
    if (m_values != m_inline) Code_FreeBlock(m_values);
  }
  // Copying is forbidden because m_values may point into the object's own m_inline, and a heap
  // block would otherwise be freed twice.
  CArgBlock(const CArgBlock&) = delete;
  CArgBlock& operator=(const CArgBlock&) = delete;
  RValue* Values() { return m_values; }

 private:
  int32_t m_count;
  RValue* m_values;
  RValue m_inline[kInlineArgs];
};

// Copies taking references; released (and left undefined) on every exit.
class CRefCopies {
 public:
  CRefCopies(int32_t count, RValue* const* args) : m_block(count), m_count(count < 0 ? 0 : count) {
    for (int32_t i = 0; i < m_count; ++i) RValue_CopyConstruct(&m_block.Values()[i], args[i]);
  }
  // The body runs before m_block is destroyed, so the references are dropped while their storage
  // still exists.
  ~CRefCopies() {
    for (int32_t i = 0; i < m_count; ++i) {
      RValue_Free(&m_block.Values()[i]);
      RValue_InitUndefined(&m_block.Values()[i]);
    }
  }
  CRefCopies(const CRefCopies&) = delete;
  CRefCopies& operator=(const CRefCopies&) = delete;
  RValue* Values() { return m_block.Values(); }

 private:
  CArgBlock m_block;
  int32_t m_count;
};

// A cache from script index (the id less FUNCTION_ID_SCRIPT_BASE) to static struct. It owns the
// map but not the structs, which remain in their slots.
OpenHashMap* g_staticStructs = nullptr;

// Last known index of the `method` built-in, -1 until the first search.
int32_t g_methodIndex = -1;

// Checks the remembered index against the entry's name on each call and searches again on a
// mismatch, so a rebuilt built-in table cannot leave a stale index in use. A negative result means
// there is no such built-in.
int32_t MethodBuiltinIndex() {
  const BuiltinFunction* entry = BuiltinFunction_Entry(g_methodIndex);
  if (entry == nullptr || std::strcmp(entry->name, "method") != 0) {
    g_methodIndex = BuiltinFunction_IndexOf("method");
  }
  return g_methodIndex;
}

void RaiseNotAMethod() { Error_Raise("argument is not a method, unable to call"); }

}  // namespace

// ---- prologue and epilogue -----------------------------------------------------

void ScriptArgs_CopyIn(ScriptArgsCopy* copy, int32_t argc, int32_t declared, RValue** args) {
  // The larger of the two counts decides: argc 1 with 3 declared gives one copy and two undefined
  // values, while argc 5 with 2 declared keeps all five.
  if (argc < 0) argc = 0;
  const int32_t count = argc > declared ? argc : declared;
  copy->count = count;
  copy->pointers = nullptr;
  copy->values = nullptr;
  if (count <= 0) return;
  // One block: the pointer table, then the values (16-aligned after it).
  const size_t tableBytes = (sizeof(RValue*) * static_cast<size_t>(count) + 15) & ~static_cast<size_t>(15);
  // Rounding the table up to a multiple of 16 keeps the values aligned. With 8-byte pointers and 3
  // arguments the table takes 24 bytes, (24 + 15) & ~15 = 32, so the values start at offset 32.
  auto* block = static_cast<unsigned char*>(Code_AllocBlock(tableBytes + sizeof(RValue) * count));
  copy->pointers = reinterpret_cast<RValue**>(block);
  copy->values = reinterpret_cast<RValue*>(block + tableBytes);
  for (int32_t i = 0; i < count; ++i) {
    RValue* value = &copy->values[i];
    value->flags = 0;
    if (i < argc) {
      RValue_CopyConstruct(value, args[i]);
    } else {
      RValue_InitUndefined(value);
    }
    copy->pointers[i] = value;
  }
}

// Must be paired with ScriptArgs_CopyIn. The pointer table is the start of the shared block, so
// freeing it frees the values too, and they have to be released first. Setting count to 0 keeps a
// repeated call from touching the released values.
void ScriptArgs_Free(ScriptArgsCopy* copy) {
  for (int32_t i = 0; i < copy->count; ++i) {
    RValue_Free(&copy->values[i]);
    RValue_InitUndefined(&copy->values[i]);
  }
  Code_FreeBlock(copy->pointers);
  copy->count = 0;
  copy->pointers = nullptr;
  copy->values = nullptr;
}

// ---- calls -----------------------------------------------------------------------

void Method_MakeUnbound(RValue* out, int32_t functionId, CInstance* self, CInstance* other) {
  const int32_t index = MethodBuiltinIndex();
  if (index < 0) {
    Error_Raise("%s is not available in this build", "method");
    return;
  }
  // An undefined first argument asks for no bound self. Neither argument holds a reference, so
  // nothing has to be released after the call.
  RValue args[2];
  args[0].flags = 0;
  args[1].flags = 0;
  RValue_InitUndefined(&args[0]);
  RValue_InitRealFromInt(&args[1], functionId);
  // The old value of out is released first, so out must already be initialised; Method_Call sets
  // its temporary to undefined for this reason.
  RValue_Free(out);
  RValue_InitUndefined(out);
  BuiltinFunction_Invoke(index, out, self, other, 2, args);
}

// Works in three stages: reduce callee to a method object, choose self and other, then dispatch.
// The arguments are borrowed from the caller throughout.
RValue* Method_Call(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* callee,
                    RValue** args) {
  RValue made;
  made.flags = 0;
  RValue_InitUndefined(&made);
  // Holds the temporary method until the call is over, since callee may point at it, and releases
  // it on every exit, exceptions included.
  struct MadeGuard {
    RValue* v;
    ~MadeGuard() { RValue_Free(v); }
  } madeGuard{&made};

  switch (RValue_Kind(callee)) {
    case VALUE_REF:
      // Of the handles only script references can be called; these go on to be treated as plain
      // function ids.
      if (RValue_RefType(callee) != REFTYPE_SCRIPT) {
        RaiseNotAMethod();
        return result;
      }
      [[fallthrough]];
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL: {
      const int32_t n = RValue_GetInt32(callee);
      // Built-in ids run from 0 up to the table count, and script ids start at
      // FUNCTION_ID_SCRIPT_BASE. A number between the two ranges, or a script id without a table
      // entry, is refused.
      const bool builtin = n >= 0 && n < BuiltinFunction_Count();
      const bool script = n >= FUNCTION_ID_SCRIPT_BASE && ScriptTable_Exists(n);
      if (!builtin && !script) {
        Error_Raise("attempting to call invalid function with script index %d", n);
        RaiseNotAMethod();
        return result;
      }
      Method_MakeUnbound(&made, n, self, other);
      callee = &made;
      break;
    }
    case VALUE_OBJECT:
      break;
    default:
      RaiseNotAMethod();
      return result;
  }

  // Tested after the switch so that it covers both an object passed by the caller and the value
  // that the `method` built-in returned. The cast to CScriptRef below relies on this kind check.
  ZqrObjectBase* object = RValue_Kind(callee) == VALUE_OBJECT ? callee->obj : nullptr;
  if (object == nullptr || object->m_kind != OBJECT_KIND_METHOD) {
    RaiseNotAMethod();
    return result;
  }
  auto* method = static_cast<CScriptRef*>(object);
  // Leaves result undefined for a callee that sets nothing.
  RValue_Free(result);
  RValue_InitUndefined(result);
  if (RValue_Kind(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.obj != nullptr) {
    // The caller's self has to be saved into other before the next line replaces self with the
    // bound object. With the option off, other stays as passed.
    if (MethodCallSetsOther) other = self;
    self = Script_Instance(method->m_boundSelf.obj);
  }
  // A compiled function receives the caller's argument pointers directly, without the counted
  // copies made below.
  if (method->m_function != nullptr) {
    method->m_function(self, other, result, argc, args);
    return result;
  }
  // The remaining conventions take one contiguous array, while args is a table of pointers, so the
  // values are copied together. The copies hold their own references until this function is left.
  CRefCopies copies(argc, args);
  // The invoke hook has precedence; a native function is called from here only when no hook is
  // installed.
  if (FunctionCall_Hooks.invoke != nullptr) {
    FunctionCall_Hooks.invoke(self, other, result, method, argc, copies.Values());
  } else if (method->m_native != nullptr) {
    GCOwnerStack_Push(Script_Object(self));
    NativeFunction_CallNoted(method->m_native, result, self, other, argc, copies.Values());
    GCOwnerStack_Pop(1);
  }
  return result;
}

// ---- making callables and structs ------------------------------------------------

RValue* RValue_MakeMethod(RValue* v, ScriptFunction function, CInstance* boundSelf) {
  // The new object becomes v's value at once, before its fields are filled in, and v is what every
  // later return hands back.
  auto* method = new CScriptRef(ScriptSlotHint);
  RValue_InitObject(v, method);
  if (boundSelf != nullptr) {
    RValue_InitObject(&method->m_boundSelf, Script_Object(boundSelf));
    // The barrier tells the collector that the method now refers to another object; the static
    // struct stored further down needs the same.
    GC_WriteBarrier(method, Script_Object(boundSelf));
  }
  method->m_function = function;
  const int32_t index = Script_Hooks.indexByFunction ? Script_Hooks.indexByFunction(function) : -1;
  // A function that the script table does not know still gives a usable method, just without the
  // constructor flag and static struct.
  if (index < 0) return v;
  const uint32_t codeWord = Script_Hooks.codeWord ? Script_Hooks.codeWord(index) : 0;
  // The top bit of the code word marks a constructor: 0x80000003 sets the flag, 0x00000003 does
  // not.
  if ((codeWord & 0x80000000u) != 0) method->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
  ZqrObjectBase** slot = Script_Hooks.staticStructSlot ? Script_Hooks.staticStructSlot(index) : nullptr;
  if (slot == nullptr) return v;
  // An empty slot is filled once and then shared by every method value made for this script, so
  // static members are common to them all.
  if (*slot == nullptr) {
    *slot = MethodObject_Create();
    (*slot)->m_className = Script_Hooks.name ? Script_Hooks.name(index) : nullptr;
  }
  method->m_staticStruct = *slot;
  GC_WriteBarrier(method, *slot);
  return v;
}

RValue* RValue_NewStruct(RValue* v) {
  return RValue_InitObject(v, ZqrObjectBase_NewPooled(ScriptSlotHint, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
}

RValue* RValue_NewMethodObject(RValue* v) { return RValue_InitObject(v, new CScriptRef(ScriptSlotHint)); }

// Creates the object behind a static struct. Both callers here keep it in a bare slot pointer,
// which is why it is also added to the global container.
ZqrObjectBase* MethodObject_Create() {
  ZqrObjectBase* object = ZqrObjectBase_NewPooled(ScriptSlotHint, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  object->m_className = "[[Method]]";
  object->SetPrototype(ObjectPrototype);
  object->m_getOwnProperty = ObjectBase_Hooks.getOwnProperty;
  GlobalContainer_Add(object);
  return object;
}

// Looks in the cache, then in the slot of the script table, then in that of the code entries. Id
// 100,007 becomes index 7, which is the key in all three.
ZqrObjectBase* Function_GetStaticStruct(int32_t functionId) {
  if (functionId < FUNCTION_ID_SCRIPT_BASE) return nullptr;
  const int32_t index = functionId - FUNCTION_ID_SCRIPT_BASE;
  if (g_staticStructs == nullptr) g_staticStructs = new OpenHashMap(HashMapKeys::Int, 8);
  // A null from the map can only mean a miss, because no null struct is ever inserted.
  if (void* cached = IntHashMap_Find(g_staticStructs, index)) return static_cast<ZqrObjectBase*>(cached);
  ZqrObjectBase** slot = nullptr;
  if (Script_Hooks.staticStructSlot != nullptr && ScriptTable_Exists(functionId)) {
    slot = Script_Hooks.staticStructSlot(index);
  }
  if (slot == nullptr && Script_Hooks.codeStaticStructSlot != nullptr) {
    slot = Script_Hooks.codeStaticStructSlot(index);
  }
  // A failed lookup is not cached, so a script or code entry that appears later will still be
  // found.
  if (slot == nullptr) return nullptr;
  // RValue_MakeMethod may have filled the slot already; reusing its struct keeps one static struct
  // per script.
  if (*slot == nullptr) *slot = MethodObject_Create();
  IntHashMap_Insert(g_staticStructs, index, *slot);
  return *slot;
}

// Drops only the map. The slots keep their structs, so the next Function_GetStaticStruct finds the
// same object again through its slot and caches it anew.
void Function_ResetStaticStructs() {
  delete g_staticStructs;
  g_staticStructs = nullptr;
}

// A construction sets the count to 1 and this call takes it back to 0, so a direct constructor
// call made inside the constructor's body finds 0 and raises.
void Constructor_Begin(CInstance* self, ZqrObjectBase* staticStruct) {
  // Never below zero: a caught direct call must not hide the next one.
  if (PendingNewCount <= 0) {
    PendingNewCount = 0;
    Error_Raise("calling a constructor directly - constructors should only be called using new\n");
    return;
  }
  --PendingNewCount;
  // The prototype is set on entry, so static members can be reached while the constructor body
  // runs.
  if (ZqrObjectBase* object = Script_Object(self)) object->SetPrototype(staticStruct);
}

// ---- variables of other instances ---------------------------------------------------

bool Variable_GetOnIdChecked(int32_t target, int32_t id, int32_t arrayIndex, RValue* out) {
  // Cleared before the read because the flag picks the message afterwards; one left over from an
  // earlier read would report a wrong index error.
  ArrayIndexError.flag = 0;
  if (Variable_GetOnId(target, id, arrayIndex, out, false, false)) return true;
  // VariableNotFound counts only when no index error was flagged. The order of the tests therefore
  // separates a missing instance, another failed read and an index out of range.
  if (ArrayIndexError.flag == 0 && VariableNotFound) {
    const char* name = Variable_Hooks.objectName ? Variable_Hooks.objectName(target) : nullptr;
    Error_Raise("Unable to find any instance for object index '%d' name '%s'", target, name ? name : "<undefined>");
  } else if (ArrayIndexError.flag == 0) {
    int32_t shown = target;
    // Puts the running instance's id in the message in place of the self marker, when the hook can
    // supply it.
    if (target == TARGET_SELF && Variable_Hooks.runningSelfId != nullptr) shown = Variable_Hooks.runningSelfId();
    Error_Raise("Variable Get %d (%d, %d)", shown, id, arrayIndex);
  } else {
    Error_Raise("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", ArrayIndexError.index,
                ArrayIndexError.length, target, id, id, arrayIndex);
  }
  return false;
}

// Only the path through Variable_GetOnIdChecked reports a failure as a script error. Direct reads
// and unsupported kinds just return false, so the caller must test the result before using out.
bool Variable_GetOnValueSelfOther(const RValue* value, int32_t id, int32_t arrayIndex, RValue* out,
                                  CInstance* self, CInstance* other) {
  switch (RValue_Kind(value)) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL: case VALUE_REF: {
      int32_t target = RValue_GetInt32(value);
      // Only the two markers name an object here; other numbers, and a marker whose object is
      // null, go on to the checked read unchanged.
      ZqrObjectBase* designated = target == TARGET_OTHER ? Script_Object(other)
                                  : target == TARGET_SELF ? Script_Object(self)
                                                          : nullptr;
      if (designated != nullptr && designated->m_kind == OBJECT_KIND_INSTANCE && Variable_Hooks.instanceId != nullptr) {
        // A real instance is read through its id, so a failed read gets the same messages as one
        // by number: -2 with an other whose id is 100,012 reads target 100,012.
        target = Variable_Hooks.instanceId(designated);
      } else if (designated != nullptr) {
        // A struct has no instance id, and without instance ids self and
        // other are read directly.
        return Variable_GetOnObject(designated, id, arrayIndex, out, false, false);
      }
      return Variable_GetOnIdChecked(target, id, arrayIndex, out);
    }
    case VALUE_OBJECT:
      if (value->obj == nullptr) return false;
      return Variable_GetOnObject(value->obj, id, arrayIndex, out, false, false);
    default:
      return false;
  }
}

// ---- memory ------------------------------------------------------------------------

void* Code_AllocBlock(size_t size) { return MemoryManager_Allocate(size, __FILE__, __LINE__, true); }

// The block may move, so the old pointer must be replaced by the returned one.
void* Code_ReallocBlock(void* block, size_t size) {
  return MemoryManager_Reallocate(block, size, __FILE__, __LINE__);
}

char* String_Duplicate(const char* text) {
  return text == nullptr ? nullptr : MemoryManager_DuplicateString(text);
}

// Takes back the blocks of CArgBlock, ScriptArgs_CopyIn and Extension_CallFunction. The memory
// manager must have allocated the block; objects made with new do not belong here.
void Code_FreeBlock(void* block) { MemoryManager_Release(block); }
