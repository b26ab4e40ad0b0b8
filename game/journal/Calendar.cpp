// The calendar screen object and its scripts: the month page, the day view
// and the quest list, and the holder of the quest log. The page shows one
// month (`display_month`); `day_events` always covers days 0..`days` of that
// month, rebuilt from the log whenever the month or the log changes.
// Closed, the calendar is on the month page ("calendar", "month_view") with
// both page buttons switched off.
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/quests/QuestNames.h"
#include "game/quests/QuestScripts.h"

namespace calendar {

CValue Calendar(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_calendar"); }

double Width(const CScriptFrame& f, int sprite) { return f.Call(qf_sprite_get_width, {CValue(sprite)}).Real(); }
double Height(const CScriptFrame& f, int sprite) { return f.Call(qf_sprite_get_height, {CValue(sprite)}).Real(); }
CValue Round(const CScriptFrame& f, const CValue& v) { return f.Call(qf_round, {v}); }

bool Active(const CScriptFrame& f, const char* object) {
  const CValue index = Game_ObjectIndex(f, object);
  // The existence test must stay on the left, so that the active field is read only from a live
  // instance.
  return f.Call(fn_instance_exists, {index}).Bool() && f.Of(index, var_active).Bool();
}

// A field of a page button; nothing while the kit has made no button.
void ButtonSet(const CScriptFrame& f, const CValue& button, const CVariableBinding& field, const CValue& value) {
  if (!button.IsUndefined()) f.Of(button, field) = value;
}

// Sizes the button from its sprite. The result may be undefined, and is then stored as it is;
// ButtonSet skips such a button later.
CValue Button(const CScriptFrame& f, const CValue& x, const CValue& y, int sprite) {
  const CValue depth(-3);  // one step nearer than the calendar
  const CValue button = Game_CallByName(
      f, qv_scr_create_button, {x, y, depth, CValue(sprite), CValue(Width(f, sprite)), CValue(Height(f, sprite))});
  // The page buttons outlive a room change with the calendar.
  ButtonSet(f, button, qv_persistent, CValue(true));
  return button;
}

// The log slot whose `field` holds `key`, or -1. Before the road scene makes the
// calendar the log is empty (the road controller's creation asks first).
CValue QuestSlot(const CScriptFrame& f, const CVariableBinding& field, const CValue& key) {
  const CValue cal = Calendar(f);
  if (!f.Call(fn_instance_exists, {cal}).Bool()) return CValue(-1);
  // The count bounds the search, so entries left in the arrays beyond it are never matched. The
  // first match wins if a key occurs twice.
  const int32_t count = f.Of(cal, qv_quests).Int();
  for (int32_t t = 0; t < count; ++t) {
    if (CValue(f.Of(cal, field)[t]) == key) return CValue(t);
  }
  return CValue(-1);
}

// Index 0 is Monday. The short and full tables must keep the same order, because Create fills both
// name arrays with one index.
const char* const kDays[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
const char* const kDaysFull[] = {"monday_full", "tuesday_full",  "wednesday_full", "thursday_full",
                                 "friday_full", "saturday_full", "sunday_full"};
// Colours are in GameMaker's blue-green-red order, so 0x6895FF has full red. Create copies eight
// entries and stores the count separately, so a change in length needs both places changed.
const int kQuestColours[] = {0x6895FF, 0x89FFC4, 0xC6CC8E, 0xCC8EBF, 0x3F6350, 0x1D4863, 0x517F3F, 0x7F4C7D};

}  // namespace calendar

// Most of the layout is computed from fields set a few lines earlier, so the order matters: page
// size before buttons, cells and day view, and list width before the scroll bar and surface.
QXL_EVENT(obj_calendar, Create, 0) {
  using calendar::Round;
  Game_SetDepth(f, -2);
  // By its use below, `rows` counts the seven cells across the page and `columns` the six down it.
  // Six are needed because 31 days starting in the last cell of a line take 6 + 31 = 37 cells,
  // more than five lines hold.
  f.Self(qv_rows) = CValue(7);
  f.Self(qv_columns) = CValue(6);
  f.Self(qv_main_mode) = CValue("calendar");
  f.Self(var_active) = CValue(false);
  f.Self(qv_mode) = CValue("month_view");

  for (int i = 0; i < 7; ++i) {
    f.Self(qv_day_name)[i] = f.Call(qxl_Script_scr_definition_get_name, {CValue(calendar::kDays[i])});
    f.Self(qv_day_name_full)[i] = f.Call(qxl_Script_scr_definition_get_name, {CValue(calendar::kDaysFull[i])});
  }

  const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
  f.Self(qv_month_name_y) = CValue(12);
  const CValue month = f.Of(stats, qv_month);
  // The shown month, its name, first weekday and length belong together:
  // scr_calendar_set_active_quests filters by the month and loops by the length, so changing one
  // alone would give a wrong page.
  f.Self(qv_display_month) = month;
  f.Self(qv_month_name) = f.Of(stats, qv_month_name_full)[month.Int()];
  f.Self(qv_day_start) = f.Of(stats, qv_month_start_day)[month.Int()];
  f.Self(qv_days) = f.Of(stats, qv_month_days)[month.Int()];

  f.Self(qv_bg_sprite) = CValue(1674);
  f.Self(qv_overlay_sprite) = CValue(1684);
  f.Self(qv_w) = CValue(220);
  f.Self(qv_h) = CValue(200);
  // Centres the page on a width of 240: (240 - 220) * 0.5 = 10.
  f.Self(qv_x) = (240 - CValue(f.Self(qv_w))) * 0.5;
  f.Self(qv_y) = CValue(20);
  f.Self(qv_bg_col) = Global(var_TEXT_COL);
  f.Self(qv_cell_col) = CValue(0x162014);

  const CValue x = f.Self(qv_x), y = f.Self(qv_y), w = f.Self(qv_w), h = f.Self(qv_h);
  f.Self(qv_next_button_sprite) = CValue(1673);
  f.Self(qv_next_button_w) = CValue(calendar::Width(f, 1673));
  f.Self(qv_next_button_h) = CValue(calendar::Height(f, 1673));
  // Both buttons sit 58 in from their edge of the page: next at 10 + 220 - 58 = 172, previous at
  // 10 + 58 = 68, each at y 36.
  f.Self(qv_next_button_x) = x + w - 58;
  f.Self(qv_next_button_y) = y + 16;
  f.Self(qv_next_button) = calendar::Button(f, f.Self(qv_next_button_x), f.Self(qv_next_button_y), 1673);
  f.Self(qv_prev_button_sprite) = CValue(1672);
  f.Self(qv_prev_button_w) = CValue(calendar::Width(f, 1672));
  f.Self(qv_prev_button_h) = CValue(calendar::Height(f, 1672));
  f.Self(qv_prev_button_x) = x + 58;
  f.Self(qv_prev_button_y) = y + 16;
  f.Self(qv_prev_button) = calendar::Button(f, f.Self(qv_prev_button_x), f.Self(qv_prev_button_y), 1672);
  calendar::ButtonSet(f, f.Self(qv_next_button), var_active, CValue(false));
  calendar::ButtonSet(f, f.Self(qv_prev_button), var_active, CValue(false));

  f.Self(qv_cell_spacing) = CValue(4);
  // The 154 is the width of the cells alone. With a spacing of 4 the area is 154 + 4 * 7 = 182,
  // its start is (220 - 182) * 0.5 = 19, and each cell is 154 / 7 = 22 wide. Both uses of 154 must
  // change together, and a multiple of 7 keeps the cells whole.
  f.Self(qv_cell_area) = 154 + CValue(f.Self(qv_cell_spacing)) * CValue(f.Self(qv_rows));
  f.Self(qv_cell_start_x) = (w - CValue(f.Self(qv_cell_area))) * 0.5;
  f.Self(qv_cell_start_y) = CValue(40);
  f.Self(qv_cell_wh) = 154 / CValue(f.Self(qv_rows));
  for (int i = 0; i < 7; ++i) {
    // Fills all 42 entries, so a read before the first hover finds false.
    for (int j = 0; j < 6; ++j) f.Self(qv_cell_hovered)[i][j] = CValue(false);
  }

  f.Self(qv_day_view_bg) = CValue(1676);
  f.Self(qv_day_view_w) = CValue(calendar::Width(f, 1676));
  f.Self(qv_day_view_h) = CValue(calendar::Height(f, 1676));
  const CValue dvw = f.Self(qv_day_view_w), dvh = f.Self(qv_day_view_h);
  // Centres the day view on the page and rounds to whole pixels: a view 150 wide would start at 10
  // + 110 - 75 = 45.
  f.Self(qv_day_view_x) = Round(f, x + w * 0.5 - dvw * 0.5);
  f.Self(qv_day_view_y) = Round(f, y + h * 0.5 - dvh * 0.5);
  const CValue dvx = f.Self(qv_day_view_x), dvy = f.Self(qv_day_view_y);
  f.Self(qv_day_view_day_number) = CValue(0);
  f.Self(qv_day_view_day_name) = CValue("Noday");
  f.Self(qv_day_view_day_x) = dvx + dvw * 0.5;
  f.Self(qv_day_view_day_y) = dvy + 2;
  f.Self(qv_day_view_day_number_x) = dvx + dvw * 0.5;
  f.Self(qv_day_view_day_number_y) = dvy + 12;
  // This count and the sample lines below hold until scr_calendar_day_view_set_plans runs, which
  // starts the count again from 0.
  f.Self(qv_day_view_plans) = CValue(3);
  f.Self(qv_day_view_plan_x) = CValue(8);
  f.Self(qv_day_view_plan_sep) = CValue(16);
  f.Self(qv_day_view_plan_y_start) = CValue(64);
  f.Self(qv_day_view_plan_h) = CValue(14);
  f.Self(qv_day_view_plan_button_x1) = CValue(6);
  f.Self(qv_day_view_plan_button_y1) = CValue(-4);
  // Relative to the day view: 6 from the right edge, to match the 6 on the left. The button's
  // bottom is the top plus the height, -4 + 14 = 10.
  f.Self(qv_day_view_plan_button_x2) = dvw - 6;
  f.Self(qv_day_view_plan_button_y2) = CValue(f.Self(qv_day_view_plan_button_y1)) + CValue(f.Self(qv_day_view_plan_h));
  f.Self(qv_day_view_plan_text)[0] = CValue("-Do the dishes");
  f.Self(qv_day_view_plan_text)[1] = CValue("-Buy food");
  f.Self(qv_day_view_plan_text)[2] = CValue("-Bring a cake to the lakeside party");
  f.Self(qv_day_view_plan_hovered) = CValue(-1);

  f.Self(qv_day_mark_col) = CValue(0x0000FF);
  f.Self(qv_day_mark_sprite) = CValue(1682);
  // The number of frames in the mark's sprite, read from the sprite so that it follows the art.
  f.Self(qv_day_mark_iis) = f.Call(qf_sprite_get_number, {CValue(1682)});
  f.Self(qv_day_icon_wh) = CValue(8);
  f.Self(qv_day_icon_sep) = CValue(2);
  f.Self(qv_day_icon_ol_col) = Global(var_MENU_COL);

  // Must be set before the call to scr_calendar_set_active_quests below, which loops up to this
  // count.
  f.Self(qv_quests) = CValue(0);
  f.Self(qv_quest_hovered) = CValue(-1);
  f.Self(qv_quest_obj_hovered) = CValue(-1);
  f.Self(qv_quest_expand_desc_h) = CValue(36);
  f.Self(qv_quest_expand_objective_h) = CValue(14);
  f.Self(qv_quest_expand_extra_h) = CValue(4);
  f.Self(qv_quest_col_main) = CValue(0xF94CFF);
  f.Self(qv_quest_col_side) = CValue(0x35E7FF);
  f.Self(qv_quest_map_symbol) = CValue(1681);
  f.Self(qv_quest_map_symbol_w) = CValue(calendar::Width(f, 1681));
  f.Self(qv_quest_map_symbol_h) = CValue(calendar::Height(f, 1681));
  f.Self(qv_quest_title_x) = w * 0.5;
  f.Self(qv_quest_title_y) = f.Self(qv_month_name_y);
  f.Self(qv_quest_list_x) = CValue(24);
  f.Self(qv_quest_list_y_start) = CValue(32);
  // The list margin of 24 is taken off both sides: 220 - 48 = 172.
  f.Self(qv_quest_list_segment_w) = w - CValue(f.Self(qv_quest_list_x)) * 2;
  f.Self(qv_quest_list_segment_h) = CValue(14);
  f.Self(qv_quest_list_segment_spc) = CValue(1);
  f.Self(qv_quest_list_text_x) = CValue(6);
  f.Self(qv_quest_list_text_y) = Round(f, CValue(f.Self(qv_quest_list_segment_h)) * 0.5);
  f.Self(qv_quest_desc_y) = CValue(4);
  const CValue segW = f.Self(qv_quest_list_segment_w);
  f.Self(qv_quest_desc_x) = segW * 0.5;
  f.Self(qv_quest_obj_x_extra) = CValue(4);
  f.Self(qv_quest_obj_pin_icon) = CValue(3371);
  f.Self(qv_quest_obj_pin_icon_w) = CValue(calendar::Width(f, 3371));
  f.Self(qv_quest_obj_pin_icon_h) = CValue(calendar::Height(f, 3371));
  // The pin stands 12 in from the segment's right edge, at 172 - 12 = 160, and the location icon
  // 16 further left, at 144.
  f.Self(qv_quest_obj_pin_icon_x) = segW - 12;
  // Centres the icon on y 4 whatever its height: a height of 8 gives 0. The location icon reuses
  // this result instead of its own height.
  f.Self(qv_quest_obj_pin_icon_y) = Round(f, 4 - CValue(f.Self(qv_quest_obj_pin_icon_h)) * 0.5);
  f.Self(qv_quest_obj_pin_hovered) = CValue(-1);
  // Half the icon's width, negated: a width of 8 gives -4.
  f.Self(qv_quest_obj_pin_x_offset) = -Round(f, CValue(f.Self(qv_quest_obj_pin_icon_w)) * 0.5).Real();
  f.Self(qv_quest_obj_pin_y_offset) = CValue(0);
  f.Self(qv_quest_obj_loc_icon) = CValue(3355);
  f.Self(qv_quest_obj_loc_icon_w) = CValue(calendar::Width(f, 3355));
  f.Self(qv_quest_obj_loc_icon_h) = CValue(calendar::Height(f, 3355));
  f.Self(qv_quest_obj_loc_icon_x) = CValue(f.Self(qv_quest_obj_pin_icon_x)) - 16;
  f.Self(qv_quest_obj_loc_icon_y) = f.Self(qv_quest_obj_pin_icon_y);
  f.Self(qv_quest_obj_loc_hovered) = CValue(-1);
  f.Self(qv_quest_obj_loc_x_offset) = -Round(f, CValue(f.Self(qv_quest_obj_loc_icon_w)) * 0.5).Real();
  f.Self(qv_quest_obj_loc_y_offset) = CValue(0);
  f.Self(qv_quest_check_sprite) = CValue(1675);
  f.Self(qv_quest_check_x_offset) = CValue(2);
  f.Self(qv_quest_check_y_offset) = CValue(-4);
  f.Self(qv_quest_stroke_x1) = CValue(14);
  f.Self(qv_quest_stroke_x2) = CValue(128);
  f.Self(qv_quest_stroke_y) = CValue(-1);
  f.Self(qv_quest_list_w) = segW + 3;
  f.Self(qv_quest_list_h) = CValue(140);
  // The list has a surface of its own, 172 + 3 = 175 wide and 140 high; CleanUp frees it.
  f.Self(qv_quest_list_surf) = f.Call(fn_surface_create, {f.Self(qv_quest_list_w), f.Self(qv_quest_list_h)});
  f.Self(qv_quest_list_scroll_y) = CValue(0);
  f.Self(qv_quest_list_scroll_y_inc) = CValue(5);
  f.Self(qv_quest_list_total_h) = CValue(0);
  f.Self(qv_ql_scroll_button_w) = CValue(8);
  // Just right of the list: 24 + 175 + 4 = 203, so a bar 8 wide ends at 211, inside the page's
  // 220.
  f.Self(qv_ql_scroll_button_x) = CValue(f.Self(qv_quest_list_x)) + CValue(f.Self(qv_quest_list_w)) + 4;
  f.Self(qv_ql_scroll_button_bg_col) = CValue(0x606466);
  f.Self(qv_ql_scroll_button_h) = CValue(50);
  f.Self(qv_ql_scroll_button_h_min) = CValue(16);
  f.Self(qv_ql_scroll_button_y) = CValue(0);
  f.Self(qv_ql_scroll_start_y) = CValue(0);
  f.Self(qv_ql_scroll_dragging) = CValue(false);

  f.Self(qv_next_log_id) = CValue(0);
  for (int i = 0; i < 8; ++i) f.Self(qv_quest_color)[i] = CValue(calendar::kQuestColours[i]);
  f.Self(qv_quest_colors) = CValue(8);
  // The lookups are empty, not missing, before the first quest is drawn.
  f.Self(qv_quest_coords_x) = f.Call(fn_array_create, {CValue(0)});
  f.Self(qv_quest_coords_y) = f.Call(fn_array_create, {CValue(0)});
  f.Self(qv_quest_coords_h) = f.Call(fn_array_create, {CValue(0)});

  // Needs the shown month, the month's length and the quest count, all set above. With the log
  // still empty it writes a zero for every day, so the page can read the counts straight away.
  f.Call(qxl_Script_scr_calendar_set_active_quests);

  f.Self(qv_surf) = f.Call(fn_surface_create, {CValue(240), CValue(240)});
  f.Self(qv_paper_shader) = CValue(51);
  // The shader's handles are looked up once here and kept in fields.
  f.Self(qv_u_paper_scale) = f.Call(qf_shader_get_uniform, {CValue(51), CValue("uScale")});
  f.Self(qv_u_paper_yrot) = f.Call(qf_shader_get_uniform, {CValue(51), CValue("uYrot")});
  f.Self(qv_u_paper_freq) = f.Call(qf_shader_get_uniform, {CValue(51), CValue("uFreq")});
  f.Self(qv_u_paper_tex) = f.Call(qf_shader_get_sampler_index, {CValue(51), CValue("paper_tex")});
  f.Self(qv_paper_scale) = CValue(9.2);
  f.Self(qv_paper_yrot) = CValue(12);
  f.Self(qv_paper_freq) = CValue(170);

  f.Self(qv_gp_calendar_x) = CValue(0);
  f.Self(qv_gp_calendar_y) = CValue(0);
  f.Self(qv_gp_log_y) = CValue(0);
  f.Self(qv_gp_inside_quest) = CValue(false);
  // -1 stands for no line chosen inside a quest; scr_calendar_open sets it back to this.
  f.Self(qv_gp_inside_quest_y) = CValue(-1);
  f.Self(qv_gp_inside_objectives) = CValue(0);
  f.Self(qv_gp_just_closed_day_view) = CValue(false);
}

// The buttons are persistent instances of their own, so no room change removes them and they have
// to be destroyed with the calendar.
QXL_EVENT(obj_calendar, Destroy, 0) {
  f.Call(fn_instance_destroy, {f.Self(qv_next_button)});
  f.Call(fn_instance_destroy, {f.Self(qv_prev_button)});
}

// GameMaker also runs this event when an instance goes without being destroyed, as at the end of a
// room, so the surfaces are released here and not in Destroy.
QXL_EVENT(obj_calendar, CleanUp, 0) {
  // A surface can be lost while the game runs, so it is tested before it is freed.
  if (f.Call(fn_surface_exists, {f.Self(qv_surf)}).Bool()) f.Call(fn_surface_free, {f.Self(qv_surf)});
  if (f.Call(fn_surface_exists, {f.Self(qv_quest_list_surf)}).Bool()) {
    f.Call(fn_surface_free, {f.Self(qv_quest_list_surf)});
  }
}

// Closes the journal, inventory and music menu if they are open, then shows the calendar at the
// top of its quest list. The shown month is left as it was.
QXL_SCRIPT(scr_calendar_open) {
  if (calendar::Active(f, "obj_journal")) Game_CallByName(f, qv_scr_journal_close);
  if (calendar::Active(f, "obj_inventory")) Game_CallByName(f, qv_scr_inventory_close);
  if (calendar::Active(f, "obj_music_menu")) Game_CallByName(f, qv_scr_music_menu_close);
  Game_CallByName(f, qv_scr_top_close_button_left_activate, {CValue("calendar")});
  const CValue cal = calendar::Calendar(f);
  f.Of(cal, var_active) = CValue(true);
  // These three fields put the gamepad back on the first line of the log and outside any quest, so
  // no position from the last visit is kept.
  f.Of(cal, qv_gp_inside_quest) = CValue(false);
  f.Of(cal, qv_gp_log_y) = CValue(0);
  f.Of(cal, qv_gp_inside_quest_y) = CValue(-1);
  f.Of(cal, qv_mode) = CValue("month_view");
  // Opening leads to the quest list, while closing puts the main mode back to "calendar".
  f.Of(cal, qv_main_mode) = CValue("quests");
  // Rebuilds the day events, since quests may have been added or ended while the calendar was
  // closed.
  f.Call(qxl_Script_scr_calendar_set_active_quests);
  Game_CallByName(f, qv_scr_sfx_play, {CValue(274), CValue(), CValue()});
}

// Undoes what opening and paging have set, so the next opening starts from a known state. The log
// and the day events are not touched.
QXL_SCRIPT(scr_calendar_close) {
  const CValue cal = calendar::Calendar(f);
  f.Of(cal, var_active) = CValue(false);
  f.Of(cal, qv_mode) = CValue("month_view");
  f.Of(cal, qv_main_mode) = CValue("calendar");
  // Goes through ButtonSet because the button field may be undefined.
  calendar::ButtonSet(f, f.Of(cal, qv_next_button), var_active, CValue(false));
  calendar::ButtonSet(f, f.Of(cal, qv_prev_button), var_active, CValue(false));
  Game_CallByName(f, qv_scr_sfx_play, {CValue(273), CValue(), CValue()});
}

// Finds a slot by quest id, while scr_calendar_get_quest_n finds one by log id. Both return a
// position in the log arrays, or -1, which callers must test before using it as an index.
QXL_SCRIPT(scr_calendar_get_quest_number) { f.Return(calendar::QuestSlot(f, qv_quest_id, f.Arg(0))); }

QXL_SCRIPT(scr_calendar_get_quest_n) { f.Return(calendar::QuestSlot(f, qv_quest_log_id, f.Arg(0))); }

// Folds every quest and then opens one, so at most one within the log is open. It works on the
// calling instance, so it must run as the calendar, and the argument must be a slot, not a quest
// id.
QXL_SCRIPT(scr_calendar_quest_expand) {
  const int32_t count = f.Self(qv_quests).Int();
  for (int32_t t = 0; t < count; ++t) f.Self(qv_quest_expanded)[t] = CValue(false);
  f.Self(qv_quest_expanded)[f.Arg(0).Int()] = CValue(true);
}

// Rebuilds the events of the shown month in two passes: first it collects the quests that end in
// that month, then it hands them out to their days. Call it after any change to the log, the shown
// month or its length.
QXL_SCRIPT(scr_calendar_set_active_quests) {
  const CValue cal = calendar::Calendar(f);
  const CValue shown = f.Of(cal, qv_display_month);
  // Parallel lists: entry j of each belongs to the same quest.
  std::vector<CValue> days, ids;
  const int32_t count = f.Of(cal, qv_quests).Int();
  for (int32_t t = 0; t < count; ++t) {
    // Only the month of the deadline is compared, so a quest ending in another month leaves no
    // mark on this page.
    if (CValue(f.Of(cal, qv_quest_end_month)[t]) != shown) continue;
    days.push_back(f.Of(cal, qv_quest_end_day)[t]);
    ids.push_back(f.Of(cal, qv_quest_id)[t]);
  }
  const int32_t last = f.Of(cal, qv_days).Int();
  // The loop includes both ends: a month of 30 days gets 31 counts, from 0 to 30. A quest whose
  // end day falls outside that range is passed over.
  for (int32_t d = 0; d <= last; ++d) {
    // Only the count is reset. Ids, icons and colours of earlier events may remain behind it, so
    // readers must stop at the count.
    f.Of(cal, qv_day_events)[d] = CValue(0);
    for (size_t j = 0; j < days.size(); ++j) {
      if (days[j] != CValue(d)) continue;
      // The present count is the next free index: two quests ending on day 12 take 0 and 1 in log
      // order, and the count ends at 2.
      const int32_t k = f.Of(cal, qv_day_events)[d].Int();
      f.Of(cal, qv_day_event_id)[d][k] = ids[j];
      f.Of(cal, qv_day_event_icon)[d][k] = CValue(1688);
      // The icon is 1688 unless the quest's type is "main", which replaces it with 1687.
      if (CValue(f.Call(qxl_Script_scr_quest_get_type, {ids[j]})) == CValue("main")) {
        f.Of(cal, qv_day_event_icon)[d][k] = CValue(1687);
      }
      f.Of(cal, qv_day_event_col)[d][k] = f.Call(qxl_Script_scr_quest_get_color, {ids[j]});
      // Raised last, when all fields of the event are filled in.
      f.Of(cal, qv_day_events)[d] = CValue(k + 1);
    }
  }
}

// Copies one day's events into the lines of the day view. It must run as the calendar, with a day
// from 0 to the month's length, after scr_calendar_set_active_quests has built the events for that
// month.
QXL_SCRIPT(scr_calendar_day_view_set_plans) {
  const int32_t t = f.Arg(0).Int();
  // A day without events ends with 0 plans; old texts stay in the array but lie beyond the count.
  f.Self(qv_day_view_plans) = CValue(0);
  const int32_t count = f.Self(qv_day_events)[t].Int();
  for (int32_t i = 0; i < count; ++i) {
    const CValue q = f.Self(qv_day_event_id)[t][i];
    f.Self(qv_day_view_plan_text)[i] = CValue("Deadline: ") + f.Call(qxl_Script_scr_quest_get_title, {q});
    f.Self(qv_day_view_plan_type)[i] = CValue("quest");
    // Stores the quest's slot as it is now, not its id, so the plans must be built again if the
    // log's order changes. It is -1 if the quest is no longer in the log.
    f.Self(qv_day_view_plan_quest_c_number)[i] = f.Call(qxl_Script_scr_calendar_get_quest_number, {q});
    f.Self(qv_day_view_plan_icon)[i] = f.Self(qv_day_event_icon)[t][i];
    f.Self(qv_day_view_plan_color)[i] = f.Self(qv_day_event_col)[t][i];
    // Kept in step with the index: after line i is filled the count is i + 1.
    ++f.Self(qv_day_view_plans);
  }
}

QUEST_BIND_SCRIPT(scr_calendar_open)
QUEST_BIND_SCRIPT(scr_calendar_close)
QUEST_BIND_SCRIPT(scr_calendar_get_quest_number)
QUEST_BIND_SCRIPT(scr_calendar_get_quest_n)
QUEST_BIND_SCRIPT(scr_calendar_quest_expand)
QUEST_BIND_SCRIPT(scr_calendar_set_active_quests)
QUEST_BIND_SCRIPT(scr_calendar_day_view_set_plans)
