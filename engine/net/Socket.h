// The engine's socket: one system socket (or, for WebSocket clients, one
// WebSocket client) with its buffers, kind, flags and the 12-byte packet
// frame. Invariants: the handle is -1 or open and owned; the partial packet
// buffer holds at most one incomplete frame, never more than kNetMaxPacket
// of payload; the de-framer reads only inside the bytes it was given; every
// operation runs with SocketMutex held (SocketTable.h).
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/net/WebSocketFrame.h"

class IBuffer;
class WebSocketClient;
class zqrServer;

// Socket kinds.
enum SocketKind : int32_t {
  eSocketType_tcp = 0,
  eSocketType_udp = 1,
  eSocketType_bluetooth = 2,
  eSocketType_ws = 6,
  eSocketType_wss = 7,
};
bool Socket_IsStreamKind(int32_t kind);     // 0, 3, 6, 7
bool Socket_IsDatagramKind(int32_t kind);   // 1, 4, 5
bool Socket_IsWebSocketKind(int32_t kind);  // 6, 7

// Client states of a server's client.
enum SocketClientState : int32_t {
  SOCKET_CLIENT_NONE = 0,
  SOCKET_CLIENT_IDENTITY = 1,  // waiting for the identity block
  SOCKET_CLIENT_CONNECTED = 2,
  SOCKET_CLIENT_CLOSED = 3,
  SOCKET_CLIENT_UPGRADE = 4,  // waiting for the WebSocket upgrade request
};

constexpr uint32_t kPacketMagic = 0xDEADC0DE;
constexpr uint32_t kPacketHeaderSize = 12;
constexpr uint32_t kDebuggerPacketMagic = 0xBE11C0DE;
constexpr uint32_t kDebuggerPacketHeaderSize = 44;
constexpr int32_t kSocketDefaultTimeout = 120;  // milliseconds, read and write
constexpr int32_t kSocketReceiveBuffer = 65536;
constexpr int32_t kSocketClientReceiveBuffer = 4096;

// Message types handed with a packet: none, or the WebSocket message's kind.
constexpr int32_t kMessageTypeNone = -1;
constexpr int32_t kMessageTypeBinary = 1;
constexpr int32_t kMessageTypeText = 2;

// A growable byte block whose new bytes are left uninitialised (taken from
// malloc, which the engine's clearing operator new would not do): a socket's
// receive buffer is written by the system before anything reads it, and
// clearing 64 KiB for each of a thousand sockets costs more than the sockets.
class NetBytes {
 public:
  uint8_t* data() { return m_data.get(); }
  const uint8_t* data() const { return m_data.get(); }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  // Keeps the first min(old, n) bytes.
  void resize(size_t n);

 private:
  struct Free {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, Free> m_data;
  size_t m_size = 0;
};

class zqrSocket {
 public:
  explicit zqrSocket(int32_t kind);
  // An accepted client: its handle, the server's kind, a 4,096-byte receive buffer.
  zqrSocket(int handle, int32_t kind);
  ~zqrSocket();
  zqrSocket(const zqrSocket&) = delete;
  zqrSocket& operator=(const zqrSocket&) = delete;

  void AllocReceiveBuffer(int32_t size);
  // Creates and configures the system socket: 0, -1, or the failing option's result.
  int32_t CreateHandle();
  void Close();
  // Sends every byte, waiting up to the send time-out whenever the system
  // cannot take more; the bytes sent, or -1 when nothing went out.
  int64_t SendBytes(const void* data, int64_t length);
  int64_t ReadBytes(void* buffer, int64_t size, int flags);
  int32_t BytesAvailable();
  // One datagram; the sender's address text and port on success.
  int64_t ReceiveFrom(void* buffer, int64_t size, int flags, std::string* senderText, int32_t* senderPort);
  // 2 exactly n bytes read, 1 not enough waiting yet, 0 a read of another size.
  int32_t ReadExact(void* buffer, int32_t n);
  int32_t SetTimeouts(int32_t readMs, int32_t writeMs);
  int32_t SetLingerZero();
  int Accept();
  int32_t Bind(const sockaddr_in6& address);
  int32_t Listen(int32_t backlog);
  void ReadPeerAddress();

  // Sends.
  int64_t SendPacket(const void* data, int32_t n);
  int64_t SendTo(const char* host, int32_t port, const void* data, int32_t n, bool framed);
  int32_t SendToHost(const char* host, int32_t port, const void* data, int32_t n);
  int64_t SendWebSocket(const void* data, int32_t n, bool framed, bool text);

  // The de-framer: takes at most one packet from [*position, *end) and moves
  // the position past it. When bytes of an earlier read are pending, the
  // work area becomes the partial packet buffer (position and end follow it).
  bool UnpackQVS(const uint8_t** position, const uint8_t** end, const uint8_t** packet, int32_t* length);

  // Per-frame reads of a socket without an owner; true when anything was read.
  bool ReadStream(zqrServer* server);
  void ReceiveDatagrams();
  // One packet as a fixed buffer and a data event.
  void DeliverData(int32_t length, const uint8_t* data, int32_t messageType);

  // Broadcast and link-local multicast (NetMulticast.h): the flag set, and on
  // a datagram socket the memberships brought in line with it.
  void SetMulticast(bool on);
  void UpdateMulticastGroups(const std::set<uint32_t>& target);
  // 0, or -1 (the broadcast option failed), -2 (a send failed), -3 (short send).
  int32_t SendBroadcast(int32_t toPort, const void* data, int32_t n);

  // Connecting.
  int32_t Connect(const char* host, int32_t port);
  int32_t PollConnect();
  // The per-frame progress of a connect that did not wait, a WebSocket open
  // or a handshake; raises the connect-result event when one ends.
  void UpdateConnection();

  // A kind-6 server's client: takes at most one whole message from the
  // frames in [*position, *end), unmasking in place; incomplete frames are
  // kept for the next read. In state 4 the whole data is one message.
  bool ReadWebSocketFrames(uint8_t** position, uint8_t** end, const uint8_t** message, int32_t* length, bool* text);

  // Stores [from, end) as the pending bytes of an incomplete packet.
  void KeepPartialPacket(const uint8_t* from, const uint8_t* end);

  int handle = -1;
  int32_t kind;
  int32_t flags = 0;
  int32_t clientState = SOCKET_CLIENT_NONE;
  bool debuggerSocket = false;
  bool connecting = false;
  bool webSocketOpening = false;
  bool handshakeRequested = false;
  bool handshaking = false;
  bool reliable = false;
  bool raw = false;
  bool multicast = false;
  bool broadcastEnabled = false;
  bool overLimit = false;      // the peer passed a limit: the connection is closed after the read
  bool dropRequested = false;  // a server's client to release once its read ends
  int32_t handshakeStep = 0;
  int64_t handshakeStepStart = 0;
  int64_t connectStart = 0;
  NetBytes receiveBuffer;
  std::vector<uint8_t> sendBuffer;
  std::vector<uint8_t> deliveryBuffer;
  std::vector<uint8_t> partialBuffer;
  int32_t partialPending = 0;
  std::vector<uint8_t> partialFrameBuffer;
  int32_t partialFramePending = 0;
  int32_t id = -1;
  char addressText[64] = {};
  int32_t port = 0;
  int32_t otherPort = 0;
  int32_t receiveTimeout = kSocketDefaultTimeout;
  int32_t sendTimeout = kSocketDefaultTimeout;
  std::string webSocketProtocol;
  std::unique_ptr<WebSocketUrl> webSocketAddress;
  std::unique_ptr<WebSocketClient> webSocketClient;
  zqrServer* owner = nullptr;
  std::vector<uint8_t> messageAssembly;
  std::vector<uint8_t> assembledMessage;  // the last whole assembled message handed out
  bool messageText = false;
  std::set<uint32_t> multicastInterfaces;
  // A debugger client's reply buffer (a grow buffer of alignment 1, owned).
  IBuffer* debuggerBuffer = nullptr;

 private:
  void KeepPartialFrame(const uint8_t* from, const uint8_t* end);
  void RefuseOverLimit(uint64_t announced);
};

// "%08x :: " rows of 16 bytes: hex, a tab, then letters and digits as
// themselves and everything else as ".".
void Network_HexDump(const void* data, int32_t length);

// "-networkdebug" is on.
bool Network_DebugOn();
