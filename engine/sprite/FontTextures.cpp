// The texture table and sprite services that fonts (built below this area)
// reach through Font_Hooks. Invariant: a font only ever sees a sprite's
// frame entries through the checks here (frame inside the entry array, entry
// present).
#include "engine/graphics/Font.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteRegister.h"
#include "engine/sprite/TextureTable.h"
#include "engine/sprite/TexturePageDraw.h"
#include "engine/sprite/Vector.h"

namespace {

// Copies the GPU texture and the texel size out of the table entry, so the font never holds the
// entry itself. When the lookup gives null, out is left as it was and only the result tells.
bool FontTextureForUse(int32_t id, FontTexture* out) {
  const TextureEntry* e = Texture_GetForUse(id, true, false, false, true);
  if (e == nullptr) return false;
  out->gpu = e->gpuTexture;
  out->texelWidth = e->texelWidth;
  out->texelHeight = e->texelHeight;
  return true;
}

// Null has several causes: another sprite kind, no entry array, a frame outside 0 to entryCount -
// 1, or an empty slot in the array. Callers must test the result, and must pass a non-null sprite,
// since s is read unchecked.
const TexturePageEntry* FontSpriteFrameEntry(const CSprite* s, int32_t frame) {
  if (s->kind != SPRITE_BITMAP || s->entries == nullptr || frame < 0 || frame >= s->entryCount) return nullptr;
  return s->entries[frame];
}

bool FontSpriteInfoOf(int32_t index, FontSpriteInfo* out) {
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) return false;
  out->name = s->name;
  out->frameCount = s->frameCount;
  // For a bitmap sprite a positive frame count is not enough: with frameCount 3 but a null entry 0
  // this is false. Later entries are not looked at, so each can still be null.
  out->hasFrames = s->frameCount > 0 && (s->kind != SPRITE_BITMAP || FontSpriteFrameEntry(s, 0) != nullptr);
  out->width = s->width;
  out->height = s->height;
  out->xOrigin = s->xOrigin;
  out->yOrigin = s->yOrigin;
  return true;
}

// Tries three sources in order: vector bounds, the frame's page entry, then the whole sprite. An
// index without a sprite leaves box unwritten, so the caller needs values in it beforehand.
void FontSpriteFrameBounds(int32_t index, int32_t frame, float box[4]) {
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) return;
  if (Vector_FrameBounds(s, frame, box)) return;
  const TexturePageEntry* e = FontSpriteFrameEntry(s, frame);
  if (e != nullptr) {
    // The box holds edges, not sizes: xOffset 3 with targetWidth 10 gives left 3 and right 13.
    box[0] = e->xOffset;
    box[1] = e->yOffset;
    box[2] = float(e->xOffset + e->targetWidth);
    box[3] = float(e->yOffset + e->targetHeight);
    return;
  }
  box[0] = 0.0f;
  box[1] = 0.0f;
  box[2] = float(s->width);
  box[3] = float(s->height);
}

}  // namespace

void FontTextures_InstallHooks() {
  Font_Hooks.textureFromImage = [](uint8_t* data, uint32_t size) { return Texture_CreateFromImageData(data, size); };
  Font_Hooks.textureCreateEmpty = [](int32_t width, int32_t height) {
    return Texture_CreateEmpty(width, height, false, false, kGPUKind_RGBA8);
  };
  Font_Hooks.textureForUse = &FontTextureForUse;
  Font_Hooks.textureRelease = &Texture_Unload;
  Font_Hooks.registerPageEntry = &TexturePageEntry_Register;
  Font_Hooks.unregisterPageEntry = &TexturePageEntry_Unregister;
  Font_Hooks.spriteInfo = &FontSpriteInfoOf;
  Font_Hooks.spriteFrameBounds = &FontSpriteFrameBounds;
  Font_Hooks.drawEntryGeneral = [](const TexturePageEntry* entry, float left, float top, float width, float height,
                                   float x, float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                   uint32_t c3, uint32_t c4, float alpha) {
    // The drawers take the entry as they find it; none writes through it.
    GR_TPE_DrawGeneral(const_cast<TexturePageEntry*>(entry), left, top, width, height, x, y, xscale, yscale, angle,
                       int32_t(c1), int32_t(c2), int32_t(c3), int32_t(c4), alpha);
  };
  // Colours pass through as the same 32 bits in signed form, so 0xFFFFFFFF arrives as -1.
  Font_Hooks.drawTextureGeneral = [](int32_t id, float left, float top, float width, float height, float x, float y,
                                     float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                     uint32_t c4, float alpha) {
    GR_Texture_DrawGeneral(id, left, top, width, height, x, y, xscale, yscale, angle, int32_t(c1), int32_t(c2),
                           int32_t(c3), int32_t(c4), alpha);
  };
}
