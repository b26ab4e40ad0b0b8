// Message boxes and the display's refresh rate. The desktop forms use SDL2
// when the build has it (ENGINE_HAVE_SDL2); without it, and always under the
// headless backend, the box goes to the debug stream and the rate is unknown.
#include "engine/platform/MessageBox.h"

#include "engine/platform/Backend.h"
#include "engine/platform/Console.h"

#ifdef ENGINE_HAVE_SDL2
#include <SDL.h>
#endif

int Platform_MessageBox(const char* caption, const char* text) {
  const char* shownCaption = caption != nullptr ? caption : "";
  const char* shownText = text != nullptr ? text : "";
#ifdef ENGINE_HAVE_SDL2
  if (Platform_Backend() == PlatformBackend::Desktop &&
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, shownCaption, shownText, nullptr) == 0) {
    return kMessageBoxOk;
  }
#endif
  Platform_ConsolePrintf(PlatformConsole::Debug, "%s: %s\n", shownCaption, shownText);
  return kMessageBoxOk;
}

double Platform_DisplayFrequency() {
#ifdef ENGINE_HAVE_SDL2
  if (Platform_Backend() != PlatformBackend::Desktop) return 0.0;
  // The video subsystem may not be up yet (the window comes later); it is
  // started for the question and left as it was found.
  const bool wasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!wasUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0.0;
  SDL_DisplayMode mode;
  const double rate = SDL_GetCurrentDisplayMode(0, &mode) == 0 ? static_cast<double>(mode.refresh_rate) : 0.0;
  if (!wasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return rate;
#else
  return 0.0;
#endif
}
