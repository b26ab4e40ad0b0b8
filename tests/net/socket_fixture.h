// The socket tests' world: the asynchronous pass with its logged fake
// dispatch, every networking event's packet bytes captured as the event
// runs, sockets placed in table slots, and loopback peers made with plain
// system calls. Invariant: a test leaves every slot free, the connect
// settings and the network debug flag as it found them.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferBuiltins.h"
#include "engine/data/BufferTable.h"
#include "engine/net/NetBuiltins.h"
#include "engine/net/Socket.h"
#include "engine/net/SocketServer.h"
#include "engine/net/SocketTable.h"
#include "engine/platform/Console.h"
#include "engine/run/CommandLine.h"
#include "engine/script/BuiltinTable.h"
#include "tests/data/async_fixture.h"
#include "tests/data/ds_fixture.h"

namespace sockettest {

using asynctest::Fired;
using asynctest::TheLog;

// A networking event as the scripts saw it: its map and its packet's bytes.
struct NetEvent {
  std::map<std::string, std::string> map;
  std::string bytes;  // the "buffer" entry's used bytes; empty without one
  int32_t buffer = -1;
};

inline std::vector<NetEvent>& Events() {
  static std::vector<NetEvent> events;
  return events;
}

inline void CaptureNetworkingEvent() {
  NetEvent e;
  const int32_t map = asynctest::AsyncLoad();
  e.map = asynctest::MapContent(map);
  CDS_Dictionary* dict = DsMap_Get(map);
  for (DsMapNode* n = dict != nullptr ? dict->First() : nullptr; n != nullptr; n = dict->Next(n)) {
    const char* key = RValue_StringText(&n->entry.key);
    if (key == nullptr || std::strcmp(key, "buffer") != 0) continue;
    e.buffer = RValue_RefIndex(&n->entry.value);
    IBuffer* b = Buffer_Get(e.buffer);
    if (b != nullptr) e.bytes.assign(reinterpret_cast<const char*>(b->data), size_t(b->usedSize));
  }
  Events().push_back(e);
}

// Little-endian frame bytes: {magic, header, length} and the payload.
inline std::string FrameBytes(const std::string& payload, uint32_t magic = kPacketMagic,
                              uint32_t header = kPacketHeaderSize, int64_t length = -1) {
  const uint32_t n = length < 0 ? uint32_t(payload.size()) : uint32_t(length);
  std::string out(12, '\0');
  for (int i = 0; i < 4; ++i) {
    out[size_t(i)] = char(magic >> (8 * i));
    out[size_t(4 + i)] = char(header >> (8 * i));
    out[size_t(8 + i)] = char(n >> (8 * i));
  }
  return out + payload;
}

// A plain listening or datagram socket on 127.0.0.1 with an ephemeral port.
inline int LoopbackSocket(int type, int* port) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (type == SOCK_STREAM) ::listen(fd, 8);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

// A port on which nothing listens.
inline int ClosedPort() {
  int port = 0;
  ::close(LoopbackSocket(SOCK_STREAM, &port));
  return port;
}

// Waits (at most ms) until the descriptor has something to read.
inline bool Readable(int fd, int ms = 1000) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

class SocketTest : public asynctest::AsyncTest {
 protected:
  void ProvideBuiltins() override {
    if (BuiltinFunction_IndexOf("network_create_socket") < 0) Network_InitFunctions();
  }
  void SetUp() override {
    AsyncTest::SetUp();
    Events().clear();
    TheLog().scripts[ASYNC_EVENT_NETWORKING] = &CaptureNetworkingEvent;
    ASSERT_EQ(Network_SlotsInUse(), 0);
  }
  void TearDown() override {
    Network_ClearSlots();
    for (int fd : fds_) ::close(fd);
    CommandLine_Options.networkDebug = false;
    g_network_async_connect = false;
    Network_SetConnectTimeout(kDefaultConnectTimeout);
    Events().clear();
    AsyncTest::TearDown();
  }

  // A new socket of a kind in the lowest free slot, as network_create_socket makes it.
  static zqrSocket* NewSlotSocket(int32_t kind) {
    const int32_t id = Network_AllocSocketSlot();
    auto* socket = new zqrSocket(kind);
    socket->id = id;
    socket->AllocReceiveBuffer(kSocketReceiveBuffer);
    Network_Slot(id)->socket = socket;
    return socket;
  }
  int Keep(int fd) {
    fds_.push_back(fd);
    return fd;
  }
  // A TCP socket in a slot connected to a loopback peer; the peer's descriptor.
  int ConnectedPair(zqrSocket** out, bool raw = false) {
    int port = 0;
    const int listener = Keep(LoopbackSocket(SOCK_STREAM, &port));
    zqrSocket* socket = NewSlotSocket(eSocketType_tcp);
    socket->raw = raw;
    EXPECT_EQ(socket->Connect("localhost", port), 0);
    *out = socket;
    return Keep(::accept(listener, nullptr, nullptr));
  }
  static void Send(int fd, const std::string& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  // Reads what arrived on the socket and runs the asynchronous pass.
  static void ReadAndDispatch(zqrSocket* socket) {
    if (Socket_IsDatagramKind(socket->kind)) {
      if (Readable(socket->handle)) socket->ReceiveDatagrams();
    } else if (socket->handle < 0 || Readable(socket->handle)) {
      socket->ReadStream(nullptr);
    }
    Async_ProcessRequests();
  }
  // Network passes and asynchronous passes until done() holds (at most two
  // seconds of real time).
  template <class Done>
  static bool PumpUntil(Done done) {
    for (int i = 0; i < 2000; ++i) {
      Network_Update();
      Async_ProcessRequests();
      if (done()) return true;
      pollfd none{-1, 0, 0};
      ::poll(&none, 1, 1);
    }
    return done();
  }
  // A few passes, for checking that nothing comes.
  static void PumpFor(int passes) {
    for (int i = 0; i < passes; ++i) {
      Network_Update();
      Async_ProcessRequests();
      pollfd none{-1, 0, 0};
      ::poll(&none, 1, 1);
    }
  }
  // Events of a networking type ("1" connected ... "4" connect result).
  static std::vector<NetEvent> OfType(const char* type) {
    std::vector<NetEvent> out;
    for (const NetEvent& e : Events()) {
      auto it = e.map.find("type");
      if (it != e.map.end() && it->second == type) out.push_back(e);
    }
    return out;
  }
  // A new buffer holding the bytes; its reference for built-in calls.
  static int32_t BufferOf(const std::string& bytes) {
    const int32_t index = Buffer_Create(int32_t(bytes.size()), BUFFER_FIXED, 1);
    IBuffer* b = Buffer_Get(index);
    std::memcpy(b->data, bytes.data(), bytes.size());
    b->usedSize = int32_t(bytes.size());
    return index;
  }
  // The port a server slot listens on.
  static int ServerPort(int32_t slot) { return Network_Slot(slot)->server->listeningSocket->port; }
  // A plain client connected to 127.0.0.1:port.
  int PlainClient(int port) {
    const int fd = Keep(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  }
  // Reads exactly n bytes (at most a second of waiting); fewer at the end.
  static std::string ReadN(int fd, size_t n) {
    std::string out;
    while (out.size() < n && Readable(fd)) {
      char chunk[4096];
      const ssize_t got = ::recv(fd, chunk, std::min(sizeof chunk, n - out.size()), 0);
      if (got <= 0) break;
      out.append(chunk, size_t(got));
    }
    return out;
  }
  static std::vector<std::string> Payloads() {
    std::vector<std::string> out;
    for (const NetEvent& e : Events()) out.push_back(e.bytes);
    return out;
  }

  CConsoleCapture log{PlatformConsole::Output};
  std::vector<int> fds_;
};

}  // namespace sockettest
