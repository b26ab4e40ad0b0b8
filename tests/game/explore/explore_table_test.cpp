// The exploration table read from a save-area file (outside data): text
// keys keep the blank after their colon, a line holding an earlier key's
// text sets that field too, solution lines before any "solution:" are
// refused with a console line, the lookups answer -1 or "" outside the
// table, and the pick by kind and environment falls back to row 0. The list
// is a struct passed as self (see tests/game/frame/frame_fixture.h).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "game/explore/ExploreNames.h"
#include "game/explore/ExploreScripts.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/frame/frame_fixture.h"

namespace explore_table_test {

QXL_FUNCTION_NAMED(ett_random_set_seed, "random_set_seed");

// The item table's id lookup: "rope" is item 7, anything else unknown.
QXL_SCRIPT(ett_item_get_id) {
  const char* name = f.Arg(0).Text();
  f.Return(CValue(name != nullptr && std::string(name) == "rope" ? 7 : -1));
}

class ExploreTable : public FrameScriptTest {
 protected:
  ZqrObjectBase* Load(const std::string& table) {
    Ship("exploration.tmr", "\t{\n\tname: shipped\n\t}\n");
    Override("exploration.tmr", table);
    ZqrObjectBase* list = RootedStruct("explore_list");
    InFrame(
        [&](CScriptFrame&) { Global(excall_scr_item_get_id) = CValue::Method(&qxl_Script_ett_item_get_id, nullptr); });
    qxl_Object_obj_explore_list_Create_0(Script_Instance(list), nullptr);
    return list;
  }
  static CValue Call(ScriptFunction script, ZqrObjectBase* list, const std::vector<CValue>& args) {
    std::vector<RValue*> pointers;
    for (const CValue& a : args) pointers.push_back(const_cast<RValue*>(&a.v));
    CValue result;
    script(Script_Instance(list), nullptr, &result.v, int32_t(pointers.size()), pointers.data());
    return result;
  }
};

const char kTable[] =
    "\t{\n\tname: twin\n\ttitle: First\n\tep_type: door\n\tep_env: forest\n\ttext_fail: Shut tight.\n"
    "\tsolution: item: rope\n\tsolution_text: Up you go.\n\tsolution_consume: 1\n"
    "\tsolution: hh:dog\n\tsolution_text: Good dog.\n\tsolution_consume: 0\n\tsolution: trait:loner\n"
    "\tsolution_text: Alone.\n\tkey_item: rope\n\tep_reward_item: money:5\n}\n"
    "\t{\n\tname: loot\n\tep_type: treasure\n\tep_env: city\n\ttext_fail: Beware the name: here\n"
    "\tkey_item: nothing_known\n\tsprite: no_such_sprite\n}\n"
    "\t{\n\tname: twin\n\tep_type: treasure\n\tep_env: forest\n\tep_reward_item: item:rope,money:3\n"
    "\tsolution_text: Too early.\n\tsolution_consume: 1\n}\n";

TEST_F(ExploreTable, KeysCleanAsTheirKindSays) {
  ZqrObjectBase* list = Load(kTable);
  EXPECT_EQ(Member(list, "explore_places").Real(), 3);
  // A text keeps the blank after its colon; a word loses its first blank only.
  EXPECT_EQ(Text(Member(list, "ep_text_fail")[0]), " Shut tight.");
  EXPECT_EQ(Text(Member(list, "ep_title")[0]), "First");
  EXPECT_EQ(Text(Member(list, "solution")[0][0]), "item: rope");
  EXPECT_EQ(Text(Member(list, "solution_text")[0][1]), "Good dog.");
  EXPECT_EQ(Member(list, "solutions")[0].Real(), 3);
  // "solution_consume:" 1 consumes; 0 or no line does not.
  EXPECT_TRUE(Member(list, "solution_consume")[0][0].Bool());
  EXPECT_FALSE(Member(list, "solution_consume")[0][1].Bool());
  EXPECT_FALSE(Member(list, "solution_consume")[0][2].Bool());
  // Key items become item ids once the file is read; an unknown one and a missing sprite are -1.
  EXPECT_EQ(Member(list, "ep_key_item")[0].Real(), 7);
  EXPECT_EQ(Member(list, "ep_key_item")[1].Real(), -1);
  EXPECT_EQ(Member(list, "ep_sprite")[1].Real(), -1);
}

TEST_F(ExploreTable, ALineHoldingAnEarlierKeySetsItToo) {
  ZqrObjectBase* list = Load(kTable);
  // The fail text holds "name:": it renames its record, and the text keeps the earlier key's cleaning.
  EXPECT_EQ(Text(Member(list, "ep")[1]), "text_fail:Beware the  here");
  EXPECT_EQ(Text(Member(list, "ep_text_fail")[1]), "Beware the  here");
}

TEST_F(ExploreTable, SolutionLinesBeforeAnySolutionAreRefused) {
  ZqrObjectBase* list = Load(kTable);
  EXPECT_EQ(Member(list, "solutions")[2].Real(), 0);
  EXPECT_NE(Log().find("exploration.tmr: record 2, key solution_text:"), std::string::npos) << Log();
  EXPECT_NE(Log().find("exploration.tmr: record 2, key solution_consume:"), std::string::npos) << Log();
}

TEST_F(ExploreTable, LookupsByNameAndIndex) {
  ZqrObjectBase* list = Load(kTable);
  struct Case {
    const char* what;
    CValue got;
    CValue want;
  };
  const Case cases[] = {
      {"a repeated name finds the later row", Call(qxl_Script_scr_explore_place_get_id, list, {CValue("twin")}),
       CValue(2)},
      {"a missing name is -1", Call(qxl_Script_scr_explore_place_get_id, list, {CValue("shipped")}), CValue(-1)},
      {"a row of 2.9 reads row 2", Call(qxl_Script_scr_explore_place_get_reward_item_string, list, {CValue(2.9)}),
       CValue("item:rope,money:3")},
      {"the fail text of row 0", Call(qxl_Script_scr_explore_place_get_text_fail, list, {CValue(0)}),
       CValue(" Shut tight.")},
      {"the key item of row 0", Call(qxl_Script_scr_explore_place_get_key_item_id, list, {CValue(0)}), CValue(7)},
      // Saved grids carry indices from outside data: fixed answers, never an array error.
      {"a sprite past the end", Call(qxl_Script_scr_explore_place_get_sprite, list, {CValue(3)}), CValue(-1)},
      {"a key item below 0", Call(qxl_Script_scr_explore_place_get_key_item_id, list, {CValue(-1)}), CValue(-1)},
      {"a reward past the end", Call(qxl_Script_scr_explore_place_get_reward_item_string, list, {CValue(40)}),
       CValue("")},
      {"a success text never written", Call(qxl_Script_scr_explore_place_get_text_success, list, {CValue(1)}),
       CValue("")},
      {"the door check past the end", Call(qxl_Script_scr_explore_check_door, list, {CValue(12)}), CValue(-1)},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.got == c.want) << c.what;
}

TEST_F(ExploreTable, ThePickByKindAndEnvironment) {
  ZqrObjectBase* list = Load(kTable);
  InFrame([](CScriptFrame& f) { f.Call(ett_random_set_seed, {CValue(11)}); });
  struct Case {
    const char* what;
    std::vector<CValue> args;
    std::set<double> allowed;
  };
  const Case cases[] = {
      {"no arguments: a forest treasure", {}, {2}},
      {"the one city treasure", {CValue("treasure"), CValue("city")}, {1}},
      {"the one forest door", {CValue("door")}, {0}},
      {"no such kind: row 0", {CValue("story"), CValue("city")}, {0}},
      {"swapped arguments find nothing: row 0", {CValue("forest"), CValue("treasure")}, {0}},
  };
  for (const Case& c : cases) {
    for (int draw = 0; draw < 8; ++draw) {
      const double got = Call(qxl_Script_scr_explore_place_get_from_env, list, c.args).Real();
      EXPECT_EQ(c.allowed.count(got), 1u) << c.what << ": " << got;
    }
  }
}

TEST_F(ExploreTable, ThePickDrawsAmongAllMatches) {
  ZqrObjectBase* list = Load(
      "\t{\n\tname: a\n\tep_type: door\n\tep_env: city\n}\n\t{\n\tname: b\n\tep_type: treasure\n\tep_env: city\n}\n"
      "\t{\n\tname: c\n\tep_type: door\n\tep_env: city\n}\n");
  std::set<double> seen;
  for (int draw = 0; draw < 64; ++draw) {
    seen.insert(Call(qxl_Script_scr_explore_place_get_from_env, list, {CValue("door"), CValue("city")}).Real());
  }
  EXPECT_EQ(seen, (std::set<double>{0, 2}));
}

}  // namespace explore_table_test

namespace explore_table_test {

// The game's own table keeps what its readers rely on.
TEST_F(ExploreTable, TheShippedTableKeepsItsRules) {
  std::ifstream in(Scenario_SourceRoot() + "/game/data/tables/exploration.tmr", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  ZqrObjectBase* list = Load(bytes.str());
  const int n = Member(list, "explore_places").Int();
  std::set<std::string> kinds, names;
  for (int r = 0; r < n; ++r) {
    const std::string env = Text(Member(list, "ep_env")[r]), type = Text(Member(list, "ep_type")[r]);
    kinds.insert(type + "/" + env);
    names.insert(Text(Member(list, "ep")[r]));
    const int solutions = Member(list, "solutions")[r].Int();
    for (int k = 0; k < solutions; ++k) {
      EXPECT_FALSE(Text(Member(list, "solution_text")[r][k]).empty()) << Text(Member(list, "ep")[r]) << " " << k;
    }
    if (type == "treasure") {
      EXPECT_FALSE(Text(Member(list, "ep_reward_item")[r]).empty()) << r;
    }
  }
  for (const char* kind : {"treasure/forest", "door/forest", "treasure/city", "door/city", "story/city"}) {
    EXPECT_EQ(kinds.count(kind), 1u) << kind;
  }
  for (const char* name : {"dog", "muggers", "cave", "rocks", "punk_club", "punk_club_done"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
  EXPECT_EQ(names.size(), size_t(n));  // names are unique
  EXPECT_EQ(Log().find("exploration.tmr"), std::string::npos) << Log();
}

}  // namespace explore_table_test
