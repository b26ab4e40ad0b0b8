// The asynchronous pass with a fake instance dispatch: every event that
// reaches the instances is logged with the async_load it saw (read through
// the real built-in variable) and a snapshot of that map, and a test may
// give an event a script to run.
// Invariant: each test starts and ends with an empty request list, no queued
// script call, async_load -1 and the hooks as it found them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/data/Async.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsMap.h"
#include "engine/script/builtins/BuiltinVariablesAccessors.h"
#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "tests/data/ds_gc_fixture.h"

namespace asynctest {

struct Fired {
  std::string who;  // "seq" for the sequences' hook, "inst" for the instances
  int32_t number;
  int32_t asyncLoad;  // the map index async_load named
  std::map<std::string, std::string> content;  // the map as the event saw it
};

inline std::string ValueText(const RValue* v) {
  if (RValue_Kind(v) == VALUE_STRING) return std::string("\"") + RValue_StringText(v) + "\"";
  if (RValue_Kind(v) == VALUE_UNDEFINED) return "undefined";
  char text[64];
  std::snprintf(text, sizeof text, "%g", RValue_GetReal(v));
  return text;
}

// The content of a map, keyed by key text; empty when the map is gone.
inline std::map<std::string, std::string> MapContent(int32_t index) {
  std::map<std::string, std::string> out;
  CDS_Dictionary* map = DsMap_Get(index);
  if (map == nullptr) return out;
  for (DsMapNode* n = map->First(); n != nullptr; n = map->Next(n)) {
    out[RValue_StringText(&n->entry.key) ? RValue_StringText(&n->entry.key) : ValueText(&n->entry.key)] =
        ValueText(&n->entry.value);
  }
  return out;
}

inline bool MapExists(int32_t index) { return DsMap_Get(index) != nullptr; }

// A map with one real entry "k" = value.
inline int32_t NewMap(double value) {
  return DsMap_CreateWithValues(1, "k", value, static_cast<const char*>(nullptr));
}

inline int32_t LiveMaps() {
  int32_t maxIndex = 0;
  int32_t count = 0;
  return DsMap_Stats(&maxIndex, &count);
}

// async_load as a script reads it.
inline int32_t AsyncLoad() {
  RValue v;
  v.flags = 0;
  RValue_InitUndefined(&v);
  GV_async_load(nullptr, 0, &v);
  EXPECT_EQ(RValue_Kind(&v), uint32_t(VALUE_REF));
  EXPECT_EQ(RValue_RefType(&v), BUILTIN_REF_DS_MAP);
  return RValue_RefIndex(&v);
}

struct Log {
  std::vector<Fired> fired;
  // Scripts of events, by number; run after the event is logged.
  std::map<int32_t, std::function<void()>> scripts;
};
inline Log& TheLog() {
  static Log log;
  return log;
}

inline void Record(const char* who, int32_t number) {
  const int32_t map = AsyncLoad();
  TheLog().fired.push_back({who, number, map, MapContent(map)});
}

inline void FakeDispatch(int32_t number) {
  Record("inst", number);
  auto it = TheLog().scripts.find(number);
  if (it != TheLog().scripts.end()) it->second();
}

// The numbers that reached the instances, in order.
inline std::vector<int32_t> Numbers() {
  std::vector<int32_t> out;
  for (const Fired& f : TheLog().fired) {
    if (f.who == "inst") out.push_back(f.number);
  }
  return out;
}

// A request kind with counters of its callbacks, finished at once when asked.
struct Probe {
  int32_t completeResult = 0;
  int32_t map = -1;  // what the completion hands out
  int completions = 0;
  int cleanups = 0;
  int progress = 0;
  std::function<void(HTTP_REQ_CONTEXT*)> onProgress;
};

inline int32_t ProbeComplete(HTTP_REQ_CONTEXT*, void* user, int32_t* outMap) {
  auto* p = static_cast<Probe*>(user);
  ++p->completions;
  *outMap = p->map;
  return p->completeResult;
}
inline void ProbeCleanup(HTTP_REQ_CONTEXT* request) { ++static_cast<Probe*>(request->userData)->cleanups; }
inline void ProbeProgress(HTTP_REQ_CONTEXT* request) {
  auto* p = static_cast<Probe*>(request->userData);
  ++p->progress;
  if (p->onProgress) p->onProgress(request);
}

// A request in a state; atTail clear puts it at the head, as HTTP requests,
// dialogs and save-load requests are made.
inline HTTP_REQ_CONTEXT* NewRequest(Probe* probe, int32_t state, bool atTail = false, const char* url = nullptr,
                                    bool withCompletion = true) {
  auto* r = new HTTP_REQ_CONTEXT(url, 0, withCompletion ? &ProbeComplete : nullptr, &ProbeCleanup, probe, atTail);
  r->state = state;
  if (probe->onProgress) r->onProgress = &ProbeProgress;
  return r;
}

inline int32_t ListLength() {
  int32_t n = 0;
  for (HTTP_REQ_CONTEXT* r = Async_RequestList(); r != nullptr; r = r->next) ++n;
  return n;
}

class AsyncTest : public dstest::DsGCWorldTest {
 protected:
  void SetUp() override {
    DsGCWorldTest::SetUp();
    saved_ = Async_Hooks;
    Async_Hooks = {};
    Async_Hooks.dispatchEvent = &FakeDispatch;
    TheLog() = {};
    ASSERT_EQ(Async_RequestList(), nullptr);
    ASSERT_EQ(Async_QueuedScriptCallCount(), 0);
    mapsBefore_ = LiveMaps();
  }
  void TearDown() override {
    Async_ForgetRequests();
    probes_.clear();
    EXPECT_EQ(Async_CurrentMap(), -1);
    Async_ResetCurrentMap();
    Async_Hooks = saved_;
    TheLog() = {};
    DsGCWorldTest::TearDown();
  }

  // A probe that outlives every request of the test (the teardown's forget
  // still runs their cleanups).
  Probe& P() { return probes_.emplace_back(); }

  AsyncHooks saved_{};
  int32_t mapsBefore_ = 0;
  std::deque<Probe> probes_;
};

}  // namespace asynctest
