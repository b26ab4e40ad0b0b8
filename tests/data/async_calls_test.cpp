// Queued script calls: run first in the next pass with the global object as
// self and other, results released, the list empty afterwards; a queued
// argument nothing else holds survives collections until its call has run;
// a failing call does not take the calls after it along.
#include <string>
#include <vector>

#include "engine/script/CompiledScript.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "tests/data/async_fixture.h"
#include "tests/support/error_text.h"

namespace async_calls_test {

namespace {

using namespace asynctest;

// Queues native functions as script calls, runs them with Async_ProcessRequests and checks what
// each call saw. The callbacks are plain functions without a fixture pointer, so they reach the
// running test through globals: g_calls points at the fixture's calls_ from SetUp to TearDown, and
// RecordCall appends to it. The tests cover order and queueing during a pass, the lifetime of
// arguments, a failing call and forgetting the queue.
struct CallSeen {
  CInstance* self;
  CInstance* other;
  std::string argument;
  bool argumentIsLiveStruct;
};
std::vector<CallSeen>* g_calls = nullptr;
ZqrObjectBase* g_watched = nullptr;
// Weak, so that watching the struct does not itself keep it alive.
CWeakRef* g_watch = nullptr;

// Records the call and returns a new string, which the pass must release (a
// leak shows in the sanitizer build).
RValue* RecordCall(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {
  CallSeen seen{self, other, "", false};
  if (argc > 0) {
    if (RValue_Kind(args[0]) == VALUE_OBJECT) {
      // Stays false in tests that set no watch. The address is compared with the weak reference's
      // target, so a struct already collected would not match.
      seen.argumentIsLiveStruct = g_watch != nullptr && g_watch->Target() == args[0]->obj;
      seen.argument = "struct";
    } else {
      seen.argument = ValueText(args[0]);
    }
  }
  g_calls->push_back(seen);
  RValue_InitString(result, "the call's result");
  return result;
}

// Queues a call of RecordCall with "from call" while running.
RValue* QueueAnother(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {
  // Records before queueing, so "second" comes ahead of "from call" in the log.
  RecordCall(self, other, result, argc, args);
  CValue method = CValue::Method(&RecordCall, nullptr);
  CValue argument("from call");
  Async_QueueScriptCall(&method.v, &argument.v);
  return result;
}

RValue* Fail(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  Error_Raise("callback failed");
  return result;
}

class AsyncCallsTest : public AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    // Each test has its own fixture object, so the pointer is set anew here and cleared in
    // TearDown before calls_ goes away.
    g_calls = &calls_;
  }
  void TearDown() override {
    g_calls = nullptr;
    g_watched = nullptr;
    g_watch = nullptr;
    AsyncTest::TearDown();
  }
  static void Queue(ScriptFunction fn, const CValue& argument) {
    // This handle ends with the function, so from then on the queue has to keep the method alive.
    CValue method = CValue::Method(fn, nullptr);
    Async_QueueScriptCall(&method.v, &argument.v);
  }
  std::vector<CallSeen> calls_;
};

TEST_F(AsyncCallsTest, CallsRunFirstWithTheGlobalObjectAndLeaveTheListEmpty) {
  // Queued ahead of the calls on purpose: the script below notes how many calls had run when the
  // event arrived.
  Async_QueueEvent(NewMap(0), ASYNC_EVENT_SYSTEM);
  int32_t callsBeforeEvent = -1;
  TheLog().scripts[ASYNC_EVENT_SYSTEM] = [&] { callsBeforeEvent = static_cast<int32_t>(calls_.size()); };
  Queue(&RecordCall, CValue(1.0));
  Queue(&QueueAnother, CValue("second"));
  Queue(&RecordCall, CValue());
  EXPECT_EQ(Async_QueuedScriptCallCount(), 3);
  EXPECT_TRUE(calls_.empty()) << "queued, not run";

  Async_ProcessRequests();
  ASSERT_EQ(calls_.size(), 4u);
  // Numbers print through %g and strings gain quotes. "from call" is last because it was queued
  // during the pass, behind the third call, and still runs in that pass.
  const char* arguments[] = {"1", "\"second\"", "undefined", "\"from call\""};
  for (size_t i = 0; i < calls_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Script_Object(calls_[i].self), GlobalStruct);
    EXPECT_EQ(Script_Object(calls_[i].other), GlobalStruct);
    EXPECT_EQ(calls_[i].argument, arguments[i]);
  }
  EXPECT_EQ(callsBeforeEvent, 4) << "the calls run before the requests";
  EXPECT_EQ(Async_QueuedScriptCallCount(), 0);

  Async_ProcessRequests();
  EXPECT_EQ(calls_.size(), 4u) << "each call runs once";
}

TEST_F(AsyncCallsTest, QueuedArgumentSurvivesCollectionsUntilItsCallRuns) {
  {
    // The inner scope ends the test's own handle, leaving the queued call as the struct's only
    // holder.
    CValue argument = CValue::NewStruct();
    g_watched = argument.Obj();
    g_watch = Watch(g_watched);
    Queue(&RecordCall, argument);
  }
  GC_Collect(4);
  GC_Collect(4);
  ASSERT_EQ(g_watch->Target(), g_watched) << "held by the queued call";
  Async_ProcessRequests();
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_TRUE(calls_[0].argumentIsLiveStruct);
  // The log kept only text and a flag, so nothing in the test holds the struct any more.
  GC_Collect(4);
  EXPECT_EQ(g_watch->Target(), nullptr) << "let go once the call has run";
}

TEST_F(AsyncCallsTest, FailingCallIsDroppedAndTheRestRunNextPass) {
  Queue(&RecordCall, CValue(1.0));
  Queue(&Fail, CValue());
  Queue(&RecordCall, CValue(3.0));
  EXPECT_EQ(MessageOf([] { Async_ProcessRequests(); }), "callback failed");
  // The error leaves the pass at the second call: the first is recorded, the failing one is
  // already off the list, and the third still waits.
  EXPECT_EQ(calls_.size(), 1u);
  EXPECT_EQ(Async_QueuedScriptCallCount(), 1);
  Async_ProcessRequests();
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[1].argument, "3");
  EXPECT_EQ(Async_QueuedScriptCallCount(), 0);
}

TEST_F(AsyncCallsTest, ForgettingDropsQueuedCalls) {
  Queue(&RecordCall, CValue("never"));
  // Processing afterwards shows that the call is really gone, not merely left out of the count.
  Async_ForgetRequests();
  EXPECT_EQ(Async_QueuedScriptCallCount(), 0);
  Async_ProcessRequests();
  EXPECT_TRUE(calls_.empty());
}

}  // namespace

}  // namespace async_calls_test
