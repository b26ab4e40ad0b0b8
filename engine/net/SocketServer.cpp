// The server's passes. Accepting, greeting and refusing happen in the
// accept/read pass with SocketMutex held; a client whose read marks it for
// dropping (bad identity, bad upgrade, over a limit) is released only after
// its read has returned, so no read ever runs on a deleted socket.
#include "engine/net/SocketServer.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/data/Buffer.h"
#include "engine/net/Handshake.h"
#include "engine/net/NetAddress.h"
#include "engine/net/NetLimits.h"
#include "engine/net/Socket.h"
#include "engine/net/SocketTable.h"
#include "engine/net/WebSocketFrame.h"
#include "engine/platform/Console.h"

// ---- SocketSet ----------------------------------------------------------------------------

bool SocketSet::Add(zqrSocket* socket, bool read, bool write, bool error) {
  // A full set refuses the member and changes nothing. The listening socket is a member too, so it
  // takes one of the places.
  if (int32_t(m_members.size()) >= kSocketSetCapacity) return false;
  short events = 0;
  if (read) events |= POLLIN;
  if (write) events |= POLLOUT;
  if (error) events |= POLLPRI;
  // The readiness word starts at 0, so a member added in the middle of a pass is not taken for
  // ready before the next Select has polled it.
  m_members.push_back(Member{socket, events, 0});
  return true;
}

// The last member fills the gap, so order is not kept and indexes are good only until the next
// Remove. With A, B, C, removing A leaves C, B: a loop standing at index 0 goes on to B, and C
// gets its turn after the next Select, where poll() reports its unread data again.
bool SocketSet::Remove(zqrSocket* socket) {
  for (size_t i = 0; i < m_members.size(); ++i) {
    if (m_members[i].socket != socket) continue;
    m_members[i] = m_members.back();
    m_members.pop_back();
    return true;
  }
  return false;
}

int SocketSet::Select(int32_t ms) {
  // The poll array is rebuilt on each call, because Add and Remove change the member list in
  // between. Entry i must describe member i, as the results are copied back by index.
  m_working.resize(m_members.size());
  for (size_t i = 0; i < m_members.size(); ++i) {
    m_working[i] = pollfd{m_members[i].socket->handle, m_members[i].events, 0};
    // Cleared before polling: when poll() fails or times out the function returns early, and no
    // member may then still look ready from an earlier call.
    m_members[i].ready = 0;
  }
  const int rc = ::poll(m_working.data(), m_working.size(), ms < 0 ? -1 : ms);
  if (rc <= 0) return rc;
  for (size_t i = 0; i < m_members.size(); ++i) m_members[i].ready = m_working[i].revents;
  return rc;
}

// Reads what the last Select stored and makes no system call. A condition counts only for members
// watched for it, since poll() reports POLLHUP and POLLERR even when they were not asked for.
bool SocketSet::IsSet(int32_t member, int32_t which) const {
  if (member < 0 || member >= int32_t(m_members.size())) return false;
  const Member& m = m_members[size_t(member)];
  switch (which) {
    case 0:  // a closed or failed peer reads as readable: the read finds nothing
      return (m.events & POLLIN) != 0 && (m.ready & (POLLIN | POLLHUP | POLLERR)) != 0;
    case 1:
      return (m.events & POLLOUT) != 0 && (m.ready & POLLOUT) != 0;
    case 2:
      return (m.events & POLLPRI) != 0 && (m.ready & (POLLPRI | POLLERR)) != 0;
    default:
      return false;
  }
}

zqrSocket* SocketSet::Get(int32_t member) const {
  if (member < 0 || member >= int32_t(m_members.size())) return nullptr;
  return m_members[size_t(member)].socket;
}

// ---- zqrServer -----------------------------------------------------------------------------

ServerDebuggerHooks Server_DebuggerHooks = {};

zqrServer::zqrServer(bool isRaw) : raw(isRaw) {
  Network_StartWinsock();
  receiveBuffer.resize(kServerReceiveBuffer);
}

zqrServer::~zqrServer() {
  // Debugger clients hold no table slot: nobody else would delete them.
  if (set != nullptr) {
    // Clients with a table slot must be out of the set by now. FreeSocket removes and deletes them
    // before it deletes the server; one left here would not be deleted by this loop.
    for (int32_t i = 0; i < set->Count(); ++i) {
      zqrSocket* member = set->Get(i);
      if (member != listeningSocket && member->debuggerSocket) delete member;
    }
  }
  delete listeningSocket;
  delete set;
}

int32_t zqrServer::Start(int32_t socketKind, int32_t port, int32_t clients) {
  kind = socketKind;
  maxClients = clients;
  if (kind == eSocketType_bluetooth || kind >= 8 || kind < 0) return -1;
  // A second Start replaces the first socket. The pointer stays null until the new socket is bound
  // and, for stream kinds, listening, so Process does nothing after a failed Start.
  delete listeningSocket;
  listeningSocket = nullptr;
  auto* socket = new zqrSocket(kind);
  // Set on the listening socket because AcceptClient looks there to decide whether a new client is
  // a debugger client.
  socket->debuggerSocket = debugger;
  socket->CreateHandle();
  if (socket->handle < 0) {
    Platform_ConsoleWrite(PlatformConsole::Output, "Error: Can't open main server socket\n");
    delete socket;
    return -1;
  }
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_addr = in6addr_any;
  if (loopbackOnly) {
    // 127.0.0.1 as a mapped address of the dual-stack socket.
    any.sin6_addr.s6_addr[10] = 0xFF;
    any.sin6_addr.s6_addr[11] = 0xFF;
    any.sin6_addr.s6_addr[12] = 127;
    any.sin6_addr.s6_addr[15] = 1;
  }
  any.sin6_port = htons(uint16_t(port));
  const int32_t bound = socket->Bind(any);
  if (bound != 0) {
    Platform_ConsoleWrite(PlatformConsole::Output, "cannot bind port ");
    delete socket;
    // Callers are promised a negative code, so a positive error is turned into -1 while a negative
    // one is passed on: 98 gives -1, -5 stays -5.
    return bound < 0 ? bound : -1;
  }
  if (Socket_IsStreamKind(kind)) {
    const int32_t listened = socket->Listen(5);
    if (listened != 0) {
      Platform_ConsoleWrite(PlatformConsole::Output, "cannot listen on selected port");
      delete socket;
      return listened < 0 ? listened : -1;
    }
  }
  listeningSocket = socket;
  // This port is copied into each accepted client and from there into its connect and disconnect
  // events.
  listeningSocket->port = port;
  if (port == 0) {
    // An ephemeral port: the one the system chose is the one clients reach.
    sockaddr_in6 local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket->handle, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
      listeningSocket->port = ntohs(local.sin6_port);
    }
  }
  delete set;
  set = new SocketSet();
  set->Add(listeningSocket, true, false, false);
  return 0;
}

// The id is what events report as the server, and the listening socket carries a copy. Start makes
// a new listening socket without giving it the id, so call this after Start.
void zqrServer::SetId(int32_t slot) {
  id = slot;
  if (listeningSocket != nullptr) listeningSocket->id = slot;
}

// The count falls only when the client really was in the set, so a second call for the same client
// returns false and does not count it twice.
bool zqrServer::RemoveClient(zqrSocket* client) {
  if (set == nullptr || !set->Remove(client)) return false;
  --clientCount;
  return true;
}

void zqrServer::Process() {
  if (listeningSocket == nullptr) return;
  if (Socket_IsStreamKind(kind)) {
    ProcessStream();
  } else {
    ProcessDatagrams();
  }
}

void zqrServer::ProcessDatagrams() {
  NetworkSocketGuard lock;
  if (set->Select(0) <= 0) return;
  for (int32_t i = 0; i < set->Count(); ++i) {
    if (!set->IsSet(i, 0)) continue;
    zqrSocket* socket = set->Get(i);
    // Takes datagrams until nothing is left, so one pass can deliver many. This relies on
    // ReceiveFrom returning at once when none is waiting; otherwise the pass would hang here with
    // SocketMutex held.
    for (;;) {
      const int32_t waiting = socket->BytesAvailable();
      // Grown before the read, because the part of a datagram that does not fit the buffer is
      // lost. The first step goes from 65536 to 98304 bytes, and the buffer is not shrunk again
      // here.
      if (waiting > int32_t(receiveBuffer.size())) receiveBuffer.resize(receiveBuffer.size() + 32768);
      std::string sender;
      int32_t senderPort = 0;
      const int64_t n =
          socket->ReceiveFrom(receiveBuffer.data(), int64_t(receiveBuffer.size()), 0, &sender, &senderPort);
      if (n <= 0) break;
      // A datagram server has no socket per peer, so the sender is noted on the receiving socket
      // itself. It must be there before HandlePacket runs: a data event copies address and port
      // from the socket when it is queued, and the next datagram overwrites them.
      std::snprintf(socket->addressText, sizeof socket->addressText, "%s", sender.c_str());
      socket->port = senderPort;
      socket->otherPort = senderPort;
      HandlePacket(socket, receiveBuffer.data(), int32_t(n), kMessageTypeNone);
    }
  }
}

void zqrServer::ProcessStream() {
  NetworkSocketGuard lock;
  const int ready = set->Select(0);
  if (ready == 0) return;
  // After a failed poll each readiness word is 0, so the loop below finds nothing to do and the
  // pass ends with only the log entry.
  if (ready < 0) Network_LogSocketError();
  // The count is read anew on each turn, since AcceptClient can lengthen the set and ReleaseClient
  // can shorten it while the loop runs.
  for (int32_t i = 0; i < set->Count(); ++i) {
    if (!set->IsSet(i, 0)) continue;
    zqrSocket* member = set->Get(i);
    if (member == listeningSocket) {
      // The listening socket is in the set once, so a pass accepts at most one client. Others stay
      // in the system's queue until later passes.
      AcceptClient();
      continue;
    }
    const bool read = member->ReadStream(this);
    // Both ways out end here, after the read has returned. Only a failed read is passed on as a
    // departure of the peer, which prints the Disconnected line; a client marked for dropping is
    // released without it.
    if (!read || member->dropRequested || member->overLimit) ReleaseClient(member, !read);
  }
}

void zqrServer::AcceptClient() {
  const int handle = listeningSocket->Accept();
  if (handle < 0) return;  // a failed accept takes no slot and is not counted
  auto* client = new zqrSocket(handle, kind);
  client->owner = this;
  client->raw = raw;
  client->port = listeningSocket->port;
  // The count covers clients still waiting for login or upgrade as well as debugger clients. A
  // refused client has not been counted yet, so Refuse has no count to take back.
  if (clientCount >= maxClients) {
    Refuse(client);
    return;
  }
  int32_t slotIndex = -1;
  if (listeningSocket->debuggerSocket) {
    client->debuggerSocket = true;
  } else {
    slotIndex = Network_AllocSocketSlot();
    if (slotIndex < 0) {
      Refuse(client);
      return;
    }
    // The owner entry is how FreeSocket finds the clients of a server that is being freed, and how
    // data events learn the server's id.
    SocketSlot* slot = Network_Slot(slotIndex);
    slot->socket = client;
    slot->owner = this;
    slot->server = nullptr;
  }
  // Counted and added to the set before the greeting is sent, so the failure path below can undo
  // both through RemoveClient, directly or by way of FreeSocket.
  ++clientCount;
  client->id = slotIndex;
  set->Add(client, true, false, false);
  client->ReadPeerAddress();
  Platform_ConsolePrintf(PlatformConsole::Output, "Client(%d) Connected: %s\n", slotIndex, client->addressText);
  // A WebSocket client cannot be greeted yet: it must first send its upgrade request, and
  // UpgradeWebSocket greets it afterwards. Raw servers skip greeting and identity altogether.
  if (!raw && kind != eSocketType_ws) {
    client->clientState = SOCKET_CLIENT_IDENTITY;
    // A short send counts as a failure too, since the peer would be left with a broken greeting.
    // The client can be deleted at once here because none of its reads is running.
    if (client->SendBytes(kHandshakeGreeting, kHandshakeGreetingSize) != kHandshakeGreetingSize) {
      Platform_ConsoleWrite(PlatformConsole::Output, "send error");
      if (client->debuggerSocket) {
        RemoveClient(client);
        delete client;
      } else {
        FreeSocket(slotIndex);  // never greeted, never to be verified: gone without an event
      }
      return;
    }
  }
  if (client->debuggerSocket) client->debuggerBuffer = new Buffer_Standard(packetBufferSize, BUFFER_GROW, 1);
  // The WebSocket test comes before the raw one, because a raw WebSocket client needs the upgrade
  // as well and is reported as connected only after it.
  if (kind == eSocketType_ws) {
    client->clientState = SOCKET_CLIENT_UPGRADE;
  } else if (raw) {
    client->clientState = SOCKET_CLIENT_CONNECTED;
    Network_QueueConnectEvent(id, client->id, client->port, client->otherPort, client->addressText, true);
  }
}

void zqrServer::Refuse(zqrSocket* client) {
  client->ReadPeerAddress();
  Platform_ConsolePrintf(PlatformConsole::Output, "Client Refused: %s\n", client->addressText);
  if (client->SendBytes(kHandshakeFarewell, kHandshakeFarewellSize) != kHandshakeFarewellSize) {
    Platform_ConsoleWrite(PlatformConsole::Output, "send error");
  }
  // The client was never put in the set or in a slot, so closing and deleting it is the whole
  // cleanup.
  client->Close();
  delete client;
}

void zqrServer::ReleaseClient(zqrSocket* client, bool peerClosed) {
  // Copied first because FreeSocket deletes the client, while the disconnect event is queued after
  // that and needs these values.
  const int32_t state = client->clientState;
  const int32_t clientPort = client->port;
  const int32_t clientOtherPort = client->otherPort;
  char address[64];
  std::snprintf(address, sizeof address, "%s", client->addressText);
  if (peerClosed) Platform_ConsolePrintf(PlatformConsole::Output, "Client(%d) Disconnected: %s\n", client->id, address);
  if (client->debuggerSocket) {
    // The hook runs while the client still exists. Debugger clients raise no networking event, so
    // this is how their departure is told.
    if (Server_DebuggerHooks.disconnected) Server_DebuggerHooks.disconnected();
    if (RemoveClient(client)) {
      client->Close();
      client->clientState = SOCKET_CLIENT_CLOSED;
      delete client;
    }
    return;
  }
  // The client's slot index comes back and names it in the event. The client pointer must not be
  // used below this line.
  const int32_t released = FreeSocket(client);
  // Only a client the scripts were told of is reported gone: one still
  // waiting for its identity block or its upgrade leaves silently.
  if (state == SOCKET_CLIENT_CONNECTED) {
    Network_QueueConnectEvent(id, released, clientPort, clientOtherPort, address, false);
  }
}

void Server_DropClient(zqrSocket* client) { client->dropRequested = true; }

void zqrServer::HandlePacket(zqrSocket* client, const uint8_t* data, int32_t length, int32_t messageType) {
  // One read can hand over several packets. Once the client is marked, the rest are ignored, so
  // nothing after a failed login is acted on.
  if (client->dropRequested) return;
  // States move from UPGRADE (WebSocket only) through IDENTITY (skipped when raw) to CONNECTED.
  // Each of the first two consumes the packet that it checks.
  if (client->clientState == SOCKET_CLIENT_UPGRADE) {
    UpgradeWebSocket(client, data, length);
    return;
  }
  if (client->clientState == SOCKET_CLIENT_IDENTITY) {
    if (!Handshake_IdentityMatches(data, length)) {
      Platform_ConsoleWrite(PlatformConsole::Output, "ERROR: login failed\n");
      Server_DropClient(client);
      return;
    }
    uint8_t confirmation[kHandshakeConfirmSize];
    Handshake_WriteConfirmation(confirmation);
    if (kind == eSocketType_ws) {
      client->SendWebSocket(confirmation, kHandshakeConfirmSize, false, false);
    } else {
      client->SendBytes(confirmation, kHandshakeConfirmSize);
    }
    // ReleaseClient reports a departure only in this state, so setting it together with the
    // connect event keeps connects and disconnects in pairs.
    client->clientState = SOCKET_CLIENT_CONNECTED;
    if (client->debuggerSocket) {
      if (Server_DebuggerHooks.destroyIPSocket) Server_DebuggerHooks.destroyIPSocket();
      if (Server_DebuggerHooks.setConnected) Server_DebuggerHooks.setConnected(true);
    } else {
      Network_QueueConnectEvent(id, client->id, client->port, client->otherPort, client->addressText, true);
    }
    return;
  }
  const bool datagram = Socket_IsDatagramKind(kind);
  // On datagram servers the receiving socket itself stands in as client and goes through no login,
  // so its state is not asked for.
  if (client->clientState != SOCKET_CLIENT_CONNECTED && !datagram) return;
  if (client->debuggerSocket && client->debuggerBuffer != nullptr && length >= 8) {
    uint32_t words[2];
    // Copied rather than read through a cast pointer, as the packet may start at any address.
    std::memcpy(words, data, sizeof words);
    if (words[0] == kDebuggerPacketMagic && words[1] == kDebuggerPacketHeaderSize) {
      if (Server_DebuggerHooks.processPacket) {
        // The same reply buffer serves each packet, so it is rewound to let the new reply start at
        // 0.
        client->debuggerBuffer->Seek(BUFFER_SEEK_START, 0);
        Server_DebuggerHooks.processPacket(client, client->debuggerBuffer, data, length);
      }
      // A packet with the debugger header ends here even when no hook is installed; it does not
      // become a data event.
      return;
    }
  }
  if (datagram && length >= int32_t(kPacketHeaderSize)) {
    uint32_t words[3];
    std::memcpy(words, data, sizeof words);
    // The sum is made in 64 bits so that a huge size word cannot wrap round and pass. With 100
    // bytes after the header, a size of 100 fits and those bytes are delivered without the header;
    // a size of 101 fails, and the datagram is delivered whole, header included.
    if (words[0] == kPacketMagic && words[1] == kPacketHeaderSize &&
        uint64_t(words[2]) + kPacketHeaderSize <= uint64_t(length)) {
      data += kPacketHeaderSize;
      length = int32_t(words[2]);
    }
  }
  client->DeliverData(length, data, messageType);
}

namespace {

// The bytes of a request as the failure line shows them.
void ServerLogRequestData(const uint8_t* data, int32_t length) {
  std::string out = "Request data:";
  char cell[8];
  for (int32_t i = 0; i < length; ++i) {
    // The bytes 71, 69, 10 come out as " G E 0a". A zero byte is written as 00, so it cannot cut
    // the line short when it is printed as a C string.
    if (data[i] > 31) {
      std::snprintf(cell, sizeof cell, " %c", data[i]);
    } else {
      std::snprintf(cell, sizeof cell, " %02x", data[i]);
    }
    out += cell;
  }
  out += "\n";
  Platform_ConsoleWrite(PlatformConsole::Output, out.c_str());
}

bool ServerHeaderIs(const std::string& line, size_t colon, const char* name) {
  // Comparing the length first keeps longer names from matching by their beginning: in
  // "Upgrade-Insecure-Requests" the colon is at 25, not at 7.
  return colon == std::strlen(name) && line.compare(0, colon, name) == 0;
}

}  // namespace

void zqrServer::UpgradeWebSocket(zqrSocket* client, const uint8_t* data, int32_t length) {
  const char* reason = nullptr;
  const std::string request(reinterpret_cast<const char*>(data), size_t(std::max(length, 0)));
  if (length < 4 || request.compare(0, 3, "GET") != 0) {
    reason = "first packet isn't a HTTP request";
  } else if (request.find("\r\n\r\n") == std::string::npos && request.find("\n\n") == std::string::npos) {
    // The request goes on in the next read; its headers may not grow past the limit.
    if (int64_t(length) >= kNetMaxUpgradeHeaders) {
      Platform_ConsolePrintf(PlatformConsole::Output,
                             "Socket(%d): WebSocket upgrade request over %lld bytes, dropping the client\n", client->id,
                             static_cast<long long>(kNetMaxUpgradeHeaders));
      Server_DropClient(client);
      return;
    }
    // Parsing starts from the first byte on each call, so this relies on the kept bytes being put
    // in front of the next read. The length tested above is therefore that of the whole request so
    // far.
    client->KeepPartialPacket(data, data + length);
    return;
  }
  bool haveUpgrade = false;
  bool haveConnection = false;
  std::string key;
  bool haveKey = false;
  size_t at = 0;
  // Takes one line per turn and stops at the first bad header. The line end found is a CR or an
  // LF, so at least one character is skipped and the loop always moves on. The request line and
  // the blank line match no header name.
  while (reason == nullptr && at < request.size()) {
    size_t end = request.find_first_of("\r\n", at);
    if (end == std::string::npos) end = request.size();
    const std::string line = request.substr(at, end - at);
    at = end;
    if (at < request.size() && request[at] == '\r') ++at;
    if (at < request.size() && request[at] == '\n') ++at;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Skips the colon and the space after it: in "Upgrade: websocket" the colon is at 7 and the
    // value starts at 9. The test keeps substr from throwing on a bare "Upgrade:", where 9 is past
    // the size of 8 and the value is empty.
    const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
    if (ServerHeaderIs(line, colon, "Upgrade")) {
      haveUpgrade = true;
      if (value.compare(0, 9, "websocket") != 0) reason = "'Upgrade' is not 'websocket'";
    } else if (ServerHeaderIs(line, colon, "Connection")) {
      haveConnection = true;
      if (value.find("Upgrade") == std::string::npos) reason = "'Connection' does not contain 'Upgrade'";
    } else if (ServerHeaderIs(line, colon, "Sec-WebSocket-Key")) {
      haveKey = true;
      key = value;
    }
  }
  // Missing headers can be told only after the last line, since headers may come in any order.
  if (reason == nullptr) {
    if (!haveKey) {
      reason = "'Sec-WebSocket-Key' was not sent";
    } else if (!haveConnection) {
      reason = "'Connection' was not sent";
    } else if (!haveUpgrade) {
      reason = "'Upgrade' was not sent";
    }
  }
  if (reason != nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): WS handshake failed (%s).\n", client->id, reason);
    if (std::strcmp(reason, "first packet isn't a HTTP request") == 0) ServerLogRequestData(data, length);
    Server_DropClient(client);
    return;
  }
  // Sent as plain HTTP bytes, because frames begin only after this reply. The accept value is
  // computed from the client's key, which lets the client check that its own request was answered.
  const std::string reply =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
      WebSocket_AcceptValue(key) + "\r\n\r\n";
  client->SendBytes(reply.data(), int64_t(reply.size()));
  Platform_ConsolePrintf(PlatformConsole::Output,
                         "Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", client->id);
  if (raw) {
    client->clientState = SOCKET_CLIENT_CONNECTED;
    Network_QueueConnectEvent(id, client->id, client->port, client->otherPort, client->addressText, true);
  } else {
    // The greeting held back in AcceptClient goes out now, as a frame. The connect event waits
    // until HandlePacket has checked the identity block.
    client->clientState = SOCKET_CLIENT_IDENTITY;
    client->SendWebSocket(kHandshakeGreeting, kHandshakeGreetingSize, false, false);
  }
}
