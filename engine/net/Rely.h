// Reliable datagrams: a checksummed, numbered header over datagram sockets,
// a duplicate filter per peer, acknowledgements and resends. Invariants: the
// sequence counter never hands out 0; a peer's ring holds the last 255
// numbers it sent us and at most 254 of them wait for acknowledgement; the
// resend queue is oldest first and at most one entry is resent per pass; at
// most kRelyMaxPeers peer records exist; a destroyed socket leaves neither
// peers nor queued packets behind. Everything runs with SocketMutex held.
#pragma once

#include <cstdint>
#include <string>

class zqrSocket;

constexpr int32_t kRelyHeaderSize = 12;
constexpr int32_t kRelyRingSize = 255;
constexpr int32_t kRelyMaxPeers = 1024;
constexpr uint8_t kRelyTypePlain = 0;
constexpr uint8_t kRelyTypeData = 1;
constexpr uint8_t kRelyTypeAck = 2;

// Test seams: the clock (microseconds) and a filter that may lose an
// outgoing reliable datagram on the wire (true: lost, the send still counts
// as done). Null members mean the real clock and no losses.
struct RelyTestHooks {
  int64_t (*now)() = nullptr;
  bool (*loseSend)(int32_t socketId, const uint8_t* data, int32_t length) = nullptr;
};
extern RelyTestHooks Rely_TestHooks;

// network_send_udp through the layer: the payload bytes sent, -4 when 12
// bytes or fewer went out, or the send's negative code. The packet is queued
// for resending whatever the send's result.
int64_t Rely_SendData(zqrSocket* socket, const char* host, int32_t port, const void* data, int32_t n);
// Checks one received datagram: true with the payload to deliver, false
// when it was a duplicate, an acknowledgement or bad (logged).
bool Rely_Unwrap(int32_t socketId, const uint8_t* data, int32_t length, const char* host, int32_t port,
                 const uint8_t** payload, int32_t* payloadLength);
// Records a sequence number from a peer; false for a duplicate.
bool Rely_CheckAndRecord(int32_t socketId, const char* host, int32_t port, uint32_t sequence);
// Sends the bytes unframed from the slot's socket: the send's result, -1
// when the slot holds no socket.
int64_t Rely_SendDatagram(int32_t socketId, const char* host, int32_t port, const uint8_t* data, int32_t length);
// The per-frame timers: acknowledgements due, then at most one resend.
void Rely_Update();
// Forgets the peers and queued packets of a socket being destroyed.
void Rely_ForgetSocket(int32_t socketId);
// Everything forgotten (game end, tests).
void Rely_Reset();

// Inspection, for tests and the debugger.
int32_t Rely_PeerCount();
// Queued packets, of one type (data or acknowledgement) or of any (-1).
int32_t Rely_QueuedCount(int32_t type = -1);
// The number of sequence numbers waiting for acknowledgement from a peer, -1 when unknown.
int32_t Rely_PeerWaiting(int32_t socketId, const char* host, int32_t port);
// The sequence number the next packet will take.
uint32_t Rely_NextSequence();
