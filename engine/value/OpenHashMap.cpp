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
#include <new>
#include <utility>

namespace {
constexpr size_t kBucketHugePageBytes = size_t{2} << 20;
constexpr size_t kHugeBucketBytes = size_t{4} << 20;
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
  // Probes of a bucket array this large land on pages at random: backed by
  // huge pages, they cost a TLB entry per 2 MB rather than per 4 KB. The
  // advice must come before the first write, so the clearing follows. The
  // array starts on a huge page, so that none of it lies in a stretch left
  // to small pages: first touched a bucket range at a time, those cost a
  // fault each 4 KB, a few milliseconds in one step for the stretches at
  // the two ends of an unaligned array.
  void* block = MemoryManager_AllocateAligned(bytes, kBucketHugePageBytes, __FILE__, __LINE__);
  if (!block) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t high = (start + bytes) & ~uintptr_t{kBucketHugePageBytes - 1};
  if (high > start) madvise(block, high - start, MADV_HUGEPAGE);
  if (clear) std::memset(block, 0, bytes);
  return block;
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
  if (buckets_ != inline_) MemoryManager_Release(buckets_);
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
  if (old != saved) MemoryManager_Release(old);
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
