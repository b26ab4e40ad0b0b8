// The slot machine obj_casino_interface and its coins: money is paid in as
// credits, two credits buy a spin, the lever spends a spin and the three
// reels come to rest on prizes drawn at the pull; three of a kind pays
// credits, spins or bonus rounds (doubled while bonus rounds remain), and
// credits are cashed back into money one for one, shown as falling coins.
// Invariants: money moves only at a payment (-5) and a cash-out (+credits,
// all at once); the outcome is fixed at the pull; reels rest only in the last
// stage; credits, spins and bonus rounds live and die with the screen.
#include <cmath>
#include <string>
#include <utility>

#include "game/places/PlacesKit.h"

namespace casino {

using namespace places_kit;

// Left edge of the machine on screen; the horizontal positions set in Create are offsets from it.
constexpr double kBgX = 240, kBgY = 0;
constexpr int kSndClick = 285, kSndSpinBought = 283, kSndLever = 289, kSndFast = 293, kSndMedium = 294, kSndSlow = 295,
              kSndWin = 296, kSndPayout = 284;
constexpr int kKeyControl = 17;

// One reel symbol. The weight is how many entries it puts in a reel's draw bag, the type names the
// counter a win feeds, and the amount is the win before doubling.
struct Prize {
  const char* name;
  int weight;
  const char* type;
  int amount;
};
// The order matters: the index is the prize number stored per reel and also gives its place on the
// strip. The weights add up to 51, so without the favoured extra a reel shows the jackpot once in
// 51 draws.
constexpr Prize kPrizes[5] = {{"cherry", 10, "credits", 25},
                              {"melon", 15, "spins", 10},
                              {"pineapple", 15, "bonus", 8},
                              {"bar", 10, "credits", 50},
                              {"jackpot", 1, "credits", 500}};

CValue Me(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Get(); }
// Reads a field as a number with 0 as the fallback; Add builds on it.
double R(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get(), 0).Real(); }
double At(const CScriptFrame& f, const CVariableBinding& b, int32_t i) { return Num(f.Self(b)[i].Get(), 0).Real(); }
void Add(const CScriptFrame& f, const CVariableBinding& b, double d) { f.Self(b) = CValue(R(f, b) + d); }

// Restarts the clock that all three counters share. A second counter that starts blinking
// therefore also restarts one that is already blinking, and BlinkClock later ends both together.
void Blink(const CScriptFrame& f, const CVariableBinding& flag) {
  f.Self(flag) = CValue(true);
  f.Self(pl_blinks) = CValue(0);
  f.Self(pl_blink_t) = CValue(0);
  f.Self(pl_blink_show) = CValue(true);
}

bool Playing(const CScriptFrame& f, const CValue& sound) { return Flag(f.Call(plfn_audio_is_playing, {sound})); }

// The handles are checked first because a reel may hold no number if its sound didn't start. Used
// when the reels come to rest and when the screen goes away.
void StopReels(const CScriptFrame& f) {
  for (int32_t i = 0; i < 3; ++i) {
    const CValue s = f.Self(pl_icon_sound)[i].Get();
    if (IsNumber(s) && Playing(f, s)) f.Call(plfn_audio_stop_sound, {s});
  }
}

// Starts each loop at a random place in its first half, so three reels playing the same sound
// don't run in step. The length is asked of the sound asset, but the position is set on the
// playing handle, which leaves the other reels' loops alone.
void StartLoop(const CScriptFrame& f, int32_t reel, int sound) {
  const CValue s = Sfx(f, sound, true);
  f.Self(pl_icon_sound)[reel] = s;
  if (!IsNumber(s)) return;
  const double length = Num(f.Call(plfn_audio_sound_length, {CValue(sound)}), 0).Real();
  f.Call(plfn_audio_sound_set_track_position, {s, f.Call(plfn_random, {CValue(length * 0.5)})});
}

// Stores the sprite's size in the given fields before creating the button, because the call reads
// the size back from them. One depth less puts the button nearer the viewer than the machine.
CValue MakeButton(const CScriptFrame& f, int sprite, double x, double y, const CVariableBinding& w,
                  const CVariableBinding& h) {
  f.Self(w) = CValue(SpriteW(f, CValue(sprite)));
  f.Self(h) = CValue(SpriteH(f, CValue(sprite)));
  return Call(f, plc_scr_create_button,
              {CValue(x), CValue(y), CValue(Depth(f) - 1), CValue(sprite), Me(f, w), Me(f, h)});
}

bool Clicked(const CScriptFrame& f, const CValue& b) { return Live(f, b) && Flag(f.Of(b, pl_clicked).Get()); }
// Clears the click once it has been handled, so the next step doesn't take it for a new one.
void Unclick(const CScriptFrame& f, const CValue& b) {
  if (Live(f, b)) f.Of(b, pl_clicked) = CValue(false);
}

void GamepadSelection(const CScriptFrame& f) {
  if (Pressed(f, "left") || Repeat(f, "left")) Add(f, pl_gp_x, -1);
  if (Pressed(f, "right") || Repeat(f, "right")) Add(f, pl_gp_x, 1);
  // The choice stops at both ends and doesn't wrap. With four options it stays within 0 to 3,
  // where 0 to 2 are buttons and 3 is the lever.
  f.Self(pl_gp_x) = CValue(Clamp(R(f, pl_gp_x), 0, R(f, pl_gp_options) - 1));
  f.Self(pl_gp_lever) = CValue(false);
  f.Self(pl_marker_active) = CValue(true);
  // The marker's corners are drawn in by half a grid cell, 8 with a cell of 16. The lever spans
  // 424 to 450 across, so its marker runs from 432 to 442.
  const double half = R(f, pl_marker_grid_wh) * 0.5;
  if (R(f, pl_gp_x) < R(f, pl_gp_options) - 1) {
    const CValue b = f.Self(pl_gp_option_button)[Num(Me(f, pl_gp_x), 0).Int()].Get();
    // With the button gone, the marker keeps its previous corners and the lever stays unselected.
    if (!Live(f, b)) return;
    const double x = Num(BuiltinOf(f, b, "x"), 0).Real(), y = Num(BuiltinOf(f, b, "y"), 0).Real();
    f.Self(pl_marker_x1) = CValue(x + half);
    f.Self(pl_marker_x2) = CValue(x + Num(f.Of(b, pl_w).Get(), 0).Real() - half);
    f.Self(pl_marker_y1) = CValue(y + half);
    f.Self(pl_marker_y2) = CValue(y + Num(f.Of(b, pl_h).Get(), 0).Real() - half);
    // Accept sets the same flag as a click, so Buttons handles both alike. Step runs this function
    // first, which lets the press count in the same step.
    if (Pressed(f, "accept")) f.Of(b, pl_clicked) = CValue(true);
    return;
  }
  f.Self(pl_gp_lever) = CValue(true);
  f.Self(pl_marker_x1) = CValue(R(f, pl_lever_x1) + half);
  f.Self(pl_marker_x2) = CValue(R(f, pl_lever_x2) - half);
  f.Self(pl_marker_y1) = CValue(R(f, pl_lever_y1) + half);
  f.Self(pl_marker_y2) = CValue(R(f, pl_lever_y2) - half);
}

void Buttons(const CScriptFrame& f) {
  const CValue pay = Me(f, pl_pay_button), spin = Me(f, pl_spin_button), cash = Me(f, pl_cash_button);
  // Pairs each button with pointers to its text fields, so a text is read when its button is
  // hovered.
  const std::pair<CValue, std::pair<const CVariableBinding*, const CVariableBinding*>> tips[3] = {
      {pay, {&pl_pay_title, &pl_pay_desc}},
      {spin, {&pl_spin_title, &pl_spin_desc}},
      {cash, {&pl_cash_title, &pl_cash_desc}}};
  for (const auto& t : tips) {
    if (Live(f, t.first) && Flag(f.Of(t.first, pl_hovered).Get())) {
      Tooltip(f, Me(f, *t.second.first), Me(f, *t.second.second));
    }
  }
  if (Clicked(f, pay)) {
    Sfx(f, kSndClick);
    // Too little money still plays the click and uses it up, but changes neither money nor
    // credits. The spin button treats a shortage of credits the same way.
    if (Money(f).Real() >= 5) {
      Sfx(f, Num(f.Call(plfn_choose, {CValue(286), CValue(287), CValue(288)}), 286).Real());
      Add(f, pl_credits, 5);
      Change(f, "money", CValue(-5));
      Blink(f, pl_display_credits_blink);
      Call(f, plc_scr_create_gui_effect,
           {Me(f, pl_money_insert_x), Me(f, pl_money_insert_y), Me(f, pl_money_insert_sprite), CValue(Depth(f) - 1),
            CValue(false), CValue(kWhite), CValue(1)});
    }
    Unclick(f, pay);
  }
  if (Clicked(f, spin)) {
    Sfx(f, kSndClick);
    if (R(f, pl_credits) >= 2) {
      Sfx(f, kSndSpinBought);
      Add(f, pl_credits, -2);
      Add(f, pl_spins, 1);
      Blink(f, pl_display_spins_blink);
    }
    Unclick(f, spin);
  }
  if (Clicked(f, cash)) {
    Sfx(f, kSndClick);
    if (R(f, pl_credits) > 0) {
      // The full sum reaches the player's money here; the coins that follow are display. The
      // amount is added to any coins still due, so a second cash-out during a shower prolongs it.
      // Credits are zeroed last because both lines above read them.
      Change(f, "money", Me(f, pl_credits));
      f.Self(pl_cashout) = CValue(true);
      Add(f, pl_cashout_amount, R(f, pl_credits));
      f.Self(pl_credits) = CValue(0);
    }
    Unclick(f, cash);
  }
}

// Releases coins in batches, one batch per 15 steps and at most 20 coins each. A cash-out of 45
// credits gives 20, 20 and 5 coins over 45 steps, after which the sound fades.
void Payout(const CScriptFrame& f) {
  Add(f, pl_cashout_t, 1);
  if (!Playing(f, CValue(kSndPayout))) Sfx(f, kSndPayout, true);
  if (R(f, pl_cashout_t) < R(f, pl_cashout_tick)) return;
  f.Self(pl_cashout_t) = CValue(0);
  const int32_t n = int32_t(std::fmin(R(f, pl_cashout_max_coins), R(f, pl_cashout_amount)));
  Add(f, pl_cashout_amount, -n);
  const CValue coin = Game_ObjectIndex(f, "obj_casino_coin");
  for (int32_t k = 0; k < n; ++k) {
    // The random bounds are inclusive, so coins appear between 260 and 416 across and between 144
    // and 164 down.
    const double x = R(f, pl_bg_x) + 20 + Num(f.Call(plfn_irandom, {CValue(156)}), 0).Real();
    const double y = 164 - Num(f.Call(plfn_irandom, {CValue(20)}), 0).Real();
    f.Call(plfn_instance_create_depth, {CValue(x), CValue(y), CValue(Depth(f) - 1), coin});
  }
  if (R(f, pl_cashout_amount) <= 0) {
    f.Self(pl_cashout) = CValue(false);
    Call(f, plc_scr_sound_fade_out, {CValue(kSndPayout), CValue(30)});
  }
}

void Lever(const CScriptFrame& f, bool gp, double mx, double my) {
  f.Self(pl_lever_hovered) = CValue(false);
  f.Self(pl_lever_ii) = CValue(0);
  // While the lever moves or the reels turn, this branch runs the lever animation and returns, so
  // no second pull can start. The animation clock may go round several times in one spin, but the
  // pulling flag drops at its first end.
  if (Flag(Me(f, pl_lever_pulling)) || Flag(Me(f, pl_spinning))) {
    Add(f, pl_lever_pull_ii, R(f, pl_lever_pull_is));
    if (R(f, pl_lever_pull_ii) >= R(f, pl_lever_pull_iis)) {
      f.Self(pl_lever_pull_ii) = CValue(0);
      f.Self(pl_lever_pulling) = CValue(false);
    }
    return;
  }
  // The far edges are excluded, so the area is exactly x2 - x1 wide and y2 - y1 high.
  const bool over =
      mx >= R(f, pl_lever_x1) && mx < R(f, pl_lever_x2) && my >= R(f, pl_lever_y1) && my < R(f, pl_lever_y2);
  const bool hovered = over || (gp && Flag(Me(f, pl_gp_lever)));
  f.Self(pl_lever_hovered) = CValue(hovered);
  if (!hovered) return;
  PointingHand(f);
  Tooltip(f, Me(f, pl_lever_title), Me(f, pl_lever_desc));
  f.Self(pl_lever_ii) = CValue(1);
  if (!(ClickPressed(f) || (gp && Pressed(f, "accept")))) return;
  // Without a spin the lever still shows its tooltip and hover picture, but nothing is spent or
  // started.
  if (R(f, pl_spins) <= 0) return;
  Add(f, pl_spins, -1);
  Sfx(f, kSndLever);
  f.Self(pl_lever_pulling) = CValue(true);
  f.Self(pl_lever_pull_ii) = CValue(0);
  // This draws the prizes and sets the spinning flag. Step calls Reels after Lever, so the reels
  // already move in the step of the pull.
  f.Call(qxl_Script_scr_casino_start_spin);
}

// Runs the spin through six speed stages. Each of the first five lasts 50 steps, so the reels turn
// for 250 steps before any may stop; in the last stage the clock stands still and each reel waits
// for its own goal frame.
void Reels(const CScriptFrame& f) {
  const int32_t last = Num(Me(f, pl_spin_modes), 6).Int() - 1;
  const bool mayStop = R(f, pl_spin_mode) >= last;
  if (!mayStop) Add(f, pl_spin_t, 1);
  const double strip = R(f, pl_icons_iis);
  for (int32_t i = 0; i < 3; ++i) {
    double ii = At(f, pl_icon_ii, i) + At(f, pl_icon_is, i);
    // Wrapping restarts at frame 0 and drops the overshoot.
    if (ii >= strip) ii = 0;
    f.Self(pl_icon_ii)[i] = CValue(ii);
    // This works because the last stage moves half a frame per step, so no whole frame is skipped.
    // At the opening speed of 7 a reel could jump over its goal. The exact goal frame is then
    // stored, which removes any fraction.
    if (mayStop && std::floor(ii) == At(f, pl_icon_ii_goal, i)) {
      f.Self(pl_icon_ii)[i] = f.Self(pl_icon_ii_goal)[i].Get();
      // A resting reel matches its goal again on each step until the others stop; this test keeps
      // its stop sound to one.
      if (At(f, pl_icon_is, i) != 0) {
        Sfx(f, Num(f.Call(plfn_choose, {CValue(290), CValue(291), CValue(292)}), 290).Real());
      }
      f.Self(pl_icon_is)[i] = CValue(0);
    }
  }
  if (R(f, pl_spin_t) >= R(f, pl_spin_time)) {
    Add(f, pl_spin_mode, 1);
    // The mode can't pass the last speed, since the clock that leads here no longer advances in
    // the last stage.
    const int32_t mode = Num(Me(f, pl_spin_mode), 0).Int();
    for (int32_t i = 0; i < 3; ++i) f.Self(pl_icon_is)[i] = f.Self(pl_spin_speed)[mode].Get();
    const int loop = mode == 3 ? kSndMedium : mode == 5 ? kSndSlow : kSndFast;
    for (int32_t i = 0; i < 3; ++i) {
      const CValue s = f.Self(pl_icon_sound)[i].Get();
      // The old loop must stop before StartLoop overwrites its handle, or nothing here could stop
      // it afterwards.
      if (IsNumber(s) && Playing(f, s)) f.Call(plfn_audio_stop_sound, {s});
      StartLoop(f, i, loop);
    }
    f.Self(pl_spin_t) = CValue(0);
  }
  // A speed of 0 is the sign of rest, and all three are needed. The stage returns to 0 for the
  // next pull, and the spinning flag drops before the win is settled.
  if (At(f, pl_icon_is, 0) == 0 && At(f, pl_icon_is, 1) == 0 && At(f, pl_icon_is, 2) == 0) {
    StopReels(f);
    f.Self(pl_spin_mode) = CValue(0);
    f.Self(pl_spinning) = CValue(false);
    f.Call(qxl_Script_scr_casino_check_win);
  }
}

void BlinkClock(const CScriptFrame& f) {
  if (!Flag(Me(f, pl_display_bonus_blink)) && !Flag(Me(f, pl_display_credits_blink)) &&
      !Flag(Me(f, pl_display_spins_blink))) {
    return;
  }
  // The picture flips every 12 steps. From a fresh start the number is hidden for steps 12 to 23
  // and 36 to 47; the fourth flip, at step 48, ends the blink with the number visible.
  Add(f, pl_blink_t, 1);
  if (R(f, pl_blink_t) < R(f, pl_blink_tick)) return;
  f.Self(pl_blink_t) = CValue(0);
  Add(f, pl_blinks, 1);
  f.Self(pl_blink_show) = CValue(!Flag(Me(f, pl_blink_show)));
  if (R(f, pl_blinks) < R(f, pl_blinks_max)) return;
  f.Self(pl_blinks) = CValue(0);
  f.Self(pl_blink_show) = CValue(true);
  f.Self(pl_display_bonus_blink) = CValue(false);
  f.Self(pl_display_credits_blink) = CValue(false);
  f.Self(pl_display_spins_blink) = CValue(false);
}

}  // namespace casino

// Draws the outcome for all reels at once. It sets the opening speed but not the stage or its
// clock, which must be 0, as Create and the end of Reels leave them.
QXL_SCRIPT(scr_casino_start_spin) {
  using namespace casino;
  for (int32_t i = 0; i < 3; ++i) f.Self(pl_icon_is)[i] = f.Self(pl_spin_speed)[0].Get();
  // One prize is favoured for the whole spin. It is drawn evenly from all five, then in 15 percent
  // of spins, or 30 with the trait, drawn again from the first three.
  CValue fav = f.Call(plfn_irandom, {CValue(R(f, pl_prizes) - 1)});
  const double chance = Ask(f, plc_scr_got_trait, {CValue("gambler")}) ? 30 : 15;
  if (Ask(f, plc_scr_percent_chance, {CValue(chance)})) fav = f.Call(plfn_choose, {CValue(0), CValue(1), CValue(2)});
  // The favoured prize gets this many more entries in every bag. The upgrade fixes it at the
  // highest ordinary value, and the debug key overrides both.
  double extra = Num(f.Call(plfn_choose, {CValue(10), CValue(15), CValue(20)}), 10).Real();
  if (stats_kit::UpgradeInstalled(f, "lucky_cat")) extra = 20;
  if (Flag(Global(pl_DEBUG_COMMANDS).Get()) && Flag(f.Call(plfn_keyboard_check, {CValue(kKeyControl)}))) extra = 100;
  const int32_t favoured = Num(fav, 0).Int();
  // Each reel has its own bag, so the reels are independent apart from the shared favourite. With
  // cherry favoured by 20, a bag holds 71 entries, 30 of them cherry: about 42 percent per reel
  // and 7.5 percent for three in a row.
  for (int32_t i = 0; i < 3; ++i) {
    const CValue bag = f.Call(plfn_ds_list_create);
    for (int32_t j = 0; j < 5; ++j) {
      const int32_t times = Num(f.Self(pl_prize_weight)[j].Get(), 0).Int() + (j == favoured ? int32_t(extra) : 0);
      for (int32_t k = 0; k < times; ++k) f.Call(plfn_ds_list_add, {bag, CValue(j)});
    }
    f.Call(plfn_ds_list_shuffle, {bag});
    const CValue prize = f.Call(plfn_ds_list_find_value, {bag, CValue(0)});
    f.Self(pl_icon_prize)[i] = prize;
    // Turns the prize into the strip frame where Reels will stop: prize 3 gives 19 * 3 = 57.
    f.Self(pl_icon_ii_goal)[i] = f.Self(pl_prize_ii)[Num(prize, 0).Int()].Get();
    // Engine lists aren't freed on their own, so each bag is destroyed once its first entry has
    // been read.
    f.Call(plfn_ds_list_destroy, {bag});
    StartLoop(f, i, kSndFast);
  }
  f.Self(pl_spinning) = CValue(true);
}

QXL_SCRIPT(scr_casino_check_win) {
  using namespace casino;
  const CValue p0 = f.Self(pl_icon_prize)[0].Get();
  if (p0 == f.Self(pl_icon_prize)[1].Get() && p0 == f.Self(pl_icon_prize)[2].Get()) {
    Sfx(f, kSndWin);
    f.Self(pl_jackpot) = CValue(true);
    f.Self(pl_jackpot_ii) = CValue(0);
    const int32_t p = Num(p0, 0).Int();
    double a = Num(f.Self(pl_prize_amount)[p].Get(), 0).Real();
    // The doubling looks at the bonus rounds held before this win, and applies to bonus wins too.
    // With 3 rounds left a pineapple pays 16, making 19, and this spin's own round then leaves 18.
    if (R(f, pl_bonus) > 0) {
      f.Self(pl_display_bonus_blink) = CValue(true);
      a *= 2;
    }
    const std::string type = Game_TextOf(f.Self(pl_prize_type)[p].Get());
    if (type == "credits") {
      Add(f, pl_credits, a);
      f.Self(pl_display_credits_blink) = CValue(true);
    } else if (type == "spins") {
      Add(f, pl_spins, a);
      f.Self(pl_display_spins_blink) = CValue(true);
    } else if (type == "bonus") {
      Add(f, pl_bonus, a);
      f.Self(pl_display_bonus_blink) = CValue(true);
    }
    // The clock is restarted by hand here instead of through Blink, as a single win can set two
    // flags at once.
    f.Self(pl_blinks) = CValue(0);
    f.Self(pl_blink_t) = CValue(0);
    f.Self(pl_blink_show) = CValue(true);
  }
  // Each finished spin uses up a bonus round, won or lost, and the count stops at 0. A first
  // pineapple therefore leaves 7 of its 8 rounds.
  f.Self(pl_bonus) = CValue(std::fmax(R(f, pl_bonus) - 1, 0));
  if (!Exists(f, "obj_stats_controller")) return;
  const CValue s = Stats(f);
  if (Ask(f, plc_scr_got_trait, {CValue("gambler")})) f.Of(s, pl_time_tick_once) = CValue(true);
  // Counter 81 goes up by one per finished spin. When it reaches counter 82, with 15 as the
  // fallback, the trait is granted. Without the stats controller all of this is skipped, but the
  // win above has been paid.
  f.Of(s, pl_counter)[81] = CValue(Num(CounterAt(f, 81), 0).Real() + 1);
  if (CounterAt(f, 81) >= Num(CounterAt(f, 82), 15)) {
    Call(f, plc_scr_trait_gain, {CValue("gambler")});
  }
}

QXL_EVENT(obj_casino_interface, Create, 0) {
  using namespace casino;
  f.Self(pl_bg_x) = CValue(kBgX);
  f.Self(pl_bg_y) = CValue(kBgY);
  f.Self(pl_prizes) = CValue(5);
  // The spin and win scripts read these fields and not the table, so the fields must be filled
  // before the first pull. Prizes lie 19 frames apart on the strip: 0, 19, 38, 57 and 76.
  for (int32_t i = 0; i < 5; ++i) {
    f.Self(pl_prize)[i] = CValue(kPrizes[i].name);
    f.Self(pl_prize_weight)[i] = CValue(kPrizes[i].weight);
    f.Self(pl_prize_type)[i] = CValue(kPrizes[i].type);
    f.Self(pl_prize_amount)[i] = CValue(kPrizes[i].amount);
    f.Self(pl_prize_ii)[i] = CValue(19 * i);
  }
  f.Self(pl_icons) = CValue(3);
  f.Self(pl_icons_sprite) = CValue(4267);
  f.Self(pl_icons_iis) = CValue(SpriteN(f, CValue(4267)));
  f.Self(pl_icons_y) = CValue(78);
  for (int32_t i = 0; i < 3; ++i) {
    f.Self(pl_icon_x)[i] = CValue(kBgX + 39 + 34 * i);
    // The reels open on three different prizes, so the resting machine doesn't look like a win.
    f.Self(pl_icon_ii)[i] = CValue(19 * i);
    f.Self(pl_icon_is)[i] = CValue(0);
    f.Self(pl_icon_prize)[i] = CValue(0);
    f.Self(pl_icon_ii_goal)[i] = CValue(0);
    // Started and stopped at once, so that each reel has a sound handle before its first spin.
    const CValue s = Sfx(f, kSndFast, false);
    f.Self(pl_icon_sound)[i] = s;
    if (IsNumber(s)) f.Call(plfn_audio_stop_sound, {s});
  }
  // Frames per step for each stage. The last must stay at 1 or below, or Reels could step over a
  // goal frame and keep turning.
  const double speeds[6] = {7, 5, 3, 2, 1, 0.5};
  for (int32_t i = 0; i < 6; ++i) f.Self(pl_spin_speed)[i] = CValue(speeds[i]);
  f.Self(pl_spin_modes) = CValue(6);
  f.Self(pl_spin_mode) = CValue(0);
  f.Self(pl_spin_time) = CValue(50);
  f.Self(pl_spin_t) = CValue(0);
  f.Self(pl_spinning) = CValue(false);
  f.Self(pl_credits) = CValue(0);
  f.Self(pl_spins) = CValue(0);
  f.Self(pl_bonus) = CValue(0);
  f.Self(pl_display_bonus_x) = CValue(kBgX + 61);
  f.Self(pl_display_spins_x) = CValue(kBgX + 102);
  f.Self(pl_display_credits_x) = CValue(kBgX + 136);
  for (const CVariableBinding* b : {&pl_display_bonus_y, &pl_display_spins_y, &pl_display_credits_y})
    f.Self(*b) = CValue(120);
  for (const CVariableBinding* b : {&pl_display_bonus_blink, &pl_display_spins_blink, &pl_display_credits_blink}) {
    f.Self(*b) = CValue(false);
  }
  f.Self(pl_blink_show) = CValue(true);
  f.Self(pl_blink_t) = CValue(0);
  f.Self(pl_blink_tick) = CValue(12);
  f.Self(pl_blinks) = CValue(0);
  f.Self(pl_blinks_max) = CValue(4);
  f.Self(pl_spin_button_sprite) = CValue(4258);
  f.Self(pl_cash_button_sprite) = CValue(4259);
  f.Self(pl_pay_button_sprite) = CValue(4260);
  f.Self(pl_spin_button_x) = CValue(kBgX + 81);
  f.Self(pl_spin_button_y) = CValue(kBgY + 133);
  f.Self(pl_cash_button_x) = CValue(kBgX + 39);
  f.Self(pl_cash_button_y) = CValue(kBgY + 135);
  f.Self(pl_pay_button_x) = CValue(kBgX + 123);
  f.Self(pl_pay_button_y) = CValue(kBgY + 135);
  // The buttons are separate instances, so their handles are kept for clicks, drawing and CleanUp.
  f.Self(pl_spin_button) = MakeButton(f, 4258, kBgX + 81, kBgY + 133, pl_spin_button_w, pl_spin_button_h);
  f.Self(pl_cash_button) = MakeButton(f, 4259, kBgX + 39, kBgY + 135, pl_cash_button_w, pl_cash_button_h);
  f.Self(pl_pay_button) = MakeButton(f, 4260, kBgX + 123, kBgY + 135, pl_pay_button_w, pl_pay_button_h);
  f.Self(pl_spin_title) = MenuText(f, "casino_spins_title");
  f.Self(pl_spin_desc) = MenuText(f, "casino_spins_desc");
  f.Self(pl_cash_title) = MenuText(f, "casino_cashout_title");
  f.Self(pl_cash_desc) = MenuText(f, "casino_cashout_desc");
  f.Self(pl_pay_title) = MenuText(f, "casino_pay_title");
  f.Self(pl_pay_desc) = MenuText(f, "casino_pay_desc");
  f.Self(pl_lever_x1) = CValue(kBgX + 184);
  f.Self(pl_lever_x2) = CValue(kBgX + 210);
  f.Self(pl_lever_y1) = CValue(kBgY + 42);
  f.Self(pl_lever_y2) = CValue(kBgY + 123);
  f.Self(pl_lever_hovered) = CValue(false);
  f.Self(pl_lever_ii) = CValue(0);
  f.Self(pl_lever_pulling) = CValue(false);
  f.Self(pl_lever_pull_sprite) = CValue(4268);
  f.Self(pl_lever_pull_ii) = CValue(0);
  f.Self(pl_lever_pull_is) = CValue(0.15);
  f.Self(pl_lever_pull_iis) = CValue(SpriteN(f, CValue(4268)));
  f.Self(pl_lever_title) = MenuText(f, "casino_lever_title");
  f.Self(pl_lever_desc) = MenuText(f, "casino_lever_desc");
  f.Self(pl_jackpot) = CValue(false);
  f.Self(pl_jackpot_sprite) = CValue(4276);
  f.Self(pl_jackpot_ii) = CValue(0);
  f.Self(pl_jackpot_is) = CValue(0.15);
  f.Self(pl_jackpot_iis) = CValue(SpriteN(f, CValue(4276)));
  f.Self(pl_cashinput_blink_sprite) = CValue(4271);
  f.Self(pl_cashinput_blink_x) = CValue(kBgX + 142);
  f.Self(pl_cashinput_blink_y) = CValue(kBgY + 75);
  f.Self(pl_cashinput_blink_ii) = CValue(0);
  f.Self(pl_cashinput_blink_is) = CValue(0.1);
  f.Self(pl_cashinput_blink_iis) = CValue(SpriteN(f, CValue(4271)));
  f.Self(pl_money_insert_sprite) = CValue(4272);
  f.Self(pl_money_insert_x) = CValue(kBgX + 146);
  f.Self(pl_money_insert_y) = CValue(111);
  f.Self(pl_cashout) = CValue(false);
  f.Self(pl_cashout_amount) = CValue(0);
  f.Self(pl_cashout_t) = CValue(0);
  f.Self(pl_cashout_tick) = CValue(15);
  f.Self(pl_cashout_max_coins) = CValue(20);
  f.Self(pl_coin_shake) = CValue(0);
  f.Self(pl_coin_shake_x) = CValue(0);
  f.Self(pl_coin_shake_y) = CValue(0);
  f.Self(pl_gp_x) = CValue(0);
  f.Self(pl_gp_options) = CValue(4);
  const char* options[4] = {"cash_out", "add_spin", "pay", "lever"};
  for (int32_t i = 0; i < 4; ++i) f.Self(pl_gp_option)[i] = CValue(options[i]);
  // The order must match the options above and the buttons' places from left to right. The lever
  // has no button, and GamepadSelection handles the last index before it would look one up.
  f.Self(pl_gp_option_button)[0] = Me(f, pl_cash_button);
  f.Self(pl_gp_option_button)[1] = Me(f, pl_spin_button);
  f.Self(pl_gp_option_button)[2] = Me(f, pl_pay_button);
  f.Self(pl_gp_option_button)[3] = CValue(kNoone);
  f.Self(pl_gp_lever) = CValue(false);
  f.Self(pl_marker_active) = CValue(false);
  for (const CVariableBinding* m : {&pl_marker_x1, &pl_marker_x2, &pl_marker_y1, &pl_marker_y2}) f.Self(*m) = CValue(0);
  f.Self(pl_marker_grid_wh) = CValue(16);
  f.Self(pl_marker_sprite) = CValue(3115);
}

// The order matters: gamepad input comes before the buttons and lever that use it, and the lever
// before the reels it starts. Coins keep falling and blinks keep running during a spin.
QXL_EVENT(obj_casino_interface, Step, 0) {
  using namespace casino;
  const double mx = MX(), my = MY();
  const bool gp = UsingGamepad(f);
  Call(f, plc_scr_dark_screen_right);
  if (gp) GamepadSelection(f);
  // Nothing can be bought or cashed out during a spin or while obj_vignette exists.
  if (!Flag(Me(f, pl_spinning)) && !Exists(f, "obj_vignette")) Buttons(f);
  if (Flag(Me(f, pl_cashout))) Payout(f);
  // A landing coin sets the shake to 1, which fades in about ten steps. The offsets are random
  // within the current strength on each axis.
  Add(f, pl_coin_shake, -0.1);
  f.Self(pl_coin_shake_x) = f.Call(plfn_random_range, {CValue(-R(f, pl_coin_shake)), Me(f, pl_coin_shake)});
  f.Self(pl_coin_shake_y) = f.Call(plfn_random_range, {CValue(-R(f, pl_coin_shake)), Me(f, pl_coin_shake)});
  if (R(f, pl_coin_shake) <= 0) f.Self(pl_coin_shake) = CValue(0);
  BlinkClock(f);
  Lever(f, gp, mx, my);
  if (Flag(Me(f, pl_spinning))) Reels(f);
  if (Ask(f, plc_scr_top_close_button_right_clicked)) {
    Call(f, plc_scr_sound_ambience_change_back_to_outside);
    Call(f, plc_scr_inventory_close);
    Call(f, plc_scr_road_dest_back_to_normal);
    // Destroying the instance doesn't end the running event, so the lines below still run once
    // more.
    f.Call(plfn_instance_destroy);
  }
  Add(f, pl_cashinput_blink_ii, R(f, pl_cashinput_blink_is));
  if (R(f, pl_cashinput_blink_ii) >= R(f, pl_cashinput_blink_iis)) f.Self(pl_cashinput_blink_ii) = CValue(0);
  // Plays the win picture through once and then switches it off, unlike the picture above, which
  // loops.
  if (Flag(Me(f, pl_jackpot))) {
    Add(f, pl_jackpot_ii, R(f, pl_jackpot_is));
    if (R(f, pl_jackpot_ii) >= R(f, pl_jackpot_iis)) {
      f.Self(pl_jackpot_ii) = CValue(0);
      f.Self(pl_jackpot) = CValue(false);
    }
  }
}

QXL_EVENT(obj_casino_interface, CleanUp, 0) {
  using namespace casino;
  // The buttons would outlive the machine if they weren't destroyed here.
  for (const CVariableBinding* b : {&pl_pay_button, &pl_spin_button, &pl_cash_button}) {
    if (Live(f, Me(f, *b))) f.Call(plfn_instance_destroy, {Me(f, *b)});
  }
  StopReels(f);
  // The payout sound loops and would go on after the screen closes. Leaving during a coin shower
  // costs nothing, since the money was paid at the click.
  if (Flag(Me(f, pl_cashout))) Call(f, plc_scr_sound_fade_out, {CValue(kSndPayout), CValue(30)});
}

// Later sprites cover earlier ones, so the order of these calls is the layering: reels under the
// shaking layer, coins above it, then a further layer over the coins.
QXL_EVENT(obj_casino_interface, Draw, 73) {
  using namespace casino;
  const bool gp = UsingGamepad(f);
  Call(f, plc_scr_draw_gui_begin);
  const double bx = R(f, pl_bg_x), by = R(f, pl_bg_y);
  Sprite(f, CValue(4257), CValue(0), bx, by);
  if (Flag(Me(f, pl_lever_pulling))) {
    Sprite(f, Me(f, pl_lever_pull_sprite), Me(f, pl_lever_pull_ii), bx, by);
  } else {
    Sprite(f, CValue(4269), Me(f, pl_lever_ii), bx, by);
  }
  for (int32_t i = 0; i < 3; ++i)
    Sprite(f, Me(f, pl_icons_sprite), f.Self(pl_icon_ii)[i].Get(), At(f, pl_icon_x, i), R(f, pl_icons_y));
  Sprite(f, CValue(4266), CValue(0), bx + R(f, pl_coin_shake_x), by + R(f, pl_coin_shake_y));
  // Every coin, in the engine's instance order; a walk over them, not a search per coin.
  static BuiltinSlot xSlot{"x"}, ySlot{"y"};
  if (Exists(f, "obj_casino_coin")) {
    QXL_WITH(c, f, Game_ObjectIndex(f, "obj_casino_coin")) {
      CInstance* ci = Script_Instance(c.Self());
      Sprite(f, c.Self(pl_sprite).Get(), c.Self(pl_ii).Get(), BuiltinReal(ci, xSlot), BuiltinReal(ci, ySlot));
    }
  }
  Sprite(f, CValue(4277), CValue(0), bx, by);
  Sprite(f, Me(f, pl_cashinput_blink_sprite), Me(f, pl_cashinput_blink_ii), R(f, pl_cashinput_blink_x),
         R(f, pl_cashinput_blink_y));
  if (Flag(Me(f, pl_jackpot))) Sprite(f, Me(f, pl_jackpot_sprite), Me(f, pl_jackpot_ii), bx, by);
  const CValue font = Read(f, "obj_font_list", pl_fnt_casino);
  if (IsNumber(font)) f.Call(plfn_draw_set_font, {font});
  // Right alignment makes each x the right edge of its number, so longer numbers grow to the left.
  f.Call(plfn_draw_set_halign, {CValue(2)});
  f.Call(plfn_draw_set_valign, {CValue(0)});
  f.Call(plfn_draw_set_colour, {CValue(kWhite)});
  const bool show = Flag(Me(f, pl_blink_show));
  struct Counter {
    const CVariableBinding *value, *x, *y, *blink;
  };
  const Counter counters[3] = {{&pl_bonus, &pl_display_bonus_x, &pl_display_bonus_y, &pl_display_bonus_blink},
                               {&pl_spins, &pl_display_spins_x, &pl_display_spins_y, &pl_display_spins_blink},
                               {&pl_credits, &pl_display_credits_x, &pl_display_credits_y, &pl_display_credits_blink}};
  for (const Counter& c : counters) {
    // A blinking counter is left out in the hidden half of the cycle; the others are drawn
    // throughout.
    if (Flag(Me(f, *c.blink)) && !show) continue;
    f.Call(plfn_draw_text, {Me(f, *c.x), Me(f, *c.y), f.Call(plfn_string, {Me(f, *c.value)})});
  }
  for (const CVariableBinding* b : {&pl_cash_button, &pl_pay_button, &pl_spin_button}) {
    if (Live(f, Me(f, *b))) Call(f, plc_scr_draw_button, {Me(f, *b)});
  }
  Sprite(f, CValue(4274), CValue(0), bx, by);
  if (gp && Flag(Me(f, pl_marker_active))) {
    Marker(f, Me(f, pl_marker_sprite), R(f, pl_marker_x1), R(f, pl_marker_y1), R(f, pl_marker_x2), R(f, pl_marker_y2));
  }
  Call(f, plc_scr_ui_draw_divider);
  Call(f, plc_scr_draw_gui_end);
}

QXL_EVENT(obj_casino_coin, Create, 0) {
  using namespace places_kit;
  const CValue sprite = f.Call(plfn_choose, {CValue(4261), CValue(4262), CValue(4263), CValue(4264), CValue(4265)});
  f.Self(pl_sprite) = sprite;
  f.Self(pl_iis) = CValue(SpriteN(f, sprite));
  // The random bound is inclusive, hence one less than the frame count. Random frames and speeds
  // keep a batch of coins from moving as one.
  f.Self(pl_ii) = f.Call(plfn_irandom, {CValue(SpriteN(f, sprite) - 1)});
  f.Self(pl_is) = f.Call(plfn_choose, {CValue(0.3), CValue(0.2), CValue(0.25)});
  f.Self(pl_fall_speed) = f.Call(plfn_choose, {CValue(1), CValue(2), CValue(3)});
  f.Self(pl_dist_fallen_max) = CValue(200);
}

// The coin speeds up by 0.1 per step. Starting at height 164 with speed 1, it needs about 19 steps
// to reach 200.
QXL_EVENT(obj_casino_coin, Step, 0) {
  using namespace casino;
  static BuiltinSlot ySlot{"y"};
  CInstance* me = Script_Instance(f.self);
  const double y = BuiltinReal(me, ySlot) + R(f, pl_fall_speed);
  SetBuiltinReal(me, ySlot, y);
  Add(f, pl_fall_speed, 0.1);
  const double ii = R(f, pl_ii) + R(f, pl_is);
  f.Self(pl_ii) = CValue(ii >= R(f, pl_iis) ? 0 : ii);
  // The limit is compared with y itself, so 200 is a height on the screen and not a distance
  // travelled.
  if (y < R(f, pl_dist_fallen_max)) return;
  // A coin can outlast the machine when the player leaves during a shower, so the machine is
  // looked for before it is shaken.
  if (Exists(f, "obj_casino_interface")) f.Of(Obj(f, "obj_casino_interface"), pl_coin_shake) = CValue(1);
  f.Call(plfn_instance_destroy);
}

// Creates the machine first, then marks the road's destination mode and sets up the close button
// and ambience. The machine's Step makes the matching calls when that button is clicked.
QXL_SCRIPT(scr_casino_open) {
  using namespace places_kit;
  f.Call(plfn_instance_create_depth, {CValue(0), CValue(0), CValue(-1), Game_ObjectIndex(f, "obj_casino_interface")});
  if (Exists(f, "obj_road_controller")) f.Of(Obj(f, "obj_road_controller"), pl_dest_mode) = CValue("casino");
  Call(f, plc_scr_top_close_button_right_activate, {CValue("casino")});
  Call(f, plc_scr_sound_ambience_change, {Call(f, plc_scr_sound_ambience_get_asset, {CValue("casino")})});
}

PL_BIND_SCRIPT(scr_casino_open)
PL_BIND_SCRIPT(scr_casino_start_spin)
PL_BIND_SCRIPT(scr_casino_check_win)
