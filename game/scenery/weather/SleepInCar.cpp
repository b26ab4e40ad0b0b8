// A night in the car: whether the car is fit for it, the tent pitched beside
// the road, the six and a half hours of the time skip, and the outcome when
// the skip has lightened again (wear, energy by equipment, cold, dirt, the
// camping and rain bonuses, a mugging at a city destination).
// Invariant: at most one pitched tent stands; a later night replaces it.
#include "game/frame/FrameScripts.h"
#include "game/scenery/weather/ClockScripts.h"
#include "game/scenery/weather/TimeSkipNames.h"
#include "game/scenery/weather/TimeSkipScripts.h"
#include "game/stats/AilmentScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsScripts.h"

namespace sleep_in_car {

using namespace stats_kit;

CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
CValue Record(const CScriptFrame& f, const CVariableBinding& name) { return f.Of(Stats(f), name); }
bool Got(const CScriptFrame& f, const char* name) { return Flag(f.Call(qxl_Script_scr_ailment_got, {CValue(name)})); }
// Items are looked up by id, so the name is turned into an id first.
bool Carries(const CScriptFrame& f, const char* item) {
  const CValue id = Game_CallByName(f, skip_call_scr_item_get_id, {CValue(item)});
  return Flag(Game_CallByName(f, skip_call_scr_item_got, {id}));
}
// The flag and the source are passed on even when left out, as undefined, so the script gets four
// arguments each time.
void Change(const CScriptFrame& f, const char* stat, const CValue& amount, const CValue& flag = CValue(),
            const CValue& source = CValue()) {
  Game_CallByName(f, skip_call_scr_stat_change, {CValue(stat), amount, flag, source});
}
bool Chance(const CScriptFrame& f, double percent) {
  return Flag(Game_CallByName(f, skip_call_scr_percent_chance, {CValue(percent)}));
}

// The road controller keeps the tent's handle. That is how the outcome, run much later from the
// time skip, finds the tent pitched at the start.
CValue Tent(const CScriptFrame& f) { return Read(f, "obj_road_controller", skip_world_tent); }

void PitchTent(const CScriptFrame& f) {
  if (!Exists(f, "obj_road_controller")) return;
  const CValue old = Tent(f);
  // The old tent must go before its handle is overwritten below, because no other reference to it
  // is kept here.
  if (Live(f, old)) f.Call(fn_instance_destroy, {old});
  const CValue tent = Game_CallByName(
      f, skip_call_scr_create_road_temp_object,
      {Game_ObjectIndex(f, "spr_tent_pitched"), CValue(240), CValue(0), CValue(false), CValue(true), CValue(true)});
  f.Of(Obj(f, "obj_road_controller"), skip_world_tent) = tent;
}

// Turns the standing tent into a packing animation that plays once. The object is not destroyed
// here, and the frame count is taken from the new sprite, since the old one's need not fit.
void PackTent(const CScriptFrame& f) {
  const CValue tent = Tent(f);
  if (!Live(f, tent)) return;
  const CValue sprite = Game_ObjectIndex(f, "spr_tent_packing");
  f.Of(tent, var_sprite) = sprite;
  f.Of(tent, skip_ii) = CValue(0);
  f.Of(tent, var_iis) = f.Call(fn_sprite_get_number, {sprite});
  f.Of(tent, var_is) = CValue(0.15);
  f.Of(tent, skip_loop) = CValue(false);
}

void Mugging(const CScriptFrame& f) {
  if (!IsText(Read(f, "obj_road_controller", var_mode), "destination")) return;
  const CValue types = Read(f, "obj_map", skip_dest_type), at = Read(f, "obj_map", skip_dest_current);
  // The index can be unset or out of range, for example -1 with no current destination; the test
  // keeps it from reading outside the type list.
  if (!IsNumber(at) || at.Real() < 0 || at.Real() >= types.Length()) return;
  if (!IsText(types[int(at.Real())], "city")) return;
  // The chance is 10 percent, or 20 with the "pinch_purse" trait.
  if (Chance(f, 10 + 10 * (HasTrait(f, "pinch_purse") ? 1 : 0))) {
    Game_CallByName(f, skip_call_scr_create_road_event,
                    {Game_CallByName(f, skip_call_scr_road_event_enemy_get_id, {CValue("robber")})});
  }
}

}  // namespace sleep_in_car

// Runs with the time skip as its own instance, since it reads is_night_before from it. The time
// skip calls it once, when the background has faded out again.
void SleepInCar_Outcome(const CScriptFrame& f) {
  using namespace sleep_in_car;
  Game_CallByName(f, skip_call_scr_trigger_sleep);
  if (!Exists(f, "obj_black_out")) {
    Game_CallByName(f, call_scr_driver_change_sprite, {Game_ObjectIndex(f, "spr_driver_after_sleep"), CValue(1)});
  }
  // Undoes the "stopped" mode that scr_pass_time set when the night began.
  Game_CallByName(f, skip_call_scr_sound_pc_change_mode, {CValue("idle")});
  const bool tent = Carries(f, "tent"), rack = UpgradeInstalled(f, "tent_rack"), camping = Got(f, "camping");
  double dirt = 20;
  // The base gain falls back to 5, and the perk lowers it to 4. A rack or a tent then replaces the
  // figure outright, so the deduction counts only for a night in the bare car.
  CValue gain = Num(Record(f, var_car_rest_energy_gain), 5) - (HasPerk(f, "sleeper_less_energy") ? 1 : 0);
  if (!camping) Change(f, "durability", CValue(0) - Num(Record(f, var_car_rest_durability_cost), 1));
  // The order gives a carried tent the last word on the energy gain, even with a rack. The chance
  // of dirt ends at 20 for the bare car, 0 with a rack and 40 for a tent without one.
  if (rack) {
    dirt = 0;
    gain = Record(f, var_car_rest_energy_gain_tent_rack);
  }
  if (tent) {
    gain = Record(f, var_car_rest_energy_gain_tent);
    PackTent(f);
  }
  if (camping) Change(f, "energy", CValue(10), CValue(false), CValue(" [Camping]"));
  if (HasTrait(f, "rain_lover") && (tent || (rack && IsText(Read(f, "obj_road_controller", var_weather), "rain")))) {
    f.Call(qxl_Script_scr_ailment_add, {CValue("inspired")});
    Change(f, "energy", CValue(10));
    Game_CallByName(f, call_scr_create_passive_effect_flash_trait,
                    {Game_CallByName(f, call_scr_trait_get_id, {CValue("rain_lover")})});
  }
  if (tent && !rack) dirt = 40;
  // The night counts as cold if it was dark at either end of the skip. A sleeping bag then cures a
  // cold instead of letting one start.
  if (Flag(f.Self(skip_is_night_before)) || Flag(f.Call(qxl_Script_scr_is_night))) {
    if (Carries(f, "sleeping_bag")) {
      f.Call(qxl_Script_scr_ailment_cure, {CValue("cold"), CValue()});
    } else {
      f.Call(qxl_Script_scr_ailment_add, {CValue("cold")});
    }
  }
  if (Chance(f, dirt)) f.Call(qxl_Script_scr_ailment_add, {CValue("dirty")});
  Change(f, "energy", gain);
  Mugging(f);
}

QXL_SCRIPT(scr_sleep_in_car) {
  using namespace sleep_in_car;
  // The car must have more durability than this. A tent, a rack or the "camping" ailment lowers
  // the bar to 0, as the wear of the night then matters less or not at all.
  CValue threshold = Record(f, var_car_rest_durability_cost);
  const char* sound = "snd_sleep_car";
  const bool tent = Carries(f, "tent"), rack = UpgradeInstalled(f, "tent_rack");
  if (tent && !rack) {
    threshold = CValue(0);
    sound = "snd_sleep_tent";
    PitchTent(f);
  }
  // Tested after the tent, so a rack decides the sound when both are owned, and no tent is
  // pitched.
  if (rack) {
    sound = "snd_sleep_tent_rack";
    threshold = CValue(0);
  }
  if (Got(f, "camping")) threshold = CValue(0);
  Game_CallByName(f, call_scr_sfx_play, {Game_ObjectIndex(f, sound)});
  // The comparison is strict: with a cost of 1, a durability of 1 is refused and 2 is enough. A
  // missing cost counts as 1.
  if (Num(f.Call(qxl_Script_scr_stat_check, {CValue("durability")}), 0) > Num(threshold, 1)) {
    // No days, 6 hours and 30 minutes. The mode text is what later leads the time skip to
    // SleepInCar_Outcome.
    f.Call(qxl_Script_scr_pass_time, {CValue(0), CValue(6), CValue(30), CValue("sleep_car")});
  } else {
    Game_CallByName(f, call_scr_create_prompt_empty,
                    {CValue("Car broken"), CValue("Not enough durability"), SelfId(f)});
  }
}

STATS_BIND_SCRIPT(scr_sleep_in_car)
