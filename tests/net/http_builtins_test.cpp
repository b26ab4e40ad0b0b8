// The HTTP built-ins as scripts call them: which addresses start a request
// and the ids they return, the maps of event 62 for text, file and buffer
// results, the header text made from a ds_map (lengths, cookies, non-text
// entries), the connect time-out and the live-wallpaper refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/data/Buffer.h"
#include "engine/data/BufferBuiltins.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsMap.h"
#include "engine/net/HttpBuiltins.h"
#include "engine/script/datafile/GameOptions.h"
#include "tests/net/http_fixture.h"

namespace http_builtins_test {

using namespace httptest;
using dstest::Call;
using dstest::ErrorOf;
using dstest::V;

// Runs the request built-ins against a small local server and compares the event map each request
// ends with. A call returns its id at once; the test then waits for that id to complete and reads
// the url, result and status entries recorded for it. Routes either answer with fixed text or echo
// the body, and the server also keeps what it received, so both directions can be checked. Bodies
// and headers come from real engine buffers and maps, so tests also watch that a buffer in use is
// held and then released.
int32_t MapOf(std::initializer_list<std::pair<const char*, const char*>> entries) {
  const int32_t map = DsMap_CreateWithValues(0);
  for (const auto& e : entries) DsMap_AddString(map, e.first, e.second);
  return map;
}

// Wraps the id as a typed reference, the form in which a script passes a map; calls without
// headers pass a plain -1 instead.
V MapRef(int32_t map) { return V::Ref(REFTYPE_DS_MAP, map); }

class HttpBuiltinsTest : public HttpTest {
 protected:
  void ProvideBuiltins() override {
    HttpTest::ProvideBuiltins();
    // Registers the buffer functions only when they are not there yet, so that a repeated call
    // does not add them twice.
    if (BuiltinFunction_IndexOf("buffer_delete") < 0) InitBufferFunctions();
  }
  void SetUp() override {
    HttpTest::SetUp();
    server.Route("/ok", [](const Received&, Connection& c) { c.Send(Response(200, "X-Test: yes\r\n", "body text")); });
    // Sends the request's body back, which turns "result" into a record of what was really sent.
    server.Route("/echo", [](const Received& r, Connection& c) { c.Send(Response(200, "", r.body)); });
    server.Route("/ten", [](const Received&, Connection& c) { c.Send(Response(200, "", "0123456789")); });
  }

  // Reads in binary so that no line ending is changed. A missing file also gives an empty text, so
  // absence has to be tested separately.
  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(HttpBuiltinsTest, OnlyWebAddressesStartARequestAndTheIdIsTheCounterReadFirst) {
  // Nothing listens on this port. The address is still a valid one, so the request starts, takes
  // an id and completes with a failure.
  const std::string refusedTls = "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  CConsoleCapture quiet(PlatformConsole::Debug);
  for (const std::string& url : {server.Url("/ok"), refusedTls}) {
    SCOPED_TRACE(url);
    // Read before the call, because the call itself moves the counter on; the returned id must be
    // this earlier value.
    const int32_t next = *Async_NextRequestId();
    EXPECT_EQ(Call("http_get", {url.c_str()}).Real(), next);
    ASSERT_NE(AwaitCompletion(next), nullptr);
  }
  // The scheme is compared exactly: capital letters, another scheme or a single slash are all
  // refused with -1.
  for (const char* url : {"HTTP://x", "ftp://x", "file:///etc/passwd", "", "http:/x"}) {
    SCOPED_TRACE(url);
    const int32_t next = *Async_NextRequestId();
    EXPECT_EQ(Call("http_get", {url}).Real(), -1);
    EXPECT_EQ(Call("http_post_string", {url, "a=1"}).Real(), -1);
    EXPECT_EQ(Call("http_get_file", {url, "f.txt"}).Real(), -1);
    EXPECT_EQ(Call("http_request", {url, "GET", -1, ""}).Real(), -1);
    EXPECT_EQ(*Async_NextRequestId(), next) << "nothing was started";
    EXPECT_EQ(Async_RequestList(), nullptr);
  }
  EXPECT_TRUE(Http_Used()) << "every request built-in marks HTTP as used";
}

TEST_F(HttpBuiltinsTest, HttpGetReportsTheBodyStatusAndHeaders) {
  std::map<std::string, std::string> headers;
  // Runs while the event is being fired. The header map is destroyed with the event's map, so its
  // content has to be copied here; the recorded event alone would hold only its id.
  TheLog().scripts[ASYNC_EVENT_HTTP] = [&headers] {
    const auto map = asynctest::MapContent(Async_CurrentMap());
    // An event without an HTTP status is passed over, since at() would throw if the header entry
    // were missing.
    if (map.count("http_status")) headers = asynctest::MapContent(std::stoi(map.at("response_headers")));
  };
  const int32_t id = int32_t(Call("http_get", {server.Url("/ok").c_str()}).Real());
  const Fired* done = AwaitCompletion(id);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->content.size(), 6u);
  EXPECT_EQ(done->content.at("url"), Quoted(server.Url("/ok")));
  // Text values are recorded in quotes and numbers bare, so this comparison checks the type as
  // well as the content.
  EXPECT_EQ(done->content.at("result"), Quoted("body text"));
  EXPECT_EQ(done->content.at("http_status"), "200");
  // Separate from the HTTP status: 0 says that the request finished, -1 that it failed.
  EXPECT_EQ(done->content.at("status"), "0");
  EXPECT_EQ(headers.at("X-Test"), Quoted("yes"));
  EXPECT_EQ(asynctest::LiveMaps(), mapsBefore_) << "the event's map and the header map are gone";
}

TEST_F(HttpBuiltinsTest, ARefusedConnectionReportsMinusOneAndAnErrorLine) {
  CConsoleCapture capture(PlatformConsole::Debug);
  const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  const int32_t id = int32_t(Call("http_get", {url.c_str()}).Real());
  const Fired* done = AwaitCompletion(id);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->content.at("status"), "-1");
  // No answer arrived, so there is no HTTP status to give; the event still fires, with an empty
  // result.
  EXPECT_EQ(done->content.at("http_status"), "0");
  EXPECT_EQ(done->content.at("result"), Quoted(""));
  // Only the fixed start of the line is compared, as the reason after it depends on the system.
  EXPECT_NE(capture.Text().find("HttpError:InternetConnect: "), std::string::npos) << capture.Text();
}

TEST_F(HttpBuiltinsTest, HttpPostStringSendsTheTextAsAForm) {
  const int32_t id = int32_t(Call("http_post_string", {server.Url("/echo").c_str(), "name=value"}).Real());
  const Fired* done = AwaitCompletion(id);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->content.at("result"), Quoted("name=value"));
}

TEST_F(HttpBuiltinsTest, HttpGetFileWritesTheSaveAreaOrReportsWhyNot) {
  server.Route("/cut", [](const Received&, Connection& c) {
    // Promises 100 bytes and sends 9, so the transfer ends early although the status line says
    // 200.
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this");
  });
  std::filesystem::create_directories(save_ + "/blocked");  // a folder where the file should go
  CConsoleCapture quietErrors;
  const struct {
    const char* name;
    const char* target;
    const char* local;
    // Compared as text, the way the recorded map holds it.
    const char* status;
    const char* file;  // the file's content afterwards, null: no file
  } cases[] = {
      {"written", "/ok", "dl/page.txt", "0", "body text"},
      {"the file cannot be written", "/ok", "blocked", "-1", nullptr},
      {"a cut body replaces nothing", "/cut", "dl/cut.txt", "-1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t id = int32_t(Call("http_get_file", {server.Url(c.target).c_str(), c.local}).Real());
    const Fired* done = AwaitCompletion(id);
    ASSERT_NE(done, nullptr);
    const std::string path = save_ + "/" + c.local;
    // The result is the full path in the save area, also when nothing could be written there.
    EXPECT_EQ(done->content.at("result"), Quoted(path));
    EXPECT_EQ(done->content.at("status"), c.status);
    // The two statuses part here: a failed write or a cut body gives "status" -1 while the
    // server's 200 is still reported.
    EXPECT_EQ(done->content.at("http_status"), "200") << "the download itself succeeded";
    if (c.file != nullptr) {
      EXPECT_EQ(FileText(path), c.file);
    } else {
      // Asks for a regular file and not for mere existence, because in the blocked case a folder
      // of that name does exist.
      EXPECT_FALSE(std::filesystem::is_regular_file(path));
    }
  }
  const int32_t next = *Async_NextRequestId();
  // A name that climbs out of the save area is refused before a request is made, so the id counter
  // must not move.
  EXPECT_EQ(Call("http_get_file", {server.Url("/ok").c_str(), "../outside.txt"}).Real(), -1);
  EXPECT_EQ(*Async_NextRequestId(), next) << "a refused local name starts nothing";
}

TEST_F(HttpBuiltinsTest, HeaderMapsBecomeLinesWithLengthsAndCookiesNoted) {
  const struct {
    const char* name;
    // Goes in as the real body length and comes back through the same variable as the length to
    // send.
    int32_t bodySize;
    std::string expected;
    int32_t finalSize;
    bool cookie;
  } cases[] = {
      {"a Content-Length lowers the body", 10, "Content-Length: 5\r\nX-A: b\r\n", 5, false},
      {"never raises it", 3, "Content-Length: 3\r\nX-A: b\r\n", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each entry is given as key, number, text; the number is 0.0 where the text is meant.
    const int32_t map = DsMap_CreateWithValues(2, "Content-Length", 0.0, "5", "X-A", 0.0, "b");
    int32_t size = c.bodySize;
    bool cookie = false;
    const std::string text = Http_HeadersFromDsMap(map, &size, &cookie);
    // Map order is the hash order; compare as sets of lines.
    EXPECT_EQ(text.size(), c.expected.size());
    EXPECT_NE(text.find("Content-Length: " + std::to_string(c.finalSize) + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("X-A: b\r\n"), std::string::npos);
    EXPECT_EQ(size, c.finalSize);
    EXPECT_EQ(cookie, c.cookie);
    DsMap_Destroy(map);
  }
  // Lower-case names are recognised too, and the written line keeps the name as the map spells it.
  const int32_t map = MapOf({{"cookie", "a=1"}, {"content-length", "-4"}});
  int32_t size = 7;
  bool cookie = false;
  const std::string text = Http_HeadersFromDsMap(map, &size, &cookie);
  EXPECT_TRUE(cookie) << "any case";
  EXPECT_EQ(size, 7) << "a negative length is no length";
  EXPECT_NE(text.find("content-length: 7\r\n"), std::string::npos) << text;
  // An id that belongs to no map, negative or too large, gives no header text rather than an
  // error.
  EXPECT_EQ(Http_HeadersFromDsMap(-1, &size, &cookie), "");
  EXPECT_EQ(Http_HeadersFromDsMap(100000, &size, &cookie), "");
}

TEST_F(HttpBuiltinsTest, HttpRequestSendsTheBodyTheHeadersAllow) {
  // A 10-byte buffer with "Content-Length" 5: five bytes and that header.
  const int32_t buffer = Buffer_Create(10, BUFFER_GROW, 1);
  ASSERT_EQ(Buffer_WriteRaw(buffer, "ABCDEFGHIJ", 10), 0);
  const int32_t map = MapOf({{"Content-Length", "5"}});
  DsMap_AddReal(map, "7", 8.5);  // a key whose value is a number
  // Built by hand because the helpers used above add only entries with text keys. This one goes
  // out as the header "3" with the value "1".
  RValue key, value;
  key.flags = value.flags = 0;
  RValue_InitReal(&key, 3);
  RValue_InitBool(&value, 1);
  DsMap_Get(map)->Add(&key, &value);  // neither a text key nor a text value
  int32_t id = int32_t(
      Call("http_request", {server.Url("/echo").c_str(), "POST", MapRef(map), V::Ref(BUFFER_REF_TYPE, buffer)}).Real());
  const Fired* done = AwaitCompletion(id);
  ASSERT_NE(done, nullptr);
  // The header's 5 wins over the ten bytes in the buffer, so the echo holds only the first five.
  EXPECT_EQ(done->content.at("result"), Quoted("ABCDE"));
  Received r;
  ASSERT_TRUE(server.RequestFor("/echo", &r));
  EXPECT_EQ(r.Header("Content-Length"), "5");
  EXPECT_EQ(r.Header("7"), "8.50") << "the engine's text of a number";
  EXPECT_EQ(r.Header("3"), "1");

  // A text body with a shorter Content-Length sends only that much.
  const int32_t short3 = MapOf({{"Content-Length", "3"}});
  // The same rule for a body given as text: "hello" cut to three bytes is "hel".
  id = int32_t(Call("http_request", {server.Url("/echo").c_str(), "PUT", MapRef(short3), "hello"}).Real());
  done = AwaitCompletion(id);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->content.at("result"), Quoted("hel"));
  Buffer_Destroy(buffer);
}

TEST_F(HttpBuiltinsTest, ACookieEntryKeepsTheStoredCookiesOut) {
  server.Route(
      "/set", [](const Received&, Connection& c) { c.Send(Response(200, "Set-Cookie: session=abc; Path=/\r\n", "")); });
  // Has to complete before the next requests start, or the session cookie might not be stored when
  // they are sent.
  ASSERT_NE(AwaitCompletion(int32_t(Call("http_get", {server.Url("/set").c_str()}).Real())), nullptr);
  // The query string makes two distinct routes, so the headers received for each request can be
  // looked up on their own.
  server.Route("/ok?own", [](const Received&, Connection& c) { c.Send(Response(200, "", "")); });
  server.Route("/ok?plain", [](const Received&, Connection& c) { c.Send(Response(200, "", "")); });
  const int32_t own = MapOf({{"Cookie", "mine=1"}});
  const int32_t plain = MapOf({{"X-Other", "1"}});
  const int32_t first = int32_t(Call("http_request", {server.Url("/ok?own").c_str(), "GET", MapRef(own), ""}).Real());
  const int32_t second =
      int32_t(Call("http_request", {server.Url("/ok?plain").c_str(), "GET", MapRef(plain), ""}).Real());
  ASSERT_NE(AwaitCompletion(first), nullptr);
  ASSERT_NE(AwaitCompletion(second), nullptr);
  Received r;
  ASSERT_TRUE(server.RequestFor("/ok?own", &r));
  // The whole header is the script's own text; the stored session cookie is not added to it.
  EXPECT_EQ(r.Header("Cookie"), "mine=1");
  ASSERT_TRUE(server.RequestFor("/ok?plain", &r));
  // A header map without a cookie entry leaves the stored cookie in force.
  EXPECT_EQ(r.Header("Cookie"), "session=abc");
}

TEST_F(HttpBuiltinsTest, AnEmptyBufferBodyIsTheDownloadTarget) {
  const struct {
    const char* name;
    int32_t kind;
    // The fixed buffer has four bytes but nothing written to it, and it still serves as the
    // target; empty does not mean a size of zero.
    int32_t size;
    double position;  // "result"
    std::string content;
  } cases[] = {
      {"a grow buffer takes it all", BUFFER_GROW, 0, 10, "0123456789"},
      {"a fixed buffer stops at its end", BUFFER_FIXED, 4, 4, "0123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t buffer = Buffer_Create(c.size, c.kind, 1);
    const int32_t id =
        int32_t(Call("http_request", {server.Url("/ten").c_str(), "GET", -1, V::Ref(BUFFER_REF_TYPE, buffer)}).Real());
    // The request holds the buffer from the moment the call returns, which is why the script's
    // delete below fails.
    EXPECT_EQ(Buffer_Get(buffer)->useCount, 1);
    EXPECT_NE(ErrorOf("buffer_delete", {V::Ref(BUFFER_REF_TYPE, buffer)}), "") << "in use while downloading";
    const Fired* done = AwaitCompletion(id);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->content.size(), 8u);
    // For a buffer target the result is the write position as a number, not the body: 10 for the
    // growing buffer, 4 for the fixed one.
    EXPECT_EQ(done->content.at("result"), std::to_string(int(c.position)));
    EXPECT_EQ(done->content.at("contentLength"), "10");
    // Counts what arrived and not what was kept, so it is 10 even where only four bytes fitted.
    EXPECT_EQ(done->content.at("sizeDownloaded"), "10");
    EXPECT_EQ(done->content.at("status"), "0");
    IBuffer* b = Buffer_Get(buffer);
    EXPECT_EQ(b->useCount, 0);
    EXPECT_EQ(b->position, c.position);
    // Reading b->size bytes also checks that the growing buffer ends at exactly ten bytes, with no
    // spare room counted.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->data), size_t(b->size)), c.content);
    Buffer_Destroy(buffer);
  }
}

TEST_F(HttpBuiltinsTest, ADroppedDownloadGivesItsBufferBack) {
  // Waits at a gate this test never opens, so the download stays unfinished.
  server.Route("/hold", [](const Received&, Connection& c) { c.server->WaitGate("never"); });
  const int32_t buffer = Buffer_Create(0, BUFFER_GROW, 1);
  Call("http_request", {server.Url("/hold").c_str(), "GET", -1, V::Ref(BUFFER_REF_TYPE, buffer)});
  // The request must have reached the server first; otherwise the test would drop one that had not
  // begun its download.
  ASSERT_TRUE(PumpUntil([&] { return server.Arrived("/hold"); }));
  server.Stop();
  // No completion is awaited here, so dropping the request has to lower the use count by itself.
  Async_ForgetRequests();
  EXPECT_EQ(Buffer_Get(buffer)->useCount, 0);
  Buffer_Destroy(buffer);
}

TEST_F(HttpBuiltinsTest, TimeoutIsClampedAndCrossOriginIsEmpty) {
  // Values are held between 1 and 600000: 0 and -5 become 1, and 10000000 becomes 600000.
  const struct {
    double set;
    int32_t stored;
  } cases[] = {{0, 1}, {-5, 1}, {1234, 1234}, {600000, 600000}, {10000000, 600000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    Call("http_set_connect_timeout", {c.set});
    const V got = Call("http_get_connect_timeout");
    // The getter returns an integer value, although the setter was given a real.
    EXPECT_EQ(got.kind(), uint32_t(VALUE_INT32));
    EXPECT_EQ(got.raw()->i32, c.stored);
  }
  // The setting is accepted but not kept; the getter answers with an empty text.
  Call("http_set_request_crossorigin", {"use-credentials"});
  EXPECT_EQ(Call("http_get_request_crossorigin").Text(), "");
  EXPECT_EQ(ErrorOf("http_get", {}), "http_get() - wrong number of arguments");
}

TEST_F(HttpBuiltinsTest, ALiveWallpaperRefusesEveryHttpBuiltin) {
  // A global switch, so it must be turned off again below or later tests would be refused as well.
  // The checks between are EXPECTs, which do not leave the test early.
  Options_WallpaperMode = true;
  EXPECT_EQ(ErrorOf("http_get", {server.Url("/ok").c_str()}), "Error :: http_get invalid in a Live Wallpaper");
  // The refusal covers a plain getter too, not just the calls that would reach the network.
  EXPECT_EQ(ErrorOf("http_get_connect_timeout"), "Error :: http_get_connect_timeout invalid in a Live Wallpaper");
  Options_WallpaperMode = false;
  EXPECT_EQ(Async_RequestList(), nullptr);
}

}  // namespace http_builtins_test
