// The bgs table's reader on small tables: the value clean-up, what opens and
// closes a record, comments, tags and comma lists, structure groups and their
// tall-sprite allowance, the derived width, and each refusal of bad input
// with its one debug line.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/scenery/bg_world.h"

namespace bg_table_test {

using bg_kit::Call;
using bg_kit::List;

// Every check here follows one path: a table text goes into a BgWorld, BgWorld_Once runs the test
// game for one step, and a probe called at the end of the probe object's Create reads the loaded
// list. The list exists only during that run, so a probe turns what it reads into plain strings,
// and the expectations compare those after the run has ended. Debug lines are counted afterwards
// too, from the console text the run leaves in the world. Per-record values sit in arrays on the
// list, indexed by the record's place in the table from 0.
CValue Field(const CScriptFrame& f, const CVariableBinding& field, int32_t record) {
  return f.Of(List(f), field)[record].Get();
}
std::string T(const CValue& v) { return BgWorld_Text(v); }
// Compares sprites by asset name, so an expectation does not depend on the number a sprite happens
// to get.
std::string Name(const CScriptFrame& f, const CValue& sprite) {
  return Game_TextOf(f.Call(fn_sprite_get_name, {sprite}));
}

// One table with its probe and the exact text the probe must return. Each case gets a game run of
// its own.
struct Case {
  const char* what;
  std::string table;
  std::function<std::string(const CScriptFrame&)> probe;
  std::string expected;
  const char* line;  // a debug line the reading writes once ("" for none)
};

TEST(BgTable, SmallTablesReadAsTheFormatSays) {
  // Shared by two cases. On the list itself var_bgs is a single number, the records counted.
  const auto count = [](const CScriptFrame& f) { return T(f.Of(List(f), var_bgs)); };
  const std::vector<Case> cases = {
      {"a leading tab, the first space and the quotes go", "\t{\n\tbg_name: \"wheat_5\"\n\t}\n",
       [](const CScriptFrame& f) { return T(Field(f, var_bg_name, 0)); }, "wheat_5", ""},
      {"only the first space goes; tabs in the value go", "{\nbg_name: two  words\t\n}\n",
       [](const CScriptFrame& f) { return T(Field(f, var_bg_name, 0)); }, "two  words", ""},
      {"a brace after two tabs opens nothing", "\t{\n\tbg_name: a\n\t}\n\t\t{\n\tbg_name: b\n\t}\n",
       [&](const CScriptFrame& f) { return count(f) + " " + T(Field(f, var_bg_name, 0)); }, "1 a",
       "key bg_name:: outside a record, ignored"},
      {"a comment line holding a key changes nothing", "{\n\t// bg_layer: 5\n\tbg_name: kept\n}\n",
       [](const CScriptFrame& f) { return T(Field(f, var_bg_layer, 0)) + " " + T(Field(f, var_bg_name, 0)); },
       "-1 kept", ""},
      {"a record without its final brace is not counted", "{\n\tbg_name: a\n}\n{\n\tbg_name: b\n", count, "1", ""},
      {"tags in file order, comma lists trimmed",
       "{\n\tbg_tag: railing\n\tbg_tag: loud\n\tbg_env: country, rural\n\tbg_biome: hills\n}\n",
       [](const CScriptFrame& f) {
         // A count is printed directly before its list, so two tags read "2[railing,loud]". In
         // "country, rural" the space after the comma must be gone from the second entry.
         return T(Field(f, var_bg_tags, 0)) + T(Field(f, var_bg_tag, 0)) + " " + T(Field(f, var_bg_envs, 0)) +
                T(Field(f, var_bg_env, 0)) + " " + T(Field(f, var_bg_biome_types, 0)) +
                T(Field(f, var_bg_biome_type, 0));
       },
       "2[railing,loud] 2[country,rural] 1[hills]", ""},
      {"a record without an environment belongs to none", "{\n\tbg_name: a\n}\n",
       [](const CScriptFrame& f) { return T(Field(f, var_bg_env, 0)); }, "[none]", ""},
      {"struct before bg_layer on layer 9 allows no tall sprites",
       "{\n\tstruct: t_tall\n\tbg_layer: 9\n\tstruct: t_tall\n}\n",
       [](const CScriptFrame& f) {
         // The same tag is read twice, and only the layer known at that moment differs. The first
         // struct: comes before any layer and keeps 1 sprite; the second comes after bg_layer: 9
         // and keeps 2. The tall sprite is therefore refused once, which is the single debug line
         // expected.
         const CValue lists = Field(f, var_bg_struct_sprite_list, 0);
         return T(f.Of(lists[0], var_count)) + " " + T(f.Of(lists[1], var_count));
       },
       "1 2", "didn't add sprite (spr_t_tall256"},
      {"a structure key changes the newest group only",
       "{\n\tstruct: t_trees\n\tstruct: t_houses\n\tstruct_chance: 90\n\tstruct_wind: 1\n}\n",
       [](const CScriptFrame& f) {
         // Both keys follow the second struct:, so only index 1 changes: the chances read [25,90]
         // and the wind [0,1]. Index 0 and the untouched keys show the defaults a new group starts
         // with: chance 25, wind 0, number 2, y_max 16, mode random.
         return T(Field(f, var_bg_struct_chance, 0)) + " " + T(Field(f, var_bg_struct_wind, 0)) + " " +
                T(Field(f, var_bg_struct_number, 0)) + " " + T(Field(f, var_bg_struct_y_max, 0)) + " " +
                T(Field(f, var_bg_struct_spawn_mode, 0));
       },
       "[25,90] [0,1] [2,2] [16,16] [random,random]", ""},
      {"no sprite keys: the spacer's width", "{\n\tbg_name: bare\n}\n",
       [](const CScriptFrame& f) { return T(Field(f, var_bg_w, 0)); }, "64",
       "no sprites in struct, returned spr_bg_space_64"},
      {"sprites by tag and by name, begin and end",
       "{\n\tbg_sprite_tag: t_parts\n\tbg_sprite: spr_t_tall256\n\tbg_sprite_begin: spr_t_begin\n"
       "\tbg_sprite_end: spr_t_end\n\tbg_sprite_coast_begin: spr_t_coast_begin\n}\n",
       [](const CScriptFrame& f) {
         // The table has no bg_sprite_coast_end key, so that field stays -1. It is printed with T
         // because there is no sprite whose name could be asked for.
         return T(f.Of(Field(f, var_bg_sprite_list, 0), var_count)) + " " + Name(f, Field(f, var_bg_sprite_begin, 0)) +
                " " + Name(f, Field(f, var_bg_sprite_end, 0)) + " " + Name(f, Field(f, var_bg_sprite_coast_begin, 0)) +
                " " + T(Field(f, var_bg_sprite_coast_end, 0));
       },
       "2 spr_t_begin spr_t_end spr_t_coast_begin -1", ""},
      // Bad input: each refusal says so once and the reading goes on.
      {"a value that is no number keeps the default", "{\n\tbg_layer: high\n\tbg_y: 4\n}\n",
       [](const CScriptFrame& f) { return T(Field(f, var_bg_layer, 0)) + " " + T(Field(f, var_bg_y, 0)); }, "-1 4",
       "bgs.tmr: record 0, key bg_layer:: cannot read \"high\", the default is kept"},
      {"a sprite that names nothing is not used", "{\n\tbg_sprite: spr_nowhere\n\tbg_sprite_begin: spr_nowhere\n}\n",
       [](const CScriptFrame& f) {
         // The two refusals leave different things behind: the sprite list stays empty, while the
         // begin sprite keeps its placeholder. The expected line names the begin key, so the
         // refusal of bg_sprite is not counted with it.
         return T(f.Of(Field(f, var_bg_sprite_list, 0), var_count)) + " " + Name(f, Field(f, var_bg_sprite_begin, 0));
       },
       "0 spr_bg_placeholder_begin", "key bg_sprite_begin:: names no sprite, not used"},
      {"a structure key before the first struct is ignored", "{\n\tstruct_chance: 80\n\tstruct: t_trees\n}\n",
       [](const CScriptFrame& f) { return T(Field(f, var_bg_struct_chance, 0)); }, "[25]",
       "key struct_chance:: before the record's first struct:, ignored"},
      {"a key before the first brace is ignored", "\tbg_name: early\n{\n}\n",
       [](const CScriptFrame& f) { return T(Field(f, var_bg_name, 0)); }, "default_bg",
       "bgs.tmr: record 0, key bg_name:: outside a record, ignored"},
      {"a layer outside -1..9 leaves the record layerless", "{\n\tbg_layer: 12\n}\n{\n\tbg_layer: 9\n}\n",
       [](const CScriptFrame& f) { return T(Field(f, var_bg_layer, 0)) + " " + T(Field(f, var_bg_layer, 1)); }, "-1 9",
       "layer 12 is outside -1..9, the background has no layer"},
      {"a lifetime below 1 counts as 1; -1 stays", "{\n\tbg_short_lived: 0\n}\n{\n\tbg_short_lived: -1\n}\n",
       [](const CScriptFrame& f) {
         return T(Field(f, var_bg_short_lived, 0)) + " " + T(Field(f, var_bg_short_lived, 1));
       },
       "1 -1", "a lifetime of 0 counts as 1"},
  };
  // A fresh world for each case keeps console text and hooks from reaching the next one. A run
  // that fails ends the whole test, while a wrong value is only reported and the remaining cases
  // still run.
  for (const Case& c : cases) {
    BgWorld w;
    w.table = c.table;
    std::string got;
    ASSERT_EQ(BgWorld_Once(w, [&](const CScriptFrame& f) { got = c.probe(f); }), "") << c.what;
    EXPECT_EQ(got, c.expected) << c.what;
    // An empty text has to be skipped: BgWorld_Lines would find it at every position of the
    // console.
    if (*c.line != 0) {
      EXPECT_EQ(BgWorld_Lines(w, c.line), 1u) << c.what;
    }
  }
}

// The shipped table: every name the code and the sets look up is there, and
// every environment that maps or sets name has two backgrounds on each of
// layers 1-7 and one on 9 (water: layers 1-3).
TEST(BgTable, TheShippedTableServesEveryEnvironmentAndSet) {
  BgWorld w;
  // Read from the source tree. If the file cannot be opened the text stays empty, and for an empty
  // table the probe object writes no file and creates no list.
  std::ifstream in(Scenario_SourceRoot() + "/game/data/tables/bgs.tmr");
  std::stringstream text;
  text << in.rdbuf();
  w.table = text.str();
  // Gaps are collected as "environment layer", such as "country 4", so one run names all of them
  // instead of stopping at the first.
  std::vector<std::string> thin;
  std::string sets;
  ASSERT_EQ(
      BgWorld_Once(
          w,
          [&](const CScriptFrame& f) {
            for (const char* env : {"country", "rural", "forest", "city", "desert", "mountain", "water", "suburbs"}) {
              const CValue e = f.Call(qxl_Script_scr_bg_get_env_id, {env});
              // An unknown environment has no entry to index, so it is noted and its layers are
              // skipped.
              if (e == -1) {
                thin.push_back(std::string(env) + " missing");
                continue;
              }
              // Inside an environment's struct var_bgs is an array of counts by layer, unlike the
              // single number of that name on the list.
              const CValue counts = f.Of(f.Of(List(f), var_env_struct)[e.Int()].Get(), var_bgs);
              const bool water = std::string(env) == "water";
              for (int32_t l = 1; l <= 9; ++l) {
                // Layer 8 is tested first and needs nothing in any environment. For country the
                // wanted counts on layers 1 to 9 are 2,2,2,2,2,2,2,0,1; for water they are
                // 2,2,2,0,0,0,0,0,0. A wanted 0 can't fail.
                const int32_t want = l == 8 ? 0 : water ? (l <= 3 ? 2 : 0) : l == 9 ? 1 : 2;
                if (counts[l].Int() < want) thin.push_back(std::string(env) + " " + std::to_string(l));
              }
            }
            sets = T(f.Of(List(f), var_bgsets));
          }),
      "");
  EXPECT_EQ(thin, std::vector<std::string>{});
  // An exact count: adding or removing a set in the table means changing this number too.
  EXPECT_EQ(sets, "22");
  EXPECT_EQ(BgWorld_Lines(w, "no bg found with name"), 0u);
  // Its sprites are the game's (this world has none of them): only those are refused.
  for (const char* refusal : {"cannot read", "outside a record", "before the record's first", "is outside -1..9",
                              "counts as 1", "closes no record"}) {
    // These fragments must follow the reader's wording, since a count of zero says nothing about a
    // message that is no longer written.
    EXPECT_EQ(BgWorld_Lines(w, refusal), 0u) << refusal;
  }
}

}  // namespace bg_table_test
