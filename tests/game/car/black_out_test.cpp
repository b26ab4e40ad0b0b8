// The black-out in the car test world: starting one (its consequences, once
// per screen), the choices weighed against the resources, and the screen's
// sequences run frame by frame with short timers: the tow, the answered and
// the unanswered call, the drive-on button and a race's black-out.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/car/CarKit.h"
#include "game/car/CarScripts.h"
#include "tests/game/car/car_world.h"

namespace black_out_test {

using car_kit::Num;

// These lookups go by object name at each call and keep no handle, so after a destroy and a new
// start Screen(f) answers with the new instance.
CValue Road(const CScriptFrame& f) { return car_kit::Inst(f, "obj_road_controller"); }
CValue Screen(const CScriptFrame& f) { return car_kit::Inst(f, "obj_black_out"); }
CValue Stats(const CScriptFrame& f) { return car_kit::Inst(f, "obj_stats_controller"); }
// A value that holds no text becomes "?", which equals none of the expected words, so a comparison
// fails cleanly. Building a std::string from a null pointer would be undefined.
std::string Text(const CValue& v) { return v.Text() != nullptr ? v.Text() : "?"; }
CFunctionBinding bt_destroy{"instance_destroy"};
CFunctionBinding bt_number{"instance_number"};
int Screens(const CScriptFrame& f) { return int(Num(f.Call(bt_number, {car_kit::Obj(f, "obj_black_out")}))); }
// instance_destroy given an object index removes all its instances; the guard makes this a no-op
// when there are none.
void Destroy(const CScriptFrame& f, const char* object) {
  if (car_kit::Exists(f, object)) f.Call(bt_destroy, {car_kit::Obj(f, object)});
}
// Matches the whole recorded text, name and arguments together: "scr_stat_change(durability, -4)"
// does not count a change by -3. The counts run from the last clear of world.calls.
size_t Count(const StatsWorld& w, const std::string& call) {
  size_t n = 0;
  for (const std::string& c : w.calls) n += c == call;
  return n;
}

// A world whose resources come from `stats` and whose stand-ins answer as set.
struct BlackOutWorld {
  StatsWorld world;
  std::map<std::string, double> stats = {{"energy", 5}, {"gas", 0}, {"durability", 3}, {"money", 100}};
  // A flag that was never set reads as false, since operator[] inserts a false entry; a stat
  // missing from the map reads as 0 in the same way.
  std::map<std::string, bool> flags;  // "winch", "bride", "inspired", "answered"
  BlackOutWorld() {
    world.answers["scr_stat_check"] = [this](const CScriptFrame& g) { return CValue(stats[Text(g.Arg(0))]); };
    world.answers["scr_upgrade_got"] = [this](const CScriptFrame&) { return CValue(flags["winch"]); };
    world.answers["scr_hh_got_perk"] = [this](const CScriptFrame&) { return CValue(flags["bride"]); };
    // No seat for anyone: this is what lets the rules test expect the bride's flash without a
    // kick.
    world.answers["scr_hh_get_slot"] = [](const CScriptFrame&) { return CValue(-1); };
    world.answers["scr_ailment_got"] = [this](const CScriptFrame&) { return CValue(flags["inspired"]); };
    world.answers["scr_percent_chance"] = [this](const CScriptFrame&) { return CValue(flags["answered"]); };
    // Hands the text key back as the text, so a prompt's recorded call can be searched for a key
    // such as "not_enough_money_title".
    world.answers["scr_menu_text_get"] = [](const CScriptFrame& g) { return g.Arg(0); };
    world.answers["scr_skill_stat_adjust_cost"] = [](const CScriptFrame&) { return CValue(0); };
    // Writes the change back, so a later scr_stat_check sees it. Nothing is clamped: durability 3
    // after a crash of -4 stands at -1. The call is still recorded, which the counts in the tests
    // rely on.
    world.answers["scr_stat_change"] = [this](const CScriptFrame& g) {
      stats[Text(g.Arg(0))] += Num(g.Arg(1));
      return CValue();
    };
    world.scene2 = [](const CScriptFrame& f) {
      car_kit::Make(f, "obj_car_list");
      // This pair of modes is the state in which a start counts as a crash; the rules test changes
      // one of the two at a time to show that the crash then stays away.
      f.Of(Road(f), cv_mode) = CValue("road");
      f.Of(Road(f), cv_road_mode) = CValue("driving");
      f.Of(Road(f), cv_driver_sleeping_sprite) = car_kit::Asset(f, "spr_driver_outside_idle");
      f.Of(Stats(f), cv_counter)[48] = CValue(42);
    };
  }
};

TEST(BlackOutRules, StartOnceAndWeighTheChoices) {
  BlackOutWorld b;
  b.stats["gas"] = 1;  // the run record starts no black-out of its own
  StatsWorld& world = b.world;
  // The hook does its work after frame 2, the last one, so the checks see what the scripts do at
  // once, with no further step of the screen between them.
  world.frames = 2;
  // Checks inside the hook are gathered here and reported once the run is over, so one that fails
  // does not keep the later ones from running.
  std::vector<std::string> failures;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  world.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    // A moving car on the road: the crash halt, the screen, the sleeping driver.
    world.calls.clear();
    f.Call(qxl_Script_scr_black_out);
    expect(Screens(f) == 1 && Text(f.Of(Screen(f), cv_from_mode).Get()) == "road", "one screen from the road");
    expect(Count(world, "scr_stat_change(durability, -4)") == 1 && Count(world, "scr_screen_shake_add(12)") == 1,
           "the crash costs 4 durability and shakes");
    expect(car_kit::Flag(f.Of(Road(f), cv_stopping).Get()) && Text(f.Of(Road(f), cv_stop_mode).Get()) == "black_out",
           "the car stops for the black-out");
    expect(car_kit::Same(f.Of(Road(f), cv_driver_sprite).Get(), car_kit::Asset(f, "spr_driver_outside_idle")),
           "the driver sleeps");
    // A second start: the ailment again, nothing else.
    world.calls.clear();
    f.Call(qxl_Script_scr_black_out);
    // The shake and the inventory close stand for the start's other consequences; their absence
    // shows that an existing screen holds them back.
    expect(Screens(f) == 1 && Count(world, "scr_ailment_add(sad)") == 1 &&
               StatsWorld_Calls(world, "scr_inventory_close").empty() && Count(world, "scr_screen_shake_add(12)") == 0,
           "a second start adds sad and makes no second screen");
    // The choices, against money 100 and a tow price of 50, a walk of 30 money and 5 energy.
    struct {
      const char* key;
      double money, energy;
      bool inspired;
      const char* prompt;  // the refusal's title, "" when accepted
    } choices[] = {{"tow", 50, 5, false, ""},
                   {"tow", 49, 5, false, "not_enough_money_title"},
                   {"walk", 30, 5, false, "not_enough_money_title"},
                   {"walk", 31, 4, false, "not_enough_energy_title"},
                   {"walk", 31, 0, true, ""},
                   {"swim", 100, 5, false, ""}};
    // The rows sit on the limits. A tow needs at least its price, so exactly 50 passes and 49 does
    // not. A walk needs more than 30 money, so 30 is refused and 31 is enough; energy 4 is too
    // little, but being inspired lifts that limit even at 0. "swim" is no known choice and must
    // raise no prompt.
    for (const auto& c : choices) {
      world.calls.clear();
      b.stats["money"] = c.money;
      b.stats["energy"] = c.energy;
      b.flags["inspired"] = c.inspired;
      // The same screen serves all the rows, so the mode left by the row before is wiped; a
      // refusal must then leave "none" standing.
      f.Of(Screen(f), cv_mode) = CValue("none");
      f.Call(qxl_Script_scr_black_out_select_option, {CValue(c.key)});
      const auto prompts = StatsWorld_Calls(world, "scr_create_prompt_empty");
      const std::string what = std::string(c.key) + " with " + std::to_string(c.money);
      if (*c.prompt != 0) {
        expect(prompts.size() == 1 && prompts[0].find(c.prompt) != std::string::npos, what + " refused");
        expect(Text(f.Of(Screen(f), cv_mode).Get()) == "none", what + " changes nothing");
      } else {
        expect(prompts.empty(), what + " accepted");
      }
      // Time passes once for an accepted walk and not at all for a refused one, so the refusal has
      // to come before the time skip.
      if (std::string(c.key) == "walk") {
        expect(StatsWorld_Calls(world, "scr_pass_time").size() == (*c.prompt == 0 ? 1u : 0u), what + ": the time skip");
      }
    }
    world.calls.clear();
    b.flags["answered"] = true;
    f.Call(qxl_Script_scr_black_out_select_option, {CValue("phone")});
    expect(car_kit::Flag(f.Of(Screen(f), cv_phone_success).Get()) &&
               Num(f.Of(Screen(f), cv_phone_zoom_time).Get()) == 350 &&
               Text(f.Of(Screen(f), cv_phone_mode).Get()) == "phone_tween_in",
           "an answered call rings for 350 steps");

    // Off the road, or with the car already stopped: no crash.
    for (const char* where : {"destination", "stopped"}) {
      // While a screen exists, a start adds just the ailment, so the old one has to go before each
      // new case.
      Destroy(f, "obj_black_out");
      world.calls.clear();
      // Each case departs from the crash state in one variable: "stopped" keeps mode "road" and
      // changes road_mode, while "destination" changes mode and keeps "driving".
      f.Of(Road(f), cv_mode) = CValue(std::string(where) == "stopped" ? "road" : where);
      f.Of(Road(f), cv_road_mode) = CValue(std::string(where) == "stopped" ? "stopped" : "driving");
      f.Call(qxl_Script_scr_black_out);
      expect(Count(world, "scr_stat_change(durability, -4)") == 0 && Count(world, "scr_screen_shake_add(12)") == 0,
             std::string("no crash ") + where);
      // A stopped car still counts as on the road: from_mode follows mode and not road_mode.
      expect(Text(f.Of(Screen(f), cv_from_mode).Get()) == (std::string(where) == "stopped" ? "road" : "not_road"),
             std::string("from_mode ") + where);
    }
    // The winch saves the 4 durability; the bride's flash shows without her seat.
    Destroy(f, "obj_black_out");
    // The loop above left the car "stopped", which prevents the crash by itself. Driving is
    // restored so that the missing damage can be put down to the winch.
    f.Of(Road(f), cv_mode) = CValue("road");
    f.Of(Road(f), cv_road_mode) = CValue("driving");
    b.flags["winch"] = b.flags["bride"] = true;
    world.calls.clear();
    f.Call(qxl_Script_scr_black_out);
    expect(Count(world, "scr_stat_change(durability, -4)") == 0 &&
               StatsWorld_Calls(world, "scr_create_passive_effect_flash_upgrade").size() == 1,
           "the winch's flash, no damage");
    expect(StatsWorld_Calls(world, "scr_hh_kick").empty() &&
               StatsWorld_Calls(world, "scr_create_passive_effect_flash_passive_skill").size() == 1,
           "the bride's flash without a seat");
    // With an ending up: only the trait and the ailment.
    Destroy(f, "obj_black_out");
    const CValue ending = car_kit::Make(f, "obj_ending");
    b.stats["durability"] = 0;
    world.calls.clear();
    f.Call(qxl_Script_scr_black_out);
    expect(
        Screens(f) == 0 && Count(world, "scr_trait_gain(bad_driver)") == 1 && Count(world, "scr_ailment_add(sad)") == 1,
        "an ending: the trait and the ailment only");
    // Destroys by the handle that Make returned, so that one instance goes and not the object's
    // others.
    f.Call(bt_destroy, {ending});
  };
  ASSERT_EQ(CarWorld_Run(world), "");
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

// Runs one black-out screen from frame 2; `setup` runs after the start,
// `each` after every later step (frame number from 3).
std::string RunScreen(BlackOutWorld& b, int frames, const std::function<void(const CScriptFrame&)>& setup,
                      const std::function<void(const CScriptFrame&, int)>& each) {
  b.world.frames = frames;
  // The hook refers to `setup` and `each`, which are sure to live only until this function
  // returns. It stays set in the world afterwards, so a further run must set its own, as another
  // RunScreen does.
  b.world.after = [&](const CScriptFrame& f, int n) {
    if (n == 2) {
      // The start comes first so that `setup` already finds a screen whose timers and variables it
      // can change.
      f.Call(qxl_Script_scr_black_out);
      setup(f);
    } else if (n > 2) {
      each(f, n);
    }
  };
  return CarWorld_Run(b.world);
}

TEST(BlackOutScreen, TowOdometerAndTheButton) {
  BlackOutWorld b;
  std::vector<double> odometer;
  size_t refused = 0, gasGiven = 0;
  // `restarted` begins as true, so a tow whose screen never goes away cannot pass as one that did
  // not drive on.
  bool paid = false, ended = false, restarted = true;
  ASSERT_EQ(RunScreen(
                b, 90,
                [&](const CScriptFrame& f) {
                  const CValue s = Screen(f);
                  // The 42 that the scene puts in the stats counter shows up as six digits,
                  // highest first: 0 0 0 0 4 2.
                  for (int i = 0; i < 6; ++i) odometer.push_back(Num(f.Of(s, cv_odometer_arr).Get()[i]));
                  // The mouse on the button, pressed every frame, while gas is 0.
                  f.Of(s, cv_bg_y) = CValue(0);
                  ::Global(cv_MX) = CValue(150);
                  ::Global(cv_MY) = CValue(20);
                  b.world.answers["scr_input_lclick_pressed"] = [](const CScriptFrame&) { return CValue(true); };
                },
                [&](const CScriptFrame& f, int n) {
                  if (n == 40) {
                    // Stop pressing (a press stays down for 16 steps and would
                    // drive on once the tow brings gas).
                    b.world.answers.erase("scr_input_lclick_pressed");
                    // A recorded sound call holds the asset's index as a number, so the text to
                    // look for is built from the index. Steps 3 to 40 are pressed; one sound per
                    // 16 steps falls on steps 3, 19 and 35, which makes 3.
                    refused =
                        Count(b.world, "scr_sfx_play(" + StatsWorld_Number(Num(car_kit::Asset(f, "snd_bo_refused"))) +
                                           ", undefined, undefined)");
                    const CValue s = Screen(f);
                    // With timers of 5 the tow started at frame 60 can finish within the 30 frames
                    // that remain.
                    f.Of(s, cv_tow_fade_time) = CValue(5);
                    f.Of(s, cv_tow_linger_time) = CValue(5);
                    f.Of(s, cv_end_time) = CValue(5);
                  }
                  // The wait outlasts the 16 steps of a press: one begun at step 35 is over by
                  // about 51, well before the tow brings gas.
                  if (n == 60) {
                    // Tow with short timers.
                    f.Call(qxl_Script_scr_black_out_select_option, {CValue("tow")});
                  }
                  // Money drops from 100 to 50 when the tow's price is taken. The flag stays set
                  // once seen, whatever happens to the money later.
                  if (n > 40 && !paid && b.stats["money"] == 50) paid = true;
                  // Taken again on each frame, so the final value covers the rest of the run and a
                  // gift made twice would show as 2.
                  if (n > 40) gasGiven = Count(b.world, "scr_stat_change(gas, 4)");
                  if (n > 40 && !ended && !car_kit::Exists(f, "obj_black_out")) {
                    ended = true;
                    // Driving on would start the road again.
                    restarted = !StatsWorld_Calls(b.world, "scr_road_start").empty();
                  }
                }),
            "");
  EXPECT_EQ(odometer, (std::vector<double>{0, 0, 0, 0, 4, 2}));
  EXPECT_EQ(refused, 3u) << "one refused sound per 16 steps over 38 steps of pressing";
  EXPECT_TRUE(paid);
  EXPECT_EQ(gasGiven, 1u) << "towing at gas 0 gives 4 gas";
  EXPECT_TRUE(ended);
  EXPECT_FALSE(restarted) << "a tow does not drive on";
}

TEST(BlackOutScreen, AnsweredCallsAndARace) {
  // Two answered calls in a row, with short timers: the board stays hidden
  // after the first, and the chance halves each time.
  BlackOutWorld b;
  b.flags["answered"] = true;
  std::vector<double> chances;
  bool hiddenAfterAnswer = true, slideSoundAfterAnswer = false;
  // The timers belong to the screen instance, so each new black-out has to be shortened again. At
  // 3 steps apiece both calls fit in the 60 frames.
  auto shorten = [](const CScriptFrame& f) {
    const CValue s = Screen(f);
    for (const CVariableBinding* t : {&cv_phone_tween_in_time, &cv_phone_zoom_time_success, &cv_phone_linger_time,
                                      &cv_phone_success_time, &cv_end_time, &cv_tween_time}) {
      f.Of(s, *t) = CValue(3);
    }
  };
  ASSERT_EQ(RunScreen(
                b, 60,
                [&](const CScriptFrame& f) {
                  // The chance is kept on the stats controller and so outlives the screen. Read
                  // before the first call it is 80; the readings after each screen has gone give
                  // 40 and 20.
                  chances.push_back(Num(f.Of(Stats(f), cv_phone_success_chance).Get()));
                  shorten(f);
                  f.Call(qxl_Script_scr_black_out_select_option, {CValue("phone")});
                },
                [&](const CScriptFrame& f, int) {
                  const bool exists = car_kit::Exists(f, "obj_black_out");
                  if (exists && car_kit::Flag(f.Of(Screen(f), cv_tow_done).Get())) {
                    // Accumulated over the frames after the answer, so a single frame with the
                    // board sliding in is enough to fail.
                    hiddenAfterAnswer = hiddenAfterAnswer && !car_kit::Flag(f.Of(Screen(f), cv_bg_tween_in).Get());
                    // Finding the "played" flag cleared on one of these frames counts as the slide
                    // sound being due again, which must not happen.
                    slideSoundAfterAnswer =
                        slideSoundAfterAnswer || !car_kit::Flag(f.Of(Screen(f), cv_bg_tween_in_sound_played).Get());
                  }
                  // Runs on the first frame without a screen. After the first call there are two
                  // readings and a second black-out starts; after the second there are three, and
                  // later frames do nothing.
                  if (!exists && chances.size() < 3) {
                    chances.push_back(Num(f.Of(Stats(f), cv_phone_success_chance).Get()));
                    if (chances.size() == 3) return;
                    f.Call(qxl_Script_scr_black_out);
                    shorten(f);
                    f.Call(qxl_Script_scr_black_out_select_option, {CValue("phone")});
                  }
                }),
            "");
  EXPECT_EQ(chances, (std::vector<double>{80, 40, 20}));
  EXPECT_TRUE(hiddenAfterAnswer);
  EXPECT_FALSE(slideSoundAfterAnswer);
  // One move for each answered call, so neither was skipped and neither moved twice.
  EXPECT_EQ(StatsWorld_Calls(b.world, "scr_move_to_last_dest").size(), 2u);

  // A black-out in a race: lost, and its end removes the race controller.
  BlackOutWorld race;
  bool raceGone = false;
  std::string roadMode, startMode;
  ASSERT_EQ(RunScreen(
                race, 40, [](const CScriptFrame&) {},
                [&](const CScriptFrame& f, int n) {
                  if (n == 3) {
                    // RunScreen has already started an ordinary black-out at frame 2. It must go
                    // first, or the start below would find a screen and make no new one.
                    Destroy(f, "obj_black_out");
                    // The controller and the global are in place before the start, because the
                    // start itself picks the mode: it is read straight after, with no step
                    // between.
                    car_kit::Make(f, "obj_race_controller");
                    ::Global(cv_RACING) = CValue(true);
                    f.Call(qxl_Script_scr_black_out);
                    startMode = Text(f.Of(Screen(f), cv_mode).Get());
                    const CValue s = Screen(f);
                    for (const CVariableBinding* t : {&cv_lose_race_time, &cv_tow_fade_time, &cv_end_time}) {
                      f.Of(s, *t) = CValue(3);
                    }
                  } else if (n > 3 && !car_kit::Exists(f, "obj_black_out") && roadMode.empty()) {
                    // The empty roadMode makes this run once, on the first frame after the screen
                    // has gone. Both the controller and the global must be cleared by then, since
                    // either one left behind would still mark a race.
                    raceGone = !car_kit::Exists(f, "obj_race_controller") && !car_kit::Flag(::Global(cv_RACING).Get());
                    roadMode = Text(f.Of(Road(f), cv_mode).Get());
                  }
                }),
            "");
  EXPECT_EQ(startMode, "lose_race");
  EXPECT_TRUE(raceGone);
  EXPECT_EQ(roadMode, "destination");
}

}  // namespace black_out_test
