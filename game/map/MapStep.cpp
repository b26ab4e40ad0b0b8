// The map object's per-frame spine: the Begin Step clears what lies under
// the pointer, the Step runs the open screen's phases in one fixed order
// (frame values, buttons, legends, view, hover and click, labels, closing)
// and the counters, the End Step writes the gamepad help line.
// Invariants: `show` is read afresh at each test, so a close earlier in the
// frame already hides the screen for the rest of it; gp_ignore_rb is false
// after every End Step; the debug keys act only under DEBUG_COMMANDS.
#include "game/map/MapScreenKit.h"

namespace map_step {

using namespace map_screen;

bool Shown(const CScriptFrame& f) { return Flag(Me(f, mv_show)); }

// Advances one animation counter and restarts it at exactly 0 once it reaches its length, so the
// fraction past the end is dropped: at 7.8 with a step of 0.25 and a length of 8, the sum 8.05 is
// stored as 0.
void Wrap(const CScriptFrame& f, const CVariableBinding& ii, const CVariableBinding& is, const CVariableBinding& iis) {
  const double v = MeN(f, ii) + MeN(f, is);
  f.Self(ii) = CValue(v >= MeN(f, iis) ? 0 : v);
}

// Works only while the map is shown. Alt+H goes through every destination and passes false to the
// hide script for each hidden one; D stores the result of a search two stops from the current
// destination.
void DebugKeys(const CScriptFrame& f) {
  if (!Debug() || !Shown(f)) return;
  if (KeyHeld(f, kKeyAlt) && KeyPressed(f, kKeyH)) {
    const int32_t n = Int(Me(f, mv_destinations), 0);
    for (int32_t d = 0; d < n; ++d) {
      if (Flag(MeAt(f, msv_dest_hidden, d))) Call(f, msc_scr_map_dest_hide, {CValue(d), CValue(false)});
    }
  }
  if (KeyPressed(f, kKeyD)) {
    f.Self(mv_debug_dest) = Call(f, msc_scr_map_find_dest_x_stops_from_dest, {Me(f, mv_dest_current), CValue(2)});
  }
}

// Runs one frame of the shown map. The phases share `m` and the instance's fields, so their order
// matters: the left edge must be settled before the inside test, and the view must have moved
// before culling and hovering.
void Open(const CScriptFrame& f, MapFrame& m) {
  SetButton(f, mv_calendar_button, mv_active, true);
  SetButton(f, mv_center_button, mv_active, true);
  if (ButtonFlag(f, mv_center_button, msv_hovered)) {
    Tooltip(f, {CValue(0), CValue(0), CValue("Center Map"), CValue("Center map around your current location"),
                CValue("normal"), CValue(-1)});
  }
  if (ButtonFlag(f, mv_calendar_button, msv_hovered)) {
    Tooltip(f, {CValue(0), CValue(0), CValue("Calendar"), CValue("Open calendar"), CValue("normal"), CValue(-1)});
  }
  // Held at false until the edges are known, so the legend mode phase below does not see the
  // previous frame's answer.
  f.Self(mv_inside_map) = CValue(false);
  const bool preview = IsText(Me(f, mv_mode), "quest_preview");
  m.leftEdge = MeN(f, mv_map_x);
  if (LeftPanel(f)) {
    m.leftEdge = 240;
    SetButton(f, mv_calendar_button, mv_active, false);
  }
  // Tested after the left panel so that a quest preview wins: even with the panel open, the edge
  // goes back to map_x instead of 240.
  if (preview) {
    m.leftEdge = MeN(f, mv_map_x);
    SetButton(f, mv_calendar_button, mv_active, false);
  }
  // The clicked flag is cleared as it is used, so one click opens the calendar once. With a
  // gamepad the focus also moves left, which is the side the calendar answers to.
  if (ButtonFlag(f, mv_calendar_button, mv_clicked) || (m.pad && VerbPressed(f, "special"))) {
    SetButton(f, mv_calendar_button, mv_clicked, false);
    Call(f, msc_scr_calendar_open);
    if (m.pad) SetOf(f, "obj_input_controller", msv_gamepad_screen_focus, CValue("left"));
  }
  MapScreen_LegendMode(f, m);
  const double mx = MeN(f, mv_map_x), my = MeN(f, mv_map_y), mw = MeN(f, mv_map_w), mh = MeN(f, mv_map_h);
  bool inside = m.mx >= m.leftEdge && m.mx <= mx + mw && m.my >= my && m.my <= my + mh;
  // The open calendar covers x below 240 even when leftEdge lies further left, so the pointer
  // there does not count as on the map.
  if (FlagOf(f, "obj_calendar", mv_active) && m.mx < 240) inside = false;
  f.Self(mv_inside_map) = CValue(inside);
  MapScreen_RoadLegendTab(f, m);
  MapScreen_IconLegend(f, m);
  const int32_t roads = Int(Me(f, mv_roads), 0);
  // A highlight lasts one frame: the phases below must set it again each time, and one set above
  // this line would be lost.
  for (int32_t r = 0; r < roads; ++r) f.Self(mv_road_highlight)[r] = CValue(false);
  MapScreen_CenterButton(f, m);
  // Tested after the center button, so the flag is read as that button left it. While either tween
  // runs, no drag, pan or cursor move can compete with it for the view offset.
  if (!FlagOf(f, "obj_map_3d_test", mv_tweening) && !Flag(Me(f, mv_mf_tweening))) {
    MapScreen_RoadLegendHover(f, m);
    MapScreen_ViewBlock(f, m);
  }
  MapScreen_FocusTween(f, m);
  // Placed after the drag, pan and tween so that dest_draw is worked out from the offset they
  // leave behind.
  MapScreen_Culling(f);
  MapScreen_HoverAndClick(f, m);
  MapScreen_ShortClick(f);
  MapScreen_HoverTooltip(f);
  MapScreen_SelectedRoad(f);
  MapScreen_RoadHighlight(f);
  MapScreen_Labels(f);
  if (!preview && Flag(TopBar(f, msc_scr_top_close_button_right_clicked))) Call(f, msc_scr_map_close);
  if (preview && Flag(TopBar(f, msc_scr_top_close_button_left_clicked))) Call(f, msc_scr_map_close);
}

// Runs whether or not the map is shown. The prompt must be a live instance before its choice is
// read, and a "yes" acts here only in the "leave_now" mode, where the destination is left first
// and the map closed after.
void PromptAnswer(const CScriptFrame& f) {
  const CValue prompt = Me(f, mv_prompt);
  if (!IsNumber(prompt) || Num(prompt, -4) < 0 || !f.Call(mfn_instance_exists, {prompt}).Bool()) return;
  if (!IsText(Field(prompt, msv_choice), "yes")) return;
  if (IsText(Me(f, mv_prompt_mode), "leave_now")) {
    Call(f, msc_scr_leave_dest, {CValue()});
    Call(f, msc_scr_map_close);
  }
}

// Drives path_fade_alpha from 0 to 1 over path_fade_time frames. The road drawing uses it as the
// drawn share of a fading road, not as transparency: with 20 pieces and an alpha of 0.25, only the
// first 5 are drawn. A closed map pauses the fade.
void Fade(const CScriptFrame& f) {
  if (!Shown(f) || !Flag(Me(f, mv_path_fade))) return;
  // The counter waits while a focus tween moves the view, so the road does not grow until the view
  // has arrived.
  if (!Flag(Me(f, mv_mf_tweening))) f.Self(mv_path_fade_t) = CValue(MeN(f, mv_path_fade_t) + 1);
  const double time = MeN(f, mv_path_fade_time), t = MeN(f, mv_path_fade_t);
  f.Self(mv_path_fade_alpha) = CValue(Ease(f, t, 0, 1, time));
  // Emptying fade_paths along with the flag means that a later fade starts with no roads left over
  // from this one.
  if (t >= time) {
    f.Self(mv_path_fade_alpha) = CValue(1);
    f.Self(mv_path_fade_t) = CValue(0);
    f.Self(mv_path_fade) = CValue(false);
    f.Self(mv_fade_paths) = CValue(0);
  }
}

}  // namespace map_step

// Forgets last frame's hover before the Step looks for a new one. dest_hovered is cleared before
// the icon script runs, so the script already finds no hovered destination; the old index survives
// in the local copy.
QXL_EVENT(obj_map, Step, 1) {
  using namespace map_step;
  const CValue hovered = Me(f, mv_dest_hovered);
  if (IsNumber(hovered) && Num(hovered) >= 0) {
    f.Self(mv_dest_hovered) = CValue(-1);
    f.Call(qxl_Script_scr_map_dest_update_icon_string, {hovered});
  }
  f.Self(mv_current_bonus_show) = CValue(-1);
  f.Self(mv_path_hovered) = CValue(-1);
}

QXL_EVENT(obj_map, Step, 0) {
  using namespace map_step;
  // 1. The frame values.
  MapFrame m;
  m.mx = GuiX() + MeN(f, mv_map_x_adj);
  m.my = GuiY() + MeN(f, mv_map_y_adj);
  // In the status mode `pad` is false even with a gamepad in use, which turns off every gamepad
  // branch that tests it in this Step.
  m.pad = UsingGamepad(f) && !FlagOf(f, "obj_stats_controller", msv_gp_status_mode);
  m.padFocusRight = IsText(Read(f, "obj_input_controller", msv_gamepad_screen_focus), "right");
  // 2. The calendar has the gamepad when it is open and the focus is left.
  f.Self(mv_gp_calendar_focus) = CValue(FlagOf(f, "obj_calendar", mv_active) && !m.padFocusRight);
  // 3-4.
  Wrap(f, mv_dest_selectable_ii, mv_dest_selectable_is, mv_dest_selectable_iis);
  DebugKeys(f);
  // 5-6. The open screen, or the closed screen's resets.
  if (Shown(f)) {
    Open(f, m);
  } else {
    SetButton(f, mv_center_button, mv_active, false);
    f.Self(mv_legend_title) = Me(f, mv_legend_default_title);
    SetButton(f, mv_legend_button, mv_active, false);
    SetButton(f, mv_legend_button, mv_clicked, false);
  }
  // 7. The pen marker stops at its last frame.
  if (MeN(f, mv_pen_marker_ii) < MeN(f, mv_pen_marker_iis) - 1) {
    f.Self(mv_pen_marker_ii) = CValue(MeN(f, mv_pen_marker_ii) + MeN(f, mv_pen_marker_is));
  }
  // 8-10.
  PromptAnswer(f);
  Wrap(f, mv_path_bg_sprite_hovered_ii, mv_path_bg_sprite_hovered_is, mv_path_bg_sprite_hovered_iis);
  f.Self(mv_dest_pulse_t) = CValue(MeN(f, mv_dest_pulse_t) + 1);
  // Each time the counter runs out, the sign of dest_pulse_ii flips, so a full pulse takes twice
  // dest_pulse_time: with a time of 30, a value of 1 is -1 for the next 30 frames, then 1 again.
  if (MeN(f, mv_dest_pulse_t) >= MeN(f, mv_dest_pulse_time)) {
    f.Self(mv_dest_pulse_t) = CValue(0);
    f.Self(mv_dest_pulse_ii) = CValue(-MeN(f, mv_dest_pulse_ii));
  }
  Fade(f);
}

namespace map_step {

const char* const kCursorText =
    "[spr_gp_icon_ls,0]: Move cursor. [spr_gp_icon_rs,0]: Move view. [spr_gp_icon_lb,0]/[spr_gp_icon_rb,0]: Legend.";
const char* const kSelectText = "[spr_gp_icon_face1,0]: Select destination.";
const char* const kLegendText =
    "[spr_gp_icon_face1,0]: Toggle icon. [spr_gp_icon_face2,0]/[spr_gp_icon_lb,0]/[spr_gp_icon_rb,0]: Exit legend.";

void HelpLine(const CScriptFrame& f, const char* text) {
  SetOf(f, "obj_input_controller", msv_draw_gp_legend, CValue(true));
  SetOf(f, "obj_input_controller", msv_gp_legend_string, CValue(text));
}

}  // namespace map_step

// Chooses the help line after the Step has settled hover, mode and focus. Outside the "choose"
// mode nothing is written.
QXL_EVENT(obj_map, Step, 2) {
  using namespace map_step;
  const bool pad = UsingGamepad(f);
  const bool focusRight = IsText(Read(f, "obj_input_controller", msv_gamepad_screen_focus), "right");
  // Reset ahead of the early returns, so it happens even when the map is closed or no gamepad is
  // in use.
  f.Self(mv_gp_ignore_rb) = CValue(false);
  if (!Shown(f) || !pad) return;
  // Worked out again instead of reading gp_calendar_focus, which was set before the Step could
  // open the calendar and move the focus.
  const bool calendarHasPad = FlagOf(f, "obj_calendar", mv_active) && !focusRight;
  if (!IsText(Me(f, mv_mode), "choose")) return;
  const CValue gp = Me(f, mv_gp_mode);
  if (IsText(gp, "normal") && !calendarHasPad) {
    const int32_t h = Int(Me(f, mv_dest_hovered));
    HelpLine(f, h != -1 && Flag(MeAt(f, mv_dest_available, h)) ? kSelectText : kCursorText);
  }
  if (IsText(gp, "legend")) HelpLine(f, kLegendText);
}
