// The garage screen's repair panel: its slide in and out, the eight job
// lines written one after another, and the full and budget repairs sold
// through a question box.
// Invariants: the price per point is fixed for the instance; the points and
// the cost are worked out again from the durability at the moment of the
// "yes"; a "yes" pays at most once per question box; without the money
// nothing is paid or repaired.
#include <cmath>
#include <string>

#include "game/frame/FrameScripts.h"
#include "game/garage/GarageKit.h"
#include "game/garage/GarageScripts.h"
#include "game/garage/GarageUi.h"

namespace garage_repair {

using garage_kit::Call;
using garage_kit::Is;
using garage_kit::Num;
using garage_kit::Obj;
using garage_kit::Yes;

// Runs the repair panel as a small state machine kept in variables of the garage screen. Create
// builds the buttons, job list and price and must come first. Open starts the slide in as "intro",
// Slides turns that into "writing" when the panel has arrived, and Service fades in the lines and
// moves on to "select". There Select reads the buttons and may put up a question box ("prompt"),
// which Answer settles before going back to "select". Slides has to run in every screen mode so
// that the panel can still leave, while Service and Deactivate take turns by the screen's `mode`.
const char* const kJobs[] = {"-Tighten the fan belt",     "-Swap the wiper blades",   "-Top up the brake fluid",
                             "-Chase the rattle in the dash", "-Re-gap the spark plugs", "-Patch the tyres",
                             "-Seal the oil pan",         "-Flush the cooling lines", "-Reset the timing",
                             "-Clean the fuse box",       "-Check the air filter",    "-Argue with the radio",
                             "-Hum along to the engine",  "-Tighten the fuel cap",    "-General tune-up",
                             "-Balance the wheels",       "-Kick the tyres",          "-Second cup of tea",
                             "-Polish the mirrors",       "-Scrape off the rust",     "-Grease the hinges",
                             "-Sigh at the mileage",      "-Measure the tread"};

// A variable that holds no number, or a number that is not finite, reads as 0 here, so the
// arithmetic below needs no checks of its own.
double Self(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Self(b) = v; }

// Points up to the car's maximum, from the stats controller's maximum and the current durability
// stat. With a maximum of 100 and a durability of 63 this is 37.
double Missing(const CScriptFrame& f) {
  return Num(f.Of(garage_kit::Stats(f), grv_car_health_max).Get()) -
         Num(Call(f, grc_scr_stat_check, {CValue("durability")}));
}
// With 37 points missing, the full repair costs 37 * 5 = 185, or 111 at the mechanic's price of 3.
// Nothing is stored, so a call after the durability has changed gives another offer.
Offer Full(const CScriptFrame& f) {
  const double points = Missing(f);
  return {points, points * Self(f, grv_rep_cost_per_durability)};
}
// Sells 40 percent of the missing points, rounded down before the price is taken so that the cost
// fits the whole points sold: 37 missing gives floor(14.8) = 14 points for 70 at a price of 5.
// With 2 missing, 0.8 rounds down to 0 and there is nothing to sell, which Select answers with its
// own message.
Offer Budget(const CScriptFrame& f) {
  const double points = std::floor(0.4 * Missing(f));
  return {points, points * Self(f, grv_rep_cost_per_durability)};
}

// Copies both costs into the instance's variables. Needs the price per point to be set already. A
// sale doesn't use these copies: the question text and the payment call Full or Budget again.
void Prices(const CScriptFrame& f) {
  Set(f, grv_full_price, CValue(Full(f).cost));
  Set(f, grv_budget_price, CValue(Budget(f).cost));
}

// Plays one random sound of the "sfx_quill" tag. Slides calls it for the first job line and
// Service for each following one, so eight lines give eight sounds and none after the last.
void Quill(const CScriptFrame& f) {
  Call(f, grc_scr_sfx_play,
       {Call(f, grc_scr_get_random_asset_from_tag, {CValue("sfx_quill")}), CValue(false), CValue(false)});
}

void Create(const CScriptFrame& f) {
  const CValue panel = garage_kit::Sprite(f, "spr_garage_repair_panel");
  Set(f, grv_repair_bg, panel);
  // A sprite that isn't found has a negative index. The width is then 0 and the buttons still land
  // at x 360, because their x doesn't depend on the width.
  const double w = Num(panel, -1) >= 0 ? Num(f.Call(grf_sprite_get_width, {panel})) : 0;
  Set(f, grv_repair_bg_w, CValue(w));
  const bool mechanic = Yes(Call(f, grc_scr_got_trait, {CValue("mechanic")}));
  // The trait is read here and not again, so a question box and its payment can't differ in the
  // price per point.
  Set(f, grv_rep_cost_per_durability, CValue(mechanic ? 3 : 5));
  Set(f, grv_repair_mode, CValue("select"));
  // -4 refers to no instance; -1 would mean the garage screen itself.
  Set(f, grv_prompt, CValue(-4));
  Set(f, grv_prompt_mode, CValue("none"));
  Set(f, grv_fb_hovered_last_step, CValue(false));
  Set(f, grv_bb_hovered_last_step, CValue(false));
  Set(f, grv_repair_bg_y_out, CValue(270));
  Set(f, grv_repair_bg_y_in, CValue(27));
  Set(f, grv_repair_bg_x, CValue(360 - w * 0.5));
  Set(f, grv_repair_bg_y, CValue(270));
  Set(f, grv_repair_bg_tween_t, CValue(0));
  Set(f, grv_repair_bg_tween_time, CValue(30));
  Set(f, grv_repair_bg_tween_in, CValue(false));
  Set(f, grv_repair_bg_tween_out, CValue(false));
  const double bx = 360 - w * 0.5 + w * 0.5;
  Set(f, grv_repair_button_x, CValue(bx));
  Set(f, grv_repair_button_full_y, CValue(27 + 130));
  Set(f, grv_repair_button_budget_y, CValue(27 + 144));
  Set(f, grv_repair_button_full_text, CValue("[Full Repair]"));
  Set(f, grv_repair_button_budget_text, CValue("[Budget Repair]"));
  const CValue font = garage_kit::Sprite(f, "fnt_garage_panel");
  // The buttons go one depth nearer to the viewer than the screen that owns them. This relies on
  // the Create event having set the screen's depth first: from -1 the buttons get -2.
  const double depth = Num(Game_BuiltinVariable(f, "depth"), -1);
  auto button = [&](double y, const char* caption) {
    const CValue b = Call(f, grc_scr_create_button_text, {CValue(bx), CValue(y), CValue(depth - 1), CValue(caption), font});
    Call(f, grc_scr_button_set_colors, {b, CValue(0x99552F), CValue(0x666666), CValue(0xE57F46)});
    return b;
  };
  // 157 and 171 are the two y values stored above as 27 + 130 and 27 + 144, measured from the
  // panel's resting place at y 27. If that place moves, these have to move with it.
  Set(f, grv_repair_button_full, button(157, "[Full Repair]"));
  Set(f, grv_repair_button_budget, button(171, "[Budget Repair]"));
  // The list belongs to this instance and is not freed by itself; CleanUp destroys it. It takes
  // more jobs than the eight lines shown, so a shuffle changes which jobs appear and not just
  // their order.
  const CValue jobs = f.Call(grf_ds_list_create);
  for (const char* job : kJobs) f.Call(grf_ds_list_add, {jobs, CValue(job)});
  f.Call(grf_ds_list_shuffle, {jobs});
  Set(f, grv_repair_text_list, jobs);
  Set(f, grv_repair_desc_text, CValue("Choose type of service:"));
  Set(f, grv_repair_desc_x, CValue(w * 0.5));
  Set(f, grv_repair_desc_y, CValue(113));
  Set(f, grv_repair_text_col, CValue(0x666666));
  Set(f, grv_repair_text_x, CValue(38));
  Set(f, grv_repair_text_start_y, CValue(43));
  Set(f, grv_repair_text_spc, CValue(7));
  Set(f, grv_repair_texts_max, CValue(8));
  const CValue circle = garage_kit::Sprite(f, "spr_garage_pen_circle");
  Set(f, grv_repair_circle_sprite, circle);
  // Without the sprite the frame count is 1, so the "last frame" that Select holds, count minus 1,
  // is still frame 0.
  Set(f, grv_repair_circle_iis, Num(circle, -1) >= 0 ? f.Call(grf_sprite_get_number, {circle}) : CValue(1));
  Set(f, grv_repair_circle_ii, CValue(0));
  Set(f, grv_repair_circle_is, CValue(0.25));
  // Eight entries to match the limit of eight lines above: Service uses the current line as index
  // into this array, so a higher limit needs a longer array here and in Open.
  for (int32_t i = 0; i < 8; ++i) f.Self(grv_repair_text_alpha)[i] = CValue(0);
  Set(f, grv_repair_budget_texts_remove, CValue(4));
  // Called once the list, the line limit and the number of lines to remove are set; Open calls it
  // again after its own shuffle.
  f.Call(qxl_Script_scr_repair_set_budget_texts);
  Set(f, grv_budget_repair_disabled_title, CValue("Not available"));
  Set(f, grv_budget_repair_disabled_text, CValue("Car's already in good enough condition. Full repair only"));
  Set(f, grv_repair_text_current, CValue(0));
  Set(f, grv_repair_text_write_t, CValue(0));
  Set(f, grv_repair_text_write_time, CValue(12));
  // Has to come after the price per point is set above, otherwise both prices would be worked out
  // from a missing number.
  Prices(f);
  Set(f, grv_gp_repair_option, CValue(0));
}

// Brings the panel in and starts the writing from the beginning: all lines invisible, the jobs in
// a new order. The mode "intro" keeps Service from writing or selling until Slides reports the
// arrival.
void Open(const CScriptFrame& f) {
  Call(f, grc_scr_sfx_play, {garage_kit::Sprite(f, "snd_garage_repair_panel")});
  const bool wasOut = Yes(f.Self(grv_repair_bg_tween_out).Get());
  Set(f, grv_repair_bg_tween_in, CValue(true));
  // A panel caught on its way out turns round where it is. After 10 of 30 steps out it stands a
  // quarter of the way at y 87.75; starting the way in at step 20, three quarters done, gives the
  // same 87.75, because the curve is symmetric. The old flag and time must be read before they are
  // overwritten.
  Set(f, grv_repair_bg_tween_t, CValue(wasOut ? Self(f, grv_repair_bg_tween_time) - Self(f, grv_repair_bg_tween_t) : 0));
  Set(f, grv_repair_bg_tween_out, CValue(false));
  Set(f, grv_repair_mode, CValue("intro"));
  for (int32_t i = 0; i < 8; ++i) f.Self(grv_repair_text_alpha)[i] = CValue(0);
  Set(f, grv_repair_text_current, CValue(0));
  Set(f, grv_repair_text_write_t, CValue(0));
  f.Call(grf_ds_list_shuffle, {f.Self(grv_repair_text_list).Get()});
  f.Call(qxl_Script_scr_repair_set_budget_texts);
}

// Mirror of Open's slide, with the same turn in mid-way; `toShop` just picks the sound. It leaves
// the screen's `mode` alone, so the caller sets the next one.
void Hide(const CScriptFrame& f, bool toShop) {
  Call(f, grc_scr_sfx_play, {garage_kit::Sprite(f, toShop ? "snd_garage_store_panel" : "snd_garage_repair_panel")});
  const bool wasIn = Yes(f.Self(grv_repair_bg_tween_in).Get());
  Set(f, grv_repair_bg_tween_out, CValue(true));
  Set(f, grv_repair_bg_tween_t, CValue(wasIn ? Self(f, grv_repair_bg_tween_time) - Self(f, grv_repair_bg_tween_t) : 0));
  Set(f, grv_repair_bg_tween_in, CValue(false));
}

// Moves the panel between y 270 and y 27 in 30 steps. Open and Hide each clear the other's flag,
// so one direction runs at a time and both can share the one step counter, which goes back to 0 at
// the end.
void Slides(const CScriptFrame& f) {
  const double in = Self(f, grv_repair_bg_y_in), out = Self(f, grv_repair_bg_y_out);
  const double time = Self(f, grv_repair_bg_tween_time);
  if (Yes(f.Self(grv_repair_bg_tween_in).Get())) {
    f.Self(grv_repair_bg_tween_t) += CValue(1);
    const double t = Self(f, grv_repair_bg_tween_t);
    Set(f, grv_repair_bg_y, CValue(garage_ui::TweenSine(f, t, out, in - out, time)));
    if (t >= time) {
      Set(f, grv_repair_bg_tween_t, CValue(0));
      Set(f, grv_repair_bg_tween_in, CValue(false));
      // Set before Service runs in the same step, so the first line starts to appear at once. The
      // way out has no such follow-up, since the screen has already chosen its next mode.
      Set(f, grv_repair_mode, CValue("writing"));
      Quill(f);
    }
  }
  if (Yes(f.Self(grv_repair_bg_tween_out).Get())) {
    f.Self(grv_repair_bg_tween_t) += CValue(1);
    const double t = Self(f, grv_repair_bg_tween_t);
    Set(f, grv_repair_bg_y, CValue(garage_ui::TweenSine(f, t, in, out - in, time)));
    if (t >= time) {
      Set(f, grv_repair_bg_tween_t, CValue(0));
      Set(f, grv_repair_bg_tween_out, CValue(false));
    }
  }
}

// Runs on each step outside the repair mode and switches the buttons off without destroying them;
// Service switches them on again. The existence test avoids writing to a button that is gone.
void Deactivate(const CScriptFrame& f) {
  for (const CVariableBinding* b : {&grv_repair_button_full, &grv_repair_button_budget}) {
    const CValue button = f.Self(*b).Get();
    if (garage_kit::IsNumber(button) && f.Call(fn_instance_exists, {button}).Bool()) {
      f.Of(button, grv_active) = CValue(false);
    }
  }
}

// A box with nothing to answer. Its handle isn't kept and the repair mode doesn't change, so
// Answer never waits for it.
void Message(const CScriptFrame& f, const CValue& title, const CValue& text) {
  Call(f, grc_scr_create_prompt_empty, {title, text, f.SelfValue()});
}

// Puts up a question and hands control to Answer. The box is remembered in `prompt`, and the
// prompt mode records which repair the "yes" will stand for, so it must match the offer in the
// text.
void Ask(const CScriptFrame& f, const char* title, const std::string& text, const char* mode) {
  Set(f, grv_prompt, Call(f, grc_scr_create_prompt, {CValue(title), CValue(text.c_str()), f.SelfValue()}));
  Set(f, grv_repair_mode, CValue("prompt"));
  Set(f, grv_prompt_mode, CValue(mode));
}

std::string Whole(const CScriptFrame& f, double d) { return Game_TextOf(f.Call(fn_string, {CValue(d)})); }

// Handles one step of choosing. Prices are renewed first, then the gamepad's choice is written
// into the buttons' own hover and click flags, so that mouse and gamepad share all the code after
// that.
void Select(const CScriptFrame& f, bool gamepad, bool right) {
  Prices(f);
  const CValue full = f.Self(grv_repair_button_full).Get(), budget = f.Self(grv_repair_button_budget).Get();
  if (gamepad && right) {
    if (Yes(Call(f, grc_input_check_pressed, {CValue("down")}))) Set(f, grv_gp_repair_option, CValue(1));
    // Read after "down", so "up" wins when both are pressed in one step. The choice is kept
    // between steps until the player leaves for the shop.
    if (Yes(Call(f, grc_input_check_pressed, {CValue("up")}))) Set(f, grv_gp_repair_option, CValue(0));
    const CValue chosen = Self(f, grv_gp_repair_option) == 1 ? budget : full;
    f.Of(chosen, grv_hovered) = CValue(true);
    if (Yes(Call(f, grc_input_check_pressed, {CValue("accept")}))) f.Of(chosen, grv_clicked) = CValue(true);
  }
  const bool fullHover = Yes(f.Of(full, grv_hovered).Get()), budgetHover = Yes(f.Of(budget, grv_hovered).Get());
  const CValue pen = Call(f, grc_scr_get_random_asset_from_tag, {CValue("sfx_pen_circle")});
  // The sound belongs to the step in which the pointer arrives: it needs a hover now and none on
  // the last step. That is why the two flags are updated after these tests and not before.
  if (fullHover && !Yes(f.Self(grv_fb_hovered_last_step).Get())) Call(f, grc_scr_sfx_play, {pen});
  if (budgetHover && !Yes(f.Self(grv_bb_hovered_last_step).Get())) Call(f, grc_scr_sfx_play, {pen});
  Set(f, grv_fb_hovered_last_step, CValue(fullHover));
  Set(f, grv_bb_hovered_last_step, CValue(budgetHover));
  if (!fullHover && !budgetHover) {
    Set(f, grv_repair_circle_ii, CValue(0));
  } else {
    f.Self(grv_repair_circle_ii) += f.Self(grv_repair_circle_is).Get();
    const double frames = Self(f, grv_repair_circle_iis);
    // The circle is drawn once and then held. With 6 frames at 0.25 per step it reaches 6 after 24
    // steps and is set back to 5, so from then on it moves between 5 and 5.75, within the last
    // frame.
    if (Self(f, grv_repair_circle_ii) >= frames) Set(f, grv_repair_circle_ii, CValue(frames - 1));
  }
  const CValue stats = garage_kit::Stats(f);
  const bool whole = Num(f.Of(stats, grv_car_health).Get()) >= Num(f.Of(stats, grv_car_health_max).Get());
  // Skipped while a question or message box is open, so repeated clicks don't pile up the same
  // message.
  auto wholeMessage = [&] {
    if (!garage_kit::Exists(f, "obj_prompt")) Message(f, CValue("Durability max"), CValue("No need for repairs!"));
  };
  if (Yes(f.Of(full, grv_clicked).Get())) {
    if (whole) {
      wholeMessage();
    } else {
      Ask(f, "Full Repair", "Fully repair car for " + Whole(f, Full(f).cost) + " cash.", "full_repair");
    }
    // Cleared whatever the outcome, so that one click is answered once and not again on the next
    // step.
    f.Of(full, grv_clicked) = CValue(false);
  }
  if (Yes(f.Of(budget, grv_clicked).Get())) {
    const Offer offer = Budget(f);
    // Asked before the zero offer: a car in full health gets "No need for repairs!", while a
    // slightly damaged one is told that just the full repair is on sale.
    if (whole) {
      wholeMessage();
    } else if (offer.points == 0) {
      Message(f, f.Self(grv_budget_repair_disabled_title).Get(), f.Self(grv_budget_repair_disabled_text).Get());
    } else {
      Ask(f, "Budget Repair",
          "Repair " + Whole(f, offer.points) + " durability for " + Whole(f, offer.cost) + " cash.", "budget_repair");
    }
    f.Of(budget, grv_clicked) = CValue(false);
  }
}

// Waits while the box exists without a "yes". Once it is gone, for whatever reason, choosing
// starts again; a "no" therefore needs no branch of its own.
void Answer(const CScriptFrame& f) {
  const CValue prompt = f.Self(grv_prompt).Get();
  const bool there = garage_kit::IsNumber(prompt) && f.Call(fn_instance_exists, {prompt}).Bool();
  if (there && Is(f.Of(prompt, grv_choice).Get(), "yes") && !Is(f.Self(grv_prompt_mode).Get(), "none")) {
    // Worked out while the prompt mode still names the repair. Once that is "none", the test would
    // fall through to the full repair even for a budget sale.
    const Offer offer = Is(f.Self(grv_prompt_mode).Get(), "budget_repair") ? Budget(f) : Full(f);
    // Acted on once: the box keeps its answer until it removes itself.
    Set(f, grv_prompt_mode, CValue("none"));
    // Exactly enough money is enough: 185 pays a repair of 185. The offer is a copy, so raising
    // the durability first doesn't change the amount taken afterwards.
    if (Num(Call(f, grc_scr_stat_check, {CValue("money")})) >= offer.cost) {
      Call(f, grc_scr_stat_change, {CValue("durability"), CValue(offer.points)});
      Call(f, grc_scr_stat_change, {CValue("money"), CValue(-offer.cost)});
      Call(f, grc_scr_sfx_play, {garage_kit::Sprite(f, "snd_garage_repair_paid")});
      Call(f, grc_scr_trigger_car_repair);
    } else {
      Message(f, f.Call(qxl_Script_scr_menu_text_get, {CValue("not_enough_money_title")}),
              f.Call(qxl_Script_scr_menu_text_get, {CValue("not_enough_money_desc")}));
    }
  }
  if (!there) Set(f, grv_repair_mode, CValue("select"));
}

// One step of the panel while the screen is in "repair". It writes a line if writing is under way,
// keeps the buttons switched on, and then lets Select or Answer act.
void Service(const CScriptFrame& f) {
  const bool gamepad = garage_ui::GamepadInUse(f), right = garage_ui::FocusRight(f);
  if (Is(f.Self(grv_repair_mode).Get(), "writing")) {
    f.Self(grv_repair_text_write_t) += CValue(1);
    const int32_t line = int32_t(Self(f, grv_repair_text_current));
    const double t = Self(f, grv_repair_text_write_t), time = Self(f, grv_repair_text_write_time);
    // Each line takes 12 steps to appear: step 3 gives an alpha of 0.25 and step 12 gives 1. Eight
    // lines are finished after 96 steps.
    f.Self(grv_repair_text_alpha)[line] = CValue(garage_ui::TweenLinear(f, t, 0, 1, time));
    if (t >= time) {
      Set(f, grv_repair_text_write_t, CValue(0));
      f.Self(grv_repair_text_current) += CValue(1);
      if (Self(f, grv_repair_text_current) >= Self(f, grv_repair_texts_max)) {
        Set(f, grv_repair_mode, CValue("select"));
      } else {
        Quill(f);
      }
    }
  }
  for (const CVariableBinding* b : {&grv_repair_button_full, &grv_repair_button_budget}) {
    const CValue button = f.Self(*b).Get();
    if (garage_kit::IsNumber(button) && f.Call(fn_instance_exists, {button}).Bool()) {
      f.Of(button, grv_active) = CValue(true);
    }
  }
  // The mode is read anew, so the step that finishes the last line can already take a choice. A
  // question asked by Select waits for the next step before Answer looks at it.
  if (Is(f.Self(grv_repair_mode).Get(), "select")) {
    Select(f, gamepad, right);
  } else if (Is(f.Self(grv_repair_mode).Get(), "prompt")) {
    Answer(f);
  }
}

// Frees what Create made: both buttons and the job list. The buttons are instances of their own
// and may already have been destroyed, hence the test before each.
void CleanUp(const CScriptFrame& f) {
  for (const CVariableBinding* b : {&grv_repair_button_full, &grv_repair_button_budget}) {
    const CValue button = f.Self(*b).Get();
    if (garage_kit::IsNumber(button) && f.Call(fn_instance_exists, {button}).Bool()) {
      f.Call(fn_instance_destroy, {button});
    }
  }
  const CValue jobs = f.Self(grv_repair_text_list).Get();
  if (garage_kit::IsNumber(jobs)) f.Call(grf_ds_list_destroy, {jobs});
}

}  // namespace garage_repair
