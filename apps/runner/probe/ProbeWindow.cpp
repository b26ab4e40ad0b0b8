// What the probe runner sees of the desktop window: every SDL buffer swap
// passes through here (the program's own definition wins over the shared
// library's at link time), is counted, and at the steps the game saves its
// screen the window's pixels are read back from the default framebuffer's
// front buffer, after the swap, into "window_frame_<step>.png".
// Invariant: the GL state the device relies on (read framebuffer, read
// buffer, pack buffer and alignment) is the same after a read-back as before.
#include "apps/runner/probe/ProbeGame.h"

#ifdef PROBE_HAVE_SDL2
#include <SDL.h>
#include <dlfcn.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/sprite/PNGWriter.h"

namespace {

int64_t g_swaps = 0;
int32_t g_savedStep = 0;

void SaveFrontBuffer(SDL_Window* window, int32_t step) {
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  if (width <= 0 || height <= 0) return;
  GLint readFbo = 0, packBuffer = 0, alignment = 4;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_FRONT);
  std::vector<uint8_t> rows(size_t(width) * size_t(height) * 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFbo));
  // The window keeps its bottom row first; the image file its top row.
  const size_t stride = size_t(width) * 4;
  std::vector<uint8_t> image(rows.size());
  for (int y = 0; y < height; ++y)
    std::copy_n(rows.data() + size_t(height - 1 - y) * stride, stride, image.data() + size_t(y) * stride);
  for (size_t i = 3; i < image.size(); i += 4) image[i] = 255;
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
    SaveFrontBuffer(window, step);
  }
}

int64_t ProbeWindow_Swaps() { return g_swaps; }

#else

int64_t ProbeWindow_Swaps() { return 0; }

#endif
