// The flash that announces a passive skill, trait or upgrade taking effect:
// a banner with the name slides in from the left edge, stays until its
// alarm (280 steps) or a click, and slides out again. Newer flashes come in
// at the same place and push the others 20 pixels up.
// Invariants: in place the title starts 6 pixels from the left edge,
// whatever the banner's width; `text_y` stays 17 below `title_y`; a click
// counts only once both entering phases are over and the flash is not
// leaving; the flash ends exactly when its leaving text phase ends.
#include "game/tutorial/TutorialNames.h"

// FromTable calls this script through its script handle before the body further down has been
// seen, so it has to be declared up here.
QXL_DECLARE_SCRIPT(scr_create_passive_effect_flash);

namespace passive_flash {

using namespace tut;

// The third number is the change and not the end value: the result runs from `start` to `start +
// change` as `t` goes from 0 to `time`. Callers therefore pass `in - out` or `out - in`, never the
// target itself.
CValue Ease(const CScriptFrame& f, const CValue& t, double start, double change, const CValue& time) {
  return f.Call(qxl_Script_scr_tween_ease_in_out_back, {t, CValue(start), CValue(change), time});
}

bool On(const CScriptFrame& f, const CVariableBinding& flag) { return Flag(f.Self(flag).Get()); }

// Adds one per call. Step calls it at most once per phase and Step, so the tween times are counted
// in steps and not in seconds.
void Count(const CScriptFrame& f, const CVariableBinding& t) { f.Self(t) += CValue(1); }

// The wrappers: an index into a table, -1 for none; the name is looked up first.
void FromTable(const CScriptFrame& f, const CVariableBinding& name, const CVariableBinding& desc) {
  // The type test comes first, so `Real()` is only asked of a number. An argument that is no
  // number is not taken for "none" and goes on to the lookups.
  if (IsNumber(f.Arg(0)) && f.Arg(0).Real() == -1) return;
  const CValue title = Game_CallByName(f, name, {f.Arg(0)});
  const CValue text = Game_CallByName(f, desc, {f.Arg(0)});
  // The new instance is not handed on: the three wrappers return nothing, while the script called
  // directly returns the flash it made.
  f.Call(qxl_Script_scr_create_passive_effect_flash, {title, text});
}

}  // namespace passive_flash

QXL_SCRIPT(scr_create_passive_effect_flash) {
  using namespace tut;
  const CValue flashes = Obj(f, "obj_passive_effect_flash");
  // The flashes on screen are moved before the new one is made, so the new one is not in the count
  // and keeps its own height. With three flashes the titles stand at 144, 124 and 104, newest
  // first.
  if (Exists(f, "obj_passive_effect_flash")) {
    const int n = f.Call(tf_instance_number, {flashes}).Int();
    for (int i = 0; i < n; ++i) {
      const CValue other = f.Call(tf_instance_find, {flashes, CValue(i)});
      const double move = Num(f.Of(other, tv_y_move).Get());
      // Only the target height changes here; `tv_draw_title_y` follows it bit by bit in Step.
      // Title and text move by the same amount, which keeps the distance between them.
      f.Of(other, tv_title_y) = CValue(Num(f.Of(other, tv_title_y).Get()) - move);
      f.Of(other, tv_text_y) = CValue(Num(f.Of(other, tv_text_y).Get()) - move);
    }
  }
  const CValue made = Make(f, "obj_passive_effect_flash");
  // The arguments are written after Make, so they replace the placeholder strings that Create puts
  // into the two fields.
  f.Of(made, tv_title) = f.Arg(0);
  f.Of(made, tv_text) = f.Arg(1);
  f.Return(made);
}
TUT_BIND(scr_create_passive_effect_flash)

QXL_SCRIPT(scr_create_passive_effect_flash_passive_skill) {
  passive_flash::FromTable(f, tut::tc_scr_passive_skill_get_name, tut::tc_scr_passive_skill_get_desc);
}
TUT_BIND(scr_create_passive_effect_flash_passive_skill)
QXL_SCRIPT(scr_create_passive_effect_flash_trait) {
  passive_flash::FromTable(f, tut::tc_scr_trait_get_name, tut::tc_scr_trait_get_desc);
}
TUT_BIND(scr_create_passive_effect_flash_trait)
QXL_SCRIPT(scr_create_passive_effect_flash_upgrade) {
  passive_flash::FromTable(f, tut::tc_scr_upgrade_get_name, tut::tc_scr_upgrade_get_desc);
}
TUT_BIND(scr_create_passive_effect_flash_upgrade)

QXL_EVENT(obj_passive_effect_flash, Create, 0) {
  using namespace tut;
  f.Self(tv_title) = CValue("Passive effect!");
  f.Self(tv_text) = CValue("This shows up and tells you that the effect has activated!");
  f.Self(tv_show_desc) = CValue(true);
  // Both entering phases start in the same Step, so the text phase with its 30 steps outlasts the
  // title's 20. The same holds on the way out, and that is why the text phase may destroy the
  // instance.
  f.Self(tv_title_tween_time) = CValue(20);
  f.Self(tv_text_tween_time) = CValue(30);
  f.Self(tv_title_tween) = CValue(true);
  f.Self(tv_text_tween) = CValue(true);
  f.Self(tv_title_tween_out) = CValue(false);
  f.Self(tv_text_tween_out) = CValue(false);
  f.Self(tv_title_tween_t) = CValue(0);
  f.Self(tv_text_tween_t) = CValue(0);
  f.Self(tv_title_bg_sprite) = Game_ObjectIndex(f, "spr_passive_flash_banner");
  f.Self(tv_title_bg_sprite_ii) = CValue(0);
  const double w = f.Call(tf_sprite_get_width, {f.Self(tv_title_bg_sprite).Get()}).Real();
  f.Self(tv_title_bg_sprite_w) = CValue(w);
  f.Self(tv_title_w) = CValue(140);
  f.Self(tv_title_h) = CValue(16);
  // Offset of the title inside the banner, matched to `tv_title_x_in`. For a banner 200 wide it is
  // 66 and the resting x is -60, which puts the title at 6. Change 140 here and in `tv_title_x_in`
  // together.
  f.Self(tv_title_text_extra) = CValue(w - 140 + 6);
  f.Self(tv_text_h) = CValue(0);
  f.Self(tv_title_y) = CValue(144);
  f.Self(tv_text_y) = CValue(144 + 16 + 1);
  f.Self(tv_y_move) = CValue(20);
  // Starting at the target height means a new flash has no vertical glide of its own; it only
  // glides once a later flash pushes it.
  f.Self(tv_draw_title_y) = f.Self(tv_title_y).Get();
  f.Self(tv_text_bg_color) = Global(var_MENU_COL);
  f.Self(tv_text_col) = CValue(12382445);
  f.Self(tv_text_ol_col) = CValue(1448724);
  // Resting place: the banner's last 140 pixels are on screen and the rest hangs over the left
  // edge. The outer place, -w, has its right edge at 0, so nothing shows.
  f.Self(tv_title_x_in) = CValue(140 - w);
  f.Self(tv_title_x_out) = CValue(-w);
  f.Self(tv_title_x) = f.Self(tv_title_x_out).Get();
  // The alarm runs from creation, so its 280 steps include the 30 of the entrance.
  f.Call(tf_alarm_set, {CValue(0), CValue(280)});
  Game_SetDepth(f, -15);
}

QXL_EVENT(obj_passive_effect_flash, Step, 0) {
  using namespace tut;
  using namespace passive_flash;
  const double in = f.Self(tv_title_x_in).Real(), out = f.Self(tv_title_x_out).Real();
  if (On(f, tv_title_tween)) {
    Count(f, tv_title_tween_t);
    // `in - out` comes to 140 for every banner width, so all flashes travel the same distance in
    // the same time.
    f.Self(tv_title_x) = Ease(f, f.Self(tv_title_tween_t), out, in - out, f.Self(tv_title_tween_time));
    if (Reached(f.Self(tv_title_tween_t).Real(), f.Self(tv_title_tween_time).Real())) {
      // The leaving phase uses the same counter, so it must be back at 0 here or the slide out
      // would start at its end.
      f.Self(tv_title_tween_t) = CValue(0);
      f.Self(tv_title_tween) = CValue(false);
    }
  }
  if (On(f, tv_text_tween)) {
    Count(f, tv_text_tween_t);
    // This phase moves nothing. It is a plain count that holds clicks back for ten steps after the
    // title has arrived.
    if (Reached(f.Self(tv_text_tween_t).Real(), f.Self(tv_text_tween_time).Real())) {
      f.Self(tv_text_tween_t) = CValue(0);
      f.Self(tv_text_tween) = CValue(false);
    }
  }
  // `tv_text_tween_out` alone is enough as the test for leaving: it is set together with the
  // title's flag and outlasts it.
  if (!On(f, tv_title_tween) && !On(f, tv_text_tween) && !On(f, tv_text_tween_out) && ClickPressed(f)) {
    const double mx = Num(Global(var_MX).Get(), -1e9), my = Num(Global(var_MY).Get(), -1e9);
    if (mx >= f.Self(tv_title_x).Real() && mx <= 480 && my >= f.Self(tv_title_y).Real() &&
        my <= f.Self(tv_text_y).Real() + f.Self(tv_text_h).Real()) {
      // The leaving blocks stand below this one, so the slide out takes its first step in the same
      // Step as the click.
      f.Self(tv_title_tween_out) = CValue(true);
      f.Self(tv_text_tween_out) = CValue(true);
    }
  }
  if (On(f, tv_title_tween_out)) {
    Count(f, tv_title_tween_t);
    f.Self(tv_title_x) = Ease(f, f.Self(tv_title_tween_t), in, out - in, f.Self(tv_title_tween_time));
    if (Reached(f.Self(tv_title_tween_t).Real(), f.Self(tv_title_tween_time).Real())) {
      f.Self(tv_title_tween_out) = CValue(false);
    }
  }
  if (On(f, tv_text_tween_out)) {
    Count(f, tv_text_tween_t);
    if (Reached(f.Self(tv_text_tween_t).Real(), f.Self(tv_text_tween_time).Real())) {
      f.Self(tv_text_tween_out) = CValue(false);
      f.Call(tf_instance_destroy);
    }
  }
  const double y = f.Self(tv_draw_title_y).Real();
  // Closes a tenth of the gap in each Step. After a push from 144 to 124 the drawn height goes
  // 142, then 140.2, and so on, fast at first and then slower.
  f.Self(tv_draw_title_y) = CValue(y + (f.Self(tv_title_y).Real() - y) * 0.1);
}

QXL_EVENT(obj_passive_effect_flash, Alarm, 0) {
  using namespace tut;
  f.Self(tv_title_tween_out) = CValue(true);
  f.Self(tv_text_tween_out) = CValue(true);
}

QXL_EVENT(obj_passive_effect_flash, Draw, 73) {
  using namespace tut;
  const double x = f.Self(tv_title_x).Real(), y = f.Self(tv_draw_title_y).Real();
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(tf_draw_set_valign, {CValue(kAlignMiddle)});
  f.Call(tf_draw_set_halign, {CValue(kAlignLeft)});
  f.Call(tf_draw_set_font, {CValue(kFontFlashTitle)});
  f.Call(tf_draw_sprite_ext, {f.Self(tv_title_bg_sprite).Get(), f.Self(tv_title_bg_sprite_ii).Get(), CValue(x),
                              CValue(y), CValue(1), CValue(1), CValue(0), f.Self(tv_text_bg_color).Get(), CValue(1)});
  // The text is aligned to its middle, so half the title height, 8 pixels, is added to the
  // banner's top edge.
  f.Call(qxl_Script_scr_draw_text_outline,
         {CValue(x + f.Self(tv_title_text_extra).Real()), CValue(y + f.Self(tv_title_h).Real() * 0.5),
          f.Self(tv_title).Get(), f.Self(tv_text_col).Get(), f.Self(tv_text_ol_col).Get()});
  if (Flag(f.Self(tv_show_desc).Get())) {
    // The description is held but never shown: only its draw state is set.
    f.Call(tf_draw_set_halign, {CValue(kAlignCentre)});
    f.Call(tf_draw_set_font, {CValue(kFontFlashDesc)});
    f.Call(tf_draw_set_colour, {f.Self(tv_text_bg_color).Get()});
  }
  f.Call(qxl_Script_scr_draw_gui_end);
}
