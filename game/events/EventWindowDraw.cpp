// The event window's Draw End: the panel with its title and text, one
// framed panel per option with its requirement and cost rows and its
// button, then the close button in its frame (ordinary windows) or the
// answer timer bar (road events), all on the interface layer.
// Invariants: it draws in a fixed order, a later option's panel over the
// earlier one, and changes nothing of the window but its loop counters;
// every cost entry takes its slot in the row, drawn or not.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/events/EventNames.h"

namespace event_draw {

using event_kit::Is;
using event_kit::Num;

constexpr int kWhite = 16777215;
constexpr int kPanelFill = 1448724;
constexpr int kGreen = 32768;

void Colour(const CScriptFrame& f, const CValue& colour) { f.Call(evf_draw_set_colour, {colour}); }

void Rect(const CScriptFrame& f, double x1, double y1, double x2, double y2, bool outline = false) {
  f.Call(evf_draw_rectangle, {CValue(x1), CValue(y1), CValue(x2), CValue(y2), CValue(outline)});
}

// A white frame one pixel larger on every side, then the panel fill.
void Panel(const CScriptFrame& f, double x1, double y1, double x2, double y2) {
  Colour(f, CValue(kWhite));
  Rect(f, x1 - 1, y1 - 1, x2 + 1, y2 + 1);
  Colour(f, CValue(kPanelFill));
  Rect(f, x1, y1, x2, y2);
}

void Align(const CScriptFrame& f, int h, int v) {
  f.Call(evf_draw_set_halign, {CValue(h)});
  f.Call(evf_draw_set_valign, {CValue(v)});
}

void Text(const CScriptFrame& f, double x, double y, const CValue& text) {
  f.Call(evf_draw_text, {CValue(x), CValue(y), text});
}

// One icon per point (a fraction draws one more), `spacing` apart, centred on cx.
void Icons(const CScriptFrame& f, int sprite, double amount, double spacing, double cx, double cy) {
  const double ex = cx - spacing * 0.5 * amount;
  for (int k = 0; k < amount; ++k) {
    f.Call(evf_draw_sprite, {CValue(sprite), CValue(0), CValue(ex + k * spacing), CValue(cy - 3)});
  }
}

void Cost(const CScriptFrame& f, int32_t i, int32_t j, double cx, double cy) {
  const CValue name = f.Self(evv_cost)[i][j];
  const CValue amount = f.Self(evv_cost_amount)[i][j];
  if (Is(name, "energy")) {
    Icons(f, kEventEnergyIcon, Num(amount), Num(f.Self(evv_energy_spacing)), cx, cy);
    if (Game_CallByName(f, evc_scr_ailment_got, {CValue("inspired")}).Bool()) {
      Colour(f, CValue(kGreen));
      Text(f, cx, cy, CValue("Inspired"));
    }
  } else if (Is(name, "carhealth") || Is(name, "car_health")) {
    Icons(f, kEventCarHealthIcon, Num(amount), Num(f.Self(evv_car_health_spacing)), cx, cy);
  } else if (Is(name, "money")) {
    Colour(f, CValue(kWhite));
    Text(f, cx, cy, CValue(("$" + event_kit::Text(f.Call(evf_string, {amount}))).c_str()));
  } else if (Is(name, "gas")) {
    Colour(f, CValue(kWhite));
    Text(f, cx, cy, CValue(("Gas:" + event_kit::Text(f.Call(evf_string, {amount}))).c_str()));
  }
}

void Option(const CScriptFrame& f, int32_t i) {
  const CValue button = f.Self(evv_option_button)[i];
  const double bx = Num(event_kit::Get(f, button, "x")), by = Num(event_kit::Get(f, button, "y"));
  const double fw = Num(f.Self(evv_option_frame_w)), fh = Num(f.Self(evv_option_frame_h));
  const double x1 = bx - fw * 0.5, x2 = bx + fw * 0.5, y1 = by - fh * 0.85, y2 = by + fh * 0.15;
  Panel(f, x1, y1, x2, y2);
  f.Call(evf_draw_set_font, {CValue(kEventFontSmall)});
  Colour(f, CValue(kWhite));
  Align(f, 1, 0);
  Text(f, bx, y1 + 4, CValue("Requirements:"));
  const int32_t reqs = int32_t(Num(f.Self(evv_reqs)[i]));
  const double rs = Num(f.Self(evv_req_spacing));
  for (int32_t j = 0; j < reqs; ++j) {
    const double rx = bx - rs * 0.5 * reqs + rs * j + rs * 0.5;
    // The requirement colour routine answers the colour (no trait: COL_NO_TRAIT).
    const CValue colour = Game_CallByName(f, evc_scr_get_trait_text_color, {CValue(f.Self(evv_req_met_type)[i][j])});
    Colour(f, colour);
    Text(f, rx, y1 + Num(f.Self(evv_reqs_y)), f.Self(evv_req)[i][j]);
  }
  Colour(f, CValue(kWhite));
  Text(f, bx, y1 + 32, CValue("Cost:"));
  const int32_t costs = int32_t(Num(f.Self(evv_costs)[i]));
  const double cs = Num(f.Self(evv_cost_spacing));
  for (int32_t j = 0; j < costs; ++j) {
    const double cx = bx - cs * 0.5 * costs + cs * j + cs * 0.5;
    Cost(f, i, j, cx, y1 + Num(f.Self(evv_costs_y)));
  }
  f.Self(evv_j) = CValue(costs);
  Game_CallByName(f, evc_scr_draw_button, {button});
}

}  // namespace event_draw

QXL_EVENT(obj_event, Draw, 73) {
  using namespace event_draw;
  Game_CallByName(f, evc_scr_draw_gui_begin);
  const double x = Num(event_kit::Get(f, f.SelfValue(), "x")), y = Num(event_kit::Get(f, f.SelfValue(), "y")),
               w = Num(f.Self(evv_w)), h = Num(f.Self(evv_h));
  Panel(f, x, y, x + w, y + h);
  Colour(f, CValue(kWhite));
  Align(f, 1, 1);
  f.Call(evf_draw_set_font, {CValue(f.Self(evv_font))});
  Text(f, x + Num(f.Self(evv_title_x)), y + Num(f.Self(evv_title_y)), f.Self(evv_title));
  f.Call(evf_draw_set_font, {CValue(kEventFontSmall)});
  f.Call(evf_draw_text_ext,
         {CValue(240), CValue(y + Num(f.Self(evv_text_y))), CValue(f.Self(evv_text)), CValue(8), CValue(300)});
  const int32_t options = int32_t(Num(f.Self(evv_options)));
  for (int32_t i = 0; i < options; ++i) Option(f, i);
  f.Self(evv_i) = CValue(options);
  if (!Is(f.Self(evv_type), "road")) {
    const CValue close = f.Self(evv_close_button);
    const double px = Num(event_kit::Get(f, close, "x")), py = Num(event_kit::Get(f, close, "y"));
    const double fw = Num(f.Self(evv_close_button_frame_w)), fh = Num(f.Self(evv_close_button_frame_h));
    Panel(f, px - fw * 0.5, py - fh * 0.5, px + fw * 0.5, py + fh * 0.5);
    Game_CallByName(f, evc_scr_draw_button, {close});
  } else {
    Colour(f, CValue(kWhite));
    const double x1 = Num(f.Self(evv_road_timer_x1)), y1 = Num(f.Self(evv_road_timer_y1));
    const double x2 = Num(f.Self(evv_road_timer_x2)), y2 = Num(f.Self(evv_road_timer_y2));
    Rect(f, x1, y1, x2, y2, true);
    const double time = Num(f.Self(evv_road_timer_time));
    const double fill = Num(f.Self(evv_road_timer_w)) * (1 - (time > 0 ? Num(f.Self(evv_road_timer_t)) / time : 1));
    Rect(f, x1, y1, x1 + fill, y2);
  }
  Game_CallByName(f, evc_scr_draw_gui_end);
}
