// Drawing the work screen: the job cards through a viewport-sized surface
// (so cards scrolled partly out are cut at its edges), the handle, the
// heading, the confirmation card, the opening animation, the foreground and
// the light; each card is drawn by scr_draw_job_listing.
// Invariants: the viewport surface is cleared to transparent every frame and
// made anew only when the device lost it; drawing changes no state of the
// screen except that surface and the hover flags of the card's buttons.
#include <string>

#include "game/places/PlacesKit.h"

namespace work_ui_draw {

using namespace places_kit;

CValue Me(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Get(); }
double R(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get(), 0).Real(); }

void Text(const CScriptFrame& f, double x, double y, const CValue& text) {
  f.Call(plfn_draw_text, {CValue(x), CValue(y), text});
}
// Alignment is global draw state that stays in force for later texts, so it is set before each
// group of text; 1, 0 centres on x with y as the top, and 0, 0 starts at x.
void Align(const CScriptFrame& f, int h, int v) {
  f.Call(plfn_draw_set_halign, {CValue(h)});
  f.Call(plfn_draw_set_valign, {CValue(v)});
}

std::string Whole(const CScriptFrame& f, const CValue& v) { return Game_TextOf(f.Call(plfn_string, {v})); }

// Lights a button when the caller's selection falls on it or when its own hover flag is already
// up. The flag is only raised here, never lowered, and a button that is not live is skipped.
void Highlight(const CScriptFrame& f, const CValue& button, bool on) {
  if (!Live(f, button)) return;
  if (!on && !Flag(f.Of(button, pl_hovered).Get())) return;
  f.Of(button, pl_hovered) = CValue(true);
  Sprite(f, CValue(4605), CValue(0), Num(BuiltinOf(f, button, "x"), 0).Real(),
         Num(BuiltinOf(f, button, "y"), 0).Real());
}

}  // namespace work_ui_draw

// The confirmation card, with the screen as self.
QXL_SCRIPT(scr_work_draw_prompt) {
  using namespace work_ui_draw;
  const double px = 240 + R(f, pl_prompt_x), py = R(f, pl_prompt_y);
  // The cost line hangs off the text's top and the pay line follows 8 px lower. With px 250, py 20
  // and prompt_text_y 30, cost is drawn at (262, 68), pay at (262, 76) and the currency sprite at
  // (298, 77).
  const double ex = px + 12, ey = py + R(f, pl_prompt_text_y) + 18;
  const CValue col = Me(f, pl_text_col), job = Me(f, pl_prompt_work_id);
  Sprite(f, Me(f, pl_prompt_bg_sprite), CValue(0), px, py);
  f.Call(plfn_draw_set_font, {CValue(46)});
  f.Call(plfn_draw_set_colour, {col});
  Align(f, 1, 0);
  Text(f, px + R(f, pl_prompt_title_x), py + R(f, pl_prompt_title_y), Me(f, pl_prompt_title));
  f.Call(plfn_draw_set_font, {CValue(45)});
  Text(f, px + R(f, pl_prompt_text_x), py + R(f, pl_prompt_text_y), Me(f, pl_prompt_text));
  f.Call(plfn_draw_set_font, {CValue(7)});
  Align(f, 0, 0);
  const CValue cost = Call(f, plc_scr_work_get_cost, {job});
  Text(f, ex, ey, CValue((Game_TextOf(Me(f, pl_cost_text)) + ": [" + Whole(f, cost) + "]").c_str()));
  // One energy icon is drawn per unit of cost, spaced by the sprite's width plus a 1 px gap: at
  // width 6 the icons start 0, 7 and 14 px along. A cost of zero or less draws none.
  const int32_t units = Num(cost, 0).Int();
  const double step = R(f, pl_listing_cost_energy_sprite_w) + 1;
  for (int32_t i = 0; i < units; ++i) {
    Sprite(f, Me(f, pl_listing_cost_energy_sprite), CValue(0), ex + R(f, pl_listing_energy_extra_x) + i * step, ey);
  }
  const CValue pay = Call(f, plc_scr_work_get_pay, {job});
  Text(f, ex, ey + 8, CValue((Game_TextOf(Me(f, pl_pay_text)) + ": " + Whole(f, pay)).c_str()));
  SpriteExt(f, Me(f, pl_currency_sprite), CValue(0), ex + 36, ey + 9, col, CValue(1));
  // Position 0 selects yes and 1 selects no; another value selects neither. The highlights come
  // before the buttons, so each button is painted over its highlight.
  Highlight(f, Me(f, pl_prompt_yes_button), R(f, pl_gp_prompt_pos) == 0);
  Highlight(f, Me(f, pl_prompt_no_button), R(f, pl_gp_prompt_pos) == 1);
  for (const CVariableBinding* b : {&pl_prompt_yes_button, &pl_prompt_no_button}) {
    if (Live(f, Me(f, *b))) Call(f, plc_scr_draw_button, {Me(f, *b)});
  }
}

QXL_EVENT(obj_work_ui, Draw, 73) {
  using namespace work_ui_draw;
  if (!Flag(Me(f, pl_active))) return;
  CValue surf = Me(f, pl_display_surf);
  // The number test comes first so that surface_exists is not asked about a handle that was never
  // set. Surfaces are volatile, so the handle is checked on every draw.
  if (!IsNumber(surf) || !Flag(f.Call(plfn_surface_exists, {surf}))) {
    surf = f.Call(plfn_surface_create, {Me(f, pl_display_w), Me(f, pl_display_h)});
    f.Self(pl_display_surf) = surf;
  }
  // Until the target is reset, drawing lands on the surface in its own coordinates, with 0, 0 at
  // its top left. That is why the card positions below leave out the screen's x and y.
  f.Call(plfn_surface_set_target, {surf});
  f.Call(plfn_draw_clear_alpha, {CValue(kWhite), CValue(0)});
  const int32_t jobs = Num(Me(f, pl_jobs), 0).Int();
  for (int32_t i = 0; i < jobs; ++i) {
    // With in_display_y at -30 and listing_h 48, the cards start at -30, 18 and 66, so the top 30
    // px of the first are cut off. A job_hovered outside 0..jobs-1 marks no card.
    const double top = R(f, pl_in_display_y) + R(f, pl_listing_h) * i;
    f.Call(qxl_Script_scr_draw_job_listing, {f.Self(pl_work)[i].Get(), CValue(top), CValue(R(f, pl_job_hovered) == i)});
  }
  // Must come before the rest of the drawing, which would otherwise go onto the surface instead of
  // the screen.
  f.Call(plfn_surface_reset_target);
  Call(f, plc_scr_draw_gui_begin);
  const double x = Num(stats_kit::Mine(f, "x"), 240).Real(), y = Num(stats_kit::Mine(f, "y"), 0).Real();
  // The background goes down before the surface, whose transparent parts let it show between the
  // cards.
  Sprite(f, Me(f, pl_bg_sprite), CValue(0), 240, 0);
  f.Call(plfn_draw_surface, {surf, CValue(x + R(f, pl_display_x)), CValue(y + R(f, pl_display_y))});
  const double hx1 = x + R(f, pl_scroller_x), hx2 = hx1 + R(f, pl_scroller_w);
  const double hy1 = y + R(f, pl_scroller_y_min) + R(f, pl_scroller_y), hy2 = hy1 + R(f, pl_scroller_h);
  f.Call(plfn_draw_set_colour, {Me(f, pl_scroller_col_dark)});
  f.Call(plfn_draw_rectangle, {CValue(hx1), CValue(hy1), CValue(hx2), CValue(hy2), CValue(false)});
  f.Call(plfn_draw_set_colour, {Me(f, pl_scroller_col_light)});
  // The light fill is 1 px shorter at both ends, leaving a dark edge above and below: a handle
  // from 20 to 60 is light from 21 to 59.
  f.Call(plfn_draw_rectangle, {CValue(hx1), CValue(hy1 + 1), CValue(hx2), CValue(hy2 - 1), CValue(false)});
  f.Call(plfn_draw_set_font, {CValue(46)});
  Align(f, 1, 0);
  f.Call(plfn_draw_set_colour, {Me(f, pl_text_col)});
  Text(f, x + R(f, pl_title_x), y + R(f, pl_title_y), Me(f, pl_title));
  // From here on order decides what covers what: the card lies over the list and heading, the
  // opening animation over the card, then the foreground sprites, and the light over those.
  if (Flag(Me(f, pl_prompt))) f.Call(qxl_Script_scr_work_draw_prompt);
  if (Flag(Me(f, pl_startup))) Sprite(f, Me(f, pl_startup_sprite), Me(f, pl_startup_sprite_ii), x, y);
  for (int sprite : {4609, 4603, 4608, 4607}) Sprite(f, CValue(sprite), CValue(0), x, y);
  Sprite(f, Me(f, pl_light_sprite), Me(f, pl_light_ii), x + R(f, pl_light_x), y + R(f, pl_light_y));
  Call(f, plc_scr_ui_draw_divider);
  Call(f, plc_scr_draw_gui_end);
}

PL_BIND_SCRIPT(scr_work_draw_prompt)
