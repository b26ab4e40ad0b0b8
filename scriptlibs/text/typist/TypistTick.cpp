// The typist's per-frame step: binds the element, moves the reveal head at
// its speed (scaled by the frame time), handles each position the head
// reaches, runs holds, events, sounds and the game's functions, and moves
// every window's tail towards its head.
// Invariant: positions are handled in order, at most one per step of the
// head, never before the head reaches them; after every step
// `__last_character` - 1 <= head <= `__last_character`, and a stop leaves
// the head on the position whose event stopped it. The reveal advances at
// most once per library frame, whatever calls the tick.
#include <algorithm>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/typist/TypistRecord.h"

namespace typist_tick {

// delta_time's microseconds in one sixtieth of a second: the speed is in
// positions per sixtieth whatever the frame rate.
constexpr double kMicrosecondsPerStep = 16666;

// Handles position `__last_character` of the page: counts it, calls the
// per-character function (not for position 0), queues the position's
// events behind those waiting and runs the stack. False when an event now
// holds the reveal.
bool HandlePosition(const CScriptFrame& f, const CValue& element, const CValue& size, const CValue& scope) {
  const CValue events = Element_CallMethod(f, element, qty::var_get_events,
                                           {f.Self(qty::var___last_character), CValue(), f.Self(qty::var___per_line)});
  const int32_t count = f.Call(qty::fn_array_length, {events}).Int();
  // Per-character delays need the glyph data getter, off in this
  // configuration: `character_delay_add` refuses them, so none is queued.
  f.Self(qty::var___last_character) += CValue(1);
  if (f.Self(qty::var___last_character).Get() > 1)
    f.Call(qxl_Script___quill_class_typist___execute_function_per_character, {element});
  if (count > 0) {
    const CValue stack = f.Self(qty::var___event_stack).Get();
    const int32_t old = f.Call(qty::fn_array_length, {stack}).Int();
    f.Call(qty::fn_array_resize, {stack, old + count});
    f.Call(qty::fn_array_copy, {stack, old, events, 0, count});
  }
  return f.Call(qxl_Script___quill_class_typist___process_event_stack, {size, element, scope}).Bool();
}

// Typing in: the holds first, then the queued events, then the head's
// advance with the positions it reaches. The head, as the tick leaves it.
CValue TypeIn(const CScriptFrame& f, const CValue& element, CValue head, const CValue& size, const CValue& speed,
              const CValue& scope, bool& skip) {
  bool held = false;
  if (f.Self(qty::var___paused).Bool()) {
    held = true;
  } else if (f.Self(qty::var___delay_paused).Bool()) {
    if (Element_BuiltinVariable(f, "current_time") > f.Self(qty::var___delay_end).Get() ||
        f.Self(qty::var___ignore_delay).Bool()) {
      f.Self(qty::var___delay_paused) = false;
      Typist_OpenWindow(f, head);
    } else {
      held = true;
    }
  } else if (f.Self(qty::var___sync_started).Bool()) {
    const CValue instance = f.Self(qty::var___sync_instance).Get();
    if (f.Call(qty::fn_audio_is_paused, {instance}).Bool()) {
      held = true;
    } else if (f.Self(qty::var___sync_paused).Bool()) {
      if (f.Call(qty::fn_audio_sound_get_track_position, {instance}) > f.Self(qty::var___sync_pause_end).Get()) {
        f.Self(qty::var___sync_paused) = false;
        Typist_OpenWindow(f, head);
      } else {
        held = true;
      }
    }
  }
  if (!held && f.Call(qty::fn_array_length, {f.Self(qty::var___event_stack)}) >= 1 &&
      !f.Call(qxl_Script___quill_class_typist___process_event_stack, {size, element, scope}).Bool())
    held = true;
  if (held) return head;

  bool play = false;
  bool stopped = false;
  skip = f.Self(qty::var___skip).Bool();
  CValue remaining = skip ? size - head : CValue(std::min((size - head).Real(), speed.Real()));
  const bool moves = remaining > 0;
  while (remaining > 0) {
    head = head + std::min(1.0, remaining.Real());
    remaining = remaining - 1;
    if (head < f.Self(qty::var___last_character).Get()) continue;
    play = true;
    if (!HandlePosition(f, element, size, scope)) {
      head = f.Self(qty::var___last_character).Get() - 1;
      stopped = true;
      break;
    }
  }
  // Whole steps from the page start bring the head onto the end together
  // with `__last_character`; the position behind the last glyph is handled
  // then too, so its events and the completion function run.
  if (moves && !stopped && head == size && f.Self(qty::var___last_character).Get() == size) {
    play = true;
    if (!HandlePosition(f, element, size, scope)) head = f.Self(qty::var___last_character).Get() - 1;
  }
  if (play) {
    if (f.Self(qty::var___last_character).Get() <= size) {
      f.Call(qxl_Script___quill_class_typist___play_sound, {head, 0});
    } else {
      f.Call(qxl_Script___quill_class_typist___execute_function_on_complete, {scope});
    }
  }
  return head;
}

}  // namespace typist_tick

namespace tyt = typist_tick;

QXL_SCRIPT(__quill_class_typist___tick) {
  const CValue& element = f.Arg(0);
  CValue scope = f.Self(qty::var___function_scope).Get();
  if (scope.IsUndefined()) scope = f.Arg(1);
  // Bound before the frame guard: a typist drawn twice in a frame with two
  // elements ends the frame on the second.
  f.Call(qxl_Script___quill_class_typist___associate, {element});
  bool skip = f.Self(qty::var___skip).Bool();
  if (skip) f.Self(qty::var___drawn_since_skip) = true;

  const CValue frames = Var(f.Self(qty::var___quill_state).Get(), qty::var___frames).Get();
  if (!(frames > f.Self(qty::var___last_tick_frame).Get())) return;
  f.Self(qty::var___last_tick_frame) = frames;
  const CValue in = f.Self(qty::var___in).Get();
  if (in.IsUndefined()) return;

  if (f.Self(qty::var___sync_started).Bool()) {
    const CValue instance = f.Self(qty::var___sync_instance).Get();
    if (instance.IsUndefined() || !f.Call(qty::fn_audio_is_playing, {instance}).Bool())
      f.Call(qxl_Script___quill_class_typist___sync_reset);
  }
  const CValue speed = f.Self(qty::var___speed).Get() * f.Self(qty::var___inline_speed).Get() *
                       (Element_BuiltinVariable(f, "delta_time") / tyt::kMicrosecondsPerStep);
  CValue head = f.Self(qty::var___window_array).Get()[f.Self(qty::var___window_index).Int()];

  const CValue bound = Var(f.Self(qty::var___last_element).Get(), qty::var_ref).Get();
  const CValue model = Element_CallMethod(f, bound, qty::var___get_model, {true});
  if (!f.Call(qty::fn_is_struct, {model}).Bool()) return;
  const CValue pages = Element_CallMethod(f, model, qty::var___get_page_array);
  if (!f.Call(qty::fn_is_array, {pages}).Bool() || f.Call(qty::fn_array_length, {pages}) == 0) return;
  const CValue page = pages[f.Self(qty::var___last_page).Int()];
  const CValue size =
      Var(page, f.Self(qty::var___per_line).Bool() ? qty::var___line_count : qty::var___character_count).Get();

  if (in.Bool()) {
    head = tyt::TypeIn(f, bound, head, size, speed, scope, skip);
    f.Self(qty::var___window_array)[f.Self(qty::var___window_index).Int()] = head;
  } else {
    skip = f.Self(qty::var___skip).Bool();
    f.Self(qty::var___window_array)[f.Self(qty::var___window_index).Int()] =
        skip ? size : CValue(std::min(size.Real(), (head + speed).Real()));
  }

  // Every tail follows its own head, held or not; a skip shows all at once.
  const CValue windows = f.Self(qty::var___window_array).Get();
  for (int32_t i = 0; i < 6; i += 2) {
    const CValue windowHead = windows[i];
    f.Self(qty::var___window_array)[i + 1] =
        skip ? windowHead : CValue(std::min((windows[i + 1] + speed).Real(), windowHead.Real()));
  }
}
