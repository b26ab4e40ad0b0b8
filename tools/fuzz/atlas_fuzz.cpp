// Fuzz target of the atlas text reader: any byte string is read as an atlas text. A text that reads gives pages whose
// create hook ran once each and regions lying on their pages, from which the attachment loader makes region
// attachments; disposing runs each page's dispose hook once. A text that does not read leaves no page behind (every
// create balanced by a dispose) and gives an error text.
// Built with -DATLAS_FUZZ_WRITE_SEEDS it is instead a program that writes seed texts to a folder. The test suite links
// this file with -DATLAS_FUZZ_IN_TESTS and calls AtlasFuzz_OneInput itself.
// Build and run: scripts/fuzz.sh atlas [seconds]
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/sprite/skeletal/Skeletal.h"
#include "tools/datafile/DataFileSkeletonWriter.h"
#include "tools/fuzz/FuzzSeeds.h"
#include "tools/fuzz/SkeletalFuzz.h"

namespace {

int64_t g_atlasFuzzLivePages = 0;

void AtlasFuzzCreate(SkelAtlas*, SkelAtlasPage* page) {
  ++g_atlasFuzzLivePages;
  page->rendererObject = page;
}

void AtlasFuzzDispose(SkelAtlas*, SkelAtlasPage* page) {
  if (page->rendererObject != page) std::abort();  // disposed twice, or never created
  page->rendererObject = nullptr;
  --g_atlasFuzzLivePages;
}

[[maybe_unused]] std::vector<std::string> AtlasFuzzSeeds() {
  DataFileAtlasPageDesc one{"one.png", 128, 64, {}};
  one.regions.push_back({"head", 0, 0, 32, 32, false, true, 40, 36, 4, 2});
  one.regions.push_back({"arm", 32, 0, 16, 48, true, false, 0, 0, 0, 0});
  DataFileAtlasPageDesc two{"two.png", 16, 16, {}};
  two.regions.push_back({"dot", 15, 15, 1, 1, false, false, 0, 0, 0, 0});
  return {DataFileAtlas_WriteText({one, two}), "# comment\r\npage p.png 1 1\r\n\r\nregion r 0 0 1 1\r\n"};
}

}  // namespace

int AtlasFuzz_OneInput(const uint8_t* data, size_t size) {
  const SkelAtlasHooks saved = Skel_AtlasHooks;
  Skel_AtlasHooks = {&AtlasFuzzCreate, &AtlasFuzzDispose};
  char error[256];
  SkelAtlas* atlas = Skel_Atlas_Read(reinterpret_cast<const char*>(data), size, nullptr, error, sizeof error);
  if (!atlas && (error[0] == '\0' || g_atlasFuzzLivePages != 0)) std::abort();
  for (SkelAtlasRegion* region = atlas ? atlas->regions : nullptr; region; region = region->next) {
    const SkelAtlasPage* page = region->page;
    const int32_t across = region->rotate ? region->height : region->width;
    const int32_t down = region->rotate ? region->width : region->height;
    if (!page || region->x + across > page->width || region->y + down > page->height) std::abort();
    SkelAttachment* attachment =
        Skel_AtlasAttachmentLoader_CreateAttachment(atlas, SKEL_ATTACHMENT_REGION, region->name, nullptr);
    if (!attachment) std::abort();
    auto* quad = reinterpret_cast<SkelRegionAttachment*>(attachment);
    quad->width = static_cast<float>(region->originalWidth);
    quad->height = static_cast<float>(region->originalHeight);
    Skel_RegionAttachment_UpdateOffset(quad);
    Skel_Attachment_Dispose(attachment);
  }
  Skel_Atlas_Dispose(atlas);
  if (g_atlasFuzzLivePages != 0) std::abort();
  Skel_AtlasHooks = saved;
  return 0;
}

#if defined(ATLAS_FUZZ_WRITE_SEEDS)
int main(int argc, char** argv) { return FuzzSeeds_Main(argc, argv, AtlasFuzzSeeds()); }
#elif defined(ATLAS_FUZZ_IN_TESTS)
std::vector<std::string> AtlasFuzz_Seeds() { return AtlasFuzzSeeds(); }
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return AtlasFuzz_OneInput(data, size); }
#endif
