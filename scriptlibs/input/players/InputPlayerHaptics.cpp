// A player's haptics: the vibration queue, mixed once a frame into one
// strength per motor for the player's gamepad, and the trigger effects the
// player hands on to that gamepad and remembers.
// Invariant: the queue keeps arrival order and never holds more than
// kVibrationQueueCap events (adding to a full queue drops the oldest); an
// event that is not advanced in a frame (paused and unforced, no connected
// pad, a shared-device mode) keeps its state exactly.
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputTickNames.h"

namespace {

// Nothing consumes the queue while the player has no pad or the mode shares
// devices, so a game that keeps adding events would grow it without end.
constexpr int32_t kVibrationQueueCap = 256;

constexpr double kTriggerLeft = 32775;   // gp_shoulderlb
constexpr double kTriggerRight = 32776;  // gp_shoulderrb

CValue PlayerPad(CScriptFrame& f) { return InputLib_CallMethod(f, f.SelfValue(), var___source_get_gamepad); }

CValue PadRecord(CScriptFrame& f, const CValue& slot) {
  return InputLib_ElementAt(Var(f.Self(var___global).Get(), var___gamepads).Get(), slot);
}

}  // namespace

INPUT_PLAYER_METHOD(__vibration_add_event) {
  const CValue event = f.Arg(0);
  if (f.Self(var___vibration_paused).Get().Bool() && !InputLib_Member(f, event, "__force").Bool()) {
    f.Call(qxl_Script___input_trace,
           {"Warning! New vibration event ignored, player ", f.Self(var___index), " vibration is paused"});
    return;
  }
  if (f.Self(var___vibration_event_array).Length() >= kVibrationQueueCap)
    f.Call(fn_array_delete, {f.Self(var___vibration_event_array), 0, 1});
  f.Call(fn_array_push, {f.Self(var___vibration_event_array), event});
}

INPUT_PLAYER_METHOD(__tick_vibration) {
  const CValue state = f.Self(var___global).Get();
  const CValue mode = Var(state, var___source_mode).Get();
  if (!f.Self(var___connected).Get().Bool() || mode == INPUT_SOURCE_MODE_MIXED || mode == INPUT_SOURCE_MODE_MULTIDEVICE)
    return;
  const CValue slot = PlayerPad(f);
  if (slot < 0.0) return;

  const bool active = !f.Self(var___vibration_paused).Get().Bool();
  CValue left = 0;
  CValue right = 0;
  const CValue step = f.Call(qxl_Script___input_get_time) - f.Call(qxl_Script___input_get_previous_time);
  const CValue queue = f.Self(var___vibration_event_array).Get();
  const int32_t count = queue.Length();
  int32_t at = 0;
  for (int32_t n = 0; n < count; ++n) {
    const CValue event = f.Self(var___vibration_event_array).Get()[at];
    if (!active && !InputLib_Member(f, event, "__force").Bool()) {
      ++at;
      continue;
    }
    const bool alive = InputLib_CallMember(f, event, "__tick", {step}).Bool();
    left += InputLib_Member(f, event, "__output_left");
    right += InputLib_Member(f, event, "__output_right");
    if (alive) {
      ++at;
    } else {
      f.Call(fn_array_delete, {f.Self(var___vibration_event_array), at, 1});
    }
  }
  const CValue strength = f.Self(var___vibration_strength).Get();
  InputLib_CallMember(f, PadRecord(f, slot), "__vibration_set", {strength * left, strength * right});
}

INPUT_PLAYER_METHOD(__trigger_effect_set) {
  const CValue trigger = f.Arg(0);
  const CValue effect = f.Arg(1);
  const CValue slot = PlayerPad(f);
  if (slot < 0.0 || !InputLib_IsStruct(effect)) return;
  if (f.Self(var___trigger_effect_paused).Get().Bool()) {
    f.Call(qxl_Script___input_trace,
           {"Warning! New trigger effect ignored, player ", f.Self(var___index), " trigger effect is paused"});
    return;
  }
  const CValue applied = InputLib_CallMember(f, PadRecord(f, slot), "__trigger_effect_apply",
                                             {trigger, effect, f.Self(var___trigger_effect_strength)});
  // Refused is whatever equals false by the language's equality: a declared
  // extension whose library is missing answers 0.
  const bool intercepted = applied == CValue(false);
  if (!f.Arg(2).Bool()) return;
  if (trigger == kTriggerLeft) {
    f.Self(var___trigger_intercepted_left) = intercepted;
    f.Self(var___trigger_effect_left) = effect;
  } else if (trigger == kTriggerRight) {
    f.Self(var___trigger_intercepted_right) = intercepted;
    f.Self(var___trigger_effect_right) = effect;
  } else {
    f.Call(qxl_Script___input_error, {"Value ", trigger, " not a gamepad trigger"});
  }
}

INPUT_PLAYER_METHOD(__trigger_effect_pause) {
  const CValue paused = f.Arg(0);
  f.Self(var___trigger_effect_paused) = paused;
  if (paused.Bool()) {
    const CValue slot = PlayerPad(f);
    if (slot >= 0.0) InputLib_Call(f, &InputLibHooks::gamepadStopTriggerEffects, {slot});
  } else {
    InputLib_Call(f, &InputLibHooks::playerApplyTriggerEffects, {f.Self(var___index)});
  }
}
