// Vector sprite drawing: an SVG shape of 2,000 fill triangles (a 50 x 20 grid
// of quads) drawn into the batch, with the fringe off and on (140 boundary
// edges, two triangles each), four copies a frame. The payload is written by the data-file writer
// and read by the engine's reader; the recording device records no commands,
// so the rate is the engine's own transform-and-write cost.
// Recorded (RelWithDebInfo, one core of an 8-core machine, flush and frame
// end included): 248 M triangles/s without fringe, 231 M with it (143 M and
// 123 M while the machine was loaded).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/RecordingDevice.h"
#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/Matrix.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteRegister.h"
#include "engine/sprite/TextureTable.h"
#include "engine/sprite/Vector.h"
#include "tools/datafile/DataFileVectorWriter.h"

namespace {

constexpr int kVectorBenchColumns = 50, kVectorBenchRows = 20, kVectorBenchCopies = 4;

std::vector<uint8_t> VectorBenchPayload() {
  DataFileVecSubshapeDesc grid;
  grid.fillIndex = 0;
  const auto at = [](int x, int y) { return y * (kVectorBenchColumns + 1) + x; };
  for (int y = 0; y <= kVectorBenchRows; ++y) {
    for (int x = 0; x <= kVectorBenchColumns; ++x) {
      grid.vertices.insert(grid.vertices.end(), {float(x) * 4.0f, float(y) * 4.0f});
      // Outward on the border, nothing inside.
      const float ox = x == 0 ? -1.0f : x == kVectorBenchColumns ? 1.0f : 0.0f;
      const float oy = y == 0 ? -1.0f : y == kVectorBenchRows ? 1.0f : 0.0f;
      grid.fillFringeOffsets.insert(grid.fillFringeOffsets.end(), {ox, oy});
    }
  }
  for (int y = 0; y < kVectorBenchRows; ++y) {
    for (int x = 0; x < kVectorBenchColumns; ++x) {
      grid.triangles.insert(grid.triangles.end(),
                            {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y), at(x + 1, y + 1), at(x, y + 1)});
    }
  }
  for (int x = 0; x < kVectorBenchColumns; ++x) {
    grid.fillFringeEdges.insert(grid.fillFringeEdges.end(), {at(x, 0), at(x + 1, 0)});
    grid.fillFringeEdges.insert(grid.fillFringeEdges.end(), {at(x, kVectorBenchRows), at(x + 1, kVectorBenchRows)});
  }
  for (int y = 0; y < kVectorBenchRows; ++y) {
    grid.fillFringeEdges.insert(grid.fillFringeEdges.end(), {at(0, y), at(0, y + 1)});
    grid.fillFringeEdges.insert(grid.fillFringeEdges.end(),
                                {at(kVectorBenchColumns, y), at(kVectorBenchColumns, y + 1)});
  }
  DataFileVecFillDesc solid;
  solid.colour = 0xFF40A0E0u;
  DataFileSvgDesc svg;
  svg.bounds[1] = 200, svg.bounds[3] = 80;
  svg.shapes = {DataFileVecShapeDesc{{solid}, {}, {grid}}};
  return DataFileWrite_SvgPayload(svg);
}

void VectorBenchDraw(benchmark::State& state, bool fringe) {
  Sprite_Register();
  if (!Bench_StartRecordingDevice()) {
    state.SkipWithError("no device");
    return;
  }
  {
    CSprite sprite;
    const std::vector<uint8_t> bytes = VectorBenchPayload();
    if (!sprite.LoadSVG(bytes.data(), uint32_t(bytes.size()), 100, 40)) {
      state.SkipWithError("payload not read");
      return;
    }
    float identity[16];
    Matrix_Identity(identity);
    VectorDrawParams counting;
    counting.matrix = counting.gradientSpace = identity;
    counting.fringe = fringe;
    const int32_t perDraw = VectorShape_Draw(&sprite, Vector_Payload(&sprite)->shapes, counting);
    VertexBuilder_Flush();
    const bool saved = GR_SvgAntialias;
    GR_SvgAntialias = fringe;
    // Four copies a frame; ending the frame lets the batcher reuse its ring
    // buffers, as a running game does.
    for (auto _ : state) {
      for (int i = 0; i < kVectorBenchCopies; ++i)
        Vector_DrawSVG(&sprite, 0, 100, 40, 640, 360, 1.5f, 1.5f, 20.0f * float(i), 0xFFFFFF, 1);
      VertexBuilder_Flush();
      VertexBuilder_EndFrame();
    }
    GR_SvgAntialias = saved;
    state.counters["triangles/s"] = benchmark::Counter(
        double(perDraw) * kVectorBenchCopies * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(fringe ? "2,000 fill + 280 fringe triangles" : "2,000 fill triangles");
  }
  Textures_FreeAll();
  Bench_StopRecordingDevice();
}

void BM_VectorSvgShape(benchmark::State& state) { VectorBenchDraw(state, false); }
void BM_VectorSvgShapeFringe(benchmark::State& state) { VectorBenchDraw(state, true); }
BENCHMARK(BM_VectorSvgShape)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorSvgShapeFringe)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
