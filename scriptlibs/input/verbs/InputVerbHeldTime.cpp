// How long a verb has been held, in frames: while held, and in the frame of
// its release for the hold that has just ended.
// Invariant: both give -1 for an inactive verb, so a consumed or grouped-off
// verb never reports a hold; the released time equals what input_held_time
// gave in the last held frame.
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace {

// The verb state of f's arguments (verb, player index); null when raised.
CValue HeldVerb(CScriptFrame& f, const NameBinding& script, CValue* global) {
  *global = InputLib_StateOf(f, script);
  const int32_t player = InputLib_PlayerIndex(f, f.Arg(1));
  return InputLib_VerbState(f, *global, player, f.Arg(0));
}

}  // namespace

QXL_SCRIPT(input_held_time) {
  CValue global;
  const CValue state = HeldVerb(f, qxl_id_input_held_time, &global);
  if (state.Obj() == nullptr || Var(state, var___inactive).Bool() || !Var(state, var___held).Bool()) {
    f.Return(-1);
    return;
  }
  f.Return(f.Call(qxl_Script___input_get_time) - Var(state, var___press_time).Get());
}
INPUT_SCRIPT_FILE(input_held_time) {}

QXL_SCRIPT(input_held_time_released) {
  CValue global;
  const CValue state = HeldVerb(f, qxl_id_input_held_time_released, &global);
  if (state.Obj() == nullptr || Var(state, var___inactive).Bool() || Var(global, var___cleared).Bool() ||
      !Var(state, var___release).Bool()) {
    f.Return(-1);
    return;
  }
  const CValue held = Var(global, var___frame).Get() - 1 - Var(state, var___press_time).Get();
  // max(): the first of equal values, so 0 when the hold was shorter.
  f.Return(held > 0.0 ? held : CValue(0));
}
INPUT_SCRIPT_FILE(input_held_time_released) {}
