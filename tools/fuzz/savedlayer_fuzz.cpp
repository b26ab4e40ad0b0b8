// Fuzz target of the saved-room layer reader: the first input byte picks the
// buffer's alignment and whether the layers are entered into a room, the
// rest is the buffer a saved room's layers are read from, one layer after
// another until the reader stops moving. It must never read outside the
// buffer, never allocate more than the buffer could describe, and never
// leave a layer or element behind.
// Built with -DSAVEDLAYER_FUZZ_WRITE_SEEDS it is instead a program that
// writes a seed corpus of well-formed layer records to a folder.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/platform/Console.h"
#include "engine/room/LayerScripts.h"
#include "engine/room/Room.h"
#include "engine/value/GC.h"
#include "tools/fuzz/FuzzSeeds.h"

namespace {

class SeedWriter {
 public:
  SeedWriter() : m_buffer(0, BUFFER_GROW, 4) {}
  SeedWriter& S(int32_t v) { return Put(6, double(v)); }
  SeedWriter& U(uint32_t v) { return Put(5, double(v)); }
  SeedWriter& F(float v) { return Put(8, double(v)); }
  SeedWriter& T(const char* text) {
    m_buffer.WriteString(text);
    return *this;
  }
  std::vector<uint8_t> Bytes() const { return {m_buffer.data, m_buffer.data + m_buffer.usedSize}; }

 private:
  SeedWriter& Put(int32_t type, double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    m_buffer.Write(type, &v);
    return *this;
  }
  Buffer_Standard m_buffer;
};

std::vector<std::vector<uint8_t>> Seeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (const int32_t begin : {-1, 3}) {
    SeedWriter w;
    for (int32_t layer = 0; layer < 2; ++layer) {
      w.S(10 + layer).T("layer_gui_layer").S(100).F(0).F(0).F(1).F(0).S(1).S(0).S(begin).S(-1).S(-1).S(-1);
      w.S(1).S(1).S(0).S(2).S(0).S(1).F(1).F(1).S(0).S(0xFFFFFF).F(1).F(0).F(1).S(0);
      w.S(1).S(0).T("tiles").F(0).F(0).S(2).S(2).F(0).U(1).U(2).U(3).U(4).U(0x7FFFFFFF);
      w.S(1).S(3).F(1).S(0).F(1).F(1).F(0).U(0xFFFFFFFF).F(1).F(5).F(6);
      w.S(1).S(1).S(4).F(0).F(0).S(16).S(16).F(1).F(1).F(0).U(0xFFFFFFFF).F(1).S(0).S(0);
    }
    std::vector<uint8_t> bytes = w.Bytes();
    bytes.insert(bytes.begin(), uint8_t(begin < 0 ? 0x02 : 0x83));
    seeds.push_back(std::move(bytes));
  }
  return seeds;
}

}  // namespace

#ifdef SAVEDLAYER_FUZZ_WRITE_SEEDS

int main(int argc, char** argv) {
  return FuzzSeeds_Main(argc, argv, Seeds());
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  CConsoleCapture quiet;
  GC_SetEnabled(false);  // the layer script instance is then freed at once
  const int32_t alignment = 1 << (data[0] & 3);
  const bool intoRoom = (data[0] & 0x80) != 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  Buffer_Standard buffer(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size()), BUFFER_FIXED, alignment,
                         false);
  CRoom room;
  for (int32_t layer = 0; layer < 64; ++layer) {
    const int32_t before = buffer.position;
    Room_ReadLayerState(intoRoom ? &room : nullptr, &buffer);
    if (buffer.position <= before || buffer.position >= buffer.size) break;
  }
  Room_ClearLayers(&room);
  Room_StopLayers(nullptr);
  return 0;
}

#endif
