// The skill-tree table from small files (keys anywhere, titles, entries and
// their types, short entries, tab sprites, the skills' tree fields), the
// player's trees on the journal (unlocking, queueing behind a pop-up, owned
// test, completion and its mastery trait, lookups), and the skill points and
// passive skills' gain-time effects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/skills/skill_fixture.h"

namespace skill_trees_test {

// Builds one skill record in which only the dev name varies, so a test skill is told from the
// others by its name and by its place in the table.
std::string Skill(const char* dev) {
  return std::string("\t{\n\tdev_name: ") + dev +
         "\n\ttribe: player\n\ttype: basic\n\tcost_string: none\n\tuses: 1\n\t}\n";
}
// The order sets the ids the tests below write as bare numbers: zero is 0, one is 1, two is 2,
// three is 3. Add new skills at the end, or those numbers shift.
const std::string kSkills = Skill("zero") + Skill("one") + Skill("two") + Skill("three");
// Here too position is the id: skill_points is 0, idiot_flowers 1, demanding 2, dog_friend 3,
// hiker_new_roads 4, hh_drive_faster 5 and oblivious 6. Gain() below takes these numbers.
const std::string kPassives =
    "\t{\n\tdev_name: skill_points\n\t}\n\t{\n\tdev_name: idiot_flowers\n\t}\n"
    "\t{\n\tdev_name: demanding\n\t}\n\t{\n\tdev_name: dog_friend\n\t}\n"
    "\t{\n\tdev_name: hiker_new_roads\n\t}\n\t{\n\tdev_name: hh_drive_faster\n\t}\n"
    "\t{\n\tdev_name: oblivious\n\t}\n";

class SkillTrees : public SkillWorldTest {
 protected:
  // The skill tables must be in place before the list's Create event runs, because it turns the
  // entries' skill names into ids and writes each tree's name back onto the skills.
  void LoadTrees(const std::string& trees) {
    LoadTable(kSkills, kPassives);
    Ship("skill_trees.tmr", trees);
    qxl_Object_obj_skill_tree_list_Create_0(Script_Instance(Object("obj_skill_tree_list")), nullptr);
  }
  // For a per-tree field this is the value itself. For a per-entry field such as skill_id it is
  // the tree's whole row, which the tests index once more.
  static CValue Tree(const char* field, int32_t tree) { return At("obj_skill_tree_list", field, tree); }
  // The player's owned trees, and bar 0 holding `skills`.
  static void Own(const std::vector<const char*>& trees, const std::vector<int>& skills) {
    // The count fields decide what is owned: a later call with fewer trees or skills lowers the
    // counts but leaves the older elements in the arrays.
    InFrame([&](CScriptFrame&) {
      ZqrObjectBase* journal = Object("obj_journal");
      Var(journal, sk_skill_trees) = CValue(int32_t(trees.size()));
      for (size_t t = 0; t < trees.size(); ++t) {
        Var(journal, sk_skill_tree)[int32_t(t)] = CValue(trees[t]);
        // The id is the position in the argument, not a lookup by name, so the names must be given
        // in the order of the loaded table. {"basic"} gives id 0, which fits tables that start
        // with basic.
        Var(journal, sk_skill_tree_id)[int32_t(t)] = CValue(int32_t(t));
      }
      ZqrObjectBase* ui = Object("obj_skill_ui");
      Var(ui, sk_skill_bars) = CValue(1);
      Var(ui, sk_skills)[0] = CValue(int32_t(skills.size()));
      for (size_t s = 0; s < skills.size(); ++s) Var(ui, sk_skill)[0][int32_t(s)] = CValue(skills[s]);
      Var(Object("obj_stats_controller"), sk_skill_points) = CValue(0);
    });
  }
};

// Record 0 has a second key inside its title and a skill that does not exist. Record 1 has entries
// without spaces, an unknown type, a four-field entry and a column that is not a number. Record 2
// has no entries at all, to show the defaults.
const char kTrees[] =
    "\t{\n\tname: basic\n\ttitle: The name: Basics\n\tletter: B\n\tskill: normal, one, 0, 0, none\n"
    "\tskill: passive, demanding, 1, 0, one\n\tskill: normal, nobody, 2, 0, none\n\t}\n"
    "\t{\n\tname: driving\n\ttitle:  Two  Spaces\n\ticon: spr_custom\n\tmastery_trait: drive_master\n"
    "\tskill: normal,two,1,2,one\n\tskill: odd, three, 3, 1, none\n\tskill: normal, one, 0, 1\n"
    "\tskill: normal, two, x, 1, none\n\t}\n"
    "\t{\n\tname: empty\n\ticon_big: spr_custom\n\t}\n";

TEST_F(SkillTrees, ReadTheTreesAndTheirEntries) {
  // Must be set before the load: the Create event asks for the trait's id and stores the number,
  // not the name.
  Answer("scr_trait_get_id(drive_master)", CValue(12));
  LoadTrees(kTrees);
  EXPECT_EQ(Field("obj_skill_tree_list", "skill_trees").Int(), 3);
  // "name:" inside a title also sets the dev name (read first, from the whole line);
  // a title keeps its spaces.
  EXPECT_EQ(Text(Tree("skill_tree", 0)), "title:The  Basics");
  // The two inner spaces are those that stood on either side of the removed "name:". In the next
  // check the title of tree 1 keeps its leading pair as well.
  EXPECT_EQ(Text(Tree("skill_tree_name", 0)), "The  Basics");
  EXPECT_EQ(Text(Tree("skill_tree_name", 1)), "  Two  Spaces");
  EXPECT_EQ(Tree("skill_tree_mastery_trait", 1).Real(), 12);
  // -1 marks a tree without a mastery trait; the completion check relies on a tree being able to
  // have none.
  EXPECT_EQ(Tree("skill_tree_mastery_trait", 0).Real(), -1);
  EXPECT_EQ(Tree("skill_tree_icon", 1).Real(), ArtIndex("spr_custom"));
  // Tree 1 sets only "icon", which leaves the big icon at its default. Tree 2 does the reverse
  // with "icon_big".
  EXPECT_EQ(Tree("skill_tree_icon_big", 1).Real(), ArtIndex("spr_skill_tree_icon_big_default"));
  EXPECT_EQ(Tree("skill_tree_icon_big", 2).Real(), ArtIndex("spr_custom"));
  // No key names the tab sprite: it follows from the dev name, "driving" giving
  // spr_skill_tree_tab_driving, with the default sprite for "empty".
  EXPECT_EQ(Tree("skill_tree_tab_sprite", 1).Real(), ArtIndex("spr_skill_tree_tab_driving"));
  EXPECT_EQ(Tree("skill_tree_tab_sprite", 2).Real(), ArtIndex("spr_skill_tree_tab_default"));
  EXPECT_EQ(Tree("skill_tree_skills", 2).Int(), 0);
  // Entries: ids by type (a passive id, -1 for no such skill), cells and requirements.
  const CValue ids0 = Tree("skill_id", 0);
  // Normal and passive ids overlap: 2 is "two" among the skills and "demanding" among the
  // passives, so an id means something only together with its entry's type.
  EXPECT_EQ(ids0[0].Int(), 1);
  EXPECT_EQ(ids0[1].Int(), 2);  // "demanding" among the passive skills
  // An entry naming an unknown skill still takes its place in the row, so code that reads ids has
  // to expect -1.
  EXPECT_EQ(ids0[2].Int(), -1);
  EXPECT_EQ(Text(Tree("skill_req", 0)[1]), "one");
  // An unknown type: two lines, skill 0, "normal". A short entry is left out with a
  // message; an unreadable column is 0 with a message.
  EXPECT_EQ(Tree("skill_tree_skills", 1).Int(), 3);
  EXPECT_EQ(Tree("skill_id", 1)[1].Int(), 0);
  EXPECT_EQ(Text(Tree("skill_type", 1)[1]), "normal");
  EXPECT_EQ(Tree("skill_x", 1)[0].Real(), 1);
  EXPECT_EQ(Tree("skill_y", 1)[0].Real(), 2);
  EXPECT_EQ(Tree("skill_x", 1)[2].Real(), 0);
  EXPECT_NE(Log().find("no skill type defined for skill in skill tree named <three>\n----> defaulted to 0"),
            std::string::npos)
      << Log();
  // Records are counted from 0 in the messages, so record 1 is the driving tree.
  EXPECT_NE(Log().find("skill_trees.tmr: record 1, key skill:: \"normal, one, 0, 1\" has fewer than five fields"),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("skill_trees.tmr: record 1, key skill:: cannot read \"x\""), std::string::npos) << Log();
  // The skills' trees: the later tree wins; the unknown type wrote skill 0; unlisted keep "none".
  EXPECT_EQ(Text(At("obj_skill_list", "skill_tree", 1)), "title:The  Basics");
  EXPECT_EQ(Text(At("obj_skill_list", "skill_tree", 2)), "driving");
  EXPECT_EQ(Text(At("obj_skill_list", "skill_tree", 0)), "driving");
  // Skill 3 is named in the driving tree, but under the unknown type, which turned that entry into
  // skill 0.
  EXPECT_EQ(Text(At("obj_skill_list", "skill_tree", 3)), "none");
  // Getters by id.
  EXPECT_EQ(Text(Run(&qxl_Script_scr_skill_tree_get_letter, {CValue(0)})), "B");
  EXPECT_EQ(Text(Run(&qxl_Script_scr_skill_tree_get_dev_name, {CValue(2)})), "empty");
}

TEST_F(SkillTrees, LookTreesUpByNameAndSkill) {
  LoadTrees(
      "\t{\n\tname: basic\n\tskill: normal, one, 0, 0, none\n\tskill: normal, one, 1, 0, none\n\t}\n"
      "\t{\n\tname: twin\n\t}\n\t{\n\tname: twin\n\t}\n");
  // Of two trees with the same name, at 1 and 2, the later one is found.
  EXPECT_EQ(Run(&qxl_Script_scr_skill_tree_get_id, {CValue("twin")}).Real(), 2);
  // A failed lookup returns 0, which is also a valid id, so a caller can tell the two apart only
  // by the message.
  EXPECT_EQ(Run(&qxl_Script_scr_skill_tree_get_id, {CValue("nowhere")}).Real(), 0);
  EXPECT_NE(Log().find("NO SKILL TREE FOUND WITH NAME <nowhere>\n-----> defaulted to BASIC"), std::string::npos);
  // Skill 1 fills entries 0 and 1 and the answer is 1: the last match wins here as well. A skill
  // the tree lacks gives -1.
  EXPECT_EQ(Run(&qxl_Script_scr_skill_tree_get_skill_number, {CValue(0), CValue(1)}).Real(), 1);
  EXPECT_EQ(Run(&qxl_Script_scr_skill_tree_get_skill_number, {CValue(0), CValue(3)}).Real(), -1);
}

TEST_F(SkillTrees, UnlockATreeOnceWithAPointAndAPopUp) {
  LoadTrees("\t{\n\tname: basic\n\t}\n\t{\n\tname: driving\n\t}\n");
  Own({"basic"}, {});
  Run(&qxl_Script_scr_skill_tree_add, {CValue("driving")});
  EXPECT_EQ(Field("obj_journal", "skill_trees").Int(), 2);
  EXPECT_EQ(Text(At("obj_journal", "skill_tree", 1)), "driving");
  EXPECT_EQ(At("obj_journal", "skill_tree_id", 1).Int(), 1);
  EXPECT_EQ(Field("obj_stats_controller", "skill_points").Real(), 1);
  EXPECT_EQ(CallsOf("instance_create_depth"), "instance_create_depth(0,0,-20,object)");
  // "created" stands for the instance the call above made; it carries the tree's id, 1, for the
  // pop-up to show.
  EXPECT_EQ(Field("created", "skill_tree_id").Int(), 1);
  // Owned already: nothing. An unknown name is tree 0 under the name it was called with.
  Calls().clear();
  Run(&qxl_Script_scr_skill_tree_add, {CValue("driving")});
  EXPECT_EQ(Field("obj_stats_controller", "skill_points").Real(), 1);
  EXPECT_EQ(CallsOf("instance_create_depth"), "");
  // Tree 0 is already owned as "basic", yet this unlock goes through, because ownership is tested
  // on the stored name and not on the id.
  Run(&qxl_Script_scr_skill_tree_add, {CValue("mystery")});
  EXPECT_EQ(Text(At("obj_journal", "skill_tree", 2)), "mystery");
  EXPECT_EQ(At("obj_journal", "skill_tree_id", 2).Int(), 0);
  EXPECT_TRUE(Run(&qxl_Script_scr_skill_tree_got, {CValue("mystery")}).Bool());
  // The owned test respects case: "driving" is owned, "Driving" is not.
  EXPECT_FALSE(Run(&qxl_Script_scr_skill_tree_got, {CValue("Driving")}).Bool());
  // Behind an open pop-up the unlock only queues, by id.
  skill_fixture::Existing().push_back("obj_popup_window");
  Own({"basic"}, {});
  Calls().clear();
  Run(&qxl_Script_scr_skill_tree_add, {CValue("driving")});
  EXPECT_EQ(CallsOf("scr_queue_add_entry"), "scr_queue_add_entry(skill_tree,1)");
  // Neither the tree nor its point is given while the unlock waits in the queue.
  EXPECT_EQ(Field("obj_journal", "skill_trees").Int(), 1);
  EXPECT_EQ(Field("obj_stats_controller", "skill_points").Real(), 0);
}

TEST_F(SkillTrees, GiveTheMasteryTraitOfACompleteTree) {
  // Both directions are needed: the load turns the name into 12, and the completion check turns 12
  // back into the name that scr_trait_gain takes.
  Answer("scr_trait_get_id(drive_master)", CValue(12));
  Answer("scr_trait_get_dev_name(12)", CValue("drive_master"));
  LoadTrees(
      "\t{\n\tname: basic\n\t}\n"
      "\t{\n\tname: driving\n\tmastery_trait: drive_master\n\tskill: normal, one, 0, 0, none\n"
      "\tskill: passive, demanding, 1, 0, none\n\tskill: normal, two, 2, 0, one\n\t}\n"
      "\t{\n\tname: bare\n\tskill: normal, one, 0, 0, none\n\t}\n");
  // The owned ids go onto bar 0. The driving tree asks for the normal skills 1 and 2, so {1} falls
  // short and {1, 2} completes it.
  const struct {
    std::vector<int> owned;
    int32_t tree;
    const char* gained;
  } cases[] = {
      {{1}, 1, ""},                                 // one of two skills
      {{1, 2}, 1, "scr_trait_gain(drive_master)"},  // the passive entry is not counted
      {{}, 0, ""},                                  // empty and complete, but no trait
      {{1}, 2, ""},                                 // complete, no trait
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tree);
    Own({"basic"}, c.owned);
    // Cleared for each case, so a gain from the case before cannot count for this one.
    Calls().clear();
    Run(&qxl_Script_scr_skill_tree_check_completion, {CValue(c.tree)});
    EXPECT_EQ(CallsOf("scr_trait_gain"), c.gained);
  }
}

TEST_F(SkillTrees, GainSkillPoints) {
  LoadTrees("");
  InFrame([](CScriptFrame&) { Var(Object("obj_stats_controller"), sk_skill_points) = CValue(2); });
  Run(&qxl_Script_scr_gain_skill_point, {CValue(1)});
  Run(&qxl_Script_scr_gain_skill_point, {CValue(3)});
  // 2 to start with, plus 1 and 3. The effect gets the amount, while the sound plays once per call
  // however many points are gained.
  EXPECT_EQ(Field("obj_stats_controller", "skill_points").Real(), 6);
  EXPECT_EQ(CallsOf("scr_create_skill_point_effect"),
            "scr_create_skill_point_effect(1); scr_create_skill_point_effect(3)");
  EXPECT_EQ(CallsOf("scr_sfx_play"), "scr_sfx_play(1019); scr_sfx_play(1019)");  // snd_skill_point
}

class PassiveSkills : public SkillTrees {
 protected:
  void SetUp() override {
    SkillTrees::SetUp();
    LoadTrees("");
    InFrame([](CScriptFrame&) {
      ZqrObjectBase* stats = Object("obj_stats_controller");
      Var(stats, sk_skill_points) = CValue(0);
      // Counters 51 and 78 are the once-a-run marks of the skill points and the flowers; at 0
      // neither has been paid. Upgrade slot 2 starts empty, as -1.
      Var(stats, sk_counter)[51] = CValue(0);
      Var(stats, sk_counter)[78] = CValue(0);
      Var(stats, sk_upg_id)[2] = CValue(-1);
      ZqrObjectBase* road = Object("obj_road_controller");
      Var(road, sk_road_t_inc_base) = CValue(1);
      Var(road, sk_road_t_inc_convict) = CValue(0.5);
    });
  }
  static void Gain(int32_t passive) { Run(&qxl_Script_scr_passive_skill_gain, {CValue(passive)}); }
};

TEST_F(PassiveSkills, PayTheOnceARunPassivesOnce) {
  Gain(0);
  Gain(0);
  // The first gain pays three points and sets the counter; the second finds it set and pays none.
  EXPECT_EQ(Field("obj_stats_controller", "skill_points").Real(), 3);
  // A run loaded with the counter set pays nothing.
  InFrame([](CScriptFrame&) {
    Var(Object("obj_stats_controller"), sk_skill_points) = CValue(0);
    Var(Object("obj_stats_controller"), sk_counter)[51] = CValue(true);
  });
  Gain(0);
  EXPECT_EQ(Field("obj_stats_controller", "skill_points").Real(), 0);
  // The flowers replace the upgrade in slot 2, once a run.
  Answer("scr_upgrade_get_id(idiot_flowers)", CValue(31));
  InFrame([](CScriptFrame&) { Var(Object("obj_stats_controller"), sk_upg_id)[2] = CValue(8); });
  Gain(1);
  Gain(1);
  // Two gains leave one set of calls. The old upgrade 8 is taken out before 31 goes into the same
  // slot.
  EXPECT_EQ(CallsOf("scr_upgrade_"),
            "scr_upgrade_uninstall(8,2); scr_upgrade_get_id(idiot_flowers); "
            "scr_upgrade_install(31,2)");
  EXPECT_TRUE(At("obj_stats_controller", "counter", 78).Bool());
}

TEST_F(PassiveSkills, ApplyTheOtherGainTimeEffects) {
  InFrame([](CScriptFrame&) {
    ZqrObjectBase* seats = Object("obj_social_ui");
    Var(seats, sk_slots) = CValue(3);
    // Slot 0 is an empty seat, and the answers below make riders 4 and 6 both dogs, so the search
    // has to pass over -1 and stop at the first match.
    const int riders[] = {-1, 4, 6};
    for (int i = 0; i < 3; ++i) {
      Var(seats, sk_slot_hh)[i] = CValue(riders[i]);
      Var(seats, sk_slot_level)[i] = CValue(3);
      Var(seats, sk_slot_perks)[i] = CValue(i);
    }
  });
  Answer("scr_hh_get_dev_name(4)", CValue("dog"));
  Answer("scr_hh_get_dev_name(6)", CValue("dog"));
  Gain(3);  // the lower dog only: level 1, two perks
  EXPECT_EQ(CallsOf("scr_hh_add_perk"), "scr_hh_add_perk(4,1,1); scr_hh_add_perk(4,1,1)");
  EXPECT_EQ(At("obj_social_ui", "slot_level", 1).Real(), 1);
  EXPECT_EQ(At("obj_social_ui", "slot_level", 2).Real(), 3);
  Gain(5);
  Gain(5);
  // This passive has no once-a-run mark: each gain adds the convict step of 0.5, so the base goes
  // from 1 to 2 over two gains.
  EXPECT_EQ(Field("obj_road_controller", "road_t_inc_base").Real(), 2);
  Gain(2);
  Gain(4);
  // The dog's calls also begin with "scr_", so they are removed to leave only what the last three
  // gains did.
  Calls().erase(
      std::remove_if(Calls().begin(), Calls().end(), [](const std::string& c) { return c.rfind("scr_hh", 0) == 0; }),
      Calls().end());
  Gain(6);  // a passive without a gain-time effect
  EXPECT_EQ(CallsOf("scr_"), "scr_ailment_add(tired); scr_map_add_hiker_paths()");
}

TEST_F(PassiveSkills, SayTheOldSkillCheckIsGone) {
  std::vector<std::string> shown;
  // Swap takes a plain function, and a lambda that captures cannot become one. The static pointer
  // lets the lambda reach this test's local list instead.
  static std::vector<std::string>* sink = nullptr;
  sink = &shown;
  Swap("show_message", [](RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
    sink->push_back(skill_fixture::TextOfArg(args[0]));
    RValue_SetReal(result, 0);
  });
  const CValue r = Run(&qxl_Script_scr_create_skill_check, {CValue(240), CValue(135), CValue(2)});
  // The old script ignores its three arguments: it shows the message once and returns undefined.
  EXPECT_EQ(r.Kind(), uint32_t(VALUE_UNDEFINED));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "ran super old script scr_create_skill_check. remove from game");
}

}  // namespace skill_trees_test
