// Area operations of the script grid on a 1000 x 1000 grid: region set, add
// and multiply, grid-to-grid copies within one grid (overlapping) and across
// grids, disks, statistics and searches, and the row sort. Each body is
// called directly, as compiled scripts call a built-in; cells processed per
// second are reported. The region operations are also held against a plain
// row-order loop over a std::vector of the same cells doing the same
// arithmetic, timed in the same run (counter ratio, see RatioTimer.h).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/RatioTimer.h"
#include "engine/data/DataRegister.h"
#include "engine/data/DsBuiltins.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsGrid.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/value/MemoryManager.h"

namespace {

using Body = void (*)(RValue*, CInstance*, CInstance*, int32_t, RValue*);

constexpr int kSide = 1000;

Body Find(const char* name) {
  Data_Register();
  for (std::size_t i = 0; i < DsBuiltins_Count(); ++i) {
    const BuiltinListEntry* entry = DsBuiltins_Entry(i);
    if (std::strcmp(entry->name, name) == 0) return entry->function;
  }
  return nullptr;
}

RValue Real(double d) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, d);
  return v;
}

// Two 1000 x 1000 grids of distinct reals (x + y / 1024), rebuilt per run.
class Grids {
 public:
  Grids() {
    static const bool pools = (MemoryManager_EnablePools(), true);
    (void)pools;
    a_ = DsGrid_New(kSide, kSide);
    b_ = DsGrid_New(kSide, kSide);
    for (int32_t index : {a_, b_}) {
      CDS_Array2D* g = DsGrid_Find(index);
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) RValue_InitReal(g->Cell(x, y), x + y / 1024.0);
      }
    }
  }
  ~Grids() {
    DsGrid_DestroyIndex(a_);
    DsGrid_DestroyIndex(b_);
  }
  Grids(const Grids&) = delete;
  Grids& operator=(const Grids&) = delete;

  RValue A() const { return Real(a_); }
  RValue B() const { return Real(b_); }

 private:
  int32_t a_;
  int32_t b_;
};

// The baseline's cells: two side x side row-major vectors like the grids.
struct CPlainCells {
  std::vector<RValue, CMallocAllocator<RValue>> a, b;
  CPlainCells() : a(static_cast<size_t>(kSide) * kSide), b(static_cast<size_t>(kSide) * kSide) {
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        RValue_InitReal(&a[static_cast<size_t>(y) * kSide + x], x + y / 1024.0);
        RValue_InitReal(&b[static_cast<size_t>(y) * kSide + x], x + y / 1024.0);
      }
    }
  }
};
using Baseline = void (*)(CPlainCells&);

volatile double g_one = 1.0;

void Run(benchmark::State& state, const char* name, std::vector<RValue> (*args)(const Grids&), int64_t cells,
         Baseline baseline = nullptr) {
  const Body body = Find(name);
  if (body == nullptr) {
    state.SkipWithError(name);
    return;
  }
  Grids grids;
  std::vector<RValue> a = args(grids);
  RValue result = Real(0);
  CPlainCells plain;
  CRatioTimer timer(cells);
  for (auto _ : state) {
    timer.Engine([&] {
      body(&result, nullptr, nullptr, static_cast<int32_t>(a.size()), a.data());
      benchmark::DoNotOptimize(result);
    });
    if (baseline != nullptr) {
      timer.Baseline(state, [&] {
        baseline(plain);
        benchmark::DoNotOptimize(plain.a.data());
      });
    }
  }
  if (baseline != nullptr) timer.Report(state);
  RValue_Free(&result);
  state.SetItemsProcessed(state.iterations() * cells);
}

// The plain loops: every cell of the area, row by row, the same arithmetic
// on reals as the grid operation.
template <class Op>
void PlainArea(std::vector<RValue, CMallocAllocator<RValue>>& cells, int from, int to, Op op) {
  for (int y = from; y <= to; ++y) {
    RValue* row = &cells[static_cast<size_t>(y) * kSide];
    for (int x = from; x <= to; ++x) op(&row[x]);
  }
}

constexpr int64_t kAll = static_cast<int64_t>(kSide) * kSide;
constexpr int64_t kLast = kSide - 1;

void BM_SetRegion(benchmark::State& state) {
  Run(state, "ds_grid_set_region",
      [](const Grids& g) { return std::vector<RValue>{g.A(), Real(0), Real(0), Real(kLast), Real(kLast), Real(1)}; },
      kAll, [](CPlainCells& p) { PlainArea(p.a, 0, kSide - 1, [](RValue* c) { *c = Real(1); }); });
}
void BM_AddRegion(benchmark::State& state) {
  Run(state, "ds_grid_add_region",
      [](const Grids& g) { return std::vector<RValue>{g.A(), Real(0), Real(0), Real(kLast), Real(kLast), Real(0.5)}; },
      kAll, [](CPlainCells& p) { PlainArea(p.a, 0, kSide - 1, [](RValue* c) { c->real += 0.5; }); });
}
void BM_MultiplyRegion(benchmark::State& state) {
  Run(state, "ds_grid_multiply_region",
      [](const Grids& g) { return std::vector<RValue>{g.A(), Real(0), Real(0), Real(kLast), Real(kLast), Real(1)}; },
      kAll, [](CPlainCells& p) {
        const double factor = g_one;  // read at run time: a known 1.0 would fold the loop away
        PlainArea(p.a, 0, kSide - 1, [factor](RValue* c) { c->real *= factor; });
      });
}
void BM_SetGridRegionOverlapping(benchmark::State& state) {
  // Within one grid, shifted one cell right and down: walked backwards.
  Run(state, "ds_grid_set_grid_region",
      [](const Grids& g) {
        return std::vector<RValue>{g.A(), g.A(), Real(0), Real(0), Real(kLast - 1), Real(kLast - 1), Real(1), Real(1)};
      },
      (kSide - 1) * static_cast<int64_t>(kSide - 1), [](CPlainCells& p) {
        // Backwards, so that each cell is read before it is overwritten.
        for (int y = kSide - 2; y >= 0; --y) {
          for (int x = kSide - 2; x >= 0; --x) {
            p.a[static_cast<size_t>(y + 1) * kSide + x + 1] = p.a[static_cast<size_t>(y) * kSide + x];
          }
        }
      });
}
void BM_AddGridRegionAcross(benchmark::State& state) {
  Run(state, "ds_grid_add_grid_region",
      [](const Grids& g) {
        return std::vector<RValue>{g.A(), g.B(), Real(0), Real(0), Real(kLast), Real(kLast), Real(0), Real(0)};
      },
      kAll, [](CPlainCells& p) {
        for (size_t i = 0; i < p.a.size(); ++i) p.a[i].real += p.b[i].real;
      });
}
void BM_SetDisk(benchmark::State& state) {
  Run(state, "ds_grid_set_disk",
      [](const Grids& g) { return std::vector<RValue>{g.A(), Real(500), Real(500), Real(500), Real(2)}; }, kAll);
}
void BM_GetSum(benchmark::State& state) {
  Run(state, "ds_grid_get_sum",
      [](const Grids& g) { return std::vector<RValue>{g.A(), Real(0), Real(0), Real(kLast), Real(kLast)}; }, kAll);
}
void BM_GetMean(benchmark::State& state) {
  Run(state, "ds_grid_get_mean",
      [](const Grids& g) { return std::vector<RValue>{g.A(), Real(0), Real(0), Real(kLast), Real(kLast)}; }, kAll);
}
void BM_GetMax(benchmark::State& state) {
  Run(state, "ds_grid_get_max",
      [](const Grids& g) { return std::vector<RValue>{g.A(), Real(0), Real(0), Real(kLast), Real(kLast)}; }, kAll);
}
void BM_GetDiskMean(benchmark::State& state) {
  Run(state, "ds_grid_get_disk_mean",
      [](const Grids& g) { return std::vector<RValue>{g.A(), Real(500), Real(500), Real(500)}; }, kAll);
}
void BM_ValueExistsAbsent(benchmark::State& state) {
  Run(state, "ds_grid_value_exists",
      [](const Grids& g) {
        return std::vector<RValue>{g.A(), Real(0), Real(0), Real(kLast), Real(kLast), Real(-5)};
      },
      kAll);
}
void BM_SortRows(benchmark::State& state) {
  // Alternates direction so every run sorts a reversed order.
  const Body body = Find("ds_grid_sort");
  Grids grids;
  std::vector<RValue> a = {grids.A(), Real(0), Real(0)};
  RValue result = Real(0);
  bool ascending = false;
  for (auto _ : state) {
    a[2] = Real(ascending ? 1 : 0);
    ascending = !ascending;
    body(&result, nullptr, nullptr, 3, a.data());
  }
  state.SetItemsProcessed(state.iterations() * kAll);
}

BENCHMARK(BM_SetRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiplyRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetGridRegionOverlapping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddGridRegionAcross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMean)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDiskMean)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueExistsAbsent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortRows)->Unit(benchmark::kMillisecond);

}  // namespace
