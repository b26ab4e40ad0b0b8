// The platform backend's feed: key codes to the GUI's named keys, key
// states every frame, modifiers only in frames in which some key is down,
// mouse and display size divided by the overlay scale.
#include <gtest/gtest.h>

#include <imgui.h>

#include "engine/debug/DebugOverlayGui.h"
#include "engine/run/IO.h"
#include "tests/debug/debug_fixture.h"

namespace input_test {

class InputTest : public DebugFixture {
 protected:
  void SetUp() override {
    DebugFixture::SetUp();
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
    IO_ResetAll();
  }
  void TearDown() override {
    IO_ResetAll();
    DebugOverlayPlatform_NewFrame();  // the GUI sees no key down again
    DebugGuiReleaseModifiers();
    DebugFixture::TearDown();
  }
  static void DebugGuiReleaseModifiers() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
  }
  static void Keys(std::initializer_list<int32_t> down, std::initializer_list<int32_t> up = {}) {
    for (int32_t k : down) IO_OnKeyDown(k, 0, 0);
    for (int32_t k : up) IO_OnKeyUp(k, 0);
    IO_Update();
    DebugOverlayPlatform_NewFrame();
  }
};

TEST_F(InputTest, KeyCodesMapToNamedKeys) {
  struct Case {
    int32_t code;
    DebugGuiKey key;
  };
  const Case cases[] = {{9, kGuiKey_Tab},
                        {96, kGuiKey_Keypad0},
                        {105, DebugGuiKey(kGuiKey_Keypad0 + 9)},
                        {186, kGuiKey_Semicolon},
                        {255, kGuiKey_None},
                        {17, kGuiKey_None},
                        {48, kGuiKey_0},
                        {90, DebugGuiKey(kGuiKey_A + 25)},
                        {123, DebugGuiKey(kGuiKey_F1 + 11)},
                        {162, kGuiKey_LeftCtrl},
                        {222, kGuiKey_Apostrophe},
                        {108, kGuiKey_None}};
  for (const Case& c : cases) EXPECT_EQ(DebugOverlayPlatform_GuiKey(c.code), c.key) << c.code;
}

TEST_F(InputTest, ModifiersArePostedOnlyWhileSomeKeyIsDown) {
  ImGuiIO& io = ImGui::GetIO();
  // Ctrl alone: the left-Ctrl key is down, so the modifiers go with it.
  Keys({17, 162});
  EXPECT_TRUE(io.KeyCtrl);
  EXPECT_TRUE(io.KeysDown[162]);
  // Released with nothing else down: no modifier is posted, Ctrl stays.
  Keys({}, {17, 162});
  EXPECT_FALSE(io.KeysDown[162]);
  EXPECT_TRUE(io.KeyCtrl);
  // The next key down brings the modifiers up to date.
  Keys({'A'});
  EXPECT_FALSE(io.KeyCtrl);
  EXPECT_TRUE(io.KeysDown['A']);
}

TEST_F(InputTest, DisplayAndMouseAreDividedByTheScale) {
  Debug_Overlay.scale = 2.0f;
  IO_OnMouseDown(1, 0, 0);
  IO_Update();
  DebugOverlayPlatform_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  EXPECT_EQ(io.DisplaySize.x, 320.0f);
  EXPECT_EQ(io.DisplaySize.y, 240.0f);
  EXPECT_TRUE(io.MouseDown[0]);
  EXPECT_GT(io.DeltaTime, 0.0f);
}

}  // namespace input_test
