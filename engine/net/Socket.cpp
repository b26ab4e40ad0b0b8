// zqrSocket: the system socket, the packet frame and its de-framer, reads
// and sends. Sends write every byte or stop at the send time-out (a framed
// stream must never carry half a packet followed by the next one); reads
// take what the system reports waiting and nothing more.
#include "engine/net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/net/NetAddress.h"
#include "engine/net/NetLimits.h"
#include "engine/net/Rely.h"
#include "engine/net/SocketServer.h"
#include "engine/net/SocketTable.h"
#include "engine/net/WebSocketClient.h"
#include "engine/platform/Console.h"
#include "engine/run/CommandLine.h"

// Wraps one system socket and converts between its bytes and packets. ReadStream and
// ReceiveDatagrams collect bytes, and UnpackQVS cuts packets out of them, keeping a stream's
// incomplete tail for the next read. Packets then go to the owning server, or through DeliverData
// into a script buffer and an event. WebSocket clients of a server pass through
// ReadWebSocketFrames before that. The send methods build header and payload in a buffer first, so
// they leave together. The kind number selects the path throughout.
bool Socket_IsStreamKind(int32_t kind) { return kind == 0 || kind == 3 || kind == 6 || kind == 7; }
bool Socket_IsDatagramKind(int32_t kind) { return kind == 1 || kind == 4 || kind == 5; }
bool Socket_IsWebSocketKind(int32_t kind) { return kind == 6 || kind == 7; }

bool Network_DebugOn() { return CommandLine_Options.networkDebug; }

namespace {

// Little-endian by shifts, so the bytes on the wire do not depend on the machine's byte order.
void PutWord(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
  at[2] = uint8_t(value >> 16);
  at[3] = uint8_t(value >> 24);
}

uint32_t GetWord(const uint8_t* at) {
  return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

// The last word counts the payload alone, without this header.
void WriteFrameHeader(uint8_t* at, uint32_t length) {
  PutWord(at, kPacketMagic);
  PutWord(at + 4, kPacketHeaderSize);
  PutWord(at + 8, length);
}

// Never shrinks, so a buffer may be longer than what it holds; the length in use has to be carried
// separately.
void GrowTo(std::vector<uint8_t>* buffer, size_t size) {
  if (buffer->size() < size) buffer->resize(size);
}

int SetIntOption(int fd, int level, int name, int value) { return setsockopt(fd, level, name, &value, sizeof value); }

// Zero or less leaves the time value at zero, which the system takes as no time-out. 1500 becomes
// 1 second and 500,000 microseconds.
int SetTimeoutOption(int fd, int name, int32_t milliseconds) {
  timeval t{};
  if (milliseconds > 0) {
    t.tv_sec = milliseconds / 1000;
    t.tv_usec = (milliseconds % 1000) * 1000;
  }
  return setsockopt(fd, SOL_SOCKET, name, &t, sizeof t);
}

}  // namespace

// Allocates no receive buffer, and Network_Update does not read the socket while that is empty.
zqrSocket::zqrSocket(int32_t socketKind) : kind(socketKind) {}

// Takes over the handle: the destructor closes it.
zqrSocket::zqrSocket(int socketHandle, int32_t socketKind) : handle(socketHandle), kind(socketKind) {
  AllocReceiveBuffer(kSocketClientReceiveBuffer);
}

zqrSocket::~zqrSocket() {
  webSocketClient.reset();
  delete debuggerBuffer;
  Close();
}

void NetBytes::Free::operator()(uint8_t* p) const { std::free(p); }

// Moves to a new block whenever the size changes, so pointers into the old one become invalid.
// Bytes past the old size are not initialised. When memory runs out it throws before the old block
// is replaced, so the contents survive.
void NetBytes::resize(size_t n) {
  if (n == m_size) return;
  std::unique_ptr<uint8_t, Free> grown(n > 0 ? static_cast<uint8_t*>(std::malloc(n)) : nullptr);
  if (n > 0 && grown == nullptr) throw std::bad_alloc();
  if (m_size > 0 && n > 0) std::memcpy(grown.get(), m_data.get(), std::min(n, m_size));
  m_data = std::move(grown);
  m_size = n;
}

void zqrSocket::AllocReceiveBuffer(int32_t size) { receiveBuffer.resize(size_t(std::max(size, 0))); }

int32_t zqrSocket::CreateHandle() {
  // Calling it again is harmless: an open handle is kept and reported as success.
  if (handle >= 0) return 0;
  int type;
  if (kind == 0 || kind == 6 || kind == 7) {
    type = SOCK_STREAM;
  } else if (kind == 1) {
    type = SOCK_DGRAM;
  } else {
    // Kinds other than 0, 1, 6 and 7 cannot open a handle of their own.
    return -1;
  }
  handle = ::socket(AF_INET6, type | SOCK_CLOEXEC, 0);
  if (handle < 0) {
    handle = -1;
    Platform_ConsoleWrite(PlatformConsole::Output, "Error: Can't create socket\n");
    return -1;
  }
  if (kind != 1) {
    // Sends small packets at once instead of letting the system hold them back to join them with
    // later ones.
    int rc = SetIntOption(handle, IPPROTO_TCP, TCP_NODELAY, 1);
    if (rc != 0) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Error (0x%8x): Could not set socket option\n",
                             Network_LastSocketError());
      return rc;
    }
    linger l{};
    // On with a time of zero, closing a debugger socket resets the connection and drops unsent
    // data. Other sockets close normally.
    l.l_onoff = debuggerSocket ? 1 : 0;
    l.l_linger = 0;
    rc = setsockopt(handle, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    if (rc != 0) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Error (0x%08x): Could not set socket option\n",
                             Network_LastSocketError());
      return rc;
    }
  }
  // Lets the one IPv6 socket also reach IPv4 peers, through mapped addresses. It has to be set
  // before the socket is bound.
  int rc = SetIntOption(handle, IPPROTO_IPV6, IPV6_V6ONLY, 0);
  if (rc != 0) {
    Platform_ConsoleWrite(PlatformConsole::Output, "Error attempting to set IPV6_V6ONLY\n");
    return rc;
  }
  const int fileFlags = fcntl(handle, F_GETFL, 0);
  if (fileFlags < 0 || fcntl(handle, F_SETFL, fileFlags | O_NONBLOCK) != 0) {
    Platform_ConsoleWrite(PlatformConsole::Output, "Error: Can't put socket into ASYNC mode\n");
  }
  // These limits affect blocking calls. On the non-blocking socket made here, SendBytes applies
  // the send time-out itself through poll.
  rc = SetTimeoutOption(handle, SO_RCVTIMEO, receiveTimeout);
  if (rc != 0) return rc;
  return SetTimeoutOption(handle, SO_SNDTIMEO, sendTimeout);
}

void zqrSocket::Close() {
  if (handle >= 0) ::close(handle);
  // Minus one marks the socket as closed, so a second Close, such as the destructor's, cannot
  // close a descriptor number the system has since reused.
  handle = -1;
}

// Returns the bytes that went out, which may be fewer than asked after a stall or error, or -1
// when none did. A length of 0 therefore also gives -1.
int64_t zqrSocket::SendBytes(const void* data, int64_t length) {
  if (handle < 0) return -1;
  const auto* p = static_cast<const uint8_t*>(data);
  int64_t done = 0;
  while (done < length) {
    const ssize_t n = ::send(handle, p + done, size_t(length - done), flags | MSG_NOSIGNAL);
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Each stall waits at most the send time-out (real time) for room.
      pollfd writable{handle, POLLOUT, 0};
      // At least 1 ms, because poll takes a negative time as waiting forever. The limit starts
      // afresh at each stall, so a slow but moving send can take longer in total.
      if (::poll(&writable, 1, std::max(sendTimeout, 1)) > 0) continue;
    }
    break;
  }
  return done > 0 ? done : -1;
}

int64_t zqrSocket::ReadBytes(void* buffer, int64_t size, int readFlags) {
  if (handle < 0) return -1;
  return ::recv(handle, buffer, size_t(size), readFlags | flags);
}

// For a stream this is what has arrived so far; for a datagram socket on Linux it is the size of
// the next datagram.
int32_t zqrSocket::BytesAvailable() {
  if (handle < 0) return 0;
  int count = 0;
  if (::ioctl(handle, FIONREAD, &count) != 0) return -1;
  return count;
}

// The sender's text and port are written when a datagram was received and left untouched on
// failure.
int64_t zqrSocket::ReceiveFrom(void* buffer, int64_t size, int readFlags, std::string* senderText,
                               int32_t* senderPort) {
  if (handle < 0) return -1;
  sockaddr_storage from{};
  socklen_t fromLength = sizeof from;
  const ssize_t n =
      ::recvfrom(handle, buffer, size_t(size), readFlags | flags, reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n >= 0) {
    char text[256];
    Network_AddressToText(reinterpret_cast<const sockaddr*>(&from), text, sizeof text);
    if (senderText != nullptr) *senderText = text;
    if (senderPort != nullptr) *senderPort = Network_AddressPort(reinterpret_cast<const sockaddr*>(&from));
  }
  return n;
}

// Gives 2 when exactly n bytes were read, 1 when they are not there yet and 0 on failure. On a
// WebSocket one message must have exactly that size; one of another size is used up and gives 0.
int32_t zqrSocket::ReadExact(void* buffer, int32_t n) {
  if (Socket_IsWebSocketKind(kind) && webSocketClient != nullptr) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool text = false;
    if (!webSocketClient->Receive(&data, &size, &text)) return 1;
    if (size != size_t(n)) return 0;
    std::memcpy(buffer, data, size);
    return 2;
  }
  // Nothing is taken until all n bytes are waiting, so the caller can simply ask again without
  // keeping a partial read.
  if (BytesAvailable() < n) return 1;
  return ReadBytes(buffer, n, 0) == n ? 2 : 0;
}

int32_t zqrSocket::SetTimeouts(int32_t readMs, int32_t writeMs) {
  // Stored before the handle is tested, so values set on a socket without one are applied later by
  // CreateHandle, although this call returns -1.
  receiveTimeout = readMs;
  sendTimeout = writeMs;
  if (handle < 0) return -1;
  int rc = SetTimeoutOption(handle, SO_RCVTIMEO, readMs);
  if (rc != 0) return rc;
  return SetTimeoutOption(handle, SO_SNDTIMEO, writeMs);
}

// From now on closing resets the connection and discards unsent data.
int32_t zqrSocket::SetLingerZero() {
  if (handle < 0) return -1;
  linger l{};
  l.l_onoff = 1;
  l.l_linger = 0;
  const int rc = setsockopt(handle, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  if (rc != 0) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Error (0x%08x): Could not set socket option\n",
                           Network_LastSocketError());
  }
  return rc;
}

// The caller owns the returned descriptor. The peer's address is not kept; ReadPeerAddress asks
// the system for it later. On Linux the descriptor does not inherit non-blocking mode from the
// listener.
int zqrSocket::Accept() {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int fd = ::accept4(handle, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
  if (fd < 0) Network_LogSocketError();
  return fd;
}

int32_t zqrSocket::Bind(const sockaddr_in6& address) {
  int rc = ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (rc == 0) return 0;
  Platform_ConsolePrintf(PlatformConsole::Output, "Error (0x%8x): Can't bind port\n", Network_LastSocketError());
  Platform_ConsoleWrite(PlatformConsole::Output, "Setting SO_REUSEADDR and retrying...");
  // Set for the second attempt alone, so a port that is free is bound without it. The option lets
  // a port be taken while old connections on it are still timing out.
  SetIntOption(handle, SOL_SOCKET, SO_REUSEADDR, 1);
  rc = ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (rc != 0) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Error (0x%8x): Can't bind port even with SO_REUSEADDR\n",
                           Network_LastSocketError());
  }
  return rc;
}

int32_t zqrSocket::Listen(int32_t backlog) {
  const int rc = ::listen(handle, backlog);
  if (rc != 0) Platform_ConsoleWrite(PlatformConsole::Output, "Error: Can't listen to socket\n");
  return rc;
}

void zqrSocket::ReadPeerAddress() {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (handle < 0 || ::getpeername(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
  Network_AddressToText(reinterpret_cast<const sockaddr*>(&address), addressText, sizeof addressText);
  otherPort = Network_AddressPort(reinterpret_cast<const sockaddr*>(&address));
}

// ---- sends -------------------------------------------------------------------------

int64_t zqrSocket::SendPacket(const void* data, int32_t n) {
  if (n < 0) n = 0;
  if (Network_DebugOn()) {
    Platform_ConsoleWrite(PlatformConsole::Output, "WRI : ");
    Network_HexDump(data, n);
  }
  // Header and payload share one buffer, so a stalled send stops at a known byte count. The result
  // includes the header.
  GrowTo(&sendBuffer, size_t(n) + kPacketHeaderSize);
  WriteFrameHeader(sendBuffer.data(), uint32_t(n));
  if (n > 0) std::memcpy(sendBuffer.data() + kPacketHeaderSize, data, size_t(n));
  return SendBytes(sendBuffer.data(), int64_t(n) + kPacketHeaderSize);
}

int64_t zqrSocket::SendTo(const char* host, int32_t toPort, const void* data, int32_t n, bool framed) {
  if (n < 0) n = 0;
  const int32_t length = framed ? n + int32_t(kPacketHeaderSize) : n;
  GrowTo(&sendBuffer, size_t(length));
  uint8_t* at = sendBuffer.data();
  if (framed) {
    WriteFrameHeader(at, uint32_t(n));
    at += kPacketHeaderSize;
  }
  if (n > 0) std::memcpy(at, data, size_t(n));
  const int32_t rc = SendToHost(host, toPort, sendBuffer.data(), length);
  // SendToHost reports success as 0, which is turned into the byte count here, header included
  // when framed.
  return rc < 0 ? rc : length;
}

int32_t zqrSocket::SendToHost(const char* host, int32_t toPort, const void* data, int32_t n) {
  sockaddr_in6 address;
  // Minus 1 is a host that did not resolve, -2 a refused send and -3 a datagram sent short.
  if (!Network_ResolveAddress(host, &address)) return -1;
  address.sin6_port = htons(uint16_t(toPort));
  const ssize_t sent = ::sendto(handle, data, size_t(n), flags | MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (sent < 0) {
    Network_LogSocketError();
    return -2;
  }
  return sent < n ? -3 : 0;
}

int64_t zqrSocket::SendWebSocket(const void* data, int32_t n, bool framed, bool text) {
  if (n < 0) n = 0;
  if (owner == nullptr && webSocketClient == nullptr) return -1;
  std::vector<uint8_t> framedBytes;
  const void* message = data;
  int32_t length = n;
  // The packet header belongs inside the WebSocket message, so header and payload are joined
  // first; two sends would make two messages.
  if (framed) {
    framedBytes.resize(size_t(n) + kPacketHeaderSize);
    WriteFrameHeader(framedBytes.data(), uint32_t(n));
    if (n > 0) std::memcpy(framedBytes.data() + kPacketHeaderSize, data, size_t(n));
    message = framedBytes.data();
    length = n + int32_t(kPacketHeaderSize);
  }
  bool ok;
  // A socket with an owner writes its frames onto the handle itself; otherwise the WebSocket
  // client does the sending.
  if (owner != nullptr) {
    int32_t size = int32_t(sendBuffer.size());
    // When the buffer is too small the encoder puts the needed size into size, and the second call
    // then has room.
    if (!WebSocket_EncodeFrame(sendBuffer.data(), &size, message, length, text)) {
      sendBuffer.resize(size_t(size));
      WebSocket_EncodeFrame(sendBuffer.data(), &size, message, length, text);
    }
    // A frame sent in part counts as failure. On success the caller gets n, the payload without
    // headers.
    ok = SendBytes(sendBuffer.data(), size) == size;
  } else {
    ok = webSocketClient->Send(message, size_t(length), text);
  }
  return ok ? n : -1;
}

// ---- the de-framer -------------------------------------------------------------------

void zqrSocket::KeepPartialPacket(const uint8_t* from, const uint8_t* end) {
  const size_t n = size_t(end - from);
  const uint8_t* base = partialBuffer.data();
  // The tail may already lie in partialBuffer, since UnpackQVS parses from there after joining.
  // Growing the buffer could then free the bytes being copied, so they are moved within it.
  if (n > 0 && from >= base && from < base + partialBuffer.size()) {
    std::memmove(partialBuffer.data(), from, n);  // already there: moved to the front
  } else {
    GrowTo(&partialBuffer, n);
    if (n > 0) std::memcpy(partialBuffer.data(), from, n);
  }
  partialPending = int32_t(n);
}

// Sets the flag that makes UnpackQVS refuse everything from now on. ReadStream closes a socket
// without an owner afterwards.
void zqrSocket::RefuseOverLimit(uint64_t announced) {
  Platform_ConsolePrintf(PlatformConsole::Output,
                         "Socket(%d): a packet of %llu bytes is over the limit, closing the connection\n", id,
                         static_cast<unsigned long long>(announced));
  overLimit = true;
  partialPending = 0;
}

// Call it repeatedly until it returns false: each true gives one packet and moves the position
// past it. The packet points into the caller's bytes or partialBuffer, so it must be used before
// either changes.
bool zqrSocket::UnpackQVS(const uint8_t** position, const uint8_t** end, const uint8_t** packet, int32_t* length) {
  if (overLimit) return false;
  if (partialPending > 0) {
    // Pending bytes wait for new ones: without any, the same incomplete
    // bytes would be offered again and again.
    if (*position == *end) return false;
    const size_t added = size_t(*end - *position);
    // With 5 bytes pending and 20 new ones, all 25 are parsed from the partial buffer, and the
    // caller's pointers are moved there.
    const size_t total = size_t(partialPending) + added;
    // A copy first: the new bytes never lie in the partial buffer itself here.
    GrowTo(&partialBuffer, total);
    if (added > 0) std::memcpy(partialBuffer.data() + partialPending, *position, added);
    *position = partialBuffer.data();
    *end = partialBuffer.data() + total;
    // Cleared because the joined bytes now count as new; whatever is still incomplete is kept
    // again below.
    partialPending = 0;
  }
  const uint8_t* at = *position;
  const size_t have = size_t(*end - at);
  // During the upgrade the bytes are not framed yet, so all that arrived is passed on as it is.
  if (owner != nullptr && clientState == SOCKET_CLIENT_UPGRADE) {
    if (have == 0) return false;
    *packet = at;
    *length = int32_t(have);
    *position = *end;
    return true;
  }
  if (owner != nullptr && clientState == SOCKET_CLIENT_IDENTITY) {
    // The identity answer is exactly 16 bytes. Bytes behind it stay at the position and are
    // offered in the next call.
    if (have >= 16) {
      *packet = at;
      *length = 16;
      *position = at + 16;
      return true;
    }
    KeepPartialPacket(at, *end);
    return false;
  }
  const bool stream = Socket_IsStreamKind(kind);
  // A raw stream has no packet boundaries, so what has arrived counts as one packet.
  if (raw && stream) {
    if (have == 0) return false;
    *packet = at;
    *length = int32_t(have);
    *position = *end;
    return true;
  }
  bool malformed = false;
  if (have >= kPacketHeaderSize) {
    const uint32_t magic = GetWord(at);
    const uint32_t headerSize = GetWord(at + 4);
    const uint32_t third = GetWord(at + 8);
    if (magic == kPacketMagic && headerSize == kPacketHeaderSize) {
      // Checked as soon as the header is there, before waiting for the payload. Datagrams are
      // exempt because they never wait for more.
      if (stream && third > kNetMaxPacket) {
        RefuseOverLimit(third);
        return false;
      }
      // Cannot go below zero, as a full header was tested for above. An incomplete stream packet
      // falls through to be kept; a datagram falls through to be delivered whole.
      if (have - kPacketHeaderSize >= third) {
        *packet = at + kPacketHeaderSize;
        *length = int32_t(third);
        *position = at + kPacketHeaderSize + third;
        return true;
      }
    } else if (magic == kDebuggerPacketMagic && headerSize == kDebuggerPacketHeaderSize &&
               third >= kDebuggerPacketHeaderSize) {
      // A length below the header would take no bytes and never move on.
      if (stream && third > kNetMaxDebuggerPacket) {
        RefuseOverLimit(third);
        return false;
      }
      // This length includes the header, and the packet is handed over with its header still on.
      if (have >= third) {
        *packet = at;
        *length = int32_t(third);
        *position = at + third;
        return true;
      }
    } else {
      malformed = true;
    }
  }
  // Once a header is wrong the start of the next packet cannot be found, so everything read so far
  // is dropped. Fewer bytes than a header are not malformed and are kept.
  if (stream && malformed) {
    Platform_ConsolePrintf(PlatformConsole::Output,
                           "WARNING: Discarding malformed data on socket %d - are you mixing raw/non-raw network "
                           "APIs?\n",
                           id);
    *position = *end;
    partialPending = 0;
    return false;
  }
  // A datagram has its own boundary, so one without a complete packet header is delivered whole,
  // header bytes and all.
  if (!stream) {
    if (have == 0) return false;
    *packet = at;
    *length = int32_t(have);
    *position = *end;
    return true;
  }
  KeepPartialPacket(at, *end);
  *position = *end;
  return false;
}

// ---- reads -----------------------------------------------------------------------------

bool zqrSocket::ReadStream(zqrServer* server) {
  // A WebSocket we opened ourselves: the client object has already removed the frames, so its
  // messages go straight to the de-framer.
  if (Socket_IsWebSocketKind(kind) && owner == nullptr) {
    if (webSocketClient == nullptr) return false;
    const uint8_t* message = nullptr;
    size_t size = 0;
    bool text = false;
    bool any = false;
    while (webSocketClient->Receive(&message, &size, &text)) {
      any = true;
      const uint8_t* position = message;
      const uint8_t* end = message + size;
      const uint8_t* packet = nullptr;
      int32_t length = 0;
      if (UnpackQVS(&position, &end, &packet, &length)) {
        DeliverData(length, packet, text ? kMessageTypeText : kMessageTypeBinary);
      } else {
        Platform_ConsoleWrite(PlatformConsole::Output,
                              "Got a WebSocket message, but UnpackQVS() didn't like it, dropping!\n");
      }
    }
    return any;
  }
  int32_t waiting = BytesAvailable();
  if (waiting <= 0) return false;
  int64_t total = 0;
  const int32_t firstWaiting = waiting;
  while (waiting > 0) {
    const int64_t room = int64_t(receiveBuffer.size()) - total;
    if (waiting > room) receiveBuffer.resize(size_t(total + waiting + 16384));
    const int64_t n = ReadBytes(receiveBuffer.data() + total, firstWaiting, 0);
    if (n <= 0) break;
    total += n;
    if (n == firstWaiting) break;
    waiting = BytesAvailable();
  }
  if (total <= 0) return false;
  const uint8_t* position = receiveBuffer.data();
  const uint8_t* end = position + total;
  const uint8_t* packet = nullptr;
  int32_t length = 0;
  // Two layers for a server's WebSocket client: frames are joined into a message, then packets are
  // cut out of that message.
  if (server != nullptr && Socket_IsWebSocketKind(kind)) {
    uint8_t* framePosition = receiveBuffer.data();
    uint8_t* frameEnd = framePosition + total;
    const uint8_t* message = nullptr;
    int32_t messageLength = 0;
    bool text = false;
    while (!dropRequested && !overLimit &&
           ReadWebSocketFrames(&framePosition, &frameEnd, &message, &messageLength, &text)) {
      // Noted before the packet is handled, because handling it may change clientState while the
      // message still counts as part of the upgrade.
      const bool upgrade = clientState == SOCKET_CLIENT_UPGRADE;
      const uint8_t* at = message;
      const uint8_t* messageEnd = message + messageLength;
      while (!dropRequested && UnpackQVS(&at, &messageEnd, &packet, &length)) {
        server->HandlePacket(this, packet, length,
                             upgrade ? kMessageTypeNone : (text ? kMessageTypeText : kMessageTypeBinary));
      }
    }
  } else {
    // A handler can ask for the socket to be dropped, which stops the packets still in the buffer
    // from being delivered.
    while (!dropRequested && UnpackQVS(&position, &end, &packet, &length)) {
      if (owner != nullptr) {
        owner->HandlePacket(this, packet, length, kMessageTypeNone);
      } else {
        DeliverData(length, packet, kMessageTypeNone);
      }
    }
  }
  // A socket with an owner is left open here for its server to deal with.
  if (overLimit && owner == nullptr) Close();
  return true;
}

// As KeepPartialPacket, with a buffer of its own, because an incomplete frame and an incomplete
// packet can be pending at the same time.
void zqrSocket::KeepPartialFrame(const uint8_t* from, const uint8_t* end) {
  const size_t n = size_t(end - from);
  const uint8_t* base = partialFrameBuffer.data();
  if (n > 0 && from >= base && from < base + partialFrameBuffer.size()) {
    std::memmove(partialFrameBuffer.data(), from, n);
  } else {
    GrowTo(&partialFrameBuffer, n);
    if (n > 0) std::memcpy(partialFrameBuffer.data(), from, n);
  }
  partialFramePending = int32_t(n);
}

// Returns one whole message per call and leaves the position behind it; false means the bytes are
// used up or dropped. The pointers are writable because payloads are unmasked in place.
bool zqrSocket::ReadWebSocketFrames(uint8_t** position, uint8_t** end, const uint8_t** message, int32_t* length,
                                    bool* text) {
  if (partialFramePending > 0) {
    const size_t added = size_t(*end - *position);
    const size_t total = size_t(partialFramePending) + added;
    GrowTo(&partialFrameBuffer, total);
    if (added > 0) std::memcpy(partialFrameBuffer.data() + partialFramePending, *position, added);
    *position = partialFrameBuffer.data();
    *end = partialFrameBuffer.data() + total;
    partialFramePending = 0;
  }
  // Before the upgrade is done the bytes are not WebSocket frames yet and are handed over
  // untouched.
  if (clientState == SOCKET_CLIENT_UPGRADE) {
    if (*position == *end) return false;
    *message = *position;
    *length = int32_t(*end - *position);
    *text = false;
    *position = *end;
    return true;
  }
  while (*position < *end) {
    uint8_t* at = *position;
    const size_t have = size_t(*end - at);
    WebSocketFrameHeader h;
    // Zero means the header itself is still incomplete.
    if (WebSocket_ReadFrameHeader(at, have, &h) == 0) {
      KeepPartialFrame(at, *end);
      *position = *end;
      return false;
    }
    const bool data = h.opcode <= 2;
    // A continuation adds to what is assembled and other frames start from zero: 10 MiB assembled
    // plus a 7 MiB continuation is 17 MiB and refused, though both are within the limit alone.
    const uint64_t assembled = (h.opcode == 0 ? messageAssembly.size() : 0) + h.length;
    // The frame's own length is tested separately because a huge 64-bit length could wrap the sum
    // to a small number.
    if (h.length > uint64_t(kNetMaxPacket) || (data && assembled > uint64_t(kNetMaxPacket))) {
      RefuseOverLimit(data ? assembled : h.length);
      *position = *end;
      return false;
    }
    // Must come before unmasking: a kept frame is parsed again from its header, and masking twice
    // would restore the masked bytes.
    if (have - size_t(h.headerSize) < h.length) {
      KeepPartialFrame(at, *end);
      *position = *end;
      return false;
    }
    uint8_t* payload = at + h.headerSize;
    const size_t n = size_t(h.length);
    *position = payload + n;
    if (h.masked) {
      // The four mask bytes repeat, so payload byte 5 uses mask byte 1.
      for (size_t i = 0; i < n; ++i) payload[i] ^= h.mask[i & 3];
    }
    switch (h.opcode) {
      case 0:
      case 1:
      case 2:
        // Remembered across frames, because a continuation does not say whether its message is
        // text.
        if (h.opcode == 1) messageText = true;
        if (h.opcode == 2) messageText = false;
        // A message in a single frame is returned where it lies, without a copy.
        if (h.final && h.opcode != 0) {
          *message = payload;
          *length = int32_t(n);
          *text = messageText;
          return true;
        }
        // A new message replaces one that was never finished.
        if (h.opcode != 0) messageAssembly.clear();
        messageAssembly.insert(messageAssembly.end(), payload, payload + n);
        if (!h.final) break;
        // The swap keeps the returned bytes alive in assembledMessage while messageAssembly is
        // free to collect the next message.
        assembledMessage.swap(messageAssembly);
        messageAssembly.clear();
        *message = assembledMessage.data();
        *length = int32_t(assembledMessage.size());
        *text = messageText;
        return true;
      case 8:
        // The close code is big-endian: bytes 0x03 and 0xE8 print as 1000. Bytes after the close
        // frame are dropped.
        if (n >= 2) {
          Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Connection closed, error code %d.\n", id,
                                 (int(payload[0]) << 8) | payload[1]);
        } else {
          Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Connection closed, no error.\n", id);
        }
        *position = *end;
        return false;
      case 9: {
        std::vector<uint8_t> pong;  // final, unmasked, the ping's payload
        // Answered at once and without touching messageAssembly, since a ping may arrive between
        // the fragments of a message.
        WebSocket_AppendFrame(&pong, 10, payload, n, nullptr);
        SendBytes(pong.data(), int64_t(pong.size()));
        break;
      }
      case 10:
        break;
      default:
        Platform_ConsolePrintf(PlatformConsole::Output,
                               "Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", id, h.opcode,
                               unsigned(at[0]), int32_t(*end - at));
        *position = *end;
        return false;
    }
  }
  return false;
}

// Reads until the system has nothing more, which relies on the socket not blocking. An empty
// datagram also ends the loop, and those behind it wait for the next call.
void zqrSocket::ReceiveDatagrams() {
  for (;;) {
    const int32_t waiting = BytesAvailable();
    if (waiting > int32_t(receiveBuffer.size())) receiveBuffer.resize(receiveBuffer.size() + 32768);
    if (receiveBuffer.empty()) receiveBuffer.resize(32768);
    std::string sender;
    int32_t senderPort = 0;
    const int64_t n = ReceiveFrom(receiveBuffer.data(), int64_t(receiveBuffer.size()), 0, &sender, &senderPort);
    if (n <= 0) break;
    // The sender is stored in the socket before delivery, because DeliverData passes on the
    // socket's id and not the address.
    std::snprintf(addressText, sizeof addressText, "%s", sender.c_str());
    port = senderPort;
    const uint8_t* position = receiveBuffer.data();
    const uint8_t* end = position + n;
    if (reliable) {
      const uint8_t* payload = nullptr;
      int32_t payloadLength = 0;
      // Acknowledgements, duplicates and bad packets end here, and the loop goes on with the next
      // datagram.
      if (!Rely_Unwrap(id, position, int32_t(n), addressText, port, &payload, &payloadLength)) continue;
      position = payload;
      end = payload + payloadLength;
    }
    const uint8_t* packet = nullptr;
    int32_t length = 0;
    if (UnpackQVS(&position, &end, &packet, &length)) {
      DeliverData(length, packet, kMessageTypeNone);
    } else {
      Platform_ConsoleWrite(PlatformConsole::Output, "Got a UDP packet, but UnpackQVS() didn't like it, dropping!\n");
    }
  }
}

// Makes a new script buffer for the packet and passes its handle to the event. A length of 0 still
// makes a buffer and an event; if the buffer cannot be obtained, the packet is dropped.
void zqrSocket::DeliverData(int32_t length, const uint8_t* data, int32_t messageType) {
  if (data == nullptr) data = receiveBuffer.data();
  if (length < 0) length = 0;
  if (Network_DebugOn()) {
    Platform_ConsoleWrite(PlatformConsole::Output, "RCV : ");
    Network_HexDump(data, length);
  }
  GrowTo(&deliveryBuffer, size_t(length));
  if (length > 0) std::memcpy(deliveryBuffer.data(), data, size_t(length));
  const int32_t buffer = Buffer_Create(length, BUFFER_FIXED, 1);
  IBuffer* b = Buffer_Get(buffer);
  if (b == nullptr) return;
  if (length > 0) std::memcpy(b->data, deliveryBuffer.data(), size_t(length));
  // Marks the copied bytes as content, since they were written directly into the buffer's memory.
  b->usedSize = length;
  Network_QueueDataEvent(id, buffer, length, messageType);
}

// Rows of 16 bytes with offset, hex values and, after a tab, letters and digits with a dot for the
// rest; 20 bytes give a row of 16 and a row of 4. The text is collected first and written in one
// call.
void Network_HexDump(const void* data, int32_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string out;
  char cell[16];
  for (int32_t row = 0; row < length; row += 16) {
    const int32_t n = std::min(16, length - row);
    std::snprintf(cell, sizeof cell, "%08x :: ", unsigned(row));
    out += cell;
    for (int32_t i = 0; i < n; ++i) {
      std::snprintf(cell, sizeof cell, " %02x", bytes[row + i]);
      out += cell;
    }
    out += '\t';
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t c = bytes[row + i];
      const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      out += ' ';
      out += plain ? char(c) : '.';
    }
    out += '\n';
  }
  Platform_ConsoleWrite(PlatformConsole::Output, out.c_str());
}
