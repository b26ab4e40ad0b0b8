// The collector thread and the hand-over between it and the sweep.
// Invariant: the two counters order everything. The main thread fills the
// handed list and then publishes the batch by incrementing `requested`
// (release); the releasing side reads the list after seeing it (acquire),
// and publishes its results by incrementing `done`. Neither side touches the
// shared lists while the other may. A sweep spread over several frames
// hands over one batch per step: the array holders its batches queue are
// deleted only by a batch after the sweep's last, so that no batch deletes
// an array that an object of a later batch of the same sweep still counts.
#include "engine/value/GCThread.h"
#include "engine/value/GCHolders.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <typeinfo>

#include "engine/platform/Backend.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Lock.h"
#include "engine/platform/Thread.h"
#include "engine/value/GC.h"
#include "engine/value/GCDeferred.h"
#include "engine/value/ObjectBase.h"

GCThreadHooks GCThread_Hooks = {};

namespace {

constexpr int64_t kSleepSlice = 2000;  // a stop request is seen within this

struct ThreadRecord {
  std::atomic<bool> stop{false};
  CCriticalSection termMutex;  // "TermMutex": held while a batch is released
  CPlatformThread thread;
  bool running = false;
  bool inlineMode = false;
  // Pacing runs on real time even when the process clock is virtual: the
  // thread's sleeps must not move the game's time line.
  CRealClock realClock;

  ZqrObjectBase** handed = nullptr;
  uint32_t handedCount = 0;
  uint32_t handedCapacity = 0;
  uint32_t batchCount = 0;
  // Oldest entries of the array list that the next batch deletes: holders
  // queued by sweeps that had finished when the current one began.
  uint32_t sweepArrays = 0;
  uint32_t batchArrays = 0;
  std::atomic<uint32_t> requested{0};
  std::atomic<uint32_t> done{0};
  GCDeferredList deferred;
  ZqrObjectBase* listHead[OBJECT_KIND_COUNT] = {};
  ZqrObjectBase* listTail[OBJECT_KIND_COUNT] = {};
  std::atomic<int64_t> collectionTime{0};

  ~ThreadRecord() {
    // Process exit with the thread still running: stop and join it before
    // its lists go.
    stop.store(true, std::memory_order_release);
    thread.Join();
    GCDeferred_Free(&deferred);
    std::free(handed);
  }
};

ThreadRecord& Record() {
  static ThreadRecord record;
  return record;
}

bool IsPooledKind(int32_t kind) {
  return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR || kind == OBJECT_KIND_PROPERTY;
}

void PushThreadList(ThreadRecord& r, ZqrObjectBase* o) {
  const int32_t kind = o->m_kind;
  o->m_poolPrev = nullptr;
  o->m_poolNext = r.listHead[kind];
  if (r.listHead[kind]) {
    r.listHead[kind]->m_poolPrev = o;
  } else {
    r.listTail[kind] = o;
  }
  r.listHead[kind] = o;
}

// Releases one handed object on the releasing side.
void ReleaseOne(ThreadRecord& r, ZqrObjectBase* o) {
  GCDeferredList* d = &r.deferred;
  if (o->m_flags & OBJECT_FLAG_PLAIN_STRUCT) {
    // Released through its header line alone, as the main thread's sweep
    // does (no slot array, no map; its prototype and class name are cleared
    // when it is taken again).
    o->ReleaseInlineMembers(d);
    o->m_flags = OBJECT_FLAG_EXTENSIBLE;
    o->m_generation = 0;
    PushThreadList(r, o);
    return;
  }
  // Slot arrays and method values are freed in place by the release below;
  // their strings and arrays must wait for the main thread.
  if (o->m_slots) {
    for (uint32_t i = 0; i < o->m_slotCapacity; ++i) GCDeferred_Detach(d, &o->m_slots[i]);
  }
  if (typeid(*o) == typeid(CScriptRef)) {
    auto* method = static_cast<CScriptRef*>(o);
    GCDeferred_Detach(d, &method->m_firstValue);
    GCDeferred_Detach(d, &method->m_boundSelf);
  }
  const bool plain = typeid(*o) == typeid(ZqrObjectBase);
  if (plain && o->m_kind >= 0 && o->m_kind < OBJECT_KIND_COUNT && IsPooledKind(o->m_kind)) {
    o->ZqrObjectBase::ReleaseObjectOnGCThread(true, d);
    o->m_className = nullptr;
    o->m_prototype = nullptr;
    o->m_flags = OBJECT_FLAG_EXTENSIBLE;
    o->m_generation = 0;
    PushThreadList(r, o);
  } else if (plain) {
    o->ReleaseObjectOnGCThread(true, d);
    delete o;
  } else {
    // Every accepted subclass deletes itself here; an array holder joins the
    // array list instead and goes with the next batch.
    o->ReleaseObjectOnGCThread(true, d);
  }
}

void RunBatch(ThreadRecord& r) {
  CCriticalSectionGuard guard(r.termMutex);
  GCDeferredList* d = &r.deferred;
  const uint32_t deleted = r.batchArrays < d->arrayCount ? r.batchArrays : d->arrayCount;
  for (uint32_t i = deleted; i-- > 0;) {
    GCArrayThing* holder = d->arrays[i];
    if (!holder) {
      GC_DebugPrint("NULL array found in free list\n");
      continue;
    }
    if (!holder->m_array) GC_DebugPrint("Array in free list is malformed\n");
    delete holder;
  }
  if (deleted > 0 && deleted < d->arrayCount) {
    std::memmove(d->arrays, d->arrays + deleted, (d->arrayCount - deleted) * sizeof(GCArrayThing*));
  }
  d->arrayCount -= deleted;
  r.batchArrays = 0;
  for (uint32_t i = 0; i < r.batchCount; ++i) ReleaseOne(r, r.handed[i]);
}

void SleepWatchingStop(ThreadRecord& r, int64_t micros) {
  while (micros > 0 && !r.stop.load(std::memory_order_acquire)) {
    const int64_t slice = micros < kSleepSlice ? micros : kSleepSlice;
    r.realClock.SleepMicros(slice);
    micros -= slice;
  }
}

void ThreadMain(void* data) {
  ThreadRecord& r = *static_cast<ThreadRecord*>(data);
  GCThreadPacing pacing;
  while (!r.stop.load(std::memory_order_acquire)) {
    const int64_t now = r.realClock.NowMicros();
    const bool idle = r.done.load(std::memory_order_relaxed) >= r.requested.load(std::memory_order_acquire);
    double fps = 0.0;
    if (GCThread_Hooks.gameFPS) {
      fps = GCThread_Hooks.gameFPS();
      if (!(fps >= 1.0)) fps = 1.0;
    }
    const int64_t deadline = GCThread_PassDeadline(&pacing, now, fps, idle);
    if (!idle) {
      RunBatch(r);
      r.collectionTime.store(r.realClock.NowMicros() - now, std::memory_order_relaxed);
      r.done.fetch_add(1, std::memory_order_release);
    }
    if (deadline >= 0) {
      const int64_t remaining = deadline - r.realClock.NowMicros();
      SleepWatchingStop(r, GCThread_NextSleep(&pacing, remaining));
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Pacing

int64_t GCThread_PassDeadline(GCThreadPacing* pacing, int64_t now, double fps, bool idle) {
  int64_t deadline = -1;
  if (pacing->started) {
    int64_t frame = GC_THREAD_PERIOD_CAP;
    if (fps > 0.0) frame = static_cast<int64_t>(1000000.0 / (fps < 1.0 ? 1.0 : fps));
    const int64_t elapsed = idle ? frame : now - pacing->passStart;
    int64_t period = elapsed < frame ? elapsed : frame;
    if (period > GC_THREAD_PERIOD_CAP) period = GC_THREAD_PERIOD_CAP;
    deadline = now + period;
  }
  pacing->started = true;
  pacing->passStart = now;
  return deadline;
}

int64_t GCThread_NextSleep(GCThreadPacing* pacing, int64_t remaining) {
  int64_t s = 0;
  if (pacing->hadDeadline) {
    s = pacing->sleep;
    const double shrunk = static_cast<double>(remaining) * GC_THREAD_SLEEP_SHRINK;
    if (static_cast<double>(s) > shrunk) {
      s = static_cast<int64_t>(shrunk);
    } else {
      s += static_cast<int64_t>(static_cast<double>(remaining - s) * GC_THREAD_SLEEP_APPROACH);
    }
  }
  pacing->hadDeadline = true;
  if (s < 0) s = 0;
  pacing->sleep = s;
  return s;
}

// ---------------------------------------------------------------------------
// Start and stop

void GC_StartThread() { GCThread_Start(GCThreadMode::Auto); }

bool GCThread_Start(GCThreadMode mode) {
  ThreadRecord& r = Record();
  if (r.running) return true;
  GC_OnMainThread();  // the starting thread is the collector's main thread
  if (mode == GCThreadMode::Auto) {
    mode = Platform_Backend() == PlatformBackend::Headless ? GCThreadMode::Inline : GCThreadMode::Thread;
  }
  r.stop.store(false, std::memory_order_release);
  if (mode == GCThreadMode::Inline) {
    r.inlineMode = true;
    r.running = true;
    return true;
  }
  r.inlineMode = false;
  if (!r.thread.Start("GC Thread", ThreadMain, &r)) return false;
  r.running = true;
  return true;
}

void GCThread_Stop() {
  ThreadRecord& r = Record();
  if (!r.running) return;
  GCThread_Wait();
  r.stop.store(true, std::memory_order_release);
  if (!r.inlineMode) r.thread.Join();
  r.running = false;
  r.inlineMode = false;
}

bool GCThread_Running() { return Record().running; }
bool GCThread_IsInline() { return Record().running && Record().inlineMode; }

// ---------------------------------------------------------------------------
// Main thread

bool GCThread_Busy() {
  ThreadRecord& r = Record();
  return r.done.load(std::memory_order_acquire) < r.requested.load(std::memory_order_relaxed);
}

void GCThread_Wait() {
  while (GCThread_Busy()) std::this_thread::yield();
}

void GCThread_Hand(ZqrObjectBase* object) {
  ThreadRecord& r = Record();
  if (r.handedCount == r.handedCapacity) {
    const uint32_t grown = r.handedCapacity ? r.handedCapacity * 2 : 1;
    auto* moved = static_cast<ZqrObjectBase**>(std::realloc(r.handed, grown * sizeof(ZqrObjectBase*)));
    if (!moved) std::abort();
    r.handed = moved;
    r.handedCapacity = grown;
  }
  r.handed[r.handedCount++] = object;
}

bool GCThread_Accepts(const ZqrObjectBase* object) {
  const std::type_info& type = typeid(*object);
  return type == typeid(ZqrObjectBase) || type == typeid(CScriptRef) || type == typeid(CWeakRef) ||
         type == typeid(GCArrayThing) || type == typeid(GCObjectContainer);
}

void GCThread_BeginSweep() {
  ThreadRecord& r = Record();
  r.sweepArrays = r.deferred.arrayCount;
}

void GCThread_HandOver() {
  ThreadRecord& r = Record();
  if (r.handedCount == 0 && r.sweepArrays == 0) {
    r.collectionTime.store(0, std::memory_order_relaxed);
    return;
  }
  r.batchArrays = r.sweepArrays;
  r.sweepArrays = 0;
  r.batchCount = r.handedCount;
  if (r.inlineMode) {
    r.requested.fetch_add(1, std::memory_order_relaxed);
    const int64_t start = Platform_ClockNow();
    RunBatch(r);
    r.collectionTime.store(Platform_ClockNow() - start, std::memory_order_relaxed);
    r.done.fetch_add(1, std::memory_order_release);
    return;
  }
  r.requested.fetch_add(1, std::memory_order_release);
}

void GC_FlushDeferredReleases() {
  ThreadRecord& r = Record();
  for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
    ZqrObjectBase_SplicePooled(kind, r.listHead[kind], r.listTail[kind]);
    r.listHead[kind] = r.listTail[kind] = nullptr;
  }
  GCDeferred_Flush(&r.deferred);
  r.handedCount = 0;
  r.batchCount = 0;
}

void GCThread_WaitAndFlush() {
  GCThread_Wait();
  GC_FlushDeferredReleases();
}

void GCThread_Drain() {
  ThreadRecord& r = Record();
  GCThread_WaitAndFlush();
  for (uint32_t i = 0; i < r.deferred.arrayCount; ++i) delete r.deferred.arrays[i];
  r.deferred.arrayCount = 0;
  r.sweepArrays = 0;
}

CCriticalSection& GCThread_TermMutex() { return Record().termMutex; }

int64_t GCThread_CollectionTime() { return Record().collectionTime.load(std::memory_order_relaxed); }
uint32_t GCThread_BatchesDone() { return Record().done.load(std::memory_order_acquire); }
uint32_t GCThread_HandedCount() { return Record().handedCount; }
uint32_t GCThread_QueuedArrayCount() { return Record().deferred.arrayCount; }
