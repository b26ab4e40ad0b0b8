// The hooks of an encounter: its start, a perfect hit, a threat's hit, the
// two turn ends, a flight, a clear and a golden clear.
// Invariants: a race's current encounter never passes its last; only hits
// on gas or durability count against a clean road; "zone" comes from a
// golden clear or a flight of a runaway and goes at the first hit.
#include "game/events/TriggerKit.h"

namespace trigger_encounter {

using namespace trig_kit;

constexpr double kSoundClear = 144;

void Flash(const CScriptFrame& f, const CValue& title, const CValue& text) {
  Call(f, tgc_scr_create_passive_effect_flash, {title, text});
}

// Moves the race to its next encounter and holds it at the last index: with 3 events the value
// goes 0, 1, 2 and then stays 2. Both a clear and a flight call it, so fleeing also uses up an
// encounter.
void RaceOn(const CScriptFrame& f) {
  if (!Racing()) return;
  QXL_WITH(w, f, Obj(f, "obj_race_controller")) {
    double current = R(Get(f, w.SelfValue(), tgv_race_event_current)) + 1;
    const double events = R(Get(f, w.SelfValue(), tgv_race_events));
    if (current >= events) current = events - 1;
    w.Self(tgv_race_event_current) = CValue(current);
  }
}

// Hot costs gas, cold durability; twice with the perk.
void Temperature(const CScriptFrame& f, const char* ailment, const char* stat, const char* suffix) {
  if (!Ailment(f, ailment)) return;
  const double amount = Perk(f, "double_hot_cold") ? -2 : -1;
  Call(f, tgc_scr_stat_change, {CValue(stat), CValue(amount), CValue(false), CValue(suffix)});
}

}  // namespace trigger_encounter

// These three hooks do nothing, yet they are bound below like the others, so the names stay
// callable.
QXL_SCRIPT(scr_trigger_road_event_start) {}
QXL_SCRIPT(scr_trigger_road_event_player_turn_end) {}
QXL_SCRIPT(scr_trigger_road_event_turn_end) {}

QXL_SCRIPT(scr_trigger_road_event_clear) {
  using namespace trigger_encounter;
  PlaySound(f, kSoundClear);
  // Pays in daylight alone: 1 energy, or 2 when the carefree trait is held as well.
  if (Trait(f, "wanderlust") && !Night(f)) {
    Stat(f, "energy", Trait(f, "carefree") ? 2 : 1);
    const CValue id = Call(f, tgc_scr_trait_get_id, {CValue("wanderlust")});
    Flash(f, Call(f, tgc_scr_trait_get_name, {id}), Call(f, tgc_scr_trait_get_desc, {id}));
  }
  Call(f, tgc_scr_hh_trigger_cigarette_share);
  if (Perk(f, "center_of_attention") && !Racing()) {
    const CValue chord = Call(f, tgc_scr_skill_get_id, {CValue("power_chord")});
    const CValue setup = Call(f, tgc_scr_skill_get_id, {CValue("songwriter_setup")});
    const CValue used = Read(f, "obj_skill_ui", tgv_skill_used);
    const double n = R(Read(f, "obj_skill_ui", tgv_skills_used));
    // One use of either skill in the list of used skills is enough to avoid the loss of 1 energy;
    // the count matters just as zero or not zero.
    int played = 0;
    for (int32_t i = 0; i < n; ++i) {
      const CValue s = At(used, i);
      if (IsNumber(s) && (s == chord || s == setup)) ++played;
    }
    if (played == 0) {
      Call(f, tgc_scr_create_passive_effect_flash_passive_skill,
           {Call(f, tgc_scr_passive_skill_get_id, {CValue("center_of_attention")})});
      Stat(f, "energy", -1);
    }
  }
  RaceOn(f);
  // Experience is held back in a race, while the race position above moves on.
  if (!Racing()) {
    Call(f, tgc_scr_create_hh_exp_delay, {CValue(60), Global(tgv_ROAD_EVENT_BASE_EXP).Get()});
  }
}

QXL_SCRIPT(scr_trigger_road_event_golden_clear) { trig_kit::AddAilment(f, "zone"); }

QXL_SCRIPT(scr_trigger_road_event_flee) {
  using namespace trigger_encounter;
  Call(f, tgc_scr_quest_objective_progress, {CValue("escape_from_event"), CValue(1)});
  AddCounter(f, 60, 1);
  // The flight is counted before the test and the trait is read again after it, so the flight that
  // earns "runaway" also brings "zone". With a limit of 5 in slot 61, that is the fifth flight.
  if (R(Counter(f, 60)) >= R(Counter(f, 61), 1e300)) GainTrait(f, "runaway");
  if (Trait(f, "runaway")) AddAilment(f, "zone");
  RaceOn(f);
}

QXL_SCRIPT(scr_trigger_perfect_attack) {
  using namespace trigger_encounter;
  // Without the perk a perfect hit changes nothing here, neither energy nor flash.
  if (!Perk(f, "perfectionist")) return;
  Stat(f, "energy", 1);
  const CValue id = Call(f, tgc_scr_passive_skill_get_id, {CValue("perfectionist")});
  Flash(f, Call(f, tgc_scr_passive_skill_get_name, {id}), Call(f, tgc_scr_passive_skill_get_desc, {id}));
}

QXL_SCRIPT(scr_trigger_threat_damage) {
  using namespace trigger_encounter;
  const CValue target = f.argc > 0 ? f.Arg(0) : CValue();
  if (Ailment(f, "zone")) CureAilment(f, "zone");
  // Arrive reads slot 12 to judge a clean road, so a hit on another target, or one without a
  // target, leaves the road clean.
  if (Is(target, "gas") || Is(target, "durability")) AddCounter(f, 12, 1);
  // Runs on each hit, whatever its target. The extra loss goes straight to the stat and adds
  // nothing to slot 12 here, so a hot driver hit on energy loses gas without this hook counting it
  // against the road.
  Temperature(f, "hot", "gas", " [HOT]");
  Temperature(f, "cold", "durability", " [COLD]");
}

TG_BIND(scr_trigger_road_event_start)
TG_BIND(scr_trigger_road_event_player_turn_end)
TG_BIND(scr_trigger_road_event_turn_end)
TG_BIND(scr_trigger_road_event_clear)
TG_BIND(scr_trigger_road_event_golden_clear)
TG_BIND(scr_trigger_road_event_flee)
TG_BIND(scr_trigger_perfect_attack)
TG_BIND(scr_trigger_threat_damage)
