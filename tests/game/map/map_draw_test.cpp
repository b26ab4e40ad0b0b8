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
  Lines straight, hovered, highlighted, plainDark, plainWhite, typed, typedAtZero, shortHovered, label;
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
    EXPECT_EQ(quills[size_t(k) + 2], "quill " + blend + " " + N(30 + offsets[k][0]) + " " + N(101 + offsets[k][1]) +
                                         " " + text)
        << k;
  }
}

}  // namespace map_draw_test
