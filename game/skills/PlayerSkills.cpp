// The player's skills on the skill bars of obj_skill_ui: adding, gaining,
// the owned test, slots, swapping and compacting the reserve, and the older
// add with its flat list. The player's bar (bar 0) keeps its five loadout
// entries: adding appends after them, compacting never moves them, so
// skills[0] never drops below 5. Hitchhiker bars are only rebuilt, never
// appended to (the older add aside, which nothing calls).
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace player_skills {

CValue Ui(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_skill_ui"); }
CValue List(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_skill_list"); }

// Appends the skill to `bar` and gives the entry its fresh state.
void Append(const CScriptFrame& f, int32_t bar, const CValue& skill, bool emblem) {
  // The old count doubles as the new slot's index, so the entry lands right after the last one:
  // with a count of 5 the skill goes to slot 5 and the count becomes 6. There is no duplicate
  // check here.
  const CValue ui = Ui(f);
  const int32_t slot = f.Of(ui, sk_skills)[bar].Int();
  f.Of(ui, sk_skill)[bar][slot] = skill;
  f.Of(ui, sk_skills)[bar] = CValue(slot + 1);
  // The skill id indexes the skill list's own table. The number found there fills both the maximum
  // and the remaining uses, so a new card starts full.
  const CValue uses = f.Of(List(f), sk_skill_uses)[skill.Int()].Get();
  f.Of(ui, sk_skill_hovered)[bar][slot] = CValue(false);
  f.Of(ui, sk_skill_hover_t)[bar][slot] = CValue(0);
  f.Of(ui, sk_skill_uses_max)[bar][slot] = uses;
  f.Of(ui, sk_skill_uses)[bar][slot] = uses;
  f.Of(ui, sk_skill_usable)[bar][slot] = CValue(true);
  // Only scr_skill_add asks for the emblem field; the older add leaves it unwritten.
  if (emblem) f.Of(ui, sk_skill_driving_master_emblem)[bar][slot] = CValue(false);
  f.Of(ui, sk_skill_extra_threat)[bar][slot] = CValue(0);
  f.Of(ui, sk_skill_used_this_turn)[bar][slot] = CValue(false);
}

}  // namespace player_skills

QXL_SCRIPT(scr_skill_add) {
  const CValue skill = f.Arg(0);
  // The tribe picks the route. "player" and "car" skills are appended to bar 0, while any other
  // tribe adds nothing here and leaves the work to the script that updates the bars.
  const std::string tribe = Skill_TextOf(f.Of(player_skills::List(f), sk_skill_tribe)[skill.Int()].Get());
  if (tribe == "player" || tribe == "car") {
    player_skills::Append(f, 0, skill, true);
  } else {
    Game_CallByName(f, skcall_scr_skill_bars_update);
  }
  // The journal's shown tree marks the new skill as owned.
  const CValue journal = Game_ObjectIndex(f, "obj_journal");
  // This runs only while the journal is active. The block switches to the journal's scope, because
  // the tree index and the tree ids are its own fields and the called script needs it as self.
  if (f.Of(journal, sk_active).Bool()) {
    QXL_WITH(w, f, journal) {
      const CValue tree = w.Self(sk_skill_tree_id)[w.Self(sk_current_skill_tree).Int()].Get();
      Skill_CallByNameAs(w, skcall_scr_journal_set_active_skill_tree, {tree});
    }
  }
}

// Looks through every bar up to its own count, so a skill on a hitchhiker's bar counts as owned
// too, not just one on bar 0.
QXL_SCRIPT(scr_skill_got) {
  const CValue ui = player_skills::Ui(f);
  const CValue skill = f.Arg(0);
  bool got = false;
  const int32_t bars = f.Of(ui, sk_skill_bars).Int();
  for (int32_t b = 0; b < bars; ++b) {
    const int32_t n = f.Of(ui, sk_skills)[b].Int();
    // Once got is true the || skips the field read, so the remaining passes of the loops cost
    // little and cannot undo a match.
    for (int32_t s = 0; s < n; ++s) got = got || f.Of(ui, sk_skill)[b][s].Get() == skill;
  }
  f.Return(CValue(got));
}

QXL_SCRIPT(scr_skill_gain) {
  // The ownership test has to come first, since scr_skill_add appends without looking and would
  // put a second copy on the bar.
  if (!f.Call(qxl_Script_scr_skill_got, {f.Arg(0)}).Bool()) f.Call(qxl_Script_scr_skill_add, {f.Arg(0)});
}

// Returns the first matching slot of bar 0, or -1 when the skill is not there. Slot 0 is a valid
// answer, so compare the result with -1 instead of testing it as true or false.
QXL_SCRIPT(scr_skill_id_get_player_slot) {
  const CValue ui = player_skills::Ui(f);
  const int32_t n = f.Of(ui, sk_skills)[0].Int();
  for (int32_t s = 0; s < n; ++s) {
    if (f.Of(ui, sk_skill)[0][s].Get() == f.Arg(0)) {
      f.Return(CValue(s));
      return;
    }
  }
  f.Return(CValue(-1));
}

QXL_SCRIPT(scr_skill_get_hh) {
  // The hitchhiker table is matched by dev name, not by skill id, so the id is translated once
  // before the search.
  const CValue name = f.Call(qxl_Script_scr_skill_get_devname, {f.Arg(0)});
  const CValue hh = Game_ObjectIndex(f, "obj_hh_list");
  int32_t result = 0;
  const int32_t hhs = f.Of(hh, sk_hhs).Int(), levels = f.Of(hh, sk_hh_max_level).Int();
  for (int32_t i = 0; i < hhs; ++i) {
    for (int32_t j = 0; j < levels; ++j) {
      if (f.Of(hh, sk_hh_skill)[i][j].Get() == name) {
        result = i;
        // This leaves only the level loop. The outer loop goes on, so a name found under
        // hitchhikers 2 and 5 gives 5. The result is 0 when no name matches.
        break;
      }
    }
  }
  f.Return(CValue(result));
}

QXL_SCRIPT(scr_skill_player_swap) {
  const CValue ui = player_skills::Ui(f);
  const int32_t a = f.Arg(0).Int(), b = f.Arg(1).Int();
  // Both entries are read before either is written; otherwise the first write would lose one of
  // them. The remaining uses travel with their skill, and equal slots simply write themselves
  // back.
  const CValue skill_a = f.Of(ui, sk_skill)[0][a].Get(), uses_a = f.Of(ui, sk_skill_uses)[0][a].Get();
  const CValue skill_b = f.Of(ui, sk_skill)[0][b].Get(), uses_b = f.Of(ui, sk_skill_uses)[0][b].Get();
  f.Of(ui, sk_skill)[0][a] = skill_b;
  f.Of(ui, sk_skill_uses)[0][a] = uses_b;
  f.Of(ui, sk_skill)[0][b] = skill_a;
  f.Of(ui, sk_skill_uses)[0][b] = uses_a;
  Game_CallByName(f, skcall_scr_skill_ui_reload_skills);
}

QXL_SCRIPT(scr_skills_remove_empty) {
  const CValue ui = player_skills::Ui(f);
  const int32_t n = f.Of(ui, sk_skills)[0].Int();
  // Five entries or fewer means there is no reserve to compact. Without this return, the count
  // written below would raise a shorter bar to 5.
  if (n <= 5) return;
  std::vector<CValue> kept;
  for (int32_t i = 5; i < n; ++i) {
    const CValue skill = f.Of(ui, sk_skill)[0][i].Get();
    // An id of -1 marks an empty slot. With n = 8 and a reserve of 7, -1, 9, kept holds 7 and 9,
    // the count becomes 7, and they go to slots 5 and 6 in their old order.
    if (skill != -1) kept.push_back(skill);
  }
  f.Of(ui, sk_skills)[0] = CValue(5 + int32_t(kept.size()));
  for (size_t j = 0; j < kept.size(); ++j) f.Of(ui, sk_skill)[0][int32_t(5 + j)] = kept[j];
}

QXL_SCRIPT(scr_skill_list_update) {
  // The list is rebuilt from nothing on self, and this number is both the running write position
  // and the final count, so it must start at 0.
  f.Self(sk_skill_list_number) = CValue(0);
  const int32_t tribes = f.Self(sk_skill_tribes).Int();
  for (int32_t c = 0; c < tribes; ++c) {
    const int32_t n = f.Self(sk_skills)[c].Int();
    for (int32_t s = 0; s < n; ++s) {
      f.Self(sk_skill_list_slot)[f.Self(sk_skill_list_number).Int()] = f.Self(sk_skill)[c][s].Get();
      ++f.Self(sk_skill_list_number);
    }
  }
  // The bottom edge is fixed and the list grows upwards: with a bottom of 400 and 10 entries of
  // height 20, the top is at 200. An empty list sits at the bottom itself.
  f.Self(sk_skill_list_y) = CValue(f.Self(sk_skill_list_y_bottom).Real() -
                                   f.Self(sk_skill_list_number).Real() * f.Self(sk_skill_list_entry_h).Real());
}

QXL_SCRIPT(scr_skill_add_old) {
  const CValue ui = player_skills::Ui(f);
  const CValue tribe = f.Of(player_skills::List(f), sk_skill_tribe)[f.Arg(0).Int()].Get();
  int32_t bar = 0;
  const int32_t tribes = f.Of(ui, sk_skill_tribes).Int();
  for (int32_t c = 0; c < tribes; ++c) {
    // The last category equal to the tribe wins, and a tribe without one falls back to bar 0.
    if (f.Of(ui, sk_skill_cat)[c].Get() == tribe) bar = c;
  }
  player_skills::Append(f, bar, f.Arg(0), false);
  // The append comes first because the flat list is counted from the bars. Both calls need the
  // skill interface as self, as the list script reads and writes its own fields.
  QXL_WITH(w, f, ui) {
    w.Call(qxl_Script_scr_skill_list_update);
    Skill_CallByNameAs(w, skcall_scr_skill_ui_calc_wheel_w);
  }
}

SK_BIND_SCRIPT(scr_skill_add)
SK_BIND_SCRIPT(scr_skill_gain)
SK_BIND_SCRIPT(scr_skill_got)
SK_BIND_SCRIPT(scr_skill_id_get_player_slot)
SK_BIND_SCRIPT(scr_skill_get_hh)
SK_BIND_SCRIPT(scr_skill_player_swap)
SK_BIND_SCRIPT(scr_skills_remove_empty)
SK_BIND_SCRIPT(scr_skill_add_old)
SK_BIND_SCRIPT(scr_skill_list_update)
