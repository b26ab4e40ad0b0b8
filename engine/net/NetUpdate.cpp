// The per-frame network pass and the progress of connects that did not
// wait. A socket that is connecting, opening a WebSocket or handshaking is
// not read by the pass; when any of those ends, exactly one connect-result
// event says how.
#include <algorithm>

#include "engine/net/Handshake.h"
#include "engine/net/NetMulticast.h"
#include "engine/net/Rely.h"
#include "engine/net/Socket.h"
#include "engine/net/SocketServer.h"
#include "engine/net/SocketTable.h"
#include "engine/net/WebSocketClient.h"
#include "engine/platform/Console.h"
#include "engine/value/ClockUtil.h"

// Moves unfinished connects forward and runs the frame's network reads. UpdateConnection takes a
// socket through connecting or WebSocket opening, then through the handshake if one was requested,
// and queues the result when the last stage ends. Network_Update does this for the slots in use
// before it serves servers and reads client sockets, so a connect that completes can be read in
// the same pass. The reliable layer's timers run after the slots.
void zqrSocket::UpdateConnection() {
  const int64_t now = Timing_Microseconds();
  // Microseconds against milliseconds: a time-out of 4000 allows 4,000,000. The cast comes before
  // the multiplication so that a long time-out cannot overflow 32 bits.
  const bool withinTime = now - connectStart <= int64_t(Network_ConnectTimeout()) * 1000;
  // With a handshake requested no event is queued yet, because the handshake's own end will queue
  // it; queuing here too would report the connect twice.
  const auto startHandshakeOrSucceed = [this] {
    if (handshakeRequested) {
      handshakeStep = 0;
      handshaking = true;
    } else {
      Network_QueueConnectResultEvent(id, true);
    }
  };
  if (connecting) {
    const int32_t state = PollConnect();
    if (state == 0 && withinTime) return;
    // State 0 gets here after the time is up and then fails like a refused connect. State 1 is
    // accepted even when it is seen late.
    if (state == 0) {
      Platform_ConsolePrintf(PlatformConsole::Output,
                             "Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", id,
                             static_cast<long long>(connectStart), static_cast<long long>(now));
    }
    connecting = false;
    if (state == 1) {
      startHandshakeOrSucceed();
      return;
    }
    Close();
    Network_QueueConnectResultEvent(id, false);
    return;
  }
  if (webSocketOpening) {
    // A missing client counts as a failed opening, state 2.
    const int32_t state = webSocketClient != nullptr ? webSocketClient->PollConnection() : 2;
    if (state == 0 && withinTime) return;
    if (state == 0) {
      Platform_ConsolePrintf(PlatformConsole::Output,
                             "Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", id,
                             static_cast<long long>(connectStart), static_cast<long long>(now));
    }
    webSocketOpening = false;
    if (state == 1) {
      startHandshakeOrSucceed();
      return;
    }
    webSocketClient.reset();
    Network_QueueConnectResultEvent(id, false);
    return;
  }
  if (handshaking) {
    // Step 1 means more data is needed, 2 means accepted and 0 means refused, which also drops the
    // connection.
    const int32_t step = ProcessQVSHandshakeData2(this);
    if (step == 1) return;
    handshaking = false;
    if (step == 0) {
      webSocketClient.reset();
      webSocketOpening = false;
      Close();
    }
    Network_QueueConnectResultEvent(id, step == 2);
  }
}

void Network_Update() {
  const bool interfacesChanged = Network_RefreshInterfaces();
  NetworkSocketGuard lock;
  for (int32_t i = 0; i < kSocketSlotCount; ++i) {
    SocketSlot* slot = Network_Slot(i);
    if (!slot->inUse) continue;
    if (slot->socket != nullptr) {
      if (interfacesChanged && slot->socket->multicast) {
        slot->socket->UpdateMulticastGroups(Network_LinkLocalInterfaces());
      }
      slot->socket->UpdateConnection();
    }
    if (slot->server != nullptr) {
      zqrSocket* listener = slot->server->listeningSocket;
      if (interfacesChanged && listener != nullptr && listener->multicast) {
        listener->UpdateMulticastGroups(Network_LinkLocalInterfaces());
      }
      slot->server->Process();
      continue;
    }
    zqrSocket* socket = slot->socket;
    // A socket with an owner is read through its server, and an empty receive buffer marks a
    // socket not set up for reading.
    if (socket == nullptr || socket->receiveBuffer.empty() || socket->owner != nullptr || socket->connecting ||
        socket->webSocketOpening || socket->handshaking) {
      continue;
    }
    if (Socket_IsStreamKind(socket->kind)) {
      socket->ReadStream(nullptr);
    } else if (Socket_IsDatagramKind(socket->kind)) {
      socket->ReceiveDatagrams();
    }
  }
  Rely_Update();
}

// Runs the servers' share of Network_Update alone, without connect progress, client reads or the
// reliable layer's timers.
void Network_ServeServers() {
  NetworkSocketGuard lock;
  for (int32_t i = 0; i < kSocketSlotCount; ++i) {
    SocketSlot* slot = Network_Slot(i);
    if (slot->inUse && slot->server != nullptr) slot->server->Process();
  }
}
