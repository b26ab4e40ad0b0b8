// The dashboard's behaviour: the bobble head's wobble, the locked gas pedal,
// the turn-ending tap, the gamepad verbs, the flight, the rev sound, the
// horn and the birds, and the brake.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/dashboard/DashboardScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "tests/game/stats/stats_test_names.h"
#include "tests/game/stats/stats_world.h"

namespace dashboard_test {

using stats_kit::Obj;

// Plays scripted input against the dashboard frame by frame and checks the result through the
// logged script calls, the audio log and values read in the after hook. The fixture answers the
// input functions from step_, press_, release_ and the verb maps, so the before hook must set
// step_ in each frame; OnGasPedal installs such a hook, and a test with its own hook sets step_
// itself. Tests that loop over cases replace w_ and call SetUp again, since the answers are stored
// in the world.
CValue Dash(const CScriptFrame& f) { return Obj(f, "obj_dashboard"); }
CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}
std::string Num(const CValue& v) { return StatsWorld_Number(v.Real()); }
void Mouse(double x, double y) {
  Global(var_MX) = CValue(x);
  Global(var_MY) = CValue(y);
}

// An encounter in the player's phase, waiting for a choice.
CValue RoadEvent(const CScriptFrame& f, bool escape) {
  const CValue e = Make(f, "obj_road_event");
  f.Of(e, var_mode) = CValue("passive");
  f.Of(e, var_phase) = CValue("player_phase");
  f.Of(e, var_flee_mode) = CValue(false);
  f.Of(e, var_step_on_it_escape) = CValue(escape);
  f.Of(e, var_armor) = CValue(0);
  f.Of(e, var_tween_out) = CValue(false);
  // The gamepad test sets this mode alone for its row without an encounter, which leaves the event
  // itself as the difference between the rows.
  f.Of(Obj(f, "obj_skill_ui"), var_mode) = CValue("selecting");
  return e;
}

// The dashboard in the game room, with the mouse's buttons and the verbs the test's.
class Dashboard : public ::testing::Test {
 protected:
  void SetUp() override {
    w_.gameRoom = true;
    // The answers read the members when they are called, so a test may move press_ during the run.
    // A press_ that stays put is true for one frame only.
    w_.answers["scr_input_lclick_pressed"] = [this](const CScriptFrame&) { return CValue(step_ == press_); };
    // Held from the press up to but not including the release: 3 and 4 give frame 3 alone. With
    // release_ left at -1 the button never counts as held.
    w_.answers["scr_input_lclick"] = [this](const CScriptFrame&) {
      return CValue(step_ >= press_ && step_ < release_);
    };
    w_.answers["scr_input_lclick_released"] = [this](const CScriptFrame&) { return CValue(step_ == release_); };
    w_.answers["input_player_using_gamepad"] = [this](const CScriptFrame&) { return CValue(gamepad_); };
    w_.answers["input_check_pressed"] = [this](const CScriptFrame& f) { return CValue(Verb(f, pressed_)); };
    w_.answers["input_check_released"] = [this](const CScriptFrame& f) { return CValue(Verb(f, released_)); };
    w_.answers["input_check"] = [this](const CScriptFrame& f) { return CValue(Verb(f, held_)); };
    w_.answers["scr_upgrade_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
    w_.answers["scr_upgrade_got"] = [this](const CScriptFrame& f) {
      return CValue(f.Arg(0).Text() != nullptr && upgrades_.count(f.Arg(0).Text()) != 0);
    };
  }
  // A frame without an entry, or an argument that is not text, gives false. The null test must
  // come before the lookup, as a string cannot be built from null.
  bool Verb(const CScriptFrame& f, const std::map<int, std::set<std::string>>& at) const {
    auto it = at.find(step_);
    return it != at.end() && f.Arg(0).Text() != nullptr && it->second.count(f.Arg(0).Text()) != 0;
  }
  // The gas pedal unlocked, the mouse on it.
  void OnGasPedal() {
    w_.scene2 = [](const CScriptFrame& f) { f.Of(Obj(f, "obj_stats_controller"), var_counter)[37] = CValue(true); };
    w_.before = [this](const CScriptFrame& f, int n) {
      step_ = n;
      Mouse(135, 220);
      // The before hook is taken here, so a test's own work for each frame goes through extra_; an
      // empty one is skipped because calling it would throw.
      if (extra_) extra_(f, n);
    };
  }
  size_t Calls(const char* name) const { return StatsWorld_Calls(w_, name).size(); }

  StatsWorld w_;
  int step_ = 0, press_ = -1, release_ = -1;
  bool gamepad_ = false;
  std::map<int, std::set<std::string>> pressed_, released_, held_;
  std::set<std::string> upgrades_;
  std::function<void(const CScriptFrame&, int)> extra_;
};

TEST_F(Dashboard, BobbleHeadWobblesAndComesToRest) {
  // An upper limit. At 1 % a step the wobble falls below 0.1 near frame 235 (0.99 to the power 230
  // is about 0.099), and the after hook shortens the run once the head is at rest.
  w_.frames = 400;
  w_.scene = [](const CScriptFrame& f) { f.Of(Obj(f, "obj_stats_controller"), var_upg_id)[6] = CValue(3); };
  w_.answers["scr_upgrade_get_item_sprite"] = [](const CScriptFrame& f) {
    return Game_ObjectIndex(f, "spr_dash_tap_effect");
  };
  press_ = 1000;
  std::vector<std::string> wobble;
  int rest = 0;
  bool restedAtSwingEnd = false;
  double before = 0;
  w_.before = [&](const CScriptFrame&, int n) {
    step_ = n;
    Mouse(80, 220);
    // Moving press_ along with the frame gives a new click in each of frames 3 to 6; 1000 lies
    // beyond the run.
    press_ = n >= 3 && n <= 6 ? n : 1000;
  };
  w_.after = [&](const CScriptFrame& f, int n) {
    const CValue d = Dash(f);
    const double m = CValue(f.Of(d, var_hula_girl_is_modified)).Real();
    if (n == 1 || n == 2 || n == 6 || n == 7) wobble.push_back(StatsWorld_Number(std::round(m * 1e6) / 1e6));
    if (rest == 0 && n > 7 && m == 0) {
      rest = n;
      w_.frames = n + 1;
      // Rest may come only at frame 0 of the swing, and only from a value that one more 1 % loss
      // brings to 0.1 or less: 0.101 * 0.99 is about 0.1.
      restedAtSwingEnd = CValue(f.Of(d, var_hula_girl_ii)).Real() == 0 && before <= 0.1 / 0.99;
    }
    // Must stay after the check, which needs the value of the previous frame.
    before = m;
  };
  ASSERT_EQ(StatsWorld_Run(w_), "");
  // 0.2 at creation (the first dashboard step decays it); clicks add 0.25 up to 1, then 1 % a step.
  EXPECT_EQ(wobble, (std::vector<std::string>{"0.198", "0.99", "0.9801"}));
  EXPECT_GT(rest, 0);
  EXPECT_TRUE(restedAtSwingEnd);
}

TEST_F(Dashboard, NoOrnamentKeepsTheLastValuesAndClicksDoNothing) {
  w_.frames = 4;
  w_.answers["scr_upgrade_get_item_sprite"] = [](const CScriptFrame& f) {
    return Game_ObjectIndex(f, "spr_dash_tap_effect");
  };
  std::string got;
  w_.before = [&](const CScriptFrame& f, int n) {
    step_ = n;
    if (n == 3) {
      f.Call(qxl_Script_scr_dashboard_bobble_head_change_sprite, {Game_ObjectIndex(f, "spr_dash_tap_effect")});
      // Here -1 means no ornament. The sprite becomes -1 while the count of 6 stays, and 0.2 is
      // still undecayed after this frame's step, unlike the 0.198 of the wobble test.
      f.Call(qxl_Script_scr_dashboard_bobble_head_change_sprite, {CValue(-1)});
    }
  };
  w_.after = [&](const CScriptFrame& f, int n) {
    if (n != 3) return;
    const CValue d = Dash(f);
    got = Num(f.Of(d, var_hula_girl_sprite)) + " " + Num(f.Of(d, var_hula_girl_iis)) + " " +
          Num(f.Of(d, var_hula_girl_is_modified));
  };
  ASSERT_EQ(StatsWorld_Run(w_), "");
  EXPECT_EQ(got, "-1 6 0.2");
}

TEST_F(Dashboard, LockedGasPedalButBrakeAndHornWork) {
  w_.frames = 6;
  press_ = 3;
  release_ = 5;
  pressed_[3] = {"honk"};
  std::string ii;
  w_.before = [&](const CScriptFrame&, int n) {
    step_ = n;
    // Frame 3 clicks at x 135 on the pedal, locked because OnGasPedal is not called. From frame 4
    // the mouse is at 110 on the brake, where moving press_ to 4 makes a second click.
    Mouse(n < 4 ? 135 : 110, 220);
    if (n == 4) press_ = 4;
  };
  w_.after = [&](const CScriptFrame& f, int n) {
    if (n == 3) ii = Num(f.Of(Dash(f), var_gp_ii));
  };
  ASSERT_EQ(StatsWorld_Run(w_), "");
  EXPECT_EQ(ii, "0");
  for (const std::string& c : StatsWorld_Calls(w_, "scr_tooltip_show")) {
    EXPECT_EQ(c.find("Pedal to the metal"), std::string::npos) << c;
  }
  EXPECT_EQ(Calls("scr_open_options"), 1u);
  // The horn once; the buttons under the pointer add their own press sound (306).
  size_t sounds = 0;
  for (const std::string& c : StatsWorld_Calls(w_, "scr_sfx_play")) sounds += c.find("(306") == std::string::npos;
  EXPECT_EQ(sounds, 1u);
}

TEST_F(Dashboard, ATapEndsTheTurnALongPushDoesNot) {
  // hold is the number of frames from press to release: 1 releases at frame 4, 12 at frame 15.
  // Only the short push ends the turn, and improved brakes add the shatter to it.
  struct Case {
    const char* name;
    int hold;
    bool brakes;
    size_t ends, shatters;
  } const cases[] = {
      {"tap", 1, false, 1, 0}, {"tap with improved brakes", 1, true, 1, 1}, {"long push", 12, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w_ = StatsWorld();
    SetUp();
    upgrades_ = c.brakes ? std::set<std::string>{"improved_brakes"} : std::set<std::string>{};
    OnGasPedal();
    w_.frames = 20;
    press_ = 3;
    release_ = 3 + c.hold;
    // Already fleeing: the full press counts nothing, so only the release decides.
    extra_ = [](const CScriptFrame& f, int n) {
      if (n == 2) f.Of(RoadEvent(f, false), var_flee_mode) = CValue(true);
    };
    ASSERT_EQ(StatsWorld_Run(w_), "");
    EXPECT_EQ(Calls("scr_skill_end_turn"), c.ends);
    EXPECT_EQ(StatsWorld_Calls(w_, "scr_threat_shatter_start"),
              c.shatters ? std::vector<std::string>{"scr_threat_shatter_start(all, 1, attacking)"}
                         : std::vector<std::string>{});
    EXPECT_EQ(Calls("scr_create_gui_effect"), c.ends);
  }
}

TEST_F(Dashboard, GamepadTriggersLtEndsTheTurnOnlyInARoadEvent) {
  struct Case {
    const char* name;
    const char* verb;
    bool roadEvent;
    size_t ends;
  } const cases[] = {
      {"rt released", "rt", true, 0}, {"lt in a road event", "lt", true, 1}, {"lt outside", "lt", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w_ = StatsWorld();
    SetUp();
    gamepad_ = true;
    OnGasPedal();
    w_.frames = 8;
    const std::string verb = c.verb;
    // The trigger goes down in frame 3, where it also counts as held, and comes up in frame 4, as
    // short as a tap.
    pressed_ = {{3, {verb}}};
    held_ = {{3, {verb}}};
    released_ = {{4, {verb}}};
    const bool event = c.roadEvent;
    extra_ = [event](const CScriptFrame& f, int n) {
      if (n == 2 && event) RoadEvent(f, false);
      if (n == 2 && !event) f.Of(Obj(f, "obj_skill_ui"), var_mode) = CValue("selecting");
    };
    w_.answers["scr_top_close_button_active"] = [](const CScriptFrame&) { return CValue(false); };
    ASSERT_EQ(StatsWorld_Run(w_), "");
    EXPECT_EQ(Calls("scr_skill_end_turn"), c.ends);
  }
}

// The press step already reaches 1.4, so step 22 stands at 1.4 + 19 * 0.4 = 9. The pedal is never
// let go, as release_ lies beyond the 40 frames, and the single logged calls show that staying
// down does not flee again.
TEST_F(Dashboard, HoldingTheFullPressFleesOnce) {
  OnGasPedal();
  w_.frames = 40;
  press_ = 3;
  release_ = 1000;
  std::string state;
  int fled = 0;
  extra_ = [](const CScriptFrame& f, int n) {
    if (n == 2) RoadEvent(f, true);
  };
  w_.after = [&](const CScriptFrame& f, int n) {
    const CValue e = Obj(f, "obj_road_event");
    if (fled == 0 && f.Of(e, var_flee_mode).Bool()) fled = n;
    if (n == 40) state = Num(f.Of(e, var_attack_start_time)) + " " + Num(f.Of(Dash(f), var_gp_hold_t));
  };
  ASSERT_EQ(StatsWorld_Run(w_), "");
  // 0 -> 1 at the press (step 3) and 0.4 a step: frame 9 of 10 at step 22, the second full-down step flees.
  EXPECT_EQ(fled, 23);
  EXPECT_EQ(state, "4 0");
  EXPECT_EQ(StatsWorld_Calls(w_, "scr_road_event_add_armor"), std::vector<std::string>{"scr_road_event_add_armor(3)"});
  EXPECT_EQ(StatsWorld_Calls(w_, "scr_road_event_select_attackers"),
            std::vector<std::string>{"scr_road_event_select_attackers(10)"});
  EXPECT_EQ(Calls("scr_skill_end_turn"), 1u);
}

TEST_F(Dashboard, RevSoundFollowsThePedalAndPauses) {
  OnGasPedal();
  w_.frames = 12;
  w_.fakeSounds = true;
  press_ = 3;
  release_ = 6;
  w_.scene = [](const CScriptFrame& f) {
    f.Of(Obj(f, "obj_car_list"), var_car_rev_sound)[0] = Game_ObjectIndex(f, "snd_horn");
    f.Of(Obj(f, "obj_sound_controller"), var_pc_emitter) = f.Call(fn_audio_emitter_create);
  };
  ASSERT_EQ(StatsWorld_Run(w_), "");
  std::vector<std::string> pitches, gains;
  size_t stops = 0, pauses = 0;
  for (const std::string& a : w_.audio) {
    if (a.rfind("audio_sound_pitch ", 0) == 0) pitches.push_back(a.substr(a.rfind(' ') + 1));
    // The prefix is 17 characters long; searching from there skips the sound's id and leaves the
    // gain and the time, as in "0.252 0".
    if (a.rfind("audio_sound_gain ", 0) == 0) gains.push_back(a.substr(a.find(' ', 17) + 1));
    if (a.rfind("audio_stop_sound", 0) == 0) ++stops;
    if (a.rfind("audio_pause_sound", 0) == 0) ++pauses;
  }
  // Pushed to 1.4, 1.8, 2.2 of 10 frames, then back down on the return animation to 0.
  ASSERT_GE(pitches.size(), 4u);
  // Works out to 0.9 + 0.14 * 0.6 = 0.984.
  EXPECT_EQ(pitches[0], StatsWorld_Number(0.9 + (1.4 / 10) * (1.6 - 1)));
  EXPECT_EQ(gains[0], StatsWorld_Number((1.4 / 10) * 1.8) + " 0");
  EXPECT_EQ(gains.back(), "0 0") << "silent at frame 0";
  // At rest the sound is paused, never stopped.
  EXPECT_EQ(stops, 0u);
  EXPECT_GE(pauses, 2u) << "paused at creation and again at rest";
}

TEST_F(Dashboard, ANewHonkCancelsTheFadeAndBirdsFlyOnRelease) {
  w_.frames = 6;
  pressed_[3] = {"honk"};
  released_[4] = {"honk"};
  std::vector<std::string> birds;
  std::string crow;
  size_t faders = 9;
  w_.before = [&](const CScriptFrame& f, int n) {
    step_ = n;
    if (n != 2) return;
    const CValue fader = Make(f, "obj_sound_fader");
    // The fader is tied to snd_horn; the honk in frame 3 must remove it, so that none is left in
    // frame 5.
    f.Of(fader, var_sound) = Game_ObjectIndex(f, "snd_horn");
    for (int i = 0; i < 2; ++i) {
      const CValue bird = Make(f, "obj_bird");
      // Only the first bird is scared by a honk; the second shows that a bird without the flag
      // stays seated.
      f.Of(bird, var_honk_scared) = CValue(i == 0);
      f.Of(bird, var_mode) = CValue("sit");
      f.Of(bird, var_type) = CValue("crow");
      // With one entry in fly_sprite the outcome is fixed: iis goes from 0 to 6, the same count
      // the ornament test gets from this sprite.
      f.Of(bird, var_fly_sprites) = CValue(1);
      f.Of(bird, var_iis) = CValue(0);
      f.Of(bird, var_fly_sprite)[0] = Game_ObjectIndex(f, "spr_dash_tap_effect");
    }
  };
  w_.after = [&](const CScriptFrame& f, int n) {
    if (n != 5) return;
    // The expected text is built from the sound's index as found at run time, in the engine's own
    // string form, so that it can equal the logged call.
    crow = "scr_sfx_play(" + std::string(f.Call(fn_string, {Game_ObjectIndex(f, "snd_bird_crow_fly_1")}).Text()) + ")";
    faders = size_t(f.Call(fn_instance_number, {Game_ObjectIndex(f, "obj_sound_fader")}).Int());
    for (int i = 0; i < 2; ++i) {
      const CValue bird = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_bird"), CValue(i)});
      birds.push_back(std::string(CValue(f.Of(bird, var_mode)).Text()) + " " + Num(f.Of(bird, var_iis)));
    }
  };
  ASSERT_EQ(StatsWorld_Run(w_), "");
  EXPECT_EQ(faders, 0u);
  EXPECT_EQ(birds, (std::vector<std::string>{"fly 6", "sit 0"}));
  const auto sounds = StatsWorld_Calls(w_, "scr_sfx_play");
  // Has to be an ASSERT, since sounds[1] below may be read only when there are two calls; the
  // crow's is the second.
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[1], crow);
}

}  // namespace dashboard_test
