// Sockets in the table: the 12-byte frame taken apart however it arrives,
// malformed and over-limit streams, datagrams delivered framed or whole,
// the sends and what they report, the network debug dump, connecting and
// resolution, WebSocket sockets, and the errno-to-Winsock table.
#include <gtest/gtest.h>

#include <cstring>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/NetAddress.h"
#include "engine/net/NetLimits.h"
#include "engine/net/SocketConnect.h"
#include "engine/net/WebSocketClient.h"
#include "tests/net/socket_fixture.h"
#include "tests/net/ws_test_server.h"
#include "tests/support/mutated_seeds.h"

namespace socket_test {

// C linkage makes this name the one global function even though it is declared inside the
// namespace, so its address can be handed to RunMutatedSeeds at the end of the file.
extern "C" int UnpackQvsFuzzEntry(const uint8_t* data, size_t size);

using sockettest::Events;
using sockettest::FrameBytes;
using sockettest::SocketTest;

// The frame is 25 bytes: a 12-byte header and 13 bytes of payload. The first read ends inside the
// header, so the five bytes have to be kept on the socket, counted by partialPending, and joined
// with the other 20 before an event may be raised.
TEST_F(SocketTest, APacketCutAfterFiveBytesIsDeliveredOnceWhole) {
  zqrSocket* socket = nullptr;
  const int peer = ConnectedPair(&socket);
  const std::string frame = FrameBytes("split payload");
  Send(peer, frame.substr(0, 5));
  ReadAndDispatch(socket);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(socket->partialPending, 5);
  Send(peer, frame.substr(5));
  ReadAndDispatch(socket);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].bytes, "split payload");
  // The event map is compared as text: numbers stand bare, while strings such as the address carry
  // their own quotes. The size counts the payload alone, 13 and not 25.
  EXPECT_EQ(Events()[0].map["type"], "3");
  EXPECT_EQ(Events()[0].map["id"], std::to_string(socket->id));
  EXPECT_EQ(Events()[0].map["size"], "13");
  EXPECT_EQ(Events()[0].map["ip"], "\"" + std::string(socket->addressText) + "\"");
  EXPECT_EQ(Events()[0].map.count("server"), 0u);
  EXPECT_EQ(Events()[0].map.count("message_type"), 0u);
  // The buffer id no longer resolves once the dispatch is over, so a handler has to take the bytes
  // it wants while the event runs. The recorded bytes checked above are held apart from that
  // buffer.
  EXPECT_EQ(Buffer_Get(Events()[0].buffer), nullptr) << "the event's buffer goes with the event";
}

TEST_F(SocketTest, PacketsInOneReadAreDeliveredInOrder) {
  zqrSocket* socket = nullptr;
  const int peer = ConnectedPair(&socket);
  // The second packet is cut: its rest arrives with a third one.
  const std::string third = FrameBytes("three");
  // The frame of "three" is 17 bytes, so 14 of them are its header and "th". The next read then
  // begins with "ree" and runs straight into a fourth frame, which checks that kept bytes are
  // joined before the new ones and that parsing goes on behind them. The frame without payload
  // still counts as a packet and raises its own event.
  const std::string all = FrameBytes("one") + FrameBytes("") + FrameBytes("two") + third.substr(0, 14);
  Send(peer, all);
  ReadAndDispatch(socket);
  Send(peer, third.substr(14) + FrameBytes("four"));
  ReadAndDispatch(socket);
  EXPECT_EQ(Payloads(), (std::vector<std::string>{"one", "", "two", "three", "four"}));
}

TEST_F(SocketTest, MalformedStreamDataIsDroppedWithAWarningAndTheStreamGoesOn) {
  zqrSocket* socket = nullptr;
  const int peer = ConnectedPair(&socket);
  // The header is complete but carries a different magic number, so the reader cannot take its
  // length as meaningful. It drops the data with a warning instead of waiting for more.
  Send(peer, FrameBytes("bad", 0x12345678));
  ReadAndDispatch(socket);
  EXPECT_TRUE(Events().empty());
  EXPECT_NE(log.Text().find("WARNING: Discarding malformed data on socket " + std::to_string(socket->id) +
                            " - are you mixing raw/non-raw network APIs?\n"),
            std::string::npos);
  EXPECT_GE(socket->handle, 0) << "the connection stays open";
  // The good frame goes out only after the bad data was read and dropped. Sent together they could
  // land in one read, and this test says nothing about what happens to a good frame behind a bad
  // one.
  Send(peer, FrameBytes("good"));
  ReadAndDispatch(socket);
  EXPECT_EQ(Payloads(), (std::vector<std::string>{"good"}));
}

// The length in a header comes from the other side, so it has to be checked as soon as the header
// is there. Waiting for the announced bytes first would let one header make the socket collect
// data without bound.
TEST_F(SocketTest, OverLimitLengthsCloseTheConnectionWithoutWaitingForTheirBytes) {
  struct LimitCase {
    const char* name;
    std::string bytes;
  };
  // The last argument of FrameBytes replaces the length written into the header, which lets a
  // frame announce far more than it carries. Debugger packets have a limit of their own, so they
  // need their own case.
  const std::string debuggerHeader =
      FrameBytes("", kDebuggerPacketMagic, kDebuggerPacketHeaderSize, kNetMaxDebuggerPacket + 1);
  const LimitCase cases[] = {
      {"framed packet", FrameBytes("x", kPacketMagic, kPacketHeaderSize, kNetMaxPacket + 1)},
      {"debugger packet", debuggerHeader},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the clear and the fresh socket of each round, the log line or the closed handle of
    // an earlier case could satisfy the checks of a later one.
    log.Clear();
    zqrSocket* socket = nullptr;
    const int peer = ConnectedPair(&socket);
    Send(peer, c.bytes);
    ReadAndDispatch(socket);
    EXPECT_TRUE(Events().empty());
    EXPECT_LT(socket->handle, 0);
    EXPECT_NE(log.Text().find("Socket(" + std::to_string(socket->id) + "): a packet of "), std::string::npos)
        << log.Text();
    FreeSocket(socket->id);
  }
  // Exactly at the limit a packet is waited for.
  zqrSocket* socket = nullptr;
  // The limit itself is still allowed, so the comparison must be strictly greater. The 13 pending
  // bytes are the 12-byte header and the single "x"; the rest never comes, and the socket just
  // stays open.
  const int peer = ConnectedPair(&socket);
  Send(peer, FrameBytes("x", kPacketMagic, kPacketHeaderSize, kNetMaxPacket));
  ReadAndDispatch(socket);
  EXPECT_GE(socket->handle, 0);
  EXPECT_EQ(socket->partialPending, 13);
}

TEST_F(SocketTest, RawStreamsDeliverWhatArrivesAsItIs) {
  zqrSocket* socket = nullptr;
  // The second argument makes the socket raw. The peer still sends a complete frame, and the
  // expected payload is that whole frame, header included, which shows that a raw stream does not
  // even look for the magic number.
  const int peer = ConnectedPair(&socket, true);
  Send(peer, FrameBytes("not taken apart"));
  ReadAndDispatch(socket);
  EXPECT_EQ(Payloads(), (std::vector<std::string>{FrameBytes("not taken apart")}));
}

// A datagram is complete in itself, so unlike a stream nothing is kept for the next read. One that
// holds a whole valid frame loses its header, and one that does not is handed over unchanged.
TEST_F(SocketTest, DatagramsAreDeliveredFramedOrWhole) {
  zqrSocket* socket = NewSlotSocket(eSocketType_udp);
  ASSERT_EQ(socket->CreateHandle(), 0);
  // The zeroed address is the IPv6 wildcard with port 0, so the system picks a free port and
  // getsockname has to read it back. The sender is an IPv4 socket, so the bound socket must accept
  // IPv4 traffic as well.
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  ASSERT_EQ(socket->Bind(any), 0);
  sockaddr_in6 bound{};
  socklen_t length = sizeof bound;
  ::getsockname(socket->handle, reinterpret_cast<sockaddr*>(&bound), &length);
  int senderPort = 0;
  const int sender = Keep(sockettest::LoopbackSocket(SOCK_DGRAM, &senderPort));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Both port fields are in network byte order, so the value is copied without a conversion.
  to.sin_port = bound.sin6_port;
  // The header announces 100 bytes but only 10 follow, 22 in all with the header. On a stream this
  // would wait for the rest; as a datagram it is delivered whole, with its header.
  const std::string claimsMore = FrameBytes("only eight", kPacketMagic, kPacketHeaderSize, 100);
  for (const std::string& datagram : {std::string("fives"), FrameBytes("framed"), claimsMore}) {
    ASSERT_EQ(::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              ssize_t(datagram.size()));
    ReadAndDispatch(socket);
  }
  EXPECT_EQ(Payloads(), (std::vector<std::string>{"fives", "framed", claimsMore}));
  ASSERT_EQ(Events().size(), 3u);
  // The sender reaches an IPv6 socket, yet the event shows the plain dotted form and not the
  // IPv4-mapped one. The port is the sender's own, which is what a reply needs.
  EXPECT_EQ(Events()[0].map["ip"], "\"127.0.0.1\"");
  EXPECT_EQ(Events()[0].map["port"], std::to_string(senderPort));
}

TEST_F(SocketTest, SendToReportsFramedAndUnframedLengthsAndRefusesAnUnresolvableHost) {
  zqrSocket* socket = NewSlotSocket(eSocketType_udp);
  ASSERT_EQ(socket->CreateHandle(), 0);
  int port = 0;
  const int receiver = Keep(sockettest::LoopbackSocket(SOCK_DGRAM, &port));
  const std::string ten = "0123456789";
  char got[64];
  // A framed send reports the bytes on the wire, 12 of header and 10 of payload. The unframed send
  // below reports 10, so a caller comparing the result with its payload size has to know which
  // kind it asked for.
  EXPECT_EQ(socket->SendTo("127.0.0.1", port, ten.data(), 10, true), 22);
  ASSERT_TRUE(sockettest::Readable(receiver));
  ASSERT_EQ(::recv(receiver, got, sizeof got, 0), 22);
  EXPECT_EQ(std::string(got, 22), FrameBytes(ten));
  EXPECT_EQ(socket->SendTo("localhost", port, ten.data(), 10, false), 10);
  ASSERT_TRUE(sockettest::Readable(receiver));
  ASSERT_EQ(::recv(receiver, got, sizeof got, 0), 10);
  // An empty label: refused by the resolver itself, no name server asked.
  EXPECT_EQ(socket->SendTo("no..such.invalid", port, ten.data(), 10, true), -1);
}

TEST_F(SocketTest, NetworkDebugDumpsWhatIsSent) {
  zqrSocket* socket = nullptr;
  const int peer = ConnectedPair(&socket);
  CommandLine_Options.networkDebug = true;
  log.Clear();
  // The payload is 20 bytes, to fill one dump row of 16 and leave a short one of 4. The dash after
  // \x01 also ends the hex escape, which would otherwise swallow any hex digits that follow.
  const std::string payload = "ABCDEFGHIJKLMNOP\x01-z9";
  EXPECT_EQ(socket->SendPacket(payload.data(), 20), 32);
  // The dump shows the 20 payload bytes without the 12 header bytes, although the send reports 32.
  // The second row starts at offset 00000010, which is 16, and the unprintable byte 01 appears as
  // a dot.
  EXPECT_EQ(log.Text(),
            "WRI : 00000000 ::  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50\t A B C D E F G H I J K L M N O P\n"
            "00000010 ::  01 2d 7a 39\t . . z 9\n");
  char got[64];
  ASSERT_TRUE(sockettest::Readable(peer));
  EXPECT_EQ(::recv(peer, got, sizeof got, 0), 32);
}

TEST_F(SocketTest, LocalhostIsReachedThroughAnIpv4MappedAddress) {
  sockaddr_in6 address{};
  ASSERT_TRUE(Network_ResolveAddress("localhost", &address));
  EXPECT_EQ(address.sin6_family, AF_INET6);
  const uint8_t mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
  EXPECT_EQ(std::memcmp(address.sin6_addr.s6_addr, mapped, 16), 0);
  std::string text;
  EXPECT_TRUE(Network_ResolveToText("localhost", &text));
  EXPECT_EQ(text, "127.0.0.1");
  EXPECT_TRUE(Network_ResolveToText("::1", &text));
  EXPECT_EQ(text, "::1");
  EXPECT_FALSE(Network_ResolveToText("no..such.invalid", &text));
  // The string held "::1" from the lookup before, so this checks that a failed lookup clears its
  // output and leaves no stale address behind.
  EXPECT_EQ(text, "");

  zqrSocket* socket = nullptr;
  const int peer = ConnectedPair(&socket);
  ASSERT_GE(peer, 0);
  sockaddr_in from{};
  socklen_t length = sizeof from;
  ::getpeername(peer, reinterpret_cast<sockaddr*>(&from), &length);
  EXPECT_EQ(from.sin_family, AF_INET);
  EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);
  // Calling rfind with position 0 is a test for a prefix. The port behind the colon changes from
  // run to run and is left out of the comparison.
  EXPECT_EQ(std::string(socket->addressText).rfind("127.0.0.1:", 0), 0u) << socket->addressText;
}

TEST_F(SocketTest, AConnectToAClosedPortFailsAtOnce) {
  zqrSocket* socket = NewSlotSocket(eSocketType_tcp);
  const auto start = std::chrono::steady_clock::now();
  // Nothing listens on the port, so loopback refuses at once and the call must return well before
  // any connect timeout. The log gives the refusal as 10061, the Winsock number for ECONNREFUSED.
  EXPECT_EQ(socket->Connect("127.0.0.1", sockettest::ClosedPort()), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_NE(log.Text().find("Socket(" + std::to_string(socket->id) + "): Connection to 127.0.0.1 failed (10061)\n"),
            std::string::npos)
      << log.Text();
  EXPECT_LT(socket->handle, 0) << "nothing half-open stays behind";

  // The same socket connects again once something listens.
  int port = 0;
  const int listener = Keep(sockettest::LoopbackSocket(SOCK_STREAM, &port));
  EXPECT_EQ(socket->Connect("127.0.0.1", port), 0);
  // The accept can come after the connect on the same thread because the kernel completes the
  // handshake for a listening socket and queues the connection until it is taken.
  Keep(::accept(listener, nullptr, nullptr));
}

TEST_F(SocketTest, AnAsyncConnectIsFinishedByPolling) {
  zqrSocket* socket = NewSlotSocket(eSocketType_tcp);
  int port = 0;
  Keep(sockettest::LoopbackSocket(SOCK_STREAM, &port));
  g_network_async_connect = true;
  // In async mode 0 means only that the attempt was started. PollConnect then reports 0 while it
  // is pending, 1 once connected and -1 when it failed, and connecting stays set in the meantime.
  ASSERT_EQ(socket->Connect("127.0.0.1", port), 0);
  EXPECT_TRUE(socket->connecting);
  int32_t state = 0;
  for (int i = 0; i < 1000 && state == 0; ++i) {
    state = socket->PollConnect();
    if (state == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(state, 1);

  zqrSocket* refused = NewSlotSocket(eSocketType_tcp);
  const int32_t rc = refused->Connect("127.0.0.1", sockettest::ClosedPort());
  if (rc == 0) {  // the refusal may come at once or on the first poll
    // The state still holds 1 from the first socket. Without this reset the loop would not run at
    // all and the check below would see the old result.
    state = 0;
    for (int i = 0; i < 1000 && state == 0; ++i) {
      state = refused->PollConnect();
      if (state == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(state, -1);
  }
  EXPECT_NE(log.Text().find("(10061)\n"), std::string::npos) << log.Text();
}

struct WssPortCase {
  const char* address;
  int32_t portArgument;
  int expectedPort;
  bool upgradeLine;
};

TEST_F(SocketTest, SecureSocketsUpgradeAddressesAndTakeTheirPorts) {
  g_network_async_connect = true;  // the ports are read before anything connects
  const WssPortCase cases[] = {
      {"ws://localhost/x", 0, 443, true},
      {"ws://localhost:8080/x", 0, 8080, true},
      {"ws://localhost:8080/x", 9000, 9000, true},
      {"ws://localhost/x", 9000, 9000, true},
      {"localhost/x", 0, 443, false},
  };
  for (const WssPortCase& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " " + std::to_string(c.portArgument));
    // The second and third cases share one address, so the notice of the second would still be
    // found for the third if the log were not cleared.
    log.Clear();
    zqrSocket* socket = NewSlotSocket(eSocketType_wss);
    // The 0 says that opening has begun, not that a server answered; the URL has already been
    // parsed and the port settled by then, which is all this test reads.
    EXPECT_EQ(ConnectWrap(socket, c.address, c.portArgument, false), 0);
    ASSERT_NE(socket->webSocketAddress, nullptr);
    EXPECT_EQ(socket->webSocketAddress->kind, WEBSOCKET_WSS);
    EXPECT_EQ(socket->webSocketAddress->port, c.expectedPort);
    EXPECT_EQ(socket->port, c.expectedPort);
    EXPECT_TRUE(socket->webSocketOpening);
    const std::string line =
        std::string("Socket type is eSocketType_wss, but URL (") + c.address + ") is insecure - upgrading to wss://\n";
    EXPECT_EQ(log.Text().find(line) != std::string::npos, c.upgradeLine) << log.Text();
    FreeSocket(socket->id);
  }
}

TEST_F(SocketTest, AnUnparsableWebSocketAddressFails) {
  zqrSocket* socket = NewSlotSocket(eSocketType_ws);
  EXPECT_EQ(ConnectWrap(socket, "ftp://host/", 0, false), -1);
  EXPECT_NE(log.Text().find("Unable to parse WebSocket URL 'ftp://host/'\n"), std::string::npos);
  // The address is refused before a client is made, so no worker and no connection exist for this
  // socket.
  EXPECT_EQ(socket->webSocketClient, nullptr);
}

TEST_F(SocketTest, AWebSocketSocketSendsFramedPacketsAndDeliversMessagesWithTheirTypes) {
  wstest::WsTestServer server(false);
  std::vector<wstest::Frame> frames;
  server.OnConnection([&](wstest::Conn& c) {
    if (!c.Upgrade()) return;
    // Two layers of framing: the outer call builds the WebSocket frame with its opcode, 1 for text
    // and 2 for binary, and the inner one puts the 12-byte packet header before the payload. The
    // last message lacks that header and must be dropped without an event.
    c.SendRaw(wstest::Conn::FrameBytes(1, FrameBytes("text packet")) +
              wstest::Conn::FrameBytes(2, FrameBytes("binary packet")) + wstest::Conn::FrameBytes(2, "unframed"));
    wstest::Frame f;
    const bool ok = c.ReadFrame(&f);
    std::lock_guard<std::mutex> lock(server.Mutex());
    if (ok) frames.push_back(f);
  });
  zqrSocket* socket = NewSlotSocket(eSocketType_ws);
  Network_SetConnectTimeout(2000);
  ASSERT_EQ(ConnectWrap(socket, "ws://127.0.0.1/socket", server.Port(), false), 0) << log.Text();
  EXPECT_NE(log.Text().find("Socket(" + std::to_string(socket->id) +
                            "): Waiting for synchronous connection to "
                            "127.0.0.1 to complete...\n"),
            std::string::npos);
  // The result is the payload length of 3 without the header, unlike SendPacket, which counts its
  // 12 bytes too. The server still receives the framed form, as the last check shows.
  EXPECT_EQ(socket->SendWebSocket("abc", 3, true, false), 3);
  // Generous deadlines that end as soon as the condition holds: a loaded machine can starve the server thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Events().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    ReadAndDispatch(socket);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(Events().size(), 2u) << log.Text();
  EXPECT_EQ(Events()[0].bytes, "text packet");
  // The event's numbers are not the opcodes: a text message, opcode 1, is reported as 2, and a
  // binary one, opcode 2, as 1.
  EXPECT_EQ(Events()[0].map["message_type"], "2");
  EXPECT_EQ(Events()[1].bytes, "binary packet");
  EXPECT_EQ(Events()[1].map["message_type"], "1");
  EXPECT_NE(log.Text().find("Got a WebSocket message, but UnpackQVS() didn't like it, dropping!\n"), std::string::npos);
  socket->webSocketClient.reset();
  while (server.Finished() == 0 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(server.Finished(), 1);
  // The handler runs on the server's thread and writes the frames under this mutex. Waiting for it
  // to finish comes first, so the list is complete by the time it is read.
  std::lock_guard<std::mutex> lock(server.Mutex());
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].opcode, 2);
  EXPECT_EQ(frames[0].payload, FrameBytes("abc"));
}

TEST_F(SocketTest, WebSocketMessagesSentJustBeforeTheSocketIsClosedStillGoOut) {
  // A game sends a last message and destroys the socket in the same step:
  // what Send accepted must reach the server, in order.
  wstest::WsTestServer server(false);
  std::vector<wstest::Frame> frames;
  server.OnConnection([&](wstest::Conn& c) {
    if (!c.Upgrade()) return;
    // Reading goes on until the connection ends, so the handler finishes only after everything the
    // client sent before closing has been taken.
    for (wstest::Frame f; c.ReadFrame(&f);) {
      std::lock_guard<std::mutex> lock(server.Mutex());
      frames.push_back(f);
    }
  });
  zqrSocket* socket = NewSlotSocket(eSocketType_ws);
  Network_SetConnectTimeout(2000);
  ASSERT_EQ(ConnectWrap(socket, "ws://127.0.0.1/socket", server.Port(), false), 0) << log.Text();
  for (const char* text : {"first", "second", "last"})
    EXPECT_EQ(socket->SendWebSocket(text, int32_t(std::strlen(text)), true, false), int64_t(std::strlen(text)));
  // The client is destroyed right after the last send, with nothing awaited in between. Its
  // destruction therefore has to flush the queued messages; if it simply dropped the connection,
  // the count of three below would fail.
  socket->webSocketClient.reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (server.Finished() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(server.Finished(), 1);
  std::lock_guard<std::mutex> lock(server.Mutex());
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].payload, FrameBytes("first"));
  EXPECT_EQ(frames[1].payload, FrameBytes("second"));
  EXPECT_EQ(frames[2].payload, FrameBytes("last"));
}

TEST(NetworkErrorTest, ErrnoValuesPrintTheirWinsockNumbers) {
  struct ErrorCase {
    int error;
    uint32_t code;
    const char* line;
  };
  // An empty line means that logging the error prints nothing, although it still has a Winsock
  // number. An errno value without an entry in the table, such as ENOENT, passes through
  // unchanged. EWOULDBLOCK and EAGAIN are both listed because a platform may give them different
  // values.
  const ErrorCase cases[] = {
      {ECONNREFUSED, 10061, "Error (WSAECONNREFUSED): Connection refused.\n"},
      {ETIMEDOUT, 10060, "Error (WSAETIMEDOUT): Connection timed out.\n"},
      {EWOULDBLOCK, 10035, "Error (WSAEWOULDBLOCK): operation would block\n"},
      {EAGAIN, 10035, "Error (WSAEWOULDBLOCK): operation would block\n"},
      {ECONNRESET, 10054, ""},
      {ENETUNREACH, 10051, ""},
      {EHOSTUNREACH, 10065, ""},
      {ENOENT, uint32_t(ENOENT), ""},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(Network_WinsockError(c.error), c.code);
    CConsoleCapture log(PlatformConsole::Output);
    Network_LogSocketErrorCode(c.error);
    EXPECT_EQ(log.Text(), c.line);
  }
}

TEST(UnpackQvsFuzzTest, MutatedReadsStayInsideTheirBytes) {
  // The starting bytes hold a normal frame, an empty one, a debugger frame and one that announces
  // 40 bytes but carries 9, so mutations begin close to the paths that have to check lengths.
  const std::string frames =
      sockettest::FrameBytes("abc") + sockettest::FrameBytes("") +
      sockettest::FrameBytes(std::string(36, 'd'), kDebuggerPacketMagic, kDebuggerPacketHeaderSize, 48) +
      sockettest::FrameBytes("cut short", kPacketMagic, kPacketHeaderSize, 40);
  for (uint8_t config : {uint8_t(0x00), uint8_t(0x01), uint8_t(0x08), uint8_t(0x20), uint8_t(0x80), uint8_t(0x05)}) {
    // The first byte may be zero, so it is added through the count constructor; as a C string it
    // would end at once and vanish. The size is passed along with the data for the same reason.
    const std::string seed = std::string(1, char(config)) + "\x04" + frames;
    RunMutatedSeeds(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(), 11 + config, 600, &UnpackQvsFuzzEntry);
  }
}

}  // namespace socket_test
