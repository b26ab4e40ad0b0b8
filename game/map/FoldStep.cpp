// The folding sheet's Step: the fold cycle closed -> unfold_2 -> unfold_1 ->
// open -> fold_1 -> fold_2 -> closed (10 steps a phase, the last step of a
// phase landing on its end value), the camera matrices, the dark screen
// halves and the quest pins (their place, lean, drop-in, hover and click).
// Invariants: the darkening and the pins run only at rest in "open"; a pin
// that comes into view plays the pin sound once and drops in over 16 steps;
// of several hovered pins the highest index wins.
#include "game/map/MapScreenKit.h"

QXL_DECLARE_SCRIPT(map_pin_quest_as_calendar);

namespace fold_step {

using namespace map_screen;

constexpr int32_t kUp = 38, kDown = 40, kW = 87, kS = 83, kD = 68, kA = 65;

void SetN(const CScriptFrame& f, const CVariableBinding& b, double v) { f.Self(b) = CValue(v); }

// One phase's animation at the new tween_t, then its transition.
void Phase(const CScriptFrame& f) {
  const double t = MeN(f, mv_tween_t) + 1, time = MeN(f, mv_tween_time), tmax = MeN(f, mv_t_max);
  SetN(f, mv_tween_t, t);
  const CValue state = Me(f, mv_current_tween);
  if (IsText(state, "unfold_2")) SetN(f, mv_t2, Ease(f, t, tmax, -tmax, time));
  if (IsText(state, "unfold_1")) SetN(f, mv_t1, Ease(f, t, tmax, -tmax, time));
  if (IsText(state, "fold_1")) SetN(f, mv_t1, Ease(f, t, 0, tmax, time));
  if (IsText(state, "fold_2")) SetN(f, mv_t2, Ease(f, t, 0, tmax - 1, time));
  if (t < time) return;
  SetN(f, mv_tween_t, 0);
  if (IsText(state, "unfold_2")) {
    f.Self(mv_current_tween) = CValue("unfold_1");
  } else if (IsText(state, "unfold_1")) {
    f.Self(mv_current_tween) = CValue("open");
    f.Self(mv_tweening) = CValue(false);
  } else if (IsText(state, "fold_1")) {
    f.Self(mv_current_tween) = CValue("fold_2");
  } else if (IsText(state, "fold_2")) {
    f.Self(mv_current_tween) = CValue("closed");
    f.Self(mv_tweening) = CValue(false);
    f.Self(mv_show) = CValue(false);
  }
}

void DebugCamera(const CScriptFrame& f) {
  if (!KeyHeld(f, kKeyAlt) || !Debug()) return;
  const std::pair<int32_t, std::pair<const CVariableBinding*, double>> keys[] = {
      {kUp, {&mv_cam_z, 1}}, {kDown, {&mv_cam_z, -1}}, {kW, {&mv_cam_y, 1}},
      {kS, {&mv_cam_y, -1}}, {kD, {&mv_cam_x, 1}},     {kA, {&mv_cam_x, -1}}};
  for (const auto& [key, move] : keys) {
    if (KeyHeld(f, key)) SetN(f, *move.first, MeN(f, *move.first) + move.second);
  }
}

double Exp(const CScriptFrame& f, double t, double start, double change, double duration) {
  return Num(f.Call(qxl_Script_scr_tween_in_exp, {CValue(t), CValue(start), CValue(change), CValue(duration)}));
}

void Pins(const CScriptFrame& f, double mouseX, double mouseY) {
  const CValue map = Obj(f, "obj_map");
  auto m = [&](const CVariableBinding& b) { return Num(Field(map, b)); };
  const double mx = m(mv_map_x), my = m(mv_map_y), mw = m(mv_map_w), mh = m(mv_map_h);
  const double gx = m(mv_grid_pos_x), gy = m(mv_grid_pos_y), ax = m(mv_map_x_adj), ay = m(mv_map_y_adj);
  const double border = m(mv_border_wh);
  const double maxDist = MeN(f, mv_pin_max_dist), baseX = MeN(f, mv_pin_base_dist_x), baseY = MeN(f, mv_pin_base_dist_y);
  const double tweenTime = MeN(f, mv_pin_tween_time), offsetMax = MeN(f, mv_pin_tween_offset_max);
  const double hoverX = MeN(f, mv_pin_hover_offset_x), hoverY = MeN(f, mv_pin_hover_offset_y);
  const double headW = MeN(f, mv_pin_head_w), headH = MeN(f, mv_pin_head_h);
  SetN(f, mv_pin_hovered, -1);
  const int32_t pins = Int(Me(f, mv_pins), 0);
  for (int32_t i = 0; i < pins; ++i) {
    const double px = Round(f, mx + Num(MeAt(f, msv_pin_dest_x, i)) + gx + ax);
    const double py = Round(f, my + Num(MeAt(f, msv_pin_dest_y, i)) + gy - ay);
    f.Self(mv_pin_x)[i] = CValue(px);
    f.Self(mv_pin_y)[i] = CValue(py);
    const double dx = (px - 240) / 240, dy = (py - (my + mh * 0.5)) / (mh * 0.5);
    const CValue angle = MeAt(f, msv_pin_angle, i);
    const double hx = px + baseX + maxDist * dx + Num(f.Call(msf_lengthdir_x, {CValue(16), angle}));
    const double hy = py + baseY + maxDist * dy + Num(f.Call(msf_lengthdir_y, {CValue(16), angle}));
    f.Self(mv_pin_head_x)[i] = CValue(hx);
    f.Self(mv_pin_head_y)[i] = CValue(hy);
    const bool was = Flag(MeAt(f, mv_pin_draw, i));
    const bool now = px >= mx + border && px <= mx + mw - border && py >= my + border && py <= my + mh - border;
    f.Self(mv_pin_draw)[i] = CValue(now);
    if (!was && now) {
      f.Self(msv_pin_tween_t)[i] = CValue(0);
      Call(f, mcall_scr_sfx_play, {Asset(f, "sfx_map_pin"), CValue(false), CValue(true)});
    }
    const double t = Num(MeAt(f, msv_pin_tween_t, i));
    if (t < tweenTime) {
      f.Self(msv_pin_tween_t)[i] = CValue(t + 1);
      const double ox = offsetMax * dx, oy = offsetMax * dy;
      f.Self(mv_pin_x_offset)[i] = CValue(Exp(f, t + 1, ox, -ox, tweenTime));
      f.Self(mv_pin_y_offset)[i] = CValue(Exp(f, t + 1, oy, -oy, tweenTime));
    }
    const double left = hx + Num(MeAt(f, mv_pin_x_offset, i)) + hoverX;
    const double top = hy + Num(MeAt(f, mv_pin_y_offset, i)) + hoverY;
    if (mouseX >= left && mouseX <= left + headW && mouseY >= top && mouseY <= top + headH) {
      SetN(f, mv_pin_hovered, i);
      SetMouseFrame(f, 1);
    }
  }
}

void PinClick(const CScriptFrame& f) {
  const int32_t hovered = Int(Me(f, mv_pin_hovered));
  if (hovered == -1 || !ClickPressed(f)) return;
  if (FlagOf(f, "obj_quest_board", mv_active)) return;
  const CValue q = MeAt(f, mv_pin_id, hovered);
  if (!FlagOf(f, "obj_calendar", mv_active)) Call(f, msc_scr_calendar_open);
  QXL_WITH(w, f, Obj(f, "obj_calendar")) { w.Call(qxl_Script_map_pin_quest_as_calendar, {q}); }
}

}  // namespace fold_step

// The calendar on the pinned quest: "quests" mode, the quest expanded when
// the log holds it, its page buttons off and the second sub-tab on.
QXL_SCRIPT(map_pin_quest_as_calendar) {
  using namespace fold_step;
  f.Self(msv_main_mode) = CValue("quests");
  const CValue n = Call(f, msc_scr_calendar_get_quest_n, {f.Arg(0)});
  if (!IsNumber(n) || Num(n) == -1) return;
  Call(f, msc_scr_calendar_quest_expand, {n});
  SetButton(f, msv_prev_button, mv_active, false);
  SetButton(f, msv_next_button, mv_active, false);
  if (Exists(f, "obj_top_close_buttons")) {
    const CValue top = Obj(f, "obj_top_close_buttons");
    f.Of(top, msv_left_sub_button_active)[0] = CValue(false);
    f.Of(top, msv_left_sub_button_active)[1] = CValue(true);
  }
}

QXL_EVENT(obj_map_3d_test, Step, 0) {
  using namespace fold_step;
  // 1-2. The clock and the (unused by the game) toggle request.
  SetN(f, mv_real_time, MeN(f, mv_real_time) + 1);
  if (Flag(Me(f, mv_fold))) {
    SetN(f, mv_tween_t, 0);
    f.Self(mv_tweening) = CValue(true);
    if (IsText(Me(f, mv_current_tween), "closed")) {
      f.Self(mv_current_tween) = CValue("unfold_2");
      f.Self(mv_show) = CValue(true);
    }
    if (IsText(Me(f, mv_current_tween), "open")) f.Self(mv_current_tween) = CValue("fold_1");
    f.Self(mv_fold) = CValue(false);
  }
  // 3. Both halves dark while the open sheet rests on screen (the halves are
  // the world drawer's; a game without it has none to darken).
  if (Flag(Me(f, mv_show)) && !Flag(Me(f, mv_tweening)) && Exists(f, "obj_world_drawer")) {
    Call(f, msc_scr_dark_screen_right);
    Call(f, msc_scr_dark_screen_left);
  }
  // 4. The running phase.
  if (Flag(Me(f, mv_tweening))) Phase(f);
  // 5-6. The camera.
  DebugCamera(f);
  f.Self(mv_mat_proj) =
      f.Call(mfn_matrix_build_projection_perspective_fov, {CValue(90), CValue(16.0 / 9), CValue(0.01), CValue(1000)});
  f.Self(mv_mat_view) = f.Call(mfn_matrix_build_lookat, {Me(f, mv_cam_x), Me(f, mv_cam_y), Me(f, mv_cam_z), CValue(0),
                                                         CValue(0), CValue(0), CValue(0), CValue(0), CValue(1)});
  // 7-9. The pins, at rest in "open" only.
  const double mouseX = GuiX(), mouseY = GuiY();
  if (!Flag(Me(f, mv_tweening)) && Flag(Me(f, mv_show)) && Exists(f, "obj_map")) {
    Pins(f, mouseX, mouseY);
    PinClick(f);
  }
}
