// What the four built-in shader pairs compute, on the CPU: the reference
// every compiling backend's shader programs are checked against. Constants
// are read from the constant-buffer bytes exactly as uploaded, so a test of
// this code also pins the buffer layouts the programs declare.
#pragma once

#include <cstdint>

#include "engine/graphics/DrawSubmit.h"

struct GR_BuiltinConstants {
  // Vertex buffer 0.
  float world[16], worldView[16], worldViewProjection[16];
  // Vertex buffer 1.
  int32_t lightingEnable, fogEnable;
  float fogStart, rcpFogRange;
  // Vertex buffer 2: ambient, then 8 directional and 8 point lights of
  // {posdir x, y, z, range, colour r, g, b, a}.
  float ambient[4];
  float dirLights[8][8];
  float pointLights[8][8];
  // Pixel buffer 0.
  int32_t pixelFogEnable;
  float fogColour[3];
  int32_t alphaTestEnable;
  float alphaRef;
};

// Reads the four buffers (192, 16, 528 and 32 bytes).
void GR_BuiltinConstantsFromBuffers(const uint8_t* matrices, const uint8_t* material, const uint8_t* lights,
                                    const uint8_t* pixel, GR_BuiltinConstants* out);

struct GR_ShaderVertexIn {
  float position[3];
  float normal[3];
  float colour[4];  // 0..1
  float uv[2];
};

struct GR_ShaderVertexOut {
  float clip[4];
  float colour[4];
  float uv[2];
  float fog;  // not clamped
};

GR_ShaderVertexOut GR_BuiltinVertexShader(GR_BuiltinPair pair, const GR_BuiltinConstants& c,
                                          const GR_ShaderVertexIn& in);
// False when the pixel is discarded by the alpha test. texel is the sample
// at the vertex's (u, v) (ignored by the colour pair).
bool GR_BuiltinPixelShader(GR_BuiltinPair pair, const GR_BuiltinConstants& c, const GR_ShaderVertexOut& in,
                           const float texel[4], float out[4]);
