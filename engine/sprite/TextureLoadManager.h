// The texture load manager: page requests (one page file read, decoded and
// made into the page's texture) and group requests (every page of a dynamic
// group), advanced a step per frame or run to completion where they are made.
// Invariants: every search, append and removal of a list happens under
// "TextureLoadMutex" (recursive); workers only find their request by id
// under the lock and store file data, pixels and the next state by atomic
// exchange, and the lock is never held while a file is read or an image
// decoded on a worker. Texture entries and group flags are written by the
// main thread only. A request leaves its list only in its finished state,
// having given back everything it held.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>

#include "engine/platform/Lock.h"

struct TextureEntry;
struct SpriteLoadRequest;

enum TexturePageState : int32_t {
  PAGE_NEW = 0,
  PAGE_START = 1,
  PAGE_READING = 2,
  PAGE_DECODE = 3,
  PAGE_DECODING = 4,
  PAGE_CREATE = 5,
  PAGE_DECODED = 6,
  PAGE_PREFETCH = 7,
  PAGE_DONE = 8,
  PAGE_CANCELLED = 9,
  PAGE_FINISHED = 10,
  PAGE_NO_ENTRY = 11,
  PAGE_FILE_FAILED = 12,
  PAGE_DECODE_FAILED = 13,
};

enum TextureGroupState : int32_t {
  GROUP_NEW = 0,
  GROUP_WAITING = 1,
  GROUP_LOADED = 2,
  GROUP_CANCELLED = 3,
  GROUP_FINISHED = 4,
  GROUP_UNKNOWN = 5,
  GROUP_FAILED = 6,
};

struct TexturePageRequest {
  int32_t id = 0;
  int32_t texture = -1;
  bool prefetch = false;
  std::string fileName;
  // Handed over by workers; the file data is a memory-manager block.
  std::atomic<uint8_t*> fileData{nullptr};
  std::atomic<int32_t> fileSize{0};
  std::atomic<uint8_t*> pixels{nullptr};
  std::atomic<int32_t> pixelWidth{0};
  std::atomic<int32_t> pixelHeight{0};
  std::atomic<int32_t> state{PAGE_NEW};
  std::atomic<bool> cancelled{false};
  TextureEntry* entry = nullptr;

  ~TexturePageRequest();  // frees what it still holds
};

struct TextureGroupRequest {
  int32_t id = 0;
  int32_t group = -1;
  bool prefetch = false;
  std::atomic<int32_t> state{GROUP_NEW};
  std::atomic<bool> cancelled{false};
};

class TextureLoadManager {
 public:
  // Made once by Init; null before (the manager "does not exist").
  static TextureLoadManager* Get();
  static void Init();

  CCriticalSection& Mutex() { return m_mutex; }

  // The per-frame step of every queued request (main thread).
  void Update();
  // One step when asynchronous, else to the end; true when the page finished
  // with its texture made (pages) / unless the group failed or is unknown.
  bool StepPageRequest(TexturePageRequest* request, bool asynchronous);
  bool StepGroupRequest(TextureGroupRequest* request, bool asynchronous);
  bool LoadGroup(int32_t group, bool prefetch, bool asynchronous);
  bool UnloadGroup(int32_t group);

  // Under the lock (taken here).
  TexturePageRequest* FindPageRequest(int32_t id);
  TextureGroupRequest* FindGroupRequestById(int32_t id);
  // First request of the group with that prefetch flag (any with false); -1 none.
  int32_t FindGroupRequest(int32_t group, bool prefetch);
  // The first queued page request of a texture with prefetch set, or null.
  TexturePageRequest* FindPrefetchPageRequest(int32_t texture);
  void CancelTextureRequests(int32_t texture, bool alsoGroup);
  void CancelGroupRequests(int32_t group, bool alsoPages);

  // New requests with the next ids (not queued).
  TexturePageRequest* NewPageRequest(int32_t texture, bool prefetch);
  TextureGroupRequest* NewGroupRequest(int32_t group, bool prefetch);

  // Sprite requests (SpriteLoadRequest.h): a new request with the next id
  // (not queued); one step (asynchronous) or steps until a waiting state;
  // true when it finished with the sprite built.
  SpriteLoadRequest* NewSpriteRequest(const char* name, int32_t sprite, int32_t frames, int32_t xOrigin,
                                      int32_t yOrigin, bool prefetch);
  bool StepSpriteRequest(SpriteLoadRequest* request, bool asynchronous);
  SpriteLoadRequest* FindSpriteRequest(int32_t id);
  // Marks the requests of a deleted sprite.
  void CancelSpriteRequests(int32_t sprite);

  int32_t PageRequestCount();
  int32_t GroupRequestCount();
  int32_t SpriteRequestCount();
  // Drops every request (their workers must have delivered); for shutdown
  // and tests.
  void Clear();

  bool loadOnDemand = true;
  bool showDebugInfo = false;
  bool asynchronous = true;
  int32_t fallbackSprite = -1;

 private:
  TextureLoadManager() = default;
  void PagePass(TexturePageRequest* r, bool asynchronous, bool* finished, bool* result);
  void UpdateLocked();

  CCriticalSection m_mutex;
  std::list<TexturePageRequest*> m_pages;
  std::list<TextureGroupRequest*> m_groups;
  std::list<SpriteLoadRequest*> m_sprites;
  int32_t m_nextPageId = 0;
  int32_t m_nextGroupId = 0;
  int32_t m_nextSpriteId = 0;
  bool SpritePass(SpriteLoadRequest* r, bool asynchronous, bool* result);
};

// Worker completions: find the request by id under the lock and hand over.
// A block that no request takes is freed.
void PageRequest_OnFileRead(uint8_t* data, int32_t size, int32_t requestId);
void PageRequest_OnDecoded(uint8_t* pixels, int32_t width, int32_t height, int32_t requestId);

// The load manager's part of Texture_RequestLoad (Texture_Hooks.requestLoad).
bool TextureLoad_RequestLoad(int32_t id, bool substituteAllowed, bool force, bool synchronous, bool wholeGroup);

// Fills the texture table's load hook and makes the manager.
void TextureLoadManager_InstallHooks();
