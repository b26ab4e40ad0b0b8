// The job manager: worker counts, the choice of a worker, the job ring's
// growth and order, task tokens and their errors, the main worker's budget,
// idle workers ending and restarting, and a many-producer stress run that
// must finish every job (a lost wake-up or a stranded job would hang it).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/platform/Backend.h"
#include "engine/platform/Clock.h"
#include "engine/platform/ThreadRecord.h"
#include "engine/run/JobManager.h"
#include "tests/support/error_text.h"

namespace jobs_test {

namespace {

// Polls the condition every 200 microseconds and gives up after the given seconds. The deadline
// uses the real steady clock, so it still ends a test that has replaced the engine's clock with a
// virtual one. The condition may also do work, as where it runs main worker jobs.
bool WaitFor(const std::function<bool()>& done, int seconds = 20) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Records the order jobs ran in.
struct Log {
  // Jobs may log from worker threads while the test reads, so both methods take the lock, and Get
  // hands out a copy that later jobs cannot change.
  std::mutex mutex;
  std::vector<int> order;
  void Add(int n) {
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back(n);
  }
  std::vector<int> Get() {
    std::lock_guard<std::mutex> lock(mutex);
    return order;
  }
};

// The argument of a Record job. The queue holds just a pointer to it, so an entry must stay in
// place until its job has run.
struct Entry {
  Log* log;
  int n;
};

void Record(void* argument) {
  Entry* e = static_cast<Entry*>(argument);
  e->log->Add(e->n);
}

// Does no work; it is queued with a held token merely to take up room in a worker's ring.
void Nothing(void*) {}

// The counter is atomic because several workers may add to it at once.
void Count(void* argument) { static_cast<std::atomic<int>*>(argument)->fetch_add(1); }

}  // namespace

TEST(Jobs, WorkerCountLeavesTwoHardwareThreads) {
  // Two threads are left free but at least one worker remains: 12 gives 10, while 3, 2 and 1 all
  // give 1. A count of 0 is covered because the standard library may report that when it does not
  // know.
  const int64_t table[][2] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {12, 10}, {64, 62}};
  for (const auto& row : table) EXPECT_EQ(JobManager_WorkerCountFor(row[0]), row[1]) << row[0];
}

TEST(Jobs, HeadlessInitHasOnlyTheMainWorker) {
  if (Platform_Backend() != PlatformBackend::Headless) GTEST_SKIP() << "needs ENGINE_BACKEND=headless";
  JobManager manager;
  manager.Init();
  EXPECT_EQ(manager.WorkerCount(), 0);
  Log log;
  Entry a{&log, 1};
  // The last argument does not ask for the main worker, yet the job lands there, as there is no
  // other worker to take it.
  EXPECT_GE(manager.PushJob(&Record, &a, -1, nullptr, 0, false), 0);
  EXPECT_EQ(manager.MainWorker()->Queued(), 1);
  // A null function is refused with -1 and never queued.
  EXPECT_EQ(manager.PushJob(nullptr, &a, -1, nullptr, 0, false), -1);
  manager.RunMainWorkerJobs(1000);
  EXPECT_EQ(log.Get(), std::vector<int>({1}));
}

TEST(Jobs, ChoiceTakesAnIdleEmptyWorkerElseTheFewestJobs) {
  JobManager manager;
  manager.Init(5);
  const int32_t held = manager.NewTaskToken();
  // Blocked jobs stay queued, giving each worker a known load.
  auto load = [&](int worker, int jobs) {
    // Queues on the worker directly, bypassing the choice under test. Each job waits on the held
    // token, so it cannot run and change the load before the checks.
    for (int i = 0; i < jobs; ++i) manager.Worker(worker)->QueueJob(&Nothing, nullptr, -1, &held, 1);
  };
  load(0, 2);
  load(1, 1);
  load(3, 1);
  load(4, 3);
  // The loads are now 2, 1, 0, 1 and 3, so worker 2 has the fewest. After one more job on it,
  // workers 1, 2 and 3 tie at one.
  EXPECT_EQ(manager.ChooseWorker(false), manager.Worker(2)) << "fewest queued (none)";
  EXPECT_EQ(manager.ChooseWorker(true), manager.MainWorker());
  load(2, 1);
  EXPECT_EQ(manager.ChooseWorker(false), manager.Worker(1)) << "first of the tied";

  // Worker 3 runs its job once the token goes and then idles with an empty ring.
  manager.ReleaseTaskToken(held);
  // The workers empty their rings on their own threads, so the next choice is certain only once
  // all five are seen idle with nothing queued.
  ASSERT_TRUE(WaitFor([&] {
    for (int i = 0; i < 5; ++i) {
      if (manager.Worker(i)->Queued() != 0 || manager.Worker(i)->State() != JOB_WORKER_IDLE) return false;
    }
    return true;
  }));
  EXPECT_EQ(manager.ChooseWorker(false), manager.Worker(0));
  const int32_t again = manager.NewTaskToken();
  // Worker 0 has a blocked job in its ring and no longer counts as empty, so the choice passes to
  // worker 1.
  manager.Worker(0)->QueueJob(&Nothing, nullptr, -1, &again, 1);
  EXPECT_EQ(manager.ChooseWorker(false), manager.Worker(1)) << "the first idle worker with an empty ring";
  manager.ReleaseTaskToken(again);
}

TEST(Jobs, ManyWorkersAreProbedEightTimesAtRandom) {
  JobManager manager;
  manager.Init(12);
  // Static, so that the lambda below can use the counter and the sequence without capturing them.
  // Statics keep their values if the test is repeated in one process, hence the reset before use.
  static int calls;
  static const int sequence[] = {5, 17, 3, 9, 40, 2, 7, 11, 1, 1};
  calls = 0;
  manager.probeRandom = [] { return sequence[calls++]; };
  EXPECT_EQ(manager.ChooseWorker(false), manager.Worker(5)) << "all empty and without a thread: the first probed";
  // All eight probes are drawn even though the first one already found an empty worker.
  EXPECT_EQ(calls, 8);

  const int32_t held = manager.NewTaskToken();
  manager.Worker(5)->QueueJob(&Nothing, nullptr, -1, &held, 1);
  calls = 0;
  // The values are taken modulo 12, so 5 and 17 both mean worker 5, which now has one job queued.
  // The third value, 3, is the first to reach a worker with none.
  EXPECT_EQ(manager.ChooseWorker(false), manager.Worker(3)) << "probes 5, 5 again, then 3 with none queued";
  EXPECT_EQ(calls, 8);
  manager.ReleaseTaskToken(held);
}

TEST(Jobs, RingGrowsBeforeItFillsAndKeepsOrderWhenWrapped) {
  // With five jobs consumed first, the head no longer stands at the start of the ring. The next
  // seven then wrap past its end, and growing has to copy them in queue order, not in storage
  // order.
  for (int consumed : {0, 5}) {
    JobManager manager;
    manager.Init(0);
    JobWorker* main = manager.MainWorker();
    Log log;
    std::vector<Entry> entries;
    // Queued jobs point into this vector, so it must not reallocate. At most 5 + 7 + 1 = 13
    // entries are added, well within 32.
    entries.reserve(32);
    for (int i = 0; i < consumed; ++i) {
      entries.push_back({&log, -1});
      main->QueueJob(&Record, &entries.back(), -1, nullptr, 0);
      main->RunOneJob();
    }
    for (int i = 0; i < 7; ++i) {
      entries.push_back({&log, i});
      main->QueueJob(&Record, &entries.back(), -1, nullptr, 0);
    }
    EXPECT_EQ(main->Capacity(), 8) << "seven fit in eight";
    // The eighth job would fill the ring, so it doubles to 16 first and one slot stays free.
    entries.push_back({&log, 7});
    main->QueueJob(&Record, &entries.back(), -1, nullptr, 0);
    EXPECT_EQ(main->Capacity(), 16) << "consumed " << consumed;
    while (main->RunOneJob()) {
    }
    std::vector<int> ran = log.Get();
    // Drops the -1 records of the jobs used to move the head, leaving just the eight under test.
    ran.erase(ran.begin(), ran.begin() + consumed);
    EXPECT_EQ(ran, std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7})) << "consumed " << consumed;
  }
}

TEST(Jobs, ADependentHeadJobBlocksNoLaterJob) {
  JobManager manager;
  manager.Init(0);
  JobWorker* main = manager.MainWorker();
  const int32_t token = manager.NewTaskToken();
  Log log;
  Entry a{&log, 1}, b{&log, 2}, c{&log, 3};
  // QueueJob returns a signed number, while QueuedIds fills unsigned ones, hence the casts.
  const uint64_t idA = static_cast<uint64_t>(main->QueueJob(&Record, &a, -1, &token, 1));
  main->QueueJob(&Record, &b, -1, nullptr, 0);
  const uint64_t idC = static_cast<uint64_t>(main->QueueJob(&Record, &c, -1, nullptr, 0));
  // Job a is at the head but blocked, so b runs from behind it. Moving a into the slot b left lets
  // the head advance by one and keeps a ahead of c.
  EXPECT_TRUE(main->RunOneJob());
  uint64_t ids[4];
  ASSERT_EQ(main->QueuedIds(ids, 4), 2);
  EXPECT_EQ(ids[0], idA) << "the head job moved into the taken slot";
  EXPECT_EQ(ids[1], idC);
  EXPECT_TRUE(main->RunOneJob());
  EXPECT_FALSE(main->RunOneJob()) << "only the blocked job is left";
  // Nothing else holds the token, so this release frees a, which runs last and gives the order 2,
  // 3, 1.
  manager.ReleaseTaskToken(token);
  EXPECT_TRUE(main->RunOneJob());
  EXPECT_EQ(log.Get(), std::vector<int>({2, 3, 1}));
}

TEST(Jobs, AJobWaitsForEveryHolderOfItsToken) {
  for (int workers : {0, 3}) {
    JobManager manager;
    manager.Init(workers);
    // A new token starts with one reference, held by its creator. The waiting job cannot run until
    // that reference and those of all holders are gone.
    const int32_t token = manager.NewTaskToken();
    std::atomic<int> holdersDone{0};
    // -1 means the waiting job has not run; afterwards it holds the number of holders that job
    // found finished.
    std::atomic<int> sawHolders{-1};
    struct Waiter {
      std::atomic<int>* done;
      std::atomic<int>* saw;
    } waiter{&holdersDone, &sawHolders};
    // The dependent job goes first so that it is offered a run before the holders.
    manager.PushJob(
        [](void* p) {
          Waiter* w = static_cast<Waiter*>(p);
          w->saw->store(w->done->load());
        },
        &waiter, -1, &token, 1, false);
    for (int i = 0; i < 3; ++i) manager.PushJob(&Count, &holdersDone, token, nullptr, 0, false);
    if (workers == 0) {
      // One reference for the creator and one for each of the three holders. This is checked only
      // without worker threads, since with them a holder may already have finished and let go.
      EXPECT_EQ(manager.TokenReferences(token), 4u);
    }
    // A budget of 0 runs at most one job per call, so ten rounds are enough for three holders and
    // still offer the waiting job further chances to run too early.
    for (int round = 0; round < 10; ++round) manager.RunMainWorkerJobs(0);
    // A holder's reference goes just after its function returns.
    ASSERT_TRUE(WaitFor([&] { return holdersDone.load() == 3 && manager.TokenReferences(token) == 1; }));
    EXPECT_EQ(sawHolders.load(), -1) << "ran while its creator still held the token";
    manager.ReleaseTaskToken(token);
    EXPECT_FALSE(manager.TokenExists(token));
    // With no workers the test thread has to run the freed job itself, so the condition does that
    // on every poll.
    ASSERT_TRUE(WaitFor([&] {
      manager.RunMainWorkerJobs(0);
      return sawHolders.load() != -1;
    }));
    EXPECT_EQ(sawHolders.load(), 3) << workers << " workers";
  }
}

TEST(Jobs, TokenMisuseRaisesItsErrors) {
  JobManager manager;
  manager.Init(0);
  EXPECT_EQ(MessageOf([&] { manager.PushJob(&Nothing, nullptr, 42, nullptr, 0, false); }),
            "JobManager::AcquireTaskToken() - token 42 doesn't exist\n");
  // The token is taken before the job enters the ring, so the error leaves nothing behind that
  // could run later.
  EXPECT_EQ(manager.MainWorker()->Queued(), 0) << "a refused job is not queued";
  EXPECT_EQ(MessageOf([&] { manager.ReleaseTaskToken(7); }),
            "JobManager::ReleaseTaskToken() - token 7 doesn't exist\n");
  const int32_t first = manager.NewTaskToken();
  const int32_t second = manager.NewTaskToken();
  EXPECT_EQ(second, first + 1);
  manager.ReleaseTaskToken(first);
  // The first release removed the last reference and with it the token, so a second one fails like
  // an unknown token, and the neighbouring token is untouched.
  EXPECT_EQ(MessageOf([&] { manager.ReleaseTaskToken(first); }),
            "JobManager::ReleaseTaskToken() - token " + std::to_string(first) + " doesn't exist\n");
  EXPECT_TRUE(manager.TokenExists(second));
}

TEST(Jobs, AThrowingJobStillReleasesItsToken) {
  JobManager manager;
  manager.Init(0);
  const int32_t token = manager.NewTaskToken();
  manager.PushJob([](void*) { Error_Raise("job failed"); }, nullptr, token, nullptr, 0, false);
  // Drops the creator's reference, leaving the job as the sole holder. The token can then go away
  // only if the job's reference is released while the error passes through.
  manager.ReleaseTaskToken(token);
  EXPECT_EQ(MessageOf([&] { manager.RunMainWorkerJobs(0); }), "job failed");
  EXPECT_FALSE(manager.TokenExists(token));
  // The worker must not go on naming the failed job as its current one.
  EXPECT_EQ(manager.MainWorker()->CurrentJob(), -1);
}

TEST(Jobs, MainWorkerBudget) {
  JobManager manager;
  manager.Init(0);
  std::atomic<int> ran{0};
  for (int i = 0; i < 3; ++i) manager.PushJob(&Count, &ran, -1, nullptr, 0, true);
  EXPECT_EQ(manager.RunMainWorkerJobs(0), 0);
  EXPECT_EQ(ran.load(), 1) << "budget 0 runs at most one job";

  // On a clock that never moves, a wait still ends: each queued job is tried once.
  CVirtualClock frozen;
  CClockOverride clock(&frozen);
  manager.SetMainWaitTriesQueuedOnly(true);
  const int32_t held = manager.NewTaskToken();
  // Two counting jobs are still queued, and this one is blocked behind them.
  manager.PushJob(&Count, &ran, -1, &held, 1, true);
  // The clock stands still, so no budget is used and all 5000 comes back. The two free jobs bring
  // the count to 3, and the blocked one is tried once and kept.
  EXPECT_EQ(manager.RunMainWorkerJobs(5000), 5000);
  EXPECT_EQ(ran.load(), 3);
  EXPECT_EQ(manager.MainWorker()->Queued(), 1);
  // Jobs queued by a job wait for the next wait.
  struct Requeue {
    JobManager* manager;
    std::atomic<int>* ran;
  } requeue{&manager, &ran};
  manager.PushJob(
      [](void* p) {
        Requeue* r = static_cast<Requeue*>(p);
        r->manager->PushJob(&Count, r->ran, -1, nullptr, 0, true);
      },
      &requeue, -1, nullptr, 0, true);
  manager.RunMainWorkerJobs(5000);
  EXPECT_EQ(manager.MainWorker()->Queued(), 2) << "the held job and the new one";

  // On real time, blocked jobs are retried until the budget is spent.
  CRealClock real;
  // Replaces the frozen clock from here on. Locals are destroyed in reverse order, so this
  // override ends before the one it was placed over.
  CClockOverride realClock(&real);
  manager.SetMainWaitTriesQueuedOnly(false);
  manager.RunMainWorkerJobs(0);  // runs the requeued job
  const auto start = std::chrono::steady_clock::now();
  // Only the blocked job is left, so the call keeps trying it until all 3000 microseconds are
  // spent and returns 0.
  EXPECT_EQ(manager.RunMainWorkerJobs(3000), 0);
  // The 100 microseconds of slack allow for the budget and this check reading different clocks.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(2900));
  manager.ReleaseTaskToken(held);
  manager.RunMainWorkerJobs(0);
  // One job ran in the first call, two on the frozen clock, then the requeued one and at last the
  // held one.
  EXPECT_EQ(ran.load(), 5);
}

TEST(Jobs, AnIdleWorkerEndsAfterTenSecondsAndAJobRestartsIt) {
  CVirtualClock clock;
  CClockOverride use(&clock);
  JobManager manager;
  manager.Init(1);
  JobWorker* worker = manager.Worker(0);
  // Init starts no thread; the first job pushed to the worker does.
  EXPECT_EQ(worker->State(), JOB_WORKER_NO_THREAD);
  std::atomic<int> ran{0};
  manager.PushJob(&Count, &ran, -1, nullptr, 0, false);
  EXPECT_TRUE(worker->HasThread());
  ASSERT_TRUE(WaitFor([&] { return ran.load() == 1 && worker->State() == JOB_WORKER_IDLE; }));

  // Brings the idle time to exactly the limit. The worker may end only once it is past it, so one
  // more microsecond below makes the difference.
  clock.SleepMicros(kJobWorkerIdleMicros);
  worker->Wake();
  // A real pause, which gives the woken thread time to end too early if the limit were tested
  // wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(worker->State(), JOB_WORKER_IDLE) << "not yet over ten seconds";
  clock.SleepMicros(1);
  worker->Wake();
  ASSERT_TRUE(WaitFor([&] { return worker->State() == JOB_WORKER_ENDED; }));
  EXPECT_TRUE(worker->HasThread()) << "ended, not yet reaped";

  // A job restarts it without the main loop having reaped the old thread.
  manager.PushJob(&Count, &ran, -1, nullptr, 0, false);
  ASSERT_TRUE(WaitFor([&] { return ran.load() == 2; }));
  EXPECT_TRUE(worker->HasThread());

  // Reaping: an ended thread is joined and the worker goes back to state 0.
  clock.SleepMicros(kJobWorkerWaitMicros);
  ASSERT_TRUE(WaitFor([&] { return worker->State() == JOB_WORKER_IDLE; }));
  // The clock jumps only after the worker is seen idle again, because time that passes while it is
  // still finishing a job need not count as idle.
  clock.SleepMicros(kJobWorkerWaitMicros);
  worker->Wake();
  ASSERT_TRUE(WaitFor([&] { return worker->State() == JOB_WORKER_ENDED; }));
  // Even with no budget and nothing queued, a main worker pass joins ended threads and clears
  // their state.
  manager.RunMainWorkerJobs(0, 0);
  EXPECT_EQ(worker->State(), JOB_WORKER_NO_THREAD);
  EXPECT_FALSE(worker->HasThread());
  manager.PushJob(&Count, &ran, -1, nullptr, 0, false);
  ASSERT_TRUE(WaitFor([&] { return ran.load() == 3; }));
}

TEST(Jobs, StressManyProducersTokensAndStoppingWorkers) {
  CVirtualClock clock;
  CClockOverride use(&clock);
  JobManager manager;
  manager.Init(4);
  constexpr int kProducers = 4;
  // 4 producers x 1,000 groups x 3 jobs makes 12,000 jobs, the total awaited at the end.
  constexpr int kGroups = 1000;
  std::atomic<int> ran{0};
  std::atomic<int> dependentsEarly{0};
  std::atomic<bool> producing{true};

  struct Group {
    std::atomic<int> holdersDone{0};
    std::atomic<int>* ran;
    std::atomic<int>* early;
  };
  // Made at full size and never resized: the jobs keep pointers to the groups, and the atomics
  // inside could not be moved.
  std::vector<Group> groups(kProducers * kGroups);
  for (Group& g : groups) {
    g.ran = &ran;
    g.early = &dependentsEarly;
  }

  // Jumps the clock and wakes workers so that idle ones keep stopping and
  // restarting while jobs arrive.
  std::thread churn([&] {
    int i = 0;
    while (producing.load()) {
      clock.SleepMicros(kJobWorkerWaitMicros);
      manager.Worker(i++ % 4)->Wake();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int k = 0; k < kGroups; ++k) {
        Group* g = &groups[static_cast<size_t>(p * kGroups + k)];
        const int32_t token = manager.NewTaskToken();
        // The dependent job is queued before its holders. The producer's own reference keeps it
        // blocked meanwhile.
        manager.PushJob(
            [](void* a) {
              Group* group = static_cast<Group*>(a);
              // Counts every dependent that starts before both of its holders have finished.
              if (group->holdersDone.load() != 2) group->early->fetch_add(1);
              group->ran->fetch_add(1);
            },
            g, -1, &token, 1, false);
        for (int h = 0; h < 2; ++h) {
          manager.PushJob(
              [](void* a) {
                Group* group = static_cast<Group*>(a);
                group->holdersDone.fetch_add(1);
                group->ran->fetch_add(1);
              },
              g, token, nullptr, 0, false);
        }
        // Must come after both holders are pushed. Released earlier, the token could lose its last
        // reference between two pushes, and the dependent would run too soon.
        manager.ReleaseTaskToken(token);
        // Short gaps in the flow let workers run dry, so that some are idle or ending when the
        // next jobs arrive.
        if (k % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
  }
  for (std::thread& t : producers) t.join();
  const bool finished = WaitFor([&] { return ran.load() == kProducers * kGroups * 3; }, 60);
  // The clock keeps jumping until the wait is over, so workers also stop and restart while the
  // last jobs drain.
  producing.store(false);
  churn.join();
  // The assertion comes after the join because a failed one returns at once, and destroying a
  // thread that has not been joined ends the process.
  ASSERT_TRUE(finished) << ran.load() << " of " << kProducers * kGroups * 3 << " jobs ran";
  EXPECT_EQ(dependentsEarly.load(), 0);
}

TEST(ThreadRecords, WaitSignalAndStop) {
  ThreadRecord record;
  // Makes the thread function receive the record itself; the separate argument passed to
  // Thread_Start is null.
  record.passRecord = 1;
  static std::atomic<int> wakes;
  wakes = 0;
  ASSERT_TRUE(Thread_Start(
      &record,
      [](void* p) -> int64_t {
        ThreadRecord* r = static_cast<ThreadRecord*>(p);
        for (;;) {
          Thread_Lock(r);
          // Tested under the lock just before waiting, so a stop request cannot slip in between
          // the test and the wait and go unnoticed.
          if (Thread_StopRequested(r)) {
            Thread_Unlock(r);
            break;
          }
          // A result of 0 means the thread was woken. The loop locks again without unlocking here,
          // so it counts on the wait having given up the lock by the time it returns.
          if (Thread_Wait(r, -1) == 0) wakes.fetch_add(1);
        }
        return 42;
      },
      nullptr, THREAD_PRIORITY_STANDARD));
  EXPECT_EQ(record.running.load(), 1);
  // The signal is sent only once the thread is seen waiting, because one sent earlier could find
  // nobody to wake.
  ASSERT_TRUE(WaitFor([&] {
    Thread_Lock(&record);
    const bool waiting = record.waiting != 0;
    Thread_Unlock(&record);
    return waiting;
  }));
  Thread_Signal(&record);
  ASSERT_TRUE(WaitFor([&] { return wakes.load() >= 1; }));
  Thread_RequestStop(&record);
  Thread_Join(&record);
  // The result is read only after the join, when the thread has finished writing it, and before
  // the record is released.
  EXPECT_EQ(record.result, 42);
  EXPECT_EQ(record.running.load(), 0);
  Thread_Release(&record);

  ThreadRecord timed;
  Thread_Lock(&timed);  // no wake-up block yet: nothing
  // This record was never started, so the wait reports -1 at once instead of blocking.
  EXPECT_EQ(Thread_Wait(&timed, 0), -1);
  EXPECT_FALSE(Thread_Start(&timed, nullptr, nullptr, THREAD_PRIORITY_STANDARD));
  EXPECT_EQ(timed.running.load(), 0);
}

TEST(Jobs, FileReadsGoThroughTheProcessManagerOnceItExists) {
  // Stops if a manager already exists, since the next checks need the path taken without one.
  ASSERT_EQ(JobManager_Get(), nullptr);
  std::atomic<int> ran{0};
  EXPECT_TRUE(Jobs_Push(&Count, &ran));
  EXPECT_EQ(ran.load(), 1) << "no manager yet: the job runs at once";
  EXPECT_FALSE(Jobs_Push(nullptr, &ran));

  JobManager* manager = JobManager_Create();
  // With no worker threads the read can happen only in the main worker pass below, so the checks
  // before and after it are certain.
  manager->Init(0);
  static std::atomic<int> read{0};
  read = 0;
  ASSERT_TRUE(LoadSave_ReadBundleFileAsync(
      "no-such-file.bin",
      [](const uint8_t* data, int32_t, void*) {
        // A missing file still calls back, with null data, so the caller always learns that the
        // read is over.
        if (data == nullptr) read.fetch_add(1);
      },
      nullptr));
  EXPECT_EQ(read.load(), 0) << "queued on the main worker";
  manager->RunMainWorkerJobs(0);
  EXPECT_EQ(read.load(), 1);
  // The manager is shared by the whole process, so it is taken down again before other tests run.
  JobManager_Destroy();
  EXPECT_EQ(JobManager_Get(), nullptr);
}

}  // namespace jobs_test
