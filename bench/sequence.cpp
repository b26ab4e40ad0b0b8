// The sequence code's hot paths: insert and find on each hash-map instance,
// what every evaluated track pays for its state (copy the stack into a path,
// hash it, look the state up), evaluating an unchanged curve channel, and a
// keyframe range query per head movement.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/KeyframeStore.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/SequenceMaps.h"

namespace {

// Inserts n int keys (spread like track ids) and finds each, on a map that
// starts with the instance's bucket count (8, or 1 for channel maps).
void BM_Seq_IntMapInsertFind(benchmark::State& state) {
  const auto buckets = static_cast<uint32_t>(state.range(0));
  const auto n = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    OpenHashMap* map = IntMap_New(buckets);
    for (int32_t k = 0; k < n; ++k) IntIntHashMap_Insert(map, k * 3 + 1, k);
    int64_t sum = 0;
    for (int32_t k = 0; k < n; ++k) sum += IntIntHashMap_Value(*map->FindBucket(IntKey(k * 3 + 1)));
    benchmark::DoNotOptimize(sum);
    delete map;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

std::vector<std::vector<void*>> MakePaths(int32_t n) {
  std::vector<std::vector<void*>> paths;
  static char objects[64];
  for (int32_t i = 0; i < n; ++i) {
    paths.push_back({&objects[0], &objects[1 + i % 8], &objects[9 + i % 16], &objects[32 + i % 31]});
  }
  return paths;
}

// Inserts and finds n path-keyed states (audio and instance state maps).
void BM_Seq_PathMapInsertFind(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const std::vector<std::vector<void*>> paths = MakePaths(n);
  for (auto _ : state) {
    OpenHashMap* map = PathMap_New();
    for (const auto& items : paths) {
      TrackPath source{static_cast<int32_t>(items.size()), const_cast<void**>(items.data())};
      TrackPath copy;
      PtrArray_Assign(&copy, &source);
      AudioStateMap_Insert(map, &copy, AudioTrackState{});
    }
    int64_t found = 0;
    for (const auto& items : paths) {
      TrackPath probe{static_cast<int32_t>(items.size()), const_cast<void**>(items.data())};
      found += AudioStateMap_Find(map, &probe) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    AudioStateMap_FreeValues(map);
    delete map;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// Per evaluated track: the stack copied into a path, hashed and looked up in
// an instance's state map of `range(0)` entries.
void BM_Seq_TrackPathLookup(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const std::vector<std::vector<void*>> paths = MakePaths(n);
  OpenHashMap* map = PathMap_New();
  for (const auto& items : paths) {
    TrackPath source{static_cast<int32_t>(items.size()), const_cast<void**>(items.data())};
    TrackPath copy;
    PtrArray_Assign(&copy, &source);
    InstanceStateMap_Insert(map, &copy, InstanceTrackState{});
  }
  for (void* item : paths[0]) SequenceStack_PushObject(static_cast<CSequenceBaseClass*>(item));
  TrackPath path;
  for (auto _ : state) {
    SequenceStack_GetPath(&path);
    benchmark::DoNotOptimize(InstanceStateMap_Find(map, &path));
  }
  PtrArray_Free(&path);
  for (size_t i = 0; i < paths[0].size(); ++i) SequenceStack_Pop();
  InstanceStateMap_FreeValues(map);
  delete map;
}

}  // namespace

BENCHMARK(BM_Seq_IntMapInsertFind)->ArgsProduct({{1, 8}, {4, 64, 1024}});
BENCHMARK(BM_Seq_PathMapInsertFind)->Arg(4)->Arg(64);
BENCHMARK(BM_Seq_TrackPathLookup)->Arg(4)->Arg(64);

namespace {

// An unchanged channel: a stamp comparison and a binary search per call.
void BM_Seq_EvaluateUnchangedChannel(benchmark::State& state) {
  auto* channel = new CAnimCurveChannel();
  channel->type = static_cast<int32_t>(state.range(0));
  CCurvePoint* points[4];
  for (int i = 0; i < 4; ++i) {
    points[i] = new CCurvePoint();
    points[i]->posx = static_cast<float>(i) / 3.0f;
    points[i]->value = static_cast<float>(i % 2);
  }
  channel->SetPoints(points, 4);
  float x = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(channel->Evaluate(x));
    x += 0.0137f;
    if (x > 1.0f) x -= 1.0f;
  }
  delete channel;
  for (CCurvePoint* p : points) delete p;
}

// One head movement over a store of 10^3 keyframes, in each playback mode.
void BM_Seq_KeyframeRangeQuery(benchmark::State& state) {
  auto* store = new CKeyFrameStore(SEQ_KEY_MESSAGE);
  for (int i = 0; i < 1000; ++i) store->AddKeyframe(static_cast<float>(i), 0.5f, false, false, IntMap_New(1));
  const auto mode = static_cast<int32_t>(state.range(0));
  float head = 0.0f;
  for (auto _ : state) {
    int32_t first[2], last[2];
    const float next = head + 3.5f > 1000.0f ? head + 3.5f - 1000.0f : head + 3.5f;
    benchmark::DoNotOptimize(
        store->GetKeyframeRange(mode, 1.0f / 3.5f, 1000.0f, head, next, 1.0f, first, last, true, next < head));
    head = next;
  }
  for (int i = 0; i < store->keyframeCount; ++i) delete store->keyframes[i];
  delete store;
}

}  // namespace

BENCHMARK(BM_Seq_EvaluateUnchangedChannel)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Seq_KeyframeRangeQuery)->Arg(0)->Arg(1)->Arg(2);
