// Skeletal sprite hot paths: a frame of pose updates (time step, apply, world transform and rotated bounds) for 500
// instances' states, and the drawing of a posed 40-slot skeleton into the batch, unclipped and inside a clipping
// polygon. The skeleton is written by the data-file writer and read by the runtime's readers; the recording device
// records no commands, so the numbers are the engine's own.
// Recorded (RelWithDebInfo, one core of a loaded 8-core machine): BM_SkeletonUpdatePose500 0.9 ms a frame (1.8 us a
// state); BM_SkeletonRender40 53 us, clipped 71 us (flush included).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/RecordingDevice.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/run/FrameLoop.h"
#include "engine/sprite/SkeletonAnimState.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/SpriteRegister.h"
#include "engine/sprite/TextureTable.h"
#include "tools/datafile/DataFileSkeletonWriter.h"

namespace {

// 60 bones (bone i a child of bone (i - 1) / 2), 40 slots on bones 20..59 showing one region each, a bounding box on
// every fourth slot, and a looping animation turning every other bone; with clip, slot 0 opens a clipping square
// that lasts to the end of the draw order.
std::string SkeletonBenchJson(bool clip) {
  DataFileSkeletonDesc s;
  for (int i = 0; i < 60; ++i) {
    DataFileSkelBoneDesc b;
    b.name = "b" + std::to_string(i);
    b.parent = i ? "b" + std::to_string((i - 1) / 2) : "";
    b.x = 4.0f + float(i % 5);
    b.rotation = 7.0f * float(i);
    s.bones.push_back(b);
  }
  DataFileSkelSkinDesc skin{"default", {}};
  for (int i = 0; i < 40; ++i) {
    const std::string slot = "s" + std::to_string(i);
    DataFileSkelSlotDesc d;
    d.name = slot;
    d.bone = "b" + std::to_string(i + 20);
    d.attachment = clip && i == 0 ? "clip" : "r";
    s.slots.push_back(d);
    DataFileSkelAttachmentDesc region;
    region.slot = slot;
    region.name = "r";
    region.width = 32;
    region.height = 16;
    skin.attachments.push_back(region);
    if (i % 4 == 0) {
      DataFileSkelAttachmentDesc box;
      box.slot = slot;
      box.name = "box";
      box.type = "boundingbox";
      box.vertexCount = 4;
      box.vertices = {-5, -5, 5, -5, 5, 5, -5, 5};
      skin.attachments.push_back(box);
    }
  }
  if (clip) {
    DataFileSkelAttachmentDesc square;
    square.slot = "s0";
    square.name = "clip";
    square.type = "clipping";
    square.vertexCount = 4;
    square.vertices = {-40, -40, 40, -40, 40, 40, -40, 40};
    skin.attachments.push_back(square);
  }
  s.skins = {skin};
  DataFileSkelAnimationDesc walk{"walk", 1.0f, {}};
  for (int i = 0; i < 60; i += 2) {
    DataFileSkelKeyDesc from, to;
    to.time = 1.0f;
    from.values = {0};
    to.values = {90};
    walk.timelines.push_back({"rotate", "b" + std::to_string(i), {from, to}});
  }
  s.animations = {walk};
  return DataFileSkeleton_WriteJson(s);
}

// A resource whose atlas page draws from a real texture.
struct SkeletonBenchResource {
  CSkeletonResource resource;
  explicit SkeletonBenchResource(bool clip, int32_t texture) {
    DataFileAtlasPageDesc page{"page.png", 64, 64, {}};
    page.regions.push_back({"r", 0, 0, 32, 16, false, false, 0, 0, 0, 0});
    const std::string atlas = DataFileAtlas_WriteText({page});
    const std::string json = SkeletonBenchJson(clip);
    char error[256];
    const SkelAtlasHooks saved = Skel_AtlasHooks;
    Skel_AtlasHooks = {};
    resource.atlas = Skel_Atlas_Read(atlas.data(), atlas.size(), nullptr, error, sizeof error);
    Skel_AtlasHooks = saved;
    resource.atlas->pages->rendererObject = new SkeletonTextureRecord{nullptr, texture, true};
    resource.data = Skel_SkeletonJson_Read(resource.atlas, json.data(), json.size(), error, sizeof error);
  }
};

void BM_SkeletonUpdatePose500(benchmark::State& state) {
  Sprite_Register();
  GameClock_SetFPS(GameClock_Main(), 30.0);
  Skel_Bone_SetYDown(true);
  SkeletonBenchResource r(false, -1);
  std::vector<CSkeletonAnimState> states(500);
  for (CSkeletonAnimState& s : states) s.Init(&r.resource);
  float frame = 0.0f;
  for (auto _ : state) {
    frame += 1.0f;
    if (frame >= 30.0f) frame = 0.0f;
    for (size_t i = 0; i < states.size(); ++i)
      states[i].UpdatePose(frame, float(i), 100.0f, 1.0f, 1.0f, 15.0f, nullptr, nullptr);
    benchmark::DoNotOptimize(states[0].bounds->minX);
  }
  state.SetLabel("one frame of 500 states");
}
BENCHMARK(BM_SkeletonUpdatePose500)->Unit(benchmark::kMicrosecond);

void SkeletonRender(benchmark::State& state, bool clip) {
  Sprite_Register();
  if (!Bench_StartRecordingDevice()) {
    state.SkipWithError("no device");
    return;
  }
  std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
  const int32_t texture = Texture_CreateFromPixels(64, 64, pixels.data(), 64 * 64 * 4, kGPUKind_RGBA8);
  Skel_Bone_SetYDown(true);
  {
    SkeletonBenchResource r(clip, texture);
    CSkeletonAnimState s;
    s.Init(&r.resource);
    s.UpdatePose(7.0f, 320.0f, 240.0f, 1.0f, 1.0f, 0.0f, nullptr, nullptr);
    for (auto _ : state) {
      r.resource.RenderSkeleton(s.skeleton, 0xFFFFFF, 1.0f, 30.0f, 320.0f, 240.0f);
      VertexBuilder_Flush();
    }
  }
  Textures_FreeAll();
  Bench_StopRecordingDevice();
}

void BM_SkeletonRender40(benchmark::State& state) { SkeletonRender(state, false); }
void BM_SkeletonRender40Clipped(benchmark::State& state) { SkeletonRender(state, true); }
BENCHMARK(BM_SkeletonRender40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkeletonRender40Clipped)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
