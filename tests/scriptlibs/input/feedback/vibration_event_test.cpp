// The four vibration event classes stepped frame by frame on their own:
// the strength's split by the pan, when each kind ends, the pulse's wave,
// the envelope's phases and the curve's channels, to four places.
#include <string>
#include <vector>

#include "engine/value/GC.h"
#include "scriptlibs/input/feedback/InputVibration.h"
#include "tests/scriptlibs/input/feedback/feedback_fixture.h"

namespace vibration_event_test {

enum Kind { kConstant, kPulse, kCurve, kEnvelope };

inline CVariableBinding vibration_event_test_name{"name"};

QXL_SCRIPT(vibration_event_test_new) {
  static const NameBinding* const kClasses[] = {
      &qxl_id___input_class_vibration_constant, &qxl_id___input_class_vibration_pulse,
      &qxl_id___input_class_vibration_curve, &qxl_id___input_class_vibration_adsr};
  const NameBinding& id = *kClasses[f.Arg(0).Int()];
  f.Return(f.New(id, {f.Arg(1), f.Arg(2), f.Arg(3), f.Arg(4), f.Arg(5), f.Arg(6), f.Arg(7), f.Arg(8)}));
}

class VibrationEventTest : public InputFeedbackTest {
 protected:
  static CValue Event(Kind kind, std::vector<CValue> args) {
    args.insert(args.begin(), CValue(int32_t(kind)));
    return Call(&qxl_Script_vibration_event_test_new, args);
  }
  // Steps an event until it ends (at most 100 steps): each step's outputs,
  // "left,right" or one level when they are equal, and "." after the step
  // whose tick answered false.
  static std::string Play(const CValue& event) {
    std::string text;
    for (int32_t step = 0; step < 100; ++step) {
      const bool alive = CallOn(event, vib___tick, {CValue(1)}).Bool();
      const std::string left = InputLevel(InputMember(event, "__output_left").Real());
      const std::string right = InputLevel(InputMember(event, "__output_right").Real());
      text += (step ? " " : "") + (left == right ? left : left + "," + right);
      if (!alive) return text + ".";
    }
    return text + " ...";
  }
};

TEST_F(VibrationEventTest, ThePanOnlyAttenuatesTheFarSide) {
  struct Case {
    double strength, pan;
    const char* played;  // by a constant event of one frame
    const char* shares;  // the other classes' strengths, left and right
  };
  const Case cases[] = {
      {0.8, -1, "0.8,0.", "0.8,0"}, {0.8, -0.5, "0.8,0.4.", "0.8,0.4"},
      {0.8, 0, "0.8.", "0.8,0.8"},  {1, 0.5, "0.5,1.", "0.5,1"},
      {1, 1, "0,1.", "0,1"},
  };
  const CValue curve = NewCurve({{{0, 0}, {1, 1}}});
  for (const Case& c : cases) {
    const CValue s(c.strength), p(c.pan), no(false);
    EXPECT_EQ(Play(Event(kConstant, {s, p, CValue(1), no})), c.played) << c.pan;
    const CValue others[] = {Event(kPulse, {s, p, CValue(1), CValue(4), no}),
                             Event(kCurve, {s, curve, p, CValue(4), no}),
                             Event(kEnvelope, {s, CValue(0.5), p, CValue(1), CValue(1), CValue(1), CValue(1), no})};
    for (const CValue& event : others)
      EXPECT_EQ(InputLevel(InputMember(event, "__strength_left").Real()) + "," +
                    InputLevel(InputMember(event, "__strength_right").Real()),
                c.shares)
          << c.pan;
  }
}

TEST_F(VibrationEventTest, TimedEventsSoundForTheirDurationRoundedUpAndAtLeastOnce) {
  struct Case {
    double duration;
    const char* played;
  };
  for (const Case& c : {Case{3, "1 1 1."}, Case{0, "1."}, Case{2.5, "1 1 1."}, Case{1, "1."}})
    EXPECT_EQ(Play(Event(kConstant, {CValue(1), CValue(0), CValue(c.duration), CValue(false)})), c.played)
        << c.duration;
}

TEST_F(VibrationEventTest, APulseIsARaisedSineOverItsDuration) {
  struct Case {
    double repeats, duration;
    const char* played;
  };
  const Case cases[] = {
      {1, 4, "0.8536 1 0.8536 0.5."},
      {2, 8, "0.9619 0.8536 0.3087 0 0.3087 0.8536 0.9619 0.5."},
      {0, 4, "0.1464 0 0.1464 0.5."},
      // Nothing divides by a zero duration: the one step plays the wave's end.
      {1.25, 0, "0."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Play(Event(kPulse, {CValue(1), CValue(0), CValue(c.repeats), CValue(c.duration), CValue(false)})),
              c.played)
        << c.repeats << " repeats over " << c.duration;
}

TEST_F(VibrationEventTest, TheEnvelopeLeavesOnePhaseAStepAndCarriesTheRemainder) {
  struct Case {
    double attack, decay, sustain, release;
    const char* played;
  };
  const Case cases[] = {
      {2, 2, 2, 2, "0.5 1 1 0.5 0.5 0.5 0.5 0 0."},
      {0, 0, 0, 0, "1 0.5 0.5 0."},
      {1.5, 1, 1, 1, "0.6667 1 0.5 0.5 0."},
  };
  for (const Case& c : cases) {
    const CValue envelope = Event(kEnvelope, {CValue(1), CValue(0.5), CValue(0), CValue(c.attack), CValue(c.decay),
                                              CValue(c.sustain), CValue(c.release), CValue(false)});
    EXPECT_EQ(Play(envelope), c.played) << c.attack;
    EXPECT_EQ(InputMember(envelope, "__phase").Real(), 4);
  }
}

TEST_F(VibrationEventTest, ACurveDrivesTheMotorsFromItsFirstTwoChannelsClampedAndEndsAtOne) {
  const Points rising = {{0, 0}, {1, 1}};
  const Points falling = {{0, 1}, {1, 0}};
  struct Case {
    const char* what;
    std::vector<Points> channels;
    double strength, pan, duration;
    const char* played;
  };
  const Case cases[] = {
      {"one channel drives both", {rising}, 1, 0.5, 4, "0.125,0.25 0.25,0.5 0.375,0.75 0.5,1."},
      {"two drive left and right", {rising, falling}, 1, 0, 4, "0.25,0.75 0.5 0.75,0.25 1,0."},
      {"a third is ignored", {rising, falling, {{0, 0.9f}, {1, 0.9f}}}, 1, 0, 4, "0.25,0.75 0.5 0.75,0.25 1,0."},
      {"values clamp to [0, 1]", {{{0, -1}, {1, 2}}}, 1, 0, 4, "0 0.5 1 1."},
      // 1.2 on the last step: the channel is read at 1 (0.5), not beyond it (0.4).
      {"the last step reads the end", {{{0, 1}, {1, 0.5f}}}, 1, 0, 2.5, "0.8 0.6 0.5."},
  };
  for (const Case& c : cases) {
    const CValue curve = NewCurve(c.channels);
    EXPECT_EQ(Play(Event(kCurve, {CValue(c.strength), curve, CValue(c.pan), CValue(c.duration), CValue(false)})),
              c.played)
        << c.what;
  }
  const CValue empty = Event(kCurve, {CValue(1), NewCurve({}), CValue(0), CValue(4), CValue(false)});
  EXPECT_EQ(MessageOf([&] { CallOn(empty, vib___tick, {CValue(1)}); }),
            "animcurve_get_channel() - specified channel index out of range")
      << "a curve without channels fails in the lookup";
}

// A direct read of an accessor property parks its value in the engine's
// temporary ring, which the collector does not see; the sanitized build
// catches a step that left its channel list there once a collection freed it.
TEST_F(VibrationEventTest, ACurveStepLeavesNothingTheCollectorCanFreeUnderTheEngine) {
  const CValue curve = NewCurve({{{0, 0}, {1, 1}}, {{0, 1}, {1, 0}}});
  EXPECT_EQ(Play(Event(kCurve, {CValue(1), curve, CValue(0), CValue(2), CValue(false)})), "0.5 1,0.");
  GC_Collect(4);
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(InputText(Var(curve, vibration_event_test_name).Get()), "");
}

}  // namespace vibration_event_test
