// The execution loop, script calls and returns. Invariant: while a context
// runs, its stack block holds the outermost arguments at the top (below a
// 16-byte gap), then frames and items downward; Argument_Values points at
// the running call's arguments, inside the block, and moves with it.
#include "engine/script/vm/VMExecute.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/script/ArgGetters.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/RuntimeOps.h"
#include "engine/script/ScriptError.h"
#include "engine/script/StackTrace.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/script/vm/Bytecode.h"
#include "engine/script/vm/Disassemble.h"
#include "engine/script/vm/SourceLines.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMDebug.h"
#include "engine/script/vm/VMHandlers.h"
#include "engine/script/vm/VMStackPool.h"
#include "engine/script/vm/VMStackRoots.h"
#include "engine/script/vm/VMTry.h"
#include "engine/script/vm/VMValueStack.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Variable.h"

VMContext* VM_CurrentContext = nullptr;
bool VM_TraceScripts = false;
bool VM_DisassembleScripts = false;
uint32_t VM_BranchCount = 0;
int64_t VM_RunCount = 0;

namespace {

int32_t DistanceFromEnd(const VMContext* ctx, const uint8_t* p) {
  return p ? int32_t(ctx->stackBlock + ctx->stackSize - p) : -1;
}
uint8_t* AtDistance(const VMContext* ctx, int32_t d) { return d < 0 ? nullptr : ctx->stackBlock + ctx->stackSize - d; }

// The stack-trace frames of a context's calls live in a deque indexed by
// call depth: it only grows while the context runs, so a frame stays where
// the chain points even when a dispatch inside a built-in leaves the
// built-in's own frame linked above it.
using TraceFrames = std::deque<StackTraceFrame>;

const char* TraceName(const VMContext* ctx) {
  if (ctx->codeName) return ctx->codeName;
  return ctx->buffer && ctx->buffer->name ? ctx->buffer->name : "";
}

void PushTraceFrame(VMContext* ctx) {
  auto* frames = static_cast<TraceFrames*>(ctx->traceFrames);
  if (!frames) return;
  const size_t depth = size_t(ctx->callDepth);
  while (frames->size() <= depth) frames->emplace_back();
  StackTrace_Push(&(*frames)[depth], TraceName(ctx), -1);
}

void PopTraceFrame(VMContext* ctx) {
  auto* frames = static_cast<TraceFrames*>(ctx->traceFrames);
  if (!frames || size_t(ctx->callDepth) >= frames->size()) return;
  StackTraceFrame* frame = &(*frames)[size_t(ctx->callDepth)];
  if (StackTraceTop == frame) StackTrace_Pop(frame);
}

}  // namespace

namespace {

void ReclaimLocals(ZqrObjectBase* locals) {
  GC_ForgetObject(locals);
  ZqrObjectBase_Reclaim(locals);
}

}  // namespace

void VM_ReleaseOwnedLocals(VMContext* ctx, ZqrObjectBase* locals) {
  if (!locals) return;
  if (GCOwnerStack_Count() > 0 && GCOwnerStack_Top() == locals) {
    GCOwnerStack_Pop(1);
    ReclaimLocals(locals);
    return;
  }
  auto* dead = static_cast<std::vector<ZqrObjectBase*>*>(ctx->deadLocals);
  if (!dead) ctx->deadLocals = dead = new std::vector<ZqrObjectBase*>;
  dead->push_back(locals);
}

void VM_ReclaimDeadLocals(VMContext* ctx, ZqrObjectBase* also) {
  auto* dead = static_cast<std::vector<ZqrObjectBase*>*>(ctx->deadLocals);
  ctx->deadLocals = nullptr;
  if (also) ReclaimLocals(also);
  if (!dead) return;
  for (ZqrObjectBase* locals : *dead) ReclaimLocals(locals);
  delete dead;
}

StackTraceFrame* VM_TraceFrameOf(VMContext* ctx) {
  auto* frames = static_cast<TraceFrames*>(ctx->traceFrames);
  if (!frames || size_t(ctx->callDepth) >= frames->size()) return StackTraceTop;
  return &(*frames)[size_t(ctx->callDepth)];
}

namespace {

void SetCallArguments(VMContext* ctx, uint8_t* args, int32_t count) {
  ctx->arguments = args;
  ctx->argumentCount = count;
  Argument_Values = reinterpret_cast<RValue*>(args);
  Argument_Count = count;
}

// Undefined values over `count` slots.
void FillUndefined(uint8_t* at, int32_t count) {
  RValue undefined{};
  RValue_InitUndefined(&undefined);
  undefined.flags = 0;
  for (int32_t i = 0; i < count; ++i) VMStack_Write(at + size_t(i) * 16, undefined);
}

// Switches the context to a code entry's buffer; false when the buffer is
// refused (reported as an interpreter fault).
bool EnterCode(VMContext* ctx, CCode* code) {
  VMBuffer* buffer = code->m_bytecode;
  if (!VMBuffer_Decode(buffer)) {
    VM_Error(ctx, "%s", VMBuffer_LastError());
    return false;
  }
  ctx->code = code;
  ctx->buffer = buffer;
  ctx->codeBytes = buffer->code;
  ctx->codeSize = buffer->size;
  ctx->debugPositions = code->m_debugBuffer;
  ctx->source = code->m_source;
  ctx->codeName = code->m_name;
  ctx->handlers = buffer->handlers;
  ctx->indexTable = buffer->index;
  ctx->pc = 0;
  ctx->nextIndex = 0;
  return true;
}

int32_t DeclaredArguments(const VMBuffer* buffer) { return buffer->argumentField & 0x1FFF; }
int32_t CodeFlags(const VMBuffer* buffer) { return (buffer->argumentField >> 13) & 7; }

// The returned item of a type as a value (raw numbers become reals).
RValue ReturnedValue(uint32_t type, const uint8_t* at) {
  RValue v{};
  v.flags = 0;
  switch (type) {
    case VMTYPE_DOUBLE:
      RValue_InitReal(&v, VMStack_Read<double>(at));
      break;
    case VMTYPE_FLOAT:
      RValue_InitReal(&v, double(VMStack_Read<float>(at)));
      break;
    case VMTYPE_INT32:
      RValue_InitReal(&v, double(VMStack_Read<int32_t>(at)));
      break;
    case VMTYPE_INT64:
      RValue_InitInt64(&v, VMStack_Read<int64_t>(at));
      break;
    case VMTYPE_BOOL:
      RValue_InitBool(&v, VMStack_Read<int32_t>(at) != 0);
      break;
    case VMTYPE_STRING:
      v.str = VMStack_Read<CountedString*>(at);
      v.kind = v.str ? VALUE_STRING : VALUE_UNDEFINED;
      break;
    case VMTYPE_VALUE:
      v = VMStack_Read<RValue>(at);
      break;
    default:
      RValue_InitUndefined(&v);
      break;
  }
  return v;
}

}  // namespace

uint8_t* VM_GrowStack(VMContext* ctx, uint8_t* sp) {
  const uint32_t oldSize = ctx->stackSize;
  const uint32_t newSize = oldSize + VM_STACK_GROWTH;
  auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(newSize, __FILE__, __LINE__, false));
  std::memcpy(block + VM_STACK_GROWTH, ctx->stackBlock, oldSize);
  const ptrdiff_t moved = (block + newSize) - (ctx->stackBlock + oldSize);
  const bool argsInBlock = reinterpret_cast<uint8_t*>(Argument_Values) >= ctx->stackBlock &&
                           reinterpret_cast<uint8_t*>(Argument_Values) <= ctx->stackBlock + oldSize;
  VMStackPool_Return(ctx->stackBlock);
  ctx->stackBlock = block;
  ctx->stackSize = newSize;
  if (ctx->frame) ctx->frame += moved;
  if (ctx->arguments) ctx->arguments += moved;
  if (argsInBlock) Argument_Values = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(Argument_Values) + moved);
  return sp + moved;
}

uint8_t* VM_CallScript(int32_t scriptIndex, int32_t n, uint8_t* sp, VMContext* ctx, ZqrObjectBase* locals) {
  if (n < 0 || VM_PopsPastFrame(ctx, sp, uint32_t(n) * 16, "DoCallScript")) return sp;
  CCode* code = nullptr;
  uint32_t codeWord = 0;
  bool exists = false;
  if (VM_Hooks.scriptCode) {
    exists = VM_Hooks.scriptCode(scriptIndex, &code, &codeWord);
  } else if (CScript* script = Script_Get(scriptIndex)) {
    exists = true;
    code = Script_GetCode(script);
    codeWord = script->m_codeWord;
  }
  if (!exists) {
    VM_Error(ctx, "call to non-existent script\n");
    return sp;
  }
  return VM_CallCode(code, codeWord, n, sp, ctx, locals);
}

uint8_t* VM_CallCode(CCode* code, uint32_t codeWord, int32_t n, uint8_t* sp, VMContext* ctx, ZqrObjectBase* locals) {
  uint8_t* callerTop = sp + size_t(n) * 16;
  if (VM_TraceScripts && code) DebugConsole->Output("script call = %s\n", code->m_name ? code->m_name : "");
  if (!code || !code->m_bytecode) {
    for (int32_t i = 0; i < n; ++i) VMStack_ReleaseItem(VMTYPE_VALUE, sp + size_t(i) * 16);
    uint8_t* top = callerTop - 16;
    FillUndefined(top, 1);
    return top;
  }
  if ((codeWord & 0x80000000u) && PendingNewCount == 0) {
    VM_Error(ctx, "calling a constructor directly - constructors should only be called using new");
    return sp;
  }
  if (size_t(sp - ctx->stackBlock) <
      VM_STACK_HEADROOM + sizeof(VMFrame) + 16 * size_t(DeclaredArguments(code->m_bytecode))) {
    const uint8_t* oldBlockEnd = ctx->stackBlock + ctx->stackSize;
    sp = VM_GrowStack(ctx, sp);
    callerTop += (ctx->stackBlock + ctx->stackSize) - oldBlockEnd;
  }
  // The arguments move to a 16-byte boundary below (padded with undefined
  // up to the declared count), so the callee and the built-ins it reaches
  // see an aligned array.
  const int32_t declared = DeclaredArguments(code->m_bytecode);
  const int32_t count = n > declared ? n : declared;
  uint8_t* args =
      reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(callerTop) - size_t(count) * 16) & ~uintptr_t(15));
  if (args > sp) args -= 16;
  std::memmove(args, sp, size_t(n) * 16);
  FillUndefined(args + size_t(n) * 16, count - n);
  VMFrame frame{};
  frame.marker = VM_FRAME_MARKER;
  frame.returnPc = ctx->pc;
  frame.callerArgCount = ctx->argumentCount;
  frame.callerFrame = DistanceFromEnd(ctx, ctx->frame);
  frame.callerLocalsSupplied = ctx->localsSupplied;
  frame.callerArgs = DistanceFromEnd(ctx, ctx->arguments);
  frame.callerTop = DistanceFromEnd(ctx, callerTop);
  frame.self = ctx->self;
  frame.other = ctx->other;
  frame.code = ctx->code;
  frame.buffer = ctx->buffer;
  frame.debugPositions = ctx->debugPositions;
  frame.source = ctx->source;
  frame.name = ctx->codeName;
  frame.locals = ctx->locals;
  uint8_t* framePointer = args - sizeof(VMFrame);
  VMStack_Write(framePointer, frame);
  if (!EnterCode(ctx, code)) {
    // Refused code: the arguments go back where the call found them (so
    // the stack is as the fault left it), and the code stops.
    std::memmove(sp, args, size_t(n) * 16);
    EnterCode(ctx, frame.code);
    ctx->pc = ctx->codeSize;
    return sp;
  }
  ctx->frame = framePointer;
  SetCallArguments(ctx, args, count);
  ArrayOwnerContext = ctx->self;
  if (CodeFlags(code->m_bytecode) & 4) {
    ctx->locals = nullptr;
    ctx->localsSupplied = 1;
  } else if (locals) {
    ctx->locals = locals;
    ctx->localsSupplied = 1;
  } else {
    ctx->locals = VM_CreateLocals(code->m_bytecode->localsCount);
    ctx->localsSupplied = 0;
  }
  // The locals object lives on the owner stack while the call runs, so a
  // collection during the call keeps it (and what it holds).
  if (ctx->locals) GCOwnerStack_Push(ctx->locals);
  ++ctx->callDepth;
  PushTraceFrame(ctx);
  if (VM_Hooks.profiling && VM_Hooks.profiling() && VM_Hooks.profileBegin) VM_Hooks.profileBegin(1, code->m_codeIndex);
  return framePointer;
}

uint8_t* VM_PopFrame(uint8_t*, VMContext* ctx) {
  const VMFrame frame = VMStack_Read<VMFrame>(ctx->frame);
  if (frame.marker != VM_FRAME_MARKER) __builtin_trap();
  PopTraceFrame(ctx);
  --ctx->callDepth;
  if (VM_Hooks.profiling && VM_Hooks.profiling() && VM_Hooks.profileEnd) VM_Hooks.profileEnd();
  VM_FreeTryRecords(ctx->frame);
  for (int32_t i = 0; i < ctx->argumentCount; ++i) VMStack_ReleaseItem(VMTYPE_VALUE, ctx->arguments + size_t(i) * 16);
  ctx->self = frame.self;
  ctx->other = frame.other;
  ctx->code = frame.code;
  ctx->buffer = frame.buffer;
  ctx->codeBytes = frame.buffer->code;
  ctx->codeSize = frame.buffer->size;
  ctx->handlers = frame.buffer->handlers;
  ctx->indexTable = frame.buffer->index;
  ctx->debugPositions = frame.debugPositions;
  ctx->source = frame.source;
  ctx->codeName = frame.name;
  ctx->pc = frame.returnPc;
  ctx->nextIndex = ctx->indexTable[frame.returnPc / 4];
  ctx->frame = AtDistance(ctx, frame.callerFrame);
  if (ctx->locals && !ctx->localsSupplied) VM_ReleaseOwnedLocals(ctx, ctx->locals);
  // Its owner entry is on top unless a dispatch pops this frame from inside
  // a built-in (the catch then trims the owner stack to the try's depth).
  else if (ctx->locals && GCOwnerStack_Count() > 0 && GCOwnerStack_Top() == ctx->locals)
    GCOwnerStack_Pop(1);
  ctx->locals = frame.locals;
  ctx->localsSupplied = frame.callerLocalsSupplied;
  SetCallArguments(ctx, AtDistance(ctx, frame.callerArgs), frame.callerArgCount);
  ArrayOwnerContext = ctx->self;
  return AtDistance(ctx, frame.callerTop);
}

uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  // The returned item must lie above the frame: code from outside may
  // return from an empty stack.
  const uint32_t type1 = VM_Type1(word);
  const uint32_t itemSize = type1 == VMTYPE_VALUE ? 16 : VM_StackSlotSize(type1);
  if (ctx->frame && sp + itemSize > ctx->frame) {
    VM_Error(ctx, "DoRet :: nothing to return on the stack");
    return sp;
  }
  const RValue returned = ReturnedValue(type1, sp);
  if (ctx->callDepth == 0) {
    // The outermost return leaves its value as a 16-byte value on top.
    const uint32_t type = VM_Type1(word);
    uint8_t* top = sp + (type == VMTYPE_VALUE ? 16 : VM_StackSlotSize(type)) - 16;
    VMStack_Write(top, returned);
    ctx->pc = ctx->codeSize;
    ctx->returned = true;
    return top;
  }
  uint8_t* top = VM_PopFrame(sp, ctx) - 16;
  VMStack_Write(top, returned);
  return top;
}

uint8_t* DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  if (ctx->callDepth == 0) {
    ctx->pc = ctx->codeSize;
    return sp;
  }
  uint8_t* top = VM_PopFrame(sp, ctx) - 16;
  FillUndefined(top, 1);
  return top;
}

namespace {

uint8_t* BranchTo(uint32_t word, uint8_t* sp, VMContext* ctx) {
  const uint32_t target = uint32_t(int64_t(ctx->instructionOffset) + int64_t(VM_BranchOffset(word)) * 4);
  ctx->pc = target;
  ctx->nextIndex = ctx->indexTable[target / 4];
  return sp;
}

}  // namespace

namespace {

// Every branch counts; once per 4,096 the window's messages are processed.
inline void CountBranch() {
  if ((VM_BranchCount++ & 0xFFF) == 0xFFF && VM_Hooks.processMessages) VM_Hooks.processMessages();
}

}  // namespace

uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  CountBranch();
  return BranchTo(word, sp, ctx);
}
uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  CountBranch();
  if (VM_PopsPastFrame(ctx, sp, 4, "DoBranchTrue")) return sp;
  const int32_t v = VMStack_Read<int32_t>(sp);
  return v != 0 ? BranchTo(word, sp + 4, ctx) : sp + 4;
}
uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  CountBranch();
  if (VM_PopsPastFrame(ctx, sp, 4, "DoBranchFalse")) return sp;
  const int32_t v = VMStack_Read<int32_t>(sp);
  return v == 0 ? BranchTo(word, sp + 4, ctx) : sp + 4;
}

namespace {

// The loop of VM_Run and VM_RunDebug. The debugging one picks each handler
// from the word (so breakpoint words patched into the code are seen),
// counts instructions for the debugger's tick and stops for line steps.
template <bool Debug>
void RunLoop(VMContext* ctx, RValue* result) {
  VM_CurrentContext = ctx;
  const int32_t savedArgumentCount = Argument_Count;
  uint8_t* sp = ctx->sp;
  for (;;) {
    bool leaving = false;
    try {
      while (ctx->pc < ctx->codeSize) {
        if (size_t(sp - ctx->stackBlock) < VM_STACK_HEADROOM) sp = VM_GrowStack(ctx, sp);
        const uint32_t pc = ctx->pc;
        const int32_t index = ctx->nextIndex;
        uint32_t word;
        std::memcpy(&word, ctx->codeBytes + pc, 4);
        ctx->instructionOffset = pc;
        ctx->pc = pc + VM_InstructionSize(word);
        ctx->nextIndex = index + 1;
        ctx->sp = sp;
        if constexpr (Debug) {
          const bool stop = VM_DebugBeforeInstruction(ctx);
          // The debugger's tick stopped the code (a fault while suppressed):
          // the instruction is not run, or a branch would carry on.
          if (ctx->pc != pc + VM_InstructionSize(word)) continue;
          if (stop) word = VM_STEP_BREAK_WORD;
          sp = VM_GenericHandler(VM_Slot(word))(word, sp, VM_HasOperand(word) ? ctx->codeBytes + pc + 4 : nullptr, ctx);
        } else {
          sp = ctx->handlers[index](word, sp, VM_HasOperand(word) ? ctx->codeBytes + pc + 4 : nullptr, ctx);
        }
        if (__builtin_expect(VM_Catch.pending, 0)) {
          // A throw found a try record: resume at it here, or leave for
          // the outer context that holds it.
          if (VM_Catch.catching != ctx) {
            leaving = true;
            break;
          }
          sp = VM_ResumeAtCatch(ctx);
        }
      }
    } catch (ZqrQXLException& e) {
      // A script error leaving a handler natively: a try record of some
      // context takes it, or it goes on to the native caller.
      if (!VM_ThrowIntoInterpreter(ctx, ZqrQXLException_GetValue(&e))) throw;
      if (VM_Catch.catching == ctx) {
        sp = VM_ResumeAtCatch(ctx);
        continue;
      }
      leaving = true;
    }
    if (leaving || ctx->callDepth == 0) break;
    // Off the end of a called script: the real 0 is its result.
    uint8_t* top = VM_PopFrame(sp, ctx) - 16;
    RValue zero{};
    zero.flags = 0;
    RValue_InitReal(&zero, 0.0);
    VMStack_Write(top, zero);
    sp = top;
  }
  ctx->sp = sp;
  Argument_Count = savedArgumentCount;
  // Only a value an outermost return left: code that ran off its end or was
  // stopped by a fault may have raw items of any type on top.
  if (result && ctx->returned && !VM_Catch.pending && ctx->frame && sp + 16 <= ctx->frame) {
    RValue_Free(result);
    *result = VMStack_Read<RValue>(sp);
    VMStack_Write(sp, RValue{});
  }
}

}  // namespace

void VM_Run(VMContext* ctx, RValue* result) { RunLoop<false>(ctx, result); }
void VM_RunDebug(VMContext* ctx, RValue* result, bool) { RunLoop<true>(ctx, result); }

namespace {

// What every call of a run holds when the run stops where it stands (a fault,
// a native exception): the parts a dispatch took for an outer try when it
// took any, else each call's items from the instruction in progress.
void ReleaseEveryCall(VMContext* ctx) {
  if (ctx->releases || ctx->unwound) {
    VMStack_ReleaseDeferred(ctx);
  } else {
    VMStack_ReleaseAll(ctx, ctx->instructionOffset, 0, ctx->sp);
  }
}

// What a run leaves on its stack when it ends without a native exception:
// the parts a dispatch took for an outer try, everything of every call when
// a fault stopped the code, or what the code left under its outermost
// frame (below a returned value, at an exit, or at the end of the code).
void ReleaseLeftItems(VMContext* ctx) {
  if (ctx->releases || ctx->unwound || ctx->faulted) {
    ReleaseEveryCall(ctx);
    return;
  }
  uint8_t* sp = ctx->sp;
  if (!ctx->buffer || !sp || sp >= ctx->frame) return;
  if (ctx->returned) {
    // The returned value (handed to the result, or still here) and what
    // lay below the returned item.
    VMStack_ReleaseItem(VMTYPE_VALUE, sp);
    VMStack_ReleasePart(ctx->buffer, ctx->instructionOffset, 1, sp + 16, ctx->frame, ctx->frame);
    return;
  }
  uint32_t word = 0;
  if (ctx->instructionOffset + 4 <= ctx->codeSize) std::memcpy(&word, ctx->codeBytes + ctx->instructionOffset, 4);
  const uint32_t at = VM_Opcode(word) == VMOP_EXIT ? ctx->instructionOffset : ctx->codeSize;
  VMStack_ReleasePart(ctx->buffer, at, 0, sp, ctx->frame, ctx->frame);
}

}  // namespace

void VM_SetArgumentsObject(ZqrObjectBase* locals, ZqrObjectBase* argumentsObject) {
  if (!locals || !argumentsObject || locals->m_slotCount < 1) return;
  if (!locals->m_slots) {
    // Locals keep their variables by id; the slot array (one per declared
    // local) exists for what a call keeps beside them.
    auto* slots =
        static_cast<RValue*>(MemoryManager_Allocate(sizeof(RValue) * locals->m_slotCount, __FILE__, __LINE__, true));
    for (uint32_t i = 0; i < locals->m_slotCount; ++i) {
      slots[i].flags = 0;
      RValue_InitUnset(&slots[i]);
    }
    locals->LeavePlainShape();
    locals->m_slots = slots;
    locals->m_slotCapacity = locals->m_slotCount;
  }
  RValue value{};
  value.flags = 0;
  RValue_InitObject(&value, argumentsObject);
  GCOwnerStack_Push(locals);
  RValue_ArrayAssign(&locals->m_slots[0], &value, nullptr, ARRAY_INDEX_NONE);
  GCOwnerStack_Pop(1);
}

void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, ZqrObjectBase* locals, int32_t argc,
                RValue* args, ZqrObjectBase* argumentsObject) {
  if (!code || !code->m_bytecode) return;
  if (VM_TraceScripts) DebugConsole->Output("script = %s\n", code->m_name ? code->m_name : "");
  if (VM_DisassembleScripts) VM_Disassemble(code->m_name ? code->m_name : "", code->m_bytecode, DebugConsole);
  ++VM_RunCount;
  VMContext ctx;
  ctx.stackBlock = VMStackPool_Take(false);
  ctx.stackSize = uint32_t(VM_STACK_BLOCK_SIZE);
  const int32_t declared = DeclaredArguments(code->m_bytecode);
  const int32_t count = argc > declared ? argc : declared;
  uint8_t* end = ctx.stackBlock + ctx.stackSize;
  uint8_t* argArea = end - 16 - size_t(count) * 16;
  if (argc > 0) std::memcpy(argArea, args, size_t(argc) * 16);
  FillUndefined(argArea + size_t(argc) * 16, count - argc);
  RValue* savedValues = Argument_Values;
  const int32_t savedCount = Argument_Count;
  const void* savedOwner = ArrayOwnerContext;
  ctx.self = self;
  ctx.other = other;
  SetCallArguments(&ctx, argArea, count);
  ArrayOwnerContext = self;
  VMFrame outer{};
  outer.marker = VM_FRAME_MARKER;
  outer.callerFrame = -1;
  outer.callerArgCount = count;
  outer.callerArgs = DistanceFromEnd(&ctx, argArea);
  ctx.frame = argArea - sizeof(VMFrame);
  VMStack_Write(ctx.frame, outer);
  ctx.sp = ctx.frame;
  VMContext* previous = VM_CurrentContext;
  const int32_t ownerBase = GCOwnerStack_Count();
  ZqrObjectBase* ownLocals = nullptr;
  StackTraceFrame* const traceBase = StackTraceTop;
  TraceFrames traceFrames;
  ctx.traceFrames = &traceFrames;
  ctx.outer = previous;
  if (previous) previous->inner = &ctx;
  VM_CurrentContext = &ctx;
  if (EnterCode(&ctx, code)) {
    if (locals) {
      ctx.locals = locals;
      ctx.localsSupplied = 1;
    } else {
      ctx.locals = VM_CreateLocals(code->m_bytecode->localsCount);
      ctx.localsSupplied = 0;
    }
    VM_SetArgumentsObject(ctx.locals, argumentsObject);
    // Locals made here are reclaimed when the run ends, however it ends,
    // unless the code says they may outlive it.
    if (!ctx.localsSupplied && !(CodeFlags(code->m_bytecode) & 2)) ownLocals = ctx.locals;
    if (ctx.locals) GCOwnerStack_Push(ctx.locals);
    PushTraceFrame(&ctx);
    try {
      if (VM_DebugServerExists())
        VM_RunDebug(&ctx, result, ctx.localsSupplied == 0);
      else
        VM_Run(&ctx, result);
    } catch (...) {
      // A script error leaving the interpreter: the caller gets its
      // arguments back (the block held them), the context is unlinked and
      // the block returned before the error goes on.
      VM_CurrentContext = previous;
      if (previous) previous->inner = nullptr;
      VM_FreeWithLists(&ctx);
      // The instruction that threw left its operands in place.
      ReleaseEveryCall(&ctx);
      VM_FreeTryRecords(ctx.frame);
      uint8_t* movedArgs = ctx.stackBlock + ctx.stackSize - 16 - size_t(count) * 16;
      if (argc > 0) std::memcpy(static_cast<void*>(args), movedArgs, size_t(argc) * 16);
      for (int32_t i = argc; i < count; ++i) VMStack_ReleaseItem(VMTYPE_VALUE, movedArgs + size_t(i) * 16);
      Argument_Values = savedValues;
      Argument_Count = savedCount;
      ArrayOwnerContext = savedOwner;
      VMStackPool_Return(ctx.stackBlock);
      if (GCOwnerStack_Count() > ownerBase) GCOwnerStack_Pop(GCOwnerStack_Count() - ownerBase);
      VM_ReclaimDeadLocals(&ctx, ownLocals);
      StackTraceTop = traceBase;
      throw;
    }
  }
  VM_CurrentContext = previous;
  if (previous) previous->inner = nullptr;
  VM_FreeWithLists(&ctx);  // a fault may stop the code inside a with block
  ReleaseLeftItems(&ctx);
  VM_FreeTryRecords(ctx.frame);
  // The caller sees what the code stored into its arguments. Also while a
  // throw is on its way to an outer try: the block held the caller's own
  // references, which must go back where they came from.
  uint8_t* finalArgs = ctx.stackBlock + ctx.stackSize - 16 - size_t(count) * 16;
  if (argc > 0) std::memcpy(static_cast<void*>(args), finalArgs, size_t(argc) * 16);
  for (int32_t i = argc; i < count; ++i) VMStack_ReleaseItem(VMTYPE_VALUE, finalArgs + size_t(i) * 16);
  Argument_Values = savedValues;
  Argument_Count = savedCount;
  ArrayOwnerContext = savedOwner;
  VMStackPool_Return(ctx.stackBlock);
  if (GCOwnerStack_Count() > ownerBase) GCOwnerStack_Pop(GCOwnerStack_Count() - ownerBase);
  VM_ReclaimDeadLocals(&ctx, ownLocals);
  StackTraceTop = traceBase;
}

namespace {

void RunCodeEntryBytecode(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc) {
  VM_Execute(code, self, other, result, nullptr, argc, argc > 0 ? Argument_Values : nullptr);
}

// A function object backed by bytecode: its locals object (made by the
// caller, who reclaims it) and its padded arguments.
void RunFunctionBytecode(CInstance* self, CInstance* other, CCode* code, RValue* result, ZqrObjectBase* locals,
                         int32_t argc, RValue* args, ZqrObjectBase* argumentsObject) {
  VM_Execute(code, self, other, result, locals, argc, args, argumentsObject);
}

// A function object's locals live inside the scope it captured: the
// enclosing call's locals, which enclosing-call argument reads walk up to.
void SetOuterScope(ZqrObjectBase* locals, ZqrObjectBase* scope) {
  if (!locals) return;
  GCOwnerStack_Push(locals);
  locals->SetPrototype(scope);
  GCOwnerStack_Pop(1);
}

// The lines of the interpreted calls' trace frames: the innermost call's
// from the instruction in progress, a caller's from its call (the word
// before its return position). Frame lines count from 0.
void RefreshTraceLines() {
  for (VMContext* ctx = VM_CurrentContext; ctx; ctx = ctx->outer) {
    auto* frames = static_cast<TraceFrames*>(ctx->traceFrames);
    if (!frames || ctx->faulted) continue;
    int32_t depth = ctx->callDepth;
    const VMBuffer* positions = ctx->debugPositions;
    const char* source = ctx->source;
    uint32_t offset = ctx->instructionOffset;
    const uint8_t* frame = ctx->frame;
    for (;;) {
      if (depth >= 0 && size_t(depth) < frames->size()) {
        const int32_t line = DebugPositions_Line(positions, source, offset);
        (*frames)[size_t(depth)].line = line > 0 ? line - 1 : -1;
      }
      if (depth <= 0 || !frame) break;
      const VMFrame f = VMStack_Read<VMFrame>(frame);
      if (f.marker != VM_FRAME_MARKER) break;
      positions = f.debugPositions;
      source = f.source;
      offset = f.returnPc > 0 ? f.returnPc - 1 : 0;
      frame = AtDistance(ctx, f.callerFrame);
      --depth;
    }
  }
}

// Where an error report finds the interpreter: the running code's name,
// its source line (from 1, -1 without source information) and its text.
bool InterpreterPlace(const char** name, int32_t* line, const char** lineText) {
  const VMContext* ctx = VM_CurrentContext;
  if (!ctx) return false;
  *name = TraceName(ctx);
  VMDebugPosition pair{};
  *line = DebugPositions_Line(ctx->debugPositions, ctx->source, ctx->instructionOffset, &pair);
  *lineText = *line >= 0 ? SourceLines_GetLineText(&pair, ctx->source) : "";
  return true;
}

CCode* RunningCode() { return VM_CurrentContext ? VM_CurrentContext->code : nullptr; }

}  // namespace

void VM_InstallExecution() {
  CodeExecution_Hooks.vmExecute = RunCodeEntryBytecode;
  RuntimeOps_Hooks.runningCode = RunningCode;
  // Variable reads: an object without a prototype inherits from the running
  // code's static struct, and a read error names the running self.
  Variable_Hooks.runningStaticStruct = [] {
    const CCode* code = RunningCode();
    return code != nullptr ? code->m_staticStruct : nullptr;
  };
  Variable_Hooks.runningSelfId = [] {
    const VMContext* ctx = VM_CurrentContext;
    return ctx != nullptr && ctx->self != nullptr ? ctx->self->m_id : TARGET_SELF;
  };
  StackTrace_RefreshLines = RefreshTraceLines;
  CodeEntriesError_Hooks.interpreterPlace = InterpreterPlace;
  RuntimeOps_Hooks.execute = RunFunctionBytecode;
  RuntimeOps_Hooks.setOuterScope = SetOuterScope;
  VM_InstallTryHooks();
}

void F_DebugGetCallstack(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const int32_t maximum = argc > 0 ? ZqrGI32(args, 0) : 100;
  StackTrace_Refresh();
  const int32_t frames = StackTrace_Depth();
  int32_t n = frames < maximum ? frames : maximum;
  if (n < 0) n = 0;
  CountedArray* array = Array_Create();
  Array_SetLength(array, n + 1);  // grown entries are the real 0; the last one stays so
  const StackTraceFrame* frame = StackTraceTop;
  char text[1024];
  for (int32_t i = 0; i < n && frame; ++i, frame = frame->previous) {
    const char* name = frame->name ? frame->name : "";
    if (frame->line < 0)
      std::snprintf(text, sizeof text, "%s", name);
    else
      std::snprintf(text, sizeof text, "%s:%d", name, frame->line + 1);
    RValue_InitString(&array->items[i], text);
  }
  RValue_Free(result);
  result->flags = 0;
  result->arr = array;
  result->kind = VALUE_ARRAY;
}
