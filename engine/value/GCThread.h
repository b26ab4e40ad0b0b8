// The collector thread: the sweep hands unreachable objects over in batches;
// the thread releases their variables and deletes them, and leaves every
// main-thread effect (string and array counts, value cells, pooled objects)
// in a deferred record that the main thread flushes.
// Invariants: `requested` is changed only by the main thread and `done` only
// by the releasing side; the main thread touches the handed list, the record
// and the per-kind thread lists only while done == requested (idle), and the
// releasing side only while done < requested. An array holder released in one
// batch is deleted in the next batch after its sweep's last, once the flush
// has dropped the counts that still point into its array.
#pragma once

#include <cstdint>

class ZqrObjectBase;
class CCriticalSection;

// Auto: a real thread, except under the headless backend, where a run must
// stay deterministic and each batch is released at hand-over on the main
// thread instead (same code path, same deferred record and flush).
enum class GCThreadMode { Auto, Inline, Thread };

constexpr int64_t GC_THREAD_PERIOD_CAP = 40000;  // microseconds
constexpr double GC_THREAD_SLEEP_SHRINK = 0.7;
constexpr double GC_THREAD_SLEEP_APPROACH = 0.02;

// Once, while the game data is processed. Further calls do nothing while the
// thread runs.
void GC_StartThread();
bool GCThread_Start(GCThreadMode mode);
// Sets the stop flag and joins (shutdown; tests). Work still queued stays
// queued for GCThread_Drain.
void GCThread_Stop();
bool GCThread_Running();
bool GCThread_IsInline();

// ---- main thread -------------------------------------------------------------

// The releasing side still has a batch (done < requested).
bool GCThread_Busy();
// Spins (yielding) until the releasing side is idle.
void GCThread_Wait();
// Sweep: appends an object already out of the table and the remembered sets.
void GCThread_Hand(ZqrObjectBase* object);
// Whether the sweep may hand this object over: classes whose release touches
// nothing but the object itself and the deferred record.
bool GCThread_Accepts(const ZqrObjectBase* object);
// Start of a sweep (releasing side idle): the holders queued so far become
// deletable by the next batch.
void GCThread_BeginSweep();
// End of a sweep step: hands the batch over when there is anything to
// release, or holders of finished sweeps to delete; otherwise the collection
// time becomes 0.
void GCThread_HandOver();
// Main thread, releasing side idle: pooled objects back to their free lists,
// counted values released, cells recycled, handed list emptied.
void GC_FlushDeferredReleases();
// GCThread_Wait, then GC_FlushDeferredReleases.
void GCThread_WaitAndFlush();
// Shutdown: waits, flushes and deletes on the main thread the holders still
// queued for a next batch.
void GCThread_Drain();

// "TermMutex": the releasing side holds it while it releases a batch, so a
// holder of it keeps the thread from finishing one.
CCriticalSection& GCThread_TermMutex();

// Microseconds of the last batch (gc_get_stats "collection_time").
int64_t GCThread_CollectionTime();
// Batches released since start.
uint32_t GCThread_BatchesDone();
// Objects handed over in the current batch list (before the flush).
uint32_t GCThread_HandedCount();
// Holders waiting for the next batch to delete them.
uint32_t GCThread_QueuedArrayCount();

struct GCThreadHooks {
  // The game clock's frames per second (null: the frame counts as the cap).
  double (*gameFPS)();
};
extern GCThreadHooks GCThread_Hooks;

// ---- pacing (the thread's loop, exposed for tests) ---------------------------

struct GCThreadPacing {
  bool started = false;      // a pass ran before
  bool hadDeadline = false;  // a pass with a deadline ran before
  int64_t passStart = 0;
  int64_t sleep = 0;
};
// Start of a pass at `now`: -1 on the very first pass (no deadline), else
// now + min(elapsed, frame, cap), with elapsed taken as the frame when idle.
// fps <= 0 means unknown.
int64_t GCThread_PassDeadline(GCThreadPacing* pacing, int64_t now, double fps, bool idle);
// The sleep after a pass with a deadline, given the time remaining to it.
int64_t GCThread_NextSleep(GCThreadPacing* pacing, int64_t remaining);
