// Which player uses which source: the answers come from the players'
// source lists, so they follow assignment, not the latest key press.
// Invariant: input_players_using_source returns one array object for the
// whole run, refilled by every call without the first-only flag.
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/sources/InputSources.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputTickNames.h"

QXL_VAR(_using_result);

namespace {

// input_source_using of one of the library's sources, by state member.
void UsingSource(CScriptFrame& f, const NameBinding& script, const CVariableBinding& member) {
  const CValue state = InputLib_StateOf(f, script);
  const CValue index = f.argc > 0 ? f.Arg(0) : CValue();
  f.Return(f.Call(qxl_Script_input_source_using, {Var(state, member), index}));
}

}  // namespace

// The pad array asks for any pad source, connected or not.
QXL_SCRIPT(input_player_using_gamepad) { UsingSource(f, qxl_id_input_player_using_gamepad, var___source_gamepad); }
INPUT_SCRIPT_FILE(input_player_using_gamepad) {}

QXL_SCRIPT(input_player_using_keyboard) { UsingSource(f, qxl_id_input_player_using_keyboard, var___source_keyboard); }
INPUT_SCRIPT_FILE(input_player_using_keyboard) {}

QXL_SCRIPT(input_player_using_mouse) { UsingSource(f, qxl_id_input_player_using_mouse, var___source_mouse); }
INPUT_SCRIPT_FILE(input_player_using_mouse) {}

QXL_SCRIPT(input_player_using_touch) { UsingSource(f, qxl_id_input_player_using_touch, var___source_touch); }
INPUT_SCRIPT_FILE(input_player_using_touch) {}

// Arguments: a source or an array of them (the pad array tests its pads one
// by one), first-only flag = false. Elements are checked only while a
// connected player is examined, up to its first match.
QXL_SCRIPT(input_players_using_source) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_players_using_source);
  ZqrObjectBase* statics = InputLib_Statics(qxl_id_input_players_using_source);
  if (InputLib_Unset(Var(statics, var__using_result).Get()))
    Var(statics, var__using_result) = f.Call(fn_array_create, {0});
  const CValue result = Var(statics, var__using_result).Get();
  const bool firstOnly = f.argc > 1 && !f.Arg(1).IsUndefined() && f.Arg(1).Bool();
  if (!firstOnly) f.Call(fn_array_resize, {result, 0});
  CValue sources = f.Arg(0);
  if (sources.Kind() != VALUE_ARRAY) sources = f.Call(fn_array_create, {1, sources});
  const CValue pads = Var(state, var___source_gamepad).Get();
  const CValue players = Var(state, var___players).Get();
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p) {
    const CValue player = players[p];
    if (!Var(player, var___connected).Bool()) continue;
    for (int32_t i = 0; i < sources.Length(); ++i) {
      const CValue s = sources[i];
      const bool padArray = s.Kind() == VALUE_ARRAY && s.v.arr == pads.v.arr;
      if (!padArray && !input_sources::IsSource(f, state, s))
        f.Call(qxl_Script___input_error, {"Invalid source provided (", s, ")"});
      if (InputLib_CallMethod(f, player, var___source_contains, {s}).Bool()) {
        if (firstOnly) {
          f.Return(p);
          return;
        }
        f.Call(fn_array_push, {result, p});
        break;
      }
    }
  }
  if (firstOnly) return;
  f.Return(result);
}
INPUT_SCRIPT_FILE(input_players_using_source) {}
