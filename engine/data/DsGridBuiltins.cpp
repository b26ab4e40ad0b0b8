// The ds_grid_ built-ins, the accessor forms compiled scripts call, and the
// switch between the checked and unchecked cell access.
// Invariant: every body checks its handles (ZqrGRefRanged) before it reads
// any other argument, and touches a cell only after testing it against the
// grid's size, in the checked and the unchecked forms alike; grids take no
// lock.
#include <cstdint>

#include "engine/data/DsBuiltins.h"
#include "engine/data/DsBuiltinsInternal.h"
#include "engine/data/DsGrid.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/Error.h"
#include "engine/value/ObjectBase.h"

// It starts null, so ds_grid_to_mp_grid raises its invalid-grid error until some area installs a
// conversion here.
DsGridHooks DsGrid_Hooks = {nullptr};

namespace {

// Written only by DsGrid_SelectAccessors, which swaps the ds_grid_set and ds_grid_get bodies in
// the same call. Setting the flag anywhere else would leave those two bodies out of step with the
// accessors and the warnings that read it.
bool g_checking = true;

// Resolves argument n against the grid table. Callers treat null as a refusal and simply return.
// They pass `index` when they need the slot number as well as the object, for a message or for
// destruction.
CDS_Array2D* GridArg(const RValue* args, int32_t n, int32_t* index = nullptr) {
  return static_cast<CDS_Array2D*>(DsArgs_Structure(args, n, REFTYPE_DS_GRID, &DsGridTable, index));
}

// Writes to the debug console and raises nothing, so the script goes on after a bad cell. Each
// caller decides what the failed access yields.
void ReportOutside(const char* action, int32_t index, int32_t x, int32_t y, const CDS_Array2D* grid) {
  Platform_ConsolePrintf(PlatformConsole::Debug, "Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", index,
                         action, x, y, grid->m_width, grid->m_height);
}

// ---- create, destroy, size -------------------------------------------------------

int32_t CreateOrRaise(int32_t width, int32_t height) {
  // DsGrid_SizeAllowed accepts non-positive sizes because they hold no cells, so negative sizes
  // need their own test here. A size of 0 x 5 passes and gives an empty grid.
  if (width < 0 || height < 0 || !DsGrid_SizeAllowed(width, height)) {
    Error_Raise("ds_grid_create :: invalid ds_grid size (%d, %d)", width, height);
    return -1;
  }
  // This can still be -1 without any error raised, when the table cannot grow, so callers test the
  // index even after a good size.
  return DsGrid_New(width, height);
}

void F_DsGridCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  const int32_t width = ZqrGI32(args, 0);
  const int32_t height = ZqrGI32(args, 1);
  const int32_t index = CreateOrRaise(width, height);
  if (index >= 0) DsResult_Ref(result, REFTYPE_DS_GRID, index);
}

void F_DsGridDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  int32_t index = -1;
  // Destruction goes by slot number and not by pointer, which is why the index is fetched along
  // with the grid.
  if (GridArg(args, 0, &index) != nullptr) DsGrid_DestroyIndex(index);
}

void F_DsGridCopy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  CDS_Array2D* destination = GridArg(args, 0);
  CDS_Array2D* source = GridArg(args, 1);
  if (destination != nullptr && source != nullptr) destination->CopyFrom(source);
}

void F_DsGridResize(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  CDS_Array2D* grid = GridArg(args, 0);
  if (grid == nullptr) return;
  const int32_t width = ZqrGI32(args, 1);
  const int32_t height = ZqrGI32(args, 2);
  // A refused Resize has changed nothing, so the grid keeps its old size and cells when the error
  // is raised.
  if (!grid->Resize(width, height)) Error_Raise("ds_grid_resize :: invalid ds_grid size (%d, %d)", width, height);
}

void F_DsGridWidth(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_Array2D* grid = GridArg(args, 0)) DsResult_Real(result, grid->m_width);
}

void F_DsGridHeight(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_Array2D* grid = GridArg(args, 0)) DsResult_Real(result, grid->m_height);
}

void F_DsGridClear(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  if (CDS_Array2D* grid = GridArg(args, 0)) grid->Clear(&args[1]);
}

// ---- single cells ------------------------------------------------------------------

// The cell a checked write names, or null after the writing message.
RValue* CellForWrite(int32_t argc, RValue* args, int32_t expected, CDS_Array2D** gridOut) {
  if (!DsArgs_Exactly(argc, expected)) return nullptr;
  int32_t index = -1;
  CDS_Array2D* grid = GridArg(args, 0, &index);
  if (grid == nullptr) return nullptr;
  const int32_t x = ZqrGI32(args, 1);
  const int32_t y = ZqrGI32(args, 2);
  // The test comes after both conversions because a conversion can run script code that resizes
  // the grid. Testing earlier could approve a cell that no longer exists.
  if (!grid->Inside(x, y)) {
    ReportOutside("writing", index, x, y, grid);
    return nullptr;
  }
  // Set only on success, so a caller that got a non-null cell also has its grid.
  if (gridOut != nullptr) *gridOut = grid;
  // The pointer leads into the grid's current storage and is good only until that storage is
  // replaced, so callers use it at once.
  return grid->Cell(x, y);
}

void F_DsGridSet(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CDS_Array2D* grid = nullptr;
  if (RValue* cell = CellForWrite(argc, args, 4, &grid)) grid->Apply(cell, &args[3], DS_GRID_SET);
}

// Yields the new value: with 5 in the cell and 6 as the argument, the result is 6 and the cell
// holds 6. ds_grid_set_post differs only in yielding the old 5.
void F_DsGridSetPre(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CDS_Array2D* grid = nullptr;
  RValue* cell = CellForWrite(argc, args, 4, &grid);
  if (cell == nullptr) return;
  grid->Apply(cell, &args[3], DS_GRID_SET);
  // Copied from the argument and not from the cell, so the result does not depend on the cell
  // pointer after the write.
  DsValue_CopyOut(result, &args[3]);
}

void F_DsGridSetPost(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CDS_Array2D* grid = nullptr;
  RValue* cell = CellForWrite(argc, args, 4, &grid);
  if (cell == nullptr) return;
  // The old content must be copied out before Apply replaces it. In the other order the result
  // would be the new value, as in ds_grid_set_pre.
  DsValue_CopyOut(result, cell);
  grid->Apply(cell, &args[3], DS_GRID_SET);
}

void F_DsGridAdd(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CDS_Array2D* grid = nullptr;
  if (RValue* cell = CellForWrite(argc, args, 4, &grid)) grid->Apply(cell, &args[3], DS_GRID_ADD);
}

void F_DsGridMultiply(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CDS_Array2D* grid = nullptr;
  if (RValue* cell = CellForWrite(argc, args, 4, &grid)) grid->Apply(cell, &args[3], DS_GRID_MULTIPLY);
}

void F_DsGridGet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  int32_t index = -1;
  CDS_Array2D* grid = GridArg(args, 0, &index);
  if (grid == nullptr) return;
  const int32_t x = ZqrGI32(args, 1);
  const int32_t y = ZqrGI32(args, 2);
  if (!grid->Inside(x, y)) {
    ReportOutside("reading", index, x, y, grid);
    // A cell outside gives undefined, whereas a refused handle returns earlier and leaves the
    // result as the caller set it.
    DsResult_Undefined(result);
    return;
  }
  DsValue_CopyOut(result, grid->Cell(x, y));
}

// With checking off the cell is not reported, but it is still tested: a
// cell outside reads as undefined and a write outside is dropped.
void F_DsGridSetUnchecked(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 4)) return;
  // The slot number is not asked for, since it would serve only the out-of-bounds message that
  // this form does not print.
  CDS_Array2D* grid = GridArg(args, 0);
  if (grid == nullptr) return;
  const int32_t x = ZqrGI32(args, 1);
  const int32_t y = ZqrGI32(args, 2);
  if (grid->Inside(x, y)) grid->Apply(grid->Cell(x, y), &args[3], DS_GRID_SET);
}

void F_DsGridGetUnchecked(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  CDS_Array2D* grid = GridArg(args, 0);
  if (grid == nullptr) return;
  const int32_t x = ZqrGI32(args, 1);
  const int32_t y = ZqrGI32(args, 2);
  if (grid->Inside(x, y)) {
    DsValue_CopyOut(result, grid->Cell(x, y));
  } else {
    DsResult_Undefined(result);
  }
}

// ---- areas ---------------------------------------------------------------------------

void Region(int32_t argc, RValue* args, int32_t op) {
  // Six arguments: the grid, the four corner coordinates and the value. The corners go on as
  // given, and ApplyRegion does the clamping.
  if (!DsArgs_Exactly(argc, 6)) return;
  CDS_Array2D* grid = GridArg(args, 0);
  if (grid == nullptr) return;
  grid->ApplyRegion(ZqrGI32(args, 1), ZqrGI32(args, 2), ZqrGI32(args, 3), ZqrGI32(args, 4), &args[5], op);
}

void F_DsGridSetRegion(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) { Region(argc, args, DS_GRID_SET); }
void F_DsGridAddRegion(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) { Region(argc, args, DS_GRID_ADD); }
void F_DsGridMultiplyRegion(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Region(argc, args, DS_GRID_MULTIPLY);
}

void Disk(int32_t argc, RValue* args, int32_t op) {
  if (!DsArgs_Exactly(argc, 5)) return;
  CDS_Array2D* grid = GridArg(args, 0);
  if (grid == nullptr) return;
  // Centre and radius are read as reals, so a disk may sit between cells or have a fractional
  // radius, unlike the integer corners of a region.
  grid->ApplyDisk(ZqrGR(args, 1), ZqrGR(args, 2), ZqrGR(args, 3), &args[4], op);
}

void F_DsGridSetDisk(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) { Disk(argc, args, DS_GRID_SET); }
void F_DsGridAddDisk(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) { Disk(argc, args, DS_GRID_ADD); }
void F_DsGridMultiplyDisk(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Disk(argc, args, DS_GRID_MULTIPLY);
}

void GridRegion(int32_t argc, RValue* args, int32_t op) {
  if (!DsArgs_Exactly(argc, 8)) return;
  CDS_Array2D* destination = GridArg(args, 0);
  CDS_Array2D* source = GridArg(args, 1);
  if (destination == nullptr || source == nullptr) return;
  // Arguments 2 to 5 are the corners in the source, and 6 and 7 the position in the destination.
  // Both handles may name the same grid, because ApplyGridRegion orders its walk for overlaps.
  destination->ApplyGridRegion(source, ZqrGI32(args, 2), ZqrGI32(args, 3), ZqrGI32(args, 4), ZqrGI32(args, 5),
                               ZqrGI32(args, 6), ZqrGI32(args, 7), op);
}

void F_DsGridSetGridRegion(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GridRegion(argc, args, DS_GRID_SET);
}
void F_DsGridAddGridRegion(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GridRegion(argc, args, DS_GRID_ADD);
}
void F_DsGridMultiplyGridRegion(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GridRegion(argc, args, DS_GRID_MULTIPLY);
}

// ---- statistics and searches -----------------------------------------------------------
// An area is a clamped box, optionally restricted to a disk; `visit` returns
// false to stop. The walk also stops when the grid's storage changes under it
// (a number conversion ran script code that resized the grid).

struct Area {
  DsGridArea box;
  bool disk;
  // Centre and radius, which Walk looks at only when `disk` is true.
  double xm, ym, r;
};

template <class Visit>
void Walk(CDS_Array2D* grid, const Area& area, Visit visit) {
  // Remembered so that a change of storage during a visit can be noticed.
  RValue* const cells = grid->m_cells;
  // Columns are the outer loop, so a box of 0..1 by 0..1 is visited as (0,0), (0,1), (1,0), (1,1).
  // Searches and ties in Best depend on this order. The box is already clamped to the grid, so no
  // bounds test is made here, and a caller must not pass an unclamped one.
  for (int32_t x = area.box.x0; x <= area.box.x1; ++x) {
    for (int32_t y = area.box.y0; y <= area.box.y1; ++y) {
      // The box also covers corners outside the circle. For centre (2,2) and radius 1 it spans
      // 1..3 on both axes, nine cells, but (1,1) has squared distance 2 > 1, and only five cells
      // are visited.
      if (area.disk && !DsGrid_InDisk(x, y, area.xm, area.ym, area.r)) continue;
      if (!visit(grid->Cell(x, y), x, y)) return;
      // The box was computed for the old size. Going on after a resize could index past the new
      // storage, so the walk ends and the caller works with what it has gathered so far.
      if (grid->m_cells != cells) return;
    }
  }
}

// Reads the grid and its area from the arguments (region: 4 coordinates;
// disk: centre and radius) after checking the count; null when refused.
CDS_Array2D* AreaArgs(int32_t argc, RValue* args, bool disk, int32_t extra, Area* area) {
  // A region needs the grid and four coordinates, a disk the grid, centre and radius. Searches
  // pass `extra` as 1 for the value sought, which makes 6 and 5.
  if (!DsArgs_Exactly(argc, (disk ? 4 : 5) + extra)) return nullptr;
  CDS_Array2D* grid = GridArg(args, 0);
  if (grid == nullptr) return nullptr;
  area->disk = disk;
  if (disk) {
    area->xm = ZqrGR(args, 1);
    area->ym = ZqrGR(args, 2);
    area->r = ZqrGR(args, 3);
    // The box is computed last, after the conversions, so that it is clamped to the size the grid
    // has once any script code they ran is done.
    area->box = DsGrid_DiskBox(grid, area->xm, area->ym, area->r);
  } else {
    area->xm = area->ym = area->r = 0.0;
    area->box = DsGrid_Region(grid, ZqrGI32(args, 1), ZqrGI32(args, 2), ZqrGI32(args, 3), ZqrGI32(args, 4));
  }
  return grid;
}

// Keeps a pointer to the best cell so far and copies the value out once, after the walk. The four
// minimum and maximum built-ins differ only in the flags and the warning text they pass.
void Best(RValue* result, int32_t argc, RValue* args, bool disk, bool maximum, const char* warning) {
  Area area;
  CDS_Array2D* grid = AreaArgs(argc, args, disk, 0, &area);
  if (grid == nullptr) return;
  const RValue* best = nullptr;
  bool mixed = false;
  Walk(grid, area, [&](const RValue* cell, int32_t, int32_t) {
    // The first visited cell becomes the best without a comparison, so no starting value is needed
    // that would have to suit both numbers and strings.
    if (best == nullptr) {
      best = cell;
      return true;
    }
    // Comparing with the current best is enough to find any mix: until the first cell that
    // differs, the best is of the same sort as all cells before it. Only string against non-string
    // counts.
    if ((RValue_Kind(best) == VALUE_STRING) != (RValue_Kind(cell) == VALUE_STRING)) mixed = true;
    const int c = DsValue_Compare(best, cell);
    // The comparison is strict, so among equal cells the first one visited stays. For a maximum
    // over 3, 7, 7 the first 7 replaces the 3 and the second 7 changes nothing.
    if (maximum ? c < 0 : c > 0) best = cell;
    return true;
  });
  // An empty area visits no cell, and the result then stays as the caller set it.
  if (best != nullptr) DsValue_CopyOut(result, best);
  // Printed at most once per call, however many cells differ, and the value found is still
  // returned.
  if (mixed && g_checking) Platform_ConsoleWrite(PlatformConsole::Debug, warning);
}

// Shared by the region maximum and the disk maximum, which print the same text.
constexpr const char* kMaxWarning = "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n";

void F_DsGridGetMax(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Best(result, argc, args, false, true, kMaxWarning);
}
void F_DsGridGetMin(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Best(result, argc, args, false, false,
       "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n");
}
void F_DsGridGetDiskMax(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Best(result, argc, args, true, true, kMaxWarning);
}
void F_DsGridGetDiskMin(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Best(result, argc, args, true, false,
       "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
}

void F_DsGridGetSum(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Area area;
  CDS_Array2D* grid = AreaArgs(argc, args, false, 0, &area);
  if (grid == nullptr) return;
  double sum = 0.0;
  Walk(grid, area, [&](const RValue* cell, int32_t, int32_t) {
    // The cell is handed over as a one-element argument list, so cells of other kinds are
    // converted to a number, unlike in RealTotals. This conversion can run script code, which is
    // what the storage test in Walk guards against.
    sum += ZqrGR(cell, 0);
    return true;
  });
  DsResult_Real(result, sum);
}

// The sum and count of the cells holding a real.
void RealTotals(CDS_Array2D* grid, const Area& area, double* sum, int32_t* count) {
  *sum = 0.0;
  *count = 0;
  Walk(grid, area, [&](const RValue* cell, int32_t, int32_t) {
    // Cells of any other kind are skipped in both the sum and the count, with no conversion. For
    // 2, "x", 4 the sum is 6 and the count 2, so the mean is 3 and not 2.
    if (cell->kind == VALUE_REAL) {
      *sum += cell->real;
      ++*count;
    }
    return true;
  });
}

void Mean(RValue* result, int32_t argc, RValue* args, bool disk) {
  Area area;
  CDS_Array2D* grid = AreaArgs(argc, args, disk, 0, &area);
  if (grid == nullptr) return;
  double sum;
  int32_t count;
  RealTotals(grid, area, &sum, &count);
  // The count is zero for an empty area or one without reals. The result is then 0, where the
  // division would give NaN.
  DsResult_Real(result, count > 0 ? sum / count : 0.0);
}

void F_DsGridGetMean(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Mean(result, argc, args, false);
}
void F_DsGridGetDiskMean(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Mean(result, argc, args, true);
}

// Goes through RealTotals and ignores the count, so cells that are not reals add nothing.
// ds_grid_get_sum converts such cells instead, and the two can differ over the same cells.
void F_DsGridGetDiskSum(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Area area;
  CDS_Array2D* grid = AreaArgs(argc, args, true, 0, &area);
  if (grid == nullptr) return;
  double sum;
  int32_t count;
  RealTotals(grid, area, &sum, &count);
  DsResult_Real(result, sum);
}

// Selects which part of one and the same search a built-in returns.
enum class Answer { Exists, X, Y };

void Search(RValue* result, int32_t argc, RValue* args, bool disk, Answer answer) {
  Area area;
  CDS_Array2D* grid = AreaArgs(argc, args, disk, 1, &area);
  if (grid == nullptr) return;
  // The value sought follows the area arguments: index 4 after a disk's centre and radius, 5 after
  // a region's corners.
  const RValue* value = &args[disk ? 4 : 5];
  // Stays -1 when nothing matches, and the X and Y answers then return that -1 to the script.
  int32_t foundX = -1;
  int32_t foundY = -1;
  Walk(grid, area, [&](const RValue* cell, int32_t x, int32_t y) {
    // Returning true means go on. The first match in column order wins, so with matches at (2,0)
    // and (1,3) the answer is (1,3). The X and Y built-ins each search anew, and their answers
    // belong together only if the grid and the arguments are unchanged between the calls.
    if (DsValue_Compare(cell, value) != 0) return true;
    foundX = x;
    foundY = y;
    return false;
  });
  switch (answer) {
    // The clamped box has no negative x, so testing foundX alone tells a match from none.
    case Answer::Exists: DsResult_Real(result, foundX >= 0 ? 1.0 : 0.0); break;
    case Answer::X: DsResult_Real(result, foundX); break;
    case Answer::Y: DsResult_Real(result, foundY); break;
  }
}

void F_DsGridValueExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Search(result, argc, args, false, Answer::Exists);
}
void F_DsGridValueX(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Search(result, argc, args, false, Answer::X);
}
void F_DsGridValueY(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Search(result, argc, args, false, Answer::Y);
}
void F_DsGridValueDiskExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Search(result, argc, args, true, Answer::Exists);
}
void F_DsGridValueDiskX(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Search(result, argc, args, true, Answer::X);
}
void F_DsGridValueDiskY(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Search(result, argc, args, true, Answer::Y);
}

// ---- order -----------------------------------------------------------------------------------

void F_DsGridShuffle(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_Array2D* grid = GridArg(args, 0)) grid->Shuffle();
}

void F_DsGridSort(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  CDS_Array2D* grid = GridArg(args, 0);
  if (grid == nullptr) return;
  const int32_t column = ZqrGI32(args, 1);
  grid->SortRows(column, ZqrGB(args, 2));
}

// ---- motion-planning grids ----------------------------------------------------------------

void F_DsGridToMpGrid(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!DsArgs_Between(argc, 2, 3)) return;
  // Both handles are read as plain integers and not looked up here, so checking that the grids
  // exist is left to the installed conversion.
  const int32_t dsGrid = ZqrGI32(args, 0);
  const int32_t mpGrid = ZqrGI32(args, 1);
  // The callback is optional. `self` and `other` are passed along for reading it as a method, and
  // null stands for an omitted one.
  RValue* function = argc > 2 ? ZqrGMethod(args, 2, self, other) : nullptr;
  if (DsGrid_Hooks.motionGridFromDsGrid == nullptr) {
    // Without motion planning no mp_grid exists.
    Error_Raise("ds_grid_to_mp_grid :: Invalid source or destination grid");
    return;
  }
  DsGrid_Hooks.motionGridFromDsGrid(mpGrid, dsGrid, function);
}

// ds_grid_set and ds_grid_get are absent on purpose: their bodies depend on the checking flag, and
// DsGrid_SelectAccessors provides them.
const DsBuiltinBody kGridBodies[] = {
    {"ds_grid_create", &F_DsGridCreate},
    {"ds_grid_destroy", &F_DsGridDestroy},
    {"ds_grid_copy", &F_DsGridCopy},
    {"ds_grid_resize", &F_DsGridResize},
    {"ds_grid_width", &F_DsGridWidth},
    {"ds_grid_height", &F_DsGridHeight},
    {"ds_grid_clear", &F_DsGridClear},
    {"ds_grid_set_pre", &F_DsGridSetPre},
    {"ds_grid_set_post", &F_DsGridSetPost},
    {"ds_grid_add", &F_DsGridAdd},
    {"ds_grid_multiply", &F_DsGridMultiply},
    {"ds_grid_set_region", &F_DsGridSetRegion},
    {"ds_grid_add_region", &F_DsGridAddRegion},
    {"ds_grid_multiply_region", &F_DsGridMultiplyRegion},
    {"ds_grid_set_disk", &F_DsGridSetDisk},
    {"ds_grid_add_disk", &F_DsGridAddDisk},
    {"ds_grid_multiply_disk", &F_DsGridMultiplyDisk},
    {"ds_grid_set_grid_region", &F_DsGridSetGridRegion},
    {"ds_grid_add_grid_region", &F_DsGridAddGridRegion},
    {"ds_grid_multiply_grid_region", &F_DsGridMultiplyGridRegion},
    {"ds_grid_get_sum", &F_DsGridGetSum},
    {"ds_grid_get_max", &F_DsGridGetMax},
    {"ds_grid_get_min", &F_DsGridGetMin},
    {"ds_grid_get_mean", &F_DsGridGetMean},
    {"ds_grid_get_disk_sum", &F_DsGridGetDiskSum},
    {"ds_grid_get_disk_max", &F_DsGridGetDiskMax},
    {"ds_grid_get_disk_min", &F_DsGridGetDiskMin},
    {"ds_grid_get_disk_mean", &F_DsGridGetDiskMean},
    {"ds_grid_value_exists", &F_DsGridValueExists},
    {"ds_grid_value_x", &F_DsGridValueX},
    {"ds_grid_value_y", &F_DsGridValueY},
    {"ds_grid_value_disk_exists", &F_DsGridValueDiskExists},
    {"ds_grid_value_disk_x", &F_DsGridValueDiskX},
    {"ds_grid_value_disk_y", &F_DsGridValueDiskY},
    {"ds_grid_shuffle", &F_DsGridShuffle},
    {"ds_grid_sort", &F_DsGridSort},
    {"ds_grid_to_mp_grid", &F_DsGridToMpGrid},
};

}  // namespace

void DsGrid_ProvideBuiltins() {
  for (const DsBuiltinBody& body : kGridBodies) DsBuiltins_Provide(body.name, body.function);
  // Passes the current flag and not a fixed value, so providing the bodies again keeps the choice
  // made earlier.
  DsGrid_SelectAccessors(g_checking);
}

void DsGrid_SelectAccessors(bool checking) {
  g_checking = checking;
  // Only these two entries change with the flag. The other cell writers, such as ds_grid_add and
  // ds_grid_set_pre, report a cell outside whether checking is on or off.
  DsBuiltins_Provide("ds_grid_set", checking ? &F_DsGridSet : &F_DsGridSetUnchecked);
  DsBuiltins_Provide("ds_grid_get", checking ? &F_DsGridGet : &F_DsGridGetUnchecked);
}

bool DsGrid_Checking() { return g_checking; }

// ---------------------------------------------------------------------------
// Accessor forms

RValue DsGrid_Create(int32_t width, int32_t height) {
  RValue result;
  result.flags = 0;
  RValue_InitUndefined(&result);
  const int32_t index = CreateOrRaise(width, height);
  // When creation fails the result remains the undefined set above, so the caller does not receive
  // a reference to a grid that was not made.
  if (index >= 0) RValue_InitRef(&result, REFTYPE_DS_GRID, index);
  return result;
}

namespace {

// The grid of an accessor's index: with checking on a missing grid raises.
CDS_Array2D* AccessorGrid(int32_t index) {
  CDS_Array2D* grid = DsGrid_Find(index);
  // With checking off a missing grid passes silently: a read then gives undefined and a write is
  // dropped.
  if (grid == nullptr && g_checking) Error_Raise("Data structure with index does not exist.");
  return grid;
}

}  // namespace

void ds_grid_get_direct(RValue* result, int32_t index, int32_t x, int32_t y) {
  // The result must hold a valid value on entry, since its old content is released here. It is set
  // to undefined before any test, so every early return below leaves undefined and not a stale
  // value.
  RValue_Free(result);
  RValue_InitUndefined(result);
  CDS_Array2D* grid = AccessorGrid(index);
  if (grid == nullptr) return;
  if (!grid->Inside(x, y)) {
    if (g_checking) ReportOutside("reading", index, x, y, grid);
    return;
  }
  DsValue_CopyOut(result, grid->Cell(x, y));
}

void ds_grid_set_direct(int32_t index, int32_t x, int32_t y, const RValue* value) {
  CDS_Array2D* grid = AccessorGrid(index);
  if (grid == nullptr) return;
  if (!grid->Inside(x, y)) {
    if (g_checking) ReportOutside("writing", index, x, y, grid);
    return;
  }
  // Goes through Apply, as ds_grid_set does, so both ways of writing a cell treat the old content
  // and the new value alike.
  grid->Apply(grid->Cell(x, y), value, DS_GRID_SET);
}
