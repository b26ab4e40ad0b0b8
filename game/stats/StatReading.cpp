// Reading the resources by name, the car-health cost highlight, the stats
// window's open state and the texts of its Stats tab. The texts are built
// only when the car's stats or the road buffs change, never by a resource
// change, so they show the values of that moment.
// Invariant: a name outside the resource table reads -1 and changes nothing.
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"

namespace stat_reading {

using namespace stats_kit;

// Answers questions about the stats controller's record and prepares what the stats window shows.
// `scr_stat_check` returns a live value by name, while `scr_stat_strings_update` stores finished
// lines and a two-part text layout on the controller for later display. The scripts that open and
// close the window only switch flags and do not rebuild those texts. The modifiers written along
// the way stay on the controller as plain numbers next to their strings.
CValue Str(const CScriptFrame& f, const CValue& v) { return f.Call(fn_string, {v}); }

bool Ailing(const CScriptFrame& f, const char* key) {
  return Flag(Game_CallByName(f, call_scr_ailment_got, {CValue(key)}));
}

// A missing road-buff service counts as no buff.
CValue BuffMod(const CScriptFrame& f, const char* stat) {
  const CValue mod = Game_CallByName(f, call_scr_road_buffs_get_cost_mod, {CValue(stat)});
  return IsNumber(mod) ? mod : CValue(0);
}

}  // namespace stat_reading

// The tests are independent, and the -1 set beforehand survives when none matches.
QXL_SCRIPT(scr_stat_check) {
  const CValue stats = stats_kit::Obj(f, "obj_stats_controller");
  const CValue stat = f.Arg(0);
  CValue value(-1);
  if (stats_kit::IsText(stat, "money")) value = f.Of(stats, var_money);
  // Gas can be fractional and is rounded up, so 0.2 reads as 1 and only an empty tank reads as 0.
  if (stats_kit::IsText(stat, "gas")) value = f.Call(fn_ceil, {f.Of(stats, var_gas)});
  if (stats_kit::IsText(stat, "energy")) value = f.Of(stats, var_energy);
  if (stats_kit::IsText(stat, "carhealth") || stats_kit::IsText(stat, "car_health") ||
      stats_kit::IsText(stat, "durability")) {
    value = f.Of(stats, var_car_health);
  }
  f.Return(value);
}

QXL_SCRIPT(scr_stat_durability_hl) {
  f.Of(stats_kit::Obj(f, "obj_stats_controller"), var_car_health_cost_hl) = f.Arg(0);
}

QXL_SCRIPT(scr_stat_window_show) {
  QXL_WITH(w, f, stats_kit::Obj(f, "obj_stats_controller")) {
    w.Self(var_stat_menu_show) = CValue(true);
    // The loop runs on the controller's own `i`, which ends at `sm_tabs`. A tab whose button is
    // not live is skipped.
    for (w.Self(var_i) = CValue(0); CValue(w.Self(var_i)) < CValue(w.Self(var_sm_tabs)); ++w.Self(var_i)) {
      const CValue button = w.Self(var_sm_tab_button)[CValue(w.Self(var_i)).Int()].Get();
      if (stats_kit::Live(f, button)) f.Of(button, var_active) = CValue(true);
    }
  }
}

// Clears the flag alone; the `active` state of the tab buttons is left as it was.
QXL_SCRIPT(scr_stat_menu_close) { f.Of(stats_kit::Obj(f, "obj_stats_controller"), var_stat_menu_show) = CValue(false); }

QXL_SCRIPT(scr_stat_strings_update) {
  using namespace stat_reading;
  QXL_WITH(w, f, stats_kit::Obj(f, "obj_stats_controller")) {
    // Copies the field's value at the moment of the call, so a field has to be written before a
    // line that reads it through here.
    auto self = [&](const CVariableBinding& name) { return CValue(w.Self(name)); };
    w.Self(var_stat_string_energy) =
        CValue("Energy: ") + Str(f, self(var_energy)) + CValue("/") + Str(f, self(var_energy_max));
    w.Self(var_stat_string_social) =
        CValue("Socialmod: ") + f.Call(fn_string_format, {self(var_social_modifier), CValue(3), CValue(2)});
    w.Self(var_stat_string_money) = CValue("Money: ") + Str(f, self(var_money));
    CValue energyMod(0);
    // Ailments add up: hungry and starving together give 3, hungry and satisfied cancel out to 0.
    // The road buff is added on top as points, not as a percentage.
    if (Ailing(f, "hungry")) energyMod += 1;
    if (Ailing(f, "starving")) energyMod += 2;
    if (Ailing(f, "satisfied")) energyMod += -1;
    energyMod += BuffMod(f, "energy");
    // This is the controller's field. The skill bar has one of the same name on its own instance,
    // and skill costs read that one.
    w.Self(var_energy_cost_mod) = energyMod;
    w.Self(var_stat_string_energy_mod) = CValue("Energy Cost Mod.: ") + Str(f, energyMod);
    w.Self(var_stat_string_gas) = CValue("Gas: ") + Str(f, self(var_gas)) + CValue("/") + Str(f, self(var_gas_max));
    w.Self(var_stat_string_ch) =
        CValue("Durability: ") + Str(f, self(var_car_health)) + CValue("/") + Str(f, self(var_car_health_max));
    // Unlike energy, this buff is a fraction and becomes a percentage of the normal cost: 0.25
    // gives 100 - 25 = 75.
    w.Self(var_gas_cost_mod) = CValue(100) - BuffMod(f, "gas") * 100;
    w.Self(var_stat_string_gas_mod) = CValue("Gas Cost Mod.: ") + Str(f, self(var_gas_cost_mod)) + CValue("%");
    // A full drain is 100 percent; the "zone" ailment brings it to 75.
    CValue drain(100);
    if (Ailing(f, "zone")) drain = drain - 25;
    w.Self(var_gas_drain) = drain;
    w.Self(var_stat_string_gas_drain) = CValue("Gas Drain.: ") + Str(f, drain) + CValue("%");
    w.Self(var_ch_cost_mod) = CValue(100) - BuffMod(f, "car_health") * 100;
    w.Self(var_stat_string_ch_mod) = CValue("Durability Cost Mod.: ") + Str(f, self(var_ch_cost_mod)) + CValue("%");
    w.Self(var_sw_parts) = CValue(2);
    w.Self(var_sw_part_x)[0] = CValue(4);
    w.Self(var_sw_part_y)[0] = CValue(8);
    // The row count includes the heading in row 0, so 5 means the heading and four lines. Adding a
    // line means changing this count, the array and the loop bound together.
    w.Self(var_sw_part_rows)[0] = CValue(5);
    const CVariableBinding* player[] = {&var_stat_string_energy, &var_stat_string_social, &var_stat_string_money,
                                        &var_stat_string_energy_mod};
    w.Self(var_sw_part_text)[0][0] = CValue("_-_-Player-_-_");
    for (int r = 0; r < 4; ++r) w.Self(var_sw_part_text)[0][r + 1] = self(*player[r]);
    w.Self(var_sw_part_x)[1] = CValue(128);
    w.Self(var_sw_part_y)[1] = CValue(8);
    w.Self(var_sw_part_rows)[1] = CValue(6);
    // Holds pointers to the fields, not their texts; the loop reads them, so all five strings must
    // be built by then. The array order is the order on screen.
    const CVariableBinding* car[] = {&var_stat_string_gas, &var_stat_string_ch, &var_stat_string_gas_mod,
                                     &var_stat_string_ch_mod, &var_stat_string_gas_drain};
    w.Self(var_sw_part_text)[1][0] = CValue("_-_-Car-_-_");
    for (int r = 0; r < 5; ++r) w.Self(var_sw_part_text)[1][r + 1] = self(*car[r]);
  }
}

STATS_BIND_SCRIPT(scr_stat_check)
STATS_BIND_SCRIPT(scr_stat_durability_hl)
STATS_BIND_SCRIPT(scr_stat_window_show)
STATS_BIND_SCRIPT(scr_stat_menu_close)
STATS_BIND_SCRIPT(scr_stat_strings_update)
