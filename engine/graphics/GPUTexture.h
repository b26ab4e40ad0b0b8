// GPU textures: one GPUTexture record per image the engine samples or renders
// into, all chained into one list, newest first. A record is cheap (sizes,
// format kind, the still-encoded image or a CPU copy); its device objects are
// made lazily by SetupD3DTexture and may be dropped at any time, because the
// record always keeps what is needed to make them again. Objects of an older
// device generation are stale: they are dropped without touching the device
// that made them (it no longer exists) and made again on next use.
// The eight texture stages, the render-target stack and the two default
// textures (white, screen) live here too, since freeing a texture must
// unhook it from all of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/gpu/GpuDevice.h"

// ---- record flags ---------------------------------------------------------------
constexpr uint32_t kGPUTex_NoScale = 0x2;
constexpr uint32_t kGPUTex_MipMarked = 0x10;
constexpr uint32_t kGPUTex_HasMips = 0x20;
constexpr uint32_t kGPUTex_MipMode1 = 0x40;
constexpr uint32_t kGPUTex_Counted = 0x80;
constexpr uint32_t kGPUTex_Keep = 0x100;
constexpr uint32_t kGPUTex_Depth = 0x200;
constexpr uint32_t kGPUTex_StoredChain = 0x400;

// ---- creation flags of GR_Texture_Create -------------------------------------------
constexpr uint32_t kGPUTexCreate_RenderTarget = 0x2;
constexpr uint32_t kGPUTexCreate_Depth = 0x4;
constexpr uint32_t kGPUTexCreate_Mips = 0x20;
constexpr uint32_t kGPUTexCreate_Keep = 0x40;

// ---- device-object flags ------------------------------------------------------------
constexpr uint32_t kD3DObj_NeedsResolve = 0x1;
constexpr uint32_t kD3DObj_Multisampled = 0x2;
constexpr uint32_t kD3DObj_RGBA8Data = 0x4;
constexpr uint32_t kD3DObj_MipsUploaded = 0x8;

// Format kinds (the surface-format codes).
constexpr uint32_t kGPUKind_RGBA8 = 6;
constexpr uint32_t kGPUKind_Depth = 8;
constexpr uint32_t kGPUKind_RGBA4 = 11;

struct D3DTextureObjects {
  GpuTexture2DDesc desc;
  GpuTexture2D texture;
  GpuShaderResourceView shaderView;
  GpuTexture2D multisampled;
  GpuRenderTargetView targetView;
  GpuDepthStencilView depthView;
  uint32_t generation = 0;
  uint32_t flags = 0;
};

struct GPUTexture {
  uint32_t kind = kGPUKind_RGBA8;
  int32_t width = 0;
  int32_t height = 0;
  int32_t mipCount = 0;
  int32_t textureId = -1;
  int32_t sampleCount = 1;
  uint32_t flags = 0;
  D3DTextureObjects* objects = nullptr;
  uint32_t reserved[2] = {};
  uint8_t* cpuCopy = nullptr;      // owned
  uint8_t* cpuPixels = nullptr;    // what is uploaded when there is no image
  const uint8_t* image = nullptr;  // encoded image, decoded on demand
  uint32_t imageSize = 0;
  GPUTexture* next = nullptr;
};

// What creation reports to the caller (callers read width and height).
struct GPUTextureInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t mipCount = 0;
  int32_t kind = 0;
  int32_t kindCopy = 0;
  int32_t unused = -1;
};

// Blob kinds the image decoders of the sprite area know.
enum class GR_ImageKind { Unknown, Raw, QIOF, PNG, GIF, JPEG, DDS };

// The decoders and the texture table sit above graphics; they reach the
// texture code through these hooks (filled by Sprite_Register). Every entry
// may be null: no size reader fails the read, no decoder gives no pixels.
struct GR_TextureHooks {
  // Image size from the header of a GIF, PNG or JPEG blob.
  bool (*readSize)(GR_ImageKind kind, const uint8_t* blob, size_t size, int32_t* width, int32_t* height);
  // DDS header: size, stored mip levels and the format kind.
  bool (*readDDSHeader)(const uint8_t* blob, size_t size, int32_t* width, int32_t* height, int32_t* mipCount,
                        int32_t* kind);
  // Decoded pixels (and their byte count) of a QIOF, PNG, GIF, JPEG or DDS
  // blob, null on failure; release with releaseDecoded.
  uint8_t* (*decode)(GR_ImageKind kind, const uint8_t* blob, size_t size, bool mayScale, int32_t* width,
                     int32_t* height, size_t* bytes);
  void (*releaseDecoded)(GR_ImageKind kind, uint8_t* pixels);
  // The texture table: the group of a texture id recomputes its loaded
  // state; the name of the group listing the id (null: none).
  void (*updateGroupState)(int32_t textureId);
  const char* (*groupNameOfTexture)(int32_t textureId);
};
extern GR_TextureHooks GR_TexHooks;

// ---- globals --------------------------------------------------------------------------
GPUTexture* GR_Texture_List();
int32_t GR_MaxTextureSize();
// By the device's feature level, after device creation.
void GR_UpdateMaxTextureSize();
// Back to the size before the device (2,048).
void GR_ResetMaxTextureSize();
// The texture debug level (texture_debug_messages).
int32_t GR_TextureDebugLevel();
void GR_SetTextureDebugLevel(int32_t level);

// Bytes per pixel of a format kind (1 for the block-compressed kinds) and its
// device format.
int32_t GR_Texture_BytesPerPixel(uint32_t kind);
GpuFormat GR_Texture_Format(uint32_t kind);
bool GR_Texture_IsCompressedKind(uint32_t kind);
GR_ImageKind GR_Image_KindOf(const uint8_t* blob, size_t size);

// ---- creation -----------------------------------------------------------------------
GPUTexture* GR_Texture_Create(int32_t width, int32_t height, int32_t mipCount, uint32_t createFlags, uint32_t kind);
GPUTexture* GR_Texture_CreateFromPixels(const void* pixels, uint32_t byteSize, int32_t width, int32_t height,
                                        GPUTextureInfo* info, uint32_t kind);
// The image is kept, not copied: an image outside the game data and the
// embedded image table is a memory-manager block handed over to the texture.
GPUTexture* GR_Texture_FromImageData(const uint8_t* image, uint32_t size, GPUTextureInfo* info, int32_t ignored,
                                     bool mayScale);

// ---- device objects -------------------------------------------------------------------
void SetupD3DTexture(GPUTexture* texture, int32_t mipMode, const uint8_t* pixels, int32_t width, int32_t height);
void PrepareD3DTexture(GPUTexture* texture, bool resolve, int32_t mipMode, const uint8_t* pixels, int32_t width,
                       int32_t height);
void GR_Texture_Prefetch(GPUTexture* texture);
void GR_Texture_UploadPixels(GPUTexture* texture, const uint8_t* pixels, int32_t width, int32_t height);
bool Graphics_CopySurface(GPUTexture* texture, int32_t sourceWidth, int32_t sourceHeight, const void* pixels,
                          uint32_t byteSize, uint32_t kind);
bool GR_Texture_UpdateRegion(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
void ReleaseD3DTextureObjects(GPUTexture* texture);
void FlushD3DTexture(GPUTexture* texture);
// Raises a script error for a texture that is still a colour target.
void FreeD3DTexture(GPUTexture* texture);
// Device objects current, not stale.
bool GR_Texture_HasLiveObjects(const GPUTexture* texture);

// ---- embedded images ------------------------------------------------------------------
GPUTexture* EmbeddedImage_Load(int32_t n);
int32_t EmbeddedImage_Count();
bool EmbeddedImage_Contains(const void* pointer);

// ---- texture stages and render targets ---------------------------------------------------
constexpr int kGR_TextureStages = 8;
constexpr int kGR_TargetLevels = 9;
constexpr int kGR_ColourTargets = 4;

void GR_SetTexture(int32_t stage, GPUTexture* texture);
void GR_BindTextureStage(int32_t stage, GPUTexture* texture, bool force);
void GR_ResetTextureStages();
GPUTexture* GR_StageTexture(int32_t stage);
bool GR_PushRenderTargets();
bool GR_SetRenderTarget(int32_t slot, GPUTexture* colour, GPUTexture* depth);
bool GR_PopRenderTargets();
void GR_ApplyRenderTargets();
// The current level's colour targets that have a view, packed, and its depth
// view; false when no colour target has a view.
bool GR_CurrentTargets(GR_TargetSet* out);
int32_t GR_RenderTargetLevel();
GPUTexture* GR_RenderTarget(int32_t level, int32_t slot);
GPUTexture* GR_DepthTarget(int32_t level);
// Whether the texture is a colour target of the current level or one below it.
bool GR_IsColourTarget(const GPUTexture* texture);
// Clears the texture from every level of the stack.
void GR_ForgetRenderTarget(const GPUTexture* texture);
uint32_t GR_TextureSwapCount();
void GR_ResetTextureSwapCount();

void GR_Texture_CreateWhite();
void GR_Texture_CreateScreenTexture();
void GR_Textures_CreateDefaults();
void GR_Textures_RecreateScreenTexture();
void GR_Textures_ReleaseDefaults();
// Clears the white or screen texture pointer when that texture is freed.
void GR_Textures_DefaultFreed(const GPUTexture* texture);
GPUTexture* GR_WhiteTexture();
GPUTexture* GR_ScreenTexture();
// Start of frame: stages reset, the screen texture as target of slot 0.
void GR_Textures_BeginFrame();
// Back to the state before start-up (stages, stack, defaults); for tests.
void GR_Textures_ResetForTests();
// Installs the graphics hooks these services fill.
void GR_Textures_InstallHooks();
