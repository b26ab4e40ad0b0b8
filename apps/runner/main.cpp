// The runner executable: main stands in for the system's GUI entry and hands
// argv, token by token, to the start sequence. ENGINE_LIST_PLACEHOLDERS (an
// environment variable, because every command-line token is also a script
// parameter) instead lists the built-ins whose bodies are not built yet.
// ENGINE_FRAMES=N ends the run after the N-th frame that ran a step.
#include <cstdio>
#include <cstdlib>

#include "engine/all/EngineRegister.h"
#include "engine/all/HookAudit.h"
#include "engine/platform/Backend.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/Runner.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"

namespace {

bool EnvOn(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' && *value != '0';
}

int ListPlaceholders() {
  BuiltinGroup_RegisterCamera();
  InitQXLFunctions();
  std::printf("built-ins: %d registered, %d not available in this build\n", BuiltinFunction_Count(),
              BuiltinFunction_PlaceholderCount());
  BuiltinFunction_ListPlaceholders([](void*, int32_t index, const char* name) { std::printf("%6d %s\n", index, name); },
                                   nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("runner %s (backend: %s)\n", ENGINE_VERSION, Platform_BackendName(Platform_Backend()));
  std::fflush(stdout);
  Engine_Register();
  if (!Engine_CheckHooks()) return 1;
  if (EnvOn("ENGINE_LIST_PLACEHOLDERS")) return ListPlaceholders();
  if (const char* frames = std::getenv("ENGINE_FRAMES")) {
    const long long n = std::strtoll(frames, nullptr, 10);
    Frame_QuitAfter = n > 0 ? uint64_t(n) : 0;
  }
  return Runner_Main(argc, argv);
}
