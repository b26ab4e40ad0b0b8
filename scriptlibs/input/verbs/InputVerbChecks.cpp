// The public answers the game's Step events ask of a verb: held, pressed,
// released (now or within a buffer of frames), due to repeat, the held verb
// pressed last, and whether any device shows new input.
// Invariant: these only read verb states, the clock and `__cleared`
// (input_clear_momentary writes `__cleared` and nothing else), so within a
// frame the same call gives the same answer until `__cleared` changes.
#include <cmath>

#include "scriptlibs/input/config/InputConfigVerbBehaviour.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace {

constexpr InputVerbCheck kHeld = {&var___held, &var___held_time, false, true};
constexpr InputVerbCheck kPressed = {&var___press, &var___press_time, true, true};
constexpr InputVerbCheck kReleased = {&var___release, &var___release_time, true, true};

// Arguments default when missing or undefined.
CValue ArgOr(CScriptFrame& f, int32_t i, const CValue& fallback) {
  return f.Arg(i).IsUndefined() ? fallback : f.Arg(i);
}

}  // namespace

// Arguments of the three: verb (name, array, or -3 for every basic verb), player index, buffer in frames.
QXL_SCRIPT(input_check) { f.Return(InputLib_RunVerbCheck(f, qxl_id_input_check, kHeld)); }
INPUT_SCRIPT_FILE(input_check) {}

QXL_SCRIPT(input_check_pressed) { f.Return(InputLib_RunVerbCheck(f, qxl_id_input_check_pressed, kPressed)); }
INPUT_SCRIPT_FILE(input_check_pressed) {}

QXL_SCRIPT(input_check_released) { f.Return(InputLib_RunVerbCheck(f, qxl_id_input_check_released, kReleased)); }
INPUT_SCRIPT_FILE(input_check_released) {}

// Arguments: verb (one name), player index, delay, predelay (both in frames).
QXL_SCRIPT(input_check_repeat) {
  const CValue delay = ArgOr(f, 2, INPUT_REPEAT_DEFAULT_DELAY);
  const CValue predelay = ArgOr(f, 3, INPUT_REPEAT_DEFAULT_PREDELAY);
  const CValue global = InputLib_StateOf(f, qxl_id_input_check_repeat);
  const int32_t player = InputLib_PlayerIndex(f, f.Arg(1));
  const CValue state = InputLib_VerbState(f, global, player, f.Arg(0));
  if (state.Obj() == nullptr || Var(global, var___cleared).Bool() || Var(state, var___inactive).Bool() ||
      !Var(state, var___held).Bool()) {
    f.Return(false);
    return;
  }
  const CValue pressed = Var(state, var___press_time).Get();
  const CValue elapsed = f.Call(qxl_Script___input_get_time) - pressed - predelay;
  if (elapsed < 0.0) {
    f.Return(false);
    return;
  }
  const CValue previous = f.Call(qxl_Script___input_get_previous_time) - pressed - predelay;
  // A repeat falls in the frame whose count of whole delays since the predelay is new.
  f.Return(CValue(std::floor((elapsed / delay).Real())) > CValue(std::floor((previous / delay).Real())));
}
INPUT_SCRIPT_FILE(input_check_repeat) {}

// Arguments: verbs (an array; anything else stands for every basic verb), player index.
QXL_SCRIPT(input_check_press_most_recent) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_check_press_most_recent);
  const int32_t player = InputLib_PlayerIndex(f, f.Arg(1));
  const CValue verbs = f.Arg(0).Kind() == VALUE_ARRAY ? f.Arg(0) : Var(global, var___basic_verb_array).Get();
  CValue latest = -1;
  CValue found;
  for (int32_t i = 0; i < verbs.Length(); ++i) {
    const CValue verb = verbs[i];
    const CValue state = InputLib_VerbState(f, global, player, verb);
    if (state.Obj() == nullptr) return;
    // Strictly later only: of equal press times the earlier element stays.
    const CValue pressed = Var(state, var___press_time).Get();
    if (pressed > latest && f.Call(qxl_Script_input_check, {verb, player}).Bool()) {
      latest = pressed;
      found = verb;
    }
  }
  f.Return(found);
}
INPUT_SCRIPT_FILE(input_check_press_most_recent) {}

// Arguments are ignored.
QXL_SCRIPT(input_any_pressed) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_any_pressed);
  if (Var(global, var___cleared).Bool()) {
    f.Return(false);
    return;
  }
  f.Return(InputLib_Call(f, &InputLibHooks::sourceDetectInput, {-3, false}));
}
INPUT_SCRIPT_FILE(input_any_pressed) {}

// Argument: the new `__cleared`, stored as given.
QXL_SCRIPT(input_clear_momentary) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_clear_momentary);
  Var(global, var___cleared) = f.Arg(0);
}
INPUT_SCRIPT_FILE(input_clear_momentary) {}
