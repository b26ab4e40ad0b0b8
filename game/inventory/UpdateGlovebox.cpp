// The glovebox's lists brought back into shape: entries no longer in the
// glovebox dropped, the rest compacted in order, the fullness and the full
// pattern (the threat letters of its items, read by column) recomputed.
// Invariants: the survivors keep their relative order and all lie in the
// glovebox; `gb_full` follows the count of entries, not the cells they
// cover; only this rebuild writes `gb_full` and `gb_full_pattern`.
#include <string>
#include <vector>

#include "game/inventory/GridKit.h"

namespace update_glovebox {

struct Entry {
  CValue item, x, y, charges, quest;
};

void Rebuild(const CScriptFrame& f, const CValue& o) {
  std::vector<Entry> kept;
  const int32_t n = Var(o, var_gb_items).Int();
  for (int32_t i = 0; i < n; ++i) {
    const CValue item = Var(o, var_gb_item)[i].Get();
    if (!Var(o, var_gb_item_in_gb)[i].Bool() || item == -1.0) continue;
    kept.push_back({item, Var(o, var_gb_item_x)[i].Get(), Var(o, var_gb_item_y)[i].Get(),
                    Var(o, var_gb_item_charges)[i].Get(), Var(o, var_gb_item_quest)[i].Get()});
  }
  for (size_t k = 0; k < kept.size(); ++k) {
    const int32_t i = int32_t(k);
    Var(o, var_gb_item)[i] = kept[k].item;
    Var(o, var_gb_item_x)[i] = kept[k].x;
    Var(o, var_gb_item_y)[i] = kept[k].y;
    Var(o, var_gb_item_charges)[i] = kept[k].charges;
    Var(o, var_gb_item_quest)[i] = kept[k].quest;
    Var(o, var_gb_item_in_gb)[i] = CValue(true);
  }
  const int32_t count = int32_t(kept.size());
  Var(o, var_gb_items) = CValue(count);
  const int32_t w = Var(o, var_gb_w).Int();
  Var(o, var_gb_full) = CValue(count >= w);
  std::string pattern;
  for (int32_t c = 0; c < w; ++c) {
    for (const Entry& e : kept) {
      if (e.x != double(c)) continue;
      const CValue type = f.Call(qxl_Script_scr_item_get_type, {e.item});
      if (grid_kit::IsText(type, "combat")) {
        pattern += Game_TextOf(f.Call(qxl_Script_scr_item_get_pattern, {e.item}));
      } else if (grid_kit::IsText(type, "book")) {
        pattern += "A";  // a book stands for every resource
      }
    }
  }
  Var(o, var_gb_full_pattern) = CValue(pattern.c_str());
}

}  // namespace update_glovebox

QXL_SCRIPT(scr_inventory_update_glovebox) {
  const CValue target = f.Arg(0);
  // An object index stands for each of its instances; an instance for itself.
  const CValue object = grid_kit::InventoryObject(f);
  if (grid_kit::IsNumber(target) && target == object) {
    const int32_t n = f.Call(fn_instance_number, {object}).Int();
    for (int32_t i = 0; i < n; ++i) {
      update_glovebox::Rebuild(f, grid_kit::Resolve(f, f.Call(fn_instance_find, {object, i})));
    }
    return;
  }
  update_glovebox::Rebuild(f, grid_kit::Resolve(f, target));
}

GRID_BIND_SCRIPT(scr_inventory_update_glovebox)
