// One row of the work screen's job list: its background, title, wrapped
// description, pay with the currency icon, energy cost in words and icons,
// hours (or the steady position's dashes) and the inspired tag.
// Invariants: every position is relative to the row's top on the list
// surface; the row colour (or the selected one) tints every text and the
// currency icon, the inspired tag alone is drawn in the favourable colour.
#include <string>

#include "game/places/ShopBindings.h"

namespace job_listing {

using namespace places_kit;

double R(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get(), 0).Real(); }
std::string Str(const CScriptFrame& f, const CValue& v) { return Game_TextOf(f.Call(plfn_string, {v})); }
void Text(const CScriptFrame& f, double x, double y, const std::string& text) {
  f.Call(plfn_draw_text, {CValue(x), CValue(y), CValue(text.c_str())});
}
void Align(const CScriptFrame& f, int h, int v) {
  f.Call(plfn_draw_set_halign, {CValue(h)});
  f.Call(plfn_draw_set_valign, {CValue(v)});
}

}  // namespace job_listing

// (job index, row top, selected), with the work screen as self.
QXL_SCRIPT(scr_draw_job_listing) {
  using namespace job_listing;
  const CValue job = f.Arg(0);
  const double y = Num(f.Arg(1), 0).Real();
  const bool selected = Flag(f.Arg(2));
  const CValue col = f.Self(selected ? pl_text_col_selected : pl_text_col).Get();
  Sprite(f, f.Self(selected ? pl_listing_bg_sprite_selected : pl_listing_bg_sprite).Get(), CValue(0), 0, y);
  const CValue title = Call(f, plc_scr_work_get_title, {job});
  const CValue desc = Call(f, plc_scr_work_get_desc, {job});
  const CValue cost = Call(f, plc_scr_work_get_cost, {job});
  const CValue pay = Call(f, plc_scr_work_get_pay, {job});
  const CValue hours = Call(f, plc_scr_work_get_time, {job});
  Align(f, 0, 0);
  f.Call(plfn_draw_set_colour, {col});
  f.Call(plfn_draw_set_font, {CValue(46)});
  f.Call(plfn_draw_text, {CValue(R(f, pl_listing_title_x)), CValue(y + R(f, pl_listing_title_y)), title});
  f.Call(plfn_draw_set_font, {CValue(45)});
  f.Call(plfn_draw_text_ext, {CValue(R(f, pl_listing_desc_x)), CValue(y + R(f, pl_listing_desc_y)), desc, CValue(8),
                              CValue(R(f, pl_listing_desc_w))});
  f.Call(plfn_draw_set_font, {CValue(7)});
  const double payX = R(f, pl_listing_pay_x), payY = y + R(f, pl_listing_pay_y);
  Text(f, payX, payY, Game_TextOf(f.Self(pl_pay_text).Get()) + ": " + Str(f, pay));
  SpriteExt(f, f.Self(pl_currency_sprite).Get(), CValue(0), payX + 36, payY + 1, col, CValue(1));
  const double lineY = y + R(f, pl_listing_cost_y);
  Text(f, R(f, pl_listing_cost_x), lineY, Game_TextOf(f.Self(pl_cost_text).Get()) + ": [" + Str(f, cost) + "]");
  f.Call(plfn_draw_set_halign, {CValue(2)});
  const CValue ids = Read(f, "obj_work_list", pl_work_id);
  const bool steady = job.Kind() != VALUE_UNDEFINED && job.Int() >= 0 && job.Int() < ids.Length() &&
                      IsText(ids[job.Int()], "permanent_position");
  Text(f, R(f, pl_listing_time_x), lineY, steady ? std::string("---- ") : Str(f, hours) + " Hours");
  const double step = R(f, pl_listing_cost_energy_sprite_w) + 1;
  const double iconX = R(f, pl_listing_cost_energy_x), iconY = y + R(f, pl_listing_cost_energy_y);
  const int32_t icons = Num(cost, 0).Int();
  for (int32_t i = 0; i < icons; ++i) {
    Sprite(f, f.Self(pl_listing_cost_energy_sprite).Get(), CValue(0), iconX + step * i, iconY);
  }
  if (Ask(f, plc_scr_ailment_got, {CValue("inspired")})) {
    f.Call(plfn_draw_set_font, {CValue(7)});
    Align(f, 0, 0);
    f.Call(plfn_draw_set_colour, {Num(Global(pl_TEXT_COL_GOOD).Get(), 6805369)});
    Text(f, iconX, iconY, "[" + Game_TextOf(f.Self(pl_inspired_text).Get()) + "]");
  }
}

PL_BIND_SCRIPT(scr_draw_job_listing)
