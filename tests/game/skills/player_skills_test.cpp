// The player's skills on the bars, their uses and the paying of a play:
// adding and gaining, the owned test, slots, swapping, compacting, the older
// add; the daily refresh, the partial restore and the usability reset; costs
// with their modifiers, the use bookkeeping, the side effects of played
// skills and the end of the turn. The other parts' scripts are stand-ins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/skills/skill_fixture.h"

namespace player_skills_test {

// Builds one record of the skill table as text: a tab-indented brace block with one "key: value"
// line per field. With `extra` null the block has five fields; otherwise `extra` becomes a sixth
// line before the closing brace, and its tab and line break are added here, so callers pass just
// "swift: 1".
std::string Rec(const char* dev, const char* tribe, const char* type, const char* cost, int uses,
                const char* extra = nullptr) {
  std::string r = std::string("\t{\n\tdev_name: ") + dev + "\n\ttribe: " + tribe + "\n\ttype: " + type +
                  "\n\tcost_string: " + cost + "\n\tuses: " + std::to_string(uses) + "\n";
  if (extra != nullptr) r += std::string("\t") + extra + "\n";
  return r + "\t}\n";
}

// Ids: 0 have_a_go, 1 relax, 2 a, 3 b, 4 rider, 5 wheels, 6 kid_game_1 (hh), 7 kid_game_2 (player),
// 8 rider2, 9 kid_game_31 (car), 10 kid_game_3 (hh), 11 cheap, 12 swifty, 13 apetite, 14 tired_eyes,
// 15 fixer, 16 songwriter_setup
const std::string kSkills =
    Rec("have_a_go", "player", "basic", "energy:1", 3) + Rec("relax", "player", "resource", "none", 2) +
    Rec("a", "player", "basic", "energy:1, gas:2", 3) + Rec("b", "player", "discount", "energy:2", 3) +
    Rec("rider", "hh", "basic", "energy:1", 4) + Rec("wheels", "car", "basic", "money:1", 7) +
    Rec("kid_game_1", "hh", "basic", "none", 3) + Rec("kid_game_2", "player", "special", "none", 3) +
    Rec("rider2", "hh", "basic", "none", 2) + Rec("kid_game_31", "car", "basic", "none", 1) +
    Rec("kid_game_3", "hh", "special", "none", 3) + Rec("cheap", "player", "basic", "none", 1) +
    Rec("swifty", "player", "basic", "gas:1", 2, "swift: 1") + Rec("apetite", "player", "basic", "none", 2) +
    Rec("tired_eyes", "player", "basic", "none", 2) + Rec("fixer", "car", "basic", "none", 2) +
    Rec("songwriter_setup", "hh", "basic", "none", 2);

// Puts a known player bar (0) and rider bar (1) before the scripts, runs one script by its address
// and reads the result back from the plain objects. A skill's uses live in two places that the
// tests check separately: `skill_active_uses` in the skill list, per skill, and `skill_uses` on
// the bar, per entry.
class PlayerSkills : public SkillWorldTest {
 protected:
  void SetUp() override {
    SkillWorldTest::SetUp();
    // The tests name skills by their position in this table, so a record put in the middle shifts
    // the ids after it; a new one belongs at the end.
    LoadTable(kSkills);
    // The bars at creation: the player's loadout and one rider's bar.
    SetBar(0, {0, 1, -1, -1, -1});
    SetBar(1, {4});
    // Bar 0 has five shown slots and bar 1 has three. Entries of bar 0 from index 5 on are the
    // reserve, which is why the player's loadout is padded with -1 to five.
    InFrame([](CScriptFrame&) {
      ZqrObjectBase* ui = Object("obj_skill_ui");
      Var(ui, sk_skill_bars) = CValue(2);
      Var(ui, sk_skill_slots)[0] = CValue(5);
      Var(ui, sk_skill_slots)[1] = CValue(3);
      Var(ui, sk_skill_bar_current) = CValue(0);
      Var(ui, sk_skills_used) = CValue(0);
      Var(ui, sk_exhausted_skills) = CValue(0);
      Var(Object("obj_journal"), sk_active) = CValue(false);
    });
  }
  // Overwrites a bar from a list of skill ids, where -1 is an empty entry. The per-entry fields
  // are parallel arrays under the same [bar][slot] and are written together. Entries past the new
  // length are left as they were; `skills`, the count, is what ends the bar.
  static void SetBar(int32_t bar, const std::vector<int>& skills) {
    InFrame([&](CScriptFrame&) {
      ZqrObjectBase* ui = Object("obj_skill_ui");
      Var(ui, sk_skills)[bar] = CValue(int32_t(skills.size()));
      for (size_t s = 0; s < skills.size(); ++s) {
        Var(ui, sk_skill)[bar][int32_t(s)] = CValue(skills[s]);
        // A filled entry starts with 2 uses and an empty one with 0, so a test can tell by the
        // count whether an entry moved along with its skill.
        Var(ui, sk_skill_uses)[bar][int32_t(s)] = CValue(skills[s] < 0 ? 0 : 2);
        // Not usable and already used is the opposite of a fresh entry, so an entry found usable
        // and unused afterwards was written by the script under test.
        Var(ui, sk_skill_usable)[bar][int32_t(s)] = CValue(false);
        Var(ui, sk_skill_used_this_turn)[bar][int32_t(s)] = CValue(true);
        Var(ui, sk_skill_driving_master_emblem)[bar][int32_t(s)] = CValue(false);
      }
    });
  }
  // Sets a plain field of the skill panel. Indexed fields need their own frame block, as in
  // SetBar.
  static void SetUi(const CVariableBinding& field, const CValue& value) {
    InFrame([&](CScriptFrame&) { Var(Object("obj_skill_ui"), field) = value; });
  }
  // Sets one skill's value in a per-skill array of the skill list; `i` is the skill id, not a
  // slot.
  static void SetList(const CVariableBinding& field, int32_t i, const CValue& value) {
    InFrame([&](CScriptFrame&) { Var(Object("obj_skill_list"), field)[i] = value; });
  }
  // Bar `bar` as "id,id,..." over its used entries.
  static std::string Bar(int32_t bar) {
    // The whole array of the bar is fetched once and read up to the count, so leftovers of a
    // longer earlier bar don't show. A bar of count 0 gives an empty string.
    const CValue skills = At("obj_skill_ui", "skill", bar);
    const int32_t n = At("obj_skill_ui", "skills", bar).Int();
    std::string out;
    for (int32_t s = 0; s < n; ++s) out += (s ? "," : "") + std::to_string(skills[s].Int());
    return out;
  }
  static CValue Entry(const char* field, int32_t bar, int32_t slot) { return At("obj_skill_ui", field, bar)[slot]; }
  // Reads the remaining uses kept per skill in the list, not the number shown on a bar entry.
  static double ActiveUses(int32_t skill) { return At("obj_skill_list", "skill_active_uses", skill).Real(); }
  static CValue Ui() { return CValue::Object(Object("obj_skill_ui")); }
};

// Adding appends, whatever is already on the bar; gaining first asks whether the skill is owned.
// The tribe decides where the skill goes, and the journal is called just when it is open.
TEST_F(PlayerSkills, AddToTheEndOfTheReserve) {
  // One use remaining against a base of 3 in the table, so the entry's count shows which of the
  // two was copied.
  SetList(sk_skill_active_uses, 2, CValue(1));
  Run(&qxl_Script_scr_skill_add, {CValue(2)});
  // Slots 2 to 4 are empty but aren't filled: the new skill lands at index 5, the first reserve
  // entry.
  EXPECT_EQ(Bar(0), "0,1,-1,-1,-1,2");
  // The new entry shows the base uses, not the lower remaining count.
  EXPECT_EQ(Entry("skill_uses", 0, 5).Real(), 3);
  EXPECT_EQ(Entry("skill_uses_max", 0, 5).Real(), 3);
  EXPECT_TRUE(Entry("skill_usable", 0, 5).Bool());
  EXPECT_FALSE(Entry("skill_used_this_turn", 0, 5).Bool());
  // A car skill joins the player's bar; a rider's skill only rebuilds the rider bars.
  Run(&qxl_Script_scr_skill_add, {CValue(5)});
  Run(&qxl_Script_scr_skill_add, {CValue(8)});
  EXPECT_EQ(Bar(0), "0,1,-1,-1,-1,2,5");
  // One call in total, from the rider's skill 8. The two skills put on the player's bar did not
  // rebuild the rider bars.
  EXPECT_EQ(CallsOf("scr_skill_bars_update"), "scr_skill_bars_update()");
  // Adding an owned skill appends it again; gaining it does not.
  Run(&qxl_Script_scr_skill_add, {CValue(2)});
  Run(&qxl_Script_scr_skill_gain, {CValue(2)});
  Run(&qxl_Script_scr_skill_gain, {CValue(4)});   // only on the rider's bar
  Run(&qxl_Script_scr_skill_gain, {CValue(-1)});  // empty entries exist
  Run(&qxl_Script_scr_skill_gain, {CValue(3)});
  // After "0,1,-1,-1,-1,2,5" the add of 2 appends a second 2. Of the four gains just the one of 3
  // changes the bar: 2 is owned, 4 is on the rider's bar, and -1 matches the empty entries.
  EXPECT_EQ(Bar(0), "0,1,-1,-1,-1,2,5,2,3");
  EXPECT_EQ(CallsOf("scr_journal"), "");
  // With the journal open its shown tree is laid out again.
  InFrame([](CScriptFrame&) {
    ZqrObjectBase* journal = Object("obj_journal");
    // The shown tree is found in two steps: the current index 1 is looked up in the tree ids and
    // gives 4, the argument expected below.
    Var(journal, sk_active) = CValue(true);
    Var(journal, sk_current_skill_tree) = CValue(1);
    Var(journal, sk_skill_tree_id)[0] = CValue(0);
    Var(journal, sk_skill_tree_id)[1] = CValue(4);
  });
  Run(&qxl_Script_scr_skill_add, {CValue(11)});
  EXPECT_EQ(CallsOf("scr_journal"), "scr_journal_set_active_skill_tree(4)");
}

// The owned test looks over the rider's bar as well, while the slot search is limited to the
// player's bar. The last part finds which rider offers a skill by its dev name.
TEST_F(PlayerSkills, FindSlotsAndTheOfferingRider) {
  // Skill 2 stands at index 2 and again at index 4, so the slot search has to choose between them.
  SetBar(0, {0, 1, 2, -1, 2, 3});
  EXPECT_TRUE(Run(&qxl_Script_scr_skill_got, {CValue(4)}).Bool());
  EXPECT_FALSE(Run(&qxl_Script_scr_skill_got, {CValue(5)}).Bool());
  // The first of the two places is returned.
  EXPECT_EQ(Run(&qxl_Script_scr_skill_id_get_player_slot, {CValue(2)}).Real(), 2);
  // Skill 4 is owned, as shown above, but it is on bar 1, so its player slot is -1.
  EXPECT_EQ(Run(&qxl_Script_scr_skill_id_get_player_slot, {CValue(4)}).Real(), -1);
  InFrame([](CScriptFrame&) {
    ZqrObjectBase* hh = Object("obj_hh_list");
    Var(hh, sk_hhs) = CValue(3);
    Var(hh, sk_hh_max_level) = CValue(2);
    // One row per rider and one column per level. "rider" stands in row 0 at the second level and
    // in row 2 at both; "b" stands in row 1; "cheap" is in none.
    const char* skills[3][2] = {{"a", "rider"}, {"b", "x"}, {"rider", "rider"}};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 2; ++j) Var(hh, sk_hh_skill)[i][j] = CValue(skills[i][j]);
    }
  });
  EXPECT_EQ(Run(&qxl_Script_scr_skill_get_hh, {CValue(4)}).Real(), 2);
  EXPECT_EQ(Run(&qxl_Script_scr_skill_get_hh, {CValue(3)}).Real(), 1);
  // A skill that no row holds gives 0, which is also the number of the first rider, so the result
  // alone doesn't prove an offer.
  EXPECT_EQ(Run(&qxl_Script_scr_skill_get_hh, {CValue(11)}).Real(), 0);
}

// Swapping exchanges whole entries, not just the ids. Compacting drops empty entries from the
// reserve but keeps the five shown slots, empty or not.
TEST_F(PlayerSkills, SwapAndCompactThePlayersBar) {
  SetBar(0, {0, 1, -1, -1, -1, 2, 3});
  // A count of 9 marks the entry at index 5, so it can be followed through the swap.
  InFrame([](CScriptFrame&) { Var(Object("obj_skill_ui"), sk_skill_uses)[0][5] = CValue(9); });
  // Index 5 holds skill 2 with 9 uses and index 2 is empty with 0. Afterwards the 9 is found at
  // index 2 and the 0 at index 5.
  Run(&qxl_Script_scr_skill_player_swap, {CValue(5), CValue(2)});
  EXPECT_EQ(Bar(0), "0,1,2,-1,-1,-1,3");
  EXPECT_EQ(Entry("skill_uses", 0, 2).Real(), 9);
  EXPECT_EQ(Entry("skill_uses", 0, 5).Real(), 0);
  // Swapping an entry with itself leaves the bar alone yet still reloads the panel, hence two
  // reloads in the check below.
  Run(&qxl_Script_scr_skill_player_swap, {CValue(6), CValue(6)});
  EXPECT_EQ(Bar(0), "0,1,2,-1,-1,-1,3");
  EXPECT_EQ(CallsOf("scr_skill_ui_reload"), "scr_skill_ui_reload_skills(); scr_skill_ui_reload_skills()");

  // In the second case indexes 1 to 4 stay empty, while the empties at 6 and 7 go and skill 3
  // moves from index 8 to 6. In the third the reserve is nothing but empties, and the bar shrinks
  // from 7 entries to 5.
  const struct {
    std::vector<int> bar;
    const char* after;
  } cases[] = {
      {{0, 1, -1, -1, -1}, "0,1,-1,-1,-1"},
      {{0, -1, -1, -1, -1, 2, -1, -1, 3}, "0,-1,-1,-1,-1,2,3"},
      {{0, 1, 2, 3, 5, -1, -1}, "0,1,2,3,5"},
  };
  for (const auto& c : cases) {
    SetBar(0, c.bar);
    Run(&qxl_Script_scr_skills_remove_empty);
    EXPECT_EQ(Bar(0), c.after);
  }
}

// The older add picks the bar by the tribe's place in the category list: skill 8 has tribe "hh",
// which is category 2 here, so it goes on bar 2. It then lays out one flat list over the bars.
TEST_F(PlayerSkills, AddTheOlderWayByCategory) {
  // Gives bar 2 a count of 0 to append to, since SetUp prepares just bars 0 and 1.
  SetBar(2, {});
  InFrame([](CScriptFrame&) {
    ZqrObjectBase* ui = Object("obj_skill_ui");
    Var(ui, sk_skill_tribes) = CValue(3);
    const char* cats[] = {"player", "car", "hh"};
    for (int c = 0; c < 3; ++c) Var(ui, sk_skill_cat)[c] = CValue(cats[c]);
    Var(ui, sk_skill_list_y_bottom) = CValue(199);
    Var(ui, sk_skill_list_entry_h) = CValue(11);
  });
  Run(&qxl_Script_scr_skill_add_old, {CValue(8)});
  EXPECT_EQ(Bar(2), "8");
  // Five entries of bar 0, empties counted, one of bar 1 and the new one of bar 2 make 7, which
  // puts skill 8 last at index 6.
  EXPECT_EQ(Field("obj_skill_ui", "skill_list_number").Int(), 7);
  // The list grows upwards from its bottom edge: 7 rows of 11 above 199 start at 122.
  EXPECT_EQ(Field("obj_skill_ui", "skill_list_y").Real(), 199 - 7 * 11);
  EXPECT_EQ(At("obj_skill_ui", "skill_list_slot", 6).Int(), 8);
  EXPECT_EQ(CallsOf("scr_skill_ui_calc"), "scr_skill_ui_calc_wheel_w()");
}

// One daily refresh: which bonuses are owned, the skill looked at, and the remaining uses expected
// for it afterwards.
struct RefreshCase {
  const char* what;
  bool comfy, social;
  int32_t skill;
  double base;  // written over the table's uses
  double refreshed;
};

// For a rider's skill the seats and the social trait add one use each, up to 5: base 4 gives 4 + 1
// + 1 = 6, cut to 5, and base 2 gives 4. A rider's kid game is set to 999 whatever its base, while
// player and car skills go back to their base.
TEST_F(PlayerSkills, RefreshEveryDayToTheDaysMaximum) {
  const RefreshCase cases[] = {
      {"rider base 4, both bonuses, capped", true, true, 4, 4, 5},
      {"rider base 2, both bonuses", true, true, 4, 2, 4},
      {"rider base 2, the seats only", true, false, 4, 2, 3},
      {"player skills take no bonus and no cap", true, true, 5, 7, 7},
      {"a rider's kid game", false, false, 6, 3, 999},
      {"a player's kid game keeps its uses", true, true, 7, 3, 3},
  };
  for (const RefreshCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Answers stay until they are cleared, so the ones of the case before are dropped first.
    skill_fixture::Answers().clear();
    // An answer is keyed by the call's text with its arguments. The id 7 given here is the one the
    // script must pass on for the next answer to match.
    Answer("scr_upgrade_get_id(seat_comfy)", CValue(7));
    Answer("scr_upgrade_got(7)", CValue(c.comfy));
    Answer("scr_got_trait(social_mastery)", CValue(c.social));
    SetList(sk_skill_uses, c.skill, CValue(c.base));
    // With nothing left, the number found afterwards comes from the refresh alone.
    SetList(sk_skill_active_uses, c.skill, CValue(0));
    SetUi(sk_exhausted_skills, CValue(3));
    // Calls are dropped per case, so the checks after the loop see those of the last case.
    Calls().clear();
    Run(&qxl_Script_scr_skills_refresh);
    EXPECT_EQ(ActiveUses(c.skill), c.refreshed);
    EXPECT_EQ(Field("obj_skill_ui", "exhausted_skills").Real(), 0);
  }
  EXPECT_NE(CallsOf("scr_create_floating_text_effect").find("(Skill uses restored,"), std::string::npos);
  EXPECT_EQ(CallsOf("scr_sfx_play"), "");
  EXPECT_EQ(CallsOf("scr_skill_ui_reload"), "scr_skill_ui_reload_skills()");
}

// One partial restore: the amount passed, the remaining uses before and those expected after. An
// undefined amount stands for a call without an argument.
struct RestoreCase {
  const char* what;
  CValue amount;
  int32_t skill;
  double active, restored;
};

// The result is the remaining uses plus the amount, held to the day's maximum: 0 + 10 gives 3 for
// a base of 3, and 8 comes down to 3. With the seats rider skill 8 has 2 + 1 = 3. A kid game jumps
// to 999 even for an amount of 1, here for a car's skill.
TEST_F(PlayerSkills, RestoreUpToTheMaximum) {
  const RestoreCase cases[] = {
      {"one of three from none", CValue(1), 2, 0, 1},
      {"at the maximum stays", CValue(1), 2, 3, 3},
      {"ten fills only to the maximum", CValue(10), 2, 0, 3},
      {"above the maximum comes down", CValue(1), 2, 8, 3},
      {"no amount is one", CValue(), 2, 1, 2},
      {"a rider skill with the seats", CValue(10), 8, 0, 3},
      {"a kid game of any tribe", CValue(1), 9, 0, 999},
  };
  Answer("scr_upgrade_get_id(seat_comfy)", CValue(7));
  Answer("scr_upgrade_got(7)", CValue(true));
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetList(sk_skill_active_uses, c.skill, CValue(c.active));
    SetUi(sk_exhausted_skills, CValue(2));
    Calls().clear();
    // The call without an argument restores one use, and the floating text has to say so too.
    if (c.amount.Kind() == VALUE_UNDEFINED) {
      Run(&qxl_Script_scr_skills_restore_uses);
      EXPECT_NE(CallsOf("scr_create_floating_text_effect").find("(Skill uses +1,"), std::string::npos);
    } else {
      Run(&qxl_Script_scr_skills_restore_uses, {c.amount});
    }
    EXPECT_EQ(ActiveUses(c.skill), c.restored);
    // Unlike the daily refresh, a partial restore leaves the count of exhausted skills alone.
    EXPECT_EQ(Field("obj_skill_ui", "exhausted_skills").Real(), 2);
    EXPECT_EQ(CallsOf("scr_sfx_play"), "scr_sfx_play(1016)");  // snd_skill_uses
  }
}

// Resets the flags on both bars, including the empty entries of the rider's bar. It touches
// neither the uses nor the panel, so the counts stay at the 2 from SetBar and no reload is
// recorded.
TEST_F(PlayerSkills, MakeEveryEntryUsableAgain) {
  SetBar(1, {4, -1, -1});
  Run(&qxl_Script_scr_skills_reset_usability);
  for (int32_t bar = 0; bar < 2; ++bar) {
    for (int32_t s = 0; s < At("obj_skill_ui", "skills", bar).Int(); ++s) {
      EXPECT_TRUE(Entry("skill_usable", bar, s).Bool()) << bar << "," << s;
      EXPECT_FALSE(Entry("skill_used_this_turn", bar, s).Bool()) << bar << "," << s;
    }
  }
  EXPECT_EQ(Entry("skill_uses", 1, 0).Real(), 2);
  EXPECT_EQ(CallsOf("scr_skill_ui_reload"), "");
}

// Paying takes the skill id and its place on the bar, because one play lowers two counts: the
// skill's in the list and the entry's on the bar.
class SkillCosts : public PlayerSkills {
 protected:
  // Plays the card at [bar][slot] the way the road event does (costs as obj_skill_ui).
  static void Pay(int32_t skill, int32_t bar, int32_t slot) {
    CallScript(&qxl_Script_scr_skill_do_costs, Object("obj_skill_ui"), nullptr,
               {CValue(skill), CValue(bar), CValue(slot)});
  }
};

// An amount goes through the adjustment and then the multipliers, is held at 0 or above, and is
// passed on negated. The entries of a cost string are paid in the order they are written.
TEST_F(SkillCosts, PayEachEntryAfterItsModifiers) {
  SetBar(0, {0, 1, 2, 5, 11});
  // An adjustment of -5 is held at 0, and negating that gives the "-0" in the text. Money is
  // turned into tens after the multipliers: 0.5 times 10 is 5.
  const struct {
    const char* what;
    int32_t skill, slot;
    const char* adjust;      // what scr_skill_stat_adjust_cost answers, empty: nothing
    const char* multiplied;  // what the multipliers answer, empty: the amount
    const char* paid;
  } cases[] = {
      {"energy then gas", 2, 2, "", "", "scr_stat_change(energy,-1); scr_stat_change(gas,-2)"},
      {"a cost below 0 pays 0", 2, 2, "-5", "", "scr_stat_change(energy,-0); scr_stat_change(gas,-0)"},
      {"money counts in tens", 5, 3, "", "", "scr_stat_change(money,-10)"},
      {"half a ten of money", 5, 3, "", "0.5", "scr_stat_change(money,-5)"},
      {"a free skill pays nothing", 11, 4, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    skill_fixture::Answers().clear();
    if (*c.adjust) Answer("scr_skill_stat_adjust_cost", CValue(std::stod(c.adjust)));
    if (*c.multiplied) Answer("scr_skill_stat_adjust_cost_multipliers", CValue(std::stod(c.multiplied)));
    SetList(sk_skill_active_uses, c.skill, CValue(3));
    Calls().clear();
    Pay(c.skill, 0, c.slot);
    EXPECT_EQ(CallsOf("scr_stat_change"), c.paid);
    // Every play books its use, free or not.
    EXPECT_EQ(ActiveUses(c.skill), 2);
    EXPECT_EQ(Entry("skill_uses", 0, c.slot).Real(), 1);
    EXPECT_TRUE(Entry("skill_used_this_turn", 0, c.slot).Bool());
    // Puts the entries back to 2 uses, so the next case again ends at 1.
    SetBar(0, {0, 1, 2, 5, 11});
  }
  // The play record isn't reset between the cases: five plays are counted, and the last, skill 11,
  // is at index 4.
  EXPECT_EQ(Field("obj_skill_ui", "skills_used").Int(), 5);
  EXPECT_EQ(At("obj_skill_ui", "skill_used", 4).Int(), 11);
}

// Each ailment is cured by the play that it affects: scared doubles the uses taken, and inspired
// ends with a play that costs energy.
TEST_F(SkillCosts, BookUsesAndCureTheAilmentsOfAPlay) {
  SetBar(0, {0, 1, 2, 3, 11});
  // Scared: two uses from the card and the skill, then cured; the last use exhausts it.
  Answer("scr_ailment_got(scared)", CValue(true));
  // Just one use is left while a scared play takes two. The list's count stops at 0 instead of
  // going to -1, and the entry goes from 2 to 0.
  SetList(sk_skill_active_uses, 11, CValue(1));
  Pay(11, 0, 4);
  EXPECT_EQ(ActiveUses(11), 0);
  EXPECT_EQ(Entry("skill_uses", 0, 4).Real(), 0);
  EXPECT_EQ(Field("obj_skill_ui", "exhausted_skills").Real(), 1);
  EXPECT_EQ(CallsOf("scr_ailment_cure"), "scr_ailment_cure(scared)");
  // Inspired is cured after an energy entry is paid.
  skill_fixture::Answers().clear();
  Answer("scr_ailment_got(inspired)", CValue(true));
  Calls().clear();
  Pay(2, 0, 2);
  const std::string order = CallsOf("scr_stat_change") + " | " + CallsOf("scr_ailment_cure");
  EXPECT_EQ(order, "scr_stat_change(energy,-1); scr_stat_change(gas,-2) | scr_ailment_cure(inspired)");
}

// The temporary cost changes must outlast the discount skill that is played, or the discount would
// be gone before the next card. Skill 3 has type "discount" and keeps them; skill 2 is "basic" and
// sets the four back to 0.
TEST_F(SkillCosts, KeepADiscountForTheNextSkillOnly) {
  SetBar(0, {0, 1, 2, 3, 11});
  for (const CVariableBinding* b :
       {&sk_temp_energy_cost_mod, &sk_temp_gas_cost_mod, &sk_temp_durability_cost_mod, &sk_temp_money_cost_mod}) {
    SetUi(*b, CValue(-1));
  }
  Pay(3, 0, 3);  // the discount skill keeps them
  EXPECT_EQ(Field("obj_skill_ui", "temp_energy_cost_mod").Real(), -1);
  Pay(2, 0, 2);  // the next skill of another type clears them
  for (const char* field :
       {"temp_energy_cost_mod", "temp_gas_cost_mod", "temp_durability_cost_mod", "temp_money_cost_mod"}) {
    EXPECT_EQ(Field("obj_skill_ui", field).Real(), 0) << field;
  }
}

// An entry with the mastery emblem pays one durability and one gas on top of its own cost, and the
// trait flashes. The brakes act on skills marked swift in the table, of which skill 12 is one.
TEST_F(SkillCosts, ChargeTheDrivingMasteryAndTheBrakes) {
  SetBar(0, {0, 1, 12, 5, 11});
  InFrame([](CScriptFrame&) { Var(Object("obj_skill_ui"), sk_skill_driving_master_emblem)[0][3] = CValue(true); });
  Answer("scr_trait_get_id(driving_mastery)", CValue(21));
  // No uses are left in the list, yet the card is paid in full and the entry's own count still
  // goes from 2 to 1.
  SetList(sk_skill_active_uses, 5, CValue(0));
  Pay(5, 0, 3);
  EXPECT_EQ(CallsOf("scr_stat_change"),
            "scr_stat_change(money,-10); scr_stat_change(durability,-1); scr_stat_change(gas,-1)");
  EXPECT_EQ(CallsOf("scr_create_passive_effect_flash_trait"), "scr_create_passive_effect_flash_trait(21)");
  EXPECT_EQ(CallsOf("scr_sfx_play"), "scr_sfx_play(1017); scr_sfx_play(1018)");
  EXPECT_EQ(Entry("skill_uses", 0, 3).Real(), 1);

  // A swift skill with the sport brakes: one more durability, two with the double engine.
  const struct {
    bool brakes, engine;
    const char* extra;
  } cases[] = {{false, false, ""},
               {true, false, "; scr_stat_change(durability,-1,0,Improved Brakes)"},
               {true, true, "; scr_stat_change(durability,-2,0,Improved Brakes)"}};
  for (const auto& c : cases) {
    skill_fixture::Answers().clear();
    Answer("scr_upgrade_get_id(sport_brakes)", CValue(9));
    Answer("scr_upgrade_got(9)", CValue(c.brakes));
    Answer("scr_hh_got_perk(double_engine)", CValue(c.engine));
    Calls().clear();
    // The entry isn't refilled between the cases, so its 2 uses are gone by the third play, which
    // still pays in full.
    Pay(12, 0, 2);
    EXPECT_EQ(CallsOf("scr_stat_change"), std::string("scr_stat_change(gas,-1)") + c.extra);
    EXPECT_EQ(CallsOf("scr_create_passive_effect_flash_upgrade"),
              c.brakes ? "scr_create_passive_effect_flash_upgrade(9)" : "");
  }
}

// The side effects hang on the skill's dev name, so the ids below pick the names "have_a_go",
// "tired_eyes", "fixer", "apetite" and "songwriter_setup" out of the table.
TEST_F(SkillCosts, ApplyTheSideEffectsOfPlayedSkills) {
  // The thirtieth "have_a_go" gives the nerf; once it is owned the counter stays.
  InFrame([](CScriptFrame&) {
    // From 28 the first play makes 29 and gives nothing; the second makes 30 and gives the trait.
    Var(Object("obj_stats_controller"), sk_counter)[72] = CValue(28);
    Var(Object("obj_stats_controller"), sk_counter)[73] = CValue(30);
  });
  Run(&qxl_Script_scr_skill_basic_played, {CValue(0)});
  EXPECT_EQ(CallsOf("scr_trait_gain"), "");
  Run(&qxl_Script_scr_skill_basic_played, {CValue(0)});
  EXPECT_EQ(CallsOf("scr_trait_gain"), "scr_trait_gain(have_a_go_nerf)");
  // With the trait owned a third play leaves the counter at 30 instead of making it 31.
  Answer("scr_got_trait(have_a_go_nerf)", CValue(true));
  Run(&qxl_Script_scr_skill_basic_played, {CValue(0)});
  EXPECT_EQ(At("obj_stats_controller", "counter", 72).Real(), 30);

  InFrame([](CScriptFrame&) {
    Var(Object("obj_road_controller"), sk_road_type) = CValue("motorway");
    Var(Object("obj_skill_ui"), sk_last_skill_threat_destroyed) = CValue(3);
  });
  Calls().clear();
  // The same skill is played twice: on the motorway it adds no armor, on the country road it adds
  // 1.
  Run(&qxl_Script_scr_skill_basic_played, {CValue(14)});  // tired eyes off the country roads
  Run(&qxl_Script_scr_skill_basic_played, {CValue(15)});  // fixer: one piece per threat destroyed
  InFrame([](CScriptFrame&) { Var(Object("obj_road_controller"), sk_road_type) = CValue("country"); });
  Run(&qxl_Script_scr_skill_basic_played, {CValue(14)});
  Run(&qxl_Script_scr_skill_basic_played, {CValue(13)});
  Run(&qxl_Script_scr_skill_basic_played, {CValue(16)});
  // An empty id and a skill without a side effect leave no trace in the calls checked below.
  Run(&qxl_Script_scr_skill_basic_played, {CValue(-1)});
  Run(&qxl_Script_scr_skill_basic_played, {CValue(2)});
  // The 3 comes from the fixer with three threats destroyed, the 1 from tired eyes on the country
  // road.
  EXPECT_EQ(CallsOf("scr_road_event_add_armor"), "scr_road_event_add_armor(3); scr_road_event_add_armor(1)");
  EXPECT_EQ(CallsOf("scr_ailment_add"), "scr_ailment_add(hungry)");
  EXPECT_EQ(CallsOf("scr_quest"), "scr_quest_objective_progress(songwriter_use_skills)");
}

// Playing kid_game_1 turns it into kid_game_2, id 6 into id 7, in the shown slots of the player's
// bar.
TEST_F(SkillCosts, TurnTheKidGameOnTheShownBarOnly) {
  SetBar(0, {0, 6, -1, 6, -1, 6});
  SetBar(1, {6});
  Run(&qxl_Script_scr_skill_basic_played, {CValue(6)});
  // Slots 1 and 3 of the five shown change; the reserve entry and the rider's bar do not.
  EXPECT_EQ(Bar(0), "0,7,-1,7,-1,6");
  EXPECT_EQ(Bar(1), "6");
  // The script logs the place of a change, and slot 3 proves that it goes on after the first match
  // in slot 1.
  EXPECT_NE(Log().find("bar: 0,skill_slot: 3"), std::string::npos) << Log();
}

// Ending the turn hands over to the attack by mode and wait mode, except while the event is
// shattering, when both keep their values. The timer refill from 3 to 300, the flash and the
// panel's own mode change in both cases.
TEST_F(SkillCosts, EndTheTurnUnlessShattering) {
  for (const char* mode : {"idle", "shattering"}) {
    SCOPED_TRACE(mode);
    InFrame([&](CScriptFrame&) {
      ZqrObjectBase* event = Object("obj_road_event");
      Var(event, sk_mode) = CValue(mode);
      Var(event, sk_wait_mode) = CValue("passive");
      Var(event, sk_time) = CValue(3);
      Var(event, sk_time_max) = CValue(300);
      Var(event, sk_turn_flash) = CValue(true);
    });
    Run(&qxl_Script_scr_skill_end_turn);
    const bool shattering = std::string(mode) == "shattering";
    EXPECT_EQ(Text(Field("obj_road_event", "mode")), shattering ? "shattering" : "waiting");
    EXPECT_EQ(Text(Field("obj_road_event", "wait_mode")), shattering ? "passive" : "attacking");
    EXPECT_EQ(Field("obj_road_event", "time").Real(), 300);
    EXPECT_EQ(Field("obj_road_event", "draw_time").Real(), 300);
    EXPECT_FALSE(Field("obj_road_event", "turn_flash").Bool());
    EXPECT_EQ(Text(Field("obj_skill_ui", "mode")), "waiting");
  }
}

}  // namespace player_skills_test
