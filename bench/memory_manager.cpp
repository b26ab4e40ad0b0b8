// Small-block allocation through the engine allocator against the C heap,
// on one thread and on several at once. Pairs: an allocation released at once
// (free-list push and pop only) and a batch of 256 blocks held, then released
// in allocation order (the shape of a frame's temporaries).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/value/MemoryManager.h"

namespace {

constexpr int kBatch = 256;

void BM_Manager_AllocRelease(benchmark::State& state) {
    MemoryManager_EnablePools();
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = MemoryManager_Allocate(size, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(p);
        MemoryManager_Release(p);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Malloc_AllocFree(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Manager_Batch(benchmark::State& state) {
    MemoryManager_EnablePools();
    const auto size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& b : blocks) b = MemoryManager_Allocate(size, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(blocks);
        for (void* b : blocks) MemoryManager_Release(b);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Malloc_Batch(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& b : blocks) b = std::malloc(size);
        benchmark::DoNotOptimize(blocks);
        for (void* b : blocks) std::free(b);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int size : {8, 24, 64, 256, 512}) b->Arg(size);
}

}  // namespace

BENCHMARK(BM_Manager_AllocRelease)->Apply(Sizes);
BENCHMARK(BM_Malloc_AllocFree)->Apply(Sizes);
BENCHMARK(BM_Manager_Batch)->Apply(Sizes);
BENCHMARK(BM_Malloc_Batch)->Apply(Sizes);

BENCHMARK(BM_Manager_AllocRelease)->Arg(64)->ThreadRange(2, 8)->UseRealTime();
BENCHMARK(BM_Malloc_AllocFree)->Arg(64)->ThreadRange(2, 8)->UseRealTime();
BENCHMARK(BM_Manager_Batch)->Arg(64)->ThreadRange(2, 8)->UseRealTime();
BENCHMARK(BM_Malloc_Batch)->Arg(64)->ThreadRange(2, 8)->UseRealTime();
