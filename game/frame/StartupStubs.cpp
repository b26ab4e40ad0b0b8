// Stand-in for the disclaimer object until its own events are written: the
// disclaimer room does nothing yet. It only gives the data file and the
// start-up flow something to run; the owner of the object replaces it here.
// Invariant: no state of the game is set here, so nothing can come to rely on it.
#include "engine/script/authoring/ScriptAuthoring.h"

// Stub: the disclaimer shows nothing yet.
QXL_EVENT(obj_disclaimer, Create, 0) {}
