// The rebinding scan driven through its public functions over scripted
// frames: the wait for a quiet keyboard, the captured key, every failure
// code reaching the failure callback, abort, the callbacks' checks, the
// time left on the virtual clock and the scan parameters.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "scriptlibs/input/players/InputPlayerPublic.h"
#include "scriptlibs/input/sources/InputSources.h"
#include "tests/scriptlibs/input/bindings/live_fixture.h"

namespace binding_scan_functions_test {

// Drives a scan frame by frame. A test writes key events against frame numbers, starts the scan
// through the public function, steps frames with Tick() and then reads two things: the player's
// __rebind_state and g_scanCalls, where the recording callbacks leave texts such as "success key
// 67" or "failure -20". The order matters: parameters are stored on the player and may be set
// before or during a scan, while events must be scripted before the tick that is to play them.
// Time passes through Advance(), so time-outs are exact to the millisecond.
class ScanFunctionsTest : public InputLiveBindingsTest {
 protected:
  void SetUp() override {
    InputLiveBindingsTest::SetUp();
    Hold(0, -1);
    Tick();
  }
  void Start(int32_t player = 0) { Call(qxl_Script_input_binding_scan_start, {Success(), Failure(), CValue(player)}); }
  // 0 is no scan (after a refused start, a failure or an abort), 1 is started but waiting for held
  // keys to be let go, 2 is scanning for a new press.
  double RebindState(int32_t player = 0) const { return InputMember(Player(player), "__rebind_state").Real(); }
  // Zero is ambiguous: it is returned when the scan is over and also on the last millisecond of
  // one still running, so tests pair it with g_scanCalls or the state.
  double Remaining(int32_t player = 0) {
    return Call(qxl_Script_input_binding_scan_time_remaining, {CValue(player)}).Real();
  }
  // The frame number the next Tick() steps.
  static std::string At(int32_t ahead = 0) { return std::to_string(Frame_Timing.framesRun + ahead); }
};

bool Says(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST_F(ScanFunctionsTest, AHeldKeyIsWaitedOutAndTheNextPermittedPressIsCaptured) {
  // Traced by tick: the first presses A, the second still holds it, the third releases it and
  // moves the scan to state 2, the fourth presses B and the fifth presses C.
  Script(At() + " keydown 65\n" + At(2) + " keyup 65\n" + At(3) + " keydown 66\n" + At(4) + " keydown 67\n");
  Tick();
  // The letter is stored as its key code, 66, which is why the scripted keydown 66 is passed over.
  Call(qxl_Script_input_binding_scan_params_set, {CValue("B")});
  Start();
  EXPECT_EQ(RebindState(), 1);
  Tick();  // A still held
  EXPECT_EQ(RebindState(), 1);
  EXPECT_TRUE(Says(TracedTick(), "Now scanning for a new binding from player 0"));
  EXPECT_EQ(RebindState(), 2);
  Tick();  // B is ignored
  EXPECT_TRUE(g_scanCalls.empty());
  Tick();
  // B has no keyup in the script, so it is still down here: a held ignored key does not hide the
  // next permitted one.
  EXPECT_EQ(g_scanCalls, std::vector<std::string>{"success key 67"});
  EXPECT_FALSE(Call(qxl_Script_input_binding_scan_in_progress).Bool());
  EXPECT_EQ(Remaining(), 0);
}

TEST_F(ScanFunctionsTest, EveryFailureReachesTheFailureCallback) {
  using Step = std::function<void()>;
  const Step nothing = [] {};
  const struct {
    const char* what;
    Step before;  // before the start
    // The same action can give another code depending on which side of the start it falls:
    // clearing the sources before it leaves nothing to scan (-10), clearing them after it counts
    // as a change of sources (-11).
    Step during;  // after the start, before the tick
    const char* code;
  } cases[] = {
      {"touch",
       [this] {
         Call(qxl_Script_input_source_clear, {CValue(0)});
         // The touch source is pushed straight into the player's array, without going through
         // input_source_add.
         CallBuiltin("array_push", {InputMember(Player(0), "__source_array"), Touch()});
       },
       nothing, "-10"},
      {"no source", [this] { Call(qxl_Script_input_source_clear, {CValue(0)}); }, nothing, "-10"},
      {"a new source", nothing, [this] { Call(qxl_Script_input_source_add, {Pads()[4]}); }, "-11"},
      {"cleared", nothing, [this] { Call(qxl_Script_input_source_clear, {CValue(0)}); }, "-11"},
      {"empty filter", nothing,
       [this] {
         // An empty array is a filter that lets no source through and fails at once with -15. An
         // undefined filter means that there is no filter.
         Call(qxl_Script_input_binding_scan_params_set, {CValue(), CValue(), Array({})});
       },
       "-15"},
      {"inactive", nothing, [this] { Call(qxl_Script_input_player_active_set, {CValue(false)}); }, "-17"},
      {"disconnected",
       [this] {
         PlugPad(4);
         Call(qxl_Script_input_source_set, {Pads()[4]});
         Tick();
         // Twelve false entries replace the connection list after the tick, so the pad in slot 4
         // reads as disconnected by the time the scan starts.
         SetState("__gamepad_connections_internal", CallBuiltin("array_create", {CValue(12), CValue(false)}));
       },
       nothing, "-16"},
      {"timed out", nothing, [this] { Advance(10001); }, "-20"},
      {"aborted", nothing, [this] { Call(qxl_Script_input_binding_scan_abort); }, "-30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already run SetUp() for the first row and will run TearDown() after the
    // last, so tearing down first keeps the calls paired.
    TearDown();
    SetUp();
    c.before();
    Start();
    c.during();
    Tick();
    // Comparing with a list of one also catches a second report, for example a tick that fails
    // again after the abort has already called the callback.
    EXPECT_EQ(g_scanCalls, std::vector<std::string>{std::string("failure ") + c.code});
    EXPECT_EQ(RebindState(), 0);
  }
}

TEST_F(ScanFunctionsTest, TheTimeOutComesOnlyAfterTenThousandMilliseconds) {
  Start();
  EXPECT_EQ(Remaining(), 10000);  // in the tick of the start
  Advance(4000);
  Tick();
  EXPECT_EQ(Remaining(), 6000);
  Advance(6000);
  // 4,000 + 6,000 makes 10,000 elapsed. Nothing is left, but the time-out needs more than 10,000,
  // so the scan goes on.
  Tick();  // exactly 10,000: still scanning
  EXPECT_TRUE(g_scanCalls.empty());
  EXPECT_EQ(Remaining(), 0);
  // A second start drops the first failure callback and the time spen
  Call(qxl_Script_input_binding_scan_start, {Success(), CValue()});
  // The restart came while the first scan was still running, and the full time shows that the
  // start time was taken anew.
  EXPECT_EQ(Remaining(), 10000);
  Advance(10001);
  const std::string traced = TracedTick();
  EXPECT_TRUE(Says(traced, "Binding scan for player 0 failed (error=-20)")) << traced;
  // The first start's Failure() would have recorded a text here. The second gave undefined, so the
  // time-out shows in the trace alone.
  EXPECT_TRUE(g_scanCalls.empty());
  // A start time ahead of the clock never gives more than the whole time.
  Start();
  // Elapsed time is -500 here, which would give 10,500 without the upper limit. The next write
  // makes it 20,000, which would give -10,000 without the lower one.
  CallBuiltin("variable_struct_set", {Player(0), CValue("__rebind_start_time"), StateField("__current_time") + 500});
  EXPECT_EQ(Remaining(), 10000);
  CallBuiltin("variable_struct_set", {Player(0), CValue("__rebind_start_time"), StateField("__current_time") - 20000});
  EXPECT_EQ(Remaining(), 0);
}

TEST_F(ScanFunctionsTest, AbortReportsEachScanningPlayerInOrderAndNothingElse) {
  {
    CConsoleCapture capture;
    // Player 2 has no scan, so aborting it is neither an error nor a reported failure.
    Call(qxl_Script_input_binding_scan_abort, {CValue(2)});
    EXPECT_EQ(capture.Text(), "");
  }
  // Started as 3 and then 1, so the trace below, 1 before 3, shows that the abort goes by player
  // index and not by order of start.
  for (int32_t p : {3, 1}) {
    Hold(p, p + 5);
    Start(p);
  }
  {
    CConsoleCapture capture;
    Call(qxl_Script_input_binding_scan_abort, {CValue(-3)});
    const std::string traced = capture.Text();
    EXPECT_EQ(traced,
              "Input: Binding scan for player 1 failed (error=-30)\nInput: Binding scan for player 3 failed "
              "(error=-30)\n");
  }
  // The recorded texts carry no player, so they prove only the number of calls; the order rests on
  // the trace.
  EXPECT_EQ(g_scanCalls, (std::vector<std::string>{"failure -30", "failure -30"}));
  // -3 means every player only to the abort.
  const struct {
    ScriptFunction script;
    std::vector<CValue> args;
  } others[] = {
      {&qxl_Script_input_binding_scan_in_progress, {CValue(-3)}},
      {&qxl_Script_input_binding_scan_time_remaining, {CValue(-3)}},
      {&qxl_Script_input_binding_scan_start, {Success(), CValue(), CValue(-3)}},
      {&qxl_Script_input_binding_scan_params_set, {CValue(), CValue(), CValue(), CValue(-3)}},
      {&qxl_Script_input_binding_scan_params_get, {CValue(-3)}},
      {&qxl_Script_input_binding_scan_params_clear, {CValue(-3)}},
  };
  // The player index is the last argument of these scripts, and the ones before it are legal or
  // left undefined, so the index is the one thing left to refuse.
  for (const auto& c : others) EXPECT_TRUE(Says(ErrorOf(c.script, c.args), "Invalid player index provided (-3)"));
}

TEST_F(ScanFunctionsTest, StartRefusesIllegalCallbacksAndAnOldStyleIndex) {
  // Being a number is not enough for a callback: this one is refused although the message reports
  // typeof=number.
  const CValue missing = CValue(999999);
  const struct {
    std::vector<CValue> args;
    const char* message;
  } cases[] = {
      {{CValue(), Failure()}, "Binding scan success callback set to an illegal value (typeof=undefined)"},
      {{missing, Failure()}, "Binding scan success callback set to an illegal value (typeof=number)"},
      {{Success(), CValue("f")}, "Binding scan failure callback set to an illegal value (typeof=string)"},
      {{Success(), Failure(), CValue("1")},
       "Usage of input_binding_scan_start() has changed. Please refer to documentation for details"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Says(ErrorOf(qxl_Script_input_binding_scan_start, c.args), c.message)) << c.message;
    // A refused start must leave the player idle, so the arguments have to be checked before any
    // scan state is written.
    EXPECT_EQ(RebindState(), 0);
  }
  // The failure callback may be left out, but the success callback may not, as the first row
  // shows.
  EXPECT_EQ(ErrorOf(qxl_Script_input_binding_scan_start, {Success()}), "(no error)");
  EXPECT_EQ(RebindState(), 1);
}

TEST_F(ScanFunctionsTest, ParametersAreStoredAsSetsOfTextsAndReportedBack) {
  const struct {
    CValue ignore;
    std::vector<std::string> names;
  } cases[] = {
      {CValue("A"), {"65"}},
      {CValue("a"), {"97"}},
      {CValue("ab"), {"97"}},
      {CValue(13), {"13"}},
      {Array({CValue("mouse wheel up"), CValue("mouse wheel down"), CValue(13), CValue("\r")}),
       {"13", "mouse wheel down", "mouse wheel up"}},
  };
  for (const auto& c : cases) {
    // A call replaces the earlier set. If it added to it, the second row would report both 65 and
    // 97.
    Call(qxl_Script_input_binding_scan_params_set, {c.ignore});
    const CValue report = Call(qxl_Script_input_binding_scan_params_get);
    const CValue names = InputMember(report, "__ignore_array");
    std::vector<std::string> got;
    for (int32_t i = 0; i < names.Length(); ++i) {
      // Codes are kept as texts, so 13 and "\r" both become "13" and count once. Of a longer text
      // that is no known name only the first character counts: "ab" gives 97.
      ASSERT_EQ(names[i].Kind(), uint32_t(VALUE_STRING));
      got.push_back(InputText(names[i]));
    }
    // The names come from a set, so their order is not part of the check.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.names);
    EXPECT_TRUE(InputMember(report, "__allow_array").IsUndefined());
    EXPECT_TRUE(InputMember(report, "__source_filter").IsUndefined());
  }
  // One source alone is kept as a list of it; a later call without it clears i
  const CValue keyboard = StateField("__source_keyboard");
  Call(qxl_Script_input_binding_scan_params_set, {CValue(), Array({}), keyboard});
  const CValue filter = InputMember(Player(0), "__rebind_source_filter");
  ASSERT_EQ(filter.Length(), 1);
  // The list holds the source struct itself, not a copy.
  EXPECT_EQ(filter[0].Obj(), keyboard.Obj());
  // The report hands out the player's own filter array, so a caller that changes it changes the
  // stored parameters.
  EXPECT_EQ(InputMember(Call(qxl_Script_input_binding_scan_params_get), "__source_filter").Obj(), filter.Obj());
  // An empty allow set is reported as an empty array, distinct from the undefined that stands for
  // no set at all.
  EXPECT_EQ(InputMember(Call(qxl_Script_input_binding_scan_params_get), "__allow_array").Length(), 0);
  EXPECT_TRUE(Says(ErrorOf(qxl_Script_input_binding_scan_params_set, {CValue(), CValue(), CValue(5)}),
                   "Usage of input_binding_scan_params_set() has changed. Please refer to documentation for details"));
  EXPECT_EQ(InputMember(Player(0), "__rebind_source_filter").Obj(), filter.Obj());  // nothing stored
}

TEST_F(ScanFunctionsTest, AnEmptyAllowSetWaitsForTheTimeOut) {
  Call(qxl_Script_input_binding_scan_params_set, {CValue(), Array({})});
  // The press falls on the second tick, when the scan is already in state 2, so only the empty
  // allow set can keep it from being captured.
  Script(At(1) + " keydown 65\n");
  Start();
  Tick();
  EXPECT_EQ(RebindState(), 2);  // nothing permitted is held
  Advance(10000);
  Tick();
  EXPECT_TRUE(g_scanCalls.empty());
  Advance(1);
  Tick();
  EXPECT_EQ(g_scanCalls, std::vector<std::string>{"failure -20"});
}

TEST_F(ScanFunctionsTest, AFilterElementThatIsNoSourceRaisesOnlyWhileScanning) {
  // Setting the parameters does not look inside the array, whereas a bare 5 in its place is
  // refused at once.
  Call(qxl_Script_input_binding_scan_params_set, {CValue(), CValue(), Array({CValue(5)})});
  Start();
  EXPECT_EQ(MessageOf([&] { Tick(); }), "(no error)");  // state 1 asks the player's own sources
  EXPECT_TRUE(Says(MessageOf([&] { Tick(); }), "Value in filter array is not a source (index 0, 5)"));
}

TEST_F(ScanFunctionsTest, ClearingTheParametersActsFromTheNextStep) {
  Call(qxl_Script_input_binding_scan_params_set, {CValue(65)});
  // The key goes down on the tick after the clearing. If the start had copied the ignore set, 65
  // would still be passed over.
  Script(At(1) + " keydown 65\n");
  Start();
  Tick();
  EXPECT_EQ(RebindState(), 2);
  Call(qxl_Script_input_binding_scan_params_clear);
  EXPECT_EQ(RebindState(), 2);  // the run state is untouched
  Tick();
  EXPECT_EQ(g_scanCalls, std::vector<std::string>{"success key 65"});
}

}  // namespace binding_scan_functions_test
