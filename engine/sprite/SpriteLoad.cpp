// Sprites loaded while the game runs: sprite_add (decoded now, or when its
// download completes), sprite_replace, and sprite_add_ext, whose bytes are read
// and decoded on workers for the texture load manager to build the sprite.
// Invariants: a slot grown for a load that fails is given back; a sprite is
// only cleared once its new frames have been decoded, so a failed load keeps
// the old frames; the workers touch a request only under the manager's lock,
// found by id, and decode and scan pixels with the lock released; every frame
// rectangle lies inside the decoded image. A decoded image is converted in
// the block the decoder filled, which then holds the frame (or is cut into
// the frames), so a load never holds several copies of the pixels.
#include "engine/sprite/SpriteLoad.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/platform/Console.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/extensions/RunnerInterface.h"
#include "engine/sprite/Bitmap.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/ImageDecodeInternal.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteLoadRequest.h"
#include "engine/sprite/TextureLoadManager.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/MemoryManager.h"

// Loads run by two routes that meet in the same sprite fields. The immediate route reads the
// bytes, decodes them, cuts the strip into bitmaps and derives textures, page entries, box and
// masks before returning; a download ends in the same decoder through its completion callback. The
// other route registers a request with the texture load manager, fills it with file bytes, has a
// worker decode them and scans the result for page entries; SetupFromRequest then turns the
// finished request into a sprite. Ownership of each byte or pixel block passes along with it, so
// every step either hands its block on or frees it.
SpriteLoadHooks SpriteLoad_Hooks{};

namespace {

constexpr uint8_t kRawTextureMagic[4] = {0x13, 0xAB, 0xA1, 0x5C};

bool LoadHasExtension(const char* name, const char* extension) {
  // The name must be longer than the extension, so a file called just ".yys" does not match. The
  // comparison ignores case, so "HERO.JSON" counts as ".json".
  const size_t n = std::strlen(name), e = std::strlen(extension);
  return n > e && strcasecmp(name + n - e, extension) == 0;
}

bool LoadFileFound(const char* name) { return LoadSave_SaveFileExists(name) || LoadSave_FileExists(name); }

// The whole file, from the save area when it is there, else the program folder.
bool LoadReadWhole(const char* name, std::string* out) {
  // The save area is asked first, so a saved file hides a program file of the same name.
  // Sprite_AddExt keeps the same precedence when it tells LoadAsync where to read.
  if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, out);
  return LoadSave_ReadBundleFile(name, out);
}

uint8_t* LoadCopyBlock(const void* bytes, size_t size) {
  // Null stands for "nothing usable", which covers zero bytes and sizes an int32_t cannot hold.
  // Sprite_OnFileRead turns that null into a failed request, so its callers need no check of their
  // own.
  if (bytes == nullptr || size == 0 || size > size_t(INT32_MAX)) return nullptr;
  auto* block = static_cast<uint8_t*>(MemoryManager_AllocateNoClear(size));
  std::memcpy(block, bytes, size);
  return block;
}

// At least one frame, and never more frames than pixel columns.
int32_t LoadFrameCount(int32_t frames, int32_t width) { return std::max(1, std::min(frames, std::max(width, 1))); }

// Queues the image event for outcomes that no download callback will report. The status tells the
// script what went wrong: -1 when a download could not be started, -3 when the file was not found,
// -4 when the load itself could not be set up or failed.
void LoadQueueImageEvent(const char* name, int32_t id, int32_t httpStatus, int32_t status) {
  const auto none = static_cast<const char*>(nullptr);
  const int32_t map = DsMap_CreateWithValues(4, "filename", 0.0, name != nullptr ? name : "", "id", double(id), none,
                                             "http_status", double(httpStatus), none, "status", double(status), none);
  Async_QueueEvent(map, ASYNC_EVENT_IMAGE_LOADED);
}

// Starts the download of sprite_add or sprite_replace; without a client the
// script still hears of the failure through event 60.
void LoadStartDownload(const char* url, int32_t index, int32_t frames, int32_t x, int32_t y, uint8_t flags) {
  auto* record = new SpriteHttpRequest{index, frames, x, y, flags};
  // Once the hook accepts the record it belongs to the download, and Sprite_OnHttpCleanup deletes
  // it. It is deleted below only when there is no hook or the hook refuses.
  if (SpriteLoad_Hooks.httpGet != nullptr &&
      SpriteLoad_Hooks.httpGet(url, &Sprite_OnHttpLoaded, &Sprite_OnHttpCleanup, record)) {
    return;
  }
  delete record;
  LoadQueueImageEvent(url, index, 0, -1);
}

// The request id of a sprite_add_ext download.
struct SpriteExtDownload {
  // The id is carried instead of a pointer because the request may have gone by the time the
  // download ends; the completion looks it up again and stops if it is not found.
  int32_t requestId;
};

void LoadExtDownloadCleanup(HTTP_REQ_CONTEXT* request) {
  // Clearing the pointer after the delete keeps a second cleanup of the same context harmless,
  // since deleting null does nothing.
  delete static_cast<SpriteExtDownload*>(request->userData);
  request->userData = nullptr;
}

// Moves a request to a new state from code that holds only its id. A request that no longer exists
// is ignored, and a negative httpStatus, the default, leaves the stored one as it is. The lock is
// taken here, and the callers in this file call it without holding it.
void LoadMarkRequest(int32_t requestId, int32_t state, int32_t httpStatus = -1) {
  TextureLoadManager* manager = TextureLoadManager::Get();
  if (manager == nullptr) return;
  CCriticalSectionGuard lock(manager->Mutex());
  if (SpriteLoadRequest* r = manager->FindSpriteRequest(requestId)) {
    if (httpStatus >= 0) r->httpStatus = httpStatus;
    r->state.exchange(state);
  }
}

void LoadOnBundleRead(const uint8_t* data, int32_t size, void* user) {
  // The request id travels inside the user pointer itself, so nothing has to be allocated or freed
  // for it. The bytes are copied because Sprite_OnFileRead takes ownership of the block it gets
  // and may free it through the memory manager.
  const auto id = int32_t(reinterpret_cast<intptr_t>(user));
  Sprite_OnFileRead(size > 0 ? LoadCopyBlock(data, size_t(size)) : nullptr, size, id);
}

// Completion shared by the four asynchronous decoders. Kind only picks the message: 0 GIF, 1 PNG,
// 2 QIOF, 3 JPEG, in the order of kFailed, so the numbers used in Sprite_DecodeRequest must follow
// that table. Null pixels are still passed on, because that is what moves the request to its
// failed state.
template <int Kind>
void LoadOnDecoded(uint8_t* pixels, int32_t width, int32_t height, void* user, uint8_t) {
  static const char* const kFailed[] = {"sprite_add_ext() - couldn't decompress GIF\n",
                                        "sprite_add_ext() - couldn't decompress PNG\n",
                                        "sprite_add_ext() - couldn't decompress QIOF\n",
                                        "sprite_add_ext() - couldn't decompress JPEG\n"};
  if (pixels == nullptr) Platform_ConsoleWrite(PlatformConsole::Debug, kFailed[Kind]);
  Sprite_OnImageDecoded(pixels, width, height, int32_t(reinterpret_cast<intptr_t>(user)));
}

// Decoded pixels (memory-manager block, rows of 4 x width bytes) or null.
uint8_t* LoadDecodeNow(ImageBlobKind kind, const uint8_t* bytes, size_t size, int32_t* w, int32_t* h) {
  uint8_t* pixels = nullptr;
  // Just three formats decode here. QIOF data ends in the default case and yields null, although
  // the request route accepts it.
  switch (kind) {
    case ImageBlobKind::JPEG:
      return JPEG_DecodeQuiet(bytes, size, w, h);
    case ImageBlobKind::GIF:
      return ReadGIF(bytes, size, w, h, false, true);
    case ImageBlobKind::PNG:
      if (!ReadPNG(bytes, size, &pixels, w, h)) {
        // A PNG that fails part way may already have left a block in pixels, so it is released
        // before null is returned.
        MemoryManager_Free(pixels);
        return nullptr;
      }
      return pixels;
    default:
      return nullptr;
  }
}

}  // namespace

bool Sprite_IsUrl(const char* name) {
  return name != nullptr && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

// ---- building frames --------------------------------------------------------------------

void CSprite::ClearKeepingIdentity() {
  // Index and name are saved around Clear() so that the slot stays the same asset for scripts
  // while its frames are replaced. The loaders below rely on this instead of calling Clear()
  // directly.
  const int32_t keptIndex = index;
  const char* keptName = name;
  Clear();
  index = keptIndex;
  name = keptName;
}

void CSprite::LoadStrip(IBitmapLoader* loader, bool removeback, bool smoothFlag, int32_t frames, bool keepAlpha) {
  IBitmap* image = loader != nullptr ? loader->CreateFrameBitmap(0) : nullptr;
  ClearKeepingIdentity();
  transparent = removeback;
  smooth = smoothFlag;
  frameCount = frames;
  if (image == nullptr) {
    Platform_ConsoleWrite(PlatformConsole::Debug, "CSprite::LoadStrip :: Unable to load sprite data\n");
    return;
  }
  // With keepAlpha the strip keeps the image's own alpha, and both background removal and
  // smoothing are switched off whatever the caller asked for.
  const CBitmap32 strip =
      keepAlpha ? CBitmap32(image, false, false, true) : CBitmap32(image, removeback, smoothFlag);
  delete image;
  // The division drops columns that do not fill a frame. A strip 100 wide with 3 frames gives
  // frames 33 wide starting at 0, 33 and 66, and column 99 is not used. LoadFrameCount keeps n at
  // 1 or more, so there is no division by zero.
  const int32_t n = LoadFrameCount(frames, strip.GetWidth());
  frameCount = n;
  width = strip.GetWidth() / n;
  height = strip.GetHeight();
  if (!strip.IsValid()) return;
  bitmaps = static_cast<CBitmap32**>(std::calloc(size_t(n), sizeof(CBitmap32*)));
  bitmapCount = n;
  for (int32_t i = 0; i < n; ++i) bitmaps[i] = new CBitmap32(strip, i * width, 0, width, height);
}

// Last step of the bitmap loaders, run once bitmaps, frameCount, width and height are set. The
// collision kind and box mode are stored first because the box and masks are derived after them,
// and the textures are made before the page entries.
void CSprite::FinishFromBitmaps(int32_t collision, int32_t x, int32_t y) {
  bboxMode = 0;
  preload = true;
  collisionKind = collision;
  xOrigin = x;
  yOrigin = y;
  CreateTexturesFromBitmaps();
  CreateTPEsFromBitmaps();
  ComputeBoundingBox();
  CreateMasksFromFrames();
}

bool CSprite::LoadFromPixels(uint8_t* pixels, int32_t w, int32_t h, int32_t frames, int32_t collision, bool removeback,
                             bool smoothFlag, int32_t x, int32_t y, bool keepAlpha) {
  // AdoptPixels takes over the decoded block, so the caller must not free or use pixels
  // afterwards. This happens before the clear, while the sprite still holds its previous frames.
  CBitmap32* strip =
      CBitmap32::AdoptPixels(pixels, w, h, keepAlpha ? false : removeback, keepAlpha ? false : smoothFlag, keepAlpha);
  ClearKeepingIdentity();
  transparent = removeback;
  smooth = smoothFlag;
  frameCount = frames;
  if (strip == nullptr) {
    Platform_ConsoleWrite(PlatformConsole::Debug, "CSprite::LoadStrip :: Unable to load sprite data\n");
  } else {
    const int32_t n = LoadFrameCount(frames, strip->GetWidth());
    frameCount = n;
    width = strip->GetWidth() / n;
    height = strip->GetHeight();
    bitmaps = static_cast<CBitmap32**>(std::calloc(size_t(n), sizeof(CBitmap32*)));
    bitmapCount = n;
    // A single frame uses the strip itself, which saves a copy of the pixels. With more frames
    // each one is cut into its own bitmap and the strip is deleted, since no frame refers to it
    // any longer.
    if (n == 1) {
      bitmaps[0] = strip;
    } else {
      for (int32_t i = 0; i < n; ++i) bitmaps[i] = new CBitmap32(*strip, i * width, 0, width, height);
      delete strip;
    }
  }
  FinishFromBitmaps(collision, x, y);
  return true;
}

namespace {

// Decoding comes before any change to the sprite, so undecodable data returns false with the old
// frames intact. Width and height start at -1 and are filled in by the decoder.
bool LoadDecodedInto(CSprite* s, ImageBlobKind kind, const uint8_t* bytes, size_t size, int32_t frames,
                     int32_t collision, bool removeback, bool smooth, int32_t x, int32_t y, bool keepAlpha) {
  int32_t w = -1, h = -1;
  uint8_t* pixels = LoadDecodeNow(kind, bytes, size, &w, &h);
  if (pixels == nullptr) return false;
  return s->LoadFromPixels(pixels, w, h, frames, collision, removeback, smooth, x, y, keepAlpha);
}

}  // namespace

// The three format-specific loaders trust the caller's choice of format and do not inspect the
// bytes; LoadFromFile and Sprite_OnHttpLoaded detect it from the data instead.
bool CSprite::LoadJPEGData(const uint8_t* bytes, size_t size, int32_t frames, int32_t collision, bool removeback,
                           bool smoothFlag, int32_t x, int32_t y, bool keepAlpha) {
  return LoadDecodedInto(this, ImageBlobKind::JPEG, bytes, size, frames, collision, removeback, smoothFlag, x, y,
                         keepAlpha);
}

bool CSprite::LoadGIFData(const uint8_t* bytes, size_t size, int32_t frames, int32_t collision, bool removeback,
                          bool smoothFlag, int32_t x, int32_t y, bool keepAlpha) {
  return LoadDecodedInto(this, ImageBlobKind::GIF, bytes, size, frames, collision, removeback, smoothFlag, x, y,
                         keepAlpha);
}

bool CSprite::LoadPNGData(const uint8_t* bytes, size_t size, int32_t frames, int32_t collision, bool removeback,
                          bool smoothFlag, int32_t x, int32_t y, bool keepAlpha) {
  return LoadDecodedInto(this, ImageBlobKind::PNG, bytes, size, frames, collision, removeback, smoothFlag, x, y,
                         keepAlpha);
}

bool CSprite::LoadFromFile(const char* path, int32_t frames, int32_t collision, bool removeback, bool smoothFlag,
                           int32_t, int32_t x, int32_t y, bool keepAlpha) {
  if (path == nullptr) return false;
  // Only a skeleton is recognised by its extension; everything after this block is recognised by
  // its content, so a PNG named "a.jpg" loads as a PNG. A .json file that does not give a valid
  // skeleton is dropped and falls through to the image path.
  if (std::strlen(path) > 4 && LoadHasExtension(path, ".json")) {
    auto* resource = new CSkeletonResource();
    if (resource->LoadFromFile(path, -1) && resource->IsValid()) {
      ClearKeepingIdentity();
      // A skeletal sprite has no fixed number of frames. With the largest int32_t as the count,
      // wrapping a frame index from 0 to 2147483646 leaves it unchanged.
      frameCount = 0x7FFFFFFF;
      kind = SPRITE_SKELETON;
      skeleton = resource;
      float box[4];
      // The box is used as left, top, right, bottom, so the size is the difference of opposite
      // sides, cut to whole pixels: 10.5 to 42.0 gives a width of 31. Without bounds the size
      // stays as the clear left it.
      if (Skeleton_GetSpriteBounds(this, box)) {
        width = int32_t(box[2] - box[0]);
        height = int32_t(box[3] - box[1]);
      }
      bboxMode = 1;
      collisionKind = 0;
      ComputeBoundingBox();
      return true;
    }
    delete resource;
  }
  std::string bytes;
  if (!LoadReadWhole(path, &bytes) || bytes.empty()) return false;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const ImageBlobKind blob = Image_BlobKind(data, bytes.size());
  if (blob == ImageBlobKind::JPEG || blob == ImageBlobKind::GIF || blob == ImageBlobKind::PNG) {
    return LoadDecodedInto(this, blob, data, bytes.size(), frames, collision, removeback, smoothFlag, x, y, keepAlpha);
  }
  // Thirteen bytes are the least that lets the size fields below be read, the last of them at
  // offset 12.
  if (bytes.size() < 13 || std::memcmp(data, kRawTextureMagic, 4) != 0) return false;
  // The raw engine texture file: its bytes from the first on are the frame's
  // pixels; a file shorter than its stated size is refused.
  const int32_t w = int32_t(data[7] | data[8] << 8 | data[9] << 16);
  // Both sides are 24-bit numbers stored low byte first, width at offsets 7 to 9 and height at 10
  // to 12. Bytes 0, 1, 0 therefore mean 256.
  const int32_t h = int32_t(data[10] | data[11] << 8 | data[12] << 16);
  // The product is computed in 64 bits so that two large sides cannot wrap round and pass the size
  // test. A 16 x 16 frame needs a file of at least 1024 bytes.
  if (w < 1 || h < 1 || w > kImageMaxSide || h > kImageMaxSide || uint64_t(w) * uint64_t(h) * 4 > bytes.size()) {
    return false;
  }
  // The new frame is built and filled before the clear further down, so a bitmap that cannot be
  // made leaves the sprite with what it had.
  auto* frame = new CBitmap32(w, h, 0);
  if (!frame->IsValid()) {
    delete frame;
    return false;
  }
  std::memcpy(frame->Pixels(), data, size_t(frame->ByteSize()));
  ClearKeepingIdentity();
  frameCount = bitmapCount = 1;
  bitmaps = static_cast<CBitmap32**>(std::calloc(1, sizeof(CBitmap32*)));
  bitmaps[0] = frame;
  width = w;
  height = h;
  FinishFromBitmaps(collision, x, y);
  return true;
}

bool CSprite::LoadSWFFile(const char* path, int32_t x, int32_t y) {
  std::string bytes;
  // A missing path, hook or file is refused before the clear and leaves the sprite untouched. The
  // kind is set only after the hook has accepted the data.
  if (path == nullptr || SpriteLoad_Hooks.loadSWF == nullptr || !LoadReadWhole(path, &bytes) || bytes.empty()) {
    return false;
  }
  ClearKeepingIdentity();
  if (!SpriteLoad_Hooks.loadSWF(this, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), x, y)) {
    return false;
  }
  kind = SPRITE_SWF;
  return true;
}

// ---- sprite_add and sprite_replace -------------------------------------------------------

int32_t Sprite_Add(const char* name, int32_t frames, int32_t collision, bool removeback, bool smooth, int32_t unused,
                   int32_t x, int32_t y) {
  if (name == nullptr) return -1;
  // The slot is taken before anything is loaded, because a download needs an index to report and
  // to fill later. Each failing path for a local file gives it back.
  const int32_t index = Sprite_NewEmpty();
  if (Sprite_IsUrl(name)) {
    // The options are packed for the download record and unpacked in Sprite_OnHttpLoaded: 1 for
    // collision, 2 for background removal, 4 for smoothing. Collision and smoothing without
    // removal give 5.
    const uint8_t flags = uint8_t((collision != 0 ? 1 : 0) | (removeback ? 2 : 0) | (smooth ? 4 : 0));
    LoadStartDownload(name, index, frames, x, y, flags);
    return index;
  }
  if (!LoadFileFound(name)) {
    Sprite_GiveBack(index);
    return -1;
  }
  CSprite* s = Sprite_Get(index);
  // Alpha is kept exactly when no background removal is asked for, hence !removeback as the last
  // argument. The .yys branch takes neither the frame count nor the collision and background
  // options.
  const bool loaded = LoadHasExtension(name, ".yys")
                          ? s->LoadSWFFile(name, x, y)
                          : s->LoadFromFile(name, frames, collision, removeback, smooth, unused, x, y, !removeback);
  if (!loaded) {
    Sprite_GiveBack(index);
    return -1;
  }
  Sprite_RestoreIdentity(index);
  return index;
}

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, int32_t collision, bool removeback, bool smooth,
                    int32_t unused, int32_t x, int32_t y) {
  if (index < 0 || index >= Sprite_Count() || name == nullptr) return false;
  if (Sprite_IsUrl(name)) {
    Sprite_GetOrCreate(index);
    // Bit 1 is always set here, whatever collision was passed, and bit 8 is added. Removal without
    // smoothing gives 1 + 2 + 8 = 11. Sprite_OnHttpLoaded reads just the lowest three bits.
    const uint8_t flags = uint8_t(1 | (removeback ? 2 : 0) | (smooth ? 4 : 0) | 8);
    LoadStartDownload(name, index, frames, x, y, flags);
    // False does not mean failure for a URL: the sprite keeps its present frames until the
    // download completes, and the script learns the result from the event.
    return false;
  }
  if (!LoadFileFound(name)) return false;
  CSprite* s = Sprite_GetOrCreate(index);
  const bool loaded = s->LoadFromFile(name, frames, collision, removeback, smooth, unused, x, y, !removeback);
  Sprite_RestoreIdentity(index);
  // Instances using this sprite hold boxes computed from the old frames, so they are marked for
  // recomputation even when the load failed.
  Instance_MarkBBoxDirtyForSprite(index);
  return loaded;
}

// Reserves a sprite and makes the record that Sprite_OnHttpLoaded expects, for callers that run
// the download themselves. The caller owns the record until it becomes the userData of a request
// cleaned up by Sprite_OnHttpCleanup. outIndex may be null.
SpriteHttpRequest* Sprite_CreateAsyncSlot(int32_t* outIndex, int32_t x, int32_t y, int32_t frames, int32_t flags) {
  const int32_t index = Sprite_NewEmpty();
  if (outIndex != nullptr) *outIndex = index;
  return new SpriteHttpRequest{index, frames, x, y, uint8_t(flags)};
}

// Completion of a sprite_add or sprite_replace download. The event map is filled before anything
// is checked, so the script gets an event on every outcome. Its "status" says only whether bytes
// arrived: a 404 answer with a body reports status 0 and http_status 404, so a script has to look
// at both.
int32_t Sprite_OnHttpLoaded(HTTP_REQ_CONTEXT* request, void* record, int32_t* outMap) {
  const auto* r = static_cast<const SpriteHttpRequest*>(record);
  // The received count is limited to the buffer's capacity, so the decoder is never given a length
  // beyond the buffer.
  const int32_t size = std::min(request->dataSize.load(), request->dataCapacity);
  const bool bytes = request->data != nullptr && size > 0;
  const int32_t status = request->httpStatus;
  const int32_t index = r != nullptr ? r->sprite : -1;
  const auto none = static_cast<const char*>(nullptr);
  *outMap = DsMap_CreateWithValues(4, "filename", 0.0, request->url != nullptr ? request->url : "", "id",
                                   double(index), none, "http_status", double(status), none, "status",
                                   bytes ? 0.0 : -1.0, none);
  CSprite* s = Sprite_Get(index);
  // After a bad answer, or when the sprite has been deleted meanwhile, the event is still returned
  // but no sprite is touched.
  if (r == nullptr || status != 200 || !bytes || s == nullptr) return ASYNC_EVENT_IMAGE_LOADED;
  const ImageBlobKind kind = Image_BlobKind(request->data, size_t(size));
  const bool removeback = (r->flags & 2) != 0;
  bool decoded = false;
  if (kind == ImageBlobKind::JPEG || kind == ImageBlobKind::GIF || kind == ImageBlobKind::PNG) {
    decoded = LoadDecodedInto(s, kind, request->data, size_t(size), r->frameCount, r->flags & 1, removeback,
                              (r->flags & 4) != 0, r->xOrigin, r->yOrigin, !removeback);
  }
  if (!decoded) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Failed to decode data in Sprite_Add %s\n",
                           request->url != nullptr ? request->url : "");
  }
  Sprite_RestoreIdentity(index);
  Instance_MarkBBoxDirtyForSprite(index);
  return ASYNC_EVENT_IMAGE_LOADED;
}

void Sprite_OnHttpCleanup(HTTP_REQ_CONTEXT* request) {
  delete static_cast<SpriteHttpRequest*>(request->userData);
  request->userData = nullptr;
}

// ---- sprite_add_ext ----------------------------------------------------------------------

int32_t Sprite_AddExt(const char* name, int32_t frames, int32_t x, int32_t y, bool prefetch) {
  if (name == nullptr) return -1;
  const int32_t index = Sprite_NewEmpty();
  TextureLoadManager* manager = TextureLoadManager::Get();
  if (Sprite_IsUrl(name)) {
    // Without a manager a URL keeps its slot and returns the index, with the failure sent as an
    // event. The local-file failures below return -1 and release the slot instead.
    if (manager == nullptr) {
      LoadQueueImageEvent(name, index, 0, -4);
      return index;
    }
    SpriteLoadRequest* r = manager->NewSpriteRequest(name, index, frames == 0 ? 1 : frames, x, y, prefetch);
    // The id is copied before the manager steps the request, and from then on the request is
    // reached by id alone.
    const int32_t id = r->id;
    manager->StepSpriteRequest(r, true);
    auto* download = new SpriteExtDownload{id};
    // If the download cannot start, no completion will ever arrive, so the request is marked
    // failed here with HTTP status 0; otherwise it would wait for good.
    if (SpriteLoad_Hooks.httpGet == nullptr ||
        !SpriteLoad_Hooks.httpGet(name, &Sprite_OnHttpLoadedExt, &LoadExtDownloadCleanup, download)) {
      delete download;
      LoadMarkRequest(id, SPRITE_REQ_FILE_FAILED, 0);
    }
    return index;
  }
  if (!LoadFileFound(name)) {
    LoadQueueImageEvent(name, -1, 0, -3);
    Sprite_GiveBack(index);
    return -1;
  }
  CSprite* s = Sprite_Get(index);
  if (LoadHasExtension(name, ".yys")) {
    if (!s->LoadSWFFile(name, x, y)) {
      LoadQueueImageEvent(name, -1, 0, -4);
      Sprite_GiveBack(index);
      return -1;
    }
    Sprite_RestoreIdentity(index);
    return index;
  }
  // The last argument tells LoadAsync to read from the program folder exactly when the save area
  // lacks the file. A frame count of 0 becomes 1.
  if (manager == nullptr || !s->LoadAsync(name, frames == 0 ? 1 : frames, x, y, prefetch,
                                          !LoadSave_SaveFileExists(name))) {
    LoadQueueImageEvent(name, -1, 0, -4);
    Sprite_GiveBack(index);
    return -1;
  }
  return index;
}

bool CSprite::LoadAsync(const char* name, int32_t frames, int32_t x, int32_t y, bool prefetch,
                        bool fromProgramDirectory) {
  // Creates the request and starts its read. True means that a request now exists, not that the
  // load worked: a file that cannot be read or decoded shows up later as the request's failed
  // state.
  TextureLoadManager* manager = TextureLoadManager::Get();
  if (manager == nullptr || name == nullptr) return false;
  SpriteLoadRequest* r = manager->NewSpriteRequest(name, index, frames, x, y, prefetch);
  const int32_t id = r->id;
  const bool skeletonFile = LoadHasExtension(name, ".json");
  // The skeleton is attached before the first step, so the manager never sees this request without
  // it. The pointer is kept locally because r is not used after the step.
  if (skeletonFile) r->skeleton = new CSkeletonResource();
  CSkeletonResource* resource = r->skeleton;
  manager->StepSpriteRequest(r, true);
  if (skeletonFile) {
    // Skeleton files are read right here rather than on a worker. The request id is passed along,
    // where LoadFromFile passes -1 for a load without a request.
    if (!resource->LoadFromFile(name, id)) LoadMarkRequest(id, SPRITE_REQ_FILE_FAILED);
    return true;
  }
  if (fromProgramDirectory) {
    // A refused read brings no callback, so the completion is called by hand with no bytes, which
    // marks the request failed.
    if (!LoadSave_ReadBundleFileAsync(name, &LoadOnBundleRead, reinterpret_cast<void*>(intptr_t(id))))
      Sprite_OnFileRead(nullptr, 0, id);
    return true;
  }
  std::string bytes;
  // The result is not tested: a failed or empty read leaves no bytes, LoadCopyBlock returns null
  // and Sprite_OnFileRead marks the request failed.
  LoadSave_ReadSaveFile(name, &bytes);
  Sprite_OnFileRead(LoadCopyBlock(bytes.data(), bytes.size()), int32_t(bytes.size()), id);
  return true;
}

int32_t Sprite_OnHttpLoadedExt(HTTP_REQ_CONTEXT* request, void* record, int32_t* outMap) {
  *outMap = -1;
  const auto* download = static_cast<const SpriteExtDownload*>(record);
  TextureLoadManager* manager = TextureLoadManager::Get();
  // Returning -1 with a map of -1 means that this completion raises no event of its own; the
  // outcome is recorded in the request.
  if (download == nullptr || manager == nullptr) return -1;
  const int32_t size = std::min(request->dataSize.load(), request->dataCapacity);
  const int32_t status = request->httpStatus;
  // The flag puts the decode off until the lock is released, since Sprite_DecodeRequest takes the
  // same lock itself.
  bool decode = false;
  {
    CCriticalSectionGuard lock(manager->Mutex());
    SpriteLoadRequest* r = manager->FindSpriteRequest(download->requestId);
    if (r == nullptr) return -1;
    if (status != 200 || request->data == nullptr || size <= 0 || !Sprite_Exists(r->sprite)) {
      r->httpStatus = status;
      r->state.exchange(SPRITE_REQ_FILE_FAILED);
    } else {
      r->fileSize = size;
      // The bytes are copied because the download's buffer belongs to its context. The exchange
      // returns whatever block the request held before, which is freed here so that it does not
      // leak.
      if (uint8_t* old = r->fileData.exchange(LoadCopyBlock(request->data, size_t(size)))) MemoryManager_Free(old);
      decode = true;
    }
  }
  if (decode) Sprite_DecodeRequest(download->requestId);
  return -1;
}

// Takes ownership of bytes on every path. They go to the request if it still exists; otherwise,
// with no manager, no request or no data, they are freed at the end.
void Sprite_OnFileRead(uint8_t* bytes, int32_t size, int32_t requestId) {
  TextureLoadManager* manager = TextureLoadManager::Get();
  bool decode = false;
  if (manager != nullptr) {
    CCriticalSectionGuard lock(manager->Mutex());
    if (SpriteLoadRequest* r = manager->FindSpriteRequest(requestId)) {
      if (bytes != nullptr && size > 0) {
        r->fileSize = size;
        if (uint8_t* old = r->fileData.exchange(bytes)) MemoryManager_Free(old);
        // Null marks the block as handed over, so the free at the end skips it.
        bytes = nullptr;
        decode = true;
      } else {
        r->state.exchange(SPRITE_REQ_FILE_FAILED);
      }
    }
  }
  if (bytes != nullptr) MemoryManager_Free(bytes);
  if (decode) Sprite_DecodeRequest(requestId);
}

void Sprite_DecodeRequest(int32_t requestId) {
  TextureLoadManager* manager = TextureLoadManager::Get();
  if (manager == nullptr) return;
  const uint8_t* data = nullptr;
  size_t size = 0;
  {
    CCriticalSectionGuard lock(manager->Mutex());
    SpriteLoadRequest* r = manager->FindSpriteRequest(requestId);
    if (r == nullptr) return;
    data = r->fileData.load();
    size = size_t(std::max(r->fileSize.load(), 0));
  }
  // The bytes stay the request's: it waits in state 1 until the decoder's
  // completion moves it on, so they outlive the decode.
  void* user = reinterpret_cast<void*>(intptr_t(requestId));
  bool started = false;
  // The format comes from the data, not the file name. Each decoder that starts reports through
  // LoadOnDecoded, and only one that did not start is dealt with here. An unknown format leaves
  // started false and ends as a decode failure.
  switch (Image_BlobKind(data, size)) {
    case ImageBlobKind::GIF:
      started = GIF_DecodeAsync(data, size, &LoadOnDecoded<0>, user, false, 0);
      if (!started) Platform_ConsoleWrite(PlatformConsole::Debug, "sprite_add_ext() - couldn't decompress GIF\n");
      break;
    case ImageBlobKind::PNG:
      started = PNG_DecodeAsync(data, size, &LoadOnDecoded<1>, user, false, false);
      if (!started) Platform_ConsoleWrite(PlatformConsole::Debug, "sprite_add_ext() - couldn't decompress PNG\n");
      break;
    case ImageBlobKind::QIOF:
    case ImageBlobKind::QIOFWrapped:
      started = QIOF_DecodeAsync(data, size, &LoadOnDecoded<2>, user, false, 0);
      if (!started) Platform_ConsoleWrite(PlatformConsole::Debug, "sprite_add_ext() - couldn't decompress QIOF\n");
      break;
    case ImageBlobKind::JPEG:
      started = JPEG_DecodeAsync(data, size, &LoadOnDecoded<3>, user, false, 0);
      if (!started) Platform_ConsoleWrite(PlatformConsole::Debug, "sprite_add_ext() - couldn't decompress JPEG\n");
      break;
    default:
      break;
  }
  if (!started) LoadMarkRequest(requestId, SPRITE_REQ_DECODE_FAILED);
}

// Turns a decoded strip into one trimmed page entry per frame plus a box covering them all. It
// owns pixels and either stores them in the request or frees them. The request is looked up twice,
// before and after the scan, because it can disappear while the lock is released.
void Sprite_OnImageDecoded(uint8_t* pixels, int32_t width, int32_t height, int32_t requestId) {
  TextureLoadManager* manager = TextureLoadManager::Get();
  int32_t frames = 1;
  if (manager == nullptr) {
    if (pixels != nullptr) MemoryManager_Free(pixels);
    return;
  }
  {
    CCriticalSectionGuard lock(manager->Mutex());
    SpriteLoadRequest* r = manager->FindSpriteRequest(requestId);
    if (r == nullptr || pixels == nullptr || width < 1 || height < 1) {
      if (r != nullptr) r->state.exchange(SPRITE_REQ_DECODE_FAILED);
      if (pixels != nullptr) MemoryManager_Free(pixels);
      return;
    }
    frames = r->frameCount;
  }
  // The scan runs with the lock released.
  const int32_t n = LoadFrameCount(frames, width);
  // Width of one frame's column. The count is limited in the same way as in SetupFromRequest,
  // which must arrive at the same n.
  const int32_t c = width / n;
  std::vector<TexturePageEntry*> crops;
  crops.reserve(size_t(n));
  // Starting from inverted limits lets the first visible pixel set all four sides, and a range
  // that stays inverted shows that no pixel was visible.
  int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
  for (int32_t i = 0; i < n; ++i) {
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = pixels + (size_t(y) * size_t(width) + size_t(i) * size_t(c)) * 4;
      for (int32_t x = 0; x < c; ++x) {
        // The fourth byte of a pixel is its alpha; fully transparent pixels do not widen the box,
        // while an alpha of 1 does.
        if (row[size_t(x) * 4 + 3] == 0) continue;
        minX = std::min(minX, i * c + x);
        maxX = std::max(maxX, i * c + x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
    }
    // An entry is made even for a fully transparent frame, since SetupFromRequest requires exactly
    // one per frame.
    auto* e = new TexturePageEntry{int16_t(i * c), 0, 0, 0, 0, 0, 0, 0, int16_t(c), int16_t(height), -1};
    // The entry keeps only the visible part and its offset inside the frame. In a strip 64 wide
    // with 2 frames, c is 32; if frame 1 is visible in columns 40 to 49, x is 40, the width 10 and
    // xOffset 8, so the trimmed part is drawn where it stood in the full frame.
    if (minX <= maxX) {
      e->x = int16_t(minX);
      e->y = int16_t(minY);
      e->width = e->targetWidth = int16_t(maxX - minX + 1);
      e->height = e->targetHeight = int16_t(maxY - minY + 1);
      e->xOffset = int16_t(minX - i * c);
      e->yOffset = int16_t(minY);
      // The shared box is relative to each frame's own left edge, so frames at different places in
      // the strip can be merged. The frame in the example above contributes 8 to 17.
      left = std::min(left, minX - i * c);
      right = std::max(right, maxX - i * c);
      top = std::min(top, minY);
      bottom = std::max(bottom, maxY);
    }
    crops.push_back(e);
  }
  // When no frame has a visible pixel the limits are still inverted, and the box becomes a single
  // point at 0, 0.
  if (left > right) left = right = top = bottom = 0;
  CCriticalSectionGuard lock(manager->Mutex());
  SpriteLoadRequest* r = manager->FindSpriteRequest(requestId);
  // The request went away during the scan, so nobody else will free the entries or the pixels.
  if (r == nullptr) {
    for (TexturePageEntry* e : crops) delete e;
    MemoryManager_Free(pixels);
    return;
  }
  for (TexturePageEntry* e : r->frameEntries) delete e;
  r->frameEntries = std::move(crops);
  r->bounds[0] = left;
  r->bounds[1] = right;
  r->bounds[2] = top;
  r->bounds[3] = bottom;
  r->imageWidth = width;
  r->imageHeight = height;
  // With prefetch the decoded pixels are kept for SetupFromRequest to upload. Otherwise they
  // served just for the scan and are freed, and the texture is made from the file's bytes.
  if (r->prefetch) {
    if (uint8_t* old = r->pixels.exchange(pixels)) MemoryManager_Free(old);
  } else {
    MemoryManager_Free(pixels);
  }
  // The state changes last, after entries, box and size are stored, so a request in the build
  // state is complete.
  r->state.exchange(SPRITE_REQ_BUILD);
}

// Builds the sprite from a finished request, either a skeleton or a bitmap strip. False means that
// the request could not be used, and the sprite is then left cleared.
bool CSprite::SetupFromRequest(SpriteLoadRequest* r) {
  ClearKeepingIdentity();
  if (r->skeleton != nullptr) {
    if (!SkeletonLoad_CreatePageTextures(r->id) || !r->skeleton->IsValid()) return false;
    frameCount = 0x7FFFFFFF;
    kind = SPRITE_SKELETON;
    skeleton = r->skeleton;
    // The sprite owns the skeleton from here on; the request lets go of it so that there is a
    // single owner.
    r->skeleton = nullptr;
    float box[4];
    if (Skeleton_GetSpriteBounds(this, box)) {
      width = int32_t(box[2] - box[0]);
      height = int32_t(box[3] - box[1]);
    }
    bboxMode = 1;
    collisionKind = 0;
    ComputeBoundingBox();
    return true;
  }
  const int32_t n = LoadFrameCount(r->frameCount, r->imageWidth);
  // The entries were made for a count computed from the same frames and width. Any difference
  // would make the loop below read past them, so it is refused.
  if (r->imageWidth < 1 || r->imageHeight < 1 || int32_t(r->frameEntries.size()) != n) return false;
  transparent = false;
  smooth = false;
  frameCount = n;
  width = r->imageWidth / n;
  height = r->imageHeight;
  bboxMode = 0;
  preload = true;
  collisionKind = 0;
  xOrigin = r->xOrigin;
  yOrigin = r->yOrigin;
  // The file bytes are taken out of the request and given to the texture. Only if no texture can
  // be made are they put back for the request to free.
  uint8_t* data = r->fileData.exchange(nullptr);
  const int32_t texture = data != nullptr ? Texture_CreateFromImageData(data, uint32_t(r->fileSize.load())) : -1;
  if (texture < 0) {
    if (data != nullptr) r->fileData.exchange(data);  // the request's release frees it
    return false;
  }
  // All frames share this one texture, so the array has a single element however many frames there
  // are.
  textures = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
  textures[0] = texture;
  textureCount = 1;
  // Present only after a prefetch. The pixels are uploaded if the texture can be had for use, and
  // are freed in either case.
  if (uint8_t* pixels = r->pixels.exchange(nullptr)) {
    if (TextureEntry* e = Texture_GetForUse(texture, false, true, true, false)) {
      if (e->gpuTexture != nullptr) GR_Texture_UploadPixels(e->gpuTexture, pixels, r->imageWidth, r->imageHeight);
    }
    MemoryManager_Free(pixels);
  }
  FreeOwnedEntries();
  entries = static_cast<const TexturePageEntry**>(std::calloc(size_t(n), sizeof(void*)));
  for (int32_t i = 0; i < n; ++i) {
    TexturePageEntry* e = r->frameEntries[size_t(i)];
    // Entries carry texture -1 from the scan until now. The real id is written before the entry is
    // registered.
    e->texture = int16_t(texture);
    TexturePageEntry_Register(e);
    entries[i] = e;
  }
  // The list is emptied without deleting anything, because the entries now belong to the sprite,
  // which entriesOwned records.
  r->frameEntries.clear();
  entryCount = ownedEntryCount = n;
  entriesOwned = true;
  ComputeCullRadius();
  // The box comes from the scan in OnImageDecoded, so the pixels are not needed again to compute
  // it.
  bboxLeft = float(r->bounds[0]);
  bboxRight = float(r->bounds[1]);
  bboxTop = float(r->bounds[2]);
  bboxBottom = float(r->bounds[3]);
  Instance_MarkBBoxDirtyForSprite(index);
  return true;
}

// ---- hooks ---------------------------------------------------------------------------------

namespace {

void* LoadPrepareForLibrary(int32_t* sprite, int32_t x, int32_t y, int32_t frames, int32_t flags) {
  return Sprite_CreateAsyncSlot(sprite, x, y, frames, flags);
}

// Offers the download completion, its cleanup and the slot creation to extension libraries, which
// can then run a sprite download themselves: prepare a record first, pass it to the completion,
// then clean up.
void FillSpriteRunnerEntries(ZqrRunnerInterface* t) {
  t->SpriteLoad_Complete = reinterpret_cast<void*>(&Sprite_OnHttpLoaded);
  t->SpriteLoad_Cleanup = reinterpret_cast<void*>(&Sprite_OnHttpCleanup);
  t->SpriteLoadPrepare = &LoadPrepareForLibrary;
}

}  // namespace

// Connects this code to the request manager, the sprite core and the extension interface. Until it
// has run, a finished request has no way to SetupFromRequest through these hooks.
void SpriteLoad_InstallHooks() {
  SpriteRequest_Hooks.setupFromRequest = [](SpriteLoadRequest* r) {
    CSprite* s = Sprite_Get(r->sprite);
    // The sprite may have been deleted while its request was loading; that counts as a failed
    // setup.
    return s != nullptr && s->SetupFromRequest(r);
  };
  Sprite_Hooks.readBackFrame = [](CSprite* s, int32_t frame) { return s->GenerateBitmapDataForFrame(frame); };
  Sprite_Hooks.createTextures = [](CSprite* s) {
    s->CreateTexturesFromBitmaps();
    s->CreateTPEsFromBitmaps();
  };
  RunnerInterface_AddFiller(&FillSpriteRunnerEntries);
}
