// The breakpoint table. Invariant: see the header; addresses are checked
// against the decode cache when they are added, because they arrive from
// the debugger link.
#include "engine/script/vm/VMBreakpoints.h"

#include <cstring>

#include "engine/script/vm/VMBuffer.h"
#include "engine/value/MemoryManager.h"

// Keeps the code words that breakpoints replace and swaps them in and out of live bytecode.
// Breakpoints_Add saves the word at an instruction start and copies the condition, but leaves the
// code as it is; Breakpoints_Arm then writes the breakpoint word over each held address, and
// Breakpoints_RestoreCode puts the saved words back. Clear and Remove drop slots without writing
// the saved word, so armed code has to be restored before them. Breakpoints_ForgetRange does both
// steps for code whose tables are being freed.
bool VM_BreakpointsClearing = false;
int64_t VM_DebugInstructionCount = 0;

namespace {

VMBreakpoint g_breakpoints[VM_BREAKPOINT_SLOTS];
bool g_breakpointsReady = false;

void FreeSlot(VMBreakpoint& slot) {
  if (slot.condition) MemoryManager_Free(slot.condition);
  slot = VMBreakpoint{0, VM_BREAKPOINT_FREE, 0, nullptr};
}

// Static storage starts with address 0, which is not VM_BREAKPOINT_FREE, so without this pass each
// slot would look taken by address 0.
void EnsureTable() {
  if (g_breakpointsReady) return;
  g_breakpointsReady = true;
  for (VMBreakpoint& slot : g_breakpoints) slot = VMBreakpoint{0, VM_BREAKPOINT_FREE, 0, nullptr};
}

}  // namespace

void VM_Init() {
  Breakpoints_Clear();
  VM_DebugInstructionCount = 0;
}

void Breakpoints_Clear() {
  EnsureTable();
  for (VMBreakpoint& slot : g_breakpoints) FreeSlot(slot);
}

int32_t Breakpoints_Find(const uint8_t* address) {
  EnsureTable();
  for (int32_t i = 0; i < VM_BREAKPOINT_USABLE; ++i)
    if (g_breakpoints[i].address == reinterpret_cast<uintptr_t>(address)) return i;
  return -1;
}

bool Breakpoints_Add(uint8_t* address, uint32_t conditionSize, const uint8_t* condition) {
  EnsureTable();
  // The liveness test comes first because the word is read through this address below. A duplicate
  // is refused because, once armed, its code word is the breakpoint word and would be saved as if
  // it were the original.
  if (!VMBuffer_IsLiveInstructionStart(address) || Breakpoints_Find(address) >= 0) return false;
  for (int32_t i = 0; i < VM_BREAKPOINT_USABLE; ++i) {
    VMBreakpoint& slot = g_breakpoints[i];
    if (slot.address != VM_BREAKPOINT_FREE) continue;
    std::memcpy(&slot.savedWord, address, 4);
    slot.address = reinterpret_cast<uintptr_t>(address);
    // Without a condition pointer the size is forced to 0, so the two fields agree.
    slot.conditionSize = condition ? conditionSize : 0;
    slot.condition = nullptr;
    if (condition && conditionSize) {
      slot.condition = static_cast<uint8_t*>(MemoryManager_Allocate(conditionSize, __FILE__, __LINE__, false));
      std::memcpy(slot.condition, condition, conditionSize);
    }
    return true;
  }
  return false;
}

void Breakpoints_Remove(const uint8_t* address) {
  const int32_t i = Breakpoints_Find(address);
  if (i >= 0) FreeSlot(g_breakpoints[i]);
}

void Breakpoints_RestoreCode() {
  EnsureTable();
  for (const VMBreakpoint& slot : g_breakpoints)
    if (slot.address != VM_BREAKPOINT_FREE) std::memcpy(reinterpret_cast<uint8_t*>(slot.address), &slot.savedWord, 4);
}

void Breakpoints_Arm() {
  EnsureTable();
  if (VM_BreakpointsClearing) return;
  for (const VMBreakpoint& slot : g_breakpoints) {
    if (slot.address == VM_BREAKPOINT_FREE) continue;
    const uint32_t word = VM_BREAKPOINT_WORD;
    std::memcpy(reinterpret_cast<uint8_t*>(slot.address), &word, 4);
  }
}

void Breakpoints_ForgetRange(const uint8_t* code, uint32_t size) {
  // A table not yet set up holds address 0 in its slots, not the free marker, and has nothing to
  // forget.
  if (!g_breakpointsReady) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(code), end = start + size;
  for (VMBreakpoint& slot : g_breakpoints) {
    if (slot.address == VM_BREAKPOINT_FREE || slot.address < start || slot.address >= end) continue;
    // The code bytes must still be allocated here, since the saved word is written back into them.
    std::memcpy(reinterpret_cast<uint8_t*>(slot.address), &slot.savedWord, 4);
    FreeSlot(slot);
  }
}

const VMBreakpoint* Breakpoints_Slot(int32_t index) {
  EnsureTable();
  return (index >= 0 && index < VM_BREAKPOINT_SLOTS) ? &g_breakpoints[index] : nullptr;
}
