// The room and view built-in variables: the current room's fields, the room
// order, the game clock's frame rate and the eight views.
// Invariants: a view access selects view 0 for any index outside 0..7 (the
// plain access included); with no current room getters yield -1 (0 for
// view_camera) and setters change nothing, except the view change mark,
// which the position, size and angle setters always raise.
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/ScriptError.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/BuiltinVariablesAccessors.h"
#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"

// Connects the script's room and view variables to the running game through the Room_Hooks table,
// which starts out empty. A getter asks the hooks for the current room and wraps the field it
// needs in an RValue. A setter that stores a number into a room or view first converts the script
// value, then looks up the target and writes through the pointer it got. Room pointers are fetched
// afresh on each access and not kept, so a room change between two accesses leaves nothing stale.
// Hooks are tested before they are called, so the accessors also work while none is installed.
RoomHooks Room_Hooks = {};

namespace {

// Clears the fields before calling the hook, so anything the hook leaves unset reads as null or 0.
// Callers therefore test both the return value and the pointer they are about to use.
bool CurrentRoom(RoomFields* fields) {
  *fields = RoomFields{};
  return Room_Hooks.current && Room_Hooks.current(fields);
}

// The unsigned cast folds both range checks into one: -1 becomes 4294967295 and fails the
// comparison, so it selects view 0 just as 8 does, while 7 stays 7.
int32_t ViewIndex(int32_t arrayIndex) {
  return static_cast<uint32_t>(arrayIndex) < uint32_t(ROOM_VIEW_COUNT) ? arrayIndex : 0;
}

// View i of the current room, or null with no room.
RoomViewRecord* ViewOf(int32_t arrayIndex) {
  RoomFields fields;
  // A room that supplies no view array is treated like no room at all. The returned pointer leads
  // into the room's own array, so stores through it take effect at once.
  if (!CurrentRoom(&fields) || !fields.views) return nullptr;
  return &fields.views[ViewIndex(arrayIndex)];
}

void MarkViewChanged() {
  if (Room_Hooks.viewMarkChanged) Room_Hooks.viewMarkChanged();
}

// A null field stands for no room as well as for a room that did not supply the field, and both
// read as -1.
bool RoomInt(RValue* out, int32_t* field) { return BuiltinVar_Real(out, field ? *field : -1); }

int32_t RoomOrderEnd(int32_t (*hook)()) { return hook ? hook() : -1; }

}  // namespace

// ---------------------------------------------------------------------------
// Room

bool GV_room(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Ref(out, BUILTIN_REF_ROOM, Room_Hooks.roomIndex ? Room_Hooks.roomIndex() : -1);
}
bool SV_room(CInstance*, int32_t, RValue* value) {
  const int32_t room = ZqrGI32(value, 0);
  // The setter does no more than pass the request on. Reading the variable afterwards gives
  // whatever the roomIndex hook reports, not the number stored here.
  if (Room_Hooks.requestChange) Room_Hooks.requestChange(room);
  return true;
}
bool GV_room_first(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Ref(out, BUILTIN_REF_ROOM, RoomOrderEnd(Room_Hooks.roomOrderFirst));
}
bool GV_room_last(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Ref(out, BUILTIN_REF_ROOM, RoomOrderEnd(Room_Hooks.roomOrderLast));
}

bool GV_room_width(CInstance*, int32_t, RValue* out) {
  RoomFields f;
  return RoomInt(out, CurrentRoom(&f) ? f.width : nullptr);
}
bool SV_room_width(CInstance*, int32_t, RValue* value) {
  const int32_t width = BuiltinVar_Rounded(value);
  RoomFields f;
  // The value was converted before this test, so a conversion takes place even when there is no
  // room to store it in.
  if (CurrentRoom(&f) && f.width) *f.width = width;
  return true;
}
bool GV_room_height(CInstance*, int32_t, RValue* out) {
  RoomFields f;
  return RoomInt(out, CurrentRoom(&f) ? f.height : nullptr);
}
bool SV_room_height(CInstance*, int32_t, RValue* value) {
  const int32_t height = BuiltinVar_Rounded(value);
  RoomFields f;
  if (CurrentRoom(&f) && f.height) *f.height = height;
  return true;
}

bool GV_room_caption(CInstance*, int32_t, RValue* out) {
  RoomFields f;
  return BuiltinVar_String(out, CurrentRoom(&f) ? f.caption : nullptr);
}
bool SV_room_caption(CInstance*, int32_t, RValue* value) {
  RoomFields f;
  if (!CurrentRoom(&f)) return true;
  // The caption is replaced through a hook instead of through f.caption, which this code uses just
  // for reading. Without a room the hook is not called.
  if (Room_Hooks.setCaption) Room_Hooks.setCaption(RValue_StringText(value));
  return true;
}

// The speed belongs to the game clock and not to the room, so no room is looked up. With no clock
// hook the answer is 30.
bool GV_room_speed(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Real(out, Room_Hooks.gameClockGetFPS ? Room_Hooks.gameClockGetFPS() : 30.0);
}
bool SV_room_speed(CInstance*, int32_t, RValue* value) {
  const double fps = BuiltinVar_Number(value);
  // The check uses the rounded value, but the clock receives the unrounded one: 0.4 rounds to 0
  // and raises an error, while 59.94 is passed on as 59.94. Returning false after the error tells
  // the caller that the store failed.
  if (BuiltinVar_RoundToInt(fps) <= 0) {
    Error_Raise("Trying to set the room speed to a value <= 0.");
    return false;
  }
  if (Room_Hooks.gameClockSetFPS) Room_Hooks.gameClockSetFPS(fps);
  return true;
}

bool GV_room_persistent(CInstance*, int32_t, RValue* out) {
  RoomFields f;
  return RoomInt(out, CurrentRoom(&f) ? f.persistent : nullptr);
}
bool SV_room_persistent(CInstance*, int32_t, RValue* value) {
  const bool on = BuiltinVar_AtLeastOne(value);
  RoomFields f;
  if (CurrentRoom(&f) && f.persistent) *f.persistent = on ? 1 : 0;
  return true;
}

bool GV_transition_kind(CInstance*, int32_t, RValue* out) { return BuiltinVar_Real(out, BuiltinVars.transitionKind); }
// The value given by the script is ignored, and the stored kind becomes 0 whatever was assigned.
bool SV_TransitionKind(CInstance*, int32_t, RValue*) {
  Platform_ConsolePrintf(PlatformConsole::Debug,
                         "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                         "SV_TransitionKind() .\n");
  BuiltinVars.transitionKind = 0;
  return true;
}
bool GV_transition_steps(CInstance*, int32_t, RValue* out) { return BuiltinVar_Real(out, 0.0); }
// Accepts the assignment and drops it, so a script that sets the steps runs on without an error
// and still reads 0.
bool SV_transition_steps(CInstance*, int32_t, RValue*) { return true; }

bool GV_instance_count(CInstance*, int32_t, RValue* out) {
  RoomFields f;
  return BuiltinVar_Real(out, CurrentRoom(&f) ? f.instanceCount : -1);
}
bool GV_instance_id(CInstance*, int32_t arrayIndex, RValue* out) {
  RoomFields f;
  // An index outside the room's instance count answers -4, and so does a missing room.
  if (!CurrentRoom(&f) || arrayIndex < 0 || arrayIndex >= f.instanceCount) return BuiltinVar_Real(out, -4.0);
  CInstance* instance = f.firstInstance;
  // Instances form a linked list, so index n takes n steps from the first one, and a script loop
  // over all indices costs quadratic time. The null test ends the walk if the list is shorter than
  // the count says.
  for (int32_t i = 0; i < arrayIndex && instance; ++i) instance = instance->m_roomNext;
  return BuiltinVar_Real(out, instance ? instance->m_id : -4);
}

bool GV_view_enabled(CInstance*, int32_t, RValue* out) {
  RoomFields f;
  if (!CurrentRoom(&f) || !f.viewsEnabled) return BuiltinVar_Real(out, -1.0);
  return BuiltinVar_Real(out, *f.viewsEnabled);
}
bool SV_view_enabled(CInstance*, int32_t, RValue* value) {
  const bool on = BuiltinVar_AtLeastOne(value);
  RoomFields f;
  if (CurrentRoom(&f) && f.viewsEnabled) *f.viewsEnabled = on ? 1 : 0;
  return true;
}
bool GV_view_current(CInstance*, int32_t, RValue* out) {
  RoomFields f;
  if (!CurrentRoom(&f)) return BuiltinVar_Real(out, -1.0);
  // The current view comes from its own hook, yet a room is still required. With a room but no
  // hook the answer is 0.
  return BuiltinVar_Real(out, Room_Hooks.viewCurrent ? Room_Hooks.viewCurrent() : 0);
}

// ---------------------------------------------------------------------------
// Views

bool GV_view_visible(CInstance*, int32_t i, RValue* out) {
  RoomViewRecord* v = ViewOf(i);
  return BuiltinVar_Real(out, v ? v->visible : -1);
}
bool SV_view_visible(CInstance*, int32_t i, RValue* value) {
  const bool on = BuiltinVar_AtLeastOne(value);
  if (RoomViewRecord* v = ViewOf(i)) v->visible = on ? 1 : 0;
  return true;
}

// A view field; `marked` setters raise the view change mark after the store.
#define VIEW_FLOAT(name, field)                                            \
  bool GV_##name(CInstance*, int32_t i, RValue* out) {                     \
    RoomViewRecord* v = ViewOf(i);                                         \
    return BuiltinVar_Real(out, v ? static_cast<double>(v->field) : -1.0); \
  }                                                                        \
  bool SV_##name(CInstance*, int32_t i, RValue* value) {                   \
    const float f = BuiltinVar_Float(value);                               \
    if (RoomViewRecord* v = ViewOf(i)) v->field = f;                       \
    MarkViewChanged();                                                     \
    return true;                                                           \
  }
// The marked argument is a constant at each use below. A marked setter raises the mark after the
// store, so a hook that looks at the view sees the new value.
#define VIEW_INT(name, field, marked)                    \
  bool GV_##name(CInstance*, int32_t i, RValue* out) {   \
    RoomViewRecord* v = ViewOf(i);                       \
    return BuiltinVar_Real(out, v ? v->field : -1);      \
  }                                                      \
  bool SV_##name(CInstance*, int32_t i, RValue* value) { \
    const int32_t n = BuiltinVar_Rounded(value);         \
    if (RoomViewRecord* v = ViewOf(i)) v->field = n;     \
    if (marked) MarkViewChanged();                       \
    return true;                                         \
  }
// These fields are kept as floats, so a value can come back slightly changed: 0.1 reads back as
// about 0.1000000015.
VIEW_FLOAT(view_xview, xview)
VIEW_FLOAT(view_yview, yview)
VIEW_FLOAT(view_wview, wview)
VIEW_FLOAT(view_hview, hview)
VIEW_FLOAT(view_angle, angle)
VIEW_INT(view_xport, xport, true)
VIEW_INT(view_yport, yport, true)
VIEW_INT(view_wport, wport, true)
VIEW_INT(view_hport, hport, true)
VIEW_INT(view_hborder, hborder, false)
VIEW_INT(view_vborder, vborder, false)
VIEW_INT(view_hspeed, hspeed, false)
VIEW_INT(view_vspeed, vspeed, false)
VIEW_INT(view_object, object, false)
#undef VIEW_FLOAT
#undef VIEW_INT

bool GV_view_surface_id(CInstance*, int32_t i, RValue* out) {
  RoomViewRecord* v = ViewOf(i);
  return BuiltinVar_Ref(out, BUILTIN_REF_SURFACE, v ? v->surfaceId : -1);
}
bool SV_view_surface_id(CInstance*, int32_t i, RValue* value) {
  const int64_t handle = ZqrGRef(value, 0, BUILTIN_REF_SURFACE, nullptr, true, false);
  // Keeps the low 32 bits of the handle. The step through the unsigned type preserves -1, so a
  // handle of -1 is stored as surface -1.
  if (RoomViewRecord* v = ViewOf(i)) v->surfaceId = static_cast<int32_t>(static_cast<uint32_t>(handle));
  return true;
}
bool GV_view_camera(CInstance*, int32_t i, RValue* out) {
  RoomViewRecord* v = ViewOf(i);
  return BuiltinVar_Real(out, v ? v->camera : 0);
}
bool SV_view_camera(CInstance*, int32_t i, RValue* value) {
  const int32_t camera = BuiltinVar_Rounded(value);
  if (RoomViewRecord* v = ViewOf(i)) v->camera = camera;
  return true;
}
