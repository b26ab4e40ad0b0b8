// Sprite load requests in the texture load manager: the states a test sets
// where the run-time sprites would (workers and the build in a fake hook),
// the event 60 each ending sends, a sprite deleted meanwhile, atlas pages
// read with one missing, and the release by the handed-over flag (the
// sanitizer build catches a leak or a double free).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/Async.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/graphics/TexturePageEntry.h"
#include "engine/platform/Console.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteLoadRequest.h"
#include "engine/sprite/TextureLoadManager.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/MemoryManager.h"
#include "tests/sprite/image_fixtures.h"

namespace sprite_request_test {

namespace {

// Drives load requests by hand: a test queues a request, sets the state a worker would have set,
// and calls Update until the request leaves the manager. Walk records the states on the way, and
// QueuedEvents turns the events left behind into text to compare. HeldReads keeps file jobs back
// until RunAll, so a test can look at a request between the start and the end of a read. Builds
// replaces the step that hands a finished request to its sprite. Both keep static state; SetUp
// resets the counters of Builds, and TearDown runs the jobs still held before it clears the
// manager.
struct HeldReads {
  static inline std::vector<std::pair<void (*)(void*), void*>> jobs;
  static bool Push(void (*job)(void*), void* argument) {
    jobs.emplace_back(job, argument);
    return true;
  }
  static void RunAll() {
    // The list is moved out first because a job may push another one while it runs, which would
    // grow the vector under the loop. Such a job stays in the list for the next RunAll.
    auto pending = std::move(jobs);
    jobs.clear();
    for (auto& j : pending) j.first(j.second);
  }
};

// Its static fields let a test choose the outcome through succeed and see through calls whether a
// build was tried at all.
struct Builds {
  static inline int calls = 0;
  static inline bool succeed = true;
  // A build takes the frames and the file data as the sprite would.
  static bool Setup(SpriteLoadRequest* r) {
    ++calls;
    // A failed build leaves before it takes anything, so the frame entries and the file data still
    // belong to the request and must be freed with it.
    if (!succeed) return false;
    // The deleted pointers stay in frameEntries, so after a true return the request must not
    // delete them again. The file data differs: exchange empties the field, and a later release
    // finds null there.
    for (TexturePageEntry* e : r->frameEntries) delete e;
    if (uint8_t* data = r->fileData.exchange(nullptr)) MemoryManager_Free(data);
    return true;
  }
};

// The queued events 60, as text: "filename|id|http_status|status".
std::vector<std::string> QueuedEvents() {
  // Walks the list of async requests, keeps those for a loaded image and reads each one's map by
  // key, so the order of keys in the map does not matter.
  std::vector<std::string> out;
  for (HTTP_REQ_CONTEXT* r = Async_RequestList(); r != nullptr; r = r->next) {
    auto* e = static_cast<QueuedEventData*>(r->userData);
    if (e == nullptr || e->event != ASYNC_EVENT_IMAGE_LOADED) continue;
    std::map<std::string, std::string> m;
    CDS_Dictionary* map = DsMap_Get(e->map);
    for (DsMapNode* n = map->First(); n != nullptr; n = map->Next(n)) {
      // A null text means the value is not a string; it is then read as a number and cut to an
      // int, so an id of 3.0 is written as "3".
      const char* text = RValue_StringText(&n->entry.value);
      m[RValue_StringText(&n->entry.key)] = text != nullptr ? text : std::to_string(int(RValue_GetReal(&n->entry.value)));
    }
    // A key absent from the map gives an empty field here, so a missing id shows up in a failed
    // comparison as "hero.png||200|0".
    out.push_back(m["filename"] + "|" + m["id"] + "|" + m["http_status"] + "|" + m["status"]);
  }
  return out;
}

// Gives each test one live sprite, the fake build and its own save and program directories under a
// temporary root, then puts back the hooks and directories it changed.
class SpriteRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hooks = SpriteRequest_Hooks;
    SpriteRequest_Hooks.setupFromRequest = &Builds::Setup;
    Builds::calls = 0;
    Builds::succeed = true;
    Sprite_Init();
    m_sprite = Sprite_Add(new CSprite(), "target");
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and not a string literal.
    char pattern[] = "/tmp/engine-spritereq-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    std::filesystem::create_directories(m_root + "/save");
    std::filesystem::create_directories(m_root + "/prog");
    LoadSave_SetSaveDirectory((m_root + "/save/").c_str());
    LoadSave_SetProgramDirectory((m_root + "/prog/").c_str());
  }
  void TearDown() override {
    // Held jobs finish while the manager still has its requests, since their completions look
    // requests up there. A job left in the static list would otherwise run in a later test.
    HeldReads::RunAll();
    LoadSave_SetJobPush(nullptr);
    Manager()->Clear();
    Async_ForgetRequests();
    DS_FreeAll();
    Sprite_FreeAll();
    SpriteRequest_Hooks = m_hooks;
    LoadSave_SetSaveDirectory(nullptr);
    LoadSave_SetProgramDirectory(nullptr);
    // With an error code remove_all reports a failure without throwing, so cleaning up cannot end
    // the test run.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  static TextureLoadManager* Manager() { return TextureLoadManager::Get(); }

  // A queued request holding two frame entries and file data, as a decoder
  // completion leaves it.
  SpriteLoadRequest* Queued(int32_t sprite) {
    SpriteLoadRequest* r = Manager()->NewSpriteRequest("hero.png", sprite, 2, 0, 0, false);
    Manager()->StepSpriteRequest(r, true);
    r->frameEntries = {new TexturePageEntry(), new TexturePageEntry()};
    // The buffer comes from the memory manager because the fake build gives it back with
    // MemoryManager_Free; memory from new would not match.
    auto* data = static_cast<uint8_t*>(MemoryManager_AllocateNoClear(8));
    std::memset(data, 1, 8);
    r->fileData = data;
    r->fileSize = 8;
    return r;
  }

  // States after each update until the request leaves the list.
  std::vector<int32_t> Walk(SpriteLoadRequest* r) {
    // The id is copied because the last Update removes the request, after which r must not be
    // read. From then on the lookup by id decides, and FINISHED is recorded without touching r.
    const int32_t id = r->id;
    std::vector<int32_t> seen;
    // The limit of ten updates turns a stuck request into a failed comparison instead of an
    // endless loop. A build that succeeds needs two: BUILT, then FINISHED.
    for (int i = 0; i < 10 && Manager()->FindSpriteRequest(id) != nullptr; ++i) {
      Manager()->Update();
      seen.push_back(Manager()->FindSpriteRequest(id) != nullptr ? int32_t(r->state) : int32_t(SPRITE_REQ_FINISHED));
    }
    return seen;
  }

  void WriteFile(const std::string& relative, const Bytes& bytes) {
    const std::string path = m_root + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // when the method returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  int32_t m_sprite = -1;
  std::string m_root;

 private:
  SpriteRequestHooks m_hooks{};
};

// Each row starts from a state set by hand and lists the state after every Update. For a failing
// build these are BUILD_FAILED, FAILED_SENT and FINISHED, so three updates, with one event of
// status -6.
TEST_F(SpriteRequestTest, EachEndingSendsOneEventWithItsStatus) {
  const struct {
    const char* name;
    int32_t from;       // the state a worker or a decoder would set
    bool spriteExists;
    bool builds;
    int32_t httpStatus;
    std::vector<int32_t> states;
    const char* status;
  } cases[] = {
      {"built", SPRITE_REQ_BUILD, true, true, 200, {SPRITE_REQ_BUILT, SPRITE_REQ_FINISHED}, "0"},
      {"the build fails", SPRITE_REQ_BUILD, true, false, 200,
       {SPRITE_REQ_BUILD_FAILED, SPRITE_REQ_FAILED_SENT, SPRITE_REQ_FINISHED}, "-6"},
      {"the sprite is gone", SPRITE_REQ_BUILD, false, true, 200,
       {SPRITE_REQ_NOTHING, SPRITE_REQ_FAILED_SENT, SPRITE_REQ_FINISHED}, "-3"},
      {"no skeleton pages to read", SPRITE_REQ_READ_PAGES, true, true, 200,
       {SPRITE_REQ_NOTHING, SPRITE_REQ_FAILED_SENT, SPRITE_REQ_FINISHED}, "-3"},
      {"a download answering 404", SPRITE_REQ_FILE_FAILED, true, true, 404,
       {SPRITE_REQ_FAILED_SENT, SPRITE_REQ_FINISHED}, "-4"},
      {"a decode failure", SPRITE_REQ_DECODE_FAILED, true, true, 200,
       {SPRITE_REQ_FAILED_SENT, SPRITE_REQ_FINISHED}, "-5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Builds::succeed = c.builds;
    // The table holds a single sprite, so 999 names none. The request accepts the number, and its
    // absence is noticed when the build is due.
    const int32_t sprite = c.spriteExists ? m_sprite : 999;
    SpriteLoadRequest* r = Queued(sprite);
    EXPECT_EQ(r->state, SPRITE_REQ_WAITING);
    Manager()->Update();
    EXPECT_EQ(r->state, SPRITE_REQ_WAITING) << "a waiting request waits";
    r->httpStatus = c.httpStatus;
    r->state = c.from;
    EXPECT_EQ(Walk(r), c.states);
    // Comparing with a whole list of one element catches an event sent twice as well as one not
    // sent.
    EXPECT_EQ(QueuedEvents(), (std::vector<std::string>{"hero.png|" + std::to_string(sprite) + "|" +
                                                        std::to_string(c.httpStatus) + "|" + c.status}));
    // The event queue and its maps outlive the request, so they are emptied here; the next row
    // would otherwise also see this row's event.
    Async_ForgetRequests();
    DS_FreeAll();
  }
}

// Deleting the sprite marks its request at once but leaves the state alone, as a decode may still
// be under way. The next Update after the decode sees the mark and goes to DELETED instead of
// building; the status is -2, apart from the -3 of a sprite that was not there.
TEST_F(SpriteRequestTest, ASpriteDeletedWhileItsImageDecodesIsLeftAlone) {
  SpriteLoadRequest* r = Queued(m_sprite);
  ASSERT_TRUE(Sprite_Delete(m_sprite));
  EXPECT_TRUE(r->spriteDeleted);
  r->state = SPRITE_REQ_BUILD;  // the decode completes
  EXPECT_EQ(Walk(r), (std::vector<int32_t>{SPRITE_REQ_DELETED, SPRITE_REQ_FINISHED}));
  EXPECT_EQ(Builds::calls, 0) << "the sprite slot is not touched";
  EXPECT_EQ(QueuedEvents(), (std::vector<std::string>{"hero.png|" + std::to_string(m_sprite) + "|200|-2"}));
}

TEST_F(SpriteRequestTest, AtlasPagesWithOneMissingMoveOnWhenTheOtherArrives) {
  // Sixteen bytes are 2 x 2 pixels of four channels. The second page, missing.png, is deliberately
  // not written.
  WriteFile("prog/dir/a.png", MakeRgbaPng(2, 2, Bytes(16, 0x30)));
  for (bool prefetch : {false, true}) {
    SCOPED_TRACE(prefetch);
    // Holding the reads makes PAGES_READING visible; run at once, they would be over before the
    // first check.
    LoadSave_SetJobPush(&HeldReads::Push);
    SpriteLoadRequest* r = Manager()->NewSpriteRequest("dir/hero.json", m_sprite, 0, 0, 0, prefetch);
    Manager()->StepSpriteRequest(r, true);
    r->skeleton = new CSkeletonResource();
    r->skeletonFolder = "dir/";
    r->pageNames = {"a.png", "missing.png"};
    r->state = SPRITE_REQ_READ_PAGES;  // the skeleton was parsed
    Manager()->Update();
    EXPECT_EQ(r->state, SPRITE_REQ_PAGES_READING);
    EXPECT_EQ(r->pending, 1) << "the missing page counts itself off at once";
    Manager()->Update();
    EXPECT_EQ(r->state, SPRITE_REQ_PAGES_READING) << "waits for the other read";
    HeldReads::RunAll();
    EXPECT_EQ(r->pending, 0);
    Manager()->Update();
    // Without prefetch the encoded page bytes go straight to the build. With it the pages are
    // decoded first, which takes two more updates to reach BUILD.
    EXPECT_EQ(r->state, prefetch ? SPRITE_REQ_DECODE_PAGES : SPRITE_REQ_BUILD);
    EXPECT_NE(r->pageData[0].data.load(), nullptr);
    // A page that could not be read keeps a null slot and does not fail the request.
    EXPECT_EQ(r->pageData[1].data.load(), nullptr);
    if (prefetch) {
      Manager()->Update();  // the decodes run where they are queued here
      Manager()->Update();
      EXPECT_EQ(r->state, SPRITE_REQ_BUILD);
      EXPECT_NE(r->pageData[0].pixels.load(), nullptr);
      EXPECT_EQ(r->pageData[0].width, 2);
    }
    Builds::succeed = false;  // the request keeps what it has: its release frees it
    Walk(r);
    EXPECT_EQ(Manager()->SpriteRequestCount(), 0);
    LoadSave_SetJobPush(nullptr);
  }
}

// Ignores the text and returns an empty skeleton, so a JSON file of "{}" is enough and the test
// depends on the atlas alone.
SkelSkeletonData* AnySkeleton(SkelAtlas*, const char*, std::size_t, std::string*) { return Skel_SkeletonData_Create(); }

TEST_F(SpriteRequestTest, ASkeletonLoadedInTheBackgroundGetsItsPageTextures) {
  const SkeletonResourceHooks savedReader = SkeletonResource_Hooks;
  SkeletonResource_Hooks.readSkeletonData = &AnySkeleton;
  std::string atlas = "page a.png 2 2\nregion r 0 0 2 2\npage missing.png 4 4\n";
  WriteFile("prog/dir/hero.atlas", Bytes(atlas.begin(), atlas.end()));
  WriteFile("prog/dir/hero.json", Bytes{'{', '}'});
  WriteFile("prog/dir/a.png", MakeRgbaPng(2, 2, Bytes(16, 0x30)));

  // A lambda used as a plain function pointer cannot capture, so the result travels through a
  // static. The separate assignment resets it when the test is repeated in one process.
  static CSkeletonResource* taken = nullptr;
  taken = nullptr;
  SpriteRequest_Hooks.setupFromRequest = [](SpriteLoadRequest* r) {
    taken = r->skeleton;  // the sprite owns the resource from here
    return SkeletonLoad_CreatePageTextures(r->id);
  };
  SpriteLoadRequest* r = Manager()->NewSpriteRequest("dir/hero.json", m_sprite, 0, 0, 0, false);
  Manager()->StepSpriteRequest(r, true);
  r->skeleton = new CSkeletonResource();
  // No job push is installed here, so both reads are over when the call returns, and the state can
  // be checked without an Update.
  ASSERT_TRUE(r->skeleton->LoadFromFile("dir/hero.json", r->id));
  EXPECT_EQ(r->state, SPRITE_REQ_READ_PAGES) << "both files read, parsed";
  EXPECT_EQ(r->pageNames, (std::vector<std::string>{"a.png", "missing.png"}));
  EXPECT_EQ(Walk(r), (std::vector<int32_t>{SPRITE_REQ_PAGES_READING, SPRITE_REQ_BUILD, SPRITE_REQ_BUILT,
                                           SPRITE_REQ_FINISHED}));
  ASSERT_NE(taken, nullptr);
  const SkelAtlasPage* a = taken->atlas->pages;
  ASSERT_NE(a->rendererObject, nullptr);
  // The id is copied out now, because the page it hangs on is gone after the delete below.
  const int32_t texture = static_cast<const SkeletonTextureRecord*>(a->rendererObject)->id;
  EXPECT_NE(Texture_GetEntry(texture), nullptr);
  EXPECT_EQ(a->next->rendererObject, nullptr) << "the missing page has no texture";
  EXPECT_EQ(taken->atlas->rendererObject, nullptr);
  delete taken;
  EXPECT_EQ(Texture_GetEntry(texture), nullptr) << "its destruction unloads the page texture";

  // Without the JSON file the background load ends in 13.
  std::filesystem::remove(m_root + "/prog/dir/hero.json");
  SpriteLoadRequest* lost = Manager()->NewSpriteRequest("dir/hero.json", m_sprite, 0, 0, 0, false);
  Manager()->StepSpriteRequest(lost, true);
  lost->skeleton = new CSkeletonResource();
  // The call still returns true with the file missing: it says that the load was started, and the
  // failure arrives through the request's state.
  ASSERT_TRUE(lost->skeleton->LoadFromFile("dir/hero.json", lost->id));
  EXPECT_EQ(lost->state, SPRITE_REQ_FILE_FAILED);
  EXPECT_FALSE(CSkeletonResource().LoadFromFile("dir/hero.json", 99999)) << "no such request";
  SkeletonResource_Hooks = savedReader;
}

// A completion owns the buffer it is given, whatever it finds. Each call therefore gets its own
// allocation, and a refused one has to be freed by the callee.
TEST_F(SpriteRequestTest, CompletionsForGoneRequestsOrPagesFreeWhatTheyBring) {
  CConsoleCapture quiet;
  SkeletonLoad_OnPageRead(static_cast<uint8_t*>(MemoryManager_AllocateNoClear(4)), 4, 12345, 0);
  SkeletonLoad_OnPageDecoded(static_cast<uint8_t*>(MemoryManager_AllocateNoClear(4)), 1, 1, 12345, 0);
  SpriteLoadRequest* r = Queued(m_sprite);
  r->skeleton = new CSkeletonResource();
  r->pageNames = {"x.png"};
  r->pageData.reset(new SpriteRequestPage[1]);
  r->pending = 1;
  // The array has one page, so index 7 is outside. If it lowered pending, the request would move
  // on before its real page had arrived.
  SkeletonLoad_OnPageRead(static_cast<uint8_t*>(MemoryManager_AllocateNoClear(4)), 4, r->id, 7);
  EXPECT_EQ(r->pending, 1) << "a page index past the count is refused";
  SkeletonLoad_OnPageRead(static_cast<uint8_t*>(MemoryManager_AllocateNoClear(4)), 4, r->id, 0);
  EXPECT_EQ(r->pending, 0);
}

}  // namespace

}  // namespace sprite_request_test
