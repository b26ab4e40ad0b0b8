// The creation screen's step: the opening sequence, the four pages with
// their tabs, arrows and next button, the summary and the finish that hands
// the answers to the run and removes the screen.
// Invariants: main_mode only moves forward (intro_text, wait_for_save,
// intro, cc); cc_mode_current stays within the pages and never reaches the
// summary while the car in use is locked; the finish runs once and never
// fails for want of a home shop or of an offered entry.
#include <string>

#include "game/character_creation/CcKit.h"
#include "game/character_creation/CcScreen.h"

namespace cc_step {

using namespace cc_kit;

double Self(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }

// Opens the prompt and gives it a depth one below the screen's, for example 9 against 10, because
// lower depths draw in front.
void LockedNotice(const CScriptFrame& f) {
  const CValue box =
      Call(f, ccc_scr_create_prompt_empty, {CValue("RESTRICTED CAR"), CValue("This car is not unlocked")});
  const double depth = Num(Game_BuiltinVariable(f, "depth"), 0);
  // The call may give no instance back, in which case there is nothing to move.
  if (f.Call(ccfn_instance_exists, {box}).Bool()) {
    CWith w(f, box);
    while (w.Next()) {
      const int32_t id = BuiltinVariable_Find("depth");
      const CValue self = w.SelfValue(), value(depth - 1);
      if (id >= 0) BuiltinVariable_SetOnValue(&self.v, id, ARRAY_INDEX_NONE, &value.v);
    }
  }
}

// Goes by the global car id, not by the car shown in front of the carousel. An id outside
// car_available counts as unlocked, and an unset global is read as car 0.
bool CarLocked(const CScriptFrame& f) {
  const int32_t car = int32_t(Num(Global(ccv_CURRENT_CAR).Get(), 0));
  const CValue available = f.Self(ccv_car_available).Get();
  return car >= 0 && car < available.Length() && !Flag(available[car]);
}

// Sets the buttons from the page at the start of the step, before Tabs and PageChanges can alter
// it, so a page change shows here one step later. With 4 pages, page 0 has no left arrow, and page
// 3 has neither right arrow nor next button.
void Buttons(const CScriptFrame& f) {
  const int32_t page = f.Self(ccv_cc_mode_current).Int(), pages = f.Self(ccv_cc_modes).Int();
  const CValue left = f.Self(ccv_arrow_left_button).Get(), right = f.Self(ccv_arrow_right_button).Get();
  const CValue next = f.Self(ccv_next_button).Get();
  f.Of(left, ccv_active) = CValue(page > 0);
  const CVariableBinding& bx = page == 0   ? ccv_next_button_first_x
                               : page == 1 ? ccv_next_button_second_x
                                           : ccv_next_button_other_x;
  const CVariableBinding& by = page == 0   ? ccv_next_button_first_y
                               : page == 1 ? ccv_next_button_second_y
                                           : ccv_next_button_other_y;
  f.Of(next, ccv_x) = f.Self(bx).Get();
  f.Of(next, ccv_y) = f.Self(by).Get();
  const bool more = page < pages - 1;
  f.Of(right, ccv_active) = CValue(more);
  f.Of(next, ccv_active) = CValue(more);
}

// Tabs do not move with the page, so no slide is added. Each box is centred on its label and as
// wide as the spacing, so neighbours touch and the half-open test gives a shared edge to the right
// one. With left 100 and spacing 80, tab 1 covers 140 <= x < 220.
void Tabs(const CScriptFrame& f, const CcStep& s) {
  const int32_t pages = f.Self(ccv_cc_modes).Int();
  const double left = Self(f, ccv_top_option_left_x), spacing = Self(f, ccv_top_option_spacing);
  const double y = Self(f, ccv_top_option_y), h = Self(f, ccv_top_option_h);
  int32_t hovered = -1;
  for (int32_t i = 0; i < pages; ++i) {
    const double cx = left + spacing * i;
    if (In(s.mx, s.my, cx - spacing * 0.5, y - h * 0.5, cx + spacing * 0.5, y + h * 0.5)) hovered = i;
  }
  f.Self(ccv_top_option_hovered) = CValue(hovered);
  if (hovered == -1) return;
  Pointer(f);
  if (!s.click) return;
  // Pages up to 2 stay open with a locked car, so the player can still go back and pick another
  // one.
  if (hovered > 2 && CarLocked(f)) {
    LockedNotice(f);
  } else {
    f.Self(ccv_cc_mode_current) = CValue(hovered);
    SfxTag(f, "sfx_cc_cat_select");
  }
  SfxNamed(f, "sfx_ui_click", CValue(false));
}

// Only reads the flag. PageChanges must clear it, or the page would move again on every step.
bool TakeClick(const CScriptFrame& f, const CVariableBinding& button) {
  return Flag(f.Of(f.Self(button).Get(), ccv_clicked).Get());
}

// The two directions are handled one after the other, so left and right in the same step cancel
// out, except on page 0, where left is clamped first and right then leads to page 1.
void PageChanges(const CScriptFrame& f, const CcStep& s) {
  const int32_t pages = f.Self(ccv_cc_modes).Int();
  if (Key(f, 37) || (s.gp && Pressed(f, "lb")) || TakeClick(f, ccv_arrow_left_button)) {
    f.Of(f.Self(ccv_arrow_left_button).Get(), ccv_clicked) = CValue(false);
    int32_t page = f.Self(ccv_cc_mode_current).Int() - 1;
    if (page < 0) page = 0;
    f.Self(ccv_cc_mode_current) = CValue(page);
    SfxTag(f, "sfx_cc_cat_select");
  }
  if (Key(f, 39) || (s.gp && Pressed(f, "rb")) || TakeClick(f, ccv_arrow_right_button) ||
      TakeClick(f, ccv_next_button)) {
    // Both flags are cleared whichever input fired. The condition stops at its first true term, so
    // a flag it never looked at would otherwise turn another page in the next step.
    f.Of(f.Self(ccv_arrow_right_button).Get(), ccv_clicked) = CValue(false);
    f.Of(f.Self(ccv_next_button).Get(), ccv_clicked) = CValue(false);
    int32_t page = f.Self(ccv_cc_mode_current).Int() + 1;
    if (page >= pages) page = pages - 1;
    // The clamp comes first, so on the last page of 4 the target is 3 again and this test still
    // applies: a locked car sends the player back to page 2 even from the summary.
    if (page > 2 && CarLocked(f)) {
      f.Self(ccv_cc_mode_current) = CValue(2);
      LockedNotice(f);
    } else {
      f.Self(ccv_cc_mode_current) = CValue(page);
      SfxTag(f, "sfx_cc_cat_select");
    }
  }
}

// Entry k of an offered list mapped through its table field, or "" past the list.
CValue Entry(const CScriptFrame& f, const CVariableBinding& ids, const CVariableBinding& selected,
             const CVariableBinding& field) {
  // Two lookups: the selection is a position in the offered list, and the list holds table rows.
  // With the list 4, 7, 9 and selection 1, the text comes from row 7. Either index out of range
  // gives empty text.
  const CValue list = f.Self(ids).Get();
  const int32_t k = int32_t(Num(f.Self(selected).Get()));
  if (k < 0 || k >= list.Length()) return CValue("");
  const int32_t row = list[k].Int();
  const CValue values = Field(f, "obj_cc_list", field);
  return row >= 0 && row < values.Length() ? values[row] : CValue("");
}

// The first half of Entry's lookup: the table row behind the selection, or -1 when nothing is
// offered or selected. Finish branches on that -1.
int32_t Chosen(const CScriptFrame& f, const CVariableBinding& ids, const CVariableBinding& selected) {
  const CValue list = f.Self(ids).Get();
  const int32_t k = int32_t(Num(f.Self(selected).Get()));
  return k >= 0 && k < list.Length() ? list[k].Int() : -1;
}

void Log(const CScriptFrame& f, const std::string& line) { f.Call(ccfn_show_debug_message, {CValue(line.c_str())}); }

// Hands over the answers in a fixed order and destroys the screen last, because everything before
// that still reads its fields. A missing shop, loadout or trait is logged and the rest goes on.
void Finish(const CScriptFrame& f) {
  SfxNamed(f, "sfx_cc_start_run");
  const CValue stats = Obj(f, "obj_stats_controller");
  const CValue road = Obj(f, "obj_road_controller");
  // The flag keeps the bottom panel and road tweens from starting over when they were already
  // started.
  if (!Flag(f.Self(ccv_tweened_bottom).Get())) {
    f.Of(stats, ccv_bottom_ui_tween_up) = CValue(true);
    f.Of(stats, ccv_bottom_ui_tween_t) = CValue(0);
    Call(f, ccc_scr_road_y_tween_time, {f.Self(ccv_road_y_car_goal).Get(), CValue(90)});
    f.Self(ccv_tweened_bottom) = CValue(true);
  }
  // An entry that holds no number counts as 3. The answer becomes a percentage: 3 gives 60 and 4
  // gives 80.
  const double number = Num(f.Self(ccv_sp_number)[f.Self(ccv_sp_number_selected).Int()].Get(), 3);
  f.Of(stats, ccv_phone_success_chance) = CValue(number / 5 * 100);

  // The loadout goes to the last home shop; a run without one still starts.
  CValue home = CValue(-4);
  const CValue shop = Obj(f, "obj_shop");
  const int32_t shops = f.Call(ccfn_instance_number, {shop}).Int();
  for (int32_t i = 0; i < shops; ++i) {
    const CValue s = f.Call(ccfn_instance_find, {shop, CValue(i)});
    if (Is(f.Of(s, ccv_shop_type).Get(), "home")) home = s;
  }
  const int32_t loadout = Chosen(f, ccv_loadout_id, ccv_sp_loadout_selected);
  // home still holds its starting -4 when no shop had the type "home". This is tested first, so a
  // missing shop is reported even when no loadout is offered either.
  if (home == CValue(-4)) {
    Log(f, "character creation: no home shop, the starting loadout is not laid");
  } else if (loadout < 0) {
    Log(f, "character creation: no loadout offered, the home shop keeps its stock");
  } else {
    Call(f, ccc_scr_shop_set_items, {home, CValue(loadout)});
  }

  // From the occupation's table row to its trait: the table keeps a small array per row with the
  // trait at position 0. No row, or a trait name the game does not know, leaves t at -1.
  const int32_t occ = Chosen(f, ccv_occ_id, ccv_sp_occ_selected);
  double t = -1;
  if (occ >= 0) {
    const CValue traits = Field(f, "obj_cc_list", ccv_occ_trait);
    if (occ < traits.Length()) t = Num(traits[occ][0], -1);
  }
  // Without a trait the name stays empty and matches none of the comparisons below, so no memory
  // or bonus is given.
  const std::string dev = t >= 0 ? Text(Call(f, ccc_scr_trait_get_dev_name, {CValue(t)})) : std::string();
  // Trait name on the left, memory key on the right; the two often differ, so "car_savvy" adds
  // "car_enthusiast". The trait names are distinct, so at most one memory is added.
  static const std::pair<const char*, const char*> kMemories[] = {
      {"student", "student"}, {"carefree", "unemployed"}, {"car_savvy", "car_enthusiast"}, {"rehabilitated", "rehab"},
      {"veteran", "veteran"}, {"racer", "racer"},         {"downer", "mourning"},          {"worker", "intern"}};
  for (const auto& m : kMemories) {
    if (dev != m.first) continue;
    Call(f, ccc_scr_memory_add, {CValue(m.second)});
    if (dev == "rehabilitated") {
      const CValue dest = f.Of(Obj(f, "obj_map"), ccv_special_dest)[2].Get();
      Call(f, ccc_scr_map_dest_hide, {dest, CValue(false)});
    }
  }
  // Slot 0 is the same for every run and the chosen trait takes slot 1. The count is written to
  // match: 2 with a chosen trait, 1 without.
  f.Of(stats, ccv_trait)[0] = Call(f, ccc_scr_trait_get_id, {CValue("wanderlust")});
  if (t >= 0) {
    f.Of(stats, ccv_trait)[1] = CValue(t);
    f.Of(stats, ccv_traits) = CValue(2);
  } else {
    Log(f, "character creation: the chosen occupation has no known trait, the run starts with one");
    f.Of(stats, ccv_traits) = CValue(1);
  }
  if (dev == "student") Call(f, ccc_scr_gain_skill_point, {CValue(1)});
  // Without the unlock the road level is left as it was.
  if (UnlockGot(f, "harder")) f.Of(road, ccv_road_level) = CValue(2);
  if (dev == "worker") Call(f, ccc_scr_stat_change, {CValue("money"), CValue(100)});
  // Without an argument this destroys the screen itself. It has to stay the last statement, and
  // the callers must not touch self afterwards.
  f.Call(ccfn_instance_destroy);
}

// The answers are filled in anew on each step, so a change made on another page shows as soon as
// the player returns. The order is name, number, occupation, loadout, car.
void SummaryPage(const CScriptFrame& f, const CcStep& s) {
  f.Self(ccv_summary_done_hover) = CValue(false);
  const int32_t sel = f.Self(ccv_sp_number_selected).Int();
  f.Self(ccv_summary_text_b)[0] = f.Self(ccv_name).Get();
  // The number is turned into text before the suffix is joined on: 3 gives "3/5".
  f.Self(ccv_summary_text_b)[1] = f.Call(ccfn_string, {f.Self(ccv_sp_number)[sel].Get()}) + CValue("/5");
  f.Self(ccv_summary_text_b)[2] = Entry(f, ccv_occ_id, ccv_sp_occ_selected, ccv_occ_title);
  f.Self(ccv_summary_text_b)[3] = Entry(f, ccv_loadout_id, ccv_sp_loadout_selected, ccv_loadout_title);
  f.Self(ccv_summary_text_b)[4] = f.Self(ccv_car_name)[f.Self(ccv_car_selected).Int()].Get();
  const double x = s.slide + Self(f, ccv_summary_done_x), y = Self(f, ccv_summary_done_y);
  const double w = Self(f, ccv_summary_done_w), h = Self(f, ccv_summary_done_h);
  const bool hover = In(s.mx, s.my, x, y, x + w, y + h);
  f.Self(ccv_summary_done_hover) = CValue(hover);
  if (s.gp) {
    f.Self(ccv_marker_active) = CValue(true);
    f.Self(ccv_gp_marker_x1) = CValue(x + 4);
    f.Self(ccv_gp_marker_y1) = CValue(y + 4);
    f.Self(ccv_gp_marker_x2) = CValue(x + w - 4);
    f.Self(ccv_gp_marker_y2) = CValue(y + h - 4);
  }
  // Last in the method, because Finish removes the screen whose fields the lines above use.
  if ((hover && s.click) || (s.gp && Pressed(f, "accept"))) Finish(f);
}

// Returns false once the finish has destroyed the screen.
bool Pages(const CScriptFrame& f, CcStep& s) {
  // Tabs and PageChanges may both alter the current page, so it is read only after them; the slide
  // and the page input then belong to the new page in the same step.
  Buttons(f);
  Tabs(f, s);
  PageChanges(f, s);
  const int32_t page = f.Self(ccv_cc_mode_current).Int();
  const double goal = Num(f.Self(ccv_cc_part_x)[page].Get());
  double x = Self(f, ccv_cc_current_x);
  // Covers a tenth of the remaining way per step, so the page slows down as it arrives. From 0 to
  // 1000 the first step moves 100 and leaves a slide of 900, the second moves 90 and leaves 810.
  x += Round(f, (goal - x) * 0.1);
  f.Self(ccv_cc_current_x) = CValue(x);
  // Must be set before the page inputs below, which shift their hit boxes by it.
  s.slide = goal - x;
  // The input is picked by the page's name in cc_mode, whereas the car drawing below and the lock
  // tests go by page number. Reordering the pages means changing those numbers too.
  const std::string kind = Text(f.Self(ccv_cc_mode)[page].Get());
  if (kind == "portrait") CcPortrait_Input(f, s);
  if (kind == "survey") CcSurvey_Input(f, s);
  if (page >= 2) f.Of(Obj(f, "obj_road_controller"), ccv_player_car_draw) = CValue(true);
  if (kind == "car") CcCar_Input(f, s);
  if (kind == "summary") {
    SummaryPage(f, s);
    // SummaryPage may have run Finish, and the instance itself is the only sign of that.
    if (!f.Call(ccfn_instance_exists, {f.SelfValue()}).Bool()) return false;
  }
  return true;
}

// The two circle animations play once and hold. With 10 frames and a speed of 0.5 the counter
// rises while it is below 9 and stops at 9, until a new choice sets it back to 0.
void Animate(const CScriptFrame& f) {
  const double ii = Self(f, ccv_sp_number_selection_ii);
  if (ii < Self(f, ccv_sp_number_selection_iis) - 1) {
    f.Self(ccv_sp_number_selection_ii) = CValue(ii + Self(f, ccv_sp_number_selection_is));
  }
  const double pc = Self(f, ccv_pc_ii);
  if (pc < Self(f, ccv_pc_iis) - 1) f.Self(ccv_pc_ii) = CValue(pc + Self(f, ccv_pc_is));
  double t = Self(f, ccv_hover_t);
  if (Flag(f.Self(ccv_hovering).Get())) {
    t += 1;
    // The timer runs from 0 to 179 and starts again, which keeps the sine's argument bounded.
    if (t >= 180) t = 0;
    f.Self(ccv_hover_t) = CValue(t);
    f.Self(ccv_hover_amnt) =
        CValue(f.Call(ccfn_sin, {CValue(t * Self(f, ccv_hover_freq))}).Real() * Self(f, ccv_hover_amp));
  } else {
    // Without hovering the timer shrinks by one percent per step instead of dropping to 0, for
    // example from 100 to 99, and hover_amnt keeps its last value.
    f.Self(ccv_hover_t) = CValue(t - t * 0.01);
  }
}

}  // namespace cc_step

// Shared by the portrait and car pages. The next button is an instance of its own, placed by
// Buttons, so its position is used without the slide; its size comes from the sprite.
void CcMarkNextButton(const CScriptFrame& f) {
  using namespace cc_kit;
  const CValue next = f.Self(ccv_next_button).Get();
  const double x = Num(f.Of(next, ccv_x).Get()), y = Num(f.Of(next, ccv_y).Get());
  const CValue sprite = Asset(f, "spr_cc_next_button");
  const double w = f.Call(ccfn_sprite_get_width, {sprite}).Real(), h = f.Call(ccfn_sprite_get_height, {sprite}).Real();
  f.Self(ccv_marker_active) = CValue(true);
  f.Self(ccv_gp_marker_x1) = CValue(x + 4);
  f.Self(ccv_gp_marker_y1) = CValue(y + 4);
  f.Self(ccv_gp_marker_x2) = CValue(x + w - 4);
  f.Self(ccv_gp_marker_y2) = CValue(y + h - 4);
}

// Builds the step's input, moves the opening along, then runs the pages and the animations. The
// marker and hover flags are cleared on the way and set again by whichever page wants them, so
// neither outlasts its cause.
QXL_EVENT(obj_character_creation, Step, 0) {
  using namespace cc_kit;
  using namespace cc_step;
  CcStep s;
  s.mx = Num(Global(ccv_MX).Get(), -1);
  s.my = Num(Global(ccv_MY).Get(), -1);
  const bool statusMode = Flag(f.Of(Obj(f, "obj_stats_controller"), ccv_gp_status_mode).Get());
  // Typing keeps the gamepad controls in force even when the gamepad is not the active device, and
  // so does having just ended typing. A click clears that second flag only after this line, so it
  // counts from the next step.
  s.gp = (Gamepad(f) && !statusMode) || Flag(f.Self(ccv_gp_typing).Get()) || Flag(f.Self(ccv_gp_ended_typing).Get());
  s.click = Click(f);
  if (s.click) f.Self(ccv_gp_ended_typing) = CValue(false);
  f.Self(ccv_marker_active) = CValue(false);

  // Separate tests rather than an else chain, so with no intro object and no save sprite the mode
  // passes from intro_text to intro in one step, and the first intro step follows at once.
  if (Is(f.Self(ccv_main_mode).Get(), "intro_text") && !Exists(f, "obj_intro")) {
    f.Self(ccv_main_mode) = CValue("wait_for_save");
  }
  if (Is(f.Self(ccv_main_mode).Get(), "wait_for_save") &&
      !Flag(f.Of(Obj(f, "obj_save_controller"), ccv_save_sprite_show).Get())) {
    f.Self(ccv_main_mode) = CValue("intro");
  }
  // An open prompt holds everything below: the intro timer, page input and animations. The mode
  // changes above still happen.
  if (Exists(f, "obj_prompt")) return;

  if (Is(f.Self(ccv_main_mode).Get(), "intro")) {
    const double t = Self(f, ccv_intro_t) + 1, time = Self(f, ccv_intro_time);
    f.Self(ccv_intro_t) = CValue(t);
    const CValue road = Obj(f, "obj_road_controller");
    const double ry = Self(f, ccv_road_y_start), rg = Self(f, ccv_road_y_intro_goal);
    const double cy = Self(f, ccv_cam_y_start), cg = Self(f, ccv_cam_y_goal);
    // The third tween argument is the distance to cover: from 200 to 50 it is -150.
    f.Of(road, ccv_road_y) = Call(f, ccc_scr_tween_in_out_sin, {CValue(t), CValue(ry), CValue(rg - ry), CValue(time)});
    f.Of(road, ccv_cam_y) = Call(f, ccc_scr_tween_in_out_sin, {CValue(t), CValue(cy), CValue(cg - cy), CValue(time)});
    if (t >= time) {
      // The test for "cc" comes further down, so the pages already run in the step that ends the
      // intro.
      f.Self(ccv_main_mode) = CValue("cc");
      SfxNamed(f, "sfx_cc_intro_end");
    }
  }
  // Cleared before the pages, which set it, and read after them by Animate; in another order the
  // hover motion would miss the current step.
  f.Self(ccv_hovering) = CValue(false);
  if (Is(f.Self(ccv_main_mode).Get(), "cc")) {
    // The screen is gone once Pages returns false, so Animate must not run on it.
    if (!Pages(f, s)) return;
  } else {
    // Buttons only runs in cc mode, so until then the arrows are switched off here.
    f.Of(f.Self(ccv_arrow_left_button).Get(), ccv_active) = CValue(false);
    f.Of(f.Self(ccv_arrow_right_button).Get(), ccv_active) = CValue(false);
  }
  Animate(f);
}
