// Robin-hood placement and backward-shift removal over one-word buckets: an
// entry's distance from home is (position - home) & mask, and both keep the
// distances along a run non-decreasing except at an entry's own home, which
// is what lets a search stop early. The home is recomputed from a resident's
// address rather than stored: a multiply, against a third of the memory.
#include "engine/value/RememberedSet.h"

#include <utility>

#include "engine/platform/Assert.h"
#include "engine/value/MemoryManager.h"

CRememberedSet::CRememberedSet(uint32_t capacity) { Allocate(HashMap_RoundPow2(capacity < 1 ? 1 : capacity), true); }

CRememberedSet::CRememberedSet(uint32_t capacity, Uncleared) {
  Allocate(HashMap_RoundPow2(capacity < 1 ? 1 : capacity), false);
}

CRememberedSet::~CRememberedSet() { MemoryManager_Release(buckets_); }

void CRememberedSet::Allocate(uint32_t capacity, bool clear) {
  buckets_ = static_cast<uintptr_t*>(HashMap_AllocateBuckets(static_cast<size_t>(capacity) * sizeof(uintptr_t), clear));
  SetCapacity(capacity);
}

void CRememberedSet::ClearBuckets(uint32_t first, uint32_t count) {
  ClearBucketRange(buckets_, sizeof(uintptr_t), first, count);
}

int64_t CRememberedSet::Find(const ZqrObjectBase* object) const {
  if (!object) return -1;
  uint32_t pos = HomeOf(object);
  for (uint32_t dist = 0; dist <= capacity_; ++dist) {
    const uintptr_t word = buckets_[pos];
    if (word == 0) return -1;
    if (ObjectOf(word) == object) return pos;
    if (DistanceAt(pos) < dist) return -1;
    pos = (pos + 1) & mask_;
  }
  return -1;
}

void CRememberedSet::Place(uintptr_t word) {
  ++count_;
  uint32_t pos = HomeOf(ObjectOf(word));
  uint32_t dist = 0;
  for (;;) {
    uintptr_t& bucket = buckets_[pos];
    if (bucket == 0) {
      bucket = word;
      return;
    }
    const uint32_t own = DistanceAt(pos);
    if (own < dist) {
      std::swap(bucket, word);
      dist = own;
    }
    ++dist;
    pos = (pos + 1) & mask_;
  }
}

void CRememberedSet::Insert(ZqrObjectBase* object) {
  if (!object) return;
  ENGINE_ASSERT((reinterpret_cast<uintptr_t>(object) & kEmptied) == 0);
  // Grown first, like the engine's map, whether or not the object is new.
  if (count_ > threshold_) Rebuild(capacity_ * 2);
  const int64_t found = Find(object);
  if (found >= 0) {
    buckets_[found] = reinterpret_cast<uintptr_t>(object);
    return;
  }
  Place(reinterpret_cast<uintptr_t>(object));
}

bool CRememberedSet::Remove(const ZqrObjectBase* object) {
  const int64_t found = Find(object);
  if (found < 0) return false;
  uint32_t pos = static_cast<uint32_t>(found);
  for (;;) {
    const uint32_t next = (pos + 1) & mask_;
    const uintptr_t word = buckets_[next];
    if (word == 0 || HomeOf(ObjectOf(word)) == next) break;
    buckets_[pos] = word;
    pos = next;
  }
  buckets_[pos] = 0;
  --count_;
  return true;
}

void CRememberedSet::Rebuild(uint32_t capacity) {
  uintptr_t* old = buckets_;
  const uint32_t oldCapacity = capacity_;
  Allocate(HashMap_RoundPow2(capacity), true);
  count_ = 0;
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (old[i] != 0) Place(old[i]);
  }
  MemoryManager_Release(old);
}
