// Sampler parameters of filters name sprites; only a bitmap sprite has a
// texture to bind. Invariant: the texture value handed out names a page
// entry the texture table knows, or a texture id of the table, never a
// pointer it could not check.
#include "engine/sprite/SpriteEffectTextures.h"

#include "engine/graphics/Effects.h"
#include "engine/sprite/Sprite.h"

namespace {

bool SpriteSamplerTexture(int32_t index, int32_t* width, int32_t* height, RValue* texture) {
  const CSprite* sprite = Sprite_Get(index);
  if (!sprite || sprite->kind != SPRITE_BITMAP) return false;
  if (sprite->entries && sprite->entryCount > 0 && sprite->entries[0]) {
    RValue_InitPointer(texture, const_cast<TexturePageEntry*>(sprite->entries[0]));
  } else if (sprite->textures && sprite->textureCount > 0) {
    RValue_InitInt32(texture, sprite->textures[0]);
  } else {
    return false;
  }
  *width = sprite->width;
  *height = sprite->height;
  return true;
}

}  // namespace

void SpriteEffectTextures_InstallHooks() {
  Effects_Hooks.spriteFind = &Sprite_Find;
  Effects_Hooks.spriteSampler = &SpriteSamplerTexture;
}
