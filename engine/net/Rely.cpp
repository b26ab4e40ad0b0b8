// The reliable-datagram layer. A packet is {CRC-32 of bytes 4.., type, three
// zero bytes, sequence number} then the payload, little-endian and without
// the packet frame. Peers and the resend queue own their bytes outright
// (never script-visible buffers, which a script or a table reset could free
// or reuse under us). Every length read from a datagram is checked against
// the datagram before any byte past the header is touched.
#include "engine/net/Rely.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

#include "engine/net/Socket.h"
#include "engine/net/SocketTable.h"
#include "engine/platform/Console.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/Hash.h"

// Adds numbering, acknowledgement and resending to datagrams. Rely_SendData takes the next number,
// sends the packet and keeps a copy in the queue until an acknowledgement names that number.
// Rely_Unwrap checks an incoming packet, notes its number in the peer's ring, and either hands out
// the payload or removes acknowledged packets from the queue. Rely_Update sends the collected
// numbers back and repeats overdue packets. Acknowledgements are numbered, queued and acknowledged
// just as data is.
RelyTestHooks Rely_TestHooks;

namespace {

constexpr float kRelyAckInterval = 1.0f;
constexpr float kRelyResendInterval = 3.0f;

// One sender as seen by one of our sockets. The ring entries from ackIndex up to writeIndex still
// wait to be acknowledged; the others serve to recognise duplicates.
struct RelyPeer {
  std::string host;
  int32_t port = 0;
  int32_t socketId = -1;
  // Zero marks an unused entry, which works because RelyTakeSequence never gives out 0.
  uint32_t ring[kRelyRingSize] = {};
  uint8_t ackIndex = 0;
  uint8_t writeIndex = 0;
  int64_t lastAck = 0;
};

struct RelyResend {
  uint32_t sequence = 0;
  std::vector<uint8_t> packet;
  std::string host;
  int32_t port = 0;
  int32_t socketId = -1;
  int64_t lastSend = 0;
};

// One counter serves all sockets and peers, so a number alone is enough to find its packet in the
// queue.
uint32_t g_relySequence = 1;
// Held by pointer, so a RelyPeer pointer stays valid when the vector grows.
std::vector<std::unique_ptr<RelyPeer>> g_relyPeers;  // creation order
std::list<RelyResend> g_relyQueue;                   // oldest first

int64_t RelyNow() { return Rely_TestHooks.now != nullptr ? Rely_TestHooks.now() : Timing_Microseconds(); }

float RelySecondsSince(int64_t then) { return float(RelyNow() - then) / 1000000.0f; }

uint32_t RelyTakeSequence() {
  const uint32_t n = g_relySequence++;
  // After 0xFFFFFFFF the counter wraps to 0 and is moved on to 1.
  if (g_relySequence == 0) g_relySequence = 1;
  return n;
}

void RelyPutWord(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint32_t RelyWord(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Header, payload, then the checksum over everything after the first word.
std::vector<uint8_t> RelyBuildPacket(uint8_t type, uint32_t sequence, const void* payload, int32_t n) {
  // Zero-filled, which also supplies the three zero bytes after the type.
  std::vector<uint8_t> packet(size_t(kRelyHeaderSize) + size_t(std::max(n, 0)), 0);
  packet[4] = type;
  RelyPutWord(packet.data() + 8, sequence);
  if (n > 0) std::memcpy(packet.data() + kRelyHeaderSize, payload, size_t(n));
  // Must come last, because it covers the type, number and payload: a 4-byte payload makes 16
  // bytes, of which the last 12 are summed.
  RelyPutWord(packet.data(), CRC32_Bytes(packet.data() + 4, int64_t(packet.size()) - 4));
  return packet;
}

void RelyQueueResend(int32_t socketId, const char* host, int32_t port, std::vector<uint8_t> packet,
                     uint32_t sequence) {
  RelyResend entry;
  entry.sequence = sequence;
  entry.packet = std::move(packet);
  entry.host = host;
  entry.port = port;
  entry.socketId = socketId;
  // Stamped now and appended at the back, which keeps the queue in order of last send.
  entry.lastSend = RelyNow();
  g_relyQueue.push_back(std::move(entry));
}

int32_t RelyWaiting(const RelyPeer& peer) {
  int32_t waiting = int32_t(peer.writeIndex) - int32_t(peer.ackIndex);
  // With ackIndex 250 and writeIndex 3 the difference is -247, and adding 255 gives 8 waiting.
  // Equal indices mean none.
  return waiting < 0 ? waiting + kRelyRingSize : waiting;
}

void RelySendAck(RelyPeer* peer) {
  const int32_t waiting = RelyWaiting(*peer);
  // lastAck is left alone here, so after a quiet second the next number to arrive is acknowledged
  // in the very next pass.
  if (waiting == 0) return;
  std::vector<uint8_t> numbers(size_t(waiting) * 4);
  int32_t at = peer->ackIndex;
  for (int32_t i = 0; i < waiting; ++i) {
    RelyPutWord(numbers.data() + 4 * i, peer->ring[at]);
    at = (at + 1) % kRelyRingSize;
  }
  const uint32_t sequence = RelyTakeSequence();
  std::vector<uint8_t> packet = RelyBuildPacket(kRelyTypeAck, sequence, numbers.data(), int32_t(numbers.size()));
  Rely_SendDatagram(peer->socketId, peer->host.c_str(), peer->port, packet.data(), int32_t(packet.size()));
  RelyQueueResend(peer->socketId, peer->host.c_str(), peer->port, std::move(packet), sequence);
  // Advanced whatever the send returned, since the copy just queued will be repeated until it is
  // acknowledged.
  peer->ackIndex = peer->writeIndex;
  peer->lastAck = RelyNow();
}

RelyPeer* RelyFindPeer(int32_t socketId, const char* host, int32_t port) {
  for (const auto& peer : g_relyPeers) {
    if (peer->socketId == socketId && peer->port == port && peer->host == host) return peer.get();
  }
  return nullptr;
}

// A new record, or, at the limit, the one acknowledged longest ago cleared
// for the new peer: sources are spoofable, so the list must not grow freely.
RelyPeer* RelyNewPeer(int32_t socketId, const char* host, int32_t port) {
  RelyPeer* peer;
  if (int32_t(g_relyPeers.size()) < kRelyMaxPeers) {
    g_relyPeers.push_back(std::make_unique<RelyPeer>());
    peer = g_relyPeers.back().get();
  } else {
    // The record is reused in place with an empty ring, so numbers remembered for the evicted peer
    // are forgotten.
    peer = std::min_element(g_relyPeers.begin(), g_relyPeers.end(), [](const auto& a, const auto& b) {
             return a->lastAck < b->lastAck;
           })->get();
    *peer = RelyPeer{};
  }
  peer->host = host;
  peer->port = port;
  peer->socketId = socketId;
  peer->lastAck = RelyNow();
  return peer;
}

void RelyLogMalformed(const char* host, int32_t port, const char* why) {
  Platform_ConsolePrintf(PlatformConsole::Output, "RELY: malformed packet from %s:%d (%s).  discarding!\n", host, port,
                         why);
}

}  // namespace

int64_t Rely_SendDatagram(int32_t socketId, const char* host, int32_t port, const uint8_t* data, int32_t length) {
  SocketSlot* slot = Network_Slot(socketId);
  if (slot == nullptr || !slot->inUse || slot->socket == nullptr) return -1;
  if (Rely_TestHooks.loseSend != nullptr && Rely_TestHooks.loseSend(socketId, data, length)) return length;
  return slot->socket->SendTo(host, port, data, length, false);
}

int64_t Rely_SendData(zqrSocket* socket, const char* host, int32_t port, const void* data, int32_t n) {
  if (n < 0) n = 0;
  const uint32_t sequence = RelyTakeSequence();
  std::vector<uint8_t> packet = RelyBuildPacket(kRelyTypeData, sequence, data, n);
  const int64_t sent = Rely_SendDatagram(socket->id, host, port, packet.data(), int32_t(packet.size()));
  RelyQueueResend(socket->id, host, port, std::move(packet), sequence);
  if (sent < 0) return sent;
  // A 5-byte payload goes out as 17 bytes and gives 5; an empty one goes out as 12 and gives -4.
  return sent <= kRelyHeaderSize ? -4 : sent - kRelyHeaderSize;
}

bool Rely_CheckAndRecord(int32_t socketId, const char* host, int32_t port, uint32_t sequence) {
  RelyPeer* peer = RelyFindPeer(socketId, host, port);
  if (peer == nullptr) {
    peer = RelyNewPeer(socketId, host, port);
  } else if (std::find(std::begin(peer->ring), std::end(peer->ring), sequence) != std::end(peer->ring)) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Already received packet %d from %s:%d\n", int32_t(sequence),
                           host, port);
    return false;
  }
  // Overwrites the oldest of the 255 numbers, so a repeat older than that is no longer recognised.
  peer->ring[peer->writeIndex] = sequence;
  peer->writeIndex = uint8_t((peer->writeIndex + 1) % kRelyRingSize);
  // At 254 waiting the acknowledgement cannot be left to the timer: one more number would bring
  // writeIndex round to ackIndex, and a full ring would read as empty.
  if (RelyWaiting(*peer) == kRelyRingSize - 1) RelySendAck(peer);
  return true;
}

bool Rely_Unwrap(int32_t socketId, const uint8_t* data, int32_t length, const char* host, int32_t port,
                 const uint8_t** payload, int32_t* payloadLength) {
  // Shorter than the checksum and type: nothing to check a checksum against.
  if (data == nullptr || length < 8) {
    RelyLogMalformed(host, port, "too short");
    return false;
  }
  if (RelyWord(data) != CRC32_Bytes(data + 4, int64_t(length) - 4)) {
    Platform_ConsolePrintf(PlatformConsole::Output,
                           "RELY: crc on incoming packet from %s:%d does not match, discarding!\n", host, port);
    return false;
  }
  const uint8_t type = data[4];
  // A plain packet has no number, so its payload starts at byte 8 and it is neither filtered for
  // duplicates nor acknowledged.
  if (type == kRelyTypePlain) {
    *payload = data + 8;
    *payloadLength = length - 8;
    return true;
  }
  if (type != kRelyTypeData && type != kRelyTypeAck) {
    RelyLogMalformed(host, port, "unknown type");
    return false;
  }
  // The first length test covers the checksum and type; the number in bytes 8 to 11 needs the full
  // header.
  if (length < kRelyHeaderSize) {
    RelyLogMalformed(host, port, "too short");
    return false;
  }
  // Acknowledgements pass through here as well, so they are acknowledged in turn and a repeated
  // one stops here.
  if (!Rely_CheckAndRecord(socketId, host, port, RelyWord(data + 8))) return false;
  if (type == kRelyTypeData) {
    *payload = data + kRelyHeaderSize;
    *payloadLength = length - kRelyHeaderSize;
    return true;
  }
  // The three header words are taken off: 20 bytes hold 5 words and so 2 numbers. Trailing bytes
  // short of a word are ignored.
  const int32_t count = length / 4 - 3;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t acknowledged = RelyWord(data + kRelyHeaderSize + 4 * i);
    auto it = std::find_if(g_relyQueue.begin(), g_relyQueue.end(),
                           [acknowledged](const RelyResend& e) { return e.sequence == acknowledged; });
    if (it != g_relyQueue.end()) g_relyQueue.erase(it);
  }
  return false;
}

void Rely_Update() {
  for (const auto& peer : g_relyPeers) {
    if (RelySecondsSince(peer->lastAck) > kRelyAckInterval) RelySendAck(peer.get());
  }
  for (auto it = g_relyQueue.begin(); it != g_relyQueue.end();) {
    // The front was sent longest ago, so if it is not due, nothing behind it is.
    if (RelySecondsSince(it->lastSend) <= kRelyResendInterval) return;
    const int64_t sent =
        Rely_SendDatagram(it->socketId, it->host.c_str(), it->port, it->packet.data(), int32_t(it->packet.size()));
    // A packet that cannot be sent is given up, and the next one gets this pass's turn.
    if (sent < 0) {
      it = g_relyQueue.erase(it);
      continue;
    }
    it->lastSend = RelyNow();
    // Just sent makes it the newest, so it moves to the back to keep the order the test above
    // relies on.
    g_relyQueue.splice(g_relyQueue.end(), g_relyQueue, it);
    return;
  }
}

// Records are keyed by slot number; left behind, they would be taken for those of the next socket
// in the same slot.
void Rely_ForgetSocket(int32_t socketId) {
  std::erase_if(g_relyPeers, [socketId](const auto& peer) { return peer->socketId == socketId; });
  g_relyQueue.remove_if([socketId](const RelyResend& e) { return e.socketId == socketId; });
}

// The sequence counter runs on, so packets sent after a reset do not repeat numbers that peers
// still remember.
void Rely_Reset() {
  g_relyPeers.clear();
  g_relyQueue.clear();
}

int32_t Rely_PeerCount() { return int32_t(g_relyPeers.size()); }
int32_t Rely_QueuedCount(int32_t type) {
  // Byte 4 is the type, present in all queued packets because RelyBuildPacket makes at least a
  // full header.
  return int32_t(std::count_if(g_relyQueue.begin(), g_relyQueue.end(),
                               [type](const RelyResend& e) { return type < 0 || e.packet[4] == type; }));
}

int32_t Rely_PeerWaiting(int32_t socketId, const char* host, int32_t port) {
  const RelyPeer* peer = RelyFindPeer(socketId, host, port);
  return peer != nullptr ? RelyWaiting(*peer) : -1;
}

uint32_t Rely_NextSequence() { return g_relySequence; }
