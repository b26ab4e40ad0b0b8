// What the car carries, asked and changed by item id: whether an item is
// held and where, turning held entries into other items, taking one out and
// raising the charges of combat and consumable items.
// Invariants: the lookups change nothing; a transform never raises an
// entry's charges and never moves it; removal goes through the packing
// grid's rebuild, so entry indices are looked up again after it.
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"

namespace held_items {

CValue Inventory(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_inventory"); }
CValue ItemList(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_item_list"); }

bool CombatOrConsumable(const CScriptFrame& f, const CValue& item) {
  const CValue type = f.Of(ItemList(f), var_item_type)[item.Int()];
  const std::string text = type.Text() != nullptr ? type.Text() : "";
  return text == "combat" || text == "consumable";
}

void Transform(const CScriptFrame& f, const CValue& inventory, int32_t slot, const CValue& item) {
  f.Of(inventory, var_item)[slot] = item;
  const CValue table = f.Of(ItemList(f), var_item_charges)[item.Int()];
  const CValue held = f.Of(inventory, var_item_charges)[slot];
  f.Of(inventory, var_item_charges)[slot] = held < table ? held : table;
}

}  // namespace held_items

QXL_SCRIPT(scr_item_got) {
  const CValue inventory = held_items::Inventory(f);
  bool got = false;
  for (int32_t i = 0; i < f.Of(inventory, var_items).Int(); ++i) {
    if (f.Of(inventory, var_item)[i].Get() == f.Arg(0)) got = true;
  }
  f.Return(CValue(got));
}

QXL_SCRIPT(scr_item_get_slot) {
  const CValue inventory = held_items::Inventory(f);
  for (int32_t i = 0; i < f.Of(inventory, var_items).Int(); ++i) {
    if (f.Of(inventory, var_item)[i].Get() == f.Arg(0)) {
      f.Return(CValue(i));
      return;
    }
  }
  f.Return(CValue(-1));
}

// Only the highest slot holding the item decides.
QXL_SCRIPT(scr_item_is_in_outside_space) {
  const CValue inventory = held_items::Inventory(f);
  int32_t slot = -1;
  for (int32_t i = 0; i < f.Of(inventory, var_items).Int(); ++i) {
    if (f.Of(inventory, var_item)[i].Get() == f.Arg(0)) slot = i;
  }
  f.Return(CValue(slot != -1 && !f.Of(inventory, var_item_in_trunk)[slot].Bool()));
}

QXL_SCRIPT(scr_item_transform) {
  if (f.Arg(0) == -1.0 || f.Arg(1) == -1.0) return;
  held_items::Transform(f, held_items::Inventory(f), f.Arg(0).Int(), f.Arg(1));
}

QXL_SCRIPT(scr_item_transform_all) {
  const CValue inventory = held_items::Inventory(f);
  for (int32_t i = 0; i < f.Of(inventory, var_items).Int(); ++i) {
    if (f.Of(inventory, var_item)[i].Get() == f.Arg(0)) {
      f.Call(qxl_Script_scr_item_transform, {CValue(i), f.Arg(1)});
    }
  }
}

// The emptied entry now counts as outside the car, so the rebuild drops it
// (and everything else lying outside) as discarded.
QXL_SCRIPT(scr_item_trunk_remove) {
  const CValue inventory = held_items::Inventory(f);
  const int32_t slot = f.Arg(0).Int();
  f.Of(inventory, var_item)[slot] = CValue(-1);
  f.Of(inventory, var_item_in_trunk)[slot] = CValue(false);
  Game_CallByName(f, var_scr_inventory_update_items, {inventory});
  Game_CallByName(f, var_scr_inventory_unhover_grid, {inventory});
  Game_CallByName(f, var_scr_inventory_items_take_space, {inventory});
}

// No clamp: a negative amount lowers charges, a fraction makes them fractional.
QXL_SCRIPT(scr_items_add_max_charges) {
  const CValue amount = f.Arg(0).IsUndefined() ? CValue(1) : f.Arg(0);
  const CValue list = held_items::ItemList(f);
  const int32_t kinds = f.Of(list, var_items).Int();
  for (int32_t i = 0; i < kinds; ++i) {
    if (held_items::CombatOrConsumable(f, CValue(i))) f.Of(list, var_item_charges)[i] += amount;
  }
  const CValue object = held_items::Inventory(f);
  for (int32_t j = 0; j < f.Call(fn_instance_number, {object}).Int(); ++j) {
    const CValue inventory = f.Call(fn_instance_find, {object, j});
    const int32_t held = f.Of(inventory, var_items).Int();
    for (int32_t k = 0; k < held; ++k) {
      const CValue item = f.Of(inventory, var_item)[k];
      if (item != -1.0 && held_items::CombatOrConsumable(f, item)) f.Of(inventory, var_item_charges)[k] += amount;
    }
  }
}

GAME_BIND_SCRIPT(scr_item_got)
GAME_BIND_SCRIPT(scr_item_get_slot)
GAME_BIND_SCRIPT(scr_item_is_in_outside_space)
GAME_BIND_SCRIPT(scr_item_transform)
GAME_BIND_SCRIPT(scr_item_transform_all)
GAME_BIND_SCRIPT(scr_item_trunk_remove)
GAME_BIND_SCRIPT(scr_items_add_max_charges)
