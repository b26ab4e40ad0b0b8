// The probe runner: the runner with the probe game's compiled scripts linked
// in, built on the whole engine as the runner is. "--write-probe <file>
// [variant]" writes the probe game's data file; anything else runs like the
// runner (ENGINE_FRAMES=N ends after N frames). PROBE_CLOCK=virtual runs
// any backend on the virtual clock, which moves only when the engine sleeps,
// so a test reads the pacing the engine itself asked for.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/runner/probe/ProbeGame.h"
#include "engine/all/EngineRegister.h"
#include "engine/all/HookAudit.h"
#include "engine/platform/Clock.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/Runner.h"

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--write-probe") == 0) {
    if (ProbeGame_Write(argv[2], argc >= 4 ? argv[3] : "")) return 0;
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  static CVirtualClock virtualClock;
  if (const char* clock = std::getenv("PROBE_CLOCK"); clock != nullptr && std::strcmp(clock, "virtual") == 0)
    Platform_InstallClock(&virtualClock);
  Engine_Register();
  if (!Engine_CheckHooks()) return 1;
  if (const char* frames = std::getenv("ENGINE_FRAMES")) {
    const long long n = std::strtoll(frames, nullptr, 10);
    Frame_QuitAfter = n > 0 ? uint64_t(n) : 0;
  }
  return Runner_Main(argc, argv);
}
