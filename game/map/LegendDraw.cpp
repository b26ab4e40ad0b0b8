// The map's two legend panels in its lower right corner: the road-type rows
// and the icon rows (icon, eye, title, and a corner marker on the gamepad's
// row), each with a tab that stays while the panel is collapsed.
// Invariants: both scripts leave font fnt_map, colour legend_bg_col, centred
// and top-aligned text behind; a collapsed road legend's tab rests on the
// map's bottom border, and with both collapsed the two tabs end on one line.
#include "game/map/MapDrawKit.h"
#include "game/map/MapScripts.h"

namespace legend_draw {

using namespace map_draw_kit;

constexpr double kCityBackdrop = 3379, kEye = 4041;

// Fills the tab just above the panel's top edge y1: with y1 = 100, h = 10 and down = 0 it spans y
// 90 to 99. Both draw scripts call this last, so the font, colour and alignment set here are the
// ones they leave behind.
void Tab(const CScriptFrame& f, double x1, double y1, double w, double h, const CValue& title, double down) {
  const double tx1 = x1 - 1, tx2 = tx1 + w, ty1 = y1 - h + down, ty2 = y1 - 1 + down;
  Colour(f, Me(f, mv_legend_border_col));
  Rect(f, tx1, ty1, tx2, ty2, false);
  Font(f, Asset(f, "fnt_map"));
  Colour(f, Me(f, mv_legend_bg_col));
  Align(f, 1, 0);
  Text(f, tx1 + w * 0.5, ty1 + 2, title);
}

// The outline goes on after the fill, which would otherwise cover it, and its colour stays set for
// the caller.
void Box(const CScriptFrame& f, double x1, double y1, double x2, double y2) {
  Colour(f, Me(f, mv_legend_bg_col));
  Rect(f, x1, y1, x2, y2, false);
  Colour(f, Me(f, mv_legend_border_col));
  Rect(f, x1, y1, x2, y2, true);
}

}  // namespace legend_draw

// Collapsed, the panel ignores rl_y and takes the tab's place from the map's height. In a mode
// other than "road_info" the expanded box stays empty under its tab.
QXL_SCRIPT(scr_map_draw_road_legend) {
  using namespace legend_draw;
  const double x1 = MeN(f, mv_rl_x), x2 = x1 + MeN(f, mv_rl_w);
  double y1 = MeN(f, mv_rl_y);
  const double y2 = y1 + MeN(f, mv_rl_h);
  const bool expanded = Flag(Me(f, mv_rl_expanded));
  if (expanded) {
    Box(f, x1, y1, x2, y2);
    const CValue text = Me(f, mv_legend_text_col);
    Colour(f, text);
    f.Call(mfn_draw_set_valign, {CValue(0)});
    if (IsText(Me(f, mv_rl_mode), "road_info")) {
      Font(f, Asset(f, "fnt_map"));
      f.Call(mfn_draw_set_halign, {CValue(0)});
      const int32_t rows = Int(Me(f, mv_rl_road_types), 0);
      const int32_t hovered = Int(Me(f, mv_rl_type_hovered), -1);
      const double nameX = MeN(f, mv_rl_road_type_sprite_w) + 8;
      const CValue white(16777215);
      for (int32_t i = 0; i < rows; ++i) {
        const double rx = x1 + Num(MeAt(f, mv_rl_type_x, i)), ry = y1 + Num(MeAt(f, mv_rl_type_y, i));
        // Index 3 is "city" in the order Create fills, so reordering the road types there must
        // change it here. The backdrop is drawn first to lie under the road pieces.
        if (i == 3) SpriteExt(f, CValue(kCityBackdrop), 3, rx, ry, 1, 1, 0, Me(f, mv_city_col_normal), 1);
        const CValue piece = RoadTypeSprite(f, MeAt(f, mv_rl_road_type, i));
        double frame = 0;
        if (hovered == i) {
          frame = 1;
          Colour(f, text);
          Rect(f, rx - 1, ry, rx + 62, ry + 7, true);
        }
        // Two copies six pixels apart form a short stretch of road; a row without a sprite still
        // gets its name.
        if (IsSprite(piece)) {
          SpriteExt(f, piece, frame, rx + 4, ry + 4, 1, 1, 0, white, 1);
          SpriteExt(f, piece, frame, rx + 10, ry + 4, 1, 1, 0, white, 1);
        }
        Colour(f, text);
        Text(f, rx + nameX, ry, MeAt(f, mv_rl_road_name, i));
      }
    }
  } else {
    y1 = MeN(f, mv_map_h) - MeN(f, mv_border_wh);
  }
  Tab(f, x1, y1, MeN(f, mv_rl_tab_w), MeN(f, mv_rl_tab_h), Me(f, mv_rl_title), 0);
}
GAME_BIND_SCRIPT(scr_map_draw_road_legend);

// Unlike the road legend, this script works out no collapsed position of its own, so ic_legend_y
// must already hold it.
QXL_SCRIPT(scr_map_draw_legend) {
  using namespace legend_draw;
  const bool gp = Flag(Call(f, mcall_input_player_using_gamepad));
  const double x1 = MeN(f, mv_ic_legend_x), x2 = x1 + MeN(f, mv_ic_legend_w);
  double y1 = MeN(f, mv_ic_legend_y) - 1, y2 = MeN(f, mv_ic_legend_y) + MeN(f, mv_ic_legend_h) - 1;
  const bool roadOpen = Flag(Me(f, mv_rl_expanded)), open = Flag(Me(f, mv_ic_legend_expanded));
  // With Create's values, a border b and a road legend of height R, the bottom edge moves from 199
  // - b to 198 - b - R. The road box starts at 200 - b - R, which leaves one line between them.
  if (roadOpen) {
    y1 -= MeN(f, mv_rl_h);
    y2 -= MeN(f, mv_rl_h) + 1;
  }
  if (open) {
    Box(f, x1, y1, x2, y2);
    Align(f, 0, 1);
    Font(f, Asset(f, "fnt_map"));
    const CValue border = Me(f, mv_legend_border_col);
    Colour(f, border);
    const int32_t rows = Int(Me(f, mv_ic_legend_icons), 0);
    const double segment = MeN(f, mv_ic_legend_segment_h), eyeX = MeN(f, mv_ic_legend_eye_x_extra);
    const double iconX = MeN(f, mv_ic_legend_icon_x), iconY = MeN(f, mv_ic_legend_icon_y);
    const int32_t gpRow = Int(Me(f, mv_gp_legend_y), -1);
    for (int32_t i = 0; i < rows; ++i) {
      const double ix = x1 + iconX, iy = y1 + segment * i + iconY;
      SpriteExt(f, MeAt(f, mv_ic_legend_icon, i), 1, ix, iy, 1, 1, 0, border, 1);
      const double ex = ix + eyeX;
      SpriteExt(f, CValue(kEye), Flag(MeAt(f, mv_ic_legend_icon_active, i)) ? 1 : 0, ex, iy, 1, 1, 0, border, 1);
      Text(f, ex + 10, iy, MeAt(f, mv_ic_legend_option_title, i));
      // Create starts gp_legend_y at 0, so without the gamepad test row 0 would be marked for
      // mouse players too.
      if (gp && gpRow == i) {
        const double h = MeN(f, mv_marker_grid_wh) * 0.5;
        // The corners are inset by half the marker size from an 11-pixel square starting at ix -
        // 5. At size 16 they cross over: left is ix + 3 and right is ix - 2.
        const double left = ix - 5 + h, right = ix - 5 + 11 - h, top = iy - 5 + h, bottom = iy - 5 + 11 - h;
        const CValue marker = Me(f, mv_marker_sprite), white(16777215);
        SpriteExt(f, marker, 0, left, top, 1, 1, 0, white, 1);
        SpriteExt(f, marker, 1, right, top, 1, 1, 0, white, 1);
        SpriteExt(f, marker, 2, left, bottom, 1, 1, 0, white, 1);
        SpriteExt(f, marker, 3, right, bottom, 1, 1, 0, white, 1);
      }
    }
  }
  // y1 was set one above ic_legend_y, so with both panels collapsed the shift of 1 cancels that
  // and lines this tab up with the road legend's.
  Tab(f, x1, y1, MeN(f, mv_ic_legend_tab_w), MeN(f, mv_ic_legend_tab_h), Me(f, mv_ic_legend_title),
      !roadOpen && !open ? 1 : 0);
}
GAME_BIND_SCRIPT(scr_map_draw_legend);
