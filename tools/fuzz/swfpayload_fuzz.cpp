// Fuzz target of the SWF vector payload reader (and its drawing); the body is
// VectorFuzz_Exercise. Built with -DSWFPAYLOAD_FUZZ_WRITE_SEEDS it is instead
// a program that writes seed payloads to a folder; the test suite links it
// with -DSWFPAYLOAD_FUZZ_IN_TESTS.
// Build and run: scripts/fuzz.sh swfpayload [seconds]
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/graphics/Display.h"
#include "tools/fuzz/FuzzSeeds.h"
#include "tools/fuzz/VectorFuzz.h"
#include "tools/fuzz/VectorFuzzSeeds.h"

namespace {

// Version 8 (entries, clipping, masks), 7 (bitmaps carried: raw and palette),
// 5 and the old header.
[[maybe_unused]] std::vector<std::vector<uint8_t>> SwfPayloadSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (int32_t version : {8, 7, 5, 4}) {
    DataFileSwfDesc d;
    d.versionWord = version != 4;
    d.version = version;
    DataFileSwfItemDesc raw, palette, shape;
    raw.type = 2, raw.id = 5, raw.bitmapKind = 6, raw.width = 2, raw.height = 2, raw.entry = 0;
    raw.data.assign(16, 0x7F);
    palette.type = 2, palette.id = 6, palette.bitmapKind = 5, palette.width = 3, palette.height = 2;
    palette.data = {0, 1, 2, 0, 2, 1, 0, 0};
    palette.palette = {1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0};
    shape.type = 1, shape.id = 1;
    shape.groups = {VectorFuzzSeedShape(version == 8 ? 1 : 0, 5)};
    d.items = {raw, palette, shape};
    d.bounds[1] = 800, d.bounds[3] = 800;
    d.width = 40, d.height = 40;
    DataFileSwfFrameDesc first, second;
    DataFileSwfObjectDesc clip, inside, outside;
    clip.item = inside.item = outside.item = 2;
    clip.depth = 1, clip.clipDepth = 3;
    inside.depth = 2, inside.addend[2] = 20;
    outside.depth = 4, outside.matrix[2] = 100;
    first.objects = {clip, inside, outside};
    second.objects = {outside};
    d.frames = {first, second};
    if (version == 8) d.masks = {{0x87, 0x02, 0xFF}, {0x80}};
    seeds.push_back(DataFileWrite_SwfPayload(d));
  }
  return seeds;
}

}  // namespace

int SwfPayloadFuzz_OneInput(const uint8_t* data, size_t size) { return VectorFuzz_Exercise(1, data, size); }

#if defined(SWFPAYLOAD_FUZZ_WRITE_SEEDS)
int main(int argc, char** argv) { return FuzzSeeds_Main(argc, argv, SwfPayloadSeeds()); }
#elif defined(SWFPAYLOAD_FUZZ_IN_TESTS)
std::vector<std::vector<uint8_t>> SwfPayloadFuzz_Seeds() { return SwfPayloadSeeds(); }
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    Vector_InstallHooks();
    CConsoleCapture quiet;
    return GR_D3D_Init(0, 640, 480, 0);
  }();
  (void)ready;
  return SwfPayloadFuzz_OneInput(data, size);
}
#endif
