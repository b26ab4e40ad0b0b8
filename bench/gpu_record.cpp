// What the recording device costs per draw, with and without recording: the
// drop-all mode keeps resources and checks calls but records nothing, so a
// benchmark of code above the device can measure that code alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/platform/gpu/GpuShaderCode.h"

namespace {

struct Vertex {
  float u, v;
  uint32_t colour;
  float x, y, z;
};

// A batcher-like loop: append n vertices to a dynamic ring buffer with
// no-overwrite, discard when full, and draw them.
void DrawLoop(benchmark::State& state, bool record) {
  GpuRecord_Reset();
  GpuRecord_Config().recordCommands = record;
  std::unique_ptr<GpuDevice> device;
  if (GpuRecord_CreateDevice(kGpuDriverHardware, 0, nullptr, 0, &device, nullptr) != kGpuOk) {
    state.SkipWithError("no device");
    return;
  }
  auto* dev = static_cast<CGpuRecordingDevice*>(device.get());
  const std::vector<uint8_t> vs =
      GpuShaderCode_Build(kGpuStageVertex, {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}}, "");
  const std::vector<uint8_t> ps = GpuShaderCode_Build(kGpuStagePixel, {}, "");
  const GpuInputElement elements[] = {{"TEXCOORD", 0, kGpuFormatR32G32Float, 0, 0},
                                      {"COLOR", 0, kGpuFormatR8G8B8A8Unorm, 0, 8},
                                      {"POSITION", 0, kGpuFormatR32G32B32Float, 0, 12}};
  GpuVertexShader v;
  GpuPixelShader p;
  GpuInputLayout layout;
  dev->CreateVertexShader(vs.data(), vs.size(), &v);
  dev->CreatePixelShader(ps.data(), ps.size(), &p);
  dev->CreateInputLayout(elements, 3, vs.data(), vs.size(), &layout);
  GpuBufferDesc bd;
  bd.byteWidth = 0x90000;
  bd.usage = kGpuUsageDynamic;
  bd.bindFlags = kGpuBindVertexBuffer;
  bd.cpuAccessFlags = kGpuCpuAccessWrite;
  GpuBuffer vb;
  dev->CreateBuffer(bd, nullptr, &vb);
  GpuBufferDesc cd;
  cd.byteWidth = 192;
  cd.bindFlags = kGpuBindConstantBuffer;
  GpuBuffer cb;
  dev->CreateBuffer(cd, nullptr, &cb);
  dev->IASetInputLayout(layout);
  dev->IASetPrimitiveTopology(kGpuTopologyTriangleList);
  dev->IASetVertexBuffer(vb, sizeof(Vertex), 0);
  dev->VSSetShader(v);
  dev->PSSetShader(p);
  dev->VSSetConstantBuffers(0, 1, &cb);

  const auto n = static_cast<uint32_t>(state.range(0));
  std::vector<Vertex> vertices(n, Vertex{0, 0, 0xFFFFFFFFu, 1, 2, 0});
  const uint32_t capacity = bd.byteWidth / sizeof(Vertex);
  uint32_t used = capacity;
  uint64_t draws = 0;
  for (auto _ : state) {
    GpuMappedSubresource map;
    const bool discard = used + n > capacity;
    if (discard) used = 0;
    dev->Map(vb, 0, discard ? kGpuMapWriteDiscard : kGpuMapWriteNoOverwrite, 0, &map);
    std::memcpy(static_cast<Vertex*>(map.data) + used, vertices.data(), n * sizeof(Vertex));
    dev->Unmap(vb, 0);
    dev->Draw(n, used);
    used += n;
    if (++draws % 256 == 0) {  // a frame: tests clear the recording per frame
      state.PauseTiming();
      dev->ClearRecording();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  if (!dev->ValidationErrors().empty()) state.SkipWithError(dev->ValidationErrors().front().c_str());
}

void BM_RecordDraw(benchmark::State& state) { DrawLoop(state, true); }
void BM_DropAllDraw(benchmark::State& state) { DrawLoop(state, false); }

BENCHMARK(BM_RecordDraw)->Arg(6)->Arg(600);
BENCHMARK(BM_DropAllDraw)->Arg(6)->Arg(600);

}  // namespace
