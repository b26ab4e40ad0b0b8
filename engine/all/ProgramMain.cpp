// Environment switches are read here and not from the command line, because
// every command-line token is also a script parameter.
#include "engine/all/ProgramMain.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/all/HookAudit.h"
#include "engine/platform/Backend.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/Runner.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"

namespace {

// Takes a program from its banner to the runner's start sequence, with environment switches that
// can change the path. Registration comes before the hook check, which looks at what it filled.
// EnvOn takes a variable as on when it is set, not empty and does not begin with 0, so "yes" is on
// and "01" is off.
bool EnvOn(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' && *value != '0';
}

// Both registrations come before the counts are read, so that the totals include them.
int ListPlaceholders() {
  BuiltinGroup_RegisterCamera();
  InitQXLFunctions();
  std::printf("built-ins: %d registered, %d not available in this build\n", BuiltinFunction_Count(),
              BuiltinFunction_PlaceholderCount());
  BuiltinFunction_ListPlaceholders([](void*, int32_t index, const char* name) { std::printf("%6d %s\n", index, name); },
                                   nullptr);
  std::printf("scripts: %d not available in this build\n", ScriptPlaceholders_List(nullptr, nullptr));
  ScriptPlaceholders_List([](void*, const char* name) { std::printf("       %s\n", name); }, nullptr);
  return 0;
}

}  // namespace

int Engine_ProgramMain(int argc, char** argv, const char* banner, void (*registerAll)()) {
  std::printf("%s (backend: %s)\n", banner, Platform_BackendName(Platform_Backend()));
  // Flushed so that the banner is out even if registration ends the process.
  std::fflush(stdout);
  registerAll();
  // Validation builds refuse to run with a hook entry nothing filled.
  if (!Engine_CheckHooks()) return 1;
  if (EnvOn("ENGINE_LIST_PLACEHOLDERS")) return ListPlaceholders();
  if (const char* frames = std::getenv("ENGINE_FRAMES")) {
    const long long n = std::strtoll(frames, nullptr, 10);
    // "120" gives 120, while "abc" and "-5" give 0.
    Frame_QuitAfter = n > 0 ? uint64_t(n) : 0;
  }
  return Runner_Main(argc, argv);
}
