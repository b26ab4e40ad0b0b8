// The shipped tables against the trigger hooks' source: a perk that a hook
// asks the riders for must be some rider's perk, or its reaction can never
// run; a passive one also needs its passive-skill row, which names and
// describes it when it is gained.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/game/ScenarioHarness.h"

namespace hook_perks_test {

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every perk name the hooks of game/events/ pass to their rider-perk check.
std::set<std::string> HookPerks() {
  std::set<std::string> names;
  const std::regex call(R"re(\bPerk\(f, "(\w+)"\))re");
  for (const auto& e : std::filesystem::directory_iterator(Scenario_SourceRoot() + "/game/events")) {
    if (e.path().filename().string().rfind("Trigger", 0) != 0) continue;
    const std::string s = Read(e.path().string());
    for (std::sregex_iterator m(s.begin(), s.end(), call), end; m != end; ++m) names.insert((*m)[1]);
  }
  return names;
}

TEST(HookPerks, EveryPerkTheHooksAskForIsARidersPerkWithItsRow) {
  const std::string tables = Scenario_SourceRoot() + "/game/data/tables/";
  // perk id -> type, from the rider table's perk blocks.
  std::map<std::string, std::string> perks;
  {
    std::istringstream in(Read(tables + "hitchhikers.tmr"));
    std::string id;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("\tperk_id: ", 0) == 0) id = line.substr(10);
      if (line.rfind("\tperk_type: ", 0) == 0) perks[id] = line.substr(12);
    }
  }
  std::set<std::string> passive;
  {
    std::istringstream in(Read(tables + "passive_skills.tmr"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("\tdev_name: ", 0) == 0) passive.insert(line.substr(11));
    }
  }
  const std::set<std::string> asked = HookPerks();
  ASSERT_GT(asked.size(), 10u);  // the scan found the hooks
  for (const std::string& name : asked) {
    const auto it = perks.find(name);
    if (it == perks.end()) {
      ADD_FAILURE() << name << ": no rider has this perk";
    } else if (it->second == "passive") {
      EXPECT_EQ(passive.count(name), 1u) << name << ": no passive-skill row";
    }
  }
}

}  // namespace hook_perks_test
