// The four perks that act by themselves at arrivals, road starts, won road
// events and sleeps: the messy rider's trash, the shared cigarettes, the
// gambler's loan and the street musician's pay.
// Invariants: each routine does nothing unless a rider holds its perk; trash
// lands only where it fits (at most 32 places tried); the gambler never
// takes more than the player has; the street musician pays at most
// `street_musician_max_triggers` times between two resets of its counters.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"

namespace hh_perk_effects {

using namespace hh_kit;

constexpr int kTries = 32;

bool Chance(const CScriptFrame& f, int percent) {
  return Game_CallByName(f, hkc_scr_percent_chance, {CValue(percent)}).Bool();
}

void Flash(const CScriptFrame& f, const char* passive) {
  Game_CallByName(f, hkc_scr_create_passive_effect_flash_passive_skill,
                  {Game_CallByName(f, hkc_scr_passive_skill_get_id, {passive})});
}

void Money(const CScriptFrame& f, double amount, const char* source) {
  Game_CallByName(f, hkc_scr_stat_change, {"money", CValue(amount), CValue(false), source});
}

}  // namespace hh_perk_effects

QXL_SCRIPT(scr_hh_perk_do_messy) {
  using namespace hh_perk_effects;
  if (!GotPerk(f, "messy") || !Exists(f, "obj_inventory")) return;
  // An ungated draw of true, false, false: every call with the perk adds trash.
  f.Call(fn_irandom, {CValue(2)});
  const CValue item = Game_CallByName(f, hkc_scr_item_get_from_pool, {"random_trash"});
  const CValue inv = Inventory(f);
  const CValue w = f.Of(inv, hkv_w), h = f.Of(inv, hkv_h);
  CValue x = f.Call(fn_irandom, {w}), y = f.Call(fn_irandom, {h});
  int tries = 0;
  while (!Game_CallByName(f, hkc_scr_inventory_check_empty, {x, y, item, CValue(-1)}).Bool()) {
    x = f.Call(fn_irandom, {w});
    y = f.Call(fn_irandom, {h});
    if (++tries >= kTries) {
      const CValue dev = Game_CallByName(f, hkc_scr_item_get_dev_name, {item});
      Debug(f, "no space found when adding item: " + Game_TextOf(f.Call(fn_string, {dev})));
      return;
    }
  }
  const std::string dev = Game_TextOf(Game_CallByName(f, hkc_scr_item_get_dev_name, {item}));
  const bool single = dev == "cigarettes" || dev == "cigarettes_2" || dev == "cigarettes_3" || dev == "toilet_paper";
  Game_CallByName(f, hkc_scr_inventory_add_item, {item, x, y, CValue(single ? 1 : -1)});
}

QXL_SCRIPT(scr_hh_trigger_cigarette_share) {
  using namespace hh_perk_effects;
  if (!GotPerk(f, "cigarette_share") || !Chance(f, 50) || !Exists(f, "obj_inventory")) return;
  const CValue inv = Inventory(f);
  const CValue cigarettes = Game_CallByName(f, hkc_scr_item_get_id, {"cigarettes"});
  const int32_t n = Whole(f.Of(inv, hkv_items));
  int32_t found = -1;
  for (int32_t i = 0; i < n && found < 0; ++i) {
    if (CValue(f.Of(inv, hkv_item)[i]) == cigarettes) found = i;
  }
  if (found < 0) return;
  f.Of(inv, hkv_item_charges)[found] = CValue(f.Of(inv, hkv_item_charges)[found]) - 1;
  if (CValue(f.Of(inv, hkv_item_charges)[found]) <= CValue(0)) {
    f.Of(inv, hkv_item)[found] = CValue(-1);
    f.Of(inv, hkv_item_in_trunk)[found] = CValue(false);
  }
  Game_CallByName(f, hkc_scr_inventory_items_take_space, {inv});
  Game_CallByName(f, hkc_scr_inventory_unhover_grid, {inv});
  Flash(f, "cigarette_share");
}

QXL_SCRIPT(scr_hh_trigger_gambler_start) {
  using namespace hh_perk_effects;
  if (!GotPerk(f, "gambler")) return;
  const CValue money = Game_CallByName(f, hkc_scr_stat_check, {"money"});
  const double have = money.IsUndefined() ? 0 : money.Real();
  const double draw = f.Call(fn_irandom, {CValue(50)}).Real() + 10;
  const double sum = have < draw ? have : draw;
  f.Of(Social(f), hkv_gambler_money_lent) = CValue(sum);
  Money(f, 0.0 - sum, "[Gambler]");  // never a negative zero
}

QXL_SCRIPT(scr_hh_trigger_gambler_end) {
  using namespace hh_perk_effects;
  if (!GotPerk(f, "gambler")) return;
  const double sum = f.Of(Social(f), hkv_gambler_money_lent).Real();
  double factor = f.Call(fn_random, {CValue(1.5)}).Real() + 0.1;
  if (Chance(f, 10)) factor = f.Call(fn_random, {CValue(1.6)}).Real() + 0.5;
  Money(f, sum * factor, "[Gambler]");
}

QXL_SCRIPT(scr_hh_trigger_street_musician) {
  using namespace hh_perk_effects;
  if (!GotPerk(f, "street_musician")) return;
  const CValue social = Social(f);
  if (CValue(f.Of(social, hkv_street_musician_triggers)) >= f.Of(social, hkv_street_musician_max_triggers)) return;
  const double top = f.Of(social, hkv_street_musician_max_cash).Real();
  Money(f, top * 0.5 + f.Call(fn_random, {CValue(top * 0.5)}).Real(), "[Street Musician]");
  f.Of(social, hkv_street_musician_triggers) = CValue(f.Of(social, hkv_street_musician_triggers)) + 1;
  Flash(f, "street_musician");
}

HK_BIND_SCRIPT(scr_hh_perk_do_messy)
HK_BIND_SCRIPT(scr_hh_trigger_cigarette_share)
HK_BIND_SCRIPT(scr_hh_trigger_gambler_start)
HK_BIND_SCRIPT(scr_hh_trigger_gambler_end)
HK_BIND_SCRIPT(scr_hh_trigger_street_musician)
