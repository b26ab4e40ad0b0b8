// The slot table and the builders of networking events. The table is a
// plain array behind SocketMutex; events read the slot they name at the
// moment they are queued, so a slot released later cannot change them.
#include "engine/net/SocketTable.h"

#include <atomic>

#include "engine/data/Async.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsMap.h"
#include "engine/net/Rely.h"
#include "engine/net/Socket.h"
#include "engine/net/SocketServer.h"
#include "engine/platform/Console.h"
#include "engine/platform/Lock.h"
#include "engine/value/RValue.h"

bool g_network_async_connect = false;

namespace {

SocketSlot g_socketSlots[kSocketSlotCount];
// Atomic because it is read and set without SocketMutex.
std::atomic<int32_t> g_networkConnectTimeout{kDefaultConnectTimeout};

// The socket whose address and port an event reports: the slot's own, or
// its server's listening socket.
zqrSocket* SlotReportSocket(const SocketSlot& slot) {
  // An accepted client's slot holds a socket and no server; a server's slot leads to its listening
  // socket, which on datagram servers carries the last sender's address.
  if (slot.socket != nullptr) return slot.socket;
  if (slot.server != nullptr) return slot.server->listeningSocket;
  return nullptr;
}

}  // namespace

CCriticalSection& Network_SocketMutex() {
  static CCriticalSection* mutex = new CCriticalSection();  // never destroyed: threads may hold it at exit
  return *mutex;
}
void Network_LockSockets() { Network_SocketMutex().Enter(); }
void Network_UnlockSockets() { Network_SocketMutex().Leave(); }

SocketSlot* Network_Slot(int32_t index) {
  // As unsigned, -1 becomes 4294967295, so one comparison rejects negative and too large indexes
  // alike. The returned entry is guarded only while the caller holds SocketMutex.
  if (uint32_t(index) >= uint32_t(kSocketSlotCount)) return nullptr;
  return &g_socketSlots[index];
}

// Hands out the lowest free index, so the number of a released socket is soon used again. The
// entry is reset before use; a full table gives -1.
int32_t Network_AllocSocketSlot() {
  NetworkSocketGuard lock;
  for (int32_t i = 0; i < kSocketSlotCount; ++i) {
    SocketSlot& slot = g_socketSlots[i];
    if (slot.inUse) continue;
    slot = SocketSlot{};
    slot.inUse = true;
    return i;
  }
  return -1;
}

void FreeSocket(int32_t index) {
  if (uint32_t(index) >= uint32_t(kSocketSlotCount)) {
    Platform_ConsolePrintf(PlatformConsole::Output, "FreeSocket: Specified socket %d invalid\n", index);
    return;
  }
  NetworkSocketGuard lock;
  SocketSlot& slot = g_socketSlots[index];
  if (!slot.inUse) return;
  // Cleared before the teardown, so a nested call for the same index returns at the check above.
  slot.inUse = false;
  Rely_ForgetSocket(index);
  if (slot.server != nullptr) {
    zqrServer* server = slot.server;
    // Clients go before their server, because RemoveClient needs the server's set. No disconnect
    // events are queued for them. Debugger clients have no slot and are left to the server's
    // destructor.
    for (SocketSlot& client : g_socketSlots) {
      if (client.owner != server || client.socket == nullptr) continue;
      if (!server->RemoveClient(client.socket)) continue;
      delete client.socket;
      client = SocketSlot{};
    }
    delete server;
  }
  if (slot.socket != nullptr) {
    zqrSocket* socket = slot.socket;
    // The owner must let go of the socket before it is deleted; otherwise its next Select would
    // read the handle of a deleted object.
    if (socket->owner != nullptr) socket->owner->RemoveClient(socket);
    socket->Close();
    socket->clientState = SOCKET_CLIENT_CLOSED;
    delete socket;
  }
  slot = SocketSlot{};
}

// Finds the slot by pointer and returns its index, or -1 when no used slot holds the socket. The
// inner call takes SocketMutex again, so the lock must be re-entrant.
int32_t FreeSocket(zqrSocket* socket) {
  NetworkSocketGuard lock;
  for (int32_t i = 0; i < kSocketSlotCount; ++i) {
    if (g_socketSlots[i].inUse && g_socketSlots[i].socket == socket) {
      FreeSocket(i);
      return i;
    }
  }
  return -1;
}

void Network_ClearSlots() {
  NetworkSocketGuard lock;
  for (int32_t i = 0; i < kSocketSlotCount; ++i) {
    // Freeing a server also empties its clients' slots, so the loop then passes over them as
    // unused.
    if (g_socketSlots[i].inUse) FreeSocket(i);
    g_socketSlots[i] = SocketSlot{};
  }
}

void Network_Shutdown() {
  for (int32_t i = 0; i < kSocketSlotCount; ++i) {
    // Locked for one slot at a time, so other threads can get the mutex between two releases.
    NetworkSocketGuard lock;
    if (g_socketSlots[i].inUse) FreeSocket(i);
  }
}

int32_t Network_SlotsInUse() {
  NetworkSocketGuard lock;
  int32_t n = 0;
  for (const SocketSlot& slot : g_socketSlots) n += slot.inUse ? 1 : 0;
  return n;
}

int32_t Network_ConnectTimeout() { return g_networkConnectTimeout.load(); }
void Network_SetConnectTimeout(int32_t milliseconds) { g_networkConnectTimeout.store(milliseconds); }

void Network_QueueDataEvent(int32_t socketId, int32_t buffer, int32_t size, int32_t messageType) {
  NetworkSocketGuard lock;
  SocketSlot* slot = Network_Slot(socketId);
  // Taken after SocketMutex. Code that needs both locks must keep this order, or two threads could
  // block each other.
  DsLockGuard ds;
  const int32_t map = DsMap_CreateWithValues(0);
  DsMap_AddReal(map, "type", 3.0);
  DsMap_AddReal(map, "id", double(socketId));
  DsMap_AddReal(map, "size", double(size));
  // Present only for clients accepted by a server; other sockets' events lack the key.
  if (slot != nullptr && slot->owner != nullptr) DsMap_AddReal(map, "server", double(slot->owner->id));
  RValue ref;
  RValue_InitRef(&ref, BUFFER_REF_TYPE, buffer);
  DsMap_AddValue(map, "buffer", &ref);
  zqrSocket* from = slot != nullptr ? SlotReportSocket(*slot) : nullptr;
  DsMap_AddString(map, "ip", from != nullptr ? from->addressText : "");
  DsMap_AddReal(map, "port", from != nullptr ? double(from->port) : 0.0);
  if (messageType != kMessageTypeNone) DsMap_AddReal(map, "message_type", double(messageType));
  Async_QueueEventWithBuffer(map, buffer, ASYNC_EVENT_NETWORKING);
}

void Network_QueueConnectResultEvent(int32_t socketId, bool succeeded) {
  NetworkSocketGuard lock;
  SocketSlot* slot = Network_Slot(socketId);
  zqrSocket* from = slot != nullptr ? SlotReportSocket(*slot) : nullptr;
  DsLockGuard ds;
  const int32_t map = DsMap_CreateWithValues(0);
  DsMap_AddReal(map, "type", 4.0);
  DsMap_AddReal(map, "socket", double(socketId));
  DsMap_AddReal(map, "id", double(socketId));
  DsMap_AddReal(map, "succeeded", succeeded ? 1.0 : 0.0);
  DsMap_AddString(map, "ip", from != nullptr ? from->addressText : "");
  DsMap_AddReal(map, "port", from != nullptr ? double(from->port) : 0.0);
  Async_QueueEvent(map, ASYNC_EVENT_NETWORKING);
}

// Takes plain values instead of reading the slot, because a disconnect is queued after FreeSocket
// has emptied the slot and deleted the socket.
void Network_QueueConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort,
                               const char* addressText, bool connected) {
  DsLockGuard ds;
  const int32_t map = DsMap_CreateWithValues(0);
  // Here "id" is the server and "socket" the client, whereas in data events "id" is the receiving
  // socket.
  DsMap_AddReal(map, "type", connected ? 1.0 : 2.0);
  DsMap_AddReal(map, "id", double(serverId));
  DsMap_AddReal(map, "socket", double(socketId));
  DsMap_AddReal(map, "port", double(port));
  DsMap_AddReal(map, "other_port", double(otherPort));
  DsMap_AddString(map, "ip", addressText != nullptr ? addressText : "");
  Async_QueueEvent(map, ASYNC_EVENT_NETWORKING);
}
