// Breakpoints of the debugger: a table of 256 slots (only the first 255
// are used), each holding the code word a breakpoint replaces.
// Invariant: a slot only ever holds the address of an instruction start of
// a decoded buffer that is alive, so arming (which writes the breakpoint
// word there) and restoring can never write anywhere else; a buffer whose
// tables are freed takes its slots with it.
#pragma once

#include <cstdint>

constexpr int32_t VM_BREAKPOINT_SLOTS = 256;
constexpr int32_t VM_BREAKPOINT_USABLE = 255;
constexpr uint32_t VM_BREAKPOINT_WORD = 0xFFFF0000u;
constexpr uintptr_t VM_BREAKPOINT_FREE = 0xFFFFFFFFu;

struct VMBreakpoint {
  uint32_t savedWord;
  uintptr_t address;       // VM_BREAKPOINT_FREE when the slot is free
  uint32_t conditionSize;  // bytes of the condition's code
  uint8_t* condition;      // a copy of the condition's code, or null
};

// Every slot free with saved word 0 (VM_Init also zeroes the debug loop's
// instruction counter).
void VM_Init();
void Breakpoints_Clear();
// Takes the first free slot for an instruction start of a live decoded
// buffer (the word now there is saved); nothing for an address already
// held, a full table or any other address. True when a slot was taken.
bool Breakpoints_Add(uint8_t* address, uint32_t conditionSize, const uint8_t* condition);
void Breakpoints_Remove(const uint8_t* address);
// Writes every used slot's saved word back over its code word.
void Breakpoints_RestoreCode();
// Writes the breakpoint word over every used slot's code word, unless the
// debugger is clearing breakpoints.
void Breakpoints_Arm();
// Frees the slots whose addresses lie in [code, code + size) (their buffer
// is going away).
void Breakpoints_ForgetRange(const uint8_t* code, uint32_t size);
const VMBreakpoint* Breakpoints_Slot(int32_t index);
// The slot holding an address, or -1.
int32_t Breakpoints_Find(const uint8_t* address);

extern bool VM_BreakpointsClearing;
// Instructions counted by the debug loop.
extern int64_t VM_DebugInstructionCount;
