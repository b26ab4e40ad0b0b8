// Appending a held item to the car's inventory and recomputing every grid.
// Invariants: the new entry is always at index `items`, with all ten fields
// written; an item of -1 gets one charge without a table read; charges of -1
// (or none given) come from the table, any other number is kept, 0 too; no
// fit test is made (the caller chose a free place).
#include "game/inventory/GridKit.h"

QXL_SCRIPT(scr_inventory_add_item) {
  auto given = [&](int32_t i, const CValue& fallback) { return f.Arg(i).IsUndefined() ? fallback : f.Arg(i); };
  const CValue charges = given(3, CValue(-1));
  const CValue inTrunk = given(4, CValue(true));
  const CValue rotated = given(5, CValue(false));
  const CValue inEs = given(6, CValue(false));
  const CValue inv = grid_kit::Inventory(f);
  if (inv.IsUndefined()) return;
  const int32_t n = Var(inv, var_items).Int();
  const CValue item = f.Arg(0);
  Var(inv, var_item)[n] = item;
  Var(inv, var_item_x)[n] = f.Arg(1);
  Var(inv, var_item_y)[n] = f.Arg(2);
  if (item != -1.0) {
    Var(inv, var_item_charges)[n] = f.Of(grid_kit::ItemList(f), var_item_charges)[item.Int()].Get();
  } else {
    Var(inv, var_item_charges)[n] = CValue(1);
  }
  if (charges != -1.0) Var(inv, var_item_charges)[n] = charges;
  Var(inv, var_item_in_trunk)[n] = inTrunk;
  Var(inv, var_item_in_es)[n] = inEs;
  Var(inv, var_item_rotated)[n] = rotated;
  Var(inv, var_item_shake_x)[n] = CValue(0);
  Var(inv, var_item_shake_y)[n] = CValue(0);
  Var(inv, var_item_quest)[n] = CValue(-1);
  Var(inv, var_items) = CValue(n + 1);
  f.Call(qxl_Script_scr_inventory_items_take_space, {grid_kit::InventoryObject(f)});
}

GRID_BIND_SCRIPT(scr_inventory_add_item)
