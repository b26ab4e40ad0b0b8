// The window interface on its two backends: the headless model's system
// state follows the events it delivers; the SDL2 window, on SDL's offscreen
// "dummy" video driver, answers the same calls (skipped without SDL2).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/PlatformWindow.h"

namespace platform_window_test {

namespace {

TEST(HeadlessWindow, SystemStateFollowsTheDeliveredEvents) {
  CHeadlessWindow window;
  std::vector<InputScriptEvent> events;
  std::string error;
  ASSERT_TRUE(
      InputScript_Parse("0 keydown 17 right\n0 keydown 144\n1 mousemove 4 5\n1 keyup 17 right\n", "s", &events, &error))
      << error;
  window.SetScript(events);
  WindowEvent e;
  ASSERT_TRUE(window.Poll(0, &e));
  EXPECT_TRUE(window.KeyIsDown(17) && window.KeyIsDown(163) && !window.KeyIsDown(162));
  ASSERT_TRUE(window.Poll(0, &e));
  EXPECT_TRUE(window.NumLockOn());   // the lock toggles on its press
  EXPECT_FALSE(window.Poll(0, &e));  // frame 1's events wait for frame 1
  ASSERT_TRUE(window.Poll(1, &e));
  int32_t x = 0, y = 0;
  window.CursorScreenPosition(&x, &y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 5 + window.Model().captionHeight);
  ASSERT_TRUE(window.Poll(1, &e));
  EXPECT_FALSE(window.KeyIsDown(17) || window.KeyIsDown(163));
  // A synthetic key comes before the script's later lines.
  window.SendKey(66, true);
  ASSERT_TRUE(window.Poll(0, &e));
  EXPECT_EQ(e.kind, WindowEventKind::KeyDown);
  EXPECT_EQ(e.key, 66);
  EXPECT_TRUE(window.KeyIsDown(66));
}

TEST(SdlWindow, TheDummyDriverWindowAnswersTheInterface) {
  CPlatformWindow* sdl = PlatformWindow_SdlInstance();
  if (sdl == nullptr) GTEST_SKIP() << "built without SDL2";
  const char* previous = std::getenv("SDL_VIDEODRIVER");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  PlatformWindowDesc desc;
  desc.width = 320;
  desc.height = 200;
  desc.caption = "test";
  const bool created = sdl->Create(desc);
  if (created) {
    int32_t w = 0, h = 0;
    sdl->GetClientSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_NE(sdl->NativeHandle(), 0u);
    sdl->SendKey(65, true);
    EXPECT_TRUE(sdl->KeyIsDown(65));
    WindowEvent e{};
    bool sawKey = false;
    while (sdl->Poll(0, &e)) sawKey = sawKey || (e.kind == WindowEventKind::KeyDown && e.key == 65);
    EXPECT_TRUE(sawKey);
    sdl->SendKey(65, false);
    EXPECT_FALSE(sdl->KeyIsDown(65));
    sdl->SetNumLock(true);
    EXPECT_TRUE(sdl->NumLockOn());
    sdl->SetNumLock(false);
    EXPECT_FALSE(sdl->NumLockOn());
    sdl->SetImeAttached(false);
    EXPECT_FALSE(sdl->ImeAttached());
    sdl->Destroy();
    EXPECT_FALSE(sdl->Exists());
  }
  if (previous != nullptr) {
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_VIDEODRIVER");
  }
  if (!created) GTEST_SKIP() << "SDL has no video here";
}

}  // namespace

}  // namespace platform_window_test
