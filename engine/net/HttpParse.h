// What the client reads from text it does not control: addresses handed in
// by scripts and response headers from the network.
// Invariants: the splitter hands out only ranges inside the text it was
// given, never a CR or LF inside a key or value; an address is either split
// into an http or https transfer or refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class HTTP_REQ_CONTEXT;

// Scheme numbers of split addresses.
constexpr int32_t HTTP_SCHEME_HTTP = 3;
constexpr int32_t HTTP_SCHEME_HTTPS = 4;

struct HttpUrlParts {
  std::string host;
  std::string userName;  // empty when none
  std::string password;  // empty when none
  std::string path;      // the path followed by its query part
  uint16_t port = 0;     // the explicit port, else the scheme's
  int32_t scheme = HTTP_SCHEME_HTTP;
  // What the transfer asks for: the address without user, password or
  // fragment, over TLS when the scheme is https or the port is 443.
  std::string transferUrl;
};

// Splits an absolute http or https address; false (parts left empty) for
// anything else.
bool Http_SplitUrl(const char* url, HttpUrlParts* parts);

// Splits response-header text into lines at CR and LF (runs of them are one
// separator, empty lines vanish) and hands each line holding ": " to visit
// as the text before the first ": " and the text after it; other lines (the
// status line) are skipped.
using HttpHeaderVisit = void (*)(void* user, std::string_view key, std::string_view value);
void Http_SplitResponseHeaders(const char* text, std::size_t length, HttpHeaderVisit visit, void* user);

// Adds the headers to the request's header map under DsMutex, the first
// occurrence of a key winning; "Unable to find ResponseHeaders map\n" when
// the map is gone.
void Http_ParseResponseHeaders(HTTP_REQ_CONTEXT* request, const char* text, std::size_t length);
