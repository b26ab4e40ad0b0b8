// The window: size fitting at creation, the procedure's close, resize and
// capture rules, the pump and its quit, the splash's frames and letterbox,
// the 2D view helpers, and a scripted run that always gives one transcript.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/platform/PlatformFile.h"
#include "engine/script/datafile/DataFile.h"
#include "tests/run/input_fixture.h"

namespace window_test {

namespace {

// Adds saving and restoring of the global GameData_Header to the input fixture, so a test may
// change the window flags without affecting the tests that run after it.
class WindowTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    header_ = GameData_Header;
  }
  void TearDown() override {
    GameData_Header = header_;
    InputFixture::TearDown();
  }
  GameDataHeader header_;
};

TEST_F(WindowTest, FittingToTheScreenKeepsTheAspectWithTheCaptionHeight) {
  struct Case {
    int32_t w, h, screenW, screenH, caption;
    uint32_t flags;
    int32_t wantW, wantH;
  } cases[] = {
      // Keep aspect: 1366 x 768 first, then (768 - c) high and int((768 - c) / 768 x 1366) wide.
      {1920, 1080, 1366, 768, 30, kWindowFlagKeepAspect, 1312, 738},
      {1920, 1080, 1366, 768, 0, kWindowFlagKeepAspect, 1366, 768},
      // Without it each side is only cut.
      {1920, 1080, 1366, 768, 30, 0, 1366, 738},
      // A window that fits stays as it is.
      {640, 480, 1920, 1080, 30, kWindowFlagKeepAspect, 640, 480},
  };
  for (const Case& c : cases) {
    // Window_FitToScreen takes the size in and gives it back through the same pointers, so copies
    // keep the table's values for the failure message.
    int32_t w = c.w, h = c.h;
    // First row traced: 1080 x 1366 / 1920 is 768.375, so the size becomes 1366 x 768. The caption
    // leaves 738 of the height, and 738 / 768 x 1366 is 1312.6, cut to 1312. With no caption the
    // second step changes nothing.
    Window_FitToScreen(c.screenW, c.screenH, c.caption, c.flags, &w, &h);
    EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h << " c=" << c.caption;
    EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h << " c=" << c.caption;
  }
}

TEST_F(WindowTest, CreationFitsCentresAndFillsTheBlock) {
  // The screen size and header flags are set before Window_Create, which fits the asked size to
  // them.
  window_.Model().screenWidth = 1366;
  window_.Model().screenHeight = 768;
  GameData_Header.windowFlags = kWindowFlagKeepAspect | kWindowFlagCursor;
  CConsoleCapture quiet;
  ASSERT_TRUE(Window_Create(1920, 1080));
  const HeadlessWindowModel& m = window_.Model();
  EXPECT_EQ(m.desc.width, 1312);
  EXPECT_EQ(m.desc.height, 738);
  // The centring uses the outer size: (1366 - 1312) / 2 is 27 across. Down, 738 plus a caption of
  // 30 fills the 768 rows and leaves 0.
  EXPECT_EQ(m.desc.x, (1366 - 1312) / 2);
  EXPECT_EQ(m.desc.y, 0);  // the outer height is the whole screen
  EXPECT_EQ(m.desc.caption, "Made with Quorvane");
  const SharedRunnerBlock& b = SharedBlock_Get();
  EXPECT_EQ(b.clientWidth, 1312);
  EXPECT_EQ(b.windowHeight, 768);
  EXPECT_NE(b.windowHandle, 0u);
  // The free function must follow the window object, giving the same handle while the window lives
  // and 0 after Window_Destroy.
  EXPECT_EQ(Window_NativeHandle(), window_.NativeHandle());
  EXPECT_EQ(m.cursorSlot, 0);  // the arrow: header and options both show the cursor
  Window_Destroy();
  EXPECT_FALSE(window_.Exists());
  EXPECT_EQ(Window_NativeHandle(), 0u);
}

// Runs the same checks for a close event and for Alt+F4, since both must end in the same quit. The
// window outlives the quit, so destroying it remains a separate step.
TEST_F(WindowTest, CloseEndsTheMainLoopThroughTheQuitWithoutDestroyingTheWindow) {
  window_.Create(PlatformWindowDesc{});
  // The window is made directly on the object here, without Window_Create, so the state flag has
  // to be set by hand.
  Window_State.exists = true;
  Runner_Running = true;
  for (uint32_t alt : {0u, 1u}) {
    SCOPED_TRACE(alt);
    CConsoleCapture output(PlatformConsole::Output);
    if (alt != 0) {
      window_.Push({WindowEventKind::KeyDown, kWindowEventAlt, 0x73, 0, 0});  // Alt+F4
    } else {
      window_.Push({WindowEventKind::Close, 0, 0, 0, 0});
    }
    window_.Push({WindowEventKind::KeyDown, 0, 'A', 0, 0});  // stays queued behind the quit
    // False means the pump met the quit. It stops there, which is why the key pushed after it is
    // not yet held; the second call returns true and delivers it.
    EXPECT_FALSE(Window_ProcessMessages());
    // The exact text also shows that the line is printed once per close.
    EXPECT_EQ(output.Text(), "###game_end###254\n");
    EXPECT_FALSE(Runner_Running);
    EXPECT_TRUE(Runner_QuitSeen);
    EXPECT_TRUE(window_.Exists());
    EXPECT_EQ(IO_Pending.held['A'], 0);
    EXPECT_TRUE(Window_ProcessMessages());
    EXPECT_EQ(IO_Pending.held['A'], 1);
    // The key is released and the run flag raised so that the second round starts like the first;
    // otherwise its check that the key is not held would see this round's press.
    KeyUp('A');
    Runner_Running = true;
  }
}

TEST_F(WindowTest, TheFirstSizeStartsNoResetAndLaterOnesSetTheCountdown) {
  std::vector<std::string> calls;
  // The hooks' lambdas capture nothing, so they reach the test's local list through a static
  // pointer that is set on every run.
  static std::vector<std::string>* log = nullptr;
  log = &calls;
  WindowProc_Hooks.resizeToClient = [](int32_t w, int32_t h) {
    log->push_back(std::to_string(w) + "x" + std::to_string(h));
  };
  WindowProc_Hooks.resizeSwapChain = [] { log->push_back("chain"); };
  // No countdown follows the very first size message. The minimised one after it starts none
  // either, so the maximised one is the first to set 10.
  Send(WindowMsg::Size, 0, 0, 800, 600);
  EXPECT_EQ(Window_State.resizeCountdown, 0);
  Send(WindowMsg::Size, 1, 0, 800, 600);  // minimised
  EXPECT_EQ(Window_State.resizeCountdown, 0);
  Send(WindowMsg::Size, 2, 0, 1024, 768);  // maximised
  EXPECT_EQ(Window_State.resizeCountdown, 10);
  // A size that arrives during a countdown is dropped, not queued: the pending width stays 1024
  // and not 500.
  Send(WindowMsg::Size, 0, 0, 500, 500);  // while counting: ignored
  EXPECT_EQ(Window_State.pendingWidth, 1024);
  // Ten ticks take the countdown from 10 to 0 and make ten hook calls. The first passes the
  // pending 1024 x 768 to the client resize, and the swap chain is handled in the last.
  for (int32_t i = 0; i < 10; ++i) Window_ResizeTick();
  EXPECT_EQ(Window_State.resizeCountdown, 0);
  ASSERT_EQ(calls.size(), 10u);
  EXPECT_EQ(calls.front(), "1024x768");
  EXPECT_EQ(calls.back(), "chain");
  // A zero side asks for no size; a drag's end always resizes.
  Send(WindowMsg::Size, 0, 0, 0, 600);
  EXPECT_EQ(Window_State.pendingWidth, -1);
  // Cleared so that the next check sees only what the drag does.
  Window_State.resizeCountdown = 0;
  // The Sizing message marks a drag in progress. Size messages inside it leave the countdown
  // alone, so the reset happens once, on ExitSizeMove, and not for every intermediate size.
  Send(WindowMsg::Sizing);
  Send(WindowMsg::Size, 0, 0, 300, 300);  // during the drag: no request
  EXPECT_EQ(Window_State.resizeCountdown, 0);
  Send(WindowMsg::ExitSizeMove);
  EXPECT_EQ(Window_State.resizeCountdown, 10);
  // Full screen ignores size messages.
  Window_State.resizeCountdown = 0;
  SharedBlock_Get().fullScreen = 1;
  // The drag has ended and the countdown is 0, so in a window this size would start a countdown;
  // only the full screen flag holds it back.
  Send(WindowMsg::Size, 0, 0, 700, 700);
  EXPECT_EQ(Window_State.resizeCountdown, 0);
}

// Button presses are counted, so with two buttons down the first release leaves a count of 1 and
// the capture stays. Releasing on the first button up would lose the mouse in the middle of the
// other button's drag.
TEST_F(WindowTest, TheMouseStaysCapturedUntilTheLastButtonIsUp) {
  Send(WindowMsg::MouseDown, 1, 0, 0, 0);
  Send(WindowMsg::MouseDown, 2, 0, 0, 0);
  EXPECT_TRUE(window_.Model().captured);
  Send(WindowMsg::MouseUp, 1, 0, 0, 0);
  EXPECT_TRUE(window_.Model().captured);
  Send(WindowMsg::MouseUp, 2, 0, 0, 0);
  EXPECT_FALSE(window_.Model().captured);
  EXPECT_EQ(Window_State.captureCount, 0);
}

TEST_F(WindowTest, ActivationClearsInputAndAnotherApplicationRegistersAPause) {
  KeyDown('A');
  // The step brings the key into the frame's state before the focus goes. The later check for a
  // released key would otherwise pass without any clearing.
  Step();
  window_.Push({WindowEventKind::FocusLost, 0, 0, 0, 0});
  // Only the pump runs here, with no step after it, so the key state is cleared while the focus
  // message is handled.
  Window_Pump();
  EXPECT_TRUE(Runner_PauseEventRegistered);
  EXPECT_FALSE(IO_KeyDown('A'));
  window_.Push({WindowEventKind::FocusGained, 0, 0, 0, 0});
  Window_Pump();
  EXPECT_EQ(SharedBlock_Get().hasFocus, 1);
}

TEST_F(WindowTest, AltEnterSwitchesFullScreenWhenTheOptionsAllow) {
  static int32_t toggles = 0;
  // A static keeps its value if the test is repeated in one process, so it is reset by hand.
  toggles = 0;
  WindowProc_Hooks.toggleFullScreen = [] { ++toggles; };
  window_.Push({WindowEventKind::KeyDown, kWindowEventAlt, 13, 0, 0});
  Window_Pump();
  EXPECT_EQ(toggles, 1);
  // With the option off the same Alt and Enter event (key code 13) no longer reaches the hook, and
  // the count stays at 1.
  GameOptions_Settings.altEnterTogglesFullScreen = false;
  window_.Push({WindowEventKind::KeyDown, kWindowEventAlt, 13, 0, 0});
  Window_Pump();
  EXPECT_EQ(toggles, 1);
}

TEST_F(WindowTest, TheSplashLetterboxesAndSleepsFromTheSecondFrame) {
  struct Draw {
    float x, y, w, h;
  };
  // Static because the hooks' lambdas capture nothing; emptied below so a repeated run in the same
  // process starts clean.
  static std::vector<Draw> draws;
  static int32_t freed = 0;
  draws.clear();
  freed = 0;
  // The hook ignores the path and reports a 200 x 100 image as texture 7. That is why the file
  // written below can hold three plain letters and no real picture.
  WindowProc_Hooks.splashCreateTexture = [](const std::string&, int32_t* w, int32_t* h) {
    *w = 200;
    *h = 100;
    return 7;
  };
  WindowProc_Hooks.splashDraw = [](int32_t texture, float x, float y, float w, float h, int32_t, int32_t) {
    EXPECT_EQ(texture, 7);
    draws.push_back({x, y, w, h});
  };
  WindowProc_Hooks.splashFreeTexture = [](int32_t texture) { freed = texture; };
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char dir[] = "/tmp/window_testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/splash.png";
  // The splash is looked for in the program directory, so this comes first. The presence check is
  // then made before and after the file is written.
  LoadSave_SetProgramDirectory(dir);
  EXPECT_FALSE(Splash_IsPresent());
  ASSERT_TRUE(PlatformFile_WriteWholeFile(path.c_str(), "png", 3));
  EXPECT_TRUE(Splash_IsPresent());
  window_.Create(PlatformWindowDesc{});  // 640 x 480: taller than the image
  CVirtualClock clock(0);
  {
    // The virtual clock takes the place of the real one in this block, so the splash's waits only
    // move its time forward and the test does not really sleep.
    CClockOverride use(&clock);
    for (int32_t frame = 0; frame < 5; ++frame) {
      Splash_Draw(frame);
      // Frame 0 adds no wait and each later frame adds half a second, so frame 1 ends at 500000
      // microseconds and frame 4 at 2000000.
      EXPECT_EQ(clock.NowMicros(), frame * 500000) << frame;
    }
  }
  ASSERT_EQ(draws.size(), 5u);
  EXPECT_EQ(draws[0].x, 0.0f);
  // The image is scaled by 640 / 200 = 3.2 to fill the width, which makes it 320 high. The
  // remaining 160 rows are split into two bars of 80.
  EXPECT_EQ(draws[0].y, 80.0f);
  EXPECT_EQ(draws[0].w, 640.0f);
  EXPECT_EQ(draws[0].h, 320.0f);
  // A wider window puts the bars on the sides.
  window_.Model().desc.width = 1000;
  window_.Model().desc.height = 100;
  {
    CClockOverride use(&clock);
    Splash_Draw(5);
  }
  // Now the height limits the scale: 100 / 100 is 1, so the image stays 200 wide and (1000 - 200)
  // / 2 leaves 400 on the left.
  EXPECT_EQ(draws.back().x, 400.0f);
  EXPECT_EQ(draws.back().w, 200.0f);
  // A frame of -1 draws nothing new to check; it is the call that releases the texture.
  Splash_Draw(-1);
  EXPECT_EQ(freed, 7);
  LoadSave_SetProgramDirectory(nullptr);
  // The file has to go before the directory, because rmdir removes only an empty one.
  PlatformFile_Remove(path.c_str());
  rmdir(dir);
}

TEST_F(WindowTest, ViewAreaGoesToTheGraphicsViewAndDepthsAreClamped) {
  // Static so that the hook, which captures nothing, can copy the five values out for the
  // comparison.
  static float got[5];
  WindowProc_Hooks.setView = [](float x, float y, float w, float h, float angle) {
    const float v[5] = {x, y, w, h, angle};
    std::copy(v, v + 5, got);
  };
  GR_SetViewArea(10, 20, 100, 50, 90);
  EXPECT_EQ(std::vector<float>(got, got + 5), (std::vector<float>{10, 20, 100, 50, 90}));
  // Depths are held between -16000 and 16000; a value inside the range comes back unchanged.
  EXPECT_EQ(Depth_Clamp(20000), 16000.0f);
  EXPECT_EQ(Depth_Clamp(-20000), -16000.0f);
  EXPECT_EQ(Depth_Clamp(12.5f), 12.5f);
}

// Events of a script, frame by frame, as the steps see them.
std::string TranscriptOf(CHeadlessWindow& window, const std::string& script) {
  std::vector<InputScriptEvent> events;
  std::string error;
  EXPECT_TRUE(InputScript_Parse(script, "t.txt", &events, &error)) << error;
  window.SetScript(events);
  // Input state is cleared before the first frame, so keys, text or a mouse position from an
  // earlier run cannot show up in this transcript.
  IO_ResetAll();
  IO_Init();
  std::string out;
  for (uint64_t frame = 0; frame < 6; ++frame) {
    // Script events are tied to frame numbers, so the frame counter must be set before the pump
    // that delivers them. IO_Update comes after the pump, to turn what arrived into this frame's
    // pressed and released keys.
    Frame_Timing.framesRun = frame;
    Window_Pump();
    IO_Update();
    out += std::to_string(frame) + ":";
    for (int32_t k = 0; k < 256; ++k)
      if (IO_KeyPressed(k)) out += " +" + std::to_string(k);
    for (int32_t k = 0; k < 256; ++k)
      if (IO_KeyReleased(k)) out += " -" + std::to_string(k);
    if (MouseCheck_Pressed(-1, 0)) out += " click";
    out += " m=" + std::to_string(IO_Frame.mouseX) + "," + std::to_string(IO_Frame.mouseY);
    out += " s=" + std::string(IO_GetKeyboardString()) + "\n";
  }
  return out;
}

TEST_F(WindowTest, OneScriptGivesOneTranscriptOnEveryRun) {
  const std::string script =
      "# a short session\n"
      "0 keydown 17 right\n"
      "0 mousemove 5 6\n"
      "1 char 0x68\n"
      "1 char 105\n"
      "2 keyup 17 right   # both codes go up\n"
      "2 mousedown 1 7 8\n"
      "4 mouseup 1 7 8\n"
      "4 wheel -120\n";
  // The right-hand form of key 17 goes down and up as both 17 and 163. The two characters, one in
  // hexadecimal and one in decimal, build up "hi". The mouse release and the wheel have no field
  // in the transcript, so frame 4 looks like frame 3.
  const std::string first = TranscriptOf(window_, script);
  EXPECT_EQ(first,
            "0: +17 +163 m=5,6 s=\n"
            "1: m=5,6 s=hi\n"
            "2: -17 -163 click m=5,6 s=hi\n"  // a click does not move the mouse
            "3: m=5,6 s=hi\n"
            "4: m=5,6 s=hi\n"
            "5: m=5,6 s=hi\n");
  // The window is reset so that the second run starts from the beginning of the script with
  // nothing left over.
  window_.Reset();
  EXPECT_EQ(TranscriptOf(window_, script), first);
}

TEST_F(WindowTest, MalformedScriptLinesNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"0 keydown 65\nx keyup 65\n", "s.txt:2: the line must start with a frame number"},
      {"3 close\n2 close\n", "s.txt:2: frame 2 comes after a later frame"},
      {"\n\n# c\n1 jump\n", "s.txt:4: unknown event \"jump\""},
      {"1 mousedown 6 0 0\n", "s.txt:1: a mouse button is 1 to 5"},
      {"1 keydown 256\n", "s.txt:1: a key code is 0 to 255"},
      {"1 mousemove 3\n", "s.txt:1: \"mousemove\" takes 2 number(s)"},
      {"1 keyup 3 repeat\n", "s.txt:1: unexpected \"repeat\" after \"keyup\""},
      {"1 focus 2\n", "s.txt:1: focus takes 0 or 1"},
      {"1\n", "s.txt:1: an event name must follow the frame number"},
  };
  for (const Case& c : cases) {
    std::vector<InputScriptEvent> events;
    std::string error;
    EXPECT_FALSE(InputScript_Parse(c.text, "s.txt", &events, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  // A reserved name is read and skipped; a character beyond the basic plane is two units.
  std::vector<InputScriptEvent> events;
  std::string error;
  ASSERT_TRUE(InputScript_Parse("0 gesture\n0 char 0x1F600\n", "s.txt", &events, &error));
  // Both events come from the character, as the reserved name adds none. 0x1F600 less 0x10000 is
  // 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event.key, 0xD83D);
  EXPECT_EQ(events[1].event.key, 0xDE00);
}

}  // namespace

}  // namespace window_test
