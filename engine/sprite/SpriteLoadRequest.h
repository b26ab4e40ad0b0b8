// A sprite built in the background (an image file, a download or a skeleton
// with its atlas pages): the request record the texture load manager keeps in
// its sprite list, its states, and the event 60 that ends it.
// Invariants: what the request holds is freed exactly once, by its release,
// unless the handed-over flag says the sprite owns it now; workers touch a
// request only under the manager's lock, found by id, storing by atomic
// exchange; a request whose sprite was deleted never touches the sprite slot.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSkeletonResource;
struct SkelAtlasPage;
struct TexturePageEntry;

enum SpriteRequestState : int32_t {
  SPRITE_REQ_NEW = 0,
  SPRITE_REQ_WAITING = 1,        // image or skeleton files on their way
  SPRITE_REQ_READ_PAGES = 2,     // start reading the atlas pages
  SPRITE_REQ_PAGES_READING = 3,
  SPRITE_REQ_DECODE_PAGES = 4,
  SPRITE_REQ_PAGES_DECODING = 5,
  SPRITE_REQ_BUILD = 6,
  SPRITE_REQ_BUILT = 7,
  SPRITE_REQ_DELETED = 8,
  SPRITE_REQ_FAILED_SENT = 10,
  SPRITE_REQ_FINISHED = 11,
  SPRITE_REQ_NOTHING = 12,       // no skeleton or pages, or the sprite is gone
  SPRITE_REQ_FILE_FAILED = 13,   // download, file or skeleton failure
  SPRITE_REQ_DECODE_FAILED = 14,
  SPRITE_REQ_BUILD_FAILED = 15,
};

// One atlas page of a skeleton request.
struct SpriteRequestPage {
  std::atomic<uint8_t*> data{nullptr};  // memory-manager block
  std::atomic<int32_t> size{0};
  std::atomic<uint8_t*> pixels{nullptr};
  std::atomic<int32_t> width{0};
  std::atomic<int32_t> height{0};
};

struct SpriteLoadRequest {
  SpriteLoadRequest(const char* name, int32_t spriteIndex, int32_t frames, int32_t xOrigin, int32_t yOrigin,
                    bool keepPixels);
  ~SpriteLoadRequest();  // the release
  SpriteLoadRequest(const SpriteLoadRequest&) = delete;
  SpriteLoadRequest& operator=(const SpriteLoadRequest&) = delete;

  int32_t id = 0;
  int32_t sprite;
  int32_t frameCount;
  int32_t xOrigin, yOrigin;
  bool prefetch;
  std::string fileName;
  std::atomic<uint8_t*> fileData{nullptr};  // memory-manager blocks
  std::atomic<int32_t> fileSize{0};
  std::atomic<uint8_t*> pixels{nullptr};
  int32_t imageWidth = 0, imageHeight = 0;
  std::atomic<int32_t> httpStatus{200};
  std::vector<TexturePageEntry*> frameEntries;  // owned until handed over
  int32_t bounds[4] = {0, 0, 0, 0};
  CSkeletonResource* skeleton = nullptr;
  std::string skeletonFolder;
  // The atlas and skeleton texts read in the background (memory-manager blocks).
  std::atomic<uint8_t*> atlasData{nullptr};
  std::atomic<int32_t> atlasSize{0};
  std::atomic<uint8_t*> jsonData{nullptr};
  std::atomic<int32_t> jsonSize{0};
  std::vector<std::string> pageNames;
  std::vector<SkelAtlasPage*> pages;
  std::unique_ptr<SpriteRequestPage[]> pageData;  // made when the pages are read
  std::atomic<int32_t> pending{0};                // page reads outstanding
  std::atomic<int32_t> decoding{0};               // page decodes outstanding
  std::atomic<int32_t> state{SPRITE_REQ_NEW};
  std::atomic<bool> spriteDeleted{false};
  bool handedOver = false;
};

// What building the sprite needs of the run-time sprites (not built yet):
// fills the sprite from the request (frames, uploaded pixels or the
// skeleton); false when it cannot. Null: every build fails.
struct SpriteRequestHooks {
  bool (*setupFromRequest)(SpriteLoadRequest* request);
};
extern SpriteRequestHooks SpriteRequest_Hooks;

// The events 60 of finished requests are queued once no step holds them
// back: Update holds them while it has the manager's lock and queues them
// after releasing it (the asynchronous pass takes HttpMutex before the
// manager's lock, so the two are never taken the other way round).
void SpriteRequest_HoldEvents(bool hold);
void SpriteRequest_FlushEvents();

// The background load of a skeleton's two files: each read completion stores
// its text and counts the pending reads down; the one that reaches 0 queues
// the parse (so no job waits by pushing itself again). The parse reads the
// atlas with the request as its renderer object (each page is listed on the
// request) and moves the request to 2, 12 or 13.
// Starts the two reads for the request of that id ("<dir><name>.atlas" and
// ".json", the save area first); false when there is no such request.
bool SkeletonLoad_StartFiles(const std::string& name, const std::string& directory, int32_t requestId);
void SkeletonLoad_OnAtlasRead(uint8_t* data, int32_t size, int32_t requestId);
void SkeletonLoad_OnJsonRead(uint8_t* data, int32_t size, int32_t requestId);
void SkeletonLoad_ParseJob(int32_t requestId);
// Main thread, when the sprite takes the resource: textures for the pages
// read in the background; false when the request or its atlas is not there.
bool SkeletonLoad_CreatePageTextures(int32_t requestId);

// Worker completions of the atlas pages: find the request by id under the
// lock; what no request takes is freed.
void SkeletonLoad_OnPageRead(uint8_t* data, int32_t size, int32_t requestId, int32_t page);
void SkeletonLoad_OnPageDecoded(uint8_t* pixels, int32_t width, int32_t height, int32_t requestId, int32_t page);
