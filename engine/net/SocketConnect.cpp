// Connecting a zqrSocket: a system connect that waits up to the connect
// time-out or returns at once and is finished by the per-frame pass, and
// ConnectWrap, which also opens WebSocket clients. Whatever fails closes the
// handle, so a failed socket can simply be connected again.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "engine/net/Handshake.h"
#include "engine/net/NetAddress.h"
#include "engine/net/Socket.h"
#include "engine/net/SocketConnect.h"
#include "engine/net/SocketTable.h"
#include "engine/net/WebSocketClient.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/value/ClockUtil.h"

// Takes an outgoing socket from host and port to a usable connection. ConnectWrap is the entry:
// WebSocket kinds go through a parsed URL and a client object, other kinds through Connect. With
// g_network_async_connect on it then returns at once, otherwise it waits for the result and runs
// the requested handshake. The socket's connecting, webSocketOpening, handshakeRequested and
// connectStart fields carry an unfinished attempt between calls. Connect and ConnectWrap return 0
// for success or a started attempt, while PollConnect returns 1 for connected and 0 for still
// pending.
int32_t zqrSocket::Connect(const char* host, int32_t toPort) {
  sockaddr_in6 address;
  if (!Network_ResolveAddress(host, &address)) return -1;
  address.sin6_port = htons(uint16_t(toPort));
  std::snprintf(addressText, sizeof addressText, "%s", Network_AddressPortText(address).c_str());
  port = toPort;
  if (handle < 0) {
    const int32_t rc = CreateHandle();
    // Without a handle a result of 0 becomes -1, since 0 would tell the caller the connect had
    // worked.
    if (handle < 0) return rc != 0 ? rc : -1;
  }
  int on = 1;
  int off = 0;
  setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  linger l{};
  // Linger on with zero seconds makes close drop unsent data and reset the connection instead of
  // lingering.
  l.l_onoff = 1;
  l.l_linger = 0;
  if (setsockopt(handle, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Error (0x%08x): Could not set socket option\n",
                           Network_LastSocketError());
  }
  // Lets the IPv6 socket reach IPv4 peers through mapped addresses; this has to be set before the
  // connect.
  setsockopt(handle, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  // Non-blocking mode makes connect return at once, so the poll below bounds the wait rather than
  // the system's own time-out.
  const int fileFlags = fcntl(handle, F_GETFL, 0);
  if (fileFlags < 0 || fcntl(handle, F_SETFL, fileFlags | O_NONBLOCK) != 0) {
    Platform_ConsolePrintf(PlatformConsole::Output, "ioctlsocket failed with error: %ld\n",
                           long(Network_LastSocketError()));
  }
  const int rc = ::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (rc != 0 && errno != EINPROGRESS) {
    // Read before the print and Close, either of which may overwrite errno.
    const uint32_t error = Network_LastSocketError();
    Network_SetLastResult(errno);
    Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Connection to %s failed (%u)\n", id, host, error);
    Close();
    return rc;
  }
  // A connect that succeeded immediately takes this path too; the handle stays non-blocking and 0
  // only means started.
  if (g_network_async_connect) {
    connecting = true;
    connectStart = Timing_Microseconds();
    return 0;
  }
  pollfd p{handle, POLLOUT, 0};
  const int ready = ::poll(&p, 1, Network_ConnectTimeout());
  if (ready > 0) {
    // Writable does not mean connected: a refused connect also wakes the poll, and SO_ERROR tells
    // the two apart.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Connection to %s failed (unknown error)\n", id,
                             host);
    } else if (error == 0) {
      // Only the waiting path restores blocking mode; the flags are read again so that no other
      // flag changes.
      const int current = fcntl(handle, F_GETFL, 0);
      if (current >= 0) fcntl(handle, F_SETFL, current & ~O_NONBLOCK);
      return 0;
    } else {
      Network_SetLastResult(error);
      Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Connection to %s failed (%u)\n", id, host,
                             Network_WinsockError(error));
    }
  } else {
    Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Connection to %s failed (timeout)\n", id, host);
  }
  Close();
  return -1;
}

// Checks without waiting. It neither closes the handle nor clears connecting, so both are left to
// the caller.
int32_t zqrSocket::PollConnect() {
  if (handle < 0) return -1;
  pollfd p{handle, POLLOUT, 0};
  if (::poll(&p, 1, 0) <= 0) return 0;
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Connection failed (unknown error)\n", id);
    return -1;
  }
  if (error != 0) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Connection failed (%u)\n", id,
                           Network_WinsockError(error));
    return -1;
  }
  return 1;
}

// Serves the servers once, then waits realMs; with 0 it only serves.
void Socket_ServeWhileWaiting(int32_t realMs) {
  Network_ServeServers();
  if (realMs <= 0) return;
  const int64_t before = Timing_Microseconds();
  ::poll(nullptr, 0, realMs);
  // If the clock stood still during the real wait it is advanced by hand, in microseconds: 5 ms
  // becomes 5000.
  if (Timing_Microseconds() == before) Platform_ClockSleep(int64_t(realMs) * 1000);
}

void Socket_StartWebSocketClient(zqrSocket* socket) {
  // Destroys the old client before the new one is built; the assignment alone would have both
  // alive for a moment.
  socket->webSocketClient.reset();
  socket->webSocketClient = std::make_unique<ZqrWebSocketClient>(
      socket->id, *socket->webSocketAddress,
      socket->webSocketProtocol.empty() ? nullptr : socket->webSocketProtocol.c_str());
}

int32_t ConnectWrap(zqrSocket* socket, const char* host, int32_t port, bool handshake) {
  const bool webSocket = Socket_IsWebSocketKind(socket->kind);
  if (webSocket) {
    try {
      socket->webSocketAddress = std::make_unique<WebSocketUrl>(
          WebSocket_ParseUrl(host, socket->kind == eSocketType_wss ? WEBSOCKET_WSS : WEBSOCKET_WS));
    } catch (const std::runtime_error&) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Unable to parse WebSocket URL '%s'\n",
                             host != nullptr ? host : "");
      return -1;
    }
    // A reference, so the changes below reach the stored address that Socket_StartWebSocketClient
    // reads later.
    WebSocketUrl& url = *socket->webSocketAddress;
    if (socket->kind == eSocketType_wss && url.kind != WEBSOCKET_WSS) {
      Platform_ConsolePrintf(PlatformConsole::Output,
                             "Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n", host);
      url.kind = WEBSOCKET_WSS;
      // Only port 80 is swapped: 80 becomes 443, but 8080 stays.
      if (url.port == 80) url.port = 443;
    }
    // A non-zero argument overrides the URL's port, even one just changed to 443.
    if (port != 0) url.port = uint16_t(port);
    socket->port = url.port;
    std::snprintf(socket->addressText, sizeof socket->addressText, "%s", url.host.c_str());
  }
  socket->handshakeRequested = handshake;
  socket->connectStart = Timing_Microseconds();
  if (webSocket) {
    Socket_StartWebSocketClient(socket);
    socket->webSocketOpening = true;
  } else {
    const int32_t rc = socket->Connect(host, port);
    if (rc != 0) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Socket ConnectWrap failed error:%d\n", rc);
      // Positive codes passed up from CreateHandle become -1, so a failure here is always
      // negative.
      return rc > 0 ? -1 : rc;
    }
  }
  if (g_network_async_connect) {
    Platform_ConsolePrintf(PlatformConsole::Output,
                           "ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                           handshake ? 1 : 0, socket->id);
    return 0;
  }
  if (webSocket) {
    Platform_ConsolePrintf(PlatformConsole::Output,
                           "Socket(%d): Waiting for synchronous connection to %s to complete...\n", socket->id,
                           socket->webSocketAddress->host.c_str());
    int32_t state = 0;
    // Milliseconds to microseconds, to match the clock: 4000 becomes 4,000,000.
    const int64_t limit = int64_t(Network_ConnectTimeout()) * 1000;
    while (state == 0 && Timing_Microseconds() - socket->connectStart <= limit) {
      const int64_t before = Timing_Microseconds();
      state = socket->webSocketClient->WaitForConnection(kConnectWaitStepMs);
      // A clock that real waiting does not move (the virtual one) is moved by the wait.
      if (state == 0 && Timing_Microseconds() == before) Platform_ClockSleep(kConnectWaitStepMs * 1000);
      // Lets servers in this same process make progress during the wait; 0 because
      // WaitForConnection has already waited.
      if (state == 0) Socket_ServeWhileWaiting(0);
    }
    socket->webSocketOpening = false;
    // State 0 here means the time ran out, and it fails like any other state but 1.
    if (state != 1) {
      socket->webSocketClient.reset();
      return -1;
    }
  }
  if (handshake && !Socket_RunHandshake(socket)) {
    socket->webSocketClient.reset();
    socket->webSocketOpening = false;
    socket->Close();
    return -1;
  }
  Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Synchronous connection completed\n", socket->handle);
  return 0;
}
