// 1,000 reliable datagrams of 64 bytes sent over loopback between two slot
// sockets and every one acknowledged: sends go out in groups of 50 with a
// network pass after each (the receiver reads, checks, records and, at 254
// waiting numbers, acknowledges), then a virtual second passes so that the
// rest are acknowledged by the timer. Events are dispatched to nobody.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>

#include <string>

#include "engine/data/Async.h"
#include "engine/net/NetRegister.h"
#include "engine/net/Rely.h"
#include "engine/net/Socket.h"
#include "engine/net/SocketTable.h"

namespace {

int64_t g_benchClock = 0;
int64_t BenchNow() { return g_benchClock; }

zqrSocket* ReliableSlotSocket(int* port) {
  const int32_t id = Network_AllocSocketSlot();
  auto* socket = new zqrSocket(eSocketType_udp);
  socket->id = id;
  socket->AllocReceiveBuffer(kSocketReceiveBuffer);
  socket->reliable = true;
  Network_Slot(id)->socket = socket;
  socket->CreateHandle();
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  socket->Bind(any);
  sockaddr_in6 bound{};
  socklen_t length = sizeof bound;
  ::getsockname(socket->handle, reinterpret_cast<sockaddr*>(&bound), &length);
  *port = ntohs(bound.sin6_port);
  return socket;
}

void PassUntilAcknowledged(int rounds) {
  for (int i = 0; i < rounds && Rely_QueuedCount(kRelyTypeData) > 0; ++i) {
    Network_Update();
    if (Rely_QueuedCount(kRelyTypeData) == 0) break;
    pollfd none{-1, 0, 0};
    ::poll(&none, 1, 0);
  }
}

void ReliableSendAndAcknowledge(benchmark::State& state) {
  Net_Register();
  Async_Hooks.dispatchEvent = nullptr;
  Rely_TestHooks.now = &BenchNow;
  int portA = 0, portB = 0;
  zqrSocket* a = ReliableSlotSocket(&portA);
  ReliableSlotSocket(&portB);
  const std::string payload(64, 'r');
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      Rely_SendData(a, "127.0.0.1", portB, payload.data(), int32_t(payload.size()));
      if (i % 50 == 49) {
        Network_Update();
        Async_ProcessRequests();
      }
    }
    g_benchClock += 1100000;
    PassUntilAcknowledged(100000);
    Async_ProcessRequests();
    if (Rely_QueuedCount(kRelyTypeData) != 0) state.SkipWithError("packets left unacknowledged");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
  Network_ClearSlots();
  Rely_Reset();
  Rely_TestHooks = RelyTestHooks{};
}
BENCHMARK(ReliableSendAndAcknowledge)->Unit(benchmark::kMillisecond);

}  // namespace
