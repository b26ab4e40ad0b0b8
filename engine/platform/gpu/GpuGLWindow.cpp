// Where a GL device's context comes from: an SDL2 window chosen by the window
// layer (players) or an EGL surfaceless display (headless pixel tests). The
// EGL display is opened once per process and kept; each device owns one
// context and destroys it with itself. Presenting draws the chain buffer
// into the window's back buffer upside down, since a window stores its
// bottom row first and every texture here stores its top row first.
#include <atomic>
#include <cstdint>
#include <cstring>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "engine/platform/gpu/GpuGLImpl.h"

#ifdef ENGINE_HAVE_SDL2
#include <SDL.h>
#endif

namespace {

void* g_window = nullptr;

// The serial of the context this thread last made current through a device
// (0: none). Asking GL which context is current costs more than most calls a
// device makes, and no code but these contexts changes it; a context that
// goes or is being made clears it, since creating one may change what is
// current. Serials are never reused, so a new context at a dead one's
// address is never taken for current.
thread_local uint64_t t_current = 0;
std::atomic<uint64_t> g_nextSerial{1};

class CGLSurfacelessContext final : public CGpuGLDevice::Context {
 public:
  CGLSurfacelessContext(EGLDisplay display, EGLContext context) : m_display(display), m_context(context) {}
  ~CGLSurfacelessContext() override {
    if (t_current == m_serial) t_current = 0;
    if (eglGetCurrentContext() == m_context) eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_display, m_context);
  }
  bool MakeCurrent() override {
    if (t_current == m_serial) return true;
    if (eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) != EGL_TRUE) return false;
    t_current = m_serial;
    return true;
  }
  void Swap() override { glFlush(); }
  bool HasWindow() const override { return false; }
  bool SetFullscreen(bool) override { return true; }

 private:
  EGLDisplay m_display;
  EGLContext m_context;
  const uint64_t m_serial = g_nextSerial++;
};

EGLDisplay SurfacelessDisplay(std::string* why) {
  static EGLDisplay display = EGL_NO_DISPLAY;
  static bool tried = false;
  static std::string failure;
  if (!tried) {
    tried = true;
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (extensions == nullptr || std::strstr(extensions, "EGL_MESA_platform_surfaceless") == nullptr ||
        getDisplay == nullptr) {
      failure = "EGL has no surfaceless platform (Mesa's EGL is needed)";
    } else {
      display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      EGLint major = 0, minor = 0;
      if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
        failure = "the EGL surfaceless display does not initialise";
        display = EGL_NO_DISPLAY;
      }
    }
  }
  if (display == EGL_NO_DISPLAY && why != nullptr) *why = failure;
  return display;
}

std::unique_ptr<CGpuGLDevice::Context> MakeSurfaceless(std::string* why) {
  EGLDisplay display = SurfacelessDisplay(why);
  if (display == EGL_NO_DISPLAY) return nullptr;
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
    *why = "EGL cannot bind the desktop OpenGL API";
    return nullptr;
  }
  const EGLint attributes[] = {
      EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    *why = "EGL gives no OpenGL 3.3 core context";
    return nullptr;
  }
  auto out = std::make_unique<CGLSurfacelessContext>(display, context);
  if (!out->MakeCurrent()) {
    *why = "the EGL context cannot be made current";
    return nullptr;
  }
  return out;
}

#ifdef ENGINE_HAVE_SDL2
class CGLWindowContext final : public CGpuGLDevice::Context {
 public:
  CGLWindowContext(SDL_Window* window, SDL_GLContext context) : m_window(window), m_context(context) {}
  ~CGLWindowContext() override {
    t_current = 0;  // the next line leaves no context current
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(m_context);
  }
  bool MakeCurrent() override {
    if (t_current == m_serial) return true;
    if (SDL_GL_MakeCurrent(m_window, m_context) != 0) return false;
    t_current = m_serial;
    return true;
  }
  void Swap() override { SDL_GL_SwapWindow(m_window); }
  bool HasWindow() const override { return true; }
  bool SetFullscreen(bool fullscreen) override {
    return SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
  }

 private:
  SDL_Window* m_window;
  SDL_GLContext m_context;
  const uint64_t m_serial = g_nextSerial++;
};

std::unique_ptr<CGpuGLDevice::Context> MakeWindowContext(SDL_Window* window, std::string* why) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  t_current = 0;  // a new SDL context is made current on creation
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    *why = std::string("SDL gives no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  auto out = std::make_unique<CGLWindowContext>(window, context);
  if (!out->MakeCurrent()) {
    *why = std::string("the SDL context cannot be made current: ") + SDL_GetError();
    return nullptr;
  }
  return out;
}
#endif

}  // namespace

void GpuGL_UseWindow(void* sdlWindow) { g_window = sdlWindow; }

std::unique_ptr<CGpuGLDevice::Context> GpuGL_MakeContext(std::string* why) {
  if (g_window != nullptr) {
#ifdef ENGINE_HAVE_SDL2
    return MakeWindowContext(static_cast<SDL_Window*>(g_window), why);
#else
    *why = "this build has no SDL2 window support";
    return nullptr;
#endif
  }
  return MakeSurfaceless(why);
}

void GpuGL_PresentToWindow(GLuint readFbo, uint32_t width, uint32_t height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  const auto w = static_cast<GLint>(width), h = static_cast<GLint>(height);
  glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}
