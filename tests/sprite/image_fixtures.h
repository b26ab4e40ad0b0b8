// Encoders that make the image blobs the decoder tests read, so that no
// binary fixture is checked in. Each writes exactly what it is asked for
// (colour type, depth, palette, transparency, placement) and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct PngLayout {
  int32_t width = 1;
  int32_t height = 1;
  int colourType = 6;  // libpng colour type
  int bitDepth = 8;
  bool interlaced = false;
  Bytes samples;  // packed rows as libpng takes them
  Bytes palette;  // r, g, b triples
  Bytes transparency;  // tRNS entries (palette alphas)
};
Bytes MakePng(const PngLayout& layout);
// An RGBA8 PNG of the given pixels.
Bytes MakeRgbaPng(int32_t width, int32_t height, const Bytes& rgba);

struct GifLayout {
  int32_t screenWidth = 1;
  int32_t screenHeight = 1;
  int32_t left = 0, top = 0, width = 1, height = 1;
  Bytes palette;  // r, g, b triples; 2, 4, ... 256 entries
  bool globalTable = true;  // false: the first image carries it as its local table
  bool interlaced = false;
  Bytes indices;  // width x height
  // Graphics-control blocks before the first image: {flags, transparent index}.
  std::vector<std::pair<uint8_t, uint8_t>> controls;
  int extraImages = 0;  // further images after the first (all index 0)
};
Bytes MakeGif(const GifLayout& layout);

// A JPEG of 1 (grey), 3 (RGB) or 4 (CMYK) components at quality 100.
Bytes MakeJpeg(int32_t width, int32_t height, int components, const Bytes& samples);

// A 128-byte DDS header (plus the 20-byte extension for "DX10") and data.
struct DdsLayout {
  uint32_t headerSize = 124;
  uint32_t formatSize = 32;
  uint32_t formatFlags = 4;
  uint32_t fourCC = 0;
  uint32_t width = 8, height = 4, mipCount = 3;
  uint32_t reserved0 = 0, reserved1 = 0;
  uint32_t dxgiFormat = 0;  // written when fourCC is "DX10"
  Bytes data;
};
Bytes MakeDds(const DdsLayout& layout);
uint32_t FourCC(const char* code);

// Random RGBA pixels with the structure QIOF ops feed on: runs, long runs,
// repeats of earlier colours, small, medium and large changes and alpha.
Bytes RandomQiofImage(uint32_t seed, int32_t width, int32_t height);
