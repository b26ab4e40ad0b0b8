// The packing-grid scripts the inventory's Create, the held-item removal and
// the glovebox call. Another part of the game builds them; until then each
// raises "<script> is not available in this build" and is listed. Callers
// reach them through their global names, so a test can bind a stand-in.
#include "game/GamePlaceholder.h"
#include "game/inventory/InventoryNames.h"

#define INVENTORY_GRID_PLACEHOLDER(name) \
  GAME_PLACEHOLDER_SCRIPT(name)          \
  QXL_GLOBAL_SCRIPT(name) { Global(var_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

INVENTORY_GRID_PLACEHOLDER(scr_inventory_set_for_car)
INVENTORY_GRID_PLACEHOLDER(scr_inventory_items_take_space)
INVENTORY_GRID_PLACEHOLDER(scr_inventory_update_items)
INVENTORY_GRID_PLACEHOLDER(scr_inventory_unhover_grid)

#undef INVENTORY_GRID_PLACEHOLDER
