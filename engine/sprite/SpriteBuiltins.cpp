// The sprite built-ins of the "Resource.." group that query and change a
// sprite in place: size, origin, box, mask, speed and nine-slice settings.
// Invariant: a built-in changes a sprite only after every check of its
// arguments passed, so a raised (or suppressed) error leaves the sprite as it
// was; a change of origin, box or mask always marks the instances' boxes
// that use the sprite as stale.
#include "engine/sprite/SpriteBuiltins.h"

#include <utility>

#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/sprite/NineSlice.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBuiltinsInternal.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"

// Reads and edits one sprite per call for scripts, and binds these bodies over the placeholders
// that the script function table registered under the same names. A body resolves its sprite
// argument first and reads its other arguments next. It then tests for a null sprite, because a
// suppressed error returns to the caller, and only after that changes the sprite. Playback speed
// can also live in a sprite's sequence, reached through this hook table, which starts with every
// entry null. Binding runs either at once or at the end of a group's registration, through
// wrappers that call the previously installed function first.
SpriteBuiltinHooks SpriteBuiltin_Hooks{};

// The index is written out before the sprite is looked up, so a caller can still print it when the
// result is null. Error_Raise may return, so strict callers must test for null too. Scripts count
// arguments from one: n = 0 is reported as argument 1.
CSprite* SpriteBuiltin_Arg(const RValue* args, int32_t n, bool lenient, int32_t* index) {
  const int32_t i = ZqrGRefRanged(args, n, kSpriteBuiltinRefType, Sprite_Count(), nullptr, true, false);
  *index = i;
  CSprite* sprite = Sprite_Get(i);
  if (sprite == nullptr && !lenient) {
    Error_Raise("%s argument %d invalid reference to (%s) - requested %d max is %d",
                BuiltinFunction_Name(CurrentBuiltin), n + 1, RefType_Name(int32_t(kSpriteBuiltinRefType)), i,
                Sprite_Count());
  }
  return sprite;
}

// The old value is released before the handle is written over it. The index is not checked against
// the sprite table here.
void SpriteBuiltin_SetHandle(RValue* result, int32_t index) {
  RValue_Free(result);
  RValue_InitRef(result, kSpriteBuiltinRefType, index);
}

namespace {

// What each group had installed before the wrappers below, as returned by BuiltinGroup_Install. A
// null means there is nothing to call first.
BuiltinGroupRegister g_resourceBeforeSpriteBuiltins = nullptr;
BuiltinGroupRegister g_graphicBeforeSpriteQueries = nullptr;
BuiltinGroupRegister g_zelvonBeforeTilesetQueries = nullptr;

// Strict callers reach this only after a suppressed error, since a raised one does not return to
// them.
void SpriteNotFoundLine(int32_t index) {
  Platform_ConsolePrintf(PlatformConsole::Debug, "Sprite id %d not found\n", index);
}

// ---- queries ----

void F_SpriteExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index = -1;
  // The lenient lookup makes a missing sprite an ordinary answer of 0 instead of an error.
  RValue_SetReal(result, SpriteBuiltin_Arg(args, 0, true, &index) != nullptr ? 1.0 : 0.0);
}

void F_SpriteGetName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index = -1;
  // Called only for the index it writes. The sprite pointer is dropped and the name is looked up
  // by index, so a missing sprite raises nothing at this point.
  SpriteBuiltin_Arg(args, 0, true, &index);
  RValue_Free(result);
  RValue_InitString(result, Sprite_GetName(index));
}

void F_SpriteGetNumber(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index = -1;
  const CSprite* s = SpriteBuiltin_Arg(args, 0, true, &index);
  if (s == nullptr) {
    RValue_SetReal(result, -1.0);
  } else {
    // A skeleton sprite answers the largest int32 value instead of its frameCount; a double holds
    // that number exactly.
    RValue_SetReal(result, s->kind == SPRITE_SKELETON ? 2147483647.0 : double(s->frameCount));
  }
}

// The plain field queries: lenient ones answer -1 for a missing sprite
// without a message, the others raise first.
template <bool kLenient, double (*kField)(const CSprite*)>
void SpriteFieldQuery(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index = -1;
  const CSprite* s = SpriteBuiltin_Arg(args, 0, kLenient, &index);
  // The null test matters in the strict form as well: after a suppressed error the sprite is still
  // null, and kField would read through it.
  RValue_SetReal(result, s != nullptr ? kField(s) : -1.0);
}

double SpriteWidthOf(const CSprite* s) { return s->width; }
double SpriteHeightOf(const CSprite* s) { return s->height; }
double SpriteXOriginOf(const CSprite* s) { return s->xOrigin; }
double SpriteYOriginOf(const CSprite* s) { return s->yOrigin; }
double SpriteBoxModeOf(const CSprite* s) { return s->bboxMode; }
double SpriteBoxLeftOf(const CSprite* s) { return s->bboxLeft; }
double SpriteBoxTopOf(const CSprite* s) { return s->bboxTop; }
double SpriteBoxRightOf(const CSprite* s) { return s->bboxRight; }
double SpriteBoxBottomOf(const CSprite* s) { return s->bboxBottom; }

// ---- changes ----

void F_SpriteCollisionMask(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  // Applies box mode, box, shape kind and tolerance in one call, with different rules for bitmap
  // and skeleton sprites. All nine arguments are read before the first change.
  int32_t index = -1;
  CSprite* s = SpriteBuiltin_Arg(args, 0, false, &index);
  const bool separate = ZqrGR(args, 1) > 0.0;
  const int32_t mode = ZqrGI32(args, 2);
  float box[4] = {ZqrGF(args, 3), ZqrGF(args, 4), ZqrGF(args, 5), ZqrGF(args, 6)};
  // Corners may come in either order, and each axis is sorted by itself: 10, 0, 2, 5 becomes 2, 0,
  // 10, 5.
  if (box[3] < box[1]) std::swap(box[1], box[3]);
  if (box[0] > box[2]) std::swap(box[0], box[2]);
  int32_t kind = ZqrGI32(args, 7);
  const int32_t tolerance = ZqrGI32(args, 8);
  // A sprite without frames is left alone without a message, even when the other arguments would
  // be refused below.
  if (s == nullptr || s->frameCount <= 0) return;
  switch (s->kind) {
    case SPRITE_BITMAP:
      // A suppressed refusal carries on as a precise mask.
      if (kind == 4) Error_Raise("sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
      // Only kind 1 gives collision kind 0; every other value gives 1. SetCollisionMask still
      // receives the kind as the script passed it.
      s->collisionKind = kind == 1 ? 0 : 1;
      // The tolerance moves into the top byte, so 16 becomes 0x10000000. Only its low eight bits
      // survive the shift, and the cast to unsigned comes first to keep a negative value well
      // defined.
      s->SetCollisionMask(separate, mode, box, kind, uint32_t(tolerance) << 24);
      break;
    case SPRITE_SKELETON:
      // Both checks for skeleton sprites come before the first setter, and each returns after a
      // suppressed error, so a refused call changes nothing.
      if (mode != 1 && mode != 2) {
        Error_Raise("sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites");
        return;
      }
      if (kind != 1 && kind != 4) {
        Error_Raise("sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites");
        return;
      }
      s->SetBoundingBoxMode(mode);
      s->SetManualBoundingBox(box);
      // Takes no arguments and works from the sprite's own state, so the mode and the manual box
      // have to be stored before it runs.
      s->ComputeBoundingBox();
      // The kind is 1 or 4 by now, giving 0 or 3.
      s->collisionKind = kind == 1 ? 0 : 3;
      break;
    default:
      Error_Raise("sprite_collision_mask: not supported for this sprite type");
      return;
  }
  // Reached only when a case ended with a change; the skeleton and unsupported-type refusals
  // return before it.
  Instance_MarkBBoxDirtyForSprite(index);
}

void F_SpriteSetCacheSize(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 0.0); }

void F_SpriteGetTpe(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index = -1;
  SpriteBuiltin_Arg(args, 0, false, &index);
  if (RValue_Kind(&args[1]) != VALUE_REAL) Error_Raise("%s argument %d should be a Real!", "sprite_get_tpe", 1);
  RValue_SetReal(result, 0.0);
}

void F_SpriteSetOffset(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index = -1;
  CSprite* s = SpriteBuiltin_Arg(args, 0, false, &index);
  const int32_t x = ZqrGI32(args, 1);
  const int32_t y = ZqrGI32(args, 2);
  if (s == nullptr) return;
  // No range check: the origin may be negative or lie outside the sprite. Both coordinates must be
  // stored before the cull radius is recomputed, and the instances are marked last.
  s->xOrigin = x;
  s->yOrigin = y;
  s->ComputeCullRadius();
  Instance_MarkBBoxDirtyForSprite(index);
}

void F_SpriteSetBBoxMode(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index = -1;
  CSprite* s = SpriteBuiltin_Arg(args, 0, false, &index);
  const int32_t mode = ZqrGI32(args, 1);
  if (s == nullptr) return;
  // Only mode 0 is refused here, and only for skeleton sprites. sprite_collision_mask is narrower
  // and accepts just 1 and 2 for them.
  if (s->kind == SPRITE_SKELETON && mode == 0) {
    Error_Raise("sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)");
    return;
  }
  s->SetBoundingBoxMode(mode);
  Instance_MarkBBoxDirtyForSprite(index);
}

void F_SpriteSetBBox(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index = -1;
  CSprite* s = SpriteBuiltin_Arg(args, 0, false, &index);
  const float box[4] = {ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4)};
  if (s == nullptr) return;
  s->SetManualBoundingBox(box);
  Instance_MarkBBoxDirtyForSprite(index);
}

// ---- speed ----

void F_SpriteSetSpeed(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index = -1;
  CSprite* s = SpriteBuiltin_Arg(args, 0, false, &index);
  const float speed = ZqrGF(args, 1);
  const int32_t type = ZqrGI32(args, 2);
  if (s == nullptr) {
    SpriteNotFoundLine(index);
    return;
  }
  s->playbackSpeed = speed;
  s->speedType = type;
  // The sprite's own fields are written even when a sequence exists. Without the hook the sequence
  // is not told, and Sprite_GetPlayback falls back to those fields if its own hook is null too.
  if (s->sequence != nullptr && SpriteBuiltin_Hooks.setSequenceSpeed)
    SpriteBuiltin_Hooks.setSequenceSpeed(s->sequence, speed, type);
}

// sprite_get_speed and sprite_get_speed_type: the speed or its type, -1 with the not-found line for no sprite.
void SpritePlaybackResult(RValue* result, RValue* args, bool wantType) {
  int32_t index = -1;
  const CSprite* s = SpriteBuiltin_Arg(args, 0, false, &index);
  if (s == nullptr) {
    SpriteNotFoundLine(index);
    RValue_SetReal(result, -1.0);
    return;
  }
  float speed = 0.0f;
  int32_t type = 0;
  // Fills both values whichever one was asked for, so the two built-ins apply the same choice
  // between sprite and sequence.
  Sprite_GetPlayback(s, &speed, &type);
  RValue_SetReal(result, wantType ? double(type) : double(speed));
}

void F_SpriteGetSpeed(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  SpritePlaybackResult(result, args, false);
}

void F_SpriteGetSpeedType(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  SpritePlaybackResult(result, args, true);
}

// ---- nine-slice settings ----

void F_SpriteGetNineSlice(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 1) {
    Error_Raise("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    return;
  }
  int32_t index = -1;
  CSprite* s = SpriteBuiltin_Arg(args, 0, false, &index);
  if (s == nullptr) {
    SpriteNotFoundLine(index);
    RValue_SetReal(result, -1.0);
    return;
  }
  // This query can change the sprite: the first call on a sprite without settings attaches a fresh
  // object. The result then refers to the object the sprite holds, not to a copy made here, so
  // later calls find the same one.
  if (s->nineSlice == nullptr) s->SetNineSlice(new CNineSliceData());
  RValue_Free(result);
  RValue_InitObject(result, s->nineSlice);
}

// A value that is no object and reads as the number -1.
bool SpriteNineSliceArgIsMinusOne(const RValue* v) {
  // A string falls to the default and does not match, even when its text is -1.
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      return RValue_GetReal(v) == -1.0;
    default:
      return false;
  }
}

void F_SpriteSetNineSlice(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Set before any check and not changed later, so the result is -1 on success as well as on
  // failure.
  RValue_SetReal(result, -1.0);
  if (argc != 2) {
    Error_Raise("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
    return;
  }
  int32_t index = -1;
  CSprite* s = SpriteBuiltin_Arg(args, 0, false, &index);
  if (s == nullptr) {
    SpriteNotFoundLine(index);
    return;
  }
  const RValue* settings = &args[1];
  // The order of the tests matters: the value kind makes obj meaningful, the null test guards
  // m_kind, and m_kind justifies the static_cast. A null object or one of another kind ends at the
  // console message with the sprite unchanged.
  if (RValue_Kind(settings) == VALUE_OBJECT && settings->obj != nullptr &&
      settings->obj->m_kind == OBJECT_KIND_NINESLICE) {
    s->SetNineSlice(static_cast<CNineSliceData*>(settings->obj));
  } else if (RValue_Kind(settings) != VALUE_OBJECT && SpriteNineSliceArgIsMinusOne(settings)) {
    // The number -1 is how a script removes the settings.
    s->SetNineSlice(nullptr);
  } else {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
  }
}

void F_SpriteNineSliceCreate(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Free(result);
  RValue_InitObject(result, new CNineSliceData());
}

// Maps script names to bodies; binding reads only the name and the function. sprite_get_width is
// the one lenient field query, so for a missing sprite it answers -1 where its neighbours raise.
const BuiltinListEntry kSpriteResourceBodies[] = {
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_get_name", F_SpriteGetName, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1},
    {"sprite_get_width", SpriteFieldQuery<true, SpriteWidthOf>, 1},
    {"sprite_get_height", SpriteFieldQuery<false, SpriteHeightOf>, 1},
    {"sprite_get_xoffset", SpriteFieldQuery<false, SpriteXOriginOf>, 1},
    {"sprite_get_yoffset", SpriteFieldQuery<false, SpriteYOriginOf>, 1},
    {"sprite_get_bbox_mode", SpriteFieldQuery<false, SpriteBoxModeOf>, 1},
    {"sprite_get_bbox_left", SpriteFieldQuery<false, SpriteBoxLeftOf>, 1},
    {"sprite_get_bbox_right", SpriteFieldQuery<false, SpriteBoxRightOf>, 1},
    {"sprite_get_bbox_top", SpriteFieldQuery<false, SpriteBoxTopOf>, 1},
    {"sprite_get_bbox_bottom", SpriteFieldQuery<false, SpriteBoxBottomOf>, 1},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_cache_size", F_SpriteSetCacheSize, 2},
    {"sprite_set_cache_size_ext", F_SpriteSetCacheSize, 3},
    {"sprite_get_tpe", F_SpriteGetTpe, 2},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBBox, 5},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
    {"sprite_save", F_SpriteSave, 3},
    {"sprite_prefetch", F_SpritePrefetch, 1},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1},
    {"sprite_flush", F_SpriteFlush, 1},
    {"sprite_flush_multi", F_SpriteFlushMulti, 1},
    {"sprite_set_speed", F_SpriteSetSpeed, 3},
    {"sprite_get_speed_type", F_SpriteGetSpeedType, 1},
    {"sprite_get_speed", F_SpriteGetSpeed, 1},
    {"sprite_get_nineslice", F_SpriteGetNineSlice, 1},
    {"sprite_set_nineslice", F_SpriteSetNineSlice, 2},
    {"sprite_nineslice_create", F_SpriteNineSliceCreate, 0},
};

void BindSpriteResourceBodies() {
  // A name that is not registered is skipped, so entries are replaced but not added, and a call
  // before registration has no effect.
  for (const BuiltinListEntry& e : kSpriteResourceBodies)
    if (BuiltinFunction_IndexOf(e.name) >= 0) BuiltinFunction_Replace(e.name, e.function);
}

void ResourceWithSpriteBuiltins() {
  // The earlier registration must run first: binding finds entries by name, and placeholders
  // registered afterwards would not be replaced.
  if (g_resourceBeforeSpriteBuiltins) g_resourceBeforeSpriteBuiltins();
  BindSpriteResourceBodies();
}

void GraphicWithSpriteQueries() {
  // Same order as for the resource group. The bind call is shared with the wrapper below, so it
  // runs once for each of the two groups.
  if (g_graphicBeforeSpriteQueries) g_graphicBeforeSpriteQueries();
  SpriteQueryBuiltins_Bind();
}

void ZelvonWithTilesetQueries() {
  if (g_zelvonBeforeTilesetQueries) g_zelvonBeforeTilesetQueries();
  SpriteQueryBuiltins_Bind();
}

}  // namespace

void Sprite_GetPlayback(const CSprite* s, float* speed, int32_t* type) {
  *speed = s->playbackSpeed;
  *type = s->speedType;
  // The sprite's own values are already in place, so the outputs are set even without a sequence
  // or hook. Both pointers must be non-null.
  if (s->sequence != nullptr && SpriteBuiltin_Hooks.sequenceSpeed)
    SpriteBuiltin_Hooks.sequenceSpeed(s->sequence, speed, type);
}

void SpriteBuiltins_Install() {
  // Each test stops a repeated call from saving a wrapper as its own predecessor, which would make
  // it call itself without end.
  if (BuiltinGroup_Installed(BUILTIN_GROUP_RESOURCE) != &ResourceWithSpriteBuiltins)
    g_resourceBeforeSpriteBuiltins = BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &ResourceWithSpriteBuiltins);
  if (BuiltinGroup_Installed(BUILTIN_GROUP_GRAPHIC) != &GraphicWithSpriteQueries)
    g_graphicBeforeSpriteQueries = BuiltinGroup_Install(BUILTIN_GROUP_GRAPHIC, &GraphicWithSpriteQueries);
  if (BuiltinGroup_Installed(BUILTIN_GROUP_ZELVON) != &ZelvonWithTilesetQueries)
    g_zelvonBeforeTilesetQueries = BuiltinGroup_Install(BUILTIN_GROUP_ZELVON, &ZelvonWithTilesetQueries);
}

void SpriteBuiltins_Bind() {
  // Works directly on what is registered now and leaves the group wrappers untouched.
  BindSpriteResourceBodies();
  SpriteQueryBuiltins_Bind();
}
