// The passive hint box: a title and a text at the top centre that fade in,
// stay until the box is clicked (or a top close button is activated), then
// fade out and go. It stops nothing and consumes no input.
// Invariants: a new hint replaces the box on screen at once; a click during
// the fade-in starts the fade-out from the opacity reached, never a jump
// (the sine ease is symmetric, so the fade-out at T - t equals the fade-in
// at t).
#include "game/tutorial/TutorialNames.h"

QXL_SCRIPT(scr_create_passive_tutorial_message) {
  using namespace tut;
  const CValue box = Obj(f, "obj_tutorial_passive_message");
  if (Exists(f, "obj_tutorial_passive_message")) f.Call(tf_instance_destroy, {box});
  const CValue made = Make(f, "obj_tutorial_passive_message");
  f.Of(made, tv_title) = f.Arg(0);
  f.Of(made, tv_text) = f.Arg(1);
}
TUT_BIND(scr_create_passive_tutorial_message)

QXL_EVENT(obj_tutorial_passive_message, Create, 0) {
  using namespace tut;
  f.Self(tv_w) = CValue(200);
  f.Self(tv_h) = CValue(48);
  f.Self(tv_title) = CValue("temp");
  f.Self(tv_title_x) = CValue(f.Self(tv_w).Real() * 0.5);
  f.Self(tv_title_y) = CValue(2);
  f.Self(tv_text) = CValue("Do this and that");
  f.Self(tv_text_x) = CValue(f.Self(tv_w).Real() * 0.5);
  f.Self(tv_text_y) = CValue(20);
  f.Self(tv_text_w) = CValue(f.Self(tv_w).Real() * 0.8);
  f.Self(tv_text_sep) = CValue(10);
  f.Self(tv_alpha) = CValue(0);
  f.Self(tv_tween_in) = CValue(true);
  f.Self(tv_tween_in_t) = CValue(0);
  f.Self(tv_tween_in_time) = CValue(60);
  f.Self(tv_tween_out) = CValue(false);
  f.Self(tv_tween_out_t) = CValue(0);
  f.Self(tv_tween_out_time) = CValue(60);
  SetMine(f, "x", CValue(240 - f.Self(tv_w).Real() * 0.5));
  SetMine(f, "y", CValue(8));
}

QXL_EVENT(obj_tutorial_passive_message, Step, 0) {
  using namespace tut;
  const double mx = Num(Global(var_MX).Get(), -1), my = Num(Global(var_MY).Get(), -1);
  if (Flag(f.Self(tv_tween_in).Get())) {
    f.Self(tv_tween_in_t) += CValue(1);
    f.Self(tv_alpha) = f.Call(qxl_Script_scr_tween_in_out_sin,
                              {f.Self(tv_tween_in_t).Get(), CValue(0), CValue(1), f.Self(tv_tween_in_time).Get()});
    if (Reached(f.Self(tv_tween_in_t).Real(), f.Self(tv_tween_in_time).Real())) f.Self(tv_tween_in) = CValue(false);
  }
  const double x = Me(f).m_x, y = Me(f).m_y;
  const bool over = x <= mx && mx < x + f.Self(tv_w).Real() && y <= my && my < y + f.Self(tv_h).Real();
  if (over && ClickPressed(f)) {
    if (Flag(f.Self(tv_tween_in).Get())) {
      f.Self(tv_tween_out_t) = CValue(f.Self(tv_tween_in_time).Real() - f.Self(tv_tween_in_t).Real());
    }
    f.Self(tv_tween_in) = CValue(false);
    f.Self(tv_tween_out) = CValue(true);
  }
  if (Flag(f.Self(tv_tween_out).Get())) {
    f.Self(tv_tween_out_t) += CValue(1);
    f.Self(tv_alpha) = f.Call(qxl_Script_scr_tween_in_out_sin,
                              {f.Self(tv_tween_out_t).Get(), CValue(1), CValue(-1), f.Self(tv_tween_out_time).Get()});
    if (Reached(f.Self(tv_tween_out_t).Real(), f.Self(tv_tween_out_time).Real())) f.Call(tf_instance_destroy);
  }
}

QXL_EVENT(obj_tutorial_passive_message, Draw, 73) {
  using namespace tut;
  const CValue menuCol = Global(var_MENU_COL), textCol = Global(var_TEXT_COL);
  const double x = Me(f).m_x, y = Me(f).m_y, alpha = Num(f.Self(tv_alpha).Get());
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(tf_draw_set_alpha, {CValue(alpha * 0.9)});
  f.Call(tf_draw_set_colour, {menuCol});
  f.Call(tf_draw_rectangle,
         {CValue(x), CValue(y), CValue(x + f.Self(tv_w).Real()), CValue(y + f.Self(tv_h).Real()), CValue(false)});
  f.Call(tf_draw_set_alpha, {CValue(alpha)});
  f.Call(tf_draw_set_colour, {textCol});
  f.Call(tf_draw_set_halign, {CValue(kAlignCentre)});
  f.Call(tf_draw_set_valign, {CValue(kAlignTop)});
  f.Call(tf_draw_set_font, {CValue(kFontHintTitle)});
  f.Call(tf_draw_text,
         {CValue(x + f.Self(tv_title_x).Real()), CValue(y + f.Self(tv_title_y).Real()), f.Self(tv_title).Get()});
  f.Call(tf_draw_set_font, {CValue(kFontHintBody)});
  f.Call(tf_draw_text_ext, {CValue(x + f.Self(tv_text_x).Real()), CValue(y + f.Self(tv_text_y).Real()),
                            f.Self(tv_text).Get(), f.Self(tv_text_sep).Get(), f.Self(tv_text_w).Get()});
  f.Call(tf_draw_set_alpha, {CValue(1)});
  f.Call(qxl_Script_scr_draw_gui_end);
}
