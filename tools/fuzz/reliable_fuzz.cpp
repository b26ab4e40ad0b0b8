// Fuzz target of the two length-trusting readers added for datagrams and the
// wallpaper link: byte 0 even runs the reliable-datagram unwrap over the
// rest as one datagram (a copy of exactly its bytes), byte 0 odd runs the
// wallpaper de-framer over the rest cut into reads of byte 1's size. A
// payload must lie inside its datagram, and pending wallpaper bytes may
// never exceed one packet's limit and its length word.
// Built with -DRELIABLE_FUZZ_WRITE_SEEDS it is instead a program that
// writes a seed corpus to a folder.
// Build and run: scripts/fuzz.sh reliable [seconds]
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/net/Rely.h"
#include "engine/net/Wallpaper.h"
#include "engine/value/Hash.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifndef RELIABLE_FUZZ_ENTRY
#define RELIABLE_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

#ifdef RELIABLE_FUZZ_WRITE_SEEDS
namespace {

std::string ReliableSeedDatagram(uint8_t type, uint32_t sequence, const std::string& payload) {
  std::string out(12, '\0');
  out[4] = char(type);
  for (int i = 0; i < 4; ++i) out[size_t(8 + i)] = char(sequence >> (8 * i));
  out += payload;
  const uint32_t crc = CRC32_Bytes(out.data() + 4, int64_t(out.size()) - 4);
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char(crc >> (8 * i));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> seeds = {
      std::string("\x00", 1) + ReliableSeedDatagram(1, 5, "data"),
      std::string("\x00", 1) + ReliableSeedDatagram(2, 6, std::string("\x05\0\0\0\x07\0\0\0", 8)),
      std::string("\x00", 1) + ReliableSeedDatagram(0, 0, "plain"),
      std::string("\x01\x03", 2) + std::string("\x02\0\0\0{}\x04\0\0\0null", 14),
      std::string("\x01\x01", 2) + std::string("\xff\xff\xff\xff", 4),
  };
  return FuzzSeeds_Main(argc, argv, seeds, [](const std::string& s) { return FuzzSeedBytes{s.data(), s.size()}; });
}
#else
extern "C" int RELIABLE_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  if ((data[0] & 1) == 0) {
    std::vector<uint8_t> datagram(data + 1, data + size);
    const uint8_t* payload = nullptr;
    int32_t length = -1;
    if (Rely_Unwrap(900, datagram.data(), int32_t(datagram.size()), "fuzz", 1, &payload, &length)) {
      if (length < 0 || payload < datagram.data() || payload + length > datagram.data() + datagram.size()) std::abort();
    }
    if (Rely_PeerCount() > kRelyMaxPeers) std::abort();
    return 0;
  }
  const size_t step = size_t(data[1] % 32) + 1;
  std::string pending;
  for (size_t at = 2; at < size; at += step) {
    pending.append(reinterpret_cast<const char*>(data + at), std::min(step, size - at));
    const bool sound = Wallpaper_TakePackets(&pending, [](const std::string& text) {
      if (text.size() > size_t(kWallpaperMaxPacket)) std::abort();
    });
    if (!sound) return 0;
    if (pending.size() > size_t(kWallpaperMaxPacket) + 4 + step) std::abort();
  }
  return 0;
}
#endif
