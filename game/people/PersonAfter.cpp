// After the greeting: the business of a person once its greeting window has
// closed (by its kind: an event, a shop, keyed dialogue follow-ups, a skill
// tree, the car-menu gifts, a reward, a quest, a turn-in or gift question, a
// hitchhiker's hand-in, talk or perk story), and closing a person for good.
// Invariants: the first kind that matches is the only one done; a shop,
// hobo, ordinary talker or hitchhiker is never marked interacted here; the
// keyed follow-ups compare dialogue ids, never texts.
#include <string>

#include "game/people/PeopleKit.h"

namespace person_after {

using namespace people_kit;

bool Said(const CScriptFrame& f, const CValue& p, const char* key) {
  // A key without a dialogue must not match. A person starts with a last dialogue id of -1, so
  // without the -1 test an unknown key would seem to have been said by someone who has not spoken
  // yet.
  const CValue d = DialogueId(f, CValue(key));
  return IsNumber(d) && d.Real() != -1 && f.Of(p, pk_last_dialogue_id).Get() == d;
}
void Unlock(const CScriptFrame& f, const char* album) { Call(f, pkc_scr_music_unlock, {CValue(album), CValue(true)}); }
void QuestWindow(const CScriptFrame& f, const CValue& q) { Call(f, pkc_scr_create_quest_window, {q}); }
// Takes the quest's key, not its id. The id for the notification is looked up after the quest has
// been added, and the person's hitchhiker id goes along with the quest.
void AddQuest(const CScriptFrame& f, const CValue& p, const CValue& key) {
  Call(f, pkc_scr_quest_add, {key, CValue(-1), f.Of(p, pk_hh_id).Get()});
  Call(f, pkc_scr_create_quest_notification_new_quest, {Call(f, pkc_scr_quest_get_id, {key})});
}
// Resets the frame and the frame count together with the sprite. Animate compares the frame with
// that count, so a stale pair would cut the new look short or run past its end.
void Show(const CScriptFrame& f, const CValue& p, const CValue& sprite) {
  f.Of(p, pk_current_sprite) = sprite;
  f.Of(p, pk_ii) = CValue(0);
  f.Of(p, pk_current_iis) = CValue(SprN(f, sprite));
}
void TrafficPause(const CScriptFrame& f, bool on) {
  if (Exists(f, "obj_traffic_controller")) f.Of(Obj(f, "obj_traffic_controller"), pk_pause_all_cars) = CValue(on);
}

// The blocks are separate tests, not a chain: the look is settled first, then the keyed
// follow-ups, then the scene's own ending. A person with no matching key just goes back to its
// idle look.
void Dialogue(const CScriptFrame& f, const CValue& p) {
  const bool scene = Flag(f.Of(p, pk_recurring_scene).Get());
  const bool companion = Flag(f.Of(p, pk_companion).Get()) || Flag(f.Of(p, pk_recurring_character).Get());
  // Hitchhikers and recurring scenes are left out, so their current look survives the end of the
  // talk.
  if (R(f.Of(p, pk_hh_id).Get()) == -1 && !scene) {
    // The standing companion leaves its talk loop through its lead-out; the
    // other companion looks keep their chains.
    if (companion) {
      // The standing chain runs across files: Animate moves the talk look to the loop, this line
      // moves the loop to the done look, and Animate then returns that to idle. Setting idle here
      // would skip the lead-out.
      if (f.Of(p, pk_current_sprite).Get() == CValue(kSprWandererStandLoop)) {
        Show(f, p, Row(f, pk_person_sprite_done, PersonId(f, "wanderer").Int()));
      }
    } else {
      Show(f, p, f.Of(p, pk_idle_sprite).Get());
    }
  }
  if (Said(f, p, "race_enter_accept")) {
    // Creates a controller only when there is none, so accepting the race again does not add a
    // second. The loop below then marks each existing instance as ready.
    if (!Exists(f, "obj_race_controller")) Make(f, "obj_race_controller");
    const CValue race = Obj(f, "obj_race_controller");
    if (Exists(f, "obj_race_controller")) {
      const int32_t n = Count(f, "obj_race_controller");
      for (int32_t i = 0; i < n; ++i) {
        const CValue r = f.Call(pkf_instance_find, {race, CValue(i)});
        f.Of(r, pk_ready_to_race) = CValue(true);
        if (Exists(f, "obj_road_controller")) f.Of(RC(f), pk_race_number_draw) = CValue(true);
      }
    }
  }
  if (Said(f, p, "camera_girl_album_gift")) Unlock(f, kAlbumCameraGirl);
  if (Said(f, p, "grandma_greeting")) {
    // Traffic is released whether or not the quest is held, and the person is marked interacted at
    // once.
    TrafficPause(f, false);
    f.Of(p, pk_interacted) = CValue(true);
    const CValue q = QuestId(f, "inheritance");
    if (Ask(f, pkc_scr_quest_got, {q}) && Exists(f, "obj_calendar")) {
      const CValue cal = Obj(f, "obj_calendar");
      for (int32_t i = 0; i < int32_t(R(Field(f, cal, pk_quests))); ++i) {
        const CValue log = Field(f, cal, pk_quest_id);
        // scr_quest_remove is given the position in the log, not the quest id. The count and the
        // log are read again on each pass, since a removal may change them.
        if (i < log.Length() && log[i] == q) Call(f, pkc_scr_quest_remove, {CValue(i)});
      }
      // The sequel is offered only to a player who held the first quest and has a calendar object.
      QuestWindow(f, QuestId(f, "inheritance_2"));
    }
  }
  if (scene) {
    Unlock(f, kAlbumWanderer);
    // Only the before look is exchanged, so a scene showing another sprite keeps it.
    if (f.Of(p, pk_current_sprite).Get() == CValue(kSprSceneBefore)) Show(f, p, CValue(kSprSceneAfter));
    f.Of(p, pk_interacted) = CValue(true);
  }
}

// In normal mode a finished quest goes before a pending talk, so one greeting settles one or the
// other. Any mode besides normal and perk_story does nothing.
void Hitchhiker(const CScriptFrame& f, const CValue& p) {
  const CValue hhMode = f.Of(p, pk_hh_mode).Get();
  const int32_t hh = int32_t(R(f.Of(p, pk_hh_id).Get()));
  if (IsText(hhMode, "normal")) {
    if (Said(f, p, "hh_songwriter_talk_max")) Unlock(f, kAlbumSongwriter);
    const CValue qc = f.Of(p, pk_quest_complete_id).Get();
    auto is = [&](const char* key) { return qc == QuestId(f, key); };
    if (Flag(f.Of(p, pk_hh_quest_complete).Get())) {
      // kid_auth is held back because its hug has to play first; Animate completes it when that
      // look ends. Completing it here as well would do so twice.
      if (!is("kid_auth")) {
        Call(f, pkc_scr_quest_complete, {qc});
        f.Of(p, pk_hh_quest_complete) = CValue(false);
        f.Of(p, pk_interactable) = CValue(false);
      }
      if (is("hurricane_drunk_driving")) QuestWindow(f, QuestId(f, "party"));
      // Each part hands on the next: 1 gives 2, 2 gives 3, 3 gives 4, and 4 gives itself again, so
      // the last one repeats.
      if (is("kid_dad_1")) {
        AddQuest(f, p, CValue("kid_dad_2"));
      } else if (is("kid_dad_2")) {
        AddQuest(f, p, CValue("kid_dad_3"));
      } else if (is("kid_dad_3") || is("kid_dad_4")) {
        AddQuest(f, p, CValue("kid_dad_4"));
      }
      if (is("kid_auth")) {
        // Stays on while the hug plays; Animate switches it off at the wrap. Replacing the hug
        // look before then would leave the cinematic running.
        Global(pk_CINEMATIC) = CValue(true);
        Global(pk_IGNORE_CAMERA_SPLIT) = CValue(true);
        f.Of(p, pk_hh_quest_complete) = CValue(false);
        f.Of(p, pk_interactable) = CValue(false);
        Show(f, p, CValue(kSprKidHug));
      }
      if (is("bride_fun_stuff")) AddQuest(f, p, CValue("bride_go_home"));
    } else if (R(f.Of(p, pk_hh_talk_id).Get()) != -1) {
      const int32_t t = int32_t(R(f.Of(p, pk_hh_talk_id).Get()));
      const CValue list = Obj(f, "obj_hh_list");
      const bool table = Exists(f, "obj_hh_list");
      const CValue all = table ? Field(f, list, pk_hh_talk_dialogue_quest) : CValue();
      const CValue quests = hh >= 0 && hh < all.Length() ? all[hh] : CValue();
      // -1 stands for a talk without a quest, and each index outside the table ends up there too,
      // so a short or absent table gives no quest.
      const CValue q = t >= 0 && t < quests.Length() ? quests[t] : CValue(-1);
      if (IsNumber(q) && q.Real() != -1) {
        // Main quests are offered in a window; others are added at once. AddQuest works with keys,
        // so the id is turned back into its dev name first.
        if (IsText(Call(f, pkc_scr_quest_get_type, {q}), "main")) {
          QuestWindow(f, q);
        } else {
          AddQuest(f, p, Call(f, pkc_scr_quest_get_dev_name, {q}));
        }
      }
      if (table) f.Of(list, pk_hh_talk_done)[hh][t] = CValue(true);
      // Clears the pending talk, so the next greeting does not mark it done or hand out its quest
      // again.
      f.Of(p, pk_hh_talk_id) = CValue(-1);
      f.Of(p, pk_interactable) = CValue(false);
      if (Said(f, p, "hh_hurricane_give_cd")) Unlock(f, kAlbumHurricane);
      if (Said(f, p, "hh_punk_give_cd")) Unlock(f, kAlbumPunk);
      if (Said(f, p, "hh_hiker_quest_fail")) {
        const CValue s = Call(f, pkc_scr_hh_get_slot, {Call(f, pkc_scr_hh_get_id, {CValue("hiker")})});
        // The hiker may not be seated, in which case the slot is -1 and there is nobody to kick.
        if (IsNumber(s) && s.Real() != -1) Call(f, pkc_scr_hh_kick, {s});
        Message(f, "The Hiker left", "The Hiker has left your car");
      }
    }
    return;
  }
  if (IsText(hhMode, "perk_story")) {
    const CValue slot = f.Of(p, pk_social_slot).Get();
    Call(f, pkc_scr_hh_add_perk, {CValue(hh), slot, f.Of(p, pk_hh_perk_to_unlock).Get()});
    // Without a seat the slot is -1, which must not be used as an index into the level-up flags.
    if (Exists(f, "obj_social_ui") && IsNumber(slot) && slot.Real() >= 0) {
      f.Of(Obj(f, "obj_social_ui"), pk_slot_level_up)[slot.Int()] = CValue(false);
    }
    Call(f, pkc_scr_camera_zoom_out);
    // Back to normal, so the next greeting takes the ordinary path and the perk is not added
    // again.
    f.Of(p, pk_hh_mode) = CValue("normal");
  }
}

void GreetingDone(const CScriptFrame& f, const CValue& p) {
  const int32_t pid = int32_t(R(f.Of(p, pk_person_id).Get()));
  // The kind comes from the table row, not from the person's own type field, and a kind that no
  // branch names does nothing.
  const std::string type = Game_TextOf(Row(f, pk_person_type, pid));
  const CValue done(true);
  if (type == "event") {
    const int32_t n = int32_t(R(Row(f, pk_person_events, pid)));
    const CValue keys = Row(f, pk_person_event, pid);
    // The upper bound of the draw is included, hence n - 1: three events give 0 to 2. An index
    // outside the key list passes an undefined key on instead of reading past the end.
    const int32_t k = Irandom(f, n - 1).Int();
    const CValue window = Call(f, pkc_scr_create_event,
                               {Call(f, pkc_scr_event_get_id, {k >= 0 && k < keys.Length() ? keys[k] : CValue()})});
    // Tells the event window which person it is about, provided one was really created.
    if (Live(f, window)) f.Of(window, pk_subject_id) = p;
  } else if (type == "shop") {
    Call(f, pkc_scr_inventory_open);
    Call(f, pkc_scr_show_shop, {f.Of(p, pk_shop).Get()});
  } else if (type == "dialogue") {
    Dialogue(f, p);
  } else if (type == "skill_tree") {
    Call(f, pkc_scr_skill_tree_add, {f.Of(p, pk_skill_tree).Get()});
    f.Of(p, pk_interacted) = done;
  } else if (type == "give_calendar" || type == "give_pillow") {
    if (type == "give_calendar") {
      Message(f, "Car Menu Update!", "JOURNAL, REST and MUSIC added to car menu.");
      if (Exists(f, "obj_stats_controller")) f.Of(Obj(f, "obj_stats_controller"), pk_counter)[42] = CValue(false);
      Call(f, pkc_scr_save_game);
      f.Of(p, pk_interacted) = done;
    }
    // Both gifts reach this line, so the calendar shows its own message first and this one second.
    Message(f, "Sleep!", "Sleep added to car menu. Rest wherever you are!");
    f.Of(p, pk_interacted) = done;
  } else if (type == "reward") {
    f.Of(p, pk_interacted) = done;
    Call(f, pkc_scr_give_reward, {Row(f, pk_person_reward_string, pid)});
  } else if (type == "quest") {
    f.Of(p, pk_interacted) = done;
    QuestWindow(f, f.Of(p, pk_quest_to_give).Get());
  } else if (type == "quest_turn_in") {
    const CValue q = f.Of(p, pk_quest).Get();
    // The quest must be held and have all its objectives done. Otherwise no box opens and the
    // person keeps the mode it had.
    if (Ask(f, pkc_scr_quest_got, {q}) && Ask(f, pkc_scr_quest_all_objectives_done, {q})) {
      f.Of(p, pk_prompt) = Call(f, pkc_scr_create_prompt, {CValue("QUEST COMPLETE"), CValue("Turn in quest?"), p});
      // The mode tells Step which question the box belongs to; without it the answer would never
      // be read.
      f.Of(p, pk_mode) = CValue("quest_turn_in_prompt");
    }
  } else if (type == "hobo") {
    f.Of(p, pk_prompt) = Call(f, pkc_scr_create_prompt, {CValue("Give Money"), CValue("Give one buck to the man?"), p});
    f.Of(p, pk_mode) = CValue("hobo_prompt");
  } else if (type == "hh") {
    Hitchhiker(f, p);
  }
}

}  // namespace person_after

QXL_SCRIPT(scr_person_greeting_done) {
  using namespace person_after;
  if (Live(f, f.Arg(0))) GreetingDone(f, f.Arg(0));
}
QXL_GLOBAL_SCRIPT(scr_person_greeting_done) { PK_BIND(scr_person_greeting_done); }

QXL_SCRIPT(scr_person_done) {
  using namespace person_after;
  const CValue p = f.Arg(0);
  if (!Live(f, p)) return;
  f.Of(p, pk_interacted) = CValue(true);
  // Other objects, children of obj_person included, get only the interacted flag and keep their
  // look and silence.
  if (Builtin(f, p, "object_index") != Obj(f, "obj_person")) return;
  if (!Flag(f.Of(p, pk_recurring_scene).Get())) {
    f.Of(p, pk_current_sprite) = f.Of(p, pk_done_sprite).Get();
    f.Of(p, pk_current_iis) = f.Of(p, pk_done_sprite_iis).Get();
    // The talk look is replaced as well, so a later talk does not bring the old sprite back. Each
    // sprite travels with its own frame count.
    f.Of(p, pk_talk_sprite) = f.Of(p, pk_done_sprite).Get();
    f.Of(p, pk_talk_sprite_iis) = f.Of(p, pk_done_sprite_iis).Get();
  }
  const int32_t pid = int32_t(R(Call(f, pkc_scr_person_get_id, {p})));
  Call(f, pkc_scr_create_dialogue, {DialogueId(f, Row(f, pk_person_thanks, pid)), p});
}
QXL_GLOBAL_SCRIPT(scr_person_done) { PK_BIND(scr_person_done); }
