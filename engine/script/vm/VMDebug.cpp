// Breakpoint stops, line stepping and the periodic tick of the debugging
// loop. Invariant: the instruction under a breakpoint word is run from the
// code itself once the saved words are back, so a stop never changes what
// the program does; the last stop (source, line, depth) is what the step
// modes compare against.
#include "engine/script/vm/VMDebug.h"

#include <climits>
#include <string>

#include "engine/platform/Clock.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/vm/Bytecode.h"
#include "engine/script/vm/SourceLines.h"
#include "engine/script/vm/VMBreakpoints.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/script/vm/VMHandlers.h"
#include "engine/script/vm/VMValueStack.h"

VMDebugHooks VMDebug_Hooks = {};
int32_t VM_StepMode = -1;
bool VM_BreakRequested = false;

namespace {

const char* g_lastStopSource = nullptr;
int32_t g_lastStopLine = -1;
int32_t g_lastStopDepth = INT_MAX;

// The depth of the running code over every context: each context's calls
// plus its own outermost one.
int32_t SteppingDepth() {
  int32_t depth = 0;
  for (const VMContext* c = VM_CurrentContext; c; c = c->outer) depth += c->callDepth + 1;
  return depth;
}

// The source line of the instruction being run, or -1 without one.
int32_t CurrentLine(const VMContext* ctx) {
  return DebugPositions_Line(ctx->debugPositions, ctx->source, ctx->instructionOffset);
}

void RecordStop(const VMContext* ctx) {
  g_lastStopSource = ctx->source;
  g_lastStopLine = CurrentLine(ctx);
  g_lastStopDepth = SteppingDepth();
}

bool StepStops(const VMContext* ctx) {
  if (VM_BreakRequested) return true;
  if (VM_StepMode < 0) return false;
  const int32_t line = CurrentLine(ctx);
  if (line < 0) return false;
  if (ctx->source == g_lastStopSource && line == g_lastStopLine) return false;
  if (VM_StepMode == 0) return true;
  if (SteppingDepth() > g_lastStopDepth) return false;
  if (VM_StepMode == 1) return true;
  return ctx->source != g_lastStopSource;
}

}  // namespace

void VM_ResetStepping() {
  g_lastStopSource = nullptr;
  g_lastStopLine = -1;
  g_lastStopDepth = INT_MAX;
}

int32_t Debug_PickedInstance = -1;

namespace {

bool g_pickFlagWasSet = false;

struct PickSearch {
  float x;
  float y;
  int32_t id;
};

bool VisitPickCandidate(CInstance* instance, void* cookie) {
  auto* search = static_cast<PickSearch*>(cookie);
  if (VMDebug_Hooks.instanceActive && !VMDebug_Hooks.instanceActive(instance)) return true;
  if (!VMDebug_Hooks.collisionPoint || !VMDebug_Hooks.collisionPoint(instance, search->x, search->y)) return true;
  search->id = VMDebug_Hooks.instanceId ? VMDebug_Hooks.instanceId(instance) : -1;
  return false;
}

}  // namespace

void Debug_PickInstance() {
  const bool set = VMDebug_Hooks.pickFlag && VMDebug_Hooks.pickFlag();
  const bool turnedOn = set && !g_pickFlagWasSet;
  g_pickFlagWasSet = set;
  if (!turnedOn) return;
  PickSearch search{0.0f, 0.0f, -1};
  if (VMDebug_Hooks.mouseToRoom && VMDebug_Hooks.mouseToRoom(&search.x, &search.y) && VMDebug_Hooks.roomInstances)
    VMDebug_Hooks.roomInstances(&VisitPickCandidate, &search);
  Debug_PickedInstance = search.id;
}

bool VM_DebugServerExists() { return VMDebug_Hooks.serverExists && VMDebug_Hooks.serverExists(); }

bool VM_DebugBeforeInstruction(VMContext* ctx) {
  if (VM_DebugServerExists()) {
    ++VM_DebugInstructionCount;
    if (VM_DebugInstructionCount % VM_DEBUG_TICK_INSTRUCTIONS == 0 && VMDebug_Hooks.periodicServiceEnabled &&
        VMDebug_Hooks.periodicServiceEnabled() && VMDebug_Hooks.tick) {
      const int64_t last = VMDebug_Hooks.lastServiceMicros ? VMDebug_Hooks.lastServiceMicros() : 0;
      if (Platform_ClockNow() - last > VM_DEBUG_TICK_MICROS) VMDebug_Hooks.tick();
    }
  }
  if (!StepStops(ctx)) return false;
  VM_BreakRequested = false;
  VM_StepMode = -1;
  return true;
}

bool VM_BreakpointConditionHolds(const uint8_t* code, uint32_t size, VMContext* ctx) {
  // The condition arrives from the debugger link: it runs only verified.
  VMBuffer* buffer = VMBuffer_Create("breakpoint condition", code, size, 0, 0, false);
  std::string refusal;
  if (!VMBuffer_Verify(buffer, VMVerify_CurrentLimits(), &refusal)) {
    VMBuffer_Delete(buffer);
    return true;
  }
  CCode condition(0, 0);
  condition.m_bytecode = buffer;
  condition.m_name = "breakpoint condition";
  const bool suppressed = VM_ErrorsSuppressed;
  const bool evaluationError = VM_EvaluationError;
  VM_ErrorsSuppressed = true;
  VM_EvaluationError = false;
  RValue result{};
  RValue_InitUndefined(&result);
  bool failed = false;
  try {
    VM_Execute(&condition, ctx->self, ctx->other, &result, nullptr, 0, nullptr);
  } catch (...) {
    failed = true;
  }
  failed = failed || VM_EvaluationError;
  VM_ErrorsSuppressed = suppressed;
  VM_EvaluationError = evaluationError;
  VM_CurrentContext = ctx;
  const uint32_t kind = RValue_Kind(&result);
  const bool above = (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) &&
                     RValue_GetReal(&result) > 0.5;
  RValue_Free(&result);
  return failed || above;
}

uint8_t* VM_DoBreakpoint(uint32_t, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  uint8_t* at = const_cast<uint8_t*>(ctx->codeBytes) + ctx->instructionOffset;
  const int32_t slot = Breakpoints_Find(at);
  bool stop = true;
  if (slot >= 0) {
    const VMBreakpoint* breakpoint = Breakpoints_Slot(slot);
    if (breakpoint->condition) {
      stop = VMDebug_Hooks.conditionHolds
                 ? VMDebug_Hooks.conditionHolds(breakpoint->condition, breakpoint->conditionSize, ctx)
                 : VM_BreakpointConditionHolds(breakpoint->condition, breakpoint->conditionSize, ctx);
      VM_CurrentContext = ctx;
    }
  }
  if (stop) {
    if (VMDebug_Hooks.markStop) VMDebug_Hooks.markStop();
    RecordStop(ctx);
  }
  Breakpoints_RestoreCode();
  // Armed again however the instruction ends (a script error included).
  struct CArmOnExit {
    ~CArmOnExit() { Breakpoints_Arm(); }
  } armOnExit;
  if (stop && VMDebug_Hooks.pause && VM_DebugServerExists()) VMDebug_Hooks.pause(ctx);
  VM_CurrentContext = ctx;
  // The instruction now at the position runs in place of the stop.
  const uint32_t word = VMStack_Read<uint32_t>(at);
  uint8_t* top = sp;
  if (VM_Opcode(word) == VMOP_BREAK && VM_Field(word) == 0) {
    // Still a breakpoint word (no saved word behind it): nothing to run.
  } else {
    const uint32_t next = ctx->instructionOffset + VM_InstructionSize(word);
    ctx->pc = next;
    ctx->nextIndex = next <= ctx->codeSize ? ctx->indexTable[next / 4] : ctx->nextIndex;
    top = VM_GenericHandler(VM_Slot(word))(word, sp, VM_HasOperand(word) ? at + 4 : nullptr, ctx);
    VM_CurrentContext = ctx;
  }
  return top;
}
