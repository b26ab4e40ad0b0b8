// Fuzz target of the packet de-framer: byte 0 picks the socket's kind, raw
// flag and client state (a server's client in states 1 and 4), byte 1 the
// size of the reads the rest arrives in. Every packet handed out must lie
// inside the bytes of the current work area, and the pending bytes may
// never pass the limit of one framed packet.
// Built with -DUNPACKQVS_FUZZ_WRITE_SEEDS it is instead a program that
// writes a seed corpus to a folder.
// Build and run: scripts/fuzz.sh unpackqvs [seconds]
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/NetLimits.h"
#include "engine/net/Socket.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifndef UNPACKQVS_FUZZ_ENTRY
#define UNPACKQVS_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

#ifdef UNPACKQVS_FUZZ_WRITE_SEEDS
namespace {

std::string UnpackSeedFrame(uint32_t magic, uint32_t header, uint32_t length, const std::string& payload) {
  std::string out(12, '\0');
  for (int i = 0; i < 4; ++i) {
    out[size_t(i)] = char(magic >> (8 * i));
    out[size_t(4 + i)] = char(header >> (8 * i));
    out[size_t(8 + i)] = char(length >> (8 * i));
  }
  return out + payload;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string two = UnpackSeedFrame(0xDEADC0DE, 12, 3, "abc") + UnpackSeedFrame(0xDEADC0DE, 12, 0, "");
  const std::vector<std::string> seeds = {
      std::string("\x00\x05", 2) + two,
      std::string("\x01\x40", 2) + UnpackSeedFrame(0xDEADC0DE, 12, 100, "short"),
      std::string("\x00\x07", 2) + UnpackSeedFrame(0xBE11C0DE, 44, 48, std::string(36, 'd')),
      std::string("\x08\x03", 2) + std::string(20, 'i'),
      std::string("\x00\x02", 2) + UnpackSeedFrame(0xDEADC0DE, 12, 0x7FFFFFFF, "x"),
  };
  return FuzzSeeds_Main(argc, argv, seeds, [](const std::string& s) { return FuzzSeedBytes{s.data(), s.size()}; });
}
#else
extern "C" int UNPACKQVS_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const int32_t kinds[] = {0, 1, 3, 4, 5, 6, 7};
  const uint8_t config = data[0];
  zqrSocket socket(kinds[config % 7]);
  socket.raw = (config & 0x80) != 0;
  const int32_t state = (config >> 3) % 5;
  // A server's client: the de-framer only asks whether there is an owner.
  alignas(8) static unsigned char ownerStandIn[8];
  if (state != 0) {
    socket.owner = reinterpret_cast<zqrServer*>(ownerStandIn);
    socket.clientState = state;
  }
  const size_t step = size_t(data[1] % 32) + 1;
  data += 2;
  size -= 2;
  for (size_t at = 0; at < size; at += step) {
    // Each read is a copy of exactly its bytes, so a read past them is caught.
    std::vector<uint8_t> chunk(data + at, data + std::min(size, at + step));
    const uint8_t* position = chunk.data();
    const uint8_t* end = chunk.data() + chunk.size();
    const uint8_t* packet = nullptr;
    int32_t length = 0;
    int guard = 0;
    while (socket.UnpackQVS(&position, &end, &packet, &length)) {
      const uint8_t* areaStart = socket.partialBuffer.data();
      const bool inChunk = packet >= chunk.data() && packet + length <= chunk.data() + chunk.size();
      const bool inPartial = packet >= areaStart && packet + length <= areaStart + socket.partialBuffer.size();
      if (length < 0 || (!inChunk && !inPartial) || position > end) std::abort();
      if (++guard > int(chunk.size() + socket.partialBuffer.size()) + 1) std::abort();  // must make progress
    }
    if (socket.partialPending < 0 || socket.partialPending > kNetMaxPacket + 12) std::abort();
  }
  return 0;
}
#endif
