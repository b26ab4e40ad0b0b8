// The map screen's composed picture (the map's Draw End) and its Clean Up,
// and the folding sheet (its geometry at creation, its Draw Begin and Draw
// End with the pins), on the recorded draw calls of one fixture: a marker of
// every terrain, three roads (one hovered, one out of view), two pen marks,
// a river and a selected destination.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/map/MapDrawNames.h"
#include "game/map/MapScripts.h"
#include "tests/game/map/map_draw_world.h"

namespace map_compose_test {

using Lines = std::vector<std::string>;
using map_kit::Num;

CFunctionBinding tfn_vertex_get_number{"vertex_get_number"}, tfn_vertex_format_get_info{"vertex_format_get_info"};
CVariableBinding tv_stride{"stride"};
CFunctionBinding tfn_path_add{"path_add"}, tfn_path_add_point{"path_add_point"};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}
CValue Map(const CScriptFrame& f) { return map_kit::Obj(f, "obj_map"); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Map(f), b) = v; }
std::string S(const CScriptFrame& f, const CVariableBinding& b) { return MapWorld_Text(f.Of(Map(f), b).Get()); }
std::string N(double v) { return MapWorld_Text(CValue(v)); }
CValue Make(const CScriptFrame& f, const char* object, double x, double y) {
  return road_kit::Make(f, object, x, y, 0);
}
void InstSet(const CScriptFrame& f, const CValue& inst, const char* name, const CValue& v) {
  f.Call(mfn_variable_instance_set, {inst, CValue(name), v});
}
Lines DrawEnd(const CScriptFrame& f) { return MapDraw_Event(f, "obj_map", 8, 73); }
int Count(const Lines& lines, const std::string& prefix) { return int(MapDraw_Only(lines, prefix).size()); }

// The positions of each prefix, searched in order from the one before.
std::vector<int> InOrder(const Lines& lines, const std::vector<std::string>& prefixes) {
  std::vector<int> at;
  int from = 0;
  for (const std::string& p : prefixes) {
    const int i = MapDraw_Find(lines, p, from);
    at.push_back(i);
    if (i >= 0) from = i + 1;
  }
  return at;
}

void Fixture(const CScriptFrame& f) {
  Set(f, mv_grid_pos_x, CValue(0));
  Set(f, mv_grid_pos_y, CValue(0));
  for (int32_t d = 0; d < 2; ++d) {
    MapWorld_AddDest(f, d, 100 + 100 * d, 80, 0);
    f.Of(Map(f), mv_dest_sprite)[d] = CValue(3335);
    f.Of(Map(f), mv_dest_draw)[d] = CValue(true);
    f.Of(Map(f), mv_dest_map_text)[d] = CValue("place");
  }
  Make(f, "obj_map_forest", 10, 10);
  Make(f, "obj_map_desert", 20, 20);
  const CValue mountain = Make(f, "obj_map_mountain", 30, 30);
  InstSet(f, mountain, "image_blend", CValue(12345));
  const CValue city = Make(f, "obj_map_city", 40, 40);
  InstSet(f, city, "image_xscale", CValue(2));
  InstSet(f, city, "image_yscale", CValue(5));
  const CValue lake = Make(f, "obj_map_lake", 50, 50);
  InstSet(f, lake, "sprite_index", Game_ObjectIndex(f, "spr_map_lake"));
  for (double x : {60.0, 70.0}) {
    const CValue mark = Make(f, "obj_map_pen_mark", x, 60);
    InstSet(f, mark, "sprite_index", Game_ObjectIndex(f, "spr_map_pen_ring"));
  }
  for (int32_t r = 0; r < 3; ++r) {
    MapWorld_AddRoad(f, r, 0, 1, {100, 80.0 + r, 160, 80.0 + r}, r == 1 ? "city" : "motorway");
    f.Of(Map(f), mv_road_draw)[r] = CValue(r != 1);
    f.Of(Map(f), mv_road_hidden)[r] = CValue(false);
    f.Of(Map(f), mv_road_side_stops)[r] = CValue(0);
  }
  Set(f, mv_path_hovered, CValue(2));
  Set(f, mv_dest_selected, CValue(1));
  const CValue river = f.Call(tfn_path_add);
  f.Call(tfn_path_add_point, {river, CValue(5), CValue(150), CValue(100)});
  f.Call(tfn_path_add_point, {river, CValue(300), CValue(150), CValue(100)});
  Set(f, mv_rivers, CValue(1));
  f.Of(Map(f), mv_river_path)[0] = river;
  f.Of(map_kit::Obj(f, "obj_road_controller"), mv_mode) = CValue("destination");
  Set(f, mv_show, CValue(true));
  Set(f, mv_mode, CValue("normal"));
}

TEST(MapCompose, LayersSurfacesModesAndCleanUp) {
  MapWorld w;
  w.icons = MapWorld_GameIcons();
  w.setup = &MapDraw_RoadController;
  MapDrawLog log;
  Lines hidden, first, again, lostFrame, preview, gamepad, reverse, noRoad, ctrl, ctrlDebug, noSea, cleanUp;
  std::map<std::string, std::string> surf;
  std::string penName, paper;
  double lostSurface = -1;
  w.create = [&](const CScriptFrame& f) {
    Fixture(f);
    penName = MapWorld_Text(f.Call(mfn_sprite_get_name, {f.Of(Map(f), mv_pen_marker_sprite).Get()}));
    paper = S(f, mv_bg_col);
    Set(f, mv_show, CValue(false));
    hidden = DrawEnd(f);
    Set(f, mv_show, CValue(true));
    first = DrawEnd(f);
    for (const auto* b : {&mv_forest_tex_surf, &mv_city_tex_surf, &mv_mountain_tex_surf, &mv_forest_surf, &mv_city_surf,
                          &mv_surf, &mv_final_map_surf}) {
      surf[b->m_binding.name] = S(f, *b);
    }
    // The composed surface lost between frames: made again, drawn whole.
    lostSurface = Num(f.Of(Map(f), mv_surf).Get());
    log.lost.insert(lostSurface);
    lostFrame = DrawEnd(f);
    log.lost.clear();
    surf["surf again"] = S(f, mv_surf);
    again = DrawEnd(f);
    Set(f, mv_mode, CValue("quest_preview"));
    preview = DrawEnd(f);
    Set(f, mv_mode, CValue("normal"));
    log.gamepad = true;
    gamepad = DrawEnd(f);
    log.gamepad = false;
    // On the road, driving the hovered road backwards from its start.
    const CValue rc = map_kit::Obj(f, "obj_road_controller");
    f.Of(rc, mv_mode) = CValue("road");
    f.Of(rc, mv_road_t) = CValue(0);
    f.Of(rc, mv_road_time) = CValue(100);
    Set(f, mv_path_selected, map_kit::Elem(f.Of(Map(f), mv_road_path).Get(), 2));
    Set(f, mv_reverse_mode, CValue(true));
    reverse = DrawEnd(f);
    Set(f, mv_path_selected, CValue(-1));
    noRoad = DrawEnd(f);
    f.Of(rc, mv_mode) = CValue("destination");
    for (const auto* g : {&mv_grid, &mv_grid_big}) {
      Set(f, *g, f.Call(mfn_mp_grid_create, {CValue(0), CValue(0), CValue(40), CValue(26), CValue(32), CValue(32)}));
    }
    log.keys = {17};
    ctrl = DrawEnd(f);
    Global(var_DEBUG_COMMANDS) = CValue(true);
    Set(f, mv_map_debug_string, CValue("debug line"));
    ctrlDebug = DrawEnd(f);
    Global(var_DEBUG_COMMANDS) = CValue(false);
    log.keys.clear();
    for (const auto* g : {&mv_grid, &mv_grid_big}) f.Call(mfn_mp_grid_destroy, {f.Of(Map(f), *g).Get()});
    Set(f, mv_grid_w_extra, CValue(0));
    noSea = DrawEnd(f);
    cleanUp = MapDraw_Event(f, "obj_map", 12, 0);
    Set(f, mv_destinations, CValue(0));  // the paths are gone: the end of the run frees nothing twice
  };
  ASSERT_EQ(MapDraw_Run(w, log), "");
  // Not shown: an empty interface block, no surface touched.
  EXPECT_EQ(hidden, (Lines{"call scr_draw_gui_begin()", "call scr_draw_gui_end()"}));
  // The surfaces in their order, each cleared as it is targeted.
  std::vector<std::string> targets;
  for (const char* name : {"forest_tex_surf", "city_tex_surf", "mountain_tex_surf", "forest_surf", "city_surf", "surf",
                           "final_map_surf"}) {
    targets.push_back("surface_set_target " + surf[name]);
  }
  for (int i : InOrder(first, targets)) EXPECT_GE(i, 0);
  EXPECT_EQ(Count(first, "surface_set_target"), 7);
  EXPECT_EQ(Count(first, "surface_reset_target"), 7);
  EXPECT_EQ(Count(first, "surface_create"), 0);
  // The masks: forests, deserts, the clearing, mountains (their own tint);
  // cities (uniform scale), lakes (their own sprite), edge lakes, the sea, the river.
  const int forestAt = MapDraw_Find(first, "surface_set_target " + surf["forest_surf"]);
  for (int i : InOrder(first, {"surface_set_target " + surf["forest_surf"], "draw_sprite_ext spr_map_forest 0 10 10",
                               "draw_sprite_ext spr_map_desert 0 20 20", "draw_sprite_ext spr_map_clearing 0 100 80",
                               "draw_sprite_ext spr_map_mountain 0 30 30 1 1 0 12345 1", "surface_reset_target",
                               "draw_sprite_ext spr_map_city 0 40 40 2 2", "draw_sprite_ext spr_map_lake 0 50 50",
                               "draw_set_colour 16711680", "draw_sprite_ext spr_map_edge_lake 0 -188 416 3 3",
                               "draw_sprite_ext spr_map_edge_lake 1 -225", "draw_sprite_ext spr_map_clearing",
                               "draw_rectangle 1024 0 1280 832 false", "draw_path"})) {
    EXPECT_GE(i, forestAt);
  }
  EXPECT_EQ(Count(first, "draw_path"), 9);
  // The river three pixels wide: nine copies one pixel around its start.
  const Lines river = MapDraw_Only(first, "draw_path");
  EXPECT_EQ(Words(river[0])[2] + " " + Words(river[0])[3], "5 150");
  EXPECT_EQ(Words(river[1])[2] + " " + Words(river[1])[3], "6 151");
  EXPECT_EQ(Words(river[8])[2] + " " + Words(river[8])[3], "5 149");
  // The composed sheet, layer by layer.
  const std::vector<std::string> layers = {
      "surface_set_target " + surf["surf"],
      "draw_clear_alpha " + paper + " 1",
      "draw_sprite_tiled_ext spr_map_grid_paper",
      "shader_set 41",
      "draw_surface " + surf["forest_surf"] + " 0 0",
      "shader_reset",
      "draw_sprite_tiled_ext spr_map_grain 0 0 0 1 1 0 0.125",
      "shader_set 40",
      "draw_surface " + surf["city_surf"] + " 0 0",
      "shader_reset",
      "draw_sprite_ext spr_map_path_motorway 0 100 80",  // road 0
      "draw_sprite_ext spr_map_path_motorway 1 100 82",  // road 2, hovered
      "draw_sprite_ext " + penName + " 0 0 0",           // the pen drawing
      "draw_sprite_ext spr_map_path_motorway 1 100 82",  // the hovered road again
      "draw_sprite_ext spr_map_pen_ring 0 60 60",
      "draw_sprite_ext spr_map_pen_ring 0 70 60",
      "draw_sprite_ext spr_map_pen_ring",  // the selected destination's ring
      "draw_sprite spr_map_dest 0 100 80",
      "draw_sprite spr_map_dest 0 200 80",
      "draw_sprite spr_map_here 0 100 80",
      "draw_rectangle",  // the legends' boxes
      "draw_sprite spr_map_border 0",
      "draw_sprite_stretched spr_map_border 5",
      "call scr_draw_button(",
      "call scr_draw_button(",
      "draw_sprite_tiled_ext spr_map_top_grain 0 0 0 1 1 0 0.025",
      "surface_reset_target",
      "surface_set_target " + surf["final_map_surf"],
      "shader_set 24",
      "shader_set_uniform_f",
      "draw_surface " + surf["surf"] + " 0 0",
      "shader_reset",
      "surface_reset_target",
      "call scr_draw_gui_begin()",
      "call scr_draw_gui_end()",
  };
  const std::vector<int> at = InOrder(first, layers);
  for (size_t k = 0; k < at.size(); ++k) EXPECT_GE(at[k], 0) << layers[k];
  // Roads: 0 and 2 (10 pieces each at spacing 6), 1 out of view; the hovered
  // one twice (the legend's rows add two pieces of each type at frame 0).
  EXPECT_EQ(Count(first, "draw_sprite_ext spr_map_path_motorway 0 "), 10 + 2);
  EXPECT_EQ(Count(first, "draw_sprite_ext spr_map_path_motorway 1 "), 20);
  EXPECT_EQ(Count(first, "draw_sprite_ext spr_map_path_city"), 2);
  // Above the pen drawing, below the pen marks.
  const int pen = MapDraw_Find(first, "draw_sprite_ext " + penName);
  const int secondHover = MapDraw_Find(first, "draw_sprite_ext spr_map_path_motorway 1 ", pen);
  EXPECT_GT(secondHover, pen);
  EXPECT_LT(secondHover, MapDraw_Find(first, "draw_sprite_ext spr_map_pen_ring 0 60 60"));
  // The ring on the selected destination, in the pen's colour.
  const Lines rings = MapDraw_Only(first, "draw_sprite_ext spr_map_pen_ring");
  ASSERT_EQ(rings.size(), 3u);
  EXPECT_EQ(Words(rings[2])[3] + " " + Words(rings[2])[4], "200 80");
  // Mouse: no glyphs, no cursor; gamepad: both glyphs and the cursor.
  EXPECT_EQ(Count(first, "draw_sprite spr_map_glyph"), 0);
  EXPECT_EQ(Count(first, "draw_sprite spr_map_cursor"), 0);
  EXPECT_EQ(Count(gamepad, "draw_sprite spr_map_glyph_center"), 1);
  EXPECT_EQ(Count(gamepad, "draw_sprite spr_map_glyph_calendar"), 1);
  EXPECT_EQ(Count(gamepad, "draw_sprite spr_map_cursor"), 1);
  // Quest preview: the centre button only.
  EXPECT_EQ(Count(first, "call scr_draw_button("), 2);
  EXPECT_EQ(Count(preview, "call scr_draw_button("), 1);
  // A lost surface is made again at the map's size and drawn whole.
  EXPECT_EQ(MapDraw_Only(lostFrame, "surface_create"), Lines{"surface_create 470 200 -> " + surf["surf again"]});
  EXPECT_NE(surf["surf again"], N(lostSurface));
  EXPECT_GE(MapDraw_Find(lostFrame, "surface_set_target " + surf["surf again"]), 0);
  EXPECT_EQ(lostFrame.size(), first.size() + 1);  // the same frame and the one creation
  EXPECT_EQ(Count(again, "surface_create"), 0);
  // Driving backwards from the start: the marker at the path's end.
  EXPECT_EQ(MapDraw_Only(reverse, "draw_sprite spr_map_here"), Lines{"draw_sprite spr_map_here 0 160 82"});
  // On the road with no road chosen: no marker (and no path lookup of -1).
  EXPECT_EQ(Count(noRoad, "draw_sprite spr_map_here"), 0);
  EXPECT_EQ(Count(noRoad, "draw_sprite spr_map_dest"), 2);
  // Control without the debug commands: no debug output at all.
  EXPECT_EQ(Count(ctrl, "draw_text"), Count(first, "draw_text"));
  EXPECT_EQ(Count(ctrl, "mp_grid_draw"), 0);
  EXPECT_EQ(Count(ctrl, "draw_set_alpha 0.5"), 0);
  // With them: cell labels (in the map and the interface), the grid, the debug line.
  EXPECT_EQ(Count(ctrlDebug, "mp_grid_draw"), 1);
  EXPECT_EQ(Count(ctrlDebug, "draw_text 20 20 debug line"), 1);
  EXPECT_EQ(Count(ctrlDebug, "draw_text 4 4 0,0"), 2);
  EXPECT_EQ(Count(ctrlDebug, "draw_set_alpha 0.5"), 1);
  // No extra columns: the sea strip has no width.
  EXPECT_EQ(Count(noSea, "draw_rectangle 1280 0 1280 832 false"), 1);
  // Clean Up: every path of every destination and every surface that exists.
  EXPECT_EQ(Count(cleanUp, "path_delete"), 3);
  Lines freed = MapDraw_Only(cleanUp, "surface_free");
  EXPECT_EQ(freed.size(), 9u);  // seven of the picture, the pen record's surface, the debug grid
}

TEST(MapCompose, FoldingSheet) {
  MapWorld w;
  w.setup = &MapDraw_RoadController;
  MapDrawLog log;
  Lines created, hiddenBegin, hiddenEnd, begin, end, tweening;
  double vertices = 0, bytes = 0;  // the count, the stride
  std::string surf3d;
  w.create = [&](const CScriptFrame& f) {
    log.on = true;
    const size_t from = log.lines.size();
    const CValue sheet = Make(f, "obj_map_3d_test", 0, 0);
    log.on = false;
    created.assign(log.lines.begin() + long(from), log.lines.end());
    const CValue buffer = f.Of(sheet, mv_v_buff).Get();
    vertices = Num(f.Call(tfn_vertex_get_number, {buffer}));
    bytes = Num(f.Of(f.Call(tfn_vertex_format_get_info, {f.Of(sheet, mv_my_format).Get()}), tv_stride).Get());
    surf3d = MapWorld_Text(f.Of(sheet, mv_surf_3d).Get());
    hiddenBegin = MapDraw_Event(f, "obj_map_3d_test", 8, 72);
    hiddenEnd = MapDraw_Event(f, "obj_map_3d_test", 8, 73);
    f.Of(sheet, mv_show) = CValue(true);
    f.Of(sheet, mv_t1) = CValue(0);
    f.Of(sheet, mv_t2) = CValue(0);
    begin = MapDraw_Event(f, "obj_map_3d_test", 8, 72);
    // Pins: 0 and 2 stand on the map, 1 outside it, 3 outside its bounds but
    // inside the marker's clamp box.
    f.Of(sheet, mv_pins) = CValue(4);
    const double foot[4][2] = {{100, 100}, {500, -20}, {200, 120}, {100, 100}};
    for (int32_t i = 0; i < 4; ++i) {
      f.Of(sheet, mv_pin_draw)[i] = CValue(i == 0 || i == 2);
      f.Of(sheet, mv_pin_x)[i] = CValue(foot[i][0]);
      f.Of(sheet, mv_pin_y)[i] = CValue(foot[i][1]);
      f.Of(sheet, mv_pin_x_offset)[i] = CValue(0);
      f.Of(sheet, mv_pin_y_offset)[i] = CValue(0);
      f.Of(sheet, mv_pin_head_x)[i] = CValue(foot[i][0] + 10);
      f.Of(sheet, mv_pin_head_y)[i] = CValue(foot[i][1] - 20);
      f.Of(sheet, mv_pin_color)[i] = CValue(255 + i);
      f.Of(sheet, mv_pin_id)[i] = CValue(i);
    }
    end = MapDraw_Event(f, "obj_map_3d_test", 8, 73);
    f.Of(sheet, mv_tweening) = CValue(true);
    tweening = MapDraw_Event(f, "obj_map_3d_test", 8, 73);
  };
  ASSERT_EQ(MapDraw_Run(w, log), "");
  // 96 vertices of 24 bytes, column by column, top row first in each column.
  EXPECT_EQ(vertices, 96);
  EXPECT_EQ(bytes, 24);  // the stride
  const Lines positions = MapDraw_Only(created, "vertex_position_3d");
  const Lines uvs = MapDraw_Only(created, "vertex_texcoord");
  ASSERT_EQ(positions.size(), 96u);
  ASSERT_EQ(uvs.size(), 96u);
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (size_t k = 0; k < 96; ++k) {
    const auto p = Words(positions[k]);
    const double x = std::stod(p[2]), y = std::stod(p[3]);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    EXPECT_EQ(p[4], "10") << k;
    const size_t square = k / 6, column = square / 4, row = square % 4;
    EXPECT_GE(x, -480 + 237.5 * double(column) - 1e-9) << k;
    EXPECT_LE(x, -480 + 237.5 * double(column + 1) + 1e-9) << k;
    EXPECT_GE(y, -210 + 102.5 * double(row) - 1e-9) << k;
    EXPECT_LE(y, -210 + 102.5 * double(row + 1) + 1e-9) << k;
  }
  EXPECT_EQ(minX, -480);
  EXPECT_EQ(maxX, 470);
  EXPECT_EQ(minY, -210);
  EXPECT_EQ(maxY, 200);
  EXPECT_EQ(Words(uvs.back())[2] + " " + Words(uvs.back())[3], "1 1");
  EXPECT_EQ(Words(positions.back())[2] + " " + Words(positions.back())[3], "470 200");
  // Hidden: nothing drawn, no surface touched.
  EXPECT_TRUE(hiddenBegin.empty());
  EXPECT_TRUE(hiddenEnd.empty());
  // Depth on only inside the sheet's own render.
  const std::vector<int> order =
      InOrder(begin, {"surface_set_target " + surf3d, "draw_clear_alpha 16777215 0", "gpu_set_ztestenable true",
                      "gpu_set_zwriteenable true", "shader_set 10", "shader_set_uniform_f", "matrix_set 2",
                      "matrix_set 0", "matrix_set 1", "vertex_submit", "shader_reset", "surface_reset_target",
                      "gpu_set_ztestenable false", "gpu_set_zwriteenable false"});
  for (int i : order) EXPECT_GE(i, 0);
  EXPECT_EQ(Count(begin, "gpu_set_ztestenable"), 2);
  EXPECT_EQ(MapDraw_Only(begin, "shader_set_uniform_f").size(), 3u);
  // The sheet 30 pixels up; every needle before any head; the edge markers.
  EXPECT_EQ(MapDraw_Find(end, "draw_surface " + surf3d + " 0 -30"), 1);
  const int lastLine = int(MapDraw_Find(end, "draw_sprite_ext spr_map_pin_head")) - 1;
  EXPECT_EQ(Count(end, "call scr_draw_line("), 6);
  EXPECT_EQ(MapDraw_Find(end, "call scr_draw_line(", lastLine + 1), -1);
  EXPECT_EQ(MapDraw_Only(end, "call scr_draw_line(")[0], "call scr_draw_line(100, 98, 110, 80, 0, 1, 1)");
  const Lines heads = MapDraw_Only(end, "draw_sprite_ext spr_map_pin");
  ASSERT_EQ(heads.size(), 4u);
  EXPECT_EQ(heads[0], "draw_sprite_ext spr_map_pin_head 0 110 80 1 1 0 255 1");
  const auto edge = Words(heads[1]);
  EXPECT_EQ(edge[1] + " " + edge[3] + " " + edge[4], "spr_map_pin_edge 467 8");
  EXPECT_NE(edge[7], "0");
  EXPECT_EQ(heads[3], "draw_sprite_ext spr_map_pin_edge 0 100 100 1 1 0 258 1");
  EXPECT_EQ(end.back(), "call scr_draw_gui_end()");
  // While a fold runs: the sheet, no pins.
  EXPECT_EQ(Count(tweening, "draw_surface"), 1);
  EXPECT_EQ(Count(tweening, "call scr_draw_line("), 0);
  EXPECT_EQ(Count(tweening, "draw_sprite_ext"), 0);
}

}  // namespace map_compose_test
