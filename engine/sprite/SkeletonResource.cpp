// Skeleton resources and the atlas page hooks. While a resource loads, the
// page source says where pages get their textures: the embedded page queue
// (frames of the sprite), files beside the atlas, or nowhere (a version-1
// payload). All of it runs on the main thread.
#include "engine/sprite/SkeletonResource.h"

#include <cstring>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/TexturePageEntry.h"
#include "engine/platform/Console.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/SkeletonScramble.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteLoadRequest.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/MemoryManager.h"

// Builds skeleton resources from embedded payloads or from files, gives their atlas pages
// textures, and frees both again. A load picks a page source and reads the atlas, whose reader
// calls CreatePageTexture for the pages, and then reads the skeleton data against that atlas. The
// page source, the directory and the page queue are globals, because the page hook receives just
// the atlas and the page. Hence they must be set before the atlas is read, and the hooks installed
// before the first load.
SkeletonResourceHooks SkeletonResource_Hooks{};

namespace {

enum class PageSource { None, Embedded, Files };

PageSource g_pageSource = PageSource::None;  // None outside loads: the hooks stand aside
// Set only while Destroy disposes an atlas. DisposePageTexture ignores pages at other times, since
// their renderer objects may not be SkeletonTextureRecords.
bool g_disposing = false;
std::string g_pageDirectory;

// The embedded page queue: grown to the largest count seen, never freed.
struct EmbeddedPageQueue {
  // The live length of the queue. The vectors may be longer after an earlier, larger load, so
  // their size says nothing about the current one.
  int32_t count = 0;
  int32_t position = 0;
  std::vector<int32_t> unused;  // the page record's third word
  std::vector<int32_t> widths;
  std::vector<int32_t> heights;
  std::vector<const TexturePageEntry*> entries;
};
EmbeddedPageQueue g_queue;

// Reads a file of the atlas's folder: the save area first, then the program folder.
bool ReadSkeletonFile(const std::string& name, std::string* out) {
  // Once the save area has the file, its read result is final: a failed read there does not fall
  // back to the program folder.
  if (LoadSave_SaveFileExists(name.c_str())) return LoadSave_ReadSaveFile(name.c_str(), out);
  return LoadSave_ReadBundleFile(name.c_str(), out);
}

uint32_t FirstWord(const std::string& bytes) {
  // Too short for a signature: 0 matches none of the formats tested in DecodePageFile. Otherwise
  // the bytes combine lowest first, so 52 41 57 20 becomes 0x20574152.
  if (bytes.size() < 4) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Pixels of a page file by its first word; null when it makes no texture.
uint8_t* DecodePageFile(const std::string& bytes, int32_t* width, int32_t* height, bool* pngOwned) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  const uint32_t word = FirstWord(bytes);
  *pngOwned = false;
  if (word == 0x20574152u) {  // "RAW "
    // The header takes 16 bytes, with the width at offset 4 and the height at offset 8. This test
    // also keeps n - 16 below from wrapping around.
    if (n < 16) return nullptr;
    const uint32_t w = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
    const uint32_t h = uint32_t(b[8]) | uint32_t(b[9]) << 8 | uint32_t(b[10]) << 16 | uint32_t(b[11]) << 24;
    // The product is widened to 64 bits before multiplying, so large sides cannot wrap to a small
    // size. A 64 by 32 page needs 8192 bytes of pixels, thus a file of at least 8208 bytes; extra
    // bytes at the end are ignored.
    if (w == 0 || h == 0 || w > uint32_t(kImageMaxSide) || h > uint32_t(kImageMaxSide) ||
        uint64_t(w) * h * 4 > n - 16)
      return nullptr;
    // The block needs no clearing because the copy fills it completely. It comes from the memory
    // manager, as CreatePageTexture returns it there.
    auto* pixels = static_cast<uint8_t*>(MemoryManager_AllocateNoClear(std::size_t(w) * h * 4));
    std::memcpy(pixels, b + 16, std::size_t(w) * h * 4);
    *width = int32_t(w);
    *height = int32_t(h);
    return pixels;
  }
  if (word == 0x38464947u) return ReadGIF(b, n, width, height, false, true);
  if (word == 0x474E5089u) {
    *pngOwned = true;  // the shared decoder keeps its block until PNG_Free
    return PNG_Decode(b, n, width, height, false);
  }
  if (word == 0x716F6966u || word == 0x716F7A32u) return QIOF_Decode(b, n, width, height);
  // Only the first three bytes are compared, as the fourth byte of a JPEG differs with the marker
  // that follows.
  if ((word & 0xFFFFFFu) == 0xFFD8FFu) return JPEG_Decode(b, n, width, height);
  // 0x5CA1AB13 blobs and anything else: no texture.
  return nullptr;
}

void CreatePageTexture(SkelAtlas* atlas, SkelAtlasPage* page) {
  // An atlas read for a background request lists its pages there; their
  // textures are made when the sprite takes the resource.
  if (atlas != nullptr && atlas->rendererObject != nullptr) {
    // The cast relies on a rule for every atlas read through this hook: a non-null renderer object
    // is a SpriteLoadRequest. The synchronous loads pass null and so reach the switch below.
    auto* request = static_cast<SpriteLoadRequest*>(atlas->rendererObject);
    // Names and pages are pushed together, so one index serves both lists. The name is copied, but
    // the page pointer is borrowed from the atlas and is good only while that lives.
    request->pageNames.emplace_back(page->name != nullptr ? page->name : "");
    request->pages.push_back(page);
    return;
  }
  switch (g_pageSource) {
    case PageSource::None:
      return;
    case PageSource::Embedded: {
      // With an empty queue the page stays without a record; indexing below would read past the
      // end of the vectors.
      if (g_queue.count == 0) return;
      const int32_t at = g_queue.position;
      // The entry is borrowed and the id stays -1, so disposal deletes the record but unloads no
      // texture. The entry itself may be null when the sprite has fewer frames than the payload
      // has pages.
      auto* record = new SkeletonTextureRecord{g_queue.entries[size_t(at)], -1, false};
      page->rendererObject = record;
      page->width = g_queue.widths[size_t(at)];
      page->height = g_queue.heights[size_t(at)];
      // The last entry serves any further pages.
      if (g_queue.position < g_queue.count - 1) ++g_queue.position;
      return;
    }
    case PageSource::Files: {
      std::string bytes;
      // A page that cannot be read or decoded does not stop the load: it just keeps a null
      // renderer object.
      if (!ReadSkeletonFile(g_pageDirectory + page->name, &bytes)) return;
      int32_t width = 0, height = 0;
      bool pngOwned = false;
      uint8_t* pixels = DecodePageFile(bytes, &width, &height, &pngOwned);
      if (pixels == nullptr) return;
      const int32_t id = Texture_CreateFromPixels(width, height, pixels,
                                                  uint32_t(std::size_t(width) * std::size_t(height) * 4),
                                                  kGPUKind_RGBA8);
      // PNG pixels belong to the decoder's shared block and the others to the memory manager, so
      // each must go back its own way. This comes before the id test so that a failed texture
      // leaves no pixels behind.
      if (pngOwned) {
        PNG_Free();
      } else {
        MemoryManager_Free(pixels);
      }
      if (id < 0) return;
      page->rendererObject = new SkeletonTextureRecord{nullptr, id, false};
      page->width = width;
      page->height = height;
      return;
    }
  }
}

void DisposePageTexture(SkelAtlas*, SkelAtlasPage* page) {
  if (!g_disposing) return;
  auto* record = static_cast<SkeletonTextureRecord*>(page->rendererObject);
  if (record == nullptr) return;
  // Only a texture made for this page is unloaded: a borrowed entry has id -1, and keep leaves the
  // texture to someone else. The record is deleted in either case.
  if (record->id != -1 && !record->keep) Texture_Unload(record->id);
  delete record;
  page->rendererObject = nullptr;
}

// Keeps the page source for the length of one load.
class PageSourceScope {
 public:
  // Saving the previous source, rather than resetting to None, lets scopes nest.
  explicit PageSourceScope(PageSource source) : m_saved(g_pageSource) { g_pageSource = source; }
  ~PageSourceScope() { g_pageSource = m_saved; }
  PageSourceScope(const PageSourceScope&) = delete;
  PageSourceScope& operator=(const PageSourceScope&) = delete;

 private:
  PageSource m_saved;
};

void* LoadSkeletonPayload(CSprite* sprite, const char* json, uint32_t jsonLength, const char* atlas,
                          uint32_t atlasLength, const int32_t* pageSizes, int32_t pageCount, int32_t version,
                          bool* valid, const char** error) {
  auto* resource = new CSkeletonResource();
  // The reader keeps the game data writable: the texts are descrambled where they lie.
  resource->LoadEmbeddedPages(const_cast<char*>(json), jsonLength, const_cast<char*>(atlas), atlasLength, pageSizes,
                              pageCount, sprite, version);
  *valid = resource->IsValid();
  // The caller gets a bare pointer to the text, so the string has to outlast this call. It holds
  // until the next payload is loaded, which overwrites it.
  static std::string lastError;
  lastError = resource->errorText;
  *error = lastError.c_str();
  // The resource is returned even when invalid, with *valid telling which. The receiver owns it
  // and gives it back through the skeletonFree hook.
  return resource;
}

}  // namespace

void CSkeletonResource::ReadSkeleton(const char* json, std::size_t length) {
  // Attachments are resolved against the atlas, so it has to be read first. Without it, data stays
  // null and errorText keeps the atlas reader's reason.
  if (atlas == nullptr) return;
  if (SkeletonResource_Hooks.readSkeletonData == nullptr) {
    errorText = "no skeleton reader in this build";
    return;
  }
  data = SkeletonResource_Hooks.readSkeletonData(atlas, json, length, &errorText);
}

bool CSkeletonResource::LoadEmbeddedPages(char* json, uint32_t jsonLength, char* atlasText, uint32_t atlasLength,
                                          const int32_t* pageSizes, int32_t pageCount, const CSprite* sprite,
                                          int32_t version) {
  // Whatever the resource held must go before its pointers are overwritten, so one object can be
  // loaded repeatedly.
  Destroy();
  g_queue.count = 0;
  g_queue.position = 0;
  if (version >= 2 && pageCount > 0) {
    const size_t n = size_t(pageCount);
    // The four vectors are always resized together, so the size of one stands for all of them.
    if (g_queue.entries.size() < n) {
      g_queue.unused.resize(n);
      g_queue.widths.resize(n);
      g_queue.heights.resize(n);
      g_queue.entries.resize(n);
    }
    for (size_t i = 0; i < n; ++i) {
      // Sizes lie in pairs: page 1 takes its width from pageSizes[2] and its height from
      // pageSizes[3]. The array must therefore hold 2 * pageCount values.
      g_queue.widths[i] = pageSizes[2 * i];
      g_queue.heights[i] = pageSizes[2 * i + 1];
      g_queue.unused[i] = 0;
      const bool hasEntry = sprite != nullptr && sprite->entries != nullptr && int32_t(i) < sprite->entryCount;
      g_queue.entries[i] = hasEntry ? sprite->entries[i] : nullptr;
    }
    g_queue.count = pageCount;
  }
  // Both texts must be readable before the parsers see them. The change is made in place, so
  // running it again over the same bytes would subtract the keys twice and garble the text.
  SkeletonText_Descramble(reinterpret_cast<uint8_t*>(json), jsonLength);
  SkeletonText_Descramble(reinterpret_cast<uint8_t*>(atlasText), atlasLength);
  char error[256] = {};
  {
    // The scope closes right after the atlas is read, as pages are created only during that call.
    PageSourceScope scope(version >= 2 ? PageSource::Embedded : PageSource::None);
    atlas = Skel_Atlas_Read(atlasText, atlasLength, nullptr, error, sizeof error);
  }
  // Ends the queue's use for this load, failed or not. The old entries stay in the vectors but can
  // no longer be handed out.
  g_queue.count = 0;
  if (atlas == nullptr) {
    errorText = error;
    return false;
  }
  ReadSkeleton(json, jsonLength);
  return IsValid();
}

bool CSkeletonResource::LoadFromFile(const char* path, int32_t requestId) {
  Destroy();
  g_queue.count = 0;  // pages come from files
  const std::string full = path != nullptr ? path : "";
  const size_t cut = full.find_last_of("/\\");
  // The directory keeps its separator, so names can be appended directly. "mods/hero.json" splits
  // into "mods/" and "hero"; a path without a separator gives an empty directory.
  const std::string directory = cut == std::string::npos ? "" : full.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? full : full.substr(cut + 1);
  const size_t dot = name.find_last_of('.');
  // Only the last extension goes: "hero.v2.json" becomes "hero.v2", which then reads
  // "hero.v2.atlas" and "hero.v2.json".
  if (dot != std::string::npos) name.resize(dot);
  return requestId < 0 ? LoadFilesSync(name, directory) : LoadFilesAsync(name, directory, requestId);
}

bool CSkeletonResource::LoadFilesAsync(const std::string& name, const std::string& directory, int32_t requestId) {
  // Nothing of this object is handed over, just the names and the request id, so the result is not
  // parsed into this resource here.
  return SkeletonLoad_StartFiles(name, directory, requestId);
}

bool SkeletonResource_ParseForRequest(CSkeletonResource* resource, SpriteLoadRequest* request, const char* atlasText,
                                      std::size_t atlasLength, const char* json, std::size_t jsonLength) {
  char error[256] = {};
  // Passing the request as renderer object makes CreatePageTexture list the pages instead of
  // creating textures. The resource must arrive empty: its pointers are overwritten without a
  // Destroy, and old data would make the final test succeed.
  resource->atlas = Skel_Atlas_Read(atlasText, atlasLength, request, error, sizeof error);
  if (resource->atlas == nullptr) {
    resource->errorText = error;
  } else if (SkeletonResource_Hooks.readSkeletonData == nullptr) {
    resource->errorText = "no skeleton reader in this build";
  } else {
    resource->data = SkeletonResource_Hooks.readSkeletonData(resource->atlas, json, jsonLength, &resource->errorText);
  }
  if (resource->data != nullptr) return true;
  Platform_ConsolePrintf(PlatformConsole::Debug, "Error: %s\n", resource->errorText.c_str());
  return false;
}

bool CSkeletonResource::LoadFilesSync(const std::string& name, const std::string& directory) {
  std::string atlasText, jsonText;
  // Both files are read before any parsing, so a missing one returns false with the resource still
  // empty.
  if (!ReadSkeletonFile(directory + name + ".atlas", &atlasText) ||
      !ReadSkeletonFile(directory + name + ".json", &jsonText)) {
    return false;
  }
  char error[256] = {};
  {
    PageSourceScope scope(PageSource::Files);
    // CreatePageTexture puts this in front of each page name, so it must be set before the atlas
    // is read.
    g_pageDirectory = directory;
    atlas = Skel_Atlas_Read(atlasText.data(), atlasText.size(), nullptr, error, sizeof error);
  }
  if (atlas == nullptr) {
    errorText = error;
    Platform_ConsolePrintf(PlatformConsole::Debug, "Error: %s\n", error);
    return false;
  }
  if (const SkelAtlasRegion* region = atlas->regions) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "First region name: %s, x: %d, y: %d\n", region->name, region->x,
                           region->y);
  }
  if (const SkelAtlasPage* page = atlas->pages) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "First page name: %s, size: %d, %d\n", page->name, page->width,
                           page->height);
  }
  ReadSkeleton(jsonText.data(), jsonText.size());
  // On failure the atlas and its page textures stay with the resource until Destroy.
  if (data == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Error: %s\n", errorText.c_str());
    return false;
  }
  if (data->defaultSkin != nullptr && data->defaultSkin->name != nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Default skin name: %s\n", data->defaultSkin->name);
  }
  return true;
}

void CSkeletonResource::Destroy() {
  // The skeleton data goes before the atlas, because its attachments were built from it. Every
  // pointer is nulled afterwards, so the destructor does no harm after an explicit call.
  if (data != nullptr) Skel_SkeletonData_Dispose(data);
  if (clipper != nullptr) Skel_SkeletonClipping_Dispose(clipper);
  data = nullptr;
  clipper = nullptr;
  if (atlas != nullptr) {
    const bool saved = g_disposing;
    // Without this flag DisposePageTexture would return at once, and the records and file textures
    // would be left behind.
    g_disposing = true;
    Skel_Atlas_Dispose(atlas);
    g_disposing = saved;
    atlas = nullptr;
  }
}

void SkeletonResource_UseEngineMemory() {
  // The three hooks belong together: a block allocated by one allocator must not be resized or
  // released by another.
  Skel_Hooks.allocate = [](size_t size, const char* file, int line) {
    return MemoryManager_Allocate(size, file, line, false);
  };
  Skel_Hooks.release = &MemoryManager_Free;
  Skel_Hooks.reallocate = &MemoryManager_Reallocate;
}

SkelSkeletonData* SkeletonResource_ReadSkeletonText(SkelAtlas* atlas, const char* json, std::size_t length,
                                                    std::string* error) {
  char text[512] = {};
  SkelSkeletonData* data = Skel_SkeletonJson_Read(atlas, json, length, text, sizeof text);
  // The reason is copied out only on failure, so on success *error keeps its former content. The
  // text is limited by the 512-byte buffer.
  if (data == nullptr) *error = text;
  return data;
}

void SkeletonResource_InstallHooks() {
  // Memory comes first, so that everything the later hooks create is already allocated by the
  // memory manager.
  SkeletonResource_UseEngineMemory();
  SkeletonResource_Hooks.readSkeletonData = &SkeletonResource_ReadSkeletonText;
  Skel_AtlasHooks.createPage = &CreatePageTexture;
  Skel_AtlasHooks.disposePage = &DisposePageTexture;
  Sprite_Hooks.skeletonLoad = &LoadSkeletonPayload;
  // The cast back to the class is needed for the destructor to run, and with it Destroy; deleting
  // a void pointer would not do that.
  Sprite_Hooks.skeletonFree = [](void* skeleton) { delete static_cast<CSkeletonResource*>(skeleton); };
}
