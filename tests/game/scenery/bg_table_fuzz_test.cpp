// A short fuzz run of the bgs table's load in the test suite: seeds with
// every key, keys before a record and before a structure group, comments,
// an unclosed record, a stray "}", bad numbers and layers, mutated by a
// fixed sequence and read from the save area by the fuzz target's entry
// point, inside one run of the scenery's test game on its own table object
// (the game's lookups read that instance). Under the sanitizer build any
// read out of bounds or undefined operation fails the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/data/FileRoots.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/scenery/backgrounds/BgKit.h"
#include "tests/game/scenery/bg_world.h"
#include "tests/support/mutated_seeds.h"

namespace bg_table_fuzz_test {

extern "C" int BgTableFuzz_OneInput(const uint8_t* data, size_t size, const char* saveArea, ZqrObjectBase* list);

TEST(BgTableFuzz, MutatedTablesLoadWhole) {
  const std::string seeds[] = {
      "\t{\n\tbg_name: \"a b\"\n\tbg_layer: 9\n\tbg_short_lived: 0\n\tbg_animate: 1\n\tbg_biome: x, y\n"
      "\tbg_env: country, rural\n\tbg_sprite_tag: t_parts\n\tbg_sprite: spr_t_w64\n\tbg_sprite_coast_begin: c\n"
      "\tbg_sprite_coast_end: d\n\tbg_sprite_begin: b\n\tbg_sprite_end: e\n\tbg_iis: 2\n\tbg_height: -3\n"
      "\tbg_y: 4\n\tbg_tag: railing\n\tstruct: t_tall\n\tstruct_wind: 1\n\tstruct_building: 1\n\tstruct_number: 3\n"
      "\tstruct_chance: 50\n\tstruct_x_min: 0.2\n\tstruct_x_max: 0.1\n\tstruct_y_min: -2\n\tstruct_y_max: 9\n"
      "\tstruct_spawn_mode: line\n\t}\n",
      "\tbg_layer: 4\n}\n\t\t{\n{\n\tstruct_chance: 9\n// bg_layer: 3\n\tbg_layer: 12\n\tbg_short_lived: -7\n}\n",
      "{\n\tbg_name: none\n}\n{\n\tbg_layer: high\n\tbg_env: ,\n\tstruct: \n\tstruct_number: q\n",
  };
  BgWorld w;
  w.table = "{\n}\n";
  int inputs = 0;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           const std::string save = LoadSave_SaveDirectory();
                           QXL_WITH(list, f, bg_kit::List(f)) {
                             uint32_t random = 164;
                             for (const std::string& seed : seeds) {
                               RunMutatedSeeds(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(), random++,
                                               300, [&](const uint8_t* data, size_t size) {
                                                 BgTableFuzz_OneInput(data, size, save.c_str(), list.Self());
                                                 ++inputs;
                                               });
                             }
                           }
                         }),
            "");
  EXPECT_EQ(inputs, 900);
}

}  // namespace bg_table_fuzz_test
