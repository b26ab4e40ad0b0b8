// The WebSocket client against a loopback peer, plain and over TLS: the
// upgrade it sends and checks, messages both ways in order with their
// types, a long message taken in 4,096-byte reads and handed out whole,
// pings, the peer's close, refused upgrades logged line by line, and TLS
// that refuses a certificate nobody trusts.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/NetLimits.h"
#include "engine/net/WebSocketClient.h"
#include "engine/platform/Console.h"
#include "tests/net/ws_test_server.h"

namespace websocket_client_test {

using wstest::Conn;
using wstest::Frame;
using wstest::WsTestServer;

// Polls once a millisecond for up to two seconds and tries once more at the end. The condition may
// have side effects, as in NextMessage, where it takes a message off the client, so the wait must
// stop at the first true result.
template <class Done>
bool WaitFor(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

struct Received {
  std::string data;
  bool text;
};

// Waits for the next whole message (at most two seconds).
bool NextMessage(WebSocketClient* client, Received* out) {
  return WaitFor([&] {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool text = false;
    if (!client->Receive(&data, &size, &text)) return false;
    // The bytes are copied at once, so the result does not depend on how long the client keeps the
    // memory it pointed to.
    out->data.assign(reinterpret_cast<const char*>(data), size);
    out->text = text;
    return true;
  });
}

// Each test runs twice, the parameter choosing TLS when true. For TLS the test server's own
// certificate is made the trusted one; the setting is global and is cleared after the client has
// gone.
class WebSocketClientTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) WebSocket_SetTrustFile(wstest::Certificate().pemPath.c_str());
  }
  void TearDown() override {
    client.reset();  // joins the worker before the server goes
    WebSocket_SetTrustFile(nullptr);
  }
  // The 7 is the socket id that appears as "Socket(7)" in the log lines. A second call replaces
  // the client, and the old one is destroyed only after the new one has been constructed.
  void Open(const char* protocol = nullptr) {
    WebSocketUrl url;
    url.kind = GetParam() ? WEBSOCKET_WSS : WEBSOCKET_WS;
    url.host = "localhost";
    url.port = uint16_t(server.Port());
    url.path = "/chat?room=1";
    client = std::make_unique<ZqrWebSocketClient>(7, url, protocol);
  }

  // Members are destroyed in reverse order, so the log capture outlives the server and the client,
  // whose threads may still write to it.
  CConsoleCapture log{PlatformConsole::Output};
  WsTestServer server{GetParam()};
  std::unique_ptr<ZqrWebSocketClient> client;
};

TEST_P(WebSocketClientTest, UpgradesAndExchangesMessagesInOrderWithTheirTypes) {
  std::string request;
  std::vector<Frame> frames;
  server.OnConnection([&](Conn& c) {
    std::string headers;
    if (!c.Upgrade(&headers)) return;
    // Two messages in one write: the client must take them apart in order.
    c.SendRaw(Conn::FrameBytes(1, "hello") + Conn::FrameBytes(2, std::string("\x00\x01\x02", 3)));
    // The frames are read into a local list first, so the mutex is not held while the handler
    // waits for the network.
    std::vector<Frame> got(2);
    const bool ok = c.ReadFrame(&got[0]) && c.ReadFrame(&got[1]);
    std::lock_guard<std::mutex> lock(server.Mutex());
    request = headers;
    if (ok) frames = got;
  });
  Open("chat.v2");
  // Both WaitForConnection and PollConnection answer 1 for an open connection and 2 for a failed
  // one.
  ASSERT_EQ(client->WaitForConnection(2000), 1) << log.Text();
  EXPECT_EQ(client->PollConnection(), 1);
  EXPECT_NE(log.Text().find("Socket(7): WebSocket connection established\n"), std::string::npos);

  EXPECT_TRUE(client->Send("first", 5, true));
  EXPECT_TRUE(client->Send("\xff\x00", 2, false));
  Received a;
  Received b;
  ASSERT_TRUE(NextMessage(client.get(), &a));
  ASSERT_TRUE(NextMessage(client.get(), &b));
  EXPECT_EQ(a.data, "hello");
  EXPECT_TRUE(a.text);
  EXPECT_EQ(b.data, std::string("\x00\x01\x02", 3));
  EXPECT_FALSE(b.text);

  // The handler stores the request and the frames as its last step, so its end has to be awaited
  // before they are compared.
  ASSERT_TRUE(WaitFor([&] { return server.Finished() == 1; }));
  std::lock_guard<std::mutex> lock(server.Mutex());
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].opcode, 1);
  EXPECT_EQ(frames[0].payload, "first");
  EXPECT_EQ(frames[1].opcode, 2);
  EXPECT_EQ(frames[1].payload, std::string("\xff\x00", 2));
  for (const Frame& f : frames) {
    EXPECT_TRUE(f.masked) << "client frames are masked";
    EXPECT_TRUE(f.final);
  }
  EXPECT_EQ(request.rfind("GET /chat?room=1 HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_EQ(Conn::Header(request, "Host"), "localhost:" + std::to_string(server.Port()));
  EXPECT_EQ(Conn::Header(request, "Sec-WebSocket-Version"), "13");
  EXPECT_EQ(Conn::Header(request, "User-Agent"), "Quorvane");
  EXPECT_EQ(Conn::Header(request, "Sec-WebSocket-Protocol"), "chat.v2");
  // The key is 16 bytes in base64, which always makes 24 characters.
  EXPECT_EQ(Conn::Header(request, "Sec-WebSocket-Key").size(), 24u);
}

TEST_P(WebSocketClientTest, ALongMessageArrivesInSteadyReadsAndIsHandedOutOnce) {
  const std::string big(10000, 'q');
  server.OnConnection([&](Conn& c) {
    if (!c.Upgrade()) return;
    c.SendFrame(2, big);
    Frame ignored;
    c.ReadFrame(&ignored);  // holds the connection until the client goes
  });
  Open();
  ASSERT_EQ(client->WaitForConnection(2000), 1) << log.Text();
  Received r;
  ASSERT_TRUE(NextMessage(client.get(), &r));
  EXPECT_EQ(r.data, big);
  // 10,000 bytes need two reads of 4,096 and a third for the remaining 1,808. The frame header
  // adds a little, and reads may return less, so this is a lower bound.
  EXPECT_GE(client->ReadCalls(), 3) << "at most 4,096 bytes per read";
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool text = true;
  EXPECT_FALSE(client->Receive(&data, &size, &text)) << "handed out once";
}

TEST_P(WebSocketClientTest, PingsAreAnsweredAndThePeersCloseEndsTheConnection) {
  Frame pong;
  server.OnConnection([&](Conn& c) {
    if (!c.Upgrade()) return;
    c.SendFrame(9, "beat");
    Frame got;
    const bool ok = c.ReadFrame(&got);
    {
      std::lock_guard<std::mutex> lock(server.Mutex());
      if (ok) pong = got;
    }
    // Opcode 8 is the close frame, and its two bytes 03 e8 are status 1000, a normal closure. It
    // travels in one write with the last message, so the client meets both almost together and
    // must not lose the message.
    c.SendRaw(Conn::FrameBytes(1, "last") + Conn::FrameBytes(8, "\x03\xe8"));
  });
  Open();
  ASSERT_EQ(client->WaitForConnection(2000), 1) << log.Text();
  // Waiting for the disconnect before taking the message shows that received messages survive the
  // end of the connection.
  ASSERT_TRUE(WaitFor([&] { return client->IsDisconnected(); }));
  Received r;
  ASSERT_TRUE(NextMessage(client.get(), &r)) << "a message before the close is still handed out";
  EXPECT_EQ(r.data, "last");
  EXPECT_NE(log.Text().find("Socket(7) - Lost connection to localhost\n"), std::string::npos);
  EXPECT_FALSE(client->Send("x", 1, false));
  EXPECT_NE(log.Text().find("Attempted to send packet on closed WebSocket\n"), std::string::npos);
  std::lock_guard<std::mutex> lock(server.Mutex());
  // The server stores the pong before it sends the close, and the client has already seen the
  // close, so the value is there. A pong, opcode 10, must carry the payload of its ping.
  EXPECT_EQ(pong.opcode, 10);
  EXPECT_EQ(pong.payload, "beat");
  EXPECT_TRUE(pong.masked);
}

TEST_P(WebSocketClientTest, ARefusedUpgradeLogsItsBodyLineByLineThenFails) {
  server.OnConnection([&](Conn& c) {
    std::string request;
    if (!c.ReadRequest(&request)) return;
    const std::string body = "No sockets here\r\nTry again later\n";
    // Only status 101 accepts an upgrade, so 200 fails it. The body ends one line with CR LF and
    // the other with LF alone, and the log must show both without the CR.
    c.SendRaw("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  });
  Open();
  ASSERT_EQ(client->WaitForConnection(2000), 2);
  EXPECT_EQ(client->PollConnection(), 2);
  const std::string text = log.Text();
  const size_t code = text.find("Socket(7): Bad HTTP response code from server (200)\n");
  const size_t first = text.find("Socket(7): No sockets here\n");
  const size_t second = text.find("Socket(7): Try again later\n");
  // These have to stop the test before the order is compared: npos is the largest size_t, so a
  // line that was not found would pass as coming later.
  ASSERT_NE(code, std::string::npos) << text;
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(code, first);
  EXPECT_LT(first, second);
  EXPECT_FALSE(client->Send("x", 1, false));
}

TEST_P(WebSocketClientTest, AWrongAcceptValueOrAnOverLimitFrameIsRefused) {
  server.OnConnection([&](Conn& c) {
    std::string request;
    if (!c.ReadRequest(&request)) return;
    // The status and headers are those of an accepted upgrade and the value has the usual 28
    // characters, but it was not computed from the client's key, so the client has to notice that
    // itself.
    c.SendRaw(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n");
  });
  Open();
  EXPECT_EQ(client->WaitForConnection(2000), 2);
  EXPECT_NE(log.Text().find("Socket(7): WebSocket upgrade failed (the accept value does not match the key)\n"),
            std::string::npos);

  server.OnConnection([&](Conn& c) {
    if (!c.Upgrade()) return;
    // Announces one byte more than a message may hold, and sends none of it.
    const uint64_t n = uint64_t(kNetMaxPacket) + 1;
    // The byte 82 is a final binary frame, and 7f says that an eight-byte length follows, highest
    // byte first. For 16,777,217 these are 00 00 00 00 01 00 00 01. The upgrade itself succeeds,
    // so the client first reports 1 and closes only on this header.
    std::string header("\x82\x7f", 2);
    for (int i = 7; i >= 0; --i) header += char((n >> (8 * i)) & 0xFF);
    c.SendRaw(header);
    Frame ignored;
    // Waiting here keeps the server's end open, so the disconnect the test sees comes from the
    // client's own refusal.
    c.ReadFrame(&ignored);
  });
  log.Clear();
  Open();
  ASSERT_EQ(client->WaitForConnection(2000), 1) << log.Text();
  ASSERT_TRUE(WaitFor([&] { return client->IsDisconnected(); }));
  EXPECT_NE(log.Text().find("Socket(7): WebSocket data refused (message over 16777216 bytes), closing the "
                            "connection\n"),
            std::string::npos)
      << log.Text();
}

// Bool() yields false and then true, and the lambda turns these into readable test names, Plain
// and Tls.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, WebSocketClientTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Tls" : "Plain"; });

TEST(WebSocketTlsTest, ACertificateNobodyTrustsFailsTheConnection) {
  CConsoleCapture log(PlatformConsole::Output);
  WsTestServer server(true);
  server.OnConnection([](Conn&) {});
  WebSocketUrl url;
  url.kind = WEBSOCKET_WSS;
  url.host = "localhost";
  url.port = uint16_t(server.Port());
  url.path = "/";
  {
    // No trust file is set, so the test server's certificate has no known authority behind it. The
    // connection has to end as failed, before any WebSocket upgrade. The inner scope destroys the
    // client before the log is read.
    ZqrWebSocketClient client(3, url, nullptr);  // the system's authorities only
    EXPECT_EQ(client.WaitForConnection(2000), 2);
  }
  // The comparison stops at the bracket, since the reason given there comes from the TLS side and
  // is not pinned down.
  EXPECT_NE(log.Text().find("Socket(3): TLS connection to localhost failed ("), std::string::npos) << log.Text();
}

TEST(WebSocketTlsTest, AClosedPortFailsWithTheRefusedCode) {
  CConsoleCapture log(PlatformConsole::Output);
  int port;
  {
    // A server is started only to learn a port that can be used and is gone at the end of the
    // scope, so nobody listens there when the client tries. The refusal is logged with the Winsock
    // number 10061.
    WsTestServer probe(false);
    port = probe.Port();
  }
  WebSocketUrl url;
  url.host = "127.0.0.1";
  url.port = uint16_t(port);
  url.path = "/";
  ZqrWebSocketClient client(4, url, nullptr);
  EXPECT_EQ(client.WaitForConnection(2000), 2);
  EXPECT_NE(log.Text().find("Socket(4): WebSocket connection failed (error code 10061)\n"), std::string::npos)
      << log.Text();
}

}  // namespace websocket_client_test
