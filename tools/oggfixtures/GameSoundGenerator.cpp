// The game's placeholder sounds: reads a batch of requests and writes one Ogg
// Vorbis file for each, so the data-file builder (which links the engine's
// decoder) never links the encoder. A request line is
//   <output file> TAB <kind> TAB <hz> TAB <seconds>
// with kind tone (a short sine with soft ends), loop (a whole number of
// cycles, so it repeats without a click), music (a repeating phrase of
// notes), noise (seeded by the file's name) or silence.
// Invariant: a file depends only on its request's kind, pitch, length and
// file name (not its folder), so a second build writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/oggfixtures/OggEncode.h"

namespace {

constexpr int kRate = 22050;

uint32_t NameSeed(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

bool Generate(const std::string& path, const std::string& kind, double hz, double seconds, int serial) {
  const long frames = long(seconds * kRate);
  if (kind == "tone") {
    const long fade = kRate / 100;
    return OggEncode_File(
        1, kRate, frames,
        [&](int, long i) {
          const double edge = std::fmin(1.0, double(std::min(i, frames - 1 - i)) / double(fade));
          return float(0.4 * edge * std::sin(2.0 * M_PI * hz * double(i) / kRate));
        },
        serial, path);
  }
  if (kind == "loop") {
    const double cycles = std::fmax(1.0, std::round(hz * seconds));
    const double f = cycles / seconds;
    return OggEncode_File(
        1, kRate, frames, [&](int, long i) { return float(0.3 * std::sin(2.0 * M_PI * f * double(i) / kRate)); },
        serial, path);
  }
  if (kind == "music") {
    // An eight-note phrase of half a second a note, repeated; long tracks are
    // quieter so that they stay in the background.
    static const double kSteps[8] = {1.0, 1.125, 1.25, 1.5, 1.667, 1.5, 1.25, 1.125};
    const double gain = seconds > 60.0 ? 0.1 : 0.3;
    const long note = kRate / 2;
    return OggEncode_File(
        1, kRate, frames,
        [&](int, long i) {
          const long k = (i / note) % 8, at = i % note;
          const double env = 1.0 - double(at) / double(note);
          return float(gain * env * std::sin(2.0 * M_PI * hz * kSteps[k] * double(at) / kRate));
        },
        serial, path);
  }
  if (kind == "noise") {
    // Seeded by the file's name alone: the folder differs between builds.
    uint32_t s = NameSeed(path.substr(path.find_last_of('/') + 1));
    return OggEncode_File(
        1, kRate, frames,
        [&](int, long) {
          s = s * 1664525u + 1013904223u;
          return float((double(s >> 16) / 32768.0 - 1.0) * 0.2);
        },
        serial, path);
  }
  if (kind == "silence")
    return OggEncode_File(
        1, kRate, frames, [](int, long) { return 0.0f; }, serial, path);
  std::fprintf(stderr, "game sounds: unknown kind \"%s\" for %s\n", kind.c_str(), path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <request file>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "game sounds: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string line;
  int serial = 1;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string path, kind, hz, seconds;
    if (!std::getline(fields, path, '\t') || !std::getline(fields, kind, '\t') || !std::getline(fields, hz, '\t') ||
        !std::getline(fields, seconds, '\t')) {
      std::fprintf(stderr, "game sounds: bad request line \"%s\"\n", line.c_str());
      return 1;
    }
    if (!Generate(path, kind, std::atof(hz.c_str()), std::atof(seconds.c_str()), serial++)) {
      std::fprintf(stderr, "game sounds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
