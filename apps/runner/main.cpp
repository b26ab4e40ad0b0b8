// The runner executable. Until start-up exists it only reports what it is and
// which platform backend it would use.
#include <cstdio>

#include "engine/platform/Backend.h"

int main() {
  std::printf("runner %s (backend: %s)\n", ENGINE_VERSION, Platform_BackendName(Platform_Backend()));
  return 0;
}
