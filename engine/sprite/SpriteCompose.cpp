// Sprites made from other sprites and from surfaces, and the shared steps that
// turn frame bitmaps into frame textures and owned page entries.
// Invariants: a sprite that owns its entries holds exactly ownedEntryCount of
// them, each registered as a known page entry until it is freed; a frame index
// is checked against the array it reads before every read; a read-back
// rectangle comes from the entry's own (16-bit) fields and the bitmap it fills
// is limited in size, so no entry, however damaged, makes us read outside a
// texture or allocate without bound.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/TextureReadback.h"
#include "engine/platform/Console.h"
#include "engine/sprite/Bitmap.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteLoad.h"
#include "engine/sprite/TextureTable.h"
#include "engine/script/AssetLookup.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"

namespace {

// Largest bitmap a read-back makes (the decoders' own side limit squared).
constexpr int64_t kComposeMaxPixels = int64_t(kImageMaxSide) * kImageMaxSide;

// trunc(v) as int32; outside the range it counts as INT32_MIN.
int32_t ComposeTrunc(float v) {
  // Converting a float outside the int32 range is undefined in C++, so it is caught first. The
  // negated form catches NaN too, and the upper bound is exclusive because 2147483647 has no exact
  // float.
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
  return int32_t(v);
}

// Page entry fields are 16-bit. Clamping turns 40000 into 32767, where a plain cast would give
// -25536, a negative size.
int16_t ComposeShort(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// The bitmap array grown (or shrunk) to count slots; new slots are null.
void ComposeResizeBitmaps(CSprite* s, int32_t count) {
  // Bitmaps past the new end are deleted while their pointers can still be reached; shrinking the
  // array would lose them.
  for (int32_t i = count; i < s->bitmapCount; ++i) delete s->bitmaps[i];
  // At least one slot is requested, because realloc with size zero may return null, which would
  // look like a failure.
  auto* grown = static_cast<CBitmap32**>(std::realloc(s->bitmaps, size_t(std::max(count, 1)) * sizeof(CBitmap32*)));
  // When growing fails the old array and bitmapCount stay as they were, and callers notice by
  // comparing bitmapCount with the count they asked for.
  if (grown == nullptr) return;
  for (int32_t i = s->bitmapCount; i < count; ++i) grown[i] = nullptr;
  s->bitmaps = grown;
  s->bitmapCount = count;
}

// The id may be -1, a placeholder that keeps texture positions in step with frame numbers.
void ComposeAppendTexture(CSprite* s, int32_t texture) {
  auto* grown = static_cast<int32_t*>(std::realloc(s->textures, size_t(s->textureCount + 1) * sizeof(int32_t)));
  if (grown == nullptr) return;
  s->textures = grown;
  s->textures[s->textureCount++] = texture;
}

// A copy of a whole texture as a new texture of the same kind and size; -1
// when it cannot be read.
int32_t ComposeCopyTexture(int32_t id) {
  TextureEntry* e = Texture_GetForUse(id, false, true, true, false);
  if (e == nullptr || e->substitute || e->gpuTexture == nullptr) return -1;
  GPUTexture* g = e->gpuTexture;
  uint8_t* pixels = GR_Texture_ReadPixels(g, 0, 0, g->width, g->height);
  if (pixels == nullptr) return -1;
  // Computed in 64 bits: 32768 by 32768 pixels at 4 bytes are 4294967296, beyond the int32 limit
  // checked next.
  const int64_t bytes = int64_t(g->width) * g->height * Surface_FormatBytesPerPixel(g->kind);
  const int32_t copy =
      bytes > 0 && bytes <= INT32_MAX ? Texture_CreateFromPixels(g->width, g->height, pixels, uint32_t(bytes), g->kind)
                                      : -1;
  // The buffer belongs to the memory manager and goes back there whether or not the new texture
  // was made.
  MemoryManager_Free(pixels);
  return copy;
}

// Position of a texture id in a sprite's texture list, or -1.
int32_t ComposeTexturePosition(const CSprite* s, int32_t id) {
  // The position, not the id, links a source texture to its copy, because copies are appended in
  // the source's order.
  for (int32_t i = 0; i < s->textureCount; ++i) {
    if (s->textures[i] == id) return i;
  }
  return -1;
}

// A sprite's own array of the same entry pointers (the records are shared).
void ComposeShareEntries(CSprite* d, const CSprite* s) {
  if (s->entries == nullptr || s->entryCount <= 0) return;
  d->entries = static_cast<const TexturePageEntry**>(std::calloc(size_t(s->entryCount), sizeof(void*)));
  std::memcpy(d->entries, s->entries, size_t(s->entryCount) * sizeof(void*));
  d->entryCount = s->entryCount;
  // This pair of flags tells FreeOwnedEntries to free the pointer array but not the records, which
  // still belong to someone else.
  d->entryArrayOwned = true;
  d->entriesOwned = false;
}

// Creates and registers in one step, to match FreeOwnedEntries, which unregisters and deletes.
// Entries that a sprite owns must come from here, or that release would not fit them.
TexturePageEntry* ComposeNewEntry(const TexturePageEntry& from) {
  auto* e = new TexturePageEntry(from);
  TexturePageEntry_Register(e);
  return e;
}

bool ComposeHasVisiblePixel(const CBitmap32* b) {
  if (b == nullptr || b->Pixels() == nullptr) return false;
  const int64_t n = int64_t(b->GetWidth()) * b->GetHeight();
  for (int64_t i = 0; i < n; ++i) {
    // The top byte is alpha, so 0x00FFFFFF is invisible in spite of its color, while 0x01000000
    // counts as visible.
    if ((b->Pixels()[i] & 0xFF000000u) != 0) return true;
  }
  return false;
}

}  // namespace

// ---- shared steps ---------------------------------------------------------------------

void CSprite::FreeTextures() {
  // Page entries aren't touched and still name the unloaded ids, so the entries have to be rebuilt
  // after the textures are replaced.
  for (int32_t i = 0; i < textureCount; ++i) {
    if (textures[i] != -1) Texture_Unload(textures[i]);
  }
  std::free(textures);
  textures = nullptr;
  textureCount = 0;
}

// Ownership has three levels: records and array, array only, or neither. In the last case the
// method returns with the entries still set, so callers can't assume that entries is null
// afterwards.
void CSprite::FreeOwnedEntries() {
  if (entriesOwned) {
    for (int32_t i = 0; entries != nullptr && i < ownedEntryCount && i < entryCount; ++i) {
      if (entries[i] == nullptr) continue;
      // The record leaves the registry before it is deleted, so the registry doesn't hold a
      // pointer to freed memory.
      TexturePageEntry_Unregister(entries[i]);
      delete entries[i];
    }
    std::free(entries);
  } else if (entryArrayOwned) {
    std::free(entries);
  } else if (entries != nullptr) {
    return;  // the loader's array: never ours to free here
  }
  // Also reached when there were no entries, so the counts and flags are reset in that case too.
  entries = nullptr;
  entryCount = ownedEntryCount = 0;
  entriesOwned = entryArrayOwned = false;
}

void CSprite::CreateTexturesFromBitmaps(bool) {
  // The old textures are unloaded first, because their ids are lost once the list is replaced.
  FreeTextures();
  // A sprite on shared entries draws from those pages and gets no textures of its own.
  if (entries != nullptr && !entriesOwned) return;
  const int32_t n = std::min(frameCount, bitmapCount);
  if (n <= 0) return;
  textures = static_cast<int32_t*>(std::malloc(size_t(n) * sizeof(int32_t)));
  textureCount = n;
  for (int32_t i = 0; i < n; ++i) {
    // A failed texture stays in its slot as -1, so texture i still belongs to bitmap i;
    // CreateTPEsFromBitmaps relies on that match.
    textures[i] = Texture_CreateFromBitmap(bitmaps[i]);
    if (preload && textures[i] != -1) Texture_Preload(textures[i]);
  }
}

// Makes one owned entry for each bitmap, spanning its whole texture. The textures must already
// exist, because their ids are copied into the entries here.
void CSprite::CreateTPEsFromBitmaps() {
  // Shared entries stay in place. A caller that wants to replace them has to release them with
  // FreeOwnedEntries first.
  if (entries != nullptr && !entriesOwned) return;
  FreeOwnedEntries();
  if (bitmapCount <= 0) return;
  entries = static_cast<const TexturePageEntry**>(std::calloc(size_t(bitmapCount), sizeof(void*)));
  for (int32_t i = 0; i < bitmapCount; ++i) {
    const CBitmap32* b = bitmaps[i];
    const int16_t w = ComposeShort(b != nullptr ? b->GetWidth() : 0);
    const int16_t h = ComposeShort(b != nullptr ? b->GetHeight() : 0);
    const int16_t texture = ComposeShort(i < textureCount ? textures[i] : -1);
    // A 32 by 20 bitmap starts at (0, 0) and has 32 by 20 for all three size pairs: page
    // rectangle, target and frame. A null bitmap gives an entry of size zero, which keeps the
    // entry count equal to the bitmap count.
    entries[i] = ComposeNewEntry(TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, texture});
  }
  entryCount = ownedEntryCount = bitmapCount;
  entriesOwned = true;
}

// ---- reading frames back ------------------------------------------------------------

CBitmap32* CSprite::GenerateBitmapDataForFrame(int32_t frame) {
  // Reads one frame from its texture into a new bitmap that the caller owns. Null means the frame
  // could not be read.
  if (kind != SPRITE_BITMAP || frame < 0 || frame >= frameCount) return nullptr;
  if (entries == nullptr || frame >= entryCount || entries[frame] == nullptr) return nullptr;
  // Copied by value, so the numbers checked below are the same ones used for the read.
  const TexturePageEntry e = *entries[frame];
  TextureEntry* t = Texture_GetForUse(e.texture, false, true, true, false);
  if (t == nullptr || t->substitute || t->gpuTexture == nullptr) return nullptr;
  // The pixels are copied as 32-bit words below, which fits this format alone.
  if (t->gpuTexture->kind != kGPUKind_RGBA8) {
    Error_Raise("GenerateBitmapDataForFrame() - can't use texture with format %s, must be %s",
                Surface_FormatName(t->gpuTexture->kind), Surface_FormatName(kGPUKind_RGBA8));
    return nullptr;
  }
  // The page sizes are divisors in the next step, and empty rectangles have nothing to read.
  if (e.width <= 0 || e.height <= 0 || e.targetWidth <= 0 || e.targetHeight <= 0) return nullptr;
  const float sx = float(e.targetWidth) / float(e.width), sy = float(e.targetHeight) / float(e.height);
  // The frame is scaled by the same factor as the picture but never made smaller than it. With
  // page width 32, target width 64 and frame width 40, sx is 2 and w is max(80, 64) = 80.
  const int32_t w = std::max(ComposeTrunc(float(e.frameWidth) * sx), int32_t(e.targetWidth));
  const int32_t h = std::max(ComposeTrunc(float(e.frameHeight) * sy), int32_t(e.targetHeight));
  // The product is taken in 64 bits, so two large sides can't wrap around and pass the limit.
  if (int64_t(w) * h > kComposeMaxPixels) return nullptr;
  uint8_t* read = GR_Texture_ReadPixels(t->gpuTexture, e.x, e.y, e.width, e.height);
  if (read == nullptr) return nullptr;
  auto* out = new CBitmap32(w, h, 0);
  if (!out->IsValid()) {
    MemoryManager_Free(read);
    delete out;
    return nullptr;
  }
  uint32_t* dst = out->Pixels();
  // The picture may cover only part of the frame; the rest must read as transparent.
  std::memset(dst, 0, size_t(out->ByteSize()));
  const auto* src = reinterpret_cast<const uint32_t*>(read);
  int32_t ox = std::max(ComposeTrunc(float(e.xOffset) * sx), 0);
  int32_t oy = std::max(ComposeTrunc(float(e.yOffset) * sy), 0);
  // Pulls the picture back inside the frame: with w 80, target 64 and offset 20, ox becomes 16. It
  // can't turn negative, because w is at least the target width.
  if (ox + int32_t(e.targetWidth) > w) ox = w - e.targetWidth;
  if (oy + int32_t(e.targetHeight) > h) oy = h - e.targetHeight;
  // At equal sizes whole rows can be copied; otherwise each target pixel picks its nearest source
  // pixel.
  if (e.targetWidth == e.width && e.targetHeight == e.height) {
    for (int32_t row = 0; row < e.height; ++row) {
      std::memcpy(dst + size_t(oy + row) * size_t(w) + size_t(ox), src + size_t(row) * size_t(e.width),
                  size_t(e.width) * 4);
    }
  } else {
    // One target pixel advances by 1 / scale source pixels: at scale 2 the step is 0.5, so a
    // source pixel is used about twice.
    const float stepX = sx > 0.0f ? 1.0f / sx : 1.0f, stepY = sy > 0.0f ? 1.0f / sy : 1.0f;
    float fy = float(e.yOffset) * sy;
    // Only the fraction of the scaled offset is kept as the starting phase. Subtracting the floor
    // keeps it from going negative: -0.25 becomes 0.75, so the row index starts at 0.
    fy -= std::floor(fy);
    for (int32_t row = 0; row < e.targetHeight; ++row, fy += stepY) {
      const int32_t sr = std::min(int32_t(fy), e.height - 1);
      float fx = float(e.xOffset) * sx;
      fx -= std::floor(fx);
      for (int32_t col = 0; col < e.targetWidth; ++col, fx += stepX) {
        // The phase can carry the last samples past the edge: with width 32, step 0.5 and phase
        // 0.75, column 63 lands on 32.25 and is held at 31.
        const int32_t sc = std::min(int32_t(fx), e.width - 1);
        dst[size_t(oy + row) * size_t(w) + size_t(ox + col)] = src[size_t(sr) * size_t(e.width) + size_t(sc)];
      }
    }
  }
  MemoryManager_Free(read);
  return out;
}

bool CSprite::GenerateBitmaps() {
  if (kind != SPRITE_BITMAP || frameCount <= 0) return false;
  ComposeResizeBitmaps(this, frameCount);
  // The array could not be grown, so there aren't enough slots for the loop below.
  if (bitmapCount < frameCount) return false;
  delete bitmaps[0];
  bitmaps[0] = nullptr;
  for (int32_t i = 0; i < frameCount; ++i) {
    CBitmap32* b = GenerateBitmapDataForFrame(i);
    if (b == nullptr) {
      // The array is cut at the failing frame, so bitmapCount tells how many were read: a failure
      // at frame 2 leaves bitmaps 0 and 1.
      ComposeResizeBitmaps(this, i);
      return false;
    }
    delete bitmaps[i];
    bitmaps[i] = b;
  }
  return true;
}

// Serves only from bitmaps in memory and never reads a texture back, so a sprite without bitmaps
// gives null.
TBitmap* CSprite::GetSaveBitmap(int32_t frame) const {
  if (kind != SPRITE_BITMAP || frame < 0 || frame >= frameCount || frame >= bitmapCount) return nullptr;
  return bitmaps[frame] != nullptr ? bitmaps[frame]->ToTBitmap() : nullptr;
}

// ---- copying ------------------------------------------------------------------------------

void CSprite::Assign(const CSprite* source) {
  // Self-assignment has to stop here, because Clear would destroy the data about to be copied.
  if (source == nullptr || source->kind != SPRITE_BITMAP || source == this) return;
  Clear();
  width = source->width;
  height = source->height;
  bboxLeft = source->bboxLeft;
  bboxTop = source->bboxTop;
  bboxRight = source->bboxRight;
  bboxBottom = source->bboxBottom;
  transparent = source->transparent;
  smooth = source->smooth;
  preload = source->preload;
  bboxMode = source->bboxMode;
  collisionKind = source->collisionKind;
  xOrigin = source->xOrigin;
  yOrigin = source->yOrigin;
  frameCount = source->frameCount;
  cullRadius = source->cullRadius;
  // Makes deep copies, so editing one sprite's pixels leaves the other's alone. A null source
  // bitmap stays null and keeps its place.
  auto copyBitmaps = [&] {
    ComposeResizeBitmaps(this, source->bitmapCount);
    for (int32_t i = 0; i < source->bitmapCount && i < bitmapCount; ++i)
      bitmaps[i] = source->bitmaps[i] != nullptr ? new CBitmap32(*source->bitmaps[i]) : nullptr;
  };
  // The way of copying depends on who holds the pixels: shared page entries are shared again,
  // textures without bitmaps are copied as textures, and otherwise the bitmaps are copied and the
  // rest is built from them.
  if (!source->entriesOwned) {
    ComposeShareEntries(this, source);
    if (source->bitmapCount > 0) copyBitmaps();
  } else if (source->bitmapCount == 0) {
    // Finished by the load manager: every frame lives on the source's textures.
    textures = source->textureCount > 0
                   ? static_cast<int32_t*>(std::malloc(size_t(source->textureCount) * sizeof(int32_t)))
                   : nullptr;
    textureCount = source->textureCount;
    // The order is kept even when a copy fails with -1, so a position in the source's list is also
    // valid in this one.
    for (int32_t i = 0; i < textureCount; ++i) textures[i] = ComposeCopyTexture(source->textures[i]);
    const int32_t n = std::min(source->ownedEntryCount, source->entryCount);
    entries = n > 0 ? static_cast<const TexturePageEntry**>(std::calloc(size_t(n), sizeof(void*))) : nullptr;
    for (int32_t i = 0; i < n; ++i) {
      if (source->entries[i] == nullptr) continue;
      TexturePageEntry copy = *source->entries[i];
      // Ids are translated by position. With source textures 7 and 9 copied as 20 and 21, an entry
      // on texture 9 is at position 1 and gets 21.
      const int32_t at = ComposeTexturePosition(source, copy.texture);
      if (at < 0) {
        Platform_ConsolePrintf(PlatformConsole::Debug, "CSprite::Assign() Error duplicating TPE data for sprite %d\n",
                               source->index);
      }
      copy.texture = ComposeShort(at >= 0 ? textures[at] : -1);
      entries[i] = ComposeNewEntry(copy);
    }
    // Empty slots count as well; they stay null from calloc, so entry numbers keep matching frame
    // numbers.
    entryCount = ownedEntryCount = n;
    entriesOwned = true;
  } else {
    copyBitmaps();
    CreateTexturesFromBitmaps();
    CreateTPEsFromBitmaps();
  }
  // Comes last among the frame steps, because the masks are made from the frames copied above.
  CreateMasksFromFrames();
  if (source->nineSlice != nullptr) {
    // The copy gets a record of its own instead of the source's pointer, so neither sprite depends
    // on the other's lifetime.
    auto* n = new CNineSliceData();
    n->left = source->nineSlice->left;
    n->top = source->nineSlice->top;
    n->right = source->nineSlice->right;
    n->bottom = source->nineSlice->bottom;
    n->enabled = source->nineSlice->enabled;
    for (int i = 0; i < 5; ++i) n->tileModes[i] = source->nineSlice->tileModes[i];
    n->changed = true;
    SetNineSlice(n);
  }
}

bool Sprite_Assign(int32_t destination, int32_t source) {
  const CSprite* s = Sprite_Get(source);
  // The destination must lie inside the existing table; this function doesn't extend it.
  if (s == nullptr || destination < 0 || destination >= Sprite_Count()) return false;
  CSprite* d = Sprite_GetOrCreate(destination);
  if (d == nullptr) return false;
  d->Assign(s);
  // Has to follow Assign, which begins by clearing the whole sprite.
  Sprite_RestoreIdentity(destination);
  return true;
}

int32_t Sprite_Duplicate(int32_t index) {
  const CSprite* source = Sprite_Get(index);
  if (source == nullptr) return -1;
  const int32_t copyIndex = Sprite_NewEmpty();
  CSprite* copy = Sprite_Get(copyIndex);
  copy->Assign(source);
  // A copy without bitmaps has its frames read back, so that it ends up with bitmaps, textures and
  // entries of its own. If the read fails, it stays as Assign left it.
  if (copy->bitmapCount == 0 && copy->GenerateBitmaps()) {
    // The entry values are saved by copy, because the release below drops the array they are read
    // from.
    std::vector<TexturePageEntry> kept;
    for (int32_t i = 0; copy->entries != nullptr && i < copy->entryCount; ++i)
      kept.push_back(copy->entries[i] != nullptr ? *copy->entries[i] : TexturePageEntry{});
    // Needed before the two steps that follow: while shared entries are in place, both return
    // without making anything.
    copy->FreeOwnedEntries();
    copy->CreateTexturesFromBitmaps();
    copy->CreateTPEsFromBitmaps();
    for (int32_t i = 0; i < copy->entryCount && i < int32_t(kept.size()); ++i) {
      const TexturePageEntry& k = kept[size_t(i)];
      if (k.width <= 0 || k.height <= 0) continue;
      const int32_t ratio = ComposeTrunc(float(k.targetWidth) / float(k.width));
      auto* e = const_cast<TexturePageEntry*>(copy->entries[i]);
      e->targetWidth = ComposeShort(int64_t(e->targetWidth) * ratio);
      e->targetHeight = ComposeShort(int64_t(e->targetHeight) * ratio);
      e->frameWidth = e->targetWidth;
      e->frameHeight = e->targetHeight;
    }
  }
  Sprite_RestoreIdentity(copyIndex);
  return copyIndex;
}

void CSprite::AddFromSprite(const CSprite* source) {
  if (source == nullptr) return;
  // An empty sprite takes the source's size, and the frames appended below are fitted to that
  // size.
  if (frameCount == 0) {
    width = source->width;
    height = source->height;
  }
  if (fromGameData) {
    Error_Raise("sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
    return;
  }
  // Merging a sprite into itself is refused, since the arrays being read would be the ones being
  // resized.
  if (source->frameCount <= 0 || source == this) return;
  // Frames go in as bitmaps unless both sprites own entries made by the load
  // manager (textures without bitmaps): then textures and entries are copied.
  const bool viaBitmaps = bitmapCount > 0 || !source->entriesOwned || (entries != nullptr && !entriesOwned);
  if (viaBitmaps && bitmapCount == 0 && frameCount > 0 && entries != nullptr) {
    // Our own frames live only on pages: read them back first, so they are
    // kept with the appended ones.
    if (!GenerateBitmaps()) {
      // Drops a partial read-back; otherwise the next call would take the remaining bitmaps for
      // the full set of frames.
      ComposeResizeBitmaps(this, 0);
      return;
    }
  }
  if (viaBitmaps) {
    // Bitmaps appended (copied, or read back from the source's pages when it
    // holds none), so the frame count and the entries always agree.
    const int32_t before = bitmapCount;
    ComposeResizeBitmaps(this, before + source->frameCount);
    // The second condition ends the loop at once if the array could not grow.
    for (int32_t j = 0; j < source->frameCount && before + j < bitmapCount; ++j) {
      CBitmap32* b = nullptr;
      if (j < source->bitmapCount && source->bitmaps[j] != nullptr) {
        b = new CBitmap32(*source->bitmaps[j]);
      } else {
        // The cast is needed only because the method isn't const; it reads the source's entry and
        // texture and returns a new bitmap.
        b = const_cast<CSprite*>(source)->GenerateBitmapDataForFrame(j);
      }
      // Frames of one sprite share a single size, so a frame from a source of another size is
      // stretched to this sprite's.
      if (b != nullptr && (b->GetWidth() != width || b->GetHeight() != height)) b->Resize(width, height);
      bitmaps[before + j] = b;
    }
    frameCount = bitmapCount;
    // Releases the old entries first, because the next two steps do nothing for a sprite that
    // still uses a shared array.
    FreeOwnedEntries();
    CreateTexturesFromBitmaps();
    CreateTPEsFromBitmaps();
    ComputeBoundingBox();
  } else {
    // The factors fit the source's frames to this sprite's size; the lower limit of 1 avoids
    // dividing by zero.
    const float a = float(width) / float(std::max(source->width, 1));
    const float b = float(height) / float(std::max(source->height, 1));
    // Marks where the copies begin: with two textures already here, the source's texture at
    // position 1 ends up at position 3.
    const int32_t firstTexture = textureCount;
    for (int32_t i = 0; i < source->textureCount; ++i) ComposeAppendTexture(this, ComposeCopyTexture(source->textures[i]));
    const int32_t before = entriesOwned ? std::min(ownedEntryCount, entryCount) : 0;
    const int32_t added = std::min(source->ownedEntryCount, source->entryCount);
    auto* grown =
        static_cast<const TexturePageEntry**>(std::realloc(entries, size_t(std::max(before + added, 1)) * sizeof(void*)));
    if (grown == nullptr) return;
    entries = grown;
    for (int32_t j = 0; j < added; ++j) {
      TexturePageEntry copy = source->entries[j] != nullptr ? *source->entries[j] : TexturePageEntry{};
      // Target size and offsets are scaled while the page rectangle stays, since the copied
      // texture keeps its original pixels. From width 32 to 64 the factor is 2, so target width 30
      // becomes 60 and offset 1 becomes 2.
      copy.targetWidth = ComposeShort(ComposeTrunc(float(copy.targetWidth) * a));
      copy.xOffset = ComposeShort(ComposeTrunc(float(copy.xOffset) * a));
      copy.targetHeight = ComposeShort(ComposeTrunc(float(copy.targetHeight) * b));
      copy.yOffset = ComposeShort(ComposeTrunc(float(copy.yOffset) * b));
      const int32_t at = ComposeTexturePosition(source, copy.texture);
      if (at < 0) {
        Platform_ConsolePrintf(PlatformConsole::Debug,
                               "CSprite::AddFromSprite() Error duplicating TPE data for sprite %d\n", source->index);
      }
      // The bound matters because appending a texture can fail, which leaves the list shorter than
      // the source's.
      copy.texture = ComposeShort(at >= 0 && firstTexture + at < textureCount ? textures[firstTexture + at] : -1);
      entries[before + j] = ComposeNewEntry(copy);
    }
    entryCount = ownedEntryCount = before + added;
    entriesOwned = true;
    frameCount = before + added;
    // The box grows to hold both sprites' boxes, with the source's scaled first.
    bboxLeft = std::fmin(bboxLeft, a * source->bboxLeft);
    bboxRight = std::fmax(bboxRight, a * source->bboxRight);
    bboxTop = std::fmin(bboxTop, b * source->bboxTop);
    bboxBottom = std::fmax(bboxBottom, b * source->bboxBottom);
  }
  CreateMasksFromFrames();
}

// ---- from surfaces ---------------------------------------------------------------------------

void CSprite::AddFromSurface(IBitmap* bitmap, bool removeback, bool smoothFlag, bool keepAlpha) {
  if (bitmap == nullptr) return;
  // The first frame sets the sprite's size; later ones are resized to it.
  if (frameCount <= 0) {
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
  }
  auto* frame = keepAlpha ? new CBitmap32(bitmap, false, false, true) : new CBitmap32(bitmap, removeback, smoothFlag);
  if (!frame->IsValid()) {
    delete frame;
    return;
  }
  frameCount = std::max(frameCount, 0) + 1;
  // All entries are rebuilt at the end, once the new frame has its bitmap and texture.
  FreeOwnedEntries();
  ComposeResizeBitmaps(this, frameCount);
  if (bitmapCount != frameCount) {
    delete frame;
    return;
  }
  if (frame->GetWidth() != width || frame->GetHeight() != height) frame->Resize(width, height);
  bitmaps[frameCount - 1] = frame;
  while (textureCount < frameCount - 1) ComposeAppendTexture(this, -1);
  const int32_t texture = Texture_CreateFromBitmap(frame);
  if (preload && texture != -1) Texture_Preload(texture);
  // Placeholders were added first where textures were missing, so this id normally lands at the
  // new frame's own index, where CreateTPEsFromBitmaps looks for it.
  ComposeAppendTexture(this, texture);
  CreateTPEsFromBitmaps();
  // In mode 0 the stored box already covers the earlier frames, so it is enough to add the new
  // frame's opaque bounds. A fully transparent frame has none and leaves the box as it was.
  if (bboxMode != 0) {
    ComputeBoundingBox();
  } else if (ComposeHasVisiblePixel(frame)) {
    float l, t, r, b;
    frame->GetOpaqueBounds(&l, &t, &r, &b);
    // The first frame replaces the box, since a union would keep whatever values were stored
    // before.
    if (frameCount == 1) {
      bboxLeft = l, bboxTop = t, bboxRight = r, bboxBottom = b;
    } else {
      bboxLeft = std::fmin(bboxLeft, l);
      bboxTop = std::fmin(bboxTop, t);
      bboxRight = std::fmax(bboxRight, r);
      bboxBottom = std::fmax(bboxBottom, b);
    }
  }
  CreateMasksFromFrames();
}

void CSprite::CreateFromBitmap(IBitmap* bitmap, int32_t collision, bool transparentFlag, bool smoothFlag,
                               bool preloadFlag, int32_t x, int32_t y, bool keepAlpha) {
  // Clearing comes before the checks, so a null or invalid bitmap leaves an empty sprite and not
  // the old one.
  ClearKeepingIdentity();
  if (bitmap == nullptr) return;
  auto* frame = keepAlpha ? new CBitmap32(bitmap, false, false, true)
                          : new CBitmap32(bitmap, transparentFlag, smoothFlag);
  if (!frame->IsValid()) {
    delete frame;
    return;
  }
  frameCount = 1;
  width = frame->GetWidth();
  height = frame->GetHeight();
  bboxMode = 0;
  transparent = transparentFlag;
  smooth = smoothFlag;
  // Set before the textures are made, because CreateTexturesFromBitmaps reads it.
  preload = preloadFlag;
  collisionKind = collision;
  xOrigin = x;
  yOrigin = y;
  ComposeResizeBitmaps(this, 1);
  bitmaps[0] = frame;
  // The order matters: entries need the texture ids, and masks are addressed relative to the
  // bounding box, so the box must be final before they are made.
  CreateTexturesFromBitmaps();
  CreateTPEsFromBitmaps();
  ComputeBoundingBox();
  CreateMasksFromFrames();
}

void CSprite::SetAlphaFromSprite(const CSprite* source) {
  if (source == nullptr || source->frameCount <= 0) return;
  if (entries != nullptr && !entriesOwned) {
    Error_Raise("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
    return;
  }
  if (source->entries != nullptr && !source->entriesOwned) {
    Error_Raise("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
    return;
  }
  for (int32_t i = 0; i < frameCount && i < bitmapCount; ++i) {
    // The source's frames repeat when it has fewer: five frames with a two-frame source use 0, 1,
    // 0, 1, 0.
    const int32_t j = i % source->frameCount;
    if (bitmaps[i] == nullptr || j >= source->bitmapCount || source->bitmaps[j] == nullptr) continue;
    bitmaps[i]->SetAlphaFromBitmap(source->bitmaps[j]);
  }
  // The textures were made from the old pixels, so they are replaced, and then the entries, which
  // would still name the old ids.
  CreateTexturesFromBitmaps();
  CreateTPEsFromBitmaps();
}

// The pixels are 32 bits each, w per row. The caller owns the returned bitmap and deletes it.
TBitmap* Sprite_BitmapFromPixels(const uint32_t* pixels, int32_t w, int32_t h) {
  if (pixels == nullptr || w <= 0 || h <= 0) return nullptr;
  BitmapLoader loader(reinterpret_cast<const uint8_t*>(pixels), w, h);
  return static_cast<TBitmap*>(loader.CreateFrameBitmap(0));
}

// Draws a circle into a temporary surface, reads it back and makes it the sprite's only frame. The
// surface is freed on each path once it has been created.
int32_t Sprite_FillWithCircle(int32_t index) {
  const int32_t surface = Surface_Create(64, 64, -1, kGPUKind_RGBA8);
  if (surface < 0) return -1;
  if (!GR_Surface_SetTarget(0, surface, -1)) {
    Surface_Free(surface, false);
    return -1;
  }
  // Radius 32 around (32, 32) reaches all four edges of the 64 by 64 surface.
  GR_Draw_Circle(32.0f, 32.0f, 32.0f, false);
  uint32_t* pixels = GR_Surface_Screenshot_Part(surface, 0, 0, 64, 64);
  if (pixels != nullptr) {
    if (CSprite* s = Sprite_Get(index)) {
      TBitmap* bitmap = Sprite_BitmapFromPixels(pixels, 64, 64);
      // The sprite builds its own CBitmap32 from the bitmap, which is why the bitmap can be
      // deleted right after.
      s->CreateFromBitmap(bitmap, 1, true, true, false, 0, 0, false);
      delete bitmap;
    }
    MemoryManager_Free(pixels);
  }
  // The target is reset before the surface is freed, so drawing is no longer directed at it.
  GR_Surface_ResetTarget();
  Surface_Free(surface, false);
  return index;
}
