// A generation's remembered set: the objects that are roots of its
// collections. Robin-hood open addressing over a power-of-two array of one
// word per bucket, the object's address (0: empty), with the home bucket
// taken from a mix of that address. Invariant: every entry sits at or after
// its home, and along a probe run the distance from home never drops by more
// than one from one bucket to the next, so a search stops at the first
// resident closer to home than the walk. The capacity doubles, before an
// insertion, once the count exceeds 0.6 of it, as the engine's hash map
// does; a bucket is a third of that map's, which is what a set of a million
// young objects filed by old containers is worth. An entry may have its value
// emptied (bit 0 set): it keeps its bucket and its count, so that a walk over
// the buckets is not disturbed, and reads as no object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/value/OpenHashMap.h"

class ZqrObjectBase;

class CRememberedSet : public CHashTableSize {
 public:
  explicit CRememberedSet(uint32_t capacity = 16);
  // A set whose bucket array is left uncleared, so that a large one costs no
  // more than its allocation up front: the owner clears it with ClearBuckets,
  // a range at a time, and uses it only once every bucket is clear.
  struct Uncleared {};
  CRememberedSet(uint32_t capacity, Uncleared);
  ~CRememberedSet();
  CRememberedSet(const CRememberedSet&) = delete;
  CRememberedSet& operator=(const CRememberedSet&) = delete;

  static uint32_t HashOf(const ZqrObjectBase* object) {
    return static_cast<uint32_t>((static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull) >>
                                 32);
  }
  uint32_t HomeOf(const ZqrObjectBase* object) const { return HashOf(object) & mask_; }

  // Files the object, or gives an emptied entry of it its value back.
  void Insert(ZqrObjectBase* object);
  // Backward-shift deletion of the object's entry, emptied or not.
  bool Remove(const ZqrObjectBase* object);
  // The bucket of the object's entry (emptied or not), or -1.
  int64_t Find(const ZqrObjectBase* object) const;
  // The bucket of the object's entry when it holds its value, or -1.
  int64_t FindHeld(const ZqrObjectBase* object) const {
    const int64_t i = Find(object);
    return i >= 0 && At(static_cast<uint32_t>(i)) ? i : -1;
  }
  // Holds the object with its value.
  bool Contains(const ZqrObjectBase* object) const { return FindHeld(object) >= 0; }

  // The object of bucket i; null when the bucket is empty or its entry emptied.
  ZqrObjectBase* At(uint32_t i) const { return HeldObject(buckets_[i]); }
  // The same, read while the owner may empty entries on another thread
  // (EmptyAt is the only change a set read that way may see).
  ZqrObjectBase* AtShared(uint32_t i) const { return HeldObject(__atomic_load_n(&buckets_[i], __ATOMIC_RELAXED)); }
  bool Occupied(uint32_t i) const { return buckets_[i] != 0; }
  // Empties the value of the entry in bucket i (a whole-word store: another
  // thread may be reading the bucket through AtShared).
  void EmptyAt(uint32_t i) {
    if (buckets_[i] != 0) __atomic_store_n(&buckets_[i], buckets_[i] | kEmptied, __ATOMIC_RELAXED);
  }
  const void* BucketAddress(uint32_t i) const { return &buckets_[i]; }

  // Empties `count` buckets from `first` without looking at them (an
  // uncleared set's preparation; the set holds no entry).
  void ClearBuckets(uint32_t first, uint32_t count);
  // The bucket array as bytes, for an uncleared set cleared elsewhere.
  void* BucketArray() { return buckets_; }
  size_t BucketBytes() const { return static_cast<size_t>(capacity_) * sizeof(uintptr_t); }
  // Re-creates the bucket array with `capacity` (a power of two, at least
  // the count / 0.6) and re-files every entry.
  void Rebuild(uint32_t capacity);

 private:
  static constexpr uintptr_t kEmptied = 1;
  // The object of a bucket word; null for an empty bucket or emptied entry.
  static ZqrObjectBase* HeldObject(uintptr_t word) {
    return (word & kEmptied) ? nullptr : reinterpret_cast<ZqrObjectBase*>(word);
  }
  static const ZqrObjectBase* ObjectOf(uintptr_t word) {
    return reinterpret_cast<const ZqrObjectBase*>(word & ~kEmptied);
  }
  uint32_t DistanceAt(uint32_t pos) const { return (pos - HomeOf(ObjectOf(buckets_[pos]))) & mask_; }
  void Allocate(uint32_t capacity, bool clear);
  void Place(uintptr_t word);

  uintptr_t* buckets_ = nullptr;
};
