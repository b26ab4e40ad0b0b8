// One run of interpreted code and the interpreter's error path. A context
// lives on the native stack of the call that runs the code; handlers get it
// with every instruction.
// Invariant: a handler that reports an error through VM_Error leaves the
// stack exactly as it found it (operands in place, nothing released), so
// whoever unwinds the stack releases each item once.
#pragma once

#include <cstdint>

class CCode;
class CInstance;
class ZqrObjectBase;
struct VMBuffer;
struct VMContext;

// A handler runs one instruction: the word, the stack pointer (the top
// item; the stack grows toward lower addresses), the operand that follows
// the word (or null) and the context. Returns the new stack pointer.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);

struct VMContext {
  VMContext* inner = nullptr;
  VMContext* outer = nullptr;
  uint8_t* stackBlock = nullptr;
  uint32_t stackSize = 0;
  int32_t localsSupplied = 0;
  ZqrObjectBase* locals = nullptr;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  CCode* code = nullptr;
  VMBuffer* buffer = nullptr;
  const uint8_t* codeBytes = nullptr;
  uint32_t codeSize = 0;
  VMBuffer* debugPositions = nullptr;
  const char* source = nullptr;
  const char* codeName = nullptr;
  uint8_t* arguments = nullptr;
  int32_t argumentCount = 0;
  uint8_t* frame = nullptr;
  uint32_t pc = 0;
  uint32_t instructionOffset = 0;
  int32_t nextIndex = 0;
  int32_t callDepth = 0;
  uint8_t* sp = nullptr;  // the stack pointer while the loop is not in a handler
  VMHandler* handlers = nullptr;
  const int32_t* indexTable = nullptr;
  void* withLists = nullptr;  // list arrays of the open `with` blocks, innermost first
  void* traceFrames = nullptr;  // stack-trace frames of the calls, one per call depth
  bool returned = false;        // an outermost ret left its value on top
  bool faulted = false;         // VM_Error stopped the code (frames may still be on the stack)
  bool unwound = false;         // a dispatch took this context's items (released as deferred parts)
  uint8_t* lowWater = nullptr;  // arguments laid out below sp by the instruction in progress (roots)
  void* releases = nullptr;     // parts a dispatch abandoned, released after the instruction returns
  void* deadLocals = nullptr;   // owned locals of left calls still on the owner stack, reclaimed once trimmed
};

// Whether popping `bytes` from sp would reach above the current frame (code
// from outside may pop what it never pushed). Reports the fault when so.
bool VM_PopsPastFrame(VMContext* ctx, const uint8_t* sp, uint32_t bytes, const char* handler);

// Interpreter faults. Sets VM_EvaluationError and keeps the message (1,024
// bytes at most) for VM_LastErrorText. While VM_ErrorsSuppressed is set the
// context's code is stopped (program counter at the end, call depth 0) and
// nothing is shown; otherwise the message goes to the fatal error path
// (VM_Hooks.fatalError, or the error console and exit code -1).
void VM_Error(VMContext* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
extern bool VM_ErrorsSuppressed;
extern bool VM_EvaluationError;
const char* VM_LastErrorText();

// Services of later modules; empty entries take the defaults named.
struct VMHooks {
  // An unsuppressed interpreter fault: does not return. Empty: the error
  // console, then the process ends with exit code -1.
  void (*fatalError)(const char* message);
  // Extension functions (for the verifier's id check); empty: none.
  int32_t (*extensionCount)();
  // Entries of the debugger's run-time string list (type 7); empty: none.
  int32_t (*debugStringCount)();
  const char* (*debugString)(int32_t index);
  // Script n of the script table: false when there is none; its code entry
  // (null: none) and its code word (bit 31: a constructor). Empty: the
  // script table of the code entries module.
  bool (*scriptCode)(int32_t index, CCode** code, uint32_t* codeWord);
  // Script slots (the verifier's id range); empty: the script table's.
  int32_t (*scriptCount)();
  // The active instances a `with` target names (-3 all, an object index or
  // an instance id), passed to add in collection order. Empty: none.
  void (*withInstances)(int32_t target, void (*add)(CInstance* instance, void* cookie), void* cookie);
  // The window's messages, processed once every 4,096 branches. Empty: none.
  void (*processMessages)();
  // The profiler: while it is on, a node per built-in call (kind 0, the
  // built-in's index) and per script call (kind 1, the code entry's index),
  // closed when the call returns. Empty: profiling off.
  bool (*profiling)();
  void (*profileBegin)(int32_t kind, int32_t index);
  void (*profileEnd)();
};
extern VMHooks VM_Hooks;
// Branches taken or not (the message processing counts them).
extern uint32_t VM_BranchCount;

// Fills what the code entries need of the interpreter (freeing a buffer).
void VM_InstallHooks();
