// The sprite table and the SPRT loader: records written by the data-file
// writer come back field for field; damaged records are refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/platform/Console.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/SkeletonScramble.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Hash.h"
#include "engine/value/ObjectBase.h"
#include "tools/datafile/DataFileWriter.h"

namespace sprite_table_test {

namespace {

// Checks the sprite table by writing records and loading them back. Build turns sprite
// descriptions into a finished image, Load runs the loader over its SPRT chunk, and the tests then
// read the sprites by index or name. Loaders for sequences, vector data and skeletons are hooks,
// empty at the start of each test and set by the tests that need them. The table and the hooks are
// global, so the fixture sets them up and clears them around every test.
class SpriteTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = Sprite_Hooks;
    Sprite_Hooks = SpriteHooks{};
    // Nine-slice settings of loaded sprites are kept alive through the
    // global container.
    if (!GlobalObjectContainer) Object_CreateGlobals(0);
    Sprite_Init();
  }
  void TearDown() override {
    Sprite_FreeAll();
    Sprite_Hooks = m_saved;
    // The image is a local of the test body and is already destroyed here, so the global pointer
    // to it must not stay set.
    GameData_SetWalkImage(nullptr, 0);
  }

  DataFileImage Build(const std::vector<DataFileSpriteDesc>& sprites, int entries = 3) {
    CDataFileWriter w;
    std::vector<DataFileTexturePageEntryDesc> e(static_cast<size_t>(entries));
    // Each entry's x is ten times its number, so a test can tell which entry a frame got: x = 20
    // means entry 2.
    for (int i = 0; i < entries; ++i) e[size_t(i)].x = int16_t(10 * i);
    // The entries are written before the sprites because the sprite records refer to them through
    // the layout returned here.
    m_pages = DataFileWrite_TPAGEntries(w, e);
    DataFileWrite_SPRT(w, sprites, m_pages);
    return w.Finish();
  }
  // Runs the loader over the image's SPRT chunk as the walk does.
  bool Load(DataFileImage& image) {
    GameData_SetWalkImage(image.Data(), image.Size());
    // The offset points at the chunk's data; the word four bytes before it holds the length, which
    // is passed on with the start of the whole image.
    const uint32_t at = image.ChunkData("SPRT");
    return Sprite_Load(image.Data() + at, image.GetU32(at - 4), image.Data());
  }
  static DataFileSpriteDesc Plain(const char* name) {
    DataFileSpriteDesc d;
    d.name = name;
    d.width = 16;
    d.height = 8;
    d.bboxLeft = 1;
    d.bboxTop = 2;
    d.bboxRight = 9;
    d.bboxBottom = 6;
    d.entries = {0, 1};
    return d;
  }
  // A mask covers the collision box, not the image, with one bit per pixel and each row filled up
  // to whole bytes. The box edges are inclusive: for Plain the width is 9 - 1 + 1 = 9 and the
  // height 6 - 2 + 1 = 5, so 2 bytes a row and 10 in all.
  static std::vector<uint8_t> Mask(const DataFileSpriteDesc& d, uint8_t fill) {
    const int w = d.bboxRight - d.bboxLeft + 1, h = d.bboxBottom - d.bboxTop + 1;
    return std::vector<uint8_t>(size_t((w + 7) / 8 * h), fill);
  }

  DataFileTexturePageLayout m_pages;

 private:
  SpriteHooks m_saved{};
};

TEST_F(SpriteTableTest, PlainRecordsRoundTrip) {
  DataFileSpriteDesc a = Plain("spr_a");
  a.xOrigin = 3;
  a.yOrigin = 4;
  a.transparent = false;
  a.smooth = true;
  a.preload = false;
  a.bboxMode = 2;
  a.collisionKind = 0;
  a.masks = {Mask(a, 0xF0), Mask(a, 0x0F)};  // one per frame
  DataFileSpriteDesc b = Plain("spr_b");
  b.zeroFrameWord = true;  // the count is in the next word
  // The -1 stands for a frame without a texture entry; it keeps its place in the list and loads as
  // a null pointer.
  b.entries = {2, -1, 0};
  b.masks = {Mask(b, 0xAA)};  // one serves all
  DataFileSpriteDesc gap;
  // An absent record still takes up an index, so spr_b is sprite 2. That is why the count below is
  // 3 while just two sprites are live.
  gap.present = false;
  DataFileImage image = Build({a, gap, b});
  ASSERT_TRUE(Load(image)) << GameData_LastError();

  ASSERT_EQ(Sprite_Count(), 3);
  EXPECT_EQ(Sprite_CountLive(), 2);
  EXPECT_FALSE(Sprite_Exists(1));
  EXPECT_EQ(Sprite_Get(1), nullptr);
  EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
  // Names can be asked for with any index: an empty slot, one past the end and a negative one give
  // the same placeholder text.
  EXPECT_STREQ(Sprite_GetName(7), "<undefined>");
  EXPECT_STREQ(Sprite_GetName(-1), "<undefined>");

  const CSprite* s = Sprite_Get(0);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name, "spr_a");
  EXPECT_EQ(s->index, 0);
  EXPECT_EQ(s->width, 16);
  EXPECT_EQ(s->height, 8);
  // Stored left, right, bottom, top.
  EXPECT_EQ(s->bboxLeft, 1.0f);
  EXPECT_EQ(s->bboxTop, 2.0f);
  EXPECT_EQ(s->bboxRight, 9.0f);
  EXPECT_EQ(s->bboxBottom, 6.0f);
  EXPECT_FALSE(s->transparent);
  EXPECT_TRUE(s->smooth);
  EXPECT_FALSE(s->preload);
  EXPECT_EQ(s->bboxMode, 2);
  EXPECT_EQ(s->collisionKind, 0);
  EXPECT_EQ(s->xOrigin, 3);
  EXPECT_EQ(s->kind, SPRITE_BITMAP);
  EXPECT_TRUE(s->fromGameData);
  ASSERT_EQ(s->frameCount, 2);
  EXPECT_EQ(s->entries[1]->x, 10);
  EXPECT_TRUE(s->separateMasks);
  EXPECT_EQ(s->GetMaskData(0)[0], 0xF0);
  EXPECT_EQ(s->GetMaskData(1)[0], 0x0F);
  EXPECT_EQ(s->GetMaskData(-1)[0], 0x0F);  // wraps to the last

  const CSprite* t = Sprite_Get(2);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->frameCount, 3);
  EXPECT_EQ(t->entries[0]->x, 20);
  EXPECT_EQ(t->entries[1], nullptr);
  // One mask for three frames makes the sprite share it, so frame 2 reads the same bytes as frame
  // 0.
  EXPECT_FALSE(t->separateMasks);
  EXPECT_EQ(t->GetMaskData(2)[0], 0xAA);
  EXPECT_EQ(Sprite_Find("spr_b"), 2);
  EXPECT_EQ(Sprite_Find("spr_c"), -1);
}

TEST_F(SpriteTableTest, ExtendedVersionsPlaceThePayload) {
  std::vector<DataFileSpriteDesc> sprites;
  // All three descriptions carry a sequence and nine-slice settings, but the loader takes the
  // sequence from version 2 on and the nine-slice from version 3 on. A payload found at the wrong
  // place would show in the masks or the first sequence byte.
  for (int version : {1, 2, 3}) {
    DataFileSpriteDesc d = Plain(("v" + std::to_string(version)).c_str());
    d.layoutVersion = version;
    d.playbackSpeed = 12.5f;
    d.speedType = 1;
    d.entries = {0, 1, 2};
    d.masks = {Mask(d, 0x80)};
    d.sequence = {1, 2, 3, 4};
    d.nineSlice = true;
    // Four borders, the enabled flag and five tile modes. The last word, 4, therefore has to come
    // back as tileModes[4].
    const int32_t nine[10] = {1, 2, 3, 4, 1, 0, 1, 2, 3, 4};
    std::memcpy(d.nineSliceWords, nine, sizeof nine);
    sprites.push_back(d);
  }
  static int sequencesRead = 0;
  // The counter is static because the hook cannot capture, and a static initialiser runs once, so
  // a repeated test needs this reset.
  sequencesRead = 0;
  Sprite_Hooks.sequenceLoad = [](const uint8_t* record, uint32_t, float* ox, float* oy) -> void* {
    EXPECT_EQ(record[0], 1);
    ++sequencesRead;
    *ox = 5.75f;
    *oy = -2.5f;
    // The test asks just whether the sequence is null, so the address of a static serves as the
    // result.
    static int token;
    return &token;
  };
  DataFileImage image = Build(sprites);
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  EXPECT_EQ(sequencesRead, 2);
  for (int version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    const CSprite* s = Sprite_Get(version - 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->entries[2]->x, 20);
    EXPECT_EQ(s->GetMaskData(0)[0], 0x80);
    EXPECT_EQ(s->playbackSpeed, 12.5f);
    EXPECT_EQ(s->speedType, 1);
    EXPECT_EQ(s->sequence != nullptr, version >= 2);
    // A sequence gives the origin, truncated.
    EXPECT_EQ(s->xOrigin, version >= 2 ? 5 : 0);
    // Truncation goes towards zero, so -2.5 becomes -2; rounding down would give -3.
    EXPECT_EQ(s->yOrigin, version >= 2 ? -2 : 0);
    ASSERT_EQ(s->nineSlice != nullptr, version >= 3);
    if (s->nineSlice) {
      EXPECT_EQ(s->nineSlice->left, 1);
      EXPECT_EQ(s->nineSlice->bottom, 4);
      EXPECT_TRUE(s->nineSlice->enabled);
      EXPECT_EQ(s->nineSlice->tileModes[4], 4);
      EXPECT_TRUE(s->nineSlice->changed);
    }
  }
}

TEST_F(SpriteTableTest, VectorAndSkeletonPayloads) {
  DataFileSpriteDesc swf = Plain("swf");
  swf.layoutVersion = 1;
  swf.kind = 1;
  swf.vectorVersion = 8;
  swf.entries = {1};
  swf.vectorData = {7, 7, 7, 7};
  DataFileSpriteDesc svg = swf;
  svg.name = "svg";
  svg.kind = 3;
  // Without an entry list the sprite reaches the hook with entryCount 0, where the first one has
  // 1.
  svg.vectorVersion = 0;  // no entry list
  DataFileSpriteDesc skeletal = Plain("skeletal");
  skeletal.layoutVersion = 3;
  skeletal.kind = 2;
  skeletal.entries = {0, 2};
  skeletal.json = "{json}";
  skeletal.atlas = "atlas!";
  skeletal.pages = {{64, 32}, {16, 8}};
  // The hooks write what they receive into one string, which checks the arguments and the order of
  // the calls together.
  static std::string seen;
  seen.clear();
  Sprite_Hooks.vectorLoad = [](CSprite* s, int32_t kind, const uint8_t* payload, uint32_t) -> void* {
    seen += std::to_string(kind) + ":" + std::to_string(payload[0]) + ":" + std::to_string(s->entryCount) + " ";
    return nullptr;
  };
  Sprite_Hooks.skeletonLoad = [](CSprite*, const char* json, uint32_t j, const char* atlas, uint32_t a,
                                 const int32_t* pages, int32_t count, int32_t version, bool* valid,
                                 const char** error) -> void* {
    // The texts arrive as stored: scrambled.
    std::string plainJson(json, j), plainAtlas(atlas, a);
    // The copies above are needed because descrambling works in place and the loader passes the
    // text as const.
    SkeletonText_Descramble(reinterpret_cast<uint8_t*>(plainJson.data()), plainJson.size());
    SkeletonText_Descramble(reinterpret_cast<uint8_t*>(plainAtlas.data()), plainAtlas.size());
    seen += plainJson + plainAtlas + std::to_string(count) + "/" + std::to_string(pages[2]) + "/" +
            std::to_string(version);
    *valid = false;
    *error = "bad atlas";
    return nullptr;
  };
  DataFileImage image = Build({swf, svg, skeletal});
  CConsoleCapture capture(PlatformConsole::Output);
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  // The vector parts read kind, first payload byte and entry count. In "2/16/3" there are two
  // pages, and pages[2] is the width of the second, since the sizes lie flat as 64, 32, 16, 8. The
  // last number is the version passed in.
  EXPECT_EQ(seen, "1:7:1 3:7:0 {json}atlas!2/16/3");
  EXPECT_EQ(Sprite_Get(2)->kind, SPRITE_SKELETON);
  // A skeleton that fails to load does not refuse the record: the sprite stays, its frame count is
  // the largest int32, and the entries are counted apart from it.
  EXPECT_EQ(Sprite_Get(2)->frameCount, 2147483647);
  EXPECT_EQ(Sprite_Get(2)->entryCount, 2);
  const std::string bar(77, '!');
  EXPECT_EQ(capture.Text(), bar + "\n" + bar + "\nSpine Error Detected: skeletal - bad atlas\n" + bar + "\n" + bar + "\n");
}

TEST_F(SpriteTableTest, CullRadiusRoundsEachCornerUp) {
  DataFileSpriteDesc d = Plain("r");
  d.width = 10;
  d.height = 10;
  // Distances run from the origin to the corners, 3 and 7 across and 4 and 6 down. The farthest is
  // 9.2 and gives 10; rounded down, the circle would not reach that corner.
  d.xOrigin = 3;
  d.yOrigin = 4;  // corners: 5, sqrt(49 + 16) = 8.06, sqrt(9 + 36) = 6.7, sqrt(49 + 36) = 9.2
  DataFileImage image = Build({d});
  ASSERT_TRUE(Load(image));
  EXPECT_EQ(Sprite_Get(0)->cullRadius, 10);
}

TEST_F(SpriteTableTest, NamesHashAndDeletionKeepsIndices) {
  // The name hash is MurmurHash3 x86 32 with seed 0.
  EXPECT_EQ(MurmurHash3_32("", 0, 0), 0u);
  EXPECT_EQ(MurmurHash3_32("hello", 5, 0), 0x248bfa47u);
  // Names sharing a home bucket of the initial 8-bucket map.
  std::vector<std::string> names;
  // Clearing the top bit and keeping the low three gives the bucket among eight. The search starts
  // at "n0" itself, so it is the first name of the cluster, and deleting sprite 0 opens a gap in
  // front of the other two.
  const uint32_t home = MurmurHash3_32("n0", 2, 0) & 0x7FFFFFFF & 7;
  for (int i = 0; names.size() < 3; ++i) {
    const std::string n = "n" + std::to_string(i);
    if ((MurmurHash3_32(n.data(), int64_t(n.size()), 0) & 0x7FFFFFFF & 7) == home) names.push_back(n);
  }
  std::vector<DataFileSpriteDesc> sprites;
  for (const std::string& n : names) sprites.push_back(Plain(n.c_str()));
  DataFileImage image = Build(sprites);
  ASSERT_TRUE(Load(image));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Sprite_Find(names[size_t(i)].c_str()), i);
  // Removing the first of the cluster shifts the others back: both still found.
  EXPECT_TRUE(Sprite_Delete(0));
  EXPECT_FALSE(Sprite_Delete(0));
  EXPECT_EQ(Sprite_Find(names[0].c_str()), -1);
  EXPECT_EQ(Sprite_Find(names[1].c_str()), 1);
  EXPECT_EQ(Sprite_Find(names[2].c_str()), 2);
  EXPECT_EQ(Sprite_Get(0), nullptr);
  // A run-time sprite takes a new index at the end.
  EXPECT_EQ(Sprite_Add(new CSprite(), "made"), 3);
  EXPECT_EQ(Sprite_Find("made"), 3);
  std::vector<int32_t> ids;
  Sprite_ListIds(&ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
  // A repeated name finds the later sprite; deleting the earlier one leaves
  // the later one found (the map never keeps a freed name).
  EXPECT_EQ(Sprite_Add(new CSprite(), "made"), 4);
  EXPECT_EQ(Sprite_Find("made"), 4);
  EXPECT_TRUE(Sprite_Delete(3));
  EXPECT_EQ(Sprite_Find("made"), 4);
  EXPECT_TRUE(Sprite_Delete(4));
  // Once the later sprite is deleted the name is gone; the map does not fall back to an earlier
  // holder.
  EXPECT_EQ(Sprite_Find("made"), -1);
}

TEST_F(SpriteTableTest, ClearResetsOnlyTheListedFields) {
  CSprite s;
  s.width = 5;
  s.bboxRight = 4;
  s.collisionKind = 0;
  s.transparent = false;
  s.kind = SPRITE_SVG;
  s.playbackSpeed = 7;
  s.speedType = 1;
  s.separateMasks = false;
  s.cullRadius = 9;
  s.dataMaskCount = 2;
  s.fromGameData = true;
  // Clear does not return the sprite to a new one. Size, box, collision kind, transparency and
  // kind go back to their defaults, while speed, mask settings, cull radius and the game-data flag
  // stay, so code that reuses a cleared sprite must set those itself.
  s.Clear();
  EXPECT_EQ(s.width, 1);
  EXPECT_EQ(s.bboxRight, 0.0f);
  EXPECT_EQ(s.collisionKind, 1);
  EXPECT_TRUE(s.transparent);
  EXPECT_EQ(s.kind, SPRITE_BITMAP);
  EXPECT_EQ(s.playbackSpeed, 7.0f);
  EXPECT_EQ(s.speedType, 1);
  EXPECT_FALSE(s.separateMasks);
  EXPECT_EQ(s.cullRadius, 9);
  EXPECT_EQ(s.dataMaskCount, 2);
  EXPECT_TRUE(s.fromGameData);
}

TEST_F(SpriteTableTest, DamagedRecordsAreRefusedWhole) {
  // A record is damaged in one of two ways: damage edits the description before it is written, and
  // patchWord overwrites a word of the finished record.
  struct Case {
    const char* what;
    void (*damage)(DataFileSpriteDesc& d);
    int patchWord;  // record word to overwrite (-1: none)
    uint32_t value;
  };
  const Case cases[] = {
      {"negative box with masks",
       [](DataFileSpriteDesc& d) {
         d.bboxRight = -5;
         d.masks = {{1}};
       },
       -1, 0},
      {"huge box",
       [](DataFileSpriteDesc& d) {
         // With the left edge at 1 the width is 0x7FFFFFF0, so a row needs 268435454 bytes and the
         // five rows 1342177270. That still fits an int32, so the size has to be held against the
         // image and not just tested for its sign.
         d.bboxRight = 0x7FFFFFF0;
         d.masks = {{1}};
       },
       -1, 0},
      {"masks past the image", [](DataFileSpriteDesc& d) { d.maskCount = 1000; }, -1, 0},
      {"frame count past the image", [](DataFileSpriteDesc&) {}, 14, 0x10000000},
      {"negative frame count", [](DataFileSpriteDesc&) {}, 14, 0xFFFFFFF0},
      {"entry outside", [](DataFileSpriteDesc&) {}, 15, 0xFFFFFF00},
      {"name outside", [](DataFileSpriteDesc&) {}, 0, 0xFFFFFF00},
      {"unknown kind",
       [](DataFileSpriteDesc& d) {
         d.layoutVersion = 1;
         d.kind = 9;
       },
       -1, 0},
      {"skeleton text too long",
       [](DataFileSpriteDesc& d) {
         d.layoutVersion = 1;
         d.kind = 2;
         d.entries = {};
       },
       22, 0x7FFFFFFF},
      {"sequence outside", [](DataFileSpriteDesc& d) { d.layoutVersion = 2; }, 19, 0xFFFFFFF0},
      {"nine-slice outside", [](DataFileSpriteDesc& d) { d.layoutVersion = 3; }, 20, 0xFFFFFFF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFileSpriteDesc bad = Plain("spr_bad");
    // With a single frame, word 14 of a plain record is the frame count and word 15 its one entry,
    // which the patches above rely on.
    bad.entries = {0};
    c.damage(bad);
    // The sound record comes first, so the checks below also show that a refusal leaves sprites
    // loaded earlier in place.
    DataFileImage image = Build({Plain("spr_ok"), bad});
    if (c.patchWord >= 0) {
      const uint32_t at = image.ChunkData("SPRT");
      // The chunk begins with the number of records and then their offsets, so the second record's
      // offset is 8 bytes in. It counts from the start of the image, and word 14 then lies 56
      // bytes past it.
      const uint32_t record = image.GetU32(at + 8);
      image.PutU32(record + 4 * uint32_t(c.patchWord), c.value);
    }
    CConsoleCapture capture(PlatformConsole::Error);
    EXPECT_FALSE(Load(image));
    EXPECT_TRUE(Sprite_Exists(0));
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_EQ(Sprite_Find("spr_bad"), -1);
    const std::string text = capture.Text();
    EXPECT_NE(text.find("SPRT"), std::string::npos) << text;
    // Word 0 leads to the name itself. When it is the damaged word the message has no name to
    // quote, so the test asks for the chunk name alone.
    if (c.patchWord != 0) {
      EXPECT_NE(text.find("spr_bad"), std::string::npos) << text;
    }
  }
}

}  // namespace

}  // namespace sprite_table_test
