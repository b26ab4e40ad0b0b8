// Two opposing verbs of one player read as one axis: -1 for the negative
// verb, 1 for the positive one, 0 for neither or a tie.
// Invariant: these only combine the single-verb checks, which validate the
// player index and the verbs first; the most-recent lookup reads press
// times only after both verbs were accepted, and a tie (equal or
// incomparable times) goes to the positive verb.
#include "scriptlibs/input/config/InputConfigVerbBehaviour.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace {

CValue OpposingOr(const CValue& v, const CValue& fallback) { return v.IsUndefined() ? fallback : v; }

bool OpposingHeld(CScriptFrame& f, const CValue& verb, const CValue& player, const CValue& buffer = CValue()) {
  return f.Call(qxl_Script_input_check, {verb, player, buffer}).Bool();
}

// The press time of a verb of a player; undefined (which orders with
// nothing) for a verb the lookup cannot find.
CValue OpposingPressTime(CScriptFrame& f, const CValue& global, const CValue& player, const CValue& verb) {
  const int32_t index = InputLib_PlayerIndex(f, player);
  const CValue dict = Var(Var(global, var___players)[index], var___verb_state_dict).Get();
  const CValue state = f.Call(fn_variable_struct_get, {dict, verb});
  return InputLib_IsStruct(state) ? Var(state, var___press_time).Get() : CValue();
}

bool NegativeMoreRecent(CScriptFrame& f, const CValue& global, const CValue& player) {
  return OpposingPressTime(f, global, player, f.Arg(0)) > OpposingPressTime(f, global, player, f.Arg(1));
}

}  // namespace

// Arguments of the three: negative verb, positive verb, player index, most recent (false).
QXL_SCRIPT(input_check_opposing) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_check_opposing);
  const CValue player = f.Arg(2);
  const bool mostRecent = OpposingOr(f.Arg(3), false).Bool();
  const bool negative = OpposingHeld(f, f.Arg(0), player);
  const bool positive = OpposingHeld(f, f.Arg(1), player);
  if (!negative && !positive) {
    f.Return(0);
  } else if (negative && positive) {
    f.Return(mostRecent ? (NegativeMoreRecent(f, global, player) ? -1 : 1) : 0);
  } else {
    f.Return(negative ? -1 : 1);
  }
}
INPUT_SCRIPT_FILE(input_check_opposing) {}

QXL_SCRIPT(input_check_opposing_pressed) {
  const CValue player = f.Arg(2);
  const bool mostRecent = OpposingOr(f.Arg(3), false).Bool();
  const bool negative = f.Call(qxl_Script_input_check_pressed, {f.Arg(0), player}).Bool();
  const bool positive = f.Call(qxl_Script_input_check_pressed, {f.Arg(1), player}).Bool();
  if (mostRecent) {
    // A press answers for its verb whatever the other one does.
    f.Return((positive ? 1 : 0) - (negative ? 1 : 0));
    return;
  }
  if (!negative && !positive) {
    f.Return(0);
    return;
  }
  const bool heldNegative = OpposingHeld(f, f.Arg(0), player);
  const bool heldPositive = OpposingHeld(f, f.Arg(1), player);
  if (positive && !heldNegative) {
    f.Return(1);
  } else if (negative && !heldPositive) {
    f.Return(-1);
  } else {
    f.Return(0);
  }
}
INPUT_SCRIPT_FILE(input_check_opposing_pressed) {}

// Further arguments: delay and predelay in frames (the repeat check's defaults).
QXL_SCRIPT(input_check_opposing_repeat) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_check_opposing_repeat);
  const CValue negativeVerb = f.Arg(0);
  const CValue positiveVerb = f.Arg(1);
  const CValue player = f.Arg(2);
  const bool mostRecent = OpposingOr(f.Arg(3), false).Bool();
  const CValue delay = OpposingOr(f.Arg(4), INPUT_REPEAT_DEFAULT_DELAY);
  const CValue predelay = OpposingOr(f.Arg(5), INPUT_REPEAT_DEFAULT_PREDELAY);
  const bool negative = OpposingHeld(f, negativeVerb, player);
  const bool positive = OpposingHeld(f, positiveVerb, player);
  if ((!negative && !positive) || (negative && positive && !mostRecent)) {
    f.Return(0);
    return;
  }
  const bool repeatNegative = f.Call(qxl_Script_input_check_repeat, {negativeVerb, player, delay, predelay}).Bool();
  const bool repeatPositive = f.Call(qxl_Script_input_check_repeat, {positiveVerb, player, delay, predelay}).Bool();
  if (!repeatNegative && !repeatPositive) {
    f.Return(0);
    return;
  }
  // A pulse counts only while the other verb stayed away for the whole
  // buffer: not held, for a verb held alone; not pressed, when both are held.
  const CValue buffer = delay + predelay;
  bool towardsNegative = negative;
  if (negative && positive) towardsNegative = NegativeMoreRecent(f, global, player);
  const CValue& other = towardsNegative ? positiveVerb : negativeVerb;
  const bool pulse = towardsNegative ? repeatNegative : repeatPositive;
  if (!pulse) {
    f.Return(0);
    return;
  }
  const bool otherSeen = negative && positive ? f.Call(qxl_Script_input_check_pressed, {other, player, buffer}).Bool()
                                              : OpposingHeld(f, other, player, buffer);
  f.Return(otherSeen ? 0 : (towardsNegative ? -1 : 1));
}
INPUT_SCRIPT_FILE(input_check_opposing_repeat) {}
