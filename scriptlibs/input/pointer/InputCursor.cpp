// The cursor record: one per player, moved each frame by the mouse, the
// four aim verbs and the gyro, pulled by an elastic anchor, glided by a
// timed translation and kept inside its limit.
// Invariant: a set never shows as motion (the previous position moves with
// the position); one `__limit` applies at most one limit mode, by the
// priority rectangle, circle, boundary; a coordinate space code with no
// pointer-array entry skips the mouse step and has no boundary.
#include <cmath>

#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/pointer/InputCursor.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace input_pointer {

namespace {

// The constructor binds this table onto the shared statics once. Both `__tick` and the public
// functions call these methods by name on a cursor, so an entry dropped here breaks those calls.
const InputMethodRow kCursorMethods[] = {
    {&var___set, &qxl_Script___input_class_cursor__set},
    {&var___translate, &qxl_Script___input_class_cursor__translate},
    {&var___tick, &qxl_Script___input_class_cursor__tick},
    {&var___limit, &qxl_Script___input_class_cursor__limit},
};

// The upper bound is applied last, so it wins when the bounds cross: Clamp(5, 10, 0) first rises
// to 10 and then returns 0.
CValue Clamp(const CValue& v, const CValue& lo, const CValue& hi) {
  const CValue low = v < lo ? lo : v;
  return hi < low ? hi : low;
}
// The factor is not clamped here. The glide passes a value already held to 0..1, while the elastic
// pull passes its strength as it is.
CValue Lerp(const CValue& a, const CValue& b, const CValue& t) { return a + (b - a) * t; }

// The entry of a per-space pointer array for a space code, read as an
// array read truncates it; false when the code names no entry.
bool PointerEntry(const CValue& array, const CValue& space, CValue* out) {
  if (!InputLib_IsNumber(space) || array.Kind() != VALUE_ARRAY) return false;
  // Truncation makes 1.9 read entry 1, and -0.5 read entry 0.
  const double slot = std::trunc(space.Real());
  // The negated comparison also turns away NaN, which would pass a plain `slot < 0` test and then
  // reach the integer cast.
  if (!(slot >= 0) || slot >= array.Length()) return false;
  *out = array[int32_t(slot)];
  return true;
}

// The two flags are tested first, so the method call on the player runs only when both hold.
bool MouseUsable(CScriptFrame& f, const CValue& state, const CValue& player) {
  return Var(state, var___game_input_allowed).Bool() && Var(player, var___mouse_enabled).Bool() &&
         InputLib_CallMethod(f, player, var___source_contains, {Var(state, var___source_mouse).Get()}).Bool();
}

// The motion member a gyro axis code names; undefined for another code.
CValue GyroRate(CScriptFrame& f, const CValue& motion, const CValue& code) {
  // Codes 0, 1 and 2 pick the x, y and z rates. The undefined result for another code makes Gyro
  // leave that screen axis alone.
  if (code == 0.0) return InputLib_Member(f, motion, "angular_velocity_x");
  if (code == 1.0) return InputLib_Member(f, motion, "angular_velocity_y");
  if (code == 2.0) return InputLib_Member(f, motion, "angular_velocity_z");
  return CValue();
}

// Adds one frame of rotation to the position: rate times elapsed time, scaled by screen size and
// sensitivity. Without a motion struct the cursor stays where it is.
void Gyro(CScriptFrame& f, const CValue& player, const CValue& invert) {
  const CValue motion = InputLib_CallMethod(f, player, var___motion_data_get);
  if (!InputLib_IsStruct(motion)) return;
  const CValue rateX = GyroRate(f, motion, Var(player, var___gyro_axis_x).Get());
  const CValue rateY = GyroRate(f, motion, Var(player, var___gyro_axis_y).Get());
  // Scales microseconds to seconds, so 16667 becomes about 0.0167 and the step follows elapsed
  // time and not the frame count.
  const CValue dt = InputLib_Member(f, motion, "delta_time") / 1000000.0;
  // The step is multiplied by ten, rounded and divided again, which snaps it to tenths: 2.34
  // becomes 23.4, then 23, then 2.3. The step is rounded and not the position, so a fractional
  // position keeps its fraction.
  if (!rateX.IsUndefined()) {
    const CValue step =
        rateX * dt * Var(player, var___gyro_screen_width).Get() * Var(player, var___gyro_sensitivity_x).Get() * 10;
    f.Self(var___x) = f.Self(var___x).Get() + f.Call(fn_round, {step}) / 10.0;
  }
  if (!rateY.IsUndefined()) {
    const CValue step =
        rateY * dt * Var(player, var___gyro_screen_height).Get() * Var(player, var___gyro_sensitivity_y).Get() * 10;
    // Inversion applies to the vertical step only, after rounding, so it changes the sign and not
    // the size.
    f.Self(var___y) = f.Self(var___y).Get() + f.Call(fn_round, {step}) / 10.0 * invert;
  }
}

// The visible area of a space code: false for a code that has none.
bool VisibleArea(CScriptFrame& f, const CValue& space, CValue area[4], CValue* angle) {
  *angle = 0;
  if (space == 0.0) {
    // View 0 stands for the visible area only when views are enabled and that view is visible;
    // otherwise the whole room is the area.
    const bool view =
        InputLib_BuiltinVariable(f, "view_enabled").Bool() && InputLib_BuiltinVariableAt(f, "view_visible", 0).Bool();
    if (view) {
      const CValue camera = InputLib_BuiltinVariableAt(f, "view_camera", 0);
      area[0] = f.Call(fn_camera_get_view_x, {camera});
      area[1] = f.Call(fn_camera_get_view_y, {camera});
      // Width counts pixels, so the last column lies one less: a view at 100 that is 640 wide ends
      // at 739.
      area[2] = area[0] + f.Call(fn_camera_get_view_width, {camera}) - 1;
      area[3] = area[1] + f.Call(fn_camera_get_view_height, {camera}) - 1;
      *angle = f.Call(fn_camera_get_view_angle, {camera});
    } else {
      area[0] = 0;
      area[1] = 0;
      area[2] = InputLib_BuiltinVariable(f, "room_width");
      area[3] = InputLib_BuiltinVariable(f, "room_height");
    }
    return true;
  }
  // The remaining spaces start at the origin and have no angle, so just their right and bottom
  // edges are looked up.
  area[0] = 0;
  area[1] = 0;
  if (space == 1.0) {
    area[2] = f.Call(fn_display_get_gui_width);
    area[3] = f.Call(fn_display_get_gui_height);
    return true;
  }
  if (space == 2.0) {
    area[2] = f.Call(fn_window_get_width);
    area[3] = f.Call(fn_window_get_height);
    return true;
  }
  // Part of the area has been written by now, so a caller must not use it after a false result.
  return false;
}

// Keeps the cursor inside the visible area, shrunk by the margin on each side. Without an area for
// the current space the position is left as it is.
void Boundary(CScriptFrame& f, const CValue& m) {
  CValue area[4];
  CValue angle;
  if (!VisibleArea(f, f.Self(var___coord_space).Get(), area, &angle)) return;
  const CValue &l = area[0], &t = area[1], &r = area[2], &b = area[3];
  // A rotated view is not aligned with the axes. The offset from the centre is turned into the
  // view's own frame, clamped there and turned back by the opposite rotation.
  if (!(angle == 0.0)) {
    const CValue cx = (l + r) / 2.0;
    const CValue cy = (t + b) / 2.0;
    const CValue c = f.Call(fn_dcos, {angle * -1});
    const CValue s = f.Call(fn_dsin, {angle * -1});
    const CValue ox = f.Self(var___x).Get() - cx;
    const CValue oy = f.Self(var___y).Get() - cy;
    // The bounds are offsets from the centre too. With edges 0 and 639 and margin 10 the centre is
    // 319.5, so u stays within -309.5 and 309.5.
    const CValue u = Clamp(ox * c - oy * s, l + m - cx, r - m - cx);
    const CValue v = Clamp(ox * s + oy * c, t + m - cy, b - m - cy);
    // These two lines undo the rotation above. A sign changed in one pair must change in the
    // other, or a cursor already inside would be moved.
    f.Self(var___x) = cx + u * c + v * s;
    f.Self(var___y) = cy - u * s + v * c;
    return;
  }
  f.Self(var___x) = Clamp(f.Self(var___x).Get(), l + m, r - m);
  f.Self(var___y) = Clamp(f.Self(var___y).Get(), t + m, b - m);
}

}  // namespace

QXL_CONSTRUCTOR(__input_class_cursor) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_cursor);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var___global).Get())) {
    const CValue state = f.Call(qxl_Script___input_global);
    // Tested again because the call above may have filled the static meanwhile; the store and the
    // binding are then skipped.
    if (InputLib_Unset(Var(statics, var___global).Get())) {
      Var(statics, var___global) = state;
      InputLib_BindMethods(statics, kCursorMethods, int32_t(sizeof kCursorMethods / sizeof kCursorMethods[0]));
    }
  }
  const CValue none;
  // `__tick` reads its mouse, gyro and inversion settings through this member, so it must be
  // filled in before the first tick.
  f.Self(var___player) = none;
  f.Self(var___prev_x) = 0;
  f.Self(var___prev_y) = 0;
  f.Self(var___x) = 0;
  f.Self(var___y) = 0;
  // With all eight undefined, `__limit` finds no complete mode and leaves the position alone.
  for (const CVariableBinding* limit : {&var___limit_l, &var___limit_t, &var___limit_r, &var___limit_b, &var___limit_x,
                                        &var___limit_y, &var___limit_radius, &var___limit_boundary_margin})
    f.Self(*limit) = none;
  f.Self(var___elastic_x) = none;
  f.Self(var___elastic_y) = none;
  // Zero switches the elastic step off and keeps `__tick` from dividing by it.
  f.Self(var___elastic_strength) = 0;
  f.Self(var___translation_active) = false;
  for (const CVariableBinding* member :
       {&var___translation_start_x, &var___translation_start_y, &var___translation_start_time, &var___translation_end_x,
        &var___translation_end_y, &var___translation_end_time})
    f.Self(*member) = none;
  f.Self(var___using_mouse) = false;
  f.Self(var___speed) = 5.0;
  f.Self(var___coord_space) = 0;
}
INPUT_SCRIPT_FILE(__input_class_cursor) {}

// Arguments: x, y, relative (undefined counts as false).
QXL_SCRIPT(__input_class_cursor__set) {
  const CValue x = f.Arg(0);
  const CValue y = f.Arg(1);
  // Both positions shift by the same amount, so motion already made this frame survives: 100 with
  // previous 90, moved by 5, gives 105 and 95, still a difference of 10.
  if (f.Arg(2).Bool()) {
    f.Self(var___x) = f.Self(var___x).Get() + x;
    f.Self(var___y) = f.Self(var___y).Get() + y;
    f.Self(var___prev_x) = f.Self(var___prev_x).Get() + x;
    f.Self(var___prev_y) = f.Self(var___prev_y).Get() + y;
    return;
  }
  // An absolute set makes both positions equal, so the motion reads as zero. No limit is applied
  // here; the next `__limit` call does that.
  f.Self(var___x) = x;
  f.Self(var___y) = y;
  f.Self(var___prev_x) = x;
  f.Self(var___prev_y) = y;
}

// Arguments: x, y, duration (frames), relative.
QXL_SCRIPT(__input_class_cursor__translate) {
  // The glide starts from the current position, so a new call during a running glide replaces it
  // without a jump.
  const CValue startX = f.Self(var___x).Get();
  const CValue startY = f.Self(var___y).Get();
  f.Self(var___translation_start_x) = startX;
  f.Self(var___translation_start_y) = startY;
  if (f.Arg(3).Bool()) {
    // An undefined end tells `__tick` to leave that axis alone, so an undefined start is carried
    // over and not added to.
    f.Self(var___translation_end_x) = startX.IsUndefined() ? CValue() : startX + f.Arg(0);
    f.Self(var___translation_end_y) = startY.IsUndefined() ? CValue() : startY + f.Arg(1);
  } else {
    f.Self(var___translation_end_x) = f.Arg(0);
    f.Self(var___translation_end_y) = f.Arg(1);
  }
  f.Self(var___translation_active) = true;
  const CValue now = f.Call(qxl_Script___input_get_time);
  f.Self(var___translation_start_time) = now;
  f.Self(var___translation_end_time) = now + f.Arg(2);
}

// The order of steps decides who wins: mouse, then gyro and verbs, then the elastic pull, then the
// glide, and the limit over all of them.
QXL_SCRIPT(__input_class_cursor__tick) {
  const CValue state = f.Self(var___global).Get();
  const CValue player = f.Self(var___player).Get();
  // Must come before any movement. The elastic step and the public motion functions both take the
  // frame's motion as the difference from these values.
  f.Self(var___prev_x) = f.Self(var___x).Get();
  f.Self(var___prev_y) = f.Self(var___y).Get();
  const CValue invert = Var(player, var___cursor_inverted).Bool() ? -1 : 1;
  const bool pointerMoved = Var(state, var___pointer_moved).Bool();
  const CValue space = f.Self(var___coord_space).Get();

  // Mouse usability is asked once: its last test calls the player.
  int usable = -1;
  // -1 means not asked yet; afterwards the stored 0 or 1 answers for the rest of this tick.
  auto mouseUsable = [&] {
    if (usable < 0) usable = MouseUsable(f, state, player) ? 1 : 0;
    return usable == 1;
  };
  // Once the mouse drives the cursor, it keeps doing so while the pointer rests, until a verb
  // takes over.
  if ((pointerMoved || f.Self(var___using_mouse).Bool()) && mouseUsable() && Var(state, var___mouse_allowed).Bool()) {
    const bool capture = Var(state, var___mouse_capture).Bool();
    CValue ex;
    CValue ey;
    // Captured mice supply deltas, free ones positions. Both entries must exist before anything is
    // written, so the cursor never moves on one axis alone.
    if (PointerEntry(Var(state, capture ? var___pointer_dx : var___pointer_x).Get(), space, &ex) &&
        PointerEntry(Var(state, capture ? var___pointer_dy : var___pointer_y).Get(), space, &ey)) {
      f.Self(var___using_mouse) = true;
      if (capture) {
        f.Self(var___x) = f.Self(var___x).Get() + ex;
        f.Self(var___y) = f.Self(var___y).Get() + ey * invert;
      } else {
        // The pointer position replaces the cursor's own and is not inverted; inversion applies to
        // deltas.
        f.Self(var___x) = ex;
        f.Self(var___y) = ey;
      }
    }
  }

  // A pointer that moved and is usable takes the frame, so gyro and verbs are skipped. They are
  // also skipped while the player's rebind state is above zero.
  if (Var(state, var___game_input_allowed).Bool() && Var(state, var___cursor_verbs_valid).Bool() &&
      !(pointerMoved && mouseUsable()) && !(0.0 < Var(player, var___rebind_state).Get())) {
    if (Var(player, var___gyro_enabled).Bool()) Gyro(f, player, invert);
    const CValue v = f.Call(qxl_Script_input_xy,
                            {"aim_left", "aim_right", "aim_up", "aim_down", Var(player, var___index).Get(), CValue()});
    const CValue vx = InputLib_Member(f, v, "x");
    const CValue vy = InputLib_Member(f, v, "y");
    if (!(vx == 0.0) || !(vy == 0.0)) {
      // Releases the cursor from a resting pointer, which would otherwise pull it back on the next
      // tick.
      f.Self(var___using_mouse) = false;
      const CValue speed = f.Self(var___speed).Get();
      f.Self(var___x) = f.Self(var___x).Get() + speed * vx;
      f.Self(var___y) = f.Self(var___y).Get() + speed * vy * invert;
    }
  }

  const CValue strength = f.Self(var___elastic_strength).Get();
  if (0.0 < strength && !f.Self(var___using_mouse).Bool()) {
    // Motion is enlarged before the pull, or the pull would swallow it. With previous and anchor
    // at 100, position 110 and strength 0.5, it goes to 130 and is then pulled to 115; without
    // this step it would end at 105.
    f.Self(var___x) = f.Self(var___x).Get() + (f.Self(var___x).Get() - f.Self(var___prev_x).Get()) / strength;
    f.Self(var___y) = f.Self(var___y).Get() + (f.Self(var___y).Get() - f.Self(var___prev_y).Get()) / strength;
    f.Self(var___x) = Lerp(f.Self(var___x).Get(), f.Self(var___elastic_x).Get(), strength);
    f.Self(var___y) = Lerp(f.Self(var___y).Get(), f.Self(var___elastic_y).Get(), strength);
  }

  if (f.Self(var___translation_active).Bool()) {
    const CValue start = f.Self(var___translation_start_time).Get();
    // Halfway through a 30-frame glide, 15 / 30 gives 0.5; a late tick is held at 1 and so cannot
    // overshoot the end.
    const CValue t =
        Clamp((f.Call(qxl_Script___input_get_time) - start) / (f.Self(var___translation_end_time).Get() - start),
              CValue(0), CValue(1));
    const CValue endX = f.Self(var___translation_end_x).Get();
    const CValue endY = f.Self(var___translation_end_y).Get();
    // Computed from the stored start and not the current position, so what earlier steps did to a
    // gliding axis this tick is dropped.
    if (!endX.IsUndefined()) f.Self(var___x) = Lerp(f.Self(var___translation_start_x).Get(), endX, t);
    if (!endY.IsUndefined()) f.Self(var___y) = Lerp(f.Self(var___translation_start_y).Get(), endY, t);
    // Checked after the position is written, so the last tick lands on the end point before the
    // glide is cleared.
    if (!(t < 1.0)) {
      f.Self(var___translation_active) = false;
      f.Self(var___translation_end_x) = CValue();
      f.Self(var___translation_end_y) = CValue();
    }
  }

  InputLib_CallMethod(f, f.SelfValue(), var___limit);
}

QXL_SCRIPT(__input_class_cursor__limit) {
  const CValue l = f.Self(var___limit_l).Get();
  const CValue t = f.Self(var___limit_t).Get();
  const CValue r = f.Self(var___limit_r).Get();
  const CValue b = f.Self(var___limit_b).Get();
  // A rectangle counts only with all four edges set; with one missing, the circle is tried next.
  if (!l.IsUndefined() && !t.IsUndefined() && !r.IsUndefined() && !b.IsUndefined()) {
    f.Self(var___x) = Clamp(f.Self(var___x).Get(), l, r);
    f.Self(var___y) = Clamp(f.Self(var___y).Get(), t, b);
    return;
  }
  const CValue cx = f.Self(var___limit_x).Get();
  const CValue cy = f.Self(var___limit_y).Get();
  const CValue radius = f.Self(var___limit_radius).Get();
  if (!cx.IsUndefined() && !cy.IsUndefined() && !radius.IsUndefined()) {
    const CValue dx = f.Self(var___x).Get() - cx;
    const CValue dy = f.Self(var___y).Get() - cy;
    const CValue d = f.Call(fn_sqrt, {dy * dy + dx * dx});
    // A cursor inside the circle is left alone. The test against zero keeps the division below
    // valid at the exact centre.
    if (0.0 < d && radius < d) {
      // Shrinks the offset without changing its direction: centre (0, 0), radius 5 and position
      // (6, 8) give distance 10 and factor 0.5, so (3, 4).
      const CValue k = radius / d;
      f.Self(var___x) = cx + k * dx;
      f.Self(var___y) = cy + k * dy;
    }
    // A complete circle ends the search even when it moved nothing, so the boundary margin is not
    // looked at.
    return;
  }
  const CValue margin = f.Self(var___limit_boundary_margin).Get();
  if (!margin.IsUndefined()) Boundary(f, margin);
}

}  // namespace input_pointer
