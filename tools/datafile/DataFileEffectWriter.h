// FEDS records (effect names and their JSON descriptions) and filter
// shaders for the data-file writer. A filter shader is named after its
// effect ("<effect>_shader") and samples what it filters from the base
// texture; its uniforms are laid out by std140 rules in one pixel-stage
// block, and the blob tables say the same offsets the GLSL block has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

struct DataFileEffectDesc {
  std::string name;
  std::string json;
  bool hasJson = true;  // false: the text offset is 0
};
// FEDS: the version word, the record count, one offset per record; each
// record holds the offsets of the name and of the JSON text.
CChunkBuilder& DataFileWrite_FEDS(CDataFileWriter& w, const std::vector<DataFileEffectDesc>& effects,
                                  uint32_t version = 1);

struct DataFileFilterUniform {
  std::string name;
  bool integer = false;     // int (ivecN) rather than float (vecN)
  int32_t columns = 1;      // 1 to 4
  int32_t arrayLength = 0;  // 0: not an array
};
struct DataFileFilterShaderDesc {
  std::string effect;
  std::vector<DataFileFilterUniform> uniforms;
  std::vector<std::string> samplers;  // besides the base texture, in register order from 1
  // The body of main(): reads v_uv, v_colour and kvg_BaseTexture and writes o_colour.
  std::string body;
};
DataFileShaderDesc DataFileFilterShader(const DataFileFilterShaderDesc& desc);
