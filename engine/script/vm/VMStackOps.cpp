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
#include "engine/script/StackTrace.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/script/vm/VMHandlers.h"
#include "engine/script/vm/VMValueStack.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/ObjectBase.h"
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

int32_t OperandId(const uint8_t* operand) { return VMStack_Read<int32_t>(operand); }

uint8_t* CallBuiltinById(int32_t id, int32_t n, uint8_t* sp, VMContext* ctx, bool ownerEntry) {
  const BuiltinFunction* entry = BuiltinFunction_Entry(id);
  if (!entry) {
    VM_Error(ctx, "DoCall :: built-in function %d does not exist", id);
    return sp;
  }
  RValue result = UndefinedValue();
  {
    CCallArguments args(sp, n);
    CBuiltinTraceFrame trace(BuiltinFunction_Name(entry));
    if (ownerEntry) GCOwnerStack_Push(nullptr);
    try {
      BuiltinFunction_Invoke(id, &result, ctx->self, ctx->other, n, args.Values());
    } catch (...) {
      if (ownerEntry) GCOwnerStack_Pop(1);
      RValue_Free(&result);
      VM_CurrentContext = ctx;
      throw;
    }
    if (ownerEntry) GCOwnerStack_Pop(1);
  }
  VM_CurrentContext = ctx;
  return ReplaceArguments(sp, n, result);
}

uint8_t* CallExtensionById(int32_t index, int32_t n, uint8_t* sp, VMContext* ctx) {
  RValue result = UndefinedValue();
  if (CodeExecution_Hooks.extensionCall) {
    CCallArguments args(sp, n);
    CodeExecution_Hooks.extensionCall(index, ctx->self, ctx->other, &result, n, args.Values());
  }
  VM_CurrentContext = ctx;
  return ReplaceArguments(sp, n, result);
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
  if (VM_Type1(word) != VMTYPE_INT32 || !operand) {
    VM_Error(ctx, "DoCall :: Execution Engine type error");
    return sp;
  }
  const int32_t id = OperandId(operand);
  if (id == VM_INDIRECT_SCRIPT_ID) {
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
  switch (VM_Type1(word)) {
    case VMTYPE_DOUBLE:
    case VMTYPE_INT64: sp -= 8; std::memcpy(sp, operand, 8); return sp;
    case VMTYPE_FLOAT:
    case VMTYPE_INT32:
    case VMTYPE_BOOL: sp -= 4; std::memcpy(sp, operand, 4); return sp;
    case VMTYPE_STRING:
    case VMTYPE_DEBUG_STRING: {
      const uint32_t index = VMStack_Read<uint32_t>(operand);
      const char* text = nullptr;
      if (VM_Type1(word) == VMTYPE_STRING) text = GameData_String(index);
      else if (VM_Hooks.debugString && VM_Hooks.debugStringCount && int64_t(index) < VM_Hooks.debugStringCount())
        text = VM_Hooks.debugString(int32_t(index));
      sp -= 8;
      VMStack_Write(sp, text ? CountedString_New(text, std::strlen(text)) : static_cast<CountedString*>(nullptr));
      return sp;
    }
    case VMTYPE_FIELD: sp -= 4; VMStack_Write(sp, int32_t(VM_Field(word))); return sp;
    case VMTYPE_VALUE: {
      if (!operand) {
        VM_Error(ctx, "pushv :: instruction is not available in this build");
        return sp;
      }
      GCOwnerStack_Push(nullptr);
      uint8_t* top = VM_PushVariable(word, sp, operand, ctx);
      GCOwnerStack_Pop(1);
      return top;
    }
    default: return sp;
  }
}

uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  if (VM_Opcode(word) == VMOP_BREAK) return DoBreak(word, sp, operand, ctx);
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
    case VMTYPE_STRING: VMStack_ReleaseItem(VMTYPE_STRING, sp); return sp + 8;
    case VMTYPE_DOUBLE:
    case VMTYPE_INT64: return sp + 8;
    case VMTYPE_FLOAT:
    case VMTYPE_INT32:
    case VMTYPE_BOOL: return sp + 4;
    default: return sp;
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
