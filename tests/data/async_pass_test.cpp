// The request list and the per-frame pass over a fake instance dispatch:
// order of completion, new request fields, which completion numbers reach
// the instances, async_load around events, progress reports, the walk's
// restart, events that make requests, script errors escaping an event, and
// the shutdown forget.
#include <climits>
#include <cstring>
#include <thread>

#include "engine/data/BufferTable.h"
#include "engine/platform/Lock.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/Error.h"
#include "tests/data/async_fixture.h"
#include "tests/support/error_text.h"

namespace async_pass_test {

namespace {

using namespace asynctest;

// Drives the request list by hand: a test puts requests on it, runs Async_ProcessRequests and
// compares TheLog() with the numbers and maps it expects. NewRequest inserts at the head unless
// its third argument is true, while queued events go to the tail, so the way a request is made
// decides when it fires. LiveMaps() against mapsBefore_ shows whether the result, progress and
// headers maps were all destroyed.
class AsyncPassTest : public AsyncTest {};

// The dialog request is made last but goes in at the head, while the queued events stay behind it
// in the order they were queued. The pass therefore fires 63 first, then 70 with map a and 72 with
// map b.
TEST_F(AsyncPassTest, QueuedEventsFireInOrderAfterNewerHeadRequests) {
  const int32_t a = NewMap(1);
  const int32_t b = NewMap(2);
  Async_QueueEvent(a, ASYNC_EVENT_VIDEO);
  Async_QueueEvent(b, ASYNC_EVENT_SAVE_LOAD);
  Probe& dialog = P();
  dialog.completeResult = ASYNC_EVENT_DIALOG;
  dialog.map = NewMap(3);
  NewRequest(&dialog, ASYNC_STATE_FINISHED);  // newest, at the head
  EXPECT_EQ(Numbers(), std::vector<int32_t>{}) << "nothing fires before the pass";

  Async_ProcessRequests();
  ASSERT_EQ(Numbers(), (std::vector<int32_t>{63, 70, 72}));
  EXPECT_EQ(TheLog().fired[0].content.at("k"), "3");
  EXPECT_EQ(TheLog().fired[1].asyncLoad, a);
  EXPECT_EQ(TheLog().fired[1].content.at("k"), "1");
  EXPECT_EQ(TheLog().fired[2].asyncLoad, b);
  EXPECT_EQ(TheLog().fired[2].content.at("k"), "2");
  EXPECT_EQ(dialog.completions, 1);
  EXPECT_EQ(dialog.cleanups, 1);
  EXPECT_EQ(Async_RequestList(), nullptr);
  EXPECT_EQ(LiveMaps(), mapsBefore_) << "every result map and headers map is gone";

  Async_ProcessRequests();
  EXPECT_EQ(Numbers().size(), 3u) << "each request completes once";
}

TEST_F(AsyncPassTest, NewRequestsTakeTheSharedIdAndStartFresh) {
  const int32_t first = *Async_NextRequestId();
  Probe& p = P();
  HTTP_REQ_CONTEXT* http = new HTTP_REQ_CONTEXT("http://a/b", 8, &ProbeComplete, &ProbeCleanup, &p, false);
  HTTP_REQ_CONTEXT* queued = Async_QueueEvent(-1, ASYNC_EVENT_SYSTEM);
  // The returned request is not needed, but it still takes first + 2, which is why bare gets first
  // + 3 and the counter ends at first + 4.
  Async_QueueEventWithBuffer(-1, -1, ASYNC_EVENT_SYSTEM);
  HTTP_REQ_CONTEXT* bare = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, true);
  EXPECT_EQ(http->id, first);
  EXPECT_EQ(queued->id, first + 1);
  EXPECT_EQ(bare->id, first + 3);
  EXPECT_EQ(*Async_NextRequestId(), first + 4);

  ASSERT_NE(http->data, nullptr);
  // Fresh body bytes are 0xFF rather than zero; only dataSize, still 0, tells how much of the
  // buffer has been filled.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(http->data[i], 0xFF);
  EXPECT_EQ(http->dataCapacity, 8);
  EXPECT_EQ(http->dataSize, 0);
  EXPECT_EQ(http->contentLength, -1);
  EXPECT_EQ(http->httpStatus, 200);
  EXPECT_EQ(http->state, ASYNC_STATE_CREATED);
  EXPECT_FALSE(http->finished);
  EXPECT_EQ(http->onProgress, nullptr);
  EXPECT_STREQ(http->url, "http://a/b");
  EXPECT_EQ(bare->data, nullptr);
  EXPECT_EQ(bare->url, nullptr);
  EXPECT_EQ(queued->state, ASYNC_STATE_FINISHED) << "queued events are born finished";

  HTTP_REQ_CONTEXT* all[] = {http, queued, bare};
  for (HTTP_REQ_CONTEXT* r : all) {
    ASSERT_TRUE(MapExists(r->headersMap));
    EXPECT_EQ(MapContent(r->headersMap).size(), 0u);
  }
  EXPECT_NE(http->headersMap, queued->headersMap);
  const int32_t headers = http->headersMap;
  // Only http has to be finished by hand, since both queued events already are. The pass removes
  // these three and leaves bare, which nobody finished.
  http->state = ASYNC_STATE_FINISHED;
  Async_ProcessRequests();
  EXPECT_FALSE(MapExists(headers)) << "the headers map goes with its request";
  EXPECT_EQ(ListLength(), 1) << "the bare request waits";
}

// The number is checked after the completion has run, not before. A rejected number such as 65
// therefore still goes through completion, map destruction and cleanup, and only the event itself
// is left out.
TEST_F(AsyncPassTest, OnlyAcceptedCompletionNumbersReachTheInstances) {
  const int32_t numbers[] = {59, 60, 65, 75, 76, 79, 80, 81, 0, -7};
  std::vector<Probe*> probes;
  for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i) probes.push_back(&P());
  std::vector<int32_t> maps;
  for (size_t i = 0; i < probes.size(); ++i) {
    probes[i]->completeResult = numbers[i];
    // The map holds its request's number under "k", so an event that saw a neighbour's map would
    // show up as a mismatch with the fired number.
    probes[i]->map = NewMap(double(numbers[i]));
    maps.push_back(probes[i]->map);
    // Added at the tail, so events come out in table order; inserting at the head would give 80,
    // 75, 60.
    NewRequest(probes[i], ASYNC_STATE_FINISHED, true);
  }
  Probe& silent = P();  // no completion at all
  NewRequest(&silent, ASYNC_STATE_FINISHED, true, nullptr, false);

  Async_ProcessRequests();
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{60, 75, 80}));
  for (const Fired& f : TheLog().fired) EXPECT_EQ(f.content.at("k"), std::to_string(f.number)) << "its own map";
  for (size_t i = 0; i < probes.size(); ++i) {
    SCOPED_TRACE(numbers[i]);
    EXPECT_EQ(probes[i]->completions, 1);
    EXPECT_EQ(probes[i]->cleanups, 1);
    EXPECT_FALSE(MapExists(maps[i])) << "destroyed whether or not it fired";
  }
  // With no completion there is neither a number nor a map to handle, and the pass goes on to the
  // cleanup.
  EXPECT_EQ(silent.completions, 0);
  EXPECT_EQ(silent.cleanups, 1);
  EXPECT_EQ(Async_RequestList(), nullptr);
  EXPECT_EQ(LiveMaps(), mapsBefore_);
}

// Calls Async_FireEvent directly, with no request and no pass. Of the numbers tried, 60, 62, 64,
// 66, 72, 75 and 80 get through. 65 and 76 to 79 are gaps between accepted numbers, so a plain
// range check from 60 to 80 would not be enough.
TEST_F(AsyncPassTest, FireEventFiltersNumbersAndRunsSequencesFirst) {
  // The hook lambdas capture nothing, so they reach this test's vector through a static pointer.
  // It is cleared at the end because the vector goes away with the test.
  static std::vector<std::string>* order = nullptr;
  std::vector<std::string> seen;
  order = &seen;
  Async_Hooks.sequenceEvent = [](int32_t n) { order->push_back("seq " + std::to_string(n)); };
  Async_Hooks.dispatchEvent = [](int32_t n) { order->push_back("inst " + std::to_string(n)); };
  const struct {
    int32_t number;
    bool fires;
  } cases[] = {{INT_MIN, false}, {-1, false}, {0, false}, {59, false}, {60, true}, {62, true}, {64, true},
               {65, false},      {66, true},  {72, true}, {75, true},  {76, false}, {77, false}, {78, false},
               {79, false},      {80, true},  {81, false}, {1000, false}, {INT_MAX, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    seen.clear();
    Async_FireEvent(c.number);
    if (c.fires) {
      const std::string n = std::to_string(c.number);
      EXPECT_EQ(seen, (std::vector<std::string>{"seq " + n, "inst " + n}));
    } else {
      EXPECT_TRUE(seen.empty());
    }
  }
  order = nullptr;
}

TEST_F(AsyncPassTest, AsyncLoadNamesTheMapOnlyWhileItsEventRuns) {
  EXPECT_EQ(AsyncLoad(), -1);
  const int32_t map = NewMap(42);
  // Starts at -2 because -1 is what async_load gives when idle; a script that never ran can thus
  // be told from one that read the idle value.
  int32_t duringOther = -2;
  // The sequence hook runs before the instances. This one does nothing, and async_load must still
  // name the map when the instances get their turn.
  Async_Hooks.sequenceEvent = [](int32_t) {};
  TheLog().scripts[ASYNC_EVENT_SYSTEM] = [&] { duringOther = AsyncLoad(); };

  Async_QueueEvent(map, ASYNC_EVENT_SYSTEM);
  EXPECT_EQ(AsyncLoad(), -1);
  Async_ProcessRequests();
  ASSERT_EQ(TheLog().fired.size(), 1u);
  EXPECT_EQ(TheLog().fired[0].asyncLoad, map);
  EXPECT_EQ(TheLog().fired[0].content.at("k"), "42");
  EXPECT_EQ(duringOther, map);
  EXPECT_EQ(AsyncLoad(), -1);
  EXPECT_FALSE(MapExists(map));
}

// The builtin only queues. A number that is not accepted raises no error: nothing fires, and the
// map given with it is destroyed all the same. A bad map does not hold the event back either, and
// async_load then shows the index as passed, 9999 or -5.
TEST_F(AsyncPassTest, EventPerformAsyncFiresInTheNextPass) {
  ASSERT_NE(Misc_Hooks.asyncQueueEvent, nullptr) << "installed by the data area";
  const struct {
    const char* what;
    int32_t number;
    int32_t map;  // -2: a new map with "k" = 5
    bool fires;
  } cases[] = {
      {"system event with a map", 75, -2, true},
      {"user number 66", 66, -2, true},
      {"ignored number", 77, -2, false},
      {"number out of range", 200, -2, false},
      {"a map that no longer exists", 75, 9999, true},
      {"a negative map", 75, -5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TheLog().fired.clear();
    const int32_t map = c.map == -2 ? NewMap(5) : c.map;
    RValue args[2];
    args[0].flags = args[1].flags = 0;
    RValue_InitReal(&args[0], c.number);
    RValue_InitReal(&args[1], map);
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    F_EventPerformAsync(&result, nullptr, nullptr, 2, args);
    EXPECT_TRUE(TheLog().fired.empty()) << "queued, not fired";
    Async_ProcessRequests();
    if (c.fires) {
      ASSERT_EQ(TheLog().fired.size(), 1u);
      EXPECT_EQ(TheLog().fired[0].number, c.number);
      EXPECT_EQ(TheLog().fired[0].asyncLoad, map);
    } else {
      EXPECT_TRUE(TheLog().fired.empty());
    }
    EXPECT_FALSE(MapExists(map));
    EXPECT_EQ(Async_RequestList(), nullptr);
    EXPECT_EQ(LiveMaps(), mapsBefore_);
  }
}

// The buffer belongs to the request once it is queued, and it is deleted with the request even if
// no script ever saw it. Code that queues a buffer must not go on using its index.
TEST_F(AsyncPassTest, QueuedEventBufferIsDeletedWhetherOrNotTheEventIsHandled) {
  const struct {
    const char* what;
    int32_t number;
    bool dispatch;
  } cases[] = {
      {"handled", ASYNC_EVENT_AUDIO_RECORDING, true},
      {"ignored number", 65, true},
      {"nobody defines it", ASYNC_EVENT_AUDIO_RECORDING, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Async_Hooks.dispatchEvent = c.dispatch ? &FakeDispatch : nullptr;
    const int32_t buffer = Buffer_Create(16, 0, 1);
    ASSERT_NE(Buffer_Get(buffer), nullptr);
    // Stays false when the script does not run, so the expectation after the pass is true only for
    // the row with both an accepted number and a dispatch hook.
    bool bufferAliveInEvent = false;
    TheLog().scripts[ASYNC_EVENT_AUDIO_RECORDING] = [&] { bufferAliveInEvent = Buffer_Get(buffer) != nullptr; };
    Async_QueueEventWithBuffer(NewMap(1), buffer, c.number);
    Async_ProcessRequests();
    EXPECT_EQ(bufferAliveInEvent, c.dispatch && c.number == ASYNC_EVENT_AUDIO_RECORDING);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
    EXPECT_EQ(LiveMaps(), mapsBefore_);
  }
}

// The pass destroys a queued event's map right after the event; the cleanup
// that follows must not destroy that slot again, since another thread may
// have taken it for a new map in between.
TEST_F(AsyncPassTest, QueuedEventMapIsDestroyedOnlyByThePass) {
  // Plays the pass by hand, so that a new map can be made between the end of the event and the
  // cleanup.
  const int32_t map = NewMap(1);
  HTTP_REQ_CONTEXT* r = Async_QueueEvent(map, ASYNC_EVENT_SYSTEM);
  int32_t out = -1;
  // Completion hands the map over: from here on the caller destroys it and the request has to
  // forget the index. If completion never runs, as when requests are forgotten, the map is still
  // the cleanup's to destroy.
  EXPECT_EQ(Async_QueuedEventComplete(r, r->userData, &out), ASYNC_EVENT_SYSTEM);
  EXPECT_EQ(out, map);
  DsMap_Destroy(out);               // the pass, after the event
  const int32_t other = NewMap(7);  // someone else's new map takes the slot
  // The test needs the freed index to be reused. With a different index, a second destroy would
  // hit an empty slot and go unnoticed.
  ASSERT_EQ(other, map);
  Async_QueuedEventCleanup(r);
  EXPECT_EQ(r->userData, nullptr);
  EXPECT_TRUE(MapExists(other));
  DsMap_Destroy(other);
}

// The saving request stands behind the waiting one. Two passes call both callbacks once each. In
// the third, saving reaches 3, finishes and fires 72; the walk starts over and calls waiting
// again, which takes it from 3 to 4. A progress callback must therefore cope with more than one
// call in a pass.
TEST_F(AsyncPassTest, ProgressRunsEveryPassAndMayFinishItsRequest) {
  Probe& waiting = P();
  waiting.onProgress = [](HTTP_REQ_CONTEXT*) {};
  NewRequest(&waiting, ASYNC_STATE_CREATED);
  Probe& saving = P();
  saving.completeResult = ASYNC_EVENT_SAVE_LOAD;
  saving.map = NewMap(9);
  saving.onProgress = [&saving](HTTP_REQ_CONTEXT* r) {
    // The probe counts a call before running this callback, so the value 3 is seen during the
    // third pass.
    if (saving.progress == 3) r->state = ASYNC_STATE_FINISHED;  // the file work is done
  };
  NewRequest(&saving, ASYNC_STATE_CREATED, true);

  Async_ProcessRequests();
  Async_ProcessRequests();
  EXPECT_EQ(waiting.progress, 2);
  EXPECT_EQ(Numbers(), std::vector<int32_t>{});
  Async_ProcessRequests();
  EXPECT_EQ(saving.progress, 3);
  EXPECT_EQ(Numbers(), std::vector<int32_t>{72}) << "finished and completed in the same pass";
  EXPECT_EQ(ListLength(), 1);
  // After the completion the walk restarted at the head.
  EXPECT_EQ(waiting.progress, 4);
}

// The report's map is built from the request's current counters and destroyed after the event. The
// request stays on the list with its headers map, ready to report again in the next pass.
TEST_F(AsyncPassTest, ReceivingRequestsReportProgressAsHttpEvents) {
  Probe& receiving = P();
  HTTP_REQ_CONTEXT* r = NewRequest(&receiving, ASYNC_STATE_RECEIVING, false, "http://example.test/file");
  r->contentLength = 1000;
  r->dataSize = 250;
  Probe& noCompletion = P();
  // State and url would do for a report; only the missing completion keeps this request silent.
  NewRequest(&noCompletion, ASYNC_STATE_RECEIVING, true, "http://x", false);

  Async_ProcessRequests();
  ASSERT_EQ(TheLog().fired.size(), 1u) << "a request without completion reports nothing";
  const Fired& f = TheLog().fired[0];
  EXPECT_EQ(f.number, ASYNC_EVENT_HTTP);
  // The content was copied while the event ran, since the map no longer exists here. Strings are
  // logged in quotes, numbers without.
  const std::map<std::string, std::string> expected = {{"id", std::to_string(r->id)},
                                                       {"status", "1"},
                                                       {"url", "\"http://example.test/file\""},
                                                       {"contentLength", "1000"},
                                                       {"sizeDownloaded", "250"}};
  EXPECT_EQ(f.content, expected);
  EXPECT_FALSE(MapExists(f.asyncLoad));
  EXPECT_EQ(AsyncLoad(), -1);
  EXPECT_EQ(receiving.completions, 0) << "progress is not completion";
  EXPECT_EQ(ListLength(), 2);
  EXPECT_EQ(LiveMaps(), mapsBefore_ + 2) << "only the two headers maps remain";
}

// In the first pass the receiver at the head reports 62, the finished request fires 63 and is
// unlinked, and the walk returns to the head, where the receiver reports 62 again. The second pass
// finishes nothing, so it adds a single 62.
TEST_F(AsyncPassTest, FinishedRequestRestartsTheWalkSoEarlierReceiversReportTwice) {
  Probe& finished = P();
  finished.completeResult = ASYNC_EVENT_DIALOG;
  NewRequest(&finished, ASYNC_STATE_FINISHED);
  Probe& receiving = P();
  NewRequest(&receiving, ASYNC_STATE_RECEIVING);  // ahead of the finished one
  Async_ProcessRequests();
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{62, 63, 62}));
  Async_ProcessRequests();
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{62, 63, 62, 62}));
}

// What a script adds is met in the same pass if the walk still reaches it. A completion restarts
// the walk, so both a tail event and a head request follow 72 at once. A progress event does not
// restart it, so a request put at the head waits: the next pass fires its 63 first and then the
// source's 62.
TEST_F(AsyncPassTest, EventsMayQueueEventsAndCreateRequests) {
  Probe& made = P();
  made.completeResult = ASYNC_EVENT_DIALOG;
  const struct {
    const char* what;
    int32_t trigger;             // the event whose script makes the request
    std::function<void()> make;  // runs inside that event
    std::vector<int32_t> firstPass;
    std::vector<int32_t> secondPass;
  } cases[] = {
      {"completion event queues an event", ASYNC_EVENT_SAVE_LOAD,
       [] { Async_QueueEvent(NewMap(0), ASYNC_EVENT_SYSTEM); }, {72, 75}, {}},
      {"completion event creates a head request", ASYNC_EVENT_SAVE_LOAD,
       [&made] { NewRequest(&made, ASYNC_STATE_FINISHED); }, {72, 63}, {}},
      // The walk has passed the head when a progress event runs.
      {"progress event creates a head request", ASYNC_EVENT_HTTP,
       [&made] { NewRequest(&made, ASYNC_STATE_FINISHED); }, {62}, {63, 62}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TheLog().fired.clear();
    // The receiving source fires 62 again in the second pass; without this flag the script would
    // then add yet another request.
    bool once = false;
    // Replaces the whole script table, so the trigger of the former row is gone. The lambda refers
    // to this round's locals and must not run after the round ends.
    TheLog().scripts = {{c.trigger, [&] {
                           if (!once) c.make();
                           once = true;
                         }}};
    Probe& source = P();
    if (c.trigger == ASYNC_EVENT_HTTP) {
      NewRequest(&source, ASYNC_STATE_RECEIVING);
    } else {
      Async_QueueEvent(NewMap(0), c.trigger);
    }
    Async_ProcessRequests();
    EXPECT_EQ(Numbers(), c.firstPass);
    TheLog().fired.clear();
    Async_ProcessRequests();
    EXPECT_EQ(Numbers(), c.secondPass);
    // In the progress row the source is still receiving and on the list, so it is dropped here.
    Async_ForgetRequests();
  }
}

// A request made at the head from the head request's own progress callback
// is kept when that request finishes in the same step.
TEST_F(AsyncPassTest, HeadInsertedDuringProgressSurvivesTheUnlink) {
  // The outer request is alone at the head until its callback puts the inner one before it. The
  // unlink then has to find outer in second place; simply moving the head to outer's successor
  // would lose inner, and 70 would never fire. 72 comes first because outer's step is carried
  // through before the walk restarts.
  static Probe* inner = nullptr;
  Probe& innerProbe = P();
  innerProbe.completeResult = ASYNC_EVENT_VIDEO;
  inner = &innerProbe;
  Probe& outer = P();
  outer.completeResult = ASYNC_EVENT_SAVE_LOAD;
  outer.onProgress = [](HTTP_REQ_CONTEXT* r) {
    NewRequest(inner, ASYNC_STATE_FINISHED);
    r->state = ASYNC_STATE_FINISHED;
  };
  NewRequest(&outer, ASYNC_STATE_CREATED);
  Async_ProcessRequests();
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{72, 70}));
  EXPECT_EQ(innerProbe.cleanups, 1);
  EXPECT_EQ(Async_RequestList(), nullptr);
  inner = nullptr;
}

// The error leaves through Async_ProcessRequests, yet the request is unlinked, its map destroyed
// and async_load reset on the way out. A finished request left on the list would run the same
// failing script in every later pass.
TEST_F(AsyncPassTest, ScriptErrorInAnEventEndsTheRequestAndReleasesTheLock) {
  const int32_t map = NewMap(1);
  Async_QueueEvent(map, ASYNC_EVENT_SYSTEM);
  Async_QueueEvent(NewMap(2), ASYNC_EVENT_VIDEO);
  TheLog().scripts[ASYNC_EVENT_SYSTEM] = [] { Error_Raise("event %d broke", 75); };
  EXPECT_EQ(MessageOf([] { Async_ProcessRequests(); }), "event 75 broke");
  EXPECT_FALSE(MapExists(map));
  EXPECT_EQ(AsyncLoad(), -1);
  EXPECT_EQ(ListLength(), 1) << "the failing request is gone, the next one waits";
  // The lock is tried from a second thread, because a lock that its owner may enter again would
  // let the main thread in even while held. TryEnter reports failure instead of blocking, so a
  // lock left behind fails the test rather than hanging it.
  bool entered = false;
  std::thread other([&] {
    entered = Async_HttpMutex().TryEnter();
    if (entered) Async_HttpMutex().Leave();
  });
  other.join();
  EXPECT_TRUE(entered) << "the pass let go of HttpMutex";
  Async_ProcessRequests();
  // 75 is in the log although its script failed, because the number is recorded before the script
  // runs. 70 comes from the second pass.
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{75, 70}));
  EXPECT_EQ(LiveMaps(), mapsBefore_);
}

// Completion is skipped, so the queued event's map was never handed to a pass, and the request's
// own cleanup has to destroy it together with the buffer.
TEST_F(AsyncPassTest, ForgettingRequestsCleansUpWithoutCompletingOrFiring) {
  Probe& pending = P();
  pending.completeResult = ASYNC_EVENT_HTTP;
  NewRequest(&pending, ASYNC_STATE_SENDING, false, "http://x");
  const int32_t buffer = Buffer_Create(8, 0, 1);
  const int32_t map = NewMap(1);
  Async_QueueEventWithBuffer(map, buffer, ASYNC_EVENT_AUDIO_RECORDING);
  // Has no callbacks and is kept in no variable: the list alone holds it, and forgetting must cope
  // with the null cleanup.
  new HTTP_REQ_CONTEXT(nullptr, 4, nullptr, nullptr, nullptr, true);
  Async_ForgetRequests();
  EXPECT_EQ(Async_RequestList(), nullptr);
  EXPECT_EQ(pending.completions, 0);
  EXPECT_EQ(pending.cleanups, 1);
  EXPECT_TRUE(TheLog().fired.empty());
  EXPECT_FALSE(MapExists(map));
  EXPECT_EQ(Buffer_Get(buffer), nullptr);
  EXPECT_EQ(LiveMaps(), mapsBefore_);
}

TEST_F(AsyncPassTest, FreeingEveryStructureInsideAnEventResetsAsyncLoad) {
  ASSERT_EQ(BuiltinVariable_Hooks.asyncLoad, &Async_CurrentMap);
  // The hooks are global, so the former set is kept and put back at the end for the tests that
  // follow.
  const DsCoreHooks savedDs = DsCore_Hooks;
  DsCore_Hooks.resetAsyncLoad = &Async_ResetCurrentMap;
  int32_t after = -2;
  // DS_FreeAll takes the event's map away while the pass still has it to destroy, and the new map
  // then gets the same index. After the event the pass must go by async_load, now -1; going by the
  // index it started with would destroy the script's new map.
  TheLog().scripts[ASYNC_EVENT_SYSTEM] = [&] {
    DS_FreeAll();
    after = AsyncLoad();
    NewMap(3);  // takes the slot the event's map had
  };
  const int32_t map = NewMap(1);
  Async_QueueEvent(map, ASYNC_EVENT_SYSTEM);
  Async_ProcessRequests();
  EXPECT_EQ(after, -1);
  EXPECT_TRUE(MapExists(map)) << "the pass does not destroy a map the event no longer names";
  DsCore_Hooks = savedDs;
}

}  // namespace

}  // namespace async_pass_test
