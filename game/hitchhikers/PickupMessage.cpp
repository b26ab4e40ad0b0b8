// The pick-up hint obj_hh_pickup_message: a box on the left half telling
// how to take the roadside hitchhiker in, fading in over 30 steps and gone
// in the first step the car inventory is active.
// Invariant: drawn before its first Step the box is fully transparent.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/ScreenNames.h"

namespace hh_pickup_message {

constexpr int kHeadingFont = 51, kBodyFont = 52;

}  // namespace hh_pickup_message

QXL_EVENT(obj_hh_pickup_message, Create, 0) {
  f.Self(hsv_bg_alpha) = CValue(0.75);
  // Zero here is what keeps the box invisible if it is drawn before Step has run.
  f.Self(hsv_main_alpha) = CValue(0);
  Game_SetDepth(f, -2);
  f.Self(hsv_title) = CValue("Picking up Hitchhikers");
  f.Self(hsv_text) = CValue("Open your trunk and drag the Hitchhiker's portrait to an empty seat.");
  f.Self(hsv_tween_in) = CValue(true);
  f.Self(hsv_tween_in_t) = CValue(0);
  f.Self(hsv_tween_in_time) = CValue(30);
  f.Self(hsv_bg_w) = CValue(120);
  f.Self(hsv_bg_h) = CValue(60);
  // Gives 60, so the box spans x 60 to 180 and y 11 to 71. The title and text positions below are
  // offsets from this corner, and their x of 60 is half the box width, which suits the centred
  // drawing.
  f.Self(hsv_bg_x) = CValue(120 - 120 / 2);
  f.Self(hsv_bg_y) = CValue(11);
  f.Self(hsv_title_x) = CValue(60);
  f.Self(hsv_title_y) = CValue(2);
  f.Self(hsv_text_x) = CValue(60);
  f.Self(hsv_text_y) = CValue(20);
}

QXL_EVENT(obj_hh_pickup_message, Step, 0) {
  using namespace hh_screens;
  if (Yes(f.Self(hsv_tween_in))) {
    const double t = Num(f.Self(hsv_tween_in_t)) + 1, time = Num(f.Self(hsv_tween_in_time));
    f.Self(hsv_tween_in_t) = CValue(t);
    // The counter is raised before the division, so the first step already shows 1/30, step 15
    // shows 0.5 and step 30 reaches 1 and ends the fade.
    f.Self(hsv_main_alpha) = CValue(t / time);
    if (t >= time) {
      f.Self(hsv_main_alpha) = CValue(1);
      f.Self(hsv_tween_in) = CValue(false);
    }
  }
  // Checked in every step, even during the fade, so opening the inventory early removes a
  // half-faded box.
  if (hh_kit::Exists(f, "obj_inventory") && Yes(f.Of(hh_kit::Inventory(f), hkv_active))) f.Call(fn_instance_destroy);
}

QXL_EVENT(obj_hh_pickup_message, Draw, 73) {
  using namespace hh_screens;
  using namespace hh_pickup_message;
  const double alpha = Num(f.Self(hsv_main_alpha));
  const double x = Num(f.Self(hsv_bg_x)), y = Num(f.Self(hsv_bg_y));
  const double w = Num(f.Self(hsv_bg_w)), h = Num(f.Self(hsv_bg_h));
  By(f, hsc_scr_draw_gui_begin);
  f.Call(fn_draw_set_colour, {Global(var_MENU_COL).Get()});
  // The panel's own opacity scales with the fade: 0.75 * 0.5 = 0.375 halfway, 0.75 at the end. The
  // text uses the fade alone and ends fully opaque.
  f.Call(fn_draw_set_alpha, {CValue(Num(f.Self(hsv_bg_alpha)) * alpha)});
  f.Call(fn_draw_rectangle, {CValue(x), CValue(y), CValue(x + w), CValue(y + h), CValue(false)});
  f.Call(fn_draw_set_alpha, {CValue(alpha)});
  f.Call(fn_draw_set_font, {CValue(kHeadingFont)});
  f.Call(fn_draw_set_halign, {CValue(1)});
  f.Call(fn_draw_set_valign, {CValue(0)});
  f.Call(fn_draw_set_colour, {Global(var_TEXT_COL).Get()});
  f.Call(fn_draw_text, {CValue(x + Num(f.Self(hsv_title_x))), CValue(y + Num(f.Self(hsv_title_y))), f.Self(hsv_title)});
  f.Call(fn_draw_set_font, {CValue(kBodyFont)});
  // Lines are 9 apart and wrap at 120 * 0.75 = 90, leaving 15 free on each side.
  f.Call(fn_draw_text_ext, {CValue(x + Num(f.Self(hsv_text_x))), CValue(y + Num(f.Self(hsv_text_y))), f.Self(hsv_text),
                            CValue(9), CValue(w * 0.75)});
  // Draw alpha is shared state, so without this reset whatever is drawn next would inherit the
  // fade.
  f.Call(fn_draw_set_alpha, {CValue(1)});
  By(f, hsc_scr_draw_gui_end);
}
