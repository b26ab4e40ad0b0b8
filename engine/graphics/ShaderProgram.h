// Shader programs: the device objects, constant buffers (with CPU copies),
// uniform and sampler tables and the input signature made from a pair of
// stage blobs. Invariants: a stage blob is read only after every count, table
// offset and name has been checked against the blob's length, so a damaged
// blob gives no program; uniform writes touch only the CPU copies and never
// leave their buffer; a dirty buffer is uploaded at most once per draw; the
// CPU copies and the tables built from the kept stage infos survive a device
// reset, so handles and values stay as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/DrawSubmit.h"
#include "engine/platform/gpu/GpuDevice.h"

// Stage blob layout (little-endian 32-bit words, offsets from the blob start):
//   0 kept word, 4 constant buffer count, 8 uniform count, 12 sampler count,
//   16 fifth table count (not read), 20 input count, 24 bytecode size,
//   28/32/36/40/44 table offsets, 48 bytecode offset.
// Records: constant buffer 20 bytes, uniform 32, sampler 12, fifth 12, input 20.
// The bytecode is the stage's program text.
constexpr uint32_t kShaderBlobHeaderBytes = 52;
constexpr uint32_t kShaderBlobBufferBytes = 20;
constexpr uint32_t kShaderBlobUniformBytes = 32;
constexpr uint32_t kShaderBlobSamplerBytes = 12;
constexpr uint32_t kShaderBlobInputBytes = 20;
// Longest name a blob may hold (longer ones refuse the blob).
constexpr uint32_t kShaderBlobMaxName = 1024;
// Largest constant buffer (4096 registers of 16 bytes); larger ones refuse
// the blob rather than allocate what the file claims.
constexpr uint32_t kShaderBlobMaxBufferBytes = 65536;

struct ShaderStageBuffer {
  std::string name;
  int32_t reg = 0;
  int32_t size = 0;
};
struct ShaderStageUniform {
  std::string name;
  int32_t buffer = -1;  // within the stage
  int32_t offset = 0;
  int32_t size = 4;
  int32_t type = 5;
  int32_t columns = 1;
  int32_t rows = 1;
  int32_t arrayLength = 1;
};
struct ShaderStageSampler {
  std::string name;
  int32_t reg = 0;
};
struct ShaderStageInput {
  std::string semantic;
  uint32_t index = 0;
};

struct ShaderStageInfo {
  uint32_t keptWord = 0;
  std::vector<ShaderStageBuffer> buffers;
  std::vector<ShaderStageUniform> uniforms;
  std::vector<ShaderStageSampler> samplers;
  std::vector<ShaderStageInput> inputs;
  std::string bytecode;
};

// False (and out untouched in meaning) when any count, offset or name lies
// outside the blob, a name has no terminator inside it, or a size is negative.
bool ShaderStageInfo_Read(const void* blob, std::size_t size, ShaderStageInfo* out);

struct ShaderConstantBuffer {
  int32_t reg = 0;
  int32_t size = 0;
  int32_t stage = 0;  // 0 vertex, 1 pixel
  std::vector<uint8_t> cpu;
  GpuBuffer buffer;
  bool dirty = true;
};
struct ShaderSampler {
  std::string name;
  int32_t reg = 0;
  int32_t stage = 0;
};
struct ShaderUniform {
  std::string name;
  int32_t buffer = -1;  // over the whole table (pixel ones after the vertex ones)
  int32_t offset = 0;
  int32_t size = 4;
  int32_t type = 5;
  int32_t columns = 1;
  int32_t rows = 1;
  int32_t arrayLength = 1;
};

struct ShaderProgram {
  GpuVertexShader vertex;
  GpuPixelShader pixel;
  ShaderStageInfo vertexInfo;
  ShaderStageInfo pixelInfo;
  // The device's code blobs made from the stage texts and the vertex inputs.
  std::vector<uint8_t> vertexCode;
  std::vector<uint8_t> pixelCode;
  std::vector<ShaderConstantBuffer> buffers;
  std::vector<ShaderSampler> samplers;
  std::vector<ShaderUniform> uniforms;
  std::vector<ShaderInputSignature> inputs;
  InputLayoutCache layouts;
};

// Index of the new program, -1 when the vertex stage is refused (a bad blob
// or the device), -2 when the pixel stage is.
int32_t ShaderProgram_Create(const void* vertexBlob, std::size_t vertexSize, const void* pixelBlob,
                             std::size_t pixelSize);
ShaderProgram* ShaderProgram_Get(int32_t index);
int32_t ShaderProgram_Count();

// Writes bytes of data to the uniform's CPU copy with the packing rules
// (arrays of short vectors one register per element; square matrices of a
// kind-1 shader transposed; everything else cut to the uniform's size).
// False for an unknown handle.
bool ShaderProgram_SetUniformData(ShaderProgram* program, int32_t handle, const void* data, uint32_t bytes,
                                  int32_t kind);
// Before a draw: uploads every dirty buffer, binds every buffer at its
// register of its stage.
void ShaderProgram_UploadConstantBuffers(ShaderProgram* program);
// Binds the program's shaders and buffers; its input layout for the format.
GpuInputLayout ShaderProgram_GetInputLayout(ShaderProgram* program, int32_t format);

void ShaderProgram_ReleaseAll();
void ShaderProgram_RecreateAll();
// For tests: release and forget every program.
void ShaderProgram_ResetForTests();

// Builds a stage blob (the data-file writer and tests use it).
struct ShaderBlobDesc {
  std::vector<ShaderStageBuffer> buffers;
  std::vector<ShaderStageUniform> uniforms;
  std::vector<ShaderStageSampler> samplers;
  std::vector<ShaderStageInput> inputs;
  std::string text;
};
std::vector<uint8_t> ShaderBlob_Build(const ShaderBlobDesc& desc);
