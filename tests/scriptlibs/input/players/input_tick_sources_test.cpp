// Reading a player's sources into its basic verbs, one engine frame at a
// time: keys and pads come from the headless window's scripted input, the
// bindings from the player's current profile.
#include <cmath>

#include "scriptlibs/input/players/InputPlayers.h"
#include "tests/scriptlibs/input/system/frames_fixture.h"

namespace input_tick_sources_test {

// Serves as a binding's toString: it answers with the label stored on the record it is called on,
// so one script does for any number of labelled bindings.
QXL_SCRIPT(input_tick_sources_label) { f.Return(InputMember(f.SelfValue(), "__label")); }

// A test gives a player its sources with Hold, puts bindings into the profile with Bind, and
// scripts keys and pads by frame number. Read then runs one frame and turns the sources into verb
// fields, which Num and Reading look up. Force and Offer leave a pending value on a verb, to be
// taken by the next Read that is allowed input. Pending values, held keys and stick positions all
// carry over from one Read to the next.
class InputTickSourcesTest : public InputFramesTest {
 protected:
  // One engine frame, then the player's sources read into its verbs.
  void Read(int32_t player = 0) {
    // The frame comes first because it applies the scripted input; reading before it would see the
    // previous frame's keys. The number at the start of a script line is the frame it acts in, so
    // "1 keyup 65" takes effect in the second Read.
    Step();
    Run(qxl_Script___input_player_tick_sources, {Player(player)});
  }
  double Num(const char* verb, const char* field, int32_t player = 0) const {
    return Field(verb, field, player).Real();
  }
  // value raw analogue raw-analogue min max, as text.
  std::string Reading(const char* verb, int32_t player = 0) const {
    // A verb at rest gives "0 0 0 0 0 1", since the maximum threshold rests at 1. Flags print as 0
    // or 1, whole numbers without decimals and a half as "0.50".
    std::string out;
    for (const char* field :
         {"__value", "__raw", "__analogue", "__raw_analogue", "__min_threshold", "__max_threshold"}) {
      if (!out.empty()) out += " ";
      out += InputText(Field(verb, field, player));
    }
    return out;
  }
  // The unsupported-binding error prints the binding as text, and a bare test record has no text
  // of its own. The method is left unbound so that self is the record being printed.
  static CValue Labelled(CValue binding, const char* label) {
    CallBuiltin("variable_struct_set", {binding, CValue("__label"), CValue(label)});
    CallBuiltin("variable_struct_set",
                {binding, CValue("toString"), CValue::Method(&qxl_Script_input_tick_sources_label, nullptr)});
    return binding;
  }
  // The engine's reading of a pad axis (after its dead zone).
  static double PadAxis(int32_t slot, int32_t axis) {
    return CallBuiltin("gamepad_axis_value", {CValue(slot), CValue(axis)}).Real();
  }
  void Force(const char* verb, double value, bool analogue, int32_t player = 0) {
    CallOn(Player(player), var___verb_set, {CValue(verb), CValue(value), CValue(analogue)});
  }
  // Passes the same number as value and raw value and marks it analogue, so an offer of 0.25 reads
  // back as "0.25 0.25 1 1".
  void Offer(const char* verb, double value, int32_t player = 0) {
    CallOn(Player(player), var___verb_set_from_virtual, {CValue(verb), CValue(value), CValue(value), CValue(true)});
  }
};

constexpr int32_t kAxisLH = 32785;  // engine axis 0
constexpr int32_t kAxisRH = 32787;  // engine axis 2

TEST_F(InputTickSourcesTest, WithoutAProfileOnlyOffersAndForcedValuesCount) {
  // Slot -1 gives the player the keyboard and mouse source; 0 or more gives it that gamepad.
  Hold(0, -1);
  Bind("accept", 0, Key(65));
  SetField("accept", "__force_value", CValue());  // nothing pending
  CallBuiltin("variable_struct_set", {Player(0), CValue("__profile_name"), CValue()});
  Script("0 keydown 65\n");
  Force("cancel", 0.5, true);
  Offer("left", 0.25);
  Read();
  // Key 65 is bound and held down, yet the verb rests: without a profile name no binding is looked
  // up.
  EXPECT_EQ(Reading("accept"), "0 0 0 0 0 1");
  EXPECT_EQ(Reading("cancel"), "0.50 0.50 1 1 0 1");
  EXPECT_EQ(Reading("left"), "0.25 0.25 1 1 0 1");
  // Used once: the next frame has nothing.
  Read();
  EXPECT_EQ(Reading("cancel"), "0 0 0 0 0 1");
  EXPECT_EQ(Reading("left"), "0 0 0 0 0 1");
}

TEST_F(InputTickSourcesTest, BlockedInputWritesRestAndKeepsOffersForTheFirstAllowedFrame) {
  Hold(0, -1);
  Bind("accept", 0, Key(65));
  Script("0 keydown 65\n");
  Force("cancel", 0.75, false);
  Offer("left", 0.5);
  // A blocked frame must overwrite this with 0. If it merely skipped the verbs, a held value would
  // stay on for as long as input is blocked.
  SetField("right", "__value", CValue(1));  // left over from an earlier frame
  SetState("__game_input_allowed", CValue(false));
  Read();
  for (const char* verb : kInputTestVerbs) EXPECT_EQ(Reading(verb), "0 0 0 0 0 1") << verb;
  // The pending values outlive the blocked frame; clearing them there would lose input that was
  // never delivered.
  EXPECT_EQ(Num("cancel", "__force_value"), 0.75);
  EXPECT_EQ(Num("left", "__virtual_value"), 0.5);
  SetState("__game_input_allowed", CValue(true));
  Read();
  // The key went down in frame 0 and was never released, so the first allowed frame still finds it
  // held.
  EXPECT_EQ(Reading("accept"), "1 1 0 0 0 1");
  EXPECT_EQ(Reading("cancel"), "0.75 0.75 0 0 0 1");
  EXPECT_EQ(Reading("left"), "0.50 0.50 1 1 0 1");
  // Undefined, not 0, stands for nothing pending, so 0 remains a value that can be forced or
  // offered.
  EXPECT_TRUE(Field("cancel", "__force_value").IsUndefined());
  EXPECT_TRUE(Field("left", "__virtual_value").IsUndefined());
}

TEST_F(InputTickSourcesTest, AKeyBeatsAStickAndAForcedValueInMixedMode) {
  // Mode 3 is the mixed mode, in which player 0 can read a keyboard and a pad in the same frame.
  SetState("__source_mode", CValue::Int64(3));
  Hold(0, -1);
  Hold(0, 0);
  Plug(0);
  Bind("accept", 0, Key(65));
  Bind("accept", 1, Axis(kAxisLH));  // the player's thresholds for the stick: 0.3 and 0.95
  // Stick positions are scripted in thousandths, so 500 is half way. The key is up again in frame
  // 1, which leaves the stick as the only input for the second Read.
  Script("0 padaxis 0 0 500\n0 keydown 65\n1 keyup 65\n");
  Read();
  EXPECT_EQ(Reading("accept"), "1 1 0 0 0 1");
  Read();
  // Taken from the engine instead of assuming 0.5, because the dead zone is still active here and
  // changes the reading.
  const double raw = PadAxis(0, kAxisLH);
  ASSERT_GT(raw, 0.3);
  // The span between the thresholds is stretched to 0..1: a raw reading of 0.5 would give 0.2 /
  // 0.65, about 0.31.
  EXPECT_DOUBLE_EQ(Num("accept", "__value"), (raw - 0.3) / (0.95 - 0.3));
  EXPECT_DOUBLE_EQ(Num("accept", "__raw"), raw);
  EXPECT_TRUE(Field("accept", "__analogue").Bool());
  EXPECT_DOUBLE_EQ(Num("accept", "__min_threshold"), 0.3);
  EXPECT_DOUBLE_EQ(Num("accept", "__max_threshold"), 0.95);
  // A forced analogue 0.3 and a key down: the key's 1, not analogue.
  Script("2 keydown 65\n");
  Force("accept", 0.3, true);
  Read();
  // The first eight characters cover value, raw and the two analogue flags; the thresholds are
  // left out of this comparison.
  EXPECT_EQ(Reading("accept").substr(0, 8), "1 1 0 0 ");
}

TEST_F(InputTickSourcesTest, AxisReadingsTakeTheLargestValueAndTheLargestRawSeparately) {
  SetState("__source_mode", CValue::Int64(3));
  Hold(0, 0);
  Plug(0);
  // Without a dead zone the engine's reading equals the scripted position, so 900 reads as 0.9 and
  // the sums below can be written out.
  CallBuiltin("gamepad_set_axis_deadzone", {CValue(0), CValue(0)});
  // (0.9 - 0.5) / (1 - 0.5) is 0.8.
  Bind("accept", 0, Axis(kAxisLH, false, CValue(0.5), CValue(1)));  // raw 0.9: value 0.8
  // 0.6 / 0.5 is 1.2, which is held to 1.
  Bind("accept", 1, Axis(kAxisRH, false, CValue(0), CValue(0.5)));  // raw 0.6: value 1
  // The negative side only, and a binding with only its minimum (the player's 0.3 and 0.95).
  Bind("cancel", 0, Axis(kAxisLH, true, CValue(0), CValue(1)));
  Bind("left", 0, Axis(kAxisRH, false, CValue(0.1), CValue()));
  Script("0 padaxis 0 0 900\n0 padaxis 0 2 600\n1 padaxis 0 0 -1000\n");
  Read();
  ASSERT_NEAR(PadAxis(0, kAxisLH), 0.9, 1e-6);
  EXPECT_NEAR(Num("accept", "__value"), 1, 1e-9);
  EXPECT_NEAR(Num("accept", "__raw"), 0.9, 1e-6);
  // The value 1 came from the second alternate, but raw 0.9 and the thresholds 0.5 and 1 are the
  // first one's. The four numbers therefore need not belong to one binding.
  EXPECT_EQ(Num("accept", "__min_threshold"), 0.5);
  EXPECT_EQ(Num("accept", "__max_threshold"), 1);
  EXPECT_TRUE(Field("accept", "__analogue").Bool());
  EXPECT_EQ(Reading("cancel"), "0 0 0 0 0 1");  // the stick points the bound way's opposite
  // The binding's own 0.1 is dropped because its maximum is undefined: thresholds count only as a
  // pair. The result is 0.3 / 0.65, about 0.46.
  EXPECT_NEAR(Num("left", "__value"), (0.6 - 0.3) / (0.95 - 0.3), 1e-6);
  EXPECT_EQ(Num("left", "__min_threshold"), 0.3);
  Read();
  EXPECT_NEAR(Num("cancel", "__value"), 1, 1e-9);
  // A binding of the negative side reports how far the stick is pushed that way, so -1 reads as a
  // raw value of +1.
  EXPECT_NEAR(Num("cancel", "__raw"), 1, 1e-9);
}

TEST_F(InputTickSourcesTest, EqualThresholdsStepAtTheThresholdAndNeverGiveNaN) {
  SetState("__source_mode", CValue::Int64(3));
  Hold(0, 0);
  Plug(0);
  CallBuiltin("gamepad_set_axis_deadzone", {CValue(0), CValue(0)});
  // With both thresholds at 0.5 the scaling would divide by 0, and at raw 0.5 exactly it would be
  // 0 / 0, which is NaN. The expected result is a step: 0.4 gives 0 and 0.5 already gives 1.
  Bind("accept", 0, Axis(kAxisLH, false, CValue(0.5), CValue(0.5)));
  const struct {
    int32_t thousandths;
    double value;
  } cases[] = {{400, 0}, {500, 1}, {800, 1}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.thousandths);
    // framesRun is the number of the frame about to run, so each position is applied by the very
    // next Read.
    Script(std::to_string(Frame_Timing.framesRun) + " padaxis 0 0 " + std::to_string(c.thousandths) + "\n");
    Read();
    EXPECT_FALSE(std::isnan(Num("accept", "__value")));
    EXPECT_EQ(Num("accept", "__value"), c.value);
  }
}

TEST_F(InputTickSourcesTest, BindingsASourceCannotReadRaiseOutsideMixedAndMultideviceModes) {
  Hold(0, -1);
  // A keyboard and mouse source cannot read a virtual button, which makes this binding unsupported
  // for the player.
  Bind("accept", 0, Labelled(Binding(CValue("virtual button"), CValue()), "virtual button"));
  const struct {
    int64_t mode;
    const char* error;
  } cases[] = {
      {2,
       "Input 1.0.0:\nBinding unsupported\nplayer index = 0\nprofile = test\nsource = keyboard and mouse\nverb = "
       "accept\nalt = 0\nbinding = virtual button\n "},
      {0, "Binding unsupported"},
      {3, nullptr},
      {4, nullptr},
  };
  // Modes 3 and 4 pass over the binding and leave the verb at rest, since another of the player's
  // sources might be able to read it. For mode 0 only the start of the message is checked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SetState("__source_mode", CValue::Int64(c.mode));
    const std::string error = MessageOf([&] { Read(); });
    if (c.error == nullptr) {
      EXPECT_EQ(error, "(no error)");
      EXPECT_EQ(Reading("accept"), "0 0 0 0 0 1");
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

TEST_F(InputTickSourcesTest, MultidevicePlayerZeroSkipsAlternatesTiedToAnotherPad) {
  SetState("__source_mode", CValue::Int64(4));
  Hold(0, 0);
  Hold(0, 1);
  Plug(0);
  Plug(1);
  CValue tied = Binding(CValue("gamepad button"), CValue(32769));  // face 1
  // Ties the binding to pad 1. Mode 4 respects the tie for player 0.
  CallBuiltin("variable_struct_set", {tied, CValue("__gamepad_index"), CValue(1)});
  Bind("accept", 0, tied);
  Bind("cancel", 0, tied);
  Bind("cancel", 1, Binding(CValue("gamepad button"), CValue(32770)));  // face 2, untied
  // Pad 0 presses both faces, pad 1 nothing: the tied alternate is skipped through pad 0.
  Script("0 padbutton 0 12 1000\n0 padbutton 0 13 1000\n");  // engine buttons of face 1 and 2
  Read();
  EXPECT_EQ(Num("accept", "__value"), 0);
  // Alternate 0 is skipped, but the search goes on to the untied alternate 1, whose button is down
  // on pad 0.
  EXPECT_EQ(Num("cancel", "__value"), 1);
  // Through pad 1 the tied alternate is read.
  Script("1 padbutton 0 12 0\n1 padbutton 0 13 0\n1 padbutton 1 12 1000\n");
  Read();
  EXPECT_EQ(Num("accept", "__value"), 1);
  // Another player, or another mode, does not look at the tie.
  SetState("__source_mode", CValue::Int64(3));
  // Now only pad 0 holds the button. In mode 3 the binding is read through it although it is tied
  // to pad 1.
  Script("2 padbutton 1 12 0\n2 padbutton 0 12 1000\n");
  Read();
  EXPECT_EQ(Num("accept", "__value"), 1);
}

TEST_F(InputTickSourcesTest, AnUnpluggedPadGivesNothingEvenForBindingsItCannotRead) {
  Hold(0, 3);
  Plug(3);
  // Unplugged again after being plugged, so the player still holds a source whose slot is no
  // longer connected.
  Plug(3, false);
  // In mode 2 a binding the source cannot read raises an error. None is expected here, so the
  // connection has to be checked before any binding is examined.
  Bind("accept", 0, Key(65));  // a key through a pad source, in hot-swap mode
  SetState("__source_mode", CValue::Int64(2));
  EXPECT_EQ(MessageOf([&] { Read(); }), "(no error)");
  EXPECT_EQ(Reading("accept"), "0 0 0 0 0 1");
}

TEST_F(InputTickSourcesTest, AProfileWithoutTheVerbReadsNoBindingsForIt) {
  Hold(0, -1);
  Bind("accept", 0, Key(65));
  Bind("cancel", 0, Key(65));
  // Removes the verb from the profile only; the player keeps its verb record, which must still be
  // written as resting. "cancel" uses the same key, so its 1 proves that the key was down.
  CallBuiltin("variable_struct_remove",
              {InputMember(InputMember(Player(0), "__profiles_dict"), "test"), CValue("accept")});
  Script("0 keydown 65\n");
  EXPECT_EQ(MessageOf([&] { Read(); }), "(no error)");
  EXPECT_EQ(Reading("accept"), "0 0 0 0 0 1");
  EXPECT_EQ(Reading("cancel"), "1 1 0 0 0 1");
}

TEST_F(InputTickSourcesTest, KeyCodesReachTheEngineWholeAndUnclampedByTheLibrary) {
  Hold(0, -1);
  Bind("accept", 0, Key(0));
  CValue accept = InputMember(InputMember(InputMember(Player(0), "__profiles_dict"), "test"), "accept");
  // Set directly on the bound record. The fraction is cut off, not rounded: 65.9 must read key 65,
  // where rounding would ask for 66.
  CallBuiltin("variable_struct_set", {accept[0], CValue("__value"), CValue(65.9)});
  Bind("cancel", 0, Key(0));
  CValue cancel = InputMember(InputMember(InputMember(Player(0), "__profiles_dict"), "test"), "cancel");
  // Too large for a 32-bit integer. It has to count as a key that is not down, without raising an
  // error.
  CallBuiltin("variable_struct_set", {cancel[0], CValue("__value"), CValue(1e12)});
  Script("0 keydown 65\n");
  EXPECT_EQ(MessageOf([&] { Read(); }), "(no error)");
  EXPECT_EQ(Num("accept", "__value"), 1);
  EXPECT_EQ(Num("cancel", "__value"), 0);
}

}  // namespace input_tick_sources_test
