// Texture atlases: pages and the regions on them, and the loader that makes attachments from regions. Each page's
// create hook runs exactly once, when it joins an atlas, and its dispose hook exactly once, when the atlas goes;
// every region lies on its page, so its uvs are within [0, 1].
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/sprite/skeletal/Skeletal.h"

// Builds an atlas as two linked lists, pages and regions, where each added region points at a page
// of the same atlas. Skel_Atlas_Read parses text line by line and goes through the same add
// functions that callers can use directly, so both routes meet the same size and bounds checks.
// The loader then finds regions by name to give region and mesh attachments their image. Those
// attachments keep bare pointers into the atlas, so it has to outlive their use of it. The hooks
// are global and may be null; a page added before they are set gets no create call.
SkelAtlasHooks Skel_AtlasHooks = {nullptr, nullptr};

// Skel_Allocate zeroes the block, so both lists start empty. rendererObject is stored as given and
// is not freed with the atlas.
SkelAtlas* Skel_Atlas_Create(void* rendererObject) {
  auto* atlas = static_cast<SkelAtlas*>(Skel_Allocate(sizeof(SkelAtlas), __FILE__, __LINE__));
  if (atlas) atlas->rendererObject = rendererObject;
  return atlas;
}

void Skel_Atlas_Dispose(SkelAtlas* atlas) {
  if (!atlas) return;
  for (SkelAtlasPage* page = atlas->pages; page;) {
    // The link lives inside the page, so it is read before the page is freed.
    SkelAtlasPage* next = page->next;
    // Runs while the page's name and size are still readable and before the regions are freed.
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

// Sizes of 0 are refused because region uvs are divided by them. The name is copied and the atlas
// owns the page; null means nothing was added.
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
  // tail is the address of the link to fill, so an empty list needs no special case and pages stay
  // in the order they were added.
  SkelAtlasPage** tail = &atlas->pages;
  while (*tail) tail = &(*tail)->next;
  *tail = page;
  if (Skel_AtlasHooks.createPage) Skel_AtlasHooks.createPage(atlas, page);
  return page;
}

// width and height are those of the unrotated image. Duplicate names are accepted here;
// Skel_Atlas_FindRegion then returns the one added first.
SkelAtlasRegion* Skel_Atlas_AddRegion(SkelAtlas* atlas, SkelAtlasPage* page, const char* name, int32_t x, int32_t y,
                                      int32_t width, int32_t height, bool rotate) {
  if (!atlas || !page || !name || !name[0] || x < 0 || y < 0 || width <= 0 || height <= 0) return nullptr;
  // A page of another atlas is refused, since it could be freed while this region still points at
  // it.
  bool ours = false;
  for (const SkelAtlasPage* p = atlas->pages; p; p = p->next) ours = ours || p == page;
  // 64-bit, so adding x or y cannot overflow. A 100 by 40 image stored rotated at x = 200 on a
  // page 256 wide spans 40 and ends at 240, so it fits; unrotated it would end at 300 and be
  // refused.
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
  // The original size starts equal to the packed size and the offsets start at zero; an 'original'
  // line in Skel_Atlas_Read replaces them.
  region->width = region->originalWidth = width;
  region->height = region->originalHeight = height;
  region->rotate = rotate;
  region->u = static_cast<float>(x) / page->width;
  region->v = static_cast<float>(y) / page->height;
  // Uses the span on the page, not the image width: the rotated image at x = 200 above gets u =
  // 0.78125 and u2 = 240 / 256 = 0.9375.
  region->u2 = static_cast<float>(x + across) / page->width;
  region->v2 = static_cast<float>(y + down) / page->height;
  SkelAtlasRegion** tail = &atlas->regions;
  while (*tail) tail = &(*tail)->next;
  *tail = region;
  return region;
}

// Exact, case-sensitive linear search. A null atlas counts as no match, which the attachment
// loader depends on when it passes its atlas on.
SkelAtlasRegion* Skel_Atlas_FindRegion(const SkelAtlas* atlas, const char* name) {
  if (!atlas || !name) return nullptr;
  for (SkelAtlasRegion* region = atlas->regions; region; region = region->next)
    if (std::strcmp(region->name, name) == 0) return region;
  return nullptr;
}

// Sizes and offsets are copied, so later changes to the region reach the attachment only when this
// is called again. Neither pointer may be null.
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

// The region is looked up before anything is allocated, so a missing image gives null with nothing
// to undo. Kinds without an image ignore both atlas and path.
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

// --- atlas text ------------------------------------------------------------------------------------------------------

namespace {

constexpr int32_t kSkelAtlasMaxSize = 1 << 16;
// One more than the longest valid line, a rotated region with 7 words, so a line with a single
// extra word still gets its keyword's own message.
constexpr int32_t kSkelAtlasMaxWords = 8;

// Splits one line into words separated by spaces or tabs; false when there are too many.
bool SkelAtlasSplit(const char* line, size_t length, std::string_view* words, int32_t& count) {
  count = 0;
  size_t i = 0;
  while (i < length) {
    while (i < length && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= length) break;
    const size_t start = i;
    while (i < length && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (count == kSkelAtlasMaxWords) return false;
    // The words are views into the caller's text and are not terminated, which is why names go
    // through SkelAtlasName.
    words[count++] = std::string_view(line + start, i - start);
  }
  return true;
}

// A whole decimal integer in [0, kSkelAtlasMaxSize].
bool SkelAtlasNumber(std::string_view word, int32_t& out) {
  // Six digits cover the limit of 65536 and keep value at 999999 or less, so the sum below cannot
  // overflow. Leading zeros count towards the six.
  if (word.empty() || word.size() > 6) return false;
  int32_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > kSkelAtlasMaxSize) return false;
  out = value;
  return true;
}

// Copies a name into a terminated buffer; false when it does not fit.
bool SkelAtlasName(std::string_view word, char (&out)[256]) {
  // Leaves room for the terminator: 255 characters fit, 256 do not.
  if (word.size() >= sizeof out) return false;
  std::memcpy(out, word.data(), word.size());
  out[word.size()] = '\0';
  return true;
}

}  // namespace

// Line order matters: a region goes on the latest page, and an original line changes the latest
// region. An error discards the whole atlas, so the caller gets a complete one or null.
SkelAtlas* Skel_Atlas_Read(const char* text, size_t length, void* rendererObject, char* error, size_t errorSize) {
  // Disposing here also runs the dispose hook for the pages read so far, which balances their
  // create calls.
  auto fail = [&](SkelAtlas* atlas, int32_t lineNumber, const char* what) -> SkelAtlas* {
    if (error && errorSize) {
      if (lineNumber > 0)
        std::snprintf(error, errorSize, "atlas line %d: %s", lineNumber, what);
      else
        std::snprintf(error, errorSize, "atlas: %s", what);
    }
    Skel_Atlas_Dispose(atlas);
    return nullptr;
  };
  if (error && errorSize) error[0] = '\0';
  if (!text) return fail(nullptr, 0, "no text");
  SkelAtlas* atlas = Skel_Atlas_Create(rendererObject);
  if (!atlas) return fail(nullptr, 0, "out of memory");
  SkelAtlasPage* page = nullptr;
  SkelAtlasRegion* region = nullptr;
  std::string_view words[kSkelAtlasMaxWords];
  char name[256];
  int32_t lineNumber = 0;
  size_t at = 0;
  while (at < length) {
    size_t end = at;
    while (end < length && text[end] != '\n') ++end;
    ++lineNumber;
    int32_t count = 0;
    const bool split = SkelAtlasSplit(text + at, end - at, words, count);
    // Advances before the checks below so that a skipped line still moves on. After a last line
    // without a newline this is length + 1, which ends the loop too.
    at = end + 1;
    if (!split) return fail(atlas, lineNumber, "too many words");
    if (count == 0 || words[0][0] == '#') continue;
    int32_t n[5] = {};
    if (words[0] == "page") {
      if (count != 4) return fail(atlas, lineNumber, "page needs a name, a width and a height");
      if (!SkelAtlasNumber(words[2], n[0]) || !SkelAtlasNumber(words[3], n[1]))
        return fail(atlas, lineNumber, "bad number");
      if (!SkelAtlasName(words[1], name)) return fail(atlas, lineNumber, "name too long");
      page = Skel_Atlas_AddPage(atlas, name, n[0], n[1]);
      if (!page) return fail(atlas, lineNumber, "page size must be above 0");
      // Keeps an original line right after a page line from changing a region of the previous
      // page.
      region = nullptr;
    } else if (words[0] == "region") {
      if (!page) return fail(atlas, lineNumber, "region before any page");
      if (count != 6 && !(count == 7 && words[6] == "rotate"))
        return fail(atlas, lineNumber, "region needs a name, x, y, width, height and an optional 'rotate'");
      for (int i = 0; i < 4; ++i)
        if (!SkelAtlasNumber(words[2 + i], n[i])) return fail(atlas, lineNumber, "bad number");
      if (!SkelAtlasName(words[1], name)) return fail(atlas, lineNumber, "name too long");
      if (Skel_Atlas_FindRegion(atlas, name)) return fail(atlas, lineNumber, "region name used twice");
      region = Skel_Atlas_AddRegion(atlas, page, name, n[0], n[1], n[2], n[3], count == 7);
      if (!region) return fail(atlas, lineNumber, "region is empty or off its page");
    } else if (words[0] == "original") {
      if (!region) return fail(atlas, lineNumber, "original before any region");
      if (count != 5) return fail(atlas, lineNumber, "original needs a width, a height, an x and a y offset");
      for (int i = 0; i < 4; ++i)
        if (!SkelAtlasNumber(words[1 + i], n[i])) return fail(atlas, lineNumber, "bad number");
      // The packed image must lie within the original.
      if (n[2] + int64_t(region->width) > n[0] || n[3] + int64_t(region->height) > n[1])
        return fail(atlas, lineNumber, "packed image larger than its original");
      region->originalWidth = n[0];
      region->originalHeight = n[1];
      region->offsetX = static_cast<float>(n[2]);
      region->offsetY = static_cast<float>(n[3]);
    } else {
      return fail(atlas, lineNumber, "unknown keyword");
    }
  }
  // Text of blank and comment lines alone ends up here. A page without regions is accepted.
  if (!atlas->pages) return fail(atlas, 0, "no pages");
  return atlas;
}
