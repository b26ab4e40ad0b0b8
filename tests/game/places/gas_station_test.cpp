// The gas station on the real run record: the display's digits, pumping into
// the tank (step size, the cap at full, the money cap), paying and paying
// nothing, the upgrade's price, the rider's discount, a gas can's tiers and
// its new item, and the gauge's angle.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/places/PlacesKit.h"
#include "tests/game/places/places_world.h"

namespace gas_station_test {

using namespace places_world;

// Plays through visits to the pump frame by frame in one run. The callback gets the frame number,
// sets input flags, money or fields on one frame and reads the result on a later one, so the
// blocks depend on each other and on their order. The script answers capture the flags by
// reference, which lets a block change what the screen sees next. Readings go into a map that is
// compared whole at the end.
CVariableBinding gas_var{"gas"}, gas_max_var{"gas_max"};

CValue Gas(const CScriptFrame& f) { return Obj(f, "obj_gas_interface"); }
// Reads a field of the open screen by its name, so the screen has to exist when this is called.
CValue Get(const CScriptFrame& f, const CVariableBinding& b) {
  return f.Call(fn_variable_instance_get, {Gas(f), CValue(b.m_binding.name)});
}
// Joins the first n digit slots into one string, most significant first: a price of 12.5 gives
// "0012" from the four whole slots and "50" from the two decimal ones.
std::string Digits(const CScriptFrame& f, const CVariableBinding& b, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += T(f.Of(Gas(f), b)[i].Get());
  return s;
}
// Same walk over the slots, with commas, since opacities such as 0.25 would run together. Leading
// zeros are expected at 0.25 and the digits that count at 1.
std::string Alphas(const CScriptFrame& f, const CVariableBinding& b, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + T(f.Of(Gas(f), b)[i].Get());
  return s;
}
// A number to six significant digits (pumped amounts are sums of 0.025).
std::string G(const CValue& v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v.Real());
  return buf;
}
// Marks the button held in the given field as clicked. The screen reacts on a following frame, so
// results are read one frame later.
void Click(const CScriptFrame& f, const CVariableBinding& button) { f.Of(Get(f, button), pl_clicked) = CValue(true); }

TEST(GasStation, PumpPayAndCans) {
  bool click = false, held = false, upgrade = false, perk = false;
  StatsWorld w = PlacesWorld_Make();
  w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(click); };
  w.answers["scr_input_lclick"] = [&](const CScriptFrame&) { return CValue(held); };
  w.answers["scr_upgrade_got"] = [&](const CScriptFrame&) { return CValue(upgrade); };
  // The perk answers true for gas_payer alone, so turning it on cannot switch on another perk.
  w.answers["scr_hh_got_perk"] = [&](const CScriptFrame& f) { return CValue(perk && T(f.Arg(0)) == "gas_payer"); };
  // Item ids are the item names themselves, which lets the transform call be matched as
  // gas_tank_big.
  w.answers["scr_item_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
  std::map<std::string, std::string> got;
  // Gives a fresh screen that picks up the current tank, money and upgrade. An open one is
  // destroyed first so that Gas does not have two to choose from.
  auto reopen = [&](const CScriptFrame& f) {
    if (stats_kit::Exists(f, "obj_gas_interface")) f.Call(fn_instance_destroy, {Gas(f)});
    f.Call(qxl_Script_scr_gas_interface_open);
  };
  ASSERT_EQ(PlacesWorld_Run(w, 75,
                            [&](const CScriptFrame& f, int n) {
                              const CValue stats = Obj(f, "obj_stats_controller");
                              if (n == 3) {
                                f.Of(stats, gas_max_var) = CValue(10);
                                // The screen is expected to open at 4, shown as 040 percent of 10,
                                // while the car itself keeps 3.2. The payment below depends on
                                // that difference.
                                f.Of(stats, gas_var) = CValue(3.2);
                                SetMoney(f, 100);
                                reopen(f);
                                got["open"] = T(Get(f, pl_gas)) + " " + Digits(f, pl_perc_abs_ii, 3) + " " +
                                              Digits(f, pl_perc_dec_ii, 2) + " " + Alphas(f, pl_perc_abs_alpha, 3) +
                                              " price " + Digits(f, pl_money_abs_ii, 4) +
                                              Digits(f, pl_money_dec_ii, 2) + " " + Alphas(f, pl_money_abs_alpha, 4);
                                // The pointer stays here for the rest of the run, so the later
                                // pumping needs only the button flags.
                                Global(pl_MX) = CValue(430);
                                Global(pl_MY) = CValue(100);
                                click = held = true;
                              }
                              if (n == 4) {
                                click = false;
                                // One frame adds 0.025 to 4, and at 4.5 a unit that costs 0.1125.
                                got["step"] = G(Get(f, pl_gas)) + " " + G(Get(f, pl_cost));
                                got["start sounds"] = std::to_string(Count(w, "scr_sound_play_on_ambient(254")) +
                                                      std::to_string(Count(w, "scr_sound_play_on_ambient(251, true"));
                                // Only 0.04 is left to the maximum, so one step gives 9.985 and
                                // the next would pass 10 and has to be cut there.
                                f.Of(Gas(f), pl_gas) = CValue(9.96);
                              }
                              if (n == 6) {
                                held = false;
                                // The cost is 27, which is (10 - 4) * 4.5. It follows from the
                                // level and not from a sum of steps, since the jump to 9.96 is
                                // charged too.
                                got["full"] = G(Get(f, pl_gas)) + " " + G(Get(f, pl_cost));
                                w.calls.clear();
                                Click(f, pl_pay_button);
                              }
                              if (n == 7) {
                                // Money falls from 100 to 73. The tank gains the 6 pumped on top
                                // of its true 3.2, giving 9.2, not the 10 on the display.
                                got["paid"] = G(CValue(Money(f))) + " " + G(f.Of(stats, gas_var).Get()) + " " +
                                              std::to_string(Count(w, "scr_sfx_play(252")) +
                                              std::to_string(Count(w, "scr_sfx_play(413"));
                                w.calls.clear();
                                // Nothing is pending now, so this second click must leave the
                                // money at 73 and play sound 252 without 413.
                                Click(f, pl_pay_button);
                              }
                              if (n == 8) {
                                got["nothing"] =
                                    T(CValue(Money(f))) + " " + std::to_string(Count(w, "scr_sfx_play(252")) +
                                    std::to_string(Count(w, "scr_sfx_play(413")) + " " + T(Get(f, pl_overlay_reset));
                                // The display's digits of a few prices, computed on the screen.
                                std::vector<std::string> prices;
                                // The three prices cover a plain case, a third decimal (0.125
                                // shows as 0000.12) and a number too long for four slots (12345
                                // shows as 1234).
                                for (double cost : {12.5, 0.125, 12345.0}) {
                                  f.Of(Gas(f), pl_cost) = CValue(cost);
                                  QXL_WITH(g, f, Gas(f)) { g.Call(qxl_Script_scr_gas_interface_calc_money); }
                                  prices.push_back(Digits(f, pl_money_abs_ii, 4) + "." + Digits(f, pl_money_dec_ii, 2) +
                                                   " " + Alphas(f, pl_money_abs_alpha, 4));
                                }
                                got["prices"] = prices[0] + " | " + prices[1] + " | " + prices[2];
                                f.Of(Gas(f), pl_cost) = CValue(0);
                                upgrade = true;
                                reopen(f);
                                // The upgrade lowers the unit price from 4.5 to 3.6. The flag is
                                // cleared again so that later screens use the full price.
                                got["flag"] = T(Get(f, pl_cost_per_gas));
                                upgrade = false;
                                // The rider pays three quarters of a pending bill of 8.
                                perk = true;
                                // A bill of 8 becomes 6 with the perk, taking the money from 73 to
                                // 67 on the next frame.
                                f.Of(Gas(f), pl_cost) = CValue(8);
                                w.calls.clear();
                                Click(f, pl_pay_button);
                              }
                              if (n == 9) {
                                got["payer"] = G(CValue(Money(f)));
                                perk = false;
                                // Broke: holding the pump keeps the price at 0.
                                SetMoney(f, 0);
                                f.Of(stats, gas_var) = CValue(2);
                                reopen(f);
                                // Both flags stay on for three frames, time for several steps, yet
                                // the price must still read zero while pumping remains true.
                                click = held = true;
                              }
                              if (n == 12) {
                                click = false;
                                got["broke"] = Digits(f, pl_money_abs_ii, 4) + Digits(f, pl_money_dec_ii, 2) + " " +
                                               T(Get(f, pl_pumping));
                                // A low can on the pump, as the inventory's refill choice puts it.
                                SetMoney(f, 50);
                                reopen(f);
                                // The fields are set by hand after opening. The press flag is
                                // already off and only the held one is on, so the can has to fill
                                // from holding alone.
                                f.Of(Gas(f), pl_jerrycan_active) = CValue(true);
                                f.Of(Gas(f), pl_jerrycan_item_slot) = CValue(0);
                                f.Of(Gas(f), pl_jerrycan_gas) = CValue(2);
                                f.Of(Gas(f), pl_jerrycan_gas_start) = CValue(2);
                                f.Of(Gas(f), pl_jerrycan_current_tier) = CValue(1);
                              }
                              // Thirty frames after the can was put on, it should have moved from
                              // tier 1 with 2 gas to tier 2 with 3.
                              if (n == 42)
                                got["can 30"] = T(Get(f, pl_jerrycan_current_tier)) + " " + T(Get(f, pl_jerrycan_gas));
                              if (n == 72) {
                                // Thirty frames later it is at tier 3 with 6. The cost is (6 - 2)
                                // * 4.5 = 18, and the car's level stays at 2 because the gas went
                                // into the can.
                                got["can 60"] = T(Get(f, pl_jerrycan_current_tier)) + " " + T(Get(f, pl_jerrycan_gas)) +
                                                " " + G(Get(f, pl_jerrycan_cost)) + " car " + T(Get(f, pl_gas));
                                held = false;
                                w.calls.clear();
                                Click(f, pl_pay_button);
                              }
                              if (n == 73) {
                                // 50 - 18 leaves 32, the item in slot 0 is transformed exactly
                                // once and the can leaves the pump.
                                got["can paid"] = G(CValue(Money(f))) + " " +
                                                  std::to_string(Count(w, "scr_item_transform(0, gas_tank_big)")) +
                                                  " " + T(Get(f, pl_jerrycan_active));
                              }
                              if (n == 74) {
                                // The results fit 180 - 18 * gas for a maximum of 10. The value 15
                                // shows that the angle goes on past full to -90 instead of
                                // stopping at 0.
                                got["angle"] = T(f.Call(qxl_Script_scr_gas_meter_angle, {CValue(5)})) + " " +
                                               T(f.Call(qxl_Script_scr_gas_meter_angle, {CValue(15)})) + " " +
                                               T(f.Call(qxl_Script_scr_gas_meter_angle, {CValue(0)}));
                              }
                            }),
            "");
  const std::map<std::string, std::string> want = {
      {"open", "4 040 00 0.25,1,1 price 000000 0.25,0.25,0.25,1"},
      {"step", "4.025 0.1125"},
      {"start sounds", "11"},
      {"full", "10 27"},
      {"paid", "73 9.2 11"},
      {"nothing", "73 10 true"},
      {"prices", "0012.50 0.25,0.25,1,1 | 0000.12 0.25,0.25,0.25,1 | 1234.00 1,1,1,1"},
      {"flag", "3.6"},
      {"payer", "67"},
      {"broke", "000000 true"},
      {"can 30", "2 3"},
      {"can 60", "3 6 18 car 2"},
      {"can paid", "32 1 false"},
      {"angle", "90 -90 180"},
  };
  // Comparing the whole maps also catches a block that never ran or a key nobody expects.
  EXPECT_EQ(got, want);
}

}  // namespace gas_station_test
