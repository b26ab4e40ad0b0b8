// Reliable datagrams between loopback sockets, on a virtual clock with a
// hook that loses chosen sends: duplicates reach scripts once, corrupt and
// unknown datagrams never, acknowledgements cancel resends, resends keep
// their pace, and the peer list stays bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/Rely.h"
#include "engine/value/Hash.h"
#include "tests/net/socket_fixture.h"
#include "tests/support/mutated_seeds.h"

namespace rely_test {

// C linkage gives the entry one symbol whatever namespace declares it, so this declaration links
// to a definition outside rely_test.
extern "C" int ReliableFuzzEntry(const uint8_t* data, size_t size);

using dstest::Call;
using dstest::V;
using sockettest::Events;
using sockettest::Readable;

// Microseconds: adding 3000000 moves the layer's time on by 3 s. It changes only where SetUp or a
// test assigns it, so real time spent waiting never makes a resend or an acknowledgement due.
int64_t g_clock = 0;
int64_t VirtualNow() { return g_clock; }
int32_t g_loseFrom = -1;  // socket whose sends are lost, -1 none
bool LoseChosen(int32_t socketId, const uint8_t*, int32_t) { return socketId == g_loseFrom; }

// A reliable datagram built independently of the engine's writer.
std::string RelyBytes(uint8_t type, uint32_t sequence, const std::string& payload) {
  // Bytes 0-3 hold the checksum, byte 4 the type, bytes 5-7 zero, bytes 8-11 the sequence, and the
  // payload starts at byte 12. Both numbers are little-endian: sequence 7 is stored as 07 00 00
  // 00.
  std::string out(12, '\0');
  out[4] = char(type);
  for (int i = 0; i < 4; ++i) out[size_t(8 + i)] = char(sequence >> (8 * i));
  out += payload;
  // The checksum covers what follows its own four bytes, so type, sequence and payload must be in
  // place first. For "payload" the datagram has 19 bytes, of which 15 are summed.
  const uint32_t crc = CRC32_Bytes(out.data() + 4, int64_t(out.size()) - 4);
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char(crc >> (8 * i));
  return out;
}

// An acknowledgement's payload is a run of these little-endian words, one for each sequence number
// it names.
std::string Word(uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char(v >> (8 * i));
  return out;
}

class RelyTest : public sockettest::SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    g_clock = 1000000;
    g_loseFrom = -1;
    Rely_TestHooks.now = &VirtualNow;
    Rely_TestHooks.loseSend = &LoseChosen;
  }
  void TearDown() override {
    // The hooks stay installed through the base teardown and the reset, so both still run on the
    // test's clock. Clearing them last keeps this file's functions out of later tests.
    SocketTest::TearDown();
    Rely_Reset();
    Rely_TestHooks = RelyTestHooks{};
  }
  // A bound datagram socket in a slot, reliable or not; its port.
  static zqrSocket* BoundSocket(bool reliable, int* port) {
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    const int32_t id = int32_t(Call("network_create_socket_ext", {1, 0}).Real());
    zqrSocket* socket = Network_Slot(id)->socket;
    socket->reliable = reliable;
    // sin6_port lies at the same offset as sin_port in sockaddr_in, so the port reads correctly
    // for an IPv4 handle too.
    sockaddr_in6 bound{};
    socklen_t length = sizeof bound;
    ::getsockname(socket->handle, reinterpret_cast<sockaddr*>(&bound), &length);
    *port = ntohs(bound.sin6_port);
    return socket;
  }
  // A failed ASSERT_EQ returns from this function only: the failure is recorded, but the calling
  // test runs on.
  static void SendFrom(int fd, int port, const std::string& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(uint16_t(port));
    ASSERT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              ssize_t(bytes.size()));
  }
  static double SendUdp(zqrSocket* from, int port, const std::string& payload, bool raw = false) {
    const int32_t buffer = BufferOf(payload);
    const double rc = Call(raw ? "network_send_udp_raw" : "network_send_udp",
                           {from->id, "127.0.0.1", port, V::Ref(BUFFER_REF_TYPE, buffer), int(payload.size())})
                          .Real();
    // The buffer is gone once the send returns, so a later resend has to come from bytes the layer
    // kept itself.
    Buffer_Destroy(buffer);
    return rc;
  }
  // Network and asynchronous passes until done() holds; at most 20 s of real time.
  template <class Done>
  static bool WaitFor(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      // Reception comes first, because received datagrams reach Events() only through
      // Async_ProcessRequests; in this order done() can see them in the same pass.
      Network_Update();
      Async_ProcessRequests();
      if (done()) return true;
      // poll ignores a negative descriptor, so this is simply a 1 ms sleep.
      pollfd none{-1, 0, 0};
      ::poll(&none, 1, 1);
    }
    return done();
  }
  // Every datagram that reaches a plain descriptor: the first within
  // firstMs, each later one within a short wait.
  static std::vector<std::string> Drain(int fd, int firstMs = 1000) {
    std::vector<std::string> out;
    // The long wait applies while nothing has arrived; after that, 20 ms of silence ends the list.
    // An empty result therefore costs the whole of firstMs.
    while (Readable(fd, out.empty() ? firstMs : 20)) {
      char chunk[2048];
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got < 0) break;
      out.emplace_back(chunk, size_t(got));
    }
    return out;
  }
};

TEST_F(RelyTest, APacketWhoseAcknowledgementIsLostIsDeliveredOnce) {
  int portA = 0, portB = 0;
  zqrSocket* a = BoundSocket(true, &portA);
  zqrSocket* b = BoundSocket(true, &portB);
  // Read before the send, since this is the number the next reliable packet is expected to carry.
  const uint32_t sequence = Rely_NextSequence();
  EXPECT_EQ(SendUdp(a, portB, "hello"), 5);
  ASSERT_TRUE(WaitFor([] { return Events().size() == 1; }));
  EXPECT_EQ(Events()[0].bytes, "hello");
  EXPECT_EQ(Rely_QueuedCount(kRelyTypeData), 1);

  g_loseFrom = b->id;  // B's acknowledgement never arrives
  // The clock goes from 1.0 s to 2.5 s: late enough for B's pending acknowledgement, too early for
  // A's resend, which needs more than 3 s.
  g_clock += 1500000;
  Network_Update();
  EXPECT_EQ(Rely_PeerWaiting(b->id, "127.0.0.1", portA), 0) << "the acknowledgement went out";
  g_clock += 2000000;  // the data packet is 3.5 s old: resent
  log.Clear();
  // The log line is the visible sign that the resend reached B and was recognised, as a duplicate
  // raises no event.
  const std::string line =
      "Already received packet " + std::to_string(sequence) + " from 127.0.0.1:" + std::to_string(portA) + "\n";
  ASSERT_TRUE(WaitFor([&] { return log.Text().find(line) != std::string::npos; })) << log.Text();
  EXPECT_EQ(Events().size(), 1u);

  g_loseFrom = -1;  // the next acknowledgement gets through and cancels the resend
  // At 6.0 s the resend from 4.5 s is only 1.5 s old, so the queue can empty only through B's new
  // acknowledgement.
  g_clock += 1500000;
  ASSERT_TRUE(WaitFor([] { return Rely_QueuedCount(kRelyTypeData) == 0; }));
}

TEST_F(RelyTest, OnlySoundDatagramsReachScripts) {
  int port = 0;
  zqrSocket* b = BoundSocket(true, &port);
  int senderPort = 0;
  const int sender = Keep(sockettest::LoopbackSocket(SOCK_DGRAM, &senderPort));
  std::string changed = RelyBytes(kRelyTypeData, 7, "payload");
  // Byte 14 is the third payload byte: "payload" becomes "paYload" under the old checksum.
  changed[14] ^= 0x20;
  const std::string from = "127.0.0.1:" + std::to_string(senderPort);
  struct UnwrapCase {
    const char* what;
    std::string datagram;
    const char* delivered;  // null: nothing
    std::string logged;
  };
  // Order matters, as the cases share one socket and one sender. "duplicate" needs the 7 recorded
  // by "data", and "framed payload" arrives only if the unknown type before it left 8 unrecorded.
  // A plain datagram has no sequence field, so its bytes 8-11, here "AAAA", count as payload.
  const UnwrapCase cases[] = {
      {"data", RelyBytes(kRelyTypeData, 7, "payload"), "payload", ""},
      {"duplicate", RelyBytes(kRelyTypeData, 7, "payload"), nullptr, "Already received packet 7 from " + from + "\n"},
      {"changed byte", changed, nullptr,
       "RELY: crc on incoming packet from " + from + " does not match, discarding!\n"},
      {"plain", RelyBytes(kRelyTypePlain, 0x41414141, "rest"), "AAAArest", ""},
      {"unknown type", RelyBytes(9, 8, "x"), nullptr,
       "RELY: malformed packet from " + from + " (unknown type).  discarding!\n"},
      {"too short", std::string("\x01\x02\x03", 3), nullptr,
       "RELY: malformed packet from " + from + " (too short).  discarding!\n"},
      {"framed payload", RelyBytes(kRelyTypeData, 8, sockettest::FrameBytes("inner")), "inner", ""},
  };
  for (const UnwrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    Events().clear();
    log.Clear();
    SendFrom(sender, port, c.datagram);
    ASSERT_TRUE(Readable(b->handle));
    b->ReceiveDatagrams();
    Async_ProcessRequests();
    // The whole log is compared, so a delivered datagram must log nothing and a rejected one
    // exactly its own line.
    EXPECT_EQ(log.Text(), c.logged);
    if (c.delivered == nullptr) {
      EXPECT_TRUE(Events().empty());
    } else {
      ASSERT_EQ(Events().size(), 1u);
      EXPECT_EQ(Events()[0].bytes, c.delivered);
    }
  }
}

TEST_F(RelyTest, AReliablePacketToAPlainSocketArrivesWithItsHeader) {
  int portA = 0, portB = 0;
  zqrSocket* a = BoundSocket(true, &portA);
  BoundSocket(false, &portB);
  const uint32_t sequence = Rely_NextSequence();
  EXPECT_EQ(SendUdp(a, portB, "twelve more"), 11);
  ASSERT_TRUE(WaitFor([] { return Events().size() == 1; }));
  // The script sees 23 bytes: the 12-byte header and the 11 of the text, although the send
  // reported 11.
  EXPECT_EQ(Events()[0].bytes, RelyBytes(kRelyTypeData, sequence, "twelve more"));
}

TEST_F(RelyTest, RawSendsBypassTheLayer) {
  int portA = 0, port = 0;
  zqrSocket* a = BoundSocket(true, &portA);
  const int receiver = Keep(sockettest::LoopbackSocket(SOCK_DGRAM, &port));
  const std::string hundred(100, 'h');
  const uint32_t sequence = Rely_NextSequence();
  EXPECT_EQ(SendUdp(a, port, hundred), 100);
  EXPECT_EQ(Rely_QueuedCount(), 1);
  EXPECT_EQ(SendUdp(a, port, hundred, true), 100);
  EXPECT_EQ(Rely_QueuedCount(), 1) << "raw sends are not queued";
  EXPECT_EQ(Drain(receiver), (std::vector<std::string>{RelyBytes(kRelyTypeData, sequence, hundred), hundred}));
}

TEST_F(RelyTest, UnacknowledgedPacketsAreResentEveryThreeSecondsOnePerFrame) {
  int portA = 0, port = 0;
  zqrSocket* a = BoundSocket(true, &portA);
  const int receiver = Keep(sockettest::LoopbackSocket(SOCK_DGRAM, &port));
  for (const char* payload : {"one", "two", "three"}) EXPECT_EQ(SendUdp(a, port, payload), double(strlen(payload)));
  // Takes the three first transmissions off the socket, so that whatever arrives later is a
  // resend.
  ASSERT_EQ(Drain(receiver).size(), 3u);
  g_clock += 3000000;
  Network_Update();
  EXPECT_TRUE(Drain(receiver, 50).empty()) << "exactly 3 s is not yet due";
  g_clock += 1;
  std::vector<std::string> resent;
  for (int frame = 0; frame < 4; ++frame) {
    Network_Update();
    // The fourth frame should send nothing, so it gets a short wait instead of a full second.
    const std::vector<std::string> got = Drain(receiver, frame < 3 ? 1000 : 50);
    EXPECT_EQ(got.size(), frame < 3 ? 1u : 0u) << "frame " << frame;
    for (const std::string& g : got) resent.push_back(g.substr(12));
  }
  EXPECT_EQ(resent, (std::vector<std::string>{"one", "two", "three"}));
  // All three were resent at the same virtual time, so they fall due together again, and the
  // single frame below must pick the first.
  g_clock += 3000001;  // due again, still in their order
  Network_Update();
  const std::vector<std::string> again = Drain(receiver);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].substr(12), "one");
  // The plain receiver never acknowledges, and resending alone must not remove a packet from the
  // queue.
  EXPECT_EQ(Rely_QueuedCount(kRelyTypeData), 3);
}

TEST_F(RelyTest, ManyPacketsWithinASecondAreAllAcknowledged) {
  int portA = 0, portB = 0;
  zqrSocket* a = BoundSocket(true, &portA);
  zqrSocket* b = BoundSocket(true, &portB);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(SendUdp(a, portB, "p" + std::to_string(i)), double(std::to_string(i).size() + 1));
    // In small groups, so that no datagram waits long in the system's queue.
    if (i % 10 == 9 || i == 252 || i == 253) {
      const size_t want = size_t(i) + 1;
      ASSERT_TRUE(WaitFor([&] { return Events().size() == want; }));
    }
    if (i == 252) {
      EXPECT_EQ(Rely_PeerWaiting(b->id, "127.0.0.1", portA), 253);
    }
    if (i == 253) {
      EXPECT_EQ(Rely_PeerWaiting(b->id, "127.0.0.1", portA), 0) << "sent at 254 waiting";
    }
  }
  // One acknowledgement has cancelled 254 packets; the other 46 stay queued because the clock has
  // not moved.
  ASSERT_TRUE(WaitFor([] { return Rely_QueuedCount(kRelyTypeData) == 300 - 254; }));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Events()[size_t(i)].bytes, "p" + std::to_string(i));
  // 1.1 s releases the last acknowledgement but stays below the 3 s resend time, so no duplicates
  // are involved.
  g_clock += 1100000;  // within a second of virtual time nothing else was acknowledged
  ASSERT_TRUE(WaitFor([] { return Rely_QueuedCount(kRelyTypeData) == 0; }));
  EXPECT_EQ(Events().size(), 300u);
}

TEST_F(RelyTest, AcknowledgingAnUnknownNumberChangesNothing) {
  int portA = 0, port = 0;
  zqrSocket* a = BoundSocket(true, &portA);
  const int peer = Keep(sockettest::LoopbackSocket(SOCK_DGRAM, &port));
  const uint32_t sequence = Rely_NextSequence();
  EXPECT_EQ(SendUdp(a, port, "kept"), 4);
  // 90000 is the acknowledgement's own number; the number it acknowledges is in the payload and
  // was never sent.
  SendFrom(peer, portA, RelyBytes(kRelyTypeAck, 90000, Word(sequence + 1000)));
  ASSERT_TRUE(Readable(a->handle));
  a->ReceiveDatagrams();
  EXPECT_EQ(Rely_QueuedCount(kRelyTypeData), 1);
  SendFrom(peer, portA, RelyBytes(kRelyTypeAck, 90001, Word(sequence)));
  ASSERT_TRUE(Readable(a->handle));
  a->ReceiveDatagrams();
  EXPECT_EQ(Rely_QueuedCount(kRelyTypeData), 0);
  Async_ProcessRequests();
  EXPECT_TRUE(Events().empty()) << "acknowledgements never reach scripts";
}

TEST_F(RelyTest, PeersAreBoundedAndLeaveWithTheirSocket) {
  int port = 0;
  zqrSocket* a = BoundSocket(true, &port);
  for (int32_t i = 0; i < kRelyMaxPeers; ++i) {
    // Distinct times make one record clearly the oldest, that of port 1000. Sequence 5 is accepted
    // from every port because each address and port has its own record.
    g_clock += 10;
    ASSERT_TRUE(Rely_CheckAndRecord(a->id, "10.1.2.3", 1000 + i, 5));
  }
  EXPECT_EQ(Rely_PeerCount(), kRelyMaxPeers);
  g_clock += 10;
  // Port 5000 is a new peer only while kRelyMaxPeers is at most 4000, since the loop uses the
  // ports from 1000 up.
  EXPECT_TRUE(Rely_CheckAndRecord(a->id, "10.1.2.3", 5000, 5));
  EXPECT_EQ(Rely_PeerCount(), kRelyMaxPeers);
  // -1 means there is no record, unlike 0, which means a record with nothing left to acknowledge.
  EXPECT_EQ(Rely_PeerWaiting(a->id, "10.1.2.3", 1000), -1) << "the oldest record was reused";
  EXPECT_EQ(Rely_PeerWaiting(a->id, "10.1.2.3", 5000), 1);
  EXPECT_EQ(Rely_PeerWaiting(a->id, "10.1.2.3", 1001), 1);

  // The socket sends to its own port, which queues a packet without a second socket; destroying
  // the socket must then drop both its peers and its queue.
  EXPECT_EQ(SendUdp(a, port, "queued"), 6);
  Call("network_destroy", {a->id});
  EXPECT_EQ(Rely_PeerCount(), 0);
  EXPECT_EQ(Rely_QueuedCount(), 0);
}

TEST_F(RelyTest, MutatedDatagramsAndWallpaperStreamsStayInsideTheirBytes) {
  const std::string ack = RelyBytes(kRelyTypeAck, 6, Word(5) + Word(7));
  // Explicit lengths keep the embedded zero bytes, which would otherwise end the literals early.
  const std::string seeds[] = {
      std::string(1, '\0') + RelyBytes(kRelyTypeData, 5, "data"),
      std::string(1, '\0') + ack,
      std::string(1, '\0') + RelyBytes(kRelyTypePlain, 0, "plain"),
      std::string("\x01\x03", 2) + std::string("\x02\0\0\0{}\x04\0\0\0null", 14),
      std::string("\x01\x01", 2) + std::string("\xff\xff\xff\x7f", 4),
  };
  // Each seed gets its own fixed random start, 21 to 25, so a failing run can be repeated.
  uint32_t random = 21;
  for (const std::string& seed : seeds) {
    RunMutatedSeeds(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(), random++, 600, &ReliableFuzzEntry);
  }
  EXPECT_LE(Rely_PeerCount(), kRelyMaxPeers);
}

}  // namespace rely_test
