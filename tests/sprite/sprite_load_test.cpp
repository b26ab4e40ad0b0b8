// Sprites added at run time from files and downloads: the slot given back
// for a name found nowhere, strips cut into frames, downloads completed
// through the asynchronous pass with a fake client, sprite_add_ext's crop
// records built by the decoder steps, the raw engine texture file, ".yys"
// files through a fake vector reader, and sprite_replace keeping its frames
// when the new file does not decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/Async.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/graphics/TexturePageEntry.h"
#include "engine/platform/Console.h"
#include "engine/script/extensions/RunnerInterface.h"
#include "engine/sprite/Bitmap.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteLoad.h"
#include "engine/sprite/SpriteLoadRequest.h"
#include "engine/sprite/TextureLoadManager.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/Error.h"
#include "tests/sprite/image_fixtures.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_builtin_table.h"

namespace sprite_load_test {

namespace {

// The index part of a sprite handle (0xFFFFFFFF reads -1).
int32_t HandleIndex(const CValue& v) { return int32_t(uint32_t(v.v.i64)); }

// Width x height RGBA pixels, clear but where `solid` says (x, y) -> colour.
Bytes Pixels(int32_t w, int32_t h, const std::map<std::pair<int, int>, uint32_t>& solid) {
  // Zero-filling leaves every pixel that `solid` doesn't list with alpha 0; a listed one always
  // gets alpha 255.
  Bytes out(size_t(w) * size_t(h) * 4, 0);
  for (const auto& [at, colour] : solid) {
    // Four bytes a pixel, row by row: (3, 1) in an image 4 wide starts at byte (1 * 4 + 3) * 4 =
    // 28. Colours read 0xRRGGBB, so 0x112233 is stored as 11 22 33 FF.
    uint8_t* p = &out[(size_t(at.second) * size_t(w) + size_t(at.first)) * 4];
    p[0] = uint8_t(colour >> 16);
    p[1] = uint8_t(colour >> 8);
    p[2] = uint8_t(colour);
    p[3] = 0xFF;
  }
  return out;
}

// The fake HTTP client: each GET becomes a linked request the test completes.
struct FakeClient {
  // Kept in the order of the Get calls, which is how Deliver's index picks a request. Being
  // static, the list outlives a test, so the fixture empties it.
  static inline std::vector<HTTP_REQ_CONTEXT*> requests;
  // When true, Get returns false and creates no request, so there is nothing for Deliver to
  // complete.
  static inline bool refuse = false;
  static bool Get(const char* url, AsyncCompleteFn complete, AsyncCleanupFn cleanup, void* user) {
    if (refuse) return false;
    requests.push_back(new HTTP_REQ_CONTEXT(url, 4096, complete, cleanup, user, true));
    return true;
  }
  // Delivers a body (or none) with the status; the next pass completes it.
  static void Deliver(size_t i, int32_t status, const Bytes& body) {
    HTTP_REQ_CONTEXT* r = requests.at(i);
    // The body must fit the request's buffer before it is copied. A failed ASSERT returns from
    // Deliver only; the calling test runs on, with the request left unfinished.
    ASSERT_LE(body.size(), size_t(r->dataCapacity));
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (!body.empty()) std::memcpy(r->data, body.data(), body.size());
    r->dataSize = int32_t(body.size());
    r->httpStatus = status;
    // Finishing the request runs no callback here; that waits for Async_ProcessRequests, so a test
    // can look at the sprite between delivery and completion.
    r->state = ASYNC_STATE_FINISHED;
  }
};

// Every event 60 the pass fires, as "filename|id|http_status|status".
struct FiredEvents {
  // Filled in firing order. Tests with several events at once sort before comparing, so they don't
  // depend on that order.
  static inline std::vector<std::string> seen;
  static void Dispatch(int32_t number) {
    if (number != ASYNC_EVENT_IMAGE_LOADED) return;
    std::map<std::string, std::string> m;
    // The map is read during the dispatch and copied out as text, so later checks need nothing
    // from it.
    CDS_Dictionary* map = DsMap_Get(Async_CurrentMap());
    for (DsMapNode* n = map->First(); n != nullptr; n = map->Next(n)) {
      // Values that have no text are taken as numbers and cut to int, so a status of -1 reads "-1"
      // and not "-1.000000".
      const char* text = RValue_StringText(&n->entry.value);
      m[RValue_StringText(&n->entry.key)] = text != nullptr ? text : std::to_string(int(RValue_GetReal(&n->entry.value)));
    }
    // A key the map lacks becomes an empty field between the bars, so the comparison fails visibly
    // instead of the event being lost.
    seen.push_back(m["filename"] + "|" + m["id"] + "|" + m["http_status"] + "|" + m["status"]);
  }
};

// Takes the place of the vector reader. `accept` chooses between success and refusal, and
// `lastBytes` shows whether the reader was called and with what.
struct FakeVector {
  static inline bool accept = true;
  static inline std::string lastBytes;
  static bool Load(CSprite* s, const uint8_t* bytes, size_t size, int32_t x, int32_t) {
    // Recorded before `accept` is looked at, so a refused file leaves its bytes here too. The copy
    // stays readable after the caller's buffer is gone.
    lastBytes.assign(reinterpret_cast<const char*>(bytes), size);
    if (!accept) return false;
    s->frameCount = 3;
    s->width = 40;
    s->xOrigin = x;
    return true;
  }
};

// Gives each test fake download, vector and event hooks and a temporary directory with a save and
// a program root, and undoes all of it afterwards. Image_Hooks and SkeletonResource_Hooks are not
// covered: a test that changes those puts them back itself.
class SpriteLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both hook tables are copied whole before any field is replaced, so TearDown can restore them
    // however a test changed them.
    m_loadHooks = SpriteLoad_Hooks;
    m_asyncHooks = Async_Hooks;
    SpriteLoad_Hooks.httpGet = &FakeClient::Get;
    SpriteLoad_Hooks.loadSWF = &FakeVector::Load;
    Async_Hooks.dispatchEvent = &FiredEvents::Dispatch;
    FakeClient::requests.clear();
    FakeClient::refuse = false;
    FiredEvents::seen.clear();
    FakeVector::accept = true;
    Sprite_Init();
    // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/engine-spriteload-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    std::filesystem::create_directories(m_root + "/save");
    std::filesystem::create_directories(m_root + "/prog");
    // Names without a directory are looked up in both roots: the tests put some files under save
    // and others under prog and load them the same way.
    LoadSave_SetSaveDirectory((m_root + "/save/").c_str());
    LoadSave_SetProgramDirectory((m_root + "/prog/").c_str());
  }
  void TearDown() override {
    // Outstanding load and download requests are dropped first, before the sprites and textures
    // they were to fill are freed.
    TextureLoadManager::Get()->Clear();
    Async_ForgetRequests();
    FakeClient::requests.clear();
    DS_FreeAll();
    Sprite_FreeAll();
    Textures_FreeAll();
    // Takes back the job function that the threaded test installs; for the other tests it changes
    // nothing.
    LoadSave_SetJobPush(nullptr);
    SpriteLoad_Hooks = m_loadHooks;
    Async_Hooks = m_asyncHooks;
    LoadSave_SetSaveDirectory(nullptr);
    LoadSave_SetProgramDirectory(nullptr);
    // With an error code, remove_all reports a failure through it instead of throwing, so leftover
    // files can't fail a test.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  // `relative` starts with the root, as in "prog/a.png", and its directory must exist already. The
  // stream is a temporary, so the file is flushed and closed when the statement ends and can be
  // loaded on the next line.
  void WriteFile(const std::string& relative, const Bytes& bytes) {
    std::ofstream(m_root + "/" + relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // Updates the load manager until no sprite request is left, then runs the
  // asynchronous pass.
  static void Settle() {
    // Ten updates at most, so a request that never finishes shows up as failed expectations and
    // not as a hang.
    for (int i = 0; i < 10 && TextureLoadManager::Get()->SpriteRequestCount() > 0; ++i)
      TextureLoadManager::Get()->Update();
    Async_ProcessRequests();
  }

  CWholeBuiltinTable m_table;
  std::string m_root;

 private:
  // The hook tables as they were before SetUp, written back by TearDown.
  SpriteLoadHooks m_loadHooks{};
  AsyncHooks m_asyncHooks{};
};

// A failed sprite_add must leave no trace: the handle reads -1, the count is unchanged, and the
// next sprite gets the index that would have been used.
TEST_F(SpriteLoadTest, ANameFoundNowhereGivesTheSlotBack) {
  WriteFile("prog/a.png", MakeRgbaPng(2, 2, Pixels(2, 2, {{{0, 0}, 0xFF0000}})));
  // New sprites go at the end, so the count before the call is also the index the next successful
  // one gets.
  const int32_t before = Sprite_Count();
  EXPECT_EQ(HandleIndex(CallBuiltin("sprite_add", {"nowhere.png", 1, 0, 0, 0, 0})), -1);
  EXPECT_EQ(Sprite_Count(), before);
  const int32_t index = HandleIndex(CallBuiltin("sprite_add", {"a.png", 1, 0, 0, 3, 4}));
  EXPECT_EQ(index, before) << "the next sprite takes the index the failed one would have had";
  const std::string name = "__newsprite" + std::to_string(index);
  EXPECT_STREQ(Sprite_GetName(index), name.c_str());
  EXPECT_EQ(Sprite_Find(name.c_str()), index);
  EXPECT_EQ(Sprite_Get(index)->xOrigin, 3);
  // A file that is there but decodes as nothing gives the slot back too.
  WriteFile("save/junk.png", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  EXPECT_EQ(HandleIndex(CallBuiltin("sprite_add", {"junk.png", 1, 0, 0, 0, 0})), -1);
  // One more than at the start: a.png stayed, and neither failed call kept a slot.
  EXPECT_EQ(Sprite_Count(), before + 1);
}

// All three files end in ".img", so the name gives no hint and only the content can pick the
// decoder.
TEST_F(SpriteLoadTest, EachImageKindLoadsByItsFirstBytes) {
  GifLayout gif;
  gif.screenWidth = gif.width = 6;
  gif.screenHeight = gif.height = 2;
  gif.palette = {0, 0, 0, 255, 255, 255};
  // One palette index for each of the 6 * 2 pixels, all pointing at entry 1, white.
  gif.indices = Bytes(12, 1);
  const struct {
    const char* name;
    Bytes bytes;
    int32_t width;
  } cases[] = {
      {"p.img", MakeRgbaPng(6, 2, Pixels(6, 2, {{{0, 0}, 0xFF}})), 3},
      {"g.img", MakeGif(gif), 3},
      {"j.img", MakeJpeg(6, 2, 3, Bytes(36, 0x80)), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(std::string("prog/") + c.name, c.bytes);
    // Two frames from 6 columns make each 3 wide, the width every case expects.
    const int32_t index = HandleIndex(CallBuiltin("sprite_add", {c.name, 2, 0, 0, 0, 0}));
    ASSERT_GE(index, 0);
    EXPECT_EQ(Sprite_Get(index)->width, c.width);
    EXPECT_EQ(Sprite_Get(index)->height, 2);
    EXPECT_EQ(Sprite_Get(index)->frameCount, 2);
  }
}

// Four frames from 130 columns are 130 / 4 = 32 wide and use 4 * 32 = 128 columns; the last two
// belong to no frame.
TEST_F(SpriteLoadTest, AStripIsCutIntoWholeFramesAndTheRestDropped) {
  // 130 columns: column x has red x; columns 128 and 129 are green markers.
  std::map<std::pair<int, int>, uint32_t> solid;
  // Only row 1 is painted. Red runs from 0 to 127 and so names its source column, while green
  // appears in the two leftover columns alone.
  for (int x = 0; x < 130; ++x) solid[{x, 1}] = x < 128 ? uint32_t(x) << 16 : 0x00FF00;
  WriteFile("save/strip.png", MakeRgbaPng(130, 3, Pixels(130, 3, solid)));
  const int32_t index = HandleIndex(CallBuiltin("sprite_add", {"strip.png", 4, 0, 0, 0, 0}));
  const CSprite* s = Sprite_Get(index);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->frameCount, 4);
  EXPECT_EQ(s->width, 32);
  EXPECT_EQ(s->height, 3);
  ASSERT_EQ(s->bitmapCount, 4);
  for (int f = 0; f < 4; ++f) {
    ASSERT_EQ(s->bitmaps[f]->GetWidth(), 32);
    for (int x = 0; x < 32; ++x) {
      // Row 1 of a frame 32 wide starts at pixel 32. Red is the lowest byte of the pixel value, so
      // frame 2, column 5 must read 2 * 32 + 5 = 69.
      const uint32_t p = s->bitmaps[f]->Pixels()[32 + x];
      EXPECT_EQ(p & 0xFF, uint32_t(f * 32 + x)) << "frame " << f << " column " << x;
      EXPECT_NE(p & 0xFF00, 0xFF00u) << "no marker column survives";
    }
  }
  // Each frame has its own texture and a page entry over the whole bitmap.
  ASSERT_TRUE(s->entriesOwned);
  ASSERT_EQ(s->entryCount, 4);
  EXPECT_EQ(s->entries[2]->width, 32);
  EXPECT_EQ(s->entries[2]->texture, s->textures[2]);
  EXPECT_NE(Texture_GetEntry(s->textures[2]), nullptr);
  // Counts beyond the pixel columns give one-column frames; none or negative, one frame.
  const struct {
    // The frame count is held between 1 and the number of columns: a billion becomes 130 frames of
    // one column, while 0 and -3 become one frame of 130.
    int32_t frames, count, width;
  } counts[] = {{1000000000, 130, 1}, {0, 1, 130}, {-3, 1, 130}};
  for (const auto& c : counts) {
    const CSprite* t = Sprite_Get(HandleIndex(CallBuiltin("sprite_add", {"strip.png", c.frames, 0, 0, 0, 0})));
    ASSERT_NE(t, nullptr) << c.frames;
    EXPECT_EQ(t->frameCount, c.count) << c.frames;
    EXPECT_EQ(t->width, c.width) << c.frames;
  }
}

TEST_F(SpriteLoadTest, ADownloadReturnsAtOnceAndFillsTheSpriteOnItsEvent) {
  // A URL gives a valid handle at once, because the slot must exist for the download to fill.
  // Compare a missing local file, which gives -1.
  const int32_t index = HandleIndex(CallBuiltin("sprite_add", {"https://example.test/a.png", 2, 0, 0, 0, 0}));
  ASSERT_GE(index, 0);
  EXPECT_EQ(Sprite_Get(index)->frameCount, 0) << "no frames until the event";
  const int32_t failed = HandleIndex(CallBuiltin("sprite_add", {"http://example.test/b.png", 1, 0, 0, 0, 0}));
  ASSERT_EQ(FakeClient::requests.size(), 2u);
  // Request 0 is a.png and request 1 is b.png, in the order of the calls. The 4 x 2 image makes
  // two frames 2 wide.
  FakeClient::Deliver(0, 200, MakeRgbaPng(4, 2, Pixels(4, 2, {{{3, 1}, 0x112233}})));
  FakeClient::Deliver(1, 404, {});
  Async_ProcessRequests();
  // Sorting puts b.png first: the addresses first differ after "http", where ':' comes before 's'.
  std::sort(FiredEvents::seen.begin(), FiredEvents::seen.end());
  EXPECT_EQ(FiredEvents::seen, (std::vector<std::string>{
                                   "http://example.test/b.png|" + std::to_string(failed) + "|404|-1",
                                   "https://example.test/a.png|" + std::to_string(index) + "|200|0",
                               }));
  const CSprite* s = Sprite_Get(index);
  EXPECT_EQ(s->frameCount, 2);
  EXPECT_EQ(s->width, 2);
  EXPECT_STREQ(s->name, Sprite_GetName(index)) << "index and name set again after the load";
  EXPECT_EQ(Sprite_Get(failed)->frameCount, 0) << "a failed download leaves the sprite empty";
  // sprite_replace from a URL answers 0 at once; the completion replaces the frames.
  EXPECT_EQ(HandleIndex(CallBuiltin("sprite_replace", {index, "http://example.test/r.png", 1, 0, 0, 0, 0})), 0);
  // The old frames stay usable while the replacement is on its way; only the completion swaps
  // them.
  EXPECT_EQ(Sprite_Get(index)->frameCount, 2);
  // The request list has not been cleared, so the replacement is the third entry, index 2.
  FakeClient::Deliver(2, 200, MakeRgbaPng(5, 5, Pixels(5, 5, {{{4, 4}, 0xFF}})));
  Async_ProcessRequests();
  EXPECT_EQ(Sprite_Get(index)->frameCount, 1);
  EXPECT_EQ(Sprite_Get(index)->width, 5);
  // Without a client the event still comes, with nothing received.
  FakeClient::refuse = true;
  FiredEvents::seen.clear();
  const int32_t refused = HandleIndex(CallBuiltin("sprite_add", {"http://example.test/c.png", 1, 0, 0, 0, 0}));
  Async_ProcessRequests();
  // HTTP status 0 means no answer ever arrived, unlike the 404 above; the load status is -1 in
  // both cases.
  EXPECT_EQ(FiredEvents::seen,
            (std::vector<std::string>{"http://example.test/c.png|" + std::to_string(refused) + "|0|-1"}));
}

// sprite_add_ext reports a missing file twice: by the handle -1 at once, and by an event with id
// -1 and status -3 in the next asynchronous pass.
TEST_F(SpriteLoadTest, AddExtOfAMissingFileFiresItsEventInTheNextPass) {
  const int32_t before = Sprite_Count();
  EXPECT_EQ(HandleIndex(CallBuiltin("sprite_add_ext", {"gone.png", 1, 0, 0, false})), -1);
  EXPECT_EQ(Sprite_Count(), before);
  EXPECT_TRUE(FiredEvents::seen.empty()) << "not during the call";
  Async_ProcessRequests();
  EXPECT_EQ(FiredEvents::seen, (std::vector<std::string>{"gone.png|-1|0|-3"}));
}

TEST_F(SpriteLoadTest, AddExtBuildsCropRecordsFromTheVisiblePixelsOfEachFrame) {
  // Three 8 x 4 frames: frame 0 is clear, frame 1 shows only its right half,
  // frame 2 a pixel at (1, 0).
  const Bytes strip = MakeRgbaPng(24, 4, Pixels(24, 4, {{{13, 1}, 0xFF}, {{14, 3}, 0xFF}, {{17, 0}, 0xFF}}));
  WriteFile("prog/strip.png", strip);
  WriteFile("save/one.png", strip);
  // The same strip is loaded from each root, once as three frames and once with the frame count
  // -4.
  for (const char* name : {"strip.png", "one.png"}) {
    SCOPED_TRACE(name);
    const bool one = std::strcmp(name, "one.png") == 0;
    FiredEvents::seen.clear();
    const int32_t index = HandleIndex(CallBuiltin("sprite_add_ext", {name, one ? -4 : 3, 2, 1, true}));
    ASSERT_GE(index, 0);
    EXPECT_EQ(Sprite_Get(index)->frameCount, 0) << "empty until the request completes";
    Settle();
    // A file read from disk also reports 200, so a script can check local files and downloads the
    // same way.
    EXPECT_EQ(FiredEvents::seen, (std::vector<std::string>{std::string(name) + "|" + std::to_string(index) + "|200|0"}));
    const CSprite* s = Sprite_Get(index);
    ASSERT_TRUE(s->entriesOwned);
    EXPECT_EQ(s->xOrigin, 2);
    if (one) {
      // A negative frame count loads as one frame over the whole image.
      EXPECT_EQ(s->frameCount, 1);
      EXPECT_EQ(s->width, 24);
      // With a single frame, local and strip columns are the same: the visible pixels run from 13
      // to 17, so the crop is 5 wide.
      EXPECT_EQ(s->entries[0]->xOffset, 13);
      EXPECT_EQ(s->entries[0]->width, 17 - 13 + 1);
      continue;
    }
    ASSERT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->width, 8);
    // Frame 0 is still recorded although nothing in it is visible, so record numbers keep matching
    // frame numbers.
    const TexturePageEntry& empty = *s->entries[0];
    EXPECT_EQ(empty.xOffset, 0);
    EXPECT_EQ(empty.yOffset, 0);
    EXPECT_EQ(empty.width, 0) << "a frame without visible pixels gets an empty record";
    const TexturePageEntry& right = *s->entries[1];
    // The offset is counted from the frame's own left edge: 13 - 8 = 5.
    EXPECT_GE(right.xOffset, 4) << "only the right half is visible";
    // x and y are places in the whole strip, since all frames share its texture. Columns 13 to 14
    // give width 2 and rows 1 to 3 give height 3.
    EXPECT_EQ(right.x, 13);
    EXPECT_EQ(right.y, 1);
    EXPECT_EQ(right.width, 2);
    EXPECT_EQ(right.height, 3);
    // The full frame width is kept beside the cropped one, so the crop doesn't change the sprite's
    // size.
    EXPECT_EQ(right.frameWidth, 8);
    EXPECT_EQ(right.texture, s->textures[0]) << "every frame on the one texture";
    EXPECT_EQ(s->entries[2]->xOffset, 1);
    // The box spans the frames' visible pixels in frame coordinates.
    EXPECT_EQ(s->bboxLeft, 1.0f);
    // Edges are inclusive and come from different frames: left 1 and top 0 from frame 2, right 6
    // and bottom 3 from frame 1. The clear frame adds nothing; had it counted from its offset 0,
    // the left edge would be 0.
    EXPECT_EQ(s->bboxRight, 6.0f);
    EXPECT_EQ(s->bboxTop, 0.0f);
    EXPECT_EQ(s->bboxBottom, 3.0f);
  }
}

TEST_F(SpriteLoadTest, AddExtDownloadsAndFailuresEndInTheirStatus) {
  // The first four bytes mark this as a PNG but the rest is no image, so it fails inside the
  // decoder. The next file matches no known kind at all.
  WriteFile("prog/bad.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
  WriteFile("prog/what.bin", Bytes{1, 2, 3, 4, 5});
  CConsoleCapture quiet(PlatformConsole::Debug);
  // A frame count of 0 is allowed and loads as one frame, checked at the end of the test.
  const int32_t ok = HandleIndex(CallBuiltin("sprite_add_ext", {"http://example.test/x.png", 0, 0, 0, false}));
  const int32_t missing = HandleIndex(CallBuiltin("sprite_add_ext", {"http://example.test/y.png", 1, 0, 0, false}));
  const int32_t bad = HandleIndex(CallBuiltin("sprite_add_ext", {"bad.png", 1, 0, 0, false}));
  const int32_t unknown = HandleIndex(CallBuiltin("sprite_add_ext", {"what.bin", 1, 0, 0, false}));
  // Only the two URLs reach the client; the local files take another path.
  ASSERT_EQ(FakeClient::requests.size(), 2u);
  FakeClient::Deliver(0, 200, MakeRgbaPng(2, 2, Pixels(2, 2, {{{1, 1}, 0xFF}})));
  FakeClient::Deliver(1, 404, {});
  Async_ProcessRequests();  // the downloads complete into their requests
  Settle();
  std::vector<std::string> seen = FiredEvents::seen;
  std::sort(seen.begin(), seen.end());
  // Both undecodable files end in -5 with 200, since reading them worked. The failed download
  // keeps its 404 and ends in -4.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "bad.png|" + std::to_string(bad) + "|200|-5",
                      "http://example.test/x.png|" + std::to_string(ok) + "|200|0",
                      "http://example.test/y.png|" + std::to_string(missing) + "|404|-4",
                      "what.bin|" + std::to_string(unknown) + "|200|-5",
                  }));
  EXPECT_NE(quiet.Text().find("sprite_add_ext() - couldn't decompress PNG\n"), std::string::npos);
  EXPECT_EQ(Sprite_Get(ok)->frameCount, 1);
}

TEST_F(SpriteLoadTest, TheRawEngineTextureFileIsRefusedWhenShorterThanItsSize) {
  // Width 2 at byte 7 and height 3 at byte 10: 24 bytes of pixels.
  Bytes raw(24, 0x40);
  // The header lies inside the 24 bytes (2 * 3 pixels of 4 bytes) and is not added to them, so it
  // also shows up as the first pixels.
  const uint8_t header[13] = {0x13, 0xAB, 0xA1, 0x5C, 0, 0, 0, 2, 0, 0, 3, 0, 0};
  std::memcpy(raw.data(), header, sizeof header);
  WriteFile("save/full.tex", raw);
  // 23 bytes, one fewer than the stated size needs.
  WriteFile("save/short.tex", Bytes(raw.begin(), raw.end() - 1));
  EXPECT_EQ(HandleIndex(CallBuiltin("sprite_add", {"short.tex", 1, 0, 0, 0, 0})), -1);
  const int32_t index = HandleIndex(CallBuiltin("sprite_add", {"full.tex", 1, 0, 0, 0, 0}));
  ASSERT_GE(index, 0);
  const CSprite* s = Sprite_Get(index);
  EXPECT_EQ(s->frameCount, 1);
  EXPECT_EQ(s->width, 2);
  EXPECT_EQ(s->height, 3);
  ASSERT_EQ(s->bitmapCount, 1);
  // The bytes 13 AB A1 5C read as one little-endian value.
  EXPECT_EQ(s->bitmaps[0]->Pixels()[0], 0x5CA1AB13u) << "the file's bytes from the first on";
}

TEST_F(SpriteLoadTest, YysFilesGoToTheVectorReaderAndReplaceNeverTriesThem) {
  WriteFile("prog/v.yys", Bytes{'S', 'W', 'F', '!'});
  WriteFile("prog/pic.png", MakeRgbaPng(6, 2, Pixels(6, 2, {{{0, 0}, 0xFF}})));
  const int32_t vector = HandleIndex(CallBuiltin("sprite_add", {"v.yys", 1, 0, 0, 7, 0}));
  ASSERT_GE(vector, 0);
  EXPECT_EQ(FakeVector::lastBytes, "SWF!");
  EXPECT_EQ(Sprite_Get(vector)->kind, SPRITE_SWF);
  EXPECT_EQ(Sprite_Get(vector)->xOrigin, 7);
  // From here the reader refuses the same file, so sprite_add and sprite_add_ext must both give
  // their slot back.
  FakeVector::accept = false;
  const int32_t before = Sprite_Count();
  EXPECT_EQ(HandleIndex(CallBuiltin("sprite_add", {"v.yys", 1, 0, 0, 0, 0})), -1);
  EXPECT_EQ(HandleIndex(CallBuiltin("sprite_add_ext", {"v.yys", 1, 0, 0, false})), -1);
  EXPECT_EQ(Sprite_Count(), before);
  Async_ProcessRequests();
  // One event for two failures: sprite_add reports by its handle alone, while sprite_add_ext also
  // fires.
  EXPECT_EQ(FiredEvents::seen, (std::vector<std::string>{"v.yys|-1|0|-4"}));

  // sprite_replace tries a ".yys" file as an image: it fails and keeps the frames.
  const int32_t pic = HandleIndex(CallBuiltin("sprite_add", {"pic.png", 2, 0, 0, 0, 0}));
  const CSprite* s = Sprite_Get(pic);
  // Held to show that the failed replace keeps the very same bitmap and doesn't rebuild an equal
  // one.
  CBitmap32* frame = s->bitmaps[1];
  // Emptied so that a call of the vector reader during the replace would show.
  FakeVector::lastBytes.clear();
  EXPECT_EQ(HandleIndex(CallBuiltin("sprite_replace", {pic, "v.yys", 1, 0, 0, 0, 0})), 0);
  EXPECT_TRUE(FakeVector::lastBytes.empty());
  EXPECT_EQ(s->frameCount, 2);
  EXPECT_EQ(s->width, 3);
  EXPECT_EQ(s->bitmaps[1], frame);
  // A load that completes at once answers 1. Three frames from 6 columns are 2 wide, and `s` still
  // points at the same sprite.
  EXPECT_EQ(HandleIndex(CallBuiltin("sprite_replace", {pic, "pic.png", 3, 0, 0, 0, 0})), 1);
  EXPECT_EQ(s->frameCount, 3);
  EXPECT_EQ(s->width, 2);
  EXPECT_STREQ(s->name, Sprite_GetName(pic));
  // A missing sprite raises; suppressed, the handle reads -1.
  EXPECT_EQ(CallBuiltinError("sprite_replace", {999, "pic.png", 1, 0, 0, 0, 0}),
            "sprite_replace argument 1 invalid reference to (sprite) - requested 999 max is " +
                std::to_string(Sprite_Count()));
  // With errors suppressed the call returns and its handle can be read. Both flags are global, so
  // they are reset before anything else runs.
  ErrorsSuppressed = true;
  const CValue missing = CallBuiltin("sprite_replace", {999, "pic.png", 1, 0, 0, 0, 0});
  ErrorsSuppressed = false;
  ScriptErrorPending = false;
  EXPECT_EQ(uint32_t(missing.v.i64), 0xFFFFFFFFu);
}

// Ignores its input and gives back newly created skeleton data, so the "{}" file is enough and the
// test covers the loading around the reader, not the parsing.
SkelSkeletonData* AnySkeletonData(SkelAtlas*, const char*, std::size_t, std::string*) {
  return Skel_SkeletonData_Create();
}

TEST_F(SpriteLoadTest, SkeletonFilesMakeSkeletalSpritesNowOrInTheBackground) {
  const SkeletonResourceHooks savedReader = SkeletonResource_Hooks;
  SkeletonResource_Hooks.readSkeletonData = &AnySkeletonData;
  std::filesystem::create_directories(m_root + "/prog/dir");
  const std::string atlas = "page a.png 2 2\nregion r 0 0 2 2\n";
  // The atlas has the skeleton file's base name and sits beside it, as does the page image it
  // names.
  WriteFile("prog/dir/hero.atlas", Bytes(atlas.begin(), atlas.end()));
  WriteFile("prog/dir/hero.json", Bytes{'{', '}'});
  WriteFile("prog/dir/a.png", MakeRgbaPng(2, 2, Pixels(2, 2, {{{0, 0}, 0xFF}})));
  CConsoleCapture quiet(PlatformConsole::Debug);
  const int32_t now = HandleIndex(CallBuiltin("sprite_add", {"dir/hero.json", 1, 0, 0, 0, 0}));
  ASSERT_GE(now, 0);
  EXPECT_EQ(Sprite_Get(now)->kind, SPRITE_SKELETON);
  // The largest int32_t: a skeletal sprite has no count of image frames to report.
  EXPECT_EQ(Sprite_Get(now)->frameCount, 0x7FFFFFFF);
  EXPECT_EQ(Sprite_Get(now)->bboxMode, 1);
  const int32_t later = HandleIndex(CallBuiltin("sprite_add_ext", {"dir/hero.json", 1, 0, 0, false}));
  ASSERT_GE(later, 0);
  EXPECT_EQ(Sprite_Get(later)->kind, SPRITE_BITMAP) << "empty until the request completes";
  Settle();
  EXPECT_EQ(FiredEvents::seen, (std::vector<std::string>{"dir/hero.json|" + std::to_string(later) + "|200|0"}));
  const CSprite* s = Sprite_Get(later);
  EXPECT_EQ(s->kind, SPRITE_SKELETON);
  EXPECT_EQ(s->frameCount, 0x7FFFFFFF);
  ASSERT_NE(Skeleton_SpriteResource(s), nullptr);
  // The atlas text has a single page line, so one page shows that the atlas was read in the
  // background as well.
  EXPECT_EQ(Skeleton_SpriteResource(s)->GetAtlasPageCount(), 1);
  // TearDown doesn't restore this table, so the test has to.
  SkeletonResource_Hooks = savedReader;
}

TEST_F(SpriteLoadTest, DeleteAnswersOneAndTheSlotIsNeverReused) {
  WriteFile("prog/a.png", MakeRgbaPng(2, 2, Pixels(2, 2, {{{0, 0}, 0xFF}})));
  const int32_t a = HandleIndex(CallBuiltin("sprite_add", {"a.png", 1, 0, 0, 0, 0}));
  EXPECT_EQ(CallBuiltin("sprite_delete", {a}).Real(), 1);
  EXPECT_FALSE(Sprite_Exists(a));
  ErrorsSuppressed = true;
  // The slot is empty now, so a second delete fails; with errors suppressed it answers -1.
  EXPECT_EQ(CallBuiltin("sprite_delete", {a}).Real(), -1);
  ErrorsSuppressed = false;
  ScriptErrorPending = false;
  // A deleted sprite's index stays retired, so an old handle can't come to mean a new sprite. Only
  // an add that fails gives its index back.
  EXPECT_EQ(HandleIndex(CallBuiltin("sprite_add", {"a.png", 1, 0, 0, 0, 0})), a + 1);
}

TEST_F(SpriteLoadTest, NativeLibrariesGetTheDownloadHandlersAndEmptySlots) {
  ZqrRunnerInterface table{};
  RunnerInterface_Fill(&table);
  ASSERT_EQ(table.SpriteLoad_Complete, reinterpret_cast<void*>(&Sprite_OnHttpLoaded));
  ASSERT_EQ(table.SpriteLoad_Cleanup, reinterpret_cast<void*>(&Sprite_OnHttpCleanup));
  int32_t index = -1;
  // Prepares an empty slot, writes its index through the pointer and returns the record that the
  // download callbacks later receive as their user data.
  auto* record = static_cast<SpriteHttpRequest*>(table.SpriteLoadPrepare(&index, 4, 5, 2, 1));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(index, Sprite_Count() - 1);
  EXPECT_EQ(Sprite_Get(index)->frameCount, 0);
  EXPECT_EQ(record->sprite, index);
  EXPECT_EQ(record->xOrigin, 4);
  EXPECT_EQ(record->frameCount, 2);
  // The library starts the download with them; the completion fills the slot.
  auto* request = new HTTP_REQ_CONTEXT("http://example.test/lib.png", 4096,
                                       reinterpret_cast<AsyncCompleteFn>(table.SpriteLoad_Complete),
                                       reinterpret_cast<AsyncCleanupFn>(table.SpriteLoad_Cleanup), record, true);
  // This request was not made through FakeClient::Get, so it is listed by hand for Deliver to find
  // it as number 0.
  FakeClient::requests.push_back(request);
  FakeClient::Deliver(0, 200, MakeRgbaPng(4, 1, Pixels(4, 1, {{{0, 0}, 0xFF}})));
  Async_ProcessRequests();
  EXPECT_EQ(Sprite_Get(index)->frameCount, 2);
  EXPECT_EQ(FiredEvents::seen,
            (std::vector<std::string>{"http://example.test/lib.png|" + std::to_string(index) + "|200|0"}));
}

// The workers' side of sprite_add_ext on real threads: file reads and
// decodes run on threads of their own while the main thread keeps stepping
// the manager, so the sanitizers see every hand-over.
// Jobs on threads of their own; a job may queue further jobs.
struct ThreadJobs {
  // Guards `threads`, because a running job may call Start from its own thread while the main
  // thread is in JoinAll.
  static inline std::mutex mutex;
  static inline std::vector<std::thread> threads;
  static void Start(void (*job)(void*), void* argument) {
    std::lock_guard<std::mutex> lock(mutex);
    threads.emplace_back(job, argument);
  }
  // Takes one thread at a time and looks again after each join, since the job just joined may have
  // started another. It returns only when the list is empty.
  static void JoinAll() {
    for (;;) {
      std::thread t;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (threads.empty()) return;
        t = std::move(threads.back());
        threads.pop_back();
      }
      // Joined with the lock released: a job that still has to queue another needs the mutex in
      // Start, and holding it here would block both threads for good.
      t.join();
    }
  }
};

TEST_F(SpriteLoadTest, ReadsAndDecodesOnOtherThreadsHandOverWhole) {
  const ImageHooks savedImage = Image_Hooks;
  // File reads and decodes are queued through separate hooks, so both are sent to ThreadJobs.
  Image_Hooks.pushJob = [](void (*job)(void*), void* argument, bool) {
    ThreadJobs::Start(job, argument);
    return 0;
  };
  LoadSave_SetJobPush([](void (*job)(void*), void* argument) {
    ThreadJobs::Start(job, argument);
    return true;
  });
  std::vector<int32_t> indices;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "t" + std::to_string(i) + ".png";
    WriteFile("prog/" + name, MakeRgbaPng(8, 2, Pixels(8, 2, {{{i, 1}, 0xFF}})));
    // Each image has its one visible pixel in a different column, so a result handed to the wrong
    // sprite would be noticed. The last argument alternates to cover both of its values.
    indices.push_back(HandleIndex(CallBuiltin("sprite_add_ext", {name.c_str(), 2, 0, 0, i % 2 == 0})));
  }
  // Step while the workers run, then once they are all done.
  for (int i = 0; i < 50 && TextureLoadManager::Get()->SpriteRequestCount() > 0; ++i) {
    TextureLoadManager::Get()->Update();
    // Gives the workers a chance to run between updates, so that hand-overs happen while the
    // manager is being stepped.
    std::this_thread::yield();
  }
  ThreadJobs::JoinAll();
  Settle();
  Image_Hooks = savedImage;
  EXPECT_EQ(FiredEvents::seen.size(), indices.size());
  for (size_t i = 0; i < indices.size(); ++i) {
    const CSprite* s = Sprite_Get(indices[i]);
    ASSERT_EQ(s->frameCount, 2) << i;
    // Frames are 4 wide, so pixel i lies in frame i / 4 at local column i % 4: for i = 5, frame 1
    // with offset 1.
    EXPECT_EQ(s->entries[i / 4]->xOffset, int16_t(i % 4)) << i;
  }
}

}  // namespace

}  // namespace sprite_load_test
