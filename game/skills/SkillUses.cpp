// Skill uses: the daily refresh (every arrival and sleep), the partial
// restore (honey items, road events) and the usability reset at the end of a
// road event. Uses live once per skill in the table (skill_active_uses); the
// bars only show copies, so every change of counts ends by reloading them.
// Invariant: a restore never lifts a count past the day's maximum (hitchhiker
// skills: base + bonuses, capped at 5), the kid games excepted (999).
#include <algorithm>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace skill_uses {

constexpr double kHitchhikerCap = 5;
constexpr double kKidGameUses = 999;

void Floating(const CScriptFrame& f, const CValue& text) {
  Game_CallByName(f, skcall_scr_create_floating_text_effect,
                  {text, f.Call(fn_asset_get_index, {CValue("spr_skill_uses_icon")})});
}

}  // namespace skill_uses

bool Skill_IsKidGame(const CValue& name) {
  // "kid_game_31" as the rule has always read; "kid_game_3" keeps its table uses.
  const std::string n = Skill_TextOf(name);
  return n == "kid_game_1" || n == "kid_game_2" || n == "kid_game_31";
}

int32_t Skill_RiderBonus(const CScriptFrame& f) {
  const CValue comfy_id = Game_CallByName(f, skcall_scr_upgrade_get_id, {"seat_comfy"});
  const bool comfy = Game_CallByName(f, skcall_scr_upgrade_got, {comfy_id}).Bool();
  const bool social = Game_CallByName(f, skcall_scr_got_trait, {"social_mastery"}).Bool();
  return (comfy ? 1 : 0) + (social ? 1 : 0);
}

QXL_SCRIPT(scr_skills_refresh) {
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const int32_t bonus = Skill_RiderBonus(f);
  const int32_t skills = f.Of(list, sk_skills).Int();
  for (int32_t i = 0; i < skills; ++i) {
    double uses = f.Of(list, sk_skill_uses)[i].Real();
    if (Skill_TextOf(f.Of(list, sk_skill_tribe)[i].Get()) == "hh") {
      uses = std::min(uses + bonus, skill_uses::kHitchhikerCap);
      if (Skill_IsKidGame(f.Of(list, sk_skill)[i].Get())) uses = skill_uses::kKidGameUses;
    }
    f.Of(list, sk_skill_active_uses)[i] = CValue(uses);
  }
  f.Of(Game_ObjectIndex(f, "obj_skill_ui"), sk_exhausted_skills) = CValue(0);
  skill_uses::Floating(f, CValue("Skill uses restored"));
  Game_CallByName(f, skcall_scr_skill_ui_reload_skills);
}

QXL_SCRIPT(scr_skills_restore_uses) {
  const CValue amount = f.Arg(0).Kind() == VALUE_UNDEFINED ? CValue(1) : f.Arg(0);
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const int32_t bonus = Skill_RiderBonus(f);
  const int32_t skills = f.Of(list, sk_skills).Int();
  for (int32_t i = 0; i < skills; ++i) {
    double uses = f.Of(list, sk_skill_active_uses)[i].Real() + amount.Real();
    double most = f.Of(list, sk_skill_uses)[i].Real();
    if (Skill_TextOf(f.Of(list, sk_skill_tribe)[i].Get()) == "hh")
      most = std::min(most + bonus, skill_uses::kHitchhikerCap);
    if (uses >= most) uses = most;
    if (Skill_IsKidGame(f.Of(list, sk_skill)[i].Get())) uses = skill_uses::kKidGameUses;
    f.Of(list, sk_skill_active_uses)[i] = CValue(uses);
  }
  Game_CallByName(f, skcall_scr_sfx_play, {f.Call(fn_asset_get_index, {CValue("snd_skill_uses")})});
  skill_uses::Floating(f, CValue("Skill uses +") + f.Call(fn_string, {amount}));
  Game_CallByName(f, skcall_scr_skill_ui_reload_skills);
}

QXL_SCRIPT(scr_skills_reset_usability) {
  const CValue ui = Game_ObjectIndex(f, "obj_skill_ui");
  const int32_t bars = f.Of(ui, sk_skill_bars).Int();
  for (int32_t b = 0; b < bars; ++b) {
    const int32_t n = f.Of(ui, sk_skills)[b].Int();
    for (int32_t s = 0; s < n; ++s) {
      f.Of(ui, sk_skill_usable)[b][s] = CValue(true);
      f.Of(ui, sk_skill_used_this_turn)[b][s] = CValue(false);
    }
  }
}

SK_BIND_SCRIPT(scr_skills_refresh)
SK_BIND_SCRIPT(scr_skills_restore_uses)
SK_BIND_SCRIPT(scr_skills_reset_usability)
