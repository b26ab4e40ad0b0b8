// The window and display built-ins over a recording fake of the window
// layer: cursor slots, geometry with its limits and centring, the visible
// rectangles of several monitors, display settings and screen saves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/WindowBuiltins.h"
#include "engine/platform/gpu/GpuDisplay.h"
#include "engine/run/FrameLoop.h"
#include "tests/graphics/gpu_state_fixture.h"

namespace window_builtins_test {

namespace {

// A window of 200 x 100 at (50, 60) on two monitors side by side.
struct FakeWindow {
  // The hook lambdas capture nothing, so what they record and answer lives in statics, which SetUp
  // has to clear between tests.
  static inline std::vector<std::string> log;
  static inline bool fullscreen = false;
  static inline bool locked = false;
  // Stored as x, y, width, height, unlike the monitor rectangles below, which hold left, top,
  // right, bottom. No hook writes to it, so the window seems to stay put whatever the built-ins
  // ask for.
  static inline int32_t rect[4] = {50, 60, 200, 100};
  static inline int32_t countdown = 0;
};

// Swaps the global window hooks for the fake ones and puts the old ones back afterwards. The base
// fixture is set up first and torn down last, so it encloses everything done here.
class WindowBuiltinsTest : public GpuStateFixture {
 protected:
  void SetUp() override {
    GpuStateFixture::SetUp();
    // The globals have to be copied before they are overwritten below, or TearDown would restore
    // the fake hooks.
    m_window = Window_Hooks;
    m_surface = Surface_Hooks;
    m_timing = Display_Timing.timingMethod;
    FakeWindow::log.clear();
    FakeWindow::fullscreen = false;
    FakeWindow::locked = false;
    FakeWindow::countdown = 0;
    WindowHooks h{};
    h.fullscreen = [] { return FakeWindow::fullscreen; };
    h.setCursorSlot = [](int32_t slot) { FakeWindow::log.push_back("slot " + std::to_string(slot)); };
    h.mouseLocked = [] { return FakeWindow::locked; };
    h.setMouseLocked = [](bool locked) { FakeWindow::locked = locked; };
    h.clientRect = [](int32_t* x, int32_t* y, int32_t* w, int32_t* hh) {
      *x = FakeWindow::rect[0];
      *y = FakeWindow::rect[1];
      *w = FakeWindow::rect[2];
      *hh = FakeWindow::rect[3];
      return true;
    };
    // Moves and size changes are only logged; the order of log entries is what the tests compare.
    h.setPosition = [](int32_t x, int32_t y) {
      FakeWindow::log.push_back("position " + std::to_string(x) + "," + std::to_string(y));
    };
    h.setClientSize = [](int32_t w, int32_t hh) {
      FakeWindow::log.push_back("size " + std::to_string(w) + "x" + std::to_string(hh));
    };
    h.monitorRect = [](int32_t r[4]) {
      // The odd width is deliberate for centring: a 200-pixel window leaves a gap of 801, which
      // cannot be halved evenly.
      const int32_t m[4] = {0, 0, 1001, 600};
      std::copy(m, m + 4, r);
      return true;
    };
    h.monitorCount = [] { return 2; };
    h.monitorBounds = [](int32_t i, int32_t r[4]) {
      // The second monitor begins where the first ends, at x = 1920, and is less tall (1024
      // against 1080), so clipping differs on both axes.
      const int32_t m[2][4] = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
      std::copy(m[i], m[i] + 4, r);
      return true;
    };
    h.setResizeCountdown = [](int32_t frames) { FakeWindow::countdown = frames; };
    h.setStyle = [](int32_t style) { FakeWindow::log.push_back("style " + std::to_string(style)); };
    h.moveWindow = [](int32_t x, int32_t y, int32_t w, int32_t hh) {
      FakeWindow::log.push_back("move " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                                std::to_string(hh));
    };
    Window_Hooks = h;
    WindowBuiltins_ResetForTests();
  }
  void TearDown() override {
    // The size and built-in state is reset while the fake hooks are still installed; the saved
    // globals come back after that.
    GR_WindowSizeResetForTests();
    WindowBuiltins_ResetForTests();
    Display_Timing.timingMethod = m_timing;
    Surface_Hooks = m_surface;
    Window_Hooks = m_window;
    GpuStateFixture::TearDown();
  }

 private:
  WindowHooks m_window{};
  SurfaceHooks m_surface{};
  int32_t m_timing = 0;
};

TEST_F(WindowBuiltinsTest, FixedSettingsAndCursorSlots) {
  for (const char* setter : {"window_set_sizeable", "window_set_showicons", "window_set_stayontop"}) {
    CallBuiltin(setter, {true});
  }
  CallBuiltin("window_set_visible", {false});
  // The setters accept the calls without effect: the first three stay false though set to true,
  // and visibility stays true though set to false.
  EXPECT_EQ(Call("window_get_sizeable"), 0.0);
  EXPECT_EQ(Call("window_get_showicons"), 0.0);
  EXPECT_EQ(Call("window_get_stayontop"), 0.0);
  EXPECT_EQ(Call("window_get_visible"), 1.0);

  CallBuiltin("window_set_cursor", {-13});
  CallBuiltin("window_set_cursor", {-18});
  CallBuiltin("window_set_cursor", {-5});
  CallBuiltin("window_set_cursor", {-20});  // no slot: only the kind is kept
  // The getter reports the kind last set, even though -20 sent nothing to the window layer.
  EXPECT_EQ(Call("window_get_cursor"), -20.0);
  CallBuiltin("window_set_cursor", {-22});
  CallBuiltin("window_mouse_set_locked", {true});
  CallBuiltin("window_set_cursor", {-3});  // slot 1 while locked
  EXPECT_EQ(CallBuiltin("window_mouse_get_locked", {}).Kind(), uint32_t(VALUE_BOOL));
  // Six entries for seven calls: -13 and -18 share slot 11, -5 gives 1, -20 gives none, -22 gives
  // 14, locking the mouse itself switches to slot 1, and -3 under the lock gives 1 again.
  EXPECT_EQ(FakeWindow::log, (std::vector<std::string>{"slot 11", "slot 11", "slot 1", "slot 14", "slot 1", "slot 1"}));
}

TEST_F(WindowBuiltinsTest, GeometryCentringAndVisibleRects) {
  // A width of 0 is refused, so this call leaves no entry in the log compared below.
  CallBuiltin("window_set_size", {0, 50});
  CallBuiltin("window_set_size", {300, 200});
  // One call, two log entries: the position goes out before the size.
  CallBuiltin("window_set_rectangle", {5, 6, 70, 80});
  // A gap of 801 pixels: the odd pixel goes to the left (401 | 400).
  CallBuiltin("window_center", {});
  // In full screen, centring and moving are both ignored, so neither call below adds to the log.
  FakeWindow::fullscreen = true;
  CallBuiltin("window_center", {});
  CallBuiltin("window_set_position", {1, 1});
  EXPECT_EQ(FakeWindow::log,
            (std::vector<std::string>{"size 300x200", "position 5,6", "size 70x80", "position 401,250"}));
  // Still 200 after the size calls, because the getters ask the window for its rectangle rather
  // than remember what was set.
  EXPECT_EQ(Call("window_get_width"), 200.0);
  EXPECT_EQ(Call("window_get_y"), 60.0);

  // A rectangle on the first monitor only: the second gives zeros, then its bounds.
  EXPECT_EQ(GpuArrayValues(CallBuiltin("window_get_visible_rects", {100, 100, 500, 400})),
            (std::vector<double>{100, 100, 500, 400, 0, 0, 1920, 1080, 0, 0, 0, 0, 1920, 0, 3200, 1024}));
  // Eight numbers per monitor: the part of the rectangle on it, then its own bounds. Here the
  // first monitor cuts at 1920 and 1080, the second at 1024.
  EXPECT_EQ(
      GpuArrayValues(CallBuiltin("window_get_visible_rects", {1800, 1000, 2000, 1100})),
      (std::vector<double>{1800, 1000, 1920, 1080, 0, 0, 1920, 1080, 1920, 1000, 2000, 1024, 1920, 0, 3200, 1024}));
}

TEST_F(WindowBuiltinsTest, DisplaySettings) {
  Display_Timing.timingMethod = 1;
  // 5 is not an accepted method, so the earlier value 1 stays.
  CallBuiltin("display_set_timing_method", {5});
  EXPECT_EQ(Call("display_get_timing_method"), 1.0);
  CallBuiltin("display_set_timing_method", {2});
  EXPECT_EQ(Call("display_get_timing_method"), 2.0);
  // An antialias level the device does not offer becomes 0; the next frame applies it.
  GR_Display().antialiasMask = 1u << 4;
  // Bit 4 of the mask stands for level 4, so this level is kept, while 8 below has no bit set and
  // falls to 0.
  CallBuiltin("display_reset", {4, true});
  EXPECT_EQ(GR_Display().antialias, 4);
  EXPECT_TRUE(GR_Display().vsync);
  CallBuiltin("display_reset", {8, false});
  EXPECT_EQ(GR_Display().antialias, 0);
  EXPECT_EQ(FakeWindow::countdown, 1);
}

// Holds the record that a capture-free hook hands out by pointer, so it must outlive the calls to
// GR_ApplyResize.
struct ResizeLog {
  static inline GR_DisplayRecord record;
  static inline int surfaceFrees = 0;
};

TEST_F(WindowBuiltinsTest, LeavingExclusiveFullScreenRestoresTheWindowedSizeCentred) {
  ResizeLog::record = GR_DisplayRecord();
  ResizeLog::surfaceFrees = 0;
  GR_Hooks.displayRecord = [] { return &ResizeLog::record; };
  GR_Hooks.surfaceFreeAll = [] { ++ResizeLog::surfaceFrees; };
  // A saved size of -1 by -1 means that none is kept; the end of the test checks for it.
  GR_Hooks.clearSavedWindowedSize = [] { GR_SetSavedWindowedSize(-1, -1); };
  // Entering exclusive full screen from a 640 x 480 window: the size is saved first.
  GR_SetSavedWindowedSize(640, 480);
  // Wanted and active together describe full screen being entered or held. Clearing only the
  // wanted flag later, with active still set, is what makes the next resize a way out.
  ResizeLog::record.fullscreenWanted = ResizeLog::record.exclusiveActive = true;
  GR_Display().clientWidth = 1001;
  GR_Display().clientHeight = 600;
  CConsoleCapture quiet(PlatformConsole::Debug);
  ASSERT_TRUE(GR_ApplyResize());
  int32_t w, h;
  GR_GetSavedWindowedSize(&w, &h);
  EXPECT_EQ(w, 640);  // kept across the swap chain for the way back
  EXPECT_EQ(GR_Display().swapWidth, 1001);
  EXPECT_EQ(FakeWindow::log, std::vector<std::string>{});  // stays where it is

  // Leaving: the windowed style, the saved size, centred on the 1001 x 600 monitor
  // with the odd pixel of the 361-pixel gap to the left.
  ResizeLog::record.fullscreenWanted = false;
  // Drops the text of the first resize, so the message searched for below can only come from the
  // second.
  quiet.Clear();
  GR_ApplyResize();
  EXPECT_NE(quiet.Text().find("Resizing window...\n"), std::string::npos);
  // Across: 1001 - 640 = 361, of which 181 goes left. Down: 600 - 480 = 120, so 60 above. The
  // style is changed before the window is moved.
  EXPECT_EQ(FakeWindow::log, (std::vector<std::string>{"style 0", "move 181,60 640x480"}));
  EXPECT_EQ(GR_Display().clientWidth, 640);
  EXPECT_EQ(GR_Display().swapHeight, 480);
  EXPECT_EQ(ResizeLog::record.screenWidth, 640);
  GR_GetSavedWindowedSize(&w, &h);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(ResizeLog::surfaceFrees, 2);  // every resize frees all surfaces

  // A resize to the size the window has keeps it where it is.
  FakeWindow::log.clear();
  GR_ApplyResize();
  // One entry only: the window is already windowed, so no style change comes first. The assert
  // also guards the index below.
  ASSERT_EQ(FakeWindow::log.size(), 1u);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(FakeWindow::log[0].rfind("move 0,0 640x480", 0), 0u);
}

TEST_F(WindowBuiltinsTest, WithoutTheWindowLayerTheScriptedMonitorsAnswer) {
  // With every hook empty, the built-ins have to fall back on the monitors scripted below.
  Window_Hooks = WindowHooks{};
  GpuMonitor monitors[2];
  monitors[0].rect = {0, 0, 800, 600};
  // The rate is a fraction: 120000 / 1001 is about 119.88, and the built-in reports 119, cut and
  // not rounded.
  monitors[0].refresh = {120000, 1001};
  monitors[1].rect = {800, 0, 1600, 600};
  GpuDisplay_SetMonitors(monitors, 2);
  // Picks the monitor that the frequency and the monitor size are read from.
  GpuDisplay_SetWindowMonitor(0);
  EXPECT_EQ(Call("display_get_frequency"), 119.0);
  EXPECT_EQ(GpuArrayValues(CallBuiltin("window_get_visible_rects", {700, 0, 900, 10})),
            (std::vector<double>{700, 0, 800, 10, 0, 0, 800, 600, 800, 0, 900, 10, 800, 0, 1600, 600}));
  int32_t w, h;
  GR_GetMonitorSize(&w, &h);
  EXPECT_EQ(w, 800);
  GpuDisplay_Reset();
}

struct SaveLog {
  static inline std::vector<std::string> saves;
  // The format the fake read claims to deliver; the test changes it to reach the refusal at the
  // end.
  static inline GpuFormat format = kGpuFormatR8G8B8A8Unorm;
};

TEST_F(WindowBuiltinsTest, ScreenSavesAreClampedAndOpaque) {
  SaveLog::saves.clear();
  SaveLog::format = kGpuFormatR8G8B8A8Unorm;
  GR_Hooks.readCurrentTarget = [](int32_t x, int32_t y, int32_t w, int32_t h, int32_t, int32_t, GpuFormat,
                                  std::vector<uint8_t>* pixels, GpuFormat* delivered) {
    SaveLog::saves.push_back("read " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                             std::to_string(h));
    // Alpha is filled with 0x10 like the colours, so an opaque picture in the writer proves that
    // the save code set alpha to 255 itself.
    pixels->assign(size_t(w) * size_t(h) * 4, 0x10);
    *delivered = SaveLog::format;
    return true;
  };
  Surface_Hooks.writePng = [](const char* name, const uint8_t* pixels, int32_t w, int32_t h) {
    bool opaque = true;
    for (int32_t i = 0; i < w * h; ++i) opaque = opaque && pixels[i * 4 + 3] == 255;
    SaveLog::saves.push_back(std::string("png ") + name + " " + std::to_string(w) + "x" + std::to_string(h) +
                             (opaque ? " opaque" : ""));
    return 1;
  };
  // Starting at -10 loses ten columns: x becomes 0 and the width 90, rather than the full 100
  // being shifted right.
  CallBuiltin("screen_save_part", {"a.png", -10, 0, 100, 100});
  CallBuiltin("screen_save_part", {"b.png", 150, 0, 100, 100});  // cut to the 200-pixel client width
  CallBuiltin("screen_save_part", {"c.png", 250, 0, 100, 100});  // nothing left
  EXPECT_EQ(SaveLog::saves, (std::vector<std::string>{"read 0,0 90x100", "png a.png 90x100 opaque", "read 150,0 50x100",
                                                      "png b.png 50x100 opaque"}));
  SaveLog::format = kGpuFormatR32Float;
  // The read succeeds; it is the delivered format that is refused, and the message names both the
  // built-in and the surface format.
  EXPECT_EQ(MessageOf([] { CallBuiltin("screen_save", {"d.png"}); }),
            "screen_save() trying to save screen from surface with unsupported format surface_r32float");
}

}  // namespace

}  // namespace window_builtins_test
