// The helper behind BackgroundClear.h. Invariant: `block` is set only while
// a request is open; the helper clears [cleared, claimed) with the lock
// released and `busy` set, and takes a new stretch only below `bytes`, so
// that Finish, which waits for `busy` to drop under the lock and then closes
// the request, never returns while the helper is writing, and TakeBack,
// which lowers `bytes` to `claimed`, leaves it only the stretch in hand.
#include "engine/value/BackgroundClear.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/value/HelperThread.h"

namespace {

// A huge page: a stretch's first write is then one fault.
constexpr size_t kStretchBytes = size_t{2} << 20;

struct Stretch {
  unsigned char* at;
  size_t bytes;
};

struct Helper {
  unsigned char* block = nullptr;
  size_t bytes = 0;
  size_t cleared = 0;
  size_t claimed = 0;  // the end of the stretch in hand while busy
  std::atomic<bool> done{false};
  CHelperThread thread;  // last: joined before the rest goes

  void Serve() {
    thread.Serve([this] { return block != nullptr && cleared < bytes; },
                 [this] {
                   const Stretch stretch{block + cleared, std::min(kStretchBytes, bytes - cleared)};
                   claimed = cleared + stretch.bytes;
                   return stretch;
                 },
                 [](const Stretch& stretch) {
                   std::memset(stretch.at, 0, stretch.bytes);
                   return true;
                 },
                 [this](const Stretch& stretch, bool) {
                   cleared += stretch.bytes;
                   // Release: the caller that sees it done sees the zeros.
                   if (cleared == bytes) done.store(true, std::memory_order_release);
                 });
  }
};

Helper& TheHelper() {
  static Helper helper;
  return helper;
}

}  // namespace

bool BackgroundClear_Start(void* block, size_t bytes) {
  Helper& h = TheHelper();
  // An open request is taken back first: the helper serves one block.
  BackgroundClear_Finish();
  const std::lock_guard<std::mutex> guard(h.thread.lock);
  if (!h.thread.EnsureRunning("Clear", &h)) return false;
  h.block = static_cast<unsigned char*>(block);
  h.bytes = bytes;
  h.cleared = 0;
  h.done.store(bytes == 0, std::memory_order_relaxed);
  h.thread.wake.notify_one();
  return true;
}

bool BackgroundClear_Done() { return TheHelper().done.load(std::memory_order_acquire); }

size_t BackgroundClear_TakeBack() {
  Helper& h = TheHelper();
  const std::lock_guard<std::mutex> guard(h.thread.lock);
  if (h.block == nullptr) return 0;
  h.bytes = h.thread.busy ? h.claimed : h.cleared;
  if (h.cleared == h.bytes) h.done.store(true, std::memory_order_release);
  return h.bytes;
}

size_t BackgroundClear_Finish() {
  Helper& h = TheHelper();
  std::unique_lock<std::mutex> guard(h.thread.lock);
  h.thread.idle.wait(guard, [&h] { return !h.thread.busy; });
  const size_t cleared = h.cleared;
  h.block = nullptr;
  h.bytes = 0;
  h.cleared = 0;
  return cleared;
}
