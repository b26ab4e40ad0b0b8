// Shader uniforms and script vertex buffers on the recording device with
// recording off: four uniform writes and the dirty-buffer upload of one draw,
// the checked against the unchecked vertex writers for position-colour-uv
// vertices, and the submission of a 10^5-vertex triangle list.
// Recorded (RelWithDebInfo, shared 8-core machine): four writes + one draw
// with two dirty buffers 1.3 us; 10^6 position-colour-uv vertices 820 ms
// checked, 390 ms unchecked (the argument conversions dominate); a 10^5
// triangle list submitted and flushed in 0.2 ms.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/RecordingDevice.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderProgram.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/run/RunServices.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/RValue.h"

namespace {

// Google Benchmark may call a benchmark function several times while it settles on an iteration
// count, so this has to bear repeated calls. The static flag limits InitQXLFunctions to the first
// one, while the device is started again each time. On false the callers skip and return without
// calling StopShaderDevice.
bool StartShaderDevice() {
  Graphics_Register();
  static bool functions = false;
  if (!functions) {
    functions = true;
    CConsoleCapture quiet;
    InitQXLFunctions();
  }
  return Bench_StartRecordingDevice();
}

// The device stops last, after the shaders, programs and vertex buffers made while it ran have
// been dropped.
void StopShaderDevice() {
  Shader_FreeAll();
  ShaderProgram_ResetForTests();
  VertexBuffer_ResetForTests();
  Bench_StopRecordingDevice();
}

// One vertex takes 8 + 4 + 8 = 20 bytes, the stride BM_Submit uses for its sizes. Changing an
// element here means changing that 20 and the order of the writer calls in BM_VertexWriters.
int32_t MakeFormat() {
  auto* f = new VertexFormat();
  f->AddElement(kVET_Float2, kVU_Position, 1);
  f->AddElement(kVET_Colour, kVU_Colour, 2);
  f->AddElement(kVET_Float2, kVU_TexCoord, 4);
  return VertexFormat_Enter(f);
}

void BM_UniformWritesPerDraw(benchmark::State& state) {
  if (!StartShaderDevice()) {
    state.SkipWithError("no device");
    return;
  }
  ShaderBlobDesc vs;
  vs.buffers = {{"VS", 0, 64}};
  vs.uniforms = {{"a", 0, 0, 16, 3, 4, 1, 0}, {"b", 0, 16, 16, 3, 4, 1, 0}};
  vs.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
  ShaderBlobDesc ps;
  ps.buffers = {{"PS", 0, 64}};
  ps.uniforms = {{"c", 0, 0, 16, 3, 4, 1, 0}, {"d", 0, 16, 4, 3, 1, 1, 0}};
  // The asset keeps only pointers into these vectors, so they are static to outlive it. A rerun
  // refills them after the previous run's StopShaderDevice has freed the shaders.
  static std::vector<uint8_t> vertex, pixel;
  vertex = ShaderBlob_Build(vs);
  pixel = ShaderBlob_Build(ps);
  auto* asset = new ShaderAsset();
  asset->name = "bench";
  asset->sources[6] = {vertex.data(), vertex.size()};
  asset->sources[7] = {pixel.data(), pixel.size()};
  Shader_AddForTests(asset);
  Shader_SetPending(asset);
  Shader_Apply();
  const float v[4] = {1, 2, 3, 4};
  for (auto _ : state) {
    // Handles 0 to 3 cover the four uniforms declared above, two in each stage's buffer, so both
    // buffers have changes to upload at every draw.
    for (int32_t h = 0; h < 4; ++h) Shader_SetUniformFloats(h, 4, v);
    auto* q = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleList, nullptr, 24, 3));
    std::memset(q, 0, 3 * sizeof(GR_Vertex24));
    // Flushing inside the loop keeps it at one draw per iteration; otherwise triangles could
    // gather into a shared batch.
    VertexBuilder_Flush();
  }
  state.SetItemsProcessed(state.iterations());
  StopShaderDevice();
}
BENCHMARK(BM_UniformWritesPerDraw);

// Arg 0: checks on; 1: release mode.
void BM_VertexWriters(benchmark::State& state) {
  if (!StartShaderDevice()) {
    state.SkipWithError("no device");
    return;
  }
  const bool checks = state.range(0) == 0;
  ReleaseMode_Set(checks);
  const int32_t format = MakeFormat();
  NativeFunction position = nullptr, colour = nullptr, texcoord = nullptr;
  // The writers are fetched by name from the table InitQXLFunctions filled, and called through
  // their pointers with RValue arguments, so the argument conversions are part of the timing. The
  // lookups stay outside the loop.
  BuiltinFunction_GetEntry(BuiltinFunction_IndexOf("vertex_position"), nullptr, &position, nullptr);
  BuiltinFunction_GetEntry(BuiltinFunction_IndexOf("vertex_colour"), nullptr, &colour, nullptr);
  BuiltinFunction_GetEntry(BuiltinFunction_IndexOf("vertex_texcoord"), nullptr, &texcoord, nullptr);
  const int32_t buffer = VertexBuffer_Create(32768);
  RValue args[3], result;
  RValue_InitRef(&args[0], kVertexBufferRefType, buffer);
  RValue_InitReal(&args[1], 1);
  RValue_InitReal(&args[2], 1);
  RValue_InitReal(&result, 0);
  const int64_t vertices = state.range(1);
  for (auto _ : state) {
    vertex_begin_direct(buffer, format);
    // The calls follow the element order of MakeFormat. A million vertices come to 20,000,000
    // bytes, far beyond the 32768 the buffer starts with, so growth can fall within the timing.
    for (int64_t i = 0; i < vertices; ++i) {
      position(&result, nullptr, nullptr, 3, args);
      colour(&result, nullptr, nullptr, 3, args);
      texcoord(&result, nullptr, nullptr, 3, args);
    }
    vertex_end_direct(buffer);
  }
  state.SetItemsProcessed(state.iterations() * vertices);
  // The mode outlasts this function, so the false set by arg 1 must not carry over to later
  // benchmarks.
  ReleaseMode_Set(true);
  VertexFormat_ResetForTests();
  StopShaderDevice();
}
BENCHMARK(BM_VertexWriters)->Args({0, 1000000})->Args({1, 1000000})->Unit(benchmark::kMillisecond);

void BM_Submit(benchmark::State& state) {
  if (!StartShaderDevice()) {
    state.SkipWithError("no device");
    return;
  }
  const int32_t format = MakeFormat();
  const int32_t n = int32_t(state.range(0));
  const int32_t buffer = VertexBuffer_Create(uint32_t(n) * 20);
  VertexBuffer* b = VertexBuffer_Get(buffer);
  b->format = format;
  // Count and length are set by hand instead of running the writers, so only submission is timed.
  // For 100000 vertices the length is 2,000,000 bytes, and it must match the size passed to
  // VertexBuffer_Create.
  b->vertexCount = n;
  b->length = uint32_t(n) * 20;
  for (auto _ : state) {
    VertexBuffer_Submit(buffer, kPrim_TriangleList, -1, 0, -1);
    VertexBuilder_Flush();
    // Each pass counts as a whole frame, which lets the frame's vertex buffers be used again
    // instead of piling up over the iterations.
    VertexBuilder_EndFrame();
  }
  state.SetItemsProcessed(state.iterations() * n);
  VertexFormat_ResetForTests();
  StopShaderDevice();
}
BENCHMARK(BM_Submit)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

// This defines main, so no other source linked into the same program may use the macro.
BENCHMARK_MAIN();
