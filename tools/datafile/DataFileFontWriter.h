// FONT records and the three signed-distance-field shaders for the data-file
// writer. Invariant: glyphs are written sorted by character code (fonts look
// glyphs up by binary search) and each glyph's kerning pairs sorted by the
// preceding code as a signed 16-bit value.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

struct DataFileFontGlyphDesc {
  uint16_t ch = 0;
  int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0, yoffset = 0;
  std::vector<std::pair<int16_t, int16_t>> kerning;  // {preceding code, amount}
};

// `version` picks the record layout: from 17 the float size and the ascender,
// SDF spread and line-height words; before it an integer size. `entry`
// indexes the TPAG layout (-1: none).
struct DataFileFontDesc {
  bool present = true;
  std::string name;
  std::string fontName;  // empty: no string
  float size = 12.0f;
  bool bold = false, italic = false;
  int32_t first = 32;
  int32_t charset = 0;
  int32_t antialias = -1;  // -1: the byte stays 0
  int32_t last = 127;
  int32_t entry = -1;
  float scaleX = 1.0f, scaleY = 1.0f;
  int32_t ascenderOffset = 0, ascender = 0, sdfSpread = 0, lineHeight = 0;
  std::vector<DataFileFontGlyphDesc> glyphs;
};
CChunkBuilder& DataFileWrite_FONT(CDataFileWriter& w, int version, const std::vector<DataFileFontDesc>& fonts,
                                  const DataFileTexturePageLayout* pages = nullptr);

// "__zqr_sdf_shader", "__zqr_sdf_effect_shader" and "__zqr_sdf_blur_shader":
// GLSL 330 stage programs with the blob tables the engine reads (their
// uniforms are the kvg_SDF_* names the text drawer sets).
std::vector<DataFileShaderDesc> DataFileSDFShaders();
