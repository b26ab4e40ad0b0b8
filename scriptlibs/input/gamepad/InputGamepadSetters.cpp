// The gamepad record's setters: mapping entries, the A/B swap, the Steam
// Input identity, the pad-number lights, the light colour, rumble and
// trigger effects.
// Invariants: a four-argument `__set_mapping` hands the mapping over from
// the engine on the first call while `__custom_mapping` is false; a
// replaced entry stays in `__mapping_array`; without Steam Input nothing is
// sent to it; a trigger other than the two shoulders' is refused before
// anything is sent.
#include "engine/value/ObjectBase.h"
#include "scriptlibs/input/config/InputConfigVibration.h"
#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_gamepad_setters {

// Changes what a gamepad record maps to and what it sends to the device. Fixed rows feed the
// layout setters, and these all end in the one mapping setter, which creates an entry, files it
// under its constant and adds it to the ticked array. The Steam identity setter stores the handle
// and type that the light, colour, rumble and trigger methods later consult, so it has to run
// before them. Rumble strengths are only stored here and wait for the record's tick, while colours
// and trigger effects are passed on at once.
struct FixedRow {
  double constant;
  double raw;
  double kind;
  const char* name;
  double hatMask;  // 0: no mask
};

constexpr FixedRow kFaceButtons[] = {{INPUT_GP_FACE1, 0, INPUT_MAPPING_BUTTON, "a", 0},
                                     {INPUT_GP_FACE2, 1, INPUT_MAPPING_BUTTON, "b", 0},
                                     {INPUT_GP_FACE3, 2, INPUT_MAPPING_BUTTON, "x", 0},
                                     {INPUT_GP_FACE4, 3, INPUT_MAPPING_BUTTON, "y", 0}};
// The four directions share raw hat 0 and differ only in their mask, one bit each, so a diagonal
// such as up and right can show as 1 + 2 = 3 and match two entries.
constexpr FixedRow kDpadHat[] = {{INPUT_GP_PADU, 0, INPUT_MAPPING_HAT, "dpup", 1},
                                 {INPUT_GP_PADR, 0, INPUT_MAPPING_HAT, "dpright", 2},
                                 {INPUT_GP_PADD, 0, INPUT_MAPPING_HAT, "dpdown", 4},
                                 {INPUT_GP_PADL, 0, INPUT_MAPPING_HAT, "dpleft", 8}};
// The left stick's rows come first, because the thumbstick setter takes just the first two when
// the right stick is not wanted.
constexpr FixedRow kThumbsticks[] = {{INPUT_GP_AXISLH, 0, INPUT_MAPPING_AXIS, "leftx", 0},
                                     {INPUT_GP_AXISLV, 1, INPUT_MAPPING_AXIS, "lefty", 0},
                                     {INPUT_GP_AXISRH, 2, INPUT_MAPPING_AXIS, "rightx", 0},
                                     {INPUT_GP_AXISRV, 3, INPUT_MAPPING_AXIS, "righty", 0}};

CValue SetMapping(CScriptFrame& f, double constant, const CValue& raw, double kind, const char* name) {
  return InputLib_CallMethod(f, f.SelfValue(), pad___set_mapping, {constant, raw, kind, name});
}

template <size_t N>
void MapRows(CScriptFrame& f, const FixedRow (&rows)[N], size_t count, CValue* made = nullptr) {
  // The count is limited by the table's size as well, so asking for too many rows cannot run past
  // its end.
  for (size_t i = 0; i < count && i < N; ++i) {
    const FixedRow& row = rows[i];
    const CValue entry = SetMapping(f, row.constant, row.raw, row.kind, row.name);
    // Set on the entry after it is made, since the mapping setter has no argument for a mask.
    if (row.hatMask != 0) Var(entry, pad___hat_mask) = row.hatMask;
    if (made != nullptr) f.Call(padfn_array_push, {*made, entry});
  }
}

CValue State(CScriptFrame& f) { return f.Self(var___global).Get(); }
bool UsingSteam(CScriptFrame& f) { return Var(State(f), var___using_steamworks).Bool(); }
// Booleans are ruled out explicitly, so that a true or false from the platform is not taken for a
// handle or a type code.
bool IsNumber(const CValue& v) { return InputLib_IsNumber(v) && v.Kind() != VALUE_BOOL; }

}  // namespace input_gamepad_setters

namespace gs = input_gamepad_setters;

// Arguments: constant, raw index, kind code, raw name, take over (default true).
INPUT_GAMEPAD_METHOD(__set_mapping) {
  const bool takeOver = f.Arg(4).IsUndefined() || f.Arg(4).Bool();
  // The hand-over happens before the entry is made, and the flag it sets keeps later calls from
  // repeating it. Passing false as the fifth argument adds an entry while leaving the engine's
  // mapping alone.
  if (takeOver && !f.Self(pad___custom_mapping).Bool()) InputLib_CallMethod(f, f.SelfValue(), pad___set_custom_mapping);
  const CValue entry = f.New(qxl_id___input_class_gamepad_mapping, {f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3)});
  // The key is the constant turned into text, and an existing entry under that key is replaced for
  // lookups. The array below only grows, so the old entry is still ticked but no longer answers
  // queries.
  f.Call(fn_variable_struct_set, {f.Self(pad___mapping_kvg_to_raw), f.Call(fn_string, {f.Arg(0)}), entry});
  f.Call(padfn_array_push, {f.Self(pad___mapping_array), entry});
  f.Return(entry);
}

INPUT_GAMEPAD_METHOD(__set_custom_mapping) {
  // Set on every platform, even though the engine's mapping is removed only on desktop; the
  // mapping setter relies on it to call this once.
  f.Self(pad___custom_mapping) = true;
  if (!Var(gs::State(f), var___on_desktop).Bool()) return;
  f.Call(qxl_Script___input_trace, {"Gamepad ", f.Self(var___index),
                                    f.Self(pad___blacklisted).Bool() ? " is blacklisted" : " has a custom mapping",
                                    ", clearing Quorvane's native mapping string"});
  f.Call(padfn_gamepad_remove_mapping, {f.Self(var___index)});
}

INPUT_GAMEPAD_METHOD(__set_face_button_mapping) { gs::MapRows(f, gs::kFaceButtons, 4); }
INPUT_GAMEPAD_METHOD(__set_dpad_hat_mapping) { gs::MapRows(f, gs::kDpadHat, 4); }

// Argument: right stick too (default false). Returns the new entries.
INPUT_GAMEPAD_METHOD(__set_thumbstick_axis_mapping) {
  CValue made = f.Call(fn_array_create, {0});
  // Without an argument only the left stick's two rows are mapped and two entries are returned;
  // with true it is four.
  gs::MapRows(f, gs::kThumbsticks, f.Arg(0).Kind() != VALUE_UNDEFINED && f.Arg(0).Bool() ? 4 : 2, &made);
  f.Return(made);
}

INPUT_GAMEPAD_METHOD(__set_dpad_and_thumbstick_mapping) {
  InputLib_CallMethod(f, f.SelfValue(), pad___set_dpad_hat_mapping);
  // Called without an argument, so the right stick is left unmapped here.
  InputLib_CallMethod(f, f.SelfValue(), pad___set_thumbstick_axis_mapping);
}

INPUT_GAMEPAD_METHOD(__swap_ab) {
  if (!InputLib_Call(f, &InputLibHooks::gamepadTypeSwapAb, {f.Self(pad___simple_type)}).Bool()) return;
  const CValue mapping = f.Self(pad___mapping_kvg_to_raw).Get();
  // The keys are text because the mapping setter files each entry under its constant's string
  // form.
  const CValue face1 = f.Call(fn_variable_struct_get, {mapping, "32769"});
  const CValue face2 = f.Call(fn_variable_struct_get, {mapping, "32770"});
  // Both buttons must have entries. Swapping with one missing would have no raw index for the
  // other side.
  if (!InputLib_IsStruct(face1) || !InputLib_IsStruct(face2)) return;
  const CValue raw1 = Var(face1, var___raw).Get();
  // With raw 0 on the first button and 1 on the second, the first ends up on 1 and the second on
  // 0. New entries are made instead of editing the old ones, so this also counts as a custom
  // mapping.
  gs::SetMapping(f, INPUT_GP_FACE1, Var(face2, var___raw).Get(), INPUT_MAPPING_BUTTON, "a");
  gs::SetMapping(f, INPUT_GP_FACE2, raw1, INPUT_MAPPING_BUTTON, "b");
}

INPUT_GAMEPAD_METHOD(__virtual_set) {
  if (!gs::UsingSteam(f)) return;
  const CValue handle =
      InputLib_CallPlatform(f, padfn_steam_input_get_controller_for_gamepad_index, {f.Self(var___index)});
  f.Self(pad___steam_handle) = handle;
  // A handle is kept only for an XInput pad and only when it is a positive number. Otherwise it
  // goes back to undefined, which the light, colour and motion code treat as having no Steam
  // device.
  if (!(f.Self(pad___xinput).Get() == CValue(true)) || !gs::IsNumber(handle) || !(handle > 0.0)) {
    f.Self(pad___steam_handle) = CValue();
    return;
  }
  const CValue index = InputLib_CallPlatform(f, padfn_steam_input_get_gamepad_index_for_controller, {handle});
  f.Self(pad___steam_handle_index) = index;
  // From here on an early return keeps the handle, so colour and motion still work, and leaves the
  // type found by the earlier discovery steps.
  if (index == -1.0) return;
  const CValue type = InputLib_CallPlatform(f, padfn_steam_input_get_input_type_for_handle, {handle});
  if (!gs::IsNumber(type) || !(type >= 0.0)) return;
  const CValue s = gs::State(f);
  const CValue description = f.Call(fn_variable_struct_get, {Var(s, var___steam_type_to_name), type});
  if (description.IsUndefined()) return;
  const CValue raw = f.Call(fn_variable_struct_get, {Var(s, var___steam_type_to_raw), type});
  if (raw.IsUndefined()) return;
  const CValue simple = f.Call(fn_variable_struct_get, {InputLib_Member(f, s, "__simple_type_lookup"), raw});
  if (simple.IsUndefined()) return;
  // The three fields are written only after every lookup has succeeded, so a type unknown to one
  // table cannot leave a Steam description beside a raw or simple type from another source.
  f.Self(pad___description) = description;
  f.Self(pad___raw_type) = raw;
  f.Self(pad___simple_type) = simple;
}

INPUT_GAMEPAD_METHOD(__led_set) {
  // Dropped first, so each early return below leaves no pattern and not an outdated one.
  f.Self(pad___led_pattern) = CValue();
  if (!gs::IsNumber(f.Self(pad___steam_handle).Get())) return;
  const CValue simple = f.Self(pad___simple_type).Get();
  const char* layout = nullptr;
  const char* family = "xbox 360";
  if (simple == CValue("ps5")) {
    layout = "horizontal";
    family = "ps5";
  } else if (simple == CValue("switch") || simple == CValue("switch joycon left") ||
             simple == CValue("switch joycon right")) {
    layout = f.Self(pad___raw_type).Get() == CValue("SwitchJoyConPair") ? "vertical" : "horizontal";
  } else if (simple == CValue("xbox 360")) {
    layout = "radial";
  }
  if (layout == nullptr) return;
  const CValue rows = f.Call(fn_variable_struct_get, {Var(gs::State(f), var___gamepad_led_pattern_dict), family});
  CValue pattern = CValue::NewStruct();
  // The shown number counts from 1 while the pattern rows count from 0: slot 0 gets value 1 and
  // row 0.
  Var(pattern, var___value) = f.Self(var___index).Get() + 1;
  Var(pattern, pad___pattern) = InputLib_ElementAt(rows, f.Self(var___index).Get());
  Var(pattern, pad___layout) = CValue(layout);
  f.Self(pad___led_pattern) = pattern;
}

// Argument: an engine colour number, or undefined for the device's default.
INPUT_GAMEPAD_METHOD(__color_set) {
  if (!gs::UsingSteam(f)) return;
  CValue colour = f.Arg(0);
  double flags = 0;
  if (colour.IsUndefined()) {
    colour = CValue(0);
    // The flag separates a reset from a real colour of 0: undefined sends colour 0 with flag 1,
    // while an explicit 0 is sent with flag 0.
    flags = 1;
  }
  const CValue handle = f.Self(pad___steam_handle).Get();
  if (gs::IsNumber(handle)) InputLib_CallPlatform(f, padfn_steam_input_set_led_color, {handle, colour, flags});
}

INPUT_GAMEPAD_METHOD(__vibration_initialize) {
  // Rumble needs both the library-wide permission and a pad known to be XInput; an undefined
  // XInput state counts as no. The tick's rumble step does nothing without this support.
  const bool support = Var(gs::State(f), var___vibration_allowed).Bool() && f.Self(pad___xinput).Get() == CValue(true);
  f.Self(pad___vibration_support) = support;
  if (!support) return;
  const bool joycon =
      f.Call(qxl_Script___input_string_contains, {f.Self(pad___raw_type), "JoyCon", "SwitchHandheld"}).Bool();
  // Applied when the tick sends the strengths, so callers use the same 0 to 1 range for every pad.
  f.Self(pad___vibration_scale) = joycon ? INPUT_VIBRATION_JOYCON_STRENGTH : 1.0;
  // Starts the pad from silence, stopping any rumble that was already running in this slot.
  f.Call(padfn_gamepad_set_vibration, {f.Self(var___index), 0, 0});
}

// Arguments: left, right strengths (0 to 1); the next tick sends them.
INPUT_GAMEPAD_METHOD(__vibration_set) {
  f.Self(pad___vibration_left) = f.Arg(0);
  f.Self(pad___vibration_right) = f.Arg(1);
  f.Self(pad___vibration_received_this_frame) = true;
}

// Arguments: trigger constant, effect, strength.
INPUT_GAMEPAD_METHOD(__trigger_effect_apply) {
  const CValue trigger = f.Arg(0);
  // The effect call takes a trigger number in place of the constant: 0 for INPUT_GP_SHOULDERLB and
  // 1 for INPUT_GP_SHOULDERRB.
  double index = 0;
  if (trigger == INPUT_GP_SHOULDERLB) {
    index = 0;
  } else if (trigger == INPUT_GP_SHOULDERRB) {
    index = 1;
  } else {
    f.Call(qxl_Script___input_error, {"Value ", trigger, " not a gamepad trigger"});
    f.Return(false);
    return;
  }
  // The trigger is checked before this, so a wrong constant is reported even when Steam Input is
  // not in use, whereas a missing Steam Input just answers false.
  if (!gs::UsingSteam(f)) {
    f.Return(false);
    return;
  }
  f.Return(InputLib_Call(f, &InputLibHooks::steamApplyTriggerEffect,
                         {f.Self(pad___steam_handle), f.Arg(1), index, f.Arg(2)}));
}
