// Loopback throughput of framed packets on one socket: a batch of 64 packets
// is sent with SendPacket, then read back through ReadStream (de-framing,
// one fixed buffer and one data event per packet) and the events are
// dispatched to nobody. Bytes are counted as payload, so the rate is MB/s of
// script data.
// Recorded (RelWithDebInfo, shared 8-core machine under load): 64-byte
// packets 8.7 MB/s, 1 KiB 97 MB/s, 16 KiB 1.1 GB/s; small packets are
// bound by the per-packet buffer and event, large ones by the copies.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "engine/data/Async.h"
#include "engine/net/NetRegister.h"
#include "engine/net/Socket.h"
#include "engine/net/SocketTable.h"

namespace {

struct LoopbackPair {
  zqrSocket* sender = nullptr;
  zqrSocket* receiver = nullptr;
  int listener = -1;

  LoopbackPair() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    sender = new zqrSocket(eSocketType_tcp);
    sender->Connect("127.0.0.1", ntohs(address.sin_port));
    receiver = new zqrSocket(::accept(listener, nullptr, nullptr), eSocketType_tcp);
    receiver->AllocReceiveBuffer(kSocketReceiveBuffer);
  }
  ~LoopbackPair() {
    delete sender;
    delete receiver;
    ::close(listener);
  }
};

void FramedPacketThroughput(benchmark::State& state) {
  Net_Register();
  Async_Hooks.dispatchEvent = nullptr;
  LoopbackPair pair;
  const std::string payload(size_t(state.range(0)), 'p');
  constexpr int kBatch = 64;
  const int64_t batchBytes = int64_t(kBatch) * (int64_t(payload.size()) + 12);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) pair.sender->SendPacket(payload.data(), int32_t(payload.size()));
    int64_t received = 0;
    while (received < batchBytes) {
      pollfd p{pair.receiver->handle, POLLIN, 0};
      ::poll(&p, 1, 1000);
      const int32_t waiting = pair.receiver->BytesAvailable();
      if (waiting <= 0) break;
      pair.receiver->ReadStream(nullptr);
      received += waiting;
    }
    Async_ProcessRequests();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBatch * int64_t(payload.size()));
}
BENCHMARK(FramedPacketThroughput)->Arg(64)->Arg(1024)->Arg(16384);

}  // namespace
