// Connecting sockets: ConnectWrap for the connect built-ins (plain sockets
// through zqrSocket::Connect, WebSocket kinds through a WebSocket client),
// waiting up to the connect time-out unless g_network_async_connect is set.
#pragma once

#include <cstdint>

class zqrSocket;

// 0 when connected (and greeted when asked) or when the connect was only
// started; otherwise a negative code. For WebSocket kinds host is a
// WebSocket address and a port other than 0 replaces the address's.
int32_t ConnectWrap(zqrSocket* socket, const char* host, int32_t port, bool handshake);
// A new WebSocket client for the socket's parsed address and sub-protocol.
void Socket_StartWebSocketClient(zqrSocket* socket);

// Between the tries of a waiting connect or handshake: this program's own
// servers are served, then realMs of real time pass (a clock that real
// waiting does not move, the virtual one, is moved by as much).
void Socket_ServeWhileWaiting(int32_t realMs);
constexpr int32_t kConnectWaitStepMs = 50;
