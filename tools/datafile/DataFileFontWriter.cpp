// FONT chunk records and the SDF shader records.
#include "tools/datafile/DataFileFontWriter.h"

#include "tools/datafile/DataFileStageBlob.h"

#include <algorithm>
#include <cstring>

namespace {

// Produces two separate things: the FONT chunk, and the descriptions of three shaders that draw
// text from distance-field textures. DataFileWrite_FONT reserves one slot per font, then appends
// each font record with its own glyph table behind it, sorting copies of the glyphs on the way.
// DataFileSDFShaders pairs a different pixel program with one shared vertex program through
// SdfShader, and SdfStageBlob packs each program with the tables that describe its inputs. Those
// tables repeat by hand what the GLSL text declares, so a change to one side needs the same change
// on the other.
uint32_t FontWriterFloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

}  // namespace

// The page layout has to be filled in before this call, because record positions are read from it
// while the fonts are written. A font that is not present is still counted and keeps a zero slot.
CChunkBuilder& DataFileWrite_FONT(CDataFileWriter& w, int version, const std::vector<DataFileFontDesc>& fonts,
                                  const DataFileTexturePageLayout* pages) {
  CChunkBuilder& c = w.Chunk("FONT");
  c.U32(uint32_t(fonts.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < fonts.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < fonts.size(); ++i) {
    const DataFileFontDesc& f = fonts[i];
    if (!f.present) continue;
    c.SetOffset(slots[i], c, c.Size());
    if (f.name.empty()) c.Null(); else c.String(f.name);
    if (f.fontName.empty()) c.Null(); else c.String(f.fontName);
    // Before version 17 the fraction is cut off, so a size of 12.75 is written as 12.
    if (version >= 17) c.F32(f.size); else c.I32(int32_t(f.size));
    c.U32(f.bold ? 1 : 0);
    c.U32(f.italic ? 1 : 0);
    // Three values share this word: first in bits 0 to 15, charset in bits 16 to 23 and antialias
    // plus one in bits 24 to 31. The plus one tells level 0 from unset: first 32, charset 0 and
    // antialias 1 give 0x02000020, while antialias -1 gives 0x00000020.
    c.U32((uint32_t(f.first) & 0xFFFFu) | (uint32_t(f.charset & 0xFF) << 16) |
          (f.antialias >= 0 ? uint32_t((f.antialias + 1) & 0xFF) << 24 : 0u));
    c.I32(f.last);
    const size_t entryAt = c.U32(0);
    // The target lies in the chunk of the page records, not in this one. Without a layout, or with
    // an index outside it, the word stays 0.
    if (f.entry >= 0 && pages != nullptr && size_t(f.entry) < pages->records.size())
      c.SetOffset(entryAt, *pages->chunk, pages->records[size_t(f.entry)]);
    c.U32(FontWriterFloatBits(f.scaleX));
    c.U32(FontWriterFloatBits(f.scaleY));
    if (version >= 17) {
      c.I32(f.ascenderOffset);
      c.I32(f.ascender);
      c.I32(f.sdfSpread);
      c.I32(f.lineHeight);
    }
    // The caller's description is const, so a copy is sorted. The stable sort keeps glyphs with
    // the same code in the order they were given.
    std::vector<DataFileFontGlyphDesc> glyphs = f.glyphs;
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.ch < b.ch; });
    c.U32(uint32_t(glyphs.size()));
    std::vector<size_t> glyphSlots;
    for (size_t j = 0; j < glyphs.size(); ++j) glyphSlots.push_back(c.U32(0));
    for (size_t j = 0; j < glyphs.size(); ++j) {
      DataFileFontGlyphDesc& g = glyphs[j];
      c.SetOffset(glyphSlots[j], c, c.Size());
      // Pairs compare by preceding code first and by amount when the codes are equal. Codes from
      // 0x8000 up are negative here and so come before all others.
      std::stable_sort(g.kerning.begin(), g.kerning.end());
      c.U16(g.ch);
      // The kerning count goes last of these eight values, directly ahead of the pairs it counts.
      // Negative values keep their bit pattern, so -1 is written as 0xFFFF.
      for (int16_t v : {g.x, g.y, g.w, g.h, g.shift, g.offset, g.yoffset, int16_t(g.kerning.size())}) c.U16(uint16_t(v));
      for (const auto& k : g.kerning) {
        c.U16(uint16_t(k.first));
        c.U16(uint16_t(k.second));
      }
      // A glyph takes 18 bytes plus 4 per kerning pair, which is always two short of a multiple of
      // 4. With one pair, 22 bytes are padded to 24 before the next glyph or font begins.
      c.Align(4);
    }
  }
  return c;
}

// ---- SDF shaders -----------------------------------------------------------------------------

namespace {

// The offset and size are in bytes from the start of the uniform block.
struct SdfBlobUniform {
  const char* name;
  int32_t offset, size, columns;
};

// One stage blob: an optional constant buffer of float uniforms (columns 16:
// a 4 x 4 matrix array of five), an optional base-texture sampler, the
// vertex inputs and the program text.
std::vector<uint8_t> SdfStageBlob(const char* block, int32_t reg, int32_t blockSize,
                                  const std::vector<SdfBlobUniform>& uniforms, bool sampler, bool inputs,
                                  const std::string& text) {
  std::vector<DataFileStageUniform> records;
  for (const SdfBlobUniform& u : uniforms) {
    // A column count of 16 is only a marker: the record then gets 4 columns and a last value of 5,
    // the length of kvg_Matrices.
    const bool matrices = u.columns == 16;
    records.push_back({u.name, u.offset, u.size, matrices ? 5 : 3, matrices ? 4 : u.columns, matrices ? 5 : 0});
  }
  const std::vector<std::string> samplers =
      sampler ? std::vector<std::string>{"sampler__kvg_BaseTexture"} : std::vector<std::string>{};
  return DataFile_StageBlob(block, reg, blockSize, records, samplers, inputs, text);
}

// The position stands left of the matrix and is treated as a row vector; swapping the operands
// would apply the transposed matrix. The three inputs have the names listed in SdfShader's
// attributes.
const char kSdfVertex[] = R"(#version 330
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

// Distances are stored with 0.5 on the outline and more inside; a threshold t
// keeps what lies at or above it, softened over one screen pixel.
const char kSdfPlainPixel[] = R"(#version 330
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  float d = texture(kvg_BaseTexture, v_uv).a;
  float w = max(fwidth(d) * 0.5, 0.0001);
  o_colour = vec4(v_colour.rgb, v_colour.a * smoothstep(0.5 - w, 0.5 + w, d));
}
)";

// Layers are laid down from back to front: glow, outline, core. Each mix replaces what lies below
// by its coverage, so where k is 1 the result is the core colour alone, even if that colour is
// translucent. The lower limit on w keeps the two smoothstep edges apart where the distance is
// flat, since equal edges give an undefined result.
const char kSdfEffectPixel[] = R"(#version 330
uniform sampler2D kvg_BaseTexture;
layout(std140) uniform PSBlock {
  float kvg_SDF_DrawGlow;
  vec2 kvg_SDF_Glow_MinMax;
  vec4 kvg_SDF_Glow_Col;
  float kvg_SDF_DrawOutline;
  float kvg_SDF_Outline_Thresh;
  vec4 kvg_SDF_Outline_Col;
  float kvg_SDF_Core_Thresh;
  vec4 kvg_SDF_Core_Col;
};
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  float d = texture(kvg_BaseTexture, v_uv).a;
  float w = max(fwidth(d) * 0.5, 0.0001);
  vec4 c = vec4(0.0);
  if (kvg_SDF_DrawGlow > 0.5) {
    c = vec4(kvg_SDF_Glow_Col.rgb, kvg_SDF_Glow_Col.a * smoothstep(kvg_SDF_Glow_MinMax.x, kvg_SDF_Glow_MinMax.y, d));
  }
  if (kvg_SDF_DrawOutline > 0.5) {
    float o = smoothstep(kvg_SDF_Outline_Thresh - w, kvg_SDF_Outline_Thresh + w, d);
    c = mix(c, vec4(kvg_SDF_Outline_Col.rgb, kvg_SDF_Outline_Col.a), o);
  }
  float k = smoothstep(kvg_SDF_Core_Thresh - w, kvg_SDF_Core_Thresh + w, d);
  c = mix(c, vec4(kvg_SDF_Core_Col.rgb, kvg_SDF_Core_Col.a), k);
  o_colour = c * v_colour;
}
)";

// Only the alpha of the vertex colour counts here; the visible colour comes from kvg_SDF_Blur_Col.
const char kSdfBlurPixel[] = R"(#version 330
uniform sampler2D kvg_BaseTexture;
layout(std140) uniform PSBlock {
  vec2 kvg_SDF_Blur_MinMax;
  vec4 kvg_SDF_Blur_Col;
};
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  float d = texture(kvg_BaseTexture, v_uv).a;
  float a = smoothstep(kvg_SDF_Blur_MinMax.x, kvg_SDF_Blur_MinMax.y, d);
  o_colour = vec4(kvg_SDF_Blur_Col.rgb, kvg_SDF_Blur_Col.a * a * v_colour.a);
}
)";

// The vertex block sits at register 0 and holds five matrices of 64 bytes each, hence 320; the
// pixel blocks below use register 1.
DataFileShaderDesc SdfShader(const char* name, std::vector<uint8_t> pixel) {
  DataFileShaderDesc d;
  d.name = name;
  d.type = 1;
  d.vertex = SdfStageBlob("VSBlock", 0, 320, {{"kvg_Matrices", 0, 320, 16}}, false, true, kSdfVertex);
  d.pixel = std::move(pixel);
  d.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
  return d;
}

}  // namespace

std::vector<DataFileShaderDesc> DataFileSDFShaders() {
  std::vector<DataFileShaderDesc> out;
  out.push_back(SdfShader("__zqr_sdf_shader", SdfStageBlob(nullptr, 0, 0, {}, true, false, kSdfPlainPixel)));
  // Offsets follow std140: a vec2 starts on a multiple of 8 and a vec4 on a multiple of 16. The
  // outline threshold ends at 40, so its colour moves up to 48; the core colour starts at 80 and
  // ends at 96, the block size.
  out.push_back(SdfShader("__zqr_sdf_effect_shader",
                          SdfStageBlob("PSBlock", 1, 96,
                                       {{"kvg_SDF_DrawGlow", 0, 4, 1},
                                        {"kvg_SDF_Glow_MinMax", 8, 8, 2},
                                        {"kvg_SDF_Glow_Col", 16, 16, 4},
                                        {"kvg_SDF_DrawOutline", 32, 4, 1},
                                        {"kvg_SDF_Outline_Thresh", 36, 4, 1},
                                        {"kvg_SDF_Outline_Col", 48, 16, 4},
                                        {"kvg_SDF_Core_Thresh", 64, 4, 1},
                                        {"kvg_SDF_Core_Col", 80, 16, 4}},
                                       true, false, kSdfEffectPixel)));
  // The vec2 ends at 8 but the vec4 after it has to start at 16, which makes the block 32 bytes.
  out.push_back(SdfShader("__zqr_sdf_blur_shader",
                          SdfStageBlob("PSBlock", 1, 32,
                                       {{"kvg_SDF_Blur_MinMax", 0, 8, 2}, {"kvg_SDF_Blur_Col", 16, 16, 4}}, true,
                                       false, kSdfBlurPixel)));
  return out;
}
