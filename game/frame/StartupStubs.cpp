// Stand-ins for the first-setup and disclaimer objects until their own
// events are written: room 0 moves on to the disclaimer room, which does
// nothing yet. They only give the data file and the start-up flow something
// to run; the owners of these objects replace the events here.
// Invariant: no state of the game is set here, so nothing can come to rely on it.
#include "engine/script/authoring/ScriptAuthoring.h"

QXL_BUILTIN(room_goto);

// Stub: the first setup waits for nothing and goes to the disclaimer room.
QXL_EVENT(obj_first_setup, Step, 0) { f.Call(fn_room_goto, {CValue(6)}); }

// Stub: the disclaimer shows nothing yet.
QXL_EVENT(obj_disclaimer, Create, 0) {}
