// Pixels between a GPU texture and the CPU: read-back through a staging
// texture, write-back of pixels and depth, and which surface formats the
// device can render to. Every rectangle a caller passes is clipped to the
// texture first, so no device call and no copy ever reaches outside either
// the texture or the caller's block; the parts of a requested rectangle that
// lie outside the texture read as zero.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/platform/gpu/GpuTypes.h"

struct GPUTexture;

// A request clipped to a texture of width x height; empty when width or
// height is not positive.
struct GR_ClippedRect {
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
};
GR_ClippedRect GR_ClipRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t textureWidth,
                           int32_t textureHeight);

// A memory-manager block of width x height x bytes-per-pixel of the texture's
// kind, rows top to bottom; null when nothing of the rectangle lies inside the
// texture or the texture has no device objects. The caller frees it.
uint8_t* GR_Texture_ReadPixelsEx(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t* unused1, int32_t* unused2);
uint8_t* GR_Texture_ReadPixels(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// From the screen texture; the kind of its pixels is reported through kind.
uint8_t* GR_Screen_ReadPixels(const int32_t* x, const int32_t* y, const int32_t* width, const int32_t* height,
                              uint32_t* kind);
// A rectangle of the current render target (colour slot 0 of the current
// level, else the screen texture), as bytes of the requested format when the
// target's pixels can be given in it (8-bit RGBA and BGRA swap), else in the
// target's own; the format given is reported through delivered. False when
// nothing of the rectangle lies inside the target.
bool GR_ReadCurrentTarget(int32_t x, int32_t y, int32_t width, int32_t height, int32_t targetWidth,
                          int32_t targetHeight, GpuFormat requested, std::vector<uint8_t>* pixels,
                          GpuFormat* delivered);
// Depth values 0 ... 1, one float a texel; null for a multisampled texture.
float* GR_Texture_ReadDepth(GPUTexture* depthTexture);
// Writes width x height floats (clamped to 0 ... 1) into the depth bits; the
// stencil bits are kept. False for a multisampled texture or a device below
// feature level 10_1.
bool GR_Texture_WriteDepth(const float* values, GPUTexture* depthTexture);
void GR_Texture_WritePixels(const void* pixels, GPUTexture* texture, int32_t x, int32_t y, int32_t width,
                            int32_t height);
bool GR_IsSurfaceFormatSupported(uint32_t kind);
