// Which platform backend this process runs on. Chosen once from the
// ENGINE_BACKEND environment variable, never from the command line, because
// every command-line token is also a script parameter.
#pragma once

enum class PlatformBackend { Headless, Desktop };

// The backend named by ENGINE_BACKEND ("headless" or "desktop"); without it,
// desktop when a display is present, headless otherwise.
PlatformBackend Platform_Backend();
const char* Platform_BackendName(PlatformBackend backend);

// Whether someone can see and answer a window: the desktop backend with a
// display named in the environment. The headless backend never has one.
bool Platform_HasDisplay();

// Parses a backend name; returns false for anything else.
bool Platform_ParseBackend(const char* name, PlatformBackend* out);
