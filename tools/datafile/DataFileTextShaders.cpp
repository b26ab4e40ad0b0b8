// The text shaders' records (see DataFileTextShaders.h). The GLSL texts
// are the library's files, read into a generated header when the build is
// configured; the uniform tables below list each block's members in the
// order of its GLSL declaration, and their std140 offsets are computed
// from that order, so a table can only drift from its file by naming a
// member differently or out of place.
#include "tools/datafile/DataFileTextShaders.h"

#include "DataFileTextShaderSources.h"
#include "tools/datafile/DataFileStageBlob.h"

namespace {

// std140: scalars on 4 bytes, vec2 on 8, vec3 and vec4 on 16; an array's
// elements one 16-byte register each. `offset` starts where the block's
// earlier members end and is left at its end; the members follow it.
std::vector<DataFileStageUniform> Std140(const std::vector<DataFileFilterUniform>& members, int32_t* offset) {
  std::vector<DataFileStageUniform> out;
  for (const DataFileFilterUniform& m : members) {
    const int32_t bytes = 4 * m.columns;
    const int32_t align = m.arrayLength > 0 || m.columns >= 3 ? 16 : m.columns == 2 ? 8 : 4;
    *offset = (*offset + align - 1) / align * align;
    const int32_t size = m.arrayLength > 0 ? 16 * (m.arrayLength - 1) + bytes : bytes;
    out.push_back({m.name, *offset, size, m.integer ? 2 : 3, m.columns, m.arrayLength});
    *offset += m.arrayLength > 0 ? 16 * m.arrayLength : bytes;
  }
  return out;
}

int32_t Registers(int32_t bytes) { return (bytes + 15) / 16 * 16; }

}  // namespace

// What the element (without a typist) and the typist send to both shaders.
std::vector<DataFileFilterUniform> DataFileQuillTextSharedUniforms() {
  return {
      {"u_fTime", false, 1, 0},
      {"u_vColourBlend", false, 4, 0},
      {"u_fBlinkState", false, 1, 0},
      {"u_vGradient", false, 4, 0},
      {"u_vSkew", false, 2, 0},
      {"u_vFlash", false, 4, 0},
      {"u_vRegionActive", false, 2, 0},
      {"u_vRegionColour", false, 4, 0},
      {"u_aDataFields", false, 1, 21},
      {"u_aBezier", false, 1, 6},
      {"u_iTypewriterUseLines", true, 1, 0},
      {"u_iTypewriterMethod", true, 1, 0},
      {"u_iTypewriterCharMax", true, 1, 0},
      {"u_fTypewriterWindowArray", false, 1, 6},
      {"u_fTypewriterSmoothness", false, 1, 0},
      {"u_vTypewriterStartPos", false, 2, 0},
      {"u_vTypewriterStartScale", false, 2, 0},
      {"u_fTypewriterStartRotation", false, 1, 0},
      {"u_fTypewriterAlphaDuration", false, 1, 0},
  };
}

std::vector<DataFileFilterUniform> DataFileQuillTextMsdfUniforms() {
  return {
      {"u_vTexel", false, 2, 0},
      {"u_fMSDFRange", false, 1, 0},
      {"u_fMSDFThicknessOffset", false, 1, 0},
      {"u_fSecondDraw", false, 1, 0},
      {"u_vShadowOffsetAndSoftness", false, 3, 0},
      {"u_vShadowColour", false, 4, 0},
      {"u_vBorderColour", false, 3, 0},
      {"u_fBorderThickness", false, 1, 0},
      {"u_vOutputSize", false, 2, 0},
  };
}

std::vector<DataFileShaderDesc> DataFileQuillTextShaders() {
  int32_t vertexEnd = 320;
  std::vector<DataFileStageUniform> vertexUniforms = {{"kvg_Matrices", 0, 320, 5, 4, 5}};
  for (DataFileStageUniform& u : Std140(DataFileQuillTextSharedUniforms(), &vertexEnd))
    vertexUniforms.push_back(std::move(u));
  const std::vector<uint8_t> vertex = DataFile_StageBlobInputs(
      "VSBlock", 0, Registers(vertexEnd), vertexUniforms, {},
      {{"POSITION", 0}, {"NORMAL", 0}, {"COLOR", 0}, {"TEXCOORD", 0}, {"COLOR", 1}}, kQuillText_vertex);
  const std::vector<std::string> attributes = {"in_Position", "in_Normal", "in_Colour", "in_TextureCoord",
                                               "in_Colour2"};
  DataFileShaderDesc msdf;
  msdf.name = "__quill_shd_msdf";
  msdf.vertex = vertex;
  int32_t pixelEnd = 0;
  const std::vector<DataFileStageUniform> pixelUniforms = Std140(DataFileQuillTextMsdfUniforms(), &pixelEnd);
  msdf.pixel =
      DataFile_StageBlob("PSBlock", 1, Registers(pixelEnd), pixelUniforms, {"kvg_BaseTexture"}, false, kQuillText_msdf);
  msdf.attributes = attributes;
  DataFileShaderDesc standard;
  standard.name = "__quill_shd_standard";
  standard.vertex = vertex;
  standard.pixel = DataFile_StageBlob(nullptr, 1, 0, {}, {"kvg_BaseTexture"}, false, kQuillText_standard);
  standard.attributes = attributes;
  return {msdf, standard};
}
