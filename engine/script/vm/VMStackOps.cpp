// Pushes of constants, popz, dup, the calls by function id and the
// variable pushes and pops of the common scopes. Invariant: a call's n
// arguments are replaced by exactly one 16-byte result, also when the
// callee is missing or has no bytecode; a failed variable access stops with
// a fault and leaves the stack as it was.
#include <cstring>

#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/RuntimeOps.h"
#include "engine/script/StackTrace.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/script/vm/VMHandlers.h"
#include "engine/script/vm/VMValueStack.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Struct.h"
#include "engine/value/ValueScopes.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

namespace {

RValue UndefinedValue() {
  RValue v{};
  v.flags = 0;
  RValue_InitUndefined(&v);
  return v;
}

// Replaces a call's n arguments at sp by its result.
uint8_t* ReplaceArguments(uint8_t* sp, int32_t n, const RValue& result) {
  for (int32_t i = 0; i < n; ++i) VMStack_ReleaseItem(VMTYPE_VALUE, sp + size_t(i) * 16);
  uint8_t* top = sp + size_t(n) * 16 - 16;
  VMStack_Write(top, result);
  return top;
}

// A call's arguments as an aligned array: in place when sp allows it, else
// a copy (written back after the call, so argument writes are kept).
class CCallArguments {
 public:
  CCallArguments(uint8_t* sp, int32_t n) : m_sp(sp), m_n(n) {
    if (reinterpret_cast<uintptr_t>(sp) % alignof(RValue) == 0 || n == 0) {
      m_values = reinterpret_cast<RValue*>(sp);
    } else {
      m_copy = new RValue[size_t(n)];
      std::memcpy(static_cast<void*>(m_copy), sp, size_t(n) * 16);
      m_values = m_copy;
    }
  }
  ~CCallArguments() {
    if (!m_copy) return;
    std::memcpy(m_sp, static_cast<const void*>(m_copy), size_t(m_n) * 16);
    delete[] m_copy;
  }
  CCallArguments(const CCallArguments&) = delete;
  CCallArguments& operator=(const CCallArguments&) = delete;
  RValue* Values() const { return m_values; }

 private:
  uint8_t* m_sp;
  int32_t m_n;
  RValue* m_values = nullptr;
  RValue* m_copy = nullptr;
};

// A stack-trace frame for a built-in call, popped also when it unwinds.
class CBuiltinTraceFrame {
 public:
  explicit CBuiltinTraceFrame(const char* name) { StackTrace_Push(&m_frame, name, -1); }
  ~CBuiltinTraceFrame() { StackTrace_Pop(&m_frame); }
  CBuiltinTraceFrame(const CBuiltinTraceFrame&) = delete;
  CBuiltinTraceFrame& operator=(const CBuiltinTraceFrame&) = delete;

 private:
  StackTraceFrame m_frame{};
};

// A profiler node for a built-in call while profiling is on, closed also
// when the call unwinds.
class CBuiltinProfileNode {
 public:
  explicit CBuiltinProfileNode(int32_t id)
      : m_open(VM_Hooks.profiling && VM_Hooks.profiling() && VM_Hooks.profileBegin && VM_Hooks.profileEnd) {
    if (m_open) VM_Hooks.profileBegin(0, id);
  }
  ~CBuiltinProfileNode() {
    if (m_open) VM_Hooks.profileEnd();
  }
  CBuiltinProfileNode(const CBuiltinProfileNode&) = delete;
  CBuiltinProfileNode& operator=(const CBuiltinProfileNode&) = delete;

 private:
  bool m_open;
};

// Puts the caller's context back when a native call leaves, also by a
// raise: code the callee ran may have left another one current.
class CCallContextRestore {
 public:
  explicit CCallContextRestore(VMContext* ctx) : m_ctx(ctx) {}
  ~CCallContextRestore() { VM_CurrentContext = m_ctx; }
  CCallContextRestore(const CCallContextRestore&) = delete;
  CCallContextRestore& operator=(const CCallContextRestore&) = delete;

 private:
  VMContext* m_ctx;
};

// One owner-stack entry for what a native callee makes, popped when the
// call leaves however it leaves.
class CCalleeOwnerEntry {
 public:
  explicit CCalleeOwnerEntry(bool push) : m_pushed(push) {
    if (m_pushed) GCOwnerStack_Push(nullptr);
  }
  ~CCalleeOwnerEntry() {
    if (m_pushed) GCOwnerStack_Pop(1);
  }
  CCalleeOwnerEntry(const CCalleeOwnerEntry&) = delete;
  CCalleeOwnerEntry& operator=(const CCalleeOwnerEntry&) = delete;

 private:
  bool m_pushed;
};

// The lowest stack address a callee's padded arguments reach, known to the
// stack scan only while the call runs.
class CLowWaterMark {
 public:
  CLowWaterMark(VMContext* ctx, uint8_t* low) : m_ctx(ctx) { m_ctx->lowWater = low; }
  ~CLowWaterMark() { m_ctx->lowWater = nullptr; }
  CLowWaterMark(const CLowWaterMark&) = delete;
  CLowWaterMark& operator=(const CLowWaterMark&) = delete;

 private:
  VMContext* m_ctx;
};

int32_t OperandId(const uint8_t* operand) { return VMStack_Read<int32_t>(operand); }

uint8_t* CallBuiltinById(int32_t id, int32_t n, uint8_t* sp, VMContext* ctx, bool ownerEntry) {
  if (n < 0 || VM_PopsPastFrame(ctx, sp, uint32_t(n) * 16, "DoCall")) return sp;
  const BuiltinFunction* entry = BuiltinFunction_Entry(id);
  if (!entry) {
    VM_Error(ctx, "DoCall :: built-in function %d does not exist", id);
    return sp;
  }
  CHeldValue result;
  {
    CCallArguments args(sp, n);
    CBuiltinTraceFrame trace(BuiltinFunction_Name(entry));
    CBuiltinProfileNode profile(id);
    CCallContextRestore context(ctx);
    CCalleeOwnerEntry owner(ownerEntry);
    BuiltinFunction_Invoke(id, &result.v, ctx->self, ctx->other, n, args.Values());
  }
  return ReplaceArguments(sp, n, result.Release());
}

uint8_t* CallExtensionById(int32_t index, int32_t n, uint8_t* sp, VMContext* ctx) {
  if (n < 0 || VM_PopsPastFrame(ctx, sp, uint32_t(n) * 16, "DoCall")) return sp;
  RValue result = UndefinedValue();
  if (CodeExecution_Hooks.extensionCall) {
    CCallArguments args(sp, n);
    CodeExecution_Hooks.extensionCall(index, ctx->self, ctx->other, &result, n, args.Values());
  }
  VM_CurrentContext = ctx;
  return ReplaceArguments(sp, n, result);
}

// ---- callv --------------------------------------------------------------------------

bool IsNumberKind(uint32_t kind) {
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// The callee's self chosen by the value below the function: an object
// itself, a reference or instance id resolved, another number the current
// self, anything else none.
CInstance* CallvSelf(const RValue& selector, VMContext* ctx) {
  const uint32_t kind = RValue_Kind(&selector);
  if (kind == VALUE_OBJECT) return Script_Instance(selector.obj);
  if (kind == VALUE_REF) {
    return Script_Instance(
        Instance_ResolveId(Script_Object(ctx->self), Script_Object(ctx->other), int32_t(selector.i64 & 0xFFFFFFFF)));
  }
  if (IsNumberKind(kind)) {
    const int32_t id = ZqrGI32(&selector, 0);
    if (id >= INSTANCE_ID_BASE)
      return Script_Instance(Instance_ResolveId(Script_Object(ctx->self), Script_Object(ctx->other), id));
    return ctx->self;
  }
  return nullptr;
}

int32_t BoundArgsVariableId() {
  static VariableIdCache cache;
  return Variable_CachedIdForName(&cache, "[[BoundArgs]]");
}

// Lays the call's arguments out anew so that they end where the stacked
// ones ended: the bound ones first (copied with a reference), then the
// stacked ones, then undefined up to `length`. Returns the new stack
// pointer; *count receives the argument count.
uint8_t* LayOutCallvArguments(CScriptRef* function, bool bound, int32_t n, uint8_t* sp, VMContext* ctx,
                              int32_t* count) {
  const CountedArray* extra = nullptr;
  if (bound) {
    const RValue* held = function->FindOwnVariable(BoundArgsVariableId());
    if (held && RValue_Kind(held) == VALUE_ARRAY && held->arr && held->arr->length > 0) extra = held->arr;
  }
  const int32_t b = extra ? extra->length : 0;
  int32_t total = b + n;
  const RValue* length = function->FindOwnVariable(Variable_LengthId());
  if (length && IsNumberKind(RValue_Kind(length))) {
    const int32_t declared = ZqrGI32(length, 0);
    if (declared > total && declared <= 0x1FFF) total = declared;
  }
  const size_t stacked = 32 + size_t(n) * 16;  // function, self value and arguments
  while (size_t(sp - ctx->stackBlock) + stacked < size_t(total) * 16 + VM_STACK_HEADROOM) sp = VM_GrowStack(ctx, sp);
  uint8_t* end = sp + stacked;
  uint8_t* args = end - size_t(total) * 16;
  std::memmove(args + size_t(b) * 16, sp + 32, size_t(n) * 16);
  for (int32_t i = 0; i < b; ++i) {
    RValue copy{};
    RValue_CopyConstruct(&copy, &extra->items[i]);
    VMStack_Write(args + size_t(i) * 16, copy);
  }
  for (int32_t i = b + n; i < total; ++i) VMStack_Write(args + size_t(i) * 16, UndefinedValue());
  *count = total;
  return args;
}

uint8_t* CallvFunctionObject(CScriptRef* function, const RValue& selector, int32_t n, uint8_t* sp, VMContext* ctx) {
  const bool bound = RValue_Kind(&function->m_boundSelf) == VALUE_OBJECT && function->m_boundSelf.obj;
  CInstance* self = bound ? Script_Instance(function->m_boundSelf.obj) : CallvSelf(selector, ctx);
  CInstance* other = ctx->other;
  if (function->m_script) {
    CCode* code = Script_GetCode(function->m_script);
    if (!code || !code->m_bytecode) {
      // Nothing to run: undefined in place of the call.
      for (int32_t i = 0; i < n + 2; ++i) VMStack_ReleaseItem(VMTYPE_VALUE, sp + size_t(i) * 16);
      uint8_t* top = sp + 32 + size_t(n) * 16 - 16;
      VMStack_Write(top, UndefinedValue());
      return top;
    }
    const int32_t flags = (code->m_bytecode->argumentField >> 13) & 7;
    ZqrObjectBase* locals = nullptr;
    if (!(flags & 4)) {
      locals = VM_CreateLocals(code->m_bytecode->localsCount);
      if (locals && RValue_Kind(&function->m_firstValue) == VALUE_OBJECT && function->m_firstValue.obj &&
          RuntimeOps_Hooks.setOuterScope)
        RuntimeOps_Hooks.setOuterScope(locals, function->m_firstValue.obj);
    }
    int32_t count = 0;
    uint8_t* args = LayOutCallvArguments(function, bound, n, sp, ctx, &count);
    if ((flags & 1) && locals) {
      // Code that reads its arguments as an object gets one over the
      // laid-out values, in slot 0 of its locals, as a function object
      // invoked from outside does.
      RValue argumentsObject = UndefinedValue();
      const CCallArguments values(args, count);
      JS_NewArguments(&argumentsObject, function, count, values.Values(), false);
      if (RValue_Kind(&argumentsObject) == VALUE_OBJECT) VM_SetArgumentsObject(locals, argumentsObject.obj);
      RValue_Free(&argumentsObject);
    }
    const int32_t depth = ctx->callDepth;
    uint8_t* top = VM_CallCode(code, function->m_script->m_codeWord, count, args, ctx, locals);
    if (ctx->callDepth == depth) return top;  // refused: the fault stopped the code
    if (!(flags & 4)) ctx->localsSupplied = (flags & 2) ? 1 : 0;
    ctx->self = self;
    ctx->other = other;
    ArrayOwnerContext = self;
    return top;
  }
  if (function->m_native) {
    int32_t count = 0;
    uint8_t* args = LayOutCallvArguments(function, bound, n, sp, ctx, &count);
    CHeldValue result;
    {
      CCallArguments values(args, count);
      CBuiltinTraceFrame trace(function->m_name ? function->m_name : "");
      CCallContextRestore context(ctx);
      CCalleeOwnerEntry owner(true);
      CLowWaterMark lowWater(ctx, args);  // padded arguments may reach below sp
      function->m_native(&result.v, self, other, count, values.Values());
    }
    return ReplaceArguments(args, count, result.Release());
  }
  Error_Raise("Invalid callv target #1");
  return sp;
}

// callv: the function value on top, the value choosing self below it, then
// the n arguments.
uint8_t* CallValue(int32_t n, uint8_t* sp, VMContext* ctx) {
  if (n < 0 || VM_PopsPastFrame(ctx, sp, 32 + uint32_t(n) * 16, "DoCallV")) return sp;
  RValue function = VMStack_Read<RValue>(sp);
  const RValue selector = VMStack_Read<RValue>(sp + 16);
  const uint32_t kind = RValue_Kind(&function);
  if (IsNumberKind(kind) || (kind == VALUE_REF && RValue_RefType(&function) == REFTYPE_SCRIPT)) {
    const int32_t id = kind == VALUE_REF ? int32_t(function.i64 & 0xFFFFFFFF) : ZqrGI32(&function, 0);
    bool valid = id >= 0 && id < BuiltinFunction_Count();
    if (!valid && id >= VM_SCRIPT_ID_BASE) {
      CCode* code = nullptr;
      uint32_t codeWord = 0;
      const int32_t index = id - VM_SCRIPT_ID_BASE;
      valid = VM_Hooks.scriptCode ? VM_Hooks.scriptCode(index, &code, &codeWord) : Script_Get(index) != nullptr;
    }
    if (!valid) {
      Error_Raise("attempting to call invalid function with script index %d", id);
      return sp;
    }
    if (id >= VM_SCRIPT_ID_BASE) {
      // The unbound method of a script would run the script's own code with
      // the chosen self: run it directly (an interpreted script has no
      // compiled function for a method object to hold).
      CInstance* self = CallvSelf(selector, ctx);
      CInstance* other = ctx->other;
      VMStack_ReleaseItem(VMTYPE_VALUE, sp);
      VMStack_ReleaseItem(VMTYPE_VALUE, sp + 16);
      const int32_t depth = ctx->callDepth;
      uint8_t* top = VM_CallScript(id - VM_SCRIPT_ID_BASE, n, sp + 32, ctx, nullptr);
      if (ctx->callDepth != depth) {
        ctx->self = self;
        ctx->other = other;
        ArrayOwnerContext = self;
      }
      return top;
    }
    RValue made = UndefinedValue();
    RValue methodArgs[2];
    methodArgs[0] = UndefinedValue();
    methodArgs[1].flags = 0;
    RValue_InitReal(&methodArgs[1], double(id));
    const int32_t methodIndex = BuiltinFunction_IndexOf("method");
    if (methodIndex < 0) {
      Error_Raise("%s is not available in this build", "method");
      return sp;
    }
    BuiltinFunction_Invoke(methodIndex, &made, ctx->self, ctx->other, 2, methodArgs);
    VMStack_ReleaseItem(VMTYPE_VALUE, sp);
    VMStack_Write(sp, made);
    function = made;
  }
  if (RValue_Kind(&function) == VALUE_OBJECT && function.obj && function.obj->m_kind == OBJECT_KIND_METHOD) {
    auto* callee = static_cast<CScriptRef*>(function.obj);
    // The function value and the self value leave the stack; a reference
    // keeps the function alive through the call.
    GCOwnerStack_Push(callee);
    struct PopOwner {
      ~PopOwner() { GCOwnerStack_Pop(1); }
    } popOwner;
    RValue held{};
    RValue_CopyConstruct(&held, &function);
    struct ReleaseHeld {
      RValue* v;
      ~ReleaseHeld() { RValue_Free(v); }
    } releaseHeld{&held};
    VMStack_ReleaseItem(VMTYPE_VALUE, sp);
    VMStack_ReleaseItem(VMTYPE_VALUE, sp + 16);
    return CallvFunctionObject(callee, selector, n, sp, ctx);
  }
  if (kind == VALUE_UNSET) {
    Exception_ThrowReferenceError("Invalid callv target");
    return sp;
  }
  if (!VM_BadRefsIgnore) {
    Error_Raise("Invalid callv target #2");
    return sp;
  }
  for (int32_t i = 0; i < n + 2; ++i) VMStack_ReleaseItem(VMTYPE_VALUE, sp + size_t(i) * 16);
  uint8_t* top = sp + 32 + size_t(n) * 16 - 16;
  VMStack_Write(top, UndefinedValue());
  return top;
}

}  // namespace

uint8_t* DoCallBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  return CallBuiltinById(OperandId(operand), VM_Field(word), sp, ctx, true);
}

uint8_t* DoCallScript(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  return VM_CallScript(OperandId(operand) - VM_SCRIPT_ID_BASE, VM_Field(word), sp, ctx, nullptr);
}

uint8_t* DoCallExtension(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  return CallExtensionById(OperandId(operand) - VM_EXTENSION_ID_BASE, VM_Field(word), sp, ctx);
}

uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  const int32_t n = VM_Field(word);
  if (VM_Type1(word) == VMTYPE_VALUE && !operand) return CallValue(n, sp, ctx);
  if (VM_Type1(word) != VMTYPE_INT32 || !operand) {
    VM_Error(ctx, "DoCall :: Execution Engine type error");
    return sp;
  }
  const int32_t id = OperandId(operand);
  if (id == VM_INDIRECT_SCRIPT_ID) {
    if (n >= 1 && VM_PopsPastFrame(ctx, sp, uint32_t(n) * 16, "DoCall")) return sp;
    if (n < 1) {
      VM_Error(ctx, "call to non-existent script\n");
      return sp;
    }
    const RValue first = VMStack_Read<RValue>(sp);
    const int32_t real = ZqrGI32(&first, 0);
    VMStack_ReleaseItem(VMTYPE_VALUE, sp);
    return VM_CallScript(real - VM_SCRIPT_ID_BASE, n - 1, sp + 16, ctx, nullptr);
  }
  if (id >= VM_EXTENSION_ID_BASE) return CallExtensionById(id - VM_EXTENSION_ID_BASE, n, sp, ctx);
  if (id >= VM_SCRIPT_ID_BASE) return VM_CallScript(id - VM_SCRIPT_ID_BASE, n, sp, ctx, nullptr);
  return CallBuiltinById(id, n, sp, ctx, false);
}

// ---- constants, popz, dup -------------------------------------------------------------

uint8_t* DoPushI(uint32_t word, uint8_t* sp, const uint8_t*, VMContext*) {
  sp -= 4;
  VMStack_Write(sp, int32_t(VM_Field(word)));
  return sp;
}

uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  if (!operand && VM_Type1(word) != VMTYPE_VALUE && VM_Type1(word) < 8) {
    // pushv names a variable; a constant needs the operand it lacks.
    VM_Error(ctx, "pushv :: type %u without an operand", VM_Type1(word));
    return sp;
  }
  switch (VM_Type1(word)) {
    case VMTYPE_DOUBLE:
    case VMTYPE_INT64:
      sp -= 8;
      std::memcpy(sp, operand, 8);
      return sp;
    case VMTYPE_FLOAT:
    case VMTYPE_INT32:
    case VMTYPE_BOOL:
      sp -= 4;
      std::memcpy(sp, operand, 4);
      return sp;
    case VMTYPE_STRING:
    case VMTYPE_DEBUG_STRING: {
      const uint32_t index = VMStack_Read<uint32_t>(operand);
      const char* text = nullptr;
      if (VM_Type1(word) == VMTYPE_STRING)
        text = GameData_String(index);
      else if (VM_Hooks.debugString && VM_Hooks.debugStringCount && int64_t(index) < VM_Hooks.debugStringCount())
        text = VM_Hooks.debugString(int32_t(index));
      sp -= 8;
      VMStack_Write(sp, text ? CountedString_New(text, std::strlen(text)) : static_cast<CountedString*>(nullptr));
      return sp;
    }
    case VMTYPE_FIELD:
      sp -= 4;
      VMStack_Write(sp, int32_t(VM_Field(word)));
      return sp;
    case VMTYPE_VALUE: {
      GCOwnerStack_Push(nullptr);
      uint8_t* top = operand ? VM_PushVariable(word, sp, operand, ctx)
                             : VM_WithStackedOperand(word, sp, ctx, &VM_PushVariable, "pushv");
      GCOwnerStack_Pop(1);
      return top;
    }
    default:
      return sp;
  }
}

uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  if (VM_Opcode(word) == VMOP_BREAK) return DoBreak(word, sp, operand, ctx);
  const uint32_t type = VM_Type1(word);
  if (VM_PopsPastFrame(ctx, sp, type == VMTYPE_VALUE ? 16 : VM_StackSlotSize(type), "DoPopNull")) return sp;
  switch (VM_Type1(word)) {
    case VMTYPE_VALUE: {
      const RValue v = VMStack_Read<RValue>(sp);
      if (RValue_Kind(&v) == VALUE_UNSET) {
        VM_Error(ctx, "DoPopNull : Could not find variable");
        return sp;
      }
      VMStack_ReleaseItem(VMTYPE_VALUE, sp);
      return sp + 16;
    }
    case VMTYPE_STRING:
      VMStack_ReleaseItem(VMTYPE_STRING, sp);
      return sp + 8;
    case VMTYPE_DOUBLE:
    case VMTYPE_INT64:
      return sp + 8;
    case VMTYPE_FLOAT:
    case VMTYPE_INT32:
    case VMTYPE_BOOL:
      return sp + 4;
    default:
      return sp;
  }
}

uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  const uint32_t type = (word >> 16) & 0xFF;
  const uint32_t field = word & 0xFFFF;
  if (field & 0x8000) {
    // Swap mode: the top a units and the b units below them change places.
    if (type > VMTYPE_STRING) return sp;
    if (type != VMTYPE_INT32 && type != VMTYPE_VALUE) {
      Error_Raise("Argument type %d currently unhandled by DoDup swap mode", int32_t(type));
      return sp;
    }
    const size_t unit = type == VMTYPE_VALUE ? 16 : 4;
    const size_t a = (field & 0x7FF) * unit, b = ((field >> 11) & 0xF) * unit;
    if (sp + a + b > ctx->frame) {
      VM_Error(ctx, "DoDup :: the swap reaches above the frame");
      return sp;
    }
    uint8_t saved[0x7FF * 16];
    std::memcpy(saved, sp, a);
    std::memmove(sp, sp + a, b);
    std::memcpy(sp + b, saved, a);
    return sp;
  }
  if (type > VMTYPE_STRING) return sp;
  const size_t itemSize = type == VMTYPE_VALUE ? 16 : VM_StackSlotSize(type);
  const size_t bytes = ((field & 0x7FFF) + 1) * itemSize;
  if (sp + bytes > ctx->frame) {
    VM_Error(ctx, "DoDup :: the copy reaches above the frame");
    return sp;
  }
  if (size_t(sp - ctx->stackBlock) < bytes + VM_STACK_HEADROOM / 2) sp = VM_GrowStack(ctx, sp);
  uint8_t* top = sp - bytes;
  std::memcpy(top, sp, bytes);
  if (type == VMTYPE_VALUE) {
    for (size_t at = 0; at < bytes; at += 16) {
      RValue copy = VMStack_Read<RValue>(top + at);
      if (RValue_IsReferenceKind(copy.kind)) {
        RValue fresh{};
        RValue_CopyConstruct(&fresh, &copy);
        VMStack_Write(top + at, fresh);
      }
    }
  } else if (type == VMTYPE_STRING) {
    for (size_t at = 0; at < bytes; at += 8) {
      const CountedString* s = VMStack_Read<CountedString*>(top + at);
      VMStack_Write(top + at, s ? CountedString_New(VMStack_Text(s), VMStack_TextLength(s))
                                : static_cast<CountedString*>(nullptr));
    }
  }
  return top;
}
