// Talking to a person: which dialogue a picked person says (its done,
// reject or greeting dialogue, or a waiting hitchhiker's talk, greeting or
// hand-in), opening it, and the drinking count of every pick.
// Invariants: at most one dialogue window opens per pick; only a greeting
// puts the person in mode "dialogue" (so only a greeting has business after
// it); done and reject set `last_dialogue_id` here, even to -1.
#include <algorithm>
#include <string>

#include "game/people/PeopleKit.h"

namespace person_talk {

using namespace people_kit;

// The handle is kept on the person so later code can reach the window. When the call gives nothing
// back, kNoone is stored, which is why the hitchhiker hand-in tests the handle with Live before
// writing to it.
void Open(const CScriptFrame& f, const CValue& p, const CValue& d) {
  const CValue window = Call(f, pkc_scr_create_dialogue, {d, p});
  f.Of(p, pk_dialogue) = Given(window) ? window : CValue(kNoone);
}

// Holds only for the race man, and the controller is tested before its flag is read. Interact uses
// the answer on its done and greeting paths, where it replaces the dialogue already chosen; the
// reject path does not ask.
bool RaceWon(const CScriptFrame& f, int32_t pid) {
  return pid == PersonId(f, "race_man").Int() && Exists(f, "obj_race_controller") &&
         Flag(Field(f, Obj(f, "obj_race_controller"), pk_race_complete));
}

// A person without requirements passes at once. Otherwise one met requirement is enough: `pass`
// starts false and is never set back, and a text other than the roll cage one adds nothing.
bool Passes(const CScriptFrame& f, const CValue& p, int32_t pid) {
  const int32_t reqs = int32_t(R(Row(f, pk_person_reqs, pid)));
  if (reqs <= 0) return true;
  bool pass = false;
  const CValue list = Row(f, pk_person_req, pid);
  for (int32_t i = 0; i < reqs; ++i) {
    const CValue req = i < list.Length() ? list[i] : CValue();
    if (IsText(req, "upg:roll_cage") &&
        Ask(f, pkc_scr_upgrade_got, {Call(f, pkc_scr_upgrade_get_id, {CValue("roll_cage")})})) {
      pass = true;
      // This mark outlives the call: the next pick of the same person takes the done path in
      // Interact instead of the greeting.
      f.Of(p, pk_interacted) = CValue(true);
    }
  }
  return pass;
}

// The first rule that applies decides: a pending talk, then the line for a hitchhiker without a
// seat, then the greeting for his level. The default greeting chosen at the top remains when there
// is no greeting count or the level gives no index.
CValue HitchhikerLine(const CScriptFrame& f, const CValue& p, int32_t hh) {
  CValue d = DialogueId(f, CValue("hh_default_dest_greeting"));
  const CValue list = Obj(f, "obj_hh_list");
  const bool table = Exists(f, "obj_hh_list");
  const double talk = R(f.Of(p, pk_hh_talk_id).Get());
  if (talk != -1) {
    const CValue all = table ? Field(f, list, pk_hh_talk_dialogue) : CValue();
    const CValue talks = hh >= 0 && hh < all.Length() ? all[hh] : CValue();
    const int32_t t = int32_t(talk);
    // A talk id outside the list still returns here with an undefined entry, so it does not fall
    // through to the greetings.
    return DialogueId(f, t >= 0 && t < talks.Length() ? talks[t] : CValue());
  }
  if (R(f.Of(p, pk_social_slot).Get()) == -1) return DialogueId(f, CValue("hh_default_kicked_greeting"));
  const CValue counts = table ? Field(f, list, pk_hh_greetings) : CValue();
  const int32_t n = hh >= 0 && hh < counts.Length() ? int32_t(R(counts[hh])) : 0;
  if (n > 0) {
    // Levels count from 1 and greetings from 0. Level 1 gives index 0, while level 0 gives -1 and
    // keeps the default greeting.
    const int32_t level = int32_t(R(Call(f, pkc_scr_hh_get_level, {CValue(hh)}))) - 1;
    if (level != -1) {
      const CValue all = Field(f, list, pk_hh_greeting);
      const CValue greetings = hh < all.Length() ? all[hh] : CValue();
      // Levels beyond the last greeting repeat it: with 3 greetings, level 5 gives index 4, which
      // is cut to 2.
      const int32_t g = std::min(level, n - 1);
      d = DialogueId(f, g >= 0 && g < greetings.Length() ? greetings[g] : CValue());
    }
  }
  return d;
}

// Counts only while the driver is drunk. Slot 20 is the running count and slot 21 the limit it is
// compared with; the count is not reset here, so each later pick at or over the limit asks for the
// trait again.
void Drinking(const CScriptFrame& f) {
  if (!Ask(f, pkc_scr_ailment_got, {CValue("drunk")}) || !Exists(f, "obj_stats_controller")) return;
  const CValue stats = Obj(f, "obj_stats_controller");
  f.Of(stats, pk_counter)[20] = CValue(R(f.Of(stats, pk_counter)[20].Get()) + 1);
  if (R(f.Of(stats, pk_counter)[20].Get()) >= R(f.Of(stats, pk_counter)[21].Get())) {
    Call(f, pkc_scr_trait_gain, {CValue("social_drinker")});
  }
}

void Interact(const CScriptFrame& f, const CValue& p) {
  const int32_t pid = int32_t(R(f.Of(p, pk_person_id).Get()));
  // Hitchhikers are handled completely in this branch and return, so the interacted, requirement
  // and reject rules below never apply to them.
  if (IsText(Row(f, pk_person_type, pid), "hh")) {
    const int32_t hh = int32_t(R(f.Of(p, pk_hh_id).Get()));
    CValue d;
    const bool handIn = Flag(f.Of(p, pk_hh_quest_complete).Get());
    if (!handIn) {
      d = HitchhikerLine(f, p, hh);
    } else {
      const CValue qc = f.Of(p, pk_quest_complete_id).Get();
      const CValue dialogues = Read(f, "obj_quest_list", pk_quest_dialogue_complete);
      const int32_t q = int32_t(R(qc));
      d = DialogueId(f, q >= 0 && q < dialogues.Length() ? dialogues[q] : CValue());
    }
    Open(f, p, d);
    f.Of(p, pk_mode) = CValue("dialogue");
    if (IsText(Call(f, pkc_scr_hh_get_dev_name, {CValue(hh)}), "idiot")) DestroyAll(f, "obj_graveyard_music");
    // Open has just stored this handle, so it is read back rather than returned.
    const CValue window = f.Of(p, pk_dialogue).Get();
    if (f.Of(p, pk_quest_complete_id).Get() == QuestId(f, "kid_auth") && Live(f, window)) {
      f.Of(window, pk_skip_zoom_out) = CValue(true);
    }
    return;
  }
  // The cars are paused before a dialogue is chosen, so this holds for her done, reject and
  // greeting dialogues alike.
  if (IsText(Row(f, pk_person, pid), "grandma")) {
    if (Exists(f, "obj_traffic_controller")) {
      f.Of(Obj(f, "obj_traffic_controller"), pk_pause_all_cars) = CValue(true);
    }
  }
  if (Flag(f.Of(p, pk_interacted).Get())) {
    CValue d = DialogueId(f, Row(f, pk_person_done, pid));
    if (RaceWon(f, pid)) d = DialogueId(f, CValue("race_wowed"));
    Open(f, p, d);
    f.Of(p, pk_last_dialogue_id) = d;
    return;
  }
  bool pass = Passes(f, p, pid);
  // For this type the quest's objectives alone decide; the answer from Passes is overwritten.
  if (IsText(Row(f, pk_person_type, pid), "quest_turn_in")) {
    pass = Ask(f, pkc_scr_quest_all_objectives_done, {f.Of(p, pk_quest).Get()});
  }
  if (!pass) {
    const CValue d = DialogueId(f, Row(f, pk_person_reject, pid));
    Open(f, p, d);
    f.Of(p, pk_last_dialogue_id) = d;
    return;
  }
  const std::string g = Game_TextOf(Row(f, pk_person_greeting, pid));
  CValue d;
  // A greeting entry is either a dialogue name or a tag: "tag:market" is cut to "market" and
  // looked up by tag, anything else goes through DialogueId.
  if (g.find("tag:") != std::string::npos) {
    std::string tag = g;
    Text_ReplaceAll(&tag, "tag:", "");
    d = Call(f, pkc_scr_dialogue_get_from_tag, {CValue(tag.c_str())});
  } else {
    d = DialogueId(f, Row(f, pk_person_greeting, pid));
  }
  if (pid == PersonId(f, "festival_ticket_vendor").Int() && Exists(f, "obj_stats_controller") &&
      Flag(f.Of(Obj(f, "obj_stats_controller"), pk_counter)[32].Get())) {
    d = DialogueId(f, CValue("festival_ticket_vendor_greeting_lost_ticket"));
  }
  // Checked last so that it replaces whichever greeting was picked above.
  if (RaceWon(f, pid)) d = DialogueId(f, CValue("race_wowed"));
  Open(f, p, d);
  f.Of(p, pk_mode) = CValue("dialogue");
}

}  // namespace person_talk

QXL_SCRIPT(scr_person_interact) {
  using namespace person_talk;
  const CValue p = f.Arg(0);
  if (!Live(f, p)) return;
  Interact(f, p);
  // Runs after Interact whichever of its returns was taken, but not for a person who is no longer
  // live.
  Drinking(f);
}
QXL_GLOBAL_SCRIPT(scr_person_interact) { PK_BIND(scr_person_interact); }
