// The map and world loaders over small INI fixtures, a table of cases each,
// all in one run of the loaders' world: kinds and their fallback, markers,
// roads with their paths, ends and sub paths, a save that does not fit, the
// paper map's scenery, the legend, special slots and the pen picture; then
// the world's places, strips, props and flags.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/loading/loader_world.h"

namespace loader_map_test {

QXL_VAR(message);
QXL_FUNCTION_NAMED(lm_instance_number, "instance_number");
QXL_FUNCTION_NAMED(lm_instance_find, "instance_find");
QXL_FUNCTION_NAMED(lm_variable_global_set, "variable_global_set");
QXL_FUNCTION_NAMED(lm_variable_global_get, "variable_global_get");
QXL_FUNCTION_NAMED(lm_asset_get_index, "asset_get_index");

using Check = std::function<void(const CScriptFrame&, const CValue& self)>;

// One row of the map table. The loader is named per row so that the full and the reduced form
// share the table. The check runs after the INI is closed and gets the map instance as self.
struct Case {
  const char* name;
  std::string ini;
  const char* loader;  // called by its global name
  Check check;
};

std::string T(const CScriptFrame& f, const CValue& v) { return LoaderWorld_Text(f, v); }
CValue Get(const CScriptFrame& f, const CValue& o, const char* name) { return LoaderWorld_Get(f, o, name); }
// Looks the map up by obj_map although FreshMap makes an obj_ldr_map, so the lookup relies on the
// second being found under the first. Index 0 is the right one because FreshMap clears the old
// maps.
CValue MapOf(const CScriptFrame& f) { return f.Call(lm_instance_find, {Game_ObjectIndex(f, "obj_map"), CValue(0)}); }
int Count(const CScriptFrame& f, const char* object) {
  return f.Call(lm_instance_number, {Game_ObjectIndex(f, object)}).Int();
}
CValue First(const CScriptFrame& f, const char* object) {
  return f.Call(lm_instance_find, {Game_ObjectIndex(f, object), CValue(0)});
}
// Compares the whole logged text, so the arguments must be written as the log writes them, with a
// comma and a space between: "scr_map_road_add_sub_path(1, motorway, 0, 1)". The part before the
// bracket picks which script's calls to search.
bool Called(const std::string& call) {
  const std::string name = call.substr(0, call.find('('));
  for (const std::string& c : LoaderWorld_CallsOf(name)) {
    if (c == call) return true;
  }
  return false;
}

// The scenery objects that FreshMap clears between cases; leftovers would upset the instance
// counts and the lookups by index.
const char* const kScenery[] = {"obj_map_lake", "obj_map_forest", "obj_map_desert", "obj_map_mountain", "obj_map_city"};

// A fresh map object as its creation leaves it, and the destination table.
void FreshMap(const CScriptFrame& f) {
  // The old map goes first, otherwise MapOf could return the map of the case before.
  LoaderWorld_Clear(f, "obj_map");
  for (const char* o : kScenery) LoaderWorld_Clear(f, o);
  const CValue map = LoaderWorld_Make(f, "obj_ldr_map");
  // With the extra 6 the full loader ends at 36, while the reduced form leaves 30, so the width
  // tells which of the two ran its grid step.
  LoaderWorld_Set(f, map, "grid_w", CValue(30));
  LoaderWorld_Set(f, map, "grid_w_extra", CValue(6));
  LoaderWorld_Set(f, map, "ic_legend_y_expanded", CValue(100));
  LoaderWorld_Set(f, map, "ic_legend_y_collapsed", CValue(200));
  // Differs from both legend positions, 100 and 200, so a legend that was never placed still shows
  // -5.
  LoaderWorld_Set(f, map, "ic_legend_y", CValue(-5));
  // Nines are marks: the reduced form must leave them, even though its fixture sets
  // dest_hidden_0=1.
  LoaderWorld_Set(f, map, "dest_hidden", LoaderWorld_Array(f, {CValue(9), CValue(9)}));
  LoaderWorld_Set(f, map, "road_sub_paths", LoaderWorld_Array(f, {}));
}

// Built on the first call and kept, so the test can loop over the table and later ask for its size
// without building it again.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"kinds and markers",
       "[map]\ndestinations=4\ndest_id_0=nowhere_kind\ndest_id_2=city_north\ndest_id_3=big_place\n"
       "roads=0\nmountain_road=-1\n",
       "scr_load_map",
       [](const CScriptFrame& f, const CValue& m) {
         EXPECT_EQ(T(f, Get(f, m, "dest_id")), "[3, 7, 1, 2]");
         EXPECT_TRUE(Called("scr_dest_get_id(side_stop_gas)"));
         // Kind 3 has 2 options, 7 one, 1 four (the small dot) and 2 five (the large one).
         EXPECT_EQ(T(f, Get(f, m, "dest_sprite")), "[3332, 3332, 3332, 3335]");
         EXPECT_EQ(T(f, Get(f, m, "dest_name")),
                   "[name not loaded, name not loaded, name not loaded, name not loaded]");
         EXPECT_EQ(T(f, Get(f, m, "dest_exists")[0]), "1");
         EXPECT_EQ(T(f, Get(f, m, "dest_bgset")[0]), "-1");
         EXPECT_EQ(T(f, Get(f, m, "dest_coast")[1]), "[0, 0, 0]");
         EXPECT_EQ(T(f, Get(f, m, "dest_paths")), "[0, 0, 0, 0]");
       }},
      {"a road without points",
       "[map]\ndestinations=2\nroads=1\nroad_start_0=0\nroad_goal_0=1\nroad_pn_0=0\nmountain_road=0\n", "scr_load_map",
       [](const CScriptFrame& f, const CValue& m) {
         EXPECT_EQ(T(f, Get(f, m, "road_length")[0]), "0");
         EXPECT_EQ(T(f, Get(f, m, "road_length_km")[0]), "0");
         // The four box sides are joined into one string, so "0000" means that each side is 0 for
         // a road with no points.
         EXPECT_EQ(T(f, Get(f, m, "road_left")[0]) + T(f, Get(f, m, "road_right")[0]) + T(f, Get(f, m, "road_top")[0]) +
                       T(f, Get(f, m, "road_bottom")[0]),
                   "0000");
         EXPECT_EQ(T(f, Get(f, m, "road_dmin")[0]) + T(f, Get(f, m, "road_dmax")[0]), "11");
         EXPECT_EQ(T(f, Get(f, m, "road_name")[0]), "no name");
         EXPECT_EQ(T(f, Get(f, m, "road_industry")[0]), "-1");
         // Road 0 is the mountain road here and it is loaded, so the call that places travellers
         // by position is made even though the road has no length.
         EXPECT_TRUE(Called("scr_map_road_create_travellers_pos(0)"));
       }},
      {"roads, ends, boxes and sub paths",
       "[map]\ndestinations=3\nroads=3\nmountain_road=1\n"
       "road_start_0=0\nroad_goal_0=2\nroad_pn_0=3\nroad_px_0_0=10\nroad_py_0_0=40\nroad_px_0_1=30\nroad_py_0_1=20\n"
       "road_px_0_2=50\nroad_py_0_2=60\n"
       "road_start_1=0\nroad_goal_1=1\nroad_pn_1=2\nroad_px_1_0=0\nroad_py_1_0=0\nroad_px_1_1=200\nroad_py_1_1=0\n"
       "road_subpaths_1=2\nroad_subpath_type_1_0=motorway\nroad_sub_path_start_1_0=0\nroad_sub_path_end_1_0=1\n"
       "road_sub_path_start_1_1=1\nroad_sub_path_end_1_1=1\n"
       "road_start_2=1\nroad_goal_2=2\nroad_type_main_2=motorway\n"
       "road_env_changes_0=2.5\nroad_env_change_0_0=forest\nroad_env_change_water_0_1=1\nroad_type_changes_0=-1\n",
       "scr_load_map",
       [](const CScriptFrame& f, const CValue& m) {
         // Roads 0 and 1 both start at place 0 and go to places 2 and 1, listed in the order of
         // the file.
         EXPECT_EQ(T(f, Get(f, m, "dest_path_road_id")[0]), "[0, 1]");
         EXPECT_EQ(T(f, Get(f, m, "dest_path_goal")[0]), "[2, 1]");
         // Incoming side of the same lists: place 2 is the goal of road 0, from place 0, and of
         // road 2, from place 1.
         EXPECT_EQ(T(f, Get(f, m, "dest_path_back_road_id")[2]), "[0, 2]");
         EXPECT_EQ(T(f, Get(f, m, "dest_path_back_goal")[2]), "[0, 1]");
         // Outgoing roads per place: two leave place 0, one leaves place 1, none leaves place 2.
         // The incoming counts on the next line add up to the same three roads.
         EXPECT_EQ(T(f, Get(f, m, "dest_paths")), "[2, 1, 0]");
         EXPECT_EQ(T(f, Get(f, m, "dest_paths_back")), "[0, 1, 2]");
         // The road, its start's outgoing entry and its goal's incoming entry share one path.
         EXPECT_EQ(T(f, Get(f, m, "road_path")[0]), T(f, Get(f, m, "dest_path")[0][0]));
         EXPECT_EQ(T(f, Get(f, m, "road_path")[0]), T(f, Get(f, m, "dest_path_back")[2][0]));
         // Points (10,40), (30,20) and (50,60) give x from 10 to 50 and y from 20 to 60, in the
         // order left, right, top, bottom.
         EXPECT_EQ(T(f, Get(f, m, "road_left")[0]) + "," + T(f, Get(f, m, "road_right")[0]) + "," +
                       T(f, Get(f, m, "road_top")[0]) + "," + T(f, Get(f, m, "road_bottom")[0]),
                   "10,50,20,60");
         // 200 map units at the run's 0.5, 10 units a km by the stand-in, cut to whole km.
         EXPECT_EQ(T(f, Get(f, m, "road_length")[1]), "100");
         EXPECT_EQ(T(f, Get(f, m, "road_length_km")[1]), "10");
         EXPECT_EQ(T(f, Get(f, m, "road_sub_paths")[1]), "2");
         EXPECT_TRUE(Called("scr_map_road_add_sub_path(1, motorway, 0, 1)"));
         // The second sub path has no type in the file, so country is passed.
         EXPECT_TRUE(Called("scr_map_road_add_sub_path(1, country, 1, 1)"));
         EXPECT_EQ(T(f, Get(f, m, "road_type_main_id")), "[0, 0, 2]");
         // A count of 2.5 makes three entries, 0, 1 and 2. The file fills the first, and the
         // others fall back to none.
         EXPECT_EQ(T(f, Get(f, m, "road_env_change")[0]), "[forest, none, none]");
         EXPECT_EQ(T(f, Get(f, m, "road_env_change_water")[0]), "[0, 1, 0]");
         EXPECT_EQ(LoaderWorld_CallsOf("scr_map_road_create_travellers").size(), 3u);
         EXPECT_TRUE(Called("scr_map_road_create_travellers_pos(1)"));
       }},
      {"a road that joins no loaded place",
       "[map]\ndestinations=2\nroads=1\nroad_start_0=0\nroad_goal_0=5\nmountain_road=3\n", "scr_load_map",
       [](const CScriptFrame& f, const CValue& m) {
         // The goal is place 5 but just two places are loaded, so the road enters neither list and
         // gets no travellers. The load still runs through to map_done.
         EXPECT_EQ(T(f, Get(f, m, "dest_paths")), "[0, 0]");
         EXPECT_EQ(T(f, Get(f, m, "dest_paths_back")), "[0, 0]");
         EXPECT_TRUE(LoaderWorld_CallsOf("scr_map_road_create_travellers").empty());
         EXPECT_TRUE(LoaderWorld_CallsOf("scr_map_road_create_travellers_pos").empty());
         EXPECT_TRUE(Get(f, m, "map_done").Bool());
       }},
      {"the paper map's scenery",
       "[map]\nroads=0\nmountain_road=0\nlakes=2.5\nlake_x_1=40\nlake_scale_1=2\nforests=-1\nmountains=1\n"
       "mountain_x_0=7\nmountain_ii_0=3\ncities=1\ncity_blend_0=255\n",
       "scr_load_map",
       [](const CScriptFrame& f, const CValue& m) {
         // A count of 2.5 again makes three, and the count of -1 on the next line makes none.
         EXPECT_EQ(Count(f, "obj_map_lake"), 3);
         EXPECT_EQ(Count(f, "obj_map_forest"), 0);
         const CValue mountain = First(f, "obj_map_mountain");
         // The file gives no blend for this mountain, so it takes the fallback 1.
         EXPECT_EQ(T(f, Get(f, mountain, "image_blend")), "1");
         EXPECT_EQ(T(f, Get(f, mountain, "image_index")), "3");
         EXPECT_EQ(T(f, Get(f, mountain, "x")), "7");
         // A city keeps the blend it is made with (white), whatever the file says.
         EXPECT_EQ(T(f, Get(f, First(f, "obj_map_city"), "image_blend")), "16777215");
         const CValue lake = f.Call(lm_instance_find, {Game_ObjectIndex(f, "obj_map_lake"), CValue(1)});
         EXPECT_EQ(T(f, Get(f, lake, "x")) + "," + T(f, Get(f, lake, "image_yscale")), "40,2");
         // The counts on the map read 0 after the load, cities included, although one city
         // instance was made.
         EXPECT_EQ(T(f, Get(f, m, "forests")) + T(f, Get(f, m, "cities")) + T(f, Get(f, m, "rivers")), "000");
       }},
      {"legend collapsed, special slots, pen picture, grid",
       "[map]\nroads=0\nmountain_road=0\nic_legend_icons=2\nic_legend_icon_active_1=1\nspecial_dests=2\n"
       "special_dest_0=4\n",
       "scr_load_map",
       [](const CScriptFrame& f, const CValue& m) {
         // The file has no expanded flag, so the legend is collapsed and takes its y from the
         // collapsed position, 200.
         EXPECT_EQ(T(f, Get(f, m, "ic_legend_expanded")), "0");
         EXPECT_EQ(T(f, Get(f, m, "ic_legend_y")), "200");
         // Two slots are asked for and one is given in the file; the other becomes 0. The special
         // slots below fill up in the same way.
         EXPECT_EQ(T(f, Get(f, m, "ic_legend_icon_active")), "[0, 1]");
         EXPECT_EQ(T(f, Get(f, m, "special_dest")), "[4, 0]");
         EXPECT_EQ(Get(f, m, "pen_marker_sprite").Real(), -1);
         EXPECT_EQ(T(f, Get(f, m, "grid_w")), "36");
         EXPECT_TRUE(Get(f, m, "map_done").Bool());
         EXPECT_TRUE(Called("scr_map_setup()"));
         EXPECT_TRUE(Called("scr_map_dests_update_icon_string()"));
         EXPECT_TRUE(Called("scr_map_save_pen_marker_sprite()"));
       }},
      {"legend expanded", "[map]\nroads=0\nmountain_road=0\nic_legend_expanded=1\n", "scr_load_map",
       [](const CScriptFrame& f, const CValue& m) { EXPECT_EQ(T(f, Get(f, m, "ic_legend_y")), "100"); }},
      {"the reduced form",
       "[map]\ndestinations=2\ndest_id_0=5\ndest_id_1=city_north\ndest_hidden_0=1\nroads=0\nmountain_road=0\n",
       "scr_load_map_iterative",
       [](const CScriptFrame& f, const CValue& m) {
         // Kinds are numbers there (a name reads 0), the hidden flags and the grid width stay.
         EXPECT_EQ(T(f, Get(f, m, "dest_id")), "[5, 0]");
         // Still the nines from FreshMap, as are the 30 and the -5 on the next lines.
         EXPECT_EQ(T(f, Get(f, m, "dest_hidden")), "[9, 9]");
         EXPECT_EQ(T(f, Get(f, m, "grid_w")), "30");
         EXPECT_EQ(T(f, Get(f, m, "ic_legend_y")), "-5");
         EXPECT_TRUE(Get(f, m, "map_done").Bool());
       }},
  };
  return cases;
}

// Kinds of the stand-in destination table: names to indices, and each kind's options.
CValue DestId(const CScriptFrame& f) {
  // Unknown names answer -1, which is what sends "nowhere_kind" to the loader's fallback kind.
  const std::string name = T(f, f.Arg(0));
  if (name == "side_stop_gas") return CValue(7);
  if (name == "city_north") return CValue(1);
  if (name == "big_place") return CValue(2);
  return CValue(-1);
}

void MapAnswers(LoaderWorld& world) {
  world.answers["scr_dest_get_id"] = DestId;
  // The 0.7 makes cutting differ from rounding: a length of 100 gives 10.7, and the case expects
  // 10 where rounding would give 11.
  world.answers["scr_map_dist_calc_km"] = [](const CScriptFrame& f) { return CValue(f.Arg(0).Real() / 10 + 0.7); };
  world.answers["scr_map_get_road_type_id"] = [](const CScriptFrame& f) {
    return CValue(T(f, f.Arg(0)) == "motorway" ? 2 : 0);
  };
  // As the real one: one more sub path on the road of the map (self).
  world.answers["scr_map_road_add_sub_path"] = [](const CScriptFrame& f) {
    CValue counts = LoaderWorld_Get(f, f.SelfValue(), "road_sub_paths");
    const int road = f.Arg(0).Int();
    // A road past the end of the array, or one whose slot is undefined, counts as 0, so its first
    // sub path makes it 1.
    const CValue now = road < counts.Length() ? CValue(counts[road]) : CValue();
    counts[road] = CValue((now.IsUndefined() ? 0 : now.Real()) + 1);
    LoaderWorld_Set(f, f.SelfValue(), "road_sub_paths", counts);
    return CValue();
  };
}

TEST(LoaderMap, CasesOverOneRun) {
  LoaderWorld world;
  MapAnswers(world);
  std::vector<std::string> ran;
  world.step = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    // Must be set before the first load: the 200 unit road in the table is expected to come out
    // 100 long.
    f.Call(lm_variable_global_set, {CValue("ROAD_LENGTH_MULTIPLIER"), CValue(0.5)});
    const CValue dests = LoaderWorld_Make(f, "obj_ldr_dests");
    // Indexed by kind: kind 1 has 4 options, kind 2 has 5, kind 3 has 2 and kind 7 has 1. The dot
    // sprites expected in the first case follow from these.
    LoaderWorld_Set(
        f, dests, "dest_options",
        LoaderWorld_Array(f, {CValue(0), CValue(4), CValue(5), CValue(2), CValue(0), CValue(0), CValue(0), CValue(1)}));
    for (const Case& c : Cases()) {
      SCOPED_TRACE(c.name);
      FreshMap(f);
      // Cleared after FreshMap and before the load, so the log a check searches holds the calls of
      // its own case.
      LoaderWorld_ClearCalls();
      LoaderWorld_Open(f, c.ini);
      LoaderWorld_Call(f, c.loader);
      LoaderWorld_Close(f);
      c.check(f, MapOf(f));
      ran.push_back(c.name);
    }
    // With no INI open the first read is the engine's error, and nothing is done.
    FreshMap(f);
    // Stays "(none)" when nothing is thrown, and then the search for the engine's message below
    // fails and prints it.
    std::string error = "(none)";
    Try([&] { LoaderWorld_Call(f, "scr_load_map"); },
        [&](const CValue& e) { error = T(f, e.Obj() != nullptr ? CValue(Var(e, var_message)) : e); });
    EXPECT_NE(error.find("Trying to read from undefined INI file"), std::string::npos) << error;
  };
  ASSERT_EQ(LoaderWorld_Run(world), "");
  EXPECT_EQ(ran.size(), Cases().size()) << world.console;
  // Both messages come from the case whose road has goal 5 and whose mountain road is 3; the
  // console keeps the text of the whole run, so it can be searched after the end.
  EXPECT_NE(world.console.find("road 0 joins no loaded place"), std::string::npos);
  EXPECT_NE(world.console.find("the mountain road 3 is not a loaded road"), std::string::npos);
}

// ---- the world loader ---------------------------------------------------------------

struct WorldCase {
  // No loader name as in Case, since all rows go through scr_load_world.
  const char* name;
  std::string ini;
  Check check;
};

// Keep the order: the last row checks values that the row before it loaded.
const std::vector<WorldCase>& WorldCases() {
  static const std::vector<WorldCase> cases = {
      {"an empty save", "",
       [](const CScriptFrame& f, const CValue& s) {
         EXPECT_EQ(T(f, Get(f, s, "weather")), "clear");
         EXPECT_EQ(T(f, f.Call(lm_variable_global_get, {CValue("DEST_ID")})), "0");
         EXPECT_EQ(T(f, Get(f, s, "bg_strips")) + T(f, Get(f, s, "tmp_objects")) + T(f, Get(f, s, "tmp_bg_objects")),
                   "000");
         EXPECT_EQ(T(f, Get(f, s, "pause_traffic")) + T(f, Get(f, s, "create_race_controller")) +
                       T(f, Get(f, s, "create_festival_controller")),
                   "000");
       }},
      {"places, strips and props",
       "[world]\ndest_id=12\nmap_dest_id=4\nmap_last_dest_id=3\nweather=rain\n"
       "[bg_strips]\ncount=2\nbg_strip_0=hills\nbg_strip_set_x_0=80\nbg_strip_1=nowhere\n"
       "[tmp_objects]\namount=1\ntmp_object_sprite_name_0=spr_ldr_rock\ntmp_object_y_0=4\ntmp_object_front_0=1\n"
       "tmp_object_layer_0=9\n"
       "[tmp_bg_objects]\namount=2\ntmp_object_sprite_name_0=spr_ldr_sign\ntmp_object_x_0=12\ntmp_object_layer_0=3\n"
       "tmp_object_front_0=1\ntmp_object_sprite_name_1=spr_gone\n"
       "[traffic]\ntraffic_paused=1\n[special]\nrace_exists=1\nrace_ready=0\nrace_complete=1\n",
       [](const CScriptFrame& f, const CValue& s) {
         // The three ids are joined without a gap: 12, 4 and 3 read as "1243".
         EXPECT_EQ(T(f, f.Call(lm_variable_global_get, {CValue("DEST_ID")})) +
                       T(f, f.Call(lm_variable_global_get, {CValue("MAP_DEST_ID")})) +
                       T(f, f.Call(lm_variable_global_get, {CValue("MAP_LAST_DEST_ID")})),
                   "1243");
         EXPECT_EQ(T(f, Get(f, s, "weather")), "rain");
         EXPECT_EQ(T(f, Get(f, s, "bg_strip_id")), "[5, -1]");
         EXPECT_EQ(T(f, Get(f, s, "bg_strip_set_x")), "[80, -1]");
         EXPECT_EQ(T(f, Get(f, s, "tmp_object_sprite")[0]), T(f, f.Call(lm_asset_get_index, {CValue("spr_ldr_rock")})));
         // The file gives no x for this prop, so it takes 240, as the second background prop does
         // below.
         EXPECT_EQ(T(f, Get(f, s, "tmp_object_x")[0]) + "," + T(f, Get(f, s, "tmp_object_y")[0]) + "," +
                       T(f, Get(f, s, "tmp_object_front")[0]),
                   "240,4,1");
         // The background props read their own section only: layer 3, and no front flag.
         EXPECT_EQ(T(f, Get(f, s, "tmp_bg_object_layer")), "[3, 0]");
         EXPECT_EQ(T(f, Get(f, s, "tmp_bg_object_x")), "[12, 240]");
         // No sprite has the name spr_gone, so the slot holds -1 while the prop itself still
         // counts.
         EXPECT_EQ(T(f, Get(f, s, "tmp_bg_object_sprite")[1]), "-1");
         // No comma in the text means a single entry: the two background props did not lengthen
         // the front list.
         EXPECT_EQ(T(f, Get(f, s, "tmp_object_sprite")).find(","), std::string::npos);
         EXPECT_EQ(T(f, Get(f, s, "pause_traffic")), "1");
         // Exists, ready and complete in that order, as the [special] section gives them: 1, 0, 1.
         EXPECT_EQ(T(f, Get(f, s, "create_race_controller")) + T(f, Get(f, s, "race_controller_ready")) +
                       T(f, Get(f, s, "race_controller_complete")),
                   "101");
       }},
      {"counts of 0 keep earlier entries", "[bg_strips]\ncount=0\n[tmp_objects]\namount=0\n",
       [](const CScriptFrame& f, const CValue& s) {
         // The count itself becomes 0, but the arrays still hold what the previous row loaded, so
         // a reader must go by the count and not by the array's length.
         EXPECT_EQ(T(f, Get(f, s, "bg_strips")), "0");
         EXPECT_EQ(T(f, Get(f, s, "bg_strip_id")), "[5, -1]");
         EXPECT_EQ(T(f, Get(f, s, "tmp_object_x")), "[240]");
       }},
  };
  return cases;
}

TEST(LoaderWorld, CasesOverOneRun) {
  LoaderWorld world;
  // Turns strip names into ids for the table above, with -1 for a name it does not know.
  world.answers["scr_bg_get_id"] = [](const CScriptFrame& f) { return CValue(T(f, f.Arg(0)) == "hills" ? 5 : -1); };
  int ran = 0;
  world.step = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    // The loader leaves its state on the instance that calls it: here the probe.
    for (const WorldCase& c : WorldCases()) {
      SCOPED_TRACE(c.name);
      LoaderWorld_Open(f, c.ini);
      LoaderWorld_Call(f, "scr_load_world");
      LoaderWorld_Close(f);
      // The probe is self for both the load and the check, and it is not reset between rows.
      c.check(f, f.SelfValue());
      ++ran;
    }
  };
  ASSERT_EQ(LoaderWorld_Run(world), "");
  // Catches a step that never ran or stopped early, which would otherwise pass with no checks
  // made.
  EXPECT_EQ(ran, int(WorldCases().size())) << world.console;
}

}  // namespace loader_map_test
