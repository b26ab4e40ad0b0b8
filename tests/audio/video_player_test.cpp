// The video player over a scripted source: the open's states, event and
// refusals, frames converted with their stride and refused when short, the
// clock's step, the end with and without loop, the sound feed and seeking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "engine/audio/video/VideoPlayer.h"
#include "engine/audio/video/VideoSource.h"
#include "engine/data/BufferTable.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/ProcessChange.h"
#include "facade_fixture.h"
#include "tests/support/builtin_call.h"

namespace video_player_test {

namespace {

// What the scripted source answers; the test owns it.
struct VideoScript {
  // 0 lets the open succeed; any other value comes back from Open and ends up in the player's
  // error text.
  int32_t openResult = 0;
  std::vector<VideoStreamDesc> streams;
  int32_t walkResult = kVideoSourceNoSuchStream;  // after the last stream
  // The whole clip in reading order. It stays as it is while pending is used up, so Open and Seek
  // can refill pending from it.
  std::vector<VideoSample> samples;
  std::deque<VideoSample> pending;
  bool canSeek = true;
  // The positions Seek was given, in units of 100 ns.
  std::vector<int64_t> seeks;
};
// The factory is a plain function pointer and its lambda can capture nothing, so the source finds
// its script through this global.
VideoScript* g_videoScript = nullptr;

class CScriptedVideoSource final : public CVideoSource {
 public:
  int32_t Open(const char*, const char** step) override {
    *step = "Failed to create media file source.";
    g_videoScript->pending.assign(g_videoScript->samples.begin(), g_videoScript->samples.end());
    return g_videoScript->openResult;
  }
  int32_t Stream(int32_t index, VideoStreamDesc* out) override {
    // The cast turns a negative index into a huge one, so it also falls through to walkResult.
    if (size_t(index) < g_videoScript->streams.size()) {
      *out = g_videoScript->streams[size_t(index)];
      return 0;
    }
    return g_videoScript->walkResult;
  }
  int32_t ReadSample(VideoSample* out) override {
    // The end is a flag on a successful read, not an error code.
    if (g_videoScript->pending.empty()) {
      out->flags = kVideoSampleEndOfStream;
      return 0;
    }
    *out = g_videoScript->pending.front();
    g_videoScript->pending.pop_front();
    return 0;
  }
  // Rewinds to the first sample whatever the position; the tests check the position through the
  // recorded list.
  int32_t Seek(int64_t position) override {
    g_videoScript->seeks.push_back(position);
    g_videoScript->pending.assign(g_videoScript->samples.begin(), g_videoScript->samples.end());
    return 0;
  }
  // 20,000,000 units of 100 ns are 2 s, which the player reports as 2000 ms.
  int64_t Duration() override { return 20000000; }
  bool CanSeek() override { return g_videoScript->canSeek; }
  int32_t CurrentStride() override { return g_videoScript->streams.empty() ? 0 : g_videoScript->streams[0].defaultStride; }
};

class VideoPlayerTest : public FacadeTest {
 protected:
  void SetUp() override {
    g_videoScript = &m_script;
    m_savedFactory = VideoSource_Factory;
    VideoSource_Factory = []() -> CVideoSource* { return new CScriptedVideoSource(); };
    m_savedFps = GameClock_GetFPS(GameClock_Main());
    m_savedReal = Frame_Timing.realFps;
    // With target and measured rate both at 60, one update moves the clock by 10,000,000 / 60 =
    // 166,666 units.
    GameClock_SetFPS(GameClock_Main(), 60);
    Frame_Timing.realFps = 60.0f;
    // A 2 x 2 video, rows of 12 bytes (one pixel of padding), two frames.
    VideoStreamDesc video;
    video.width = 2;
    video.height = 2;
    video.defaultStride = 12;
    m_script.streams = {video};
    for (int32_t f = 0; f < 2; ++f) {
      VideoSample s;
      s.stream = 0;
      s.present = true;
      // 333,333 units are a thirtieth of a second. Two clock steps make 333,332, one unit short,
      // so a frame needs three updates to be passed for sure.
      s.time = f * 333333;
      s.duration = 333333;
      // Two rows of 12 bytes. Only the first pixel gets a colour, and its red value, 30 or 31,
      // tells which frame was read.
      s.bytes.assign(24, 0);
      s.bytes[0] = 10;  // blue
      s.bytes[1] = 20;  // green
      s.bytes[2] = uint8_t(30 + f);  // red
      m_script.samples.push_back(s);
    }
  }
  void TearDown() override {
    // Comes first, while the script is still set, because the player's source reads it through
    // g_videoScript.
    VideoPlayer_Free();
    VideoSource_Factory = m_savedFactory;
    GameClock_SetFPS(GameClock_Main(), m_savedFps);
    Frame_Timing.realFps = m_savedReal;
    g_videoScript = nullptr;
  }
  // Running the events also uses them up, so each call returns only what was queued since the last
  // one. Some tests call RunEvents just to discard the start event.
  std::vector<std::string> VideoEvents() {
    std::vector<std::string> maps;
    for (const AudioEventSeen& e : RunEvents()) {
      if (e.number == ASYNC_EVENT_VIDEO) maps.push_back(e.map);
    }
    return maps;
  }
  // Returns 1 when a new frame was written to m_pixels, 2 when there is none to show yet and 0
  // when the frame was refused.
  int32_t Read() { return VideoPlayer_ReadFrame(m_pixels, 2, 2); }

  VideoScript m_script;
  CVideoSource* (*m_savedFactory)() = nullptr;
  double m_savedFps = 0;
  float m_savedReal = 0;
  uint8_t m_pixels[16] = {};
};

TEST_F(VideoPlayerTest, OpensOnceAndFreesItselfOnlyOnAFailure) {
  VideoPlayer_Open("clip.mp4");
  EXPECT_EQ(VideoPlayer_State(), kVideoStatePlaying);
  EXPECT_EQ(VideoEvents(), std::vector<std::string>{"type=video_start"});
  EXPECT_EQ(VideoPlayer_GetDuration(), 2000.0);
  m_console.Clear();
  VideoPlayer_Open("other.mp4");
  EXPECT_EQ(m_console.Text(), "Please close video player before attempting to play a new one\n");
  EXPECT_EQ(VideoPlayer_State(), kVideoStatePlaying);
  VideoPlayer_Free();

  // The error number is printed with at least two digits, so 5 appears as 05.
  m_script.openResult = 5;
  m_console.Clear();
  VideoPlayer_Open("clip.mp4");
  EXPECT_EQ(m_console.Text(), "Failed to create media file source. Error: 05.\n");
  EXPECT_EQ(VideoPlayer_State(), kVideoStateCreated) << "kept as it was";
  m_script.openResult = 0;
  VideoPlayer_Open("clip.mp4");
  EXPECT_EQ(VideoPlayer_State(), kVideoStatePlaying) << "a failed open does not block the next";
  VideoPlayer_Free();
  RunEvents();

  // The walk over the streams should end with kVideoSourceNoSuchStream. Any other code, such as
  // -7, makes the player free itself, which leaves the state at -1.
  m_script.walkResult = -7;
  m_console.Clear();
  VideoPlayer_Open("clip.mp4");
  EXPECT_EQ(m_console.Text(), "Video player being freed\n");
  EXPECT_EQ(VideoPlayer_State(), -1);
  EXPECT_EQ(VideoPlayer_GetStatus(), 0);
  EXPECT_EQ(VideoEvents(), std::vector<std::string>{"type=video_start"}) << "and no video_end follows";
}

TEST_F(VideoPlayerTest, FramesAreConvertedAtTheClocksPace) {
  VideoPlayer_Open("clip.mp4");
  ASSERT_EQ(Read(), 1);
  EXPECT_EQ(m_pixels[0], 30);  // red
  EXPECT_EQ(m_pixels[1], 20);
  EXPECT_EQ(m_pixels[2], 10);
  EXPECT_EQ(m_pixels[3], 255);
  EXPECT_EQ(Read(), 2) << "the clock is still inside the first frame";
  const int64_t before = VideoPlayer_Clock();
  VideoPlayer_Update();
  EXPECT_EQ(VideoPlayer_Clock() - before, 166666);
  // The measured rate is cut to whole frames: 10,000,000 / 30 gives the expected 333,333, while
  // 30.5 would give 327,868.
  Frame_Timing.realFps = 30.5f;
  VideoPlayer_Update();
  EXPECT_EQ(VideoPlayer_Clock() - before, 166666 + 333333) << "the smaller of target and measured";
  VideoPlayer_Pause();
  EXPECT_EQ(VideoPlayer_GetStatus(), 3);
  // The clock stands at 499,999, already past the second frame's time of 333,333, so it is the
  // pause alone that holds the frame back.
  EXPECT_EQ(Read(), 2);
  VideoPlayer_Resume();
  ASSERT_EQ(Read(), 1);
  EXPECT_EQ(m_pixels[0], 31) << "the second frame";
  // A frame shorter than height x stride is refused.
  VideoPlayer_Free();
  // Two rows of 12 bytes need 24, so 23 is one byte short.
  m_script.samples[0].bytes.resize(23);
  VideoPlayer_Open("clip.mp4");
  EXPECT_EQ(Read(), 0);
}

TEST_F(VideoPlayerTest, TheEndClosesOrLoops) {
  VideoPlayer_Open("clip.mp4");
  RunEvents();
  VideoPlayer_SetLoop(1.0);
  // Each turn moves the clock by 3 x 166,666 = 499,998 units, more than one frame, so four turns
  // run well past the 666,666 units of the clip.
  for (int k = 0; k < 4; ++k) {
    Read();
    for (int u = 0; u < 3; ++u) VideoPlayer_Update();
  }
  EXPECT_FALSE(m_script.seeks.empty()) << "restarted at 0";
  EXPECT_EQ(m_script.seeks[0], 0);
  EXPECT_EQ(VideoPlayer_State(), kVideoStatePlaying);
  // The start event was discarded above, so this shows that a restart by looping raises neither a
  // start nor an end event.
  EXPECT_TRUE(VideoEvents().empty());

  VideoPlayer_SetLoop(0.0);
  // Both checks stop the updates as soon as the status is 0. One more update would close the
  // player and the ending state could not be seen.
  for (int k = 0; k < 6 && VideoPlayer_GetStatus() != 0; ++k) {
    Read();
    for (int u = 0; u < 3; ++u) {
      if (VideoPlayer_GetStatus() == 0) break;
      VideoPlayer_Update();
    }
  }
  EXPECT_EQ(VideoPlayer_GetStatus(), 0) << "at once";
  EXPECT_EQ(VideoPlayer_State(), kVideoStateEnding);
  // The status drops to 0 at once, but the closed state and the video_end event come only with
  // this next update.
  VideoPlayer_Update();
  EXPECT_EQ(VideoPlayer_State(), kVideoStateClosed);
  EXPECT_EQ(VideoEvents(), std::vector<std::string>{"type=video_end"});
  EXPECT_EQ(VideoPlayer_IsClosed(), -1.0);
}

TEST_F(VideoPlayerTest, SoundGoesToAQuietPlayQueue) {
  VideoPlayer_Open("silent.mp4");
  EXPECT_EQ(VideoPlayer_GetVolume(), 1.0) << "no audio stream";
  VideoPlayer_Free();
  VideoStreamDesc audio;
  audio.audio = true;
  const uint8_t format[16] = {1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0, 0xEE, 2, 0, 4, 0, 16, 0};
  std::memcpy(audio.waveFormat, format, 16);
  m_script.streams.push_back(audio);
  VideoSample tone;
  // Must match the place of the audio description in the script's stream list, where the video is
  // 0.
  tone.stream = 1;
  tone.present = true;
  tone.bytes.assign(6000, 1);  // more than a ring buffer holds
  // Put before the pictures, so the reader has to get past the sound to reach its first frame.
  m_script.samples.insert(m_script.samples.begin(), tone);
  // Compared by difference, so buffers that already exist do not matter.
  const int32_t buffersBefore = Buffer_CountInfo(nullptr, nullptr);
  VideoPlayer_Open("clip.mp4");
  EXPECT_EQ(Buffer_CountInfo(nullptr, nullptr), buffersBefore + 16);
  ASSERT_EQ(Read(), 1);
  const int32_t queue = VideoPlayer_AudioQueue();
  EXPECT_GE(queue, 200000);
  EXPECT_EQ(Audio_QueueGetNumBuffers(queue), 1);
  EXPECT_EQ(VideoPlayer_GetVolume(), 1.0) << "its voice plays";
  VideoPlayer_SetVolume(0.5);
  EXPECT_EQ(VideoPlayer_GetVolume(), 0.5);
  m_console.Clear();
  VideoPlayer_Seek(1500);
  // 1500 ms times 10,000 gives 15,000,000 units of 100 ns.
  EXPECT_EQ(m_script.seeks, std::vector<int64_t>{15000000});
  // The close is only a request; the update after it gives back the buffers and the queue.
  VideoPlayer_Close();
  VideoPlayer_Update();
  EXPECT_EQ(Buffer_CountInfo(nullptr, nullptr), buffersBefore) << "the 16 buffers go with the close";
  EXPECT_FALSE(Audio_SoundExists(queue));
  m_script.canSeek = false;
  VideoPlayer_Free();
  VideoPlayer_Open("clip.mp4");
  m_console.Clear();
  VideoPlayer_Seek(10);
  EXPECT_EQ(m_console.Text(), "Error seeking video (No capability)\n");
}

// The builtins report 2 while playing, 3 while paused and 0 as soon as a close is asked for,
// though the player itself is closed only by the update after that.
TEST_F(VideoPlayerTest, TheBuiltinsReachThePlayer) {
  CallBuiltin("video_open", {"clip.mp4"});
  EXPECT_EQ(AudioReal(CallBuiltin("video_get_status", {})), 2.0);
  EXPECT_EQ(AudioReal(CallBuiltin("video_get_format", {})), 0.0);
  EXPECT_EQ(AudioReal(CallBuiltin("video_get_volume", {})), 1.0);
  EXPECT_EQ(AudioReal(CallBuiltin("video_get_duration", {})), 2000.0);
  CallBuiltin("video_pause", {});
  EXPECT_EQ(AudioReal(CallBuiltin("video_get_status", {})), 3.0);
  CallBuiltin("video_resume", {});
  CallBuiltin("video_close", {});
  EXPECT_EQ(AudioReal(CallBuiltin("video_get_status", {})), 0.0);
  VideoPlayer_Update();
  EXPECT_EQ(VideoPlayer_State(), kVideoStateClosed);
}

// The frame's draw step moves the video's clock; game_change's shutdown lets
// go of the player and of the library.
TEST_F(VideoPlayerTest, TheFrameAndGameChangeReachThePlayer) {
  VideoPlayer_Open("clip.mp4");
  const int64_t before = VideoPlayer_Clock();
  const int32_t savedNewRoom = Run_NewRoom;
  const int32_t savedDraws = Frame_Timing.drawCounter;
  const RunHooks savedRun = Run_Hooks;
  // Only the video's entry of the draw step: no room here to draw or update.
  Run_Hooks = {};
  Run_Hooks.videoUpdate = savedRun.videoUpdate;
  // ROOM_NONE means no room change is pending; with one pending the draw step would leave the
  // video alone.
  Run_NewRoom = ROOM_NONE;
  DoAStep_Draw();
  Run_Hooks = savedRun;
  Run_NewRoom = savedNewRoom;
  Frame_Timing.drawCounter = savedDraws;
  EXPECT_EQ(VideoPlayer_Clock() - before, 166666);

  ASSERT_NE(ProcessChange_Hooks.shutdownServices, nullptr);
  // Frees the player as well as the audio library, so the teardown's own VideoPlayer_Free finds
  // nothing open.
  ProcessChange_Hooks.shutdownServices();
  EXPECT_EQ(VideoPlayer_State(), -1);
  EXPECT_FALSE(Audio_IsInitialised());
}

TEST_F(VideoPlayerTest, TheFramesDrawStepMovesTheClock) {
  const int32_t savedRoom = Run_NewRoom;
  const bool savedDraw = Runner_DrawEnabled;
  const auto savedCounter = Frame_Timing.drawCounter;
  Run_NewRoom = ROOM_NONE;
  // Drawing is switched off to show that the video's clock moves without it.
  Runner_DrawEnabled = false;
  VideoPlayer_Open("clip.mp4");
  DoAStep_Draw();
  EXPECT_EQ(VideoPlayer_Clock(), 166666);
  VideoPlayer_Close();
  DoAStep_Draw();
  EXPECT_EQ(VideoPlayer_State(), kVideoStateClosed) << "the close is carried out by the draw step";
  // 0 is a room number, so this counts as a pending room change.
  Run_NewRoom = 0;
  VideoPlayer_Free();
  VideoPlayer_Open("clip.mp4");
  DoAStep_Draw();
  EXPECT_EQ(VideoPlayer_Clock(), 0) << "no draw step while a room change is pending";
  Run_NewRoom = savedRoom;
  Runner_DrawEnabled = savedDraw;
  Frame_Timing.drawCounter = savedCounter;
}

// The surfaces video_draw makes, kept by a fake owner.
struct FakeVideoSurfaces {
  std::vector<std::pair<int32_t, int32_t>> made;  // sizes, id = index
  std::vector<int32_t> released;
  std::vector<uint8_t> written;  // the last frame written
};
// The hooks are plain function pointers, so their lambdas reach the test's local object through
// this global.
FakeVideoSurfaces* g_fakeSurfaces = nullptr;

// -99 marks a result that is no array and matches no value the test expects. The index is not
// checked, so it must lie within the triple.
double DrawField(const CValue& triple, int32_t index) {
  return triple.v.kind == VALUE_ARRAY ? triple.v.arr->items[index].real : -99;
}

TEST_F(VideoPlayerTest, VideoDrawFillsASurfaceMadeAtTheVideosSize) {
  FakeVideoSurfaces fake;
  g_fakeSurfaces = &fake;
  const VideoSurfaceHooks saved = VideoSurface_Hooks;
  VideoSurface_Hooks.create = [](int32_t w, int32_t h) {
    g_fakeSurfaces->made.emplace_back(w, h);
    // The id is the index in made, so the first surface is 0 and the second 1.
    return int32_t(g_fakeSurfaces->made.size() - 1);
  };
  VideoSurface_Hooks.release = [](int32_t id) { g_fakeSurfaces->released.push_back(id); };
  // An id counts as existing until it has been released, whether or not it was ever made.
  VideoSurface_Hooks.exists = [](int32_t id) {
    return std::find(g_fakeSurfaces->released.begin(), g_fakeSurfaces->released.end(), id) ==
           g_fakeSurfaces->released.end();
  };
  // Rows arrive without padding: a 2 x 2 frame is 2 x 2 x 4 = 16 bytes, although the source's rows
  // are 12 bytes long.
  VideoSurface_Hooks.write = [](int32_t, const uint8_t* rgba, int32_t w, int32_t h) {
    g_fakeSurfaces->written.assign(rgba, rgba + size_t(w) * size_t(h) * 4);
  };

  EXPECT_EQ(DrawField(CallBuiltin("video_draw", {}), 0), -1.0) << "nothing open";
  CallBuiltin("video_open", {"clip.mp4"});
  const CValue first = CallBuiltin("video_draw", {});
  EXPECT_EQ(DrawField(first, 0), 0.0);
  // Field 1 is the surface's id, here that of the first one made. The later checks on field 1
  // compare ids too.
  EXPECT_EQ(DrawField(first, 1), 0.0);
  EXPECT_EQ(DrawField(first, 2), -1.0);
  ASSERT_EQ(fake.made, (std::vector<std::pair<int32_t, int32_t>>{{2, 2}}));
  ASSERT_EQ(fake.written.size(), 16u);
  EXPECT_EQ(fake.written[0], 30);
  EXPECT_EQ(fake.written[3], 255);
  EXPECT_EQ(DrawField(CallBuiltin("video_draw", {}), 1), 0.0) << "no new frame: the last one stays shown";
  EXPECT_EQ(fake.made.size(), 1u);

  // A clip of another size remakes the surface.
  CallBuiltin("video_close", {});
  VideoPlayer_Update();
  // This draw on the closed player is also what leads to the old surface being released, as the
  // next check shows.
  EXPECT_EQ(DrawField(CallBuiltin("video_draw", {}), 0), -1.0);
  EXPECT_EQ(fake.released, std::vector<int32_t>{0}) << "a closed video lets its surface go";
  EXPECT_EQ(VideoPlayer_Surface(), -1);
  m_script.streams[0].width = 1;
  m_script.streams[0].height = 1;
  m_script.streams[0].defaultStride = 4;
  // One row of 4 bytes matches the new 1 x 1 size and stride; the coloured first pixel is kept.
  for (VideoSample& sample : m_script.samples) sample.bytes.resize(4);
  CallBuiltin("video_open", {"small.mp4"});
  EXPECT_EQ(DrawField(CallBuiltin("video_draw", {}), 1), 1.0);
  EXPECT_EQ(fake.made.back(), (std::pair<int32_t, int32_t>{1, 1}));
  EXPECT_EQ(fake.written.size(), 4u);

  // Sizes past the limit are refused before anything is allocated.
  VideoPlayer_Free();
  m_script.streams[0].width = 100000;
  CallBuiltin("video_open", {"huge.mp4"});
  EXPECT_EQ(DrawField(CallBuiltin("video_draw", {}), 0), -1.0);
  // Still the two surfaces from before, so create was not called for the refused size.
  EXPECT_EQ(fake.made.size(), 2u);
  // Freed while the fake hooks and the object behind them are still in place, so a surface
  // released here goes to the fake that made it.
  VideoPlayer_Free();
  VideoSurface_Hooks = saved;
  g_fakeSurfaces = nullptr;
}

}  // namespace

}  // namespace video_player_test
