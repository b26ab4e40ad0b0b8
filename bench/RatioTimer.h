// Engine work held against a plain baseline in the same run: each benchmark
// iteration times one engine batch and one baseline batch of the same size
// back to back, and the counters compare the fastest batch of each, so that
// load on the machine during the run weighs on both sides alike.
// Counters: ratio (engine / baseline), engine_ns and base_ns (per item of
// the fastest batch).
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>

class CRatioTimer {
 public:
  explicit CRatioTimer(int64_t itemsPerBatch) : m_items(itemsPerBatch) {}

  // Runs and times the engine batch (inside the benchmark's timing).
  template <class F>
  void Engine(F&& batch) {
    m_engine = Best(m_engine, batch);
  }
  // Runs and times the baseline batch outside the benchmark's timing.
  template <class F>
  void Baseline(benchmark::State& state, F&& batch) {
    state.PauseTiming();
    m_baseline = Best(m_baseline, batch);
    state.ResumeTiming();
  }
  void Report(benchmark::State& state) const {
    const double items = static_cast<double>(m_items);
    state.counters["ratio"] = m_baseline > 0 ? m_engine / m_baseline : 0.0;
    state.counters["engine_ns"] = m_engine * 1e9 / items;
    state.counters["base_ns"] = m_baseline * 1e9 / items;
  }

 private:
  template <class F>
  static double Best(double best, F& batch) {
    const auto start = std::chrono::steady_clock::now();
    batch();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds < best ? seconds : best;
  }

  int64_t m_items;
  double m_engine = std::numeric_limits<double>::infinity();
  double m_baseline = std::numeric_limits<double>::infinity();
};

// Keeps large C-heap blocks in the heap instead of fresh mappings for each:
// first-touch page faults would otherwise dominate both sides of a growth
// benchmark and make it noise.
inline void Bench_KeepHeapMapped() {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// Blocks from the C heap directly (the program's operator new is the engine
// allocator): for std containers that serve as baselines.
template <class T>
struct CMallocAllocator {
  using value_type = T;
  CMallocAllocator() = default;
  template <class U>
  explicit CMallocAllocator(const CMallocAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(std::malloc(n * sizeof(T))); }
  void deallocate(T* p, size_t) { std::free(p); }
  template <class U>
  bool operator==(const CMallocAllocator<U>&) const { return true; }
};
