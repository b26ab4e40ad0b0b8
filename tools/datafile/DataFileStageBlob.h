// Shader stage blobs in the layout the engine's stage-blob reader expects:
// a 52-byte header, then the buffer (20 bytes), uniform (32), sampler (12)
// and input (20) records, their names, then the program text. Shared by
// every writer of shaders (filters, SDF fonts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DataFileStageUniform {
  std::string name;
  int32_t offset, size, type, columns, arrayLength;
};

// Samplers are named as the GLSL names them, which is how the GL device
// binds them to their units; inputs adds POSITION, COLOR and TEXCOORD.
std::vector<uint8_t> DataFile_StageBlob(const char* block, int32_t reg, int32_t blockSize,
                                        const std::vector<DataFileStageUniform>& uniforms,
                                        const std::vector<std::string>& samplers, bool inputs, const std::string& text);

// A vertex input: its semantic and index. The GL device feeds input i to
// the attribute at location i.
struct DataFileStageInput {
  std::string semantic;
  uint32_t index = 0;
};
// The same blob with the vertex inputs given in their order.
std::vector<uint8_t> DataFile_StageBlobInputs(const char* block, int32_t reg, int32_t blockSize,
                                              const std::vector<DataFileStageUniform>& uniforms,
                                              const std::vector<std::string>& samplers,
                                              const std::vector<DataFileStageInput>& inputs, const std::string& text);
