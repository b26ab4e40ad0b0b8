// Stopping, slowing down and starting up in the car test world: each case
// sets the road controller's motion fields, starts a change with the car's
// scripts as the road's step would and runs the per-step machine itself,
// counting steps. The props, the greeting, the banter and the pull-over are
// seen through the stand-ins' calls and answers. One run holds every case.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/car/CarKit.h"
#include "game/car/CarScripts.h"
#include "tests/game/car/car_world.h"

namespace car_motion_test {

using car_kit::Num;

// Shared by the props and the birds: the prop answer writes it, and the bird case reads it back
// from each bird.
CVariableBinding ct_draw_x{"draw_x"};
CFunctionBinding ct_instance_number{"instance_number"};

CValue Road(const CScriptFrame& f) { return car_kit::Inst(f, "obj_road_controller"); }
double N(const CScriptFrame& f, const CVariableBinding& b) { return Num(car_kit::FieldOf(Road(f), b), NAN); }
bool B(const CScriptFrame& f, const CVariableBinding& b) { return car_kit::Flag(car_kit::FieldOf(Road(f), b)); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Road(f), b) = v; }
// Starts the stop as the road controller. Props are asked for within this call, so cases clear
// propX just before it and can read it straight after.
void Stop(const CScriptFrame& f, const char* reason) {
  QXL_WITH(w, f, Road(f)) w.Call(qxl_Script_scr_car_stop, {CValue(reason)});
}
// One step of the motion machine, called directly, so that the step counts do not depend on the
// world's frames.
void StepOnce(const CScriptFrame& f) {
  QXL_WITH(w, f, Road(f)) w.Call(qxl_Script_scr_car_slowing_down_and_starting_up);
}
// Steps until the stop is over; the number of steps it took.
int RunStop(const CScriptFrame& f) {
  // The limit of 1000 ends the loop when a stop never finishes. The result is then 1000, which
  // fails the checks for 120 and 100 steps.
  int steps = 0;
  while (B(f, cv_stopping) && steps < 1000) {
    StepOnce(f);
    ++steps;
  }
  return steps;
}
// The ordinary motion fields, as between two roads.
void Reset(const CScriptFrame& f) {
  // An ordinary stop counts to 120 at speed 1, which takes 120 steps; a hard one counts to 400 at
  // speed 4, which takes 100. The map is ordered by the address of the binding, so the fields are
  // not set in the order written, and none may rely on another being set first.
  const std::map<const CVariableBinding*, CValue> fields = {{&cv_stopping, CValue(false)},
                                                            {&cv_stop_t, CValue(0)},
                                                            {&cv_stop_time, CValue(120)},
                                                            {&cv_stop_time_normal, CValue(120)},
                                                            {&cv_stop_time_hard, CValue(400)},
                                                            {&cv_stopping_speed, CValue(1)},
                                                            {&cv_stopping_speed_hard, CValue(4)},
                                                            {&cv_car_speed_x, CValue(10)},
                                                            {&cv_dest_car_dist, CValue(30)},
                                                            {&cv_cam_x, CValue(0)},
                                                            {&cv_slowing_down, CValue(false)},
                                                            {&cv_starting_up, CValue(false)},
                                                            {&cv_start_up_t, CValue(0)},
                                                            {&cv_slow_down_factor, CValue(1)},
                                                            {&cv_hh_x_goal, CValue(304)},
                                                            {&cv_road_part_speed, CValue(-2)},
                                                            {&cv_mode, CValue("road")},
                                                            {&cv_pee_break_active, CValue(false)},
                                                            {&cv_banters_done_this_road, CValue(0)},
                                                            {&cv_max_banters, CValue(2)},
                                                            {&cv_on_the_run_this_road, CValue(false)}};
  // Road signs, the window, car_x, the flat tyre and the current enemy are not covered here. Cases
  // that depend on them set them after calling Reset.
  for (const auto& [b, v] : fields) Set(f, *b, v);
  ::Global(cv_RACING) = CValue(false);
  ::Global(cv_MAP_DEST_ID) = CValue(9);
}
CValue Make(const CScriptFrame& f, const char* object) { return car_kit::Make(f, object); }
int Count(const CScriptFrame& f, const char* object) {
  return int(Num(f.Call(ct_instance_number, {car_kit::Obj(f, object)})));
}
// Fills one row of the enemy list and makes it the current road event's enemy. Both the list and a
// road event must exist before this is called.
void Enemy(const CScriptFrame& f, int id, const char* name, const CValue& sprite) {
  const CValue list = car_kit::Inst(f, "obj_road_event_list");
  f.Of(list, cv_enemy)[id] = CValue(name);
  f.Of(list, cv_enemy_sprite)[id] = sprite;
  f.Of(list, cv_enemy_sprite_type)[id] = CValue("normal");
  f.Of(car_kit::Inst(f, "obj_road_event"), cv_enemy_id) = CValue(id);
}

TEST(CarMotion, StopsSlowDownsAndStartUps) {
  StatsWorld world;
  world.frames = 2;
  std::vector<std::string> failures;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  std::vector<double> propX;      // the x of every prop asked for, in order
  double hardTimeAtPlacing = -1;  // stop_time when the resting x was asked for
  // Makes a real instance, so that the scripts get something they can keep and move, and notes the
  // x that was asked for.
  world.answers["scr_create_road_temp_object"] = [&](const CScriptFrame& g) {
    const CValue prop = car_kit::Make(g, "obj_car_test_prop");
    g.Of(prop, ct_draw_x) = g.Arg(1);
    propX.push_back(Num(g.Arg(1), NAN));
    return prop;
  };
  // The resting x is the argument minus 100, so a goal of 304 gives 204. Reading the caller's
  // stop_time at this moment shows whether the hard values were already set when the prop was
  // placed.
  world.answers["scr_road_stop_instance_calc_x"] = [&](const CScriptFrame& g) {
    hardTimeAtPlacing = Num(g.Self(cv_stop_time).Get(), NAN);
    return CValue(Num(g.Arg(0), NAN) - 100);
  };
  world.answers["scr_road_hh_calc_x_start"] = [](const CScriptFrame& g) {
    // A fixed entry point of 500, from which the bedding case works out 500 - 68 = 432.
    g.Self(cv_hh_x_start) = CValue(500);
    return CValue();
  };
  // One table serves both the hitchhiker and the enemy lookups. A name that is not listed gets 99,
  // which is none of the numbers the cases use.
  std::map<std::string, double> ids = {{"sleeper", 7}, {"suit", 4}, {"hippie_girl", 5}, {"flat_tire", 3}};
  auto id = [&](const CScriptFrame& g) {
    const char* name = g.Arg(0).Text();
    auto it = ids.find(name ? name : "");
    return CValue(it != ids.end() ? it->second : 99.0);
  };
  world.answers["scr_hh_get_id"] = id;
  world.answers["scr_road_event_enemy_get_id"] = id;
  // Hands the name back as the id, so the recorded calls show which dialogue was chosen.
  world.answers["scr_dialogue_get_id"] = [](const CScriptFrame& g) { return g.Arg(0); };
  bool chance = true, perk = false;
  // A 70 percent roll succeeds whatever the flag says; other rolls follow chance. The pull-over
  // case uses this to refuse the banter and still let its own roll through.
  world.answers["scr_percent_chance"] = [&](const CScriptFrame& g) {
    return CValue(Num(g.Arg(0)) == 70 ? true : chance);
  };
  world.answers["scr_hh_got_perk"] = [&](const CScriptFrame&) { return CValue(perk); };
  world.scene2 = [](const CScriptFrame& f) {
    Make(f, "obj_car_list");
    Make(f, "obj_road_event_list");
    Make(f, "obj_car_hh_list");
    const CValue map = Make(f, "obj_car_map");
    f.Of(map, cv_show) = CValue(false);
    // Destinations 1 and 6 are special. Reset picks 9, which is not, so banters are possible
    // unless a case chooses 1.
    f.Of(map, cv_special_dest)[0] = CValue(1);
    f.Of(map, cv_special_dest)[5] = CValue(6);
  };
  world.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    const CValue prop = car_kit::Asset(f, "spr_test_prop");
    // Enemy writes to this instance, so it is made before the first case that needs one.
    Make(f, "obj_road_event");
    // An ordinary stop: 120 steps to the resting offset, then the ordinary values.
    Reset(f);
    Stop(f, "inventory");
    expect(RunStop(f) == 120, "an ordinary stop lasts 120 steps");
    // The car comes to rest 30 ahead, at dest_car_dist, with the scroll factor at 0 and the
    // counter ready for the next stop.
    expect(N(f, cv_slow_down_factor) == 0 && N(f, cv_car_speed_x) == 30 && N(f, cv_stop_t) == 0 &&
               N(f, cv_stopping_speed) == 1 && car_kit::IsText(car_kit::FieldOf(Road(f), cv_road_mode), "stopped"),
           "a completed stop rests at dest_car_dist with stop_t 0");
    expect(StatsWorld_Calls(world, "scr_inventory_open").size() == 1, "the inventory opens at the halt");
    // The deer: a hard stop of 100 steps, placed with the hard values.
    Reset(f);
    Enemy(f, 0, "deer", prop);
    propX.clear();
    Stop(f, "road_event");
    // The prop stands at 304 - 100 = 204. The 400 shows that the hard stop time was in place
    // before the resting x was worked out; with the ordinary time the place would belong to a
    // longer stop.
    expect(hardTimeAtPlacing == 400 && propX == std::vector<double>{204}, "the deer's prop placed for the hard stop");
    // 400 counted at 4 a step is 100 steps.
    expect(RunStop(f) == 100, "a deer stops in 100 steps");
    expect(N(f, cv_stopping_speed) == 1 && N(f, cv_stop_time) == 120, "the ordinary stop restored after a hard one");
    // The fallen tree: its part at the first x + 103, behind.
    Reset(f);
    Enemy(f, 1, "fallen_tree", prop);
    propX.clear();
    Stop(f, "road_event");
    // The second part stands at 204 + 103 = 307 and is asked for after the first.
    expect(propX == std::vector<double>{204, 307}, "tree part at first x + 103");
    // Birds: 8 to 14 of them between rest + 48 and rest + 128.
    for (int round = 0; round < 12; ++round) {
      // Birds from the round before would otherwise be added to the count.
      f.Call(cfn_instance_destroy, {car_kit::Obj(f, "obj_bird")});
      Reset(f);
      Enemy(f, 2, "birds_on_road", CValue(-1));
      Stop(f, "road_event");
      const int birds = Count(f, "obj_bird");
      expect(birds >= 8 && birds <= 14, "between 8 and 14 birds, got " + std::to_string(birds));
      for (int b = 0; b < birds; ++b) {
        const double x =
            Num(f.Of(f.Call(cfn_instance_find, {car_kit::Obj(f, "obj_bird"), CValue(b)}), ct_draw_x).Get());
        // The rest is at 204, so the limits are 204 + 48 = 252 and 204 + 128 = 332.
        expect(x >= 252 && x <= 332, "a bird at " + std::to_string(x));
      }
    }
    // The sleeper's bedding, only for him, at hh_x_start - 68.
    for (double who : {7.0, 3.0}) {
      Reset(f);
      // Cleared first, so that entry 0 is the only sign, and hh_sign_number 0 then points to it.
      Set(f, cv_road_sign_id, CValue());
      f.Of(Road(f), cv_road_sign_id)[0] = CValue(who);
      Set(f, cv_hh_sign_number, CValue(0));
      propX.clear();
      Stop(f, "hh");
      // Number 7 is the sleeper and expects one prop at 500 - 68 = 432. Number 3 is someone else
      // and expects none.
      expect(propX == (who == 7 ? std::vector<double>{432} : std::vector<double>{}), "bedding only for the sleeper");
      expect(N(f, cv_hh_x) == 500, "the hitchhiker enters at hh_x_start");
    }
    // A stop cancels a start-up at once.
    Reset(f);
    Set(f, cv_starting_up, CValue(true));
    Set(f, cv_start_up_t, CValue(50));
    Stop(f, "inventory");
    // Checked without a single step: the stop itself must end the start-up, or both would change
    // the scroll factor in the steps that follow.
    expect(!B(f, cv_starting_up) && N(f, cv_start_up_t) == 0, "a stop cancels the start-up");
    // A black-out stop in a race keeps the scene's mode.
    Reset(f);
    ::Global(cv_RACING) = CValue(true);
    Stop(f, "black_out");
    RunStop(f);
    expect(car_kit::IsText(car_kit::FieldOf(Road(f), cv_mode), "road"), "no black-out mode in a race");
    Reset(f);
    Stop(f, "black_out");
    RunStop(f);
    expect(car_kit::IsText(car_kit::FieldOf(Road(f), cv_mode), "black_out"), "black-out mode off a race");

    // Windows: halfway up does not open, exactly 0.5 does not close.
    struct {
      bool open;
      // How far the window is down before the call. Opening acts below 0.5 and closing above it,
      // so at exactly 0.5 neither starts a tween.
      double down;
      bool moves;
    } windows[] = {{true, 0, true}, {true, 0.5, false}, {false, 0.5, false}, {false, 0.6, true}};
    for (const auto& w : windows) {
      Set(f, cv_front_window_down, CValue(w.down));
      // Cleared for each row, so a true flag afterwards can only come from the call under test.
      Set(f, cv_front_window_tween, CValue(false));
      f.Call(w.open ? &qxl_Script_scr_car_window_open : &qxl_Script_scr_car_window_close);
      expect(B(f, cv_front_window_tween) == w.moves, "window " + std::to_string(w.down));
    }

    // The first step of a start-up already lifts the scroll to a quarter.
    Reset(f);
    Set(f, cv_slow_down_factor, CValue(0));
    QXL_WITH(w, f, Road(f)) w.Call(qxl_Script_scr_car_start_up);
    StepOnce(f);
    // A start-up runs from a quarter to full speed in 240 steps, so one step gives 0.25 + 0.75 /
    // 240 = 0.253125 even though the factor was 0 before.
    expect(std::fabs(N(f, cv_slow_down_factor) - (0.25 + 0.75 / 240)) < 1e-12, "first start-up step");
    // The end-of-road slow-down: 60 steps to a quarter, then stopped.
    Reset(f);
    QXL_WITH(w, f, Road(f)) w.Call(qxl_Script_scr_car_slow_down);
    for (int i = 0; i < 60; ++i) StepOnce(f);
    // This slow-down ends with the factor at 0.25 and not at 0, the same quarter from which a
    // start-up begins.
    expect(!B(f, cv_slowing_down) && B(f, cv_stopped) && N(f, cv_slow_down_factor) == 0.25, "slow-down of 60 steps");

    // Banters at the end of a start-up (chance answers true unless said).
    struct {
      double done;
      // With max_banters at 2, two done still allows another and three does not. An owed banter
      // ignores both the count and the chance, as the third row shows, but a race or a special
      // destination holds back even that one.
      bool owed, racing, special, chanceOk;
      bool banter;
    } banters[] = {{2, false, false, false, true, true}, {3, false, false, false, true, false},
                   {3, true, false, false, false, true}, {0, true, true, false, true, false},
                   {0, true, false, true, true, false},  {0, false, false, false, false, false}};
    for (const auto& b : banters) {
      Reset(f);
      world.calls.clear();
      Set(f, cv_banters_done_this_road, CValue(b.done));
      f.Of(car_kit::Inst(f, "obj_stats_controller"), cv_counter)[39] = CValue(b.owed);
      ::Global(cv_RACING) = CValue(b.racing);
      ::Global(cv_MAP_DEST_ID) = CValue(b.special ? 1 : 9);
      chance = b.chanceOk;
      Set(f, cv_starting_up, CValue(true));
      // One step before the end: 239 of 240 on the road, 19 of 20 in a race. The single step below
      // completes the start-up, and that is when the banter is decided.
      Set(f, cv_start_up_t, CValue(b.racing ? 19 : 239));
      StepOnce(f);
      const bool drawn = !StatsWorld_Calls(world, "scr_banter_deck_draw").empty();
      expect(drawn == b.banter, "banter after " + std::to_string(b.done) + (b.owed ? " owed" : ""));
      // Slot 39 holds the debt and must be false once it is paid. In a race or at a special
      // destination nothing is drawn, so those rows are left out.
      expect(!b.owed || b.racing || b.special || !car_kit::Flag(car_kit::Counter(f, 39)), "an owed banter is paid");
    }
    // The pull-over: once a road, not after a banter, never in a race.
    perk = true;
    // With chance false the banter roll fails and leaves room for the pull-over, whose 70 percent
    // roll still succeeds.
    chance = false;
    int pullOvers = 0;
    for (int round = 0; round < 3; ++round) {
      world.calls.clear();
      ::Global(cv_RACING) = CValue(round == 2);
      // The second round keeps the flag from the first, which is why it brings no pull-over.
      // Clearing it here leaves the race as the only thing that can prevent one in the third
      // round.
      if (round == 2) Set(f, cv_on_the_run_this_road, CValue(false));
      Set(f, cv_starting_up, CValue(true));
      Set(f, cv_start_up_t, CValue(round == 2 ? 19 : 239));
      StepOnce(f);
      pullOvers += int(StatsWorld_Calls(world, "scr_road_controller_start_road_event").size());
    }
    expect(pullOvers == 1, "one pull-over a road, none in a race");
    perk = false;

    // Greetings: the suit after slot 35, the hippie girl after riding once.
    const CValue hh = car_kit::Inst(f, "obj_hh_list");
    // The ordinary greetings, used as long as the special condition for each of the two is false.
    f.Of(hh, cv_hh_hitch_dialogue)[4] = CValue("suit_hello");
    f.Of(hh, cv_hh_hitch_dialogue)[5] = CValue("hippie_hello");
    struct {
      double who;
      // For number 4 the flag goes into slot 35, for number 5 into hh_picked_up_this_run. Each row
      // writes both places, so nothing carries over from the row before.
      bool flag;
      const char* dialogue;
    } greetings[] = {{4, false, "suit_hello"},
                     {4, true, "hh_suit_hitch2"},
                     {5, false, "hippie_hello"},
                     {5, true, "hh_hippie_girl_second_hitch"}};
    for (const auto& g : greetings) {
      Reset(f);
      world.calls.clear();
      f.Of(car_kit::Inst(f, "obj_stats_controller"), cv_counter)[35] = CValue(g.who == 4 && g.flag);
      f.Of(hh, cv_hh_picked_up_this_run)[5] = CValue(g.who == 5 && g.flag);
      f.Of(Road(f), cv_road_sign_id)[0] = CValue(g.who);
      Stop(f, "hh");
      RunStop(f);
      const auto dialogues = StatsWorld_Calls(world, "scr_create_dialogue");
      // Compares the whole recorded call. The dialogue's name appears in it because the id answer
      // above returns the name unchanged.
      expect(dialogues.size() == 1 && dialogues[0] == std::string("scr_create_dialogue(") + g.dialogue + ", -4, 285)",
             std::string("greeting ") + g.dialogue + (dialogues.empty() ? "" : ": " + dialogues[0]));
      // Only the suit's second greeting asks for the achievement; the other three rows must not.
      expect(StatsWorld_Calls(world, "scr_steam_achievement_unlock").size() == (g.who == 4 && g.flag ? 1u : 0u),
             "the suit's achievement request");
      expect(B(f, cv_hh_intro), "the greeting runs");
    }
    // The flat tyre only for the "flat_tire" event, at the front wheel.
    for (double enemy : {3.0, 0.0}) {
      Reset(f);
      Set(f, cv_car_x, CValue(100));
      Set(f, cv_flat_tire, CValue(car_kit::kNoone));
      f.Of(car_kit::Inst(f, "obj_road_event"), cv_enemy_id) = CValue(enemy);
      propX.clear();
      // The stop's reason is "inventory" in both rounds, so it is the current enemy and not the
      // reason that brings the tyre.
      Stop(f, "inventory");
      RunStop(f);
      const bool tyre = enemy == 3;
      // car_x 100 + dest_car_dist 30 + 122 = 252: the tyre is placed relative to where the car
      // comes to rest, not to where it began to brake.
      expect(propX == (tyre ? std::vector<double>{100 + 30 + 122} : std::vector<double>{}), "flat tyre place");
      // The field starts as kNoone and reads as -4 if it holds no number. Zero or more therefore
      // means that it now keeps the prop's instance.
      expect((Num(car_kit::FieldOf(Road(f), cv_flat_tire), -4) >= 0) == tyre, "flat_tire keeps the prop");
    }
  };
  ASSERT_EQ(CarWorld_Run(world), "");
  // Reached only when the run itself succeeded. Each noted case becomes a failure of its own.
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

}  // namespace car_motion_test
