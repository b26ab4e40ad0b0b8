// The floating effect above the car: an icon and an outlined text that
// linger while newer effects keep arriving, then rise 32 room pixels while
// fading out; in experience mode a hitchhiker's framed portrait and a small
// bar that fills towards the experience gained.
// Invariants: `mode` goes from "linger" to "tween" once and never back; the
// effect dies in the step its fade count reaches its length, so it is never
// drawn at alpha 0; without the road controller or the camera it keeps its
// last anchor and still expires; the level-up sound plays at most once.
#include "game/tutorial/TutorialNames.h"

namespace stat_effect {

using namespace tut;

// The fourth value is a change, not an end: a tween from 80 to 130 passes 80 and 50, and the fade
// passes 1 and -1.
CValue Tween(const CScriptFrame& f, ScriptFunction tween, const CValue& t, double start, double change,
             const CValue& time) {
  return f.Call(tween, {t, CValue(start), CValue(change), time});
}

// The tween runs over total experience, from start to goal; the bar shows what is left after
// taking off `hh_bar_exp_passed`, the sum of the levels already filled. With start 80, goal 130
// and a maximum of 100, a tween value of 110 fills the level: passed becomes 100, the bar restarts
// at 10, and a later value of 120 shows as 20.
void ExperienceBar(const CScriptFrame& f) {
  f.Self(tv_exp_tween_t) += CValue(1);
  const double start = Num(f.Self(tv_hh_bar_exp_start).Get()), goal = Num(f.Self(tv_hh_bar_exp_goal).Get());
  const double shown = Tween(f, qxl_Script_scr_tween_in_out_sin, f.Self(tv_exp_tween_t).Get(), start, goal - start,
                             f.Self(tv_exp_tween_time).Get())
                           .Real() -
                       Num(f.Self(tv_hh_bar_exp_passed).Get());
  f.Self(tv_hh_bar_exp) = CValue(shown);
  // The fallback of 1 stands in for a maximum that is not a number, so that the division below has
  // a divisor.
  const double max = Num(f.Self(tv_hh_bar_exp_max).Get(), 1);
  f.Self(tv_hh_bar_perc) = CValue(shown / max);
  if (Reached(shown, max)) {
    // The flag does two jobs: it keeps the sound from repeating, and it tells the test further
    // down that a level was gained in this effect.
    if (!Flag(f.Self(tv_lvl_up_sfx_played).Get())) {
      f.Self(tv_lvl_up_sfx_played) = CValue(true);
      Game_CallByName(f, tc_scr_sfx_play, {Game_ObjectIndex(f, "snd_hh_level_up"), CValue(), CValue()});
    }
    f.Self(tv_hh_bar_exp_passed) = CValue(Num(f.Self(tv_hh_bar_exp_passed).Get()) + max);
    f.Self(tv_hh_bar_exp) = CValue(shown - max);
    f.Self(tv_hh_bar_exp_max) = Game_CallByName(f, tc_scr_hh_get_max_exp, {CValue(Num(f.Self(tv_hh_level).Get()) + 1)});
    f.Self(tv_hh_bar_perc) = CValue((shown - max) / Num(f.Self(tv_hh_bar_exp_max).Get(), 1));
  }
  // Without a readable `level_max` this stays 0, and then a gained level shows the bar full, as
  // reaching the last level does: at level 4 with a `level_max` of 5, 4 + 1 >= 5 pins the bar at
  // 1.
  double levelMax = 0;
  ReadField(f, "obj_social_ui", tv_level_max, &levelMax);
  if (Flag(f.Self(tv_lvl_up_sfx_played).Get()) && Num(f.Self(tv_hh_level).Get()) + 1 >= levelMax) {
    f.Self(tv_hh_bar_perc) = CValue(1);
  }
  // Clearing this stops Step from calling here again; the bar keeps its last values while the
  // effect fades.
  if (Reached(f.Self(tv_exp_tween_t).Real(), f.Self(tv_exp_tween_time).Real())) f.Self(tv_tween_exp) = CValue(false);
}

// Follows the car and the camera; without either (or its fields) the last anchor stays.
void Follow(const CScriptFrame& f) {
  double carX = 0, camX = 0, carW = 0, roadY = 0;
  // All four reads must succeed before the anchor moves. If one fails, the old anchor is still
  // projected through the camera below.
  if (ReadField(f, "obj_road_controller", tv_car_x, &carX) && ReadField(f, "obj_road_controller", tv_cam_x, &camX) &&
      ReadField(f, "obj_road_controller", tv_car_w, &carW) && ReadField(f, "obj_road_controller", tv_road_y, &roadY)) {
    // The horizontal anchor jumps straight to the car: 100 + 300 + 80 * 0.5 - 20 gives 420.
    f.Self(tv_draw_x) = CValue(carX + camX + carW * 0.5 - 20);
    const double target = roadY - 64 + Num(f.Self(tv_extra_y).Get());
    const double y = Num(f.Self(tv_draw_y).Get());
    // The height closes a tenth of the gap per step (from 100 towards 0: 90, then 81), so a 16
    // pixel restack glides instead of jumping.
    f.Self(tv_draw_y) = CValue(y + (target - y) * 0.1);
  }
  double zx = 0, zy = 0, zw = 0, zh = 0;
  if (ReadField(f, "obj_camera", tv_zoom_x, &zx) && ReadField(f, "obj_camera", tv_zoom_y, &zy) &&
      ReadField(f, "obj_camera", tv_zoom_w, &zw) && ReadField(f, "obj_camera", tv_zoom_h, &zh) && zw != 0 && zh != 0) {
    // Maps the room position to the 480 by 270 screen through the camera's view: 420 in a view
    // starting at 300 and 240 wide lands at 240.
    f.Self(tv_actual_draw_x) = CValue((Num(f.Self(tv_draw_x).Get()) - zx) / zw * 480);
    f.Self(tv_actual_draw_y) = CValue((Num(f.Self(tv_draw_y).Get()) - zy) / zh * 270);
  }
}

}  // namespace stat_effect

// These are defaults for a plain "+1" energy effect. The creating scripts overwrite sprite, text
// and offsets afterwards, and read back `start_y`, `mode` and `hh_portait_offset`, so those need
// values here.
QXL_EVENT(obj_stat_effect, Create, 0) {
  using namespace tut;
  f.Self(tv_number_string) = CValue("+1");
  f.Self(tv_lvl_up_sfx_played) = CValue(false);
  f.Self(tv_mode) = CValue("linger");
  f.Self(tv_linger_t) = CValue(0);
  f.Self(tv_linger_time) = CValue(100);
  f.Self(tv_start_y) = CValue(0);
  f.Self(tv_extra_y) = CValue(0);
  f.Self(tv_sprite) = Game_CallByName(f, tc_scr_threat_get_icon_status, {CValue("energy")});
  f.Self(tv_sprite_x_offset) = CValue(-8);
  f.Self(tv_sprite_y_offset) = CValue(-4);
  f.Self(tv_number_x_offset) = CValue(8);
  f.Self(tv_number_y_offset) = CValue(0);
  f.Self(tv_text_col) = Global(var_TEXT_COL_GOOD);
  f.Self(tv_ol_col) = Global(var_MENU_COL);
  f.Self(tv_draw_x) = CValue(0);
  double roadY = 64;  // no road line: the anchor starts at 0
  ReadField(f, "obj_road_controller", tv_road_y, &roadY);
  // Starting on the target height keeps a new effect from gliding in from the top of the room.
  f.Self(tv_draw_y) = CValue(roadY - 64 + Num(f.Self(tv_extra_y).Get()));
  f.Self(tv_actual_draw_x) = f.Self(tv_draw_x).Get();
  f.Self(tv_actual_draw_y) = f.Self(tv_draw_y).Get();
  f.Self(tv_hh_exp_mode) = CValue(false);
  f.Self(tv_hh_portait_offset) = CValue(-6);
  f.Self(tv_hh_bar_w) = CValue(32);
  f.Self(tv_hh_bar_h) = CValue(2);
  f.Self(tv_hh_bar_x) = CValue(30);
  f.Self(tv_hh_bar_y) = CValue(2);
  f.Self(tv_hh_level) = CValue(1);
  f.Self(tv_hh_bar_exp_start) = CValue(0);
  f.Self(tv_hh_bar_exp_goal) = CValue(0);
  f.Self(tv_hh_bar_exp) = CValue(0);
  f.Self(tv_hh_bar_exp_passed) = CValue(0);
  f.Self(tv_hh_bar_exp_max) = Game_CallByName(f, tc_scr_hh_get_max_exp, {f.Self(tv_hh_level).Get()});
  // A filler between 0.3 and 0.7; in experience mode the first ExperienceBar call replaces it.
  f.Self(tv_hh_bar_perc) = CValue(f.Call(tf_random, {CValue(0.4)}).Real() + 0.3);
  f.Self(tv_tween_exp) = CValue(true);
  f.Self(tv_exp_tween_t) = CValue(0);
  f.Self(tv_exp_tween_time) = CValue(60);
  f.Self(tv_alpha) = CValue(1);
  f.Self(tv_tween_y_change) = CValue(-32);
  f.Self(tv_tween_t) = CValue(0);
  f.Self(tv_tween_time) = CValue(60);
}

QXL_EVENT(obj_stat_effect, Step, 0) {
  using namespace tut;
  using namespace stat_effect;
  if (IsText(f.Self(tv_mode).Get(), "linger")) {
    // Copied each step because Stack lowers `start_y` by 16 from outside when a newer effect
    // arrives: three lingering effects sit at -32, -16 and 0.
    f.Self(tv_extra_y) = f.Self(tv_start_y).Get();
    // Begin sets this back to 0 on the effects on screen, so the 100 steps count from the newest
    // arrival.
    f.Self(tv_linger_t) += CValue(1);
    if (Reached(f.Self(tv_linger_t).Real(), f.Self(tv_linger_time).Real())) f.Self(tv_mode) = CValue("tween");
  }
  // Not an else: the step that ends the lingering also takes the first tween step. Undisturbed,
  // 100 linger steps and 60 tween steps share one, and the effect ends in its 159th step.
  if (IsText(f.Self(tv_mode).Get(), "tween")) {
    f.Self(tv_tween_t) += CValue(1);
    const CValue t = f.Self(tv_tween_t), time = f.Self(tv_tween_time);
    // Adding `start_y` makes the rise begin from the effect's place in the stack: from -16 a full
    // change of -32 leads to -48.
    f.Self(tv_extra_y) =
        CValue(Tween(f, qxl_Script_scr_tween_in_out_sin, t, 0, f.Self(tv_tween_y_change).Real(), time).Real() +
               f.Self(tv_start_y).Real());
    f.Self(tv_alpha) = Tween(f, qxl_Script_scr_tween_in_lin, t, 1, -1, time);
    // This does not leave the event; the code below still runs for this step.
    if (Reached(t.Real(), time.Real())) f.Call(tf_instance_destroy);
  }
  if (Flag(f.Self(tv_hh_exp_mode).Get()) && Flag(f.Self(tv_tween_exp).Get())) ExperienceBar(f);
  // Comes last because it reads the `extra_y` set above; earlier, the anchor would trail by a
  // step.
  Follow(f);
}

QXL_EVENT(obj_stat_effect, Draw, 73) {
  using namespace tut;
  // Returning before the GUI begin call keeps begin and end paired. Step does not look at the
  // ending, so a hidden effect still runs out.
  if (Exists(f, "obj_ending")) return;
  const CValue textCol = Global(var_TEXT_COL), menuCol = Global(var_MENU_COL);
  const double ax = Num(f.Self(tv_actual_draw_x).Get()), ay = Num(f.Self(tv_actual_draw_y).Get());
  const bool exp = Flag(f.Self(tv_hh_exp_mode).Get());
  const CValue sx(ax + Num(f.Self(tv_sprite_x_offset).Get())), sy(ay + Num(f.Self(tv_sprite_y_offset).Get()));
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(tf_draw_set_halign, {CValue(kAlignLeft)});
  f.Call(tf_draw_set_valign, {CValue(kAlignTop)});
  f.Call(tf_draw_set_font, {CValue(kFontSmall)});
  f.Call(tf_draw_set_alpha, {f.Self(tv_alpha).Get()});
  // Background, portrait, frame: this order leaves the frame on top of the portrait's edges.
  if (exp) f.Call(tf_draw_sprite, {Game_ObjectIndex(f, "spr_hh_button_frame_bg"), CValue(0), sx, sy});
  const CValue sprite = f.Self(tv_sprite);
  // -1 is what the floating text script stores when it is given no sprite; the text is then drawn
  // alone.
  if (IsNumber(sprite) && sprite.Real() != -1) f.Call(tf_draw_sprite, {sprite, CValue(0), sx, sy});
  if (exp) f.Call(tf_draw_sprite, {Game_ObjectIndex(f, "spr_hh_button_frame"), CValue(0), sx, sy});
  f.Call(qxl_Script_scr_draw_text_outline,
         {CValue(ax + Num(f.Self(tv_number_x_offset).Get())), CValue(ay + Num(f.Self(tv_number_y_offset).Get())),
          f.Self(tv_number_string).Get(), f.Self(tv_text_col).Get(), f.Self(tv_ol_col).Get()});
  if (exp) {
    const double x1 = ax + Num(f.Self(tv_hh_bar_x).Get()), bw = Num(f.Self(tv_hh_bar_w).Get());
    const double x2 = x1 + bw, y1 = ay + Num(f.Self(tv_hh_bar_y).Get()), y2 = y1 + Num(f.Self(tv_hh_bar_h).Get());
    const auto box = [&](const CValue& col, double a, double b, double c, double d) {
      f.Call(tf_draw_set_colour, {col});
      f.Call(tf_draw_rectangle, {CValue(a), CValue(b), CValue(c), CValue(d), CValue(false)});
    };
    // Each box covers the middle of the one before: 2 pixels of margin, then 1, which leaves a one
    // pixel border in the text colour around a menu coloured trough.
    box(textCol, x1 - 2, y1 - 2, x2 + 2, y2 + 2);
    box(menuCol, x1 - 1, y1 - 1, x2 + 1, y2 + 1);
    // The fill grows from the left edge: a share of 0.5 of a 32 wide bar ends 16 pixels after
    // `x1`.
    box(textCol, x1, y1, x1 + bw * Num(f.Self(tv_hh_bar_perc).Get()), y2);
  }
  // Draw alpha is shared state; left faded, it would carry over to whatever is drawn next.
  f.Call(tf_draw_set_alpha, {CValue(1)});
  f.Call(qxl_Script_scr_draw_gui_end);
}
