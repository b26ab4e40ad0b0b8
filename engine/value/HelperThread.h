// A named thread that does its owner's work a piece at a time, off the
// collector's steps. Invariant: a piece is claimed and ended under `lock`,
// and done with the lock released while `busy` is set, so that an owner
// holding the lock and seeing `busy` clear knows the thread touches nothing
// of the work until it claims the next piece; `idle` is notified after each
// piece. The thread is joined when this object is destroyed (declare it
// last in its owner, so that what the work reads outlives it).
#pragma once

#include <condition_variable>
#include <mutex>

#include "engine/platform/Thread.h"

class CHelperThread {
 public:
  std::mutex lock;
  std::condition_variable wake;  // work to do, or stop
  std::condition_variable idle;  // a piece ended
  bool busy = false;

  CHelperThread() = default;
  CHelperThread(const CHelperThread&) = delete;
  CHelperThread& operator=(const CHelperThread&) = delete;
  ~CHelperThread() {
    {
      const std::lock_guard<std::mutex> guard(lock);
      stop_ = true;
    }
    wake.notify_one();
    thread_.Join();
  }

  // Under the lock: starts the thread, running serve(owner), unless it runs
  // already; false when it cannot run.
  template <class Owner>
  bool EnsureRunning(const char* name, Owner* owner) {
    if (thread_.Joinable()) return true;
    return thread_.Start(
        name, [](void* o) { static_cast<Owner*>(o)->Serve(); }, owner);
  }

  // The thread's loop: waits until ready() (under the lock) or stop; then
  // piece = claim() under the lock, outcome = work(piece) without it, and
  // end(piece, outcome) under it again.
  template <class Ready, class Claim, class Work, class End>
  void Serve(Ready ready, Claim claim, Work work, End end) {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      wake.wait(guard, [&] { return stop_ || ready(); });
      if (stop_) return;
      const auto piece = claim();
      busy = true;
      guard.unlock();
      const auto outcome = work(piece);
      guard.lock();
      busy = false;
      end(piece, outcome);
      idle.notify_all();
    }
  }

 private:
  bool stop_ = false;
  CPlatformThread thread_;
};
