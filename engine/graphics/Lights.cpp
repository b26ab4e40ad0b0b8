// The light built-ins and the device setters behind them. The script table
// keeps what the scripts defined (colours in 0..1 through the float factor
// 1/255, read back with truncation); the device mirror keeps what the lit
// shader needs. A slot's enabled flag belongs to draw_light_enable alone, so
// redefining a light keeps it on or off.
#include "engine/graphics/Lights.h"

#include <cmath>

#include "engine/graphics/GpuState.h"
#include "engine/graphics/GpuStateArgs.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/StateObjects.h"
#include "engine/value/Error.h"

namespace {

// Script-side state only: the define, enable and lighting built-ins write it and the get built-ins
// answer from it. The GR_Light_ setters never touch it, so a direct call to one of them is
// invisible to scripts.
LightTable g_lightTable;

constexpr float kByteToUnit = 0.003921569f;
constexpr const char* kLightRangeMessage = "Light index out of range - must be between 0 and 7 (inclusive)";

// The index as unsigned, so negative indexes are refused too.
bool LightIndexValid(int32_t index) { return uint32_t(index) < uint32_t(kGR_LightCount); }

// Unpacks red from the low byte up to alpha in the top byte: 0xFF0080FF gives red 1.0, green about
// 0.502, blue 0 and alpha 1.0.
void ScriptColour(uint32_t colour, float out[4]) {
  out[0] = float(colour & 0xFF) * kByteToUnit;
  out[1] = float((colour >> 8) & 0xFF) * kByteToUnit;
  out[2] = float((colour >> 16) & 0xFF) * kByteToUnit;
  out[3] = float((colour >> 24) & 0xFF) * kByteToUnit;
}

// Divides instead of using kByteToUnit, and the two can differ in the last bit (byte 3 is one such
// case), so sharing one helper would change stored values. The top byte is ignored and alpha is
// fixed at 1.
void DeviceColour(uint32_t colour, float out[4]) {
  out[0] = float(colour & 0xFF) / 255.0f;
  out[1] = float((colour >> 8) & 0xFF) / 255.0f;
  out[2] = float((colour >> 16) & 0xFF) / 255.0f;
  out[3] = 1.0f;
}

// Truncates, so 0.5 gives 127 and 1.0 gives 255. The cast goes through int32_t first because
// converting a negative float straight to unsigned is undefined.
uint32_t UnitToByte(float v) { return uint32_t(int32_t(v * 255.0f)) & 0xFF; }

}  // namespace

LightTable& GR_LightTable() { return g_lightTable; }

// Resets the script table alone; the device mirror and the renderer's lighting switch keep their
// values.
void GR_LightTableResetForTests() { g_lightTable = LightTable(); }

// ---- device side ---------------------------------------------------------------------------

void GR_Light_SetDirectional(int32_t index, float x, float y, float z, uint32_t colour) {
  if (!LightIndexValid(index)) return;
  GR_LightMirrorSlot& s = GR_Lights().slots[index];
  // kind decides how posdir is read: a direction for 0, a position for 1. The range of an earlier
  // point light stays in the slot.
  s.kind = 0;
  DeviceColour(colour, s.diffuse);
  s.posdir[0] = x;
  s.posdir[1] = y;
  s.posdir[2] = z;
  GR_D3D_MarkDirty(kSO_Lights);
}

void GR_Light_SetPoint(int32_t index, float x, float y, float z, float range, uint32_t colour) {
  if (!LightIndexValid(index)) return;
  GR_LightMirrorSlot& s = GR_Lights().slots[index];
  s.kind = 1;
  DeviceColour(colour, s.diffuse);
  s.posdir[0] = x;
  s.posdir[1] = y;
  s.posdir[2] = z;
  s.range = range;
  GR_D3D_MarkDirty(kSO_Lights);
}

// Indexes the mirror directly, so the caller must have checked index first, as F_DrawLightEnable
// does.
void GR_Light_Enable(int32_t index, bool enable) {
  GR_Lights().slots[index].enabled = enable ? 1 : 0;
  GR_D3D_MarkDirty(kSO_Lights);
}

void GR_Light_SetAmbient(uint32_t colour) {
  DeviceColour(colour, GR_Lights().ambient);
  GR_D3D_MarkDirty(kSO_Lights);
}

// ---- built-ins -----------------------------------------------------------------------------

void F_DrawLightDefineAmbient(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  const int32_t colour = GS_ArgI32(args, argc, 0);
  // Kept packed exactly as passed, alpha included, whereas the light colours below get their alpha
  // forced to 255.
  g_lightTable.ambient = colour;
  GR_Light_SetAmbient(uint32_t(colour));
}

void F_DrawLightGetAmbient(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // The unsigned cast keeps the result non-negative: the start value 0xFF000000 reads as
  // 4278190080, not -16777216.
  GS_SetReal(result, double(uint32_t(g_lightTable.ambient)));
}

void F_DrawLightDefineDirection(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  const int32_t index = GS_ArgI32(args, argc, 0);
  // Checked before anything is written, so a refused index leaves both the table and the mirror as
  // they were.
  if (!LightIndexValid(index)) {
    Error_Raise("%s", kLightRangeMessage);
    return;
  }
  const float dx = GS_ArgF(args, argc, 1), dy = GS_ArgF(args, argc, 2), dz = GS_ArgF(args, argc, 3);
  const uint32_t colour = uint32_t(GS_ArgI32(args, argc, 4)) | 0xFF000000u;
  // For (0, 3, 4) the length is 5: the device receives (0, 0.6, 0.8) and the table (0, -0.6,
  // -0.8).
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A zero vector has no direction: it is stored as zero rather than NaN.
  const float scale = length > 0.0f ? 1.0f / length : 0.0f;
  const float nx = dx * scale, ny = dy * scale, nz = dz * scale;
  LightRecord& l = g_lightTable.slots[index];
  l.direction[0] = -nx;
  l.direction[1] = -ny;
  l.direction[2] = -nz;
  l.direction[3] = 1.0f;
  // Clears what an earlier point light left in this slot, since a slot can change type at any
  // time.
  for (float& p : l.position) p = 0.0f;
  l.point = 0;
  ScriptColour(colour, l.colour);
  GR_Light_SetDirectional(index, nx, ny, nz, colour);
}

void F_DrawLightDefinePoint(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  const int32_t index = GS_ArgI32(args, argc, 0);
  if (!LightIndexValid(index)) {
    Error_Raise("%s", kLightRangeMessage);
    return;
  }
  const float x = GS_ArgF(args, argc, 1), y = GS_ArgF(args, argc, 2), z = GS_ArgF(args, argc, 3);
  const float range = GS_ArgF(args, argc, 4);
  const uint32_t colour = uint32_t(GS_ArgI32(args, argc, 5)) | 0xFF000000u;
  LightRecord& l = g_lightTable.slots[index];
  l.point = 1;
  for (float& d : l.direction) d = 0.0f;
  l.position[0] = x;
  l.position[1] = y;
  l.position[2] = z;
  // The range travels as the fourth component, which draw_light_get returns right after x, y and
  // z.
  l.position[3] = range;
  ScriptColour(colour, l.colour);
  GR_Light_SetPoint(index, x, y, z, range, colour);
}

void F_DrawLightEnable(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  const int32_t index = GS_ArgI32(args, argc, 0);
  if (!LightIndexValid(index)) {
    Error_Raise("%s", kLightRangeMessage);
    return;
  }
  const bool enable = GS_ArgB(args, argc, 1);
  g_lightTable.slots[index].enabled = enable ? 1.0f : 0.0f;
  GR_Light_Enable(index, enable);
}

void F_DrawLightGet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  // The count is tested first because ZqrGI32 below is not given argc, unlike the GS_Arg helpers.
  if (argc != 1) {
    Error_Raise("draw_light_get() - wrong number of arguments - should take light index");
    return;
  }
  const int32_t index = ZqrGI32(args, 0);
  if (!LightIndexValid(index)) {
    Error_Raise("draw_light_get() - light index out of range");
    return;
  }
  const LightRecord& l = g_lightTable.slots[index];
  // Result layout: enabled, type, four position or direction numbers, packed colour. The elements
  // not listed here start at zero.
  double values[7] = {l.enabled != 0.0f ? 1.0 : 0.0, double(l.point)};
  if (l.point != 0) {
    for (int i = 0; i < 4; ++i) values[2 + i] = double(l.position[i]);
  } else {
    // Undoes the stored negation. The script gets the normalised vector, not the lengths it passed
    // in.
    for (int i = 0; i < 3; ++i) values[2 + i] = double(-l.direction[i]);
    // A constant rather than direction[3], so a slot that was never defined also reports 1 here
    // although its record holds 0.
    values[5] = 1.0;
  }
  // Inverse of ScriptColour's byte order. A never-defined slot packs to 0, alpha included.
  const uint32_t colour = UnitToByte(l.colour[3]) << 24 | UnitToByte(l.colour[2]) << 16 | UnitToByte(l.colour[1]) << 8 |
                          UnitToByte(l.colour[0]);
  values[6] = double(colour);
  GS_SetRealArray(result, values, 7);
}

void F_DrawSetLighting(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  const bool enable = GS_ArgB(args, argc, 0);
  // Both writes are needed: draw_get_lighting answers from the table, while GR_SetLighting informs
  // the renderer.
  g_lightTable.lighting = enable;
  GR_SetLighting(enable);
}

void F_DrawGetLighting(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  GS_SetReal(result, g_lightTable.lighting ? 1.0 : 0.0);
}
