// The five scripts that raise floating effects: a resource change, an
// ailment gained or cured, skill points, a short note and a hitchhiker's
// experience. Each restarts the lingering of the effects on screen, makes
// the new one, and stacks it below the ones still lingering.
// Invariants: a blocked effect (an active shop for resources; an ending
// for resources and ailments) changes nothing at all; only lingering
// effects move up, 16 room pixels per newer effect; the new one sits at 0.
#include <string>

#include "game/tutorial/TutorialNames.h"

namespace stat_effect_scripts {

using namespace tut;

bool ShopActive(const CScriptFrame& f) {
  const CValue shop = Obj(f, "obj_shop");
  if (shop.Real() < 0) return false;
  const int n = f.Call(tf_instance_number, {shop}).Int();
  bool active = false;
  for (int i = 0; i < n; ++i) {
    if (Flag(f.Of(f.Call(tf_instance_find, {shop, CValue(i)}), tv_active).Get())) active = true;
  }
  return active;
}

CValue Begin(const CScriptFrame& f) {
  const CValue effects = Obj(f, "obj_stat_effect");
  if (Exists(f, "obj_stat_effect")) {
    const int n = f.Call(tf_instance_number, {effects}).Int();
    for (int i = 0; i < n; ++i) f.Of(f.Call(tf_instance_find, {effects, CValue(i)}), tv_linger_t) = CValue(0);
  }
  return Make(f, "obj_stat_effect");
}

void Stack(const CScriptFrame& f, const CValue& made) {
  const CValue effects = Obj(f, "obj_stat_effect");
  const int n = f.Call(tf_instance_number, {effects}).Int();
  for (int i = 0; i < n; ++i) {
    const CValue e = f.Call(tf_instance_find, {effects, CValue(i)});
    if (IsText(f.Of(e, tv_mode).Get(), "linger")) f.Of(e, tv_start_y) = CValue(Num(f.Of(e, tv_start_y).Get()) - 16);
  }
  f.Of(made, tv_start_y) = CValue(0);
}

std::string Str(const CScriptFrame& f, const CValue& v) { return Game_TextOf(f.Call(tf_string, {v})); }

}  // namespace stat_effect_scripts

QXL_SCRIPT(scr_create_stat_change_effect) {
  using namespace tut;
  using namespace stat_effect_scripts;
  if (ShopActive(f) || Exists(f, "obj_ending")) return;
  const CValue amount = f.Arg(1);
  const std::string suffix = f.Arg(2).IsUndefined() ? std::string() : Str(f, f.Arg(2));
  const CValue e = Begin(f);
  f.Of(e, tv_sprite) = Game_CallByName(f, tc_scr_threat_get_icon_status, {f.Arg(0)});
  f.Of(e, tv_number_string) = CValue(("+" + Str(f, amount)).c_str());
  Stack(f, e);
  if (Num(amount) < 0) {
    f.Of(e, tv_text_col) = Global(var_TEXT_COL_BAD);
    f.Of(e, tv_number_string) = CValue(Str(f, amount).c_str());
  }
  f.Of(e, tv_number_string) = CValue((Game_TextOf(f.Of(e, tv_number_string).Get()) + suffix).c_str());
}

QXL_SCRIPT(scr_create_ailment_effect) {
  using namespace tut;
  using namespace stat_effect_scripts;
  if (Exists(f, "obj_ending")) return;
  const CValue id = Game_CallByName(f, tc_scr_ailment_get_id, {f.Arg(0)});
  if (!IsNumber(id) || id.Real() < 0) {
    // Callers pass only names of the table: say which one was not, and show nothing.
    f.Call(tf_show_debug_message,
           {CValue(("scr_create_ailment_effect: no ailment named " + Str(f, f.Arg(0))).c_str())});
    return;
  }
  const CValue type = Game_CallByName(f, tc_scr_ailment_get_type, {id});
  const CValue e = Begin(f);
  f.Of(e, tv_sprite) = Game_CallByName(f, tc_scr_ailment_get_sprite, {id});
  f.Of(e, tv_sprite_x_offset) = CValue(-1);
  f.Of(e, tv_sprite_y_offset) = CValue(4);
  const std::string sign = Flag(f.Arg(1)) ? "+" : "-";
  f.Of(e, tv_number_string) = CValue((sign + " " + Str(f, Game_CallByName(f, tc_scr_ailment_get_name, {id}))).c_str());
  Stack(f, e);
  if (IsText(type, "negative")) f.Of(e, tv_text_col) = Global(var_TEXT_COL_BAD);
}

QXL_SCRIPT(scr_create_skill_point_effect) {
  using namespace tut;
  using namespace stat_effect_scripts;
  const CValue e = Begin(f);
  f.Of(e, tv_sprite) = Game_ObjectIndex(f, "spr_skill_point_icon");
  f.Of(e, tv_sprite_x_offset) = CValue(-1);
  f.Of(e, tv_sprite_y_offset) = CValue(4);
  const bool one = IsNumber(f.Arg(0)) && f.Arg(0).Real() == 1;
  f.Of(e, tv_number_string) = CValue(("+ " + Str(f, f.Arg(0)) + (one ? " Skill point!" : " Skill points!")).c_str());
  Stack(f, e);
  f.Of(e, tv_text_col) = Global(var_TEXT_COL);
}

QXL_SCRIPT(scr_create_floating_text_effect) {
  using namespace tut;
  using namespace stat_effect_scripts;
  const CValue e = Begin(f);
  f.Of(e, tv_sprite) = f.Arg(1).IsUndefined() ? CValue(-1) : f.Arg(1);
  f.Of(e, tv_sprite_x_offset) = CValue(-1);
  f.Of(e, tv_sprite_y_offset) = CValue(4);
  f.Of(e, tv_number_string) = f.Arg(0);
  Stack(f, e);
  f.Of(e, tv_text_col) = Global(var_TEXT_COL);
}

QXL_SCRIPT(scr_create_hh_exp_effect) {
  using namespace tut;
  using namespace stat_effect_scripts;
  Game_CallByName(f, tc_scr_sfx_play, {Game_ObjectIndex(f, "snd_hh_exp"), CValue(), CValue()});
  const CValue hh = f.Arg(0);
  const CValue level = Game_CallByName(f, tc_scr_hh_get_level, {hh});
  // A hitchhiker in no seat has no level to show: the sound is all there is.
  if (!IsNumber(level) || level.Real() < 0) return;
  const CValue e = Begin(f);
  f.Of(e, tv_hh_exp_mode) = CValue(true);
  f.Of(e, tv_sprite) = Game_CallByName(f, tc_scr_hh_get_button_sprite, {hh});
  f.Of(e, tv_sprite_x_offset) = CValue(-1);
  f.Of(e, tv_sprite_y_offset) = CValue(4);
  f.Of(e, tv_hh_level) = level;
  f.Of(e, tv_hh_bar_exp_max) = Game_CallByName(f, tc_scr_hh_get_max_exp, {level});
  const CValue exp = Game_CallByName(f, tc_scr_hh_get_exp, {hh});
  f.Of(e, tv_hh_bar_exp_start) = exp;
  f.Of(e, tv_hh_bar_exp_goal) = CValue(Num(exp) + Num(f.Arg(1)));
  f.Of(e, tv_number_string) = CValue("Exp: ");
  Stack(f, e);
  const double offset = Num(f.Of(e, tv_hh_portait_offset).Get());
  f.Of(e, tv_sprite_x_offset) = CValue(-1 + offset);
  f.Of(e, tv_sprite_y_offset) = CValue(4 + offset);
  f.Of(e, tv_text_col) = Global(var_TEXT_COL);
}

// One script file holds all five: its initialiser binds them all.
inline CVariableBinding tutbind_scr_create_stat_change_effect{"scr_create_stat_change_effect"};
inline CVariableBinding tutbind_scr_create_ailment_effect{"scr_create_ailment_effect"};
inline CVariableBinding tutbind_scr_create_skill_point_effect{"scr_create_skill_point_effect"};
inline CVariableBinding tutbind_scr_create_floating_text_effect{"scr_create_floating_text_effect"};
inline CVariableBinding tutbind_scr_create_hh_exp_effect{"scr_create_hh_exp_effect"};
QXL_GLOBAL_SCRIPT(scr_create_stat_change_effect) {
  Global(tutbind_scr_create_stat_change_effect) = CValue::Method(&qxl_Script_scr_create_stat_change_effect, nullptr);
  Global(tutbind_scr_create_ailment_effect) = CValue::Method(&qxl_Script_scr_create_ailment_effect, nullptr);
  Global(tutbind_scr_create_skill_point_effect) = CValue::Method(&qxl_Script_scr_create_skill_point_effect, nullptr);
  Global(tutbind_scr_create_floating_text_effect) =
      CValue::Method(&qxl_Script_scr_create_floating_text_effect, nullptr);
  Global(tutbind_scr_create_hh_exp_effect) = CValue::Method(&qxl_Script_scr_create_hh_exp_effect, nullptr);
}
