// The fixed palette and the network quantiser. Invariant: entries 0 to 2
// are never moved by learning except entry 2, which takes the first sample
// once; only entries 3 to 255 compete, so black and white always survive
// into the palette. Every loop bound is checked against 256 entries or the
// pixel count, whatever the caller's sizes.
#include "engine/data/gif/GifQuantiser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Reduces a frame to 256 colours, either with a fixed grid or by training a network of colour
// entries on some of the frame's own pixels. Quantise drives the training path: Learn resets the
// network, strides through the pixels and pulls each contest's winner and its neighbours towards
// the sample, then Fix rounds the result to integers and BuildIndex sorts it by green. Map and
// Palette read that sorted table, so both need a finished Learn, and an index from Map is a
// position in what Palette writes.
constexpr int32_t kNetSize = GIF_PALETTE_SIZE;
constexpr int32_t kReserved = 3;  // black, white, background
constexpr int32_t kBackground = 2;
constexpr int32_t kHighestPosition = kNetSize - 1;
constexpr int32_t kLearningEntries = kNetSize - kReserved;  // 253
constexpr int32_t kCycles = 100;
constexpr int32_t kRadiusBiasShift = 6;
constexpr int32_t kInitialRadius = 32 << kRadiusBiasShift;  // 2048
constexpr int32_t kRadiusDecrement = 30;
constexpr int32_t kInitialAlpha = 1 << 10;
constexpr double kGamma = 1024.0;
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = kBeta * kGamma;
constexpr double kFarAway = 3.4028234663852886e38;
constexpr int32_t kPrimes[4] = {499, 491, 487, 503};

// The radius is kept scaled by 64 so that it can shrink by fractions of an entry. A radius of 1
// would reach no neighbour, so it becomes 0: 2048 gives 32, 128 gives 2, and 127 gives 0.
int32_t RadiusOf(int32_t biasedRadius) {
  const int32_t rad = biasedRadius >> kRadiusBiasShift;
  return rad <= 1 ? 0 : rad;
}

}  // namespace

void Gif_FixedPalette(uint8_t out[GIF_PALETTE_SIZE * 3]) {
  for (int32_t r3 = 0; r3 < 8; ++r3) {
    for (int32_t g3 = 0; g3 < 8; ++g3) {
      for (int32_t b2 = 0; b2 < 4; ++b2) {
        // The layout must match Gif_FixedIndex. Colour (255, 128, 0) indexes 7 * 32 + 4 * 4 + 0 =
        // 240, and entry 240 holds (239, 143, 31).
        uint8_t* entry = out + 3 * (r3 * 32 + g3 * 4 + b2);
        entry[0] = static_cast<uint8_t>(std::floor((r3 + 0.5) * 255.0 / 8.0));
        entry[1] = static_cast<uint8_t>(std::floor((g3 + 0.5) * 255.0 / 8.0));
        entry[2] = static_cast<uint8_t>(std::floor((b2 + 0.5) * 255.0 / 4.0));
      }
    }
  }
}

int32_t Gif_SamplingFactor(bool given, int32_t quality) {
  // The result 0 is a signal, not a factor: F_GifAddSurface tests for it and then uses the fixed
  // palette without creating a quantiser.
  if (!given) return 10;
  switch (quality) {
    case 0:
      return 0;
    case 1:
      return 30;
    case 3:
      return 1;
    default:
      return 10;
  }
}

int32_t Gif_SamplingStep(int64_t pixelCount) {
  for (int32_t i = 0; i < 3; ++i) {
    // A prime that does not divide the count shares no factor with it, so the wrapped walk in
    // Learn visits every pixel before it repeats one.
    if (pixelCount % kPrimes[i] != 0) return kPrimes[i];
  }
  return kPrimes[3];
}

void CGifQuantiser::Initialise() {
  for (int32_t c = 0; c < 3; ++c) {
    m_network[0][c] = 0.0;
    m_network[1][c] = 255.0;
    m_network[kBackground][c] = 0.0;  // replaced by the first sample
  }
  for (int32_t i = kReserved; i < kNetSize; ++i) {
    // The competing entries start as an even grey ramp: entry 3 is 0, entry 129 is about 127,
    // entry 255 is about 254.
    const double level = static_cast<double>((i - kReserved) * 255) / kLearningEntries;
    m_network[i][0] = m_network[i][1] = m_network[i][2] = level;
  }
  for (int32_t i = 0; i < kNetSize; ++i) {
    m_frequency[i] = 1.0 / kNetSize;
    m_bias[i] = 0.0;
  }
}

// Moves an entry the fraction a of the way to the sample: with a = 0.25, a channel at 100 and a
// sample at 180 give 120. With a = 1, as at the start of learning, the entry lands on the sample.
void CGifQuantiser::MoveSingle(double a, int32_t entry, double b, double g, double r) {
  double* n = m_network[entry];
  n[0] -= a * (n[0] - b);
  n[1] -= a * (n[1] - g);
  n[2] -= a * (n[2] - r);
}

void CGifQuantiser::MoveNeighbours(double a, int32_t rad, int32_t entry, double b, double g, double r) {
  int32_t low = entry - rad;
  // Both limits are exclusive: down stops above 2, which keeps the reserved entries still, and up
  // stops below 256.
  if (low < kReserved - 1) low = kReserved - 1;
  int32_t high = entry + rad;
  if (high > kNetSize) high = kNetSize;
  const double radSquared = static_cast<double>(rad) * rad;
  int32_t up = entry + 1;
  int32_t down = entry - 1;
  for (int32_t k = 1; up < high || down > low; ++k) {
    const double m = static_cast<double>(k - 1);
    // The pull fades with the square of the distance. The nearest neighbours get the full a; with
    // rad 32 the 31st gets a * (1024 - 900) / 1024, about 0.12 a.
    const double share = a * (radSquared - m * m) / radSquared;
    if (up < high) MoveSingle(share, up++, b, g, r);
    if (down > low) MoveSingle(share, down--, b, g, r);
  }
}

// Finds two winners in one pass: the entry closest to the sample, which is charged for the win,
// and the closest after subtracting its bias, which is returned to be moved. Entries that rarely
// win gain bias and so look closer, which spreads the wins over the network. The two may be
// different entries.
int32_t CGifQuantiser::Contest(double b, double g, double r) {
  double best = kFarAway;
  double bestBiased = kFarAway;
  int32_t bestEntry = kReserved;
  int32_t bestBiasedEntry = kReserved;
  for (int32_t i = kReserved; i < kNetSize; ++i) {
    const double* n = m_network[i];
    const double distance = std::fabs(n[0] - b) + std::fabs(n[1] - g) + std::fabs(n[2] - r);
    if (distance < best) {
      best = distance;
      bestEntry = i;
    }
    const double biased = distance - m_bias[i];
    if (biased < bestBiased) {
      bestBiased = biased;
      bestBiasedEntry = i;
    }
    // Every competitor's win frequency decays by 1/1024 and its bias grows by what is left. This
    // comes after the comparison, so the contest uses the bias of earlier samples.
    m_frequency[i] -= kBeta * m_frequency[i];
    m_bias[i] += kBetaGamma * m_frequency[i];
  }
  m_frequency[bestEntry] += kBeta;
  // kBetaGamma is 1, so each win costs the closest entry a full unit of colour distance in later
  // contests.
  m_bias[bestEntry] -= kBetaGamma;
  return bestBiasedEntry;
}

void CGifQuantiser::Fix() {
  for (int32_t i = 0; i < kNetSize; ++i) {
    for (int32_t c = 0; c < 3; ++c) {
      // Adding a half makes the truncating cast round to nearest: 99.6 becomes 100.1 and then 100.
      double v = m_network[i][c] + 0.5;
      // Clamped before the cast so that no value is out of an int's range.
      if (!(v > 0.0)) v = 0.0;
      if (v > 255.0) v = 255.0;
      m_learned[i][c] = static_cast<int32_t>(v);
      m_sorted[i][c] = m_learned[i][c];
    }
    // The network position travels with the row when BuildIndex sorts.
    m_sorted[i][3] = i;
  }
}

// Selection sort by green, filling during the same pass a table from each green value to the
// position where Map starts searching. A green that occurs points near the middle of its run, one
// that does not points to the next higher entry. With green 0 at positions 0 to 2 and green 5 at
// 3, index 0 holds (0 + 3) >> 1 = 1 and indexes 1 to 4 hold 3.
void CGifQuantiser::BuildIndex() {
  int32_t previousGreen = 0;
  int32_t runStart = 0;
  for (int32_t i = 0; i < kNetSize; ++i) {
    int32_t smallest = i;
    int32_t smallestGreen = m_sorted[i][1];
    for (int32_t j = i + 1; j < kNetSize; ++j) {
      if (m_sorted[j][1] < smallestGreen) {
        smallest = j;
        smallestGreen = m_sorted[j][1];
      }
    }
    if (smallest != i) {
      int32_t held[4];
      std::memcpy(held, m_sorted[i], sizeof held);
      std::memcpy(m_sorted[i], m_sorted[smallest], sizeof held);
      std::memcpy(m_sorted[smallest], held, sizeof held);
    }
    if (smallestGreen != previousGreen) {
      m_greenIndex[previousGreen] = (runStart + i) >> 1;
      for (int32_t g = previousGreen + 1; g < smallestGreen; ++g) m_greenIndex[g] = i;
      previousGreen = smallestGreen;
      runStart = i;
    }
  }
  m_greenIndex[previousGreen] = (runStart + kHighestPosition) >> 1;
  for (int32_t g = previousGreen + 1; g < 256; ++g) m_greenIndex[g] = kHighestPosition;
}

void CGifQuantiser::Learn(const uint8_t* rgba, int64_t pixelCount, int32_t samplingFactor) {
  Initialise();
  if (samplingFactor < 1) samplingFactor = 1;
  const int64_t samples = pixelCount > 0 ? pixelCount / samplingFactor : 0;
  int64_t delta = samples / kCycles;
  // Keeps the modulo below from dividing by zero when there are fewer than 100 samples. With 10000
  // samples, delta is 100 and the rates shrink 100 times.
  if (delta < 1) delta = 1;
  const int32_t alphaDivisor = 30 + (samplingFactor - 1) / 3;
  const int64_t step = Gif_SamplingStep(pixelCount);
  int32_t alpha = kInitialAlpha;
  int32_t biasedRadius = kInitialRadius;
  int32_t rad = RadiusOf(biasedRadius);
  int64_t position = 0;
  for (int64_t i = 0; i < samples;) {
    const uint8_t* p = rgba + 4 * position;
    const double b = p[2];
    const double g = p[1];
    const double r = p[0];
    // Set before the reserved entries are compared, so the first sample matches one of them and
    // trains nothing.
    if (i == 0) {
      m_network[kBackground][0] = b;
      m_network[kBackground][1] = g;
      m_network[kBackground][2] = r;
    }
    int32_t winner = -1;
    for (int32_t k = 0; k < kReserved; ++k) {
      // Exact comparison works because the samples are whole bytes and the reserved entries hold
      // copied or constant whole values. A match skips the contest, leaving frequencies and biases
      // alone.
      if (m_network[k][0] == b && m_network[k][1] == g && m_network[k][2] == r) {
        winner = k;
        break;
      }
    }
    if (winner < 0) winner = Contest(b, g, r);
    if (winner >= kReserved) {
      const double a = static_cast<double>(alpha) / kInitialAlpha;
      MoveSingle(a, winner, b, g, r);
      if (rad > 0) MoveNeighbours(a, rad, winner, b, g, r);
    }
    position += step;
    while (position >= pixelCount) position -= pixelCount;
    ++i;
    if (i % delta == 0) {
      // Integer steps: with factor 10 the divisor is 33, so alpha goes from 1024 to 993, while the
      // scaled radius goes from 2048 to 1980, which is 30 entries.
      alpha -= alpha / alphaDivisor;
      biasedRadius -= biasedRadius / kRadiusDecrement;
      rad = RadiusOf(biasedRadius);
    }
  }
  Fix();
  BuildIndex();
}

// Searches outwards from the green index in both directions. The table is sorted by green, so once
// the green difference alone reaches the best distance, nothing further that way can be closer and
// that side is closed. For byte colours the largest distance is 765, so the starting 1000 accepts
// the first entry examined. On a tie the entry found first stays.
int32_t CGifQuantiser::Map(int32_t red, int32_t green, int32_t blue) const {
  green &= 0xFF;
  int32_t bestDistance = 1000;
  int32_t best = 0;
  int32_t up = m_greenIndex[green];
  int32_t down = up - 1;
  while (up < kNetSize || down >= 0) {
    if (up < kNetSize) {
      const int32_t* p = m_sorted[up];
      int32_t distance = p[1] - green;
      if (distance >= bestDistance) {
        up = kNetSize;
      } else {
        distance = std::abs(distance) + std::abs(p[0] - blue) + std::abs(p[2] - red);
        if (distance < bestDistance) {
          bestDistance = distance;
          best = up;
        }
        ++up;
      }
    }
    if (down >= 0) {
      const int32_t* p = m_sorted[down];
      int32_t distance = green - p[1];
      if (distance >= bestDistance) {
        down = -1;
      } else {
        distance = std::abs(distance) + std::abs(p[0] - blue) + std::abs(p[2] - red);
        if (distance < bestDistance) {
          bestDistance = distance;
          best = down;
        }
        --down;
      }
    }
  }
  return best;
}

void CGifQuantiser::Palette(uint8_t out[GIF_PALETTE_SIZE * 3]) const {
  for (int32_t k = 0; k < kNetSize; ++k) {
    // Rows are stored blue, green, red, so the channels are swapped here.
    out[3 * k] = static_cast<uint8_t>(m_sorted[k][2]);
    out[3 * k + 1] = static_cast<uint8_t>(m_sorted[k][1]);
    out[3 * k + 2] = static_cast<uint8_t>(m_sorted[k][0]);
  }
}

void CGifQuantiser::Quantise(const uint8_t* rgba, int64_t pixelCount, int32_t samplingFactor, uint8_t* indexes) {
  Learn(rgba, pixelCount, samplingFactor);
  // Frames are full of runs of one colour: a repeated colour reuses the
  // previous answer (Map depends on the colour alone).
  uint32_t previous = 0;
  uint8_t previousIndex = 0;
  // Needed because black packs to 0, the starting value of previous, and would otherwise take
  // index 0 without a call to Map.
  bool havePrevious = false;
  for (int64_t i = 0; i < pixelCount; ++i) {
    const uint8_t* p = rgba + 4 * i;
    const uint32_t colour = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    if (!havePrevious || colour != previous) {
      previousIndex = static_cast<uint8_t>(Map(p[0], p[1], p[2]));
      previous = colour;
      havePrevious = true;
    }
    indexes[i] = previousIndex;
  }
}

void CGifQuantiser::LearnedEntry(int32_t entry, int32_t out[3]) const {
  // An entry out of range leaves out untouched.
  if (entry < 0 || entry >= kNetSize) return;
  for (int32_t c = 0; c < 3; ++c) out[c] = m_learned[entry][c];
}
