// The hitchhiker menu obj_hh_menu, its state and input: a rider's (mode
// "normal") or a roadside hitchhiker's (mode "pickup") portrait, facts,
// impression and three-by-two perk grid on the right half; numerals show
// the impression of a reached level, perks their tooltips, the kick button
// asks before putting the rider out. The drag of the portrait into a seat
// runs inside the Step (MenuPickup.cpp), the drawing in MenuDraw.cpp.
// Invariants: while a question box is open the menu reacts to nothing
// else; positions at or past `perks` and closed positions are never hovered
// or read; the gamepad cursor stays in the grid, on the portrait (pick-up)
// or on the kick button (seat view).
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "game/hitchhikers/ScreenNames.h"

namespace hh_menu_step {

using namespace hh_screens;
using hh_kit::Exists;
using hh_kit::Is;

constexpr int kPortrait = 2779, kPickupFrame = 2765, kFrame = 2722, kClosedFrame = 2724, kNewSign = 2725;
constexpr int kExpBar = 2729, kKick = 2730, kMarker = 3115, kClickSound = 306;

bool Verb(const CScriptFrame& f, const char* verb) {
  return Pressed(f, verb) || Yes(By(f, hsc_input_check_repeat, {verb}));
}
void PortraitTooltip(const CScriptFrame& f) {
  By(f, hsc_scr_tooltip_show,
     {CValue(0), CValue(0), "Hitchhiker", "Hold and drag to a seat in your inventory.", "none", CValue(-1),
      CValue(false), CValue(-1), CValue(-1)});
}
// Whether an opener has filled the menu with a hitchhiker: an unfilled
// menu (hh_id -1) shows nobody and so has nothing to react to or draw.
bool Shown(const CScriptFrame& f) { return hh_kit::Whole(f.Self(hkv_hh_id), -1) != -1; }
void Marker(const CScriptFrame& f, double left, double top, double w, double h) {
  const double g = Num(f.Self(hsv_marker_grid_wh)) / 2;
  f.Self(hsv_marker_x1) = CValue(left + g);
  f.Self(hsv_marker_x2) = CValue(left + w - g);
  f.Self(hsv_marker_y1) = CValue(top + g);
  f.Self(hsv_marker_y2) = CValue(top + h - g);
}

// The open question box; true while it exists (the step then ends).
bool Question(const CScriptFrame& f) {
  const CValue prompt = f.Self(hsv_prompt);
  if (!Live(f, prompt)) return false;
  const CValue choice = f.Of(prompt, hsv_choice);
  if (Is(choice, "yes")) {
    // The mode is read before it is reset, because it alone tells a kick question from another; a
    // yes in standby mode puts nobody out.
    const bool kick = Is(f.Self(hsv_prompt_mode), "kick_hh");
    f.Self(hsv_prompt_mode) = CValue("standby");
    if (kick) {
      By(f, hsc_scr_hh_kick, {f.Self(hsv_slot), CValue()});
      TopBar(f, hsc_scr_top_close_button_right_deactivate);
      f.Call(fn_instance_destroy);
    }
  } else if (Is(choice, "no")) {
    f.Self(hsv_prompt_mode) = CValue("standby");
  }
  // True even after the destroy, so the Step returns and reads nothing more from the ended menu.
  return true;
}

// The cursor can be in the grid, on the portrait in pick-up view, or on the kick button in seat
// view. Two flags choose between them, while gp_x and gp_y keep the cell. The Step calls this
// before it works out the pointer, so a move takes effect in the same step.
void Navigate(const CScriptFrame& f) {
  const bool pickup = Is(f.Self(hkv_mode), "pickup");
  if (!Yes(f.Self(hsv_gp_in_portrait))) {
    double gx = Num(f.Self(hsv_gp_x)), gy = Num(f.Self(hsv_gp_y));
    if (Verb(f, "left")) {
      gx -= 1;
      // The test uses the column before clamping: left from column 0 gives -1, which sets the
      // flag, while the clamp below stores column 0 again.
      if (gx < 0 && pickup) f.Self(hsv_gp_in_portrait) = CValue(true);
      if (!Yes(f.Self(hsv_gp_kick_hovered)) && !pickup && gx < 0) f.Self(hsv_gp_kick_hovered) = CValue(true);
    }
    if (Verb(f, "right")) gx += 1;
    if (Verb(f, "up")) gy -= 1;
    if (Verb(f, "down")) gy += 1;
    f.Self(hsv_gp_x) = CValue(gx < 0 ? 0 : gx > 2 ? 2 : gx);
    f.Self(hsv_gp_y) = CValue(gy < 0 ? 0 : gy > 1 ? 1 : gy);
  }
  if (Yes(f.Self(hsv_gp_in_portrait))) {
    PortraitTooltip(f);
    if (Pressed(f, "right")) {
      f.Self(hsv_gp_in_portrait) = CValue(false);
      f.Self(hsv_gp_x) = CValue(0);
    } else if (Pressed(f, "accept") || (Pressed(f, "action") && !Yes(f.Self(hsv_gp_just_dropped_portrait)))) {
      hh_menu_pickup::GamepadGrab(f);
    }
  }
  if (Yes(f.Self(hsv_gp_kick_hovered))) {
    if (Pressed(f, "right")) {
      f.Self(hsv_gp_kick_hovered) = CValue(false);
      // The grid code above has already taken this press as a move to column 1, so the column is
      // set back to 0 and the cursor returns at the grid's left edge.
      f.Self(hsv_gp_x) = CValue(0);
    } else if (Pressed(f, "accept") && Live(f, f.Self(hsv_kick_button))) {
      // This is the flag Kick reads later in the same step, so the gamepad goes through the same
      // question as a click.
      f.Of(f.Self(hsv_kick_button), hsv_clicked) = CValue(true);
    }
  }
}

// The perk under the pointer: its tooltip, and a skill's focus window on a click.
void PerkTooltip(const CScriptFrame& f, int hovered) {
  const int32_t hh = hh_kit::Record(f, f.Self(hkv_hh_id));
  if (hh < 0) return;
  const CValue type = f.Self(hsv_perk_type)[hovered];
  const int32_t k = hh_kit::Whole(f.Self(hsv_perk_id)[hovered], -1);
  // perk_id serves as an index into the record's perks, so it is checked against the record's own
  // count before the perk is read. hh is the record's index here, not the hitchhiker's id.
  if (k < 0 || k >= hh_kit::Whole(f.Of(hh_kit::List(f), hkv_hh_perks)[hh])) return;
  const CValue key = f.Of(hh_kit::List(f), hkv_hh_perk)[hh][k];
  if (Is(type, "skill")) {
    const CValue s = By(f, hkc_scr_skill_get_id, {key});
    By(f, hsc_scr_tooltip_show,
       {CValue(0), CValue(0), By(f, hsc_scr_skill_get_name, {s}), By(f, hsc_scr_skill_get_desc, {s}), "skill_info", s});
    PointCursor(f);
    if (Click(f)) {
      By(f, hkc_scr_sfx_play, {CValue(kClickSound), CValue(false)});
      if (!Exists(f, "obj_skill_focus")) By(f, hsc_scr_skill_focus, {s, CValue(240), CValue(0)});
    }
  } else if (Is(type, "passive")) {
    const CValue p = By(f, hkc_scr_passive_skill_get_id, {key});
    By(f, hsc_scr_tooltip_show,
       {CValue(0), CValue(0), By(f, hsc_scr_passive_skill_get_name, {p}), By(f, hsc_scr_passive_skill_get_desc, {p}),
        "perk", CValue(-1)});
  }
}

// The active flag is set anew on each call because the mode can change under an existing menu:
// Join turns pick-up into normal, and the button becomes active in the following step.
void Kick(const CScriptFrame& f) {
  const CValue button = f.Self(hsv_kick_button);
  if (!Live(f, button)) return;
  if (!Is(f.Self(hkv_mode), "normal")) {
    f.Of(button, hkv_active) = CValue(false);
    return;
  }
  const CValue hh = f.Self(hkv_hh_id);
  // The dog cannot be kicked from its own menu; Join seats it together with the punk.
  f.Of(button, hkv_active) = CValue(Game_TextOf(f.Call(qxl_Script_scr_hh_get_dev_name, {hh})) != "dog");
  if (!Yes(f.Of(button, hsv_clicked))) return;
  if (Num(f.Self(hsv_slot), -1) != -1) {
    const std::string text =
        "Do you really want to kick " + Game_TextOf(f.Call(qxl_Script_scr_hh_get_name, {hh})) + "?";
    f.Self(hsv_prompt) = By(f, hsc_scr_create_prompt, {"Kick Hitchhiker", CValue(text.c_str()), f.SelfValue()});
    // Question sees this from the next step on, since it runs before Kick.
    f.Self(hsv_prompt_mode) = CValue("kick_hh");
  }
  // Cleared once handled; left set, it would ask again as soon as the box closed.
  f.Of(button, hsv_clicked) = CValue(false);
}

}  // namespace hh_menu_step

// Gives the fields starting values before an opener writes its own. Creating the instance runs
// this event first, and the opener then overwrites hitchhiker, slot, name, portrait and perks.
// Until then hh_id -1 keeps the Step from reacting, and perks 0 leaves its hit test nothing to
// visit.
QXL_EVENT(obj_hh_menu, Create, 0) {
  using namespace hh_menu_step;
  f.Self(hkv_hh_id) = CValue(-1);
  f.Self(hsv_slot) = CValue(-1);
  // Stays 1 while there is no slot, since the Step copies a level only from a slot; in pick-up
  // view this leaves just the first numeral clickable.
  f.Self(hsv_level) = CValue(1);
  f.Self(hkv_mode) = CValue("normal");
  f.Self(hsv_x) = CValue(244);
  f.Self(hsv_y) = CValue(23);
  const double x = 244, y = 23;
  // Portrait and drag.
  f.Self(hsv_portrait) = CValue(kPortrait);
  f.Self(hsv_portrait_x) = CValue(8);
  f.Self(hsv_portrait_y) = CValue(4);
  f.Self(hsv_portrait_w) = CValue(Width(f, CValue(kPortrait)));
  f.Self(hsv_portrait_h) = CValue(Height(f, CValue(kPortrait)));
  f.Self(hsv_small_portrait_wh) = CValue(40);
  f.Self(hsv_draw_portrait) = CValue(true);
  f.Self(hsv_portrait_float) = CValue(false);
  f.Self(hsv_pf_y) = CValue(0);
  f.Self(hsv_pf_t) = CValue(0);
  f.Self(hsv_pf_amp) = CValue(2);
  f.Self(hsv_pf_freq) = CValue(0.1);
  f.Self(hsv_portrait_hovered) = CValue(false);
  f.Self(hsv_portrait_holding) = CValue(false);
  f.Self(hsv_portrait_holding_sprite) = CValue(kPortrait);
  for (const CVariableBinding* v :
       {&hsv_portrait_holding_x, &hsv_portrait_holding_y, &hsv_portrait_holding_offset_x,
        &hsv_portrait_holding_offset_y, &hsv_portrait_holding_center_x, &hsv_portrait_holding_center_y}) {
    f.Self(*v) = CValue(0);
  }
  f.Self(hsv_pickup_frame_sprite) = CValue(kPickupFrame);
  f.Self(hsv_pickup_frame_ii) = CValue(0);
  f.Self(hsv_pickup_frame_iis) = CValue(Frames(f, CValue(kPickupFrame)));
  f.Self(hsv_pickup_frame_is) = CValue(0.15);
  // Perk grid.
  f.Self(hsv_skill_frame) = CValue(kFrame);
  f.Self(hsv_skill_frame_locked) = CValue(kClosedFrame);
  f.Self(hsv_skill_frame_x) = CValue(95);
  f.Self(hsv_skill_frame_y_top) = CValue(69);
  f.Self(hsv_skill_frame_y_bottom) = CValue(123);
  // The row pitch, 54, which both the hit test and the gamepad cursor use; it has to follow the
  // two y values above if they change.
  f.Self(hsv_skill_frame_y_spc) = CValue(123 - 69);
  f.Self(hsv_skill_frame_spc) = CValue(4);
  const double fw = Width(f, CValue(kFrame));
  f.Self(hsv_skill_frame_w) = CValue(fw);
  f.Self(hsv_skill_frame_h) = CValue(Height(f, CValue(kFrame)));
  f.Self(hsv_skill_text_col) = CValue(12769279);
  f.Self(hsv_skill_text_col_hover) = CValue(14743039);
  f.Self(hsv_skill_top_number_ol_col) = CValue(1840691);
  f.Self(hsv_top_number_hovered) = CValue(-1);
  f.Self(hsv_tn_h) = CValue(8);
  f.Self(hsv_skill_frame_skill_offset_x) = CValue(4);
  f.Self(hsv_skill_frame_skill_offset_y) = CValue(10);
  f.Self(hkv_perks) = CValue(0);
  f.Self(hsv_perk_hovered) = CValue(-1);
  f.Self(hsv_perks_to_draw) = CValue(6);
  f.Self(hsv_perk_fade) = CValue(true);
  f.Self(hsv_perk_fade_t) = CValue(0);
  f.Self(hsv_perk_fade_time) = CValue(120);
  f.Self(hsv_perk_fade_alpha) = CValue(1);
  f.Self(hsv_new_sign_sprite) = CValue(kNewSign);
  const double sw = Width(f, CValue(kNewSign));
  f.Self(hsv_new_sign_w) = CValue(sw);
  f.Self(hsv_new_sign_h) = CValue(Height(f, CValue(kNewSign)));
  f.Self(hsv_new_sign_wob_freq) = CValue(0.05);
  f.Self(hsv_new_sign_wob_amp) = CValue(2);
  f.Self(hsv_new_sign_wob_y) = CValue(0);
  f.Self(hsv_new_sign_wob_t) = CValue(0);
  f.Self(hsv_new_sign_base_y) = CValue(-2);
  // Centres the sign on the frame: a frame 40 wide and a sign 20 wide give 10.
  f.Self(hsv_new_sign_x) = f.Call(hsf_round, {CValue(fw * 0.5 - sw * 0.5)});
  // Every position starts closed, so an opener that fills fewer leaves nothing unread.
  for (int k = 0; k < 6; ++k) {
    f.Self(hsv_perk_locked)[k] = CValue(true);
    f.Self(hsv_hh_perk_fade)[k] = CValue(false);
    f.Self(hsv_hh_perk_draw_new)[k] = CValue(false);
  }
  // Prompt, facts and texts.
  f.Self(hsv_prompt_mode) = CValue("standby");
  f.Self(hsv_prompt) = CValue(-4);
  f.Self(hsv_exp_bar_x) = CValue(12);
  f.Self(hsv_exp_bar_y) = CValue(138);
  f.Self(hsv_exp_bar_sprite) = CValue(kExpBar);
  f.Self(hsv_exp_bar_w) = CValue(66);
  f.Self(hsv_exp_bar_h) = CValue(Height(f, CValue(kExpBar)));
  f.Self(hsv_exp_w) = CValue(0);
  f.Self(hsv_stat_text_col) = CValue(5130289);
  f.Self(hsv_name_x) = CValue(8);
  f.Self(hsv_name_y) = CValue(100);
  f.Self(hkv_name) = CValue("name");
  f.Self(hsv_age) = CValue(1);
  f.Self(hsv_age_x) = CValue(22);
  f.Self(hsv_age_y) = CValue(114);
  f.Self(hsv_level_x) = CValue(55);
  f.Self(hsv_level_y) = CValue(114);
  f.Self(hsv_occupation) = CValue("error");
  f.Self(hsv_occupation_x) = CValue(12);
  f.Self(hsv_occupation_y) = CValue(130);
  f.Self(hsv_impression_text_w) = CValue(144);
  f.Self(hsv_impression_text_x) = CValue(144 * 0.5 + 87);
  f.Self(hsv_impression_text_y) = CValue(4);
  f.Self(hsv_impression_text) = CValue(" ");
  // Kick button.
  f.Self(hsv_kick_button_x) = CValue(x + 4);
  f.Self(hsv_kick_button_y) = CValue(y + 159);
  f.Self(hsv_kick_button_sprite) = CValue(kKick);
  const double kw = Width(f, CValue(kKick)), kh = Height(f, CValue(kKick));
  f.Self(hsv_kick_button_w) = CValue(kw);
  f.Self(hsv_kick_button_h) = CValue(kh);
  // Without the button object (a world holding the menu only for its fields) there is no kick button.
  const CValue buttonObject = hh_kit::Obj(f, "obj_button");
  const bool buttons = !buttonObject.IsUndefined() && Num(buttonObject, 0) >= 0;
  // The depth is one less than the menu's, which puts the button in front, as GameMaker draws
  // lower depths later. With -4, its value for no instance, the Live tests in Kick and the Step
  // skip the button.
  f.Self(hsv_kick_button) = !buttons
                                ? CValue(-4)
                                : By(f, hsc_scr_create_button,
                                     {CValue(x + 4), CValue(y + 159), CValue(Num(Game_BuiltinVariable(f, "depth")) - 1),
                                      CValue(kKick), CValue(kw), CValue(kh)});
  // Gamepad.
  f.Self(hsv_gp_x) = CValue(0);
  f.Self(hsv_gp_y) = CValue(0);
  f.Self(hsv_marker_sprite) = CValue(kMarker);
  f.Self(hsv_marker_x1) = CValue(0);
  f.Self(hsv_marker_x2) = CValue(0);
  f.Self(hsv_marker_y1) = CValue(0);
  f.Self(hsv_marker_y2) = CValue(0);
  f.Self(hsv_marker_grid_wh) = CValue(16);
  f.Self(hsv_gp_in_portrait) = CValue(false);
  f.Self(hsv_gp_kick_hovered) = CValue(false);
  f.Self(hsv_gp_just_picked_up_portrait) = CValue(false);
  f.Self(hsv_gp_just_dropped_portrait) = CValue(false);
}

// The button is an instance of its own and would outlive the menu. Doing this here covers the
// close button, a kick, the songwriter's joining and a new opening alike.
QXL_EVENT(obj_hh_menu, Destroy, 0) { hh_screens::Destroy(f, f.Self(hsv_kick_button)); }

QXL_EVENT(obj_hh_menu, Step, 1) {
  if (hh_menu_step::Shown(f)) hh_screens::By(f, hsc_scr_dark_screen_left);
}

// The order matters. Slot data and animations come first, so they go on behind an open question;
// then the question or the close button may end the step. Navigation precedes the pointer and the
// pointer the hit tests, and Kick follows Navigate so that a gamepad press counts at once. The
// drag comes last because it can destroy the menu.
QXL_EVENT(obj_hh_menu, Step, 0) {
  using namespace hh_menu_step;
  if (!Shown(f)) return;
  const bool gamepad = Gamepad(f), focusRight = FocusRight(f);
  const bool pickup = Is(f.Self(hkv_mode), "pickup");
  // Seat data.
  const int32_t slot = hh_kit::Whole(f.Self(hsv_slot), -1);
  if (slot != -1 && slot < hh_kit::Slots(f)) {
    const CValue ui = hh_kit::Social(f);
    const double level = Num(f.Of(ui, hkv_slot_level)[slot]);
    // The goal grows with the level: exp_max 100, exp_extra 50 and level 2 make 200, so 50 points
    // fill 50 / 200 * 66 = 16.5 pixels of the bar. A goal of 0 gives an empty bar rather than a
    // division by zero.
    const double goal = Num(f.Of(ui, hkv_exp_max)) + Num(f.Of(ui, hkv_exp_extra)) * level;
    f.Self(hsv_exp_w) = CValue(goal != 0 ? Num(f.Of(ui, hkv_slot_exp)[slot]) / goal * Num(f.Self(hsv_exp_bar_w)) : 0);
    f.Self(hsv_level) = CValue(level);
  }
  // Pick-up frame, reveal fade, sign wobble, portrait bob.
  f.Self(hsv_portrait_float) = CValue(pickup);
  if (pickup) {
    double ii = Num(f.Self(hsv_pickup_frame_ii)) + Num(f.Self(hsv_pickup_frame_is));
    // Wraps to frame 0 at the end: at 0.15 a step, four frames last 27 steps.
    if (ii >= Num(f.Self(hsv_pickup_frame_iis))) ii = 0;
    f.Self(hsv_pickup_frame_ii) = CValue(ii);
  }
  if (Yes(f.Self(hsv_perk_fade))) {
    // Alpha falls evenly from 1 to 0: after 30 of 120 steps it is 0.75. At the end the flag goes
    // off and the counter is not restarted here, so the reveal plays once for a menu.
    const double t = Num(f.Self(hsv_perk_fade_t)) + 1, time = Num(f.Self(hsv_perk_fade_time));
    f.Self(hsv_perk_fade_t) = CValue(t);
    f.Self(hsv_perk_fade_alpha) = CValue(t >= time ? 0.0 : 1 - t / time);
    if (t >= time) f.Self(hsv_perk_fade) = CValue(false);
  }
  const double wt = Num(f.Self(hsv_new_sign_wob_t)) + 1;
  f.Self(hsv_new_sign_wob_t) = CValue(wt);
  // A sine of the step count: frequency 0.05 repeats about every 126 steps, and amplitude 2 keeps
  // the sign within 2 pixels either way. The portrait bob below works alike, at 0.1 and about 63
  // steps.
  f.Self(hsv_new_sign_wob_y) =
      CValue(std::sin(Num(f.Self(hsv_new_sign_wob_freq)) * wt) * Num(f.Self(hsv_new_sign_wob_amp)));
  if (pickup) {
    const double pt = Num(f.Self(hsv_pf_t)) + 1;
    f.Self(hsv_pf_t) = CValue(pt);
    f.Self(hsv_pf_y) = CValue(std::sin(Num(f.Self(hsv_pf_freq)) * pt) * Num(f.Self(hsv_pf_amp)));
  }
  By(f, hsc_scr_dark_screen_right);
  if (Question(f)) return;
  if (Yes(TopBar(f, hsc_scr_top_close_button_right_clicked))) {
    f.Call(fn_instance_destroy);
    return;
  }
  // Navigation rests while the portrait is carried, so the press that drops or cancels cannot also
  // grab again or move this cursor.
  if (gamepad && focusRight && !Yes(f.Self(hsv_portrait_holding))) Navigate(f);
  // Pointer: the mouse, or the top-left corner of the gamepad cell.
  const double x = Num(f.Self(hsv_x)), y = Num(f.Self(hsv_y));
  const double fw = Num(f.Self(hsv_skill_frame_w)), fh = Num(f.Self(hsv_skill_frame_h));
  const double colPitch = fw + Num(f.Self(hsv_skill_frame_spc)), rowPitch = Num(f.Self(hsv_skill_frame_y_spc));
  const double gridX = x + Num(f.Self(hsv_skill_frame_x)), gridY = y + Num(f.Self(hsv_skill_frame_y_top));
  double px = Num(Global(var_MX).Get()), py = Num(Global(var_MY).Get());
  int hovered = -1, number = -1;
  if (gamepad) {
    // This is exactly the cell's corner, so the hit test below needs its inclusive lower bounds to
    // find the cell.
    px = gridX + Num(f.Self(hsv_gp_x)) * colPitch;
    py = gridY + Num(f.Self(hsv_gp_y)) * rowPitch;
    if (Yes(f.Self(hsv_gp_in_portrait))) {
      Marker(f, x + Num(f.Self(hsv_portrait_x)), y + Num(f.Self(hsv_portrait_y)), Num(f.Self(hsv_portrait_w)),
             Num(f.Self(hsv_portrait_h)));
    } else if (Yes(f.Self(hsv_gp_kick_hovered)) && Live(f, f.Self(hsv_kick_button))) {
      const CValue b = f.Self(hsv_kick_button);
      Marker(f, Num(f.Of(b, hsv_x)), Num(f.Of(b, hsv_y)), Num(f.Of(b, hkv_w)), Num(f.Of(b, hkv_h)));
      f.Of(b, hsv_hovered) = CValue(true);
    } else {
      Marker(f, px, py, fw, fh);
    }
  }
  // Perk and numeral hit test, over the positions the hitchhiker has.
  const int32_t perks = hh_kit::Whole(f.Self(hkv_perks));
  const double tn = Num(f.Self(hsv_tn_h));
  const bool focus = Exists(f, "obj_skill_focus");
  for (int i = 0; i < perks && i < 6; ++i) {
    // Positions run down the columns: 0 and 1 fill the first, 2 and 3 the second, 4 and 5 the
    // third, so position 3 is column 1, row 1.
    const int c = i / 2, r = i % 2;
    const double fx = gridX + c * colPitch, fy = gridY + r * rowPitch;
    if (fx <= px && px <= fx + fw && fy <= py && py <= fy + fh && !focus && !Yes(f.Self(hsv_perk_locked)[i])) {
      hovered = i;
    }
    // The numeral's box is centred over the column and ends just above the grid. The test against
    // ty is strict, so a gamepad cursor on row 0, where py equals ty, does not hit it. Both
    // positions of a column give the same number, so one perk is enough to make its numeral
    // respond.
    const double tx = fx + fw * 0.5, ty = gridY;
    if (tx - tn / 2 <= px && px < tx + tn / 2 && ty - tn <= py && py < ty) number = c;
  }
  f.Self(hsv_perk_hovered) = CValue(hovered);
  f.Self(hsv_top_number_hovered) = CValue(number);
  // Numerals count from 0 and levels from 1: at level 2, numbers 0 and 1 respond and 2 does not.
  if (number != -1 && number + 1 <= Num(f.Self(hsv_level))) {
    PointCursor(f);
    if (Click(f)) {
      f.Self(hsv_impression_text) = f.Call(qxl_Script_scr_hh_get_impression, {f.Self(hkv_hh_id), CValue(number + 1)});
    }
  }
  if (hovered != -1) PerkTooltip(f, hovered);
  Kick(f);
  if (!pickup) return;
  const double lx = x + Num(f.Self(hsv_portrait_x)), ly = y + Num(f.Self(hsv_portrait_y));
  const bool over =
      lx <= px && px <= lx + Num(f.Self(hsv_portrait_w)) && ly <= py && py <= ly + Num(f.Self(hsv_portrait_h));
  f.Self(hsv_portrait_hovered) = CValue(over);
  if (over) {
    PointCursor(f);
    PortraitTooltip(f);
  }
  // The result is not needed because nothing follows: false means the songwriter's joining
  // destroyed the menu, so code added below would have to check it first.
  hh_menu_pickup::Drag(f, px, py, gamepad);
}

QXL_EVENT(obj_hh_menu, Step, 2) {
  using namespace hh_menu_step;
  // This is the End Step, which runs after the normal Step that sets these flags, so each lasts
  // for one step and the next press counts again.
  f.Self(hsv_gp_just_picked_up_portrait) = CValue(false);
  f.Self(hsv_gp_just_dropped_portrait) = CValue(false);
  if (Gamepad(f) && FocusRight(f) && Yes(f.Self(hsv_gp_in_portrait))) {
    f.Of(Input(f), var_draw_gp_legend) = CValue(true);
    f.Of(Input(f), hsv_gp_legend_string) = CValue("[spr_gp_icon_face1,0]/[spr_gp_icon_face3,0]: Pick up.");
  }
}
