// The small feedback objects: the reward record (closed by the space bar or
// a click in its rectangle, never drawn), the interface sprite effects and
// their delayed variant, the road event's scrolling name banner and the
// camera flash.
// Invariants: a sprite effect ends in the Step its last play ends, before
// it would draw frame `iis`, and a `destroy` request ends it after that
// Step's advance; the banner ends in the step it reaches `goal_x`; the
// camera flash lasts eight steps whatever the frame time.
#include "game/tutorial/TutorialNames.h"

QXL_EVENT(obj_reward_message, Create, 0) {
  using namespace tut;
  f.Self(tv_text) = CValue("You received:");
  f.Self(tv_w) = CValue(100);
  f.Self(tv_h) = CValue(48);
  // Half the width is taken off the centre of the 480-wide screen, so the rectangle runs from 190
  // to 290.
  SetMine(f, "x", CValue(240 - 100 * 0.5));
  SetMine(f, "y", CValue(70));
  f.Self(tv_rewards) = CValue(0);
  f.Self(tv_reward_x) = CValue(240);
  f.Self(tv_reward_y_start) = CValue(20);
  f.Self(tv_reward_y_sep) = CValue(8);
  f.Self(tv_reward_type) = CValue(-1);
  f.Self(tv_reward_amount) = CValue(-1);
  f.Self(tv_reward_item) = CValue(-1);
  f.Self(tv_reward_ailment) = CValue(-1);
  f.Self(tv_close_message) = CValue("-click to close-");
  f.Self(tv_close_message_y) = CValue(48 - 2);
}

QXL_EVENT(obj_reward_message, Step, 0) {
  using namespace tut;
  // The key is tested first and the click only in the other branch, so the instance is destroyed
  // at most once in a Step even if both come together.
  if (f.Call(tf_keyboard_check_pressed, {CValue(32)}).Bool()) {
    f.Call(tf_instance_destroy);
  } else if (ClickPressed(f)) {
    const double mx = Num(Global(var_MX).Get(), -1e9), my = Num(Global(var_MY).Get(), -1e9);
    const double x = Me(f).m_x, y = Me(f).m_y;
    // Both edges count as inside: 190 to 290 across and 70 to 118 down.
    if (x <= mx && mx <= x + f.Self(tv_w).Real() && y <= my && my <= y + f.Self(tv_h).Real()) {
      f.Call(tf_instance_destroy);
    }
  }
}

QXL_SCRIPT(scr_create_gui_effect) {
  using namespace tut;
  // The engine call wants the depth third, but this script takes it as its fourth argument, after
  // the sprite; hence the order 0, 1, 3.
  const CValue e =
      f.Call(tf_instance_create_depth, {f.Arg(0), f.Arg(1), f.Arg(3), Game_ObjectIndex(f, "obj_gui_effect")});
  f.Of(e, tv_sprite) = f.Arg(2);
  // Create has already counted the frames of the default sprite. The count must be taken again for
  // the sprite given here, or the effect would end at the wrong frame.
  f.Of(e, tv_iis) = f.Call(tf_sprite_get_number, {f.Arg(2)});
  f.Of(e, tv_loops_max) = f.Arg(4);
  f.Of(e, tv_col) = f.Arg(5);
  f.Of(e, tv_alpha) = f.Arg(6);
  f.Return(e);
}
TUT_BIND(scr_create_gui_effect)

QXL_EVENT(obj_gui_effect, Create, 0) {
  using namespace tut;
  f.Self(tv_sprite) = Game_ObjectIndex(f, "spr_gui_effect_default");
  f.Self(tv_ii) = CValue(0);
  // Frames per step: a sprite of 6 frames plays for 40 steps. The value has no exact binary form,
  // so the sum may fall a hair short of the whole number, which a plain comparison could miss by a
  // step.
  f.Self(tv_is) = CValue(0.15);
  f.Self(tv_iis) = f.Call(tf_sprite_get_number, {f.Self(tv_sprite).Get()});
  f.Self(tv_loops) = CValue(0);
  f.Self(tv_loops_max) = CValue(1);
  f.Self(tv_col) = CValue(kWhite);
  f.Self(tv_alpha) = CValue(1);
  f.Self(tv_delay) = CValue(0);
  f.Self(tv_destroy) = CValue(false);
}

QXL_EVENT(obj_gui_effect, Step, 0) {
  using namespace tut;
  // While the delay runs the frame stands still, though Draw still shows it. A delay of 2 uses up
  // two Steps, and the third is the first to advance.
  if (Num(f.Self(tv_delay).Get()) > kSlack) {
    f.Self(tv_delay) = CValue(Num(f.Self(tv_delay).Get()) - 1);
  } else {
    f.Self(tv_ii) += f.Self(tv_is).Get();
    if (Reached(f.Self(tv_ii).Real(), Num(f.Self(tv_iis).Get()))) {
      f.Self(tv_loops) += CValue(1);
      // A count of 0 plays once, like 1.
      if (f.Self(tv_loops).Real() < Num(f.Self(tv_loops_max).Get()) - kSlack) {
        // Goes back to exactly 0 and drops any overshoot, so every play takes the same number of
        // steps.
        f.Self(tv_ii) = CValue(0);
      } else {
        f.Call(tf_instance_destroy);
        // Leaves at once, so the request below can't destroy the instance a second time.
        return;
      }
    }
  }
  // Stands outside the delay branch, so a request also ends an effect that is still waiting.
  if (Flag(f.Self(tv_destroy).Get())) f.Call(tf_instance_destroy);
}

// Empty on purpose: an object without a Draw event has its sprite drawn by the engine, and
// defining one, even with no body, turns that off.
QXL_EVENT(obj_gui_effect, Draw, 0) {}

QXL_EVENT(obj_gui_effect, Draw, 73) {
  using namespace tut;
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(tf_draw_sprite_ext,
         {f.Self(tv_sprite).Get(), f.Self(tv_ii).Get(), CValue(double(Me(f).m_x)), CValue(double(Me(f).m_y)),
          CValue(double(Me(f).m_imageXScale)), CValue(double(Me(f).m_imageYScale)), CValue(double(Me(f).m_imageAngle)),
          f.Self(tv_col).Get(), f.Self(tv_alpha).Get()});
  f.Call(qxl_Script_scr_draw_gui_end);
}

QXL_EVENT(obj_gui_effect_delayed, Create, 0) {
  using namespace tut;
  f.Self(tv_sprite) = Game_ObjectIndex(f, "spr_gui_effect_default");
  f.Self(tv_loops_max) = CValue(1);
  f.Self(tv_col) = CValue(kWhite);
  f.Self(tv_alpha) = CValue(1);
  // The holder only waits. Its fields are read when the alarm fires, so they can be set at any
  // time in the 200 steps before.
  f.Call(tf_alarm_set, {CValue(0), CValue(200)});
}

QXL_EVENT(obj_gui_effect_delayed, Alarm, 0) {
  using namespace tut;
  // Passes the holder's own position and depth on, so the effect appears where the holder stands.
  f.Call(qxl_Script_scr_create_gui_effect, {Mine(f, "x"), Mine(f, "y"), f.Self(tv_sprite).Get(), Mine(f, "depth"),
                                            f.Self(tv_loops_max).Get(), f.Self(tv_col).Get(), f.Self(tv_alpha).Get()});
  f.Call(tf_instance_destroy);
}

QXL_EVENT(obj_gui_sprite_scrolling, Create, 0) {
  using namespace tut;
  Game_SetDepth(f, -11);
  f.Self(tv_sprite) = CValue(3747);
  f.Self(tv_base_col) = CValue(12117741);
  f.Self(tv_text) = CValue("nah");
  f.Self(tv_warning_sprite) = CValue(3748);
  f.Self(tv_ws_w) = f.Call(tf_sprite_get_width, {f.Self(tv_warning_sprite).Get()});
  f.Self(tv_w) = f.Call(tf_sprite_get_width, {f.Self(tv_sprite).Get()});
  f.Self(tv_h) = f.Call(tf_sprite_get_height, {f.Self(tv_sprite).Get()});
  SetMine(f, "x", CValue(532));
  // Centres the banner on 135, half the screen height, and lifts it by 8. With a height of 30 this
  // gives 120 - 8 = 112.
  SetMine(f, "y", CValue(f.Call(tf_round, {CValue(135 - f.Self(tv_h).Real() * 0.5)}).Real() - 8));
  f.Self(tv_tween_time) = CValue(120);
  f.Self(tv_tween_t) = CValue(0);
  // With a warning width of 20 and a banner width of 300, x runs from 552 to -300 in 120 steps,
  // about 7.1 pixels a step if the ease is linear.
  f.Self(tv_start_x) = CValue(532 + f.Self(tv_ws_w).Real());
  f.Self(tv_goal_x) = CValue(-f.Self(tv_w).Real());
  if (Exists(f, "obj_glovebox_lid")) {
    const CValue lid = Obj(f, "obj_glovebox_lid");
    f.Of(lid, tv_gp_gb_mode) = CValue(false);
    // The mode flag is cleared for any lid, but the closing script runs only if the lid is open.
    if (IsText(f.Of(lid, tv_mode).Get(), "opened")) Game_CallByName(f, tc_scr_gb_close);
  }
}

QXL_EVENT(obj_gui_sprite_scrolling, Step, 0) {
  using namespace tut;
  f.Self(tv_tween_t) += CValue(1);
  const double start = f.Self(tv_start_x).Real();
  SetMine(f, "x",
          f.Call(qxl_Script_scr_tween_in_lin, {f.Self(tv_tween_t).Get(), CValue(start),
                                               CValue(f.Self(tv_goal_x).Real() - start), f.Self(tv_tween_time).Get()}));
  if (Reached(f.Self(tv_tween_t).Real(), f.Self(tv_tween_time).Real())) f.Call(tf_instance_destroy);
}

QXL_EVENT(obj_gui_sprite_scrolling, Draw, 73) {
  using namespace tut;
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(tf_draw_set_font, {CValue(kFontBanner)});
  f.Call(tf_draw_set_valign, {CValue(kAlignTop)});
  f.Call(tf_draw_set_halign, {CValue(kAlignLeft)});
  // Only the text is drawn. The two sprites serve for their sizes, which set the height and both
  // ends of the path.
  f.Call(qxl_Script_scr_draw_text_outline, {CValue(double(Me(f).m_x)), CValue(double(Me(f).m_y)), f.Self(tv_text).Get(),
                                            f.Self(tv_base_col).Get(), Global(var_MENU_COL).Get()});
  f.Call(qxl_Script_scr_draw_gui_end);
}

QXL_EVENT(obj_camera_flash, Create, 0) {
  using namespace tut;
  f.Self(tv_alpha) = CValue(1);
  // The fade starts from this value: Step runs the opacity from 0.25 down to 0.
  f.Self(tv_alpha_start) = CValue(0.25);
  f.Self(tv_fade_t) = CValue(0);
  f.Self(tv_fade_time) = CValue(8);
  Game_SetDepth(f, -999999);
}

QXL_EVENT(obj_camera_flash, Step, 0) {
  using namespace tut;
  f.Self(tv_fade_t) += CValue(1);
  const double start = f.Self(tv_alpha_start).Real();
  f.Self(tv_alpha) = f.Call(qxl_Script_scr_tween_in_exp,
                            {f.Self(tv_fade_t).Get(), CValue(start), CValue(-start), f.Self(tv_fade_time).Get()});
  if (Reached(f.Self(tv_fade_t).Real(), f.Self(tv_fade_time).Real())) f.Call(tf_instance_destroy);
}

QXL_EVENT(obj_camera_flash, Draw, 73) {
  using namespace tut;
  f.Call(qxl_Script_scr_draw_gui_begin);
  // The draw alpha is shared state, so it is put back to 1 after the rectangle; otherwise later
  // drawing would come out faded too.
  f.Call(tf_draw_set_alpha, {f.Self(tv_alpha).Get()});
  f.Call(tf_draw_set_colour, {Global(var_TEXT_COL).Get()});
  f.Call(tf_draw_rectangle, {CValue(0), CValue(0), CValue(480), CValue(270), CValue(false)});
  f.Call(tf_draw_set_alpha, {CValue(1)});
  f.Call(qxl_Script_scr_draw_gui_end);
}
