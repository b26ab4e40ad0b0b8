// Cloud requests (argument checks, missing files, the request counter) and
// the video built-ins with no player and with a fake one.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/Async.h"
#include "engine/platform/Console.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/run/ZelvonGroup.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/CountedArray.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace platform_cloud_video_test {

namespace {

int32_t g_status = kVideoClosed;
bool g_newFrame = false;
int32_t g_released = 0;

class PlatformCloudVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    BuiltinFunction_Free();
    ZelvonGroup_Register();
    Video_ResetForTests();
    g_status = kVideoClosed;
    g_newFrame = false;
    g_released = 0;
  }
  void TearDown() override {
    BuiltinFunction_Free();
    VideoPlayer_Hooks = {};
    Video_ResetForTests();
  }
};

void ExpectTriple(const CValue& v, double a, double b, double c) {
  ASSERT_EQ(v.v.kind, VALUE_ARRAY);
  ASSERT_EQ(v.v.arr->length, 3);
  EXPECT_EQ(v.v.arr->items[0].real, a);
  EXPECT_EQ(v.v.arr->items[1].real, b);
  EXPECT_EQ(v.v.arr->items[2].real, c);
}

}  // namespace

TEST_F(PlatformCloudVideo, CloudRequestsCheckArgumentsAndAnswerTheCounter) {
  const double id = *Async_NextRequestId();
  EXPECT_EQ(CallBuiltin("cloud_string_save", {CValue("text"), CValue("d")}).v.real, id);
  EXPECT_EQ(CallBuiltin("cloud_string_save", {CValue(1.0), CValue("d")}).v.real, id);
  EXPECT_EQ(CallBuiltin("cloud_synchronise", {}).v.real, id);
  EXPECT_EQ(MessageOf([] { CallBuiltin("cloud_string_save", {CValue("t")}); }), "Illegal argument count");
  EXPECT_EQ(MessageOf([] { CallBuiltin("cloud_string_save", {CValue(1.0), CValue(2.0)}); }), "Illegal argument type");
  CConsoleCapture capture;
  EXPECT_EQ(CallBuiltin("cloud_file_save", {CValue("no-such-cloud-file.txt"), CValue("d")}).v.real, 0);
  EXPECT_NE(capture.Text().find("ERROR!!! :: Failed to open file: no-such-cloud-file.txt\n"), std::string::npos);
}

TEST_F(PlatformCloudVideo, WithoutAPlayerVideoAnswersNothingPlaying) {
  EXPECT_EQ(CallBuiltin("video_get_status", {}).v.real, kVideoClosed);
  EXPECT_EQ(CallBuiltin("video_get_duration", {}).v.real, 0);
  EXPECT_EQ(CallBuiltin("video_get_position", {}).v.real, 0);
  EXPECT_EQ(CallBuiltin("video_get_volume", {}).v.real, 1);
  EXPECT_EQ(CallBuiltin("video_get_format", {}).v.real, 0);
  CallBuiltin("video_enable_loop", {CValue(0.7)});
  EXPECT_EQ(CallBuiltin("video_is_looping", {}).v.real, 1);
  ExpectTriple(CallBuiltin("video_draw", {}), -1, -1, -1);
}

TEST_F(PlatformCloudVideo, PlayerStatusDrivesPauseResumeAndDraw) {
  VideoPlayer_Hooks.status = [] { return g_status; };
  VideoPlayer_Hooks.setPaused = [](bool paused) { g_status = paused ? kVideoPaused : kVideoPlaying; };
  VideoPlayer_Hooks.draw = [](int32_t* surface) {
    *surface = 7;
    return g_newFrame;
  };
  VideoPlayer_Hooks.releaseSurface = [] { ++g_released; };

  const struct {
    int32_t before;
    const char* call;
    int32_t after;
  } cases[] = {
      {kVideoPlaying, "video_pause", kVideoPaused},
      {kVideoPaused, "video_resume", kVideoPlaying},
      {kVideoPreparing, "video_pause", kVideoPreparing},
      {kVideoClosed, "video_resume", kVideoClosed},
  };
  for (const auto& c : cases) {
    g_status = c.before;
    CallBuiltin(c.call, {});
    EXPECT_EQ(CallBuiltin("video_get_status", {}).v.real, c.after) << c.call << " from " << c.before;
  }
  g_status = kVideoClosed;
  ExpectTriple(CallBuiltin("video_draw", {}), -1, -1, -1);
  EXPECT_EQ(g_released, 1);
  g_status = kVideoPlaying;
  g_newFrame = true;
  ExpectTriple(CallBuiltin("video_draw", {}), 0, 7, -1);
  g_newFrame = false;
  ExpectTriple(CallBuiltin("video_draw", {}), -1, -1, -1);
  g_status = kVideoPaused;  // the last frame stays, new frame or not
  ExpectTriple(CallBuiltin("video_draw", {}), 0, -1, -1);
  VideoPlayer_Hooks.surface = [] { return 7; };
  ExpectTriple(CallBuiltin("video_draw", {}), 0, 7, -1);
}

}  // namespace platform_cloud_video_test
