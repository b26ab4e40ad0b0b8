// The roadside stop buttons obj_hh_stop_buttons: "stop" above, "leave"
// below, sliding in from opposite sides, pulsing while hovered, chosen by
// mouse or gamepad. The instance only writes `choice`; the road controller
// acts on it and destroys the instance.
// Invariants: no input is read while the buttons slide in; once set,
// `choice` never returns to "none", and "leave" wins a step in which both
// buttons report a click; the gamepad marker shows only in mode "normal".
#include <cmath>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/ScreenNames.h"

namespace hh_stop_buttons {

using namespace hh_screens;
using hh_kit::Exists;
using hh_kit::Is;
using hh_kit::Obj;

constexpr int kStopBg = 2800, kStopShape = 2799, kLeaveBg = 2751, kLeaveShape = 2750, kOr = 2760, kMarker = 3115;
constexpr int kFont = 18, kAppear = 319;

// Halves go away from zero: 100.5 becomes 101 and -0.5 becomes -1.
double Round(double v) { return std::round(v); }
// A flag of a hit box; false when the box is not there.
bool Flag(const CScriptFrame& f, const CValue& button, const CVariableBinding& flag) {
  // Live comes first, so the flag is not read from a box that has been destroyed.
  return Live(f, button) && Yes(f.Of(button, flag));
}

// One button's hover: the strip animates and the label pulses while hovered.
void Hover(const CScriptFrame& f, const CVariableBinding& button, const CVariableBinding& ii,
           const CVariableBinding& is, const CVariableBinding& iis, const CVariableBinding& scale,
           const CVariableBinding& scaleT) {
  if (Flag(f, f.Self(button), hsv_hovered)) {
    // The frame position is fractional. At 0.15 a step, a strip of 4 frames reaches 4.05 on the
    // 27th step and starts again at 0.
    double frame = Num(f.Self(ii)) + Num(f.Self(is));
    if (frame >= Num(f.Self(iis))) frame = 0;
    f.Self(ii) = CValue(frame);
    const double t = Num(f.Self(scaleT)) + 1;
    f.Self(scaleT) = CValue(t);
    // With frequency and amplitude both 0.1 the label swings between 0.9 and 1.1 of its size, one
    // full swing taking about 63 steps.
    f.Self(scale) = CValue(1 + std::sin(t * Num(f.Self(hsv_text_scale_freq))) * Num(f.Self(hsv_text_scale_amp)));
  } else {
    // Resetting the counter makes the next hover start its pulse from normal size. The strip's
    // frame is left alone, so the animation resumes where it stopped.
    f.Self(scaleT) = CValue(0);
    f.Self(scale) = CValue(1);
  }
}

// A label with its three-pixel shadow, centred on (cx, cy).
void Label(const CScriptFrame& f, double cx, double cy, const CValue& text, const CValue& scale) {
  const CValue ol = f.Self(hsv_text_ol_col);
  // The copies step down and to the left, with fill and outline in the same colour. They are drawn
  // first so that the label covers them, and they share its scale so that the shadow pulses with
  // it.
  for (int i = 1; i <= 3; ++i) {
    By(f, hsc_scr_draw_text_transformed_outline,
       {CValue(cx - i), CValue(cy + i), text, scale, scale, CValue(0), ol, ol});
  }
  By(f, hsc_scr_draw_text_transformed_outline,
     {CValue(cx), CValue(cy), text, scale, scale, CValue(0), f.Self(hsv_text_col), ol});
}

}  // namespace hh_stop_buttons

QXL_EVENT(obj_hh_stop_buttons, Create, 0) {
  using namespace hh_stop_buttons;
  if (Exists(f, "obj_road_controller")) f.Of(Obj(f, "obj_road_controller"), hsv_picked_up_hh) = CValue(false);
  Sfx(f, CValue(kAppear));
  f.Self(hsv_choice) = CValue("none");
  f.Self(hkv_mode) = CValue("tween_in");
  f.Self(hsv_tween_in_t) = CValue(0);
  f.Self(hsv_tween_in_time) = CValue(30);
  f.Self(hsv_button_center_y) = CValue(100);
  f.Self(hsv_button_spacing) = CValue(32);
  f.Self(hsv_text_scale_amp) = CValue(0.1);
  f.Self(hsv_text_scale_freq) = CValue(0.1);
  // These repeat the two instance values set above, and the positions below are worked out from
  // these locals, so change both together.
  const double centre = 100, spacing = 32;
  // Stop button.
  f.Self(hsv_stop_bg_sprite) = CValue(kStopBg);
  f.Self(hsv_stop_button_sprite) = CValue(kStopShape);
  f.Self(hsv_stop_bg_sprite_y_off) = CValue(-24);
  const double sw = Width(f, CValue(kStopShape)), sh = Height(f, CValue(kStopShape));
  f.Self(hsv_stop_button_w) = CValue(sw);
  f.Self(hsv_stop_button_h) = CValue(sh);
  f.Self(hsv_stop_bg_ii) = CValue(0);
  f.Self(hsv_stop_bg_is) = CValue(0.15);
  f.Self(hsv_stop_bg_iis) = CValue(Frames(f, CValue(kStopBg)));
  f.Self(hsv_stop_text) = CValue("Stop for Hitchhiker");
  f.Self(hsv_stop_text_scale) = CValue(1);
  f.Self(hsv_stop_text_scale_t) = CValue(0);
  // The 32-pixel gap is split around y 100. A shape of 100 by 30 would stand at (190, 54) and end
  // at y 84, while the leave button starts at y 116.
  const double stopX = Round(240 - sw * 0.5), stopY = Round(centre - spacing * 0.5 - sh);
  f.Self(hsv_stop_button_x) = CValue(stopX);
  f.Self(hsv_stop_button_y) = CValue(stopY);
  f.Self(hsv_stop_button_x_in) = CValue(stopX);
  f.Self(hsv_stop_button_x_out) = CValue(480);
  // Leave button.
  f.Self(hsv_leave_bg_sprite) = CValue(kLeaveBg);
  f.Self(hsv_leave_button_sprite) = CValue(kLeaveShape);
  f.Self(hsv_leave_bg_sprite_y_off) = CValue(-4);
  const double lw = Width(f, CValue(kLeaveShape)), lh = Height(f, CValue(kLeaveShape));
  f.Self(hsv_leave_button_w) = CValue(lw);
  f.Self(hsv_leave_button_h) = CValue(lh);
  f.Self(hsv_leave_bg_ii) = CValue(0);
  f.Self(hsv_leave_bg_is) = CValue(0.15);
  f.Self(hsv_leave_bg_iis) = CValue(Frames(f, CValue(kLeaveBg)));
  f.Self(hsv_leave_text) = CValue("Tollmere");
  f.Self(hsv_leave_text_scale) = CValue(1);
  f.Self(hsv_leave_text_scale_t) = CValue(0);
  const double leaveX = Round(240 - lw * 0.5), leaveY = Round(centre + spacing * 0.5);
  f.Self(hsv_leave_button_x) = CValue(leaveX);
  f.Self(hsv_leave_button_y) = CValue(leaveY);
  f.Self(hsv_leave_button_x_in) = CValue(leaveX);
  // Minus its own width puts the shape's right edge at x 0, just outside the left side.
  f.Self(hsv_leave_button_x_out) = CValue(-lw);
  // The sprite between the buttons, centred on (240, 100).
  f.Self(hsv_or_sprite) = CValue(kOr);
  const double ow = Width(f, CValue(kOr)), oh = Height(f, CValue(kOr));
  f.Self(hsv_or_sprite_w) = CValue(ow);
  f.Self(hsv_or_sprite_h) = CValue(oh);
  f.Self(hsv_or_sprite_x) = CValue(Round(240 - ow * 0.5));
  f.Self(hsv_or_sprite_y) = CValue(Round(centre - oh * 0.5));
  // The hit boxes stand at the final positions; only the drawing slides.
  const double depth = Num(Game_BuiltinVariable(f, "depth")) - 1;
  f.Self(hsv_stop_button) =
      By(f, hsc_scr_create_button,
         {CValue(stopX), CValue(stopY), CValue(depth), CValue(kStopShape), CValue(sw), CValue(sh)});
  f.Self(hsv_leave_button) =
      By(f, hsc_scr_create_button,
         {CValue(leaveX), CValue(leaveY), CValue(depth), CValue(kLeaveShape), CValue(lw), CValue(lh)});
  f.Self(hsv_text_col) = CValue(3498226);
  f.Self(hsv_text_ol_col) = CValue(2175070);
  // The drawn positions go back to the outer ends only after the boxes have been made, so a Draw
  // before the first Step does not show the buttons already in place.
  f.Self(hsv_stop_button_x) = CValue(480);
  f.Self(hsv_leave_button_x) = CValue(-lw);
  f.Self(hsv_gp_option) = CValue(0);
  f.Self(hsv_marker_sprite) = CValue(kMarker);
  f.Self(hsv_marker_x1) = CValue(0);
  f.Self(hsv_marker_y1) = CValue(0);
  f.Self(hsv_marker_x2) = CValue(0);
  f.Self(hsv_marker_y2) = CValue(0);
  f.Self(hsv_marker_grid_wh) = CValue(16);
  // Take the gamepad focus from the glovebox and the stats display.
  if (Exists(f, "obj_glovebox_lid")) {
    const CValue lid = Obj(f, "obj_glovebox_lid");
    f.Of(lid, var_gp_gb_mode) = CValue(false);
    // The close script runs only for an opened lid, while the lid's gamepad mode is cleared in any
    // state.
    if (Is(f.Of(lid, hkv_mode), "opened")) By(f, hsc_scr_gb_close);
  }
  if (Exists(f, "obj_stats_controller")) f.Of(Obj(f, "obj_stats_controller"), hsv_gp_status_mode) = CValue(false);
}

// The order matters: the slide may switch the mode, the gamepad then sets flags on the hit boxes,
// and the hover and choice code reads those flags last.
QXL_EVENT(obj_hh_stop_buttons, Step, 0) {
  using namespace hh_stop_buttons;
  const bool gamepad = Gamepad(f);
  if (Is(f.Self(hkv_mode), "tween_in")) {
    // The counter is raised before use, so the tween sees 1 to 30. It is given a start and a
    // distance, not a target: a stop button ending at 190 passes 480 and -290.
    const double t = Num(f.Self(hsv_tween_in_t)) + 1, time = Num(f.Self(hsv_tween_in_time));
    f.Self(hsv_tween_in_t) = CValue(t);
    const double stopOut = Num(f.Self(hsv_stop_button_x_out)), leaveOut = Num(f.Self(hsv_leave_button_x_out));
    f.Self(hsv_stop_button_x) =
        By(f, hsc_scr_tween_ease_in_out_back,
           {CValue(t), CValue(stopOut), CValue(Num(f.Self(hsv_stop_button_x_in)) - stopOut), CValue(time)});
    f.Self(hsv_leave_button_x) =
        By(f, hsc_scr_tween_ease_in_out_back,
           {CValue(t), CValue(leaveOut), CValue(Num(f.Self(hsv_leave_button_x_in)) - leaveOut), CValue(time)});
    // The 30th step ends the slide and carries on below, so input is already read in that same
    // step.
    if (t >= time) f.Self(hkv_mode) = CValue("normal");
  }
  if (!Is(f.Self(hkv_mode), "normal")) return;
  const CValue stop = f.Self(hsv_stop_button), leave = f.Self(hsv_leave_button);
  // If either box is gone the gamepad part is skipped, but the hover and choice code below still
  // runs, since Flag treats a missing box as false.
  if (gamepad && Live(f, stop) && Live(f, leave)) {
    // Clearing both flags first overrides whatever the boxes hold, so the gamepad highlights
    // exactly one button.
    f.Of(stop, hsv_hovered) = CValue(false);
    f.Of(leave, hsv_hovered) = CValue(false);
    f.Of(Num(f.Self(hsv_gp_option)) == 0 ? stop : leave, hsv_hovered) = CValue(true);
    // The choice does not wrap: up on the upper button stays there. If both verbs are pressed in
    // one step, down wins because it is checked later.
    if (Pressed(f, "up")) f.Self(hsv_gp_option) = CValue(0);
    if (Pressed(f, "down")) f.Self(hsv_gp_option) = CValue(1);
    const bool onStop = Num(f.Self(hsv_gp_option)) == 0;
    const CValue b = onStop ? stop : leave;
    // The corners are pulled in by half a grid cell, 8 pixels. A box at (190, 54) of 100 by 30
    // gives x 198 and 282, y 62 and 76.
    const double half = Num(f.Self(hsv_marker_grid_wh)) * 0.5;
    const double bx = Num(f.Of(b, hsv_x)), by = Num(f.Of(b, hsv_y)), bw = Num(f.Of(b, hkv_w)), bh = Num(f.Of(b, hkv_h));
    f.Self(hsv_marker_x1) = CValue(bx + half);
    f.Self(hsv_marker_x2) = CValue(bx + bw - half);
    f.Self(hsv_marker_y1) = CValue(by + half);
    f.Self(hsv_marker_y2) = CValue(by + bh - half);
    // Accept only marks the box as clicked, so gamepad and mouse reach the choice through the same
    // check at the end of this event.
    if (Pressed(f, "accept")) f.Of(b, hsv_clicked) = CValue(true);
  }
  Hover(f, hsv_stop_button, hsv_stop_bg_ii, hsv_stop_bg_is, hsv_stop_bg_iis, hsv_stop_text_scale,
        hsv_stop_text_scale_t);
  Hover(f, hsv_leave_button, hsv_leave_bg_ii, hsv_leave_bg_is, hsv_leave_bg_iis, hsv_leave_text_scale,
        hsv_leave_text_scale_t);
  // Clicks are still read after a choice is made, so while the instance lives a later click on the
  // other button replaces it.
  if (Flag(f, stop, hsv_clicked)) f.Self(hsv_choice) = CValue("stop");
  if (Flag(f, leave, hsv_clicked)) f.Self(hsv_choice) = CValue("leave");
}

QXL_EVENT(obj_hh_stop_buttons, Draw, 73) {
  using namespace hh_stop_buttons;
  const bool gamepad = Gamepad(f);
  // Paired with the end call at the bottom; an early return added between them would skip that
  // call.
  By(f, hsc_scr_draw_gui_begin);
  // Only the background strip is drawn here, at the sliding x and shifted by its own vertical
  // offset. The button shape serves for the size and the hit box.
  f.Call(fn_draw_sprite, {f.Self(hsv_stop_bg_sprite), f.Self(hsv_stop_bg_ii), f.Self(hsv_stop_button_x),
                          CValue(Num(f.Self(hsv_stop_button_y)) + Num(f.Self(hsv_stop_bg_sprite_y_off)))});
  f.Call(fn_draw_sprite, {f.Self(hsv_leave_bg_sprite), f.Self(hsv_leave_bg_ii), f.Self(hsv_leave_button_x),
                          CValue(Num(f.Self(hsv_leave_button_y)) + Num(f.Self(hsv_leave_bg_sprite_y_off)))});
  const bool normal = Is(f.Self(hkv_mode), "normal");
  // This sprite has no slide of its own, so it waits until the buttons have arrived on both sides
  // of it.
  if (normal) {
    f.Call(fn_draw_sprite, {f.Self(hsv_or_sprite), CValue(0), f.Self(hsv_or_sprite_x), f.Self(hsv_or_sprite_y)});
  }
  // Font and alignment are global drawing state. The value 1 means centre and middle, which Label
  // relies on when it passes centre points.
  f.Call(fn_draw_set_font, {CValue(kFont)});
  f.Call(fn_draw_set_halign, {CValue(1)});
  f.Call(fn_draw_set_valign, {CValue(1)});
  Label(f, Round(Num(f.Self(hsv_stop_button_x)) + Num(f.Self(hsv_stop_button_w)) * 0.5),
        Round(Num(f.Self(hsv_stop_button_y)) + Num(f.Self(hsv_stop_button_h)) * 0.5), f.Self(hsv_stop_text),
        f.Self(hsv_stop_text_scale));
  // The extra -1 lifts this label by one pixel: a shape 30 high at y 116 gets its text at y 130,
  // not 131.
  Label(f, Round(Num(f.Self(hsv_leave_button_x)) + Num(f.Self(hsv_leave_button_w)) * 0.5),
        Round(Num(f.Self(hsv_leave_button_y)) + Num(f.Self(hsv_leave_button_h)) * 0.5 - 1), f.Self(hsv_leave_text),
        f.Self(hsv_leave_text_scale));
  // The marker is computed first in mode "normal": hidden before, not at (0, 0).
  if (gamepad && normal) {
    const CValue m = f.Self(hsv_marker_sprite);
    const CValue x1 = f.Self(hsv_marker_x1), y1 = f.Self(hsv_marker_y1);
    const CValue x2 = f.Self(hsv_marker_x2), y2 = f.Self(hsv_marker_y2);
    // The frames 0 to 3 are the corners in reading order: top left, top right, bottom left, bottom
    // right.
    f.Call(fn_draw_sprite, {m, CValue(0), x1, y1});
    f.Call(fn_draw_sprite, {m, CValue(1), x2, y1});
    f.Call(fn_draw_sprite, {m, CValue(2), x1, y2});
    f.Call(fn_draw_sprite, {m, CValue(3), x2, y2});
  }
  By(f, hsc_scr_draw_gui_end);
}

QXL_EVENT(obj_hh_stop_buttons, CleanUp, 0) {
  using namespace hh_stop_buttons;
  // The hit boxes are instances of their own and would outlive this one. Destroy skips a box that
  // is already gone.
  Destroy(f, f.Self(hsv_stop_button));
  Destroy(f, f.Self(hsv_leave_button));
}
