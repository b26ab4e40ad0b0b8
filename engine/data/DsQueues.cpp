// Queues, stacks and priority queues: growth by 16 entries, the queue's
// compaction, the linear priority search and the last-pair-fills-the-gap
// removal.
// Invariant: every allocated entry outside the live range owns nothing (the
// real 0 after a move, undefined after a clear), so resizing never leaks and
// releasing the live range releases everything.
#include "engine/data/DsQueues.h"

#include <cstring>

#include "engine/data/DsCore.h"
#include "engine/value/MemoryManager.h"

namespace {

inline void ZeroSlot(RValue* v) { std::memset(static_cast<void*>(v), 0, sizeof(RValue)); }

// Resizes an entry array to exactly `capacity` values; the new part is the
// real 0. False (array unchanged) when the allocator refused.
bool ResizeEntries(RValue** entries, int32_t oldCapacity, int32_t capacity) {
  // Cutting the array, or dropping it at zero, releases no values, so the caller must first
  // release whatever lies past the new capacity.
  if (capacity <= 0) {
    MemoryManager_Release(*entries);
    *entries = nullptr;
    return true;
  }
  void* resized = MemoryManager_Reallocate(*entries, static_cast<size_t>(capacity) * sizeof(RValue), __FILE__, __LINE__);
  if (resized == nullptr) return false;
  *entries = static_cast<RValue*>(resized);
  if (capacity > oldCapacity) {
    const int32_t from = oldCapacity < 0 ? 0 : oldCapacity;
    // Reallocated memory has arbitrary content, and a later store releases a slot's old value
    // first. Zeroing the new part gives that release something harmless to work on.
    std::memset(static_cast<void*>(*entries + from), 0, static_cast<size_t>(capacity - from) * sizeof(RValue));
  }
  return true;
}

void ReleaseRange(RValue* entries, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) {
    RValue_Free(&entries[i]);
    ZeroSlot(&entries[i]);
  }
}

// dst[0 .. count-1] := copies of src[0 .. count-1] (dst's old values released).
void StoreRange(RValue* dst, const RValue* src, int32_t count, DS_GCProxy** link, int32_t dsType, void* owner) {
  for (int32_t i = 0; i < count; ++i) DsValue_Store(&dst[i], &src[i], link, dsType, owner);
}

// Moves the entry's value to result (result's old content released); the
// entry is left as the real 0.
void MoveOut(RValue* entry, RValue* result) {
  if (result != nullptr) {
    // The value changes hands by a plain bit copy, so no second owner appears. The result's old
    // content has to go first, and the entry must be zeroed afterwards, or both would release the
    // same value.
    RValue_Free(result);
    *result = *entry;
    // Bits outside the kind mask belong to the stored entry and are not handed out with the value.
    result->kind &= RVALUE_KIND_MASK;
  } else {
    RValue_Free(entry);
  }
  ZeroSlot(entry);
}

}  // namespace

// ---------------------------------------------------------------------------
// CDS_Queue

CDS_Queue::~CDS_Queue() {
  // Runs over the whole allocated array, not just up to the capacity, because a clear sets the
  // capacity to 0 while keeping the array.
  ReleaseRange(m_entries, 0, m_allocated);
  MemoryManager_Release(m_entries);
  m_entries = nullptr;
  // The proxy holds a pointer back to this queue as its owner, so it has to be detached before the
  // queue's memory goes away.
  DsProxy_Detach(&m_proxy);
}

// Two sizes are in play: m_allocated is what the array really holds, m_capacity is what Enqueue
// may fill. They differ after a clear. With 48 entries allocated and capacity 0, the next Enqueue
// asks for 16, and the array is cut from 48 to 16.
bool CDS_Queue::Reserve(int32_t capacity) {
  if (capacity > m_allocated) {
    if (!ResizeEntries(&m_entries, m_allocated, capacity)) return false;
    m_allocated = capacity;
  } else if (capacity < m_allocated) {
    // After a clear the kept array is reused at the smaller capacity; what
    // it held past that is undefined and owns nothing.
    ReleaseRange(m_entries, capacity, m_allocated);
    if (!ResizeEntries(&m_entries, m_allocated, capacity)) return false;
    m_allocated = capacity;
  }
  m_capacity = capacity;
  return true;
}

void CDS_Queue::Enqueue(const RValue* value) {
  if (m_tail >= m_capacity) {
    // The value may be one of this queue's own entries. Growing can move the array, so the entry's
    // index is kept and the pointer rebuilt from it afterwards.
    const bool inside = m_entries != nullptr && value >= m_entries && value < m_entries + m_allocated;
    const ptrdiff_t at = inside ? value - m_entries : 0;
    // The first test keeps m_tail + 16 from overflowing. If it fails or memory is refused, the
    // value is dropped without any report and the queue stays as it was.
    if (m_tail > INT32_MAX - 16 || !Reserve(m_tail + 16)) return;
    if (inside) value = m_entries + at;
  }
  DsValue_Store(&m_entries[m_tail], value, &m_proxy, DS_TYPE_QUEUE, this);
  ++m_tail;
}

// The result must not be null: the empty case writes to it without a check.
void CDS_Queue::Dequeue(RValue* result) {
  if (m_head == m_tail) {
    RValue_Free(result);
    RValue_InitUndefined(result);
    return;
  }
  MoveOut(&m_entries[m_head], result);
  ++m_head;
  // Compaction waits until the dead front is longer than 16 and more than half of tail. With head
  // 17 and tail 30, 17 > 15 holds, so entries 17..29 move to 0..12, 13..29 are zeroed, and head
  // and tail become 0 and 13. With tail 34, 17 > 17 fails and nothing moves yet.
  if (m_head > 16 && m_head > m_tail / 2) {
    const int32_t live = m_tail - m_head;
    std::memmove(static_cast<void*>(m_entries), m_entries + m_head, static_cast<size_t>(live) * sizeof(RValue));
    // The move leaves bit copies behind in the old places. Zeroing from the new tail up to the old
    // one leaves each value with one owner.
    for (int32_t i = live; i < m_tail; ++i) ZeroSlot(&m_entries[i]);
    m_tail = live;
    m_head = 0;
  }
}

void CDS_Queue::Clear() {
  for (int32_t i = 0; i < m_allocated; ++i) {
    RValue_Free(&m_entries[i]);
    RValue_InitUndefined(&m_entries[i]);
  }
  m_head = 0;
  m_tail = 0;
  // Capacity 0 forces the next Enqueue through Reserve, which reuses the kept array or resizes it.
  m_capacity = 0;
  DsProxy_Detach(&m_proxy);
}

void CDS_Queue::CopyFrom(const CDS_Queue* source) {
  if (source == this || source == nullptr) return;
  const int32_t capacity = source->m_capacity;
  // Every allocated entry of the source, live or dead, is copied.
  const int32_t copied = capacity < source->m_allocated ? capacity : source->m_allocated;
  ReleaseRange(m_entries, 0, m_allocated);
  if (capacity != m_allocated) {
    if (!ResizeEntries(&m_entries, m_allocated, capacity)) return;
    m_allocated = capacity;
  }
  // The copy gets a proxy of its own, owned by this queue and linked to its own field; the
  // source's proxy is never shared.
  if (source->m_proxy != nullptr) DsProxy_Ensure(&m_proxy, DS_TYPE_QUEUE, this);
  StoreRange(m_entries, source->m_entries, copied, &m_proxy, DS_TYPE_QUEUE, this);
  m_capacity = capacity;
  // Entries were copied at their original positions, so head and tail carry over unchanged, dead
  // front included.
  m_head = source->m_head;
  m_tail = source->m_tail;
}

// The values must not point into this queue, since Clear releases its entries before they are
// read. If the resize is refused, the queue is left empty with capacity 0.
void CDS_Queue::Assign(const RValue* values, int32_t count) {
  Clear();
  if (count < 0) count = 0;
  // Clear left the kept entries undefined; this turns them into the real 0 before the array is
  // resized.
  ReleaseRange(m_entries, 0, m_allocated);
  if (!ResizeEntries(&m_entries, m_allocated, count)) return;
  m_allocated = count;
  m_capacity = count;
  StoreRange(m_entries, values, count, &m_proxy, DS_TYPE_QUEUE, this);
  m_head = 0;
  m_tail = count;
}

// ---------------------------------------------------------------------------
// CDS_Stack

CDS_Stack::~CDS_Stack() { Clear(); }

// Nothing is released here when the capacity shrinks, so callers must have released the entries
// being cut off.
bool CDS_Stack::Reserve(int32_t capacity) {
  if (!ResizeEntries(&m_entries, m_capacity, capacity)) return false;
  m_capacity = capacity;
  return true;
}

void CDS_Stack::Push(const RValue* value) {
  if (m_count >= m_capacity) {
    const bool inside = m_entries != nullptr && value >= m_entries && value < m_entries + m_capacity;
    const ptrdiff_t at = inside ? value - m_entries : 0;
    if (m_count > INT32_MAX - 16 || !Reserve(m_count + 16)) return;
    if (inside) value = m_entries + at;
  }
  DsValue_Store(&m_entries[m_count], value, &m_proxy, DS_TYPE_STACK, this);
  ++m_count;
}

// Popping never shrinks the array or detaches the proxy; the freed slot is simply reused by the
// next Push.
void CDS_Stack::Pop(RValue* result) {
  if (m_count == 0) {
    RValue_Free(result);
    RValue_InitUndefined(result);
    return;
  }
  --m_count;
  MoveOut(&m_entries[m_count], result);
}

// Unlike the queue's clear, this gives the array back too, which lets the destructor rely on it
// alone.
void CDS_Stack::Clear() {
  ReleaseRange(m_entries, 0, m_count);
  MemoryManager_Release(m_entries);
  m_entries = nullptr;
  m_count = 0;
  m_capacity = 0;
  DsProxy_Detach(&m_proxy);
}

void CDS_Stack::CopyFrom(const CDS_Stack* source) {
  if (source == this || source == nullptr) return;
  ReleaseRange(m_entries, 0, m_count);
  if (source->m_capacity != m_capacity && !Reserve(source->m_capacity)) return;
  if (source->m_proxy != nullptr) DsProxy_Ensure(&m_proxy, DS_TYPE_STACK, this);
  // Copies the full capacity, but slots at or above the source's count own nothing, so only the
  // live ones carry anything over.
  StoreRange(m_entries, source->m_entries, source->m_capacity, &m_proxy, DS_TYPE_STACK, this);
  m_count = source->m_count;
}

void CDS_Stack::Assign(const RValue* values, int32_t count) {
  Clear();
  if (count <= 0 || !Reserve(count)) return;
  StoreRange(m_entries, values, count, &m_proxy, DS_TYPE_STACK, this);
  m_count = count;
}

// ---------------------------------------------------------------------------
// CDS_Priority

CDS_Priority::~CDS_Priority() { Clear(); }

// Each capacity is recorded as soon as its own array has been resized. If the second array is
// refused, the first still has its true size on record.
bool CDS_Priority::Reserve(int32_t capacity) {
  if (!ResizeEntries(&m_values, m_valueCapacity, capacity)) return false;
  m_valueCapacity = capacity;
  if (!ResizeEntries(&m_priorities, m_priorityCapacity, capacity)) return false;
  m_priorityCapacity = capacity;
  return true;
}

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
  // Both capacities are tested because a half-finished Reserve can leave them unequal. With count
  // 16, values at 32 and priorities at 16, the next Add calls Reserve(32) again and retries the
  // priorities.
  if (m_count >= m_valueCapacity || m_count >= m_priorityCapacity) {
    // Arguments never live in our arrays; engine callers pass their own values.
    if (m_count > INT32_MAX - 16 || !Reserve(m_count + 16)) return;
  }
  DsValue_Store(&m_values[m_count], value, &m_proxy, DS_TYPE_PRIORITY, this);
  DsValue_Store(&m_priorities[m_count], priority, &m_proxy, DS_TYPE_PRIORITY, this);
  ++m_count;
}

int32_t CDS_Priority::FindValue(const RValue* value) const {
  for (int32_t i = 0; i < m_count; ++i) {
    if (DsValue_Compare(&m_values[i], value) == 0) return i;
  }
  return -1;
}

int32_t CDS_Priority::FindBest(int sign) const {
  if (m_count == 0) return -1;
  int32_t best = 0;
  for (int32_t i = 1; i < m_count; ++i) {
    // The sign turns one search into two: 1 looks for the smallest, -1 for the largest. The strict
    // comparison keeps the earlier index on a tie. For priorities 5, 2, 2, 9, sign 1 gives index 1
    // and sign -1 gives index 3.
    if (DsValue_Compare(&m_priorities[i], &m_priorities[best]) * sign < 0) best = i;
  }
  return best;
}

int32_t CDS_Priority::FindMin() const { return FindBest(1); }
int32_t CDS_Priority::FindMax() const { return FindBest(-1); }

// The pair keeps its index, as nothing is sorted by priority; an index out of range is ignored.
void CDS_Priority::ChangePriority(int32_t i, const RValue* priority) {
  if (i < 0 || i >= m_count) return;
  DsValue_Store(&m_priorities[i], priority, &m_proxy, DS_TYPE_PRIORITY, this);
}

void CDS_Priority::RemoveAt(int32_t i, RValue* result) {
  // An index out of range, such as the -1 of a failed search, leaves the result untouched, so
  // callers must not expect undefined there.
  if (i < 0 || i >= m_count) return;
  MoveOut(&m_values[i], result);
  RValue_Free(&m_priorities[i]);
  ZeroSlot(&m_priorities[i]);
  const int32_t last = m_count - 1;
  if (i != last) {
    // Removing pair 1 of 4 puts pair 3 into slot 1 and leaves a count of 3. An index held for the
    // last pair is therefore stale after a removal, and the order among equal priorities may
    // change.
    m_values[i] = m_values[last];
    m_priorities[i] = m_priorities[last];
    ZeroSlot(&m_values[last]);
    ZeroSlot(&m_priorities[last]);
  }
  m_count = last;
}

void CDS_Priority::Clear() {
  ReleaseRange(m_values, 0, m_count);
  ReleaseRange(m_priorities, 0, m_count);
  MemoryManager_Release(m_values);
  MemoryManager_Release(m_priorities);
  m_values = nullptr;
  m_priorities = nullptr;
  m_count = 0;
  m_valueCapacity = 0;
  m_priorityCapacity = 0;
  DsProxy_Detach(&m_proxy);
}

void CDS_Priority::CopyFrom(const CDS_Priority* source) {
  if (source == this || source == nullptr) return;
  ReleaseRange(m_values, 0, m_count);
  ReleaseRange(m_priorities, 0, m_count);
  if (!ResizeEntries(&m_values, m_valueCapacity, source->m_valueCapacity)) return;
  // Recorded before the second resize, so a refusal there still leaves the values array with its
  // true size.
  m_valueCapacity = source->m_valueCapacity;
  if (!ResizeEntries(&m_priorities, m_priorityCapacity, source->m_priorityCapacity)) return;
  m_priorityCapacity = source->m_priorityCapacity;
  if (source->m_proxy != nullptr) DsProxy_Ensure(&m_proxy, DS_TYPE_PRIORITY, this);
  StoreRange(m_values, source->m_values, source->m_valueCapacity, &m_proxy, DS_TYPE_PRIORITY, this);
  StoreRange(m_priorities, source->m_priorities, source->m_priorityCapacity, &m_proxy, DS_TYPE_PRIORITY, this);
  m_count = source->m_count;
}

void CDS_Priority::Assign(const RValue* values, const RValue* priorities, int32_t count) {
  Clear();
  // Clear has already run, so a zero or negative count, or refused memory, leaves the structure
  // empty.
  if (count <= 0 || !Reserve(count)) return;
  StoreRange(m_values, values, count, &m_proxy, DS_TYPE_PRIORITY, this);
  StoreRange(m_priorities, priorities, count, &m_proxy, DS_TYPE_PRIORITY, this);
  m_count = count;
}

// ---------------------------------------------------------------------------
// Table access

CDS_Queue* DsQueue_Find(int32_t index) { return static_cast<CDS_Queue*>(DsTable_At(&DsQueueTable, index)); }
// The cast is unchecked, so each table may hold only structures of its own type.
CDS_Stack* DsStack_Find(int32_t index) { return static_cast<CDS_Stack*>(DsTable_At(&DsStackTable, index)); }
CDS_Priority* DsPriority_Find(int32_t index) {
  return static_cast<CDS_Priority*>(DsTable_At(&DsPriorityTable, index));
}
