// The overlay frame and its switches: the flag word decides which windows
// are open, the collapsed-flags word which are collapsed, bit 30 whether
// anything is drawn; the GUI's wish for the keyboard or mouse is seen by
// the game from the frame after it changes.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugWindows.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/sprite/TextureLoadManager.h"
#include "tests/debug/debug_fixture.h"
#include "tests/support/builtin_call.h"

namespace overlay_test {

class OverlayTest : public DebugFixture {
 protected:
  void Frame() {
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
  }
  static KvgDebugWindowBase* Window(const char* name) {
    for (KvgDebugWindowBase* w = DebugWindows_List(); w != nullptr; w = w->next) {
      if (std::string(w->name) == name) return w;
    }
    return nullptr;
  }
};

TEST_F(OverlayTest, WindowListHasItsOrderNamesAndBits) {
  Frame();
  struct Entry {
    const char* name;
    uint32_t flag;
  };
  const Entry expected[] = {{"FPS", 0x2},       {"Log", 0x4},          {"Audio", 0x10},     {"Memory", 0x200},
                            {"Texture", 0x400}, {"FlexPanel", 0x1000}, {"DebugView", 0x100}};
  KvgDebugWindowBase* w = DebugWindows_List();
  for (const Entry& e : expected) {
    ASSERT_NE(w, nullptr) << e.name;
    EXPECT_STREQ(w->name, e.name);
    EXPECT_EQ(w->flag, e.flag) << e.name;
    w = w->next;
  }
  EXPECT_EQ(w, nullptr);
}

TEST_F(OverlayTest, HidingKeepsWindowBitsAndShowingReopensThemWithFps) {
  CallBuiltin("show_debug_log", {true});
  EXPECT_EQ(Debug_Overlay.flags, DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_LOG);
  Frame();
  EXPECT_TRUE(Window("Log")->open);
  EXPECT_FALSE(Window("FPS")->open);

  CallBuiltin("show_debug_overlay", {false});
  EXPECT_EQ(Debug_Overlay.flags, DEBUG_WINDOW_LOG);
  Recorder()->ClearRecording();
  Frame();
  EXPECT_TRUE(Draws().empty());

  CallBuiltin("show_debug_overlay", {true});
  EXPECT_EQ(Debug_Overlay.flags, DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_LOG | DEBUG_WINDOW_FPS);
  EXPECT_EQ(Debug_Overlay.openWindows & DEBUG_WINDOW_FPS, DEBUG_WINDOW_FPS);  // FPS starts collapsed
  Frame();
  EXPECT_TRUE(Window("Log")->open);
  EXPECT_TRUE(Window("FPS")->open);
  EXPECT_FALSE(Draws().empty());

  // Closing the log closes the whole overlay.
  CallBuiltin("show_debug_log", {false});
  EXPECT_EQ(Debug_Overlay.flags, DEBUG_WINDOW_FPS);
  EXPECT_FALSE(CallBuiltin("is_debug_overlay_open", {}).Bool());
}

TEST_F(OverlayTest, ScaleAndAlphaAreClampedAndMinimisedSetsTheFpsCollapsedBit) {
  struct Case {
    double scale, alpha;
    float wantScale, wantAlpha;
  };
  for (const Case& c : {Case{10, 2, 4.0f, 1.0f}, Case{0.1, -1, 0.5f, 0.0f}, Case{2, 0.25, 2.0f, 0.25f}}) {
    CallBuiltin("show_debug_overlay", {true, CValue::Undefined(), c.scale, c.alpha});
    EXPECT_EQ(Debug_Overlay.scale, c.wantScale) << c.scale;
    EXPECT_EQ(Debug_Overlay.alpha, c.wantAlpha) << c.alpha;
  }
  CallBuiltin("show_debug_overlay", {true, false});
  EXPECT_EQ(Debug_Overlay.openWindows & DEBUG_WINDOW_FPS, 0u);
  CallBuiltin("show_debug_overlay", {false, true});
  EXPECT_EQ(Debug_Overlay.openWindows & DEBUG_WINDOW_FPS, DEBUG_WINDOW_FPS);
  EXPECT_EQ(Debug_Overlay.flags & DEBUG_OVERLAY_SHOWN, 0u);
}

TEST_F(OverlayTest, ClosingTheLastWindowLeavesTheMenuBar) {
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_FPS;
  Frame();
  KvgDebugWindowBase* fps = Window("FPS");
  ASSERT_TRUE(fps->open);
  // What the close box does: the window's open flag drops and is stored.
  fps->open = false;
  fps->StoreOpen();
  EXPECT_EQ(Debug_Overlay.flags, DEBUG_OVERLAY_SHOWN);
  Recorder()->ClearRecording();
  Frame();
  EXPECT_FALSE(fps->open);
  EXPECT_FALSE(Draws().empty());  // the menu bar
  EXPECT_TRUE(CallBuiltin("is_debug_overlay_open", {}).Bool());
}

// The x extents of the glyphs the menu bar drew last frame, left to right
// (anti-aliasing off, so every other shape is one flat quad of the white
// texel).
std::vector<std::pair<float, float>> MenuBarGlyphs() {
  std::vector<std::pair<float, float>> glyphs;
  const ImDrawList* list = ImGui::FindWindowByName("##MainMenuBar")->DrawList;
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  for (int i = 0; i + 3 < list->VtxBuffer.Size; ++i) {
    const ImDrawVert& v = list->VtxBuffer[i];
    if (v.uv.x == white.x && v.uv.y == white.y) continue;
    glyphs.emplace_back(v.pos.x, list->VtxBuffer[i + 1].pos.x);
    i += 3;
  }
  std::sort(glyphs.begin(), glyphs.end());
  return glyphs;
}

TEST_F(OverlayTest, TheVersionTextGivesWayToTheMenusAndIsLeftOutWhenItCannotFit) {
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN;
  Frame();  // the GUI exists from here on
  ImGuiStyle& style = ImGui::GetStyle();
  const bool lines = style.AntiAliasedLines, fill = style.AntiAliasedFill;
  style.AntiAliasedLines = style.AntiAliasedFill = false;
  const auto glyphsAt = [&](int32_t width) {
    DebugRender_OverrideClientSize(width, 480);
    Frame();
    Frame();  // the bar takes the new width in the frame after
    return MenuBarGlyphs();
  };
  const std::vector<std::pair<float, float>> wide = glyphsAt(1280), narrow = glyphsAt(360), tiny = glyphsAt(200);
  style.AntiAliasedLines = lines;
  style.AntiAliasedFill = fill;

  EXPECT_EQ(narrow.size(), wide.size()) << "at 360 pixels the version still fits after the menus";
  EXPECT_LT(tiny.size(), narrow.size()) << "at 200 pixels it is left out";
  EXPECT_GT(tiny.size(), 0u) << "the menus stay";
  for (const auto* glyphs : {&wide, &narrow, &tiny}) {
    for (size_t i = 1; i < glyphs->size(); ++i) {
      EXPECT_GE((*glyphs)[i].first, (*glyphs)[i - 1].second - 1.0f) << "glyph " << i << " overlaps the one before";
    }
  }
}

TEST_F(OverlayTest, CollapsedStateLivesInTheEngineWord) {
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_AUDIO;
  Debug_Overlay.openWindows = DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_AUDIO;
  Frame();
  EXPECT_EQ(Debug_Overlay.openWindows, DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_AUDIO);
  Debug_Overlay.openWindows = DEBUG_OVERLAY_SHOWN;
  Frame();
  // Expanded now, and bit 30 was left alone.
  EXPECT_EQ(Debug_Overlay.openWindows, DEBUG_OVERLAY_SHOWN);
}

TEST_F(OverlayTest, KeyboardReturnsToTheGameTheFrameAfterTheGuiLetsGo) {
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN;
  DebugOverlay_BeginFrame();
  ImGui::CaptureKeyboardFromApp(true);  // as a focused text field does
  DebugOverlay_EndFrame();
  DebugOverlay_BeginFrame();
  EXPECT_TRUE(DebugOverlay_WantsKeyboard());
  EXPECT_TRUE(CallBuiltin("is_keyboard_used_debug_overlay", {}).Bool());
  DebugOverlay_EndFrame();
  DebugOverlay_BeginFrame();
  EXPECT_FALSE(DebugOverlay_WantsKeyboard());
  // Hidden, the overlay never takes the keyboard or the mouse.
  Debug_Overlay.flags = 0;
  EXPECT_FALSE(CallBuiltin("is_keyboard_used_debug_overlay", {}).Bool());
  EXPECT_FALSE(CallBuiltin("is_mouse_over_debug_overlay", {}).Bool());
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN;
  DebugOverlay_EndFrame();
}

TEST_F(OverlayTest, TextureGroupTextIsBitSevenAndDrawsWithTheGuiHidden) {
  TextureLoadManager::Init();
  TextureLoadManager* manager = TextureLoadManager::Get();
  const bool shown = manager->showDebugInfo;
  const bool onDemand = manager->loadOnDemand;
  CallBuiltin("texturegroup_set_mode", {false, true});
  EXPECT_EQ(Debug_Overlay.flags, DEBUG_OVERLAY_SHOWN | DEBUG_TEXTUREGROUP_TEXT);
  Debug_Overlay.flags = DEBUG_TEXTUREGROUP_TEXT;
  Recorder()->ClearRecording();
  Frame();
  EXPECT_FALSE(Draws().empty());  // the text, straight into the frame
  Debug_Overlay.flags |= DEBUG_OVERLAY_SHOWN;
  CallBuiltin("texturegroup_set_mode", {false, false});
  EXPECT_EQ(Debug_Overlay.flags, DEBUG_OVERLAY_SHOWN);  // bit 7 only
  Debug_Overlay.flags = 0;
  Recorder()->ClearRecording();
  Frame();
  EXPECT_TRUE(Draws().empty());
  manager->showDebugInfo = shown;
  manager->loadOnDemand = onDemand;
}

}  // namespace overlay_test
