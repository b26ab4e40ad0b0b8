// Cost of the flex-box layout on a three-level tree of 1,111 nodes (a root,
// 10 rows, 10 wrapping columns in each, 10 leaves in each column): a whole
// layout (the available width alternates, so every node is laid out again)
// and a layout after one leaf's width changed (only that leaf's ancestors
// and the siblings they move are laid out again; the rest come from the
// nodes' remembered results).
// Recorded (RelWithDebInfo, pinned to one core of a loaded 8-core machine):
// whole layout 0.30 ms (0.27 us per node); after one leaf's change 0.07 ms,
// because the leaf's column changes its content size, so its row shares out
// its space again and all ten columns of that row (110 nodes) are laid out
// again, while the other nine rows are taken from the remembered results.
#include <benchmark/benchmark.h>

#include <limits>
#include <vector>

#include "engine/room/flex/FlexLayout.h"

namespace {

struct BenchTree {
  CFlexNode* root = nullptr;
  CFlexNode* leaf = nullptr;
  int32_t nodes = 0;
};

CFlexNode* BenchNode(BenchTree* t) {
  ++t->nodes;
  return FlexNode_New();
}

BenchTree BuildTree() {
  BenchTree t;
  t.root = BenchNode(&t);
  FlexNode_SetEdge(t.root, FlexEdgeProp::Padding, FLEX_EDGE_ALL, FlexValue{4, FLEX_UNIT_POINT});
  for (int32_t r = 0; r < 10; ++r) {
    CFlexNode* row = BenchNode(&t);
    FlexNode_SetEnum(row, FlexEnumProp::FlexDirection, FLEX_FLOW_ROW);
    FlexNode_SetEnum(row, FlexEnumProp::JustifyContent, FLEX_JUSTIFY_SPACE_BETWEEN);
    FlexNode_SetGap(row, FLEX_GUTTER_ALL, 2);
    FlexNode_InsertChild(t.root, row, r);
    for (int32_t c = 0; c < 10; ++c) {
      CFlexNode* column = BenchNode(&t);
      FlexNode_SetFloat(column, FlexFloatProp::FlexGrow, float(1 + c % 3));
      FlexNode_SetFloat(column, FlexFloatProp::FlexShrink, 1);
      FlexNode_SetEnum(column, FlexEnumProp::FlexWrap, FLEX_WRAP_WRAP);
      FlexNode_SetEnum(column, FlexEnumProp::FlexDirection, FLEX_FLOW_ROW);
      FlexNode_SetEdge(column, FlexEdgeProp::Margin, FLEX_EDGE_HORIZONTAL, FlexValue{1, FLEX_UNIT_POINT});
      FlexNode_InsertChild(row, column, c);
      for (int32_t l = 0; l < 10; ++l) {
        CFlexNode* leaf = BenchNode(&t);
        FlexNode_SetLength(leaf, FlexLengthProp::Width, FlexValue{float(8 + l), FLEX_UNIT_POINT});
        FlexNode_SetLength(leaf, FlexLengthProp::Height, FlexValue{float(4 + l % 4), FLEX_UNIT_POINT});
        FlexNode_SetEdge(leaf, FlexEdgeProp::Padding, FLEX_EDGE_ALL, FlexValue{1, FLEX_UNIT_POINT});
        FlexNode_InsertChild(column, leaf, l);
        if (r == 5 && c == 5 && l == 5) t.leaf = leaf;
      }
    }
  }
  return t;
}

void BM_FlexLayoutWhole(benchmark::State& state) {
  BenchTree t = BuildTree();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    FlexNode_CalculateLayout(t.root, wide ? 1201.0f : 1200.0f, nan, FLEX_DIRECTION_LTR);
    benchmark::DoNotOptimize(t.leaf->layout.left);
  }
  state.SetItemsProcessed(state.iterations() * t.nodes);
  FlexNode_FreeRecursive(t.root, nullptr, nullptr);
}
BENCHMARK(BM_FlexLayoutWhole)->Unit(benchmark::kMicrosecond);

void BM_FlexRelayoutAfterOneChange(benchmark::State& state) {
  BenchTree t = BuildTree();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  FlexNode_CalculateLayout(t.root, 1200.0f, nan, FLEX_DIRECTION_LTR);
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    FlexNode_SetLength(t.leaf, FlexLengthProp::Width, FlexValue{wide ? 14.0f : 13.0f, FLEX_UNIT_POINT});
    FlexNode_CalculateLayout(t.root, 1200.0f, nan, FLEX_DIRECTION_LTR);
    benchmark::DoNotOptimize(t.leaf->layout.left);
  }
  state.SetItemsProcessed(state.iterations());
  FlexNode_FreeRecursive(t.root, nullptr, nullptr);
}
BENCHMARK(BM_FlexRelayoutAfterOneChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
