// The typist's typing sounds and the game's functions it calls. Overlap
// mode chains sounds in time, each allowed to start `__sound_overlap`
// milliseconds before the last one ends; per-character mode starts one when
// the head enters a whole character beyond the last sound's.
// Invariant: the position of the last sound moves whenever a sound is due,
// even when the chosen name finds no sound, so a missing alias costs one
// sound, never a burst of retries.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/typist/TypistRecord.h"

namespace typist_sounds {

// A head a hair below a whole number counts as that number.
constexpr double kWholeCharacterSlack = 0.0001;

// A method runs with its own scope (or self); a live script index through
// script_execute; anything else is skipped without a word.
bool IsMethod(const CScriptFrame& f, const CValue& function) { return f.Call(qty::fn_is_method, {function}).Bool(); }
bool IsScript(const CScriptFrame& f, const CValue& function) {
  return f.Call(qty::fn_is_real, {function}).Bool() && f.Call(qty::fn_script_exists, {function}).Bool();
}

}  // namespace typist_sounds

namespace tys = typist_sounds;

QXL_SCRIPT(__quill_class_typist___play_sound) {
  const CValue sounds = f.Self(qty::var___sound_array).Get();
  if (!f.Call(qty::fn_is_array, {sounds}).Bool()) return;
  const int32_t n = f.Call(qty::fn_array_length, {sounds}).Int();
  if (n <= 0) return;
  const CValue& head = f.Arg(0);
  bool play;
  if (f.Self(qty::var___sound_per_char).Bool()) {
    play = f.Call(qty::fn_floor, {head + tys::kWholeCharacterSlack}) >
           f.Call(qty::fn_floor, {f.Self(qty::var___last_audio_character)});
    if (play && f.Self(qty::var___sound_per_char_exception).Bool() &&
        f.Call(qty::fn_variable_struct_exists, {f.Self(qty::var___sound_per_char_exception_dict), f.Arg(1)}).Bool())
      play = false;
  } else {
    play = Element_BuiltinVariable(f, "current_time") >= f.Self(qty::var___sound_finish_time).Get();
  }
  if (!play) return;
  f.Self(qty::var___last_audio_character) = head;
  CValue sound = sounds[f.Call(qty::fn_floor, {f.Call(qxl_Script___quill_random) * n}).Int()];
  if (f.Call(qty::fn_is_string, {sound}).Bool())
    sound = f.Call(qty::fn_ds_map_find_value, {f.Call(qxl_Script___quill_get_external_sound_map), sound});
  if (sound.IsUndefined()) return;
  const CValue instance = f.Call(qty::fn_audio_play_sound, {sound, 0, false});
  f.Call(qty::fn_audio_sound_pitch,
         {instance, f.Call(qty::fn_lerp, {f.Self(qty::var___sound_pitch_min), f.Self(qty::var___sound_pitch_max),
                                          f.Call(qxl_Script___quill_random)})});
  f.Call(qty::fn_audio_sound_gain, {instance, f.Self(qty::var___sound_gain), 0});
  f.Self(qty::var___sound_finish_time) = Element_BuiltinVariable(f, "current_time") +
                                         1000 * f.Call(qty::fn_audio_sound_length, {instance}) -
                                         f.Self(qty::var___sound_overlap).Get();
}

// The per-character function gets the position just handled.
QXL_SCRIPT(__quill_class_typist___execute_function_per_character) {
  const CValue function = f.Self(qty::var___function_per_char).Get();
  const CValue position = f.Self(qty::var___last_character).Get() - 1;
  if (tys::IsMethod(f, function)) {
    f.CallMethod(function, {f.Arg(0), position, f.SelfValue()});
  } else if (tys::IsScript(f, function)) {
    f.Call(qty::fn_script_execute, {function, f.Arg(0), position, f.SelfValue()});
  }
}

QXL_SCRIPT(__quill_class_typist___execute_function_on_complete) {
  const CValue function = f.Self(qty::var___function_on_complete).Get();
  if (tys::IsMethod(f, function)) {
    f.CallMethod(function, {f.Arg(0), f.SelfValue()});
  } else if (tys::IsScript(f, function)) {
    f.Call(qty::fn_script_execute, {function, f.Arg(0), f.SelfValue()});
  }
}
