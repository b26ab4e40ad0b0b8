// The explore view's step: the first-person walk. It reads the on-screen
// arrows and the verbs, turns in quarter turns, moves one cell at a time
// behind a cool-down, starts the cave and height effects, charges energy
// now and then, eases the eye and the look-at point, and closes the view on
// the close button or once the out-of-energy prompt has gone.
// Invariants: nothing runs before the scene is generated or while the view
// is closed; `cam_ang` is always 0, 90, 180 or 270; the player never moves
// into a wall, off the grid or into a special he faces; moves are at least
// `move_cd_time` + 1 steps apart.
#include "game/explore/ExploreKit.h"
#include "game/explore/ExploreScripts.h"

namespace explore_walk {
using namespace explore_kit;

bool Verb(const CScriptFrame& f, const char* verb) {
  return Flag(Call(f, excall_input_check_pressed, {CValue(verb)})) ||
         Flag(Call(f, excall_input_check_repeat, {CValue(verb)}));
}

bool Inside(double mx, double my, double x1, double x2, double y1, double y2) {
  return x1 <= mx && mx < x2 && y1 <= my && my < y2;
}

double Self(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }

void Hover(const CScriptFrame& f) {
  if (Exists(f, "obj_input_controller")) f.Of(Obj(f, "obj_input_controller"), ex_mouse_ii) = CValue(1);
}

// One arrow's dip, hover and click for this step.
void Arrow(const CScriptFrame& f, double mx, double my, double x1, double x2, double y1, double y2,
           const CVariableBinding& hover, const CVariableBinding& pressed, const CVariableBinding& dip) {
  f.Self(dip) = CValue(Self(f, dip) + (0 - Self(f, dip)) * Self(f, ex_arrow_extra_y_smoothing));
  f.Self(pressed) = CValue(false);
  if (!Inside(mx, my, x1, x2, y1, y2)) return;
  f.Self(hover) = CValue(true);
  Hover(f);
  if (Flag(Call(f, excall_scr_input_lclick_pressed))) {
    f.Self(pressed) = CValue(true);
    f.Self(dip) = f.Self(ex_arrow_extra_y_max).Get();
  }
}

// Counts a timed effect on and gives its eased value: up over the first quarter, back down over the rest.
void Effect(const CScriptFrame& f, const CVariableBinding& running, const CVariableBinding& t,
            const CVariableBinding& time, const CVariableBinding& out, double peak) {
  if (!Flag(f.Self(running).Get())) return;
  const double n = Self(f, t) + 1, length = Self(f, time), q = 0.25;
  f.Self(t) = CValue(n);
  if (n < length * q) {
    f.Self(out) = f.Call(qxl_Script_scr_tween_in_out_sin, {CValue(n), CValue(0), CValue(peak), CValue(length * q)});
  } else {
    f.Self(out) = f.Call(qxl_Script_scr_tween_in_out_sin,
                         {CValue(n - length * q), CValue(peak), CValue(-peak), CValue(length * (1 - q))});
  }
  if (n >= length) {
    f.Self(running) = CValue(false);
    f.Self(t) = CValue(0);
  }
}

bool Live(const CScriptFrame& f, const CValue& instance) {
  return !instance.IsUndefined() && f.Call(exfn_instance_exists, {instance}).Bool();
}

void Close(const CScriptFrame& f) {
  if (Exists(f, "obj_road_controller")) f.Of(Obj(f, "obj_road_controller"), ex_dest_mode) = CValue("normal");
}

}  // namespace explore_walk

QXL_EVENT(obj_explore_menu, Step, 0) {
  using namespace explore_walk;
  if (!Flag(f.Self(ex_active).Get()) || !Flag(f.Self(ex_generated).Get())) return;
  Call(f, excall_scr_dark_screen_right);
  if (Flag(Call(f, excall_scr_top_close_button_right_clicked))) {
    Close(f);
    f.Call(qxl_Script_scr_close_explore);
    return;
  }
  const double mx = Num(Global(ex_MX).Get(), -1), my = Num(Global(ex_MY).Get(), -1);
  bool gate = true;
  if (Flag(Call(f, excall_input_player_using_gamepad)) &&
      Flag(FirstField(f, "obj_stats_controller", ex_gp_status_mode))) {
    gate = false;
  }
  if (Flag(f.Self(ex_move_cd).Get())) {
    gate = false;
    f.Self(ex_move_cd_t) = CValue(Self(f, ex_move_cd_t) + 1);
    if (Self(f, ex_move_cd_t) >= Self(f, ex_move_cd_time)) {
      f.Self(ex_move_cd_t) = CValue(0);
      f.Self(ex_move_cd) = CValue(false);
    }
  }
  // The side arrows: hover and click are tracked whatever the gate says.
  const double sw = Self(f, ex_arrow_side_w), sy = Self(f, ex_arrow_side_y);
  const double sy1 = sy + Self(f, ex_s_arrow_y1), sy2 = sy + Self(f, ex_s_arrow_y2);
  const double lx = Self(f, ex_arrow_left_x), rx = Self(f, ex_arrow_right_x);
  f.Self(ex_left_arrow_hover) = CValue(false);
  f.Self(ex_right_arrow_hover) = CValue(false);
  Arrow(f, mx, my, lx + Self(f, ex_s_arrow_x1) - sw, lx + Self(f, ex_s_arrow_x2) - sw, sy1, sy2, ex_left_arrow_hover,
        ex_left_arrow_pressed, ex_left_arrow_extra_y);
  Arrow(f, mx, my, rx + Self(f, ex_s_arrow_x1), rx + Self(f, ex_s_arrow_x2), sy1, sy2, ex_right_arrow_hover,
        ex_right_arrow_pressed, ex_right_arrow_extra_y);
  const bool dead = Flag(f.Self(ex_dead).Get());
  if (!dead && gate) {
    double ang = Self(f, ex_cam_ang);
    if (Verb(f, "left") || Flag(f.Self(ex_left_arrow_pressed).Get())) {
      ang += 90;
      if (ang >= 360) ang = 0;
    }
    if (Verb(f, "right") || Flag(f.Self(ex_right_arrow_pressed).Get())) {
      ang -= 90;
      if (ang < 0) ang = 270;
    }
    f.Self(ex_cam_ang) = CValue(ang);
  }
  const CValue ang = f.Self(ex_cam_ang).Get();
  const CValue sixteen(16);
  const double camX = Self(f, ex_cam_x), camY = Self(f, ex_cam_y), camZ = Self(f, ex_cam_z);
  const double goalX = camX + Num(f.Call(exfn_lengthdir_x, {sixteen, ang}));
  const double goalY = camY + Num(f.Call(exfn_lengthdir_y, {sixteen, ang}));
  f.Self(ex_cam_goal_x) = CValue(goalX);
  f.Self(ex_cam_goal_y) = CValue(goalY);
  f.Self(ex_cam_goal_z) = CValue(camZ);
  f.Self(ex_cam_target_x) = CValue(Self(f, ex_cam_target_x) + (goalX - Self(f, ex_cam_target_x)) * 0.1);
  f.Self(ex_cam_target_y) = CValue(Self(f, ex_cam_target_y) + (goalY - Self(f, ex_cam_target_y)) * 0.1);
  f.Self(ex_cam_target_z) = CValue(Self(f, ex_cam_target_z) + (camZ - Self(f, ex_cam_target_z)) * 0.25);

  // The cell ahead, kept on the grid: at the edge it is a wall or the player's own cell.
  const int px = int(Self(f, ex_player_x)), py = int(Self(f, ex_player_y));
  const int a = int(Num(ang));
  int fx = px + (a == 0 ? 1 : a == 180 ? -1 : 0);
  int fy = py + (a == 90 ? -1 : a == 270 ? 1 : 0);
  const int w = int(Self(f, ex_grid_w)), h = int(Self(f, ex_grid_h));
  fx = fx < 0 ? 0 : fx > w - 1 ? w - 1 : fx;
  fy = fy < 0 ? 0 : fy > h - 1 ? h - 1 : fy;
  f.Self(ex_front_x) = CValue(fx);
  f.Self(ex_front_y) = CValue(fy);
  bool blocked = !Flag(At(f.Self(ex_grid_empty).Get(), fx, fy)) || (fx == px && fy == py);

  double ii = Self(f, ex_arrow_forward_ii) + Self(f, ex_arrow_forward_is);
  if (ii >= Self(f, ex_arrow_forward_iis)) ii = 0;
  f.Self(ex_arrow_forward_ii) = CValue(ii);

  // While investigating (as of the last step) the forward control is the investigate icon.
  f.Self(ex_forward_arrow_hover) = CValue(false);
  if (Flag(f.Self(ex_investigate_active).Get())) {
    const double ix = Self(f, ex_investigate_sprite_x), iy = Self(f, ex_investigate_sprite_y);
    Arrow(f, mx, my, ix + Self(f, ex_f_inv_x1), ix + Self(f, ex_f_inv_x2), iy + Self(f, ex_f_inv_y1),
          iy + Self(f, ex_f_inv_y2), ex_forward_arrow_hover, ex_forward_arrow_pressed, ex_forward_arrow_extra_y);
  } else {
    const double ax = Self(f, ex_arrow_forward_x), ay = Self(f, ex_arrow_forward_y);
    Arrow(f, mx, my, ax + Self(f, ex_f_arrow_x1), ax + Self(f, ex_f_arrow_x2), ay + Self(f, ex_f_arrow_y1),
          ay + Self(f, ex_f_arrow_y2), ex_forward_arrow_hover, ex_forward_arrow_pressed, ex_forward_arrow_extra_y);
  }

  if (explore_interact::Check(f)) blocked = true;
  f.Self(ex_front_blocked) = CValue(blocked);

  const bool forward = Flag(Call(f, excall_input_check_pressed, {CValue("up")})) ||
                       Flag(Call(f, excall_input_check_repeat, {CValue("up")})) ||
                       Flag(f.Self(ex_forward_arrow_pressed).Get());
  if (forward && !blocked && gate && !dead) {
    f.Self(ex_move_cd) = CValue(true);
    // The marks of the cell being left, before the player moves.
    if (Flag(At(f.Self(ex_grid_cave).Get(), px, py)) && At(f.Self(ex_grid_cave_dir).Get(), px, py) == ang) {
      f.Self(ex_cave_fade) = CValue(true);
      f.Self(ex_cave_fade_t) = CValue(0);
    }
    if (Flag(At(f.Self(ex_grid_height).Get(), px, py)) && At(f.Self(ex_grid_height_dir).Get(), px, py) == ang) {
      f.Self(ex_height_tween) = CValue(true);
      f.Self(ex_height_tween_t) = CValue(0);
    }
    f.Self(ex_player_x) = CValue(fx);
    f.Self(ex_player_y) = CValue(fy);
    f.Self(ex_cam_x_goal) = CValue(Self(f, ex_cam_x_goal) + Num(f.Call(exfn_lengthdir_x, {sixteen, ang})));
    f.Self(ex_cam_y_goal) = CValue(Self(f, ex_cam_y_goal) + Num(f.Call(exfn_lengthdir_y, {sixteen, ang})));
    if (Flag(Call(f, excall_scr_percent_chance, {CValue(6)}))) {
      Call(f, excall_scr_stat_change, {CValue("energy"), CValue(-1)});
    }
    CValue sound = Call(f, excall_scr_get_random_asset_from_tag, {CValue("sfx_exp_city_step")});
    if (Is(f.Self(ex_env).Get(), "forest")) {
      sound = Call(f, excall_scr_get_random_asset_from_tag, {CValue("sfx_exp_forest_step")});
    }
    Call(f, excall_scr_sfx_play, {sound});
  }

  explore_interact::Act(f);

  const CValue energy = Call(f, excall_scr_stat_check, {CValue("energy")});
  if (IsNumber(energy) && energy.Real() <= 0) {
    Close(f);
    if (!Flag(f.Self(ex_dead).Get())) {
      f.Self(ex_dead_prompt) =
          Call(f, excall_scr_create_prompt_empty,
               {CValue("Out of Energy!"), CValue("You are too tired to keep exploring"), CValue(-1)});
      f.Self(ex_dead) = CValue(true);
    }
  }
  if (Flag(f.Self(ex_dead).Get()) && !Live(f, f.Self(ex_dead_prompt).Get())) {
    f.Call(qxl_Script_scr_close_explore);
    Call(f, excall_scr_top_close_button_right_deactivate);
  }

  f.Self(ex_cam_x) = CValue(Self(f, ex_cam_x) + (Self(f, ex_cam_x_goal) - Self(f, ex_cam_x)) * 0.1);
  f.Self(ex_cam_y) = CValue(Self(f, ex_cam_y) + (Self(f, ex_cam_y_goal) - Self(f, ex_cam_y)) * 0.1);
  if (Flag(f.Self(ex_text_box_active).Get())) {
    f.Self(ex_text_box_t) = CValue(Self(f, ex_text_box_t) + 1);
    if (Self(f, ex_text_box_t) >= Self(f, ex_text_box_time)) f.Self(ex_text_box_active) = CValue(false);
  }
  Effect(f, ex_cave_fade, ex_cave_fade_t, ex_cave_fade_time, ex_cave_fade_alpha, 1);
  Effect(f, ex_height_tween, ex_height_tween_t, ex_height_tween_time, ex_height_tween_z,
         Self(f, ex_height_tween_z_max));
}
