// The headless display: scripted monitors, the monitor the window is on, and
// whether full screen is currently refused (an occluded window). A vertical
// blank of a monitor with refresh n/d Hz falls at every ceil(k * 1e6 * d / n)
// microseconds of the process clock, so waits on the virtual clock land on
// exact, repeatable boundaries.
#pragma once

#include <cstdint>

#include "engine/platform/gpu/GpuTypes.h"

struct GpuMonitor {
  GpuRect rect;
  GpuRational refresh;
};

// Starts as one 1920 x 1080 monitor at 60 Hz with the window on it.
void GpuDisplay_Reset();
// Replaces the monitors (count 0 leaves none: no output to wait on).
void GpuDisplay_SetMonitors(const GpuMonitor* monitors, uint32_t count);
uint32_t GpuDisplay_MonitorCount();
// False past the last monitor.
bool GpuDisplay_GetMonitor(uint32_t index, GpuMonitor* out);

// The monitor holding the window; -1 when it is on none.
void GpuDisplay_SetWindowMonitor(int32_t index);
int32_t GpuDisplay_WindowMonitor();

void GpuDisplay_SetOccluded(bool occluded);
bool GpuDisplay_Occluded();

// The first vertical blank strictly after now (microseconds); now itself when
// the refresh rate is 0.
int64_t GpuDisplay_NextVBlank(GpuRational refresh, int64_t now);
// Sleeps on the process clock up to the monitor's next vertical blank; false
// for an unknown monitor.
bool GpuDisplay_WaitForVBlank(uint32_t monitor);
