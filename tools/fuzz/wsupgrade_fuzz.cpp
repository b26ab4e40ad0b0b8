// Fuzz target of the WebSocket server's upgrade-request reader: the input
// arrives at a non-raw kind-6 server's client in reads whose size byte 0
// gives. The client must end upgraded, marked to drop, or still waiting with
// no more pending bytes than the header limit allows.
// Built with -DWSUPGRADE_FUZZ_WRITE_SEEDS it is instead a program that writes
// a seed corpus to a folder.
// Build and run: scripts/fuzz.sh wsupgrade [seconds]
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/net/NetLimits.h"
#include "engine/net/Socket.h"
#include "engine/net/SocketServer.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifndef WSUPGRADE_FUZZ_ENTRY
#define WSUPGRADE_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

#ifdef WSUPGRADE_FUZZ_WRITE_SEEDS
int main(int argc, char** argv) {
  const std::vector<std::string> seeds = {
      std::string("\x40") +
          "GET /chat HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
      std::string("\x05") + "GET / HTTP/1.1\rUpgrade: websocket\nConnection: Upgrade\r\nSec-WebSocket-Key:\r\n\r\n",
      std::string("\x01") + "POST / HTTP/1.1\r\n\r\n",
      std::string("\x10") + "GET / HTTP/1.1\r\nupgrade: websocket\r\n",
  };
  return FuzzSeeds_Main(argc, argv, seeds, [](const std::string& s) { return FuzzSeedBytes{s.data(), s.size()}; });
}
#else
extern "C" int WSUPGRADE_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t step = size_t(data[0]) + 1;
  zqrServer server(false);
  server.kind = eSocketType_ws;
  zqrSocket client(eSocketType_ws);
  client.owner = &server;
  client.clientState = SOCKET_CLIENT_UPGRADE;
  for (size_t at = 1; at < size && !client.dropRequested; at += step) {
    // Each read is a copy of exactly its bytes, so a read past them is caught.
    std::vector<uint8_t> chunk(data + at, data + std::min(size, at + step));
    const uint8_t* position = chunk.data();
    const uint8_t* end = chunk.data() + chunk.size();
    const uint8_t* packet = nullptr;
    int32_t length = 0;
    while (!client.dropRequested && client.clientState == SOCKET_CLIENT_UPGRADE &&
           client.UnpackQVS(&position, &end, &packet, &length)) {
      server.HandlePacket(&client, packet, length, kMessageTypeNone);
    }
    if (client.partialPending < 0 || client.partialPending > kNetMaxUpgradeHeaders) std::abort();
  }
  const bool settled = client.dropRequested || client.clientState == SOCKET_CLIENT_IDENTITY ||
                       client.clientState == SOCKET_CLIENT_UPGRADE;
  if (!settled) std::abort();
  return 0;
}
#endif
