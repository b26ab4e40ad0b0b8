// The map screen's drawing scripts on the recorded draw calls: road pieces
// (fade, angles, types, highlight, side-stop icons and the length label),
// destination markers and labels, the two legend panels, the road sign and
// the active-effects text. Each test builds its fixture on the map after its
// Create and calls the scripts directly, all cases in one run.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/map/MapDrawNames.h"
#include "game/map/MapScripts.h"
#include "tests/game/map/map_draw_world.h"

namespace map_draw_test {

using Lines = std::vector<std::string>;
using map_kit::Num;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}
CVariableBinding tv_path_sprite{"scr_map_path_get_sprite"}, tv_path_colour{"scr_map_path_get_color"};

CValue Map(const CScriptFrame& f) { return map_kit::Obj(f, "obj_map"); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Map(f), b) = v; }
double Get(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Of(Map(f), b).Get()); }
std::string N(double v) { return MapWorld_Text(CValue(v)); }

// A straight road r from (x0, y) to (x1, y) of the given type.
void Road(const CScriptFrame& f, int32_t r, double x0, double x1, double y, const char* type = "country") {
  MapWorld_AddRoad(f, r, 0, 0, {x0, y, x1, y}, type);
}
Lines DrawRoad(const CScriptFrame& f, int32_t r, double x, double y, const CValue& colour = CValue(0)) {
  return MapDraw_Call(f, qxl_Script_scr_map_draw_path_with_sprites, {CValue(x), CValue(y), CValue(r), colour});
}
Lines Pieces(const Lines& lines) {
  Lines out;
  for (const std::string& l : lines) {
    if (l.rfind("draw_sprite_ext spr_map_path_", 0) == 0 && l.rfind("draw_sprite_ext spr_map_path_bg", 0) != 0) {
      out.push_back(l);
    }
  }
  return out;
}

TEST(MapDraw, RoadPieces) {
  MapWorld w;
  w.icons = MapWorld_GameIcons();
  MapDrawLog log;
  std::map<std::string, size_t> counts;
  Lines straight, hovered, highlighted, plainDark, plainWhite, typed, typedAtZero, shortHovered, label, noSprites;
  w.answers["scr_destination_option_get_id"] = [](const CScriptFrame&) { return CValue(2); };
  w.create = [&](const CScriptFrame& f) {
    Set(f, mv_grid_pos_x, CValue(0));
    Set(f, mv_grid_pos_y, CValue(0));
    MapWorld_AddDest(f, 0, 0, 100, 0);
    Road(f, 0, 0, 60, 100);  // 60 long, spacing 6: ten pieces
    Set(f, mv_path_bg_sprite_hovered_ii, CValue(2));
    // Fading: the one shared fraction of every listed road.
    Set(f, mv_fade_paths, CValue(1));
    f.Of(Map(f), mv_fading_path)[0] = CValue(0);
    for (double a : {0.5, 0.55, 0.0}) {
      Set(f, mv_path_fade, CValue(true));
      Set(f, mv_path_fade_alpha, CValue(a));
      counts["fade " + N(a)] = Pieces(DrawRoad(f, 0, 0, 100)).size();
    }
    Set(f, mv_path_fade, CValue(false));
    Set(f, mv_path_fade_alpha, CValue(0.5));
    straight = DrawRoad(f, 0, 0, 100);
    counts["listed, no fade"] = Pieces(straight).size();
    plainDark = DrawRoad(f, 0, 0, 100, f.Of(Map(f), mv_dark_col).Get());
    plainWhite = DrawRoad(f, 0, 0, 100, CValue(16777215));
    f.Of(Map(f), mv_road_highlight)[0] = CValue(true);
    highlighted = DrawRoad(f, 0, 0, 100);
    f.Of(Map(f), mv_road_highlight)[0] = CValue(false);
    Set(f, mv_path_hovered, CValue(0));
    hovered = DrawRoad(f, 0, 0, 100);
    // Type changes: at the middle, and at the very start.
    Road(f, 2, 0, 60, 50);
    f.Of(Map(f), mv_road_type_changes)[2] = CValue(1);
    f.Of(Map(f), mv_road_type_change_pos)[2][0] = CValue(0.5);
    f.Of(Map(f), mv_road_type_change)[2][0] = CValue("motorway");
    typed = DrawRoad(f, 2, 0, 50);
    f.Of(Map(f), mv_road_type_change_pos)[2][0] = CValue(0);
    typedAtZero = DrawRoad(f, 2, 0, 50);
    // Too short for a piece, hovered, with one good and one bad side stop.
    Road(f, 1, 10, 12, 30);
    Set(f, mv_path_hovered, CValue(1));
    f.Of(Map(f), mv_road_side_stops)[1] = CValue(2);
    f.Of(Map(f), mv_road_side_stop_id)[1][0] = CValue(0);
    f.Of(Map(f), mv_road_side_stop_x)[1][0] = CValue(20.4);
    f.Of(Map(f), mv_road_side_stop_y)[1][0] = CValue(30.6);
    f.Of(Map(f), mv_road_side_stop_id)[1][1] = CValue(7);  // no such row
    f.Of(Map(f), mv_road_side_stop_x)[1][1] = CValue(40);
    f.Of(Map(f), mv_road_side_stop_y)[1][1] = CValue(40);
    const CValue list = MapWorld_DestinationList();
    f.Of(list, mv_side_stop_option)[0][0] = CValue("gas");
    f.Of(list, mv_option_ss_icon)[2] = CValue(4046);
    shortHovered = DrawRoad(f, 1, 10, 30);
    // The label of a hovered road of 12 km, index 5.
    Road(f, 5, 0, 60, 100);
    f.Of(Map(f), mv_road_length_km)[5] = CValue(12);
    Set(f, mv_path_hovered, CValue(5));
    label = DrawRoad(f, 5, 0, 100);
    // While the road part gives no sprite: the backgrounds only, and a white label.
    Global(tv_path_sprite) = CValue();
    Global(tv_path_colour) = CValue();
    noSprites = DrawRoad(f, 5, 0, 100);
  };
  ASSERT_EQ(MapDraw_Run(w, log), "");
  EXPECT_EQ(counts["fade 0.5"], 5u);
  EXPECT_EQ(counts["fade 0.55"], 6u);
  EXPECT_EQ(counts["fade 0"], 0u);
  EXPECT_EQ(counts["listed, no fade"], 10u);
  // Pieces one spacing apart from the start, never at the end; background
  // and road alternate; a straight road has one angle, the first included.
  ASSERT_EQ(straight.size(), 20u);
  for (size_t j = 0; j < 10; ++j) {
    const auto bg = Words(straight[2 * j]), piece = Words(straight[2 * j + 1]);
    EXPECT_EQ(bg[1], "spr_map_path_bg") << j;
    EXPECT_EQ(piece[1], "spr_map_path_country") << j;
    EXPECT_EQ(piece[3], N(6.0 * double(j))) << j;
    EXPECT_EQ(piece[4], "100") << j;
    EXPECT_EQ(bg[3], piece[3]) << j;
    EXPECT_EQ(piece[7], "0") << j;
    EXPECT_EQ(bg[2] + " " + piece[2], "0 0") << j;
  }
  EXPECT_NE(Words(straight[0])[8], "16777215");  // the paper colour, not white
  EXPECT_EQ(Words(straight[1])[8], "16777215");
  EXPECT_EQ(plainDark, plainWhite);
  // Highlighted only: white animated background, road frame 0. Hovered: road frame 1.
  EXPECT_EQ(Words(highlighted[0])[2] + " " + Words(highlighted[0])[8], "2 16777215");
  EXPECT_EQ(Words(highlighted[1])[2], "0");
  EXPECT_EQ(Words(hovered[0])[2] + " " + Words(hovered[0])[8], "2 16777215");
  EXPECT_EQ(Words(hovered[1])[2], "1");
  // Types by position along the road.
  const Lines typedPieces = Pieces(typed), zeroPieces = Pieces(typedAtZero);
  ASSERT_EQ(typedPieces.size(), 10u);
  for (size_t j = 0; j < 10; ++j) {
    EXPECT_EQ(Words(typedPieces[j])[1], j < 5 ? "spr_map_path_country" : "spr_map_path_motorway") << j;
    EXPECT_EQ(Words(zeroPieces[j])[1], "spr_map_path_motorway") << j;
  }
  // No piece, but the good side stop's icon (rounded, from the origin) and the label.
  EXPECT_TRUE(Pieces(shortHovered).empty());
  EXPECT_EQ(MapDraw_Only(shortHovered, "draw_sprite "), Lines{"draw_sprite spr_icon_gas_small 0 20 31"});
  EXPECT_EQ(MapDraw_Only(shortHovered, "quill ").size(), 11u);  // format, spacing, 9 draws
  // The label: eight outline copies in the paper colour, then the type's colour.
  const std::string text = "[fa_center][fa_middle]12km\n5";
  Lines quills = MapDraw_Only(label, "quill ");
  ASSERT_EQ(quills.size(), 11u);
  EXPECT_EQ(quills[0], "quill format fnt_debug_small c_white");
  EXPECT_EQ(quills[1], "quill spacing 12");
  const int offsets[9][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, 1}, {0, -1}, {1, 0}, {-1, 0}, {0, 0}};
  const std::string paper = Words(straight[0])[8];
  for (int k = 0; k < 9; ++k) {
    const std::string blend = k < 8 ? paper : N(99 + 165 * 256 + 123 * 65536);
    EXPECT_EQ(quills[size_t(k) + 2],
              "quill " + blend + " " + N(30 + offsets[k][0]) + " " + N(101 + offsets[k][1]) + " " + text)
        << k;
  }
  EXPECT_EQ(MapDraw_Only(noSprites, "draw_sprite_ext spr_map_path_bg").size(), 10u);
  EXPECT_TRUE(Pieces(noSprites).empty());
  EXPECT_EQ(MapDraw_Only(noSprites, "quill ").back(), "quill 16777215 30 101 " + text);
}

// The sprite lines of a destination call, and its label's top position.
struct DestCase {
  const char* what;
  bool exists, available, goal, sidestop;
  double pulse, hovered, debug;
  const char* icons;
  double current;
  const char* sprites;  // the draw_sprite lines, ";"-joined
  double labelY;        // where the label (its last draw) stands
  const char* blend;
};

TEST(MapDraw, DestinationMarkers) {
  const DestCase cases[] = {
      {"reachable, blink off", true, true, false, false, 0, -1, -1, "", 0, "spr_map_dest 0 50 60", 44, "c_white_text"},
      {"reachable, blink on", true, true, false, false, 1, -1, -1, "", 0, "spr_map_dest 1 50 60", 44, "c_white_text"},
      {"hovered holds the lit frame", true, true, false, false, 0, 3, -1, "", 0, "spr_map_dest 1 50 60", 44,
       "c_white_text"},
      {"not reachable ignores the blink", true, false, false, false, 1, -1, -1, "", 0, "spr_map_dest 0 50 60", 44,
       "c_dark_white"},
      {"goal and side stop: the side stop", true, false, true, true, 0, -1, -1, "", 0, "spr_map_side_stop 0 50 60", 44,
       "c_dark_white"},
      {"goal", true, false, true, false, 0, -1, -1, "", 0, "spr_map_goal 0 50 60", 44, "c_dark_white"},
      {"debug pick marks it", true, false, false, false, 0, -1, 3, "", 0,
       "spr_map_dest 0 50 60;spr_map_dest_selectable 2 50 60", 44, "c_dark_white"},
      {"icons lift the label", true, false, false, false, 0, -1, -1, "[spr_icon_gas_small]", 0, "spr_map_dest 0 50 60",
       34, "c_dark_white"},
      {"the current one is lifted", true, false, false, false, 0, -1, -1, "", 3, "spr_map_dest 0 50 60", 34,
       "c_dark_white"},
      {"not present: only the label", false, true, false, false, 0, 3, 3, "", 0, "", 44, "c_white_text"},
  };
  MapWorld w;
  MapDrawLog log;
  std::vector<Lines> got;
  w.create = [&](const CScriptFrame& f) {
    Set(f, mv_grid_pos_x, CValue(10));
    Set(f, mv_grid_pos_y, CValue(20));
    for (int32_t d = 0; d < 4; ++d) {
      MapWorld_AddDest(f, d, 40, 40, 0);
      f.Of(Map(f), mv_dest_sprite)[d] = CValue(3335);  // the generator gives each its sprite
    }
    f.Of(Map(f), mv_dest_map_text)[3] = CValue("[fa_center]Elmford");
    Set(f, mv_dest_selectable_ii, CValue(2));
    // The creation's one-element array in quest_dest names no destination.
    ASSERT_EQ(f.Of(Map(f), mv_quest_dest).Get().Kind(), uint32_t(VALUE_ARRAY));
    for (const DestCase& c : cases) {
      f.Of(Map(f), mv_dest_exists)[3] = CValue(c.exists);
      f.Of(Map(f), mv_dest_available)[3] = CValue(c.available);
      f.Of(Map(f), mv_dest_is_goal)[3] = CValue(c.goal);
      f.Of(Map(f), mv_dest_is_sidestop)[3] = CValue(c.sidestop);
      f.Of(Map(f), mv_dest_icon_string)[3] = CValue(c.icons);
      Set(f, mv_dest_pulse_ii, CValue(c.pulse));
      Set(f, mv_dest_hovered, CValue(c.hovered));
      Set(f, mv_debug_dest, CValue(c.debug));
      Set(f, mv_dest_current, CValue(c.current));
      got.push_back(MapDraw_Call(f, qxl_Script_scr_map_draw_dest, {CValue(3)}));
    }
  };
  ASSERT_EQ(MapDraw_Run(w, log), "");
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t k = 0; k < got.size(); ++k) {
    const DestCase& c = cases[k];
    std::string sprites;
    for (const std::string& l : MapDraw_Only(got[k], "draw_sprite "))
      sprites += (sprites.empty() ? "" : ";") + l.substr(12);
    EXPECT_EQ(sprites, c.sprites) << c.what;
    const Lines quills = MapDraw_Only(got[k], "quill ");
    ASSERT_EQ(quills.size(), 11u) << c.what;
    EXPECT_EQ(quills[1], "quill spacing 10") << c.what;
    EXPECT_EQ(quills[2], "quill c_menu_bg 49 " + N(c.labelY - 1) + " [fa_center]Elmford") << c.what;
    EXPECT_EQ(quills[10], std::string("quill ") + c.blend + " 50 " + N(c.labelY) + " [fa_center]Elmford") << c.what;
    // The sprite comes before the label; the script sets no draw state.
    EXPECT_TRUE(MapDraw_Only(got[k], "draw_set_").empty()) << c.what;
  }
}

TEST(MapDraw, LegendPanels) {
  MapWorld w;
  w.icons = MapWorld_GameIcons();
  MapDrawLog log;
  Lines roadOpen, roadShut, iconOpen, iconUnder, bothShut, iconGamepad, iconMouse;
  double mapH = 0, border = 0, rlH = 0, rlX = 0, rlY = 0, icX = 0, icY = 0;
  w.create = [&](const CScriptFrame& f) {
    mapH = Get(f, mv_map_h);
    border = Get(f, mv_border_wh);
    rlH = Get(f, mv_rl_h);
    rlX = Get(f, mv_rl_x);
    rlY = Get(f, mv_rl_y);
    icX = Get(f, mv_ic_legend_x);
    Set(f, mv_rl_type_hovered, CValue(1));
    roadOpen = MapDraw_Call(f, qxl_Script_scr_map_draw_road_legend);
    Set(f, mv_rl_expanded, CValue(false));
    roadShut = MapDraw_Call(f, qxl_Script_scr_map_draw_road_legend);
    iconUnder = MapDraw_Call(f, qxl_Script_scr_map_draw_legend);  // road legend shut
    Set(f, mv_rl_expanded, CValue(true));
    Set(f, mv_gp_legend_y, CValue(2));
    iconMouse = MapDraw_Call(f, qxl_Script_scr_map_draw_legend);
    log.gamepad = true;
    iconGamepad = MapDraw_Call(f, qxl_Script_scr_map_draw_legend);
    log.gamepad = false;
    iconOpen = iconMouse;
    icY = Get(f, mv_ic_legend_y);
    // Both collapsed, the icon legend at its collapsed place.
    Set(f, mv_rl_expanded, CValue(false));
    Set(f, mv_ic_legend_expanded, CValue(false));
    Set(f, mv_ic_legend_y, CValue(mapH - border));
    bothShut = MapDraw_Call(f, qxl_Script_scr_map_draw_legend);
  };
  ASSERT_EQ(MapDraw_Run(w, log), "");
  // The collapsed road legend: only its tab, ending one pixel above map_h - border.
  const Lines shutRects = MapDraw_Only(roadShut, "draw_rectangle");
  ASSERT_EQ(shutRects.size(), 1u);
  EXPECT_EQ(Words(shutRects[0])[4], N(mapH - border - 1));
  EXPECT_TRUE(MapDraw_Only(roadShut, "draw_sprite").empty());
  // Open: the backdrop only on row 3, under that row's pieces; the hovered
  // row's 64 x 8 outline from one pixel left of it; pieces frame 1 there.
  const Lines backdrops = MapDraw_Only(roadOpen, "draw_sprite_ext spr_map_city_backdrop");
  ASSERT_EQ(backdrops.size(), 1u);
  const double row3x = rlX + 74, row3y = rlY + 2 + 8 + 3;
  EXPECT_EQ(Words(backdrops[0])[2] + " " + Words(backdrops[0])[3] + " " + Words(backdrops[0])[4],
            "3 " + N(row3x) + " " + N(row3y));
  const int backdropAt = MapDraw_Find(roadOpen, "draw_sprite_ext spr_map_city_backdrop");
  EXPECT_EQ(MapDraw_Find(roadOpen, "draw_sprite_ext spr_map_path_city"), backdropAt + 1);
  const double row1x = rlX + 4, row1y = rlY + 2 + 8 + 3;
  EXPECT_GE(MapDraw_Find(roadOpen, "draw_rectangle " + N(row1x - 1) + " " + N(row1y) + " " + N(row1x + 62) + " " +
                                       N(row1y + 7) + " true"),
            0);
  const Lines motorway = MapDraw_Only(roadOpen, "draw_sprite_ext spr_map_path_motorway");
  ASSERT_EQ(motorway.size(), 2u);
  EXPECT_EQ(Words(motorway[0])[2] + Words(motorway[1])[2], "11");
  EXPECT_EQ(Words(MapDraw_Only(roadOpen, "draw_sprite_ext spr_map_path_country")[0])[2], "0");
  // Over the open road legend the icon legend is rl_h higher and one pixel
  // shorter than over the shut one.
  const auto box = [](const Lines& l) { return Words(MapDraw_Only(l, "draw_rectangle")[0]); };
  const auto open = box(iconOpen), under = box(iconUnder);
  EXPECT_EQ(Num(CValue(std::stod(under[2]))) - std::stod(open[2]), rlH);
  EXPECT_EQ((std::stod(under[4]) - std::stod(under[2])) - (std::stod(open[4]) - std::stod(open[2])), 1);
  EXPECT_EQ(open[2], N(icY - 1 - rlH));
  // Both shut: both tabs end on map_h - border - 1.
  const auto tab = Words(MapDraw_Only(bothShut, "draw_rectangle").back());
  EXPECT_EQ(tab[4], N(mapH - border - 1));
  EXPECT_EQ(MapDraw_Only(bothShut, "draw_rectangle").size(), 1u);
  // The gamepad's corner marker: four corners on row 2 only, with a gamepad only.
  EXPECT_TRUE(MapDraw_Only(iconMouse, "draw_sprite_ext spr_map_marker_corners").empty());
  const Lines corners = MapDraw_Only(iconGamepad, "draw_sprite_ext spr_map_marker_corners");
  ASSERT_EQ(corners.size(), 4u);
  const double ix = icX + 7, iy = icY - 1 - rlH + 12 * 2 + 7, h = 8;  // marker_grid_wh 16
  EXPECT_EQ(Words(corners[0])[2] + " " + Words(corners[0])[3] + " " + Words(corners[0])[4],
            "0 " + N(ix - 5 + h) + " " + N(iy - 5 + h));
  EXPECT_EQ(Words(corners[3])[2] + " " + Words(corners[3])[3] + " " + Words(corners[3])[4],
            "3 " + N(ix - 5 + 11 - h) + " " + N(iy - 5 + 11 - h));
  // Eyes: frame 1 for the shown gas row (the creation's only one), 0 elsewhere.
  const Lines eyes = MapDraw_Only(iconOpen, "draw_sprite_ext spr_map_eye");
  ASSERT_EQ(eyes.size(), 9u);
  EXPECT_EQ(Words(eyes[3])[2], "1");
  EXPECT_EQ(Words(eyes[0])[2], "0");
}

TEST(MapDraw, RoadSignAndEffects) {
  struct SignCase {
    const char* what;
    const char* t0;
    const char* t1;
    double g0, g1;
    double h;        // box height
    bool gas, time;  // corrections drawn
  } const cases[] = {
      {"nothing changed", "2:10", "2:10", 30, 30, 26, false, false},
      {"time only", "2:10", "2:40", 30, 30, 34, false, true},
      {"gas only", "2:10", "2:10", 30, 24, 26, true, false},
      {"both", "2:10", "1:55", 30, 36, 34, true, true},
  };
  MapWorld w;
  MapDrawLog log;
  std::vector<Lines> got;
  Lines none, noEffects, effects;
  const SignCase* now = nullptr;
  w.answers["scr_road_get_time_string"] = [&](const CScriptFrame& f) {
    return CValue(f.Arg(1).Bool() ? now->t1 : now->t0);
  };
  w.answers["scr_road_calc_gas_cost"] = [&](const CScriptFrame& f) {
    return CValue(f.Arg(1).Bool() ? now->g1 : now->g0);
  };
  w.create = [&](const CScriptFrame& f) {
    MapWorld_AddDest(f, 0, 0, 0, 0);
    Road(f, 0, 0, 60, 100);
    Global(var_MX) = CValue(100.4);
    Global(var_MY) = CValue(50.6);
    none = MapDraw_Call(f, qxl_Script_scr_map_draw_road_sign);
    Set(f, mv_path_hovered, CValue(0));
    for (const SignCase& c : cases) {
      now = &c;
      got.push_back(MapDraw_Call(f, qxl_Script_scr_map_draw_road_sign));
    }
    Set(f, mv_current_bonus_show, CValue(2));
    noEffects = MapDraw_Call(f, qxl_Script_scr_map_draw_bonuses);
    f.Of(Map(f), mv_bonuses)[2] = CValue(2);
    f.Of(Map(f), mv_bonus_string)[2] = CValue("Active Road Effects:\n[c_bonus_pos] + Grip\n[/color]");
    effects = MapDraw_Call(f, qxl_Script_scr_map_draw_bonuses);
  };
  ASSERT_EQ(MapDraw_Run(w, log), "");
  EXPECT_TRUE(none.empty());
  const double px = 100, py = 51;  // the pointer, rounded
  for (size_t k = 0; k < got.size(); ++k) {
    const SignCase& c = cases[k];
    const Lines rects = MapDraw_Only(got[k], "draw_rectangle");
    ASSERT_EQ(rects.size(), 2u) << c.what;
    EXPECT_EQ(rects[0], "draw_rectangle " + N(px + 5) + " " + N(py) + " " + N(px + 47) + " " + N(py + c.h) + " false")
        << c.what;
    const Lines quills = MapDraw_Only(got[k], "quill ");
    ASSERT_EQ(quills.size(), 11u) << c.what;
    EXPECT_EQ(Words(quills.back())[2] + " " + Words(quills.back())[3], N(px + 7) + " " + N(py + 1)) << c.what;
    EXPECT_EQ(quills.back().find("[fa_left][fa_top]"), std::string("quill ").size() + Words(quills.back())[1].size() +
                                                           Words(quills.back())[2].size() +
                                                           Words(quills.back())[3].size() + 3)
        << c.what;
    const Lines texts = MapDraw_Only(got[k], "draw_text");
    Lines want;
    if (c.gas) want.push_back("draw_text " + N(px + 35) + " " + N(py + 1) + " " + N(c.g1));
    if (c.time) want.push_back("draw_text " + N(px + 21) + " " + N(py + 24) + " " + c.t1);
    EXPECT_EQ(texts, want) << c.what;
    EXPECT_EQ(MapDraw_Only(got[k], "draw_sprite_ext spr_map_gas_mark").size(), c.gas ? 1u : 0u) << c.what;
    EXPECT_EQ(MapDraw_Only(got[k], "draw_sprite_ext spr_map_time_mark").size(), c.time ? 1u : 0u) << c.what;
  }
  EXPECT_TRUE(noEffects.empty());
  const Lines q = MapDraw_Only(effects, "quill ");
  ASSERT_EQ(q.size(), 9u);  // no settings of its own: the tags at its head anchor it
  EXPECT_EQ(q.back(), "quill c_white " + N(5 + 4) + " " + N(200 - 5 - 4) +
                          " [fa_left][fa_bottom][fnt_debug_small]Active Road Effects:\n[c_bonus_pos] + Grip\n[/color]");
  EXPECT_EQ(Words(q[0])[1], "c_menu_bg");
}

}  // namespace map_draw_test
