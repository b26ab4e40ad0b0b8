// The script layer's side of function objects: bytecode calls (locals,
// padded arguments, the Arguments object), the Function prototype at
// script preparation, the call-stack text of Error objects, and the hook
// tables that route method calls of the compiled-script interface here.
// Invariants: a bytecode call frees its padded copy and, unless the code
// entry lets its locals outlive the call, reclaims the locals object on
// every exit.
#include <cstdio>
#include <string>

#include "engine/script/CodeExecution.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/RuntimeOps.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/StackTrace.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/GC.h"
#include "engine/value/Struct.h"
#include "engine/value/VariableNames.h"

namespace {

// Code entry flag bits of bytecode functions.
constexpr int32_t kCodeNeedsArguments = 0x1;
constexpr int32_t kCodeKeepsLocals = 0x2;

enum BytecodeMode : int32_t { kModeCall = 0, kModeGetter = 1, kModeSetter = 2 };

ZqrObjectBase* CreateLocals(int32_t slotCount) {
  if (RuntimeOps_Hooks.createLocals) return RuntimeOps_Hooks.createLocals(slotCount);
  if (slotCount <= 0) return nullptr;
  ZqrObjectBase* locals = ZqrObjectBase_NewPooled(static_cast<uint32_t>(slotCount), VALUE_UNDEFINED,
                                                  OBJECT_KIND_STRUCT, true);
  for (int32_t i = 0; i < slotCount; ++i) {
    locals->m_slots[i].i64 = 0;
    locals->m_slots[i].flags = 0;
    locals->m_slots[i].kind = VALUE_UNDEFINED;
  }
  locals->m_className = "Locals";
  return locals;
}

class CProfileScope {
 public:
  explicit CProfileScope(CCode* code) : m_code(code) {
    if (CodeExecution_Hooks.profileBegin) CodeExecution_Hooks.profileBegin(code);
  }
  ~CProfileScope() {
    if (CodeExecution_Hooks.profileEnd) CodeExecution_Hooks.profileEnd(m_code);
  }
  CProfileScope(const CProfileScope&) = delete;
  CProfileScope& operator=(const CProfileScope&) = delete;

 private:
  CCode* m_code;
};

// The locals object goes back to the pool when the call ends, unless the
// code entry says it may outlive the call.
class CLocalsScope {
 public:
  CLocalsScope(ZqrObjectBase* locals, bool keep) : m_locals(locals), m_keep(keep) {}
  ~CLocalsScope() {
    if (!m_locals || m_keep) return;
    GC_ForgetObject(m_locals);
    ZqrObjectBase_Reclaim(m_locals);
  }
  CLocalsScope(const CLocalsScope&) = delete;
  CLocalsScope& operator=(const CLocalsScope&) = delete;

 private:
  ZqrObjectBase* m_locals;
  bool m_keep;
};

void CallBytecode(CInstance* self, CInstance* other, RValue* result, CScriptRef* function, int32_t n, RValue* args,
                  int32_t mode) {
  CCode* code = Script_GetCode(function->m_script);
  if (!code || !RuntimeOps_Hooks.execute) return;
  const bool keepLocals = mode == kModeCall ? (code->m_argumentFlags & (kCodeNeedsArguments | kCodeKeepsLocals)) != 0
                                            : (code->m_argumentFlags & kCodeKeepsLocals) != 0;
  ZqrObjectBase* locals = CreateLocals(Code_LocalVariableCount());
  CLocalsScope localsScope(locals, keepLocals);
  if (locals && RuntimeOps_Hooks.setOuterScope && RValue_Kind(&function->m_firstValue) == VALUE_OBJECT &&
      function->m_firstValue.obj) {
    RuntimeOps_Hooks.setOuterScope(locals, function->m_firstValue.obj);
  }

  // Missing arguments are padded with undefined up to the declared length.
  struct Padded {
    RValue* values = nullptr;
    ~Padded() { Code_FreeBlock(values); }
  } padded;
  if (mode == kModeCall) {
    const RValue* length = function->FindOwnVariable(Variable_LengthId());
    const uint32_t k = length ? RValue_Kind(length) : VALUE_UNSET;
    const int32_t declared = (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64) ? RValue_GetInt32(length) : 0;
    if (declared > n) {
      padded.values = static_cast<RValue*>(Code_AllocBlock(sizeof(RValue) * declared));
      for (int32_t i = 0; i < declared; ++i) {
        if (i < n) {
          padded.values[i] = args[i];  // as they are: the caller keeps the references
        } else {
          padded.values[i].flags = 0;
          RValue_InitUndefined(&padded.values[i]);
        }
      }
      args = padded.values;
      n = declared;
    }
  }

  struct HeldArguments {
    RValue v = {{0}, 0, VALUE_UNDEFINED};
    ~HeldArguments() { RValue_Free(&v); }
  } arguments;
  if (code->m_argumentFlags & kCodeNeedsArguments) JS_NewArguments(&arguments.v, function, n, args, false);
  ZqrObjectBase* argumentsObject = RValue_Kind(&arguments.v) == VALUE_OBJECT ? arguments.v.obj : nullptr;

  CProfileScope profile(code);
  if (mode == kModeCall) {
    RuntimeOps_Hooks.execute(self, other, code, result, locals, n, args, argumentsObject);
    return;
  }
  const int32_t before = GCOwnerStack_Count();
  GCOwnerStack_Push(Script_Object(self));
  struct Pop {
    int32_t before;
    ~Pop() { GCOwnerStack_Pop(GCOwnerStack_Count() - before); }
  } pop{before};
  RuntimeOps_Hooks.execute(self, other, code, result, locals, mode == kModeSetter ? 1 : 0, args, argumentsObject);
}

// Method_Call's route for function objects without a compiled function.
int32_t InvokeFunctionObject(CInstance* self, CInstance* other, RValue* result, ZqrObjectBase* function, int32_t argc,
                             RValue* args) {
  return Function_Invoke(self, other, result, function, argc, args);
}

void CreateFunctionPrototype() { Function_CreatePrototype(); }

const char* CallStackText() {
  static std::string text;
  text.clear();
  StackTrace_Refresh();
  for (const StackTraceFrame* f = StackTraceTop; f != nullptr; f = f->previous) {
    if (!text.empty()) text.push_back('\n');
    text += f->name ? f->name : "";
    if (f->line >= 0) {
      char line[32];
      std::snprintf(line, sizeof line, " (line %d)", f->line);
      text += line;
    }
  }
  return text.c_str();
}

}  // namespace

void RuntimeOps_InstallHooks() {
  Struct_InstallHooks();
  FunctionCall_Hooks.callBytecode = &CallBytecode;
  FunctionCall_Hooks.invoke = &InvokeFunctionObject;
  Code_Hooks.createFunctionPrototype = &CreateFunctionPrototype;
  Function_CallStackText = &CallStackText;
}
