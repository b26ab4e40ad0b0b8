// The bottom display in its split layout (two square panels in the bottom
// corners, a trait tab above the left one) and a row of energy segments at
// a fixed pitch. No screen of the game draws with them today; they share
// the record's resource fields and the money digits of the main display.
// Invariant: the left panel counts its loops with the road controller's own
// `i`, which a call leaves at `money_dec_spaces`; nothing else is written.
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"

namespace bottom_display_split {

using namespace stats_kit;

// Turns values held by self and the stats controller into sprites and text, working out only where
// each piece goes and which frame, tint or alpha it gets. The left panel's script sets the text
// state, draws the trait rows, lays panel and tab over them, then fills in energy, durability and
// money; the right one adds the day and the gas needle. Call order is paint order, and the draw
// colour one helper sets stays in force for the next. The energy row script stands apart: it takes
// its position and count from its arguments and loops on a local.
constexpr int kWhite = 16777215, kRed = 255, kGreen = 32768, kTeal = 8421376, kYellow = 65535;
constexpr int kFontHud = 41;

// Text is centred on its x; a `valign` of 1 also centres it on y, while 0 puts its top at y. This
// state is global and persists, so it must be set again after anything that changes the colour.
void DrawState(const CScriptFrame& f, int valign) {
  f.Call(fn_draw_set_font, {CValue(kFontHud)});
  f.Call(fn_draw_set_colour, {CValue(kWhite)});
  f.Call(fn_draw_set_halign, {CValue(1)});
  f.Call(fn_draw_set_valign, {CValue(valign)});
}

void Ext(const CScriptFrame& f, const CValue& sprite, int frame, const CValue& x, const CValue& y, int colour,
         const CValue& alpha, const CValue& angle = CValue(0)) {
  f.Call(fn_draw_sprite_ext, {sprite, CValue(frame), x, y, CValue(1), CValue(1), angle, CValue(colour), alpha});
}

// The loops of the left panel run on self's `i`, as the display always has.
CValue I(const CScriptFrame& f) { return f.Self(var_i); }

// Rows stack downwards from the lower edge of the tab's top piece: with `tl_top_y` 100, `tl_top_h`
// 12 and `tl_segment_h` 10, row 2 starts at 100 + 12 + 20 = 132. On return the draw colour is
// still that of the last row.
void TraitRows(const CScriptFrame& f, const CValue& lx) {
  const CValue row = Game_ObjectIndex(f, "spr_hud_trait_row");
  for (f.Self(var_i) = CValue(0); I(f) < CValue(f.Self(var_tl_segments)); ++f.Self(var_i)) {
    const int i = I(f).Int();
    const CValue top =
        CValue(f.Self(var_tl_top_y)) + CValue(f.Self(var_tl_top_h)) + CValue(f.Self(var_tl_segment_h)) * i;
    const CValue kind = f.Self(var_tl_segment_type)[i].Get();
    // A kind other than these two falls back to frame 0. The text colour is chosen from the frame,
    // so a new kind needs an entry in both lines.
    const int frame = IsText(kind, "hh") ? 1 : IsText(kind, "item") ? 2 : 0;
    const int colour = frame == 1 ? kTeal : frame == 2 ? kYellow : kGreen;
    f.Call(fn_draw_set_colour, {CValue(colour)});
    f.Call(fn_draw_sprite, {row, CValue(frame), lx, top});
    // Half the width and half the height hit the middle of the row only because the caller has set
    // both alignments to centre.
    f.Call(fn_draw_text, {lx + CValue(f.Self(var_tl_segment_w)) * 0.5, top + CValue(f.Self(var_tl_segment_h)) * 0.5,
                          f.Self(var_tl_segment_trait)[i].Get()});
  }
}

void Energy(const CScriptFrame& f, const CValue& s, const CValue& lx, const CValue& ly) {
  const CValue sprite = f.Self(var_energy_sprite), empty = Game_ObjectIndex(f, "spr_hud_energy_empty");
  const CValue p = CValue(f.Self(var_energy_sprite_w)) + CValue(f.Self(var_energy_spacing));
  const CValue y = ly + CValue(f.Self(var_energy_y));
  const CValue energy = f.Of(s, var_energy);
  for (f.Self(var_i) = CValue(0); I(f) < CValue(f.Of(s, var_energy_max)); ++f.Self(var_i)) {
    const CValue i = I(f);
    const CValue x = lx + CValue(f.Self(var_energy_x_start)) + p * i;
    const bool full = i < energy;
    // The segments a pending cost would take are the last full ones: with energy 5 and
    // `energy_cost_hl` 2, segments 3 and 4 get the cost alpha and 0 to 2 stay opaque.
    const bool cost = full && energy - CValue(f.Of(s, var_energy_cost_hl)) <= i;
    if (full) {
      Ext(f, sprite, 0, x, y, kWhite, cost ? CValue(f.Of(s, var_stat_cost_alpha)) : CValue(1));
    } else {
      f.Call(fn_draw_sprite, {empty, CValue(0), x, y});
    }
    // The warning is a red copy painted over the segment just drawn, so it has to come after it.
    // It counts back from the current energy in the same way as the cost.
    if (full && energy - CValue(f.Of(s, var_energy_warning)) <= i) {
      Ext(f, sprite, 0, x, y, kRed, f.Of(s, var_stat_warning_alpha));
    }
  }
}

void Durability(const CScriptFrame& f, const CValue& s, const CValue& lx, const CValue& ly) {
  const CValue max = f.Of(s, var_car_health_max), health = f.Of(s, var_car_health);
  // A maximum of 27 still fits one row and gets the big sprite; from 28 on the other sprite is
  // used.
  const CValue sprite = max < 28 ? CValue(f.Self(var_ch_sprite_big)) : CValue(f.Self(var_ch_sprite));
  const CValue w = f.Self(var_ch_sprite_w), start = lx + CValue(f.Self(var_ch_x_start));
  for (f.Self(var_i) = CValue(0); I(f) < max; ++f.Self(var_i)) {
    const CValue i = I(f);
    // Every group of four points is followed by one extra pixel: point 5 is shifted by floor(5 /
    // 4) = 1.
    CValue x = start + w * i + f.Call(fn_floor, {i / 4});
    CValue y = ly + CValue(f.Self(var_ch_y));
    // The terms of the first row cancel out, leaving w * (i - 24) + floor((i - 28) / 4). With a
    // width of 2, point 28 lands at x 8 and point 32 at 16 + 1 = 17.
    if (i >= 28) {
      // The second row counts from the GUI's left edge (24, not 28).
      x = x - (start + w * 24) - f.Call(fn_floor, {i / 4}) + f.Call(fn_floor, {(i - 28) / 4});
      y += 5;
    }
    f.Call(fn_draw_sprite, {sprite, CValue(health <= i ? 1 : 0), x, y});
    if (i < health && health - CValue(f.Of(s, var_car_health_warning)) <= i) {
      Ext(f, sprite, 1, x, y, kRed, f.Of(s, var_stat_warning_alpha));
    }
  }
}

// Draws prepared digit frames and does no arithmetic on the amount itself. The first group takes
// an alpha for each digit, the second is fully opaque, and both share one spacing and one y.
void Money(const CScriptFrame& f, const CValue& lx, const CValue& ly) {
  const CValue digit = Game_ObjectIndex(f, "spr_hud_money_digit");
  const CValue y = ly + CValue(f.Self(var_money_y)), spacing = f.Self(var_money_spacing);
  for (f.Self(var_i) = CValue(0); I(f) < CValue(f.Self(var_money_abs_spaces)); ++f.Self(var_i)) {
    const int i = I(f).Int();
    f.Call(fn_draw_sprite_ext,
           {digit, f.Self(var_money_abs_ii)[i].Get(), lx + CValue(f.Self(var_money_x)) + spacing * i, y, CValue(1),
            CValue(1), CValue(0), CValue(kWhite), f.Self(var_money_abs_alpha)[i].Get()});
  }
  for (f.Self(var_i) = CValue(0); I(f) < CValue(f.Self(var_money_dec_spaces)); ++f.Self(var_i)) {
    const int i = I(f).Int();
    f.Call(fn_draw_sprite_ext,
           {digit, f.Self(var_money_dec_ii)[i].Get(), lx + CValue(f.Self(var_money_dec_x)) + spacing * i, y, CValue(1),
            CValue(1), CValue(0), CValue(kWhite), CValue(1)});
  }
}

}  // namespace bottom_display_split

QXL_SCRIPT(scr_draw_ui_bottom_left) {
  using namespace bottom_display_split;
  const CValue s = Obj(f, "obj_stats_controller");
  const CValue lx = f.Self(var_ui_chunk_left_x), ly = f.Self(var_ui_chunk_left_y);
  DrawState(f, 1);
  TraitRows(f, lx);
  f.Call(fn_draw_sprite, {Game_ObjectIndex(f, "spr_hud_split_left"), CValue(0), lx, ly});
  f.Call(fn_draw_sprite, {Game_ObjectIndex(f, "spr_hud_trait_tab_top"), CValue(0), lx, f.Self(var_tl_top_y)});
  // The trait rows left their own text colour behind, so the state is set again or the title would
  // take the colour of the last row.
  DrawState(f, 1);
  f.Call(fn_draw_text, {lx + CValue(f.Self(var_tl_title_x)),
                        CValue(f.Self(var_tl_top_y)) + CValue(f.Self(var_tl_title_y)), f.Self(var_tl_title)});
  Energy(f, s, lx, ly);
  Durability(f, s, lx, ly);
  Money(f, lx, ly);
}

QXL_SCRIPT(scr_draw_ui_bottom_right) {
  using namespace bottom_display_split;
  const CValue rx = f.Self(var_ui_chunk_right_x), ry = f.Self(var_ui_chunk_right_y);
  f.Call(fn_draw_sprite, {Game_ObjectIndex(f, "spr_hud_split_right"), CValue(0), rx, ry});
  DrawState(f, 0);
  const CValue day = Read(f, "obj_stats_controller", var_day);
  f.Call(fn_draw_text, {rx + CValue(f.Self(var_day_x)), ry + CValue(f.Self(var_day_y)),
                        CValue("Day: ") + f.Call(fn_string, {day}) + CValue("/30")});
  const CValue needle = Game_ObjectIndex(f, "spr_hud_split_needle");
  const CValue x = rx + CValue(f.Self(var_gas_meter_x)), y = ry + CValue(f.Self(var_gas_meter_y));
  // The highlight needle is drawn first so that the real needle stays on top where the two
  // overlap.
  if (Flag(f.Self(var_gas_meter_hl)))
    Ext(f, needle, 0, x, y, kWhite, f.Self(var_gas_meter_hl_alpha), f.Self(var_gas_meter_hl_angle));
  Ext(f, needle, 0, x, y, kWhite, CValue(1), f.Self(var_gas_meter_angle));
}

// Arguments are the centre x, the y and the number of segments. A count of zero or less draws
// nothing.
QXL_SCRIPT(scr_draw_energy_bars) {
  constexpr double kPitch = 6;
  const CValue segment = Game_ObjectIndex(f, "spr_hud_energy");
  // Half a pitch per segment is taken off to centre the row: 4 segments around x 100 start at 100
  // - 12 = 88 and follow at 94, 100 and 106.
  const CValue x0 = f.Arg(0) - CValue(kPitch * 0.5) * f.Arg(2);
  for (int i = 0; CValue(i) < f.Arg(2); ++i) {
    f.Call(fn_draw_sprite, {segment, CValue(0), x0 + CValue(kPitch) * i, f.Arg(1) - 3});
  }
}

STATS_BIND_SCRIPT(scr_draw_ui_bottom_left)
STATS_BIND_SCRIPT(scr_draw_ui_bottom_right)
STATS_BIND_SCRIPT(scr_draw_energy_bars)
