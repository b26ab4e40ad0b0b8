// A person standing at a destination: its starting state, its Step (the end
// of a greeting, the answers to its question boxes, the seat of its
// hitchhiker, the grandmother's rain look and the animation chains) and its
// Destroy, which takes its shop along.
// Invariants: the follow-up of a greeting runs once per greeting, in the
// first step its dialogue is gone; a box gone unanswered changes nothing;
// the frame wraps when it reaches the frame count within 1e-5.
#include "game/people/PeopleKit.h"

namespace person_object {

using namespace people_kit;

// Adding 0.1 ten times in doubles gives slightly less than 1, so a bare comparison would wrap one
// step late. The margin absorbs that.
constexpr double kEpsilon = 1e-5;

// Leaves the frame index alone, unlike the Show used after a greeting, because Animate has already
// set it to 0 before calling this.
void Show(const CScriptFrame& f, const CValue& sprite) {
  f.Self(pk_current_sprite) = sprite;
  f.Self(pk_current_iis) = CValue(SprN(f, sprite));
}

void Open(const CScriptFrame& f, const CValue& d) { Call(f, pkc_scr_create_dialogue, {d, SelfId(f)}); }

// Works the seat out afresh at each call, since a hitchhiker may change slots or leave. No match,
// or no social UI, leaves -1 and no level-up.
void Seat(const CScriptFrame& f) {
  f.Self(pk_social_slot) = CValue(-1);
  if (Exists(f, "obj_social_ui")) {
    const CValue ui = Obj(f, "obj_social_ui");
    const int32_t slots = int32_t(R(Field(f, ui, pk_slots)));
    const CValue hh = Field(f, ui, pk_slot_hh);
    for (int32_t k = 0; k < slots && k < hh.Length(); ++k) {
      if (hh[k] == f.Self(pk_hh_id).Get()) f.Self(pk_social_slot) = CValue(k);
    }
    const int32_t s = int32_t(R(f.Self(pk_social_slot).Get()));
    const CValue up = Field(f, ui, pk_slot_level_up);
    // The tests run left to right, so the flag list is never read at -1 or beyond its end.
    f.Self(pk_hh_level_up) = CValue(s != -1 && s < up.Length() && Flag(up[s]));
    return;
  }
  f.Self(pk_hh_level_up) = CValue(false);
}

CValue Choice(const CScriptFrame& f) { return Field(f, f.Self(pk_prompt).Get(), pk_choice); }
bool PromptLive(const CScriptFrame& f) { return Live(f, f.Self(pk_prompt).Get()); }

void Rain(const CScriptFrame& f) {
  const bool rain = IsText(Field(f, RC(f), pk_weather), "rain");
  const CValue idle = f.Self(pk_idle_sprite).Get();
  CValue to;
  if (idle == CValue(kSprGrandma) && rain) to = CValue(kSprGrandmaRain);
  if (idle == CValue(kSprGrandmaRain) && !rain) to = CValue(kSprGrandma);
  // Each test above needs the look opposite to the weather, so a swap happens once per change. In
  // the other steps nothing is written and a running look is not disturbed.
  if (to.IsUndefined()) return;
  f.Self(pk_idle_sprite) = to;
  f.Self(pk_talk_sprite) = to;
  f.Self(pk_current_sprite) = to;
  f.Self(pk_current_iis) = f.Self(pk_idle_sprite_iis).Get();
}

void Animate(const CScriptFrame& f) {
  f.Self(pk_ii) += f.Self(pk_is).Get();
  // Everything below happens only at the wrap. At 0.1 a step, a four-frame look gets there on the
  // fortieth step, and that is when a chain moves on.
  if (R(f.Self(pk_ii).Get()) + kEpsilon < R(f.Self(pk_current_iis).Get())) return;
  f.Self(pk_ii) = CValue(0);
  const CValue now = f.Self(pk_current_sprite).Get();
  const int32_t stand = PersonId(f, "wanderer").Int(), lay = PersonId(f, "wanderer_laying").Int();
  // Plays once: the look is replaced below, so the next wrap no longer matches. Idle and talk
  // change too, or the next talk would undo the new look.
  if (now == CValue(kSprKidHug)) {
    Global(pk_CINEMATIC) = CValue(false);
    Call(f, pkc_scr_quest_complete, {QuestId(f, "kid_auth")});
    const CValue after(kSprKidAfterHug);
    f.Self(pk_idle_sprite) = after;
    f.Self(pk_talk_sprite) = after;
    f.Self(pk_idle_sprite_iis) = CValue(SprN(f, after));
    f.Self(pk_talk_sprite_iis) = CValue(SprN(f, after));
    Show(f, after);
  } else if (now == Row(f, pk_person_sprite_talk, stand)) {
    Show(f, CValue(kSprWandererStandLoop));
  } else if (now == Row(f, pk_person_sprite_done, stand)) {
    Show(f, Row(f, pk_person_sprite_idle, stand));
  } else if (now == Row(f, pk_person_sprite_talk, lay)) {
    const CValue loop(kSprWandererLayingLoop);
    Show(f, loop);
    // The talk sprite of this pose is a lead-in. Once played it gives way to the loop, so a later
    // talk does not start with it again.
    f.Self(pk_talk_sprite) = loop;
    f.Self(pk_talk_sprite_iis) = CValue(SprN(f, loop));
  }
}

}  // namespace person_object

QXL_EVENT(obj_person, Create, 0) {
  using namespace person_object;
  f.Self(pk_type) = CValue("person");
  f.Self(pk_person_type) = CValue("none");
  f.Self(pk_category) = CValue("human");
  f.Self(pk_mode) = CValue("idle");
  f.Self(pk_dialogue) = CValue(kNoone);
  f.Self(pk_prompt) = CValue(kNoone);
  // -1 means nothing said yet, a value Said refuses to match.
  f.Self(pk_last_dialogue_id) = CValue(-1);
  f.Self(pk_quest) = CValue(-1);
  f.Self(pk_quest_to_give) = CValue(-1);
  f.Self(pk_interactable) = CValue(true);
  f.Self(pk_interacted) = CValue(false);
  f.Self(pk_active) = CValue(true);
  f.Self(pk_shop) = CValue(kNoone);
  f.Self(pk_skill_tree) = CValue("none");
  f.Self(pk_companion) = CValue(false);
  f.Self(pk_recurring_scene) = CValue(false);
  f.Self(pk_recurring_character) = CValue(false);
  // All looks start from one sprite, so sprite and frame count agree from the first step, before
  // anything fills in the real person.
  const CValue first(kSprBlondeGuy);
  f.Self(pk_idle_sprite) = first;
  f.Self(pk_idle_sprite_iis) = CValue(SprN(f, first));
  f.Self(pk_talk_sprite) = first;
  f.Self(pk_talk_sprite_iis) = CValue(SprN(f, first));
  f.Self(pk_done_sprite) = first;
  f.Self(pk_done_sprite_iis) = CValue(SprN(f, first));
  f.Self(pk_current_sprite) = first;
  f.Self(pk_current_iis) = f.Self(pk_idle_sprite_iis).Get();
  f.Self(pk_ii) = CValue(0);
  f.Self(pk_is) = CValue(0.1);
  f.Self(pk_hh_id) = CValue(-1);
  f.Self(pk_social_slot) = CValue(-1);
  f.Self(pk_hh_level_up) = CValue(false);
  f.Self(pk_hh_quest_complete) = CValue(false);
  f.Self(pk_quest_complete_id) = CValue(-1);
  f.Self(pk_hh_talk_id) = CValue(-1);
  f.Self(pk_hh_mode) = CValue("normal");
  f.Self(pk_hh_perk_to_unlock) = CValue(-1);
}

QXL_EVENT(obj_person, Step, 0) {
  using namespace person_object;
  // A child that replaces the person's Create holds none of its state.
  if (!Given(Field(f, SelfId(f), pk_mode))) return;
  // Done before the greeting's follow-up, because a perk story reads the slot found here.
  if (IsText(f.Self(pk_person_type).Get(), "hh")) Seat(f);
  const CValue me = SelfId(f);
  if (IsText(f.Self(pk_mode).Get(), "dialogue") && !Live(f, f.Self(pk_dialogue).Get())) {
    // The mode changes before the call for two reasons: the follow-up then runs once, and a prompt
    // mode it sets is not overwritten afterwards.
    f.Self(pk_mode) = CValue("perform");
    Call(f, pkc_scr_person_greeting_done, {me});
  }
  if (IsText(f.Self(pk_mode).Get(), "quest_turn_in_prompt") && PromptLive(f)) {
    if (IsText(Choice(f), "yes")) {
      Call(f, pkc_scr_quest_complete, {f.Self(pk_quest).Get()});
      // Leaving the prompt mode keeps the same answer from completing the quest again in the next
      // step.
      f.Self(pk_mode) = CValue("idle");
      f.Self(pk_interacted) = CValue(true);
      Call(f, pkc_scr_person_done, {me});
    }
    if (IsText(Choice(f), "no")) f.Self(pk_mode) = CValue("idle");
  }
  if (IsText(f.Self(pk_mode).Get(), "hobo_prompt") && PromptLive(f)) {
    if (IsText(Choice(f), "yes")) {
      CValue d;
      // The gift needs at least 1 money: with 1 the player ends at 0, and with 0 nothing is taken
      // and the poor reply is used. The memory is added only if not already held.
      if (R(Call(f, pkc_scr_stat_check, {CValue("money")})) >= 1) {
        if (!Ask(f, pkc_scr_memory_got, {CValue("generous")})) Call(f, pkc_scr_memory_add, {CValue("generous")});
        Call(f, pkc_scr_stat_change, {CValue("money"), CValue(-1)});
        d = Call(f, pkc_scr_dialogue_get_from_tag, {CValue("hobo_thanks")});
      } else {
        d = DialogueId(f, CValue("hobo_poor"));
      }
      // Set before the reply opens. If the mode stayed, the standing "yes" would take another coin
      // on the next step.
      f.Self(pk_mode) = CValue("idle");
      Open(f, d);
    }
    if (IsText(Choice(f), "no")) {
      f.Self(pk_mode) = CValue("idle");
      Open(f, Call(f, pkc_scr_dialogue_get_from_tag, {CValue("hobo_rejected")}));
    }
  }
  // Runs before Animate, so a look changed by the weather is the one that advances in this step.
  Rain(f);
  Animate(f);
}

QXL_EVENT(obj_person, Destroy, 0) {
  using namespace person_object;
  // Read through Field because a child with its own Create may have no shop at all; only a live
  // one is destroyed.
  const CValue shop = Field(f, SelfId(f), pk_shop);
  if (Live(f, shop)) f.Call(pkf_instance_destroy, {shop});
}
