// The slot machine on the real run record: the reels before the first spin,
// paying in (the 5-money test), buying spins, the win check (doubled under
// bonus rounds, the bonus prize, the trait at the run's 15th spin and what it
// changes), a spin that rests only in its last stage, two cash-outs running
// as batches of coins while the lever still works, and the shared blink.
// One world run of a few hundred steps.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/places/PlacesKit.h"
#include "tests/game/places/places_world.h"

namespace casino_test {

using namespace places_world;

// Looks the machine up anew on each use, so these helpers work in any step after it has been
// opened.
CValue Casino(const CScriptFrame& f) { return Obj(f, "obj_casino_interface"); }
// Reads by the binding's name from the machine itself; taking a binding sets it apart from a Get
// with an instance and a text key.
CValue Get(const CScriptFrame& f, const CVariableBinding& b) {
  return f.Call(fn_variable_instance_get, {Casino(f), CValue(b.m_binding.name)});
}
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Casino(f), b) = v; }
// The machine's field holds the button instance, and the mark goes on that instance. The machine
// acts on it in its next step, so results are read one step after the click.
void Click(const CScriptFrame& f, const CVariableBinding& button) { f.Of(Get(f, button), pl_clicked) = CValue(true); }
std::string Counters(const CScriptFrame& f) {
  return "c" + T(Get(f, pl_credits)) + " s" + T(Get(f, pl_spins)) + " b" + T(Get(f, pl_bonus));
}
// The win check after reels that rest on these prizes.
void Rest(const CScriptFrame& f, int a, int b, int c) {
  // Puts the three prizes in place and runs the win check as the machine, with no spin before it,
  // so a win can be tested without waiting for the reels.
  const int prizes[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) f.Of(Casino(f), pl_icon_prize)[i] = CValue(prizes[i]);
  QXL_WITH(m, f, Casino(f)) { m.Call(qxl_Script_scr_casino_check_win); }
}

// Reads at step n show what was set at n - 1. The parts overlap in time: the second cash-out runs
// from 37 to 412, the lever is pulled at 40 while it pays, and the blink is sampled from 101 to
// 150 while the reels still turn.
TEST(Casino, PayInSpinWinAndCashOut) {
  bool click = false, gambler = false;
  StatsWorld w = PlacesWorld_Make();
  w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(click); };
  // Answers for the gambler trait alone, so other traits the scripts may ask about stay absent.
  w.answers["scr_got_trait"] = [&](const CScriptFrame& f) { return CValue(gambler && T(f.Arg(0)) == "gambler"); };
  std::map<std::string, std::string> got;
  std::vector<std::string> blink, batches;
  // Zero means not seen yet for the three step numbers; restMode starts at -1, which is no stage.
  int pull = 0, firstRest = 0, restMode = -1, spinEnd = 0;
  ASSERT_EQ(PlacesWorld_Run(w, 560,
                            [&](const CScriptFrame& f, int n) {
                              const CValue stats = Obj(f, "obj_stats_controller");
                              if (n == 3) {
                                f.Call(qxl_Script_scr_casino_open);
                                got["reels"] = T(f.Of(Casino(f), pl_icon_ii)[0].Get()) + "," +
                                               T(f.Of(Casino(f), pl_icon_ii)[1].Get()) + "," +
                                               T(f.Of(Casino(f), pl_icon_ii)[2].Get());
                                SetMoney(f, 5);
                                Click(f, pl_pay_button);
                              }
                              if (n == 4) {
                                got["pay 5"] = Counters(f) + " money " + T(CValue(Money(f)));
                                // One hundredth short of the price: the click must change neither
                                // credits nor money.
                                SetMoney(f, 4.99);
                                w.calls.clear();
                                Click(f, pl_pay_button);
                              }
                              if (n == 5) {
                                // Both counts match the start of a call, so the second also covers
                                // 285. One and one therefore means that sound 285 played once and
                                // no other sound whose number starts with 28 did.
                                got["pay 4.99"] = Counters(f) + " " + std::to_string(Count(w, "scr_sfx_play(285")) +
                                                  std::to_string(Count(w, "scr_sfx_play(28")) + " money " +
                                                  T(CValue(Money(f)));
                                // A spin costs 2 credits, so 3 credits become 1 credit and one
                                // spin.
                                Set(f, pl_credits, CValue(3));
                                Click(f, pl_spin_button);
                              }
                              if (n == 6) {
                                got["3 credits"] = Counters(f);
                                Set(f, pl_credits, CValue(25));
                                Set(f, pl_spins, CValue(0));
                              }
                              // Fourteen clicks, from 6 to 19, are more than 25 credits can buy:
                              // twelve spins use 24, and with 1 credit left the last two clicks
                              // buy nothing.
                              if (n >= 6 && n < 20) Click(f, pl_spin_button);
                              if (n == 20) {
                                got["25 credits"] = Counters(f);
                                Set(f, pl_credits, CValue(0));
                                Set(f, pl_spins, CValue(0));
                                // With bonus rounds running, the win of 50 is doubled to 100 and
                                // one round is used up, 3 to 2. Both displays start to blink.
                                Set(f, pl_bonus, CValue(3));
                                Rest(f, 3, 3, 3);
                                got["bars"] = Counters(f) + " blink c" + T(Get(f, pl_display_credits_blink)) + " b" +
                                              T(Get(f, pl_display_bonus_blink));
                                // Cleared so that the next result stands alone: three of prize 2
                                // give seven bonus rounds and no credits.
                                Set(f, pl_credits, CValue(0));
                                Set(f, pl_bonus, CValue(0));
                                Rest(f, 2, 2, 2);
                                got["pineapples"] = Counters(f);
                                // The run's 15th spin gains the trait; from then on each spin ticks the clock.
                                f.Of(stats, pl_counter)[81] = CValue(14);
                                f.Of(stats, pl_counter)[82] = CValue(15);
                                // Starts as false so that a true can be traced to one check: the
                                // spin that gains the trait leaves it false, the next one sets it.
                                f.Of(stats, pl_time_tick_once) = CValue(false);
                                w.calls.clear();
                                Rest(f, 0, 1, 2);
                                got["15th"] = std::to_string(Count(w, "scr_trait_gain(gambler)")) + " tick " +
                                              T(f.Of(stats, pl_time_tick_once).Get());
                                // The trait script's call is just recorded here, so the test
                                // itself has to make the trait present for the next check.
                                gambler = true;
                                Rest(f, 4, 1, 4);
                                got["gambler"] = "tick " + T(f.Of(stats, pl_time_tick_once).Get());
                                Set(f, pl_credits, CValue(7));
                                Set(f, pl_bonus, CValue(0));
                                SetMoney(f, 0);
                                // The wins above switched blinking on; all three displays are
                                // turned off so that the blink test at step 100 starts from a
                                // known state.
                                Set(f, pl_display_credits_blink, CValue(false));
                                Set(f, pl_display_bonus_blink, CValue(false));
                                Set(f, pl_display_spins_blink, CValue(false));
                                Click(f, pl_cash_button);
                                w.calls.clear();
                              }
                              // The whole sum is in the player's money at once, while the cash-out
                              // amount still holds 7: the coins that follow are for show and pay
                              // nothing more.
                              if (n == 21) got["cash 7"] = T(CValue(Money(f))) + " " + T(Get(f, pl_cashout_amount));
                              // Fifteen steps after the cash-out began, one batch has emptied it:
                              // seven coins exist, the cash-out is over and its sound has been
                              // faded out once.
                              if (n == 36) {
                                got["batch 7"] = T(Get(f, pl_cashout_amount)) + " " + T(Get(f, pl_cashout)) +
                                                 " coins " +
                                                 T(f.Call(fn_instance_number, {Obj(f, "obj_casino_coin")})) + " fade " +
                                                 std::to_string(Count(w, "scr_sound_fade_out(284, 30)"));
                                Set(f, pl_credits, CValue(500));
                                SetMoney(f, 0);
                                Click(f, pl_cash_button);
                              }
                              if (n == 37) got["cash 500"] = T(CValue(Money(f))) + " " + T(Get(f, pl_cashout_amount));
                              // Sampled every 15 steps, as the coins go out in batches of 20: 480
                              // after the first batch and 0 after the twenty-fifth, at step 412.
                              if (n > 37 && n <= 37 + 25 * 15 && (n - 37) % 15 == 0)
                                batches.push_back(T(Get(f, pl_cashout_amount)));
                              if (n == 37 + 25 * 15) got["500 done"] = T(Get(f, pl_cashout));
                              // The lever, pulled during the pay-out, with one spin.
                              if (n == 40) {
                                // Without the trait this spin no longer runs the clock on.
                                gambler = false;
                                Set(f, pl_spins, CValue(1));
                                Global(pl_MX) = CValue(240 + 190);
                                Global(pl_MY) = CValue(60);
                                // Held for one step with the pointer on the lever; step 41 lets go
                                // and moves the pointer away, so a single pull is made.
                                click = true;
                              }
                              if (n == 41) {
                                click = false;
                                Global(pl_MX) = CValue(-100);
                                // Set only if the reels really turn; otherwise pull stays 0,
                                // nothing below is recorded and the checks at the end fail.
                                if (Get(f, pl_spinning).Bool()) pull = 41;
                                got["pulled"] = T(Get(f, pl_spins)) + " " + T(Get(f, pl_spinning));
                              }
                              // Watches for the first step in which any reel's speed is 0 and
                              // keeps the stage of that moment; later rests don't overwrite it.
                              if (pull > 0 && firstRest == 0 && n > pull) {
                                for (int i = 0; i < 3; ++i) {
                                  if (f.Of(Casino(f), pl_icon_is)[i].Get().Real() == 0 && firstRest == 0) {
                                    firstRest = n;
                                    restMode = Get(f, pl_spin_mode).Int();
                                  }
                                }
                              }
                              // Keeps the first step in which the machine no longer spins, which
                              // comes long after the pull.
                              if (pull > 0 && spinEnd == 0 && n > pull && !Get(f, pl_spinning).Bool()) spinEnd = n;
                              if (n == 100) {
                                Set(f, pl_display_spins_blink, CValue(true));
                                // The count, the timer and the shown state are reset together, so
                                // the pattern starts at a known point and doesn't depend on
                                // earlier blinking.
                                Set(f, pl_blinks, CValue(0));
                                Set(f, pl_blink_t, CValue(0));
                                Set(f, pl_blink_show, CValue(true));
                              }
                              if (n > 100 && n <= 150) blink.push_back(T(Get(f, pl_blink_show)));
                            }),
            "");
  const std::map<std::string, std::string> want = {
      {"reels", "0,19,38"},
      {"pay 5", "c5 s0 b0 money 0"},
      {"pay 4.99", "c5 s0 b0 11 money 4.99"},
      {"3 credits", "c1 s1 b0"},
      {"25 credits", "c1 s12 b0"},
      {"bars", "c100 s0 b2 blink ctrue btrue"},
      {"pineapples", "c0 s0 b7"},
      {"15th", "1 tick false"},
      {"gambler", "tick true"},
      {"cash 7", "7 7"},
      {"batch 7", "0 false coins 7 fade 1"},
      {"cash 500", "500 500"},
      {"500 done", "false"},
      {"pulled", "0 true"},
  };
  // Compares the maps whole, so a result that was never stored fails as well as a wrong one.
  EXPECT_EQ(got, want);
  std::vector<std::string> left;
  // From k = 24 down this gives 480, 460 and so on to 0, twenty-five entries for 500 in twenties.
  for (int k = 24; k >= 0; --k) left.push_back(std::to_string(20 * k));
  EXPECT_EQ(batches, left);
  // Reels rest only in the last stage, after the 250 steps of the first five (the pull's step included).
  EXPECT_EQ(restMode, 5);
  EXPECT_GE(firstRest - pull, 250);
  // Asks just that the spin ends within the run; the exact step is left open.
  EXPECT_GT(spinEnd, 0);
  // Shown 12, hidden 12, shown 12, hidden 12, then shown for good.
  std::vector<std::string> pattern;
  // Entry k is read k steps after the reset at 100: 1 to 11 shown, 12 to 23 hidden, 24 to 35
  // shown, 36 to 47 hidden, and shown from 48 on. The first stretch has eleven entries because
  // step 100 itself isn't sampled.
  for (int k = 1; k <= 50; ++k) pattern.push_back(k < 48 && ((k / 12) % 2 == 1) ? "false" : "true");
  EXPECT_EQ(blink, pattern);
}

}  // namespace casino_test
