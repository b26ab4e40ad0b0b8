// The modal input dialog on the GL device: the last game frame under the
// dialog with its prompt, default text and buttons, against a golden image.
// The dialog runs its own loop; the image is read from the back buffer it
// presented, and Escape then closes it.
#include <gtest/gtest.h>

#include "engine/debug/DebugTiming.h"
#include "engine/debug/DialogGui.h"
#include "engine/platform/Clock.h"
#include "engine/platform/PlatformWindow.h"
#include "tests/gl/gl_graphics_fixture.h"

namespace gl_dialog_test {

constexpr int32_t kDialogW = 480, kDialogH = 140;

std::vector<uint8_t>& Shot() {
  static std::vector<uint8_t> pixels;
  return pixels;
}

class GLDialog : public GLGraphicsTest {
 protected:
  void SetUp() override {
    GLGraphicsTest::SetUp();
    GR_D3D_Finish();
    GR_DisplayResetForTests();
    {
      CConsoleCapture quiet(PlatformConsole::Debug);
      ASSERT_TRUE(GR_D3D_Init(0, kDialogW, kDialogH, 0));
    }
    VertexBuilder_EndFrame();
    DebugRender_OverrideClientSize(kDialogW, kDialogH);
    HeadlessWindow_Get().Reset();
  }
  void TearDown() override {
    DialogGui_TestHooks = {};
    HeadlessWindow_Get().Reset();
    DebugRender_OverrideClientSize(-1, -1);
    GLGraphicsTest::TearDown();
  }

  // The clock stands still but for the frames' own steps: the text cursor
  // blinks the same way in every run.
  CVirtualClock m_clock{1000000};
  CClockOverride m_clockOverride{&m_clock};
};

TEST_F(GLDialog, InputDialogOverTheLastFrame) {
  // The game's last frame: a plain colour in the screen texture.
  ASSERT_TRUE(Start_Frame());
  GR_SetView(0, 0, float(kDialogW), float(kDialogH), 0);
  GR_SetViewport(0, 0, kDialogW, kDialogH);
  Clear(0xFF305070u);
  ASSERT_TRUE(End_Frame(true));
  Shot().clear();
  DialogGui_TestHooks.afterModalFrame = [](int32_t frame) {
    if (frame != 3) return;
    Shot() = ReadRGBA(GR_Display().backBuffer, kDialogW, kDialogH);
    HeadlessWindow_Get().Push({WindowEventKind::KeyDown, 0, 27, 0, 0});
  };
  DialogRequest request;
  request.kind = DialogKind::Input;
  request.title = "Road Trip";
  request.prompt = "How many litres?";
  request.text = "12";
  DialogAnswer answer;
  ASSERT_TRUE(DialogGui_RunModal(request, &answer));
  EXPECT_FALSE(answer.ok);
  ASSERT_EQ(Shot().size(), size_t(kDialogW) * kDialogH * 4);
  ExpectGolden("dialog_input", Shot(), kDialogW, kDialogH, 2);
}

}  // namespace gl_dialog_test
