// The library's settings document: the accessibility switches with their
// verb sets, the mouse capture and every player's settings, exported as a
// struct or JSON text and imported in the current underscored form or the
// older one, part by part.
// Invariants: an import either completes or, on any error after its
// document was found to be a struct, imports the export it took first and
// raises the same error, so a damaged document never leaves players reset
// or settings half applied; a verification leaves the settings as its
// backup export held them.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Variable.h"
#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputSettingsExport.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

// The document's members, current form.
QXL_VAR(__accessibility);
QXL_VAR(__momentary_state);
QXL_VAR(__momentary_verbs);
QXL_VAR(__cooldown_verbs);
QXL_VAR(__capture);
QXL_VAR(__sensitivity);

namespace input_system_settings {

CValue Get(CScriptFrame& f, const CValue& record, const char* name) { return InputLib_Member(f, record, name); }
void Set(CScriptFrame& f, const CValue& record, const char* name, const CValue& value) {
  InputLib_SetMember(f, record, name, value);
}

// A plain member read: a missing member is the engine's error.
CValue Plain(const CValue& record, const CVariableBinding& member) {
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  Variable_GetOnValue(&record.v, member.m_binding.id, ARRAY_INDEX_NONE, &out, false, false);
  if (RValue_Kind(&out) == VALUE_UNSET) RValue_InitUndefined(&out);
  return CValue::Adopt(out);
}

void Raise(CScriptFrame& f, CArgs pieces) { f.Call(qxl_Script___input_error, pieces); }

// A set of verb names from an array of them; false when it raised.
bool FillSet(CScriptFrame& f, const CValue& state, const CVariableBinding& set, const CValue& verbs,
             const char* corrupted) {
  Var(state, set) = CValue::NewStruct();
  if (verbs.Kind() != VALUE_ARRAY) {
    Raise(f, {corrupted});
    return false;
  }
  const CValue dict = Var(state, set).Get();
  for (int32_t i = 0; i < verbs.Length(); ++i) f.Call(fn_variable_struct_set, {dict, verbs[i], true});
  return true;
}

// Steps after the players are reset, in the order the state changes.
void Apply(CScriptFrame& f, const CValue& state, const CValue& document) {
  CValue accessibility = Get(f, document, "__accessibility");
  if (!InputLib_IsStruct(accessibility)) {
    accessibility = Get(f, document, "accessibility");
    if (!InputLib_IsStruct(accessibility)) {
      Raise(f, {"Accessibility settings are corrupted"});
      return;
    }
    Set(f, document, "__accessibility", accessibility);
    for (const char* name : {"momentary_state", "momentary_verbs", "cooldown_state", "cooldown_verbs"})
      Set(f, accessibility, (std::string("__") + name).c_str(), Get(f, accessibility, name));
  }
  Var(state, var___toggle_momentary_state) = Plain(accessibility, var___momentary_state);
  if (!FillSet(f, state, var___toggle_momentary_dict, Plain(accessibility, var___momentary_verbs),
               "Momentary toggle verbs are corrupted"))
    return;
  Var(state, var___cooldown_state) = Plain(accessibility, var___cooldown_state);
  if (!FillSet(f, state, var___cooldown_dict, Plain(accessibility, var___cooldown_verbs),
               "Cooldown verbs are corrupted"))
    return;

  CValue mouse = Get(f, document, "__mouse");
  if (InputLib_IsStruct(mouse)) {
    InputLib_Call(f, &InputLibHooks::mouseCaptureSet, {Plain(mouse, var___capture), Plain(mouse, var___sensitivity)});
  } else {
    mouse = Get(f, document, "mouse");
    if (!InputLib_IsStruct(mouse)) {
      Raise(f, {"Mouse settings are corrupted"});
      return;
    }
    Set(f, document, "__mouse", mouse);
    InputLib_Call(f, &InputLibHooks::mouseCaptureSet, {Get(f, mouse, "capture"), Get(f, mouse, "sensitivity")});
  }

  CValue players = Get(f, document, "__players");
  if (players.Kind() != VALUE_ARRAY) {
    players = Get(f, document, "players");
    if (players.Kind() != VALUE_ARRAY) {
      Raise(f, {"Player settings are corrupted"});
      return;
    }
    Set(f, document, "__players", players);
  }
  const CValue own = Var(state, var___players).Get();
  const int32_t found = players.Length();
  if (found != own.Length()) {
    Raise(f, {"Player settings length mismatch\nFound ", found, " players in JSON but we are expecting ", own.Length(),
              " players"});
    return;
  }
  for (int32_t i = 0; i < found; ++i) InputLib_CallMethod(f, own[i], var___import, {players[i]});
}

}  // namespace input_system_settings

// Arguments: output string (default true), prettify (default false).
QXL_SCRIPT(input_system_export) {
  namespace ss = input_system_settings;
  const CValue state = InputLib_StateOf(f, qxl_id_input_system_export);
  const CValue string = f.Arg(0).IsUndefined() ? CValue(true) : f.Arg(0);
  const CValue prettify = f.Arg(1).IsUndefined() ? CValue(false) : f.Arg(1);
  const CValue players = f.Call(fn_array_create, {int32_t(INPUT_MAX_PLAYERS)});
  const CValue accessibility = CValue::NewStruct();
  Var(accessibility, var___momentary_state) = Var(state, var___toggle_momentary_state).Get();
  Var(accessibility, var___momentary_verbs) =
      f.Call(fn_variable_struct_get_names, {Var(state, var___toggle_momentary_dict)});
  Var(accessibility, var___cooldown_state) = Var(state, var___cooldown_state).Get();
  Var(accessibility, var___cooldown_verbs) = f.Call(fn_variable_struct_get_names, {Var(state, var___cooldown_dict)});
  const CValue mouse = CValue::NewStruct();
  Var(mouse, var___capture) = Var(state, var___mouse_capture).Get();
  Var(mouse, var___sensitivity) = Var(state, var___mouse_capture_sensitivity).Get();
  const CValue root = CValue::NewStruct();
  ss::Set(f, root, "__accessibility", accessibility);
  ss::Set(f, root, "__mouse", mouse);
  ss::Set(f, root, "__players", players);
  const CValue own = Var(state, var___players).Get();
  // Writes through array_set change the array the struct holds.
  for (int32_t i = 0; i < int32_t(INPUT_MAX_PLAYERS); ++i)
    f.Call(fn_array_set, {players, i, InputLib_CallMethod(f, own[i], var___export)});
  if (!string.Bool()) {
    f.Return(root);
  } else if (prettify.Bool()) {
    f.Return(f.Call(qxl_Script___input_snap_to_json, {root, true, true}));
  } else {
    f.Return(f.Call(fn_json_stringify, {root}));
  }
}
INPUT_SCRIPT_FILE(input_system_export) {}

// Argument: the document, JSON text or a struct. On an error after the
// document was accepted as a struct, the settings exported first are
// imported again before the same error goes on.
QXL_SCRIPT(input_system_import) {
  namespace ss = input_system_settings;
  const CValue state = InputLib_StateOf(f, qxl_id_input_system_import);
  const CValue data = f.Arg(0);
  const CValue document = data.Kind() == VALUE_STRING ? f.Call(fn_json_parse, {data}) : data;
  if (!InputLib_IsStruct(document)) {
    ss::Raise(f, {"Input must be valid JSON (typeof=", CValue(TypeOf(data)), ")"});
    return;
  }
  const CValue backup = f.Call(qxl_Script_input_system_export, {false});
  CTryScope scope;
  try {
    f.Call(qxl_Script_input_system_reset);
    ss::Apply(f, state, document);
  } catch (ZqrQXLException& e) {
    scope.Caught(e);
    f.Call(qxl_Script_input_system_reset);
    ss::Apply(f, state, backup);
    throw;
  }
}
INPUT_SCRIPT_FILE(input_system_import) {}

// Arguments: the document; return error (default false). The bool, or with
// return error the caught value (undefined when there was none).
QXL_SCRIPT(input_system_verify) {
  const CValue backup = f.Call(qxl_Script_input_system_export, {false, CValue()});
  CValue error;
  Try([&] { f.Call(qxl_Script_input_system_import, {f.Arg(0)}); },
      [&](const CValue& caught) {
        error = caught;
        f.Call(qxl_Script___input_trace, {"input_system_verify() failed with the following error: ", error});
      });
  f.Call(qxl_Script_input_system_import, {backup});
  if (f.Arg(1).IsUndefined() ? false : f.Arg(1).Bool()) {
    f.Return(error);
  } else {
    f.Return(error.IsUndefined());
  }
}
INPUT_SCRIPT_FILE(input_system_verify) {}
