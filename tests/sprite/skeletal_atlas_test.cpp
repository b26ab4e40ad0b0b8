// Skeletal runtime atlases: pages with their create and dispose hooks run once each, regions and their uvs, rotated
// regions, regions refused off their page, and the loader making attachments from regions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/sprite/skeletal/Skeletal.h"

namespace skeletal_atlas_test {

namespace {

// The page hooks are plain functions with no context argument, so the running test's log is
// reached through this pointer. AtlasHookScope sets and clears it.
std::vector<std::string>* gSkelAtlasLog = nullptr;

// Stores the page's own address as its renderer object, a value the dispose hook can check without
// another table.
void LogCreate(SkelAtlas*, SkelAtlasPage* page) {
  gSkelAtlasLog->push_back("create " + std::string(page->name));
  page->rendererObject = page;
}
// The check proves that the create hook ran for this very page and that its object was kept until
// now.
void LogDispose(SkelAtlas*, SkelAtlasPage* page) {
  EXPECT_EQ(page->rendererObject, page);
  gSkelAtlasLog->push_back("dispose " + std::string(page->name));
}

// Installs the logging page hooks for one test and restores the previous ones.
struct AtlasHookScope {
  std::vector<std::string> log;
  // Member initialisers run before the constructor body, so this copy is taken before the hooks
  // are replaced.
  SkelAtlasHooks saved = Skel_AtlasHooks;
  AtlasHookScope() {
    gSkelAtlasLog = &log;
    Skel_AtlasHooks = {LogCreate, LogDispose};
  }
  // Atlases must be disposed before the scope ends; afterwards the previous hooks run and the log
  // is gone.
  ~AtlasHookScope() {
    Skel_AtlasHooks = saved;
    gSkelAtlasLog = nullptr;
  }
};

}  // namespace

TEST(SkeletalAtlasTest, PagesRegionsAndTheirHooks) {
  AtlasHookScope hooks;
  int owner = 0;
  SkelAtlas* atlas = Skel_Atlas_Create(&owner);
  SkelAtlasPage* first = Skel_Atlas_AddPage(atlas, "one.png", 64, 32);
  SkelAtlasPage* second = Skel_Atlas_AddPage(atlas, "two.png", 16, 16);
  ASSERT_TRUE(first && second);
  // A page needs a name and sizes above 0. The log below has two entries, so a refused page does
  // not reach the create hook.
  EXPECT_EQ(Skel_Atlas_AddPage(atlas, "", 16, 16), nullptr);
  EXPECT_EQ(Skel_Atlas_AddPage(atlas, "zero.png", 0, 16), nullptr);
  EXPECT_EQ(hooks.log, (std::vector<std::string>{"create one.png", "create two.png"}));

  // Uvs are pixel edges divided by the page size: u = 16 / 64, v = 8 / 32, u2 = (16 + 32) / 64 and
  // v2 = (8 + 16) / 32.
  SkelAtlasRegion* plain = Skel_Atlas_AddRegion(atlas, first, "plain", 16, 8, 32, 16, false);
  ASSERT_NE(plain, nullptr);
  EXPECT_FLOAT_EQ(plain->u, 0.25f);
  EXPECT_FLOAT_EQ(plain->v, 0.25f);
  EXPECT_FLOAT_EQ(plain->u2, 0.75f);
  EXPECT_FLOAT_EQ(plain->v2, 0.75f);
  // A 20 x 8 image stored turned: it covers 8 across and 20 down on the page.
  SkelAtlasRegion* turned = Skel_Atlas_AddRegion(atlas, first, "turned", 0, 0, 20, 8, true);
  ASSERT_NE(turned, nullptr);
  EXPECT_FLOAT_EQ(turned->u2, 8.0f / 64);
  EXPECT_FLOAT_EQ(turned->v2, 20.0f / 32);
  // The stored width stays that of the unturned image; just the uvs use the swapped sides.
  EXPECT_EQ(turned->width, 20);
  struct OffPage {
    const char* what;
    SkelAtlasPage* page;
    int32_t x, y, w, h;
    bool rotate;
  };
  SkelAtlas* other = Skel_Atlas_Create(nullptr);
  SkelAtlasPage* foreign = Skel_Atlas_AddPage(other, "foreign.png", 64, 64);
  // 40 + 32 = 72 passes the page width of 64. The second region would fit as 40 x 8, but turned it
  // needs 40 rows on a page of 32.
  const OffPage refused[] = {
      {"past the right edge", first, 40, 0, 32, 8, false},
      {"fits only unturned", first, 0, 0, 40, 8, true},
      {"negative position", first, -1, 0, 4, 4, false},
      {"empty", first, 0, 0, 0, 4, false},
      {"a page of another atlas", foreign, 0, 0, 4, 4, false},
  };
  for (const OffPage& tc : refused) {
    SCOPED_TRACE(tc.what);
    EXPECT_EQ(Skel_Atlas_AddRegion(atlas, tc.page, "bad", tc.x, tc.y, tc.w, tc.h, tc.rotate), nullptr);
  }
  EXPECT_EQ(Skel_Atlas_FindRegion(atlas, "turned"), turned);
  // A refused region is not kept under its name.
  EXPECT_EQ(Skel_Atlas_FindRegion(atlas, "bad"), nullptr);
  // Disposed before the log is cleared, so the other atlas's page does not appear in the final
  // comparison.
  Skel_Atlas_Dispose(other);
  hooks.log.clear();
  Skel_Atlas_Dispose(atlas);
  // Pages are disposed in the order they were added, once each.
  EXPECT_EQ(hooks.log, (std::vector<std::string>{"dispose one.png", "dispose two.png"}));
}

TEST(SkeletalAtlasTest, LoaderMakesAttachmentsFromRegions) {
  AtlasHookScope hooks;
  SkelAtlas* atlas = Skel_Atlas_Create(nullptr);
  SkelAtlasPage* page = Skel_Atlas_AddPage(atlas, "page.png", 64, 64);
  SkelAtlasRegion* region = Skel_Atlas_AddRegion(atlas, page, "hero/head", 0, 32, 32, 32, false);
  ASSERT_NE(region, nullptr);
  SkelAttachment* head =
      Skel_AtlasAttachmentLoader_CreateAttachment(atlas, SKEL_ATTACHMENT_REGION, "head", "hero/head");
  ASSERT_NE(head, nullptr);
  // The cast relies on the base attachment being the first member of the region attachment.
  auto* headRegion = reinterpret_cast<SkelRegionAttachment*>(head);
  // The attachment points at the atlas's own region, so the atlas has to outlive what is done with
  // that pointer.
  EXPECT_EQ(headRegion->rendererObject, region);
  EXPECT_STREQ(headRegion->path, "hero/head");
  EXPECT_FLOAT_EQ(headRegion->uvs[0], 0.0f);  // bottom-left: u, v2
  // v2 is (32 + 32) / 64 = 1, the bottom edge of the page.
  EXPECT_FLOAT_EQ(headRegion->uvs[1], 1.0f);
  EXPECT_FLOAT_EQ(headRegion->regionOriginalWidth, 32.0f);
  EXPECT_EQ(Skel_AtlasAttachmentLoader_CreateAttachment(atlas, SKEL_ATTACHMENT_REGION, "head", "missing"), nullptr);
  EXPECT_EQ(Skel_AtlasAttachmentLoader_CreateAttachment(atlas, 3, "weird", nullptr), nullptr) << "no kind 3";
  // With no path given, the attachment's name is used to find the region.
  SkelAttachment* mesh = Skel_AtlasAttachmentLoader_CreateAttachment(atlas, SKEL_ATTACHMENT_MESH, "hero/head", nullptr);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(reinterpret_cast<SkelMeshAttachment*>(mesh)->rendererObject, region);
  // These kinds draw no image, so they are made even though the atlas has no region called "x".
  const int32_t kinds[] = {SKEL_ATTACHMENT_BOUNDING_BOX, SKEL_ATTACHMENT_PATH, SKEL_ATTACHMENT_POINT,
                           SKEL_ATTACHMENT_CLIPPING};
  for (int32_t kind : kinds) {
    SkelAttachment* made = Skel_AtlasAttachmentLoader_CreateAttachment(atlas, kind, "x", nullptr);
    ASSERT_NE(made, nullptr) << kind;
    EXPECT_EQ(made->type, kind);
    Skel_Attachment_Dispose(made);
  }
  // Attachments go first, because their renderer objects point into the atlas.
  Skel_Attachment_Dispose(head);
  Skel_Attachment_Dispose(mesh);
  Skel_Atlas_Dispose(atlas);
}

TEST(SkeletalAtlasTest, ReaderBuildsPagesAndRegions) {
  AtlasHookScope hooks;
  // The text mixes a comment, an empty line and a CRLF ending, which the reader must skip or
  // strip. The four numbers after "original" are width, height and the x and y offsets.
  const std::string text =
      "# two pages\n"
      "page one.png 64 32\n"
      "region hero/head 16 8 32 16\n"
      "original 40 20 4 2\n"
      "\n"
      "page two.png 16 16\r\n"
      "region arm 0 0 12 4 rotate\n";
  // Starts with old text to show that a successful read empties the message.
  char error[128] = "stale";
  SkelAtlas* atlas = Skel_Atlas_Read(text.data(), text.size(), nullptr, error, sizeof error);
  ASSERT_NE(atlas, nullptr) << error;
  EXPECT_STREQ(error, "");
  EXPECT_EQ(hooks.log, (std::vector<std::string>{"create one.png", "create two.png"}));
  SkelAtlasRegion* head = Skel_Atlas_FindRegion(atlas, "hero/head");
  ASSERT_NE(head, nullptr);
  EXPECT_STREQ(head->page->name, "one.png");
  EXPECT_FLOAT_EQ(head->u, 0.25f);
  EXPECT_EQ(head->originalWidth, 40);
  EXPECT_EQ(head->offsetY, 2.0f);
  SkelAtlasRegion* arm = Skel_Atlas_FindRegion(atlas, "arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_TRUE(arm->rotate);
  // The 12 x 4 region is stored turned, so it covers 4 columns and 12 rows of the 16 x 16 page.
  EXPECT_FLOAT_EQ(arm->u2, 4.0f / 16);
  EXPECT_FLOAT_EQ(arm->v2, 12.0f / 16);
  // With no "original" line the original size is the region's own, 12 wide.
  EXPECT_EQ(arm->originalWidth, 12);
  Skel_Atlas_Dispose(atlas);
  // Two creates and two disposes.
  EXPECT_EQ(hooks.log.size(), 4u);
}

TEST(SkeletalAtlasTest, ReaderRefusesBadTextWithALineAndNoPagesLeft) {
  struct BadText {
    const char* text;
    const char* error;
  };
  // Messages count lines from 1. 60 + 8 = 68 passes the page width of 64, and an offset of 1 plus
  // a packed width of 8 exceeds an original of 8. A size of -4 fails as a number, while 0 parses
  // and is refused as a size. The last text ends mid-line, and its words are still checked without
  // a newline.
  const BadText cases[] = {
      {"", "atlas: no pages"},
      {"region a 0 0 1 1\n", "atlas line 1: region before any page"},
      {"page p 64 64\nregion a 0 0 x 1\n", "atlas line 2: bad number"},
      {"page p 64 -4\n", "atlas line 1: bad number"},
      {"page p 64 99999999\n", "atlas line 1: bad number"},
      {"page p 0 64\n", "atlas line 1: page size must be above 0"},
      {"page p 64\n", "atlas line 1: page needs a name, a width and a height"},
      {"page p 64 64\nregion a 60 0 8 8\n", "atlas line 2: region is empty or off its page"},
      {"page p 64 64\nregion a 0 0 8 8 spin\n",
       "atlas line 2: region needs a name, x, y, width, height and an optional 'rotate'"},
      {"page p 64 64\nregion a 0 0 8 8\nregion a 8 0 8 8\n", "atlas line 3: region name used twice"},
      {"page p 64 64\noriginal 8 8 0 0\n", "atlas line 2: original before any region"},
      {"page p 64 64\nregion a 0 0 8 8\noriginal 8 8 1 0\n",
       "atlas line 3: packed image larger than its original"},
      {"page p 64 64\nfilter linear\n", "atlas line 2: unknown keyword"},
      {"page p 64 64 a b c d e f\n", "atlas line 1: too many words"},
      {"page p 64 64\nregion a 0 0 8",
       "atlas line 2: region needs a name, x, y, width, height and an optional 'rotate'"},
  };
  for (const BadText& tc : cases) {
    SCOPED_TRACE(tc.text);
    AtlasHookScope hooks;
    char error[128] = "";
    // On failure the result is null, so the test has nothing to dispose; pages made up to then are
    // the reader's to release.
    EXPECT_EQ(Skel_Atlas_Read(tc.text, std::strlen(tc.text), nullptr, error, sizeof error), nullptr);
    EXPECT_STREQ(error, tc.error);
    // Every page made before the fault is disposed again: the hooks balance.
    EXPECT_EQ(hooks.log.size() % 2, 0u);
  }
}

TEST(SkeletalAtlasTest, EveryTruncationAndByteFlipReadsOrFailsCleanly) {
  AtlasHookScope hooks;
  const std::string text = "page one.png 64 32\nregion head 16 8 32 16 rotate\noriginal 40 40 4 2\nregion b 0 0 4 4\n";
  char error[128];
  // Runs from the empty text to the whole one. A cut inside a number can still be valid, so either
  // an atlas or a message is accepted, but not neither.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SkelAtlas* atlas = Skel_Atlas_Read(text.data(), cut, nullptr, error, sizeof error);
    EXPECT_TRUE(atlas || error[0] != '\0') << cut;
    // After a failed read this passes null, which dispose has to accept.
    Skel_Atlas_Dispose(atlas);
  }
  // Bytes that change how the text splits: a terminator, a separator, a line end, a digit, a
  // comment sign and a letter. Each replaces every position in turn.
  const char flips[] = {'\0', ' ', '\n', '9', '#', 'x'};
  for (size_t at = 0; at < text.size(); ++at) {
    for (char flip : flips) {
      std::string changed = text;
      changed[at] = flip;
      SkelAtlas* atlas = Skel_Atlas_Read(changed.data(), changed.size(), nullptr, error, sizeof error);
      EXPECT_TRUE(atlas || error[0] != '\0') << at;
      // A changed digit can move or enlarge a region, for example 16 to 96, but whatever the
      // reader accepts must still end on its page. A null atlas skips the loop.
      for (SkelAtlasRegion* region = atlas ? atlas->regions : nullptr; region; region = region->next) {
        EXPECT_LE(region->u2, 1.0f);
        EXPECT_LE(region->v2, 1.0f);
      }
      Skel_Atlas_Dispose(atlas);
    }
  }
  // An even count fits one dispose for each create over all the reads above, failed ones included.
  EXPECT_EQ(hooks.log.size() % 2, 0u) << "every page made was disposed";
}

}  // namespace skeletal_atlas_test
