// The fixture every sequence test builds on: the collector's roots exist,
// the hooks hold recording fakes, and at the end everything the test made
// is handed to the collector and freed, so the tables, the registry and the
// collector are left as they were found.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/Sequence.h"
#include "engine/sequence/SequenceHooks.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/SequenceTrack.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"

// What the fakes behind Sequence_Hooks were asked to do.
struct SequenceHookLog {
  std::vector<int32_t> stoppedSounds;
  std::vector<int32_t> freedEmitters;
  std::vector<int32_t> destroyedSystems;
  std::vector<CSequenceInstance*> releasedInstances;
  std::vector<int32_t> liveEmitters;
};

class SequenceFixture : public ::testing::Test {
 public:
  static SequenceHookLog& Log() {
    static SequenceHookLog log;
    return log;
  }

 protected:
  void SetUp() override {
    if (!GlobalObjectContainer) Object_CreateGlobals(0);
    failuresBefore_ = GC_ValidationFailures();
    savedHooks_ = Sequence_Hooks;
    Log() = SequenceHookLog{};
    Sequence_Hooks.soundStop = [](int32_t s) { Log().stoppedSounds.push_back(s); };
    Sequence_Hooks.emitterExists = [](int32_t e) {
      for (int32_t live : Log().liveEmitters) {
        if (live == e) return true;
      }
      return false;
    };
    Sequence_Hooks.emitterFree = [](int32_t e) { Log().freedEmitters.push_back(e); };
    Sequence_Hooks.particleSystemDestroy = [](int32_t s) { Log().destroyedSystems.push_back(s); };
    Sequence_Hooks.releaseTrackInstances = [](CSequenceInstance* i) { Log().releasedInstances.push_back(i); };
  }
  void TearDown() override {
    for (ZqrObjectBase* o : kept_) ObjectContainer_Remove(o);
    kept_.clear();
    SequenceSystem_Shutdown();
    GC_Collect(4);
    Sequence_Hooks = savedHooks_;
    EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
    EXPECT_EQ(TrackRegistry_Get()->Count(), 0u) << "every track left the registry";
    EXPECT_EQ(SequenceStack.top, 0);
  }
  // Keeps an object alive across collections, as a script holding it would.
  template <class T>
  T* Keep(T* object) {
    GlobalContainer_Add(object);
    kept_.push_back(object);
    return object;
  }
  void Release(ZqrObjectBase* object) {
    ObjectContainer_Remove(object);
    std::erase(kept_, object);
  }
  // A weak reference kept alive until the test ends: its target reads null
  // once the watched object has been freed.
  CWeakRef* Watch(ZqrObjectBase* target) {
    auto* w = new CWeakRef();
    w->SetTarget(target);
    target->AddWeakRef(w);
    return Keep(w);
  }
  static void CollectAll() { GC_Collect(4); }

 private:
  int32_t failuresBefore_ = 0;
  SequenceHooks savedHooks_ = {};
  std::vector<ZqrObjectBase*> kept_;
};
