// The hooks of passing time: a new calendar day (names, overdue quests, the
// run's end by time), a night's sleep, the start of a sleep and a shift.
// Invariants: the deadline day itself is still in time; every log entry
// present when the walk begins is judged once, also after a removal; the
// run ends by time only once the month passes the last one.
#include <vector>

#include "game/events/TriggerKit.h"

namespace trigger_day {

using namespace trig_kit;

void ColdCoffee(const CScriptFrame& f) {
  if (Item(f, "thermos")) return;
  Call(f, tgc_scr_item_transform_all, {ItemId(f, "coffee"), ItemId(f, "cold_coffee")});
  Call(f, tgc_scr_item_transform_all, {ItemId(f, "coffee_cafe"), ItemId(f, "coffee_cafe_cold")});
}

void SpeededTurnsLow(const CScriptFrame& f) {
  if (!Ailment(f, "speeded")) return;
  CureAilment(f, "speeded");
  AddAilment(f, "low");
}

}  // namespace trigger_day

QXL_SCRIPT(scr_trigger_new_day) {
  using namespace trigger_day;
  QXL_WITH(w, f, Obj(f, "obj_stats_controller")) {
    const double day = R(Get(f, w.SelfValue(), tgv_day)), start = R(Get(f, w.SelfValue(), tgv_start_day));
    const int32_t weekday = ((int32_t(day + start - 1) % 7) + 7) % 7;
    w.Self(tgv_current_day_name) = At(Get(f, w.SelfValue(), tgv_day_name), weekday);
    const int32_t month = ((int32_t(R(Get(f, w.SelfValue(), tgv_month))) % 12) + 12) % 12;
    w.Self(tgv_current_month_name) = At(Get(f, w.SelfValue(), tgv_month_name), month);
  }
  QXL_WITH(w, f, Obj(f, "obj_calendar")) {
    TG_AS(g, w);
    const CValue month = Read(g, "obj_stats_controller", tgv_month);
    const CValue day = Read(g, "obj_stats_controller", tgv_day);
    w.Self(tgv_display_month) = month;
    // The quests to fail, picked before any is removed: removal moves the
    // later entries down, and each entry of the walk is judged once.
    std::vector<CValue> overdue;
    const int32_t entries = int32_t(R(Get(f, w.SelfValue(), tgv_quests)));
    for (int32_t i = 0; i < entries; ++i) {
      if (R(At(Get(f, w.SelfValue(), tgv_quest_end_month), i), -1) == R(month, -2) &&
          R(At(Get(f, w.SelfValue(), tgv_quest_end_day), i)) < R(day)) {
        overdue.push_back(At(Get(f, w.SelfValue(), tgv_quest_id), i));
      }
    }
    for (const CValue& q : overdue) Call(g, tgc_scr_quest_fail, {q});
    if (R(month) > R(Read(g, "obj_stats_controller", tgv_end_month), 1e300)) {
      Global(tgv_GAME_OVER_TIME_OUT) = CValue(true);
      Call(g, tgc_scr_create_ending, {Call(g, tgc_scr_ending_get_id, {CValue("game_over")})});
    }
  }
}

QXL_SCRIPT(scr_trigger_sleep) {
  using namespace trigger_day;
  if (Ailment(f, "drunk")) {
    CureAilment(f, "drunk");
    AddAilment(f, "headache");
  }
  if (Ailment(f, "tired")) CureAilment(f, "tired");
  double hunger = R(Read(f, "obj_stats_controller", tgv_hungry_chance));
  if (Trait(f, "gourmand")) hunger += 25;
  if (Chance(f, hunger)) AddAilment(f, "hungry");
  SpeededTurnsLow(f);
  if (Chance(f, 50)) CureAilment(f, "social");
  ColdCoffee(f);
  Call(f, tgc_scr_skills_refresh);
  Call(f, tgc_scr_hh_perk_do_messy);
  Call(f, tgc_scr_hh_trigger_street_musician);
  Call(f, tgc_scr_hh_trigger_cigarette_share);
  Call(f, tgc_scr_hh_trigger_gambler_end);
  Call(f, tgc_scr_dest_hhs_check_for_talks);
}

// Bound, though the time skip runs the gambler's start itself.
QXL_SCRIPT(scr_trigger_sleep_start) { trig_kit::Call(f, tgc_scr_hh_trigger_gambler_start); }

QXL_SCRIPT(scr_trigger_work) {
  using namespace trigger_day;
  SpeededTurnsLow(f);
  AddAilment(f, "tired");
}

TG_BIND(scr_trigger_new_day)
TG_BIND(scr_trigger_sleep)
TG_BIND(scr_trigger_sleep_start)
TG_BIND(scr_trigger_work)
