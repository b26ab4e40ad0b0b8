// Value-stack blocks of the interpreter: 32 KiB blocks aligned to 32 KiB,
// carved 31 at a time from slabs that are never returned.
// Invariant: a block is on the free list or handed out, never both; a block
// handed back that does not lie in a slab goes to the memory manager.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t VM_STACK_BLOCK_SIZE = 32768;
constexpr size_t VM_STACK_SLAB_SIZE = 1081360;
constexpr int32_t VM_STACK_BLOCKS_PER_SLAB = 31;

// A 32 KiB block (zero-filled only when asked).
uint8_t* VMStackPool_Take(bool zero);
// Returns a block to the pool, or a larger grown block to the memory manager.
void VMStackPool_Return(uint8_t* block);
// Whether a block lies inside one of the pool's slabs.
bool VMStackPool_Owns(const uint8_t* block);
// Blocks handed out and blocks on the free list.
int32_t VMStackPool_InUse();
int32_t VMStackPool_Free();
int32_t VMStackPool_SlabCount();
