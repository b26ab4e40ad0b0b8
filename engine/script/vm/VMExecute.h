// Running interpreted code: one context per VM_Execute on the caller's
// native stack, script calls as frames on the context's value stack.
// Invariant: the frame chain of a context is intact at every instruction:
// each frame carries the marker 0xAABBCCDD and the caller's state with
// positions as distances from the stack block's end, so stack growth moves
// the block without breaking a frame.
#pragma once

#include <cstdint>

#include "engine/script/vm/VMContext.h"
#include "engine/value/RValue.h"

class CCode;
class CInstance;
class ZqrObjectBase;

constexpr uint32_t VM_FRAME_MARKER = 0xAABBCCDDu;
// Growth happens before an instruction when fewer bytes than this remain.
constexpr uint32_t VM_STACK_HEADROOM = 1024;
constexpr uint32_t VM_STACK_GROWTH = 16384;

// The frame below a script call's arguments.
struct VMFrame {
  uint32_t marker;
  uint32_t returnPc;
  int32_t callerArgCount;
  int32_t callerFrame;  // distance from the block's end; -1 none
  int32_t callerLocalsSupplied;
  int32_t callerArgs;  // distance from the block's end
  int32_t callerTop;   // the caller's stack pointer after the call's arguments
  CInstance* self;
  CInstance* other;
  CCode* code;
  VMBuffer* buffer;
  VMBuffer* debugPositions;
  const char* source;
  const char* name;
  void* tries;
  ZqrObjectBase* locals;
};

// The script-trace option ("-trace" or the options file's Trace key, set by
// start-up): every run and script call names its code on the debug console.
// The disassembly option (off unless a caller turns it on) lists each run's
// whole buffer there first.
extern bool VM_TraceScripts;
extern bool VM_DisassembleScripts;

// The running context (null outside the interpreter).
extern VMContext* VM_CurrentContext;

// Runs a code entry's bytecode on self and other with the arguments (the
// given ones copied in and, unless an exception is pending, back out) and
// the locals object (null: made when the code declares locals, and
// reclaimed when the run ends unless the code's flag 2 keeps it). An
// Arguments object, when given, goes into slot 0 of the locals object,
// where enclosing-call argument reads find it. A code entry without
// bytecode runs nothing.
void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, ZqrObjectBase* locals, int32_t argc,
                RValue* args, ZqrObjectBase* argumentsObject = nullptr);
// Puts an Arguments object into slot 0 of a locals object (nothing when the
// locals object has no slots).
void VM_SetArgumentsObject(ZqrObjectBase* locals, ZqrObjectBase* argumentsObject);
// The loop; the result receives the top value when one lies above the frame.
void VM_Run(VMContext* ctx, RValue* result);
// Makes room for at least VM_STACK_HEADROOM bytes below sp; returns the
// moved stack pointer.
uint8_t* VM_GrowStack(VMContext* ctx, uint8_t* sp);
// A script call of n arguments lying at sp: a frame below them and the
// context switched to the script's code. Returns the new stack pointer.
uint8_t* VM_CallScript(int32_t scriptIndex, int32_t n, uint8_t* sp, VMContext* ctx, ZqrObjectBase* locals);
// The same for a code entry already found (codeWord: the script's code word).
uint8_t* VM_CallCode(CCode* code, uint32_t codeWord, int32_t n, uint8_t* sp, VMContext* ctx, ZqrObjectBase* locals);
// Pops the current frame: the caller's state comes back, the callee's
// arguments are released. Returns the end of the callee's argument area.
uint8_t* VM_PopFrame(uint8_t* sp, VMContext* ctx);

// The locals object a call made for itself, when its call is left: the
// collector forgets it and it is reclaimed, at once when its owner-stack
// entry is on top (popped first), else once the owner stack has been trimmed
// below it (VM_ReclaimDeadLocals, which reclaims `also` too when given).
void VM_ReleaseOwnedLocals(VMContext* ctx, ZqrObjectBase* locals);
void VM_ReclaimDeadLocals(VMContext* ctx, ZqrObjectBase* also = nullptr);

// The stack-trace frame of the running call of a context (the chain's top
// when the context keeps none).
struct StackTraceFrame;
StackTraceFrame* VM_TraceFrameOf(VMContext* ctx);
// Counts of interpreter runs and returns (statistics).
extern int64_t VM_RunCount;
// debug_get_callstack ([maximum depth = 100]): an array of min(frames,
// maximum) + 1 entries, innermost first, each "name:line" (the line counted
// from 1) or the name alone; the last entry is the real 0.
void F_DebugGetCallstack(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// Installs the interpreter as the code entries' bytecode runner.
void VM_InstallExecution();
