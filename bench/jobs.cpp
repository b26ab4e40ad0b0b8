// The job manager's hot path: pushing a job and having a worker run it.
// Latency: one empty job pushed and waited for (the worker may be asleep).
// Throughput: 10^5 empty jobs pushed back to back until the last has run,
// on 1, 2 and all workers (hardware threads less two).
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "engine/platform/Clock.h"
#include "engine/platform/ThreadRecord.h"
#include "engine/run/JobManager.h"

namespace {

void Count(void* argument) { static_cast<std::atomic<int64_t>*>(argument)->fetch_add(1, std::memory_order_relaxed); }

int32_t Workers(int64_t arg) {
  return arg > 0 ? static_cast<int32_t>(arg) : JobManager_WorkerCountFor(Thread_HardwareConcurrency());
}

}  // namespace

static void BM_JobPushToCompletion(benchmark::State& state) {
  CRealClock clock;
  CClockOverride use(&clock);
  JobManager manager;
  manager.Init(Workers(state.range(0)));
  std::atomic<int64_t> done{0};
  int64_t expected = 0;
  for (auto _ : state) {
    manager.PushJob(&Count, &done, -1, nullptr, 0, false);
    ++expected;
    while (done.load(std::memory_order_relaxed) != expected) std::this_thread::yield();
  }
  state.counters["workers"] = manager.WorkerCount();
}
BENCHMARK(BM_JobPushToCompletion)->Arg(1)->Arg(2)->Arg(0)->UseRealTime();

static void BM_JobThroughput100k(benchmark::State& state) {
  CRealClock clock;
  CClockOverride use(&clock);
  JobManager manager;
  manager.Init(Workers(state.range(0)));
  constexpr int64_t kJobs = 100000;
  std::atomic<int64_t> done{0};
  for (auto _ : state) {
    done.store(0);
    for (int64_t i = 0; i < kJobs; ++i) manager.PushJob(&Count, &done, -1, nullptr, 0, false);
    while (done.load(std::memory_order_relaxed) != kJobs) std::this_thread::yield();
  }
  state.SetItemsProcessed(state.iterations() * kJobs);
  state.counters["workers"] = manager.WorkerCount();
}
BENCHMARK(BM_JobThroughput100k)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
