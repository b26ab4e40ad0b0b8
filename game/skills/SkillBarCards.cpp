// The cards in the skill bar object's Step: the card under the pointer or
// the gamepad cursor, its tooltip and cost highlights, playing or aiming it,
// manage mode's moves, the hover timers and spring-back, and the aiming
// line of targeting mode with its cancel.
// Invariants: the mouse plays only a card that was pressed (held); a money
// cost never lights a display; outside manage mode the gamepad cursor never
// rests on an empty slot it could skip; ids outside the skill table are
// never hovered.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillBarStep.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillPanelNames.h"

namespace skill_bar_cards {

// The mode is stored as text and compared by exact spelling. This file tests for "manage",
// "selecting" and "targeting", so a renamed mode has to change in those tests too.
bool Is(const CScriptFrame& f, const char* mode) { return Skill_TextOf(f.Self(sk_mode).Get()) == mode; }
bool Pressed(const CScriptFrame& f, const char* verb) {
  return Game_CallByName(f, skcall_input_check_pressed, {verb}).Bool();
}
CValue List(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_skill_list"); }
CValue Journal(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_journal"); }
bool JournalDriving(const CScriptFrame& f) { return SkillBar_Field(f, "obj_journal", "driving", sk_driving).Bool(); }
// The write is guarded, so a scene without the input controller can still hover cards.
void Pointer(const CScriptFrame& f) {
  if (SkillBar_Has(f, "obj_input_controller"))
    f.Of(Game_ObjectIndex(f, "obj_input_controller"), sk_mouse_ii) = CValue(1);
}
// The left edge of slot s of a bar's row.
double SlotX(const CScriptFrame& f, int32_t bar, int32_t s) {
  // The row is centred on skill_bar_x, counting a gap after the last card as well. With x 240,
  // spacing 6, size 32 and 5 slots, the step is 38, the left edge 240 - 95 = 145, and slot 2
  // starts at 221. SwiftTutorial repeats this formula, so the two have to change together.
  const double step = f.Self(sk_skill_spacing).Real() + f.Self(sk_skill_wh).Real();
  return f.Self(sk_skill_bar_x).Real() - step * f.Self(sk_skill_slots)[bar].Real() / 2 + step * s;
}
// Stores the middle of the slot; CardsManage takes half a card off again to get the held card's
// top left corner.
void HoverCentre(const CScriptFrame& f, int32_t bar, int32_t s) {
  const double wh = f.Self(sk_skill_wh).Real();
  f.Self(sk_hovered_skill_center_x) = CValue(SlotX(f, bar, s) + wh / 2);
  f.Self(sk_hovered_skill_center_y) = CValue(f.Self(sk_skill_bar_y).Real() + wh / 2);
}
// An id outside the skill table counts as empty here, not just -1.
bool Empty(const CScriptFrame& f, int32_t bar, int32_t s) {
  return !SkillBar_ValidSkill(f, f.Self(sk_skill)[bar][s].Get());
}

// The gamepad cursor moved by one: empty slots are skipped outside manage
// mode; past the end it returns to where it was.
int32_t Move(const CScriptFrame& f, int32_t bar, int32_t from, int32_t start, int32_t step) {
  // With cards in slots 0, 1 and 3 of 5, a step right from 1 skips 2 and lands on 3. A step right
  // from 3 finds 4 empty, runs past the end and gives back start.
  const int32_t slots = f.Self(sk_skill_slots)[bar].Int();
  int32_t g = from + step;
  // Clamping comes before the search, so a press at either end tests the end slot instead of
  // reading outside the row.
  if (step < 0 && g <= 0) g = 0;
  if (step > 0 && g >= slots) g = slots - 1;
  // Manage mode may stop on an empty slot, so callers have to test Empty before they use the card
  // there.
  if (Is(f, "manage")) return g;
  while (Empty(f, bar, g)) {
    g += step;
    if (g < 0 || g >= slots) return start;
  }
  return g;
}

// Moves the card in slot g of row 0, the player's bar, into the journal's holding fields. The
// caller must have checked that the slot is filled and that nothing is held yet.
void PickUp(const CScriptFrame& f, int32_t g) {
  const CValue journal = Journal(f);
  f.Self(sk_gp_mode) = CValue("skills");
  f.Call(qxl_Script_scr_skill_sound_remove);
  f.Of(journal, sk_gp_holding_skill) = CValue(true);
  f.Of(journal, sk_gp_holding_skill_slot) = CValue(g);
  // While this is set, GamepadCursor refuses another pick-up, even if the holding flag has been
  // dropped.
  f.Of(journal, sk_gp_just_picked_up_skill) = CValue(true);
  f.Of(journal, sk_holding_skill) = CValue(g);
  // The id has to be copied before the slot is set to -1 at the end, or the card would be lost.
  f.Of(journal, sk_holding_skill_id) = f.Self(sk_skill)[0][g].Get();
  // The offset from the card's corner to the press, forced to zero or below: a press at 30 on a
  // card whose left edge is 25 gives -5. Both values come from the last mouse press, not from the
  // gamepad.
  f.Self(sk_hovered_skill_offset_x) =
      CValue(-std::fabs(f.Self(sk_skill_holding_start_mx).Real() - f.Self(sk_skill_holding_x).Real()));
  f.Self(sk_hovered_skill_offset_y) =
      CValue(-std::fabs(f.Self(sk_skill_holding_start_my).Real() - f.Self(sk_skill_holding_y).Real()));
  f.Of(journal, sk_holding_sill_offset_x) = f.Self(sk_hovered_skill_offset_x).Get();
  f.Of(journal, sk_holding_sill_offset_y) = f.Self(sk_hovered_skill_offset_y).Get();
  f.Of(journal, sk_holding_skill_from_eq) = CValue(true);
  f.Self(sk_skill)[0][g] = CValue(-1);
}

// Moves the cursor, handles the gamepad's manage actions, then publishes the slot as the hovered
// card for CardPlay. The order matters: a pick-up empties the slot first, so the hover below
// already sees it as empty.
void GamepadCursor(const CScriptFrame& f, int32_t bar) {
  const int32_t p = f.Self(sk_gp_skill_hovered).Int();
  int32_t g = p;
  // Both calls get p as the place to return to, so when left and right arrive together a failed
  // search still ends on the slot the frame began with.
  if (Pressed(f, "left")) g = Move(f, bar, g, p, -1);
  if (Pressed(f, "right")) g = Move(f, bar, g, p, 1);
  f.Self(sk_gp_skill_hovered) = CValue(g);
  // The slot just left gets a kick: 4 and 10 are well above the resting amplitudes of 0.5 to 1.5
  // set at creation.
  if (g != p) {
    f.Self(sk_skill_wob_amp_x)[p] = CValue(4);
    f.Self(sk_skill_wob_amp_y)[p] = CValue(10);
  }
  // The new mode takes effect at the next hover pass, where the cursor goes back to slot 0; the
  // rest of this call still runs.
  if (Pressed(f, "down") && Game_InstanceExists(f, "obj_road_event")) f.Self(sk_gp_mode) = CValue("items");
  if (Is(f, "manage") && !JournalDriving(f)) {
    const CValue journal = Journal(f);
    if (Pressed(f, "special") && SkillBar_Field(f, "obj_journal", "active", sk_active).Bool() && !Empty(f, bar, g)) {
      f.Call(qxl_Script_scr_skill_focus, {f.Self(sk_skill)[bar][g].Get(), 0, 0, CValue()});
    }
    // Read once before the presses are handled, so both tests below see the same state.
    const bool holding = SkillBar_Field(f, "obj_journal", "gp_holding_skill", sk_gp_holding_skill).Bool();
    // Leaving for the book needs an empty hand. This comes after the "items" switch above and
    // overrides it when both conditions hold.
    if (!holding && Pressed(f, "down")) {
      f.Self(sk_gp_mode) = CValue("in_book");
      f.Of(journal, sk_gp_in_tab) = CValue(true);
    }
    // The test looks at row 0 rather than at bar, because PickUp reads and clears row 0.
    if (!Empty(f, 0, g) && !holding && Pressed(f, "action") &&
        !SkillBar_Field(f, "obj_journal", "gp_just_picked_up_skill", sk_gp_just_picked_up_skill).Bool()) {
      PickUp(f, g);
    }
  }
  HoverCentre(f, bar, g);
  // An empty slot publishes -1 as the skill while hovered_slot still gets g, so readers have to
  // check the skill before trusting the slot to hold a card.
  f.Self(sk_hovered_skill) = Empty(f, bar, g) ? CValue(-1) : f.Self(sk_skill)[bar][g].Get();
  f.Self(sk_hovered_slot) = CValue(g);
}

// Tests the pointer against the slots of the current bar. Only a hit writes hovered_skill; with no
// hit, that field keeps the value it had on entry.
void MouseHover(const CScriptFrame& f, int32_t bar, const SkillStepInput& in) {
  const int32_t slots = f.Self(sk_skill_slots)[bar].Int();
  const double wh = f.Self(sk_skill_wh).Real(), y0 = f.Self(sk_skill_bar_y).Real();
  for (int32_t s = 0; s < slots; ++s) {
    const double x0 = SlotX(f, bar, s);
    // Both edges count as inside. The gap between cards keeps neighbouring slots from matching
    // together.
    const bool inside = in.mx >= x0 && in.mx <= x0 + wh && in.my >= y0 && in.my <= y0 + wh;
    if (inside && !Empty(f, bar, s)) {
      Pointer(f);
      f.Self(sk_hovered_cat) = CValue(bar);
      f.Self(sk_hovered_slot) = CValue(s);
      f.Self(sk_skill_hovered)[bar][s] = CValue(true);
      f.Self(sk_hovered_skill) = f.Self(sk_skill)[bar][s].Get();
      HoverCentre(f, bar, s);
    } else {
      // Empty slots are cleared as well, so a flag does not outlive the card it was set for.
      f.Self(sk_skill_hovered)[bar][s] = CValue(false);
    }
  }
}

// A cost's amount after the modifiers, never below 0.
double Cost(const CScriptFrame& f, const CValue& h, int32_t u, const CValue& r) {
  // The id and u index the table directly, so both must be in range. Base 3 with an adjustment of
  // -1 gives 2, which the multiplier script then turns into the final amount.
  const CValue list = List(f);
  CValue amount = f.Of(list, sk_skill_cost_amount)[h.Int()][u].Get();
  amount = amount + CValue(Skill_Number(Game_CallByName(f, skcall_scr_skill_stat_adjust_cost, {h, r}), 0));
  // This script receives the adjusted sum, so the addition has to come first. The fallback is that
  // same sum, leaving the cost as it was.
  amount = CValue(
      Skill_Number(Game_CallByName(f, skcall_scr_skill_stat_adjust_cost_multipliers, {amount, h, r}), amount.Real()));
  return std::max(0.0, amount.Real());
}

// Old highlights are cleared before the new ones are set, so a cost of the previous card does not
// stay lit when the next card lacks it.
void Highlights(const CScriptFrame& f, const CValue& h) {
  const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
  const bool hasStats = SkillBar_Has(f, "obj_stats_controller");
  if (hasStats) {
    f.Of(stats, sk_energy_cost_hl) = CValue(0);
    f.Of(stats, sk_car_health_cost_hl) = CValue(0);
  }
  Game_CallByName(f, skcall_scr_gas_meter_hl_off);
  const CValue list = List(f);
  const int32_t costs = f.Of(list, sk_skill_costs)[h.Int()].Int();
  for (int32_t u = 0; u < costs; ++u) {
    const CValue r = f.Of(list, sk_skill_cost)[h.Int()][u].Get();
    const double amount = Cost(f, h, u, r);
    const std::string word = Skill_TextOf(r);
    // Amounts are assigned, not added up: if a card listed energy twice, the later entry would
    // show.
    if (word == "energy" && hasStats) {
      f.Of(stats, sk_energy_cost_hl) = CValue(amount);
    } else if ((word == "durability" || word == "car_health" || word == "carhealth") && hasStats) {
      // Three spellings of the resource share one display.
      f.Of(stats, sk_car_health_cost_hl) = CValue(amount);
    } else if (word == "gas") {
      Game_CallByName(f, skcall_scr_gas_meter_hl_on, {CValue(amount)});
    }
  }
}

}  // namespace skill_bar_cards

// Gives code outside this file the same figure that the highlights show; skill and u must be
// valid, as for Cost.
double SkillBar_CostAfterModifiers(const CScriptFrame& f, const CValue& skill, int32_t u, const CValue& resource) {
  return skill_bar_cards::Cost(f, skill, u, resource);
}

// Checks the outer array, the row and both indexes, so a card value that was not created yet gives
// the fallback instead of a bad read. CardTimers depends on this.
CValue SkillBar_CardField(const CScriptFrame& f, const CVariableBinding& field, int32_t i, int32_t j,
                          const CValue& fallback) {
  const CValue all = f.Self(field).Get();
  if (all.Kind() != VALUE_ARRAY || i < 0 || i >= all.Length()) return fallback;
  const CValue row = all[i];
  if (row.Kind() != VALUE_ARRAY || j < 0 || j >= row.Length()) return fallback;
  return row[j];
}

// An id outside the column gives an empty CValue. A fraction is cut off, so 2.7 reads entry 2;
// whole-number checks belong to SkillBar_ValidSkill.
CValue SkillBar_Column(const CScriptFrame& f, const CVariableBinding& column, const CValue& id) {
  const CValue all = f.Of(Game_ObjectIndex(f, "obj_skill_list"), column).Get();
  const double i = Skill_Number(id, -1);
  if (all.Kind() != VALUE_ARRAY || i < 0 || i >= all.Length()) return CValue();
  return all[int32_t(i)];
}

// Valid ids are whole numbers from 0 to the count less one: with 40 skills, 39 passes while 40, -1
// and 2.5 fail. A count that falls back to 0 rejects them all.
bool SkillBar_ValidSkill(const CScriptFrame& f, const CValue& id) {
  const double v = Skill_Number(id, -1);
  if (v < 0 || v != std::floor(v)) return false;
  const CValue count = SkillBar_Field(f, "obj_skill_list", "skills", sk_skills);
  return v < Skill_Number(count, 0);
}

void SkillBar_CardHover(const CScriptFrame& f, const SkillStepInput& in) {
  using namespace skill_bar_cards;
  // In a road event cards react only in "selecting" mode; outside one the mode does not matter. A
  // waiting tutorial blocks both cases.
  const bool playable = (!Game_InstanceExists(f, "obj_road_event") || Is(f, "selecting")) &&
                        !Game_CallByName(f, skcall_scr_waiting_for_tutorial).Bool();
  const int32_t bar = f.Self(sk_skill_bar_current).Int();
  // A bar of -1 means that none is chosen, and it must not reach the array reads below.
  if (bar == -1 || !in.mayAct || !playable) return;
  f.Self(sk_i) = CValue(bar);
  const std::string gpMode = Skill_TextOf(f.Self(sk_gp_mode).Get());
  if (in.gamepad && gpMode == "skills") {
    GamepadCursor(f, bar);
  } else if (in.gamepad) {
    // When the gamepad is busy elsewhere the cursor is rewound, so it starts from the first slot
    // on its return.
    f.Self(sk_gp_skill_hovered) = CValue(0);
  } else {
    MouseHover(f, bar, in);
  }
}

// Works on the card that the hover pass published, so it has to run after it. Without a card it
// clears the highlights instead.
void SkillBar_CardPlay(const CScriptFrame& f, const SkillStepInput& in) {
  using namespace skill_bar_cards;
  const CValue h = f.Self(sk_hovered_skill).Get();
  const CValue event = f.Self(sk_current_event).Get();
  if (h.Real() != -1) {
    const CValue list = List(f);
    // Remembers the pressed slot; the release test below needs it.
    if (Game_CallByName(f, skcall_scr_input_lclick_pressed).Bool()) {
      f.Self(sk_skill_holding) = f.Self(sk_hovered_slot).Get();
      f.Self(sk_skill_holding_actual) = h;
      f.Self(sk_skill_holding_start_mx) = CValue(in.mx);
      f.Self(sk_skill_holding_start_my) = CValue(in.my);
    }
    // The mouse shows the tooltip on hover, while the gamepad also needs "special".
    if (!in.gamepad || Game_CallByName(f, skcall_input_check, {"special"}).Bool()) {
      const CValue text = SkillBar_Column(f, sk_skill_text, h);
      Game_CallByName(
          f, skcall_scr_tooltip_show,
          {CValue(in.mx), CValue(in.my), SkillBar_Column(f, sk_skill_name, h),
           Skill_TextOf(text) == "none" ? CValue("") : text, "skill_info", h, true, f.Self(sk_hovered_slot).Get()});
    }
    Highlights(f, h);
    const int32_t bar = f.Self(sk_skill_bar_current).Int();
    bool play = false;
    if (in.gamepad) {
      play = Pressed(f, "accept") && f.Self(sk_skill_usable)[bar][f.Self(sk_gp_skill_hovered).Int()].Bool();
    } else {
      const int32_t held = f.Self(sk_skill_holding).Int();
      play = Game_CallByName(f, skcall_scr_input_lclick_released).Bool() && held != -1 && Is(f, "selecting") &&
             f.Self(sk_skill_usable)[bar][held].Bool();
    }
    if (play) {
      f.Call(qxl_Script_scr_skill_sound_select);
      const int32_t held = f.Self(sk_skill_holding).Int();
      // A gamepad play can get here with nothing held, and -1 must not be used as an index.
      if (held != -1) {
        f.Self(sk_skill_wob_amp_x)[held] = CValue(4);
        f.Self(sk_skill_wob_amp_y)[held] = CValue(10);
      }
      Game_CallByName(f, skcall_scr_gas_meter_hl_off);
      // A "basic" card goes on to choose a target; other types are played at once, with a sound.
      if (Skill_TextOf(SkillBar_Column(f, sk_skill_type, h)) == "basic") {
        f.Call(qxl_Script_scr_set_target_skill, {"skill", h, CValue()});
      } else {
        const CValue sound = Game_CallByName(f, skcall_scr_get_random_asset_from_tag, {"sfx_re_card_select"});
        Game_CallByName(f, skcall_scr_sfx_play, {sound});
        f.Call(qxl_Script_scr_skill_ui_play_skill_instant, {h});
      }
    }
  } else {
    Game_CallByName(f, skcall_scr_gas_meter_hl_off);
    const bool hasStats = SkillBar_Has(f, "obj_stats_controller");
    const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
    if (hasStats) f.Of(stats, sk_car_health_cost_hl) = CValue(0);
    // The event may be an object reference or a numeric id. The value -4 stands for no instance,
    // and the existence check also covers an event that is already gone.
    if (event.Obj() != nullptr || Skill_Number(event, -4) >= 0) {
      if (f.Call(fn_instance_exists, {event}).Bool()) f.Of(event, sk_threat_highlighted) = CValue(0);
    }
    if (hasStats) f.Of(stats, sk_energy_cost_hl) = CValue(0);
  }
  // Runs with or without a hovered card, after a press has filled the holding fields.
  f.Call(qxl_Script_scr_skill_ui_holding_skill);
}

// Uses the global pointer position, as it gets no step input. Unlike in CardPlay, a text of "none"
// means no tooltip at all, not even the name.
void SkillBar_CardTooltipOutside(const CScriptFrame& f) {
  const CValue h = f.Self(sk_hovered_skill).Get();
  if (h.Real() == -1) return;
  const CValue list = skill_bar_cards::List(f);
  const CValue text = SkillBar_Column(f, sk_skill_text, h);
  if (Skill_TextOf(text) == "none") return;
  Game_CallByName(f, skcall_scr_tooltip_show,
                  {Global(var_MX).Get(), Global(var_MY).Get(), SkillBar_Column(f, sk_skill_name, h), text, "huh"});
}

// Depends on the hover pass for the card and its centre, and leaves its own press fields for
// PickUp's offsets.
void SkillBar_CardsManage(const CScriptFrame& f, const SkillStepInput& in) {
  using namespace skill_bar_cards;
  if (!Is(f, "manage") || JournalDriving(f)) return;
  const CValue h = f.Self(sk_hovered_skill).Get();
  if (h.Real() != -1 && Game_CallByName(f, skcall_scr_input_lclick_pressed).Bool()) {
    const double wh = f.Self(sk_skill_wh).Real();
    f.Self(sk_skill_holding) = f.Self(sk_hovered_slot).Get();
    f.Self(sk_skill_holding_actual) = h;
    f.Self(sk_skill_holding_start_mx) = CValue(in.mx);
    f.Self(sk_skill_holding_start_my) = CValue(in.my);
    // Turns the centre back into the corner: with the manage bar at x 120, slot 0 has its centre
    // at 41, and 41 - 16 = 25.
    f.Self(sk_skill_holding_x) = CValue(f.Self(sk_hovered_skill_center_x).Real() - wh / 2);
    f.Self(sk_skill_holding_y) = CValue(f.Self(sk_hovered_skill_center_y).Real() - wh / 2);
    f.Call(qxl_Script_scr_skill_sound_select);
  }
  f.Call(qxl_Script_scr_skill_ui_holding_skill);
}

void SkillBar_CardTimers(const CScriptFrame& f) {
  // Hover timers run on every bar, while the spring-back further down covers just the current one.
  const int32_t bars = f.Self(sk_skill_bars).Int();
  const double max = f.Self(sk_skill_hover_t_max).Real();
  for (int32_t b = 0; b < bars; ++b) {
    const int32_t n = f.Self(sk_skills)[b].Int();
    for (int32_t j = 0; j < n; ++j) {
      if (f.Self(sk_skill)[b][j].Real() == -1) continue;
      const double t = Skill_Number(SkillBar_CardField(f, sk_skill_hover_t, b, j, CValue(0)), 0);
      const bool hovered = SkillBar_CardField(f, sk_skill_hovered, b, j, CValue(false)).Bool();
      // The timer climbs by one per call up to the maximum and falls by one down to 0, so with a
      // maximum of 10 a full fade takes ten calls either way.
      f.Self(sk_skill_hover_t)[b][j] = CValue(hovered ? std::min(t + 1, max) : std::max(t - 1, 0.0));
    }
  }
  const int32_t bar = f.Self(sk_skill_bar_current).Int();
  if (bar == -1) return;
  const int32_t slots = f.Self(sk_skill_slots)[bar].Int();
  const double time = f.Self(sk_skill_move_tween_back_time).Real();
  for (int32_t k = 0; k < slots; ++k) {
    if (!f.Self(sk_skill_move_tween)[k].Bool()) continue;
    // Counted up before use, so the first position is for time 1 and the last for the full time.
    f.Self(sk_skill_move_t)[k] += CValue(1);
    const double t = f.Self(sk_skill_move_t)[k].Real();
    const double sx = f.Self(sk_skill_move_x_t_start)[k].Real(), sy = f.Self(sk_skill_move_y_t_start)[k].Real();
    // The change is minus the start, which brings the offset to 0: a card let go at 12 moves by
    // -12 over the tween time.
    f.Self(sk_skill_move_x)[k] = f.Call(qxl_Script_scr_tween_ease_in_out_back, {CValue(t), CValue(sx), -sx, time});
    f.Self(sk_skill_move_y)[k] = f.Call(qxl_Script_scr_tween_ease_in_out_back, {CValue(t), CValue(sy), -sy, time});
    if (t >= time) {
      f.Self(sk_skill_move_t)[k] = CValue(0);
      f.Self(sk_skill_move_tween)[k] = CValue(false);
    }
  }
}

void SkillBar_Targeting(const CScriptFrame& f, const SkillStepInput& in) {
  using namespace skill_bar_cards;
  if (!Is(f, "targeting")) return;
  if (in.gamepad) f.Self(sk_target_snapped) = CValue(true);
  // The goal follows the mouse until it is snapped; afterwards the stored goal is kept. A gamepad
  // forces the snap above, so the mouse cannot pull its line.
  if (!f.Self(sk_target_snapped).Bool()) {
    f.Self(sk_tl_goal_x) = CValue(in.mx);
    f.Self(sk_tl_goal_y) = CValue(in.my);
  }
  const CValue sx = f.Self(sk_tl_start_x).Get(), sy = f.Self(sk_tl_start_y).Get();
  const CValue gx = f.Self(sk_tl_goal_x).Get(), gy = f.Self(sk_tl_goal_y).Get();
  const CValue d = f.Call(fn_point_distance, {sx, sy, gx, gy});
  const CValue a = f.Call(fn_point_direction, {sx, sy, gx, gy});
  const double spc = f.Self(sk_tl_part_spc).Real();
  // A line of 100 with spacing 6 gets round(16.67) = 17 points. Zero spacing gives no points
  // instead of a division by zero.
  const CValue n = spc != 0 ? f.Call(skfn_round, {CValue(d.Real() / spc)}) : CValue(0);
  f.Self(sk_tl_number) = n;
  for (int32_t k = 0; k < n.Int(); ++k) {
    // Points run from the goal back towards the start. The x is eased while the y moves evenly,
    // which bends the line. From (240,135) to (240,35), y goes 35, 41 and so on to 131, so the
    // start itself gets no point.
    f.Self(sk_tl_x)[k] = f.Call(qxl_Script_scr_tween_in_out_sin, {CValue(k), gx, sx - gx, n});
    f.Self(sk_tl_y)[k] = gy - f.Call(skfn_lengthdir_y, {CValue(spc * k), a});
  }
  bool cancel = Game_CallByName(f, skcall_scr_input_rclick_pressed).Bool() || (in.gamepad && Pressed(f, "cancel"));
  // In drag targeting, letting go with no threat snapped (-1) cancels. A snapped threat, or no
  // road event, leaves the mode alone here.
  if (!cancel && f.Self(sk_drag_targeting).Bool() && Game_CallByName(f, skcall_scr_input_lclick_released).Bool() &&
      Game_InstanceExists(f, "obj_road_event")) {
    cancel = f.Of(Game_ObjectIndex(f, "obj_road_event"), sk_threat_snapped).Real() == -1;
  }
  if (cancel) {
    f.Self(sk_drag_targeting) = CValue(false);
    f.Self(sk_mode) = CValue("selecting");
  }
}
