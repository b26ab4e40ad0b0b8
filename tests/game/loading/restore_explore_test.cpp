// The exploration and junkyard records through the building dispatch: the
// grid, its specials and their objects, the shared decoration props written
// and loaded once per exploration, and the junkyard's cars over the new
// junkyard's own count.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/loading/RestoreScripts.h"
#include "tests/game/loading/restore_world.h"

namespace restore_explore_test {

// Handles to engine built-ins, looked up by their script name and passed to f.Call, so the test
// reaches sprites and instances the way a game script does.
QXL_FUNCTION_NAMED(re_ini_write_real, "ini_write_real");
QXL_FUNCTION_NAMED(re_sprite_get_name, "sprite_get_name");
QXL_FUNCTION_NAMED(re_instance_number, "instance_number");
QXL_FUNCTION_NAMED(re_instance_find, "instance_find");
QXL_FUNCTION_NAMED(re_asset_get_index, "asset_get_index");

CValue A(const CScriptFrame& f, std::initializer_list<CValue> v) { return Rw_Array(f, v); }
void Fields(const CScriptFrame& f, const CValue& o, std::initializer_list<std::pair<const char*, CValue>> fields) {
  for (const auto& [name, value] : fields) Rw_Set(f, o, name, value);
}
// An undefined or -1 sprite comes back as "-1" before the built-in is asked for a name. Real
// sprites are compared by name, so the expected strings do not depend on asset index numbers.
std::string SpriteName(const CScriptFrame& f, const CValue& v) {
  if (v.IsUndefined() || Rw_Text(f, v) == "-1") return "-1";
  return Rw_Text(f, f.Call(re_sprite_get_name, {v}));
}
CValue Sprite(const CScriptFrame& f, const char* name) { return f.Call(re_asset_get_index, {CValue(name)}); }
// A 2 by 2 grid of one value per cell.
CValue Grid(const CScriptFrame& f, const CValue& a, const CValue& b, const CValue& c, const CValue& d) {
  // The first index is the row of the outer array, so the arguments land at [0][0], [0][1], [1][0]
  // and [1][1]. The cells lambda in the test reads them back in that same order.
  return A(f, {A(f, {a, b}), A(f, {c, d})});
}

// Plain strings filled inside the script body and compared after the run, because the objects they
// describe belong to the test world. The member text holds the saved ini text and is also the
// input of the load.
struct Seen {
  std::string text, grid, specials, props, types, yard;
};

TEST(RestoreExplore, GridsPropsAndCarsComeBack) {
  RestoreWorld w;
  Seen seen;
  // This answer steers the building dispatch: "junk" takes the junkyard branch, and every other
  // kind, here explore_city and explore_forest, takes the exploration branch.
  w.answers["scr_destination_option_get_type"] = [](const CScriptFrame& f) {
    const std::string kind = Rw_Text(f, f.Arg(0));
    return CValue(kind == "junk" ? "junk_yard" : "explore");
  };
  // The new exploration is 2 by 2 whatever was saved, and layout_set starts false. The closing 1
  // in the expected grid string therefore has to come from the load.
  w.answers["scr_create_explore"] = [](const CScriptFrame& f) {
    const CValue e = Rw_Make(f, "obj_rs_explore");
    Fields(f, e, {{"x_squares", CValue(2)}, {"y_squares", CValue(2)}, {"layout_set", CValue(false)}});
    return e;
  };
  w.answers["scr_explore_place_get_sprite"] = [](const CScriptFrame& f) { return Sprite(f, "spr_rs_door"); };
  // A fresh junkyard lays out three cars, all available, frame 9.
  w.answers["scr_junkyard_create"] = [](const CScriptFrame& f) {
    // Three cars stand against the two that get saved, so car 2 has no keys to read. The frame of
    // 9 would show up in the result if the load skipped a car, and car_x has distinct values
    // because it must survive the load.
    const CValue y = Rw_Make(f, "obj_rs_junkyard");
    Fields(f, y,
           {{"cars", CValue(3)},
            {"car_available", A(f, {CValue(1), CValue(1), CValue(1)})},
            {"car_ii", A(f, {CValue(9), CValue(9), CValue(9)})},
            {"car_x", A(f, {CValue(5), CValue(6), CValue(7)})}});
    return y;
  };
  w.body = [&](const CScriptFrame& f) {
    // The dest_id of 1 written below picks "forest" here. Option 0 is explore_city, so a load that
    // took the environment from the option kind would ask for the wrong one.
    Fields(f, Rw_Make(f, "obj_rs_dest_list"), {{"dest_type", A(f, {"city", "forest"})}});
    // The position in this list is the id used by grid_special_id: plain 0, door 1, dog 2, muggers
    // 3.
    Fields(f, Rw_Make(f, "obj_rs_explore_list"), {{"ep", A(f, {"plain", "door", "dog", "muggers"})}});
    // Option 0: a door at (0, 1) with its object, a done dog at (1, 0) without one, muggers at (1, 1).
    const CValue door = Rw_Make(f, "obj_explore_prop", 3, 4);
    // Creation order matters for the props: door, muggers, rock and lost are instances 0 to 3 when
    // they are saved. That is why the rock's sprite is expected under exp_prop_sprite_2 and the
    // missing sprite is reported for prop 3.
    const CValue muggers = Rw_Make(f, "obj_explore_prop", 7, 8);
    Fields(f, door, {{"zrot", CValue(90)}, {"just_a_prop", CValue(false)}});
    Fields(f, muggers, {{"zrot", CValue(180)}, {"just_a_prop", CValue(false)}});
    const CValue rock = Rw_Make(f, "obj_explore_prop", 20, 30);
    Fields(
        f, rock,
        {{"zrot", CValue(45)}, {"ii", CValue(1)}, {"just_a_prop", CValue(true)}, {"sprite", Sprite(f, "spr_rs_rock")}});
    // A decoration without a sprite. It still takes an index and is written, and after the load it
    // shows spr_16_square_bottom_left in place of the -1.
    const CValue lost = Rw_Make(f, "obj_explore_prop", 40, 50);
    Fields(f, lost, {{"zrot", CValue(0)}, {"ii", CValue(0)}, {"just_a_prop", CValue(true)}, {"sprite", CValue(-1)}});
    const CValue e0 = Rw_Make(f, "obj_rs_explore");
    const CValue no = CValue(false), yes = CValue(true);
    // Most cells hold different numbers so that a swapped row and column would be noticed. The
    // door has a real twin at (1, 1). The dog's twin of (5, 5) lies outside the grid and must not
    // be written, so the dog comes back with its own cell (1, 0) as twin, and the muggers likewise
    // with (1, 1).
    Fields(f, e0,
           {{"x_squares", CValue(2)},
            {"y_squares", CValue(2)},
            {"grid_empty", Grid(f, CValue(1), no, no, no)},
            {"grid_cave", Grid(f, CValue(2), CValue(3), CValue(4), CValue(5))},
            {"grid_cave_dir", Grid(f, CValue(90), no, no, CValue(270))},
            {"grid_height", Grid(f, CValue(6), CValue(7), CValue(8), CValue(9))},
            {"grid_height_dir", Grid(f, no, CValue(180), no, no)},
            {"grid_special", Grid(f, no, yes, yes, yes)},
            {"grid_special_done", Grid(f, no, no, yes, no)},
            {"grid_special_dir", Grid(f, no, CValue(90), CValue(180), CValue(270))},
            {"grid_special_type", Grid(f, "none", "door", "dog", "muggers")},
            {"grid_special_id", Grid(f, CValue(0), CValue(1), CValue(2), CValue(3))},
            {"grid_special_twin_x", Grid(f, no, CValue(1), CValue(5), no)},
            {"grid_special_twin_y", Grid(f, no, CValue(1), CValue(5), no)},
            {"grid_special_object", Grid(f, CValue(-4), door, CValue(-4), muggers)}});
    // A single cell with just two of the six grids filled in. The record is still expected to
    // carry all six keys for that cell.
    const CValue e1 = Rw_Make(f, "obj_rs_explore");
    Fields(f, e1,
           {{"x_squares", CValue(1)},
            {"y_squares", CValue(1)},
            {"grid_empty", A(f, {A(f, {yes})})},
            {"grid_special", A(f, {A(f, {no})})}});
    // Car 0 has everything set, while car 1 has no sprite and must come back with a substitute
    // one. Their availability differs, so a load that kept the fresh junkyard's all-available
    // state would fail on car 0.
    const CValue yard = Rw_Make(f, "obj_rs_junkyard");
    Fields(f, yard,
           {{"cars", CValue(2)},
            {"car_sprite", A(f, {Sprite(f, "spr_rs_car_a"), CValue(-1)})},
            {"car_ii", A(f, {CValue(1), CValue(0)})},
            {"car_difficulty", A(f, {CValue(3), CValue(1)})},
            {"car_available", A(f, {CValue(false), CValue(true)})}});
    const CValue road = Rw_Make(f, "obj_rs_road");
    // The three arrays run in parallel by option number. A slot holds -4 where the option has no
    // record of that kind.
    Fields(f, road,
           {{"next_dest_option", A(f, {"explore_city", "explore_forest", "junk"})},
            {"next_dest_explore", A(f, {e0, e1, CValue(-4)})},
            {"next_dest_junkyard", A(f, {CValue(-4), CValue(-4), yard})}});
    Rw_Open(f);
    // The place id goes into the same text as the records, so the later load finds it there and
    // can look up the environment.
    f.Call(re_ini_write_real, {CValue("world"), CValue("dest_id"), CValue(1)});
    // The scripts work on the instance they run in, here the road controller, and take the option
    // number as their argument. Options 0 and 1 save explorations and option 2 saves the junkyard.
    QXL_WITH(rw, f, road) {
      for (int n = 0; n < 3; ++n) rw.Call(qxl_Script_scr_dest_building_save_asset, {CValue(n)});
    }
    seen.text = Rw_Close(f);
    // Everything saved is destroyed before loading. Otherwise the old props would be counted with
    // the loaded ones, and the total of 11 below would not hold.
    for (const CValue& o : {door, muggers, rock, lost, e0, e1, yard, road}) Rw_Destroy(f, o);
    // The load into a fresh road controller, kinds as restored.
    const CValue fresh = Rw_Make(f, "obj_rs_road");
    Rw_Set(f, fresh, "next_dest_option", A(f, {"explore_city", "explore_forest", "junk"}));
    Rw_Open(f, seen.text);
    QXL_WITH(rw, f, fresh) {
      for (int n = 0; n < 3; ++n) rw.Call(qxl_Script_scr_dest_building_load_asset, {CValue(n)});
    }
    Rw_Close(f);
    const CValue x0 = Rw_At(f, fresh, "next_dest_explore", 0);
    const auto cells = [&](const char* name) {
      return Rw_Text(f, Rw_At(f, x0, name, 0, 0)) + " " + Rw_Text(f, Rw_At(f, x0, name, 0, 1)) + " " +
             Rw_Text(f, Rw_At(f, x0, name, 1, 0)) + " " + Rw_Text(f, Rw_At(f, x0, name, 1, 1));
    };
    for (const char* name :
         {"grid_empty", "grid_cave", "grid_cave_dir", "grid_height", "grid_height_dir", "grid_special"}) {
      seen.grid += cells(name) + "|";
    }
    seen.grid += Rw_Text(f, Rw_Get(f, x0, "layout_set"));
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j) {
        // Cell (0, 0) has no special and is passed over, so the string gets three entries from
        // four cells.
        if (!Rw_At(f, x0, "grid_special", i, j).Bool()) continue;
        const CValue o = Rw_At(f, x0, "grid_special_object", i, j);
        // One entry reads: type, done, twin x and y, object position, z for zrot, ii for the
        // frame, sprite name, then the marks a for animate, d for dog, m for muggers and p for
        // just_a_prop.
        seen.specials += Rw_Text(f, Rw_At(f, x0, "grid_special_type", i, j)) + " " +
                         Rw_Text(f, Rw_At(f, x0, "grid_special_done", i, j)) + " twin " +
                         Rw_Text(f, Rw_At(f, x0, "grid_special_twin_x", i, j)) + "," +
                         Rw_Text(f, Rw_At(f, x0, "grid_special_twin_y", i, j)) + " at " +
                         Rw_Text(f, Rw_Get(f, o, "x")) + "," + Rw_Text(f, Rw_Get(f, o, "y")) + " z" +
                         Rw_Text(f, Rw_Get(f, o, "zrot")) + " ii" + Rw_Text(f, Rw_Get(f, o, "ii")) + " " +
                         SpriteName(f, Rw_Get(f, o, "sprite")) + " a" + Rw_Text(f, Rw_Get(f, o, "animate")) + " d" +
                         Rw_Text(f, Rw_Get(f, o, "dog")) + " m" + Rw_Text(f, Rw_Get(f, o, "muggers")) + " p" +
                         Rw_Text(f, Rw_Get(f, o, "just_a_prop")) + "|";
      }
    }
    const CValue props = Game_ObjectIndex(f, "obj_explore_prop");
    // The count takes in every prop instance, the specials' objects too: 3 objects plus 4
    // decorations for each of 2 explorations gives 11. The loop then lists just the 8 decorations.
    const int n = f.Call(re_instance_number, {props}).Int();
    seen.props = std::to_string(n) + ":";
    for (int k = 0; k < n; ++k) {
      const CValue p = f.Call(re_instance_find, {props, CValue(k)});
      if (!Rw_Get(f, p, "just_a_prop").Bool()) continue;
      seen.props += " " + Rw_Text(f, Rw_Get(f, p, "x")) + "," + Rw_Text(f, Rw_Get(f, p, "y")) + "z" +
                    Rw_Text(f, Rw_Get(f, p, "zrot")) + "i" + Rw_Text(f, Rw_Get(f, p, "ii")) + "s" +
                    SpriteName(f, Rw_Get(f, p, "sprite"));
    }
    const CValue y = Rw_At(f, fresh, "next_dest_junkyard", 2);
    // Three turns, one for each car of the fresh junkyard, and not the two cars of the saved one.
    for (int i = 0; i < 3; ++i) {
      seen.yard += SpriteName(f, Rw_At(f, y, "car_sprite", i)) + " " + Rw_Text(f, Rw_At(f, y, "car_ii", i)) + " " +
                   Rw_Text(f, Rw_At(f, y, "car_difficulty", i)) + " " + Rw_Text(f, Rw_At(f, y, "car_available", i)) +
                   " " + Rw_Text(f, Rw_At(f, y, "car_x", i)) + "|";
    }
    // The shop slots of an exploration and of the junkyard must hold -4, which shows that neither
    // record also produced a shop.
    seen.types =
        Rw_Text(f, Rw_At(f, fresh, "next_dest_shop", 0)) + " " + Rw_Text(f, Rw_At(f, fresh, "next_dest_shop", 2));
  };
  // An assertion and not an expectation: if the body stopped early, the strings checked below
  // would be half filled and their failures misleading.
  ASSERT_EQ(RestoreWorld_Run(w), "");

  const std::vector<std::string> dest = Rw_Section(seen.text, "dest");
  // Counts keys and ignores values: each line is cut at its equals sign, and the pattern has to
  // match the whole key, not a part of it.
  const auto count = [&](const std::string& pattern) {
    const std::regex re(pattern);
    return std::count_if(dest.begin(), dest.end(),
                         [&](const std::string& l) { return std::regex_match(l.substr(0, l.find('=')), re); });
  };
  // Four cells of six keys, three specials of four, a door's two, two objects' three.
  EXPECT_EQ(count("(explore|exp_grid_[a-z_]+|grid_special_[a-z_]+)_0_[0-9]+_[0-9]+"), 24 + 12 + 2 + 6);
  // Both keys belong to the door. The dog's out-of-range twin and the muggers' unset one leave
  // nothing in the save.
  EXPECT_EQ(count("grid_special_twin_[xy]_0_.*"), 2);
  EXPECT_EQ(count("grid_special_object_[a-z]+_0_1_0"), 0);
  EXPECT_EQ(count("(explore|exp_grid_[a-z_]+)_1_0_0"), 6);
  // Props: the specials' objects counted, keys only for decorations; the second exploration writes them again.
  EXPECT_TRUE(std::find(dest.begin(), dest.end(), "exp_props=4.000000") != dest.end());
  // Ten keys for the two decorations, rock and lost. The door and the muggers add to the count of
  // 4 but write no prop keys of their own.
  EXPECT_EQ(count("exp_prop_[a-z]+_[0-9]+"), 10);
  EXPECT_TRUE(std::find(dest.begin(), dest.end(), "exp_prop_sprite_2=spr_rs_rock") != dest.end());
  // Junkyard: four keys a car, no count.
  EXPECT_EQ(count("junkyard_car_[a-z]+_2_[0-9]+"), 8);

  EXPECT_EQ(seen.grid, "1 0 0 0|2 3 4 5|90 0 0 270|6 7 8 9|0 180 0 0|0 1 1 1|1");
  // What the record does not set stays as the prop's creation leaves it (frame 0, all marks false).
  EXPECT_EQ(seen.specials,
            "door 0 twin 1,1 at 3,4 z90 ii0 spr_rs_door a0 d0 m0 p0|"
            "dog 1 twin 1,0 at 1,0 z0 ii1 spr_explore_dog_done a1 d1 m0 p0|"
            "muggers 0 twin 1,1 at 7,8 z180 ii0 spr_rs_door a1 d0 m1 p0|");
  // Both explorations load the four props: the specials' indexes as default decorations.
  EXPECT_EQ(seen.props,
            "11: 0,0z0i0sspr_16_square_bottom_left 0,0z0i0sspr_16_square_bottom_left 20,30z45i1sspr_rs_rock "
            "40,50z0i0sspr_16_square_bottom_left 0,0z0i0sspr_16_square_bottom_left "
            "0,0z0i0sspr_16_square_bottom_left 20,30z45i1sspr_rs_rock 40,50z0i0sspr_16_square_bottom_left");
  EXPECT_EQ(RestoreWorld_Lines(w, "explore prop 3: no sprite"), 2u);
  // The environment is the saved place's type, not the option kind's.
  EXPECT_EQ(RestoreWorld_Calls(w, "scr_create_explore"),
            (std::vector<std::string>{"scr_create_explore(forest)", "scr_create_explore(forest)"}));
  // Each entry is sprite, frame, difficulty, available, car_x. Car 2 had no keys: its frame falls
  // from 9 to 0 and its difficulty is 0, but it stays available.
  EXPECT_EQ(seen.yard,
            "spr_rs_car_a 1 3 0 5|spr_ui_menu_junkyard_cars_kombi 0 1 1 6|spr_ui_menu_junkyard_cars_kombi 0 0 1 7|");
  EXPECT_EQ(RestoreWorld_Lines(w, "junkyard car 1: no sprite"), 1u);
  EXPECT_EQ(seen.types, "-4 -4");
}

}  // namespace restore_explore_test
