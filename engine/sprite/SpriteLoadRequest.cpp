// Sprite requests step by step on the main thread, under the manager's lock:
// 0 -> 1 (workers deliver the image or the parsed skeleton) -> 2 read atlas
// pages -> 3 -> 4 decode them -> 5 -> 6 build -> 7 built, with 8 for a
// deleted sprite and 12-15 for the failures, each sending event 60 once
// before 11. The waits of states 3 and 5 are counters the workers count
// down; the step moves on when they reach 0, so no job spins waiting.
#include "engine/sprite/SpriteLoadRequest.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/Async.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/TexturePageEntry.h"
#include "engine/run/JobManager.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/platform/Lock.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureLoadManager.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/MemoryManager.h"

// Carries a sprite request from its first file to the built sprite and its event.
// StepSpriteRequest runs SpritePass, which moves the state on, starts page reads and decodes, and
// calls the build hook set here. For a skeleton, SkeletonLoad_StartFiles reads two texts, the
// later arrival queues SkeletonLoad_ParseJob, and the parse result releases the waiting state.
// Callbacks know a request by its id, look it up under the manager's lock and either store their
// block in it or free it. Finished requests leave their events in a list that is sent when the
// hold count returns to 0.
SpriteRequestHooks SpriteRequest_Hooks{};

namespace {

// A page's token {request id, page index} for the callbacks of its read and decode.
struct SpritePageToken {
  // An id and not a pointer, because the request may be gone when the callback runs; the lookup
  // then finds nothing and the block is freed.
  int32_t request;
  int32_t page;
};

// The exchange takes the pointer out in one step, so a block is freed once even if this runs again
// on the same field.
void FreeBlock(std::atomic<uint8_t*>* block) {
  if (uint8_t* p = block->exchange(nullptr)) MemoryManager_Free(p);
}

// Sizes travel as int32_t, so a larger block is refused like an empty one. The caller owns the
// returned block.
uint8_t* CopyToBlock(const void* bytes, std::size_t size) {
  if (bytes == nullptr || size == 0 || size > std::size_t(INT32_MAX)) return nullptr;
  auto* block = static_cast<uint8_t*>(MemoryManager_AllocateNoClear(size));
  std::memcpy(block, bytes, size);
  return block;
}

// The token is copied out and deleted first, as this callback is its last user. A failed read is
// still passed on, with null data, because the page has to be counted down.
void OnPageBundleRead(const uint8_t* data, int32_t size, void* user) {
  auto* token = static_cast<SpritePageToken*>(user);
  const SpritePageToken t = *token;
  delete token;
  SkeletonLoad_OnPageRead(size > 0 ? CopyToBlock(data, std::size_t(size)) : nullptr, size, t.request, t.page);
}

// The pixels are passed on together with their ownership; null pixels still count the page as
// done.
void OnPageImageDecoded(uint8_t* pixels, int32_t width, int32_t height, void* user, uint8_t) {
  auto* token = static_cast<SpritePageToken*>(user);
  const SpritePageToken t = *token;
  delete token;
  SkeletonLoad_OnPageDecoded(pixels, width, height, t.request, t.page);
}

// Starts the decoder of a page's first bytes; false when none started.
bool StartSpritePageDecode(const uint8_t* d, std::size_t n, SpritePageToken* token) {
  // The compares below read four bytes. On false the token still belongs to the caller; once a
  // decoder has started, OnPageImageDecoded deletes it.
  if (d == nullptr || n < 4) return false;
  // Four characters cover both GIF87a and GIF89a.
  if (std::memcmp(d, "GIF8", 4) == 0) return GIF_DecodeAsync(d, n, &OnPageImageDecoded, token, false, 0);
  if (std::memcmp(d, "\x89PNG", 4) == 0) return PNG_DecodeAsync(d, n, &OnPageImageDecoded, token, false, false);
  if (std::memcmp(d, "fioq", 4) == 0 || std::memcmp(d, "2zoq", 4) == 0)
    return QIOF_DecodeAsync(d, n, &OnPageImageDecoded, token, false, 0);
  // The fourth byte of a JPEG differs with the marker that follows, so three are compared.
  if (d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return JPEG_DecodeAsync(d, n, &OnPageImageDecoded, token, false, 0);
  return false;
}

// Events of finished requests wait here until the manager's lock is released:
// the asynchronous pass holds HttpMutex while its completions take the
// manager's lock, so queueing an event (HttpMutex) under the manager's lock
// would take the two in the other order. Main thread only.
struct PendingSpriteEvent {
  std::string fileName;
  int32_t sprite;
  int32_t httpStatus;
  int32_t status;
};
std::vector<PendingSpriteEvent>& PendingSpriteEvents() {
  static std::vector<PendingSpriteEvent> events;
  return events;
}
// A depth and not a flag: a step made inside an outer hold must not send the events when it ends.
int32_t g_spriteEventHold = 0;

// The values are copied, so the request may be deleted before the event is sent.
void SendSpriteEvent(const SpriteLoadRequest* r, int32_t status) {
  PendingSpriteEvents().push_back({r->fileName, r->sprite, r->httpStatus.load(), status});
}

}  // namespace

// A negative frame count becomes 0 and a null name an empty string. The id is not set here but by
// NewSpriteRequest.
SpriteLoadRequest::SpriteLoadRequest(const char* name, int32_t spriteIndex, int32_t frames, int32_t x, int32_t y,
                                     bool keepPixels)
    : sprite(spriteIndex),
      frameCount(frames < 0 ? 0 : frames),
      xOrigin(x),
      yOrigin(y),
      prefetch(keepPixels),
      fileName(name != nullptr ? name : "") {}

// After the hand-over the built sprite keeps the file bytes, frame entries, page data and
// skeleton, so they are freed here only for a request that was not built. Decoded pixels and the
// two skeleton texts were needed just for loading and go in both cases.
SpriteLoadRequest::~SpriteLoadRequest() {
  FreeBlock(&pixels);
  if (!handedOver) {
    FreeBlock(&fileData);
    for (TexturePageEntry* e : frameEntries) delete e;
  }
  frameEntries.clear();
  if (pageData != nullptr) {
    // The page array carries no length of its own; it was made with one element for each name, so
    // the names must not change after that.
    for (size_t i = 0; i < pageNames.size(); ++i) {
      FreeBlock(&pageData[i].pixels);
      if (!handedOver) FreeBlock(&pageData[i].data);
    }
  }
  FreeBlock(&atlasData);
  FreeBlock(&jsonData);
  if (!handedOver) delete skeleton;
  skeleton = nullptr;
}

// The request is not in the manager's list yet, so FindSpriteRequest does not see it until an
// asynchronous step has added it.
SpriteLoadRequest* TextureLoadManager::NewSpriteRequest(const char* name, int32_t sprite, int32_t frames,
                                                         int32_t xOrigin, int32_t yOrigin, bool prefetch) {
  auto* r = new SpriteLoadRequest(name, sprite, frames, xOrigin, yOrigin, prefetch);
  CCriticalSectionGuard lock(m_mutex);
  r->id = m_nextSpriteId;
  // After INT32_MAX the next id is 0, which avoids signed overflow and keeps the counter from
  // turning negative.
  m_nextSpriteId = m_nextSpriteId == INT32_MAX ? 0 : m_nextSpriteId + 1;
  return r;
}

// Callers in this file already hold the manager's lock when they come from a worker, so the lock
// has to allow a second entry by the same thread. The pointer is good only while the request stays
// listed, hence a worker keeps the lock as long as it uses it.
SpriteLoadRequest* TextureLoadManager::FindSpriteRequest(int32_t id) {
  CCriticalSectionGuard lock(m_mutex);
  for (SpriteLoadRequest* r : m_sprites) {
    if (r->id == id) return r;
  }
  return nullptr;
}

// This only marks the requests, and several may name the same sprite. SpritePass acts on the mark
// at its next read, decode or build state, so work in flight can still deliver its blocks.
void TextureLoadManager::CancelSpriteRequests(int32_t sprite) {
  CCriticalSectionGuard lock(m_mutex);
  for (SpriteLoadRequest* r : m_sprites) {
    if (r->sprite == sprite) r->spriteDeleted = true;
  }
}

// One pass; true when the pass ends this call's walk.
bool TextureLoadManager::SpritePass(SpriteLoadRequest* r, bool async, bool* result) {
  // Read once, because a worker may store a new state while the pass runs; the checks and the
  // status below then agree on one value.
  const int32_t state = r->state;
  // These are the states between waits, when no page is being counted down. A deleted sprite is
  // therefore noticed before new work starts, not in the middle of a wait.
  if ((state == SPRITE_REQ_READ_PAGES || state == SPRITE_REQ_DECODE_PAGES || state == SPRITE_REQ_BUILD) &&
      r->spriteDeleted) {
    r->state = SPRITE_REQ_DELETED;
    return false;
  }
  switch (state) {
    case SPRITE_REQ_NEW:
      // Set before the request is listed: a worker can find it from then on, and the state it
      // stores must not be overwritten with waiting.
      r->state = SPRITE_REQ_WAITING;
      if (async) {
        CCriticalSectionGuard lock(m_mutex);
        m_sprites.push_back(r);
        return true;
      }
      return false;
    case SPRITE_REQ_WAITING:
    // Nothing to do here: waiting ends when another thread stores a new state, and finished is the
    // end.
    case SPRITE_REQ_FINISHED:
      return true;
    case SPRITE_REQ_READ_PAGES: {
      const int32_t count = int32_t(r->pageNames.size());
      if (r->skeleton == nullptr || count == 0) {
        r->state = SPRITE_REQ_NOTHING;
        return false;
      }
      r->pageData.reset(new SpriteRequestPage[size_t(count)]);
      // The full count is set before the first read, since a read may finish inside the loop. With
      // 3 pages of which one is missing, the count goes 3, 2 at the missing page, and reaches 0
      // when the other two arrive.
      r->pending = count;
      r->state = SPRITE_REQ_PAGES_READING;  // before the reads, which may complete at once
      for (int32_t i = 0; i < count; ++i) {
        const std::string name = r->skeletonFolder + r->pageNames[size_t(i)];
        std::string bytes;
        bool readNow = false;
        // A file in the save area wins over one of the same name in the bundle.
        if (LoadSave_SaveFileExists(name.c_str())) {
          readNow = LoadSave_ReadSaveFile(name.c_str(), &bytes);
        } else if (LoadSave_FileExists(name.c_str())) {
          auto* token = new SpritePageToken{r->id, i};
          // Once the read has started, the callback owns the token and counts the page down. If it
          // did not start, the token is deleted and the file is read at once.
          if (LoadSave_ReadBundleFileAsync(name.c_str(), &OnPageBundleRead, token)) continue;
          delete token;
          readNow = LoadSave_ReadBundleFile(name.c_str(), &bytes);
        }
        if (readNow && !bytes.empty()) {
          // Goes the same way as a background read, so storing the bytes and counting down stay in
          // one place.
          SkeletonLoad_OnPageRead(CopyToBlock(bytes.data(), bytes.size()), int32_t(bytes.size()), r->id, i);
        } else {
          --r->pending;  // nothing to wait for
        }
      }
      return async;
    }
    case SPRITE_REQ_PAGES_READING:
      if (r->pending > 0) return true;
      // With prefetch the pages are decoded ahead so their pixels can be uploaded at the build;
      // otherwise the build gets the undecoded bytes.
      r->state = r->prefetch ? SPRITE_REQ_DECODE_PAGES : SPRITE_REQ_BUILD;
      return async;
    case SPRITE_REQ_DECODE_PAGES: {
      const int32_t count = int32_t(r->pageNames.size());
      if (r->skeleton == nullptr || count == 0 || r->pageData == nullptr) {
        r->state = SPRITE_REQ_NOTHING;
        return false;
      }
      // Set to the full count before any decoder starts, for the same reason as the reads.
      r->decoding = count;
      r->state = SPRITE_REQ_PAGES_DECODING;
      for (int32_t i = 0; i < count; ++i) {
        SpriteRequestPage& page = r->pageData[size_t(i)];
        auto* token = new SpritePageToken{r->id, i};
        // A page without bytes or in an unknown format is counted down here. It does not fail the
        // request, and the other pages go on.
        if (!StartSpritePageDecode(page.data.load(), std::size_t(page.size.load()), token)) {
          delete token;
          --r->decoding;
        }
      }
      return async;
    }
    case SPRITE_REQ_PAGES_DECODING:
      if (r->decoding > 0) return true;
      r->state = SPRITE_REQ_BUILD;
      return async;
    case SPRITE_REQ_BUILD:
      // The sprite may have gone since the request was made; that ends with status -3. A missing
      // or failing build hook ends with -6.
      if (!Sprite_Exists(r->sprite)) {
        r->state = SPRITE_REQ_NOTHING;
      } else if (SpriteRequest_Hooks.setupFromRequest != nullptr && SpriteRequest_Hooks.setupFromRequest(r)) {
        r->state = SPRITE_REQ_BUILT;
      } else {
        r->state = SPRITE_REQ_BUILD_FAILED;
      }
      return false;
    case SPRITE_REQ_BUILT:
      SendSpriteEvent(r, 0);
      // Must be set before the request is destroyed, or the destructor would free what the sprite
      // now uses.
      r->handedOver = true;
      r->state = SPRITE_REQ_FINISHED;
      *result = true;
      return true;
    case SPRITE_REQ_DELETED:
      SendSpriteEvent(r, -2);
      r->state = SPRITE_REQ_FINISHED;
      return true;
    case SPRITE_REQ_FAILED_SENT:
      r->state = SPRITE_REQ_FINISHED;
      return true;
    case SPRITE_REQ_NOTHING:
    case SPRITE_REQ_FILE_FAILED:
    case SPRITE_REQ_DECODE_FAILED:
    case SPRITE_REQ_BUILD_FAILED:
      // The status comes from the state read at the start of the pass: -3 nothing to load, -4
      // file, -5 decode, -6 build.
      SendSpriteEvent(r, state == SPRITE_REQ_NOTHING       ? -3
                         : state == SPRITE_REQ_FILE_FAILED ? -4
                         : state == SPRITE_REQ_DECODE_FAILED ? -5
                                                             : -6);
      // Leaving the failure state keeps the next pass from sending the event again.
      r->state = SPRITE_REQ_FAILED_SENT;
      return async;
    default:
      return true;
  }
}

// An asynchronous call makes one pass; otherwise passes repeat until one returns true. A
// synchronous build thus goes through build, built and finished in one call, and the result is
// true only when the built state was passed.
bool TextureLoadManager::StepSpriteRequest(SpriteLoadRequest* r, bool async) {
  bool result = false;
  ++g_spriteEventHold;
  for (;;) {
    if (SpritePass(r, async, &result) || async) break;
  }
  --g_spriteEventHold;
  if (g_spriteEventHold == 0) SpriteRequest_FlushEvents();
  return result;
}

// Calls come in pairs, true and then false; the one that brings the depth to 0 sends what was
// gathered. Release the manager's lock before that last call.
void SpriteRequest_HoldEvents(bool hold) {
  g_spriteEventHold += hold ? 1 : -1;
  if (g_spriteEventHold == 0) SpriteRequest_FlushEvents();
}

void SpriteRequest_FlushEvents() {
  if (g_spriteEventHold != 0) return;
  std::vector<PendingSpriteEvent> events;
  // The list is swapped out first, so an event added while these are sent waits for the next flush
  // and does not disturb the loop.
  events.swap(PendingSpriteEvents());
  const auto none = static_cast<const char*>(nullptr);
  for (const PendingSpriteEvent& e : events) {
    // Four entries of key, number and text, where a null text means the number is the value. A
    // deleted sprite 12 gives id 12 and status -2.
    const int32_t map = DsMap_CreateWithValues(4, "filename", 0.0, e.fileName.c_str(), "id", double(e.sprite), none,
                                               "http_status", double(e.httpStatus), none, "status", double(e.status),
                                               none);
    Async_QueueEvent(map, ASYNC_EVENT_IMAGE_LOADED);
  }
}

// Owns the data from the call on: storing it clears the local pointer, so the free at the end
// catches just a block that found no place.
void SkeletonLoad_OnPageRead(uint8_t* data, int32_t size, int32_t requestId, int32_t page) {
  TextureLoadManager* manager = TextureLoadManager::Get();
  if (manager != nullptr) {
    CCriticalSectionGuard lock(manager->Mutex());
    SpriteLoadRequest* r = manager->FindSpriteRequest(requestId);
    if (r != nullptr && r->pageData != nullptr && page >= 0 && page < int32_t(r->pageNames.size())) {
      SpriteRequestPage& p = r->pageData[size_t(page)];
      if (data != nullptr && size > 0) {
        p.size = size;
        // A block already stored for this page is replaced and freed.
        if (uint8_t* old = p.data.exchange(data)) MemoryManager_Free(old);
        data = nullptr;
      }
      // Failed reads count as well; without this the request would wait in its reading state for
      // good.
      --r->pending;
    }
  }
  if (data != nullptr) MemoryManager_Free(data);
}

// Works like SkeletonLoad_OnPageRead, for pixels and the decoding count. The size is stored with
// the pixels because the upload needs both.
void SkeletonLoad_OnPageDecoded(uint8_t* pixels, int32_t width, int32_t height, int32_t requestId, int32_t page) {
  TextureLoadManager* manager = TextureLoadManager::Get();
  if (manager != nullptr) {
    CCriticalSectionGuard lock(manager->Mutex());
    SpriteLoadRequest* r = manager->FindSpriteRequest(requestId);
    if (r != nullptr && r->pageData != nullptr && page >= 0 && page < int32_t(r->pageNames.size())) {
      SpriteRequestPage& p = r->pageData[size_t(page)];
      if (pixels != nullptr) {
        p.width = width;
        p.height = height;
        if (uint8_t* old = p.pixels.exchange(pixels)) MemoryManager_Free(old);
        pixels = nullptr;
      }
      --r->decoding;
    }
  }
  if (pixels != nullptr) MemoryManager_Free(pixels);
}

// ---- the skeleton's files in the background ---------------------------------------------

namespace {

// The id itself travels in the pointer argument, so there is nothing to free. If the queue refuses
// the job, the parse runs on this thread.
void QueueSkeletonParse(int32_t requestId) {
  auto job = [](void* argument) { SkeletonLoad_ParseJob(int32_t(reinterpret_cast<intptr_t>(argument))); };
  if (!Jobs_Push(job, reinterpret_cast<void*>(intptr_t(requestId)))) SkeletonLoad_ParseJob(requestId);
}

void StoreSkeletonText(uint8_t* data, int32_t size, int32_t requestId, bool atlas) {
  TextureLoadManager* manager = TextureLoadManager::Get();
  bool parse = false;
  if (manager != nullptr) {
    CCriticalSectionGuard lock(manager->Mutex());
    if (SpriteLoadRequest* r = manager->FindSpriteRequest(requestId)) {
      if (data != nullptr && size > 0) {
        (atlas ? r->atlasSize : r->jsonSize) = size;
        if (uint8_t* old = (atlas ? r->atlasData : r->jsonData).exchange(data)) MemoryManager_Free(old);
        data = nullptr;
      }
      // An empty or missing text counts too. Of the two arrivals just the second sees 0, so the
      // parse is started once, and it reports the missing text itself.
      parse = --r->pending == 0;
    }
  }
  if (data != nullptr) MemoryManager_Free(data);
  // Done after the lock scope has ended, since the parse may run right here and takes the lock
  // itself.
  if (parse) QueueSkeletonParse(requestId);
}

void OnSkeletonFileRead(const uint8_t* data, int32_t size, void* user, bool atlas) {
  const auto id = int32_t(reinterpret_cast<intptr_t>(user));
  StoreSkeletonText(size > 0 ? CopyToBlock(data, std::size_t(size)) : nullptr, size, id, atlas);
}

// Starts the read of one of the two files; false when it completed here.
void ReadSkeletonFileFor(SpriteLoadRequest* r, const std::string& name, bool atlas) {
  std::string bytes;
  void* user = reinterpret_cast<void*>(intptr_t(r->id));
  if (LoadSave_SaveFileExists(name.c_str())) {
    LoadSave_ReadSaveFile(name.c_str(), &bytes);
  } else if (LoadSave_FileExists(name.c_str())) {
    // The user pointer already carries the id, so the kind of file is fixed by choosing one of two
    // callbacks.
    const LoadSaveReadCallback callback = atlas ? [](const uint8_t* d, int32_t n, void* u) { OnSkeletonFileRead(d, n, u, true); }
                                                : [](const uint8_t* d, int32_t n, void* u) { OnSkeletonFileRead(d, n, u, false); };
    if (LoadSave_ReadBundleFileAsync(name.c_str(), callback, user)) return;
    LoadSave_ReadBundleFile(name.c_str(), &bytes);
  }
  // A file found nowhere leaves the bytes empty, which gives a null block that is still counted.
  StoreSkeletonText(CopyToBlock(bytes.data(), bytes.size()), int32_t(bytes.size()), r->id, atlas);
}

}  // namespace

bool SkeletonLoad_StartFiles(const std::string& name, const std::string& directory, int32_t requestId) {
  TextureLoadManager* manager = TextureLoadManager::Get();
  SpriteLoadRequest* r = manager != nullptr ? manager->FindSpriteRequest(requestId) : nullptr;
  if (r == nullptr) return false;
  r->skeletonFolder = directory;
  // Both files are counted before the first read. Counting them one at a time would let the first
  // one reach 0 and start the parse without the other.
  r->pending = 2;
  // The parts are joined as they are, so the directory must bring its own separator: "a/" and "b"
  // give "a/b.atlas".
  ReadSkeletonFileFor(r, directory + name + ".atlas", true);
  ReadSkeletonFileFor(r, directory + name + ".json", false);
  return true;
}

void SkeletonLoad_OnAtlasRead(uint8_t* data, int32_t size, int32_t requestId) {
  StoreSkeletonText(data, size, requestId, true);
}
void SkeletonLoad_OnJsonRead(uint8_t* data, int32_t size, int32_t requestId) {
  StoreSkeletonText(data, size, requestId, false);
}

void SkeletonLoad_ParseJob(int32_t requestId) {
  TextureLoadManager* manager = TextureLoadManager::Get();
  if (manager == nullptr) return;
  // The lock keeps the request in its list while the texts are read.
  CCriticalSectionGuard lock(manager->Mutex());
  SpriteLoadRequest* r = manager->FindSpriteRequest(requestId);
  if (r == nullptr) return;
  const uint8_t* atlasText = r->atlasData.load();
  const uint8_t* jsonText = r->jsonData.load();
  // One missing text is enough to fail the request, which ends with status -4.
  if (atlasText == nullptr || jsonText == nullptr) {
    r->state.exchange(SPRITE_REQ_FILE_FAILED);
    return;
  }
  if (r->skeleton == nullptr) {
    r->state.exchange(SPRITE_REQ_NOTHING);
    return;
  }
  // Storing the state is what lets the main thread leave its wait, so it comes after the parse has
  // filled the request.
  r->state.exchange(SkeletonResource_ParseForRequest(r->skeleton, r, reinterpret_cast<const char*>(atlasText),
                                                     std::size_t(r->atlasSize.load()),
                                                     reinterpret_cast<const char*>(jsonText),
                                                     std::size_t(r->jsonSize.load()))
                        ? SPRITE_REQ_READ_PAGES
                        : SPRITE_REQ_FILE_FAILED);
}

bool SkeletonLoad_CreatePageTextures(int32_t requestId) {
  TextureLoadManager* manager = TextureLoadManager::Get();
  if (manager == nullptr) return false;
  CCriticalSectionGuard lock(manager->Mutex());
  SpriteLoadRequest* r = manager->FindSpriteRequest(requestId);
  // The atlas points back to its request until its textures are made. Clearing that at the end
  // makes a second call return false.
  if (r == nullptr || r->skeleton == nullptr || r->skeleton->atlas == nullptr ||
      r->skeleton->atlas->rendererObject != r) {
    return false;
  }
  for (size_t i = 0; i < r->pages.size() && r->pageData != nullptr; ++i) {
    SpriteRequestPage& page = r->pageData[i];
    uint8_t* data = page.data.load();
    // Page and data belong together by index. A page without bytes is skipped, and the rest still
    // get their textures.
    if (r->pages[i] == nullptr || data == nullptr || page.size <= 0) continue;
    const int32_t texture = Texture_CreateFromImageData(data, uint32_t(page.size.load()));
    if (texture < 0) continue;
    page.data = nullptr;  // the texture keeps it
    r->pages[i]->rendererObject = new SkeletonTextureRecord{nullptr, texture, false};
    // The pixels are taken out of the request and freed whether or not they were uploaded.
    if (uint8_t* pixels = page.pixels.exchange(nullptr)) {
      if (r->prefetch) {
        if (TextureEntry* e = Texture_GetForUse(texture, false, true, true, false))
          GR_Texture_UploadPixels(e->gpuTexture, pixels, page.width, page.height);
      }
      MemoryManager_Free(pixels);
    }
  }
  r->skeleton->atlas->rendererObject = nullptr;
  return true;
}
