// The grid itself: storage, cell operations, clamped regions and disks,
// grid-to-grid copies, resize, the row sort and the shuffle, plus the grid's
// place in the handle table, the collector and the CSV loader.
// Invariant: every loop over an area works on an area already clamped to the
// grid, and a loop that may run script code (number conversion of a struct)
// stops as soon as the grid's storage is no longer the one it started with.
#include "engine/data/DsGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/DsCore.h"
#include "engine/data/DsProxy.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/GC.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/Random.h"

namespace {

inline void SetZero(RValue* v) { std::memset(static_cast<void*>(v), 0, sizeof(RValue)); }

int64_t CellCount(int32_t width, int32_t height) {
  return (width > 0 && height > 0) ? static_cast<int64_t>(width) * height : 0;
}

RValue* NewCells(int64_t count) {
  if (count <= 0) return nullptr;
  return static_cast<RValue*>(
      MemoryManager_Allocate(static_cast<size_t>(count) * sizeof(RValue), __FILE__, __LINE__, true));
}

constexpr DsGridArea kEmptyArea = {0, -1, 0, -1};

bool IsStringKind(const RValue* v) { return RValue_Kind(v) == VALUE_STRING; }
bool IsObjectKind(const RValue* v) { return RValue_Kind(v) == VALUE_OBJECT; }
const char* TextOf(const RValue* v) {
  const char* text = RValue_StringText(v);
  return text != nullptr ? text : "";
}

// The concatenation of two texts as a new string value (the whole of both:
// no result is cut short).
void Concatenate(RValue* out, const char* a, const char* b) {
  std::string joined;
  joined.reserve(std::strlen(a) + std::strlen(b));
  joined.append(a).append(b);
  out->flags = 0;
  RValue_InitString(out, joined.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------
// Sizes and areas

bool DsGrid_SizeAllowed(int32_t width, int32_t height) { return CellCount(width, height) <= INT32_MAX; }

DsGridArea DsGrid_Region(const CDS_Array2D* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t x0 = std::max<int64_t>(0, std::min(x1, x2));
  const int64_t xe = std::min<int64_t>(static_cast<int64_t>(grid->m_width) - 1, std::max(x1, x2));
  const int64_t y0 = std::max<int64_t>(0, std::min(y1, y2));
  const int64_t ye = std::min<int64_t>(static_cast<int64_t>(grid->m_height) - 1, std::max(y1, y2));
  if (x0 > xe || y0 > ye || grid->m_cells == nullptr) return kEmptyArea;
  return {static_cast<int32_t>(x0), static_cast<int32_t>(xe), static_cast<int32_t>(y0), static_cast<int32_t>(ye)};
}

namespace {

// [max(0, floor(lo)), min(size - 1, ceil(hi))], empty when NaN or outside.
bool ClampSpan(double lo, double hi, int32_t size, int32_t* from, int32_t* to) {
  const double a = std::floor(lo);
  const double b = std::ceil(hi);
  if (std::isnan(a) || std::isnan(b) || size <= 0) return false;
  const double first = a > 0.0 ? a : 0.0;
  const double last = b < static_cast<double>(size - 1) ? b : static_cast<double>(size - 1);
  if (first > last) return false;
  *from = static_cast<int32_t>(first);
  *to = static_cast<int32_t>(last);
  return true;
}

}  // namespace

DsGridArea DsGrid_DiskBox(const CDS_Array2D* grid, double xm, double ym, double r) {
  DsGridArea area;
  if (grid->m_cells == nullptr || !ClampSpan(xm - r, xm + r, grid->m_width, &area.x0, &area.x1) ||
      !ClampSpan(ym - r, ym + r, grid->m_height, &area.y0, &area.y1)) {
    return kEmptyArea;
  }
  return area;
}

// ---------------------------------------------------------------------------
// CDS_Array2D

CDS_Array2D::CDS_Array2D(int32_t width, int32_t height) : m_width(width), m_height(height) {
  m_cells = NewCells(CellCount(width, height));
  if (m_cells == nullptr) {
    // Allocation refused (the allocator has reported it): an empty grid.
    if (CellCount(width, height) > 0) m_width = m_height = 0;
  }
}

CDS_Array2D::~CDS_Array2D() {
  ReleaseCells();
  DsProxy_Detach(&m_proxy);
}

void CDS_Array2D::ReleaseCells() {
  const int64_t n = m_cells != nullptr ? CellCount(m_width, m_height) : 0;
  for (int64_t i = 0; i < n; ++i) RValue_Free(&m_cells[i]);
  MemoryManager_Release(m_cells);
  m_cells = nullptr;
}

void CDS_Array2D::Store(RValue* cell, const RValue* value) {
  DsValue_Store(cell, value, &m_proxy, DS_TYPE_GRID, this);
  cell->kind &= RVALUE_KIND_MASK;
}

void CDS_Array2D::Apply(RValue* cell, const RValue* value, int32_t op) {
  switch (op) {
    case DS_GRID_SET:
      Store(cell, value);
      return;
    case DS_GRID_ADD:
      if (cell->kind == VALUE_STRING && value->kind == VALUE_STRING) {
        RValue joined;
        Concatenate(&joined, TextOf(cell), TextOf(value));
        RValue_Assign(cell, &joined);
        RValue_Free(&joined);
        return;
      }
      if (!IsObjectKind(cell) && !IsObjectKind(value) && !IsStringKind(cell) && !IsStringKind(value)) {
        const double a = RValue_AsReal(cell);
        const double b = RValue_AsReal(value);
        RValue_SetReal(cell, a + b);
        return;
      }
      Store(cell, value);
      return;
    case DS_GRID_MULTIPLY: {
      if (IsStringKind(cell) || IsStringKind(value)) return;
      const double a = RValue_AsReal(cell);
      const double b = RValue_AsReal(value);
      RValue_SetReal(cell, a * b);
      return;
    }
    default:
      return;
  }
}

void CDS_Array2D::Clear(const RValue* value) {
  const int64_t n = CellCount(m_width, m_height);
  if (m_cells == nullptr) return;
  if (DsValue_IsCollectedKind(value->kind)) DsProxy_Ensure(&m_proxy, DS_TYPE_GRID, this);
  for (int64_t i = 0; i < n; ++i) Store(&m_cells[i], value);
}

void CDS_Array2D::CopyFrom(const CDS_Array2D* source) {
  if (source == this || source == nullptr) return;
  const int64_t n = source->m_cells != nullptr ? CellCount(source->m_width, source->m_height) : 0;
  RValue* cells = NewCells(n);
  if (n > 0 && cells == nullptr) return;
  ReleaseCells();
  m_cells = cells;
  m_width = source->m_width;
  m_height = source->m_height;
  if (source->m_proxy != nullptr) DsProxy_Ensure(&m_proxy, DS_TYPE_GRID, this);
  for (int64_t i = 0; i < n; ++i) Store(&m_cells[i], &source->m_cells[i]);
}

bool CDS_Array2D::Resize(int32_t width, int32_t height) {
  if (!DsGrid_SizeAllowed(width, height)) return false;
  const int64_t n = CellCount(width, height);
  RValue* cells = NewCells(n);
  if (n > 0 && cells == nullptr) return false;
  const int32_t keepW = std::min(std::max(m_width, 0), std::max(width, 0));
  const int32_t keepH = std::min(std::max(m_height, 0), std::max(height, 0));
  if (m_cells != nullptr) {
    for (int32_t y = 0; y < m_height; ++y) {
      for (int32_t x = 0; x < m_width; ++x) {
        RValue* old = Cell(x, y);
        if (x < keepW && y < keepH) {
          cells[x + static_cast<int64_t>(y) * width] = *old;  // moved: the reference goes with it
          SetZero(old);
        } else {
          RValue_Free(old);
        }
      }
    }
    MemoryManager_Release(m_cells);
  }
  m_cells = cells;
  m_width = width;
  m_height = height;
  return true;
}

bool CDS_Array2D::AssignColumnOrder(int32_t width, int32_t height, const RValue* values) {
  if (!DsGrid_SizeAllowed(width, height)) return false;
  const int64_t n = CellCount(width, height);
  RValue* cells = NewCells(n);
  if (n > 0 && cells == nullptr) return false;
  ReleaseCells();
  m_cells = cells;
  m_width = width;
  m_height = height;
  int64_t i = 0;
  for (int32_t x = 0; x < width && n > 0; ++x) {
    for (int32_t y = 0; y < height; ++y) Store(Cell(x, y), &values[i++]);
  }
  return true;
}

namespace {

// A value whose part in a cell operation runs no script code, raises nothing
// and touches nothing outside its cell. When the operand and every cell of
// an area are such values (or the operation only stores), the cells are
// independent and the area may be walked in memory order, which nothing can
// tell from the column order of the general walk.
inline bool IsInert(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL: case VALUE_STRING:
      return true;
    default:
      return false;
  }
}

// What a scan of an area found: a cell that is not inert, only inert cells,
// or only plain reals (kind word exactly the real kind), for which the
// operations reduce to arithmetic on the payloads.
enum class AreaKinds { kMixed, kInert, kPlainReals };

// The kinds of a row of n cells whose kind words ORed give `bits`: the usual
// row holds only reals, which that tells without a branch per cell.
AreaKinds RowKinds(const RValue* row, int32_t n, uint32_t bits) {
  if (bits == VALUE_REAL) return AreaKinds::kPlainReals;
  for (int32_t c = 0; c < n; ++c) {
    if (!IsInert(&row[c])) return AreaKinds::kMixed;
  }
  return AreaKinds::kInert;
}

// A scan reads whole areas once, at the speed of memory: the cells a
// kilobyte ahead are fetched, which the hardware alone did not keep up with.
// (The address is formed as a number: it may lie past the last cell.)
constexpr uintptr_t kScanFetchAhead = 64 * sizeof(RValue);
[[gnu::always_inline]] inline void PrefetchScan(const RValue* cell) {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(cell) + kScanFetchAhead));
}

AreaKinds ScanArea(const CDS_Array2D* grid, const DsGridArea& a) {
  const int32_t n = a.x1 - a.x0 + 1;
  AreaKinds kinds = AreaKinds::kPlainReals;
  for (int32_t y = a.y0; y <= a.y1; ++y) {
    const RValue* row = grid->Cell(a.x0, y);
    // Four chains, so that the ORs overlap.
    uint32_t k0 = 0, k1 = 0, k2 = 0, k3 = 0;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      PrefetchScan(&row[i]);
      k0 |= row[i].kind;
      k1 |= row[i + 1].kind;
      k2 |= row[i + 2].kind;
      k3 |= row[i + 3].kind;
    }
    for (; i < n; ++i) k0 |= row[i].kind;
    kinds = std::min(kinds, RowKinds(row, n, k0 | k1 | k2 | k3));
    if (kinds == AreaKinds::kMixed) break;
  }
  return kinds;
}

// The same over two areas of one size (in one grid or two), rows of both
// read side by side: two streams of memory in flight, where one area after
// the other kept one.
AreaKinds ScanAreas(const CDS_Array2D* grid, const DsGridArea& a, const CDS_Array2D* other, const DsGridArea& b) {
  const int32_t n = a.x1 - a.x0 + 1;
  AreaKinds kinds = AreaKinds::kPlainReals;
  for (int32_t j = 0; j <= a.y1 - a.y0; ++j) {
    const RValue* row = grid->Cell(a.x0, a.y0 + j);
    const RValue* otherRow = other->Cell(b.x0, b.y0 + j);
    uint32_t k0 = 0, k1 = 0, o0 = 0, o1 = 0;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      PrefetchScan(&row[i]);
      PrefetchScan(&otherRow[i]);
      k0 |= row[i].kind;
      o0 |= otherRow[i].kind;
      k1 |= row[i + 1].kind;
      o1 |= otherRow[i + 1].kind;
      k0 |= row[i + 2].kind;
      o0 |= otherRow[i + 2].kind;
      k1 |= row[i + 3].kind;
      o1 |= otherRow[i + 3].kind;
    }
    for (; i < n; ++i) {
      k0 |= row[i].kind;
      o0 |= otherRow[i].kind;
    }
    kinds = std::min({kinds, RowKinds(row, n, k0 | k1), RowKinds(otherRow, n, o0 | o1)});
    if (kinds == AreaKinds::kMixed) break;
  }
  return kinds;
}

// Region walks over plain-real cells: the same arithmetic ApplyInline does
// for two reals, without the kind tests.
void AddToRow(RValue* row, int32_t n, double b) {
  for (int32_t i = 0; i < n; ++i) row[i].real = row[i].real + b;
}
void MultiplyRow(RValue* row, int32_t n, double b) {
  for (int32_t i = 0; i < n; ++i) row[i].real = row[i].real * b;
}
// The same cell by cell from another row, which may overlap this one:
// walked backwards when the copy goes right within one row.
void AddRowToRow(RValue* row, const RValue* from, int64_t n, bool backwards) {
  if (backwards) {
    for (int64_t i = n - 1; i >= 0; --i) row[i].real = row[i].real + from[i].real;
  } else {
    for (int64_t i = 0; i < n; ++i) row[i].real = row[i].real + from[i].real;
  }
}
void MultiplyRowByRow(RValue* row, const RValue* from, int64_t n, bool backwards) {
  if (backwards) {
    for (int64_t i = n - 1; i >= 0; --i) row[i].real = row[i].real * from[i].real;
  } else {
    for (int64_t i = 0; i < n; ++i) row[i].real = row[i].real * from[i].real;
  }
}

}  // namespace

// A plain real stored, or two plain reals combined, here without the call;
// everything else as Apply.
inline void CDS_Array2D::ApplyInline(RValue* cell, const RValue* value, int32_t op) {
  if (op == DS_GRID_SET && value->kind == VALUE_REAL && !RValue_IsReferenceKind(cell->kind)) {
    *cell = *value;  // what Store does for a plain real over a plain value
    return;
  }
  if (cell->kind == VALUE_REAL && value->kind == VALUE_REAL) {
    if (op == DS_GRID_ADD) {
      cell->real = cell->real + value->real;
      return;
    }
    if (op == DS_GRID_MULTIPLY) {
      cell->real = cell->real * value->real;
      return;
    }
  }
  Apply(cell, value, op);
}

void CDS_Array2D::ApplyRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value, int32_t op) {
  const DsGridArea a = DsGrid_Region(this, x1, y1, x2, y2);
  if (a.x0 > a.x1 || a.y0 > a.y1) return;
  const int32_t n = a.x1 - a.x0 + 1;
  if (op == DS_GRID_SET && value->kind == VALUE_REAL) {
    // A real over a plain cell is a byte copy; only counted cells need the
    // store that releases them.
    const RValue real = *value;
    for (int32_t y = a.y0; y <= a.y1; ++y) {
      RValue* row = Cell(a.x0, y);
      for (int32_t i = 0; i < n; ++i) {
        if (RValue_IsReferenceKind(row[i].kind)) {
          Apply(&row[i], &real, op);
        } else {
          row[i] = real;
        }
      }
    }
    return;
  }
  // Any order is the column order when no cell's operation can be seen by
  // another (see IsInert); storing is always such an operation.
  const AreaKinds kinds = op == DS_GRID_SET ? AreaKinds::kInert
                          : IsInert(value)  ? ScanArea(this, a)
                                            : AreaKinds::kMixed;
  if (kinds == AreaKinds::kPlainReals && value->kind == VALUE_REAL && (op == DS_GRID_ADD || op == DS_GRID_MULTIPLY)) {
    const double b = value->real;
    for (int32_t y = a.y0; y <= a.y1; ++y) {
      if (op == DS_GRID_ADD) {
        AddToRow(Cell(a.x0, y), n, b);
      } else {
        MultiplyRow(Cell(a.x0, y), n, b);
      }
    }
    return;
  }
  if (kinds != AreaKinds::kMixed) {
    for (int32_t y = a.y0; y <= a.y1; ++y) {
      RValue* row = Cell(a.x0, y);
      for (int32_t i = 0; i < n; ++i) ApplyInline(&row[i], value, op);
    }
    return;
  }
  RValue* const cells = m_cells;
  for (int32_t x = a.x0; x <= a.x1; ++x) {
    for (int32_t y = a.y0; y <= a.y1; ++y) {
      Apply(Cell(x, y), value, op);
      if (m_cells != cells) return;
    }
  }
}

void CDS_Array2D::ApplyDisk(double xm, double ym, double r, const RValue* value, int32_t op) {
  const DsGridArea a = DsGrid_DiskBox(this, xm, ym, r);
  RValue* const cells = m_cells;
  for (int32_t x = a.x0; x <= a.x1; ++x) {
    for (int32_t y = a.y0; y <= a.y1; ++y) {
      if (!DsGrid_InDisk(x, y, xm, ym, r)) continue;
      Apply(Cell(x, y), value, op);
      if (m_cells != cells) return;
    }
  }
}

void CDS_Array2D::ApplyGridRegion(const CDS_Array2D* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t xpos, int32_t ypos, int32_t op) {
  if (m_cells == nullptr) return;
  const DsGridArea s = DsGrid_Region(source, x1, y1, x2, y2);
  int64_t sx0 = s.x0, sx1 = s.x1, sy0 = s.y0, sy1 = s.y1;
  if (sx0 > sx1 || sy0 > sy1) return;
  // The part that would land left of or above the destination is dropped.
  const int64_t dx0 = std::max<int64_t>(0, xpos);
  const int64_t dy0 = std::max<int64_t>(0, ypos);
  if (xpos < 0) sx0 -= static_cast<int64_t>(xpos);
  if (ypos < 0) sy0 -= static_cast<int64_t>(ypos);
  sx1 = std::min<int64_t>(sx1, sx0 + (m_width - 1 - dx0));
  sy1 = std::min<int64_t>(sy1, sy0 + (m_height - 1 - dy0));
  if (sx0 > sx1 || sy0 > sy1) return;
  // Within one grid, walk away from the destination so every source cell is
  // read before the copy overwrites it.
  const int64_t stepX = dx0 > sx0 ? -1 : 1;
  const int64_t stepY = dy0 > sy0 ? -1 : 1;
  const int64_t nx = sx1 - sx0 + 1;
  const int64_t ny = sy1 - sy0 + 1;
  const DsGridArea read = {static_cast<int32_t>(sx0), static_cast<int32_t>(sx1), static_cast<int32_t>(sy0),
                           static_cast<int32_t>(sy1)};
  const DsGridArea written = {static_cast<int32_t>(dx0), static_cast<int32_t>(dx0 + nx - 1), static_cast<int32_t>(dy0),
                         static_cast<int32_t>(dy0 + ny - 1)};
  const AreaKinds kinds = op == DS_GRID_SET ? AreaKinds::kInert : ScanAreas(source, read, this, written);
  if (kinds == AreaKinds::kPlainReals && (op == DS_GRID_ADD || op == DS_GRID_MULTIPLY)) {
    for (int64_t j = 0; j < ny; ++j) {
      const int64_t oy = stepY > 0 ? j : ny - 1 - j;
      const RValue* sourceRow = source->Cell(static_cast<int32_t>(sx0), static_cast<int32_t>(sy0 + oy));
      RValue* row = Cell(static_cast<int32_t>(dx0), static_cast<int32_t>(dy0 + oy));
      if (op == DS_GRID_ADD) {
        AddRowToRow(row, sourceRow, nx, stepX < 0);
      } else {
        MultiplyRowByRow(row, sourceRow, nx, stepX < 0);
      }
    }
    return;
  }
  if (kinds != AreaKinds::kMixed) {
    // Rows in the same vertical direction, cells in the same horizontal one:
    // a source cell is still read before the copy overwrites it.
    for (int64_t j = 0; j < ny; ++j) {
      const int64_t oy = stepY > 0 ? j : ny - 1 - j;
      const RValue* sourceRow = source->Cell(static_cast<int32_t>(sx0), static_cast<int32_t>(sy0 + oy));
      RValue* row = Cell(static_cast<int32_t>(dx0), static_cast<int32_t>(dy0 + oy));
      if (stepX > 0) {
        for (int64_t ox = 0; ox < nx; ++ox) ApplyInline(&row[ox], &sourceRow[ox], op);
      } else {
        for (int64_t ox = nx - 1; ox >= 0; --ox) ApplyInline(&row[ox], &sourceRow[ox], op);
      }
    }
    return;
  }
  RValue* const cells = m_cells;
  const RValue* const sourceCells = source->m_cells;
  for (int64_t i = 0; i < nx; ++i) {
    const int64_t ox = stepX > 0 ? i : nx - 1 - i;
    for (int64_t j = 0; j < ny; ++j) {
      const int64_t oy = stepY > 0 ? j : ny - 1 - j;
      const RValue* from = source->Cell(static_cast<int32_t>(sx0 + ox), static_cast<int32_t>(sy0 + oy));
      Apply(Cell(static_cast<int32_t>(dx0 + ox), static_cast<int32_t>(dy0 + oy)), from, op);
      if (m_cells != cells || source->m_cells != sourceCells) return;
    }
  }
}

namespace {

// Bottom-up merge sort of row numbers: stays inside its arrays whatever the
// comparison answers, so keys that do not order consistently give some
// order, never a fault.
template <class Compare>
void MergeSortRows(std::vector<int32_t>& rows, Compare compare) {
  const size_t n = rows.size();
  std::vector<int32_t> scratch(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n);
      const size_t hi = std::min(lo + 2 * width, n);
      size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) scratch[out++] = compare(rows[a], rows[b]) > 0 ? rows[b++] : rows[a++];
      while (a < mid) scratch[out++] = rows[a++];
      while (b < hi) scratch[out++] = rows[b++];
    }
    rows.swap(scratch);
  }
}

}  // namespace

void CDS_Array2D::SortRows(int32_t column, bool ascending) {
  if (column < 0 || column >= m_width || m_cells == nullptr) return;
  std::vector<int32_t> rows(static_cast<size_t>(m_height));
  for (int32_t j = 0; j < m_height; ++j) rows[static_cast<size_t>(j)] = j;
  const int sign = ascending ? 1 : -1;
  MergeSortRows(rows, [this, column, sign](int32_t a, int32_t b) {
    return DsValue_Compare(Cell(column, a), Cell(column, b)) * sign;
  });
  // A permutation of whole rows: values move bitwise, references with them.
  const size_t rowBytes = static_cast<size_t>(m_width) * sizeof(RValue);
  std::vector<RValue> copy(static_cast<size_t>(CellCount(m_width, m_height)));
  std::memcpy(static_cast<void*>(copy.data()), m_cells, copy.size() * sizeof(RValue));
  for (int32_t j = 0; j < m_height; ++j) {
    const int32_t r = rows[static_cast<size_t>(j)];
    if (r != j) std::memcpy(static_cast<void*>(Cell(0, j)), &copy[static_cast<size_t>(r) * m_width], rowBytes);
  }
}

void CDS_Array2D::Shuffle() {
  if (m_cells == nullptr) return;
  const int64_t attempts = CellCount(m_width, m_height) * 8;
  for (int64_t k = 0; k < attempts; ++k) {
    const int32_t x1 = static_cast<int32_t>(Random_Int(m_width));
    const int32_t x2 = static_cast<int32_t>(Random_Int(m_width));
    const int32_t y1 = static_cast<int32_t>(Random_Int(m_height));
    const int32_t y2 = static_cast<int32_t>(Random_Int(m_height));
    if (x1 == x2 && y1 == y2) continue;
    RValue t = *Cell(x1, y1);
    *Cell(x1, y1) = *Cell(x2, y2);
    *Cell(x2, y2) = t;
  }
}

// ---------------------------------------------------------------------------
// Table

CDS_Array2D* DsGrid_Find(int32_t index) { return static_cast<CDS_Array2D*>(DsTable_At(&DsGridTable, index)); }

int32_t DsGrid_New(int32_t width, int32_t height) {
  if (width < 0 || height < 0 || !DsGrid_SizeAllowed(width, height)) return -1;
  auto* grid = new CDS_Array2D(width, height);
  if (grid->m_width != width) {
    delete grid;
    return -1;
  }
  const int32_t index = DsTable_Alloc(&DsGridTable, grid);
  if (index < 0) delete grid;
  return index;
}

void DsGrid_DestroyIndex(int32_t index) {
  CDS_Array2D* grid = DsGrid_Find(index);
  if (grid == nullptr) return;
  DsTable_Release(&DsGridTable, index);
  delete grid;
}

// ---------------------------------------------------------------------------
// The kind's operations and the CSV loader's hooks

namespace {

void DestroyGrid(void* structure) { delete static_cast<CDS_Array2D*>(structure); }

void MarkGrid(void* structure, DS_GCProxy* proxy) {
  const auto* grid = static_cast<const CDS_Array2D*>(structure);
  if (grid->m_cells == nullptr) return;
  const int64_t n = CellCount(grid->m_width, grid->m_height);
  for (int64_t i = 0; i < n; ++i) {
    const RValue* v = &grid->m_cells[i];
    if (DsValue_IsCollectedKind(v->kind)) RValue_MarkRefs(v, proxy);
  }
}

}  // namespace

void DsGrid_InstallKind() { DsKind_Install(DS_TYPE_GRID, DsKindOps{&DestroyGrid, &MarkGrid}); }
