// The ambience table as the ambience list's creation reads it from small
// files: records in file order with their indoor flags, values with quotes
// and inner spaces, comment lines and what takes their place, an empty file,
// duplicate names, a missing final line end and an asset that names no
// sound; then the lookups by name and by asset over what was read, and the
// shipped table holding every name the game looks up.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/sound/sound_world.h"

namespace ambience_table_test {

using namespace sound_world;

QXL_BUILTIN(variable_instance_get);
QXL_BUILTIN(instance_destroy);

// The text form keeps the kind of value visible: an indoor flag read from a file shows as 1 or 0,
// while a flag that no line of the file set shows as false.
std::string S(const CScriptFrame& f, const CValue& v) { return Text(f, v); }

// The table a fresh list reads from `file`: "count | name asset inside; ...".
std::string Read(const CScriptFrame& f, const std::string& file) {
  // The list reads the file while it is being created, so the text must be written before Make.
  // The old list is destroyed in between, so that later lookups by object meet only the fresh one.
  WriteFile(f, "ambience.tmr", file);
  f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_sound_list")});
  const CValue list = Make(f, "obj_sound_list");
  const auto get = [&](const char* name) { return f.Call(fn_variable_instance_get, {list, CValue(name)}); };
  const int n = get("ambiences").Int();
  std::string out = std::to_string(n) + " |";
  const CValue names = get("ambience"), assets = get("ambience_asset"), inside = get("ambience_inside");
  // The two preset entries show even when no record overwrote them.
  for (int i = 0; i < std::max(n, 2); ++i) {
    // Entries 0 and 1 can be read even when the count is lower. The single record "last" therefore
    // prints as "1 | last 79 false; cafe 79 false;", where the 79 and the whole second entry are
    // presets showing through.
    out += " " + S(f, names[i]) + " " + S(f, assets[i]) + " " + S(f, inside[i]) + ";";
  }
  return out;
}

// All cases run in the first step of one world, each replacing the list and the file that the case
// before it left. The texts are only collected there and are compared once the run is over.
TEST(AmbienceTable, ReadsRecordsValuesCommentsAndOddFiles) {
  struct Case {
    const char* what;
    const char* file;
    const char* table;
  };
  // A field that a record leaves out keeps its preset, which is why 79 turns up beside names from
  // the file. In the spacing case the asset line is indented by four spaces, which stay in its
  // value, so it matches no sound and gives -1. In the case of two comment lines the second
  // replaces "kept": its tab and key are taken out and "//hidden" is left as the name.
  const Case cases[] = {
      {"tab-indented records in file order; no inside: is outdoor",
       "\t{\n\tname: town\n\tasset: snd_test_town\n\t}\n\t{\n\tname: shop\n\tasset: snd_test_shop\n\tinside: 1\n\t}\n"
       "\t{\n\tinside: 0\n\tname: forest\n\tasset: snd_test_forest\n\t}\n",
       "3 | town ref sound 320 false; shop ref sound 323 1; forest ref sound 321 0;"},
      {"a quoted two-word name keeps its inner space", "{\n\tname: \"Quiet Harbour\"\n\tasset: snd_test_top\n}\n",
       "1 | Quiet Harbour ref sound 324 false; cafe 79 false;"},
      {"two spaces after the colon keep one; four-space indent keeps four",
       "{\n\tname:  spaced\n    asset: snd_test_top\n}\n{\n    name: indented\n}\n",
       "2 | ` spaced` -1 false;     indented 79 false;"},
      {"a comment line before the brace does not lose it", "// the town\n{\n\tname: town\n}\n",
       "1 | town 79 false; cafe 79 false;"},
      {"of two comment lines the second is an ordinary line", "{\n\tname: kept\n// first\n//\tname: hidden\n}\n",
       "1 | //hidden 79 false; cafe 79 false;"},
      {"a key line with a trailing comment is lost, the next line read in its place",
       "{\n\tname: kept\n\tasset: snd_test_top // old\n\tinside: 1\n}\n", "1 | kept 79 1; cafe 79 false;"},
      {"an empty file keeps the café presets, outdoors", "", "0 | cafe 79 false; cafe 79 false;"},
      {"no final line end", "{\n\tname: last\n}", "1 | last 79 false; cafe 79 false;"},
      {"an asset naming no sound keeps the record with -1", "{\n\tname: odd\n\tasset: snd_not_there\n}\n",
       "1 | odd -1 false; cafe 79 false;"},
  };
  SoundWorld w;
  std::vector<std::string> got;
  // The callback gets the step number and acts on the first step alone, as later calls would
  // append the same results again.
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    for (const Case& c : cases) {
      std::string t = Read(f, c.file);
      // The value with a leading space, made visible.
      const size_t at = t.find("  spaced");
      // The text holds "2 |  spaced -1": the eight characters replaced are the separating blank,
      // the value's own blank and the six letters. Without the backquotes a lost or doubled blank
      // would be hard to see in a failure message.
      if (at != std::string::npos) t.replace(at, 8, " ` spaced`");
      got.push_back(t);
    }
  };
  ASSERT_EQ(SoundWorld_Run(w), "");
  // If the callback had not reached its end, the loop below would check too few results and still
  // pass, so the sizes are compared first.
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].table) << cases[i].what;
}

TEST(AmbienceTable, LookupsFindTheFirstMatchAndFallBackToEntryZeroAloud) {
  SoundWorld w;
  std::vector<std::string> got;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    // Entry 0 is town, and entries 1 and 2 share the name dup with different assets and flags, so
    // the entry a lookup picked can be told from its answer.
    Read(f,
         "{\n\tname: town\n\tasset: snd_test_town\n}\n{\n\tname: dup\n\tasset: snd_test_shop\n\tinside: 1\n}\n"
         "{\n\tname: dup\n\tasset: snd_test_forest\n}\n");
    // "Dup" differs from a held name by case alone and counts as missing. Every name goes through
    // two lookups, one for the id and one for the asset, which is where the two console lines per
    // missing name come from.
    for (const char* name : {"town", "dup", "Dup", "nowhere"}) {
      got.push_back(std::string(name) + " " + S(f, Call(f, "scr_sound_ambience_get_id", {CValue(name)})) + " " +
                    S(f, Call(f, "scr_sound_ambience_get_asset", {CValue(name)})));
    }
    // The forest sound stands only in the second dup record, so the answer 2 shows that a record
    // hidden from lookups by name is still reached by asset. The other sound is in no record and
    // gives 0.
    for (const char* asset : {"snd_test_forest", "snd_test_top"}) {
      got.push_back(std::string(asset) + " " +
                    S(f, Call(f, "scr_sound_ambience_asset_get_id", {Game_ObjectIndex(f, asset)})));
    }
  };
  ASSERT_EQ(SoundWorld_Run(w), "");
  // The answers for "town" and "nowhere" are the same, entry 0 and its sound, so a miss can be
  // told from a hit only by the console text counted below.
  EXPECT_EQ(got, (std::vector<std::string>{"town 0 ref sound 320", "dup 1 ref sound 323", "Dup 0 ref sound 320",
                                           "nowhere 0 ref sound 320", "snd_test_forest 2", "snd_test_top 0"}));
  // Each name the table lacks is said once per lookup; names it holds are not.
  const auto said = [&](const std::string& name) {
    // The quotes around the name are part of the searched text, and the search minds case, so
    // lines about "Dup" are not counted for "dup".
    const std::string line = "ambience \"" + name + "\" is not in the ambience table";
    size_t n = 0;
    for (size_t at = w.console.find(line); at != std::string::npos; at = w.console.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(said("nowhere"), 2u);
  EXPECT_EQ(said("Dup"), 2u);
  EXPECT_EQ(said("dup"), 0u);
}

// The shipped file is read from the source tree and passed through the same Read as the small
// tables, then checked again as plain text for its naming rule.
TEST(AmbienceTable, TheShippedTableHoldsEveryNameTheGameLooksUp) {
  std::ifstream in(Scenario_SourceRoot() + "/game/data/tables/ambience.tmr");
  // A file that can't be opened must stop the test here; otherwise its empty text would be read as
  // a table with no records.
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  SoundWorld w;
  std::string ids, inside, assets;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    Read(f, text.str());
    // Index 0 is the list that Read has just made, since Read destroyed the earlier one.
    const CValue list = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_sound_list"), CValue(0)});
    const CValue flags = f.Call(fn_variable_instance_get, {list, CValue("ambience_inside")});
    const CValue names = f.Call(fn_variable_instance_get, {list, CValue("ambience")});
    // The names stand in the order of the file's records, so their ids must come out as 0 to 28
    // without a gap. A record moved or inserted in the table needs the same change here.
    for (const char* name : {"cafe",
                             "pub",
                             "casino",
                             "junkyard",
                             "race",
                             "small_town_day",
                             "small_town_night",
                             "big_city_day",
                             "big_city_night",
                             "country_day",
                             "country_night",
                             "forest_day",
                             "forest_night",
                             "desert_day",
                             "desert_night",
                             "mountain_top",
                             "festival_pre",
                             "explore_forest",
                             "explore_city",
                             "gas_pumps",
                             "garage",
                             "garage_store",
                             "super_market",
                             "farmers_market",
                             "gas_store",
                             "part_store",
                             "thrift",
                             "drug_alley",
                             "home"}) {
      const int id = Call(f, "scr_sound_ambience_get_id", {CValue(name)}).Int();
      ids += std::to_string(id) + " ";
      // A missing name also gets id 0, which looks like a valid answer. Comparing the name stored
      // at that id exposes it: a lookup of "pub" that fell back would find "cafe" there.
      if (S(f, names[id]) != name) ids += "(missing " + std::string(name) + ") ";
      if (S(f, flags[id]) == "1") inside += std::string(name) + " ";
    }
  };
  ASSERT_EQ(SoundWorld_Run(w), "");
  // One record a name, the café first.
  EXPECT_EQ(ids, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 ");
  EXPECT_EQ(inside,
            "cafe pub casino junkyard garage garage_store super_market farmers_market gas_store part_store thrift "
            "drug_alley home ");
  // Every record names its own loop.
  std::string line;
  std::istringstream lines(text.str());
  std::string name;
  while (std::getline(lines, line)) {
    // The prefix "\tname: " is seven characters long and "\tasset: " eight, hence the two substr
    // offsets. The name is remembered until the asset line comes, so the check needs the name
    // first within a record; "cafe", for one, must be followed by "snd_amb_cafe".
    if (line.rfind("\tname: ", 0) == 0) name = line.substr(7);
    if (line.rfind("\tasset: ", 0) == 0) {
      EXPECT_EQ(line.substr(8), "snd_amb_" + name);
    }
  }
}

}  // namespace ambience_table_test
