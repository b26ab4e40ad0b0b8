// Which threats attack in a turn: the spread count, the candidates that are
// neither shields nor bombs, the tutorial's scripted first attack, the
// cards' flags, fleeing, the riders' perks and the careful owner; and the
// hit that flies from a threat to the resource it takes from.
// Invariants: a selection first clears every attack mark; `all_attack` and
// `force_side_bombs` act on exactly one selection; a "crit" threat is never
// left marked; no attacker position outside the row is touched.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace attackers {

using namespace re_kit;

// Colour packed with red in the lowest byte: 38 * 65536 + 64 * 256 + 196 = 2506948.
constexpr int kHitBlend = 2506948;  // red 196, green 64, blue 38

// Names the statuses that outlive the reset at the start of a selection; a threat with any other
// status goes back to "none". It is wider than the candidate filter, which turns away only bombs
// and shields.
bool HeldBack(const CValue& status) {
  return Is(status, "bomb") || Is(status, "shield") || Is(status, "debuff") || Is(status, "crit");
}

}  // namespace attackers

// Works in passes whose order matters: draw places from the old statuses, reset every threat and
// apply the one-shot flags, mark the drawn places, then let the trait and the crit and escape
// rules have the last word.
QXL_SCRIPT(scr_road_event_select_attackers) {
  using namespace attackers;
  if (f.self == nullptr) return;
  const double threats = Number(f.Self(re_threat));
  // The random part adds 0, 1 or 2, so an argument of 3 asks for 2, 3 or 4 attackers. An argument
  // of 0 would give -1 to 1 and is lifted to 1.
  double count = std::max(std::floor(Number(f.Arg(0))) - 1 + Number(f.Call(refn_irandom, {CValue(2)})), 1.0);
  const CValue candidates = f.Call(refn_ds_list_create);
  // Statuses are read here as the last turn left them, before the reset below. A "crit" or
  // "debuff" threat can still be drawn; it then uses up a pick, because the marking loop skips it.
  for (double i = 0; i < threats; ++i) {
    const CValue status = At(f.Self(re_threat_status), i);
    if (!Is(status, "shield") && !Is(status, "bomb")) f.Call(refn_ds_list_add, {candidates, CValue(i)});
  }
  f.Call(refn_ds_list_shuffle, {candidates});
  const double n = Number(f.Call(refn_ds_list_size, {candidates}));
  std::vector<double> chosen;
  // Takes the head of the shuffled list and deletes it, so no place is drawn twice. The list is
  // destroyed right after, since it is not freed by itself.
  for (double j = 0; j < std::min(count, n); ++j) {
    chosen.push_back(Number(f.Call(refn_ds_list_find_value, {candidates, CValue(0)})));
    f.Call(refn_ds_list_delete, {candidates, CValue(0)});
  }
  f.Call(refn_ds_list_destroy, {candidates});
  count = std::min(count, n);
  if (n == 0) count = 0;
  // Replaces the random draw, whatever it gave, and clears its flag so that it happens once. With
  // SKIP_TUTORIALS set the flag is left as it is.
  if (Flag(Global(re_DO_TUTORIAL_FIRST_ATTACK)) && !Flag(Global(re_SKIP_TUTORIALS))) {
    count = 4;
    chosen = {0, 1, 3, 4};
    Global(re_DO_TUTORIAL_FIRST_ATTACK) = CValue(false);
  }
  const bool sideBombs = Flag(f.Self(re_force_side_bombs)), allAttack = Flag(f.Self(re_all_attack));
  const bool flee = Flag(f.Self(re_flee_mode)), freeEscape = Flag(f.Self(re_free_escape));
  const bool fleeEasy = flee && RiderPerk(f, "flee_easy");
  for (double i = 0; i < threats; ++i) {
    const int32_t at = int32_t(i);
    f.Self(re_threat_attacking)[at] = CValue(false);
    f.Self(re_threat_attack_done)[at] = CValue(false);
    // Has to come before the side bombs and the two overrides below, which write the status that
    // should remain.
    if (!HeldBack(At(f.Self(re_threat_status), i))) f.Self(re_threat_status)[at] = CValue("none");
    f.Self(re_threat_status_flicker_t)[at] = f.Call(refn_irandom, {CValue(20)}) + 16;
    f.Self(re_threat_status_alpha)[at] = CValue(0);
    // The first and last places get bombs after the draw was made, so a drawn place may have
    // become a bomb by now. The marking loop reads the status again for this reason.
    if (sideBombs && (i == 0 || i == threats - 1)) f.Self(re_threat_status)[at] = CValue("bomb");
    // Overrides everything above: bombs, shields and crits all become plain attackers, including
    // side bombs set just before.
    if (allAttack) {
      f.Self(re_threat_status)[at] = CValue("none");
      f.Self(re_threat_attacking)[at] = CValue(true);
    }
    // While fleeing, every threat attacks by default and loses its status; the perk or a free
    // escape takes the marks off again. With the perk, the drawn places get another chance to
    // attack further down.
    if (flee) {
      f.Self(re_threat_attacking)[at] = CValue(true);
      if (fleeEasy || freeEscape) f.Self(re_threat_attacking)[at] = CValue(false);
      f.Self(re_threat_status)[at] = CValue("none");
    }
  }
  // Cleared only after the loop has used them, and whether or not they were set, so neither
  // reaches the next selection.
  f.Self(re_all_attack) = CValue(false);
  f.Self(re_force_side_bombs) = CValue(false);
  const bool drunk = HasAilment(f, "drunk");
  const bool oblivious = flee && RiderPerk(f, "oblivious");
  const CValue spawn = Obj(f, "obj_road_event_attack_spawn_effect");
  for (size_t j = 0; j < chosen.size() && double(j) < std::min(threats, count); ++j) {
    const double a = chosen[j];
    // The tutorial names fixed places; a shorter row has none there.
    if (a < 0 || a >= threats) continue;
    const int32_t at = int32_t(a);
    const CValue status = At(f.Self(re_threat_status), a);
    if (Is(status, "bomb") || Is(status, "crit") || Is(status, "debuff")) continue;
    f.Self(re_threat_attacking)[at] = CValue(true);
    // One chance in three that a drawn threat still attacks under the perk.
    if (fleeEasy) f.Self(re_threat_attacking)[at] = f.Call(refn_choose, {true, false, false});
    // A shield can be met here through the tutorial's fixed places, which bypass the candidate
    // filter; that threat attacks and keeps its shield.
    if (!Is(status, "shield")) f.Self(re_threat_status)[at] = CValue("none");
    // Half of the drawn threats lose their attack, and then split evenly: one in four ends as
    // "shield", one in four as "crit".
    if (drunk && f.Call(refn_choose, {true, false}).Bool()) {
      f.Self(re_threat_attacking)[at] = CValue(false);
      f.Self(re_threat_status)[at] = f.Call(refn_choose, {"shield", "crit"});
    }
    // Comes after the drunk roll and overrides its result, so every drawn threat that gets this
    // far ends as "crit".
    if (oblivious) {
      f.Self(re_threat_attacking)[at] = CValue(false);
      f.Self(re_threat_status)[at] = CValue("crit");
    }
    // Centre of the threat. The effect appears even for a threat whose mark was just taken off by
    // a perk or by drink.
    const double x = Number(ThreatX(f, a)) + Number(f.Self(re_threat_spr_w)) * 0.5;
    const double y = Number(MyBuiltin(f, "y")) + Number(f.Self(re_threat_y)) + Number(f.Self(re_threat_spr_h)) * 0.5;
    f.Call(refn_instance_create_depth, {CValue(x), CValue(y), CValue(Number(MyBuiltin(f, "depth")) - 1), spawn});
  }
  // This pass covers the whole row, not just the drawn places. The trait marks every durability
  // threat first, then "crit" and a free escape remove marks, so a durability threat that is
  // "crit" does not attack.
  const bool careful = HasTrait(f, "careful_car_owner");
  for (double k = 0; k < threats; ++k) {
    const int32_t at = int32_t(k);
    if (careful && Is(At(f.Self(re_threat_target), k), "durability")) f.Self(re_threat_attacking)[at] = CValue(true);
    if (Is(At(f.Self(re_threat_status), k), "crit")) f.Self(re_threat_attacking)[at] = CValue(false);
    if (freeEscape && flee) f.Self(re_threat_attacking)[at] = CValue(false);
  }
  // Stores the size of the draw, not the number of marks: skipped places, perks and the trait do
  // not change it.
  f.Self(re_last_turn_attacks) = CValue(count);
}

QXL_SCRIPT(scr_road_event_attack) {
  using namespace re_kit;
  if (Exists(f, "obj_skill_ui")) f.Of(Obj(f, "obj_skill_ui"), re_mode) = CValue("waiting");
  QXL_WITH(w, f, Obj(f, "obj_road_event")) {
    // Starts the walk through the row from its first place; with no threats left there is nothing
    // to walk, and the mode becomes "passive".
    w.Self(re_current_attack) = CValue(0);
    w.Self(re_mode) = CValue(Number(w.Self(re_threat)) > 0 ? "attacking" : "passive");
  }
}

QXL_SCRIPT(scr_road_event_create_attack_effect) {
  using namespace attackers;
  const CValue x = f.Arg(0), y = f.Arg(1), target = f.Arg(2);
  // Car health lands on the durability point under each of its names.
  const bool carHealth = Is(target, "durability") || Is(target, "car_health") || Is(target, "carhealth");
  const std::string landing = carHealth ? "durability" : Text(target);
  // A target without a landing point of its own flies to point 0. If several points match, the
  // last one wins.
  double dest = 0;
  const double dests = Number(Mine(f, re_attack_dests));
  for (double i = 0; i < dests; ++i) {
    if (Is(At(f.Self(re_attack_dest), i), landing.c_str())) dest = i;
  }
  Call(f, recall_scr_screen_shake_add, {CValue(10)});
  const CValue effect =
      f.Call(refn_instance_create_depth, {x, y, MyBuiltin(f, "depth"), Obj(f, "obj_road_event_attack_effect")});
  const CValue energySprite = Obj(f, "spr_re_hit_energy");
  f.Call(refn_variable_instance_set, {effect, CValue("sprite_index"), energySprite});
  f.Of(effect, re_start_x) = x;
  f.Of(effect, re_start_y) = y;
  f.Of(effect, re_goal_x) = At(Mine(f, re_attack_dest_x), dest);
  f.Of(effect, re_goal_y) = At(Mine(f, re_attack_dest_y), dest);
  // Keeps the name as it was passed, for instance "car_health", although the landing point was
  // looked up as "durability".
  f.Of(effect, re_target) = target;
  // An unknown target keeps the energy sprite and plays no sound.
  CValue sprite = energySprite;
  if (Is(target, "energy")) {
    Call(f, recall_scr_re_sound_hit_energy);
  } else if (Is(target, "gas")) {
    sprite = Obj(f, "spr_re_hit_gas");
    Call(f, recall_scr_re_sound_hit_gas);
  } else if (Is(target, "money")) {
    sprite = Obj(f, "spr_re_hit_money");
    Call(f, recall_scr_re_sound_hit_money);
  } else if (carHealth) {
    sprite = Obj(f, "spr_re_hit_durability");
    Call(f, recall_scr_re_sound_hit_durability);
  }
  f.Call(refn_variable_instance_set, {effect, CValue("image_blend"), CValue(kHitBlend)});
  f.Call(refn_variable_instance_set, {effect, CValue("sprite_index"), sprite});
  f.Return(effect);
}

// Runs over the target twice: first the bursts, placed by the row's old length, then the
// subtraction. Lowering the count first would shift the bursts to the wrong places.
QXL_SCRIPT(scr_road_event_damage) {
  using namespace re_kit;
  const double amount = Number(f.Arg(1));
  const CValue skills = Obj(f, "obj_skill_list");
  QXL_WITH(w, f, f.Arg(0)) {
    RE_AS(g, w);
    // White, kept when the target matches none of the names below.
    CValue colour(16777215);
    const CValue target = Mine(g, re_target);
    if (Is(target, "energy")) colour = g.Of(skills, re_tc_energy);
    if (Is(target, "gas")) colour = g.Of(skills, re_tc_gas);
    if (Is(target, "money")) colour = g.Of(skills, re_tc_money);
    if (Is(target, "durability") || Is(target, "car_health") || Is(target, "carhealth")) {
      colour = g.Of(skills, re_tc_durability);
    }
    const double spc = Number(g.Self(re_threat_spc)), w1 = Number(g.Self(re_threat_spr_w));
    const double h1 = Number(g.Self(re_threat_spr_h)), threats = Number(g.Self(re_threat));
    // Left edge of a row of the maximum length, not the current one. With a gap of 4, a width of
    // 20 and a maximum of 5, it lies 24 * 5 * 0.5 = 60 left of the anchor.
    const double start = Number(g.Self(re_threat_x)) - (spc + w1) * Number(g.Self(re_threat_max)) * 0.5;
    const double x0 = Number(MyBuiltin(g, "x")), y0 = Number(MyBuiltin(g, "y")) + Number(g.Self(re_threat_y));
    // Covers the right end of the row: with 5 threats and an amount of 2, places 3 and 4 burst.
    for (double i = threats - amount; i < threats; ++i) {
      const CValue burst =
          Call(g, recall_scr_create_gui_effect,
               {CValue(x0 + start + (spc + w1) * i + w1 * 0.5), CValue(y0 + h1 * 0.5), Obj(g, "spr_re_burst"),
                CValue(Number(MyBuiltin(g, "depth")) - 1), CValue(1), colour, CValue(1)});
      // Without a usable handle there is no instance to write to, so only the dressing of this
      // burst is skipped.
      if (burst.IsUndefined() || burst.Text() != nullptr) continue;
      g.Of(burst, re_is) = g.Call(refn_random, {CValue(0.5)}) + 0.2;
      g.Call(refn_variable_instance_set, {burst, CValue("image_angle"), g.Call(refn_irandom, {CValue(360)})});
    }
  }
  QXL_WITH(w, f, f.Arg(0)) { w.Self(re_threat) = CValue(Number(w.Self(re_threat)) - amount); }
}

QXL_SCRIPT(scr_road_event_get_target) {
  using namespace re_kit;
  const CValue rt = Call(f, recall_scr_road_type_get_id, {f.Arg(0)});
  const CValue list = Obj(f, "obj_road_event_list");
  const CValue energy = At(f.Of(list, re_rt_energy_perc), Number(rt, -1));
  // A road type the table does not know has no percentages: its threats take gas.
  if (!IsNumber(rt) || rt.Real() < 0 || energy.IsUndefined()) {
    f.Return(CValue("gas"));
    return;
  }
  // The roll is 0 to 100 inclusive and is compared with running sums. With energy 30, money 20 and
  // durability 10, 0-29 gives energy, 30-49 money, 50-59 durability and 60-100 gas, which takes
  // whatever the others leave.
  const double roll = Number(f.Call(refn_irandom, {CValue(100)}));
  const double e = Number(energy), m = Number(At(f.Of(list, re_rt_money_perc), rt.Real()));
  const double d = Number(At(f.Of(list, re_rt_durability_perc), rt.Real()));
  const char* result = "gas";
  if (roll < e) {
    result = "energy";
  } else if (roll < e + m) {
    result = "money";
  } else if (roll < e + m + d) {
    result = "durability";
  }
  f.Return(CValue(result));
}

RE_BIND_SCRIPT(scr_road_event_select_attackers)
RE_BIND_SCRIPT(scr_road_event_attack)
RE_BIND_SCRIPT(scr_road_event_create_attack_effect)
RE_BIND_SCRIPT(scr_road_event_damage)
RE_BIND_SCRIPT(scr_road_event_get_target)
