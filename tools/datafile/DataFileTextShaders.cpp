// The text shaders' records (see DataFileTextShaders.h). The GLSL texts
// are the library's files, read into a generated header when the build is
// configured.
#include "tools/datafile/DataFileTextShaders.h"

#include "DataFileTextShaderSources.h"
#include "tools/datafile/DataFileStageBlob.h"

std::vector<DataFileShaderDesc> DataFileQuillTextShaders() {
  const std::vector<uint8_t> vertex = DataFile_StageBlobInputs(
      "VSBlock", 0, 320, {{"kvg_Matrices", 0, 320, 5, 4, 5}}, {},
      {{"POSITION", 0}, {"NORMAL", 0}, {"COLOR", 0}, {"TEXCOORD", 0}, {"COLOR", 1}}, kQuillText_vertex);
  const std::vector<std::string> attributes = {"in_Position", "in_Normal", "in_Colour", "in_TextureCoord",
                                               "in_Colour2"};
  DataFileShaderDesc msdf;
  msdf.name = "__quill_shd_msdf";
  msdf.vertex = vertex;
  // std140: the vec2 at 0, the three floats after it; 20 bytes round to 32.
  msdf.pixel = DataFile_StageBlob("PSBlock", 1, 32,
                                  {{"u_vTexel", 0, 8, 3, 2, 0},
                                   {"u_fMSDFRange", 8, 4, 3, 1, 0},
                                   {"u_fMSDFThicknessOffset", 12, 4, 3, 1, 0},
                                   {"u_fSecondDraw", 16, 4, 3, 1, 0}},
                                  {"kvg_BaseTexture"}, false, kQuillText_msdf);
  msdf.attributes = attributes;
  DataFileShaderDesc standard;
  standard.name = "__quill_shd_standard";
  standard.vertex = vertex;
  standard.pixel = DataFile_StageBlob(nullptr, 1, 0, {}, {"kvg_BaseTexture"}, false, kQuillText_standard);
  standard.attributes = attributes;
  return {msdf, standard};
}
