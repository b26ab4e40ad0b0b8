// The interpreter's instruction handlers, one per handler slot (the opcode
// byte's low five bits) plus the specialised shapes the decoder picks.
// Invariant: VM_GenericHandler(slot) is the handler of every word of that
// slot except the specialised shapes named in VMBuffer_Decode.
#pragma once

#include <cstdint>

#include "engine/script/vm/VMContext.h"

// The generic handler of a slot (0..31).
VMHandler VM_GenericHandler(uint32_t slot);

// Value instructions.
uint8_t* DoAdd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoSub(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoMul(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoDiv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoRem(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoMod(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoAnd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoOr(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoXor(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoShl(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoShr(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoConvIntToVar(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
// The type an arithmetic or bitwise word between two raw types pushes when it
// succeeds: a function of the word alone (the operand types choose the
// operation). -1 when the word fails whatever its operands.
int32_t VM_RawArithResultType(uint32_t word);

// Stack, variable and flow instructions.
uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoPushLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoPushGlobal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoPushBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoPushI(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
// Frees the list arrays of with blocks still open (a context left by an error).
void VM_FreeWithLists(VMContext* ctx);
// The same for the lists opened after `keep` (the innermost one kept).
void VM_FreeWithListsDownTo(VMContext* ctx, void* keep);
uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoExit(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
// pushv / popv: the variable operand word is the top stack item (a 32-bit
// integer, checked against the variable tables), the rest as with an operand.
uint8_t* VM_WithStackedOperand(uint32_t word, uint8_t* sp, VMContext* ctx, VMHandler handler, const char* name);
// The variable push of DoPush (type 5), without the owner-stack bracket.
uint8_t* VM_PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);

// Calls and the pre-decoded local store.
uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoCallScript(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoCallBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoCallExtension(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
uint8_t* DoPopLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);

// Text parsers of the value instructions. With report set, a failure raises
// "unable to convert string "%s" to float" (to int64, to bool) as a script
// error; every failure sets *error (when given) and gives 0 or false.
double String_ToDouble(const char* text, bool report, bool* error);
int64_t String_ToInt64(const char* text, bool report, bool* error);
// A number is true above 0.5; else "true" or "false" in any case.
bool String_ToBool(const char* text, bool report, bool* error);
