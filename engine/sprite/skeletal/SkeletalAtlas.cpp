// Texture atlases: pages and the regions on them, and the loader that makes attachments from regions. Each page's
// create hook runs exactly once, when it joins an atlas, and its dispose hook exactly once, when the atlas goes;
// every region lies on its page, so its uvs are within [0, 1].
#include <cstring>

#include "engine/sprite/skeletal/Skeletal.h"

SkelAtlasHooks Skel_AtlasHooks = {nullptr, nullptr};

SkelAtlas* Skel_Atlas_Create(void* rendererObject) {
  auto* atlas = static_cast<SkelAtlas*>(Skel_Allocate(sizeof(SkelAtlas), __FILE__, __LINE__));
  if (atlas) atlas->rendererObject = rendererObject;
  return atlas;
}

void Skel_Atlas_Dispose(SkelAtlas* atlas) {
  if (!atlas) return;
  for (SkelAtlasPage* page = atlas->pages; page;) {
    SkelAtlasPage* next = page->next;
    if (Skel_AtlasHooks.disposePage) Skel_AtlasHooks.disposePage(atlas, page);
    Skel_Free(page->name);
    Skel_Free(page);
    page = next;
  }
  for (SkelAtlasRegion* region = atlas->regions; region;) {
    SkelAtlasRegion* next = region->next;
    Skel_Free(region->name);
    Skel_Free(region);
    region = next;
  }
  Skel_Free(atlas);
}

SkelAtlasPage* Skel_Atlas_AddPage(SkelAtlas* atlas, const char* name, int32_t width, int32_t height) {
  if (!atlas || !name || !name[0] || width <= 0 || height <= 0) return nullptr;
  auto* page = static_cast<SkelAtlasPage*>(Skel_Allocate(sizeof(SkelAtlasPage), __FILE__, __LINE__));
  if (!page) return nullptr;
  page->name = Skel_CopyText(name);
  if (!page->name) {
    Skel_Free(page);
    return nullptr;
  }
  page->width = width;
  page->height = height;
  SkelAtlasPage** tail = &atlas->pages;
  while (*tail) tail = &(*tail)->next;
  *tail = page;
  if (Skel_AtlasHooks.createPage) Skel_AtlasHooks.createPage(atlas, page);
  return page;
}

SkelAtlasRegion* Skel_Atlas_AddRegion(SkelAtlas* atlas, SkelAtlasPage* page, const char* name, int32_t x, int32_t y,
                                      int32_t width, int32_t height, bool rotate) {
  if (!atlas || !page || !name || !name[0] || x < 0 || y < 0 || width <= 0 || height <= 0) return nullptr;
  bool ours = false;
  for (const SkelAtlasPage* p = atlas->pages; p; p = p->next) ours = ours || p == page;
  const int64_t across = rotate ? height : width, down = rotate ? width : height;
  if (!ours || x + across > page->width || y + down > page->height) return nullptr;
  auto* region = static_cast<SkelAtlasRegion*>(Skel_Allocate(sizeof(SkelAtlasRegion), __FILE__, __LINE__));
  if (!region) return nullptr;
  region->name = Skel_CopyText(name);
  if (!region->name) {
    Skel_Free(region);
    return nullptr;
  }
  region->page = page;
  region->x = x;
  region->y = y;
  region->width = region->originalWidth = width;
  region->height = region->originalHeight = height;
  region->rotate = rotate;
  region->u = static_cast<float>(x) / page->width;
  region->v = static_cast<float>(y) / page->height;
  region->u2 = static_cast<float>(x + across) / page->width;
  region->v2 = static_cast<float>(y + down) / page->height;
  SkelAtlasRegion** tail = &atlas->regions;
  while (*tail) tail = &(*tail)->next;
  *tail = region;
  return region;
}

SkelAtlasRegion* Skel_Atlas_FindRegion(const SkelAtlas* atlas, const char* name) {
  if (!atlas || !name) return nullptr;
  for (SkelAtlasRegion* region = atlas->regions; region; region = region->next)
    if (std::strcmp(region->name, name) == 0) return region;
  return nullptr;
}

void Skel_RegionAttachment_SetRegion(SkelRegionAttachment* attachment, const SkelAtlasRegion* region) {
  attachment->rendererObject = const_cast<SkelAtlasRegion*>(region);
  attachment->regionOffsetX = region->offsetX;
  attachment->regionOffsetY = region->offsetY;
  attachment->regionWidth = static_cast<float>(region->width);
  attachment->regionHeight = static_cast<float>(region->height);
  attachment->regionOriginalWidth = static_cast<float>(region->originalWidth);
  attachment->regionOriginalHeight = static_cast<float>(region->originalHeight);
  Skel_RegionAttachment_SetUVs(attachment, region->u, region->v, region->u2, region->v2, region->rotate);
}

SkelAttachment* Skel_AtlasAttachmentLoader_CreateAttachment(const SkelAtlas* atlas, int32_t type, const char* name,
                                                            const char* path) {
  if (!name) return nullptr;
  const char* regionName = path ? path : name;
  switch (type) {
    case SKEL_ATTACHMENT_REGION: {
      const SkelAtlasRegion* region = Skel_Atlas_FindRegion(atlas, regionName);
      if (!region) return nullptr;
      SkelRegionAttachment* attachment = Skel_RegionAttachment_Create(name, regionName);
      if (attachment) Skel_RegionAttachment_SetRegion(attachment, region);
      return attachment ? &attachment->base : nullptr;
    }
    case SKEL_ATTACHMENT_MESH: {
      const SkelAtlasRegion* region = Skel_Atlas_FindRegion(atlas, regionName);
      if (!region) return nullptr;
      SkelMeshAttachment* mesh = Skel_MeshAttachment_Create(name, regionName);
      if (mesh) mesh->rendererObject = const_cast<SkelAtlasRegion*>(region);
      return mesh ? &mesh->vertex.base : nullptr;
    }
    // The attachment head is each kind's first member, so a null result stays null.
    case SKEL_ATTACHMENT_BOUNDING_BOX:
      return reinterpret_cast<SkelAttachment*>(Skel_BoundingBoxAttachment_Create(name));
    case SKEL_ATTACHMENT_PATH: return reinterpret_cast<SkelAttachment*>(Skel_PathAttachment_Create(name));
    case SKEL_ATTACHMENT_POINT: return reinterpret_cast<SkelAttachment*>(Skel_PointAttachment_Create(name));
    case SKEL_ATTACHMENT_CLIPPING: return reinterpret_cast<SkelAttachment*>(Skel_ClippingAttachment_Create(name));
    default: return nullptr;
  }
}
