// The language tables and the texture pages: written by the writer, read by
// the second pass.
#include <vector>

#include "engine/script/datafile/Language.h"
#include "tests/script/datafile_fixture.h"

namespace datafile_chunks_test {

namespace {

using ChunkTest = DataFileTest;

// Texts pair with keys by position: texts[2] of a language belongs to the third key, so "Ende"
// answers "quit". Both lookups return null when the index equals the count, and after a load the
// first language, index 0, is current.
TEST_F(ChunkTest, LanguageTablesRoundTrip) {
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader());
  DataFileWrite_LANG(w, {"title", "start", "quit"},
                     {{"English", "en", {"Road Trip", "Start", "Quit"}},
                      {"Deutsch", "de", {"Roadtrip", "Los", "Ende"}}});
  DataFileImage image = w.Finish();
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  ASSERT_EQ(Language_Count(), 2);
  ASSERT_EQ(Language_KeyCount(), 3);
  EXPECT_EQ(Language_Current(), 0);
  EXPECT_STREQ(Language_Key(1), "start");
  EXPECT_EQ(Language_Key(3), nullptr);
  const LanguageRecord* de = Language_Get(1);
  ASSERT_NE(de, nullptr);
  EXPECT_STREQ(de->name, "Deutsch");
  EXPECT_STREQ(de->region, "de");
  EXPECT_STREQ(de->texts[2], "Ende");
  // The texts are pointers into the image, not copies, so the records can be used just as long as
  // the image lives.
  EXPECT_TRUE(de->texts[0] > reinterpret_cast<const char*>(image.Data()) &&
              de->texts[0] < reinterpret_cast<const char*>(image.Data() + image.Size()));
  EXPECT_EQ(Language_Get(2), nullptr);
  Language_Free();
}

// A language without keys is dropped altogether: the count stays 0 and the current index is -1,
// not 0.
TEST_F(ChunkTest, LanguagesWithoutKeysLeaveNoLanguage) {
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader());
  DataFileWrite_LANG(w, {}, {{"English", "en", {}}});
  DataFileImage image = w.Finish();
  ASSERT_TRUE(Load(image));
  EXPECT_EQ(Language_Count(), 0);
  EXPECT_EQ(Language_KeyCount(), 0);
  EXPECT_EQ(Language_Current(), -1);
}

// Collects what the two hooks receive for one texture: CreateTexture fills size and flag, SetPage
// the rest. A page of -1 means SetPage has not run for it.
struct Page {
  uint32_t size;
  bool flag;
  int32_t page;
  uint32_t extra, scale;
  int32_t width, height;
};
std::vector<Page> g_pages;
int g_groupsUpdated = 0;

int32_t CreateTexture(const uint8_t*, uint32_t size, bool flag) {
  g_pages.push_back({size, flag, -1, 0, 0, 0, 0});
  // The first call after a clear returns 40 + 1 - 1 = 40, the second 41.
  return 40 + int32_t(g_pages.size()) - 1;  // texture indexes differ from page numbers
}

void SetPage(int32_t texture, int32_t page, uint32_t extra, uint32_t scale, int32_t width, int32_t height) {
  // Undoes the offset of 40, so the texture must be a number CreateTexture returned since the last
  // clear.
  Page& p = g_pages[size_t(texture - 40)];
  p.page = page;
  p.extra = extra;
  p.scale = scale;
  p.width = width;
  p.height = height;
}

TEST_F(ChunkTest, TexturePagesAreCreatedAndEntriesRenumbered) {
  g_pages.clear();
  g_groupsUpdated = 0;
  GameData_Hooks.textureCreate = CreateTexture;
  GameData_Hooks.textureSetPage = SetPage;
  GameData_Hooks.textureGroupsUpdate = [] { ++g_groupsUpdated; };
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader());
  DataFileWrite_TPAG(w, {1, 0, 7});
  DataFileWrite_TXTR(w, {{1, 2, 16, 8, 9, {1, 2, 3, 4, 5}}, {0, 0, 32, 32, 0, {}}});
  DataFileImage image = w.Finish();
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  ASSERT_EQ(g_pages.size(), 2u);
  EXPECT_EQ(g_pages[0].size, 5u);
  EXPECT_TRUE(g_pages[0].flag);
  EXPECT_EQ(g_pages[0].page, 0);
  EXPECT_EQ(g_pages[0].extra, 9u);
  EXPECT_EQ(g_pages[0].scale, 2u);
  EXPECT_EQ(g_pages[0].width, 16);
  EXPECT_EQ(g_pages[1].size, 0u);  // no image data in the file
  EXPECT_EQ(g_pages[1].height, 32);
  EXPECT_EQ(g_groupsUpdated, 1);
  // Entries now name textures; an entry naming no page keeps its number.
  const uint32_t tpag = image.ChunkData("TPAG");
  // The chunk data starts with a count word, then one absolute offset per entry; the page is the
  // low 16 bits at byte 20 of the entry. Entry 0 named page 1, which became texture 41.
  auto pageOf = [&](int i) { return image.GetU32(image.GetU32(tpag + 4 + 4 * uint32_t(i)) + 20) & 0xFFFF; };
  EXPECT_EQ(pageOf(0), 41u);
  EXPECT_EQ(pageOf(1), 40u);
  EXPECT_EQ(pageOf(2), 7u);
  EXPECT_NE(capture.Text().find("what!!!!\n"), std::string::npos);
}

}  // namespace

}  // namespace datafile_chunks_test
