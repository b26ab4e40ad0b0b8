// Writes the Ogg Vorbis sounds the audio tests decode: sines and clicks of
// known length, mono and stereo, 22,050 to 48,000 Hz, a stream without
// frames and a long stream that spans many pages. The encoder it links
// defines the same symbols as the engine's decoder, so this program is never
// linked with the engine; the tests find its files through OGG_FIXTURE_DIR.
// The final granule position of each file is its exact frame count.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/oggfixtures/OggEncode.h"

namespace {

struct Fixture {
  const char* name;
  int channels;
  int rate;
  long frames;
  // Sample of channel c at frame i, in [-1, 1].
  float (*sample)(int c, long i, int rate);
};

float Sine(int c, long i, int rate) {
  const double hz = c == 0 ? 440.0 : 660.0;
  return float(0.5 * std::sin(2.0 * M_PI * hz * double(i) / double(rate)));
}

// A full-scale click every tenth of a second, silence between.
float Click(int, long i, int rate) { return i % (rate / 10) < 4 ? 0.9f : 0.0f; }

const Fixture kFixtures[] = {
    {"sine_mono_22050.ogg", 1, 22050, 22050, Sine},       {"sine_stereo_44100.ogg", 2, 44100, 88200, Sine},
    {"click_mono_48000.ogg", 1, 48000, 48000, Click},     {"click_stereo_32000.ogg", 2, 32000, 16000, Click},
    {"long_stereo_48000.ogg", 2, 48000, 48000 * 6, Sine}, {"empty_mono_44100.ogg", 1, 44100, 0, Sine},
};

// Each file has its own serial number, so two of them chain into one stream.
bool Write(const Fixture& f, int serial, const std::string& path) {
  return OggEncode_File(
      f.channels, f.rate, f.frames, [&f](int c, long i) { return f.sample(c, i, f.rate); }, serial, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  int serial = 1000;
  for (const Fixture& f : kFixtures) {
    const std::string path = std::string(argv[1]) + "/" + f.name;
    if (!Write(f, ++serial, path)) {
      std::fprintf(stderr, "ogg fixtures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
