// The people table on the places' world: its size with and without
// hitchhiker rows, the empty id 14 (no key, never picked), the split
// environments, the shop stocks (only for shops), the companion's offsets,
// the day and night absences, the defaults, the unknown key; and every
// literal person key of the game's sources found in the table. One run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/people/PeopleKit.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/people/people_world.h"

namespace people_table_test {

using namespace people_world;

// The test builds the people table twice in one run of the test world, first with no rider rows
// and then with two, and turns cells and script answers into text. The texts go into a map that
// outlives the run, and the expectations compare them once the run has ended. Before the run, the
// game's sources are scanned for literal person keys, which are then looked up in the second
// table. Col reads whichever table is current and gives "unset" for an id past the end, so a
// missing row shows as a readable mismatch.
std::string Col(const CScriptFrame& f, const char* column, int id) {
  const CValue list = Get(f, Obj(f, "obj_people_list"), column);
  if (id >= list.Length()) return "unset";
  const CValue v = list[id];
  return v.Kind() == VALUE_UNSET || v.IsUndefined() ? "unset" : T(v);
}

// The person keys the game's sources pass as literals: look-ups by key, the
// persons placed beside buildings, and the companion's three looks.
std::set<std::string> SourceKeys() {
  std::set<std::string> keys;
  // The captured group is the key alone, so PersonId(f, "abc") yields abc. A key passed through a
  // variable does not match and is not collected.
  const std::regex lookup(R"re((?:PersonId\(f, |scr_person_get_id_devname, \{CValue\()"(\w+)")re");
  const std::regex fixed(R"re(\{"(\w+)", \d+\})re");
  for (const auto& e : std::filesystem::recursive_directory_iterator(Scenario_SourceRoot() + "/game")) {
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (std::sregex_iterator m(s.begin(), s.end(), lookup), end; m != end; ++m) keys.insert((*m)[1]);
    // A pair such as {"abc", 120} could mean anything elsewhere, so pairs are read only inside the
    // text of a PlaceFixed call. The search restarts one character further on, or it would find
    // the same call again.
    for (size_t at = s.find("PlaceFixed(f,"); at != std::string::npos; at = s.find("PlaceFixed(f,", at + 1)) {
      const std::string call = s.substr(at, s.find(");", at) - at);
      for (std::sregex_iterator m(call.begin(), call.end(), fixed), end; m != end; ++m) keys.insert((*m)[1]);
    }
  }
  for (const char* suffix : {"", "_drinking", "_laying"}) keys.insert(std::string("wanderer") + suffix);
  // A rider's key names the row the rider table adds, and this world's rider table is its own.
  std::ifstream riders(Scenario_SourceRoot() + "/game/data/tables/hitchhikers.tmr");
  // regex_match needs the whole line: one tab, dev_name, a colon, one space and a single word. A
  // dev_name indented more deeply is passed over.
  const std::regex rider(R"re(^\tdev_name: (\w+)$)re");
  for (std::string line; std::getline(riders, line);) {
    std::smatch m;
    if (std::regex_match(line, m, rider)) keys.erase(m[1]);
  }
  return keys;
}

TEST(PeopleTable, RowsIdsDefaultsAndKeys) {
  StatsWorld w = PeopleWorld_Make();
  std::map<std::string, std::string> got;
  std::vector<std::string> missing;
  const std::set<std::string> literal = SourceKeys();
  ASSERT_EQ(PeopleWorld_Run(w, 3,
                            [&](const CScriptFrame& f, int n) {
                              if (n != 3) return;
                              // This first table is only counted: 31 ids, 0 to 30, with the empty
                              // 14 among them. That is why the first rider row below is 31.
                              MakeTable(f, 0);
                              got["alone"] = T(Get(f, Obj(f, "obj_people_list"), "people"));
                              const CValue list = MakeTable(f, 2);
                              got["with two"] = T(Get(f, list, "people"));
                              // MakeTable gives rider h the idle sprite 2060 - h, so 2060 here and
                              // 2059 on row 32 show that each row took its own rider's data.
                              got["row 31"] = Col(f, "person", 31) + " " + Col(f, "person_type", 31) + " " +
                                              Col(f, "person_hh_id", 31) + " " + Col(f, "person_sprite_talk", 31) +
                                              " " + Col(f, "person_done", 31);
                              got["row 32"] = Col(f, "person", 32) + " " + Col(f, "person_sprite_idle", 32);
                              got["row 14"] = Col(f, "person", 14) + " " + Col(f, "person_env_tags", 14);
                              got["row 15"] = Col(f, "person", 15) + " " + Col(f, "person", 30);
                              // Every key of the table finds its own row; none finds 14.
                              std::string found;
                              for (int id = 0; id < 33; ++id) {
                                if (id == 14) continue;
                                const CValue key = Get(f, list, "person")[id];
                                const CValue back = f.Call(qxl_Script_scr_person_get_id_devname, {key});
                                // A key held by two rows would be caught too: the look-up gives
                                // one id, so the other row differs from it.
                                if (back.Real() != id) found += " " + T(key) + "->" + T(back);
                              }
                              got["keys"] = found;
                              got["unknown"] = T(f.Call(qxl_Script_scr_person_get_id_devname, {"nobody_here"}));
                              got["row 11 env"] = Col(f, "person_env_tags", 11) + " " +
                                                  T(Get(f, list, "person_env_tag")[11][0]) + " " +
                                                  T(Get(f, list, "person_env_tag")[11][1]);
                              // Row 14's empty environment answers nothing, however asked.
                              std::set<double> picked;
                              // A pick may differ from call to call, so 600 answers are gathered,
                              // 200 for each of the three environments, and the set keeps the
                              // distinct ids.
                              for (int i = 0; i < 200; ++i) {
                                for (const char* env : {"none", "city, city_small", "forced_city"}) {
                                  picked.insert(f.Call(qxl_Script_scr_person_get_from_env, {env}).Real());
                                }
                              }
                              got["picks hold 14"] = T(CValue(picked.count(14) > 0));
                              const CValue stock17 = Get(f, list, "person_shop_array")[17];
                              std::string camping = std::to_string(stock17.Length());
                              for (int i = 0; i < stock17.Length(); ++i) {
                                if (!f.Call(qxl_Script_scr_item_got_tag, {stock17[i], "camping"}).Bool()) {
                                  camping += " stray " + T(stock17[i]);
                                }
                              }
                              // An empty stock would pass the tag loop without a single check, so
                              // it gets a text of its own, which the expectation refuses.
                              got["row 17 stock"] = stock17.Length() > 0 ? camping : "empty";
                              // Row 3 has shop tags but is of type reward: the tags stay as text
                              // while no stock is built from them, so the stock cell reads 0.
                              got["row 3 stock"] = Col(f, "person_shop_tags", 3) + " " +
                                                   Col(f, "person_shop_array", 3) + " " + Col(f, "person_type", 3);
                              std::string companion;
                              for (int id : {12, 13, 15}) {
                                companion += Col(f, "person_interact_x", id) + "/" + Col(f, "person_x_extra", id) + " ";
                              }
                              got["companion"] = companion;
                              // The four answers run together without spaces: rows 11 and 30 are
                              // absent by night, row 18 by day, and the last one shows that row 11
                              // is still there by day.
                              got["absent"] = Col(f, "person_night_active", 11) + Col(f, "person_night_active", 30) +
                                              Col(f, "person_day_active", 18) + Col(f, "person_day_active", 11);
                              got["defaults"] = Col(f, "person_interact_x", 8) + " " + Col(f, "person_done", 8) + " " +
                                                Col(f, "person_reject", 8) + " " + Col(f, "person_thanks", 8) + " " +
                                                Col(f, "person_ignore", 8) + " " + Col(f, "person_day_active", 8) +
                                                Col(f, "person_night_active", 8) + " " +
                                                Col(f, "person_reward_string", 8) + " " + Col(f, "person_reqs", 8);
                              for (const std::string& key : literal) {
                                const CValue id = f.Call(qxl_Script_scr_person_get_id_devname, {key.c_str()});
                                // The look-up answers 0 for an unknown key, and 0 is also a row's
                                // id, so the id alone proves nothing. The key stored in the
                                // answered row is compared instead.
                                if (T(Get(f, list, "person")[id.Int()]) != key) missing.push_back(key);
                              }
                            }),
            "");
  EXPECT_EQ(got["alone"], "31");
  EXPECT_EQ(got["with two"], "33");
  EXPECT_EQ(got["row 31"], "rider_0 hh 0 2060 default_done");
  EXPECT_EQ(got["row 32"], "rider_1 2059");
  // An array gap reads 0: id 14 holds no key, row 3 no stock.
  EXPECT_EQ(got["row 14"], "0 0");
  EXPECT_EQ(got["row 15"], "wanderer_laying old_friends");
  EXPECT_EQ(got["keys"], "");
  EXPECT_EQ(got["unknown"], "0");
  EXPECT_EQ(got["row 11 env"], "2 city city_small");
  EXPECT_EQ(got["picks hold 14"], "false");
  EXPECT_NE(got["row 17 stock"], "empty");
  EXPECT_EQ(got["row 17 stock"].find("stray"), std::string::npos) << got["row 17 stock"];
  EXPECT_EQ(got["row 3 stock"], "festival_ticket 0 reward");
  EXPECT_EQ(got["companion"], "-70/150 -70/150 -70/150 ");
  EXPECT_EQ(got["absent"], "falsefalsefalsetrue");
  EXPECT_EQ(got["defaults"], "8 default_done default_reject none none truetrue none 0");
  // Guards the scan itself: if the patterns stopped matching the sources, the check for missing
  // keys would pass with almost nothing to look up.
  EXPECT_GT(literal.size(), 10u);
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

}  // namespace people_table_test
