// FEDS records and filter shaders. Invariant: a filter's pixel blob states
// for every uniform the std140 offset and size its GLSL block gives it, so
// the engine's CPU copy and the device read the same bytes.
#include "tools/datafile/DataFileEffectWriter.h"

#include "tools/datafile/DataFileStageBlob.h"

#include <cstring>

// Writes effect records into a chunk, and separately builds whole shader descriptions for filters
// from a fragment body and its uniforms. DataFileFilterShader goes through the uniforms once,
// making the layout entries and the GLSL block text side by side, then wraps the body in fixed
// declarations and pairs it with the shared vertex program. The body runs inside main, where it
// can read v_uv and v_colour and sets o_colour.
CChunkBuilder& DataFileWrite_FEDS(CDataFileWriter& w, const std::vector<DataFileEffectDesc>& effects,
                                  uint32_t version) {
  CChunkBuilder& c = w.Chunk("FEDS");
  c.U32(version);
  c.U32(uint32_t(effects.size()));
  std::vector<size_t> slots;
  // The offset table comes before the records, so its slots are written as zeros and filled in
  // once each record's start is known.
  for (size_t i = 0; i < effects.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < effects.size(); ++i) {
    c.SetOffset(slots[i], c, c.Size());
    c.String(effects[i].name);
    // The second field is written either way, so each record keeps the same shape.
    if (effects[i].hasJson)
      c.String(effects[i].json);
    else
      c.Null();
  }
  return c;
}

namespace {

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
  std::vector<DataFileStageUniform> uniforms;
  std::string blockText;
  int32_t offset = 0;
  for (const DataFileFilterUniform& u : desc.uniforms) {
    // Clamped to 1 to 4, which also keeps the index into kFilterTypes in range.
    const int32_t columns = u.columns < 1 ? 1 : u.columns > 4 ? 4 : u.columns;
    const int32_t bytes = 4 * columns;
    // std140: arrays and vec3/vec4 start on 16 bytes, vec2 on 8.
    const int32_t align = u.arrayLength > 0 || columns >= 3 ? 16 : columns == 2 ? 8 : 4;
    offset = (offset + align - 1) / align * align;
    // The last array element is not padded: float[3] has size 2 * 16 + 4 = 36, while offset below
    // moves on by 48.
    const int32_t size = u.arrayLength > 0 ? 16 * (u.arrayLength - 1) + bytes : bytes;
    uniforms.push_back({u.name, offset, size, u.integer ? 2 : 3, columns, u.arrayLength});
    blockText += std::string("  ") + kFilterTypes[u.integer ? 1 : 0][columns - 1] + " " + u.name +
                 (u.arrayLength > 0 ? "[" + std::to_string(u.arrayLength) + "]" : "") + ";\n";
    offset += u.arrayLength > 0 ? 16 * u.arrayLength : bytes;
  }
  // A vec2 at 0 and a vec3 at 16 end at 28, so the block takes 32 bytes.
  const int32_t blockSize = (offset + 15) / 16 * 16;
  std::string text = "#version 330\nuniform sampler2D kvg_BaseTexture;\n";
  for (const std::string& s : desc.samplers) text += "uniform sampler2D " + s + ";\n";
  // An empty block is not valid GLSL, so without uniforms none is written and the blob gets a null
  // block name.
  if (!uniforms.empty()) text += "layout(std140) uniform PSBlock {\n" + blockText + "};\n";
  text += "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 o_colour;\nvoid main() {\n" + desc.body + "\n}\n";
  // Same order as the sampler declarations in the text, with the base texture first.
  std::vector<std::string> samplers = {"kvg_BaseTexture"};
  samplers.insert(samplers.end(), desc.samplers.begin(), desc.samplers.end());
  DataFileShaderDesc d;
  d.name = desc.effect + "_shader";
  d.type = 1;
  // 320 is five mat4 of 64 bytes, matching VSBlock in kFilterVertex; the two must change together.
  d.vertex = DataFile_StageBlob("VSBlock", 0, 320, {{"kvg_Matrices", 0, 320, 5, 4, 5}}, {}, true, kFilterVertex);
  d.pixel = DataFile_StageBlob(uniforms.empty() ? nullptr : "PSBlock", 1, blockSize, uniforms, samplers, false, text);
  d.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
  return d;
}
