// Using an item: its special letters and honey, the reactions of its tags in
// list order, its consumption stats, cures and buffs, the trait bonus, one
// sound and the vegetarian's extra energy.
// Invariants: charges and the held entry are the caller's; an item of -1 does
// nothing; the latest tag's sound wins and plays once; the stat bonus and the
// sugar increment apply to the listed stats only, never to the bonus ones.
#include <algorithm>
#include <string>

#include "game/inventory/RewardKit.h"

namespace item_consume {

using namespace reward_kit;

// Carries out the use of one item, with one Use built per call of scr_item_consume. Letters run
// first, then each tag in turn, and the tags leave their outcome in `sound`, `bonus` and `sugar`.
// The stat, cure and buff lists are applied after the tags because they need the final bonus, and
// the sound is played after those. The frame is held by reference, so a Use must not outlive the
// script call that made it.
struct Use {
  const CScriptFrame& f;
  int32_t item;
  CValue list;
  std::string sound;
  double bonus = 0;
  bool sugar = false;

  bool Named(const char* dev) const { return f.Call(qxl_Script_scr_item_get_id, {dev}) == CValue(item); }
  bool Tagged(const char* tag) const { return f.Call(qxl_Script_scr_item_got_tag, {CValue(item), tag}).Bool(); }
  bool Perk(const char* perk) const { return Yes(Game_CallByName(f, rwcall_scr_hh_got_perk, {perk})); }
  bool Ailing(const char* ailment) const { return Yes(Game_CallByName(f, rwcall_scr_ailment_got, {ailment})); }
  void Add(const CValue& ailment) const { Game_CallByName(f, rwcall_scr_ailment_add, {ailment}); }
  void Cure(const CValue& ailment) const { Game_CallByName(f, rwcall_scr_ailment_cure, {ailment}); }
  void Gain(const char* trait) const { Game_CallByName(f, rwcall_scr_trait_gain, {trait}); }
  void Stat(const CValue& stat, double amount) const {
    Game_CallByName(f, rwcall_scr_stat_change, {stat, CValue(amount)});
  }
  // A count cell that holds no number reads as 0, so the loops over that list simply do not run.
  int32_t Count(const CVariableBinding& field) const {
    const CValue c = f.Of(list, field)[item].Get();
    return grid_kit::IsNumber(c) ? c.Int() : 0;
  }
  // There is no range check here: k must stay below the Count of the matching count field.
  CValue At(const CVariableBinding& field, int32_t k) const { return f.Of(list, field)[item][k].Get(); }

  void Prompt(const char* title, const char* text) const {
    Game_CallByName(f, rwcall_scr_create_prompt_empty, {title, text});
  }
  void QuestWindow(const char* quest) const {
    Game_CallByName(f, rwcall_scr_create_quest_window, {Game_CallByName(f, rwcall_scr_quest_get_id, {quest})});
  }
  bool TrunkTidy() const { return Yes(Game_CallByName(f, rwcall_scr_inventory_outside_grid_empty)); }

  void Letters() {
    static const char kOutsideTitle[] = "Items Outside";
    static const char kOutsideText[] = "This action will close the trunk, items outside would be lost";
    if (Named("letter_festival")) {
      // The outside grid is tested first, so with items lying there the player gets the warning
      // even when the festival could not start anyway.
      if (!TrunkTidy()) {
        Prompt(kOutsideTitle, kOutsideText);
      } else if (!Exists(f, "obj_black_out") && !f.Of(Obj(f, "obj_road_controller"), rwv_hh_exists).Get().Bool()) {
        QuestWindow("festival");
      } else {
        Prompt("Mom's words:", "There is a time and place for everything... but not now");
      }
    }
    if (Named("letter_race")) {
      if (TrunkTidy()) {
        QuestWindow("race");
      } else {
        Prompt(kOutsideTitle, kOutsideText);
      }
    }
    if (Named("honey_1") || Named("honey_2")) Game_CallByName(f, rwcall_scr_skills_restore_uses, {CValue(1)});
  }

  void Tag(const std::string& t) {
    if (t == "gourmet") {
      if (Counter{f, 1}.Bump()) Game_CallByName(f, rwcall_scr_skill_tree_add, {"gourmet"});
    } else if (t == "mechanic") {
      if (Counter{f, 56}.Bump()) Gain("mechanic");
    } else if (t == "uncooked") {
      // The bonus is added to every listed stat amount, not once per item. With the stove held, an
      // amount of 3 becomes 5; without it, 2.
      if (Yes(f.Call(qxl_Script_scr_item_got, {f.Call(qxl_Script_scr_item_get_id, {"portable_stove"})}))) {
        bonus += 2;
        Cure("hungry");
      } else {
        bonus -= 1;
      }
    } else if (t == "alcohol") {
      // Liquor skips only the mood; it still counts for the quest and the perk.
      if (!Named("liquor")) Add("happy");
      Game_CallByName(f, rwcall_scr_quest_objective_progress, {"consume_alcohol", CValue(1)});
      if (Perk("drunk_energy")) Stat("energy", 3);
    } else if (t == "junk_food") {
      if (Perk("junk_food_inspire")) Add("inspired");
      if (Counter{f, 13}.Bump()) Gain("gourmand");
    } else if (t == "illegal_drug") {
      if (Perk("no_drugs")) Add("sad");
      const CValue rehab = Game_CallByName(f, rwcall_scr_quest_get_id, {"rehab"});
      if (Yes(Game_CallByName(f, rwcall_scr_quest_got, {rehab}))) {
        Game_CallByName(f, rwcall_scr_quest_fail, {rehab});
      }
    } else if (t == "meat") {
      // Only a vegetarian who eats meat while drunk gains the second trait. Eating meat sober
      // later takes it away, and the else keeps both changes from happening in one use.
      if (GotTrait(f, "vegetarian")) {
        Game_CallByName(f, rwcall_scr_trait_lose, {"vegetarian"});
        if (Ailing("drunk")) Gain("drunk_meat_eater");
      } else if (GotTrait(f, "drunk_meat_eater") && !Ailing("drunk")) {
        Game_CallByName(f, rwcall_scr_trait_lose, {"drunk_meat_eater"});
      }
    } else if (t == "sugar") {
      // The use that earns the trait does not set `sugar`; the flag needs the trait to be held
      // already.
      if (GotTrait(f, "sugar_addict")) {
        sugar = true;
      } else if (Counter{f, 64}.Bump()) {
        Gain("sugar_addict");
      }
    } else if (t == "food") {
      sound = "snd_item_eat";
      Game_CallByName(f, rwcall_scr_driver_change_sprite, {Asset(f, "spr_driver_eating"), CValue(1)});
    } else if (t == "beverage") {
      sound = "snd_item_drink";
    } else if (t == "toolbox") {
      sound = "snd_item_toolbox";
    } else if (t == "gas") {
      sound = "snd_item_refuel";
    } else if (t == "pill") {
      sound = "snd_item_pill";
    } else if (t == "snort") {
      sound = "snd_item_snort";
    } else if (t == "smoke") {
      sound = "snd_item_smoke";
    } else if (t == "weed") {
      Add("high");
      if (Yes(Game_CallByName(f, rwcall_scr_percent_chance, {CValue(80)}))) {
        static const char* const kMoods[] = {"happy", "inspired", "tired"};
        // irandom includes its upper bound, so the draw is 0, 1 or 2 and matches the three moods.
        Add(kMoods[f.Call(fn_irandom, {CValue(2)}).Int() % 3]);
      }
      Game_CallByName(f, rwcall_scr_quest_objective_progress, {"relax", CValue(1)});
    } else if (t == "hot_coffee") {
      const CValue stats = Obj(f, "obj_stats_controller");
      // One stack is removed, never going below 0, and the maximum is rebuilt from the normal
      // value so that repeated cups cannot make it drift. With 3 stacks and a normal maximum of
      // 10, 2 stacks remain and the maximum becomes 8.
      const double stacks = std::max(0.0, f.Of(stats, rwv_tired_stacks).Get().Real() - 1);
      f.Of(stats, rwv_tired_stacks) = CValue(stacks);
      f.Of(stats, rwv_energy_max) = CValue(f.Of(stats, rwv_energy_max_normal).Get().Real() - stacks);
      if (stacks == 0) Cure("tired");
    } else if (t == "hot") {
      Cure("cold");
    } else if (t == "cold") {
      Cure("hot");
    }
  }

  // Walks three count and list pairs of the item, with `extra` added to each stat amount. Cures
  // run before buffs, so an ailment named in both lists is added last.
  void Lists(const CVariableBinding& stats, const CVariableBinding& stat, const CVariableBinding& amount,
             const CVariableBinding& cures, const CVariableBinding& cure, const CVariableBinding& buffs,
             const CVariableBinding& buff, double extra) const {
    for (int32_t k = 0, n = Count(stats); k < n; ++k) Stat(At(stat, k), At(amount, k).Real() + extra);
    for (int32_t k = 0, n = Count(cures); k < n; ++k) Cure(At(cure, k));
    for (int32_t k = 0, n = Count(buffs); k < n; ++k) Add(At(buff, k));
  }
};

}  // namespace item_consume

QXL_SCRIPT(scr_item_consume) {
  using namespace item_consume;
  // The id later indexes the table columns, so anything that is not a number, or is negative,
  // stops here.
  if (!grid_kit::IsNumber(f.Arg(0)) || f.Arg(0).Real() < 0) return;
  // Fills f, item and list in declaration order; the other fields keep their defaults, so
  // reordering the members would break this line.
  Use use{f, f.Arg(0).Int(), grid_kit::ItemList(f)};
  use.Letters();
  for (int32_t k = 0, n = use.Count(var_item_tags); k < n; ++k) {
    use.Tag(Game_TextOf(use.At(var_item_tag, k)));
    if (use.sugar) use.Add(CValue("tired"));
  }
  // Tag bonus and sugar add up: uncooked food without a stove gives -1, a sugar addict's sweet
  // gives +1, and both together leave the amounts unchanged.
  use.Lists(var_item_cons_stats, var_item_cons_stat, var_item_cons_stat_amount, var_item_cures, var_item_cure,
            var_item_buffs, var_item_buff, use.bonus + (use.sugar ? 1 : 0));
  // A cell that is not text, or reads "none", means the item has no trait bonus, so the trait
  // lookup is skipped.
  const CValue req = f.Of(use.list, var_item_bonus_req)[use.item].Get();
  if (req.Text() != nullptr && !Is(req, "none") && Yes(Game_CallByName(f, rwcall_scr_got_trait, {req}))) {
    // The last argument is 0, which keeps the tag bonus out of these amounts.
    use.Lists(var_item_bonus_cons_stats, var_item_bonus_cons_stat, var_item_bonus_cons_stat_amount,
              var_item_bonus_cures, var_item_bonus_cure, var_item_bonus_buffs, var_item_bonus_buff, 0);
  }
  if (!use.sound.empty()) Sound(f, use.sound.c_str());
  // The trait is looked up after the tags have run, so a change they made to it already counts
  // here.
  if (GotTrait(f, "vegetarian") && use.Tagged("food") && !use.Tagged("meat")) use.Stat("energy", 1);
}

GRID_BIND_SCRIPT(scr_item_consume)
