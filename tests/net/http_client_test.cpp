// The client against a local server: eight workers and the parked requests
// behind them, response shapes (lengths, chunks, no length, redirects, a
// cut), the receive buffer's growth, progress while a body arrives, what
// goes on the wire (credentials, accept types, agent, cookies), failures
// and their error lines, and the shutdown of held transfers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/data/Async.h"
#include "engine/net/HttpClient.h"
#include "tests/net/http_fixture.h"

namespace http_client_test {

using namespace httptest;

// What a plain completion saw of its request.
struct Seen {
  bool done = false;
  bool finished = false;
  int32_t status = -1;
  int32_t capacity = 0;
  std::string body;
};

int32_t RecordCompletion(HTTP_REQ_CONTEXT* request, void* user, int32_t*) {
  auto* seen = static_cast<Seen*>(user);
  seen->done = true;
  seen->finished = request->finished;
  seen->status = request->httpStatus;
  seen->capacity = request->dataCapacity;
  seen->body.assign(reinterpret_cast<const char*>(request->data), size_t(request->dataSize.load()));
  return 0;
}

HTTP_REQ_CONTEXT* RequestWithId(int32_t id) {
  for (HTTP_REQ_CONTEXT* r = Async_RequestList(); r != nullptr; r = r->next) {
    if (r->id == id) return r;
  }
  return nullptr;
}

class HttpClientTest : public HttpTest {
 protected:
  // A GET whose completion fills seen.
  void Get(const std::string& target, Seen* seen) {
    ASSERT_TRUE(Http_Get(server.Url(target).c_str(), &RecordCompletion, nullptr, seen, 5000));
  }
};

TEST_F(HttpClientTest, ANinthRequestParksAndTheOldestStartsWhenAWorkerEnds) {
  for (int i = 0; i < 10; ++i) {
    const std::string target = "/hold/" + std::to_string(i);
    server.Route(target, [target](const Received&, Connection& c) {
      c.server->WaitGate(target);
      c.Send(Response(200, "", "ok"));
    });
  }
  Http_SetUsed(true);
  std::vector<int32_t> ids;
  for (int i = 0; i < 10; ++i) {
    ids.push_back(*Async_NextRequestId());
    ASSERT_TRUE(Http_Get(server.Url("/hold/" + std::to_string(i)).c_str(), nullptr, nullptr, nullptr, 5000));
  }
  EXPECT_EQ(Http_RunningWorkers(), kHttpMaxWorkers);
  EXPECT_EQ(RequestWithId(ids[8])->state, ASYNC_STATE_WAIT_GET);
  EXPECT_EQ(RequestWithId(ids[9])->state, ASYNC_STATE_WAIT_GET);
  ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 8; }));

  server.OpenGate("/hold/3");
  ASSERT_TRUE(PumpUntil([&] { return server.Arrived("/hold/8"); })) << "the oldest parked request starts";
  EXPECT_FALSE(server.Arrived("/hold/9")) << "one start per ended worker";
  EXPECT_EQ(RequestWithId(ids[9])->state, ASYNC_STATE_WAIT_GET);
  EXPECT_EQ(RequestWithId(ids[3]), nullptr) << "the ended request was completed";

  server.OpenGate("/hold/5");
  ASSERT_TRUE(PumpUntil([&] { return server.Arrived("/hold/9"); }));
  for (int i = 0; i < 10; ++i) server.OpenGate("/hold/" + std::to_string(i));
  ASSERT_TRUE(PumpUntil([] { return Async_RequestList() == nullptr; }));
  EXPECT_EQ(Http_RunningWorkers(), 0);
}

struct ShapeCase {
  const char* name;
  std::string response;  // bytes the server writes before it closes
  bool finished;
  int32_t status;
  std::string body;
};

TEST_F(HttpClientTest, ResponseShapesArriveWholeOrEndUnfinished) {
  const std::string big(150000, 'b');
  const ShapeCase cases[] = {
      {"with a length", Response(200, "", "hello"), true, 200, "hello"},
      {"no length, ended by the close", "HTTP/1.1 200 OK\r\n\r\nuntil the end", true, 200, "until the end"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", true,
       200, "hello world"},
      {"an error status is still a response", Response(404, "", "missing"), true, 404, "missing"},
      {"over 128 KiB with a length", Response(200, "", big), true, 200, big},
      {"a read cut midway keeps the bytes so far",
       "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'x'), false, 200, std::string(500, 'x')},
  };
  std::vector<Seen> seen(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string bytes = cases[i].response;
    server.Route("/shape/" + std::to_string(i), [bytes](const Received&, Connection& c) { c.Send(bytes); });
    Get("/shape/" + std::to_string(i), &seen[i]);
  }
  ASSERT_TRUE(PumpUntil([&] {
    for (const Seen& s : seen) {
      if (!s.done) return false;
    }
    return true;
  }));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(seen[i].finished, cases[i].finished);
    EXPECT_EQ(seen[i].status, cases[i].status);
    EXPECT_EQ(seen[i].body, cases[i].body);
  }
  EXPECT_EQ(seen[4].capacity, 150001) << "an announced length sizes the buffer once";
}

TEST_F(HttpClientTest, ABodyWithoutLengthGrowsTheBufferByHalves) {
  const struct {
    size_t size;
    int32_t capacity;
  } cases[] = {{100000, 131072}, {150000, 196608}, {250000, 294912}};
  std::vector<Seen> seen(std::size(cases));
  std::vector<std::string> bodies;
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string body(cases[i].size, 'a');
    for (size_t k = 0; k < body.size(); k += 1000) body[k] = char('0' + k / 1000 % 10);
    bodies.push_back(body);
    server.Route("/grow/" + std::to_string(i), [body](const Received&, Connection& c) {
      c.Send("HTTP/1.1 200 OK\r\n\r\n");
      // Several writes, so the body arrives in many pieces.
      for (size_t at = 0; at < body.size(); at += 7000) c.Send(std::string_view(body).substr(at, 7000));
    });
    Get("/grow/" + std::to_string(i), &seen[i]);
  }
  ASSERT_TRUE(PumpUntil([&] { return seen[0].done && seen[1].done && seen[2].done; }));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].size);
    EXPECT_TRUE(seen[i].finished);
    EXPECT_EQ(seen[i].capacity, cases[i].capacity);
    EXPECT_TRUE(seen[i].body == bodies[i]) << "the body arrived whole and in order";
  }
}

TEST_F(HttpClientTest, ProgressWithoutALengthReportsMinusOneUntilTheBodyEnds) {
  server.Route("/slow", [](const Received&, Connection& c) {
    c.Send("HTTP/1.1 200 OK\r\n\r\npart1");
    c.server->WaitGate("rest");
    c.Send("part2");
  });
  const int32_t id = *Async_NextRequestId();
  ASSERT_TRUE(Http_Get(server.Url("/slow").c_str(), &Http_OnStringDone, nullptr, nullptr, 5000));
  auto progressSeen = [&] {
    for (const Fired& f : TheLog().fired) {
      if (f.number == ASYNC_EVENT_HTTP && f.content.count("http_status") == 0 && f.content.at("sizeDownloaded") == "5")
        return true;
    }
    return false;
  };
  ASSERT_TRUE(PumpUntil(progressSeen));
  for (const Fired& f : TheLog().fired) {
    EXPECT_EQ(f.content.at("id"), std::to_string(id));
    EXPECT_EQ(f.content.at("status"), "1");
    EXPECT_EQ(f.content.at("contentLength"), "-1");
    EXPECT_EQ(f.content.at("url"), Quoted(server.Url("/slow")));
  }
  server.OpenGate("rest");
  const Fired* done = AwaitCompletion(id);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->content.at("result"), Quoted("part1part2"));
  EXPECT_EQ(done->content.at("status"), "0");
}

TEST_F(HttpClientTest, WhatEachKindOfRequestPutsOnTheWire) {
  for (const char* target : {"/get", "/post", "/put", "/general-get", "/auth", "/head"}) {
    server.Route(target, [](const Received&, Connection& c) { c.Send(Response(200, "", "ok")); });
  }
  std::vector<Seen> seen(6);
  Get("/get", &seen[0]);
  ASSERT_TRUE(Http_Post(server.Url("/post").c_str(), "a=1&b=2", &RecordCompletion, nullptr, &seen[1], 5000));
  ASSERT_TRUE(Http_Request(server.Url("/put").c_str(), "PUT", "X-One: 1\r\nX-Two: 2\r\n", "data", &RecordCompletion,
                           nullptr, &seen[2], 5000, -1, false));
  ASSERT_TRUE(Http_Request(server.Url("/general-get").c_str(), "GET", "", nullptr, &RecordCompletion, nullptr, &seen[3],
                           5000, 0, false));
  const std::string withUser = "http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/auth";
  ASSERT_TRUE(Http_Get(withUser.c_str(), &RecordCompletion, nullptr, &seen[4], 5000));
  ASSERT_TRUE(Http_Request(server.Url("/head").c_str(), "HEAD", "", nullptr, &RecordCompletion, nullptr, &seen[5], 5000,
                           0, false));
  ASSERT_TRUE(PumpUntil([&] {
    for (const Seen& s : seen) {
      if (!s.done) return false;
    }
    return true;
  }));
  for (const Seen& s : seen) EXPECT_TRUE(s.finished);

  Received r;
  ASSERT_TRUE(server.RequestFor("/get", &r));
  EXPECT_EQ(r.method, "GET");
  EXPECT_FALSE(r.Has("Accept")) << "a GET asks for no particular type";
  EXPECT_EQ(r.Header("User-Agent"), "Quorvane HTTP");

  ASSERT_TRUE(server.RequestFor("/post", &r));
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, "a=1&b=2");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.Header("Accept"), "*/*");

  ASSERT_TRUE(server.RequestFor("/put", &r));
  EXPECT_EQ(r.method, "PUT");
  EXPECT_EQ(r.body, "data");
  EXPECT_EQ(r.Header("Accept"), "*/*");
  EXPECT_EQ(r.Header("X-One"), "1");
  EXPECT_EQ(r.Header("X-Two"), "2");
  EXPECT_FALSE(r.Has("Content-Type")) << "a general request sends only the caller's lines";
  EXPECT_FALSE(r.Has("Expect"));

  ASSERT_TRUE(server.RequestFor("/general-get", &r));
  EXPECT_EQ(r.method, "GET");
  EXPECT_FALSE(r.Has("Accept"));

  ASSERT_TRUE(server.RequestFor("/auth", &r));
  EXPECT_EQ(r.Header("Authorization"), "Basic dXNlcjpzZWNyZXQ=") << "user:secret";

  ASSERT_TRUE(server.RequestFor("/head", &r));
  EXPECT_EQ(r.method, "HEAD");
  EXPECT_EQ(seen[5].body, "") << "a HEAD answer has no body to wait for";
}

TEST_F(HttpClientTest, RedirectsAreFollowedAndOnlyTheLastHeadersKept) {
  server.Route("/from", [](const Received&, Connection& c) {
    c.Send(Response(302, "Location: /to\r\nX-Where: from\r\n", "moved"));
  });
  server.Route("/to", [](const Received&, Connection& c) {
    c.Send(Response(200, "X-Where: to\r\nX-Dup: first\r\nX-Dup: second\r\n", "arrived"));
  });
  std::map<std::string, std::string> headers;
  TheLog().scripts[ASYNC_EVENT_HTTP] = [&headers] {
    const auto map = asynctest::MapContent(Async_CurrentMap());
    if (map.count("http_status")) headers = asynctest::MapContent(std::stoi(map.at("response_headers")));
  };
  const int32_t id = *Async_NextRequestId();
  ASSERT_TRUE(Http_Get(server.Url("/from").c_str(), &Http_OnStringDone, nullptr, nullptr, 5000));
  const Fired* done = AwaitCompletion(id);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->content.at("result"), Quoted("arrived"));
  EXPECT_EQ(done->content.at("http_status"), "200");
  EXPECT_EQ(headers.at("X-Where"), Quoted("to"));
  EXPECT_EQ(headers.at("X-Dup"), Quoted("first"));
  EXPECT_EQ(headers.count("HTTP/1.1 200 X"), 0u);
}

TEST_F(HttpClientTest, RedirectsLeaveTheWebNever) {
  server.Route("/away",
               [](const Received&, Connection& c) { c.Send(Response(302, "Location: file:///etc/passwd\r\n", "")); });
  Seen seen;
  Get("/away", &seen);
  ASSERT_TRUE(PumpUntil([&] { return seen.done; }));
  EXPECT_FALSE(seen.finished);
}

TEST_F(HttpClientTest, FailuresCompleteUnfinishedWithAnErrorLineOnceHttpIsUsed) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  for (bool used : {false, true}) {
    SCOPED_TRACE(used);
    Http_SetUsed(used);
    CConsoleCapture capture(PlatformConsole::Debug);
    Seen seen;
    ASSERT_TRUE(Http_Get(refused.c_str(), &RecordCompletion, nullptr, &seen, 5000));
    ASSERT_TRUE(PumpUntil([&] { return seen.done; }));
    EXPECT_FALSE(seen.finished);
    EXPECT_EQ(seen.status, 0) << "no status arrived";
    if (used) {
      EXPECT_EQ(capture.Text().rfind("HttpError:InternetConnect: ", 0), 0u) << capture.Text();
    } else {
      EXPECT_EQ(capture.Text(), "");
    }
  }
}

TEST_F(HttpClientTest, CookiesAreSharedForTheRunUnlessTheCallerBringsItsOwn) {
  server.Route(
      "/set", [](const Received&, Connection& c) { c.Send(Response(200, "Set-Cookie: session=abc; Path=/\r\n", "")); });
  for (const char* target : {"/plain", "/own"}) {
    server.Route(target, [](const Received&, Connection& c) { c.Send(Response(200, "", "")); });
  }
  Seen set, plain, own;
  Get("/set", &set);
  ASSERT_TRUE(PumpUntil([&] { return set.done; }));
  Get("/plain", &plain);
  ASSERT_TRUE(Http_Request(server.Url("/own").c_str(), "GET", "Cookie: mine=1\r\n", nullptr, &RecordCompletion, nullptr,
                           &own, 5000, 0, true));
  ASSERT_TRUE(PumpUntil([&] { return plain.done && own.done; }));
  Received r;
  ASSERT_TRUE(server.RequestFor("/plain", &r));
  EXPECT_EQ(r.Header("Cookie"), "session=abc");
  ASSERT_TRUE(server.RequestFor("/own", &r));
  EXPECT_EQ(r.Header("Cookie"), "mine=1");
}

TEST_F(HttpClientTest, StoppingEndsHeldTransfersAndKeepsParkedOnes) {
  server.Route("/held", [](const Received&, Connection& c) {
    c.Send("HTTP/1.1 200 OK\r\n\r\nfirst bytes");
    c.server->WaitGate("never");
  });
  std::vector<Seen> seen(9);
  for (Seen& s : seen) Get("/held", &s);
  ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 8; }));
  const auto start = std::chrono::steady_clock::now();
  Http_StopWorkers();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(Http_RunningWorkers(), 0);
  int parked = 0;
  for (HTTP_REQ_CONTEXT* r = Async_RequestList(); r != nullptr; r = r->next) {
    if (r->state == ASYNC_STATE_WAIT_GET) ++parked;
  }
  EXPECT_EQ(parked, 1);
  Async_ForgetRequests();
  for (const Seen& s : seen) EXPECT_FALSE(s.done) << "a shutdown completes nothing";
}

}  // namespace http_client_test
