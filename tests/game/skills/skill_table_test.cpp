// The skill table read from small files: the test record under record 0,
// the line rules the reader applies (title spaces, keys after "text:", a
// second comment line), the derived cost and resource entries, the bad-input
// policy (reported once, defaulted), the layout constants, the shared cost
// effect frame, and the lookups by name and by id.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/skills/skill_fixture.h"

namespace skill_table_test {

// One record: the lines given, each indented by a tab, inside braces.
std::string Rec(std::initializer_list<const char*> lines) {
  std::string out = "\t{\n";
  for (const char* l : lines) out += std::string("\t") + l + "\n";
  return out + "\t}\n";
}
std::string Full(const char* dev, const char* extra = nullptr) {
  std::string r =
      "\t{\n\tdev_name: " + std::string(dev) + "\n\ttribe: player\n\ttype: basic\n\tcost_string: energy:1\n\tuses: 3\n";
  if (extra != nullptr) r += std::string("\t") + extra + "\n";
  return r + "\t}\n";
}

class SkillTable : public SkillWorldTest {};

TEST_F(SkillTable, StartFromTheTestRecord) {
  // The first record leaves out uses, title and tribe: record 0 keeps the test values.
  LoadTable(Rec({"dev_name: first", "type: basic", "cost_string: none"}) + Full("second"));
  EXPECT_EQ(Field("obj_skill_list", "skills").Int(), 2);
  EXPECT_EQ(At("obj_skill_list", "skill_uses", 0).Real(), 2);
  EXPECT_EQ(At("obj_skill_list", "skill_active_uses", 0).Real(), 2);
  EXPECT_EQ(Text(At("obj_skill_list", "skill_name", 0)), "Test Skill");
  EXPECT_EQ(Text(At("obj_skill_list", "skill_tribe", 0)), "player");
  EXPECT_EQ(At("obj_skill_list", "skill_uses", 1).Real(), 3);

  // An empty file: no skill, and the test record is not found.
  LoadTable("");
  EXPECT_EQ(Field("obj_skill_list", "skills").Int(), 0);
  EXPECT_EQ(Run(&qxl_Script_scr_skill_get_id, {CValue("test_skill")}).Real(), -1);
  // Only a first record without a dev name keeps the test record's name.
  LoadTable(Rec({"tribe: car", "type: basic", "cost_string: none", "uses: 1"}));
  EXPECT_EQ(Run(&qxl_Script_scr_skill_get_id, {CValue("test_skill")}).Real(), 0);
}

struct CostCase {
  const char* what;
  const char* cost;
  int costs;
  const char* first;  // skill_cost[0]
  double amount;      // skill_cost_amount[0]
  const char* second;
  double amount2;
};

TEST_F(SkillTable, DeriveCostEntries) {
  const CostCase cases[] = {
      {"free", "none", 0, "0", -1, nullptr, 0},
      {"two entries", "energy:1,gas:2", 2, "energy", 1, "gas", 2},
      {"spaces after the comma", "energy:1, gas:2", 2, "energy", 1, "gas", 2},
      {"only the digits of an entry", "gas:-1.5", 1, "gas", 15, nullptr, 0},
      {"no colon: no name", "7", 1, "", 7, nullptr, 0},
  };
  for (const CostCase& c : cases) {
    SCOPED_TRACE(c.what);
    LoadTable(Full("a") + Rec({"dev_name: b", "tribe: player", "type: basic", "uses: 1",
                               (std::string("cost_string: ") + c.cost).c_str()}));
    EXPECT_EQ(At("obj_skill_list", "skill_costs", 1).Int(), c.costs);
    const CValue names = At("obj_skill_list", "skill_cost", 1);
    const CValue amounts = At("obj_skill_list", "skill_cost_amount", 1);
    const CValue originals = At("obj_skill_list", "skill_cost_amount_original", 1);
    EXPECT_EQ(Text(names[0]), c.first);
    EXPECT_EQ(amounts[0].Real(), c.amount);
    EXPECT_EQ(originals[0].Real(), c.amount);
    if (c.second != nullptr) {
      EXPECT_EQ(Text(names[1]), c.second);
      EXPECT_EQ(amounts[1].Real(), c.amount2);
    }
  }
}

TEST_F(SkillTable, DeriveResourcesTargetsAndThePlayersSkills) {
  LoadTable(Full("a", "pattern: E") +
            Rec({"dev_name: b", "tribe: hh", "type: resource", "cost_string: none", "uses: 1",
                 "resource: energy:2, money:1"}) +
            Full("c", "pattern: EXE") +
            Rec({"dev_name: d", "tribe: car", "type: basic", "cost_string: none", "uses: 1"}));
  EXPECT_EQ(At("obj_skill_list", "skill_resources", 1).Int(), 2);
  EXPECT_EQ(Text(At("obj_skill_list", "skill_resource", 1)[1]), "money");
  EXPECT_EQ(At("obj_skill_list", "skill_resource_amount", 1)[0].Real(), 2);
  // One letter is a single target; the default "EXE" is not.
  EXPECT_TRUE(At("obj_skill_list", "skill_single_target", 0).Bool());
  EXPECT_FALSE(At("obj_skill_list", "skill_single_target", 2).Bool());
  EXPECT_FALSE(At("obj_skill_list", "skill_single_target", 3).Bool());
  EXPECT_EQ(Text(At("obj_skill_list", "skill_pattern", 3)), "EXE");
  // The player's skills in table order; every record's tree starts as "none".
  EXPECT_EQ(Field("obj_skill_list", "player_skills").Int(), 2);
  EXPECT_EQ(At("obj_skill_list", "player_skill_id", 1).Int(), 2);
  EXPECT_EQ(Text(At("obj_skill_list", "skill_tree", 3)), "none");
}

const char kGlossary[] = "\t{\n\tdev_name: energy\n\tname: Pep\n\t}\n\t{\n\tdev_name: error\n\tname: Oops\n\t}\n";

struct TextCase {
  const char* what;
  std::initializer_list<const char*> lines;
  const char* text;
};

TEST_F(SkillTable, RewriteTextsByTheKeysBeforeThem) {
  const TextCase cases[] = {
      {"target before the text", {"target: energy", "text: Hit §target now"}, "Hit  Pep now"},
      {"target after the text", {"text: Hit §target now", "target: energy"}, "Hit  Oops now"},
      {"swift before the text", {"swift: 1", "text: Fast"}, "SWIFT: Fast"},
      {"swift after the text", {"text: Fast", "swift: 1"}, "Fast"},
      {"a bang skips the glossary", {"text: !energy kept"}, "energy kept"},
      {"a swift text keeps its bang and meets the glossary", {"swift: 1", "text: !energy"}, "SWIFT: ! Pep"},
      {"tabs and quotes go", {"text: \"a\tb\""}, "ab"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string record = "\t{\n\tdev_name: x\n\ttribe: player\n\ttype: basic\n\tcost_string: none\n\tuses: 1\n";
    for (const char* l : c.lines) record += std::string("\t") + l + "\n";
    LoadTable(Full("a") + record + "\t}\n", "", kGlossary);
    EXPECT_EQ(Text(At("obj_skill_list", "skill_text", 1)), c.text);
  }
}

TEST_F(SkillTable, ReadTitlesCommentsAndArt) {
  LoadTable(
      Full("a", "title: Two Words") + "\t// one\n\t// two title: Second\n" +
          Rec({"dev_name: s", "tribe: player", "type: special", "cost_string: none", "uses: 1"}) +
          Rec({"dev_name: t", "sprite: spr_custom", "tribe: player", "type: special", "cost_string: none", "uses: 1"}) +
          Rec({"dev_name: u", "sprite: spr_unknown", "tribe: player", "type: special", "cost_string: none", "uses: 1"}),
      Rec({"dev_name: p", "title: Spaced Name"}) + Rec({"dev_name: q"}));
  EXPECT_EQ(Text(At("obj_skill_list", "skill_name", 0)), " Two Words");
  // The second comment line is data: it wrote record 1's title before its "{".
  EXPECT_EQ(Text(At("obj_skill_list", "skill_name", 1)), "// two  Second");
  EXPECT_EQ(At("obj_skill_list", "skill_sprite", 0).Real(), ArtIndex("spr_skill_art_basic"));
  EXPECT_EQ(At("obj_skill_list", "skill_sprite", 1).Real(), ArtIndex("spr_skill_art_special"));
  EXPECT_EQ(At("obj_skill_list", "skill_sprite", 2).Real(), ArtIndex("spr_custom"));
  EXPECT_EQ(At("obj_skill_list", "skill_sprite", 3).Real(), -1);
  // Passive skills lose the first space of a title; a record without "desc:" reads "error".
  EXPECT_EQ(Field("obj_skill_list", "passive_skills").Int(), 2);
  EXPECT_EQ(Text(At("obj_skill_list", "passive_skill_name", 0)), "Spaced Name");
  EXPECT_EQ(At("obj_skill_list", "passive_skill_sprite", 1).Real(), ArtIndex("spr_skill_art_passive"));
  EXPECT_EQ(Text(Run(&qxl_Script_scr_passive_skill_get_desc, {CValue(1)})), "[Passive:] error");
}

TEST_F(SkillTable, ReportBadValuesAndMissingFieldsOnce) {
  // A missing file stops the build naming it (the passive table is not shipped yet).
  Ship("skills.tmr", Full("a"));
  const std::string error =
      MessageOf([&] { qxl_Object_obj_skill_list_Create_0(Script_Instance(Object("obj_skill_list")), nullptr); });
  EXPECT_NE(error.find("passive_skills.tmr"), std::string::npos) << error;

  LoadTable(Full("a") + Rec({"dev_name: b", "title: B", "uses: lots", "threat: 2x"}) +
            Rec({"dev_name: c", "tribe: player", "type: basic", "cost_string: energy:, gas:1", "uses: 1"}));
  const struct {
    const char* field;
    const char* text;  // null: the number 0
  } defaults[] = {{"skill_tribe", ""},
                  {"skill_type", ""},
                  {"skill_cost_string", "none"},
                  {"skill_uses", nullptr},
                  {"skill_threat", nullptr}};
  for (const auto& d : defaults) {
    SCOPED_TRACE(d.field);
    const CValue v = At("obj_skill_list", d.field, 1);
    if (d.text != nullptr) {
      EXPECT_EQ(Text(v), d.text);
    } else {
      EXPECT_EQ(v.Real(), 0);
    }
  }
  for (const char* key : {"key uses:", "key threat:", "key tribe:", "key type:", "key cost_string:"}) {
    const std::string line = std::string("skills.tmr: record 1, ") + key;
    EXPECT_NE(Log().find(line), std::string::npos) << key << "\n" << Log();
    EXPECT_EQ(Log().find(line), Log().rfind(line)) << key;
  }
  // A cost entry without digits costs 0 and is named.
  EXPECT_EQ(At("obj_skill_list", "skill_cost_amount", 2)[0].Real(), 0);
  EXPECT_EQ(At("obj_skill_list", "skill_cost_amount", 2)[1].Real(), 1);
  EXPECT_NE(Log().find("skills.tmr: record 2, key cost_string:: no amount in \"energy:\""), std::string::npos) << Log();
}

TEST_F(SkillTable, SetTheLayoutAndLoopTheCostEffect) {
  ZqrObjectBase* list = LoadTable(Full("a"));
  // Border 14 x 10: round(16 - 7), round(20 - 7) - 4, round(32 - 5) - 2; pips 4 x 4.
  EXPECT_EQ(Field("obj_skill_list", "skill_threat_border_x").Real(), 9);
  EXPECT_EQ(Field("obj_skill_list", "skill_threat_border_x_patch").Real(), 9);
  EXPECT_EQ(Field("obj_skill_list", "skill_threat_border_y").Real(), 25);
  EXPECT_EQ(Field("obj_skill_list", "uses_x").Real(), 28);
  EXPECT_EQ(Field("obj_skill_list", "uses_y_start").Real(), 28);
  EXPECT_EQ(Field("obj_skill_list", "cost_frame_w").Real(), 8);
  EXPECT_EQ(Field("obj_skill_list", "tc_gas").Real(), 5740031);
  // Five frames at 0.2 a step: each frame shows five steps, then it loops.
  for (int step = 1; step <= 25; ++step) {
    qxl_Object_obj_skill_list_Step_0(Script_Instance(list), nullptr);
    if (step == 24) {
      EXPECT_NEAR(Field("obj_skill_list", "cost_effect_ii").Real(), 4.8, 1e-9);
    }
  }
  EXPECT_EQ(Field("obj_skill_list", "cost_effect_ii").Real(), 0);
}

TEST_F(SkillTable, LookSkillsUpByNameAndId) {
  LoadTable(Full("a") + Full("twin") + Full("twin", "text: none"), Rec({"dev_name: p"}) + Rec({"dev_name: p"}),
            "\t{\n\tdev_name: basic_skill_text\n\tname: Plain card\n\t}\n");
  EXPECT_EQ(Run(&qxl_Script_scr_skill_get_id, {CValue("twin")}).Real(), 1);
  EXPECT_EQ(Run(&qxl_Script_scr_skill_get_id, {CValue("Twin")}).Real(), -1);
  EXPECT_EQ(Run(&qxl_Script_scr_skill_get_id, {}).Real(), -1);
  EXPECT_EQ(Run(&qxl_Script_scr_passive_skill_get_id, {CValue("p")}).Real(), 0);
  EXPECT_EQ(Text(Run(&qxl_Script_scr_skill_get_devname, {CValue(-1)})), "none");
  EXPECT_EQ(Text(Run(&qxl_Script_scr_skill_get_devname, {CValue(2)})), "twin");
  EXPECT_EQ(Text(Run(&qxl_Script_scr_skill_get_desc, {CValue(2)})), " Plain card");
  EXPECT_EQ(Text(Run(&qxl_Script_scr_skill_get_text, {CValue(2)})), "none");
  EXPECT_EQ(Run(&qxl_Script_scr_skill_get_uses, {CValue(1)}).Real(), 3);
  // An id outside the table is the engine's index error.
  EXPECT_NE(MessageOf([&] { Run(&qxl_Script_scr_skill_get_name, {CValue(7)}); }), "(no error)");
}

TEST_F(SkillTable, PickASolutionIconForEveryKey) {
  const struct {
    const char* key;
    const char* icon;
  } cases[] = {{"E", "energy"},
               {"energy", "energy"},
               {"R", "energy"},
               {"r", "energy"},
               {"Energy", "energy"},
               {"g", "gas"},
               {"money", "money"},
               {"D", "durability"},
               {"car_health", "durability"},
               {"carhealth", "durability"},
               {"x", "none"},
               {"none", "none"},
               {"A", "all"},
               {"all", "all"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Run(&qxl_Script_scr_skill_get_threat_solution_icon, {CValue(c.key)}).Real(),
              ArtIndex((std::string("spr_skill_solution_") + c.icon).c_str()));
  }
  EXPECT_EQ(Run(&qxl_Script_scr_skill_get_stat_modifier, {CValue("money")}).Real(), 1);
}

}  // namespace skill_table_test
