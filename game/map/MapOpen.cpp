// Opening the map screen over whatever the player is doing, the focus tween
// that glides the view to a map point, and the small extra-location store.
// Invariants: an opening while the map or its folding sheet still shows
// changes nothing; every opening leaves from_exit_sign and
// opened_from_calendar false and gp_mode "normal"; the focus goal is the
// view offset that puts the point at the window's centre, a quarter window
// right with a left panel open, a quarter left in "quest_preview".
#include "game/map/MapScreenKit.h"

QXL_SCRIPT(map_open_close_explore_as_menu) { map_kit::Call(f, msc_scr_close_explore); }
QXL_DECLARE_SCRIPT(map_focus_tween_as_map);

namespace map_open {

using namespace map_screen;

bool Active(const CScriptFrame& f, const char* object) { return FlagOf(f, object, mv_active); }

// The screens that would lie over the map.
void CloseOthers(const CScriptFrame& f) {
  if (Active(f, "obj_inventory")) Call(f, msc_scr_inventory_close);
  if (Active(f, "obj_journal")) {
    Call(f, msc_scr_journal_close);
    TopBar(f, msc_scr_top_close_button_left_deactivate);
  }
  if (Active(f, "obj_music_menu")) Call(f, msc_scr_music_menu_close);
  road_kit::DestroyAll(f, "obj_gas_interface");
  road_kit::DestroyAll(f, "obj_hostel_ui");
  if (Active(f, "obj_explore_menu")) {
    QXL_WITH(w, f, Obj(f, "obj_explore_menu")) { w.Call(qxl_Script_map_open_close_explore_as_menu); }
  }
}

void FocusOn(const CScriptFrame& f, const CValue& map, int32_t d) {
  const CValue x = Elem(Field(map, mv_dest_x), d), y = Elem(Field(map, mv_dest_y), d);
  QXL_WITH(w, f, map) { w.Call(qxl_Script_scr_map_start_focus_tween, {x, y}); }
}

}  // namespace map_open

QXL_SCRIPT(scr_map_open) {
  using namespace map_open;
  // The map object is placed before the title screen; without it there is
  // nothing to open.
  if (!Exists(f, "obj_map")) return;
  const CValue map = Obj(f, "obj_map");
  if (Flag(Field(map, mv_show)) || FlagOf(f, "obj_map_3d_test", mv_show)) return;
  CloseOthers(f);
  const CValue mode = f.argc > 0 ? f.Arg(0) : CValue();
  f.Of(map, mv_gp_ignore_rb) = CValue(true);
  f.Of(map, mv_mode) = mode;
  f.Of(map, mv_show) = CValue(true);
  f.Of(map, mv_from_exit_sign) = CValue(false);
  f.Of(map, mv_gp_mode) = CValue("normal");
  Call(f, msc_scr_map_3d_fold, {CValue("open")});
  const bool preview = IsText(mode, "quest_preview");
  if (!preview) TopBar(f, msc_scr_top_close_button_right_activate, {CValue("map")});
  if (!Flag(Field(map, mv_opened_from_calendar))) {
    Call(f, msc_scr_calendar_close);
    TopBar(f, msc_scr_top_close_button_left_deactivate);
  }
  if (IsText(mode, "show_new_dest")) FocusOn(f, map, Int(Field(map, mv_show_dest), 0));
  f.Call(qxl_Script_scr_map_set_connected_dests);
  const CValue now = Field(map, mv_mode);
  if (!IsText(now, "quest_preview") && !IsText(now, "show_new_dest")) {
    FocusOn(f, map, Int(Field(map, mv_dest_current), 0));
  }
  Call(f, mcall_scr_sfx_play, {Asset(f, "sfx_map_open"), CValue(), CValue()});
  QXL_WITH(w, f, map) { w.Call(qxl_Script_scr_map_set_road_bonuses); }
  f.Of(map, mv_opened_from_calendar) = CValue(false);
}
GAME_BIND_SCRIPT(scr_map_open);

QXL_SCRIPT(scr_map_start_focus_tween) {
  using namespace map_open;
  QXL_WITH(w, f, Obj(f, "obj_map")) { w.Call(qxl_Script_map_focus_tween_as_map, {f.Arg(0), f.Arg(1)}); }
  SetOf(f, "obj_road_controller", msv_dest_mode, CValue("map"));
}
GAME_BIND_SCRIPT(scr_map_start_focus_tween);

QXL_SCRIPT(map_focus_tween_as_map) {
  using namespace map_open;
  const double x = Num(f.Arg(0)), y = Num(f.Arg(1));
  f.Self(mv_mf_tween_t) = CValue(0);
  f.Self(mv_mf_tweening) = CValue(true);
  f.Self(mv_mf_tween_start_x) = Me(f, mv_grid_pos_x);
  f.Self(mv_mf_tween_start_y) = Me(f, mv_grid_pos_y);
  const double mw = MeN(f, mv_map_w), mh = MeN(f, mv_map_h);
  double gx = mw * 0.5 - x;
  if (!IsText(Me(f, mv_mode), "quest_preview")) {
    if (LeftPanel(f)) gx += mw * 0.25;
  } else {
    gx -= mw * 0.25;
  }
  f.Self(mv_mf_tween_goal_x) = CValue(gx);
  f.Self(mv_mf_tween_goal_y) = CValue(mh * 0.5 - y);
}

QXL_SCRIPT(scr_map_store_exrra_location) {
  const int32_t n = map_kit::Int(f.Self(msv_extra_dests).Get(), 0);
  f.Self(msv_extra_dest_x)[n] = f.argc > 0 ? f.Arg(0) : CValue();
  f.Self(msv_extra_dest_y)[n] = f.argc > 1 ? f.Arg(1) : CValue();
  f.Self(msv_extra_dest_double)[n] = f.argc > 2 ? f.Arg(2) : CValue();
  f.Self(msv_extra_dests) = CValue(n + 1);
}
GAME_BIND_SCRIPT(scr_map_store_exrra_location);
