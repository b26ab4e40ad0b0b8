// Laying out the items of the outside space beside the car: each listed
// item near the space's centre, trying a fixed sequence of offsets when the
// centre's cell is taken, its screen position stored in the item's fields.
// Nothing in the game calls it; it stays reachable by its global name.
// Invariants: the occupancy map lives for one call; every cell read or
// marked lies inside it (items as wide or high as the space are skipped with
// a debug line); at most 24 offsets are tried, fewer when the sequence is
// shorter, and running out is reported once per item.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/inventory/ScreenNames.h"

namespace outside_sort {

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(v, hi)); }

void Sort(const CScriptFrame& f, const CValue& o) {
  const int32_t ow = Var(o, isv_outside_space_w).Int();
  const int32_t oh = Var(o, isv_outside_space_h).Int();
  const double gs = Var(o, var_grid_size).Real();
  const int32_t cx = int32_t(std::ceil(ow * 0.5));
  const int32_t cy = int32_t(std::ceil(oh * 0.5));
  const double mx = 18, my = 18;
  if (ow <= 0 || oh <= 0) return;
  std::vector<std::vector<bool>> open(size_t(ow), std::vector<bool>(size_t(oh), true));
  const CValue seqX = Var(o, isv_os_pos_seq_x).Get();
  const CValue seqY = Var(o, isv_os_pos_seq_y).Get();
  const int32_t limit = std::min<int32_t>(24, std::min(seqX.Length(), seqY.Length()));
  const int32_t n = Var(o, isv_outside_space_items).Int();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t slot = Var(o, isv_outside_space_item)[i].Int();
    const CValue id = Var(o, var_item)[slot].Get();
    const grid_kit::Size s = grid_kit::ItemSize(f, id, Var(o, var_item_rotated)[slot].Bool());
    if (s.w >= ow || s.h >= oh || s.w <= 0 || s.h <= 0) {
      f.Call(fn_show_debug_message, {CValue(("outside space: item " + std::to_string(id.Int()) +
                                             " does not fit the space, not placed")
                                                .c_str())});
      continue;
    }
    int32_t px = Clamp(cx, 0, ow - s.w), py = Clamp(cy, 0, oh - s.h);
    int32_t k = 0;
    while (!open[size_t(px)][size_t(py)]) {
      if (k >= limit) {
        f.Call(gfn_show_message, {"OUT OF SEQUENCE"});
        break;
      }
      px = Clamp(cx + seqX[k].Int(), 0, ow - 1 - s.w);
      py = Clamp(cy + seqY[k].Int(), 0, oh - 1 - s.h);
      if (px == 0 || px == ow - 1 - s.w || py == 0 || py == oh - 1 - s.h) break;
      if (++k >= limit) {
        f.Call(gfn_show_message, {"OUT OF SEQUENCE"});
        break;
      }
    }
    Var(o, var_item_x)[slot] = CValue(Var(o, isv_outside_space_x).Real() + mx + px * gs);
    Var(o, var_item_y)[slot] = CValue(Var(o, isv_outside_space_y).Real() + my + py * gs);
    for (int32_t x = 0; x < s.w; ++x) {
      for (int32_t y = 0; y < s.h; ++y) open[size_t(px + x)][size_t(py + y)] = false;
    }
  }
}

}  // namespace outside_sort

QXL_SCRIPT(scr_inventory_outside_space_items_sort) {
  for (const CValue& inv : inventory_screen::InstancesOf(f, "obj_inventory")) {
    outside_sort::Sort(f, grid_kit::Resolve(f, inv));
  }
}

GRID_BIND_SCRIPT(scr_inventory_outside_space_items_sort)
