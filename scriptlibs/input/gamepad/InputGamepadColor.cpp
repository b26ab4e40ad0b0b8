// Light colours and pad-number lights: each player's colour, which the
// player hands to every gamepad it uses, a gamepad's return to its own
// colour when it leaves a player, and the lights a slot shows.
// Invariants: a colour reaches the player (and so a device) only after the
// player index and then the colour passed their checks; the pattern query
// never raises and hands out either a gamepad's own record or the one
// shared fallback record.
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

inline CVariableBinding pad__led_pattern_unknown{"_led_pattern_unknown"};
QXL_FUNCTION_NAMED(colorfn_is_numeric, "is_numeric");

namespace input_gamepad_color {

constexpr double kWhite = 16777215;

// The player at a checked index; undefined when the check refused it (the
// error is raised, or only recorded while errors are suppressed).
CValue PlayerAt(CScriptFrame& f, const NameBinding& script, const CValue& index) {
  const CValue state = InputLib_StateOf(f, script);
  const int32_t player = InputLib_PlayerIndex(f, index);
  if (InputLib_IsNumber(index) && !(index >= 0.0 && index < INPUT_MAX_PLAYERS)) return CValue();
  return Var(state, var___players).Get()[player];
}

}  // namespace input_gamepad_color

namespace igc = input_gamepad_color;

// Argument: the player index (undefined: 0).
QXL_SCRIPT(input_color_get) {
  const CValue player = igc::PlayerAt(f, qxl_id_input_color_get, f.Arg(0));
  if (InputLib_IsStruct(player)) f.Return(Var(player, var___color).Get());
}
INPUT_SCRIPT_FILE(input_color_get) {}

// Arguments: the colour (0 to 16,777,215, red in the low byte), the player
// index (undefined: 0).
QXL_SCRIPT(input_color_set) {
  const CValue player = igc::PlayerAt(f, qxl_id_input_color_set, f.Arg(1));
  if (!InputLib_IsStruct(player)) return;
  const CValue colour = f.Arg(0);
  // NaN passes both bounds but is no colour a device can show.
  const bool valid = f.Call(colorfn_is_numeric, {colour}).Bool() && colour.Real() == colour.Real() && !(colour < 0.0) &&
                     !(colour > igc::kWhite);
  if (!valid) {
    f.Call(qxl_Script___input_error, {"Invalid color value ", colour});
    return;
  }
  InputLib_CallMethod(f, player, var___color_set, {colour});
}
INPUT_SCRIPT_FILE(input_color_set) {}

// Argument: the player index (undefined: 0).
QXL_SCRIPT(input_color_reset) {
  const CValue player = igc::PlayerAt(f, qxl_id_input_color_reset, f.Arg(0));
  if (InputLib_IsStruct(player)) InputLib_CallMethod(f, player, var___color_set, {CValue()});
}
INPUT_SCRIPT_FILE(input_color_reset) {}

// Argument: a gamepad slot. The pad shows its user's default colour again;
// the players' colours are not touched.
QXL_SCRIPT(__input_gamepad_reset_color) {
  const CValue state = InputLib_StateOf(f, qxl_id___input_gamepad_reset_color);
  const CValue slot = f.Arg(0);
  if (!InputLib_IsNumber(slot) || slot < 0.0) return;
  const CValue pad = InputLib_ElementAt(Var(state, var___gamepads).Get(), slot);
  if (InputLib_IsStruct(pad)) InputLib_CallMethod(f, pad, pad___color_set, {CValue()});
}
INPUT_SCRIPT_FILE(__input_gamepad_reset_color) {}

// Argument: a gamepad slot (may be missing). The slot's pattern record
// itself, or the shared fallback {0, [], "unknown"}.
QXL_SCRIPT(input_led_pattern_get) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id_input_led_pattern_get);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var__global).Get())) {
    Var(statics, var__global) = f.Call(qxl_Script___input_global);
    CValue unknown = CValue::NewStruct();
    Var(unknown, var___value) = 0;
    Var(unknown, pad___pattern) = f.Call(fn_array_create, {0});
    Var(unknown, pad___layout) = CValue("unknown");
    Var(statics, pad__led_pattern_unknown) = unknown;
  }
  const CValue fallback = Var(statics, pad__led_pattern_unknown).Get();
  const CValue pads = Var(Var(statics, var__global).Get(), var___gamepads).Get();
  // A slot that is no number, NaN or out of range finds no record.
  const CValue pad = InputLib_ElementAt(pads, f.Arg(0));
  if (!InputLib_IsStruct(pad)) {
    f.Return(fallback);
    return;
  }
  const CValue pattern = Var(pad, pad___led_pattern).Get();
  f.Return(InputLib_Unset(pattern) ? fallback : pattern);
}
INPUT_SCRIPT_FILE(input_led_pattern_get) {}
