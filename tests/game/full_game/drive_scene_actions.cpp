// The acting run (see drive_scene_actions.h): one chained end-of-step hook.
#include "tests/game/full_game/drive_scene_actions.h"

#include "engine/run/FrameLoop.h"
#include "tests/support/builtin_call.h"

namespace drive_scene_actions {

// These three stand in for captures, since the hook is a plain function pointer; they serve one
// acting run at a time.
const SceneActions* g_actions = nullptr;
void (*g_endFrame)(bool) = nullptr;
int g_steps = 0;

void ActingEndFrame(bool present) {
  g_endFrame(present);
  // Counting up before the lookup makes the first step 1, so an action keyed 1280 runs on the
  // 1280th call.
  const auto found = g_actions->find(++g_steps);
  if (found != g_actions->end()) found->second();
}

}  // namespace drive_scene_actions

ScenarioResult DriveScene_RunActing(const std::string& path, const SceneActions& actions,
                                    const std::map<std::string, std::string>& saveFiles) {
  using namespace drive_scene_actions;
  // The harness chains the end-of-step hook it finds, so the actions run
  // after each step's own end and before that step's dump.
  g_actions = &actions;
  // Saved before the hook is replaced; the other way round, ActingEndFrame would call itself
  // without end.
  g_endFrame = Run_Hooks.endFrame;
  g_steps = 0;
  Run_Hooks.endFrame = &ActingEndFrame;
  ScenarioResult r = Scenario_Run(path, saveFiles);
  Run_Hooks.endFrame = g_endFrame;
  g_actions = nullptr;
  return r;
}

CValue DriveScene_Asset(const char* name) { return CallBuiltin("asset_get_index", {CValue(name)}); }

CValue DriveScene_RunScript(const char* name, std::vector<CValue> args) {
  // script_execute takes the script's index first and passes the rest on as its arguments.
  args.insert(args.begin(), DriveScene_Asset(name));
  return CallBuiltin("script_execute", std::move(args));
}

void DriveScene_ShiftClock(int hours, int night) {
  DriveScene_RunScript("scr_inc_time", {CValue(0), CValue(hours), CValue(0)});
  const CValue record = CallBuiltin("instance_find", {DriveScene_Asset("obj_stats_controller"), CValue(0)});
  CallBuiltin("variable_instance_set", {record, CValue("night_intensity"), CValue(night)});
}

std::string DriveScene_DumpAt(const std::string& json, int step) {
  // The comma ends the number, so step 126 doesn't match the dump of step 1260.
  const size_t at = json.find("\"frame\": " + std::to_string(step) + ",");
  if (at == std::string::npos) return std::string();
  // After the last dump the second find gives npos; the length is then still huge, and substr
  // stops at the end of the text.
  return json.substr(at, json.find("\"frame\": ", at + 1) - at);
}
