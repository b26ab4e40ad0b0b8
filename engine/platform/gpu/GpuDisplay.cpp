// The display model is process-wide like the real displays it stands for; it
// is touched only from the thread that owns the device.
#include "engine/platform/gpu/GpuDisplay.h"

#include <vector>

#include "engine/platform/Clock.h"

namespace {

struct DisplayState {
  std::vector<GpuMonitor> monitors;
  int32_t windowMonitor = 0;
  bool occluded = false;
};

DisplayState MakeDefault() {
  DisplayState state;
  GpuMonitor monitor;
  monitor.rect = {0, 0, 1920, 1080};
  monitor.refresh = {60, 1};
  state.monitors.push_back(monitor);
  return state;
}

DisplayState& State() {
  static DisplayState state = MakeDefault();
  return state;
}

}  // namespace

void GpuDisplay_Reset() { State() = MakeDefault(); }

void GpuDisplay_SetMonitors(const GpuMonitor* monitors, uint32_t count) {
  State().monitors.assign(monitors, monitors + count);
}

uint32_t GpuDisplay_MonitorCount() { return static_cast<uint32_t>(State().monitors.size()); }

bool GpuDisplay_GetMonitor(uint32_t index, GpuMonitor* out) {
  if (index >= State().monitors.size()) return false;
  *out = State().monitors[index];
  return true;
}

void GpuDisplay_SetWindowMonitor(int32_t index) { State().windowMonitor = index; }
int32_t GpuDisplay_WindowMonitor() { return State().windowMonitor; }

void GpuDisplay_SetOccluded(bool occluded) { State().occluded = occluded; }
bool GpuDisplay_Occluded() { return State().occluded; }

int64_t GpuDisplay_NextVBlank(GpuRational refresh, int64_t now) {
  if (refresh.numerator == 0 || refresh.denominator == 0 || now < 0) return now < 0 ? 0 : now;
  // Boundary k lies at ceil(k * 1e6 * d / n); the first one after now has
  // k = floor(now * n / (1e6 * d)) + 1. 128-bit products keep long runs exact.
  const __int128 n = refresh.numerator;
  const __int128 unit = static_cast<__int128>(1000000) * refresh.denominator;
  const __int128 k = static_cast<__int128>(now) * n / unit + 1;
  return static_cast<int64_t>((k * unit + n - 1) / n);
}

bool GpuDisplay_WaitForVBlank(uint32_t monitor) {
  GpuMonitor m;
  if (!GpuDisplay_GetMonitor(monitor, &m)) return false;
  const int64_t now = Platform_ClockNow();
  Platform_ClockSleep(GpuDisplay_NextVBlank(m.refresh, now) - now);
  return true;
}
