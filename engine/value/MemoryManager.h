// The engine allocator: every engine block comes from here, tagged with the
// caller's source file and line (accepted, not stored). Pool blocks pass
// through small per-thread caches, which count as the pool's free blocks.
// Invariants: a block of 1..512 bytes (power-of-two classes) or of exactly
// 16,384 bytes comes from a size-class pool once pools are enabled and is
// aligned to its class size; every other block is a heap block preceded by a
// 32-byte header carrying the guards 0xDEADC0DE / 0xBAADB00B and its size, and
// the heap total counts the requested bytes of exactly the live heap blocks.
// Pool pages are never returned while the program runs. Built without
// ENGINE_POOLED_MEMORY (the sanitizer build) every block, pool elements
// included, is a separate heap block so that the sanitizers see each one.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// ---- size-class pools ------------------------------------------------------

// A pool of equal-sized blocks carved from large pages, with a free list
// threaded through the free blocks. Registered pools put their pages in the
// manager's page registry, so that MemoryManager_Release finds them; the
// unregistered ones are driven directly by their users (value cells, the
// interpreter's stacks) and check ownership themselves.
class CBucketBase {
 public:
  // Walks the free list under the lock; a block outside every page of this
  // pool is heap corruption and stops the program. Returns the blocks seen.
  virtual int32_t ValidateFreeList();
  virtual size_t ElementSize() const;
  // Takes the block back; false when the pool refuses it (only unregistered
  // pools check that the block lies in one of their pages).
  virtual bool FreeElement(void* block);

  // Pops a block (carving a new page when the free list is empty); cleared
  // when asked. Null when the page allocation failed (the failure has been
  // reported through the manager's allocation-failure path).
  void* AllocElement(bool clear);

  // Blocks handed out, and free blocks (the manager's own classes count the
  // blocks waiting in thread caches as free).
  int32_t UsedCount() const;
  int32_t FreeCount() const;

  // For the manager's thread caches: moves up to `want` blocks (carving a
  // page when none is free) onto *chain as a linked list; returns how many
  // (0 after a reported failure). PutBatch takes back a chain of n blocks.
  int32_t TakeBatch(void** chain, int32_t want);
  void PutBatch(void* chain, int32_t n);
  uint32_t PoolBytes() const { return m_poolBytes; }
  bool Registered() const { return m_registered; }

 protected:
  constexpr CBucketBase(uint32_t elementSize, uint32_t poolBytes, bool registered)
      : m_elementSize(elementSize), m_poolBytes(poolBytes), m_registered(registered) {}
  // Pools live for the whole program; they are never destroyed through a base pointer.
  ~CBucketBase() = default;

 private:
  bool AddPageLocked();
  bool OwnsLocked(const void* block) const;

  void* m_pages = nullptr;     // newest page; each page's first word links the previous one
  void* m_freeList = nullptr;  // newest free block; each free block's first word links the next
  std::atomic<int32_t> m_used{0};
  std::atomic<int32_t> m_free{0};
  pthread_mutex_t m_lock = PTHREAD_MUTEX_INITIALIZER;
  uint32_t m_elementSize;
  uint32_t m_poolBytes;
  bool m_registered;
  void* m_heapBlocks = nullptr;  // without pooling: the blocks handed out, for FreeElement's check
};

template <uint32_t kElementBytes, uint32_t kPoolBytes, bool kRegistered>
class CBucket final : public CBucketBase {
  static_assert((kElementBytes & (kElementBytes - 1)) == 0 && kElementBytes >= 8,
                "element size must be a power of two of at least 8");
  static_assert(kPoolBytes / kElementBytes >= 2, "a page must hold at least one block");

 public:
  constexpr CBucket() : CBucketBase(kElementBytes, kPoolBytes, kRegistered) {}
};

// The interpreter's 32 KiB value stacks: 31 blocks per 1 MiB page, each
// aligned to 32,768. Its free blocks count in MemoryManager_PooledBytes.
using VMStackPoolType = CBucket<32768, 1048576, false>;
extern VMStackPoolType VMStackPool;

// ---- allocation ------------------------------------------------------------

// A block of at least size bytes, zero-filled when clear is set; null for
// size 0. On failure the totals are printed and "Memory allocation failed:
// Attempting to allocate %llu bytes\n" is raised; null when the raise returns.
void* MemoryManager_Allocate(size_t size, const char* file, int line, bool clear);
// Null does nothing. fromResize is accepted for callers' symmetry.
void MemoryManager_Release(void* block, bool fromResize = false);
// Null allocates (cleared); size 0 releases and returns null; the same size
// (a pool block's size is its class size) returns the same block; otherwise a
// new cleared block gets min(old, new) bytes and the old one is released.
// When that allocation fails, the old block stays valid and null is returned.
// A block the manager did not allocate stops the program.
void* MemoryManager_Reallocate(void* block, size_t size, const char* file, int line);
// alignment: a power of two. No zero fill; size 0 gives null. Release with
// MemoryManager_Release.
void* MemoryManager_AllocateAligned(size_t size, size_t alignment, const char* file, int line);
// True when p starts a heap block or is an aligned pointer into one; false
// for pool blocks and null.
bool MemoryManager_IsHeapBlock(const void* p);

// Short forms.
void MemoryManager_Free(void* block);
void* MemoryManager_AllocateNoClear(size_t size);
void* MemoryManager_AllocateArray(size_t count, size_t size);  // count x size, cleared
void* MemoryManager_Resize(void* block, size_t size);
// Resizes the block *holder holds (null allocates) and stores the result back.
void* MemoryManager_ResizePointer(void** holder, size_t size, const char* file = nullptr, int line = 0);
template <class T>
inline T* MemoryManager_ResizePointer(T** holder, size_t size, const char* file = nullptr, int line = 0) {
  T* p = static_cast<T*>(MemoryManager_Reallocate(*holder, size, file, line));
  *holder = p;
  return p;
}
// A copy of a zero-terminated text in a new block (text must not be null).
char* MemoryManager_DuplicateString(const char* text);

// ---- totals ----------------------------------------------------------------

// Bytes of free blocks held by the registered pools and VMStackPool.
int64_t MemoryManager_PooledBytes();
// Requested bytes of the live heap blocks, and the peak of that total (raised
// further by MemoryManager_GetTotals).
int64_t MemoryManager_HeapBytes();
int64_t MemoryManager_PeakBytes();
// used = heap bytes in use - pooled free bytes - free value-cell bytes;
// free = pooled free bytes + free value-cell bytes; peak = max(peak, used),
// stored back. Any output may be null.
void MemoryManager_GetTotals(int64_t* used, int64_t* free, int64_t* peak);

using MemoryTotalsCallback = void (*)(void* user, const char* key, int64_t value);
// Calls back with "totalUsed", "free" and "peakUsage" (each only when not
// zero) and, unless quiet, prints the three total lines to the debug console.
void MemoryManager_ReportTotals(MemoryTotalsCallback callback, void* user, bool quiet);

// Turns the pool path on (during start-up; before it every block is a heap block).
void MemoryManager_EnablePools();

// ---- hooks filled by higher layers -----------------------------------------

// The bytes of free value cells (RValueCell_FreeBytes); none counted until set.
void MemoryManager_SetFreeCellBytesSource(int64_t (*source)());
// Where the manager's debug-console lines go; stderr until set, null restores it.
void MemoryManager_SetDebugOutput(void (*output)(const char* text));

// ---- "MemoryManagerMutex" --------------------------------------------------

// A re-entrant lock for string reference counts and similar short sections.
void MemoryManagerMutex_Lock();
void MemoryManagerMutex_Unlock();
