// Pointing at destinations on the open map and choosing the next road: the
// hover (mouse marker and label boxes, or the gamepad cursor's snap), the
// click that turns an available destination into the chosen road, the short
// click on empty map, the hovered destination's tooltip, what runs while a
// road is chosen, and the road highlight of the hovered and the current
// destination.
// Invariants: the mouse never hovers a hidden destination; of several
// matches the last in index order wins; an outgoing road beats an incoming
// one; scr_map_select_road runs only for a road that still exists.
#include "game/map/MapScreenKit.h"

// Turns the pointer's position over the map into a hovered destination, and a click on that
// destination into a selected path. The hover phase rewrites dest_hovered on each run, and the
// short click, tooltip and highlight phases read it from the map, so they depend on the hover
// phase having run first. A successful click leaves dest_selected, path_selected and reverse_mode
// on the map, where the selected-road phase picks them up. The phases index the map's own arrays
// and must run with the map as self; only the legend update switches to the map by itself.
QXL_SCRIPT(map_set_prev_as_controller) { map_kit::Call(f, msc_scr_destination_set_prev); }
QXL_DECLARE_SCRIPT(map_update_legend_as_map);

namespace map_pointing {

using namespace map_screen;

// -1 is the "none" value of dest_hovered, path_selected and dest_current; an undefined value does
// not count as -1.
bool IsMinusOne(const CValue& v) { return IsNumber(v) && Num(v) == -1; }

// The inside_map test applies to the mouse alone; a gamepad frame passes without it. Both need the
// road controller in "destination" mode and no prompt in the way.
bool CanPoint(const CScriptFrame& f, const MapFrame& m) {
  return (Flag(Me(f, mv_inside_map)) || m.pad) && IsText(Read(f, "obj_road_controller", mv_mode), "destination") &&
         !Ask(f, msc_scr_check_prompt_block) && !PromptOpen(f);
}

// The label box of destination i with its 4-pixel margin: [l, r) x [t, b).
bool OnLabel(const CScriptFrame& f, const MapFrame& m, int32_t i, double tx, double ty) {
  const CValue text = MeAt(f, mv_dest_map_text, i);
  if (text.Text() == nullptr) return false;
  const CValue e = Element(f, text);
  if (e.Obj() == nullptr) return false;
  // The text element reports its edges for a given anchor, so the box follows the label as the
  // view scrolls. With edges 100 and 200 the pointer hits from 96 up to just below 204.
  auto edge = [&](const CVariableBinding& method, double at) {
    return Num(Game_CallMember(f, e, method, {CValue(at)}));
  };
  return InBox(m.mx, m.my, edge(msv_get_left, tx) - 4, edge(msv_get_top, ty) - 4, edge(msv_get_right, tx) + 4,
               edge(msv_get_bottom, ty) + 4);
}

void Hover(const CScriptFrame& f, MapFrame& m) {
  // Map origin plus view offset: with map_x 10, grid_pos_x -200 and dest_x 500 the marker stands
  // at 310.
  const double gx = MeN(f, mv_map_x) + MeN(f, mv_grid_pos_x), gy = MeN(f, mv_map_y) + MeN(f, mv_grid_pos_y);
  const double hw = MeN(f, mv_dest_sprite_w) * 0.5, hh = MeN(f, mv_dest_sprite_h) * 0.5;
  const double textY = MeN(f, mv_dest_text_y), extraY = MeN(f, mv_dest_text_extra_y);
  const double snap = MeN(f, mv_gp_cursor_dest_snap_dist);
  const int32_t current = Int(Me(f, mv_dest_current)), n = Int(Me(f, mv_destinations), 0);
  for (int32_t i = 0; i < n; ++i) {
    const double sx = gx + Num(MeAt(f, mv_dest_x, i)), sy = gy + Num(MeAt(f, mv_dest_y, i));
    double ty = sy - textY;
    const CValue icons = MeAt(f, mv_dest_icon_string, i);
    // The label sits higher when it has an icon string or marks the current destination. With sy
    // 100, text offset 20 and extra 10, it is tested at 80, or at 70 when raised.
    if (!(icons.Text() != nullptr && icons.Text()[0] == '\0') || i == current) ty -= extraY;
    if (m.pad) {
      // Read again for each destination, because a snap moves the cursor and later destinations
      // are measured from its new place.
      const double cx = MeN(f, mv_gp_cursor_x), cy = MeN(f, mv_gp_cursor_y);
      // While the stick moves the cursor there is no snap and no hover, so the player can pull
      // away from a marker.
      if (std::hypot(cx - sx, cy - sy) <= snap && !m.cursorMoved) {
        f.Self(mv_gp_cursor_x) = CValue(sx);
        f.Self(mv_gp_cursor_y) = CValue(sy);
        f.Self(mv_dest_hovered) = CValue(i);
        f.Call(qxl_Script_scr_map_dest_update_icon_string, {CValue(i)});
      }
    } else if (!Flag(MeAt(f, msv_dest_hidden, i))) {
      // Both ends are inclusive here, unlike the label box.
      const bool marker = m.mx >= sx - hw && m.mx <= sx + hw && m.my >= sy - hh && m.my <= sy + hh;
      if (marker || OnLabel(f, m, i, sx, ty)) {
        f.Self(mv_dest_hovered) = CValue(i);
        f.Call(qxl_Script_scr_map_dest_update_icon_string, {CValue(i)});
      }
    }
  }
  f.Self(mv_i) = CValue(n);
}

// Takes road end `e` of the current destination's list as the choice.
void Take(const CScriptFrame& f, const CValue& path, int32_t hovered, bool reverse) {
  // The choice is stored before the road is looked up, so these fields change even when the road
  // does not exist and scr_map_select_road is skipped.
  f.Self(mv_dest_selected) = CValue(hovered);
  f.Self(mv_path_selected) = path;
  f.Self(mv_reverse_mode) = CValue(reverse);
  const int32_t r = Int(Call(f, mcall_scr_map_path_get_road, {path}));
  if (Flag(MeAt(f, mv_road_exists, r))) f.Call(qxl_Script_scr_map_select_road, {path});
}

void Click(const CScriptFrame& f, const MapFrame& m) {
  const int32_t hovered = Int(Me(f, mv_dest_hovered));
  // The debug hide toggle needs neither a click nor "choose" mode, so it comes before that test.
  if (Debug() && KeyPressed(f, kKeyH)) {
    Call(f, msc_scr_map_dest_hide, {CValue(hovered), CValue(!Flag(MeAt(f, msv_dest_hidden, hovered)))});
  }
  if (!(ClickPressed(f) || (m.pad && VerbPressed(f, "accept"))) || !IsText(Me(f, mv_mode), "choose")) return;
  const int32_t at = Int(Me(f, mv_dest_current));
  const bool available = Flag(MeAt(f, mv_dest_available, hovered));
  bool chosen = false;
  const int32_t out = Int(MeAt(f, mv_dest_paths, at), 0);
  // There is no early exit: with several roads to the same goal, Take runs for each and the last
  // one stays selected.
  for (int32_t j = 0; j < out; ++j) {
    if (Int(Elem(MeAt(f, mv_dest_path_goal, at), j)) != hovered) continue;
    // The mouse frame changes for a connected destination even when it is unavailable and nothing
    // gets chosen.
    SetMouseFrame(f, 1);
    if (available) {
      Take(f, Elem(MeAt(f, mv_dest_path, at), j), hovered, false);
      chosen = true;
    }
  }
  f.Self(mv_j) = CValue(out);
  if (chosen) {
    // Made once, after the loop, so the runners are requested for the final selection only; the
    // flag tells the direction, true for a reversed road.
    f.Call(qxl_Script_scr_map_make_path_runners, {CValue(false), CValue()});
  } else {
    const int32_t in = Int(MeAt(f, mv_dest_paths_back, at), 0);
    for (int32_t k = 0; k < in; ++k) {
      if (Int(Elem(MeAt(f, mv_dest_path_back_goal, at), k)) != hovered || !available) continue;
      Take(f, Elem(MeAt(f, mv_dest_path_back, at), k), hovered, true);
      chosen = true;
    }
    f.Self(msv_k) = CValue(in);
    if (chosen) f.Call(qxl_Script_scr_map_make_path_runners, {CValue(true), CValue()});
  }
  if (!chosen) return;
  f.Call(qxl_Script_scr_map_update_legend,
         {Me(f, mv_dest_selected), Call(f, mcall_scr_map_path_get_road, {Me(f, mv_path_selected)})});
  // The map keeps the prompt's handle and the "leave_now" mode, which together identify the
  // question being asked.
  if (Flag(Me(f, mv_from_exit_sign))) {
    f.Self(mv_prompt) = Call(f, msc_scr_create_prompt,
                             {CValue("Leave now"), CValue("Do you want to leave immediately?"), f.SelfValue()});
    f.Self(mv_prompt_mode) = CValue("leave_now");
  }
}

// Only sets flags and clears none, so calls for two destinations add up.
void Highlight(const CScriptFrame& f, int32_t d) {
  const int32_t out = Int(MeAt(f, mv_dest_paths, d), 0), in = Int(MeAt(f, mv_dest_paths_back, d), 0);
  const CValue outIds = MeAt(f, msv_dest_path_road_id, d), inIds = MeAt(f, msv_dest_path_back_road_id, d);
  for (int32_t i = 0; i < out; ++i) f.Self(mv_road_highlight)[Int(Elem(outIds, i), 0)] = CValue(true);
  for (int32_t i = 0; i < in; ++i) f.Self(mv_road_highlight)[Int(Elem(inIds, i), 0)] = CValue(true);
}

}  // namespace map_pointing

void MapScreen_HoverAndClick(const CScriptFrame& f, map_screen::MapFrame& m) {
  using namespace map_pointing;
  // Cleared before the pointing test, so a blocked frame leaves no stale hover for the other
  // phases.
  f.Self(mv_dest_hovered) = CValue(-1);
  if (!CanPoint(f, m)) return;
  Hover(f, m);
  // Click uses the hovered index directly on the arrays, so -1 must not reach it.
  if (!IsMinusOne(Me(f, mv_dest_hovered))) Click(f, m);
}

void MapScreen_ShortClick(const CScriptFrame& f) {
  using namespace map_pointing;
  if (Flag(Me(f, mv_mf_tweening)) || !IsMinusOne(Me(f, mv_dest_hovered))) return;
  // Counts the frames the button is held. With rl_cancel_time 10, a release at count 10 still
  // clears the destination and one at 11 does not, which separates a click from a drag.
  if (Ask(f, msc_scr_input_lclick)) f.Self(mv_rl_cancel_t) = CValue(MeN(f, mv_rl_cancel_t) + 1);
  if (Ask(f, msc_scr_input_lclick_released)) {
    if (MeN(f, mv_rl_cancel_t) <= MeN(f, mv_rl_cancel_time)) f.Call(qxl_Script_scr_map_rl_set_dest, {CValue(-1)});
    f.Self(mv_rl_cancel_t) = CValue(0);
  }
}

void MapScreen_HoverTooltip(const CScriptFrame& f) {
  using namespace map_pointing;
  const CValue h = Me(f, mv_dest_hovered);
  const int32_t d = Int(h);
  // The -1 test must stay first: it keeps the array reads after it from using index -1.
  if (IsMinusOne(h) || IsText(Me(f, mv_gp_mode), "legend") || !Flag(MeAt(f, mv_dest_exists, d)) ||
      Flag(MeAt(f, msv_dest_hidden, d))) {
    return;
  }
  const CValue title = MeAt(f, mv_dest_name, d);
  CValue text = f.Call(qxl_Script_scr_map_dest_get_icon_string, {h, CValue(), CValue(), CValue()});
  // The first special destination shows a fixed line in place of its icon string.
  if (h == MeAt(f, mv_special_dest, 0)) text = CValue("Festival starts on June 28th");
  Tooltip(f, {CValue(GuiX()), CValue(GuiY()), title, text, CValue("none")});
}

void MapScreen_SelectedRoad(const CScriptFrame& f) {
  using namespace map_pointing;
  const CValue path = Me(f, mv_path_selected);
  if (IsMinusOne(path)) {
    SetButton(f, mv_legend_button, mv_active, false);
    return;
  }
  const CValue road = Call(f, mcall_scr_map_path_get_road, {path});
  Call(f, msc_scr_gas_meter_hl_on, {Call(f, mcall_scr_road_calc_gas_cost, {road, CValue()})});
  if (KeyPressed(f, kKeySpace) && Debug()) {
    const int32_t r = Int(road);
    // For a road from 3 to 7, a normal trip ends at 7 and a reversed one at 3.
    const CValue goal = MeAt(f, Flag(Me(f, mv_reverse_mode)) ? mv_road_dest_start : mv_road_dest_goal, r);
    f.Self(mv_dest_current) = goal;
    f.Call(qxl_Script_scr_map_set_connected_dests);
    f.Call(qxl_Script_scr_map_save_pen_marker_sprite);
    QXL_WITH(w, f, Obj(f, "obj_road_controller")) { w.Call(qxl_Script_map_set_prev_as_controller); }
    Call(f, msc_scr_move_to_dest, {goal});
  }
  // Runs on every frame with a selected path, so the legend button's click does not outlast the
  // frame.
  SetButton(f, mv_legend_button, mv_clicked, false);
}

void MapScreen_RoadHighlight(const CScriptFrame& f) {
  using namespace map_pointing;
  const CValue h = Me(f, mv_dest_hovered), current = Me(f, mv_dest_current);
  if (!IsMinusOne(h)) Highlight(f, Int(h));
  if (!IsMinusOne(current)) Highlight(f, Int(current));
}

QXL_SCRIPT(scr_map_update_legend) {
  using namespace map_pointing;
  // Runs the update as the map, so callers may have another self.
  QXL_WITH(w, f, Obj(f, "obj_map")) { w.Call(qxl_Script_map_update_legend_as_map, {f.Arg(0), f.Arg(1)}); }
}
GAME_BIND_SCRIPT(scr_map_update_legend);

QXL_SCRIPT(map_update_legend_as_map) {
  using namespace map_pointing;
  const CValue dest = f.Arg(0), road = f.Arg(1);
  f.Self(mv_legend_title) = CValue((Str(f, MeAt(f, msv_road_name, Int(road))) + " to:").c_str());
  // Without a destination the title still changes, but the previous arrival estimate stays.
  if (!IsMinusOne(dest)) f.Self(mv_legend_est_time) = Call(f, msc_scr_road_calc_est_time_of_arrival, {road});
}
