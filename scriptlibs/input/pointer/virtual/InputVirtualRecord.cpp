// The virtual button record: its members, its shape, type and setting
// methods, its queries, its debug drawing and the reset of its touch.
// Invariants: a destroyed record answers false or 0 from its state queries
// and refuses the shape, type and most setters; the background button
// refuses the shape and type setters; the result structs are made once and
// overwritten by every call.
#include <algorithm>

#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/pointer/virtual/InputVirtual.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_virtual {

// Pairs a native method with its script binding, so that one name typed in the table fills both
// fields of the row.
#define INPUT_VIRTUAL_ROW(m) \
  { &method_##m, &qxl_Script___input_class_virtual_##m }
// The constructor binds this table to the class statics, so a new method needs a row here as well
// as its body.
const InputMethodRow kVirtualMethods[] = {
    INPUT_VIRTUAL_ROW(destroy),
    INPUT_VIRTUAL_ROW(debug_draw),
    INPUT_VIRTUAL_ROW(rectangle),
    INPUT_VIRTUAL_ROW(circle),
    INPUT_VIRTUAL_ROW(get_position),
    INPUT_VIRTUAL_ROW(button),
    INPUT_VIRTUAL_ROW(hpad),
    INPUT_VIRTUAL_ROW(vpad),
    INPUT_VIRTUAL_ROW(dpad),
    INPUT_VIRTUAL_ROW(thumbstick),
    INPUT_VIRTUAL_ROW(touchpad),
    INPUT_VIRTUAL_ROW(get_type),
    INPUT_VIRTUAL_ROW(get_verbs),
    INPUT_VIRTUAL_ROW(threshold),
    INPUT_VIRTUAL_ROW(get_threshold),
    INPUT_VIRTUAL_ROW(active),
    INPUT_VIRTUAL_ROW(get_active),
    INPUT_VIRTUAL_ROW(priority),
    INPUT_VIRTUAL_ROW(get_priority),
    INPUT_VIRTUAL_ROW(follow),
    INPUT_VIRTUAL_ROW(get_follow),
    INPUT_VIRTUAL_ROW(release_behavior),
    INPUT_VIRTUAL_ROW(get_release_behavior),
    INPUT_VIRTUAL_ROW(first_touch_only),
    INPUT_VIRTUAL_ROW(get_first_touch_only),
    INPUT_VIRTUAL_ROW(reference_point),
    INPUT_VIRTUAL_ROW(get_reference_point),
    INPUT_VIRTUAL_ROW(momentary),
    INPUT_VIRTUAL_ROW(get_momentary),
    INPUT_VIRTUAL_ROW(pressed),
    INPUT_VIRTUAL_ROW(check),
    INPUT_VIRTUAL_ROW(released),
    INPUT_VIRTUAL_ROW(get_x),
    INPUT_VIRTUAL_ROW(get_y),
    INPUT_VIRTUAL_ROW(get_touch_x),
    INPUT_VIRTUAL_ROW(get_touch_y),
    INPUT_VIRTUAL_ROW(get_touch_dx),
    INPUT_VIRTUAL_ROW(get_touch_dy),
    INPUT_VIRTUAL_ROW(get_touch_start_x),
    INPUT_VIRTUAL_ROW(get_touch_start_y),
    INPUT_VIRTUAL_ROW(record_history),
    INPUT_VIRTUAL_ROW(get_history),
    INPUT_VIRTUAL_ROW(get_history_direction),
    INPUT_VIRTUAL_ROW(get_history_distance),
    INPUT_VIRTUAL_ROW(get_history_speed),
    INPUT_VIRTUAL_ROW(__set_as_background),
    INPUT_VIRTUAL_ROW(__clear_state),
    INPUT_VIRTUAL_ROW(__capture_touchpoint),
    INPUT_VIRTUAL_ROW(__tick),
    INPUT_VIRTUAL_ROW(__history_push),
};
#undef INPUT_VIRTUAL_ROW

// Reads the library state from the class static. If the static is still unset, the global script
// supplies the state and the result is stored, so later calls skip the script.
CValue State(CScriptFrame& f) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_virtual);
  CValue state = Var(statics, var___global).Get();
  if (InputLib_Unset(state)) {
    state = f.Call(qxl_Script___input_global);
    Var(statics, var___global) = state;
  }
  return state;
}

namespace {

// The test for the shape and type setters. The plain setters use Destroyed instead, or no test, so
// the background button still takes thresholds, priority and the like.
bool Refuses(CScriptFrame& f) { return f.Self(var___destroyed).Get().Bool() || f.Self(var___background).Get().Bool(); }
bool Destroyed(CScriptFrame& f) { return f.Self(var___destroyed).Get().Bool(); }

// An argument as passed, undefined when it is not.
CValue ArgOr(CScriptFrame& f, int32_t i) { return i < f.argc ? f.Arg(i) : CValue(); }

// Writes the type and all five verbs together. Setters pass undefined for the directions their
// type lacks, so a record turned from dpad into button keeps no stale left or up verb.
void SetVerbs(CScriptFrame& f, double type, const CValue& click, const CValue& left, const CValue& right,
              const CValue& up, const CValue& down) {
  f.Self(var___type) = CValue::Int64(int64_t(type));
  f.Self(var___verb_click) = click;
  f.Self(var___verb_left) = left;
  f.Self(var___verb_right) = right;
  f.Self(var___verb_up) = up;
  f.Self(var___verb_down) = down;
}

// The one struct of a result getter, kept in the method's own static.
CValue ResultStruct(const NameBinding& script) {
  // The struct belongs to the method's statics, not to the record: two records asked in turn
  // return the same struct, and the second call overwrites what the first one showed. Callers must
  // copy out values they want to keep.
  ZqrObjectBase* statics = InputLib_Statics(script);
  if (!InputLib_IsStruct(Var(statics, var__result).Get())) Var(statics, var__result) = CValue::NewStruct();
  return Var(statics, var__result).Get();
}

}  // namespace

QXL_CONSTRUCTOR(__input_class_virtual) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_virtual);
  if (statics == nullptr) return;
  // The first construction fills the state static and binds the method table; later ones find the
  // static set and skip both.
  if (InputLib_Unset(Var(statics, var___global).Get())) {
    const CValue state = f.Call(qxl_Script___input_global);
    // The static is tested again because the call above may have filled it in the meantime. In
    // that case neither the store nor the binding is repeated.
    if (InputLib_Unset(Var(statics, var___global).Get())) {
      Var(statics, var___global) = state;
      InputLib_BindMethods(statics, kVirtualMethods, int32_t(std::size(kVirtualMethods)));
    }
  }
  const CValue s = Var(statics, var___global).Get();
  // The record enters the list before its members are set, so nothing that walks the list may run
  // between here and the end of the constructor.
  f.Call(fn_array_push, {Var(s, var___virtual_array).Get(), f.SelfValue()});
  Var(s, var___virtual_order_dirty) = true;
  f.Self(var___destroyed) = false;
  f.Self(var___background) = false;
  // An undefined __circular marks a record without a shape. Capture and debug drawing test for it,
  // so a new button takes no touch until rectangle or circle has run.
  for (const CVariableBinding* m :
       {&var___circular, &var___left, &var___top, &var___right, &var___bottom, &var___width, &var___height, &var___x,
        &var___y, &var___radius, &var___start_x, &var___start_y, &var___prev_x, &var___prev_y})
    f.Self(*m) = CValue();
  f.Self(var___type) = CValue::Int64(0);
  f.Self(var___reference) = CValue::Int64(0);
  for (const CVariableBinding* m :
       {&var___verb_click, &var___verb_left, &var___verb_right, &var___verb_up, &var___verb_down})
    f.Self(*m) = CValue();
  f.Self(var___max_distance) = 1;
  // Distances in GUI units between which the vector grows from 0 to 1: with 50 and 100, a finger
  // 75 away gives a strength of 0.5.
  f.Self(var___threshold_min) = 50;
  f.Self(var___threshold_max) = 100;
  f.Self(var___release_behavior) = CValue::Int64(0);
  f.Self(var___active) = true;
  f.Self(var___priority) = 0;
  f.Self(var___follow) = false;
  f.Self(var___record_history) = false;
  f.Self(var___first_touch_only) = false;
  f.Self(var___momentary) = false;
  // Undefined means free. Device 0 is a valid touch, so tests on this member must look for
  // undefined and not for false or 0.
  f.Self(var___touch_device) = CValue();
  f.Self(var___pressed) = false;
  f.Self(var___held) = false;
  f.Self(var___released) = false;
  f.Self(var___held_buffer) = false;
  f.Self(var___normalized_x) = 0;
  f.Self(var___normalized_y) = 0;
  f.Self(var___touch_x) = CValue();
  f.Self(var___touch_y) = CValue();
  f.Self(var___touch_start_x) = CValue();
  f.Self(var___touch_start_y) = CValue();
  // Stays undefined while recording is off; record_history compares this member's kind with the
  // wanted setting to see whether it has work to do.
  f.Self(var___history_array) = CValue();
  f.Self(var___history_count) = 0;
  f.Self(var___capture_frame) = CValue();
}
INPUT_SCRIPT_FILE(__input_class_virtual) {}

// Marks the record but leaves it in the list, so loops over the list may call this without their
// indices shifting. The dirty flag tells the owner of the list that it has changed.
INPUT_VIRTUAL_METHOD(destroy) {
  f.Self(var___destroyed) = true;
  Var(State(f), var___virtual_order_dirty) = true;
}

INPUT_VIRTUAL_METHOD(rectangle) {
  if (!Refuses(f)) {
    const CValue x1 = f.Arg(0), y1 = f.Arg(1), x2 = f.Arg(2), y2 = f.Arg(3);
    // The corners may come in either order: x1 = 90 and x2 = 10 give left 10 and right 90. Equal
    // values give a side one unit long.
    const CValue left = x2 < x1 ? x2 : x1, right = x1 < x2 ? x2 : x1;
    const CValue top = y2 < y1 ? y2 : y1, bottom = y1 < y2 ? y2 : y1;
    f.Self(var___circular) = false;
    f.Self(var___left) = left;
    f.Self(var___top) = top;
    f.Self(var___right) = right;
    f.Self(var___bottom) = bottom;
    // Both edges count as part of the button, hence the 1: left 10 and right 19 give a width of
    // 10, with the centre at 14.5.
    f.Self(var___width) = 1 + right - left;
    f.Self(var___height) = 1 + bottom - top;
    f.Self(var___x) = 0.5 * (left + right);
    f.Self(var___y) = 0.5 * (top + bottom);
    f.Self(var___radius) = CValue();
    // The home position. Following moves __x and __y but not these, and __clear_state uses them to
    // put the button back when the release behaviour is 2.
    f.Self(var___start_x) = f.Self(var___x).Get();
    f.Self(var___start_y) = f.Self(var___y).Get();
  }
  // A refused call also returns the record, so a chain of setters keeps working on a destroyed or
  // background button.
  f.Return(f.SelfValue());
}

INPUT_VIRTUAL_METHOD(circle) {
  if (!Refuses(f)) {
    const CValue x = f.Arg(0), y = f.Arg(1), r = f.Arg(2);
    f.Self(var___circular) = true;
    // The bounding box is kept for circles too, since following and the return home shift the
    // edges along with the centre. Centre 100 and radius 20 give left 80, right 120 and width 40,
    // without the extra 1 of a rectangle.
    f.Self(var___left) = x - r;
    f.Self(var___top) = y - r;
    f.Self(var___right) = x + r;
    f.Self(var___bottom) = y + r;
    f.Self(var___width) = 2 * r;
    f.Self(var___height) = 2 * r;
    f.Self(var___x) = x;
    f.Self(var___y) = y;
    f.Self(var___radius) = r;
    f.Self(var___start_x) = x;
    f.Self(var___start_y) = y;
  }
  f.Return(f.SelfValue());
}

INPUT_VIRTUAL_METHOD(get_position) {
  const CValue out = ResultStruct(qxl_id___input_class_virtual_get_position);
  // Before a shape is set these are all undefined; for a rectangle the radius alone is.
  for (const CVariableBinding* m : {&var___left, &var___top, &var___right, &var___bottom, &var___width, &var___height,
                                    &var___x, &var___y, &var___radius})
    Var(out, *m) = f.Self(*m).Get();
  f.Return(out);
}

INPUT_VIRTUAL_METHOD(button) {
  // Type 0 has a click verb and no directions: OfferDirections leaves at its range test for it.
  if (!Refuses(f)) SetVerbs(f, 0, ArgOr(f, 0), CValue(), CValue(), CValue(), CValue());
  f.Return(f.SelfValue());
}
INPUT_VIRTUAL_METHOD(hpad) {
  // Type 3 splits the circle into a left and a right half, so a vertical drag still counts as one
  // of the two.
  if (!Refuses(f)) SetVerbs(f, 3, ArgOr(f, 0), ArgOr(f, 1), ArgOr(f, 2), CValue(), CValue());
  f.Return(f.SelfValue());
}
INPUT_VIRTUAL_METHOD(vpad) {
  // Type 4 splits the circle into an upper and a lower half. The second and third arguments are up
  // and down here, where hpad has left and right.
  if (!Refuses(f)) SetVerbs(f, 4, ArgOr(f, 0), CValue(), CValue(), ArgOr(f, 1), ArgOr(f, 2));
  f.Return(f.SelfValue());
}
INPUT_VIRTUAL_METHOD(dpad) {
  if (!Refuses(f)) {
    // The sixth argument picks between four and eight ways. Type 1 offers one verb at a time; type
    // 2 has eight sectors and offers two verbs on a diagonal, such as right and up at 45 degrees.
    const bool four = ArgOr(f, 5).Bool();
    SetVerbs(f, four ? 1 : 2, ArgOr(f, 0), ArgOr(f, 1), ArgOr(f, 2), ArgOr(f, 3), ArgOr(f, 4));
  }
  f.Return(f.SelfValue());
}
INPUT_VIRTUAL_METHOD(thumbstick) {
  // Type 5 offers its four directions as analogue values, with the thresholds applied to each axis
  // by itself.
  if (!Refuses(f)) SetVerbs(f, 5, ArgOr(f, 0), ArgOr(f, 1), ArgOr(f, 2), ArgOr(f, 3), ArgOr(f, 4));
  f.Return(f.SelfValue());
}
INPUT_VIRTUAL_METHOD(touchpad) {
  if (!Refuses(f)) {
    // For type 6 the tick ignores __reference and measures from the previous touch position, so
    // the vector is the finger's movement since the last tick.
    SetVerbs(f, 6, ArgOr(f, 0), ArgOr(f, 1), ArgOr(f, 2), ArgOr(f, 3), ArgOr(f, 4));
    const CValue distance = ArgOr(f, 5);
    f.Self(var___max_distance) = distance.IsUndefined() ? CValue(10) : distance;
  }
  f.Return(f.SelfValue());
}

INPUT_VIRTUAL_METHOD(get_verbs) {
  const CValue out = ResultStruct(qxl_id___input_class_virtual_get_verbs);
  Var(out, var___click) = f.Self(var___verb_click).Get();
  Var(out, var___left) = f.Self(var___verb_left).Get();
  Var(out, var___right) = f.Self(var___verb_right).Get();
  Var(out, var___up) = f.Self(var___verb_up).Get();
  Var(out, var___down) = f.Self(var___verb_down).Get();
  f.Return(out);
}
INPUT_VIRTUAL_METHOD(get_threshold) {
  const CValue out = ResultStruct(qxl_id___input_class_virtual_get_threshold);
  Var(out, var___mini) = f.Self(var___threshold_min).Get();
  Var(out, var___maxi) = f.Self(var___threshold_max).Get();
  f.Return(out);
}

INPUT_VIRTUAL_METHOD(threshold) {
  if (!Destroyed(f)) {
    // The two values may be equal: Ramp then works as a step instead of dividing by zero.
    f.Self(var___threshold_min) = f.Arg(0);
    f.Self(var___threshold_max) = f.Arg(1);
  }
  f.Return(f.SelfValue());
}
INPUT_VIRTUAL_METHOD(active) {
  if (!Destroyed(f)) {
    // The touch is dropped on a change from on to off, while setting the same value again leaves
    // it alone. With release behaviour 1 this clear also destroys the record.
    if (!f.Arg(0).Bool() && f.Self(var___active).Get().Bool())
      InputLib_CallMethod(f, f.SelfValue(), method___clear_state);
    f.Self(var___active) = f.Arg(0);
  }
  f.Return(f.SelfValue());
}
INPUT_VIRTUAL_METHOD(priority) {
  // An unchanged value leaves the order flag alone, so repeating the same priority does not ask
  // for a new ordering.
  if (!Destroyed(f) && f.Arg(0) != f.Self(var___priority).Get()) {
    f.Self(var___priority) = f.Arg(0);
    Var(State(f), var___virtual_order_dirty) = true;
  }
  f.Return(f.SelfValue());
}
INPUT_VIRTUAL_METHOD(follow) {
  if (!Destroyed(f)) f.Self(var___follow) = f.Arg(0);
  f.Return(f.SelfValue());
}
INPUT_VIRTUAL_METHOD(release_behavior) {
  // Read by __clear_state: 1 destroys the button, 2 moves it back to its start position, and other
  // values leave it where it is.
  f.Self(var___release_behavior) = f.Arg(0);
  f.Return(f.SelfValue());
}
INPUT_VIRTUAL_METHOD(first_touch_only) {
  const CValue device = f.Self(var___touch_device).Get();
  // Device 0 is the first touch. A button held by a later device lets go when the setting is
  // turned on; one held by device 0, or free with an undefined device, is left as it is.
  if (f.Arg(0).Bool() && InputLib_IsNumber(device) && device > 0.0)
    InputLib_CallMethod(f, f.SelfValue(), method___clear_state);
  f.Self(var___first_touch_only) = f.Arg(0);
  f.Return(f.SelfValue());
}
INPUT_VIRTUAL_METHOD(reference_point) {
  // The point the vector is measured from: 0 is the button's centre, 1 the place where the touch
  // began, 2 the previous touch position. The value is not checked here; the tick reports an
  // unsupported one while the button is held.
  f.Self(var___reference) = f.Arg(0);
  f.Return(f.SelfValue());
}
INPUT_VIRTUAL_METHOD(momentary) {
  // A momentary button counts as held in the frame of its capture and is released by the next
  // tick, even if the finger stays down.
  f.Self(var___momentary) = f.Arg(0);
  f.Return(f.SelfValue());
}

// Settings are returned as stored, also after destruction; the fixed answers further down apply to
// state queries.
#define INPUT_VIRTUAL_GETTER(method, member) \
  INPUT_VIRTUAL_METHOD(method) { f.Return(f.Self(var_##member).Get()); }
INPUT_VIRTUAL_GETTER(get_type, __type)
INPUT_VIRTUAL_GETTER(get_active, __active)
INPUT_VIRTUAL_GETTER(get_priority, __priority)
INPUT_VIRTUAL_GETTER(get_follow, __follow)
INPUT_VIRTUAL_GETTER(get_release_behavior, __release_behavior)
INPUT_VIRTUAL_GETTER(get_first_touch_only, __first_touch_only)
INPUT_VIRTUAL_GETTER(get_reference_point, __reference)
INPUT_VIRTUAL_GETTER(get_momentary, __momentary)
#undef INPUT_VIRTUAL_GETTER

// A state query: the member, or the fixed answer of a destroyed record.
#define INPUT_VIRTUAL_QUERY(method, member, gone) \
  INPUT_VIRTUAL_METHOD(method) { f.Return(Destroyed(f) ? CValue(gone) : f.Self(var_##member).Get()); }
INPUT_VIRTUAL_QUERY(pressed, __pressed, false)
INPUT_VIRTUAL_QUERY(check, __held, false)
INPUT_VIRTUAL_QUERY(released, __released, false)
INPUT_VIRTUAL_QUERY(get_x, __normalized_x, 0)
INPUT_VIRTUAL_QUERY(get_y, __normalized_y, 0)
INPUT_VIRTUAL_QUERY(get_touch_x, __touch_x, 0)
INPUT_VIRTUAL_QUERY(get_touch_y, __touch_y, 0)
INPUT_VIRTUAL_QUERY(get_touch_start_x, __touch_start_x, 0)
INPUT_VIRTUAL_QUERY(get_touch_start_y, __touch_start_y, 0)
#undef INPUT_VIRTUAL_QUERY

namespace {
CValue Delta(CScriptFrame& f, const CVariableBinding& now, const CVariableBinding& before) {
  if (Destroyed(f)) return CValue(0);
  const CValue a = f.Self(now).Get(), b = f.Self(before).Get();
  // Either side can be undefined: the touch position after __clear_state, the previous one before
  // the first press. The movement is then 0, whereas get_touch_x on a live record returns the
  // undefined itself.
  if (InputLib_Unset(a) || InputLib_Unset(b)) return CValue(0);
  return a - b;
}
}  // namespace

INPUT_VIRTUAL_METHOD(get_touch_dx) { f.Return(Delta(f, var___touch_x, var___prev_x)); }
INPUT_VIRTUAL_METHOD(get_touch_dy) { f.Return(Delta(f, var___touch_y, var___prev_y)); }

INPUT_VIRTUAL_METHOD(debug_draw) {
  if (Destroyed(f) || f.Self(var___background).Get().Bool()) return;
  const CValue circular = f.Self(var___circular).Get();
  if (circular.IsUndefined()) return;
  const bool round = circular.Bool();
  const CValue x = f.Self(var___x).Get(), y = f.Self(var___y).Get(), r = f.Self(var___radius).Get();
  const CValue l = f.Self(var___left).Get(), t = f.Self(var___top).Get();
  const CValue rt = f.Self(var___right).Get(), b = f.Self(var___bottom).Get();
  // The full drawing needs an active button and a touch player to receive its verbs. Without
  // either, the button appears as a faint single outline.
  const bool full = f.Self(var___active).Get().Bool() && InputLib_IsStruct(Var(State(f), var___touch_player).Get());
  if (full) {
    const bool held = f.Self(var___held).Get().Bool();
    // Three nested shapes, 4 units apart. The last argument asks for an outline, so the innermost
    // shape is filled while the button is held.
    if (round) {
      f.Call(fn_draw_circle, {x, y, r, true});
      f.Call(fn_draw_circle, {x, y, r - 4, true});
      f.Call(fn_draw_circle, {x, y, r - 8, !held});
    } else {
      f.Call(fn_draw_rectangle, {l, t, rt, b, true});
      f.Call(fn_draw_rectangle, {l + 4, t + 4, rt - 4, b - 4, true});
      f.Call(fn_draw_rectangle, {l + 8, t + 8, rt - 8, b - 8, !held});
    }
    return;
  }
  // The caller's alpha is scaled, not replaced, and put back at the end: 0.9 becomes about 0.3 for
  // this one shape.
  const CValue alpha = f.Call(fn_draw_get_alpha);
  f.Call(fn_draw_set_alpha, {0.33 * alpha});
  if (round) {
    f.Call(fn_draw_circle, {x, y, r, true});
  } else {
    f.Call(fn_draw_rectangle, {l, t, rt, b, true});
  }
  f.Call(fn_draw_set_alpha, {alpha});
}

// Frees the button and then applies its release behaviour. It runs after a release and also when
// the button is switched off or the touch player changes, so a behaviour of 1 or 2 takes effect in
// those cases too.
INPUT_VIRTUAL_METHOD(__clear_state) {
  f.Self(var___touch_device) = CValue();
  f.Self(var___pressed) = false;
  f.Self(var___held) = false;
  f.Self(var___released) = false;
  f.Self(var___held_buffer) = false;
  f.Self(var___normalized_x) = 0;
  f.Self(var___normalized_y) = 0;
  f.Self(var___touch_x) = CValue();
  f.Self(var___touch_y) = CValue();
  f.Self(var___touch_start_x) = CValue();
  f.Self(var___touch_start_y) = CValue();
  if (f.Self(var___record_history).Get().Bool()) {
    // The samples are blanked and kept for the next touch. A count of 0 makes ClampedFrames return
    // -1, so the history getters answer 0 and do not read the undefined coordinates.
    f.Self(var___history_count) = 0;
    const CValue history = f.Self(var___history_array).Get();
    for (int32_t i = 0; i < history.Length(); ++i) {
      const CValue sample = history[i];
      Var(sample, var_x) = CValue();
      Var(sample, var_y) = CValue();
    }
  }
  const CValue release = f.Self(var___release_behavior).Get();
  const CValue sx = f.Self(var___start_x).Get(), sy = f.Self(var___start_y).Get();
  if (release == 2.0 && !InputLib_Unset(sx) && !InputLib_Unset(sy)) {
    // Following may have moved the button. The offset must be taken before __x and __y change, and
    // the edges shift by the same amount so the size stays: start 100 and centre 130 give -30,
    // which moves a left edge of 110 to 80.
    const CValue ox = sx - f.Self(var___x).Get(), oy = sy - f.Self(var___y).Get();
    f.Self(var___left) += ox;
    f.Self(var___top) += oy;
    f.Self(var___right) += ox;
    f.Self(var___bottom) += oy;
    f.Self(var___x) = sx;
    f.Self(var___y) = sy;
  } else if (release == 1.0) {
    // This can happen in the middle of a tick, which is why __tick tests __destroyed again after
    // calling this method.
    InputLib_CallMethod(f, f.SelfValue(), method_destroy);
  }
}

}  // namespace input_virtual
