// Objects the collector found unreachable and released, waiting to be
// deleted while the frame has time to spare. The lists are the collector's
// per-kind free lists (ZqrObjectBase_NewPooled reuses the heads of kinds 0,
// 2 and 4 as plain objects, so only released plain objects belong there).
// Invariants: one list per object kind, newest first; a run deletes from the
// first list on and looks at the clock only after every eighth deletion, so
// a budget can be overrun by at most seven deletions; whatever a run leaves
// stays queued for the next.
#pragma once

#include <cstdint>

class ZqrObjectBase;

constexpr int32_t kDeferredDeleteKinds = 30;

// Queues a released object (kinds outside 0..29 use the last list).
void DeferredDelete_Push(int32_t kind, ZqrObjectBase* object);
// Deletes queued objects while the budget (microseconds) lasts; answers the
// unused budget (never below 0).
int64_t DeferredDelete_Run(int64_t budget);
int32_t DeferredDelete_Count();
// Shutdown: deletes everything queued.
void DeferredDelete_FreeAll();
