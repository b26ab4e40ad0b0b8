// obj_3d_ending's Step: plays the epilogue. Every step it finds the cell in
// front, tests the arrows against the mouse, keeps the knock going, lets the
// player walk and turn once the intro is over, runs the doors, the opening
// fade, the intro, the move, the visitor's lines and the closing stages, and
// rebuilds the view.
// Invariants: the blocks run in a fixed order and each sees what earlier ones
// changed in the same step; the front cell is clamped into the grid before
// the grid is read; walking and turning are taken only while `can_move` holds
// and no move runs (tested once, on entering that block); facing stays one of
// 0, 90, 180, 270, 360.
#include "game/endings/EpilogueKit.h"

namespace epilogue_step {

using namespace epilogue_kit;

// The box is half-open: x1 and y1 count as inside, x2 and y2 do not, so two boxes that share an
// edge can't both claim the mouse.
bool Inside(double x1, double x2, double y1, double y2) {
  const double mx = Global(eg_MX).Real(), my = Global(eg_MY).Real();
  return x1 <= mx && mx < x2 && y1 <= my && my < y2;
}

// Writes to the input controller only if one exists; `Arrow` calls this for each step the mouse is
// over a box.
void Pointer(const CScriptFrame& f) {
  const CValue input = Obj(f, "obj_input_controller");
  if (Exists(f, input)) f.Of(input, eg_mouse_ii) = CValue(1);
}

// Hover, dip and click of one arrow box.
void Arrow(const CScriptFrame& f, double x1, double x2, double y1, double y2, CVariableBinding& hover,
           CVariableBinding& pressed, CVariableBinding& dip) {
  // Cleared before the hit test, so a press lasts exactly one step and `Walk` can't act on it
  // twice. `hover` is not cleared here; `Arrows` must do that before each call.
  f.Self(pressed) = CValue(false);
  if (!Inside(x1, x2, y1, y2)) return;
  f.Self(hover) = CValue(true);
  Pointer(f);
  if (Click(f)) {
    f.Self(pressed) = CValue(true);
    f.Self(dip) = f.Self(eg_arrow_extra_y_max).Get();
  }
}

// Takes a fixed share of what is left off the dip each step, so it shrinks ever more slowly
// towards 0. With a smoothing of 0.25, a dip of 4 becomes 3, then 2.25.
void Ease(const CScriptFrame& f, CVariableBinding& dip) {
  f.Self(dip) += (0 - f.Self(dip).Get()) * f.Self(eg_arrow_extra_y_smoothing).Get();
}

double R(const CScriptFrame& f, CVariableBinding& b) { return f.Self(b).Real(); }

// Finds the neighbour cell by exact match on the facing; y falls when facing 90 and rises when
// facing 270. Any other angle would match no branch and leave the previous front cell in place,
// which is why Step brings the facing back into range after `Walk`.
void FrontCell(const CScriptFrame& f) {
  const double dir = R(f, eg_cam_dir);
  const int px = f.Self(eg_player_x).Int(), py = f.Self(eg_player_y).Int();
  if (dir == 0 || dir == 360) {
    f.Self(eg_front_x) = CValue(px + 1), f.Self(eg_front_y) = CValue(py);
  } else if (dir == 90) {
    f.Self(eg_front_x) = CValue(px), f.Self(eg_front_y) = CValue(py - 1);
  } else if (dir == 180) {
    f.Self(eg_front_x) = CValue(px - 1), f.Self(eg_front_y) = CValue(py);
  } else if (dir == 270) {
    f.Self(eg_front_x) = CValue(px), f.Self(eg_front_y) = CValue(py + 1);
  }
  // At the grid's edge the front cell becomes the player's own: at x 0 facing 180, -1 is clamped
  // to 0. Without this, `Doors` would index the grid out of range.
  f.Self(eg_front_x) = CValue(std::clamp(R(f, eg_front_x), 0.0, R(f, eg_grid_w) - 1));
  f.Self(eg_front_y) = CValue(std::clamp(R(f, eg_front_y), 0.0, R(f, eg_grid_h) - 1));
}

// Decides from the front cell what going forward means. `investigate_mode` is not reset, so it may
// still name the last door faced; it counts only while `investigate_active` is true.
void Doors(const CScriptFrame& f) {
  f.Self(eg_investigate_active) = CValue(false);
  const double fx = R(f, eg_front_x), fy = R(f, eg_front_y);
  if (fx == 3 && fy == 5) {
    f.Self(eg_investigate_active) = CValue(true);
    f.Self(eg_investigate_mode) = CValue("exit");
  }
  // This door is offered until its own `opened` is set, which is a different field from the `open`
  // that `UseDoor` writes.
  if (fx == 2 && fy == 2 && !Flag(f.Of(f.Self(eg_wc_door).Get(), eg_opened).Get())) {
    f.Self(eg_investigate_active) = CValue(true);
    f.Self(eg_investigate_mode) = CValue("wc");
  }
  f.Self(eg_front_blocked) = CValue(!f.Self(eg_grid_empty)[int(fx)][int(fy)].Bool());
}

// Needs `Doors` to have run, because the forward box depends on `investigate_active`. The dips are
// eased before the hit tests, so a click in this step leaves its dip at the full maximum. The dips
// are not added to the boxes, so the clickable area stays still while an arrow bobs.
void Arrows(const CScriptFrame& f) {
  const double sy1 = R(f, eg_arrow_side_y) + R(f, eg_s_arrow_y1), sy2 = R(f, eg_arrow_side_y) + R(f, eg_s_arrow_y2);
  const double lx = R(f, eg_arrow_left_x) - R(f, eg_arrow_side_w), rx = R(f, eg_arrow_right_x);
  f.Self(eg_left_arrow_hover) = CValue(false);
  f.Self(eg_right_arrow_hover) = CValue(false);
  Ease(f, eg_left_arrow_extra_y);
  Ease(f, eg_right_arrow_extra_y);
  Arrow(f, lx + R(f, eg_s_arrow_x1), lx + R(f, eg_s_arrow_x2), sy1, sy2, eg_left_arrow_hover, eg_left_arrow_pressed,
        eg_left_arrow_extra_y);
  Arrow(f, rx + R(f, eg_s_arrow_x1), rx + R(f, eg_s_arrow_x2), sy1, sy2, eg_right_arrow_hover, eg_right_arrow_pressed,
        eg_right_arrow_extra_y);
  // Facing a usable door, the forward arrow gives way to the investigate sprite, with that
  // sprite's own position and hit box. Both share one set of hover, pressed and dip fields, so
  // `Walk` reads a single flag for either.
  const bool inv = Flag(f.Self(eg_investigate_active).Get());
  const double bx = inv ? R(f, eg_investigate_sprite_x) : R(f, eg_arrow_forward_x);
  const double by = inv ? R(f, eg_investigate_sprite_y) : R(f, eg_arrow_forward_y);
  f.Self(eg_forward_arrow_hover) = CValue(false);
  Ease(f, eg_forward_arrow_extra_y);
  Arrow(f, bx + R(f, inv ? eg_f_inv_x1 : eg_f_arrow_x1), bx + R(f, inv ? eg_f_inv_x2 : eg_f_arrow_x2),
        by + R(f, inv ? eg_f_inv_y1 : eg_f_arrow_y1), by + R(f, inv ? eg_f_inv_y2 : eg_f_arrow_y2),
        eg_forward_arrow_hover, eg_forward_arrow_pressed, eg_forward_arrow_extra_y);
}

void Knock(const CScriptFrame& f) {
  if (!Flag(f.Self(eg_door_knock_active).Get())) return;
  f.Self(eg_door_knock_t) += CValue(1);
  if (f.Self(eg_door_knock_t).Get() >= f.Self(eg_door_knock_time).Get()) {
    f.Self(eg_door_knock_t) = CValue(0);
    Sfx(f, CValue(kKnockSound));
    // Draws a new wait after each knock. `irandom` includes its upper bound, so a base of 60 with
    // a random part of 30 gives 60 to 90 steps.
    f.Self(eg_door_knock_time) =
        f.Self(eg_door_knock_time_base).Get() + f.Call(egfn_irandom, {f.Self(eg_door_knock_time_rand)});
  }
}

void UseDoor(const CScriptFrame& f) {
  const CValue mode = f.Self(eg_investigate_mode).Get();
  if (Is(mode, "exit")) {
    Sfx(f, CValue(kDoorSound));
    f.Self(eg_door_knock_active) = CValue(false);
    // Clearing the flag only prevents further knocks; one that is already sounding has to be
    // stopped as well.
    if (f.Call(egfn_audio_is_playing, {kKnockSound}).Bool()) f.Call(egfn_audio_stop_sound, {kKnockSound});
    const CValue music = Global(eg_TITLE_SCREEN_MUSIC).Get();
    // The global is passed to the audio calls only if it holds a number, and the fade is asked for
    // only while that music is playing.
    if (IsNumber(music) && f.Call(egfn_audio_is_playing, {music}).Bool()) {
      Game_CallByName(f, egcall_scr_sound_fade_out, {music, 10});
    }
    // Hands control from walking to the conversation: `Dialogue` runs later in this same step, and
    // with `can_move` false `Walk` returns at once from the next step on.
    f.Self(eg_dialogue) = CValue(true);
    f.Of(f.Self(eg_exit_door).Get(), eg_open) = CValue(true);
    f.Self(eg_draw_arrows) = CValue(false);
    f.Self(eg_can_move) = CValue(false);
  } else if (Is(mode, "wc")) {
    Sfx(f, CValue(kDoorSound));
    f.Of(f.Self(eg_wc_door).Get(), eg_open) = CValue(true);
  }
}

void Walk(const CScriptFrame& f) {
  if (!Flag(f.Self(eg_can_move).Get()) || Flag(f.Self(eg_moving).Get())) return;
  const bool inv = Flag(f.Self(eg_investigate_active).Get());
  // "accept" counts as forward only at a door, while "up" and the forward arrow serve both for
  // walking and for doors.
  if (Pressed(f, "up") || (inv && Pressed(f, "accept")) || Flag(f.Self(eg_forward_arrow_pressed).Get())) {
    // A usable door takes precedence over walking: even if its cell is free, the press goes to
    // `UseDoor` and the player stays put.
    if (!Flag(f.Self(eg_front_blocked).Get()) && !inv) {
      f.Self(eg_cam_x_start) = f.Self(eg_cam_x).Get();
      f.Self(eg_cam_y_start) = f.Self(eg_cam_y).Get();
      // The goal builds on the previous goal, not on the eased camera position, so each walk adds
      // exactly one 16-unit cell. `Intro` sets the first goal when it ends.
      f.Self(eg_cam_x_goal) += Ldx(f, 16, f.Self(eg_cam_dir));
      f.Self(eg_cam_y_goal) += Ldy(f, 16, f.Self(eg_cam_dir));
      f.Self(eg_moving) = CValue(true);
      // The logical position jumps to the new cell at once while the camera takes `move_time`
      // steps to get there. `FrontCell` therefore already works from the destination during the
      // move.
      f.Self(eg_player_x) = f.Self(eg_front_x).Get();
      f.Self(eg_player_y) = f.Self(eg_front_y).Get();
      f.Self(eg_steps_taken) += CValue(1);
      if (f.Self(eg_steps_taken).Get() >= f.Self(eg_door_knock_steps).Get() &&
          !Flag(f.Self(eg_door_knock_started).Get())) {
        f.Self(eg_door_knock_active) = CValue(true);
      }
      Sfx(f, Game_CallByName(f, egcall_scr_get_random_asset_from_tag, {"sfx_footstep_carpet"}));
    }
    if (inv) UseDoor(f);
  }
  // Turning is still tested after a walk has begun in this step. The move then keeps the direction
  // it started with, since its goal is already set, while the view turns. Left and right together
  // cancel out.
  if (Pressed(f, "left") || Repeat(f, "left") || Flag(f.Self(eg_left_arrow_pressed).Get())) {
    f.Self(eg_cam_dir) += CValue(90);
  }
  if (Pressed(f, "right") || Repeat(f, "right") || Flag(f.Self(eg_right_arrow_pressed).Get())) {
    f.Self(eg_cam_dir) -= CValue(90);
  }
}

// Closes 5% of the remaining gap each step, so a turn swings the view round gradually although the
// facing changes at once. A gap of 16 shrinks by 0.8, then by 0.76.
void Gaze(const CScriptFrame& f, CVariableBinding& target, const CValue& ahead) {
  f.Self(target) += (ahead - f.Self(target).Get()) * 0.05;
}

void Opening(const CScriptFrame& f) {
  if (!Flag(f.Self(eg_things_alpha_fade).Get())) return;
  f.Self(eg_things_alpha_t) += CValue(1);
  f.Self(eg_things_alpha) = Lin(f, f.Self(eg_things_alpha_t), 1, -1, f.Self(eg_things_alpha_time));
  if (f.Self(eg_things_alpha_t).Get() >= f.Self(eg_things_alpha_time).Get()) {
    // `Intro` runs after this in the same step, so its first tick falls on the fade's last step.
    f.Self(eg_intro_tween) = CValue(true);
    f.Self(eg_things_alpha_fade) = CValue(false);
  }
}

void Intro(const CScriptFrame& f) {
  if (!Flag(f.Self(eg_intro_tween).Get())) return;
  f.Self(eg_intro_tween_t) += CValue(1);
  const CValue t = f.Self(eg_intro_tween_t).Get();
  // The look height and the book use this capped time, so they stop at their goals while the
  // camera may travel on. With an angle time of 60, t = 80 still gives them 60.
  const CValue a = CValue(std::min(t.Real(), R(f, eg_intro_tween_ang_time)));
  const CValue yStart = f.Self(eg_intro_tween_cam_y_start).Get();
  const CValue zStart = f.Self(eg_intro_tween_cam_target_z_start).Get();
  f.Self(eg_cam_y) =
      Sin(f, t, yStart, f.Self(eg_intro_tween_cam_y_goal).Get() - yStart, f.Self(eg_intro_tween_time).Get());
  f.Self(eg_cam_target_z) =
      Sin(f, a, zStart, f.Self(eg_intro_tween_cam_target_z_goal).Get() - zStart, f.Self(eg_intro_tween_ang_time));
  const CValue bookStart = f.Self(eg_book_y_start).Get();
  f.Self(eg_book_y) =
      Lin(f, a, bookStart, f.Self(eg_book_y_goal).Get() - bookStart, f.Self(eg_intro_tween_ang_time).Get());
  if (t >= f.Self(eg_intro_tween_time).Get()) {
    f.Self(eg_draw_arrows) = CValue(true);
    f.Self(eg_can_move) = CValue(true);
    f.Self(eg_intro_tween) = CValue(false);
    // Gives `Walk` a goal to add to, taken from where the camera really ended. The look target is
    // put straight ahead as well, so `Gaze` has no gap left to close when control begins.
    f.Self(eg_cam_x_goal) = f.Self(eg_cam_x).Get();
    f.Self(eg_cam_y_goal) = f.Self(eg_cam_y).Get();
    f.Self(eg_cam_target_x) = f.Self(eg_cam_x).Get() + Ldx(f, 16, f.Self(eg_cam_dir));
    f.Self(eg_cam_target_y) = f.Self(eg_cam_y).Get() + Ldy(f, 16, f.Self(eg_cam_dir));
  }
}

// Runs after `Walk`, so a move's first tick comes in the step of the key press. With a `move_time`
// of 20 the camera arrives in the 20th step and the next walk can start in the 21st.
void Move(const CScriptFrame& f) {
  if (!Flag(f.Self(eg_moving).Get())) return;
  f.Self(eg_move_t) += CValue(1);
  // Unlike `move_t`, this counter is not reset on arrival, so the book's sway picks up where it
  // left off at the next move.
  f.Self(eg_book_wob_t) += CValue(1);
  f.Self(eg_book_wob_y) =
      f.Call(egfn_sin, {f.Self(eg_book_wob_freq).Get() * f.Self(eg_book_wob_t).Get()}) * f.Self(eg_book_wob_amp).Get();
  const CValue t = f.Self(eg_move_t).Get(), length = f.Self(eg_move_time).Get();
  const CValue xs = f.Self(eg_cam_x_start).Get(), ys = f.Self(eg_cam_y_start).Get();
  f.Self(eg_cam_x) = Sin(f, t, xs, f.Self(eg_cam_x_goal).Get() - xs, length);
  f.Self(eg_cam_y) = Sin(f, t, ys, f.Self(eg_cam_y_goal).Get() - ys, length);
  if (t >= length) {
    // Must return to 0, or the next move would start at its end and finish in one step.
    f.Self(eg_move_t) = CValue(0);
    f.Self(eg_moving) = CValue(false);
  }
}

void Dialogue(const CScriptFrame& f) {
  if (!Flag(f.Self(eg_dialogue).Get())) return;
  // Input is taken only in "idle", so a line can't be skipped while it fades. The "fade_out" block
  // below already runs in this same step.
  if (Is(f.Self(eg_dialogue_mode).Get(), "idle") && (Click(f) || Pressed(f, "accept"))) {
    f.Self(eg_dialogue_mode) = CValue("fade_out");
  }
  if (Is(f.Self(eg_dialogue_mode).Get(), "fade_in")) {
    f.Self(eg_dialogue_fade_t) += CValue(1);
    f.Self(eg_dialogue_alpha) = Sin(f, f.Self(eg_dialogue_fade_t), 0, 1, f.Self(eg_dialogue_fade_time));
    if (f.Self(eg_dialogue_fade_t).Get() >= f.Self(eg_dialogue_fade_time).Get()) {
      // Both fades share this counter, so each must leave it at 0 for the other.
      f.Self(eg_dialogue_fade_t) = CValue(0);
      f.Self(eg_dialogue_mode) = CValue("idle");
    }
  }
  if (Is(f.Self(eg_dialogue_mode).Get(), "fade_out")) {
    f.Self(eg_dialogue_fade_t) += CValue(1);
    f.Self(eg_dialogue_alpha) = Sin(f, f.Self(eg_dialogue_fade_t), 1, -1, f.Self(eg_dialogue_fade_time));
    if (f.Self(eg_dialogue_fade_t).Get() >= f.Self(eg_dialogue_fade_time).Get()) {
      f.Self(eg_dialogue_fade_t) = CValue(0);
      f.Self(eg_dialogue_mode) = CValue("fade_in");
      f.Self(eg_current_dialogue) += CValue(1);
      if (f.Self(eg_current_dialogue).Get() >= f.Self(eg_dialogue_parts).Get()) {
        f.Self(eg_dialogue) = CValue(false);
        f.Self(eg_outro_tween) = CValue(true);
        Sfx(f, CValue(kLastLineSound));
      }
    }
  }
}

// The stages are tested in order, so each one's first tick falls on the last step of the stage
// before it.
void Closing(const CScriptFrame& f) {
  if (Flag(f.Self(eg_outro_tween).Get())) {
    f.Self(eg_outro_tween_t) += CValue(1);
    const CValue t = f.Self(eg_outro_tween_t).Get(), length = f.Self(eg_outro_tween_time).Get();
    f.Self(eg_outro_y_extra) = Sin(f, t, 0, f.Self(eg_outro_y_extra_goal), length);
    const CValue goal = f.Self(eg_book_y_goal).Get();
    // Runs the intro's book move backwards, from goal to start, while the scale goes from 1 to
    // 0.75.
    f.Self(eg_book_y) = Sin(f, t, goal, f.Self(eg_book_y_start).Get() - goal, length);
    f.Self(eg_book_scale) = Lin(f, t, 1, -0.25, length);
    // Eye and look target rise by the same amount, so the camera lifts without tilting.
    f.Self(eg_cam_target_z) += CValue(0.005);
    f.Self(eg_cam_z) += CValue(0.005);
    if (t >= length) {
      f.Self(eg_outro_tween) = CValue(false);
      f.Self(eg_outro_b) = CValue(true);
    }
  }
  if (Flag(f.Self(eg_outro_b).Get())) {
    f.Self(eg_outro_b_tween_t) += CValue(1);
    f.Self(eg_black_screen_alpha) = Lin(f, f.Self(eg_outro_b_tween_t), 0, 1, f.Self(eg_outro_b_tween_time));
    if (f.Self(eg_outro_b_tween_t).Get() >= f.Self(eg_outro_b_tween_time).Get()) {
      f.Call(egfn_audio_stop_all);
      f.Self(eg_outro_c) = CValue(true);
    }
  }
  if (Flag(f.Self(eg_outro_c).Get())) {
    f.Self(eg_outro_c_tween_t) += CValue(1);
    if (f.Self(eg_outro_c_tween_t).Get() >= f.Self(eg_outro_c_tween_time).Get()) f.Call(egfn_room_goto, {10});
  }
}

}  // namespace epilogue_step

QXL_EVENT(obj_3d_ending, Step, 0) {
  using namespace epilogue_step;
  FrontCell(f);
  Doors(f);
  Arrows(f);
  Knock(f);
  Walk(f);
  // A turn changes the facing by 90 at most, so one correction is enough: -90 becomes 270 and 450
  // becomes 90. 360 is left as it is, and `FrontCell` treats it like 0.
  if (R(f, eg_cam_dir) < 0) f.Self(eg_cam_dir) = CValue(270);
  if (R(f, eg_cam_dir) > 360) f.Self(eg_cam_dir) = CValue(90);
  Opening(f);
  Intro(f);
  Move(f);
  Dialogue(f);
  Closing(f);
  // Comes after `Intro` and `Move` so that the view aims ahead of this step's camera position, not
  // the last one.
  Gaze(f, eg_cam_target_x, f.Self(eg_cam_x).Get() + Ldx(f, 16, f.Self(eg_cam_dir)));
  Gaze(f, eg_cam_target_y, f.Self(eg_cam_y).Get() + Ldy(f, 16, f.Self(eg_cam_dir)));
  // Built last, from the final camera values. The outro's shift is added to both eye and target,
  // which slides the view along y without turning it and leaves `cam_y` itself unchanged.
  f.Self(eg_mLookat) =
      f.Call(egfn_matrix_build_lookat,
             {f.Self(eg_cam_x), f.Self(eg_cam_y).Get() + f.Self(eg_outro_y_extra).Get(), f.Self(eg_cam_z),
              f.Self(eg_cam_target_x), f.Self(eg_cam_target_y).Get() + f.Self(eg_outro_y_extra).Get(),
              f.Self(eg_cam_target_z), 0, 0, -1});
  f.Call(egfn_camera_set_view_mat, {f.Self(eg_camera), f.Self(eg_mLookat)});
}
