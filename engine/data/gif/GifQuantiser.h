// Colour reduction for GIF frames: the fixed 3-3-2 palette and the Kohonen
// network quantiser with three reserved entries (black, white, the first
// sampled colour). Invariants: the quantiser's arithmetic is fixed to the
// last operation (doubles while learning, integers once fixed) so that the
// same pixels always give the same palette and index map; it reads only
// the pixel count it was given and writes only its own tables.
#pragma once

#include <cstdint>

// Palette entries are (red, green, blue) byte triples.
constexpr int32_t GIF_PALETTE_SIZE = 256;
// Fewer pixels than this cannot be quantised ("Gif too small").
constexpr int64_t GIF_QUANTISE_MIN_PIXELS = 503;

// Entry R3 * 32 + G3 * 4 + B2: the centres of the red and green eighths and
// of the blue quarters of 0..255.
void Gif_FixedPalette(uint8_t out[GIF_PALETTE_SIZE * 3]);
inline uint8_t Gif_FixedIndex(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint8_t>(((red & 0xFF) >> 5) * 32 + ((green & 0xFF) >> 5) * 4 + ((blue & 0xFF) >> 6));
}

// Sampling factor for a quality: 1 gives 30, 2 gives 10, 3 gives 1, 0 gives
// 0 (the fixed palette, no learning); any other quality, or none, 10.
int32_t Gif_SamplingFactor(bool given, int32_t quality);
// The stride through the pixels while learning: a prime that does not
// divide the pixel count (499, 491, 487, else 503).
int32_t Gif_SamplingStep(int64_t pixelCount);

class CGifQuantiser {
 public:
  // Learns from pixels (4 bytes each, red, green, blue, unused), then fixes
  // the entries and builds the green index. pixelCount must be at least
  // GIF_QUANTISE_MIN_PIXELS and samplingFactor at least 1.
  void Learn(const uint8_t* rgba, int64_t pixelCount, int32_t samplingFactor);
  // Sorted position of the entry nearest to the colour.
  int32_t Map(int32_t red, int32_t green, int32_t blue) const;
  // The sorted entries as (red, green, blue).
  void Palette(uint8_t out[GIF_PALETTE_SIZE * 3]) const;
  // Learns, then maps every pixel to its sorted position.
  void Quantise(const uint8_t* rgba, int64_t pixelCount, int32_t samplingFactor, uint8_t* indexes);

  // The fixed entries before sorting, (blue, green, red): what learning made
  // of each entry, for checks of the reserved ones.
  void LearnedEntry(int32_t entry, int32_t out[3]) const;

 private:
  void Initialise();
  void MoveSingle(double a, int32_t entry, double b, double g, double r);
  void MoveNeighbours(double a, int32_t rad, int32_t entry, double b, double g, double r);
  int32_t Contest(double b, double g, double r);
  void Fix();
  void BuildIndex();

  double m_network[GIF_PALETTE_SIZE][3] = {};  // blue, green, red
  double m_frequency[GIF_PALETTE_SIZE] = {};
  double m_bias[GIF_PALETTE_SIZE] = {};
  int32_t m_learned[GIF_PALETTE_SIZE][3] = {};  // fixed, in network order
  int32_t m_sorted[GIF_PALETTE_SIZE][4] = {};   // blue, green, red, network position
  int32_t m_greenIndex[256] = {};
};
