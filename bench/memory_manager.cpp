// Small-block allocation through the engine allocator against the C heap,
// timed in the same run (counter ratio = engine time / malloc time, see
// RatioTimer.h), on one thread and on several at once. Pairs: an allocation
// released at once (free-list push and pop only) and a batch of 256 blocks
// held, then released in allocation order (the shape of a frame's
// temporaries). The threaded form reports total throughput against glibc's
// (counter throughput_ratio: engine pairs per second / malloc pairs per
// second, higher is better).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/RatioTimer.h"
#include "engine/value/MemoryManager.h"

namespace {

constexpr int kBatch = 256;
constexpr int kPairsPerRound = 1000;

void BM_AllocRelease(benchmark::State& state) {
  Bench_KeepHeapMapped();
  MemoryManager_EnablePools();
  const auto size = static_cast<size_t>(state.range(0));
  CRatioTimer timer(kPairsPerRound);
  for (auto _ : state) {
    timer.Engine([&] {
      for (int i = 0; i < kPairsPerRound; ++i) {
        void* p = MemoryManager_Allocate(size, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(p);
        MemoryManager_Release(p);
      }
    });
    timer.Baseline(state, [&] {
      for (int i = 0; i < kPairsPerRound; ++i) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
      }
    });
  }
  timer.Report(state);
  state.SetItemsProcessed(state.iterations() * kPairsPerRound);
}

void BM_Batch(benchmark::State& state) {
  Bench_KeepHeapMapped();
  MemoryManager_EnablePools();
  const auto size = static_cast<size_t>(state.range(0));
  void* blocks[kBatch];
  CRatioTimer timer(kBatch);
  for (auto _ : state) {
    timer.Engine([&] {
      for (void*& b : blocks) b = MemoryManager_Allocate(size, __FILE__, __LINE__, false);
      benchmark::DoNotOptimize(blocks);
      for (void* b : blocks) MemoryManager_Release(b);
    });
    timer.Baseline(state, [&] {
      for (void*& b : blocks) b = std::malloc(size);
      benchmark::DoNotOptimize(blocks);
      for (void* b : blocks) std::free(b);
    });
  }
  timer.Report(state);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// Seconds for `threads` threads each doing `pairs` allocate/release pairs
// (a small working set per thread, as a frame's temporaries) once all have
// started.
template <class Allocate, class Release>
double ThreadedSeconds(int threads, int pairs, size_t size, Allocate allocate, Release release) {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      void* held[8] = {};
      ready.fetch_add(1);
      while (!go.load(std::memory_order_acquire)) {
      }
      for (int i = 0; i < pairs; ++i) {
        void*& slot = held[i & 7];
        if (slot) release(slot);
        slot = allocate(size);
        benchmark::DoNotOptimize(slot);
      }
      for (void* p : held) release(p);
    });
  }
  while (ready.load() < threads) {
  }
  const auto start = std::chrono::steady_clock::now();
  go.store(true, std::memory_order_release);
  for (std::thread& w : workers) w.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ThreadedThroughput(benchmark::State& state) {
  Bench_KeepHeapMapped();
  MemoryManager_EnablePools();
  const int threads = static_cast<int>(state.range(0));
  const auto size = static_cast<size_t>(state.range(1));
  constexpr int kPairs = 200000;
  double engine = 1e30;
  double baseline = 1e30;
  for (auto _ : state) {
    const double e = ThreadedSeconds(
        threads, kPairs, size, [](size_t n) { return MemoryManager_Allocate(n, __FILE__, __LINE__, false); },
        [](void* p) { MemoryManager_Release(p); });
    state.PauseTiming();
    const double b = ThreadedSeconds(
        threads, kPairs, size, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
    state.ResumeTiming();
    if (e < engine) engine = e;
    if (b < baseline) baseline = b;
  }
  state.counters["throughput_ratio"] = baseline / engine;
  state.counters["engine_Mpairs_s"] = threads * kPairs / engine / 1e6;
  state.counters["base_Mpairs_s"] = threads * kPairs / baseline / 1e6;
  state.SetItemsProcessed(state.iterations() * threads * kPairs);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int size : {8, 16, 24, 64, 256, 512, 4096}) b->Arg(size);
}

}  // namespace

BENCHMARK(BM_AllocRelease)->Apply(Sizes);
BENCHMARK(BM_Batch)->Apply(Sizes);
BENCHMARK(BM_ThreadedThroughput)->Args({2, 64})->Args({8, 64})->Args({8, 512})->UseRealTime()->Iterations(3);
