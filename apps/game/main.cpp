// The game executable: the runner's entry with the game and both script
// libraries registered first. It runs data.win beside it (or -game <file>),
// which the data-file builder writes from the manifest and this program's
// compiled functions. ENGINE_LIST_PLACEHOLDERS lists the built-ins and the
// game scripts whose bodies are not built yet; ENGINE_FRAMES=N ends the run
// after the N-th frame that ran a step.
#include <cstdio>
#include <cstdlib>

#include "engine/platform/Backend.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/Runner.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "game/GameRegister.h"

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
  std::printf("game scripts: %d not available in this build\n", Game_ListPlaceholders(nullptr, nullptr));
  Game_ListPlaceholders([](void*, const char* name) { std::printf("       %s\n", name); }, nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("game (backend: %s)\n", Platform_BackendName(Platform_Backend()));
  std::fflush(stdout);
  Game_Register();
  if (EnvOn("ENGINE_LIST_PLACEHOLDERS")) return ListPlaceholders();
  if (const char* frames = std::getenv("ENGINE_FRAMES")) {
    const long long n = std::strtoll(frames, nullptr, 10);
    Frame_QuitAfter = n > 0 ? uint64_t(n) : 0;
  }
  return Runner_Main(argc, argv);
}
