// QIOF encoding: runs of the current pixel first (long runs for 33 or more),
// then an index hit, then the smallest difference op that holds the change,
// and the colour op with only the changed channels as the last resort.
#include "tools/qiof/QiofEncoder.h"

#include <bzlib.h>

#include <cstring>

namespace {

// Four bytes in the order of the input, without padding, so memcpy and memcmp can handle whole
// pixels.
struct Pixel {
  uint8_t r, g, b, a;
  bool operator==(const Pixel&) const = default;
};

// Gives a slot from 0 to 63. Different colours can share one, so a hit also needs the full
// comparison.
int Hash(Pixel p) { return (p.r ^ p.g ^ p.b ^ p.a) & 63; }

// The signed change from a to b, wrapped to -128 .. 127.
int Delta(uint8_t from, uint8_t to) { return int(int8_t(uint8_t(to - from))); }

// Tests the signed range of a field: 2 bits hold -2 .. 1, 4 bits -8 .. 7 and 5 bits -16 .. 15.
bool Fits(int v, int bits) { return v >= -(1 << (bits - 1)) && v < (1 << (bits - 1)); }

// Keeps the low bits of the two's complement value, so -1 in 2 bits becomes 3.
uint32_t Field(int v, int bits) { return uint32_t(v) & ((1u << bits) - 1); }

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// Splits a run into ops of at most 8224 pixels, each storing its length less the shortest its form
// covers. A run of 8230 gives 0x7F 0xFF for 8224 pixels, then 0x45 for the other 6.
void EmitRun(std::vector<uint8_t>& out, size_t run) {
  while (run > 0) {
    if (run >= 33) {
      const size_t take = run > 8224 ? 8224 : run;
      const size_t count = take - 1 - 32;
      out.push_back(uint8_t(0x60 | (count >> 8)));
      out.push_back(uint8_t(count & 0xFF));
      run -= take;
    } else {
      const size_t take = run > 32 ? 32 : run;
      out.push_back(uint8_t(0x40 | (take - 1)));
      run -= take;
    }
  }
}

}  // namespace

std::vector<uint8_t> Qiof_Encode(const uint8_t* pixels, int32_t width, int32_t height) {
  std::vector<uint8_t> out = {'f', 'i', 'o', 'q'};
  PutU16(out, uint32_t(width));
  PutU16(out, uint32_t(height));
  PutU32(out, 0);  // length, filled in below
  // Every slot starts as 0, 0, 0, 0, so a first pixel of that value is an index hit, while an
  // opaque black one equals p and starts a run.
  Pixel index[64] = {};
  Pixel p{0, 0, 0, 255};
  const size_t total = size_t(width) * size_t(height);
  size_t i = 0;
  while (i < total) {
    Pixel q;
    std::memcpy(&q, pixels + i * 4, 4);
    if (q == p) {
      size_t run = 0;
      while (i < total && std::memcmp(pixels + i * 4, &p, 4) == 0) ++run, ++i;
      EmitRun(out, run);
      continue;
    }
    ++i;
    // The slot already holds q, so a hit changes only p.
    if (index[Hash(q)] == q) {
      out.push_back(uint8_t(Hash(q)));
      p = q;
      continue;
    }
    const int dr = Delta(p.r, q.r), dg = Delta(p.g, q.g), db = Delta(p.b, q.b), da = Delta(p.a, q.a);
    // Changes of +1, -1 and 0 pack as 01 11 00 under the tag, giving 0x9C.
    if (da == 0 && Fits(dr, 2) && Fits(dg, 2) && Fits(db, 2)) {
      out.push_back(uint8_t(0x80 | Field(dr, 2) << 4 | Field(dg, 2) << 2 | Field(db, 2)));
    } else if (da == 0 && Fits(dr, 5) && Fits(dg, 4) && Fits(db, 4)) {
      out.push_back(uint8_t(0xC0 | Field(dr, 5)));
      out.push_back(uint8_t(Field(dg, 4) << 4 | Field(db, 4)));
    } else if (Fits(dr, 5) && Fits(dg, 5) && Fits(db, 5) && Fits(da, 5)) {
      const uint32_t v = 0xE00000u | Field(dr, 5) << 15 | Field(dg, 5) << 10 | Field(db, 5) << 5 | Field(da, 5);
      out.push_back(uint8_t(v >> 16));
      out.push_back(uint8_t(v >> 8));
      out.push_back(uint8_t(v));
    } else {
      // q differs from p here, so the mask is never 0. The channels follow as full values, not
      // changes: alpha alone going from 255 to 100 gives 0xF1 0x64.
      const uint8_t mask = uint8_t((dr != 0) << 3 | (dg != 0) << 2 | (db != 0) << 1 | (da != 0));
      out.push_back(uint8_t(0xF0 | mask));
      if (dr != 0) out.push_back(q.r);
      if (dg != 0) out.push_back(q.g);
      if (db != 0) out.push_back(q.b);
      if (da != 0) out.push_back(q.a);
    }
    p = q;
    index[Hash(p)] = p;
  }
  // Counts the whole blob including its 12 header bytes. Offset 8 lies past the magic and the two
  // sides.
  const uint32_t length = uint32_t(out.size());
  std::memcpy(out.data() + 8, &length, 4);
  return out;
}

// The 12-byte header holds the magic, the sides copied from the inner blob and the unpacked size.
// The whole inner blob, its own header included, is compressed behind it. The result is empty when
// bzip2 fails.
std::vector<uint8_t> Qiof_EncodeWrapped(const uint8_t* pixels, int32_t width, int32_t height) {
  const std::vector<uint8_t> inner = Qiof_Encode(pixels, width, height);
  // bzip2's worst case: 1% more plus 600 bytes.
  unsigned int packedSize = unsigned(inner.size() + inner.size() / 100 + 600);
  std::vector<uint8_t> out(12 + packedSize);
  std::memcpy(out.data(), "2zoq", 4);
  std::memcpy(out.data() + 4, inner.data() + 4, 4);
  const uint32_t innerSize = uint32_t(inner.size());
  std::memcpy(out.data() + 8, &innerSize, 4);
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data() + 12), &packedSize,
                               const_cast<char*>(reinterpret_cast<const char*>(inner.data())), innerSize, 9, 0,
                               0) != BZ_OK) {
    return {};
  }
  // bzip2 has replaced the capacity in packedSize with the number of bytes written, so this cuts
  // off the slack.
  out.resize(12 + packedSize);
  return out;
}
