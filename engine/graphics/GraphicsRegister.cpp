// Graphics_Register: fills the start-up steps of the game-data loader that
// belong to graphics (device start-up and the base render-state snapshot)
// and routes failure reports to the runner's message box. The rest of the
// graphics hook table is filled by the areas that own its services.
#include "engine/graphics/GraphicsRegister.h"

#include "engine/graphics/Display.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/RenderState.h"
#include "engine/platform/Console.h"
#include "engine/run/RunRegister.h"
#include "engine/run/RunServices.h"
#include "engine/script/DataFile.h"

namespace {

bool GraphicsInit(int32_t width, int32_t height, uint32_t flags) {
  if (GR_D3D_Init(GR_Display().window, width, height, flags)) return true;
  // Nothing can be drawn without a device; the start sequence stops on false.
  Platform_ConsoleWrite(PlatformConsole::Error, "Failed to create a graphics device: the game cannot start.\n");
  return false;
}

void PushRenderStates() { GR_RenderStates().PushStates(); }

void ShowBox(const char* text) { ShowMessageBox(text); }

}  // namespace

void Graphics_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Run_Register();
  if (GR_Hooks.messageBox == nullptr) GR_Hooks.messageBox = ShowBox;
  GameData_Hooks.graphicsInit = GraphicsInit;
  GameData_Hooks.pushRenderStates = PushRenderStates;
  GR_Textures_InstallHooks();
}
