// The sprite frames physics particles are drawn with: a frame's texture,
// its rectangle on the page, its offset in the sprite and the origin.
// Invariant: a frame is handed out only when its texture page is ready on
// the device; a frame whose target size is 0 is repaired to 1 in place, as
// every page drawer does.
#include "engine/graphics/TexturePageEntry.h"
#include "engine/object/physics/Physics.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"

namespace {

bool ParticleSpriteFrame(int32_t index, int32_t frame, PhysicsSpriteFrame* out) {
  const CSprite* sprite = Sprite_Get(index);
  if (!sprite || sprite->frameCount <= 0 || !sprite->entries) return false;
  if (frame < 0 || frame >= sprite->frameCount || frame >= sprite->entryCount) return false;
  auto* page = const_cast<TexturePageEntry*>(sprite->entries[frame]);
  if (!page) return false;
  TextureEntry* texture = Texture_GetForUse(page->texture, false, false, false, true);
  if (!texture || !texture->gpuTexture) return false;
  if (page->targetWidth == 0) page->targetWidth = 1;
  if (page->targetHeight == 0) page->targetHeight = 1;
  *out = PhysicsSpriteFrame{texture->gpuTexture,
                            float(page->x) * texture->texelWidth,
                            float(page->y) * texture->texelHeight,
                            float(page->x + page->width) * texture->texelWidth,
                            float(page->y + page->height) * texture->texelHeight,
                            float(page->xOffset),
                            float(page->yOffset),
                            page->targetWidth,
                            page->targetHeight,
                            float(sprite->xOrigin),
                            float(sprite->yOrigin),
                            sprite->frameCount};
  return true;
}

}  // namespace

void SpriteParticleFrames_InstallHooks() {
  if (!PhysicsService_Hooks.spriteFrame) PhysicsService_Hooks.spriteFrame = &ParticleSpriteFrame;
}
