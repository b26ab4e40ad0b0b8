// The socket table: 1,024 slots whose index is a socket id in scripts and
// events. Invariants: a slot holds at most one of a socket or a server; a
// socket with an owner sits in its own slot and in its server's set; the
// table, every socket and every server in it are touched only with
// SocketMutex held (re-entrant). Events are built under DsMutex taken
// inside SocketMutex, never the other way round.
#pragma once

#include <cstdint>

class CCriticalSection;
class zqrSocket;
class zqrServer;

constexpr int32_t kSocketSlotCount = 1024;
constexpr int32_t kDefaultConnectTimeout = 50000;  // milliseconds

struct SocketSlot {
  bool inUse = false;
  zqrSocket* socket = nullptr;  // owned
  zqrServer* server = nullptr;  // owned
  zqrServer* owner = nullptr;   // the server that accepted this slot's socket
};

CCriticalSection& Network_SocketMutex();
void Network_LockSockets();
void Network_UnlockSockets();

class NetworkSocketGuard {
 public:
  NetworkSocketGuard() { Network_LockSockets(); }
  ~NetworkSocketGuard() { Network_UnlockSockets(); }
  NetworkSocketGuard(const NetworkSocketGuard&) = delete;
  NetworkSocketGuard& operator=(const NetworkSocketGuard&) = delete;
};

// The slot of an index, null outside 0 to 1023 (the caller holds the lock).
SocketSlot* Network_Slot(int32_t index);
// The first free slot, marked in use and empty; -1 when all are taken.
int32_t Network_AllocSocketSlot();
// Releases a slot: its socket closed and deleted, or its server and every
// client it owns. Indices above 1023 (negative ones compared unsigned) log
// "FreeSocket: Specified socket %d invalid\n". No event is raised.
void FreeSocket(int32_t index);
// The slot holding that socket released; its index, or -1 when none does.
int32_t FreeSocket(zqrSocket* socket);
// Every slot emptied without events (start-up and game end).
void Network_ClearSlots();
void Network_Shutdown();
// Slots in use now.
int32_t Network_SlotsInUse();

// The per-frame network pass: connects, opens and handshakes move on,
// servers are served, plain sockets read (after the Begin Step events).
void Network_Update();
// Every server served once, in slot order (while a connect waits).
void Network_ServeServers();

// Process-wide settings of the socket built-ins.
int32_t Network_ConnectTimeout();  // milliseconds
void Network_SetConnectTimeout(int32_t milliseconds);
extern bool g_network_async_connect;

// Networking events (asynchronous event 68).
// A packet: a type-3 map with the buffer, which the event owns.
void Network_QueueDataEvent(int32_t socketId, int32_t buffer, int32_t size, int32_t messageType);
// The outcome of a connect that did not wait: type 4.
void Network_QueueConnectResultEvent(int32_t socketId, bool succeeded);
// A server's client connected (type 1) or disconnected (type 2).
void Network_QueueConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort,
                               const char* addressText, bool connected);
