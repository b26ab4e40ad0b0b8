// One frame of joining: connected players move down into free lower slots,
// the slots above the maximum lose their sources, free slots take new
// sources that give input, players leave with the leave verb, and a
// joining press of the leave verb below the minimum aborts back to the
// previous source mode.
// Invariant: a joining press is consumed, so the game never sees it and it
// never makes the new player leave in the same frame.
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayerPublic.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/sources/InputJoin.h"
#include "scriptlibs/input/sources/InputSources.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace input_join_tick {

// Asked afresh at each use and not cached, because the swaps, clears and joins of the same tick
// change the answer.
bool Connected(CScriptFrame& f, int32_t p) { return f.Call(qxl_Script_input_player_connected, {double(p)}).Bool(); }

}  // namespace input_join_tick

QXL_SCRIPT(__input_multiplayer_assignment_tick) {
  namespace jt = input_join_tick;
  const CValue state = InputLib_StateOf(f, qxl_id___input_multiplayer_assignment_tick);
  const CValue verb = Var(state, var___join_leave_verb).Get();
  // Checked before anything moves, so an unknown verb ends the tick with every slot as it was. An
  // undefined verb skips the check and turns off both leaving and aborting.
  if (!verb.IsUndefined() && !f.Call(fn_variable_struct_exists, {Var(state, var___basic_verb_dict), verb}).Bool()) {
    f.Call(qxl_Script___input_error, {"Multiplayer leave verb \"", verb,
                                      "\" doesn't exist\n(You should call input_join_params_set() to set the leave "
                                      "verb)"});
    return;
  }
  bool abort = false;
  const int32_t players = int32_t(INPUT_MAX_PLAYERS);

  if (Var(state, var___join_drop_down).Get().Bool()) {
    // Passes repeat until one makes no swap. With four slots and players in 2 and 3, the first
    // pass skips 3, as 2 is taken, then moves 2 to 1 and 1 to 0. The second pass moves 3 to 2 and
    // 2 to 1, and the third finds nothing to do. Neighbours swap only into a free slot, so players
    // keep their relative order.
    for (bool changed = true; changed;) {
      changed = false;
      for (int32_t p = players - 1; p >= 1; --p) {
        if (!jt::Connected(f, p) || jt::Connected(f, p - 1)) continue;
        f.Call(qxl_Script___input_trace,
               {"Assignment: Moving player ", double(p), " (connected) to ", double(p - 1), " (disconnected)"});
        f.Call(qxl_Script_input_player_swap, {double(p), double(p - 1)});
        changed = true;
      }
    }
  }

  const int32_t max = int32_t(Var(state, var___join_player_max).Get().Real());
  // Runs after the drop-down, so a player above the maximum can first move into a free lower slot,
  // and before detection, so the sources given up here can be found as free ones below.
  for (int32_t p = max; p < players; ++p) f.Call(qxl_Script_input_source_clear, {double(p)});

  const CValue min = Var(state, var___join_player_min).Get();
  const CValue callback = Var(state, var___join_abort_callback).Get();
  for (int32_t p = 0; p < max; ++p) {
    if (jt::Connected(f, p)) continue;
    // Only sources no player holds are detected. Each is added to its player before the next slot
    // asks, so two devices used in one frame fill two slots.
    const CValue source = f.Call(qxl_Script_input_source_detect_new);
    if (source.IsUndefined()) continue;
    const CValue player = Var(state, var___players).Get()[p];
    InputLib_CallMethod(f, player, var___source_add, {source});
    InputLib_CallMethod(f, player, var___profile_set_auto);
    // Ticks the new player at once, so that the leave verb check below can already see the new
    // source's press in this frame.
    InputLib_CallMethod(f, player, var___tick);
    // The count includes the player just added. With a minimum of 2, a first joiner pressing the
    // leave verb makes 1 and aborts; a second makes 2 and simply joins. A minimum of 1 never
    // aborts.
    if (!verb.IsUndefined() && f.Call(qxl_Script_input_check_pressed, {verb, double(p)}).Bool() &&
        f.Call(qxl_Script_input_player_connected_count) < min && min > 1.0 && !callback.IsUndefined()) {
      f.Call(qxl_Script___input_trace, {"Assignment: Player ", double(p), " aborted source assignment"});
      // Only noted here: the loop goes on, and the mode change and callback wait until joining and
      // leaving are done.
      abort = true;
    } else {
      f.Call(qxl_Script___input_trace, {"Assignment: Player ", double(p), " joined"});
    }
    // Must stay after the leave verb check, which needs the press, and before the leave loop,
    // which would otherwise clear the new player's sources.
    InputLib_Call(f, &InputLibHooks::verbConsume, {-3.0, double(p)});
  }

  if (!verb.IsUndefined()) {
    for (int32_t p = 0; p < max; ++p) {
      if (!f.Call(qxl_Script_input_check_pressed, {verb, double(p)}).Bool()) continue;
      f.Call(qxl_Script___input_trace, {"Assignment: Player ", double(p), " left"});
      f.Call(qxl_Script_input_source_clear, {double(p)});
    }
  }

  if (abort && !callback.IsUndefined()) {
    // Read before the mode is set, then overwritten with the mode in force afterwards. The
    // callback runs last and so finds the source mode already restored.
    const CValue previous = Var(state, var___previous_source_mode).Get();
    f.Call(qxl_Script___input_trace, {"Assignment: Restoring source mode ", previous});
    f.Call(qxl_Script_input_source_mode_set, {previous});
    Var(state, var___previous_source_mode) = Var(state, var___source_mode).Get();
    if (f.Call(fn_is_method, {callback}).Bool()) {
      f.CallMethod(callback);
    } else if (InputLib_IsNumber(callback) && callback.Kind() != VALUE_BOOL &&
               f.Call(fn_script_exists, {callback}).Bool()) {
      f.Call(fn_script_execute, {callback});
    } else {
      f.Call(qxl_Script___input_error,
             {"Multiplayer abort callback set to an illegal value (typeof=", f.Call(fn_typeof, {callback}), ")"});
    }
  }
  // True only when a joining press aborted; a player who merely leaves does not make it true.
  f.Return(abort);
}
INPUT_SCRIPT_FILE(__input_multiplayer_assignment_tick) {}
