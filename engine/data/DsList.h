// The script list (ds_list): an ordered run of dynamic values by position.
// Invariants: entries 0 .. count-1 are live; entries count .. allocated-1
// hold the real 0 (all-zero bits) and own nothing, so growing never has to
// initialise them and shrinking never has to release them. Marks (bits 30
// and 31 of an entry's kind word) travel with the entry when it moves.
#pragma once

#include <cstdint>

#include "engine/data/DsCore.h"
#include "engine/value/RValue.h"

class DS_GCProxy;

class CDS_List {
 public:
  CDS_List();
  virtual ~CDS_List();
  CDS_List(const CDS_List&) = delete;
  CDS_List& operator=(const CDS_List&) = delete;

  // Appends; capacity grows to count + max(16, capacity / 8). A plain value
  // into room that exists is stored inline.
  void Add(const RValue* value) {
    if (!AddPlain(value)) AddSlow(value);
  }
  // Add of a plain value into room that exists: what DsValue_Store does for
  // it over the real 0 there. False (nothing done) for every other case.
  bool AddPlain(const RValue* value) {
    const uint32_t kind = value->kind;
    if (m_count >= m_capacity || RValue_IsReferenceKind(kind) || (kind & RVALUE_KIND_MASK) == VALUE_UNDEFINED) {
      return false;
    }
    RValue_CopyBits(&m_entries[m_count], value);
    ++m_count;
    return true;
  }
  // Stores at pos, growing the list to pos + 1 entries when needed (new
  // entries the real 0). previous (when given) first receives a copy of the
  // old entry, marks kept. A negative pos raises and stores nothing.
  bool Set(int32_t pos, const RValue* value, RValue* previous);
  RValue* GetItem(int32_t pos) { return (pos >= 0 && pos < m_count) ? &m_entries[pos] : nullptr; }
  int32_t Size() const { return m_count; }
  // Destroys the marked children, empties the list, detaches the proxy.
  void Clear();

  // pos in 0 .. count; false (nothing done) otherwise.
  bool Insert(int32_t pos, const RValue* value);
  // pos in 0 .. count-1; a marked entry's child is not destroyed.
  bool Delete(int32_t pos);
  // First position comparing equal under the precision; -1 when none.
  int32_t FindIndex(const RValue* value) const;
  // In place, not stable; whole entries move, marks included.
  void Sort(bool ascending);
  // count x 8 swaps of two positions drawn from the engine's generator.
  void Shuffle();
  // This list becomes a copy of source (count, capacity, every allocated
  // entry, marks included); a copy onto itself does nothing.
  void CopyFrom(const CDS_List* source);
  // Replaces the whole contents with `count` values (the text reader):
  // clears first, capacity becomes exactly count.
  void Assign(const RValue* values, int32_t count);

  int32_t m_count = 0;
  int32_t m_capacity = 0;
  RValue* m_entries = nullptr;
  // Entries actually allocated, at least m_capacity: storage grows by
  // doubling underneath the capacity rule, so appends cost amortised O(1)
  // while the capacity a script's list reports follows the rule exactly.
  int32_t m_allocated = 0;
  uint32_t m_destroyStamp = 0;
  DS_GCProxy* m_proxy = nullptr;
  bool m_clearing = false;  // a clear of this list is running

 private:
  void AddSlow(const RValue* value);
  // Releases every entry (destroying marked children); zeroes the storage
  // unless it is about to be freed.
  void ReleaseEntries(bool keepStorage);
  bool Reserve(int64_t capacity);
  void Store(RValue* entry, const RValue* value);
};

// The list of an index; raises "Data structure with index does not exist."
// when the index is outside the table or the slot is free.
CDS_List* DsList_Get(int32_t index);
// The list of an index or null, without raising.
CDS_List* DsList_Find(int32_t index);
// Stores a new list in the lowest free list slot (the caller holds DsMutex).
int32_t DsList_AllocSlot(CDS_List* list);
// ds_list_create under DsMutex: a new list's index.
int32_t DsList_Create();
// Frees the list in a slot (slot emptied first, then the list destroyed);
// a free or out-of-range slot is ignored.
void DsList_DestroyIndex(int32_t index);

// The source of positions for Shuffle: the engine's generator by default.
extern uint32_t (*DsList_RandomInt)(int32_t n);

// Functions handed to native extensions (handles checked by ZqrGRefRanged).
int32_t DsList_CreateIndex();
void DsList_AddMapIndex(int32_t list, int32_t map);
void DsList_ClearIndex(int32_t list);
void DsList_AddInt64(int32_t list, int64_t value);
