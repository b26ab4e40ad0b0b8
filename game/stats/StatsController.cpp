// The run record, obj_stats_controller: one persistent instance holding the
// resources, the clock and calendar, traits, active ailments, upgrade slots,
// run counters and the state of the stats window. Creation builds every
// variable in a fixed order because later values are computed from earlier
// ones; room starts and the car script derive nothing afterwards.
// Invariant: `counter` and `counter_meta` always hold 83 slots.
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"

namespace stats_controller {

using namespace stats_kit;

// Creation fills one instance with the run's resources, clock, calendar, car slots, ailments,
// window layout, counters and decks, writing through Set and SetCopy. Control runs down the Create
// event, one helper for each group, and later steps read back what earlier ones stored: positions
// come from sizes, and the day name comes from the month table. A room start may have the banter
// deck shuffled. The copy script overlays marked counters with values held by the meta save
// controller, so it needs the arrays that creation has filled.
constexpr int kCounters = 83;

// Start values of the run counters; slots listed in kFlags start as flags.
constexpr double kCounterStart[kCounters] = {
    0, 0, 3, 0, 14, 36, 0, 2,  0, 3,  0, 6, 0, 0,  8, 0, 7,  0.8, 0, 4,  // 0-19
    0, 4, 0, 8, 0,  3,  3, -1, 0, 2,  0, 6, 0, 0,  9, 0, 0,  0,   0, 0,  // 20-39
    0, 1, 1, 0, 0,  0,  0, 0,  0, 11, 0, 0, 0, 0,  0, 0, 0,  6,   0, 3,  // 40-59
    0, 4, 0, 3, 0,  7,  0, 0,  0, 0,  0, 0, 0, 30, 0, 0, 12, 0,   0, 0,  // 60-79
    5, 0, 15};                                                           // 80-82
// These slots hold booleans instead of 0 or 1, with the truth taken from the start table. Slot 41
// starts at 1 and becomes true, slot 43 starts at 0 and becomes false, while slot 49 is not listed
// and stays the number 11.
constexpr int kFlags[] = {32, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 50,
                          51, 52, 53, 54, 55, 66, 67, 68, 69, 70, 71, 74, 77, 78};
// Slots that scr_stats_copy_from_meta may overwrite, because Counters marks them in counter_meta.
// Each of them is also in kFlags, so its start value is a boolean.
constexpr int kCrossRun[] = {37, 38, 40, 41, 42, 44, 45, 68, 69, 70, 74, 77};

// The slot number must lie in 0 to 82, since it indexes the start table without a check.
CValue CounterStart(int i) {
  for (int flag : kFlags) {
    if (flag == i) return CValue(kCounterStart[i] != 0);
  }
  return CValue(kCounterStart[i]);
}

// Returns the raw look-up result. Unlike Obj in the kit, it does not turn a negative index into
// noone.
CValue Sprite(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }

void Set(const CScriptFrame& f, const CVariableBinding& name, const CValue& value) { f.Self(name) = value; }
// Takes the source's value at the moment of the call, so the source must have been set earlier in
// creation.
void SetCopy(const CScriptFrame& f, const CVariableBinding& name, const CVariableBinding& from) {
  f.Self(name) = CValue(f.Self(from));
}
CValue Get(const CScriptFrame& f, const CVariableBinding& name) { return f.Self(name); }

// Months count from 0 and days from 1: month 5 is June and end month 7 is August. The month tables
// must be filled before the lookups at the end, which index them with the start month.
void Calendar(const CScriptFrame& f) {
  Set(f, var_total_days, 0);
  Set(f, var_day, 3);
  Set(f, var_day_max, 30);
  Set(f, var_month, 5);
  // The start date is kept apart from the running date, so it must be taken after day and month
  // have their first values.
  SetCopy(f, var_first_day, var_day);
  SetCopy(f, var_start_month, var_month);
  Set(f, var_end_day, 31);
  Set(f, var_end_month, 7);
  Set(f, var_day_status, "day");
  Set(f, var_week, 0);
  Set(f, var_week_days, 7);
  const char* days[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
  // Index 0 is Monday, which fixes the meaning of the weekday numbers computed below.
  for (int i = 0; i < 7; ++i) f.Self(var_day_name)[i] = f.Call(qxl_Script_scr_definition_get_name, {days[i]});
  Set(f, var_months, 12);
  const char* shortNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const char* fullNames[] = {"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};
  // February has a fixed 28 days, so the calendar knows no leap year.
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int i = 0; i < 12; ++i) {
    f.Self(var_month_name)[i] = CValue(shortNames[i]);
    f.Self(var_month_name_full)[i] = CValue(fullNames[i]);
    f.Self(var_month_days)[i] = CValue(lengths[i]);
  }
  const int month = Get(f, var_month).Int();
  // Replaces the earlier 30 with the length of the start month. June also has 30 days, but another
  // start month would bring its own length here.
  Set(f, var_day_max, f.Self(var_month_days)[month].Get());
  // The first of January falls on weekday 0, a Monday, and the other month starts follow from it.
  f.Self(var_month_start_day)[0] = CValue(0);
  // Each month starts where the previous one ended, modulo 7. From January the results run 0, 3,
  // 3, 6, 1, 4, so June starts on weekday 4, a Friday. The order matters because each entry reads
  // the one before it.
  for (int i = 1; i < 12; ++i) {
    f.Self(var_month_start_day)[i] =
        (f.Self(var_month_start_day)[i - 1].Get() + f.Self(var_month_days)[i - 1].Get()) % CValue(7);
  }
  Set(f, var_start_day, f.Self(var_month_start_day)[month].Get());
  // Days count from 1 and weekdays from 0, hence the minus 1. Day 3 with start day 4 gives (3 + 4
  // - 1) % 7 = 6, which is Sunday.
  const int weekday = ((Get(f, var_day) + Get(f, var_start_day) - 1) % CValue(7)).Int();
  Set(f, var_current_day_name, f.Self(var_day_name)[weekday].Get());
  // Only this lookup wraps the month. The reads of month_days and month_start_day above use it as
  // it is and need a value from 0 to 11.
  Set(f, var_current_month_name, f.Self(var_month_name)[month % 12].Get());
}

void Clock(const CScriptFrame& f) {
  Set(f, var_time_hour, 10);
  Set(f, var_time_minute, 0);
  Set(f, var_time_flow, true);
  Set(f, var_time_t, 0);
  Set(f, var_time_tick_normal, 240);
  Set(f, var_time_tick_pass_time, 4);
  Set(f, var_time_tick_junkyard, 60);
  // The current tick length starts as the normal one, so the normal value has to be set first.
  SetCopy(f, var_time_tick, var_time_tick_normal);
  Set(f, var_time_minute_inc, 15);
  Set(f, var_time_tick_once, false);
  Set(f, var_day_hour, 7);
  Set(f, var_night_hour, 22);
  // Dusk and dawn each lie one hour before night and day, here 21 and 6. They are computed once,
  // so a later change of night_hour or day_hour does not move them.
  Set(f, var_dusk_hour, Get(f, var_night_hour) - 1);
  Set(f, var_dawn_hour, Get(f, var_day_hour) - 1);
  Set(f, var_dusk, false);
  Set(f, var_dawn, false);
  Set(f, var_dusk_dawn_transition, false);
  Set(f, var_dusk_intensity, 0);
  Set(f, var_night_intensity, 0);
  Set(f, var_desert_heat_time_start, 11);
  Set(f, var_desert_heat_time_end, 13);
}

// Each maximum is written before the amount that starts full from it: energy 10, gas 13 and car
// health 27.
void Resources(const CScriptFrame& f) {
  Set(f, var_energy_name, "Energy");
  Set(f, var_energy_max_normal, 10);
  Set(f, var_energy_max_rested, 11);
  Set(f, var_tired_stacks, 0);
  Set(f, var_energy_max, 10);
  SetCopy(f, var_energy, var_energy_max);
  Set(f, var_energy_warning, 0);
  Set(f, var_energy_cost_hl, 0);
  Set(f, var_money_name, "Money");
  Set(f, var_money_max, 99999.99);
  Set(f, var_money, 75.5);
  // The drawn amount and both ends of the money tween start at the real amount, 75.5, so there is
  // no difference to animate at the start.
  SetCopy(f, var_money_draw, var_money);
  SetCopy(f, var_money_tween_goal, var_money);
  SetCopy(f, var_money_tween_start, var_money);
  Set(f, var_money_tweening, false);
  Set(f, var_money_tween_t, 0);
  Set(f, var_money_tween_time, 20);
  Set(f, var_spoiled_item_mult, 0.5);
  Set(f, var_gas_name, "Gas");
  Set(f, var_gas_max, 13);
  SetCopy(f, var_gas, var_gas_max);
  Set(f, var_gas_road_drain_base, 30);
  Set(f, var_gas_warning_threshold, 0.25);
  Set(f, var_gas_warning_iis, 2);
  Set(f, var_gas_warning_is, 0.1);
  Set(f, var_gas_warning_ii, 0);
  Set(f, var_gas_warning, false);
  Set(f, var_car_health_name, "Durability");
  Set(f, var_car_health_max, 27);
  SetCopy(f, var_car_health, var_car_health_max);
  Set(f, var_car_health_warning, 0);
  Set(f, var_car_health_cost_hl, 0);
  Set(f, var_durability_warning, false);
  Set(f, var_skill_points, 0);
  Set(f, var_stat_warning_alpha, 0);
  Set(f, var_stat_warning_alpha_max, 0.85);
  Set(f, var_stat_warning_alpha_t, 0);
  Set(f, var_stat_warning_alpha_time, 12);
  // Read only while a cost is highlighted; a start value keeps the first read defined.
  Set(f, var_stat_cost_alpha, 0);
  Set(f, var_social_modifier, 1);
  Set(f, var_car_rest_durability_cost, 1);
  Set(f, var_car_rest_energy_gain, 5);
  Set(f, var_car_rest_energy_gain_tent_rack, 10);
  Set(f, var_car_rest_energy_gain_tent, 8);
  Set(f, var_bo_walk_energy_cost, 5);
  Set(f, var_bo_walk_money_cost, 30);
  Set(f, var_bo_walk_gas_gain, 7);
  Set(f, var_bo_tow_money_cost, 50);
  Set(f, var_phone_success_chance, 80);
  Set(f, var_flag_discount, 0.8);
  Set(f, var_bottom_ui_y_extra, 0);
  Set(f, var_bottom_ui_y_down, 80);
  Set(f, var_bottom_ui_y_up, 0);
  Set(f, var_bottom_ui_tween_up, false);
  Set(f, var_bottom_ui_tween_down, false);
  Set(f, var_bottom_ui_tween_up_fast, false);
  Set(f, var_bottom_ui_tween_t, 0);
  Set(f, var_bottom_ui_tween_time, 90);
  Set(f, var_bottom_ui_tween_time_fast, 30);
  Set(f, var_name, "Name");
}

// The slot arrays get 12 entries for any car, and upg_slots says how many of them count.
void Car(const CScriptFrame& f) {
  // The sprite's height is stored first because the positions of the stacked cosmetic slots are
  // computed from it below.
  Set(f, var_cosmetic_slot_h, f.Call(fn_sprite_get_height, {Sprite(f, "spr_stats_cosmetic_slot")}));
  Set(f, var_upg_slots, 12);
  // Only car 2 has the twelfth slot, the second engine entry at the end of the table. If the
  // global is not a number, Num answers 0 and the car gets 11 slots.
  if (Num(Global(var_CURRENT_CAR), 0) != CValue(2)) Set(f, var_upg_slots, 11);
  Set(f, var_engine_normal_x, 172);
  Set(f, var_engine_normal_y, 54);
  Set(f, var_engine_muscle_x, 172);
  Set(f, var_engine_muscle_y, 38);
  const CValue h = Get(f, var_cosmetic_slot_h);
  struct Slot {
    const char* kind;
    int x, y;
  } const slots[] = {{"engine", 172, 54},   {"roof", 106, 40},    {"interior", 56, 53}, {"front", 172, 160},
                     {"back", 56, 160},     {"wheels", 106, 161}, {"idol", 23, 55},     {"color", 23, 95},
                     {"cosmetic", 23, 119}, {"cosmetic", 23, 0},  {"cosmetic", 23, 0},  {"engine", 172, 74}};
  // Slots 9 and 10 receive a y of 0 here as a placeholder, so this loop must run before the two
  // lines that compute their real positions.
  for (int i = 0; i < 12; ++i) {
    f.Self(var_upg_slot)[i] = CValue(slots[i].kind);
    f.Self(var_upg_slot_x)[i] = CValue(slots[i].x);
    f.Self(var_upg_slot_y)[i] = CValue(slots[i].y);
  }
  // The cosmetic slots overlap by one pixel.
  f.Self(var_upg_slot_y)[9] = CValue(119) + h - 1;
  // Two heights down and two shared pixels back. With a sprite 20 px high, the three cosmetic
  // slots start at 119, 138 and 157.
  f.Self(var_upg_slot_y)[10] = CValue(119) + CValue(2) * h - 2;
  for (int i = 0; i < 12; ++i) {
    // An id of -1 marks a slot with no upgrade, both for this car and for the last one.
    f.Self(var_upg_id)[i] = CValue(-1);
    f.Self(var_last_car_upg_id)[i] = CValue(-1);
  }
  Set(f, var_road_buffs, 0);
  Set(f, var_active_road_buffs, 0);
}

// Sets the layout of traits and ailments, then empties the ailment slots. The size of an icon has
// to be known before the row's start position is derived from it.
void Ailments(const CScriptFrame& f) {
  Set(f, var_main_stats_x, 2);
  Set(f, var_main_stats_amount_sep, 128);
  Set(f, var_main_stats_start_y, 2);
  Set(f, var_main_stats_sep, 14);
  Set(f, var_ext_int_traits_x, 380);
  Set(f, var_ext_int_traits_y, 80);
  Set(f, var_ext_int_traits_sep, 10);
  Set(f, var_traits_x, 380);
  Set(f, var_traits_y, 80);
  Set(f, var_traits_sep, 10);
  Set(f, var_spender_stacks, 0);
  Set(f, var_saver_stacks, 0);
  Set(f, var_spender_start_stacks, 3);
  Set(f, var_saver_start_stacks, 3);
  Set(f, var_ailments, 0);
  Set(f, var_ailments_max, 6);
  Set(f, var_ailments_wh, 10);
  Set(f, var_ailments_spacing, 1);
  Set(f, var_ailments_rotated, 0);
  Set(f, var_moody_rotations, 5);
  // The frame count of the timer sprite. The drawing multiplies the remaining share of a timer by
  // it to choose a frame.
  Set(f, var_ailment_timer_frames, f.Call(fn_sprite_get_number, {Sprite(f, "spr_ailment_timer")}));
  // Half an icon is added because the position is the icon's centre: 4 + 5 = 9 across, and 210 + 5
  // + 28 = 243 down on the next line.
  Set(f, var_ailments_x_start, CValue(4) + Get(f, var_ailments_wh) * 0.5);
  Set(f, var_ailments_y, CValue(210) + Get(f, var_ailments_wh) * 0.5 + 28);
  Set(f, var_ailment_tween_in_time, 20);
  // The loop counter is the instance variable i, so it is shared with other code of this instance
  // and stands at 6 afterwards.
  for (f.Self(var_i) = CValue(0); Get(f, var_i) < Get(f, var_ailments_max); ++f.Self(var_i)) {
    const int i = Get(f, var_i).Int();
    // The kind -1 means an empty slot, which the drawing skips.
    f.Self(var_ailment)[i] = CValue(-1);
    f.Self(var_ailment_tween_in)[i] = CValue(true);
    f.Self(var_ailment_tween_t)[i] = CValue(0);
    // A slot starts invisible and at full scale, so an ailment shows only once its alpha has been
    // raised.
    f.Self(var_ailment_alpha)[i] = CValue(0);
    f.Self(var_ailment_scale)[i] = CValue(1);
  }
}

// Buttons come from the interface kit; a build without it leaves them undefined.
void MakePersistent(const CScriptFrame& f, const CValue& button, bool active) {
  // Undefined, a text or a dead instance is left alone, so the caller may pass on whatever the
  // button script returned.
  if (!Live(f, button)) return;
  SetBuiltin(f, button, "persistent", CValue(true));
  // The flag is only ever switched off here. For an active button, the value it was created with
  // stays.
  if (!active) f.Of(button, var_active) = CValue(false);
}

// The panel's size and corner come first, since the later positions are derived from them. Most hh
// positions are relative to the panel's corner, while the buttons get screen positions.
void StatsWindow(const CScriptFrame& f) {
  Set(f, var_stat_menu_mode, "sw");
  Set(f, var_stat_menu_show, false);
  Set(f, var_sm_w, 380);
  Set(f, var_sm_h, 180);
  // Centres the panel on x = 240: 240 - 190 = 50.
  Set(f, var_sm_x, CValue(240) - Get(f, var_sm_w) * 0.5);
  Set(f, var_sm_y, 20);
  Set(f, var_sm_tabs, 3);
  const char* tabs[] = {"sw", "skills", "journal"};
  const char* titles[] = {"Stats", "Skills", "Journal"};
  for (int i = 0; i < 3; ++i) {
    f.Self(var_sm_tab)[i] = CValue(tabs[i]);
    f.Self(var_sm_tab_title)[i] = CValue(titles[i]);
  }
  Set(f, var_sm_tab_x_start, 20);
  Set(f, var_sm_tab_spc, 80);
  Set(f, var_sm_tab_y, 8);
  Set(f, var_sm_tab_line_y, 16);
  Set(f, var_sm_hh_mode, "normal");
  Set(f, var_sm_hh_prompt_mode, "none");
  Set(f, var_hh_slot_hovered, -1);
  Set(f, var_hh_slot_selected, -1);
  Set(f, var_hh_slot_dragged, -1);
  Set(f, var_hh_slot_drag_t, 0);
  Set(f, var_hh_slot_drag_hold, 8);
  Set(f, var_hh_name_x, 64);
  Set(f, var_hh_name_y, 30);
  Set(f, var_hh_exp_bar_w, 48);
  Set(f, var_hh_exp_bar_h, 4);
  Set(f, var_hh_exp_bar_x, CValue(64) - Get(f, var_hh_exp_bar_w) * 0.5);
  Set(f, var_hh_exp_bar_y, Get(f, var_hh_name_y) + 20);
  Set(f, var_hh_desc_x, 64);
  Set(f, var_hh_desc_y, f.Call(fn_round, {Get(f, var_sm_h) * 0.7}));
  Set(f, var_hh_desc_w, 80);
  Set(f, var_hh_sprite_x, 64);
  Set(f, var_hh_sprite_y, f.Call(fn_round, {Get(f, var_sm_h) * 0.65}));
  Set(f, var_hh_level_boxes, 3);
  Set(f, var_hh_level_box_w, 120);
  Set(f, var_hh_level_box_h, 34);
  Set(f, var_hh_level_box_spc, Get(f, var_hh_level_box_h) + 8);
  // Places the boxes 10 px inside the right edge: 380 - 10 - 120 = 250, relative to the panel.
  Set(f, var_hh_level_box_x, Get(f, var_sm_w) - 10 - Get(f, var_hh_level_box_w));
  Set(f, var_hh_level_box_y_start, 28);
  Set(f, var_hh_lb_skill_sprite, Sprite(f, "spr_stats_level_box_skill"));
  Set(f, var_hh_lb_skill_w, f.Call(fn_sprite_get_width, {Get(f, var_hh_lb_skill_sprite)}));
  Set(f, var_hh_lb_skill_h, f.Call(fn_sprite_get_height, {Get(f, var_hh_lb_skill_sprite)}));
  Set(f, var_hh_lb_skill_x, 2);
  // Centres the skill sprite vertically in its box, using the height read from the sprite just
  // above.
  Set(f, var_hh_lb_skill_y, Get(f, var_hh_level_box_h) * 0.5 - Get(f, var_hh_lb_skill_h) * 0.5);
  Set(f, var_hh_kick_button_sprite, Sprite(f, "spr_stats_kick_button"));
  Set(f, var_hh_kick_button_w, f.Call(fn_sprite_get_width, {Get(f, var_hh_kick_button_sprite)}));
  Set(f, var_hh_kick_button_h, f.Call(fn_sprite_get_height, {Get(f, var_hh_kick_button_sprite)}));
  // Centres the button under the level boxes and adds the panel's x, because a button is placed on
  // the screen. With a button 40 px wide this gives 50 + round(250 + 60 - 20) = 340.
  Set(f, var_hh_kick_button_x,
      Get(f, var_sm_x) + f.Call(fn_round, {Get(f, var_hh_level_box_x) + Get(f, var_hh_level_box_w) * 0.5 -
                                           Get(f, var_hh_kick_button_w) * 0.5}));
  Set(f, var_hh_kick_button_y, Get(f, var_sm_y) + Get(f, var_sm_h) - Get(f, var_hh_kick_button_h) - 4);
  // One less than this instance's own depth puts the button in front of it. The depth must
  // therefore be set before this runs.
  Set(f, var_hh_kick_button,
      Game_CallByName(f, call_scr_create_button,
                      {Get(f, var_hh_kick_button_x), Get(f, var_hh_kick_button_y), Mine(f, "depth") - 1,
                       Get(f, var_hh_kick_button_sprite), Get(f, var_hh_kick_button_w), Get(f, var_hh_kick_button_h)}));
  // The kick button starts inactive, unlike the tab buttons below.
  MakePersistent(f, Get(f, var_hh_kick_button), false);
  // string_width measures in the current font, so the font must be chosen before the titles are
  // measured. It is the same font 8 that the buttons receive.
  f.Call(fn_draw_set_font, {CValue(8)});
  for (int i = 0; i < 3; ++i) {
    Set(f, var_sm_tab_w, f.Call(fn_string_width, {f.Self(var_sm_tab_title)[i].Get()}));
    // Tabs are spaced evenly whatever the width of their titles: the buttons stand at x = 70, 150
    // and 230, with y = 28.
    f.Self(var_sm_tab_button)[i] = Game_CallByName(
        f, call_scr_create_button_text,
        {Get(f, var_sm_x) + Get(f, var_sm_tab_x_start) + Get(f, var_sm_tab_spc) * i,
         Get(f, var_sm_y) + Get(f, var_sm_tab_y), Mine(f, "depth") - 1, f.Self(var_sm_tab_title)[i].Get(), CValue(8)});
    MakePersistent(f, f.Self(var_sm_tab_button)[i].Get(), true);
  }
  Set(f, var_sw_show, false);
  Set(f, var_sw_area_x1, 0);
  Set(f, var_sw_area_x2, 71);
  Set(f, var_sw_area_y1, 199);
  Set(f, var_sw_area_y2, 270);
  Set(f, var_sw_w, 300);
  Set(f, var_sw_h, 100);
  Set(f, var_sw_sep, 8);
  Set(f, var_sw_x, CValue(240) - Get(f, var_sw_w) * 0.5);
  Set(f, var_sw_y, CValue(100) - Get(f, var_sw_h) * 0.5);
  f.Call(qxl_Script_scr_stat_strings_update);
}

// The three ranges cover slots 0 to 82 once each: 50 + 4 + 29 = 83. A slot's value depends on its
// number alone, so the order of the ranges does not change the result.
void Counters(const CScriptFrame& f) {
  auto set = [&](int i) { f.Self(var_counter)[i] = CounterStart(i); };
  for (int i = 0; i <= 49; ++i) set(i);
  for (int i = 79; i <= 82; ++i) set(i);
  for (int i = 50; i <= 78; ++i) set(i);
  // Slot 42 otherwise starts true. This has to follow the loops, which would write the start value
  // back.
  if (Flag(Global(var_ALL_MENUS_UNLOCKED))) f.Self(var_counter)[42] = CValue(false);
  // Clears all the marks first, so that exactly the slots in kCrossRun end up marked.
  for (int i = 0; i < kCounters; ++i) f.Self(var_counter_meta)[i] = CValue(false);
  for (int i : kCrossRun) f.Self(var_counter_meta)[i] = CValue(true);
}

// The discard pile and the deck are two separate objects built from the same struct.
void Decks(const CScriptFrame& f) {
  Set(f, var_memories, 0);
  Set(f, var_memories_max, 5);
  const CValue deck = Global(call_struct_introspection_deck);
  const CValue pile = New(f, deck);
  Set(f, var_introspection_discard_pile, pile);
  // Without an object there is nothing to mark or set up, and the deck below is still created.
  if (pile.Obj() != nullptr) {
    // The mark is set before the setup method is called, so the method can already see that it
    // works on a discard pile.
    f.Of(pile, var_is_discard_pile) = CValue(true);
    f.CallMethod(f.Of(pile, var_discard_pile_setup));
  }
  Set(f, var_introspection_deck, New(f, deck));
  Set(f, var_banter_deck, f.Call(fn_ds_list_create));
  Set(f, var_car_wears, 0);
}

void GamepadCursor(const CScriptFrame& f) {
  Set(f, var_gp_status_mode, false);
  Set(f, var_gp_status_x, 0);
  Set(f, var_gp_status_icon_x, 49);
  Set(f, var_gp_status_icon_y, 231);
  Set(f, var_gp_status_icon_col_ol, 2831663);
  // Falls back to white when the global text colour is not a number.
  Set(f, var_gp_status_icon_col, Num(Global(var_TEXT_COL), 16777215));
  Set(f, var_marker_sprite, Sprite(f, "spr_stats_marker"));
  Set(f, var_marker_active, false);
  Set(f, var_marker_x1, 0);
  Set(f, var_marker_x2, 0);
  Set(f, var_marker_y1, 0);
  Set(f, var_marker_y2, 0);
  Set(f, var_marker_grid_wh, 16);
}

}  // namespace stats_controller

// The order is binding where groups depend on each other: the depth comes before the window's
// buttons, and within each helper sizes come before positions.
QXL_EVENT(obj_stats_controller, Create, 0) {
  using namespace stats_controller;
  Game_SetDepth(f, -90);
  Set(f, var_character_created, false);
  f.Self(var_rw_portrait)[0] = Sprite(f, "spr_stats_portrait_0");
  f.Self(var_rw_portrait)[1] = Sprite(f, "spr_stats_portrait_1");
  Set(f, var_road_level, 1);
  Set(f, var_road_level_inc, 0.34);
  Set(f, var_rough_road_perc, 0.75);
  Set(f, var_country_road_perc, 0.85);
  Set(f, var_rw_portrait_current, 0);
  Calendar(f);
  Clock(f);
  Resources(f);
  // The run starts with one trait, number 0. The upgrade count below starts at 0, so its entry 0
  // is only a filler.
  Set(f, var_traits, 1);
  f.Self(var_trait)[0] = CValue(0);
  Set(f, var_upgrades, 0);
  f.Self(var_upgrade)[0] = CValue(0);
  Car(f);
  Ailments(f);
  StatsWindow(f);
  Set(f, var_road_events_cleared, 0);
  Game_CallByName(f, call_scr_road_log_reset);
  Set(f, var_hungry_chance, 50);
  Counters(f);
  Decks(f);
  GamepadCursor(f);
}

// Room start. The shuffle is left out when the game room is entered with PAUSE_FROM_GAME set, so
// coming back from a pause keeps the deck's order. An undefined flag counts as not set.
QXL_EVENT(obj_stats_controller, Other, 4) {
  if (Room_CurrentIndex() == stats_kit::kGameRoom && !stats_kit::Flag(Global(var_PAUSE_FROM_GAME))) {
    Game_CallByName(f, call_scr_banter_deck_shuffle);
  }
}

// Overwrites only marked slots that have a stored value and leaves the other counters of the run
// alone. It must run after creation, which builds counter and counter_meta.
QXL_SCRIPT(scr_stats_copy_from_meta) {
  const CValue meta = stats_kit::Obj(f, "obj_meta_save_controller");
  QXL_WITH(w, f, stats_kit::Obj(f, "obj_stats_controller")) {
    // Read answers undefined when the meta controller has no instance, so its variable is not
    // touched in that case.
    const CValue stored = stats_kit::Read(f, "obj_meta_save_controller", var_meta_counter);
    for (int i = 0; i < stats_controller::kCounters; ++i) {
      // A stored array shorter than 83 is accepted: slots beyond its end keep the run's value.
      if (!stats_kit::Flag(w.Self(var_counter_meta)[i].Get()) || i >= stored.Length()) continue;
      const CValue value = stored[i];
      // Equality with -1 only between numbers: any other kind is a stored value.
      if (stats_kit::IsNumber(value) && value.Real() == -1) continue;
      w.Self(var_counter)[i] = value;
    }
  }
  (void)meta;
}

// The car's effect on the record comes from the slots at creation and the car scripts.
QXL_SCRIPT(scr_stats_set_for_car) {}

STATS_BIND_SCRIPT(scr_stats_copy_from_meta)
STATS_BIND_SCRIPT(scr_stats_set_for_car)
