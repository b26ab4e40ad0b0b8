// Seeds of the debugger-packet fuzz target: byte 0 is the command (its top
// bit also runs the payload as a breakpoint condition), the rest the payload.
// One seed per command, with valid counts, blobs and pages, so mutations start
// from requests that reach deep into each handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace debugpacketseeds {

class SeedBytes {
 public:
  explicit SeedBytes(uint8_t command) { m_bytes.push_back(char(command)); }
  SeedBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(char(v >> (8 * i)));
    return *this;
  }
  SeedBytes& U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) m_bytes.push_back(char(v >> (8 * i)));
    return *this;
  }
  SeedBytes& F64(double v) {
    uint64_t bits;
    static_assert(sizeof bits == sizeof v);
    __builtin_memcpy(&bits, &v, sizeof bits);
    return U64(bits);
  }
  SeedBytes& Name(const std::string& text) {
    U32(uint32_t(text.size() + 1));
    m_bytes.append(text);
    m_bytes.push_back('\0');
    return *this;
  }
  // A blob computing 2.5 (push.d 2.5; conv.d.v; ret.v); with fixups, one
  // variable and one function group, a string and a patch that rewrite the
  // constant's words.
  SeedBytes& Blob(bool fixups) {
    Name("watch");
    const uint32_t code[] = {0xC0000000u, 0x00000000u, 0x40040000u, 0x07500000u, 0x9C050000u};
    U32(sizeof code);
    for (uint32_t w : code) U32(w);
    if (!fixups) return U32(0).U32(0).U32(0).U32(0);
    U32(1).Name("x").U32(1).U32(1).U32(0);
    U32(1).Name("abs").U32(1).U32(4);
    U32(1).Name("text");
    return U32(1).U32(8);
  }
  const std::string& Bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
};

inline std::vector<std::string> DebugPacketSeeds() {
  std::vector<std::string> seeds;
  seeds.push_back(SeedBytes(1).U32(7).U32(3).Bytes());
  seeds.push_back(SeedBytes(2).Bytes());
  seeds.push_back(SeedBytes(3).Bytes());
  seeds.push_back(SeedBytes(6).U32(1).Bytes());
  seeds.push_back(SeedBytes(7).U32(2).U32(100000).U32(5).Bytes());
  seeds.push_back(SeedBytes(8).U32(2).U64(0).U64(0x1000).Bytes());
  seeds.push_back(SeedBytes(9).U32(1).U64(0x1000).U32(1).U32(4).U32(0).Bytes());
  seeds.push_back(SeedBytes(10).U32(2).U32(9).Blob(false).U32(10).Blob(true).Bytes());
  seeds.push_back(SeedBytes(11).U32(0x7F).Bytes());
  seeds.push_back(SeedBytes(12).U32(1).U64(0x2000).U32(0).Bytes());
  SeedBytes structures(13);
  structures.U32(6);
  for (uint32_t kind = 0; kind < 6; ++kind) structures.U32(kind).U32(0).U32(kind == 5 ? 0xFFFFFFFFu : 1);
  seeds.push_back(structures.Bytes());
  seeds.push_back(SeedBytes(14).Bytes());
  seeds.push_back(SeedBytes(15).Bytes());
  seeds.push_back(SeedBytes(16).U32(2).U32(0).U32(0).U32(0).U32(9).Bytes());
  seeds.push_back(SeedBytes(17).U32(0).U32(0).U32(1).U32(0).U32(1).Name("set").Bytes());
  seeds.push_back(SeedBytes(17).U32(5).U32(0).U32(2).U32(2).U32(0).F64(4.5).Bytes());
  seeds.push_back(SeedBytes(18).U32(2).U32(0).U32(1).U32(0).U32(0).Bytes());
  seeds.push_back(SeedBytes(19).U32(3).U32(15).U32(13).U32(1).U32(1).U32(0).U32(0).U32(11).U32(0x7F).Bytes());
  seeds.push_back(SeedBytes(21).Bytes());
  seeds.push_back(SeedBytes(0x80 | 4).Blob(false).Bytes());
  return seeds;
}

}  // namespace debugpacketseeds
