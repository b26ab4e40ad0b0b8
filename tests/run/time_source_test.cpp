// Time sources: configuration, the per-step dispatch on the virtual clock,
// state changes through the tree, destruction from callbacks, the roots and
// deferred calls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/run/TimeSource.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace time_source_test {

// What the test callback does when called; it counts its calls.
std::function<void(int32_t argc, RValue* args)> g_onFire;
// Counts calls of TestCallback. It is global because the callback is a plain function with no
// access to the fixture, and SetUp resets it for each test.
int32_t g_fired = 0;

double Real(const CValue& v) { return RValue_GetReal(&v.v); }
bool Undefined(const CValue& v) { return RValue_Kind(&v.v) == VALUE_UNDEFINED; }

// A script array of reals.
CValue Reals(std::initializer_list<double> items) {
  CValue a;
  a.v.arr = Array_Create();
  a.v.kind = VALUE_ARRAY;
  Array_SetLength(a.v.arr, int32_t(items.size()));
  int32_t i = 0;
  for (double x : items) RValue_SetReal(&a.v.arr->items[i++], x);
  return a;
}

// The native function behind each method value used here. Arguments arrive as an array of
// pointers, so they are gathered into one run of values for g_onFire. That run lives only for the
// call, so a hook must not keep a pointer into it. The count goes up before the hook runs.
RValue* TestCallback(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) {
  ++g_fired;
  std::vector<RValue> values;
  for (int32_t i = 0; i < argc; ++i) values.push_back(*args[i]);
  if (g_onFire) g_onFire(argc, values.data());
  return result;
}

// Gives each test a clean tree and a callback that counts. Sources live in a global tree under
// built-in roots, so TearDown destroys what a test made and keeps the roots. In these tests
// identifier 1 is the game root and 0 is another built-in root.
class TimeSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered only when absent, and emptied again then, so later suites
    // still find the table as they left it.
    registeredTime_ = BuiltinFunction_Count() == 0;
    if (BuiltinFunction_IndexOf("time_source_create") < 0) Function_Time_Register();
    RValue_MakeMethod(&callback_.v, &TestCallback, nullptr);
    g_fired = 0;
    g_onFire = nullptr;
  }
  void TearDown() override {
    TimeSource_DestroyAll();
    // The roots outlive DestroyAll, so a test that paused the game root and ended early would
    // leave it paused for the next one.
    TimeSource_GameRoot()->m_state = TIME_SOURCE_ACTIVE;
    // Hooks capture locals of the test body by reference, and those are gone once the body has
    // returned.
    g_onFire = nullptr;
    if (registeredTime_) BuiltinFunction_Free();
  }
  bool registeredTime_ = false;
  // A source under parent; its identifier.
  int32_t Make(int32_t parent, double period, int32_t units, double reps = 1, int32_t expiry = 1) {
    // Unit 0 is seconds and 1 is frames. The undefined value stands for no callback arguments, a
    // repetition count of -1 means endless, and expiry 0 picks the nearest step while 1 picks the
    // first step after the period.
    const CValue h = CallBuiltin("time_source_create", {parent, period, units, callback_, CValue(), reps, expiry});
    EXPECT_EQ(RValue_Kind(&h.v), VALUE_REF);
    return int32_t(RValue_RefIndex(&h.v));
  }
  // Gives null both for an unknown identifier and for a source that is not configurable.
  static CConfigurableTimeSource* Source(int32_t id) {
    CTimeSource* s = TimeSource_Find(uint32_t(id));
    return s ? s->AsConfigurable() : nullptr;
  }
  CValue callback_;  // a method value
  CConsoleCapture capture_;
};

TEST_F(TimeSourceTest, PeriodsAreStoredInTheirUnitsWithTheirWarnings) {
  const struct {
    double period;
    int32_t units;
    int64_t stored;
    const char* warning;
  } cases[] = {
      {0, 0, 1, "Second-based time source period was too low and will be clipped (min: 1e-6)."},
      {0, 1, 1, "Frame-based time source period was too low and will be clipped (min: 1)."},
      {2.5, 1, 2, "Non-integral period for a frame-based time source will be converted to an integer."},
      {1.5, 0, 1500000, nullptr},
      {1e300, 0, int64_t(0x7FFFFFFFFFFFFC00), nullptr},
  };
  // Seconds are stored as whole microseconds, so 1.5 becomes 1500000, and 0 is raised to 1. Frames
  // drop their fraction, so 2.5 becomes 2. A period of 1e300 is held at 0x7FFFFFFFFFFFFC00, the
  // largest double below 2^63, since converting a larger one to int64_t would be undefined.
  for (const auto& c : cases) {
    capture_.Clear();
    const int32_t id = Make(1, c.period, c.units);
    ASSERT_NE(Source(id), nullptr);
    EXPECT_EQ(Source(id)->m_period, c.stored) << c.period;
    if (c.warning) {
      EXPECT_NE(capture_.Text().find(c.warning), std::string::npos) << capture_.Text();
    }
    // Creating a source does not start it.
    EXPECT_EQ(Source(id)->m_state, TIME_SOURCE_INITIAL);
  }
}

TEST_F(TimeSourceTest, ConfigurationErrors) {
  const struct {
    std::vector<CValue> args;
    const char* message;
  } cases[] = {
      {{CValue(1), CValue(1), CValue(2), CValue(0)}, "Illegal time source unit type: 2"},
      {{CValue(1), CValue(1), CValue(0), CValue("x")}, "Time source callback must be a method or function"},
      {{CValue(1), CValue(1), CValue(0), CValue(-1), CValue(5)}, "Time source callback must be a method or function"},
      {{CValue(1), CValue(1), CValue(0), CValue(0), CValue(5)}, "Time source callback arguments must be an array"},
      {{CValue(1), CValue(1), CValue(0), CValue(0), CValue(), CValue(0)}, "Illegal time source repetition value: 0"},
      {{CValue(1), CValue(1), CValue(0), CValue(0), CValue(), CValue(-2)}, "Illegal time source repetition value: -2"},
      {{CValue(1), CValue(1), CValue(0), CValue(0), CValue(), CValue(1), CValue(2)},
       "Illegal time source expiry type: 2"},
      {{CValue(1), CValue(1), CValue(0)}, "time_source_create: 4-7 arguments are required"},
  };
  for (const auto& c : cases) {
    std::vector<CValue> args = c.args;
    // A real 0 in the fourth place marks where a valid callback belongs, so that each row fails
    // only for the reason it names. The values "x" and -1 are left as they are. The size test
    // comes first because one row has only three arguments.
    if (args.size() > 3 && RValue_Kind(&args[3].v) == VALUE_REAL && args[3].v.real == 0) args[3] = CValue(callback_);
    EXPECT_EQ(CallBuiltinError("time_source_create", args), c.message);
  }
  EXPECT_EQ(TimeSource_Count(), 0) << "nothing half-made stays";
}

TEST_F(TimeSourceTest, FrameSourcesCountStepsAndLateSourcesFireOnce) {
  const int32_t frames = Make(0, 3, 1);
  CallBuiltin("time_source_start", {frames});
  // A large jump in real time must not count as steps: the frame source still needs three
  // dispatches.
  TimeSource_AdvanceRealTime(50000000);
  for (int step = 1; step <= 3; ++step) {
    Dispatch_TimeSources(16666);
    EXPECT_EQ(g_fired, step == 3 ? 1 : 0) << step;
  }
  // The single repetition is used up, so the source stops by itself.
  EXPECT_EQ(Source(frames)->m_state, TIME_SOURCE_STOPPED);

  g_fired = 0;
  const int32_t late = Make(1, 1, 0, -1);
  CallBuiltin("time_source_start", {late});
  // 3.5 seconds pass in one step for a period of 1 second. The callback runs once, not three
  // times, and the remainder 3500000 mod 1000000 = 500000 is carried on.
  Dispatch_TimeSources(3500000);
  EXPECT_EQ(g_fired, 1);
  EXPECT_EQ(Source(late)->m_elapsed, 500000) << "elapsed mod period";
  // An endless source has no remaining count to report, so the getter gives undefined, while the
  // completed count still works.
  EXPECT_TRUE(Undefined(CallBuiltin("time_source_get_reps_remaining", {late})));
  EXPECT_EQ(Real(CallBuiltin("time_source_get_reps_completed", {late})), 1);
  // 1000000 - 500000 microseconds are left, reported in the source's own unit as 0.5 seconds.
  EXPECT_EQ(Real(CallBuiltin("time_source_get_time_remaining", {late})), 0.5);
}

TEST_F(TimeSourceTest, NearestExpiryFiresEarlyAndCarriesTheDeficit) {
  // The two sources differ only in expiry type, so any difference in firing below comes from that.
  const int32_t nearest = Make(1, 1, 0, 2, 0);
  const int32_t after = Make(1, 1, 0, 2, 1);
  CallBuiltin("time_source_start", {nearest});
  CallBuiltin("time_source_start", {after});
  Dispatch_TimeSources(900000);
  EXPECT_EQ(Source(nearest)->m_completed, 1u);
  // Firing at 900000 is 100000 early. The shortfall is kept as negative elapsed time, which makes
  // the next period longer and stops the early firings from adding up.
  EXPECT_EQ(Source(nearest)->m_elapsed, -100000);
  EXPECT_EQ(Source(after)->m_completed, 0u);
  // The second source reaches 1300000 and fires. The nearest one goes from -100000 to 300000,
  // still 700000 short, which is more than this step of 400000.
  Dispatch_TimeSources(400000);
  EXPECT_EQ(Source(after)->m_completed, 1u);
  EXPECT_EQ(Source(nearest)->m_completed, 1u) << "300000 of 1000000: not near yet";
}

TEST_F(TimeSourceTest, StatesFollowTheTree) {
  const int32_t child = Make(1, 1, 1, 3);
  const int32_t grandchild = Make(child, 1, 1, 3);
  // Starting a source starts its descendants too, so the grandchild becomes active without a call
  // of its own.
  CallBuiltin("time_source_start", {child});
  EXPECT_EQ(Source(grandchild)->m_state, TIME_SOURCE_ACTIVE);
  // Pausing the root reaches through the whole tree, and the dispatch that follows fires nothing.
  CallBuiltin("time_source_pause", {1});
  EXPECT_EQ(Real(CallBuiltin("time_source_get_state", {1})), TIME_SOURCE_PAUSED);
  EXPECT_EQ(Source(grandchild)->m_state, TIME_SOURCE_PAUSED);
  Dispatch_TimeSources(1000);
  EXPECT_EQ(g_fired, 0);
  CallBuiltin("time_source_start", {grandchild});
  Dispatch_TimeSources(1000);
  EXPECT_EQ(g_fired, 1) << "started while the root is paused: its own state counts";
  CallBuiltin("time_source_resume", {1});
  EXPECT_EQ(Source(child)->m_state, TIME_SOURCE_ACTIVE);

  // Stop, then start: the remaining repetitions go on.
  CallBuiltin("time_source_stop", {grandchild});
  EXPECT_EQ(Source(grandchild)->m_state, TIME_SOURCE_STOPPED);
  // One of three repetitions was used, leaving 2. Stopping and starting again keeps that number.
  EXPECT_EQ(Source(grandchild)->m_remaining, 2);
  CallBuiltin("time_source_start", {grandchild});
  EXPECT_EQ(Source(grandchild)->m_remaining, 2);
  // Reset also passes down the tree: it is called on the child and checked on the grandchild.
  CallBuiltin("time_source_reset", {child});
  EXPECT_EQ(Source(grandchild)->m_state, TIME_SOURCE_INITIAL);

  capture_.Clear();
  // The roots refuse these calls with a printed line and raise no error. Root 0 has no state to
  // change at all, while root 1 could be paused above but not stopped.
  CallBuiltin("time_source_start", {0});
  CallBuiltin("time_source_stop", {1});
  CallBuiltin("time_source_reset", {0});
  EXPECT_EQ(capture_.Text(),
            "Error: Cannot change the state of a stateless built-in time source\n"
            "Error: Cannot stop a built-in time source\n"
            "Error: Cannot reset a built-in time source\n");
}

TEST_F(TimeSourceTest, CallbacksMayDestroyTheirOwnSourceAndMakeNewOnes) {
  const int32_t self = Make(1, 1, 1, -1);
  int32_t made = 0;
  // The hook runs while the dispatch is walking the tree and changes that tree under it: the
  // firing source is destroyed and a sibling is added and started. The walk has to cope with both.
  g_onFire = [&](int32_t, RValue*) {
    CallBuiltin("time_source_destroy", {self});
    EXPECT_TRUE(TimeSource_Find(uint32_t(self)) == nullptr) << "unregistered at once";
    made = Make(1, 1, 1);
    CallBuiltin("time_source_start", {made});
  };
  CallBuiltin("time_source_start", {self});
  Dispatch_TimeSources(1000);
  EXPECT_EQ(g_fired, 1);
  // Only the new source is left under the root.
  EXPECT_EQ(TimeSource_GameRoot()->m_children.size(), 1u) << "the firing source is deleted right after";
  EXPECT_EQ(Source(made)->m_completed, 0u) << "a source made while firing has not been ticked";
  // Without this the new source's own firing would run the hook again, destroying a missing source
  // and making one more.
  g_onFire = nullptr;
  Dispatch_TimeSources(1000);
  EXPECT_EQ(Source(made)->m_completed, 1u);
}

TEST_F(TimeSourceTest, ArgumentsAreCopiedAndPassed) {
  CValue list = Reals({7, 7});
  double seen = 0;
  int32_t count = 0;
  g_onFire = [&](int32_t argc, RValue* args) {
    count = argc;
    seen = RValue_GetReal(&args[1]);
  };
  // The list holds 7, 7 at creation. Its second item is set to 9 afterwards, and the callback
  // still receives 7, so the copy is taken at creation and not at firing.
  const CValue h = CallBuiltin("time_source_create", {1, 1, 1, callback_, list, 1, 1});
  const int32_t id = int32_t(RValue_RefIndex(&h.v));
  RValue_SetReal(&list.v.arr->items[1], 9);
  CallBuiltin("time_source_start", {id});
  Dispatch_TimeSources(1000);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(seen, 7) << "the source keeps its own copy";
}

TEST_F(TimeSourceTest, GettersRootsAndMissingSources) {
  capture_.Clear();
  // Asking a root for something it lacks gives undefined with no message. An unknown identifier
  // also gives undefined but prints an error.
  EXPECT_TRUE(Undefined(CallBuiltin("time_source_get_period", {0})));
  EXPECT_TRUE(Undefined(CallBuiltin("time_source_get_parent", {1})));
  EXPECT_EQ(Real(CallBuiltin("time_source_get_state", {1})), TIME_SOURCE_ACTIVE);
  EXPECT_EQ(capture_.Text(), "");
  EXPECT_TRUE(Undefined(CallBuiltin("time_source_get_units", {987654})));
  EXPECT_EQ(capture_.Text(), "Error: Index 987654 does not correspond to an existing time source\n");

  const int32_t a = Make(1, 2, 0);
  const int32_t b = Make(a, 3, 1);
  EXPECT_EQ(Real(CallBuiltin("time_source_get_parent", {b})), a);
  EXPECT_EQ(Real(CallBuiltin("time_source_get_period", {a})), 2);
  EXPECT_EQ(Real(CallBuiltin("time_source_get_units", {b})), 1);
  // Only direct children are listed, so b, which sits under a, is not among them.
  const CValue children = CallBuiltin("time_source_get_children", {1});
  ASSERT_EQ(children.v.arr->length, 1);
  EXPECT_EQ(RValue_GetReal(&children.v.arr->items[0]), a);
  EXPECT_GT(b, a);
  // The count covers a and b but not the built-in roots.
  EXPECT_EQ(TimeSource_Count(), 2);
  // None of the starting values is 2, so the check below passes only if the hook really writes the
  // count.
  ResourceCounts counts{0, -1, 0};
  ASSERT_TRUE(Misc_Hooks.resourceCounts);
  EXPECT_TRUE(Misc_Hooks.resourceCounts(ResourceFamily::TimeSources, &counts));
  EXPECT_EQ(counts.count, 2) << "what debug_event(\"ResourceCounts\") reports";

  // Both conversions are 60 / x, so 0.5 gives 120 either way. Zero and negative input give
  // infinity.
  const struct { double x, bpm; } beats[] = {{0.5, 120}, {0, INFINITY}, {-1, INFINITY}};
  for (const auto& c : beats) {
    EXPECT_EQ(Real(CallBuiltin("time_bpm_to_seconds", {c.x})), c.bpm) << c.x;
    EXPECT_EQ(Real(CallBuiltin("time_seconds_to_bpm", {c.x})), c.bpm) << c.x;
  }
}

TEST_F(TimeSourceTest, DestroyingRootsAndTrees) {
  const int32_t a = Make(1, 1, 1);
  const int32_t b = Make(a, 1, 1);
  capture_.Clear();
  // a still has b below it, so a plain destroy is refused and both stay.
  CallBuiltin("time_source_destroy", {a});
  CallBuiltin("time_source_destroy", {1});
  EXPECT_EQ(capture_.Text(), "Error: Cannot destroy the time source (index " + std::to_string(a) +
                                 ") until its children have been destroyed\n"
                                 "Error: Cannot destroy a built-in time source\n");
  // The second argument asks for the whole tree to be destroyed. Applied to a root it removes
  // everything below and leaves the root itself.
  CallBuiltin("time_source_destroy", {1, true});
  EXPECT_FALSE(TimeSource_Exists(uint32_t(a)));
  EXPECT_FALSE(TimeSource_Exists(uint32_t(b)));
  EXPECT_TRUE(TimeSource_Exists(1));
  EXPECT_TRUE(TimeSource_GameRoot()->m_children.empty());

  capture_.Clear();
  const CValue created = CallBuiltin("time_source_create", {42424242, 1, 1, callback_});
  // A missing parent prints an error and returns a reference with index -1, so callers must check
  // the index and not only the kind.
  EXPECT_EQ(RValue_RefIndex(&created.v), -1);
  EXPECT_EQ(capture_.Text(), "Error: Index 42424242 does not correspond to an existing time source\n");
}

TEST_F(TimeSourceTest, DeferredCallsRunAtOnceAndDeleteThemselves) {
  // A deferred call is already running when it is returned, with no start call. Its period is 2
  // frames, so it fires on the second dispatch.
  const CValue later = CallBuiltin("call_later", {2, 1, callback_});
  ASSERT_EQ(RValue_Kind(&later.v), VALUE_REF);
  // The deferred call is hidden from the time_source functions, though it is included in the total
  // count.
  EXPECT_FALSE(Real(CallBuiltin("time_source_exists", {later})));
  EXPECT_EQ(TimeSource_Count(), 1);
  Dispatch_TimeSources(1000);
  Dispatch_TimeSources(1000);
  EXPECT_EQ(g_fired, 1);
  EXPECT_EQ(TimeSource_Count(), 0) << "deleted by the walk that fired it";

  // The fourth argument makes the call repeat. It fires on each of the two dispatches, taking the
  // total from 1 to 3, and stays until it is cancelled.
  const CValue loop = CallBuiltin("call_later", {1, 1, callback_, true});
  Dispatch_TimeSources(1000);
  Dispatch_TimeSources(1000);
  EXPECT_EQ(g_fired, 3);
  CallBuiltin("call_cancel", {loop});
  EXPECT_EQ(TimeSource_Count(), 0);

  const int32_t made = Make(1, 1, 1);
  capture_.Clear();
  // call_cancel does not accept an ordinary source: it reports the identifier as missing, and the
  // source made above is not a deferred call.
  CallBuiltin("call_cancel", {made});
  EXPECT_EQ(capture_.Text(),
            "Error: Index " + std::to_string(made) + " does not correspond to an existing time source\n");
  CallBuiltin("call_cancel", {2});
  EXPECT_NE(capture_.Text().find("Error: Cannot destroy a built-in time source\n"), std::string::npos);
}

TEST_F(TimeSourceTest, AMethodHeldOnlyByItsSourceSurvivesCollections) {
  // The source's callback proxy lives in the global container, as in a game.
  if (!GlobalObjectContainer) Object_CreateGlobals(0);
  // Torture mode puts the collector under stress, so a reference it fails to see shows up here and
  // not at random in a game.
  GC_SetTorture(true);
  int32_t id = -1;
  {
    // The inner scope ends the local method value before the collections below, leaving the source
    // as its only holder.
    CValue method;
    RValue_MakeMethod(&method.v, &TestCallback, nullptr);
    const CValue h = CallBuiltin("time_source_create", {1, 1, 1, method});
    id = RValue_RefIndex(&h.v);
  }
  for (int k = 0; k < 20; ++k) GC_SafePoint();
  CallBuiltin("time_source_start", {id});
  Dispatch_TimeSources(1000);
  EXPECT_EQ(g_fired, 1);
  // The mode is global, so it is switched off again for the tests that follow.
  GC_SetTorture(false);
}

}  // namespace time_source_test
