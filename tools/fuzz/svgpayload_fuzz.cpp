// Fuzz target of the SVG vector payload reader (and its drawing); the body is
// VectorFuzz_Exercise. Built with -DSVGPAYLOAD_FUZZ_WRITE_SEEDS it is instead
// a program that writes seed payloads to a folder; the test suite links it
// with -DSVGPAYLOAD_FUZZ_IN_TESTS.
// Build and run: scripts/fuzz.sh svgpayload [seconds]
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/graphics/Display.h"
#include "tools/fuzz/FuzzSeeds.h"
#include "tools/fuzz/VectorFuzz.h"
#include "tools/fuzz/VectorFuzzSeeds.h"

namespace {

// Solid, gradient and bitmap fills with fringes, with and without masks.
[[maybe_unused]] std::vector<std::vector<uint8_t>> SvgPayloadSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (int32_t masks = 0; masks < 2; ++masks) {
    DataFileSvgDesc d;
    d.bounds[0] = -2, d.bounds[1] = 41, d.bounds[2] = 0, d.bounds[3] = 9;
    d.shapes = {VectorFuzzSeedShape(0, 0), VectorFuzzSeedShape(1, 0)};
    d.width = 44, d.height = 10;
    if (masks != 0) d.masks = {{0x87, 0x02, 0xFF, 0x81}};
    seeds.push_back(DataFileWrite_SvgPayload(d));
  }
  return seeds;
}

}  // namespace

int SvgPayloadFuzz_OneInput(const uint8_t* data, size_t size) { return VectorFuzz_Exercise(3, data, size); }

#if defined(SVGPAYLOAD_FUZZ_WRITE_SEEDS)
int main(int argc, char** argv) { return FuzzSeeds_Main(argc, argv, SvgPayloadSeeds()); }
#elif defined(SVGPAYLOAD_FUZZ_IN_TESTS)
std::vector<std::vector<uint8_t>> SvgPayloadFuzz_Seeds() { return SvgPayloadSeeds(); }
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    Vector_InstallHooks();
    CConsoleCapture quiet;
    return GR_D3D_Init(0, 640, 480, 0);
  }();
  (void)ready;
  return SvgPayloadFuzz_OneInput(data, size);
}
#endif
