// Skeletal runtime atlases: pages with their create and dispose hooks run once each, regions and their uvs, rotated
// regions, regions refused off their page, and the loader making attachments from regions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sprite/skeletal/Skeletal.h"

namespace skeletal_atlas_test {

namespace {

std::vector<std::string>* gSkelAtlasLog = nullptr;

void LogCreate(SkelAtlas*, SkelAtlasPage* page) {
  gSkelAtlasLog->push_back("create " + std::string(page->name));
  page->rendererObject = page;
}
void LogDispose(SkelAtlas*, SkelAtlasPage* page) {
  EXPECT_EQ(page->rendererObject, page);
  gSkelAtlasLog->push_back("dispose " + std::string(page->name));
}

// Installs the logging page hooks for one test and restores the previous ones.
struct AtlasHookScope {
  std::vector<std::string> log;
  SkelAtlasHooks saved = Skel_AtlasHooks;
  AtlasHookScope() {
    gSkelAtlasLog = &log;
    Skel_AtlasHooks = {LogCreate, LogDispose};
  }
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
  EXPECT_EQ(Skel_Atlas_AddPage(atlas, "", 16, 16), nullptr);
  EXPECT_EQ(Skel_Atlas_AddPage(atlas, "zero.png", 0, 16), nullptr);
  EXPECT_EQ(hooks.log, (std::vector<std::string>{"create one.png", "create two.png"}));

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
  EXPECT_EQ(turned->width, 20);
  struct OffPage {
    const char* what;
    SkelAtlasPage* page;
    int32_t x, y, w, h;
    bool rotate;
  };
  SkelAtlas* other = Skel_Atlas_Create(nullptr);
  SkelAtlasPage* foreign = Skel_Atlas_AddPage(other, "foreign.png", 64, 64);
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
  EXPECT_EQ(Skel_Atlas_FindRegion(atlas, "bad"), nullptr);
  Skel_Atlas_Dispose(other);
  hooks.log.clear();
  Skel_Atlas_Dispose(atlas);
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
  auto* headRegion = reinterpret_cast<SkelRegionAttachment*>(head);
  EXPECT_EQ(headRegion->rendererObject, region);
  EXPECT_STREQ(headRegion->path, "hero/head");
  EXPECT_FLOAT_EQ(headRegion->uvs[0], 0.0f);  // bottom-left: u, v2
  EXPECT_FLOAT_EQ(headRegion->uvs[1], 1.0f);
  EXPECT_FLOAT_EQ(headRegion->regionOriginalWidth, 32.0f);
  EXPECT_EQ(Skel_AtlasAttachmentLoader_CreateAttachment(atlas, SKEL_ATTACHMENT_REGION, "head", "missing"), nullptr);
  EXPECT_EQ(Skel_AtlasAttachmentLoader_CreateAttachment(atlas, 3, "weird", nullptr), nullptr) << "no kind 3";
  SkelAttachment* mesh = Skel_AtlasAttachmentLoader_CreateAttachment(atlas, SKEL_ATTACHMENT_MESH, "hero/head", nullptr);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(reinterpret_cast<SkelMeshAttachment*>(mesh)->rendererObject, region);
  const int32_t kinds[] = {SKEL_ATTACHMENT_BOUNDING_BOX, SKEL_ATTACHMENT_PATH, SKEL_ATTACHMENT_POINT,
                           SKEL_ATTACHMENT_CLIPPING};
  for (int32_t kind : kinds) {
    SkelAttachment* made = Skel_AtlasAttachmentLoader_CreateAttachment(atlas, kind, "x", nullptr);
    ASSERT_NE(made, nullptr) << kind;
    EXPECT_EQ(made->type, kind);
    Skel_Attachment_Dispose(made);
  }
  Skel_Attachment_Dispose(head);
  Skel_Attachment_Dispose(mesh);
  Skel_Atlas_Dispose(atlas);
}

}  // namespace skeletal_atlas_test
