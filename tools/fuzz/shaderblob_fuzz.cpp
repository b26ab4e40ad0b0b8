// Fuzz target of the shader stage-blob reader: any byte string is read as a
// stage blob and, split in two, as a vertex and pixel pair given to program
// creation (no device: the pair is read and then refused). No read may leave
// the blob, and a blob that is accepted must name only what lies inside it.
// Built with -DSHADERBLOB_FUZZ_WRITE_SEEDS it is instead a program that
// writes a seed corpus (valid blobs) to a folder.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/graphics/ShaderProgram.h"
#include "tools/fuzz/FuzzSeeds.h"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  ShaderBlobDesc full;
  full.buffers = {{"VSBlock", 0, 320}, {"Other", 1, 16}};
  full.uniforms = {{"kvg_Matrices", 0, 0, 320, 5, 4, 4, 5}, {"_arr", 1, 0, 16, 3, 1, 1, 1}};
  full.samplers = {{"sampler__kvg_BaseTexture", 0}};
  full.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 1}};
  full.text = "#version 330\nvoid main() {}\n";
  ShaderBlobDesc empty;
  return {ShaderBlob_Build(full), ShaderBlob_Build(empty)};
}

}  // namespace

#ifdef SHADERBLOB_FUZZ_WRITE_SEEDS
int main(int argc, char** argv) {
  return FuzzSeeds_Main(argc, argv, Seeds());
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input, so any read past it is caught.
  const std::vector<uint8_t> blob(data, data + size);
  ShaderStageInfo info;
  if (ShaderStageInfo_Read(blob.data(), blob.size(), &info)) {
    if (info.bytecode.size() > blob.size()) __builtin_trap();
  }
  const size_t half = size / 2;
  const std::vector<uint8_t> vertex(data, data + half), pixel(data + half, data + size);
  ShaderProgram_Create(vertex.data(), vertex.size(), pixel.data(), pixel.size());
  return 0;
}
#endif
