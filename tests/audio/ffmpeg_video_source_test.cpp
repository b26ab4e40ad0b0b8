// The media-library video source over a clip encoded at test time: streams
// listed with their sizes and wave format, frame colours and sound samples
// arriving as made (sound cut into ring-buffer-sized pieces), seeking back,
// a missing file refused, and the same clip played through the player.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/audio/interface/AudioInterface.h"
#include "engine/audio/video/FfmpegVideoSource.h"
#include "engine/audio/video/VideoPlayer.h"
#include "engine/run/FrameLoop.h"
#include "facade_fixture.h"
#include "video_clip_fixture.h"

namespace ffmpeg_video_source_test {

namespace {

using namespace video_clip_fixture;

// The process id in the name keeps test processes that run side by side from sharing a clip.
std::string ClipPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name)).string();
}

// Every sample up to the end of the clip.
std::vector<VideoSample> ReadAll(CVideoSource& source) {
  // Stops at the sample flagged as end of stream, which is not returned. The bound of 1000 reads
  // keeps a source that does not report its end from hanging the test.
  std::vector<VideoSample> samples;
  for (int guard = 0; guard < 1000; ++guard) {
    VideoSample s;
    EXPECT_EQ(source.ReadSample(&s), 0);
    if (s.flags & kVideoSampleEndOfStream) break;
    samples.push_back(std::move(s));
  }
  return samples;
}

// Compares every pixel with the colour made for frame f. The fourth byte of a pixel is left out of
// the comparison, and a buffer of any other size than four bytes a pixel is refused before it is
// indexed.
bool FrameIs(const VideoSample& s, int32_t f) {
  uint8_t bgr[3];
  VideoClipColour(f, bgr);
  if (s.bytes.size() != size_t(kClipWidth) * kClipHeight * 4) return false;
  for (size_t at = 0; at < s.bytes.size(); at += 4) {
    if (s.bytes[at] != bgr[0] || s.bytes[at + 1] != bgr[1] || s.bytes[at + 2] != bgr[2]) return false;
  }
  return true;
}

class FfmpegVideoSourceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& path : m_paths) std::filesystem::remove(path);
  }
  std::string Clip(const char* name, bool withSound) {
    // The path is noted before the clip is written, so TearDown also removes a file that was only
    // partly written.
    m_paths.push_back(ClipPath(name));
    EXPECT_TRUE(VideoClipWrite(m_paths.back(), withSound));
    return m_paths.back();
  }
  std::vector<std::string> m_paths;
};

}  // namespace

TEST_F(FfmpegVideoSourceTest, FramesAndSoundArriveAsMade) {
  const std::string path = Clip("sound.mkv", true);
  std::unique_ptr<CVideoSource> source(FfmpegVideoSource_Create());
  const char* step = nullptr;
  // On failure step is pointed at a text naming the step that failed; the missing-file test reads
  // it.
  ASSERT_EQ(source->Open(path.c_str(), &step), 0);
  VideoStreamDesc video, audio, none;
  ASSERT_EQ(source->Stream(0, &video), 0);
  EXPECT_FALSE(video.audio);
  EXPECT_EQ(video.width, kClipWidth);
  EXPECT_EQ(video.height, kClipHeight);
  EXPECT_EQ(video.defaultStride, kClipWidth * 4);
  ASSERT_EQ(source->Stream(1, &audio), 0);
  EXPECT_TRUE(audio.audio);
  // A little-endian wave format header: tag 1 for PCM, 2 channels, 0x1F40 = 8000 frames a second,
  // 0x7D00 = 32000 bytes a second, 4 bytes a frame and 16 bits a sample. The fields must agree
  // with each other: 8000 * 4 = 32000.
  const uint8_t format[16] = {1, 0, 2, 0, 0x40, 0x1F, 0, 0, 0x00, 0x7D, 0, 0, 4, 0, 16, 0};
  EXPECT_EQ(std::vector<uint8_t>(audio.waveFormat, audio.waveFormat + 16), std::vector<uint8_t>(format, format + 16));
  // The first index past the last stream gets its own code, by which a caller can tell where the
  // list ends.
  EXPECT_EQ(source->Stream(2, &none), kVideoSourceNoSuchStream);
  EXPECT_TRUE(source->CanSeek());
  EXPECT_GT(source->Duration(), 0);

  std::vector<int16_t> pcm;
  int32_t frames = 0;
  for (const VideoSample& s : ReadAll(*source)) {
    ASSERT_TRUE(s.present);
    if (s.stream == 0) {
      EXPECT_TRUE(FrameIs(s, frames)) << "frame " << frames;
      // Times count 10,000,000 units to the second. The product is formed in 64 bits and divided
      // last, so rounding does not add up from frame to frame: at 30 frames a second frame 3 would
      // start at 1,000,000, not at 3 * 333,333 = 999,999.
      EXPECT_EQ(s.time, int64_t(frames) * 10000000 / kClipFps);
      EXPECT_EQ(s.duration, 10000000 / kClipFps);
      ++frames;
    } else {
      ASSERT_EQ(s.stream, 1);
      // 4096 bytes hold 1024 frames of 16-bit stereo.
      EXPECT_LE(s.bytes.size(), 4096u) << "one piece fits one ring buffer";
      // The expected time follows from the sound received so far, so a gap or an overlap between
      // pieces shows up. After 8000 values, which are 4000 stereo frames, a rate of 8000 puts the
      // next piece at 5,000,000, half a second.
      EXPECT_EQ(s.time, int64_t(pcm.size() / 2) * 10000000 / kClipRate);
      const auto* values = reinterpret_cast<const int16_t*>(s.bytes.data());
      pcm.insert(pcm.end(), values, values + s.bytes.size() / 2);
    }
  }
  EXPECT_EQ(frames, kClipFrames);
  ASSERT_EQ(pcm.size(), size_t(kClipAudioFrame) * kClipAudioFrames * 2);
  for (size_t i = 0; i < pcm.size(); ++i) {
    // The values alternate between the two channels: value 5 belongs to frame 2, channel 1.
    ASSERT_EQ(pcm[i], VideoClipTone(int32_t(i / 2), int32_t(i % 2))) << "sample " << i;
  }

  // Back to the start: the first frame again.
  ASSERT_EQ(source->Seek(0), 0);
  const std::vector<VideoSample> again = ReadAll(*source);
  ASSERT_FALSE(again.empty());
  bool sawFirst = false;
  for (const VideoSample& s : again) {
    // Sound pieces may come before the first picture, so they are passed over, and the first
    // picture alone decides.
    if (s.stream == 0) {
      EXPECT_TRUE(FrameIs(s, 0));
      sawFirst = true;
      break;
    }
  }
  EXPECT_TRUE(sawFirst);
}

TEST_F(FfmpegVideoSourceTest, ASilentClipListsOneStreamAndAMissingFileIsRefused) {
  const std::string path = Clip("silent.mkv", false);
  std::unique_ptr<CVideoSource> source(FfmpegVideoSource_Create());
  const char* step = nullptr;
  ASSERT_EQ(source->Open(path.c_str(), &step), 0);
  VideoStreamDesc desc;
  EXPECT_EQ(source->Stream(1, &desc), kVideoSourceNoSuchStream);
  int32_t frames = 0;
  // Counts pictures alone, and the total must match the clip with sound: leaving out the sound
  // costs no frames.
  for (const VideoSample& s : ReadAll(*source)) frames += s.stream == 0 ? 1 : 0;
  EXPECT_EQ(frames, kClipFrames);

  std::unique_ptr<CVideoSource> missing(FfmpegVideoSource_Create());
  // Any negative code will do here; what is fixed is the text of the step.
  EXPECT_LT(missing->Open(ClipPath("missing.mkv").c_str(), &step), 0);
  EXPECT_STREQ(step, "Failed to create media file source.");
  EXPECT_LT(missing->Stream(0, &desc), 0) << "nothing listed from a source that did not open";
}

// Plays a real clip through the video player by pointing the player's source factory at the
// media-library source for the length of one test.
class FfmpegVideoPlayerTest : public FacadeTest {
 protected:
  void SetUp() override {
    m_savedFactory = VideoSource_Factory;
    VideoSource_Factory = &FfmpegVideoSource_Create;
    m_path = ClipPath("player.mkv");
    ASSERT_TRUE(VideoClipWrite(m_path, true));
  }
  void TearDown() override {
    // The player is freed first, while the factory is still the one it was opened with and before
    // its clip is deleted.
    VideoPlayer_Free();
    VideoSource_Factory = m_savedFactory;
    std::filesystem::remove(m_path);
    RunEvents();
  }
  CVideoSource* (*m_savedFactory)() = nullptr;
  std::string m_path;
};

TEST_F(FfmpegVideoPlayerTest, TheClipPlaysThroughThePlayer) {
  VideoPlayer_Open(m_path.c_str());
  ASSERT_EQ(VideoPlayer_State(), kVideoStatePlaying);
  EXPECT_EQ(VideoPlayer_GetWidth(), kClipWidth);
  EXPECT_EQ(VideoPlayer_GetHeight(), kClipHeight);
  std::vector<uint8_t> rgba(size_t(kClipWidth) * kClipHeight * 4);
  // The frame is wanted in RGBA while the clip's colours are listed as blue, green, red, so the
  // indices cross below. Alpha must come out as 255.
  ASSERT_EQ(VideoPlayer_ReadFrame(rgba.data(), kClipWidth, kClipHeight), 1);
  uint8_t bgr[3];
  VideoClipColour(0, bgr);
  for (size_t at = 0; at < rgba.size(); at += 4) {
    ASSERT_EQ(rgba[at], bgr[2]);
    ASSERT_EQ(rgba[at + 1], bgr[1]);
    ASSERT_EQ(rgba[at + 2], bgr[0]);
    ASSERT_EQ(rgba[at + 3], 255);
  }
  // The sound is fed as the clock moves past the first frame.
  for (int32_t update = 0; update < 100 && VideoPlayer_AudioQueue() == -1; ++update) {
    // The update and the read are repeated until a play queue exists; -1 means there is none yet.
    // The limit of 100 rounds turns a missing queue into a failed check instead of an endless
    // loop.
    VideoPlayer_Update();
    VideoPlayer_ReadFrame(rgba.data(), kClipWidth, kClipHeight);
  }
  EXPECT_NE(VideoPlayer_AudioQueue(), -1) << "the clip's sound feeds a play queue";

  // Cleared before the player is freed, so the text examined below covers both the freeing and the
  // failed open.
  m_console.Clear();
  VideoPlayer_Free();
  VideoPlayer_Open((m_path + ".missing").c_str());
  EXPECT_EQ(VideoPlayer_State(), -1);
  EXPECT_NE(m_console.Text().find("Failed to create media file source. Error: "), std::string::npos);
  EXPECT_NE(m_console.Text().find("Video player being freed\n"), std::string::npos);
}

}  // namespace ffmpeg_video_source_test
