// Fonts over the real texture table and sprites on the recording device: a
// fixture that starts the device, points the system font folders at the
// DejaVu fonts, loads FONT chunks built with the writer and makes sprites
// with page entries. Everything process-wide it touches is put back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderBuiltins.h"
#include "engine/graphics/ShaderProgram.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/TextDraw.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/graphics/View.h"
#include "engine/platform/Console.h"
#include "engine/platform/Directory.h"
#include "engine/platform/FontFolders.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "tools/datafile/DataFileFontWriter.h"

constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

// A glyph record for the writer.
inline DataFileFontGlyphDesc FontGlyphDesc(uint16_t ch, int16_t w, int16_t h, int16_t shift,
                                           std::vector<std::pair<int16_t, int16_t>> kerning = {}) {
  DataFileFontGlyphDesc g;
  g.ch = ch;
  g.w = w;
  g.h = h;
  g.shift = shift;
  g.kerning = std::move(kerning);
  return g;
}

class FontFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hooks = GR_Hooks;
    m_batcherHooks = VertexBuilder_Hooks;
    m_textureHooks = Texture_Hooks;
    m_fontHooks = Font_Hooks;
    m_freeType = Font_FreeType;
    m_version = GameData_FormatVersion();
    m_spritesBefore = Sprite_Count();
    m_states = GR_RenderStates();
    GR_RenderStates() = RenderStateManager();
    GpuRecord_Reset();
    GR_DisplayResetForTests();
    GR_Hooks.messageBox = [](const char* text) { ADD_FAILURE() << "message box: " << text; };
    {
      CConsoleCapture quiet;
      ASSERT_TRUE(GR_D3D_Init(0, 640, 480, 0));
    }
    Shader_InstallHooks();
    VertexBuilder_EndFrame();
    Recorder()->ClearRecording();
    Platform_SetFontFolders({kDejaVuFolder});
    // Empty save and program folders, so that only the system folders hold fonts.
    m_savedSave = LoadSave_SaveDirectory();
    m_savedProgram = LoadSave_ProgramDirectory();
    char folder[] = "/tmp/font_fixture_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_scratch = folder;
    LoadSave_SetSaveDirectory(m_scratch.c_str());
    LoadSave_SetProgramDirectory(m_scratch.c_str());
    CConsoleCapture quiet;
    Font_Init();
  }

  void TearDown() override {
    GR_Text_ResetState();
    Font_Shutdown();
    Font_FreeBuiltin();
    Font_EndSDF();
    if (m_spritesBefore == 0) {
      Sprite_FreeAll();
    } else {
      for (int32_t s : m_sprites) Sprite_Delete(s);
    }
    Shader_SetPending(nullptr);
    Shader_FreeAll();
    ShaderProgram_ResetForTests();
    Platform_SetFontFolders({}, true);
    LoadSave_SetSaveDirectory(m_savedSave.c_str());
    LoadSave_SetProgramDirectory(m_savedProgram.c_str());
    if (!m_scratch.empty()) Directory_Destroy(m_scratch.c_str());
    VertexBuilder_ResetForTests();
    Textures_FreeAll();
    GR_Textures_ResetForTests();
    while (GR_Texture_List() != nullptr) FreeD3DTexture(GR_Texture_List());
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    VertexFormat_ResetForTests();
    GR_TransformsResetForTests();
    GR_PrimitivesResetForTests();
    GpuRecord_Reset();
    GR_RenderStates() = m_states;
    GameData_SetFormatVersion(m_version);
    Font_FreeType = m_freeType;
    {
      // FreeType's spread and the library as a fresh start leaves them.
      if (Font_Library() != nullptr) Font_FreeType.setSpread(Font_Library(), 8);
      CConsoleCapture quiet;
      Font_Init();
    }
    Font_Hooks = m_fontHooks;
    Texture_Hooks = m_textureHooks;
    VertexBuilder_Hooks = m_batcherHooks;
    GR_Hooks = m_hooks;
  }

  static CGpuRecordingDevice* Recorder() { return static_cast<CGpuRecordingDevice*>(GR_Device()); }

  // Writes the fonts (over a TPAG chunk of `entries` when given) and loads
  // the FONT chunk as the reader would; the image lives as long as the test.
  bool LoadFonts(int version, const std::vector<DataFileFontDesc>& fonts,
                 const std::vector<DataFileTexturePageEntryDesc>& entries = {}) {
    CDataFileWriter w;
    DataFileTexturePageLayout pages;
    if (!entries.empty()) pages = DataFileWrite_TPAGEntries(w, entries);
    DataFileWrite_FONT(w, version, fonts, entries.empty() ? nullptr : &pages);
    m_image = w.Finish();
    return LoadImageChunk(version);
  }
  bool LoadImageChunk(int version) {
    const uint32_t at = m_image.ChunkData("FONT");
    GameData_SetWalkImage(m_image.Data(), m_image.Size());
    GameData_SetFormatVersion(version);
    return Font_LoadChunk(m_image.Data() + at, m_image.GetU32(at - 4), m_image.Data());
  }

  // A bitmap sprite of `frames` frames, w x h, each frame's page entry with
  // the given offset and target size (0: the whole sprite).
  int32_t AddSprite(const char* name, int32_t frames, int32_t w, int32_t h,
                    const std::vector<std::pair<int16_t, int16_t>>& xOffsetAndWidth = {}) {
    auto* s = new CSprite();
    s->width = w;
    s->height = h;
    s->frameCount = frames;
    s->entries = static_cast<const TexturePageEntry**>(std::calloc(size_t(frames), sizeof(TexturePageEntry*)));
    s->entryCount = frames;
    s->ownedEntryCount = frames;
    s->entriesOwned = true;
    for (int32_t f = 0; f < frames; ++f) {
      auto* e = new TexturePageEntry{};
      e->targetWidth = int16_t(w);
      e->targetHeight = int16_t(h);
      if (size_t(f) < xOffsetAndWidth.size()) {
        e->xOffset = xOffsetAndWidth[size_t(f)].first;
        e->targetWidth = xOffsetAndWidth[size_t(f)].second;
      }
      s->entries[f] = e;
    }
    const int32_t index = Sprite_Add(s, name);
    m_sprites.push_back(index);
    return index;
  }

  // Every vertex drawn since the last call, in order.
  std::vector<GR_Vertex24> Flushed() {
    VertexBuilder_Flush();
    std::vector<GR_Vertex24> out;
    for (const GpuDrawRecord& d : Recorder()->Draws()) {
      for (uint32_t i = 0; i < d.vertexCount; ++i) {
        GR_Vertex24 v;
        std::memcpy(&v, d.vertexBytes->data() + d.vertexOffset + size_t(i) * 24, 24);
        out.push_back(v);
      }
    }
    Recorder()->ClearRecording();
    return out;
  }

  // A data font on a 128 x 128 page: space (no image), a-z, A-Z and U+25AF,
  // every image 8 x 12 with advance 10 and line height 20, on a page entry at
  // (16, 8). Its index, or -1.
  int32_t TestFont(float scaleX = 1.0f, int32_t sdfSpread = 0,
                   std::vector<std::pair<uint16_t, std::vector<std::pair<int16_t, int16_t>>>> kerning = {}) {
    std::vector<uint32_t> pixels(128 * 128, 0xFFFFFFFFu);
    m_page = Texture_CreateFromPixels(128, 128, pixels.data(), 128 * 128 * 4, kGPUKind_RGBA8);
    DataFileFontDesc d;
    d.name = "fnt_test";
    d.fontName = "Test";
    d.entry = 0;
    d.scaleX = scaleX;
    d.sdfSpread = sdfSpread;
    d.lineHeight = 20;
    DataFileFontGlyphDesc space = FontGlyphDesc(' ', 0, 0, 10);
    d.glyphs.push_back(space);
    int i = 0;
    for (const char* set : {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}) {
      for (const char* c = set; *c != 0; ++c, ++i) {
        DataFileFontGlyphDesc g = FontGlyphDesc(uint16_t(*c), 8, 12, 10);
        g.x = int16_t((i % 10) * 10 + 1);
        g.y = int16_t((i / 10) * 14 + 1);
        for (const auto& k : kerning) {
          if (k.first == g.ch) g.kerning = k.second;
        }
        d.glyphs.push_back(g);
      }
    }
    d.glyphs.push_back(FontGlyphDesc(0x25AF, 8, 12, 10));
    if (!LoadFonts(17, {d}, {DataFileTexturePageEntryDesc{16, 8, 112, 112, 0, 0, 112, 112, 112, 112,
                                                           int16_t(m_page)}}))
      return -1;
    return 0;
  }

  DataFileImage m_image;
  std::vector<int32_t> m_sprites;
  int32_t m_page = -1;
  std::string m_scratch;

 private:
  GraphicsHooks m_hooks{};
  VertexBuilderHooks m_batcherHooks{};
  TextureHooks m_textureHooks{};
  FontHooks m_fontHooks{};
  FontFreeTypeCalls m_freeType{};
  int32_t m_version = 0;
  int32_t m_spritesBefore = 0;
  std::string m_savedSave;
  std::string m_savedProgram;
  RenderStateManager m_states;
};

