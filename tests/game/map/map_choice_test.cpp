// The map screen's scripts around the choice of a road: destination icon
// strings, reachable destinations and the road selection, road effects per
// road type, roads in view and the road-type highlight, the road info text.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"
#include "tests/game/map/map_world.h"

namespace map_choice_test {

using map_kit::Int;
using map_kit::Num;

std::string T(const CValue& v) { return MapWorld_Text(v); }
CValue Map(const CScriptFrame& f) { return map_kit::Obj(f, "obj_map"); }
// Runs the script from inside a with block on obj_map, where a plain f.Call runs it from the frame
// f. The result is declared outside the block so that it outlives it, and it stays a default
// CValue if the block never runs.
CValue AsMap(const CScriptFrame& f, ScriptFunction script, CArgs args = {}) {
  CValue out;
  QXL_WITH(with, f, Map(f)) { out = with.Call(script, args); }
  return out;
}

// ---- icon strings -----------------------------------------------------------------------

struct Option {
  // An option's position in kOptions is its id: OptionId and OptionTypeId return that index, and
  // FillOptions writes the other fields at the same index. Inserting or reordering rows therefore
  // shifts the ids, including the two written out in OptionTypeId.
  const char* name;
  const char* type;
  // Empty unless the type is "shop"; it is what tells rows of the same type apart, such as
  // "thrift" and "mechanic".
  const char* shop;
  double icon;
};
// Option 0 is what a type no option has falls back to; "odd" carries a
// small culture icon, which the icon table has no row for.
const Option kOptions[] = {
    {"none_opt", "none", "", 4058},          {"gas_station", "gas", "", 4046},
    {"gas_shop_forest", "shop", "general", 4065}, {"explore_city", "explore", "", 4040},
    {"shop_thrift_forest", "shop", "thrift", 4064}, {"car_part_shop", "shop", "mechanic", 4061},
    {"my_home", "shop", "home", 4065},        {"goal_x", "goal", "", 4048},
    {"talk", "dialogue", "", 4043},           {"race_x", "race", "", 4048},
    {"hospital_x", "hospital", "", 4048},     {"odd", "culture_spot", "", 4037},
};
// The row number is the destination kind, the last argument of MapWorld_AddDest in the icon test.
// Entries are option names, not ids, so each has to match a name in kOptions.
const std::vector<std::vector<const char*>> kKinds = {
    {"gas_station", "gas_shop_forest", "explore_city"},
    {"shop_thrift_forest", "car_part_shop", "my_home", "goal_x", "talk", "race_x", "hospital_x", "none_opt"},
    {"goal_x", "talk"},
    {"odd"},
};

// Stands in for the lookup of an option by name. An unknown name gives -1, unlike the type lookup
// below, which falls back to 0.
CValue OptionId(const CScriptFrame& f) {
  int32_t id = -1;
  for (int32_t o = 0; o < int32_t(std::size(kOptions)); ++o) {
    if (map_kit::IsText(f.Arg(0), kOptions[o].name)) id = o;
  }
  return CValue(id);
}
// The loop has no break, so the last row of a type wins: "shop" gives 6 (my_home), whose icon 4065
// is also that of gas_shop_forest. A new "shop" row further down with another icon would change
// the expected legend numbers.
CValue OptionTypeId(const CScriptFrame& f) {
  std::string type = T(f.Arg(0));
  // These two names are not in the type column, so the loop would leave them at 0. They point at
  // the rows shop_thrift_forest (icon 4064) and car_part_shop (icon 4061).
  if (type == "thrift_shop") return CValue(4);
  if (type == "part_shop") return CValue(5);
  int32_t id = 0;
  for (int32_t o = 0; o < int32_t(std::size(kOptions)); ++o) {
    if (type == kOptions[o].type) id = o;
  }
  return CValue(id);
}

// Copies both tables into the destination list's variables. It has to run before any icon script
// is called, because the expected strings come from these values.
void FillOptions(const CScriptFrame& f) {
  const CValue list = MapWorld_DestinationList();
  for (int32_t o = 0; o < int32_t(std::size(kOptions)); ++o) {
    f.Of(list, mv_option_type)[o] = CValue(kOptions[o].type);
    f.Of(list, mv_option_shop_type)[o] = CValue(kOptions[o].shop);
    f.Of(list, mv_option_ss_icon)[o] = CValue(kOptions[o].icon);
  }
  for (int32_t k = 0; k < int32_t(kKinds.size()); ++k) {
    // The count is stored beside the names because the rows differ in length: kind 0 has 3
    // options, kind 1 has 8.
    f.Of(list, mv_dest_options)[k] = CValue(int32_t(kKinds[k].size()));
    for (int32_t i = 0; i < int32_t(kKinds[k].size()); ++i) f.Of(list, mv_dest_option)[k][i] = CValue(kKinds[k][i]);
  }
}

// Builds the expected text of one small icon: the sprite at frame 1 inside a clickable region,
// with a space before the closing tag. The tooltip uses frame 0 and no region, so its text is
// spelled out in the test.
std::string Icon(const char* sprite, const char* region) {
  return std::string("[region,") + region + "][" + sprite + ",1] [/region]";
}

TEST(MapChoice, IconStringsByDestination) {
  MapWorld w;
  w.icons = MapWorld_GameIcons();
  w.answers["scr_destination_option_get_id"] = &OptionId;
  w.answers["scr_destination_option_type_get_id"] = &OptionTypeId;
  std::vector<std::string> stored;
  std::map<std::string, std::string> got;
  // The callback only collects text into the locals captured by reference; the expectations follow
  // once MapWorld_Run has returned.
  w.create = [&](const CScriptFrame& f) {
    FillOptions(f);
    const CValue m = Map(f);
    // 0 the current one, 1 far, 2 reachable, 3 hovered, 4 nothing to show, 5 reachable.
    const double kinds[] = {0, 0, 0, 1, 2, 3};
    for (int32_t d = 0; d < 6; ++d) MapWorld_AddDest(f, d, 10.0 * d, 0, kinds[d]);
    // Destinations 0, 1 and 2 share kind 0, so their different strings can only come from being
    // current, far or reachable, not from their options.
    f.Of(m, mv_dest_available)[2] = CValue(true);
    f.Of(m, mv_dest_available)[5] = CValue(true);
    f.Of(m, mv_dest_hovered) = CValue(3);
    f.Call(qxl_Script_scr_map_dests_update_icon_string);
    for (int32_t d = 0; d < 6; ++d) stored.push_back(T(f.Of(m, mv_dest_icon_string)[d]));
    got["tooltip"] = T(AsMap(f, qxl_Script_scr_map_dest_get_icon_string, {CValue(1)}));
    // The call above also leaves its icon count and icon list on the map. They have to be read
    // here, before the next call overwrites them: kind 0 gives 5 icons from 3 options.
    got["tags"] = T(f.Of(m, mv_legend_icons).Get()) + " " + T(f.Of(m, mv_legend_icon).Get());
    // Kind 2 holds only a goal and a dialogue, which show no icon. The legend count must fall from
    // 5 to 0, so leftovers of the previous call would be noticed.
    got["empty"] = T(AsMap(f, qxl_Script_scr_map_dest_get_icon_string, {CValue(4), CValue(true), CValue(true)}));
    got["empty"] += "|" + T(f.Of(m, mv_legend_icons).Get());
    got["small_of_unknown"] = T(f.Call(qxl_Script_scr_sss_icon_get_small, {CValue(1234)}));
  };
  // An ASSERT, because a run that failed early could leave stored short, and the indexing below
  // would then read past its end.
  ASSERT_EQ(MapWorld_Run(w), "");
  const std::string gas = Icon("spr_icon_gas_small", "gas");
  const std::string all = gas + Icon("spr_icon_shop_small", "shop") + gas + Icon("spr_icon_explore_small", "explore") +
                          Icon("spr_icon_thrift_shop_small", "thrift_shop");
  EXPECT_EQ(stored[0], "");         // the current destination shows none
  EXPECT_EQ(stored[1], gas + gas);  // far: only the legend's switched-on kind
  EXPECT_EQ(stored[2], all);        // reachable: all of them
  EXPECT_EQ(stored[3], Icon("spr_icon_thrift_shop_small", "thrift_shop") +
                           Icon("spr_icon_part_shop_small", "part_shop") + Icon("spr_icon_home_small", "home"));
  EXPECT_EQ(stored[4], "");
  EXPECT_EQ(stored[5], Icon("spr_icon_misc_small", "culture_spot"));  // no row for its icon: the default
  // The tooltip's string: full-size sprites at frame 0, no regions.
  EXPECT_EQ(got["tooltip"],
            "[spr_icon_gas,0] [spr_icon_shop,0] [spr_icon_gas,0] [spr_icon_explore,0] [spr_icon_thrift_shop,0] ");
  EXPECT_EQ(got["tags"], "5 [4046,4065,4046,4040,4064]");
  EXPECT_EQ(got["empty"], "|0");
  EXPECT_EQ(got["small_of_unknown"], "4057");
  EXPECT_EQ(MapWorld_Lines(w, "scr_map_dests_update_icon_string called"), 1u);
}

// ---- reachable destinations and the road selection ---------------------------------------------

TEST(MapChoiceScenario, SelectionInBothDirections) {
  MapWorld w;
  w.roadController = true;
  std::map<std::string, std::string> got;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = Map(f);
    // The kinds 5, 7 and 9 differ from the indices 0, 1 and 2, so the state text below shows
    // whether a variable received the destination's index or its kind.
    MapWorld_AddDest(f, 0, 0, 0, 5);
    MapWorld_AddDest(f, 1, 300, 400, 7);
    MapWorld_AddDest(f, 2, 10, 0, 9);
    const CValue ab = MapWorld_AddRoad(f, 0, 0, 1, {0, 0, 300, 400});
    MapWorld_AddRoad(f, 1, 2, 0, {10, 0, 0, 0});
    // Road 1 joins C to A, so switching it off has to remove C from A's reachable set and A from
    // C's.
    f.Of(m, mv_road_exists)[1] = CValue(false);
    // One digit per destination in the order A, B, C: "010" means that only B can be reached.
    auto available = [&] {
      return T(f.Of(m, mv_dest_available)[0]) + T(f.Of(m, mv_dest_available)[1]) + T(f.Of(m, mv_dest_available)[2]);
    };
    // Values other than the expected ones, so that "road_info -1" afterwards proves the script
    // wrote both.
    f.Of(m, mv_rl_mode) = CValue("elsewhere");
    f.Of(m, mv_rl_dest) = CValue(2);
    f.Call(qxl_Script_scr_map_set_connected_dests);
    got["at_a"] = available() + " " + T(f.Of(m, mv_rl_mode).Get()) + " " + T(f.Of(m, mv_rl_dest).Get());
    f.Of(m, mv_dest_current) = CValue(1);
    f.Call(qxl_Script_scr_map_set_connected_dests);
    got["at_b"] = available();
    f.Of(m, mv_dest_current) = CValue(2);
    f.Call(qxl_Script_scr_map_set_connected_dests);
    got["at_c"] = available();
    const CValue road = map_kit::Obj(f, "obj_road_controller");
    // Puts everything a selection writes on one line. In "1 7 0 7 Place 1/Place 1 500 110 0" the
    // goal is index 1 of kind 7 by road 0, the distance is 500, the three digits are path
    // selected, destination locked and legend button clicked, and the last number is the pen
    // marker's frame counter.
    auto state = [&] {
      return T(Global(mv_MAP_DEST_ID).Get()) + " " + T(Global(mv_DEST_ID).Get()) + " " +
             T(f.Of(road, mv_road_id).Get()) + " " + T(f.Of(road, mv_dest_id).Get()) + " " +
             T(f.Of(m, mv_tr_button_dest).Get()) + "/" + T(f.Of(m, mv_next_dest_string).Get()) + " " +
             T(f.Of(m, mv_next_dest_dist).Get()) + " " + T(f.Of(m, mv_path_selected).Get() == ab) +
             T(f.Of(m, mv_dest_locked).Get()) + T(f.Of(f.Of(m, mv_legend_button).Get(), mv_clicked).Get()) + " " +
             T(f.Of(m, mv_pen_marker_ii).Get());
    };
    // Forward from A: the goal B.
    f.Of(m, mv_dest_current) = CValue(0);
    // The button starts clicked and the marker counter at 3, so the zeros expected in the state
    // have to come from the selection itself.
    f.Of(f.Of(m, mv_legend_button).Get(), mv_clicked) = CValue(true);
    f.Of(m, mv_pen_marker_ii) = CValue(3);
    AsMap(f, qxl_Script_scr_map_select_road, {ab});
    got["forward"] = state();
    // Reverse from B: the road's start A is the goal.
    f.Of(m, mv_dest_current) = CValue(1);
    // The same path is passed again; only the current destination and this flag differ. The goal
    // therefore turns from B (1, kind 7) to A (0, kind 5), while the road id stays 0.
    f.Of(m, mv_reverse_mode) = CValue(true);
    AsMap(f, qxl_Script_scr_map_select_road, {ab});
    got["reverse"] = state();
    const double angle = Num(f.Of(m, mv_pen_marker_angle).Get(), -1);
    // Only the range and wholeness of the angle are checked, not its value. A value that is not a
    // number reads as -1 above and fails the range.
    got["angle"] = T(CValue(angle >= 0 && angle <= 360 && angle == double(int64_t(angle))));
    // Only -1 resets the road-info legend.
    f.Of(m, mv_rl_mode) = CValue("elsewhere");
    f.Of(m, mv_rl_dest) = CValue(7);
    f.Call(qxl_Script_scr_map_rl_set_dest, {CValue(3)});
    got["rl_3"] = T(f.Of(m, mv_rl_mode).Get()) + " " + T(f.Of(m, mv_rl_dest).Get());
    f.Call(qxl_Script_scr_map_rl_set_dest, {CValue(-1)});
    got["rl_-1"] = T(f.Of(m, mv_rl_mode).Get()) + " " + T(f.Of(m, mv_rl_dest).Get());
  };
  ASSERT_EQ(MapWorld_Run(w), "");
  EXPECT_EQ(got["at_a"], "010 road_info -1");  // B by A's outgoing road; C's road is gone
  EXPECT_EQ(got["at_b"], "100");               // A by B's incoming road
  EXPECT_EQ(got["at_c"], "000");               // C's only road is gone
  // Straight-line km (300, 400 gives 500), not the road's length.
  EXPECT_EQ(got["forward"], "1 7 0 7 Place 1/Place 1 500 110 0");
  EXPECT_EQ(got["reverse"], "0 5 0 5 Place 0/Place 0 500 110 0");
  EXPECT_EQ(got["angle"], "1");
  EXPECT_EQ(got["rl_3"], "elsewhere 7");
  EXPECT_EQ(got["rl_-1"], "road_info -1");
  // Each selection plays one of the tagged pen sounds, never overlapping.
  const auto sounds = MapWorld_Calls(w, "scr_sfx_play");
  ASSERT_EQ(sounds.size(), 2u);
  for (const std::string& s : sounds) {
    EXPECT_TRUE(s == "scr_sfx_play(0, 0, 0)" || s == "scr_sfx_play(1, 0, 0)") << s;
  }
  EXPECT_EQ(MapWorld_Lines(w, "Adding assets from tag: sfx_pen_circle"), 2u);
}

// ---- road effects --------------------------------------------------------------------------------

TEST(MapChoice, RoadEffectsPerRoadType) {
  MapWorld w;
  std::set<std::string> on;
  // The position in this list is the upgrade's id, and the name answer puts "U" before it:
  // exhaustpipe is 4 and shows as "U4". Reordering the list changes the expected strings.
  const std::vector<std::string> upgrades = {"rally_wheels", "spoiler_2", "sport_tires", "spoiler_1", "exhaustpipe",
                                             "muffler"};
  w.answers["scr_upgrade_get_id"] = [&](const CScriptFrame& f) {
    for (size_t i = 0; i < upgrades.size(); ++i) {
      if (T(f.Arg(0)) == upgrades[i]) return CValue(int32_t(i));
    }
    return CValue(-1);
  };
  // The sign is tested first because an unknown upgrade has id -1, which must not be used as an
  // index.
  w.answers["scr_upgrade_got"] = [&](const CScriptFrame& f) {
    const int32_t i = Int(f.Arg(0));
    return CValue(i >= 0 && on.count(upgrades[i]) > 0);
  };
  w.answers["scr_upgrade_get_name"] = [&](const CScriptFrame& f) { return CValue(("U" + T(f.Arg(0))).c_str()); };
  w.answers["scr_skill_get_id"] = [](const CScriptFrame&) { return CValue(11); };
  // The id is compared as well as the switch, so the skill counts only if the script passes on the
  // 11 it got from the id lookup.
  w.answers["scr_skill_got"] = [&](const CScriptFrame& f) { return CValue(Int(f.Arg(0)) == 11 && on.count("skill")); };
  w.answers["scr_skill_get_name"] = [](const CScriptFrame& f) { return CValue(("S" + T(f.Arg(0))).c_str()); };
  w.answers["scr_hh_got_perk"] = [&](const CScriptFrame&) { return CValue(on.count("perk") > 0); };
  w.answers["scr_passive_skill_get_id"] = [](const CScriptFrame&) { return CValue(4); };
  w.answers["scr_passive_skill_get_name"] = [](const CScriptFrame& f) { return CValue(("P" + T(f.Arg(0))).c_str()); };
  std::vector<std::string> runs;
  std::string shown;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = Map(f);
    // Keeps the effect counts and the texts together, so that one string comparison covers both
    // for every slot.
    auto run = [&] {
      AsMap(f, qxl_Script_scr_map_set_road_bonuses);
      runs.push_back(T(f.Of(m, mv_bonuses).Get()) + " " + T(f.Of(m, mv_bonus_string).Get()));
    };
    // With nothing owned, each slot must still hold its heading and a count of 0.
    run();
    on = {"rally_wheels", "spoiler_2", "skill", "exhaustpipe", "perk"};
    run();
    run();  // the same again, not doubled
    for (const char* type : {"city", "rough", "gravel"}) {
      // Turns a road type into its slot in the arrays above: "city" gives 3 and "rough" gives 2,
      // while "gravel" has no slot and gives -1.
      f.Call(qxl_Script_scr_map_show_rt_bonus, {CValue(type)});
      shown += T(f.Of(m, mv_current_bonus_show).Get()) + " ";
    }
  };
  ASSERT_EQ(MapWorld_Run(w), "");
  const std::string head = "Active Road Effects:\n";
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], "[0,0,0,0] [" + head + "," + head + "," + head + "," + head + "]");
  // The counts are numbers of effects, not a balance: the last slot holds a single negative effect
  // and still counts 1.
  EXPECT_EQ(runs[1], "[0,1,3,1] [" + head + "," + head + "[c_bonus_pos] + U4\n[/color]," + head +
                         "[c_bonus_pos] + U0\n[/color][c_bonus_pos] + S11\n[/color][c_bonus_pos] + U1\n[/color]," +
                         head + "[c_bonus_neg] - P4\n[/color]]");
  EXPECT_EQ(runs[2], runs[1]);
  EXPECT_EQ(shown, "3 2 -1 ");
}

// ---- roads in view and the highlight ------------------------------------------------------------

TEST(MapChoice, RoadsInViewAndHighlight) {
  MapWorld w;
  std::map<std::string, std::string> got;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = Map(f);
    MapWorld_AddDest(f, 0, 0, 0, 0);
    // Boxes: above and left of the first view, across its corner, inside,
    // across its left edge; then, for the second view, right of what it
    // shows, just past its right edge, and at x 0.
    const std::vector<std::vector<double>> boxes = {{0, 0, 99, 49},    {560, 240, 700, 300}, {200, 100, 300, 150},
                                                    {90, 40, 120, 60}, {450, 60, 480, 90},   {501, 60, 520, 90},
                                                    {0, 60, 10, 90}};
    const char* types[] = {"rough", "city", "rough", "country", "rough", "motorway", "city"};
    for (int32_t r = 0; r < 7; ++r) {
      MapWorld_AddRoad(f, r, 0, 0, {boxes[r][0], boxes[r][1], boxes[r][2], boxes[r][3]}, types[r]);
      // Road 1 is a city road, so a later highlight of "rough" must leave its flag alone and only
      // add to the flags already set.
      f.Of(m, mv_road_highlight)[r] = CValue(r == 1);  // set earlier in the frame
    }
    // The view's left and top edges are the negated grid position: -100, -50 puts its corner at
    // 100, 50, and a size of 470 by 200 takes it to 570, 250.
    auto draw = [&](double gx, double gy) {
      f.Of(m, mv_grid_pos_x) = CValue(gx);
      f.Of(m, mv_grid_pos_y) = CValue(gy);
      f.Call(qxl_Script_scr_map_set_paths_to_draw);
      return T(f.Of(m, mv_road_draw).Get());
    };
    got["-100,-50"] = draw(-100, -50);
    // The second call has to rewrite the flags both ways: road 0 comes into view and road 5, which
    // starts at x 501, drops out. Road 4, at 450 to 480, stays in because the tested area reaches
    // to 500.
    got["30,0"] = draw(30, 0);
    AsMap(f, qxl_Script_scr_map_highlight_all_roads_of_type, {CValue("rough")});
    got["rough"] = T(f.Of(m, mv_road_highlight).Get()) + " " + T(f.Of(m, mv_current_bonus_show).Get());
    // No road has this type, so the highlights stay as "rough" left them, but the shown bonus
    // still changes from 2 to -1.
    AsMap(f, qxl_Script_scr_map_highlight_all_roads_of_type, {CValue("dirt")});
    got["dirt"] = T(f.Of(m, mv_road_highlight).Get()) + " " + T(f.Of(m, mv_current_bonus_show).Get());
  };
  ASSERT_EQ(MapWorld_Run(w), "");
  // The view 100,50..570,250.
  EXPECT_EQ(got["-100,-50"], "[0,1,1,1,1,1,0]");
  // 0,0..500,200: wider on the right than the 440 shown.
  EXPECT_EQ(got["30,0"], "[1,0,1,1,1,0,1]");
  EXPECT_EQ(got["rough"], "[1,1,1,0,1,0,0] 2");
  EXPECT_EQ(got["dirt"], "[1,1,1,0,1,0,0] -1");
}

// ---- the road info text ---------------------------------------------------------------------------

TEST(MapChoice, RoadInfoIsTheUnmodifiedCosts) {
  MapWorld w;
  w.answers["scr_road_calc_gas_cost"] = [](const CScriptFrame&) { return CValue(12); };
  w.answers["scr_road_get_time_string"] = [](const CScriptFrame&) { return CValue("2:05"); };
  std::string info;
  // No road is added to this world; the number 3 only has to reach the two answered scripts, whose
  // fixed results make up the text.
  w.create = [&](const CScriptFrame& f) { info = T(f.Call(qxl_Script_scr_map_road_get_info_string, {CValue(3)})); };
  ASSERT_EQ(MapWorld_Run(w), "");
  EXPECT_EQ(info, "[spr_text_gas,0] : 12\n[spr_text_time] : 2:05");
  // Comparing the whole list checks that there was exactly one call, and that its second argument
  // was 0.
  EXPECT_EQ(MapWorld_Calls(w, "scr_road_calc_gas_cost"), (std::vector<std::string>{"scr_road_calc_gas_cost(3, 0)"}));
  EXPECT_EQ(MapWorld_Calls(w, "scr_road_get_time_string"),
            (std::vector<std::string>{"scr_road_get_time_string(3, 0)"}));
}

}  // namespace map_choice_test
