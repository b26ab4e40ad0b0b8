// The probe of tests/game/quests/quests.toml. It stands in for the
// interface kit's buttons, the sound player, the input library, the map and
// the pop-up queue (each stand-in writes what it was asked into qp_log),
// checks the quest service and the calendar's scripts at its creation, and
// then drives three offer windows on a schedule of steps:
//   1..    a side quest with one place (slide-in, location with the map up,
//          slide right, a second click, accept and decline in one step,
//          a place made for it shown on closing);
//   150..  an undeclineable side quest, accepted by a verb press;
//   160..  a main quest's envelope torn by holding: 30 steps, let go, off
//          the envelope, then under a gamepad until it tears; accepted after;
//   294    a main quest without objectives.
// The pointer (tests/game/scenarios/quest_offer.scenario) rests on the
// envelope from step 200 and leaves it at step 256.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/quests/QuestNames.h"
#include "game/quests/QuestScripts.h"
#include "tests/game/quests/quest_stand_ins.h"

namespace quest_probe {

std::string Str(const CScriptFrame& f, const CValue& v) { return QuestStandIns_Text(f, v); }
void Append(const CVariableBinding& into, const std::string& item) { QuestStandIns_Append(into, item); }
CValue Obj(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }

QXL_VAR(qp_window);
QXL_VAR(qp_created);
QXL_VAR(qp_service);
QXL_VAR(qp_calendar);
QXL_VAR(qp_window_state);

// ---- checks at creation -------------------------------------------------------------------------

void Put(std::string* out, const std::string& key, const std::string& value) {
  *out += (out->empty() ? "" : " | ") + key + "=" + value;
}

void Calendar(const CScriptFrame& f) {
  std::string out;
  const CValue stats = Obj(f, "obj_stats_controller");
  QuestStandIns_Months(f, stats);
  f.Of(stats, qv_day) = CValue(20);
  f.Of(stats, qv_month) = CValue(1);
  // Before the road scene makes the calendar, no quest is in the log.
  Put(&out, "no_calendar",
      Str(f, f.Call(qxl_Script_scr_calendar_get_quest_number, {CValue(0)})) + "," +
          Str(f, f.Call(qxl_Script_scr_calendar_get_quest_n, {CValue(0)})));
  const CValue cal = f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(-1), Obj(f, "obj_calendar")});
  Put(&out, "february_day_events", Str(f, f.Of(cal, qv_day_events)));
  Put(&out, "surf",
      Str(f, f.Call(qp_surface_get_width, {f.Of(cal, qv_surf)})) + "x" +
          Str(f, f.Call(qp_surface_get_height, {f.Of(cal, qv_surf)})));
  Put(&out, "list_surf",
      Str(f, f.Call(qp_surface_get_width, {f.Of(cal, qv_quest_list_surf)})) + "x" +
          Str(f, f.Call(qp_surface_get_height, {f.Of(cal, qv_quest_list_surf)})));
  Put(&out, "buttons",
      Str(f, f.Call(qp_instance_number, {Obj(f, "obj_button")})) + " active " +
          Str(f, f.Of(f.Of(cal, qv_next_button), var_active)) + Str(f, f.Of(f.Of(cal, qv_prev_button), var_active)));
  Put(&out, "day_names", Str(f, f.Of(cal, qv_day_name)) + Str(f, f.Of(cal, qv_day_name_full)));
  Put(&out, "empty_lookups",
      Str(f, f.Call(qxl_Script_scr_calendar_get_quest_number, {CValue(0)})) + "," +
          Str(f, f.Call(qxl_Script_scr_calendar_get_quest_n, {CValue(0)})));
  // August from here on: 31 days.
  f.Of(stats, qv_month) = CValue(7);
  f.Of(cal, qv_display_month) = CValue(7);
  f.Of(cal, qv_days) = CValue(31);
  Global(var_qp_calendar) = CValue(out.c_str());
}

void Service(const CScriptFrame& f) {
  std::string out;
  const CValue cal = Obj(f, "obj_calendar");
  const CValue list = Obj(f, "obj_quest_list");
  auto id = [&](const char* name) { return f.Call(qxl_Script_scr_quest_get_id, {CValue(name)}); };
  Put(&out, "ids", Str(f, id("alpha")) + "," + Str(f, id("beta")) + "," + Str(f, id("nope")));
  Put(&out, "beta",
      Str(f, f.Call(qxl_Script_scr_quest_get_title, {id("beta")})) + "/" + Str(f, f.Of(list, qv_quest_objectives)[2]) +
          "/" + Str(f, f.Of(list, qv_quest_objective_title)[2]) + "/" +
          Str(f, f.Of(list, qv_quest_objective_inc_id)[2]) + "/" + Str(f, f.Of(list, qv_quest_objective_inc_goal)[2]));
  Put(&out, "desc", Str(f, f.Call(qxl_Script_scr_quest_get_desc, {CValue(0)})));
  auto add = [&](const char* name) { f.Call(qxl_Script_scr_quest_add, {CValue(name), CValue(-1), CValue(-1)}); };
  add("alpha");
  add("gamma");
  add("alpha");
  add("nope");
  add("beta");
  f.Of(cal, qv_next_log_id) = CValue(7);
  add("delta");
  Put(&out, "log",
      Str(f, f.Of(cal, qv_quests)) + " ids " + Str(f, f.Of(cal, qv_quest_id)) + " log " +
          Str(f, f.Of(cal, qv_quest_log_id)) + " colours " + Str(f, f.Of(cal, qv_quest_color_id)) + " next " +
          Str(f, f.Of(cal, qv_next_log_id)));
  Put(&out, "deadlines", Str(f, f.Of(cal, qv_quest_end_month)) + Str(f, f.Of(cal, qv_quest_end_day)));
  Put(&out, "alpha_entry",
      Str(f, f.Of(cal, qv_quest_objective_dest)[0]) + " " + Str(f, f.Of(cal, qv_quest_dest_name)[0]) + " h " +
          Str(f, f.Of(cal, qv_quest_expanded_h)[0]) + "=" + Str(f, f.Of(cal, qv_quest_desc_h)[0]) + "+14+4");
  Put(&out, "progress_ids", Str(f, f.Of(cal, qv_quest_objective_progress_id)[2]));
  // gamma (log 1) gets a deadline past the month's end by hand: no mark.
  f.Call(qxl_Script_scr_calendar_set_active_quests);
  Put(&out, "marks_23",
      Str(f, f.Of(cal, qv_day_events)[23]) + " " + Str(f, f.Of(cal, qv_day_event_id)[23]) + " " +
          Str(f, f.Of(cal, qv_day_event_icon)[23]) + " " + Str(f, f.Of(cal, qv_day_event_col)[23]));
  Put(&out, "color_of_gamma", Str(f, f.Call(qxl_Script_scr_quest_get_color, {CValue(3)})));
  int32_t marks = 0;
  for (int32_t d = 0; d <= 31; ++d) marks += f.Of(cal, qv_day_events)[d].Int();
  Put(&out, "marks_in_august", std::to_string(marks) + " of " + Str(f, f.Of(cal, qv_day_events).Length()));
  QXL_WITH(w, f, cal) { w.Call(qxl_Script_scr_calendar_day_view_set_plans, {CValue(23)}); }
  Put(&out, "plans_23",
      Str(f, f.Of(cal, qv_day_view_plans)) + " " + Str(f, f.Of(cal, qv_day_view_plan_text)) + " " +
          Str(f, f.Of(cal, qv_day_view_plan_quest_c_number)));
  f.Of(cal, qv_quest_end_day)[1] = CValue(33);
  f.Call(qxl_Script_scr_calendar_set_active_quests);
  Put(&out, "past_the_end", Str(f, f.Of(cal, qv_day_events)[23]));
  QXL_WITH(w, f, cal) {
    w.Call(qxl_Script_scr_calendar_quest_expand, {CValue(0)});
    w.Call(qxl_Script_scr_calendar_quest_expand, {CValue(2)});
  }
  Put(&out, "expanded", Str(f, f.Of(cal, qv_quest_expanded)));
  // Counted objectives: beta is log entry 2, "cats" twice to its goal of 2.
  f.Call(qxl_Script_scr_quest_objective_progress, {CValue("cats")});
  Put(&out, "cats_once",
      Str(f, f.Of(cal, qv_quest_objective_progress)[2]) + Str(f, f.Of(cal, qv_quest_objective_done)[2]));
  f.Call(qxl_Script_scr_quest_objective_progress, {CValue("cats")});
  f.Call(qxl_Script_scr_quest_objective_complete, {CValue(2), CValue(0)});
  Put(&out, "cats_twice",
      Str(f, f.Of(cal, qv_quest_objective_progress)[2]) + Str(f, f.Of(cal, qv_quest_objective_done)[2]));
  f.Call(qxl_Script_scr_quest_objective_uncomplete, {CValue(2), CValue(0)});
  f.Call(qxl_Script_scr_quest_objective_uncomplete, {CValue(5), CValue(0)});
  Put(&out, "uncompleted", Str(f, f.Of(cal, qv_quest_objective_done)[2]));
  // gamma completes itself once both objectives are done (no one to turn it in to).
  f.Call(qxl_Script_scr_quest_objective_complete, {CValue(3), CValue(0)});
  Put(&out, "gamma_half", Str(f, f.Call(qxl_Script_scr_quest_all_objectives_done, {CValue(3)})));
  f.Call(qxl_Script_scr_quest_objective_complete, {CValue(3), CValue(1)});
  Put(&out, "after_gamma",
      Str(f, f.Of(cal, qv_quests)) + " ids " + Str(f, f.Of(cal, qv_quest_id)) + " log " +
          Str(f, f.Of(cal, qv_quest_log_id)) + " popups " +
          Str(f, f.Call(qp_instance_number, {Obj(f, "obj_popup_window")})));
  // With a pop-up up, failing only queues.
  f.Call(qxl_Script_scr_quest_fail, {CValue(4)});
  Put(&out, "queued_fail", Str(f, f.Of(cal, qv_quests)));
  f.Call(fn_instance_destroy, {Obj(f, "obj_popup_window")});
  f.Call(qxl_Script_scr_quest_fail, {CValue(4)});
  f.Call(fn_instance_destroy, {Obj(f, "obj_popup_window")});
  f.Call(qxl_Script_scr_quest_remove, {CValue(0)});
  Put(&out, "after_fail_and_remove",
      Str(f, f.Of(cal, qv_quests)) + " ids " + Str(f, f.Of(cal, qv_quest_id)) + " got " +
          Str(f, f.Call(qxl_Script_scr_quest_got, {CValue(2)})) +
          Str(f, f.Call(qxl_Script_scr_quest_got, {CValue(0)})));
  // Opening while the journal is open closes it and lands on the quest list.
  f.Of(Obj(f, "obj_journal"), var_active) = CValue(true);
  f.Call(qxl_Script_scr_calendar_open);
  Put(&out, "opened",
      Str(f, f.Of(cal, var_active)) + " " + Str(f, f.Of(cal, qv_main_mode)) + " " + Str(f, f.Of(cal, qv_mode)) +
          " journal " + Str(f, f.Of(Obj(f, "obj_journal"), var_active)));
  f.Of(f.Of(cal, qv_next_button), var_active) = CValue(true);
  f.Call(qxl_Script_scr_calendar_close);
  Put(&out, "closed",
      Str(f, f.Of(cal, var_active)) + " " + Str(f, f.Of(cal, qv_main_mode)) + " " + Str(f, f.Of(cal, qv_mode)) +
          " buttons " + Str(f, f.Of(f.Of(cal, qv_next_button), var_active)) +
          Str(f, f.Of(f.Of(cal, qv_prev_button), var_active)));
  Global(var_qp_service) = CValue(out.c_str());
  // The windows start from an empty log.
  while (f.Of(cal, qv_quests).Int() > 0) f.Call(qxl_Script_scr_quest_remove, {CValue(0)});
}

// ---- the windows ---------------------------------------------------------------------------------

void Button(const CScriptFrame& f, const CVariableBinding& which, const CVariableBinding& field, const CValue& v) {
  f.Of(f.Of(Global(var_qp_window), which), field) = v;
}

// One line of the current window's state, kept for the dumps.
void Record(const CScriptFrame& f) {
  const CValue w = Global(var_qp_window);
  if (!f.Call(fn_instance_exists, {w}).Bool()) {
    Global(var_qp_window_state) = CValue("gone");
    return;
  }
  std::string out;
  Put(&out, "bg", Str(f, f.Of(w, qv_qv_bg_x)) + "," + Str(f, f.Of(w, qv_qv_bg_y)));
  Put(&out, "rip",
      Str(f, f.Of(w, qv_envelope_rip_t)) + " ii " + Str(f, f.Of(w, qv_envelope_ii)) + " pitch " +
          Str(f, f.Of(w, qv_rip_pitch)));
  Put(&out, "open",
      Str(f, f.Of(w, qv_envelope_open)) + " envelope " + Str(f, f.Of(w, qv_envelope)) + " alpha " +
          Str(f, f.Of(w, qv_button_alpha)));
  Global(var_qp_window_state) = CValue(out.c_str());
}

CValue Offer(const CScriptFrame& f, int quest, bool undeclineable) {
  const CValue w = f.Call(qxl_Script_scr_create_quest_window, {CValue(quest), CValue(undeclineable)});
  Global(var_qp_window) = w;
  std::string out;
  Put(&out, "quest", Str(f, f.Of(w, qv_qv_title)) + " main " + Str(f, f.Of(w, qv_is_main_quest)));
  Put(&out, "desc", Str(f, f.Of(w, qv_qv_desc)));
  const CValue location = f.Of(w, qv_qv_location_button);
  const bool shown = f.Of(location, var_active).Bool();
  Put(&out, "location", shown ? Str(f, f.Of(location, qv_text)) : std::string("off"));
  Put(&out, "decline",
      Str(f, f.Of(f.Of(w, qv_qv_decline_button), var_active)) + " accept x " + Str(f, f.Of(w, qv_qv_accept_button_x)));
  Append(var_qp_created, "{" + out + "}");
  return w;
}

QXL_EVENT(obj_quest_probe, Create, 0) {
  QuestStandIns_Install();
  Global(var_qp_created) = CValue("");
  Global(var_qp_window_state) = CValue("");
  Global(var_qp_step) = CValue(0);
  Global(var_qp_lclick) = CValue(false);
  Global(var_qp_accept_held) = CValue(false);
  Global(var_qp_accept_pressed) = CValue(false);
  Global(var_qp_gamepad) = CValue(false);
  const CValue map = Obj(f, "obj_map");
  QuestStandIns_Map(f, map);
  f.Of(map, qv_dest_current) = CValue(0);
  f.Of(map, var_show) = CValue(true);
  f.Of(Obj(f, "obj_character_creation"), qv_main_mode) = CValue("survey");
  Calendar(f);
  Service(f);
  Global(var_qp_log) = CValue("");
  Offer(f, 0, false);
}

QXL_EVENT(obj_quest_probe, Step, 0) {
  ++Global(var_qp_step);
  const int at = CValue(Global(var_qp_step)).Int();
  Global(var_qp_draws) = CValue("");
  Global(var_qp_accept_pressed) = CValue(false);
  if (at == 70 || at == 130) Button(f, qv_qv_location_button, qv_clicked, CValue(true));
  if (at == 140) {
    f.Of(Global(var_qp_window), qv_show_new_dest) = CValue(2);
    Button(f, qv_qv_accept_button, qv_clicked, CValue(true));
    Button(f, qv_qv_decline_button, qv_clicked, CValue(true));
  }
  if (at == 150) Offer(f, 2, true);
  if (at == 155) Global(var_qp_accept_pressed) = CValue(true);
  if (at == 160) {
    f.Of(Obj(f, "obj_map"), var_show) = CValue(false);
    Offer(f, 3, false);
  }
  // The envelope rests from step 220. Held 221..250, let go 251..255, held
  // off the envelope 256..260, then held under a gamepad from 261.
  Global(var_qp_lclick) = CValue((at > 220 && at <= 250) || (at > 255 && at <= 260));
  if (at == 261) Global(var_qp_gamepad) = CValue(true);
  Global(var_qp_accept_held) = CValue(at > 260 && at <= 300);
  if (at == 261 || at == 292) Global(var_qp_accept_pressed) = CValue(true);
  // A main quest without objectives, drawn (quest_scenarios_test.cpp records the window's drawing).
  if (at == 294) Offer(f, 6, false);
}

QXL_EVENT(obj_quest_probe, Step, 2) { Record(f); }

}  // namespace quest_probe
