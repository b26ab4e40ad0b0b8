// The debug overlay on the GL device: the menu bar with a window over a
// frame, and the debug text in the built-in font, each against a golden
// image. The overlay frame is driven directly (the debug area is not
// registered here), inside one graphics frame each.
#include <gtest/gtest.h>

#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugText.h"
#include "engine/debug/DebugTiming.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "tests/gl/gl_graphics_fixture.h"

namespace gl_overlay_test {

class GLOverlay : public GLGraphicsTest {
 protected:
  static constexpr int32_t kOverlayW = 640, kOverlayH = 100;

  void SetUp() override {
    GLGraphicsTest::SetUp();
    // The same device at a size that holds the menu bar.
    GR_D3D_Finish();
    GR_DisplayResetForTests();
    {
      CConsoleCapture quiet(PlatformConsole::Debug);
      ASSERT_TRUE(GR_D3D_Init(0, kOverlayW, kOverlayH, 0));
    }
    VertexBuilder_EndFrame();
    m_overlay = Debug_Overlay;
    Debug_Overlay = {DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_LOG, 0, 1.0f, 1.0f};
    DebugRender_OverrideClientSize(kOverlayW, kOverlayH);
    DebugOverlay_InitScreenText();
  }
  void TearDown() override {
    DebugRender_OverrideClientSize(-1, -1);
    Debug_Overlay = m_overlay;
    GLGraphicsTest::TearDown();
  }
  template <typename Draw>
  std::vector<uint8_t> OverlayFrame(Draw draw) {
    EXPECT_TRUE(Start_Frame());
    GR_SetView(0, 0, float(kOverlayW), float(kOverlayH), 0);
    GR_SetViewport(0, 0, kOverlayW, kOverlayH);
    GR_D3D_SetScissor(0, 0, kOverlayW, kOverlayH);
    Clear(0xFF402010u);
    draw();
    EXPECT_TRUE(End_Frame(true));
    return ReadRGBA(GR_Display().backBuffer, kOverlayW, kOverlayH);
  }

 private:
  DebugOverlayState m_overlay{};
};

TEST_F(GLOverlay, MenuBarWithAWindow) {
  // The first frame places the window; the second is the one compared.
  for (int frame = 0; frame < 2; ++frame) {
    const std::vector<uint8_t> pixels = OverlayFrame([] {
      DebugOverlay_BeginFrame();
      DebugOverlay_EndFrame();
    });
    if (frame == 1) ExpectGolden("overlay_menu_window", pixels, kOverlayW, kOverlayH, 2);
  }
}

TEST_F(GLOverlay, DebugText) {
  const std::vector<uint8_t> pixels = OverlayFrame([] {
    DebugOverlay_BeginScreenDraw();
    DebugText_Draw(4, 4, 1, 1, 0xFFFFFFFFu, "The quick brown fox: 0123456789 !?$%&()", 1000);
    DebugText_Draw(4, 24, 2, 2, 0xFF00FFFFu, "Aa\tTab", 1000);
    DebugText_DrawOutlined(4, 70, 0xFF000000u, 0xFF80FF80u, "Outlined %d", 42);
    DebugOverlay_EndScreenDraw();
  });
  ExpectGolden("overlay_debug_text", pixels, kOverlayW, kOverlayH, 2);
}

}  // namespace gl_overlay_test
