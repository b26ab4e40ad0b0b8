// The list of pending asynchronous requests and the asynchronous events
// through which their results reach scripts.
// Invariants: a request is linked into the list from its construction until
// the main thread's pass (or the shutdown forget) unlinks it, and is deleted
// exactly once, by whoever unlinked it; every map a completion hands out is
// destroyed by the pass right after its event, so `async_load` names a live
// map only while that event runs and reads -1 everywhere else. The list, the
// id counter and the link fields are guarded by HttpMutex; where a thread
// holds both locks it takes HttpMutex before DsMutex.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/value/RValue.h"

class CCriticalSection;

// Request states.
enum AsyncRequestState : int32_t {
  ASYNC_STATE_CREATED = 1,         // created, or waiting to be started
  ASYNC_STATE_RECEIVING = 3,       // body arriving: each pass reports progress (event 62)
  ASYNC_STATE_SENDING = 5,         // HTTP request opened and being sent
  ASYNC_STATE_POST_PENDING = 6,    // general POST, before it is sent
  ASYNC_STATE_FINISHED = 7,        // the next pass completes it
  ASYNC_STATE_WAIT_FORM_POST = 8,  // waiting for a free worker thread
  ASYNC_STATE_WAIT_GET = 9,
  ASYNC_STATE_WAIT_REQUEST = 10,
};

// Asynchronous event numbers (Other events) raised through the pass.
constexpr int32_t ASYNC_EVENT_IMAGE_LOADED = 60;
constexpr int32_t ASYNC_EVENT_HTTP = 62;
constexpr int32_t ASYNC_EVENT_DIALOG = 63;
constexpr int32_t ASYNC_EVENT_CLOUD = 67;
constexpr int32_t ASYNC_EVENT_NETWORKING = 68;
constexpr int32_t ASYNC_EVENT_STEAM = 69;
constexpr int32_t ASYNC_EVENT_VIDEO = 70;
constexpr int32_t ASYNC_EVENT_SAVE_LOAD = 72;
constexpr int32_t ASYNC_EVENT_AUDIO_RECORDING = 73;
constexpr int32_t ASYNC_EVENT_AUDIO_PLAYBACK = 74;
constexpr int32_t ASYNC_EVENT_SYSTEM = 75;
constexpr int32_t ASYNC_EVENT_AUDIO_PLAYBACK_ENDED = 80;

class HTTP_REQ_CONTEXT;

// Builds the result map (stored through outMap) and returns the event number
// to fire; below 60 fires nothing.
using AsyncCompleteFn = int32_t (*)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* outMap);
using AsyncCleanupFn = void (*)(HTTP_REQ_CONTEXT* request);
using AsyncProgressFn = void (*)(HTTP_REQ_CONTEXT* request);

// The base of every kind of pending request. Derived kinds add their own
// fields; the pass deletes any of them through the virtual destructor.
// HTTP worker threads write `finished`, `httpStatus`, `dataSize`,
// `contentLength` and `state` of their own request without the lock while
// the main thread reads them, hence atomics.
class HTTP_REQ_CONTEXT {
 public:
  // Links the request into the list (appended when atTail is set and the list
  // is not empty, else made the head) with the next id and a new headers map;
  // a buffer of bufferSize bytes (filled with 0xFF) when the size is above 0.
  // Never call while holding DsMutex from a thread other than the main one.
  HTTP_REQ_CONTEXT(const char* url, int32_t bufferSize, AsyncCompleteFn onComplete, AsyncCleanupFn onCleanup,
                   void* userData, bool atTail);
  // Frees the buffer and url and destroys the headers map. Does not unlink:
  // whoever deletes a request unlinks it first.
  virtual ~HTTP_REQ_CONTEXT();
  HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
  HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

  HTTP_REQ_CONTEXT* next;
  uint8_t* data;               // owned; null when no buffer was asked for
  void* userData;              // the creator's; freed by onCleanup where needed
  char* url;                   // owned copy, or null
  AsyncCompleteFn onComplete;  // may be null: completes silently
  AsyncCleanupFn onCleanup;    // may be null
  // Null unless set after construction (under HttpMutex when made off the
  // main thread, so the pass never sees it half-set); runs every pass.
  AsyncProgressFn onProgress;
  std::atomic<int32_t> state;
  int32_t id;
  std::atomic<bool> finished;
  std::atomic<int32_t> httpStatus;  // 200 at creation
  int32_t headersMap;               // ds_map owned by the request, -1 none
  int32_t dataCapacity;
  std::atomic<int32_t> dataSize;
  std::atomic<int32_t> contentLength;  // -1: none announced
};

// The userData of a queued event.
struct QueuedEventData {
  int32_t map;  // -1 once handed to the pass
  int32_t event;
  int32_t buffer;  // -1 none
};

// HttpMutex: re-entrant, made on first use and never destroyed.
CCriticalSection& Async_HttpMutex();

// The running id counter shared by every kind of request: the next request
// takes its value. Built-ins that start a request read it first and return
// that value as the request's id.
int32_t* Async_NextRequestId();

// The head of the request list (read under HttpMutex).
HTTP_REQ_CONTEXT* Async_RequestList();

// Queues an asynchronous event: the map becomes async_load for that event in
// the next pass and is destroyed after it. Returns the queued request.
HTTP_REQ_CONTEXT* Async_QueueEvent(int32_t map, int32_t eventNumber);
// The same; the buffer is deleted after the event (or when nothing fires).
void Async_QueueEventWithBuffer(int32_t map, int32_t buffer, int32_t eventNumber);
// A queued event's completion and cleanup.
int32_t Async_QueuedEventComplete(HTTP_REQ_CONTEXT* request, void* userData, int32_t* outMap);
void Async_QueuedEventCleanup(HTTP_REQ_CONTEXT* request);

// Queues a call of a method or function value with one argument; the next
// pass runs it first, with self and other the global object.
void Async_QueueScriptCall(const RValue* method, const RValue* argument);
// Queued script calls not run yet.
int32_t Async_QueuedScriptCallCount();

// The per-frame pass on the main thread: reaps HTTP threads, runs the queued
// script calls, then reports progress of receiving requests and completes
// finished ones, firing their events.
void Async_ProcessRequests();

// Fires asynchronous event (7, n) on the sequences and the instances defining
// it, with async_load as it stands. Numbers outside 60..80, 65 and 76..79 do
// nothing.
void Async_FireEvent(int32_t eventNumber);

// The map behind async_load (-1 outside asynchronous events), and its reset
// for when every data structure has been freed.
int32_t Async_CurrentMap();
void Async_ResetCurrentMap();
// Makes a map async_load for an event raised outside the pass (broadcast
// messages); the caller destroys it afterwards.
void Async_SetCurrentMap(int32_t map);

// Shutdown: stops the HTTP workers (hook), then unlinks and deletes every
// pending request after its cleanup, with no completion and no event; drops
// the queued script calls.
void Async_ForgetRequests();

// Unlinks one request without completing or deleting it (the creator then
// owns it again); false when it was not in the list.
bool Async_UnlinkRequest(HTTP_REQ_CONTEXT* request);

// Where events leave this area; null entries do nothing.
struct AsyncHooks {
  // The HTTP client's reaping of finished worker threads (first step of the
  // pass, before the lock is taken).
  void (*httpReapThreads)();
  // Ends the HTTP client's running transfers and joins its workers, so that
  // no thread touches a request the shutdown forget deletes.
  void (*httpStopWorkers)();
  // The sequences' handler of event (7, number) in the current room; runs
  // before the instances'.
  void (*sequenceEvent)(int32_t number);
  // Runs event (7, number) on every instance whose object defines it: takes
  // a dispatch stamp, skips destroyed, deactivated, soft-destroyed instances
  // and those created after the stamp, and guards the nesting depth.
  void (*dispatchEvent)(int32_t number);
};
extern AsyncHooks Async_Hooks;
