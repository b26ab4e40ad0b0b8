// Awarding items: the inventory comes up (on the road once the car stands),
// then each name becomes one new held entry lying in the outside grid, at the
// first free place on the eight rays around the start cell.
// Invariants: one entry per name, appended in argument order (the quest log
// marks the last n entries); an entry of no item (-1) is never sized from the
// table and lies on the start cell until the next compaction drops it; the
// search always ends, on the start cell when nothing fits.
#include <array>
#include <string>

#include "game/inventory/RewardKit.h"

namespace item_award {

using namespace reward_kit;

constexpr int32_t kStartX = 6, kStartY = 6;

const std::array<const char*, 14> kPools = {
    "random_car_upgrade", "random_food",    "random_drug",  "random_common_find", "random_trash",
    "random_mushroom",    "random_berries", "random_scrap", "random_camping",     "random_music_equipment",
    "random_porn",        "random_box",     "random_book",  "random_spray"};

bool IsPool(const CValue& name) {
  for (const char* pool : kPools) {
    if (Is(name, pool)) return true;
  }
  return false;
}

void BringUp(const CScriptFrame& f) {
  const CValue rc = Obj(f, "obj_road_controller");
  if (!Is(f.Of(rc, var_mode), "road")) {
    Game_CallByName(f, rwcall_scr_inventory_open);
    return;
  }
  QXL_WITH(w, f, rc) {
    if (!Is(w.Self(rwv_road_mode), "stopped")) {
      CValue result;
      CScriptFrame as(Script_Instance(w.Self()), Script_Instance(w.Other()), &result.v, 0, nullptr, "with", 0);
      Game_CallByName(as, rwcall_scr_car_stop, {"inventory"});
    } else {
      w.Self(rwv_stop_mode) = CValue("inventory");
      Game_CallByName(f, rwcall_scr_inventory_open);
    }
  }
}

bool Fits(const CValue& inv, int32_t x, int32_t y, grid_kit::Size s) {
  bool fits = true;
  for (int32_t i = 0; i < s.w; ++i) {
    for (int32_t j = 0; j < s.h; ++j) {
      if (!Var(inv, var_outside_grid_empty)[x + i][y + j].Get().Bool()) fits = false;
    }
  }
  return fits;
}

// The first fitting candidate on the rays, or the start cell once a candidate
// leaves the grid (an edge cell counts as outside).
std::pair<int32_t, int32_t> Search(const CValue& inv, grid_kit::Size s) {
  const int32_t gw = Var(inv, var_outside_grid_w).Int(), gh = Var(inv, var_outside_grid_h).Int();
  const int32_t dirs = Var(inv, var_og_spawn_dirs).Int();
  int32_t x = kStartX, y = kStartY, dir = 0, step = 1;
  for (;;) {
    if (Fits(inv, x, y, s)) return {x, y};
    x = kStartX + Var(inv, var_og_spawn_x_adj)[dir].Int() * step;
    y = kStartY + Var(inv, var_og_spawn_y_adj)[dir].Int() * step;
    if (++dir >= dirs) {
      dir = 0;
      ++step;
    }
    if (x < 0 || x + s.w >= gw || y < 0 || y + s.h >= gh) return {kStartX, kStartY};
  }
}

}  // namespace item_award

std::pair<int32_t, int32_t> ItemAward_OutsidePlace(const CValue& inv, grid_kit::Size s) {
  return item_award::Search(inv, s);
}

QXL_SCRIPT(scr_item_award) {
  using namespace item_award;
  BringUp(f);
  const CValue inv = grid_kit::Inventory(f);
  if (inv.IsUndefined()) return;
  for (int32_t a = 0; a < f.argc; ++a) {
    const CValue name = f.Arg(a);
    const CValue item = IsPool(name) ? Game_CallByName(f, rwcall_scr_item_get_from_pool, {name})
                                     : f.Call(qxl_Script_scr_item_get_id, {name});
    const bool known = grid_kit::IsNumber(item) && item.Real() >= 0;
    const int32_t n = Var(inv, var_items).Int();
    Var(inv, var_item)[n] = known ? item : CValue(-1);
    Var(inv, var_item_x)[n] = CValue(kStartX);
    Var(inv, var_item_y)[n] = CValue(kStartY);
    Var(inv, var_item_charges)[n] = known ? f.Of(grid_kit::ItemList(f), var_item_charges)[item.Int()].Get() : CValue(1);
    Var(inv, var_item_in_trunk)[n] = CValue(false);
    Var(inv, var_item_in_es)[n] = CValue(false);
    Var(inv, var_item_rotated)[n] = CValue(false);
    Var(inv, var_item_shake_x)[n] = CValue(0);
    Var(inv, var_item_shake_y)[n] = CValue(0);
    Var(inv, var_item_quest)[n] = CValue(-1);
    if (known) {
      const auto [x, y] = Search(inv, grid_kit::ItemSize(f, item, false));
      Var(inv, var_item_x)[n] = CValue(x);
      Var(inv, var_item_y)[n] = CValue(y);
    } else {
      Debug(f, "scr_item_award: no item is named " + Game_TextOf(f.Call(fn_string, {name})));
    }
    Var(inv, var_items) = CValue(n + 1);
    f.Call(qxl_Script_scr_inventory_items_take_space, {grid_kit::InventoryObject(f)});
  }
}

GRID_BIND_SCRIPT(scr_item_award)
