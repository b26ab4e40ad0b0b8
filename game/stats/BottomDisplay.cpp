// The bottom display of the driving screen: energy segments and money digits
// on the left, durability segments and the gas gauge on the right, with cost
// previews, warnings and the money roll's tint; the money digits it draws;
// and the three slides that move the whole strip out of view and back.
// Invariant: drawing reads the record and the road controller and writes
// nothing; only scr_rc_calc_money writes the digit arrays, always whole.
#include <cmath>

#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"

namespace bottom_display {

using namespace stats_kit;

// Colours keep red in the lowest byte, so 255 is pure red. The pale pair differ only in which of
// red and green is 252 and which is 218, with blue at 217 in both.
constexpr int kWhite = 16777215, kRed = 255, kPaleGreen = 14286042, kPaleRed = 14277372;
// The gauge centre is also kRightX + 35, the point Durability centres its segments on; moving one
// without the other pulls the right panel's contents apart.
constexpr double kRightX = 408, kGaugeX = 443, kGaugeRadius = 24;

// Holds the result of the name lookups for one draw call. scr_draw_ui_bottom builds it once and
// passes it down, so the loops over segments and ticks do no lookups by name.
struct CSprites {
  CValue leftPanel, energyHover, moneyHover, energyEmpty, energyTired, digit, rightPanel, durabilityHover, gasHover,
      durability, durabilityLimit, durabilityCost, durabilityWarning, tickMajor, tickMinor, tickNarrow, gasWarning,
      needle;
  explicit CSprites(const CScriptFrame& f)
      : leftPanel(Game_ObjectIndex(f, "spr_hud_left_panel")),
        energyHover(Game_ObjectIndex(f, "spr_hud_energy_hover")),
        moneyHover(Game_ObjectIndex(f, "spr_hud_money_hover")),
        energyEmpty(Game_ObjectIndex(f, "spr_hud_energy_empty")),
        energyTired(Game_ObjectIndex(f, "spr_hud_energy_tired")),
        digit(Game_ObjectIndex(f, "spr_hud_money_digit")),
        rightPanel(Game_ObjectIndex(f, "spr_hud_right_panel")),
        durabilityHover(Game_ObjectIndex(f, "spr_hud_durability_hover")),
        gasHover(Game_ObjectIndex(f, "spr_hud_gas_hover")),
        durability(Game_ObjectIndex(f, "spr_hud_durability")),
        durabilityLimit(Game_ObjectIndex(f, "spr_hud_durability_limit")),
        durabilityCost(Game_ObjectIndex(f, "spr_hud_durability_cost")),
        durabilityWarning(Game_ObjectIndex(f, "spr_hud_durability_warning")),
        tickMajor(Game_ObjectIndex(f, "spr_hud_gas_tick_major")),
        tickMinor(Game_ObjectIndex(f, "spr_hud_gas_tick_minor")),
        tickNarrow(Game_ObjectIndex(f, "spr_hud_gas_tick_narrow")),
        gasWarning(Game_ObjectIndex(f, "spr_hud_gas_warning")),
        needle(Game_ObjectIndex(f, "spr_hud_gas_needle")) {}
};

void Plain(const CScriptFrame& f, const CValue& sprite, const CValue& frame, const CValue& x, const CValue& y) {
  f.Call(fn_draw_sprite, {sprite, frame, x, y});
}
// Scale is fixed at 1; callers vary only the angle in degrees, the blend colour and the alpha.
void Ext(const CScriptFrame& f, const CValue& sprite, const CValue& frame, const CValue& x, const CValue& y,
         const CValue& angle, int colour, const CValue& alpha) {
  f.Call(fn_draw_sprite_ext, {sprite, frame, x, y, CValue(1), CValue(1), angle, CValue(colour), alpha});
}

// Draws one place per point of the current maximum, then the places lost to tiredness. Energy
// above the maximum gets no place, because the loop stops at energy_max.
void EnergyRow(const CScriptFrame& f, const CValue& s, const CSprites& sp, const CValue& y) {
  const CValue sprite = f.Self(var_energy_sprite);
  const CValue p = CValue(f.Self(var_energy_sprite_w)) + CValue(f.Self(var_energy_spacing));
  const CValue energy = f.Of(s, var_energy), cost = f.Of(s, var_energy_cost_hl), warn = f.Of(s, var_energy_warning);
  for (int i = 0; CValue(i) < CValue(f.Of(s, var_energy_max)); ++i) {
    const CValue x = CValue(4) + p * i;
    const bool full = CValue(i) < energy;
    // The cost preview takes the last full places: with energy 5 and cost 2, places 3 and 4 get
    // the cost alpha, as 5 - 2 <= i. A cost of 0 marks none, since a full place has i below
    // energy.
    const CValue alpha = full && energy - cost <= CValue(i) ? CValue(f.Of(s, var_stat_cost_alpha)) : CValue(1);
    if (full) {
      Ext(f, sprite, CValue(0), x, y, CValue(0), kWhite, alpha);
    } else {
      Plain(f, sp.energyEmpty, CValue(0), x, y);
    }
    // Uses the same range test as the cost, but lays a red copy over the segment already drawn, so
    // a place can show both the preview and the warning.
    if (full && energy - warn <= CValue(i))
      Ext(f, sprite, CValue(0), x, y, CValue(0), kRed, f.Of(s, var_stat_warning_alpha));
  }
  // Places lost to tiredness keep the row as wide as the normal maximum.
  const CValue max = f.Of(s, var_energy_max);
  // With a normal maximum of 10 and a current one of 8, two tired places follow at positions 8 and
  // 9. The floor of 0 covers a maximum raised above normal.
  const int lost = f.Call(fn_max, {CValue(0), CValue(f.Of(s, var_energy_max_normal)) - max}).Int();
  for (int k = 0; k < lost; ++k) Plain(f, sp.energyTired, CValue(0), CValue(4) + p * (max + k), y);
}

// Draws the digits scr_rc_calc_money left in the arrays; it does no number formatting itself, so
// the arrays must have been filled before.
void Money(const CScriptFrame& f, const CValue& s, const CSprites& sp, const CValue& y) {
  int tint = kWhite;
  if (Flag(f.Of(s, var_money_tweening))) {
    // During a roll the shown amount chases the real one: 20 shown with 15 owned is a loss and
    // turns pale red, otherwise the tint is pale green.
    tint = CValue(f.Of(s, var_money_draw)) > CValue(f.Of(s, var_money)) ? kPaleRed : kPaleGreen;
  }
  const CValue spacing = f.Self(var_money_spacing);
  for (int i = 0; CValue(i) < CValue(f.Self(var_money_abs_spaces)); ++i) {
    // The digit's value is the sprite frame, and the stored alpha dims the leading zeros.
    Ext(f, sp.digit, f.Self(var_money_abs_ii)[i].Get(), CValue(11) + spacing * i, y, CValue(0), tint,
        f.Self(var_money_abs_alpha)[i].Get());
  }
  for (int i = 0; CValue(i) < CValue(f.Self(var_money_dec_spaces)); ++i) {
    Ext(f, sp.digit, f.Self(var_money_dec_ii)[i].Get(), CValue(53) + spacing * i, y, CValue(0), tint, CValue(1));
  }
}

// Each segment stands for up to 4 points, and the frame number is the points it holds. With health
// 10 of 14 there are 4 segments, filled 4, 4, 2 and 0.
void Durability(const CScriptFrame& f, const CValue& s, const CSprites& sp, const CValue& y, const CValue& warning) {
  const CValue h = f.Of(s, var_car_health), m = f.Of(s, var_car_health_max), c = f.Of(s, var_car_health_cost_hl);
  const int segments = f.Call(fn_ceil, {m / 4}).Int();
  // Points in the last segment when the maximum is no multiple of 4: 14 gives frame 2, 16 gives
  // frame 0.
  const CValue limit = m % CValue(4);
  const CValue w = CValue(f.Call(fn_sprite_get_width, {sp.durability})) + 1;
  // Centres the row for any segment count: with w = 10 and 4 segments the first x is 443 - 20 + 1
  // = 424, then 434, 444 and 454.
  auto at = [&](int i) { return CValue(kRightX + 35) - w * segments * 0.5 + 1 + w * i; };
  CValue left = h;
  for (int i = 0; i < segments; ++i) {
    const CValue fill = f.Call(fn_min, {CValue(4), left});
    left -= fill;
    Plain(f, sp.durability, fill, at(i), y);
    if (i == segments - 1) Plain(f, sp.durabilityLimit, limit, at(i), y);
  }
  if (!(c > 0)) return;
  // The count starts as if the topmost, partly filled segment were full.
  left = c;
  // The cost overlay runs from the topmost segment holding health downwards, so empty segments
  // above it are left alone.
  const int held = f.Call(fn_ceil, {h / 4}).Int();
  const CValue part = f.Call(fn_frac, {h / 4}) * 4;
  // Health 10 and cost 3: the top segment holds 2, so left becomes 3 + 4 - 2 = 5. The overlay then
  // uses frame 4 on that segment and frame 1 on the next, covering 2 + 1 real points.
  if (part > 0) left += CValue(4) - part;
  for (int i = held - 1; i >= 0; --i) {
    const CValue fill = f.Call(fn_min, {CValue(4), left});
    left -= fill;
    Ext(f, sp.durabilityCost, fill, at(i), y, CValue(0), kWhite, warning);
  }
}

// Lays the ticks on a half circle from 180 degrees at the left, empty, to 0 at the right, full.
void GasTicks(const CScriptFrame& f, const CValue& s, const CSprites& sp, const CValue& centreY) {
  CValue g = f.Of(s, var_gas_max);
  if (g < 2) {
    // A tank of fewer than two ticks has no step between them: drawn as two.
    f.Call(fn_show_debug_message, {CValue("scr_draw_ui_bottom: gas_max below 2 drawn as 2")});
    g = CValue(2);
  }
  // There is one gap fewer than there are ticks, so the first and last land on the two ends: 9
  // ticks are 22.5 degrees apart.
  const CValue step = CValue(180) / (g - 1);
  // Lit ticks follow the needle's angle, not the gas value, so both move together: at 60 degrees
  // with 9 ticks, (1 - 60 / 180) * 9 lights 6.
  const CValue lit = f.Call(fn_round, {(CValue(1) - CValue(f.Self(var_gas_meter_angle)) / 180) * g});
  const CValue minor = g > 13 ? sp.tickNarrow : sp.tickMinor;
  // With gas 6 and a preview of 2, ticks 4 and 5 take the warning alpha. Ticks still lit beyond
  // the gas value while the needle stands higher take it too.
  const CValue previewFrom = CValue(f.Of(s, var_gas)) - CValue(f.Self(var_gas_meter_hl_amount));
  for (int i = 0; CValue(i) < g; ++i) {
    const CValue a = CValue(180) - step * i;
    const CValue x = CValue(kGaugeX) + f.Call(fn_lengthdir_x, {CValue(kGaugeRadius), a});
    const CValue y = centreY + f.Call(fn_lengthdir_y, {CValue(kGaugeRadius), a});
    bool major = false;
    // Major ticks need an exact angle. Nine ticks hit all five marks, at indices 0, 2, 4, 6 and 8;
    // other counts may hit fewer.
    for (int mark : {0, 180, 90, 45, 135}) major = major || a == CValue(mark);
    const CValue sprite = major ? sp.tickMajor : minor;
    const CValue alpha = CValue(i) >= previewFrom ? CValue(f.Of(s, var_stat_warning_alpha)) : CValue(1);
    // The unlit frame goes down first at full alpha, so a lit tick that fades shows the unlit one
    // beneath it.
    Ext(f, sprite, CValue(1), x, y, a, kWhite, CValue(1));
    if (CValue(i) < lit) Ext(f, sprite, CValue(0), x, y, a, kWhite, alpha);
  }
}

// A slide that reverses a running one continues from the same offset.
void Reverse(const CScriptFrame& f, const CValue& s, const CVariableBinding& running, const CValue& t) {
  // The opposite flag is cleared here because the slides share one time counter, which can serve
  // only one direction.
  f.Of(s, running) = CValue(false);
  f.Of(s, var_bottom_ui_tween_t) = t;
}

}  // namespace bottom_display

// Must run with obj_road_controller as Self: the digit arrays read here are the ones
// scr_rc_calc_money writes there. Later draws cover earlier ones, so each panel comes first, then
// its hover highlight, then its contents.
QXL_SCRIPT(scr_draw_ui_bottom) {
  using namespace bottom_display;
  const CValue s = Obj(f, "obj_stats_controller");
  const CSprites sp(f);
  // Everything below is placed relative to y, so the slide offset moves the whole strip at once.
  const CValue y = CValue(210) + CValue(f.Of(s, var_bottom_ui_y_extra));
  const CValue warning = f.Of(s, var_stat_warning_alpha);
  Plain(f, sp.leftPanel, CValue(0), CValue(0), y);
  if (Flag(f.Self(var_energy_hovered))) Plain(f, sp.energyHover, CValue(0), CValue(0), y);
  if (Flag(f.Self(var_money_hovered))) Plain(f, sp.moneyHover, CValue(0), CValue(0), y);
  EnergyRow(f, s, sp, y + 11);
  Money(f, s, sp, y + 42);
  Plain(f, sp.rightPanel, CValue(0), CValue(kRightX), y);
  if (Flag(f.Self(var_durability_hovered))) Plain(f, sp.durabilityHover, CValue(0), CValue(kRightX), y);
  if (Flag(f.Self(var_gas_hovered))) Plain(f, sp.gasHover, CValue(0), CValue(kRightX), y);
  Durability(f, s, sp, y + 11, warning);
  if (Flag(f.Of(s, var_durability_warning))) {
    Ext(f, sp.durabilityWarning, CValue(0), CValue(410), y + 23, CValue(0), kWhite, warning);
  }
  GasTicks(f, s, sp, y + 52);
  if (Flag(f.Of(s, var_gas_warning))) Plain(f, sp.gasWarning, f.Of(s, var_gas_warning_ii), CValue(435), y + 36);
  // Drawn last to stay above the ticks and the warning, and pivoted on the same centre that
  // GasTicks received.
  Ext(f, sp.needle, CValue(0), CValue(kGaugeX), y + 52, f.Self(var_gas_meter_angle), kWhite, CValue(1));
}

// Splits the shown amount into digits. With four whole places, 12.5 becomes "0012" with the first
// two at alpha 0.25, and "50" for the decimals.
QXL_SCRIPT(scr_rc_calc_money) {
  using namespace stats_kit;
  CValue v = Num(Read(f, "obj_stats_controller", var_money_draw), 0);
  // A minus sign has no digit frame, and floor would turn -0.5 into -1.
  if (v < 0) {
    f.Call(fn_show_debug_message, {CValue("scr_rc_calc_money: negative money shown as 0")});
    v = CValue(0);
  }
  const CValue cents = (v - f.Call(fn_floor, {v})) * 100;
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    CValue whole = f.Call(fn_string, {f.Call(fn_floor, {v})});
    CValue decimals = f.Call(fn_string, {cents});
    const int spaces = CValue(w.Self(var_money_abs_spaces)).Int();
    int k = 0;
    // The padding is measured once, before zeros are put in front. k ends as the number of zeros
    // added, which the next loop uses to leave their alpha dim.
    for (int pad = spaces - CValue(f.Call(fn_string_length, {whole})).Int(); pad > 0; --pad) {
      whole = f.Call(fn_string_insert, {CValue("0"), whole, CValue(1)});
      w.Self(var_money_abs_alpha)[k] = CValue(0.25);
      ++k;
    }
    for (int m = 0; m < spaces; ++m) {
      if (m >= k) w.Self(var_money_abs_alpha)[m] = CValue(1);
      // String positions count from 1, array elements from 0. Only the first money_abs_spaces
      // characters are read, so the whole part has to fit in them.
      w.Self(var_money_abs_ii)[m] = f.Call(fn_real, {f.Call(fn_string_char_at, {whole, CValue(m + 1)})});
    }
    // Without the zero, 5 cents would put the 5 in the tens place.
    if (cents < 10) decimals = CValue("0") + decimals;
    for (int m = 0; CValue(m) < CValue(w.Self(var_money_dec_spaces)); ++m) {
      w.Self(var_money_dec_ii)[m] = f.Call(fn_real, {f.Call(fn_string_char_at, {decimals, CValue(m + 1)})});
    }
  }
}

QXL_SCRIPT(scr_bottom_ui_tween_in) {
  const CValue s = stats_kit::Obj(f, "obj_stats_controller");
  f.Of(s, var_bottom_ui_tween_up) = CValue(true);
  if (stats_kit::Flag(f.Of(s, var_bottom_ui_tween_down))) {
    // Turning back mirrors the progress: a slide out that is 5 into a time of 20 becomes a slide
    // in that starts at 15.
    bottom_display::Reverse(f, s, var_bottom_ui_tween_down,
                            CValue(f.Of(s, var_bottom_ui_tween_time)) - CValue(f.Of(s, var_bottom_ui_tween_t)));
  } else {
    f.Of(s, var_bottom_ui_tween_t) = CValue(0);
  }
}

QXL_SCRIPT(scr_bottom_ui_tween_in_fast) {
  const CValue s = stats_kit::Obj(f, "obj_stats_controller");
  f.Of(s, var_bottom_ui_tween_up_fast) = CValue(true);
  if (stats_kit::Flag(f.Of(s, var_bottom_ui_tween_down))) {
    const CValue fast = f.Of(s, var_bottom_ui_tween_time_fast);
    // The two slides have different lengths, so progress is carried over as a fraction: 5 of 20 is
    // a quarter, and with a fast time of 8 the slide in starts at 8 - 2 = 6. The normal time must
    // not be 0.
    const CValue done = CValue(f.Of(s, var_bottom_ui_tween_t)) / CValue(f.Of(s, var_bottom_ui_tween_time));
    bottom_display::Reverse(f, s, var_bottom_ui_tween_down, fast - done * fast);
  } else {
    f.Of(s, var_bottom_ui_tween_t) = CValue(0);
  }
}

// The mirror of scr_bottom_ui_tween_in: it takes over from a normal slide in that is still
// running, and otherwise starts from 0.
QXL_SCRIPT(scr_bottom_ui_tween_out) {
  const CValue s = stats_kit::Obj(f, "obj_stats_controller");
  f.Of(s, var_bottom_ui_tween_down) = CValue(true);
  if (stats_kit::Flag(f.Of(s, var_bottom_ui_tween_up))) {
    bottom_display::Reverse(f, s, var_bottom_ui_tween_up,
                            CValue(f.Of(s, var_bottom_ui_tween_time)) - CValue(f.Of(s, var_bottom_ui_tween_t)));
  } else {
    f.Of(s, var_bottom_ui_tween_t) = CValue(0);
  }
}

STATS_BIND_SCRIPT(scr_draw_ui_bottom)
STATS_BIND_SCRIPT(scr_rc_calc_money)
STATS_BIND_SCRIPT(scr_bottom_ui_tween_in)
STATS_BIND_SCRIPT(scr_bottom_ui_tween_in_fast)
STATS_BIND_SCRIPT(scr_bottom_ui_tween_out)
