// Struct member reads and writes by variable id, as compiled code does them,
// against a flat open-addressing map from the same ids to values timed in
// the same run (counter ratio, see RatioTimer.h); reads by name, as the
// by-name built-ins do them; direct reads of an accessor property (a native
// getter answering a real or a stored array), against calling the getter
// itself; and stores of struct references, which pass the collector's write
// barrier. And the allocator bytes a struct of 1..4 members takes (object,
// member storage, cells).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/RatioTimer.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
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

// By name: the name is hashed and looked up on every read.
void BM_MemberReadByName(benchmark::State& state) {
  CWorld world;
  const std::vector<int32_t> ids = MemberIds(static_cast<int>(state.range(0)));
  std::vector<std::string> names;
  for (size_t i = 0; i < ids.size(); ++i) names.push_back("member_" + std::to_string(i));
  ZqrObjectBase* object = NewStruct(ids);
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(object->FindNamedVariable(name.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

// The getters of BM_AccessorRead: a real, or a copy of the array kept here.
RValue g_storedArray;
void RealGetter(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 2.5); }
void ArrayGetter(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_CopyConstruct(result, &g_storedArray);
}

// A direct read of an accessor property as compiled code makes it (the
// lookup parks the getter's answer, the reader copies it), against the
// getter's own call and the same copy. Argument: 0 a real, 1 an array.
void BM_AccessorRead(benchmark::State& state) {
  CWorld world;
  const bool array = state.range(0) == 1;
  NativeFunction getter = array ? &ArrayGetter : &RealGetter;
  g_storedArray.flags = 0;
  RValue_InitUndefined(&g_storedArray);
  if (array) {
    RValue one;
    one.flags = 0;
    RValue_InitReal(&one, 1);
    RValue_ArrayAssign(&g_storedArray, &one, nullptr, 0);
  }
  ZqrObjectBase* object = NewStruct({});
  const int32_t id = Variable_IdForName("accessor_read");
  RValue property;
  property.flags = 0;
  RValue_InitObject(&property, Property_Create(nullptr, getter, nullptr));
  object->SetNamedValue("accessor_read", &property, RVALUE_FLAG_ALL_PROPERTIES);
  CRatioTimer timer(kPasses);
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  for (auto _ : state) {
    timer.Engine([&] {
      for (int p = 0; p < kPasses; ++p) {
        RValue_Free(&out);
        RValue_CopyConstruct(&out, Object_LookupVariable(object, id));
        benchmark::DoNotOptimize(out);
      }
    });
    timer.Baseline(state, [&] {
      for (int p = 0; p < kPasses; ++p) {
        RValue_Free(&out);
        RValue answer;
        answer.flags = 0;
        getter(&answer, reinterpret_cast<CInstance*>(object), nullptr, 0, nullptr);
        RValue_CopyConstruct(&out, &answer);
        RValue_Free(&answer);
        benchmark::DoNotOptimize(out);
      }
    });
  }
  timer.Report(state);
  RValue_Free(&out);
  RValue_Free(&g_storedArray);
  state.SetItemsProcessed(state.iterations() * kPasses);
}

// An old struct takes references to young ones: every store passes the write
// barrier, which files the container in the remembered set once per
// collection.
void BM_ReferenceStore(benchmark::State& state) {
  CWorld world;
  const std::vector<int32_t> ids = MemberIds(16);
  ZqrObjectBase* holder = NewStruct(ids);
  GC_RequestCollection();
  GC_Collect(-1);  // the holder leaves the youngest generation
  std::vector<ZqrObjectBase*> young;
  for (int i = 0; i < 16; ++i) young.push_back(NewStruct({}));
  size_t k = 0;
  for (auto _ : state) {
    RValue v;
    RValue_InitObject(&v, young[k & 15]);
    v.flags = RVALUE_FLAG_ALL_PROPERTIES;
    Variable_SetOnObject(holder, ids[k & 15], ARRAY_INDEX_NONE, &v);
    ++k;
  }
  state.SetItemsProcessed(state.iterations());
}

// Allocator bytes per struct, from the manager's totals around a batch. A
// first batch, collected and freed, grows the collector's tables and carves
// the object and cell pages, so the measured batch takes only its own blocks.
void BM_StructBytes(benchmark::State& state) {
  CWorld world;
  const std::vector<int32_t> ids = MemberIds(static_cast<int>(state.range(0)));
  constexpr int kStructs = 4096;
  auto makeBatch = [&] {
    for (int i = 0; i < kStructs; ++i) {
      ZqrObjectBase* o = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
      Struct_InitPlainObject(o);
      for (int32_t id : ids) o->SetVariableReal(id, 0, RVALUE_FLAG_ALL_PROPERTIES);
    }
  };
  double bytes = 0;
  for (auto _ : state) {
    makeBatch();
    GC_RequestCollection();
    GC_Collect(-1);
    ZqrObjectBase_FreePooled();
    int64_t before = 0;
    int64_t after = 0;
    MemoryManager_GetTotals(&before, nullptr, nullptr);
    makeBatch();
    MemoryManager_GetTotals(&after, nullptr, nullptr);
    bytes = static_cast<double>(after - before) / kStructs;
    GC_RequestCollection();
    GC_Collect(-1);
    ZqrObjectBase_FreePooled();
  }
  state.counters["bytes_per_struct"] = bytes;
}

}  // namespace

BENCHMARK(BM_MemberRead)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_MemberWrite)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_MemberReadByName)->Arg(4)->Arg(16);
BENCHMARK(BM_AccessorRead)->Arg(0)->Arg(1);
BENCHMARK(BM_ReferenceStore);
BENCHMARK(BM_StructBytes)->DenseRange(1, 4)->Iterations(1);
