// Object base: variable storage, object kinds, pooled plain objects and the
// global struct.
// Invariants: an out-of-line member cell belongs to exactly one map (or to
// the recycled-cell list) at a time, and inline cells are never recycled; an
// object on a kind's free list has no slot, no variables (at most an empty
// small map kept for reuse), no prototype and no class name; every reference
// an object stores into itself passes the write barrier with the object as
// container.
#include "engine/value/ObjectBase.h"

#include <sys/mman.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <typeinfo>
#include <utility>

#include "engine/platform/Assert.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCDeferred.h"
#include "engine/value/GCHolders.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

ObjectBaseHooks ObjectBase_Hooks = {};
ZqrObjectBase* MethodPrototype = nullptr;
ZqrObjectBase* ObjectPrototype = nullptr;
ZqrObjectBase* StructPrototype = nullptr;
ZqrObjectBase* GlobalStruct = nullptr;
ZqrObjectBase* AccessorTarget = nullptr;

namespace {

void* EngineAlloc(size_t bytes) { return MemoryManager_Allocate(bytes, __FILE__, __LINE__, true); }
void* EngineResize(void* block, size_t bytes) { return MemoryManager_Reallocate(block, bytes, __FILE__, __LINE__); }
void EngineFree(void* block) { MemoryManager_Release(block); }

bool HoldsObject(const RValue* v) {
  const uint32_t k = RValue_Kind(v);
  return (k == VALUE_OBJECT || k == VALUE_ACCESSOR) && v->obj;
}

// ---- value cells ----------------------------------------------------------

// Cells are carved from 1 MiB pages in pooled builds; the sanitizer build
// gives every cell its own block so that a stale cell pointer is caught.
constexpr size_t kCellPageBytes = 1048576 + 32;
constexpr int32_t kCellsPerPage = 65535;

struct CellPool {
  std::mutex lock;
  void* pages = nullptr;
  RValue* freeList = nullptr;
  int64_t used = 0;
  int64_t freeCount = 0;
};
CellPool g_cellPool;
RValue* g_recycled = nullptr;  // main thread only
int64_t g_recycledCount = 0;
bool g_cellSourceSet = false;

RValue* NextCell(RValue* cell) { return static_cast<RValue*>(cell->ptr); }

RValue* PoolTakeCell() {
#if defined(ENGINE_POOLED_MEMORY)
  std::lock_guard<std::mutex> guard(g_cellPool.lock);
  if (!g_cellPool.freeList) {
    auto* page = static_cast<uint8_t*>(EngineAlloc(kCellPageBytes));
    if (!page) return nullptr;
    std::memset(page, 0x78, kCellPageBytes);
    *reinterpret_cast<void**>(page) = g_cellPool.pages;
    g_cellPool.pages = page;
    uintptr_t first = (reinterpret_cast<uintptr_t>(page) + 16 + 16) & ~static_cast<uintptr_t>(15);
    RValue* cells = reinterpret_cast<RValue*>(first);
    for (int32_t i = kCellsPerPage - 1; i >= 0; --i) {
      cells[i].ptr = g_cellPool.freeList;
      g_cellPool.freeList = &cells[i];
    }
    g_cellPool.freeCount += kCellsPerPage;
  }
  RValue* cell = g_cellPool.freeList;
  g_cellPool.freeList = NextCell(cell);
  --g_cellPool.freeCount;
  ++g_cellPool.used;
  return cell;
#else
  ++g_cellPool.used;
  return static_cast<RValue*>(EngineAlloc(sizeof(RValue)));
#endif
}

// ---- the slab of plain objects ---------------------------------------------------

// Plain objects are carved from pages of 1 MiB like cells, and once the
// slab is large, of 8 MiB whose aligned 2 MiB stretches the system is asked
// to back with huge pages: marking a large heap visits objects in no
// particular order, and on small pages nearly every visit would first walk
// the page tables. A large page is a little under 8 MiB, so that with the
// block headers in front the system maps it as exactly 8 MiB, which it
// aligns to 2 MiB: every stretch of it can then be a huge page (the first
// one, holding the headers written before the advice, is collapsed into one
// before it is filled). The sanitizer build gives every object its own block.
constexpr size_t kObjectPageBytes = 1048576;
constexpr size_t kLargeObjectPageBytes = 8 * kObjectPageBytes - 64;
constexpr int32_t kSmallObjectPages = 8;
constexpr size_t kHugePageBytes = 2 * kObjectPageBytes;
constexpr size_t kSmallPageBytes = 4096;
#if defined(MADV_COLLAPSE)
constexpr int kCollapse = MADV_COLLAPSE;
#else
constexpr int kCollapse = 25;  // older headers lack the name
#endif
constexpr size_t kObjectBytes = sizeof(ZqrObjectBase);
static_assert(kObjectBytes == 160, "a plain object fills 160 bytes of its slab");
constexpr size_t kCacheLine = 64;

struct ObjectSlab {
  std::mutex lock;
  void* pages = nullptr;
  int32_t pageCount = 0;
  void* freeList = nullptr;
  int64_t freeCount = 0;
};
ObjectSlab g_objectSlab;

#if defined(ENGINE_POOLED_MEMORY)
// Adds a page of free objects to the slab (its lock held); false when the
// memory manager has none.
bool GrowObjectSlab() {
  const size_t bytes = g_objectSlab.pageCount < kSmallObjectPages ? kObjectPageBytes : kLargeObjectPageBytes;
  // Not cleared: the free list below writes every object's first word, and
  // every object is cleared when handed out. (A cleared block would be
  // backed by small pages before the advice could be given.)
  auto* page = static_cast<uint8_t*>(MemoryManager_AllocateNoClear(bytes));
  if (!page) return false;
  const auto start = reinterpret_cast<uintptr_t>(page);
  // The advice covers the 2 MiB stretches within the small pages the block
  // lies on (a small page belongs to one mapping, so those are the block's
  // own, but for its headers).
  if (bytes == kLargeObjectPageBytes) {
    const uintptr_t pagesLow = start & ~uintptr_t{kSmallPageBytes - 1};
    const uintptr_t pagesHigh = (start + bytes + kSmallPageBytes - 1) & ~uintptr_t{kSmallPageBytes - 1};
    const uintptr_t low = (pagesLow + kHugePageBytes - 1) & ~uintptr_t{kHugePageBytes - 1};
    const uintptr_t high = pagesHigh & ~uintptr_t{kHugePageBytes - 1};
    if (high > low) {
      madvise(reinterpret_cast<void*>(low), high - low, MADV_HUGEPAGE);
      // The stretch holding the headers, written before the advice, has a
      // small page: made one huge page while nothing else of it is touched
      // (where the system can; else it stays on small pages).
      if (low < start) madvise(reinterpret_cast<void*>(low), kHugePageBytes, kCollapse);
    }
  }
  *reinterpret_cast<void**>(page) = g_objectSlab.pages;
  g_objectSlab.pages = page;
  ++g_objectSlab.pageCount;
  // The first 16 bytes link the pages. Objects start on a cache line, so
  // that each one begins at byte 0 or 32 of a line and its first 64 bytes
  // (what marking a one-member struct reads) span one line or two.
  const uintptr_t first = (start + 16 + kCacheLine - 1) & ~uintptr_t{kCacheLine - 1};
  uint8_t* objects = page + (first - start);
  const size_t count = (bytes - kCacheLine) / kObjectBytes;
  for (size_t i = count; i-- > 0;) {
    void* element = objects + i * kObjectBytes;
    *static_cast<void**>(element) = g_objectSlab.freeList;
    g_objectSlab.freeList = element;
  }
  g_objectSlab.freeCount += static_cast<int64_t>(count);
  return true;
}
#endif

// Free cells and free slab objects count as free memory in the totals.
int64_t ObjectStorageFreeBytes() {
  int64_t slabFree;
  {
    std::lock_guard<std::mutex> guard(g_objectSlab.lock);
    slabFree = g_objectSlab.freeCount * static_cast<int64_t>(kObjectBytes);
  }
  return RValueCell_FreeBytes() + slabFree;
}

void EnsureFreeBytesSource() {
  if (g_cellSourceSet) return;
  MemoryManager_SetFreeCellBytesSource(ObjectStorageFreeBytes);
  g_cellSourceSet = true;
}

// ---- per-kind free lists ------------------------------------------------------

ZqrObjectBase* g_pooled[OBJECT_KIND_COUNT] = {};

// ---- temporaries for property reads without a nursery --------------------------

// LookupVariable hands back a cell; a getter's answer has none, so it is
// parked in a slot of this ring, which keeps its reference until the ring
// comes round again. Releasing a parked array drops a count in its record,
// so the collector takes every parked array as a root
// (ObjectBase_PushParkedValues): on each marking step, and after each
// "dispose" method the sweep calls, which may park its dead self's array
// (revived then, as a store into a live object would revive it). A parked
// object is a bare pointer whose release touches nothing, so it is not kept:
// a weak reference's target read through "ref" still goes with the next
// collection. The ring lets go of everything with the globals.
RValue g_tempRing[16];
uint32_t g_tempNext = 0;
bool g_tempInit = false;

RValue* TempValue() {
  if (ObjectBase_Hooks.nurseryAlloc) return ObjectBase_Hooks.nurseryAlloc();
  if (!g_tempInit) {
    for (RValue& v : g_tempRing) {
      RValue_InitUndefined(&v);
      v.flags = 0;
    }
    g_tempInit = true;
  }
  RValue* v = &g_tempRing[g_tempNext++ & 15];
  RValue_Free(v);
  RValue_InitUndefined(v);
  v->flags = 0;
  return v;
}

// A cell handed out for an id no map can hold (see OwnVariable).
RValue g_invalidIdCell;

}  // namespace

// ---------------------------------------------------------------------------
// Value cells

RValue* RValueCell_Alloc() {
  EnsureFreeBytesSource();
  RValue* cell = g_recycled;
  if (cell) {
    g_recycled = NextCell(cell);
    --g_recycledCount;
  } else {
    cell = PoolTakeCell();
    if (!cell) {
      Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(kCellPageBytes));
      return nullptr;
    }
  }
  cell->i64 = 0;
  cell->flags = 0;
  cell->kind = VALUE_UNSET;
  return cell;
}

void RValueCell_Recycle(RValue* cell) {
  if (!cell) return;
#if defined(ENGINE_POOLED_MEMORY)
  cell->ptr = g_recycled;
  cell->flags = 0;
  cell->kind = VALUE_UNSET;
  g_recycled = cell;
  ++g_recycledCount;
#else
  --g_cellPool.used;
  EngineFree(cell);
#endif
}

void RValueCell_RecycleChain(RValue* head, RValue* tail, uint32_t count) {
  if (!head) return;
#if defined(ENGINE_POOLED_MEMORY)
  tail->ptr = g_recycled;
  g_recycled = head;
  g_recycledCount += count;
#else
  (void)tail;
  (void)count;
  while (head) {
    RValue* next = NextCell(head);
    RValueCell_Recycle(head);
    head = next;
  }
#endif
}

int64_t RValueCell_FreeBytes() {
  int64_t poolFree;
  {
    std::lock_guard<std::mutex> guard(g_cellPool.lock);
    poolFree = g_cellPool.freeCount;
  }
  return (poolFree + g_recycledCount) * 16;
}

// ---------------------------------------------------------------------------
// Construction and destruction

void* ZqrObjectBase::operator new(size_t bytes) {
#if defined(ENGINE_POOLED_MEMORY)
  if (bytes == kObjectBytes) {
    EnsureFreeBytesSource();
    void* block;
    {
      std::lock_guard<std::mutex> guard(g_objectSlab.lock);
      if (!g_objectSlab.freeList && !GrowObjectSlab()) throw std::bad_alloc();
      block = g_objectSlab.freeList;
      g_objectSlab.freeList = *static_cast<void**>(block);
      --g_objectSlab.freeCount;
    }
    std::memset(block, 0, kObjectBytes);
    return block;
  }
#endif
  return ::operator new(bytes);
}

void ZqrObjectBase::operator delete(void* block, size_t bytes) {
  if (!block) return;
#if defined(ENGINE_POOLED_MEMORY)
  if (bytes == kObjectBytes) {
    std::lock_guard<std::mutex> guard(g_objectSlab.lock);
    *static_cast<void**>(block) = g_objectSlab.freeList;
    g_objectSlab.freeList = block;
    ++g_objectSlab.freeCount;
    return;
  }
#else
  (void)bytes;
#endif
  ::operator delete(block);
}

ZqrObjectBase::ZqrObjectBase(uint32_t slotCount, uint32_t defaultKind)
    : m_slotCount(slotCount), m_slotCapacity(slotCount) {
  m_defaultKind = defaultKind;
  for (uint32_t i = 0; i < kInlineMembers; ++i) {
    m_inlineIds[i] = -1;
    m_inline[i].i64 = 0;
    m_inline[i].flags = 0;
    m_inline[i].kind = VALUE_UNSET;
  }
}

[[noreturn]] void PropertyHook_TableFull() {
  std::fprintf(stderr, "More than 255 distinct property hooks of one kind\n");
  std::abort();
}

ZqrObjectBase::~ZqrObjectBase() {
  // Deleted outside the collector (shutdown, an owning value): leave the
  // collector's table and remembered sets so nothing points here afterwards.
  GC_ObjectDeleted(this);
  if (GlobalStruct == this) GlobalStruct = nullptr;
  if (ObjectPrototype == this) ObjectPrototype = nullptr;
  if (MethodPrototype == this) MethodPrototype = nullptr;
  if (StructPrototype == this) StructPrototype = nullptr;
  ReleaseSlots();
  ReleaseMembers(false, nullptr);
  m_prototype = nullptr;
  // Weak references must never point at freed memory.
  ZqrObjectBase::ClearWeakRefs();
}

void ZqrObjectBase::SetPrototype(ZqrObjectBase* prototype) {
  LeavePlainShape();
  m_prototype = prototype;
  GC_WriteBarrier(this, prototype);
}

int32_t ZqrObjectBase_GetKind(const ZqrObjectBase* object) { return object ? object->m_kind : -1; }
void ZqrObjectBase_Delete(ZqrObjectBase* object) { delete object; }

// ---------------------------------------------------------------------------
// Variable storage

RValue* ZqrObjectBase::MapCell(int32_t id, bool create) {
  RValue* cell = FindOwnVariable(id);
  if (cell || !create) return cell;
  return AddMember(id);
}

RValue* ZqrObjectBase::AddMember(int32_t id) {
  if (((static_cast<uint32_t>(id) + 1u) & 0x7FFFFFFFu) == 0) {
    // -1 and 0x7FFFFFFF hash to the empty-bucket marker: no map can hold them.
    Error_Raise("Invalid variable id %d", id);
    RValue_Free(&g_invalidIdCell);
    RValue_InitUnset(&g_invalidIdCell);
    g_invalidIdCell.flags = 0;
    return &g_invalidIdCell;
  }
  const uint32_t freeInline = static_cast<uint32_t>(__builtin_ctz(~static_cast<uint32_t>(m_inlineMask)));
  if (!m_map && freeInline >= kInlineMembers) {
    // The fifth member: the map indexes the inline cells where they are.
    LeavePlainShape();
    m_map = new OpenHashMap(HashMapKeys::VariableId, 8);
    for (uint32_t i = 0; i < kInlineMembers; ++i) IntHashMap_Insert(m_map, m_inlineIds[i], &m_inline[i]);
  }
  RValue* cell;
  if (freeInline < kInlineMembers) {
    m_inlineIds[freeInline] = id;
    m_inlineMask = static_cast<uint8_t>(m_inlineMask | (1u << freeInline));
    cell = &m_inline[freeInline];
    cell->i64 = 0;
    cell->flags = 0;
  } else {
    cell = RValueCell_Alloc();
    if (!cell) return &g_invalidIdCell;
  }
  cell->kind = m_defaultKind;
  if (m_map) IntHashMap_Insert(m_map, id, cell);
  return cell;
}

RValue* ZqrObjectBase::LookupVariable(int32_t id) {
  RValue* cell = FindOwnVariable(id);
  if (!cell) {
    int32_t depth = 0;
    for (ZqrObjectBase* p = m_prototype; p && depth < 4096; p = p->m_prototype, ++depth) {
      cell = p->FindOwnVariable(id);
      if (cell) break;
    }
  }
  if (!cell) cell = MapCell(id, true);
  if (RValue_Kind(cell) == VALUE_OBJECT && cell->obj && cell->obj->m_kind == OBJECT_KIND_PROPERTY) {
    RValue* temp = TempValue();
    RValue read;
    RValue_ArrayGet(&read, cell, reinterpret_cast<CInstance*>(this), ARRAY_INDEX_NONE, false, false);
    *temp = read;
    return temp;
  }
  return cell;
}

RValue* ZqrObjectBase::OwnVariable(int32_t id) { return MapCell(id, true); }

RValue* ZqrObjectBase::WritableVariable(int32_t id) {
  if (m_slots && id >= 0 && static_cast<uint32_t>(id) < m_slotCount) return &m_slots[id];
  return MapCell(id, true);
}

RValue* ZqrObjectBase::NamedVariable(const char* name) { return WritableVariable(Variable_IdForName(name)); }

RValue* ZqrObjectBase::FindNamedVariable(const char* name) {
  const int32_t id = Variable_FindId(name);
  if (id < 0) return nullptr;
  if (m_slots && static_cast<uint32_t>(id) < m_slotCount) return &m_slots[id];
  return MapCell(id, false);
}

bool ZqrObjectBase::HasNamedVariable(const char* name) {
  const int32_t id = Variable_FindId(name);
  if (id < 0) return false;
  RValue* cell = MapCell(id, false);
  return cell && RValue_Kind(cell) != VALUE_UNSET;
}

RValue* Object_LookupVariable(ZqrObjectBase* o, int32_t id) { return o->ReadVariable(id); }

void ObjectBase_PushParkedValues() {
  if (!g_tempInit) return;
  for (const RValue& v : g_tempRing) {
    if (RValue_Kind(&v) == VALUE_ARRAY) RValue_MarkRefs(&v, nullptr);
  }
}

void ObjectBase_ReleaseParkedValues() {
  if (!g_tempInit) return;
  for (RValue& v : g_tempRing) {
    RValue_Free(&v);
    RValue_InitUndefined(&v);
    v.flags = 0;
  }
}
RValue* Object_OwnVariable(ZqrObjectBase* o, int32_t id) { return o->OwnVariable(id); }

// ---------------------------------------------------------------------------
// Named setters

RValue* ZqrObjectBase::SetCell(RValue* cell, uint32_t propertyFlags) {
  cell->flags = propertyFlags;
  return cell;
}

#define OBJECT_SETTER_PROLOGUE(lookup)                     \
  if (!(m_flags & OBJECT_FLAG_EXTENSIBLE)) return nullptr; \
  RValue* cell = (lookup);                                 \
  RValue_Free(cell)

RValue* ZqrObjectBase::SetVariableInt(int32_t id, int32_t value, uint32_t f) {
  OBJECT_SETTER_PROLOGUE(WritableVariable(id));
  RValue_InitRealFromInt(cell, value);
  return SetCell(cell, f);
}
RValue* ZqrObjectBase::SetVariableReal(int32_t id, double value, uint32_t f) {
  OBJECT_SETTER_PROLOGUE(WritableVariable(id));
  RValue_InitReal(cell, value);
  return SetCell(cell, f);
}
RValue* ZqrObjectBase::SetVariableBool(int32_t id, int32_t value, uint32_t f) {
  OBJECT_SETTER_PROLOGUE(WritableVariable(id));
  RValue_InitBool(cell, value & 0xFF);
  return SetCell(cell, f);
}
RValue* ZqrObjectBase::SetNamedInt(const char* name, int32_t value, uint32_t f) {
  OBJECT_SETTER_PROLOGUE(NamedVariable(name));
  RValue_InitRealFromInt(cell, value);
  return SetCell(cell, f);
}
RValue* ZqrObjectBase::SetNamedReal(const char* name, double value, uint32_t f) {
  OBJECT_SETTER_PROLOGUE(NamedVariable(name));
  RValue_InitReal(cell, value);
  return SetCell(cell, f);
}
RValue* ZqrObjectBase::SetNamedBool(const char* name, int32_t value, uint32_t f) {
  OBJECT_SETTER_PROLOGUE(NamedVariable(name));
  RValue_InitBool(cell, value & 0xFF);
  return SetCell(cell, f);
}
RValue* ZqrObjectBase::SetNamedInt64(const char* name, int64_t value, uint32_t f) {
  OBJECT_SETTER_PROLOGUE(NamedVariable(name));
  RValue_InitInt64(cell, value);
  return SetCell(cell, f);
}
RValue* ZqrObjectBase::SetNamedString(const char* name, const char* text, uint32_t f) {
  OBJECT_SETTER_PROLOGUE(NamedVariable(name));
  RValue_InitString(cell, text);
  return SetCell(cell, f);
}
RValue* ZqrObjectBase::SetNamedPointer(const char* name, void* pointer, uint32_t f) {
  OBJECT_SETTER_PROLOGUE(NamedVariable(name));
  RValue_InitPointer(cell, pointer);
  return SetCell(cell, f);
}
RValue* ZqrObjectBase::SetNamedObject(const char* name, ZqrObjectBase* object, uint32_t f) {
  OBJECT_SETTER_PROLOGUE(NamedVariable(name));
  RValue_InitObject(cell, object);
  SetCell(cell, f);
  GC_WriteBarrier(this, object);
  return cell;
}
RValue* ZqrObjectBase::SetNamedRef(const char* name, int64_t handle, uint32_t f) {
  OBJECT_SETTER_PROLOGUE(NamedVariable(name));
  cell->i64 = handle;
  cell->kind = VALUE_REF;
  return SetCell(cell, f);
}
#undef OBJECT_SETTER_PROLOGUE

RValue* ZqrObjectBase::SetNamedValue(const char* name, const RValue* value, uint32_t f) {
  if (!(m_flags & OBJECT_FLAG_EXTENSIBLE)) return nullptr;
  RValue* cell = NamedVariable(name);
  GCOwnerStack_Push(this);
  RValue_Assign(cell, value);
  GCOwnerStack_Pop(1);
  return SetCell(cell, f);
}

// ---------------------------------------------------------------------------
// Release

void ZqrObjectBase::ReleaseSlots() {
  if (!m_slots) return;
  for (uint32_t i = 0; i < m_slotCapacity; ++i) {
    RValue_Free(&m_slots[i]);
    RValue_InitUndefined(&m_slots[i]);
  }
  EngineFree(m_slots);
  m_slots = nullptr;
  m_slotCount = 0;
  m_slotCapacity = 0;
}

void ZqrObjectBase::ReleaseMapNow(bool keepMap) { ReleaseMembers(keepMap, nullptr); }

namespace {

// The members a map holds (the inline cells it indexes are released with
// the object's own).
[[gnu::noinline]] void ReleaseMapMembers(ZqrObjectBase* o, bool keepMap, GCDeferredList* deferred) {
  for (uint32_t i = 0; i < o->m_map->Capacity(); ++i) {
    OpenHashMapBucket& b = o->m_map->Bucket(i);
    if (b.hash == 0) continue;
    RValue* cell = static_cast<RValue*>(b.value);
    if (o->IsInlineCell(cell)) continue;  // released below with the object's own cells
    const uint32_t k = RValue_Kind(cell);
    if (deferred && (k == VALUE_STRING || k == VALUE_ARRAY)) {
      GCDeferred_AppendValue(deferred, cell, 1);
      continue;
    }
    RValue_Free(cell);
    RValue_InitUndefined(cell);
    if (deferred) {
      GCDeferred_PushCell(deferred, cell);
    } else {
      RValueCell_Recycle(cell);
    }
  }
  o->m_map->Clear(false);
  if (!keepMap || o->m_map->Capacity() >= 9) {
    delete o->m_map;
    o->m_map = nullptr;
  }
}

}  // namespace

void ZqrObjectBase::ReleaseMembers(bool keepMap, GCDeferredList* deferred) {
  if (m_map) ReleaseMapMembers(this, keepMap, deferred);
  ReleaseInlineMembers(deferred);
}

void ZqrObjectBase::ReleaseInlineMembers(GCDeferredList* deferred) {
  for (uint32_t mask = m_inlineMask; mask != 0; mask &= mask - 1) {
    RValue* cell = &m_inline[__builtin_ctz(mask)];
    const uint32_t k = RValue_Kind(cell);
    if (deferred && (k == VALUE_STRING || k == VALUE_ARRAY)) {
      // The object may be reused or freed before the list is flushed, so the
      // counted value waits in a cell of its own (from the locked pool: the
      // recycled list is the main thread's).
      RValue* moved = PoolTakeCell();
      if (moved) {
        *moved = *cell;
        GCDeferred_AppendValue(deferred, moved, 1);
      } else {
        GCDeferred_Detach(deferred, cell);
      }
      RValue_InitUndefined(cell);
      cell->flags = 0;
      continue;
    }
    RValue_Free(cell);
    RValue_InitUndefined(cell);
  }
  // (The ids stay: with their bits clear they name nothing.)
  m_inlineMask = 0;
}

void ZqrObjectBase::ReleaseVariables(bool keepMap, GCDeferredList* deferred) {
  ReleaseSlots();
  ReleaseMembers(keepMap, deferred);
  LeavePlainShape();
  m_prototype = nullptr;
}

uint32_t ZqrObjectBase::MemberCount() const {
  return m_map ? m_map->Count() : static_cast<uint32_t>(__builtin_popcount(m_inlineMask));
}

bool ZqrObjectBase::RemoveMember(int32_t id) {
  RValue* cell = FindOwnVariable(id);
  if (!cell) return false;
  RValue_Free(cell);
  RValue_InitUndefined(cell);
  if (m_map) m_map->Remove(static_cast<uintptr_t>(static_cast<uint32_t>(id)));
  if (IsInlineCell(cell)) {
    const auto i = static_cast<uint32_t>(cell - m_inline);
    m_inlineIds[i] = -1;
    m_inlineMask = static_cast<uint8_t>(m_inlineMask & ~(1u << i));
  } else {
    RValueCell_Recycle(cell);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Member walks

ZqrMemberWalk::ZqrMemberWalk(const ZqrObjectBase* object) : m_object(object) {
  if (!object) return;
  if (object->m_map) {
    m_end = object->m_map->Capacity();
    return;
  }
  // Places the inline members as an 8-bucket robin-hood map would (the map
  // small structs had before inline members), then lists them in bucket order.
  constexpr uint32_t kBuckets = 8;
  uint32_t hashes[kBuckets] = {};
  uint8_t slots[kBuckets] = {};
  for (uint32_t i = 0; i < ZqrObjectBase::kInlineMembers; ++i) {
    if (!((object->m_inlineMask >> i) & 1u)) continue;
    uint32_t hash = (static_cast<uint32_t>(object->m_inlineIds[i]) + 1u) & 0x7FFFFFFFu;
    auto slot = static_cast<uint8_t>(i);
    uint32_t pos = hash & (kBuckets - 1);
    for (uint32_t dist = 0;; ++dist, pos = (pos + 1) & (kBuckets - 1)) {
      if (hashes[pos] == 0) {
        hashes[pos] = hash;
        slots[pos] = slot;
        break;
      }
      const uint32_t own = (kBuckets + pos - (hashes[pos] & (kBuckets - 1))) & (kBuckets - 1);
      if (own < dist) {
        std::swap(hashes[pos], hash);
        std::swap(slots[pos], slot);
        dist = own;
      }
    }
  }
  for (uint32_t b = 0; b < kBuckets; ++b) {
    if (hashes[b] != 0) m_order[m_end++] = slots[b];
  }
}

bool ZqrMemberWalk::Next() {
  if (!m_object) return false;
  if (const OpenHashMap* map = m_object->m_map) {
    while (m_pos < m_end) {
      const OpenHashMapBucket& b = map->Bucket(m_pos++);
      if (b.hash == 0 || !b.value) continue;
      m_id = static_cast<int32_t>(static_cast<uint32_t>(b.key));
      m_cell = static_cast<RValue*>(b.value);
      return true;
    }
    return false;
  }
  if (m_pos >= m_end) return false;
  const uint32_t slot = m_order[m_pos++];
  m_id = m_object->m_inlineIds[slot];
  m_cell = const_cast<RValue*>(&m_object->m_inline[slot]);
  return true;
}

void ZqrObjectBase::ReleaseObject(bool keepMap) {
  ClearWeakRefs();
  ReleaseVariables(keepMap, nullptr);
}

void ZqrObjectBase::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
}

// ---------------------------------------------------------------------------
// Weak references

// An object without weak references has no list either (RemoveWeakRef frees
// an emptied one), so the common case reads only the count, beside the
// header the collector has fetched, and not the list pointer further on.
void ZqrObjectBase::ClearWeakRefs() {
  if (m_weakRefCount == 0) return;
  for (uint32_t i = 0; i < m_weakRefCount; ++i) {
    if (m_weakRefs[i]) m_weakRefs[i]->m_target = nullptr;
  }
  EngineFree(m_weakRefs);
  m_weakRefs = nullptr;
  m_weakRefCount = 0;
}

void ZqrObjectBase::AddWeakRef(CWeakRef* ref) {
  if (!ref) return;
  auto* grown = static_cast<CWeakRef**>(EngineResize(m_weakRefs, (m_weakRefCount + 1) * sizeof(CWeakRef*)));
  if (!grown) return;
  m_weakRefs = grown;
  m_weakRefs[m_weakRefCount++] = ref;
  GC_WriteBarrier(this, ref);
}

void ZqrObjectBase::RemoveWeakRef(CWeakRef* ref) {
  for (uint32_t i = 0; i < m_weakRefCount; ++i) {
    if (m_weakRefs[i] == ref) {
      m_weakRefs[i] = m_weakRefs[m_weakRefCount - 1];
      if (--m_weakRefCount == 0) {
        EngineFree(m_weakRefs);
        m_weakRefs = nullptr;
      }
      return;
    }
  }
}

RValue* ZqrObjectBase::FindDisposeMethod() {
  const int32_t id = Variable_FindRuntimeId("@@Dispose@@");
  if (id < 0) return nullptr;
  RValue* cell = MapCell(id, false);
  return (cell && RValue_Kind(cell) == VALUE_OBJECT && cell->obj) ? cell : nullptr;
}

// ---------------------------------------------------------------------------
// Marking

// Kept with the mark loop, which inlines it for objects of this class.
bool ZqrObjectBase::GCMark(uint32_t* bitmap, int32_t bitmapWords) { return GC_MarkObject(this, bitmap, bitmapWords); }

uint32_t ZqrObjectBase::GCMarkSelf(uint32_t* bitmap, int32_t bitmapWords) {
  if (m_markStamp >= GCCollectionNumber) return 0;
  m_markStamp = GCCollectionNumber;
  GC_MarkBit(bitmap, bitmapWords, m_gcSlot);
  return 1;
}

void ZqrObjectBase::GCMarkChildren(uint32_t* bitmap, int32_t bitmapWords) {
  if (m_prototype) m_prototype->GCMarkSelf(bitmap, bitmapWords);
  for (ZqrMemberWalk walk(this); walk.Next();) {
    RValue* v = walk.Cell();
    if (HoldsObject(v)) v->obj->GCMarkSelf(bitmap, bitmapWords);
  }
  if (m_slots) {
    for (uint32_t i = 0; i < m_slotCount; ++i) {
      if (HoldsObject(&m_slots[i])) m_slots[i].obj->GCMarkSelf(bitmap, bitmapWords);
    }
  }
}

// ---------------------------------------------------------------------------
// Native classes and plain structs

namespace {

void DefineToString(ZqrObjectBase* prototype) {
  if (ObjectBase_Hooks.defineToString) ObjectBase_Hooks.defineToString(prototype);
}

ZqrObjectBase* NewSharedPrototype(const char* className, ZqrObjectBase* prototype) {
  ZqrObjectBase* p = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
  p->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  p->m_className = className;
  p->m_getOwnProperty = ObjectBase_Hooks.getOwnProperty;
  if (prototype) p->SetPrototype(prototype);
  DefineToString(p);
  // Shared prototypes live for the whole run, even before the global
  // container exists.
  GlobalContainer_Add(p);
  GC_Pin(p);
  return p;
}

ZqrObjectBase* GetObjectPrototype() {
  if (!ObjectPrototype) {
    ObjectPrototype = NewSharedPrototype("Object", nullptr);
    ObjectPrototype->m_deleteProperty = ObjectBase_Hooks.deleteProperty;
    ObjectPrototype->m_defineOwnProperty = ObjectBase_Hooks.defineOwnProperty;
  }
  return ObjectPrototype;
}

void InstallNativeHooks(ZqrObjectBase* o) {
  o->m_getOwnProperty = ObjectBase_Hooks.getOwnProperty;
  o->m_deleteProperty = ObjectBase_Hooks.deleteProperty;
  o->m_defineOwnProperty = ObjectBase_Hooks.defineOwnProperty;
}

}  // namespace

void ZqrObjectBase::SetupNativeClass(ZqrObjectBase** holder, const char* className,
                                     const char* prototypeClassName, const NativePropertyEntry* table,
                                     int32_t entryCount) {
  m_flags |= OBJECT_FLAG_EXTENSIBLE;
  InstallNativeHooks(this);
  m_className = className;
  if (!holder) return;
  // A holder that outlived its prototype (freed with the globals, its memory
  // perhaps reused by another object since) gets a new one.
  if (*holder && (!GlobalObjectContainer || !GlobalObjectContainer->Contains(*holder) ||
                  (*holder)->m_kind != OBJECT_KIND_PROTOTYPE || !(*holder)->m_className || !prototypeClassName ||
                  std::strcmp((*holder)->m_className, prototypeClassName) != 0)) {
    *holder = nullptr;
  }
  if (!*holder) {
    ZqrObjectBase* proto = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    proto->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    proto->m_getOwnProperty = ObjectBase_Hooks.getOwnProperty;
    proto->m_className = prototypeClassName;
    proto->SetPrototype(GetObjectPrototype());
    for (int32_t i = 0; i < entryCount && table; ++i) {
      int32_t id = BuiltinVariable_Find(table[i].name);
      if (id < 0) id = Variable_IdForName(table[i].name);
      RValue* cell = proto->WritableVariable(id);
      RValue_Free(cell);
      RValue_InitUndefined(cell);
      ZqrObjectBase* property = Property_Create(nullptr, table[i].getter, table[i].setter);
      RValue_InitObject(cell, property);
      GC_WriteBarrier(proto, property);
    }
    GlobalContainer_Add(proto);
    GC_Pin(proto);
    *holder = proto;
  }
  SetPrototype(*holder);
}

void Struct_InitPlainObject(ZqrObjectBase* object) {
  if (!object) return;
  object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  object->m_className = "Object";
  InstallNativeHooks(object);
  if (!StructPrototype) StructPrototype = NewSharedPrototype("___struct___", nullptr);
  object->SetPrototype(StructPrototype);
  if (ZqrObjectBase_HasPlainShape(object)) object->m_flags |= OBJECT_FLAG_PLAIN_STRUCT;
}

bool ZqrObjectBase_HasPlainShape(const ZqrObjectBase* object) {
  return object->m_kind == OBJECT_KIND_STRUCT && !object->m_slots && !object->m_map && object->m_prototype &&
         object->m_prototype == StructPrototype && typeid(*object) == typeid(ZqrObjectBase);
}

ZqrObjectBase* Property_Create(void* store, NativeFunction getter, NativeFunction setter) {
  ZqrObjectBase* p = ZqrObjectBase_NewPooled(3, VALUE_PTR, OBJECT_KIND_PROPERTY, true);
  p->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  p->m_className = "Property";
  InstallNativeHooks(p);
  RValue_InitPointer(&p->m_slots[0], store);
  RValue_InitPointer(&p->m_slots[1], reinterpret_cast<void*>(getter));
  RValue_InitPointer(&p->m_slots[2], reinterpret_cast<void*>(setter));
  return p;
}

bool Property_GetParts(ZqrObjectBase* property, PropertyAccessorParts* parts) {
  if (!property || property->m_kind != OBJECT_KIND_PROPERTY || !property->m_slots || property->m_slotCount < 3) {
    return false;
  }
  parts->bound = static_cast<CInstance*>(property->m_slots[0].ptr);
  parts->getter = reinterpret_cast<PropertyAccessorFunction>(property->m_slots[1].ptr);
  parts->setter = reinterpret_cast<PropertyAccessorFunction>(property->m_slots[2].ptr);
  return true;
}

// ---------------------------------------------------------------------------
// Pooled plain objects

ZqrObjectBase* ZqrObjectBase_NewPooled(uint32_t slotCount, uint32_t defaultKind, int32_t objectKind,
                                       bool withSlotArray) {
  ZqrObjectBase* o = ZqrObjectBase_TakePooled(objectKind);
  if (o) {
    // (Its prototype may still be set: see ReclaimPlainShaped.)
    ENGINE_ASSERT(o->m_gcSlot < 0);
    ENGINE_ASSERT(!o->m_map || o->m_map->Count() == 0);
    ENGINE_ASSERT(o->m_inlineMask == 0);
    // Cleared here rather than when the object was reclaimed: it lies past
    // the lines the sweep fetches. (The inline ids need nothing: with their
    // mask bits clear they name nothing.)
    o->m_className = nullptr;
    if (o->m_slotCapacity < slotCount) {
      if (withSlotArray && o->m_slots) {
        auto* grown = static_cast<RValue*>(EngineResize(o->m_slots, slotCount * sizeof(RValue)));
        if (grown) {
          std::memset(static_cast<void*>(grown + o->m_slotCapacity), 0,
                      (slotCount - o->m_slotCapacity) * sizeof(RValue));
          o->m_slots = grown;
        }
      }
      o->m_slotCapacity = slotCount;
    }
  } else {
    o = new ZqrObjectBase(slotCount, defaultKind);
  }
  o->m_slotCount = slotCount;
  o->m_defaultKind = defaultKind;
  o->m_kind = static_cast<int8_t>(objectKind);
  o->m_prototype = nullptr;
  if (withSlotArray && !o->m_slots && slotCount > 0) {
    o->m_slots = static_cast<RValue*>(EngineAlloc(slotCount * sizeof(RValue)));
    o->m_slotCapacity = slotCount;
  }
  if (o->m_slots && defaultKind != VALUE_UNDEFINED) {
    for (uint32_t i = 0; i < o->m_slotCapacity; ++i) o->m_slots[i].kind = defaultKind;
  }
  GC_RegisterObject(o);
  o->m_flags = OBJECT_FLAG_EXTENSIBLE;
  return o;
}

void ZqrObjectBase_PushPooled(ZqrObjectBase* o) {
  const int32_t kind = o->m_kind;
  if (kind < 0 || kind >= OBJECT_KIND_COUNT) {
    delete o;
    return;
  }
  o->m_poolPrev = nullptr;
  o->m_poolNext = g_pooled[kind];
  if (g_pooled[kind]) g_pooled[kind]->m_poolPrev = o;
  g_pooled[kind] = o;
}

void ZqrObjectBase_SplicePooled(int32_t kind, ZqrObjectBase* head, ZqrObjectBase* tail) {
  if (!head || !tail || kind < 0 || kind >= OBJECT_KIND_COUNT) return;
  tail->m_poolNext = g_pooled[kind];
  if (g_pooled[kind]) g_pooled[kind]->m_poolPrev = tail;
  head->m_poolPrev = nullptr;
  g_pooled[kind] = head;
}

void ZqrObjectBase_FreePooled() {
  for (ZqrObjectBase*& head : g_pooled) {
    while (head) {
      ZqrObjectBase* next = head->m_poolNext;
      delete head;
      head = next;
    }
  }
}

ZqrObjectBase* ZqrObjectBase_TakePooled(int32_t kind) {
  if (kind < 0 || kind >= OBJECT_KIND_COUNT) return nullptr;
  ZqrObjectBase* o = g_pooled[kind];
  if (!o) return nullptr;
  g_pooled[kind] = o->m_poolNext;
  if (g_pooled[kind]) g_pooled[kind]->m_poolPrev = nullptr;
  o->m_poolNext = nullptr;
  o->m_poolPrev = nullptr;
  return o;
}

int32_t ZqrObjectBase_PooledCount(int32_t objectKind) {
  if (objectKind < 0 || objectKind >= OBJECT_KIND_COUNT) return 0;
  int32_t n = 0;
  for (ZqrObjectBase* o = g_pooled[objectKind]; o; o = o->m_poolNext) ++n;
  return n;
}

bool ZqrObjectBase_FindReclaimDispose(ZqrObjectBase* o, RValue* method) {
  RValue_InitUnset(method);
  method->flags = 0;
  if (o->m_kind != OBJECT_KIND_STRUCT || o->m_slots || !ObjectBase_Hooks.getPropertyByName ||
      !ObjectBase_Hooks.callValue) {
    return false;
  }
  ObjectBase_Hooks.getPropertyByName(o, method, "dispose");
  if (RValue_Kind(method) == VALUE_OBJECT && RValue_IsCallable(method)) return true;
  RValue_InitUnset(method);
  method->flags = 0;
  return false;
}

namespace {

// A swept struct with the plain-struct shape, released through the line of
// its header alone: it has no slot array and no map, and its class is known.
// Its prototype (the shared one) is left for ZqrObjectBase_NewPooled to
// clear, and so is its class name.
void ReclaimPlainShaped(ZqrObjectBase* o) {
  if (o->m_gcSlot >= 0) {
    GC_ReleaseSlot(o);
    o->m_generation = 0;
  }
  o->ZqrObjectBase::ClearWeakRefs();
  o->ReleaseInlineMembers(nullptr);
  o->m_flags = OBJECT_FLAG_EXTENSIBLE;
  ZqrObjectBase_PushPooled(o);
}

void ReclaimObject(ZqrObjectBase* o, bool callDispose) {
  if (!callDispose && (o->m_flags & OBJECT_FLAG_PLAIN_STRUCT)) {
    ReclaimPlainShaped(o);
    return;
  }
  if (o->m_kind == OBJECT_KIND_METHOD) {
    GC_ReleaseSlot(o);
    o->ClearWeakRefs();
    delete o;
    return;
  }
  if (o->m_gcSlot >= 0) {
    GC_ReleaseSlot(o);
    o->m_generation = 0;
  }
  RValue dispose;
  if (callDispose && ZqrObjectBase_FindReclaimDispose(o, &dispose)) {
    RValue result;
    RValue_InitUndefined(&result);
    result.flags = 0;
    ObjectBase_Hooks.callValue(o, &result, &dispose, 0, nullptr);
    RValue_Free(&result);
  }
  o->m_prototype = nullptr;
  o->m_flags = OBJECT_FLAG_EXTENSIBLE;
  const int32_t kind = o->m_kind;
  const bool plain = typeid(*o) == typeid(ZqrObjectBase);
  if (plain && (kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR || kind == OBJECT_KIND_PROPERTY)) {
    // A pooled object's class name is cleared when it is taken again
    // (ZqrObjectBase_NewPooled): nothing sees it meanwhile, and the field
    // lies past the lines the sweep fetched.
    o->ZqrObjectBase::ReleaseObject(true);
    ZqrObjectBase_PushPooled(o);
    return;
  }
  o->m_className = nullptr;
  if (plain) {
    // A plain object of another kind (a shared prototype, a fake instance)
    // has no slot-6 override that deletes it. Only plain objects are pooled:
    // the pool hands objects back as plain ZqrObjectBase.
    o->ReleaseObject(true);
    delete o;
  } else {
    o->ReleaseObject(true);  // subclasses delete themselves in slot 6
  }
}

}  // namespace

void ZqrObjectBase_Reclaim(ZqrObjectBase* o) { ReclaimObject(o, true); }

void ZqrObjectBase_ReclaimSwept(ZqrObjectBase* o) { ReclaimObject(o, false); }

// ---------------------------------------------------------------------------
// CScriptRef

CScriptRef::CScriptRef(uint32_t slotCount) : ZqrObjectBase(slotCount, VALUE_UNSET) {
  m_kind = OBJECT_KIND_METHOD;
  RValue_InitUnset(&m_firstValue);
  m_firstValue.flags = 0;
  RValue_InitUnset(&m_boundSelf);
  m_boundSelf.flags = 0;
  GC_RegisterObject(this);
  if (!MethodPrototype) MethodPrototype = NewSharedPrototype("[[Method]]", nullptr);
  SetPrototype(MethodPrototype);
}

CScriptRef::~CScriptRef() {
  RValue_Free(&m_firstValue);
  RValue_InitUnset(&m_firstValue);
  RValue_Free(&m_boundSelf);
  RValue_InitUnset(&m_boundSelf);
}

bool CScriptRef::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  RValue_MarkRefs(&m_firstValue, this);
  RValue_MarkRefs(&m_boundSelf, this);
  if (m_staticStruct) GC_MarkPush(m_staticStruct, false);
  return true;
}

void CScriptRef::ReleaseObject(bool keepMap) {
  ClearWeakRefs();
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

void CScriptRef::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
  delete this;
}

// ---------------------------------------------------------------------------
// CWeakRef

namespace {
// The getter behind a weak reference's "ref": its target, or undefined once
// the target has been freed.
void WeakRef_GetRef(RValue* result, CInstance* self, CInstance*, int32_t, RValue*) {
  auto* ref = reinterpret_cast<ZqrObjectBase*>(self);
  ZqrObjectBase* target = (ref && ref->m_kind == OBJECT_KIND_WEAKREF) ? static_cast<CWeakRef*>(ref)->m_target
                                                                      : nullptr;
  if (target) {
    RValue_InitObject(result, target);
  } else {
    RValue_InitUndefined(result);
  }
}
}  // namespace

CWeakRef::CWeakRef() : ZqrObjectBase(0, VALUE_UNSET) {
  m_kind = OBJECT_KIND_WEAKREF;
  GC_RegisterObject(this);
  Struct_InitPlainObject(this);
  m_className = "WeakRef";
  if (m_flags & OBJECT_FLAG_EXTENSIBLE) {
    RValue* cell = NamedVariable("ref");
    RValue_Free(cell);
    RValue_InitUndefined(cell);
    ZqrObjectBase* property = Property_Create(this, WeakRef_GetRef, nullptr);
    RValue_InitObject(cell, property);
    GC_WriteBarrier(this, property);
  }
}

CWeakRef::~CWeakRef() {
  if (m_target) m_target->RemoveWeakRef(this);
  m_target = nullptr;
}

void CWeakRef::ClearWeakRefs() {
  if (m_target) m_target->RemoveWeakRef(this);
  m_target = nullptr;
  ZqrObjectBase::ClearWeakRefs();
}

void CWeakRef::SetTarget(ZqrObjectBase* target) {
  if (m_target && m_target != target) m_target->RemoveWeakRef(this);
  m_target = target;
}

void CWeakRef::ReleaseObject(bool keepMap) {
  ClearWeakRefs();
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

void CWeakRef::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
  delete this;
}

void Object_CreateGlobals(uint32_t slotCount) {
  GC_SetLoadingGameData(true);
  GlobalStruct = new ZqrObjectBase(slotCount, VALUE_UNSET);
  GC_RegisterObject(GlobalStruct);
  GlobalObjectContainer = new GCObjectContainer();
  GlobalStruct->SetNamedObject("@@ObjectContainer@@", GlobalObjectContainer, 0);
  GCGenerations[GC_GENERATIONS - 1].Remember(GlobalStruct);
  GC_SetLoadingGameData(false);
  // Prototypes made before the container existed join it now.
  if (MethodPrototype) GlobalContainer_Add(MethodPrototype);
  if (ObjectPrototype) GlobalContainer_Add(ObjectPrototype);
  if (StructPrototype) GlobalContainer_Add(StructPrototype);
}

// ---------------------------------------------------------------------------
// Callables

bool RValue_IsCallable(const RValue* value) {
  const uint32_t kind = value->kind;
  if (kind == VALUE_OBJECT) return value->obj && value->obj->m_kind == OBJECT_KIND_METHOD;
  int64_t n;
  if (kind == VALUE_REF) {
    if (RValue_RefType(value) != REFTYPE_SCRIPT) return false;
    n = RValue_RefIndex(value);
  } else if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) {
    n = RValue_GetInt64(value);
  } else {
    return false;
  }
  const int64_t builtins = ObjectBase_Hooks.builtinCount ? ObjectBase_Hooks.builtinCount() : 0;
  if (n >= 0 && n < builtins) return true;
  if (n >= VARIABLE_NAMED_BASE && n - VARIABLE_NAMED_BASE <= INT32_MAX && ObjectBase_Hooks.scriptExists) {
    return ObjectBase_Hooks.scriptExists(static_cast<int32_t>(n - VARIABLE_NAMED_BASE));
  }
  return false;
}
