// The start sequence with every area registered, as the runner program runs
// it: a writer-built game starts headless and shuts down, and without
// "-headless" it runs frames until the quit after the third. Catches an area
// whose start-up step fails where the run area's fakes would not.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/graphics/Display.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/platform/PlatformFile.h"
#include "engine/run/CommandLine.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/RunConsole.h"
#include "engine/run/Runner.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/GC.h"
#include "tools/datafile/DataFileWriter.h"

namespace runner_start_test {

namespace {

class WholeRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Run_Hooks;
    automatic_ = GC_IsAutomatic();
    margin_ = Timing_SleepMargin;
    Run_Hooks.installCrashFilter = nullptr;
    char templ[] = "/tmp/whole_runnerXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    const char* previous = getenv("ENGINE_SAVE_ROOT");
    hadSaveRoot_ = previous != nullptr;
    if (hadSaveRoot_) savedSaveRoot_ = previous;
    setenv("ENGINE_SAVE_ROOT", (dir_ + "/save").c_str(), 1);
    CDataFileWriter w;
    DataFileHeaderDesc h;
    h.gameName = "roadtrip";
    h.frameRate = 60.0f;
    DataFileWrite_GEN8(w, h);
    DataFileImage image = w.Finish();
    game_ = dir_ + "/data.win";
    ASSERT_TRUE(PlatformFile_WriteWholeFile(game_.c_str(), image.Data(), image.Size()));
  }
  void TearDown() override {
    Run_Hooks = saved_;
    CommandLine_ResetAll();
    Options_Headless = false;
    GameOptions_Settings = GameOptionSettings();
    Console_ResetFiles();
    GC_SetHeadless(false);
    GC_SetAutomatic(automatic_);
    Timing_SetSleepMargin(margin_);
    Frame_QuitAfter = 0;
    GameClock_SetFPS(GameClock_Main(), 0.0);
    Runner_Running = false;
    Runner_QuitSeen = false;
    PlatformFile_Remove(game_.c_str());
    rmdir((dir_ + "/save").c_str());
    rmdir(dir_.c_str());
    if (hadSaveRoot_) {
      setenv("ENGINE_SAVE_ROOT", savedSaveRoot_.c_str(), 1);
    } else {
      unsetenv("ENGINE_SAVE_ROOT");
    }
  }
  int32_t Run(std::vector<const char*> argv) { return Runner_Main(int32_t(argv.size()), argv.data()); }

  std::string dir_;
  std::string game_;
  RunHooks saved_{};
  bool automatic_ = true;
  int32_t margin_ = 10;
  bool hadSaveRoot_ = false;
  std::string savedSaveRoot_;
  CVirtualClock clock_{5000000};
  CClockOverride override_{&clock_};
};

TEST_F(WholeRunnerTest, StartsHeadlessAndRunsFramesUntilTheQuit) {
  CConsoleCapture capture;
  EXPECT_EQ(Run({"runner", "-game", game_.c_str(), "-headless"}), 0);
  EXPECT_NE(capture.Text().find("Entering main loop."), std::string::npos);
  EXPECT_EQ(capture.Text().find("Failed"), std::string::npos) << capture.Text();

  capture.Clear();
  Frame_QuitAfter = 3;
  const int64_t start = Platform_ClockNow();
  EXPECT_EQ(Run({"runner", "-game", game_.c_str()}), 0);
  EXPECT_TRUE(Runner_QuitSeen);
  // Three frames at 60 fps on the virtual clock.
  EXPECT_EQ(Platform_ClockNow() - start, 3 * 16666);
}

// The real registration, not a fake, ends each frame on the device: one
// present per frame that ran a step.
TEST_F(WholeRunnerTest, PresentsEveryFrameThroughTheRealFrameHooks) {
  CConsoleCapture capture;
  Frame_QuitAfter = 4;
  const int32_t before = GR_Display().framesPresented;
  EXPECT_EQ(Run({"runner", "-game", game_.c_str()}), 0);
  EXPECT_EQ(GR_Display().framesPresented - before, 4) << capture.Text();
}

}  // namespace

}  // namespace runner_start_test
