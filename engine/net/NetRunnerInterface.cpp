// The runner-interface entries of the HTTP client: a native library starts
// requests with the runner's own handlers and the connection time-out the
// scripts set (http_set_connect_timeout).
#include "engine/data/Async.h"
#include "engine/net/HttpBuiltins.h"
#include "engine/net/HttpClient.h"
#include "engine/net/NetRegister.h"
#include "engine/script/extensions/RunnerInterface.h"

namespace {

// Lets native libraries start HTTP requests through the runner-interface table.
// Net_ProvideRunnerInterface registers NetRiFill, which writes the three entries into the table it
// is given. The entries forward to the client and read the connection time-out at call time, so a
// changed setting applies to the next request.
bool NetRiGet(const char* url, void* onComplete, void* onCleanup, void* userData) {
  // The table carries the callbacks as plain pointers; they must really have these two function
  // types, or calling them is undefined.
  return Http_Get(url, reinterpret_cast<AsyncCompleteFn>(onComplete), reinterpret_cast<AsyncCleanupFn>(onCleanup),
                  userData, Http_ConnectTimeout());
}

bool NetRiPost(const char* url, const char* body, void* onComplete, void* onCleanup, void* userData) {
  return Http_Post(url, body, reinterpret_cast<AsyncCompleteFn>(onComplete),
                   reinterpret_cast<AsyncCleanupFn>(onCleanup), userData, Http_ConnectTimeout());
}

bool NetRiRequest(const char* url, const char* method, const char* headerText, const void* body, void* onComplete,
                  void* onCleanup, void* userData, int32_t bodyLength) {
  // The table's signature has no place for the last argument, so it is fixed to false here.
  return Http_Request(url, method, headerText, body, reinterpret_cast<AsyncCompleteFn>(onComplete),
                      reinterpret_cast<AsyncCleanupFn>(onCleanup), userData, Http_ConnectTimeout(), bodyLength, false);
}

void NetRiFill(ZqrRunnerInterface* t) {
  t->HttpGet = &NetRiGet;
  t->HttpPost = &NetRiPost;
  t->HttpRequest = &NetRiRequest;
}

}  // namespace

void Net_ProvideRunnerInterface() { RunnerInterface_AddFiller(&NetRiFill); }
