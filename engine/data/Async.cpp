// The request list, the queued script calls and the per-frame asynchronous
// pass.
// Invariants: the list is only restructured under HttpMutex, and only the
// pass and the shutdown forget unlink; a completion's map is owned by the
// pass from the moment it is handed out (a queued event gives its map up in
// the completion, so the cleanup never destroys a slot the pass already
// freed and someone else may have reused). A queued script call stays
// visible to the collector until it has run.
#include "engine/data/Async.h"

#include <cstring>

#include "engine/data/BufferTable.h"
#include "engine/data/DsMap.h"
#include "engine/platform/Lock.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"

AsyncHooks Async_Hooks = {nullptr, nullptr, nullptr, nullptr};

namespace {

HTTP_REQ_CONTEXT* g_head = nullptr;
int32_t g_nextId = 0;
int32_t g_currentMap = -1;

struct ScriptCallRecord {
  ScriptCallRecord* next;
  RValue method;
  RValue argument;
};
ScriptCallRecord* g_callsHead = nullptr;
ScriptCallRecord* g_callsTail = nullptr;
int32_t g_callCount = 0;

// Keeps the values of the queued script calls alive: nothing else may hold
// them between the frame that queues a call and the pass that runs it.
class AsyncCallsHolder;
AsyncCallsHolder* g_holder = nullptr;

class AsyncCallsHolder : public ZqrObjectBase {
 public:
  AsyncCallsHolder() : ZqrObjectBase(0, VALUE_UNSET) {
    m_kind = OBJECT_KIND_CONTAINER;
    GC_RegisterObject(this);
    GlobalContainer_Add(this);
  }
  ~AsyncCallsHolder() override {
    if (g_holder == this) g_holder = nullptr;
  }
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override {
    if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
    for (ScriptCallRecord* r = g_callsHead; r != nullptr; r = r->next) {
      RValue_MarkRefs(&r->method, this);
      RValue_MarkRefs(&r->argument, this);
    }
    return true;
  }
  void ReleaseObject(bool keepMap) override {
    ReleaseVariables(keepMap, nullptr);
    delete this;
  }
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override {
    ReleaseVariables(keepMap, deferred);
    delete this;
  }
};

void FreeRecord(ScriptCallRecord* record) {
  RValue_Free(&record->method);
  RValue_Free(&record->argument);
  delete record;
}

char* CopyText(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

// Unlinks a request; prev is the walk's previous request, which may be stale
// when a request was inserted at the head after the walk passed it.
void Unlink(HTTP_REQ_CONTEXT* request, HTTP_REQ_CONTEXT* prev) {
  if (prev != nullptr && prev->next == request) {
    prev->next = request->next;
  } else if (g_head == request) {
    g_head = request->next;
  } else {
    for (HTTP_REQ_CONTEXT* r = g_head; r != nullptr; r = r->next) {
      if (r->next == request) {
        r->next = request->next;
        break;
      }
    }
  }
  request->next = nullptr;
}

void EndRequest(HTTP_REQ_CONTEXT* request) {
  if (g_currentMap >= 0) DsMap_Destroy(g_currentMap);
  g_currentMap = -1;
  if (request->onCleanup != nullptr) request->onCleanup(request);
  delete request;
}

// An unlinked finished request: its completion, its event and its end. A
// script error escaping the event still ends the request.
void CompleteRequest(HTTP_REQ_CONTEXT* request) {
  g_currentMap = -1;
  try {
    if (request->onComplete != nullptr) {
      const int32_t number = request->onComplete(request, request->userData, &g_currentMap);
      if (number >= ASYNC_EVENT_IMAGE_LOADED) Async_FireEvent(number);
    }
  } catch (...) {
    EndRequest(request);
    throw;
  }
  EndRequest(request);
}

void ReportProgress(HTTP_REQ_CONTEXT* request) {
  const int32_t map =
      DsMap_CreateWithValues(5, "id", double(request->id), static_cast<const char*>(nullptr), "status", 1.0,
                             static_cast<const char*>(nullptr), "url", 0.0, static_cast<const char*>(request->url),
                             "contentLength", double(request->contentLength.load()), static_cast<const char*>(nullptr),
                             "sizeDownloaded", double(request->dataSize.load()), static_cast<const char*>(nullptr));
  g_currentMap = map;
  try {
    Async_FireEvent(ASYNC_EVENT_HTTP);
  } catch (...) {
    DsMap_Destroy(map);
    g_currentMap = -1;
    throw;
  }
  DsMap_Destroy(map);
  g_currentMap = -1;
}

// Each call stays at the head (and so marked) while it runs; calls queued by
// a call run in the same pass.
void RunQueuedScriptCalls() {
  CInstance* global = Script_Instance(GlobalStruct);
  while (g_callsHead != nullptr) {
    ScriptCallRecord* record = g_callsHead;
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    RValue* args[1] = {&record->argument};
    auto pop = [&] {
      g_callsHead = record->next;
      if (g_callsHead == nullptr) g_callsTail = nullptr;
      --g_callCount;
      RValue_Free(&result);
      FreeRecord(record);
    };
    try {
      Method_Call(global, global, &result, 1, &record->method, args);
    } catch (...) {
      pop();
      throw;
    }
    pop();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Requests

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* urlText, int32_t bufferSize, AsyncCompleteFn complete,
                                   AsyncCleanupFn cleanup, void* user, bool atTail)
    : next(nullptr),
      data(nullptr),
      userData(user),
      url(CopyText(urlText)),
      onComplete(complete),
      onCleanup(cleanup),
      onProgress(nullptr),
      state(ASYNC_STATE_CREATED),
      id(-1),
      finished(false),
      httpStatus(200),
      headersMap(-1),
      dataCapacity(bufferSize > 0 ? bufferSize : 0),
      dataSize(0),
      contentLength(-1) {
  if (bufferSize > 0) {
    data = new uint8_t[static_cast<size_t>(bufferSize)];
    std::memset(data, 0xFF, static_cast<size_t>(bufferSize));
  }
  // The map is made before HttpMutex is taken, so that a creating thread never
  // holds both locks: a thread queueing under DsMutex (networking) cannot
  // then wait on one that holds HttpMutex and wants DsMutex.
  auto* map = new CDS_Dictionary();
  headersMap = DsMap_AllocSlot(map);
  if (headersMap < 0) delete map;

  CCriticalSectionGuard lock(Async_HttpMutex());
  id = g_nextId++;
  if (atTail && g_head != nullptr) {
    HTTP_REQ_CONTEXT* last = g_head;
    while (last->next != nullptr) last = last->next;
    last->next = this;
  } else {
    next = g_head;
    g_head = this;
  }
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
  // Unlinked by now, so no other thread reaches these fields.
  delete[] data;
  delete[] url;
  data = nullptr;
  url = nullptr;
  if (headersMap != -1) DsMap_Destroy(headersMap);
  headersMap = -1;
}

CCriticalSection& Async_HttpMutex() {
  // Never destroyed: worker threads may still take it while the process exits.
  static CCriticalSection* mutex = new CCriticalSection();
  return *mutex;
}

int32_t* Async_NextRequestId() { return &g_nextId; }

HTTP_REQ_CONTEXT* Async_RequestList() { return g_head; }

// ---------------------------------------------------------------------------
// Queued events

namespace {

// The record is whole before the request is linked: once its state is 7 the
// main thread's pass may complete it at any moment.
HTTP_REQ_CONTEXT* QueueEventRecord(int32_t map, int32_t buffer, int32_t eventNumber) {
  auto* record = new QueuedEventData{map, eventNumber, buffer};
  auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, &Async_QueuedEventComplete, &Async_QueuedEventCleanup, record, true);
  request->state = ASYNC_STATE_FINISHED;
  return request;
}

}  // namespace

HTTP_REQ_CONTEXT* Async_QueueEvent(int32_t map, int32_t eventNumber) { return QueueEventRecord(map, -1, eventNumber); }

void Async_QueueEventWithBuffer(int32_t map, int32_t buffer, int32_t eventNumber) {
  QueueEventRecord(map, buffer, eventNumber);
}

int32_t Async_QueuedEventComplete(HTTP_REQ_CONTEXT*, void* userData, int32_t* outMap) {
  auto* record = static_cast<QueuedEventData*>(userData);
  if (record == nullptr) return 0;
  *outMap = record->map;
  record->map = -1;  // the pass destroys it after the event
  return record->event;
}

void Async_QueuedEventCleanup(HTTP_REQ_CONTEXT* request) {
  auto* record = static_cast<QueuedEventData*>(request->userData);
  if (record == nullptr) return;
  if (record->map >= 0) DsMap_Destroy(record->map);  // never completed (shutdown)
  if (record->buffer >= 0) Buffer_Destroy(record->buffer);
  delete record;
  request->userData = nullptr;
}

// ---------------------------------------------------------------------------
// Queued script calls

void Async_QueueScriptCall(const RValue* method, const RValue* argument) {
  if (g_holder == nullptr) g_holder = new AsyncCallsHolder();
  auto* record = new ScriptCallRecord;
  record->next = nullptr;
  // Copied with the holder as the container, so the write barrier files
  // young values under it.
  GCOwnerStack_Push(g_holder);
  RValue_CopyConstruct(&record->method, method);
  if (argument != nullptr) {
    RValue_CopyConstruct(&record->argument, argument);
  } else {
    record->argument.flags = 0;
    RValue_InitUndefined(&record->argument);
  }
  GCOwnerStack_Pop(1);
  if (g_callsTail != nullptr) {
    g_callsTail->next = record;
  } else {
    g_callsHead = record;
  }
  g_callsTail = record;
  ++g_callCount;
}

int32_t Async_QueuedScriptCallCount() { return g_callCount; }

// ---------------------------------------------------------------------------
// The pass

void Async_ProcessRequests() {
  if (Async_Hooks.httpReapThreads != nullptr) Async_Hooks.httpReapThreads();
  CCriticalSectionGuard lock(Async_HttpMutex());
  RunQueuedScriptCalls();
  HTTP_REQ_CONTEXT* prev = nullptr;
  HTTP_REQ_CONTEXT* request = g_head;
  while (request != nullptr) {
    if (request->onProgress != nullptr) request->onProgress(request);
    const int32_t state = request->state;
    if (state == ASYNC_STATE_RECEIVING && request->onComplete != nullptr) {
      ReportProgress(request);
    } else if (state == ASYNC_STATE_FINISHED) {
      Unlink(request, prev);
      CompleteRequest(request);
      // The event's scripts may have created or finished requests.
      prev = nullptr;
      request = g_head;
      continue;
    }
    prev = request;
    request = request->next;
  }
}

void Async_FireEvent(int32_t eventNumber) {
  if (eventNumber < 60 || eventNumber > 80 || eventNumber == 65 || (eventNumber >= 76 && eventNumber <= 79)) return;
  if (Async_Hooks.sequenceEvent != nullptr) Async_Hooks.sequenceEvent(eventNumber);
  if (Async_Hooks.dispatchEvent != nullptr) Async_Hooks.dispatchEvent(eventNumber);
}

int32_t Async_CurrentMap() { return g_currentMap; }
void Async_ResetCurrentMap() { g_currentMap = -1; }
void Async_SetCurrentMap(int32_t map) { g_currentMap = map; }

bool Async_UnlinkRequest(HTTP_REQ_CONTEXT* request) {
  CCriticalSectionGuard lock(Async_HttpMutex());
  for (HTTP_REQ_CONTEXT* r = g_head; r != nullptr; r = r->next) {
    if (r == request) {
      Unlink(request, nullptr);
      return true;
    }
  }
  return false;
}

void Async_ForgetRequests() {
  // Outside the lock: a worker may be waiting for it (or for DsMutex) as it ends.
  if (Async_Hooks.httpStopWorkers != nullptr) Async_Hooks.httpStopWorkers();
  CCriticalSectionGuard lock(Async_HttpMutex());
  HTTP_REQ_CONTEXT* request = g_head;
  g_head = nullptr;
  while (request != nullptr) {
    HTTP_REQ_CONTEXT* following = request->next;
    request->next = nullptr;
    if (request->onCleanup != nullptr) request->onCleanup(request);
    delete request;
    request = following;
  }
  while (g_callsHead != nullptr) {
    ScriptCallRecord* record = g_callsHead;
    g_callsHead = record->next;
    FreeRecord(record);
  }
  g_callsTail = nullptr;
  g_callCount = 0;
}
