// The hospital visit: a 40-step fade to the menu colour, the doctor's
// dialogue, a 40-step fade back, then the rehab offer in place of the first
// rehab quest. Invariants: the visit resumes only music it paused itself; a
// missing dialogue (id -1) opens nothing and the fade-out follows at once.
#include "game/destination/SceneKit.h"

namespace hospital_visit {

using namespace dest_scene;

constexpr int kSndAmbience = 120;

// Linear tween by the shared script, with the same straight line worked out here if the script
// gives no number. For the fade in, t = 10 of 40 gives 0 + 1 * 10 / 40 = 0.25; for the fade out it
// gives 1 - 0.25 = 0.75.
double Lin(const CScriptFrame& f, double t, double start, double change, double duration) {
  const CValue v = Call(f, dsc_scr_tween_in_lin, {CValue(t), CValue(start), CValue(change), CValue(duration)});
  return IsNumber(v) ? v.Real() : start + change * t / duration;
}

}  // namespace hospital_visit

QXL_EVENT(obj_hospital_visit, Create, 0) {
  using namespace hospital_visit;
  f.Self(dsv_mode) = CValue("intro");
  f.Self(dsv_bg_alpha) = CValue(0);
  f.Self(dsv_intro_tween_t) = CValue(0);
  f.Self(dsv_intro_tween_time) = CValue(40);
  f.Self(dsv_outro_tween_t) = CValue(0);
  f.Self(dsv_outro_tween_time) = CValue(40);
  // This value counts as no live dialogue, so if none is created later the wait ends by itself.
  f.Self(dsv_dialogue) = CValue(kNoone);
  f.Self(dsv_paused_music) = CValue(false);
  // Music that is already paused is left out, because the flag decides whether the Destroy event
  // resumes it.
  if (Flag(Read(f, "obj_music_menu", dsv_playing)) && !Flag(Read(f, "obj_music_menu", dsv_paused))) {
    f.Self(dsv_paused_music) = CValue(true);
    Call(f, dsc_scr_music_pause);
  }
  Call(f, dsc_scr_sound_ambience_change, {CValue(kSndAmbience)});
}

QXL_EVENT(obj_hospital_visit, Step, 0) {
  using namespace hospital_visit;
  // The three mode checks are separate ifs, so one step can pass through several modes. With no
  // dialogue, step 40 sets alpha to 1, falls through the wait and takes the first fade-out tick,
  // ending at 1 - 1/40 = 0.975.
  if (IsText(f.Self(dsv_mode).Get(), "intro")) {
    f.Self(dsv_intro_tween_t) += CValue(1);
    const double t = R(f.Self(dsv_intro_tween_t).Get()), time = R(f.Self(dsv_intro_tween_time).Get());
    f.Self(dsv_bg_alpha) = CValue(Lin(f, t, 0, 1, time));
    if (t >= time) {
      f.Self(dsv_intro_tween_t) = CValue(0);
      f.Self(dsv_mode) = CValue("dialogue_wait");
      const CValue id = DialogueId(f, CValue("rehab_doctor"));
      if (!NoId(id)) {
        f.Self(dsv_dialogue) = Call(f, dsc_scr_create_dialogue, {id, CValue(kNoone)});
      } else {
        Say(f, "hospital visit: no dialogue rehab_doctor");
      }
    }
  }
  // There is no callback from the dialogue: the visit polls until its instance is gone.
  if (IsText(f.Self(dsv_mode).Get(), "dialogue_wait") && !Live(f, f.Self(dsv_dialogue).Get())) {
    f.Self(dsv_mode) = CValue("outro");
  }
  if (IsText(f.Self(dsv_mode).Get(), "outro")) {
    f.Self(dsv_outro_tween_t) += CValue(1);
    const double t = R(f.Self(dsv_outro_tween_t).Get()), time = R(f.Self(dsv_outro_tween_time).Get());
    f.Self(dsv_bg_alpha) = CValue(Lin(f, t, 1, -1, time));
    // Destroying the visit is what triggers the quest exchange and the return of music and
    // ambience in the Destroy event.
    if (t >= time) f.Call(dsf_instance_destroy);
  }
}

QXL_EVENT(obj_hospital_visit, Draw, 73) {
  using namespace hospital_visit;
  Call(f, dsc_scr_draw_gui_begin);
  f.Call(dsf_draw_clear_alpha, {Num(Global(dsv_MENU_COL).Get(), 0), f.Self(dsv_bg_alpha).Get()});
  Call(f, dsc_scr_draw_gui_end);
}

QXL_EVENT(obj_hospital_visit, Destroy, 0) {
  using namespace hospital_visit;
  const CValue q = QuestId(f, "rehab_first");
  // The rehab window opens only for a player who holds the first rehab quest; otherwise the quests
  // stay untouched.
  if (Ask(f, dsc_scr_quest_got, {q})) {
    const int32_t calendars = Count(f, "obj_calendar");
    for (int32_t c = 0; c < calendars; ++c) {
      const CValue cal = Find(f, "obj_calendar", c);
      // The count is read again on each pass, because a removal inside the loop can change it.
      for (int32_t i = 0; i < Num(f.Of(cal, dsv_quests).Get(), 0).Int(); ++i) {
        if (f.Of(cal, dsv_quest_id)[i].Get() == q) Call(f, dsc_scr_quest_remove, {CValue(i)});
      }
    }
    Call(f, dsc_scr_create_quest_window, {QuestId(f, "rehab")});
  }
  if (Flag(f.Self(dsv_paused_music).Get())) Call(f, dsc_scr_music_resume);
  Call(f, dsc_scr_sound_ambience_change_back_to_outside);
}
