// Gaining an ailment: every gain enters the held slots through
// scr_ailment_add, with the rules that belong to it (escalation, the kinds
// that cancel each other, upgrades that protect, traits earned by repeats,
// riders' perks, screen and road-event effects, the limit of six).
// Invariant: a kind is held in one slot at most; the index and the held flag
// are read once (step order as written below) and nested gains and cures,
// which run to their end first, do not refresh them.
#include "game/stats/AilmentKit.h"
#include "game/stats/AilmentScripts.h"

namespace ailment_gain {

using namespace stats_kit;
using namespace ailment_kit;

// Drinking while drunk counts towards the trait and towards being wasted.
void Drink(const CScriptFrame& f, const CValue& s) {
  // Written in place: a copy of the array would take the writes.
  auto counter = [&](int slot) { return f.Of(s, var_counter)[slot]; };
  counter(22) += 1;
  if (AtLeast(counter(22).Get(), counter(23).Get())) Game_CallByName(f, call_scr_trait_gain, {"alcoholic"});
  counter(79) += 1;
  if (AtLeast(counter(79).Get(), CValue(5))) f.Call(qxl_Script_scr_ailment_add, {"wasted"});
}

// The road event's turn timer, set from its own drunk time.
void StartEventTimer(const CScriptFrame& f) {
  if (!Exists(f, "obj_road_event")) return;
  const CValue event = Obj(f, "obj_road_event");
  f.Of(event, var_do_timer) = CValue(true);
  f.Of(event, var_time_max) = CValue(f.Of(event, var_drunk_time));
}

// One upgrade of the pair protects; the one in upgrade slot 2 is shown.
bool Protected(const CScriptFrame& f, const CValue& s, const char* first, const char* second) {
  if (!UpgradeInstalled(f, first) && !UpgradeInstalled(f, second)) return false;
  const CValue shown = f.Of(s, var_upg_id)[2].Get();
  if (shown != CValue(-1)) Game_CallByName(f, call_scr_create_passive_effect_flash_upgrade, {shown});
  return true;
}

void FlashPassive(const CScriptFrame& f, const char* skill) {
  Game_CallByName(f, call_scr_create_passive_effect_flash_passive_skill,
                  {Game_CallByName(f, call_scr_passive_skill_get_id, {CValue(skill)})});
}

// A new slot at the end of the held ones; the seventh pushes the oldest out.
void Append(const CScriptFrame& f, const CValue& s, const CValue& name, const CValue& id) {
  const int n = CValue(f.Of(s, var_ailments)).Int();
  f.Of(s, var_ailment)[n] = id;
  f.Of(s, var_ailment_tween_in)[n] = CValue(true);
  f.Of(s, var_ailment_tween_t)[n] = CValue(0);
  f.Of(s, var_ailment_alpha)[n] = CValue(0);
  f.Of(s, var_ailment_scale)[n] = CValue(1);
  f.Of(s, var_ailment_timer)[n] = CValue(0);
  f.Of(s, var_ailment_timer_max)[n] = f.Call(qxl_Script_scr_ailment_get_expire_time, {id});
  if (IsText(name, "happy") && HasTrait(f, "happy_user")) {
    f.Of(s, var_ailment_timer_max)[n] = f.Of(s, var_ailment_timer_max)[n].Get() * 2;
  }
  if (IsText(name, "satisfied") && HasTrait(f, "spartan") && !(Num(Read(f, "obj_inventory", var_items), 0) > 0)) {
    f.Of(s, var_ailment_timer_max)[n] = CValue(-1);
  }
  ++f.Of(s, var_ailments);
  if (CValue(f.Of(s, var_ailments)) > CValue(f.Of(s, var_ailments_max))) {
    Cure(f, f.Call(qxl_Script_scr_ailment_get_dev_name, {f.Of(s, var_ailment)[0].Get()}));
    Game_CallByName(f, call_scr_trigger_ailment_rotate);
  }
  Game_CallByName(f, call_scr_create_ailment_effect, {f.Call(qxl_Script_scr_ailment_get_dev_name, {id}), CValue(true)});
}

// A rider's "extra_neg_status": a positive gain brings a negative one along.
void ExtraNegative(const CScriptFrame& f) {
  CValue drawn;
  do {
    drawn = f.Call(qxl_Script_scr_ailment_get_random, {"negative"});
  } while (Got(f, drawn));
  f.Call(qxl_Script_scr_ailment_add, {drawn});
  const CValue skill = Game_CallByName(f, call_scr_passive_skill_get_id, {"extra_neg_status"});
  Game_CallByName(f, call_scr_create_passive_effect_flash,
                  {Game_CallByName(f, call_scr_passive_skill_get_name, {skill}),
                   Game_CallByName(f, call_scr_passive_skill_get_desc, {skill})});
}

}  // namespace ailment_gain

QXL_SCRIPT(scr_ailment_add) {
  using namespace stats_kit;
  using namespace ailment_kit;
  using namespace ailment_gain;
  const CValue name = f.Arg(0);
  const CValue s = Obj(f, "obj_stats_controller");
  const bool gameRoom = Room_CurrentIndex() == kGameRoom;
  bool blocked = false;
  if (IsText(name, "drunk") && gameRoom) {
    SetOn(f, "obj_world_drawer", var_rotate_screen, CValue(true));
    StartEventTimer(f);
  }
  if (IsText(name, "wasted") && gameRoom) {
    f.Of(s, var_counter)[79] = CValue(0);
    SetOn(f, "obj_world_drawer", var_wasted, CValue(true));
  }
  CValue id = f.Call(qxl_Script_scr_ailment_get_id, {name});
  bool held = Got(f, name);
  // The type of a name outside the table is "": no row is read.
  const CValue type = id != CValue(-1) ? f.Call(qxl_Script_scr_ailment_get_type, {id}) : CValue("");
  if (held && IsText(name, "drunk")) Drink(f, s);
  if (!Flag(Read(f, "obj_save_controller", var_loading_screen_active))) {
    PlaySound(f, IsText(type, "negative") ? "snd_ailment_negative" : "snd_ailment_gained");
  }
  if (id != CValue(-1) && id == f.Call(qxl_Script_scr_ailment_get_id, {"hungry"})) {
    if (Got(f, "starving")) {
      held = true;
    } else if (held) {
      Cure(f, "hungry", CValue(false));
      id = f.Call(qxl_Script_scr_ailment_get_id, {"starving"});
      held = false;
    }
  }
  if (IsText(name, "dirty"))
    SetOn(f, "obj_dashboard", var_gp_bg_sprite, Game_ObjectIndex(f, "spr_dash_footwell_dirty"));
  if (IsText(name, "tired")) {
    Game_CallByName(f, call_scr_driver_change_sprite, {Game_ObjectIndex(f, "spr_driver_tired"), CValue(1)});
    ++f.Of(s, var_tired_stacks);
    f.Of(s, var_energy_max) = CValue(f.Of(s, var_energy_max_normal)) - CValue(f.Of(s, var_tired_stacks));
    f.Of(s, var_energy) = f.Call(fn_min, {f.Of(s, var_energy), f.Of(s, var_energy_max)});
    if (held) Game_CallByName(f, call_scr_create_ailment_effect, {name, CValue(true)});
  }
  if (IsText(name, "saver")) {
    f.Of(s, var_saver_stacks) = CValue(f.Of(s, var_saver_start_stacks));
    Cure(f, "spender");
  }
  if (IsText(name, "spender")) {
    f.Of(s, var_spender_stacks) = CValue(f.Of(s, var_spender_start_stacks));
    Cure(f, "saver");
  }
  if (IsText(name, "hot")) {
    Game_CallByName(f, call_scr_driver_change_sprite, {Game_ObjectIndex(f, "spr_driver_hot"), CValue(1)});
    Cure(f, "cold");
    blocked = Protected(f, s, "ac", "radiator");
  }
  if (IsText(name, "cold")) {
    Cure(f, "hot");
    blocked = Protected(f, s, "heater", "ac");
  }
  if (IsText(name, "scared")) blocked = Protected(f, s, "rattmuff_1", "rattmuff_2");
  if (IsText(name, "speeded")) {
    const bool wasLow = Got(f, "low");
    Cure(f, "low");
    f.Of(s, var_counter)[28] += 1;
    if (AtLeast(f.Of(s, var_counter)[28].Get(), f.Of(s, var_counter)[29].Get()) && !HasTrait(f, "junkie") && wasLow) {
      Game_CallByName(f, call_scr_trait_gain, {"junkie"});
    }
    Cure(f, "drunk");
  }
  if (IsText(name, "inspired")) {
    if (HasPerk(f, "hh_no_inspire")) {
      held = true;
      FlashPassive(f, "hh_no_inspire");
    }
    if (HasPerk(f, "inspire_happy")) {
      f.Call(qxl_Script_scr_ailment_add, {"happy"});
      FlashPassive(f, "inspire_happy");
    }
  }
  if (IsText(name, "happy")) {
    Cure(f, "sad");
    Game_CallByName(f, call_scr_quest_objective_progress, {"be_happy", CValue(1)});
  }
  if (IsText(name, "sad")) {
    Cure(f, "happy");
    if (HasTrait(f, "downer")) f.Call(qxl_Script_scr_ailment_add, {"satisfied"});
  }
  if (IsText(name, "high")) {
    // A "high" the rattmuff keeps out sets neither the screen flag nor the
    // timer: no cure would ever come to clear them.
    blocked = Protected(f, s, "rattmuff_1", "rattmuff_2");
    if (!blocked) {
      SetOn(f, "obj_world_drawer", var_high, CValue(true));
      if (gameRoom) StartEventTimer(f);
    }
  }
  if (id != CValue(-1) && !blocked && !held) Append(f, s, name, id);
  if (held) {
    for (int i = 0; i < CValue(f.Of(s, var_ailments)).Int(); ++i) {
      if (f.Of(s, var_ailment)[i].Get() == id) f.Of(s, var_ailment_timer)[i] = CValue(0);
    }
  }
  if (HasPerk(f, "extra_neg_status") && IsText(type, "positive") && !held) ExtraNegative(f);
  Game_CallByName(f, call_scr_banter_deck_shuffle);
  Game_CallByName(f, call_scr_introspection_deck_update, {"ailment"});
}

STATS_BIND_SCRIPT(scr_ailment_add)
