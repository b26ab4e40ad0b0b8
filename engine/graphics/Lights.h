// The fixed-function lighting model: the script's light table (what the
// light built-ins read back) and the device-side setters that copy each
// change into the light mirror the lit built-in shader's buffer is filled
// from. Invariant: both sides are written together by each built-in and
// never read back from each other; every device setter marks the light
// buffer dirty.
#pragma once

#include <cstdint>

constexpr int32_t kGR_LightCount = 8;

struct LightRecord {
  float direction[4] = {};  // negated normalised direction, w = 1 (directional); zeros (point)
  float position[4] = {};   // x, y, z, range (point); zeros (directional)
  float colour[4] = {};     // red, green, blue, alpha in 0..1
  float enabled = 0;
  int32_t point = 0;  // 0 directional, 1 point
};

struct LightTable {
  LightRecord slots[kGR_LightCount];
  int32_t ambient = int32_t(0xFF000000u);
  bool lighting = false;
};
LightTable& GR_LightTable();

// Device side. Each ignores an index outside 0-7 except GR_Light_Enable,
// whose callers check it.
void GR_Light_SetDirectional(int32_t index, float x, float y, float z, uint32_t colour);
void GR_Light_SetPoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
void GR_Light_Enable(int32_t index, bool enable);
void GR_Light_SetAmbient(uint32_t colour);

// For tests: the start-up table.
void GR_LightTableResetForTests();
