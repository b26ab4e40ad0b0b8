// Stand-ins for the first-setup and disclaimer objects until their own
// events are written: room 0 moves on to the disclaimer room, which does
// nothing yet. They only give the data file and the start-up flow something
// to run; the owners of these objects replace the events here.
// Invariant: no state of the game is set here, so nothing can come to rely on it.
#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/GameRegister.h"

QXL_BUILTIN(room_goto);
QXL_BUILTIN(variable_global_set);

// Stub: no flags of its own yet, only a scenario's overrides.
QXL_EVENT(obj_first_setup, Create, 0) {
  for (const auto& [name, value] : Game_BuildFlagOverrides) {
    f.Call(fn_variable_global_set, {CValue(name.c_str()), CValue(value)});
  }
}

// Stub: the first setup waits for nothing and goes to the disclaimer room.
QXL_EVENT(obj_first_setup, Step, 0) { f.Call(fn_room_goto, {CValue(6)}); }

// Stub: the disclaimer shows nothing yet.
QXL_EVENT(obj_disclaimer, Create, 0) {}
