// Read-back and write-back of texture pixels. Each operation flushes the
// vertex batch first (pending drawing must reach the texture) and makes its
// own staging texture: this is for occasional saving and grabbing, not for
// every frame, so nothing is cached between calls.
#include "engine/graphics/TextureReadback.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/Display.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/value/MemoryManager.h"

namespace {

// Copies texels between device textures and plain memory. A read gets current device objects from
// ReadyObjects, copies into a staging texture, maps it, copies row by row into a new block, then
// unmaps and releases. Colour writes go straight to the texture with UpdateSubresource, while
// depth writes make a round trip through staging to preserve the other bits. The flush comes
// before any copy, and the flush hook may be unset.
void ReadbackFlush() {
  if (GR_Hooks.flushBatch) GR_Hooks.flushBatch();
}

// A staging copy of the texture's format and the given size.
GpuTexture2D MakeStaging(GpuDevice* device, uint32_t width, uint32_t height, GpuFormat format, uint32_t access,
                         int line) {
  GpuTexture2DDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.usage = kGpuUsageStaging;
  desc.cpuAccessFlags = access;
  GpuTexture2D staging;
  // The line number comes from the caller, so a reported failure points at the operation that
  // wanted the staging texture. Callers still test the returned handle themselves.
  GR_CheckHResult(device->CreateTexture2D(desc, nullptr, &staging), "GR_D3D_Device->CreateTexture2D", __FILE__, line);
  return staging;
}

// Device objects current (a multisampled target resolved); null when the
// texture cannot have any.
D3DTextureObjects* ReadyObjects(GPUTexture* texture) {
  if (texture == nullptr || GR_Device() == nullptr) return nullptr;
  PrepareD3DTexture(texture, true, -1, nullptr, 0, 0);
  // The objects pointer is read only after PrepareD3DTexture has run, so callers receive it as the
  // preparation left it.
  if (!GR_Texture_HasLiveObjects(texture) || !texture->objects->texture) return nullptr;
  return texture->objects;
}

}  // namespace

GR_ClippedRect GR_ClipRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t textureWidth,
                           int32_t textureHeight) {
  // 64-bit sums: script rectangles may hold any int32.
  GR_ClippedRect r;
  // Moving a negative x up to 0 has to shorten the width by the same amount. For x -3, width 10
  // and a texture 5 wide, left is 0 and the width is min(7, 5) = 5.
  r.left = std::max(x, 0);
  r.top = std::max(y, 0);
  // A rectangle wholly to the right gives a negative width, which Empty() reports: x 20 and width
  // 10 on a texture 16 wide give min(10, -4) = -4. Clamping before the cast keeps extreme sums
  // from wrapping round to a positive size.
  r.width = int32_t(std::clamp<int64_t>(
      std::min<int64_t>(int64_t(width) + std::min(x, 0), int64_t(textureWidth) - r.left), INT32_MIN, INT32_MAX));
  r.height = int32_t(std::clamp<int64_t>(
      std::min<int64_t>(int64_t(height) + std::min(y, 0), int64_t(textureHeight) - r.top), INT32_MIN, INT32_MAX));
  return r;
}

// The returned block has the size of the request, not of the clipped part, so the caller can index
// it with its own width. Clipped texels are placed at the offset they have within the request.
uint8_t* GR_Texture_ReadPixelsEx(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t* /*unused1*/, int32_t* /*unused2*/) {
  ReadbackFlush();
  if (texture == nullptr || width <= 0 || height <= 0) return nullptr;
  const GR_ClippedRect clip = GR_ClipRect(x, y, width, height, texture->width, texture->height);
  if (clip.Empty()) return nullptr;
  D3DTextureObjects* objects = ReadyObjects(texture);
  if (objects == nullptr) return nullptr;
  GpuDevice* device = GR_Device();
  const int64_t bpp = GR_Texture_BytesPerPixel(texture->kind);
  // The product is formed in 64 bits because two large int32 sizes overflow 32. A 100 x 50 request
  // at 4 bytes a texel needs 20000 bytes; a kind with 0 bytes a texel is refused as well.
  const int64_t bytes = int64_t(width) * height * bpp;
  // The block is the caller's size; a request no allocation can hold is refused.
  if (bytes <= 0 || bytes > int64_t(INT32_MAX)) return nullptr;

  // Staging has the requested size, which the clipped region can never exceed, and that region is
  // copied to its top left corner.
  GpuTexture2D staging =
      MakeStaging(device, uint32_t(width), uint32_t(height), objects->desc.format, kGpuCpuAccessRead, __LINE__);
  if (!staging) return nullptr;
  GpuBox box;
  box.left = uint32_t(clip.left);
  box.top = uint32_t(clip.top);
  // Right and bottom are exclusive edges, one past the last texel copied.
  box.right = uint32_t(clip.left + clip.width);
  box.bottom = uint32_t(clip.top + clip.height);
  device->CopySubresourceRegion(staging, 0, 0, 0, 0, objects->texture, 0, &box);
  GpuMappedSubresource mapped;
  const int32_t result = device->Map(staging, 0, kGpuMapRead, 0, &mapped);
  GR_CheckHResult(result, "GR_D3D_Context->Map", __FILE__, __LINE__);
  uint8_t* block = nullptr;
  // The block is allocated only once the map has succeeded, so a failed map returns null with
  // nothing to free.
  if (!Gpu_Failed(result) && mapped.data != nullptr) {
    block = static_cast<uint8_t*>(MemoryManager_AllocateArray(size_t(bytes), 1));
    const int64_t rowBytes = clip.width * bpp;
    const int64_t pitch = int64_t(width) * bpp;
    // These skip the part of the request left of and above the texture. For x -2, y -1, width 4
    // and 4 bytes a texel, the first texel lands at 1 * 16 + 2 * 4 = byte 24.
    const int64_t column = -std::min(x, 0);
    const int64_t firstRow = -std::min(y, 0);
    for (int32_t row = 0; row < clip.height; ++row) {
      // Rows are copied one at a time because the mapped row pitch may be larger than a row's
      // bytes, and the block has its own pitch. Texels outside the clip are left as allocated.
      std::memcpy(block + (firstRow + row) * pitch + column * bpp,
                  static_cast<const uint8_t*>(mapped.data) + int64_t(row) * mapped.rowPitch, size_t(rowBytes));
    }
    device->Unmap(staging, 0);
  }
  device->Release(staging);
  return block;
}

uint8_t* GR_Texture_ReadPixels(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height) {
  return GR_Texture_ReadPixelsEx(texture, x, y, width, height, nullptr, nullptr);
}

uint8_t* GR_Screen_ReadPixels(const int32_t* x, const int32_t* y, const int32_t* width, const int32_t* height,
                              uint32_t* kind) {
  ReadbackFlush();
  GPUTexture* screen = GR_ScreenTexture();
  if (screen == nullptr) return nullptr;
  // The kind is stored before the read, so it is set even when the read then returns null.
  if (kind != nullptr) *kind = screen->kind;
  return GR_Texture_ReadPixels(screen, *x, *y, *width, *height);
}

bool GR_ReadCurrentTarget(int32_t x, int32_t y, int32_t width, int32_t height, int32_t, int32_t,
                          GpuFormat requested, std::vector<uint8_t>* pixels, GpuFormat* delivered) {
  ReadbackFlush();
  GPUTexture* target = GR_RenderTarget(GR_RenderTargetLevel(), 0);
  if (target == nullptr) target = GR_ScreenTexture();
  if (target == nullptr || pixels == nullptr || delivered == nullptr) return false;
  uint8_t* block = GR_Texture_ReadPixels(target, x, y, width, height);
  if (block == nullptr) return false;
  // A non-null block proves that width and height are positive, so these casts cannot turn a
  // negative size into a huge one.
  const size_t bytes = size_t(width) * size_t(height) * size_t(GR_Texture_BytesPerPixel(target->kind));
  // The vector takes its own copy, so the block can be freed at once. The vector and delivered
  // stay untouched on the paths that return false.
  pixels->assign(block, block + bytes);
  MemoryManager_Free(block);
  GpuFormat format = GR_Texture_Format(target->kind);
  const bool swap = (format == kGpuFormatB8G8R8A8Unorm && requested == kGpuFormatR8G8B8A8Unorm) ||
                    (format == kGpuFormatR8G8B8A8Unorm && requested == kGpuFormatB8G8R8A8Unorm);
  if (swap) {
    // RGBA and BGRA differ only in bytes 0 and 2 of each texel: 10, 20, 30, 255 becomes 30, 20,
    // 10, 255. For other format pairs the bytes stay as read, so the caller must look at
    // delivered.
    for (size_t i = 0; i + 3 < pixels->size(); i += 4) std::swap((*pixels)[i], (*pixels)[i + 2]);
    format = requested;
  }
  *delivered = format;
  return true;
}

float* GR_Texture_ReadDepth(GPUTexture* depth) {
  if (depth == nullptr || depth->sampleCount > 1) return nullptr;
  ReadbackFlush();
  D3DTextureObjects* objects = ReadyObjects(depth);
  if (objects == nullptr || depth->width <= 0 || depth->height <= 0) return nullptr;
  GpuDevice* device = GR_Device();
  GpuTexture2D staging = MakeStaging(device, uint32_t(depth->width), uint32_t(depth->height), kGpuFormatR24G8Typeless,
                                     kGpuCpuAccessRead, __LINE__);
  if (!staging) return nullptr;
  // CopyResource copies whole resources and needs equal dimensions and compatible formats, which
  // is why staging has the depth texture's full size and no box is used.
  device->CopyResource(staging, objects->texture);
  GpuMappedSubresource mapped;
  const int32_t result = device->Map(staging, 0, kGpuMapRead, 0, &mapped);
  GR_CheckHResult(result, "GR_D3D_Context->Map", __FILE__, __LINE__);
  float* values = nullptr;
  if (!Gpu_Failed(result) && mapped.data != nullptr) {
    values = static_cast<float*>(MemoryManager_AllocateArray(size_t(depth->width) * size_t(depth->height), 4));
    for (int32_t row = 0; row < depth->height; ++row) {
      const uint8_t* source = static_cast<const uint8_t*>(mapped.data) + size_t(row) * mapped.rowPitch;
      for (int32_t column = 0; column < depth->width; ++column) {
        uint32_t texel;
        std::memcpy(&texel, source + size_t(column) * 4, 4);
        // Depth is in the low 24 bits and stencil in the top 8, so the mask drops the stencil.
        // Dividing by 2^24 - 1 maps 0xFFFFFF to exactly 1.0.
        values[size_t(row) * size_t(depth->width) + size_t(column)] = float((texel & 0xFFFFFFu) / 16777215.0);
      }
    }
    device->Unmap(staging, 0);
  }
  device->Release(staging);
  return values;
}

// The values must hold a full width x height floats, row after row without padding, because the
// loop reads one for every texel of the texture.
bool GR_Texture_WriteDepth(const float* values, GPUTexture* depth) {
  GpuDevice* device = GR_Device();
  if (values == nullptr || depth == nullptr || device == nullptr) return false;
  if (device->FeatureLevel() < kGpuLevel10_1 || depth->sampleCount > 1) return false;
  ReadbackFlush();
  D3DTextureObjects* objects = ReadyObjects(depth);
  if (objects == nullptr || depth->width <= 0 || depth->height <= 0) return false;
  GpuTexture2D staging = MakeStaging(device, uint32_t(depth->width), uint32_t(depth->height), kGpuFormatR24G8Typeless,
                                     kGpuCpuAccessRead | kGpuCpuAccessWrite, __LINE__);
  if (!staging) return false;
  // The staging texture starts undefined: copying the texture in first keeps
  // the stencil byte of every texel as it was.
  device->CopyResource(staging, objects->texture);
  GpuMappedSubresource mapped;
  // Mapped for reading as well as writing, since each texel's stencil byte is read back and merged
  // with the new depth.
  const int32_t result = device->Map(staging, 0, kGpuMapReadWrite, 0, &mapped);
  GR_CheckHResult(result, "GR_D3D_Context->Map", __FILE__, __LINE__);
  const bool written = !Gpu_Failed(result) && mapped.data != nullptr;
  if (written) {
    for (int32_t row = 0; row < depth->height; ++row) {
      uint8_t* target = static_cast<uint8_t*>(mapped.data) + size_t(row) * mapped.rowPitch;
      for (int32_t column = 0; column < depth->width; ++column) {
        float v = values[size_t(row) * size_t(depth->width) + size_t(column)];
        v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // a NaN clamps to 0 too
        uint32_t texel;
        std::memcpy(&texel, target + size_t(column) * 4, 4);
        // The fraction is cut off, not rounded: 0.5 gives 8388607, so a texel with stencil 0xAB
        // becomes 0xAB7FFFFF. A value of 1 gives exactly 0xFFFFFF and cannot spill into the
        // stencil bits.
        texel = (texel & 0xFF000000u) | (uint32_t(v * 16777215.0f) & 0xFFFFFFu);
        std::memcpy(target + size_t(column) * 4, &texel, 4);
      }
    }
    // Staging must be unmapped before the device may copy from it. If the map failed the texture
    // is left alone and the result is false.
    device->Unmap(staging, 0);
    device->CopyResource(objects->texture, staging);
  }
  device->Release(staging);
  return written;
}

void GR_Texture_WritePixels(const void* pixels, GPUTexture* texture, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
  ReadbackFlush();
  if (pixels == nullptr || texture == nullptr || width <= 0 || height <= 0) return;
  const GR_ClippedRect clip = GR_ClipRect(x, y, width, height, texture->width, texture->height);
  if (clip.Empty()) return;
  D3DTextureObjects* objects = ReadyObjects(texture);
  if (objects == nullptr) return;
  GpuDevice* device = GR_Device();
  const int64_t bpp = GR_Texture_BytesPerPixel(texture->kind);
  const int64_t pitch = int64_t(width) * bpp;
  // When clipping changed nothing, one upload covers the whole rectangle.
  if (clip.left == x && clip.top == y && clip.width == width && clip.height == height) {
    const GpuBox box{uint32_t(x), uint32_t(y), 0, uint32_t(x + width), uint32_t(y + height), 1};
    device->UpdateSubresource(objects->texture, 0, &box, pixels, uint32_t(pitch), 0);
    return;
  }
  const uint8_t* source = static_cast<const uint8_t*>(pixels);
  // Source offsets are measured from the caller's unclipped corner. With y -2 the first row
  // written is t = 0, which comes from source row 2, and a negative x skips that many texels in
  // each row.
  const int64_t column = -std::min(x, 0);
  for (int32_t t = clip.top; t < clip.top + clip.height; ++t) {
    const GpuBox box{uint32_t(clip.left), uint32_t(t), 0, uint32_t(clip.left + clip.width), uint32_t(t + 1), 1};
    device->UpdateSubresource(objects->texture, 0, &box, source + (int64_t(t) - y) * pitch + column * bpp,
                              uint32_t(pitch), 0);
  }
}

bool GR_IsSurfaceFormatSupported(uint32_t kind) {
  GpuDevice* device = GR_Device();
  // Without a valid device there is nothing to ask, so a fixed set of kinds answers instead.
  if (device == nullptr || !GR_Display().graphicsValid) {
    switch (kind) {
      case 6:
      case 9:
      case 10:
      case 12:
      case 13:
      case 14:
      case 15:
        return true;
      default:
        return false;
    }
  }
  uint32_t support = 0;
  if (Gpu_Failed(device->CheckFormatSupport(GR_Texture_Format(kind), &support))) return false;
  constexpr uint32_t kNeeded =
      kGpuSupportTexture2D | kGpuSupportShaderSample | kGpuSupportRenderTarget | kGpuSupportBlendable;
  // Comparing with the full mask demands all four abilities; a format that can be sampled and
  // rendered to but not blended is unsupported.
  return (support & kNeeded) == kNeeded;
}
