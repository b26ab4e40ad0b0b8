// Robin-hood open addressing. The one subtle rule: an entry's distance from
// its home bucket is (capacity + position - (hash & mask)) & mask, and both
// insertion (swap with a closer resident) and deletion (shift back until an
// empty bucket or an entry at home) keep distances non-decreasing along a run
// except at an entry's own home, which is what lets lookups stop early.
#include "engine/value/OpenHashMap.h"

#include "engine/value/Hash.h"
#include "engine/value/MemoryManager.h"

#include <sys/mman.h>

#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace {
constexpr size_t kBucketHugePageBytes = size_t{2} << 20;
constexpr size_t kHugeBucketBytes = size_t{4} << 20;

// Large bucket arrays given back are kept, two of them, and handed out again
// for the same size: a new one's huge pages are first found by the system,
// which may have to compact memory for them (2 ms a page, measured inside
// collector steps that cleared a new remembered set), and the collector
// makes and drops sets of the same few sizes collection after collection.
// Any thread may release a map, hence the lock.
constexpr int kKeptBucketArrays = 2;
struct KeptBuckets {
  void* block;
  size_t bytes;
};
std::mutex g_keptLock;
KeptBuckets g_kept[kKeptBucketArrays];
int g_keptCount = 0;

void* TakeKeptBuckets(size_t bytes) {
  std::lock_guard<std::mutex> guard(g_keptLock);
  for (int i = 0; i < g_keptCount; ++i) {
    if (g_kept[i].bytes != bytes) continue;
    void* block = g_kept[i].block;
    for (int j = i + 1; j < g_keptCount; ++j) g_kept[j - 1] = g_kept[j];
    --g_keptCount;
    return block;
  }
  return nullptr;
}

// Keeps the block, releasing the one kept longest when there is no room.
void KeepBuckets(void* block, size_t bytes) {
  void* dropped = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_keptLock);
    if (g_keptCount == kKeptBucketArrays) {
      dropped = g_kept[0].block;
      for (int j = 1; j < g_keptCount; ++j) g_kept[j - 1] = g_kept[j];
      --g_keptCount;
    }
    g_kept[g_keptCount++] = {block, bytes};
  }
  if (dropped) MemoryManager_Release(dropped);
}
}  // namespace

uint32_t Hash_Int(int32_t key) { return static_cast<uint32_t>(key) * 0x9E3779B1u + 1u; }

void PtrArray_Free(PtrArray* array) {
  delete[] array->items;
  array->items = nullptr;
  array->count = 0;
}

void PtrArray_Assign(PtrArray* dst, const PtrArray* src) {
  if (dst == src) return;
  PtrArray_Free(dst);
  if (src->count <= 0) return;
  dst->items = new void*[static_cast<size_t>(src->count)];
  std::memcpy(dst->items, src->items, static_cast<size_t>(src->count) * sizeof(void*));
  dst->count = src->count;
}

uint32_t Hash_PtrArray(const PtrArray* array) {
  uint32_t h = 0;
  for (int32_t i = 0; i < array->count; ++i) {
    const auto v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(array->items[i]));
    const uint32_t s = static_cast<uint32_t>(i + 7) & 31u;
    h ^= (v << (31u - s)) | (v >> s);
  }
  return h & 0x7FFFFFFFu;
}

bool PtrArray_Equal(const PtrArray* a, const PtrArray* b) {
  if (a->count != b->count) return false;
  for (int32_t i = 0; i < a->count; ++i) {
    if (a->items[i] != b->items[i]) return false;
  }
  return true;
}
bool Int_Equal(int32_t a, int32_t b) { return a == b; }
uint32_t Hash_Pointer(const void* p) {
  return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(p) >> 6) * 7u + 1u);
}
bool Pointer_Equal(const void* a, const void* b) { return a == b; }

uint32_t HashMap_RoundPow2(uint32_t n) {
  uint32_t p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  return p;
}

void* HashMap_AllocateBuckets(size_t bytes, bool clear) {
  if (bytes < kHugeBucketBytes) {
    void* block = clear ? MemoryManager_AllocateArray(1, bytes) : MemoryManager_AllocateNoClear(bytes);
    if (!block) throw std::bad_alloc();
    return block;
  }
  if (void* kept = TakeKeptBuckets(bytes)) {
    if (clear) std::memset(kept, 0, bytes);
    return kept;
  }
  // Probes of a bucket array this large land on pages at random: backed by
  // huge pages, they cost a TLB entry per 2 MB rather than per 4 KB. The
  // advice must come before the first write, so the clearing follows.
  void* block = MemoryManager_AllocateNoClear(bytes);
  if (!block) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t low = (start + kBucketHugePageBytes - 1) & ~uintptr_t{kBucketHugePageBytes - 1};
  const uintptr_t high = (start + bytes) & ~uintptr_t{kBucketHugePageBytes - 1};
  if (high > low) madvise(reinterpret_cast<void*>(low), high - low, MADV_HUGEPAGE);
  if (clear) std::memset(block, 0, bytes);
  return block;
}

void HashMap_ReleaseBuckets(void* buckets, size_t bytes) {
  if (!buckets) return;
  if (bytes >= kHugeBucketBytes) {
    KeepBuckets(buckets, bytes);
  } else {
    MemoryManager_Release(buckets);
  }
}

void HashMap_ReleaseKeptBuckets() {
  KeptBuckets kept[kKeptBucketArrays];
  int count;
  {
    std::lock_guard<std::mutex> guard(g_keptLock);
    count = g_keptCount;
    for (int i = 0; i < count; ++i) kept[i] = g_kept[i];
    g_keptCount = 0;
  }
  for (int i = 0; i < count; ++i) MemoryManager_Release(kept[i].block);
}

OpenHashMap::OpenHashMap(HashMapKeys keys, uint32_t capacity, Callback cb) : callback(cb), keys_(keys) {
  Allocate(HashMap_RoundPow2(capacity < 1 ? 1 : capacity));
}

OpenHashMap::OpenHashMap(HashMapKeys keys, uint32_t capacity, Uncleared) : callback(nullptr), keys_(keys) {
  Allocate(HashMap_RoundPow2(capacity < 1 ? 1 : capacity), false);
}

void CHashTableSize::ClearBucketRange(void* buckets, size_t bucketBytes, uint32_t first, uint32_t count) const {
  if (first >= capacity_) return;
  if (count > capacity_ - first) count = capacity_ - first;
  std::memset(static_cast<char*>(buckets) + first * bucketBytes, 0, count * bucketBytes);
}

void OpenHashMap::ClearBuckets(uint32_t first, uint32_t count) {
  ClearBucketRange(buckets_, sizeof(OpenHashMapBucket), first, count);
}

OpenHashMap::~OpenHashMap() {
  if (keys_ == HashMapKeys::Path) {
    for (uint32_t i = 0; i < capacity_; ++i) {
      if (buckets_[i].hash != 0) FreeKey(buckets_[i].key);
    }
  }
  if (buckets_ != inline_) HashMap_ReleaseBuckets(buckets_, static_cast<size_t>(capacity_) * sizeof(OpenHashMapBucket));
}

void OpenHashMap::FreeKey(uintptr_t key) const {
  if (keys_ != HashMapKeys::Path) return;
  auto* path = reinterpret_cast<PtrArray*>(key);
  PtrArray_Free(path);
  delete path;
}

void OpenHashMap::Allocate(uint32_t capacity, bool clear) {
  if (capacity <= kInlineBuckets) {
    for (OpenHashMapBucket& b : inline_) b = OpenHashMapBucket{};
    buckets_ = inline_;
  } else {
    buckets_ = static_cast<OpenHashMapBucket*>(
        HashMap_AllocateBuckets(static_cast<size_t>(capacity) * sizeof(OpenHashMapBucket), clear));
  }
  SetCapacity(capacity);
}

uint32_t OpenHashMap::HashOf(uintptr_t key) const {
  uint32_t h = 0;
  switch (keys_) {
    case HashMapKeys::VariableId:
      // Deliberately not remapped: equal hash must mean equal key here.
      return (static_cast<uint32_t>(key) + 1u) & 0x7FFFFFFFu;
    case HashMapKeys::Int: h = Hash_Int(static_cast<int32_t>(static_cast<uint32_t>(key))) & 0x7FFFFFFFu; break;
    case HashMapKeys::Pointer: h = Hash_Pointer(reinterpret_cast<const void*>(key)); break;
    case HashMapKeys::Text: {
      const char* text = reinterpret_cast<const char*>(key);
      h = MurmurHash3_32(text, text ? static_cast<int64_t>(std::strlen(text)) : 0, 0) & 0x7FFFFFFFu;
      break;
    }
    case HashMapKeys::Path: h = Hash_PtrArray(reinterpret_cast<const PtrArray*>(key)); break;
  }
  // These kinds compare keys as well, so a hash that happens to be 0 (the
  // empty marker) can take another value without merging two keys.
  return h == 0 ? 1u : h;
}

bool OpenHashMap::Equal(const OpenHashMapBucket& b, uintptr_t key, uint32_t hash) const {
  if (b.hash != hash) return false;
  switch (keys_) {
    case HashMapKeys::VariableId: return true;
    case HashMapKeys::Int:
      return Int_Equal(static_cast<int32_t>(static_cast<uint32_t>(b.key)),
                       static_cast<int32_t>(static_cast<uint32_t>(key)));
    case HashMapKeys::Pointer:
      return Pointer_Equal(reinterpret_cast<const void*>(b.key), reinterpret_cast<const void*>(key));
    case HashMapKeys::Text: {
      const char* a = reinterpret_cast<const char*>(b.key);
      const char* c = reinterpret_cast<const char*>(key);
      if (a == c) return true;
      return a && c && std::strcmp(a, c) == 0;
    }
    case HashMapKeys::Path:
      return PtrArray_Equal(reinterpret_cast<const PtrArray*>(b.key), reinterpret_cast<const PtrArray*>(key));
  }
  return false;
}

OpenHashMapBucket* OpenHashMap::FindBucketGeneral(uintptr_t key) const {
  const uint32_t hash = HashOf(key);
  if (hash == 0) return nullptr;
  uint32_t pos = hash & mask_;
  for (uint32_t i = 0;; ++i) {
    OpenHashMapBucket& b = buckets_[pos];
    if (b.hash == 0) return nullptr;
    if (Equal(b, key, hash)) return &b;
    const uint32_t own = (capacity_ + pos - (b.hash & mask_)) & mask_;
    if (own < i || i > capacity_) return nullptr;
    pos = (pos + 1) & mask_;
  }
}

void OpenHashMap::Place(void* value, uintptr_t key, uint32_t hash, bool allowReplace) {
  ++count_;
  uint32_t pos = hash & mask_;
  uint32_t dist = 0;
  bool carryingOriginal = true;
  for (;;) {
    OpenHashMapBucket& b = buckets_[pos];
    if (b.hash == 0) {
      b.value = value;
      b.key = key;
      b.hash = hash;
      return;
    }
    const uint32_t own = (capacity_ + pos - (b.hash & mask_)) & mask_;
    if (own == dist && allowReplace && carryingOriginal && Equal(b, key, hash)) {
      if (callback) callback(b.value, b.key);
      FreeKey(b.key);
      b.value = value;
      b.key = key;
      --count_;
      return;
    }
    if (own < dist) {
      std::swap(b.value, value);
      std::swap(b.key, key);
      std::swap(b.hash, hash);
      dist = own;
      carryingOriginal = false;
    }
    ++dist;
    pos = (pos + 1) & mask_;
  }
}

bool OpenHashMap::Insert(uintptr_t key, void* value) {
  const uint32_t hash = HashOf(key);
  if (hash == 0) return false;
  if (count_ > threshold_) Rebuild(capacity_ * 2);
  if (keys_ == HashMapKeys::Path) {
    auto* given = reinterpret_cast<PtrArray*>(key);
    auto* own = new PtrArray{given->count, given->items};
    given->count = 0;
    given->items = nullptr;
    key = reinterpret_cast<uintptr_t>(own);
  }
  Place(value, key, hash, true);
  return true;
}

void OpenHashMap::Rebuild(uint32_t capacity) {
  // Inline buckets are about to be reused: their entries move out first.
  OpenHashMapBucket saved[kInlineBuckets];
  OpenHashMapBucket* old = buckets_;
  if (old == inline_) {
    for (uint32_t i = 0; i < kInlineBuckets; ++i) saved[i] = inline_[i];
    old = saved;
  }
  const uint32_t oldCapacity = capacity_;
  Allocate(HashMap_RoundPow2(capacity));
  count_ = 0;
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].hash != 0) Place(old[i].value, old[i].key, old[i].hash, false);
  }
  if (old != saved) HashMap_ReleaseBuckets(old, static_cast<size_t>(oldCapacity) * sizeof(OpenHashMapBucket));
}

bool OpenHashMap::Remove(uintptr_t key) {
  OpenHashMapBucket* found = FindBucket(key);
  if (!found) return false;
  if (callback) callback(found->value, found->key);
  FreeKey(found->key);
  uint32_t pos = static_cast<uint32_t>(found - buckets_);
  for (;;) {
    const uint32_t next = (pos + 1) & mask_;
    OpenHashMapBucket& n = buckets_[next];
    if (n.hash == 0 || (n.hash & mask_) == next) break;
    buckets_[pos] = n;
    pos = next;
  }
  buckets_[pos] = OpenHashMapBucket{};
  --count_;
  return true;
}

void OpenHashMap::Clear(bool callCallback) {
  for (uint32_t i = 0; i < capacity_; ++i) {
    OpenHashMapBucket& b = buckets_[i];
    if (b.hash == 0) continue;
    if (callCallback && callback) callback(b.value, b.key);
    FreeKey(b.key);
    b = OpenHashMapBucket{};
  }
  count_ = 0;
}

bool StringHashMap_Insert(OpenHashMap* map, const char* key, int32_t value) {
  return map->Insert(reinterpret_cast<uintptr_t>(key), reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}

OpenHashMapBucket* StringHashMap_Find(const OpenHashMap* map, const char* key) {
  return map->FindBucket(reinterpret_cast<uintptr_t>(key));
}
