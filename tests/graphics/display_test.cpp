// Device start-up, present, pacing on the virtual clock, device reset and the
// failure report, on the recording device with fakes in every hook.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/graphics/View.h"
#include "engine/platform/Console.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/RValue.h"
#include "tests/graphics/fakes.h"

namespace display_test {

namespace {

// Init passes 1 as the first argument, and tests assert its result before they use the device.
// Frames then run through Start_Frame and End_Frame, and the tests read the outcome from three
// places: GR_Display(), the recorder and the log in GraphicsFakes.
class DisplayTest : public GraphicsFixture {
 protected:
  bool Init(int32_t width = 800, int32_t height = 600, uint32_t flags = 0) {
    return GR_D3D_Init(1, width, height, flags);
  }
  // Reads the counter of the chain that GR_Display() holds at this moment, so the count starts
  // over when the chain is replaced. It is also 0 when the recorder knows no such chain, so assert
  // Init first where 0 has to mean that nothing was presented.
  uint32_t Presents() {
    GpuSwapChainInfo info;
    return Recorder()->SwapChainInfo(GR_Display().swapChain, &info) ? info.presents : 0;
  }
};

TEST_F(DisplayTest, InitClampsRenderSizeSetsViewAndMakesWhiteTexture) {
  CConsoleCapture capture(PlatformConsole::Debug);
  // The two axes are clamped separately against the 1920x1080 screen: 4000 becomes 1920, while 500
  // fits and stays.
  ASSERT_TRUE(Init(4000, 500, kGR_FlagInterpolate));
  int32_t w = 0, h = 0;
  GR_GetRenderSize(&w, &h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 500);
  EXPECT_TRUE(GR_Display().graphicsValid);
  EXPECT_TRUE(GR_GetInterpolation());
  EXPECT_EQ(GraphicsFakes::whiteCreated, 1);
  EXPECT_EQ(GraphicsFakes::Count("white 4294967295"), 1u);
  // The same id 7 must come back through textureFree when the display is finished.
  EXPECT_EQ(GR_Display().whiteTexture, 7);
  // Every state went to the device once at start-up.
  EXPECT_EQ(GraphicsFakes::Count("rs 12=1"), 1u);
  EXPECT_EQ(GR_RenderStates().AnyDirty(), 0u);
  const GR_ViewValues& view = GR_GetView();
  EXPECT_EQ(view.width, 1920.0f);
  EXPECT_EQ(view.height, 500.0f);
  EXPECT_FLOAT_EQ(GraphicsFakes::view[14], 16000.0f);
  // The y scale is -2 / height, here -2 / 500 = -0.004. The minus sign flips the y axis, and the
  // divisor shows that the projection uses the clamped render size.
  EXPECT_FLOAT_EQ(GraphicsFakes::projection[5], -2.0f / 500);
  EXPECT_FLOAT_EQ(GraphicsFakes::projection[10], 1.0f / 31999);
  EXPECT_NE(capture.Text().find("DirectX11: Using hardware device\n"
                                "Graphics device: recording (draw commands are recorded, no pixels are drawn)\n"),
            std::string::npos);

  // A later render size is clamped the same way and resets the view.
  GR_SetRenderSize(5000, 5000);
  GR_GetRenderSize(&w, &h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_EQ(GR_GetView().height, 1080.0f);
  int32_t vx, vy, vw, vh;
  // The viewport follows the new render size at once, without a frame in between.
  GR_GetViewport(&vx, &vy, &vw, &vh);
  EXPECT_EQ(vh, 1080);
}

TEST_F(DisplayTest, DeviceCreationRetriesAndFallsBack) {
  struct Case {
    const char* name;
    bool hardware, rejects11_1;
    GpuDriverType driver;
    const char* line;
  } cases[] = {
      {"no 11_1 runtime", true, true, kGpuDriverHardware, "DirectX11: Using hardware device\n"},
      {"no hardware", false, false, kGpuDriverWarp, "DirectX11: Using warp device\n"},
  };
  // In the first row the hardware is present but refuses level 11_1, so start-up has to try again
  // with 11_0 and stay on hardware. In the second it has to move on to the warp driver. Both end
  // at level 11_0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GR_DisplayResetForTests();
    GpuRecord_Reset();
    // The failures are configured before Init because the device is created there.
    GpuRecord_Config().hardwareAvailable = c.hardware;
    GpuRecord_Config().rejectsLevel11_1 = c.rejects11_1;
    CConsoleCapture capture(PlatformConsole::Debug);
    ASSERT_TRUE(Init());
    EXPECT_EQ(GR_Display().driverType, c.driver);
    EXPECT_EQ(GR_Display().featureLevel, kGpuLevel11_0);
    EXPECT_NE(capture.Text().find(c.line), std::string::npos);
    // Falling back is not an error for the player, so no message box may appear.
    EXPECT_EQ(GraphicsFakes::Count("box"), 0u);
  }
}

TEST_F(DisplayTest, NoDriverStopsStartUp) {
  GpuRecord_Config().hardwareAvailable = false;
  GpuRecord_Config().warpAvailable = false;
  CConsoleCapture capture(PlatformConsole::Error);
  // Start-up goes through the loader's hook here, so the false below is what the loader itself
  // gets to see.
  ASSERT_NE(GameData_Hooks.graphicsInit, nullptr);
  EXPECT_FALSE(GameData_Hooks.graphicsInit(800, 600, 0));
  EXPECT_EQ(GR_Device(), nullptr);
  EXPECT_FALSE(GR_Display().graphicsValid);
  EXPECT_EQ(GraphicsFakes::whiteCreated, 0);
  EXPECT_NE(capture.Text().find("Failed to create a graphics device"), std::string::npos);
  ASSERT_EQ(GraphicsFakes::log.size(), 1u);
  // rfind with position 0 matches only at the start of the string. This checks the prefix and
  // leaves the HRESULT itself open.
  EXPECT_EQ(GraphicsFakes::log[0].rfind("box Win32 function failed: HRESULT: 0x", 0), 0u);
  // Both frame calls must cope with a missing device by returning false, since nothing was created
  // that they could draw to or present.
  EXPECT_FALSE(Start_Frame());
  EXPECT_FALSE(End_Frame(true));
}

TEST_F(DisplayTest, FirstPresentShowsWindowSecondCountsShownFrame) {
  // Without the flag the first present shows the window ten times, with it once. The count is
  // checked again after the third frame, because later presents must not show the window again.
  for (uint32_t flags : {0u, kGR_FlagShowOnce}) {
    SCOPED_TRACE(flags);
    GR_DisplayResetForTests();
    // Each pass needs an empty log and fresh counters. Left over from the first pass, its three
    // blits would make the count 6 in the second.
    GraphicsFakes::Install();
    ASSERT_TRUE(Init(800, 600, flags));
    EXPECT_TRUE(Start_Frame());
    EXPECT_TRUE(End_Frame(true));
    EXPECT_EQ(GraphicsFakes::Count("showWindow"), flags != 0 ? 1u : 10u);
    EXPECT_EQ(GraphicsFakes::record.shownFrames, 0);
    EXPECT_TRUE(End_Frame(true));
    // The shown frame is counted by the second present only: 0 after the first, 1 after the second
    // and still 1 after the third.
    EXPECT_EQ(GraphicsFakes::record.shownFrames, 1);
    EXPECT_TRUE(End_Frame(true));
    EXPECT_EQ(GraphicsFakes::record.shownFrames, 1);
    EXPECT_EQ(GraphicsFakes::Count("showWindow"), flags != 0 ? 1u : 10u);
    EXPECT_EQ(GraphicsFakes::Count("blit"), 3u);
    EXPECT_EQ(Presents(), 3u);
  }
}

// A skipped present is not a failure: End_Frame still returns true. Vertical-blank timing is
// selected so that GR_VSyncWait would have something to wait for if the countdown did not stop it.
TEST_F(DisplayTest, CountdownOfOneSkipsPresentAndPacing) {
  ASSERT_TRUE(Init());
  GraphicsFakes::countdown = 1;
  GraphicsFakes::timingMethod = 1;
  const int64_t before = m_clock.NowMicros();
  EXPECT_TRUE(End_Frame(true));
  EXPECT_EQ(Presents(), 0u);
  // False does not prove that a wait took place: here it comes back with the clock unmoved.
  EXPECT_FALSE(GR_VSyncWait());
  EXPECT_EQ(m_clock.NowMicros(), before);
  GraphicsFakes::countdown = 0;
  EXPECT_TRUE(End_Frame(true));
  EXPECT_EQ(Presents(), 1u);
}

TEST_F(DisplayTest, SyncInterval) {
  // The expected interval is 1 only in the row that has the vsync flag and no request to skip the
  // wait. An interval of 1 makes the present wait for one vertical blank, 0 presents at once.
  struct Case {
    const char* name;
    int32_t timing;
    bool vsync, noWait;
    int32_t presentInterval;
    uint32_t expected;
  } cases[] = {
      {"sleep timing, no vsync", 0, false, false, 1, 0},
      {"sleep timing, vsync", 0, true, false, 1, 1},
      {"vsync, record asks no wait", 0, true, true, 1, 0},
      {"vblank timing, interval 0", 1, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GR_DisplayResetForTests();
    GraphicsFakes::Install();
    ASSERT_TRUE(Init(800, 600, c.vsync ? kGR_FlagVsync : 0));
    GraphicsFakes::timingMethod = c.timing;
    GraphicsFakes::record.presentNoWait = c.noWait;
    GraphicsFakes::presentInterval = c.presentInterval;
    EXPECT_TRUE(End_Frame(true));
    GpuSwapChainInfo info;
    ASSERT_TRUE(Recorder()->SwapChainInfo(GR_Display().swapChain, &info));
    EXPECT_EQ(info.lastSyncInterval, c.expected);
  }
}

TEST_F(DisplayTest, DeviceRemovedDuringPresentIsRecreated) {
  ASSERT_TRUE(Init());
  // The generation has to grow with the new device, which tells resources of the lost device from
  // those of its successor.
  const uint32_t generation = GR_Device()->Generation();
  GraphicsFakes::log.clear();
  Recorder()->Remove(kGpuErrDeviceHung);
  // The removal surfaces inside this frame's present. End_Frame recovers within the same call and
  // still returns true.
  EXPECT_TRUE(End_Frame(true));
  ASSERT_NE(GR_Device(), nullptr);
  EXPECT_GT(GR_Device()->Generation(), generation);
  EXPECT_TRUE(GR_Display().graphicsValid);
  EXPECT_EQ(GraphicsFakes::Count("surfaceFreeAll"), 1u);
  // vertexBuffersFreeGpu belongs to the final shutdown in GR_D3D_Finish; the recovery path goes
  // through freeGpuResources instead.
  EXPECT_EQ(GraphicsFakes::Count("vertexBuffersFreeGpu"), 0u);
  EXPECT_EQ(GraphicsFakes::Count("box"), 0u);
  // Surfaces go before the GPU resources are rebuilt.
  auto at = [](const char* line) {
    return std::find(GraphicsFakes::log.begin(), GraphicsFakes::log.end(), line) - GraphicsFakes::log.begin();
  };
  EXPECT_LT(at("surfaceFreeAll"), at("freeGpuResources"));
  EXPECT_LT(at("freeGpuResources"), at("createGpuResources"));
  EXPECT_TRUE(End_Frame(true));
  EXPECT_EQ(Presents(), 1u);  // the new chain presents
}

TEST_F(DisplayTest, InvalidCallRecreatesChainAndSleepsWhileActive) {
  for (bool active : {true, false}) {
    SCOPED_TRACE(active);
    GR_DisplayResetForTests();
    GraphicsFakes::Install();
    ASSERT_TRUE(Init());
    GraphicsFakes::record.appActive = active;
    GpuRecord_InjectFailure(GpuCall::Present, 1, kGpuErrInvalidCall);
    const int64_t before = m_clock.NowMicros();
    EXPECT_TRUE(End_Frame(true));
    // An active application sleeps one second, 1,000,000 microseconds of virtual time, and has its
    // screen texture made again. An inactive one does neither.
    EXPECT_EQ(m_clock.NowMicros() - before, active ? 1000000 : 0);
    EXPECT_EQ(GraphicsFakes::Count("recreateScreenTexture"), active ? 1u : 0u);
    EXPECT_EQ(GraphicsFakes::Count("box"), 0u);
    // On both paths a back buffer view must exist afterwards, as the next frame is drawn straight
    // away.
    EXPECT_TRUE(GR_Display().backBufferView);
    EXPECT_TRUE(End_Frame(true));
  }
}

TEST_F(DisplayTest, CheckResultMessages) {
  CConsoleCapture capture(PlatformConsole::Debug);
  GR_CheckHResult(kGpuOk, "fine", "a/b.cpp", 1);
  // kGpuFalse is a success code although it is not zero, so the check has to look for failure
  // codes and not compare with kGpuOk.
  GR_CheckHResult(kGpuFalse, "fine", "a/b.cpp", 1);
  EXPECT_TRUE(GraphicsFakes::log.empty());
  // The path mixes both kinds of separator. The file name starts after the last one of either
  // kind, and a path with none, as in the next call, is kept whole.
  GR_CheckHResult(kGpuErrOutOfMemory, "g_SwapChain->GetBuffer", "C:\\src\\gfx/Display.cpp", 42);
  GR_CheckHResult(kGpuErrInvalidArg, "x", "Plain.cpp", 7);
  ASSERT_EQ(GraphicsFakes::log.size(), 2u);
  EXPECT_EQ(GraphicsFakes::log[0],
            "box Win32 function failed: HRESULT: 0x8007000e\n\nCall: g_SwapChain->GetBuffer at line 42 in file "
            "Display.cpp");
  EXPECT_EQ(GraphicsFakes::log[1],
            "box Win32 function failed: HRESULT: 0x80070057\n\nCall: x at line 7 in file Plain.cpp");

  // A removed device with another reason shows its reason once; nothing after.
  ASSERT_TRUE(Init());
  GraphicsFakes::log.clear();
  // The device reports 0x887a0006 as its reason while the failing call returns 0x887a0005. Because
  // they differ, the reason is added to the box.
  Recorder()->Remove(kGpuErrDeviceHung);
  GR_CheckHResult(kGpuErrDeviceRemoved, "Present", "/x/y.cpp", 3);
  GR_CheckHResult(kGpuErrDeviceRemoved, "Present", "/x/y.cpp", 3);
  // Once the loss has been shown, even an unrelated error stays silent, so three reports leave one
  // box.
  GR_CheckHResult(kGpuErrOutOfMemory, "Other", "/x/y.cpp", 4);
  ASSERT_EQ(GraphicsFakes::log.size(), 1u);
  EXPECT_EQ(GraphicsFakes::log[0],
            "box Win32 function failed: HRESULT: 0x887a0005\n\nCall: Present at line 3 in file y.cpp\nDevice lost - "
            "reason: 0x887a0006\n");

  // Removed for the removal itself: the console only.
  GR_DisplayResetForTests();
  GraphicsFakes::log.clear();
  capture.Clear();
  GR_CheckHResult(kGpuErrDeviceRemoved, "Present", "y.cpp", 3);
  EXPECT_TRUE(GraphicsFakes::log.empty());
  EXPECT_NE(capture.Text().find("Device lost - reason: 0x887a0005\n"), std::string::npos);
}

TEST_F(DisplayTest, FullScreenTakesMonitorSizeUnlessOccluded) {
  for (bool occluded : {false, true}) {
    SCOPED_TRACE(occluded);
    GR_DisplayResetForTests();
    GpuRecord_Reset();
    GraphicsFakes::Install();
    GR_Hooks.setPendingWindowSize = [](int32_t w, int32_t h) {
      GraphicsFakes::Add("pending " + std::to_string(w) + "x" + std::to_string(h));
    };
    // The monitor must be in place before Init, which takes the full-screen size from it.
    GpuMonitor monitor{{0, 0, 2560, 1440}, {60, 1}};
    GpuDisplay_SetMonitors(&monitor, 1);
    GpuDisplay_SetOccluded(occluded);
    CConsoleCapture capture(PlatformConsole::Debug);
    ASSERT_TRUE(Init(800, 600, kGR_FlagFullscreen));
    // The requested 800x600 goes to the pending window size, while the swap chain and client area
    // take the monitor's 2560x1440.
    EXPECT_EQ(GraphicsFakes::Count("pending 800x600"), 1u);
    EXPECT_TRUE(GraphicsFakes::record.fullscreenWanted);
    EXPECT_EQ(GraphicsFakes::record.screenWidth, 2560);
    // Occlusion only delays exclusive mode: the wish stays recorded in fullscreenWanted, the sizes
    // are the same and Init succeeds.
    EXPECT_EQ(GraphicsFakes::record.exclusiveActive, !occluded);
    EXPECT_EQ(GR_Display().swapWidth, 2560);
    EXPECT_EQ(GR_Display().clientHeight, 1440);
    EXPECT_EQ(GR_Display().outputWidth, 2560);
    const bool logged = capture.Text().find(
                            "Couldn't set app to fullscreen as it's occluded by something. Will try "
                            "again later...\n") != std::string::npos;
    EXPECT_EQ(logged, occluded);
    EXPECT_EQ(GraphicsFakes::Count("box"), 0u);
  }
}

TEST_F(DisplayTest, SwapChainResizeKeepsOneBackBuffer) {
  ASSERT_TRUE(Init());
  const GpuSwapChain chain = GR_Display().swapChain;
  std::vector<bool> inResize;
  // The hook lambda captures nothing, so it reaches the local vector through this static pointer.
  static std::vector<bool>* seen;
  seen = &inResize;
  GR_Hooks.setInResize = [](bool on) { seen->push_back(on); };
  // The capture starts after Init, so the exact comparison below sees the output of the resize
  // alone.
  CConsoleCapture capture(PlatformConsole::Debug);
  GR_CreateSwapChain(1, 1024, 768, 0);
  EXPECT_EQ(capture.Text(), "Resizing swap chain...\n");
  // The flag is raised once and lowered once around the resize.
  EXPECT_EQ(inResize, (std::vector<bool>{true, false}));
  // The chain is resized in place and keeps its handle. DXGI requires that references to the back
  // buffers are released before a resize, so the view has to be dropped first and made again
  // afterwards; the empty validation list covers that order.
  EXPECT_EQ(GR_Display().swapChain, chain);
  GpuSwapChainInfo info;
  ASSERT_TRUE(Recorder()->SwapChainInfo(chain, &info));
  EXPECT_EQ(info.desc.width, 1024u);
  EXPECT_EQ(info.desc.bufferCount, 2u);
  EXPECT_TRUE(GR_Display().backBufferView);
  EXPECT_EQ(GraphicsFakes::Count("box"), 0u);
  EXPECT_TRUE(Recorder()->ValidationErrors().empty());
}

TEST_F(DisplayTest, BlitRunsBetweenViewportChangesBeforePresent) {
  ASSERT_TRUE(Init(640, 480));
  GraphicsFakes::log.clear();
  EXPECT_TRUE(End_Frame(true));
  std::vector<std::string> order;
  // Other log lines are left out, so the comparison pins only the order of these four. The flush
  // has to come before blitEnd, so that the blit is drawn while its viewport is still set.
  for (const std::string& line : GraphicsFakes::log)
    if (line == "blitBegin" || line == "blit" || line == "flush" || line == "blitEnd") order.push_back(line);
  EXPECT_EQ(order, (std::vector<std::string>{"blitBegin", "blit", "flush", "blitEnd"}));
  EXPECT_EQ(Presents(), 1u);
}

TEST_F(DisplayTest, ScreenPixelReadsOneRenderSizedPixel) {
  RValue value;
  RValue_InitReal(&value, 5.0);
  // A failed read overwrites the output: the 5 becomes 0, so a script never sees a stale value.
  EXPECT_FALSE(GR_Screen_GetPixel(1, 2, &value));  // no device
  EXPECT_EQ(value.real, 0.0);
  ASSERT_TRUE(Init(640, 480));
  GR_Hooks.readCurrentTarget = [](int32_t x, int32_t y, int32_t w, int32_t h, int32_t tw, int32_t th, GpuFormat f,
                                  std::vector<uint8_t>* pixels, GpuFormat* delivered) {
    GraphicsFakes::Add("read " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                       std::to_string(h) + " of " + std::to_string(tw) + "x" + std::to_string(th) + " f" +
                       std::to_string(f));
    *pixels = {1, 2, 3, 4};
    *delivered = kGpuFormatB8G8R8A8Unorm;
    return true;
  };
  GR_Hooks.pixelToValue = [](const uint8_t* pixel, GpuFormat format, RValue* out) {
    RValue_SetReal(out, pixel[0] + 10.0 * pixel[3] + (format == kGpuFormatB8G8R8A8Unorm ? 1000 : 0));
    return true;
  };
  EXPECT_TRUE(GR_Screen_GetPixel(3, 4, &value));
  // 1041 = 1 from the first byte + 10 * 4 from the fourth + 1000 for the delivered format, so
  // pixel and format both reached the converter.
  EXPECT_EQ(value.real, 1041.0);
  EXPECT_EQ(GraphicsFakes::Count("read 3,4 1x1 of 640x480 f28"), 1u);
}

TEST_F(DisplayTest, FinishReleasesEverythingInOrder) {
  ASSERT_TRUE(Init());
  std::vector<std::string> freed;
  static std::vector<std::string>* out;
  out = &freed;
  // This replacement writes to its own vector, so freeing the texture adds no line to the log
  // whose first entries are checked below.
  GR_Hooks.textureFree = [](int32_t id) { out->push_back("textureFree " + std::to_string(id)); };
  GraphicsFakes::log.clear();
  GR_D3D_Finish();
  EXPECT_EQ(freed, (std::vector<std::string>{"textureFree 7"}));
  // Guards the indexing that follows: a shorter log would be read past its end.
  ASSERT_GE(GraphicsFakes::log.size(), 3u);
  EXPECT_EQ(GraphicsFakes::log[0], "surfaceFreeAll");
  EXPECT_EQ(GraphicsFakes::log[1], "vertexBuffersFreeGpu");
  EXPECT_EQ(GR_Device(), nullptr);
  EXPECT_FALSE(GR_Display().graphicsValid);
  EXPECT_EQ(GR_Display().whiteTexture, -1);
  EXPECT_FALSE(Start_Frame());
}

TEST_F(DisplayTest, StartUpStepsOfTheGameDataLoader) {
  ASSERT_NE(GameData_Hooks.pushRenderStates, nullptr);
  // The loader pushes the render states before there is a device, so the push must work without
  // one.
  GameData_Hooks.pushRenderStates();
  EXPECT_EQ(GR_RenderStates().StackCount(), 1);
  // An unmeasured screen does not clamp the render size to nothing.
  GraphicsFakes::record.screenWidth = GraphicsFakes::record.screenHeight = 0;
  ASSERT_TRUE(GameData_Hooks.graphicsInit(1024, 768, 0));
  int32_t w = 0, h = 0;
  GR_GetRenderSize(&w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
}

TEST_F(DisplayTest, AntialiasNeedsSupportedLevel) {
  // Bit n of the mask stands for n samples: levels 2 and 4 give 4 + 16 = 20.
  GpuRecord_Config().multisampleCounts = (1u << 2) | (1u << 4);
  ASSERT_TRUE(Init());
  EXPECT_EQ(GR_Display().antialiasMask, (1u << 2) | (1u << 4));
  GR_SetAntialias(4);
  EXPECT_EQ(GR_Display().antialias, 4);
  // 8, 16 and 3 have no bit in the mask. -1 and 40 lie outside its 32 bits, where a shift would be
  // undefined, so the level needs a range check before the bit test. A refused level sets
  // antialiasing to 0 and does not keep the earlier 4.
  for (int32_t level : {8, 16, 3, -1, 40}) {
    GR_SetAntialias(level);
    EXPECT_EQ(GR_Display().antialias, 0) << level;
  }
}

// Pacing -----------------------------------------------------------------------

// A clock whose vertical-blank waits can be made late: the pacing sleep goes
// through the idle hook (advancing exactly), while every SleepMicros call,
// which only the vertical-blank wait makes here, adds extra.
class LateClock final : public CClock {
 public:
  int64_t NowMicros() const override { return now; }
  // A negative sleep counts as 0, but extra is still added: with extra at 20000, a sleep of -5
  // moves the clock by 20000.
  void SleepMicros(int64_t micros) override { now += std::max<int64_t>(micros, 0) + extra; }
  // Time passes only through sleeps or by assignment. Starting at 1,000,000 puts the clock exactly
  // on a 60 Hz blank, which the traced times below rely on.
  int64_t now = 1000000;
  int64_t extra = 0;
  static inline LateClock* current = nullptr;
};

// Runs the display on a LateClock with vertical-blank timing selected. SetUp installs the sleep
// hook before Init and clears the log last, so a test finds only its own entries there.
class PacingTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    LateClock::current = &m_late;
    GR_Hooks.sleepWithIdle = [](int64_t micros) {
      GraphicsFakes::Add("sleep " + std::to_string(micros));
      LateClock::current->now += micros;
    };
    ASSERT_TRUE(Init());
    GraphicsFakes::timingMethod = 1;
    GraphicsFakes::log.clear();
  }
  // Waits until the ring holds n late samples (a late wait overshoots the
  // frame, so the call after it returns without waiting).
  void LateSamples(int32_t n) {
    // The limit of 100 calls ends the loop if waits stop being late; the assertion then reports
    // the shortfall.
    for (int calls = 0; GR_Display().lateCount < n && calls < 100; ++calls) GR_VSyncWait();
    ASSERT_EQ(GR_Display().lateCount, n);
  }
  LateClock m_late;
  // Declared after m_late, so it is destroyed first and the override never outlives the clock it
  // points to.
  CClockOverride m_override{&m_late};
};

TEST_F(PacingTest, SleepsUntilBeforeTheFrameThenWaitsForVBlank) {
  EXPECT_FALSE(GR_VSyncWait());
  ASSERT_EQ(GraphicsFakes::log.size(), 1u);
  EXPECT_EQ(GraphicsFakes::log[0], "sleep 15166");  // 16666 - 1500
  // 1,015,166 -> the next 60 Hz blank at 1,016,667.
  EXPECT_EQ(m_late.now, 1016667);
  EXPECT_EQ(GR_Display().drift, 0);
  EXPECT_FALSE(GR_VSyncWait());
  EXPECT_EQ(m_late.now, 1033334);
  // 1,016,667 + 16,666 = 1,033,333, but the blank came at 1,033,334, so the drift is -1. Negative
  // drift means that the frame ended late.
  EXPECT_EQ(GR_Display().drift, 1016667 + 16666 - 1033334);

  // A stall longer than a frame returns at once; the drift is clamped to one
  // refresh period.
  m_late.now += 500000;
  GraphicsFakes::log.clear();
  // True means that no wait was needed. The frame is about 483,000 microseconds late, and without
  // the clamp later frames would have to make up all of it.
  EXPECT_TRUE(GR_VSyncWait());
  EXPECT_TRUE(GraphicsFakes::log.empty());
  EXPECT_EQ(GR_Display().drift, -16666);

  // Timing method 2 and a present interval of 0 each turn the wait off, with true as the result
  // and the clock untouched.
  GraphicsFakes::timingMethod = 2;
  const int64_t before = m_late.now;
  EXPECT_TRUE(GR_VSyncWait());
  EXPECT_EQ(m_late.now, before);
  GraphicsFakes::timingMethod = 1;
  GraphicsFakes::presentInterval = 0;
  EXPECT_TRUE(GR_VSyncWait());
  EXPECT_EQ(m_late.now, before);
}

// A second game in one process starts its display on a fresh clock, which
// reads earlier than where the first game's pacing stopped: its first frame
// waits as the first game's did, not up to a second, and no drift or late
// wait of the first game is kept.
TEST_F(PacingTest, ANewDisplayPacesFromItsOwnFirstFrame) {
  m_late.now = 5000000;
  m_late.extra = 20000;
  for (int i = 0; i < 5; ++i) GR_VSyncWait();
  ASSERT_GT(GR_Display().lateCount, 0);
  GR_D3D_Finish();
  // The clock goes back between Finish and Init. A frame time kept from the first game would lie
  // more than four seconds ahead.
  m_late.now = 1000000;
  m_late.extra = 0;
  ASSERT_TRUE(Init());
  EXPECT_EQ(GR_Display().lateCount, 0);
  GraphicsFakes::log.clear();
  EXPECT_FALSE(GR_VSyncWait());
  ASSERT_EQ(GraphicsFakes::log.size(), 1u);
  EXPECT_EQ(GraphicsFakes::log[0], "sleep 15166");
  EXPECT_EQ(m_late.now, 1016667);
  EXPECT_EQ(GR_Display().drift, 0);
}

TEST_F(PacingTest, TenLateWaitsRevertToSleepTimingUntilMonitorChanges) {
  EXPECT_TRUE(End_Frame(true));  // the first present records the window's monitor
  CConsoleCapture capture(PlatformConsole::Debug);
  // 1.1 * 16,667 is about 18,334, so the extra 20,000 alone makes a wait late, however short the
  // wait itself was.
  m_late.extra = 20000;  // beyond 1.1 periods of 16,667
  LateSamples(9);
  EXPECT_FALSE(GR_Display().vsyncTimingFailed);
  EXPECT_EQ(capture.Text(), "");
  // Not every call adds a sample, so the tenth late one may take more than one call.
  for (int calls = 0; !GR_Display().vsyncTimingFailed && calls < 10; ++calls) GR_VSyncWait();
  EXPECT_TRUE(GR_Display().vsyncTimingFailed);
  EXPECT_EQ(capture.Text(), "Vsync wait times out of bounds - reverting to sleep based timing\n");
  EXPECT_EQ(GR_Display().lateCount, 0);
  m_late.extra = 0;

  // Present no longer waits for the blank itself; the same monitor keeps it off.
  GraphicsFakes::log.clear();
  EXPECT_TRUE(End_Frame(true));
  EXPECT_TRUE(GR_Display().vsyncTimingFailed);
  GpuMonitor monitors[2] = {{{0, 0, 1920, 1080}, {60, 1}}, {{1920, 0, 3840, 1080}, {60, 1}}};
  GpuDisplay_SetMonitors(monitors, 2);
  // The second monitor also runs at 60 Hz, so it is the change of monitor, not of rate, that
  // allows vertical-blank timing again.
  GpuDisplay_SetWindowMonitor(1);
  EXPECT_TRUE(End_Frame(true));
  EXPECT_FALSE(GR_Display().vsyncTimingFailed);
}

TEST_F(PacingTest, LateWaitsOutsideTheLastSixtyAreForgotten) {
  m_late.extra = 20000;
  LateSamples(9);
  m_late.extra = 0;
  // Sixty calls without lateness push all nine late samples out of the ring.
  for (int i = 0; i < 60; ++i) GR_VSyncWait();
  EXPECT_EQ(GR_Display().lateCount, 0);
  m_late.extra = 20000;
  GR_VSyncWait();
  // Had the nine been kept, this would be the tenth late wait and would switch the timing off.
  EXPECT_EQ(GR_Display().lateCount, 1);
  EXPECT_FALSE(GR_Display().vsyncTimingFailed);
}

TEST_F(PacingTest, NoOutputRevertsToSleepTiming) {
  CConsoleCapture capture(PlatformConsole::Debug);
  // With no monitor under the window there is no blank to wait for, so the first call gives up at
  // once without collecting ten late samples.
  GpuDisplay_SetWindowMonitor(-1);
  EXPECT_FALSE(GR_VSyncWait());
  EXPECT_TRUE(GR_Display().vsyncTimingFailed);
  EXPECT_EQ(capture.Text(),
            "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
}

TEST_F(PacingTest, DisplayModeRateTakenOnlyBeyondOnePercent) {
  struct Case {
    GpuRational refresh;
    // The display mode holds a whole number. 201/2 is 100.5 against a mode of 100, 0.5 percent
    // apart, so the exact rate stays. 60000/1001 is about 59.94 against 59, 1.6 percent apart, so
    // 59 is taken.
    float expected;
  } cases[] = {{{60, 1}, 60.0f}, {{201, 2}, 100.5f}, {{60000, 1001}, 59.0f}, {{144, 1}, 144.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    GpuMonitor monitor{{0, 0, 1920, 1080}, c.refresh};
    GpuDisplay_SetMonitors(&monitor, 1);
    // The rate is refreshed by End_Frame even under sleep timing, so each new monitor setting
    // shows after one frame.
    GraphicsFakes::timingMethod = 0;
    EXPECT_TRUE(End_Frame(true));
    EXPECT_FLOAT_EQ(GR_Display().refreshRate, c.expected);
  }
}

}  // namespace

}  // namespace display_test
