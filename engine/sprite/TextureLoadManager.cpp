// Page and group requests step by step. A page request walks
// 0 new -> 1 start -> (2 reading) -> 3 decode -> (4 decoding) -> 5 create or
// 6 decoded -> 7 prefetch -> 8 done -> 10 finished, with 9 cancelled and the
// failures 11 (no entry), 12 (file), 13 (decode); a group request walks
// 0 -> 1 waiting -> 2 loaded / 3 cancelled / 5 unknown / 6 failed -> 4.
// States 2 and 4 belong to a worker: passes leave them alone until its
// completion stores the next state.
#include "engine/sprite/TextureLoadManager.h"

#include <climits>
#include <cstring>
#include <string>
#include <thread>

#include "engine/data/FileRoots.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/Console.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteLoadRequest.h"
#include "engine/sprite/TextureGroups.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/MemoryManager.h"

namespace {

// Nothing in this file deletes or replaces the manager once Init has made it; Clear empties its
// lists but keeps the object.
TextureLoadManager* g_manager = nullptr;

// A substitute does not count as the page's own texture, so a page showing one is still loaded.
// Null gives false, which lets callers pass a lookup result straight in.
bool PageOwnsTexture(const TextureEntry* e) { return e != nullptr && e->gpuTexture != nullptr && !e->substitute; }

// After INT32_MAX the counter goes back to 0, so ids are never negative and -1 stays free to mean
// "none". The counter is a plain integer; the page and group callers hold m_mutex.
int32_t NextId(int32_t* counter) {
  const int32_t id = *counter;
  *counter = id == INT32_MAX ? 0 : id + 1;
  return id;
}

// The exchange takes the pointer out before freeing it, so a repeated call finds null and does
// nothing. The destructor relies on this for requests that have already given their data back.
void FreeFileData(TexturePageRequest* r) {
  if (uint8_t* data = r->fileData.exchange(nullptr)) MemoryManager_Free(data);
  r->fileSize = 0;
}
void FreePixels(TexturePageRequest* r) {
  if (uint8_t* pixels = r->pixels.exchange(nullptr)) MemoryManager_Free(pixels);
}

// A file's bytes in a memory-manager block (what a texture may keep); null
// for an empty or oversized file.
uint8_t* BlockOf(const void* bytes, std::size_t size) {
  // The upper limit exists because a request keeps its file size as an int32_t.
  if (bytes == nullptr || size == 0 || size > std::size_t(INT32_MAX)) return nullptr;
  auto* block = static_cast<uint8_t*>(MemoryManager_AllocateNoClear(size));
  std::memcpy(block, bytes, size);
  return block;
}

// The user value carries the request's id, not its address, so a read that ends after the request
// is gone finds nothing instead of a dangling pointer. An empty read passes null on, which becomes
// PAGE_FILE_FAILED.
void OnBundleRead(const uint8_t* data, int32_t size, void* user) {
  const auto id = int32_t(reinterpret_cast<intptr_t>(user));
  PageRequest_OnFileRead(data != nullptr && size > 0 ? BlockOf(data, std::size_t(size)) : nullptr, size, id);
}

void OnPageDecoded(uint8_t* pixels, int32_t width, int32_t height, void* user, uint8_t) {
  PageRequest_OnDecoded(pixels, width, height, int32_t(reinterpret_cast<intptr_t>(user)));
}

// Starts the decode job that matches the first bytes; false when the bytes
// name no decoder or no job started.
bool StartPageDecode(TexturePageRequest* r) {
  const uint8_t* d = r->fileData.load();
  const std::size_t n = std::size_t(r->fileSize.load());
  if (d == nullptr || n < 4) return false;
  void* user = reinterpret_cast<void*>(intptr_t(r->id));
  // Stored any later, it could overwrite the state a quick completion has just left, and the
  // request would then wait in PAGE_DECODING for a completion that has already come.
  r->state = PAGE_DECODING;  // before the job, which may complete at once
  bool started = false;
  // The job gets the request's own block, so the block must stay where it is during PAGE_DECODING.
  // PagePass does nothing in that state, even for a cancelled request.
  if (std::memcmp(d, "\x89PNG", 4) == 0) {
    started = PNG_DecodeAsync(d, n, &OnPageDecoded, user, false, false);
  } else if (std::memcmp(d, "fioq", 4) == 0 || std::memcmp(d, "2zoq", 4) == 0) {
    started = QIOF_DecodeAsync(d, n, &OnPageDecoded, user, false, 0);
  } else if (std::memcmp(d, "GIF8", 4) == 0) {
    started = GIF_DecodeAsync(d, n, &OnPageDecoded, user, false, 0);
  } else if (d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) {
    started = JPEG_DecodeAsync(d, n, &OnPageDecoded, user, false, 0);
  }
  // When no signature matches or the job is turned down, the request goes on to PAGE_CREATE, where
  // GR_Texture_FromImageData gets the same bytes without decoded pixels.
  if (!started) r->state = PAGE_CREATE;
  return started;
}

// The page's texture from its file data (handed over to the texture).
bool CreatePageTexture(TexturePageRequest* r) {
  TextureEntry* e = r->entry;
  const int32_t size = r->fileSize;
  uint8_t* data = r->fileData.load();
  if (GR_TextureDebugLevel() > 0) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Loaded texture - %s - %d(%08x)\n", r->fileName.c_str(), size,
                           uint32_t(size));
  }
  GPUTextureInfo info;
  GPUTexture* texture = GR_Texture_FromImageData(data, uint32_t(size), &info, 0, false);
  if (texture == nullptr) return false;
  r->fileData = nullptr;  // the texture keeps it
  r->fileSize = 0;
  texture->textureId = r->texture;
  e->gpuTexture = texture;
  e->substitute = false;
  e->width = e->gpuWidth = int16_t(info.width);
  e->height = e->gpuHeight = int16_t(info.height);
  // The size of one texel in texture coordinates: a width of 1024 gives 1/1024, or 0.0009765625. A
  // width of 0 gives 1 instead of a division by zero.
  e->texelWidth = info.width > 0 ? 1.0f / float(info.width) : 1.0f;
  e->texelHeight = info.height > 0 ? 1.0f / float(info.height) : 1.0f;
  return true;
}

// Also used when the texture cannot be made from the data, so PAGE_FILE_FAILED covers more than
// reading. The state is not final: one more pass updates the group and finishes the request.
void PageFailed(TexturePageRequest* r) {
  if (r->entry != nullptr) r->entry->loadError = -1;
  FreeFileData(r);
  r->state = PAGE_FILE_FAILED;
}

}  // namespace

TexturePageRequest::~TexturePageRequest() {
  FreeFileData(this);
  FreePixels(this);
}

TextureLoadManager* TextureLoadManager::Get() { return g_manager; }

void TextureLoadManager::Init() {
  if (g_manager == nullptr) g_manager = new TextureLoadManager();
}

// The request is in no list yet. PagePass queues it on an asynchronous first pass, and the list
// owns it from then on; a synchronous caller has to delete it.
TexturePageRequest* TextureLoadManager::NewPageRequest(int32_t texture, bool prefetch) {
  auto* r = new TexturePageRequest;
  {
    CCriticalSectionGuard lock(m_mutex);
    r->id = NextId(&m_nextPageId);
  }
  r->texture = texture;
  r->prefetch = prefetch;
  return r;
}

TextureGroupRequest* TextureLoadManager::NewGroupRequest(int32_t group, bool prefetch) {
  auto* r = new TextureGroupRequest;
  {
    CCriticalSectionGuard lock(m_mutex);
    r->id = NextId(&m_nextGroupId);
  }
  r->group = group;
  r->prefetch = prefetch;
  return r;
}

// One pass over a page request.
void TextureLoadManager::PagePass(TexturePageRequest* r, bool async, bool* finished, bool* result) {
  TextureEntry* e = r->entry;
  const int32_t state = r->state;
  // For a page that got its texture by another route while this request was under way: what the
  // request has read or decoded is no longer needed.
  const auto ownDone = [&](bool withPrefetch) {
    FreeFileData(r);
    FreePixels(r);
    r->state = withPrefetch && r->prefetch ? PAGE_PREFETCH : PAGE_DONE;
  };
  switch (state) {
    case PAGE_NEW:
      r->entry = Texture_GetEntry(r->texture);
      r->state = r->entry != nullptr ? PAGE_START : PAGE_NO_ENTRY;
      // A request without an entry is queued too, so that a later Update takes it through its end
      // state and deletes it.
      if (async) {
        CCriticalSectionGuard lock(m_mutex);
        m_pages.push_back(r);
        *finished = true;  // this call ends here; the request goes on from the list
      }
      return;
    case PAGE_START: {
      if (r->cancelled) {
        r->state = PAGE_CANCELLED;
        return;
      }
      if (e == nullptr) {
        r->state = PAGE_NO_ENTRY;
        return;
      }
      // Tested again in the later states, because frames may pass between two steps and another
      // request can make the texture in the meantime.
      if (PageOwnsTexture(e)) {
        r->state = r->prefetch ? PAGE_PREFETCH : PAGE_DONE;
        return;
      }
      r->fileName = TextureGroup_PageFileName(e);
      std::string bytes;
      bool read = false;
      // A file in the save area wins over the bundled one of the same name, and it is read right
      // here even for an asynchronous request.
      if (LoadSave_SaveFileExists(r->fileName.c_str())) {
        read = LoadSave_ReadSaveFile(r->fileName.c_str(), &bytes);
      } else if (async) {
        // Set before the read begins, since the completion may run before the call returns and its
        // state must not be overwritten.
        r->state = PAGE_READING;
        if (LoadSave_ReadBundleFileAsync(r->fileName.c_str(), &OnBundleRead,
                                         reinterpret_cast<void*>(intptr_t(r->id)))) {
          *finished = true;
          return;
        }
        PageFailed(r);
        return;
      } else {
        read = LoadSave_ReadBundleFile(r->fileName.c_str(), &bytes);
      }
      // A file that was read but is empty or too large also gives null, and so fails like an
      // unreadable one.
      uint8_t* block = read ? BlockOf(bytes.data(), bytes.size()) : nullptr;
      if (block == nullptr) {
        PageFailed(r);
        return;
      }
      r->fileData = block;
      r->fileSize = int32_t(bytes.size());
      // Only an asynchronous prefetch request decodes on a worker. A request run synchronously
      // from its creation is in no list, so PageRequest_OnDecoded could not find it by id; it
      // makes its texture directly from the file data.
      r->state = !async || !r->prefetch ? PAGE_CREATE : PAGE_DECODE;
      return;
    }
    case PAGE_DECODE:
      if (r->cancelled) {
        FreeFileData(r);
        r->state = PAGE_CANCELLED;
      } else if (e == nullptr) {
        r->state = PAGE_NO_ENTRY;
      } else if (PageOwnsTexture(e)) {
        ownDone(true);
      } else if (r->fileData.load() == nullptr || r->fileSize <= 0) {
        PageFailed(r);
      } else if (StartPageDecode(r) && async) {
        *finished = true;
      }
      return;
    case PAGE_CREATE:
    // Decoded pixels do not replace the file data: both states first make the texture from the
    // file's bytes, and PAGE_DECODED then uploads the pixels into it.
    case PAGE_DECODED:
      if (r->cancelled) {
        FreeFileData(r);
        FreePixels(r);
        r->state = PAGE_CANCELLED;
      } else if (e == nullptr) {
        r->state = PAGE_NO_ENTRY;
      } else if (PageOwnsTexture(e)) {
        ownDone(state == PAGE_CREATE);
      } else if (r->fileData.load() == nullptr || !CreatePageTexture(r)) {
        FreePixels(r);
        PageFailed(r);
      } else if (state == PAGE_DECODED) {
        // The request gives up the pixels before the upload, and they are freed right after it, so
        // nothing is left for the destructor to free twice.
        if (uint8_t* pixels = r->pixels.exchange(nullptr)) {
          GR_Texture_UploadPixels(e->gpuTexture, pixels, r->pixelWidth, r->pixelHeight);
          MemoryManager_Free(pixels);
        }
        r->state = PAGE_DONE;
      } else {
        r->state = r->prefetch ? PAGE_PREFETCH : PAGE_DONE;
        if (async) *finished = true;
      }
      return;
    case PAGE_PREFETCH:
      // Ownership is checked once more because the page may have been unloaded since the previous
      // step; then there is nothing to prefetch and the request simply ends.
      if (!r->cancelled && PageOwnsTexture(e)) GR_Texture_Prefetch(e->gpuTexture);
      r->state = r->cancelled ? PAGE_CANCELLED : PAGE_DONE;
      return;
    case PAGE_DONE:
    case PAGE_CANCELLED:
    case PAGE_NO_ENTRY:
    case PAGE_FILE_FAILED:
    case PAGE_DECODE_FAILED:
      // A worker cannot touch entries: a file it could not read is marked here.
      if (state == PAGE_FILE_FAILED && e != nullptr) e->loadError = -1;
      // A waiting group request watches the flags of its group, so they are refreshed for each
      // outcome, failures included. The result is true for a cancelled page as well as a finished
      // one, as long as there is an entry.
      if (e != nullptr) TextureGroup_UpdateState(e->group);
      *result = (state == PAGE_DONE || state == PAGE_CANCELLED) && e != nullptr;
      r->state = PAGE_FINISHED;
      *finished = true;
      return;
    default:  // finished, or waiting for a worker
      *finished = true;
      return;
  }
}

// Asynchronously this makes one pass and returns false until the pass that ends the request, so
// false does not mean failure there. Synchronously it repeats passes until one sets finished or
// the state is PAGE_FINISHED.
bool TextureLoadManager::StepPageRequest(TexturePageRequest* r, bool async) {
  bool result = false;
  for (;;) {
    bool finished = false;
    const int32_t state = r->state;
    if (!async && (state == PAGE_READING || state == PAGE_DECODING)) {
      std::this_thread::yield();  // a worker holds it; its completion moves it on
      continue;
    }
    PagePass(r, async, &finished, &result);
    if (finished || async || r->state == PAGE_FINISHED) return result;
  }
}

// True covers a request that is still waiting and one that was cancelled, so it does not prove
// that the group is loaded; LoadGroup checks the flags itself for that reason.
bool TextureLoadManager::StepGroupRequest(TextureGroupRequest* r, bool async) {
  for (;;) {
    // Looked up anew at each step, so a group that no longer exists ends the request as unknown.
    const TextureGroup* g = TextureGroup_Get(r->group);
    switch (r->state.load()) {
      case GROUP_NEW:
        if (g == nullptr) {
          r->state = GROUP_UNKNOWN;
        } else {
          for (int32_t texture : g->textures) {
            if (Texture_GetEntry(texture) == nullptr) continue;
            TexturePageRequest* page = NewPageRequest(texture, r->prefetch);
            // Asynchronous pages put themselves into m_pages and are deleted by UpdateLocked.
            // Synchronous ones have run to their end when this returns, so they are deleted here.
            StepPageRequest(page, async);
            if (!async) delete page;
          }
          r->state = GROUP_WAITING;
        }
        // An unknown group is queued as well; its failure is handled by the next Update, and this
        // call still returns true.
        if (async) {
          CCriticalSectionGuard lock(m_mutex);
          m_groups.push_back(r);
          return true;
        }
        break;
      case GROUP_WAITING:
        // Tested before the flags, so a cancelled request ends as cancelled even if its group has
        // become loaded.
        if (r->cancelled) {
          r->state = GROUP_CANCELLED;
        } else if (g == nullptr) {
          r->state = GROUP_UNKNOWN;
        } else if (g->failed) {
          r->state = GROUP_FAILED;
        } else if (g->loaded && (!r->prefetch || g->fetched)) {
          r->state = GROUP_LOADED;
        } else if (async) {
          return true;
        } else {
          // Every page ran to its end where this step began: a group still
          // neither loaded nor failed can only wait forever.
          r->state = GROUP_FAILED;
        }
        break;
      case GROUP_LOADED:
      case GROUP_CANCELLED:
        r->state = GROUP_FINISHED;
        return true;
      case GROUP_UNKNOWN:
      case GROUP_FAILED:
        r->state = GROUP_FINISHED;
        return false;
      default:
        return true;
    }
    // An asynchronous request changes state at most once per call: one Update takes it from
    // waiting to loaded, and the next one finishes and removes it.
    if (async) return true;
  }
}

void TextureLoadManager::Update() {
  SpriteRequest_HoldEvents(true);
  UpdateLocked();
  SpriteRequest_HoldEvents(false);  // the lock is released: the held events go out
}

// Pages are stepped before groups, so flags changed by a page that ends in this pass are seen by
// its group request in the same pass. The lock stays held throughout; the methods called here take
// it again, which the recursive mutex allows.
void TextureLoadManager::UpdateLocked() {
  CCriticalSectionGuard lock(m_mutex);
  for (auto it = m_pages.begin(); it != m_pages.end();) {
    TexturePageRequest* r = *it;
    StepPageRequest(r, true);
    if (r->state == PAGE_FINISHED) {
      // Erasing from a std::list leaves other iterators valid and returns the next one, so the
      // walk goes on from there. The request leaves the list before it is deleted, so no search
      // can return a freed one.
      it = m_pages.erase(it);
      delete r;
    } else {
      ++it;
    }
  }
  for (auto it = m_sprites.begin(); it != m_sprites.end();) {
    SpriteLoadRequest* r = *it;
    StepSpriteRequest(r, true);
    if (r->state == SPRITE_REQ_FINISHED) {
      it = m_sprites.erase(it);
      delete r;  // the release
    } else {
      ++it;
    }
  }
  for (auto it = m_groups.begin(); it != m_groups.end();) {
    TextureGroupRequest* r = *it;
    StepGroupRequest(r, true);
    if (r->state == GROUP_FINISHED) {
      it = m_groups.erase(it);
      delete r;
    } else {
      ++it;
    }
  }
}

bool TextureLoadManager::LoadGroup(int32_t group, bool prefetch, bool async) {
  TextureGroup* g = TextureGroup_Get(group);
  if (g == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", group);
    return false;
  }
  // A group of this type counts as a success here, since there is nothing to load on request;
  // UnloadGroup refuses the same type with false.
  if (g->loadType == 0) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with texturegroup_load() "
                           "- \"%s\" is of type Default\n",
                           g->name != nullptr ? g->name : "");
    return true;
  }
  if (g->loaded && (!prefetch || g->fetched)) return true;
  // A load already under way is not doubled. The false tells the caller that the group is not
  // ready yet.
  if (FindGroupRequest(group, prefetch) >= 0) return false;
  TextureGroupRequest* r = NewGroupRequest(group, prefetch);
  const bool result = StepGroupRequest(r, async);
  // The request now belongs to m_groups, so it must not be deleted here. A synchronous one was
  // never queued and is deleted below.
  if (async) return result;
  delete r;
  return g->loaded && (!prefetch || g->fetched);
}

bool TextureLoadManager::UnloadGroup(int32_t group) {
  TextureGroup* g = TextureGroup_Get(group);
  if (g == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", group);
    return false;
  }
  if (g->loadType == 0) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
                           g->name != nullptr ? g->name : "");
    return false;
  }
  // Cancelling comes before unloading: a request still on its way would find the page without a
  // texture and load it again.
  CancelGroupRequests(group, true);
  VertexBuilder_Flush();  // no queued quad may name a texture about to go
  for (int32_t texture : g->textures) {
    if (Texture_GetEntry(texture) != nullptr) Texture_Unload(texture);
  }
  // Comes last because the group's state has to reflect pages that are already gone; a stale
  // loaded flag would make LoadGroup return at once without loading.
  TextureGroup_UpdateState(group);
  return true;
}

// The pointer is good only while the request stays queued, as Update deletes finished requests.
// The worker completions therefore hold the mutex around both the search and the use of the
// result.
TexturePageRequest* TextureLoadManager::FindPageRequest(int32_t id) {
  CCriticalSectionGuard lock(m_mutex);
  for (TexturePageRequest* r : m_pages) {
    if (r->id == id) return r;
  }
  return nullptr;
}

TextureGroupRequest* TextureLoadManager::FindGroupRequestById(int32_t id) {
  CCriticalSectionGuard lock(m_mutex);
  for (TextureGroupRequest* r : m_groups) {
    if (r->id == id) return r;
  }
  return nullptr;
}

int32_t TextureLoadManager::FindGroupRequest(int32_t group, bool prefetch) {
  CCriticalSectionGuard lock(m_mutex);
  // A cancelled request is on its way out: it loads nothing, so it neither
  // blocks a new load nor counts as loading.
  for (TextureGroupRequest* r : m_groups) {
    // With one plain request queued for group 3, asking with prefetch false gives its id and
    // asking with true gives -1, so a prefetching load of that group still makes its own request.
    if (r->group == group && (!prefetch || r->prefetch) && !r->cancelled) return r->id;
  }
  return -1;
}

TexturePageRequest* TextureLoadManager::FindPrefetchPageRequest(int32_t texture) {
  CCriticalSectionGuard lock(m_mutex);
  for (TexturePageRequest* r : m_pages) {
    if (r->texture == texture && r->prefetch && !r->cancelled) return r;
  }
  return nullptr;
}

// Only marks the requests. They stay queued and free their data in a later pass; one held by a
// worker gets there once the completion has stored its next state.
void TextureLoadManager::CancelTextureRequests(int32_t texture, bool alsoGroup) {
  CCriticalSectionGuard lock(m_mutex);
  for (TexturePageRequest* r : m_pages) {
    if (r->texture == texture) r->cancelled = true;
  }
  if (!alsoGroup) return;
  const TextureEntry* e = Texture_GetEntry(texture);
  // False keeps the two cancel methods from calling each other without end, and it leaves the
  // other pages of the group loading.
  if (e != nullptr && e->group >= 0) CancelGroupRequests(e->group, false);
}

void TextureLoadManager::CancelGroupRequests(int32_t group, bool alsoPages) {
  CCriticalSectionGuard lock(m_mutex);
  bool any = false;
  for (TextureGroupRequest* r : m_groups) {
    if (r->group != group) continue;
    r->cancelled = true;
    any = true;
  }
  const TextureGroup* g = TextureGroup_Get(group);
  // Requests for the group are marked even if the group itself is unknown; only the walk over its
  // pages needs it.
  if (!alsoPages || g == nullptr) return;
  (void)any;
  for (int32_t texture : g->textures) CancelTextureRequests(texture, false);
}

int32_t TextureLoadManager::PageRequestCount() {
  CCriticalSectionGuard lock(m_mutex);
  return int32_t(m_pages.size());
}

int32_t TextureLoadManager::SpriteRequestCount() {
  CCriticalSectionGuard lock(m_mutex);
  return int32_t(m_sprites.size());
}

int32_t TextureLoadManager::GroupRequestCount() {
  CCriticalSectionGuard lock(m_mutex);
  return int32_t(m_groups.size());
}

// The id counters are not reset, so a late completion for a dropped request does not match one
// made soon afterwards; it finds nothing, and its block is freed.
void TextureLoadManager::Clear() {
  CCriticalSectionGuard lock(m_mutex);
  for (TexturePageRequest* r : m_pages) delete r;
  for (TextureGroupRequest* r : m_groups) delete r;
  for (SpriteLoadRequest* r : m_sprites) delete r;
  m_pages.clear();
  m_groups.clear();
  m_sprites.clear();
}

void PageRequest_OnFileRead(uint8_t* data, int32_t size, int32_t requestId) {
  TextureLoadManager* manager = TextureLoadManager::Get();
  TexturePageRequest* r = nullptr;
  if (manager != nullptr) {
    // Held from the search to the last store, so Update cannot delete the request in between.
    CCriticalSectionGuard lock(manager->Mutex());
    r = manager->FindPageRequest(requestId);
    if (r != nullptr) {
      if (data != nullptr && size > 0) {
        r->fileSize = size;
        r->fileData.exchange(data);
        // The state is stored last, so whoever sees the new state also finds the size and the
        // data. A cancelled request takes the block too, and its next pass frees it.
        r->state.exchange(r->prefetch ? PAGE_DECODE : PAGE_CREATE);
      } else {
        r->state.exchange(PAGE_FILE_FAILED);
      }
      return;
    }
  }
  if (data != nullptr) MemoryManager_Free(data);
}

void PageRequest_OnDecoded(uint8_t* pixels, int32_t width, int32_t height, int32_t requestId) {
  TextureLoadManager* manager = TextureLoadManager::Get();
  if (manager != nullptr) {
    CCriticalSectionGuard lock(manager->Mutex());
    if (TexturePageRequest* r = manager->FindPageRequest(requestId)) {
      if (pixels != nullptr) {
        r->pixelWidth = width;
        r->pixelHeight = height;
        r->pixels.exchange(pixels);
        // Stored after the dimensions and the pixels, because PagePass reads all three as soon as
        // it sees PAGE_DECODED.
        r->state.exchange(PAGE_DECODED);
      } else {
        r->state.exchange(PAGE_DECODE_FAILED);
      }
      return;
    }
  }
  if (pixels != nullptr) MemoryManager_Free(pixels);
}

// The result says whether the caller can go on now: either a substitute is acceptable or the page
// has its own texture. An asynchronous request made here is usually only queued, so a caller that
// allows no substitute gets false and has to ask again in a later frame.
bool TextureLoad_RequestLoad(int32_t id, bool substituteAllowed, bool force, bool synchronous, bool wholeGroup) {
  TextureEntry* e = Texture_GetEntry(id);
  if (e == nullptr) return false;
  TextureLoadManager* manager = TextureLoadManager::Get();
  bool own = PageOwnsTexture(e);
  if (manager == nullptr) return substituteAllowed || own;
  // With loadOnDemand off, only forced requests and internal entries start a load; the others just
  // report what is there.
  if (!force && !e->internal && !manager->loadOnDemand) return substituteAllowed || own;
  const bool async = !synchronous && manager->asynchronous;
  const TextureGroup* g = TextureGroup_Get(e->group);
  if (wholeGroup && g != nullptr && g->loadType == 1) {
    if (g->loaded) return true;
    // This is asked for repeatedly while a page is missing, so a prefetching request that is still
    // queued must stop further ones from piling up.
    if (manager->FindGroupRequest(e->group, true) >= 0) return substituteAllowed || own;
    TextureGroupRequest* r = manager->NewGroupRequest(e->group, true);
    manager->StepGroupRequest(r, async);
    if (!async) delete r;
  } else {
    if (own) return true;
    if (manager->FindPrefetchPageRequest(id) != nullptr) return substituteAllowed || own;
    TexturePageRequest* r = manager->NewPageRequest(id, true);
    manager->StepPageRequest(r, async);
    if (!async) delete r;
  }
  // The entry is fetched again because a synchronous load may have given the page its texture by
  // now, which the earlier value of own does not show.
  own = PageOwnsTexture(Texture_GetEntry(id));
  return substituteAllowed || own;
}

void TextureLoadManager_InstallHooks() {
  // The manager must exist before the hooks can be called: the cancelRequests hook uses Get()
  // without a null check.
  TextureLoadManager::Init();
  Texture_Hooks.requestLoad = &TextureLoad_RequestLoad;
  Sprite_Hooks.cancelRequests = [](int32_t index) { TextureLoadManager::Get()->CancelSpriteRequests(index); };
  // The fallback sprite's first frame stands in for pages not loaded yet.
  Texture_Hooks.fallbackSpriteTexture = []() -> int32_t {
    const TextureLoadManager* manager = TextureLoadManager::Get();
    const CSprite* sprite = manager != nullptr ? Sprite_Get(manager->fallbackSprite) : nullptr;
    if (sprite == nullptr) return -1;
    if (sprite->entryCount > 0 && sprite->entries != nullptr && sprite->entries[0] != nullptr)
      return sprite->entries[0]->texture;
    if (sprite->textureCount > 0 && sprite->textures != nullptr) return sprite->textures[0];
    return -1;
  };
}
