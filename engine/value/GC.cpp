// The collector: object table, marking from roots, dispose, sweep, promotion
// and compaction, with the owner stack and the write barrier that keep the
// remembered sets complete.
// Invariants: table[o->m_gcSlot] == o for every registered object; every
// object of generation k lies within generation k's [lowestSlot, highestSlot];
// during a collection the slots of the collected range are never handed out,
// so the mark bitmap covers exactly the objects that existed when it began.
// Between incremental steps no black object (marked, or out of the
// collection's reach: older than the collected generation or allocated
// after it began) refers to a white object of the collection that is not
// queued; the write barrier keeps this true, GCValidate checks it.
#include "engine/value/GC.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/platform/Clock.h"
#include "engine/value/GCThread.h"
#include "engine/value/GCValidate.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/RValue.h"
#include "engine/value/VariableNames.h"

GCGeneration GCGenerations[GC_GENERATIONS];
GCHooks GC_Hooks = {};
bool GCMarkForced = false;
int32_t GCMarkGenerationLimit = GC_GENERATIONS;
uint32_t GCCollectionNumber = 1;

namespace {

enum class State { Idle, Marking, Disposed };

struct FreeRange {
  int32_t first;
  int32_t last;
};
struct MarkEntry {
  ZqrObjectBase* object;
  bool forced;
};

constexpr int32_t kInitialTableLength = 1024;

// Object table.
ZqrObjectBase** g_table = nullptr;
int32_t g_tableLength = 0;
int32_t g_live = 0;
int32_t g_hint = 0;
std::vector<FreeRange> g_freeRanges;

// Mark state.
std::vector<uint32_t> g_bitmap;
std::vector<MarkEntry> g_markList;
int32_t g_touched = 0;

// Collector state.
State g_state = State::Idle;
// Marking is done and dispose or sweep runs: the barrier queues nothing,
// since whatever it queued now could be freed by this very sweep.
bool g_sweeping = false;
int32_t g_collectingGen = 0;
size_t g_resume = 0;
int32_t g_rangeLow = 0;   // collected slots [low, high)
int32_t g_rangeHigh = 0;
int32_t g_nextGen = 0;
int32_t g_lastGen = 0;
int32_t g_frame = 0;
bool g_collectRequested = false;
bool g_completed = false;
int32_t g_droppedGen = -1;
float g_minMarkAverage = 0.0f;
int32_t g_previousLive = -1;
int64_t g_deadline = 0;
int64_t g_stepStart = 0;
int64_t g_totalCollected = 0;
int32_t g_stepProcessed = 0;  // mark-list work of the last step
int32_t g_stepMinimum = 0;    // W of the last step
// Dead array holders of a main-thread sweep, deleted after everything else
// that dies with them (their arrays' counts are still being dropped).
std::vector<ZqrObjectBase*> g_deadArrays;
// Set while the validator lists an object's references through GCMark.
std::vector<ZqrObjectBase*>* g_capture = nullptr;

// Settings.
bool g_enabled = true;
bool g_automatic = true;
bool g_escalate = true;
bool g_headless = false;
bool g_threadSetting = true;  // debug_event changes it
bool g_threadFlag = true;     // the setting as taken over by the last collection
int64_t g_budget = 100;
constexpr int32_t kTimeCheckInterval = 32;
// A container at least this large counts as one mark entry per member or
// item, so that a step cannot hide a huge traversal behind one entry.
constexpr int64_t kLargeContainer = 256;
constexpr float kMinMarkFactor = 3.0f;
constexpr float kMinMarkSmoothing = 0.02f;

// Allocation generation.
bool g_loading = false;

// Owner stack and pinned singletons.
std::vector<ZqrObjectBase*> g_ownerStack;
std::vector<ZqrObjectBase*> g_pins;

// Torture and validation.
int g_torture = -1;  // -1: not decided yet
uint32_t g_safePoints = 0;
int32_t g_validationFailures = 0;

std::thread::id g_mainThread;
bool g_mainThreadKnown = false;

int64_t NowMicros() { return Platform_ClockNow(); }

bool StepValidationOn() {
#if defined(ENGINE_VALIDATE)
  return true;
#else
  return false;
#endif
}
bool g_stepValidation = StepValidationOn();

// The collector thread takes part when the setting is on and it runs.
bool ThreadOn() { return g_threadFlag && GCThread_Running(); }

// The mark-list weight of an object: 1, or its member / item count when that
// is large.
int64_t MarkWeight(ZqrObjectBase* o) {
  int64_t size = 0;
  if (o->m_kind == OBJECT_KIND_ARRAY) {
    const CountedArray* array = static_cast<GCArrayThing*>(o)->m_array;
    size = array ? array->length : 0;
  } else if (o->m_kind == OBJECT_KIND_CONTAINER) {
    if (auto* container = dynamic_cast<GCObjectContainer*>(o)) size = container->Count();
  }
  if (o->m_map) size += o->m_map->Count();
  size += o->m_slotCount;
  return size >= kLargeContainer ? size : 1;
}

void EnsureTable() {
  if (g_table) return;
  g_table = static_cast<ZqrObjectBase**>(std::calloc(kInitialTableLength, sizeof(ZqrObjectBase*)));
  g_tableLength = kInitialTableLength;
  g_freeRanges.push_back({0, kInitialTableLength - 1});
}

void EnsureGenerations() {
  for (GCGeneration& g : GCGenerations) {
    if (!g.remembered) g.remembered = new OpenHashMap(HashMapKeys::Pointer, 16);
  }
}

int32_t SweepingRangeSize() { return g_state == State::Marking ? g_rangeHigh - g_rangeLow : 0; }
bool InSweepingRange(int32_t slot) {
  return g_state == State::Marking && slot >= g_rangeLow && slot < g_rangeHigh;
}

void WidenRange(int32_t generation, int32_t slot) {
  if (generation < 0 || generation >= GC_GENERATIONS || slot < 0) return;
  GCGeneration& g = GCGenerations[generation];
  if (slot < g.lowestSlot) g.lowestSlot = slot;
  if (slot > g.highestSlot) g.highestSlot = slot;
}

// An object is filed only in the sets of its own generation (as a stored
// object) and of younger ones (as a container), and generations only grow.
void RemoveFromAllRemembered(ZqrObjectBase* o) {
  int32_t top = o->m_generation;
  if (top < 0 || top >= GC_GENERATIONS) top = GC_GENERATIONS - 1;
  for (int32_t g = 0; g <= top; ++g) GCRoots_Remove(&GCGenerations[g], o);
  o->m_flags &= ~OBJECT_FLAG_REMEMBERED;
}

void AbortMarking() {
  for (const MarkEntry& e : g_markList) {
    if (e.object) e.object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
  }
  g_markList.clear();
  g_state = State::Idle;
  GCMarkGenerationLimit = GC_GENERATIONS;
  g_rangeLow = g_rangeHigh = 0;
}

void PushRoots(int32_t generation) {
  GCGeneration& rec = GCGenerations[generation];
  for (uint32_t i = 0; i < rec.rootCount; ++i) GC_MarkPush(rec.roots[i], true);
  rec.rootCount = 0;
  if (GC_Hooks.pushInternalRoots) GC_Hooks.pushInternalRoots();
  // Containers being written are live whatever else refers to them.
  for (ZqrObjectBase* o : g_ownerStack) {
    if (o) GC_MarkPush(o, true);
  }
  for (ZqrObjectBase* o : g_pins) GC_MarkPush(o, true);
}

void PushRemembered(int32_t generation) {
  OpenHashMap* set = GCGenerations[generation].remembered;
  for (uint32_t i = 0; i < set->Capacity(); ++i) {
    const OpenHashMapBucket& b = set->Bucket(i);
    if (b.hash != 0) GC_MarkPush(static_cast<ZqrObjectBase*>(b.value), true);
  }
}

// Runs the mark list from `from`; with a deadline, stops (returning false)
// at a time check past it.
bool RunMarkLoop(uint32_t* bitmap, int32_t words, size_t from, bool timed, int32_t minimum) {
  int64_t processed = 0;
  for (size_t i = from; i < g_markList.size(); ++i) {
    const MarkEntry e = g_markList[i];
    if (!e.object) continue;
    const int64_t before = processed;
    processed += MarkWeight(e.object);
    GCMarkForced = e.forced;
    e.object->GCMark(bitmap, words);
    GCMarkForced = false;
    e.object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
    // The clock is read each time the work crosses a multiple of the check
    // interval: every 32 ordinary objects, and after any large container.
    if (timed && processed >= minimum && processed / kTimeCheckInterval != before / kTimeCheckInterval &&
        NowMicros() > g_deadline) {
      g_resume = i + 1;
      g_stepProcessed = static_cast<int32_t>(processed < INT32_MAX ? processed : INT32_MAX);
      return false;
    }
  }
  g_stepProcessed = static_cast<int32_t>(processed < INT32_MAX ? processed : INT32_MAX);
  g_markList.clear();
  g_resume = 0;
  return true;
}

bool Marked(int32_t slot) {
  return (g_bitmap[static_cast<size_t>(slot) >> 5] >> (slot & 31)) & 1u;
}

// Validation: every object of generation <= g that a full trace reaches must
// have been marked by this (possibly partial) collection. A miss means a
// reference from an older object bypassed the write barrier.
void ValidateAgainstFullTrace(int32_t generation) {
  const int32_t touched = g_touched;
  const int32_t stepProcessed = g_stepProcessed;
  ++GCCollectionNumber;
  const int32_t savedLimit = GCMarkGenerationLimit;
  GCMarkGenerationLimit = GC_GENERATIONS;
  std::vector<uint32_t> scratch(g_bitmap.size(), 0);
  PushRemembered(GC_GENERATIONS - 1);
  GCGeneration& rec = GCGenerations[generation];
  for (uint32_t i = 0; i < rec.rootCount; ++i) GC_MarkPush(rec.roots[i], true);
  for (ZqrObjectBase* o : g_ownerStack) {
    if (o) GC_MarkPush(o, true);
  }
  for (ZqrObjectBase* o : g_pins) GC_MarkPush(o, true);
  RunMarkLoop(scratch.data(), static_cast<int32_t>(scratch.size()), 0, false, 0);
  int32_t reported = 0;
  for (int32_t s = g_rangeLow; s < g_rangeHigh; ++s) {
    ZqrObjectBase* o = g_table[s];
    if (!o || o->m_generation > generation) continue;
    const bool full = (scratch[static_cast<size_t>(s) >> 5] >> (s & 31)) & 1u;
    if (!full || Marked(s)) continue;
    ++g_validationFailures;
    if (++reported <= 8) {
      GC_DebugPrint("GC validation: object in slot %d (generation %d, kind %d) is reachable but was not marked "
                    "by a collection of generation %d\n",
                    s, o->m_generation, o->m_kind, generation);
    }
  }
  // Later collections compare against a higher number; stamps stay valid.
  GCMarkGenerationLimit = savedLimit;
  g_touched = touched;
  g_stepProcessed = stepProcessed;
}

bool ValidationOn() {
#if defined(ENGINE_VALIDATE)
  return true;
#else
  return GC_IsTorture();
#endif
}

void RunDisposeCall(ZqrObjectBase* o, RValue* method) {
  if (!Object_Hooks.callValue) return;
  RValue result;
  RValue_InitUndefined(&result);
  result.flags = 0;
  try {
    Object_Hooks.callValue(o, &result, method, 0, nullptr);
  } catch (const std::exception& e) {
    // A failing dispose method must not leave the collector half-way.
    GC_DebugPrint("Exception in dispose method: %s\n", e.what());
  }
  RValue_Free(&result);
}

void Compact(int32_t generation) {
  int32_t lo = INT32_MAX, hi = -1;
  for (int32_t h = 0; h <= generation; ++h) {
    GCGeneration& rec = GCGenerations[h];
    if (rec.lowestSlot < lo) lo = rec.lowestSlot;
    if (rec.highestSlot > hi) hi = rec.highestSlot;
    rec.lowestSlot = INT32_MAX;
    rec.highestSlot = -1;
  }
  if (hi < 0 || lo > hi) {
    return;
  }
  if (hi >= g_tableLength) hi = g_tableLength - 1;
  int32_t lastPlaced = lo - 1;
  for (int32_t s = lo; s <= hi; ++s) {
    ZqrObjectBase* o = g_table[s];
    if (!o) continue;
    if (o->m_generation < generation - 1) ++o->m_generation;
    int32_t target = lastPlaced + 1;
    while (target < s && g_table[target]) ++target;
    int32_t placed = s;
    if (target < s) {
      g_table[target] = o;
      g_table[s] = nullptr;
      o->m_gcSlot = target;
      placed = target;
    }
    lastPlaced = placed;
    WidenRange(o->m_generation, placed);
  }
  g_freeRanges.clear();
  if (lastPlaced + 1 <= g_tableLength - 1) g_freeRanges.push_back({lastPlaced + 1, g_tableLength - 1});
  if (g_hint > lastPlaced + 1) g_hint = lastPlaced + 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Diagnostics

void GC_DebugPrint(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (GC_Hooks.debugPrint) {
    GC_Hooks.debugPrint(buffer);
  } else {
    std::fputs(buffer, stderr);
  }
}

bool GC_OnMainThread() {
  if (!g_mainThreadKnown) {
    g_mainThread = std::this_thread::get_id();
    g_mainThreadKnown = true;
  }
  return std::this_thread::get_id() == g_mainThread;
}

// ---------------------------------------------------------------------------
// Generations

uintptr_t GC_RememberedKey(const ZqrObjectBase* object) {
  // Objects come from size-class pools, so their addresses share their low
  // bits and the map's pointer hash would pile them onto a fraction of the
  // buckets. The key is a bijection of the address (odd multiplier, then a
  // rotation bringing the well-mixed high bits down): one key per object.
  const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull;
  return static_cast<uintptr_t>((mixed >> 32) | (mixed << 32));
}

void GCGeneration::AddRoot(ZqrObjectBase* object) {
  if (!object) return;
  if (rootCount == rootCapacity) {
    rootCapacity = rootCapacity ? rootCapacity * 2 : 1;
    roots = static_cast<ZqrObjectBase**>(std::realloc(roots, rootCapacity * sizeof(ZqrObjectBase*)));
  }
  roots[rootCount++] = object;
}

void GCGeneration::Remember(ZqrObjectBase* object) {
  if (!object) return;
  EnsureGenerations();
  object->m_flags |= OBJECT_FLAG_REMEMBERED;
  remembered->Insert(GC_RememberedKey(object), object);
}

void GCRoots_Remove(GCGeneration* generation, ZqrObjectBase* object) {
  if (!object || !generation->remembered) return;
  generation->remembered->Remove(GC_RememberedKey(object));
}

void GC_ForgetObject(ZqrObjectBase* object) {
  if (!object) return;
  int32_t top = object->m_generation;
  if (top >= GC_GENERATIONS) top = GC_GENERATIONS - 1;
  for (int32_t g = 0; g <= top; ++g) GCRoots_Remove(&GCGenerations[g], object);
}

void GC_ObjectDeleted(ZqrObjectBase* object) {
  // The collector thread deletes only objects the sweep has already taken
  // out of every collector structure, which belong to the main thread.
  if (!GC_OnMainThread()) return;
  if (object->m_flags & OBJECT_FLAG_REMEMBERED) RemoveFromAllRemembered(object);
  if (object->m_flags & OBJECT_FLAG_MARK_QUEUED) {
    for (MarkEntry& e : g_markList) {
      if (e.object != object) continue;
      // Keep the list's positions (a resumed step continues from an
      // index): the entry stays, emptied, and the mark loop skips it.
      e.object = nullptr;
    }
  }
  GC_Unpin(object);
  if (object->m_gcSlot >= 0) GC_ReleaseSlot(object);
}

void GC_Pin(ZqrObjectBase* object) {
  if (object) g_pins.push_back(object);
}

void GC_Unpin(ZqrObjectBase* object) {
  for (size_t i = 0; i < g_pins.size(); ++i) {
    if (g_pins[i] == object) {
      g_pins[i] = g_pins.back();
      g_pins.pop_back();
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Slots

int32_t GC_AllocSlot(ZqrObjectBase* object) {
  if (!GC_OnMainThread()) {
    GC_DebugPrint("You are allocating a struct/array on a thread - this can also be caused by putting an "
                  "object\\array into a data structure (i.e. a ds_map) on a thread\n");
  }
  EnsureTable();
  EnsureGenerations();
  const int32_t sweeping = SweepingRangeSize();
  if (g_live >= g_tableLength - sweeping) {
    int32_t grown = static_cast<int32_t>((static_cast<int64_t>(g_tableLength) + sweeping) * 3 / 2);
    if (grown < g_tableLength + 16) grown = g_tableLength + 16;
    auto* table = static_cast<ZqrObjectBase**>(std::realloc(g_table, static_cast<size_t>(grown) * sizeof(ZqrObjectBase*)));
    std::memset(static_cast<void*>(table + g_tableLength), 0,
                static_cast<size_t>(grown - g_tableLength) * sizeof(ZqrObjectBase*));
    g_freeRanges.push_back({g_tableLength, grown - 1});
    g_table = table;
    g_tableLength = grown;
  }
  int32_t slot = -1;
  while (slot < 0 && !g_freeRanges.empty()) {
    FreeRange& r = g_freeRanges.back();
    while (r.first <= r.last) {
      const int32_t s = r.first++;
      if (s >= g_tableLength) {
        r.first = r.last + 1;
        break;
      }
      if (InSweepingRange(s) || g_table[s]) continue;
      slot = s;
      break;
    }
    if (r.first > r.last) g_freeRanges.pop_back();
  }
  if (slot < 0) {
    for (int32_t n = 0; n < g_tableLength; ++n) {
      const int32_t s = (g_hint + n) % g_tableLength;
      if (!g_table[s] && !InSweepingRange(s)) {
        slot = s;
        break;
      }
    }
  }
  g_table[slot] = object;
  ++g_live;
  g_hint = slot;
  return slot;
}

void GC_RegisterObject(ZqrObjectBase* object) {
  object->m_gcSlot = GC_AllocSlot(object);
  object->m_generation = GC_GetAllocGeneration();
  object->m_creationStamp = GCCollectionNumber;
  WidenRange(object->m_generation, object->m_gcSlot);
}

void GC_ReleaseSlot(ZqrObjectBase* object) {
  const int32_t slot = object->m_gcSlot;
  if (slot < 0) return;
  if (slot < g_tableLength && g_table[slot] == object) {
    g_table[slot] = nullptr;
    g_freeRanges.push_back({slot, slot});
    --g_live;
    if (slot < g_hint) g_hint = slot;
  }
  object->m_gcSlot = -1;
}

int32_t GC_GetAllocGeneration() { return g_loading ? GC_GENERATIONS - 1 : 0; }
void GC_SetLoadingGameData(bool loading) { g_loading = loading; }

// ---------------------------------------------------------------------------
// Barrier, owner stack, mark queue

void GC_WriteBarrier(ZqrObjectBase* container, ZqrObjectBase* stored) {
  if (!g_enabled) return;
  if (!GC_OnMainThread()) {
    GC_DebugPrint("You are copying a struct/array to another struct/array or a data structure on a thread\n");
  }
  if (!container || !stored) return;
  bool pushed = false;
  auto incremental = [&]() {
    if (g_state != State::Marking || g_sweeping) return;
    const int32_t s = stored->m_gcSlot;
    const int32_t c = container->m_gcSlot;
    // A container older than the collected generation is never traversed by
    // this collection (its remembered-set entries were taken when it began),
    // so it counts as already marked.
    if (s >= g_rangeLow && s < g_rangeHigh && stored->m_markStamp < GCCollectionNumber &&
        stored->m_generation <= g_collectingGen &&
        (container->m_markStamp >= GCCollectionNumber || c < g_rangeLow || c >= g_rangeHigh ||
         container->m_generation > g_collectingGen)) {
      GC_MarkPush(stored, false);
      pushed = true;
    }
  };
  incremental();
  if (stored->m_generation < container->m_generation) {
    EnsureGenerations();
    GCGenerations[stored->m_generation].Remember(stored);
    if (!pushed) incremental();
    for (int32_t g = stored->m_generation + 1; g < container->m_generation && g < GC_GENERATIONS; ++g) {
      GCGenerations[g].Remember(container);
    }
  }
}

void GC_MarkPush(ZqrObjectBase* object, bool forced) {
  if (!object) return;
  if (g_capture) {
    g_capture->push_back(object);
    return;
  }
  if (object->m_flags & OBJECT_FLAG_MARK_QUEUED) return;
  if (object->m_markStamp >= GCCollectionNumber) return;
  if (!forced && object->m_generation > GCMarkGenerationLimit) return;
  object->m_flags |= OBJECT_FLAG_MARK_QUEUED;
  g_markList.push_back({object, forced});
}

void RValue_MarkRefs(const RValue* value, ZqrObjectBase* /*parent*/) {
  switch (RValue_Kind(value)) {
    case VALUE_ARRAY:
      if (value->arr && value->arr->holder) GC_MarkPush(value->arr->holder, false);
      break;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR:
      if (value->obj) GC_MarkPush(value->obj, false);
      break;
    default: break;
  }
}

void GC_MarkBit(uint32_t* bitmap, int32_t bitmapWords, int32_t slot) {
  if (slot < 0 || (slot >> 5) >= bitmapWords) return;
  bitmap[slot >> 5] |= 1u << (slot & 31);
}

void GC_CountTouched() { ++g_touched; }

void GCOwnerStack_Push(ZqrObjectBase* container) {
  if (!g_enabled) return;
  g_ownerStack.push_back(container);
}
void GCOwnerStack_Pop(int32_t n) {
  if (n <= 0) return;
  const size_t drop = static_cast<size_t>(n) < g_ownerStack.size() ? static_cast<size_t>(n) : g_ownerStack.size();
  g_ownerStack.resize(g_ownerStack.size() - drop);
}
void GCOwnerStack_PopOne() { GCOwnerStack_Pop(1); }
ZqrObjectBase* GCOwnerStack_Top() { return g_ownerStack.empty() ? nullptr : g_ownerStack.back(); }
int32_t GCOwnerStack_Count() { return static_cast<int32_t>(g_ownerStack.size()); }

void GC_NoteDroppedReference(ZqrObjectBase* object) {
  if (object && object->m_generation > g_droppedGen) g_droppedGen = object->m_generation;
}

// ---------------------------------------------------------------------------
// Collection step

namespace {

// Checks the collector's invariants after a step when validation is on.
void AfterStep() {
  if (!g_stepValidation) return;
  const int32_t violations = GCValidate_Check(nullptr);
  if (violations > 0) g_validationFailures += violations;
}

// Main-thread release of the dead array holders of a sweep: first every
// item of every dead array (an item may hold another dead array, whose count
// it drops), then the holders themselves.
void ReclaimDeadArrays() {
  for (ZqrObjectBase* o : g_deadArrays) {
    CountedArray* array = static_cast<GCArrayThing*>(o)->m_array;
    if (!array) continue;
    for (int32_t i = 0; i < array->length; ++i) {
      RValue_Free(&array->items[i]);
      RValue_InitUndefined(&array->items[i]);
    }
    array->length = 0;
  }
  for (ZqrObjectBase* o : g_deadArrays) ZqrObjectBase_Reclaim(o);
  g_deadArrays.clear();
}

}  // namespace

void GC_RunCollection(int32_t generation, int32_t frame, bool nonIncremental) {
  if (!g_enabled) return;
  EnsureTable();
  EnsureGenerations();
  const bool beginning = g_state == State::Idle;
  if (beginning && generation >= GC_GENERATIONS) return;
  const size_t words = (static_cast<size_t>(g_tableLength) + 31) / 32;
  if (beginning) {
    g_bitmap.assign(words, 0);
  } else if (g_bitmap.size() < words) {
    g_bitmap.resize(words, 0);
  }
  g_stepStart = NowMicros();
  g_deadline = g_stepStart + g_budget;
  g_stepProcessed = 0;
  if (beginning) {
    ++GCCollectionNumber;
    g_collectingGen = generation;
    GCGenerations[generation].traversalTime = 0;
    int32_t lo = INT32_MAX, hi = -1;
    for (int32_t h = 0; h <= generation; ++h) {
      if (GCGenerations[h].lowestSlot < lo) lo = GCGenerations[h].lowestSlot;
      if (GCGenerations[h].highestSlot > hi) hi = GCGenerations[h].highestSlot;
    }
    if (hi < 0) {
      g_rangeLow = g_rangeHigh = 0;
    } else {
      g_rangeLow = lo;
      g_rangeHigh = hi + 1 < g_tableLength ? hi + 1 : g_tableLength;
    }
    for (const MarkEntry& e : g_markList) {
      if (e.object) e.object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
    }
    g_markList.clear();
    g_state = State::Marking;
    g_touched = 0;
    GCMarkGenerationLimit = generation;
    g_resume = 0;
    PushRemembered(generation);
  }
  generation = g_collectingGen;
  GCGeneration& rec = GCGenerations[generation];
  PushRoots(generation);

  // Minimum mark count: a smoothed share of the growth in live objects.
  int32_t minimum = 0;
  if (g_previousLive >= 0) {
    const int32_t growth = g_live > g_previousLive ? g_live - g_previousLive : 0;
    g_minMarkAverage = static_cast<float>(growth) * kMinMarkFactor * kMinMarkSmoothing +
                       (1.0f - kMinMarkSmoothing) * g_minMarkAverage;
    minimum = static_cast<int32_t>(g_minMarkAverage);
  }
  g_previousLive = g_live;
  g_stepMinimum = minimum;

  const int32_t bitmapWords = static_cast<int32_t>(g_bitmap.size());
  if (!RunMarkLoop(g_bitmap.data(), bitmapWords, g_resume, !nonIncremental, minimum)) {
    rec.traversalTime += NowMicros() - g_stepStart;
    AfterStep();
    return;
  }

  // The collector thread may still be releasing the previous sweep: an
  // incremental step comes back next frame, anything else waits for it.
  if (ThreadOn()) {
    if (!nonIncremental && GCThread_Busy()) {
      rec.traversalTime += NowMicros() - g_stepStart;
      AfterStep();
      return;
    }
    GCThread_WaitAndFlush();
  }
  g_threadFlag = g_threadSetting;
  GCMarkGenerationLimit = GC_GENERATIONS;

  if (ValidationOn() && generation < GC_GENERATIONS - 1) ValidateAgainstFullTrace(generation);
  g_sweeping = true;

  // Dispose pass: unreachable objects with a dispose method get one call and
  // survive this collection.
  bool disposed = false;
  if (Variable_FindRuntimeId("@@Dispose@@") >= 0) {
    for (int32_t s = g_rangeLow; s < g_rangeHigh; ++s) {
      if (Marked(s)) continue;
      ZqrObjectBase* o = g_table[s];
      if (!o || o->m_generation > generation || (o->m_flags & OBJECT_FLAG_DISPOSED)) continue;
      RValue* method = o->FindDisposeMethod();
      if (method && RValue_Kind(method) != VALUE_UNSET) {
        RunDisposeCall(o, method);
        o->m_flags |= OBJECT_FLAG_DISPOSED;
        disposed = true;
      }
    }
  }
  if (disposed) {
    g_sweeping = false;
    g_state = State::Disposed;
    g_rangeLow = g_rangeHigh = 0;
    AfterStep();
    return;
  }

  // Sweep.
  const bool toThread = ThreadOn() && !nonIncremental;
  const int32_t liveAtStart = g_live;
  int32_t visited = 0;
  int32_t marked = 0;
  int32_t collected = 0;
  for (int32_t w = g_rangeLow >> 5; w <= (g_rangeHigh - 1) >> 5 && g_rangeHigh > g_rangeLow; ++w) {
    const int32_t first = w * 32 > g_rangeLow ? w * 32 : g_rangeLow;
    const int32_t end = w * 32 + 32 < g_rangeHigh ? w * 32 + 32 : g_rangeHigh;
    for (int32_t s = first; s < end; ++s) {
      ZqrObjectBase* o = g_table[s];
      if (!o) continue;
      ++visited;
      if (Marked(s)) {
        ++marked;
        continue;
      }
      if (o->m_generation > generation) continue;
      if (o->m_gcSlot != s) GC_DebugPrint("Entry in wrong slot - entry = %d, actual = %d\n", o->m_gcSlot, s);
      if (o->m_flags & OBJECT_FLAG_REMEMBERED) RemoveFromAllRemembered(o);
      if (toThread && GCThread_Accepts(o)) {
        o->ClearWeakRefs();
        GC_ReleaseSlot(o);
        GCThread_Hand(o);
      } else if (o->m_kind == OBJECT_KIND_ARRAY && typeid(*o) == typeid(GCArrayThing)) {
        g_deadArrays.push_back(o);
      } else {
        ZqrObjectBase_Reclaim(o);
      }
      ++collected;
    }
    if (visited >= liveAtStart) break;
  }
  ReclaimDeadArrays();
  g_totalCollected += collected;
  if (toThread) GCThread_HandOver();

  // Promote the remembered sets of the generations that compaction promotes.
  // Both sets use the same keys, so the smaller is merged into the larger,
  // which becomes generation h + 1's (every entry already carries 0x20).
  for (int32_t h = generation - 2; h >= 0; --h) {
    OpenHashMap* from = GCGenerations[h].remembered;
    OpenHashMap* into = GCGenerations[h + 1].remembered;
    if (from->Count() > into->Count()) std::swap(from, into);
    for (uint32_t i = 0; i < from->Capacity(); ++i) {
      const OpenHashMapBucket& b = from->Bucket(i);
      if (b.hash != 0) into->Insert(b.key, b.value);
    }
    delete from;
    GCGenerations[h + 1].remembered = into;
    GCGenerations[h].remembered = new OpenHashMap(HashMapKeys::Pointer, 16);
  }

  if ((g_rangeHigh - g_rangeLow) > 2 * marked || generation > 1) Compact(generation);

  // Statistics.
  if (rec.lastFrame < 0) {
    rec.baselineTouched = g_touched;
    rec.baselineCollected = collected;
  } else if (frame - rec.lastFrame > 1) {
    bool higherSince = false;
    for (int32_t h = generation + 1; h < GC_GENERATIONS; ++h) {
      if (GCGenerations[h].lastFrame > rec.lastFrame) higherSince = true;
    }
    if (higherSince) {
      rec.baselineTouched = g_touched;
      rec.collectionRatio = g_touched > 0 ? static_cast<float>(collected) / static_cast<float>(g_touched) : 4096.0f;
    }
  }
  rec.lastFrame = frame;
  rec.objectsTouched = g_touched;
  rec.objectsCollected = collected;
  rec.traversalTime += NowMicros() - g_stepStart;
  g_sweeping = false;
  g_state = State::Idle;
  g_rangeLow = g_rangeHigh = 0;
  g_completed = true;
  AfterStep();
}

// ---------------------------------------------------------------------------
// Policy

void GC_Collect(int32_t requested) {
  g_completed = false;
  if (!g_enabled) return;
  const bool wasRequested = g_collectRequested;
  // Only gc_collect's request overrides automatic collection being off; the
  // final collection turns it on for its duration.
  if (!g_automatic && !wasRequested) return;
  bool nonIncremental = false;
  if (wasRequested || requested >= 0) {
    if (g_state == State::Marking) AbortMarking();
    nonIncremental = true;
  }
  g_collectRequested = false;
  if (g_state == State::Idle) {
    if (requested >= 0) {
      g_nextGen = requested < GC_GENERATIONS ? requested : GC_GENERATIONS - 1;
    } else if (g_escalate) {
      const int32_t dropped = g_droppedGen + 1 < 3 ? g_droppedGen + 1 : 3;
      if (dropped > g_nextGen) g_nextGen = dropped;
      g_droppedGen = -1;
    }
    EnsureGenerations();
    for (int32_t h = 0; h < g_nextGen; ++h) {
      OpenHashMap* set = GCGenerations[h].remembered;
      if (set->Capacity() > 16 && set->Capacity() > 16 * set->Count()) {
        uint32_t wanted = static_cast<uint32_t>(static_cast<double>(set->Count()) * 1.6666666);
        if (wanted < 16) wanted = 16;
        set->Rebuild(HashMap_RoundPow2(wanted));
      }
    }
  }
  GC_RunCollection(g_nextGen, g_frame, nonIncremental);
  if (g_state == State::Marking) return;
  if (g_state == State::Disposed) {
    g_lastGen = g_nextGen;
    g_state = State::Idle;
    ++g_frame;
    return;
  }
  const int32_t g = g_nextGen;
  g_lastGen = g;
  GCGeneration& rec = GCGenerations[g];
  const int32_t touched = rec.objectsTouched;
  const int32_t collected = rec.objectsCollected;
  const int64_t time = rec.traversalTime;
  bool escalate = false;
  if (touched <= 200 && time <= 500) {
    g_nextGen = 0;
  } else {
    const int32_t baseline = rec.baselineTouched - rec.baselineCollected;
    const double growth = baseline > 0 ? static_cast<double>(touched - collected) / baseline : 0.0;
    if (growth > 2.0) escalate = true;
    float& r = rec.collectionRatio;
    bool ratioRule = false;
    if (g < 3 && touched > 0) {
      if (r == 0.0f) {
        escalate = true;
      } else {
        const double share = static_cast<double>(collected) / touched;
        if (share < 4.0 && share / r < 0.5) {
          escalate = true;
          ratioRule = true;
          r *= 1.1f;
        }
      }
    }
    if (r > 0.0f && !ratioRule) r *= 1.1f;
    if ((g == 1 || g == 2) && GCGenerations[g - 1].traversalTime > 0 &&
        static_cast<double>(time) / static_cast<double>(GCGenerations[g - 1].traversalTime) > 2.0) {
      escalate = true;
    }
    if (escalate) {
      g_nextGen = g + 1;
      if (g_nextGen >= GC_GENERATIONS - 1) {
        g_nextGen = 3;
        GCGenerations[3].baselineTouched = GCGenerations[3].objectsTouched;
      }
    } else {
      g_nextGen = 0;
    }
  }
  ++g_frame;
}

void GC_RequestCollection() {
  g_collectRequested = true;
  g_nextGen = 3;
}

namespace {
void FinalCollectNow() {
  const bool automatic = g_automatic;
  g_automatic = true;
  GC_Collect(GC_GENERATIONS - 1);
  GCThread_WaitAndFlush();
  g_automatic = automatic;
}
}  // namespace

void GC_FinalCollect() {
  if (!g_enabled || g_headless) return;
  FinalCollectNow();
}

void GC_ReleaseGlobals() {
  GCThread_WaitAndFlush();
  if (GlobalStruct) {
    GC_ForgetObject(GlobalStruct);
    GlobalStruct->m_flags &= ~OBJECT_FLAG_REMEMBERED;
  }
  GlobalStruct = nullptr;
  GlobalObjectContainer = nullptr;
  ObjectPrototype = nullptr;
  MethodPrototype = nullptr;
  StructPrototype = nullptr;
  g_pins.clear();
}

void GC_Reset() {
  GCThread_WaitAndFlush();
  if (g_state == State::Marking) AbortMarking();
  g_state = State::Idle;
  g_nextGen = 0;
  g_frame = 0;
  for (GCGeneration& rec : GCGenerations) {
    rec.rootCount = 0;
    if (rec.remembered) {
      for (uint32_t i = 0; i < rec.remembered->Capacity(); ++i) {
        const OpenHashMapBucket& b = rec.remembered->Bucket(i);
        if (b.hash != 0) static_cast<ZqrObjectBase*>(b.value)->m_flags &= ~OBJECT_FLAG_REMEMBERED;
      }
      delete rec.remembered;
    }
    rec.remembered = new OpenHashMap(HashMapKeys::Pointer, 16);
    rec.lowestSlot = INT32_MAX;
    rec.highestSlot = -1;
    rec.lastFrame = -1;
    rec.baselineTouched = rec.baselineCollected = 0;
    rec.objectsTouched = rec.objectsCollected = 0;
    rec.collectionRatio = 4096.0f;
    rec.traversalTime = 0;
  }
  // Objects still registered keep their generation's slot range.
  for (int32_t s = 0; s < g_tableLength; ++s) {
    if (g_table[s]) WidenRange(g_table[s]->m_generation, s);
  }
  g_droppedGen = -1;
  g_previousLive = -1;
  g_minMarkAverage = 0.0f;
}

void GC_Shutdown() {
  GC_ReleaseGlobals();
  // Unlike GC_FinalCollect, collects even when headless: nothing may be
  // left behind at exit.
  if (g_enabled) FinalCollectNow();
  GCThread_Drain();
  GCThread_Stop();
  ZqrObjectBase_FreePooled();
  GC_Reset();
}

// ---------------------------------------------------------------------------
// Settings and statistics

bool GC_IsEnabled() { return g_enabled; }
void GC_SetEnabled(bool enabled) { g_enabled = enabled; }
bool GC_IsAutomatic() { return g_automatic; }
void GC_SetAutomatic(bool automatic) { g_automatic = automatic; }
void GC_SetHeadless(bool headless) {
  g_headless = headless;
  if (headless) g_automatic = false;
}
bool GC_IsHeadless() { return g_headless; }
bool GC_GetThreadSetting() { return g_threadSetting; }
void GC_SetThreadSetting(bool on) { g_threadSetting = on; }
bool GC_ThreadFlag() { return g_threadFlag; }
void GC_SetStepValidation(bool on) { g_stepValidation = on; }
bool GC_StepValidation() { return g_stepValidation; }
int64_t GC_GetTargetFrameTime() { return g_budget; }
void GC_SetTargetFrameTime(int64_t microseconds) { g_budget = microseconds < 0 ? 0 : microseconds; }

namespace {
// ENGINE_GC_TORTURE=0/1, read once: -1 when unset.
int TortureFromEnvironment() {
  static const int value = [] {
    const char* env = std::getenv("ENGINE_GC_TORTURE");
    if (!env || !env[0]) return -1;
    return env[0] == '0' ? 0 : 1;
  }();
  return value;
}
}  // namespace

// ENGINE_GC_TORTURE=1 wins over GC_SetTorture, so that a whole test binary
// can run with a collection at every safe point whatever its fixtures ask;
// =0 only turns the default off.
void GC_SetTorture(bool on) { g_torture = on ? 1 : 0; }
bool GC_IsTorture() {
  const int environment = TortureFromEnvironment();
  if (environment == 1) return true;
  if (g_torture < 0) {
#if defined(ENGINE_VALIDATE)
    g_torture = environment == 0 ? 0 : 1;
#else
    g_torture = 0;
#endif
  }
  return g_torture == 1;
}

void GC_SafePoint() {
  if (!GC_IsTorture() || !g_enabled) return;
  const uint32_t n = ++g_safePoints;
  int32_t generation;
  if (n % 16 == 0) {
    generation = GC_GENERATIONS - 1;
  } else {
    generation = __builtin_ctz(n);
    if (generation > 3) generation = 3;
  }
  // A safe point collects even where automatic collection is off.
  const bool automatic = g_automatic;
  g_automatic = true;
  GC_Collect(generation);
  g_automatic = automatic;
}

int32_t GC_ValidationFailures() { return g_validationFailures; }
int32_t GC_LiveCount() { return g_live; }
int32_t GC_TableLength() { return g_tableLength; }
ZqrObjectBase* GC_TableEntry(int32_t slot) {
  return (slot >= 0 && slot < g_tableLength) ? g_table[slot] : nullptr;
}
int32_t GC_Frame() { return g_frame; }
int32_t GC_LastGeneration() { return g_lastGen; }
bool GC_CompletedThisFrame() { return g_completed; }
int64_t GC_TotalCollected() { return g_totalCollected; }
bool GC_IsMarking() { return g_state == State::Marking; }
int32_t GC_CollectingGeneration() { return g_state == State::Marking ? g_collectingGen : -1; }
void GC_CollectedRange(int32_t* low, int32_t* high) {
  *low = g_state == State::Marking ? g_rangeLow : 0;
  *high = g_state == State::Marking ? g_rangeHigh : 0;
}
int32_t GC_MarkListLength() {
  int32_t n = 0;
  for (size_t i = g_resume; i < g_markList.size(); ++i) {
    if (g_markList[i].object) ++n;
  }
  return n;
}
int32_t GC_LastStepProcessed() { return g_stepProcessed; }
int32_t GC_MinimumMarkCount() { return g_stepMinimum; }
int32_t GC_NextGeneration() { return g_nextGen; }

void GC_GetStats(GCStats* stats) {
  const GCGeneration& rec = GCGenerations[g_lastGen];
  stats->objectsTouched = g_completed ? rec.objectsTouched : 0;
  stats->objectsCollected = g_completed ? rec.objectsCollected : 0;
  stats->traversalTime = g_completed ? rec.traversalTime : 0;
  stats->collectionTime = GCThread_CollectionTime();
  stats->gcFrame = g_frame;
  stats->generationCollected = g_lastGen;
  stats->numGenerations = GC_GENERATIONS;
}

void GC_EnumerateReferences(ZqrObjectBase* object, std::vector<ZqrObjectBase*>* out) {
  const uint32_t stamp = object->m_markStamp;
  const int32_t flags = object->m_flags;
  const int32_t touched = g_touched;
  const bool forced = GCMarkForced;
  object->m_markStamp = 0;
  GCMarkForced = true;
  g_capture = out;
  uint32_t noBitmap = 0;
  object->GCMark(&noBitmap, 0);
  g_capture = nullptr;
  GCMarkForced = forced;
  object->m_markStamp = stamp;
  object->m_flags = flags;
  g_touched = touched;
}
