// Lists: storage growth, positional edits, search, sort, shuffle, copy and
// the clear that destroys marked children.
// Invariant: entries count .. allocated-1 are the real 0 (all-zero bits), so
// every path that shortens the list zeroes what it vacates, and every path
// that grows it gets zeroed storage.
#include "engine/data/DsList.h"

#include <algorithm>
#include <cstring>

#include "engine/data/DsCore.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/Random.h"
#include "engine/value/ValueOps.h"

// The engine's generator, so a fixed seed replays the same shuffle.
uint32_t (*DsList_RandomInt)(int32_t n) = &Random_Int;

namespace {

inline void ZeroEntry(RValue* v) { std::memset(static_cast<void*>(v), 0, sizeof(RValue)); }

inline void Swap(RValue* a, RValue* b) {
  RValue t = *a;
  *a = *b;
  *b = t;
}

// ---- sorting ----------------------------------------------------------------
// A quicksort whose loops are all bounded by index, so comparisons that are
// not consistent (a number against a non-numeric string is "greater" both
// ways) can spoil the order but never the memory; a depth limit hands
// degenerate ranges to heapsort. Elements only ever move by whole swaps, so
// an error raised by a comparison leaves every value in the list once.

struct RealOrder {
  double epsilon;
  int direction;
  int operator()(const RValue* a, const RValue* b) const {
    return DsCompareReals(a->real, b->real, epsilon) * direction;
  }
};

struct StringOrder {
  int direction;
  int operator()(const RValue* a, const RValue* b) const {
    if (a->str == b->str) return 0;
    const int c = std::strcmp(a->str->text, b->str->text);
    return (c < 0 ? -1 : (c > 0 ? 1 : 0)) * direction;
  }
};

struct ValueOrder {
  double epsilon;
  int direction;
  int operator()(const RValue* a, const RValue* b) const {
    return RValue_Compare(a, b, epsilon, false) * direction;
  }
};

template <class Order>
void InsertionSort(RValue* a, int32_t n, const Order& less) {
  for (int32_t i = 1; i < n; ++i) {
    for (int32_t j = i; j > 0 && less(&a[j], &a[j - 1]) < 0; --j) Swap(&a[j], &a[j - 1]);
  }
}

template <class Order>
void SiftDown(RValue* a, int32_t root, int32_t n, const Order& less) {
  for (;;) {
    int32_t child = 2 * root + 1;
    if (child >= n) return;
    if (child + 1 < n && less(&a[child], &a[child + 1]) < 0) ++child;
    if (!(less(&a[root], &a[child]) < 0)) return;
    Swap(&a[root], &a[child]);
    root = child;
  }
}

template <class Order>
void HeapSort(RValue* a, int32_t n, const Order& less) {
  for (int32_t i = n / 2 - 1; i >= 0; --i) SiftDown(a, i, n, less);
  for (int32_t end = n - 1; end > 0; --end) {
    Swap(&a[0], &a[end]);
    SiftDown(a, 0, end, less);
  }
}

template <class Order>
void QuickSort(RValue* a, int32_t n, int32_t depth, const Order& less) {
  while (n > 16) {
    if (depth-- <= 0) {
      HeapSort(a, n, less);
      return;
    }
    // Median of three into a[0], the partition's pivot.
    const int32_t mid = n / 2;
    if (less(&a[mid], &a[0]) < 0) Swap(&a[mid], &a[0]);
    if (less(&a[n - 1], &a[0]) < 0) Swap(&a[n - 1], &a[0]);
    if (less(&a[n - 1], &a[mid]) < 0) Swap(&a[n - 1], &a[mid]);
    Swap(&a[0], &a[mid]);
    const int32_t hi = n - 1;
    int32_t i = 0;
    int32_t j = n;
    for (;;) {
      while (less(&a[++i], &a[0]) < 0) {
        if (i == hi) break;
      }
      while (less(&a[0], &a[--j]) < 0) {
        if (j == 0) break;
      }
      if (i >= j) break;
      Swap(&a[i], &a[j]);
    }
    Swap(&a[0], &a[j]);
    // a[j] is in place; recurse into the smaller side.
    const int32_t left = j;
    const int32_t right = n - j - 1;
    if (left < right) {
      QuickSort(a, left, depth, less);
      a += j + 1;
      n = right;
    } else {
      QuickSort(a + j + 1, right, depth, less);
      n = left;
    }
  }
  InsertionSort(a, n, less);
}

template <class Order>
void SortEntries(RValue* a, int32_t n, const Order& less) {
  int32_t depth = 0;
  for (int32_t m = n; m > 1; m >>= 1) depth += 2;
  QuickSort(a, n, depth, less);
}

// Argument 0 as a list handle for the extension functions.
CDS_List* CheckedList(int32_t index) {
  RValue arg;
  arg.flags = 0;
  RValue_InitReal(&arg, index);
  const int32_t i = ZqrGRefRanged(&arg, 0, REFTYPE_DS_LIST, DsListTable.count, DsListTable.items, false, false);
  return DsList_Find(i);
}

}  // namespace

// ---------------------------------------------------------------------------
// CDS_List

CDS_List::CDS_List() = default;

CDS_List::~CDS_List() {
  ReleaseEntries(false);
  MemoryManager_Release(m_entries);
  m_entries = nullptr;
  m_capacity = 0;
  m_allocated = 0;
  DsProxy_Detach(&m_proxy);
}

bool CDS_List::Reserve(int64_t capacity) {
  if (capacity <= m_capacity) return true;
  if (capacity > INT32_MAX) {
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(capacity) * sizeof(RValue));
    return false;
  }
  if (capacity > m_allocated) {
    // Double the storage (exactly what is asked when doubling is refused);
    // the capacity itself still follows the caller's rule.
    const int64_t doubled = std::min<int64_t>(static_cast<int64_t>(m_allocated) * 2, INT32_MAX);
    int64_t allocate = std::max(capacity, doubled);
    void* grown =
        MemoryManager_Reallocate(m_entries, static_cast<size_t>(allocate) * sizeof(RValue), __FILE__, __LINE__);
    if (grown == nullptr && allocate > capacity) {
      allocate = capacity;
      grown = MemoryManager_Reallocate(m_entries, static_cast<size_t>(allocate) * sizeof(RValue), __FILE__, __LINE__);
    }
    if (grown == nullptr) return false;
    // The manager's resize clears what lies past the old block, and the old
    // block past the count is still zero, so the new entries are the real 0.
    m_entries = static_cast<RValue*>(grown);
    m_allocated = static_cast<int32_t>(allocate);
  }
  m_capacity = static_cast<int32_t>(capacity);
  return true;
}

void CDS_List::Store(RValue* entry, const RValue* value) { DsValue_Store(entry, value, &m_proxy, DS_TYPE_LIST, this); }

void CDS_List::AddSlow(const RValue* value) {
  if (m_count >= m_capacity) {
    // The value may be one of our own entries, which move when we grow.
    const bool inside = m_entries != nullptr && value >= m_entries && value < m_entries + m_capacity;
    const ptrdiff_t at = inside ? value - m_entries : 0;
    const int32_t step = m_capacity / 8 > 16 ? m_capacity / 8 : 16;
    if (!Reserve(static_cast<int64_t>(m_count) + step)) return;
    if (inside) value = m_entries + at;
  }
  Store(&m_entries[m_count], value);
  ++m_count;
}

bool CDS_List::Set(int32_t pos, const RValue* value, RValue* previous) {
  if (pos < 0) {
    Error_Raise("DS_LIST index is negative (%d)\n", pos);
    return false;
  }
  if (static_cast<int64_t>(pos) + 1 >= m_capacity) {
    const bool inside = m_entries != nullptr && value >= m_entries && value < m_entries + m_capacity;
    const ptrdiff_t at = inside ? value - m_entries : 0;
    if (!Reserve(static_cast<int64_t>(pos) + 1 + 16)) return false;
    if (inside) value = m_entries + at;
  }
  if (pos >= m_count) m_count = pos + 1;
  if (previous != nullptr) RValue_Assign(previous, &m_entries[pos]);
  Store(&m_entries[pos], value);
  return true;
}

bool CDS_List::Insert(int32_t pos, const RValue* value) {
  if (pos < 0 || pos > m_count) return false;
  if (m_count >= m_capacity) {
    const bool inside = m_entries != nullptr && value >= m_entries && value < m_entries + m_capacity;
    const ptrdiff_t at = inside ? value - m_entries : 0;
    if (!Reserve(static_cast<int64_t>(m_count) + 1 + 16)) return false;
    if (inside) value = m_entries + at;
  }
  // A value among the entries that are about to move up moves with them.
  if (value >= m_entries + pos && value < m_entries + m_count) ++value;
  std::memmove(static_cast<void*>(m_entries + pos + 1), m_entries + pos,
               static_cast<size_t>(m_count - pos) * sizeof(RValue));
  RValue* entry = &m_entries[pos];
  RValue_InitUnset(entry);
  entry->flags = 0;
  ++m_count;
  Store(entry, value);
  return true;
}

bool CDS_List::Delete(int32_t pos) {
  if (pos < 0 || pos >= m_count) return false;
  RValue_Free(&m_entries[pos]);
  std::memmove(static_cast<void*>(m_entries + pos), m_entries + pos + 1,
               static_cast<size_t>(m_count - pos - 1) * sizeof(RValue));
  --m_count;
  ZeroEntry(&m_entries[m_count]);
  return true;
}

int32_t CDS_List::FindIndex(const RValue* value) const {
  if ((value->kind & RVALUE_KIND_MASK) == VALUE_REAL) {
    const double x = value->real;
    const double epsilon = DsPrecision;
    for (int32_t i = 0; i < m_count; ++i) {
      const RValue* e = &m_entries[i];
      if ((e->kind & RVALUE_KIND_MASK) == VALUE_REAL) {
        if (DsCompareReals(e->real, x, epsilon) == 0) return i;
      } else if (RValue_Compare(e, value, epsilon, false) == 0) {
        return i;
      }
    }
    return -1;
  }
  for (int32_t i = 0; i < m_count; ++i) {
    if (DsValue_Compare(&m_entries[i], value) == 0) return i;
  }
  return -1;
}

void CDS_List::Sort(bool ascending) {
  if (m_count < 2) return;
  const int direction = ascending ? 1 : -1;
  bool allReal = true;
  bool allText = true;
  for (int32_t i = 0; i < m_count && (allReal || allText); ++i) {
    const RValue* e = &m_entries[i];
    const uint32_t k = e->kind & RVALUE_KIND_MASK;
    if (k != VALUE_REAL) allReal = false;
    if (k != VALUE_STRING || e->str == nullptr || e->str->text == nullptr) allText = false;
  }
  if (allReal) {
    SortEntries(m_entries, m_count, RealOrder{DsPrecision, direction});
  } else if (allText) {
    SortEntries(m_entries, m_count, StringOrder{direction});
  } else {
    SortEntries(m_entries, m_count, ValueOrder{DsPrecision, direction});
  }
}

void CDS_List::Shuffle() {
  const int32_t n = m_count;
  if (n <= 0) return;
  const int64_t swaps = static_cast<int64_t>(n) * 8;
  for (int64_t k = 0; k < swaps; ++k) {
    const uint32_t a = DsList_RandomInt(n);
    const uint32_t b = DsList_RandomInt(n);
    if (a < static_cast<uint32_t>(n) && b < static_cast<uint32_t>(n)) Swap(&m_entries[a], &m_entries[b]);
  }
}

void CDS_List::CopyFrom(const CDS_List* source) {
  if (source == this || source == nullptr) return;
  const int32_t capacity = source->m_capacity;
  for (int32_t i = capacity; i < m_count; ++i) {
    RValue_Free(&m_entries[i]);
    ZeroEntry(&m_entries[i]);
  }
  if (capacity != m_capacity) {
    if (capacity == 0) {
      MemoryManager_Release(m_entries);
      m_entries = nullptr;
      m_capacity = 0;
      m_allocated = 0;
    } else {
      void* resized = MemoryManager_Reallocate(m_entries, static_cast<size_t>(capacity) * sizeof(RValue),
                                               __FILE__, __LINE__);
      if (resized == nullptr) return;
      m_entries = static_cast<RValue*>(resized);
      if (capacity > m_capacity) {
        std::memset(static_cast<void*>(m_entries + m_capacity), 0,
                    static_cast<size_t>(capacity - m_capacity) * sizeof(RValue));
      }
      m_capacity = capacity;
      m_allocated = capacity;
    }
  }
  if (m_count > capacity) m_count = capacity;
  if (source->m_proxy != nullptr) DsProxy_Ensure(&m_proxy, DS_TYPE_LIST, this);
  for (int32_t i = 0; i < capacity; ++i) Store(&m_entries[i], &source->m_entries[i]);
  m_count = source->m_count;
}

void CDS_List::Assign(const RValue* values, int32_t count) {
  Clear();
  if (count < 0) count = 0;
  if (count != m_capacity) {
    MemoryManager_Release(m_entries);
    m_entries = nullptr;
    m_capacity = 0;
    m_allocated = 0;
    if (count > 0 && !Reserve(count)) return;
  }
  for (int32_t i = 0; i < count; ++i) Store(&m_entries[i], &values[i]);
  m_count = count;
}

void CDS_List::Clear() { ReleaseEntries(true); }

void CDS_List::ReleaseEntries(bool keepStorage) {
  DsLockGuard lock;
  if (m_clearing) return;  // reached again through a cycle of marked children
  m_clearing = true;
  // Plain entries are left as they are: the storage is zeroed or freed
  // below, and until then they own nothing a collection could trip on.
  for (int32_t i = 0; i < m_count; ++i) {
    RValue* e = &m_entries[i];
    if (e->kind > 0x3FFFFFFFu) {
      DsChild_DestroyMarked(e);
      e->kind &= 0xFFFFu;
    }
    if (RValue_IsReferenceKind(e->kind)) {
      RValue_Free(e);
      RValue_InitUndefined(e);
    }
  }
  if (keepStorage && m_entries != nullptr) {
    std::memset(static_cast<void*>(m_entries), 0, static_cast<size_t>(m_capacity) * sizeof(RValue));
  }
  m_count = 0;
  DsProxy_Detach(&m_proxy);
  m_clearing = false;
}

// ---------------------------------------------------------------------------
// Table access

CDS_List* DsList_Find(int32_t index) { return static_cast<CDS_List*>(DsTable_At(&DsListTable, index)); }

CDS_List* DsList_Get(int32_t index) {
  CDS_List* list = DsList_Find(index);
  if (list == nullptr) Error_Raise("Data structure with index does not exist.");
  return list;
}

int32_t DsList_AllocSlot(CDS_List* list) { return DsTable_Alloc(&DsListTable, list); }

int32_t DsList_Create() {
  DsLockGuard lock;
  auto* list = new CDS_List();
  const int32_t index = DsList_AllocSlot(list);
  if (index < 0) delete list;
  return index;
}

void DsList_DestroyIndex(int32_t index) {
  DsLockGuard lock;
  CDS_List* list = DsList_Find(index);
  if (list == nullptr) return;
  DsTable_Release(&DsListTable, index);
  delete list;
}

// ---------------------------------------------------------------------------
// Extension interface

int32_t DsList_CreateIndex() { return DsList_Create(); }

void DsList_AddMapIndex(int32_t list, int32_t map) {
  CDS_List* target = CheckedList(list);
  if (target == nullptr) return;
  DsLockGuard lock;
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, map);
  target->Add(&v);
  if (target->m_count > 0) target->m_entries[target->m_count - 1].kind |= DS_MARK_MAP;
}

void DsList_ClearIndex(int32_t list) {
  CDS_List* target = CheckedList(list);
  if (target == nullptr) return;
  DsLockGuard lock;
  target->Clear();
}

void DsList_AddInt64(int32_t list, int64_t value) {
  CDS_List* target = CheckedList(list);
  if (target == nullptr) return;
  RValue v;
  v.flags = 0;
  RValue_InitInt64(&v, value);
  target->Add(&v);
}
