// The gamepad record: the library's view of one engine gamepad slot. It is
// identified once, at construction, and ticked once per library frame.
// Invariants: every field is set by the constructor in the table's order
// before discovery runs; the tick never leaves the engine's dead zone
// changed; detection states only move one way; a rumble request lives for
// one tick; a slot reported empty answers true for 5 library frames.
#include <cmath>

#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

// Keeps one gamepad slot's identity, mapping entries and rumble request, and answers button and
// axis queries from them. Construction fills the fields and runs discovery, which calls the
// identity and mapping scripts and then the record's own setters, each relying on what earlier
// steps stored. Each tick settles any pending layout tests, ticks the mapping entries with the
// engine's dead zone removed, and sends or stops rumble. Entries live in two places: the array
// drives the ticking, while the struct keyed by constant serves the queries. The tick's return
// value tells the caller whether the slot is still to be kept.
const InputMethodRow kInputGamepadMethods[] = {
    {&pad___discover, &qxl_Script___input_class_gamepad__discover},
    {&pad___get_any_pressed, &qxl_Script___input_class_gamepad__get_any_pressed},
    {&pad___get_held, &qxl_Script___input_class_gamepad__get_held},
    {&pad___get_pressed, &qxl_Script___input_class_gamepad__get_pressed},
    {&pad___get_released, &qxl_Script___input_class_gamepad__get_released},
    {&pad___get_value, &qxl_Script___input_class_gamepad__get_value},
    {&pad___get_delta, &qxl_Script___input_class_gamepad__get_delta},
    {&pad___is_axis, &qxl_Script___input_class_gamepad__is_axis},
    {&pad___set_custom_mapping, &qxl_Script___input_class_gamepad__set_custom_mapping},
    {&pad___set_mapping, &qxl_Script___input_class_gamepad__set_mapping},
    {&pad___set_face_button_mapping, &qxl_Script___input_class_gamepad__set_face_button_mapping},
    {&pad___set_dpad_and_thumbstick_mapping, &qxl_Script___input_class_gamepad__set_dpad_and_thumbstick_mapping},
    {&pad___set_dpad_hat_mapping, &qxl_Script___input_class_gamepad__set_dpad_hat_mapping},
    {&pad___set_thumbstick_axis_mapping, &qxl_Script___input_class_gamepad__set_thumbstick_axis_mapping},
    {&pad___tick, &qxl_Script___input_class_gamepad__tick},
    {&pad___swap_ab, &qxl_Script___input_class_gamepad__swap_ab},
    {&pad___virtual_set, &qxl_Script___input_class_gamepad__virtual_set},
    {&pad___led_set, &qxl_Script___input_class_gamepad__led_set},
    {&pad___color_set, &qxl_Script___input_class_gamepad__color_set},
    {&pad___vibration_initialize, &qxl_Script___input_class_gamepad__vibration_initialize},
    {&pad___vibration_set, &qxl_Script___input_class_gamepad__vibration_set},
    {&pad___trigger_effect_apply, &qxl_Script___input_class_gamepad__trigger_effect_apply},
};
// Derived from the table, so a new row is bound without any other edit.
const int32_t kInputGamepadMethodCount = int32_t(sizeof kInputGamepadMethods / sizeof kInputGamepadMethods[0]);

namespace input_gamepad_record {

// Raw trigger axes of an XInput pad, and the range just below full scale (255/256).
constexpr double kLeftTriggerAxis = 4106;
constexpr double kRightTriggerAxis = 4107;
// A trigger that peaks at this value gets a scale of 1 / 0.99609375, about 1.0039, which brings
// its peak up to 1.0.
constexpr double kPartialTriggerRange = 0.99609375;
// If the slot is first reported empty on frame 100, frames 100 to 104 still answer true and frame
// 105 answers false. A device that returns within that span keeps its record.
constexpr int32_t kDisconnectFrames = 5;
constexpr double kScanDelay = 250;

void Trace(CScriptFrame& f, CArgs pieces) { f.Call(qxl_Script___input_trace, pieces); }

CValue Now(CScriptFrame& f) { return InputLib_BuiltinVariable(f, "current_time"); }

// The entry a constant maps to, or undefined.
CValue EntryOf(CScriptFrame& f, const CValue& constant) {
  return f.Call(fn_variable_struct_get, {f.Self(pad___mapping_kvg_to_raw), constant});
}

// A field of the constant's entry, or `missing` when the device does not serve it.
void ReturnEntryField(CScriptFrame& f, const CVariableBinding& field, const CValue& missing) {
  const CValue entry = EntryOf(f, f.Arg(0));
  f.Return(InputLib_IsStruct(entry) ? Var(entry, field).Get() : missing);
}

CValue Axis(CScriptFrame& f, double axis) { return f.Call(padfn_gamepad_axis_value, {f.Self(var___index), axis}); }

// The take-over argument is left out and so counts as true: the first such remap on a pad without
// a custom mapping also hands the mapping over from the engine. The new entry is returned so that
// callers can set more fields on it.
CValue Map(CScriptFrame& f, double constant, const CValue& raw, const char* name) {
  return InputLib_CallMethod(f, f.SelfValue(), pad___set_mapping, {constant, raw, INPUT_MAPPING_AXIS, name});
}

// Raises the assumed trigger range when a trigger reads beyond it, and never lowers it. The tick
// calls this only while the range is below 1.0, so the work ends once full range has been seen.
void WidenTriggerRange(CScriptFrame& f) {
  CValue reading = Axis(f, kLeftTriggerAxis);
  const CValue right = Axis(f, kRightTriggerAxis);
  if (right > reading) reading = right;
  if (!(reading > f.Self(pad___xinput_trigger_range).Get())) return;
  // The step depends on the reading: 0.998 goes straight to full range, while 0.9 against a
  // smaller stored range goes to 0.99609375 and leaves a later, higher reading to finish the job.
  if (reading > kPartialTriggerRange) {
    Trace(f, {"Fully extending XInput trigger scale for gamepad ", f.Self(var___index)});
    f.Self(pad___xinput_trigger_range) = 1.0;
  } else {
    Trace(f, {"Partially extending XInput trigger scale for gamepad ", f.Self(var___index)});
    f.Self(pad___xinput_trigger_range) = kPartialTriggerRange;
  }
  // Both triggers get the same scale, even if only one of them went past the range. Entries are
  // updated in place, and a trigger without an entry is skipped.
  const CValue scale = 1.0 / f.Self(pad___xinput_trigger_range).Get();
  for (const double trigger : {INPUT_GP_SHOULDERLB, INPUT_GP_SHOULDERRB}) {
    const CValue entry = EntryOf(f, trigger);
    if (InputLib_IsStruct(entry)) Var(entry, pad___scale) = scale;
  }
}

// Works out which raw axes the pad uses from live readings, since the layout cannot be chosen
// until the pad is being used. It stays pending, tick after tick, until the button and axis
// condition below holds.
void StadiaTest(CScriptFrame& f) {
  const CValue slot = f.Self(var___index).Get();
  if (!f.Call(padfn_gamepad_button_check, {slot, 12}).Bool() || !(Axis(f, 5) >= 0.0)) return;
  // Two exact matches between axis pairs select the default layout, which remaps only the right
  // stick. Any other reading remaps the right stick and both triggers.
  if (Axis(f, 1) == Axis(f, 2) && Axis(f, 5) == Axis(f, 4)) {
    Trace(f, {"Using default mapping for Stadia controller", slot});
    Map(f, INPUT_GP_AXISRH, 3, "rightx");
    Map(f, INPUT_GP_AXISRV, 4, "righty");
  } else {
    double a = 3;
    double b = 5;
    const CValue three = Axis(f, 3);
    // Axis 3 decides how raw axes 3 and 5 are shared out. A reading of 0.2 gives righty axis 5 and
    // lefttrigger axis 3; a reading of 0, or one below -0.5 such as -1, keeps righty on 3 and
    // lefttrigger on 5.
    if (three != 0.0 && three >= -0.5) {
      Trace(f, {"Setting Stadia controller to alternate analogue mapping for gamepad ", slot});
      a = 5;
      b = 3;
    } else {
      Trace(f, {"Setting Stadia controller to analogue mapping for gamepad ", slot});
    }
    Map(f, INPUT_GP_AXISRH, 2, "rightx");
    Map(f, INPUT_GP_AXISRV, a, "righty");
    // The flag is set on the entry just made, because a remap builds a new entry that carries
    // nothing over from the one it replaces.
    Var(Map(f, INPUT_GP_SHOULDERLB, b, "lefttrigger"), pad___extended_range) = true;
    Var(Map(f, INPUT_GP_SHOULDERRB, 4, "righttrigger"), pad___extended_range) = true;
  }
  // Reached only after a layout was applied, so the test runs to a result once and does not stack
  // further entries on later ticks.
  f.Self(pad___stadia_trigger_test) = false;
}

// True from a magnitude of 0.1 upward, in either direction: -0.25 becomes 2.5 and floors to 2,
// while 0.09 becomes 0.9 and floors to 0. This keeps slight stick noise from ending the test.
bool Moved(const CValue& reading) { return std::floor(std::fabs(reading.Real()) * 10) != 0; }

void SaffunTest(CScriptFrame& f) {
  if (!Moved(Axis(f, 2)) && !Moved(Axis(f, 3))) return;
  // Cleared before the two scripts run, so they see a finished test (false) and not a pending one
  // (true) or one that was never asked for (undefined). Type comes before mapping, as in
  // discovery.
  f.Self(pad___saffun_axis_test) = false;
  InputLib_Call(f, &InputLibHooks::gamepadSetType);
  InputLib_Call(f, &InputLibHooks::gamepadSetMapping);
}

// Sends the stored strengths only for a connected pad, with a request made since the last tick,
// while the game has focus. In every other case it sends zeros, so a motor stops by itself when
// requests cease.
void Rumble(CScriptFrame& f, bool connected) {
  if (!f.Self(pad___vibration_support).Bool()) return;
  const CValue slot = f.Self(var___index).Get();
  if (connected && f.Self(pad___vibration_received_this_frame).Bool() &&
      InputLib_Call(f, &InputLibHooks::gameHasFocus).Bool()) {
    const CValue scale = f.Self(pad___vibration_scale).Get();
    f.Call(padfn_gamepad_set_vibration,
           {slot, scale * f.Self(pad___vibration_left).Get(), scale * f.Self(pad___vibration_right).Get()});
  } else {
    f.Call(padfn_gamepad_set_vibration, {slot, 0, 0});
  }
  // Cleared whether or not the request was sent, so lasting rumble needs a new request before each
  // tick, and one made without focus is dropped and not saved up.
  f.Self(pad___vibration_received_this_frame) = false;
}

}  // namespace input_gamepad_record

namespace gr = input_gamepad_record;

QXL_CONSTRUCTOR(__input_class_gamepad) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_gamepad);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var___global).Get())) {
    const CValue state = f.Call(qxl_Script___input_global);
    // The global state call runs script code that may have set up the statics meanwhile, so the
    // test is repeated before binding the methods.
    if (InputLib_Unset(Var(statics, var___global).Get())) {
      Var(statics, var___global) = state;
      InputLib_BindMethods(statics, kInputGamepadMethods, kInputGamepadMethodCount);
    }
  }
  const CValue slot = f.Arg(0);
  f.Self(var___index) = slot;
  f.Self(pad___description) = f.Call(padfn_gamepad_get_description, {slot});
  f.Self(pad___guid) = f.Call(padfn_gamepad_get_guid, {slot});
  f.Self(pad___xinput) = CValue();
  f.Self(pad___raw_type) = CValue();
  f.Self(pad___simple_type) = CValue();
  f.Self(pad___sdl2_definition) = CValue();
  f.Self(pad___guessed_type) = false;
  f.Self(pad___blacklisted) = false;
  f.Self(pad___vendor) = CValue();
  f.Self(pad___product) = CValue();
  f.Self(pad___button_count) = CValue();
  f.Self(pad___axis_count) = CValue();
  f.Self(pad___hat_count) = CValue();
  // Read before discovery, because setting a custom mapping can make the engine drop its native
  // mapping; this field keeps the string as it was.
  f.Self(pad___mapping) = f.Call(padfn_gamepad_get_mapping, {slot});
  f.Self(pad___custom_mapping) = false;
  f.Self(pad___xinput_trigger_range) = 1.0;
  f.Self(pad___stadia_trigger_test) = false;
  // Undefined means that the test was never requested. The tick compares with true exactly, so
  // neither undefined nor false starts it.
  f.Self(pad___saffun_axis_test) = CValue();
  f.Self(pad___steam_handle_index) = CValue();
  f.Self(pad___steam_handle) = CValue();
  f.Self(pad___vibration_support) = false;
  f.Self(pad___vibration_scale) = 1.0;
  f.Self(pad___vibration_left) = 0;
  f.Self(pad___vibration_right) = 0;
  f.Self(pad___vibration_received_this_frame) = false;
  f.Self(pad___led_pattern) = CValue();
  f.Self(pad___motion) = CValue();
  f.Self(pad___mapping_kvg_to_raw) = CValue::NewStruct();
  f.Self(pad___mapping_array) = f.Call(fn_array_create, {0});
  f.Self(pad___connection_time) = gr::Now(f);
  // Entries are not read from the device until the clock passes this point: a record built at 1000
  // starts reading after 1250. Ticks before that still run, with reading switched off.
  f.Self(pad___scan_start_time) = f.Self(pad___connection_time).Get() + gr::kScanDelay;
  f.Self(pad___disconnection_frame) = CValue();
  // Must stay last: discovery and the methods it calls read the fields set above, and some of
  // those assignments would wipe out what it finds.
  InputLib_CallMethod(f, f.SelfValue(), pad___discover);
}
INPUT_SCRIPT_FILE(__input_class_gamepad) {}

INPUT_GAMEPAD_METHOD(__discover) {
  const CValue slot = f.Self(var___index).Get();
  // Both containers are replaced together, so that the array does not go on ticking entries which
  // the struct no longer knows.
  f.Self(pad___mapping_kvg_to_raw) = CValue::NewStruct();
  f.Self(pad___mapping_array) = f.Call(fn_array_create, {0});
  f.Self(pad___button_count) = f.Call(padfn_gamepad_button_count, {slot});
  f.Self(pad___axis_count) = f.Call(padfn_gamepad_axis_count, {slot});
  f.Self(pad___hat_count) = f.Call(padfn_gamepad_hat_count, {slot});
  // The order matters. The scripts build up identity, then type, then blacklist state, and the
  // mapping script comes last, so it can draw on all of them.
  for (const InputScriptEntry step : {&InputLibHooks::gamepadSetVidPid, &InputLibHooks::gamepadSetDescription,
                                      &InputLibHooks::gamepadFindInSdl2Database, &InputLibHooks::gamepadSetType,
                                      &InputLibHooks::gamepadSetBlacklist, &InputLibHooks::gamepadSetMapping})
    InputLib_Call(f, step);
  // Steam identity comes first, because it may replace the type that the light pattern, the A/B
  // swap and the rumble scale depend on. The swap also needs the face button entries made by the
  // mapping script above.
  for (const CVariableBinding* method :
       {&pad___virtual_set, &pad___led_set, &pad___swap_ab, &pad___vibration_initialize})
    InputLib_CallMethod(f, f.SelfValue(), *method);
  f.Self(pad___disconnection_frame) = CValue();
  if (Var(f.Self(var___global).Get(), var___gamepad_motion_support).Bool())
    f.Self(pad___motion) = InputLib_New(f, &InputLibHooks::classGamepadMotion, {slot});
  gr::Trace(f, {"Gamepad ", slot, " discovered, type = \"", f.Self(pad___simple_type), "\" (", f.Self(pad___raw_type),
                ", guessed=", f.Self(pad___guessed_type), "), description = \"", f.Self(pad___description),
                "\" (vendor=", f.Self(pad___vendor), ", product=", f.Self(pad___product), ")"});
}

// Argument: the engine reports a device in the slot this frame.
INPUT_GAMEPAD_METHOD(__tick) {
  const bool connected = f.Arg(0).Bool();
  const CValue s = f.Self(var___global).Get();
  const CValue slot = f.Self(var___index).Get();
  if (connected) {
    f.Self(pad___disconnection_frame) = CValue();
    if (f.Self(pad___xinput_trigger_range).Get() < 1.0) gr::WidenTriggerRange(f);
    if (f.Self(pad___stadia_trigger_test).Bool()) gr::StadiaTest(f);
    if (f.Self(pad___saffun_axis_test).Get() == CValue(true)) gr::SaffunTest(f);
  } else if (f.Self(pad___disconnection_frame).Get().IsUndefined()) {
    f.Self(pad___disconnection_frame) = Var(s, var___frame).Get();
  }

  // The entries should see raw axis values, so the engine's dead zone is set to 0 for the loop and
  // put back right after it. Leaving between the two calls would leave the changed setting behind.
  // The layout tests above run with the engine's own dead zone still in place.
  const CValue deadZone = f.Call(padfn_gamepad_get_axis_deadzone, {slot});
  const bool undamped = deadZone != 0.0;
  if (undamped) f.Call(padfn_gamepad_set_axis_deadzone, {slot, 0});
  const bool read = connected && gr::Now(f) > f.Self(pad___scan_start_time).Get();
  // Fetched after the layout tests, so entries they add are ticked in this same frame.
  const CValue entries = f.Self(pad___mapping_array).Get();
  const int32_t count = entries.Length();
  // Entries are ticked even when the pad is gone or still in its start delay; the flag tells them
  // not to read the device.
  for (int32_t i = 0; i < count; ++i) InputLib_CallMethod(f, entries[i], pad___tick, {slot, read});
  if (undamped) f.Call(padfn_gamepad_set_axis_deadzone, {slot, deadZone});

  // The slot is given up before the rumble step, which has already been sending zeros during the
  // waiting frames if the pad supports rumble.
  if (!connected &&
      Var(s, var___frame).Get() - f.Self(pad___disconnection_frame).Get() >= double(gr::kDisconnectFrames)) {
    f.Return(false);
    return;
  }
  gr::Rumble(f, connected);
  f.Return(true);
}

INPUT_GAMEPAD_METHOD(__get_held) { gr::ReturnEntryField(f, var___held, false); }
INPUT_GAMEPAD_METHOD(__get_pressed) { gr::ReturnEntryField(f, var___press, false); }
INPUT_GAMEPAD_METHOD(__get_released) { gr::ReturnEntryField(f, var___release, false); }
INPUT_GAMEPAD_METHOD(__get_value) { gr::ReturnEntryField(f, var___value, 0); }
INPUT_GAMEPAD_METHOD(__get_delta) { gr::ReturnEntryField(f, pad___value_delta, 0); }

// Answers how the constant is mapped on this device, not what kind of control it usually is: the
// same trigger can be an axis on one pad and a button on another. A constant without an entry
// gives false.
INPUT_GAMEPAD_METHOD(__is_axis) {
  const CValue entry = gr::EntryOf(f, f.Arg(0));
  f.Return(InputLib_IsStruct(entry) && Var(entry, var___type).Get() == INPUT_MAPPING_AXIS);
}

INPUT_GAMEPAD_METHOD(__get_any_pressed) {
  const CValue self = f.SelfValue();
  const CValue s = f.Self(var___global).Get();
  const auto pressed = [&](const CValue& constant) {
    return InputLib_CallMethod(f, self, pad___get_pressed, {constant}).Bool();
  };
  for (const double constant : {INPUT_GP_FACE1, INPUT_GP_FACE2, INPUT_GP_FACE3, INPUT_GP_FACE4, INPUT_GP_PADU,
                                INPUT_GP_PADD, INPUT_GP_PADL, INPUT_GP_PADR, INPUT_GP_SHOULDERL, INPUT_GP_SHOULDERR,
                                INPUT_GP_START, INPUT_GP_SELECT, INPUT_GP_STICKL, INPUT_GP_STICKR}) {
    if (pressed(constant)) {
      f.Return(true);
      return;
    }
  }
  // These constants are read from the global state at call time, unlike the fixed ones above.
  for (const CVariableBinding* extra : {&var___gp_guide, &var___gp_misc1, &var___gp_touchpad, &var___gp_paddle1,
                                        &var___gp_paddle2, &var___gp_paddle3, &var___gp_paddle4}) {
    if (pressed(Var(s, *extra).Get())) {
      f.Return(true);
      return;
    }
  }
  // A trigger counts only when it is mapped as something other than an axis, so an analogue
  // trigger does not register as any button pressed. Thumbstick axes are not looked at either,
  // though stick clicks are.
  for (const double trigger : {INPUT_GP_SHOULDERLB, INPUT_GP_SHOULDERRB}) {
    if (pressed(trigger) && !InputLib_CallMethod(f, self, pad___is_axis, {trigger}).Bool()) {
      f.Return(true);
      return;
    }
  }
  f.Return(false);
}
