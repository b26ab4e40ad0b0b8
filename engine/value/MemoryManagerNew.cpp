// The program's global operator new and delete go through the memory manager,
// so that every allocation of the process is counted in its totals. Only in
// the pooled build: the sanitizer build keeps the runtime's own operators so
// that every block stays visible to it.
//
// operator new never returns null (a failed allocation throws std::bad_alloc)
// and new(0) still gives a distinct block, as the language requires; the
// manager itself answers null for both.
#include <cstddef>
#include <new>

#include "engine/value/MemoryManager.h"

#if ENGINE_POOLED_MEMORY

static void* AllocateOrThrow(std::size_t size) {
  void* block = MemoryManager_Allocate(size == 0 ? 1 : size, __FILE__, __LINE__, true);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

static void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return MemoryManager_Allocate(size == 0 ? 1 : size, __FILE__, __LINE__, true);
  } catch (...) {
    return nullptr;
  }
}

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }

void operator delete(void* block) noexcept { MemoryManager_Release(block, false); }
void operator delete[](void* block) noexcept { MemoryManager_Release(block, false); }
void operator delete(void* block, std::size_t) noexcept { MemoryManager_Release(block, false); }
void operator delete[](void* block, std::size_t) noexcept { MemoryManager_Release(block, false); }
void operator delete(void* block, const std::nothrow_t&) noexcept { MemoryManager_Release(block, false); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { MemoryManager_Release(block, false); }

#endif
