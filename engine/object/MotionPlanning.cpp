// Motion-planning grids, the shared search queue, the ds_grid conversions,
// the linear and potential planners and the mp_ built-ins.
// Invariants: a grid's cells are 0 or -1 outside FindPath, which marks
// reached cells with their breadth-first distance (start 1) and clears every
// positive cell before it returns; the queue's capacity is a power of two
// and its entries stay in push order when it grows; cell coordinates come
// from 64-bit integer division truncating toward zero and are checked
// against the grid before any cell is touched.
#include "engine/object/MotionPlanning.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "engine/data/DsCore.h"
#include "engine/data/DsGrid.h"
#include "engine/object/Collision.h"
#include "engine/object/CollisionQuery.h"
#include "engine/object/InstanceIterator.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/MotionBuiltins.h"
#include "engine/object/PathAsset.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/Error.h"
#include "engine/value/Variable.h"

// Shared by all the potential planners, so MotionPotential_Settings changes the behaviour of every
// instance that uses them. These values hold until it is called.
MotionPotentialSettings MotionPotential = {30.0f, 10.0f, 3.0f, true};

namespace {

// Owns the grids. A script's grid id is an index here, and a null entry is a free slot.
std::vector<CGrid*> g_motionGrids;

// The breadth-first queue, shared by every grid.
struct MotionQueue {
  // A ring buffer: the oldest entry is at head, the next free place at tail, and count tells a
  // full ring from an empty one, since head equals tail in both.
  int32_t* items = nullptr;
  int32_t capacity = 0;
  int32_t head = 0;
  int32_t tail = 0;
  int32_t count = 0;

  // Keeps the allocated storage, so later searches need not grow it again.
  void Reset() { head = tail = count = 0; }
  void Push(int32_t index) {
    if (count == capacity) {
      const int32_t grown = capacity == 0 ? 4096 : capacity * 2;
      auto* next = new int32_t[size_t(grown)];
      // Copies in queue order and so unrolls the ring: with capacity 4 and head 2, places 2, 3, 0,
      // 1 go to 0, 1, 2, 3. With capacity 0 the loop does not run.
      for (int32_t i = 0; i < count; ++i) next[i] = items[(head + i) & (capacity - 1)];
      delete[] items;
      items = next;
      capacity = grown;
      head = 0;
      tail = count;
    }
    items[tail] = index;
    // The mask wraps the index only because the capacity is a power of two: at 4096, place 4095 is
    // followed by 0.
    tail = (tail + 1) & (capacity - 1);
    ++count;
  }
  // Does not check for an empty queue; the caller must test count first.
  int32_t Pop() {
    const int32_t index = items[head];
    head = (head + 1) & (capacity - 1);
    --count;
    return index;
  }
  void Free() {
    delete[] items;
    *this = MotionQueue{};
  }
};
// Each search resets this queue when it starts, so two searches must not overlap.
MotionQueue g_motionQueue;

// A cell coordinate: (c - origin) / size truncating toward zero, in 64 bits
// so that no script value overflows.
int64_t GridCellOf(int32_t c, int32_t origin, int32_t size) { return (int64_t(c) - origin) / size; }

// A single-precision quotient truncated toward zero into the int range.
int32_t GridTruncate(float v) { return Script_TruncateToInt32(double(v)); }

}  // namespace

// ---------------------------------------------------------------------------
// Grids

CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight,
             int32_t* cells)
    : m_left(left),
      m_top(top),
      m_cellWidth(cellWidth),
      m_cellHeight(cellHeight),
      m_hcells(hcells),
      m_vcells(vcells),
      m_cells(cells),
      m_cellCount(hcells * vcells) {}

// The grid owns the cell array given to its constructor, which must come from new[].
CGrid::~CGrid() { delete[] m_cells; }

int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                          int32_t cellHeight) {
  // The product is taken in 64 bits because the cell count is stored as a 32-bit integer: 100000
  // by 100000 cells would not fit. Zero columns or rows are accepted and give an empty grid.
  if (cellWidth <= 0 || cellHeight <= 0 || hcells < 0 || vcells < 0 || int64_t(hcells) * vcells > INT32_MAX) {
    Error_Raise("mp_grid_create :: invalid grid size (%d x %d cells of %d x %d)", hcells, vcells, cellWidth,
                cellHeight);
    return -1;
  }
  // The trailing parentheses zero the array, so a new grid is entirely open. A failed allocation
  // is reported as a script error instead of an exception.
  auto* cells = new (std::nothrow) int32_t[size_t(hcells) * size_t(vcells)]();
  if (!cells) {
    Error_Raise("mp_grid_create :: out of memory for %d x %d cells", hcells, vcells);
    return -1;
  }
  auto* grid = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight, cells);
  // The lowest free slot is reused, so an id kept after its grid was destroyed may later name
  // another grid.
  for (size_t i = 0; i < g_motionGrids.size(); ++i) {
    if (!g_motionGrids[i]) {
      g_motionGrids[i] = grid;
      return int32_t(i);
    }
  }
  g_motionGrids.push_back(grid);
  return int32_t(g_motionGrids.size()) - 1;
}

void MotionGrid_Destroy(int32_t id) {
  CGrid* grid = MotionGrid_Get(id);
  if (!grid) return;
  delete grid;
  // The slot is emptied, not erased, because erasing it would shift the ids of the grids after it.
  g_motionGrids[size_t(id)] = nullptr;
}

// Gives null for an id out of range and for a destroyed grid, so callers have to check.
CGrid* MotionGrid_Get(int32_t id) {
  if (id < 0 || size_t(id) >= g_motionGrids.size()) return nullptr;
  return g_motionGrids[size_t(id)];
}

// The corners may come in either order and both are included. With left 0 and cells 16 wide, x
// from 40 to 10 covers columns 0 to 2.
void MotionGrid_SetRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
  CGrid* g = MotionGrid_Get(id);
  if (!g) return;
  int64_t h0 = GridCellOf(std::min(x1, x2), g->m_left, g->m_cellWidth);
  int64_t h1 = GridCellOf(std::max(x1, x2), g->m_left, g->m_cellWidth);
  int64_t v0 = GridCellOf(std::min(y1, y2), g->m_top, g->m_cellHeight);
  int64_t v1 = GridCellOf(std::max(y1, y2), g->m_top, g->m_cellHeight);
  // Clipping to the grid also handles a rectangle wholly beyond it: in a grid of 4 columns, a
  // start of 6 against an end of 3 leaves the loop empty.
  h0 = std::max<int64_t>(h0, 0);
  v0 = std::max<int64_t>(v0, 0);
  h1 = std::min<int64_t>(h1, g->m_hcells - 1);
  v1 = std::min<int64_t>(v1, g->m_vcells - 1);
  for (int64_t h = h0; h <= h1; ++h) {
    for (int64_t v = v0; v <= v1; ++v) g->Cell(int32_t(h), int32_t(v)) = value;
  }
}

// Blocks the cells under the instance's box, either all of them or, when a finer test is wanted,
// those its collision shape touches. Cells are only ever set here, so several instances add up.
void CGrid::AddInstance(CInstance* instance, bool precise) {
  // Outside integer mode the box is shrunk a little, so an edge lying exactly on a cell border
  // does not claim the next cell. With cells 32 wide from 0, a right edge at 64 falls in column 1,
  // not 2.
  const float e = Collision_IntegerMode() ? 0.0f : 0.0001f;
  instance->RefreshBoundingBox(true);
  const float* b = instance->m_bbox;
  const float cw = float(m_cellWidth), ch = float(m_cellHeight);
  const int32_t h0 = std::max(0, GridTruncate((b[0] + e - float(m_left)) / cw));
  const int32_t h1 = std::min(m_hcells - 1, GridTruncate((b[2] - e - float(m_left)) / cw));
  const int32_t v0 = std::max(0, GridTruncate((b[1] + e - float(m_top)) / ch));
  const int32_t v1 = std::min(m_vcells - 1, GridTruncate((b[3] - e - float(m_top)) / ch));
  bool whole = !precise;
  // A rotated rectangle can leave corners of its bounding box empty, so it gets the per-cell test
  // even when precise is off. This applies when no separate mask is set.
  if (whole && instance->m_maskIndex < 0) {
    CollisionSpriteData data{};
    const bool sprite = Collision_Hooks.spriteData && Collision_Hooks.spriteData(instance->m_spriteIndex, &data);
    if (sprite && data.kind == COLLISION_ROTATED_RECTANGLE) whole = false;
  }
  for (int32_t h = h0; h <= h1; ++h) {
    for (int32_t v = v0; v <= v1; ++v) {
      int32_t& cell = Cell(h, v);
      if (whole) {
        cell = -1;
        continue;
      }
      // A blocked cell cannot change any more, so the costlier collision test is skipped.
      if (cell == -1) continue;
      const float x1 = float(m_left) + float(h) * cw, y1 = float(m_top) + float(v) * ch;
      // The tested rectangle ends one unit short of the next cell: a cell 32 wide at 0 is tested
      // from 0 to 31.
      if (instance->CollisionRectangle(x1, y1, x1 + cw - 1.0f, y1 + ch - 1.0f, true)) cell = -1;
    }
  }
}

// Floods outward from the start until the goal is taken from the queue, then walks the distances
// back from goal to start. The path asset is changed only when a route was found; a route crossing
// the fewest cells is chosen, with a diagonal step counting the same as a straight one.
bool CGrid::FindPath(CPathAsset* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowdiag) {
  if (!path) return false;
  // Truncation toward zero puts a point just before the origin into the first cell: -5 with cells
  // of 16 gives 0, while -16 gives -1 and is rejected below.
  const int64_t sh = GridCellOf(xstart, m_left, m_cellWidth), sv = GridCellOf(ystart, m_top, m_cellHeight);
  const int64_t gh = GridCellOf(xgoal, m_left, m_cellWidth), gv = GridCellOf(ygoal, m_top, m_cellHeight);
  if (!Inside(sh, sv) || !Inside(gh, gv)) return false;
  if (Cell(int32_t(sh), int32_t(sv)) == -1 || Cell(int32_t(gh), int32_t(gv)) == -1) return false;
  // Cells are indexed column by column: with 10 rows, column 3 and row 4 give 34. A step of vc
  // changes the column and a step of 1 changes the row.
  const int32_t start = int32_t(sv + sh * m_vcells);
  const int32_t goal = int32_t(gv + gh * m_vcells);
  const int32_t vc = m_vcells;

  // The start gets 1 because 0 means open and not yet reached; otherwise the search would enter it
  // again.
  Cell(int32_t(sh), int32_t(sv)) = 1;
  g_motionQueue.Reset();
  g_motionQueue.Push(start);
  bool found = false;
  while (g_motionQueue.count > 0) {
    const int32_t b = g_motionQueue.Pop();
    if (b == goal) {
      found = true;
      break;
    }
    const int32_t h = b / vc, v = b % vc;
    const int32_t next = m_cells[b] + 1;
    // Zero is both the open and the unvisited state, so a single comparison rejects blocked cells
    // and cells already reached.
    const bool left = h > 0 && m_cells[b - vc] == 0;
    const bool right = h < m_hcells - 1 && m_cells[b + vc] == 0;
    const bool up = v > 0 && m_cells[b - 1] == 0;
    const bool down = v < vc - 1 && m_cells[b + 1] == 0;
    // A diagonal step needs both cells beside it to be open and unreached as well, so a route does
    // not cut the corner of a blocked cell.
    const bool downLeft = allowdiag && left && down && m_cells[b - vc + 1] == 0;
    const bool upLeft = allowdiag && left && up && m_cells[b - vc - 1] == 0;
    const bool downRight = allowdiag && right && down && m_cells[b + vc + 1] == 0;
    const bool upRight = allowdiag && right && up && m_cells[b + vc - 1] == 0;
    // All eight answers are taken before any cell is marked. Marking the straight neighbours first
    // would make them look reached and shut the diagonals.
    const struct {
      bool open;
      int32_t index;
    } order[] = {{left, b - vc},          {right, b + vc},        {up, b - 1},
                 {down, b + 1},           {downLeft, b - vc + 1}, {upLeft, b - vc - 1},
                 {downRight, b + vc + 1}, {upRight, b + vc - 1}};
    for (const auto& n : order) {
      if (!n.open) continue;
      // Marked when pushed rather than when popped, so a cell enters the queue once.
      m_cells[n.index] = next;
      g_motionQueue.Push(n.index);
    }
  }

  if (found) {
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    // The path is built backwards from the exact goal point, not from the centre of its cell, and
    // reversed at the end.
    path->AddPoint(float(xgoal), float(ygoal), 100.0f);
    int32_t h = int32_t(gh), v = int32_t(gv);
    const float cw = float(m_cellWidth), ch = float(m_cellHeight);
    while (!(h == int32_t(sh) && v == int32_t(sv))) {
      // A predecessor holds a distance one smaller; from a cell marked 7 the walk looks for a
      // neighbour marked 6.
      const int32_t f = Cell(h, v) - 1;
      auto holds = [&](int32_t hh, int32_t vv) { return Inside(hh, vv) && Cell(hh, vv) == f; };
      // By now the cells beside a diagonal may carry distances, so they are tested for not being
      // blocked, unlike the test for zero in the search.
      auto open = [&](int32_t hh, int32_t vv) { return Inside(hh, vv) && Cell(hh, vv) != -1; };
      int32_t nh = h, nv = v;
      // Straight neighbours are tried before diagonal ones, which settles ties between equally
      // short routes.
      if (holds(h - 1, v)) {
        nh = h - 1;
      } else if (holds(h + 1, v)) {
        nh = h + 1;
      } else if (holds(h, v - 1)) {
        nv = v - 1;
      } else if (holds(h, v + 1)) {
        nv = v + 1;
      } else if (allowdiag && holds(h - 1, v + 1) && open(h, v + 1) && open(h - 1, v)) {
        nh = h - 1, nv = v + 1;
      } else if (allowdiag && holds(h + 1, v + 1) && open(h, v + 1) && open(h + 1, v)) {
        nh = h + 1, nv = v + 1;
      } else if (allowdiag && holds(h - 1, v - 1) && open(h, v - 1) && open(h - 1, v)) {
        nh = h - 1, nv = v - 1;
      } else if (allowdiag && holds(h + 1, v - 1) && open(h, v - 1) && open(h + 1, v)) {
        nh = h + 1, nv = v - 1;
      } else {
        break;  // cannot happen: every reached cell has a predecessor
      }
      h = nh;
      v = nv;
      // The centre of the start cell is left out, because the exact start point is added after the
      // loop.
      if (h == int32_t(sh) && v == int32_t(sv)) break;
      // Points in between are cell centres: with left 0 and cells 32 wide, column 2 gives x 80.
      path->AddPoint(float(m_left) + float(h) * cw + cw / 2.0f, float(m_top) + float(v) * ch + ch / 2.0f, 100.0f);
    }
    path->AddPoint(float(xstart), float(ystart), 100.0f);
    path->Reverse();
  }
  // Runs after a failed search too, so that distances do not stay behind and block later searches.
  // Blocked cells are negative and survive.
  for (int32_t i = 0; i < m_cellCount; ++i) {
    if (m_cells[i] > 0) m_cells[i] = 0;
  }
  return found;
}

void MotionGrid_Draw(int32_t id) {
  CGrid* g = MotionGrid_Get(id);
  // Without a drawing hook, or for an unknown id, nothing is drawn.
  if (!g || !MotionDraw_Hooks.fillRectangle) return;
  const float cw = float(g->m_cellWidth), ch = float(g->m_cellHeight);
  for (int32_t h = 0; h < g->m_hcells; ++h) {
    for (int32_t v = 0; v < g->m_vcells; ++v) {
      const float x = float(g->m_left) + float(h) * cw, y = float(g->m_top) + float(v) * ch;
      // Open and blocked cells get different colours; each rectangle reaches to the start of the
      // next cell.
      MotionDraw_Hooks.fillRectangle(x, y, x + cw, y + ch, g->Cell(h, v) < 0 ? 0x0000FFu : 0x008000u);
    }
  }
}

void MotionGrid_ToDsGrid(int32_t id, int32_t dsGrid) {
  CGrid* g = MotionGrid_Get(id);
  CDS_Array2D* ds = DsGrid_Find(dsGrid);
  if (!g || !ds) {
    Error_Raise("Invalid source or destination grid");
    return;
  }
  // The sizes must match exactly, since the loop uses the same indices for both grids.
  if (ds->m_width != g->m_hcells || ds->m_height != g->m_vcells) {
    Error_Raise("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    return;
  }
  for (int32_t x = 0; x < ds->m_width; ++x) {
    for (int32_t y = 0; y < ds->m_height; ++y) {
      RValue* cell = ds->Cell(x, y);
      // The ds_grid's owner is current while its cell is written; the push and pop must stay
      // paired.
      DsProxy_PushOwner(ds->m_proxy);
      RValue_SetReal(cell, g->Cell(x, y));
      DsProxy_PopOwner(ds->m_proxy);
    }
  }
}

// With a function, each cell is decided by the truth of its answer for the value, x and y; without
// one, a number other than zero blocks the cell.
void MotionGrid_FromDsGrid(int32_t id, int32_t dsGrid, RValue* function) {
  CGrid* g = MotionGrid_Get(id);
  CDS_Array2D* ds = DsGrid_Find(dsGrid);
  if (!g || !ds) {
    Error_Raise("ds_grid_to_mp_grid :: Invalid source or destination grid");
    return;
  }
  if (ds->m_width != g->m_hcells || ds->m_height != g->m_vcells) {
    Error_Raise("ds_grid_to_mp_grid :: Error, grid sizes do not match");
    return;
  }
  const int32_t width = ds->m_width, height = ds->m_height;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      bool blocked;
      if (function) {
        RValue values[3];
        for (RValue& v : values) v.flags = 0;
        // The function gets its own copy of the value, so the argument does not depend on the
        // ds_grid cell during the call. It is freed after the call along with the result.
        RValue_Assign(&values[0], ds->Cell(x, y));
        RValue_InitReal(&values[1], x);
        RValue_InitReal(&values[2], y);
        RValue* pointers[3] = {&values[0], &values[1], &values[2]};
        // A call that returns nothing leaves undefined, which is false.
        RValue result;
        result.flags = 0;
        RValue_InitUndefined(&result);
        Method_Call(nullptr, nullptr, &result, 3, function, pointers);
        blocked = RValue_GetBool(&result);
        RValue_Free(&result);
        RValue_Free(&values[0]);
        // The function may have destroyed or resized either grid.
        g = MotionGrid_Get(id);
        ds = DsGrid_Find(dsGrid);
        // Both pointers were looked up again, and the loop bounds hold only for the old size. On a
        // mismatch the conversion stops, and cells already written keep their new values.
        if (!g || !ds || ds->m_width != width || ds->m_height != height || g->m_hcells != width ||
            g->m_vcells != height) {
          return;
        }
      } else {
        blocked = RValue_GetReal(ds->Cell(x, y)) != 0.0;
      }
      g->Cell(x, y) = blocked ? -1 : 0;
    }
  }
}

void MotionGrid_Count(int32_t* used, int32_t* highest, int32_t* size) {
  *used = 0;
  *highest = -1;
  *size = int32_t(g_motionGrids.size());
  // Size counts the free slots as well, while used counts live grids. With slots 0 and 2 live out
  // of three, used is 2, highest is 2 and size is 3; with no live grid highest stays -1.
  for (size_t i = 0; i < g_motionGrids.size(); ++i) {
    if (!g_motionGrids[i]) continue;
    ++*used;
    *highest = int32_t(i);
  }
}

void MotionGrid_FreeAll() {
  for (CGrid* g : g_motionGrids) delete g;
  // Swapping with an empty vector gives back its storage as well. All earlier ids become invalid,
  // and the next grid gets id 0 again.
  std::vector<CGrid*>().swap(g_motionGrids);
  g_motionQueue.Free();
}

int32_t MotionQueue_Capacity() { return g_motionQueue.capacity; }

// ---------------------------------------------------------------------------
// The linear and potential planners

float Motion_PointDirection(float x1, float y1, float x2, float y2) {
  // Angles run counter-clockwise on a screen whose y axis points down, so the sign of atan2 is
  // turned round. An offset of (10, 10) has atan2 45 and gives 315; (10, -10) gives 45.
  const float dx = x2 - x1, dy = y2 - y1;
  // Vertical directions are answered exactly, without rounding from atan2; two equal points give
  // 0.
  if (dx == 0.0f) return dy > 0.0f ? 270.0f : (dy < 0.0f ? 90.0f : 0.0f);
  const float a = std::atan2(dy, dx) * 180.0f / INSTANCE_PI;
  return a <= 0.0f ? -a : 360.0f - a;
}

void MotionPotential_Settings(float maxrot, float rotstep, float ahead, bool onspot) {
  // The lower bound of 1 on rotstep matters most: it is the increment of the direction search,
  // which would not end with a step of zero. For NaN, fmax returns the 1 as well.
  MotionPotential.maxrot = std::fmax(maxrot, 1.0f);
  MotionPotential.rotstep = std::fmax(rotstep, 1.0f);
  MotionPotential.ahead = std::fmax(ahead, 1.0f);
  MotionPotential.onspot = onspot;
}

namespace {

// With all unset, only the named object blocks and checkall is not looked at. Otherwise checkall
// chooses between any instance and Command_PlaceFree.
bool PlanFree(CInstance* self, float x, float y, const MotionTarget& t) {
  if (!t.all) return !Command_PlaceMeeting(self, t.obj, x, y);
  return t.checkall ? Command_PlaceEmpty(self, x, y, TARGET_ALL) : Command_PlaceFree(self, x, y);
}

float PlanDistance(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

// Steps 2 and 3 of a linear step: whether the goal was within reach.
bool PlanLinearMove(CInstance* self, float xgoal, float ygoal, float stepsize, const MotionTarget& t) {
  const float x = self->m_x, y = self->m_y;
  const float dist = PlanDistance(x, y, xgoal, ygoal);
  float tx = xgoal, ty = ygoal;
  const bool reach = dist <= stepsize;
  if (!reach) {
    // From (0, 0) towards (30, 40) with stepsize 5 the distance is 50 and the next place is (3,
    // 4).
    tx = x + (xgoal - x) * stepsize / dist;
    ty = y + (ygoal - y) * stepsize / dist;
  }
  if (PlanFree(self, tx, ty, t)) {
    self->SetDirection(Motion_PointDirection(x, y, tx, ty));
    self->SetPosition(tx, ty);
  }
  // The answer concerns distance only: it is true within reach even when the goal was blocked and
  // the instance did not move.
  return reach;
}

// Takes one step in a direction if the turn is small enough and the way is free. On false the
// instance is unchanged, so the caller can go on to the next candidate.
bool PlanTryDirection(CInstance* self, float dir, float stepsize, const MotionTarget& t) {
  // An infinite or NaN angle has no meaningful remainder, so it is refused before the wrapping.
  if (!std::isfinite(dir)) return false;
  dir = std::fmod(dir, 360.0f);
  // Brings the angle into the range from 0 up to but not including 360: -30 becomes 330, and 0
  // becomes 360 and then 0 again.
  if (dir <= 0.0f) dir += 360.0f;
  if (dir >= 360.0f) dir -= 360.0f;
  float current = std::fmod(self->m_direction, 360.0f);
  if (current < 0.0f) current += 360.0f;
  if (current >= 360.0f) current -= 360.0f;
  float turn = std::fabs(dir - current);
  // Takes the shorter way round: from 350 to 10 the difference of 340 becomes a turn of 20.
  if (turn > 180.0f) turn = 360.0f - turn;
  if (turn > MotionPotential.maxrot) return false;
  const float a = dir * INSTANCE_DEG_TO_RAD;
  const float ux = std::cos(a), uy = -std::sin(a);
  // The place further ahead is tested before the step itself, so the instance turns away early.
  // With stepsize 4 and ahead 3 it looks 12 units forward. Just these two places are tested, not
  // the stretch between them.
  const float ahead = stepsize * MotionPotential.ahead;
  if (!PlanFree(self, self->m_x + ahead * ux, self->m_y + ahead * uy, t)) return false;
  const float x = self->m_x + stepsize * ux, y = self->m_y + stepsize * uy;
  if (!PlanFree(self, x, y, t)) return false;
  self->SetDirection(dir);
  self->SetPosition(x, y);
  return true;
}

// Step 3 of a potential step: the direction search and the turn on the spot.
void PlanPotentialSearch(CInstance* self, float xgoal, float ygoal, float stepsize, const MotionTarget& t) {
  const float d = Motion_PointDirection(self->m_x, self->m_y, xgoal, ygoal);
  // Fans out from the direct heading, nearest angles first: with rotstep 10 it tries d, then d -
  // 10, d + 10, d - 20 and so on, stopping before 180.
  for (float a = 0.0f; a < 180.0f; a += MotionPotential.rotstep) {
    if (PlanTryDirection(self, d - a, stepsize, t) || PlanTryDirection(self, d + a, stepsize, t)) return;
  }
  // Directions beyond maxrot were refused, so turning on the spot brings others within range for
  // the next step.
  if (MotionPotential.onspot) self->SetDirection(self->m_direction + MotionPotential.maxrot);
}

// Within one step of the goal: turn towards it and move there when free.
void PlanFinalStep(CInstance* self, float xgoal, float ygoal, const MotionTarget& t) {
  // A blocked goal leaves both position and direction as they are.
  if (!PlanFree(self, xgoal, ygoal, t)) return;
  self->SetDirection(Motion_PointDirection(self->m_x, self->m_y, xgoal, ygoal));
  self->SetPosition(xgoal, ygoal);
}

// Remembers where the instance stands and puts it back on every way out.
class PlanRestore {
 public:
  // The path planners move the real instance to try out a route; this object undoes that on every
  // return, so it must be created before the first step.
  explicit PlanRestore(CInstance* self) : m_self(self), m_x(self->m_x), m_y(self->m_y), m_dir(self->m_direction) {}
  ~PlanRestore() {
    m_self->SetPosition(m_x, m_y);
    m_self->SetDirection(m_dir);
  }
  // A copy would put the instance back a second time, at a moment nobody chose.
  PlanRestore(const PlanRestore&) = delete;
  PlanRestore& operator=(const PlanRestore&) = delete;

 private:
  CInstance* m_self;
  float m_x, m_y, m_dir;
};

// Empties the path and starts it at the instance's present position, so it has to run before the
// planner moves anything.
void PlanStartPath(CPathAsset* path, CInstance* self) {
  path->Clear();
  path->SetKind(0);
  path->SetClosed(false);
  path->AddPoint(self->m_x, self->m_y, 100.0f);
}

}  // namespace

// True means the goal was reached or was within one step, even if it was blocked; false means more
// steps are needed or the way is blocked.
bool Instance_LinearStep(CInstance* self, float xgoal, float ygoal, float stepsize, MotionTarget target) {
  if (self->m_x == xgoal && self->m_y == ygoal) return true;
  return PlanLinearMove(self, xgoal, ygoal, stepsize, target);
}

bool Instance_LinearPath(CInstance* self, CPathAsset* path, float xgoal, float ygoal, float stepsize,
                         MotionTarget target) {
  // The negated comparison refuses NaN along with zero and negative steps.
  if (!path || !(stepsize > 0.0f)) return false;
  PlanRestore restore(self);
  PlanStartPath(path, self);
  for (;;) {
    if (self->m_x == xgoal && self->m_y == ygoal) {
      path->AddPoint(xgoal, ygoal, 100.0f);
      return true;
    }
    const float x = self->m_x, y = self->m_y;
    if (PlanLinearMove(self, xgoal, ygoal, stepsize, target)) {
      path->AddPoint(xgoal, ygoal, 100.0f);
      return true;
    }
    // No movement means the next place was blocked, and trying again would give the same answer.
    // The path keeps the points gathered so far.
    if (self->m_x == x && self->m_y == y) return false;
    path->AddPoint(self->m_x, self->m_y, 100.0f);
  }
}

// Within one step of the goal it makes the final move, if free, and answers true either way;
// further away it searches for a direction and answers false.
bool Instance_PotentialStep(CInstance* self, float xgoal, float ygoal, float stepsize, MotionTarget target) {
  if (self->m_x == xgoal && self->m_y == ygoal) return true;
  if (PlanDistance(self->m_x, self->m_y, xgoal, ygoal) <= stepsize) {
    PlanFinalStep(self, xgoal, ygoal, target);
    return true;
  }
  PlanPotentialSearch(self, xgoal, ygoal, stepsize, target);
  return false;
}

bool Instance_PotentialPath(CInstance* self, CPathAsset* path, float xgoal, float ygoal, float stepsize, float factor,
                            MotionTarget target) {
  // A factor below 1 would allow less than the straight distance.
  if (!path || !(factor >= 1.0f) || !(stepsize > 0.0f)) return false;
  // Taken before the instance moves. A goal 100 units away with factor 4 allows a path length of
  // 400.
  const float limit = PlanDistance(self->m_x, self->m_y, xgoal, ygoal) * factor;
  PlanRestore restore(self);
  PlanStartPath(path, self);
  float previous = path->GetLength();
  int32_t stalls = 0;
  for (;;) {
    if (self->m_x == xgoal && self->m_y == ygoal) {
      path->AddPoint(xgoal, ygoal, 100.0f);
      return true;
    }
    if (PlanDistance(self->m_x, self->m_y, xgoal, ygoal) <= stepsize) {
      PlanFinalStep(self, xgoal, ygoal, target);
      path->AddPoint(xgoal, ygoal, 100.0f);
      return true;
    }
    PlanPotentialSearch(self, xgoal, ygoal, stepsize, target);
    path->AddPoint(self->m_x, self->m_y, 100.0f);
    const float length = path->GetLength();
    if (length > limit) return false;
    // A turn on the spot adds a point at the same place and leaves the length unchanged. More than
    // 100 such rounds in a row end the search; without this a trapped instance would loop forever,
    // as the length limit would not be reached.
    if (length != previous) {
      stalls = 0;
    } else if (++stalls > 100) {
      return false;
    }
    previous = length;
  }
}

// ---------------------------------------------------------------------------
// Built-ins

namespace {

bool PlanNeedInstance(CInstance* self) {
  if (Instance_IsInstance(self)) return true;
  Error_Raise("current self is not an instance");
  return false;
}

// The path argument of the path planners: a plain number naming a path.
CPathAsset* PlanPathArg(const RValue* args, int32_t n) {
  // After raising the error it returns null, and the callers then return without writing a result.
  const int32_t index = ZqrGI32(args, n);
  if (!Path_Exists(index)) {
    Error_Raise("Trying to assign to a non-existing path.");
    return nullptr;
  }
  return Path_Get(index);
}

MotionTarget PlanAll(bool checkall) { return MotionTarget{true, TARGET_ALL, checkall}; }
// The final member is not consulted for a single object, since PlanFree looks at it only when all
// is set.
MotionTarget PlanObject(int32_t obj) { return MotionTarget{false, obj, true}; }

void PlanResult(RValue* result, bool ok) { RValue_SetReal(result, ok ? 1.0 : 0.0); }

}  // namespace

void F_MpLinearStep(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  // The result is written only after both checks pass; the other planner steps below follow the
  // same pattern.
  if (!BuiltinFunction_NeedArgs(argc, 4) || !PlanNeedInstance(self)) return;
  PlanResult(result,
             Instance_LinearStep(self, ZqrGF(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), PlanAll(ZqrGB(args, 3))));
}

void F_MpLinearStepObject(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 4) || !PlanNeedInstance(self)) return;
  PlanResult(result,
             Instance_LinearStep(self, ZqrGF(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), PlanObject(ZqrGI32(args, 3))));
}

void F_MpLinearPath(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 5) || !PlanNeedInstance(self)) return;
  // The path is checked before the planner starts, so a bad index changes neither instance nor
  // path.
  CPathAsset* path = PlanPathArg(args, 0);
  if (!path) return;
  PlanResult(result,
             Instance_LinearPath(self, path, ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3), PlanAll(ZqrGB(args, 4))));
}

void F_MpLinearPathObject(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 5) || !PlanNeedInstance(self)) return;
  CPathAsset* path = PlanPathArg(args, 0);
  if (!path) return;
  PlanResult(result, Instance_LinearPath(self, path, ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3),
                                         PlanObject(ZqrGI32(args, 4))));
}

void F_MpPotentialSettings(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 4)) return;
  MotionPotential_Settings(ZqrGF(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), ZqrGB(args, 3));
}

void F_MpPotentialStep(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 4) || !PlanNeedInstance(self)) return;
  PlanResult(result,
             Instance_PotentialStep(self, ZqrGF(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), PlanAll(ZqrGB(args, 3))));
}

void F_MpPotentialStepObject(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 4) || !PlanNeedInstance(self)) return;
  PlanResult(result, Instance_PotentialStep(self, ZqrGF(args, 0), ZqrGF(args, 1), ZqrGF(args, 2),
                                            PlanObject(ZqrGI32(args, 3))));
}

void F_MpPotentialPath(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 6) || !PlanNeedInstance(self)) return;
  // The path comes first, then goal, stepsize and factor; the last argument chooses what blocks.
  CPathAsset* path = PlanPathArg(args, 0);
  if (!path) return;
  PlanResult(result, Instance_PotentialPath(self, path, ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4),
                                            PlanAll(ZqrGB(args, 5))));
}

void F_MpPotentialPathObject(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 6) || !PlanNeedInstance(self)) return;
  CPathAsset* path = PlanPathArg(args, 0);
  if (!path) return;
  PlanResult(result, Instance_PotentialPath(self, path, ZqrGF(args, 1), ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4),
                                            PlanObject(ZqrGI32(args, 5))));
}

void F_MpGridCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 6)) return;
  // The script receives the new grid's id, or -1 after an error.
  RValue_SetReal(result, MotionGrid_Create(ZqrGI32(args, 0), ZqrGI32(args, 1), ZqrGI32(args, 2), ZqrGI32(args, 3),
                                           ZqrGI32(args, 4), ZqrGI32(args, 5)));
}

void F_MpGridDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  MotionGrid_Destroy(ZqrGI32(args, 0));
}

void F_MpGridClearAll(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  CGrid* g = MotionGrid_Get(ZqrGI32(args, 0));
  // Opens the cells without reallocating, so the grid keeps its size and id.
  if (g) std::fill(g->m_cells, g->m_cells + g->m_cellCount, 0);
}

namespace {

void PlanSetCell(int32_t argc, RValue* args, int32_t value) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  CGrid* g = MotionGrid_Get(ZqrGI32(args, 0));
  const int32_t h = ZqrGI32(args, 1), v = ZqrGI32(args, 2);
  // An unknown grid or a cell outside it is ignored without an error.
  if (g && g->Inside(h, v)) g->Cell(h, v) = value;
}

// Unlike PlanSetCell, this takes room coordinates, which MotionGrid_SetRectangle turns into cells
// and clips.
void PlanSetRectangle(int32_t argc, RValue* args, int32_t value) {
  if (!BuiltinFunction_NeedArgs(argc, 5)) return;
  MotionGrid_SetRectangle(ZqrGI32(args, 0), ZqrGI32(args, 1), ZqrGI32(args, 2), ZqrGI32(args, 3), ZqrGI32(args, 4),
                          value);
}

}  // namespace

void F_MpGridClearCell(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) { PlanSetCell(argc, args, 0); }
void F_MpGridAddCell(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) { PlanSetCell(argc, args, -1); }
void F_MpGridClearRectangle(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  PlanSetRectangle(argc, args, 0);
}
void F_MpGridAddRectangle(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  PlanSetRectangle(argc, args, -1);
}

void F_MpGridGetCell(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  CGrid* g = MotionGrid_Get(ZqrGI32(args, 0));
  const int32_t h = ZqrGI32(args, 1), v = ZqrGI32(args, 2);
  // An unknown grid or a cell outside it gives -1, the same answer as a blocked cell.
  RValue_SetReal(result, g && g->Inside(h, v) ? g->Cell(h, v) : -1);
}

void F_MpGridAddInstances(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  CGrid* g = MotionGrid_Get(ZqrGI32(args, 0));
  const int32_t obj = ZqrGI32(args, 1);
  const bool precise = ZqrGB(args, 2);
  if (!g) return;
  InstanceIterator it;
  InstanceIterator_Init(&it, obj, Instance_IsInstance(self) ? self : nullptr,
                        Instance_IsInstance(other) ? other : nullptr, false);
  for (CInstance* i; (i = InstanceIterator_Get(&it)) != nullptr; InstanceIterator_Advance(&it)) {
    // Instances that are not live must not leave blocked cells behind.
    if (!Instance_IsInstance(i) || (i->m_instanceFlags & INSTANCE_NOT_LIVE)) continue;
    g->AddInstance(i, precise);
  }
}

void F_MpGridPath(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 7)) return;
  CGrid* g = MotionGrid_Get(ZqrGI32(args, 0));
  CPathAsset* path = PlanPathArg(args, 1);
  // A missing path raises an error and leaves the result alone, while a missing grid simply gives
  // 0, like a goal that cannot be reached.
  if (!path) return;
  const bool ok =
      g && g->FindPath(path, ZqrGI32(args, 2), ZqrGI32(args, 3), ZqrGI32(args, 4), ZqrGI32(args, 5), ZqrGB(args, 6));
  PlanResult(result, ok);
}

void F_MpGridDraw(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  MotionGrid_Draw(ZqrGI32(args, 0));
}

void F_MpGridToDsGrid(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  MotionGrid_ToDsGrid(ZqrGI32(args, 0), ZqrGI32(args, 1));
}
