// Skeleton resources: the scrambling of stored texts, embedded pages bound to
// the sprite's frame entries, the atlas and skeleton files of one name (save
// area first), page files by their first bytes, and destruction that unloads
// only what the resource made. The skeleton reader is a fake in the hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/TexturePageEntry.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/SkeletonScramble.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "tests/sprite/image_fixtures.h"

namespace skeleton_resource_test {

namespace {

// Works on its own copy, since the scrambling changes the bytes in place and keeps the length. The
// caller's plain text stays available for comparison.
std::string Scrambled(std::string text) {
  SkeletonText_Scramble(reinterpret_cast<uint8_t*>(text.data()), text.size());
  return text;
}

// Recomputes the key stream by hand beside the stored bytes, then checks that descrambling undoes
// scrambling.
TEST(SkeletonScrambleTest, TheKeyRunsFromTheSeedAndEachTextStartsAgain) {
  const std::string plain = "{\"skeleton\":{}}";
  const std::string stored = Scrambled(plain);
  uint8_t key = kSkeletonScrambleSeed;
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(uint8_t(stored[i]), uint8_t(uint8_t(plain[i]) + key)) << i;
    // The next key depends only on the one before, never on the text, and is cut to a byte: a key
    // of 3 would be followed by 12, then 156, then 172 (156 * 157 = 24492, modulo 256).
    key = uint8_t(key * (key + 1));
  }
  // The lengths cover no byte at all, one byte that uses only the seed, and 300 bytes of 0xFF,
  // where adding any nonzero key wraps past 255 and must wrap back.
  for (const std::string& text : {std::string(), std::string("a"), std::string(300, '\xFF'), plain}) {
    std::string back = Scrambled(text);
    SkeletonText_Descramble(reinterpret_cast<uint8_t*>(back.data()), back.size());
    EXPECT_EQ(back, text);
  }
}

// The last JSON text the fake reader was given.
std::string& ReaderSaw() {
  // The static outlives a single test, so SetUp clears it to keep one test from seeing another's
  // text.
  static std::string text;
  return text;
}

// Stands in for the real reader: it records the text, fails with a message when the text contains
// "bad", and otherwise returns new, empty skeleton data. The atlas is ignored.
SkelSkeletonData* FakeReader(SkelAtlas*, const char* json, std::size_t length, std::string* error) {
  ReaderSaw().assign(json, length);
  if (ReaderSaw().find("bad") != std::string::npos) {
    *error = "unreadable skeleton";
    return nullptr;
  }
  return Skel_SkeletonData_Create();
}

class SkeletonResourceTest : public ::testing::Test {
 protected:
  // The global hooks, render states and reader are copied before anything is replaced, so that
  // TearDown can put them back even when a later assertion ends SetUp early.
  void SetUp() override {
    m_hooks = GR_Hooks;
    m_states = GR_RenderStates();
    m_reader = SkeletonResource_Hooks;
    SkeletonResource_Hooks.readSkeletonData = &FakeReader;
    GR_RenderStates() = RenderStateManager();
    GpuRecord_Reset();
    GR_DisplayResetForTests();
    {
      CConsoleCapture quiet;
      ASSERT_TRUE(GR_D3D_Init(0, 640, 480, 0));
    }
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/engine-skeleton-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    std::filesystem::create_directories(m_root + "/save");
    std::filesystem::create_directories(m_root + "/prog");
    // Two separate roots let a test put different files of the same name in the save area and the
    // program folder.
    LoadSave_SetSaveDirectory((m_root + "/save/").c_str());
    LoadSave_SetProgramDirectory((m_root + "/prog/").c_str());
    ReaderSaw().clear();
  }
  // Clears the textures and device state the test created before restoring the saved globals, then
  // lets go of the folders before deleting them.
  void TearDown() override {
    SkeletonResource_Hooks = m_reader;
    VertexBuilder_ResetForTests();
    Textures_FreeAll();
    GR_Textures_ResetForTests();
    while (GR_Texture_List() != nullptr) FreeD3DTexture(GR_Texture_List());
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    GpuRecord_Reset();
    GR_RenderStates() = m_states;
    GR_Hooks = m_hooks;
    LoadSave_SetSaveDirectory(nullptr);
    LoadSave_SetProgramDirectory(nullptr);
    // With an error code passed in, a failed removal is ignored instead of throwing out of
    // TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  // The first part of the relative path, "save" or "prog", picks the root. Binary mode keeps image
  // and blob bytes exactly as given.
  void WriteFile(const std::string& relative, const std::string& bytes) {
    const std::string path = m_root + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  // A real encoded image, four bytes a pixel, so the page loader has something to decode and a
  // size to find.
  static std::string Png(int32_t w, int32_t h) {
    const Bytes png = MakeRgbaPng(w, h, Bytes(size_t(w) * size_t(h) * 4, 0x60));
    return std::string(png.begin(), png.end());
  }
  // The record is null for a page that got no texture, so check rendererObject before reading
  // through the result.
  static const SkeletonTextureRecord* Record(const SkelAtlasPage* page) {
    return static_cast<const SkeletonTextureRecord*>(page->rendererObject);
  }

  std::string m_root;
  // Captures the console for the whole test, so that messages can be searched afterwards.
  CConsoleCapture m_quiet{PlatformConsole::Debug};

 private:
  GraphicsHooks m_hooks{};
  RenderStateManager m_states;
  SkeletonResourceHooks m_reader{};
};

TEST_F(SkeletonResourceTest, EmbeddedPagesBorrowTheFramesEntriesInOrder) {
  std::vector<uint32_t> pixels(16 * 16, 0xFF00FF00u);
  const int32_t texture = Texture_CreateFromPixels(16, 16, pixels.data(), 16 * 16 * 4, kGPUKind_RGBA8);
  // Both entries name the same texture, so the checks tell them apart by address alone.
  TexturePageEntry frames[2] = {};
  frames[0].texture = int16_t(texture);
  frames[1].texture = int16_t(texture);
  const TexturePageEntry* entries[2] = {&frames[0], &frames[1]};
  CSprite sprite;
  sprite.entries = entries;
  sprite.entryCount = 2;

  std::string json = Scrambled("{\"skeleton\":{}}");
  std::string atlas = Scrambled("page a.png 64 32\nregion r 0 0 8 8\npage b.png 16 8\npage c.png 4 4\n");
  // Width and height pairs for the first two pages. The third page in the atlas text has no pair
  // and no frame entry of its own.
  const int32_t sizes[] = {64, 32, 16, 8};
  CSkeletonResource resource;
  EXPECT_TRUE(resource.LoadEmbeddedPages(json.data(), uint32_t(json.size()), atlas.data(), uint32_t(atlas.size()),
                                         sizes, 2, &sprite, 3));
  EXPECT_TRUE(resource.IsValid());
  EXPECT_EQ(ReaderSaw(), "{\"skeleton\":{}}") << "descrambled before reading";
  const SkelAtlasPage* p1 = resource.atlas->pages;
  const SkelAtlasPage* p2 = p1->next;
  const SkelAtlasPage* p3 = p2->next;
  ASSERT_NE(p3, nullptr);
  EXPECT_EQ(Record(p1)->entry, &frames[0]);
  EXPECT_EQ(Record(p2)->entry, &frames[1]);
  EXPECT_EQ(Record(p3)->entry, &frames[1]) << "the last entry serves further pages";
  // An id of -1 marks a page that made no texture of its own, which is why Destroy below must
  // leave the sprite's texture loaded.
  EXPECT_EQ(Record(p1)->id, -1);
  EXPECT_EQ(p2->width, 16);
  EXPECT_EQ(p2->height, 8);
  resource.Destroy();
  EXPECT_NE(Texture_GetEntry(texture), nullptr) << "borrowed pages are not unloaded";
  EXPECT_NE(Texture_GetEntry(texture)->gpuTexture, nullptr);
  // The entry array belongs to the test, so the pointer is taken back before the sprite is
  // destroyed.
  sprite.entries = nullptr;

  // A version-1 payload is never written by our builder: its pages get no texture.
  std::string oldJson = Scrambled("{}");
  std::string oldAtlas = Scrambled("page a.png 8 8\n");
  CSkeletonResource old;
  // The last argument is the version, 1 here against 3 above. No sprite is given, yet the atlas
  // must still be read.
  old.LoadEmbeddedPages(oldJson.data(), 2, oldAtlas.data(), uint32_t(oldAtlas.size()), sizes, 1, nullptr, 1);
  ASSERT_NE(old.atlas, nullptr);
  EXPECT_EQ(old.atlas->pages->rendererObject, nullptr);
}

TEST_F(SkeletonResourceTest, FilesOfOneNameAreReadSaveAreaFirst) {
  // The program folder's atlas names a different page, so the page name alone shows which file was
  // read.
  WriteFile("prog/dir/hero.atlas", "page wrong.png 4 4\n");
  WriteFile("save/dir/hero.atlas", "page hero.png 4 4\nregion head 0 0 2 2\npage blob.bin 4 4\n");
  // The skeleton and images exist only in the program folder: the search falls back for each file
  // separately.
  WriteFile("prog/dir/hero.json", "{\"hero\":1}");
  WriteFile("prog/dir/hero.png", Png(4, 2));
  // The four bytes read as a little-endian number give 0x5CA1AB13. The explicit length keeps the
  // literal to exactly these bytes.
  WriteFile("prog/dir/blob.bin", std::string("\x13\xAB\xA1\x5C", 4) + "payload");
  CSkeletonResource resource;
  ASSERT_TRUE(resource.LoadFromFile("dir/hero.json"));
  EXPECT_EQ(ReaderSaw(), "{\"hero\":1}");
  const SkelAtlasPage* hero = resource.atlas->pages;
  ASSERT_STREQ(hero->name, "hero.png") << "the save area's atlas";
  ASSERT_NE(Record(hero), nullptr);
  // The id is kept in a local because the record should not be read once the resource is
  // destroyed.
  const int32_t id = Record(hero)->id;
  ASSERT_GE(id, 0);
  EXPECT_EQ(Record(hero)->entry, nullptr);
  EXPECT_EQ(hero->width, 4);
  // The atlas text claims 4 x 4 but the image is 4 x 2, so the size has to come from the image.
  EXPECT_EQ(hero->height, 2) << "the decoded size";
  EXPECT_EQ(hero->next->rendererObject, nullptr) << "a 0x5CA1AB13 blob makes no texture";
  EXPECT_NE(m_quiet.Text().find("First region name: head, x: 0, y: 0\n"), std::string::npos);
  // The message carries the decoded height of 2, so it reflects the page after its image was
  // loaded.
  EXPECT_NE(m_quiet.Text().find("First page name: hero.png, size: 4, 2\n"), std::string::npos);

  resource.Destroy();
  EXPECT_EQ(Texture_GetEntry(id), nullptr) << "a page texture the resource made is unloaded";
}

TEST_F(SkeletonResourceTest, ANameWithoutFolderAndTheFailures) {
  WriteFile("prog/hero.atlas", "page none.png 4 4\n");
  WriteFile("prog/hero.json", "{}");
  CSkeletonResource plain;
  // The page's image was never written, and the load still succeeds.
  EXPECT_TRUE(plain.LoadFromFile("hero.json"));
  EXPECT_EQ(plain.atlas->pages->rendererObject, nullptr) << "a missing page image leaves the page bare";

  CSkeletonResource missing;
  EXPECT_FALSE(missing.LoadFromFile("nobody.json"));
  EXPECT_FALSE(missing.IsValid());

  WriteFile("prog/bad.atlas", "page none.png 4 4\n");
  WriteFile("prog/bad.json", "bad");
  // Drops the output of the earlier loads, so the error found below comes from this one.
  m_quiet.Clear();
  CSkeletonResource unreadable;
  EXPECT_FALSE(unreadable.LoadFromFile("bad.json"));
  EXPECT_NE(m_quiet.Text().find("Error: unreadable skeleton\n"), std::string::npos);

  // These same files loaded at the top of the test, so the absent reader is the only thing left to
  // fail. TearDown restores the hook.
  SkeletonResource_Hooks.readSkeletonData = nullptr;
  CSkeletonResource noReader;
  EXPECT_FALSE(noReader.LoadFromFile("hero.json"));
  EXPECT_EQ(noReader.errorText, "no skeleton reader in this build");
}

}  // namespace

}  // namespace skeleton_resource_test
