// The interpreter's debugging loop: breakpoint stops (with their
// conditions), line stepping and the debugger's periodic tick.
// Invariant: a stop executes the instruction it stopped at exactly once,
// with every breakpoint word taken out of the code while it runs, and the
// breakpoints armed again afterwards; the step mode and break request are
// cleared by the stop that honours them.
#pragma once

#include <cstdint>

#include "engine/script/vm/VMContext.h"
#include "engine/value/RValue.h"

class CInstance;

// The word a step stop executes in place of an instruction.
constexpr uint32_t VM_STEP_BREAK_WORD = 0xFF0F0000u;
// The tick comes every this many instructions, once this long has passed.
constexpr int64_t VM_DEBUG_TICK_INSTRUCTIONS = 20001;
constexpr int64_t VM_DEBUG_TICK_MICROS = 500000;

// The debugger's side; empty entries: no server, no service, no pause.
struct VMDebugHooks {
  // A debugger server exists: VM_Execute runs the debugging loop.
  bool (*serverExists)();
  // The debugger's periodic service is enabled.
  bool (*periodicServiceEnabled)();
  // When the debugger last serviced its link (platform clock microseconds).
  int64_t (*lastServiceMicros)();
  // The debugger's tick (Debug_Tick).
  void (*tick)();
  // A stop: the game waits here while paused.
  void (*pause)(VMContext* ctx);
  // A stop is marked in the profiler.
  void (*markStop)();
  // A breakpoint's condition data: true when the game is to break. Empty:
  // the data is run as plain code (VM_BreakpointConditionHolds).
  bool (*conditionHolds)(const uint8_t* data, uint32_t size, VMContext* ctx);
  // Instance picking with the mouse: the debugger's pick flag, the mouse in
  // room coordinates (false: no position), the current room's instances in
  // list order (visit returns false to stop), whether one is neither
  // destroyed nor deactivated, whether it contains a point (precise), and
  // its id.
  bool (*pickFlag)();
  bool (*mouseToRoom)(float* x, float* y);
  void (*roomInstances)(bool (*visit)(CInstance* instance, void* cookie), void* cookie);
  bool (*instanceActive)(CInstance* instance);
  bool (*collisionPoint)(CInstance* instance, float x, float y);
  int32_t (*instanceId)(CInstance* instance);
};
extern VMDebugHooks VMDebug_Hooks;

// Line stepping: -1 none, 0 into, 1 over, 2 out (a stop only in another
// source text); a break request stops at the next instruction.
extern int32_t VM_StepMode;
extern bool VM_BreakRequested;
// Forgets the last stop (its source, line and depth).
void VM_ResetStepping();

// The debugging loop (VM_Run's twin): handlers chosen from each word, so
// breakpoint words patched into the code are seen.
void VM_RunDebug(VMContext* ctx, RValue* result, bool ownsLocals);
// `break` sub-operation 0: a breakpoint (or a step stop).
uint8_t* VM_DoBreakpoint(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
// Runs a breakpoint condition on the context's self and other with errors
// suppressed: true when it failed or gave more than 0.5.
bool VM_BreakpointConditionHolds(const uint8_t* code, uint32_t size, VMContext* ctx);
// The debugging loop's work before each instruction: the count and the
// tick, then the step check; true when the instruction is to stop.
bool VM_DebugBeforeInstruction(VMContext* ctx);
// Called by the debugger's tick: when the pick flag turns on, the first
// active instance of the room under the mouse is picked (its id, or -1).
void Debug_PickInstance();
extern int32_t Debug_PickedInstance;
// Whether the debugging loop is the one to run.
bool VM_DebugServerExists();
