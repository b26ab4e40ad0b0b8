// The interpreter's fault path and its handler table. Invariant: a fault
// either ends the process or, while suppressed, leaves the context's program
// counter at the end of its code, so the loop stops before another word.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/platform/Console.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/vm/Bytecode.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMContext.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/script/vm/VMHandlers.h"
#include "engine/script/vm/VMStackRoots.h"
#include "engine/value/GC.h"

// Reports interpreter faults through one shared text buffer and maps opcode slots to handlers.
// Handlers call the frame check before popping, and it reports through VM_Error. The suppression
// and error flags let a caller such as the breakpoint condition run code and learn afterwards that
// it failed.
bool VM_ErrorsSuppressed = false;
bool VM_EvaluationError = false;
VMHooks VM_Hooks = {};

namespace {

char g_lastVMError[1024] = "";

}  // namespace

void VM_Error(VMContext* ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_lastVMError, sizeof g_lastVMError, format, args);
  va_end(args);
  // Set before the suppression test, so a caller that silenced errors can still detect the fault.
  VM_EvaluationError = true;
  if (VM_ErrorsSuppressed) {
    if (ctx) {
      ctx->pc = ctx->codeSize;
      // With depth 0 the run loop breaks at the end of the code instead of popping a frame and
      // resuming the caller.
      ctx->callDepth = 0;
      ctx->faulted = true;
    }
    return;
  }
  if (VM_Hooks.fatalError) {
    VM_Hooks.fatalError(g_lastVMError);
    return;
  }
  Platform_ConsoleWrite(PlatformConsole::Error, g_lastVMError);
  Platform_ConsoleWrite(PlatformConsole::Error, "\n");
  std::exit(-1);
}

// Popping moves sp up towards the frame: with sp 8 bytes below it, 8 bytes pass and 16 fault. On
// true the handler must return without reading the items.
bool VM_PopsPastFrame(VMContext* ctx, const uint8_t* sp, uint32_t bytes, const char* handler) {
  if (!ctx->frame || sp + bytes <= ctx->frame) return false;
  VM_Error(ctx, "%s :: popping below the frame", handler);
  return true;
}

const char* VM_LastErrorText() { return g_lastVMError; }

void VM_InstallHooks() {
  CCode_DeleteBuffer = VMBuffer_Delete;
  GC_Hooks.pushScriptRoots = VM_PushStackRoots;
  VM_InstallExecution();
}

VMHandler VM_GenericHandler(uint32_t slot) {
  static const VMHandler kHandlers[32] = {
      DoPush,        DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushI, DoPop,  DoDup,     DoConv,
      DoMul,         DoDiv,       DoRem,        DoMod,         DoAdd,   DoSub,  DoAnd,     DoOr,
      DoXor,         DoNeg,       DoNot,        DoShl,         DoShr,   DoSet,  DoBranch,  DoBranchTrue,
      DoBranchFalse, DoCall,      DoPushEnv,    DoPopEnv,      DoRet,   DoExit, DoPopNull, DoPopNull,
  };
  // The mask keeps the index within 0 to 31, so slot 33 would select entry 1.
  return kHandlers[slot & 0x1F];
}
