// The trait table (obj_trait_list, read from traits.tmr) and the player's
// traits on the stats object: the lookups, owning, gaining with its few
// instant effects and its pop-up, and losing.
// Invariants: the table is read once and never changes, so ids stay valid;
// the player's list holds each known id at most once and never an unknown
// one (a dev name missing from the table is logged and stored nowhere);
// a gain while a blocker or the prison ending is up only queues.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace traits {

constexpr uint32_t kClean = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES;
// Each label fills its own array on the list object, with traits as the record count; a trait id
// is the index shared by the four arrays. The stats object uses the same two variables
// differently: there trait holds the player's ids and traits their number.
const TextTableDesc kTraits{
    "traits.tmr",
    &sk_traits,
    true,
    {
        {"devname:", &sk_trait, kClean, TextTableConv::Text},
        {"name:", &sk_trait_name, kClean, TextTableConv::Text},
        {"desc:", &sk_trait_desc, kClean, TextTableConv::Text},
        {"unlock:", &sk_trait_unlock, kClean, TextTableConv::Text},
    },
};

CValue List(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_trait_list"); }
CValue Stats(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_stats_controller"); }

// A field of the record `id`; undefined (and one debug line) for no record.
CValue Field(const CScriptFrame& f, const CVariableBinding& field, const CValue& id) {
  const CValue list = List(f);
  // Falls back to 0 when the count cannot be read, so every id is then refused.
  const int32_t count = int32_t(Skill_Number(SkillBar_Field(f, "obj_trait_list", "traits", sk_traits), 0));
  const double i = Skill_Number(id, -1);
  // Refuses negative, too large and fractional ids: 2.5 becomes 2 when cast and no longer matches.
  // The range is tested first, so the cast sees only values below count.
  if (i < 0 || i >= count || i != double(int32_t(i))) {
    f.Call(fn_show_debug_message, {"---no trait found"});
    return CValue();
  }
  const CValue values = f.Of(list, field).Get();
  // The field's own array is checked too, as it may be missing or shorter than the record count.
  if (values.Kind() != VALUE_ARRAY || int32_t(i) >= values.Length()) return CValue();
  return CValue(values[int32_t(i)]);
}

int32_t Id(const CScriptFrame& f, const CValue& name) { return f.Call(qxl_Script_scr_trait_get_id, {name}).Int(); }

// Finds where an id sits in the player's list, or -1. Only the first traits entries count;
// anything stored beyond them is ignored.
int32_t Slot(const CScriptFrame& f, int32_t id) {
  const CValue stats = Stats(f);
  const int32_t n = f.Of(stats, sk_traits).Int();
  for (int32_t i = 0; i < n; ++i) {
    if (f.Of(stats, sk_trait)[i].Real() == id) return i;
  }
  return -1;
}

void Unknown(const CScriptFrame& f, const char* what, const CValue& name) {
  // The value goes through string first, so a name that is not text can be logged as well.
  const std::string line = std::string(what) + ": no trait named " + Game_TextOf(f.Call(fn_string, {name}));
  f.Call(fn_show_debug_message, {CValue(line.c_str())});
}

// Both gaining and losing end with this, so that the decks follow the new list.
void RefreshDecks(const CScriptFrame& f) {
  Game_CallByName(f, skcall_scr_introspection_deck_update, {"trait"});
  Game_CallByName(f, skcall_scr_banter_deck_shuffle);
}

}  // namespace traits

// Fills the arrays on this instance; the lookups by name or id find nothing until this has run.
QXL_EVENT(obj_trait_list, Create, 0) { TextTable_Read(f, f.self, traits::kTraits); }

QXL_SCRIPT(scr_trait_get_id) {
  const CValue list = traits::List(f);
  // Before the table is read (or in a scene without it) no dev name is known.
  const int32_t n = int32_t(Skill_Number(SkillBar_Field(f, "obj_trait_list", "traits", sk_traits), 0));
  int32_t found = -1;
  for (int32_t i = 0; i < n; ++i) {
    // The search does not stop at a match, so if a dev name occurs twice the later record wins.
    if (f.Of(list, sk_trait)[i].Get() == f.Arg(0)) found = i;
  }
  f.Return(CValue(found));
}
SK_BIND_SCRIPT(scr_trait_get_id);

QXL_SCRIPT(scr_trait_get_dev_name) { f.Return(traits::Field(f, sk_trait, f.Arg(0))); }
QXL_SCRIPT(scr_trait_get_name) { f.Return(traits::Field(f, sk_trait_name, f.Arg(0))); }
QXL_SCRIPT(scr_trait_get_desc) { f.Return(traits::Field(f, sk_trait_desc, f.Arg(0))); }
QXL_SCRIPT(scr_trait_get_unlock) { f.Return(traits::Field(f, sk_trait_unlock, f.Arg(0))); }
QXL_SCRIPT(scr_trait_get_unlock_desc) { f.Return(traits::Field(f, sk_trait_unlock, f.Arg(0))); }
SK_BIND_SCRIPT(scr_trait_get_dev_name);
SK_BIND_SCRIPT(scr_trait_get_name);
SK_BIND_SCRIPT(scr_trait_get_desc);
SK_BIND_SCRIPT(scr_trait_get_unlock);
SK_BIND_SCRIPT(scr_trait_get_unlock_desc);

// The test for -1 comes first, so an unknown name gives false without a search of the player's
// list.
QXL_SCRIPT(scr_got_trait) {
  const int32_t id = traits::Id(f, f.Arg(0));
  f.Return(CValue(id != -1 && traits::Slot(f, id) != -1));
}
SK_BIND_SCRIPT(scr_got_trait);

QXL_SCRIPT(scr_trait_get_current_slot) {
  const int32_t id = traits::Id(f, f.Arg(0));
  f.Return(CValue(id == -1 ? -1 : traits::Slot(f, id)));
}
SK_BIND_SCRIPT(scr_trait_get_current_slot);

// Takes the dev name, not the id. Each call adds the bonus again, so scr_trait_gain calls it only
// for a trait the player does not have yet.
QXL_SCRIPT(scr_trait_gain_do_instant_effect) {
  if (Skill_TextOf(f.Arg(0)) != "good_driver") return;
  CWith w(f, Game_ObjectIndex(f, "obj_road_controller"));
  while (w.Next()) {
    w.Self(sk_road_t_inc_base) = CValue(w.Self(sk_road_t_inc_base).Real() + w.Self(sk_road_t_inc_good_driver).Real());
  }
}
SK_BIND_SCRIPT(scr_trait_gain_do_instant_effect);

// Works in a fixed order: refuse unknown names, queue if the screen is taken, then add the trait
// with its effects and pop-up. A trait already owned skips the adding but still refreshes the
// decks and an open journal.
QXL_SCRIPT(scr_trait_gain) {
  const CValue name = f.Arg(0);
  const int32_t id = traits::Id(f, name);
  // An unknown dev name would put -1 in the list: it is refused here.
  if (id == -1) {
    traits::Unknown(f, "scr_trait_gain", name);
    return;
  }
  // This comes before the ownership test, so nothing is stored or applied yet. The queue entry
  // carries the id, not the dev name.
  if (Game_InstanceExists(f, "obj_popup_blocker") || Game_InstanceExists(f, "obj_prison_ending_controller")) {
    Game_CallByName(f, skcall_scr_queue_add_entry, {"trait", id});
    return;
  }
  if (traits::Slot(f, id) == -1) {
    f.Call(qxl_Script_scr_trait_gain_do_instant_effect, {name});
    const CValue stats = traits::Stats(f);
    const int32_t n = f.Of(stats, sk_traits).Int();
    // The count is also the first free index: with 3 traits the new id goes to index 3 and the
    // count becomes 4.
    f.Of(stats, sk_trait)[n] = CValue(id);
    f.Of(stats, sk_traits) = CValue(n + 1);
    const std::string dev = Skill_TextOf(name);
    if (dev == "have_a_go_nerf") {
      const CValue list = Game_ObjectIndex(f, "obj_skill_list");
      // Both use counts of skill 0 are set to 5 before the reload, so that the skill bar is
      // rebuilt with the new values.
      f.Of(list, sk_skill_uses)[0] = CValue(5);
      f.Of(list, sk_skill_active_uses)[0] = CValue(5);
      f.Call(qxl_Script_scr_skill_ui_reload_skills);
    }
    Game_CallByName(f, skcall_scr_memory_add, {name});
    if (dev == "spartan") {
      // The ailment follows the check at the moment of gaining: it is added if the check passes
      // and cured if not.
      if (Game_CallByName(f, skcall_scr_check_spartan).Bool()) {
        Game_CallByName(f, skcall_scr_ailment_add, {"satisfied"});
      } else {
        Game_CallByName(f, skcall_scr_ailment_cure, {"satisfied", CValue()});
      }
    }
    const CValue popup = f.Call(fn_instance_create_depth, {0, 0, -20, Game_ObjectIndex(f, "obj_trait_get_menu")});
    // Has to follow the creation, because the pop-up's Create event sets the id to 0.
    f.Of(popup, sk_trait_id) = CValue(id);
  }
  traits::RefreshDecks(f);
  const CValue journal = Game_ObjectIndex(f, "obj_journal");
  // The journal's active flag is read only once an instance is known to exist.
  if (Game_InstanceExists(f, "obj_journal") && f.Of(journal, sk_active).Bool()) {
    CWith w(f, journal);
    while (w.Next()) Skill_CallByNameAs(w, skcall_scr_journal_set_trait_text);
  }
}
SK_BIND_SCRIPT(scr_trait_gain);

QXL_SCRIPT(scr_trait_lose) {
  const CValue name = f.Arg(0);
  const int32_t id = traits::Id(f, name);
  if (id == -1) {
    traits::Unknown(f, "scr_trait_lose", name);
    return;
  }
  const CValue stats = traits::Stats(f);
  const int32_t n = f.Of(stats, sk_traits).Int();
  // Closes the gap in place: kept never runs ahead of i, so no unread entry is overwritten. Losing
  // 7 from 4, 7, 9 leaves 4, 9, 9 with a count of 2, and the leftover last entry is ignored.
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    const CValue t = f.Of(stats, sk_trait)[i].Get();
    if (t.Real() != id) f.Of(stats, sk_trait)[kept++] = t;
  }
  f.Of(stats, sk_traits) = CValue(kept);
  const CValue text = CValue("you lost the ") + f.Call(qxl_Script_scr_trait_get_name, {id}) + CValue(" trait!");
  Game_CallByName(f, skcall_scr_create_prompt_empty, {"LOST TRAIT", text, -1});
  traits::RefreshDecks(f);
}
SK_BIND_SCRIPT(scr_trait_lose);

// Shows its message at each call and still returns a colour; a kind that matches none of the four
// gets white.
QXL_SCRIPT(scr_get_trait_text_color) {
  f.Call(skfn_show_message, {"outdated script scr_get_trait_text_color"});
  const std::string kind = Skill_TextOf(f.Arg(0));
  CValue colour(16777215);
  if (kind == "player") colour = Global(sk_COL_PLAYER_TRAIT).Get();
  if (kind == "hh") colour = Global(sk_COL_HH_TRAIT).Get();
  if (kind == "item") colour = Global(sk_COL_ITEM_TRAIT).Get();
  if (kind == "none") colour = Global(sk_COL_NO_TRAIT).Get();
  f.Return(colour);
}
SK_BIND_SCRIPT(scr_get_trait_text_color);

// Only shows the message; no list is changed.
QXL_SCRIPT(scr_trait_list_update) {
  f.Call(skfn_show_message, {"scr_trait_list_update called. Shouldn't use this anymore"});
}
SK_BIND_SCRIPT(scr_trait_list_update);
