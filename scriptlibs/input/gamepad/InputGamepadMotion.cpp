// The motion record: one gamepad's accelerometer and gyroscope, read
// through Steam Input at most once per library frame and handed out in the
// one motion data struct every record shares.
// Invariant: a blocked tick (input cleared this frame, or game input not
// allowed) reports the rest values without asking the device and leaves
// the record readable later in the frame; a record whose gamepad has no
// numeric Steam handle always reports the rest values.
#include <limits>

#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/gamepad/InputGamepadMotion.h"

#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

// Turns one gamepad's raw Steam motion reading into scaled acceleration and angular velocity. A
// tick first decides whether this frame's reading can be reused. If not, it clears the record to
// its rest values, asks Steam when input is allowed and the handle is numeric, and stores the
// scaled numbers in the record's own fields. The get-data method then copies those fields into a
// struct held on the statics, so a tick or read of another pad's record overwrites what an earlier
// caller was handed. The public read at the end only resolves a player and passes the request on
// to that player's record.
inline CVariableBinding pad___motion_frame{"__motion_frame"};
inline CVariableBinding pad___motion_data{"__motion_data"};
inline CVariableBinding pad___accel_x{"__accel_x"};
inline CVariableBinding pad___accel_y{"__accel_y"};
inline CVariableBinding pad___accel_z{"__accel_z"};
inline CVariableBinding pad___gyro_x{"__gyro_x"};
inline CVariableBinding pad___gyro_y{"__gyro_y"};
inline CVariableBinding pad___gyro_z{"__gyro_z"};
inline CVariableBinding pad___clear{"__clear"};
inline CVariableBinding pad___get_data{"__get_data"};
QXL_FUNCTION_NAMED(motionfn_is_numeric, "is_numeric");
QXL_FUNCTION_NAMED(motionfn_steam_input_get_motion_data, "steam_input_get_motion_data");

QXL_DECLARE_SCRIPT(__input_class_gamepad_motion__tick);
QXL_DECLARE_SCRIPT(__input_class_gamepad_motion__clear);
QXL_DECLARE_SCRIPT(__input_class_gamepad_motion__get_data);

namespace input_gamepad_motion {

const InputMethodRow kMotionMethods[] = {
    {&pad___tick, &qxl_Script___input_class_gamepad_motion__tick},
    {&pad___clear, &qxl_Script___input_class_gamepad_motion__clear},
    {&pad___get_data, &qxl_Script___input_class_gamepad_motion__get_data},
};

// Steam's raw units per unit of acceleration and per unit of angular velocity.
constexpr double kAccelUnit = 16384;
// A raw rate of 5898.24 comes out as 2.0, and a raw acceleration of 8192 divided by the unit above
// comes out as 0.5.
constexpr double kGyroUnit = 2949.12;

}  // namespace input_gamepad_motion

QXL_CONSTRUCTOR(__input_class_gamepad_motion) {
  namespace m = input_gamepad_motion;
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_gamepad_motion);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var___global).Get())) {
    const CValue state = f.Call(qxl_Script___input_global);
    // Tested a second time because the call for the global state runs script code, which may have
    // filled these statics already; without the test the shared struct would be replaced under
    // records that use it.
    if (InputLib_Unset(Var(statics, var___global).Get())) {
      Var(statics, var___global) = state;
      Var(statics, pad___motion_data) = CValue::NewStruct();
      InputLib_BindMethods(statics, m::kMotionMethods, int32_t(sizeof m::kMotionMethods / sizeof m::kMotionMethods[0]));
    }
  }
  // Minus infinity is below any frame number, so the first unblocked tick cannot be mistaken for a
  // repeat and goes to the device.
  f.Self(pad___motion_frame) = -std::numeric_limits<double>::infinity();
  f.Self(var___index) = f.Arg(0);
  InputLib_CallMethod(f, f.SelfValue(), pad___clear);
}
INPUT_SCRIPT_FILE(__input_class_gamepad_motion) {}

QXL_SCRIPT(__input_class_gamepad_motion__tick) {
  namespace m = input_gamepad_motion;
  const CValue state = f.Self(var___global).Get();
  const bool blocked = Var(state, var___cleared).Bool() || !Var(state, var___game_input_allowed).Bool();
  const CValue frame = Var(state, var___frame).Get();
  // A second request in the same library frame ends here with the stored values. If the last read
  // was stamped 120, frame 120 reuses it and frame 121 reads again.
  if (!blocked && frame <= f.Self(pad___motion_frame).Get()) {
    f.Return(InputLib_CallMethod(f, f.SelfValue(), pad___get_data));
    return;
  }
  // Clearing comes before the handle test and the device call, so a pad that has no handle or
  // returns no struct shows the rest values and not the previous frame's motion.
  InputLib_CallMethod(f, f.SelfValue(), pad___clear);
  if (blocked) {
    f.Return(InputLib_CallMethod(f, f.SelfValue(), pad___get_data));
    return;
  }
  // Stamped only past the blocked branch, which is what lets a blocked record still read the
  // device later in the frame. It is also stamped before the device call, so a failed read is not
  // tried again until the next frame.
  f.Self(pad___motion_frame) = frame;
  // The gamepad record is looked up afresh on each read, so a changed Steam handle is picked up.
  // An empty slot gives an undefined handle, which fails the numeric test below.
  const CValue pad = InputLib_ElementAt(Var(state, var___gamepads).Get(), f.Self(var___index).Get());
  const CValue handle = InputLib_IsStruct(pad) ? CValue(Var(pad, pad___steam_handle).Get()) : CValue();
  if (f.Call(motionfn_is_numeric, {handle}).Bool()) {
    const CValue data = InputLib_CallPlatform(f, motionfn_steam_input_get_motion_data, {handle});
    if (!InputLib_IsStruct(data)) return;
    f.Self(pad___accel_x) = InputLib_Member(f, data, "pos_accel_x") / m::kAccelUnit;
    f.Self(pad___accel_y) = InputLib_Member(f, data, "pos_accel_y") * -1 / m::kAccelUnit;
    f.Self(pad___accel_z) = InputLib_Member(f, data, "pos_accel_z") * -1 / m::kAccelUnit;
    f.Self(pad___gyro_x) = InputLib_Member(f, data, "rot_vel_x") / m::kGyroUnit;
    f.Self(pad___gyro_y) = InputLib_Member(f, data, "rot_vel_z") * -1 / m::kGyroUnit;
    f.Self(pad___gyro_z) = InputLib_Member(f, data, "rot_vel_y") * -1 / m::kGyroUnit;
  }
  f.Return(InputLib_CallMethod(f, f.SelfValue(), pad___get_data));
}

// Rest is not all zeros: the y acceleration is -1.0, one full unit, while the other five values
// are 0.
QXL_SCRIPT(__input_class_gamepad_motion__clear) {
  f.Self(pad___accel_x) = 0.0;
  f.Self(pad___accel_y) = -1.0;
  f.Self(pad___accel_z) = 0.0;
  f.Self(pad___gyro_x) = 0.0;
  f.Self(pad___gyro_y) = 0.0;
  f.Self(pad___gyro_z) = 0.0;
}

QXL_SCRIPT(__input_class_gamepad_motion__get_data) {
  const CValue data = f.Self(pad___motion_data).Get();
  InputLib_SetMember(f, data, "acceleration_x", f.Self(pad___accel_x).Get());
  InputLib_SetMember(f, data, "acceleration_y", f.Self(pad___accel_y).Get());
  InputLib_SetMember(f, data, "acceleration_z", f.Self(pad___accel_z).Get());
  InputLib_SetMember(f, data, "angular_velocity_x", f.Self(pad___gyro_x).Get());
  InputLib_SetMember(f, data, "angular_velocity_y", f.Self(pad___gyro_y).Get());
  InputLib_SetMember(f, data, "angular_velocity_z", f.Self(pad___gyro_z).Get());
  f.Return(data);
}

// Argument: player index (0); -3 is no index here.
QXL_SCRIPT(input_motion_data_get) {
  const CValue index = f.Arg(0);
  const CValue state = InputLib_StateOf(f, qxl_id_input_motion_data_get);
  const int32_t slot = InputLib_PlayerIndex(f, index);
  // Numeric indices outside 0 to INPUT_MAX_PLAYERS - 1 leave the result undefined. A value that is
  // not a number skips this range test and relies on the slot resolved above.
  if (InputLib_IsNumber(index) && (index < 0.0 || index >= INPUT_MAX_PLAYERS)) return;
  f.Return(InputLib_CallMethod(f, Var(state, var___players).Get()[slot], var___motion_data_get));
}
INPUT_SCRIPT_FILE(input_motion_data_get) {}
