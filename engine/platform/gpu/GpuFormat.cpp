// The format table: one row per format the engine creates, views or feeds to
// vertex input. Support bits are what a feature-level 11_0 device reports;
// the recording device lets tests override them.
#include "engine/platform/gpu/GpuFormat.h"

#include <cmath>
#include <cstring>

namespace {

// Keeps the byte sizes, names and support bits of the known formats in one static table, and
// converts colours and floats to their stored bit patterns. The size and name queries all go
// through GpuFormat_Info, so a format with no row comes back as null, 0, false or "?" instead of
// being computed wrongly. The encoders do not consult the table: GpuFormat_EncodeColour and
// GpuFormat_VertexBytes switch on the format themselves, so a new format may need a row and a case
// in each. Nothing here changes after start-up.
constexpr uint32_t kColourTarget = kGpuSupportTexture2D | kGpuSupportMip | kGpuSupportShaderSample |
                                   kGpuSupportRenderTarget | kGpuSupportBlendable | kGpuSupportMultisampleResolve |
                                   kGpuSupportCpuLockable;
constexpr uint32_t kSampledOnly =
    kGpuSupportTexture2D | kGpuSupportMip | kGpuSupportShaderSample | kGpuSupportCpuLockable;

// Columns are format, name, bytes per element, block edge and support bits. For a block-compressed
// row the bytes count a whole 4 x 4 block, so BC1 at 8 bytes stores half a byte per pixel.
const GpuFormatInfo kFormats[] = {
    {kGpuFormatR32G32B32A32Float, "R32G32B32A32_FLOAT", 16, 1, kColourTarget | kGpuSupportVertexBuffer},
    {kGpuFormatR32G32B32Float, "R32G32B32_FLOAT", 12, 1, kGpuSupportVertexBuffer},
    {kGpuFormatR16G16B16A16Float, "R16G16B16A16_FLOAT", 8, 1, kColourTarget},
    {kGpuFormatR32G32Float, "R32G32_FLOAT", 8, 1, kColourTarget | kGpuSupportVertexBuffer},
    {kGpuFormatR8G8B8A8Unorm, "R8G8B8A8_UNORM", 4, 1, kColourTarget | kGpuSupportVertexBuffer},
    {kGpuFormatR8G8B8A8Uint, "R8G8B8A8_UINT", 4, 1, kGpuSupportTexture2D | kGpuSupportVertexBuffer},
    {kGpuFormatR32Float, "R32_FLOAT", 4, 1, kColourTarget | kGpuSupportVertexBuffer},
    {kGpuFormatR24G8Typeless, "R24G8_TYPELESS", 4, 1, kGpuSupportTexture2D | kGpuSupportCpuLockable},
    {kGpuFormatD24UnormS8Uint, "D24_UNORM_S8_UINT", 4, 1, kGpuSupportTexture2D | kGpuSupportDepthStencil},
    {kGpuFormatR24UnormX8Typeless, "R24_UNORM_X8_TYPELESS", 4, 1, kGpuSupportTexture2D | kGpuSupportShaderSample},
    {kGpuFormatR8G8Unorm, "R8G8_UNORM", 2, 1, kColourTarget},
    {kGpuFormatR16Float, "R16_FLOAT", 2, 1, kColourTarget},
    {kGpuFormatR8Unorm, "R8_UNORM", 1, 1, kColourTarget},
    {kGpuFormatBC1Unorm, "BC1_UNORM", 8, 4, kSampledOnly},
    {kGpuFormatBC2Unorm, "BC2_UNORM", 16, 4, kSampledOnly},
    {kGpuFormatBC3Unorm, "BC3_UNORM", 16, 4, kSampledOnly},
    {kGpuFormatB8G8R8A8Unorm, "B8G8R8A8_UNORM", 4, 1, kColourTarget},
    {kGpuFormatBC7Unorm, "BC7_UNORM", 16, 4, kSampledOnly},
    // Samplable but not a render target on a feature-level 11_0 device.
    {kGpuFormatB4G4R4A4Unorm, "B4G4R4A4_UNORM", 2, 1, kSampledOnly},
};

// Scales to 0..255 and rounds to nearest, halves away from zero: 0.5 gives 127.5, stored as 128.
// The range tests come first because the cast to uint8_t would wrap a value above 255.
uint8_t Unorm8(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

uint32_t Unorm4(float v) {
  // Negated so that NaN, for which every ordered comparison is false, also becomes 0 and does not
  // reach lround.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 15;
  return static_cast<uint32_t>(std::lround(v * 15.0f));
}

}  // namespace

// A linear scan over the short table. The pointer refers to static storage, so it stays valid for
// the whole run and callers must not free it.
const GpuFormatInfo* GpuFormat_Info(GpuFormat format) {
  for (const GpuFormatInfo& info : kFormats) {
    if (info.format == format) return &info;
  }
  return nullptr;
}

const char* GpuFormat_Name(GpuFormat format) {
  if (format == kGpuFormatUnknown) return "UNKNOWN";
  const GpuFormatInfo* info = GpuFormat_Info(format);
  return info != nullptr ? info->name : "?";
}

bool GpuFormat_IsCompressed(GpuFormat format) {
  const GpuFormatInfo* info = GpuFormat_Info(format);
  return info != nullptr && info->blockSize == 4;
}

uint32_t GpuFormat_RowBytes(GpuFormat format, uint32_t width) {
  const GpuFormatInfo* info = GpuFormat_Info(format);
  if (info == nullptr) return 0;
  // Rounds up to whole blocks before multiplying: a BC1 row 5 pixels wide is (5 + 3) / 4 = 2
  // blocks, so 16 bytes. With blockSize 1 this is just width times elementBytes.
  return (width + info->blockSize - 1) / info->blockSize * info->elementBytes;
}

uint32_t GpuFormat_RowCount(GpuFormat format, uint32_t height) {
  const GpuFormatInfo* info = GpuFormat_Info(format);
  if (info == nullptr) return 0;
  return (height + info->blockSize - 1) / info->blockSize;
}

bool GpuFormat_ViewCompatible(GpuFormat resourceFormat, GpuFormat viewFormat) {
  if (resourceFormat == viewFormat) return true;
  // The relation runs one way: the typeless resource accepts its depth and its sampled view, but a
  // resource created with either typed format accepts only that same format.
  if (resourceFormat == kGpuFormatR24G8Typeless) {
    return viewFormat == kGpuFormatD24UnormS8Uint || viewFormat == kGpuFormatR24UnormX8Typeless;
  }
  return false;
}

// Rebuilds the number from its bit fields: 1.0f has exponent 127, which rebiases to e = 15 with an
// empty mantissa, giving 0x3C00.
uint16_t GpuFormat_FloatToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  const uint32_t exponent = (bits >> 23) & 0xFFu;
  uint32_t mantissa = bits & 0x7FFFFFu;
  // Infinity stays infinity. A NaN gets one fixed mantissa bit, since shifting its own mantissa
  // down could leave zero and turn it into infinity.
  if (exponent == 0xFF) return static_cast<uint16_t>(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
  const int32_t e = static_cast<int32_t>(exponent) - 127 + 15;
  if (e >= 31) return static_cast<uint16_t>(sign | 0x7C00u);
  // Too small for a normal half, so the result is a subnormal counted in steps of 2^-24. Below
  // 2^-25 even rounding cannot reach the first step, and only the sign survives.
  if (e <= 0) {
    if (e < -10) return static_cast<uint16_t>(sign);
    mantissa |= 0x800000u;
    // The implicit leading 1 is now explicit and is shifted into place. For 2^-15, e is 0 and the
    // shift 14, so 0x800000 becomes 0x200, which is 512 steps of 2^-24.
    const uint32_t shift = static_cast<uint32_t>(14 - e);
    uint32_t half = mantissa >> shift;
    const uint32_t rest = mantissa & ((1u << shift) - 1);
    const uint32_t halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (half & 1u) != 0)) ++half;
    return static_cast<uint16_t>(sign | half);
  }
  uint32_t half = (static_cast<uint32_t>(e) << 10) | (mantissa >> 13);
  const uint32_t rest = mantissa & 0x1FFFu;
  // For 65520.0f, half is 0x7BFF and rest exactly 0x1000; the odd value rounds up to 0x7C00, which
  // is infinity.
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u) != 0)) ++half;  // may carry into the exponent: correct
  return static_cast<uint16_t>(sign | half);
}

float GpuFormat_HalfToFloat(uint16_t half) {
  const uint32_t sign = (half & 0x8000u) << 16;
  const uint32_t exponent = (half >> 10) & 0x1Fu;
  const uint32_t mantissa = half & 0x3FFu;
  float value;
  if (exponent == 0) {
    // Zero and subnormals: the mantissa counts steps of 2^-24, with no implicit leading 1.
    value = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    value = mantissa != 0 ? std::nanf("") : INFINITY;
  } else {
    // The implicit 1 is added as 0x400, and 25 is the bias 15 plus the 10 mantissa bits: 0x3C00
    // gives 1024 * 2^(15 - 25) = 1.
    value = std::ldexp(static_cast<float>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
  }
  return sign != 0 ? -value : value;
}

// Writes only as many bytes as one pixel of the format has, and leaves out untouched when it
// returns false. Unorm formats clamp to 0..1; float formats keep values outside that range.
bool GpuFormat_EncodeColour(GpuFormat format, const float rgba[4], uint8_t* out) {
  switch (format) {
    case kGpuFormatR8G8B8A8Unorm:
      for (int i = 0; i < 4; ++i) out[i] = Unorm8(rgba[i]);
      return true;
    case kGpuFormatB8G8R8A8Unorm:
      out[0] = Unorm8(rgba[2]);
      out[1] = Unorm8(rgba[1]);
      out[2] = Unorm8(rgba[0]);
      out[3] = Unorm8(rgba[3]);
      return true;
    case kGpuFormatR8G8Unorm:
      out[0] = Unorm8(rgba[0]);
      out[1] = Unorm8(rgba[1]);
      return true;
    case kGpuFormatR8Unorm:
      out[0] = Unorm8(rgba[0]);
      return true;
    case kGpuFormatB4G4R4A4Unorm: {
      // Blue in the lowest nibble, alpha in the highest.
      const uint32_t word = Unorm4(rgba[2]) | (Unorm4(rgba[1]) << 4) | (Unorm4(rgba[0]) << 8) | (Unorm4(rgba[3]) << 12);
      // Low byte first: opaque red packs to 0xFF00 and is stored as 00 FF.
      out[0] = static_cast<uint8_t>(word);
      out[1] = static_cast<uint8_t>(word >> 8);
      return true;
    }
    case kGpuFormatR16Float: {
      const uint16_t h = GpuFormat_FloatToHalf(rgba[0]);
      std::memcpy(out, &h, 2);
      return true;
    }
    case kGpuFormatR16G16B16A16Float:
      for (int i = 0; i < 4; ++i) {
        const uint16_t h = GpuFormat_FloatToHalf(rgba[i]);
        std::memcpy(out + 2 * i, &h, 2);
      }
      return true;
    case kGpuFormatR32Float:
      std::memcpy(out, rgba, 4);
      return true;
    case kGpuFormatR32G32Float:
      std::memcpy(out, rgba, 8);
      return true;
    case kGpuFormatR32G32B32A32Float:
      std::memcpy(out, rgba, 16);
      return true;
    default:
      return false;
  }
}

// These six formats are the ones whose table rows carry kGpuSupportVertexBuffer, and the sizes
// equal their elementBytes; keep both in step. The GL Draw divides the result by 4 to get a float
// component count.
uint32_t GpuFormat_VertexBytes(GpuFormat format) {
  switch (format) {
    case kGpuFormatR32Float:
    case kGpuFormatR8G8B8A8Unorm:
    case kGpuFormatR8G8B8A8Uint:
      return 4;
    case kGpuFormatR32G32Float:
      return 8;
    case kGpuFormatR32G32B32Float:
      return 12;
    case kGpuFormatR32G32B32A32Float:
      return 16;
    default:
      return 0;
  }
}
