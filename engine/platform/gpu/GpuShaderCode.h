// Our shader code blob: what a device takes where Direct3D takes compiled
// bytecode. It names its stage, carries the vertex input signature (the
// (semantic, index) pairs the shader reads, in attribute order) and the
// program text the backend compiles. Parsing checks every length against the
// blob, so a damaged blob is refused and never read past its end.
//
// Layout, little-endian 32-bit words:
//   "QXSC", version (1), stage (0 vertex, 1 pixel), input count n,
//   n times { semantic index, name length, name bytes padded to 4 },
//   text length, text bytes.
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

struct GpuShaderCodeInfo {
  GpuShaderStage stage = kGpuStageVertex;
  std::vector<GpuShaderInput> inputs;
  std::string_view text;  // points into the parsed blob
};

std::vector<uint8_t> GpuShaderCode_Build(GpuShaderStage stage, const std::vector<GpuShaderInput>& inputs,
                                         std::string_view text);
bool GpuShaderCode_Parse(const void* code, std::size_t size, GpuShaderCodeInfo* out);

// Semantic names match without regard to ASCII case, as Direct3D's do.
bool GpuShaderCode_SemanticEquals(std::string_view a, std::string_view b);
