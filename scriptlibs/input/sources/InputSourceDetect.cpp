// Source activity detection: whether a source gives input this frame
// (optionally only while no player holds it), and the first free source
// that does.
// Invariant: a gamepad's record is read only after its slot proved
// connected, and nothing here changes any state.
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/pointer/InputPointer.h"
#include "scriptlibs/input/sources/InputSources.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputTickNames.h"

namespace {

// Any key went down this frame.
constexpr double kDetectAnyKey = 1;

// Without the available-only flag the source passes unasked, even if a player holds it.
bool DetectFree(CScriptFrame& f, bool availableOnly, const CValue& source) {
  return !availableOnly || f.Call(qxl_Script_input_source_is_available, {source}).Bool();
}

// The source is a parameter because the keyboard branch of DetectSource passes its own record, and
// the free test then applies to that one. Buttons and the wheel count; pointer movement alone does
// not.
bool MouseGivesInput(CScriptFrame& f, const CValue& state, bool availableOnly, const CValue& source) {
  if (!Var(state, var___mouse_allowed).Bool() || !DetectFree(f, availableOnly, source)) return false;
  return InputLib_Call(f, &InputLibHooks::mouseCheck, {-1}).Bool() || f.Call(fn_mouse_wheel_up).Bool() ||
         f.Call(fn_mouse_wheel_down).Bool();
}

// The key is looked up only once a press this frame is certain. A press of an ignored key gives no
// input.
bool KeyboardGivesInput(CScriptFrame& f, const CValue& state, bool availableOnly, const CValue& source) {
  if (!Var(state, var___keyboard_allowed).Bool() || !Var(state, var___any_keyboard_binding_defined).Bool() ||
      !DetectFree(f, availableOnly, source) || !f.Call(fn_keyboard_check_pressed, {kDetectAnyKey}).Bool())
    return false;
  const CValue key = InputLib_Call(f, &InputLibHooks::keyboardKey);
  return !InputLib_Call(f, &InputLibHooks::keyIsIgnored, {key}).Bool();
}

// Arrays are searched depth first and the first active source ends the search. An empty array, or
// a value that is neither array nor struct, gives false.
bool DetectSource(CScriptFrame& f, const CValue& state, const CValue& source, bool availableOnly) {
  if (source.Kind() == VALUE_ARRAY) {
    for (int32_t i = 0; i < source.Length(); ++i)
      if (DetectSource(f, state, source[i], availableOnly)) return true;
    return false;
  }
  if (!InputLib_IsStruct(source)) return false;
  const CValue kind = Var(source, var___source).Get();
  if (kind == INPUT_SOURCE_KEYBOARD) {
    // The keyboard source also answers for the mouse. As input_source_detect_new asks the keyboard
    // first, a click while the keyboard source is free returns the keyboard, not the mouse.
    return KeyboardGivesInput(f, state, availableOnly, source) || MouseGivesInput(f, state, availableOnly, source);
  }
  if (kind == INPUT_SOURCE_MOUSE) return MouseGivesInput(f, state, availableOnly, source);
  if (kind == INPUT_SOURCE_TOUCH) {
    // This tests for a touch being held, not only one that began this frame, so a resting finger
    // keeps counting.
    return Var(state, var___touch_allowed).Bool() && DetectFree(f, availableOnly, source) &&
           f.Call(input_pointer::fn_device_mouse_check_button, {Var(state, var___pointer_index), 1}).Bool();
  }
  if (kind == INPUT_SOURCE_GAMEPAD) {
    const CValue slot = Var(source, var___gamepad).Get();
    // The connection test must come before the record is fetched below. Only presses are asked of
    // the pad, so a moved stick is not tested separately here, unlike in hot-swapping.
    if (!Var(state, var___gamepad_allowed).Bool() || !Var(state, var___any_gamepad_binding_defined).Bool() ||
        !InputLib_Call(f, &InputLibHooks::gamepadIsConnected, {slot}).Bool() || !DetectFree(f, availableOnly, source))
      return false;
    const CValue pad = InputLib_ElementAt(Var(state, var___gamepads).Get(), slot);
    return InputLib_IsStruct(pad) && InputLib_CallMember(f, pad, "__get_any_pressed").Bool();
  }
  return false;
}

}  // namespace

// Arguments: a source, -3 for every source, or an array of them (nesting
// allowed); available-only flag = true.
QXL_SCRIPT(input_source_detect_input) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_source_detect_input);
  // While game input is not allowed every source reads as silent, so input_source_detect_new finds
  // nothing either.
  if (!Var(state, var___game_input_allowed).Bool()) {
    f.Return(false);
    return;
  }
  // Missing or undefined means true; only an explicit false value also considers sources that
  // players already hold.
  const bool availableOnly = f.argc < 2 || f.Arg(1).IsUndefined() || f.Arg(1).Bool();
  CValue source = f.Arg(0);
  // Arrays and structs are ruled out first, so that only a plain value is compared with INPUT_ALL.
  if (source.Kind() != VALUE_ARRAY && !InputLib_IsStruct(source) && source == INPUT_ALL) {
    source = f.Call(fn_array_create, {4});
    source[0] = Var(state, var___source_keyboard).Get();
    source[1] = Var(state, var___source_mouse).Get();
    source[2] = Var(state, var___source_touch).Get();
    // This entry is itself the array of pads, which the recursion in DetectSource walks like any
    // nested array.
    source[3] = Var(state, var___source_gamepad).Get();
  }
  f.Return(DetectSource(f, state, source, availableOnly));
}
INPUT_SCRIPT_FILE(input_source_detect_input) {}

// Pads first (the highest slot wins, the lowest with Steam), then the
// keyboard and mouse, then touch.
QXL_SCRIPT(input_source_detect_new) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_source_detect_new);
  const CValue pads = Var(state, var___source_gamepad).Get();
  const int32_t n = pads.Length();
  const bool upward = Var(state, var___using_steamworks).Bool();
  for (int32_t step = 0; step < n; ++step) {
    // With four pads the slots run 0, 1, 2, 3 upward, and otherwise 4 - 1 - 0 = 3, then 2, 1, 0.
    const CValue pad = pads[upward ? step : n - 1 - step];
    if (f.Call(qxl_Script_input_source_detect_input, {pad, true}).Bool()) {
      f.Return(pad);
      return;
    }
  }
  // The order decides between sources active in the same frame. When none gives input the function
  // ends without a return value, which the joining tick reads as undefined and leaves the slot
  // free.
  for (const CVariableBinding* member : {&var___source_keyboard, &var___source_mouse, &var___source_touch}) {
    const CValue source = Var(state, *member).Get();
    if (f.Call(qxl_Script_input_source_detect_input, {source, true}).Bool()) {
      f.Return(source);
      return;
    }
  }
}
INPUT_SCRIPT_FILE(input_source_detect_new) {}
