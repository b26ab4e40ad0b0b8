// The engine's open-addressing hash map: robin-hood probing over a
// power-of-two bucket array. Invariant: every live entry sits at or after its
// home bucket (hash & mask), and along any probe run the distance from home
// never drops by more than one from one bucket to the next, so a search may
// stop at the first bucket whose resident is closer to home than the walk.
// A stored hash of 0 marks an empty bucket. The capacity doubles, before an
// insertion, once the count exceeds 0.6 of it; iteration is bucket order,
// which callers (saved globals, container walks) depend on. A map of at most
// kInlineBuckets buckets holds them inline (buckets_ == inline_).
// A path-keyed map owns its keys: an insertion takes over the caller's items,
// and replacing, removing, clearing or destroying an entry frees them.
#pragma once

#include <cstddef>
#include <cstdint>

// How keys are hashed and compared.
enum class HashMapKeys : uint8_t {
  VariableId,  // int key, hash (key + 1) & 0x7FFFFFFF, equal hash = equal key
  Int,         // int key, Hash_Int with bit 31 cleared, compared with Int_Equal
  Pointer,     // pointer key, Hash_Pointer, compared with Pointer_Equal
  Text,        // NUL-terminated text (not copied), MurmurHash3 & 0x7FFFFFFF
  Path,        // PtrArray* (taken over on insertion), Hash_PtrArray, item-by-item equality
};

// A counted array of pointers: the key of path-keyed maps (the chain of
// objects that leads to one occurrence of a sequence track).
struct PtrArray {
  int32_t count = 0;
  void** items = nullptr;
};
// dst (freed first) becomes a copy of src.
void PtrArray_Assign(PtrArray* dst, const PtrArray* src);
// Frees the items; the array becomes empty.
void PtrArray_Free(PtrArray* array);
// Folds each item's low 32 bits into the hash, shifted left by 31 - s and
// right by s (s = (i + 7) mod 32; not a rotation), bit 31 cleared.
uint32_t Hash_PtrArray(const PtrArray* array);
bool PtrArray_Equal(const PtrArray* a, const PtrArray* b);

struct OpenHashMapBucket {
  void* value;
  uintptr_t key;
  uint32_t hash;  // 0: empty
};

uint32_t Hash_Int(int32_t key);
bool Int_Equal(int32_t a, int32_t b);
uint32_t Hash_Pointer(const void* p);
bool Pointer_Equal(const void* a, const void* b);

// The size bookkeeping of the engine's open-addressing tables: a power-of-two
// capacity and its mask, the count, and the count past which the next
// insertion doubles the capacity (0.6 of it).
class CHashTableSize {
 public:
  uint32_t Capacity() const { return capacity_; }
  uint32_t Count() const { return count_; }
  uint32_t Mask() const { return mask_; }
  uint32_t GrowThreshold() const { return threshold_; }

 protected:
  void SetCapacity(uint32_t capacity) {
    capacity_ = capacity;
    mask_ = capacity - 1;
    threshold_ = static_cast<uint32_t>(static_cast<float>(capacity) * 0.6f);
  }
  // Empties `count` buckets of `bucketBytes` each from `first` (clamped to
  // the capacity) without looking at them.
  void ClearBucketRange(void* buckets, size_t bucketBytes, uint32_t first, uint32_t count) const;

  uint32_t capacity_ = 0;
  uint32_t count_ = 0;
  uint32_t mask_ = 0;
  uint32_t threshold_ = 0;
};

class OpenHashMap : public CHashTableSize {
 public:
  // Called on an entry that is replaced or removed.
  using Callback = void (*)(void* value, uintptr_t key);

  explicit OpenHashMap(HashMapKeys keys, uint32_t capacity = 8, Callback callback = nullptr);
  // A map whose bucket array is left uncleared, so that a large one costs no
  // more than its allocation up front: the owner clears it with ClearBuckets,
  // a range at a time, and uses it only once every bucket is clear.
  struct Uncleared {};
  OpenHashMap(HashMapKeys keys, uint32_t capacity, Uncleared);
  ~OpenHashMap();
  OpenHashMap(const OpenHashMap&) = delete;
  OpenHashMap& operator=(const OpenHashMap&) = delete;

  // The stored hash of a key; 0 when the key cannot be stored (an int key
  // whose variable-id hash is 0, i.e. -1 or 0x7FFFFFFF).
  uint32_t HashOf(uintptr_t key) const;

  // Variable-id maps (every struct's members) are searched inline: their
  // hash is the key and an equal hash is an equal key.
  OpenHashMapBucket* FindBucket(uintptr_t key) const {
    return keys_ == HashMapKeys::VariableId ? FindVariableId(key) : FindBucketGeneral(key);
  }
  // The value, or null when absent.
  void* Find(uintptr_t key) const {
    OpenHashMapBucket* b = FindBucket(key);
    return b ? b->value : nullptr;
  }
  // Find for a map known to be variable-id keyed (every member map): no
  // dispatch on the key kind, so a caller's fast path makes no call.
  // The probe only stops at the key or an empty bucket: a run always ends
  // in one (the load stays under 0.6) and the key, when present, lies in
  // its home's run. Fewer live values than the early-stopping search.
  void* FindVariableIdValue(uintptr_t key) const {
    const uint32_t hash = (static_cast<uint32_t>(key) + 1u) & 0x7FFFFFFFu;
    if (hash == 0) return nullptr;
    for (uint32_t pos = hash & mask_;; pos = (pos + 1) & mask_) {
      const OpenHashMapBucket& b = buckets_[pos];
      if (b.hash == hash) return b.value;
      if (b.hash == 0) return nullptr;
    }
  }
  // Inserts or replaces. Returns false (nothing stored) for an unstorable key.
  // A path key is a PtrArray*: the map takes over its items (the caller's
  // array is left empty) and keeps them in a record of its own.
  bool Insert(uintptr_t key, void* value);
  // Backward-shift deletion; the callback sees the removed entry.
  bool Remove(uintptr_t key);
  // Empties every bucket, calling the callback on each entry when asked.
  void Clear(bool callCallback);
  // Empties `count` buckets from `first` without looking at them (an
  // uncleared map's preparation; the map holds no entry).
  void ClearBuckets(uint32_t first, uint32_t count);
  // Re-creates the bucket array with `capacity` (a power of two, at least
  // the count / 0.6) and re-inserts every entry.
  void Rebuild(uint32_t capacity);

  HashMapKeys Keys() const { return keys_; }
  OpenHashMapBucket& Bucket(uint32_t i) const { return buckets_[i]; }
  Callback callback;

 private:
  OpenHashMapBucket* FindVariableId(uintptr_t key) const {
    const uint32_t hash = (static_cast<uint32_t>(key) + 1u) & 0x7FFFFFFFu;
    if (hash == 0) return nullptr;
    uint32_t pos = hash & mask_;
    for (uint32_t i = 0;; ++i) {
      OpenHashMapBucket& b = buckets_[pos];
      if (b.hash == hash) return &b;
      if (b.hash == 0) return nullptr;
      const uint32_t own = (capacity_ + pos - (b.hash & mask_)) & mask_;
      if (own < i || i > capacity_) return nullptr;
      pos = (pos + 1) & mask_;
    }
  }
  OpenHashMapBucket* FindBucketGeneral(uintptr_t key) const;
  void FreeKey(uintptr_t key) const;
  bool Equal(const OpenHashMapBucket& b, uintptr_t key, uint32_t hash) const;
  void Place(void* value, uintptr_t key, uint32_t hash, bool allowReplace);
  void Allocate(uint32_t capacity, bool clear = true);

  // Maps of up to this many buckets (every struct's map starts at 8) keep
  // them in the map itself: one block, so reading a member of a small
  // struct, or marking it, follows one pointer less.
  static constexpr uint32_t kInlineBuckets = 8;

  OpenHashMapBucket* buckets_ = nullptr;
  HashMapKeys keys_;
  OpenHashMapBucket inline_[kInlineBuckets];
};

// The named entry points of the int- and text-keyed forms.
inline void* IntHashMap_Find(const OpenHashMap* map, int32_t key) {
  return map->Find(static_cast<uintptr_t>(static_cast<uint32_t>(key)));
}
inline bool IntHashMap_Insert(OpenHashMap* map, int32_t key, void* value) {
  return map->Insert(static_cast<uintptr_t>(static_cast<uint32_t>(key)), value);
}
// Text keys are not copied: the caller passes text that outlives the entry.
bool StringHashMap_Insert(OpenHashMap* map, const char* key, int32_t value);
OpenHashMapBucket* StringHashMap_Find(const OpenHashMap* map, const char* key);
inline int32_t StringHashMap_Value(const OpenHashMapBucket* b) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(b->value));
}
// Rounds up to a power of two (at least 1).
uint32_t HashMap_RoundPow2(uint32_t n);
// A bucket array of `bytes` from the memory manager, cleared when asked;
// throws std::bad_alloc when there is none.
void* HashMap_AllocateBuckets(size_t bytes, bool clear);
