// The deferred-deletion lists. Each list is a vector whose back is its head,
// so a push and the deletion of the head are both constant time.
#include "engine/run/DeferredDelete.h"

#include <vector>

#include "engine/value/ClockUtil.h"
#include "engine/value/ObjectBase.h"

namespace {

std::vector<ZqrObjectBase*> g_deferredLists[kDeferredDeleteKinds];

}  // namespace

void DeferredDelete_Push(int32_t kind, ZqrObjectBase* object) {
  if (object == nullptr) return;
  if (kind < 0 || kind >= kDeferredDeleteKinds) kind = kDeferredDeleteKinds - 1;
  g_deferredLists[kind].push_back(object);
}

int64_t DeferredDelete_Run(int64_t budget) {
  if (budget <= 0) return 0;
  const int64_t start = Timing_Microseconds();
  int32_t deleted = 0;
  for (std::vector<ZqrObjectBase*>& list : g_deferredLists) {
    while (!list.empty()) {
      ZqrObjectBase* object = list.back();
      list.pop_back();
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
  size_t n = 0;
  for (const std::vector<ZqrObjectBase*>& list : g_deferredLists) n += list.size();
  return int32_t(n);
}

void DeferredDelete_FreeAll() {
  for (std::vector<ZqrObjectBase*>& list : g_deferredLists) {
    while (!list.empty()) {
      ZqrObjectBase* object = list.back();
      list.pop_back();
      delete object;
    }
    list.shrink_to_fit();
  }
}
