// The table's lookups and its environments and sets: duplicates answer the
// later index, a missing background answers 0 with one line, a missing
// environment -1 in silence, biomes, tags, sidewalks and water, the nearest
// layer part; environments in first-appearance order, their layer rule and
// draws, and the sets as the table builds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "tests/game/scenery/bg_world.h"

namespace bg_lookups_test {

using bg_kit::Call;
using bg_kit::List;
using bg_kit::Road;

std::string T(const CValue& v) { return BgWorld_Text(v); }

// Record 0 is none; two records share a name; the sidewalk and the water
// names are there, and a biome appears twice on one record.
const char kTable[] =
    "{\n\tbg_name: none\n}\n"
    "{\n\tbg_name: twin\n\tbg_layer: 3\n\tbg_env: country, rural\n\tbg_biome: hills, hills\n\tbg_tag: railing\n}\n"
    "{\n\tbg_name: twin\n\tbg_layer: 5\n\tbg_env: forest\n\tbg_biome: hills\n}\n"
    "{\n\tbg_name: sidewalk_7\n\tbg_layer: 7\n\tbg_env: city\n}\n"
    "{\n\tbg_name: water_2\n\tbg_layer: 2\n\tbg_env: water\n}\n"
    "{\n\tbg_name: sky\n\tbg_layer: 0\n\tbg_env: country\n}\n"
    "{\n\tbg_name: wheat_5\n\tbg_layer: 5\n\tbg_env: rural\n}\n";

TEST(BgLookups, NamesTagsSidewalksAndWater) {
  BgWorld w;
  w.table = kTable;
  std::vector<std::string> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           got.push_back(T(f.Call(qxl_Script_scr_bg_get_id, {"twin"})));
                           got.push_back(T(f.Call(qxl_Script_scr_bg_get_id, {"nowhere"})));
                           got.push_back(T(f.Call(qxl_Script_scr_bg_get_env_id, {"nowhere"})));
                           got.push_back(T(f.Call(qxl_Script_scr_bg_got_tag, {CValue(1), "railing"})));
                           got.push_back(T(f.Call(qxl_Script_scr_bg_got_tag, {CValue(2), "railing"})));
                           got.push_back(T(f.Call(qxl_Script_scr_bg_is_sidewalk, {CValue(3)})));
                           got.push_back(T(f.Call(qxl_Script_scr_bg_is_sidewalk, {CValue(2)})));
                           got.push_back(T(f.Call(qxl_Script_scr_bg_is_water, {CValue(-1)})));
                           got.push_back(T(f.Call(qxl_Script_scr_bg_is_water, {CValue(4)})));
                           got.push_back(T(f.Call(qxl_Script_scr_bg_is_water, {CValue(1)})));
                         }),
            "");
  EXPECT_EQ(got, (std::vector<std::string>{"2", "0", "-1", "1", "0", "1", "0", "0", "1", "0"}));
  EXPECT_EQ(BgWorld_Lines(w, "no bg found with name: nowhere. BG set to none."), 1u);
  EXPECT_EQ(BgWorld_Lines(w, "nowhere"), 1u);  // the environment lookup said nothing
  // The other two sidewalk names are missing: their lookups answered 0 with the line,
  // and only for the backgrounds that were not sidewalk_7.
  EXPECT_EQ(BgWorld_Lines(w, "no bg found with name: sidewalk_desert_7"), 1u);
}

TEST(BgLookups, BiomesAndTheNearestLayerPart) {
  BgWorld w;
  w.table = kTable;
  std::vector<std::string> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           got.push_back(T(f.Call(qxl_Script_scr_bg_get_from_biome, {"hills", CValue(3)})));
                           const CValue none = f.Call(qxl_Script_scr_bg_get_from_biome, {"sea", CValue(3)});
                           got.push_back(none.Text() != nullptr ? "a text" : T(none));
                           const CValue road = Road(f);
                           f.Of(road, var_bg_layer_parts)[4] = CValue(3);
                           for (int32_t k = 0; k < 3; ++k) f.Of(road, var_bg_part_x)[4][k] = CValue(k * 100);
                           got.push_back(T(f.Call(qxl_Script_scr_bg_find_closest_part, {CValue(50), CValue(4)})));
                           got.push_back(T(f.Call(qxl_Script_scr_bg_find_closest_part, {CValue(170), CValue(4)})));
                           f.Of(road, var_bg_layer_parts)[5] = CValue(0);
                           got.push_back(T(f.Call(qxl_Script_scr_bg_find_closest_part, {CValue(10), CValue(5)})));
                           f.Call(fn_instance_destroy, {road});
                           got.push_back(T(f.Call(qxl_Script_scr_bg_find_closest_part, {CValue(10), CValue(4)})));
                         }),
            "");
  // Ties keep the lower index; no road controller answers undefined.
  EXPECT_EQ(got, (std::vector<std::string>{"twin", "0", "0", "2", "0", "undefined"}));
  EXPECT_EQ(BgWorld_Lines(w, "barr_size:2"), 1u);  // the record naming hills twice counts twice
  EXPECT_EQ(BgWorld_Lines(w, "barr_size:0"), 1u);
  EXPECT_EQ(BgWorld_Lines(w, "bg out: twin"), 1u);
  EXPECT_EQ(BgWorld_Lines(w, "biome in: sea"), 1u);
  EXPECT_EQ(BgWorld_Lines(w, "layer in: 3"), 2u);
}

TEST(BgEnvironments, OrderLayersAndDraws) {
  BgWorld w;
  w.table = kTable;
  std::vector<std::string> got;
  int fours = 0;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           got.push_back(T(f.Of(List(f), var_env)));
                           // Record 0 names no environment, so "none" comes first; the layer-0 sky
                           // joins "country" but sits on no layer.
                           const CValue country = f.Of(List(f), var_env_struct)[1].Get();
                           got.push_back(T(f.Of(country, var_bgs)));
                           const CValue e = f.New(qxl_id_struct_env);
                           got.push_back(T(Call(f, e, var_get, {CValue(3)})) + T(Call(f, e, var_get_bgset)));
                           Call(f, e, var_add, {CValue(7), CValue(0)});
                           Call(f, e, var_add, {CValue(7), CValue(10)});
                           got.push_back(T(f.Of(e, var_bgs)));
                           Call(f, e, var_add, {CValue(7), CValue(3)});
                           got.push_back(T(Call(f, e, var_get, {CValue(3)})));
                           Call(f, e, var_add, {CValue(4), CValue(2)});
                           Call(f, e, var_add, {CValue(4), CValue(2)});
                           Call(f, e, var_add, {CValue(5), CValue(2)});
                           for (int i = 0; i < 3000; ++i) fours += Call(f, e, var_get, {CValue(2)}) == 4 ? 1 : 0;
                         }),
            "");
  EXPECT_EQ(got, (std::vector<std::string>{"[none,country,rural,forest,city,water]", "[0,0,0,1,0,0,0,0,0,0]", "-1-1",
                                           "[0,0,0,0,0,0,0,0,0,0]", "7"}));
  EXPECT_NEAR(fours / 3000.0, 2.0 / 3, 0.04);
}

// The sets on a table that has the names they fix (and a forest of its own).
TEST(BgEnvironments, TheSetsAsTheTableBuildsThem) {
  std::string table = "{\n\tbg_name: none\n}\n";
  for (const char* name : {"wheat_5", "forest_mossy_5", "forest_earthly_5", "birch_hill_5"}) {
    table += std::string("{\n\tbg_name: ") + name + "\n\tbg_layer: 5\n\tbg_env: forest\n}\n";
  }
  table += "{\n\tbg_name: country_field_4\n\tbg_layer: 4\n\tbg_env: country\n}\n";
  BgWorld w;
  w.table = table;
  std::vector<std::string> got;
  std::vector<std::string> drawn;
  ASSERT_EQ(
      BgWorld_Once(w,
                   [&](const CScriptFrame& f) {
                     const CValue list = List(f);
                     const auto set = [&](const char* name) { return f.Call(qxl_Script_scr_bgset_get_id, {name}); };
                     got.push_back(T(f.Of(list, var_bgsets)));
                     got.push_back(T(f.Of(list, var_bgset_bg)[set("rural_wheat").Int()][5].Get()));
                     got.push_back(T(f.Call(qxl_Script_scr_bg_get_id, {"wheat_5"})));
                     const CValue forest =
                         f.Of(list, var_env_struct)[f.Call(qxl_Script_scr_bg_get_env_id, {"forest"}).Int()].Get();
                     got.push_back(T(f.Of(forest, var_bgset)));
                     got.push_back(T(set("forest_mossy")) + "," + T(set("forest_earth")) + "," + T(set("forest_mix")));
                     for (int i = 0; i < 200; ++i) drawn.push_back(T(Call(f, forest, var_get_bgset)));
                     got.push_back(T(set("nowhere")) + " " + T(f.Call(qxl_Script_scr_bgset_get_env, {-1})) + " " +
                                   T(f.Call(qxl_Script_scr_env_get_from_bgset, {-1})));
                     // A fixed layer; a layer of the environment "none" (record 0's, with no
                     // layer); one of an environment without backgrounds there; one of an
                     // environment the table lacks, which falls back to the background "none".
                     const CValue birch = set("birch_hills");
                     got.push_back(T(f.Call(qxl_Script_scr_bg_get_from_bgset, {birch, CValue(5)})) + " " +
                                   T(f.Call(qxl_Script_scr_bg_get_from_bgset, {birch, CValue(4)})) + " " +
                                   T(f.Call(qxl_Script_scr_bg_get_from_bgset, {birch, CValue(2)})) + " " +
                                   T(f.Call(qxl_Script_scr_bg_get_from_bgset, {set("lighthouse"), CValue(1)})));
                     got.push_back(T(f.Of(list, var_bgset_layer_env)[set("graveyard").Int()].Get()));
                     got.push_back(T(f.Of(list, var_rural_type)) + " " +
                                   T(f.Of(f.Of(list, var_parked_car_sprite_list).Get(), var_count)));
                   }),
      "");
  EXPECT_EQ(got, (std::vector<std::string>{
                     "22", "1", "1", "[13,14]", "13,14,2", "-1 none none", "4 -1 -1 0",
                     "[specific,country,country,specific,none,specific,specific,specific,specific,specific]",
                     "sunflowers 1"}));
  for (const std::string& d : drawn) EXPECT_TRUE(d == "13" || d == "14") << d;
}

// A set's fixed background is its name's last record, as the look-up gives
// (layers it does not fix stay -1); one the table lacks is none, said once.
TEST(BgEnvironments, ASetsBackgroundIsItsNamesLastRecordOrNone) {
  BgWorld w;
  w.table =
      "{\n\tbg_name: none\n}\n"
      "{\n\tbg_name: wheat_5\n\tbg_layer: 5\n}\n"
      "{\n\tbg_name: wheat_5\n\tbg_layer: 5\n}\n"
      "{\n\tbg_name: wheat_7\n\tbg_layer: 7\n}\n";
  std::string got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           const CValue set = f.Call(qxl_Script_scr_bgset_get_id, {"rural_wheat"});
                           got = T(f.Of(List(f), var_bgset_bg)[set.Int()].Get());
                         }),
            "");
  EXPECT_EQ(got, "[-1,-1,-1,-1,-1,2,0,3,-1,-1]");
  EXPECT_EQ(BgWorld_Lines(w, "no bg found with name: wheat_6. BG set to none."), 1u);
  EXPECT_EQ(BgWorld_Lines(w, "no bg found with name: wheat_5."), 0u);
}

}  // namespace bg_lookups_test
