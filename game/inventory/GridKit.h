// What the packing-grid scripts share: the objects they name, telling the
// car's inventory from a shop that keeps a grid under the same field names,
// an item's footprint, and the grid scripts they call among themselves.
// Invariants: an owner is resolved to its instance once per script, so the
// many cell reads that follow go straight to it; an item of -1 is never
// sized from the item table.
#pragma once

#include <cstring>
#include <utility>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/inventory/GridNames.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"

QXL_DECLARE_SCRIPT(scr_inventory_set_for_car);
QXL_DECLARE_SCRIPT(scr_inventory_extra_space_get_id);
QXL_DECLARE_SCRIPT(scr_inventory_extra_space_enable_space);
QXL_DECLARE_SCRIPT(scr_inventory_block_adjacent_seats);
QXL_DECLARE_SCRIPT(scr_inventory_unblock_adjacent_seats);
QXL_DECLARE_SCRIPT(scr_inventory_items_take_space);
QXL_DECLARE_SCRIPT(scr_inventory_update_glovebox);
QXL_DECLARE_SCRIPT(scr_inventory_add_item);
QXL_DECLARE_SCRIPT(scr_inventory_add_item_random_position);
QXL_DECLARE_SCRIPT(scr_inventory_free_item);
QXL_DECLARE_SCRIPT(scr_inventory_update_items);
QXL_DECLARE_SCRIPT(scr_inventory_check_empty);
QXL_DECLARE_SCRIPT(scr_inventory_extra_space_check_empty);
QXL_DECLARE_SCRIPT(scr_inventory_extra_space_empty);
QXL_DECLARE_SCRIPT(scr_inventory_outside_grid_empty);
QXL_DECLARE_SCRIPT(scr_inventory_outside_grid_check_available);
QXL_DECLARE_SCRIPT(scr_inventory_pos_get_item);
QXL_DECLARE_SCRIPT(scr_inventory_pos_get_item_extra_space);
QXL_DECLARE_SCRIPT(scr_inventory_item_hover);
QXL_DECLARE_SCRIPT(scr_inventory_item_hover_rotated);
QXL_DECLARE_SCRIPT(scr_inventory_unhover_grid);
QXL_DECLARE_SCRIPT(scr_inventory_update_marker);
QXL_DECLARE_SCRIPT(scr_inventory_try_to_swap_items);
QXL_DECLARE_SCRIPT(scr_inventory_item_snap_back);
QXL_DECLARE_SCRIPT(scr_inventory_check_mouse);
QXL_DECLARE_SCRIPT(scr_trunk_got_tag);
QXL_DECLARE_SCRIPT(scr_trunk_get_random_item_tag);
QXL_DECLARE_SCRIPT(scr_trunk_remove_random_item_tag);

namespace grid_kit {

inline CValue InventoryObject(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_inventory"); }
inline CValue ItemList(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_item_list"); }

inline bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}
// A number or an instance reference (what instance_find and `id` give).
inline bool IsHandle(const CValue& v) { return IsNumber(v) || v.Kind() == VALUE_REF; }

// The instance (or struct) a target designates, as a value whose variables
// are read directly; the target itself when it designates nothing.
inline CValue Resolve(const CScriptFrame& f, const CValue& target) {
  if (!IsHandle(target)) return target;
  const int32_t n = target.Int();
  if (n == TARGET_SELF) return f.SelfValue();
  if (n == TARGET_OTHER) return f.OtherValue();
  CInstance* instance = Instance_Find(n);
  return instance != nullptr ? CValue::Object(Script_Object(instance)) : target;
}

// The first live obj_inventory, resolved; undefined when there is none.
inline CValue Inventory(const CScriptFrame& f) {
  const CValue object = InventoryObject(f);
  if (object.Real() < 0) return CValue();
  CInstance* instance = Instance_Find(object.Int());
  return instance != nullptr ? CValue::Object(Script_Object(instance)) : CValue();
}

// Whether a grid owner is the car's inventory (its object_index), not a shop.
inline bool IsInventory(const CScriptFrame& f, const CValue& owner) {
  const CValue object = InventoryObject(f);
  if (object.Real() < 0) return false;
  const CValue resolved = Resolve(f, owner);
  ZqrObjectBase* o = resolved.Obj();
  if (o == nullptr || o->m_kind != OBJECT_KIND_INSTANCE || Variable_Hooks.belongsTo == nullptr) return false;
  return Variable_Hooks.belongsTo(o, object.Int());
}

inline bool IsText(const CValue& v, const char* text) {
  return v.Text() != nullptr && std::strcmp(v.Text(), text) == 0;
}

struct Size {
  int32_t w = 0, h = 0;
};

// The footprint of an item: the table's width by height, swapped when turned.
inline Size ItemSize(const CScriptFrame& f, const CValue& item, bool rotated) {
  Size s;
  s.w = f.Call(qxl_Script_scr_item_get_w, {item}).Int();
  s.h = f.Call(qxl_Script_scr_item_get_h, {item}).Int();
  if (rotated) std::swap(s.w, s.h);
  return s;
}

// Sets a hover mark on every footprint cell at (x0, y0) that lies inside the
// w x h grid; cells past an edge are neither written nor read.
inline void MarkHover(const CValue& o, const CVariableBinding& hover, int32_t w, int32_t h, int32_t x0, int32_t y0,
                      Size s) {
  for (int32_t dx = 0; dx < s.w; ++dx) {
    for (int32_t dy = 0; dy < s.h; ++dy) {
      const int32_t x = x0 + dx, y = y0 + dy;
      if (x >= 0 && y >= 0 && x < w && y < h) Var(o, hover)[x][y] = CValue(true);
    }
  }
}

// Appends a glovebox entry to self's lists in row 0 of a column (the
// glovebox rebuild brings the lists into order afterwards).
inline void AppendGlovebox(const CScriptFrame& f, const CValue& item, const CValue& column, const CValue& charges,
                           const CValue& quest) {
  const int32_t n = f.Self(var_gb_items).Int();
  f.Self(var_gb_item)[n] = item;
  f.Self(var_gb_item_x)[n] = column;
  f.Self(var_gb_item_y)[n] = CValue(0);
  f.Self(var_gb_item_in_gb)[n] = CValue(true);
  f.Self(var_gb_item_charges)[n] = charges;
  f.Self(var_gb_item_quest)[n] = quest;
  f.Self(var_gb_items) = CValue(n + 1);
}

}  // namespace grid_kit
