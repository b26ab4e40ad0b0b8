// The road summary's drawing into the interface surface: the title line
// under the panel, the panel and its title, and while the summary is idle the
// page now running (the resource graph revealed from the left, the event
// icons with the experience counted, or the rider now gaining experience).
// Invariant: it draws only what the Step has set; the one field it writes
// is the graph surface, made again when it was lost.
#include <cmath>

#include "game/road/summary/RoadSummaryNames.h"

namespace road_summary_draw {

using namespace road_summary;

// Paints the summary back to front: title line, panel, title, then the page that sum_mode names at
// sum_current_mode. All of it happens between the scripts that begin and end interface drawing, so
// the event must not return before the end call. Graph draws its curves into a surface and copies
// a part of that over, Events uses stored screen positions, and Rider adds the panel's position to
// relative ones. Style sets alignment, font and white, which stay in force for later text until
// set again.
constexpr int kYellow = 65535, kRed = 255;

void Outline(const CScriptFrame& f, double x, double y, const CValue& text, const CValue& colour,
             const CValue& outline) {
  f.Call(qxl_Script_scr_draw_text_outline, {CValue(x), CValue(y), text, colour, outline});
}

void Style(const CScriptFrame& f, int halign, int valign, const char* font) {
  f.Call(fn_draw_set_halign, {CValue(halign)});
  f.Call(fn_draw_set_valign, {CValue(valign)});
  const CValue id = Asset(f, font);
  // When the font is not found, the one set before stays in use.
  if (Num(id, -1) >= 0) f.Call(fn_draw_set_font, {id});
  f.Call(fn_draw_set_colour, {CValue(kWhite)});
}

void Line(const CScriptFrame& f, double x1, double y1, double x2, double y2, const CValue& colour, double width,
          double alpha) {
  f.Call(qxl_Script_scr_draw_line,
         {CValue(x1), CValue(y1), CValue(x2), CValue(y2), colour, CValue(width), CValue(alpha)});
}

void Graph(const CScriptFrame& f) {
  const double x = Pos(f, "x"), y = Pos(f, "y");
  const double startX = R(f, sum_dmg_stat_start_x), endX = R(f, sum_dmg_stat_end_x);
  const double startY = R(f, sum_dmg_stat_start_y), w = R(f, sum_dmg_stat_w), h = R(f, sum_dmg_stat_h);
  const double border = R(f, sum_dmg_stat_border_w);
  const CValue text = ::Global(var_TEXT_COL).Get();
  const int32_t lines = Whole(R(f, sum_dmg_stats_bg_lines));
  for (int32_t j = 0; j < lines; ++j) {
    const double ly = y + startY - R(f, sum_dmg_stats_bg_line_y_spc) * j;
    Line(f, x + startX, ly, x + endX, ly, text, 1, 0.25);
    const double lx = x + startX + R(f, sum_dmg_stats_bg_line_x_spc) * j;
    Line(f, lx, y + startY, lx, y + startY - h, text, 1, 0.25);
  }
  CValue surf = f.Self(sum_dmg_stat_surf).Get();
  // GameMaker may drop a surface, for example when the window is minimised. The curves are drawn
  // anew each time, so a fresh surface loses nothing.
  if (!IsNumber(surf) || !f.Call(rfn_surface_exists, {surf}).Bool()) {
    surf = f.Call(rfn_surface_create, {CValue(w), CValue(h + border * 2)});
    f.Self(sum_dmg_stat_surf) = surf;
  }
  // From here to the reset, positions are relative to the surface, so the panel's x and y are left
  // out.
  f.Call(sumfn_surface_set_target, {surf});
  f.Call(sumfn_draw_clear_alpha, {CValue(kWhite), CValue(0)});
  const int32_t stats = Whole(R(f, sum_dmg_stats));
  const CValue entries = f.Self(sum_dmg_stat_entries).Get(), times = f.Self(sum_dmg_stat_time).Get();
  const CValue shares = f.Self(sum_dmg_stat_y_percent).Get();
  for (int32_t s = 0; s < stats; ++s) {
    const int32_t n = s < entries.Length() ? Whole(Num(entries[s])) : 0;
    // A curve needs two points for its first segment; a stat without its own time or share list is
    // skipped too.
    if (n < 2 || s >= times.Length() || s >= shares.Length()) continue;
    const CValue t = times[s], p = shares[s];
    const CValue colour = Game_CallByName(f, sumcall_scr_skill_threat_get_color, {At(f, sum_dmg_stat, s)});
    for (int32_t e = 1; e < n && e < t.Length() && e < p.Length(); ++e) {
      // A share of 1 lies at row border + s and a share of 0 lies h rows lower: with h 120, border
      // 5 and s 0, a share of 0.5 gives row 65. Adding s sets equal curves one pixel apart, and
      // the + 1 makes neighbouring segments overlap.
      Line(f, w * Num(t[e]) + 1, border + h + s - h * Num(p[e]), w * Num(t[e - 1]), border + h + s - h * Num(p[e - 1]),
           colour, 2, 1);
    }
  }
  f.Call(sumfn_surface_reset_target);
  // Copies only the left part: at 0.25 of a graph 400 wide, the first 100 columns. Taking border
  // off y undoes the border added to the curves, so for the first stat a share of 1 meets the
  // graph's top edge.
  f.Call(sumfn_draw_surface_part,
         {surf, CValue(0), CValue(0), CValue(w * R(f, sum_dmg_stat_surf_draw_perc)), CValue(h),
          CValue(x + R(f, sum_dmg_stat_surf_x)), CValue(y + R(f, sum_dmg_stat_surf_y) - border)});
  Style(f, 1, 1, "fnt_small");
  Outline(f, x + R(f, sum_title_x), y + startY + 16, f.Self(sum_dmg_stats_text).Get(), text,
          ::Global(var_MENU_COL).Get());
}

void Events(const CScriptFrame& f) {
  Style(f, 1, 0, "fnt_small");
  f.Call(fn_draw_text,
         {f.Self(sum_ec_icon_title_x).Get(), f.Self(sum_ec_icon_title_y).Get(), f.Self(sum_ec_icon_title).Get()});
  const int32_t goal = Whole(R(f, sum_ec_goal));
  const CValue frame = f.Self(sum_ec_gold_ii).Get();
  for (int32_t i = 0; i < goal; ++i) {
    f.Self(sum_i) = CValue(i);
    const CValue sprite = At(f, sum_ec_icon_sprite, i), scale = At(f, sum_ec_icon_scale, i);
    if (!SpriteOk(f, sprite)) continue;
    // One image index serves all the icons, so they animate in step.
    f.Call(fn_draw_sprite_ext, {sprite, frame, At(f, sum_ec_icon_x, i), At(f, sum_ec_icon_y, i), scale, scale,
                                CValue(0), CValue(kWhite), At(f, sum_ec_icon_alpha, i)});
  }
  f.Self(sum_i) = CValue(goal);
  const double ex = R(f, sum_ec_exp_title_x), ey = R(f, sum_ec_exp_title_y);
  f.Call(fn_draw_text, {CValue(ex), CValue(ey), f.Self(sum_ec_exp_title).Get()});
  Style(f, 1, 0, "fnt_ui");
  Outline(f, ex, ey + 10, f.Call(sumfn_string, {f.Self(sum_ec_icons_exp).Get()}), CValue(kWhite), CValue(0));
}

void Rider(const CScriptFrame& f) {
  const int32_t slots = Whole(R(f, sum_hhe_slots)), k = Whole(R(f, sum_current_hh));
  // Draws nothing when the list is empty or the index has run past the last rider.
  if (slots <= 0 || k >= slots) return;
  const double x = Pos(f, "x"), y = Pos(f, "y");
  Game_CallByName(f, sumcall_scr_draw_hh_exp_gain,
                  {CValue(x + SAt(f, sum_hhe_slot_x, k)), CValue(y + SAt(f, sum_hhe_slot_y, k)), At(f, sum_hhe_slot, k),
                   At(f, sum_hhe_slot_exp_amount, k)});
  Style(f, 1, 0, "fnt_small");
  const double cx = std::nearbyint(x + R(f, sum_w) * 0.5), cy = y + SAt(f, sum_hhe_slot_y, k) + 48;
  const CValue menu = ::Global(var_MENU_COL).Get();
  // Each note has a fixed row, 10 apart, so one that does not apply leaves a gap. GameMaker
  // colours are blue-green-red integers: 65535 is full green and red, thus yellow, and 255 is red.
  if (Flag(At(f, sum_hhe_front_seat_bonus, k))) Outline(f, cx, cy, CValue("FRONT SEAT BONUS!"), CValue(kYellow), menu);
  if (Flag(At(f, sum_hhe_social_bonus, k))) Outline(f, cx, cy + 10, CValue("SOCIAL BONUS!"), CValue(kYellow), menu);
  if (Flag(At(f, sum_hhe_dirty_bonus, k))) Outline(f, cx, cy + 20, CValue("DIRTY PENALTY!"), CValue(kRed), menu);
}

}  // namespace road_summary_draw

QXL_EVENT(obj_road_summary, Draw, 73) {
  using namespace road_summary_draw;
  f.Call(qxl_Script_scr_draw_gui_begin);
  const CValue line = f.Self(sum_line_sprite).Get();
  if (SpriteOk(f, line)) {
    f.Call(fn_draw_sprite, {line, f.Self(sum_line_ii).Get(), f.Self(sum_line_x).Get(), f.Self(sum_line_y).Get()});
  }
  const double x = Pos(f, "x"), y = Pos(f, "y");
  const CValue bg = f.Self(sum_bg_sprite).Get();
  // Drawn after the line, so that the panel covers it.
  if (SpriteOk(f, bg)) f.Call(fn_draw_sprite, {bg, CValue(0), CValue(x), CValue(y)});
  Style(f, 1, 1, "fnt_road_summary_title");
  Outline(f, x + R(f, sum_title_x), y + R(f, sum_title_y), f.Self(sum_title_text).Get(), ::Global(var_TEXT_COL).Get(),
          ::Global(var_MENU_COL).Get());
  // Any other mode name lets the page show, so a new mode that must hide it has to be added to
  // this test.
  if (!Is(f, sum_main_mode, "tween_in_line") && !Is(f, sum_main_mode, "tween_out") &&
      !Is(f, sum_main_mode, "tween_out_line")) {
    const CValue page = At(f, sum_mode, Whole(R(f, sum_current_mode)));
    if (IsText(page, "dmg_stats")) {
      Graph(f);
    } else if (IsText(page, "events_cleared")) {
      Events(f);
    } else if (IsText(page, "hh_exp")) {
      Rider(f);
    }
  }
  f.Call(qxl_Script_scr_draw_gui_end);
}
