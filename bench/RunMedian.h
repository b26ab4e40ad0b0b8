// Benchmarks timed inside a whole game run: each iteration runs the game
// once, the run's own timing fills a list of samples (calls of a script, or
// frames through the runner's frame hooks), and the iteration's time is
// their median, so start-up and the first frames weigh nothing.
// Invariant: a failed run, or one with too few samples, skips the benchmark
// instead of reporting a figure; the runner's frame hooks are given back.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/run/FrameLoop.h"

// The median of the samples after the first `skip` (the list is reordered).
inline double Bench_Median(std::vector<double>* samples, size_t skip = 0) {
  if (samples->size() <= skip) return 0;
  const auto first = samples->begin() + std::ptrdiff_t(skip);
  const auto middle = first + std::ptrdiff_t((samples->size() - skip) / 2);
  std::nth_element(first, middle, samples->end());
  return *middle;
}

// Each frame's time, from the runner's start-of-frame to its end-of-frame
// hook, while it lives; the hooks it wraps are still called. `settle`, when
// given, runs after the wrapped end hook and before the time is taken (say,
// to wait for the frame's pixels); a false answer records no sample.
class CBenchFrameTimes {
 public:
  explicit CBenchFrameTimes(std::vector<double>* frames, bool (*settle)() = nullptr) {
    s_frames = frames;
    s_settle = settle;
    s_previousStart = Run_Hooks.startFrame;
    s_previousEnd = Run_Hooks.endFrame;
    Run_Hooks.startFrame = &Start;
    Run_Hooks.endFrame = &End;
  }
  ~CBenchFrameTimes() {
    Run_Hooks.startFrame = s_previousStart;
    Run_Hooks.endFrame = s_previousEnd;
    s_frames = nullptr;
    s_settle = nullptr;
  }
  CBenchFrameTimes(const CBenchFrameTimes&) = delete;
  CBenchFrameTimes& operator=(const CBenchFrameTimes&) = delete;

 private:
  using Clock = std::chrono::steady_clock;
  static void Start() {
    s_start = Clock::now();
    if (s_previousStart != nullptr) s_previousStart();
  }
  static void End(bool present) {
    if (s_previousEnd != nullptr) s_previousEnd(present);
    if (s_settle != nullptr && !s_settle()) return;
    if (s_frames != nullptr) s_frames->push_back(std::chrono::duration<double>(Clock::now() - s_start).count());
  }
  static inline std::vector<double>* s_frames = nullptr;
  static inline bool (*s_settle)() = nullptr;
  static inline Clock::time_point s_start;
  static inline void (*s_previousStart)() = nullptr;
  static inline void (*s_previousEnd)(bool) = nullptr;
};

// Each iteration clears `samples`, calls `run` (which answers an error, or
// empty when the game ran) and takes the median of the samples after the
// first `skip` as its time. Answers the last median (0 when skipped).
inline double Bench_RunMedian(benchmark::State& state, const std::function<std::string()>& run,
                              std::vector<double>* samples, size_t minimum, size_t skip = 0) {
  double median = 0;
  for (auto _ : state) {
    samples->clear();
    const std::string error = run();
    if (!error.empty() || samples->size() < minimum) {
      state.SkipWithError(("the game did not run: " + error).c_str());
      return 0;
    }
    median = Bench_Median(samples, skip);
    state.SetIterationTime(median);
  }
  return median;
}

// Reports a median time in seconds as microseconds under `name` and as its
// share of a 60-fps frame.
inline void Bench_ReportMedian(benchmark::State& state, const char* name, double median) {
  state.counters[name] = median * 1e6;
  state.counters["share_of_60fps_pct"] = median * 60 * 100;
}
