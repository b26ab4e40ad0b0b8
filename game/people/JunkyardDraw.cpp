// The junkyard screen's drawing in the GUI pass: the yard, the cars with
// their rust, the highlight outline, the guide, the night overlay, then the
// inspect menu, the salvage dial and the message box above it all.
// Invariant: the night overlay covers the yard, the cars and the guide but
// never the menu, the dial or the message box.
#include <algorithm>

#include "game/people/PeopleKit.h"

namespace junkyard_draw {

using namespace people_kit;

// Draws at natural size; both scales are fixed at 1, and callers choose only frame, place, angle,
// tint and alpha.
void Sprite(const CScriptFrame& f, const CValue& s, const CValue& ii, double x, double y, const CValue& angle,
            const CValue& colour, double alpha) {
  f.Call(pkf_draw_sprite_ext, {s, ii, CValue(x), CValue(y), CValue(1), CValue(1), angle, colour, CValue(alpha)});
}

// Uses whatever draw colour and alpha are current, so callers set them first. With outline true
// only the border is drawn.
void Rect(const CScriptFrame& f, double x1, double y1, double x2, double y2, bool outline) {
  f.Call(pkf_draw_rectangle, {CValue(x1), CValue(y1), CValue(x2), CValue(y2), CValue(outline)});
}

// Alignment is shared drawing state that outlives a call, so both directions are set each time.
// halign 0 starts the text at x and 1 centres it on x; y is the top.
void Text(const CScriptFrame& f, double x, double y, const CValue& text, int halign) {
  f.Call(pkf_draw_set_halign, {CValue(halign)});
  f.Call(pkf_draw_set_valign, {CValue(0)});
  f.Call(pkf_draw_text, {CValue(x), CValue(y), text});
}

void Yard(const CScriptFrame& f, double bx, double by) {
  f.Call(pkf_draw_sprite, {f.Self(pk_bg_sprite).Get(), CValue(0), CValue(bx), CValue(by)});
  const int32_t cars = int32_t(R(f.Self(pk_cars).Get()));
  for (int32_t i = 0; i < cars; ++i) {
    // Stored positions are relative to the backdrop. With the backdrop at 240, 0, a car at 23, 50
    // is drawn at 263, 50.
    const double x = bx + R(f.Self(pk_car_x)[i].Get()), y = by + R(f.Self(pk_car_y)[i].Get());
    const CValue dir = f.Self(pk_car_dir)[i].Get();
    Sprite(f, f.Self(pk_car_sprite)[i].Get(), f.Self(pk_car_ii)[i].Get(), x, y, dir, CValue(kWhite), 1);
    const CValue rust = f.Self(pk_rust_sprite)[i].Get();
    // Rust reuses the car's position and angle so that it lies exactly over the body; -1 marks an
    // entry without rust.
    if (IsNumber(rust) && rust.Real() != -1) Sprite(f, rust, CValue(0), x, y, dir, CValue(kWhite), 1);
  }
  const int32_t h = int32_t(R(f.Self(pk_car_highlighted).Get()));
  // -1 means nothing is highlighted, and the upper test keeps the index inside the car arrays.
  // Drawing after the loop keeps neighbouring cars from covering the outline.
  if (h != -1 && h < cars) {
    const CValue outline(Flag(f.Self(pk_car_scrap)[h].Get()) ? kSprHeapOutline : kSprCarOutline);
    Sprite(f, outline, f.Self(pk_car_ii)[h].Get(), bx + R(f.Self(pk_car_x)[h].Get()), by + R(f.Self(pk_car_y)[h].Get()),
           f.Self(pk_car_dir)[h].Get(), Global(pk_TEXT_COL).Get(), 1);
  }
  const CValue guy = f.Self(pk_guy).Get();
  if (Live(f, guy)) {
    // The guide's own coordinates are yard-relative too, so they take the same offset as the cars.
    Sprite(f, Builtin(f, guy, "sprite_index"), Builtin(f, guy, "image_index"), bx + R(Builtin(f, guy, "x")),
           by + R(Builtin(f, guy, "y")), Builtin(f, guy, "image_angle"), CValue(kWhite), 1);
  }
  double night = Night(f) ? 1 : 0;
  // While the sky is changing, its alpha replaces the plain 0 or 1, so the overlay fades rather
  // than snaps. The sky's existence is tested before its fields are read.
  if (Exists(f, "obj_sky") && Flag(Field(f, Obj(f, "obj_sky"), pk_transitioning))) {
    night = R(Field(f, Obj(f, "obj_sky"), pk_transition_alpha));
  }
  Sprite(f, CValue(kSprYardNight), CValue(0), bx, by, CValue(0), CValue(kWhite), night);
}

void Menu(const CScriptFrame& f) {
  const double mx = R(f.Self(pk_inspect_menu_x).Get()), my = R(f.Self(pk_inspect_menu_y).Get());
  const double w = R(f.Self(pk_inspect_menu_w).Get()), h = R(f.Self(pk_inspect_menu_h).Get());
  // Centres the panel over the button, whose left edge is mx. For a 60-wide button at 100 and a
  // 42-wide panel: 100 + 30 - 21 = 109.
  const double hx1 = mx + R(f.Self(pk_rc_menu_bg_w).Get()) * 0.5 - w * 0.5;
  const CValue menuCol = Global(pk_MENU_COL).Get(), textCol = Global(pk_TEXT_COL).Get();
  f.Call(pkf_draw_set_colour, {menuCol});
  // The panel sits above the button and ends 2 pixels short of it: with my at 100 and a height of
  // 24 it runs from 76 to 98.
  Rect(f, hx1, my - h, hx1 + w, my - 2, false);
  f.Call(pkf_draw_set_colour, {textCol});
  Rect(f, hx1, my - h, hx1 + w, my - 2, true);
  f.Call(pkf_draw_set_font, {CValue(kFontJunkMenu)});
  Text(f, hx1 + w * 0.5, my - h + 2, f.Self(pk_rc_menu_difficulty_title).Get(), 1);
  const int32_t car = int32_t(R(f.Self(pk_inspect_menu_car_id).Get()));
  // The sign is checked first, so -1 never reaches the array and simply counts as unavailable.
  const bool available = car >= 0 && Flag(f.Self(pk_car_available)[car].Get());
  // Clamped before use as an index, because the label and colour tables have only entries 0 to 2.
  const int32_t d = int32_t(std::clamp(R(f.Self(pk_inspect_menu_difficulty).Get()), 0.0, 2.0));
  f.Call(pkf_draw_set_colour, {available ? f.Self(pk_rc_menu_difficulty_col)[d].Get() : CValue(12632256)});
  Text(f, hx1 + w * 0.5, my - h + 12, available ? f.Self(pk_rc_menu_difficulty)[d].Get() : CValue("none"), 1);
  // An unavailable car shows the panel with none and gets no salvage button.
  if (!available) return;
  // Frame 1 is the hovered look of the button, frame 0 the normal one.
  f.Call(pkf_draw_sprite, {f.Self(pk_rc_menu_bg_sprite).Get(), CValue(Flag(f.Self(pk_rc_menu_hovered).Get()) ? 1 : 0),
                           CValue(mx), CValue(my)});
  f.Call(pkf_draw_set_colour, {textCol});
  Text(f, mx + 2, my + 1, f.Self(pk_rc_menu_text).Get(), 0);
}

void Dial(const CScriptFrame& f, double bx, double by) {
  const int32_t car = int32_t(R(f.Self(pk_salvaging_car).Get()));
  if (car < 0) return;
  const double x = bx + R(f.Self(pk_car_x)[car].Get()), y = by + R(f.Self(pk_car_y)[car].Get());
  f.Call(pkf_draw_sprite, {CValue(kSprDialBack), CValue(0), CValue(x), CValue(y)});
  // The order gives the layers: back, bar, marker, then front. The objects supply sprite, frame,
  // angle and tint, but their own positions are ignored so that the dial stays centred on the car.
  for (const CVariableBinding* b : {&pk_salvage_bar, &pk_salvage_marker}) {
    const CValue o = f.Self(*b).Get();
    // Skips a reference that is still unset or whose object has been destroyed.
    if (!Live(f, o)) continue;
    Sprite(f, Builtin(f, o, "sprite_index"), Builtin(f, o, "image_index"), x, y, Builtin(f, o, "image_angle"),
           Builtin(f, o, "image_blend"), 1);
  }
  f.Call(pkf_draw_sprite, {CValue(kSprDialFront), CValue(0), CValue(x), CValue(y)});
}

void MessageBox(const CScriptFrame& f) {
  // These are final screen positions, so no backdrop offset is added, unlike for the cars.
  const double x = R(f.Self(pk_text_box_x).Get()), y = R(f.Self(pk_text_box_y).Get());
  const double w = R(f.Self(pk_text_box_w).Get()), h = R(f.Self(pk_text_box_h).Get());
  f.Call(pkf_draw_set_colour, {f.Self(pk_text_box_bg_color).Get()});
  f.Call(pkf_draw_set_alpha, {f.Self(pk_text_box_bg_alpha).Get()});
  Rect(f, x, y, x + w, y + h, false);
  // Alpha persists between calls; without this the text and everything drawn later would be
  // see-through as well.
  f.Call(pkf_draw_set_alpha, {CValue(1)});
  f.Call(pkf_draw_set_colour, {f.Self(pk_text_box_text_color).Get()});
  f.Call(pkf_draw_set_font, {CValue(kFontJunkMessage)});
  f.Call(pkf_draw_set_halign, {CValue(1)});
  f.Call(pkf_draw_set_valign, {CValue(1)});
  f.Call(pkf_draw_text_ext,
         {CValue(x + w * 0.5), CValue(y + h * 0.5), f.Self(pk_text_box_text).Get(), CValue(11), CValue(w * 0.7)});
  // Puts alignment back to left and top for whatever is drawn next.
  f.Call(pkf_draw_set_halign, {CValue(0)});
  f.Call(pkf_draw_set_valign, {CValue(0)});
}

}  // namespace junkyard_draw

QXL_EVENT(obj_junkyard, Draw, 73) {
  using namespace junkyard_draw;
  // Leaves before the GUI begin call, so begin and end stay paired on every path.
  if (!Flag(Field(f, SelfId(f), pk_active))) return;
  Call(f, pkc_scr_draw_gui_begin);
  const double bx = R(f.Self(pk_bg_x).Get()), by = R(f.Self(pk_bg_y).Get());
  Yard(f, bx, by);
  // These three come after Yard because the night overlay is its last step and would otherwise
  // darken them. The message box is last, so it covers the menu and dial where they overlap.
  if (Flag(f.Self(pk_inspect_menu_active).Get())) Menu(f);
  if (Flag(f.Self(pk_salvaging).Get())) Dial(f, bx, by);
  if (Flag(f.Self(pk_text_box_active).Get())) MessageBox(f);
  Call(f, pkc_scr_ui_draw_divider);
  Call(f, pkc_scr_draw_gui_end);
}
