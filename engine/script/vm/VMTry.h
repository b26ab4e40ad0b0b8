// Try records of interpreted calls and the dispatch of a thrown value to
// them. Invariant: a try record belongs to exactly one frame (its list hangs
// off the frame's `tries` field) and is freed when it is unhooked, taken by
// a dispatch or its frame is popped; every position it keeps is a distance
// from the stack block's end, so stack growth between the try and the
// throw moves nothing it points at.
#pragma once

#include <cstdint>

#include "engine/script/vm/VMContext.h"
#include "engine/value/RValue.h"

class CInstance;

struct VMTryRecord {
  VMTryRecord* previous;
  CInstance* self;
  CInstance* other;
  int32_t stackPosition;  // distance from the block's end of the stack at the try
  int32_t catchPosition;  // bytecode offsets, -1 when absent
  int32_t finallyPosition;
  int32_t argumentCount;
  int32_t argumentPosition;  // distance from the block's end
  int32_t ownerDepth;        // owner-stack entries to keep at the handler
  void* withLists;           // the with lists open at the try (later ones are freed)
  void* traceTop;            // the stack-trace chain at the try
};

// Where the interpreter resumes after a dispatch found a record: set by the
// dispatch, consumed by the loop of the catching context.
struct VMCatchState {
  bool pending = false;
  VMContext* catching = nullptr;
  int32_t stackPosition = 0;
  int32_t argumentCount = 0;
  int32_t argumentPosition = 0;
  int32_t ownerDepth = 0;
  void* withLists = nullptr;
  void* traceTop = nullptr;
};
extern VMCatchState VM_Catch;

// "@@try_hook@@" / "@@try_unhook@@" on the running frame.
void VM_TryHook(int32_t catchPosition, int32_t finallyPosition, CInstance* self, CInstance* other);
void VM_TryUnhook();
// Whether any running context holds a try record with a handler position.
bool Exception_HasHandler();
// The dispatch's walk over the contexts: true when a record takes the
// pending exception (the catching context then resumes at its handler).
bool VM_FindHandler();
// The catching context's loop: the items the dispatch abandoned released,
// then the stack, thrown value, arguments, owner stack and with lists as at
// the try. Returns the new stack pointer.
uint8_t* VM_ResumeAtCatch(VMContext* ctx);
// Frees the try records of a frame that is going away.
void VM_FreeTryRecords(uint8_t* frame);
// A script error leaving the loop as a native exception: true when a try
// record took it (the loop goes on when this context is the catching one).
bool VM_ThrowIntoInterpreter(VMContext* ctx, const RValue* value);
// Installs the try bookkeeping and the dispatch walk in the hook tables.
void VM_InstallTryHooks();
