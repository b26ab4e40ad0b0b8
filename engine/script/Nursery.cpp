// The nursery arena. Blocks are carved from the current block; when it runs
// out a bigger block is chained in front, and the reset folds the chain back
// into one main block of the largest size seen, so a steady frame stops
// allocating after its first frames.
#include "engine/script/Nursery.h"

#include <cstring>

#include "engine/platform/Lock.h"
#include "engine/value/MemoryManager.h"

namespace {

// Hands out short-lived memory by moving a pointer through a block. Nursery_Alloc rounds the
// request, takes it from the current block and chains a bigger block when the room is too small;
// Nursery_Reset releases the chain and starts over in the main block. The state sits in g_nursery,
// and the public functions that touch it directly hold NurseryMutex while they do. Pointers handed
// out before a reset are stale after it.
struct ChainedBlock {
  ChainedBlock* next;
  size_t size;
  // the usable bytes follow, 16-aligned
};
constexpr size_t kHeader = 16;
static_assert(sizeof(ChainedBlock) <= kHeader, "header must fit its slot");
constexpr size_t kInitialMainSize = 64 * 1024;

// free and room describe the current block, which is the main block or the head of the chain, and
// must change together. largest counts usable bytes without the header and survives a reset.
struct NurseryArena {
  unsigned char* mainBlock = nullptr;
  size_t mainSize = 0;
  ChainedBlock* chain = nullptr;
  unsigned char* free = nullptr;
  size_t room = 0;
  size_t largest = 0;
  void* last = nullptr;
};

NurseryArena g_nursery;

CCriticalSection& NurseryMutex() {
  // "NurseryMutex", created on first use.
  static CCriticalSection section;
  return section;
}

// Rounds up to a multiple of 16: 1 gives 16, 16 stays 16, 17 gives 32.
size_t Round16(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }

// The caller must already hold NurseryMutex.
void EnsureMainLocked() {
  if (g_nursery.mainBlock != nullptr) return;
  g_nursery.mainBlock = static_cast<unsigned char*>(
      MemoryManager_Allocate(kInitialMainSize, __FILE__, __LINE__, false));
  g_nursery.mainSize = kInitialMainSize;
  if (g_nursery.largest < kInitialMainSize) g_nursery.largest = kInitialMainSize;
  g_nursery.free = g_nursery.mainBlock;
  g_nursery.room = kInitialMainSize;
}

}  // namespace

void* Nursery_Alloc(size_t size) {
  CCriticalSectionGuard guard(NurseryMutex());
  EnsureMainLocked();
  // A request for zero bytes still takes 16, so it gets an address of its own.
  size = Round16(size == 0 ? 1 : size);
  if (g_nursery.room < size) {
    // With largest at 65536 the next block has 98304 bytes. A request of 200000 exceeds that, so
    // its block gets 300000. What was left in the previous block stays unused until the reset.
    size_t blockSize = g_nursery.largest * 3 / 2;
    if (blockSize < size) blockSize = size * 3 / 2;
    blockSize = Round16(blockSize);
    g_nursery.largest = blockSize;
    auto* block = static_cast<ChainedBlock*>(
        MemoryManager_Allocate(kHeader + blockSize, __FILE__, __LINE__, false));
    block->next = g_nursery.chain;
    block->size = blockSize;
    g_nursery.chain = block;
    g_nursery.free = reinterpret_cast<unsigned char*>(block) + kHeader;
    g_nursery.room = blockSize;
  }
  void* result = g_nursery.free;
  g_nursery.last = result;
  g_nursery.free += size;
  g_nursery.room -= size;
  return result;
}

void Nursery_FreeLast(void* block) {
  CCriticalSectionGuard guard(NurseryMutex());
  if (block == nullptr || block != g_nursery.last) return;
  auto* start = static_cast<unsigned char*>(block);
  // The distance from start to free is the rounded size of the last allocation. Clearing last
  // below allows one step back only.
  g_nursery.room += static_cast<size_t>(g_nursery.free - start);
  g_nursery.free = start;
  g_nursery.last = nullptr;
}

void Nursery_Reset() {
  CCriticalSectionGuard guard(NurseryMutex());
  while (g_nursery.chain != nullptr) {
    ChainedBlock* next = g_nursery.chain->next;
    MemoryManager_Release(g_nursery.chain);
    g_nursery.chain = next;
  }
  // If the frame grew largest from 65536 to 98304, the main block is replaced by one of 98304
  // bytes.
  if (g_nursery.mainBlock != nullptr && g_nursery.mainSize != g_nursery.largest) {
    MemoryManager_Release(g_nursery.mainBlock);
    g_nursery.mainBlock = nullptr;
  }
  if (g_nursery.mainBlock == nullptr && g_nursery.largest > 0) {
    g_nursery.mainBlock = static_cast<unsigned char*>(
        MemoryManager_Allocate(g_nursery.largest, __FILE__, __LINE__, false));
    g_nursery.mainSize = g_nursery.largest;
  }
  g_nursery.free = g_nursery.mainBlock;
  g_nursery.room = g_nursery.mainSize;
  g_nursery.last = nullptr;
}

char* Nursery_CopyText(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(Nursery_Alloc(length + 1));
  std::memcpy(copy, text, length + 1);
  return copy;
}

size_t Nursery_LargestBlockSize() {
  CCriticalSectionGuard guard(NurseryMutex());
  return g_nursery.largest;
}

size_t Nursery_RoomLeft() {
  CCriticalSectionGuard guard(NurseryMutex());
  return g_nursery.room;
}

int Nursery_ChainLength() {
  CCriticalSectionGuard guard(NurseryMutex());
  int n = 0;
  for (ChainedBlock* b = g_nursery.chain; b != nullptr; b = b->next) ++n;
  return n;
}
