// The verb state: what one verb of one player did this frame. `__clear`
// starts the frame, the player's sources write the value, `__tick` turns it
// into presses, holds and releases with their frame times.
// Invariant: every one-frame event is false after `__clear` and is set only
// by the `__tick` of its frame; `__previous_held` is the edge detector, so a
// hold yields exactly one press and one release however long it lasts, and
// a write of true to it (consumption, verb groups) hides the press of an
// input that is still down; the raw history always holds
// INPUT_QUICK_BUFFER + 1 entries.
#include "scriptlibs/input/config/InputConfigVerbBehaviour.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace {

// The toggle flips on a rising edge through this value; the cooldown holds
// a verb at 0 for this many seconds after each release.
constexpr double kToggleThreshold = 0.1;
constexpr double kCooldownSeconds = 0.5;

const InputMethodRow kVerbStateMethods[] = {
    {&var___clear, &qxl_Script___input_class_verb_state__clear},
    {&var___tick, &qxl_Script___input_class_verb_state__tick},
};

CValue NewHistory(CScriptFrame& f) { return f.Call(fn_array_create, {INPUT_QUICK_BUFFER + 1, 0}); }

// Accessibility applies to basic verbs named in one of the state's dictionaries.
bool Applies(CScriptFrame& f, const CValue& state, const CVariableBinding& on, const CVariableBinding& dict,
             bool basic) {
  return Var(state, on).Bool() && basic &&
         f.Call(fn_variable_struct_exists, {Var(state, dict), f.Self(var___name)}).Bool();
}

}  // namespace

QXL_CONSTRUCTOR(__input_class_verb_state) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_verb_state);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var___global).Get())) {
    // Taking the state may start the library, which may make verb states
    // of its own before this call returns: bind once, after it.
    const CValue state = f.Call(qxl_Script___input_global);
    if (InputLib_Unset(Var(statics, var___global).Get())) {
      Var(statics, var___global) = state;
      InputLib_BindMethods(statics, kVerbStateMethods, int32_t(sizeof kVerbStateMethods / sizeof kVerbStateMethods[0]));
    }
  }
  const CValue none;
  const CValue never = -1;

  f.Self(var___name) = none;
  f.Self(var___type) = none;
  f.Self(var___player) = none;

  f.Self(var___inactive) = false;
  f.Self(var___group_inactive) = false;
  f.Self(var___consumed) = false;

  f.Self(var___previous_value) = 0;
  f.Self(var___previous_raw_analogue) = false;
  f.Self(var___value) = 0;
  f.Self(var___raw) = 0;
  f.Self(var___max_value) = 0;
  f.Self(var___analogue) = false;
  f.Self(var___raw_analogue) = false;
  f.Self(var___min_threshold) = 0;
  f.Self(var___max_threshold) = 1;
  f.Self(var___force_value) = none;
  f.Self(var___force_analogue) = none;

  f.Self(var___previous_held) = false;
  f.Self(var___press) = false;
  f.Self(var___held) = false;
  f.Self(var___release) = false;
  f.Self(var___press_time) = never;
  f.Self(var___held_time) = never;
  f.Self(var___release_time) = never;
  f.Self(var___double_press) = false;
  f.Self(var___double_held) = false;
  f.Self(var___double_release) = false;
  f.Self(var___double_press_time) = never;
  f.Self(var___double_held_time) = never;
  f.Self(var___double_release_time) = never;
  f.Self(var___long_press) = false;
  f.Self(var___long_held) = false;
  f.Self(var___long_release) = false;
  f.Self(var___long_press_time) = never;
  f.Self(var___long_held_time) = never;
  f.Self(var___long_release_time) = never;
  f.Self(var___quick_press) = false;
  f.Self(var___quick_press_time) = never;

  f.Self(var___toggle_prev_value) = 0;
  f.Self(var___toggle_value) = 0;
  f.Self(var___toggle_state) = false;
  f.Self(var___raw_history_array) = NewHistory(f);
  f.Self(var___virtual_value) = none;
  f.Self(var___virtual_raw_value) = none;
  f.Self(var___virtual_analogue) = none;
}
INPUT_SCRIPT_FILE(__input_class_verb_state) {}

QXL_SCRIPT(__input_class_verb_state__clear) {
  f.Self(var___previous_value) = f.Self(var___value).Get();
  f.Self(var___previous_raw_analogue) = f.Self(var___raw_analogue).Get();
  f.Self(var___value) = 0;
  f.Self(var___raw) = 0;
  for (const CVariableBinding* event :
       {&var___press, &var___held, &var___release, &var___double_press, &var___double_release, &var___long_press,
        &var___long_release, &var___quick_press})
    f.Self(*event) = false;
  f.Self(var___toggle_prev_value) = f.Self(var___toggle_value).Get();
  f.Self(var___toggle_value) = 0;
}

// Arguments: the player's verb-group states (not read), the player's active flag.
// What the steps read again is kept in locals, and a member is written only
// where it changes: every access is a lookup in the state's member map, and
// this runs for every verb of every player in every frame.
QXL_SCRIPT(__input_class_verb_state__tick) {
  const CValue state = f.Self(var___global).Get();
  const CValue time = f.Call(qxl_Script___input_get_time);
  bool reset = false;

  const CValue given = f.Self(var___value).Get();
  f.Self(var___toggle_value) = given;
  CValue value = given;
  const bool basic = f.Self(var___type).Get() == 0.0;

  if (Applies(f, state, var___toggle_momentary_state, var___toggle_momentary_dict, basic)) {
    bool latch = f.Self(var___toggle_state).Bool();
    if (f.Self(var___toggle_prev_value).Get() < kToggleThreshold && given > kToggleThreshold) {
      latch = !latch;
      f.Self(var___toggle_state) = latch;
    }
    value = CValue(latch);
    f.Self(var___value) = value;
    f.Self(var___raw) = value;
  }

  if (Applies(f, state, var___cooldown_state, var___cooldown_dict, basic)) {
    const CValue end = f.Self(var___release_time).Get() + kCooldownSeconds * f.Call(fn_game_get_speed, {0});
    if (time < end) {
      value = CValue(0);
      f.Self(var___value) = 0;
      f.Self(var___raw) = 0;
    }
  }

  // `__clear` left `__held` false; only a value above 0 makes it true.
  const bool held = value > 0.0;
  if (held) {
    if (f.Self(var___previous_value).Get() < value)
      Var(f.Self(var___player).Get(), var___last_input_time) = Var(state, var___current_time).Get();
    f.Self(var___held) = true;
    f.Self(var___held_time) = time;
    // The first of equal values is kept, as max() does.
    if (value.Real() > f.Self(var___max_value).Real()) f.Self(var___max_value) = value;
  }

  bool doubleHeld = f.Self(var___double_held).Bool();
  bool consumed = true;  // read below unless a press clears it
  bool pressed = false;
  if (f.Self(var___previous_held).Bool() != held) {
    if (held) {
      f.Self(var___consumed) = false;
      consumed = false;
      if (time - f.Self(var___press_time).Get() < INPUT_DOUBLE_DELAY) {
        f.Self(var___double_press) = true;
        f.Self(var___double_press_time) = time;
        f.Self(var___double_held) = true;
        doubleHeld = true;
      }
      f.Self(var___press) = true;
      f.Self(var___press_time) = time;
      pressed = true;
    } else {
      f.Self(var___release) = true;
      f.Self(var___release_time) = time;
      f.Self(var___max_value) = 0;
      if (doubleHeld) {
        f.Self(var___double_held) = false;
        doubleHeld = false;
        f.Self(var___double_release) = true;
        f.Self(var___double_release_time) = time;
      }
    }
    f.Self(var___previous_held) = held;
  }

  const bool longHeld = f.Self(var___long_held).Bool();
  if (held) {
    const CValue pressTime = pressed ? time : f.Self(var___press_time).Get();
    if (time - pressTime > INPUT_LONG_DELAY) {
      if (!longHeld) {
        f.Self(var___long_press) = true;
        f.Self(var___long_press_time) = time;
        f.Self(var___long_held) = true;
      }
      f.Self(var___long_held_time) = time;
    } else if (longHeld) {
      f.Self(var___long_held_time) = time;
    }
  } else if (longHeld) {
    f.Self(var___long_release) = true;
    f.Self(var___long_release_time) = time;
    f.Self(var___long_held) = false;
  }

  if (doubleHeld) f.Self(var___double_held_time) = time;

  const bool inactive =
      f.Self(var___group_inactive).Bool() || (consumed && f.Self(var___consumed).Bool()) || !f.Arg(1).Bool();
  const bool wasInactive = f.Self(var___inactive).Bool();

  if (inactive && !wasInactive) {
    reset = true;
  } else {
    const CValue rawAnalogue = f.Self(var___raw_analogue).Get();
    if (rawAnalogue.Bool()) {
      const CValue history = f.Self(var___raw_history_array).Get();
      f.Call(fn_array_insert, {history, 0, f.Self(var___raw)});
      f.Call(fn_array_pop, {history});
      const CValue top = f.Self(var___max_threshold).Get();
      if (f.Self(var___previous_value).Get() < top && value >= top) {
        const CValue bottom = f.Self(var___min_threshold).Get();
        for (int32_t k = 1; k <= int32_t(INPUT_QUICK_BUFFER); ++k) {
          if (history[k] <= bottom) {
            f.Self(var___quick_press) = true;
            f.Self(var___quick_press_time) = time;
            break;
          }
        }
      }
    } else if (rawAnalogue != f.Self(var___previous_raw_analogue).Get()) {
      reset = true;
    }
  }

  if (inactive != wasInactive) f.Self(var___inactive) = inactive;
  if (reset) f.Self(var___raw_history_array) = NewHistory(f);
}
