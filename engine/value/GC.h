// The garbage collector: object table, generations with remembered sets,
// write barrier, owner stack, marking, dispose and sweep.
// Invariants: every live collected object sits in the object table at the
// index its collector slot names; a collection of generations 0..g marks from
// generation g's remembered set, its root list and the owner stack, so every
// reference from an object of a higher generation into 0..g must have gone
// through GC_WriteBarrier (which files it in the remembered sets); an object
// is freed only when marking found it unreachable, and weak references to it
// are cleared in the same step that ends the marking, before any dead object
// is freed or any script runs, so nothing can reach a dead object again.
// Time is read through the platform clock (virtual under the headless
// backend, so a headless step finishes its marking in one go).
#pragma once

#include <cstddef>
#include <cstdint>

class ZqrObjectBase;
class CRememberedSet;
class OpenHashMap;
struct RValue;

constexpr int32_t GC_GENERATIONS = 5;

struct GCGeneration {
  CRememberedSet* remembered = nullptr;
  ZqrObjectBase** roots = nullptr;
  uint32_t rootCount = 0;
  uint32_t rootCapacity = 0;
  int32_t lowestSlot = INT32_MAX;
  int32_t highestSlot = -1;
  int32_t lastFrame = -1;
  int32_t baselineTouched = 0;
  int32_t baselineCollected = 0;
  int32_t objectsTouched = 0;
  int32_t objectsCollected = 0;
  float collectionRatio = 4096.0f;
  int64_t traversalTime = 0;  // microseconds

  void AddRoot(ZqrObjectBase* object);
  void Remember(ZqrObjectBase* object);
};

extern GCGeneration GCGenerations[GC_GENERATIONS];

// The key under which an object is filed in a pointer-keyed hash map (a
// bijection of its address; the value stored is the object itself).
uintptr_t GC_ObjectKey(const ZqrObjectBase* object);

// ---- objects and slots -------------------------------------------------------

// Takes a table slot for the object (see gc/GCSlots.cpp for the free-range rules).
int32_t GC_AllocSlot(ZqrObjectBase* object);
// Slot, allocation generation, creation stamp and slot range of a new object.
void GC_RegisterObject(ZqrObjectBase* object);
// 4 while the game data is being loaded, 0 otherwise.
int32_t GC_GetAllocGeneration();
void GC_SetLoadingGameData(bool loading);
// Empties the object's table entry (one-slot free range, live count, hint).
void GC_ReleaseSlot(ZqrObjectBase* object);

// ---- collection --------------------------------------------------------------

// requested: -1 automatic, else the generation 0..4 to collect now. Does
// nothing while automatic collection is off, unless gc_collect asked.
void GC_Collect(int32_t requested);
void GC_RunCollection(int32_t generation, int32_t frame, bool nonIncremental);
// Nothing when the collector is off or the runner is headless; otherwise a
// collection of every generation, with the collector thread waited for.
void GC_FinalCollect();
// The global struct of this world and of every earlier one still filed stop
// being roots; the prototypes and pins are forgotten.
void GC_ReleaseGlobals();
// Also gives the table back when nothing is registered, so that the next
// use starts from a fresh one.
void GC_Reset();
// The shutdown order: GC_ReleaseGlobals, a final full collection (even when
// headless), the collector thread drained and stopped, the pooled objects
// deleted, then GC_Reset.
void GC_Shutdown();
// gc_collect: a collection of generation 3 on the next frame.
void GC_RequestCollection();

void GC_MarkPush(ZqrObjectBase* object, bool forced);
void RValue_MarkRefs(const RValue* value, ZqrObjectBase* parent);
// The same for a container's walk: a plain small struct it holds is marked
// at once, while the check has it in the cache, rather than queued and read
// again later; what that struct holds is queued.
void RValue_MarkRefsInPlace(const RValue* value, uint32_t* bitmap, int32_t bitmapWords);
// RValue_MarkRefsInPlace on each member cell of an object's map in bucket
// order, and on each of `count` values in order, with the memory later values
// will read fetched while earlier ones are marked.
void GC_MarkMembersInPlace(const OpenHashMap* map, uint32_t* bitmap, int32_t bitmapWords);
void GC_MarkValuesInPlace(const RValue* values, int32_t count, uint32_t* bitmap, int32_t bitmapWords);
// The marking of a ZqrObjectBase (its GCMark): false when the object is out
// of the collection's reach or marked already.
bool GC_MarkObject(ZqrObjectBase* object, uint32_t* bitmap, int32_t bitmapWords);
// Marks the object's bit when its slot lies in the bitmap.
void GC_MarkBit(uint32_t* bitmap, int32_t bitmapWords, int32_t slot);
// Set while a forced mark entry is processed; GCMark consumes it.
extern bool GCMarkForced;
extern int32_t GCMarkGenerationLimit;
extern uint32_t GCCollectionNumber;
// Counts an object as touched by the running collection.
void GC_CountTouched();

void GC_ForgetObject(ZqrObjectBase* object);
// Engine singletons (shared prototypes) that must outlive every collection,
// even before the global container exists; forgotten by GC_ReleaseGlobals.
void GC_Pin(ZqrObjectBase* object);
// An object is being deleted: it leaves the remembered sets, the mark list,
// the pins and its table slot, so that no collector structure points at it.
void GC_ObjectDeleted(ZqrObjectBase* object);
void GC_Unpin(ZqrObjectBase* object);
void GCRoots_Remove(GCGeneration* generation, ZqrObjectBase* object);

// ---- owner stack -------------------------------------------------------------
// GCOwnerStack_Push, GCOwnerStack_Pop and GCOwnerStack_Top are in RValue.h.
void GCOwnerStack_PopOne();
int32_t GCOwnerStack_Count();

// ---- settings ------------------------------------------------------------------

bool GC_IsEnabled();
void GC_SetEnabled(bool enabled);
// Automatic collection each frame (gc_enable / gc_is_enabled).
bool GC_IsAutomatic();
void GC_SetAutomatic(bool automatic);
int64_t GC_GetTargetFrameTime();
void GC_SetTargetFrameTime(int64_t microseconds);  // negative becomes 0
// The command-line option "-headless" (start-up calls this): automatic
// collection off, and GC_FinalCollect does nothing.
void GC_SetHeadless(bool headless);
bool GC_IsHeadless();
// The collector thread setting (debug_event); each collection takes it over
// once its marking is done. The thread itself is started by GC_StartThread.
bool GC_GetThreadSetting();
void GC_SetThreadSetting(bool on);
bool GC_ThreadFlag();
// Invariant check after every collection step (GCValidate.h); on by default
// in ENGINE_VALIDATE builds.
void GC_SetStepValidation(bool on);
bool GC_StepValidation();

// Torture mode: every GC_SafePoint runs a collection (generations cycle
// 0,1,0,2,0,1,0,3,... with a full one every 16th) and checks that a partial
// collection marked every object a full trace reaches. On by default in
// ENGINE_VALIDATE builds. ENGINE_GC_TORTURE=1 in the environment forces it on
// (over GC_SetTorture too); ENGINE_GC_TORTURE=0 turns the default off.
void GC_SetTorture(bool on);
bool GC_IsTorture();
// A point where everything the caller still uses is reachable from the roots.
void GC_SafePoint();
// Remembered sets made new for a merge with at least this many bytes of
// buckets are cleared on a helper thread (4 MiB; tests lower it). Returns the
// previous value.
size_t GC_SetClearAsideBytes(size_t bytes);
// Barrier faults found by validation since start (torture or ENGINE_VALIDATE).
int32_t GC_ValidationFailures();

// ---- statistics ------------------------------------------------------------------

int32_t GC_LiveCount();
int32_t GC_TableLength();
ZqrObjectBase* GC_TableEntry(int32_t slot);
// The generation the collector notes for the object in the slot (-1 outside
// the table).
int32_t GC_SlotGeneration(int32_t slot);
int32_t GC_Frame();
int32_t GC_LastGeneration();
bool GC_CompletedThisFrame();
// Objects freed by collections since start (all generations).
int64_t GC_TotalCollected();
bool GC_IsMarking();
// A collection has begun and not completed (marking, freeing or compacting).
bool GC_InProgress();
// Marking is over and the dead objects are being freed (dispose methods,
// sweep, dead arrays), possibly over several frames.
bool GC_IsSweeping();
// The survivors are being packed and promoted, possibly over several frames.
bool GC_IsCompacting();
// Found unreachable by the running collection and not yet freed.
bool GC_IsCondemned(const ZqrObjectBase* object);
// The generation the object has once the running compaction has passed it
// (its generation outside a compaction).
int32_t GC_EffectiveGeneration(const ZqrObjectBase* object);
// Whether the object is filed in the generation's remembered set (counting
// the part that a running collection has set aside to push as roots).
bool GC_IsRemembered(int32_t generation, const ZqrObjectBase* object);
// The buckets of the generation's remembered set, with those of the sets
// still being moved into it.
int64_t GC_RememberedBuckets(int32_t generation);
// Marking has still to finish this object: an entry of the collected
// generation's remembered set not pushed yet, or the large array whose items
// are being pushed a chunk at a time.
bool GC_IsPendingRoot(const ZqrObjectBase* object);
// Calls fn on every entry of the generation's remembered set.
void GC_ForEachRemembered(int32_t generation, void (*fn)(ZqrObjectBase* object, void* data), void* data);
// The generation being collected while marking, else -1.
int32_t GC_CollectingGeneration();
// The collected slot range [low, high) while marking, else empty.
void GC_CollectedRange(int32_t* low, int32_t* high);
// Entries still queued on the mark list.
int32_t GC_MarkListLength();
// Mark-list work done by the last step (entries, a large container counting
// as its size), and the minimum mark count W that step used.
int32_t GC_LastStepProcessed();
int32_t GC_MinimumMarkCount();
// The generation the next collection will take (automatic choice).
int32_t GC_NextGeneration();

// What gc_get_stats reports.
struct GCStats {
  int32_t objectsTouched;    // last collected generation, 0 unless one completed this frame
  int32_t objectsCollected;  // likewise
  int64_t traversalTime;     // likewise, microseconds
  int64_t collectionTime;    // the collector thread's last batch, microseconds
  int32_t gcFrame;
  int32_t generationCollected;
  int32_t numGenerations;
};
void GC_GetStats(GCStats* stats);

// Services of later areas; null entries do nothing.
struct GCHooks {
  // Pushes the engine's internal instances (layer, camera, debugger) forced
  // while a room is running.
  void (*pushInternalRoots)();
  // Pushes what the running script interpreter's value stacks refer to.
  void (*pushScriptRoots)();
  // Where thread-safety and slot messages go (stderr when null).
  void (*debugPrint)(const char* text);
};
extern GCHooks GC_Hooks;
// Prints through GC_Hooks.debugPrint.
void GC_DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True on the thread that first used the collector.
bool GC_OnMainThread();
