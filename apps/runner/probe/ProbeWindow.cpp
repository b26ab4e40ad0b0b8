// What the probe runner sees of the desktop window: every SDL buffer swap
// passes through here (the program's own definition wins over the shared
// library's at link time), is counted, and at the steps the game saves its
// screen the window's pixels, as the X server shows them after the swap,
// are written to "window_frame_<step>.png" in the save area.
// Invariant: a read-back touches no GL state, so the device's own view of
// its bindings stays true.
#include "apps/runner/probe/ProbeGame.h"

#ifdef PROBE_HAVE_SDL2
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <string>
#include <vector>

#include "engine/sprite/PNGWriter.h"

namespace {

int64_t g_swaps = 0;
int32_t g_savedStep = 0;

// What the X server shows in the window once the swap has presented.
void SaveWindowPixels(SDL_Window* window, int32_t step) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  if (width <= 0 || height <= 0) return;
  XSync(info.info.x11.display, False);
  // A window the server cannot read (not mapped yet) gives no file rather
  // than Xlib's default handler ending the run.
  const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XImage* shown = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, unsigned(width), unsigned(height),
                            AllPlanes, ZPixmap);
  XSync(info.info.x11.display, False);
  XSetErrorHandler(previous);
  if (shown == nullptr) return;
  std::vector<uint8_t> image(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(shown, x, y);
      uint8_t* out = image.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
      out[0] = uint8_t(p >> 16);
      out[1] = uint8_t(p >> 8);
      out[2] = uint8_t(p);
      out[3] = 255;
    }
  }
  XDestroyImage(shown);
  write_png_file(("window_frame_" + std::to_string(step) + ".png").c_str(), image.data(), width, height);
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
  using SwapFn = void (*)(SDL_Window*);
  static const auto real = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  if (real != nullptr) real(window);
  ++g_swaps;
  const int32_t step = ProbeGame_Step();
  if (ProbeGame_SavesAt(step) && step != g_savedStep) {
    g_savedStep = step;
    SaveWindowPixels(window, step);
  }
}

int64_t ProbeWindow_Swaps() { return g_swaps; }

#else

int64_t ProbeWindow_Swaps() { return 0; }

#endif
