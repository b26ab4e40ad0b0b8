// Struct member reads and writes by variable id, as compiled code does them,
// against a flat open-addressing map from the same ids to values timed in
// the same run (counter ratio, see RatioTimer.h).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/RatioTimer.h"
#include "engine/value/GC.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

namespace {

constexpr int kPasses = 1000;

// The baseline: linear probing over a power-of-two table of {id, value}.
class CFlatMap {
 public:
  explicit CFlatMap(const std::vector<int32_t>& ids) : m_slots(64) {
    for (Slot& s : m_slots) s.id = -1;
    for (int32_t id : ids) {
      Slot* s = At(id);
      s->id = id;
      RValue_InitReal(&s->value, 0);
      s->value.flags = 0;
    }
  }
  const RValue* Find(int32_t id) const {
    for (uint32_t i = Home(id);; i = (i + 1) & (m_slots.size() - 1)) {
      if (m_slots[i].id == id) return &m_slots[i].value;
      if (m_slots[i].id < 0) return nullptr;
    }
  }
  RValue* Write(int32_t id) { return &At(id)->value; }

 private:
  struct Slot {
    int32_t id;
    RValue value;
  };
  uint32_t Home(int32_t id) const {
    return (static_cast<uint32_t>(id) * 0x9E3779B1u >> 16) & static_cast<uint32_t>(m_slots.size() - 1);
  }
  Slot* At(int32_t id) {
    for (uint32_t i = Home(id);; i = (i + 1) & (m_slots.size() - 1)) {
      if (m_slots[i].id == id || m_slots[i].id < 0) return &m_slots[i];
    }
  }
  std::vector<Slot, CMallocAllocator<Slot>> m_slots;
};

struct CWorld {
  CWorld() {
    MemoryManager_EnablePools();
    Object_CreateGlobals(16);
  }
  ~CWorld() { GC_Shutdown(); }
};

// A struct with `count` members m0.. holding reals, kept alive by the globals.
ZqrObjectBase* NewStruct(const std::vector<int32_t>& ids) {
  ZqrObjectBase* o = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(o);
  for (int32_t id : ids) o->SetVariableReal(id, 0, RVALUE_FLAG_ALL_PROPERTIES);
  GlobalContainer_Add(o);
  return o;
}

std::vector<int32_t> MemberIds(int count) {
  std::vector<int32_t> ids;
  for (int i = 0; i < count; ++i) ids.push_back(Variable_IdForName(("member_" + std::to_string(i)).c_str()));
  return ids;
}

void BM_MemberRead(benchmark::State& state) {
  CWorld world;
  const std::vector<int32_t> ids = MemberIds(static_cast<int>(state.range(0)));
  ZqrObjectBase* object = NewStruct(ids);
  const CFlatMap flat(ids);
  CRatioTimer timer(kPasses * static_cast<int64_t>(ids.size()));
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  for (auto _ : state) {
    timer.Engine([&] {
      for (int p = 0; p < kPasses; ++p) {
        for (int32_t id : ids) {
          RValue_Free(&out);
          Variable_GetOnObject(object, id, ARRAY_INDEX_NONE, &out, false, false);
          benchmark::DoNotOptimize(out);
        }
      }
    });
    timer.Baseline(state, [&] {
      for (int p = 0; p < kPasses; ++p) {
        for (int32_t id : ids) {
          RValue_Free(&out);
          RValue_CopyConstruct(&out, flat.Find(id));
          benchmark::DoNotOptimize(out);
        }
      }
    });
  }
  timer.Report(state);
  RValue_Free(&out);
  state.SetItemsProcessed(state.iterations() * kPasses * static_cast<int64_t>(ids.size()));
}

void BM_MemberWrite(benchmark::State& state) {
  CWorld world;
  const std::vector<int32_t> ids = MemberIds(static_cast<int>(state.range(0)));
  ZqrObjectBase* object = NewStruct(ids);
  CFlatMap flat(ids);
  CRatioTimer timer(kPasses * static_cast<int64_t>(ids.size()));
  for (auto _ : state) {
    timer.Engine([&] {
      for (int p = 0; p < kPasses; ++p) {
        RValue v;
        v.flags = 0;
        RValue_InitReal(&v, p);
        for (int32_t id : ids) Variable_SetOnObject(object, id, ARRAY_INDEX_NONE, &v);
      }
    });
    timer.Baseline(state, [&] {
      for (int p = 0; p < kPasses; ++p) {
        RValue v;
        v.flags = 0;
        RValue_InitReal(&v, p);
        for (int32_t id : ids) {
          RValue_Assign(flat.Write(id), &v);
          benchmark::DoNotOptimize(flat);
        }
      }
    });
  }
  timer.Report(state);
  state.SetItemsProcessed(state.iterations() * kPasses * static_cast<int64_t>(ids.size()));
}

}  // namespace

BENCHMARK(BM_MemberRead)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_MemberWrite)->Arg(1)->Arg(4)->Arg(16);
