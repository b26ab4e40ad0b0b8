// What the six script data structures share: the per-kind handle tables, the
// lock that guards the map and list tables, the comparison precision, the
// collector proxy link and the container marks of stored values.
// Invariants: a handle is a slot index that is never moved or renumbered; a
// table's count only grows, and every slot below `firstFree` is in use, so
// the lowest free slot is always the one handed out next. A structure owns at
// most one collector proxy, and a store of an array, object or accessor into
// a structure always goes through DsValue_Store so that the proxy exists and
// the write barrier sees it as the container.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/value/RValue.h"

class DS_GCProxy;

// ---- kinds --------------------------------------------------------------------

enum DsType : int32_t {
  DS_TYPE_MAP = 1,
  DS_TYPE_LIST = 2,
  DS_TYPE_STACK = 3,
  DS_TYPE_QUEUE = 4,
  DS_TYPE_GRID = 5,
  DS_TYPE_PRIORITY = 6,
};
constexpr int32_t DS_TYPE_FIRST = DS_TYPE_MAP;
constexpr int32_t DS_TYPE_LAST = DS_TYPE_PRIORITY;

constexpr uint32_t REFTYPE_DS_LIST = 0x2000001;
constexpr uint32_t REFTYPE_DS_MAP = 0x2000002;
constexpr uint32_t REFTYPE_DS_GRID = 0x2000004;
constexpr uint32_t REFTYPE_DS_QUEUE = 0x2000008;
constexpr uint32_t REFTYPE_DS_STACK = 0x2000010;
constexpr uint32_t REFTYPE_DS_PRIORITY = 0x2000020;

// The reference type code of a ds_type; 0 for an unknown type.
uint32_t DsType_RefType(int32_t dsType);

// ---- container marks ------------------------------------------------------------
// A stored value whose kind word carries a mark holds the index of a nested
// map or list; clearing or destroying the holder destroys that child.

constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARKS = DS_MARK_MAP | DS_MARK_LIST;

// Destroys the child a marked entry names (map mark first, then list mark)
// unless its slot is free, it is the structure whose destruction or clear is
// running, or the destroy-stamp rule skips it. The caller holds DsMutex.
void DsChild_DestroyMarked(const RValue* entry);

// ---- handle tables ------------------------------------------------------------------

struct DsHandleTable {
  void** items;        // null entry: free slot
  int32_t count;       // slots ever used
  int32_t capacity;    // allocated entries; those past count are null
  int32_t firstFree;   // every slot below this one is in use
};

extern DsHandleTable DsMapTable;
extern DsHandleTable DsListTable;
extern DsHandleTable DsStackTable;
extern DsHandleTable DsQueueTable;
extern DsHandleTable DsGridTable;
extern DsHandleTable DsPriorityTable;

// The table of a ds_type; null for an unknown type.
DsHandleTable* DsTable_OfType(int32_t dsType);
// Stores the structure in the lowest free slot (growing by 16 slots when
// every slot is used) and returns the slot.
int32_t DsTable_Alloc(DsHandleTable* table, void* structure);
// Empties a slot; the count never falls.
void DsTable_Release(DsHandleTable* table, int32_t index);
inline void* DsTable_At(const DsHandleTable* table, int32_t index) {
  return (index >= 0 && index < table->count) ? table->items[index] : nullptr;
}
// Used slots; the highest used index (-1 when none) and the table count.
int32_t DsTable_Stats(const DsHandleTable* table, int32_t* maxIndex, int32_t* tableCount);

int32_t DsList_Stats(int32_t* maxIndex, int32_t* tableCount);
int32_t DsMap_Stats(int32_t* maxIndex, int32_t* tableCount);
int32_t DsGrid_Stats(int32_t* maxIndex, int32_t* tableCount);
int32_t DsQueue_Stats(int32_t* maxIndex, int32_t* tableCount);
int32_t DsStack_Stats(int32_t* maxIndex, int32_t* tableCount);
int32_t DsPriority_Stats(int32_t* maxIndex, int32_t* tableCount);

// A kind's items array and its count (debugger views, grid loaders).
void** DsGrid_GetTable(int32_t* count);
void** DsPriority_GetTable(int32_t* count);
void** DsQueue_GetTable(int32_t* count);
void** DsStack_GetTable(int32_t* count);

// ---- per-kind operations ------------------------------------------------------------
// What the collector proxy and the teardown need of each kind. Lists, maps,
// stacks, queues and priority queues are built in; the grid kind installs
// its own (nothing is done for a kind without operations).

struct DsKindOps {
  // Frees a structure that has already been taken out of its table.
  void (*destroy)(void* structure);
  // RValue_MarkRefs over every value the structure holds, with the proxy as
  // the referring container.
  void (*mark)(void* structure, DS_GCProxy* proxy);
};
void DsKind_Install(int32_t dsType, const DsKindOps& ops);
const DsKindOps* DsKind_Ops(int32_t dsType);

// ---- DsMutex ------------------------------------------------------------------------
// Re-entrant; guards the map and list tables and map contents. Every map
// built-in enters it, almost always on the thread that runs scripts and
// almost never against another thread, so that thread gets a path with no
// atomic read-modify-write: the first thread to take the lock (the one that
// registers the ds_ built-ins, at start-up) becomes its fast thread, which
// announces itself with a plain store and then checks that no other thread
// is inside or entering. Other threads take an inner
// lock word, announce themselves, and issue a process-wide memory barrier
// (membarrier) before they look at the fast thread's announcement, which
// stands in for the fence the fast thread leaves out (asymmetric Dekker).
// Where the barrier is not available there is no fast thread and every
// thread takes the inner lock.

class CDsMutex {
 public:
  constexpr CDsMutex() = default;
  CDsMutex(const CDsMutex&) = delete;
  CDsMutex& operator=(const CDsMutex&) = delete;

  void Enter() {
    const uintptr_t self = ThreadToken();
    if (!EnterFast(self)) EnterSlow(self);
  }
  void Leave() {
    if (--m_depth != 0) return;
    m_owner.store(0, std::memory_order_relaxed);
    if (m_heldFast) {
      m_heldFast = false;
      m_fastInside.store(0, std::memory_order_release);
      return;
    }
    LeaveSlow();
  }
  // Enters without waiting; false when another thread holds it.
  bool TryEnter();

 private:
  // A per-thread address: only the owning thread can read its own token
  // back from m_owner, so the relaxed re-entry test is exact.
  static uintptr_t ThreadToken() {
    static thread_local char token;
    return reinterpret_cast<uintptr_t>(&token);
  }
  // Re-entry, or the fast thread's entry while no other thread is inside;
  // false when the slow path must decide.
  bool EnterFast(uintptr_t self) {
    if (m_owner.load(std::memory_order_relaxed) == self) {
      ++m_depth;
      return true;
    }
    if (self != m_fastThread.load(std::memory_order_relaxed)) return false;
    m_fastInside.store(1, std::memory_order_relaxed);
    // No fence here: the other side's barrier orders this store before
    // the load below as far as that side can tell.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (m_othersInside.load(std::memory_order_acquire) == 0) {
      Own(self, true);
      return true;
    }
    m_fastInside.store(0, std::memory_order_release);
    return false;
  }
  // The lock is now self's, taken on the fast path or not.
  void Own(uintptr_t self, bool fast) {
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
    m_heldFast = fast;
  }
  void EnterSlow(uintptr_t self);
  bool TryEnterSlow(uintptr_t self);
  bool AnnounceOther(uintptr_t self);
  void LeaveSlow();
  void LockInner();
  bool TryLockInner();
  void UnlockInner();

  std::atomic<uint32_t> m_inner{0};         // 0 free, 1 held, 2 held with sleepers
  std::atomic<uint32_t> m_fastInside{0};    // the fast thread holds or is entering
  std::atomic<uint32_t> m_othersInside{0};  // a thread holds the inner lock
  std::atomic<uintptr_t> m_fastThread{0};   // 0: none (yet, or no barrier)
  std::atomic<uintptr_t> m_owner{0};
  uint32_t m_depth = 0;       // written only by the owner
  bool m_heldFast = false;    // written only by the owner
  bool m_fastChosen = false;  // under the inner lock
};

// Never destroyed (trivially destructible, constant-initialised): worker
// threads may still take it while the process exits.
extern CDsMutex DsMutex;

inline CDsMutex& DS_Mutex() { return DsMutex; }
inline void DS_Lock() { DsMutex.Enter(); }
inline void DS_Unlock() { DsMutex.Leave(); }

class DsLockGuard {
 public:
  DsLockGuard() { DS_Lock(); }
  ~DsLockGuard() { DS_Unlock(); }
  DsLockGuard(const DsLockGuard&) = delete;
  DsLockGuard& operator=(const DsLockGuard&) = delete;
};

// ---- precision ------------------------------------------------------------------------

// The epsilon of every comparison the data structures make (1e-08 at start).
extern double DsPrecision;

// RValue_Compare (a, b, DsPrecision) with the two common cases (two reals,
// two strings with text) answered inline with the same result.
int DsValue_Compare(const RValue* a, const RValue* b);

// The difference rule of two reals under an epsilon, exactly as the value
// comparison applies it.
inline int DsCompareReals(double x, double y, double epsilon) {
  double d = x - y;
  if (__builtin_isnan(d)) {
    if (__builtin_isinf(x) && __builtin_isinf(y)) return 0;
    d = 2 * epsilon;
  }
  if (__builtin_fabs(d) <= epsilon) return 0;
  return d < 0 ? -1 : 1;
}

// ---- collector proxy ----------------------------------------------------------------

inline bool DsValue_IsCollectedKind(uint32_t kindWord) {
  const uint32_t k = kindWord & RVALUE_KIND_MASK;
  return k == VALUE_ARRAY || k == VALUE_OBJECT || k == VALUE_ACCESSOR;
}

// The structure's proxy, created (and added to the global object container)
// when the link is empty.
DS_GCProxy* DsProxy_Ensure(DS_GCProxy** link, int32_t dsType, void* owner);
// Detaches the linked proxy (kind -1, out of the global container) and
// empties the link; the collector frees the proxy later.
void DsProxy_Detach(DS_GCProxy** link);
// GCOwnerStack_Push of the proxy's object (null: nothing pushed).
void DsProxy_PushOwner(DS_GCProxy* proxy);
void DsProxy_PopOwner(DS_GCProxy* proxy);

void DsValue_StoreCollected(RValue* dst, const RValue* src, DS_GCProxy** link, int32_t dsType, void* owner);

// dst := a copy of src with its own reference (kind word, marks included),
// dst's old content released.
inline void DsValue_Store(RValue* dst, const RValue* src, DS_GCProxy** link, int32_t dsType, void* owner) {
  if (!DsValue_IsCollectedKind(src->kind)) {
    RValue_Assign(dst, src);
    return;
  }
  DsValue_StoreCollected(dst, src, link, dsType, owner);
}

// DsValue_CopyOut of a counted or undefined value, or over a counted result:
// out of line, so that the plain case needs no frame.
void DsValue_CopyOutSlow(RValue* result, const RValue* v);
// A copy for a script with the marks cleared (result's old content released).
// Plain values are written in 8-byte words with the marks already cleared:
// a 16-byte copy followed by a narrow rewrite of the kind word makes the
// caller's next read of the result wait for the store to drain.
inline void DsValue_CopyOut(RValue* result, const RValue* v) {
  if (!RValue_IsReferenceKind(result->kind) && !RValue_IsReferenceKind(v->kind) &&
      (v->kind & RVALUE_KIND_MASK) != VALUE_UNDEFINED) {
    result->bits = v->bits;
    result->flags = v->flags;
    result->kind = v->kind & RVALUE_KIND_MASK;
    return;
  }
  DsValue_CopyOutSlow(result, v);
}

// ---- teardown ------------------------------------------------------------------------------

// Services of later areas; a null entry does nothing.
struct DsCoreHooks {
  // Sets the map index held by async_load to -1.
  void (*resetAsyncLoad)();
};
extern DsCoreHooks DsCore_Hooks;

// Destroys every structure of every kind (maps first, so their marked
// children go with them); tables keep their counts and capacities.
void DS_FreeAll();
