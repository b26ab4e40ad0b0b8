// Try records and the dispatch of thrown values inside interpreted code.
// Invariant: the dispatch only unwinds when some context holds a record
// with a handler position (it looks before it pops), so an exception that
// nothing in the interpreter catches leaves every frame in place for the
// native unwinding of VM_Execute; a record taken by a dispatch is removed,
// so a throw inside its catch goes outward instead of back into it.
#include "engine/script/vm/VMTry.h"

#include <cstddef>

#include "engine/script/ArgGetters.h"
#include "engine/script/RuntimeOps.h"
#include "engine/script/StackTrace.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/vm/Bytecode.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/script/vm/VMHandlers.h"
#include "engine/script/vm/VMStackRoots.h"
#include "engine/script/vm/VMValueStack.h"
#include "engine/value/CountedArray.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"

VMCatchState VM_Catch;

namespace {

constexpr size_t kTriesOffset = offsetof(VMFrame, tries);

VMTryRecord* FrameTries(const uint8_t* frame) { return VMStack_Read<VMTryRecord*>(frame + kTriesOffset); }
void SetFrameTries(uint8_t* frame, VMTryRecord* record) { VMStack_Write(frame + kTriesOffset, record); }

int32_t TryDistance(const VMContext* ctx, const uint8_t* p) {
  return p ? int32_t(ctx->stackBlock + ctx->stackSize - p) : -1;
}
uint8_t* TryAt(const VMContext* ctx, int32_t d) { return d < 0 ? nullptr : ctx->stackBlock + ctx->stackSize - d; }

bool HasHandlerPosition(const VMTryRecord* r) { return r->catchPosition != -1 || r->finallyPosition != -1; }

bool ListHasHandler(const VMTryRecord* r) {
  for (; r; r = r->previous)
    if (HasHandlerPosition(r)) return true;
  return false;
}

// A handler position must be an instruction start of the running code.
bool IsInstructionStart(const VMContext* ctx, int32_t position) {
  if (position == -1) return true;
  return position >= 0 && uint32_t(position) < ctx->codeSize && position % 4 == 0 && ctx->indexTable[position / 4] >= 0;
}

void CheckMarker(const uint8_t* frame) {
  if (VMStack_Read<uint32_t>(frame) != VM_FRAME_MARKER) __builtin_trap();
}

}  // namespace

void VM_TryHook(int32_t catchPosition, int32_t finallyPosition, CInstance* self, CInstance* other) {
  VMContext* ctx = VM_CurrentContext;
  if (!ctx || !ctx->frame) return;
  CheckMarker(ctx->frame);
  if (!IsInstructionStart(ctx, catchPosition) || !IsInstructionStart(ctx, finallyPosition)) {
    VM_Error(ctx, "@@try_hook@@ :: handler position (%d, %d) is not an instruction", catchPosition, finallyPosition);
    return;
  }
  // The stack the handler starts from is the one after the hook's call and
  // its popped result: the call's arguments do not count.
  uint8_t* stack = ctx->sp;
  int32_t ownerDepth = GCOwnerStack_Count();
  uint32_t word = 0;
  if (ctx->instructionOffset + 4 <= ctx->codeSize)
    word = VMStack_Read<uint32_t>(ctx->codeBytes + ctx->instructionOffset);
  if (VM_Opcode(word) == VMOP_CALL) {
    const int32_t n = VM_Field(word);
    if (n > 0 && stack + size_t(n) * 16 <= ctx->frame) stack += size_t(n) * 16;
    if (ctx->nextIndex > 0 && ctx->handlers[ctx->nextIndex - 1] == DoCallBuiltin) --ownerDepth;
  }
  auto* record = new VMTryRecord{};
  record->previous = FrameTries(ctx->frame);
  record->self = self;
  record->other = other;
  record->stackPosition = TryDistance(ctx, stack);
  record->catchPosition = catchPosition;
  record->finallyPosition = finallyPosition;
  record->argumentCount = ctx->argumentCount;
  record->argumentPosition = TryDistance(ctx, ctx->arguments);
  record->ownerDepth = ownerDepth < 0 ? 0 : ownerDepth;
  record->withLists = ctx->withLists;
  record->traceTop = VM_TraceFrameOf(ctx);  // not the hook's own built-in frame
  SetFrameTries(ctx->frame, record);
}

void VM_TryUnhook() {
  VMContext* ctx = VM_CurrentContext;
  if (!ctx || !ctx->frame) return;
  CheckMarker(ctx->frame);
  VMTryRecord* record = FrameTries(ctx->frame);
  if (!record) return;
  SetFrameTries(ctx->frame, record->previous);
  ctx->self = record->self;
  ctx->other = record->other;
  delete record;
}

void VM_FreeTryRecords(uint8_t* frame) {
  if (!frame) return;
  VMTryRecord* record = FrameTries(frame);
  while (record) {
    VMTryRecord* previous = record->previous;
    delete record;
    record = previous;
  }
  SetFrameTries(frame, nullptr);
}

bool Exception_HasHandler() {
  for (const VMContext* ctx = VM_CurrentContext; ctx; ctx = ctx->outer) {
    const uint8_t* frame = ctx->frame;
    for (int32_t depth = ctx->callDepth; frame; --depth) {
      if (ListHasHandler(FrameTries(frame))) return true;
      if (depth <= 0) break;
      frame = TryAt(ctx, VMStack_Read<VMFrame>(frame).callerFrame);
    }
  }
  return false;
}

bool VM_FindHandler() {
  if (!VM_CurrentContext || !Exception_HasHandler()) return false;
  for (VMContext* ctx = VM_CurrentContext; ctx; ctx = ctx->outer) {
    // The items each call leaves are typed where it stands: the innermost
    // at the instruction in progress, a caller at its call (whose result is
    // not there yet). They are released once the throwing instruction has
    // returned.
    uint8_t* top = ctx->sp;
    VMBuffer* buffer = ctx->buffer;
    uint32_t offset = ctx->instructionOffset;
    int32_t dropTop = 0;
    for (;;) {
      VMTryRecord* record = FrameTries(ctx->frame);
      // Records without a handler position take nothing: dropped on the way.
      while (record && !HasHandlerPosition(record)) {
        VMTryRecord* previous = record->previous;
        delete record;
        record = previous;
      }
      SetFrameTries(ctx->frame, record);
      if (record) {
        SetFrameTries(ctx->frame, record->previous);
        const int32_t target = record->catchPosition != -1 ? record->catchPosition : record->finallyPosition;
        ctx->pc = uint32_t(target);
        ctx->nextIndex = ctx->indexTable[target / 4];
        ctx->self = record->self;
        ctx->other = record->other;
        VM_Catch.pending = true;
        VM_Catch.catching = ctx;
        VM_Catch.stackPosition = record->stackPosition;
        VM_Catch.argumentCount = record->argumentCount;
        VM_Catch.argumentPosition = record->argumentPosition;
        VM_Catch.ownerDepth = record->ownerDepth;
        VM_Catch.withLists = record->withLists;
        VM_Catch.traceTop = record->traceTop;
        VMStack_DeferRelease(ctx, buffer, offset, dropTop, top, ctx->frame, TryAt(ctx, record->stackPosition));
        delete record;
        return true;
      }
      VMStack_DeferRelease(ctx, buffer, offset, dropTop, top, ctx->frame, ctx->frame);
      if (ctx->callDepth <= 0) break;
      const VMFrame popped = VMStack_Read<VMFrame>(ctx->frame);
      VM_PopFrame(nullptr, ctx);
      top = TryAt(ctx, popped.callerTop);
      buffer = ctx->buffer;
      offset = popped.returnPc;
      dropTop = 1;
    }
    // Nothing here catches: this context's loop is left.
    ctx->pc = ctx->codeSize;
    ctx->unwound = true;
  }
  return false;
}

uint8_t* VM_ResumeAtCatch(VMContext* ctx) {
  // What the dispatch abandoned goes first: the thrown value may land on
  // one of those items.
  VMStack_ReleaseDeferred(ctx);
  uint8_t* top = TryAt(ctx, VM_Catch.stackPosition) - 16;
  RValue thrown{};
  RValue_CopyConstruct(&thrown, &PendingException);
  VMStack_Write(top, thrown);
  ctx->arguments = TryAt(ctx, VM_Catch.argumentPosition);
  ctx->argumentCount = VM_Catch.argumentCount;
  Argument_Values = reinterpret_cast<RValue*>(ctx->arguments);
  Argument_Count = ctx->argumentCount;
  ArrayOwnerContext = ctx->self;
  const int32_t extra = GCOwnerStack_Count() - VM_Catch.ownerDepth;
  if (extra > 0) GCOwnerStack_Pop(extra);
  VM_ReclaimDeadLocals(ctx);
  VM_FreeWithListsDownTo(ctx, VM_Catch.withLists);
  StackTraceTop = static_cast<StackTraceFrame*>(VM_Catch.traceTop);
  VM_Catch = VMCatchState{};
  return top;
}

bool VM_ThrowIntoInterpreter(VMContext* ctx, const RValue* value) {
  VM_CurrentContext = ctx;
  if (!Exception_HasHandler()) return false;
  Exception_ThrowValue(value);
  return VM_Catch.pending;
}

namespace {

void ClearPendingHandler() { VM_Catch = VMCatchState{}; }

}  // namespace

void VM_InstallTryHooks() {
  RuntimeOps_Hooks.tryHook = &VM_TryHook;
  RuntimeOps_Hooks.tryUnhook = &VM_TryUnhook;
  RuntimeOps_Hooks.clearPendingHandler = &ClearPendingHandler;
  FunctionCall_Hooks.findHandler = &VM_FindHandler;
}
