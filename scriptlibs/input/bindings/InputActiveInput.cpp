// What is pressed right now, as new bindings: keys, mouse buttons, the
// wheel and gamepad inputs, over the sources the caller names or those a
// player's rebinding scan would watch.
// Invariant: nothing is kept between calls; sources are scanned in list
// order, each part of a source (keys, mouse, gamepad) in its fixed order,
// and an element that is no source stops the call before it is read.
#include <cmath>
#include <vector>

#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/sources/InputSources.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

QXL_FUNCTION_NAMED(aifn_abs, "abs");
QXL_FUNCTION_NAMED(aifn_array_push, "array_push");
QXL_FUNCTION_NAMED(aifn_keyboard_check, "keyboard_check");
QXL_FUNCTION_NAMED(aifn_mouse_check_button, "mouse_check_button");
QXL_FUNCTION_NAMED(aifn_mouse_wheel_up, "mouse_wheel_up");
QXL_FUNCTION_NAMED(aifn_mouse_wheel_down, "mouse_wheel_down");

namespace input_active_input {

// Left, middle, right, back, forward.
constexpr double kMouseButtons[] = {1, 3, 2, 4, 5};
constexpr double kDirectionalThreshold = 0.3;
constexpr double kAnalogueThreshold = 0.01;

// Who asks: the all-input form (its own thresholds) or one player (the
// player's thresholds, and the game's input block on the mouse).
struct Scan {
  CValue state;
  CValue ignore;
  CValue allow;
  CValue player;  // the index; undefined for the all-input form
  CValue result;
};

bool Accepted(CScriptFrame& f, const Scan& scan, const CValue& value) {
  return InputLib_ScanAccepts(f, value, scan.ignore, scan.allow);
}

void Add(CScriptFrame& f, const Scan& scan, const CValue& binding) { f.Call(aifn_array_push, {scan.result, binding}); }

void ScanKeys(CScriptFrame& f, const Scan& scan) {
  for (int32_t key = 8; key <= 256; ++key) {
    CValue code = key;
    if (key == 256) {
      // The engine's code of the key down now, for keys beyond the table.
      code = InputLib_Call(f, &InputLibHooks::keyboardKey);
      if (code <= 256.0) return;
    }
    const double whole = std::trunc(code.Real());
    if (!f.Call(aifn_keyboard_check, {whole}).Bool() || !(code >= 8.0) || !(code <= 57343.0) ||
        InputLib_Call(f, &InputLibHooks::keyIsIgnored, {code}).Bool() || !Accepted(f, scan, code))
      continue;
    const CValue binding = f.New(qxl_id___input_class_binding);
    InputBinding_Invoke(f, binding, var___set_key, {code, true});
    Add(f, scan, binding);
  }
}

void ScanMouse(CScriptFrame& f, const Scan& scan) {
  const CValue& state = scan.state;
  const bool gameBlocks = !scan.player.IsUndefined() && !Var(state, var___game_input_allowed).Get().Bool();
  if (Var(state, var___mouse_allowed).Get().Bool() && !gameBlocks &&
      !Var(state, var___window_focus_block_mouse).Get().Bool()) {
    for (double button : kMouseButtons) {
      if (Accepted(f, scan, button) && f.Call(aifn_mouse_check_button, {button}).Bool())
        Add(f, scan, f.Call(qxl_Script_input_binding_mouse_button, {button}));
    }
  }
  // The wheel is no button: neither block applies to it.
  if (f.Call(aifn_mouse_wheel_up).Bool() && Accepted(f, scan, "mouse wheel up"))
    Add(f, scan, f.Call(qxl_Script_input_binding_mouse_wheel_up));
  if (f.Call(aifn_mouse_wheel_down).Bool() && Accepted(f, scan, "mouse wheel down"))
    Add(f, scan, f.Call(qxl_Script_input_binding_mouse_wheel_down));
}

void ScanGamepad(CScriptFrame& f, const Scan& scan, const CValue& slot) {
  const CValue& state = scan.state;
  const std::vector<CValue> constants = InputLib_ScanPadConstants(state);
  const CValue epsilon = f.Call(fn_math_get_epsilon);
  const bool tie = Var(state, var___source_mode).Get() == INPUT_SOURCE_MODE_MULTIDEVICE;
  for (const CValue& constant : constants) {
    CValue binding;
    if (InputLib_Call(f, &InputLibHooks::gamepadIsAxis, {slot, constant}).Bool()) {
      const CValue value = InputLib_Call(f, &InputLibHooks::gamepadValue, {slot, constant});
      CValue threshold;
      if (scan.player.IsUndefined()) {
        threshold = InputLib_Call(f, &InputLibHooks::axisIsDirectional, {constant}).Bool() ? kDirectionalThreshold
                                                                                           : kAnalogueThreshold;
      } else {
        threshold = Var(f.Call(qxl_Script_input_axis_threshold_get, {constant, scan.player}), var___mini).Get();
      }
      if (!(f.Call(aifn_abs, {value}) - threshold > epsilon) || !Accepted(f, scan, constant)) continue;
      binding = f.Call(qxl_Script_input_binding_gamepad_axis, {constant, value < 0.0});
    } else {
      if (!InputLib_Call(f, &InputLibHooks::gamepadCheck, {slot, constant}).Bool() || !Accepted(f, scan, constant))
        continue;
      binding = f.Call(qxl_Script_input_binding_gamepad_button, {constant});
    }
    if (tie) InputBinding_Invoke(f, binding, var___gamepad_set, {slot});
    Add(f, scan, binding);
  }
}

// Every element of the list, checked and then scanned, in order.
void ScanList(CScriptFrame& f, const Scan& scan, const CValue& list) {
  const CValue& state = scan.state;
  const int32_t count = list.Length();
  for (int32_t i = 0; i < count; ++i) {
    const CValue source = list[i];
    if (!input_sources::IsSource(f, state, source)) {
      f.Call(qxl_Script___input_error, {"Value in filter array is not a source (index ", i, ", ", source, ")"});
      return;
    }
    if (source == Var(state, var___source_keyboard).Get() &&
        Var(state, var___any_keyboard_binding_defined).Get().Bool())
      ScanKeys(f, scan);
    if (source == Var(state, var___source_mouse).Get()) ScanMouse(f, scan);
    if (Var(source, var___source).Get() == INPUT_SOURCE_GAMEPAD &&
        Var(state, var___any_gamepad_binding_defined).Get().Bool())
      ScanGamepad(f, scan, Var(source, var___gamepad).Get());
  }
}

bool NonEmptyArray(const CValue& value) { return value.Kind() == VALUE_ARRAY && value.Length() > 0; }

}  // namespace input_active_input

// Arguments: the ignore list, the allow list, the source filter (undefined:
// the keyboard and mouse, then every gamepad source). A new array.
QXL_SCRIPT(input_debug_all_input) {
  namespace ai = input_active_input;
  const CValue state = InputLib_StateOf(f, qxl_id_input_debug_all_input);
  ai::Scan scan{state, CValue(), CValue(), CValue(), f.Call(fn_array_create, {0})};
  scan.allow = InputLib_InputSet(f, f.Arg(1));
  scan.ignore = InputLib_InputSet(f, f.Arg(0));
  CValue list = f.Arg(2);
  if (list.IsUndefined()) {
    list = f.Call(fn_array_create, {0});
    f.Call(aifn_array_push, {list, Var(state, var___source_keyboard).Get()});
    const CValue pads = Var(state, var___source_gamepad).Get();
    for (int32_t i = 0; i < pads.Length(); ++i) f.Call(aifn_array_push, {list, pads[i]});
  }
  if (ai::NonEmptyArray(list)) ai::ScanList(f, scan, list);
  f.Return(scan.result);
}
INPUT_SCRIPT_FILE(input_debug_all_input) {}

// Argument: the player index (0). What the player's rebinding scan would
// see now, with its parameters; [] wherever that scan would fail.
QXL_SCRIPT(input_debug_player_input) {
  namespace ai = input_active_input;
  const CValue state = InputLib_StateOf(f, qxl_id_input_debug_player_input);
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(0));
  const CValue player = Var(state, var___players).Get()[index];
  ai::Scan scan{state, Var(player, var___rebind_ignore_struct).Get(), Var(player, var___rebind_allow_struct).Get(),
                CValue(index), f.Call(fn_array_create, {0})};
  const CValue sources = Var(player, var___source_array).Get();
  CValue list = Var(player, var___rebind_source_filter).Get();
  if (list.IsUndefined() || (list.Kind() == VALUE_PTR && list.v.ptr == nullptr)) list = sources;
  const bool unusable =
      InputLib_CallMethod(f, player, var___source_contains, {Var(state, var___source_touch).Get(), false}).Bool() ||
      !ai::NonEmptyArray(sources) || !ai::NonEmptyArray(list) || Var(player, var___ghost).Get().Bool() ||
      !Var(player, var___active).Get().Bool() || !Var(player, var___connected).Get().Bool();
  if (!unusable) ai::ScanList(f, scan, list);
  f.Return(scan.result);
}
INPUT_SCRIPT_FILE(input_debug_player_input) {}
