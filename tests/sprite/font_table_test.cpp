// The font table, FreeType start-up, fonts from font files and their glyph
// cache, and the SDF passes with the writer's shaders.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "engine/data/FileRoots.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderProgram.h"
#include "engine/platform/Console.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "tests/sprite/font_fixture.h"

namespace font_table_test {

namespace {

class FontTableTest : public FontFixture {};

TEST_F(FontTableTest, SlotsAreNeverReusedAndGrowByFive) {
  const int32_t s = AddSprite("spr", 2, 8, 8);
  const int32_t a = Font_AddSpriteExt(s, "ab", true, 0);
  const int32_t b = Font_AddSpriteExt(s, "ab", true, 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_STREQ(Font_GetName(1), "__newfont1");
  EXPECT_EQ(Font_Capacity(), 5);
  EXPECT_TRUE(Font_Delete(0));
  EXPECT_FALSE(Font_Delete(0));
  EXPECT_STREQ(Font_GetName(0), "<undefined>");
  EXPECT_EQ(Font_AddSpriteExt(s, "ab", true, 0), 2);  // appended, the freed slot stays empty
  EXPECT_FALSE(Font_Exists(0));
  for (int i = 0; i < 3; ++i) Font_AddSpriteExt(s, "ab", true, 0);
  EXPECT_EQ(Font_Count(), 6);
  EXPECT_EQ(Font_Capacity(), 10);
  // A font that fails to build gives -1 and leaves the count.
  CConsoleCapture quiet;
  EXPECT_EQ(Font_AddFile("no such font", 12, false, false, 32, 127), -1);
  EXPECT_EQ(Font_Count(), 6);
  std::vector<int32_t> ids;
  Font_CollectIds(&ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  // Replacing keeps the slot's name; an invalid replacement keeps the font.
  EXPECT_TRUE(Font_ReplaceSpriteExt(1, s, "xy", true, 0));
  EXPECT_STREQ(Font_GetName(1), "__newfont1");
  EXPECT_EQ(Font_Get(1)->GetGlyph('x', false)->ch, 'x');
  EXPECT_FALSE(Font_ReplaceSpriteExt(1, 9999, "ab", true, 0));
  EXPECT_EQ(Font_Get(1)->GetGlyph('x', false)->ch, 'x');
  EXPECT_FALSE(Font_ReplaceSpriteExt(40, s, "ab", true, 0));
}

TEST_F(FontTableTest, InitReadsTheSpreadAndReportsFailures) {
  EXPECT_EQ(Font_CurrentSpread(), 8);
  ASSERT_NE(Font_Library(), nullptr);
  Font_FreeType.getSpread = [](FT_LibraryRec_*, int32_t*) { return int32_t(7); };
  CConsoleCapture out;
  Font_Init();
  EXPECT_EQ(out.Text(), "Couldn't get SDF spread value from FreeType 7\n");
  EXPECT_EQ(Font_CurrentSpread(), 8);

  // A library that cannot start: both lines, and fonts from files fail.
  Font_ShutdownFreeType();
  Font_FreeType.initLibrary = [](FT_LibraryRec_** library) {
    *library = nullptr;
    return int32_t(5);
  };
  Font_FreeType.getSpread = [](FT_LibraryRec_*, int32_t*) { return int32_t(6); };
  out.Clear();
  Font_Init();
  EXPECT_EQ(out.Text(), "Error while initialising FreeType 5\nCouldn't get SDF spread value from FreeType 6\n");
  EXPECT_EQ(Font_Library(), nullptr);
  out.Clear();
  EXPECT_EQ(Font_AddFile("DejaVuSans", 12, false, false, 32, 127), -1);
  EXPECT_NE(out.Text().find("Unable to open font file DejaVuSans"), std::string::npos) << out.Text();
}

TEST_F(FontTableTest, FontFilesAreFoundInSaveAreaProgramFolderThenSystemFolders) {
  // The system folders, with ".ttf" tried second.
  const int32_t sys = Font_AddFile("DejaVuSans", 12, false, false, 32, 1000);
  ASSERT_GE(sys, 0);
  CFontKvg* f = Font_Get(sys);
  EXPECT_TRUE(f->HasGlyphCache());
  EXPECT_EQ(f->GetLast(), 255);
  EXPECT_EQ(f->GetFirst(), 32);
  EXPECT_EQ(f->Antialias(), 3);
  EXPECT_STREQ(f->GetFontName(), "DejaVuSans");
  // Every glyph still waits for the cache; the space record comes first.
  EXPECT_EQ(f->GetGlyph('A', false)->x, -1);
  EXPECT_GT(f->GetGlyph('A', false)->shift, 0);

  // A font file in the save area wins over the system one of the same name.
  std::string bytes;
  ASSERT_TRUE(LoadSave_ReadWholeFile((std::string(kDejaVuFolder) + "DejaVuSansMono.ttf").c_str(), &bytes));
  ASSERT_TRUE(LoadSave_WriteSaveFile("DejaVuSans.ttf", bytes.data(), bytes.size()));
  const int32_t fromSave = Font_AddFile("DejaVuSans.ttf", 12, false, false, 32, 127);
  ASSERT_GE(fromSave, 0);
  // Mono: every advance equal.
  EXPECT_EQ(Font_Get(fromSave)->GetAdvance('i'), Font_Get(fromSave)->GetAdvance('W'));
  EXPECT_NE(Font_Get(sys)->GetAdvance('i'), Font_Get(sys)->GetAdvance('W'));
  // Then the program folder.
  const std::string program = m_scratch + "/prog";
  ASSERT_EQ(mkdir(program.c_str(), 0700), 0);
  FILE* out = std::fopen((program + "/Serif.ttf").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  LoadSave_SetProgramDirectory(program.c_str());
  EXPECT_GE(Font_AddFile("Serif.ttf", 12, false, false, 32, 127), 0);

  CConsoleCapture console;
  EXPECT_EQ(Font_AddFile("Nowhere", 12, false, false, 32, 127), -1);
  EXPECT_EQ(console.Text(), "FreeType :: unable to find font file Nowhere\n");
  // Not a font: FreeType refuses it.
  console.Clear();
  FILE* junk = std::fopen((program + "/junk.ttf").c_str(), "wb");
  ASSERT_NE(junk, nullptr);
  std::fputs("not a font", junk);
  std::fclose(junk);
  EXPECT_EQ(Font_AddFile("junk.ttf", 12, false, false, 32, 127), -1);
  EXPECT_NE(console.Text().find(":: Unable to open font file junk.ttf\n"), std::string::npos) << console.Text();
}

TEST_F(FontTableTest, SystemFontPathsLongerThanTheirBufferAreNotFound) {
  // "./" steps keep the path's meaning and only make it longer.
  const std::string folder = kDejaVuFolder;
  const auto named = [&folder](size_t pathLength) {
    std::string name = "DejaVuSans.ttf";
    while (folder.size() + name.size() + 2 <= pathLength) name = "./" + name;
    return name;
  };
  CConsoleCapture quiet;
  const std::string fits = named(2047);  // with its terminator, 2,048 bytes
  EXPECT_EQ(folder.size() + fits.size(), 2047u);
  EXPECT_GE(Font_AddFile(fits.c_str(), 12, false, false, 32, 127), 0);
  const std::string tooLong = "./" + fits;
  EXPECT_EQ(Font_AddFile(tooLong.c_str(), 12, false, false, 32, 127), -1);
}

TEST_F(FontTableTest, CacheTextureSizeRule) {
  EXPECT_EQ(GlyphCache_TextureSize(1024, 16, 12, 100), 256);
  EXPECT_EQ(GlyphCache_TextureSize(1024, 16, 12, 100000), 1024);
  EXPECT_EQ(GlyphCache_TextureSize(-5, 16, 12, 0), 1);  // a nonsense setting stays positive
}

TEST_F(FontTableTest, KerningIsStoredUnderThePrecedingCharacter) {
  const int32_t index = Font_AddFile("DejaVuSans.ttf", 24, false, false, 32, 127);
  ASSERT_GE(index, 0);
  CFontKvg* f = Font_Get(index);
  FT_Face face = f->Cache().face;
  ASSERT_TRUE(FT_HAS_KERNING(face));
  // "AV" and "VA" kern differently in a proportional face when read the
  // right way round; the glyph of the second letter holds the pair.
  FT_Vector av, va;
  ASSERT_EQ(FT_Get_Kerning(face, FT_Get_Char_Index(face, 'A'), FT_Get_Char_Index(face, 'V'), FT_KERNING_DEFAULT, &av), 0);
  ASSERT_EQ(FT_Get_Kerning(face, FT_Get_Char_Index(face, 'V'), FT_Get_Char_Index(face, 'A'), FT_KERNING_DEFAULT, &va), 0);
  const FontKerning* inV = f->FindKerning('A', f->GetGlyph('V', false));
  const FontKerning* inA = f->FindKerning('V', f->GetGlyph('A', false));
  ASSERT_NE(inV, nullptr);
  EXPECT_EQ(inV->amount, (av.x + 63) >> 6);
  if (va.x != 0) {
    ASSERT_NE(inA, nullptr);
    EXPECT_EQ(inA->amount, (va.x + 63) >> 6);
  }
  // A pair made of "T" then "o" is asymmetric: "oT" has none.
  FT_Vector to, ot;
  FT_Get_Kerning(face, FT_Get_Char_Index(face, 'T'), FT_Get_Char_Index(face, 'o'), FT_KERNING_DEFAULT, &to);
  FT_Get_Kerning(face, FT_Get_Char_Index(face, 'o'), FT_Get_Char_Index(face, 'T'), FT_KERNING_DEFAULT, &ot);
  ASSERT_NE(to.x, ot.x);
  const FontKerning* tThenO = f->FindKerning('T', f->GetGlyph('o', false));
  ASSERT_NE(tThenO, nullptr);
  EXPECT_EQ(tThenO->amount, (to.x + 63) >> 6);
}

TEST_F(FontTableTest, CoverageByPixelMode) {
  struct Case {
    int32_t mode;
    std::vector<uint8_t> row;
    std::vector<uint8_t> alpha;
  };
  const Case cases[] = {
      {FT_PIXEL_MODE_MONO, {0xA0}, {255, 0, 255, 0}},
      {FT_PIXEL_MODE_GRAY2, {0x1B}, {0, 85, 170, 255}},
      {FT_PIXEL_MODE_GRAY4, {0x0F, 0x80}, {0, 255, 136, 0}},
      {FT_PIXEL_MODE_GRAY, {0, 7, 200, 255}, {0, 7, 200, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<uint8_t> rgba(16, 9);
    ASSERT_TRUE(GlyphCache_CoverageRow(c.mode, c.row.data(), 4, rgba.data()));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(rgba[size_t(4 * i)], 255);
      EXPECT_EQ(rgba[size_t(4 * i + 3)], c.alpha[size_t(i)]) << i;
    }
  }
  std::vector<uint8_t> rgba(16, 9);
  const uint8_t bgra[16] = {};
  EXPECT_FALSE(GlyphCache_CoverageRow(FT_PIXEL_MODE_BGRA, bgra, 4, rgba.data()));
  EXPECT_EQ(rgba[3], 9);  // left as it was
}

// A run-time font with a cache texture small enough to hold only a few cells.
class GlyphCacheTest : public FontFixture {
 protected:
  // With `settle`, every ASCII glyph is drawn once so that the cells have
  // their final size and later glyphs never lay them out again.
  CFontKvg* SmallCacheFont(int32_t pageSize, bool settle = true) {
    const int32_t saved = BuiltinVars.fontTexturePageSize;
    BuiltinVars.fontTexturePageSize = pageSize;
    const int32_t index = Font_AddFile("DejaVuSansMono.ttf", 12, false, false, 32, 127);
    BuiltinVars.fontTexturePageSize = saved;
    CFontKvg* f = Font_Get(index);
    if (f != nullptr && settle) {
      for (uint32_t ch = 33; ch < 127; ++ch) f->GetGlyph(ch, true);
      VertexBuilder_EndFrame();
    }
    return f;
  }
  static int32_t Cells(const GlyphCache& c) {
    int32_t n = 0;
    for (const GlyphCacheCell* cell = c.head; cell != nullptr; cell = cell->next) ++n;
    return n;
  }
};

TEST_F(GlyphCacheTest, TailCellIsReusedAndMovedToTheHead) {
  EXPECT_EQ(SmallCacheFont(64, false)->Cache().cellWidth, -1);
  CFontKvg* f = SmallCacheFont(64);
  ASSERT_NE(f, nullptr);
  GlyphCache& c = f->Cache();
  FontGlyph* a = f->GetGlyph('a', true);
  if (c.head->glyph != a) {
    // 'a' still had a cell from the settling pass: take it out first.
    a->x = a->y = -1;
    a = f->GetGlyph('a', true);
  }
  ASSERT_GT(c.cellCount, 1);
  EXPECT_EQ(Cells(c), c.cellCount);
  EXPECT_EQ(c.head->glyph, a);
  EXPECT_EQ(a->x, c.head->x);
  EXPECT_GE(a->x, 2);
  // The cell's pixels: white, and somewhere the glyph's coverage.
  int32_t covered = 0;
  for (int32_t r = 0; r < c.cellHeight; ++r) {
    for (int32_t col = 0; col < c.cellWidth; ++col) {
      const uint8_t* p = c.texture->cpuCopy + (size_t(a->y + r) * size_t(c.texture->width) + size_t(a->x + col)) * 4;
      EXPECT_EQ(p[0], 255);
      covered += p[3] > 0;
    }
  }
  EXPECT_GT(covered, 4);
  // Fill every cell, then one more: the least recently used one goes.
  std::vector<FontGlyph*> used{a};
  for (uint32_t ch = 'A'; int32_t(used.size()) < c.cellCount; ++ch) {
    if (ch != 'a') used.push_back(f->GetGlyph(ch, true));
  }
  GlyphCacheCell* tail = c.tail;
  ASSERT_EQ(tail->glyph, a);
  FontGlyph* next = f->GetGlyph('z', true);
  EXPECT_EQ(c.head, tail);
  EXPECT_EQ(tail->glyph, next);
  EXPECT_EQ(a->x, -1);
  EXPECT_EQ(a->y, -1);
  // Used again, the glyph is rendered again.
  f->GetGlyph('a', true);
  EXPECT_NE(a->x, -1);
}

TEST_F(GlyphCacheTest, ReusingACellStampedThisFrameFlushesFirst) {
  CFontKvg* f = SmallCacheFont(64);
  ASSERT_NE(f, nullptr);
  GlyphCache& c = f->Cache();
  f->GetGlyph('a', true);
  const int32_t cells = c.cellCount;
  // Draw more distinct glyphs than there are cells, each as a quad sampling
  // its cell: the batch must be drawn before a cell it uses is overwritten.
  Recorder()->ClearRecording();
  const int32_t glyphs = cells * 3;
  for (int32_t i = 0; i < glyphs; ++i) {
    const FontGlyph* g = f->GetGlyph(uint32_t('!' + i), true);
    ASSERT_NE(g->x, -1) << i;
    auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleList, c.texture, 24, 6));
    for (int k = 0; k < 6; ++k) v[k] = GR_Vertex24{float(g->x), float(g->y), 0xFFFFFFFFu, 0.0f, 0.0f, 0.0f};
  }
  VertexBuilder_Flush();
  // Every cell reuse within the frame drew what was waiting.
  size_t drawn = 0;
  for (const GpuDrawRecord& d : Recorder()->Draws()) drawn += d.vertexCount;
  EXPECT_EQ(drawn, size_t(glyphs) * 6);
  EXPECT_GE(Recorder()->Draws().size(), size_t(glyphs / cells));

  // In a later frame the cells are reused without a flush.
  VertexBuilder_EndFrame();
  Recorder()->ClearRecording();
  for (int32_t i = 0; i < cells; ++i) f->GetGlyph(uint32_t('A' + i), true);
  EXPECT_TRUE(Recorder()->Draws().empty());
}

TEST_F(GlyphCacheTest, ALargerGlyphLaysTheCellsOutAgain) {
  CFontKvg* f = SmallCacheFont(256, false);
  ASSERT_NE(f, nullptr);
  GlyphCache& c = f->Cache();
  FontGlyph* dot = f->GetGlyph('.', true);
  const int32_t smallCells = c.cellCount;
  const int32_t w = c.cellWidth, h = c.cellHeight;
  FontGlyph* big = f->GetGlyph('W', true);
  EXPECT_GT(c.cellWidth * c.cellHeight, w * h);
  EXPECT_LT(c.cellCount, smallCells);
  EXPECT_EQ(dot->x, -1);  // evicted by the new layout
  EXPECT_EQ(c.head->glyph, big);
  // Switching SDF on empties the cache too; the same setting again does not.
  f->EnableSDF(true);
  EXPECT_EQ(big->x, -1);
  EXPECT_TRUE(f->IsSDF());
  f->GetGlyph('W', true);
  f->EnableSDF(true);
  EXPECT_NE(big->x, -1);
  f->SetSDFSpread(12);
  EXPECT_EQ(big->x, -1);
  EXPECT_EQ(f->GetSDFSpread(), 12);
}

// ---- SDF passes ---------------------------------------------------------------------------

class SDFPassTest : public FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    CDataFileWriter w;
    DataFileWrite_SHDR(w, DataFileSDFShaders());
    m_shaders = w.Finish();
    const uint32_t at = m_shaders.ChunkData("SHDR");
    GameData_SetWalkImage(m_shaders.Data(), m_shaders.Size());
    ASSERT_TRUE(Shader_LoadChunk(m_shaders.Data() + at, m_shaders.GetU32(at - 4), m_shaders.Data()));
    Font_InitSDFShaders();
    DataFileFontDesc d;
    d.name = "sdf";
    d.sdfSpread = 4;
    d.glyphs = {FontGlyphDesc('a', 5, 12, 5)};
    ASSERT_TRUE(LoadFonts(17, {d}));
    m_font = Font_Get(0);
    ASSERT_TRUE(m_font->IsSDF());
  }
  static std::vector<float> Uniform(const char* shader, const char* name, int n) {
    const ShaderAsset* a = Shader_Get(Shader_FindByName(shader));
    ShaderProgram* p = ShaderProgram_Get(a->program);
    const int32_t handle = Shader_FindUniform(a, name);
    EXPECT_GE(handle, 0) << name;
    if (handle < 0) return {};
    const ShaderUniform& u = p->uniforms[size_t(handle)];
    std::vector<float> out(static_cast<size_t>(n), 0.0f);
    std::memcpy(out.data(), p->buffers[size_t(u.buffer)].cpu.data() + u.offset, size_t(n) * 4);
    return out;
  }
  DataFileImage m_shaders;
  CFontKvg* m_font = nullptr;
};

TEST_F(SDFPassTest, PassesAndTheirUniforms) {
  for (const char* name : {"__zqr_sdf_shader", "__zqr_sdf_effect_shader", "__zqr_sdf_blur_shader"}) {
    const ShaderAsset* a = Shader_Get(Shader_FindByName(name));
    ASSERT_NE(a, nullptr) << name;
    EXPECT_FALSE(a->hasError) << name << ": " << a->errorText;
    EXPECT_GE(a->program, 0) << name;
  }
  RenderStateManager& rs = GR_RenderStates();
  const int32_t before = rs.GetSamplerState(0, 0);
  // Effects off: the plain shader, linear filtering while it is in use.
  Font_BeginSDF(m_font, false, nullptr);
  EXPECT_EQ(Font_SDFPassInUse(), 0);
  EXPECT_EQ(Shader_Active(), Shader_Get(Shader_FindByName("__zqr_sdf_shader")));
  EXPECT_EQ(rs.GetSamplerState(0, 0), 1);
  EXPECT_EQ(rs.GetSamplerState(0, 1), 1);
  Font_BeginSDF(m_font, false, nullptr);  // a pass already in use: nothing changes
  EXPECT_EQ(Font_SDFPassInUse(), 0);
  Font_EndSDF();
  EXPECT_EQ(Font_SDFPassInUse(), -1);
  EXPECT_EQ(Shader_Active(), nullptr);
  EXPECT_EQ(rs.GetSamplerState(0, 0), before);

  // Effects on: pass 1 writes the thresholds; f = 1 / 8 for spread 4.
  FontEffects& e = m_font->Effects();
  e.enabled = true;
  e.thickness = 1.0f;
  e.glowEnable = true;
  e.glowStart = 2.0f;
  e.glowEnd = 6.0f;
  e.outlineEnable = false;
  e.outlineDistance = 2.0f;
  e.coreColour = 0x0000FF00u;  // green
  e.coreAlpha = 0.5f;
  e.dropShadowEnable = true;
  e.dropShadowSoftness = 4.0f;
  e.dropShadowColour = 0xFF0000FFu;
  EXPECT_TRUE(Font_NeedsShadowPass(m_font, nullptr));
  Font_BeginSDF(m_font, false, nullptr);
  EXPECT_EQ(Font_SDFPassInUse(), 1);
  const char* effect = "__zqr_sdf_effect_shader";
  EXPECT_EQ(Uniform(effect, "kvg_SDF_DrawGlow", 1)[0], 1.0f);
  // T(7) = 1 - (7/8 + 0.5) = -0.375 -> 0.001; T(3) = 0.125.
  EXPECT_EQ(Uniform(effect, "kvg_SDF_Glow_MinMax", 2), (std::vector<float>{0.001f, 0.125f}));
  EXPECT_EQ(Uniform(effect, "kvg_SDF_DrawOutline", 1)[0], 0.0f);
  EXPECT_EQ(Uniform(effect, "kvg_SDF_Outline_Thresh", 1)[0], 0.125f);
  EXPECT_EQ(Uniform(effect, "kvg_SDF_Core_Thresh", 1)[0], 0.375f);
  EXPECT_EQ(Uniform(effect, "kvg_SDF_Core_Col", 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.5f}));
  Font_EndSDF();

  // The shadow pass: the blur shader; its second value is not clamped.
  e.thickness = -4.0f;
  Font_BeginSDF(m_font, true, nullptr);
  EXPECT_EQ(Font_SDFPassInUse(), 2);
  // h = 2: T(-2) = 0.75; 1 - ((-6) / 8 + 0.5) = 1.25.
  EXPECT_EQ(Uniform("__zqr_sdf_blur_shader", "kvg_SDF_Blur_MinMax", 2), (std::vector<float>{0.75f, 1.25f}));
  EXPECT_EQ(Uniform("__zqr_sdf_blur_shader", "kvg_SDF_Blur_Col", 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
  Font_EndSDF();

  // Given effects replace the font's own.
  FontEffects plain;
  Font_BeginSDF(m_font, true, &plain);
  EXPECT_EQ(Font_SDFPassInUse(), 0);
  Font_EndSDF();
  EXPECT_FALSE(Font_NeedsShadowPass(m_font, &plain));
  EXPECT_FLOAT_EQ(Font_SDFThreshold(0.0f, 8), 0.5f);
  EXPECT_FLOAT_EQ(Font_SDFThreshold(-100.0f, 8), 0.9999f);
}

TEST_F(SDFPassTest, AScriptShaderKeepsTheSDFShadersOff) {
  m_font->Effects().enabled = true;
  m_font->Effects().dropShadowEnable = true;
  ShaderAsset* script = Shader_Get(Shader_FindByName("__zqr_sdf_blur_shader"));
  Shader_SetPending(script);
  Shader_Apply();
  EXPECT_FALSE(Font_NeedsShadowPass(m_font, nullptr));
  Font_BeginSDF(m_font, false, nullptr);
  EXPECT_EQ(Font_SDFPassInUse(), -1);
  EXPECT_EQ(Shader_Active(), script);
  Font_EndSDF();
  EXPECT_EQ(Shader_Active(), script);
}

TEST_F(SDFPassTest, RunTimeFontsSetFreeTypesSpread) {
  const int32_t index = Font_AddFile("DejaVuSans.ttf", 12, false, false, 32, 127);
  CFontKvg* f = Font_Get(index);
  f->EnableSDF(true);
  f->SetSDFSpread(12);
  Font_BeginSDF(f, false, nullptr);
  Font_EndSDF();
  EXPECT_EQ(Font_CurrentSpread(), 12);
  f->SetSDFSpread(13);
  Font_FreeType.setSpread = [](FT_LibraryRec_*, int32_t) { return int32_t(1); };
  CConsoleCapture out;
  Font_BeginSDF(f, false, nullptr);
  Font_EndSDF();
  EXPECT_EQ(out.Text(), "Could not set spread value of 13 for SDF rendering of font DejaVuSans.ttf\n");
  EXPECT_EQ(Font_CurrentSpread(), 12);
}

}  // namespace

}  // namespace font_table_test
