// Everything the collector keeps between calls, in one record (GC_State),
// so that a test can see all of it and nothing hides in a file of its own.
// Invariant: only the collector's files (engine/value/gc/) write it, and
// only on the main thread; the collector thread and the helpers reach it
// only through the hand-over and window interfaces (GCThread.h,
// RootWindow.h), never directly. The sections follow the phases that own
// them; a field is read by other phases only as its section says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "engine/value/CollectorList.h"
#include "engine/value/GC.h"
#include "engine/value/RootWindow.h"

class CRememberedSet;
class OpenHashMap;
class ZqrObjectBase;

namespace gc {

// The phases of one collection, in order.
enum class Phase {
  Idle,
  Marking,     // mark list and remembered-set roots, then the "@@Dispose@@" pass
  Disposed,    // dispose methods ran: the collection ends without a sweep
  Finalizing,  // "dispose" methods of the dead set, before anything is freed
  Sweeping,
  DeadArrays,  // items of dead arrays, then their holders (main-thread sweeps)
  Compacting,
};

struct FreeRange {
  int32_t first;
  int32_t last;
};
struct MarkEntry {
  ZqrObjectBase* object;
  bool forced;
};

// A variable id not looked up yet.
constexpr int32_t kUnresolvedId = -2;
// A freeing or compacting step does at least half as much again as the
// collection's freeing work per dead object for each object made since the
// previous step of the running collection, so that freeing outpaces
// allocation by half (see ScheduleFreeing), and never less than this (a dead
// object costs at least two units: its release on the main thread, or its
// hand-over to the collector thread, which reads the object and its
// remembered-set entry).
constexpr int64_t kFreeingUnitsPerAllocation = 3;

// Sets put together over freeing or compacting steps (see GCRemembered.cpp).
// The sets a merge moves: the other set, the one a larger set replaced at
// the start, and those replaced when the set filled up during the merge.
constexpr int32_t kMergeSources = 4;
struct SetMerge {
  int32_t generation = -1;  // -1: no merge
  CRememberedSet* sources[kMergeSources] = {};
  int32_t sourceCount = 0;
  int32_t source = 0;                 // the source being moved
  uint32_t cursor = 0;                // its next bucket
  CRememberedSet* pending = nullptr;  // the new set while its buckets are cleared
  uint32_t cleared = 0;
  bool clearingAside = false;  // the helper thread clears them
  bool takenBack = false;      // all but the helper's stretch in hand
};

// Dead plain objects the main-thread sweep releases a batch at a time (see
// GCSweep.cpp).
struct PendingReclaim {
  ZqrObjectBase* object;
  int32_t slot;
};
constexpr int32_t kReclaimBatch = 64;

// The sweep's removals from the remembered sets, a few objects behind (see
// GCSweep.cpp).
struct PendingForget {
  const ZqrObjectBase* object;
  int32_t low;
  int32_t high;
};
constexpr uint32_t kForgetDepth = 16;

// How far the next window of snapshot roots is made (see GCRootFeed.cpp).
enum class FeedStage { Gathering, Ordering, Ordered, Away };

constexpr bool kStepValidationDefault =
#if defined(ENGINE_VALIDATE)
    true;
#else
    false;
#endif

}  // namespace gc

struct GCState {
  // ---- the object table (GCSlots.cpp) ----
  ZqrObjectBase** table = nullptr;
  // One bit a table slot, set while the slot holds an object: the sweep finds
  // the dead among a word's unmarked slots without reading the entries of the
  // empty ones, which are most of a sparse range.
  std::vector<uint32_t> occupied;
  // The generation of each slot's object, 32 to a bitmap word (an empty
  // slot's entry means nothing): a young collection's range spreads over most
  // of the table, and its sweep passes over the older objects there from this
  // rather than from their headers, which lie anywhere in memory.
  std::vector<int8_t> slotGeneration;
  int32_t tableLength = 0;
  int32_t live = 0;
  int32_t hint = 0;
  CollectorList<gc::FreeRange> freeRanges;
  // Free slots that allocation may not take while the collected range is
  // reserved; they rejoin the free list when the sweep is over.
  CollectorList<gc::FreeRange> heldFree;

  // ---- marking (GCMark.cpp) ----
  std::vector<uint32_t> bitmap;
  CollectorList<gc::MarkEntry> markList;
  int32_t touched = 0;
  // Objects marked in place (RValue_MarkRefsInPlace) while the current entry
  // was marked: they count as mark-list work like the entries they replace,
  // and no more of them are taken than keep the count from passing the next
  // point where a timed step reads the clock (so a step still stops at the
  // same counts as if each of them had been an entry of its own). At that
  // point the clock is read as it would be there: with time left the walk
  // goes on marking in place for another interval (inPlaceTimed), past the
  // deadline the rest of it is queued.
  int64_t markedInPlace = 0;
  int64_t inPlaceAllowance = 0;
  bool inPlaceTimed = false;
  int64_t inPlaceBase = 0;        // the step's count with the entry itself
  int64_t inPlaceReadAt = -1;     // the count at the walk's last reading
  bool inPlaceOutOfTime = false;  // that reading found the step's time up

  // ---- the running collection and its step (GCCollect.cpp) ----
  gc::Phase phase = gc::Phase::Idle;
  // A "@@Dispose@@" method runs: the barrier queues nothing, since whatever
  // it queued now could not change what this collection does.
  bool barrierQuiet = false;
  // A "dispose" method runs before the sweep: a dead object it stores into a
  // live one is revived.
  bool reviving = false;
  // A step runs: a script it calls cannot start another.
  bool inStep = false;
  bool timed = false;  // the running step has a deadline
  int32_t collectingGen = 0;
  size_t resume = 0;
  int32_t rangeLow = 0;  // collected slots [low, high)
  int32_t rangeHigh = 0;
  int32_t nextGen = 0;
  int32_t lastGen = 0;
  int32_t frame = 0;
  bool collectRequested = false;
  bool completed = false;
  int32_t droppedGen = -1;
  float minMarkAverage = 0.0f;
  int32_t previousLive = -1;
  int64_t collectedAtStep = 0;  // totalCollected at the previous step
  int64_t deadline = 0;
  int64_t stepStart = 0;
  int64_t totalCollected = 0;
  int32_t stepProcessed = 0;  // mark-list work of the last step
  int32_t stepMinimum = 0;    // W of the last step
  int64_t stepWork = 0;       // work of the running step after marking
  // Steps the marking of the running collection took and their time, and the
  // time a freeing or compacting step may run beyond W: the average marking
  // step of the collection, at least the budget.
  int32_t markingSteps = 0;
  int64_t markingTime = 0;
  int64_t freeingShare = 0;
  // Objects registered since start and at the previous step, and the least
  // work of a freeing or compacting step (see Spend).
  int64_t registered = 0;
  int64_t registeredAtStep = 0;
  int64_t freeingMinimum = 0;
  // The freeing schedule of the running collection (see ScheduleFreeing): the
  // steps it may take, those begun, its estimated work and the work done in
  // the steps before the running one.
  int64_t freeingSteps = 0;
  int64_t freeingStepsDone = 0;
  int64_t freeingEstimate = 0;
  int64_t freeingDone = 0;
  // Marking work of the running collection, and the objects registered when
  // it began.
  int64_t markingWork = 0;
  int64_t registeredAtBegin = 0;
  // Registered objects of each generation.
  int32_t generationObjects[GC_GENERATIONS] = {};

  // ---- the end of marking (GCMark.cpp, GCSweep.cpp) ----
  bool threadChecked = false;  // the collector thread was found idle and flushed
  int32_t disposeId = gc::kUnresolvedId;
  int32_t disposeCursor = 0;
  bool disposedAny = false;
  // Generation g's remembered set as it stood when the collection began. Its
  // entries are pushed as roots a few at a time while the barrier files into
  // a fresh set; a removal only empties the entry's value (buckets must not
  // move under the cursor). The two sets are merged when marking ends.
  CRememberedSet* snapshot = nullptr;
  uint32_t snapshotCursor = 0;  // the next bucket to gather from
  int64_t snapshotScanned = 0;
  // The roots removed from it meanwhile (their entries there emptied), or
  // null when there are none: the feed tests a window's roots against this
  // rather than reading each one's bucket again, a line of memory a root.
  CRememberedSet* snapshotRemoved = nullptr;
  // The large array whose items marking pushes a chunk at a time, and the
  // next item.
  ZqrObjectBase* scanHolder = nullptr;
  int32_t scanNext = 0;

  // ---- freeing (GCSweep.cpp) ----
  bool toThread = false;
  int32_t cursor = 0;  // slot (dispose calls) or bitmap word (sweep)
  int32_t liveAtSweep = 0;
  int32_t visited = 0;
  int32_t marked = 0;
  int32_t collected = 0;
  // Dead array holders of a main-thread sweep, deleted after everything else
  // that dies with them (their arrays' counts are still being dropped).
  std::vector<ZqrObjectBase*> deadArrays;
  size_t deadArrayCursor = 0;
  int32_t deadItemCursor = 0;

  // ---- packing (GCCompact.cpp) ----
  // Compaction over the span [low, high]: slots below the cursor are done,
  // and (lastPlaced, high] is where the packed objects still go.
  int32_t compactLow = 0;
  int32_t compactHigh = -1;
  int32_t compactCursor = 0;
  bool packedOdd = false;  // an odd object was placed: its half unit is owed
  int32_t gapCursor = 0;   // below it, the emptied slots behind the packing are taken
  // The slots taken above the span while packing, and the last pass over them.
  int32_t madeAboveLow = INT32_MAX;
  int32_t madeAboveHigh = -1;
  int32_t tailCursor = -1;
  int32_t tailEnd = -1;
  int32_t tailTarget = 0;
  int32_t lastPlaced = -1;
  // By slot - low: objects ahead of the cursor that were promoted early (a
  // bit a table slot, grown with the table).
  std::vector<uint32_t> promotedEarly;
  // The slot ranges being rebuilt for generations 0..g.
  int32_t newLowest[GC_GENERATIONS] = {};
  int32_t newHighest[GC_GENERATIONS] = {};

  // Weak references in the table (keyed like remembered sets).
  OpenHashMap* weakRefs = nullptr;

  // Set while the validator lists an object's references through GCMark.
  std::vector<ZqrObjectBase*>* capture = nullptr;

  // ---- settings (GCSettings.cpp) ----
  bool enabled = true;
  bool automatic = true;
  bool escalate = true;
  bool headless = false;
  bool threadSetting = true;  // debug_event changes it
  bool threadFlag = true;     // the setting as taken over by the last collection
  int64_t budget = 100;
  // The units a step owes for each object made in the running collection.
  int64_t freeingPerAllocation = gc::kFreeingUnitsPerAllocation;

  // Allocation generation.
  bool loading = false;

  // Owner stack and pinned singletons.
  std::vector<ZqrObjectBase*> ownerStack;
  std::vector<ZqrObjectBase*> pins;

  // Torture and validation.
  int torture = -1;  // -1: not decided yet; 1 asked for, 2 on by default
  uint32_t safePoints = 0;
  int32_t validationFailures = 0;
  // Objects the last full trace touched, and the partial collections since.
  int64_t fullTraceTouched = 0;
  int64_t touchedSinceFullTrace = 0;

  // The thread that first used the collector (std::thread::id itself has no
  // constant constructor).
  std::optional<std::thread::id> mainThread;
  bool stepValidation = gc::kStepValidationDefault;

  // ---- remembered sets (GCRemembered.cpp) ----
  gc::SetMerge merge;
  // A new set with at least this many bytes of buckets is cleared on the
  // helper thread (BackgroundClear.h): the first touch of megabytes of fresh
  // pages took several milliseconds of system time in the steps that cleared
  // them.
  size_t clearAsideBytes = size_t{4} << 20;
  // The remembered sets to shrink before a collection, one bit a generation
  // (see GC_Collect and ShrinkStep).
  uint32_t shrinkQueue = 0;

  // Mark loops running: they hold the bitmap, which a growing table moves.
  int32_t markLoops = 0;

  // ---- the sweep's batches (GCSweep.cpp) ----
  gc::PendingReclaim reclaimBatch[gc::kReclaimBatch] = {};
  int32_t reclaimCount = 0;
  gc::PendingForget forget[gc::kForgetDepth] = {};
  uint32_t forgetHead = 0;
  uint32_t forgetCount = 0;

  // ---- the snapshot's root windows (GCRootFeed.cpp) ----
  CollectorList<FeedEntry> feedWindow;  // being marked, in region order
  size_t feedNext = 0;                  // its next entry
  // The next window's build: one of two, so that a window the helper did not
  // finish in time can be left to it while the collector makes the next one.
  CRootWindowBuild feedBuilds[2];
  CRootWindowBuild* feedBuild = &feedBuilds[0];
  gc::FeedStage feedStage = gc::FeedStage::Gathering;
  // Gathering reads the buckets in order: the window being marked came from
  // the buckets from feedWindowFrom, the next one from feedNextFrom.
  uint32_t feedWindowFrom = 0;
  uint32_t feedNextFrom = 0;
};

extern GCState GC_State;
