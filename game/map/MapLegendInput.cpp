// The two legend panels under the pointer and the gamepad: the gamepad
// legend mode (shoulder buttons in and out, the stick walking the icon
// rows), the road-info tab and its road-type rows, the icon legend's rows,
// eyes and tab.
// Invariants: a panel or tab under the pointer takes it off the map
// (inside_map false); the gamepad row stays within the icon rows; an eye
// toggle rebuilds every destination's icon string at once.
#include <algorithm>

#include "game/map/MapScreenKit.h"

namespace map_legend_input {

using namespace map_screen;

// The flag and the panel's position change together here, so use this instead of setting either
// alone: hit tests place the rows and the tab by `ic_legend_y`, not by the flag.
void SetIconLegend(const CScriptFrame& f, bool expanded) {
  f.Self(mv_ic_legend_expanded) = CValue(expanded);
  f.Self(mv_ic_legend_y) = Me(f, expanded ? mv_ic_legend_y_expanded : mv_ic_legend_y_collapsed);
}

// The icon legend's box edges (Y shifted up while the road legend is open).
struct Box {
  double x0, x1, y0, y1;
};
// With y 100, height 60 and a road legend 40 high, the box spans 99 to 159 while that legend is
// closed. Open, it spans 59 to 118: the bottom edge moves up one pixel more than the top.
Box IconBox(const CScriptFrame& f) {
  Box b;
  b.x0 = MeN(f, mv_ic_legend_x);
  b.x1 = b.x0 + MeN(f, mv_ic_legend_w);
  b.y0 = MeN(f, mv_ic_legend_y) - 1;
  b.y1 = MeN(f, mv_ic_legend_y) + MeN(f, mv_ic_legend_h) - 1;
  if (Flag(Me(f, mv_rl_expanded))) {
    b.y0 -= MeN(f, mv_rl_h);
    b.y1 -= MeN(f, mv_rl_h) + 1;
  }
  return b;
}

void Row(const CScriptFrame& f, const MapFrame& m, const Box& b, int32_t u) {
  // An icon and its eye are squares of side `wh` whose corner lies `off` before the anchor. With
  // an anchor at 20, `off` 8 and `wh` 16, the square covers 12 to 28.
  const double ix = b.x0 + MeN(f, mv_ic_legend_icon_x);
  const double iy = b.y0 + MeN(f, mv_ic_legend_segment_h) * u + MeN(f, mv_ic_legend_icon_y);
  const double ex = ix + MeN(f, mv_ic_legend_eye_x_extra);
  const double off = MeN(f, mv_ic_legend_icon_offset), wh = MeN(f, mv_ic_legend_icon_wh);
  const bool onIcon = InBox(m.mx, m.my, ix - off, iy - off, ix - off + wh, iy - off + wh);
  const bool onEye = InBox(m.mx, m.my, ex - off, iy - off, ex - off + wh, iy - off + wh);
  // The gamepad has no pointer on the row, so its selected row counts as being on the icon and on
  // the eye at once.
  const bool selected = m.pad && IsText(Me(f, mv_gp_mode), "legend") && Int(Me(f, mv_gp_legend_y)) == u;
  if (onIcon || selected) {
    SetMouseFrame(f, 2);
    // Rows and options are numbered apart: if row 2 holds option id 5, the title and text are read
    // at index 5.
    const int32_t o = Int(MeAt(f, mv_ic_legend_option_id, u));
    const CValue titles = Read(f, "obj_destination_list", msv_option_title);
    const CValue texts = Read(f, "obj_destination_list", msv_option_desc);
    Tooltip(f, {CValue(0), CValue(0), Elem(titles, o), Elem(texts, o)});
  }
  if (!(onEye || selected)) return;
  SetMouseFrame(f, 1);
  // With a gamepad the selected row has already shown its option's tooltip, and the eye's own
  // would compete with it.
  if (!m.pad) {
    Tooltip(f, {CValue(0), CValue(0), Call(f, mcall_scr_menu_text_get, {CValue("map_eye_icon_title")}),
                Call(f, mcall_scr_menu_text_get, {CValue("map_eye_icon_text")})});
  }
  if (ClickPressed(f) || (m.pad && VerbPressed(f, "accept"))) {
    PlayClick(f);
    // The flag is flipped before the script runs, so that the rebuilt icon strings already follow
    // the new choice.
    f.Self(mv_ic_legend_icon_active)[u] = CValue(!Flag(MeAt(f, mv_ic_legend_icon_active, u)));
    f.Call(qxl_Script_scr_map_dests_update_icon_string);
  }
}

}  // namespace map_legend_input

void MapScreen_LegendMode(const CScriptFrame& f, const map_screen::MapFrame& m) {
  using namespace map_legend_input;
  const bool calendar = Flag(Me(f, mv_gp_calendar_focus));
  // The two modes are branches of one chain, so the shoulder press that enters legend mode cannot
  // also leave it in the same frame. Leaving needs the pad too: when the player switches to the
  // mouse the mode stays "legend", but Row and MapScreen_IconLegend ignore it without the pad.
  if (IsText(Me(f, mv_gp_mode), "normal") && m.pad) {
    if (Flag(Me(f, mv_ic_legend_expanded))) SetIconLegend(f, false);
    if (!calendar && !Flag(Me(f, mv_gp_ignore_rb)) && (VerbPressed(f, "lb") || VerbPressed(f, "rb"))) {
      f.Self(mv_gp_mode) = CValue("legend");
      PlayClick(f);
      SetIconLegend(f, true);
    }
  } else if (IsText(Me(f, mv_gp_mode), "legend") && !calendar) {
    if (m.pad && (VerbPressed(f, "lb") || VerbPressed(f, "rb") || VerbPressed(f, "cancel"))) {
      f.Self(mv_gp_mode) = CValue("normal");
      PlayClick(f);
      SetIconLegend(f, false);
    }
    double row = MeN(f, mv_gp_legend_y);
    // A fresh press and a held repeat share one condition, so a frame moves the row by one at
    // most, and up and down together cancel out.
    if (VerbPressed(f, "down") || Ask(f, msc_input_check_repeat, {CValue("down")})) row += 1;
    if (VerbPressed(f, "up") || Ask(f, msc_input_check_repeat, {CValue("up")})) row -= 1;
    // clamp() with an empty legend: the lower bound wins, as the engine's does.
    row = std::max(0.0, std::min(row, MeN(f, mv_ic_legend_icons) - 1));
    f.Self(mv_gp_legend_y) = CValue(row);
  }
}

void MapScreen_RoadLegendTab(const CScriptFrame& f, const map_screen::MapFrame& m) {
  using namespace map_legend_input;
  const double x = MeN(f, mv_rl_x) - 1, y = MeN(f, mv_rl_y);
  // The tab sits directly above the panel and is placed by `rl_y`, so it moves along when a click
  // opens or closes the panel.
  if (!InBox(m.mx, m.my, x, y - MeN(f, mv_rl_tab_h), x + MeN(f, mv_rl_tab_w), y - 1)) return;
  f.Self(mv_inside_map) = CValue(false);
  SetMouseFrame(f, 1);
  if (!ClickPressed(f)) return;
  PlayClick(f);
  const bool open = !Flag(Me(f, mv_rl_expanded));
  f.Self(mv_rl_expanded) = CValue(open);
  f.Self(mv_rl_y) = Me(f, open ? mv_rl_y_expanded : mv_rl_y_collapsed);
}

void MapScreen_IconLegend(const CScriptFrame& f, const map_screen::MapFrame& m) {
  using namespace map_legend_input;
  const Box b = IconBox(f);
  const bool legendPad = IsText(Me(f, mv_gp_mode), "legend") && m.pad;
  // In legend mode the rows are handled wherever the pointer is, since the gamepad selects by row
  // number.
  if (Flag(Me(f, mv_ic_legend_expanded)) && (InBox(m.mx, m.my, b.x0, b.y0, b.x1, b.y1) || legendPad)) {
    f.Self(mv_inside_map) = CValue(false);
    const int32_t rows = Int(Me(f, mv_ic_legend_icons), 0);
    for (int32_t u = 0; u < rows; ++u) Row(f, m, b, u);
  }
  // Tested whether the legend is open or not, because this tab is also the pointer's way to open
  // it. It uses the shifted box, so it follows the road legend's state.
  if (!InBox(m.mx, m.my, b.x0 - 1, b.y0 - MeN(f, mv_ic_legend_tab_h), b.x0 - 1 + MeN(f, mv_ic_legend_tab_w),
             b.y0 - 1)) {
    return;
  }
  f.Self(mv_inside_map) = CValue(false);
  SetMouseFrame(f, 1);
  if (!ClickPressed(f)) return;
  PlayClick(f);
  SetIconLegend(f, !Flag(Me(f, mv_ic_legend_expanded)));
}

void MapScreen_RoadLegendHover(const CScriptFrame& f, const map_screen::MapFrame& m) {
  using namespace map_legend_input;
  const double x = MeN(f, mv_rl_x), y = MeN(f, mv_rl_y);
  // Cleared each frame before the test, so the highlight ends as soon as the pointer leaves the
  // rows.
  f.Self(mv_rl_type_hovered) = CValue(-1);
  if (m.mx >= x && m.mx <= x + MeN(f, mv_rl_w) && m.my >= y && m.my <= y + MeN(f, mv_rl_h)) {
    f.Self(mv_inside_map) = CValue(false);
    const int32_t types = Int(Me(f, mv_rl_road_types), 0);
    const double w = MeN(f, mv_rl_hover_w), h = MeN(f, mv_rl_hover_h);
    for (int32_t v = 0; v < types; ++v) {
      const double rx = x + Num(MeAt(f, mv_rl_type_x, v)), ry = y + Num(MeAt(f, mv_rl_type_y, v));
      // The loop does not stop at a hit, so if two rows overlap the later one is the one kept as
      // hovered.
      if (!InBox(m.mx, m.my, rx, ry, rx + w, ry + h)) continue;
      f.Self(mv_rl_type_hovered) = CValue(v);
      SetMouseFrame(f, 2);
      Tooltip(f, {CValue(0), CValue(0), MeAt(f, mv_rl_road_name, v), MeAt(f, mv_road_type_desc, v)});
    }
  }
  const int32_t hovered = Int(Me(f, mv_rl_type_hovered));
  if (hovered != -1) f.Call(qxl_Script_scr_map_highlight_all_roads_of_type, {MeAt(f, mv_rl_road_type, hovered)});
}
