// The typist's record, its construction and its chainable controls, with
// its state queries and the factory `quill_typist`. A typist is tied to no
// element until its first tick; it only ever holds a weak reference.
// Invariant: `reset` rebuilds the window array from the smoothness stored
// at the time, so `in` and `out` store speed and smoothness before they
// reset; a change of direction (or the first one) resets, the same
// direction keeps the reveal where it is.
#include <algorithm>
#include <limits>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"
#include "scriptlibs/text/typist/TypistRecord.h"

namespace typist_class {

// Pairs a member name with the script behind it. The name is held by pointer, so the binding must
// outlive the table.
struct MethodRow {
  const CVariableBinding* name;
  ScriptFunction script;
};
// The constructor copies these rows into the class statics, where every typist finds its methods.
// A script without a row here cannot be called as a method of a typist, however complete its
// definition below.
const MethodRow kTypistMethods[] = {
    {&qty::var_reset, &qxl_Script___quill_class_typist_reset},
    {&qty::var_in, &qxl_Script___quill_class_typist_in},
    {&qty::var_out, &qxl_Script___quill_class_typist_out},
    {&qty::var_skip, &qxl_Script___quill_class_typist_skip},
    {&qty::var_skip_to_pause, &qxl_Script___quill_class_typist_skip_to_pause},
    {&qty::var_ignore_delay, &qxl_Script___quill_class_typist_ignore_delay},
    {&qty::var_sound, &qxl_Script___quill_class_typist_sound},
    {&qty::var_sound_per_char, &qxl_Script___quill_class_typist_sound_per_char},
    {&qty::var_function_per_char, &qxl_Script___quill_class_typist_function_per_char},
    {&qty::var_function_on_complete, &qxl_Script___quill_class_typist_function_on_complete},
    {&qty::var_execution_scope, &qxl_Script___quill_class_typist_execution_scope},
    {&qty::var_pause, &qxl_Script___quill_class_typist_pause},
    {&qty::var_unpause, &qxl_Script___quill_class_typist_unpause},
    {&qty::var_ease, &qxl_Script___quill_class_typist_ease},
    {&qty::var_character_delay_add, &qxl_Script___quill_class_typist_character_delay_add},
    {&qty::var_character_delay_remove, &qxl_Script___quill_class_typist_character_delay_remove},
    {&qty::var_character_delay_clear, &qxl_Script___quill_class_typist_character_delay_clear},
    {&qty::var_get_skip, &qxl_Script___quill_class_typist_get_skip},
    {&qty::var_get_ignore_delay, &qxl_Script___quill_class_typist_get_ignore_delay},
    {&qty::var_get_state, &qxl_Script___quill_class_typist_get_state},
    {&qty::var_get_paused, &qxl_Script___quill_class_typist_get_paused},
    {&qty::var_get_position, &qxl_Script___quill_class_typist_get_position},
    {&qty::var_get_text_element, &qxl_Script___quill_class_typist_get_text_element},
    {&qty::var_get_execution_scope, &qxl_Script___quill_class_typist_get_execution_scope},
    {&qty::var_sync_to_sound, &qxl_Script___quill_class_typist_sync_to_sound},
    {&qty::var___sync_reset, &qxl_Script___quill_class_typist___sync_reset},
    {&qty::var___associate, &qxl_Script___quill_class_typist___associate},
    {&qty::var___process_event_stack, &qxl_Script___quill_class_typist___process_event_stack},
    {&qty::var___play_sound, &qxl_Script___quill_class_typist___play_sound},
    {&qty::var___execute_function_per_character, &qxl_Script___quill_class_typist___execute_function_per_character},
    {&qty::var___execute_function_on_complete, &qxl_Script___quill_class_typist___execute_function_on_complete},
    {&qty::var___tick, &qxl_Script___quill_class_typist___tick},
    {&qty::var___set_shader_uniforms, &qxl_Script___quill_class_typist___set_shader_uniforms},
    {&qty::var___set_msdf_shader_uniforms, &qxl_Script___quill_class_typist___set_msdf_shader_uniforms},
};

// Stands for "no time set": negative for a last tick that precedes any frame, positive for a pause
// end that no clock reaches.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Sound exceptions and per-character delays read the glyph data, which this
// configuration does not allow: both ask for the switch and stop.
const char kNoExceptions[] =
    "QUILL_ALLOW_GLYPH_DATA_GETTER must be set to <true> to use sound-per-character exceptions";
const char kNoDelays[] = "QUILL_ALLOW_GLYPH_DATA_GETTER must be set to <true> to use per-character delay";

// One sound or an array of them: always an array.
CValue SoundArray(const CScriptFrame& f, const CValue& sounds) {
  // Wrapping a single sound lets the code that reads the field treat both forms alike. An array is
  // passed on as it is, its entries unchecked.
  return f.Call(qty::fn_is_array, {sounds}).Bool() ? sounds : ArrayOf(f, {sounds});
}

// A character (or a pair, in a two-character string) as the delay table's
// member name: code1 | (code2 << 32), in decimal.
CValue CharacterKey(const CScriptFrame& f, const CValue& character) {
  // For example "A" gives "65", and "AB" gives 65 | (66 << 32), the member name "283467841601". A
  // single character leaves the upper half zero, so it cannot clash with a pair.
  int64_t first = 0, second = 0;
  if (f.Call(qty::fn_is_string, {character}).Bool()) {
    first = f.Call(qty::fn_ord, {character}).Int64Value();
    // Positions in string_char_at start at 1, so 2 is the second character. Characters after it
    // are ignored.
    if (f.Call(qty::fn_string_length, {character}) >= 2)
      second = f.Call(qty::fn_ord, {f.Call(qty::fn_string_char_at, {character, 2})}).Int64Value();
  } else {
    // A number is taken as the finished key: with second left at 0 the OR changes nothing, so a
    // value that already packs a pair keeps both halves.
    first = character.Int64Value();
  }
  // The shift is done unsigned, so a large second code cannot overflow a signed value; the cast
  // back keeps the same bits.
  const uint64_t key = uint64_t(first) | (uint64_t(second) << 32);
  return f.Call(qty::fn_string, {CValue::Int64(int64_t(key))});
}

// Replaces only undefined, so an explicit false or 0 is kept. It returns a reference, often to a
// temporary fallback, so the result must be used within the same full expression; binding it to a
// longer-lived reference would leave that dangling.
const CValue& Or(const CValue& value, const CValue& fallback) { return value.IsUndefined() ? fallback : value; }

// Handing back the typist is what makes the controls chainable.
void ReturnSelf(CScriptFrame& f) { f.Return(f.SelfValue()); }

}  // namespace typist_class

namespace tyc = typist_class;

// The array is a ring of three windows, each a head followed by its tail, starting at slots 0, 2
// and 4. Moving on from 4 wraps to 0, so a fourth window overwrites the oldest. The index must
// stay even, which holds because reset starts it at 0 and the step here is 2.
void Typist_OpenWindow(const CScriptFrame& f, const CValue& head) {
  const int32_t index = (f.Self(qty::var___window_index).Int() + 2) % 6;
  f.Self(qty::var___window_index) = index;
  f.Self(qty::var___window_array)[index] = head;
  // The tail starts a full smoothness behind the head: a head of 10 with smoothness 3 stores 10
  // and 7.
  f.Self(qty::var___window_array)[index + 1] = head - f.Self(qty::var___smoothness).Get();
}

QXL_CONSTRUCTOR(__quill_class_typist) {
  ZqrObjectBase* statics = TextStatics_Of(qxl_id___quill_class_typist);
  // The state member doubles as the mark that the statics are filled, so the state and the method
  // rows are installed together, by the first typist constructed.
  if (statics->FindOwnVariable(qty::var___quill_state.m_binding.id) == nullptr) {
    Var(statics, qty::var___quill_state) = f.Call(qxl_Script___quill_get_state);
    for (const tyc::MethodRow& row : tyc::kTypistMethods) Var(statics, *row.name) = CValue::Method(row.script, nullptr);
  }
  const CValue none;
  f.Self(qty::var___last_element) = none;
  f.Self(qty::var___speed) = 1.0;
  f.Self(qty::var___smoothness) = 0;
  // Undefined means no direction chosen yet, a third case beside true and false. The first `in` or
  // `out` therefore always resets, get_position gives 0, and get_state gives 1 once an element is
  // attached.
  f.Self(qty::var___in) = none;
  f.Self(qty::var___backwards) = false;
  f.Self(qty::var___skip) = false;
  f.Self(qty::var___skip_paused) = false;
  f.Self(qty::var___drawn_since_skip) = false;
  f.Self(qty::var___sound_array) = none;
  f.Self(qty::var___sound_overlap) = 0;
  f.Self(qty::var___sound_pitch_min) = 1.0;
  f.Self(qty::var___sound_pitch_max) = 1.0;
  f.Self(qty::var___sound_gain) = 1.0;
  f.Self(qty::var___sound_per_char) = false;
  f.Self(qty::var___sound_finish_time) = Element_BuiltinVariable(f, "current_time");
  f.Self(qty::var___sound_per_char_exception) = false;
  f.Self(qty::var___sound_per_char_exception_dict) = none;
  f.Self(qty::var___ignore_delay) = false;
  f.Self(qty::var___function_scope) = none;
  f.Self(qty::var___function_per_char) = none;
  f.Self(qty::var___function_on_complete) = none;
  f.Self(qty::var___ease_method) = CValue::Int32(1);
  f.Self(qty::var___ease_dx) = 0;
  f.Self(qty::var___ease_dy) = 0;
  f.Self(qty::var___ease_xscale) = 1.0;
  f.Self(qty::var___ease_yscale) = 1.0;
  f.Self(qty::var___ease_rotation) = 0;
  f.Self(qty::var___ease_alpha_duration) = 1.0;
  f.Self(qty::var___character_delay) = false;
  f.Self(qty::var___character_delay_dict) = CValue::NewStruct();
  // Decides whether progress is counted in lines or characters; get_state picks the page size to
  // match.
  f.Self(qty::var___per_line) = f.argc >= 1 ? f.Arg(0) : none;
  f.Self(qty::var___sync_started) = false;
  f.Self(qty::var___sync_instance) = none;
  f.Self(qty::var___sync_paused) = false;
  f.Self(qty::var___sync_pause_end) = tyc::kInfinity;
  // Must come after the fields above, because reset reads the smoothness to build the window
  // array. It also creates the remaining fields, such as the window index, the event stack and the
  // pause flags.
  f.Call(qxl_Script___quill_class_typist_reset);
}

// Clears the progress of the reveal and nothing else: speed, smoothness, direction, sounds,
// easing, callbacks, the sync fields and the element reference all survive. Pauses, a pending skip
// and queued events are dropped.
QXL_SCRIPT(__quill_class_typist_reset) {
  f.Self(qty::var___skip) = false;
  f.Self(qty::var___drawn_since_skip) = false;
  f.Self(qty::var___last_page) = 0;
  f.Self(qty::var___last_character) = 0;
  f.Self(qty::var___last_audio_character) = 0;
  // Minus infinity makes whatever frame comes next later than the last tick.
  f.Self(qty::var___last_tick_frame) = -tyc::kInfinity;
  f.Self(qty::var___window_index) = 0;
  // All six slots start at minus the smoothness, then the first head moves to 0. Smoothness 3
  // gives 0, -3, -3, -3, -3, -3: the first window stands at the start of the page with its tail
  // behind it, and the two unused windows lie wholly before the first character.
  CValue windows = f.Call(qty::fn_array_create, {6, CValue(0) - f.Self(qty::var___smoothness).Get()});
  windows[0] = 0;
  f.Self(qty::var___window_array) = windows;
  f.Self(qty::var___paused) = false;
  f.Self(qty::var___delay_paused) = false;
  f.Self(qty::var___delay_end) = -1.0;
  f.Self(qty::var___inline_speed) = 1.0;
  // A new array replaces the old one, so events still waiting are discarded unprocessed.
  f.Self(qty::var___event_stack) = f.Call(qty::fn_array_create, {0});
  tyc::ReturnSelf(f);
}

// Typing in or out: a new direction restarts the page once the new speed
// and smoothness are stored; the same direction only changes them.
QXL_SCRIPT(__quill_class_typist_in) {
  // Read before the next line overwrites it; otherwise a change of direction could not be told
  // from a repeated call.
  const CValue previous = f.Self(qty::var___in).Get();
  f.Self(qty::var___in) = true;
  f.Self(qty::var___backwards) = false;
  f.Self(qty::var___speed) = f.Arg(0);
  f.Self(qty::var___smoothness) = f.Arg(1);
  // Cleared here as well as in reset, because a call in the same direction does not reset and
  // would otherwise leave an earlier skip in force.
  f.Self(qty::var___skip) = false;
  if (previous.IsUndefined() || !previous.Bool()) f.Call(qxl_Script___quill_class_typist_reset);
  tyc::ReturnSelf(f);
}

QXL_SCRIPT(__quill_class_typist_out) {
  const CValue previous = f.Self(qty::var___in).Get();
  f.Self(qty::var___in) = false;
  // Optional, false when left out. Changing it while already typing out does not reset, since only
  // the direction decides that.
  f.Self(qty::var___backwards) = tyc::Or(f.Arg(2), CValue(false));
  f.Self(qty::var___speed) = f.Arg(0);
  f.Self(qty::var___smoothness) = f.Arg(1);
  f.Self(qty::var___skip) = false;
  // The mirror of the test in `in`: resets on the first direction or when the typist was typing
  // in. The head then starts from 0 again and counts what has gone, not what is shown.
  if (previous.IsUndefined() || previous.Bool()) f.Call(qxl_Script___quill_class_typist_reset);
  tyc::ReturnSelf(f);
}

// Differs from skip_to_pause only in storing true for skip_paused. Without an argument it turns
// the skip on; skip(false) turns it off but still sets the other two fields. Each call starts a
// fresh request, not yet drawn.
QXL_SCRIPT(__quill_class_typist_skip) {
  f.Self(qty::var___skip) = tyc::Or(f.Arg(0), CValue(true));
  f.Self(qty::var___skip_paused) = true;
  f.Self(qty::var___drawn_since_skip) = false;
  tyc::ReturnSelf(f);
}

QXL_SCRIPT(__quill_class_typist_skip_to_pause) {
  f.Self(qty::var___skip) = tyc::Or(f.Arg(0), CValue(true));
  f.Self(qty::var___skip_paused) = false;
  f.Self(qty::var___drawn_since_skip) = false;
  tyc::ReturnSelf(f);
}

QXL_SCRIPT(__quill_class_typist_ignore_delay) {
  f.Self(qty::var___ignore_delay) = tyc::Or(f.Arg(0), CValue(true));
  tyc::ReturnSelf(f);
}

// Selects overlap mode by clearing the per-character flag, so the latest call of `sound` or
// `sound_per_char` decides the mode. Only the gain has a default, 1; overlap and pitch limits are
// stored as given.
QXL_SCRIPT(__quill_class_typist_sound) {
  f.Self(qty::var___sound_array) = tyc::SoundArray(f, f.Arg(0));
  f.Self(qty::var___sound_overlap) = f.Arg(1);
  f.Self(qty::var___sound_pitch_min) = f.Arg(2);
  f.Self(qty::var___sound_pitch_max) = f.Arg(3);
  f.Self(qty::var___sound_gain) = tyc::Or(f.Arg(4), CValue(1.0));
  f.Self(qty::var___sound_per_char) = false;
  tyc::ReturnSelf(f);
}

// The overlap stays as `sound` left it: only overlap mode reads it.
QXL_SCRIPT(__quill_class_typist_sound_per_char) {
  f.Self(qty::var___sound_array) = tyc::SoundArray(f, f.Arg(0));
  f.Self(qty::var___sound_pitch_min) = f.Arg(1);
  f.Self(qty::var___sound_pitch_max) = f.Arg(2);
  // The gain is the fifth argument here because the fourth holds the exceptions.
  f.Self(qty::var___sound_gain) = tyc::Or(f.Arg(4), CValue(1.0));
  f.Self(qty::var___sound_per_char) = true;
  // Only a string counts as exceptions; another type in that place is ignored.
  if (f.Call(qty::fn_is_string, {f.Arg(3)}).Bool()) {
    f.Call(qxl_Script___quill_error, {tyc::kNoExceptions});
    return;
  }
  f.Self(qty::var___sound_per_char_exception) = false;
  tyc::ReturnSelf(f);
}

QXL_SCRIPT(__quill_class_typist_function_per_char) {
  f.Self(qty::var___function_per_char) = f.Arg(0);
  tyc::ReturnSelf(f);
}

QXL_SCRIPT(__quill_class_typist_function_on_complete) {
  f.Self(qty::var___function_on_complete) = f.Arg(0);
  tyc::ReturnSelf(f);
}

QXL_SCRIPT(__quill_class_typist_execution_scope) {
  f.Self(qty::var___function_scope) = f.Arg(0);
  tyc::ReturnSelf(f);
}

// Raises the flag and leaves the windows alone; the new window is opened on resuming.
QXL_SCRIPT(__quill_class_typist_pause) {
  f.Self(qty::var___paused) = true;
  tyc::ReturnSelf(f);
}

// Resuming opens a window at the head, so that what faded in before the
// pause goes on fading in its own window; a skip ends either way.
QXL_SCRIPT(__quill_class_typist_unpause) {
  // Must run before the flag is cleared below. The test keeps an unpause of a running typist from
  // using up one of the three windows. With index 0, head 12 and smoothness 4, index 2 becomes
  // current and holds 12 and 8, while slots 0 and 1 stay as they were.
  if (f.Self(qty::var___paused).Bool())
    Typist_OpenWindow(f, f.Self(qty::var___window_array).Get()[f.Self(qty::var___window_index).Int()]);
  f.Self(qty::var___skip) = false;
  f.Self(qty::var___paused) = false;
  tyc::ReturnSelf(f);
}

QXL_SCRIPT(__quill_class_typist_ease) {
  // The order is that of the arguments, so moving an entry changes what callers set.
  const CVariableBinding* const fields[] = {
      &qty::var___ease_method,        &qty::var___ease_dx,     &qty::var___ease_dy,
      &qty::var___ease_xscale,        &qty::var___ease_yscale, &qty::var___ease_rotation,
      &qty::var___ease_alpha_duration};
  // No fallback is applied: an argument left out replaces the constructor's default with
  // undefined, so callers should pass all seven.
  for (int32_t i = 0; i < 7; ++i) f.Self(*fields[i]) = f.Arg(i);
  tyc::ReturnSelf(f);
}

QXL_SCRIPT(__quill_class_typist_character_delay_add) { f.Call(qxl_Script___quill_error, {tyc::kNoDelays}); }

// Builds the name with CharacterKey, so the character or pair must be given in a form that yields
// the same key. Removing the last entry does not lower the character_delay flag; only clear does.
QXL_SCRIPT(__quill_class_typist_character_delay_remove) {
  f.Call(qty::fn_variable_struct_remove,
         {f.Self(qty::var___character_delay_dict).Get(), tyc::CharacterKey(f, f.Arg(0))});
  tyc::ReturnSelf(f);
}

QXL_SCRIPT(__quill_class_typist_character_delay_clear) {
  f.Self(qty::var___character_delay) = false;
  // A new struct is put in place rather than the old one emptied, so another holder of the old
  // table sees no change.
  f.Self(qty::var___character_delay_dict) = CValue::NewStruct();
  tyc::ReturnSelf(f);
}

QXL_SCRIPT(__quill_class_typist_get_skip) { f.Return(f.Self(qty::var___skip).Get()); }
QXL_SCRIPT(__quill_class_typist_get_ignore_delay) { f.Return(f.Self(qty::var___ignore_delay).Get()); }
QXL_SCRIPT(__quill_class_typist_get_paused) { f.Return(f.Self(qty::var___paused).Get()); }
// Returns the weak reference, not the element, or undefined before one is attached. A caller must
// test that it is alive and then read its `ref`, as get_state does.
QXL_SCRIPT(__quill_class_typist_get_text_element) { f.Return(f.Self(qty::var___last_element).Get()); }
QXL_SCRIPT(__quill_class_typist_get_execution_scope) { f.Return(f.Self(qty::var___function_scope).Get()); }

// The head of the current window, in lines or characters as the typist counts; 0 before a
// direction is chosen.
QXL_SCRIPT(__quill_class_typist_get_position) {
  if (f.Self(qty::var___in).Get().IsUndefined()) {
    f.Return(CValue(0));
    return;
  }
  f.Return(f.Self(qty::var___window_array).Get()[f.Self(qty::var___window_index).Int()]);
}

// 0 to 1 typing in, 1 to 2 typing out; only the current window counts, and
// its tail must catch up before the page is done.
QXL_SCRIPT(__quill_class_typist_get_state) {
  // The early returns are ordered so that each lookup is valid for the next: a reference, a
  // direction, a living element, a model, a page, a size. No element yet gives 0, no direction
  // gives 1 as nothing is being typed, and a lost element or model gives 2, the end of typing out.
  const CValue weak = f.Self(qty::var___last_element).Get();
  const CValue lastPage = f.Self(qty::var___last_page).Get();
  if (weak.IsUndefined() || lastPage.IsUndefined() || f.Self(qty::var___last_character).Get().IsUndefined()) {
    f.Return(CValue(0));
    return;
  }
  const CValue in = f.Self(qty::var___in).Get();
  if (in.IsUndefined()) {
    f.Return(CValue(1));
    return;
  }
  if (!f.Call(qty::fn_weak_ref_alive, {weak}).Bool()) {
    f.Return(CValue(2));
    return;
  }
  const CValue model = Element_CallMethod(f, Var(weak, qty::var_ref).Get(), qty::var___get_model, {true});
  if (!f.Call(qty::fn_is_struct, {model}).Bool()) {
    f.Return(CValue(2));
    return;
  }
  const CValue pages = Element_CallMethod(f, model, qty::var___get_page_array);
  // Guards the index below: a last page at or past the end of the array counts as complete.
  if (f.Call(qty::fn_array_length, {pages}) <= lastPage) {
    f.Return(CValue(1));
    return;
  }
  const CValue page = pages[lastPage.Int()];
  const CValue size =
      Var(page, f.Self(qty::var___per_line).Bool() ? qty::var___line_count : qty::var___character_count).Get();
  // An empty page is complete at once. This also keeps the division below from becoming 0 / 0 when
  // the smoothness is 0 too.
  if (size <= 0) {
    f.Return(CValue(1));
    return;
  }
  const CValue windows = f.Self(qty::var___window_array).Get();
  const int32_t index = f.Self(qty::var___window_index).Int();
  const double head = windows[index].Real(), tail = windows[index + 1].Real();
  const double smoothness = f.Self(qty::var___smoothness).Real();
  const double s = size.Real();
  // The head covers the page first, then the tail adds its last stretch. With 10 characters and
  // smoothness 4, head 5 and tail 1 give 5 / 14, about 0.36; head 10 and tail 6 give 10 / 14,
  // about 0.71; only when the tail also reaches 10 is it 14 / 14 = 1.
  double t = (head + std::max(0.0, tail + smoothness - s)) / (s + smoothness);
  t = std::min(1.0, std::max(0.0, t));
  // Leaves before the delay and event test, so those hold back only typing in; typing out can
  // reach 2 while events are queued.
  if (!in.Bool()) {
    f.Return(CValue(t + 1));
    return;
  }
  // Just short of done while a delay or queued events remain.
  if (f.Self(qty::var___delay_paused).Bool() || f.Call(qty::fn_array_length, {f.Self(qty::var___event_stack)}) >= 1)
    t = std::min(1 - 2 * f.Call(qty::fn_math_get_epsilon).Real(), t);
  // The gap of two epsilons matters because script comparisons treat numbers within one epsilon as
  // equal, so a test for state 1 stays false until the delay and the queue are finished.
  f.Return(CValue(t));
}

QXL_SCRIPT(quill_typist) {
  // Turns a missing argument into false, counting by character, so that the constructor stores a
  // real boolean for get_state to test.
  const CValue perLine = f.Arg(0) == CValue() ? CValue(false) : f.Arg(0);
  f.Return(f.New(qxl_id___quill_class_typist, {perLine}));
}

// Publishes the constructor beside the factory, under their global names.
QXL_GLOBAL_SCRIPT(__quill_class_typist) {
  Global(qty::var___quill_class_typist) = CValue::Method(&qxl_Script___quill_class_typist, nullptr);
  Global(qty::var_quill_typist) = CValue::Method(&qxl_Script_quill_typist, nullptr);
}
