// Window building and its helper thread. Invariant: the helper holds a job
// (`job.build` set) from Start until it has left it, with the thread's `busy`
// set while it works outside the lock; `done` is set, with release, only for
// a job that was not dropped, after its last write to the build, so that the
// caller that reads it true sees the whole window.
#include "engine/value/RootWindow.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/value/HelperThread.h"

namespace {

// Buckets turned into a mask at a time while gathering.
constexpr uint32_t kGatherBlock = 32;
// Roots the helper orders between looks at whether its job was dropped.
constexpr size_t kOrderRun = 16384;

}  // namespace

// A set is mostly empty buckets in no pattern, where a test of each would
// cost a mispredicted branch a root: the buckets of a block are first turned
// into a mask of those holding a root, with no branch and no store, and only
// those are taken.
template <bool kShared>
uint32_t CRootWindowBuild::Gather(const CRememberedSet& set, uint32_t cursor, size_t roots, size_t buckets) {
  auto at = [&set](uint32_t i) { return kShared ? set.AtShared(i) : set.At(i); };
  const uint32_t capacity = set.Capacity();
  const uint32_t run = static_cast<uint32_t>(std::min<size_t>(buckets, kFeedGatherBuckets));
  const uint32_t last = capacity - cursor > run ? cursor + run : capacity;
  size_t n = gathered_.size();
  const size_t target = n + roots;
  gathered_.resize(n + (last - cursor));
  FeedEntry* out = gathered_.data();
  while (cursor < last && n < target) {
    const uint32_t size = last - cursor > kGatherBlock ? kGatherBlock : last - cursor;
    uint32_t held = 0;
    for (uint32_t i = 0; i < size; ++i) held |= static_cast<uint32_t>(at(cursor + i) != nullptr) << i;
    for (; held != 0; held &= held - 1) {
      const uint32_t bucket = cursor + static_cast<uint32_t>(__builtin_ctz(held));
      // Read again: a shared bucket may have been emptied since (then the
      // root is gone from the set, and from the window).
      ZqrObjectBase* o = at(bucket);
      if (kShared && o == nullptr) continue;
      out[n++] = {o, bucket};
      ++counts_[FeedRegion(o)];
    }
    cursor += size;
  }
  gathered_.resize(n);
  return cursor;
}

template uint32_t CRootWindowBuild::Gather<false>(const CRememberedSet&, uint32_t, size_t, size_t);
template uint32_t CRootWindowBuild::Gather<true>(const CRememberedSet&, uint32_t, size_t, size_t);

void CRootWindowBuild::BeginOrder() {
  uint32_t at = 0;
  for (uint32_t& c : counts_) {
    const uint32_t n = c;
    c = at;
    at += n;
  }
  ordered_.resize(gathered_.size());
  placed_ = 0;
}

bool CRootWindowBuild::Order(size_t count) {
  const size_t end = gathered_.size() - placed_ > count ? placed_ + count : gathered_.size();
  FeedEntry* ordered = ordered_.data();
  for (size_t i = placed_; i < end; ++i) {
    const FeedEntry& e = gathered_[i];
    ordered[counts_[FeedRegion(e.object)]++] = e;
  }
  placed_ = end;
  if (end < gathered_.size()) return false;
  gathered_.clear();
  std::memset(counts_, 0, sizeof counts_);
  return true;
}

void CRootWindowBuild::Clear() {
  gathered_.clear();
  ordered_.clear();
  std::memset(counts_, 0, sizeof counts_);
  placed_ = 0;
}

void CRootWindowBuild::Reserve(size_t roots) {
  // A run first makes room for every bucket it may read, and may end a
  // whole block's roots past the target.
  gathered_.reserve(roots + kFeedGatherBuckets);
  ordered_.reserve(roots + kGatherBlock);
}

namespace {

struct Job {
  CRootWindowBuild* build = nullptr;
  const CRememberedSet* set = nullptr;
  uint32_t cursor = 0;
  size_t roots = 0;
};

struct Built {
  bool whole;  // false: given up on the way
  uint32_t end;
};

struct Helper {
  Job job;
  bool held = false;  // takes no job unless it was given up
  std::atomic<bool> dropped{false};
  std::atomic<bool> done{false};
  uint32_t endCursor = 0;  // written before `done`
  CHelperThread thread;    // last: joined before the rest goes

  ~Helper() { dropped.store(true, std::memory_order_relaxed); }

  Built Build(const Job& j) {
    const uint32_t capacity = j.set->Capacity();
    uint32_t cursor = j.cursor;
    while (cursor < capacity && j.build->Gathered() < j.roots) {
      if (dropped.load(std::memory_order_relaxed)) return {false, 0};
      cursor = j.build->Gather<true>(*j.set, cursor, j.roots - j.build->Gathered(), kFeedGatherBuckets);
    }
    j.build->BeginOrder();
    while (!j.build->Order(kOrderRun)) {
      if (dropped.load(std::memory_order_relaxed)) return {false, 0};
    }
    return {true, cursor};
  }

  void Serve() {
    thread.Serve([this] { return job.build != nullptr && (!held || dropped.load(std::memory_order_relaxed)); },
                 [this] { return job; }, [this](const Job& j) { return Build(j); },
                 [this](const Job&, const Built& built) {
                   job = Job{};
                   if (built.whole && !dropped.load(std::memory_order_relaxed)) {
                     endCursor = built.end;
                     done.store(true, std::memory_order_release);
                   }
                 });
  }
};

Helper& TheHelper() {
  static Helper helper;
  return helper;
}

}  // namespace

bool RootWindow_Start(CRootWindowBuild* build, const CRememberedSet* set, uint32_t cursor, size_t roots) {
  Helper& h = TheHelper();
  const std::lock_guard<std::mutex> guard(h.thread.lock);
  if (h.job.build != nullptr || h.thread.busy) return false;
  if (!h.thread.EnsureRunning("Roots", &h)) return false;
  h.job = Job{build, set, cursor, roots};
  h.dropped.store(false, std::memory_order_relaxed);
  h.done.store(false, std::memory_order_relaxed);
  h.thread.wake.notify_one();
  return true;
}

bool RootWindow_Done(uint32_t* cursor) {
  Helper& h = TheHelper();
  if (!h.done.load(std::memory_order_acquire)) return false;
  h.done.store(false, std::memory_order_relaxed);
  *cursor = h.endCursor;
  return true;
}

void RootWindow_Drop() {
  Helper& h = TheHelper();
  // Under the lock: the helper tests `dropped` and sets `done` in one hold.
  const std::lock_guard<std::mutex> guard(h.thread.lock);
  h.dropped.store(true, std::memory_order_relaxed);
  h.done.store(false, std::memory_order_relaxed);
  h.thread.wake.notify_one();
}

bool RootWindow_Quiet() {
  Helper& h = TheHelper();
  const std::lock_guard<std::mutex> guard(h.thread.lock);
  return h.job.build == nullptr && !h.thread.busy;
}

void RootWindow_Quiesce() {
  Helper& h = TheHelper();
  std::unique_lock<std::mutex> guard(h.thread.lock);
  h.dropped.store(true, std::memory_order_relaxed);
  h.thread.wake.notify_one();
  h.thread.idle.wait(guard, [&h] { return h.job.build == nullptr && !h.thread.busy; });
  h.done.store(false, std::memory_order_relaxed);
}

void RootWindow_SetHeld(bool held) {
  Helper& h = TheHelper();
  const std::lock_guard<std::mutex> guard(h.thread.lock);
  h.held = held;
  h.thread.wake.notify_one();
}
