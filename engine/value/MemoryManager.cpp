// The engine allocator: size-class pools with per-thread caches, the page
// registry and its lock-free page map, heap blocks with guarded headers and
// totals.
// Invariants: the registry holds the sorted {first byte, last byte} bounds of
// every registered page, so a block lies in a registered page exactly when
// the first bound not below it sits at an odd position; every registered page
// of at least kMapMinPageBytes is also in the page map, which is only ever
// added to (pages are never returned), so a reader needs no lock; the shared
// heap total plus every listed thread's heap delta equals the requested bytes
// of the live heap blocks (pool pages included); a pool's free count equals
// the length of its free list plus the blocks of its class sitting in thread
// caches.
// Lock order: a pool's lock, then the global lock, then the registry lock,
// then the cache-list lock. No error is raised while any of these locks is
// held.
#include "engine/value/MemoryManager.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "engine/value/Error.h"

namespace {

constexpr size_t kHeaderBytes = 32;
constexpr uint32_t kGuardA = 0xDEADC0DEu;
constexpr uint32_t kGuardB = 0xBAADB00Bu;
constexpr uint32_t kAlignedMarker = 0x1234ABCDu;
constexpr size_t kPageLinkBytes = 16;  // {previous page, owning pool}
constexpr unsigned char kPageFill = 0x78;

// Heap blocks, totals and the totals report.
constinit pthread_mutex_t g_globalLock = PTHREAD_MUTEX_INITIALIZER;
// Atomics rather than the global lock: every heap block adds and removes.
// A thread with a cache counts its own heap blocks in its cache's delta
// (folded in here now and then and when it ends), so that allocating and
// releasing on one thread changes no shared line.
constinit std::atomic<int64_t> g_heapTotal{0};
constinit std::atomic<int64_t> g_peak{0};

// Page registry: bounds[0..count) sorted, two per page.
constinit pthread_rwlock_t g_registryLock = PTHREAD_RWLOCK_INITIALIZER;
constinit uintptr_t* g_bounds = nullptr;
constinit size_t g_boundCount = 0;
constinit size_t g_registryCapacity = 0;  // in pages

constinit pthread_mutex_t g_managerMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

constinit std::atomic<bool> g_poolsEnabled{false};
constinit std::atomic<bool> g_heapCorrupted{false};
constinit std::atomic<int64_t (*)()> g_freeCellBytes{nullptr};
constinit std::atomic<void (*)(const char*)> g_debugOutput{nullptr};

constinit CBucket<8, 128 * 1024, true> g_pool8;
constinit CBucket<16, 256 * 1024, true> g_pool16;
constinit CBucket<32, 256 * 1024, true> g_pool32;
constinit CBucket<64, 512 * 1024, true> g_pool64;
constinit CBucket<128, 512 * 1024, true> g_pool128;
constinit CBucket<256, 1024 * 1024, true> g_pool256;
constinit CBucket<512, 2 * 1024 * 1024, true> g_pool512;
constinit CBucket<16384, 256 * 1024, true> g_pool16k;

constexpr int kClassCount = 8;
CBucketBase* const g_classPools[kClassCount] = {&g_pool8,   &g_pool16,  &g_pool32,  &g_pool64,
                                                &g_pool128, &g_pool256, &g_pool512, &g_pool16k};
CBucketBase* const g_countedPools[9] = {&g_pool8,   &g_pool16,  &g_pool32,  &g_pool64,   &g_pool128,
                                        &g_pool256, &g_pool512, &g_pool16k, &VMStackPool};

class MutexGuard {
 public:
  explicit MutexGuard(pthread_mutex_t* m) : m_mutex(m) { pthread_mutex_lock(m_mutex); }
  ~MutexGuard() { pthread_mutex_unlock(m_mutex); }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  pthread_mutex_t* m_mutex;
};

void DebugPrint(const char* text) {
  if (auto output = g_debugOutput.load(std::memory_order_acquire)) {
    output(text);
  } else {
    std::fputs(text, stderr);
  }
}

uint32_t Load32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store32(unsigned char* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// ---- heap blocks -----------------------------------------------------------

void RaisePeak(int64_t total) {
  int64_t peak = g_peak.load(std::memory_order_relaxed);
  while (total > peak && !g_peak.compare_exchange_weak(peak, total, std::memory_order_relaxed)) {
  }
}

// Counts a heap block's bytes in (positive) or out (negative).
void AddHeapBytes(int64_t bytes);

// Recently released heap blocks of up to this size wait in a few per-thread
// slots (see ThreadCache) for a request of the same size.
constexpr size_t kHeapCacheMaxBytes = 65536;
unsigned char* HeapCacheTake(size_t size);
bool HeapCacheKeep(unsigned char* raw, size_t size);

// A heap block with its header and bookkeeping; null on failure, which the
// caller reports (so that a pool can report it after dropping its lock).
void* HeapAllocate(size_t size, bool clear) {
  if (size > SIZE_MAX - kHeaderBytes) return nullptr;
  unsigned char* raw = size <= kHeapCacheMaxBytes ? HeapCacheTake(size) : nullptr;
  if (!raw) raw = static_cast<unsigned char*>(std::malloc(size + kHeaderBytes));
  if (!raw) return nullptr;
  std::memset(raw, 0, 8);
  Store32(raw + 8, static_cast<uint32_t>(size));
  Store32(raw + 12, kGuardA);
  Store32(raw + 16, kGuardB);
  std::memset(raw + 20, 0, 8);
  // The spare word keeps the high half of the size, so blocks of 4 GiB and
  // more still give back exactly what they added to the total.
  Store32(raw + 28, static_cast<uint32_t>(static_cast<uint64_t>(size) >> 32));
  AddHeapBytes(static_cast<int64_t>(size));
  unsigned char* block = raw + kHeaderBytes;
  if (clear) std::memset(block, 0, size);
  return block;
}

// The header of a heap block when its guards are present, else null.
unsigned char* HeaderOf(unsigned char* block) {
  unsigned char* header = block - kHeaderBytes;
  if (Load32(header + 12) == kGuardA && Load32(header + 16) == kGuardB) return header;
  return nullptr;
}

uint64_t HeaderSize(const unsigned char* header) {
  return static_cast<uint64_t>(Load32(header + 8)) | (static_cast<uint64_t>(Load32(header + 28)) << 32);
}

// The start of the underlying block when p carries an aligned-block marker.
unsigned char* AlignedBase(unsigned char* p) {
  uint32_t offset = Load32(p - 4);
  if ((offset & 0x80000000u) != 0 && Load32(p - 8) == kAlignedMarker) return p - (offset & 0x7FFFFFFFu);
  return nullptr;
}

void HeapRelease(void* block) {
  auto* p = static_cast<unsigned char*>(block);
  unsigned char* base = AlignedBase(p);
  unsigned char* header = HeaderOf(base ? base : p);
  if (!header) {
    std::free(block);
    return;
  }
  uint64_t size = HeaderSize(header);
  AddHeapBytes(-static_cast<int64_t>(size));
  // Wiped so that a second release of the same block is not counted twice.
  Store32(header + 12, 0);
  Store32(header + 16, 0);
  if (size <= kHeapCacheMaxBytes && HeapCacheKeep(header, static_cast<size_t>(size))) return;
  std::free(header);
}

// A heap block that stays a heap block is resized by the C heap, in place
// where it can be: a script array grows by one element per push, and copying
// the whole block each time made a loop of pushes quadratic. The grown part is
// zero-filled as for a new block; null (old block intact) on failure.
void* HeapResize(unsigned char* header, uint64_t oldSize, size_t size) {
  if (size > SIZE_MAX - kHeaderBytes) return nullptr;
  auto* raw = static_cast<unsigned char*>(std::realloc(header, size + kHeaderBytes));
  if (!raw) return nullptr;
  Store32(raw + 8, static_cast<uint32_t>(size));
  Store32(raw + 28, static_cast<uint32_t>(static_cast<uint64_t>(size) >> 32));
  AddHeapBytes(static_cast<int64_t>(size) - static_cast<int64_t>(oldSize));
  unsigned char* block = raw + kHeaderBytes;
  if (size > oldSize) std::memset(block + oldSize, 0, static_cast<size_t>(size - oldSize));
  return block;
}

// ---- page registry ---------------------------------------------------------

// ---- page map --------------------------------------------------------------
// Every 64 KiB granule of the address space maps to the (at most two) large
// pages that overlap it: one ending in the granule, one starting in it or
// covering it. Two levels of 2^16 entries cover 48-bit addresses; leaves are
// made on first use and, like the pages, never freed.

constexpr unsigned kGranuleShift = 16;
constexpr unsigned kLeafBits = 16;
constexpr unsigned kRootBits = 48 - kGranuleShift - kLeafBits;
constexpr size_t kMapMinPageBytes = size_t{2} << kGranuleShift;

struct PageSlot {
  std::atomic<const unsigned char*> pages[2];
};

constinit std::atomic<PageSlot*> g_pageMap[size_t{1} << kRootBits] = {};
// Set once a registered page too small for the map exists (only pools made
// outside the manager); lookups that miss the map then ask the registry.
constinit std::atomic<bool> g_smallPages{false};

// Called under the registry lock.
bool MapPage(const unsigned char* first, const unsigned char* last) {
  uintptr_t from = reinterpret_cast<uintptr_t>(first) >> kGranuleShift;
  uintptr_t to = reinterpret_cast<uintptr_t>(last) >> kGranuleShift;
  if ((to >> kLeafBits) >= (uintptr_t{1} << kRootBits)) return false;
  for (uintptr_t g = from; g <= to; ++g) {
    std::atomic<PageSlot*>& root = g_pageMap[g >> kLeafBits];
    PageSlot* leaf = root.load(std::memory_order_acquire);
    if (!leaf) {
      leaf = static_cast<PageSlot*>(std::calloc(size_t{1} << kLeafBits, sizeof(PageSlot)));
      if (!leaf) return false;
      root.store(leaf, std::memory_order_release);
    }
    PageSlot& slot = leaf[g & ((uintptr_t{1} << kLeafBits) - 1)];
    int at = slot.pages[0].load(std::memory_order_relaxed) ? 1 : 0;
    if (slot.pages[at].load(std::memory_order_relaxed)) return false;
    slot.pages[at].store(first, std::memory_order_release);
  }
  return true;
}

// The pool whose large page holds p, or null; no lock.
inline CBucketBase* FindPoolInMap(const void* p) {
  auto address = reinterpret_cast<uintptr_t>(p);
  uintptr_t g = address >> kGranuleShift;
  if ((g >> kLeafBits) >= (uintptr_t{1} << kRootBits)) return nullptr;
  PageSlot* leaf = g_pageMap[g >> kLeafBits].load(std::memory_order_acquire);
  if (!leaf) return nullptr;
  PageSlot& slot = leaf[g & ((uintptr_t{1} << kLeafBits) - 1)];
  for (const auto& entry : slot.pages) {
    const unsigned char* page = entry.load(std::memory_order_acquire);
    if (!page) break;
    auto* pool = reinterpret_cast<CBucketBase* const*>(page)[1];
    auto start = reinterpret_cast<uintptr_t>(page);
    if (address >= start && address - start < size_t{pool->PoolBytes()} + pool->ElementSize() + kPageLinkBytes)
      return pool;
  }
  return nullptr;
}

bool RegisterPage(const unsigned char* first, const unsigned char* last) {
  pthread_rwlock_wrlock(&g_registryLock);
  size_t pages = g_boundCount / 2;
  if (!g_bounds || pages + 1 >= g_registryCapacity) {
    size_t capacity = g_bounds ? g_registryCapacity + g_registryCapacity / 2 : 16;
    auto* grown = static_cast<uintptr_t*>(std::realloc(g_bounds, capacity * 2 * sizeof(uintptr_t)));
    if (!grown) {
      pthread_rwlock_unlock(&g_registryLock);
      return false;
    }
    g_bounds = grown;
    g_registryCapacity = capacity;
  }
  auto lo = reinterpret_cast<uintptr_t>(first);
  auto hi = reinterpret_cast<uintptr_t>(last);
  uintptr_t* at = std::lower_bound(g_bounds, g_bounds + g_boundCount, lo);
  std::memmove(at + 2, at, static_cast<size_t>(g_bounds + g_boundCount - at) * sizeof(uintptr_t));
  at[0] = lo;
  at[1] = hi;
  g_boundCount += 2;
  if (static_cast<size_t>(last - first) + 1 < kMapMinPageBytes || !MapPage(first, last))
    g_smallPages.store(true, std::memory_order_release);
  pthread_rwlock_unlock(&g_registryLock);
  return true;
}

// The registered pool whose page holds p, or null: the registry's answer.
CBucketBase* FindPoolInRegistry(const void* p) {
  auto key = reinterpret_cast<uintptr_t>(p);
  CBucketBase* pool = nullptr;
  pthread_rwlock_rdlock(&g_registryLock);
  if (g_bounds) {
    size_t at = static_cast<size_t>(std::lower_bound(g_bounds, g_bounds + g_boundCount, key) - g_bounds);
    if (at < g_boundCount && (at & 1) != 0) {
      auto* page = reinterpret_cast<CBucketBase* const*>(g_bounds[at - 1]);
      pool = page[1];
    }
  }
  pthread_rwlock_unlock(&g_registryLock);
  return pool;
}

[[maybe_unused]] inline CBucketBase* FindPool(const void* p) {
  if (CBucketBase* pool = FindPoolInMap(p)) return pool;
  return g_smallPages.load(std::memory_order_acquire) ? FindPoolInRegistry(p) : nullptr;
}

// ---- failure and totals ----------------------------------------------------

void PrintTotals(int64_t used, int64_t free, int64_t peak) {
  const struct {
    const char* format;
    int64_t value;
  } lines[] = {{"Total memory used = %lld (0x%08llx) bytes %.2fMB\n", used},
               {"Free memory = %lld (0x%08llx) bytes %.2fMB\n", free},
               {"Peak memory used = %lld (0x%08llx) bytes %.2fMB\n", peak}};
  for (const auto& line : lines) {
    if (line.value == 0) continue;
    char text[128];
    std::snprintf(text, sizeof text, line.format, static_cast<long long>(line.value),
                  static_cast<unsigned long long>(line.value), static_cast<double>(line.value) / (1024.0 * 1024.0));
    DebugPrint(text);
  }
}

// Called with no manager lock held: the raise may allocate or throw.
void ReportAllocationFailure(size_t size) {
  int64_t used, free, peak;
  MemoryManager_GetTotals(&used, &free, &peak);
  PrintTotals(used, free, peak);
  Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n", static_cast<unsigned long long>(size));
}

// The manager's size class of a size (0..6: 8 to 512 bytes, 7: 16 KiB), or -1.
inline int ClassFor(size_t size) {
  if (size <= 512) {
    int bits = std::bit_width(size - 1);
    return std::max(bits, 3) - 3;
  }
  return size == 16384 ? kClassCount - 1 : -1;
}

[[maybe_unused]] CBucketBase* PoolFor(size_t size) {
  int c = ClassFor(size);
  return c < 0 ? nullptr : g_classPools[c];
}

// The manager's class of a pool, or -1 for pools made elsewhere.
inline int ClassOf(const CBucketBase* pool) {
  for (int c = 0; c < kClassCount; ++c) {
    if (g_classPools[c] == pool) return c;
  }
  return -1;
}

// ---- thread caches ---------------------------------------------------------
// Each thread keeps a short free list per class, so that an allocation or a
// release touches no lock and no shared line; the pools' lists are only
// visited a batch at a time. Blocks in a cache still count as free blocks of
// their pool (see CBucketBase::FreeCount).

constexpr int32_t kCacheLimit[kClassCount] = {256, 256, 256, 128, 64, 32, 16, 4};
constexpr int kHeapSlots = 4;

struct ThreadCache {
  struct Bin {
    void* head;
    std::atomic<int32_t> count;  // written by the owner only; read by the totals
  };
  Bin bins[kClassCount];
  // Released heap blocks (header and all) kept for a request of the same
  // size: a frame's temporaries then skip the C heap. They are not live
  // blocks, so no total counts them.
  unsigned char* heapRaw[kHeapSlots];
  size_t heapSize[kHeapSlots];
  int heapNext;
  ThreadCache* next;
  // Heap bytes this thread added to the total less those it released, not
  // yet folded into g_heapTotal; written by the owner only, read by totals
  // under the cache-list lock.
  std::atomic<int64_t> heapDelta;
  bool listed;   // on the cache list
  bool retired;  // the thread is ending: go straight to the pools
};

// Initial-exec: the engine links into executables, and the general model costs a call per access.
__attribute__((tls_model("initial-exec"))) constinit thread_local ThreadCache t_cache = {};
constinit pthread_mutex_t g_cacheListLock = PTHREAD_MUTEX_INITIALIZER;
constinit ThreadCache* g_caches = nullptr;
constinit pthread_key_t g_cacheKey = 0;
constinit pthread_once_t g_cacheKeyOnce = PTHREAD_ONCE_INIT;

void FlushBin(int c, ThreadCache::Bin& bin, int32_t keep) {
  int32_t count = bin.count.load(std::memory_order_relaxed);
  if (count <= keep) return;
  // The first `keep` blocks stay; the rest go back in one piece.
  void** tail = nullptr;
  void* rest = bin.head;
  for (int32_t i = 0; i < keep; ++i) {
    tail = static_cast<void**>(rest);
    rest = *tail;
  }
  if (tail)
    *tail = nullptr;
  else
    bin.head = nullptr;
  g_classPools[c]->PutBatch(rest, count - keep);
  bin.count.store(keep, std::memory_order_relaxed);
}

void RetireThreadCache(void* cache) {
  auto* self = static_cast<ThreadCache*>(cache);
  self->retired = true;
  for (int c = 0; c < kClassCount; ++c) FlushBin(c, self->bins[c], 0);
  for (unsigned char*& raw : self->heapRaw) {
    std::free(raw);
    raw = nullptr;
  }
  pthread_mutex_lock(&g_cacheListLock);
  for (ThreadCache** at = &g_caches; *at; at = &(*at)->next) {
    if (*at == self) {
      *at = self->next;
      break;
    }
  }
  g_heapTotal.fetch_add(self->heapDelta.load(std::memory_order_relaxed), std::memory_order_relaxed);
  self->heapDelta.store(0, std::memory_order_relaxed);
  pthread_mutex_unlock(&g_cacheListLock);
  self->listed = false;
}

void MakeCacheKey() { pthread_key_create(&g_cacheKey, RetireThreadCache); }

// Puts the calling thread's cache on the list (so the totals see it) and
// arranges for it to be emptied when the thread ends.
void ListThreadCache(ThreadCache& cache) {
  pthread_once(&g_cacheKeyOnce, MakeCacheKey);
  pthread_setspecific(g_cacheKey, &cache);
  pthread_mutex_lock(&g_cacheListLock);
  cache.next = g_caches;
  g_caches = &cache;
  pthread_mutex_unlock(&g_cacheListLock);
  cache.listed = true;
}

// The blocks of a class held in all thread caches.
int32_t CachedBlocks(int c) {
  int32_t total = 0;
  pthread_mutex_lock(&g_cacheListLock);
  for (ThreadCache* cache = g_caches; cache; cache = cache->next)
    total += cache->bins[c].count.load(std::memory_order_relaxed);
  pthread_mutex_unlock(&g_cacheListLock);
  return total;
}

// A thread's delta is folded into the shared total beyond this, so that the
// peak another thread raises is never far below the true one.
constexpr int64_t kHeapDeltaFold = int64_t{1} << 20;

void AddHeapBytes(int64_t bytes) {
  ThreadCache& cache = t_cache;
  if (!cache.listed && !cache.retired) ListThreadCache(cache);
  if (cache.retired) {
    RaisePeak(g_heapTotal.fetch_add(bytes, std::memory_order_relaxed) + bytes);
    return;
  }
  int64_t delta = cache.heapDelta.load(std::memory_order_relaxed) + bytes;
  if (delta > kHeapDeltaFold || delta < -kHeapDeltaFold) {
    // Under the lock, so that a reader never sees the bytes in both or neither.
    pthread_mutex_lock(&g_cacheListLock);
    g_heapTotal.fetch_add(delta, std::memory_order_relaxed);
    cache.heapDelta.store(0, std::memory_order_relaxed);
    pthread_mutex_unlock(&g_cacheListLock);
    delta = 0;
  } else {
    cache.heapDelta.store(delta, std::memory_order_relaxed);
  }
  if (bytes > 0) RaisePeak(g_heapTotal.load(std::memory_order_relaxed) + delta);
}

unsigned char* HeapCacheTake(size_t size) {
  ThreadCache& cache = t_cache;
  for (int i = 0; i < kHeapSlots; ++i) {
    if (cache.heapRaw[i] && cache.heapSize[i] == size) {
      unsigned char* raw = cache.heapRaw[i];
      cache.heapRaw[i] = nullptr;
      return raw;
    }
  }
  return nullptr;
}

// Only threads whose cache is listed keep blocks (their end empties the
// slots); the sanitizer build keeps none, so that it sees every release.
bool HeapCacheKeep(unsigned char* raw, size_t size) {
#if ENGINE_POOLED_MEMORY
  ThreadCache& cache = t_cache;
  if (!cache.listed || cache.retired) return false;
  int at = cache.heapNext;
  for (int i = 0; i < kHeapSlots; ++i) {
    if (!cache.heapRaw[i]) {
      at = i;
      break;
    }
  }
  if (cache.heapRaw[at]) std::free(cache.heapRaw[at]);
  cache.heapRaw[at] = raw;
  cache.heapSize[at] = size;
  cache.heapNext = (at + 1) % kHeapSlots;
  return true;
#else
  (void)raw;
  (void)size;
  return false;
#endif
}

[[maybe_unused]] void* CacheAllocate(int c, bool clear) {
  ThreadCache& cache = t_cache;
  if (cache.retired) return g_classPools[c]->AllocElement(clear);
  ThreadCache::Bin& bin = cache.bins[c];
  void* block = bin.head;
  if (!block) {
    if (!cache.listed) ListThreadCache(cache);
    int32_t got = g_classPools[c]->TakeBatch(&bin.head, kCacheLimit[c] / 2);
    if (got == 0) return nullptr;
    bin.count.store(got, std::memory_order_relaxed);
    block = bin.head;
  }
  bin.head = *static_cast<void**>(block);
  bin.count.store(bin.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  if (clear) std::memset(block, 0, g_classPools[c]->ElementSize());
  return block;
}

[[maybe_unused]] void CacheRelease(int c, void* block) {
  ThreadCache& cache = t_cache;
  if (cache.retired || !cache.listed) {
    g_classPools[c]->FreeElement(block);
    return;
  }
  ThreadCache::Bin& bin = cache.bins[c];
  *static_cast<void**>(block) = bin.head;
  bin.head = block;
  int32_t count = bin.count.load(std::memory_order_relaxed) + 1;
  bin.count.store(count, std::memory_order_relaxed);
  if (count > kCacheLimit[c]) FlushBin(c, bin, kCacheLimit[c] / 2);
}

using BlockSet = std::unordered_set<void*>;

}  // namespace

constinit VMStackPoolType VMStackPool;

// ---- CBucketBase -----------------------------------------------------------

size_t CBucketBase::ElementSize() const { return m_elementSize; }

bool CBucketBase::OwnsLocked(const void* block) const {
  auto b = reinterpret_cast<uintptr_t>(block);
  for (void* page = m_pages; page; page = *static_cast<void**>(page)) {
    auto start = reinterpret_cast<uintptr_t>(page) + kPageLinkBytes;
    if (b >= start && b < start + m_poolBytes) return true;
  }
  return false;
}

bool CBucketBase::AddPageLocked() {
  size_t pageBytes = size_t{m_poolBytes} + m_elementSize + kPageLinkBytes;
  auto* page = static_cast<unsigned char*>(HeapAllocate(pageBytes, false));
  if (!page) return false;
  std::memset(page, kPageFill, pageBytes);
  void** links = reinterpret_cast<void**>(page);
  links[0] = m_pages;
  if (m_registered) {
    links[1] = this;
    if (!RegisterPage(page, page + pageBytes - 1)) {
      HeapRelease(page);
      return false;
    }
  }
  m_pages = page;
  uintptr_t first =
      (reinterpret_cast<uintptr_t>(page) + kPageLinkBytes + m_elementSize) & ~static_cast<uintptr_t>(m_elementSize - 1);
  int32_t count = static_cast<int32_t>(m_poolBytes / m_elementSize - 1);
  // Pushed in address order, so the highest block is handed out first.
  for (int32_t i = 0; i < count; ++i) {
    auto* block = reinterpret_cast<void**>(first + static_cast<uintptr_t>(i) * m_elementSize);
    *block = m_freeList;
    m_freeList = block;
  }
  m_free.fetch_add(count, std::memory_order_relaxed);
  return true;
}

int32_t CBucketBase::FreeCount() const {
  int c = ClassOf(this);
  return m_free.load(std::memory_order_relaxed) + (c < 0 ? 0 : CachedBlocks(c));
}

int32_t CBucketBase::UsedCount() const {
  int c = ClassOf(this);
  return m_used.load(std::memory_order_relaxed) - (c < 0 ? 0 : CachedBlocks(c));
}

int32_t CBucketBase::TakeBatch(void** chain, int32_t want) {
  int32_t taken = 0;
  {
    MutexGuard guard(&m_lock);
    if (m_freeList || AddPageLocked()) {
      void** tail = nullptr;
      void* block = m_freeList;
      while (block && taken < want) {
        tail = static_cast<void**>(block);
        block = *tail;
        ++taken;
      }
      *tail = nullptr;
      *chain = m_freeList;
      m_freeList = block;
      m_free.fetch_sub(taken, std::memory_order_relaxed);
      m_used.fetch_add(taken, std::memory_order_relaxed);
    }
  }
  if (taken == 0) ReportAllocationFailure(size_t{m_poolBytes} + m_elementSize + kPageLinkBytes);
  return taken;
}

void CBucketBase::PutBatch(void* chain, int32_t n) {
  if (n <= 0) return;
  void** tail = static_cast<void**>(chain);
  for (int32_t i = 1; i < n; ++i) tail = static_cast<void**>(*tail);
  MutexGuard guard(&m_lock);
  *tail = m_freeList;
  m_freeList = chain;
  m_free.fetch_add(n, std::memory_order_relaxed);
  m_used.fetch_sub(n, std::memory_order_relaxed);
}

#if ENGINE_POOLED_MEMORY

void* CBucketBase::AllocElement(bool clear) {
  void* block;
  {
    MutexGuard guard(&m_lock);
    if (!m_freeList && !AddPageLocked()) {
      block = nullptr;
    } else {
      block = m_freeList;
      m_freeList = *static_cast<void**>(block);
      m_free.fetch_sub(1, std::memory_order_relaxed);
      m_used.fetch_add(1, std::memory_order_relaxed);
    }
  }
  if (!block) {
    ReportAllocationFailure(size_t{m_poolBytes} + m_elementSize + kPageLinkBytes);
    return nullptr;
  }
  if (clear) std::memset(block, 0, m_elementSize);
  return block;
}

bool CBucketBase::FreeElement(void* block) {
  MutexGuard guard(&m_lock);
  if (!m_registered && !OwnsLocked(block)) return false;
  *static_cast<void**>(block) = m_freeList;
  m_freeList = block;
  m_free.fetch_add(1, std::memory_order_relaxed);
  m_used.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

#else  // every element is its own heap block, so the sanitizers see each one

void* CBucketBase::AllocElement(bool clear) {
  void* block = MemoryManager_AllocateAligned(m_elementSize, m_elementSize, __FILE__, __LINE__);
  if (!block) return nullptr;
  if (clear) std::memset(block, 0, m_elementSize);
  MutexGuard guard(&m_lock);
  if (!m_heapBlocks) m_heapBlocks = new BlockSet;
  static_cast<BlockSet*>(m_heapBlocks)->insert(block);
  m_used.fetch_add(1, std::memory_order_relaxed);
  return block;
}

bool CBucketBase::FreeElement(void* block) {
  {
    MutexGuard guard(&m_lock);
    auto* blocks = static_cast<BlockSet*>(m_heapBlocks);
    if (!blocks || blocks->erase(block) == 0) return false;
    m_used.fetch_sub(1, std::memory_order_relaxed);
  }
  MemoryManager_Release(block, false);
  return true;
}

#endif

int32_t CBucketBase::ValidateFreeList() {
  MutexGuard guard(&m_lock);
  int32_t seen = 0;
  for (void* block = m_freeList; block; block = *static_cast<void**>(block)) {
    if (!OwnsLocked(block)) {
      g_heapCorrupted.store(true);
      char text[160];
      std::snprintf(text, sizeof text, "Heap corruption: free block %p lies outside every page of the %u-byte pool\n",
                    block, m_elementSize);
      DebugPrint(text);
      std::abort();
    }
    ++seen;
  }
  return seen;
}

// ---- allocation ------------------------------------------------------------

void* MemoryManager_Allocate(size_t size, const char* /*file*/, int /*line*/, bool clear) {
  if (size == 0) return nullptr;
#if ENGINE_POOLED_MEMORY
  if (g_poolsEnabled.load(std::memory_order_acquire)) {
    int c = ClassFor(size);
    if (c >= 0) return CacheAllocate(c, clear);
  }
#endif
  void* block = HeapAllocate(size, clear);
  if (!block) ReportAllocationFailure(size);
  return block;
}

void MemoryManager_Release(void* block, bool /*fromResize*/) {
  if (!block) return;
#if ENGINE_POOLED_MEMORY
  if (CBucketBase* pool = FindPool(block)) {
    int c = ClassOf(pool);
    if (c >= 0) {
      CacheRelease(c, block);
      return;
    }
    if (pool->FreeElement(block)) return;
  }
#endif
  HeapRelease(block);
}

void* MemoryManager_Reallocate(void* block, size_t size, const char* file, int line) {
  if (!block) return MemoryManager_Allocate(size, file, line, true);
  auto* p = static_cast<unsigned char*>(block);
  uint64_t oldSize;
  unsigned char* plainHeader = nullptr;
#if ENGINE_POOLED_MEMORY
  CBucketBase* pool = FindPool(block);
#else
  CBucketBase* pool = nullptr;
#endif
  if (pool) {
    oldSize = pool->ElementSize();
  } else if (unsigned char* base = AlignedBase(p); base && HeaderOf(base)) {
    // The marker keeps only the offset: the old size is what the
    // underlying block holds from this pointer on.
    oldSize = HeaderSize(HeaderOf(base)) - static_cast<uint64_t>(p - base);
  } else if (unsigned char* header = HeaderOf(p)) {
    oldSize = HeaderSize(header);
    plainHeader = header;
  } else {
    DebugPrint("Why are we reallocing a block that we didn't alloc?!\n");
    std::abort();
  }
  if (size == oldSize) return block;
  if (size == 0) {
    MemoryManager_Release(block, true);
    return nullptr;
  }
  bool staysOnHeap = plainHeader != nullptr;
#if ENGINE_POOLED_MEMORY
  if (staysOnHeap && g_poolsEnabled.load(std::memory_order_acquire) && PoolFor(size)) staysOnHeap = false;
#endif
  if (staysOnHeap) {
    void* resized = HeapResize(plainHeader, oldSize, size);
    if (!resized) ReportAllocationFailure(size);
    return resized;
  }
  void* moved = MemoryManager_Allocate(size, file, line, true);
  if (!moved) return nullptr;
  std::memcpy(moved, block, static_cast<size_t>(std::min<uint64_t>(oldSize, size)));
  MemoryManager_Release(block, true);
  return moved;
}

void* MemoryManager_AllocateAligned(size_t size, size_t alignment, const char* file, int line) {
  if (size == 0) return nullptr;
  if (alignment == 0) alignment = 1;
  if ((alignment & (alignment - 1)) != 0 || alignment > 0x40000000u) {
    char text[128];
    std::snprintf(text, sizeof text, "MemoryManager_AllocateAligned: unsupported alignment %zu\n", alignment);
    DebugPrint(text);
    return nullptr;
  }
  if (size > SIZE_MAX - (alignment - 1)) {
    ReportAllocationFailure(size);
    return nullptr;
  }
  auto* raw = static_cast<unsigned char*>(MemoryManager_Allocate(size + alignment - 1, file, line, false));
  if (!raw) return nullptr;
  auto address = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (address + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
  auto* p = raw + (aligned - address);
  if (p != raw) {
    Store32(p - 8, kAlignedMarker);
    Store32(p - 4, static_cast<uint32_t>(aligned - address) | 0x80000000u);
  }
  return p;
}

bool MemoryManager_IsHeapBlock(const void* pointer) {
  if (!pointer) return false;
#if ENGINE_POOLED_MEMORY
  if (FindPool(pointer)) return false;
#endif
  auto* p = static_cast<unsigned char*>(const_cast<void*>(pointer));
  if (unsigned char* base = AlignedBase(p)) return HeaderOf(base) != nullptr;
  return HeaderOf(p) != nullptr;
}

void MemoryManager_Free(void* block) { MemoryManager_Release(block, false); }

void* MemoryManager_AllocateNoClear(size_t size) { return MemoryManager_Allocate(size, __FILE__, __LINE__, false); }

void* MemoryManager_AllocateArray(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) {
    ReportAllocationFailure(SIZE_MAX);
    return nullptr;
  }
  return MemoryManager_Allocate(count * size, __FILE__, __LINE__, true);
}

void* MemoryManager_Resize(void* block, size_t size) {
  return MemoryManager_Reallocate(block, size, __FILE__, __LINE__);
}

void* MemoryManager_ResizePointer(void** holder, size_t size, const char* file, int line) {
  void* p = MemoryManager_Reallocate(*holder, size, file ? file : __FILE__, file ? line : __LINE__);
  *holder = p;
  return p;
}

char* MemoryManager_DuplicateString(const char* text) {
  size_t bytes = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(MemoryManager_Allocate(bytes, __FILE__, __LINE__, false));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

// ---- totals ----------------------------------------------------------------

int64_t MemoryManager_PooledBytes() {
  // Counts are read without the pools' locks: a pool holds its lock while
  // its page allocation takes the global lock, and the totals report runs
  // under the global lock, so locking pools here could deadlock.
  int64_t bytes = 0;
  for (CBucketBase* pool : g_countedPools) {
    bytes += static_cast<int64_t>(pool->FreeCount()) * static_cast<int64_t>(pool->ElementSize());
  }
  return bytes;
}

int64_t MemoryManager_HeapBytes() {
  // Exact for the calling thread; others allocating meanwhile make it a
  // snapshot, as any total read while they allocate.
  pthread_mutex_lock(&g_cacheListLock);
  int64_t total = g_heapTotal.load(std::memory_order_relaxed);
  for (ThreadCache* cache = g_caches; cache; cache = cache->next)
    total += cache->heapDelta.load(std::memory_order_relaxed);
  pthread_mutex_unlock(&g_cacheListLock);
  return total;
}

int64_t MemoryManager_PeakBytes() { return g_peak.load(std::memory_order_relaxed); }

void MemoryManager_GetTotals(int64_t* used, int64_t* free, int64_t* peak) {
  int64_t pooled = MemoryManager_PooledBytes();
  auto cells = g_freeCellBytes.load(std::memory_order_acquire);
  int64_t idle = pooled + (cells ? cells() : 0);
  MutexGuard guard(&g_globalLock);
  int64_t inUse = MemoryManager_HeapBytes() - idle;
  RaisePeak(inUse);
  if (used) *used = inUse;
  if (free) *free = idle;
  if (peak) *peak = g_peak.load(std::memory_order_relaxed);
}

void MemoryManager_ReportTotals(MemoryTotalsCallback callback, void* user, bool quiet) {
  int64_t used, free, peak;
  MemoryManager_GetTotals(&used, &free, &peak);
  if (callback) {
    if (used != 0) callback(user, "totalUsed", used);
    if (free != 0) callback(user, "free", free);
    if (peak != 0) callback(user, "peakUsage", peak);
  }
  if (!quiet) PrintTotals(used, free, peak);
}

void MemoryManager_EnablePools() { g_poolsEnabled.store(true, std::memory_order_release); }

void MemoryManager_SetFreeCellBytesSource(int64_t (*source)()) {
  g_freeCellBytes.store(source, std::memory_order_release);
}

void MemoryManager_SetDebugOutput(void (*output)(const char* text)) {
  g_debugOutput.store(output, std::memory_order_release);
}

void MemoryManagerMutex_Lock() { pthread_mutex_lock(&g_managerMutex); }
void MemoryManagerMutex_Unlock() { pthread_mutex_unlock(&g_managerMutex); }
