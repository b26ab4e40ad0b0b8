// The probe game run as a player runs it: each test starts the probe runner
// (the real runner with the probe game's scripts, no fakes) on the "draw"
// game and reads what the run leaves behind: the engine's own screen saves,
// the window's pixels, a WAVE capture and its stdout. Headless cases run on
// the virtual clock and GL on EGL; the Desktop cases run under xvfb-run (a
// ctest entry of their own) on the SDL2 window.
// Invariant: every run gets a fresh folder, so a file a test reads was made
// by that run.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

namespace probe_game_test {

namespace {

namespace fs = std::filesystem;

// PROBE_RUNNER in the environment picks another build of the runner (the sanitized one).
const std::string kRunner = std::getenv("PROBE_RUNNER") != nullptr ? std::getenv("PROBE_RUNNER") : PROBE_RUNNER;
const std::string kGolden = PROBE_GOLDEN_DIR;
// Each ctest entry names its own folder (PROBE_WORK), so entries running at once never share one.
const fs::path kWork = std::getenv("PROBE_WORK") != nullptr ? std::getenv("PROBE_WORK") : PROBE_WORK_DIR;

bool WriteGolden() {
  const char* write = std::getenv("ENGINE_WRITE_GOLDEN");
  return write != nullptr && std::strcmp(write, "1") == 0;
}

struct ProbeRun {
  fs::path dir;
  std::string out;
  int rc = -1;
};

// Writes the draw game into a fresh folder and runs it there with the given
// environment for `frames` frames; stdout and stderr together in out.
ProbeRun RunProbe(const std::string& name, int frames, const std::map<std::string, std::string>& env) {
  ProbeRun run;
  run.dir = kWork / name;
  fs::remove_all(run.dir);
  fs::create_directories(run.dir);
  const std::string game = (run.dir / "game.win").string();
  std::string command = "'" + kRunner + "' --write-probe '" + game + "' draw";
  if (std::system(command.c_str()) != 0) return run;
  command = "cd '" + run.dir.string() + "' && env ENGINE_FRAMES=" + std::to_string(frames) + " ENGINE_SAVE_ROOT='" +
            (run.dir / "save").string() + "'";
  for (const auto& [key, value] : env) command += " " + key + "='" + value + "'";
  command += " '" + kRunner + "' -game '" + game + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The number after `label` on its line of the output (-1 when absent).
int64_t Number(const std::string& out, const std::string& label) {
  const size_t at = out.find(label);
  if (at == std::string::npos) return -1;
  return std::strtoll(out.c_str() + at + label.size(), nullptr, 10);
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

bool ReadPng(const fs::path& path, Image* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_RGBA;
  out->rgba.resize(PNG_IMAGE_SIZE(image));
  out->width = int(image.width);
  out->height = int(image.height);
  return png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
}

// The differing pixels of two images (a channel off by more than the tolerance).
int64_t Differences(const Image& a, const Image& b, int tolerance) {
  int64_t bad = 0;
  for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) {
      if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tolerance) {
        ++bad;
        break;
      }
    }
  }
  return bad;
}

// Compares a saved image with golden/<name>.png, or replaces the golden
// image with it when ENGINE_WRITE_GOLDEN=1.
void ExpectGolden(const fs::path& saved, const std::string& name) {
  const fs::path golden = fs::path(kGolden) / (name + ".png");
  if (WriteGolden()) {
    fs::copy_file(saved, golden, fs::copy_options::overwrite_existing);
    return;
  }
  Image actual, expected;
  ASSERT_TRUE(ReadPng(saved, &actual)) << saved << " was not saved";
  ASSERT_TRUE(ReadPng(golden, &expected)) << "no golden image " << golden << " (ENGINE_WRITE_GOLDEN=1 writes it)";
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  // Mesa's rasteriser may round an edge differently from one build to the
  // next; two steps a channel covers that and nothing a wrong draw would do.
  EXPECT_EQ(Differences(actual, expected, 2), 0) << saved << " differs from " << golden;
}

constexpr int kSavedSteps[] = {1, 10, 60};

// ---- sound --------------------------------------------------------------------------------

struct Wave {
  int rate = 0, channels = 0, bits = 0;
  std::vector<int16_t> samples;
};

bool ReadWave(const fs::path& path, Wave* out) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
  };
  auto u16 = [&](size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; };
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
  out->channels = int(u16(22));
  out->rate = int(u32(24));
  out->bits = int(u16(34));
  const uint32_t bytes = u32(40);
  if (b.compare(36, 4, "data") != 0 || 44 + size_t(bytes) > b.size() || out->bits != 16) return false;
  out->samples.resize(bytes / 2);
  std::memcpy(out->samples.data(), b.data() + 44, out->samples.size() * 2);
  return true;
}

// The tone the probe plays: a 375 Hz sine of amplitude 8192 on both
// channels for 24000 sample frames at 48 kHz (apps/runner/probe/ProbeArt.h).
// A sound played unpanned reaches each speaker at cos(pi/4), so each output
// channel carries a sine of amplitude 8192 x 0.7071: RMS 8192 / 2.
constexpr double kToneRms = 8192.0 / std::numbers::sqrt2 * 0.70710678;
constexpr int64_t kToneFrames = 24000;

struct ToneFound {
  int64_t onset = -1;  // first sample frame that is not silent
  double rms = 0;      // over the tone's length from the onset
  double tailRms = 0;  // after the tone, to the end of the capture
  int64_t frames = 0;
};

ToneFound FindTone(const Wave& w) {
  ToneFound t;
  const int64_t channels = w.channels;
  t.frames = int64_t(w.samples.size()) / channels;
  for (int64_t i = 0; i < t.frames * channels; ++i) {
    if (w.samples[size_t(i)] != 0) {
      t.onset = i / channels;
      break;
    }
  }
  if (t.onset < 0) return t;
  auto rms = [&](int64_t from, int64_t to) {
    double sum = 0;
    int64_t n = 0;
    for (int64_t i = from * channels; i < std::min(to, t.frames) * channels; ++i, ++n)
      sum += double(w.samples[size_t(i)]) * double(w.samples[size_t(i)]);
    return n > 0 ? std::sqrt(sum / double(n)) : 0.0;
  };
  t.rms = rms(t.onset, t.onset + kToneFrames);
  t.tailRms = rms(t.onset + kToneFrames, t.frames);
  return t;
}

// The capture is silent up to the tone, carries it at its level for its
// length and is silent after it.
void ExpectToneOnly(const Wave& w, const ToneFound& t) {
  EXPECT_EQ(w.rate, 48000);
  EXPECT_EQ(w.channels, 2);
  ASSERT_GE(t.onset, 0) << "the capture is silent throughout";
  ASSERT_GE(t.frames, t.onset + kToneFrames) << "the run ended before the tone did";
  EXPECT_NEAR(t.rms, kToneRms, kToneRms * 0.05);
  EXPECT_LT(t.tailRms, kToneRms * 0.01);
}

// ---- headless -----------------------------------------------------------------------------

// Frames 1, 10 and 60 as the engine's screen save writes them, drawn by GL
// on EGL: every stage of the pipeline shows up in them.
TEST(HeadlessGL, ScreenSavesMatchTheGoldenFrames) {
  const ProbeRun run = RunProbe("headless_gl", 60, {{"ENGINE_BACKEND", "headless"}, {"ENGINE_GPU", "gl"}});
  ASSERT_EQ(run.rc, 0) << run.out;
  for (int step : kSavedSteps) {
    SCOPED_TRACE(step);
    ExpectGolden(run.dir / "save" / ("probe_frame_" + std::to_string(step) + ".png"), "frame_" + std::to_string(step));
  }
  // The scene moves: a run that showed one frame three times would pass above only by a broken golden set.
  Image first, last;
  ASSERT_TRUE(ReadPng(run.dir / "save" / "probe_frame_1.png", &first));
  ASSERT_TRUE(ReadPng(run.dir / "save" / "probe_frame_60.png", &last));
  EXPECT_GT(Differences(first, last, 2), 1000);
}

// The recording device's command stream over the same 60 frames, hashed.
TEST(Recording, CommandStreamMatchesTheGoldenHash) {
  const ProbeRun run = RunProbe("recording", 60, {{"ENGINE_BACKEND", "headless"}, {"ENGINE_GPU", "record"}});
  ASSERT_EQ(run.rc, 0) << run.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex("Command stream: ([0-9a-f]{16}) \\((\\d+) commands\\)")))
      << run.out;
  const std::string line = m[1].str() + " " + m[2].str() + "\n";
  const fs::path golden = fs::path(kGolden) / "command_stream.txt";
  if (WriteGolden()) {
    std::ofstream(golden) << line;
    return;
  }
  std::ifstream in(golden);
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(line, expected) << "hash and command count; ENGINE_WRITE_GOLDEN=1 rewrites " << golden;
  // Sixty frames each present once and draw.
  EXPECT_GT(std::stoll(m[2].str()), 60 * 10);
}

// On the virtual clock the capture's sample frame n is n / 48000 s after the
// device started, which is before the first frame: the tone played in step 5
// starts where step 5's time falls, at most two frames later.
TEST(HeadlessSound, CaptureIsSilentUntilTheToneThenAtItsLevel) {
  const ProbeRun run =
      RunProbe("headless_sound", 60, {{"ENGINE_BACKEND", "headless"}, {"ENGINE_AUDIO_WAV", "capture.wav"}});
  ASSERT_EQ(run.rc, 0) << run.out;
  const int64_t toneAt = Number(run.out, "Tone in step 5 at ");
  ASSERT_GT(toneAt, 0) << run.out;
  Wave w;
  ASSERT_TRUE(ReadWave(run.dir / "capture.wav", &w));
  const ToneFound t = FindTone(w);
  ExpectToneOnly(w, t);
  const int64_t expected = toneAt * 48 / 1000;
  EXPECT_GE(t.onset, expected);
  EXPECT_LE(t.onset, expected + 2 * 800);
}

// A key press scripted for frame 3 (hex key "0x4B"; the release on "08",
// which is eight, not a bad octal number) fires the key-press event on
// frame 3, once.
TEST(HeadlessInput, ScriptedKeyPressFiresOnItsFrame) {
  const fs::path script = kWork / "keys.txt";
  fs::create_directories(script.parent_path());
  std::ofstream(script) << "# K down on frame 3, up on frame 8\n03 keydown 0x4B\n08 keyup 75\n";
  const ProbeRun run =
      RunProbe("headless_input", 10, {{"ENGINE_BACKEND", "headless"}, {"ENGINE_INPUT_SCRIPT", script}});
  ASSERT_EQ(run.rc, 0) << run.out;
  EXPECT_NE(run.out.find("Key press K on frame 3\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Key press K on frame 3"), run.out.rfind("Key press K on frame "));
  // A bad line stops the run before its first frame, naming the line.
  std::ofstream(script) << "3 keydown 08a\n";
  const ProbeRun bad =
      RunProbe("headless_input_bad", 6, {{"ENGINE_BACKEND", "headless"}, {"ENGINE_INPUT_SCRIPT", script}});
  EXPECT_NE(bad.rc, 0);
  EXPECT_NE(bad.out.find("keys.txt:1: "), std::string::npos) << bad.out;
  EXPECT_EQ(bad.out.find("Step 1"), std::string::npos) << bad.out;
}

// ---- desktop (under xvfb-run) ----------------------------------------------------------------

bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// One swap per frame, and what the window shows after each saving frame's
// swap is the headless GL golden image.
TEST(Desktop, OneSwapPerFrameAndTheWindowShowsTheGoldenFrames) {
  ASSERT_TRUE(HasDisplay()) << "run under xvfb-run (the ctest entry probe.desktop does)";
  const ProbeRun run = RunProbe("desktop_window", 60, {{"ENGINE_BACKEND", "desktop"}});
  ASSERT_EQ(run.rc, 0) << run.out;
  EXPECT_NE(run.out.find("Swaps: 60 in 60 steps\n"), std::string::npos) << run.out;
  if (WriteGolden()) return;  // the goldens are the headless GL run's
  for (int step : kSavedSteps) {
    SCOPED_TRACE(step);
    ExpectGolden(run.dir / "save" / ("window_frame_" + std::to_string(step) + ".png"), "frame_" + std::to_string(step));
  }
}

// 120 frames at 60 a second take 2 s of the engine's own clock; run on the
// virtual clock, that time is only what the engine chose to wait. The same
// run on the real clock is timed and printed.
TEST(Desktop, HundredTwentyFramesTakeTwoSeconds) {
  ASSERT_TRUE(HasDisplay()) << "run under xvfb-run (the ctest entry probe.desktop does)";
  const ProbeRun paced = RunProbe("desktop_pacing", 121, {{"ENGINE_BACKEND", "desktop"}, {"PROBE_CLOCK", "virtual"}});
  ASSERT_EQ(paced.rc, 0) << paced.out;
  const int64_t first = Number(paced.out, "Clock at step 1: "), last = Number(paced.out, "Clock at step 121: ");
  ASSERT_GE(first, 0) << paced.out;
  EXPECT_NEAR(double(last - first), 2e6, 2e5) << "virtual microseconds for 120 frames";
  const ProbeRun wall = RunProbe("desktop_wall", 121, {{"ENGINE_BACKEND", "desktop"}});
  ASSERT_EQ(wall.rc, 0) << wall.out;
  const double seconds = double(Number(wall.out, "Clock at step 121: ") - Number(wall.out, "Clock at step 1: ")) / 1e6;
  std::printf("desktop pacing: 120 frames took %.3f s of wall-clock time (2 s wanted)\n", seconds);
  // Loose: a machine busy with other work may run slow, but never at the swap's own speed.
  EXPECT_GT(seconds, 1.5);
}

TEST(Desktop, CaptureIsSilentUntilTheToneThenAtItsLevel) {
  ASSERT_TRUE(HasDisplay()) << "run under xvfb-run (the ctest entry probe.desktop does)";
  const ProbeRun run =
      RunProbe("desktop_sound", 60, {{"ENGINE_BACKEND", "desktop"}, {"ENGINE_AUDIO_WAV", "capture.wav"}});
  ASSERT_EQ(run.rc, 0) << run.out;
  Wave w;
  ASSERT_TRUE(ReadWave(run.dir / "capture.wav", &w));
  const ToneFound t = FindTone(w);
  ExpectToneOnly(w, t);
  // Real time: the device started before step 1, so the tone starts at
  // least the four frames between steps 1 and 5 into the capture.
  const int64_t fromStepOne = Number(run.out, "Tone in step 5 at ") - Number(run.out, "Clock at step 1: ");
  EXPECT_GE(t.onset, fromStepOne * 48 / 1000);
}

TEST(Desktop, ScriptedKeyPressFiresOnItsFrame) {
  ASSERT_TRUE(HasDisplay()) << "run under xvfb-run (the ctest entry probe.desktop does)";
  const fs::path script = kWork / "desktop_keys.txt";
  fs::create_directories(script.parent_path());
  std::ofstream(script) << "3 keydown 75\n4 keyup 75\n";
  const ProbeRun run = RunProbe("desktop_input", 6, {{"ENGINE_BACKEND", "desktop"}, {"ENGINE_INPUT_SCRIPT", script}});
  ASSERT_EQ(run.rc, 0) << run.out;
  EXPECT_NE(run.out.find("Key press K on frame 3\n"), std::string::npos) << run.out;
}

}  // namespace

}  // namespace probe_game_test
