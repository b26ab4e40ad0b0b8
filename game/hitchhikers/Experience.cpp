// Experience and levels of the riders: the gain with its seat and ailment
// multipliers, the level-up with its hook and two perks, the cap, and the
// level, experience and need queries.
// Invariants: a slot's level never passes `level_max`, and at that level its
// experience is held at the need of that level (a full bar); one gain raises
// at most one level, and the level-up hook runs once per level reached.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"

namespace hh_experience {

using namespace hh_kit;

CValue Need(const CScriptFrame& f, const CValue& level) {
  const CValue social = Social(f);
  return CValue(f.Of(social, hkv_exp_max)) + CValue(f.Of(social, hkv_exp_extra)) * level;
}

// The slot field of the seat the hitchhiker rides in (the last such seat), or -1.
CValue OfSeat(const CScriptFrame& f, const CVariableBinding& field) {
  CValue found(-1);
  const int32_t n = Slots(f);
  for (int32_t s = 0; s < n; ++s) {
    if (CValue(f.Of(Social(f), hkv_slot_hh)[s]) == f.Arg(0)) found = f.Of(Social(f), field)[s];
  }
  return found;
}

}  // namespace hh_experience

QXL_SCRIPT(scr_hh_gain_exp) {
  using namespace hh_experience;
  if (!Exists(f, "obj_social_ui")) return;
  const CValue social = Social(f);
  const int32_t slot = Whole(f.Arg(0), -1);
  const int32_t hh = Rider(f, slot);
  if (hh == -1) {
    Debug(f, "No exp given to hh, since slot " + Game_TextOf(f.Call(fn_string, {f.Arg(0)})) + "is empty.");
    return;
  }
  double multiplier = 1;
  if (slot == 0) multiplier += 0.25;
  if (Game_CallByName(f, hkc_scr_ailment_got, {"social"}).Bool()) multiplier += 0.25;
  if (Game_CallByName(f, hkc_scr_ailment_got, {"dirty"}).Bool()) multiplier -= 0.25;
  const CValue amount = CValue(f.Arg(1).IsUndefined() ? 0.0 : f.Arg(1).Real() * multiplier);
  // Before the gain lands: the effect reads the old level and experience.
  Game_CallByName(f, hkc_scr_create_hh_exp_effect, {CValue(hh), amount});
  f.Of(social, hkv_slot_exp)[slot] = CValue(f.Of(social, hkv_slot_exp)[slot]) + amount;
  const CValue need = Need(f, f.Of(social, hkv_slot_level)[slot]);
  if (CValue(f.Of(social, hkv_slot_exp)[slot]) < need) return;
  const CValue top = f.Of(social, hkv_level_max);
  if (CValue(f.Of(social, hkv_slot_level)[slot]) < top) {
    f.Of(social, hkv_slot_exp)[slot] = CValue(f.Of(social, hkv_slot_exp)[slot]) - need;
    const CValue level = CValue(f.Of(social, hkv_slot_level)[slot]) + 1;
    f.Of(social, hkv_slot_level)[slot] = level;
    Game_CallByName(f, hkc_scr_trigger_hh_level_up, {CValue(hh), level});
    for (int k = 0; k < 2; ++k) {
      f.Call(qxl_Script_scr_hh_add_perk, {CValue(hh), CValue(slot), f.Of(social, hkv_slot_perks)[slot]});
    }
  }
  if (CValue(f.Of(social, hkv_slot_level)[slot]) >= top) {
    f.Of(social, hkv_slot_level)[slot] = top;
    f.Of(social, hkv_slot_exp)[slot] = Need(f, top);
  }
}

QXL_SCRIPT(scr_hh_get_max_exp) { f.Return(hh_experience::Need(f, f.Arg(0))); }
QXL_SCRIPT(scr_hh_get_level) { f.Return(hh_experience::OfSeat(f, hkv_slot_level)); }
QXL_SCRIPT(scr_hh_get_exp) { f.Return(hh_experience::OfSeat(f, hkv_slot_exp)); }

// The skill list holds the record's start skill alone, so entry 0 grants it.
QXL_SCRIPT(scr_hh_gain_skill) {
  using namespace hh_kit;
  const int32_t hh = Record(f, f.Arg(0));
  if (hh < 0 || Whole(f.Arg(1), -1) != 0) return;
  const CValue skill = Game_CallByName(f, hkc_scr_skill_get_id, {f.Of(List(f), hkv_hh_start_skill)[hh]});
  if (Whole(skill, -1) < 0) return;
  if (!Game_CallByName(f, hkc_scr_skill_got, {skill}).Bool()) Game_CallByName(f, hkc_scr_skill_gain, {skill});
}

HK_BIND_SCRIPT(scr_hh_gain_exp)
HK_BIND_SCRIPT(scr_hh_get_max_exp)
HK_BIND_SCRIPT(scr_hh_get_level)
HK_BIND_SCRIPT(scr_hh_get_exp)
HK_BIND_SCRIPT(scr_hh_gain_skill)
