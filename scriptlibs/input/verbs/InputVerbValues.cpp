// A verb's value, its largest value this hold and its analogue flag;
// consumption, which hides a verb until it is pressed afresh; and forced
// values, which the player's next source evaluation takes as input.
// Invariant: consumption writes exactly `__consumed`, `__previous_held`,
// `__inactive` and `__toggle_state` of each verb it reaches, in that order,
// and stops at the first unrecognised verb with the verbs before it
// consumed; a forced value reaches the player already clamped to 0..1.
#include <algorithm>
#include <cmath>

#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace {

// The sum of a field over a verb argument; false for an inactive verb,
// which adds 0 to a sum.
CValue Sum(CScriptFrame& f, const CValue& global, const CVariableBinding& field, const CValue& verb, int32_t player,
           int32_t depth) {
  if (verb.Kind() == VALUE_ARRAY) {
    CValue total = 0;
    if (!InputLib_VerbDepthOk(f, verb, depth)) return total;
    for (int32_t i = 0; i < verb.Length(); ++i) total += Sum(f, global, field, verb[i], player, depth + 1);
    return total;
  }
  const CValue state = InputLib_VerbState(f, global, player, verb);
  if (state.Obj() == nullptr) return CValue();
  if (Var(state, var___inactive).Bool()) return false;
  return Var(state, field).Get();
}

CValue IsAnalogue(CScriptFrame& f, const CValue& global, const CValue& verb, int32_t player, int32_t depth) {
  if (verb.Kind() == VALUE_ARRAY) {
    if (!InputLib_VerbDepthOk(f, verb, depth)) return false;
    for (int32_t i = 0; i < verb.Length(); ++i)
      if (IsAnalogue(f, global, verb[i], player, depth + 1).Bool()) return true;
    return false;
  }
  const CValue state = InputLib_VerbState(f, global, player, verb);
  // Inactive verbs still tell where their last value came from.
  return state.Obj() == nullptr ? CValue() : Var(state, var___analogue).Get();
}

// False when an error was raised (and suppressed): the consumption stops.
bool Consume(CScriptFrame& f, const CValue& global, const CValue& verb, const CValue& playerIndex, int32_t depth) {
  if (playerIndex == -3.0) {
    for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p)
      if (!Consume(f, global, verb, p, 0)) return false;
    return true;
  }
  const int32_t player = InputLib_PlayerIndex(f, playerIndex);
  if (verb == -3.0) {
    const CValue dict = Var(Var(global, var___players)[player], var___verb_state_dict).Get();
    const CValue names = f.Call(fn_variable_struct_get_names, {dict});
    for (int32_t i = 0; i < names.Length(); ++i)
      if (!Consume(f, global, names[i], player, depth)) return false;
    return true;
  }
  if (verb.Kind() == VALUE_ARRAY) {
    if (!InputLib_VerbDepthOk(f, verb, depth)) return false;
    for (int32_t i = 0; i < verb.Length(); ++i)
      if (!Consume(f, global, verb[i], player, depth + 1)) return false;
    return true;
  }
  const CValue state = InputLib_VerbState(f, global, player, verb);
  if (state.Obj() == nullptr) return false;
  // Held input stays hidden until it is let go and pressed again.
  Var(state, var___consumed) = true;
  Var(state, var___previous_held) = true;
  Var(state, var___inactive) = true;
  Var(state, var___toggle_state) = false;
  return true;
}

}  // namespace

// Arguments of the three readers: verb (name or array), player index.
QXL_SCRIPT(input_value) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_value);
  const int32_t player = InputLib_PlayerIndex(f, f.Arg(1));
  f.Return(Sum(f, global, var___value, f.Arg(0), player, 0));
}
INPUT_SCRIPT_FILE(input_value) {}

QXL_SCRIPT(input_max_value) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_max_value);
  const int32_t player = InputLib_PlayerIndex(f, f.Arg(1));
  f.Return(Sum(f, global, var___max_value, f.Arg(0), player, 0));
}
INPUT_SCRIPT_FILE(input_max_value) {}

QXL_SCRIPT(input_is_analogue) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_is_analogue);
  const int32_t player = InputLib_PlayerIndex(f, f.Arg(1));
  f.Return(IsAnalogue(f, global, f.Arg(0), player, 0));
}
INPUT_SCRIPT_FILE(input_is_analogue) {}

// Arguments: verb (name, array, or -3 for every verb of the player), player index (-3: every player).
QXL_SCRIPT(input_verb_consume) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_verb_consume);
  Consume(f, global, f.Arg(0), f.Arg(1), 0);
}
INPUT_SCRIPT_FILE(input_verb_consume) {}

// Arguments: verb, value, player index, analogue flag (true when missing).
QXL_SCRIPT(input_verb_set) {
  const CValue analogue = f.Arg(3).IsUndefined() ? CValue(true) : f.Arg(3);
  const CValue global = InputLib_StateOf(f, qxl_id_input_verb_set);
  const int32_t player = InputLib_PlayerIndex(f, f.Arg(2));
  const double value = f.Arg(1).Real();
  // NaN has no place in 0..1: it would pass for neither held nor released.
  const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
  InputLib_CallMethod(f, Var(global, var___players)[player], var___verb_set, {f.Arg(0), clamped, analogue});
}
INPUT_SCRIPT_FILE(input_verb_set) {}
