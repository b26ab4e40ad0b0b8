// The collector's settings, statistics and diagnostics as GC.h offers them.
// Invariant: these read or set fields of GC_State only; none of them starts
// or advances a collection.
#include "engine/value/GC.h"

#include <cstdarg>
#include <cstdlib>

#include "engine/platform/Console.h"
#include "engine/value/GCThread.h"

#include "engine/value/gc/GCInternal.h"

// The message is fully formatted before a sink is chosen, so the hook and the console receive the
// same finished text. The pointer passed on belongs to the local string and dies when this
// returns; a hook that wants the text later must copy it.
void GC_DebugPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Platform_FormatV(format, args);
  va_end(args);
  if (GC_Hooks.debugPrint) {
    GC_Hooks.debugPrint(text.c_str());
  } else {
    Platform_ConsoleWrite(PlatformConsole::Debug, text.c_str());
  }
}

bool GC_OnMainThread() { return gc::OnMainThread(); }

bool GC_IsEnabled() { return GC_State.enabled; }

void GC_SetEnabled(bool enabled) { GC_State.enabled = enabled; }

bool GC_IsAutomatic() { return GC_State.automatic; }

void GC_SetAutomatic(bool automatic) { GC_State.automatic = automatic; }

// Turning headless on also clears the automatic setting, but turning it off does not bring that
// back: a caller has to ask again through GC_SetAutomatic.
void GC_SetHeadless(bool headless) {
  GC_State.headless = headless;
  if (headless) GC_State.automatic = false;
}

bool GC_IsHeadless() { return GC_State.headless; }

bool GC_GetThreadSetting() { return GC_State.threadSetting; }

void GC_SetThreadSetting(bool on) { GC_State.threadSetting = on; }

bool GC_ThreadFlag() { return GC_State.threadFlag; }

void GC_SetStepValidation(bool on) { GC_State.stepValidation = on; }

bool GC_StepValidation() { return GC_State.stepValidation; }

int64_t GC_GetTargetFrameTime() { return GC_State.budget; }

// A negative time is stored as 0, so the budget set here is never below zero.
void GC_SetTargetFrameTime(int64_t microseconds) { GC_State.budget = microseconds < 0 ? 0 : microseconds; }

namespace gc {
namespace {

// ENGINE_GC_TORTURE=0/1, read once: -1 when unset.
int TortureFromEnvironment() {
  // The static is initialised on the first call, so a later change to the variable in the same
  // process has no effect.
  static const int value = [] {
    const char* env = std::getenv("ENGINE_GC_TORTURE");
    if (!env || !env[0]) return -1;
    // Only the first character counts: "0" and "01" give 0, while "1" and "false" both give 1.
    return env[0] == '0' ? 0 : 1;
  }();
  return value;
}

}  // namespace

// True for an explicit request only. The validating build's default is stored as 2, which
// GC_IsTorture accepts and this does not.
bool TortureAsked() { return TortureFromEnvironment() == 1 || GC_State.torture == 1; }

}  // namespace gc

// ENGINE_GC_TORTURE=1 wins over GC_SetTorture, so that a whole test binary
// can run with a collection at every safe point whatever its fixtures ask;
// =0 only turns the default off.
void GC_SetTorture(bool on) { GC_State.torture = on ? 1 : 0; }

bool GC_IsTorture() {
  const int environment = gc::TortureFromEnvironment();
  if (environment == 1) return true;
  // A negative value means nothing has been chosen yet. The first query settles it, and an earlier
  // GC_SetTorture leaves 0 or 1 here, which skips the default.
  if (GC_State.torture < 0) {
#if defined(ENGINE_VALIDATE)
    GC_State.torture = environment == 0 ? 0 : 2;
#else
    GC_State.torture = 0;
#endif
  }
  return GC_State.torture >= 1;
}

int32_t GC_ValidationFailures() { return GC_State.validationFailures; }

int32_t GC_Frame() { return GC_State.frame; }

int32_t GC_LastGeneration() { return GC_State.lastGen; }

bool GC_CompletedThisFrame() { return GC_State.completed; }

int64_t GC_TotalCollected() { return GC_State.totalCollected; }

bool GC_IsMarking() { return GC_State.phase == gc::Phase::Marking; }

bool GC_InProgress() { return GC_State.phase != gc::Phase::Idle; }

bool GC_IsSweeping() { return gc::FreeingPhase(); }

bool GC_IsCompacting() { return GC_State.phase == gc::Phase::Compacting; }

int32_t GC_CollectingGeneration() { return GC_State.phase == gc::Phase::Marking ? GC_State.collectingGen : -1; }

// The range is half-open: low 10 and high 20 cover slots 10 to 19. Outside marking both are 0, an
// empty range, even while the sweep still reserves those slots.
void GC_CollectedRange(int32_t* low, int32_t* high) {
  *low = GC_State.phase == gc::Phase::Marking ? GC_State.rangeLow : 0;
  *high = GC_State.phase == gc::Phase::Marking ? GC_State.rangeHigh : 0;
}

int32_t GC_LastStepProcessed() { return GC_State.stepProcessed; }

int32_t GC_MinimumMarkCount() { return GC_State.stepMinimum; }

int32_t GC_NextGeneration() { return GC_State.nextGen; }

void GC_GetStats(GCStats* stats) {
  // The record is looked up before `completed` is tested, so lastGen must be a valid index even
  // when no collection has finished this frame.
  const GCGeneration& rec = GCGenerations[GC_State.lastGen];
  stats->objectsTouched = GC_State.completed ? rec.objectsTouched : 0;
  stats->objectsCollected = GC_State.completed ? rec.objectsCollected : 0;
  stats->traversalTime = GC_State.completed ? rec.traversalTime : 0;
  stats->collectionTime = GCThread_CollectionTime();
  stats->gcFrame = GC_State.frame;
  stats->generationCollected = GC_State.lastGen;
  stats->numGenerations = GC_GENERATIONS;
}
