// Our shader code blob: what a device takes where Direct3D takes compiled
// bytecode. It names its stage, carries the vertex input signature (the
// (semantic, index) pairs the shader reads, in attribute order) and the
// program text the backend compiles, with the reflection tables a compiling
// backend binds by name and checks against the linked program: each constant
// buffer's slot and size, each sampler's slot. Parsing checks every length
// against the blob, so a damaged blob is refused and never read past its end.
//
// Layout, little-endian 32-bit words:
//   "QXSC", version (2), stage (0 vertex, 1 pixel), input count n,
//   n times { semantic index, name length, name bytes padded to 4 },
//   buffer count b, b times { slot, size, name length, name padded to 4 },
//   sampler count s, s times { slot, 0, name length, name padded to 4 },
//   text length, text bytes.
// Version 1 blobs have no tables (the counts are absent) and still parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum GpuShaderStage : uint32_t { kGpuStageVertex = 0, kGpuStagePixel = 1 };

struct GpuShaderInput {
  std::string semantic;
  uint32_t index = 0;
};

// A named constant buffer (size in bytes) or sampler (size 0) at a slot.
struct GpuShaderBinding {
  std::string name;
  uint32_t slot = 0;
  uint32_t size = 0;
};

struct GpuShaderCodeInfo {
  GpuShaderStage stage = kGpuStageVertex;
  std::vector<GpuShaderInput> inputs;
  std::vector<GpuShaderBinding> buffers;
  std::vector<GpuShaderBinding> samplers;
  std::string_view text;  // points into the parsed blob
};

std::vector<uint8_t> GpuShaderCode_Build(GpuShaderStage stage, const std::vector<GpuShaderInput>& inputs,
                                         std::string_view text, const std::vector<GpuShaderBinding>& buffers = {},
                                         const std::vector<GpuShaderBinding>& samplers = {});
bool GpuShaderCode_Parse(const void* code, std::size_t size, GpuShaderCodeInfo* out);

// Semantic names match without regard to ASCII case, as Direct3D's do.
bool GpuShaderCode_SemanticEquals(std::string_view a, std::string_view b);
