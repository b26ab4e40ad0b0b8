// Sprite_Register: the sprite area's decoders and bitmaps are called
// directly and install no built-ins yet. Asynchronous decodes go to the
// process's job manager; the texture-scale hook is filled by graphics. The
// texture table fills the reader's TXTR and EMBI steps and the graphics
// area's decoder and texture-table hooks; the sprite table the SPRT step,
// the reader's sprite steps and the instance area's sprite questions.
#include "engine/sprite/SpriteRegister.h"

#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/run/JobManager.h"
#include "engine/run/RunRegister.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/ShaderTextures.h"
#include "engine/sprite/SurfaceTextures.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteDraw.h"
#include "engine/sprite/TextureTable.h"

namespace {

// Before start-up makes the manager, a decode runs at once on the caller.
int32_t PushImageJob(void (*job)(void* argument), void* argument, bool forceMain) {
  return Jobs_PushTo(job, argument, forceMain) ? 0 : -1;
}

}  // namespace

void Sprite_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Run_Register();
  Graphics_Register();
  Image_Hooks.pushJob = &PushImageJob;
  Textures_InstallHooks();
  ShaderTextures_InstallHooks();
  SurfaceTextures_InstallHooks();
  Sprites_InstallHooks();
  SpriteParticleFrames_InstallHooks();
  // The drawing built-ins ask the sprite table which sprites exist and of what kind.
  DrawBuiltin_Hooks.spriteExists = &Sprite_Exists;
  DrawBuiltin_Hooks.spriteKind = [](int32_t index) {
    const CSprite* sprite = Sprite_Get(index);
    return sprite != nullptr ? sprite->kind : int32_t(SPRITE_BITMAP);
  };
  FontTextures_InstallHooks();
  SpriteDraw_InstallHooks();
}
