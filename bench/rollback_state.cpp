// Save and load of a rollback state, as a session does after every frame and
// on every rollback: 100 and 1,000 managed instances of one object with ten
// variables each (reals, a string, a small array and a struct), in a running
// room. The load takes the id list back, so every instance is patched in
// place. Reported per call, i.e. per simulated frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/RollbackRoom.h"
#include "engine/net/rollback/RollbackState.h"
#include "engine/room/Room.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Instance.h"

namespace {

// Seven reals, then a string, a four-item array and a struct each.
struct RollbackStateRoom : CRollbackBenchRoom {
  explicit RollbackStateRoom(int32_t count) : CRollbackBenchRoom(count, 7) {
    for (CInstance* i : instances) {
      i->SetNamedString("label", "instance", RVALUE_FLAG_ALL_PROPERTIES);
      RValue a;
      a.flags = 0;
      a.arr = Array_Create();
      a.kind = VALUE_ARRAY;
      Array_SetLength(a.arr, 4);
      i->SetNamedValue("list", &a, RVALUE_FLAG_ALL_PROPERTIES);
      RValue_Free(&a);
      RValue s;
      s.flags = 0;
      RValue_NewStruct(&s);
      s.obj->SetNamedReal("hp", 10.0, RVALUE_FLAG_ALL_PROPERTIES);
      i->SetNamedValue("stats", &s, RVALUE_FLAG_ALL_PROPERTIES);
    }
  }
};

void BM_RollbackSave(benchmark::State& state) {
  RollbackStateRoom world(static_cast<int32_t>(state.range(0)));
  std::vector<uint8_t> block;
  std::vector<int32_t> ids;
  for (auto _ : state) {
    RollbackState_Save(&block, &ids);
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["bytes"] = static_cast<double>(block.size());
}
BENCHMARK(BM_RollbackSave)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_RollbackLoad(benchmark::State& state) {
  RollbackStateRoom world(static_cast<int32_t>(state.range(0)));
  std::vector<uint8_t> block;
  std::vector<int32_t> ids;
  RollbackState_Save(&block, &ids);
  for (auto _ : state) {
    const bool ok = RollbackState_Load(block.data(), block.size(), &ids);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_RollbackLoad)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
