// The probe of tests/game/destination/dest.toml (see dest_world.h).
#include "tests/game/destination/dest_world.h"

#include "game/frame/FrameNames.h"
#include "tests/game/ScenarioHarness.h"

namespace dest_world {

// Non-null only while DestWorld_Run is inside Scenario_Run, since the probe's Create event has no
// parameter for the test's world. It borrows the caller's object.
DestWorld* g_world = nullptr;
inline CFunctionBinding dwf_game_end{"game_end"};

}  // namespace dest_world

QXL_EVENT(obj_dest_probe, Create, 0) {
  DestWorld* w = dest_world::g_world;
  if (w != nullptr && w->create) w->create(f);
}

QXL_EVENT(obj_dest_probe, Step, 0) { f.Call(dest_world::dwf_game_end); }

std::string DestWorld_Run(DestWorld& world) {
  dest_world::g_world = &world;
  const ScenarioResult r = Scenario_Run("tests/game/destination/dest_world.scenario");
  dest_world::g_world = nullptr;
  // Copied before the result checks, so a failed run also leaves its output with the caller.
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}
