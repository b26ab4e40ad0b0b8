// The WebSocket client of ws and wss sockets. One worker thread per client
// does all of its network work (connect, TLS, the upgrade, reading frames,
// writing queued messages, answering pings); the main thread only polls,
// queues sends and takes whole received messages. Invariants: the flags and
// queues are shared only under their own locks (state, then never receive
// inside it; send queue apart); the worker is joined before the client is
// gone; at most kNetMaxPacket bytes of received messages wait at a time, and
// the worker stops reading until they are taken.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/net/WebSocketFrame.h"
#include "engine/platform/Thread.h"

constexpr int32_t kWebSocketReceiveStep = 4096;
constexpr const char* kWebSocketAgent = "Quorvane";

class WebSocketClient {
 public:
  virtual ~WebSocketClient();
  // 0 still connecting, 1 connected, 2 failed.
  virtual int32_t PollConnection() = 0;
  // The same after waiting up to ms (below 0: without limit); 0 when the time ran out.
  virtual int32_t WaitForConnection(int32_t ms) = 0;
  // Queues one message; false when not connected.
  virtual bool Send(const void* data, size_t size, bool text) = 0;
  // One whole received message, valid until the next Receive; false when none waits.
  virtual bool Receive(const uint8_t** data, size_t* size, bool* text) = 0;
  virtual bool IsDisconnected() = 0;
};

// The certificate authorities a wss client trusts: a PEM file, or the
// system's store when empty (the default).
void WebSocket_SetTrustFile(const char* path);

class ZqrWebSocketClient final : public WebSocketClient {
 public:
  // Starts connecting at once on the worker; the result comes through
  // PollConnection or WaitForConnection.
  ZqrWebSocketClient(int32_t socketId, const WebSocketUrl& address, const char* protocol);
  ~ZqrWebSocketClient() override;

  int32_t PollConnection() override;
  int32_t WaitForConnection(int32_t ms) override;
  bool Send(const void* data, size_t size, bool text) override;
  bool Receive(const uint8_t** data, size_t* size, bool* text) override;
  bool IsDisconnected() override;

  // Socket reads done by the worker since the start (each at most 4,096 bytes).
  int64_t ReadCalls() const;

  struct Impl;

 private:
  static void ThreadMain(void* self);

  Impl* m_impl;
  CPlatformThread m_thread;
};
