// The hovered road's sign beside the pointer (its info text, and the gas
// cost and time its modifiers change, in the pen's colour) and the active
// road effects of the shown road type, anchored at their bottom-left corner.
// Invariants: the sign is placed by the pointer alone (a sign near an edge
// is cut, not moved); the two corrections are drawn independently; the
// effects text grows upward from its anchor, nothing measures it.
#include <string>

#include "game/map/MapDrawKit.h"
#include "game/map/MapScripts.h"

namespace road_sign_draw {

using namespace map_draw_kit;

constexpr double kGasMark = 3343, kTimeMark = 3386, kValueFont = 5;

}  // namespace road_sign_draw

QXL_SCRIPT(scr_map_draw_road_sign) {
  using namespace road_sign_draw;
  const int32_t road = Int(Me(f, mv_path_hovered), -1);
  if (road == -1) return;
  double x = Round(f, Num(Global(var_MX).Get())) + 5, y = Round(f, Num(Global(var_MY).Get()));
  const double w = 42;
  double h = 26;
  const CValue r(road);
  const std::string t0 = Str(f, Call(f, mcall_scr_road_get_time_string, {r, CValue(false)}));
  const std::string t1 = Str(f, Call(f, mcall_scr_road_get_time_string, {r, CValue(true)}));
  if (t0 != t1) h += 8;
  Colour(f, Me(f, mv_legend_bg_col));
  Rect(f, x, y, x + w, y + h, false);
  Colour(f, Me(f, mv_legend_border_col));
  Rect(f, x, y, x + w, y + h, true);
  Font(f, Asset(f, "fnt_map"));
  Align(f, 1, 1);
  Colour(f, Global(var_TEXT_COL).Get());
  const std::string text = "[fa_left][fa_top]" + Str(f, f.Call(qxl_Script_scr_map_road_get_info_string, {r}));
  y += 1;
  x += 2;
  const CValue e = Element(f, CValue(text.c_str()));
  Member(f, e, mv_starting_format, {CValue("fnt_debug_small"), CValue("c_white")});
  Member(f, e, mv_line_spacing, {CValue(12)});
  Outlined(f, e, x, y, Me(f, mv_legend_border_col), Me(f, mv_legend_bg_col));
  const CValue pen = Me(f, mv_pen_marker_color);
  const CValue g0 = Call(f, mcall_scr_road_calc_gas_cost, {r, CValue(false)});
  const CValue g1 = Call(f, mcall_scr_road_calc_gas_cost, {r, CValue(true)});
  if (!(g0 == g1)) {
    const double gx = x + 16, gy = y - 2;
    SpriteExt(f, CValue(kGasMark), 0, gx, gy, 1, 1, 0, pen, 1);
    Colour(f, pen);
    Align(f, 0, 0);
    Font(f, CValue(kValueFont));
    Text(f, gx + 12, gy + 2, CValue(Str(f, g1).c_str()));
  }
  if (t0 != t1) {
    const double sx = x + 16, sy = y + 11;
    SpriteExt(f, CValue(kTimeMark), 0, sx, sy, 1, 1, 0, pen, 1);
    Colour(f, pen);
    Align(f, 0, 0);
    Font(f, CValue(kValueFont));
    Text(f, sx - 2, sy + 12, CValue(t1.c_str()));
  }
}
GAME_BIND_SCRIPT(scr_map_draw_road_sign);

QXL_SCRIPT(scr_map_draw_bonuses) {
  using namespace road_sign_draw;
  const int32_t shown = Int(Me(f, mv_current_bonus_show), -1);
  if (shown == -1 || !(Num(MeAt(f, mv_bonuses, shown)) > 0)) return;
  Align(f, 0, 2);
  Font(f, Asset(f, "fnt_map"));
  Colour(f, Me(f, mv_legend_bg_col));
  Colour(f, Me(f, mv_legend_border_col));
  const std::string text = "[fa_left][fa_bottom][fnt_debug_small]" + Str(f, MeAt(f, mv_bonus_string, shown));
  Outlined(f, Element(f, CValue(text.c_str())), MeN(f, mv_bonuses_x), MeN(f, mv_bonuses_y), CValue("c_menu_bg"),
           CValue("c_white"));
}
GAME_BIND_SCRIPT(scr_map_draw_bonuses);
