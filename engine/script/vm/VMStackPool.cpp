// The stack pool. Invariant: every list change happens under the pool's
// lock, since a block can be handed back from any context.
#include "engine/script/vm/VMStackPool.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "engine/value/MemoryManager.h"

namespace {

// Hands out fixed-size stack blocks from a linked free list, adding a slab when the list is empty.
// Takes and returns change list and counters together under the exclusive lock, so inUse plus
// freeCount stays 31 per slab; queries share the lock.
struct StackPoolState {
  std::shared_mutex lock;
  std::vector<uint8_t*> slabs;
  uint8_t* freeList = nullptr;  // each free block's first word links the next
  int32_t inUse = 0;
  int32_t freeCount = 0;
};

StackPoolState& Pool() {
  // Never deleted, so blocks can still come back while static objects are destroyed at exit.
  static StackPoolState* pool = new StackPoolState;
  return *pool;
}

void AddSlab(StackPoolState& pool) {
  auto* slab = static_cast<uint8_t*>(MemoryManager_Allocate(VM_STACK_SLAB_SIZE, __FILE__, __LINE__, false));
  std::memset(slab, 'x', VM_STACK_SLAB_SIZE);
  pool.slabs.push_back(slab);
  // Rounds up to the next 32 KiB boundary: a slab at 0x10010 gets its first block at 0x18000.
  const uintptr_t first = (reinterpret_cast<uintptr_t>(slab) + VM_STACK_BLOCK_SIZE - 1) & ~(VM_STACK_BLOCK_SIZE - 1);
  // Runs backwards so the lowest block ends up at the head and is taken first.
  for (int32_t i = VM_STACK_BLOCKS_PER_SLAB - 1; i >= 0; --i) {
    auto* block = reinterpret_cast<uint8_t*>(first + size_t(i) * VM_STACK_BLOCK_SIZE);
    std::memcpy(block, &pool.freeList, sizeof pool.freeList);
    pool.freeList = block;
    ++pool.freeCount;
  }
}

bool InSlab(const StackPoolState& pool, const uint8_t* block) {
  for (const uint8_t* slab : pool.slabs)
    if (block >= slab && block < slab + VM_STACK_SLAB_SIZE) return true;
  return false;
}

}  // namespace

uint8_t* VMStackPool_Take(bool zero) {
  StackPoolState& pool = Pool();
  uint8_t* block;
  {
    std::unique_lock<std::shared_mutex> guard(pool.lock);
    if (!pool.freeList) AddSlab(pool);
    block = pool.freeList;
    std::memcpy(&pool.freeList, block, sizeof pool.freeList);
    --pool.freeCount;
    ++pool.inUse;
  }
  // Needs no lock, as the block is already off the list. Without zero, its first word still holds
  // the old link.
  if (zero) std::memset(block, 0, VM_STACK_BLOCK_SIZE);
  return block;
}

void VMStackPool_Return(uint8_t* block) {
  if (!block) return;
  StackPoolState& pool = Pool();
  std::unique_lock<std::shared_mutex> guard(pool.lock);
  if (!InSlab(pool, block)) {
    // Such a block was never counted here, so the counters stay untouched and the lock need not
    // span the free.
    guard.unlock();
    MemoryManager_Free(block);
    return;
  }
  std::memcpy(block, &pool.freeList, sizeof pool.freeList);
  pool.freeList = block;
  ++pool.freeCount;
  --pool.inUse;
}

bool VMStackPool_Owns(const uint8_t* block) {
  StackPoolState& pool = Pool();
  std::shared_lock<std::shared_mutex> guard(pool.lock);
  return InSlab(pool, block);
}

int32_t VMStackPool_InUse() {
  std::shared_lock<std::shared_mutex> guard(Pool().lock);
  return Pool().inUse;
}
int32_t VMStackPool_Free() {
  std::shared_lock<std::shared_mutex> guard(Pool().lock);
  return Pool().freeCount;
}
int32_t VMStackPool_SlabCount() {
  std::shared_lock<std::shared_mutex> guard(Pool().lock);
  return int32_t(Pool().slabs.size());
}
