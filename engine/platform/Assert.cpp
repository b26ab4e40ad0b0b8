// The one place a failed engine assert ends: the message reaches the error
// console whole before the process aborts.
#include "engine/platform/Assert.h"

#include <cstdlib>

#include "engine/platform/Console.h"

void Assert_Failed(const char* expression, const char* file, int line) {
  Platform_ConsolePrintf(PlatformConsole::Error, "Assertion failed: %s at %s:%d\n", expression, file, line);
  std::abort();
}
