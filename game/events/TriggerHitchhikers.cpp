// The hooks of a hitchhiker reaching a level and of one taking a seat: the
// standing person's new look, the prompt, the social tree falling due, the
// talks and memories of the level, and the pick-up's run records.
// Invariants: a missing hitchhiker (-1) only offers the destination's talks;
// a row of the level table opens its talk only for its own rider and level.
#include <string>

#include "game/events/TriggerKit.h"

namespace trigger_hh {

using namespace trig_kit;

// `hh` and `level` are the match, `talk` and `memory` the effect. `hh` is a name and not an id:
// the level-up hook turns it into an id with `scr_hh_get_id` while it walks the table, so the rows
// do not depend on id numbers.
struct LevelTalk {
  const char* hh;
  int level;
  const char* talk;
  const char* memory;  // nullptr: none
};
const LevelTalk kLevelTalks[] = {
    {"hippie_girl", 3, "hh_hippie_girl_talk", "max_hippie_girl"},
    {"kid", 2, "hh_kid_greeting_b", nullptr},
    {"suit", 3, "hh_suit_begin_q2", nullptr},
    {"mechanic", 3, "hh_mechanic_talk_race", nullptr},
    {"hurricane", 2, "hh_hurricane_begin_q1", nullptr},
    {"hurricane", 3, "hh_hurricane_give_cd", nullptr},
    {"punk", 3, "hh_punk_give_cd", nullptr},
    {"songwriter", 2, "hh_songwriter_talk", "max_songwriter"},
    {"songwriter", 3, "hh_songwriter_talk_max", nullptr},
    {"convict", 2, "hh_convict_talk", nullptr},
    {"hiker", 3, "hh_hiker_talk", nullptr},
};

// Restyles every `obj_person` whose `hh_id` equals `hh`; the loop does not stop at the first
// match. The sprite script gets `level - 1`, so reaching level 3 asks for index 2.
void NewLook(const CScriptFrame& f, const CValue& hh, double level) {
  if (!Exists(f, "obj_person")) return;
  const int32_t n = Count(f, "obj_person");
  for (int32_t i = 0; i < n; ++i) {
    const CValue p = Find(f, "obj_person", i);
    const CValue id = Get(f, p, tgv_hh_id);
    // The kind is checked first because `Get` answers undefined for a person that has no `hh_id`.
    if (!IsNumber(id) || id.Real() != hh.Real()) continue;
    const CValue sprite = Call(f, tgc_scr_hh_get_sprite, {hh, CValue("idle"), CValue(level - 1)});
    f.Of(p, tgv_idle_sprite) = sprite;
    f.Of(p, tgv_talk_sprite) = sprite;
    // The order matters here: the frame counts are read from the sprites stored just above, and
    // the `current_` pair is then copied from the idle pair, so it has to come last.
    QXL_WITH(w, f, p) {
      TG_AS(g, w);
      w.Self(tgv_idle_sprite_iis) = g.Call(tgf_sprite_get_number, {Get(f, w.SelfValue(), tgv_idle_sprite)});
      w.Self(tgv_talk_sprite_iis) = g.Call(tgf_sprite_get_number, {Get(f, w.SelfValue(), tgv_talk_sprite)});
      w.Self(tgv_current_sprite) = Get(f, w.SelfValue(), tgv_idle_sprite);
      w.Self(tgv_current_iis) = Get(f, w.SelfValue(), tgv_idle_sprite_iis);
    }
  }
}

std::string Number(const CScriptFrame& f, double level) { return Text(f.Call(tgf_string, {CValue(level)})); }

}  // namespace trigger_hh

QXL_SCRIPT(scr_trigger_hh_level_up) {
  using namespace trigger_hh;
  // A missing or non-numeric argument becomes -1, which skips everything except the talks check
  // and the debug line at the end.
  const CValue hh = f.argc > 0 && IsNumber(f.Arg(0)) ? f.Arg(0) : CValue(-1);
  const double level = f.argc > 1 ? R(f.Arg(1)) : 0;
  if (hh.Real() != -1) {
    NewLook(f, hh, level);
    const std::string text = Text(Call(f, tgc_scr_hh_get_name, {hh})) + " has reached level " + Number(f, level) +
                             "! Check out their new skills from the trunk menu!";
    Call(f, tgc_scr_create_prompt_empty, {CValue("Level up!"), CValue(text.c_str())});
    // Counter 55 is set on level 3 exactly, and only while the "social" tree is not yet owned.
    if (level == 3 && !Ask(f, tgc_scr_skill_tree_got, {CValue("social")})) SetCounter(f, 55, CValue(true));
    // The whole table is walked without a break, so several rows may apply to one rider and level.
    // The songwriter at level 2 opens "hh_songwriter_talk" and adds "max_songwriter"; at level 3
    // the other row opens "hh_songwriter_talk_max" and adds no memory.
    for (const LevelTalk& row : kLevelTalks) {
      // The level is compared first, so the id script runs only for rows of the reached level.
      if (row.level != level || !(hh == Call(f, tgc_scr_hh_get_id, {CValue(row.hh)}))) continue;
      EnableTalk(f, row.talk);
      if (row.memory != nullptr) Call(f, tgc_scr_memory_add, {CValue(row.memory)});
    }
  }
  Call(f, tgc_scr_dest_hhs_check_for_talks);
  Say(f, "trigger hh level up");
}

QXL_SCRIPT(scr_trigger_hh_pick_up) {
  using namespace trigger_hh;
  const CValue hh = f.argc > 0 ? f.Arg(0) : CValue(-1);
  SetCounter(f, 39, CValue(true));
  Call(f, tgc_scr_banter_deck_shuffle);
  if (Item(f, "egg_jar") && Rides(f, "hippie_girl") && Rides(f, "mechanic")) {
    Call(f, tgc_scr_steam_achievement_unlock, {CValue("ACH_EXTRA_TWOLANE")});
  }
  // The id is used as an array index, so the default of -1 and any non-number must be kept out.
  if (Exists(f, "obj_hh_list") && IsNumber(hh) && hh.Real() >= 0) {
    f.Of(Obj(f, "obj_hh_list"), tgv_hh_picked_up_this_run)[hh.Int()] = CValue(true);
  }
}

TG_BIND(scr_trigger_hh_level_up)
TG_BIND(scr_trigger_hh_pick_up)
