// The debugger link's two costs that a game pays: the service pass every
// frame without a debug server (the state start-up leaves), and a frame
// reply that drains 1,000 queued log lines (a fake client takes the reply).
// Recorded (RelWithDebInfo, shared 8-core machine under load): the pass
// without a server ~1.5 ns; the frame reply with 1,000 lines ~40 us (67 KB).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/debug/DebugRegister.h"
#include "engine/debug/link/DebugLink.h"
#include "engine/debug/link/DebugLog.h"
#include "engine/platform/Console.h"

namespace {

void DebugTickWithoutServer(benchmark::State& state) {
  Debug_Register();
  for (auto _ : state) Debug_Tick();
}
BENCHMARK(DebugTickWithoutServer);

void FrameReplyWith1000LogLines(benchmark::State& state) {
  {
    CConsoleCapture quiet;
    Debug_Register();
  }
  static int64_t s_bytes = 0;
  DebugLink_ReplySink = [](const uint8_t*, int32_t length) { s_bytes += length; };
  // Frame update: token 1, flags 0 (profiling off, limiting on).
  uint32_t packet[11] = {kDebugMagic, 44, 44, 1, 1, 0};
  Buffer_Standard reply(65536, BUFFER_GROW, 1);
  for (auto _ : state) {
    state.PauseTiming();
    for (int32_t i = 0; i < 1000; ++i) Debug_LogCapture(DEBUG_LOG_MESSAGE, "Room switch from %s to %d", "rm_road", i);
    state.ResumeTiming();
    ProcessDebugPacket(nullptr, &reply, reinterpret_cast<const uint8_t*>(packet), int32_t(sizeof packet));
  }
  DebugLink_ReplySink = nullptr;
  state.counters["reply_bytes"] = benchmark::Counter(double(s_bytes), benchmark::Counter::kAvgIterations);
  DebugLog_Reset();
}
BENCHMARK(FrameReplyWith1000LogLines)->Unit(benchmark::kMicrosecond);

}  // namespace
