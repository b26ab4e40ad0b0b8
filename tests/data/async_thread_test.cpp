// Requests made on another thread while the main thread runs passes whose
// events touch maps (DsMutex taken under HttpMutex): every request completes
// exactly once, ids stay unique, nothing leaks and nothing deadlocks; the
// sanitizer build checks the memory side.
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "engine/platform/Lock.h"
#include "tests/data/async_fixture.h"

namespace async_thread_test {

namespace {

using namespace asynctest;

constexpr int kRequests = 300;

// Written by the main thread only; the producer never reads them.
int g_completed = 0;
std::atomic<int> g_progress{0};

bool MapHas(CDS_Dictionary* m, const char* name, RValue* out) {
  RValue key;
  key.flags = 0;
  RValue_InitString(&key, name);
  DsMapEntry* e = m->Find(&key);
  RValue_Free(&key);
  if (e != nullptr && out != nullptr) *out = e->value;
  return e != nullptr;
}

int32_t CompleteWithMap(HTTP_REQ_CONTEXT* request, void*, int32_t* outMap) {
  *outMap = DsMap_CreateWithValues(1, "id", double(request->id), static_cast<const char*>(nullptr));
  return ASYNC_EVENT_HTTP;
}

// What a worker's request does on the main thread: completes once the worker
// says the body is all there.
void FinishWhenDone(HTTP_REQ_CONTEXT* request) {
  if (request->finished) request->state = ASYNC_STATE_FINISHED;
}

class AsyncThreadTest : public AsyncTest {};

TEST_F(AsyncThreadTest, RequestsFromAnotherThreadCompleteOnceWhilePassesRun) {
  static std::set<int32_t>* ids = nullptr;
  std::set<int32_t> seenIds;
  ids = &seenIds;
  // Each event reads and writes its map, as scripts do.
  Async_Hooks.dispatchEvent = [](int32_t number) {
    const int32_t map = Async_CurrentMap();
    DsMap_AddReal(map, "seen", number);
    CDS_Dictionary* m = DsMap_Get(map);
    ASSERT_NE(m, nullptr);
    RValue id;
    ASSERT_TRUE(MapHas(m, "id", &id));
    if (MapHas(m, "status", nullptr)) {
      ++g_progress;
      return;
    }
    ids->insert(static_cast<int32_t>(RValue_GetReal(&id)));
    ++g_completed;
  };
  g_completed = 0;
  g_progress = 0;
  const int32_t firstId = *Async_NextRequestId();

  std::atomic<bool> done{false};
  std::thread producer([&] {
    // A receiving request whose counters the worker moves without the lock.
    HTTP_REQ_CONTEXT* streaming = nullptr;
    {
      CCriticalSectionGuard lock(Async_HttpMutex());
      streaming = new HTTP_REQ_CONTEXT("http://stream", 64, &CompleteWithMap, nullptr, nullptr, false);
      streaming->onProgress = &FinishWhenDone;
      streaming->state = ASYNC_STATE_RECEIVING;
    }
    for (int i = 0; i < kRequests; ++i) {
      if (i % 2 == 0) {
        // Only this thread creates requests, so the id read first is the one
        // the event's request takes.
        const int32_t map = DsMap_CreateWithValues(1, "id", double(*Async_NextRequestId()),
                                                   static_cast<const char*>(nullptr));
        Async_QueueEvent(map, ASYNC_EVENT_HTTP);
      } else {
        CCriticalSectionGuard lock(Async_HttpMutex());
        auto* r = new HTTP_REQ_CONTEXT("http://x", 32, &CompleteWithMap, nullptr, nullptr, false);
        r->onProgress = &FinishWhenDone;
        r->finished = true;
      }
      streaming->dataSize = i;
      streaming->contentLength = kRequests;
    }
    // The body ends only once a pass has reported it receiving: on a busy
    // machine the passes may otherwise first see it finished.
    for (int wait = 0; g_progress == 0 && wait < 10000; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    streaming->finished = true;
    done = true;
  });

  int passes = 0;
  while (!(done && g_completed == kRequests + 1) && passes < 10000000) {
    Async_ProcessRequests();
    ++passes;
  }
  producer.join();
  Async_ProcessRequests();

  EXPECT_EQ(Async_RequestList(), nullptr);
  EXPECT_EQ(g_completed, kRequests + 1) << "each request completes once";
  EXPECT_EQ(*Async_NextRequestId(), firstId + kRequests + 1) << "one id per request";
  ASSERT_EQ(seenIds.size(), size_t(kRequests + 1)) << "every completion had its own request's id";
  EXPECT_EQ(*seenIds.begin(), firstId);
  EXPECT_EQ(*seenIds.rbegin(), firstId + kRequests);
  EXPECT_GT(g_progress.load(), 0) << "the receiving request reported while it streamed";
  EXPECT_EQ(LiveMaps(), mapsBefore_);
  ids = nullptr;
}

}  // namespace

}  // namespace async_thread_test
