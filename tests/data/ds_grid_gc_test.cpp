// Grids and the collector: a struct held in a cell lives while some cell
// holds it, whichever operation put it there, and is freed once no cell
// does; stores go through the grid's proxy so validation sees no barrier
// fault.
#include <functional>
#include <string>

#include "engine/data/DsGrid.h"
#include "engine/data/DsProxy.h"
#include "engine/data/DsText.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "tests/data/ds_gc_fixture.h"

namespace ds_grid_gc_test {

namespace {

using dstest::Call;
using dstest::V;

// Grids need their own group of built-ins; the base SetUp calls the override before it creates the
// globals.
class DsGridGCTest : public dstest::DsGCWorldTest {
 protected:
  void ProvideBuiltins() override { DsGrid_ProvideBuiltins(); }
};

// One way for a struct to get into a cell and out again. Both functions get two 3 x 3 grids, so a
// row can carry the value from one to the other.
struct GridHoldCase {
  const char* what;
  std::function<void(const V& grid, const V& other, const V& value)> store;
  std::function<void(const V& grid, const V& other)> release;
};

TEST_F(DsGridGCTest, StructsInCellsLiveUntilNoCellHoldsThem) {
  const GridHoldCase cases[] = {
      {"set, then set over", [](const V& g, const V&, const V& v) { Call("ds_grid_set", {g, V(1), V(1), v}); },
       [](const V& g, const V&) { Call("ds_grid_set", {g, V(1), V(1), V(0)}); }},
      {"set, then grid destroyed", [](const V& g, const V&, const V& v) { Call("ds_grid_set", {g, V(0), V(0), v}); },
       [](const V& g, const V&) { Call("ds_grid_destroy", {g}); }},
      {"cleared to it, then cleared to 0", [](const V& g, const V&, const V& v) { Call("ds_grid_clear", {g, v}); },
       [](const V& g, const V&) { Call("ds_grid_clear", {g, V(0)}); }},
      {"region, then resized away",
       [](const V& g, const V&, const V& v) { Call("ds_grid_set_region", {g, V(1), V(1), V(2), V(2), v}); },
       [](const V& g, const V&) { Call("ds_grid_resize", {g, V(1), V(1)}); }},
      {"disk, then multiplied away",
       [](const V& g, const V&, const V& v) { Call("ds_grid_set_disk", {g, V(2), V(2), V(0), v}); },
       [](const V& g, const V&) { Call("ds_grid_set_disk", {g, V(2), V(2), V(0), V(1)}); }},
      {"copied into another grid, both let go",
       [](const V& g, const V& o, const V& v) {
         // Overwriting the source cell after the copy leaves o as the sole holder, so the struct
         // survives only if the copied cell counts as a hold of its own.
         Call("ds_grid_set", {g, V(0), V(0), v});
         Call("ds_grid_copy", {o, g});
         Call("ds_grid_set", {g, V(0), V(0), V(0)});
       },
       [](const V&, const V& o) { Call("ds_grid_clear", {o, V(0)}); }},
      {"region copied across, then source and target overwritten",
       [](const V& g, const V& o, const V& v) {
         // Cell (0,0) of o goes to (2,2) of g, then the source cell is set to 0: the copied cell
         // has to hold the struct alone.
         Call("ds_grid_set", {o, V(0), V(0), v});
         Call("ds_grid_set_grid_region", {g, o, V(0), V(0), V(0), V(0), V(2), V(2)});
         Call("ds_grid_set", {o, V(0), V(0), V(0)});
       },
       [](const V& g, const V&) { Call("ds_grid_set", {g, V(2), V(2), V(0)}); }},
      {"read back from the text of a grid holding it",
       [](const V& g, const V&, const V& v) {
         // The store step of this row already lets the struct go, which is why its release does
         // nothing.
         Call("ds_grid_set", {g, V(0), V(0), v});
         // A struct has no text: the read replaces it with undefined.
         Call("ds_grid_read", {g, Call("ds_grid_write", {g})});
       },
       [](const V&, const V&) {}},
  };
  for (const GridHoldCase& c : cases) {
    SCOPED_TRACE(c.what);
    const V grid = Call("ds_grid_create", {V(3), V(3)});
    const V other = Call("ds_grid_create", {V(3), V(3)});
    ZqrObjectBase* s = NewStruct();
    CWeakRef* w = Watch(s);
    c.store(grid, other, V::Object(s));
    // Matches the row by the start of its label, so renaming that label would bring back the
    // checks that the struct is alive, which that row cannot meet.
    const bool readBack = std::string(c.what).rfind("read back", 0) == 0;
    GC_Collect(4);
    if (!readBack) {
      ASSERT_EQ(w->Target(), s) << "held by a cell";
      GC_Collect(4);
      ASSERT_EQ(w->Target(), s);
    }
    c.release(grid, other);
    GC_Collect(4);
    EXPECT_EQ(w->Target(), nullptr) << "let go";
    // Empties the tables so that the next row starts without grids left from this one.
    DS_FreeAll();
  }
}

TEST_F(DsGridGCTest, ArraysReadFromTextLiveInTheGrid) {
  const V g = Call("ds_grid_create", {V(1), V(1)});
  // One cell holding [1, [2]] in the current encoding.
  Call("ds_grid_read", {g, V("5B0200000100000001000000020000000200000000000000000000000000F03F0200000001000000000000000000000000000040")});
  // Nothing but the cell holds the arrays here, so these full collections would free them if the
  // read had stored them without a hold through the grid's proxy.
  GC_Collect(4);
  GC_Collect(4);
  const V cell = Call("ds_grid_get", {g, V(0), V(0)});
  ASSERT_EQ(cell.kind(), VALUE_ARRAY);
  ASSERT_EQ(cell.raw()->arr->length, 2);
  // Points into the array's own items, so it is valid only while cell holds the array. The checks
  // around it are ASSERTs because the next line would follow a wrong pointer.
  const RValue* inner = &cell.raw()->arr->items[1];
  ASSERT_EQ(RValue_Kind(inner), VALUE_ARRAY);
  EXPECT_EQ(inner->arr->items[0].real, 2.0);
  EXPECT_NE(DsGrid_Find(g.Index())->m_proxy, nullptr);
}

}  // namespace

}  // namespace ds_grid_gc_test
