// The side-stop sign: a panel that slides down from the top, offers the
// stop while its timer line shrinks, takes a click on it while it waits,
// slides back up and then either has the controller load the stop and pull
// in, or leaves the stop's buildings on the road as the car drives past.
// Invariant: clicks and hovering count only while the panel waits ("idle");
// a sign acts once, in the step its slide-out ends, and then is gone.
#include "game/road/RoadScripts.h"
#include "game/road/step/PlaceNames.h"

// Runs a roadside offer as a small state machine held in the sign's own fields. The creation
// script makes the instance and then fills in the stop's id, name and icons from the tables on
// obj_destination_list, over the defaults set by Create. Step moves the mode from "tween_in"
// through "idle" to "tween_out", and Draw paints from the same fields without changing the mode. A
// click only records the choice; the hand-over to the road controller, or to the road objects,
// waits until the panel has slid out.
#define SIGN_VAR(name) \
  inline CVariableBinding sgn_##name { #name }

namespace side_stop_sign {

// The macro also turns the name into the script-side string, so renaming an entry here binds a
// different variable.
SIGN_VAR(bg);
SIGN_VAR(bg_sprite);
SIGN_VAR(bg_w);
SIGN_VAR(bg_h);
SIGN_VAR(bg_x);
SIGN_VAR(bg_y);
SIGN_VAR(bg_y_start);
SIGN_VAR(bg_y_goal);
SIGN_VAR(tween_in_t);
SIGN_VAR(tween_in_time);
SIGN_VAR(tween_out_t);
SIGN_VAR(tween_out_time);
SIGN_VAR(active_t);
SIGN_VAR(active_time);
SIGN_VAR(stop);
SIGN_VAR(side_stop_id);
SIGN_VAR(side_stop_name);
SIGN_VAR(sss_icons);
SIGN_VAR(sss_icon);
SIGN_VAR(sss_icon_x);
SIGN_VAR(sss_icon_y);
SIGN_VAR(sss_icon_w);
SIGN_VAR(sss_icon_h);
SIGN_VAR(sss_icon_spacing);
SIGN_VAR(name_x);
SIGN_VAR(name_y);
SIGN_VAR(timer_x1);
SIGN_VAR(timer_x2);
SIGN_VAR(timer_w);
SIGN_VAR(timer_y);
SIGN_VAR(i);
SIGN_VAR(option_ss_icon);
SIGN_VAR(option_sprite);
SIGN_VAR(dest_option_spacing);
SIGN_VAR(stop_car_speed_x);
SIGN_VAR(car_speed_x);
SIGN_VAR(scr_destination_option_get_id);
SIGN_VAR(scr_load_side_stop);
SIGN_VAR(scr_trigger_side_stop_slow_down);
SIGN_VAR(scr_create_side_stop_sign);

using namespace place_kit;

// An index outside the array gives undefined, so nested look-ups can pass on a missing entry,
// including the -1 that Kind answers for a result that is no number.
CValue Elem(const CValue& a, int32_t i) { return (i >= 0 && i < a.Length()) ? a[i] : CValue(); }
CValue Table(const CScriptFrame& f, const CVariableBinding& b) { return SafeRead(f, "obj_destination_list", b); }
int32_t Kind(const CScriptFrame& f, const CValue& name) {
  return static_cast<int32_t>(Num(Game_CallByName(f, sgn_scr_destination_option_get_id, {name}), -1));
}

// The third number is the change, not the end value: sliding in from -h to 0 passes start -h and
// change h.
double Ease(const CScriptFrame& f, double t, double start, double change, double time) {
  return Num(f.Call(qxl_Script_scr_tween_in_out_sin, {CValue(t), CValue(start), CValue(change), CValue(time)}));
}

// The player chose the stop: the controller loads it and brakes towards it.
void Stop(const CScriptFrame& f) {
  const CValue road = Obj(f, "obj_road_controller");
  if (!Exists(f, "obj_road_controller")) return;
  // The id must be on the controller before the loader runs, because the call below reads it back
  // from there as its argument.
  f.Of(road, rc_side_stop_sign_id) = f.Self(sgn_side_stop_id).Get();
  f.Of(road, rc_side_stop_sign_tween_t) = CValue(0);
  f.Of(road, rc_side_stop_sign_tween_out) = CValue(true);
  f.Of(road, rc_side_stop_sign_active_t) = CValue(0);
  // The loader and the hook run with the controller as self.
  QXL_WITH(w, f, road) { w.CallMethod(::Global(sgn_scr_load_side_stop).Get(), {w.Self(rc_side_stop_sign_id).Get()}); }
  f.Of(road, rc_mode) = CValue("side_stop_slow_down");
  f.Of(road, rc_side_stop_slow_down_start) = f.Of(road, rc_car_pos).Get();
  f.Of(road, sgn_stop_car_speed_x) = f.Of(road, sgn_car_speed_x).Get();
  f.Of(road, rc_dest_pos) = CValue(0);
  const CValue hook = ::Global(sgn_scr_trigger_side_stop_slow_down).Get();
  // The global is used when it holds a callable value; otherwise the script is called by its name.
  if (hook.Obj() != nullptr) {
    QXL_WITH(w, f, road) { w.CallMethod(hook); }
  } else {
    Game_CallByName(f, sgn_scr_trigger_side_stop_slow_down);
  }
}

// The car drives past: the stop's buildings stay on the road, first
// variants at full width, from the right edge of the scene on.
void PassBy(const CScriptFrame& f) {
  const int32_t s = static_cast<int32_t>(Num(f.Self(sgn_side_stop_id).Get()));
  const int32_t n = static_cast<int32_t>(Num(Elem(Table(f, rc_side_stop_options), s)));
  const CValue names = Elem(Table(f, rc_side_stop_option), s);
  const double spacing = Num(Table(f, sgn_dest_option_spacing), 32);
  // Positions add up from the right edge: with sprites 100 and 60 wide and a spacing of 32, the
  // buildings start at 480, 612 and 704.
  double x = 480;
  for (int32_t k = 0; k < n; ++k) {
    const CValue sprite = Elem(Elem(Table(f, sgn_option_sprite), Kind(f, Elem(names, k))), 0);
    // A name that leads to no sprite makes no object, since the creation script refuses it. The
    // arguments left out take that script's defaults, so the sprite's own y offset decides whether
    // the building stands in front.
    Call(f, rcall_scr_create_road_temp_object, {sprite, CValue(x), CValue(0)});
    x += SpriteW(f, sprite) + spacing;
  }
}

}  // namespace side_stop_sign

QXL_SCRIPT(scr_create_side_stop_sign) {
  using namespace side_stop_sign;
  const CValue s = f.Arg(0);
  const CValue sign = Make(f, "obj_side_stop_sign", 0, 0, -10);
  if (Num(sign, -1) < 0) return;
  // These writes have to follow Make, as Create puts 0, "error" and an icon count of 0 into the
  // same fields.
  f.Of(sign, sgn_side_stop_id) = s;
  const int32_t k0 = static_cast<int32_t>(Num(s));
  f.Of(sign, sgn_side_stop_name) = Elem(Table(f, sgn_side_stop_name), k0);
  const int32_t n = static_cast<int32_t>(Num(Elem(Table(f, rc_side_stop_options), k0)));
  f.Of(sign, sgn_sss_icons) = CValue(n);
  const CValue names = Elem(Table(f, rc_side_stop_option), k0);
  for (int32_t k = 0; k < n; ++k) {
    f.Of(sign, rc_side_stop_option)[k] = Elem(names, k);
    // An option without an icon may leave undefined here; Draw tests each entry before drawing it.
    f.Of(sign, sgn_sss_icon)[k] = Elem(Table(f, sgn_option_ss_icon), Kind(f, Elem(names, k)));
  }
}

QXL_GLOBAL_SCRIPT(scr_create_side_stop_sign) {
  Global(side_stop_sign::sgn_scr_create_side_stop_sign) =
      CValue::Method(&qxl_Script_scr_create_side_stop_sign, nullptr);
}

QXL_EVENT(obj_side_stop_sign, Create, 0) {
  using namespace side_stop_sign;
  const CValue sprite = Asset(f, "spr_side_stop_sign");
  f.Self(sgn_bg) = sprite;
  f.Self(sgn_bg_sprite) = sprite;
  const double w = SpriteW(f, sprite), h = SpriteH(f, sprite);
  f.Self(sgn_bg_w) = CValue(w);
  f.Self(sgn_bg_h) = CValue(h);
  // Centres the panel on x 240: a sprite 128 wide starts at 176.
  f.Self(sgn_bg_x) = CValue(240 - w * 0.5);
  f.Self(sgn_bg_y_start) = CValue(-h);
  f.Self(sgn_bg_y_goal) = CValue(0);
  f.Self(sgn_bg_y) = CValue(-h);
  f.Self(rc_mode) = CValue("tween_in");
  f.Self(sgn_tween_in_t) = CValue(0);
  f.Self(sgn_tween_in_time) = CValue(30);
  f.Self(sgn_tween_out_t) = CValue(0);
  f.Self(sgn_tween_out_time) = CValue(30);
  f.Self(sgn_active_t) = CValue(0);
  // Only the waiting time is scaled by the multiplier: 1.5 gives 300 counts, while both slides
  // stay at 30.
  f.Self(sgn_active_time) = CValue(200 * SpeedMultiplier());
  f.Self(sgn_stop) = CValue(false);
  f.Self(sgn_side_stop_id) = CValue(0);
  f.Self(sgn_side_stop_name) = CValue("error");
  f.Self(sgn_sss_icons) = CValue(0);
  f.Self(sgn_sss_icon_x) = CValue(1);
  f.Self(sgn_sss_icon_y) = CValue(1);
  f.Self(sgn_sss_icon_w) = CValue(15);
  f.Self(sgn_sss_icon_h) = CValue(15);
  f.Self(sgn_sss_icon_spacing) = CValue(1);
  f.Self(sgn_name_x) = CValue(w * 0.5);
  // Icon top 1, icon height 15 and a gap of 8 put the name at 24, below the icon row.
  f.Self(sgn_name_y) = CValue(1 + 15 + 8);
  f.Self(sgn_timer_x1) = CValue(1);
  f.Self(sgn_timer_x2) = CValue(127);
  f.Self(sgn_timer_w) = CValue(126);
  f.Self(sgn_timer_y) = CValue(40);
}

// The modes are tested by separate ifs in order, so a phase that ends lets the next begin in the
// same step. With a waiting time of 200, the slide-in ends in step 30, which is also the first
// idle count; idle runs out in step 229 and the sign goes in step 258. Reordering the blocks or
// chaining them with else would shift these counts.
QXL_EVENT(obj_side_stop_sign, Step, 0) {
  using namespace side_stop_sign;
  if (Is(f, rc_mode, "tween_in")) {
    const double t = R(f, sgn_tween_in_t) + 1, time = R(f, sgn_tween_in_time);
    f.Self(sgn_tween_in_t) = CValue(t);
    const double start = R(f, sgn_bg_y_start);
    f.Self(sgn_bg_y) = CValue(Ease(f, t, start, R(f, sgn_bg_y_goal) - start, time));
    if (Ge(t, time)) f.Self(rc_mode) = CValue("idle");
  }
  if (Is(f, rc_mode, "idle")) {
    const double t = R(f, sgn_active_t) + 1;
    f.Self(sgn_active_t) = CValue(t);
    // The mouse test below still runs in the step the time runs out, so a click in that last step
    // is accepted.
    if (Ge(t, R(f, sgn_active_time))) f.Self(rc_mode) = CValue("tween_out");
    const double mx = GNum(rc_MX, -1), my = GNum(rc_MY, -1);
    const double x = R(f, sgn_bg_x), y = R(f, sgn_bg_y);
    // The left and top edges belong to the panel, the right and bottom edges do not.
    if (mx >= x && mx < x + R(f, sgn_bg_w) && my >= y && my < y + R(f, sgn_bg_h)) {
      Write(f, "obj_input_controller", rc_mouse_ii, CValue(1));
      if (Flag(Call(f, rcall_scr_input_lclick_pressed))) {
        // Leaving idle also stops active_t, so the timer line keeps its length while the panel
        // slides out.
        f.Self(sgn_stop) = CValue(true);
        f.Self(rc_mode) = CValue("tween_out");
      }
    }
  }
  if (Is(f, rc_mode, "tween_out")) {
    const double t = R(f, sgn_tween_out_t) + 1, time = R(f, sgn_tween_out_time);
    f.Self(sgn_tween_out_t) = CValue(t);
    // The slide-in reversed: from the goal, with a change of -h, back above the top edge.
    const double goal = R(f, sgn_bg_y_goal);
    f.Self(sgn_bg_y) = CValue(Ease(f, t, goal, R(f, sgn_bg_y_start) - goal, time));
    if (Ge(t, time)) {
      if (B(f, sgn_stop)) {
        Stop(f);
      } else {
        PassBy(f);
      }
      // Destroyed only after the outcome has run, because Stop and PassBy both read the stop's id
      // from this sign.
      f.Call(rfn_instance_destroy, {f.SelfValue()});
    }
  }
}

QXL_EVENT(obj_side_stop_sign, Draw, 73) {
  using namespace side_stop_sign;
  // Paired with scr_draw_gui_end at the bottom; an early return between them would skip the
  // closing call.
  f.Call(qxl_Script_scr_draw_gui_begin);
  const double x = R(f, sgn_bg_x), y = R(f, sgn_bg_y);
  if (SpriteOk(f, f.Self(sgn_bg).Get()))
    f.Call(fn_draw_sprite, {f.Self(sgn_bg).Get(), CValue(0), CValue(x), CValue(y)});
  const CValue font = Asset(f, "fnt_debug");
  if (Num(font, -1) >= 0) f.Call(fn_draw_set_font, {font});
  f.Call(fn_draw_set_halign, {CValue(1)});
  f.Call(fn_draw_set_valign, {CValue(0)});
  f.Call(fn_draw_set_colour, {::Global(var_TEXT_COL).Get()});
  f.Call(fn_draw_text, {CValue(x + R(f, sgn_name_x)), CValue(y + R(f, sgn_name_y)), f.Self(sgn_side_stop_name).Get()});
  const double x1 = x + R(f, sgn_timer_x1), time = R(f, sgn_active_time);
  const double left = time != 0 ? 1 - R(f, sgn_active_t) / time : 1;
  const double ly = y + R(f, sgn_timer_y);
  f.Call(qxl_Script_scr_draw_line, {CValue(x1), CValue(ly), CValue(x1 + R(f, sgn_timer_w) * left), CValue(ly),
                                    ::Global(var_TEXT_COL).Get(), CValue(2), CValue(1)});
  const CValue slot = Asset(f, "spr_sss_icon_slot");
  const int32_t n = static_cast<int32_t>(R(f, sgn_sss_icons));
  for (int32_t k = 0; k < n; ++k) {
    f.Self(sgn_i) = CValue(k);
    // Slots are 16 apart, 15 of width plus 1 of spacing, so they start at 1, 17 and 33 from the
    // panel's left edge.
    const double ix = x + R(f, sgn_sss_icon_x) + k * (R(f, sgn_sss_icon_w) + R(f, sgn_sss_icon_spacing));
    const double iy = y + R(f, sgn_sss_icon_y);
    if (SpriteOk(f, slot)) f.Call(fn_draw_sprite, {slot, CValue(0), CValue(ix), CValue(iy)});
    const CValue icon = f.Self(sgn_sss_icon)[k].Get();
    // Drawn after the slot so that it lies on top; an option with no valid icon shows just the
    // slot.
    if (SpriteOk(f, icon)) f.Call(fn_draw_sprite, {icon, CValue(0), CValue(ix), CValue(iy)});
  }
  f.Call(qxl_Script_scr_draw_gui_end);
}

#undef SIGN_VAR
