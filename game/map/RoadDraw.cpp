// One road of the map drawn as pieces along its engine path: a tinted
// background piece then the road-type piece, turned along the road, one
// spacing apart; a fading road shows only its first part. The hovered road
// also gets its side-stop icons and its length label.
// Invariants: pieces are laid at j / count for j < count x drawn fraction,
// so a road never draws a piece at its very end; the colour argument never
// changes the picture; the older path-line variant has no caller.
#include <cmath>
#include <string>

#include "engine/value/CoreBuiltins.h"
#include "game/map/MapDrawKit.h"
#include "game/map/MapScripts.h"

namespace road_draw {

using namespace map_draw_kit;

constexpr double kPathBgSprite = 3361;

double PathX(const CScriptFrame& f, const CValue& path, double t) {
  return Num(f.Call(mfn_path_get_x, {path, CValue(t)}));
}
double PathY(const CScriptFrame& f, const CValue& path, double t) {
  return Num(f.Call(mfn_path_get_y, {path, CValue(t)}));
}
// point_direction's own arithmetic, without a built-in call per piece.
double Direction(const CScriptFrame&, double x1, double y1, double x2, double y2) {
  return double(Math_PointDirection(float(x1), float(y1), float(x2), float(y2)));
}

// The side-stop icon of a side-stop table row, -1 when the row is missing.
CValue SideStopIcon(const CScriptFrame& f, const CValue& id) {
  const CValue options = Read(f, "obj_destination_list", mv_side_stop_option);
  const int32_t row = Int(id, -1);
  if (!IsNumber(id) || row < 0 || row >= options.Length()) return CValue(-1);
  const CValue option = Elem(Elem(options, row), 0);
  const CValue kind = Call(f, mcall_scr_destination_option_get_id, {option});
  const CValue icon = Elem(Read(f, "obj_destination_list", mv_option_ss_icon), Int(kind, 0));
  return f.Call(qxl_Script_scr_sss_icon_get_small, {icon});
}

}  // namespace road_draw

// The side-stop icons of a road, at their map positions from the origin
// (shared with the map's Draw End, which draws every visible road's).
void MapDraw_SideStopIcons(const CScriptFrame& f, int32_t road) {
  using namespace road_draw;
  const double gx = MeN(f, mv_grid_pos_x), gy = MeN(f, mv_grid_pos_y);
  const int32_t stops = Int(MeAt(f, mv_road_side_stops, road), 0);
  const CValue ids = MeAt(f, mv_road_side_stop_id, road), xs = MeAt(f, mv_road_side_stop_x, road);
  const CValue ys = MeAt(f, mv_road_side_stop_y, road);
  for (int32_t s = 0; s < stops; ++s) {
    const CValue small = SideStopIcon(f, Elem(ids, s));
    if (!SpriteOk(f, small)) continue;  // a row outside the side-stop table
    Sprite(f, small, 0, Round(f, gx + Num(Elem(xs, s))), Round(f, gy + Num(Elem(ys, s))));
  }
}

QXL_SCRIPT(scr_map_draw_path_with_sprites) {
  using namespace road_draw;
  const double x = Num(f.Arg(0)), y = Num(f.Arg(1));
  const int32_t road = Int(f.Arg(2), 0);
  const CValue path = Elem(Me(f, mv_road_path), road);
  const double spacing = SpriteW(f, Asset(f, "spr_map_path_spacing")) - 1;
  const double length = Num(f.Call(mfn_path_get_length, {path}));
  const double count = spacing > 0 ? Round(f, length / spacing) : 0;
  const double px = PathX(f, path, 0), py = PathY(f, path, 0);
  double a = 1;
  if (Flag(Me(f, mv_path_fade))) {
    const int32_t fading = Int(Me(f, mv_fade_paths), 0);
    const CValue list = Me(f, mv_fading_path);
    for (int32_t i = 0; i < fading; ++i) {
      if (Int(list[i], -1) == road) a = MeN(f, mv_path_fade_alpha);
    }
  }
  const bool hovered = Int(Me(f, mv_path_hovered), -1) == road;
  const bool highlight = Flag(MeAt(f, mv_road_highlight, road));
  const CValue startType = MeAt(f, mv_road_start_road_type, road);
  const int32_t changes = Int(MeAt(f, mv_road_type_changes, road), 0);
  const CValue changePos = MeAt(f, mv_road_type_change_pos, road), changeType = MeAt(f, mv_road_type_change, road);
  const CValue bgNormal = Me(f, mv_path_bg_col_normal), bgHl = Me(f, mv_path_bg_col_hl);
  const double bgHoverFrame = MeN(f, mv_path_bg_sprite_hovered_ii);
  const CValue bgSprite(kPathBgSprite), white(16777215);
  // The road-type sprite is asked once per stretch of one type, and each
  // piece's neighbour is the previous piece's point.
  CValue lastType, piece;
  double prevX = 0, prevY = 0;
  for (int32_t j = 0; j < count * a; ++j) {
    const double t = j / count;
    const double x1 = PathX(f, path, t), y1 = PathY(f, path, t);
    double angle;
    if (j > 0) {
      angle = Direction(f, std::nearbyint(prevX), std::nearbyint(prevY), x1, y1);
    } else {
      angle = Direction(f, x1, y1, PathX(f, path, 1 / count), PathY(f, path, 1 / count));
    }
    prevX = x1;
    prevY = y1;
    CValue type = startType;
    for (int32_t k = 0; k < changes; ++k) {
      if (t >= Num(Elem(changePos, k))) type = Elem(changeType, k);
    }
    if (j == 0 || !(type == lastType)) {
      piece = RoadTypeSprite(f, type);
      lastType = type;
    }
    double roadFrame = 0, bgFrame = 0;
    CValue tint = bgNormal;
    if (hovered) {
      tint = bgHl;
      bgFrame = bgHoverFrame;
      roadFrame = 1;
    }
    if (highlight) {
      tint = bgHl;
      bgFrame = bgHoverFrame;
    }
    const double dx = x + x1 - px, dy = y + y1 - py;
    SpriteExt(f, bgSprite, bgFrame, dx, dy, 1, 1, angle, tint, 1);
    if (IsSprite(piece)) SpriteExt(f, piece, roadFrame, dx, dy, 1, 1, angle, white, 1);
  }
  if (!hovered) return;
  MapDraw_SideStopIcons(f, road);
  const double lx = x - px + PathX(f, path, 0.5), ly = y - py + PathY(f, path, 0.5) + 1;
  CValue colour = Call(f, mcall_scr_map_path_get_color, {startType});
  if (!IsNumber(colour)) colour = CValue(16777215);  // no answer: white, as for an unknown type
  Font(f, Asset(f, "fnt_map"));
  Align(f, 1, 1);
  Colour(f, Global(var_TEXT_COL).Get());
  const std::string text =
      "[fa_center][fa_middle]" + Str(f, MeAt(f, mv_road_length_km, road)) + "km\n" + Str(f, CValue(road));
  const CValue e = Element(f, CValue(text.c_str()));
  Member(f, e, mv_starting_format, {CValue("fnt_debug_small"), CValue("c_white")});
  Member(f, e, mv_line_spacing, {CValue(12)});
  Outlined(f, e, lx, ly, Me(f, mv_bg_col), colour);
}
GAME_BIND_SCRIPT(scr_map_draw_path_with_sprites);

// The older variant: the path as a line with red pieces per typed stretch.
QXL_SCRIPT(scr_map_draw_path) {
  using namespace road_draw;
  const CValue path = f.Arg(2);
  const CValue roadV = Call(f, mcall_scr_map_path_get_road, {path});
  const int32_t road = Int(roadV, -1);
  const double x = Round(f, Num(f.Arg(0))), y = Round(f, Num(f.Arg(1)));
  const double px = PathX(f, path, 0), py = PathY(f, path, 0);
  Colour(f, f.Arg(3));
  f.Call(mfn_draw_path, {path, CValue(x), CValue(y), CValue(false)});
  const double w = SpriteW(f, Asset(f, "spr_map_path_spacing"));
  const int32_t stretches = Int(MeAt(f, mv_road_sub_paths, road), 0);
  const CValue subs = MeAt(f, mv_road_sub_path, road);
  const CValue red = f.Call(mfn_make_colour_rgb, {CValue(255), CValue(0), CValue(0)});
  for (int32_t s = 0; s < stretches; ++s) {
    const CValue sub = Elem(subs, s);
    const double n = w > 0 ? Round(f, Num(f.Call(mfn_path_get_length, {sub})) / w) : 0;
    const double sx = PathX(f, sub, 0), sy = PathY(f, sub, 0);
    for (int32_t j = 0; j <= n - 2; ++j) {
      const double x1 = PathX(f, sub, j / n), y1 = PathY(f, sub, j / n);
      const double angle = j > 0 ? Direction(f, PathX(f, sub, (j - 1) / n), PathY(f, sub, (j - 1) / n), x1, y1)
                                 : Direction(f, x1, y1, PathX(f, sub, (j + 1) / n), PathY(f, sub, (j + 1) / n));
      SpriteExt(f, Asset(f, "spr_map_path_spacing"), 0, x - px + sx + x1, y - py + sy + y1, 1, 1, angle, red, 1);
    }
  }
  const int32_t points = Int(f.Call(mfn_path_get_number, {path}), 0);
  for (int32_t k = 0; k < points; ++k) {
    if (!f.Call(mfn_keyboard_check, {CValue(16)}).Bool()) continue;
    Font(f, Asset(f, "fnt_map"));
    Align(f, 1, 1);
    Colour(f, red);
    f.Call(mfn_draw_set_alpha, {CValue(0.5)});
    Text(f, x + Num(f.Call(mfn_path_get_point_x, {path, CValue(k)})) - px,
         y + Num(f.Call(mfn_path_get_point_y, {path, CValue(k)})) - py, CValue(Str(f, roadV).c_str()));
    f.Call(mfn_draw_set_alpha, {CValue(1)});
  }
}
GAME_BIND_SCRIPT(scr_map_draw_path);
