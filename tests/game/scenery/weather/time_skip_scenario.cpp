// The scenario object of the time skip's test game: with no test world set
// (a golden scenario run), it takes the run to the game room, parks the car
// at a destination and starts a walk for gas there, so that the dumps show
// the skip's phases, the fast clock and the walk's outcome on the real record.
#include "engine/room/Room.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/scenery/weather/TimeSkipScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "tests/game/stats/stats_world.h"

namespace time_skip_scenario {

QXL_VAR(time_skip_scenario_started);
QXL_VAR(world_tent);

QXL_EVENT(obj_time_skip_scenario, Step, 0) {
  if (g_statsWorld != nullptr || stats_kit::Flag(Global(var_time_skip_scenario_started))) return;
  if (Room_CurrentIndex() != stats_kit::kGameRoom) {
    f.Call(fn_room_goto, {CValue(stats_kit::kGameRoom)});
    return;
  }
  Global(var_time_skip_scenario_started) = CValue(true);
  const CValue road = stats_kit::Obj(f, "obj_road_controller");
  f.Of(road, var_mode) = CValue("destination");
  f.Of(road, var_road_env) = CValue("forest");
  f.Of(road, var_world_tent) = CValue(stats_kit::kNoone);
  f.Call(qxl_Script_scr_pass_time, {CValue(0), CValue(1), CValue(0), CValue("walk_gas")});
}

}  // namespace time_skip_scenario
