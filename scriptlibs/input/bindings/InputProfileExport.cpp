// The public profile export, import, verification and copy: each defaults
// and checks its player indices, then works through the player's own
// profile export and import.
// Invariants: every index check runs before any player method, so a
// refused call changes nothing; a verification leaves the profile as its
// backup export held it; a copy shares no binding record with its source.
#include <cmath>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputSettingsExport.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_profile_export {

// The copy's own index check: "Invalid <role> player index provided (" or
// "<Role> player index too large ("; false when it raised.
bool CheckCopyIndex(CScriptFrame& f, const CValue& index, const char* invalid, const char* large) {
  const uint32_t kind = index.Kind();
  const bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
  if ((number && std::isnan(index.Real())) || index < 0.0) {
    f.Call(qxl_Script___input_error, {invalid, index, ")"});
    return false;
  }
  if (index >= INPUT_MAX_PLAYERS) {
    f.Call(qxl_Script___input_error, {large, index, " must be less than ", INPUT_MAX_PLAYERS,
                                      ")\nIncrease INPUT_MAX_PLAYERS to support more players"});
    return false;
  }
  return true;
}

}  // namespace input_profile_export

// Arguments: the profile name; the player index (default 0); output string
// (default true); prettify (default false).
QXL_SCRIPT(input_profile_export) {
  const CValue player = InputLib_PlayerOf(f, qxl_id_input_profile_export, f.Arg(1));
  const CValue string = f.Arg(2).IsUndefined() ? CValue(true) : f.Arg(2);
  const CValue prettify = f.Arg(3).IsUndefined() ? CValue(false) : f.Arg(3);
  f.Return(InputLib_CallMethod(f, player, var___profile_export, {f.Arg(0), string, prettify}));
}
INPUT_SCRIPT_FILE(input_profile_export) {}

// Arguments: the profile export (text or struct); the profile name; the
// player index (default 0).
QXL_SCRIPT(input_profile_import) {
  const CValue player = InputLib_PlayerOf(f, qxl_id_input_profile_import, f.Arg(2));
  InputLib_CallMethod(f, player, var___profile_import, {f.Arg(0), f.Arg(1)});
}
INPUT_SCRIPT_FILE(input_profile_import) {}

// Arguments as input_profile_import. True when the test import raised
// nothing; either way the profile is imported again from a backup taken
// first. Only the test import is guarded.
QXL_SCRIPT(input_profile_verify) {
  const CValue data = f.Arg(0);
  const CValue name = f.Arg(1);
  const CValue index = f.Arg(2).IsUndefined() ? CValue(0) : f.Arg(2);
  const CValue player = InputLib_PlayerOf(f, qxl_id_input_profile_verify, index);
  const CValue backup = f.Call(qxl_Script_input_profile_export, {name, index, false, CValue()});
  CValue error;
  Try(
      [&] {
        InputLib_CallMethod(f, player, var___profile_import, {data, name});
      },
      [&](const CValue& caught) {
        error = caught;
        f.Call(qxl_Script___input_trace, {"input_profile_verify() failed with the following error: ", error});
      });
  f.Call(qxl_Script_input_profile_import, {backup, name, index});
  f.Return(error.IsUndefined());
}
INPUT_SCRIPT_FILE(input_profile_verify) {}

// Arguments: the source player index and profile name, the destination
// player index and profile name (no defaults). The destination profile is
// made when missing; no current profile changes.
QXL_SCRIPT(input_profile_copy) {
  namespace pe = input_profile_export;
  InputLib_StateOf(f, qxl_id_input_profile_copy);
  const CValue source = f.Arg(0);
  const CValue destination = f.Arg(2);
  if (!pe::CheckCopyIndex(f, source, "Invalid source player index provided (", "Source player index too large ("))
    return;
  if (!pe::CheckCopyIndex(f, destination, "Invalid destination player index provided (",
                          "Destination player index too large ("))
    return;
  const CValue exported = f.Call(qxl_Script_input_profile_export, {f.Arg(1), source, false, false});
  f.Call(qxl_Script_input_profile_import, {exported, f.Arg(3), destination});
}
INPUT_SCRIPT_FILE(input_profile_copy) {}
