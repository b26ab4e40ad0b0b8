// The edges of a fight: armour pieces and their fan, taking destroyed
// threats out of the row, the defeat check with the police's verdict, and
// the clearing of a won encounter.
// Invariants: armour pieces stand centred on the row's anchor with their
// angles the centres of equal slices of the fan; after a removal the row
// holds no dead threat but kept "done" ones, in their old order; the defeat
// check changes nothing while every resource is above 0.
#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace encounter_edges {

using namespace re_kit;

// One threat's state, copied out before the row is rewritten, so that moving threats to lower
// places cannot overwrite values still to be read.
struct Kept {
  CValue target, status, attacking, attackDone, obscured, icon;
};

// True when the named resource stands at exactly 0. A check that yields no number counts as 1, so
// it cannot cause a defeat.
bool AnyAt(const CScriptFrame& f, const char* stat) {
  return Number(Call(f, recall_scr_stat_check, {CValue(stat)}), 1) == 0;
}

bool Police(const CScriptFrame& f) {
  return f.Call(qxl_Script_scr_road_event_enemy_is_type, {Mine(f, re_enemy_id), CValue("police")}).Bool();
}

}  // namespace encounter_edges

// Appends pieces to every road event instance and lays the whole fan out again. The roof wrap's
// bonus is rolled once per call, before and independent of the number of pieces added.
QXL_SCRIPT(scr_road_event_add_armor) {
  using namespace encounter_edges;
  if (!Exists(f, "obj_road_event")) return;
  const CValue count = CValue(Number(f.Arg(0)));
  if (UpgradeInstalled(f, "roof_wrap_1") || UpgradeInstalled(f, "roof_wrap_2")) {
    if (Holds(f, recall_scr_percent_chance, {CValue(50)})) {
      Call(f, recall_scr_stat_change, {CValue("energy"), CValue(1)});
      Call(f, recall_scr_create_passive_effect_flash_upgrade,
           {Call(f, recall_scr_upgrade_get_id, {CValue("roof_wrap_1")})});
    }
  }
  QXL_WITH(w, f, Obj(f, "obj_road_event")) {
    RE_AS(g, w);
    Call(g, recall_scr_sfx_play, {Call(g, recall_scr_get_random_asset_from_tag, {CValue("sfx_cc_car_swap")})});
    const double armor = Number(g.Self(re_armor));
    // New pieces go behind the existing ones: with 2 pieces and a count of 3, slots 2, 3 and 4
    // each get a random value from 0 to 3.
    for (double k = 0; k < count.Real(); ++k) {
      g.Self(re_armor_ii)[int32_t(armor + k)] = g.Call(refn_irandom, {CValue(3)});
    }
    // A count of zero or less leaves the number of pieces unchanged.
    if (count.Real() > 0) g.Self(re_armor) = CValue(armor + count.Real());
    // Needs the new total already stored, because each position and angle depends on how many
    // pieces there are.
    g.Call(qxl_Script_scr_road_event_armor_set_positions);
  }
}

QXL_SCRIPT(scr_road_event_armor_set_positions) {
  using namespace re_kit;
  const double n = Number(Mine(f, re_armor));
  // Also protects the division by n below.
  if (n <= 0) return;
  const double angMax = Number(f.Self(re_armor_ang_max)), spc = Number(f.Self(re_armor_x_spc));
  const double startX = Number(f.Self(re_armor_start_x)), startY = Number(f.Self(re_armor_start_y));
  // The fan spans from angMax to -angMax. With angMax 30 and 3 pieces a step is 20, and the half
  // step puts the angles at 20, 0 and -20. With a spacing of 10 the pieces stand at -10, 0 and +10
  // from the start.
  const double step = angMax * 2 / n;
  for (double i = 0; i < n; ++i) {
    const int32_t at = int32_t(i);
    f.Self(re_armor_x)[at] = CValue(startX - n * spc / 2 + i * spc + spc / 2);
    f.Self(re_armor_y)[at] = CValue(startY);
    f.Self(re_armor_angle)[at] = CValue(angMax - i * step - step / 2);
  }
}

// Collects the survivors in order, then writes them back from place 0. If the middle one of three
// threats is dropped, the third moves from place 2 to place 1.
QXL_SCRIPT(scr_road_event_remove_dead_threat) {
  using namespace encounter_edges;
  const double n = Number(Mine(f, re_threat));
  std::vector<Kept> kept;
  for (double i = 0; i < n; ++i) {
    const CValue status = At(f.Self(re_threat_status), i);
    // Decided before the status is overwritten with "done", which would hide that the threat was
    // an extra or a shield.
    const bool stays = Is(status, "extra") || Is(status, "shield");
    if (Flag(At(f.Self(re_threat_dead), i))) {
      if (!stays) continue;
      f.Self(re_threat_status)[int32_t(i)] = CValue("done");
    }
    // The status is read again here to pick up a "done" just written, and the icon is looked up by
    // the threat's old place.
    kept.push_back({At(f.Self(re_threat_target), i), At(f.Self(re_threat_status), i),
                    At(f.Self(re_threat_attacking), i), At(f.Self(re_threat_attack_done), i),
                    At(f.Self(re_threat_obscured), i), MoveIcon(f, i)});
  }
  if (f.self == nullptr) return;
  // Slots past the new count are not cleared and hold old values, so readers must stop at this
  // count.
  f.Self(re_threat) = CValue(double(kept.size()));
  for (size_t k = 0; k < kept.size(); ++k) {
    const int32_t at = int32_t(k);
    // A kept "done" threat loses its dead mark too, so a later pass treats it as a living one and
    // leaves it in the row.
    f.Self(re_threat_dead)[at] = CValue(false);
    f.Self(re_threat_hovered)[at] = CValue(false);
    f.Self(re_threat_obscured)[at] = kept[k].obscured;
    f.Self(re_threat_status)[at] = kept[k].status;
    f.Self(re_threat_target)[at] = kept[k].target;
    f.Self(re_threat_attacking)[at] = kept[k].attacking;
    f.Self(re_threat_attack_done)[at] = kept[k].attackDone;
    // The icon follows its threat: the one found at the old place is sent to the x of the new
    // place.
    f.Of(kept[k].icon, re_goal_x) = ThreatX(f, double(k));
  }
}

// Ends the run once energy, gas or durability is used up. The police verdict is settled first,
// because the black-out takes it as its argument.
QXL_SCRIPT(scr_road_event_check_death) {
  using namespace encounter_edges;
  const bool energy = AnyAt(f, "energy"), gas = AnyAt(f, "gas"), car = AnyAt(f, "durability");
  if (!energy && !gas && !car) return;
  bool busted = false;
  // Any one of these is enough, but it leads to a bust only when the enemy is of the police type.
  const bool illegal = RiderPerk(f, "partner_in_crime") ||
                       Holds(f, recall_scr_item_got, {Call(f, recall_scr_item_get_id, {CValue("gun")})}) ||
                       HasAilment(f, "drunk") || HasAilment(f, "high") || HasAilment(f, "speeded") ||
                       Holds(f, recall_scr_trunk_got_tag, {CValue("illegal_drug")});
  const bool police = Police(f);
  if (illegal && police) busted = true;
  // Police with nothing illegal to find take the convict instead, if one is riding along. This
  // alone does not make the defeat a bust.
  if (police && !busted) {
    const CValue convict = Call(f, recall_scr_hh_get_id, {CValue("convict")});
    if (Holds(f, recall_scr_hh_got, {convict})) {
      const CValue slot = Call(f, recall_scr_hh_get_slot, {convict});
      if (IsNumber(slot) && slot.Real() != -1) {
        Call(f, recall_scr_hh_kick, {slot, CValue()});
        Call(f, recall_scr_create_prompt_empty, {CValue("Busted!"), CValue("The cops took The Convict")});
      }
    }
  }
  const double chase = Number(f.Call(qxl_Script_scr_road_event_enemy_get_id, {CValue("police_chase")}));
  const CValue enemy = Mine(f, re_enemy_id);
  // A police chase busts the player even with nothing illegal on board.
  if (IsNumber(enemy) && enemy.Real() == chase) busted = true;
  const char* sound = nullptr;
  // One sound at most: gas goes before the car when both are used up, and running out of energy
  // alone plays none.
  if (gas) {
    sound = "snd_re_defeat_gas";
  } else if (car) {
    sound =
        Is(Read(f, "obj_road_controller", re_road_event_mode), "stop") ? "snd_re_defeat_car_stop" : "snd_re_defeat_car";
  }
  if (sound != nullptr) Call(f, recall_scr_sfx_play, {Obj(f, sound)});
  Call(f, recall_scr_black_out, {CValue(busted)});
}

QXL_SCRIPT(scr_road_event_clear) {
  using namespace encounter_edges;
  Call(f, recall_scr_trigger_road_event_clear);
  const bool golden = Flag(Mine(f, re_golden_clear));
  if (golden) Call(f, recall_scr_trigger_road_event_golden_clear);
  const CValue stats = Obj(f, "obj_stats_controller");
  if (Exists(f, "obj_stats_controller")) {
    // The old total is the slot for this encounter: with 4 cleared so far, the golden mark goes to
    // slot 4 and the total becomes 5. Raising the total first would leave a gap.
    const double cleared = Number(f.Of(stats, re_road_events_cleared));
    f.Of(stats, re_road_event_golden_clear)[int32_t(cleared)] = CValue(golden);
    f.Of(stats, re_road_events_cleared) = CValue(cleared + 1);
  }
  if (Exists(f, "obj_skill_ui")) {
    const CValue ui = Obj(f, "obj_skill_ui");
    f.Of(ui, re_outro_tween) = CValue(true);
    f.Of(ui, re_current_event) = CValue(kNoone);
    f.Of(ui, re_skills_used) = CValue(0);
  }
  Call(f, recall_scr_skills_reset_usability);
  // The triggers, statistics and skill panel above work without a calling instance; what follows
  // writes to the caller itself.
  if (f.self == nullptr) return;
  f.Self(re_tween_out) = CValue(true);
  Call(f, recall_scr_dashboard_set_text, {CValue("[blink]THREAT AVERTED")});
  f.Self(re_give_reward) = CValue(true);
}

RE_BIND_SCRIPT(scr_road_event_add_armor)
RE_BIND_SCRIPT(scr_road_event_armor_set_positions)
RE_BIND_SCRIPT(scr_road_event_remove_dead_threat)
RE_BIND_SCRIPT(scr_road_event_check_death)
RE_BIND_SCRIPT(scr_road_event_clear)
