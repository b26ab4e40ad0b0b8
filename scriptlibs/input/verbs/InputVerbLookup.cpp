// Finding a verb's state and walking verb arguments, shared by every public
// verb script, and the boolean-and-time check that twelve of them are.
// Invariant: a lookup never answers for a verb the player lacks (it raises
// instead), and a walk enters at most kInputVerbArrayDepth arrays.
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

CValue InputLib_VerbState(CScriptFrame& f, const CValue& global, int32_t player, const CValue& verb) {
  const CValue record = Var(global, var___players)[player];
  CValue state = f.Call(fn_variable_struct_get, {Var(record, var___verb_state_dict), verb});
  if (InputLib_IsStruct(state)) return state;
  f.Call(qxl_Script___input_error, {"Verb not recognised (", verb, ")"});
  return CValue();
}

bool InputLib_VerbDepthOk(CScriptFrame& f, const CValue& array, int32_t depth) {
  if (depth < kInputVerbArrayDepth) return true;
  f.Call(qxl_Script___input_error, {"Verb not recognised (", array, ")"});
  return false;
}

namespace {

bool Check(CScriptFrame& f, const CValue& global, const InputVerbCheck& check, const CValue& verb, int32_t player,
           const CValue& buffer, int32_t depth) {
  if (check.everyBasicVerb && verb == -3.0)
    return Check(f, global, check, Var(global, var___basic_verb_array).Get(), player, buffer, depth);
  if (verb.Kind() == VALUE_ARRAY) {
    if (!InputLib_VerbDepthOk(f, verb, depth)) return false;
    // The first true element decides: the ones after it are never looked up.
    for (int32_t i = 0; i < verb.Length(); ++i)
      if (Check(f, global, check, verb[i], player, buffer, depth + 1)) return true;
    return false;
  }
  const CValue state = InputLib_VerbState(f, global, player, verb);
  if (state.Obj() == nullptr || Var(state, var___inactive).Bool()) return false;
  if (buffer > 0.0) {
    const CValue at = Var(state, *check.time).Get();
    return at >= 0.0 && f.Call(qxl_Script___input_get_time) - at <= buffer;
  }
  if (check.honoursCleared && Var(global, var___cleared).Bool()) return false;
  return Var(state, *check.flag).Bool();
}

}  // namespace

bool InputLib_RunVerbCheck(CScriptFrame& f, const NameBinding& script, const InputVerbCheck& check) {
  const CValue buffer = f.Arg(2).IsUndefined() ? CValue(0) : f.Arg(2);
  const CValue global = InputLib_StateOf(f, script);
  const int32_t player = InputLib_PlayerIndex(f, f.Arg(1));
  return Check(f, global, check, f.Arg(0), player, buffer, 0);
}
