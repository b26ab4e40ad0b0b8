// Servers, the handshake and the networking events, with servers and
// clients in one process pumped by Network_Update: greetings, identity
// blocks and confirmations (whole, cut or wrong), client limits and
// farewells, the WebSocket upgrade and frames, datagram servers, and the
// connect-result events of connects that did not wait.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/Handshake.h"
#include "engine/net/SocketServer.h"
#include "engine/net/WebSocketFrame.h"
#include "engine/platform/Clock.h"
#include "tests/net/socket_fixture.h"
#include "tests/support/mutated_seeds.h"

namespace net_server_test {

// C linkage makes this the same function as one of that name at global scope, although it is
// declared inside a namespace.
extern "C" int WsUpgradeFuzzEntry(const uint8_t* data, size_t size);

using dstest::Call;
using dstest::V;
using sockettest::Events;
using sockettest::FrameBytes;
using sockettest::SocketTest;

using NetServerTest = SocketTest;

// The engine writes the block itself, so the tests send what a real client would. The length is
// passed on explicitly, as the bytes may include zeros that would cut a C string short.
std::string Identity() {
  uint8_t block[kHandshakeIdentitySize];
  Handshake_WriteIdentity(block);
  return std::string(reinterpret_cast<char*>(block), sizeof block);
}

// Built with its explicit size, 18 bytes, instead of relying on a terminator.
std::string Greeting() { return std::string(kHandshakeGreeting, kHandshakeGreetingSize); }

// Packs each word low byte first, whatever the host's byte order: 12 becomes 0C 00 00 00. The
// handshake confirmations are compared in this layout.
std::string Words(std::initializer_list<uint32_t> words) {
  std::string out;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) out += char(w >> (8 * i));
  }
  return out;
}

// A client's masked frame, as a browser sends it.
std::string ClientFrame(int opcode, const std::string& payload, bool final = true) {
  std::vector<uint8_t> out;
  // A fixed mask keeps the frame bytes the same from run to run.
  const uint8_t mask[4] = {0x11, 0x22, 0x33, 0x44};
  WebSocket_AppendFrame(&out, opcode, payload.data(), payload.size(), mask);
  // Clears the top bit of the first byte, the FIN flag, so that a text frame's 0x81 becomes 0x01
  // and the receiver expects more fragments.
  if (!final) out[0] &= 0x7F;
  return std::string(out.begin(), out.end());
}

// The defaults give a request the server accepts; each parameter spoils one header, the value of
// Connection or the name of Upgrade. The key is constant, so the accept value in the reply is
// constant too.
std::string UpgradeRequest(const char* connection = "keep-alive, Upgrade", const char* upgradeName = "Upgrade") {
  return std::string("GET /game HTTP/1.1\r\nHost: localhost\r\n") + upgradeName +
         ": websocket\r\nConnection: " + connection +
         "\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// Plays the client by hand through the non-raw exchange: greeting from the server, identity from
// the client, confirmation from the server, and only then the connect event and framed packets.
TEST_F(NetServerTest, ANonRawServerGreetsAndAnnouncesAClientOnlyAfterItsIdentity) {
  const int32_t server = int32_t(Call("network_create_server", {0, 0, 4}).Real());
  const int client = PlainClient(ServerPort(server));
  PumpFor(3);
  EXPECT_EQ(ReadN(client, 18), Greeting());
  EXPECT_TRUE(Events().empty()) << "no connect event at accept";
  // The identity block in two pieces.
  const std::string identity = Identity();
  // Sends 10 of the 16 bytes. The server must keep them and wait, neither refusing the client nor
  // announcing it.
  Send(client, identity.substr(0, 10));
  PumpFor(3);
  EXPECT_TRUE(Events().empty());
  Send(client, identity.substr(10));
  ASSERT_TRUE(PumpUntil([] { return !OfType("1").empty(); }));
  // Three words of four bytes; the last one, 12, equals the size of the confirmation itself.
  EXPECT_EQ(ReadN(client, 12), Words({kHandshakeConfirm1, kHandshakeConfirm2, 12}));
  const sockettest::NetEvent connected = OfType("1")[0];
  // In a connect event "id" is the server's slot and "socket" is the new client's. In the data
  // event further down, "id" is the client's and the server's slot moves to "server".
  EXPECT_EQ(connected.map.at("id"), std::to_string(server));
  EXPECT_EQ(connected.map.at("port"), std::to_string(ServerPort(server)));
  EXPECT_EQ(connected.map.at("ip"), "\"127.0.0.1\"");
  const int32_t slot = int32_t(std::stod(connected.map.at("socket")));

  // Framed packets from the client carry the server's id; leaving is announced.
  Send(client, FrameBytes("hello server"));
  ASSERT_TRUE(PumpUntil([] { return !OfType("3").empty(); }));
  EXPECT_EQ(OfType("3")[0].bytes, "hello server");
  EXPECT_EQ(OfType("3")[0].map.at("server"), std::to_string(server));
  EXPECT_EQ(OfType("3")[0].map.at("id"), std::to_string(slot));
  ::shutdown(client, SHUT_RDWR);
  ASSERT_TRUE(PumpUntil([] { return !OfType("2").empty(); }));
  EXPECT_EQ(OfType("2")[0].map.at("socket"), std::to_string(slot));
  // By the time the script can see the disconnection, the slot has already been given up.
  EXPECT_FALSE(Network_Slot(slot)->inUse);
}

// Covers clients that never become known to the script: since no connect was announced, their loss
// must not raise a disconnection either.
TEST_F(NetServerTest, AWrongIdentityOrALeavingClientRaisesNothing) {
  const int32_t server = int32_t(Call("network_create_server", {0, 0, 4}).Real());
  const int wrong = PlainClient(ServerPort(server));
  const int leaving = PlainClient(ServerPort(server));
  PumpFor(3);
  // Accepted clients occupy slots before they identify themselves: the server and two clients make
  // three.
  EXPECT_EQ(Network_SlotsInUse(), 3);
  // Four words are 16 bytes, a full identity block, so the server judges its content instead of
  // waiting for more.
  Send(wrong, Words({1, 2, 16, 0}));
  ::close(leaving);
  // The result is not checked here; the comparison that follows reports the actual slot count if
  // the wait ran out.
  PumpUntil([] { return Network_SlotsInUse() == 1; });
  EXPECT_EQ(Network_SlotsInUse(), 1);
  EXPECT_NE(log.Text().find("ERROR: login failed\n"), std::string::npos);
  PumpFor(3);
  EXPECT_TRUE(Events().empty());
}

// Fills a server limited to two clients, has a third refused, then frees a place to show that the
// limit counts present clients and not all that ever came.
TEST_F(NetServerTest, AFullServerSaysGoodbyeAndTakesANewcomerOnceOneLeaves) {
  const int32_t server = int32_t(Call("network_create_server_raw", {0, 0, 2}).Real());
  const int first = PlainClient(ServerPort(server));
  PlainClient(ServerPort(server));
  ASSERT_TRUE(PumpUntil([] { return OfType("1").size() == 2; }));
  const int third = PlainClient(ServerPort(server));
  PumpFor(3);
  // Asks for 16 bytes but the farewell has 6: the short result shows that the stream ended right
  // after it.
  EXPECT_EQ(ReadN(third, 16), "QV:BYE") << "the farewell, then the end";
  EXPECT_NE(log.Text().find("Client Refused: 127.0.0.1\n"), std::string::npos);
  EXPECT_EQ(Network_Slot(server)->server->clientCount, 2);
  ::shutdown(first, SHUT_RDWR);
  ASSERT_TRUE(PumpUntil([] { return OfType("2").size() == 1; }));
  PlainClient(ServerPort(server));
  // The third connect event belongs to the newcomer; the refused client raised none, or the count
  // would have been off already.
  ASSERT_TRUE(PumpUntil([] { return OfType("1").size() == 3; })) << "a raw server announces at accept";
}

// The test is the server here, so it can send a wrong greeting or confirmation that a real server
// would not. Each case must end in one failed connect result and its own log line.
TEST_F(NetServerTest, ClientHandshakeFailures) {
  struct HandshakeCase {
    const char* name;
    std::string greeting;
    std::string confirmation;  // empty: none sent
    const char* line;
  };
  std::string changed = Greeting();
  // One character differs and the length stays 18, so the client fails on the comparison and does
  // not keep waiting for bytes.
  changed[3] = 'q';
  const HandshakeCase cases[] = {
      {"one greeting character changed", changed, "", "Handshake step 1 failed (format mismatch).\n"},
      {"a size word of 16", Greeting(), Words({kHandshakeConfirm1, kHandshakeConfirm2, 16}),
       "ProcessQVSHandshakeData2 failed SIG1 1364634819 SIG2 218157541 Size 16\n"},
  };
  for (const HandshakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Events and log are emptied for each case, so that a result of the previous one cannot
    // satisfy this one.
    Events().clear();
    log.Clear();
    int port = 0;
    const int listener = Keep(sockettest::LoopbackSocket(SOCK_STREAM, &port));
    const double socket = Call("network_create_socket", {0}).Real();
    ASSERT_EQ(Call("network_connect_async", {socket, "127.0.0.1", port}).Real(), socket);
    // The system completes the connection through the listener's backlog, so this accept needs no
    // pumped frame.
    const int peer = Keep(::accept(listener, nullptr, nullptr));
    Send(peer, c.greeting);
    if (!c.confirmation.empty()) {
      // The client sends its identity only after a good greeting. Waiting for it keeps the steps
      // in order and shows that the first one passed before the bad confirmation goes out.
      ASSERT_TRUE(PumpUntil([&] { return sockettest::Readable(peer, 0); }));
      EXPECT_EQ(ReadN(peer, 16), Identity());
      Send(peer, c.confirmation);
    }
    ASSERT_TRUE(PumpUntil([] { return !OfType("4").empty(); }));
    EXPECT_EQ(OfType("4")[0].map.at("succeeded"), "0");
    EXPECT_NE(log.Text().find(c.line), std::string::npos) << log.Text();
    Call("network_destroy", {socket});
  }
}

// The raw server sends no greeting, so the waiting client can end only by its time limit,
// shortened here to 100 milliseconds to keep the test quick.
TEST_F(NetServerTest, ANonRawClientOfARawServerTimesOutAtTheGreeting) {
  const double server = Call("network_create_server_raw", {0, 0, 2}).Real();
  const double socket = Call("network_create_socket", {0}).Real();
  Call("network_set_config", {0, 100});
  EXPECT_EQ(Call("network_connect", {socket, "127.0.0.1", ServerPort(int32_t(server))}).Real(), -1);
  EXPECT_NE(log.Text().find("Handshake step 1 timed out"), std::string::npos) << log.Text();
  // A failed connect closes the handle, while the socket object stays in its slot for the script
  // to destroy.
  EXPECT_LT(Network_Slot(int32_t(socket))->socket->handle, 0);
}

// A raw client takes no part in the handshake: its connect returns at once, and the 18 greeting
// bytes reach the script as an ordinary data event.
TEST_F(NetServerTest, ARawClientOfANonRawServerGetsTheGreetingAsData) {
  const double server = Call("network_create_server", {0, 0, 2}).Real();
  const double socket = Call("network_create_socket", {0}).Real();
  EXPECT_EQ(Call("network_connect_raw", {socket, "127.0.0.1", ServerPort(int32_t(server))}).Real(), 0);
  ASSERT_TRUE(PumpUntil([] { return !OfType("3").empty(); }));
  // Further frames give a second data event or a late connect event the chance to appear before
  // the counts are checked.
  PumpFor(3);
  ASSERT_EQ(OfType("3").size(), 1u);
  EXPECT_EQ(OfType("3")[0].bytes, Greeting());
  EXPECT_EQ(OfType("3")[0].map.at("size"), "18");
  EXPECT_TRUE(OfType("1").empty()) << "never confirmed, never announced";
}

// Server and client share this thread and the test pumps nothing during the connect. The server's
// half of the handshake must therefore run while the connect waits, or both sides would stand
// still until the 2000 millisecond limit.
TEST_F(NetServerTest, ASynchronousConnectToThisProgramsOwnServerCompletes) {
  const double server = Call("network_create_server", {0, 0, 2}).Real();
  const double socket = Call("network_create_socket", {0}).Real();
  Call("network_set_config", {0, 2000});
  ASSERT_EQ(Call("network_connect", {socket, "localhost", ServerPort(int32_t(server))}).Real(), 0) << log.Text();
  EXPECT_NE(log.Text().find("Socket(" + std::to_string(int(socket)) + "): Handshake completed.\n"), std::string::npos);
  const int32_t buffer = BufferOf("ping");
  // Four payload bytes and the 12-byte header make 16.
  EXPECT_EQ(Call("network_send_packet", {socket, V::Ref(BUFFER_REF_TYPE, buffer), 4}).Real(), 16);
  ASSERT_TRUE(PumpUntil([] { return !OfType("3").empty(); }));
  EXPECT_EQ(OfType("3")[0].bytes, "ping");
  EXPECT_EQ(OfType("1").size(), 1u);
  EXPECT_TRUE(OfType("4").empty()) << "a waiting connect raises no event";
  Buffer_Destroy(buffer);
}

// Starts three connects at once, to a non-raw server, a raw server and a closed port, and matches
// the results by socket since they may end in any order.
TEST_F(NetServerTest, AsyncConnectsReportOnceWhenTheyEnd) {
  const double server = Call("network_create_server", {0, 0, 4}).Real();
  const double rawServer = Call("network_create_server_raw", {0, 0, 4}).Real();
  const double nonRaw = Call("network_create_socket", {0}).Real();
  const double raw = Call("network_create_socket", {0}).Real();
  const double refused = Call("network_create_socket", {0}).Real();
  EXPECT_EQ(Call("network_connect_async", {nonRaw, "127.0.0.1", ServerPort(int32_t(server))}).Real(), nonRaw);
  EXPECT_EQ(Call("network_connect_raw_async", {raw, "127.0.0.1", ServerPort(int32_t(rawServer))}).Real(), raw);
  // The return value is left unchecked; the outcome of this connect is taken from its event.
  Call("network_connect_async", {refused, "127.0.0.1", sockettest::ClosedPort()});
  ASSERT_TRUE(PumpUntil([] { return OfType("4").size() == 3; })) << log.Text();
  // Runs on after the third result, so that a connect reporting twice would show up in the loop
  // below.
  PumpFor(3);
  std::map<std::string, std::string> outcome;
  for (const sockettest::NetEvent& e : OfType("4")) {
    EXPECT_EQ(e.map.at("socket"), e.map.at("id"));
    EXPECT_EQ(outcome.count(e.map.at("id")), 0u) << "one event per connect";
    outcome[e.map.at("id")] = e.map.at("succeeded");
  }
  EXPECT_EQ(outcome[std::to_string(int(nonRaw))], "1");
  EXPECT_EQ(outcome[std::to_string(int(raw))], "1");
  EXPECT_EQ(outcome[std::to_string(int(refused))], "0");
  // The non-raw one succeeds only after the server confirmed it.
  size_t confirmedAt = Events().size();
  // Both positions start one past the last event. If the server's connect event were missing,
  // confirmedAt would keep that value and the comparison at the end would fail.
  size_t succeededAt = Events().size();
  for (size_t i = 0; i < Events().size(); ++i) {
    const auto& m = Events()[i].map;
    // The "id" differs by event type: the server's slot for a connect, the connecting socket
    // itself for a result.
    if (m.at("type") == "1" && m.at("id") == std::to_string(int(server))) confirmedAt = i;
    if (m.at("type") == "4" && m.at("id") == std::to_string(int(nonRaw))) succeededAt = i;
  }
  EXPECT_LT(confirmedAt, succeededAt);
}

// Runs on a virtual clock, so the limit can be hit to the millisecond without real waiting.
TEST_F(NetServerTest, AnUnansweredWebSocketOpenTimesOutOnTheFirstFrameAfterTheLimit) {
  CVirtualClock clock(1000000);
  CClockOverride use(&clock);
  int port = 0;
  Keep(sockettest::LoopbackSocket(SOCK_STREAM, &port));  // listens, never answers
  const double socket = Call("network_create_socket", {6}).Real();
  Call("network_set_config", {0, 1000});
  const std::string address = "ws://127.0.0.1:" + std::to_string(port) + "/";
  ASSERT_EQ(Call("network_connect_async", {socket, address.c_str(), 0}).Real(), socket);
  PumpFor(5);
  // Moves the clock from 1000000 to 2000000 microseconds, exactly the limit of 1000 milliseconds.
  // That does not count as late; the next step, to 2001000, does.
  clock.SleepMicros(1000 * 1000);
  PumpFor(1);
  EXPECT_TRUE(OfType("4").empty()) << "exactly one second is still within time";
  clock.SleepMicros(1000);
  PumpFor(1);
  ASSERT_EQ(OfType("4").size(), 1u);
  EXPECT_EQ(OfType("4")[0].map.at("succeeded"), "0");
  EXPECT_NE(log.Text().find("WebSocket connection timed out (start=1000000, now=2001000)"), std::string::npos)
      << log.Text();
}

// Opens the server and sends the request before any frame is pumped; the bytes wait in the socket
// until the test runs the server. The server's slot comes back through the pointer, so a test can
// connect more clients to it.
class WebSocketServerTest : public NetServerTest {
 protected:
  // A raw kind-6 server and a plain client that has sent the request.
  int Upgraded(const std::string& request, int32_t* server) {
    *server = int32_t(Call("network_create_server_raw", {6, 0, 4}).Real());
    const int client = PlainClient(ServerPort(*server));
    Send(client, request);
    return client;
  }
};

TEST_F(WebSocketServerTest, TheUpgradeNeedsItsHeadersSpelledExactly) {
  int32_t server = -1;
  const int client = Upgraded(UpgradeRequest(), &server);
  ASSERT_TRUE(PumpUntil([] { return !OfType("1").empty(); })) << log.Text();
  // The reply is 129 bytes: 34 for the status line, 20 and 21 for the next two headers, and 54 for
  // the accept header with the blank line. Other tests skip it by this length.
  const std::string reply = ReadN(client, 129);
  EXPECT_EQ(reply,
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");

  struct RefusedCase {
    std::string request;
    const char* reason;
  };
  // Each request breaks one condition: the header name in lower case, a Connection value without
  // the token, and a method other than GET. The name must match exactly here, although HTTP itself
  // ignores its case.
  const RefusedCase cases[] = {
      {UpgradeRequest("keep-alive, Upgrade", "upgrade"), "'Upgrade' was not sent"},
      {UpgradeRequest("keep-alive"), "'Connection' does not contain 'Upgrade'"},
      {"POST / HTTP/1.1\r\n\r\n", "first packet isn't a HTTP request"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.reason);
    Events().clear();
    log.Clear();
    const int refused = PlainClient(ServerPort(server));
    Send(refused, c.request);
    // Waits for the common start of the message, so that a wrong reason fails the exact comparison
    // below and shows the log.
    PumpUntil([&] { return log.Text().find("WS handshake failed") != std::string::npos; });
    PumpFor(3);
    EXPECT_NE(log.Text().find(std::string("WS handshake failed (") + c.reason + ").\n"), std::string::npos)
        << log.Text();
    EXPECT_TRUE(Events().empty()) << "a failed upgrade raises nothing";
  }
  EXPECT_EQ(Network_SlotsInUse(), 2) << "the server and its one upgraded client";
}

// An incomplete request is kept until its blank line arrives, but not without bound: a client that
// never ends its headers is dropped.
TEST_F(WebSocketServerTest, ARequestInPiecesIsWaitedForUpToTheHeaderLimit) {
  int32_t server = -1;
  const std::string request = UpgradeRequest();
  const int client = Upgraded(request.substr(0, 40), &server);
  PumpFor(3);
  EXPECT_TRUE(Events().empty());
  Send(client, request.substr(40));
  ASSERT_TRUE(PumpUntil([] { return !OfType("1").empty(); })) << log.Text();
  EXPECT_EQ(ReadN(client, 12), "HTTP/1.1 101");

  const int endless = PlainClient(ServerPort(server));
  Send(endless, "GET / HTTP/1.1\r\n");
  const std::string filler = "X-Filler: " + std::string(1000, 'f') + "\r\n";
  // The first line has 16 bytes and each filler 1012. Sixteen fillers would make 16208, still
  // under 16384; the seventeenth brings it to 17220.
  for (int i = 0; i < 17; ++i) Send(endless, filler);
  ASSERT_TRUE(PumpUntil([&] { return log.Text().find("upgrade request over 16384 bytes") != std::string::npos; }));
  PumpFor(3);
  EXPECT_EQ(ReadN(endless, 1), "") << "dropped without an answer";
  // The one connect event is that of the first client.
  EXPECT_EQ(OfType("1").size(), 1u);
}

// Checks that control frames are handled apart from messages: a ping between fragments is answered
// without breaking the message around it.
TEST_F(WebSocketServerTest, FragmentsPingsAndCloseFrames) {
  int32_t server = -1;
  const int client = Upgraded(UpgradeRequest(), &server);
  ASSERT_TRUE(PumpUntil([] { return !OfType("1").empty(); }));
  // Takes the upgrade reply off the stream, so that the next read starts at the pong.
  ReadN(client, 129);
  // Three text fragments, a ping between the second and third, and a binary message, in one write.
  Send(client, ClientFrame(1, "one ", false) + ClientFrame(0, "two ", false) + ClientFrame(9, "beat") +
                   ClientFrame(0, "three") + ClientFrame(2, "bin"));
  ASSERT_TRUE(PumpUntil([] { return OfType("3").size() == 2; }));
  EXPECT_EQ(OfType("3")[0].bytes, "one two three");
  // The event's numbers run opposite to the frame opcodes: text is opcode 1 but message_type 2,
  // binary is opcode 2 but message_type 1.
  EXPECT_EQ(OfType("3")[0].map.at("message_type"), "2");
  EXPECT_EQ(OfType("3")[1].bytes, "bin");
  EXPECT_EQ(OfType("3")[1].map.at("message_type"), "1");
  // The byte 0x8A is a final frame with opcode 10, a pong, and 0x04 is the length with no mask
  // bit: two header bytes and four of payload.
  EXPECT_EQ(ReadN(client, 6), std::string("\x8a\x04", 2) + "beat") << "an unmasked pong with the ping's bytes";

  // The close code travels high byte first: 03 E8 is 1000, the number expected in the log.
  Send(client, ClientFrame(8, std::string("\x03\xe8", 2)));
  PumpUntil([&] { return log.Text().find("Connection closed") != std::string::npos; });
  const int32_t slot = int32_t(std::stod(OfType("1")[0].map.at("socket")));
  EXPECT_NE(log.Text().find("Socket(" + std::to_string(slot) + "): Connection closed, error code 1000.\n"),
            std::string::npos)
      << log.Text();
}

// Here the handshake runs inside WebSocket messages, so two layers are in play: the frame outside
// and the engine's packet header inside. The script must receive the text without either.
TEST_F(WebSocketServerTest, ANonRawWebSocketServerGreetsInMessagesAndFramesPackets) {
  const int32_t server = int32_t(Call("network_create_server", {6, 0, 4}).Real());
  const int client = PlainClient(ServerPort(server));
  Send(client, UpgradeRequest());
  PumpFor(3);
  ReadN(client, 129);
  // In the frame header 0x82 is a final binary message and 0x12 its length, 18, so 20 bytes in
  // all. The confirmation below has 0x0C, 12, and takes 14.
  EXPECT_EQ(ReadN(client, 20), std::string("\x82\x12", 2) + Greeting());
  Send(client, ClientFrame(2, Identity()));
  ASSERT_TRUE(PumpUntil([] { return !OfType("1").empty(); }));
  EXPECT_EQ(ReadN(client, 14), std::string("\x82\x0c", 2) + Words({kHandshakeConfirm1, kHandshakeConfirm2, 12}));
  Send(client, ClientFrame(1, FrameBytes("framed text")));
  ASSERT_TRUE(PumpUntil([] { return !OfType("3").empty(); }));
  EXPECT_EQ(OfType("3")[0].bytes, "framed text");
  EXPECT_EQ(OfType("3")[0].map.at("message_type"), "2");
  // An over-limit frame closes the connection, reported as a disconnection.
  Send(client, std::string("\x82\x7f\x00\x00\x00\x00\x01\x00\x00\x01", 10));
  // The header announces 0x01000001 bytes, 16777217, and no payload follows. The server has to act
  // on the announced length, since waiting for the data would never end.
  ASSERT_TRUE(PumpUntil([] { return !OfType("2").empty(); }));
  EXPECT_EQ(ReadN(client, 1), "");
}

// One socket serves all senders, so there is no client slot: the events carry the server's own id
// and the sender's port, and have no "server" entry.
TEST_F(NetServerTest, ADatagramServerPassesFramedPayloadsAndWholeDatagrams) {
  const int32_t server = int32_t(Call("network_create_server", {1, 0, 4}).Real());
  int senderPort = 0;
  const int sender = Keep(sockettest::LoopbackSocket(SOCK_DGRAM, &senderPort));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(uint16_t(ServerPort(server)));
  // The first datagram loses its packet header on the way to the script; the second has none and
  // is passed on whole.
  for (const std::string& d : {FrameBytes("framed"), std::string("plain")}) {
    ASSERT_EQ(::sendto(sender, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to), ssize_t(d.size()));
  }
  ASSERT_TRUE(PumpUntil([] { return OfType("3").size() == 2; }));
  EXPECT_EQ(OfType("3")[0].bytes, "framed");
  EXPECT_EQ(OfType("3")[1].bytes, "plain");
  EXPECT_EQ(OfType("3")[0].map.at("id"), std::to_string(server));
  EXPECT_EQ(OfType("3")[0].map.at("port"), std::to_string(senderPort));
  EXPECT_EQ(OfType("3")[0].map.count("server"), 0u);
}

// One thread creates and frees sockets while the main thread runs the update pass, with a live
// server and client that must come through unharmed.
TEST_F(NetServerTest, ASecondThreadMakingSocketsDoesNotDisturbThePass) {
  const double server = Call("network_create_server_raw", {0, 0, 8}).Real();
  PlainClient(ServerPort(int32_t(server)));
  std::atomic<bool> done{false};
  std::thread maker([&] {
    for (int i = 0; i < 200; ++i) {
      // Held for the whole round. Between the allocation and the assignment the slot is taken but
      // has no socket yet, and a pass running then could meet it half built.
      NetworkSocketGuard lock;
      const int32_t index = Network_AllocSocketSlot();
      // With no slot free there is nothing to give back, so the round is skipped.
      if (index < 0) continue;
      auto* socket = new zqrSocket(eSocketType_udp);
      socket->id = index;
      socket->AllocReceiveBuffer(1024);
      socket->CreateHandle();
      Network_Slot(index)->socket = socket;
      // Frees the slot under the same guard, so a pass never sees these sockets, and each round
      // starts from the same slots.
      FreeSocket(index);
    }
    done = true;
  });
  // Pumps without pause until the maker is done, so that passes and rounds overlap as much as
  // possible.
  while (!done) {
    Network_Update();
    Async_ProcessRequests();
  }
  maker.join();
  // The loop may have ended before the client was announced, so the wait continues here.
  PumpUntil([] { return !OfType("1").empty(); });
  EXPECT_EQ(OfType("1").size(), 1u);
  // The server and its client remain; none of the 200 rounds left a slot behind.
  EXPECT_EQ(Network_SlotsInUse(), 2);
}

// Starts from one acceptable request and one with odd line ends, so the mutations reach the header
// parsing instead of failing at the first line.
TEST(WebSocketUpgradeFuzzTest, MutatedRequestsSettleInsideTheirBytes) {
  CConsoleCapture quiet(PlatformConsole::Output);
  const std::string seed = std::string("\x07") + UpgradeRequest();
  RunMutatedSeeds(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(), 5, 2000, &WsUpgradeFuzzEntry);
  // Here a lone CR and a lone LF stand where CRLF belongs, so a search for line ends meets each
  // half by itself before the proper ending.
  const std::string crlf = std::string("\x02") + "GET / HTTP/1.1\rUpgrade: websocket\nConnection: Upgrade\r\n" +
                           "Sec-WebSocket-Key: a\r\n\r\n";
  RunMutatedSeeds(reinterpret_cast<const uint8_t*>(crlf.data()), crlf.size(), 6, 1000, &WsUpgradeFuzzEntry);
}

}  // namespace net_server_test
