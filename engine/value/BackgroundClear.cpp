// The helper behind BackgroundClear.h. Invariant: `block` is set only while
// a request is open; the helper clears [cleared, claimed) with the lock
// released and `busy` set, and takes a new stretch only below `bytes`, so
// that Finish, which waits for `busy` to drop under the lock and then closes
// the request, never returns while the helper is writing, and TakeBack,
// which lowers `bytes` to `claimed`, leaves it only the stretch in hand.
#include "engine/value/BackgroundClear.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "engine/platform/Thread.h"

namespace {

// A huge page: a stretch's first write is then one fault.
constexpr size_t kStretchBytes = size_t{2} << 20;

struct Helper {
  std::mutex lock;
  std::condition_variable wake;  // a request opened, or stop
  std::condition_variable idle;  // a stretch ended
  unsigned char* block = nullptr;
  size_t bytes = 0;
  size_t cleared = 0;
  size_t claimed = 0;  // the end of the stretch in hand while busy
  bool busy = false;
  bool stop = false;
  std::atomic<bool> done{false};
  CPlatformThread thread;

  ~Helper() {
    {
      const std::lock_guard<std::mutex> guard(lock);
      stop = true;
    }
    wake.notify_one();
    thread.Join();
  }

  void Run() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      wake.wait(guard, [this] { return stop || (block != nullptr && cleared < bytes); });
      if (stop) return;
      unsigned char* at = block + cleared;
      const size_t n = std::min(kStretchBytes, bytes - cleared);
      claimed = cleared + n;
      busy = true;
      guard.unlock();
      std::memset(at, 0, n);
      guard.lock();
      busy = false;
      cleared += n;
      // Release: the caller that sees it done sees the zeros.
      if (cleared == bytes) done.store(true, std::memory_order_release);
      idle.notify_all();
    }
  }
};

void RunHelper(void* helper) { static_cast<Helper*>(helper)->Run(); }

Helper& TheHelper() {
  static Helper helper;
  return helper;
}

}  // namespace

bool BackgroundClear_Start(void* block, size_t bytes) {
  Helper& h = TheHelper();
  // An open request is taken back first: the helper serves one block.
  BackgroundClear_Finish();
  const std::lock_guard<std::mutex> guard(h.lock);
  if (!h.thread.Joinable() && !h.thread.Start("Clear", RunHelper, &h)) return false;
  h.block = static_cast<unsigned char*>(block);
  h.bytes = bytes;
  h.cleared = 0;
  h.done.store(bytes == 0, std::memory_order_relaxed);
  h.wake.notify_one();
  return true;
}

bool BackgroundClear_Done() { return TheHelper().done.load(std::memory_order_acquire); }

size_t BackgroundClear_TakeBack() {
  Helper& h = TheHelper();
  const std::lock_guard<std::mutex> guard(h.lock);
  if (h.block == nullptr) return 0;
  h.bytes = h.busy ? h.claimed : h.cleared;
  if (h.cleared == h.bytes) h.done.store(true, std::memory_order_release);
  return h.bytes;
}

size_t BackgroundClear_Finish() {
  Helper& h = TheHelper();
  std::unique_lock<std::mutex> guard(h.lock);
  h.idle.wait(guard, [&h] { return !h.busy; });
  const size_t cleared = h.cleared;
  h.block = nullptr;
  h.bytes = 0;
  h.cleared = 0;
  return cleared;
}
