// The program's embedded image table: a count, count {byte size, offset}
// pairs, then the images, in one block built once and never freed. Images
// 0-14 are 64 x 64 "RAW " RGBA8 (1-14 the particle shapes in shape order, 0
// unused), 15 the debug text's 256 x 128 font picture (a PNG, DebugFontPicture)
// and 16 a 64 x 64 RGBA PNG particle glow; the particle pictures are drawn
// here by our own formulas. Textures made from the table point into it, so
// the block must outlive every texture (it is static) and is registered as
// the image block the moment it exists.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/DebugFontPicture.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/ImageBlock.h"

namespace {

constexpr int32_t kEmbeddedCount = 17;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutU32BE(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// ---- particle pictures ---------------------------------------------------------------
// White pictures whose alpha draws the shape, in coordinates -1..1 across the
// 64 x 64 image (y down). Hard edges are smoothed by 4 x 4 supersampling.

constexpr double kPictureTau = 6.283185307179586;

double Smooth(double edge0, double edge1, double x) {
  const double t = std::min(1.0, std::max(0.0, (x - edge0) / (edge1 - edge0)));
  return t * t * (3.0 - 2.0 * t);
}

// Even-odd test against a closed polygon of n points.
bool InPolygon(const double* px, const double* py, int n, double x, double y) {
  bool in = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) in = !in;
  }
  return in;
}

double Star(double x, double y) {
  double px[10], py[10];
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? 0.95 : 0.4;
    const double a = -kPictureTau / 4 + i * kPictureTau / 10;
    px[i] = r * std::cos(a);
    py[i] = r * std::sin(a);
  }
  return InPolygon(px, py, 10, x, y) ? 1.0 : 0.0;
}

// Six arms, each with two pairs of side branches.
double Snow(double x, double y) {
  const double r = std::sqrt(x * x + y * y);
  if (r > 0.92) return 0.0;
  if (r < 0.12) return 1.0;
  for (int arm = 0; arm < 6; ++arm) {
    const double a = arm * kPictureTau / 6;
    const double u = x * std::cos(a) + y * std::sin(a);
    const double v = std::fabs(-x * std::sin(a) + y * std::cos(a));
    if (u < 0.0) continue;
    if (v < 0.05 && u < 0.9) return 1.0;
    for (double at : {0.4, 0.65}) {
      const double along = u - at;
      if (along > 0.0 && v < 0.3 * (1.0 - at) && std::fabs(along - v) < 0.05) return 1.0;
    }
  }
  return 0.0;
}

// A cheap smooth noise of the angle and radius, -1..1.
double Wobble(double a, double r, double seed) {
  return 0.5 * std::sin(5.0 * a + seed) * std::cos(3.0 * r + 2.0 * seed) + 0.3 * std::sin(11.0 * a - 7.0 * r + seed) +
         0.2 * std::cos(17.0 * a + 13.0 * r);
}

double ShapeAt(int32_t shape, double x, double y) {
  const double r = std::sqrt(x * x + y * y);
  const double a = std::atan2(y, x);
  switch (shape) {
    case 0:  // pixel: a 4 x 4 dot in the middle
      return std::fabs(x) < 4.0 / 32 && std::fabs(y) < 4.0 / 32 ? 1.0 : 0.0;
    case 1:  // disk
      return r < 0.92 ? 1.0 : 0.0;
    case 2:  // square
      return std::fabs(x) < 0.85 && std::fabs(y) < 0.85 ? 1.0 : 0.0;
    case 3:  // line: a thin bar tapering at both ends
      return std::fabs(y) < 0.07 * (1.0 - 0.6 * std::fabs(x)) && std::fabs(x) < 0.96 ? 1.0 : 0.0;
    case 4:
      return Star(x, y);
    case 5:  // circle: an outline
      return r < 0.93 && r > 0.8 ? 1.0 : 0.0;
    case 6:  // ring: a soft band
      return std::exp(-std::pow((r - 0.62) / 0.14, 2.0)) * (r < 0.98 ? 1.0 : 0.0);
    case 7:  // sphere: a ball lit from the middle
      return r < 0.95 ? std::sqrt(std::max(0.0, 1.0 - r * r)) * Smooth(0.95, 0.85, r) : 0.0;
    case 8: {  // flare: a hot core, a halo and four faint rays
      const double core = std::exp(-r * r * 40.0);
      const double halo = 0.45 * std::pow(std::max(0.0, 1.0 - r), 2.0);
      const double rays = 0.5 * std::max(std::exp(-std::fabs(y) * 60.0), std::exp(-std::fabs(x) * 60.0)) *
                          std::max(0.0, 1.0 - r);
      return std::min(1.0, core + halo + rays);
    }
    case 9: {  // spark: four sharp rays and a small core
      const double axes = std::max(std::exp(-std::fabs(y) * 30.0) * std::pow(std::max(0.0, 1.0 - std::fabs(x)), 2.0),
                                   std::exp(-std::fabs(x) * 30.0) * std::pow(std::max(0.0, 1.0 - std::fabs(y)), 2.0));
      const double u = (x + y) * 0.70710678, v = (x - y) * 0.70710678;
      const double diagonals =
          0.5 * std::max(std::exp(-std::fabs(v) * 40.0) * std::pow(std::max(0.0, 1.0 - 1.4 * std::fabs(u)), 2.0),
                         std::exp(-std::fabs(u) * 40.0) * std::pow(std::max(0.0, 1.0 - 1.4 * std::fabs(v)), 2.0));
      return std::min(1.0, axes + diagonals + std::exp(-r * r * 60.0));
    }
    case 10: {  // explosion: a ragged fireball, brighter inside
      const double edge = 0.7 + 0.12 * std::sin(7.0 * a) + 0.08 * std::sin(13.0 * a + 1.0);
      return Smooth(edge, edge - 0.12, r) * (0.75 + 0.25 * Wobble(a, r, 0.3));
    }
    case 11: {  // cloud: overlapping soft puffs
      static const double puffs[5][3] = {
          {-0.35, 0.15, 0.45}, {0.3, 0.2, 0.5}, {0.0, -0.2, 0.55}, {-0.5, -0.25, 0.3}, {0.55, -0.15, 0.3}};
      double v = 0.0;
      for (const auto& p : puffs) {
        const double d = std::sqrt((x - p[0]) * (x - p[0]) + (y - p[1]) * (y - p[1]));
        v = std::max(v, Smooth(p[2], p[2] * 0.4, d));
      }
      return v * (0.85 + 0.15 * Wobble(a, r, 1.7));
    }
    case 12:  // smoke: a faint, uneven wisp
      return 0.7 * std::pow(Smooth(0.95, 0.0, r), 1.3) * (0.7 + 0.3 * Wobble(a, r, 2.9));
    case 13:
      return Snow(x, y);
    default:  // 16: a soft glow
      return std::exp(-r * r * 5.0) * Smooth(1.0, 0.8, r);
  }
}

// Alpha of a shape at pixel (x, y) of a 64 x 64 image, averaged over 4 x 4 samples.
uint8_t ShapeAlpha(int32_t shape, int32_t x, int32_t y) {
  double sum = 0.0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      const double dx = (x + (sx + 0.5) / 4.0 - 32.0) / 32.0, dy = (y + (sy + 0.5) / 4.0 - 32.0) / 32.0;
      sum += std::min(1.0, std::max(0.0, ShapeAt(shape, dx, dy)));
    }
  }
  return uint8_t(std::lround(sum / 16.0 * 255.0));
}

// Image n (1 to 14) pictures shape n - 1; image 0 is unused and stays clear.
uint8_t ImageAlpha(int32_t image, int32_t x, int32_t y) {
  return image >= 1 && image <= 14 ? ShapeAlpha(image - 1, x, y) : 0;
}

std::vector<uint8_t> RawImage(int32_t width, int32_t height, int32_t shape) {
  std::vector<uint8_t> out;
  out.insert(out.end(), {'R', 'A', 'W', ' '});
  PutU32(out, uint32_t(width));
  PutU32(out, uint32_t(height));
  PutU32(out, 4);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) out.insert(out.end(), {0xFF, 0xFF, 0xFF, ImageAlpha(shape, x, y)});
  }
  return out;
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutU32BE(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutU32BE(out, Crc32(out.data() + start, out.size() - start));
}

// A 64 x 64 RGBA PNG with one stored (uncompressed) deflate block.
std::vector<uint8_t> PngImage() {
  constexpr int32_t side = 64;
  std::vector<uint8_t> raw;
  for (int32_t y = 0; y < side; ++y) {
    raw.push_back(0);  // filter: none
    for (int32_t x = 0; x < side; ++x) raw.insert(raw.end(), {0xFF, 0xFF, 0xFF, ShapeAlpha(16, x, y)});
  }
  std::vector<uint8_t> z = {
      0x78, 0x01, 0x01, uint8_t(raw.size()), uint8_t(raw.size() >> 8), uint8_t(~raw.size()), uint8_t(~raw.size() >> 8)};
  z.insert(z.end(), raw.begin(), raw.end());
  uint32_t s1 = 1, s2 = 0;
  for (uint8_t b : raw) {
    s1 = (s1 + b) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  PutU32BE(z, (s2 << 16) | s1);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  PutU32BE(ihdr, side);
  PutU32BE(ihdr, side);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  PngChunk(out, "IHDR", ihdr);
  PngChunk(out, "IDAT", z);
  PngChunk(out, "IEND", {});
  return out;
}

const std::vector<uint8_t>& Table() {
  static const std::vector<uint8_t> table = [] {
    std::vector<std::vector<uint8_t>> images;
    for (int32_t k = 0; k < 15; ++k) images.push_back(RawImage(64, 64, k));
    images.emplace_back(kDebugFontPng, kDebugFontPng + kDebugFontPngSize);
    images.push_back(PngImage());
    std::vector<uint8_t> out;
    PutU32(out, kEmbeddedCount);
    uint32_t offset = 4 + 8 * kEmbeddedCount;
    for (const auto& image : images) {
      PutU32(out, uint32_t(image.size()));
      PutU32(out, offset);
      offset += uint32_t(image.size());
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
  }();
  static const bool registered = (ImageBlock_Register(table.data()), true);
  (void)registered;
  return table;
}

}  // namespace

int32_t EmbeddedImage_Count() { return kEmbeddedCount; }

bool EmbeddedImage_Contains(const void* pointer) {
  Table();
  return ImageBlock_Contains(pointer);
}

GPUTexture* EmbeddedImage_Load(int32_t n) {
  const std::vector<uint8_t>& table = Table();
  if (n < 0 || n >= kEmbeddedCount) return nullptr;
  const uint8_t* pair = table.data() + 4 + 8 * size_t(n);
  const uint32_t size = uint32_t(pair[0]) | uint32_t(pair[1]) << 8 | uint32_t(pair[2]) << 16 | uint32_t(pair[3]) << 24;
  const uint32_t offset =
      uint32_t(pair[4]) | uint32_t(pair[5]) << 8 | uint32_t(pair[6]) << 16 | uint32_t(pair[7]) << 24;
  GPUTextureInfo info;
  return GR_Texture_FromImageData(table.data() + offset, size, &info, 0, true);
}
