// The one way the game changes money, gas, energy and car health: the
// arithmetic, the upgrade, trait and perk reactions that belong to a change,
// the bounds, the bottom HUD's feedback, the money quest objective and the
// road log. Reaching zero starts nothing here; the record's step does.
// Invariant: after any call every resource lies within its floor and maximum,
// and a non-finite amount changes nothing.
#include <cmath>

#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"

namespace stat_change {

using namespace stats_kit;

// Applies one signed amount to one resource and sets off whatever hangs on that change.
// `scr_stat_change` rejects bad amounts, may redirect the resource, then hands over to the one
// function that matches it. Each of these adds first, then bounds the stored value, and only then
// runs reactions and effects, which therefore see the final value. The shared state is the stats
// controller's record; the road controller supplies HUD positions, and its existence decides
// whether HUD effects run.
constexpr int kGreen = 32768, kRed = 255, kWhite = 16777215;

void FlashUpgrade(const CScriptFrame& f, const char* name) {
  Game_CallByName(f, call_scr_create_passive_effect_flash_upgrade,
                  {Game_CallByName(f, call_scr_upgrade_get_id, {CValue(name)})});
}

// Three spellings name the same resource. Code that tests for car health should go through here,
// or two of them would be missed.
bool IsCarHealth(const CValue& stat) {
  return IsText(stat, "car_health") || IsText(stat, "durability") || IsText(stat, "carhealth");
}

// Lower bound of gas, energy and car health: 1 during the game's opening stretch.
void Floor(const CScriptFrame& f, const CValue& stats, const CVariableBinding& value) {
  // Only a value at or below zero is touched. Health 2 with a change of -5 gives -3, then 0, and
  // then 1 if counter 42 is set.
  if (CValue(f.Of(stats, value)) <= 0) {
    f.Of(stats, value) = CValue(0);
    if (Flag(f.Of(stats, var_counter)[42].Get())) f.Of(stats, value) = CValue(1);
  }
}

void Cap(const CScriptFrame& f, const CValue& stats, const CVariableBinding& value, const CVariableBinding& max) {
  if (CValue(f.Of(stats, value)) >= CValue(f.Of(stats, max))) f.Of(stats, value) = CValue(f.Of(stats, max));
}

// A HUD effect: handed back by the effects service, written only when live.
CValue Effect(const CScriptFrame& f, const CValue& x, const CValue& y, const char* sprite, const CValue& depth,
              int plays, int colour) {
  return Game_CallByName(f, call_scr_create_gui_effect,
                         {x, y, Game_ObjectIndex(f, sprite), depth, CValue(plays), CValue(colour), CValue(1)});
}

// Money has its own lower bound of 0 and does not use `Floor`, so counter 42 has no influence on
// it.
void Money(const CScriptFrame& f, const CValue& stats, const CValue& amount) {
  f.Of(stats, var_money) += amount;
  if (CValue(f.Of(stats, var_money)) <= 0) f.Of(stats, var_money) = CValue(0);
  Cap(f, stats, var_money, var_money_max);
  const CValue quest = Game_CallByName(f, call_scr_quest_get_id, {CValue("stranger_debt")});
  // The objective follows the bounded total in both directions: dropping from 320 to 280 takes the
  // completion back.
  if (CValue(f.Of(stats, var_money)) >= 300) {
    Game_CallByName(f, call_scr_quest_objective_complete, {quest, CValue(0)});
  } else {
    Game_CallByName(f, call_scr_quest_objective_uncomplete, {quest, CValue(0)});
  }
  Game_CallByName(f, call_scr_rc_calc_money);
  f.Of(stats, var_money_tween_t) = CValue(0);
  // This must be tested before the flag is set below. A change during a running tween extends its
  // time, while a fresh tween starts from zero: a change of 100 gives 50, and a further 10 adds
  // the minimum of 22, making 72.
  if (!Flag(f.Of(stats, var_money_tweening))) f.Of(stats, var_money_tween_time) = CValue(0);
  f.Of(stats, var_money_tween_time) += f.Call(fn_max, {f.Call(fn_abs, {amount}) * 0.5, CValue(22)});
  f.Of(stats, var_money_tweening) = CValue(true);
  f.Of(stats, var_money_tween_goal) = CValue(f.Of(stats, var_money));
  // The tween starts from the amount currently drawn, not from the old total, so a change in
  // mid-tween does not make the number jump.
  f.Of(stats, var_money_tween_start) = CValue(f.Of(stats, var_money_draw));
}

void Gas(const CScriptFrame& f, const CValue& stats, const CValue& amount) {
  f.Of(stats, var_gas) += amount;
  Cap(f, stats, var_gas, var_gas_max);
  Floor(f, stats, var_gas);
  // An open gas interface keeps its own starting value, which has to follow the bounded one.
  if (Exists(f, "obj_gas_interface")) f.Of(Obj(f, "obj_gas_interface"), var_gas_start) = CValue(f.Of(stats, var_gas));
}

void Energy(const CScriptFrame& f, const CValue& stats, const CValue& amount, bool hud) {
  f.Of(stats, var_energy) += amount;
  Cap(f, stats, var_energy, var_energy_max);
  Floor(f, stats, var_energy);
  // Everything below needs the road controller, including the "servo" reaction at the end.
  if (!hud) return;
  const CValue road = Obj(f, "obj_road_controller");
  Effect(f, CValue(f.Of(road, var_ui_chunk_left_x)) + 2, CValue(f.Of(road, var_ui_chunk_left_y)) + 9,
         "spr_stats_energy_flash", CValue(-99), 5, amount < 0 ? kRed : kGreen);
  if (amount < 0) {
    const CValue n = f.Call(fn_abs, {amount});
    const CValue pitch = CValue(f.Of(road, var_energy_sprite_w)) + CValue(f.Of(road, var_energy_spacing));
    for (int i = 0; CValue(i) < n; ++i) {
      // Energy is already reduced here, so counting up from it finds the segments just emptied: 8
      // down to 5 gives 5, 6 and 7.
      const CValue k = CValue(f.Of(stats, var_energy)) + i;
      const CValue e = Effect(f, CValue(4) + k * pitch, CValue(221), "spr_stats_energy_segment_loss",
                              Builtin(f, road, "depth") - 1, 0, kWhite);
      if (!Live(f, e)) continue;
      f.Of(e, var_is) = CValue(0.25);
      // The highest segment goes first: for a loss of 3 the delays are 19, 13 and 7 from left to
      // right.
      f.Of(e, var_delay) = CValue(1) + (n - i) * 6;
    }
  }
  if (Exists(f, "obj_road_event") && amount <= -2 && UpgradeInstalled(f, "servo")) {
    Game_CallByName(f, call_scr_road_event_do_wheel_effect,
                    {f.Of(stats, var_upg_id)[5].Get(), CValue(true), CValue(true)});
    FlashUpgrade(f, "servo");
  }
}

// Quarter q of a segment: the loss sprite mirrored onto it.
void Quarter(const CScriptFrame& f, const CValue& e, int q) {
  // Indexed by q, so q must be 0 to 3. A negative scale flips the sprite about its origin, and
  // each flipped axis is paired with a one-pixel shift; quarter 3 is used as it is.
  const int xs[] = {-1, -1, 1, 1}, ys[] = {1, -1, -1, 1}, dx[] = {1, 1, 0, 0}, dy[] = {0, -1, -1, 0};
  SetBuiltin(f, e, "image_xscale", CValue(xs[q]));
  SetBuiltin(f, e, "image_yscale", CValue(ys[q]));
  if (dx[q] != 0) SetBuiltin(f, e, "x", Builtin(f, e, "x") + dx[q]);
  if (dy[q] != 0) SetBuiltin(f, e, "y", Builtin(f, e, "y") + dy[q]);
}

// `amount` is a reference: the "car_savvy" bonus turns a gain of 2 into 3, and the caller's stat
// change effect then shows 3.
void CarHealth(const CScriptFrame& f, const CValue& stats, CValue& amount, bool hud) {
  if (amount >= 1 && HasTrait(f, "car_savvy")) {
    amount += 1;
    Game_CallByName(f, call_scr_create_passive_effect_flash_trait,
                    {Game_CallByName(f, call_scr_trait_get_id, {CValue("car_savvy")})});
  }
  f.Of(stats, var_car_health) += amount;
  Cap(f, stats, var_car_health, var_car_health_max);
  Floor(f, stats, var_car_health);
  // Checked after every change, not just losses, and strictly below half: with a maximum of 28,
  // health 14 keeps the trait and 13 loses it.
  if (HasTrait(f, "careful_car_owner") &&
      CValue(f.Of(stats, var_car_health)) < CValue(f.Of(stats, var_car_health_max)) * 0.5) {
    Game_CallByName(f, call_scr_trait_lose, {CValue("careful_car_owner")});
  }
  if (!(amount < 0)) return;
  if (UpgradeInstalled(f, "compressor") && Exists(f, "obj_road_event")) {
    FlashUpgrade(f, "compressor");
    const int n = HasPerk(f, "double_engine") ? 2 : 1;
    Game_CallByName(f, call_scr_threat_shatter_start,
                    {CValue("all"), CValue(n), CValue(f.Of(Obj(f, "obj_road_event"), var_mode))});
  }
  if (amount <= -2) {
    Game_CallByName(f, call_scr_car_wear_inc,
                    {Game_CallByName(f, call_scr_car_wear_get_id, {CValue("scratches")}), CValue(1)});
  }
  if (!hud) return;
  const CValue road = Obj(f, "obj_road_controller");
  const CValue segments = f.Call(fn_ceil, {CValue(f.Of(stats, var_car_health_max)) / 4.0});
  const CValue w = f.Call(fn_sprite_get_width, {Game_ObjectIndex(f, "spr_stats_car_health_segment")});
  // Centres the row of four-point segments. A maximum of 28 gives 7 segments; with a sprite width
  // of 9 the offset is 35 - 35 + 1 = 1.
  const CValue offset = CValue(35) - segments * (w + 1) * 0.5 + 1;
  const CValue n = f.Call(fn_abs, {amount});
  for (int i = 0; CValue(i) < n; ++i) {
    const CValue h = CValue(f.Of(stats, var_car_health)) + i;
    const CValue k = f.Call(fn_floor, {h / 4.0});
    // Splits a health point into segment and quarter: point 11 is segment 2, quarter 3.
    const int q = (h - k * 4).Int();
    const CValue e = Effect(f, CValue(408) + offset + k * (w + 1) + 3, CValue(226), "spr_stats_car_health_quarter_loss",
                            Builtin(f, road, "depth") - 1, 0, kWhite);
    if (Live(f, e) && q >= 0 && q < 4) Quarter(f, e, q);
  }
}

}  // namespace stat_change

QXL_SCRIPT(scr_stat_change) {
  using namespace stat_change;
  CValue stat = f.Arg(0);
  CValue amount = f.Arg(1);
  CValue label = f.Arg(3).IsUndefined() ? CValue("") : f.Arg(3);
  // A bad amount from a table or reward text must never reach a resource.
  if (!IsNumber(amount) || !std::isfinite(amount.Real())) {
    f.Call(fn_show_debug_message, {CValue("scr_stat_change: amount of ") + f.Call(fn_string, {stat}) +
                                   CValue(" is not a finite number: ") + f.Call(fn_string, {amount})});
    return;
  }
  const CValue stats = Obj(f, "obj_stats_controller");
  // Looks at health before the change, so a loss that crosses the half mark still hits the car;
  // the next one is paid in gas. The new name also reaches the effect and the log.
  if (UpgradeInstalled(f, "compressor_old") &&
      CValue(f.Of(stats, var_car_health)) < CValue(f.Of(stats, var_car_health_max)) * 0.5 && amount < 0 &&
      IsCarHealth(stat)) {
    stat = CValue("gas");
  }
  const bool money = IsText(stat, "money"), gas = IsText(stat, "gas"), energy = IsText(stat, "energy");
  if (!money && !gas && !energy && !IsCarHealth(stat)) return;
  // The HUD effects and the road log belong to the road screen.
  const bool hud = Exists(f, "obj_road_controller");
  if (money) Money(f, stats, amount);
  if (gas) Gas(f, stats, amount);
  if (energy) Energy(f, stats, amount, hud);
  if (IsCarHealth(stat)) CarHealth(f, stats, amount, hud);
  // Runs after the resource functions because car health may have raised the amount. A zero change
  // shows no effect but can still be logged.
  if (amount != 0) Game_CallByName(f, call_scr_create_stat_change_effect, {stat, amount, label});
  if (hud && IsText(Read(f, "obj_road_controller", var_mode), "road")) {
    Game_CallByName(f, call_scr_road_log_stat_change, {stat});
  }
}

STATS_BIND_SCRIPT(scr_stat_change)
