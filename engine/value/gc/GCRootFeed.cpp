// The roots of the remembered-set snapshot, fed to marking a window at a
// time in the order of the memory they lie in.
// Invariant: every entry of the snapshot is fed once, unless it is removed
// before its turn; a removed root is never read (its memory may hold
// another object by then); a window the helper thread makes is the
// helper's until RootWindow_Done gives it back.
#include "engine/value/GC.h"

#include <algorithm>
#include <utility>

#include "engine/value/ObjectBase.h"
#include "engine/value/RememberedSet.h"
#include "engine/value/RootWindow.h"

#include "engine/value/gc/GCInternal.h"

namespace gc {
namespace {

// Remembered-set roots fed at a time, and how many empty buckets or
// already-marked roots may pass between two readings of the clock.
constexpr uint32_t kSnapshotChunk = 64;
constexpr int64_t kSnapshotScanPerCheck = 1024;

// Whether the snapshot's root `object`, in bucket `bucket`, is still to be
// fed.
bool FeedPending(const ZqrObjectBase* object, uint32_t bucket);

}  // namespace
}  // namespace gc

bool GC_IsPendingRoot(const ZqrObjectBase* object) {
  if (object && object == GC_State.scanHolder) return true;
  if (!GC_State.snapshot || !object || GC_State.phase != gc::Phase::Marking) return false;
  const int64_t found = GC_State.snapshot->FindHeld(object);
  return found >= 0 && gc::FeedPending(object, static_cast<uint32_t>(found));
}

namespace gc {
namespace {

// The roots of the remembered-set snapshot, forced. A root is mostly a young
// struct that an old one once stored, and the set's order is its hash's,
// which scatters consecutive roots over the whole heap. So the roots are
// marked a window at a time, in order of the 2 MiB stretch of memory they
// lie in, each near the last: measured at 10^6 live structs, a root then
// costs a fifth to a quarter less to mark. (How the windows are made is
// below.)
// A root removed from the snapshot once gathered is passed over (and never
// read: it may be gone). A plain struct that MarkableInPlace accepts is
// marked as its forced entry would be (what it holds is queued), and counts
// one unit of the step's work like that entry; any other root is queued.
// Its first 64 bytes are fetched kFeedAhead entries before it is reached,
// and kFeedReachAhead entries before, its header having arrived, its bitmap
// word. A chunk that leaves something queued returns so that the list is
// marked first; a run of entries or buckets that marks nothing reads the
// clock as the mark loop would.
constexpr uint32_t kFeedAhead = 32;
constexpr uint32_t kFeedReachAhead = 8;
constexpr uint32_t kFeedWindow = 131072;

// Windows of at least this many roots are made on the helper thread (see
// RootWindow.h): marking the window before takes long enough (a quarter of
// a millisecond and more) for the helper to wake and finish first, and the
// collector's steps are spared a third of what a root costs them.
constexpr size_t kFeedAwayRoots = 16384;

}  // namespace
}  // namespace gc

namespace gc {

// While a window is marked, the next is made: on the helper, or else on the
// collector a run after each chunk: its roots are gathered in bucket order
// (a bounded run of buckets, with no clock reading) until it holds twice as
// many (at most kFeedWindow), then they are put in region order, and it
// waits for its turn. What is left of that work is shared out evenly over
// the chunks the window being marked has left, with a quarter to spare: done
// in fixed large runs, it fell on the first steps of each window, which took
// twice as long as the others (1.5 to 2 ms of a 3 ms step at 10^6 live
// structs).
void ClearFeedWindow() {
  RootWindow_Quiesce();
  GC_State.feedWindow.clear();
  GC_State.feedNext = 0;
  for (CRootWindowBuild& build : GC_State.feedBuilds) build.Clear();
  GC_State.feedBuild = &GC_State.feedBuilds[0];
  GC_State.feedStage = FeedStage::Gathering;
  GC_State.feedWindowFrom = GC_State.feedNextFrom = 0;
}

}  // namespace gc

namespace gc {
namespace {

bool FeedPending(const ZqrObjectBase* object, uint32_t bucket) {
  if (bucket >= GC_State.feedNextFrom) return true;
  if (bucket < GC_State.feedWindowFrom) return false;
  // The window's order is by region, then bucket (the counting sort keeps
  // the gathered order within a region).
  auto before = [](const FeedEntry& e, std::pair<uint32_t, uint32_t> key) {
    return std::make_pair(FeedRegion(e.object), e.bucket) < key;
  };
  const auto found = std::lower_bound(GC_State.feedWindow.begin(), GC_State.feedWindow.end(),
                                      std::make_pair(FeedRegion(object), bucket), before);
  return found != GC_State.feedWindow.end() && found->bucket == bucket &&
         static_cast<size_t>(found - GC_State.feedWindow.begin()) >= GC_State.feedNext;
}

// Gathers roots from the snapshot's next buckets into the next window until
// it has `roots` more or `buckets` buckets were read.
void GatherFeedRoots(const CRememberedSet& snapshot, size_t roots, size_t buckets) {
  GC_State.snapshotCursor = GC_State.feedBuild->Gather<false>(snapshot, GC_State.snapshotCursor, roots, buckets);
}

void BeginFeedOrder() {
  GC_State.feedBuild->BeginOrder();
  GC_State.feedStage = FeedStage::Ordering;
}

// Puts up to `count` more gathered entries in their place.
void OrderFeedRoots(size_t count) {
  if (GC_State.feedBuild->Order(count)) GC_State.feedStage = FeedStage::Ordered;
}

// The window the helper was making, when it is ready; else the helper is
// left with it and the collector goes on in its other build, from where the
// helper began.
void CollectAwayWindow() {
  uint32_t cursor = 0;
  if (RootWindow_Done(&cursor)) {
    GC_State.snapshotCursor = cursor;
    GC_State.feedStage = FeedStage::Ordered;
    return;
  }
  RootWindow_Drop();
  GC_State.feedBuild =
      GC_State.feedBuild == &GC_State.feedBuilds[0] ? &GC_State.feedBuilds[1] : &GC_State.feedBuilds[0];
  GC_State.feedBuild->Clear();
  GC_State.feedStage = FeedStage::Gathering;
}

// Moves the next window up, finishing what it still lacks.
void NextFeedWindow() {
  if (GC_State.feedStage == FeedStage::Gathering) BeginFeedOrder();
  if (GC_State.feedStage == FeedStage::Ordering) OrderFeedRoots(SIZE_MAX);
  std::swap(GC_State.feedWindow, GC_State.feedBuild->Ordered());
  GC_State.feedBuild->Ordered().clear();
  GC_State.feedNext = 0;
  GC_State.feedStage = FeedStage::Gathering;
  GC_State.feedWindowFrom = GC_State.feedNextFrom;
  GC_State.feedNextFrom = GC_State.snapshotCursor;
}

// After a chunk, with `next` the window's next entry: a large next window is
// handed to the helper; else a run of gathering, or of ordering once the
// next window has twice the roots of this one (at most kFeedWindow) or the
// buckets are done. A run is the work left over the chunks left, and a
// quarter more, counted in buckets read: a root still to gather costs the
// snapshot's buckets per root (a sparse set is mostly empty buckets to
// pass), one to put in order kFeedOrderCost.
constexpr size_t kFeedOrderCost = 4;

void PrepareFeedWindow(const CRememberedSet& snapshot, size_t next) {
  if (GC_State.feedStage == FeedStage::Ordered || GC_State.feedStage == FeedStage::Away) return;
  const size_t target = std::clamp<size_t>(2 * GC_State.feedWindow.size(), kSnapshotChunk, kFeedWindow);
  const size_t gathered = GC_State.feedBuild->Gathered();
  if (GC_State.feedStage == FeedStage::Gathering && gathered == 0 && target >= kFeedAwayRoots &&
      GC_State.snapshotCursor < snapshot.Capacity()) {
    // Room first: the helper allocates nothing.
    GC_State.feedBuild->Reserve(target);
    if (RootWindow_Start(GC_State.feedBuild, &snapshot, GC_State.snapshotCursor, target)) {
      GC_State.feedStage = FeedStage::Away;
      return;
    }
  }
  const size_t perRoot = snapshot.Capacity() / std::max<uint32_t>(snapshot.Count(), 1) + 1;
  const size_t toGather = GC_State.feedStage == FeedStage::Gathering && target > gathered ? target - gathered : 0;
  const size_t toOrder = GC_State.feedStage == FeedStage::Ordering ? GC_State.feedBuild->LeftToOrder() : target;
  const size_t left = toGather * perRoot + toOrder * kFeedOrderCost;
  const size_t chunksLeft = (GC_State.feedWindow.size() - next) / kSnapshotChunk + 1;
  const size_t run = std::max<size_t>(kSnapshotChunk * kFeedOrderCost, (left + left / 4) / chunksLeft + 1);
  if (GC_State.feedStage == FeedStage::Ordering) {
    OrderFeedRoots(run / kFeedOrderCost);
    return;
  }
  if (toGather > 0) GatherFeedRoots(snapshot, toGather, run);
  if (GC_State.feedBuild->Gathered() >= target || GC_State.snapshotCursor >= snapshot.Capacity()) BeginFeedOrder();
}

// A walk over the snapshot's roots counts what it marks, settling with the
// globals when it ends, and pushes a prototype once.
struct CRootInPlaceCount : CPrototypeMemo {
  int32_t marked = 0;
  [[gnu::always_inline]] void Count() { ++marked; }
};

// A window's root that was removed from the snapshot after it was gathered.
// (A removed root's memory may hold a new object by now, but never one of
// the snapshot's: those all lived when it was taken.)
[[gnu::always_inline]] inline bool RemovedRoot(const ZqrObjectBase* o) {
  return GC_State.snapshotRemoved != nullptr && GC_State.snapshotRemoved->Contains(o);
}

}  // namespace
}  // namespace gc

namespace gc {

Feed FeedSnapshot(uint32_t* bitmap, int32_t words, int64_t* processed, bool timed, int32_t minimum) {
  if (!GC_State.snapshot) return Feed::Exhausted;
  // The walk's state stays in locals: the stores marking makes would
  // otherwise make the compiler read the globals again after each.
  const CRememberedSet& snapshot = *GC_State.snapshot;
  const CMarkContext context;
  CRootInPlaceCount count;
  size_t next = GC_State.feedNext;
  int64_t work = *processed;
  auto finish = [&](Feed fed) {
    GC_State.feedNext = next;
    *processed = work;
    GC_State.touched += count.marked;
    return fed;
  };
  // Entries or buckets passed without marking: the clock is read each
  // kSnapshotScanPerCheck of them.
  auto passedDeadline = [&](uint32_t passed) {
    const int64_t scanned = GC_State.snapshotScanned;
    GC_State.snapshotScanned += passed;
    return timed && work >= minimum &&
           scanned / kSnapshotScanPerCheck != GC_State.snapshotScanned / kSnapshotScanPerCheck &&
           NowMicros() > GC_State.deadline;
  };
  for (;;) {
    if (next == GC_State.feedWindow.size()) {
      if (GC_State.feedStage == FeedStage::Away) CollectAwayWindow();
      if (GC_State.feedStage == FeedStage::Gathering && GC_State.feedBuild->Gathered() == 0) {
        const uint32_t from = GC_State.snapshotCursor;
        if (from >= snapshot.Capacity()) return finish(Feed::Exhausted);
        GatherFeedRoots(snapshot, kSnapshotChunk, kFeedGatherBuckets);
        if (GC_State.feedBuild->Gathered() == 0) {
          if (passedDeadline(GC_State.snapshotCursor - from)) return finish(Feed::OutOfTime);
          continue;
        }
      }
      NextFeedWindow();
      next = 0;
      continue;
    }
    const FeedEntry* window = GC_State.feedWindow.data();
    const size_t size = GC_State.feedWindow.size();
    const size_t queued = GC_State.markList.size();
    const size_t end = size - next > kSnapshotChunk ? next + kSnapshotChunk : size;
    for (; next < end; ++next) {
      if (next + kFeedAhead < size) PrefetchHeaderLine(window[next + kFeedAhead].object);
      if (next + kFeedReachAhead < size) {
        // Read only while it is still a root: a removed one may be gone.
        const ZqrObjectBase* ahead = window[next + kFeedReachAhead].object;
        if (!RemovedRoot(ahead)) {
          PrefetchBitmapWord(ahead, bitmap, words);
          PrefetchStartUnlessPlain(ahead);
        }
      }
      ZqrObjectBase* o = window[next].object;
      if (RemovedRoot(o)) continue;
      if (context.capture || (o->m_flags & OBJECT_FLAG_MARK_QUEUED) || o->m_markStamp >= context.collection ||
          !MarkableInPlace(o)) {
        PushObject(o, true, context);
        continue;
      }
      MarkStructInPlace(o, bitmap, words, context, count);
      const int64_t before = work++;
      if (timed && work >= minimum && work / kTimeCheckInterval != before / kTimeCheckInterval &&
          NowMicros() > GC_State.deadline) {
        ++next;
        return finish(Feed::OutOfTime);
      }
    }
    PrepareFeedWindow(snapshot, next);
    if (GC_State.markList.size() > queued) return finish(Feed::Queued);
    if (passedDeadline(kSnapshotChunk)) return finish(Feed::OutOfTime);
  }
}

}  // namespace gc
