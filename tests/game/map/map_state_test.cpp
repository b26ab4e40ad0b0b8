// The map object right after its Create (screen closed, empty map, view and
// cursor, legends from the icon table, colours, buttons, pen record) and the
// decoration markers keeping their frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/map/MapKit.h"
#include "tests/game/map/map_world.h"

namespace map_state_test {

using map_kit::Num;

// Checks what obj_map holds right after its creation and whether five kinds of marker keep their
// frame over 100 steps. Each test fills a MapWorld with answers and hooks, then hands it to
// MapWorld_Run, which calls the hooks from inside the running game. The hooks turn engine values
// into plain strings with T while the instances still exist. The comparisons come after the run,
// so they work on local strings and never touch the engine.
std::string T(const CValue& v) { return MapWorld_Text(v); }
CValue Map(const CScriptFrame& f) { return map_kit::Obj(f, "obj_map"); }


// One run over the game's icon table: every value the Create leaves.
TEST(MapStateScenario, CreateLeavesAClosedEmptyMap) {
  MapWorld w;
  w.icons = MapWorld_GameIcons();
  // The answer echoes the key it was asked for, so the expected road_type_desc strings show which
  // key was requested and in which order.
  w.answers["scr_menu_text_get"] = [](const CScriptFrame& f) {
    return CValue(("text of " + T(f.Arg(0))).c_str());
  };
  w.answers["scr_destination_option_type_get_id"] = [](const CScriptFrame& f) {
    return CValue(("id of " + T(f.Arg(0))).c_str());
  };
  std::map<std::string, std::string> got;
  std::vector<std::string> rows, buttons;
  // The probe calls this hook straight after creating obj_map in its own Create, so no step of the
  // map has changed the values yet.
  w.create = [&](const CScriptFrame& f) {
    const CValue m = Map(f);
    for (const CVariableBinding* b :
         {&mv_show, &mv_destinations, &mv_dest_current, &mv_dest_selected, &mv_path_selected, &mv_grid_pos_x,
          &mv_grid_pos_y, &mv_gp_cursor_x, &mv_gp_cursor_y, &mv_gp_mode, &mv_rl_mode, &mv_rl_expanded,
          &mv_ic_legend_expanded, &mv_ic_legend_icons, &mv_ic_legend_h, &mv_city_col_normal, &mv_rl_h, &mv_border_wh,
          &mv_dest_sprite_w, &mv_dest_sprite_h, &mv_dest_selectable_iis, &mv_city_sprite, &mv_gridsurf, &mv_overlay_surf,
          &mv_road_surf, &mv_quest_dest, &mv_road_type_desc, &mv_rl_type_y, &mv_ic_legend_y, &mv_rl_y,
          &mv_pen_marker_surf_w, &mv_pen_marker_surf_h, &mv_bonuses, &mv_rl_dest, &mv_next_dest_string,
          &mv_tr_button_dest}) {
      // Keyed by the binding's own name, which must match the keys of the expected table below.
      got[b->m_binding.name] = T(f.Of(m, *b).Get());
    }
    // No exact angle is expected, only a whole number from 0 to 360: 90 passes, while 90.5 fails
    // because the cast cuts it to 90. The fallback of -1 makes a value that is not a number fail
    // the range.
    const double angle = Num(f.Of(m, mv_pen_marker_angle).Get(), -1);
    got["angle_ok"] = (angle >= 0 && angle <= 360 && angle == double(int64_t(angle))) ? "1" : "0";
    got["depth"] = T(f.Call(mfn_variable_instance_get, {m, CValue("depth")}));
    // The bound is the map's own row count, so a wrong count shows up as missing or extra rows. A
    // row reads: icon, title, id, active flag.
    for (int32_t n = 0; n < Num(f.Of(m, mv_ic_legend_icons).Get()); ++n) {
      rows.push_back(T(f.Of(m, mv_ic_legend_icon)[n]) + " " + T(f.Of(m, mv_ic_legend_option_title)[n]) + " " +
                     T(f.Of(m, mv_ic_legend_option_id)[n]) + " " + T(f.Of(m, mv_ic_legend_icon_active)[n]));
    }
    // These map fields hold instance handles, so position, flags and depth are read from the
    // button itself. In "406,183 11 d-4" the two digits are active and then persistent.
    for (const CVariableBinding* b : {&mv_legend_button, &mv_center_button, &mv_calendar_button}) {
      const CValue button = f.Of(m, *b).Get();
      buttons.push_back(T(f.Call(mfn_variable_instance_get, {button, CValue("x")})) + "," +
                        T(f.Call(mfn_variable_instance_get, {button, CValue("y")})) + " " + T(f.Of(button, mv_active)) +
                        T(f.Call(mfn_variable_instance_get, {button, CValue("persistent")})) + " d" +
                        T(f.Call(mfn_variable_instance_get, {button, CValue("depth")})));
    }
    got["checkers"] = T(f.Call(mfn_instance_number, {map_kit::Obj(f, "obj_map_collision_checker")}));
    got["savers"] = T(f.Call(mfn_instance_number, {map_kit::Obj(f, "obj_map_marker_saver")}));
  };
  // Stops the test here on a failed run, since the strings may then be only partly filled.
  ASSERT_EQ(MapWorld_Run(w), "");
  // Some values depend on each other. The nine shown rows give a height of 112, which fits 12
  // pixels a row plus the 4 of an empty legend. Both legends end at the same height: 83 + 112 and
  // 171 + 24 are both 195.
  const std::map<std::string, std::string> want = {
      {"show", "0"}, {"destinations", "0"}, {"dest_current", "0"}, {"dest_selected", "-1"}, {"path_selected", "-1"},
      {"grid_pos_x", "235"}, {"grid_pos_y", "0"}, {"gp_cursor_x", "240"}, {"gp_cursor_y", "135"},
      {"gp_mode", "normal"}, {"rl_mode", "road_info"}, {"rl_expanded", "1"}, {"ic_legend_expanded", "1"},
      {"ic_legend_icons", "9"}, {"ic_legend_h", "112"},
      {"city_col_normal", std::to_string(116 + 127 * 256 + 116 * 65536)},
      {"rl_h", "24"},  // the road-type sample is 8 high: 2 * 8 + 8
      {"border_wh", "5"}, {"dest_sprite_w", "8"}, {"dest_sprite_h", "6"}, {"dest_selectable_iis", "5"},
      {"city_sprite", "3317"}, {"gridsurf", "-1"}, {"overlay_surf", "-1"}, {"road_surf", "-1"},
      {"quest_dest", "[2]"},
      {"road_type_desc",
       "[text of road_type_desc_country,text of road_type_desc_motorway,text of road_type_desc_rough,text of "
       "road_type_desc_city]"},
      {"rl_type_y", "[2,13,2,13]"}, {"ic_legend_y", "83"}, {"rl_y", "171"}, {"pen_marker_surf_w", "1280"},
      {"pen_marker_surf_h", "832"}, {"bonuses", "[0,0,0,0]"}, {"rl_dest", "-1"}, {"next_dest_string", "Exit"},
      {"tr_button_dest", "not selected"}, {"angle_ok", "1"}, {"depth", "-3"}, {"checkers", "1"}, {"savers", "1"},
  };
  // A key that was never collected reads as an empty string through operator[], so it fails with
  // its name rather than being passed over.
  for (const auto& [k, v] : want) EXPECT_EQ(got[k], v) << k;
  // The rows keep the table's order without the five rows not shown; only gas is on.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "4066 title sleep id of sleep 0", "4062 title shop id of shop 0",
                      "4055 title garage id of garage 0", "4045 title gas id of gas 1",
                      "4042 title quest id of quest 0", "4069 title work id of work 0",
                      "4039 title explore id of explore 0", "4060 title part_shop id of part_shop 0",
                      "4063 title thrift_shop id of thrift_shop 0"}));
  // Legend button centred 44 px left of the right frame, 2 above the bottom
  // frame, active; the centre and calendar buttons inactive; all persistent, at -4.
  EXPECT_EQ(buttons, (std::vector<std::string>{"406,183 11 d-4", "19,34 01 d-4", "12,7 01 d-4"}));
}

// No icon table rows: an empty legend 4 pixels high; a marker's frame stays
// where its creator put it for 100 steps (the map's pen saver also runs out).
TEST(MapState, EmptyIconTableAndMarkersKeepTheirFrame) {
  MapWorld w;
  // The probe ends the game in the End Step that reaches this count, after calling the hook below,
  // so step 100 is still seen.
  w.frames = 100;
  std::string legend;
  std::vector<std::string> frames;
  // Declared outside the hooks because one fills the handles and the other reads them 100 steps
  // later.
  CValue marker[5];
  const char* kinds[] = {"obj_map_city", "obj_map_desert", "obj_map_forest", "obj_map_lake", "obj_map_mountain"};
  w.create = [&](const CScriptFrame& f) {
    const CValue m = Map(f);
    legend = T(f.Of(m, mv_ic_legend_icons).Get()) + " " + T(f.Of(m, mv_ic_legend_h).Get());
    for (int32_t i = 0; i < 5; ++i) {
      marker[i] = f.Call(fn_instance_create_depth, {CValue(40), CValue(40), CValue(0), map_kit::Obj(f, kinds[i])});
      f.Call(fn_variable_instance_set, {marker[i], CValue("sprite_index"), CValue(3317)});
      // An engine instance normally advances image_index by itself on each step, so a 2 that is
      // still there at the end shows the marker's animation stands still.
      f.Call(fn_variable_instance_set, {marker[i], CValue("image_index"), CValue(2)});
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 100) return;
    for (const CValue& m : marker) frames.push_back(T(f.Call(mfn_variable_instance_get, {m, CValue("image_index")})));
    // The other test counts one saver right after the map's Create; here none may be left.
    frames.push_back(T(f.Call(mfn_instance_number, {map_kit::Obj(f, "obj_map_marker_saver")})));
  };
  ASSERT_EQ(MapWorld_Run(w), "");
  EXPECT_EQ(legend, "0 4");
  EXPECT_EQ(frames, (std::vector<std::string>{"2", "2", "2", "2", "2", "0"}));
}

}  // namespace map_state_test
