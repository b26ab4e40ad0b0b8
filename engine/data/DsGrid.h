// The script grid (ds_grid): width x height dynamic values, cell (x, y) at
// x + y * width, with cell, region, disk and grid-to-grid operations.
// Invariants: cells is null exactly when width or height is not positive, and
// otherwise holds width * height values (never more than INT32_MAX, so every
// index fits an int32); every cell owns its value; every store of a
// collected kind goes through DsValue_Store so the proxy sees it. Areas are
// clamped to the grid before any cell is touched, so no operation reads or
// writes outside the cells whatever the script passes.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

class DS_GCProxy;

// Cell operations of the area built-ins.
enum DsGridOp : int32_t {
  DS_GRID_SET = 1,
  DS_GRID_ADD = 2,
  DS_GRID_MULTIPLY = 3,
};

class CDS_Array2D {
 public:
  // Fresh cells are the real 0. Sizes must pass DsGrid_SizeAllowed.
  CDS_Array2D(int32_t width, int32_t height);
  ~CDS_Array2D();
  CDS_Array2D(const CDS_Array2D&) = delete;
  CDS_Array2D& operator=(const CDS_Array2D&) = delete;

  bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
  RValue* Cell(int32_t x, int32_t y) { return &m_cells[x + y * m_width]; }
  const RValue* Cell(int32_t x, int32_t y) const { return &m_cells[x + y * m_width]; }

  // Applies the operation to one cell (no bounds test).
  void Apply(RValue* cell, const RValue* value, int32_t op);
  // The same, with two plain reals combined in place (for the area walks).
  void ApplyInline(RValue* cell, const RValue* value, int32_t op);
  // Every cell := value.
  void Clear(const RValue* value);
  // This grid becomes a copy of source (its size and cells); onto itself
  // nothing happens.
  void CopyFrom(const CDS_Array2D* source);
  // New storage of w x h cells; the overlap keeps its cells at the same
  // (x, y), the rest is released. False (nothing changed) when the size is
  // not allowed.
  bool Resize(int32_t width, int32_t height);
  // The grid becomes width x height with cells copied from `values`, given
  // in column order (x outer, y inner). False (nothing changed) when the
  // size is not allowed or the cells cannot be allocated.
  bool AssignColumnOrder(int32_t width, int32_t height, const RValue* values);

  void ApplyRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value, int32_t op);
  void ApplyDisk(double xm, double ym, double r, const RValue* value, int32_t op);
  // Region of source combined into this grid at (xpos, ypos); source may be
  // this grid (overlaps are walked so that the source is read before it is
  // overwritten).
  void ApplyGridRegion(const CDS_Array2D* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xpos,
                       int32_t ypos, int32_t op);

  // Sorts rows by the cells of a column (nothing for a column outside).
  void SortRows(int32_t column, bool ascending);
  // width x height x 8 swap attempts drawn from the engine's generator.
  void Shuffle();

  RValue* m_cells = nullptr;
  int32_t m_width = 0;
  int32_t m_height = 0;
  DS_GCProxy* m_proxy = nullptr;

 private:
  void ReleaseCells();
  void Store(RValue* cell, const RValue* value);
};

// Areas: x from x0 to x1 (outer, ascending), y from y0 to y1 (inner,
// ascending); empty when x0 > x1 or y0 > y1.
struct DsGridArea {
  int32_t x0, x1, y0, y1;
};
DsGridArea DsGrid_Region(const CDS_Array2D* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The bounding box of a disk clamped to the grid; visit only the cells with
// DsGrid_InDisk.
DsGridArea DsGrid_DiskBox(const CDS_Array2D* grid, double xm, double ym, double r);
inline bool DsGrid_InDisk(int32_t x, int32_t y, double xm, double ym, double r) {
  const double dx = x - xm;
  const double dy = y - ym;
  return dx * dx + dy * dy <= r * r;
}

// True when a grid of that size can be held (non-positive sizes hold no
// cells; otherwise at most INT32_MAX cells).
bool DsGrid_SizeAllowed(int32_t width, int32_t height);

// The grid of an index or null, without raising.
CDS_Array2D* DsGrid_Find(int32_t index);
// A new grid in the lowest free slot; -1 when the size is negative, too
// large or the table cannot grow. Raises nothing.
int32_t DsGrid_New(int32_t width, int32_t height);
// Frees the grid of a slot; a free slot is ignored.
void DsGrid_DestroyIndex(int32_t index);
// Installs the grid kind's destroy and mark operations (start-up).
void DsGrid_InstallKind();

// ---- accessor forms for compiled scripts ----------------------------------------

// As ds_grid_create (raises on a bad size), without any lock; the reference.
RValue DsGrid_Create(int32_t width, int32_t height);
// grid[# x, y]: result (old content released) := a copy of the cell, or
// undefined with the index error or the out-of-bounds message.
void ds_grid_get_direct(RValue* result, int32_t grid, int32_t x, int32_t y);
// grid[# x, y] = value.
void ds_grid_set_direct(int32_t grid, int32_t x, int32_t y, const RValue* value);

// The runtime error-checking flag as the grid sees it (on at start): selects
// the checked or unchecked bodies of ds_grid_set and ds_grid_get, the
// accessors' handle tests and the mixed-kinds warnings.
void DsGrid_SelectAccessors(bool checking);
bool DsGrid_Checking();

// Services of later areas; a null entry is treated as "no such mp_grid".
struct DsGridHooks {
  // The motion-planning conversion behind ds_grid_to_mp_grid; function is
  // a method value or null.
  void (*motionGridFromDsGrid)(int32_t mpGrid, int32_t dsGrid, RValue* function);
};
extern DsGridHooks DsGrid_Hooks;

// Fills the group's grid entries with their bodies (done at start-up; again
// after anything swapped a body out).
void DsGrid_ProvideBuiltins();
