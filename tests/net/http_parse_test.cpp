// What the client makes of text it does not control: addresses split into
// transfers (or refused), response headers split into pairs and kept first
// come first served in the request's map, the buffer's growth arithmetic at
// its hostile ends, and a short fuzz run of the splitter.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data/DsMap.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpParse.h"
#include "engine/platform/Console.h"
#include "tests/data/async_fixture.h"
#include "tests/support/mutated_seeds.h"

namespace http_parse_test {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

struct UrlCase {
  const char* url;
  bool ok;
  const char* transferUrl;
  const char* host;
  int port;
  const char* path;
  int scheme;
};

TEST(HttpSplitUrlTest, SplitsWebAddressesAndRefusesTheRest) {
  const UrlCase cases[] = {
      {"http://example.test/a/b?x=1#frag", true, "http://example.test/a/b?x=1", "example.test", 80, "/a/b?x=1",
       HTTP_SCHEME_HTTP},
      {"https://example.test", true, "https://example.test/", "example.test", 443, "/", HTTP_SCHEME_HTTPS},
      // Port 443 is secure whatever the scheme; https stays secure on any port.
      {"http://example.test:443/x", true, "https://example.test:443/x", "example.test", 443, "/x", HTTP_SCHEME_HTTP},
      {"https://example.test:8443/x", true, "https://example.test:8443/x", "example.test", 8443, "/x",
       HTTP_SCHEME_HTTPS},
      {"http://127.0.0.1:8080/a b", true, "http://127.0.0.1:8080/a%20b", "127.0.0.1", 8080, "/a%20b", HTTP_SCHEME_HTTP},
      {"ftp://example.test/x", false, "", "", 0, "", HTTP_SCHEME_HTTP},
      {"file:///etc/passwd", false, "", "", 0, "", HTTP_SCHEME_HTTP},
      {"", false, "", "", 0, "", HTTP_SCHEME_HTTP},
      {"http://", false, "", "", 0, "", HTTP_SCHEME_HTTP},
      {"http://example.test:99999/", false, "", "", 0, "", HTTP_SCHEME_HTTP},
      {"example.test/x", false, "", "", 0, "", HTTP_SCHEME_HTTP},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.url);
    HttpUrlParts parts;
    ASSERT_EQ(Http_SplitUrl(c.url, &parts), c.ok);
    EXPECT_EQ(parts.transferUrl, c.transferUrl);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.path, c.path);
    EXPECT_EQ(parts.scheme, c.scheme);
  }
}

TEST(HttpSplitUrlTest, CredentialsAreTakenOutOfTheTransferAddress) {
  HttpUrlParts parts;
  ASSERT_TRUE(Http_SplitUrl("http://user:p%40ss@example.test/x", &parts));
  EXPECT_EQ(parts.userName, "user");
  EXPECT_EQ(parts.password, "p@ss");
  EXPECT_EQ(parts.transferUrl, "http://example.test/x");
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

void CollectPair(void* user, std::string_view key, std::string_view value) {
  static_cast<Pairs*>(user)->emplace_back(std::string(key), std::string(value));
}

Pairs Split(const std::string& text) {
  Pairs out;
  Http_SplitResponseHeaders(text.data(), text.size(), &CollectPair, &out);
  return out;
}

TEST(HttpHeaderSplitTest, LinesSplitAtTheFirstColonSpace) {
  const struct {
    const char* name;
    std::string text;
    Pairs expected;
  } cases[] = {
      {"status line skipped", "HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\n\r\n", {{"A", "1"}, {"B", "2"}}},
      {"runs of CR and LF are one separator", "\n\r\n\rA: 1\n\n\rB: 2", {{"A", "1"}, {"B", "2"}}},
      {"first colon-space splits", "Link: <a>; rel=\"x: y\"\r\n", {{"Link", "<a>; rel=\"x: y\""}}},
      {"colon without space skipped", "K:v\r\nNoColon\r\n", {}},
      {"empty key and empty value kept", ": v\r\nK: \r\n", {{"", "v"}, {"K", ""}}},
      {"a block cut mid-line splits what is there", "A: 1\r\nB: tw", {{"A", "1"}, {"B", "tw"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Split(c.text), c.expected);
  }
}

class HttpHeaderMapTest : public asynctest::AsyncTest {};

TEST_F(HttpHeaderMapTest, TheFirstOfTwoHeadersWinsAndKeysKeepTheirCase) {
  auto* request = new HTTP_REQ_CONTEXT("http://x/", 0, nullptr, nullptr, nullptr, false);
  const std::string text = "HTTP/1.1 200 OK\r\nX-Dup: first\r\nContent-Type: a\r\nX-Dup: second\r\n\r\n";
  Http_ParseResponseHeaders(request, text.data(), text.size());
  const auto content = asynctest::MapContent(request->headersMap);
  EXPECT_EQ(content, (std::map<std::string, std::string>{{"X-Dup", "\"first\""}, {"Content-Type", "\"a\""}}));

  // A map the script destroyed is reported, not written.
  DsMap_Destroy(request->headersMap);
  request->headersMap = -1;
  CConsoleCapture capture(PlatformConsole::Debug);
  Http_ParseResponseHeaders(request, text.data(), text.size());
  EXPECT_EQ(capture.Text(), "Unable to find ResponseHeaders map\n");
  // The list's teardown deletes the request.
}

TEST(HttpBufferGrowthTest, GrowsByHalfAndStopsAtThirtyTwoBits) {
  const struct {
    int32_t capacity, size, incoming;
    int64_t expected;
  } cases[] = {
      {131072, 0, 32768, 131072},       // fits
      {131072, 131072, 32768, 196608},  // 128 KiB -> 192 KiB
      {196608, 180000, 32768, 294912},  // 192 KiB -> 288 KiB
      {131072, 131071, 1, 131072},      // exactly full still fits
      {1, 1, 100, 141},                 // small buffers grow until the bytes fit
      {INT32_MAX - 10, INT32_MAX - 20, 10, INT32_MAX - 10},
      {INT32_MAX - 10, INT32_MAX - 20, 20, INT32_MAX},  // growth is cut at the limit
      {INT32_MAX, INT32_MAX - 5, 6, -1},                // past 32 bits: the read ends
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.capacity) + " " + std::to_string(c.size) + " " + std::to_string(c.incoming));
    EXPECT_EQ(Http_GrownCapacity(c.capacity, c.size, c.incoming), c.expected);
  }
}

TEST(HttpBufferGrowthTest, AnAnnouncedLengthPresizesOnlyUpToTheLimit) {
  EXPECT_EQ(Http_PresizedCapacity(kHttpInitialBuffer, -1), kHttpInitialBuffer);
  EXPECT_EQ(Http_PresizedCapacity(kHttpInitialBuffer, 10), kHttpInitialBuffer) << "never shrinks";
  EXPECT_EQ(Http_PresizedCapacity(kHttpInitialBuffer, 200000), 200001);
  EXPECT_EQ(Http_PresizedCapacity(kHttpInitialBuffer, 5000000000LL), kHttpPresizeLimit);
}

TEST(HttpHeaderFuzzTest, MutatedHeaderBlocksSplitInsideTheirBytes) {
  const std::string seed =
      "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\nHTTP/1.1 200 OK\r\nX-Dup: a\r\nX-Dup: b\r\nK:v\r\n: e\r\n\r\n";
  RunMutatedSeeds(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(), 42, 2000, &LLVMFuzzerTestOneInput);
}

}  // namespace http_parse_test
