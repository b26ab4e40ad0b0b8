// A player's vibration queue and trigger effects over scripted frames: a
// recording pad in slot 0 and vibration events that play a fixed course.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "tests/scriptlibs/input/players/players_fixture.h"

namespace input_player_haptics_test {

// What the pad in slot 0 was handed, one line per call.
std::vector<std::string> g_pad;
// What the pad's trigger-effect apply answers.
CValue g_applyAnswer;

std::string Num(const CValue& v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v.Real());
  return text;
}

// An event's tick: it plays `__life` steps at its fixed outputs.
QXL_SCRIPT(input_haptics_event_tick) {
  // The count is raised before it is compared, so an event with a life of 1 answers false on its
  // first tick. The outputs are written on that tick too, which lets the last step still be heard.
  const CValue self = f.SelfValue();
  const double ticks = InputMember(self, "__ticks").Real() + 1;
  CallBuiltin("variable_struct_set", {self, CValue("__ticks"), CValue(ticks)});
  CallBuiltin("variable_struct_set", {self, CValue("__output_left"), InputMember(self, "__left")});
  CallBuiltin("variable_struct_set", {self, CValue("__output_right"), InputMember(self, "__right")});
  f.Return(ticks < InputMember(self, "__life").Real());
}
QXL_SCRIPT(input_haptics_pad_vibration_set) { g_pad.push_back("vibration " + Num(f.Arg(0)) + " " + Num(f.Arg(1))); }
QXL_SCRIPT(input_haptics_pad_trigger_apply) {
  g_pad.push_back("apply " + InputText(f.Arg(0)) + " " + InputText(InputMember(f.Arg(1), "__name")) + " " +
                  InputText(f.Arg(2)));
  // The answer is set by the test: false stands for a refusal, which the player records in its
  // intercepted flags.
  f.Return(g_applyAnswer);
}
// The feedback part's re-application: the remembered effects, not remembered again.
QXL_SCRIPT(input_haptics_apply_trigger_effects) {
  // The false in last place tells the setter not to store the outcome. Left goes before right, and
  // the test of the re-application expects that order.
  const CValue player = InputMember(InputStateNow(f), "__players")[f.Arg(0).Int()];
  InputLib_CallMethod(f, player, var___trigger_effect_set,
                      {CValue(32775), InputMember(player, "__trigger_effect_left"), CValue(false)});
  InputLib_CallMethod(f, player, var___trigger_effect_set,
                      {CValue(32776), InputMember(player, "__trigger_effect_right"), CValue(false)});
}

class InputPlayerHapticsTest : public InputPlayersTest {
 protected:
  void SetUp() override {
    InputPlayersTest::SetUp();
    g_pad.clear();
    g_applyAnswer = CValue(false);
    InputLib_Hooks.playerApplyTriggerEffects = &qxl_Script_input_haptics_apply_trigger_effects;
    Start();
    player_ = Player(0);
    // Three things must hold before the player sends vibration: a pad source, a connected pad and
    // the player's own __connected flag. The tests switch the last two off one at a time.
    CallBuiltin("array_push",
                {InputMember(player_, "__source_array"), InputMember(state_, "__source_gamepad")[0].Get()});
    g_padConnected[0] = true;
    Set(player_, "__connected", CValue(true));
    // The pad record carries only the two methods that record their calls in g_pad.
    CValue pad = CValue::NewStruct();
    Set(pad, "__vibration_set", CValue::Method(&qxl_Script_input_haptics_pad_vibration_set, nullptr));
    Set(pad, "__trigger_effect_apply", CValue::Method(&qxl_Script_input_haptics_pad_trigger_apply, nullptr));
    CallBuiltin("array_set", {InputMember(state_, "__gamepads"), CValue(0), pad});
  }

  static void Set(const CValue& s, const char* name, const CValue& value) {
    CallBuiltin("variable_struct_set", {s, CValue(name), value});
  }
  // An event whose outputs stay the same for its whole life, counted in ticks. With force set it
  // is accepted and played even while the player's vibration is paused.
  static CValue Event(double left, double right, double life, bool force = false) {
    CValue e = CValue::NewStruct();
    Set(e, "__force", CValue(force));
    Set(e, "__left", CValue(left));
    Set(e, "__right", CValue(right));
    Set(e, "__life", CValue(life));
    Set(e, "__ticks", CValue(0));
    Set(e, "__output_left", CValue(0));
    Set(e, "__output_right", CValue(0));
    Set(e, "__tick", CValue::Method(&qxl_Script_input_haptics_event_tick, nullptr));
    return e;
  }
  static CValue Effect(const char* name) {
    CValue e = CValue::NewStruct();
    Set(e, "__name", CValue(name));
    return e;
  }
  // Returns what the call printed, so an empty string means the event was taken without a warning.
  std::string Add(const CValue& event) {
    CConsoleCapture capture;
    CallOn(player_, var___vibration_add_event, {event});
    return capture.Text();
  }
  // One frame of vibration; what the pad was handed.
  std::vector<std::string> Frame() {
    // Clearing first limits the result to this frame's calls, and an empty list means that the pad
    // was not called at all.
    g_pad.clear();
    CallOn(player_, var___tick_vibration);
    return g_pad;
  }
  CValue Queue() const { return InputMember(player_, "__vibration_event_array"); }
  static double Ticks(const CValue& event) { return InputMember(event, "__ticks").Real(); }

  CValue player_;
};

TEST_F(InputPlayerHapticsTest, TheMixIsAPlainSumScaledByTheStrength) {
  struct Case {
    double strength;
    const char* sent;
  };
  for (const Case& c : {Case{1.0, "vibration 1.25 0.3"}, Case{0.5, "vibration 0.625 0.15"}}) {
    SCOPED_TRACE(c.strength);
    // The events live for 100 ticks, so those of the first case would still be playing in the
    // second.
    CallBuiltin("array_resize", {Queue(), CValue(0)});
    Set(player_, "__vibration_strength", CValue(c.strength));
    Add(Event(0.5, 0.1, 100));
    Add(Event(0.75, 0.2, 100));
    EXPECT_EQ(Frame(), std::vector<std::string>{c.sent});
  }
}

// The middle event ends on its first tick but still counts: 0.1 + 0.2 + 0.4 = 0.7. The next frame
// has 0.1 + 0.4 = 0.5.
TEST_F(InputPlayerHapticsTest, AnEventCountsInTheFrameItEndsAndTheOthersKeepTheirOrder) {
  const CValue first = Event(0.1, 0, 5);
  const CValue middle = Event(0.2, 0, 1);
  const CValue last = Event(0.4, 0, 5);
  for (const CValue& e : {first, middle, last}) Add(e);
  EXPECT_EQ(Frame(), std::vector<std::string>{"vibration 0.7 0"});
  // Removing the middle event during the pass must not make the loop skip the last one, so each
  // must have ticked exactly once.
  for (const CValue& e : {first, middle, last}) EXPECT_EQ(Ticks(e), 1);
  ASSERT_EQ(Queue().Length(), 2);
  // Comparing the objects proves that the queue still holds the same events, not equal ones.
  EXPECT_EQ(Queue()[0].Get().Obj(), first.Obj());
  EXPECT_EQ(Queue()[1].Get().Obj(), last.Obj());
  EXPECT_EQ(Frame(), std::vector<std::string>{"vibration 0.5 0"});
}

TEST_F(InputPlayerHapticsTest, PausingDropsNewUnforcedEventsAndFreezesQueuedOnes) {
  const CValue waiting = Event(0.5, 0.5, 3);
  Add(waiting);
  // Uses one of the waiting event's three steps before the pause, leaving two for after it.
  Frame();
  Set(player_, "__vibration_paused", CValue(true));
  EXPECT_EQ(Add(Event(0.9, 0.9, 3)), "Input: Warning! New vibration event ignored, player 0 vibration is paused\n");
  const CValue forced = Event(0.25, 0, 2, true);
  EXPECT_EQ(Add(forced), "");
  ASSERT_EQ(Queue().Length(), 2);
  // Only the forced event is heard, for its two steps. The waiting event stays queued but adds
  // nothing to the mix.
  EXPECT_EQ(Frame(), std::vector<std::string>{"vibration 0.25 0"});
  EXPECT_EQ(Frame(), std::vector<std::string>{"vibration 0.25 0"});
  EXPECT_EQ(Ticks(waiting), 1);  // frozen where it was
  EXPECT_EQ(Queue().Length(), 1);
  Set(player_, "__vibration_paused", CValue(false));
  EXPECT_EQ(Frame(), std::vector<std::string>{"vibration 0.5 0.5"});
  EXPECT_EQ(Frame(), std::vector<std::string>{"vibration 0.5 0.5"});
  EXPECT_EQ(Queue().Length(), 0);  // its third and last step
}

TEST_F(InputPlayerHapticsTest, SharedDeviceModesAndAPlayerWithoutAPadAdvanceAndSendNothing) {
  struct Case {
    const char* what;
    double mode;
    bool padConnected;
    bool playerConnected;
  };
  for (const Case& c : {Case{"mixed", 3, true, true}, Case{"multidevice", 4, true, true},
                        Case{"pad unplugged", 2, false, true}, Case{"player disconnected", 2, true, false}}) {
    SCOPED_TRACE(c.what);
    // With a life of 1, a single tick would finish the event and remove it. Zero ticks and a queue
    // of one therefore show that the frame left it alone.
    const CValue event = Event(0.5, 0.5, 1);
    CallBuiltin("array_resize", {Queue(), CValue(0)});
    Add(event);
    Set(state_, "__source_mode", CValue::Int64(int64_t(c.mode)));
    g_padConnected[0] = c.padConnected;
    Set(player_, "__connected", CValue(c.playerConnected));
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(Ticks(event), 0);
    EXPECT_EQ(Queue().Length(), 1);
  }
  Set(state_, "__source_mode", CValue::Int64(2));
  g_padConnected[0] = true;
  Set(player_, "__connected", CValue(true));
  // The event of the last case is still queued, and it plays its one step as soon as all
  // conditions hold again.
  EXPECT_EQ(Frame(), std::vector<std::string>{"vibration 0.5 0.5"});
  EXPECT_EQ(Frame(), std::vector<std::string>{"vibration 0 0"});  // an empty queue still hands on silence
}

TEST_F(InputPlayerHapticsTest, AFullQueueDropsItsOldestEvent) {
  g_padConnected[0] = false;  // nothing consumes the queue
  std::vector<CValue> events;
  // One event more than the queue's 256 places. The 257th pushes out events[0], so events[1] moves
  // to the front and events[256] takes the last place.
  for (int32_t i = 0; i < 257; ++i) {
    events.push_back(Event(i, 0, 1));
    Add(events.back());
  }
  ASSERT_EQ(Queue().Length(), 256);
  EXPECT_EQ(Queue()[0].Get().Obj(), events[1].Obj());
  EXPECT_EQ(Queue()[255].Get().Obj(), events[256].Obj());
}

TEST_F(InputPlayerHapticsTest, TriggerEffectsAreRememberedPausedAndReapplied) {
  const CValue left = Effect("weapon");
  CallOn(player_, var___trigger_effect_set, {CValue(32775), left, CValue(true)});
  EXPECT_EQ(g_pad, std::vector<std::string>{"apply 32775 weapon 1"});
  EXPECT_EQ(InputMember(player_, "__trigger_effect_left").Obj(), left.Obj());
  EXPECT_TRUE(InputMember(player_, "__trigger_intercepted_left").Bool());  // no store platform: refused
  g_applyAnswer = CValue(true);
  CallOn(player_, var___trigger_effect_set, {CValue(32776), Effect("feedback"), CValue(true)});
  EXPECT_FALSE(InputMember(player_, "__trigger_intercepted_right").Bool());

  // Earlier calls are dropped so that the list shows only what pausing does: it stops the effects
  // on the pad and leaves the remembered ones in place.
  g_inputCalls.clear();
  CallOn(player_, var___trigger_effect_pause, {CValue(true)});
  EXPECT_EQ(g_inputCalls, std::vector<std::string>{"stop_trigger_effects 0"});
  g_pad.clear();
  {
    CConsoleCapture capture;
    CallOn(player_, var___trigger_effect_set, {CValue(32775), Effect("vibration"), CValue(true)});
    EXPECT_EQ(capture.Text(), "Input: Warning! New trigger effect ignored, player 0 trigger effect is paused\n");
  }
  EXPECT_TRUE(g_pad.empty());
  // The effect offered during the pause was neither applied nor remembered, so "weapon" is what
  // comes back afterwards.
  EXPECT_EQ(InputMember(player_, "__trigger_effect_left").Obj(), left.Obj());

  g_applyAnswer = CValue(false);  // a refusal now is not remembered
  CallOn(player_, var___trigger_effect_pause, {CValue(false)});
  // Ending the pause runs the re-application hook, left first. The closing 1 appears although the
  // hook passes false, so that word is not the flag for remembering.
  EXPECT_EQ(g_pad, (std::vector<std::string>{"apply 32775 weapon 1", "apply 32776 feedback 1"}));
  EXPECT_TRUE(InputMember(player_, "__trigger_intercepted_left").Bool());
  // The pad has just refused the right effect too, but the flag keeps the answer from when the
  // effect was first set.
  EXPECT_FALSE(InputMember(player_, "__trigger_intercepted_right").Bool());
}

TEST_F(InputPlayerHapticsTest, TriggerEffectRefusals) {
  // A button that is not one of the two triggers is an error, unlike the two quiet refusals below.
  EXPECT_EQ(ErrorOf(player_, var___trigger_effect_set, {CValue(32769), Effect("off"), CValue(true)}),
            "Input 1.0.0:\nValue 32769 not a gamepad trigger\n ");
  g_pad.clear();
  CallOn(player_, var___trigger_effect_set, {CValue(32775), CValue(5), CValue(true)});  // no effect record
  g_padConnected[0] = false;
  CallOn(player_, var___trigger_effect_set, {CValue(32775), Effect("off"), CValue(true)});
  EXPECT_TRUE(g_pad.empty());
  // The effect offered to the unplugged pad is not kept for later either, so nothing would be
  // re-applied once the pad returns.
  EXPECT_TRUE(InputMember(player_, "__trigger_effect_left").IsUndefined());
}

}  // namespace input_player_haptics_test
