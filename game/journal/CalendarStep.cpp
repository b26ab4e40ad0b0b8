// The calendar's per-step input: tabs, paging, the day cursor and cells, the
// day view's plans, the quest list's rows, pins, map checks and scrolling,
// and the End Step's one-step flag and gamepad prompt. Every log position and
// objective index is clamped to the log as it is now before it is used, so a
// log that shrank while the calendar was open is never read past its end;
// `quest_list_scroll_y` always ends a step within [-range, 0].
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/quests/QuestNames.h"
#include "game/quests/QuestScripts.h"

namespace calendar_step {

CValue Object(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
bool Exists(const CScriptFrame& f, const char* name) { return f.Call(fn_instance_exists, {Object(f, name)}).Bool(); }

// `check` picks the input test, such as pressed, repeating or held, and `verb` names the action to
// test.
bool Verb(const CScriptFrame& f, const CVariableBinding& check, const char* verb) {
  return Game_CallByName(f, check, {CValue(verb)}).Bool();
}
// The press itself acts at once and the repeat carries on while the verb is held, so cursor moves
// answer to both.
bool PressedOrRepeat(const CScriptFrame& f, const char* verb) {
  return Verb(f, var_input_check_pressed, verb) || Verb(f, qv_input_check_repeat, verb);
}
bool ClickPressed(const CScriptFrame& f) { return Game_CallByName(f, qv_scr_input_lclick_pressed).Bool(); }

// Called where a hit test finds something that can be clicked; without an input controller it does
// nothing.
void Hover(const CScriptFrame& f) {
  if (Exists(f, "obj_input_controller")) f.Of(Object(f, "obj_input_controller"), var_mouse_ii) = CValue(1);
}

void PlayTag(const CScriptFrame& f, const char* tag) {
  const CValue sound = Game_CallByName(f, qv_scr_get_random_asset_from_tag, {CValue(tag)});
  Game_CallByName(f, qv_scr_sfx_play, {sound});
}

// A button that is still undefined is skipped, so tabs and views can call this without checking
// first.
void SetButton(const CScriptFrame& f, const CVariableBinding& which, const CVariableBinding& field, const CValue& v) {
  const CValue button = f.Self(which);
  if (!button.IsUndefined()) f.Of(button, field) = v;
}
// The clicked flag is not cleared here. Whoever acts on it must reset it, as MonthView does, or
// the same press would count again in the next step.
bool Clicked(const CScriptFrame& f, const CVariableBinding& which) {
  const CValue button = f.Self(which);
  return !button.IsUndefined() && f.Of(button, qv_clicked).Bool();
}

// The shown month's name, length and first weekday, then its marks.
void ShowMonth(const CScriptFrame& f) {
  const CValue stats = Object(f, "obj_stats_controller");
  // display_month must be written before this runs: it indexes the name, length and start day
  // tables alike.
  const int32_t m = f.Self(qv_display_month).Int();
  f.Self(qv_month_name) = f.Of(stats, qv_month_name_full)[m];
  f.Self(qv_days) = f.Of(stats, qv_month_days)[m];
  f.Self(qv_day_start) = f.Of(stats, qv_month_start_day)[m];
  f.Call(qxl_Script_scr_calendar_set_active_quests);
}

// The day shown in cell (x, y).
int32_t DayAt(const CScriptFrame& f, int32_t x, int32_t y) {
  // The same formula as MonthPage uses, so the cell hit is the cell drawn. With 7 across and
  // day_start 3, (2, 0) gives 0, (3, 0) gives 1 and (0, 1) gives 5. Callers must check the result
  // against 1 and the month's length before using it as an index.
  return x + y * f.Self(qv_rows).Int() - f.Self(qv_day_start).Int() + 1;
}

bool Inside(double mx, double my, double l, double t, double r, double b) {
  // All four edges count as inside, so two boxes that share an edge both match a pointer lying on
  // it.
  return mx >= l && mx <= r && my >= t && my <= b;
}

// n is the log position and j the objective. The flag and the map's pins change together here, so
// that the icon drawn in the log agrees with the map. Callers check HasDest first.
void TogglePins(const CScriptFrame& f, int32_t n, int32_t j) {
  const bool now = !f.Self(qv_quest_objective_pin_active)[n][j].Bool();
  f.Self(qv_quest_objective_pin_active)[n][j] = CValue(now);
  const CValue dest = f.Self(qv_quest_objective_dest)[n][j];
  Game_CallByName(f, now ? qv_scr_map_add_pins_from_quest_obj : qv_scr_map_remove_pins_from_quest_obj,
                  {dest, CValue(n)});
}

void MapCheck(const CScriptFrame& f, int32_t n, int32_t j) {
  const CValue map = Object(f, "obj_map");
  // A map that is already shown is not opened again. The opened_from_calendar mark is set before
  // the open call, so it is in place while that call runs.
  if (!f.Of(map, var_show).Bool()) {
    f.Of(map, qv_opened_from_calendar) = CValue(true);
    Game_CallByName(f, qv_scr_map_open, {CValue("choose")});
  }
  CValue target = f.Self(qv_quest_objective_dest)[n][j];
  // An array names no single place, so the map's current destination is used instead, and for
  // "any_city" the city closest to it.
  if (target.Kind() == VALUE_ARRAY) {
    target = f.Of(map, qv_dest_current);
    if (CValue(f.Self(qv_quest_objective_dest_descriptor)[n][j]) == CValue("any_city")) {
      target = Game_CallByName(f, qv_scr_map_closest_city, {target});
    }
  }
  Game_CallByName(f, qv_scr_map_rl_set_dest, {target});
  // The target also serves as an index into the map's coordinate tables, so it has to be a single
  // destination by now.
  const int32_t t = target.Int();
  Game_CallByName(f, qv_scr_map_start_focus_tween, {f.Of(map, qv_dest_x)[t], f.Of(map, qv_dest_y)[t]});
}

// The same test as in LogList: the icons that can be clicked are the ones that were drawn.
bool HasDest(const CScriptFrame& f, int32_t n, int32_t j) {
  const CValue dest = f.Self(qv_quest_objective_dest)[n][j];
  return dest.Kind() == VALUE_ARRAY || dest != -1;
}

// Paging comes first, then the gamepad cursor, then the cells, so that a page turned in this step
// is the one the cursor and cells are checked against.
void MonthView(const CScriptFrame& f, double mx, double my, bool gamepad, bool left) {
  const CValue stats = Object(f, "obj_stats_controller");
  if (Clicked(f, qv_next_button)) {
    CValue m = CValue(f.Self(qv_display_month)) + 1;
    // Stops at the last month: with end_month 8, a click on page 8 computes 9 and is set back to
    // 8, and the same page is shown again.
    if (m >= CValue(f.Of(stats, qv_end_month))) m = f.Of(stats, qv_end_month);
    f.Self(qv_display_month) = m;
    SetButton(f, qv_next_button, qv_clicked, CValue(false));
    ShowMonth(f);
  }
  if (Clicked(f, qv_prev_button)) {
    CValue m = CValue(f.Self(qv_display_month)) - 1;
    // The mirror of the limit above: start_month is the lowest page that can be reached.
    if (m <= CValue(f.Of(stats, qv_start_month))) m = f.Of(stats, qv_start_month);
    f.Self(qv_display_month) = m;
    SetButton(f, qv_prev_button, qv_clicked, CValue(false));
    ShowMonth(f);
  }
  // Read after the buttons are handled, because ShowMonth may just have replaced it.
  const int32_t days = f.Self(qv_days).Int();
  if (gamepad && left) {
    int32_t x = f.Self(qv_gp_calendar_x).Int(), y = f.Self(qv_gp_calendar_y).Int();
    // Each walk back is bounded: the grid has 7 x 6 cells and every month a day 1.
    if (PressedOrRepeat(f, "up")) {
      // A move onto a blank cell is walked back. With day_start 3, going up from (1, 1), day 6,
      // reaches (1, 0), which gives -1, so y returns to 1.
      --y;
      while (DayAt(f, x, y) <= 0 && y < 6) ++y;
    }
    if (PressedOrRepeat(f, "down")) {
      // The same at the month's end: with 30 days and day_start 3, going down from (4, 4), day 30,
      // gives 37, so y returns to 4.
      ++y;
      while (DayAt(f, x, y) > days && y > -1) --y;
    }
    if (PressedOrRepeat(f, "left")) {
      --x;
      while (DayAt(f, x, y) <= 0 && x < 7) ++x;
    }
    if (PressedOrRepeat(f, "right")) {
      ++x;
      while (DayAt(f, x, y) > days && x > -1) --x;
    }
    // Paging can leave the cursor on a blank cell before day 1. In the top line, x = day_start is
    // exactly the cell of day 1.
    if (DayAt(f, x, y) <= 0) x = f.Self(qv_day_start).Int();
    // Left from column 0 gives x = -1, which DayAt may still turn into a valid day of the line
    // above, so the walk back does not stop it. The clamp returns it to 0, so the cursor does not
    // wrap between lines. Right from column 6 is held in the same way.
    x = x < 0 ? 0 : x > 6 ? 6 : x;
    y = y < 0 ? 0 : y > 5 ? 5 : y;
    f.Self(qv_gp_calendar_x) = CValue(x);
    f.Self(qv_gp_calendar_y) = CValue(y);
  }
  const int32_t rows = f.Self(qv_rows).Int(), columns = f.Self(qv_columns).Int();
  // Read once before the loops, so that one press is judged alike for each cell.
  const bool click = ClickPressed(f);
  const bool accept = gamepad && Verb(f, var_input_check_pressed, "accept");
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t k = 0; k < columns; ++k) {
      const CValue box = f.Call(qxl_Script_scr_calendar_get_cell_coords, {CValue(i), CValue(k)});
      // Hover is rebuilt in each step: cleared, then set by the pointer or by the gamepad cursor.
      // MonthPage reads these flags when it draws.
      f.Self(qv_cell_hovered)[i][k] = CValue(false);
      if (Inside(mx, my, box[0].Real(), box[1].Real(), box[2].Real(), box[3].Real())) {
        f.Self(qv_cell_hovered)[i][k] = CValue(true);
        Hover(f);
      }
      if (gamepad && i == f.Self(qv_gp_calendar_x).Int() && k == f.Self(qv_gp_calendar_y).Int()) {
        f.Self(qv_cell_hovered)[i][k] = CValue(true);
      }
      const int32_t d = DayAt(f, i, k);
      // Blank cells stop here, after their hover flag is written. Everything below can rely on d
      // lying between 1 and the month's length.
      if (d <= 0 || d >= days + 1) continue;
      const bool hovered = f.Self(qv_cell_hovered)[i][k].Bool();
      if ((click || accept) && hovered) {
        PlayTag(f, "sfx_skill_select");
        f.Self(qv_mode) = CValue("day_view");
        // DayView later uses this number as an index into the day's events, so it must belong to
        // the same day the plans are built for.
        f.Self(qv_day_view_day_number) = CValue(d);
        f.Self(qv_day_view_day_name) = f.Self(qv_day_name_full)[i];
        f.Call(qxl_Script_scr_calendar_day_view_set_plans, {CValue(d)});
      }
      // Works only with DEBUG_COMMANDS set: the key makes the hovered cell the current date, and
      // the date is written before the new day is triggered.
      if (CValue(Global(var_DEBUG_COMMANDS)).Bool() && f.Call(fn_keyboard_check_pressed, {CValue(32)}).Bool() &&
          hovered) {
        f.Of(stats, qv_day) = CValue(d);
        f.Of(stats, qv_month) = f.Self(qv_display_month);
        Game_CallByName(f, qv_scr_trigger_new_day);
      }
    }
  }
}

void DayView(const CScriptFrame& f, double mx, double my, bool gamepad) {
  const double dx = f.Self(qv_day_view_x).Real(), dy = f.Self(qv_day_view_y).Real();
  // A click outside the panel closes it; one exactly on its edge does not, since Inside includes
  // the edges.
  if (ClickPressed(f) &&
      !Inside(mx, my, dx, dy, dx + f.Self(qv_day_view_w).Real(), dy + f.Self(qv_day_view_h).Real())) {
    f.Self(qv_mode) = CValue("month_view");
  }
  if (gamepad && Verb(f, var_input_check_pressed, "cancel")) {
    f.Self(qv_mode) = CValue("month_view");
    // Stays true for the rest of this step, until the End Step event clears it, so other code can
    // tell that this cancel press was spent on closing the day view.
    f.Self(qv_gp_just_closed_day_view) = CValue(true);
  }
  // Starts from -1 in each step, so a plan the pointer has left does not stay highlighted.
  f.Self(qv_day_view_plan_hovered) = CValue(-1);
  const int32_t plans = f.Self(qv_day_view_plans).Int();
  for (int32_t n = 0; n < plans; ++n) {
    // The same offsets as in MonthPage's plan loop; if they differ, the pointer hits something
    // other than the button it is over.
    const double top = dy + f.Self(qv_day_view_plan_y_start).Real() + f.Self(qv_day_view_plan_sep).Real() * n;
    if (Inside(mx, my, dx + f.Self(qv_day_view_plan_button_x1).Real(), top + f.Self(qv_day_view_plan_button_y1).Real(),
               dx + f.Self(qv_day_view_plan_button_x2).Real(), top + f.Self(qv_day_view_plan_button_y2).Real())) {
      f.Self(qv_day_view_plan_hovered) = CValue(n);
    }
  }
  const int32_t n = f.Self(qv_day_view_plan_hovered).Int();
  // The -1 test must come first, because n indexes the plan arrays right after it. Plans that are
  // not quests have no tooltip and no click action.
  if (n == -1 || CValue(f.Self(qv_day_view_plan_type)[n]) != CValue("quest")) return;
  // Plan n and event n of the shown day have to be the same entry, so the plans must keep the
  // order of the day's events.
  const CValue q = f.Self(qv_day_event_id)[f.Self(qv_day_view_day_number).Int()][n];
  Game_CallByName(
      f, qv_scr_tooltip_show,
      {CValue(0), CValue(0), f.Call(qxl_Script_scr_quest_get_title, {q}), f.Call(qxl_Script_scr_quest_get_desc, {q})});
  Hover(f);
  if (!ClickPressed(f)) return;
  PlayTag(f, "sfx_pen_tap_hard");
  f.Self(qv_main_mode) = CValue("quests");
  // This is the quest's position in the log, unlike q above, which is its id. The expand script
  // and the calendar's own arrays take the position.
  const int32_t position = f.Self(qv_day_view_plan_quest_c_number)[n].Int();
  // A plan whose quest has left the log expands nothing.
  if (position >= 0 && position < f.Self(qv_quests).Int()) {
    f.Call(qxl_Script_scr_calendar_quest_expand, {CValue(position)});
  }
  // The paging buttons belong to the month page, so they go off here just as they do when the
  // quests tab is clicked.
  SetButton(f, qv_prev_button, var_active, CValue(false));
  SetButton(f, qv_next_button, var_active, CValue(false));
  if (Exists(f, "obj_top_close_buttons")) {
    // The log was entered without a tab click, so the flags of the top buttons are written
    // directly.
    const CValue top = Object(f, "obj_top_close_buttons");
    f.Of(top, qv_left_sub_button_active)[0] = CValue(true);
    f.Of(top, qv_left_sub_button_active)[1] = CValue(false);
  }
}

// The gamepad has two cursors: gp_log_y picks a row, and gp_inside_quest_y an objective within it,
// where -1 means the row's title. They are moved first; the hit tests that follow serve the
// pointer and the gamepad row together.
void QuestLog(const CScriptFrame& f, double mx, double my, bool gamepad, bool left) {
  const int32_t quests = f.Self(qv_quests).Int();
  // An empty log has to be kept out: with 0 quests the clamp below would give -1, which would then
  // be used as an index.
  if (gamepad && left && quests > 0) {
    auto clampLog = [&] {
      const int32_t y = f.Self(qv_gp_log_y).Int();
      f.Self(qv_gp_log_y) = CValue(y < 0 ? 0 : y > quests - 1 ? quests - 1 : y);
    };
    // The log may have shrunk since the last step: a stored row 5 with 3 quests left becomes 2.
    // The second call, after the moves, stops the cursor at both ends of the list.
    clampLog();
    const int32_t at = f.Self(qv_gp_log_y).Int();
    if (f.Self(qv_quest_expanded)[at].Bool()) {
      f.Self(qv_gp_inside_quest) = CValue(true);
      const int32_t objectives = f.Self(qv_quest_objectives)[at].Int();
      f.Self(qv_gp_inside_objectives) = CValue(objectives);
      // Keeps the objective cursor within this quest: with 3 objectives a stored 4 becomes 2, and
      // with none it becomes -1, the title.
      if (f.Self(qv_gp_inside_quest_y).Int() > objectives - 1) f.Self(qv_gp_inside_quest_y) = CValue(objectives - 1);
    } else {
      f.Self(qv_gp_inside_quest) = CValue(false);
      f.Self(qv_gp_inside_objectives) = CValue(-1);
    }
    const int32_t objectives = f.Self(qv_gp_inside_objectives).Int();
    if (PressedOrRepeat(f, "up")) {
      // Up walks the objectives back to the title before it leaves the row: from objective 1 it
      // goes to 0, then to -1, and the next press moves to the row above.
      if (f.Self(qv_gp_inside_quest).Bool() && f.Self(qv_gp_inside_quest_y).Int() != -1) {
        --f.Self(qv_gp_inside_quest_y);
      } else {
        --f.Self(qv_gp_log_y);
        // The new row may be collapsed or have fewer objectives, so the inside state is dropped
        // now and worked out again from that row in the next step.
        f.Self(qv_gp_inside_quest) = CValue(false);
      }
    }
    if (PressedOrRepeat(f, "down")) {
      // Down steps through the objectives and leaves the row once the last one is reached.
      if (f.Self(qv_gp_inside_quest).Bool() && f.Self(qv_gp_inside_quest_y).Int() < objectives - 1) {
        ++f.Self(qv_gp_inside_quest_y);
      } else {
        if (f.Self(qv_gp_inside_quest).Bool()) f.Self(qv_gp_inside_quest_y) = CValue(objectives - 1);
        ++f.Self(qv_gp_log_y);
        f.Self(qv_gp_inside_quest) = CValue(false);
      }
    }
    clampLog();
    const int32_t n = f.Self(qv_gp_log_y).Int(), j = f.Self(qv_gp_inside_quest_y).Int();
    // After a change of row the inside flag is false, so an objective index from the old row is
    // not applied to the new one. The remaining tests guard the title, the range and objectives
    // without a destination.
    if (f.Self(qv_gp_inside_quest).Bool() && j != -1 && j < f.Self(qv_quest_objectives)[n].Int() && HasDest(f, n, j)) {
      if (Verb(f, var_input_check_pressed, "action")) TogglePins(f, n, j);
      if (Verb(f, var_input_check_pressed, "special")) MapCheck(f, n, j);
    }
  }

  // The hover indices are rebuilt from the pointer in each step; LogList reads quest_hovered and
  // quest_obj_loc_hovered when it draws.
  f.Self(qv_quest_hovered) = CValue(-1);
  f.Self(qv_quest_obj_hovered) = CValue(-1);
  f.Self(qv_quest_obj_pin_hovered) = CValue(-1);
  f.Self(qv_quest_obj_loc_hovered) = CValue(-1);
  double extra = 0;
  const double x = f.Self(qv_x).Real(), y = f.Self(qv_y).Real();
  const double segH = f.Self(qv_quest_list_segment_h).Real();
  const double listTop = y + f.Self(qv_quest_list_y_start).Real(), listH = f.Self(qv_quest_list_h).Real();
  const bool click = ClickPressed(f);
  const bool accept = gamepad && Verb(f, var_input_check_pressed, "accept");
  // Rows are tested only inside the list's visible band, where they are drawn.
  auto visible = [&](double py) { return py >= listTop && py <= listTop + listH; };
  for (int32_t n = 0; n < f.Self(qv_quests).Int(); ++n) {
    const double x1 = x + f.Self(qv_quest_list_x).Real();
    const double x2 = x1 + f.Self(qv_quest_list_segment_w).Real();
    const double y1 =
        listTop + (segH + f.Self(qv_quest_list_segment_spc).Real()) * n + extra + f.Self(qv_quest_list_scroll_y).Real();
    // The expanded state is read before the click below is handled, so the rows further down are
    // still tested where they were last drawn, even if this row opens or closes now.
    if (f.Self(qv_quest_expanded)[n].Bool()) extra += f.Self(qv_quest_expanded_h)[n].Real();
    const double y2 = y1 + segH;
    // A scrolled row can reach past the list box, where it is clipped from view, so the pointer
    // must also lie in the visible band. The gamepad's row needs no such test.
    const bool hovered =
        (visible(my) && Inside(mx, my, x1, y1, x2, y2)) || (gamepad && left && f.Self(qv_gp_log_y).Int() == n);
    if (hovered) {
      f.Self(qv_quest_hovered) = CValue(n);
      Hover(f);
      if (click || accept) {
        PlayTag(f, "sfx_pen_tap_hard");
        // Opening or closing a row puts the objective cursor back on its title.
        f.Self(qv_gp_inside_quest_y) = CValue(-1);
        if (f.Self(qv_quest_expanded)[n].Bool()) {
          f.Self(qv_quest_expanded)[n] = CValue(false);
        } else {
          f.Call(qxl_Script_scr_calendar_quest_expand, {CValue(n)});
        }
      }
    }
    if (!f.Self(qv_quest_expanded)[n].Bool()) continue;
    // This is the top edge of the first objective, while LogList's oy is the middle of a row, half
    // of objH lower. Keep that difference in mind when moving icons or their hit boxes.
    const double top = y1 + segH + f.Self(qv_quest_desc_y).Real() + f.Self(qv_quest_desc_h)[n].Real();
    const double objH = f.Self(qv_quest_expand_objective_h).Real();
    const CValue list = Object(f, "obj_quest_list");
    // Titles and descriptions in obj_quest_list are found by quest id q; the calendar's own arrays
    // go by log position n.
    const int32_t q = f.Self(qv_quest_id)[n].Int();
    for (int32_t j = 0; j < f.Self(qv_quest_objectives)[n].Int(); ++j) {
      const double oy = top + j * objH;
      if (!visible(my)) break;
      if (Inside(mx, my, x1 + f.Self(qv_quest_obj_pin_icon_x).Real(), oy, x2, oy + objH)) {
        f.Self(qv_quest_obj_hovered) = CValue(j);
        Game_CallByName(f, qv_scr_tooltip_show,
                        {CValue(0), CValue(0), f.Of(list, qv_quest_objective_title)[q][j],
                         f.Of(list, qv_quest_objective_desc)[q][j]});
      }
      // Without a destination no icons are drawn, so there is nothing to hit.
      if (!HasDest(f, n, j)) continue;
      const double pl = x1 + f.Self(qv_quest_obj_pin_icon_x).Real() + f.Self(qv_quest_obj_pin_x_offset).Real();
      const double pt = oy + f.Self(qv_quest_obj_pin_icon_y).Real() + f.Self(qv_quest_obj_pin_y_offset).Real();
      if (Inside(mx, my, pl, pt, pl + f.Self(qv_quest_obj_pin_icon_w).Real(),
                 pt + f.Self(qv_quest_obj_pin_icon_h).Real())) {
        f.Self(qv_quest_obj_pin_hovered) = CValue(j);
        Hover(f);
      }
      const double ll = x1 + f.Self(qv_quest_obj_loc_icon_x).Real() + f.Self(qv_quest_obj_loc_x_offset).Real();
      const double lt = oy + f.Self(qv_quest_obj_loc_icon_y).Real() + f.Self(qv_quest_obj_loc_y_offset).Real();
      if (Inside(mx, my, ll, lt, ll + f.Self(qv_quest_obj_loc_icon_w).Real(),
                 lt + f.Self(qv_quest_obj_loc_icon_h).Real())) {
        f.Self(qv_quest_obj_loc_hovered) = CValue(j);
        Hover(f);
      }
    }
    const int32_t pin = f.Self(qv_quest_obj_pin_hovered).Int(), loc = f.Self(qv_quest_obj_loc_hovered).Int();
    if (pin != -1 && click && pin < f.Self(qv_quest_objectives)[n].Int() && HasDest(f, n, pin)) TogglePins(f, n, pin);
    if (loc != -1 && click && loc < f.Self(qv_quest_objectives)[n].Int()) MapCheck(f, n, loc);
  }

  const double inc = f.Self(qv_quest_list_scroll_y_inc).Real();
  // Lowering scroll_y moves the rows up. Neither direction is limited here; the clamp near the end
  // covers wheel, gamepad and dragging in one place.
  if (f.Call(qf_mouse_wheel_down).Bool() || (gamepad && Verb(f, qv_input_check, "right_down"))) {
    f.Self(qv_quest_list_scroll_y) = f.Self(qv_quest_list_scroll_y).Real() - inc;
  }
  if (f.Call(qf_mouse_wheel_up).Bool() || (gamepad && Verb(f, qv_input_check, "right_up"))) {
    f.Self(qv_quest_list_scroll_y) = f.Self(qv_quest_list_scroll_y).Real() + inc;
  }
  const double total = f.Self(qv_quests).Int() * segH + extra + segH * 0.5;
  f.Self(qv_quest_list_total_h) = CValue(total);
  // With a total of 270 and a list height of 200 the range is 70. A list that fits has range 0,
  // which holds the scroll at 0.
  const double range = total > listH ? total - listH : 0;
  const double thumbMin = f.Self(qv_ql_scroll_button_h_min).Real();
  // Taking the range off the height makes one pixel of thumb travel equal one pixel of scroll:
  // with height 200 and range 70 the thumb is 130 high and has 70 left to move in. The minimum
  // keeps it large enough to grab when the log is long.
  double thumb = listH - range;
  thumb = thumb < thumbMin ? thumbMin : thumb > listH ? listH : thumb;
  f.Self(qv_ql_scroll_button_h) = CValue(thumb);
  const double tl = x + f.Self(qv_ql_scroll_button_x).Real();
  const double tt = listTop + f.Self(qv_ql_scroll_button_y).Real();
  if (mx >= tl && mx < tl + f.Self(qv_ql_scroll_button_w).Real() && my >= tt && my < tt + thumb) {
    Hover(f);
    if (click) {
      // Storing pointer plus scroll prevents a jump when the thumb is grabbed. Pressed at 50 with
      // scroll -10 the start is 40; dragged to 65, the scroll becomes 40 - 65 = -25 and the thumb
      // has moved down by 15.
      f.Self(qv_ql_scroll_start_y) = CValue(my + f.Self(qv_quest_list_scroll_y).Real());
      f.Self(qv_ql_scroll_dragging) = CValue(true);
    }
  }
  if (f.Self(qv_ql_scroll_dragging).Bool()) {
    // Dragging replaces whatever the wheel or gamepad did in this step. The release is tested
    // afterwards, so the last pointer position still counts.
    f.Self(qv_quest_list_scroll_y) = CValue(f.Self(qv_ql_scroll_start_y).Real() - my);
    if (Game_CallByName(f, qv_scr_input_lclick_released).Bool()) f.Self(qv_ql_scroll_dragging) = CValue(false);
  }
  double scroll = f.Self(qv_quest_list_scroll_y).Real();
  // Applied after the inputs above, and also when none was used, so a log that became shorter
  // pulls an old scroll position back into range: with range 70, -85 becomes -70.
  scroll = scroll < -range ? -range : scroll > 0 ? 0 : scroll;
  f.Self(qv_quest_list_scroll_y) = CValue(scroll);
  // The thumb's offset is the scroll with its sign turned. LogPage draws with it, and the next
  // step's grab test uses it.
  f.Self(qv_ql_scroll_button_y) = CValue(-scroll);
}

}  // namespace calendar_step

// Argument 0 counts cells across and argument 1 counts them down. The answer is left, top, right,
// bottom, as MonthPage and MonthView read it.
QXL_SCRIPT(scr_calendar_get_cell_coords) {
  // The calendar's own position is a built-in of its instance: read it there.
  double x1 = 0, y1 = 0, wh = 0;
  QXL_WITH(w, f, calendar_step::Object(f, "obj_calendar")) {
    // The distance from one cell to the next includes the gap: with cells of 20 and spacing 2,
    // cell 3 starts 66 to the right of cell 0. The box returned covers the cell without its gap.
    const double step = w.Self(qv_cell_wh).Real() + w.Self(qv_cell_spacing).Real();
    x1 = w.Self(qv_x).Real() + w.Self(qv_cell_start_x).Real() + f.Arg(0).Real() * step;
    y1 = w.Self(qv_y).Real() + w.Self(qv_cell_start_y).Real() + f.Arg(1).Real() * step;
    wh = w.Self(qv_cell_wh).Real();
    // One instance is enough. If there is none, the body does not run and the box comes back as
    // zeros.
    break;
  }
  CValue box = f.Call(fn_array_create, {CValue(4)});
  box[0] = CValue(x1);
  box[1] = CValue(y1);
  box[2] = CValue(x1 + wh);
  box[3] = CValue(y1 + wh);
  f.Return(box);
}

// Argument 0 is a cell's box; arguments 1 and 2 pick the entry in the day_quest tables. The result
// is a bar 6 high inside that cell's column.
QXL_SCRIPT(scr_calendar_get_quest_coords) {
  const CValue cal = calendar_step::Object(f, "obj_calendar");
  const CValue cell = f.Arg(0);
  const int32_t a = f.Arg(1).Int(), b = f.Arg(2).Int();
  const double spacing = f.Of(cal, qv_cell_spacing).Real();
  // The bar reaches across the gap, so bars on neighbouring days join. For a cell from 100 to 120
  // with spacing 2 it runs from 99 to 122; on a quest's first day it starts at 103, and on its
  // last day it ends at 122 - 6 = 116.
  double x1 = cell[0].Real() - 1, x2 = cell[2].Real() + spacing;
  if (f.Of(cal, qv_day_quest_first)[a][b].Bool()) x1 += 4;
  if (f.Of(cal, qv_day_quest_last)[a][b].Bool()) x2 -= 4 + spacing;
  // Tiers are 8 apart and bars 6 high, which leaves 2 between them: tier 0 starts 2 below the
  // cell's top and tier 2 starts 18 below it.
  const double y1 = cell[1].Real() + 2 + 8 * f.Of(cal, qv_day_quest_y_tier)[a][b].Real();
  CValue box = f.Call(fn_array_create, {CValue(4)});
  box[0] = CValue(x1);
  box[1] = CValue(y1);
  box[2] = CValue(x2);
  box[3] = CValue(y1 + 6);
  f.Return(box);
}

QXL_EVENT(obj_calendar, Step, 0) {
  using namespace calendar_step;
  if (!f.Self(var_active).Bool()) return;
  const double mx = CValue(Global(var_MX)).Real(), my = CValue(Global(var_MY)).Real();
  const bool statsGamepad =
      Exists(f, "obj_stats_controller") && f.Of(Object(f, "obj_stats_controller"), qv_gp_status_mode).Bool();
  // While gp_status_mode is on, the calendar acts as if no gamepad were in use, so its verbs do
  // nothing in these views. Pointer input still works.
  const bool gamepad = Game_CallByName(f, var_input_player_using_gamepad).Bool() && !statsGamepad;
  const bool left = Exists(f, "obj_input_controller") &&
                    CValue(f.Of(Object(f, "obj_input_controller"), qv_gamepad_screen_focus)) == CValue("left");
  f.Call(qxl_Script_scr_dark_screen_left);
  auto tab = [&](const char* sub) {
    return Game_CallByName(f, qv_scr_top_sub_menu_button_clicked, {CValue("left"), CValue("calendar"), CValue(sub)})
        .Bool();
  };
  // Tabs are handled before the views, so the page just chosen already takes input in this step.
  if (tab("calendar")) {
    f.Self(qv_main_mode) = CValue("calendar");
    SetButton(f, qv_prev_button, var_active, CValue(true));
    SetButton(f, qv_next_button, var_active, CValue(true));
  }
  if (tab("quests")) {
    f.Self(qv_main_mode) = CValue("quests");
    SetButton(f, qv_prev_button, var_active, CValue(false));
    SetButton(f, qv_next_button, var_active, CValue(false));
  }
  if (CValue(f.Self(qv_main_mode)) == CValue("calendar")) {
    // The else matters: a click that opens the day view is not also passed to DayView in the same
    // step, where it could count as a click outside the panel and close it again.
    if (CValue(f.Self(qv_mode)) == CValue("month_view")) {
      MonthView(f, mx, my, gamepad, left);
    } else if (CValue(f.Self(qv_mode)) == CValue("day_view")) {
      DayView(f, mx, my, gamepad);
    }
  }
  // A separate test after the calendar branch, so when a plan click has just switched to the log,
  // QuestLog runs within this same step.
  if (CValue(f.Self(qv_main_mode)) == CValue("quests")) QuestLog(f, mx, my, gamepad, left);
  if (Game_CallByName(f, qv_scr_top_close_button_left_clicked).Bool()) f.Call(qxl_Script_scr_calendar_close);
}

QXL_EVENT(obj_calendar, Step, 2) {
  using namespace calendar_step;
  // Cleared before the active test, so the flag is dropped even if the calendar was closed during
  // the step.
  f.Self(qv_gp_just_closed_day_view) = CValue(false);
  if (!f.Self(var_active).Bool() || !Exists(f, "obj_input_controller")) return;
  const CValue controller = Object(f, "obj_input_controller");
  // The prompt is written only when the gamepad is in use, the left screen has focus and the log
  // is open; otherwise the controller's legend is left as it is.
  if (!Game_CallByName(f, var_input_player_using_gamepad).Bool() ||
      CValue(f.Of(controller, qv_gamepad_screen_focus)) != CValue("left") ||
      CValue(f.Self(qv_main_mode)) != CValue("quests")) {
    return;
  }
  f.Of(controller, var_draw_gp_legend) = CValue(true);
  // The choice depends on gp_inside_quest, which QuestLog sets in the Step event, so this has to
  // run after it to match the cursor's present row.
  f.Of(controller, qv_gp_legend_string) = CValue(
      f.Self(qv_gp_inside_quest).Bool() ? "[spr_gp_icon_face3,0]: Toggle Pins. [spr_gp_icon_face4,0]: Check on map."
                                        : "[spr_gp_icon_face1,0]: Expand Quest.");
}

QUEST_BIND_SCRIPT(scr_calendar_get_cell_coords)
QUEST_BIND_SCRIPT(scr_calendar_get_quest_coords)
