// The creation screen's Draw End: tabs, buttons, the four pages side by
// side at their slide offsets, and the gamepad marker.
// Invariant: drawing only reads the screen's state; every list index it
// uses is cut to its whole part and read only inside its list.
#include <string>

#include "game/character_creation/CcKit.h"

namespace cc_draw {

using namespace cc_kit;

// S reads a field as a number for arithmetic, while V hands the value on untouched, as needed for
// colours, sprites and arrays.
double S(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }
CValue V(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Get(); }
CValue N(double d) { return CValue(d); }

// Colour, font, alignment and alpha are global drawing state in GameMaker and stay set until
// changed. The pages therefore set what they need before drawing, and moving a call can change the
// look of whatever follows it.
void Colour(const CScriptFrame& f, const CValue& c) { f.Call(ccfn_draw_set_colour, {c}); }
void Font(const CScriptFrame& f, double font) { f.Call(ccfn_draw_set_font, {N(font)}); }
void Align(const CScriptFrame& f, double h, double v) {
  f.Call(ccfn_draw_set_halign, {N(h)});
  f.Call(ccfn_draw_set_valign, {N(v)});
}
// GameMaker's own alignment values. Horizontal and vertical both use 0 to 2, so swapping Align's
// arguments would compile and silently misplace text.
constexpr double kLeft = 0, kCentre = 1, kRight = 2, kTop = 0, kMiddle = 1, kBottom = 2;
void Rect(const CScriptFrame& f, double x1, double y1, double x2, double y2, bool outline) {
  f.Call(ccfn_draw_rectangle, {N(x1), N(y1), N(x2), N(y2), CValue(outline)});
}
void Sprite(const CScriptFrame& f, const CValue& sprite, double frame, double x, double y) {
  f.Call(ccfn_draw_sprite, {sprite, N(frame), N(x), N(y)});
}
void SpriteExt(const CScriptFrame& f, const CValue& sprite, double frame, double x, double y, double rot,
               const CValue& blend, double alpha) {
  f.Call(ccfn_draw_sprite_ext, {sprite, N(frame), N(x), N(y), N(1), N(1), N(rot), blend, N(alpha)});
}
void Txt(const CScriptFrame& f, double x, double y, const CValue& text) { f.Call(ccfn_draw_text, {N(x), N(y), text}); }
// sep is the distance between lines and w the width at which the text wraps.
void TxtExt(const CScriptFrame& f, double x, double y, const CValue& text, double sep, double w) {
  f.Call(ccfn_draw_text_ext, {N(x), N(y), text, N(sep), N(w)});
}
// Element `i` of a list field of obj_cc_list (undefined past its end).
CValue Table(const CScriptFrame& f, const CVariableBinding& field, int32_t i) {
  // Index -1, which Offered returns when it finds nothing, also ends up undefined here, and TextOr
  // turns that into a blank text.
  const CValue values = Field(f, "obj_cc_list", field);
  return i >= 0 && i < values.Length() ? values[i] : CValue();
}
// Turns a position in the offered list into an index of the full table. With ids 0, 2, 3 position
// 1 gives 2. Scripts store numbers as doubles, so the position is cut first; -1 or a position past
// the end gives -1.
int32_t Offered(const CScriptFrame& f, const CVariableBinding& ids, double k) {
  const CValue list = V(f, ids);
  const int32_t i = int32_t(k);
  return i >= 0 && i < list.Length() ? list[i].Int() : -1;
}
// Keeps anything that is not text, such as an undefined table entry, from being printed or joined
// as a value.
CValue TextOr(const CValue& v) { return v.Text() != nullptr ? v : CValue(""); }

void Tabs(const CScriptFrame& f) {
  Align(f, kCentre, kMiddle);
  const int32_t modes = f.Self(ccv_cc_modes).Int();
  const double left = S(f, ccv_top_option_left_x), spc = S(f, ccv_top_option_spacing);
  const double cy = S(f, ccv_top_option_y), h = S(f, ccv_top_option_h);
  const int32_t hovered = f.Self(ccv_top_option_hovered).Int(), current = f.Self(ccv_cc_mode_current).Int();
  for (int32_t i = 0; i < modes; ++i) {
    // left is the centre of the first tab, so half the spacing on either side gives the edges: a
    // centre of 120 spans 80 to 160, and neighbouring tabs touch.
    const double cx = left + spc * i;
    // Serves as border, label outline and, on the current tab, as fill. Hovering the current tab
    // therefore turns its whole area grey.
    const CValue o = i == hovered ? CValue(0x808080) : V(f, ccv_top_option_ol_col);
    CValue fill = V(f, ccv_top_option_col);
    double font = S(f, ccv_top_option_font);
    if (i == current) {
      fill = o;
      font = S(f, ccv_top_option_font_hl);
    }
    Font(f, font);
    Colour(f, fill);
    Rect(f, cx - spc * 0.5, cy - h * 0.5, cx + spc * 0.5, cy + h * 0.5, false);
    Colour(f, o);
    Rect(f, cx - spc * 0.5, cy - h * 0.5, cx + spc * 0.5, cy + h * 0.5, true);
    const CValue label = f.Self(ccv_cc_top_title)[i].Get();
    static const int kRing[8][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {0, -1}, {0, 1}, {1, 0}, {-1, 0}};
    // Eight copies shifted by one pixel form the outline. They must come before the label itself,
    // which is drawn over them in the text colour.
    for (const auto& d : kRing) Txt(f, cx + d[0], cy + d[1], label);
    Colour(f, V(f, ccv_top_option_col));
    Txt(f, cx, cy, label);
  }
}

// The first page has no way back and the last none forward: with four pages, page 3 shows the left
// arrow alone, without the next button.
void Buttons(const CScriptFrame& f) {
  const int32_t current = f.Self(ccv_cc_mode_current).Int(), modes = f.Self(ccv_cc_modes).Int();
  if (current > 0) Call(f, ccc_scr_draw_button, {V(f, ccv_arrow_left_button)});
  if (current < modes - 1) {
    Call(f, ccc_scr_draw_button, {V(f, ccv_arrow_right_button)});
    Call(f, ccc_scr_draw_button, {V(f, ccv_next_button)});
  }
}

// p is the page's slide offset and applies to x alone, here as on the other pages.
void Portrait(const CScriptFrame& f, double p) {
  const double px = p + S(f, ccv_port_x), py = S(f, ccv_port_y);
  // The order is the layering: background, face, frame, then the flash over all three. At flash
  // alpha 0 the last one is invisible.
  Sprite(f, V(f, ccv_portrait_bg_sprite), 0, px, py);
  Sprite(f, f.Self(ccv_portrait)[f.Self(ccv_portrait_selected).Int()].Get(), 0, px + S(f, ccv_portrait_bg_extra_x),
         py + S(f, ccv_portrait_bg_extra_y));
  Sprite(f, V(f, ccv_portrait_fg_sprite), 0, px, py);
  SpriteExt(f, V(f, ccv_portrait_flash_sprite), 0, px, py, 0, CValue(0xFFFFFF), S(f, ccv_portrait_flash_alpha));
  Font(f, 2);
  Colour(f, Global(ccv_MENU_COL).Get());
  Align(f, kCentre, kMiddle);
  const double w = S(f, ccv_ptb_w), h = S(f, ccv_ptb_h), y = S(f, ccv_ptb_y);
  for (int32_t i = 0; i < f.Self(ccv_portraits).Int(); ++i) {
    Txt(f, p + Num(f.Self(ccv_ptb_x)[i].Get()) + w * 0.5, y + h * 0.5, f.Self(ccv_portrait_name)[i].Get());
  }
  // Drawn after the names so that the circle lies over the chosen one, centred on the same point
  // as its text.
  const int32_t sel = f.Self(ccv_portrait_selected).Int();
  SpriteExt(f, V(f, ccv_portrait_circle_sprite), S(f, ccv_pc_ii), p + Num(f.Self(ccv_ptb_x)[sel].Get()) + w * 0.5,
            y + h * 0.5, S(f, ccv_pc_angle), CValue(0xFFFFFF), 1);
}

void Dropdown(const CScriptFrame& f, double x1, double y2, double x2, double top, double hovered,
              const CVariableBinding& ids, const CVariableBinding& titles, double bar, double barH, bool packing) {
  // Both lists take their row height from the occupation box, so changing that box resizes the
  // packing list as well.
  const double h = S(f, ccv_sp_occ_box_h), rows = S(f, ccv_dropdown_entries_max);
  const CValue paper = V(f, ccv_survey_bg_col), ink = V(f, ccv_survey_text_col);
  // Packing rows stop short of the scroll column: with x2 at 150 and h 14 they end at 135 and the
  // column starts at 136. Occupation rows run the full width and the column is painted over them.
  const double rx2 = packing ? x2 - h - 1 : x2;
  const int32_t count = f.Self(packing ? ccv_loadouts : ccv_occupations).Int();
  Align(f, kLeft, kMiddle);
  // The scroll position may be fractional and is cut to a whole row: 1.7 shows rows 1, 2 and 3.
  for (int32_t j = int32_t(top); j < int32_t(top) + int32_t(rows); ++j) {
    // A list with fewer entries than visible rows ends early instead of drawing blank ones.
    if (j >= count) break;
    // Counts from the first visible row, so the list scrolls in whole rows. With y2 148 and h 14
    // they start at 150, 166 and 182.
    const double r1 = y2 + 2 + (h + 2) * (j - int32_t(top));
    Colour(f, paper);
    Rect(f, x1, r1, rx2, r1 + h, false);
    Colour(f, ink);
    Rect(f, x1, r1, rx2, r1 + h, true);
    CValue t = ink;
    // The sign is tested on the uncut value because -0.5 would be cut to 0 and light up the first
    // row.
    if (j == int32_t(hovered) && hovered >= 0) {
      // The ink colour is still set from the border, so this fills the row dark; the text switches
      // to the light colour to stay readable.
      Rect(f, x1, r1, rx2, r1 + h, false);
      t = Global(ccv_TEXT_COL).Get();
    }
    Colour(f, t);
    Txt(f, x1 + S(f, ccv_sp_occ_box_text_x), r1 + S(f, ccv_sp_occ_box_text_y),
        TextOr(Table(f, titles, Offered(f, ids, j))));
  }
  Colour(f, ink);
  // Has to follow the rows, since the occupation rows extend beneath this column.
  Rect(f, x2 - h, y2 + 2, x2, y2 + S(f, ccv_dropdown_h), false);
  Colour(f, paper);
  // One pixel narrower than the column on either side; bar is the offset from the column's top,
  // kept in the scroll_bar_y fields.
  Rect(f, x2 - h + 1, y2 + 2 + bar, x2 - 1, y2 + 2 + bar + barH, false);
}

void Box(const CScriptFrame& f, double x1, double y1, const CValue& title) {
  const double h = S(f, ccv_sp_occ_box_h), x2 = x1 + S(f, ccv_sp_occ_box_w), y2 = y1 + h;
  Colour(f, V(f, ccv_survey_text_col));
  Rect(f, x1, y1, x2, y2, true);
  // A square as wide as the box is high, at its right end, to hold the arrow sprite. The title is
  // not clipped, so a long one would run into it.
  Rect(f, x2 - h, y1, x2, y2, true);
  SpriteExt(f, CValue(2540), 0, x2 - h + h * 0.5, y1 + h * 0.5, 0, V(f, ccv_survey_text_col), 1);
  Align(f, kLeft, kMiddle);
  Colour(f, V(f, ccv_survey_ink_col));
  Txt(f, x1 + S(f, ccv_sp_occ_box_text_x), y1 + S(f, ccv_sp_occ_box_text_y), TextOr(title));
  Colour(f, V(f, ccv_survey_text_col));
}

void Survey(const CScriptFrame& f, double p) {
  // The stored survey positions count from the sheet's corner, so adding sx and sy once moves
  // everything, slide included.
  const double sx = p + S(f, ccv_survey_bg_x), sy = S(f, ccv_survey_bg_y);
  const double w = S(f, ccv_survey_bg_w), bh = S(f, ccv_survey_bg_h);
  const CValue ink = V(f, ccv_survey_ink_col), text = V(f, ccv_survey_text_col), menu = Global(ccv_MENU_COL).Get();
  Sprite(f, V(f, ccv_survey_bg), 0, sx, sy);
  Font(f, 28);
  Colour(f, V(f, ccv_survey_invis_text_col));
  Align(f, kLeft, kTop);
  Txt(f, sx + 4, sy + 2, V(f, ccv_survey_top_left_text));
  Align(f, kRight, kTop);
  Txt(f, sx + w - 4, sy + 2, V(f, ccv_survey_top_right_text));
  Align(f, kCentre, kBottom);
  Txt(f, sx + w * 0.5, sy + bh - 3, V(f, ccv_survey_bottom_center_text));
  const double tx = S(f, ccv_survey_title_x), ty = S(f, ccv_survey_title_y), tw = S(f, ccv_survey_title_w);
  Colour(f, V(f, ccv_survey_title_bg_col));
  Rect(f, sx + tx - tw * 0.5, sy + ty - 1, sx + tx + tw * 0.5, sy + ty - 1 + S(f, ccv_survey_title_h), false);
  Align(f, kCentre, kTop);
  Font(f, S(f, ccv_survey_title_font));
  Colour(f, text);
  // A half-transparent copy one pixel lower acts as the title's shadow. Alpha must return to 1
  // before the title, or it and all later drawing would stay faded.
  f.Call(ccfn_draw_set_alpha, {N(0.5)});
  Txt(f, sx + tx, sy + ty + 1, V(f, ccv_survey_title));
  f.Call(ccfn_draw_set_alpha, {N(1)});
  Txt(f, sx + tx, sy + ty, V(f, ccv_survey_title));

  Align(f, kCentre, kMiddle);
  Font(f, 4);
  Colour(f, menu);
  Txt(f, sx + S(f, ccv_survey_name_question_x), sy + S(f, ccv_survey_name_question_y), V(f, ccv_survey_name_question));
  const double bx = sx + S(f, ccv_survey_name_box_x), by = sy + S(f, ccv_survey_name_box_y);
  const double bw = S(f, ccv_survey_name_box_w), bhh = S(f, ccv_survey_name_box_h);
  Colour(f, text);
  Rect(f, bx, by, bx + bw, by + bhh, true);
  const double bcx = bx + bw * 0.5, bcy = by + bhh * 0.5;
  Colour(f, ink);
  const CValue name = TextOr(V(f, ccv_name));
  Txt(f, bcx, bcy, name);
  // The name is centred, so its right end is half its width from the middle. A width of 40 around
  // 200 puts the cursor at 222; a blank name leaves it 2 right of the centre. The width is
  // measured in font 4, still set from the question.
  const double lx = bcx + f.Call(ccfn_string_width, {name}).Real() * 0.5 + 2;
  Call(f, ccc_scr_draw_line, {N(lx), N(bcy - 4), N(lx), N(bcy + 4), ink, N(1), V(f, ccv_survey_name_type_alpha)});

  Colour(f, menu);
  Txt(f, sx + S(f, ccv_survey_parent_question_x), sy + S(f, ccv_survey_parent_question_y),
      V(f, ccv_survey_parent_question));
  Colour(f, text);
  Font(f, 5);
  const double ny = sy + S(f, ccv_sp_number_y);
  for (int32_t i = 0; i < f.Self(ccv_sp_numbers).Int(); ++i) {
    const double nx = sx + Num(f.Self(ccv_sp_number_x)[i].Get());
    Txt(f, nx, ny, f.Call(ccfn_string, {f.Self(ccv_sp_number)[i].Get()}));
    // Compares indexes, not answers: selected 2 marks the number 3.
    if (i == f.Self(ccv_sp_number_selected).Int()) {
      SpriteExt(f, V(f, ccv_sp_number_selection_sprite), S(f, ccv_sp_number_selection_ii), nx, ny,
                S(f, ccv_sp_number_selection_angle), CValue(0xFFFFFF), 0.75);
    }
  }
  Font(f, 4);
  // Right alignment makes the text end at sp_bad_x, so a longer label grows away from the numbers.
  f.Call(ccfn_draw_set_halign, {N(kRight)});
  Txt(f, sx + S(f, ccv_sp_bad_x), ny, V(f, ccv_survey_parent_bad));
  f.Call(ccfn_draw_set_halign, {N(kLeft)});
  Txt(f, sx + S(f, ccv_sp_good_x), ny, V(f, ccv_survey_parent_good));
  Font(f, 7);
  Align(f, kCentre, kTop);
  TxtExt(f, sx + S(f, ccv_sp_desc_x), sy + S(f, ccv_sp_desc_y), V(f, ccv_sp_desc), 8, S(f, ccv_sp_desc_w));
  Colour(f, menu);
  Txt(f, sx + S(f, ccv_sp_occupation_question_x), sy + S(f, ccv_sp_occupation_question_y),
      V(f, ccv_sp_occupation_question));

  // Selections are positions in the offered lists; both are translated once here for the boxes and
  // the notes. With nothing offered they are -1, and titles and packing list come out blank.
  const int32_t occ = Offered(f, ccv_occ_id, S(f, ccv_sp_occ_selected));
  const int32_t lo = Offered(f, ccv_loadout_id, S(f, ccv_sp_loadout_selected));
  const double ox = sx + S(f, ccv_sp_occ_box_x), oy = sy + S(f, ccv_sp_occ_box_y), h = S(f, ccv_sp_occ_box_h);
  // The items box has a height of its own but borrows x, width and row height from the occupation
  // box.
  const double iy = sy + S(f, ccv_sp_items_box_y), x2 = ox + S(f, ccv_sp_occ_box_w);
  Box(f, ox, oy, Table(f, ccv_occ_title, occ));
  Align(f, kCentre, kTop);
  Colour(f, menu);
  Txt(f, sx + S(f, ccv_sp_items_question_x), sy + S(f, ccv_sp_items_question_y), V(f, ccv_sp_items_question));
  Colour(f, text);
  Box(f, ox, iy, Table(f, ccv_loadout_title, lo));
  if (Flag(V(f, ccv_sp_items_dropdown_draw))) {
    Dropdown(f, ox, iy + h, x2, S(f, ccv_sp_items_dd_top), S(f, ccv_sp_loadout_hovered), ccv_loadout_id,
             ccv_loadout_title, S(f, ccv_items_scroll_bar_y), S(f, ccv_sp_items_dd_bar_h), true);
  }
  // Drawn last of the boxes and lists because it opens downwards over the items box: it reaches 62
  // below oy, while that box begins at 44.
  if (Flag(V(f, ccv_sp_occ_dropdown_draw))) {
    Dropdown(f, ox, oy + h, x2, S(f, ccv_sp_occ_dd_top), S(f, ccv_sp_occ_hovered), ccv_occ_id, ccv_occ_title,
             S(f, ccv_occ_scroll_bar_y), S(f, ccv_sp_occ_dd_bar_h), false);
  }

  // Left post-it: the occupation's starting trait.
  const double pw = S(f, ccv_post_it_w);
  const double lx2 = p + S(f, ccv_post_it_left_x), ly = S(f, ccv_post_it_left_y), tcx = lx2 + pw * 0.5;
  Sprite(f, V(f, ccv_post_it_sprite), 0, lx2, ly);
  Font(f, 5);
  Align(f, kCentre, kTop);
  Colour(f, ink);
  Txt(f, tcx, ly + 2, TextOr(Table(f, ccv_occ_title, occ)));
  Colour(f, text);
  Font(f, 4);
  Txt(f, tcx, ly + 12, CValue("Starting trait:"));
  const CValue traits = Table(f, ccv_occ_trait, occ);
  // Shows just the first trait of the occupation. An absent or empty list passes -1 to the name
  // and description scripts.
  const CValue trait = traits.Length() > 0 ? traits[0] : CValue(-1);
  const CValue tname = TextOr(Call(f, ccc_scr_trait_get_name, {trait}));
  Colour(f, menu);
  Font(f, 43);
  // Font 43 must already be set, as the dark bar behind the name is sized from this measurement
  // plus 2.
  const double tyy = ly + 20, nw = f.Call(ccfn_string_width, {tname}).Real() + 2;
  Rect(f, tcx - nw * 0.5, tyy + 2, tcx + nw * 0.5, tyy + f.Call(ccfn_string_height, {tname}).Real(), false);
  Colour(f, Global(ccv_TEXT_COL).Get());
  Txt(f, tcx, tyy, tname);
  Font(f, 7);
  Colour(f, text);
  TxtExt(f, tcx, tyy + 20, TextOr(Call(f, ccc_scr_trait_get_desc, {trait})), 8, S(f, ccv_post_it_text_w));

  // Right post-it: the packing list.
  const double rx = p + S(f, ccv_post_it_right_x), ry = S(f, ccv_post_it_right_y);
  Sprite(f, V(f, ccv_post_it_sprite), 0, rx, ry);
  Font(f, 5);
  Colour(f, ink);
  Txt(f, rx + pw * 0.5, ry + 2, CValue("Packing list:"));
  Colour(f, text);
  Font(f, 4);
  f.Call(ccfn_draw_set_halign, {N(kLeft)});
  const int32_t items = int32_t(Num(Table(f, ccv_loadout_items, lo), 0));
  const CValue list = Table(f, ccv_loadout_item, lo);
  // Bounded by the stated count and by the real list length: a count of 5 with 3 items prints 3
  // lines, 10 apart.
  for (int32_t k = 0; k < items && k < list.Length(); ++k) {
    const CValue item = TextOr(Call(f, ccc_scr_item_get_name, {list[k]}));
    Txt(f, rx + 3, ry + 16 + 10 * k, CValue("1x ") + item);
  }
}

void Car(const CScriptFrame& f, double p) {
  const int32_t cars = f.Self(ccv_cars).Int();
  // Starts one past the selected car and goes once round the ring, so the selected card is painted
  // last and covers its neighbours. With car 0 selected the order is 1, 2, 0.
  int32_t c = f.Self(ccv_car_selected).Int() + 1;
  if (c >= cars) c = 0;
  for (int32_t n = 0; n < cars; ++n) {
    const double kx = p + Num(f.Self(ccv_car_x)[c].Get()), ky = Num(f.Self(ccv_car_y)[c].Get());
    // Frame 2 is the card for a car still locked; its year, name and description are printed all
    // the same.
    const double frame = Flag(f.Self(ccv_car_available)[c].Get()) ? 0 : 2;
    SpriteExt(f, V(f, ccv_car_bg_sprite), frame, kx, ky, 0, f.Self(ccv_car_blend)[c].Get(), 1);
    Align(f, kLeft, kMiddle);
    Font(f, 24);
    Colour(f, V(f, ccv_survey_ink_col));
    Txt(f, kx + S(f, ccv_car_year_x), ky + S(f, ccv_car_year_y), f.Self(ccv_car_year)[c].Get());
    Txt(f, kx + S(f, ccv_car_name_x), ky + S(f, ccv_car_name_y), f.Self(ccv_car_name)[c].Get());
    Align(f, kCentre, kMiddle);
    Font(f, 7);
    TxtExt(f, kx + S(f, ccv_car_desc_x), ky + S(f, ccv_car_desc_y), f.Self(ccv_car_desc)[c].Get(), 9,
           S(f, ccv_car_desc_w));
    c = c + 1 >= cars ? 0 : c + 1;
  }
  // Leaves the function, so anything that should show regardless of the check box belongs above
  // this line.
  if (!Flag(V(f, ccv_show_new_car_check_box))) return;
  const double qx = p + S(f, ccv_new_car_check_box_x), qy = S(f, ccv_new_car_check_box_y);
  Sprite(f, V(f, ccv_check_box_sprite), Flag(V(f, ccv_new_car_check_box_checked)) ? 1 : 0, qx, qy);
  Font(f, 1);
  Align(f, kLeft, kTop);
  Call(f, ccc_scr_draw_text_outline,
       {N(qx + S(f, ccv_check_box_w) + 2), N(qy + 1), V(f, ccv_new_car_check_box_text), Global(ccv_TEXT_COL).Get(),
        Global(ccv_MENU_COL).Get()});
}

void Summary(const CScriptFrame& f, double p) {
  const double dx = p + S(f, ccv_summary_license_x), dy = S(f, ccv_summary_license_y);
  Sprite(f, V(f, ccv_license_sprite), 0, dx, dy);
  Sprite(f, f.Self(ccv_portrait)[f.Self(ccv_portrait_selected).Int()].Get(), 0, dx + S(f, ccv_license_portrait_x),
         dy + S(f, ccv_license_portrait_y));
  const double ux = p + S(f, ccv_summary_done_x), uy = S(f, ccv_summary_done_y);
  // One flag picks both the button's frame and the colour of its label, which keeps the two in
  // step.
  const bool hover = Flag(V(f, ccv_summary_done_hover));
  Sprite(f, V(f, ccv_summary_done_bg), hover ? 1 : 0, ux, uy);
  Font(f, 24);
  Align(f, kCentre, kMiddle);
  Colour(f, hover ? V(f, ccv_survey_ink_col) : V(f, ccv_survey_text_col));
  Txt(f, ux + S(f, ccv_summary_done_w) * 0.5, uy + S(f, ccv_summary_done_h) * 0.5, CValue("DONE"));
  Colour(f, V(f, ccv_license_text_col));
  // Texts stand on their baseline and grow upwards, which the uneven steps in summary_text_y allow
  // for: the two-line entries have a free line above them.
  Align(f, kLeft, kBottom);
  Font(f, 7);
  for (int32_t i = 0; i < f.Self(ccv_summary_texts).Int(); ++i) {
    Txt(f, dx + S(f, ccv_summary_text_x), dy + Num(f.Self(ccv_summary_text_y)[i].Get()),
        TextOr(f.Self(ccv_summary_text)[i].Get()) + TextOr(f.Self(ccv_summary_text_b)[i].Get()));
  }
}

}  // namespace cc_draw

QXL_EVENT(obj_character_creation, Draw, 73) {
  using namespace cc_draw;
  // Begin and end run in every mode, even when nothing is painted between them. An early return in
  // between would leave the pair unclosed.
  Call(f, ccc_scr_draw_gui_begin);
  if (Is(V(f, ccv_main_mode), "cc")) {
    Tabs(f);
    Buttons(f);
    const double x = S(f, ccv_cc_current_x);
    for (int32_t i = 0; i < f.Self(ccv_cc_modes).Int(); ++i) {
      // All pages are painted each frame, including those beyond the edge, so two neighbours are
      // visible during a slide. At x = 240 page 0 sits at -240 and page 1 at 240.
      const double p = Num(f.Self(ccv_cc_part_x)[i].Get()) - x;
      const std::string kind = Text(f.Self(ccv_cc_mode)[i].Get());
      if (kind == "portrait") Portrait(f, p);
      if (kind == "survey") Survey(f, p);
      if (kind == "car") Car(f, p);
      if (kind == "summary") Summary(f, p);
    }
    // Comes after the pages so that the marker lies on top. Its corners are used without the slide
    // offset, so they must already be screen positions; frames 0 to 3 are top left, top right,
    // bottom left and bottom right.
    if (Flag(V(f, ccv_marker_active))) {
      const CValue m = V(f, ccv_marker_sprite);
      const double x1 = S(f, ccv_gp_marker_x1), y1 = S(f, ccv_gp_marker_y1);
      const double x2 = S(f, ccv_gp_marker_x2), y2 = S(f, ccv_gp_marker_y2);
      Sprite(f, m, 0, x1, y1);
      Sprite(f, m, 1, x2, y1);
      Sprite(f, m, 2, x1, y2);
      Sprite(f, m, 3, x2, y2);
    }
  }
  Call(f, ccc_scr_draw_gui_end);
}
