// The occupancy of a grid owner's grids, recomputed from scratch from its
// held items (and, for the car's inventory, its cut cells, raised seats,
// extra spaces, outside area and glovebox), with the road screen's roof and
// tire-holder flags and the hitchhiker block of the outside area.
// Invariants: after a run a cell is taken exactly when a cut cell, an item
// or a raised seat covers it; markings are written only for covered cells
// (seats last, so a seat cell reads 9999); a footprint cell past a grid's
// edge is never written, an item with a negative cell is skipped with a
// line, and an item of -1 is never sized.
#include <string>

#include "game/inventory/GridKit.h"

namespace take_space {

void Fill(const CValue& o, const CVariableBinding& field, int32_t w, int32_t h, const CValue& value) {
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) Var(o, field)[x][y] = value;
  }
}

struct Grid {
  const CVariableBinding* empty;
  const CVariableBinding* marking;  // null: the outside area keeps none
  int32_t w, h;
};

// Marks the footprint's cells that lie inside the grid; answers whether any
// of them lies in the block rectangle (outside area only).
bool Mark(const CValue& o, const Grid& g, int32_t x0, int32_t y0, grid_kit::Size s, int32_t index,
          const int32_t* block) {
  bool blocked = false;
  for (int32_t dx = 0; dx < s.w; ++dx) {
    for (int32_t dy = 0; dy < s.h; ++dy) {
      const int32_t x = x0 + dx, y = y0 + dy;
      if (x >= g.w || y >= g.h) continue;
      Var(o, *g.empty)[x][y] = CValue(false);
      if (g.marking != nullptr) Var(o, *g.marking)[x][y] = CValue(index);
      if (block != nullptr && x >= block[0] && x <= block[2] && y >= block[1] && y <= block[3]) blocked = true;
    }
  }
  return blocked;
}

void Glovebox(const CScriptFrame& f, const CValue& o) {
  const int32_t w = Var(o, var_gb_w).Int();
  const int32_t h = Var(o, var_gb_h).Int();
  Fill(o, var_gb_slot_empty, w, h, CValue(true));
  const CValue list = grid_kit::ItemList(f);
  const int32_t dragged = Var(o, var_holding_item_from_glovebox).Int();
  const int32_t n = Var(o, var_gb_items).Int();
  for (int32_t i = 0; i < n; ++i) {
    const CValue item = Var(o, var_gb_item)[i].Get();
    if (item == -1.0 || dragged == i || !Var(o, var_gb_item_in_gb)[i].Bool()) continue;
    const int32_t iw = f.Of(list, var_item_w)[item.Int()].Int();
    const int32_t ih = f.Of(list, var_item_h)[item.Int()].Int();
    const int32_t x0 = Var(o, var_gb_item_x)[i].Int();
    const int32_t y0 = Var(o, var_gb_item_y)[i].Int();
    for (int32_t dx = 0; dx < iw; ++dx) {
      for (int32_t dy = 0; dy < ih; ++dy) {
        const int32_t x = x0 + dx, y = y0 + dy;
        if (x >= 0 && y >= 0 && x < w && y < h) Var(o, var_gb_slot_empty)[x][y] = CValue(false);
      }
    }
  }
}

void Seats(const CValue& o) {
  const int32_t seats = Var(o, var_seats).Int();
  const int32_t sw = Var(o, var_seat_w).Int();
  const int32_t sh = Var(o, var_seat_h).Int();
  for (int32_t i = 0; i < seats; ++i) {
    if (!Var(o, var_seat_active)[i].Bool()) continue;
    const int32_t x0 = Var(o, var_seat_x)[i].Int();
    const int32_t y0 = Var(o, var_seat_y)[i].Int();
    // The front seats' cells past the grid's columns are kept too: no scan reads them.
    for (int32_t dx = 0; dx < sw; ++dx) {
      for (int32_t dy = 0; dy < sh; ++dy) {
        Var(o, var_slot_empty)[x0 + dx][y0 + dy] = CValue(false);
        Var(o, var_slot_item_marking)[x0 + dx][y0 + dy] = CValue(9999);
      }
    }
  }
}

}  // namespace take_space

QXL_SCRIPT(scr_inventory_items_take_space) {
  using take_space::Grid;
  const CValue o = grid_kit::Resolve(f, f.Arg(0));
  const bool inventory = grid_kit::IsInventory(f, o);
  const int32_t w = Var(o, var_w).Int();
  const int32_t h = Var(o, var_h).Int();
  take_space::Fill(o, var_slot_empty, w, h, CValue(true));
  const CValue road = Game_ObjectIndex(f, "obj_road_controller");
  const bool onRoad = inventory && f.Call(fn_instance_exists, {road}).Bool();
  Grid outside{&var_outside_grid_empty, nullptr, 0, 0};
  Grid es{&var_es_grid_empty, &var_es_slot_item_marking, 0, 0};
  int32_t block[4] = {0, 0, -1, -1};
  if (inventory) {
    if (onRoad) {
      f.Of(road, gv_tire_in_tire_holder) = CValue(false);
      f.Of(road, gv_roof_rack_filled) = CValue(false);
    }
    Var(o, var_outside_grid_active) = CValue(false);
    Var(o, var_og_hh_blocked) = CValue(false);
    outside.w = Var(o, var_outside_grid_w).Int();
    outside.h = Var(o, var_outside_grid_h).Int();
    take_space::Fill(o, var_outside_grid_empty, outside.w, outside.h, CValue(true));
    for (int32_t x = 0; x < w; ++x) {
      for (int32_t y = 0; y < h; ++y) {
        if (Var(o, var_slot_disabled)[x][y].Bool()) Var(o, var_slot_empty)[x][y] = CValue(false);
      }
    }
    es.w = Var(o, var_es_w).Int();
    es.h = Var(o, var_es_h).Int();
    for (int32_t x = 0; x < es.w; ++x) {
      for (int32_t y = 0; y < es.h; ++y) {
        Var(o, var_es_grid_empty)[x][y] = CValue(!Var(o, var_es_grid_disabled)[x][y].Bool());
      }
    }
    block[0] = Var(o, var_og_hh_block_x1).Int();
    block[1] = Var(o, var_og_hh_block_y1).Int();
    block[2] = Var(o, var_og_hh_block_x2).Int();
    block[3] = Var(o, var_og_hh_block_y2).Int();
  }
  const CValue tireHolder = onRoad ? f.Call(qxl_Script_scr_inventory_extra_space_get_id, {"tire_holder"}) : CValue(-1);
  int32_t roofLoad = 0;
  const Grid trunk{&var_slot_empty, &var_slot_item_marking, w, h};
  const int32_t items = Var(o, var_items).Int();
  for (int32_t i = 0; i < items; ++i) {
    const CValue item = Var(o, var_item)[i].Get();
    if (item == -1.0) continue;
    const int32_t x = Var(o, var_item_x)[i].Int();
    const int32_t y = Var(o, var_item_y)[i].Int();
    if (x < 0 || y < 0) {
      // Saved or carried-over entries only: the fit tests never place an item there.
      const std::string line = "scr_inventory_items_take_space: held item " + std::to_string(i) + " at (" +
                               std::to_string(x) + ", " + std::to_string(y) + ") is off the grid, skipped";
      f.Call(fn_show_debug_message, {CValue(line.c_str())});
      continue;
    }
    const grid_kit::Size s = grid_kit::ItemSize(f, item, Var(o, var_item_rotated)[i].Bool());
    const bool inEs = Var(o, var_item_in_es)[i].Bool();
    if (Var(o, var_item_in_trunk)[i].Bool() && !(inventory && inEs)) {
      take_space::Mark(o, trunk, x, y, s, i, nullptr);
    } else if (inEs) {
      take_space::Mark(o, es, x, y, s, i, nullptr);
      if (onRoad) {
        const bool inHolder = x < es.w && y < es.h && Var(o, var_es_grid_id)[x][y].Get() == tireHolder;
        if (inHolder) {
          if (f.Call(qxl_Script_scr_item_got_tag, {item, "wheels"}).Bool()) {
            f.Of(road, gv_tire_in_tire_holder) = CValue(true);
          }
        } else {
          roofLoad += s.w + (s.h > 1 ? s.h : 0);
        }
      }
    } else if (inventory) {
      Var(o, var_outside_grid_active) = CValue(true);
      if (take_space::Mark(o, outside, x, y, s, i, block)) Var(o, var_og_hh_blocked) = CValue(true);
    }
  }
  if (roofLoad >= 4 && onRoad) f.Of(road, gv_roof_rack_filled) = CValue(true);
  if (!inventory) return;
  take_space::Glovebox(f, o);
  take_space::Seats(o);
  f.Call(qxl_Script_scr_inventory_update_glovebox, {o});
}

GRID_BIND_SCRIPT(scr_inventory_items_take_space)
