// Address splitting over libcurl's URL parser and the response-header
// splitter. The splitter works on the bytes it is handed (no terminator
// needed), so a header block cut anywhere still splits cleanly.
#include "engine/net/HttpParse.h"

#include <curl/curl.h>

#include <cstring>

#include "engine/data/Async.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsMap.h"
#include "engine/platform/Console.h"

namespace {

// One part of a parsed address; empty when absent.
std::string UrlPart(CURLU* handle, CURLUPart which, unsigned flags) {
  char* text = nullptr;
  if (curl_url_get(handle, which, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

struct CurlUrlOwner {
  CURLU* handle;
  ~CurlUrlOwner() { curl_url_cleanup(handle); }
};

struct HeaderMapTarget {
  CDS_Dictionary* map;
};

void AddFirstHeader(void* user, std::string_view key, std::string_view value) {
  auto* target = static_cast<HeaderMapTarget*>(user);
  // Texts end at a NUL byte, as the map's strings do.
  const std::string keyText(key);
  const std::string valueText(value);
  RValue k;
  k.flags = 0;
  RValue_InitString(&k, keyText.c_str());
  RValue v;
  v.flags = 0;
  RValue_InitString(&v, valueText.c_str());
  target->map->Add(&k, &v);  // refused when the key is there: the first one stays
  RValue_Free(&v);
  RValue_Free(&k);
}

}  // namespace

bool Http_SplitUrl(const char* url, HttpUrlParts* parts) {
  *parts = HttpUrlParts{};
  if (url == nullptr) return false;
  CurlUrlOwner owner{curl_url()};
  if (owner.handle == nullptr) return false;
  // Spaces are taken as browsers take them: sent encoded.
  if (curl_url_set(owner.handle, CURLUPART_URL, url, CURLU_ALLOW_SPACE | CURLU_URLENCODE) != CURLUE_OK) return false;
  const std::string scheme = UrlPart(owner.handle, CURLUPART_SCHEME, 0);
  if (scheme != "http" && scheme != "https") return false;
  HttpUrlParts out;
  out.scheme = scheme == "https" ? HTTP_SCHEME_HTTPS : HTTP_SCHEME_HTTP;
  out.host = UrlPart(owner.handle, CURLUPART_HOST, 0);
  if (out.host.empty()) return false;
  out.userName = UrlPart(owner.handle, CURLUPART_USER, CURLU_URLDECODE);
  out.password = UrlPart(owner.handle, CURLUPART_PASSWORD, CURLU_URLDECODE);
  out.path = UrlPart(owner.handle, CURLUPART_PATH, 0);
  const std::string query = UrlPart(owner.handle, CURLUPART_QUERY, 0);
  if (!query.empty()) out.path += "?" + query;
  const std::string port = UrlPart(owner.handle, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  const long number = port.empty() ? 0 : std::strtol(port.c_str(), nullptr, 10);
  if (number <= 0 || number > 65535) return false;
  out.port = static_cast<uint16_t>(number);
  // Port 443 is spoken over TLS whatever the scheme says.
  const bool secure = out.scheme == HTTP_SCHEME_HTTPS || out.port == 443;
  if (curl_url_set(owner.handle, CURLUPART_SCHEME, secure ? "https" : "http", 0) != CURLUE_OK ||
      curl_url_set(owner.handle, CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
      curl_url_set(owner.handle, CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
      curl_url_set(owner.handle, CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) {
    return false;
  }
  out.transferUrl = UrlPart(owner.handle, CURLUPART_URL, 0);
  if (out.transferUrl.empty()) return false;
  *parts = std::move(out);
  return true;
}

void Http_SplitResponseHeaders(const char* text, std::size_t length, HttpHeaderVisit visit, void* user) {
  if (text == nullptr) return;
  std::size_t at = 0;
  while (at < length) {
    while (at < length && (text[at] == '\r' || text[at] == '\n')) ++at;
    std::size_t end = at;
    while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
    if (end > at) {
      const std::string_view line(text + at, end - at);
      const std::size_t colon = line.find(": ");
      if (colon != std::string_view::npos) visit(user, line.substr(0, colon), line.substr(colon + 2));
    }
    at = end;
  }
}

void Http_ParseResponseHeaders(HTTP_REQ_CONTEXT* request, const char* text, std::size_t length) {
  DsLockGuard lock;
  CDS_Dictionary* map = DsMap_Get(request->headersMap);
  if (map == nullptr) {
    Platform_ConsoleWrite(PlatformConsole::Debug, "Unable to find ResponseHeaders map\n");
    return;
  }
  HeaderMapTarget target{map};
  Http_SplitResponseHeaders(text, length, &AddFirstHeader, &target);
}
