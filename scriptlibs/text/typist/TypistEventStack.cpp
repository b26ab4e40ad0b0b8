// The typist's event stack, its binding to the element it is drawn with,
// and its synchronisation to a playing sound. The stack holds the events
// of positions already reached, oldest first; each is taken off before it
// runs, so an event that holds the reveal is used up and the ones behind
// it wait, in order, for the next call.
// Invariant: a call runs at most the events that were on the stack when it
// began; events pushed meanwhile wait. The five built-in names are matched
// before the events map is read, so a function registered under one of
// them never runs.
#include <cstring>
#include <limits>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"
#include "scriptlibs/text/typist/TypistRecord.h"

namespace typist_event_stack {

QXL_VAR(_typewriter_events_map);

// Numbers below this are sound assets, not the instances audio_play_sound gives.
constexpr double kFirstSoundInstance = 400000;
// A delay event without a duration holds for this many milliseconds.
constexpr double kDefaultDelay = 450;

bool HasData(const CScriptFrame& f, const CValue& data) {
  return f.Call(qty::fn_is_array, {data}).Bool() && f.Call(qty::fn_array_length, {data}) >= 1;
}

bool Is(const CValue& name, const char* text) {
  const char* own = name.Text();
  return own != nullptr && std::strcmp(own, text) == 0;
}

// A user event, once for each instance or struct the scope designates,
// with the typist as other.
void RunUserEvent(const CScriptFrame& f, const CValue& map, const CValue& name, const CValue& element,
                  const CValue& data, const CValue& position, const CValue& scope) {
  const CValue function = f.Call(qty::fn_ds_map_find_value, {map, name});
  if (f.Call(qty::fn_is_method, {function}).Bool()) {
    QXL_WITH(w, f, scope) { w.CallMethod(function, {element, data, position}); }
  } else if (f.Call(qty::fn_is_real, {function}).Bool() && f.Call(qty::fn_script_exists, {function}).Bool()) {
    QXL_WITH(w, f, scope) { w.Call(qty::fn_script_execute, {function, element, data, position}); }
  } else {
    f.Call(qxl_Script___quill_trace, {"Warning! Event [", name, "] not recognised"});
  }
}

}  // namespace typist_event_stack

namespace tes = typist_event_stack;

QXL_SCRIPT(__quill_class_typist___process_event_stack) {
  const CValue map =
      TextStatic(qxl_id___quill_class_typist___process_event_stack, tes::var__typewriter_events_map, [&] {
        return f.Call(qxl_Script___quill_get_typewriter_events_map);
      }).Get();
  const CValue& count = f.Arg(0);
  const CValue& element = f.Arg(1);
  const CValue& scope = f.Arg(2);
  const CValue stack = f.Self(qty::var___event_stack).Get();
  const int32_t n = f.Call(qty::fn_array_length, {stack}).Int();
  for (int32_t i = 0; i < n; ++i) {
    const CValue event = stack[0];
    f.Call(qty::fn_array_delete, {stack, 0, 1});
    const CValue position =
        Var(event, f.Self(qty::var___per_line).Bool() ? qty::var_line_index : qty::var_character_index).Get();
    const CValue name = Var(event, qty::var_name).Get();
    const CValue data = Var(event, qty::var_data).Get();
    const bool skip = f.Self(qty::var___skip).Bool();
    const bool synced = f.Self(qty::var___sync_started).Bool();
    if (tes::Is(name, "pause")) {
      if (f.Self(qty::var___skip_paused).Bool() && (skip || synced)) continue;
      if (f.Self(qty::var___last_character).Get() >= count && f.Call(qty::fn_array_length, {stack}) == 0) {
        f.Call(qxl_Script___quill_trace, {"Warning! Ignoring [pause] command before the end of a page"});
        continue;
      }
      f.Self(qty::var___paused) = true;
      f.Return(CValue(false));
      return;
    }
    if (tes::Is(name, "delay")) {
      if (skip || f.Self(qty::var___ignore_delay).Bool() || synced) continue;
      const CValue duration = tes::HasData(f, data) ? f.Call(qty::fn_real, {data[0]}) : CValue(tes::kDefaultDelay);
      f.Self(qty::var___delay_paused) = true;
      f.Self(qty::var___delay_end) = Element_BuiltinVariable(f, "current_time") + duration;
      f.Return(CValue(false));
      return;
    }
    if (tes::Is(name, "sync")) {
      if (skip || !synced) continue;
      f.Self(qty::var___sync_paused) = true;
      // No data is the engine's index error, as the tag's misuse deserves.
      f.Self(qty::var___sync_pause_end) = f.Call(qty::fn_real, {data[0]});
      f.Return(CValue(false));
      return;
    }
    if (tes::Is(name, "speed")) {
      if (tes::HasData(f, data)) f.Self(qty::var___inline_speed) = f.Call(qty::fn_real, {data[0]});
      continue;
    }
    if (tes::Is(name, "/speed")) {
      f.Self(qty::var___inline_speed) = 1;
      continue;
    }
    if (tes::Is(name, "__quill_audio_playback__")) {
      if (!tes::HasData(f, data)) continue;
      CValue sound = data[0];
      if (f.Call(qty::fn_is_string, {sound}).Bool()) sound = f.Call(qty::fn_asset_get_index, {sound});
      f.Call(qty::fn_audio_play_sound, {sound, 1, false});
      continue;
    }
    if (tes::Is(name, "__quill_typist_sound__")) {
      f.Call(qxl_Script___quill_class_typist_sound,
             {f.Call(qty::fn_asset_get_index, {data[1]}), f.Call(qty::fn_real, {data[2]}),
              f.Call(qty::fn_real, {data[3]}), f.Call(qty::fn_real, {data[4]})});
      continue;
    }
    if (tes::Is(name, "__quill_typist_sound_per_char__")) {
      const int32_t length = f.Call(qty::fn_array_length, {data}).Int();
      if (length == 4) {
        f.Call(qxl_Script___quill_class_typist_sound_per_char,
               {f.Call(qty::fn_asset_get_index, {data[1]}), f.Call(qty::fn_real, {data[2]}),
                f.Call(qty::fn_real, {data[3]})});
      } else if (length == 5) {
        f.Call(qxl_Script___quill_class_typist_sound_per_char,
               {f.Call(qty::fn_asset_get_index, {data[1]}), f.Call(qty::fn_real, {data[2]}),
                f.Call(qty::fn_real, {data[3]}), data[4]});
      }
      continue;
    }
    tes::RunUserEvent(f, map, name, element, data, position, scope);
  }
  f.Return(CValue(true));
}

// A typist starts over when drawn with another element, when its element
// was collected, or when the element turns the page; a skip asked for
// before the typist was drawn survives that reset.
QXL_SCRIPT(__quill_class_typist___associate) {
  const CValue& element = f.Arg(0);
  CValue weak = f.Self(qty::var___last_element).Get();
  const bool carry =
      f.Self(qty::var___skip).Bool() && (weak.IsUndefined() || !f.Self(qty::var___drawn_since_skip).Bool());
  if (weak.IsUndefined() || !f.Call(qty::fn_weak_ref_alive, {weak}).Bool() ||
      Var(weak, qty::var_ref).Get().Obj() != element.Obj()) {
    f.Call(qxl_Script___quill_class_typist_reset);
    weak = f.Call(qty::fn_weak_ref_create, {element});
    f.Self(qty::var___last_element) = weak;
  } else if (Var(element, qty::var___page).Get() != f.Self(qty::var___last_page).Get()) {
    f.Call(qxl_Script___quill_class_typist_reset);
  }
  f.Self(qty::var___last_page) = Var(Var(weak, qty::var_ref).Get(), qty::var___page).Get();
  if (carry) {
    f.Self(qty::var___skip) = true;
    f.Self(qty::var___drawn_since_skip) = false;
  }
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_typist_sync_to_sound) {
  const CValue& instance = f.Arg(0);
  if (instance < tes::kFirstSoundInstance) {
    f.Call(qxl_Script___quill_error, {"Cannot synchronise to a sound asset. Please provide a sound instance (as "
                                      "returned by audio_play_sound())"});
    return;
  }
  if (!f.Call(qty::fn_audio_is_playing, {instance}).Bool()) {
    f.Call(qxl_Script___quill_error,
           {"Sound instance ", instance, " is not playing\nCannot sync to a stopped sound instance"});
    return;
  }
  f.Self(qty::var___paused) = false;
  f.Self(qty::var___delay_paused) = false;
  f.Call(qxl_Script___quill_class_typist___sync_reset);
  f.Self(qty::var___sync_started) = true;
  f.Self(qty::var___sync_instance) = instance;
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_typist___sync_reset) {
  f.Self(qty::var___sync_started) = false;
  f.Self(qty::var___sync_instance) = CValue();
  f.Self(qty::var___sync_paused) = false;
  f.Self(qty::var___sync_pause_end) = std::numeric_limits<double>::infinity();
}
