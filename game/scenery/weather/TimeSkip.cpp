// A time skip, obj_time_pass: the screen darkens, the clock and a day and
// night time line show while the run record's clock ticks fast up to the
// goal, the screen lightens, and the activity's outcome is applied.
// Invariant: the skip never moves the clock itself; it only compares it with
// its goal, and a clock that passes the goal without meeting it (a span the
// 15-minute ticks cannot hit) still ends the waiting at that tick.
#include <cmath>

#include "game/frame/FrameScripts.h"
#include "game/scenery/weather/ClockScripts.h"
#include "game/scenery/weather/TimeSkipNames.h"
#include "game/scenery/weather/TimeSkipScripts.h"
#include "game/stats/AilmentScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsScripts.h"

namespace time_skip {

using namespace stats_kit;

constexpr int kWhite = 16777215;

CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
CValue Clock(const CScriptFrame& f, const CVariableBinding& name) { return f.Of(Stats(f), name); }
CValue Mine(const CScriptFrame& f, const CVariableBinding& name) { return f.Self(name); }
bool Night(const CScriptFrame& f) { return Flag(f.Call(qxl_Script_scr_is_night)); }

// The clock as minutes of the run: the days passed and the time of day.
double RunMinute(const CScriptFrame& f) {
  // Two days passed and 3:15 give 2 x 1440 + 195 = 3075. Unlike the calendar day, which
  // scr_pass_time wraps at day_max, this figure can be compared across the wrap.
  return Num(Clock(f, var_total_days), 0).Real() * 1440 + Num(Clock(f, var_time_hour), 0).Real() * 60 +
         Num(Clock(f, var_time_minute), 0).Real();
}

void Change(const CScriptFrame& f, const char* stat, const CValue& amount) {
  Game_CallByName(f, skip_call_scr_stat_change, {CValue(stat), amount, CValue(), CValue()});
}
void Add(const CScriptFrame& f, const char* name) { f.Call(qxl_Script_scr_ailment_add, {CValue(name)}); }
void Cure(const CScriptFrame& f, const char* name) { f.Call(qxl_Script_scr_ailment_cure, {CValue(name), CValue()}); }
bool Got(const CScriptFrame& f, const char* name) { return Flag(f.Call(qxl_Script_scr_ailment_got, {CValue(name)})); }

// An entry of another object's array field, undefined outside it.
CValue Entry(const CScriptFrame& f, const char* object, const CVariableBinding& field, const CValue& index) {
  // The result for a bad index is undefined, so a job without an entry, such as -1, matches no
  // name in Work.
  const CValue array = Read(f, object, field);
  if (!IsNumber(index) || index.Real() < 0 || index.Real() >= array.Length()) return CValue();
  return array[int(index.Real())];
}

// Six and twelve hours at the hostel have the same effects; only the length of the skip differs.
void Hostel(const CScriptFrame& f) {
  Game_CallByName(f, skip_call_scr_trigger_sleep);
  Game_CallByName(f, call_scr_quest_objective_progress, {CValue("relax"), CValue(1)});
  Change(f, "energy", CValue(HasPerk(f, "sleeper_less_energy") ? 8 : 10));
  Change(f, "money", CValue(-10));
  Cure(f, "starving");
  Cure(f, "dirty");
  Add(f, "happy");
  Add(f, "satisfied");
  // The trait is tested before the count below can grant it, so the night that earns it does not
  // also roll for a skill point.
  if (HasTrait(f, "comfortable") && Flag(Game_CallByName(f, skip_call_scr_percent_chance, {CValue(50)}))) {
    Game_CallByName(f, skip_call_scr_gain_skill_point, {CValue(1)});
    Game_CallByName(f, call_scr_create_prompt_empty,
                    {CValue("Comfortable!"), CValue("You got a skill point!"), SelfId(f)});
  }
  // Hostel nights (slot 8) against their goal (slot 9); later nights still count.
  const CValue s = Stats(f);
  f.Of(s, var_counter)[8] += 1;
  // Equality rather than "at least" makes the trait come once: with a goal of 5, the fifth night
  // grants it and the sixth no longer matches.
  if (CValue(f.Of(s, var_counter)[8].Get()) == CValue(f.Of(s, var_counter)[9].Get())) {
    Game_CallByName(f, call_scr_trait_gain, {CValue("comfortable")});
  }
}

// Changes the pay held on the skip itself, so it must run before Work pays it out: 50 becomes 25.
void HalvePay(const CScriptFrame& f, const char* title, const char* text) {
  f.Self(skip_work_pay) = Mine(f, skip_work_pay) / 2;
  Game_CallByName(f, call_scr_create_prompt_empty, {CValue(title), CValue(text)});
}

void Work(const CScriptFrame& f) {
  // Must come before the cure further down, which would hide that the work was done while
  // inspired.
  if (Got(f, "inspired")) Game_CallByName(f, call_scr_trait_gain, {CValue("inspired_worker")});
  const CValue job = Mine(f, skip_work_id);
  // Drunk is tested first and high only otherwise, so the pay is halved once at most. A bartender
  // who started drunk keeps the full pay. Both flags describe the start of the job, not the state
  // after it.
  if (Flag(Mine(f, skip_started_work_drunk))) {
    if (job != Game_CallByName(f, skip_call_scr_work_get_id, {CValue("bartender_work")})) {
      HalvePay(f, "Drunk!", "Pay was cut in half, since you were drunk while working!");
    }
  } else if (Flag(Mine(f, skip_started_work_high))) {
    HalvePay(f, "High!", "Pay was cut in half, since you were high while working!");
  }
  // The cost is stored as a positive amount and subtracted here; a missing one counts as 0.
  Change(f, "energy", CValue(0) - Num(Mine(f, skip_work_energy_cost), 0));
  Change(f, "money", Num(Mine(f, skip_work_pay), 0));
  Cure(f, "inspired");
  Game_CallByName(f, skip_call_scr_trigger_work);
  const CValue name = Entry(f, "obj_work_list", skip_work_id, job);
  if (IsText(name, "bartender_work")) Add(f, "drunk");
  // Jobs in this list leave the driver dirty. A new dirty job needs its dev name added here.
  for (const char* dirty : {"toilet_cleaner", "janitor_work", "camping_work", "manual_labor", "farm_work"}) {
    if (IsText(name, dirty)) Add(f, "dirty");
  }
  // Taking the permanent position ends the run, after its pay and effects have been applied.
  if (job == Game_CallByName(f, skip_call_scr_work_get_id, {CValue("permanent_position")})) {
    Game_CallByName(f, skip_call_scr_create_ending,
                    {Game_CallByName(f, skip_call_scr_ending_get_id, {CValue("work")})});
  }
}

// The costs and the gain come from the run record rather than from the skip, so the caller has
// nothing to fill in for this mode.
void WalkForGas(const CScriptFrame& f) {
  Change(f, "energy", CValue(0) - Num(Clock(f, var_bo_walk_energy_cost), 0));
  Change(f, "money", CValue(0) - Num(Clock(f, var_bo_walk_money_cost), 0));
  Change(f, "gas", Num(Clock(f, var_bo_walk_gas_gain), 0));
}

// The ailments a book leaves once read to the end, by the book's dev name.
struct BookEffect {
  const char* book;
  const char* first;
  // Null when the book leaves only one ailment; Book tests it before use.
  const char* second;
};
// A book missing from this table still fires the reading trigger but leaves no ailment.
// "book_road" is the one entry with two.
constexpr BookEffect kBooks[] = {
    {"book_tarvel", "inspired", nullptr},  {"book_bible", "inspired", nullptr},   {"book_horror", "scared", nullptr},
    {"book_ombrin", "happy", nullptr},     {"book_kesh", "satisfied", nullptr},   {"book_lurn", "social", nullptr},
    {"book_dovra", "inspired", nullptr},   {"book_poem", "inspired", nullptr},    {"book_road", "inspired", "sad"},
    {"book_scifi", "zone", nullptr},       {"book_slaughter", "scared", nullptr}, {"book_surreal", "happy", nullptr},
    {"book_thirdp", "satisfied", nullptr}, {"book_walden", "inspired", nullptr},
};

void Book(const CScriptFrame& f) {
  const CValue book = Mine(f, skip_book_id);
  // -1 means that no book was set. A book that was not finished has no effect, not even the
  // trigger.
  if (book == CValue(-1) || !Flag(Mine(f, skip_book_complete))) return;
  Game_CallByName(f, skip_call_scr_trigger_read_book);
  const CValue name = Game_CallByName(f, skip_call_scr_item_get_dev_name, {book});
  // The loop needs no early exit, because each name stands in the table once.
  for (const BookEffect& e : kBooks) {
    if (!IsText(name, e.book)) continue;
    Add(f, e.first);
    if (e.second != nullptr) Add(f, e.second);
  }
}

// The modes exclude one another, as a single text is compared. One that is not listed, such as the
// default "sleep", passes the time without any outcome.
void Outcome(const CScriptFrame& f) {
  const CValue mode = Mine(f, skip_time_mode);
  if (IsText(mode, "sleep_car")) SleepInCar_Outcome(f);
  if (IsText(mode, "hostel_12") || IsText(mode, "hostel_6")) Hostel(f);
  if (IsText(mode, "work")) Work(f);
  if (IsText(mode, "walk_gas")) WalkForGas(f);
  if (IsText(mode, "book")) Book(f);
}

void Closing(const CScriptFrame& f) {
  if (IsText(Read(f, "obj_road_controller", var_road_type), "city") && HasPerk(f, "hh_city_hate")) {
    Add(f, "sad");
    Game_CallByName(f, call_scr_create_passive_effect_flash_passive_skill,
                    {Game_CallByName(f, call_scr_passive_skill_get_id, {CValue("hh_city_hate")})});
  }
  // Saved after the outcome has been applied, so the saved game includes it, and before the skip
  // is destroyed.
  if (IsText(Read(f, "obj_road_controller", var_mode), "destination")) Game_CallByName(f, skip_call_scr_save_game);
  f.Call(fn_instance_destroy);
}

// A fade counter: one step on; true once it has run its length.
bool Fade(const CScriptFrame& f, const CVariableBinding& t, const CVariableBinding& time, const CVariableBinding& alpha,
          bool in) {
  // The counter moves before the alpha is worked out. With a length of 32, step 8 gives 0.25
  // fading in or 0.75 fading out, and step 32 gives exactly 1 or 0. The caller resets the counter,
  // since both directions share it.
  f.Self(t) += CValue(1);
  const CValue share = Mine(f, t) / Mine(f, time);
  f.Self(alpha) = in ? share : CValue(1) - share;
  return Mine(f, t) >= Mine(f, time);
}

// Puts the skip on hold: Step stays in this mode until obj_vignette is gone, then lets the
// background fade out.
void Card(const CScriptFrame& f, const char* kind) {
  Game_CallByName(f, call_scr_create_day_change_vignette, {CValue(kind)});
  f.Self(skip_mode) = CValue("vignette");
}

void TextFadedOut(const CScriptFrame& f) {
  f.Self(skip_text_fade_t) = CValue(0);
  // The default way on. Card overwrites it below when day and night have changed places, so this
  // line must stay above those calls.
  f.Self(skip_mode) = CValue("bg_fade_out");
  // Only the two ends of the skip are compared. One that starts and ends by day shows no card,
  // even if a whole night passed in between.
  const bool before = Flag(Mine(f, skip_is_night_before)), now = Night(f);
  if (before && !now) Card(f, "day");
  if (!before && now) Card(f, "night");
  // The colour table is changed while the background still covers the screen, so the switch is not
  // seen. By day it depends on the road's surroundings.
  const CValue lut =
      now ? Game_ObjectIndex(f, "spr_lut_night")
          : Game_CallByName(f, skip_call_scr_env_get_lut, {Read(f, "obj_road_controller", var_road_env)});
  Game_CallByName(f, skip_call_scr_change_env_lut, {lut});
}

void PassTime(const CScriptFrame& f) {
  // Refreshed before the goal is tested, so the text that fades out shows the time at which the
  // skip stopped.
  f.Self(skip_draw_string) = f.Call(qxl_Script_scr_get_time_string);
  // Day, hour and minute must all match exactly, in the wrapped form that scr_pass_time worked
  // out.
  const bool met = Clock(f, var_day) == Mine(f, skip_goal_day) && Clock(f, var_time_hour) == Mine(f, skip_goal_hour) &&
                   Clock(f, var_time_minute) == Mine(f, skip_goal_minute);
  if (met) {
    f.Self(skip_mode) = CValue("text_fade_out");
  } else if (RunMinute(f) >= Num(Mine(f, skip_goal_run_minute), 0).Real() - 1e-6) {
    // Reached when the clock jumps over the goal: with 15-minute ticks from 10:00 and a goal of
    // 10:20, 10:15 waits and 10:30 ends the skip. Without this way out the skip would wait on. The
    // small margin absorbs rounding in the sums.
    f.Call(fn_show_debug_message,
           {CValue("scr_pass_time: the clock passed its goal without meeting it; the skip ends")});
    f.Self(skip_mode) = CValue("text_fade_out");
  }
  f.Self(skip_beep_t) += CValue(1);
  // One tick sound for every 8 steps of waiting, whatever the clock does meanwhile.
  if (Mine(f, skip_beep_t) >= Mine(f, skip_beep_tick)) {
    f.Self(skip_beep_t) = CValue(0);
    Game_CallByName(f, call_scr_sfx_play, {Game_ObjectIndex(f, "snd_clock_tick"), CValue(false), CValue(true)});
  }
}

// Places the marker by how much of the current day or night has gone. It runs during the fades as
// well, so the marker is already near its place when the line becomes visible.
void TimeLine(const CScriptFrame& f) {
  const double h = Num(Clock(f, var_time_hour), 0).Real() + Num(Clock(f, var_time_minute), 0).Real() / 60;
  const double dayHour = Num(Clock(f, var_day_hour), 7).Real(), nightHour = Num(Clock(f, var_night_hour), 22).Real();
  // With day at 7 and night at 22 the day lasts 15 hours and the night 9.
  const double dayLength = std::fabs(dayHour - nightHour), nightLength = 24 - dayLength;
  double perc = 0;
  if (dayHour <= h && h < nightHour) {
    f.Self(skip_time_line_marker_ii) = CValue(0);
    // At 14:30 the day is 7.5 of 15 hours old, which gives 0.5. A day of no length gives 0 instead
    // of a division by zero.
    perc = dayLength > 0 ? (h - dayHour) / dayLength : 0;
  } else {
    f.Self(skip_time_line_marker_ii) = CValue(1);
    // After midnight the hour is smaller than the start of night, so a day is added: 2:30 becomes
    // 26.5 - 22 = 4.5 of 9 hours, again 0.5.
    const double t = h >= nightHour ? h - nightHour : h + 24 - nightHour;
    perc = nightLength > 0 ? t / nightLength : 0;
  }
  f.Self(skip_time_line_marker_perc) = CValue(perc);
  // Closes a fifth of the gap each step: towards 50 from 0 it reaches 10, then 18. When day turns
  // to night the target falls back to the left end and the marker glides there.
  f.Self(skip_time_line_marker_x) +=
      (CValue(perc) * Mine(f, skip_time_line_w) - Mine(f, skip_time_line_marker_x)) * CValue(0.2);
}

}  // namespace time_skip

QXL_EVENT(obj_time_pass, Create, 0) {
  using namespace time_skip;
  // A lower depth is drawn later, which puts the skip in front of objects with a higher one.
  Game_SetDepth(f, -91);
  f.Self(skip_mode) = CValue("bg_fade_in");
  f.Self(skip_time_mode) = CValue("sleep");
  f.Self(skip_goal_day) = CValue(0);
  f.Self(skip_goal_hour) = CValue(0);
  f.Self(skip_goal_minute) = CValue(0);
  // This and the goal above are stand-by values; scr_pass_time overwrites them right after this
  // event has run.
  f.Self(skip_goal_run_minute) = CValue(RunMinute(f));
  // Must be taken now, before the clock moves on. TextFadedOut compares it with the end of the
  // skip, and SleepInCar_Outcome uses it to decide on the cold.
  f.Self(skip_is_night_before) = CValue(Night(f));
  f.Self(skip_bg_alpha) = CValue(0);
  f.Self(skip_bg_col) = CValue(Global(var_MENU_COL));
  f.Self(skip_bg_fade_t) = CValue(0);
  f.Self(skip_bg_fade_time) = CValue(32);
  f.Self(skip_text_alpha) = CValue(0);
  f.Self(skip_text_col) = CValue(Global(var_TEXT_COL));
  f.Self(skip_text_x) = CValue(240);
  f.Self(skip_text_y) = CValue(135);
  f.Self(skip_draw_string) = f.Call(qxl_Script_scr_get_time_string);
  f.Self(skip_text_fade_t) = CValue(0);
  f.Self(skip_text_fade_time) = CValue(20);
  f.Self(skip_time_line_w) = CValue(100);
  f.Self(skip_time_line_y) = Mine(f, skip_text_y) + 16;
  // Centres the line on the middle of the screen: a width of 100 runs from 190 to 290.
  f.Self(skip_time_line_x1) = CValue(240) - Mine(f, skip_time_line_w) * 0.5;
  f.Self(skip_time_line_x2) = Mine(f, skip_time_line_x1) + Mine(f, skip_time_line_w);
  f.Self(skip_time_line_marker_sprite) = Game_ObjectIndex(f, "spr_time_line_marker");
  // Measured from the line's left end, not from the screen's; Draw adds the two.
  f.Self(skip_time_line_marker_x) = CValue(0);
  f.Self(skip_time_line_marker_perc) = CValue(0);
  f.Self(skip_time_line_marker_ii) = CValue(0);
  f.Self(skip_beep_t) = CValue(0);
  f.Self(skip_beep_tick) = CValue(8);
  // Details of the activity. scr_pass_time does not set them; it returns the instance, so its
  // caller can fill them in before the outcome is applied.
  f.Self(skip_work_energy_cost) = CValue(0);
  f.Self(skip_work_pay) = CValue(0);
  f.Self(skip_work_id) = CValue(-1);
  f.Self(skip_started_work_drunk) = CValue(false);
  f.Self(skip_started_work_high) = CValue(false);
  f.Self(skip_book_id) = CValue(-1);
  f.Self(skip_book_complete) = CValue(false);
}

// Each phase block tests the mode afresh: a phase ended in one block is
// carried on by a later block of the same step.
QXL_EVENT(obj_time_pass, Step, 0) {
  using namespace time_skip;
  // The mode is tested first, and only then does Fade run, so a counter moves only during its own
  // phase.
  if (IsText(Mine(f, skip_mode), "bg_fade_in") && Fade(f, skip_bg_fade_t, skip_bg_fade_time, skip_bg_alpha, true)) {
    f.Self(skip_mode) = CValue("text_fade_in");
    f.Self(skip_bg_fade_t) = CValue(0);
  }
  // Stands above the blocks that switch to "bg_fade_out", so the fade begins on the step after the
  // switch.
  if (IsText(Mine(f, skip_mode), "bg_fade_out") && Fade(f, skip_bg_fade_t, skip_bg_fade_time, skip_bg_alpha, false)) {
    Outcome(f);
    Closing(f);
    // The skip has just been destroyed by Closing; the rest of the step must not run for it.
    return;
  }
  // The background finishes on step 32 and the text takes its first step at once, so the text is
  // full on step 51, where PassTime also runs for the first time.
  if (IsText(Mine(f, skip_mode), "text_fade_in") &&
      Fade(f, skip_text_fade_t, skip_text_fade_time, skip_text_alpha, true)) {
    f.Self(skip_text_fade_t) = CValue(0);
    f.Self(skip_mode) = CValue("pass_time");
  }
  // PassTime comes later in the step, so the text starts to fade one step after the goal is met.
  if (IsText(Mine(f, skip_mode), "text_fade_out") &&
      Fade(f, skip_text_fade_t, skip_text_fade_time, skip_text_alpha, false)) {
    TextFadedOut(f);
  }
  if (IsText(Mine(f, skip_mode), "vignette") && !Exists(f, "obj_vignette")) f.Self(skip_mode) = CValue("bg_fade_out");
  if (IsText(Mine(f, skip_mode), "pass_time")) PassTime(f);
  TimeLine(f);
}

QXL_EVENT(obj_time_pass, Draw, 73) {
  using namespace time_skip;
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(fn_draw_set_alpha, {Mine(f, skip_bg_alpha)});
  f.Call(fn_draw_set_colour, {Mine(f, skip_bg_col)});
  // Covers the whole 480 x 270 screen. Background and text have separate alphas, so the text can
  // come and go while the screen stays dark.
  f.Call(fn_draw_rectangle, {CValue(0), CValue(0), CValue(480), CValue(270), CValue(false)});
  f.Call(fn_draw_set_alpha, {Mine(f, skip_text_alpha)});
  // The value 1 centres the text in both directions around its position.
  f.Call(fn_draw_set_halign, {CValue(1)});
  f.Call(fn_draw_set_valign, {CValue(1)});
  f.Call(fn_draw_set_font, {CValue(kFontTimeSkip)});
  f.Call(fn_draw_set_colour, {Mine(f, skip_text_col)});
  f.Call(fn_draw_text, {Mine(f, skip_text_x), Mine(f, skip_text_y), Mine(f, skip_draw_string)});
  const CValue y = Mine(f, skip_time_line_y), x1 = Mine(f, skip_time_line_x1);
  f.Call(qxl_Script_scr_draw_line,
         {x1, y, Mine(f, skip_time_line_x2), y, Mine(f, skip_text_col), CValue(1), Mine(f, skip_text_alpha)});
  f.Call(fn_draw_sprite_ext, {Mine(f, skip_time_line_marker_sprite), Mine(f, skip_time_line_marker_ii),
                              x1 + Mine(f, skip_time_line_marker_x), y, CValue(1), CValue(1), CValue(0), CValue(kWhite),
                              Mine(f, skip_text_alpha)});
  // The draw alpha is shared by later drawing, which would otherwise take on the faded text's
  // value.
  f.Call(fn_draw_set_alpha, {CValue(1)});
  f.Call(qxl_Script_scr_draw_gui_end);
}

QXL_SCRIPT(scr_pass_time) {
  using namespace time_skip;
  // The Create event runs inside this call, so the values written below replace its defaults and
  // not the other way round.
  const CValue skip = f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_time_pass")});
  const CValue s = Stats(f);
  const CValue mode = f.Arg(3);
  // Inside the block w stands for the new skip, while f is still the caller; the arguments and the
  // clock are read through f.
  QXL_WITH(w, f, skip) {
    w.Self(skip_time_mode) = mode;
    w.Self(skip_goal_day) = CValue(f.Of(s, var_day)) + f.Arg(0);
    w.Self(skip_goal_hour) = CValue(f.Of(s, var_time_hour)) + f.Arg(1);
    w.Self(skip_goal_minute) = CValue(f.Of(s, var_time_minute)) + f.Arg(2);
    // Minutes are carried before hours, because the carry can push the hour past 23. From 22:45,
    // adding 6:30 gives 28 hours and 75 minutes, which becomes 29:15, then 5:15 on the next day.
    if (CValue(w.Self(skip_goal_minute)) >= 60) {
      w.Self(skip_goal_hour) += f.Call(fn_floor, {CValue(w.Self(skip_goal_minute)) / 60});
      w.Self(skip_goal_minute) = CValue(w.Self(skip_goal_minute)) % CValue(60);
    }
    if (CValue(w.Self(skip_goal_hour)) >= 24) {
      w.Self(skip_goal_day) += f.Call(fn_floor, {CValue(w.Self(skip_goal_hour)) / 24});
      w.Self(skip_goal_hour) = CValue(w.Self(skip_goal_hour)) % CValue(24);
    }
    // The calendar starts again at 1 after its last day: with a day_max of 30, a goal of 31
    // becomes 1. The clock has to wrap the same way to meet it.
    if (CValue(w.Self(skip_goal_day)) > CValue(f.Of(s, var_day_max))) w.Self(skip_goal_day) = CValue(1);
    // The same goal as minutes of the run, for a clock that never meets it exactly.
    w.Self(skip_goal_run_minute) = CValue(RunMinute(f)) + f.Arg(0) * CValue(1440) + f.Arg(1) * CValue(60) + f.Arg(2);
  }
  // Only the modes in which the driver sleeps announce it; the matching end trigger is fired by
  // their outcomes.
  if (IsText(mode, "sleep_car") || IsText(mode, "hostel_6") || IsText(mode, "hostel_12")) {
    Game_CallByName(f, skip_call_scr_trigger_sleep_start);
  }
  // The outcome of a night in the car sets this mode back to "idle".
  if (IsText(mode, "sleep_car")) Game_CallByName(f, skip_call_scr_sound_pc_change_mode, {CValue("stopped")});
  f.Return(skip);
}

STATS_BIND_SCRIPT(scr_pass_time)
