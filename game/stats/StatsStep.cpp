// The run record's frame: ailment icons growing in, whether the clock runs
// (the tick itself is the clock's script), the low-resource warnings, the
// stats window's tabs and seat panel, the gamepad cursor over the ailment
// row, the money roll, ailment tooltips, black-outs and the bottom HUD
// slides; and the traits the smoking and loner counters earn.
// Invariant: a black-out starts only when none runs, no load is in progress
// and no road event or ending is on; objects that are missing count as
// inactive and never as "road".
#include <string>

#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"

namespace stats_step {

using namespace stats_kit;

// Runs the stats controller's work for each step and hands out the smoking and loner traits. The
// main Step handler calls the helpers in a fixed order, and they pass results to each other
// through the controller's own fields, not through return values: the clock fields, the window
// mode, the ailment slots and the bottom panel's offset. Other objects are looked up by name and
// tested for existence or liveness before use in most places, since a road, a glovebox or a menu
// may be absent. Animations share one pattern: a step counter goes up by one, a tween script turns
// it into a value, and a flag is cleared when the counter reaches its time.
constexpr int kSpace = 32, kShift = 16;

CValue Self(const CScriptFrame& f, const CVariableBinding& name) { return f.Self(name); }

bool Active(const CScriptFrame& f, const char* object) { return Flag(Read(f, object, var_active)); }

bool OnRoad(const CScriptFrame& f) { return IsText(Read(f, "obj_road_controller", var_mode), "road"); }

// True for as long as the key is held, not just on the press, so whatever Time adds for a held key
// is added again on each step.
bool Key(const CScriptFrame& f, int key) { return f.Call(fn_keyboard_check, {CValue(key)}).Bool(); }

bool ByNameFlag(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Flag(Game_CallByName(f, name, args));
}

// A saved index outside the table is neither drawn nor tipped; it is reported once per slot.
void GrowIn(const CScriptFrame& f) {
  // The tween calls take the elapsed steps, a start, a change and a duration. Scale therefore goes
  // from 4 by -3 down to 1 while alpha goes from 0 to 1, so an icon shrinks into place as it
  // appears.
  const int count = Self(f, var_ailments).Int();
  for (int i = 0; i < count; ++i) {
    if (!Flag(f.Self(var_ailment_tween_in)[i].Get())) continue;
    f.Self(var_ailment_tween_t)[i] += CValue(1);
    const CValue t = f.Self(var_ailment_tween_t)[i].Get(), time = Self(f, var_ailment_tween_in_time);
    f.Self(var_ailment_scale)[i] = f.Call(qxl_Script_scr_tween_in_lin, {t, CValue(4), CValue(-3), time});
    f.Self(var_ailment_alpha)[i] = f.Call(qxl_Script_scr_tween_in_lin, {t, CValue(0), CValue(1), time});
    if (t >= time) {
      // Clearing the flag freezes scale and alpha at their final values, and the zeroed counter
      // lets the same slot play its entrance again later.
      f.Self(var_ailment_tween_in)[i] = CValue(false);
      f.Self(var_ailment_tween_t)[i] = CValue(0);
    }
  }
}

// Answers only whether something holds the clock; Time may still overrule it. The first list
// blocks by mere existence, while the later objects may exist all the time and block only while
// shown or active.
bool ClockBlocked(const CScriptFrame& f) {
  const char* present[] = {"obj_road_event",     "obj_gui_sprite_scrolling",
                           "obj_black_out",      "obj_road_event_post",
                           "obj_hh_menu",        "obj_options",
                           "obj_ending",         "obj_banter",
                           "obj_hh_stop_buttons"};
  for (const char* object : present) {
    if (Exists(f, object)) return true;
  }
  // In a trailer build an introspection does not stop the clock; in other builds it does.
  if (!Flag(Global(var_TRAILER_BUILD)) && Exists(f, "obj_introspection")) return true;
  if (Flag(Read(f, "obj_map", var_show))) return true;
  for (const char* object : {"obj_music_menu", "obj_inventory", "obj_calendar", "obj_journal"}) {
    if (Active(f, object)) return true;
  }
  return Flag(Global(var_RACING)) || !OnRoad(f);
}

// Decides first whether the clock flows and how many steps a tick lasts, then advances time_t. The
// order matters: the blocked test comes first and each later case can switch the flow back on, so
// passing time or waiting at the junkyard works even though those places are off the road. Where
// two cases apply, the later one's time_tick wins.
void Time(const CScriptFrame& f) {
  if (Room_CurrentIndex() != kGameRoom) return;
  f.Self(var_time_flow) = CValue(true);
  f.Self(var_time_tick) = Self(f, var_time_tick_normal);
  if (ClockBlocked(f)) f.Self(var_time_flow) = CValue(false);
  if (Exists(f, "obj_time_pass") && IsText(Read(f, "obj_time_pass", var_mode), "pass_time")) {
    f.Self(var_time_tick) = Self(f, var_time_tick_pass_time);
    f.Self(var_time_flow) = CValue(true);
  }
  if (Exists(f, "obj_junkyard") && Active(f, "obj_junkyard")) {
    const CValue guy = Read(f, "obj_junkyard", var_guy);
    // The liveness test must come before the read of pass_time, because guy may hold an instance
    // that no longer exists.
    if (Live(f, guy) && Flag(f.Of(guy, var_pass_time))) {
      f.Self(var_time_tick) = Self(f, var_time_tick_junkyard);
      f.Self(var_time_flow) = CValue(true);
    }
  }
  // Forces a tick in this very step: time_t restarts at 0 and time_tick is 1, so the increment
  // below gives 1 >= 1 and the clock's script is called.
  if (Flag(Self(f, var_time_tick_once))) {
    f.Self(var_time_flow) = CValue(true);
    f.Self(var_time_t) = CValue(0);
    f.Self(var_time_tick) = CValue(1);
  }
  if (Key(f, kSpace)) f.Self(var_time_flow) = CValue(true);
  // A stopped clock leaves time_t and the dusk and dawn values as they were, so a partly elapsed
  // tick carries on from the same point.
  if (!Flag(Self(f, var_time_flow))) return;
  f.Self(var_time_t) += CValue(1);
  // With debug commands on, holding Space moves the clock 1 + 3 = 4 per step, and holding Shift as
  // well makes it 4 + 17 = 21.
  if (Flag(Global(var_DEBUG_COMMANDS)) && Key(f, kSpace)) {
    f.Self(var_time_t) += CValue(3);
    if (Key(f, kShift)) f.Self(var_time_t) += CValue(17);
  }
  f.Self(var_dusk_dawn_transition) = CValue(false);
  f.Self(var_dusk) = CValue(false);
  f.Self(var_dawn) = CValue(false);
  // The fraction of the current hour that has passed, including the part of the tick already
  // elapsed, so the light changes smoothly between ticks. With minute 30, half a tick gone and an
  // increment of 10 it is (30 + 0.5 * 10) / 60, about 0.58.
  const CValue p =
      (Self(f, var_time_minute) + Self(f, var_time_t) / Self(f, var_time_tick) * Self(f, var_time_minute_inc)) / 60.0;
  // Through the dusk hour the intensities climb with p towards 1; through the dawn hour they fall
  // from 1 as 1 - p. Outside both hours night is simply 1 or 0, as scr_is_night says.
  if (Self(f, var_time_hour) == Self(f, var_dusk_hour)) {
    f.Self(var_dusk) = CValue(true);
    f.Self(var_dusk_intensity) = p;
    f.Self(var_night_intensity) = p;
    f.Self(var_dusk_dawn_transition) = CValue(true);
  } else if (Self(f, var_time_hour) == Self(f, var_dawn_hour)) {
    f.Self(var_dawn) = CValue(true);
    f.Self(var_dusk_intensity) = CValue(1) - p;
    f.Self(var_night_intensity) = CValue(1) - p;
  } else {
    f.Self(var_dusk_intensity) = CValue(0);
    f.Self(var_night_intensity) = Flag(Game_CallByName(f, call_scr_is_night)) ? CValue(1) : CValue(0);
  }
  // The tick itself, with the minute, hour and day carries and their hooks, is the clock's.
  if (Self(f, var_time_t) >= Self(f, var_time_tick)) Game_CallByName(f, call_scr_time_tick);
}

void Warnings(const CScriptFrame& f) {
  // The threshold is a share of the tank, not an amount: with gas_max 100 and a threshold of 0.2
  // the warning is on at 20 or less. The animation counter moves only while the warning is on and
  // wraps to 0 at gas_warning_iis.
  if (Self(f, var_gas) <= Self(f, var_gas_max) * Self(f, var_gas_warning_threshold)) {
    f.Self(var_gas_warning) = CValue(true);
    f.Self(var_gas_warning_ii) += Self(f, var_gas_warning_is);
    if (Self(f, var_gas_warning_ii) >= Self(f, var_gas_warning_iis)) f.Self(var_gas_warning_ii) = CValue(0);
  } else {
    f.Self(var_gas_warning) = CValue(false);
  }
  f.Self(var_durability_warning) = CValue(Self(f, var_car_health) <= 4);
  // A two-state blink: each time the counter reaches stat_warning_alpha_time, the warning alpha
  // and the cost alpha trade places. One of them is 0 while the other shows, so the two markings
  // never overlap after a swap.
  f.Self(var_stat_warning_alpha_t) += CValue(1);
  if (Self(f, var_stat_warning_alpha_t) >= Self(f, var_stat_warning_alpha_time)) {
    if (Self(f, var_stat_warning_alpha) == 0) {
      f.Self(var_stat_cost_alpha) = CValue(0);
      f.Self(var_stat_warning_alpha) = Self(f, var_stat_warning_alpha_max);
    } else {
      f.Self(var_stat_warning_alpha) = CValue(0);
      f.Self(var_stat_cost_alpha) = CValue(1);
    }
    f.Self(var_stat_warning_alpha_t) = CValue(0);
  }
}

// Writes nothing when the button instance is gone, so callers need not check for it first.
void SetButton(const CScriptFrame& f, const CValue& button, const CVariableBinding& name, bool value) {
  if (Live(f, button)) f.Of(button, name) = CValue(value);
}
bool Clicked(const CScriptFrame& f, const CValue& button) { return Live(f, button) && Flag(f.Of(button, var_clicked)); }

// Hiding the tabs also drops a pending click; otherwise a click left over from a closed window
// would switch tabs when it opens again.
void Tabs(const CScriptFrame& f, bool active) {
  const int tabs = Self(f, var_sm_tabs).Int();
  for (int i = 0; i < tabs; ++i) {
    const CValue button = f.Self(var_sm_tab_button)[i].Get();
    if (!active) SetButton(f, button, var_clicked, false);
    SetButton(f, button, var_active, active);
  }
}

// A seat takes part in a swap when it is free of blocks, or blocked by the dog.
bool Swappable(const CScriptFrame& f, const CValue& social, int slot) {
  return !Flag(f.Of(social, var_slot_blocked)[slot].Get()) ||
         IsText(f.Of(social, var_slot_block_id)[slot].Get(), "dog");
}

// A two-state panel driven by sm_hh_mode. In "normal" it handles hover, selection, drag and swap,
// and the kick button; a kick request moves it to "prompt", where it polls the prompt's choice on
// each step and ignores the seats until there is an answer.
void SeatPanel(const CScriptFrame& f, const CValue& mx, const CValue& my) {
  const CValue social = Obj(f, "obj_social_ui");
  const CValue kick = Self(f, var_hh_kick_button);
  if (IsText(Self(f, var_sm_hh_mode), "normal")) {
    // Cleared on each step before the search, so -1 after the loop means that the pointer is over
    // no seat.
    f.Self(var_hh_slot_hovered) = CValue(-1);
    const int slots = Exists(f, "obj_social_ui") ? CValue(f.Of(social, var_slots)).Int() : 0;
    for (int i = 0; i < slots; ++i) {
      const CValue sx = f.Of(social, var_car_slot_x)[i].Get(), sy = f.Of(social, var_car_slot_y)[i].Get();
      // A 48 by 48 box around the seat's centre, closed on the low side and open on the high side.
      // Seats centred at 100 and 148 thus share no point: x = 124 belongs to the second alone.
      if (!(sx - 24 <= mx && mx < sx + 24 && sy - 24 <= my && my < sy + 24)) continue;
      f.Self(var_hh_slot_hovered) = CValue(i);
      if (ByNameFlag(f, call_scr_input_lclick_pressed)) f.Self(var_hh_slot_selected) = CValue(i);
      // A drag starts by holding the button on the selected seat until the timer reaches
      // hh_slot_drag_hold, which keeps a short click a plain selection. Blocked seats cannot be
      // picked up unless the dog is what blocks them.
      if (ByNameFlag(f, call_scr_input_lclick) && Swappable(f, social, i) && Self(f, var_hh_slot_dragged) == -1 &&
          Self(f, var_hh_slot_selected) == i) {
        f.Self(var_hh_slot_drag_t) += CValue(1);
        if (Self(f, var_hh_slot_drag_t) >= Self(f, var_hh_slot_drag_hold)) f.Self(var_hh_slot_dragged) = CValue(i);
      } else {
        f.Self(var_hh_slot_drag_t) = CValue(0);
      }
    }
    // Letting go over no seat, over the seat the drag came from or over a blocked one swaps
    // nothing but still ends the drag. After a swap the selection moves to the target seat.
    if (ByNameFlag(f, call_scr_input_lclick_released) && Self(f, var_hh_slot_dragged) != -1) {
      const int hovered = Self(f, var_hh_slot_hovered).Int();
      if (hovered != -1 && CValue(hovered) != Self(f, var_hh_slot_dragged) && Swappable(f, social, hovered)) {
        Game_CallByName(f, call_scr_hh_swap_slots, {Self(f, var_hh_slot_dragged), CValue(hovered)});
        f.Self(var_hh_slot_selected) = CValue(hovered);
      }
      f.Self(var_hh_slot_dragged) = CValue(-1);
      f.Self(var_hh_slot_drag_t) = CValue(0);
    }
    const int selected = Self(f, var_hh_slot_selected).Int();
    // The tests run left to right, so slot_hh is not indexed with -1 or without the social object.
    // An entry of -1 is an empty seat and leaves the kick button inactive.
    const bool seated =
        selected != -1 && Exists(f, "obj_social_ui") && f.Of(social, var_slot_hh)[selected].Get() != CValue(-1);
    SetButton(f, kick, var_active, seated);
    if (Clicked(f, kick)) {
      f.Self(var_sm_hh_mode) = CValue("prompt");
      f.Self(var_sm_hh_prompt_mode) = CValue("kick");
      const CValue text = CValue("Do you really wanna kick out ") + f.Of(social, var_slot_name)[selected].Get() +
                          CValue(" from your car?");
      f.Self(var_prompt) = Game_CallByName(f, call_scr_create_prompt, {CValue("Warning"), text, SelfId(f)});
      // The click has to be consumed here; left set, it would open a second prompt as soon as the
      // panel returns to "normal".
      SetButton(f, kick, var_clicked, false);
    }
  } else if (IsText(Self(f, var_sm_hh_mode), "prompt")) {
    const CValue prompt = Self(f, var_prompt);
    // A prompt that vanished unanswered would hold the panel for ever.
    const bool gone = !Live(f, prompt);
    // A vanished prompt yields an empty value that matches neither answer, so nobody is kicked and
    // the gone flag alone brings the panel back.
    const CValue choice = gone ? CValue() : CValue(f.Of(prompt, var_choice));
    if (IsText(choice, "yes")) {
      if (IsText(Self(f, var_sm_hh_prompt_mode), "kick")) {
        Game_CallByName(f, call_scr_hh_kick, {Self(f, var_hh_slot_selected)});
      }
    }
    if (IsText(choice, "yes") || IsText(choice, "no") || gone) {
      f.Self(var_sm_hh_prompt_mode) = CValue("none");
      f.Self(var_sm_hh_mode) = CValue("normal");
    }
  }
}

// Handles tab clicks first, then the panel of the chosen tab, then a press outside the window. The
// closing test therefore already sees the tab picked in this step.
void StatsWindowInput(const CScriptFrame& f, const CValue& mx, const CValue& my) {
  const CValue kick = Self(f, var_hh_kick_button);
  const CValue skills = Obj(f, "obj_skill_ui");
  const bool skillUi = Exists(f, "obj_skill_ui");
  if (Flag(Self(f, var_stat_menu_show))) {
    const int tabs = Self(f, var_sm_tabs).Int();
    for (int i = 0; i < tabs; ++i) {
      const CValue button = f.Self(var_sm_tab_button)[i].Get();
      if (!Clicked(f, button)) continue;
      SetButton(f, button, var_clicked, false);
      f.Self(var_stat_menu_mode) = f.Self(var_sm_tab)[i].Get();
      // Any tab click first switches the skill screen off, and the next test switches it on again
      // for the skills tab alone, so leaving that tab needs no case of its own.
      if (skillUi) f.Of(skills, var_active) = CValue(false);
      if (skillUi && IsText(Self(f, var_stat_menu_mode), "skills")) {
        f.Of(skills, var_active) = CValue(true);
        f.Of(skills, var_mode) = CValue("manage");
      }
    }
    if (IsText(Self(f, var_stat_menu_mode), "hh")) {
      SeatPanel(f, mx, my);
    } else {
      SetButton(f, kick, var_active, false);
      SetButton(f, kick, var_clicked, false);
    }
  } else {
    Tabs(f, false);
    SetButton(f, kick, var_active, false);
  }
  if (Flag(Self(f, var_stat_menu_show)) && ByNameFlag(f, call_scr_input_lclick_pressed)) {
    const CValue x = Self(f, var_sm_x), y = Self(f, var_sm_y);
    // The edges count as inside, so a press exactly on the border keeps the window open.
    const bool inside = x <= mx && mx <= x + Self(f, var_sm_w) && y <= my && my <= y + Self(f, var_sm_h);
    if (!inside) {
      if (skillUi && IsText(Self(f, var_stat_menu_mode), "skills")) f.Of(skills, var_active) = CValue(false);
      f.Self(var_stat_menu_show) = CValue(false);
      // Hides the tab buttons in the same step as the window; while the window is closed the
      // branch above repeats this and also keeps the kick button inactive.
      Tabs(f, false);
    }
  }
}

// Accepts only whole numbers from 0 to 21, so 3.5, -1 and 22 all fail. Callers must ask this
// before using the value as a table index.
bool AilmentKnown(const CScriptFrame& f, int slot) {
  const CValue k = f.Self(var_ailment)[slot].Get();
  if (IsNumber(k) && k.Real() >= 0 && k.Real() <= 21 && k.Real() == double(k.Int())) return true;
  const CValue reported = f.Self(var_ailment_reported);
  // The length test guards the read of a slot not yet recorded. Since the bad value itself is
  // remembered, the same one is not reported on each step, but a different bad value in that slot
  // is.
  if (slot >= reported.Length() || reported[slot] != k) {
    f.Self(var_ailment_reported)[slot] = k;
    f.Call(fn_show_debug_message, {CValue("obj_stats_controller: ailment slot ") + f.Call(fn_string, {CValue(slot)}) +
                                   CValue(" holds no ailment kind: ") + f.Call(fn_string, {k})});
  }
  return false;
}

// Needs a slot that AilmentKnown has accepted, because its kind directly indexes the name and
// description tables.
void Tooltip(const CScriptFrame& f, const CValue& x, const CValue& y, int slot) {
  const CValue list = Obj(f, "obj_ailment_list");
  const int k = f.Self(var_ailment)[slot].Get().Int();
  Game_CallByName(f, call_scr_tooltip_show,
                  {x, y, f.Of(list, var_ailment_name)[k].Get(), f.Of(list, var_ailment_desc)[k].Get()});
}

// How far the road panel stands from its lowered position, added to a row's y. With top_y 200 and
// top_y_down 230 it is -30, which lifts the row by 30; without a road controller it is 0.
CValue PanelRise(const CScriptFrame& f) {
  if (!Exists(f, "obj_road_controller")) return CValue(0);
  const CValue road = Obj(f, "obj_road_controller");
  return CValue(f.Of(road, var_tl_top_y)) - CValue(f.Of(road, var_tl_top_y_down));
}

void GamepadCursor(const CScriptFrame& f) {
  // The marker starts each step hidden, so every early return below leaves it hidden without
  // further work.
  f.Self(var_marker_active) = CValue(false);
  if (!Flag(Game_CallByName(f, var_input_player_using_gamepad))) return;
  if (Room_CurrentIndex() != kGameRoom) return;
  if (Exists(f, "obj_hh_stop_buttons") || Exists(f, "obj_character_creation")) return;
  if (ByNameFlag(f, var_input_check_pressed, {CValue("select")})) {
    f.Self(var_gp_status_mode) = CValue(!Flag(Self(f, var_gp_status_mode)));
    f.Self(var_gp_status_x) = CValue(0);
    // Turning the status row on takes the gamepad away from the glovebox and closes an open lid,
    // so both do not respond to the same stick. The car menu is closed whichever way the toggle
    // went.
    if (Flag(Self(f, var_gp_status_mode)) && Exists(f, "obj_glovebox_lid")) {
      const CValue lid = Obj(f, "obj_glovebox_lid");
      f.Of(lid, var_gp_gb_mode) = CValue(false);
      if (IsText(f.Of(lid, var_mode), "opened")) Game_CallByName(f, call_scr_gb_close);
    }
    Game_CallByName(f, call_scr_close_car_menu);
  }
  if (!Flag(Self(f, var_gp_status_mode))) return;
  if (ByNameFlag(f, var_input_check_pressed, {CValue("cancel")})) f.Self(var_gp_status_mode) = CValue(false);
  if (ByNameFlag(f, var_input_check_pressed, {CValue("left")}) ||
      ByNameFlag(f, call_input_check_repeat, {CValue("left")})) {
    f.Self(var_gp_status_x) -= CValue(1);
  }
  if (ByNameFlag(f, var_input_check_pressed, {CValue("right")}) ||
      ByNameFlag(f, call_input_check_repeat, {CValue("right")})) {
    f.Self(var_gp_status_x) += CValue(1);
  }
  // Keeps the cursor on one of six columns, 0 to 5, however few ailments there are; an empty
  // column still gets the marker.
  f.Self(var_gp_status_x) = f.Call(fn_clamp, {Self(f, var_gp_status_x), CValue(0), CValue(5)});
  const CValue wh = Self(f, var_ailments_wh), grid = Self(f, var_marker_grid_wh);
  // Centre of the chosen icon: with a start of 20, icons 16 wide, spacing 4 and column 2 it is 20
  // + 2 * 20 = 60. The marker's corners lie half a grid cell inside the icon, so a grid of 8 gives
  // 56 and 64.
  const CValue c = Self(f, var_ailments_x_start) + Self(f, var_gp_status_x) * (wh + Self(f, var_ailments_spacing));
  const CValue r = Self(f, var_bottom_ui_y_extra) + Self(f, var_ailments_y) + PanelRise(f);
  f.Self(var_marker_active) = CValue(true);
  f.Self(var_marker_x1) = c - wh * 0.5 + grid * 0.5;
  f.Self(var_marker_x2) = c + wh * 0.5 - grid * 0.5;
  f.Self(var_marker_y1) = r - wh * 0.5 + grid * 0.5;
  f.Self(var_marker_y2) = r + wh * 0.5 - grid * 0.5;
  const int slot = Self(f, var_gp_status_x).Int();
  // An empty slot (-1) is turned away before AilmentKnown, which would otherwise report it as a
  // bad kind.
  if (CValue(slot) < Self(f, var_ailments) && f.Self(var_ailment)[slot].Get() != CValue(-1) && AilmentKnown(f, slot)) {
    Tooltip(f, CValue(0), CValue(0), slot);
  }
}

// Rolls the displayed amount from start to goal. The tween wants a change, not an end value: from
// 100 to 40 it gets -60. The money script runs after each new money_draw is stored.
void MoneyRoll(const CScriptFrame& f) {
  if (!Flag(Self(f, var_money_tweening))) return;
  f.Self(var_money_tween_t) += CValue(1);
  const CValue start = Self(f, var_money_tween_start);
  f.Self(var_money_draw) =
      f.Call(qxl_Script_scr_tween_in_out_sin,
             {Self(f, var_money_tween_t), start, Self(f, var_money_tween_goal) - start, Self(f, var_money_tween_time)});
  Game_CallByName(f, call_scr_rc_calc_money);
  if (Self(f, var_money_tween_t) >= Self(f, var_money_tween_time)) {
    f.Self(var_money_tweening) = CValue(false);
    f.Self(var_money_tween_t) = CValue(0);
  }
}

void BlackOut(const CScriptFrame& f) {
  if (Exists(f, "obj_black_out") || Flag(Global(var_IS_LOADING)) || Exists(f, "obj_road_event") ||
      Exists(f, "obj_ending")) {
    return;
  }
  auto check = [&](const char* stat) { return f.Call(qxl_Script_scr_stat_check, {CValue(stat)}); };
  auto sound = [&](const char* name) { Game_CallByName(f, call_scr_sfx_play, {Game_ObjectIndex(f, name)}); };
  // One chain, so several empty stats still give one black-out and at most one sound, with gas
  // ahead of durability and durability ahead of energy. Running out of energy counts only on the
  // road and plays no sound here.
  if (check("gas") <= 0) {
    sound("snd_stats_out_of_gas");
    Game_CallByName(f, call_scr_black_out);
  } else if (check("durability") <= 0) {
    sound(OnRoad(f) ? "snd_stats_breakdown_road" : "snd_stats_breakdown");
    Game_CallByName(f, call_scr_black_out);
  } else if (check("energy") <= 0 && OnRoad(f)) {
    Game_CallByName(f, call_scr_black_out);
  }
}

void HoverTooltips(const CScriptFrame& f, const CValue& mx, const CValue& my) {
  if (Exists(f, "obj_event")) return;
  const int count = Self(f, var_ailments).Int();
  const CValue wh = Self(f, var_ailments_wh);
  for (int i = 0; i < count; ++i) {
    const CValue c = Self(f, var_ailments_x_start) + CValue(i) * (wh + Self(f, var_ailments_spacing));
    const CValue r = Self(f, var_ailments_y) + PanelRise(f);
    // AilmentKnown comes last, so a bad kind is reported only once the pointer is actually over
    // its icon.
    if (c - wh * 0.5 <= mx && mx <= c + wh * 0.5 && r - wh * 0.5 <= my && my <= r + wh * 0.5 && AilmentKnown(f, i)) {
      Tooltip(f, mx, my, i);
    }
  }
}

// The three slides share one counter, which is not reset here or in Slides. Whatever raises a
// slide flag must also start the counter at 0, or the slide ends on its first step.
void Slide(const CScriptFrame& f, const CValue& from, const CValue& change, const CValue& time) {
  f.Self(var_bottom_ui_tween_t) += CValue(1);
  f.Self(var_bottom_ui_y_extra) =
      f.Call(qxl_Script_scr_tween_in_out_sin, {Self(f, var_bottom_ui_tween_t), from, change, time});
}

// Rising beats sinking, and the fast rise cancels both others, so opposite slides do not fight
// over bottom_ui_y_extra. With bottom_ui_y_down at 40, a rise starts at 40 with a change of -40
// and a descent starts at 0 with a change of 40.
void Slides(const CScriptFrame& f) {
  const CValue down = Self(f, var_bottom_ui_y_down);
  if (Flag(Self(f, var_bottom_ui_tween_up))) {
    f.Self(var_bottom_ui_tween_down) = CValue(false);
    Slide(f, down, CValue(0) - down, Self(f, var_bottom_ui_tween_time));
    if (Self(f, var_bottom_ui_tween_t) >= Self(f, var_bottom_ui_tween_time))
      f.Self(var_bottom_ui_tween_up) = CValue(false);
  }
  if (Flag(Self(f, var_bottom_ui_tween_up_fast))) {
    f.Self(var_bottom_ui_tween_down) = CValue(false);
    f.Self(var_bottom_ui_tween_up) = CValue(false);
    Slide(f, down, CValue(0) - down, Self(f, var_bottom_ui_tween_time_fast));
    if (Self(f, var_bottom_ui_tween_t) >= Self(f, var_bottom_ui_tween_time_fast)) {
      f.Self(var_bottom_ui_tween_up_fast) = CValue(false);
    }
  }
  if (Flag(Self(f, var_bottom_ui_tween_down))) {
    Slide(f, CValue(0), down, Self(f, var_bottom_ui_tween_time));
    if (Self(f, var_bottom_ui_tween_t) >= Self(f, var_bottom_ui_tween_time)) {
      f.Self(var_bottom_ui_tween_down) = CValue(false);
    }
  }
}

}  // namespace stats_step

// In GameMaker's event numbering, Step 1 is Begin Step. The cost is zeroed before the normal Step
// events, so whoever wants it shown must set it again on each step.
QXL_EVENT(obj_stats_controller, Step, 1) { f.Self(var_car_health_cost_hl) = CValue(0); }

// BlackOut follows Time, so a stat changed by this step's tick is judged at once. Slides comes
// last, so the gamepad marker is placed with the panel offset of the step before.
QXL_EVENT(obj_stats_controller, Step, 0) {
  using namespace stats_step;
  const CValue mx = Global(var_MX), my = Global(var_MY);
  GrowIn(f);
  Time(f);
  Warnings(f);
  StatsWindowInput(f, mx, my);
  GamepadCursor(f);
  MoneyRoll(f);
  BlackOut(f);
  HoverTooltips(f, mx, my);
  Slides(f);
}

// Compares counter 3 with the limits in counters 4 (smoker) and 5 (heavy_smoker), and counter 6
// with the limit in 7 (loner). The smoking traits come one stage per call: with 60 against limits
// of 20 and 50, this call gives smoker and a later one can upgrade it.
QXL_SCRIPT(scr_stats_controller_update_stats) {
  using namespace stats_kit;
  auto got = [&](const char* trait) { return Flag(Game_CallByName(f, call_scr_got_trait, {CValue(trait)})); };
  QXL_WITH(w, f, Obj(f, "obj_stats_controller")) {
    const CValue smoked = w.Self(var_counter)[3].Get();
    if (got("smoker")) {
      if (!got("heavy_smoker") && AtLeast(smoked, w.Self(var_counter)[5].Get())) {
        const CValue slot = Game_CallByName(f, call_scr_trait_get_current_slot, {CValue("smoker")});
        // The slot lookup may find nothing, so the result is checked before it serves as an index.
        // The write replaces smoker in its own slot and takes up no second one.
        if (IsNumber(slot) && slot.Real() >= 0) {
          w.Self(var_trait)[slot.Int()] = Game_CallByName(f, call_scr_trait_get_id, {CValue("heavy_smoker")});
        }
        const CValue text = Game_CallByName(f, call_scr_trait_get_name, {CValue("heavy_smoker")}) + CValue(": ") +
                            Game_CallByName(f, call_scr_trait_get_desc, {CValue("heavy_smoker")});
        Game_CallByName(f, call_scr_create_prompt_empty, {CValue("New trait!"), text, CValue(-1)});
      }
    } else if (!got("heavy_smoker") && AtLeast(smoked, w.Self(var_counter)[4].Get())) {
      // The heavy_smoker test in this branch keeps smoker from being handed back after the upgrade
      // has overwritten it.
      Game_CallByName(f, call_scr_trait_gain, {CValue("smoker")});
    }
    if (!got("loner") && AtLeast(w.Self(var_counter)[6].Get(), w.Self(var_counter)[7].Get())) {
      Game_CallByName(f, call_scr_trait_gain, {CValue("loner")});
    }
  }
}

STATS_BIND_SCRIPT(scr_stats_controller_update_stats)
