// Sprite_Register: the sprite area's decoders and bitmaps are called
// directly and install no built-ins yet; the job-manager and texture-scale
// hooks they read are filled by the areas that own those services.
#include "engine/sprite/SpriteRegister.h"

#include "engine/data/DataRegister.h"

void Sprite_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Data_Register();
}
