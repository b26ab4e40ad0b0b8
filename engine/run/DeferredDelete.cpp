// The deferred-deletion lists are the collector's per-kind lists of released
// objects (ZqrObjectBase_NewPooled reuses their heads): the sweep and the
// collector thread's flush fill them, and the frame wait deletes what the
// game has not reused yet while it has time to spare.
#include "engine/run/DeferredDelete.h"

#include "engine/value/ClockUtil.h"
#include "engine/value/ObjectBase.h"

static_assert(kDeferredDeleteKinds == OBJECT_KIND_COUNT, "one deferred-deletion list per object kind");

void DeferredDelete_Push(int32_t kind, ZqrObjectBase* object) {
  if (object == nullptr) return;
  if (kind < 0 || kind >= kDeferredDeleteKinds) kind = kDeferredDeleteKinds - 1;
  ZqrObjectBase_SplicePooled(kind, object, object);
}

int64_t DeferredDelete_Run(int64_t budget) {
  if (budget <= 0) return 0;
  const int64_t start = Timing_Microseconds();
  int32_t deleted = 0;
  for (int32_t kind = 0; kind < kDeferredDeleteKinds; ++kind) {
    while (ZqrObjectBase* object = ZqrObjectBase_TakePooled(kind)) {
      delete object;
      if (++deleted % 8 == 0) {
        const int64_t spent = Timing_Microseconds() - start;
        if (spent >= budget) return 0;
      }
    }
  }
  const int64_t left = budget - (Timing_Microseconds() - start);
  return left > 0 ? left : 0;
}

int32_t DeferredDelete_Count() {
  int32_t n = 0;
  for (int32_t kind = 0; kind < kDeferredDeleteKinds; ++kind) n += ZqrObjectBase_PooledCount(kind);
  return n;
}

void DeferredDelete_FreeAll() { ZqrObjectBase_FreePooled(); }
