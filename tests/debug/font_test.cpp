// Fonts that scripts add: read through the file mapping, queued, and merged
// into the atlas at the next overlay frame, newest first, each merge
// rebuilding the font texture. Runs in a GUI context of its own so that the
// process's atlas is left as it was.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/data/FileRoots.h"
#include "engine/debug/DebugOverlayGui.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/platform/Console.h"
#include "tests/debug/debug_fixture.h"
#include "tests/support/builtin_call.h"

namespace font_test {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontTest : public DebugFixture {
 protected:
  void SetUp() override {
    DebugFixture::SetUp();
    m_previous = ImGui::GetCurrentContext();
    m_context = ImGui::CreateContext();
    ImGui::SetCurrentContext(m_context);
    m_savedTexture = DebugOverlayGfx_ExchangeFontTexture(nullptr);
    char pattern[] = "/tmp/engine-debug-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    std::filesystem::create_directories(m_root + "/save");
    std::filesystem::create_directories(m_root + "/prog");
    LoadSave_SetSaveDirectory((m_root + "/save/").c_str());
    LoadSave_SetProgramDirectory((m_root + "/prog/").c_str());
  }
  void TearDown() override {
    while (DebugOverlay_QueuedFontCount() > 0) DebugOverlay_MergeQueuedFonts();
    if (GPUTexture* mine = DebugOverlayGfx_ExchangeFontTexture(m_savedTexture)) FreeD3DTexture(mine);
    ImGui::DestroyContext(m_context);
    ImGui::SetCurrentContext(m_previous);
    LoadSave_SetSaveDirectory(nullptr);
    LoadSave_SetProgramDirectory(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
    DebugFixture::TearDown();
  }
  static std::string FontBytes() {
    std::ifstream in(kFontPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  static uint8_t* Copy(const std::string& bytes) {
    auto* p = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
  }

  ImGuiContext* m_previous = nullptr;
  ImGuiContext* m_context = nullptr;
  GPUTexture* m_savedTexture = nullptr;
  std::string m_root;
};

TEST_F(FontTest, TwoCallsInOneFrameMergeNewestFirstAndRebuildTheTexture) {
  const std::string font = FontBytes();
  ASSERT_FALSE(font.empty());
  // One from the save area, one from the program folder.
  Write(m_root + "/save/first.ttf", font);
  Write(m_root + "/prog/second.ttf", font);
  CallBuiltin("dbg_add_font_glyphs", {"first.ttf", 10});
  CallBuiltin("dbg_add_font_glyphs", {"second.ttf", 12, 5});
  CallBuiltin("dbg_add_font_glyphs", {"missing.ttf"});
  EXPECT_EQ(DebugOverlay_QueuedFontCount(), 2);
  DebugOverlayGfx_CreateFontTexture();
  const int32_t heightBefore = DebugOverlayGfx_FontTexture()->height;
  DebugOverlay_MergeQueuedFonts();
  EXPECT_EQ(DebugOverlay_QueuedFontCount(), 0);
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // The default font, then the newer call's, then the older's.
  ASSERT_EQ(atlas->ConfigData.Size, 3);
  EXPECT_EQ(atlas->ConfigData[1].SizePixels, 12.0f);
  EXPECT_EQ(atlas->ConfigData[1].GlyphRanges, atlas->GetGlyphRangesCyrillic());
  EXPECT_EQ(atlas->ConfigData[2].SizePixels, 10.0f);
  EXPECT_TRUE(atlas->ConfigData[1].MergeMode);
  // The texture was made again from the grown atlas.
  GPUTexture* after = DebugOverlayGfx_FontTexture();
  ASSERT_NE(after, nullptr);
  EXPECT_GT(after->height, heightBefore);
  EXPECT_EQ(after->height, atlas->TexHeight);
  EXPECT_EQ(atlas->TexID, static_cast<ImTextureID>(after));
  // The merged glyphs are in the font.
  EXPECT_NE(atlas->Fonts[0]->FindGlyphNoFallback(0x0416), nullptr);  // Cyrillic Zhe
}

TEST_F(FontTest, UnreadableFontIsDroppedWithALineAndTheAtlasUnchanged) {
  DebugOverlayGfx_CreateFontTexture();
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  const int configs = atlas->ConfigData.Size;
  CConsoleCapture capture(PlatformConsole::Debug);
  DebugOverlay_QueueFont(Copy(std::string(64, 'x')), 64, 12, -1);
  DebugOverlay_QueueFont(Copy(FontBytes()), int32_t(FontBytes().size()), 0, -1);  // no pixel size
  DebugOverlay_MergeQueuedFonts();
  EXPECT_EQ(atlas->ConfigData.Size, configs);
  EXPECT_NE(capture.Text().find("could not be read"), std::string::npos);
  EXPECT_NE(DebugOverlayGfx_FontTexture(), nullptr);
}

}  // namespace font_test
