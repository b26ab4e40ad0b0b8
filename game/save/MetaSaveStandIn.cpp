// Stand-in for the meta-save controller until the save issue writes it: it
// reports the cross-run progress as read at once, so the first setup moves
// on. The owner of the object replaces this event with the real reading.
// Invariant: no progress is read or invented here; only load_done is set.
#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"

// Stub: nothing to read yet.
QXL_EVENT(obj_meta_save_controller, Create, 0) { f.Self(var_load_done) = CValue(true); }
