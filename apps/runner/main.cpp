// The runner executable. Until start-up exists it reports what it is, which
// platform backend it would use, and how much of the built-in table is still
// made of placeholders (listed one per line when ENGINE_LIST_PLACEHOLDERS is
// set: an environment variable, because every command-line token is also a
// script parameter).
#include <cstdio>
#include <cstdlib>

#include "engine/all/EngineRegister.h"
#include "engine/platform/Backend.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"

int main() {
  std::printf("runner %s (backend: %s)\n", ENGINE_VERSION, Platform_BackendName(Platform_Backend()));

  Engine_Register();
  {
    // The group names go to the debug console as each group registers.
    CConsoleCapture quiet(PlatformConsole::Debug);
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
  }
  std::printf("built-ins: %d registered, %d not available in this build\n", BuiltinFunction_Count(),
              BuiltinFunction_PlaceholderCount());
  const char* list = std::getenv("ENGINE_LIST_PLACEHOLDERS");
  if (list != nullptr && *list != '\0' && *list != '0') {
    BuiltinFunction_ListPlaceholders([](void*, int32_t index, const char* name) { std::printf("%6d %s\n", index, name); },
                                     nullptr);
  }
  return 0;
}
