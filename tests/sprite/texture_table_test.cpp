// The texture table: pages from TXTR, entries from TPAG, embedded images from
// EMBI, run-time textures, the fallback road of Texture_GetForUse and the
// texture value decoder. Game data is built with the writer and read by the
// real reader; the load manager and sprites are fakes in Texture_Hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/GPUTexture.h"
#include "engine/platform/Console.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/RValue.h"
#include "tests/sprite/image_fixtures.h"
#include "tools/datafile/DataFileWriter.h"

namespace texture_table_test {

namespace {

// The hook lambdas capture nothing, so what they answer and what they record lives in these
// statics. They outlast a single test, which is why SetUp puts back each of the three.
struct FakeLoads {
  static inline int32_t unloaded = -1;  // the one id the manager says is not usable
  static inline int32_t fallbackSprite = -1;
  static inline std::vector<int32_t> clearedGroups;
};

class TextureTableTest : public ::testing::Test {
 protected:
  // The hooks are saved before they are replaced by default ones. The table is then emptied,
  // because the tests count on fixed ids: the two pages of Build take 0 and 1, and the first
  // run-time texture takes 2.
  void SetUp() override {
    m_saved = Texture_Hooks;
    Texture_Hooks = TextureHooks{};
    FakeLoads::unloaded = -1;
    FakeLoads::fallbackSprite = -1;
    FakeLoads::clearedGroups.clear();
    Textures_FreeAll();
    EmbeddedImages_Clear();
  }
  // The test body's DataFileImage is already destroyed when this runs, so the image pointers are
  // set to null. TexturePageEntries_LearnDataFile comes after that, so that it learns of no file
  // instead of the old one. The saved hooks go back once the textures are gone.
  void TearDown() override {
    Textures_FreeAll();
    EmbeddedImages_Clear();
    GR_Textures_ResetForTests();
    Texture_Hooks = m_saved;
    GameData_SetWalkImage(nullptr, 0);
    GameData_SetImage(nullptr, 0);
    TexturePageEntries_LearnDataFile();
    Script_Free();
    GameData_Free();
    GameData_Header = GameDataHeader{};
  }

  // Reads the file through both passes as start-up does; false when a pass failed.
  bool Load(DataFileImage& image) {
    // Both hooks become no-ops while the chunks are processed, so no script functions or globals
    // are set up. There is no early return between here and the restore, so a failed load puts
    // them back too.
    const auto savedInit = GameData_Hooks.initQXLFunctions;
    const auto savedGlobals = GameData_Hooks.createGlobals;
    GameData_Hooks.initQXLFunctions = [] {};
    GameData_Hooks.createGlobals = [](uint32_t) {};
    // The image has to outlive what is loaded from it: the page entries stay in its memory, and
    // embedded images point at them.
    GameData_SetImage(image.Data(), image.Size());
    Wad_PreScan(image.Data(), image.Size());
    const bool ok = Wad_ProcessChunks(image.Data(), image.Size());
    GameData_Hooks.initQXLFunctions = savedInit;
    GameData_Hooks.createGlobals = savedGlobals;
    return ok;
  }

  // Pages: 0 a 4 x 2 PNG with 3 mip levels, 1 outside the file (32 x 16).
  // Entries: 0 on page 0, 1 on page 1, 2 on page 5 (no such page).
  DataFileImage Build(uint32_t embiVersion = 1) {
    // TPAG is written before EMBI because the EMBI writer needs the entry layout that TPAG
    // returns. The first page's pixels are 4 x 2 x 4 = 32 bytes; the second has an empty image,
    // which gives it no data in the file.
    CDataFileWriter w;
    DataFileHeaderDesc h;
    h.version = 17;
    DataFileWrite_GEN8(w, h);
    w.StringTable();
    DataFileTexturePageEntryDesc e0;
    e0.x = 1;
    e0.width = 2;
    e0.height = 2;
    e0.targetWidth = 2;
    e0.targetHeight = 2;
    // The copies are made before the page numbers are set, so the three entries differ in nothing
    // but their page.
    DataFileTexturePageEntryDesc e1 = e0, e2 = e0;
    e1.page = 1;
    e2.page = 5;
    m_pages = DataFileWrite_TPAGEntries(w, {e0, e1, e2});
    DataFileWrite_TXTR(w, {{1, 3, 0, 0, 4, MakeRgbaPng(4, 2, Bytes(32, 0x80))}, {0, 0, 32, 16, 7, {}}});
    // The second value is an entry index, with -1 for an image without a page. The first and third
    // images share entry 0, so the fallback image leads to page 0.
    DataFileWrite_EMBI(w, {{"pt_shape_disk", 0}, {"none", -1}, {"the_fallbacktexture", 0}}, m_pages, embiVersion);
    return w.Finish();
  }
  // The chunk starts with a count word, followed by one file offset per entry: the offset of entry
  // 2 is at tpag + 4 + 8. The result points into the image itself, so it shows what the loader
  // wrote there. The index is not checked and must be 0 to 2.
  static TexturePageEntry* Entry(DataFileImage& image, int i) {
    const uint32_t tpag = image.ChunkData("TPAG");
    return reinterpret_cast<TexturePageEntry*>(image.Data() + image.GetU32(tpag + 4 + 4 * uint32_t(i)));
  }

  // Set by Build from the TPAG writer and passed to the EMBI writer, whose records refer to
  // entries by index.
  DataFileTexturePageLayout m_pages;

 private:
  TextureHooks m_saved{};
};

TEST_F(TextureTableTest, PagesEntriesAndEmbeddedImagesLoad) {
  DataFileImage image = Build();
  CConsoleCapture capture;
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  ASSERT_EQ(Texture_Count(), 2);
  // The load succeeds and still prints this line, so the capture has to exist before Load is
  // called.
  EXPECT_EQ(capture.Text().find("what!!!!\n") != std::string::npos, true);

  // The numbers go back to Build: a width of 4 gives a texel width of 1/4 = 0.25, while the 3
  // levels and slot 4 come from the page's record. The GPU texture carries the table id as its
  // own.
  const TextureEntry* png = Texture_GetEntry(0);
  ASSERT_NE(png, nullptr);
  ASSERT_NE(png->gpuTexture, nullptr);
  EXPECT_EQ(png->gpuTexture->textureId, 0);
  EXPECT_EQ(png->width, 4);
  EXPECT_EQ(png->height, 2);
  EXPECT_FLOAT_EQ(png->texelWidth, 0.25f);
  EXPECT_EQ(png->dataIndex, 0);
  EXPECT_EQ(png->groupSlot, 4);
  EXPECT_EQ(png->mipLevels, 3);
  EXPECT_EQ(png->gpuTexture->mipCount, 3);
  EXPECT_NE(png->gpuTexture->flags & kGPUTex_MipMarked, 0u);
  // Flag bit 0 allows scaling, so the PNG is not marked unscaled.
  EXPECT_EQ(png->gpuTexture->flags & kGPUTex_NoScale, 0u);

  // Data offset 0: valid, no texture, the record's size.
  const TextureEntry* outside = Texture_GetEntry(1);
  ASSERT_NE(outside, nullptr);
  EXPECT_TRUE(outside->valid);
  EXPECT_EQ(outside->gpuTexture, nullptr);
  EXPECT_EQ(outside->width, 32);
  EXPECT_EQ(outside->gpuHeight, 16);
  EXPECT_FLOAT_EQ(outside->texelWidth, 1.0f / 32);
  EXPECT_FLOAT_EQ(outside->texelHeight, 1.0f / 16);

  // The table was empty before the load, so page number and texture id are the same here. Page 5
  // has no counterpart among the two textures.
  EXPECT_EQ(Entry(image, 0)->texture, 0);
  EXPECT_EQ(Entry(image, 1)->texture, 1);
  EXPECT_EQ(Entry(image, 2)->texture, 5);  // out of range: left as it was
  EXPECT_EQ(Entry(image, 0)->x, 1);

  ASSERT_EQ(EmbeddedImages_Count(), 3);
  // With true a partial name is enough, so "pt_shape" finds "pt_shape_disk"; with false the whole
  // name has to match. An image without a page is still found, with a null page, which differs
  // from finding nothing.
  EXPECT_EQ(EmbeddedImages_Find("pt_shape", true)->page, Entry(image, 0));
  EXPECT_EQ(EmbeddedImages_Find("pt_shape", false), nullptr);
  EXPECT_NE(EmbeddedImages_Find("none", false), nullptr);
  EXPECT_EQ(EmbeddedImages_Find("none", false)->page, nullptr);
  EXPECT_EQ(EmbeddedImages_Find(nullptr, true), nullptr);
  ASSERT_NE(EmbeddedImages_Fallback(), nullptr);
  EXPECT_STREQ(EmbeddedImages_Fallback()->name, "the_fallbacktexture");
}

TEST_F(TextureTableTest, EmbeddedImagesOfAnotherVersionAreRefused) {
  DataFileImage image = Build(2);
  CConsoleCapture capture;
  // The result of Load is not looked at: what counts here is that none of the three images is
  // registered, the fallback included.
  Load(image);
  EXPECT_EQ(EmbeddedImages_Count(), 0);
  EXPECT_EQ(EmbeddedImages_Fallback(), nullptr);
}

TEST_F(TextureTableTest, BadEmbeddedRecordsAreRefusedByChunkAndRecord) {
  struct Case {
    const char* name;
    // Word 1 is the record count; words 2 and 3 are the name and page of record 0. The value
    // 0xFFFFFF00 lies so close to the 32-bit limit that adding 0x100 to it wraps to 0, so a bounds
    // check that adds in 32 bits would let it through.
    uint32_t word;  // which word of the chunk to damage
    uint32_t value;
    const char* expected;
  } cases[] = {
      {"count past the chunk", 1, 1000, "image records do not fit the chunk"},
      {"page past the file", 3, 0xFFFFFF00u, "chunk EMBI, record 0"},
      {"name past the file", 2, 0xFFFFFF00u, "chunk EMBI, record 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh image for each case keeps one damaged word from reaching the next.
    DataFileImage image = Build();
    image.PutU32(image.ChunkData("EMBI") + 4 * c.word, c.value);
    CConsoleCapture capture;
    EXPECT_FALSE(Load(image));
    EXPECT_NE(GameData_LastError().find(c.expected), std::string::npos) << GameData_LastError();
    // SetUp runs once for the whole loop, so what a failed load left behind is freed here, before
    // this case's image is destroyed.
    Textures_FreeAll();
    Script_Free();
  }
}

TEST_F(TextureTableTest, RunTimeIdsAreReusedAndPagesKeepTheirs) {
  DataFileImage image = Build();
  CConsoleCapture capture;
  ASSERT_TRUE(Load(image));
  const uint32_t pixels[4] = {1, 2, 3, 4};
  // 2 x 2 pixels of 4 bytes make 16, the size passed, so the block is taken as raw pixels. Ids 0
  // and 1 belong to the pages, which makes 2 the first free one.
  const int32_t a = Texture_CreateFromPixels(2, 2, pixels, 16, kGPUKind_RGBA8);
  const int32_t b = Texture_CreateFromPixels(2, 2, pixels, 16, kGPUKind_RGBA8);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  // A data index of -1 marks a texture that came from no page of the file; page 0 has index 0.
  EXPECT_EQ(Texture_GetEntry(a)->dataIndex, -1);
  Texture_Unload(a);
  EXPECT_EQ(Texture_GetEntry(a), nullptr);
  // The slot freed a moment ago is used again before the table grows.
  EXPECT_EQ(Texture_CreateFromPixels(2, 2, pixels, 16, kGPUKind_RGBA8), a);
  EXPECT_EQ(Texture_GetGPUTexture(a)->textureId, a);

  Texture_Unload(0);  // a page: keeps its slot, loses its texture
  ASSERT_NE(Texture_GetEntry(0), nullptr);
  EXPECT_EQ(Texture_GetEntry(0)->gpuTexture, nullptr);
  // Slot 0 has no texture now but still belongs to its page, which the page entries refer to by
  // number. Slots 1 to 3 are taken, so the table grows to 4.
  EXPECT_EQ(Texture_CreateFromPixels(2, 2, pixels, 16, kGPUKind_RGBA8), 4);

  // Out-of-range and invalid ids are tolerated everywhere.
  for (int32_t id : {-1, 99}) {
    // The table has ids 0 to 4 at this point, so -1 lies below it and 99 above.
    Texture_Unload(id);
    EXPECT_EQ(Texture_GetForUse(id, true, false, false, true), nullptr);
    EXPECT_FALSE(Texture_RequestLoad(id, true, false, false, true));
    EXPECT_EQ(Texture_GetGPUTexture(id), nullptr);
  }
}

TEST_F(TextureTableTest, CreationRoads) {
  // A block that is not width x height x 4 bytes is an encoded image; the
  // caller keeps its block.
  const Bytes png = MakeRgbaPng(6, 3, Bytes(72, 0x10));
  // Raw pixels of 10 x 10 would be 400 bytes. The PNG, made from 72 bytes of pixels, has another
  // size and is therefore decoded.
  const int32_t fromImage = Texture_CreateFromPixels(10, 10, png.data(), uint32_t(png.size()), kGPUKind_RGBA8);
  ASSERT_GE(fromImage, 0);
  const TextureEntry* e = Texture_GetEntry(fromImage);
  // The entry keeps the size asked for, 10, while the GPU size is the image's own, 6.
  EXPECT_EQ(e->width, 10);
  EXPECT_EQ(e->gpuWidth, 6);
  EXPECT_NE(e->gpuTexture->image, png.data());
  EXPECT_EQ(e->gpuTexture->flags & kGPUTex_NoScale, kGPUTex_NoScale);
  const uint8_t junk[7] = {1, 2, 3, 4, 5, 6, 7};
  // Seven bytes are neither 400 bytes of pixels nor an image that can be decoded, so no id is
  // given out.
  EXPECT_EQ(Texture_CreateFromPixels(10, 10, junk, 7, kGPUKind_RGBA8), -1);

  const uint8_t alpha[6] = {0, 1, 2, 0x80, 0xFE, 0xFF};
  const int32_t glyphs = Texture_CreateFromAlpha(3, 2, alpha);
  ASSERT_GE(glyphs, 0);
  const GPUTexture* t = Texture_GetEntry(glyphs)->gpuTexture;
  for (int i = 0; i < 6; ++i) {
    uint32_t word;
    std::memcpy(&word, t->cpuCopy + 4 * i, 4);
    // Each alpha byte becomes a white pixel with that alpha in the top byte: 0x80 gives
    // 0x80FFFFFF.
    EXPECT_EQ(word, 0xFFFFFFu | uint32_t(alpha[i]) << 24);
  }

  // Of these four, just the plain colour texture gets a CPU copy. Either kind of target goes
  // without one, and so does kind 8, which is flagged as depth instead.
  struct Empty {
    bool target, second;
    uint32_t kind;
    uint32_t flags;
    bool cpuCopy;
  } empties[] = {{false, false, 6, 0, true},
                 {true, false, 6, 0, false},
                 {true, true, 6, 0, false},
                 {false, false, 8, kGPUTex_Depth, false}};
  for (const Empty& c : empties) {
    const int32_t id = Texture_CreateEmpty(64, 32, c.target, c.second, c.kind);
    const TextureEntry* entry = Texture_GetEntry(id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->gpuTexture->flags, c.flags);
    EXPECT_EQ(entry->gpuTexture->cpuCopy != nullptr, c.cpuCopy);
    EXPECT_FLOAT_EQ(entry->texelHeight, 1.0f / 32);
  }

  // A block handed over as image data is the texture's, freed with it.
  auto* owned = static_cast<uint8_t*>(MemoryManager_AllocateNoClear(png.size()));
  // The block comes from the memory manager because the texture will free it.
  std::memcpy(owned, png.data(), png.size());
  const int32_t handed = Texture_CreateFromImageData(owned, uint32_t(png.size()));
  ASSERT_GE(handed, 0);
  // The same address shows that the block was taken over, not copied. After the unload below, the
  // pointer must not be used or freed again.
  EXPECT_EQ(Texture_GetEntry(handed)->gpuTexture->image, owned);
  Texture_Unload(handed);
}

TEST_F(TextureTableTest, GetForUseBorrowsTheFallbacks) {
  DataFileImage image = Build();
  CConsoleCapture capture;
  ASSERT_TRUE(Load(image));
  // The fake says no for the unloaded id alone, and just when no substitute is allowed. The calls
  // below need that refusal to reach the fallbacks.
  Texture_Hooks.requestLoad = [](int32_t id, bool substituteAllowed, bool, bool, bool) {
    return id != FakeLoads::unloaded || substituteAllowed;
  };
  Texture_Hooks.fallbackSpriteTexture = [] { return FakeLoads::fallbackSprite; };
  Texture_Hooks.groupClearLoaded = [](int32_t group) { FakeLoads::clearedGroups.push_back(group); };
  const uint32_t pixels[1] = {0xFF00FF00u};
  const int32_t sprite = Texture_CreateFromPixels(1, 1, pixels, 4, kGPUKind_RGBA8);
  // Id 1 is the page without data, so it has no texture of its own to fall back on.
  FakeLoads::unloaded = 1;

  // The fallback sprite's texture first.
  FakeLoads::fallbackSprite = sprite;
  TextureEntry* e = Texture_GetForUse(1, false, false, false, true);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->substitute);
  EXPECT_EQ(e->gpuTexture, Texture_GetEntry(sprite)->gpuTexture);
  EXPECT_EQ(Texture_GetGPUTexture(1), nullptr);  // a borrowed texture is not the entry's

  // Without a fallback sprite, the embedded fallback image's page.
  FakeLoads::fallbackSprite = -1;
  // Entry 1 still holds the texture borrowed in the step before, so this also shows that a loan is
  // replaced by a new one. The fallback image sits on entry 0, hence the texture of page 0.
  e = Texture_GetForUse(1, false, false, false, true);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->gpuTexture, Texture_GetEntry(0)->gpuTexture);

  // Unloading never frees the borrowed texture.
  Texture_GetEntry(1)->group = 3;
  Texture_Unload(1);
  // Unloading reports the entry's group through the hook, so the manager can forget that the group
  // was loaded.
  EXPECT_EQ(FakeLoads::clearedGroups, std::vector<int32_t>{3});
  ASSERT_NE(Texture_GetEntry(0)->gpuTexture, nullptr);
  EXPECT_EQ(Texture_GetEntry(0)->gpuTexture->textureId, 0);

  // An entry that has its own texture although the manager says no.
  FakeLoads::unloaded = sprite;
  // Load has already printed, and the comparison below is with the whole text.
  capture.Clear();
  EXPECT_EQ(Texture_GetForUse(sprite, false, false, false, true), Texture_GetEntry(sprite));
  EXPECT_EQ(capture.Text(), "State error for texture " + std::to_string(sprite) + "\n");

  // No fallback at all: nothing to draw with.
  EmbeddedImages_Clear();
  FakeLoads::unloaded = 1;
  // The entry is emptied by hand, so neither an own texture nor an earlier loan can answer. The
  // fallback sprite is still -1, which closes the last road.
  Texture_GetEntry(1)->substitute = false;
  Texture_GetEntry(1)->gpuTexture = nullptr;
  EXPECT_EQ(Texture_GetForUse(1, false, false, false, true), nullptr);
}

TEST_F(TextureTableTest, TextureValuesDecodeByTable) {
  DataFileImage image = Build();
  CConsoleCapture capture;
  ASSERT_TRUE(Load(image));
  TexturePageEntry runtime{};
  runtime.texture = 1;
  // This entry lies outside the file's memory, so its address is recognised by registration alone.
  TexturePageEntry_Register(&runtime);
  // Ordinary memory that was never registered: its address must be refused, although it could be
  // read as an entry.
  uint8_t stray[32] = {};
  TexturePageEntry* page = Entry(image, 0);
  auto pointer = [](void* p) {
    RValue v;
    RValue_InitPointer(&v, p);
    return v;
  };
  // A double holds whole numbers up to 2^53 exactly, so an ordinary user-space address survives
  // being stored as a number.
  auto real = [](double d) {
    RValue v;
    RValue_InitReal(&v, d);
    return v;
  };
  RValue text;
  text.kind = VALUE_UNDEFINED;
  // -1 is the agreed value for no texture and decodes to None, while -2 is an error and gives
  // Invalid. In both cases the id is -1, so callers have to look at the kind to tell them apart.
  // Fractions are cut: 0.75 means id 0.
  struct Case {
    const char* name;
    RValue value;
    TextureValueKind kind;
    int32_t id;
  } cases[] = {
      {"data-file entry", pointer(page), TextureValueKind::Entry, 0},
      {"entry address as a number", real(double(reinterpret_cast<uintptr_t>(page))), TextureValueKind::Entry, 0},
      {"run-time entry", pointer(&runtime), TextureValueKind::Entry, 1},
      {"unknown pointer", pointer(stray), TextureValueKind::Invalid, -1},
      {"-1", real(-1), TextureValueKind::None, -1},
      {"valid id", real(1), TextureValueKind::Id, 1},
      {"id truncated", real(0.75), TextureValueKind::Id, 0},
      {"unknown id", real(57), TextureValueKind::Invalid, -1},
      {"negative id", real(-2), TextureValueKind::Invalid, -1},
      {"undefined", text, TextureValueKind::Invalid, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextureValue v = Texture_DecodeValue(&c.value);
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(v.id, c.id);
  }
  // The entry is a local variable, so it leaves the register before it goes out of scope. Its
  // address is then as unknown as the stray one.
  TexturePageEntry_Unregister(&runtime);
  RValue gone = pointer(&runtime);
  EXPECT_EQ(Texture_DecodeValue(&gone).kind, TextureValueKind::Invalid);

  // UV sizes: the image's share of its texture; 1.0 for no texture.
  EXPECT_FLOAT_EQ(Texture_GetWidthUV(Texture_DecodeValue(&cases[0].value)), 1.0f);
  EXPECT_FLOAT_EQ(Texture_GetHeightUV(Texture_DecodeValue(&cases[4].value)), 1.0f);
  // The GPU width stays 4, so a width of 3 gives 3 / 4 = 0.75; before this change it was 4 / 4.
  Texture_GetEntry(0)->width = 3;
  EXPECT_FLOAT_EQ(Texture_GetWidthUV(Texture_DecodeValue(&cases[0].value)), 0.75f);
}

}  // namespace

}  // namespace texture_table_test
