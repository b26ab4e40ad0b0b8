// A player's motion data and the settings with which its cursor follows
// the gyroscope or the mouse.
// Invariant: the gyro screen size changes only when the gyroscope is
// switched on (and once at construction); the mixed-mode motion record is
// one struct for every player, rewritten by each call in that mode.
#include "engine/value/Variable.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputTickNames.h"

QXL_BUILTIN(display_get_width);
QXL_BUILTIN(display_get_height);

namespace {

QXL_VAR(_mixed);

constexpr const char* kMotionMembers[] = {"acceleration_x",     "acceleration_y",     "acceleration_z",
                                          "angular_velocity_x", "angular_velocity_y", "angular_velocity_z"};

// Element `index` of a built-in variable (raises as the engine's read does).
CValue BuiltinVariableAt(CScriptFrame& f, const char* name, int32_t index) {
  const int32_t id = BuiltinVariable_Find(name);
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  if (id < 0 || !BuiltinVariable_Get(Script_Instance(f.self), id, index, &out)) RValue_InitUndefined(&out);
  return CValue::Adopt(out);
}

// The gamepad's motion data: its motion record's tick, or undefined when the
// slot holds no gamepad or the gamepad has no motion record.
CValue PadMotion(CScriptFrame& f, const CValue& pad) {
  if (!InputLib_IsStruct(pad)) return CValue();
  const CValue motion = InputLib_Member(f, pad, "__motion");
  if (!InputLib_IsStruct(motion)) return CValue();
  return InputLib_CallMethod(f, motion, var___tick);
}

// The sum of every gamepad's motion, in the one record all players share.
CValue MixedMotion(CScriptFrame& f, const CValue& state) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_player__motion_data_get);
  if (statics == nullptr) return CValue();
  if (InputLib_Unset(Var(statics, var__mixed).Get())) Var(statics, var__mixed) = CValue::NewStruct();
  const CValue mixed = Var(statics, var__mixed).Get();
  for (const char* member : kMotionMembers) InputLib_SetMember(f, mixed, member, 0);
  const CValue names = f.Call(fn_variable_struct_get_names, {mixed});
  const int32_t nameCount = names.Length();
  const CValue pads = Var(state, var___gamepads).Get();
  const int32_t padCount = pads.Length();
  bool found = false;
  for (int32_t slot = 0; slot < padCount; ++slot) {
    const CValue pad = pads[slot];
    if (!InputLib_IsStruct(pad)) continue;
    found = true;
    const CValue data = PadMotion(f, pad);
    if (!InputLib_IsStruct(data)) continue;
    for (int32_t i = 0; i < nameCount; ++i) {
      const CValue name = names[i];
      const CValue sum = f.Call(fn_variable_struct_get, {mixed, name}) + f.Call(fn_variable_struct_get, {data, name});
      f.Call(fn_variable_struct_set, {mixed, name, sum});
    }
  }
  // No gamepad: gravity straight down, as a pad lying still would read.
  if (!found) InputLib_SetMember(f, mixed, "acceleration_y", -1);
  return mixed;
}

// Room space: the view's camera size while view 0 is on, else the room's.
void RoomSpaceSize(CScriptFrame& f, CValue* width, CValue* height) {
  bool viewActive = false;
  CTryBlock t;
  try {
    viewActive =
        BuiltinVariableAt(f, "view_enabled", ARRAY_INDEX_NONE).Bool() && BuiltinVariableAt(f, "view_visible", 0).Bool();
  } catch (ZqrQXLException& e) {
    t.Caught(e);
    f.Call(qxl_Script___input_trace, {"Warning! Failed to determine whether a view is active"});
    viewActive = false;
  }
  if (viewActive) {
    const CValue camera = BuiltinVariableAt(f, "view_camera", 0);
    *width = f.Call(fn_camera_get_view_width, {camera});
    *height = f.Call(fn_camera_get_view_height, {camera});
  } else {
    *width = BuiltinVariableAt(f, "room_width", ARRAY_INDEX_NONE);
    *height = BuiltinVariableAt(f, "room_height", ARRAY_INDEX_NONE);
  }
}

}  // namespace

INPUT_PLAYER_METHOD(__motion_data_get) {
  const CValue state = f.Self(var___global).Get();
  const CValue mode = Var(state, var___source_mode).Get();
  const CValue gyroPad = f.Self(var___gyro_gamepad).Get();
  if (mode == INPUT_SOURCE_MODE_MIXED && gyroPad.IsUndefined()) {
    f.Return(MixedMotion(f, state));
    return;
  }
  CValue slot = gyroPad;
  if (mode != INPUT_SOURCE_MODE_MULTIDEVICE || gyroPad.IsUndefined())
    slot = InputLib_CallMethod(f, f.SelfValue(), var___source_get_gamepad);
  f.Return(PadMotion(f, InputLib_ElementAt(Var(state, var___gamepads).Get(), slot)));
}

INPUT_PLAYER_METHOD(__gyro_enabled_set) {
  const CValue on = f.Arg(0);
  if (on.Bool()) {
    CValue width = f.Call(fn_display_get_width);
    CValue height = f.Call(fn_display_get_height);
    const CValue space = Var(f.Self(var___global).Get(), var___pointer_coord_space).Get();
    if (space == 0.0) {
      RoomSpaceSize(f, &width, &height);
    } else if (space == 1.0) {
      width = f.Call(fn_display_get_gui_width);
      height = f.Call(fn_display_get_gui_height);
    } else if (space == 2.0) {
      width = f.Call(fn_window_get_width);
      height = f.Call(fn_window_get_height);
    }
    f.Self(var___gyro_screen_width) = width;
    f.Self(var___gyro_screen_height) = height;
  }
  f.Self(var___gyro_enabled) = on;
}

INPUT_PLAYER_METHOD(__mouse_enabled_set) { f.Self(var___mouse_enabled) = f.Arg(0); }
