// A short, time-bounded fuzz run in the test suite: seeds of every format
// (written by the fixture encoders) are mutated and handed to the fuzz
// target's entry point. Under the sanitizer build any read outside a blob,
// leak or undefined operation fails the run. IMAGE_FUZZ_SECONDS sets the
// budget (3 seconds by default); the mutation sequence is fixed by its seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>

#include "engine/platform/Console.h"
#include "tests/sprite/image_fixtures.h"
#include "tools/qiof/QiofEncoder.h"

namespace image_fuzz_test {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<Bytes> Seeds() {
  std::vector<Bytes> seeds;
  const Bytes image = RandomQiofImage(7, 17, 9);
  seeds.push_back(Qiof_Encode(image.data(), 17, 9));
  seeds.push_back(Qiof_EncodeWrapped(image.data(), 17, 9));
  seeds.push_back(MakeRgbaPng(17, 9, image));
  seeds.push_back(MakePng(PngLayout{2, 2, 3, 8, false, {0, 1, 1, 0}, {255, 0, 0, 0, 255, 0}, {0x80}}));
  seeds.push_back(MakePng(PngLayout{9, 3, 0, 1, true, Bytes(6, 0xA5), {}, {}}));
  seeds.push_back(MakePng(PngLayout{2, 1, 6, 16, false, Bytes(16, 0x3C), {}, {}}));
  GifLayout gif;
  gif.screenWidth = 6;
  gif.screenHeight = 5;
  gif.left = 1;
  gif.top = 1;
  gif.width = 4;
  gif.height = 3;
  gif.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  gif.indices = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1};
  gif.controls = {{1, 0}};
  gif.extraImages = 1;
  seeds.push_back(MakeGif(gif));
  gif.globalTable = false;
  gif.interlaced = true;
  seeds.push_back(MakeGif(gif));
  Bytes rgb;
  for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {uint8_t(i), uint8_t(i * 7), uint8_t(255 - i)});
  seeds.push_back(MakeJpeg(16, 16, 3, rgb));
  seeds.push_back(MakeJpeg(8, 8, 1, Bytes(64, 90)));
  seeds.push_back(MakeJpeg(8, 8, 4, Bytes(256, 40)));
  DdsLayout dds;
  dds.fourCC = FourCC("DX10");
  dds.dxgiFormat = 98;
  dds.data = Bytes(64, 1);
  seeds.push_back(MakeDds(dds));
  return seeds;
}

Bytes Mutate(const Bytes& seed, std::mt19937& rng) {
  Bytes b = seed;
  auto pick = [&](size_t n) { return n == 0 ? 0 : size_t(rng() % n); };
  const int steps = 1 + int(rng() % 4);
  for (int s = 0; s < steps && !b.empty(); ++s) {
    switch (rng() % 6) {
      case 0: b[pick(b.size())] ^= uint8_t(1u << (rng() % 8)); break;
      case 1: {
        static const uint8_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x40, 0x20};
        b[pick(b.size())] = kInteresting[pick(sizeof kInteresting)];
        break;
      }
      case 2: b.resize(pick(b.size() + 1)); break;
      case 3: b[pick(b.size())] = uint8_t(rng()); break;
      case 4: {
        const size_t at = pick(b.size()), n = 1 + pick(16);
        for (size_t i = 0; i < n; ++i) b.insert(b.begin() + long(at), uint8_t(rng()));
        break;
      }
      default: {
        // Header fields matter most: bias towards the first 40 bytes.
        b[pick(std::min<size_t>(b.size(), 40))] = uint8_t(rng());
        break;
      }
    }
  }
  return b;
}

TEST(ImageFuzz, MutatedSeedsForABoundedTime) {
  const char* env = std::getenv("IMAGE_FUZZ_SECONDS");
  const double seconds = env != nullptr ? std::atof(env) : 3.0;
  const std::vector<Bytes> seeds = Seeds();
  CConsoleCapture quiet;
  // Every seed decodes as it is first.
  for (const Bytes& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
  std::mt19937 rng(12345);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  size_t runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    for (int i = 0; i < 32; ++i, ++runs) {
      const Bytes input = Mutate(seeds[rng() % seeds.size()], rng);
      // An exact-size heap copy, so that a read past the end is caught.
      std::unique_ptr<uint8_t[]> copy(new uint8_t[input.size() + (input.empty() ? 1 : 0)]);
      std::copy(input.begin(), input.end(), copy.get());
      LLVMFuzzerTestOneInput(copy.get(), input.size());
    }
    quiet.Clear();
  }
  RecordProperty("runs", std::to_string(runs));
  EXPECT_GT(runs, 0u);
}

}  // namespace

}  // namespace image_fuzz_test
