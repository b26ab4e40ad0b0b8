// Requests, their workers and the reaper. A worker owns its transfer (a
// libcurl easy handle) from start to end and signals the end through its
// table entry, which the main thread joins before it touches the request.
// The only thing workers share is the cookie store, behind libcurl's share
// locks; an abort flag read by the transfer's progress callback lets the
// shutdown end transfers that would otherwise block.
#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/net/HttpParse.h"
#include "engine/platform/Console.h"
#include "engine/platform/Lock.h"
#include "engine/platform/Thread.h"

namespace {

char* HttpCopyText(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

// ---- process-wide client state -------------------------------------------------

bool g_globalReady = false;
CURLSH* g_share = nullptr;
std::mutex g_shareLocks[CURL_LOCK_DATA_LAST];
std::atomic<bool> g_abort{false};
bool g_used = false;

void ShareLock(CURL*, curl_lock_data data, curl_lock_access, void*) { g_shareLocks[data].lock(); }
void ShareUnlock(CURL*, curl_lock_data data, void*) { g_shareLocks[data].unlock(); }

// The client's one-time start (libcurl's global state is not thread-safe to
// set up, so it happens here on the main thread) and the cookie store of the
// run. False with the reason in *why when libcurl cannot start.
bool Http_OpenRoot(const char** why) {
  if (!g_globalReady) {
    const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) {
      *why = curl_easy_strerror(code);
      return false;
    }
    g_globalReady = true;
  }
  if (g_share == nullptr) {
    CURLSH* share = curl_share_init();
    if (share == nullptr || curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &ShareLock) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &ShareUnlock) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
      if (share != nullptr) curl_share_cleanup(share);
      *why = "cannot make the cookie store";
      return false;
    }
    g_share = share;
  }
  return true;
}

// ---- the worker table (main thread only) ---------------------------------------

struct HttpWorker {
  HTTP_REQ_CONTEXT_WIN32* request;
  CPlatformThread thread;
  std::atomic<bool> done{false};
};

std::vector<HttpWorker*> g_workers;

// ---- one transfer, on its worker ---------------------------------------------------

struct HttpTransfer {
  HTTP_REQ_CONTEXT_WIN32* request;
  CURL* easy = nullptr;
  std::string headerBlock;  // the lines of the latest response so far
  bool committed = false;   // headers, status and length handed to the request
  bool tooLarge = false;    // the body passed a 32-bit size
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

// The headers of the final response are in once its body starts or the
// transfer ends: status, header map, announced length, then state 3.
void CommitHeaders(HttpTransfer* t) {
  if (t->committed) return;
  t->committed = true;
  HTTP_REQ_CONTEXT_WIN32* r = t->request;
  long status = 0;
  if (curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
  r->httpStatus = static_cast<int32_t>(std::clamp<long>(status, 0, INT32_MAX));
  Http_ParseResponseHeaders(r, t->headerBlock.data(), t->headerBlock.size());
  curl_off_t length = -1;
  if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
  if (length >= 0) {
    r->contentLength = static_cast<int32_t>(std::min<curl_off_t>(length, INT32_MAX));
    const int32_t capacity = Http_PresizedCapacity(r->dataCapacity, length);
    if (capacity > r->dataCapacity) {
      auto* grown = new uint8_t[static_cast<std::size_t>(capacity)];
      std::memcpy(grown, r->data, static_cast<std::size_t>(r->dataSize.load()));
      delete[] r->data;
      r->data = grown;
      r->dataCapacity = capacity;
    }
  }
  r->state = ASYNC_STATE_RECEIVING;
}

size_t OnHeaderLine(char* bytes, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpTransfer*>(user);
  const size_t n = size * count;
  // A new status line starts the next response (after a redirect or an
  // interim 1xx): only the last response's headers count.
  if (n >= 5 && std::memcmp(bytes, "HTTP/", 5) == 0) t->headerBlock.clear();
  t->headerBlock.append(bytes, n);
  return n;
}

// Appends bytes in read-sized pieces, growing the buffer by half whenever a
// piece does not fit. A body that would pass 32-bit sizes ends the read.
size_t OnBodyBytes(char* bytes, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpTransfer*>(user);
  HTTP_REQ_CONTEXT_WIN32* r = t->request;
  CommitHeaders(t);
  const size_t n = size * count;
  size_t done = 0;
  while (done < n) {
    const int32_t piece = static_cast<int32_t>(std::min<size_t>(n - done, kHttpReadChunk));
    const int32_t used = r->dataSize;
    const int64_t capacity = Http_GrownCapacity(r->dataCapacity, used, piece);
    if (capacity < 0) {
      t->tooLarge = true;
      return 0;  // ends the transfer with a write error
    }
    if (capacity > r->dataCapacity) {
      auto* grown = new uint8_t[static_cast<std::size_t>(capacity)];
      std::memcpy(grown, r->data, static_cast<std::size_t>(used));
      delete[] r->data;
      r->data = grown;
      r->dataCapacity = static_cast<int32_t>(capacity);
    }
    std::memcpy(r->data + used, bytes + done, static_cast<std::size_t>(piece));
    r->dataSize = used + piece;
    done += static_cast<size_t>(piece);
  }
  return n;
}

int OnTransferProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return g_abort.load(std::memory_order_relaxed) ? 1 : 0;
}

bool IsConnectFailure(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: case CURLE_URL_MALFORMAT: case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: case CURLE_COULDNT_CONNECT: case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR: case CURLE_PEER_FAILED_VERIFICATION: case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM: case CURLE_SSL_CIPHER:
      return true;
    default:
      return false;
  }
}

// Everything that decides what goes on the wire. False (with the error text
// set) when the handle refuses an option.
bool ConfigureTransfer(HttpTransfer* t, const HttpUrlParts& parts, curl_slist** headers) {
  HTTP_REQ_CONTEXT_WIN32* r = t->request;
  CURL* easy = t->easy;
  auto* full = r->kind == HTTP_KIND_GENERAL ? static_cast<HTTP_REQ_CONTEXT_FULL*>(r) : nullptr;
  bool ok = true;
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer));
  set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(easy, CURLOPT_URL, parts.transferUrl.c_str()));
  // Only the web is spoken, also where a redirect points.
  set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 30L));
  if (!parts.userName.empty()) set(curl_easy_setopt(easy, CURLOPT_USERNAME, parts.userName.c_str()));
  if (!parts.password.empty()) set(curl_easy_setopt(easy, CURLOPT_PASSWORD, parts.password.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_USERAGENT, kHttpUserAgent));
  set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(r->connectTimeout, 1))));
  set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeaderLine));
  set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, t));
  set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBodyBytes));
  set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, t));
  set(curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnTransferProgress));
  set(curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L));
  if (full == nullptr || !full->noCookies) {
    // Cookies of the run, in memory only: an empty file name starts the
    // cookie engine without reading or writing a file.
    set(curl_easy_setopt(easy, CURLOPT_SHARE, g_share));
    set(curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""));
  }

  // The method and the accept type: a GET asks for no particular type,
  // everything else for "*/*" (libcurl's own default line).
  bool acceptAny = true;
  bool hasBody = r->body != nullptr;
  if (r->kind == HTTP_KIND_GET) {
    set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
    acceptAny = false;
    r->state = ASYNC_STATE_SENDING;
  } else if (r->kind == HTTP_KIND_POST) {
    set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
    hasBody = true;
    r->state = ASYNC_STATE_SENDING;
  } else {
    const char* method = full->method != nullptr ? full->method : "GET";
    if (std::strcmp(method, "POST") == 0) {
      r->state = ASYNC_STATE_POST_PENDING;
      hasBody = true;  // an empty POST still says its length is 0
    } else if (std::strcmp(method, "GET") == 0) {
      r->state = ASYNC_STATE_SENDING;
      acceptAny = false;
    }
    if (std::strcmp(method, "HEAD") == 0) set(curl_easy_setopt(easy, CURLOPT_NOBODY, 1L));
    if (hasBody) set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
    set(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method));
  }
  if (hasBody) {
    static const char kEmpty[1] = {0};
    set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->bodyLength)));
    set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r->body != nullptr ? reinterpret_cast<char*>(r->body) : kEmpty));
  }

  // Header lines: what libcurl must leave out first, then the caller's.
  // A line with nothing after its colon removes libcurl's own line.
  curl_slist* list = nullptr;
  auto add = [&list, &ok](const char* line) {
    curl_slist* next = curl_slist_append(list, line);
    if (next == nullptr) {
      ok = false;
      return;
    }
    list = next;
  };
  if (!acceptAny) add("Accept:");
  add("Expect:");  // no waiting for a 100 Continue that old servers never send
  if (r->kind == HTTP_KIND_POST) add("Content-Type: application/x-www-form-urlencoded");
  if (full != nullptr) {
    if (hasBody) add("Content-Type:");  // sent as the caller wrote it, or not at all
    const char* text = full->headerText != nullptr ? full->headerText : "";
    while (*text != '\0') {
      const std::size_t n = std::strcspn(text, "\r\n");
      if (n > 0) add(std::string(text, n).c_str());
      text += n;
      while (*text == '\r' || *text == '\n') ++text;
    }
  }
  *headers = list;
  set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list));
  return ok;
}

void RecordFailure(HttpTransfer* t, const char* step, CURLcode code) {
  const char* message = t->errorBuffer[0] != '\0' ? t->errorBuffer : curl_easy_strerror(code);
  HTTP_SetWinINetError(step, message, t->request);
}

// The whole life of one request on its worker.
void RunTransfer(HTTP_REQ_CONTEXT_WIN32* request) {
  HttpUrlParts parts;
  if (!Http_SplitUrl(request->url, &parts)) {
    HTTP_SetWinINetError("InternetCanonicalizeUrl", "the address is not an http or https address", request);
    request->httpStatus = 0;
    return;
  }
  HttpTransfer t;
  t.request = request;
  t.easy = curl_easy_init();
  if (t.easy == nullptr) {
    HTTP_SetWinINetError("HttpOpenRequest", "cannot make a transfer", request);
    request->httpStatus = 0;
    return;
  }
  curl_slist* headers = nullptr;
  if (!ConfigureTransfer(&t, parts, &headers)) {
    RecordFailure(&t, "HttpOpenRequest", CURLE_FAILED_INIT);
    request->httpStatus = 0;
  } else {
    const CURLcode code = curl_easy_perform(t.easy);
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // A response without a body still hands over its headers.
    if (!t.committed && status != 0 && (code == CURLE_OK || !t.headerBlock.empty())) CommitHeaders(&t);
    if (!t.committed) request->httpStatus = 0;
    if (code == CURLE_OK) {
      request->finished = true;
    } else if (t.tooLarge) {
      HTTP_SetWinINetError("InternetReadFile", "the body passes the largest size a request can hold", request);
    } else if (t.committed) {
      RecordFailure(&t, "InternetReadFile", code);
    } else {
      RecordFailure(&t, IsConnectFailure(code) ? "InternetConnect" : "HttpSendRequest", code);
    }
  }
  curl_easy_cleanup(t.easy);
  curl_slist_free_all(headers);
}

void HttpWorkerMain(void* data) {
  auto* worker = static_cast<HttpWorker*>(data);
  RunTransfer(worker->request);
  worker->done.store(true, std::memory_order_release);
}

// Starts a worker for the request; false (nothing done) when all slots are
// taken. A thread that cannot be made ends the request without an event and
// counts as started, so that the caller does not park it.
bool Http_StartThread(HTTP_REQ_CONTEXT_WIN32* request) {
  if (static_cast<int32_t>(g_workers.size()) >= kHttpMaxWorkers) return false;
  auto* worker = new HttpWorker;
  worker->request = request;
  if (!worker->thread.Start("HttpWorker", &HttpWorkerMain, worker)) {
    delete worker;
    Http_ReportError("Create Http Thread", "the system cannot start another thread");
    Http_UnlinkRequest(request);
    return true;
  }
  g_workers.push_back(worker);
  return true;
}

bool IsParked(int32_t state) {
  return state == ASYNC_STATE_WAIT_FORM_POST || state == ASYNC_STATE_WAIT_GET || state == ASYNC_STATE_WAIT_REQUEST;
}

// The oldest parked request: the last in list order, as requests are linked
// at the head.
HTTP_REQ_CONTEXT_WIN32* OldestParked() {
  CCriticalSectionGuard lock(Async_HttpMutex());
  HTTP_REQ_CONTEXT_WIN32* found = nullptr;
  for (HTTP_REQ_CONTEXT* r = Async_RequestList(); r != nullptr; r = r->next) {
    if (!IsParked(r->state)) continue;
    if (auto* http = dynamic_cast<HTTP_REQ_CONTEXT_WIN32*>(r)) found = http;
  }
  return found;
}

// Fills free slots from the parked requests. Filling every free slot (not
// just the one that freed) keeps a failed thread start from stranding the
// requests behind it.
void StartParked() {
  while (static_cast<int32_t>(g_workers.size()) < kHttpMaxWorkers) {
    HTTP_REQ_CONTEXT_WIN32* next = OldestParked();
    if (next == nullptr) return;
    next->state = ASYNC_STATE_CREATED;
    Http_StartThread(next);
  }
}

// Links the made request and starts or parks it.
void Launch(HTTP_REQ_CONTEXT_WIN32* request, int32_t parkedState) {
  if (!Http_StartThread(request)) request->state = parkedState;
}

bool OpenRootOrReport() {
  const char* why = nullptr;
  if (Http_OpenRoot(&why)) return true;
  Http_ReportError("InternetOpen", why);
  return false;
}

// Copies a body into the request; false when it cannot be held.
bool TakeBody(HTTP_REQ_CONTEXT_WIN32* request, const void* body, std::size_t length) {
  if (length > static_cast<std::size_t>(INT32_MAX)) return false;
  request->bodyLength = static_cast<int32_t>(length);
  request->body = new uint8_t[length > 0 ? length : 1];
  if (length > 0) std::memcpy(request->body, body, length);
  return true;
}

}  // namespace

// ---- requests ------------------------------------------------------------------------

HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32(const char* urlText, HttpRequestKind requestKind,
                                               AsyncCompleteFn complete, AsyncCleanupFn cleanup, void* user,
                                               int32_t timeout)
    : HTTP_REQ_CONTEXT(urlText, kHttpInitialBuffer, complete, cleanup, user, false),
      kind(requestKind),
      body(nullptr),
      bodyLength(0),
      errorText(nullptr),
      connectTimeout(timeout) {}

HTTP_REQ_CONTEXT_WIN32::~HTTP_REQ_CONTEXT_WIN32() {
  delete[] body;
  delete[] errorText;
}

HTTP_REQ_CONTEXT_FULL::HTTP_REQ_CONTEXT_FULL(const char* urlText, const char* methodText, const char* headers,
                                             AsyncCompleteFn complete, AsyncCleanupFn cleanup, void* user,
                                             int32_t timeout, bool withoutCookies)
    : HTTP_REQ_CONTEXT_WIN32(urlText, HTTP_KIND_GENERAL, complete, cleanup, user, timeout),
      method(HttpCopyText(methodText)),
      headerText(HttpCopyText(headers)),
      noCookies(withoutCookies) {}

HTTP_REQ_CONTEXT_FULL::~HTTP_REQ_CONTEXT_FULL() {
  delete[] method;
  delete[] headerText;
}

bool Http_Get(const char* url, AsyncCompleteFn onComplete, AsyncCleanupFn onCleanup, void* userData,
              int32_t connectTimeout) {
  if (!OpenRootOrReport()) return false;
  auto* request = new HTTP_REQ_CONTEXT_WIN32(url, HTTP_KIND_GET, onComplete, onCleanup, userData, connectTimeout);
  Launch(request, ASYNC_STATE_WAIT_GET);
  return true;
}

bool Http_Post(const char* url, const char* body, AsyncCompleteFn onComplete, AsyncCleanupFn onCleanup,
               void* userData, int32_t connectTimeout) {
  const std::size_t length = body != nullptr ? std::strlen(body) : 0;
  if (length > static_cast<std::size_t>(INT32_MAX)) {
    Http_ReportError("HttpSendRequest", "the body is too long");
    return false;
  }
  if (!OpenRootOrReport()) return false;
  auto* request = new HTTP_REQ_CONTEXT_WIN32(url, HTTP_KIND_POST, onComplete, onCleanup, userData, connectTimeout);
  TakeBody(request, body, length);
  Launch(request, ASYNC_STATE_WAIT_FORM_POST);
  return true;
}

bool Http_Request(const char* url, const char* method, const char* headerText, const void* body,
                  AsyncCompleteFn onComplete, AsyncCleanupFn onCleanup, void* userData, int32_t connectTimeout,
                  int32_t bodyLength, bool noCookies) {
  std::size_t length = 0;
  if (body != nullptr) {
    length = bodyLength < 0 ? std::strlen(static_cast<const char*>(body)) : static_cast<std::size_t>(bodyLength);
    if (length > static_cast<std::size_t>(INT32_MAX)) {
      Http_ReportError("HttpSendRequest", "the body is too long");
      return false;
    }
  }
  if (!OpenRootOrReport()) return false;
  auto* request = new HTTP_REQ_CONTEXT_FULL(url, method, headerText, onComplete, onCleanup, userData, connectTimeout,
                                            noCookies);
  if (body != nullptr) TakeBody(request, body, length);
  Launch(request, ASYNC_STATE_WAIT_REQUEST);
  return true;
}

// ---- the reaper and the shutdown ---------------------------------------------------

void Http_ReapThreads() {
  for (std::size_t i = 0; i < g_workers.size(); ++i) {
    HttpWorker* worker = g_workers[i];
    if (!worker->done.load(std::memory_order_acquire)) continue;
    worker->thread.Join();
    HTTP_REQ_CONTEXT_WIN32* request = worker->request;
    if (request->errorText != nullptr && g_used) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "HttpError:%s\n", request->errorText);
    }
    request->state = ASYNC_STATE_FINISHED;
    // The last entry takes this place and is looked at in the next pass.
    g_workers[i] = g_workers.back();
    g_workers.pop_back();
    delete worker;
    StartParked();
  }
}

void Http_StopWorkers() {
  if (g_workers.empty()) return;
  g_abort = true;
  for (HttpWorker* worker : g_workers) {
    worker->thread.Join();
    worker->request->state = ASYNC_STATE_FINISHED;
    delete worker;
  }
  g_workers.clear();
  g_abort = false;
}

void Http_Shutdown() {
  Http_StopWorkers();
  if (g_share != nullptr) curl_share_cleanup(g_share);
  g_share = nullptr;
}

void Http_ReportError(const char* step, const char* message) {
  Platform_ConsolePrintf(PlatformConsole::Debug, "%s: %s\n", step, message != nullptr ? message : "");
}

void HTTP_SetWinINetError(const char* step, const char* message, HTTP_REQ_CONTEXT_WIN32* request) {
  if (request->errorText == nullptr) request->errorText = new char[kHttpErrorTextSize];
  std::snprintf(request->errorText, kHttpErrorTextSize, "%s: %s", step, message != nullptr ? message : "");
}

void Http_UnlinkRequest(HTTP_REQ_CONTEXT* request) {
  if (request == nullptr) return;
  Async_UnlinkRequest(request);
  if (request->onCleanup != nullptr) request->onCleanup(request);
  delete request;
}

void Http_SetUsed(bool used) { g_used = used; }
bool Http_Used() { return g_used; }

int32_t Http_RunningWorkers() { return static_cast<int32_t>(g_workers.size()); }

int64_t Http_GrownCapacity(int32_t capacity, int32_t size, int32_t incoming) {
  const int64_t needed = static_cast<int64_t>(size) + incoming;
  if (needed > INT32_MAX) return -1;
  int64_t grown = std::max(capacity, 1);
  if (needed <= capacity) return capacity;
  while (grown < needed) grown = grown * 3 / 2 + (grown < 2 ? 1 : 0);
  return std::min<int64_t>(grown, INT32_MAX);
}

int32_t Http_PresizedCapacity(int32_t capacity, int64_t contentLength) {
  if (contentLength < 0) return capacity;
  const int64_t wanted = std::min<int64_t>(contentLength + 1, kHttpPresizeLimit);
  return static_cast<int32_t>(std::max<int64_t>(capacity, wanted));
}
