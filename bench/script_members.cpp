// Member reads and writes through the authoring layer (f.Self(x).Get() and
// f.Self(x) = v, as game scripts write them) over 3,000 structs of ten
// members each, so that every struct has a member map: a member held in one
// of the object's inline cells, one held only through the map, and a number
// written over a number. The structs are walked in turn, as the world
// drawer walks its records; each run reads or writes one member of each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"

namespace {

constexpr int kStructs = 3000;
constexpr int kMembers = 10;

struct World {
  World() {
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    ScriptRegistry_UseWithoutDataFile();
    for (int m = 0; m < kMembers; ++m) ids.push_back(Variable_IdForName(("bench_member_" + std::to_string(m)).c_str()));
    CValue holder;
    for (int i = 0; i < kStructs; ++i) {
      CValue s = CValue::NewStruct();
      for (int m = 0; m < kMembers; ++m) CVarRef(s.Obj(), ids[m]) = CValue(i + m);
      holder[i] = s;
      structs.push_back(s.Obj());
    }
    // The global object keeps them alive.
    GlobalStruct->SetNamedValue("bench_structs", &holder.v, RVALUE_FLAG_ALL_PROPERTIES);
  }
  std::vector<int32_t> ids;
  std::vector<ZqrObjectBase*> structs;
};

World& EnsureWorld() {
  static World world;
  return world;
}

// Arg 0: member 0 (an inline cell); arg 7: member 7 (a map cell).
void BM_LayerMemberRead(benchmark::State& state) {
  World& w = EnsureWorld();
  const int32_t id = w.ids[static_cast<size_t>(state.range(0))];
  double sum = 0;
  for (auto _ : state) {
    for (ZqrObjectBase* s : w.structs) sum += CVarRef(s, id).Get().v.real;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kStructs);
}
BENCHMARK(BM_LayerMemberRead)->Arg(0)->Arg(7);

void BM_LayerMemberWrite(benchmark::State& state) {
  World& w = EnsureWorld();
  const int32_t id = w.ids[static_cast<size_t>(state.range(0))];
  const CValue value(2.5);
  for (auto _ : state) {
    for (ZqrObjectBase* s : w.structs) CVarRef(s, id) = value;
  }
  state.SetItemsProcessed(state.iterations() * kStructs);
}
BENCHMARK(BM_LayerMemberWrite)->Arg(0)->Arg(7);

}  // namespace
