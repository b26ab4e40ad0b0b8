// The shared shader stage-blob builder (see DataFileStageBlob.h).
#include "tools/datafile/DataFileStageBlob.h"

namespace {

// Overwrites four bytes in place, lowest byte first. The vector is not grown, so the range must
// have been reserved before.
void StageBlobPut(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> DataFile_StageBlob(const char* block, int32_t reg, int32_t blockSize,
                                        const std::vector<DataFileStageUniform>& uniforms,
                                        const std::vector<std::string>& samplers, bool inputs,
                                        const std::string& text) {
  std::vector<DataFileStageInput> fixed;
  // Each of the three gets index 0; with inputs false the list stays empty and the blob has no
  // input records.
  if (inputs) fixed = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
  return DataFile_StageBlobInputs(block, reg, blockSize, uniforms, samplers, fixed, text);
}

// Reserves all record tables first, so each is contiguous, then fills them while the names are
// appended behind. The header goes in last, when every offset is known.
std::vector<uint8_t> DataFile_StageBlobInputs(const char* block, int32_t reg, int32_t blockSize,
                                              const std::vector<DataFileStageUniform>& uniforms,
                                              const std::vector<std::string>& samplers,
                                              const std::vector<DataFileStageInput>& inputs, const std::string& text) {
  std::vector<uint8_t> out(52, 0);
  // Returns an offset, not a pointer, because later growth may move the vector's storage.
  auto reserve = [&out](size_t bytes) {
    const auto at = uint32_t(out.size());
    out.resize(out.size() + bytes, 0);
    return at;
  };
  // The terminator is always added before the padding: "POSITION" takes 8 + 1 bytes, padded to 12.
  auto name = [&out](const std::string& t) {
    const auto at = uint32_t(out.size());
    out.insert(out.end(), t.begin(), t.end());
    out.push_back(0);
    while (out.size() % 4 != 0) out.push_back(0);
    return at;
  };
  // Offset 0 stands for an absent table. It can't be a real one, since the header occupies the
  // start.
  const uint32_t buffers = block != nullptr ? reserve(20) : 0;
  const uint32_t uniformsAt = uniforms.empty() ? 0 : reserve(uniforms.size() * 32);
  const uint32_t samplersAt = samplers.empty() ? 0 : reserve(samplers.size() * 12);
  const uint32_t inputsAt = inputs.empty() ? 0 : reserve(inputs.size() * 20);
  if (block != nullptr) {
    StageBlobPut(&out, buffers, name(block));
    StageBlobPut(&out, buffers + 4, uint32_t(reg));
    StageBlobPut(&out, buffers + 16, uint32_t(blockSize));
  }
  for (size_t i = 0; i < uniforms.size(); ++i) {
    const auto at = uint32_t(uniformsAt + i * 32);
    const DataFileStageUniform& u = uniforms[i];
    StageBlobPut(&out, at, name(u.name));
    // Seven words follow the name offset. The sixth is 4 for type 5 and 1 otherwise, so {0, 320,
    // 5, 4, 5} goes out as 0, 0, 320, 5, 4, 4, 5.
    const int32_t fields[7] = {0, u.offset, u.size, u.type, u.columns, u.type == 5 ? 4 : 1, u.arrayLength};
    for (uint32_t f = 0; f < 7; ++f) StageBlobPut(&out, at + 4 + 4 * f, uint32_t(fields[f]));
  }
  for (size_t i = 0; i < samplers.size(); ++i) {
    const auto at = uint32_t(samplersAt + i * 12);
    StageBlobPut(&out, at, name(samplers[i]));
    // A sampler's number is its position in the list, so reordering the list renumbers them. The
    // record's third word stays 0.
    StageBlobPut(&out, at + 4, uint32_t(i));
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto at = uint32_t(inputsAt + 20 * i);
    StageBlobPut(&out, at, name(inputs[i].semantic));
    StageBlobPut(&out, at + 4, inputs[i].index);
  }
  // The text starts on a multiple of 4, as all before it is padded, but gets no terminator; the
  // header holds its length. With no block, uniforms or inputs and one sampler "kvg_BaseTexture",
  // it starts at 52 + 12 + 16 = 80.
  const auto code = uint32_t(out.size());
  out.insert(out.end(), text.begin(), text.end());
  // The counts and the text length come first, then the offsets in the same order.
  const uint32_t header[13] = {0,
                               block != nullptr ? 1u : 0u,
                               uint32_t(uniforms.size()),
                               uint32_t(samplers.size()),
                               0,
                               uint32_t(inputs.size()),
                               uint32_t(text.size()),
                               buffers,
                               uniformsAt,
                               samplersAt,
                               0,
                               inputsAt,
                               code};
  for (uint32_t i = 0; i < 13; ++i) StageBlobPut(&out, i * 4, header[i]);
  return out;
}
