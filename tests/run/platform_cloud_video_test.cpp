// Cloud requests (argument checks, missing files, the request counter, the
// completion's event map) and the video built-ins with no player and with a fake one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/data/Async.h"
#include "engine/data/DsMap.h"
#include "engine/platform/Console.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/run/ZelvonGroup.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/CountedArray.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace platform_cloud_video_test {

namespace {

// Calls the cloud and video built-ins by name through the registered function table. For video,
// these variables are the fake player: the status hook reads g_status, the pause hook writes it,
// and a test presets it to start from a chosen state. For cloud requests, a test either looks at
// the immediate answer or hands a request it filled itself to the completion and reads the
// resulting map back as text.
int32_t g_status = kVideoClosed;
bool g_newFrame = false;
int32_t g_released = 0;

class PlatformCloudVideo : public ::testing::Test {
 protected:
  // The function table is emptied before registering, so the group goes into a clean table
  // whatever an earlier suite left there.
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
    // SetUp does not touch the hooks, so clearing them here is what leaves the next test without a
    // player.
    VideoPlayer_Hooks = {};
    Video_ResetForTests();
  }
};

// The ASSERTs guard the indexing below. They leave this helper only, so the calling test carries
// on after a failure.
void ExpectTriple(const CValue& v, double a, double b, double c) {
  ASSERT_EQ(v.v.kind, VALUE_ARRAY);
  ASSERT_EQ(v.v.arr->length, 3);
  EXPECT_EQ(v.v.arr->items[0].real, a);
  EXPECT_EQ(v.v.arr->items[1].real, b);
  EXPECT_EQ(v.v.arr->items[2].real, c);
}

}  // namespace

TEST_F(PlatformCloudVideo, CloudRequestsCheckArgumentsAndAnswerTheCounter) {
  // The counter is copied before the calls. All three requests below answer this same number, so
  // they read the counter without moving it.
  const double id = *Async_NextRequestId();
  EXPECT_EQ(CallBuiltin("cloud_string_save", {CValue("text"), CValue("d")}).v.real, id);
  // A number is accepted as the first argument but not as the second, as the illegal type case
  // below shows.
  EXPECT_EQ(CallBuiltin("cloud_string_save", {CValue(1.0), CValue("d")}).v.real, id);
  EXPECT_EQ(CallBuiltin("cloud_synchronise", {}).v.real, id);
  EXPECT_EQ(MessageOf([] { CallBuiltin("cloud_string_save", {CValue("t")}); }), "Illegal argument count");
  EXPECT_EQ(MessageOf([] { CallBuiltin("cloud_string_save", {CValue(1.0), CValue(2.0)}); }), "Illegal argument type");
  // Opened here so that it holds the output of the file request alone. A missing file is reported
  // on the console and answered with 0 instead of a request number; no error is raised.
  CConsoleCapture capture;
  EXPECT_EQ(CallBuiltin("cloud_file_save", {CValue("no-such-cloud-file.txt"), CValue("d")}).v.real, 0);
  EXPECT_NE(capture.Text().find("ERROR!!! :: Failed to open file: no-such-cloud-file.txt\n"), std::string::npos);
}

// The member of a map as text ("<n>" for a number), or "<none>".
std::string MapMember(int32_t map, const char* key) {
  CDS_Dictionary* dictionary = DsMap_Get(map);
  // A missing map gets a text of its own, so a comparison fails readably instead of going through
  // a null pointer.
  if (dictionary == nullptr) return "<no map>";
  CValue name(key);
  DsMapEntry* entry = dictionary->Find(&name.v);
  if (entry == nullptr) return "<none>";
  // A null text is taken to mean a number. The brackets keep the number 0, shown as <0>, apart
  // from a string holding 0.
  const char* text = RValue_StringText(&entry->value);
  return text != nullptr ? text : "<" + std::to_string(static_cast<int64_t>(entry->value.real)) + ">";
}

TEST_F(PlatformCloudVideo, CloudCompletionMakesTheMapOfEvent67) {
  // The offset splits the download: for descsaved and 4, desc is the description and saved the
  // remainder. Status 0 files the remainder as the result, -3 files it as the error and leaves the
  // description out, and 1 keeps just the description. Members without text hold the number 0.
  const struct {
    int32_t status;
    const char* download;
    int32_t offset;
    const char *error, *result, *description;
  } cases[] = {
      {-3, "descfailed", 4, "failed", "<0>", "<0>"},
      {0, "descsaved", 4, "<0>", "saved", "desc"},
      {0, "desc", 4, "<0>", "<0>", "desc"},  // no data after the description
      {1, "descx", 4, "<0>", "<0>", "desc"},
      {0, "ab", 9, "<0>", "<0>", "ab"},  // an offset past the download takes it all
  };
  for (const auto& c : cases) {
    // The length leaves out the terminator, so the completion has to go by dataSize and cannot
    // count on a zero byte after the text.
    const int32_t size = static_cast<int32_t>(std::strlen(c.download));
    auto* request = new HTTP_REQ_CONTEXT(nullptr, size, nullptr, nullptr, nullptr, true);
    std::memcpy(request->data, c.download, static_cast<size_t>(size));
    request->dataSize = size;
    request->httpStatus = c.status;
    CloudRequestData data{c.offset};
    CConsoleCapture capture;
    int32_t map = -1;
    EXPECT_EQ(Cloud_CompleteAsync(request, &data, &map), ASYNC_EVENT_CLOUD);
    EXPECT_NE(capture.Text().find("CloudFuncAsync. nDownloadBufferSize: " + std::to_string(size)), std::string::npos);
    EXPECT_EQ(MapMember(map, "id"), "<" + std::to_string(request->id) + ">");
    EXPECT_EQ(MapMember(map, "status"), "<" + std::to_string(c.status) + ">");
    EXPECT_EQ(MapMember(map, "errorString"), c.error) << c.download;
    EXPECT_EQ(MapMember(map, "resultString"), c.result) << c.download;
    EXPECT_EQ(MapMember(map, "description"), c.description) << c.download;
    DsMap_DestroyIndex(map);
    // Has to come last, as the checks above still read request->id after the completion.
    Async_ForgetRequests();
  }
}

TEST_F(PlatformCloudVideo, WithoutAPlayerVideoAnswersNothingPlaying) {
  EXPECT_EQ(CallBuiltin("video_get_status", {}).v.real, kVideoClosed);
  EXPECT_EQ(CallBuiltin("video_get_duration", {}).v.real, 0);
  EXPECT_EQ(CallBuiltin("video_get_position", {}).v.real, 0);
  EXPECT_EQ(CallBuiltin("video_get_volume", {}).v.real, 1);
  EXPECT_EQ(CallBuiltin("video_get_format", {}).v.real, 0);
  // 0.7 counts as true, where cutting it to an integer would give 0. The loop setting is
  // remembered although there is no player to pass it to.
  CallBuiltin("video_enable_loop", {CValue(0.7)});
  EXPECT_EQ(CallBuiltin("video_is_looping", {}).v.real, 1);
  ExpectTriple(CallBuiltin("video_draw", {}), -1, -1, -1);
}

TEST_F(PlatformCloudVideo, PlayerStatusDrivesPauseResumeAndDraw) {
  VideoPlayer_Hooks.status = [] { return g_status; };
  // Closes the circle: what pause or resume asks for here is what the status hook answers next.
  VideoPlayer_Hooks.setPaused = [](bool paused) { g_status = paused ? kVideoPaused : kVideoPlaying; };
  // The surface number is written even when there is no new frame, so a -1 in the checks below
  // shows that the return value decides whether it is used.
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
  // Drawing with the player closed also releases the surface, once for the single draw made so
  // far.
  EXPECT_EQ(g_released, 1);
  g_status = kVideoPlaying;
  g_newFrame = true;
  ExpectTriple(CallBuiltin("video_draw", {}), 0, 7, -1);
  g_newFrame = false;
  ExpectTriple(CallBuiltin("video_draw", {}), -1, -1, -1);
  g_status = kVideoPaused;  // the last frame stays, new frame or not
  ExpectTriple(CallBuiltin("video_draw", {}), 0, -1, -1);
  // While paused, the surface number comes from this hook and not from draw: without it the answer
  // was -1, with it 7, and g_newFrame is false both times.
  VideoPlayer_Hooks.surface = [] { return 7; };
  ExpectTriple(CallBuiltin("video_draw", {}), 0, 7, -1);
}

}  // namespace platform_cloud_video_test
