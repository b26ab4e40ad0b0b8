// The splash texture owns a memory-manager copy of the PNG bytes (the texture
// frees it with itself); a failed decode frees it here, so nothing leaks.
#include "engine/sprite/SplashTexture.h"

#include <cstring>

#include "engine/graphics/View.h"
#include "engine/run/Window.h"
#include "engine/sprite/TexturePageDraw.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/MemoryManager.h"

// Carries the start-up image from PNG bytes to the screen. Creation hands back a texture id and
// the pixel size, drawing takes that id with a target rectangle, and freeing unloads it. The id is
// the only link between the three steps, so the caller keeps it from one to the next.
int32_t Splash_CreateTexture(const std::string& png, int32_t* width, int32_t* height) {
  // The length is passed on as 32 bits, so a longer string is refused here instead of being cut
  // short by the cast.
  if (png.empty() || png.size() > UINT32_MAX) return -1;
  auto* copy = static_cast<uint8_t*>(MemoryManager_AllocateNoClear(png.size()));
  if (copy == nullptr) return -1;
  std::memcpy(copy, png.data(), png.size());
  const int32_t id = Texture_CreateFromImageData(copy, uint32_t(png.size()));
  if (id < 0) {
    MemoryManager_Free(copy);
    return -1;
  }
  const TextureEntry* entry = Texture_GetEntry(id);
  *width = entry != nullptr ? entry->width : 0;
  *height = entry != nullptr ? entry->height : 0;
  return id;
}

void Splash_DrawTexture(int32_t texture, float x, float y, float width, float height, int32_t windowWidth,
                        int32_t windowHeight) {
  const TextureEntry* entry = Texture_GetEntry(texture);
  // Both sizes are divisors in the scale below.
  if (entry == nullptr || entry->width <= 0 || entry->height <= 0) return;
  GR_SetView(0.0f, 0.0f, float(windowWidth), float(windowHeight), 0.0f);
  // The target size becomes a scale: a 640-wide texture drawn 320 wide gets 0.5.
  GR_Texture_DrawExt(texture, 0.0f, 0.0f, x, y, width / float(entry->width), height / float(entry->height), 0.0f,
                     0xFFFFFF, 1.0f);
}

void Splash_FreeTexture(int32_t texture) { Texture_Unload(texture); }

void Splash_InstallHooks() {
  WindowProc_Hooks.splashCreateTexture = &Splash_CreateTexture;
  WindowProc_Hooks.splashDraw = &Splash_DrawTexture;
  WindowProc_Hooks.splashFreeTexture = &Splash_FreeTexture;
}
