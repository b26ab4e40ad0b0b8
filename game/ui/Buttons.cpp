// The generic menu button: obj_button's Create, Step and Alarm 0, and the
// scripts that make, colour, list, unhover and draw buttons. The Step turns
// the pointer (MX/MY) and the gated left click into hovered, pressed and
// clicked; Alarm 0 ends a click two steps after it began.
// Invariants: an inactive button is never hovered and shows frame 2; a click
// needs press and release on the button without leaving it in between; a
// colour argument of exactly white is no override.
#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"

namespace buttons {

constexpr int kTitleRoom = 4, kPressSound = 306, kDefaultFont = 8;
constexpr double kColPressed = 4235519, kColHover = 65535;

// All four edges count as inside, so a 32-wide button at x 100 accepts 100 through 132. A NaN
// pointer fails these comparisons, so nothing is hit until MX and MY hold numbers.
bool Inside(double mx, double my, double x1, double y1, double x2, double y2) {
  return mx >= x1 && mx <= x2 && my >= y1 && my <= y2;
}

void PointingHand(const CScriptFrame& f) { f.Of(TkObj(f, "obj_input_controller"), tk_mouse_ii) = CValue(1); }

}  // namespace buttons

QXL_EVENT(obj_button, Create, 0) {
  // With the engine's own animation stopped, image_index stays at the frame the Step last chose: 0
  // idle, 1 hovered, 2 pressed or inactive.
  TkSelfSet(f, "image_speed", CValue(0));
  f.Self(tk_silent) = CValue(false);
  f.Self(tk_type) = CValue("button");
  f.Self(tk_style) = CValue("sprite");
  f.Self(tk_text) = CValue("button");
  f.Self(tk_font) = CValue(buttons::kDefaultFont);
  f.Self(tk_active) = CValue(true);
  f.Self(tk_mode) = CValue("idle");
  f.Self(tk_hovered) = CValue(false);
  f.Self(tk_pressed) = CValue(false);
  f.Self(tk_clicked) = CValue(false);
  f.Self(tk_w) = CValue(32);
  f.Self(tk_h) = CValue(32);
  f.Self(tk_col_active) = CValue(kTkWhite);
  f.Self(tk_col_pressed) = CValue(buttons::kColPressed);
  f.Self(tk_col_hover) = CValue(buttons::kColHover);
}

QXL_EVENT(obj_button, Step, 0) {
  using namespace buttons;
  // The early return leaves pressed and clicked as they stand; Alarm 0 still ends a click already
  // under way.
  if (!f.Self(tk_active).Bool()) {
    f.Self(tk_hovered) = CValue(false);
    TkSelfSet(f, "image_index", CValue(2));
    return;
  }
  const double mx = TkMX(), my = TkMY();
  const double x = TkSelfGet(f, "x").Real(), y = TkSelfGet(f, "y").Real();
  const double w = f.Self(tk_w).Real(), h = f.Self(tk_h).Real();
  const CValue style = f.Self(tk_style);
  // A sprite button's box runs right and down from its position, while a text button's box is
  // centred on it to match the centred drawing: w 60 at x 100 covers 70 to 130. Any other style
  // leaves hovered unchanged.
  if (TkIs(style, "sprite")) {
    if (Inside(mx, my, x, y, x + w, y + h)) {
      PointingHand(f);
      f.Self(tk_hovered) = CValue(true);
      // A held press keeps frame 2; without this test the hover frame would replace it on the next
      // step.
      if (!f.Self(tk_pressed).Bool()) TkSelfSet(f, "image_index", CValue(1));
    } else {
      f.Self(tk_hovered) = CValue(false);
    }
  } else if (TkIs(style, "text")) {
    if (Inside(mx, my, x - w * 0.5, y - h * 0.5, x + w * 0.5, y + h * 0.5)) {
      PointingHand(f);
      // Must run before hovered is set: the old value still being false marks the step in which
      // the pointer enters, so the sound plays once per entry.
      if (!f.Self(tk_hovered).Bool() && TkSelfGet(f, "room").Real() == kTitleRoom) TkHoverSound(f);
      f.Self(tk_hovered) = CValue(true);
      Global(tk_HOVERING_BUTTON) = CValue(true);
    } else {
      f.Self(tk_hovered) = CValue(false);
    }
  }
  if (f.Self(tk_hovered).Bool()) {
    if (Game_CallByName(f, tkcall_scr_input_lclick_pressed).Bool()) {
      f.Self(tk_pressed) = CValue(true);
      TkSelfSet(f, "image_index", CValue(2));
      if (!f.Self(tk_silent).Bool()) TkSfx(f, CValue(kPressSound));
    }
    // Tested after the press, so a press and release reported in the same step still make a click.
    // A release whose press began elsewhere finds pressed false and does nothing.
    if (f.Self(tk_pressed).Bool() && Game_CallByName(f, tkcall_scr_input_lclick_released).Bool()) {
      // The alarm is started only when no click is running, so a second click within the two steps
      // does not prolong the first.
      if (!f.Self(tk_clicked).Bool()) f.Call(tkfn_alarm_set, {CValue(0), CValue(2)});
      f.Self(tk_clicked) = CValue(true);
      f.Self(tk_pressed) = CValue(false);
    }
  } else {
    // Leaving the button drops the press, so coming back with the mouse still held and releasing
    // does not click.
    f.Self(tk_pressed) = CValue(false);
    TkSelfSet(f, "image_index", CValue(0));
  }
}

QXL_EVENT(obj_button, Alarm, 0) { f.Self(tk_clicked) = CValue(false); }

// Arguments are x, y, depth, sprite, width and height. Create has already run when the instance is
// returned, so these values replace its 32x32 defaults. The hit box comes from the given size, not
// from the sprite.
QXL_SCRIPT(scr_create_button) {
  const CValue button = f.Call(tkfn_instance_create_depth, {f.Arg(0), f.Arg(1), f.Arg(2), TkObj(f, "obj_button")});
  TkSet(f, button, "sprite_index", f.Arg(3));
  f.Of(button, tk_w) = f.Arg(4);
  f.Of(button, tk_h) = f.Arg(5);
  f.Return(button);
}

QXL_SCRIPT(scr_create_button_text) {
  const CValue button = f.Call(tkfn_instance_create_depth, {f.Arg(0), f.Arg(1), f.Arg(2), TkObj(f, "obj_button")});
  f.Of(button, tk_style) = CValue("text");
  f.Of(button, tk_text) = f.Arg(3);
  f.Of(button, tk_font) = f.Arg(4);
  // string_width and string_height measure with the current font, so it must be set first; it
  // stays set afterwards. The size is taken once, so changing the text later does not resize the
  // hit box.
  f.Call(tkfn_draw_set_font, {f.Arg(4)});
  f.Of(button, tk_w) = f.Call(tkfn_string_width, {f.Arg(3)});
  f.Of(button, tk_h) = f.Call(tkfn_string_height, {f.Arg(3)});
  f.Return(button);
}

QXL_SCRIPT(scr_draw_button) {
  const CValue button = f.Arg(0);
  // The offsets move only the drawing; the Step goes on testing the pointer at the button's own
  // position.
  const CValue xo = f.Arg(1).IsUndefined() ? CValue(0) : f.Arg(1);
  const CValue yo = f.Arg(2).IsUndefined() ? CValue(0) : f.Arg(2);
  const CValue alpha = f.Arg(3).IsUndefined() ? CValue(1) : f.Arg(3);
  const CValue colour = f.Arg(4).IsUndefined() ? CValue(kTkWhite) : f.Arg(4);
  const CValue style = f.Of(button, tk_style);
  const double x = TkGet(f, button, "x").Real() + xo.Real();
  const double y = TkGet(f, button, "y").Real() + yo.Real();
  if (TkIs(style, "sprite")) {
    f.Call(tkfn_draw_sprite_ext, {TkGet(f, button, "sprite_index"), TkGet(f, button, "image_index"), CValue(x),
                                  CValue(y), CValue(1), CValue(1), CValue(0), colour, alpha});
  } else if (TkIs(style, "text")) {
    f.Call(tkfn_draw_set_halign, {CValue(kTkAlignCentre)});
    f.Call(tkfn_draw_set_valign, {CValue(kTkAlignMiddle)});
    f.Call(tkfn_draw_set_alpha, {alpha});
    // Later tests win: inactive beats pressed, pressed beats hovered. An inactive button borrows
    // the pressed colour, and an override colour replaces even that.
    CValue col = f.Of(button, tk_col_active);
    if (f.Of(button, tk_hovered).Bool()) col = f.Of(button, tk_col_hover);
    if (f.Of(button, tk_pressed).Bool()) col = f.Of(button, tk_col_pressed);
    if (!f.Of(button, tk_active).Bool()) col = f.Of(button, tk_col_pressed);
    f.Call(tkfn_draw_set_colour, {col});
    if (colour.Real() != kTkWhite) f.Call(tkfn_draw_set_colour, {colour});
    f.Call(tkfn_draw_set_font, {f.Of(button, tk_font)});
    f.Call(tkfn_draw_text, {CValue(x), CValue(y), f.Of(button, tk_text)});
    // Only alpha is put back; the font, colour and alignment stay set for whatever is drawn next.
    f.Call(tkfn_draw_set_alpha, {CValue(1)});
  }
}

QXL_SCRIPT(scr_button_set_colors) {
  if (!TkExistsValue(f, f.Arg(0))) return;
  f.Of(f.Arg(0), tk_col_active) = f.Arg(1);
  f.Of(f.Arg(0), tk_col_pressed) = f.Arg(2);
  f.Of(f.Arg(0), tk_col_hover) = f.Arg(3);
}

// -1, not an empty array, when no button is active.
QXL_SCRIPT(scr_button_get_active) {
  CValue list(-1);
  int count = 0;
  const CValue object = TkObj(f, "obj_button");
  const int n = f.Call(tkfn_instance_number, {object}).Int();
  for (int i = 0; i < n; ++i) {
    const CValue button = f.Call(tkfn_instance_find, {object, CValue(i)});
    if (!f.Of(button, tk_active).Bool()) continue;
    // The array is made at the first active button and filled without gaps: with the second of
    // three inactive, the others land at 0 and 1.
    if (count == 0) list = f.Call(tkfn_array_create, {CValue(0)});
    list[count] = button;
    ++count;
  }
  f.Return(list);
}

QXL_SCRIPT(scr_button_unhover_all) {
  // Pressed and the frame are untouched, and a button still under the pointer becomes hovered
  // again in its next Step.
  QXL_WITH(w, f, TkObj(f, "obj_button")) { w.Self(tk_hovered) = CValue(false); }
}

TK_BIND_SCRIPT(scr_create_button)
TK_BIND_SCRIPT(scr_create_button_text)
TK_BIND_SCRIPT(scr_draw_button)
TK_BIND_SCRIPT(scr_button_set_colors)
TK_BIND_SCRIPT(scr_button_get_active)
TK_BIND_SCRIPT(scr_button_unhover_all)
