// FEDS records and filter shaders. Invariant: a filter's pixel blob states
// for every uniform the std140 offset and size its GLSL block gives it, so
// the engine's CPU copy and the device read the same bytes.
#include "tools/datafile/DataFileEffectWriter.h"

#include <cstring>

CChunkBuilder& DataFileWrite_FEDS(CDataFileWriter& w, const std::vector<DataFileEffectDesc>& effects,
                                  uint32_t version) {
  CChunkBuilder& c = w.Chunk("FEDS");
  c.U32(version);
  c.U32(uint32_t(effects.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < effects.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < effects.size(); ++i) {
    c.SetOffset(slots[i], c, c.Size());
    c.String(effects[i].name);
    if (effects[i].hasJson)
      c.String(effects[i].json);
    else
      c.Null();
  }
  return c;
}

namespace {

void FilterPut(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

struct FilterBlobUniform {
  std::string name;
  int32_t offset, size, type, columns, arrayLength;
};

// One stage blob in the layout the engine's stage-blob reader expects:
// 52-byte header, buffer (20 bytes), uniform (32), sampler (12) and input
// (20) records, names, then the program text. Samplers are named as the
// GLSL names them, which is how the GL device binds them to their units.
std::vector<uint8_t> FilterStageBlob(const char* block, int32_t reg, int32_t blockSize,
                                     const std::vector<FilterBlobUniform>& uniforms,
                                     const std::vector<std::string>& samplers, bool inputs, const std::string& text) {
  std::vector<uint8_t> out(52, 0);
  auto reserve = [&out](size_t bytes) {
    const auto at = uint32_t(out.size());
    out.resize(out.size() + bytes, 0);
    return at;
  };
  auto name = [&out](const std::string& t) {
    const auto at = uint32_t(out.size());
    out.insert(out.end(), t.begin(), t.end());
    out.push_back(0);
    while (out.size() % 4 != 0) out.push_back(0);
    return at;
  };
  const uint32_t buffers = block != nullptr ? reserve(20) : 0;
  const uint32_t uniformsAt = uniforms.empty() ? 0 : reserve(uniforms.size() * 32);
  const uint32_t samplersAt = samplers.empty() ? 0 : reserve(samplers.size() * 12);
  static const char* const kInputs[3] = {"POSITION", "COLOR", "TEXCOORD"};
  const uint32_t inputsAt = inputs ? reserve(3 * 20) : 0;
  if (block != nullptr) {
    FilterPut(&out, buffers, name(block));
    FilterPut(&out, buffers + 4, uint32_t(reg));
    FilterPut(&out, buffers + 16, uint32_t(blockSize));
  }
  for (size_t i = 0; i < uniforms.size(); ++i) {
    const auto at = uint32_t(uniformsAt + i * 32);
    const FilterBlobUniform& u = uniforms[i];
    FilterPut(&out, at, name(u.name));
    const int32_t fields[7] = {0, u.offset, u.size, u.type, u.columns, u.type == 5 ? 4 : 1, u.arrayLength};
    for (uint32_t f = 0; f < 7; ++f) FilterPut(&out, at + 4 + 4 * f, uint32_t(fields[f]));
  }
  for (size_t i = 0; i < samplers.size(); ++i) {
    const auto at = uint32_t(samplersAt + i * 12);
    FilterPut(&out, at, name(samplers[i]));
    FilterPut(&out, at + 4, uint32_t(i));
  }
  if (inputs) {
    for (uint32_t i = 0; i < 3; ++i) FilterPut(&out, inputsAt + 20 * i, name(kInputs[i]));
  }
  const auto code = uint32_t(out.size());
  out.insert(out.end(), text.begin(), text.end());
  const uint32_t header[13] = {0,
                               block != nullptr ? 1u : 0u,
                               uint32_t(uniforms.size()),
                               uint32_t(samplers.size()),
                               0,
                               inputs ? 3u : 0u,
                               uint32_t(text.size()),
                               buffers,
                               uniformsAt,
                               samplersAt,
                               0,
                               inputsAt,
                               code};
  for (uint32_t i = 0; i < 13; ++i) FilterPut(&out, i * 4, header[i]);
  return out;
}

const char kFilterVertex[] = R"(#version 330
layout(std140) uniform VSBlock { mat4 kvg_Matrices[5]; };
in vec3 in_Position;
in vec4 in_Colour;
in vec2 in_TextureCoord;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  gl_Position = vec4(in_Position, 1.0) * kvg_Matrices[4];
  v_colour = in_Colour;
  v_uv = in_TextureCoord;
}
)";

const char* const kFilterTypes[2][4] = {{"float", "vec2", "vec3", "vec4"}, {"int", "ivec2", "ivec3", "ivec4"}};

}  // namespace

DataFileShaderDesc DataFileFilterShader(const DataFileFilterShaderDesc& desc) {
  std::vector<FilterBlobUniform> uniforms;
  std::string blockText;
  int32_t offset = 0;
  for (const DataFileFilterUniform& u : desc.uniforms) {
    const int32_t columns = u.columns < 1 ? 1 : u.columns > 4 ? 4 : u.columns;
    const int32_t bytes = 4 * columns;
    // std140: arrays and vec3/vec4 start on 16 bytes, vec2 on 8.
    const int32_t align = u.arrayLength > 0 || columns >= 3 ? 16 : columns == 2 ? 8 : 4;
    offset = (offset + align - 1) / align * align;
    const int32_t size = u.arrayLength > 0 ? 16 * (u.arrayLength - 1) + bytes : bytes;
    uniforms.push_back({u.name, offset, size, u.integer ? 2 : 3, columns, u.arrayLength});
    blockText += std::string("  ") + kFilterTypes[u.integer ? 1 : 0][columns - 1] + " " + u.name +
                 (u.arrayLength > 0 ? "[" + std::to_string(u.arrayLength) + "]" : "") + ";\n";
    offset += u.arrayLength > 0 ? 16 * u.arrayLength : bytes;
  }
  const int32_t blockSize = (offset + 15) / 16 * 16;
  std::string text = "#version 330\nuniform sampler2D kvg_BaseTexture;\n";
  for (const std::string& s : desc.samplers) text += "uniform sampler2D " + s + ";\n";
  if (!uniforms.empty()) text += "layout(std140) uniform PSBlock {\n" + blockText + "};\n";
  text += "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 o_colour;\nvoid main() {\n" + desc.body + "\n}\n";
  std::vector<std::string> samplers = {"kvg_BaseTexture"};
  samplers.insert(samplers.end(), desc.samplers.begin(), desc.samplers.end());
  DataFileShaderDesc d;
  d.name = desc.effect + "_shader";
  d.type = 1;
  d.vertex = FilterStageBlob("VSBlock", 0, 320, {{"kvg_Matrices", 0, 320, 5, 4, 5}}, {}, true, kFilterVertex);
  d.pixel = FilterStageBlob(uniforms.empty() ? nullptr : "PSBlock", 1, blockSize, uniforms, samplers, false, text);
  d.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
  return d;
}
