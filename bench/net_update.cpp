// The per-frame network pass: with no sockets (its usual cost), with all
// 1,024 slots holding sockets that have nothing to read (the table walk;
// they have no system handle, so a small descriptor limit does not matter),
// and with a server echoing framed packets to 64 clients of the same
// program: each round every client sends one 256-byte packet, the server's
// events echo it back as a script would, and the clients read the echoes.
// Recorded (RelWithDebInfo, shared 8-core machine under load): empty pass
// 0.6 us, 1,024 idle sockets 17 us, a 64-client echo round 2.9 ms (both
// passes, 128 packets, buffers and events).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/data/Async.h"
#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsMap.h"
#include "engine/net/NetRegister.h"
#include "engine/net/Socket.h"
#include "engine/net/SocketConnect.h"
#include "engine/net/SocketServer.h"
#include "engine/net/SocketTable.h"
#include "engine/platform/Console.h"

namespace {

void EmptyNetworkPass(benchmark::State& state) {
  Net_Register();
  Network_ClearSlots();
  for (auto _ : state) Network_Update();
}
BENCHMARK(EmptyNetworkPass);

void FullTablePass(benchmark::State& state) {
  Net_Register();
  Network_ClearSlots();
  for (int32_t i = 0; i < kSocketSlotCount; ++i) {
    const int32_t index = Network_AllocSocketSlot();
    auto* socket = new zqrSocket(eSocketType_tcp);
    socket->id = index;
    socket->AllocReceiveBuffer(kSocketReceiveBuffer);
    Network_Slot(index)->socket = socket;
  }
  for (auto _ : state) Network_Update();
  Network_ClearSlots();
}
BENCHMARK(FullTablePass)->Unit(benchmark::kMicrosecond);

int64_t g_echoed = 0;

// The server's data events send their packet back on the client that sent it.
void EchoDispatch(int32_t number) {
  if (number != ASYNC_EVENT_NETWORKING) return;
  CDS_Dictionary* map = DsMap_Get(Async_CurrentMap());
  if (map == nullptr) return;
  int32_t id = -1;
  int32_t buffer = -1;
  bool fromServer = false;
  for (DsMapNode* n = map->First(); n != nullptr; n = map->Next(n)) {
    const char* key = RValue_StringText(&n->entry.key);
    if (key == nullptr) continue;
    if (std::strcmp(key, "id") == 0) id = int32_t(RValue_GetReal(&n->entry.value));
    if (std::strcmp(key, "buffer") == 0) buffer = RValue_RefIndex(&n->entry.value);
    if (std::strcmp(key, "server") == 0) fromServer = true;
  }
  IBuffer* b = Buffer_Get(buffer);
  SocketSlot* slot = Network_Slot(id);
  if (!fromServer || b == nullptr || slot == nullptr || slot->socket == nullptr) return;
  slot->socket->SendPacket(b->data, b->usedSize);
  ++g_echoed;
}

void EchoToSixtyFourClients(benchmark::State& state) {
  Net_Register();
  Network_ClearSlots();
  Async_Hooks.dispatchEvent = &EchoDispatch;
  const int32_t serverSlot = Network_AllocSocketSlot();
  auto* server = new zqrServer(false);
  Network_Slot(serverSlot)->server = server;
  if (server->Start(eSocketType_tcp, 0, 64) != 0) {
    state.SkipWithError("no server");
    return;
  }
  server->SetId(serverSlot);
  Network_SetConnectTimeout(2000);
  CConsoleCapture quiet(PlatformConsole::Output);  // 64 handshakes' worth of log lines
  std::vector<zqrSocket*> clients;
  for (int i = 0; i < 64; ++i) {
    const int32_t index = Network_AllocSocketSlot();
    auto* client = new zqrSocket(eSocketType_tcp);
    client->id = index;
    client->AllocReceiveBuffer(kSocketReceiveBuffer);
    Network_Slot(index)->socket = client;
    if (ConnectWrap(client, "127.0.0.1", server->listeningSocket->port, true) != 0) {
      state.SkipWithError("a client did not connect");
      return;
    }
    clients.push_back(client);
  }
  Async_ProcessRequests();
  const std::vector<uint8_t> payload(256, 0x5A);
  g_echoed = 0;
  for (auto _ : state) {
    for (zqrSocket* c : clients) c->SendPacket(payload.data(), int32_t(payload.size()));
    Network_Update();
    Async_ProcessRequests();
    Network_Update();
    Async_ProcessRequests();
  }
  state.counters["echoed"] = double(g_echoed);
  state.SetBytesProcessed(int64_t(state.iterations()) * 64 * 2 * int64_t(payload.size()));
  Network_ClearSlots();
  Network_SetConnectTimeout(kDefaultConnectTimeout);
  Async_Hooks.dispatchEvent = nullptr;
}
BENCHMARK(EchoToSixtyFourClients)->Unit(benchmark::kMicrosecond);

}  // namespace
