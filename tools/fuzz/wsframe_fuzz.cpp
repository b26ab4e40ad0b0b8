// Fuzz target of the WebSocket frame reader: byte 0 gives the size of the
// reads the rest arrives in. The reader has a small message limit here, so
// the refusal path runs too; no message may pass it, and the reader may
// never hold more than it was fed.
// Built with -DWSFRAME_FUZZ_WRITE_SEEDS it is instead a program that writes
// a seed corpus to a folder.
// Build and run: scripts/fuzz.sh wsframe [seconds]
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/net/WebSocketFrame.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifndef WSFRAME_FUZZ_ENTRY
#define WSFRAME_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace {
constexpr int64_t kWsFuzzLimit = 4096;
}  // namespace

#ifdef WSFRAME_FUZZ_WRITE_SEEDS
int main(int argc, char** argv) {
  std::vector<uint8_t> a{7};
  const uint8_t mask[4] = {1, 2, 3, 4};
  WebSocket_AppendFrame(&a, 1, "hello", 5, nullptr);
  WebSocket_AppendFrame(&a, 9, "ping", 4, mask);
  std::vector<uint8_t> b{3, 0x01, 0x03, 'a', 'b', 'c', 0x00, 0x02, 'd', 'e', 0x80, 0x01, 'f'};
  std::vector<uint8_t> c{16};
  const std::string big(300, 'x');
  WebSocket_AppendFrame(&c, 2, big.data(), big.size(), mask);
  WebSocket_AppendFrame(&c, 8, "\x03\xe8", 2, nullptr);
  const std::vector<std::vector<uint8_t>> seeds = {a, b, c, {1, 0x82, 0x7F, 0, 0, 0, 0, 0, 0, 0x20, 0}};
  return FuzzSeeds_Main(argc, argv, seeds, [](const std::vector<uint8_t>& s) {
    return FuzzSeedBytes{s.data(), s.size()};
  });
}
#else
extern "C" int WSFRAME_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t step = size_t(data[0] % 64) + 1;
  WebSocketFrameReader reader(kWsFuzzLimit);
  size_t fed = 0;
  for (size_t at = 1; at < size; at += step) {
    const std::vector<uint8_t> chunk(data + at, data + std::min(size, at + step));
    reader.Feed(chunk.data(), chunk.size());
    fed += chunk.size();
    for (;;) {
      const WebSocketReadResult r = reader.Next();
      if (r.kind == WebSocketReadKind::None) break;
      if (int64_t(r.data.size()) > kWsFuzzLimit) std::abort();
      if (r.kind == WebSocketReadKind::Ping && r.data.size() > 125) std::abort();
    }
    if (reader.Pending() > fed) std::abort();
  }
  return 0;
}
#endif
