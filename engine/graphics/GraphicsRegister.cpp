// Graphics_Register: fills the start-up steps of the game-data loader that
// belong to graphics (device start-up and the base render-state snapshot).
// The graphics hook table itself is filled by the areas that own its services.
#include "engine/graphics/GraphicsRegister.h"

#include "engine/graphics/Display.h"
#include "engine/graphics/RenderState.h"
#include "engine/platform/Console.h"
#include "engine/script/DataFile.h"
#include "engine/script/ScriptRegister.h"

namespace {

bool GraphicsInit(int32_t width, int32_t height, uint32_t flags) {
  if (GR_D3D_Init(GR_Display().window, width, height, flags)) return true;
  // Nothing can be drawn without a device; the start sequence stops on false.
  Platform_ConsoleWrite(PlatformConsole::Error, "Failed to create a graphics device: the game cannot start.\n");
  return false;
}

void PushRenderStates() { GR_RenderStates().PushStates(); }

}  // namespace

void Graphics_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Script_Register();
  GameData_Hooks.graphicsInit = GraphicsInit;
  GameData_Hooks.pushRenderStates = PushRenderStates;
}
