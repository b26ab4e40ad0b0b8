// The probe of tests/game/quests/calendar.toml: a calendar on March (its
// first day a Thursday, day_start 3; the run from March to April) with ten
// quests due on the 23rd, opened on the quest list, then driven step by step
// (the schedule below). It sets the pointer and the input of each step before
// the calendar's Step runs and records the calendar's fields after it.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/quests/QuestNames.h"
#include "game/quests/QuestScripts.h"
#include "tests/game/quests/calendar_probe.h"
#include "tests/game/quests/quest_stand_ins.h"

std::function<void(const CScriptFrame&, int)> g_calendarProbeSteps;

namespace calendar_probe {

QXL_VAR(cp_step);
QXL_VAR(cp_state);

std::string Str(const CScriptFrame& f, const CValue& v) { return QuestStandIns_Text(f, v); }
CValue Obj(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }

void Put(std::string* out, const std::string& key, const std::string& value) {
  *out += (out->empty() ? "" : " | ") + key + "=" + value;
}

QXL_EVENT(obj_a_calendar_probe, Create, 0) {
  QuestStandIns_Install();
  Global(var_cp_step) = CValue(0);
  Global(var_cp_state) = CValue("");
  const CValue stats = Obj(f, "obj_stats_controller");
  QuestStandIns_Months(f, stats);
  f.Of(stats, qv_day) = CValue(20);
  f.Of(stats, qv_month) = CValue(2);
  f.Of(stats, qv_start_month) = CValue(2);
  f.Of(stats, qv_end_month) = CValue(3);
  f.Of(stats, qv_gp_status_mode) = CValue(false);
  const CValue map = Obj(f, "obj_map");
  QuestStandIns_Map(f, map);
  f.Of(map, qv_dest_current) = CValue(2);
  f.Of(map, var_show) = CValue(false);
  f.Of(map, qv_opened_from_calendar) = CValue(false);
  f.Of(Obj(f, "obj_journal"), var_active) = CValue(false);
  f.Of(Obj(f, "obj_input_controller"), qv_gp_legend_string) = CValue("");
  f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(-1), Obj(f, "obj_calendar")});
  for (const char* q : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"}) {
    f.Call(qxl_Script_scr_quest_add, {CValue(q)});
  }
  f.Call(qxl_Script_scr_calendar_open);
  Global(var_qp_log) = CValue("");
}

void Pointer(double x, double y) {
  Global(var_MX) = CValue(x);
  Global(var_MY) = CValue(y);
}

// The input of step `at`, set before the calendar's Step reads it.
QXL_EVENT(obj_a_calendar_probe, Step, 0) {
  ++Global(var_cp_step);
  const int at = CValue(Global(var_cp_step)).Int();
  const CValue cal = Obj(f, "obj_calendar");
  Global(var_qp_lclick_pressed) = CValue(false);
  Global(var_qp_lclick_released) = CValue(false);
  Global(var_qp_verbs) = CValue("");
  Global(var_qp_tab) = CValue("");
  Pointer(-10, -10);
  if (g_calendarProbeSteps) {
    g_calendarProbeSteps(f, at);
    return;
  }
  switch (at) {
    case 6:  // a click on the first row expands it
      Pointer(100, 58);
      Global(var_qp_lclick_pressed) = CValue(true);
      break;
    case 8:  // the thumb taken at y 100, dragged 20 down, then far down, then let go
      Pointer(215, 100);
      Global(var_qp_lclick_pressed) = CValue(true);
      break;
    case 9:
      Pointer(215, 120);
      break;
    case 10:
      Pointer(215, 400);
      break;
    case 11:
      Pointer(215, 400);
      Global(var_qp_lclick_released) = CValue(true);
      break;
    case 12:  // under a gamepad, the cursor on the expanded first quest
      Global(var_qp_gamepad) = CValue(true);
      f.Of(cal, qv_quest_list_scroll_y) = CValue(0);
      break;
    case 13:
    case 14:
      Global(var_qp_verbs) = CValue("pressed:down");
      break;
    case 15:  // eta (log 6) expanded, the cursor on its objective: the map check
      QXL_WITH(w, f, cal) { w.Call(qxl_Script_scr_calendar_quest_expand, {CValue(6)}); }
      f.Of(cal, qv_gp_log_y) = CValue(6);
      f.Of(cal, qv_gp_inside_quest_y) = CValue(0);
      Global(var_qp_verbs) = CValue("pressed:special");
      break;
    case 20:  // the month page
      Global(var_qp_gamepad) = CValue(false);
      Global(var_qp_tab) = CValue("calendar");
      break;
    case 21:  // (0, 0) holds no day in March
      Pointer(40, 70);
      Global(var_qp_lclick_pressed) = CValue(true);
      break;
    case 22:  // "up" on (4, 0) stays
      Global(var_qp_gamepad) = CValue(true);
      f.Of(cal, qv_gp_calendar_x) = CValue(4);
      f.Of(cal, qv_gp_calendar_y) = CValue(0);
      Global(var_qp_verbs) = CValue("pressed:up");
      break;
    case 23:  // a cursor before day 1 jumps to it
      f.Of(cal, qv_gp_calendar_x) = CValue(1);
      break;
    case 24:  // next: April, the last month of the run
      f.Of(f.Of(cal, qv_next_button), qv_clicked) = CValue(true);
      break;
    case 25:  // next on the last month stays, but refreshes; the cursor past April's end stays
      f.Of(cal, qv_month_name) = CValue("stale");
      f.Of(f.Of(cal, qv_next_button), qv_clicked) = CValue(true);
      f.Of(cal, qv_gp_calendar_x) = CValue(6);
      f.Of(cal, qv_gp_calendar_y) = CValue(5);
      break;
    case 26:  // accept there does nothing
      Global(var_qp_verbs) = CValue("pressed:accept");
      break;
    case 27:  // back to March
      Global(var_qp_gamepad) = CValue(false);
      f.Of(f.Of(cal, qv_prev_button), qv_clicked) = CValue(true);
      break;
    case 28:  // the 23rd, cell (4, 3)
      Pointer(140, 145);
      Global(var_qp_lclick_pressed) = CValue(true);
      break;
    case 29:  // the second plan (gamma, log 2): to the log with gamma expanded; no row lies under the pointer
      Pointer(100, 141);
      Global(var_qp_lclick_pressed) = CValue(true);
      break;
    case 30:  // back to the month page, the day view still open
      Global(var_qp_tab) = CValue("calendar");
      break;
    case 31:  // the fourth plan (theta, log 7): expanded, and its own row, under the pointer, toggled shut
      Pointer(100, 169);
      Global(var_qp_lclick_pressed) = CValue(true);
      break;
    default:
      break;
  }
}

QXL_EVENT(obj_a_calendar_probe, Step, 1) { Global(var_qp_log) = CValue(""); }

// The calendar after its Step (its End Step has not run yet: the prompt is read at the next Begin Step).
QXL_EVENT(obj_a_calendar_probe, Step, 2) {
  const CValue cal = Obj(f, "obj_calendar");
  std::string out;
  Put(&out, "modes", Str(f, f.Of(cal, qv_main_mode)) + "/" + Str(f, f.Of(cal, qv_mode)));
  Put(&out, "list",
      Str(f, f.Of(cal, qv_quest_list_total_h)) + " thumb " + Str(f, f.Of(cal, qv_ql_scroll_button_h)) + " scroll " +
          Str(f, f.Of(cal, qv_quest_list_scroll_y)) + " drag " + Str(f, f.Of(cal, qv_ql_scroll_dragging)));
  Put(&out, "expanded", Str(f, f.Of(cal, qv_quest_expanded)));
  Put(&out, "gp",
      Str(f, f.Of(cal, qv_gp_log_y)) + "," + Str(f, f.Of(cal, qv_gp_inside_quest_y)) + " inside " +
          Str(f, f.Of(cal, qv_gp_inside_quest)));
  Put(&out, "month",
      Str(f, f.Of(cal, qv_display_month)) + " " + Str(f, f.Of(cal, qv_month_name)) + " days " +
          Str(f, f.Of(cal, qv_days)) + " start " + Str(f, f.Of(cal, qv_day_start)));
  Put(&out, "cursor",
      Str(f, f.Of(cal, qv_gp_calendar_x)) + "," + Str(f, f.Of(cal, qv_gp_calendar_y)) + " cell00 " +
          Str(f, f.Of(cal, qv_cell_hovered)[0][0]) + " hover " +
          Str(f, f.Of(Obj(f, "obj_input_controller"), var_mouse_ii)));
  Put(&out, "day", Str(f, f.Of(cal, qv_day_view_day_number)) + " plans " + Str(f, f.Of(cal, qv_day_view_plans)));
  Put(&out, "buttons",
      Str(f, f.Of(f.Of(cal, qv_next_button), var_active)) + Str(f, f.Of(f.Of(cal, qv_prev_button), var_active)));
  Put(&out, "cells",
      Str(f, f.Call(qxl_Script_scr_calendar_get_cell_coords, {CValue(0), CValue(0)})) +
          Str(f, f.Call(qxl_Script_scr_calendar_get_cell_coords, {CValue(6), CValue(5)})));
  Put(&out, "prompt", Str(f, f.Of(Obj(f, "obj_input_controller"), qv_gp_legend_string)));
  Put(&out, "map",
      Str(f, f.Of(Obj(f, "obj_map"), qv_opened_from_calendar)) + " calendar " + Str(f, f.Of(cal, var_active)));
  Global(var_cp_state) = CValue(out.c_str());
}

}  // namespace calendar_probe

int CalendarProbe_Step() { return CValue(Global(calendar_probe::var_cp_step)).Int(); }
