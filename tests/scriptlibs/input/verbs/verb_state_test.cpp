// The verb state over frames: the values the sources give in, the events
// and their times out.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/scriptlibs/input/verbs/verbs_fixture.h"

namespace verb_state_test {

namespace {

using VerbStateTest = InputVerbsTest;

// Fixes what a state holds before the test runs a frame. The -1 in the time fields is later
// subtracted like a real frame number, so it decides which first presses count as doubles.
TEST_F(VerbStateTest, ANewStateStartsAtRestWithEveryTimeAtNever) {
  const CValue v = Verb("accept");
  EXPECT_EQ(InputMember(v, "__type").Kind(), VALUE_INT64);
  EXPECT_EQ(InputMember(v, "__player").Obj(), Player(0).Obj());
  for (const char* time :
       {"__press_time", "__held_time", "__release_time", "__double_press_time", "__double_held_time",
        "__double_release_time", "__long_press_time", "__long_held_time", "__long_release_time", "__quick_press_time"})
    EXPECT_EQ(InputMember(v, time).Real(), -1) << time;
  EXPECT_EQ(InputMember(v, "__max_threshold").Real(), 1);
  EXPECT_TRUE(InputMember(v, "__force_value").IsUndefined());
  EXPECT_EQ(InputText(InputMember(v, "__raw_history_array")), "[ 0,0,0,0 ]");
  EXPECT_EQ(Events("accept"), "");
  // The methods and the library state are the class's, not each state's.
  const std::vector<std::string> own = [&] {
    const CValue names = CallBuiltin("variable_struct_get_names", {v});
    std::vector<std::string> out;
    for (int32_t i = 0; i < names.Length(); ++i) out.push_back(InputText(names[i]));
    return out;
  }();
  for (const char* shared : {"__global", "__clear", "__tick"})
    EXPECT_EQ(std::count(own.begin(), own.end(), shared), 0) << shared;
  // The total catches a member that no line above names: adding a field to the state or dropping
  // one means changing this number too.
  EXPECT_EQ(own.size(), 45u);
}

TEST_F(VerbStateTest, AHoldPressesOnceAndReleasesOnceAndForgetsItsLargestValueOnRelease) {
  SetTime(40);
  const struct {
    double value;
    const char* events;
    double max;
  } frames[] = {
      {0, "", 0},                // 41
      {0.5, "press held", 0.5},  // 42
      {0.8, "held", 0.8},        // 43: rose
      {0.3, "held", 0.8},        // 44: fell, still the largest of the hold
      {0, "release", 0},         // 45
      {0, "", 0},                // 46
  };
  for (const auto& frame : frames) {
    // The clock is written before the frame runs, hence Time() + 1: frame 43 sees 4300. Frame 44
    // sees 4400, but its value falls from 0.8 to 0.3, so the player's input time must stay at
    // 4300.
    CallBuiltin("variable_struct_set", {state_, CValue("__current_time"), CValue(100 * (Time() + 1))});
    Frame("accept", frame.value);
    EXPECT_EQ(Events("accept"), frame.events) << Time();
    EXPECT_EQ(Field("accept", "__max_value").Real(), frame.max) << Time();
  }
  EXPECT_EQ(Field("accept", "__press_time").Real(), 42);
  EXPECT_EQ(Field("accept", "__held_time").Real(), 44);
  EXPECT_EQ(Field("accept", "__release_time").Real(), 45);
  // The player's latest input is the last frame in which the value rose.
  EXPECT_EQ(InputMember(Player(0), "__last_input_time").Real(), 4300);
  EXPECT_EQ(Events("cancel"), "");
}

// A press is double when its frame is at most 11 above the press before: 41 - 30 = 11 counts, 42 -
// 30 = 12 does not. The starting -1 is measured the same way, so 10 counts and 11 does not.
TEST_F(VerbStateTest, APressWithinElevenFramesOfTheLastIsADouble) {
  const struct {
    double first;   // the earlier press, released a frame later; -1: none
    double second;  // the press looked at
    bool isDouble;
  } cases[] = {
      {30, 41, true},
      {30, 42, false},
      {-1, 10, true},  // the press time starts at -1
      {-1, 11, false},
  };
  for (const auto& c : cases) {
    Renew("accept");
    SetTime(c.first < 0 ? c.second - 1 : c.first - 1);
    // With presses at 30 and 41, frames 31 to 40 run at 0, so the last frame is a fresh press and
    // not a continued hold.
    if (c.first >= 0) {
      Frame("accept", 1);
      while (Time() + 1 < c.second) Frame("accept", 0);
    }
    Frame("accept", 1);
    EXPECT_EQ(Field("accept", "__double_press").Bool(), c.isDouble) << c.first << " " << c.second;
    EXPECT_EQ(Field("accept", "__double_held").Bool(), c.isDouble) << c.first << " " << c.second;
  }
}

// The press at 30 is 31 frames after the starting -1 and stays single. The one at 32 is 2 frames
// after it and turns double, so its release at 34 reports both kinds.
TEST_F(VerbStateTest, ADoubleHoldEndsWithOneDoubleRelease) {
  SetTime(29);
  const struct {
    double value;
    const char* events;
  } frames[] = {
      {1, "press held"},                     // 30
      {0, "release"},                        // 31
      {1, "press held double double_held"},  // 32
      {1, "held double_held"},               // 33
      {0, "release double_release"},         // 34
      {0, ""},                               // 35
      {1, "press held double double_held"},  // 36: 4 frames after 32
  };
  for (const auto& frame : frames) {
    Frame("accept", frame.value);
    EXPECT_EQ(Events("accept"), frame.events) << Time();
    // Checked inside the loop because the double hold at 36 moves this time on.
    if (Time() == 33) {
      EXPECT_EQ(Field("accept", "__double_held_time").Real(), 33);
    }
  }
  EXPECT_EQ(Field("accept", "__double_press_time").Real(), 36);
  EXPECT_EQ(Field("accept", "__double_release_time").Real(), 34);
}

TEST_F(VerbStateTest, AHoldBecomesLongElevenFramesAfterItsPressOncePerHold) {
  SetTime(19);
  Frame("accept", 1);  // pressed at 20
  for (double t = 21; t <= 35; ++t) {
    Frame("accept", 1);
    // 31 - 20 = 11 makes frame 31 the first long one. It alone reports the long press, while
    // long_held goes on to 35.
    const std::string expected = t < 31 ? "held" : t == 31 ? "held long long_held" : "held long_held";
    EXPECT_EQ(Events("accept"), expected) << t;
    EXPECT_EQ(Field("accept", "__long_held_time").Real(), t < 31 ? -1 : t) << t;
  }
  EXPECT_EQ(Field("accept", "__long_press_time").Real(), 31);
  Frame("accept", 0);
  EXPECT_EQ(Events("accept"), "release long_release");
  EXPECT_EQ(Field("accept", "__long_release_time").Real(), 36);
  Frame("accept", 0);
  EXPECT_EQ(Events("accept"), "");
  // A new hold is long again, once.
  for (int32_t i = 0; i < 12; ++i) Frame("accept", 1);
  // The idle frame was 37, so these twelve run from 38 to 49, and 49 - 38 = 11. The press at 38 is
  // 18 frames after the one at 20, too late for a double.
  EXPECT_EQ(Events("accept"), "held long long_held");
  EXPECT_EQ(Field("accept", "__long_press_time").Real(), 49);
}

// A quick press needs a value at or above the upper threshold and one at or below the lower
// threshold at most three frames earlier. In the second case 0.1 lies three frames before 0.9; in
// the third it lies four before and has left the history. The cases starting at 0.5 run four
// frames, which pushes out the zeros of the new state.
TEST_F(VerbStateTest, AQuickPressIsASweepToTheTopFromTheBottomWithinThreeFrames) {
  // Thresholds 0.2 and 0.8; one letter per frame, Q where the quick press falls.
  const struct {
    const char* what;
    std::vector<double> values;
    const char* quick;
  } cases[] = {
      {"two frames", {0, 0.5, 0.9}, "--Q"},
      {"from the bottom three frames before", {0.1, 0.5, 0.6, 0.9}, "---Q"},
      {"four frames is too slow", {0.1, 0.3, 0.5, 0.7, 0.9}, "-----"},
      {"staying at the top does not repeat", {0, 0.9, 0.9, 0.9}, "-Q--"},
      {"a second sweep does", {0, 0.9, 0.1, 0.9}, "-Q-Q"},
      {"the bottom itself counts", {0.5, 0.2, 0.3, 0.8}, "---Q"},
      {"just above it does not", {0.5, 0.21, 0.3, 0.8}, "----"},
  };
  for (const auto& c : cases) {
    Renew("left");
    std::string quick;
    for (double value : c.values) {
      Frame({{"left", CValue(value), true, 0.2, 0.8}});
      quick += Field("left", "__quick_press").Bool() ? "Q" : "-";
    }
    EXPECT_EQ(quick, c.quick) << c.what;
  }
  // Newest first: the last case ran 0.5, 0.21, 0.3, 0.8. The values are kept as given, not scaled
  // by the thresholds.
  EXPECT_EQ(InputText(Field("left", "__raw_history_array")), "[ 0.80,0.30,0.21,0.50 ]");
}

TEST_F(VerbStateTest, TheHistoryEmptiesWhenTheVerbGoesInactiveOrTheInputStopsBeingAnalogue) {
  Frame({{"left", CValue(0.4), true}});
  Frame({{"left", CValue(0.6), true}});
  EXPECT_EQ(InputText(Field("left", "__raw_history_array")), "[ 0.60,0.40,0,0 ]");
  Frame({{"left", CValue(0.5), false}});
  EXPECT_EQ(InputText(Field("left", "__raw_history_array")), "[ 0,0,0,0 ]");

  // The frame the player goes inactive empties it and looks for no quick press.
  Frame({{"left", CValue(0.0), true, 0.2, 0.8}});
  CallBuiltin("variable_struct_set", {Player(0), CValue("__active"), CValue(false)});
  Frame({{"left", CValue(0.9), true, 0.2, 0.8}});
  // For an active player, 0.0 to 0.9 in one frame would be a quick press, so the false here comes
  // from going inactive.
  EXPECT_FALSE(Field("left", "__quick_press").Bool());
  EXPECT_EQ(InputText(Field("left", "__raw_history_array")), "[ 0,0,0,0 ]");
  // Still inactive: the history fills again.
  Frame({{"left", CValue(0.7), true, 0.2, 0.8}});
  EXPECT_EQ(InputText(Field("left", "__raw_history_array")), "[ 0.70,0,0,0 ]");
}

TEST_F(VerbStateTest, AnInactivePlayersVerbsKeepTheirEventsAndComeBackWithoutAPress) {
  SetTime(50);
  CallBuiltin("variable_struct_set", {Player(0), CValue("__active"), CValue(false)});
  Frame("accept", 1);
  // The state goes on recording events and adds the inactive flag; the check scripts are what hide
  // them, by answering false.
  EXPECT_EQ(Events("accept"), "press held inactive");
  EXPECT_FALSE(Call(qxl_Script_input_check_pressed, {"accept"}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_check, {"accept"}).Bool());
  EXPECT_EQ(Events("accept", 1), "");  // other players are active
  CallBuiltin("variable_struct_set", {Player(0), CValue("__active"), CValue(true)});
  Frame("accept", 1);
  // The inactive frame was still recorded as held, so coming back with the input down gives no
  // second press.
  EXPECT_EQ(Events("accept"), "held");
  EXPECT_TRUE(Call(qxl_Script_input_check, {"accept"}).Bool());

  // A verb outside the player's active verb group is inactive the same way.
  SetField("cancel", "__group_inactive", true);
  Frame({{"accept", CValue(1)}, {"cancel", CValue(1)}});
  EXPECT_EQ(Events("cancel"), "press held inactive");
  EXPECT_EQ(Events("accept"), "held");

  // The player's tick always passes its flag; without one the verb is inactive.
  CallOn(Verb("accept"), var___clear);
  SetField("accept", "__value", 1);
  // The empty struct carries no active flag, hence the inactive. There is no press because the
  // verb was held in the frame before.
  CallOn(Verb("accept"), var___tick, {CValue::NewStruct()});
  EXPECT_EQ(Events("accept"), "held inactive");
}

TEST_F(VerbStateTest, TheToggleFlipsOnARisingEdgeThroughATenthAndNeverForChords) {
  const CValue toggles = CValue::NewStruct();
  // The entries hold 0 and accept still toggles, so a verb is selected by its key being present,
  // not by the value.
  for (const char* verb : {"accept", kInputTestChord}) CallBuiltin("variable_struct_set", {toggles, CValue(verb), 0});
  CallBuiltin("variable_struct_set", {state_, CValue("__toggle_momentary_dict"), toggles});
  CallBuiltin("variable_struct_set", {state_, CValue("__toggle_momentary_state"), CValue(true)});
  SetTime(50);

  const struct {
    double before, after;
    bool flips;
  } edges[] = {{0, 0.1, false}, {0.1, 0.2, false}, {0.05, 0.2, true}, {0, 1, true}};
  // The value has to start below 0.1 and end above it: 0 to 0.1 only reaches the mark, and 0.1 to
  // 0.2 starts on it.
  for (const auto& e : edges) {
    Renew("accept");
    Frame("accept", e.before);
    Frame("accept", e.after);
    EXPECT_EQ(Field("accept", "__toggle_state").Bool(), e.flips) << e.before << " to " << e.after;
    // Without a flip even 0.2 gives no events, because the latch stands in for the input's value.
    EXPECT_EQ(Events("accept"), e.flips ? "press held" : "") << e.before << " to " << e.after;
    EXPECT_EQ(Field("accept", "__value").Kind(), VALUE_BOOL);
  }

  // Latched: held through the key's release, released by the next press.
  const struct {
    double value;
    const char* events;
  } frames[] = {{0, "held"}, {0, "held"}, {1, "release"}, {0, ""}, {1, "press held double double_held"}};
  // The last edge latched accept at 58. It stays held at 59 and 60 with the input at 0, the press
  // at 61 lets it go, and the press at 63 latches it again, 5 frames after 58 and so a double.
  for (const auto& frame : frames) {
    Frame("accept", frame.value);
    EXPECT_EQ(Events("accept"), frame.events) << Time();
  }

  Frame({{kInputTestChord, CValue(1)}});
  // The chord is in the toggle struct too, but a latch would keep it held through the empty frame
  // that follows.
  EXPECT_EQ(Events(kInputTestChord), "press held");
  Frame();
  EXPECT_EQ(Events(kInputTestChord), "release");
}

TEST_F(VerbStateTest, TheCooldownReadsZeroForHalfASecondOfFramesAfterEachRelease) {
  // Half a second at this rate is 30 frames, which the frame numbers below rest on.
  Room_Hooks.gameClockGetFPS = [] { return 60.0; };
  const CValue cooled = CValue::NewStruct();
  CallBuiltin("variable_struct_set", {cooled, CValue("accept"), 0});
  CallBuiltin("variable_struct_set", {state_, CValue("__cooldown_dict"), cooled});
  CallBuiltin("variable_struct_set", {state_, CValue("__cooldown_state"), CValue(true)});

  // Before any release it counts from -1: held from 29 on.
  SetTime(26);
  Frame("accept", 1);
  Frame("accept", 1);
  EXPECT_EQ(Events("accept"), "") << Time();
  Frame("accept", 1);
  EXPECT_EQ(Events("accept"), "press held") << Time();

  SetTime(98);
  Frame("accept", 1);  // 99
  Frame("accept", 0);  // 100: released
  // The clock jumped ahead, so the hold begun at 29 is 70 frames old at 99 and ends as a long one.
  EXPECT_EQ(Events("accept"), "release long_release");
  // Runs frames 101 to 129, at most 29 after the release. The input is down in each, but the value
  // reads 0, so no press is recorded.
  while (Time() < 129) {
    Frame("accept", 1);
    EXPECT_EQ(Field("accept", "__value").Real(), 0) << Time();
    EXPECT_EQ(Events("accept"), "") << Time();
  }
  Frame("accept", 1);
  // 130 - 100 = 30 ends the cooldown. The input has been down since 101, but the state saw 0 until
  // now, so this is a fresh press.
  EXPECT_EQ(Events("accept"), "press held") << Time();
  EXPECT_EQ(Field("accept", "__toggle_value").Real(), 1);  // what the bindings gave

  // Other verbs are untouched.
  Frame({{"cancel", CValue(1)}});
  EXPECT_EQ(Events("cancel"), "press held");
}

}  // namespace

}  // namespace verb_state_test
