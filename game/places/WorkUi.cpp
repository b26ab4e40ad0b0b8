// The work screen obj_work_ui: a scrolling list of job cards on the right
// half, a confirmation card, and the start of the time skip that works the
// chosen job. Also its show script.
// Invariants: the screen never changes energy or money itself (the skip
// settles the job when it ends); the handle offset stays within 0..R and the
// list offset always follows it; alarm 0 keeps one gamepad press from both
// opening and answering a card; a hidden screen keeps its list and an open card.
#include <algorithm>
#include <cmath>

#include "game/places/PlacesKit.h"
#include "game/places/WorkUi.h"

namespace work_ui {

using namespace places_kit;

CValue Me(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Get(); }
double R(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get(), 0).Real(); }

// The two answer buttons are separate instances, so each is checked with Live before its flag is
// written. Step and Card call this on every pass, which keeps the buttons off whenever no card is
// being handled.
void SetButtonsActive(const CScriptFrame& f, bool on) {
  for (const CVariableBinding* b : {&pl_prompt_yes_button, &pl_prompt_no_button}) {
    const CValue button = Me(f, *b);
    if (Live(f, button)) f.Of(button, pl_active) = CValue(on);
  }
}

// Travel of the handle's top edge in pixels. With the bounds set in Create this is 93 minus the
// handle height: a 53 pixel handle can move 40 pixels, and a full 93 pixel handle cannot move at
// all.
double Range(const CScriptFrame& f) { return R(f, pl_scroller_y_max_adj) - R(f, pl_scroller_y_min); }

// The list overflows the viewport: the scroller works over the whole overflow.
bool ScrollerWorks(const CScriptFrame& f) { return R(f, pl_in_display_y_max) > 0; }

// Derives the list offset from the handle offset as a share of the travel. With an overflow of 100
// and a travel of 61, a handle offset of 30.5 gives a share of 0.5 and a list offset of -50. The
// offset is negative because the list moves up as the handle moves down.
void Follow(const CScriptFrame& f) {
  const double r = Range(f);
  // A handle that fills its track has a travel of 0; the test avoids dividing by it and leaves the
  // list at its top.
  const double share = r > 0 ? R(f, pl_scroller_y) / r : 0;
  f.Self(pl_in_display_y) = CValue(-f.Call(plfn_round, {CValue(R(f, pl_in_display_y_max) * share)}).Real());
}

// Drag, wheel, stick and cursor scrolling all pass through here, so the clamp and the list offset
// cannot get out of step. Write pl_scroller_y elsewhere only together with Follow.
void ScrollTo(const CScriptFrame& f, double y) {
  // The inner fmax keeps the upper bound from falling below the lower one if the travel is ever
  // negative.
  f.Self(pl_scroller_y) = CValue(Clamp(y, 0, std::fmax(Range(f), 0)));
  Follow(f);
}

void Scroller(const CScriptFrame& f, double mx, double my) {
  const double x = Num(stats_kit::Mine(f, "x"), 240).Real(), y = Num(stats_kit::Mine(f, "y"), 0).Real();
  // Top edge of the handle on screen: with the screen at y 0, a track start of 68 and an offset of
  // 20, it is 88.
  const double t = y + R(f, pl_scroller_y_min) + R(f, pl_scroller_y);
  const double hx = x + R(f, pl_scroller_x);
  const bool hovered = hx <= mx && mx <= hx + R(f, pl_scroller_w) && t <= my && my <= t + R(f, pl_scroller_h);
  f.Self(pl_scroller_hovered) = CValue(hovered);
  if (hovered && ClickPressed(f)) {
    f.Self(pl_scroll_dragging) = CValue(true);
    // Stores the distance between pointer and offset, so the handle does not jump when grabbed.
    // Pressing at 100 with offset 20 stores 80; moving to 110 then scrolls to 30.
    f.Self(pl_scroll_drag_start_y) = CValue(my - R(f, pl_scroller_y));
  }
  // Tested apart from the hover, so a drag goes on when the pointer slips off the handle and ends
  // only when the button is no longer held.
  if (Flag(Me(f, pl_scroll_dragging))) {
    if (ClickHeld(f)) {
      ScrollTo(f, my - R(f, pl_scroll_drag_start_y));
    } else {
      f.Self(pl_scroll_dragging) = CValue(false);
    }
  }
  // The increment counts pixels of handle travel, not of list. With an overflow of 100 over a
  // travel of 61, one step of 5 moves the list by about 8 pixels.
  const double inc = R(f, pl_mouse_scroll_inc);
  if (Flag(f.Call(plfn_mouse_wheel_down)) || Held(f, "right_down")) ScrollTo(f, R(f, pl_scroller_y) + inc);
  if (Flag(f.Call(plfn_mouse_wheel_up)) || Held(f, "right_up")) ScrollTo(f, R(f, pl_scroller_y) - inc);
}

// Moves the selected card by one and nudges the list along with it. The scroll tests see the new
// position before it is clamped at the end.
void GamepadCursor(const CScriptFrame& f) {
  const double inc = R(f, pl_mouse_scroll_inc);
  if (Pressed(f, "up") || Repeat(f, "up")) {
    f.Self(pl_gp_position) = CValue(R(f, pl_gp_position) - 1);
    // Upward moves scroll only once the cursor reaches the first three cards (positions below 3),
    // by 6 * 5 = 30 handle pixels; ScrollTo stops at the top.
    if (ScrollerWorks(f) && R(f, pl_gp_position) < 3) ScrollTo(f, R(f, pl_scroller_y) - 6 * inc);
  }
  if (Pressed(f, "down") || Repeat(f, "down")) {
    f.Self(pl_gp_position) = CValue(R(f, pl_gp_position) + 1);
    // The first move down, from card 0 to card 1, does not scroll; later ones do.
    if (ScrollerWorks(f) && R(f, pl_gp_position) > 1) ScrollTo(f, R(f, pl_scroller_y) + 6 * inc);
  }
  // Settles at -1 for an empty list (max first, then min).
  f.Self(pl_gp_position) = CValue(std::fmin(std::fmax(R(f, pl_gp_position), 0), R(f, pl_jobs) - 1));
}

// Opens the card for the hovered job, so pl_job_hovered must already be set, as Picking does just
// before the call.
void Choose(const CScriptFrame& f) {
  // Step runs Card right after Picking, in the same step, while the accept press that opened the
  // card still reads as pressed. This flag makes Card ignore it until alarm 0 clears it two steps
  // later.
  f.Self(pl_gp_just_opened_prompt) = CValue(true);
  f.Call(plfn_alarm_set, {CValue(0), CValue(2)});
  Sfx(f, 307);
  Sfx(f, 310);
  f.Self(pl_prompt) = CValue(true);
  const int32_t i = Num(Me(f, pl_job_hovered), 0).Int();
  f.Self(pl_prompt_work_id) = f.Self(pl_work)[i].Get();
  // Kept beside the id because Work removes the job from the list by position.
  f.Self(pl_prompt_work_index) = CValue(i);
}

void Picking(const CScriptFrame& f, bool gp, double mx, double my) {
  const double x = Num(stats_kit::Mine(f, "x"), 240).Real(), y = Num(stats_kit::Mine(f, "y"), 0).Real();
  const double dx = x + R(f, pl_display_x), dy = y + R(f, pl_display_y);
  // With a gamepad the pointer may be anywhere, so the viewport test is skipped. For the mouse it
  // keeps cards scrolled out of view from being picked.
  const bool inside = gp || (dx <= mx && mx < dx + R(f, pl_display_w) && dy <= my && my < dy + R(f, pl_display_h));
  if (!inside) return;
  const int32_t jobs = Num(Me(f, pl_jobs), 0).Int();
  const double pitch = R(f, pl_listing_h);
  for (int32_t i = 0; i < jobs; ++i) {
    // The offset is zero or negative, so scrolling shifts the hit areas along with the cards. With
    // a pitch of 50 and an offset of -50, job 2 starts at 60 - 50 + 100 = 110.
    const double top = dy + R(f, pl_in_display_y) + pitch * i;
    // The lower edge belongs to the next card, so a pointer on the border between two cards
    // matches just one.
    const bool hovered = (top <= my && my < top + pitch) || (gp && R(f, pl_gp_position) == i);
    if (!hovered) continue;
    f.Self(pl_job_hovered) = CValue(i);
    if (Exists(f, "obj_stats_controller")) {
      f.Of(Stats(f), pl_energy_cost_hl) = Call(f, plc_scr_work_get_cost, {f.Self(pl_work)[i].Get()});
    }
    PointingHand(f);
    // The flag set by Answered blocks the accept press here for a moment, so answering a card does
    // not open another one.
    if (ClickPressed(f) || (gp && Pressed(f, "accept") && !Flag(Me(f, pl_gp_just_pressed_prompt)))) Choose(f);
  }
}

// Shared closing of the card for both answers. The caller has already checked that the button is
// live.
void Answered(const CScriptFrame& f, const CVariableBinding& button, double sound) {
  f.Self(pl_gp_just_pressed_prompt) = CValue(true);
  f.Call(plfn_alarm_set, {CValue(0), CValue(2)});
  Sfx(f, sound);
  f.Self(pl_prompt) = CValue(false);
  // Card acts on this flag each time it runs, so leaving it set would answer the next card as soon
  // as it opened.
  f.Of(Me(f, button), pl_clicked) = CValue(false);
}

// Starts the chosen job after Yes. The card is already closed by then, so a refusal for lack of
// energy returns to the open list with nothing removed or counted.
void Work(const CScriptFrame& f) {
  const CValue j = Me(f, pl_prompt_work_id);
  const CValue cost = Call(f, plc_scr_work_get_cost, {j});
  const CValue pay = Call(f, plc_scr_work_get_pay, {j});
  const CValue hours = Call(f, plc_scr_work_get_time, {j});
  const CValue energy = Num(Call(f, plc_scr_stat_check, {CValue("energy")}), 0);
  // Energy equal to the cost is enough: 20 against a cost of 20 works, 19 is refused.
  if (!(energy >= Num(cost, 0))) {
    Call(f, plc_scr_create_prompt_empty, {CValue("No energy"), CValue("Not enough energy!"), SelfId(f)});
    Sfx(f, 309);
    return;
  }
  const CValue tp = Call(f, plc_scr_pass_time, {CValue(0), hours, CValue(15), CValue("work")});
  const bool skip = Live(f, tp);
  // The terms are handed to the time skip, which settles them later. If no live instance came back
  // there is nothing to write to, but the rest of the method still runs.
  if (skip) {
    f.Of(tp, pl_work_energy_cost) = cost;
    f.Of(tp, pl_work_pay) = pay;
    f.Of(tp, pl_work_id) = j;
  }
  // The steady position keeps the current ambience and sets a global flag; any other job switches
  // the ambience back to the outside.
  if (j == Call(f, plc_scr_work_get_id, {CValue("permanent_position")})) {
    Global(pl_PERMANENTLY_WORKING) = CValue(true);
    Sfx(f, 140);
  } else {
    Call(f, plc_scr_sound_ambience_change_back_to_outside);
  }
  // Counted before the comparison below, so the job being started is included. The count belongs
  // to this screen instance and starts at 0 in Create.
  f.Self(pl_times_worked_here) = CValue(R(f, pl_times_worked_here) + 1);
  if (Exists(f, "obj_stats_controller")) {
    const CValue s = Stats(f);
    // With the fallback threshold of 3, the third job started on this screen earns the steady
    // position.
    if (CValue(f.Self(pl_times_worked_here).Get()) >= Num(CounterAt(f, 26), 3)) {
      // scr_create_work_ui compares this slot with the current destination to decide whether to
      // append the steady position, so both must use the same index.
      f.Of(s, pl_counter)[27] = Global(pl_MAP_DEST_ID).Get();
      Call(f, plc_scr_trait_gain, {CValue("workaholic")});
    }
  }
  // Drunk is tested first, so a player who is both drunk and high starts the job marked only as
  // drunk.
  if (Ask(f, plc_scr_ailment_got, {CValue("drunk")})) {
    if (skip) f.Of(tp, pl_started_work_drunk) = CValue(true);
  } else if (Ask(f, plc_scr_ailment_got, {CValue("high")})) {
    if (skip) f.Of(tp, pl_started_work_high) = CValue(true);
  }
  // The worked job leaves the list; entries past the new count stay unread.
  const int32_t jobs = Num(Me(f, pl_jobs), 0).Int(), gone = Num(Me(f, pl_prompt_work_index), -1).Int();
  // Compacts the list in place; n never passes i, so no entry is overwritten before it is read.
  // With 4 jobs and index 1 gone, entries 2 and 3 move to 1 and 2 and the count becomes 3. An
  // index of -1 removes nothing.
  int32_t n = 0;
  for (int32_t i = 0; i < jobs; ++i) {
    if (i == gone) continue;
    f.Self(pl_work)[n] = f.Self(pl_work)[i].Get();
    ++n;
  }
  f.Self(pl_jobs) = CValue(n);
  // From the next step on, Step returns early and turns the answer buttons off.
  f.Self(pl_active) = CValue(false);
  Call(f, plc_scr_top_close_button_right_deactivate);
}

// Runs each step while a card is open. Gamepad input only sets a button's clicked flag; the checks
// at the end then handle it in the same call, so mouse and gamepad share one path to the answer.
void Card(const CScriptFrame& f, bool gp) {
  SetButtonsActive(f, true);
  const CValue yes = Me(f, pl_prompt_yes_button), no = Me(f, pl_prompt_no_button);
  if (gp) {
    if (Pressed(f, "left")) f.Self(pl_gp_prompt_pos) = CValue(0);
    if (Pressed(f, "right")) f.Self(pl_gp_prompt_pos) = CValue(1);
    if (Pressed(f, "accept") && !Flag(Me(f, pl_gp_just_opened_prompt))) {
      // Position 0 is Yes and 1 is No, matching left and right above.
      const CValue target = R(f, pl_gp_prompt_pos) == 0 ? yes : no;
      if (Live(f, target)) f.Of(target, pl_clicked) = CValue(true);
    }
    if (Pressed(f, "cancel") && Live(f, no)) f.Of(no, pl_clicked) = CValue(true);
  }
  if (Live(f, no) && Flag(f.Of(no, pl_clicked).Get())) Answered(f, pl_prompt_no_button, 307);
  if (Live(f, yes) && Flag(f.Of(yes, pl_clicked).Get())) {
    Answered(f, pl_prompt_yes_button, 308);
    Work(f);
  }
}

}  // namespace work_ui

// Sizes the handle from the final job count, so pl_jobs must be set first, as scr_create_work_ui
// does; the other inputs come from Create.
void WorkUi_ComputeScroll(const CScriptFrame& f, const CValue& screen) {
  using namespace places_kit;
  const double pitch = Num(f.Of(screen, pl_listing_h).Get(), 0).Real();
  // May be zero or negative for a short list, and is stored that way: ScrollerWorks reads such a
  // value as nothing to scroll.
  const double overflow =
      pitch * Num(f.Of(screen, pl_jobs).Get(), 0).Real() - Num(f.Of(screen, pl_display_h).Get(), 0).Real();
  const double hmax = Num(f.Of(screen, pl_scroller_h_max).Get(), 93).Real();
  // The handle shrinks by one pixel per pixel of overflow, down to 32. With a pitch of 50 and a
  // 110 pixel viewport, 3 jobs overflow by 40 and give a height of 53 and a travel of 40. 5 jobs
  // overflow by 140, so the height stops at 32 and the travel at 61. 2 jobs fit, and the handle
  // fills the track.
  const double h = Clamp(hmax - overflow, 32, hmax);
  f.Of(screen, pl_in_display_y_max) = CValue(overflow);
  f.Of(screen, pl_scroller_h) = CValue(h);
  f.Of(screen, pl_scroller_y_max_adj) = CValue(Num(f.Of(screen, pl_scroller_y_max).Get(), 161).Real() - h);
}

QXL_EVENT(obj_work_ui, Create, 0) {
  using namespace places_kit;
  using work_ui::Me;
  using work_ui::R;
  // The other coordinates are relative to this origin: the viewport's x of 25 lies at 265 on
  // screen.
  SetPosition(f, 240, 0);
  // The screen starts hidden and does nothing until scr_work_ui_show activates it.
  f.Self(pl_active) = CValue(false);
  f.Self(pl_startup) = CValue(true);
  f.Self(pl_prompt) = CValue(false);
  f.Self(pl_prompt_work_id) = CValue(-1);
  f.Self(pl_prompt_work_index) = CValue(-1);
  f.Self(pl_job_hovered) = CValue(-1);
  f.Self(pl_times_worked_here) = CValue(0);
  f.Self(pl_gp_position) = CValue(0);
  f.Self(pl_gp_prompt_pos) = CValue(0);
  f.Self(pl_gp_just_pressed_prompt) = CValue(false);
  f.Self(pl_gp_just_opened_prompt) = CValue(false);
  f.Self(pl_title) = MenuText(f, "work_title");
  // Starting values for the three scroll fields, consistent with each other (161 - 32 = 129);
  // WorkUi_ComputeScroll replaces them once the job count is known.
  f.Self(pl_in_display_y_max) = CValue(100);
  f.Self(pl_scroller_h) = CValue(32);
  f.Self(pl_scroller_y_max_adj) = CValue(129);
  f.Self(pl_bg_sprite) = CValue(4600);
  f.Self(pl_display_x) = CValue(25);
  f.Self(pl_display_y) = CValue(60);
  f.Self(pl_display_w) = CValue(185);
  f.Self(pl_display_h) = CValue(110);
  f.Self(pl_display_surf) = f.Call(plfn_surface_create, {Me(f, pl_display_w), Me(f, pl_display_h)});
  f.Self(pl_in_display_y) = CValue(0);
  f.Self(pl_title_x) = CValue(120);
  f.Self(pl_title_y) = CValue(37);
  f.Self(pl_text_col) = CValue(1712416);
  f.Self(pl_text_col_selected) = CValue(14745079);
  f.Self(pl_text_col_button_hover_prompt) = CValue(14482941);
  f.Self(pl_pay_text) = MenuText(f, "work_pay");
  f.Self(pl_cost_text) = MenuText(f, "work_cost");
  f.Self(pl_inspired_text) = MenuText(f, "work_inspired");
  f.Self(pl_scroller_x) = CValue(211);
  f.Self(pl_scroller_w) = CValue(6);
  f.Self(pl_scroller_y_min) = CValue(68);
  f.Self(pl_scroller_y_max) = CValue(161);
  // The track length, 161 - 68 = 93, which is also the tallest handle.
  f.Self(pl_scroller_h_max) = CValue(R(f, pl_scroller_y_max) - R(f, pl_scroller_y_min));
  f.Self(pl_scroller_y) = CValue(0);
  f.Self(pl_scroller_hovered) = CValue(false);
  f.Self(pl_scroll_dragging) = CValue(false);
  f.Self(pl_scroll_drag_start_y) = CValue(0);
  f.Self(pl_mouse_scroll_inc) = CValue(5);
  f.Self(pl_scroller_col_dark) = CValue(11125956);
  f.Self(pl_scroller_col_light) = CValue(14482941);
  f.Self(pl_prompt_bg_sprite) = CValue(4606);
  const double pw = SpriteW(f, CValue(4606)), ph = SpriteH(f, CValue(4606));
  f.Self(pl_prompt_bg_w) = CValue(pw);
  f.Self(pl_prompt_bg_h) = CValue(ph);
  // Centres the card on x 120, the title's centre: a 160 pixel wide card starts at 40 and ends at
  // 200.
  f.Self(pl_prompt_x) = CValue(120 - f.Call(plfn_round, {CValue(pw * 0.5)}).Real());
  f.Self(pl_prompt_y) = CValue(44);
  f.Self(pl_prompt_title_x) = f.Call(plfn_round, {CValue(pw * 0.5)});
  f.Self(pl_prompt_title_y) = CValue(4);
  f.Self(pl_prompt_title) = CValue("Confirm");
  f.Self(pl_prompt_text_x) = Me(f, pl_prompt_title_x);
  f.Self(pl_prompt_text_y) = CValue(28);
  f.Self(pl_prompt_text) = CValue("Do you accept this work?");
  f.Self(pl_prompt_yes_x) = CValue(pw * 0.25);
  f.Self(pl_prompt_yes_y) = CValue(ph * 0.8);
  f.Self(pl_prompt_no_x) = CValue(pw * 0.75);
  f.Self(pl_prompt_no_y) = CValue(ph * 0.8);
  f.Self(pl_listing_bg_sprite) = CValue(4612);
  f.Self(pl_listing_bg_sprite_selected) = CValue(4611);
  // The card pitch is the height of the card sprite, so a sprite of another height changes the hit
  // areas and the overflow too.
  f.Self(pl_listing_h) = CValue(SpriteH(f, CValue(4612)));
  f.Self(pl_listing_title_x) = CValue(2);
  f.Self(pl_listing_title_y) = CValue(1);
  f.Self(pl_listing_desc_x) = CValue(3);
  f.Self(pl_listing_desc_y) = CValue(19);
  f.Self(pl_listing_desc_w) = CValue(180);
  f.Self(pl_listing_pay_x) = CValue(134);
  f.Self(pl_listing_pay_y) = CValue(4);
  f.Self(pl_listing_cost_x) = CValue(7);
  f.Self(pl_listing_cost_y) = CValue(40);
  f.Self(pl_listing_time_x) = CValue(182);
  f.Self(pl_listing_energy_extra_x) = CValue(76);
  f.Self(pl_listing_cost_energy_x) = CValue(R(f, pl_listing_cost_x) + R(f, pl_listing_energy_extra_x));
  f.Self(pl_listing_cost_energy_y) = CValue(40);
  f.Self(pl_listing_cost_energy_sprite) = CValue(4601);
  f.Self(pl_listing_cost_energy_sprite_w) = CValue(SpriteW(f, CValue(4601)));
  f.Self(pl_currency_sprite) = CValue(4602);
  f.Self(pl_startup_sprite) = CValue(4599);
  f.Self(pl_startup_sprite_ii) = CValue(0);
  f.Self(pl_startup_sprite_is) = CValue(0.4);
  f.Self(pl_startup_sprite_iis) = CValue(SpriteN(f, CValue(4599)));
  f.Self(pl_light_sprite) = CValue(4604);
  f.Self(pl_light_ii) = CValue(0);
  f.Self(pl_light_is) = CValue(0.15);
  f.Self(pl_light_iis) = CValue(SpriteN(f, CValue(4604)));
  f.Self(pl_light_x) = CValue(152);
  f.Self(pl_light_y) = CValue(195);
  // The buttons are placed in screen coordinates, so the origin set above is repeated here and
  // must change with it. The lower depth draws them in front of the screen.
  const double x = 240, y = 0, depth = Depth(f) - 1;
  const double px = x + R(f, pl_prompt_x), py = y + R(f, pl_prompt_y);
  const CValue yes = Call(f, plc_scr_create_button_text,
                          {CValue(px + R(f, pl_prompt_yes_x)), CValue(py + R(f, pl_prompt_yes_y)), CValue(depth),
                           CValue("[Y]"), CValue(46)});
  const CValue no = Call(
      f, plc_scr_create_button_text,
      {CValue(px + R(f, pl_prompt_no_x)), CValue(py + R(f, pl_prompt_no_y)), CValue(depth), CValue("[N]"), CValue(46)});
  f.Self(pl_prompt_yes_button) = yes;
  f.Self(pl_prompt_no_button) = no;
  for (const CValue& b : {yes, no}) {
    Call(f, plc_scr_button_set_colors,
         {b, Me(f, pl_text_col), Me(f, pl_text_col), Me(f, pl_text_col_button_hover_prompt)});
    if (!Live(f, b)) continue;
    f.Of(b, pl_active) = CValue(false);
    // A persistent instance outlives a room change, so the buttons depend on CleanUp to be
    // destroyed.
    SetBuiltinOf(f, b, "persistent", CValue(true));
  }
}

// Ends the short block that Choose and Answered start. One alarm serves both flags, so a second
// call before it fires restarts the wait for both.
QXL_EVENT(obj_work_ui, Alarm, 0) {
  f.Self(pl_gp_just_pressed_prompt) = CValue(false);
  f.Self(pl_gp_just_opened_prompt) = CValue(false);
}

// Scrolling and cursor moves come before Picking, so cards are hit-tested at this step's offset,
// and Card comes after it, so a card opened now is handled at once.
QXL_EVENT(obj_work_ui, Step, 0) {
  using namespace work_ui;
  // Returning here leaves the list, the scroll offset and an open card as they were; only the
  // buttons, being separate instances, must be turned off.
  if (!Flag(Me(f, pl_active))) {
    SetButtonsActive(f, false);
    return;
  }
  Call(f, plc_scr_dark_screen_right);
  const double mx = MX(), my = MY();
  const bool gp = GamepadControl(f);
  if (ScrollerWorks(f)) Scroller(f, mx, my);
  if (gp) GamepadCursor(f);
  // Hover and highlighted cost are cleared each step and set again by Picking, so they vanish once
  // no card is hovered.
  f.Self(pl_job_hovered) = CValue(-1);
  if (Exists(f, "obj_stats_controller")) f.Of(Stats(f), pl_energy_cost_hl) = CValue(0);
  if (!Flag(Me(f, pl_scroll_dragging)) && !Flag(Me(f, pl_startup)) && !Flag(Me(f, pl_prompt))) Picking(f, gp, mx, my);
  if (Flag(Me(f, pl_startup))) {
    // Advances by 0.4 frames a step, so a 10 frame animation takes 25 steps. Until it ends no job
    // can be picked.
    f.Self(pl_startup_sprite_ii) = CValue(R(f, pl_startup_sprite_ii) + R(f, pl_startup_sprite_is));
    if (R(f, pl_startup_sprite_ii) >= R(f, pl_startup_sprite_iis)) {
      f.Self(pl_startup) = CValue(false);
      f.Self(pl_startup_sprite_ii) = CValue(0);
    }
  }
  if (Flag(Me(f, pl_prompt))) {
    Card(f, gp);
  } else {
    SetButtonsActive(f, false);
  }
  if (Ask(f, plc_scr_top_close_button_right_clicked)) {
    Sfx(f, 308);
    // Cleared here as well because a hidden screen returns before the reset above, and the
    // highlight would stay.
    if (Exists(f, "obj_stats_controller")) f.Of(Stats(f), pl_energy_cost_hl) = CValue(0);
    f.Self(pl_active) = CValue(false);
    Call(f, plc_scr_sound_ambience_change_back_to_outside);
  }
  f.Self(pl_light_ii) = CValue(R(f, pl_light_ii) + R(f, pl_light_is));
  if (R(f, pl_light_ii) >= R(f, pl_light_iis)) f.Self(pl_light_ii) = CValue(0);
}

// The End Step event, which runs after the Step events of all instances.
QXL_EVENT(obj_work_ui, Step, 2) {
  using namespace work_ui;
  if (!Flag(Me(f, pl_active)) || !UsingGamepad(f) || !Exists(f, "obj_input_controller")) return;
  const CValue input = InputCtl(f);
  f.Of(input, pl_draw_gp_legend) = CValue(true);
  f.Of(input, pl_gp_legend_string) = CValue("[spr_gp_icon_face1,0]: Select. [spr_gp_icon_rs,0]: Scroll.");
}

// Frees what Create made outside this instance: the two persistent buttons and the surface,
// neither of which goes away with it.
QXL_EVENT(obj_work_ui, CleanUp, 0) {
  using namespace work_ui;
  f.Call(plfn_show_debug_message, {CValue("Destroyed work UI")});
  for (const CVariableBinding* b : {&pl_prompt_no_button, &pl_prompt_yes_button}) {
    const CValue button = Me(f, *b);
    if (Live(f, button)) f.Call(plfn_instance_destroy, {button});
  }
  const CValue surf = Me(f, pl_display_surf);
  // Surfaces are volatile and may already be gone, so existence is checked before freeing.
  if (IsNumber(surf) && Flag(f.Call(plfn_surface_exists, {surf}))) f.Call(plfn_surface_free, {surf});
}

// Shows a screen built earlier by scr_create_work_ui. The opening animation plays again each time,
// while a card left open is still there.
QXL_SCRIPT(scr_work_ui_show) {
  using namespace places_kit;
  const CValue screen = f.Arg(0);
  if (!Live(f, screen)) return;
  f.Of(screen, pl_active) = CValue(true);
  f.Of(screen, pl_startup) = CValue(true);
  Call(f, plc_scr_top_close_button_right_activate, {CValue("work")});
  Sfx(f, 311);
  Call(f, plc_scr_sound_ambience_change, {CValue(82)});
  const CValue quest = Call(f, plc_scr_quest_get_id, {CValue("suit_get_to_work")});
  if (Ask(f, plc_scr_quest_got, {quest})) Call(f, plc_scr_quest_objective_complete, {quest, CValue(0)});
  Call(f, plc_scr_dest_hhs_check_for_quest_completion);
}

PL_BIND_SCRIPT(scr_work_ui_show)
