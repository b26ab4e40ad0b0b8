// Windows of remembered-set roots, made so that marking them goes through
// memory in order: roots gathered from a set's buckets in bucket order, then
// put in order of the 2 MiB stretch of memory they lie in (a counting sort).
// A window is made on the collector's thread a run at a time, or whole on a
// helper thread while the collector marks the one before. Invariant: the
// helper reads only a set's bucket words and never the objects they name,
// writes only the build it was handed, and reads the set and writes the build
// only between RootWindow_Start and the moment RootWindow_Done first gives
// true or RootWindow_Quiet does; in that time the owner of the set changes
// it only by EmptyAt, and leaves the build alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/value/CollectorList.h"
#include "engine/value/RememberedSet.h"

class ZqrObjectBase;

// A root of a window, with its bucket (by which the collector tells whether
// a root is still to come). The root may be removed from the set before its
// turn: the collector notes removals, and passes such a root over unread.
struct FeedEntry {
  ZqrObjectBase* object;
  uint32_t bucket;
};

constexpr uint32_t kFeedRegionShift = 21;
constexpr uint32_t kFeedRegions = 1024;
// Buckets a gathering run reads at most.
constexpr uint32_t kFeedGatherBuckets = 4096;

// The stretch of memory an object lies in, of kFeedRegions taken round.
[[gnu::always_inline]] inline uint32_t FeedRegion(const ZqrObjectBase* o) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o) >> kFeedRegionShift) & (kFeedRegions - 1);
}

// One window in the making: gathered, then ordered.
class CRootWindowBuild {
 public:
  // Gathers roots from the set's buckets from `cursor` on until the build
  // has `roots` more (or up to 31 beyond) or `buckets` buckets (at most
  // kFeedGatherBuckets) were read; gives the bucket after the last one read.
  // Shared: the set's owner may be emptying entries on another thread.
  template <bool kShared>
  uint32_t Gather(const CRememberedSet& set, uint32_t cursor, size_t roots, size_t buckets);
  // Ends the gathering: the places of the regions are fixed.
  void BeginOrder();
  // Puts up to `count` more gathered roots in order; true once all are.
  bool Order(size_t count);
  // Forgets both lists, keeping their blocks.
  void Clear();
  // Room for a window of `roots` gathered in runs, so that building it
  // allocates nothing.
  void Reserve(size_t roots);

  size_t Gathered() const { return gathered_.size(); }
  size_t LeftToOrder() const { return gathered_.size() - placed_; }
  // The ordered window, once Order gave true.
  CollectorList<FeedEntry>& Ordered() { return ordered_; }

 private:
  CollectorList<FeedEntry> gathered_;
  CollectorList<FeedEntry> ordered_;
  // Per region: gathered roots; while ordering, the next place.
  uint32_t counts_[kFeedRegions] = {};
  size_t placed_ = 0;
};

// Makes `build`'s window on the helper thread: gathers from bucket `cursor`
// of `set` until it has `roots` roots or the buckets end, then orders them.
// False (nothing started) when the helper still has a window in hand or no
// helper thread can run.
bool RootWindow_Start(CRootWindowBuild* build, const CRememberedSet* set, uint32_t cursor, size_t roots);
// True once the window started last is ordered, with `*cursor` the bucket
// after the last one it read: the build is the caller's again. Never waits.
bool RootWindow_Done(uint32_t* cursor);
// Gives the window started last up without waiting: the helper leaves it at
// its next run. Until RootWindow_Quiet, the build is still the helper's.
void RootWindow_Drop();
// True when the helper has no window in hand.
bool RootWindow_Quiet();
// Gives up any window and waits until the helper has left it.
void RootWindow_Quiesce();
// Test hook: while held, the helper takes no window (one given up it
// leaves at once), so that the collector makes every window itself.
void RootWindow_SetHeld(bool held);
