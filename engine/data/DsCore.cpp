// Handle tables, DsMutex, the precision, the collector proxy, destruction of
// marked children and the teardown shared by the six data-structure kinds.
// Invariant: a structure leaves its table slot before its destruction starts,
// and a structure whose clear is running is never destroyed as a child, so
// cycles of marked maps and lists can neither destroy a structure twice nor
// free one that is still being cleared.
#include "engine/data/DsCore.h"

#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/data/DsProxy.h"
#include "engine/data/DsQueues.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ValueOps.h"

// ---------------------------------------------------------------------------
// Kinds

uint32_t DsType_RefType(int32_t dsType) {
  // Maps a kind number to the tag carried by script references. A new kind needs a case here and
  // in DsTable_OfType, and a row in g_kindOps.
  switch (dsType) {
    case DS_TYPE_MAP: return REFTYPE_DS_MAP;
    case DS_TYPE_LIST: return REFTYPE_DS_LIST;
    case DS_TYPE_STACK: return REFTYPE_DS_STACK;
    case DS_TYPE_QUEUE: return REFTYPE_DS_QUEUE;
    case DS_TYPE_GRID: return REFTYPE_DS_GRID;
    case DS_TYPE_PRIORITY: return REFTYPE_DS_PRIORITY;
    // 0 marks an unknown kind; DsTable_OfType answers null for the same input.
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Handle tables

DsHandleTable DsMapTable = {nullptr, 0, 0, 0};
// Tables start without storage. The first DsTable_Alloc finds count equal to capacity, both 0, and
// makes room for 16 slots.
DsHandleTable DsListTable = {nullptr, 0, 0, 0};
DsHandleTable DsStackTable = {nullptr, 0, 0, 0};
DsHandleTable DsQueueTable = {nullptr, 0, 0, 0};
DsHandleTable DsGridTable = {nullptr, 0, 0, 0};
DsHandleTable DsPriorityTable = {nullptr, 0, 0, 0};

DsHandleTable* DsTable_OfType(int32_t dsType) {
  switch (dsType) {
    case DS_TYPE_MAP: return &DsMapTable;
    case DS_TYPE_LIST: return &DsListTable;
    case DS_TYPE_STACK: return &DsStackTable;
    case DS_TYPE_QUEUE: return &DsQueueTable;
    case DS_TYPE_GRID: return &DsGridTable;
    case DS_TYPE_PRIORITY: return &DsPriorityTable;
    default: return nullptr;
  }
}

// Stores the structure in the lowest empty slot and returns its index, or -1 if the table cannot
// grow. No slot below firstFree is empty, so the search starts there. With slots 2 and 4 empty out
// of five and firstFree 2, this call takes 2 and sets firstFree to 3; the next one skips slot 3
// and takes 4.
int32_t DsTable_Alloc(DsHandleTable* table, void* structure) {
  int32_t i = table->firstFree < 0 ? 0 : table->firstFree;
  while (i < table->count && table->items[i] != nullptr) ++i;
  if (i >= table->count) {
    if (table->count >= table->capacity) {
      // Growth is by 16 slots: a full table of 16 becomes 32. The array may move, so a pointer
      // obtained earlier from one of the GetTable functions must not be kept across an allocation.
      const int32_t capacity = table->count + 16;
      void* grown = MemoryManager_Reallocate(table->items, static_cast<size_t>(capacity) * sizeof(void*),
                                             __FILE__, __LINE__);
      // The old array is still in place when reallocation fails, because items, count and capacity
      // are changed only after this test.
      if (grown == nullptr) return -1;
      table->items = static_cast<void**>(grown);
      // Only the added tail is cleared. Null is what marks a slot as empty for the search, the
      // statistics and the teardown.
      std::memset(static_cast<void*>(table->items + table->count), 0,
                  static_cast<size_t>(capacity - table->count) * sizeof(void*));
      table->capacity = capacity;
    }
    i = table->count++;
  }
  table->items[i] = structure;
  table->firstFree = i + 1;
  return i;
}

// Empties the slot without destroying the structure, which remains the caller's job. count does
// not shrink, so the other indexes stay valid, and firstFree drops only when this slot lies below
// it, which keeps the next allocation at the lowest gap.
void DsTable_Release(DsHandleTable* table, int32_t index) {
  if (index < 0 || index >= table->count) return;
  table->items[index] = nullptr;
  if (index < table->firstFree) table->firstFree = index;
}

// Returns the number of used slots. For the slots used, empty, used, empty it returns 2, with
// maxIndex 2 and tableCount 4. A table with nothing in it reports maxIndex -1, and either output
// pointer may be null.
int32_t DsTable_Stats(const DsHandleTable* table, int32_t* maxIndex, int32_t* tableCount) {
  int32_t used = 0;
  int32_t highest = -1;
  for (int32_t i = 0; i < table->count; ++i) {
    if (table->items[i] == nullptr) continue;
    ++used;
    highest = i;
  }
  if (maxIndex != nullptr) *maxIndex = highest;
  if (tableCount != nullptr) *tableCount = table->count;
  return used;
}

int32_t DsList_Stats(int32_t* maxIndex, int32_t* tableCount) {
  // Lists and maps are counted under the lock; the other four kinds are counted without it, so
  // those calls belong on the thread that uses them.
  DsLockGuard lock;
  return DsTable_Stats(&DsListTable, maxIndex, tableCount);
}
int32_t DsMap_Stats(int32_t* maxIndex, int32_t* tableCount) {
  DsLockGuard lock;
  return DsTable_Stats(&DsMapTable, maxIndex, tableCount);
}
int32_t DsGrid_Stats(int32_t* maxIndex, int32_t* tableCount) { return DsTable_Stats(&DsGridTable, maxIndex, tableCount); }
int32_t DsQueue_Stats(int32_t* maxIndex, int32_t* tableCount) { return DsTable_Stats(&DsQueueTable, maxIndex, tableCount); }
int32_t DsStack_Stats(int32_t* maxIndex, int32_t* tableCount) { return DsTable_Stats(&DsStackTable, maxIndex, tableCount); }
int32_t DsPriority_Stats(int32_t* maxIndex, int32_t* tableCount) {
  return DsTable_Stats(&DsPriorityTable, maxIndex, tableCount);
}

namespace {
// Hands out the live slot array, not a copy. It is null until the first allocation and may contain
// null slots, so a caller has to test each one.
void** TableOf(DsHandleTable* table, int32_t* count) {
  if (count != nullptr) *count = table->count;
  return table->items;
}
}  // namespace

void** DsGrid_GetTable(int32_t* count) { return TableOf(&DsGridTable, count); }
void** DsPriority_GetTable(int32_t* count) { return TableOf(&DsPriorityTable, count); }
void** DsQueue_GetTable(int32_t* count) { return TableOf(&DsQueueTable, count); }
void** DsStack_GetTable(int32_t* count) { return TableOf(&DsStackTable, count); }

// ---------------------------------------------------------------------------
// Per-kind operations

namespace {

// Marks the collected values in the half-open range from..to, with the proxy as their holder.
// Kinds that the collector does not manage are skipped.
void MarkRange(const RValue* values, int32_t from, int32_t to, DS_GCProxy* proxy) {
  for (int32_t i = from; i < to; ++i) {
    if (DsValue_IsCollectedKind(values[i].kind)) RValue_MarkRefs(&values[i], proxy);
  }
}

void MarkMap(void* structure, DS_GCProxy* proxy) {
  auto* map = static_cast<CDS_Dictionary*>(structure);
  for (DsMapNode* n = map->First(); n != nullptr; n = map->Next(n)) {
    // Keys are marked as well as values, since a key can itself be a collected value that nothing
    // else refers to.
    if (DsValue_IsCollectedKind(n->entry.key.kind)) RValue_MarkRefs(&n->entry.key, proxy);
    if (DsValue_IsCollectedKind(n->entry.value.kind)) RValue_MarkRefs(&n->entry.value, proxy);
  }
}
void MarkList(void* structure, DS_GCProxy* proxy) {
  auto* list = static_cast<CDS_List*>(structure);
  MarkRange(list->m_entries, 0, list->m_count, proxy);
}
void MarkStack(void* structure, DS_GCProxy* proxy) {
  auto* stack = static_cast<CDS_Stack*>(structure);
  MarkRange(stack->m_entries, 0, stack->m_count, proxy);
}
void MarkQueue(void* structure, DS_GCProxy* proxy) {
  auto* queue = static_cast<CDS_Queue*>(structure);
  // Only m_head up to m_tail is live. Marking from 0 would also visit the slots in front of the
  // head.
  MarkRange(queue->m_entries, queue->m_head, queue->m_tail, proxy);
}
void MarkPriority(void* structure, DS_GCProxy* proxy) {
  auto* pq = static_cast<CDS_Priority*>(structure);
  MarkRange(pq->m_values, 0, pq->m_count, proxy);
  // Priorities are script values too and may refer to collected objects, so both parallel arrays
  // are walked over the same count.
  MarkRange(pq->m_priorities, 0, pq->m_count, proxy);
}

void DestroyMap(void* structure) { delete static_cast<CDS_Dictionary*>(structure); }
void DestroyList(void* structure) { delete static_cast<CDS_List*>(structure); }
void DestroyStack(void* structure) { delete static_cast<CDS_Stack*>(structure); }
void DestroyQueue(void* structure) { delete static_cast<CDS_Queue*>(structure); }
void DestroyPriority(void* structure) { delete static_cast<CDS_Priority*>(structure); }

// Indexed directly by kind number, so the rows must stay in DS_TYPE_ order. The casts in the
// functions above trust that order: a row in the wrong place would delete or mark a structure as
// the wrong type.
DsKindOps g_kindOps[DS_TYPE_LAST + 1] = {
    {nullptr, nullptr},               // 0: no kind
    {&DestroyMap, &MarkMap},          // map
    {&DestroyList, &MarkList},        // list
    {&DestroyStack, &MarkStack},      // stack
    {&DestroyQueue, &MarkQueue},      // queue
    {nullptr, nullptr},               // grid: installed by the grid module
    {&DestroyPriority, &MarkPriority},
};

}  // namespace

// The callbacks are copied, so the caller's struct need not outlive the call. A kind number out of
// range is ignored.
void DsKind_Install(int32_t dsType, const DsKindOps& ops) {
  if (dsType < DS_TYPE_FIRST || dsType > DS_TYPE_LAST) return;
  g_kindOps[dsType] = ops;
}

// A non-null answer does not mean that the callbacks are set: the grid row holds nulls until it is
// installed. Callers therefore test the member they need as well.
const DsKindOps* DsKind_Ops(int32_t dsType) {
  if (dsType < DS_TYPE_FIRST || dsType > DS_TYPE_LAST) return nullptr;
  return &g_kindOps[dsType];
}

// ---------------------------------------------------------------------------
// DsMutex and precision

constinit CDsMutex DsMutex;

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free,
              "the futex word must be the atomic itself");

// Sleeps while the word holds `expected`; wakes one sleeper. Plain futex
// calls: the lock word is a 32-bit atomic whose address is the word.
void DsFutex_Wait(std::atomic<uint32_t>* word, uint32_t expected) {
  // The kernel sleeps only if the word still equals expected, so an unlock between the caller's
  // exchange and this call is not missed. The return value can be ignored because LockInner tries
  // the word again after any wake-up.
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}
void DsFutex_WakeOne(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Makes every running thread of the process pass a full memory barrier.
bool DsBarrier_Register() {
  // The kernel refuses the private expedited barrier to a process that has not registered for it.
  // EnterSlow therefore publishes a fast thread only after this has succeeded.
  return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}
void DsBarrier_All() { syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0); }

}  // namespace

// The word has three states: 0 free, 1 held, 2 held with possible sleepers. A thread that had to
// wait takes the lock as 2 even if nobody else sleeps any more; that costs at most one needless
// wake, whereas taking it as 1 could leave another sleeper stranded.
void CDsMutex::LockInner() {
  uint32_t expected = 0;
  if (m_inner.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
  // Mark the word as slept on before sleeping, so the holder's unlock wakes
  // a sleeper; whoever swaps it free owns it.
  while (m_inner.exchange(2, std::memory_order_acquire) != 0) DsFutex_Wait(&m_inner, 2);
}

bool CDsMutex::TryLockInner() {
  uint32_t expected = 0;
  return m_inner.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

void CDsMutex::UnlockInner() {
  // Only the state 2 pays for a system call; an uncontended unlock is a single exchange.
  if (m_inner.exchange(0, std::memory_order_release) == 2) DsFutex_WakeOne(&m_inner);
}

void CDsMutex::EnterSlow(uintptr_t self) {
  LockInner();
  if (!m_fastChosen) {
    // The first thread in becomes the fast one, if the barrier exists.
    m_fastChosen = true;
    // If registration fails, m_fastThread stays 0, AnnounceOther returns false for everyone, and
    // the inner lock alone gives exclusion. m_fastChosen is already set, so this is tried only
    // once, and the inner lock protects it.
    if (DsBarrier_Register()) m_fastThread.store(self, std::memory_order_relaxed);
  }
  if (AnnounceOther(self)) {
    // The fast thread either saw the announcement or is visibly inside.
    for (int spins = 0; m_fastInside.load(std::memory_order_acquire) != 0; ++spins) {
      // Waiting gets gentler as it lasts: 64 processor pauses, then yields up to round 1024, then
      // sleeps of 50 microseconds. The inner lock stays held throughout, so other slow entrants
      // queue behind this thread.
      if (spins < 64) {
        __builtin_ia32_pause();
      } else if (spins < 1024) {
        sched_yield();
      } else {
        const timespec pause{0, 50000};
        nanosleep(&pause, nullptr);
      }
    }
  }
  Own(self, false);
}

// With the inner lock held by a thread other than the fast one: announces
// it and makes the fast thread see that before it looks (true), or nothing
// to do (false).
bool CDsMutex::AnnounceOther(uintptr_t self) {
  const uintptr_t fast = m_fastThread.load(std::memory_order_relaxed);
  if (fast == 0 || fast == self) return false;
  // The store can be relaxed because the barrier that follows orders it against the fast thread's
  // own accesses. Without that barrier both threads could miss each other's flag and enter
  // together.
  m_othersInside.store(1, std::memory_order_relaxed);
  DsBarrier_All();
  return true;
}

// The announcement is withdrawn while the inner lock is still held. In the opposite order, this
// store could wipe out the flag just set by the next holder.
void CDsMutex::LeaveSlow() {
  m_othersInside.store(0, std::memory_order_release);
  UnlockInner();
}

bool CDsMutex::TryEnterSlow(uintptr_t self) {
  if (!TryLockInner()) return false;
  // Where EnterSlow would wait for the fast thread, this gives up. By then the flag is set and the
  // inner lock is taken, and LeaveSlow undoes both.
  if (AnnounceOther(self) && m_fastInside.load(std::memory_order_acquire) != 0) {
    LeaveSlow();
    return false;
  }
  Own(self, false);
  return true;
}

bool CDsMutex::TryEnter() {
  const uintptr_t self = ThreadToken();
  if (EnterFast(self)) return true;
  return TryEnterSlow(self);
}

double DsPrecision = 1e-08;

// Orders two values as -1, 0 or 1 for the common cases and leaves the rest to RValue_Compare. Flag
// bits are masked off first, so a marked entry compares like a plain one. Strings are ordered byte
// by byte, which puts "Z" before "a"; a string without text takes the general path.
int DsValue_Compare(const RValue* a, const RValue* b) {
  const uint32_t ka = a->kind & RVALUE_KIND_MASK;
  const uint32_t kb = b->kind & RVALUE_KIND_MASK;
  if (ka == VALUE_REAL && kb == VALUE_REAL) return DsCompareReals(a->real, b->real, DsPrecision);
  if (ka == VALUE_STRING && kb == VALUE_STRING && a->str != nullptr && b->str != nullptr &&
      a->str->text != nullptr && b->str->text != nullptr) {
    if (a->str == b->str) return 0;
    const int c = std::strcmp(a->str->text, b->str->text);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return RValue_Compare(a, b, DsPrecision, false);
}

// ---------------------------------------------------------------------------
// Collector proxy

DS_GCProxy::DS_GCProxy(int32_t dsType, void* owner, DS_GCProxy** link)
    : ZqrObjectBase(0, VALUE_UNSET), m_dsType(dsType), m_owner(owner), m_link(link) {
  m_kind = OBJECT_KIND_CONTAINER;
  GC_RegisterObject(this);
  GlobalContainer_Add(this);
}

DS_GCProxy::~DS_GCProxy() {
  // Freed while still attached (only at shutdown): the structure must not
  // keep pointing here.
  if (m_link != nullptr && *m_link == this) *m_link = nullptr;
}

// When the base mark returns false the contents are not walked. A detached proxy has kind -1 and
// no owner, so it is marked itself but leads nowhere.
bool DS_GCProxy::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  if (m_dsType < DS_TYPE_FIRST || m_owner == nullptr) return true;
  const DsKindOps* ops = DsKind_Ops(m_dsType);
  if (ops != nullptr && ops->mark != nullptr) ops->mark(m_owner, this);
  return true;
}

void DS_GCProxy::ReleaseObject(bool keepMap) {
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

void DS_GCProxy::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
  delete this;
}

// Cuts the proxy loose from a structure that is going away. Clearing kind and owner keeps a later
// GCMark from following a dead pointer. The proxy is not deleted here; that happens in the two
// release methods.
void DS_GCProxy::Detach() {
  m_dsType = -1;
  m_owner = nullptr;
  ObjectContainer_Remove(this);
  if (m_link != nullptr && *m_link == this) *m_link = nullptr;
  m_link = nullptr;
}

// The proxy is made on first need. It receives the address of the structure's own pointer to it,
// so whichever of the two goes first can clear the connection; that address must stay valid while
// they are attached.
DS_GCProxy* DsProxy_Ensure(DS_GCProxy** link, int32_t dsType, void* owner) {
  if (*link == nullptr) *link = new DS_GCProxy(dsType, owner, link);
  return *link;
}

void DsProxy_Detach(DS_GCProxy** link) {
  if (*link == nullptr) return;
  (*link)->Detach();
  *link = nullptr;
}

void DsProxy_PushOwner(DS_GCProxy* proxy) {
  if (proxy != nullptr) GCOwnerStack_Push(proxy);
}

// Must receive the same pointer as the matching push. If the proxy was null then and has been
// created since, passing the new one would pop an entry that was never pushed.
void DsProxy_PopOwner(DS_GCProxy* proxy) {
  if (proxy != nullptr) GCOwnerStack_Pop(1);
}

// Stores a value of a collected kind. The proxy has to exist before the assignment, so that the
// structure is on the owner stack as the holder while RValue_Assign runs.
void DsValue_StoreCollected(RValue* dst, const RValue* src, DS_GCProxy** link, int32_t dsType, void* owner) {
  DS_GCProxy* proxy = DsProxy_Ensure(link, dsType, owner);
  GCOwnerStack_Push(proxy);
  RValue_Assign(dst, src);
  GCOwnerStack_Pop(1);
}

void DsValue_CopyOutSlow(RValue* result, const RValue* v) {
  RValue_Assign(result, v);
  // Mark bits belong to the entry inside its container. Left on the copy, they could make the
  // value look like the owner of a child map or list if it were stored elsewhere.
  result->kind &= RVALUE_KIND_MASK;
}

// ---------------------------------------------------------------------------
// Marked children

namespace {

// One counter shared by maps and lists; the stamps of the map and list most
// recently destroyed as children.
uint32_t g_childCounter = 1;
uint32_t g_mapGeneration = 1;
uint32_t g_listGeneration = 1;

// The index a marked entry names, without raising: a value that is not a
// number names nothing.
bool MarkedIndex(const RValue* v, int32_t* index) {
  double d;
  switch (v->kind & RVALUE_KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL: d = v->real; break;
    case VALUE_INT32:
    case VALUE_REF: *index = v->i32; return true;
    case VALUE_INT64: d = static_cast<double>(v->i64); break;
    default: return false;
  }
  // The bounds allow whatever truncates into 32 bits: 2147483647.5 becomes 2147483647, while
  // 2147483648 is refused. The test is written as a negated "inside" so that NaN, which fails
  // every comparison, is refused too.
  if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
  *index = static_cast<int32_t>(d);
  return true;
}

}  // namespace

// Destroys the map or list that a marked entry owns. Entries with neither of the two top kind bits
// set return at once; of the rest, those with DS_MARK_MAP name a map and the others a list.
void DsChild_DestroyMarked(const RValue* entry) {
  if (entry->kind <= 0x3FFFFFFFu) return;
  int32_t index;
  if (!MarkedIndex(entry, &index)) return;
  if (entry->kind & DS_MARK_MAP) {
    auto* child = static_cast<CDS_Dictionary*>(DsTable_At(&DsMapTable, index));
    if (child == nullptr || child->m_clearing || child->m_destroyStamp >= g_mapGeneration) return;
    // The stamp is set before the destruction starts, so meeting the same child again finds its
    // stamp equal to the generation and stops. If the counter stands at 1, the first map gets 2
    // and a list destroyed next gets 3.
    g_mapGeneration = ++g_childCounter;
    child->m_destroyStamp = g_mapGeneration;
    DsMap_DestroyIndex(index);
  } else {
    auto* child = static_cast<CDS_List*>(DsTable_At(&DsListTable, index));
    if (child == nullptr || child->m_clearing || child->m_destroyStamp >= g_listGeneration) return;
    g_listGeneration = ++g_childCounter;
    child->m_destroyStamp = g_listGeneration;
    DsList_DestroyIndex(index);
  }
}

// ---------------------------------------------------------------------------
// Teardown

DsCoreHooks DsCore_Hooks = {nullptr};

namespace {

void FreeTable(DsHandleTable* table, int32_t dsType) {
  const DsKindOps* ops = DsKind_Ops(dsType);
  for (int32_t i = 0; i < table->count; ++i) {
    void* structure = table->items[i];
    if (structure == nullptr) continue;
    // Released before it is destroyed, to keep the order described at the top. With no destroy
    // callback installed, the slot is still emptied.
    DsTable_Release(table, i);
    if (ops != nullptr && ops->destroy != nullptr) ops->destroy(structure);
  }
}

}  // namespace

// Maps and lists go first, since destroying one can destroy marked children in either table. The
// loops visit empty slots as well, so the DestroyIndex functions must accept an index whose
// structure has already gone.
void DS_FreeAll() {
  {
    DsLockGuard lock;
    for (int32_t i = 0; i < DsMapTable.count; ++i) DsMap_DestroyIndex(i);
    for (int32_t i = 0; i < DsListTable.count; ++i) DsList_DestroyIndex(i);
    FreeTable(&DsStackTable, DS_TYPE_STACK);
    FreeTable(&DsQueueTable, DS_TYPE_QUEUE);
  }
  FreeTable(&DsGridTable, DS_TYPE_GRID);
  FreeTable(&DsPriorityTable, DS_TYPE_PRIORITY);
  // Runs last, after all six tables have been emptied, and only if a hook has been set.
  if (DsCore_Hooks.resetAsyncLoad != nullptr) DsCore_Hooks.resetAsyncLoad();
}
