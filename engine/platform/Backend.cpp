// Backend choice: read once, cached; an unknown name falls back to the
// automatic choice with a warning rather than failing start-up.
#include "engine/platform/Backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reduces the environment to one backend choice, which Platform_Backend makes on its first call
// and returns from then on. Platform_HasDisplay combines that fixed choice with a fresh look at
// the display variables.
bool Platform_ParseBackend(const char* name, PlatformBackend* out) {
  if (name == nullptr) return false;
  if (std::strcmp(name, "headless") == 0) { *out = PlatformBackend::Headless; return true; }
  if (std::strcmp(name, "desktop") == 0) { *out = PlatformBackend::Desktop; return true; }
  return false;
}

static bool DisplayNamed() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as unset.
  return (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
}

static PlatformBackend ChooseBackend() {
  const char* env = std::getenv("ENGINE_BACKEND");
  // Left uninitialised because the parser writes it whenever it returns true, and it is read only
  // then.
  PlatformBackend backend;
  if (env != nullptr && *env != '\0') {
    if (Platform_ParseBackend(env, &backend)) return backend;
    std::fprintf(stderr, "Warning: unknown ENGINE_BACKEND \"%s\", choosing automatically\n", env);
  }
  return DisplayNamed() ? PlatformBackend::Desktop : PlatformBackend::Headless;
}

// ENGINE_BACKEND can select the desktop with no display named, so the backend alone does not
// settle this.
bool Platform_HasDisplay() { return Platform_Backend() == PlatformBackend::Desktop && DisplayNamed(); }

PlatformBackend Platform_Backend() {
  // The language runs this initialiser once, even when several threads make the first call
  // together.
  static const PlatformBackend backend = ChooseBackend();
  return backend;
}

const char* Platform_BackendName(PlatformBackend backend) {
  return backend == PlatformBackend::Headless ? "headless" : "desktop";
}
