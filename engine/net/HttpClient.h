// The HTTP client: one blocking transfer per request, each on a worker thread
// of its own, at most kHttpMaxWorkers at once; later requests wait in the
// request list (states 8, 9, 10) until the reaper frees a slot, oldest first.
// Invariants: between its start and the reaper's state 7 a request is touched
// by exactly one worker, which writes the body, its sizes, the status, the
// length, the error text and state 3 without HttpMutex; the main thread reads
// only state, contentLength and dataSize of a running request. The worker
// table and the parked states change only on the main thread. The receive
// buffer never holds more than dataCapacity bytes and no size passes
// INT32_MAX; the request body is a copy of its own, so a response arriving
// while the body is sent never moves the bytes being sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/data/Async.h"

constexpr int32_t kHttpInitialBuffer = 131072;  // 128 KiB
constexpr int32_t kHttpReadChunk = 32768;
constexpr int32_t kHttpMaxWorkers = 8;
// An announced length pre-sizes the buffer up to this; larger bodies grow as
// their bytes arrive, so a lying header cannot make us allocate gigabytes.
constexpr int32_t kHttpPresizeLimit = 64 * 1024 * 1024;
constexpr int32_t kHttpErrorTextSize = 512;
constexpr const char* kHttpUserAgent = "Quorvane HTTP";

enum HttpRequestKind : int32_t { HTTP_KIND_GET, HTTP_KIND_POST, HTTP_KIND_GENERAL };

// A GET or form POST.
class HTTP_REQ_CONTEXT_WIN32 : public HTTP_REQ_CONTEXT {
 public:
  HTTP_REQ_CONTEXT_WIN32(const char* url, HttpRequestKind kind, AsyncCompleteFn onComplete, AsyncCleanupFn onCleanup,
                         void* userData, int32_t connectTimeout);
  ~HTTP_REQ_CONTEXT_WIN32() override;

  HttpRequestKind kind;
  uint8_t* body;        // owned copy of the request body, null when none
  int32_t bodyLength;   // 0 when there is none
  char* errorText;      // kHttpErrorTextSize bytes once an error was recorded
  int32_t connectTimeout;  // milliseconds
};

// A request with its own method and header lines.
class HTTP_REQ_CONTEXT_FULL : public HTTP_REQ_CONTEXT_WIN32 {
 public:
  HTTP_REQ_CONTEXT_FULL(const char* url, const char* method, const char* headerText, AsyncCompleteFn onComplete,
                        AsyncCleanupFn onCleanup, void* userData, int32_t connectTimeout, bool noCookies);
  ~HTTP_REQ_CONTEXT_FULL() override;

  char* method;      // "GET", "POST", "PUT" ...
  char* headerText;  // CR LF separated lines, sent as they are
  bool noCookies;    // the caller sends its own cookies: the stored ones stay out
};

// Entry operations, on the main thread. Each links a new request and starts
// or parks it; false when no request was made (the client could not start,
// or a body does not fit a 32-bit length): userData is then still the
// caller's and no event will come.
bool Http_Get(const char* url, AsyncCompleteFn onComplete, AsyncCleanupFn onCleanup, void* userData,
              int32_t connectTimeout);
// The body goes out as form data.
bool Http_Post(const char* url, const char* body, AsyncCompleteFn onComplete, AsyncCleanupFn onCleanup,
               void* userData, int32_t connectTimeout);
// bodyLength below 0: body is text and its length is the text's; otherwise
// body holds that many bytes. A null body sends none.
bool Http_Request(const char* url, const char* method, const char* headerText, const void* body,
                  AsyncCompleteFn onComplete, AsyncCleanupFn onCleanup, void* userData, int32_t connectTimeout,
                  int32_t bodyLength, bool noCookies);

// Start of every asynchronous pass (main thread): each worker that has ended
// is joined, its request set to state 7 (printing "HttpError:%s\n" first when
// it failed and the HTTP-used flag is set), and parked requests are started,
// oldest first, while a slot is free.
void Http_ReapThreads();

// Ends running transfers (their requests become state 7 with `finished`
// false) and joins every worker. Parked requests stay parked.
void Http_StopWorkers();
// Game end: the workers stopped and the cookies of the run forgotten.
void Http_Shutdown();

// "%s: %s\n" (the failed step, the message) on the debug console.
void Http_ReportError(const char* step, const char* message);
// Gives the request its error text "%s: %s" (step, message), cut to fit
// kHttpErrorTextSize; the text is made on first use.
void HTTP_SetWinINetError(const char* step, const char* message, HTTP_REQ_CONTEXT_WIN32* request);
// Unlinks a request that will not complete, runs its cleanup and deletes it.
void Http_UnlinkRequest(HTTP_REQ_CONTEXT* request);

// The HTTP-used flag: set by the request built-ins; allows the error lines.
void Http_SetUsed(bool used);
bool Http_Used();

// Workers running now.
int32_t Http_RunningWorkers();

// The receive buffer's growth when `incoming` bytes arrive with `size` of
// `capacity` in use: capacity x 3 / 2 (repeated until they fit) when they do
// not fit, else capacity unchanged; -1 when the bytes would pass INT32_MAX.
int64_t Http_GrownCapacity(int32_t capacity, int32_t size, int32_t incoming);
// The capacity for an announced length (below 0: none announced): length + 1
// up to kHttpPresizeLimit, never below the current capacity.
int32_t Http_PresizedCapacity(int32_t capacity, int64_t contentLength);
