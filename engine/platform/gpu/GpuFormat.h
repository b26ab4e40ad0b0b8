// Sizes and encodings of the formats the engine uses, shared by the backends.
// A compressed format is measured in 4 x 4 blocks everywhere: row pitch and
// row count of a level both count blocks, rounded up at the edge, so every
// caller computes the same bytes for a level.
#pragma once

#include <cstdint>

#include "engine/platform/gpu/GpuTypes.h"

struct GpuFormatInfo {
  GpuFormat format;
  const char* name;
  uint32_t elementBytes;  // bytes of a pixel, or of a 4 x 4 block
  uint32_t blockSize;     // 1, or 4 for block-compressed formats
  uint32_t defaultSupport;
};

// Null for a format the engine never uses.
const GpuFormatInfo* GpuFormat_Info(GpuFormat format);
// "UNKNOWN" for format 0, "?" for a format missing from the table.
const char* GpuFormat_Name(GpuFormat format);
bool GpuFormat_IsCompressed(GpuFormat format);

// Bytes of one row (of blocks) and the number of rows (of blocks).
uint32_t GpuFormat_RowBytes(GpuFormat format, uint32_t width);
uint32_t GpuFormat_RowCount(GpuFormat format, uint32_t height);

// Whether a view of viewFormat may look at a resource of resourceFormat: the
// same format, or a typed member of a typeless resource's family.
bool GpuFormat_ViewCompatible(GpuFormat resourceFormat, GpuFormat viewFormat);

// Encodes a colour for a render-target clear; false for a format that is not
// a colour target. out receives elementBytes bytes.
bool GpuFormat_EncodeColour(GpuFormat format, const float rgba[4], uint8_t* out);

// Bytes and component count of a vertex element format (0 when not one).
uint32_t GpuFormat_VertexBytes(GpuFormat format);

// IEEE half from float, rounding to nearest even.
uint16_t GpuFormat_FloatToHalf(float value);
float GpuFormat_HalfToFloat(uint16_t half);

// Size of a level: halved per level, never below 1.
inline uint32_t GpuFormat_MipSize(uint32_t size, uint32_t level) {
  uint32_t s = level < 32 ? size >> level : 0;
  return s == 0 ? 1 : s;
}
