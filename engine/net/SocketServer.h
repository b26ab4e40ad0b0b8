// Servers: a listening (stream) or receiving (datagram) socket, the set of
// its accepted clients, and the rules by which clients are accepted,
// refused, greeted, verified, upgraded to WebSocket, read and dropped. A
// server started as a debugger server hands its logged-in clients' debugger
// packets to the debugger link instead of raising events.
// Invariants: every accepted client sits in its own table slot with this
// server as owner and in the set, counted in clientCount; a client is never
// deleted while one of its reads is running (failures only mark it, the
// pass releases it after the read); a dropped client raises no event unless
// it had reached the connected state.
#pragma once

#include <poll.h>

#include <cstdint>
#include <vector>

#include "engine/net/Socket.h"

class IBuffer;

constexpr int32_t kServerMaxClients = 1014;
constexpr int32_t kServerPacketBufferSize = 131072;
constexpr int32_t kServerReceiveBuffer = 65536;
constexpr int32_t kSocketSetCapacity = 1024;

// The poll set of a server: members in a list, each with the events it is
// watched for; Select fills a readiness word per member, which Remove moves
// along with the member it moves.
class SocketSet {
 public:
  bool Add(zqrSocket* socket, bool read, bool write, bool error);
  bool Remove(zqrSocket* socket);
  // Waits up to ms (below 0: no limit, 0: no wait); poll()'s result.
  int Select(int32_t ms);
  // Whether member index was ready for which (0 read, 1 write, 2 error) at the last Select.
  bool IsSet(int32_t member, int32_t which) const;
  zqrSocket* Get(int32_t member) const;
  int32_t Count() const { return int32_t(m_members.size()); }

 private:
  struct Member {
    zqrSocket* socket;
    short events;
    short ready;
  };
  std::vector<Member> m_members;
  std::vector<pollfd> m_working;
};

class zqrServer {
 public:
  explicit zqrServer(bool raw);
  ~zqrServer();
  zqrServer(const zqrServer&) = delete;
  zqrServer& operator=(const zqrServer&) = delete;

  // 0 when listening (or receiving), else a negative code.
  int32_t Start(int32_t kind, int32_t port, int32_t maxClients);
  void SetId(int32_t slot);
  // Takes the client out of the set; true (and one client fewer) when it was in it.
  bool RemoveClient(zqrSocket* client);
  // One service pass (takes SocketMutex).
  void Process();
  // What the server does with each packet a client (or, on datagram
  // servers, the listening socket) received.
  void HandlePacket(zqrSocket* client, const uint8_t* data, int32_t length, int32_t messageType);
  void UpgradeWebSocket(zqrSocket* client, const uint8_t* data, int32_t length);

  zqrSocket* listeningSocket = nullptr;
  SocketSet* set = nullptr;
  NetBytes receiveBuffer;
  int32_t packetBufferSize = kServerPacketBufferSize;
  int32_t id = -1;
  bool raw;
  // Set before Start: the listening socket (and so every client) serves the
  // debugger link; loopbackOnly binds 127.0.0.1 instead of every address.
  bool debugger = false;
  bool loopbackOnly = false;
  int32_t kind = 0;
  int32_t maxClients = kServerMaxClients;
  int32_t clientCount = 0;

 private:
  void ProcessStream();
  void ProcessDatagrams();
  void AcceptClient();
  void Refuse(zqrSocket* client);
  // The peer has gone (or the client was marked to drop): released, with the
  // disconnect event when it had connected.
  void ReleaseClient(zqrSocket* client, bool peerClosed);
};

// The debugger link, above this area. Empty entries: debugger packets are
// dropped and logins and departures go unreported.
struct ServerDebuggerHooks {
  // A packet whose first words are the debugger magic and 44, from a
  // logged-in debugger client; reply is the client's packet buffer at 0.
  void (*processPacket)(zqrSocket* client, IBuffer* reply, const uint8_t* data, int32_t length);
  // A debugger client completed its login (the ping stops, then connected).
  void (*destroyIPSocket)();
  void (*setConnected)(bool connected);
  // A debugger client has gone: its breakpoints are dropped and the game resumes.
  void (*disconnected)();
};
extern ServerDebuggerHooks Server_DebuggerHooks;

// A client that failed its login or upgrade, or sent over the limits: marked
// here and released by its server's pass once its read has ended.
void Server_DropClient(zqrSocket* client);
