// A started thread carries its (cut) name from its first instruction, is
// joined by its owner at the latest, and the main-thread marker follows
// whoever recorded it last.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/platform/Thread.h"

namespace thread_test {

namespace {

// Zeroed, so a failed name read leaves an empty string that matches no expected name; 64 bytes
// leave room beyond the 15 a Linux thread name can hold.
struct NameProbe {
  char seen[64] = {};
};

// Runs as the thread's body and asks for its own name, so the name must be set before the body
// starts.
void ReadOwnName(void* data) {
  NameProbe* probe = static_cast<NameProbe*>(data);
  pthread_getname_np(pthread_self(), probe->seen, sizeof probe->seen);
}

}  // namespace

// "JobWorkerNumber12345" has 20 bytes and keeps 15; fourteen letters plus the two-byte "é" make
// 16, so only the 14 letters stay.
TEST(PlatformThread, NameIsVisibleAndCutToFifteenBytes) {
  struct Case { const char* name; const char* expect; };
  const Case cases[] = {
      {"GC Thread", "GC Thread"},
      {"exactly15bytes!", "exactly15bytes!"},
      {"JobWorkerNumber12345", "JobWorkerNumber"},
      // "é" would straddle byte 15; the cut backs off before it.
      {"abcdefghijklmn\xC3\xA9xyz", "abcdefghijklmn"},
  };
  for (const Case& c : cases) {
    NameProbe probe;
    CPlatformThread thread;
    ASSERT_TRUE(thread.Start(c.name, ReadOwnName, &probe)) << c.name;
    // The thread writes into probe on this stack, so the join must come before the read.
    thread.Join();
    EXPECT_STREQ(probe.seen, c.expect);
  }
}

TEST(PlatformThread, RefusesMisuseAndJoinsOnDestruction) {
  CPlatformThread idle;
  EXPECT_FALSE(idle.Joinable());
  idle.Join();  // nothing started: nothing to wait for
  EXPECT_FALSE(idle.Start("nothing", nullptr, nullptr));

  // Both flags and shared are declared outside the inner scope because the thread uses them until
  // its destructor has joined it.
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  struct Shared { std::atomic<bool>* release; std::atomic<bool>* finished; } shared{&release, &finished};
  auto body = [](void* data) {
    Shared* s = static_cast<Shared*>(data);
    while (!s->release->load()) std::this_thread::yield();
    s->finished->store(true);
  };
  {
    CPlatformThread thread;
    ASSERT_TRUE(thread.Start("worker", body, &shared));
    EXPECT_TRUE(thread.Joinable());
    // The body still spins on release here, so the second Start surely meets an unfinished thread.
    EXPECT_FALSE(thread.Start("again", body, &shared)) << "a running thread was replaced";
    // Must precede the scope's end, or the join in the destructor would wait forever.
    release = true;
  }
  EXPECT_TRUE(finished.load()) << "destruction did not wait for the thread";
}

TEST(PlatformThread, MainThreadMarker) {
  EXPECT_TRUE(Platform_IsMainThread()) << "tests run on the thread that started the process";

  struct Seen { bool beforeRecording; bool afterRecording; } seen{};
  CPlatformThread worker;
  ASSERT_TRUE(worker.Start("marker", [](void* data) {
    Seen* s = static_cast<Seen*>(data);
    s->beforeRecording = Platform_IsMainThread();
    Platform_RecordMainThread();
    s->afterRecording = Platform_IsMainThread();
  }, &seen));
  worker.Join();
  EXPECT_FALSE(seen.beforeRecording);
  EXPECT_TRUE(seen.afterRecording);
  EXPECT_FALSE(Platform_IsMainThread());

  // Takes the marker back from the worker, so later tests in this process find it on their own
  // thread.
  Platform_RecordMainThread();
  EXPECT_TRUE(Platform_IsMainThread());
}

}  // namespace thread_test
