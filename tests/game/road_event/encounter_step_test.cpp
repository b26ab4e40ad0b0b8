// The encounter's Step in the world of plain structs: the info button, the
// phase list's timing, the status strip and the choice of attackers, the
// gamepad's slot cursor, the player's play on the threat row (hits, bombs,
// shields, swaps, extra turns, bonuses, item use), the hold after a play,
// the scenes by the road and the threat legend window. Every script of
// another part is a stand-in logged by name; the Step runs as the road
// event's struct.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/game/road_event/encounter_step_fixture.h"

namespace encounter_step_test {

using namespace encounter_step_fixture;

// ---- flow --------------------------------------------------------------------------

TEST_F(EncounterStepTest, PhaseListWaitsForItsStartAndTimesItsEntries) {
  // Before the first phase the block does nothing, whatever phase_mode holds.
  SetRe("phase_mode", CValue("execute"));
  // With an entry waiting, an empty list cannot be the reason for the silence. What holds the
  // block back is the phase, still "none" from Reset.
  SetRe("phase_list_entries", CValue(1));
  Step(3);
  // Without a closing "(" this also covers the trait variant of the pop-up, so neither of the two
  // may be logged.
  EXPECT_EQ(Count("scr_create_passive_effect_flash"), 0);
  EXPECT_EQ(ReText("phase_mode"), "execute");

  // An empty road-phase list ends on the frame after its start, without a pop-up.
  Row({{"energy"}, {"gas"}});
  // Starts the phase through its real script, so the list being empty is that script's own result
  // and not something the test wrote.
  OnEvent(qxl_Script_scr_road_event_start_phase, {CValue("road_phase")});
  Step();
  EXPECT_EQ(ReText("phase_mode"), "main");
  EXPECT_EQ(ReText("mode"), "attacking");
  EXPECT_EQ(Count("scr_create_passive_effect_flash("), 0);

  // Two entries whose effect waits the plain 30 frames: 53 frames pop-up to pop-up.
  Reset();
  // Here the phase and its list are written by hand, which gives two entries with known contents
  // without running the start script.
  SetRe("phase", CValue("event_start"));
  SetRe("phase_mode", CValue("execute"));
  InFrame([](CScriptFrame&) {
    ZqrObjectBase* re = Object("obj_road_event");
    Var(re, re_phase_list_entries) = CValue(2);
    for (int k = 0; k < 2; ++k) {
      Var(re, re_pl_type)[k] = CValue("item");
      Var(re, re_pl_id)[k] = CValue(7);
      Var(re, re_pl_name)[k] = CValue(k == 0 ? "First" : "Second");
      Var(re, re_pl_text)[k] = CValue("text");
    }
  });
  std::vector<int> popups;
  // The limit of 120 frames makes a list that never finishes fail the checks below instead of
  // looping forever.
  for (int frame = 1; frame <= 120 && ReText("phase") == "event_start"; ++frame) {
    // A pop-up is spotted by the log growing over one Step, which gives the frame it appeared in
    // and not just the total.
    const int before = Count("scr_create_passive_effect_flash(");
    Step();
    if (Count("scr_create_passive_effect_flash(") > before) popups.push_back(frame);
  }
  // ASSERT stops the test here, because the next line reads popups[1] and must not run on a
  // shorter list.
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[1] - popups[0], 53);
  // The list's end starts the player phase.
  EXPECT_EQ(ReText("phase"), "player_phase");
}

// The player phase opens on bar 0 the first time, and later on the bar used last, unless none was
// used.
TEST_F(EncounterStepTest, PlayerTurnOpensOnTheSkillBar) {
  struct Case {
    bool first;
    double current;
    const char* bar;
  };
  // The first case sets the current bar to 2 as well, so bar 0 there can come only from the
  // first-time flag. In the second case the flag is off and the -1 alone leads to bar 0.
  for (const Case& c :
       {Case{true, 2, "scr_skill_ui_set_skill_bar(0)"}, Case{false, -1, "scr_skill_ui_set_skill_bar(0)"},
        Case{false, 2, "scr_skill_ui_set_skill_bar(2)"}}) {
    Reset();
    SetRe("phase", CValue("player_phase"));
    SetRe("phase_mode", CValue("execute"));
    SetRe("first_time_player_phase", CValue(c.first));
    Set("obj_skill_ui", rq_skill_bar_current, CValue(c.current));
    Step();
    EXPECT_EQ(CallsOf("scr_skill_ui_set_skill_bar"), c.bar) << c.first << " " << c.current;
    EXPECT_EQ(ReText("phase_mode"), "main");
    EXPECT_EQ(ReText("mode"), "passive");
    EXPECT_EQ(TextOfArg(Get("obj_skill_ui", re_mode).v), "selecting");
    EXPECT_FALSE(Re("first_time_player_phase").Bool());
  }
}

TEST_F(EncounterStepTest, AttackerChoiceCountsAndTheFirstChoiceOpensTheEncounter) {
  Row({{"energy"}, {"gas"}, {"money"}});
  SetRe("mode", CValue("select_attackers_animation"));
  int chosenAt = 0, frames = 0;
  // The limit of 100 frames ends the loop if the animation never leaves its mode; the check for 32
  // frames then fails.
  while (ReText("mode") == "select_attackers_animation" && frames < 100) {
    Step();
    ++frames;
    if (chosenAt == 0 && Count("scr_road_event_select_attackers") > 0) chosenAt = frames;
  }
  // The animation index grows by sae_is = 0.25 a frame and the attackers are picked when it
  // reaches sae_ii_trigger = 4, so at frame 4 / 0.25 = 16.
  EXPECT_EQ(chosenAt, 16);
  // The animation ends when the index reaches sae_iis = 8, at frame 8 / 0.25 = 32.
  EXPECT_EQ(frames, 32);
  EXPECT_EQ(ReText("phase"), "event_start");
  EXPECT_FALSE(Re("first_time_attackers").Bool());
  EXPECT_TRUE(Get("obj_skill_ui", rq_active).Bool());
  EXPECT_EQ(TextOfArg(Get("obj_skill_ui", re_mode).v), "waiting");
  EXPECT_TRUE(Get("obj_skill_ui", rq_intro_tween_in).Bool());
  // The bar is placed at rq_skill_bar_x_selecting, which Reset sets to 12.
  EXPECT_EQ(Get("obj_skill_ui", rq_skill_bar_x).Real(), 12);
  EXPECT_EQ(Get("obj_skill_ui", re_current_event).Obj(), Object("obj_road_event"));
  // Later choices start the player phase at once.
  SetRe("phase", CValue("none"));
  SetRe("mode", CValue("select_attackers_animation"));
  // There is no Reset before this second choice, so it runs on the state the first one left, and
  // the phase differs because first_time_attackers is now false.
  Step(32);
  EXPECT_EQ(ReText("phase"), "player_phase");

  struct Case {
    double level;
    const char* ailment;
    std::set<std::string> counts;
  };
  // The numbers are the arguments the choice script may receive: one or two at level 1, three or
  // four at level 4. When drunk, the count is drunk_attacks, set to 10 in Reset, with no spread.
  for (const Case& c : {Case{1, "", {"1", "2"}}, Case{4, "", {"3", "4"}}, Case{1, "drunk", {"10"}}}) {
    std::set<std::string> seen;
    // Seeds 0 to 23 are fixed, so the outcome is the same on each run of the test. Comparing whole
    // sets demands that both allowed counts turn up and that no other does.
    for (int run = 0; run < 24; ++run) {
      Reset();
      // Skipped for an empty name, as the key would otherwise become "scr_ailment_got()".
      if (*c.ailment) Answer(std::string("scr_ailment_got(") + c.ailment + ")", CValue(true));
      SetRe("enemy_level", CValue(c.level));
      SetRe("first_time_attackers", CValue(false));
      SetRe("mode", CValue("select_attackers_animation"));
      InFrame([&](CScriptFrame& f) { f.Call(road_event_fixture::fixture_random_set_seed, {CValue(run)}); });
      // Sixteen frames reach exactly the frame in which the attackers are chosen, as worked out
      // above.
      Step(16);
      const std::string call = CallsOf("scr_road_event_select_attackers(");
      // Cuts out the text between the brackets, so "scr_road_event_select_attackers(10)" gives
      // "10".
      seen.insert(call.substr(call.find('(') + 1, call.find(')') - call.find('(') - 1));
    }
    EXPECT_EQ(seen, c.counts) << c.level << c.ailment;
  }
}

TEST_F(EncounterStepTest, StatusStripSlidesAndATutorialHoldsOnlyTheSlideOut) {
  Row({{"energy"}});
  Answer("scr_waiting_for_tutorial", CValue(true));
  SetRe("mode", CValue("threat_status_tween_out"));
  // Longer than the slide's 30 frames, so the timer still at 0 shows that it is held and not
  // merely slow.
  Step(40);
  EXPECT_EQ(Re("threat_status_tween_t").Real(), 0);
  EXPECT_EQ(ReText("mode"), "threat_status_tween_out");
  SetRe("mode", CValue("threat_status_tween_in"));
  // The tutorial is still being answered as active here, and the slide-in finishes all the same in
  // its 30 frames.
  Step(30);
  EXPECT_EQ(ReText("mode"), "select_attackers_animation");
  EXPECT_NEAR(Re("threat_status_extra_y").Real(), 0, 1e-9);
  EXPECT_EQ(Count("scr_sfx_play"), 1);  // the warning
  // Without the tutorial the slide-out deals the attack card; with no card to
  // deal (an empty deck here) the strip comes back in that same frame.
  Answer("scr_waiting_for_tutorial", CValue(false));
  SetRe("mode", CValue("threat_status_tween_out"));
  // One frame short of the slide's 30, so the mode must not have changed yet; the single Step
  // after it completes the slide.
  Step(29);
  EXPECT_EQ(ReText("mode"), "threat_status_tween_out");
  Step();
  EXPECT_EQ(ReText("mode"), "threat_status_tween_in");
  // The log was not cleared since the first slide, so this total includes the warning counted
  // above.
  EXPECT_EQ(Count("scr_sfx_play"), 2);  // and the slide-in sound
  // The strip is back at threat_status_extra_y_out = 12, where the slide-in begins.
  EXPECT_NEAR(Re("threat_status_extra_y").Real(), 12, 1e-9);
}

TEST_F(EncounterStepTest, InfoButtonHoverEdgesWindowAndPause) {
  struct Case {
    double mx, my;
    bool hovered;
  };
  // Left and top edges inside, right and bottom outside.
  for (const Case& c : {Case{314, 212, true}, Case{329, 227, true}, Case{330, 212, false}, Case{314, 228, false},
                        Case{313, 220, false}}) {
    Reset();
    // The click is answered in all five cases, so for the points outside the button it also shows
    // that a click there opens nothing.
    Answer("scr_input_lclick_pressed", CValue(true));
    // Has to follow Reset, which moves the mouse to 0,0.
    InFrame([&](CScriptFrame&) {
      Global(re_MX) = CValue(c.mx);
      Global(re_MY) = CValue(c.my);
    });
    Step();
    EXPECT_EQ(Re("info_button_hovered").Bool(), c.hovered) << c.mx << "," << c.my;
    // Frame 1 of the button's sprite is the hovered look and frame 0 the idle one; frame 2 is
    // checked below.
    EXPECT_EQ(Re("info_button_ii").Real(), c.hovered ? 1 : 0);
    EXPECT_EQ(Count("create(obj_threat_status_window"), c.hovered ? 1 : 0);
  }
  // With the window open: frame 2 and no click taken.
  skill_fixture::Existing().push_back("obj_threat_status_window");
  // The mouse is still at 313,220 from the last case, just left of the button, so frame 2 comes
  // from the open window and not from hovering.
  skill_fixture::Calls().clear();
  Step();
  EXPECT_EQ(Re("info_button_ii").Real(), 2);
  EXPECT_EQ(Count("create("), 0);
  // Paused after the window closed: deaf five frames, the sixth takes input.
  InFrame([](CScriptFrame&) {
    Global(re_MX) = CValue(314);
    Global(re_MY) = CValue(212);
  });
  Gone("obj_threat_status_window");
  // Set by hand here; in play it is the window's Destroy event that sets it, which the last test
  // of this file checks.
  SetRe("info_button_paused", CValue(true));
  for (int frame = 1; frame <= 6; ++frame) {
    // Cleared on each pass, so the count belongs to that one frame. info_button_paused_time is 6,
    // and the pause runs out in time for the sixth frame to take the click.
    skill_fixture::Calls().clear();
    Step();
    EXPECT_EQ(Count("create(obj_threat_status_window"), frame == 6 ? 1 : 0) << frame;
  }
  EXPECT_FALSE(Re("info_button_paused").Bool());
}

TEST_F(EncounterStepTest, GamepadSlotCursorStaysWithinThePatternsReach) {
  Row({{"energy"}, {"energy"}, {"energy"}, {"energy"}, {"energy"}});
  Aim({"energy", "energy", "energy"}, -1, 0);
  Answer("input_player_using_gamepad", CValue(true));
  Answer("input_check_pressed(left)", CValue(true));
  // Eight presses from slot 0 would reach -8 without a limit. The cursor stops at -1, where the
  // last of the three slots still lies on threat 0.
  Step(8);
  EXPECT_EQ(Re("gp_threat_snap").Real(), -1);
  Answer("input_check_pressed(left)", CValue(false));
  Answer("input_check_pressed(right)", CValue(true));
  // Getting from -1 to 5 takes six presses, so the other six push against the limit. At 5, one
  // place past the last threat, the pattern's first slot still lies on threat 4.
  Step(12);
  EXPECT_EQ(Re("gp_threat_snap").Real(), 5);
  // Right is still answered too. It cannot move the cursor beyond 5, so a left press that took
  // effect would show as 4.
  Answer("input_check_pressed(left)", CValue(true));
  Step();
  EXPECT_EQ(Re("gp_threat_snap").Real(), 5);  // both in one frame
  // At slot 2 the middle slot lies on threat 2.
  SetRe("gp_threat_snap", CValue(2));
  Answer("input_check_pressed(left)", CValue(false));
  Answer("input_check_pressed(right)", CValue(false));
  InFrame([](CScriptFrame&) {
    // Slots are 15 apart, the threat's width of 13 plus a gap of 2, and start half a sprite left
    // of their centres: -21.5, -6.5 and 8.5.
    for (int k = 0; k < 3; ++k) Var(Object("obj_skill_ui"), rq_tp_x)[k] = CValue(15 * (k - 1) - 6.5);
    Var(Object("obj_skill_ui"), rq_target_sprite_w) = CValue(13);
  });
  Step();
  EXPECT_EQ(Re("threat_snapped").Real(), 2);
  EXPECT_EQ(Re("snap_point_number").Real(), 1);
}

// ---- the play ------------------------------------------------------------------------

TEST_F(EncounterStepTest, PlaysOverTheRowHitMarkAndSwap) {
  using road_event_fixture::Threat;
  // dead, statuses and targets hold one entry per threat from left to right. perfect is not read
  // from a flag but seen through what follows the play: an extra turn or the end of the turn.
  struct Case {
    const char* what;
    std::vector<Threat> row;
    std::vector<const char*> pattern;
    double snapped, point;
    const char* skill;  // a skill's dev name, or "item:<dev name>"
    const char* dead;
    const char* statuses;
    const char* targets;
    bool perfect;
  };
  // Shared by the two "resourceful" cases. The neighbouring targets differ, so a swap of any two
  // neighbours shows in the result.
  const std::vector<Threat> five = {{"energy"}, {"gas"}, {"money"}, {"durability"}, {"energy"}};
  // In the bomb chain, the hit on threat 2 blows up 1 and 3, which are bombs themselves and take 0
  // and 4, giving "11111". With "resourceful" over threats 1 to 3, the targets of 1 and 2 trade
  // places, and so do those of 3 and 4, although 4 is outside the pattern. Over threat 4 alone
  // there is no right neighbour, and the row stays as it was.
  const Case cases[] = {
      {"three slots, one left of the row",
       {{"energy"}, {"energy"}, {"energy"}},
       {"energy", "energy", "energy"},
       0,
       1,
       "plain_jab",
       "110",
       "none,none,none",
       "energy,energy,energy",
       false},
      {"a none slot counts without hitting",
       {{"energy"}, {"gas"}, {"energy"}},
       {"energy", "none", "energy"},
       1,
       1,
       "plain_jab",
       "101",
       "none,none,none",
       "energy,gas,energy",
       true},
      {"time_out re-marks",
       {{"energy", "crit"}, {"gas", "shield"}},
       {"energy", "energy"},
       0,
       0,
       "time_out",
       "00",
       "none,none",
       "energy,gas",
       false},
      {"bandage re-marks",
       {{"energy", "crit"}, {"gas"}},
       {"all", "all"},
       0,
       0,
       "item:bandage",
       "00",
       "none,none",
       "energy,gas",
       false},
      {"songwriter_setup arms",
       {{"energy"}, {"gas"}},
       {"energy", "gas"},
       0,
       0,
       "songwriter_setup",
       "00",
       "bomb,bomb",
       "energy,gas",
       false},
      {"harmonica arms",
       {{"energy"}, {"gas"}},
       {"energy", "gas"},
       0,
       0,
       "item:harmonica",
       "00",
       "bomb,bomb",
       "energy,gas",
       false},
      {"a bomb chain clears the row",
       {{"energy"}, {"gas", "bomb"}, {"money", "bomb"}, {"durability", "bomb"}, {"energy"}},
       {"money"},
       2,
       0,
       "plain_jab",
       "11111",
       "none,bomb,bomb,bomb,none",
       "energy,gas,money,durability,energy",
       true},
      {"an end bomb blows one neighbour",
       {{"energy", "bomb"}, {"gas"}, {"money"}},
       {"energy"},
       0,
       0,
       "plain_jab",
       "110",
       "bomb,none,none",
       "energy,gas,money",
       true},
      {"resourceful over 1-3 of five",
       five,
       {"all", "all", "all"},
       2,
       1,
       "resourceful",
       "00000",
       "none,none,none,none,none",
       "energy,money,gas,energy,durability",
       true},
      {"resourceful over the last",
       five,
       {"all"},
       4,
       0,
       "resourceful",
       "00000",
       "none,none,none,none,none",
       "energy,gas,money,durability,energy",
       true},
  };
  for (const Case& c : cases) {
    Reset();
    // Replaces the single threat that Reset puts in the row.
    Row(c.row);
    const std::string skill = c.skill;
    // True when the text starts with "item:". The case then plays from inventory slot 0, and the
    // name behind those five characters becomes the item's dev name.
    if (skill.rfind("item:", 0) == 0) {
      Set("obj_skill_ui", rq_targeting_from, CValue("item"));
      Set("obj_skill_ui", rq_targeting_item_slot, CValue(0));
      InFrame([](CScriptFrame&) {
        // The id 9 is arbitrary but must match the one in the Answer key below. Three charges mean
        // that one use does not empty the slot.
        Var(Object("obj_inventory"), rq_gb_item)[0] = CValue(9);
        Var(Object("obj_inventory"), rq_gb_item_charges)[0] = CValue(3);
      });
      // scr_item_get_dev_name and scr_item_get_devname are two separate scripts with separate log
      // names. This case answers the first and the coupon test the second, so the keys cannot be
      // exchanged.
      Answer("scr_item_get_dev_name(9)", CValue(skill.substr(5).c_str()));
    } else {
      InFrame([&](CScriptFrame&) { Var(Object("obj_skill_list"), rq_skill)[0] = CValue(c.skill); });
    }
    Aim(c.pattern, c.snapped, c.point);
    Answer("scr_input_lclick_pressed", CValue(true));
    Play();
    // Read before the removal script has run, so dead threats are still in the row and the strings
    // keep their full length.
    EXPECT_EQ(Dead(), c.dead) << c.what;
    EXPECT_EQ(Statuses(), c.statuses) << c.what;
    EXPECT_EQ(Targets(), c.targets) << c.what;
    EXPECT_EQ(ReText("skill_wait_mode"), c.perfect ? "extra_turn" : "end_turn") << c.what;
    EXPECT_EQ(ReText("mode"), "waiting_for_skill") << c.what;
  }
}

TEST_F(EncounterStepTest, ShieldsPierceAndMatches) {
  using road_event_fixture::Threat;
  // Without pierce: dead, then kept by the removal as "done".
  Row({{"energy", "shield"}, {"gas"}});
  Aim({"energy"}, 0, 0);
  Answer("scr_input_lclick_pressed", CValue(true));
  Play();
  EXPECT_EQ(Dead(), "10");
  // Play only marks threats; taking them out is a separate script, called here by hand. It spares
  // the shielded threat and uses up the shield, so the row stays at two.
  OnEvent(qxl_Script_scr_road_event_remove_dead_threat);
  EXPECT_EQ(Statuses(), "done,none");
  EXPECT_EQ(Threats(), 2);
  // With pierce ("precision" on a one-letter skill): "none", counter 30 up, gone.
  Reset();
  Row({{"energy", "shield"}, {"gas"}});
  Answer("scr_got_trait(precision)", CValue(true));
  // The trait alone is not what this case sets up: the skill is also flagged as single-target, and
  // the pierce is checked with both in place.
  InFrame([](CScriptFrame&) { Var(Object("obj_skill_list"), rq_skill_single_target)[0] = CValue(true); });
  Aim({"energy"}, 0, 0);
  Answer("scr_input_lclick_pressed", CValue(true));
  Play();
  // The shield is already gone before the removal script runs, which is why that script then takes
  // the threat out like a plain one.
  EXPECT_EQ(Statuses(), "none,none");
  EXPECT_EQ(RoadEventTest::At("obj_stats_controller", re_counter, 30).Real(), 1);
  EXPECT_EQ(Count("scr_create_passive_effect_flash_trait"), 1);
  OnEvent(qxl_Script_scr_road_event_remove_dead_threat);
  EXPECT_EQ(Threats(), 1);
  // "matches": each hit lives on with even chance, and still counts.
  std::set<std::string> outcomes;
  // The seeds are fixed, so the twelve outcomes are the same on each run.
  for (int run = 0; run < 12; ++run) {
    Reset();
    Row({{"energy"}, {"energy"}, {"energy"}, {"energy"}});
    Set("obj_skill_ui", rq_targeting_from, CValue("item"));
    Set("obj_skill_ui", rq_targeting_item_slot, CValue(0));
    InFrame([&](CScriptFrame& f) {
      Var(Object("obj_inventory"), rq_gb_item)[0] = CValue(4);
      Var(Object("obj_inventory"), rq_gb_item_charges)[0] = CValue(3);
      f.Call(road_event_fixture::fixture_random_set_seed, {CValue(run)});
    });
    // Item 4 lies in slot 0, so answering 4 for "matches" makes the item in use the matches.
    Answer("scr_item_get_id(matches)", CValue(4));
    Aim({"energy", "energy", "energy", "energy"}, 0, 0);
    Answer("scr_input_lclick_pressed", CValue(true));
    Play();
    outcomes.insert(Dead());
    // Stays 4 for all seeds, including those where Dead shows survivors.
    EXPECT_EQ(Get("obj_skill_ui", rq_last_skill_threat_destroyed).Real(), 4);
  }
  // One shared roll for the whole pattern could give just "0000" and "1111". More than two
  // outcomes prove that each threat is rolled for separately.
  EXPECT_GT(outcomes.size(), 2u);
}

TEST_F(EncounterStepTest, ExtraTurnsAndPerfectBonuses) {
  // extra stands for a turn that is already an extra one, and doneHappy for a happy bonus already
  // spent in it. waitMode and doneAfter are what the play should leave behind.
  struct Case {
    const char* what;
    bool perfect, swift, extra, happy, sad, doneHappy;
    const char* waitMode;
    bool doneAfter;
  };
  // A perfect or swift play earns an extra turn, but not from within one. Being happy allows one
  // more, which sets done_happy_turn, and a second is refused. In the sad case happy is true as
  // well and the play is perfect, and the turn still ends.
  const Case cases[] = {
      {"plain play", false, false, false, false, false, false, "end_turn", false},
      {"perfect", true, false, false, false, false, false, "extra_turn", false},
      {"swift", false, true, false, false, false, false, "extra_turn", false},
      {"perfect in an extra turn", true, false, true, false, false, false, "end_turn", false},
      {"happy's one more", true, false, true, true, false, false, "extra_turn", true},
      {"happy used up", true, false, true, true, false, true, "end_turn", false},
      {"sad", true, false, false, true, true, false, "end_turn", false},
  };
  for (const Case& c : cases) {
    Reset();
    Row({{"energy"}, {"gas"}});
    Answer("scr_ailment_got(happy)", CValue(c.happy));
    Answer("scr_ailment_got(sad)", CValue(c.sad));
    SetRe("turn_flash", CValue(c.extra));
    SetRe("done_happy_turn", CValue(c.doneHappy));
    InFrame([&](CScriptFrame&) { Var(Object("obj_skill_list"), rq_skill_swift)[0] = CValue(c.swift); });
    // The row is energy and gas. One energy slot hits all it covers and is perfect; with two, the
    // second lies on the gas and misses, so the play is not.
    Aim(c.perfect ? std::vector<const char*>{"energy"} : std::vector<const char*>{"energy", "energy"}, 0, 0);
    Answer("scr_input_lclick_pressed", CValue(true));
    Play();
    EXPECT_EQ(ReText("skill_wait_mode"), c.waitMode) << c.what;
    EXPECT_EQ(Re("done_happy_turn").Bool(), c.doneAfter) << c.what;
    EXPECT_EQ(Count("scr_trigger_perfect_attack"), c.perfect ? 1 : 0) << c.what;
    // The flag is down again by the end of the play, so it cannot leak into the next one.
    EXPECT_FALSE(Re("perfect_attack").Bool());
  }
  struct Bonus {
    const char* skill;
    const char* calls;
  };
  // One energy slot on a row of one energy threat makes each of these plays perfect, which is when
  // the bonuses are paid.
  for (const Bonus& b :
       {Bonus{"spend_to_gain", "scr_stat_change(money,10,undefined,undefined); scr_skills_restore_uses(1)"},
        Bonus{"eco_driving", "scr_stat_change(gas,1,undefined,undefined)"},
        Bonus{"bride_happy", "scr_ailment_add(happy)"}, Bonus{"road_trip_2", "scr_ailment_add(social)"}}) {
    Reset();
    Row({{"energy"}});
    InFrame([&](CScriptFrame&) { Var(Object("obj_skill_list"), rq_skill)[0] = CValue(b.skill); });
    Aim({"energy"}, 0, 0);
    Answer("scr_input_lclick_pressed", CValue(true));
    Play();
    std::string got = CallsOf("scr_stat_change");
    const std::string more = CallsOf("scr_skills_restore_uses") + CallsOf("scr_ailment_add");
    // Joins the two groups in a fixed order for the comparison, stat changes first. The order in
    // which the play itself made the calls is therefore not checked.
    if (!more.empty()) got += (got.empty() ? "" : "; ") + more;
    EXPECT_EQ(got, b.calls) << b.skill;
    EXPECT_TRUE(Re("draw_perfect").Bool());
  }
}

TEST_F(EncounterStepTest, ItemUseChargesCountersAndTheCoupon) {
  // An item with 5 charges loses 1, 2 or 3 depending on the trait, leaving 4, 3 or 2, and counter
  // 3 rises by the same amount.
  struct Smoke {
    const char* trait;
    double charges, counter;
  };
  for (const Smoke& s : {Smoke{"", 4, 1}, Smoke{"smoker", 3, 2}, Smoke{"heavy_smoker", 2, 3}}) {
    Reset();
    Row({{"energy"}});
    Set("obj_skill_ui", rq_targeting_from, CValue("item"));
    Set("obj_skill_ui", rq_targeting_item_slot, CValue(0));
    InFrame([](CScriptFrame&) {
      Var(Object("obj_inventory"), rq_gb_item)[0] = CValue(6);
      Var(Object("obj_inventory"), rq_gb_item_charges)[0] = CValue(5);
    });
    Answer("scr_item_got_tag", CValue(false));
    Answer("scr_item_got_tag(6)", CValue(true));  // cigarettes and mechanic both: counter 56 rises too
    if (*s.trait) Answer(std::string("scr_got_trait(") + s.trait + ")", CValue(true));
    Aim({"energy"}, 0, 0);
    Answer("scr_input_lclick_pressed", CValue(true));
    Play();
    EXPECT_EQ(RoadEventTest::At("obj_inventory", rq_gb_item_charges, 0).Real(), s.charges) << s.trait;
    EXPECT_EQ(RoadEventTest::At("obj_stats_controller", re_counter, 3).Real(), s.counter) << s.trait;
    EXPECT_EQ(RoadEventTest::At("obj_stats_controller", re_counter, 56).Real(), 1);
    // One sprite change per use, however many charges the trait burns.
    EXPECT_EQ(Count("scr_driver_change_sprite"), 1);
    EXPECT_EQ(Count("scr_inventory_items_take_space"), 1);
  }
  // A one-charge item leaves its slot.
  Reset();
  Row({{"energy"}});
  Set("obj_skill_ui", rq_targeting_from, CValue("item"));
  Set("obj_skill_ui", rq_targeting_item_slot, CValue(0));
  InFrame([](CScriptFrame&) {
    Var(Object("obj_inventory"), rq_gb_item)[0] = CValue(6);
    Var(Object("obj_inventory"), rq_gb_item_charges)[0] = CValue(1);
  });
  Aim({"energy"}, 0, 0);
  Answer("scr_input_lclick_pressed", CValue(true));
  Play();
  // An empty slot is marked by the item id -1 together with a cleared rq_gb_item_in_gb flag, so
  // both are checked.
  EXPECT_EQ(RoadEventTest::At("obj_inventory", rq_gb_item, 0).Real(), -1);
  EXPECT_FALSE(RoadEventTest::At("obj_inventory", rq_gb_item_in_gb, 0).Bool());

  // Swapped this late on purpose of the coupon cases: the item uses above do not need a fixed
  // roll.
  Swap("irandom", &FakeIrandom);
  struct Coupon {
    bool cat, idol;
    double range;
  };
  // The full range is 1000000. The upgrade halves it to 500000, and the perk halves it once more
  // to 250000, but without the upgrade the perk changes nothing. A smaller range makes any single
  // number more likely.
  for (const Coupon& c : {Coupon{false, false, 1000000}, Coupon{true, false, 500000}, Coupon{true, true, 250000},
                          Coupon{false, true, 1000000}}) {
    Reset();
    Row({{"energy"}});
    Set("obj_skill_ui", rq_targeting_from, CValue("item"));
    Set("obj_skill_ui", rq_targeting_item_slot, CValue(0));
    InFrame([](CScriptFrame&) {
      Var(Object("obj_inventory"), rq_gb_item)[0] = CValue(8);
      Var(Object("obj_inventory"), rq_gb_item_charges)[0] = CValue(2);
    });
    Answer("scr_item_get_devname(8)", CValue("coupon"));
    // The key has no arguments, so the answer holds for whichever upgrade the play asks about; the
    // perk below is keyed by its name.
    Answer("scr_upgrade_got", CValue(c.cat));
    Answer("scr_hh_got_perk(idol_power)", CValue(c.idol));
    Aim({"energy"}, 0, 0);
    Answer("scr_input_lclick_pressed", CValue(true));
    // Drops any bounds noted before the play, so the list holds the play's own rolls.
    Randoms().clear();
    Play();
    // back() on an empty vector is undefined, so the test must stop here if no roll was made.
    ASSERT_FALSE(Randoms().empty());
    // Looks at the last roll, so other rolls earlier in the same play do not disturb the check.
    EXPECT_EQ(Randoms().back(), c.range) << c.cat << c.idol;
  }
}

TEST_F(EncounterStepTest, RefusedConfirmationsChangeNothingAndTheHoldAfterAPlay) {
  // Nothing snapped; then a "relax_wait" tutorial step refusing a play that is not perfect.
  for (int refusal = 0; refusal < 2; ++refusal) {
    Reset();
    Row({{"energy"}, {"gas"}});
    // Two energy slots over energy and gas miss the second threat, so the play is not perfect,
    // which the tutorial refusal of the second pass depends on.
    Aim({"energy", "energy"}, refusal == 0 ? -1 : 0, 0);
    if (refusal == 1) Answer("scr_tutorial_current_action", CValue(true));
    Answer("scr_input_lclick_pressed", CValue(true));
    Play();
    EXPECT_EQ(Dead(), "00") << refusal;
    EXPECT_EQ(ReText("mode"), "passive") << refusal;
    EXPECT_EQ(Count("scr_tutorial_action_done"), 0) << refusal;
  }
  // A gamepad confirms with "accept" only.
  Reset();
  Row({{"energy"}});
  Aim({"energy"}, 0, 0);
  Answer("scr_input_lclick_pressed", CValue(true));
  // The mouse click is still answered as pressed, so the untouched row shows that the gamepad path
  // ignores it.
  Play(true);
  EXPECT_EQ(Dead(), "0");
  Answer("input_check_pressed(accept)", CValue(true));
  Play(true);
  EXPECT_EQ(Dead(), "1");
  // The hold: 40 frames counting the play's own, frozen under a tutorial.
  Set("obj_skill_ui", re_mode, CValue("waiting"));
  Answer("scr_waiting_for_tutorial", CValue(true));
  // More than the 40 frames of the hold, so a timer that kept running under the tutorial would
  // have ended it.
  Step(60);
  EXPECT_EQ(ReText("mode"), "waiting_for_skill");
  Answer("scr_waiting_for_tutorial", CValue(false));
  // The play's own frame counts as the first, so these 38 bring the hold to 39, and the single
  // Step below completes the 40.
  Step(38);
  EXPECT_EQ(ReText("mode"), "waiting_for_skill");
  EXPECT_EQ(Count("scr_skill_end_turn"), 0);
  Step();
  // The play was perfect: the extra turn begins.
  EXPECT_EQ(ReText("mode"), "waiting");
  EXPECT_EQ(ReText("wait_mode"), "passive");
  EXPECT_TRUE(Re("turn_flash").Bool());
  EXPECT_EQ(ReText("phase_text"), "EXTRA TURN");
  EXPECT_FALSE(Re("draw_perfect").Bool());
}

// ---- scenes and the window -------------------------------------------------------------

TEST_F(EncounterStepTest, ScenesWearSpawnUnderCapsAndTheDeerWaits) {
  // The muddy road wears every frame, also in the opening.
  InFrame([](CScriptFrame&) { Var(Object("obj_road_event_list"), re_enemy)[0] = CValue("muddy_road"); });
  // The opening waits event_start_wait_time = 60 frames, so all ten steps below fall within it.
  SetRe("mode", CValue("event_start_wait"));
  Step(10);
  EXPECT_EQ(Count("scr_car_wear_inc(5,0.02)"), 10);
  // Any other name stops the wear.
  InFrame([](CScriptFrame&) { Var(Object("obj_road_event_list"), re_enemy)[0] = CValue("quiet_road"); });

  // Spawns: due at the cap they are skipped and their timers restart.
  struct Spawn {
    // alive is the population before the spawn and tick the number of frames to the first one due.
    // With a cap of 200 insects, 199 alive still allows one more and 200 allows none; for
    // fireflies the cap is 100.
    const char* flag;
    const char* object;
    double alive, tick;
    int made;
  };
  for (const Spawn& s :
       {Spawn{"spawn_insects", "obj_insect", 199, 2, 1}, Spawn{"spawn_insects", "obj_insect", 200, 2, 0},
        Spawn{"spawn_fireflies", "obj_fire_flies", 99, 16, 1},
        Spawn{"spawn_fireflies", "obj_fire_flies", 100, 16, 0}}) {
    Reset();
    Population()[s.object] = s.alive;
    SetRe(s.flag, CValue(true));
    // insect_tick is 2 and firefly_tick 16, so the last of these frames is the one in which a
    // spawn is due.
    Step(int(s.tick));
    EXPECT_EQ(Count(std::string("create(") + s.object), s.made) << s.object << " " << s.alive;
    // The timer is back at 0 whether or not something was made. The two timers are not named after
    // their flags, hence the choice by text.
    EXPECT_EQ(Re(std::string(s.flag) == "spawn_insects" ? "insect_t" : "firefly_t").Real(), 0);
  }
  // Road sprites at css_max: skipped, but the tick is drawn again each time.
  Reset();
  SetRe("continuous_sprite_spawn", CValue(true));
  SetRe("css_current", CValue(100));
  SetRe("css_max", CValue(100));
  // A tick of 1 makes the spawn due in the very first Step.
  SetRe("css_tick", CValue(1));
  SetRe("css_tick_base", CValue(8));
  SetRe("css_tick_rand", CValue(20));
  SetRe("css_t", CValue(0));
  Step();
  EXPECT_EQ(Count("scr_create_road_temp_object"), 0);
  const double tick = Re("css_tick").Real();
  // The new tick is the base of 8 plus a roll of up to 20, so it lies from 8 to 28. The old value
  // of 1 is outside that range, which proves a fresh draw.
  EXPECT_TRUE(tick >= 8 && tick <= 28) << tick;

  // The deer moves off only once the road is down to speed 2.
  Reset();
  CValue deer = CValue::NewStruct();
  InFrame([&](CScriptFrame&) {
    Var(deer.Obj(), re_is) = CValue(0);
    Var(deer.Obj(), rq_normal_is) = CValue(0.3);
  });
  // Registered and listed as existing, so that the Step's checks on the special object find the
  // struct.
  skill_fixture::Objects()["deer"] = deer.Obj();
  skill_fixture::Existing().push_back("deer");
  SetRe("special_object", deer);
  SetRe("special_object_type", CValue("deer"));
  SetRe("deer_started", CValue(false));
  SetRe("deer_start_rs", CValue(2));
  skill_fixture::Existing().push_back("obj_road_controller");
  // The same deer goes through all three speeds. At -2.5 it stays, and at -2 it starts, so the
  // speed is compared without its sign and the limit of 2 itself is included.
  for (const auto& [speed, started] : std::vector<std::pair<double, bool>>{{3, false}, {-2.5, false}, {-2, true}}) {
    Set("obj_road_controller", rq_road_part_speed, CValue(speed));
    Step();
    EXPECT_EQ(Re("deer_started").Bool(), started) << speed;
  }
  // The deer's animation speed was 0 and is now its normal 0.3, copied unchanged, so an exact
  // comparison works.
  EXPECT_EQ(Member(deer.Obj(), "is").Real(), 0.3);
  // One sound over all three steps: the start plays it and the waiting frames do not.
  EXPECT_EQ(Count("scr_sfx_play"), 1);
}

TEST_F(EncounterStepTest, LegendWindowClosesOutsideOnPadAndWithTheEncounter) {
  // The three fakes must be in place before Create runs, because that is where the window measures
  // its background.
  Swap("sprite_exists", &FakeSpriteExists);
  Swap("sprite_get_width", &FakeWindowWidth);
  Swap("sprite_get_height", &FakeWindowHeight);
  ZqrObjectBase* window = Object("obj_threat_status_window");
  InFrame([&](CScriptFrame&) { qxl_Object_obj_threat_status_window_Create_0(Script_Instance(window), nullptr); });
  EXPECT_EQ(Member(window, "bg_x").Real(), 130);
  // The usable height is the sprite's 127 less its lowest 31 pixels.
  EXPECT_EQ(Member(window, "bg_h").Real(), 96);
  const CValue descs = Member(window, "status_desc");
  EXPECT_EQ(TextOfArg(CValue(descs[4]).v), "When this is destroyed, also destroy adjacent threat.");
  struct Case {
    const char* what;
    double mx, my;
    bool click, pad, accept, encounter;
    bool closes;
  };
  // The window spans x 130 to 130 + 220 = 350. Its right and bottom edges still count as inside,
  // unlike those of the info button. A click at y 170 is over the sprite but below the 96 usable
  // pixels, so it closes the window.
  const Case cases[] = {
      {"click on the right edge", 350, 100, true, false, false, true, false},
      {"click on the bottom edge", 200, 156, true, false, false, true, false},
      {"click in the lowest 31 px", 200, 170, true, false, false, true, true},
      {"click left of it", 129, 100, true, false, false, true, true},
      {"accept from the mouse", 200, 100, false, false, true, true, false},
      {"accept from a gamepad", 200, 100, false, true, true, true, true},
      {"the encounter is gone", 200, 100, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    skill_fixture::Calls().clear();
    // The cases do not call Reset, so log, answers and existing objects are renewed by hand. The
    // window struct is shared by all of them, which works because the faked instance_destroy
    // leaves it alone.
    skill_fixture::Answers().clear();
    skill_fixture::Existing() = {"obj_stats_controller"};
    if (c.encounter) skill_fixture::Existing().push_back("obj_road_event");
    Answer("scr_input_lclick_pressed", CValue(c.click));
    Answer("input_player_using_gamepad", CValue(c.pad));
    Answer("input_check_pressed(accept)", CValue(c.accept));
    InFrame([&](CScriptFrame&) {
      Global(re_MX) = CValue(c.mx);
      Global(re_MY) = CValue(c.my);
      qxl_Object_obj_threat_status_window_Step_0(Script_Instance(window), nullptr);
    });
    EXPECT_EQ(Count("instance_destroy"), c.closes ? 1 : 0) << c.what;
  }
  // Closing pauses the info button of an encounter still there, and writes nothing otherwise.
  skill_fixture::Existing() = {"obj_road_event"};
  // Lowered first, so the true read below can come only from the Destroy event.
  SetRe("info_button_paused", CValue(false));
  InFrame([&](CScriptFrame&) { qxl_Object_obj_threat_status_window_Destroy_0(Script_Instance(window), nullptr); });
  EXPECT_TRUE(Re("info_button_paused").Bool());
}

}  // namespace encounter_step_test
