// The program's embedded image table: a count, count {byte size, offset}
// pairs, then the images, in one block built once and never freed. Images
// 0-14 are 64 x 64 "RAW " RGBA8 particle shapes, 15 a 256 x 128 "RAW " RGBA8
// overlay texture and 16 a 64 x 64 RGBA PNG; all are our own placeholders,
// drawn here from simple formulas. Textures made from the table point into
// it, so the block must outlive every texture (it is static).
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/GPUTexture.h"

namespace {

constexpr int32_t kEmbeddedCount = 17;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutU32BE(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// Alpha of particle shape k at (x, y) of a 64 x 64 image; the colour is white.
uint8_t ShapeAlpha(int32_t k, int32_t x, int32_t y) {
  const double dx = (x + 0.5 - 32.0) / 32.0, dy = (y + 0.5 - 32.0) / 32.0;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double a = std::atan2(dy, dx);
  double v = 0.0;
  switch (k) {
    case 1:
      v = r < 0.9 ? 1.0 : 0.0;
      break;  // disk
    case 2:
      v = std::fabs(dx) < 0.8 && std::fabs(dy) < 0.8 ? 1.0 : 0.0;
      break;  // square
    case 3:
      v = std::fabs(dy) < 0.1 ? 1.0 - std::fabs(dx) : 0.0;
      break;  // line
    case 4:
      v = r < 0.5 + 0.4 * std::cos(5.0 * a) ? 1.0 : 0.0;
      break;  // star
    case 5:
      v = r < 0.95 && r > 0.8 ? 1.0 : 0.0;
      break;  // circle
    case 6:
      v = std::max(0.0, 1.0 - std::fabs(r - 0.6) * 5.0);
      break;  // ring
    case 7:
      v = std::max(0.0, 1.0 - r * r);
      break;  // sphere
    case 8:
      v = std::max(0.0, 1.0 - r) * std::max(0.0, 1.0 - r);
      break;  // flare
    case 9:
      v = std::max(0.0, 1.0 - r * (2.0 + std::sin(8.0 * a)));
      break;  // spark
    case 10:
      v = std::max(0.0, 1.0 - r) * (0.6 + 0.4 * std::sin(11.0 * a));
      break;  // explosion
    case 11:
      v = std::max(0.0, 1.0 - r) * (0.7 + 0.3 * std::sin(3.0 * dx + 5.0 * dy));
      break;  // cloud
    case 12:
      v = std::max(0.0, 1.0 - r) * 0.6;
      break;  // smoke
    case 13:
      v = std::fabs(dx) < 0.08 || std::fabs(dy) < 0.08 || std::fabs(std::fabs(dx) - std::fabs(dy)) < 0.08
              ? std::max(0.0, 1.0 - r)
              : 0.0;
      break;  // snow
    case 14:
      v = std::max(0.0, 1.0 - std::fabs(dx)) * std::max(0.0, 1.0 - std::fabs(dy));
      break;
    default:
      v = 1.0;
      break;
  }
  return uint8_t(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0));
}

std::vector<uint8_t> RawImage(int32_t width, int32_t height, int32_t shape) {
  std::vector<uint8_t> out;
  out.insert(out.end(), {'R', 'A', 'W', ' '});
  PutU32(out, uint32_t(width));
  PutU32(out, uint32_t(height));
  PutU32(out, 4);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (shape >= 0) {
        out.insert(out.end(), {0xFF, 0xFF, 0xFF, ShapeAlpha(shape, x, y)});
      } else {
        // The overlay texture: a light grid on dark grey.
        const bool line = x % 16 == 0 || y % 16 == 0;
        const uint8_t g = line ? 0xC0 : 0x30;
        out.insert(out.end(), {g, g, g, 0xFF});
      }
    }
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
    for (int32_t x = 0; x < side; ++x) raw.insert(raw.end(), {0xFF, 0xFF, 0xFF, ShapeAlpha(7, x, y)});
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
    images.push_back(RawImage(256, 128, -1));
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
  return table;
}

}  // namespace

int32_t EmbeddedImage_Count() { return kEmbeddedCount; }

bool EmbeddedImage_Contains(const void* pointer) {
  const std::vector<uint8_t>& table = Table();
  const auto* p = static_cast<const uint8_t*>(pointer);
  return p != nullptr && p >= table.data() && p < table.data() + table.size();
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
