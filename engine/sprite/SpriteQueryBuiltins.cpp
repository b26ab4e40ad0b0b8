// The sprite, texture and tileset queries of the "Graphic.." list (and the
// two tileset ones of the "Zelvon.." list): a sprite described as a struct,
// texture coordinates of frames, tilesets and page entries, texture page
// handles and the per-texture loading controls.
// Invariants: a value handed to a script as a page entry is a pointer the
// texture table knows (so that any built-in taking a texture value can
// decode it back), otherwise the texture id; a value a script hands in is
// decoded by the table and never dereferenced unless it is a known entry.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/room/Background.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBuiltins.h"
#include "engine/sprite/SpriteBuiltinsInternal.h"
#include "engine/sprite/SpriteDraw.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"
#include "engine/value/RValue.h"
#include "engine/value/Struct.h"

// There are three outcomes: an entry; null with textureId set, for a sprite that has plain
// textures; or null with -1. Entries take precedence, so a frame past entryCount does not fall
// back to the textures. The entry is not the caller's to free.
const TexturePageEntry* Sprite_FrameEntry(const CSprite* sprite, int64_t frame, int32_t* textureId) {
  *textureId = -1;
  if (sprite == nullptr || sprite->kind == SPRITE_SWF || sprite->kind == SPRITE_SVG || sprite->frameCount <= 0)
    return nullptr;
  const int32_t f = Sprite_WrapFrame(frame, sprite->frameCount);
  if (sprite->entries != nullptr) return f < sprite->entryCount ? sprite->entries[f] : nullptr;
  if (sprite->textures != nullptr && f < sprite->textureCount) *textureId = sprite->textures[f];
  return nullptr;
}

// Writes the corners left, top, right, bottom, then the crop offset in pixels, then the share of
// the frame kept. Entry x 64 and width 32 on a 256 wide page give 0.25 and 0.375; a target 24 wide
// in a 32 wide frame gives 0.75.
void Sprite_PageEntryUVs(const TexturePageEntry* entry, double out[8]) {
  static constexpr double kDefault[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  for (int i = 0; i < 8; ++i) out[i] = kDefault[i];
  if (entry == nullptr) return;
  const TextureEntry* page = Texture_GetEntry(entry->texture);
  // Written as a negated greater-than so that a NaN texel size is refused too. The defaults set
  // above then stand: the full texture, uncropped.
  if (page == nullptr || !(page->texelWidth > 0.0f) || !(page->texelHeight > 0.0f)) return;
  // Single precision, as the drawers compute the same corners.
  out[0] = double(float(entry->x) * page->texelWidth);
  out[1] = double(float(entry->y) * page->texelHeight);
  out[2] = double(float(entry->x + entry->width) * page->texelWidth);
  out[3] = double(float(entry->y + entry->height) * page->texelHeight);
  out[4] = entry->xOffset;
  out[5] = entry->yOffset;
  // A damaged entry with no frame size reads as uncropped.
  out[6] = entry->frameWidth != 0 ? double(entry->targetWidth) / double(entry->frameWidth) : 1.0;
  out[7] = entry->frameHeight != 0 ? double(entry->targetHeight) / double(entry->frameHeight) : 1.0;
}

namespace {

// Overwrites out without freeing it, so the caller must have released any old value first, as
// QuerySetUVs does.
void QueryRealArray(RValue* out, const double* values, int32_t n) {
  out->flags = 0;
  out->arr = Array_Create();
  out->kind = VALUE_ARRAY;
  Array_SetLength(out->arr, n);
  for (int32_t i = 0; i < n; ++i) RValue_InitReal(&out->arr->items[i], values[i]);
}

void QuerySetUVs(RValue* result, const TexturePageEntry* entry) {
  double uvs[8];
  Sprite_PageEntryUVs(entry, uvs);
  RValue_Free(result);
  QueryRealArray(result, uvs, 8);
}

// The texture value of an entry: the pointer when the table knows it (a
// sprite's own entries are taught to it; they unregister when freed), else
// the texture id as a number, which the table decodes as an id (a pointer
// it does not know it refuses).
void QuerySetTextureValue(RValue* result, const TexturePageEntry* entry, int32_t textureId, bool entryOwned) {
  RValue_Free(result);
  // Registration has to come before the lookup below, so that an owned entry is handed out as a
  // pointer on its first request.
  if (entry != nullptr && !TexturePageEntry_IsKnown(entry) && entryOwned) TexturePageEntry_Register(entry);
  if (entry != nullptr && TexturePageEntry_IsKnown(entry)) {
    RValue_InitPointer(result, const_cast<TexturePageEntry*>(entry));
    return;
  }
  // Reached when there is no entry or the table does not know it. With neither an entry nor a
  // plain texture, the number is the -1 that Sprite_FrameEntry left in textureId.
  RValue_InitReal(result, entry != nullptr ? entry->texture : textureId);
}

// Error_Raise can return when the error is suppressed, so callers still have to test the result
// for null.
CSprite* QuerySpriteArg(const RValue* args) {
  int32_t index = -1;
  CSprite* s = SpriteBuiltin_Arg(args, 0, true, &index);
  if (s == nullptr) Error_Raise("Trying to get texture from non-existing sprite.");
  return s;
}

// ---- sprite_get_uvs, sprite_get_texture ----

void F_SpriteGetUVs(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const CSprite* s = QuerySpriteArg(args);
  const float subimage = ZqrGF(args, 1);
  if (s == nullptr) return;
  if (s->kind != SPRITE_BITMAP) {
    Error_Raise("sprite_get_uvs: not supported for vector sprites");
    return;
  }
  int64_t frame = Script_TruncateToInt64(subimage);
  // The raw float is tested, not the truncated frame: -0.5 truncates to 0 but still selects the
  // instance's own frame. An image index of 2.7 is floored to 2.
  if (subimage < 0.0f) {
    // The calling instance's own frame; anything but an instance has frame 0.
    const ZqrObjectBase* object = Script_Object(self);
    frame = object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE
                ? Script_TruncateToInt64(std::floor(double(self->m_imageIndex)))
                : 0;
  }
  int32_t id = -1;
  // The texture id is dropped here, so a frame that has a plain texture and no entry gets the
  // default coordinates.
  QuerySetUVs(result, Sprite_FrameEntry(s, frame, &id));
}

// sprite_get_texture's messages; true when one was raised (and suppressed).
bool QueryTextureRefused(RValue* result, const CSprite* s) {
  if (s->kind != SPRITE_SWF && s->kind != SPRITE_SVG && s->kind != SPRITE_SKELETON) return false;
  // The result is set before raising, so a suppressed error still leaves -1 for the script.
  RValue_SetReal(result, -1.0);
  Error_Raise(s->kind == SPRITE_SKELETON ? "sprite_get_texture: not supported for skeleton based sprites"
                                         : "sprite_get_texture: not supported for vector sprites");
  return true;
}

// Does not check the sprite's kind itself; F_SpriteGetTexture does that first through
// QueryTextureRefused.
void QueryFrameTexture(RValue* result, const CSprite* s, int64_t frame) {
  int32_t id = -1;
  const TexturePageEntry* entry = Sprite_FrameEntry(s, frame, &id);
  // Only entries the sprite frees (and unregisters) itself are taught to the table.
  const bool owned = entry != nullptr && s->entriesOwned && Sprite_WrapFrame(frame, s->frameCount) < s->ownedEntryCount;
  QuerySetTextureValue(result, entry, id, owned);
}

// A negative subimage goes straight to the frame wrapping here; the calling instance's image index
// plays no part, unlike in sprite_get_uvs.
void F_SpriteGetTexture(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CSprite* s = QuerySpriteArg(args);
  const int64_t frame = Script_TruncateToInt64(ZqrGR(args, 1));
  if (s == nullptr || QueryTextureRefused(result, s)) return;
  QueryFrameTexture(result, s, frame);
}

// ---- texture values ----

void F_TextureGetWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, Texture_GetWidthUV(Texture_DecodeValue(&args[0])));
}

void F_TextureGetHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, Texture_GetHeightUV(Texture_DecodeValue(&args[0])));
}

void F_TextureGetUVs(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const TextureValue v = Texture_DecodeValue(&args[0]);
  // Coordinates come from a page entry. A plain texture id, or a value that does not decode to an
  // entry, gives the default full-texture ones.
  QuerySetUVs(result, v.kind == TextureValueKind::Entry ? v.entry : nullptr);
}

void F_TexturePreload(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const intptr_t value = ZqrGPtrOrNum(args, 0);
  if (TexturePageEntry_IsKnown(reinterpret_cast<const void*>(value))) return;
  // The range is checked on the full-width value before it is narrowed: on a 64-bit build
  // 4294967297 would otherwise be cut down to id 1.
  if (value < 0 || value > INT32_MAX || Texture_GetEntry(int32_t(value)) == nullptr) return;
  Texture_Preload(int32_t(value));
}

void F_TextureSetPriority(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const TextureValue v = Texture_DecodeValue(&args[0]);
  const int32_t priority = ZqrGI32(args, 1);
  // Ids and page entries both carry a texture id in v.id after decoding; other kinds of value are
  // ignored without an error.
  if (v.kind == TextureValueKind::Id || v.kind == TextureValueKind::Entry) Texture_SetPriority(v.id, priority);
}

// ---- tilesets ----

const CBackground* QueryTilesetArg(const RValue* args) {
  const CBackground* b = Background_Get(ZqrGI32(args, 0));
  if (b == nullptr) Error_Raise("Trying to get texture from non-existing tileset.");
  return b;
}

void F_TilesetGetUVs(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CBackground* b = QueryTilesetArg(args);
  if (b != nullptr) QuerySetUVs(result, b->entry);
}

void F_TilesetGetTexture(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // A tileset's own entry is freed without unregistering, so it is never taught
  // to the table: an unknown entry is handed out as its texture id.
  const CBackground* b = QueryTilesetArg(args);
  if (b != nullptr) QuerySetTextureValue(result, b->entry, b->textureId, false);
}

// ---- sprite_get_info ----

void InfoPut(ZqrObjectBase* o, const char* name, RValue* v) {
  // Takes over the caller's value: it is released right after being stored, so the helpers that
  // build one must neither use nor free it afterwards.
  JS_Put(o, v, name, false);
  RValue_Free(v);
}
void InfoReal(ZqrObjectBase* o, const char* name, double value) {
  RValue v;
  RValue_InitReal(&v, value);
  InfoPut(o, name, &v);
}
void InfoBool(ZqrObjectBase* o, const char* name, bool value) {
  RValue v;
  RValue_InitBool(&v, value ? 1 : 0);
  InfoPut(o, name, &v);
}
void InfoText(ZqrObjectBase* o, const char* name, const char* text) {
  // A null text becomes an empty string, so the member exists with a string type whatever the
  // source holds.
  RValue v;
  RValue_InitString(&v, text != nullptr ? text : "");
  InfoPut(o, name, &v);
}
void InfoUndefined(ZqrObjectBase* o, const char* name) {
  RValue v;
  RValue_InitUndefined(&v);
  InfoPut(o, name, &v);
}

// An array of n undefined elements for the caller to fill.
CountedArray* InfoArray(RValue* out, int32_t n) {
  // Overwrites out without freeing it, so it is meant for a fresh RValue. Filling with undefined
  // gives every element a valid value even if the caller later skips some.
  out->flags = 0;
  out->arr = Array_Create();
  out->kind = VALUE_ARRAY;
  Array_SetLength(out->arr, n);
  for (int32_t i = 0; i < n; ++i) RValue_InitUndefined(&out->arr->items[i]);
  return out->arr;
}

void InfoTextArray(ZqrObjectBase* o, const char* name, const std::vector<const char*>& texts) {
  RValue array;
  CountedArray* a = InfoArray(&array, int32_t(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) RValue_InitString(&a->items[i], texts[i] != nullptr ? texts[i] : "");
  InfoPut(o, name, &array);
}

// A new struct stored as element i of an array value.
ZqrObjectBase* InfoElementStruct(CountedArray* a, int32_t i) {
  // The element must hold nothing that needs freeing; the undefined left by InfoArray meets that.
  // The returned pointer is the object inside the array, which keeps holding it.
  JS_NewObject(&a->items[i]);
  return a->items[i].obj;
}

void InfoFrames(ZqrObjectBase* o, const CSprite* s, int32_t count) {
  RValue array;
  CountedArray* a = InfoArray(&array, count);
  for (int32_t i = 0; i < count; ++i) {
    const TexturePageEntry* e = s->entries != nullptr && i < s->entryCount ? s->entries[i] : nullptr;
    // A frame without an entry stays undefined instead of being left out, so array positions keep
    // matching frame numbers. With 3 frames and entry 1 missing, frame 2 is still element 2.
    if (e == nullptr) continue;
    ZqrObjectBase* f = InfoElementStruct(a, i);
    InfoReal(f, "x", e->x);
    InfoReal(f, "y", e->y);
    InfoReal(f, "w", e->width);
    InfoReal(f, "h", e->height);
    InfoReal(f, "x_offset", e->xOffset);
    InfoReal(f, "y_offset", e->yOffset);
    InfoReal(f, "crop_width", e->targetWidth);
    InfoReal(f, "crop_height", e->targetHeight);
    InfoReal(f, "original_width", e->frameWidth);
    InfoReal(f, "original_height", e->frameHeight);
    InfoReal(f, "texture", e->texture);
  }
  InfoPut(o, "frames", &array);
}

void InfoBones(ZqrObjectBase* o, const SkelSkeletonData* data) {
  RValue array;
  CountedArray* a = InfoArray(&array, data->bonesCount);
  for (int32_t i = 0; i < data->bonesCount; ++i) {
    const SkelBoneData* bone = data->bones[i];
    ZqrObjectBase* b = InfoElementStruct(a, i);
    // A bone without a parent, such as the root, reports undefined rather than an empty name.
    if (bone->parent != nullptr) {
      InfoText(b, "parent", bone->parent->name);
    } else {
      InfoUndefined(b, "parent");
    }
    InfoText(b, "name", bone->name);
    InfoReal(b, "index", bone->index);
    InfoReal(b, "length", bone->length);
    InfoReal(b, "x", bone->x);
    InfoReal(b, "y", bone->y);
    InfoReal(b, "rotation", bone->rotation);
    InfoReal(b, "scale_x", bone->scaleX);
    InfoReal(b, "scale_y", bone->scaleY);
    InfoReal(b, "shear_x", bone->shearX);
    InfoReal(b, "shear_y", bone->shearY);
    InfoReal(b, "transform_mode", 0);  // the runtime knows only the normal mode
  }
  InfoPut(o, "bones", &array);
}

void InfoSlots(ZqrObjectBase* o, const CSkeletonResource* resource) {
  const SkelSkeletonData* data = resource->data;
  RValue array;
  CountedArray* a = InfoArray(&array, data->slotsCount);
  for (int32_t i = 0; i < data->slotsCount; ++i) {
    const SkelSlotData* slot = data->slots[i];
    ZqrObjectBase* e = InfoElementStruct(a, i);
    InfoText(e, "name", slot->name);
    InfoReal(e, "index", slot->index);
    InfoText(e, "bone", slot->boneData != nullptr ? slot->boneData->name : "(none)");
    if (slot->attachmentName != nullptr) {
      InfoText(e, "attachment", slot->attachmentName);
    } else {
      InfoUndefined(e, "attachment");
    }
    InfoReal(e, "red", slot->color.r);
    InfoReal(e, "green", slot->color.g);
    InfoReal(e, "blue", slot->color.b);
    InfoReal(e, "alpha", slot->color.a);
    InfoReal(e, "blend_mode", slot->blendMode);
    // The dark colour members exist on slots that have such a colour and are missing from the
    // others, so a script must test for them before reading.
    if (slot->hasDarkColor) {
      InfoReal(e, "dark_red", slot->darkColor.r);
      InfoReal(e, "dark_green", slot->darkColor.g);
      InfoReal(e, "dark_blue", slot->darkColor.b);
      InfoReal(e, "dark_alpha", slot->darkColor.a);
    }
    // The pointers gathered below point into these strings, so names must stay alive and unchanged
    // until InfoTextArray has returned.
    const std::vector<std::string> names = resource->GetSlotAttachmentNames(slot->name);
    std::vector<const char*> texts;
    for (const std::string& n : names) texts.push_back(n.c_str());
    InfoTextArray(e, "attachments", texts);
  }
  InfoPut(o, "slots", &array);
}

void InfoSkeleton(ZqrObjectBase* o, const CSkeletonResource* resource) {
  const int32_t pages = resource->GetAtlasPageCount();
  InfoReal(o, "num_atlas", pages);
  RValue textures;
  CountedArray* t = InfoArray(&textures, pages);
  for (int32_t i = 0; i < pages; ++i) RValue_InitReal(&t->items[i], resource->GetAtlasTextureId(i));
  InfoPut(o, "atlas_textures", &textures);
  InfoBool(o, "premultiplied", resource->IsPremultiplied());
  const SkelSkeletonData* data = resource->data;
  // Without skeleton data the struct keeps the atlas members written above and has no animation,
  // skin, bone or slot members.
  if (data == nullptr) return;
  std::vector<const char*> names;
  for (int32_t i = 0; i < data->animationsCount; ++i) names.push_back(data->animations[i]->name);
  InfoTextArray(o, "animation_names", names);
  names.clear();
  for (int32_t i = 0; i < data->skinsCount; ++i) names.push_back(data->skins[i]->name);
  InfoTextArray(o, "skin_names", names);
  InfoBones(o, data);
  InfoSlots(o, resource);
}

// Holds its own copy of the text, so it does not depend on how long the pointer given to the
// callback stays valid.
struct InfoMessage {
  float frame;
  std::string text;
};
struct InfoFrameKey {
  float frame, duration;
  int32_t imageIndex;
};

// Each hook reports its items one by one through a callback that appends to a vector passed as the
// user pointer. The script array is built afterwards, because its length must be known when it is
// made.
void InfoSequence(ZqrObjectBase* o, const void* sequence) {
  std::vector<InfoMessage> messages;
  const bool hasMessages =
      SpriteBuiltin_Hooks.sequenceMessages != nullptr &&
      SpriteBuiltin_Hooks.sequenceMessages(
          sequence,
          [](void* user, float frame, const char* text) {
            static_cast<std::vector<InfoMessage>*>(user)->push_back({frame, text != nullptr ? text : ""});
          },
          &messages);
  // An empty array and undefined mean different things: a hook that succeeds with no messages
  // gives the array, while a missing or failing hook gives undefined.
  if (hasMessages) {
    RValue array;
    CountedArray* a = InfoArray(&array, int32_t(messages.size()));
    for (size_t i = 0; i < messages.size(); ++i) {
      ZqrObjectBase* m = InfoElementStruct(a, int32_t(i));
      InfoReal(m, "frame", messages[i].frame);
      InfoText(m, "message", messages[i].text.c_str());
    }
    InfoPut(o, "messages", &array);
  } else {
    InfoUndefined(o, "messages");
  }
  std::vector<InfoFrameKey> keys;
  // The lambda captures nothing, which lets it convert to a plain function pointer; the vector
  // reaches it through the user argument.
  const bool hasFrames = SpriteBuiltin_Hooks.sequenceFrames != nullptr &&
                         SpriteBuiltin_Hooks.sequenceFrames(
                             sequence,
                             [](void* user, float frame, float duration, int32_t image) {
                               static_cast<std::vector<InfoFrameKey>*>(user)->push_back({frame, duration, image});
                             },
                             &keys);
  if (hasFrames) {
    RValue array;
    CountedArray* a = InfoArray(&array, int32_t(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
      ZqrObjectBase* k = InfoElementStruct(a, int32_t(i));
      InfoReal(k, "frame", keys[i].frame);
      InfoReal(k, "duration", keys[i].duration);
      InfoReal(k, "image_index", keys[i].imageIndex);
    }
    InfoPut(o, "frame_info", &array);
  } else {
    InfoUndefined(o, "frame_info");
  }
}

void F_SpriteGetInfo(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index = -1;
  const CSprite* s = SpriteBuiltin_Arg(args, 0, false, &index);
  // With no such sprite the result is left as it was, and no error is raised here.
  if (s == nullptr) return;
  // The old result is released before JS_NewObject writes over it. From here on the struct lives
  // in result, and o is a shortcut to it.
  RValue_Free(result);
  JS_NewObject(result);
  ZqrObjectBase* o = result->obj;
  InfoReal(o, "width", s->width);
  InfoReal(o, "height", s->height);
  InfoReal(o, "xoffset", s->xOrigin);
  InfoReal(o, "yoffset", s->yOrigin);
  InfoBool(o, "transparent", s->transparent);
  InfoBool(o, "smooth", s->smooth);
  InfoBool(o, "preload", s->preload);
  InfoReal(o, "type", s->kind);
  InfoReal(o, "bbox_left", s->bboxLeft);
  InfoReal(o, "bbox_top", s->bboxTop);
  InfoReal(o, "bbox_right", s->bboxRight);
  InfoReal(o, "bbox_bottom", s->bboxBottom);
  InfoText(o, "name", s->name);
  int32_t frames = s->frameCount;
  // A bitmap sprite whose first frame has no entry reports 0 subimages, and its frames array is
  // then empty too, since the same count is passed to InfoFrames.
  if (s->kind == SPRITE_BITMAP && (s->entries == nullptr || s->entryCount <= 0 || s->entries[0] == nullptr)) frames = 0;
  InfoReal(o, "num_subimages", frames);
  // The sprite's own speed is the starting value; a sequence, when there is one and the hook is
  // set, gets the chance to replace both numbers.
  float speed = s->playbackSpeed;
  int32_t speedType = s->speedType;
  if (s->sequence != nullptr && SpriteBuiltin_Hooks.sequenceSpeed)
    SpriteBuiltin_Hooks.sequenceSpeed(s->sequence, &speed, &speedType);
  InfoReal(o, "frame_speed", speed);
  InfoReal(o, "frame_type", speedType);
  InfoBool(o, "use_mask", s->collisionKind == 1);
  InfoBool(o, "rotated_bounds", s->collisionKind == 2);
  // Counts the masks GetMaskData would choose from: the owned ones if they are in use, otherwise
  // those of the data.
  InfoReal(o, "num_masks", s->masksOwned ? s->ownedMaskCount : s->dataMaskCount);
  if (s->kind == SPRITE_BITMAP) {
    InfoFrames(o, s, frames);
  } else if (const CSkeletonResource* resource = Skeleton_SpriteResource(s)) {
    InfoSkeleton(o, resource);
  }
  if (s->nineSlice != nullptr) {
    RValue settings;
    // The object belongs to the sprite and was not made here, so it goes to JS_Put directly,
    // without the release that InfoPut does.
    RValue_InitObject(&settings, s->nineSlice);
    JS_Put(o, &settings, "nineslice", false);
  } else {
    InfoUndefined(o, "nineslice");
  }
  if (s->sequence != nullptr) {
    InfoSequence(o, s->sequence);
  } else {
    // Both members are written even without a sequence, so scripts find the same names in either
    // case.
    InfoUndefined(o, "frame_info");
    InfoUndefined(o, "messages");
  }
}

// SpriteQueryBuiltins_Bind looks the names up, so they must match the built-in table exactly; it
// does not use the number at the end of a row.
const BuiltinListEntry kSpriteQueryBodies[] = {
    {"sprite_get_uvs", F_SpriteGetUVs, 2},
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"sprite_get_info", F_SpriteGetInfo, 1},
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
    {"texture_get_uvs", F_TextureGetUVs, 1},
    {"tileset_get_texture", F_TilesetGetTexture, 1},
    {"tileset_get_uvs", F_TilesetGetUVs, 1},
};

}  // namespace

RValue sprite_get_texture_direct(int32_t sprite, int32_t subimage) {
  RValue result;
  // Starts at -1, so a caller gets that value when the sprite does not exist and the error is
  // suppressed.
  RValue_InitReal(&result, -1.0);
  const CSprite* s = Sprite_Get(sprite);
  if (s == nullptr) {
    Error_Raise("Trying to get texture from non-existing sprite.");
    return result;
  }
  QueryTextureRefused(&result, s);
  QueryFrameTexture(&result, s, subimage);
  return result;
}

// Replaces the functions of names the built-in table already has and skips the rest, so the table
// must be filled before this runs.
void SpriteQueryBuiltins_Bind() {
  for (const BuiltinListEntry& e : kSpriteQueryBodies)
    if (BuiltinFunction_IndexOf(e.name) >= 0) BuiltinFunction_Replace(e.name, e.function);
}
