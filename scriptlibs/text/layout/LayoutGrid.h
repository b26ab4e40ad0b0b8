// The working grids as the line, page and position steps address them: one
// cell, one record range of one field, a copy between grids, and the value
// model's comparisons (with its epsilon) on plain numbers.
// Invariant: a range operation is asked only for a range whose first record
// is not past its last; the grid built-ins would take reversed bounds in
// either order and touch a record outside the range.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/text/parser/GeneratorState.h"

namespace quill_layout {

QXL_BUILTIN(ds_grid_get);
QXL_BUILTIN(ds_grid_set);
QXL_BUILTIN(ds_grid_add_region);
QXL_BUILTIN(ds_grid_multiply_region);
QXL_BUILTIN(ds_grid_set_grid_region);
QXL_BUILTIN(ds_grid_add_grid_region);
QXL_BUILTIN(ds_grid_get_max);
QXL_BUILTIN(ds_grid_clear);

inline bool Eq(double a, double b) { return CValue(a) == CValue(b); }
inline bool Lt(double a, double b) { return CValue(a) < CValue(b); }
inline bool Gt(double a, double b) { return CValue(a) > CValue(b); }
inline bool Ge(double a, double b) { return CValue(a) >= CValue(b); }
// The value model's min and max: the first argument on a tie.
inline double MinOf(double a, double b) { return Lt(b, a) ? b : a; }
inline double MaxOf(double a, double b) { return Gt(b, a) ? b : a; }
// v truncated to a 64-bit integer (NaN 0, infinities saturated), halved
// toward zero: the whole-numbered half the centring alignments use.
inline double HalfOf(double v) { return double(CValue(v).Int64Value() / 2); }

class QuillGrid {
 public:
  QuillGrid(const CScriptFrame& frame, const CValue& grid) : f(frame), grid_(grid) {}

  double Get(int64_t x, int32_t field) const { return f.Call(fn_ds_grid_get, {grid_, double(x), field}).Real(); }
  int64_t Int(int64_t x, int32_t field) const { return f.Call(fn_ds_grid_get, {grid_, double(x), field}).Int64Value(); }
  void Set(int64_t x, int32_t field, const CValue& value) const {
    f.Call(fn_ds_grid_set, {grid_, double(x), field, value});
  }
  void Set(int64_t x, int32_t field, double value) const { Set(x, field, CValue(value)); }
  // Records `from` to `to` of one field.
  void Add(int64_t from, int64_t to, int32_t field, double amount) const {
    f.Call(fn_ds_grid_add_region, {grid_, double(from), field, double(to), field, amount});
  }
  void Multiply(int64_t from, int64_t to, int32_t field, double factor) const {
    f.Call(fn_ds_grid_multiply_region, {grid_, double(from), field, double(to), field, factor});
  }
  double Max(int64_t from, int64_t to, int32_t field) const {
    return f.Call(fn_ds_grid_get_max, {grid_, double(from), field, double(to), field}).Real();
  }
  // Records `from` to `to` of fields `first` to `last` of `source`, laid
  // down at (`x`, `y`): copied, or added cell by cell.
  void CopyFrom(const QuillGrid& source, int64_t from, int32_t first, int64_t to, int32_t last, int64_t x,
                int32_t y) const {
    f.Call(fn_ds_grid_set_grid_region, {grid_, source.grid_, double(from), first, double(to), last, double(x), y});
  }
  void AddFrom(const QuillGrid& source, int64_t from, int32_t first, int64_t to, int32_t last, int64_t x,
               int32_t y) const {
    f.Call(fn_ds_grid_add_grid_region, {grid_, source.grid_, double(from), first, double(to), last, double(x), y});
  }
  void Clear(double value) const { f.Call(fn_ds_grid_clear, {grid_, value}); }
  // At least `records` records before they are written.
  void Reserve(int64_t records, const char* name) const { QuillGrid_Reserve(f, grid_, double(records), name); }

 private:
  const CScriptFrame& f;
  CValue grid_;
};

}  // namespace quill_layout
