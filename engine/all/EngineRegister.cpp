// The one place that knows every area. Built-in ids do not depend on this
// order (groups get their ids in the fixed group order), but hooks filled
// by a higher area must be filled after the lower area's defaults.
#include "engine/all/EngineRegister.h"

#include "engine/audio/AudioRegister.h"
#include "engine/data/DataRegister.h"
#include "engine/data/gif/GifWriter.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/object/ObjectRegister.h"
#include "engine/platform/PlatformRegister.h"
#include "engine/room/RoomRegister.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/RunRegister.h"
#include "engine/script/ScriptRegister.h"
#include "engine/sprite/SpriteRegister.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/ValueRegister.h"

namespace {

// What the areas above run keep for the whole game, released top down:
// textures before the device they live on.
void ShutdownAreas() {
  Gif_FreeAll();
  Font_Shutdown();
  Font_FreeBuiltin();
  Textures_FreeAll();
  GR_D3D_Finish();
}

}  // namespace

void Engine_Register() {
  Platform_Register();
  Value_Register();
  Script_Register();
  Data_Register();
  Object_Register();
  Run_Register();
  Room_Register();
  Graphics_Register();
  Sprite_Register();
  Audio_Register();
  Run_Hooks.shutdownAreas = &ShutdownAreas;
}
