// Moving the map's view: the center button, the mouse drag (one to one, in
// interface pointer space), the right-stick pan, the left-stick cursor, the
// focus tween's advance, and which destinations lie in view.
// Invariants: the view offset is bounded by the clamp after every move; no
// drag or pan runs under a prompt, a top button, a fold or a focus tween;
// a hidden or removed destination is never in dest_draw; the gamepad cursor
// stays `gp_cursor_border` inside the map window.
#include <algorithm>

#include "game/map/MapScreenKit.h"

namespace map_view {

using namespace map_screen;

void Clamp(const CScriptFrame& f) { Call(f, mcall_scr_map_clamp_grid_pos); }
// Does not bound the result: a caller that moves the view or the cursor must clamp afterwards.
void Add(const CScriptFrame& f, const CVariableBinding& b, double by) { f.Self(b) = CValue(MeN(f, b) + by); }

// A press records the pointer and the view offset, and each held frame sets the offset to that
// start plus the whole pointer distance. Nothing accumulates, so rounding or clamping in one frame
// does not carry into the next. Pressed at x 400 with an offset of -100, a pointer at 430 gives
// -70.
void Drag(const CScriptFrame& f, const MapFrame& m) {
  // Returning here leaves `dragging` and the origins untouched, so a drag held while the pointer
  // leaves the map resumes from the same origin when it comes back.
  if (!(Flag(Me(f, mv_inside_map)) || m.pad) || Flag(TopBar(f, msc_scr_check_top_close_button_hovering)) || PromptOpen(f)) {
    return;
  }
  if (ClickPressed(f) || Ask(f, msc_scr_input_rclick_pressed)) {
    f.Self(mv_drag_origin_x) = CValue(GuiX());
    f.Self(mv_drag_origin_y) = CValue(GuiY());
    f.Self(mv_grid_pos_origin_x) = Me(f, mv_grid_pos_x);
    f.Self(mv_grid_pos_origin_y) = Me(f, mv_grid_pos_y);
    f.Self(mv_dragging) = CValue(true);
    f.Self(mv_mf_tween_t) = CValue(0);
    f.Self(mv_mf_tweening) = CValue(false);
  }
  // Needs `dragging` as well as a held button, so a button pressed outside the map and moved onto
  // it does not pull the view. Either button keeps the drag going.
  if (Flag(Me(f, mv_dragging)) && (Ask(f, msc_scr_input_lclick) || Ask(f, msc_scr_input_rclick))) {
    const double dx = GuiX() - MeN(f, mv_drag_origin_x), dy = GuiY() - MeN(f, mv_drag_origin_y);
    // The distances are stored before the clamp, so they tell how far the pointer went even when
    // the view is stopped at its bound.
    f.Self(msv_drag_dist_x) = CValue(dx);
    f.Self(msv_drag_dist_y) = CValue(dy);
    f.Self(mv_grid_pos_x) = CValue(MeN(f, mv_grid_pos_origin_x) + dx);
    f.Self(mv_grid_pos_y) = CValue(MeN(f, mv_grid_pos_origin_y) + dy);
    Clamp(f);
  } else {
    f.Self(mv_dragging) = CValue(false);
  }
}

bool StickFree(const CScriptFrame& f, const MapFrame& m) {
  return m.pad && IsText(Me(f, mv_gp_mode), "normal") && !Flag(Me(f, mv_gp_calendar_focus)) && !PromptOpen(f);
}

// The offset moves against the stick, since raising it shifts the map down or right and so shows
// what lies above or to the left. A speed of 8 at half tilt up adds 4 to grid_pos_y.
void Pan(const CScriptFrame& f) {
  const double speed = MeN(f, mv_gp_drag_speed);
  if (VerbHeld(f, "right_up")) Add(f, mv_grid_pos_y, speed * VerbValue(f, "right_up"));
  if (VerbHeld(f, "right_down")) Add(f, mv_grid_pos_y, -speed * VerbValue(f, "right_down"));
  if (VerbHeld(f, "right_left")) Add(f, mv_grid_pos_x, speed * VerbValue(f, "right_left"));
  if (VerbHeld(f, "right_right")) Add(f, mv_grid_pos_x, -speed * VerbValue(f, "right_right"));
  Clamp(f);
}

// Moves the cursor by speed times tilt and notes in `m` that it moved, for the later phases of the
// frame.
void Cursor(const CScriptFrame& f, MapFrame& m) {
  const double speed = MeN(f, mv_gp_cursor_speed);
  const std::pair<const char*, std::pair<const CVariableBinding*, double>> verbs[] = {
      {"up", {&mv_gp_cursor_y, -1}},
      {"down", {&mv_gp_cursor_y, 1}},
      {"left", {&mv_gp_cursor_x, -1}},
      {"right", {&mv_gp_cursor_x, 1}}};
  for (const auto& [verb, move] : verbs) {
    if (!VerbHeld(f, verb)) continue;
    Add(f, *move.first, move.second * speed * VerbValue(f, verb));
    m.cursorMoved = true;
  }
  const double border = MeN(f, mv_gp_cursor_border);
  // std::clamp needs its low bound not to exceed the high one, so the map window must be at least
  // two borders wide and high. A width of 800 and a border of 20 keep x within 20 to 780.
  f.Self(mv_gp_cursor_x) = CValue(std::clamp(MeN(f, mv_gp_cursor_x), border, MeN(f, mv_map_w) - border));
  f.Self(mv_gp_cursor_y) = CValue(std::clamp(MeN(f, mv_gp_cursor_y), border, MeN(f, mv_map_h) - border));
}

void FocusCurrent(const CScriptFrame& f) {
  const int32_t d = Int(Me(f, mv_dest_current), 0);
  f.Call(qxl_Script_scr_map_start_focus_tween, {MeAt(f, mv_dest_x, d), MeAt(f, mv_dest_y, d)});
}

}  // namespace map_view

// Runs even during a focus tween, so a second press asks for the tween again. Setting
// gp_center_cursor makes the tween carry the gamepad cursor along to the current destination.
void MapScreen_CenterButton(const CScriptFrame& f, map_screen::MapFrame& m) {
  using namespace map_view;
  if (ButtonFlag(f, mv_center_button, mv_clicked) || (m.pad && VerbPressed(f, "action"))) {
    SetButton(f, mv_center_button, mv_clicked, false);
    FocusCurrent(f);
    f.Self(mv_gp_center_cursor) = CValue(true);
  }
}

void MapScreen_ViewBlock(const CScriptFrame& f, map_screen::MapFrame& m) {
  using namespace map_view;
  Drag(f, m);
  if (StickFree(f, m)) {
    Pan(f);
    Cursor(f, m);
  }
  if (Debug() && KeyPressed(f, kKeyZ)) FocusCurrent(f);
  f.Call(qxl_Script_scr_map_set_paths_to_draw);
  // The checker stands under the pointer in map coordinates.
  const CValue checker = Me(f, mv_collision_checker);
  if (IsNumber(checker) && Num(checker, -4) >= 0 && f.Call(mfn_instance_exists, {checker}).Bool()) {
    // Takes the map's corner and the view offset away from the pointer: pointer 500, map_x 240 and
    // offset -100 give 360, and the fixed 8 makes it 368.
    const double x = m.mx - (MeN(f, mv_map_x) + MeN(f, mv_grid_pos_x)) + 8;
    const double y = m.my - (MeN(f, mv_map_y) + MeN(f, mv_grid_pos_y)) + 4;
    f.Call(mfn_variable_instance_set, {checker, CValue("x"), CValue(x)});
    f.Call(mfn_variable_instance_set, {checker, CValue("y"), CValue(y)});
  }
}

// Eases the offset from start to goal. The counter is raised first, so the first frame already
// moves the view; the third and fourth arguments of Ease are the start and the change, so -400 to
// -100 passes -400 and 300.
void MapScreen_FocusTween(const CScriptFrame& f, const map_screen::MapFrame& m) {
  using namespace map_view;
  if (!Flag(Me(f, mv_mf_tweening))) return;
  const double t = MeN(f, mv_mf_tween_t) + 1, time = MeN(f, mv_mf_tween_time);
  f.Self(mv_mf_tween_t) = CValue(t);
  const double sx = MeN(f, mv_mf_tween_start_x), sy = MeN(f, mv_mf_tween_start_y);
  f.Self(mv_grid_pos_x) = CValue(Ease(f, t, sx, MeN(f, mv_mf_tween_goal_x) - sx, time));
  f.Self(mv_grid_pos_y) = CValue(Ease(f, t, sy, MeN(f, mv_mf_tween_goal_y) - sy, time));
  Clamp(f);
  // Comes after the clamp, so the cursor follows where the destination really appears, even if the
  // bound keeps the view short of its goal.
  if (Flag(Me(f, mv_gp_center_cursor)) && m.pad) {
    const int32_t d = Int(Me(f, mv_dest_current), 0);
    f.Self(mv_gp_cursor_x) = CValue(MeN(f, mv_map_x) + MeN(f, mv_grid_pos_x) + Num(MeAt(f, mv_dest_x, d)));
    f.Self(mv_gp_cursor_y) = CValue(MeN(f, mv_map_y) + MeN(f, mv_grid_pos_y) + Num(MeAt(f, mv_dest_y, d)));
  }
  if (t >= time) {
    f.Self(mv_gp_center_cursor) = CValue(false);
    f.Self(mv_mf_tween_t) = CValue(0);
    f.Self(mv_mf_tweening) = CValue(false);
  }
  // The view block does not run during a tween, and the offset has just changed, so the paths to
  // draw are chosen again here.
  f.Call(qxl_Script_scr_map_set_paths_to_draw);
}

// Tests each destination's point, not the size of its icon, against the visible window. The far
// edges are excluded: with grid_pos_x at -300 and a width of 800, x 300 is in view and x 1100 is
// not. A positive grid_pos_x counts as a left edge of 0.
void MapScreen_Culling(const CScriptFrame& f) {
  using namespace map_view;
  const double left = std::abs(std::min(0.0, MeN(f, mv_grid_pos_x))), top = std::abs(MeN(f, mv_grid_pos_y));
  const double mw = MeN(f, mv_map_w), mh = MeN(f, mv_map_h);
  const CValue hidden = Me(f, msv_dest_hidden), exists = Me(f, mv_dest_exists);
  const CValue xs = Me(f, mv_dest_x), ys = Me(f, mv_dest_y);
  const int32_t n = Int(Me(f, mv_destinations), 0);
  for (int32_t d = 0; d < n; ++d) {
    const double x = Num(Elem(xs, d)), y = Num(Elem(ys, d));
    const bool in = !Flag(Elem(hidden, d)) && Flag(Elem(exists, d)) && left <= x && x < left + mw && top <= y &&
                    y < top + mh;
    f.Self(mv_dest_draw)[d] = CValue(in);
  }
  f.Self(mv_i) = CValue(n);
}
