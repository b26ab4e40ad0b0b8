// The encounter's legend pop-up: five rows, one for each marker that can
// stand over a threat. It opens at once, closes at once: on a click outside
// its box, on accept or cancel from a gamepad, or when the encounter is gone.
// Invariants: the box's edges count as inside and the image's lowest 31 px
// as outside; the window changes nothing while it is open; closing pauses
// the encounter's info button, so the closing click cannot reopen it.
#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventStepNames.h"

namespace threat_status_window {

using namespace re_kit;

struct Row {
  const char* title;
  const char* sprite;
  const char* desc;
};
const Row kRows[] = {
    {"ATTACK", "spr_re_attack_marker", "Deals 1 damage on road phase."},
    {"DEBUFF", "spr_re_legend_debuff", "Gives a random negative status on road phase."},
    {"DANGER", "spr_re_marker_danger", "Deals 2 damage on road phase."},
    {"SHIELD", "spr_re_marker_shield", "Threat is protected from one hit. Deals 1 damage."},
    {"NOTE", "spr_re_marker_bomb", "When this is destroyed, also destroy adjacent threat."},
};

double Measure(const CScriptFrame& f, const CFunctionBinding& fn, const CValue& sprite) {
  const bool there = ((IsNumber(sprite) && sprite.Real() >= 0) || sprite.Kind() == VALUE_REF) &&
                     f.Call(refn_sprite_exists, {sprite}).Bool();
  return there ? Number(f.Call(fn, {sprite})) : 0;
}
double Num(const CScriptFrame& f, const CVariableBinding& name) { return Number(f.Self(name)); }
// A data file without the window's fonts keeps the current one.
void Font(const CScriptFrame& f, const char* name) {
  const CValue font = Obj(f, name);
  if (!(IsNumber(font) && font.Real() < 0)) f.Call(rqfn_draw_set_font, {font});
}

}  // namespace threat_status_window

QXL_EVENT(obj_threat_status_window, Create, 0) {
  using namespace threat_status_window;
  f.Call(refn_variable_instance_set, {Designate(f.self), CValue("depth"), CValue(-998)});
  f.Self(rq_status_text_col) = CValue(3963118);
  const CValue bg = Obj(f, "spr_re_status_window");
  f.Self(rq_bg_sprite) = bg;
  f.Self(rq_bg_w) = CValue(Measure(f, refn_sprite_get_width, bg));
  f.Self(rq_bg_h) = CValue(Measure(f, refn_sprite_get_height, bg) - 31);
  f.Self(rq_bg_x) = CValue(240 - Num(f, rq_bg_w) * 0.5);
  f.Self(rq_bg_y) = CValue(60);
  f.Self(rq_status_x) = CValue(8);
  f.Self(rq_status_text_x) = CValue(Num(f, rq_status_x) + 16);
  f.Self(rq_status_y_start) = CValue(6);
  f.Self(rq_status_y_inc) = CValue(18);
  for (int32_t i = 0; i < 5; ++i) {
    f.Self(rq_status)[i] = CValue(kRows[i].title);
    f.Self(rq_status_sprite)[i] = Obj(f, kRows[i].sprite);
    f.Self(rq_status_desc)[i] = CValue(kRows[i].desc);
  }
  f.Self(rq_statuses) = CValue(5);
}

QXL_EVENT(obj_threat_status_window, Step, 0) {
  using namespace threat_status_window;
  const double mx = Number(Global(re_MX)), my = Number(Global(re_MY));
  const double x = Num(f, rq_bg_x), y = Num(f, rq_bg_y);
  const bool inside = x <= mx && mx <= x + Num(f, rq_bg_w) && y <= my && my <= y + Num(f, rq_bg_h);
  bool close = Holds(f, rqcall_scr_input_lclick_pressed) && !inside;
  if (Holds(f, rqcall_input_player_using_gamepad)) {
    close = close || Holds(f, rqcall_input_check_pressed, {CValue("accept")}) ||
            Holds(f, rqcall_input_check_pressed, {CValue("cancel")});
  }
  if (close || !Exists(f, "obj_road_event")) f.Call(refn_instance_destroy);
}

QXL_EVENT(obj_threat_status_window, Draw, 73) {
  using namespace threat_status_window;
  if (!Exists(f, "obj_world_drawer")) return;  // no interface surface to draw into
  Call(f, rqcall_scr_draw_gui_begin);
  const double x = Num(f, rq_bg_x), y = Num(f, rq_bg_y);
  f.Call(rqfn_draw_sprite, {f.Self(rq_bg_sprite), CValue(0), CValue(x), CValue(y)});
  Font(f, "fnt_re_window_title");
  f.Call(refn_draw_set_halign, {CValue(1)});
  f.Call(refn_draw_set_valign, {CValue(0)});
  f.Call(refn_draw_set_colour, {f.Self(rq_status_text_col)});
  Call(f, rqcall_scr_draw_text_outline,
       {CValue(x + Num(f, rq_bg_w) * 0.5), CValue(y - 2), CValue("THREAT WARNINGS"), f.Self(rq_status_text_col),
        Global(rq_MENU_COL)});
  Font(f, "fnt_re_window_body");
  f.Call(refn_draw_set_halign, {CValue(0)});
  f.Call(refn_draw_set_colour, {Global(rq_TEXT_COL)});
  for (double i = 0; i < Num(f, rq_statuses); ++i) {
    const double rx = x + Num(f, rq_status_x), ry = y + Num(f, rq_status_y_start) + Num(f, rq_status_y_inc) * i;
    f.Call(rqfn_draw_sprite, {At(f.Self(rq_status_sprite), i), CValue(0), CValue(rx), CValue(ry)});
    const double tx = x + Num(f, rq_status_text_x), ty = ry + 3;
    f.Call(refn_draw_text, {CValue(tx), CValue(ty), At(f.Self(rq_status), i)});
    f.Call(refn_draw_text, {CValue(tx + 12), CValue(ty + 8), At(f.Self(rq_status_desc), i)});
  }
  Call(f, rqcall_scr_draw_gui_end);
}

QXL_EVENT(obj_threat_status_window, Destroy, 0) {
  using namespace threat_status_window;
  if (Exists(f, "obj_road_event")) f.Of(Obj(f, "obj_road_event"), rq_info_button_paused) = CValue(true);
}
