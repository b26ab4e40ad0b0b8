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

// Script numbers are decimal (a leading zero is not octal) or hex after 0x.
TEST(InputScript, NumbersAreDecimalOrHexAfterPrefix) {
  const struct {
    const char* word;
    int32_t key;  // -1: the line is refused
  } kCases[] = {
      {"08", 8},   {"010", 10}, {"0x1F", 31}, {"0X10", 16}, {"65", 65},  {"0", 0},
      {"0x", -1},  {"08a", -1}, {"0x0x1", -1}, {"--1", -1}, {"+-1", -1}, {"0xG", -1},
  };
  for (const auto& c : kCases) {
    std::vector<InputScriptEvent> events;
    std::string error;
    const bool parsed = InputScript_Parse(std::string("1 keydown ") + c.word + "\n", "s", &events, &error);
    if (c.key < 0) {
      EXPECT_FALSE(parsed) << c.word;
      EXPECT_NE(error.find("s:1: "), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(parsed) << c.word << ": " << error;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event.key, c.key) << c.word;
  }
  // The frame number follows the same rule.
  std::vector<InputScriptEvent> events;
  std::string error;
  ASSERT_TRUE(InputScript_Parse("09 keydown 65\n0x0A keyup 65\n", "s", &events, &error)) << error;
  EXPECT_EQ(events[0].frame, 9u);
  EXPECT_EQ(events[1].frame, 10u);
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
    // A script plays on the desktop window too, keyed by frame, and holds its keys.
    std::vector<InputScriptEvent> script;
    std::string error;
    ASSERT_TRUE(InputScript_Parse("2 keydown 75\n3 keyup 75\n", "s", &script, &error)) << error;
    sdl->SetScript(std::move(script));
    auto scriptedKey = [&](uint64_t frame) {
      bool seen = false;
      while (sdl->Poll(frame, &e)) seen = seen || e.key == 75;
      return seen;
    };
    EXPECT_FALSE(scriptedKey(1));
    EXPECT_FALSE(sdl->KeyIsDown(75));
    EXPECT_TRUE(scriptedKey(2));
    EXPECT_TRUE(sdl->KeyIsDown(75));
    EXPECT_TRUE(scriptedKey(3));
    EXPECT_FALSE(sdl->KeyIsDown(75));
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
