// Starting a road event while driving: the menus over the road close, the
// controller waits for the enemy that is coming while a banner with its name
// crosses the screen, and the alert sounds; and the threat mix of a road
// type and level as about ten resource letters.
// Invariant: the wait lasts exactly as long as the banner's crossing; an
// explicit enemy never touches the road-event deck.
#include <cmath>
#include <string>

#include "game/road/RoadScriptKit.h"

namespace road_event_start {

using namespace road_scripts;

// The banner's warning-sprite width, 0 before its Create has set it.
double WarningWidth(const CScriptFrame& f, const CValue& banner) {
  if (!f.Call(rsfn_variable_instance_exists, {banner, CValue("ws_w")}).Bool()) return 0;
  return Num(f.Of(banner, rs_ws_w).Get());
}

}  // namespace road_event_start

QXL_SCRIPT(scr_road_controller_start_road_event) {
  using namespace road_event_start;
  const CValue chosen = f.Arg(0).IsUndefined() ? CValue(-1) : f.Arg(0);
  Call(f, rscall_scr_close_car_menu);
  if (Exists(f, "obj_hh_menu")) {
    f.Call(rsfn_instance_destroy, {Obj(f, "obj_hh_menu")});
    Call(f, rscall_scr_top_close_button_right_deactivate);
  }
  QXL_WITH(rc, f, Obj(f, "obj_road_controller")) {
    rc.Self(rs_road_mode) = CValue("road_event_wait");
    rc.Self(rs_road_event_delay_t) = CValue(0);
    const CValue id = Num(chosen, -1) == -1 ? Call(f, rscall_scr_road_event_deck_draw) : chosen;
    rc.Self(rs_upcoming_road_event_id) = id;
    const CValue banner = Make(f, "obj_gui_sprite_scrolling");
    if (Num(banner, -1) < 0) continue;
    const CValue names = Field(f, "obj_road_event_list", rs_enemy_name);
    const int32_t i = int32_t(Num(id, -1));
    const CValue name = (i >= 0 && i < names.Length()) ? names[i] : CValue("");
    f.Of(banner, rs_text) = f.Call(rsfn_string_upper, {name});
    const CValue font = Asset(f, "fnt_road_event_banner");
    if (Num(font, -1) >= 0) f.Call(rsfn_draw_set_font, {font});
    const double width = Num(f.Call(rsfn_string_width, {f.Of(banner, rs_text).Get()}));
    f.Of(banner, rs_w) = CValue(width);
    const double wait = Num(rc.Self(rs_road_event_delay_time_base).Get(), 60) + width * 0.5;
    rc.Self(rs_road_event_delay_time) = CValue(wait);
    f.Of(banner, rs_tween_time) = CValue(wait);
    f.Of(banner, rs_goal_x) = CValue(-width - WarningWidth(f, banner));
    Call(f, rscall_scr_sfx_play, {Asset(f, "snd_road_event_alert")});
  }
}

QXL_SCRIPT(scr_road_type_get_threat_string) {
  using namespace road_event_start;
  const char* list = "obj_road_event_list";
  std::string s;
  const int32_t n = int32_t(ReadNum(f, list, rs_enemies));
  for (int32_t i = 0; i < n; ++i) {
    if (Same(ReadAt(f, list, rs_enemy_rt, i), f.Arg(0)) && Same(ReadAt(f, list, rs_enemy_level, i), f.Arg(1))) {
      s += Game_TextOf(ReadAt(f, list, rs_enemy_pattern, i));
    }
  }
  double e = 0, g = 0, m = 0, d = 0;
  for (char c : s) {
    if (c == 'E' || c == 'e') ++e;
    if (c == 'G' || c == 'g') ++g;
    if (c == 'M' || c == 'm') ++m;
    if (c == 'D' || c == 'd') ++d;
  }
  const double total = e + g + m + d;
  std::string out;
  if (total > 0) {
    auto add = [&](double count, char letter) {
      out.append(size_t(Num(f.Call(rfn_round, {CValue(count / total * 10)}))), letter);
    };
    add(e, 'e');
    add(g, 'g');
    add(m, 'm');
    add(d, 'd');
  }
  f.Return(CValue(out.c_str()));
}

RS_BIND_SCRIPT(scr_road_controller_start_road_event)
RS_BIND_SCRIPT(scr_road_type_get_threat_string)
