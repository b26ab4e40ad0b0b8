// The event window's Step: option availability and tooltips, a clicked
// option (its costs, then its type), the wait for a skill check, the close
// button of ordinary windows and the answer timer of road events.
// Invariants: the Step never destroys the window: every ending sets alarm 0
// to 2 (after `next_event` and the reward choice), and Alarm 0 does the
// rest; costs are paid whole or not at all; the road timer's penalty comes
// once.
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/events/EventNames.h"
#include "game/events/EventScripts.h"

namespace event_step {

using event_kit::Is;
using event_kit::Num;

void Close(const CScriptFrame& f) { f.Call(evf_alarm_set, {CValue(0), CValue(2)}); }

bool Live(const CScriptFrame& f, const CValue& instance) {
  if (instance.IsUndefined()) return false;
  if (event_kit::IsNumber(instance) && instance.Real() == kEventNoInstance) return false;
  return f.Call(evf_instance_exists, {instance}).Bool();
}

bool HasSubject(const CScriptFrame& f) {
  const CValue subject = f.Self(evv_subject_id);
  return !(event_kit::IsNumber(subject) && subject.Real() == kEventNoInstance);
}

void Change(const CScriptFrame& f, const char* stat, double amount) {
  Game_CallByName(f, evc_scr_stat_change, {CValue(stat), CValue(amount)});
}

// Pays option i's costs when every entry is affordable by itself; false
// (nothing paid) otherwise.
bool PayCosts(const CScriptFrame& f, int32_t i) {
  const int32_t costs = int32_t(Num(f.Self(evv_costs)[i]));
  int32_t affordable = 0;
  for (int32_t k = 0; k < costs; ++k) {
    const CValue have = Game_CallByName(f, evc_scr_stat_check, {CValue(f.Self(evv_cost)[i][k])});
    if (Num(have) >= Num(f.Self(evv_cost_amount)[i][k])) ++affordable;
  }
  if (affordable < costs) return false;
  bool energy = false;
  for (int32_t k = 0; k < costs; ++k) {
    const CValue name = f.Self(evv_cost)[i][k];
    Game_CallByName(f, evc_scr_stat_change, {name, CValue(-Num(f.Self(evv_cost_amount)[i][k]))});
    energy = energy || Is(name, "energy");
  }
  if (energy) Game_CallByName(f, evc_scr_ailment_cure, {CValue("inspired")});
  return true;
}

// A "stats" option: its money losses must each be covered, then every change applies.
void ApplyStats(const CScriptFrame& f, int32_t i) {
  const int32_t changes = int32_t(Num(f.Self(evv__option_stats)[i]));
  const double money = Num(f.Of(event_kit::Obj(f, "obj_stats_controller"), evv_money));
  bool pays = true;
  for (int32_t j = 0; j < changes; ++j) {
    const double amount = Num(f.Self(evv_option_stat_amount)[i][j]);
    if (Is(f.Self(evv_option_stat)[i][j], "money") && amount < 0 && money < std::fabs(amount)) {
      pays = false;
      f.Self(evv_next_event) = CValue("no_money");
    }
  }
  if (pays) {
    for (int32_t j = 0; j < changes; ++j) {
      Game_CallByName(f, evc_scr_stat_change,
                      {CValue(f.Self(evv_option_stat)[i][j]), CValue(f.Self(evv_option_stat_amount)[i][j])});
    }
  }
  f.Self(evv_j) = CValue(changes);
  Close(f);
}

void StartCheck(const CScriptFrame& f, int32_t i) {
  f.Self(evv_doing_skill_check) = CValue(true);
  f.Self(evv_skill_check) = Game_CallByName(f, evc_scr_create_skill_check,
                                            {CValue(240), CValue(135), CValue(f.Self(evv_skill_check_traits)[i])});
  f.Self(evv_skill_check_option_id) = CValue(i);
  f.Call(qxl_Script_scr_event_deactivate_buttons);
}

void TakeOption(const CScriptFrame& f, int32_t i, bool requirementsMet) {
  if (!requirementsMet) {
    Close(f);
    f.Self(evv_next_event) = CValue("no_stats");
    return;
  }
  if (!PayCosts(f, i)) {
    Close(f);
    f.Self(evv_next_event) = CValue("not_enough");
    return;
  }
  if (HasSubject(f)) Game_CallByName(f, evc_scr_person_done, {CValue(f.Self(evv_subject_id))});
  const CValue type = f.Self(evv_option_type)[i];
  if (Is(type, "close")) {
    Close(f);
  } else if (Is(type, "stats")) {
    ApplyStats(f, i);
  } else if (Is(type, "check")) {
    StartCheck(f, i);
  } else if (Is(type, "choice")) {
    f.Self(evv_give_reward) = CValue(true);
    f.Self(evv_reward_option) = CValue(i);
    Close(f);
  }
  // "sleep", "shop" and any other type: paid, and the window stays.
}

void OptionLoop(const CScriptFrame& f) {
  const int32_t options = int32_t(Num(f.Self(evv_options)));
  for (int32_t i = 0; i < options; ++i) {
    const CValue button = f.Self(evv_option_button)[i];
    const CValue type = f.Self(evv_option_type)[i];
    if (!f.Self(evv_doing_skill_check).Bool() && f.Of(button, evv_hovered).Bool()) {
      if (Is(type, "stats")) {
        Game_CallByName(f, evc_scr_tooltip_show,
                        {CValue(Global(evv_MX)), CValue(Global(evv_MY)), CValue("Details:"),
                         CValue(f.Self(evv_option_stats_string)[i])});
      } else if (Is(type, "check")) {
        Game_CallByName(f, evc_scr_tooltip_show,
                        {CValue(Global(evv_MX)), CValue(Global(evv_MY)), CValue("Details:"),
                         CValue(f.Self(evv_skill_check_traits)[i])});
      }
    }
    // Any requirement at all makes an option unavailable: the entries are not examined.
    const bool met = Num(f.Self(evv_reqs)[i]) == 0;
    f.Of(button, evv_active) = CValue(met);
    if (f.Of(button, evv_clicked).Bool() && !f.Self(evv_doing_skill_check).Bool()) {
      TakeOption(f, i, met);
      f.Of(button, evv_clicked) = CValue(false);
    }
  }
  f.Self(evv_i) = CValue(options);
}

void CloseButton(const CScriptFrame& f) {
  const CValue close = f.Self(evv_close_button);
  if (close.IsUndefined() || !f.Of(close, evv_clicked).Bool()) return;
  Close(f);
  if (HasSubject(f)) {
    const CValue subject = f.Self(evv_subject_id);
    const CValue person = Game_CallByName(f, evc_scr_person_get_id, {subject});
    const CValue ignore = f.Of(event_kit::Obj(f, "obj_people_list"), evv_person_ignore)[int32_t(Num(person))];
    const CValue dialogue = Game_CallByName(f, evc_scr_dialogue_get_id, {ignore});
    Game_CallByName(f, evc_scr_create_dialogue, {dialogue, subject});
  }
  f.Of(close, evv_clicked) = CValue(false);
}

void RoadTimer(const CScriptFrame& f) {
  if (!f.Self(evv_road_timer_active).Bool()) return;
  f.Self(evv_road_timer_t) = CValue(Num(f.Self(evv_road_timer_t)) + 1);
  if (Num(f.Self(evv_road_timer_t)) < Num(f.Self(evv_road_timer_time))) return;
  Close(f);
  f.Self(evv_road_timer_active) = CValue(false);
  Change(f, "gas", -5);
  Change(f, "car_health", -5);
  Change(f, "energy", -1);
  if (Game_CallByName(f, evc_scr_ailment_got, {CValue("hungry")}).Bool()) Change(f, "energy", -1);
  if (Game_CallByName(f, evc_scr_ailment_got, {CValue("starving")}).Bool()) Change(f, "energy", -2);
}

}  // namespace event_step

QXL_EVENT(obj_event, Step, 0) {
  event_step::OptionLoop(f);
  if (f.Self(evv_doing_skill_check).Bool() && !event_step::Live(f, f.Self(evv_skill_check))) {
    // The check ends without a result: the window stays and clicks count again.
    f.Self(evv_doing_skill_check) = CValue(false);
  }
  if (event_kit::Is(f.Self(evv_type), "road")) {
    event_step::RoadTimer(f);
  } else {
    event_step::CloseButton(f);
  }
}
