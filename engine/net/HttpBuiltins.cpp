// The HTTP built-ins and their completions. A request's user data is a
// HttpDownload record (the mapped file path, the target buffer) owned by the
// request and freed by its cleanup; plain text requests carry none.
#include "engine/net/HttpBuiltins.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"
#include "engine/value/ValueText.h"

namespace {

// In milliseconds, from 1 to kHttpMaxConnectTimeout once set by Http_SetConnectTimeout. It is read
// when a request starts, so a change affects later requests only.
int32_t g_connectTimeout = kHttpDefaultConnectTimeout;

// What a download carries to its completion.
struct HttpDownload {
  std::string path;     // http_get_file: the mapped path
  int32_t buffer = -1;  // http_request: the target buffer
  bool released = false;  // the buffer's use count was given back
};

// Takes the name from the built-in now running, so that the shared checks can name the right
// function in their errors.
const char* HttpRunning() { return BuiltinFunction_Name(CurrentBuiltin); }

// The checks every HTTP built-in starts with; false after raising.
bool HttpArgsOk(int32_t argc, int32_t expected) {
  // Tested before the argument count, so in this mode a call with wrong arguments still gets the
  // wallpaper error.
  if (Options_WallpaperMode) {
    Error_Raise("Error :: %s invalid in a Live Wallpaper", HttpRunning());
    return false;
  }
  if (argc != expected) {
    Error_Raise("%s() - wrong number of arguments", HttpRunning());
    return false;
  }
  return true;
}

// Exact bytes: "HTTP://" or "ftp://" start nothing.
bool HttpUrlAccepted(const char* url) {
  return url != nullptr && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// A string value without text gives an empty string, since building std::string from a null
// pointer is undefined. Values of other kinds, such as numbers, are converted to text.
std::string HttpValueText(const RValue* v) {
  const char* text = RValue_StringText(v);
  if (text != nullptr) return text;
  if (RValue_Kind(v) == VALUE_STRING) return {};
  return ValueText_String(v);
}

// Gives back the use taken in F_HttpRequest, at most once per download. Both Http_OnBufferDone and
// the cleanup call it, and without the released flag the count would drop twice for one request.
void ReleaseBufferUse(HttpDownload* download) {
  if (download->buffer < 0 || download->released) return;
  download->released = true;
  IBuffer* buffer = Buffer_Get(download->buffer);
  // The buffer may have gone while the request was running; the flag is already set, so a later
  // call cannot lower the count of another buffer in the same slot.
  if (buffer == nullptr) return;
  if (--buffer->useCount < 0) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Decrementing buffer ref count to less than zero\n");
    buffer->useCount = 0;
  }
}

void HttpDownloadCleanup(HTTP_REQ_CONTEXT* request) {
  auto* download = static_cast<HttpDownload*>(request->userData);
  if (download == nullptr) return;
  ReleaseBufferUse(download);  // a request dropped before its completion
  delete download;
  // Cleared so that a second cleanup finds nothing and returns, instead of deleting the record
  // again.
  request->userData = nullptr;
}

// The script's status value: 0 for a request that finished, -1 for one that did not.
double StatusOf(const HTTP_REQ_CONTEXT* request) { return request->finished ? 0.0 : -1.0; }

// ---- built-ins ---------------------------------------------------------------------------

void F_HttpGet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Set before any check, so each early return below answers -1. The other request built-ins do
  // the same.
  RValue_SetReal(result, -1);
  if (!HttpArgsOk(argc, 1)) return;
  Http_SetUsed(true);
  const char* url = ZqrGS(args, 0);
  if (!HttpUrlAccepted(url)) return;
  // The id is copied out before the request starts, because the pointer leads to the counter
  // itself and not to a value of this call.
  const int32_t id = *Async_NextRequestId();
  Http_Get(url, &Http_OnStringDone, nullptr, nullptr, g_connectTimeout);
  RValue_SetReal(result, id);
}

void F_HttpGetFile(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  if (!HttpArgsOk(argc, 2)) return;
  Http_SetUsed(true);
  const char* url = ZqrGS(args, 0);
  const char* name = ZqrGS(args, 1);
  if (!HttpUrlAccepted(url)) return;
  char path[kLoadSavePathRoom];
  // A name that cannot be mapped to a save path ends the call with -1 before anything is allocated
  // or requested.
  if (LoadSave_SavePath(path, sizeof path, name) != 0) return;
  // Done now so that the folder is there when Http_OnFileDone writes the file.
  LoadSave_CreateParentDirectory(path);
  auto* download = new HttpDownload;
  // Copied into the record because the local array is gone by the time the request completes.
  download->path = path;
  const int32_t id = *Async_NextRequestId();
  // A started request owns the record and frees it through HttpDownloadCleanup; if the start
  // fails, ownership stays here.
  if (!Http_Get(url, &Http_OnFileDone, &HttpDownloadCleanup, download, g_connectTimeout)) delete download;
  RValue_SetReal(result, id);
}

void F_HttpPostString(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  if (!HttpArgsOk(argc, 2)) return;
  Http_SetUsed(true);
  const char* url = ZqrGS(args, 0);
  const char* body = ZqrGS(args, 1);
  if (!HttpUrlAccepted(url)) return;
  const int32_t id = *Async_NextRequestId();
  Http_Post(url, body, &Http_OnStringDone, nullptr, nullptr, g_connectTimeout);
  RValue_SetReal(result, id);
}

// Chooses one of four requests by the last argument: a text body, a buffer body, a download into
// an empty buffer, or no body. Only the download carries a record and a cleanup; the others
// complete as plain text.
void F_HttpRequest(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  if (!HttpArgsOk(argc, 4)) return;
  Http_SetUsed(true);
  const char* url = ZqrGS(args, 0);
  const char* method = ZqrGS(args, 1);
  const int32_t map = static_cast<int32_t>(ZqrGRefIndex(args, 2, REFTYPE_DS_MAP, true));

  // The body: a text, a buffer's used bytes, an empty buffer to download
  // into, or nothing (an empty text or no buffer). Its size only ever
  // shrinks to a Content-Length entry, so the header never promises bytes
  // that are not sent.
  const char* text = nullptr;
  int32_t bufferIndex = -1;
  IBuffer* buffer = nullptr;
  int32_t bodySize = 0;
  if (RValue_Kind(&args[3]) == VALUE_STRING) {
    text = RValue_StringText(&args[3]);
    if (text != nullptr && *text != '\0') {
      // The size travels as an int32_t, so a longer text is cut to INT32_MAX instead of wrapping
      // to a negative size.
      bodySize = static_cast<int32_t>(std::min<std::size_t>(std::strlen(text), INT32_MAX));
    } else {
      // An empty text becomes null, so the call ends in the last branch, which sends no body.
      text = nullptr;
    }
  } else {
    bufferIndex = static_cast<int32_t>(ZqrGRefIndex(args, 3, BUFFER_REF_TYPE, true));
    // An index outside the slot table counts as no buffer and leads to a request without a body.
    buffer = bufferIndex >= 0 && bufferIndex < Buffer_SlotCount() ? Buffer_Get(bufferIndex) : nullptr;
    if (buffer != nullptr) bodySize = buffer->usedSize;
  }
  bool cookie = false;
  // Has to run before the request starts, as it may lower bodySize: a 10 byte text with a
  // Content-Length entry of 4 is sent as 4 bytes, while an entry of 50 leaves it at 10.
  const std::string headers = Http_HeadersFromDsMap(map, &bodySize, &cookie);
  if (!HttpUrlAccepted(url)) return;

  const int32_t id = *Async_NextRequestId();
  if (text != nullptr) {
    Http_Request(url, method, headers.c_str(), text, &Http_OnStringDone, nullptr, nullptr, g_connectTimeout, bodySize,
                 cookie);
  } else if (buffer != nullptr && buffer->usedSize > 0) {
    Http_Request(url, method, headers.c_str(), buffer->data, &Http_OnStringDone, nullptr, nullptr, g_connectTimeout,
                 bodySize, cookie);
  } else if (buffer != nullptr) {
    auto* download = new HttpDownload;
    download->buffer = bufferIndex;
    // Counted as in use before the request starts, so the count is already up if the completion
    // comes at once. ReleaseBufferUse lowers it again on a failed start, at completion or at
    // cleanup.
    ++buffer->useCount;
    if (!Http_Request(url, method, headers.c_str(), nullptr, &Http_OnBufferDone, &HttpDownloadCleanup, download,
                      g_connectTimeout, 0, cookie)) {
      // The request did not take the record, so both the buffer use and the memory are given back
      // here.
      ReleaseBufferUse(download);
      delete download;
    }
  } else {
    Http_Request(url, method, headers.c_str(), nullptr, &Http_OnStringDone, nullptr, nullptr, g_connectTimeout, 0,
                 cookie);
  }
  RValue_SetReal(result, id);
}

void F_HttpGetConnectTimeout(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  if (!HttpArgsOk(argc, 0)) return;
  // Frees what the result held before the number overwrites it.
  RValue_Free(result);
  RValue_InitInt32(result, g_connectTimeout);
}

void F_HttpSetConnectTimeout(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!HttpArgsOk(argc, 1)) return;
  Http_SetConnectTimeout(ZqrGI32(args, 0));
}

void F_HttpGetRequestCrossorigin(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  if (!HttpArgsOk(argc, 0)) return;
  RValue_AssignString(result, "");
}

// Cross-origin settings mean something only to a browser host.
void F_HttpSetRequestCrossorigin(RValue*, CInstance*, CInstance*, int32_t argc, RValue*) { HttpArgsOk(argc, 1); }

// The number in each entry matches the count the function passes to HttpArgsOk, so the two have to
// change together.
constexpr BuiltinListEntry kHttpBuiltins[] = {
    {"http_get", &F_HttpGet, 1},
    {"http_get_file", &F_HttpGetFile, 2},
    {"http_post_string", &F_HttpPostString, 2},
    {"http_request", &F_HttpRequest, 4},
    {"http_get_connect_timeout", &F_HttpGetConnectTimeout, 0},
    {"http_set_connect_timeout", &F_HttpSetConnectTimeout, 1},
    {"http_get_request_crossorigin", &F_HttpGetRequestCrossorigin, 0},
    {"http_set_request_crossorigin", &F_HttpSetRequestCrossorigin, 1},
};

}  // namespace

void HttpBuiltins_Register() { BuiltinGroup_RegisterList(kHttpBuiltins); }

int32_t Http_ConnectTimeout() { return g_connectTimeout; }

void Http_SetConnectTimeout(int32_t milliseconds) {
  // Zero and negative values become 1 millisecond and values above the maximum are cut to it, so
  // scripts cannot switch the time-out off.
  g_connectTimeout = std::clamp(milliseconds, 1, kHttpMaxConnectTimeout);
}

// Goes through the map twice: the first pass settles the body size and the cookie flag, the second
// writes the text with the final size. With no such map the text is empty and both outputs keep
// their values.
std::string Http_HeadersFromDsMap(int32_t mapIndex, int32_t* bodySize, bool* cookie) {
  // Held over both passes, so that the entries written are the ones the size was worked out from.
  DsLockGuard lock;
  CDS_Dictionary* map = DsMap_Get(mapIndex);
  if (map == nullptr) return {};
  for (DsMapNode* n = map->First(); n != nullptr; n = map->Next(n)) {
    const char* key = RValue_StringText(&n->entry.key);
    // Keys that are not strings cannot name either special header; the second pass still writes
    // them, converted to text.
    if (key == nullptr) continue;
    if (strcasecmp(key, "Content-Length") == 0) {
      // A value that does not start with a number reads as 0 and so shrinks the body to nothing.
      const int32_t length = std::atoi(HttpValueText(&n->entry.value).c_str());
      // Only a smaller size is taken, and negative ones are ignored. If keys differ only in case,
      // such as Content-Length and content-length, the smallest value wins and both lines are
      // written with it.
      if (length >= 0 && length < *bodySize) *bodySize = length;
    } else if (strcasecmp(key, "Cookie") == 0) {
      *cookie = true;
    }
  }
  std::string text;
  for (DsMapNode* n = map->First(); n != nullptr; n = map->Next(n)) {
    const std::string key = HttpValueText(&n->entry.key);
    text += key;
    text += ": ";
    if (strcasecmp(key.c_str(), "Content-Length") == 0 && RValue_Kind(&n->entry.key) == VALUE_STRING) {
      text += std::to_string(*bodySize);
    } else {
      text += HttpValueText(&n->entry.value);
    }
    // Each line ends its own entry and no blank line follows, so an empty map gives an empty text.
    text += "\r\n";
  }
  return text;
}

// ---- completions -------------------------------------------------------------------------

int32_t Http_OnStringDone(HTTP_REQ_CONTEXT* request, void*, int32_t* outMap) {
  // The copy adds the closing zero byte that c_str() needs below. The map receives no length, so a
  // body with a zero byte inside ends there for the script.
  const std::string body(reinterpret_cast<const char*>(request->data), static_cast<std::size_t>(request->dataSize));
  // Each map entry is a key, a number and a text; this null in the text place makes the number the
  // value. The leading count must equal the number of such triples.
  const auto none = static_cast<const char*>(nullptr);
  *outMap = DsMap_CreateWithValues(6, "id", double(request->id), none, "url", 0.0, request->url, "result", 0.0,
                                   body.c_str(), "http_status", double(request->httpStatus.load()), none,
                                   "response_headers", double(request->headersMap), none, "status",
                                   StatusOf(request), none);
  return ASYNC_EVENT_HTTP;
}

// The status here follows the file and not just the transfer: a complete download that could not
// be written also reports -1. The result is the mapped path in both cases.
int32_t Http_OnFileDone(HTTP_REQ_CONTEXT* request, void* userData, int32_t* outMap) {
  auto* download = static_cast<HttpDownload*>(userData);
  const char* path = download != nullptr ? download->path.c_str() : "";
  // Only a whole body replaces the file: a cut one would pass for the real thing.
  const bool written = request->finished && download != nullptr &&
                       LoadSave_WriteSaveFile(path, request->data, static_cast<std::size_t>(request->dataSize));
  const auto none = static_cast<const char*>(nullptr);
  *outMap = DsMap_CreateWithValues(6, "id", double(request->id), none, "url", 0.0, request->url, "result", 0.0, path,
                                   "http_status", double(request->httpStatus.load()), none, "response_headers",
                                   double(request->headersMap), none, "status", written ? 0.0 : -1.0, none);
  return ASYNC_EVENT_HTTP;
}

// Writes the body at the buffer's current position and reports the position afterwards as the
// result, or -1 if the buffer no longer exists.
int32_t Http_OnBufferDone(HTTP_REQ_CONTEXT* request, void* userData, int32_t* outMap) {
  auto* download = static_cast<HttpDownload*>(userData);
  // Reported as both contentLength and sizeDownloaded. It counts the bytes that arrived, even when
  // a fixed buffer had room for fewer.
  const int32_t received = request->dataSize;
  double position = -1;
  IBuffer* buffer = download != nullptr ? Buffer_Get(download->buffer) : nullptr;
  if (buffer != nullptr) {
    // A fixed buffer takes what fits and no more.
    const int32_t end = Buffer_CopyMemory(buffer, request->data, received, 0, received, buffer->position,
                                          buffer->kind == BUFFER_GROW, buffer->kind == BUFFER_WRAP, false);
    // A negative end leaves the position as it was, so the script then sees the old position as
    // the result.
    if (end >= 0) buffer->position = end;
    position = buffer->position;
  }
  // Given back before the event map is built; the cleanup that follows finds the released flag set
  // and only deletes the record.
  if (download != nullptr) ReleaseBufferUse(download);
  const auto none = static_cast<const char*>(nullptr);
  *outMap = DsMap_CreateWithValues(8, "id", double(request->id), none, "url", 0.0, request->url, "result", position,
                                   none, "http_status", double(request->httpStatus.load()), none, "response_headers",
                                   double(request->headersMap), none, "contentLength", double(received), none,
                                   "sizeDownloaded", double(received), none, "status", StatusOf(request), none);
  return ASYNC_EVENT_HTTP;
}
