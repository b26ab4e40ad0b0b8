// The black-out screen: it darkens the road scene under the car and its
// menu, slides in the status board (warning signs, odometer, drive-on
// button) and plays out the tow, the phone call, the lost race, the jail
// wait and the end of the black-out.
// Invariant: the modes follow one another in the order of the Step's tests,
// so a sequence that hands over lets the next run in the same step; the
// odometer is read once, at creation.
#include <cmath>
#include <string>

#include "game/car/CarKit.h"

QXL_DECLARE_SCRIPT(scr_tween_in_lin);
QXL_DECLARE_SCRIPT(scr_tween_in_out_sin);
QXL_DECLARE_SCRIPT(scr_tween_ease_out_back);
QXL_DECLARE_SCRIPT(scr_car_start_up);
QXL_DECLARE_SCRIPT(scr_draw_car_menu);
QXL_DECLARE_SCRIPT(scr_draw_car);
QXL_DECLARE_SCRIPT(scr_driver_change_sprite);

namespace black_out_screen {

using namespace car_kit;

constexpr double kGuiW = 480, kGuiH = 270;

// t is the elapsed time, b the start value, c the change and d the length. c is not the end value:
// a fade from 1 to 0 passes b = 1 and c = -1.
double Tween(const CScriptFrame& f, ScriptFunction curve, double t, double b, double c, double d) {
  return Num(f.Call(curve, {CValue(t), CValue(b), CValue(c), CValue(d)}));
}
double Lin(const CScriptFrame& f, double t, double b, double c, double d) {
  return Tween(f, &qxl_Script_scr_tween_in_lin, t, b, c, d);
}
double Sin(const CScriptFrame& f, double t, double b, double c, double d) {
  return Tween(f, &qxl_Script_scr_tween_in_out_sin, t, b, c, d);
}
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Self(b) = v; }
// timer += 1; answers whether it reached its length.
bool Tick(const CScriptFrame& f, const CVariableBinding& t, const CVariableBinding& time) {
  // The timer moves before it is compared, so a length of 60 is reached on the 60th call from 0.
  // It is not reset here; a caller that wants to run the phase again has to do that.
  Set(f, t, CValue(R(f, t) + 1));
  return Ge(R(f, t), R(f, time));
}
// A resource of the run record; without a record there is none.
double Stat(const CScriptFrame& f, const char* stat) {
  return Exists(f, "obj_stats_controller") ? Num(Call(f, ccl_scr_stat_check, {CValue(stat)})) : 0;
}
void Sound(const CScriptFrame& f, const char* sound) {
  Call(f, ccl_scr_sfx_play, {Asset(f, sound), CValue(), CValue()});
}
bool TopActive(const CScriptFrame& f, const char* side) {
  // Without the top bar no half-screen menu is open.
  return Exists(f, "obj_top_close_buttons") && Flag(Call(f, ccl_scr_top_close_button_active, {CValue(side)}));
}
void WorldGuiAlpha(const CScriptFrame& f, double a) { Write(f, "obj_world_drawer", cv_gui_alpha, CValue(a)); }
void Draw(const CScriptFrame& f, const CValue& s, double frame, double x, double y, double alpha) {
  // A sprite that fails the check is skipped, so a lacking asset leaves a gap instead of reaching
  // the draw call.
  if (!SpriteOk(f, s)) return;
  f.Call(cfn_draw_sprite_ext,
         {s, CValue(frame), CValue(x), CValue(y), CValue(1), CValue(1), CValue(0), CValue(kWhite), CValue(alpha)});
}

// Moves the board between bg_y_out, just above the screen, and 0. Both directions share
// bg_tween_t, so one must be cancelled when the other starts. The tweens run first and the
// requests are decided afterwards, so a slide requested here begins moving in the next step.
void Board(const CScriptFrame& f) {
  if (B(f, cv_bg_tween_in)) {
    const bool done = Tick(f, cv_bg_tween_t, cv_bg_tween_time);
    Set(f, cv_bg_y,
        CValue(Sin(f, R(f, cv_bg_tween_t), R(f, cv_bg_y_out), R(f, cv_bg_y_change), R(f, cv_bg_tween_time))));
    if (done) {
      Set(f, cv_bg_tween_t, CValue(0));
      Set(f, cv_bg_tween_in, CValue(false));
      // Re-arms the slide-in sound, which the end-step event plays once for each slide that finds
      // this flag false.
      Set(f, cv_bg_tween_in_sound_played, CValue(false));
    }
  }
  if (B(f, cv_bg_tween_out)) {
    const bool done = Tick(f, cv_bg_tween_t, cv_bg_tween_time);
    Set(f, cv_bg_y, CValue(Sin(f, R(f, cv_bg_tween_t), 0, -R(f, cv_bg_y_change), R(f, cv_bg_tween_time))));
    if (done) {
      Set(f, cv_bg_tween_t, CValue(0));
      Set(f, cv_bg_tween_out, CValue(false));
    }
  }
  const bool left = TopActive(f, "left"), right = TopActive(f, "right");
  // A half-screen menu pushes the board away, except that the right one does not while obj_options
  // exists.
  if (left || (right && !Exists(f, "obj_options"))) {
    if (R(f, cv_bg_y) != R(f, cv_bg_y_out)) {
      Set(f, cv_bg_tween_out, CValue(true));
      // Turning round midway mirrors the timer so the board does not jump. At 20 of 60 steps
      // inwards the timer becomes 40; on a symmetric curve the outward slide at 40 has the same
      // height as the inward one at 20.
      if (B(f, cv_bg_tween_in)) Set(f, cv_bg_tween_t, CValue(R(f, cv_bg_tween_time) - R(f, cv_bg_tween_t)));
      Set(f, cv_bg_tween_in, CValue(false));
    }
  } else if (R(f, cv_bg_y) != 0 && Is(f, cv_mode, "none")) {
    // The board returns by itself in mode "none" alone. Once a tow, a call or the end has set
    // another mode, closing a menu does not bring it back.
    Set(f, cv_bg_tween_in, CValue(true));
    if (B(f, cv_bg_tween_out)) Set(f, cv_bg_tween_t, CValue(R(f, cv_bg_tween_time) - R(f, cv_bg_tween_t)));
    Set(f, cv_bg_tween_out, CValue(false));
  }
}

void Press(const CScriptFrame& f) {
  Sound(f, "snd_bo_button_press");
  // The flag keeps the button down while the Step event counts its timer; starting that timer at 0
  // gives a new press its full 16 steps.
  Set(f, cv_tmbtn_pressed, CValue(true));
  Set(f, cv_tmbtn_pressed_t, CValue(0));
}

// Handles the drive-on button. It relies on Step having moved the board and refreshed the three
// resource flags first, since the hit area follows bg_y and the flags decide between driving on
// and refusal. The early return also prevents a second acceptance once the mode is "end".
void Button(const CScriptFrame& f, bool pad) {
  if (Is(f, cv_mode, "end") || TopActive(f, "left") || TopActive(f, "right") || Exists(f, "obj_quest_window") ||
      Exists(f, "obj_time_pass") || Exists(f, "obj_vignette") || B(f, cv_go_to_jail) || GFlag(cv_RACING)) {
    return;
  }
  Set(f, cv_tmbtn_hover, CValue(false));
  const double x = R(f, cv_bg_x) + R(f, cv_tmbtn_x), y = R(f, cv_bg_y) + R(f, cv_tmbtn_y);
  // With no mouse position the fallback is NAN, and every comparison with NAN is false, so there
  // is no hover.
  const double mx = GNum(cv_MX, NAN), my = GNum(cv_MY, NAN);
  // The left and top edges belong to the button, the right and bottom ones do not.
  if (x <= mx && mx < x + R(f, cv_tmbtn_w) && y <= my && my < y + R(f, cv_tmbtn_h)) {
    Write(f, "obj_input_controller", cv_mouse_ii, CValue(1));
    Set(f, cv_tmbtn_hover, CValue(true));
  }
  // After a refusal can_play_fail_sound is false, so further clicks are ignored until the button
  // comes up again. The gamepad press below has no such condition.
  if (B(f, cv_tmbtn_hover) && B(f, cv_can_play_fail_sound) && Flag(Call(f, ccl_scr_input_lclick_pressed))) Press(f);
  // The accept button is taken here while the car menu is not active, so one press does not serve
  // both.
  if (pad && !ReadFlag(f, "obj_road_controller", cv_cm_active) &&
      Flag(Call(f, ccl_input_check_pressed, {CValue("accept")}))) {
    Press(f);
  }
  const bool well = B(f, cv_durability_ok) && B(f, cv_gas_ok) && B(f, cv_energy_ok);
  Set(f, cv_all_is_well, CValue(well));
  // The flag stays set for several steps, so this part runs again in each of them. A resource
  // gained while the button is still down therefore turns a refusal into an acceptance.
  if (!B(f, cv_tmbtn_pressed)) return;
  if (well) {
    // tollmere records that the player chose to drive on; the end sequence starts the car on the
    // strength of it.
    Set(f, cv_tollmere, CValue(true));
    Set(f, cv_mode, CValue("end"));
    Set(f, cv_bg_tween_out, CValue(true));
    Sound(f, "snd_bo_accepted");
  } else if (B(f, cv_can_play_fail_sound)) {
    Sound(f, "snd_bo_refused");
    // Cleared so that the refusal sounds once and not in each step the button is down.
    Set(f, cv_can_play_fail_sound, CValue(false));
  }
}

// Fades to black, waits, then fades back. Each phase is a separate test rather than an else, so
// the next phase gets its first tick in the step that ends the previous one. A lost race enters
// directly at "fade_out" and so passes over both the charge and the repair.
void Towing(const CScriptFrame& f) {
  if (Is(f, cv_tow_mode, "fade_in")) {
    const bool done = Tick(f, cv_tow_fade_t, cv_tow_fade_time);
    // The overlay rises evenly: 20 of 80 steps give an alpha of 0.25.
    Set(f, cv_black_overlay_alpha, CValue(Lin(f, R(f, cv_tow_fade_t), 0, 1, R(f, cv_tow_fade_time))));
    if (done) {
      Set(f, cv_tow_mode, CValue("linger"));
      Set(f, cv_tow_linger_t, CValue(0));
      // Charged on the step that completes the fade, so it happens once per tow.
      Call(f, ccl_scr_stat_change, {CValue("money"), CValue(-R(f, cv_tow_money_cost))});
    }
  }
  // Tick stands after the mode test so that the linger timer advances in this phase alone.
  if (Is(f, cv_tow_mode, "linger") && Tick(f, cv_tow_linger_t, cv_tow_linger_time)) {
    Set(f, cv_tow_mode, CValue("fade_out"));
    Set(f, cv_tow_fade_t, CValue(0));
    // The car is moved while the picture is still black, which hides the jump. The fade-out must
    // come after this.
    Call(f, ccl_scr_move_to_last_dest);
    Call(f, ccl_scr_stat_change, {CValue("durability"), CValue(8)});
    // Gas is topped up by 4 only when less than 1 is left: 0.5 becomes a request for 4 more, while
    // 1 gets nothing.
    if (Stat(f, "gas") < 1) Call(f, ccl_scr_stat_change, {CValue("gas"), CValue(4)});
  }
  if (Is(f, cv_tow_mode, "fade_out")) {
    const bool done = Tick(f, cv_tow_fade_t, cv_tow_fade_time);
    Set(f, cv_black_overlay_alpha, CValue(Lin(f, R(f, cv_tow_fade_t), 1, -1, R(f, cv_tow_fade_time))));
    if (done) {
      Set(f, cv_tow_fade_t, CValue(0));
      Set(f, cv_mode, CValue("end"));
      // Keeps the board hidden during the end sequence, whose mode alone would not hide it.
      Set(f, cv_tow_done, CValue(true));
    }
  }
}

// Applies the help that an answered call brings. Phone calls it once, as the linger ends and the
// picture is black, so the move to the last destination is not seen. It sets the "success" mode
// itself, which makes Phone start fading back in the same step.
void Answered(const CScriptFrame& f) {
  Set(f, cv_bg_tween_in, CValue(false));
  Set(f, cv_bg_tween_in_sound_played, CValue(true));
  Set(f, cv_can_play_fail_sound, CValue(false));
  const double chance = Num(Read(f, "obj_stats_controller", cv_phone_success_chance));
  // Each answered call halves the chance of the next: 40 becomes 20, then 10. A call that fails
  // leaves it alone.
  Write(f, "obj_stats_controller", cv_phone_success_chance, CValue(chance * 0.5));
  Call(f, ccl_scr_move_to_last_dest);
  Set(f, cv_phone_mode, CValue("success"));
  Set(f, cv_tow_done, CValue(true));
  Call(f, ccl_scr_stat_change, {CValue("money"), CValue(200)});
  Call(f, ccl_scr_stat_change, {CValue("gas"), CValue(7)});
  Call(f, ccl_scr_stat_change, {CValue("durability"), CValue(8)});
  if (Num(ReadAt(f, "obj_stats_controller", cv_upg_id, 5), -1) == -1) {
    Call(f, ccl_scr_upgrade_install, {CValue(0), CValue(5)});
  }
  // Brings back the bottom bar that scr_black_out_select_option sent down when the call began.
  Write(f, "obj_stats_controller", cv_bottom_ui_tween_up, CValue(true));
  Write(f, "obj_stats_controller", cv_bottom_ui_tween_t, CValue(0));
}

// Runs the call through "phone_tween_in", "zoom" and "linger", then "success" or "fail". The
// outcome is already stored in phone_success; this function shows it and carries it out. The tests
// stand in phase order, so a phase that ends passes on to the next within the same step.
void Phone(const CScriptFrame& f) {
  if (!Is(f, cv_phone_mode, "phone_tween_in")) {
    Set(f, cv_phone_wob_t, CValue(R(f, cv_phone_wob_t) + 1));
    // The phone sways by up to 4 pixels, and one full sway takes about 126 steps, 2 pi / 0.05. The
    // timer starts when the slide-in is over, so the sway sets in from near 0 without a jump.
    Set(f, cv_phone_wob_y, CValue(std::sin(R(f, cv_phone_wob_t) * R(f, cv_phone_wob_freq)) * R(f, cv_phone_wob_amp)));
  }
  if (B(f, cv_phone_animate)) {
    // The frame counter grows by 0.1 per step, so each picture stays for about ten steps. When the
    // intro runs out the ringing loop takes its place, and later passes simply restart that loop.
    Set(f, cv_phone_ii, CValue(R(f, cv_phone_ii) + R(f, cv_phone_is)));
    if (Ge(R(f, cv_phone_ii), R(f, cv_phone_iis))) {
      Set(f, cv_phone_ii, CValue(0));
      Set(f, cv_phone_sprite, car_kit::Mine(f, cv_phone_loop_sprite));
      Set(f, cv_phone_iis, car_kit::Mine(f, cv_phone_loop_iis));
    }
  }
  const double in = R(f, cv_phone_in_y), out = R(f, cv_phone_out_y);
  if (Is(f, cv_phone_mode, "phone_tween_in")) {
    const bool done = Tick(f, cv_phone_tween_in_t, cv_phone_tween_in_time);
    // This curve runs slightly past its target before settling, so the phone rises a little too
    // high and drops into place.
    Set(f, cv_phone_y,
        CValue(Tween(f, &qxl_Script_scr_tween_ease_out_back, R(f, cv_phone_tween_in_t), out, in - out,
                     R(f, cv_phone_tween_in_time))));
    if (done) {
      Set(f, cv_phone_tween_in_t, CValue(0));
      Set(f, cv_phone_mode, CValue("zoom"));
    }
  }
  if (Is(f, cv_phone_mode, "zoom")) {
    const bool done = Tick(f, cv_phone_zoom_t, cv_phone_zoom_time);
    // The overlay darkens the scene while the phone, drawn in the later GUI event, stays visible
    // on top.
    Set(f, cv_black_overlay_alpha, CValue(Lin(f, R(f, cv_phone_zoom_t), 0, 1, R(f, cv_phone_zoom_time))));
    if (done) {
      Set(f, cv_phone_mode, CValue("linger"));
      // The ringing stops here, and frame 0 of the outcome's sprite gives the first sight of
      // whether the call was answered.
      Set(f, cv_phone_animate, CValue(false));
      Set(f, cv_phone_ii, CValue(0));
      Set(f, cv_phone_sprite, f.Self(B(f, cv_phone_success) ? cv_phone_success_sprite : cv_phone_fail_sprite).Get());
    }
  }
  if (Is(f, cv_phone_mode, "linger") && Tick(f, cv_phone_linger_t, cv_phone_linger_time)) {
    // "result" does not outlast this block: Answered replaces it with "success", the other branch
    // with "fail".
    Set(f, cv_phone_mode, CValue("result"));
    if (B(f, cv_phone_success)) {
      Answered(f);
    } else {
      Set(f, cv_phone_mode, CValue("fail"));
      Call(f, ccl_scr_camera_zoom_out);
    }
  }
  if (Is(f, cv_phone_mode, "success")) {
    const bool done = Tick(f, cv_phone_success_t, cv_phone_success_time);
    const double t = R(f, cv_phone_success_t), time = R(f, cv_phone_success_time);
    Set(f, cv_phone_y, CValue(Sin(f, t, in, out - in, time)));
    // The phone leaves, the GUI comes back and the black clears on one timer, so all three finish
    // together.
    WorldGuiAlpha(f, Lin(f, t, 0, 1, time));
    Set(f, cv_black_overlay_alpha, CValue(Lin(f, t, 1, -1, time)));
    if (done) {
      Set(f, cv_mode, CValue("end"));
      Set(f, cv_bg_tween_out, CValue(true));
    }
  }
  if (Is(f, cv_phone_mode, "fail")) {
    const bool done = Tick(f, cv_phone_fail_t, cv_phone_fail_time);
    const double t = R(f, cv_phone_fail_t), time = R(f, cv_phone_fail_time);
    Set(f, cv_phone_y, CValue(Sin(f, t, in, out - in, time)));
    Set(f, cv_black_overlay_alpha, CValue(Lin(f, t, 1, -1, time)));
    // The "game_over" test comes after Phone in Sequences, so the ending is created in this same
    // step.
    if (done) Set(f, cv_mode, CValue("game_over"));
  }
}

// Answers whether the screen destroyed itself.
bool Sequences(const CScriptFrame& f) {
  if (Is(f, cv_mode, "towing")) Towing(f);
  if (Is(f, cv_mode, "phone")) Phone(f);
  if (Is(f, cv_mode, "game_over")) {
    // A failed call does not raise the GUI alpha on its way out, so it is restored before the
    // ending appears.
    WorldGuiAlpha(f, 1);
    Call(f, ccl_scr_create_ending, {Call(f, ccl_scr_ending_get_id, {CValue("game_over")})});
    // The mode is still "game_over" when the Destroy event runs, which is how that event knows to
    // leave the music paused.
    f.Call(cfn_instance_destroy);
    return true;
  }
  // This stands after the towing test, so the fade-out it hands over to begins one step later,
  // with the overlay already fully black.
  if (Is(f, cv_mode, "lose_race")) {
    const bool done = Tick(f, cv_lose_race_t, cv_lose_race_time);
    Set(f, cv_black_overlay_alpha, CValue(Sin(f, R(f, cv_lose_race_t), 0, 1, R(f, cv_lose_race_time))));
    if (done) {
      Call(f, ccl_scr_move_to_last_dest);
      Set(f, cv_mode, CValue("towing"));
      Set(f, cv_tow_mode, CValue("fade_out"));
      Write(f, "obj_race_controller", cv_racing, CValue(false));
      Write(f, "obj_race_controller", cv_race_mode, CValue("idle"));
      // With tollmere false the end sequence does not start the car after a lost race.
      Set(f, cv_tollmere, CValue(false));
    }
  }
  if (Is(f, cv_mode, "end")) {
    const bool done = Tick(f, cv_end_t, cv_end_time);
    // Lifts the darkening of the road scene, from 1 to 0 over 120 steps; the overlay used by the
    // tow and the call is a separate value.
    Set(f, cv_black_alpha, CValue(Lin(f, R(f, cv_end_t), 1, -1, R(f, cv_end_time))));
    if (done) {
      // The car starts again when the black-out began on the road, the player pressed drive-on and
      // no race was running. After a tow or a call tollmere is still false, so the car stays put.
      if (Is(f, cv_from_mode, "road") && B(f, cv_tollmere) && !GFlag(cv_RACING)) {
        QXL_WITH(w, f, Obj(f, "obj_road_controller")) w.Call(qxl_Script_scr_car_start_up);
      }
      // RACING is cleared this late because it keeps the button and the board away while the
      // screen lasts.
      if (GFlag(cv_RACING)) {
        ::Global(cv_RACING) = CValue(false);
        if (Exists(f, "obj_race_controller")) f.Call(cfn_instance_destroy, {Obj(f, "obj_race_controller")});
        Write(f, "obj_road_controller", cv_mode, CValue("destination"));
      }
      f.Call(cfn_instance_destroy);
      return true;
    }
  }
  return false;
}

}  // namespace black_out_screen

QXL_EVENT(obj_black_out, Create, 0) {
  using namespace car_kit;
  using namespace black_out_screen;
  // Lower depths are drawn later, so the darkening falls over the road scene.
  Game_SetDepth(f, -998);
  Set(f, cv_mode, CValue("tweening"));
  Set(f, cv_tween_t, CValue(0));
  Set(f, cv_tween_time, CValue(120));
  Set(f, cv_black_alpha, CValue(0));
  Set(f, cv_black_overlay_alpha, CValue(0));
  // These are starting values; scr_black_out overwrites several of them as soon as the instance
  // exists.
  Set(f, cv_from_mode, CValue("not_road"));
  Set(f, cv_go_to_jail, CValue(false));
  Set(f, cv_paused_music, CValue(false));
  Set(f, cv_tollmere, CValue(false));
  Set(f, cv_tow_done, CValue(false));
  Set(f, cv_end_t, CValue(0));
  Set(f, cv_end_time, CValue(120));
  const CValue board = Asset(f, "spr_bo_board");
  // The 11 extra pixels make room for the odometer below the board sprite. A sprite 60 high gives
  // 71, so the board waits at y = -71.
  const double bw = SpriteW(f, board), bh = SpriteH(f, board) + 11;
  Set(f, cv_bg_sprite, board);
  Set(f, cv_bg_w, CValue(bw));
  Set(f, cv_bg_h, CValue(bh));
  Set(f, cv_bg_x, CValue(0));
  Set(f, cv_bg_y_out, CValue(-bh));
  Set(f, cv_bg_y_change, CValue(bh));
  Set(f, cv_bg_y, CValue(-bh));
  // Flags that must exist before the first Step, since Board and the draw events read them.
  for (const CVariableBinding* b :
       {&cv_bg_tween_in, &cv_bg_tween_out, &cv_bg_tween_in_sound_played, &cv_energy_ok, &cv_gas_ok, &cv_durability_ok,
        &cv_all_is_well, &cv_tmbtn_hover, &cv_tmbtn_pressed}) {
    Set(f, *b, CValue(false));
  }
  Set(f, cv_bg_tween_t, CValue(0));
  Set(f, cv_bg_tween_time, CValue(60));
  Set(f, cv_status_signs_y, CValue(3));
  Set(f, cv_status_energy_x, CValue(155));
  Set(f, cv_status_gas_x, CValue(211));
  Set(f, cv_status_car_x, CValue(267));
  const CValue lit = Asset(f, "spr_bo_button_lit");
  Set(f, cv_tmbtn_on_sprite, lit);
  Set(f, cv_tmbtn_hl_sprite, Asset(f, "spr_bo_button_hl"));
  Set(f, cv_tmbtn_x, CValue(144));
  Set(f, cv_tmbtn_y, CValue(18));
  // The lit sprite also sets the size of the clickable area.
  Set(f, cv_tmbtn_w, CValue(SpriteW(f, lit)));
  Set(f, cv_tmbtn_h, CValue(SpriteH(f, lit)));
  Set(f, cv_tmbtn_pressed_t, CValue(0));
  Set(f, cv_tmbtn_pressed_time, CValue(16));
  Set(f, cv_can_play_fail_sound, CValue(true));
  const CValue odometer = Asset(f, "spr_bo_odometer"), digits = Asset(f, "spr_bo_odometer_digits");
  Set(f, cv_odometer_bg_sprite, odometer);
  Set(f, cv_odometer_x, f.Call(cfn_round, {CValue(bw * 0.5 - SpriteW(f, odometer) * 0.5)}));
  // Leaves one pixel between the odometer and the lower edge: a board height of 71 and an odometer
  // 20 high give y = 50.
  Set(f, cv_odometer_y, CValue(bh - 1 - SpriteH(f, odometer)));
  Set(f, cv_odometer_font, digits);
  Set(f, cv_odometer_font_w, CValue(SpriteW(f, digits)));
  Set(f, cv_odometer_font_start_x, CValue(3));
  Set(f, cv_odometer_font_start_y, CValue(0));
  Set(f, cv_odometer_font_spc, CValue(1));
  Set(f, cv_odometer_numbers, CValue(6));
  const CValue distance = Counter(f, 48);
  // An undefined counter is shown as 0.
  const CValue text = f.Call(cfn_string, {distance.IsUndefined() ? CValue(0) : distance});
  std::string digitsText = text.Text() != nullptr ? text.Text() : "0";
  while (digitsText.size() < 6) digitsText = "0" + digitsText;
  for (int i = 0; i < 6; ++i) {
    const char c = digitsText[size_t(i)];
    // Splits the padded text into one number per digit: 1234 becomes "001234" and then 0, 0, 1, 2,
    // 3, 4. A character that is not a digit counts as 0.
    f.Self(cv_odometer_arr)[i] = CValue(c >= '0' && c <= '9' ? c - '0' : 0);
  }
  // Copied at creation, so the walk is weighed against the costs as they stood when the black-out
  // began.
  Set(f, cv_walk_energy_cost, Read(f, "obj_stats_controller", cv_bo_walk_energy_cost));
  Set(f, cv_walk_money_cost, Read(f, "obj_stats_controller", cv_bo_walk_money_cost));
  Set(f, cv_tow_mode, CValue("none"));
  Set(f, cv_tow_fade_t, CValue(0));
  Set(f, cv_tow_fade_time, CValue(80));
  Set(f, cv_tow_linger_t, CValue(0));
  Set(f, cv_tow_linger_time, CValue(120));
  Set(f, cv_tow_money_cost, Read(f, "obj_stats_controller", cv_bo_tow_money_cost));
  Set(f, cv_phone_mode, CValue("none"));
  Set(f, cv_phone_success, CValue(true));
  Set(f, cv_phone_zoom_t, CValue(0));
  // A placeholder length; choosing the phone replaces it with one of the two below.
  Set(f, cv_phone_zoom_time, CValue(400));
  Set(f, cv_phone_zoom_time_success, CValue(350));
  Set(f, cv_phone_zoom_time_fail, CValue(440));
  Set(f, cv_phone_linger_t, CValue(0));
  Set(f, cv_phone_linger_time, CValue(120));
  Set(f, cv_phone_success_t, CValue(0));
  Set(f, cv_phone_success_time, CValue(60));
  Set(f, cv_phone_fail_t, CValue(0));
  Set(f, cv_phone_fail_time, CValue(60));
  Set(f, cv_phone_animate, CValue(true));
  Set(f, cv_phone_wob_t, CValue(0));
  Set(f, cv_phone_wob_freq, CValue(0.05));
  Set(f, cv_phone_wob_amp, CValue(4));
  Set(f, cv_phone_wob_y, CValue(0));
  const CValue intro = Asset(f, "spr_bo_phone_intro");
  Set(f, cv_phone_intro_sprite, intro);
  Set(f, cv_phone_intro_iis, CValue(SpriteN(f, intro)));
  Set(f, cv_phone_is, CValue(0.1));
  // irandom(1) gives 0 or 1, so one of two ringing loops is picked. The answered sprite takes the
  // same number to match its loop.
  const int loop = int(Num(f.Call(cfn_irandom, {CValue(1)}))) == 0 ? 1 : 2;
  const CValue ring = Asset(f, ("spr_bo_phone_ring_" + std::to_string(loop)).c_str());
  Set(f, cv_phone_loop_sprite, ring);
  Set(f, cv_phone_loop_iis, CValue(SpriteN(f, ring)));
  Set(f, cv_phone_success_sprite, Asset(f, ("spr_bo_phone_answered_" + std::to_string(loop)).c_str()));
  Set(f, cv_phone_fail_sprite, Asset(f, "spr_bo_phone_unanswered"));
  Set(f, cv_phone_sprite, intro);
  Set(f, cv_phone_ii, CValue(0));
  Set(f, cv_phone_iis, CValue(SpriteN(f, intro)));
  // 240 is the middle of the 480 wide GUI, so the phone is centred whatever its width.
  Set(f, cv_phone_x, CValue(240 - SpriteW(f, intro) * 0.5));
  // 270 is the lower edge of the GUI, so the phone waits just out of sight. Its raised position
  // centres it on y = 130: a sprite 100 high rests at 80.
  Set(f, cv_phone_y, CValue(270));
  Set(f, cv_phone_out_y, CValue(270));
  Set(f, cv_phone_in_y, CValue(130 - SpriteH(f, intro) * 0.5));
  Set(f, cv_phone_tween_in_t, CValue(0));
  Set(f, cv_phone_tween_in_time, CValue(50));
  Set(f, cv_lose_race_t, CValue(0));
  Set(f, cv_lose_race_time, CValue(60));
}

QXL_EVENT(obj_black_out, Step, 0) {
  using namespace car_kit;
  using namespace black_out_screen;
  const bool pad = Flag(Call(f, ccl_input_player_using_gamepad));
  if (Is(f, cv_mode, "tweening")) {
    const bool done = Tick(f, cv_tween_t, cv_tween_time);
    // On the way to jail the scene is not darkened, but the same 120 steps still pass.
    if (!B(f, cv_go_to_jail)) Set(f, cv_black_alpha, CValue(Lin(f, R(f, cv_tween_t), 0, 1, R(f, cv_tween_time))));
    if (done) {
      Set(f, cv_tween_t, CValue(0));
      Set(f, cv_mode, CValue("none"));
      Set(f, cv_bg_tween_in, CValue(true));
      if (B(f, cv_go_to_jail)) {
        // Replaces the "none" set just above. None of the sequences tests "jail_wait", so this
        // screen then does nothing more by itself.
        Set(f, cv_mode, CValue("jail_wait"));
        Make(f, "obj_prison_ending_controller");
      }
    }
  }
  // Must run before Button, which places its hit area by the height the board has now.
  Board(f);
  Set(f, cv_gas_ok, CValue(false));
  Set(f, cv_durability_ok, CValue(false));
  Set(f, cv_energy_ok, CValue(false));
  Set(f, cv_energy_ok, CValue(Stat(f, "energy") > 0));
  Set(f, cv_gas_ok, CValue(Stat(f, "gas") > 0));
  Set(f, cv_durability_ok, CValue(Stat(f, "durability") > 0));
  Button(f, pad);
  // The button comes up after 16 steps, and a refusal may sound and be clicked again.
  if (B(f, cv_tmbtn_pressed) && Tick(f, cv_tmbtn_pressed_t, cv_tmbtn_pressed_time)) {
    Set(f, cv_can_play_fail_sound, CValue(true));
    Set(f, cv_tmbtn_pressed, CValue(false));
  }
  // Runs last because it can destroy this instance; its answer is not needed as nothing follows.
  Sequences(f);
}

QXL_EVENT(obj_black_out, Step, 2) {
  using namespace car_kit;
  using namespace black_out_screen;
  // This is the end-step event, so a slide requested anywhere in the normal step is heard in that
  // same step.
  if (B(f, cv_bg_tween_in) && !B(f, cv_bg_tween_in_sound_played)) {
    Set(f, cv_bg_tween_in_sound_played, CValue(true));
    Sound(f, "snd_bo_slide_in");
  }
  if (Flag(Call(f, ccl_input_player_using_gamepad)) && !ReadFlag(f, "obj_road_controller", cv_cm_active) &&
      B(f, cv_all_is_well)) {
    Write(f, "obj_input_controller", cv_draw_gp_legend, CValue(true));
    Write(f, "obj_input_controller", cv_gp_legend_string, CValue("[spr_gp_icon_face1,0]: Tollmere."));
  }
}

QXL_EVENT(obj_black_out, Draw, 0) {
  using namespace car_kit;
  using namespace black_out_screen;
  f.Call(cfn_draw_set_colour, {CValue(GNum(cv_MENU_COL, 0))});
  // At full fade the rectangle has an alpha of 0.75, so the road stays faintly visible.
  f.Call(cfn_draw_set_alpha, {CValue(R(f, cv_black_alpha) * 0.75)});
  f.Call(cfn_draw_rectangle, {CValue(0), CValue(0), CValue(kGuiW), CValue(kGuiH), CValue(false)});
  f.Call(cfn_draw_set_alpha, {CValue(1)});
  // The menu and the car are drawn again above the darkening, so they keep their full brightness.
  // Both run as the road controller, whose fields give the car's place from camera, road height
  // and speed offset.
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    w.Call(qxl_Script_scr_draw_car_menu);
    auto n = [&](const CVariableBinding& b) { return Num(w.Self(b).Get()); };
    w.Call(qxl_Script_scr_draw_car,
           {CValue(n(cv_cam_x) + n(cv_car_x) + n(cv_car_speed_x)), CValue(n(cv_road_y) + n(cv_cam_y) - n(cv_car_h) + 1),
            CValue(CurrentCar()), CValue(0), CValue(1), car_kit::Mine(w, cv_car_bump),
            car_kit::Mine(w, cv_car_wheel_angle), car_kit::Mine(w, cv_car_angle), car_kit::Mine(w, cv_car_draw_driver),
            car_kit::Mine(w, cv_front_window_down), CValue(kWhite), CValue()});
  }
  // This second rectangle covers the car and the menu too. Its colour is not set again here: it
  // relies on scr_draw_car leaving MENU_COL behind, which the shadow does.
  f.Call(cfn_draw_set_alpha, {CValue(R(f, cv_black_overlay_alpha))});
  f.Call(cfn_draw_rectangle, {CValue(0), CValue(0), CValue(kGuiW), CValue(kGuiH), CValue(false)});
  f.Call(cfn_draw_set_alpha, {CValue(1)});
}

QXL_EVENT(obj_black_out, Draw, 73) {
  using namespace car_kit;
  using namespace black_out_screen;
  // The GUI surface is the world drawer's: without one there is no GUI pass.
  if (!Exists(f, "obj_world_drawer")) return;
  Call(f, ccl_scr_draw_gui_begin);
  // Hides the board in much the same cases in which Button ignores input. Mode "end" is left out,
  // so that after drive-on the board can be seen sliding away.
  const bool hidden = Is(f, cv_mode, "towing") || Is(f, cv_mode, "phone") || Is(f, cv_mode, "game_over") ||
                      Is(f, cv_mode, "lose_race") || B(f, cv_tow_done) || Exists(f, "obj_time_pass") ||
                      Exists(f, "obj_vignette") || B(f, cv_go_to_jail) || GFlag(cv_RACING);
  if (!hidden) {
    const double bx = R(f, cv_bg_x), by = R(f, cv_bg_y);
    Draw(f, car_kit::Mine(f, cv_bg_sprite), 0, bx, by, 1);
    // Each lit sign picks one of these alphas at random on every draw, which makes it flicker.
    const double flicker[3] = {1, 0.95, 0.98};
    const struct {
      const CVariableBinding* ok;
      const CVariableBinding* x;
      const char* sprite;
    } signs[] = {{&cv_energy_ok, &cv_status_energy_x, "spr_bo_sign_energy"},
                 {&cv_gas_ok, &cv_status_gas_x, "spr_bo_sign_gas"},
                 {&cv_durability_ok, &cv_status_car_x, "spr_bo_sign_car"}};
    for (const auto& s : signs) {
      // A sign warns of a lack, so a resource that is present has none.
      if (B(f, *s.ok)) continue;
      Draw(f, Asset(f, s.sprite), 0, bx + R(f, *s.x), by + R(f, cv_status_signs_y),
           flicker[int(Num(f.Call(cfn_irandom, {CValue(2)})))]);
    }
    const double tx = bx + R(f, cv_tmbtn_x), ty = by + R(f, cv_tmbtn_y);
    if (B(f, cv_all_is_well)) {
      Draw(f, car_kit::Mine(f, cv_tmbtn_on_sprite), 0, tx, ty, flicker[int(Num(f.Call(cfn_irandom, {CValue(2)})))]);
    }
    if (B(f, cv_tmbtn_pressed)) {
      Draw(f, Asset(f, B(f, cv_all_is_well) ? "spr_bo_button_pressed_ok" : "spr_bo_button_pressed_refused"), 0, tx, ty,
           1);
    } else if (B(f, cv_tmbtn_hover)) {
      Draw(f, car_kit::Mine(f, cv_tmbtn_hl_sprite), 0, tx, ty, 1);
    }
    const double ox = bx + R(f, cv_odometer_x), oy = by + R(f, cv_odometer_y);
    Draw(f, car_kit::Mine(f, cv_odometer_bg_sprite), 0, ox, oy, 1);
    const CValue digits = car_kit::Mine(f, cv_odometer_arr);
    // The pitch is the digit width plus a gap of 1. With digits 8 wide they start 3, 12 and 21
    // pixels into the odometer. The digit itself is the frame number in the digit sprite.
    const double step = R(f, cv_odometer_font_w) + R(f, cv_odometer_font_spc);
    for (int i = 0; i < int(R(f, cv_odometer_numbers)); ++i) {
      Draw(f, car_kit::Mine(f, cv_odometer_font), AtNum(digits, i), ox + R(f, cv_odometer_font_start_x) + step * i,
           oy + R(f, cv_odometer_font_start_y), 1);
    }
  }
  // Stands outside the test above, because the phone mode is one of those that hide the board.
  if (Is(f, cv_mode, "phone")) {
    Draw(f, car_kit::Mine(f, cv_phone_sprite), R(f, cv_phone_ii), R(f, cv_phone_x),
         R(f, cv_phone_y) + R(f, cv_phone_wob_y), 1);
  }
  Call(f, ccl_scr_draw_gui_end);
}

QXL_EVENT(obj_black_out, Destroy, 0) {
  using namespace car_kit;
  f.Call(qxl_Script_scr_driver_change_sprite,
         {Read(f, "obj_road_controller", cv_driver_wake_sprite), CValue(1), CValue()});
  // Resumes the music if this black-out paused it, but a game over leaves it silent.
  if (B(f, cv_paused_music) && !Is(f, cv_mode, "game_over")) Call(f, ccl_scr_music_resume);
}
