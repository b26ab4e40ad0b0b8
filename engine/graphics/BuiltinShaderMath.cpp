// The built-in shaders' maths in 32-bit floats, step for step as the
// programs do it: row vectors times matrices, fog unclamped per vertex and
// saturated per pixel, lights summed without falloff.
#include "engine/graphics/BuiltinShaderMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// (x, y, z, w) x M for a row-major matrix.
void RowTimes(const float v[4], const float m[16], float out[4]) {
  // Each column is written while v is still being read, so out must not be the same array as v.
  // With w = 1, elements 12 to 14 act as the translation.
  for (int c = 0; c < 4; ++c) out[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + v[3] * m[12 + c];
}

float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

// Unpacks by fixed byte offsets, so the buffers must hold at least 192, 16, 528 and 24 bytes in
// parameter order. Copying bytewise lets them have any alignment.
void GR_BuiltinConstantsFromBuffers(const uint8_t* matrices, const uint8_t* material, const uint8_t* lights,
                                    const uint8_t* pixel, GR_BuiltinConstants* out) {
  std::memcpy(out->world, matrices, 64);
  std::memcpy(out->worldView, matrices + 64, 64);
  std::memcpy(out->worldViewProjection, matrices + 128, 64);
  std::memcpy(&out->lightingEnable, material, 4);
  std::memcpy(&out->fogEnable, material + 4, 4);
  std::memcpy(&out->fogStart, material + 8, 4);
  std::memcpy(&out->rcpFogRange, material + 12, 4);
  std::memcpy(out->ambient, lights, 16);
  std::memcpy(out->dirLights, lights + 16, 256);
  std::memcpy(out->pointLights, lights + 272, 256);
  std::memcpy(&out->pixelFogEnable, pixel, 4);
  std::memcpy(out->fogColour, pixel + 4, 12);
  std::memcpy(&out->alphaTestEnable, pixel + 16, 4);
  std::memcpy(&out->alphaRef, pixel + 20, 4);
}

GR_ShaderVertexOut GR_BuiltinVertexShader(GR_BuiltinPair pair, const GR_BuiltinConstants& c,
                                          const GR_ShaderVertexIn& in) {
  // Zeroing gives fog 0 when fog is off and uv 0 for the colour pair, which has no texture
  // coordinates.
  GR_ShaderVertexOut out{};
  const float p[4] = {in.position[0], in.position[1], in.position[2], 1.0f};
  RowTimes(p, c.worldViewProjection, out.clip);
  if (c.fogEnable != 0) {
    float eye[4];
    RowTimes(p, c.worldView, eye);
    // With a start of 100 and a reciprocal range of 0.005, view depth 200 gives 0.5 and depth 50
    // gives -0.25. The negative value is kept so that interpolation across the triangle stays
    // linear; the pixel step clamps it.
    out.fog = (eye[2] - c.fogStart) * c.rcpFogRange;
  }
  if (pair != kPair_Colour) {
    out.uv[0] = in.uv[0];
    out.uv[1] = in.uv[1];
  }
  std::copy(in.colour, in.colour + 4, out.colour);
  if (pair != kPair_Lit || c.lightingEnable == 0) return out;

  // Only the upper 3x3 of the world matrix is used, so translation does not affect the normal.
  // Scaling changes its length, hence the normalising below.
  float n[3];
  for (int k = 0; k < 3; ++k)
    n[k] = in.normal[0] * c.world[k] + in.normal[1] * c.world[4 + k] + in.normal[2] * c.world[8 + k];
  const float length = std::sqrt(Dot3(n, n));
  for (float& x : n) x /= length;
  // Light vectors run from the light towards the surface, so the normal is flipped to give a
  // positive dot product on faces turned to the light.
  const float negN[3] = {-n[0], -n[1], -n[2]};
  float q4[4];
  RowTimes(p, c.world, q4);
  float sum[3] = {0, 0, 0};
  for (const float* light : c.dirLights) {
    const float lit = std::max(Dot3(negN, light), 0.0f);
    for (int k = 0; k < 3; ++k) sum[k] += lit * light[4 + k];
  }
  for (const float* light : c.pointLights) {
    const float d[3] = {q4[0] - light[0], q4[1] - light[1], q4[2] - light[2]};
    const float distance = std::sqrt(Dot3(d, d));
    // A hard cut at the range; a vertex exactly at the light has no direction
    // to it and takes nothing.
    if (!(distance < light[3]) || distance == 0.0f) continue;
    const float dir[3] = {d[0] / distance, d[1] / distance, d[2] / distance};
    const float lit = std::max(Dot3(negN, dir), 0.0f);
    for (int k = 0; k < 3; ++k) sum[k] += lit * light[4 + k];
  }
  // Ambient is added after the vertex colour has scaled the light: sum 0.5, colour 0.8 and ambient
  // 0.2 give 0.6. Alpha stays as copied from the vertex.
  for (int k = 0; k < 3; ++k) out.colour[k] = std::min(sum[k] * in.colour[k] + c.ambient[k], 1.0f);
  return out;
}

// Returns false when the pixel is discarded; out then holds the colour before fog. The colour pair
// never reads texel.
bool GR_BuiltinPixelShader(GR_BuiltinPair pair, const GR_BuiltinConstants& c, const GR_ShaderVertexOut& in,
                           const float texel[4], float out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = pair == kPair_Colour ? in.colour[k] : texel[k] * in.colour[k];
  // An alpha equal to the reference is discarded too; only a greater one passes.
  if (c.alphaTestEnable != 0 && c.alphaRef >= out[3]) return false;
  if (c.pixelFogEnable != 0) {
    const float f = std::clamp(in.fog, 0.0f, 1.0f);
    // Fog blends colour only and leaves alpha alone: 0.8 towards fog 0.4 at f = 0.25 gives 0.7.
    for (int k = 0; k < 3; ++k) out[k] = out[k] + f * (c.fogColour[k] - out[k]);
  }
  return true;
}
