// The "Resource.." built-ins that add, replace, copy, merge and delete sprites
// at run time. They replace their placeholders by name, so no function id
// moves. Invariants: a sprite argument is checked before it is used (a
// missing one raises, and when the error is suppressed it counts as missing);
// a surface rectangle is at most kImageMaxSide on a side before any pixel is
// read, and parts of it outside the surface read as clear pixels.
#include "engine/sprite/SpriteLoadBuiltins.h"

#include <algorithm>

#include "engine/graphics/Surface.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/sprite/Bitmap.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteLoad.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/RValue.h"

namespace {

// Turns script arguments into calls on the sprite table and the loader, and hands indices back to
// the script as sprite references. The bodies read their arguments first, then look the sprites up
// and check their kinds, and change them last, so a call refused by a check leaves the sprite as
// it was. A raised error can return when it is suppressed, which is why the bodies leave by
// themselves after raising. Surface pixels pass through a temporary bitmap that the body deletes.
// The table at the end ties script names to bodies, and the installed registration swaps them in.
constexpr uint32_t kSpriteRefType = 0x01000001;
constexpr uint32_t kSurfaceRefType = 0x08000004;

BuiltinGroupRegister g_resourceBeforeSpriteLoad = nullptr;

// Argument n as a sprite index; a missing sprite raises the reference error
// (its index is returned as it is when the error is suppressed).
int32_t LoadBuiltinSprite(const RValue* args, int32_t n) {
  const int32_t index = ZqrGRefRanged(args, n, kSpriteRefType, Sprite_Count(), nullptr, true, false);
  // An index inside the range can still name a deleted sprite, so existence is tested as well. The
  // message counts arguments from 1: n = 0 is reported as argument 1.
  if (!Sprite_Exists(index)) {
    Error_Raise("%s argument %d invalid reference to (%s) - requested %d max is %d",
                BuiltinFunction_Name(CurrentBuiltin), n + 1, "sprite", index, Sprite_Count());
  }
  return index;
}

void LoadBuiltinHandle(RValue* result, int32_t index) { RValue_InitRef(result, kSpriteRefType, index); }

// Skeleton sprites are left out because the callers refuse them with a message of their own.
bool IsVectorKind(const CSprite* s) { return s->kind == SPRITE_SWF || s->kind == SPRITE_SVG; }

// The surface's rectangle as a bitmap (null when it cannot be read).
TBitmap* LoadBuiltinSurfaceRect(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Cutting the size before the read bounds the pixel block. The corner x, y stays where it is, so
  // a request that is too wide loses its right part.
  w = std::min(w, kImageMaxSide);
  h = std::min(h, kImageMaxSide);
  if (w <= 0 || h <= 0) return nullptr;
  uint32_t* pixels = GR_Surface_Screenshot_Part(surface, x, y, w, h);
  if (pixels == nullptr) return nullptr;
  TBitmap* bitmap = Sprite_BitmapFromPixels(pixels, w, h);
  // The bitmap holds its own copy, so the block can go now. The caller owns the bitmap and deletes
  // it.
  MemoryManager_Free(pixels);
  return bitmap;
}

void F_SpriteAdd(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  const int32_t frames = ZqrGI32(args, 1);
  // An option is on for a number above 0; 0 and negative numbers leave it off.
  const bool removeback = ZqrGR(args, 2) > 0;
  const bool smooth = ZqrGR(args, 3) > 0;
  const int32_t x = ZqrGI32(args, 4), y = ZqrGI32(args, 5);
  // The collision argument is fixed at 0 here, while sprite_replace passes 1. The -1 of a failed
  // load reaches the script as a reference with index -1.
  LoadBuiltinHandle(result, Sprite_Add(name, frames, 0, removeback, smooth, 0, x, y));
}

void F_SpriteAddExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  const int32_t frames = ZqrGI32(args, 1);
  const int32_t x = ZqrGI32(args, 2), y = ZqrGI32(args, 3);
  const bool prefetch = ZqrGB(args, 4);
  LoadBuiltinHandle(result, Sprite_AddExt(name, frames, x, y, prefetch));
}

void F_SpriteReplace(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = LoadBuiltinSprite(args, 0);
  const char* name = ZqrGS(args, 1);
  const int32_t frames = ZqrGI32(args, 2);
  const bool removeback = ZqrGR(args, 3) > 0;
  const bool smooth = ZqrGR(args, 4) > 0;
  const int32_t x = ZqrGI32(args, 5), y = ZqrGI32(args, 6);
  // Reached with a missing sprite when the error raised above was suppressed. The other arguments
  // have been read by then, and the script gets -1 without the loader being called.
  if (!Sprite_Exists(index)) {
    LoadBuiltinHandle(result, -1);
    return;
  }
  // A URL gives 0, because the sprite is not filled until its download completes.
  LoadBuiltinHandle(result, Sprite_Replace(index, name, frames, 1, removeback, smooth, 0, x, y) ? 1 : 0);
}

void F_SpriteDelete(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = LoadBuiltinSprite(args, 0);
  // The answer is a plain number, 1 or -1, not a sprite reference.
  RValue_SetReal(result, Sprite_Delete(index) ? 1.0 : -1.0);
}

void F_SpriteDuplicate(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = LoadBuiltinSprite(args, 0);
  const CSprite* s = Sprite_Get(index);
  // A missing sprite passes both kind checks and is left to Sprite_Duplicate, whose answer becomes
  // the result. The two refusals return before the result is written.
  if (s != nullptr && IsVectorKind(s)) {
    Error_Raise("sprite_duplicate: not supported for vector sprites");
    return;
  }
  if (s != nullptr && s->kind == SPRITE_SKELETON) {
    Error_Raise("sprite_duplicate: not supported for skeleton based sprites");
    return;
  }
  LoadBuiltinHandle(result, Sprite_Duplicate(index));
}

// The checks sprite_assign and sprite_merge share, in their order; false
// after raising the first that fails.
bool LoadBuiltinPairAllowed(const CSprite* d, const CSprite* s, const char* what, const char* missing) {
  // The missing text is a whole message and goes through %s so that it is not read as a format,
  // while what is just the name put in front of the kind messages.
  if (d == nullptr || s == nullptr) {
    Error_Raise("%s", missing);
    return false;
  }
  // One chain, so a pair raises one error: with two vector sprites the destination is named. Both
  // vector checks come before the skeleton ones, so a skeleton destination with a vector source
  // reports the source.
  if (IsVectorKind(d)) {
    Error_Raise("%s: not supported for vector sprites - destination sprite is a vector sprite", what);
  } else if (IsVectorKind(s)) {
    Error_Raise("%s: not supported for vector sprites - source sprite is a vector sprite", what);
  } else if (d->kind == SPRITE_SKELETON) {
    Error_Raise("%s: not supported for skeleton based sprites - destination sprite is a skeleton sprite", what);
  } else if (s->kind == SPRITE_SKELETON) {
    Error_Raise("%s: not supported for skeleton based sprites - source sprite is a skeleton sprite", what);
  } else {
    return true;
  }
  return false;
}

void F_SpriteAssign(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t d = LoadBuiltinSprite(args, 0);
  const int32_t s = LoadBuiltinSprite(args, 1);
  if (!LoadBuiltinPairAllowed(Sprite_Get(d), Sprite_Get(s), "sprite_assign",
                              "Cannot assign to or from non-existing sprite")) {
    return;
  }
  if (!Sprite_Assign(d, s)) Error_Raise("Error assigning a sprite.");
}

void F_SpriteMerge(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t d = LoadBuiltinSprite(args, 0);
  const int32_t s = LoadBuiltinSprite(args, 1);
  if (!LoadBuiltinPairAllowed(Sprite_Get(d), Sprite_Get(s), "sprite_merge",
                              "Cannot merge to or from non-existing sprite")) {
    return;
  }
  Sprite_Get(d)->AddFromSprite(Sprite_Get(s));
  // The merge can change the destination's box, so its instances are marked after it and not
  // before.
  Instance_MarkBBoxDirtyForSprite(d);
}

void F_SpriteCreateFromSurface(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const auto surface = int32_t(ZqrGRef(args, 0, kSurfaceRefType, &Surface_Exists, false, false));
  const int32_t x = ZqrGI32(args, 1), y = ZqrGI32(args, 2), w = ZqrGI32(args, 3), h = ZqrGI32(args, 4);
  const bool removeback = ZqrGR(args, 5) > 0;
  const bool smooth = ZqrGR(args, 6) > 0;
  const int32_t xo = ZqrGI32(args, 7), yo = ZqrGI32(args, 8);
  // Tested before a slot is taken, so an empty rectangle uses up no index.
  if (w <= 0 || h <= 0) {
    LoadBuiltinHandle(result, -1);
    return;
  }
  const int32_t index = Sprite_NewEmpty();
  LoadBuiltinHandle(result, index);
  if (TBitmap* bitmap = LoadBuiltinSurfaceRect(surface, x, y, w, h)) {
    // Makes a single frame. The last argument is the opposite of removeback, so exactly one of the
    // two is on.
    Sprite_Get(index)->CreateFromBitmap(bitmap, 1, removeback, smooth, false, xo, yo, !removeback);
    delete bitmap;
  }
}

void F_SpriteAddFromSurface(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = LoadBuiltinSprite(args, 0);
  const auto surface = int32_t(ZqrGRef(args, 1, kSurfaceRefType, &Surface_Exists, false, false));
  const int32_t x = ZqrGI32(args, 2), y = ZqrGI32(args, 3), w = ZqrGI32(args, 4), h = ZqrGI32(args, 5);
  const bool removeback = ZqrGR(args, 6) > 0;
  const bool smooth = ZqrGR(args, 7) > 0;
  CSprite* s = Sprite_Get(index);
  // No second error is needed, since LoadBuiltinSprite has already reported the missing sprite.
  if (s == nullptr) return;
  // Skeleton sprites are refused here too, with the same text as vector ones.
  if (s->kind != SPRITE_BITMAP) {
    Error_Raise("sprite_add_from_surface: not supported with vector sprites");
    return;
  }
  if (s->bitmapCount <= 0) {
    Error_Raise("sprite_add_from_surface() requires the destination sprite to have been duplicated");
    return;
  }
  // When the rectangle is empty or cannot be read, the sprite keeps its frames and no instance is
  // marked.
  if (TBitmap* bitmap = LoadBuiltinSurfaceRect(surface, x, y, w, h)) {
    s->AddFromSurface(bitmap, removeback, smooth, !removeback);
    delete bitmap;
    Instance_MarkBBoxDirtyForSprite(index);
  }
}

void F_SpriteSetAlphaFromSprite(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = LoadBuiltinSprite(args, 0);
  const int32_t source = LoadBuiltinSprite(args, 1);
  CSprite* d = Sprite_Get(index);
  const CSprite* s = Sprite_Get(source);
  if (d == nullptr || s == nullptr) return;
  // The sprite to change is checked before the source, so with two unsuitable sprites the message
  // is about the first.
  if (d->kind != SPRITE_BITMAP) {
    Error_Raise("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
    return;
  }
  if (s->kind != SPRITE_BITMAP) {
    Error_Raise(
        "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
        "vector sprite");
    return;
  }
  d->SetAlphaFromSprite(s);
}

// The number is one more than the highest argument index the body reads: sprite_add reads 0 to 5
// and lists 6.
const BuiltinListEntry kSpriteLoadBuiltins[] = {
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_add_ext", F_SpriteAddExt, 5},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
};

void ResourceWithSpriteLoad() {
  // The earlier registration has to run first, because it puts in the placeholders that the loop
  // finds by name.
  if (g_resourceBeforeSpriteLoad) g_resourceBeforeSpriteLoad();
  for (const BuiltinListEntry& e : kSpriteLoadBuiltins) {
    // A name without a placeholder is passed over, not added.
    if (BuiltinFunction_IndexOf(e.name) >= 0) BuiltinFunction_Replace(e.name, e.function);
  }
}

}  // namespace

// Call this once, before the group is registered: the returned registration is kept as the one to
// run first, and a second call would overwrite it.
void SpriteLoadBuiltins_Install() {
  g_resourceBeforeSpriteLoad = BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &ResourceWithSpriteLoad);
}
