// The gas station obj_gas_interface: a pump that fills the car's tank (or a
// gas can put on it from the inventory) while a two-line display counts the
// price and the fill level, and pay or cancel. Also its opener, the digits of
// its display and the gas gauge's angle and cost preview.
// Invariants: pumping changes no resource: the pumped gas and its price stay
// a pending bill until pay, and closing drops it; the car's bill never grows
// past the player's money; a price is shown cut to hundredths, never rounded.
#include <cmath>
#include <string>

#include "game/places/PlacesKit.h"

namespace gas_station {

using namespace places_kit;

constexpr int kSndPumpStart = 254, kSndPumpLoop = 251, kSndPumpEnd = 250, kSndPay = 252, kSndCash = 413,
              kSndCancel = 253;
// Indexed by the can's tier, so the order must match the amounts Create stores in
// pl_jerrycan_tier: tier 2 holds 3 gas and becomes "gas_tank_half".
const char* const kTierItems[4] = {"gas_tank_empty", "gas_tank_low", "gas_tank_half", "gas_tank_big"};

CValue Me(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Get(); }
double R(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get(), 0).Real(); }
double GasMax(const CScriptFrame& f) { return Num(Read(f, "obj_stats_controller", pl_gas_max), 1).Real(); }
// Decides whether the pump serves the can or the car's tank. Flow, Pay and both display scripts
// branch on it, so it must not change between choosing a price and charging it.
bool Can(const CScriptFrame& f) { return Flag(Me(f, pl_jerrycan_active)); }

// Digits relies on a floored number coming back as bare digits, since it takes each character as
// one display cell.
std::string Text(const CScriptFrame& f, double v) { return Game_TextOf(f.Call(plfn_string, {CValue(v)})); }

// Right-aligned whole digits with their added zeros dimmed, and the first two
// characters of the fraction's text.
void Digits(const CScriptFrame& f, double v, const CVariableBinding& absSpaces, const CVariableBinding& decSpaces,
            const CVariableBinding& absIi, const CVariableBinding& absAlpha, const CVariableBinding& decIi) {
  // The fraction is scaled to 0..100 and later cut by taking characters, not by rounding. For
  // 3.0625 it is 6.25, which shows as 06.
  const double frac = (v - std::floor(v)) * 100;
  std::string w = Text(f, std::floor(v)), d = Text(f, frac);
  const int32_t spaces = Num(Me(f, absSpaces), 0).Int();
  int32_t k = 0;
  // Each missing place gets a leading zero and a dim alpha. With 4 spaces, 12 becomes "0012", k
  // ends at 2, and cells 0 and 1 get alpha 0.25.
  for (int32_t n = spaces - int32_t(w.size()); n > 0; --n) {
    w = "0" + w;
    f.Self(absAlpha)[k] = CValue(0.25);
    ++k;
  }
  // Cells from k on are real digits and go back to full alpha. This has to be written every time,
  // because a cell dimmed for 9 must light up again for 10.
  for (int32_t m = 0; m < spaces; ++m) {
    if (m >= k) f.Self(absAlpha)[m] = CValue(1);
    f.Self(absIi)[m] = CValue(m < int32_t(w.size()) ? double(w[m] - '0') : 0);
  }
  // Below 10 the text has a single digit before its point, so without this zero 6.25 would fill
  // the two cells with "6" and the point.
  if (frac < 10) d = "0" + d;
  for (int32_t m = 0; m < Num(Me(f, decSpaces), 0).Int(); ++m) {
    // A cell past the end of the text shows 0, and so does a character that is not a digit, so the
    // frame number stays within 0..9.
    const char c = m < int32_t(d.size()) ? d[m] : '0';
    f.Self(decIi)[m] = CValue(c >= '0' && c <= '9' ? double(c - '0') : 0);
  }
}

// Pulls the box in by half a marker cell on each side. With a 16 pixel cell the pump's box of
// 401..463 by 46..182 becomes 409..455 by 54..174.
void MarkBox(const CScriptFrame& f, double x1, double y1, double x2, double y2) {
  const double half = R(f, pl_marker_grid_wh) * 0.5;
  f.Self(pl_marker_x1) = CValue(x1 + half);
  f.Self(pl_marker_x2) = CValue(x2 - half);
  f.Self(pl_marker_y1) = CValue(y1 + half);
  f.Self(pl_marker_y2) = CValue(y2 - half);
}

// Whatever is neither "pay" nor "refill" falls through to the nay button, so the caller has to
// deal with "pump" first.
CValue ButtonOf(const CScriptFrame& f, const char* option) {
  if (std::string(option) == "pay") return Me(f, pl_pay_button);
  if (std::string(option) == "refill") return Me(f, pl_refill_button);
  return Me(f, pl_nay_button);
}

// Moves the choice and then writes hovered and clicked onto the chosen button itself, so Step
// treats gamepad and mouse alike. It must run before Step reads those flags.
void GamepadSelection(const CScriptFrame& f) {
  if (Pressed(f, "left")) f.Self(pl_gp_x) = CValue(R(f, pl_gp_x) - 1);
  if (Pressed(f, "right")) f.Self(pl_gp_x) = CValue(R(f, pl_gp_x) + 1);
  // The choice stops at the ends instead of wrapping: left from 0 gives -1 and is put back to 0.
  // The clamp also keeps the array index below valid.
  f.Self(pl_gp_x) = CValue(Clamp(R(f, pl_gp_x), 0, R(f, pl_gp_options) - 1));
  const std::string option = Game_TextOf(f.Self(pl_gp_option)[Num(Me(f, pl_gp_x), 0).Int()].Get());
  // The pump is not a button instance, so it has only a marker box here; Pump reads the accept key
  // itself.
  if (option == "pump") {
    MarkBox(f, R(f, pl_gp_pump_x1), R(f, pl_gp_pump_y1), R(f, pl_gp_pump_x2), R(f, pl_gp_pump_y2));
    return;
  }
  const CValue b = ButtonOf(f, option.c_str());
  if (!Live(f, b)) return;
  const double x = Num(BuiltinOf(f, b, "x"), 0).Real(), y = Num(BuiltinOf(f, b, "y"), 0).Real();
  MarkBox(f, x, y, x + Num(f.Of(b, pl_w).Get(), 0).Real(), y + Num(f.Of(b, pl_h).Get(), 0).Real());
  f.Of(b, pl_hovered) = CValue(true);
  if (Pressed(f, "accept")) f.Of(b, pl_clicked) = CValue(true);
}

// The button is checked for being alive before its field is read. The flag is not cleared here:
// Pay, Cancel and Refill each clear their own, or the action would repeat every Step.
bool Clicked(const CScriptFrame& f, const CVariableBinding& b) {
  return Live(f, Me(f, b)) && Flag(f.Of(Me(f, b), pl_clicked).Get());
}
bool Hovered(const CScriptFrame& f, const CVariableBinding& b) {
  return Live(f, Me(f, b)) && Flag(f.Of(Me(f, b), pl_hovered).Get());
}

// Settles the pending bill. The can is checked against the player's money here because Step caps
// only the car's bill. Both branches, including the refusal, run on into the shared reset at the
// end.
void Pay(const CScriptFrame& f) {
  Sfx(f, kSndPay);
  double c = R(f, Can(f) ? pl_jerrycan_cost : pl_cost);
  // The perk cuts the charge only, not the displayed price: a bill of 9 is shown as 9 and charged
  // as 6.75.
  if (Ask(f, plc_scr_hh_got_perk, {CValue("gas_payer")})) c *= 0.75;
  if (c > 0) Sfx(f, kSndCash);
  if (Can(f)) {
    if (Money(f).Real() >= c) {
      Change(f, "money", CValue(-c));
      // The clamp keeps the index inside the four entries of kTierItems.
      const int32_t tier = int32_t(Clamp(R(f, pl_jerrycan_current_tier), 0, 3));
      Call(f, plc_scr_item_transform,
           {Me(f, pl_jerrycan_item_slot), Call(f, plc_scr_item_get_id, {CValue(kTierItems[tier])})});
    } else {
      // Too little money leaves the item and the money alone and only shows a prompt; the can is
      // still taken off the pump below.
      Call(f, plc_scr_create_prompt_empty,
           {MenuText(f, "not_enough_money_title"), MenuText(f, "not_enough_money_desc"), SelfId(f)});
    }
  } else {
    Change(f, "money", CValue(-c));
    // Only the pumped part is handed over: from 10 to 12.5 it is 2.5. This must come before
    // pl_gas_start is moved up below, or the difference would be 0.
    Change(f, "gas", CValue(R(f, pl_gas) - R(f, pl_gas_start)));
  }
  f.Of(Me(f, pl_pay_button), pl_clicked) = CValue(false);
  // The paid level becomes the new base. Flow works out the cost from this base, so without it the
  // next pumping would bill the same gas again.
  f.Self(pl_gas_start) = Me(f, pl_gas);
  f.Self(pl_cost) = CValue(0);
  f.Self(pl_overlay_reset) = CValue(true);
  f.Self(pl_jerrycan_active) = CValue(false);
}

// Drops the car's pending bill by putting the level back to where it stood at opening or at the
// last payment. No resource is changed, since none was touched while pumping.
void Cancel(const CScriptFrame& f) {
  f.Self(pl_jerrycan_active) = CValue(false);
  Sfx(f, kSndCancel);
  f.Of(Me(f, pl_nay_button), pl_clicked) = CValue(false);
  f.Self(pl_gas) = Me(f, pl_gas_start);
  f.Self(pl_cost) = CValue(0);
  f.Self(pl_overlay_reset) = CValue(true);
}

void Refill(const CScriptFrame& f, bool gp) {
  // With a gamepad the focus goes to the left side, and Step then stops calling GamepadSelection
  // until FocusRight holds again.
  if (gp && Exists(f, "obj_input_controller")) f.Of(InputCtl(f), pl_gamepad_screen_focus) = CValue("left");
  Call(f, plc_scr_inventory_open);
  f.Of(Me(f, pl_refill_button), pl_clicked) = CValue(false);
}

// One Step of pumping. The car's tank rises a little each Step, while the can jumps a whole tier
// at a time. Only pending fields change here; Pay turns them into resources.
void Flow(const CScriptFrame& f) {
  f.Self(pl_pumping) = CValue(true);
  Call(f, plc_scr_screen_shake_set, {CValue(1)});
  if (Can(f)) {
    f.Self(pl_jerrycan_pump_t) = CValue(R(f, pl_jerrycan_pump_t) + 1);
    // The can needs pl_jerrycan_pump_tick Steps of flow per tier, 30 as set in Create. Letting go
    // does not reset the counter, so a started tier goes on from where it was.
    if (R(f, pl_jerrycan_pump_t) >= R(f, pl_jerrycan_pump_tick)) {
      f.Self(pl_jerrycan_pump_t) = CValue(0);
      // Stops at the last tier: with 4 tiers, tier 3 stays 3, so the array index below cannot run
      // past the end.
      const double tier = Clamp(R(f, pl_jerrycan_current_tier) + 1, 0, R(f, pl_jerrycan_tiers) - 1);
      f.Self(pl_jerrycan_current_tier) = CValue(tier);
      f.Self(pl_jerrycan_gas) = f.Self(pl_jerrycan_tier)[int32_t(tier)].Get();
      // Worked out from the start amount instead of added up, so repeated ticks cannot count
      // twice. From 0 to tier 1 it is 2 * 4.5 = 9.
      f.Self(pl_jerrycan_cost) = CValue(R(f, pl_cost_per_gas) * (R(f, pl_jerrycan_gas) - R(f, pl_jerrycan_gas_start)));
    }
  } else {
    // The cap lands exactly on the maximum, which lets Pump test for a full tank with a plain
    // comparison. At 0.025 a Step, 40 Steps give 1 gas and add 4.5 to the bill.
    f.Self(pl_gas) = CValue(std::fmin(R(f, pl_gas) + R(f, pl_gas_inc), GasMax(f)));
    f.Self(pl_cost) = CValue((R(f, pl_gas) - R(f, pl_gas_start)) * R(f, pl_cost_per_gas));
  }
  f.Self(pl_pump_wob_t) = CValue(R(f, pl_pump_wob_t) + 1);
  // Swings the pump up to 4 pixels either way, with a full swing about every 63 Steps at a
  // frequency of 0.1.
  f.Self(pl_pump_wob) = CValue(std::sin(R(f, pl_pump_wob_t) * R(f, pl_pump_wob_freq)) * R(f, pl_pump_wob_amp));
  // Jumps to the last frame, so that once the pointer leaves, Step plays the animation backwards
  // from its end.
  f.Self(pl_pump_ii) = CValue(R(f, pl_pump_iis) - 1);
  // Step sets this goal to 0 before calling Pump, so it has to be written again on each Step of
  // flow.
  f.Self(pl_pump_use_y_goal) = Me(f, pl_pump_using_goal);
  if (Can(f)) {
    f.Self(pl_jerrycan_ii) = CValue(R(f, pl_jerrycan_ii) + R(f, pl_jerrycan_is));
    f.Self(pl_jerrycan_shake_x) = f.Call(plfn_random_range, {CValue(-1), CValue(1)});
    f.Self(pl_jerrycan_shake_y) = f.Call(plfn_random_range, {CValue(-1), CValue(1)});
  }
}

// Runs on each Step in which the pump is pointed at or chosen. Sounds start on the press, but gas
// flows only while the button is held.
void Pump(const CScriptFrame& f, bool gp) {
  if (R(f, pl_pump_ii) < R(f, pl_pump_iis) - 1) f.Self(pl_pump_ii) = CValue(R(f, pl_pump_ii) + R(f, pl_pump_is));
  PointingHand(f);
  Tooltip(f, Me(f, pl_tt_pump_title), Me(f, Can(f) ? pl_tt_pump_refill_desc : pl_tt_pump_desc));
  if (ClickPressed(f) || (gp && Pressed(f, "accept"))) {
    Call(f, plc_scr_sound_play_on_ambient, {Me(f, pl_pump_start_sound_asset)});
    // The loop starts even when no gas can flow. Step sees that pl_pumping stayed false and stops
    // it again.
    Call(f, plc_scr_sound_play_on_ambient, {Me(f, pl_pump_loop_sound_asset), CValue(true)});
  }
  const bool held = ClickHeld(f) || (gp && Held(f, "accept"));
  // The can passes without a money check, as Pay makes that check. For the car, a bill equal to
  // the money still passes; the one increment too much is cut at the start of the next Step,
  // before Pay can run.
  const bool affordable = R(f, pl_cost) <= Money(f).Real() || Can(f);
  // A full car tank does not block a can that still has a tier to go.
  const bool room =
      R(f, pl_gas) != GasMax(f) || (Can(f) && R(f, pl_jerrycan_current_tier) < R(f, pl_jerrycan_tiers) - 1);
  if (held && affordable && room) {
    Flow(f);
  } else {
    f.Self(pl_jerrycan_ii) = CValue(0);
  }
}

}  // namespace gas_station

QXL_SCRIPT(scr_gas_interface_calc_money) {
  using namespace gas_station;
  // The absolute value keeps a minus sign out of the digits. The price is the undiscounted bill,
  // before the perk in Pay.
  Digits(f, std::fabs(R(f, Can(f) ? pl_jerrycan_cost : pl_cost)), pl_money_abs_spaces, pl_money_dec_spaces,
         pl_money_abs_ii, pl_money_abs_alpha, pl_money_dec_ii);
}

QXL_SCRIPT(scr_gas_interface_calc_perc) {
  using namespace gas_station;
  // The can is measured against its own maximum: 3 of 6 shows 050.00 with the first zero dimmed.
  const double p = Can(f) ? R(f, pl_jerrycan_gas) / R(f, pl_jerrycan_gas_max) * 100 : R(f, pl_gas) / GasMax(f) * 100;
  Digits(f, p, pl_perc_abs_spaces, pl_perc_dec_spaces, pl_perc_abs_ii, pl_perc_abs_alpha, pl_perc_dec_ii);
}

QXL_EVENT(obj_gas_interface, Create, 0) {
  using namespace gas_station;
  Game_SetDepth(f, -1);
  f.Self(pl_gas) = Num(Call(f, plc_scr_stat_check, {CValue("gas")}), 0);
  // The base for the bill: cost is always the distance from here to pl_gas.
  f.Self(pl_gas_start) = Me(f, pl_gas);
  f.Self(pl_pump_start_sound_asset) = CValue(kSndPumpStart);
  f.Self(pl_pump_loop_sound_asset) = CValue(kSndPumpLoop);
  f.Self(pl_pump_end_sound_asset) = CValue(kSndPumpEnd);
  f.Self(pl_cost) = CValue(0);
  f.Self(pl_money_abs_spaces) = CValue(4);
  f.Self(pl_money_dec_spaces) = CValue(2);
  f.Self(pl_money_abs_x) = CValue(282);
  f.Self(pl_money_dec_x) = CValue(324);
  f.Self(pl_money_y) = CValue(46);
  f.Self(pl_money_font) = CValue(2625);
  // One digit's width plus a pixel of gap; Draw uses it as the step from cell to cell.
  f.Self(pl_money_spacing) = CValue(SpriteW(f, CValue(2625)) + 1);
  f.Self(pl_perc_abs_spaces) = CValue(3);
  f.Self(pl_perc_dec_spaces) = CValue(2);
  f.Self(pl_perc_abs_x) = CValue(282);
  f.Self(pl_perc_dec_x) = CValue(313);
  f.Self(pl_perc_y) = CValue(76);
  f.Self(pl_perc_sign_x) = CValue(333);
  f.Self(pl_perc_sign_y) = CValue(76);
  f.Self(pl_display_overlay_sprite) = CValue(2623);
  f.Self(pl_display_overlay_x) = CValue(276);
  f.Self(pl_display_overlay_top_y) = CValue(42);
  f.Self(pl_display_overlay_btm_y) = CValue(73);
  f.Self(pl_display_overlay_top_alpha) = CValue(0.1);
  f.Self(pl_display_overlay_btm_alpha) = CValue(0.1);
  f.Self(pl_overlay_reset) = CValue(false);
  f.Self(pl_overlay_reset_alpha) = CValue(0);
  f.Self(pl_overlay_reset_t) = CValue(0);
  f.Self(pl_overlay_reset_time) = CValue(12);
  f.Self(pl_overlay_reset_alpha_max) = CValue(0.75);
  f.Self(pl_gas_inc) = CValue(0.025);
  f.Self(pl_cost_per_gas) = CValue(4.5);
  // The upgrade takes a fifth off the price of each unit, 4.5 to 3.6, so unlike the perk it also
  // lowers the displayed price.
  if (stats_kit::UpgradeInstalled(f, "flag_gas")) f.Self(pl_cost_per_gas) = CValue(4.5 * 0.8);
  // One less than the panel's own depth, which puts the buttons nearer the viewer. The panel's
  // depth must therefore be set before this.
  const double depth = Depth(f) - 1;
  // Holds pointers to the bindings, so one loop can fill six differently named fields for each
  // button.
  struct ButtonRow {
    const CVariableBinding *sprite, *w, *h, *bx, *by, *button;
    int asset;
    double x, y;
  };
  const ButtonRow rows[3] = {
      {&pl_pay_sprite, &pl_pay_sprite_w, &pl_pay_sprite_h, &pl_pay_button_x, &pl_pay_button_y, &pl_pay_button, 2620,
       260, 155},
      {&pl_nay_sprite, &pl_nay_sprite_w, &pl_nay_sprite_h, &pl_nay_button_x, &pl_nay_button_y, &pl_nay_button, 2621,
       348, 155},
      {&pl_refill_sprite, &pl_refill_sprite_w, &pl_refill_sprite_h, &pl_refill_button_x, &pl_refill_button_y,
       &pl_refill_button, 2622, 289, 155},
  };
  for (const ButtonRow& r : rows) {
    f.Self(*r.sprite) = CValue(r.asset);
    f.Self(*r.w) = CValue(SpriteW(f, CValue(r.asset)));
    f.Self(*r.h) = CValue(SpriteH(f, CValue(r.asset)));
    f.Self(*r.bx) = CValue(r.x);
    f.Self(*r.by) = CValue(r.y);
    // Reads the width and height back from the fields stored just above, so those must be written
    // first.
    f.Self(*r.button) = Call(f, plc_scr_create_button,
                             {CValue(r.x), CValue(r.y), CValue(depth), CValue(r.asset), Me(f, *r.w), Me(f, *r.h)});
  }
  f.Self(pl_pumping) = CValue(false);
  f.Self(pl_pump_hovered) = CValue(false);
  f.Self(pl_pump_sprite) = CValue(2607);
  f.Self(pl_pump_w) = CValue(SpriteW(f, CValue(2607)));
  f.Self(pl_pump_h) = CValue(SpriteH(f, CValue(2607)));
  f.Self(pl_pump_ii) = CValue(0);
  f.Self(pl_pump_iis) = CValue(SpriteN(f, CValue(2607)));
  f.Self(pl_pump_is) = CValue(0.2);
  f.Self(pl_pump_sprite_loop) = CValue(2606);
  f.Self(pl_pump_sprite_loop_ii) = CValue(0);
  f.Self(pl_pump_sprite_loop_iis) = CValue(SpriteN(f, CValue(2606)));
  f.Self(pl_pump_sprite_loop_is) = CValue(0.2);
  f.Self(pl_pump_x) = CValue(418);
  f.Self(pl_pump_y) = CValue(66);
  f.Self(pl_pump_wob) = CValue(0);
  f.Self(pl_pump_wob_amp) = CValue(4);
  f.Self(pl_pump_wob_freq) = CValue(0.1);
  f.Self(pl_pump_wob_t) = CValue(0);
  f.Self(pl_pump_using_goal) = CValue(2);
  f.Self(pl_pump_use_y_goal) = CValue(0);
  f.Self(pl_pump_use_y) = CValue(0);
  f.Self(pl_tt_pump_title) = MenuText(f, "fuel_pump_title");
  f.Self(pl_tt_pump_desc) = MenuText(f, "fuel_pump_desc");
  f.Self(pl_tt_pump_refill_desc) = MenuText(f, "fuel_pump_refill_desc");
  f.Self(pl_tt_accept_title) = MenuText(f, "fuel_accept_title");
  f.Self(pl_tt_accept_desc) = MenuText(f, "fuel_accept_desc");
  f.Self(pl_tt_reset_title) = MenuText(f, "fuel_reset_title");
  f.Self(pl_tt_reset_desc) = MenuText(f, "fuel_reset_desc");
  f.Self(pl_tt_refill_title) = MenuText(f, "fuel_refill_title");
  f.Self(pl_tt_refill_desc) = MenuText(f, "fuel_refill_desc");
  f.Self(pl_jerrycan_x) = CValue(364);
  f.Self(pl_jerrycan_y_in) = CValue(160);
  f.Self(pl_jerrycan_y_out) = CValue(270);
  // Starts at the out position, which matches a tween counter of 0.
  f.Self(pl_jerrycan_y) = CValue(270);
  f.Self(pl_jerrycan_tween_t) = CValue(0);
  f.Self(pl_jerrycan_tween_time) = CValue(16);
  f.Self(pl_jerrycan_shake_x) = CValue(0);
  f.Self(pl_jerrycan_shake_y) = CValue(0);
  f.Self(pl_jerrycan_active) = CValue(false);
  f.Self(pl_jerrycan_sprite) = CValue(2604);
  f.Self(pl_jerrycan_ii) = CValue(0);
  f.Self(pl_jerrycan_is) = CValue(0.2);
  f.Self(pl_jerrycan_gas) = CValue(0);
  f.Self(pl_jerrycan_gas_start) = CValue(0);
  f.Self(pl_jerrycan_gas_max) = CValue(6);
  f.Self(pl_jerrycan_cost) = CValue(0);
  f.Self(pl_jerrycan_pump_t) = CValue(0);
  f.Self(pl_jerrycan_pump_tick) = CValue(30);
  f.Self(pl_jerrycan_item_slot) = CValue(-1);
  f.Self(pl_jerrycan_tiers) = CValue(4);
  f.Self(pl_jerrycan_current_tier) = CValue(0);
  // Gas held at each tier, in the order of kTierItems. The last equals pl_jerrycan_gas_max, so the
  // top tier reads 100 percent and tier 1 reads 33.33.
  const double tiers[4] = {0, 2, 3, 6};
  for (int32_t i = 0; i < 4; ++i) f.Self(pl_jerrycan_tier)[i] = CValue(tiers[i]);
  // Fills the digit arrays that Draw reads, so they exist before the first Step. The spaces, the
  // costs and both gas amounts must already be set.
  f.Call(qxl_Script_scr_gas_interface_calc_money);
  f.Call(qxl_Script_scr_gas_interface_calc_perc);
  f.Self(pl_gp_x) = CValue(0);
  f.Self(pl_gp_options) = CValue(4);
  // Ordered from left to right on the screen, so the left and right keys move the marker the way
  // the player expects. pl_gp_options must equal this length.
  const char* options[4] = {"pay", "refill", "nay", "pump"};
  for (int32_t i = 0; i < 4; ++i) f.Self(pl_gp_option)[i] = CValue(options[i]);
  f.Self(pl_gp_pump_x1) = CValue(401);
  f.Self(pl_gp_pump_x2) = CValue(463);
  f.Self(pl_gp_pump_y1) = CValue(46);
  f.Self(pl_gp_pump_y2) = CValue(182);
  f.Self(pl_marker_sprite) = CValue(3115);
  for (const CVariableBinding* m : {&pl_marker_x1, &pl_marker_x2, &pl_marker_y1, &pl_marker_y2}) f.Self(*m) = CValue(0);
  f.Self(pl_marker_grid_wh) = CValue(16);
}

// The order matters: gamepad flags first, then the money cap, the digits, the buttons, and the
// pump last. Gas pumped in this Step is therefore capped and shown in the next one.
QXL_EVENT(obj_gas_interface, Step, 0) {
  using namespace gas_station;
  Call(f, plc_scr_dark_screen_right);
  const double mx = MX(), my = MY();
  const bool gp = GamepadControl(f), right = FocusRight(f);
  f.Self(pl_jerrycan_shake_x) = CValue(0);
  f.Self(pl_jerrycan_shake_y) = CValue(0);
  if (gp && right) GamepadSelection(f);
  const double money = Money(f).Real();
  // Cuts the price and the gas together so they still match. From 10 gas with 9 money, a level of
  // 12.025 costing 9.1125 becomes 12 costing 9. With no money the level returns to pl_gas_start.
  if (R(f, pl_cost) >= money) {
    f.Self(pl_cost) = CValue(money);
    f.Self(pl_gas) = CValue(R(f, pl_gas_start) + money / R(f, pl_cost_per_gas));
  }
  f.Call(qxl_Script_scr_gas_interface_calc_money);
  f.Call(qxl_Script_scr_gas_interface_calc_perc);
  if (Hovered(f, pl_pay_button)) Tooltip(f, Me(f, pl_tt_accept_title), Me(f, pl_tt_accept_desc));
  if (Hovered(f, pl_nay_button)) Tooltip(f, Me(f, pl_tt_reset_title), Me(f, pl_tt_reset_desc));
  if (Hovered(f, pl_refill_button)) Tooltip(f, Me(f, pl_tt_refill_title), Me(f, pl_tt_refill_desc));
  // At most one button acts per Step, with pay ahead of the other two.
  if (Clicked(f, pl_pay_button)) {
    Pay(f);
  } else if (Clicked(f, pl_nay_button)) {
    Cancel(f);
  } else if (Clicked(f, pl_refill_button)) {
    Refill(f, gp);
  }
  // A light flicker: two of the three choices are 0.1, so 0.15 comes up about once in three.
  f.Self(pl_display_overlay_top_alpha) = f.Call(plfn_choose, {CValue(0.1), CValue(0.15), CValue(0.1)});
  f.Self(pl_display_overlay_btm_alpha) = f.Call(plfn_choose, {CValue(0.1), CValue(0.15), CValue(0.1)});
  // The flash after Pay or Cancel: 0.75 fading by 0.75 over 12 Steps. It comes after the flicker
  // so that it overwrites it, and clears its counter at the end so the next flash starts afresh.
  if (Flag(Me(f, pl_overlay_reset))) {
    f.Self(pl_overlay_reset_t) = CValue(R(f, pl_overlay_reset_t) + 1);
    const CValue a = f.Call(qxl_Script_scr_tween_in_out_sin,
                            {Me(f, pl_overlay_reset_t), Me(f, pl_overlay_reset_alpha_max),
                             CValue(-R(f, pl_overlay_reset_alpha_max)), Me(f, pl_overlay_reset_time)});
    f.Self(pl_overlay_reset_alpha) = a;
    f.Self(pl_display_overlay_top_alpha) = a;
    f.Self(pl_display_overlay_btm_alpha) = a;
    if (R(f, pl_overlay_reset_t) >= R(f, pl_overlay_reset_time)) {
      f.Self(pl_overlay_reset) = CValue(false);
      f.Self(pl_overlay_reset_t) = CValue(0);
    }
  }
  f.Self(pl_pump_hovered) = CValue(false);
  // Cleared on each Step and set again only by Flow, so below the Pump call it tells whether gas
  // flowed in this very Step.
  f.Self(pl_pumping) = CValue(false);
  f.Self(pl_pump_use_y_goal) = CValue(0);
  const double px = R(f, pl_pump_x), py = R(f, pl_pump_y);
  const bool overPump = px <= mx && mx <= px + R(f, pl_pump_w) && py <= my && my <= py + R(f, pl_pump_h);
  const bool gpPump = gp && right && IsText(f.Self(pl_gp_option)[Num(Me(f, pl_gp_x), 0).Int()].Get(), "pump");
  f.Self(pl_pump_hovered) = CValue(overPump || gpPump);
  if (overPump || gpPump) {
    Pump(f, gp);
  } else {
    f.Self(pl_pump_ii) = CValue(R(f, pl_pump_ii) > 0 ? R(f, pl_pump_ii) - R(f, pl_pump_is) : 0);
    f.Self(pl_jerrycan_ii) = CValue(0);
  }
  // The counter goes up with the can active and down without it, so a change halfway turns the
  // slide around from where it is. At 0 the can is at 270 and at 16 it is at 160.
  const double tt = Clamp(R(f, pl_jerrycan_tween_t) + (Can(f) ? 1 : -1), 0, R(f, pl_jerrycan_tween_time));
  f.Self(pl_jerrycan_tween_t) = CValue(tt);
  f.Self(pl_jerrycan_y) =
      f.Call(qxl_Script_scr_tween_in_out_sin,
             {CValue(tt), Me(f, pl_jerrycan_y_out), CValue(R(f, pl_jerrycan_y_in) - R(f, pl_jerrycan_y_out)),
              Me(f, pl_jerrycan_tween_time)});
  // Counting down by 0.2 can overshoot, such as 0.1 to -0.1, and a negative frame must not reach
  // Draw.
  if (R(f, pl_pump_ii) < 0) f.Self(pl_pump_ii) = CValue(0);
  f.Self(pl_pump_sprite_loop_ii) = CValue(R(f, pl_pump_sprite_loop_ii) + R(f, pl_pump_sprite_loop_is));
  if (R(f, pl_pump_sprite_loop_ii) >= R(f, pl_pump_sprite_loop_iis)) f.Self(pl_pump_sprite_loop_ii) = CValue(0);
  // Covers a tenth of the remaining distance each Step: towards 2 it goes 0, 0.2, 0.38.
  f.Self(pl_pump_use_y) = CValue(R(f, pl_pump_use_y) + (R(f, pl_pump_use_y_goal) - R(f, pl_pump_use_y)) * 0.1);
  // Asking whether the loop still plays makes the end sound play once on release, not on every
  // idle Step.
  if (!Flag(Me(f, pl_pumping)) && Flag(f.Call(plfn_audio_is_playing, {Me(f, pl_pump_loop_sound_asset)}))) {
    Call(f, plc_scr_sound_play_on_ambient, {Me(f, pl_pump_end_sound_asset)});
    f.Call(plfn_audio_stop_sound, {Me(f, pl_pump_loop_sound_asset)});
  }
  // Comes last, as the instance is destroyed here. The pending gas and cost live only in its
  // fields, so an unpaid bill goes with it.
  if (Ask(f, plc_scr_top_close_button_right_clicked)) {
    Call(f, plc_scr_inventory_close);
    Call(f, plc_scr_road_dest_back_to_normal);
    f.Call(plfn_instance_destroy);
  }
}

// The buttons are instances of their own and would outlive the panel, so they are destroyed here
// if still alive.
QXL_EVENT(obj_gas_interface, Destroy, 0) {
  using namespace gas_station;
  for (const CVariableBinding* b : {&pl_pay_button, &pl_nay_button, &pl_refill_button}) {
    if (Live(f, Me(f, *b))) f.Call(plfn_instance_destroy, {Me(f, *b)});
  }
  Call(f, plc_scr_sound_ambience_change_back_to_outside);
}

// Draws from back to front: panel, digits, the overlays that tint them, buttons, pump, can and, on
// top, the gamepad marker.
QXL_EVENT(obj_gas_interface, Draw, 73) {
  using namespace gas_station;
  Call(f, plc_scr_draw_gui_begin);
  Sprite(f, CValue(2624), CValue(0), 240, 0);
  const CValue font = Me(f, pl_money_font);
  const double sp = R(f, pl_money_spacing);
  // A null alpha marks the fraction cells, which Digits never dims; they are drawn at full
  // strength.
  struct Line {
    const CVariableBinding *spaces, *ii, *alpha, *x, *y;
  };
  const Line lines[4] = {{&pl_money_abs_spaces, &pl_money_abs_ii, &pl_money_abs_alpha, &pl_money_abs_x, &pl_money_y},
                         {&pl_money_dec_spaces, &pl_money_dec_ii, nullptr, &pl_money_dec_x, &pl_money_y},
                         {&pl_perc_abs_spaces, &pl_perc_abs_ii, &pl_perc_abs_alpha, &pl_perc_abs_x, &pl_perc_y},
                         {&pl_perc_dec_spaces, &pl_perc_dec_ii, nullptr, &pl_perc_dec_x, &pl_perc_y}};
  for (const Line& l : lines) {
    for (int32_t i = 0; i < Num(Me(f, *l.spaces), 0).Int(); ++i) {
      const CValue alpha = l.alpha != nullptr ? f.Self(*l.alpha)[i].Get() : CValue(1);
      // The digit itself is the frame number in the font sprite, so 7 draws frame 7.
      SpriteExt(f, font, f.Self(*l.ii)[i].Get(), R(f, *l.x) + i * sp, R(f, *l.y), CValue(kWhite), alpha);
    }
  }
  Sprite(f, CValue(2627), CValue(0), R(f, pl_perc_sign_x), R(f, pl_perc_sign_y));
  SpriteExt(f, Me(f, pl_display_overlay_sprite), CValue(0), R(f, pl_display_overlay_x), R(f, pl_display_overlay_top_y),
            CValue(kWhite), Me(f, pl_display_overlay_top_alpha));
  SpriteExt(f, Me(f, pl_display_overlay_sprite), CValue(0), R(f, pl_display_overlay_x), R(f, pl_display_overlay_btm_y),
            CValue(kWhite), Me(f, pl_display_overlay_btm_alpha));
  for (const CVariableBinding* b : {&pl_nay_button, &pl_pay_button, &pl_refill_button}) {
    if (Live(f, Me(f, *b))) Call(f, plc_scr_draw_button, {Me(f, *b)});
  }
  // The wobble keeps its last value when the flow stops, as only Flow changes it, while
  // pl_pump_use_y eases back to 0.
  const double py = R(f, pl_pump_y) + R(f, pl_pump_wob) + R(f, pl_pump_use_y);
  if (Flag(Me(f, pl_pumping))) {
    Sprite(f, Me(f, pl_pump_sprite_loop), Me(f, pl_pump_sprite_loop_ii), R(f, pl_pump_x), py);
  } else {
    Sprite(f, Me(f, pl_pump_sprite), Me(f, pl_pump_ii), R(f, pl_pump_x), py);
  }
  Sprite(f, Me(f, pl_jerrycan_sprite), Me(f, pl_jerrycan_ii), R(f, pl_jerrycan_x) + R(f, pl_jerrycan_shake_x),
         R(f, pl_jerrycan_y) + R(f, pl_jerrycan_shake_y));
  if (UsingGamepad(f) && FocusRight(f)) {
    Marker(f, Me(f, pl_marker_sprite), R(f, pl_marker_x1), R(f, pl_marker_y1), R(f, pl_marker_x2), R(f, pl_marker_y2));
  }
  Call(f, plc_scr_ui_draw_divider);
  Call(f, plc_scr_draw_gui_end);
}

QXL_SCRIPT(scr_gas_interface_open) {
  using namespace places_kit;
  // Create runs inside this call, so the buttons and the digits are ready before the lines below
  // run.
  f.Call(plfn_instance_create_depth, {CValue(0), CValue(0), CValue(-1), Game_ObjectIndex(f, "obj_gas_interface")});
  if (Exists(f, "obj_road_controller")) f.Of(Obj(f, "obj_road_controller"), pl_dest_mode) = CValue("gas");
  Call(f, plc_scr_top_close_button_right_activate, {CValue("gas")});
  Call(f, plc_scr_sound_ambience_change, {Call(f, plc_scr_sound_ambience_get_asset, {CValue("gas_pumps")})});
}

// The gauge needle for an amount of gas: 0 full, 180 empty, not clamped.
QXL_SCRIPT(scr_gas_meter_angle) {
  using namespace gas_station;
  // With a maximum of 50, an amount of 25 gives 90 and an amount of 60 gives -36, past the full
  // mark.
  f.Return(CValue((1 - places_kit::Num(f.Arg(0), 0).Real() / GasMax(f)) * 180));
}

QXL_SCRIPT(scr_gas_meter_hl_on) {
  using namespace places_kit;
  if (!Exists(f, "obj_road_controller")) return;
  const CValue road = Obj(f, "obj_road_controller");
  f.Of(road, pl_gas_meter_hl) = CValue(true);
  f.Of(road, pl_gas_meter_hl_amount) = f.Arg(0);
  // The angle is stored as worked out now, so a later change of the tank's maximum does not move
  // it until the next call.
  f.Of(road, pl_gas_meter_hl_angle) = f.Call(qxl_Script_scr_gas_meter_angle, {f.Arg(0)});
}

// The angle keeps its old value, which the next scr_gas_meter_hl_on overwrites.
QXL_SCRIPT(scr_gas_meter_hl_off) {
  using namespace places_kit;
  if (!Exists(f, "obj_road_controller")) return;
  const CValue road = Obj(f, "obj_road_controller");
  f.Of(road, pl_gas_meter_hl) = CValue(false);
  f.Of(road, pl_gas_meter_hl_amount) = CValue(0);
}

PL_BIND_SCRIPT(scr_gas_interface_open)
PL_BIND_SCRIPT(scr_gas_interface_calc_money)
PL_BIND_SCRIPT(scr_gas_interface_calc_perc)
PL_BIND_SCRIPT(scr_gas_meter_angle)
PL_BIND_SCRIPT(scr_gas_meter_hl_on)
PL_BIND_SCRIPT(scr_gas_meter_hl_off)
