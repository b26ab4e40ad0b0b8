// Sprite built-ins that reach a sprite's textures and pixels: prefetching
// and flushing its pages (one sprite or an array of them) and writing frames
// to PNG files.
// Invariants: every frame, atlas page and bitmap is read only inside the
// arrays that hold it; a copy into a strip never writes outside the strip's
// own slot for that frame nor reads outside the frame bitmap, whatever size
// the bitmap has; a skeletal sprite ends a multi-sprite walk.
#include <algorithm>
#include <cstring>

#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/sprite/Bitmap.h"
#include "engine/sprite/PNGWriter.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBuiltins.h"
#include "engine/sprite/SpriteBuiltinsInternal.h"
#include "engine/sprite/TextureGroups.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"

namespace {

// How one sprite of a prefetch or flush went.
enum class SpritePagesOutcome { Missing, Stop, Done };

// Makes one page resident; the entry used, or null.
const TextureEntry* SpritePagePrefetch(int32_t id) {
  const TextureEntry* e = Texture_GetForUse(id, true, true, false, false);
  if (e == nullptr || e->substitute || e->gpuTexture == nullptr) return nullptr;
  GR_Texture_Prefetch(e->gpuTexture);
  return e;
}

void SpritePageFlush(int32_t id) {
  const TextureEntry* e = Texture_GetEntry(id);
  if (e != nullptr && !e->substitute && e->gpuTexture != nullptr) FlushD3DTexture(e->gpuTexture);
}

// Prefetches or flushes the pages of one sprite, writing the lines with the
// given prefix ("sprite_flush", "sprite_prefetch_multi" ...). flushBatch:
// the vertex batch goes first (single flushes only; the multi form flushed
// it once already).
SpritePagesOutcome SpritePagesVisit(int32_t index, bool flush, bool flushBatch, const char* prefix) {
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "%s: Sprite id %d not found\n", prefix, index);
    return SpritePagesOutcome::Missing;
  }
  if (s->kind == SPRITE_SWF || s->kind == SPRITE_SVG) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "%s: not supported for vector sprites (sprite id %d)\n", prefix,
                           index);
    return SpritePagesOutcome::Stop;
  }
  if (s->kind == SPRITE_SKELETON) {
    const CSkeletonResource* resource = Skeleton_SpriteResource(s);
    if (resource == nullptr) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "%s: spine sprite does not have skeleton (sprite id %d)\n", prefix,
                             index);
      return SpritePagesOutcome::Stop;
    }
    if (flushBatch) VertexBuilder_Flush();
    for (int32_t page = 0, pages = resource->GetAtlasPageCount(); page < pages; ++page) {
      const int32_t id = resource->GetAtlasTextureId(page);
      if (id == -1) {
        Platform_ConsolePrintf(PlatformConsole::Debug, "%s: spine sprite atlas texture not valid (sprite id %d)\n",
                               prefix, index);
        continue;
      }
      if (flush) {
        SpritePageFlush(id);
      } else if (const TextureEntry* e = SpritePagePrefetch(id)) {
        TextureGroup_UpdateState(e->group);
      }
    }
    return SpritePagesOutcome::Stop;
  }
  if (flushBatch) VertexBuilder_Flush();
  int32_t lastGroup = -1;
  for (int32_t frame = 0; frame < s->frameCount; ++frame) {
    int32_t id = -1;
    if (const TexturePageEntry* entry = Sprite_FrameEntry(s, frame, &id)) id = entry->texture;
    if (flush) {
      SpritePageFlush(id);
    } else if (const TextureEntry* e = SpritePagePrefetch(id)) {
      lastGroup = e->group;
    }
  }
  if (!flush) TextureGroup_UpdateState(lastGroup);
  return SpritePagesOutcome::Done;
}

void SpritePagesSingle(RValue* result, RValue* args, bool flush, const char* prefix) {
  RValue_SetReal(result, -1.0);
  int32_t index = -1;
  SpriteBuiltin_Arg(args, 0, false, &index);  // suppressed: carries on as missing
  const SpritePagesOutcome outcome = SpritePagesVisit(index, flush, true, prefix);
  if (outcome != SpritePagesOutcome::Stop) RValue_SetReal(result, 0.0);
}

void SpritePagesMulti(RValue* result, RValue* args, bool flush, const char* prefix) {
  RValue_SetReal(result, -1.0);
  if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "%s: parameter should be array of sprite indices\n", prefix);
    return;
  }
  const CountedArray* array = args[0].arr;
  if (array == nullptr || array->items == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "%s: array parameter invalid\n", prefix);
    return;
  }
  if (flush) VertexBuilder_Flush();
  for (int32_t i = 0; i < array->length; ++i) {
    const int32_t index =
        ZqrGRefRanged(&array->items[i], 0, kSpriteBuiltinRefType, Sprite_Count(), nullptr, true, false);
    if (SpritePagesVisit(index, flush, false, prefix) == SpritePagesOutcome::Stop) return;
  }
  RValue_SetReal(result, 0.0);
}

// Copies `columns` x `rows` pixels of a frame into the strip at x.
void SpriteStripCopy(CBitmap32* strip, const CBitmap32* frame, int32_t x, int32_t columns, int32_t rows) {
  const int32_t stripWidth = strip->GetWidth();
  for (int32_t y = 0; y < rows; ++y) {
    std::memcpy(strip->Pixels() + int64_t(y) * stripWidth + x, frame->Pixels() + int64_t(y) * frame->GetWidth(),
                size_t(columns) * 4);
  }
}

}  // namespace

void F_SpritePrefetch(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  SpritePagesSingle(result, args, false, "sprite_prefetch");
}

void F_SpriteFlush(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  SpritePagesSingle(result, args, true, "sprite_flush");
}

void F_SpritePrefetchMulti(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  SpritePagesMulti(result, args, false, "sprite_prefetch_multi");
}

void F_SpriteFlushMulti(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  SpritePagesMulti(result, args, true, "sprite_flush_multi");
}

void F_SpriteSave(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index = -1;
  const CSprite* s = SpriteBuiltin_Arg(args, 0, false, &index);
  const int32_t frame = ZqrGI32(args, 1);
  const char* name = ZqrGS(args, 2);
  if (s == nullptr) return;
  if (s->kind != SPRITE_BITMAP) {
    Error_Raise("sprite_save: not supported for vector sprites");
    return;
  }
  // Only frames kept as bitmaps can be saved; the frame is not wrapped.
  const CBitmap32* bitmap = nullptr;
  if (frame >= 0 && frame < s->frameCount && frame < s->bitmapCount && s->bitmaps != nullptr)
    bitmap = s->bitmaps[frame];
  if (bitmap == nullptr || !bitmap->IsValid()) {
    Platform_ConsoleWrite(PlatformConsole::Debug, "sprite_save() failed - no bitmap data available\n");
    return;
  }
  // The bitmap's own size: a frame bitmap smaller than the sprite is never
  // read past its end.
  write_png_file(name, reinterpret_cast<const uint8_t*>(bitmap->Pixels()), bitmap->GetWidth(), bitmap->GetHeight());
}

void F_SpriteSaveStrip(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index = -1;
  const CSprite* s = SpriteBuiltin_Arg(args, 0, false, &index);
  const char* name = ZqrGS(args, 1);
  if (s == nullptr || name == nullptr || name[0] == '\0') return;
  if (s->kind != SPRITE_BITMAP) {
    Error_Raise("sprite_save_strip: not supported for vector sprites");
    return;
  }
  if (s->frameCount <= 0) return;
  const int64_t stripWidth = int64_t(s->width) * s->frameCount;
  if (s->width < 1 || s->height < 1 || stripWidth > INT32_MAX) return;
  CBitmap32 strip(int32_t(stripWidth), s->height, 0);
  if (!strip.IsValid()) return;  // larger than any block we allocate
  for (int32_t i = 0; i < s->frameCount; ++i) {
    const CBitmap32* frame = s->bitmaps != nullptr && i < s->bitmapCount ? s->bitmaps[i] : nullptr;
    if (frame == nullptr || !frame->IsValid()) {
      Platform_ConsoleWrite(PlatformConsole::Debug, "sprite_save_strip() failed - Missing bitmap data\n");
      return;
    }
    SpriteStripCopy(&strip, frame, i * s->width, std::min(frame->GetWidth(), s->width),
                    std::min(frame->GetHeight(), s->height));
  }
  write_png_file(name, reinterpret_cast<const uint8_t*>(strip.Pixels()), strip.GetWidth(), strip.GetHeight());
}
