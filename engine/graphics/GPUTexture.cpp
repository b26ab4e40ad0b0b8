// GPUTexture records: creation, the lazy device objects and their release.
// Invariant: a record's device objects are either absent or complete for one
// device generation; SetupD3DTexture attaches them only at its end, and
// release never calls a device about handles of an older generation. Every
// read of an image blob is bounded by the blob's size, whatever its header
// claims ("RAW " pixels, a stored DDS chain).
#include "engine/graphics/GPUTexture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/ImageBlock.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuFormat.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"

// All hooks start null, and the code here tests each before calling it. Without them, textures
// have no group names, images other than raw ones cannot be decoded, and sizes that need a hook to
// be read fall back to 1 x 1.
GR_TextureHooks GR_TexHooks{};

namespace {

// A fixed ceiling checked when the device texture is made. It is separate from g_maxTextureSize,
// which follows the device's feature level and clamps ordinary textures at creation.
constexpr int32_t kDeviceMaxSide = 16384;
// Tag, width, height and format word, four bytes each; the pixels follow directly.
constexpr uint32_t kRawHeaderBytes = 16;

// Head of a singly linked list through GPUTexture::next, newest record first. NewRecord adds to it
// and FreeD3DTexture takes away.
GPUTexture* g_textures = nullptr;
int32_t g_maxTextureSize = 2048;
int32_t g_debugLevel = 0;

// A macro rather than a function, so that file and line name the place of the device call.
#define GR_TEX_CHECK(result, call) GR_CheckHResult((result), (call), __FILE__, __LINE__)

// Assembled byte by byte, so the pointer may have any alignment and the result does not depend on
// the host's byte order.
uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t ReadLE16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

void Link(GPUTexture* t) {
  t->next = g_textures;
  g_textures = t;
}

void Unlink(GPUTexture* t) {
  // Walking the links rather than the records lets the head be removed like any other entry. A
  // record that is not in the list changes nothing.
  for (GPUTexture** p = &g_textures; *p != nullptr; p = &(*p)->next) {
    if (*p == t) {
      *p = t->next;
      return;
    }
  }
}

void LogTextureLine(const GPUTexture* t, const char* what) {
  // Records without a texture ID are not reported. Grouped textures are logged whenever this is
  // called, others only at a debug level above 1.
  if (t->textureId == -1) return;
  const char* group = GR_TexHooks.groupNameOfTexture ? GR_TexHooks.groupNameOfTexture(t->textureId) : nullptr;
  if (group != nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Output,
                           "Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what, group,
                           t->textureId, t->width, t->height);
  } else if (g_debugLevel > 1) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n",
                           what, t->textureId, t->width, t->height);
  }
}

void UpdateGroupState(const GPUTexture* t) {
  if (GR_TexHooks.updateGroupState) GR_TexHooks.updateGroupState(t->textureId);
}

// Raw pixels of a "RAW " blob, when the blob holds all of them.
const uint8_t* RawPixels(const uint8_t* blob, size_t size, int32_t* width, int32_t* height, uint32_t* kind) {
  if (blob == nullptr || size < kRawHeaderBytes) return nullptr;
  const int32_t w = int32_t(ReadLE32(blob + 4));
  const int32_t h = int32_t(ReadLE32(blob + 8));
  const uint32_t k = ReadLE32(blob + 12) == 1 ? kGPUKind_RGBA4 : kGPUKind_RGBA8;
  if (w < 0 || h < 0) return nullptr;
  // The product is formed in 64 bits, so large header sizes cannot wrap to a small number and
  // pass. A 2 x 2 RGBA8 image needs 16 bytes of pixels, hence a blob of at least 32. The outputs
  // are written only after this test.
  const uint64_t bytes = uint64_t(w) * uint64_t(h) * uint64_t(GR_Texture_BytesPerPixel(k));
  if (bytes > size - kRawHeaderBytes) return nullptr;
  *width = w;
  *height = h;
  *kind = k;
  return blob + kRawHeaderBytes;
}

// Linking happens here, so each record is on the global list from birth and has to be freed
// through FreeD3DTexture, which unlinks it.
GPUTexture* NewRecord(int32_t width, int32_t height, uint32_t kind) {
  auto* t = new GPUTexture;
  t->kind = kind;
  t->width = width;
  t->height = height;
  Link(t);
  return t;
}

// Pitches of one level of the device format: rows of pixels, or of 4 x 4
// blocks for the compressed formats (8 bytes a block for BC1, 16 for the rest).
void LevelPitches(GpuFormat format, uint32_t rowFactor, uint32_t width, uint32_t height, uint32_t* rowPitch,
                  uint64_t* depthPitch) {
  // An 8 x 8 level in BC1 has two blocks a row, so the pitches are 16 and 32 bytes; in RGBA8 they
  // are 32 and 256. The depth pitch is 64-bit because UploadTextureLevels compares it with the
  // source size.
  if (GpuFormat_IsCompressed(format)) {
    *rowPitch = GpuFormat_RowBytes(format, width);
    *depthPitch = uint64_t(*rowPitch) * GpuFormat_RowCount(format, height);
  } else {
    *rowPitch = rowFactor * width;
    *depthPitch = uint64_t(*rowPitch) * height;
  }
}

// Bytes per pixel by device format, the counterpart of GR_Texture_BytesPerPixel for kinds. The
// default of 1 is also returned for compressed formats, where LevelPitches does not use it.
uint32_t RowFactor(GpuFormat format) {
  switch (format) {
    case kGpuFormatR32G32B32A32Float:
      return 16;
    case kGpuFormatR16G16B16A16Float:
      return 8;
    case kGpuFormatR8G8B8A8Unorm:
    case kGpuFormatR32Float:
    case kGpuFormatR24G8Typeless:
      return 4;
    case kGpuFormatR8G8Unorm:
    case kGpuFormatB4G4R4A4Unorm:
    case kGpuFormatR16Float:
      return 2;
    default:
      return 1;
  }
}

// Per-channel truncating average of two or four RGBA pixels.
inline uint32_t Average2(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  // Each channel is masked out before adding, so a sum of up to 510 cannot carry into its
  // neighbour; 255 and 254 average to 254.
  for (int shift = 0; shift < 32; shift += 8) out |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
  return out;
}
inline uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
    out |= (sum / 4) << shift;
  }
  return out;
}

// Levels 1 .. levels-1 of a 32-bit RGBA image, each from the one above.
void GenerateMips(GpuDevice* device, GpuTexture2D texture, const uint8_t* pixels, uint32_t width, uint32_t height,
                  uint32_t levels) {
  // Sized for level 1, the largest level made here, so both buffers hold any later one. Halves are
  // kept at 1 or more for images one pixel wide or high.
  const size_t scratchPixels = size_t(std::max(width / 2, 1u)) * std::max(height / 2, 1u);
  auto* a = static_cast<uint32_t*>(MemoryManager_AllocateNoClear(scratchPixels * 4));
  auto* b = static_cast<uint32_t*>(MemoryManager_AllocateNoClear(scratchPixels * 4));
  // Level 0 is read in place unless it is not word-aligned (a raw blob inside the file may not be).
  std::vector<uint32_t> first;
  const uint32_t* src = reinterpret_cast<const uint32_t*>(pixels);
  if (reinterpret_cast<uintptr_t>(pixels) % alignof(uint32_t) != 0) {
    first.resize(size_t(width) * height);
    std::memcpy(first.data(), pixels, first.size() * 4);
    src = first.data();
  }
  uint32_t pw = width, ph = height;
  for (uint32_t level = 1; level < levels && (pw > 1 || ph > 1); ++level) {
    const uint32_t nw = std::max(pw / 2, 1u), nh = std::max(ph / 2, 1u);
    // The two buffers alternate: odd levels go to `a`, even ones to `b`. The previous level is
    // therefore still intact while it is being read.
    uint32_t* dst = (level & 1) ? a : b;
    if (pw == 1 || ph == 1) {
      // With one side at 1 the pixels lie in a single run, whichever side it is, so neighbours are
      // averaged in pairs: 8 x 1 becomes 4 x 1.
      for (size_t k = 0; k < size_t(nw) * nh; ++k) dst[k] = Average2(src[2 * k], src[2 * k + 1]);
    } else {
      // Odd sides lose their last row or column: a width of 5 gives 2 pixels, made from source
      // columns 0 to 3.
      for (uint32_t y = 0; y < nh; ++y) {
        const uint32_t* r0 = src + size_t(2 * y) * pw;
        const uint32_t* r1 = r0 + pw;
        for (uint32_t x = 0; x < nw; ++x)
          dst[size_t(y) * nw + x] = Average4(r0[2 * x], r0[2 * x + 1], r1[2 * x], r1[2 * x + 1]);
      }
    }
    GpuBox box;
    box.right = nw;
    box.bottom = nh;
    device->UpdateSubresource(texture, level, &box, dst, nw * 4, nw * nh * 4);
    src = dst;
    pw = nw;
    ph = nh;
  }
  MemoryManager_Free(a);
  MemoryManager_Free(b);
}

}  // namespace

// ---- globals and tables ---------------------------------------------------------------

GPUTexture* GR_Texture_List() { return g_textures; }
int32_t GR_MaxTextureSize() { return g_maxTextureSize; }
int32_t GR_TextureDebugLevel() { return g_debugLevel; }
void GR_SetTextureDebugLevel(int32_t level) { g_debugLevel = level; }

void GR_ResetMaxTextureSize() { g_maxTextureSize = 2048; }

// Without a device the current limit stays. Raising it affects later creations only; existing
// records keep the size they were clamped to.
void GR_UpdateMaxTextureSize() {
  GpuDevice* device = GR_Device();
  if (device == nullptr) return;
  switch (device->FeatureLevel()) {
    case kGpuLevel9_3:
      g_maxTextureSize = 4096;
      break;
    case kGpuLevel10_0:
    case kGpuLevel10_1:
      g_maxTextureSize = 8192;
      break;
    case kGpuLevel11_0:
    case kGpuLevel11_1:
      g_maxTextureSize = 16384;
      break;
    default:
      g_maxTextureSize = 2048;
      break;
  }
}

// Kinds not listed count as one byte, the compressed ones among them; their real upload sizes come
// from LevelPitches, which counts blocks.
int32_t GR_Texture_BytesPerPixel(uint32_t kind) {
  switch (kind) {
    case 6:
    case 8:
    case 10:
      return 4;
    case 9:
    case 11:
    case 13:
      return 2;
    case 14:
      return 8;
    case 15:
      return 16;
    default:
      return 1;
  }
}

// Several kinds may share a format, so the mapping cannot be reversed. The compressed kinds here
// must stay in step with GR_Texture_IsCompressedKind.
GpuFormat GR_Texture_Format(uint32_t kind) {
  switch (kind) {
    case 1:
    case 2:
      return kGpuFormatBC1Unorm;
    case 3:
    case 4:
      return kGpuFormatBC2Unorm;
    case 5:
      return kGpuFormatBC3Unorm;
    case 6:
      return kGpuFormatR8G8B8A8Unorm;
    case 8:
      return kGpuFormatR24G8Typeless;
    case 9:
      return kGpuFormatR16Float;
    case 10:
      return kGpuFormatR32Float;
    case 11:
      return kGpuFormatB4G4R4A4Unorm;
    case 12:
      return kGpuFormatR8Unorm;
    case 13:
      return kGpuFormatR8G8Unorm;
    case 14:
      return kGpuFormatR16G16B16A16Float;
    case 15:
      return kGpuFormatR32G32B32A32Float;
    case 16:
      return kGpuFormatBC7Unorm;
    default:
      return kGpuFormatUnknown;
  }
}

bool GR_Texture_IsCompressedKind(uint32_t kind) { return (kind >= 1 && kind <= 5) || kind == 16; }

// Decides by the leading bytes alone and says nothing about the rest of the blob. A blob under 4
// bytes is Unknown, which is what makes the four-byte comparisons stay in bounds; JPEG is
// recognised by three bytes.
GR_ImageKind GR_Image_KindOf(const uint8_t* blob, size_t size) {
  if (blob == nullptr || size < 4) return GR_ImageKind::Unknown;
  if (std::memcmp(blob, "RAW ", 4) == 0) return GR_ImageKind::Raw;
  if (std::memcmp(blob, "GIF8", 4) == 0) return GR_ImageKind::GIF;
  if (std::memcmp(blob, "\x89PNG", 4) == 0) return GR_ImageKind::PNG;
  if (std::memcmp(blob, "fioq", 4) == 0 || std::memcmp(blob, "2zoq", 4) == 0) return GR_ImageKind::QIOF;
  if (blob[0] == 0xFF && blob[1] == 0xD8 && blob[2] == 0xFF) return GR_ImageKind::JPEG;
  if (std::memcmp(blob, "DDS ", 4) == 0) return GR_ImageKind::DDS;
  return GR_ImageKind::Unknown;
}

// Objects from an earlier device generation count as absent, so callers never pass their stale
// handles to the current device.
bool GR_Texture_HasLiveObjects(const GPUTexture* texture) {
  const GpuDevice* device = GR_Device();
  return texture != nullptr && texture->objects != nullptr && device != nullptr &&
         texture->objects->generation == device->Generation();
}

// ---- creation ---------------------------------------------------------------------------

GPUTexture* GR_Texture_Create(int32_t width, int32_t height, int32_t mipCount, uint32_t createFlags, uint32_t kind) {
  // A negative side is taken as an empty texture rather than a huge allocation.
  if (width <= 0 || height <= 0) return NewRecord(0, 0, kind);
  // Render targets and depth buffers keep the size asked for; other textures are clamped to the
  // current limit, so a caller should read the size back from the record.
  const bool keepSize = (createFlags & (kGPUTexCreate_RenderTarget | kGPUTexCreate_Depth)) != 0;
  if (!keepSize) {
    width = std::min(width, g_maxTextureSize);
    height = std::min(height, g_maxTextureSize);
  }
  GPUTexture* t = NewRecord(width, height, kind);
  t->mipCount = keepSize ? 0 : mipCount;
  // Targets and depth buffers get no CPU pixels, and that absence is how SetupD3DTexture later
  // recognises a target. When both flags are given, the render target wins and the depth flag is
  // not set.
  if ((createFlags & kGPUTexCreate_RenderTarget) == 0) {
    if ((createFlags & kGPUTexCreate_Depth) != 0) {
      t->flags |= kGPUTex_Depth;
    } else {
      const size_t bytes = size_t(width) * size_t(height) * size_t(GR_Texture_BytesPerPixel(kind));
      // The memory is not cleared: its content is undefined until something like
      // Graphics_CopySurface fills it.
      t->cpuCopy = static_cast<uint8_t*>(MemoryManager_AllocateNoClear(bytes));
      // An alias for reading, not a second allocation; FreeD3DTexture releases the memory through
      // cpuCopy.
      t->cpuPixels = t->cpuCopy;
    }
  }
  if ((createFlags & kGPUTexCreate_Mips) != 0) t->flags |= kGPUTex_MipMarked;
  if ((createFlags & kGPUTexCreate_Keep) != 0) t->flags |= kGPUTex_Keep;
  return t;
}

GPUTexture* GR_Texture_CreateFromPixels(const void* pixels, uint32_t byteSize, int32_t width, int32_t height,
                                        GPUTextureInfo* info, uint32_t kind) {
  if (info != nullptr) {
    info->width = std::min(width, g_maxTextureSize);
    info->height = std::min(height, g_maxTextureSize);
    info->bitsPerPixel = 8 * GR_Texture_BytesPerPixel(kind);
    info->mipCount = 0;
    info->kind = int32_t(kind);
    info->kindCopy = int32_t(kind);
    info->unused = -1;
  }
  GPUTexture* t = GR_Texture_Create(width, height, 0, 0, kind);
  // Copies what fits: a source wider than the clamped texture is cropped, so 3000 pixels a row at
  // a limit of 2048 keep the first 2048. The record is returned even when the copy is refused.
  Graphics_CopySurface(t, width, height, pixels, byteSize, kind);
  return t;
}

// Reads just the header; decoding waits until SetupD3DTexture needs the pixels. The record keeps
// the blob pointer, so the blob has to outlive it, and FreeD3DTexture frees it unless it lies in
// the game data or an image block.
GPUTexture* GR_Texture_FromImageData(const uint8_t* image, uint32_t size, GPUTextureInfo* info, int32_t ignored,
                                     bool mayScale) {
  (void)ignored;
  const GR_ImageKind blobKind = GR_Image_KindOf(image, size);
  if (blobKind == GR_ImageKind::Unknown) return nullptr;
  int32_t width = 1, height = 1, mips = 0;
  uint32_t kind = kGPUKind_RGBA8;
  bool sized = false;
  switch (blobKind) {
    case GR_ImageKind::Raw:
      // Pixels that do not fit the blob make no texture: nothing could upload them.
      if (RawPixels(image, size, &width, &height, &kind) == nullptr) {
        Platform_ConsolePrintf(PlatformConsole::Debug, "RAW image does not fit its %u bytes\n", size);
        return nullptr;
      }
      sized = true;
      break;
    case GR_ImageKind::QIOF:
      // The kind test vouches for four bytes only, while the two 16-bit sides occupy bytes 4 to 7.
      if (size >= 8) {
        width = int32_t(ReadLE16(image + 4));
        height = int32_t(ReadLE16(image + 6));
        sized = true;
      }
      break;
    case GR_ImageKind::DDS: {
      int32_t ddsKind = 0;
      if (GR_TexHooks.readDDSHeader && GR_TexHooks.readDDSHeader(image, size, &width, &height, &mips, &ddsKind)) {
        // Kind 17 (uncompressed DDS) has no device format here: no texture.
        if (ddsKind == 17) return nullptr;
        // A DDS is accepted in the compressed kinds alone; any other result falls through to the 1
        // x 1 size below.
        if (GR_Texture_IsCompressedKind(uint32_t(ddsKind)) && width > 0 && height > 0) {
          kind = uint32_t(ddsKind);
          sized = true;
        }
      }
      if (!sized) {
        // Reset explicitly, because the hook may have written its outputs before the header was
        // turned down.
        width = height = 1;
        mips = 0;
      }
      break;
    }
    default:
      if (GR_TexHooks.readSize && GR_TexHooks.readSize(blobKind, image, size, &width, &height)) {
        sized = true;
      } else {
        width = height = 1;
      }
      break;
  }
  if (!sized) Platform_ConsoleWrite(PlatformConsole::Debug, "an error occured");
  // An image whose size could not be read still gets a record, 1 x 1 in size, so the caller has a
  // texture to refer to.
  GPUTexture* t = NewRecord(width, height, kind);
  t->image = image;
  t->imageSize = size;
  if (blobKind == GR_ImageKind::DDS && mips > 1) {
    // For a stored chain mipCount is the total number of levels, level 0 included; for other
    // textures DescribeDeviceTexture treats it as the number of levels below level 0.
    t->flags |= kGPUTex_StoredChain;
    t->mipCount = mips;
  }
  if (blobKind != GR_ImageKind::Raw && blobKind != GR_ImageKind::DDS && !mayScale) t->flags |= kGPUTex_NoScale;
  if (info != nullptr) {
    info->width = width;
    info->height = height;
    info->bitsPerPixel = kind == kGPUKind_RGBA8 ? 32 : 16;
    info->mipCount = blobKind == GR_ImageKind::DDS ? t->mipCount : 0;
    info->kind = int32_t(kind);
  }
  return t;
}

// ---- device objects -------------------------------------------------------------------------

namespace {

// The pixels a device texture is made from, and their size: the record's own
// pixels, the caller's, or the image blob (raw, or decoded by the hook).
struct TextureSourcePixels {
  // Borrowed from the record, the caller, the blob or `decoded`. In the last case it dangles once
  // ReleaseDecoded has run.
  const uint8_t* src = nullptr;
  uint64_t bytes = 0;
  int32_t width = 0, height = 0;
  uint8_t* decoded = nullptr;
  GR_ImageKind decodedKind = GR_ImageKind::Unknown;

  // Hands the buffer back to the hook side along with the kind it was decoded as. The pointer is
  // cleared, so a second call does nothing.
  void ReleaseDecoded() {
    if (decoded != nullptr && GR_TexHooks.releaseDecoded) GR_TexHooks.releaseDecoded(decodedKind, decoded);
    decoded = nullptr;
  }
};

// 1. Source pixels and their size.
TextureSourcePixels FindSourcePixels(const GPUTexture* t, const uint8_t* pixels, int32_t width, int32_t height) {
  TextureSourcePixels p;
  p.width = t->width;
  p.height = t->height;
  // A record without an image uses its own CPU pixels and ignores any the caller passes. For
  // targets and depth buffers the source is null here, and nothing is uploaded.
  if (t->image == nullptr) {
    p.src = t->cpuPixels;
    p.bytes = uint64_t(p.width) * uint64_t(p.height) * uint64_t(GR_Texture_BytesPerPixel(t->kind));
  } else if (pixels != nullptr) {
    p.src = pixels;
    p.width = width;
    p.height = height;
    // No byte count comes with the caller's pixels, so the caller must supply width x height of
    // them in the record's kind. Negative sides count as 0 instead of turning into huge unsigned
    // values.
    p.bytes =
        uint64_t(std::max(p.width, 0)) * uint64_t(std::max(p.height, 0)) * uint64_t(GR_Texture_BytesPerPixel(t->kind));
  } else {
    const GR_ImageKind kind = GR_Image_KindOf(t->image, t->imageSize);
    if (kind == GR_ImageKind::Raw) {
      uint32_t rawKind = 0;
      p.src = RawPixels(t->image, t->imageSize, &p.width, &p.height, &rawKind);
      if (p.src != nullptr) p.bytes = t->imageSize - kRawHeaderBytes;
      // Back to the record's size, so a device texture is still made, without pixels.
      if (p.src == nullptr) p.width = t->width, p.height = t->height;
    } else if (kind != GR_ImageKind::Unknown && GR_TexHooks.decode) {
      // Only PNG decoding may scale, and not for records marked at creation. The decoded size is
      // taken over below and can differ from the record's.
      const bool mayScale = kind == GR_ImageKind::PNG && (t->flags & kGPUTex_NoScale) == 0;
      int32_t dw = 0, dh = 0;
      size_t bytes = 0;
      p.decoded = GR_TexHooks.decode(kind, t->image, t->imageSize, mayScale, &dw, &dh, &bytes);
      if (p.decoded != nullptr) {
        p.decodedKind = kind;
        p.src = p.decoded;
        p.bytes = bytes;
        p.width = dw;
        p.height = dh;
      } else if (kind == GR_ImageKind::PNG) {
        p.width = p.height = -1;
      }
    }
  }
  return p;
}

// 2. The device's size limit: a larger texture is reported and not made.
bool ExceedsDeviceSize(const GPUTexture* t, const TextureSourcePixels& p) {
  // The limit is inclusive: a side of 16384 passes and 16385 is refused.
  if (p.width <= kDeviceMaxSide && p.height <= kDeviceMaxSide) return false;
  char text[256];
  std::snprintf(text, sizeof text,
                "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the maximum "
                "allowable dimension (%d)\n",
                t->width, t->height, kDeviceMaxSide);
  if (GR_Hooks.messageBox) {
    GR_Hooks.messageBox(text);
  } else {
    Platform_ConsoleWrite(PlatformConsole::Error, text);
  }
  return true;
}

// 3-5. Format, the description and its mip levels.
GpuTexture2DDesc DescribeDeviceTexture(GPUTexture* t, D3DTextureObjects* objects, const TextureSourcePixels& p,
                                       GpuFormat format, int32_t mipMode) {
  // Set only when RGBA8 pixels are at hand, because GenerateMips reads the source as 32-bit pixels
  // and relies on this flag.
  if (format == kGpuFormatR8G8B8A8Unorm && p.src != nullptr) objects->flags |= kD3DObj_RGBA8Data;
  GpuTexture2DDesc desc;
  desc.width = uint32_t(p.width);
  desc.height = uint32_t(p.height);
  desc.mipLevels = 1;
  desc.format = format;
  desc.bindFlags = kGpuBindShaderResource;
  // Mode 1 gives a chain to any texture with RGBA8 pixels; mode 2 does so only for textures marked
  // for mips, whether or not there are pixels to fill the levels.
  if (((objects->flags & kD3DObj_RGBA8Data) != 0 && mipMode == 1) ||
      (mipMode == 2 && (t->flags & kGPUTex_MipMarked) != 0)) {
    uint32_t levels = 1;
    // Counts halvings of the longer side down to 1: 256 x 64 gives 9 levels.
    for (uint32_t side = uint32_t(std::max(p.width, p.height)); side > 1; side /= 2) ++levels;
    // Here mipCount is a cap on the levels below level 0, hence the + 1: a value of 2 allows at
    // most 3 levels. Zero means no cap.
    if (t->mipCount >= 1) levels = std::min(levels, uint32_t(t->mipCount) + 1);
    desc.mipLevels = levels;
    t->flags |= kGPUTex_HasMips;
  }
  // Comes last so that a stored chain overrides the computed count in any mip mode: the number of
  // levels is what the blob declares.
  if ((t->flags & kGPUTex_StoredChain) != 0) {
    desc.mipLevels = uint32_t(std::max(t->mipCount, 1));
    t->flags |= kGPUTex_HasMips;
  }
  return desc;
}

// 7. Depth buffers: multisampled where the device allows the display's
// sample count, with a depth view and a view to sample the depth.
void CreateDepthObjects(GpuDevice* device, GPUTexture* t, D3DTextureObjects* objects, GpuTexture2DDesc desc,
                        int32_t samples) {
  // Typeless storage allows two typed views of the same texture: D24S8 for depth testing and R24X8
  // for sampling the depth in a shader.
  desc.format = kGpuFormatR24G8Typeless;
  desc.mipLevels = 1;
  desc.bindFlags = kGpuBindDepthStencil | kGpuBindShaderResource;
  if (samples > 0) {
    uint32_t levels = 0;
    const int32_t result = device->CheckMultisampleQualityLevels(kGpuFormatR24G8Typeless, uint32_t(samples), &levels);
    GR_TEX_CHECK(result, "GR_D3D_Device->CheckMultisampleQualityLevels");
    // If the device refuses the sample count, the depth buffer is made single-sampled instead of
    // failing.
    if (!Gpu_Failed(result) && levels > 0) {
      t->sampleCount = samples;
      objects->flags |= kD3DObj_Multisampled;
      desc.sampleDesc.count = uint32_t(samples);
      desc.sampleDesc.quality = 0;
    }
  }
  const bool ms = (objects->flags & kD3DObj_Multisampled) != 0;
  GR_TEX_CHECK(device->CreateTexture2D(desc, nullptr, &objects->texture), "GR_D3D_Device->CreateTexture2D");
  if (!objects->texture) return;
  GpuDepthStencilViewDesc dsv;
  dsv.format = kGpuFormatD24UnormS8Uint;
  // The view dimension has to match the texture's sample count, for this view and for the shader
  // view below.
  dsv.dimension = ms ? kGpuDsvTexture2DMS : kGpuDsvTexture2D;
  GR_TEX_CHECK(device->CreateDepthStencilView(objects->texture, &dsv, &objects->depthView),
               "GR_D3D_Device->CreateDepthStencilView");
  GpuShaderResourceViewDesc srv;
  srv.format = kGpuFormatR24UnormX8Typeless;
  srv.dimension = ms ? kGpuViewTexture2DMS : kGpuViewTexture2D;
  GR_TEX_CHECK(device->CreateShaderResourceView(objects->texture, &srv, &objects->shaderView),
               "GR_D3D_Device->CreateShaderResourceView");
}

// 6. Multisampling of colour render targets: a separate multisampled target
// where the device allows it, else the main texture takes the target binding.
void CreateMultisampledTarget(GpuDevice* device, GPUTexture* t, D3DTextureObjects* objects, GpuTexture2DDesc* desc,
                              GpuFormat format, int32_t samples) {
  uint32_t levels = 0;
  if (samples > 0) {
    const int32_t result = device->CheckMultisampleQualityLevels(format, uint32_t(samples), &levels);
    GR_TEX_CHECK(result, "GR_D3D_Device->CheckMultisampleQualityLevels");
    if (Gpu_Failed(result)) levels = 0;
  }
  if (levels < 1) {
    // Changes the caller's description, so the main texture created next can be drawn into
    // directly.
    desc->bindFlags |= kGpuBindRenderTarget;
    return;
  }
  // From here the main texture is only sampled; drawing goes to the multisampled one, and
  // PrepareD3DTexture resolves it into the main texture when needed.
  t->sampleCount = samples;
  GpuTexture2DDesc msDesc = *desc;
  msDesc.sampleDesc.count = uint32_t(samples);
  msDesc.sampleDesc.quality = 0;
  msDesc.bindFlags = kGpuBindRenderTarget;
  GR_TEX_CHECK(device->CreateTexture2D(msDesc, nullptr, &objects->multisampled), "GR_D3D_Device->CreateTexture2D");
  objects->flags |= kD3DObj_Multisampled;
}

// 9-10. Level 0, when the source holds all of it, then the further levels:
// the stored chain, or levels made from RGBA8 pixels.
void UploadTextureLevels(GpuDevice* device, const GPUTexture* t, D3DTextureObjects* objects,
                         const GpuTexture2DDesc& desc, const TextureSourcePixels& p) {
  const GpuFormat format = desc.format;
  const uint32_t rowFactor = RowFactor(format);
  uint32_t rowPitch = 0;
  uint64_t depthPitch = 0;
  LevelPitches(format, rowFactor, desc.width, desc.height, &rowPitch, &depthPitch);
  // A source too short for level 0 uploads nothing: the texture exists, but its content is left
  // unset instead of being read past the end.
  if (depthPitch > p.bytes) return;
  GpuBox box;
  box.right = desc.width;
  box.bottom = desc.height;
  device->UpdateSubresource(objects->texture, 0, &box, p.src, rowPitch, uint32_t(depthPitch));
  if (desc.mipLevels > 1 && (t->flags & kGPUTex_StoredChain) != 0) {
    // Each stored level follows the previous one; a chain cut short by
    // the end of the blob stops there. Level sizes halve as the device's do.
    uint64_t at = depthPitch;
    uint32_t w = desc.width, h = desc.height;
    for (uint32_t level = 1; level < desc.mipLevels; ++level) {
      w = std::max(w / 2, 1u);
      h = std::max(h / 2, 1u);
      uint64_t levelBytes = 0;
      LevelPitches(format, rowFactor, w, h, &rowPitch, &levelBytes);
      // `at` never exceeds p.bytes, so the subtraction cannot wrap. A BC1 chain from 8 x 8 has
      // levels of 32, 8 and 8 bytes at offsets 0, 32 and 40; with a 44-byte source the third is
      // skipped.
      if (levelBytes > p.bytes - at) break;
      GpuBox levelBox;
      levelBox.right = w;
      levelBox.bottom = h;
      device->UpdateSubresource(objects->texture, level, &levelBox, p.src + at, rowPitch, uint32_t(levelBytes));
      objects->flags |= kD3DObj_MipsUploaded;
      at += levelBytes;
    }
  } else if (desc.mipLevels > 1 && (objects->flags & kD3DObj_RGBA8Data) != 0) {
    GenerateMips(device, objects->texture, p.src, desc.width, desc.height, desc.mipLevels);
    objects->flags |= kD3DObj_MipsUploaded;
  }
}

// 11. Views: one to sample the texture and, for a target, one to draw into
// it (into the multisampled target where there is one).
void CreateColourViews(GpuDevice* device, D3DTextureObjects* objects, GpuFormat format, bool isTarget) {
  if (objects->texture) {
    GpuShaderResourceViewDesc srv;
    srv.format = format;
    srv.dimension = kGpuViewTexture2D;
    GR_TEX_CHECK(device->CreateShaderResourceView(objects->texture, &srv, &objects->shaderView),
                 "GR_D3D_Device->CreateShaderResourceView");
  }
  if (!isTarget) return;
  GpuRenderTargetViewDesc rtv;
  rtv.format = format;
  // A multisampled target takes the drawing view, while the shader view above stays on the
  // single-sampled texture that receives the resolve.
  if (objects->multisampled) {
    rtv.dimension = kGpuViewTexture2DMS;
    GR_TEX_CHECK(device->CreateRenderTargetView(objects->multisampled, &rtv, &objects->targetView),
                 "GR_D3D_Device->CreateRenderTargetView");
  } else if (objects->texture) {
    rtv.dimension = kGpuViewTexture2D;
    GR_TEX_CHECK(device->CreateRenderTargetView(objects->texture, &rtv, &objects->targetView),
                 "GR_D3D_Device->CreateRenderTargetView");
  }
}

// 6, 8-11. A colour texture: the multisampled target where it applies, the
// main texture, its pixels and its views.
void CreateColourObjects(GpuDevice* device, GPUTexture* t, D3DTextureObjects* objects, GpuTexture2DDesc desc,
                         const TextureSourcePixels& p, bool isTarget, int32_t samples) {
  const GpuFormat format = desc.format;
  if (isTarget) CreateMultisampledTarget(device, t, objects, &desc, format, samples);
  // 8. The main texture.
  GR_TEX_CHECK(device->CreateTexture2D(desc, nullptr, &objects->texture), "GR_D3D_Device->CreateTexture2D");
  if (objects->texture && p.src != nullptr) UploadTextureLevels(device, t, objects, desc, p);
  // Kept for later use: the resolve in PrepareD3DTexture takes its format from here.
  objects->desc = desc;
  CreateColourViews(device, objects, format, isTarget);
}

}  // namespace

// Builds fresh device objects and attaches them to the record. It does not release existing ones,
// so the caller has to call ReleaseD3DTextureObjects first, as PrepareD3DTexture does.
void SetupD3DTexture(GPUTexture* t, int32_t mipMode, const uint8_t* pixels, int32_t width, int32_t height) {
  GpuDevice* device = GR_Device();
  if (t == nullptr || device == nullptr) return;
  t->flags &= ~kGPUTex_HasMips;  // describes the device texture about to be made
  // Having neither an image nor CPU pixels is the mark of a render target; GR_Texture_Create
  // leaves both out for one. Depth buffers match too but take their own branch below.
  const bool isTarget = t->image == nullptr && t->cpuPixels == nullptr;
  const bool isDepth = (t->flags & kGPUTex_Depth) != 0;
  TextureSourcePixels source = FindSourcePixels(t, pixels, width, height);
  if (ExceedsDeviceSize(t, source)) {
    // Decoded pixels are owned by this call, so this early exit has to hand them back as well.
    source.ReleaseDecoded();
    return;
  }
  auto* objects = new D3DTextureObjects;
  const GpuTexture2DDesc desc = DescribeDeviceTexture(t, objects, source, GR_Texture_Format(t->kind), mipMode);
  const int32_t samples = GR_Display().antialias;
  if (isDepth) {
    CreateDepthObjects(device, t, objects, desc, samples);
  } else {
    CreateColourObjects(device, t, objects, desc, source, isTarget, samples);
  }

  // 12. Bookkeeping.
  objects->generation = device->Generation();
  // Attached before the bookkeeping, so the group hook already sees the record with its device
  // objects.
  t->objects = objects;
  source.ReleaseDecoded();
  // The flag pairs this report with the one in ReleaseD3DTextureObjects: one "unpacked" for each
  // "flushed", with the group state updated at both ends.
  if ((t->flags & kGPUTex_Counted) == 0) {
    t->flags |= kGPUTex_Counted;
    if (g_debugLevel != 0) LogTextureLine(t, "unpacked");
    UpdateGroupState(t);
  }
}

// Brings the device texture in line with the record and the mip mode just before use. Remaking
// costs a full decode and upload, so it happens only when the objects are absent, belong to an
// older device or have the wrong mip levels.
void PrepareD3DTexture(GPUTexture* t, bool resolve, int32_t mipMode, const uint8_t* pixels, int32_t width,
                       int32_t height) {
  GpuDevice* device = GR_Device();
  if (t == nullptr || device == nullptr) return;
  const uint32_t f = t->flags;
  const bool hasMips = (f & kGPUTex_HasMips) != 0;
  const bool marked = (f & kGPUTex_MipMarked) != 0;
  bool remake = t->objects == nullptr || t->objects->generation != device->Generation();
  if (mipMode == 0) remake = remake || hasMips;
  // In mode 1 a texture without mips is remade only if its MipMode1 flag asks for it; otherwise
  // the existing single level goes on being used.
  if (mipMode == 1) remake = remake || (!hasMips && (f & kGPUTex_MipMode1) != 0);
  // Mode 2 wants mips exactly on marked textures. A stored chain is exempt from losing them, since
  // a rebuild would bring the same levels back.
  if (mipMode == 2) remake = remake || (marked && !hasMips) || (hasMips && !marked && (f & kGPUTex_StoredChain) == 0);
  if (remake) {
    // Must come first: SetupD3DTexture overwrites the objects pointer, and the old handles would
    // leak.
    ReleaseD3DTextureObjects(t);
    SetupD3DTexture(t, mipMode, pixels, width, height);
  }
  D3DTextureObjects* o = t->objects;
  // Both flags are required: the target must be multisampled and have drawing that has not yet
  // reached the texture shaders sample.
  if (resolve && o != nullptr &&
      (o->flags & (kD3DObj_NeedsResolve | kD3DObj_Multisampled)) == (kD3DObj_NeedsResolve | kD3DObj_Multisampled)) {
    if (o->texture && o->multisampled) device->ResolveSubresource(o->texture, 0, o->multisampled, 0, o->desc.format);
    o->flags &= ~kD3DObj_NeedsResolve;
  }
}

void GR_Texture_Prefetch(GPUTexture* texture) {
  // The mip mode is read from stage 0, so what gets built depends on the sampler state at the time
  // of the call.
  PrepareD3DTexture(texture, true, GR_RenderStates().GetSamplerState(0, kSS_MipEnable), nullptr, 0, 0);
}

// The pixels are used only if the device texture has to be remade and the record has an image; an
// up-to-date texture keeps its present content.
void GR_Texture_UploadPixels(GPUTexture* texture, const uint8_t* pixels, int32_t width, int32_t height) {
  if (texture == nullptr || pixels == nullptr) return;
  PrepareD3DTexture(texture, true, GR_RenderStates().GetSamplerState(0, kSS_MipEnable), pixels, width, height);
}

bool Graphics_CopySurface(GPUTexture* t, int32_t sw, int32_t sh, const void* pixels, uint32_t byteSize, uint32_t kind) {
  if (t == nullptr) return false;
  // An empty source or destination is a success with nothing to do, decided before the kind or the
  // data are checked.
  if (t->height == 0 || t->width == 0 || sw == 0 || sh == 0) return true;
  if (kind != t->kind) {
    Platform_ConsoleWrite(PlatformConsole::Debug,
                          "Graphics::CopySurface - source buffer does not match format of destination texture\n");
    return false;
  }
  const uint64_t b = uint64_t(GR_Texture_BytesPerPixel(kind));
  // Only rows that fit are required of the source: 100 rows going into a texture 64 high need data
  // for 64. Each row is counted at full source width, even where columns are cropped.
  const int32_t n = std::min(t->height, sh);
  if (sw < 0 || sh < 0 || pixels == nullptr || byteSize < b * uint64_t(n) * uint64_t(sw)) {
    Platform_ConsoleWrite(PlatformConsole::Debug,
                          "Graphics::CopySurface - source buffer does not have enough data "
                          "for specified width/height\n");
    return false;
  }
  // A render target keeps no CPU copy: there is nothing to copy into.
  if (t->cpuCopy == nullptr) return false;
  const size_t rowPitch = size_t(t->width) * b;
  const size_t srcPitch = size_t(sw) * b;
  const int32_t cols = std::min(t->width, sw);
  const auto* in = static_cast<const uint8_t*>(pixels);
  uint8_t* out = t->cpuCopy;
  for (int32_t r = 0; r < n; ++r) {
    std::memcpy(out + size_t(r) * rowPitch, in + size_t(r) * srcPitch, size_t(cols) * b);
    // A one-pixel border keeps bilinear sampling at the image edge off undefined texels.
    if (sw < t->width)
      std::memcpy(out + size_t(r) * rowPitch + size_t(sw) * b, out + size_t(r) * rowPitch + size_t(sw - 1) * b, b);
  }
  // The same border below the image, and then its corner: in the 3 x 3 example row 3 repeats row
  // 2, and pixel (3, 3) repeats (2, 2).
  if (sh < t->height) {
    std::memcpy(out + size_t(sh) * rowPitch, out + size_t(sh - 1) * rowPitch, size_t(cols) * b);
    if (sw < t->width)
      std::memcpy(out + size_t(sh) * rowPitch + size_t(sw) * b, out + size_t(sh - 1) * rowPitch + size_t(sw - 1) * b,
                  b);
  }
  // Live textures get the whole CPU copy at once, in level 0. Compressed kinds are left out
  // because this pitch counts pixels, not blocks. Without live objects the next SetupD3DTexture
  // uploads the copy anyway.
  if (GR_Texture_HasLiveObjects(t) && t->objects->texture && !GR_Texture_IsCompressedKind(t->kind)) {
    GR_Device()->UpdateSubresource(t->objects->texture, 0, nullptr, t->cpuCopy, uint32_t(rowPitch),
                                   uint32_t(rowPitch * size_t(t->height)));
  }
  return true;
}

bool GR_Texture_UpdateRegion(GPUTexture* t, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (t == nullptr || t->cpuCopy == nullptr) return false;
  // Success without an upload: the device texture will be built from the complete CPU copy when it
  // is next needed.
  if (!GR_Texture_HasLiveObjects(t) || !t->objects->texture) return true;
  const int32_t left = std::max(x, 0), top = std::max(y, 0);
  // Summed in 64 bits so that a large x plus width cannot overflow before clamping. An x of -4
  // with width 10 updates columns 0 to 5.
  const int32_t right = int32_t(std::min<int64_t>(int64_t(x) + width, t->width));
  const int32_t bottom = int32_t(std::min<int64_t>(int64_t(y) + height, t->height));
  if (right <= left || bottom <= top) return true;
  const size_t b = size_t(GR_Texture_BytesPerPixel(t->kind));
  const size_t rowBytes = size_t(right - left) * b;
  // The region's rows lie a full texture width apart in the CPU copy, so they are packed together
  // to match the row pitch given to the device.
  std::vector<uint8_t> block(rowBytes * size_t(bottom - top));
  for (int32_t r = top; r < bottom; ++r) {
    std::memcpy(block.data() + size_t(r - top) * rowBytes,
                t->cpuCopy + (size_t(r) * size_t(t->width) + size_t(left)) * b, rowBytes);
  }
  GpuBox box;
  box.left = uint32_t(left);
  box.top = uint32_t(top);
  box.right = uint32_t(right);
  box.bottom = uint32_t(bottom);
  GR_Device()->UpdateSubresource(t->objects->texture, 0, &box, block.data(), uint32_t(rowBytes),
                                 uint32_t(block.size()));
  return true;
}

void ReleaseD3DTextureObjects(GPUTexture* t) {
  if (t == nullptr || t->objects == nullptr) return;
  if ((t->flags & kGPUTex_Counted) != 0) {
    // Cleared before the group hook runs, so the hook finds the texture no longer counted.
    t->flags &= ~kGPUTex_Counted;
    if (g_debugLevel != 0) LogTextureLine(t, "flushed");
    UpdateGroupState(t);
  }
  D3DTextureObjects* o = t->objects;
  t->objects = nullptr;
  // Handles of an older device died with it.
  if (GpuDevice* device = GR_Device(); device != nullptr && o->generation == device->Generation()) {
    if (o->targetView) device->Release(o->targetView);
    if (o->shaderView) device->Release(o->shaderView);
    if (o->texture) device->Release(o->texture);
    if (o->depthView) device->Release(o->depthView);
    if (o->multisampled) device->Release(o->multisampled);
  }
  // The bookkeeping struct is freed in both cases, even when its handles belonged to an older
  // device and were not released.
  delete o;
}

// Drops the device side only: the record, its CPU pixels and its image stay, so PrepareD3DTexture
// can build the texture again. A render target has no such source and loses its content.
void FlushD3DTexture(GPUTexture* t) {
  if (t == nullptr) return;
  // The batcher and the render target state let go of the texture first, while its handles still
  // exist.
  VertexBuilder_ForgetTexture(t);
  GR_ForgetRenderTarget(t);
  ReleaseD3DTextureObjects(t);
}

void FreeD3DTexture(GPUTexture* t) {
  if (t == nullptr) return;
  GR_RenderStates().ForgetTexture(t);
  VertexBuilder_ForgetTexture(t);
  // A texture that is still a colour target is refused and the record stays alive, so the caller
  // must not treat it as freed. The screen texture is exempt.
  if (t != GR_ScreenTexture() && GR_IsColourTarget(t)) {
    Error_RaiseText("Cannot free this surface - call surface_reset_target before calling surface_free\n");
    return;
  }
  GR_ForgetRenderTarget(t);
  for (int32_t stage = 0; stage < kGR_TextureStages; ++stage) {
    // Clears each stage that still holds the texture, so no binding points at the record once it
    // is deleted.
    if (GR_StageTexture(stage) == t) GR_BindTextureStage(stage, nullptr, true);
  }
  ReleaseD3DTextureObjects(t);
  // The record owns its image only when the blob was allocated separately. Pointers into the
  // loaded game data or an image block belong to those and must not be freed one by one.
  if (t->image != nullptr && !GameData_PointerInImage(t->image) && !ImageBlock_Contains(t->image)) {
    MemoryManager_Free(const_cast<uint8_t*>(t->image));
  }
  MemoryManager_Free(t->cpuCopy);
  GR_Textures_DefaultFreed(t);
  // Has to come before the delete, or the global list would keep a pointer to freed memory.
  Unlink(t);
  delete t;
}
