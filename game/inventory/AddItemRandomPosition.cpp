// A retired entry point: placing an item at a random free cell was replaced
// by the outside area. It only says that it was called.
// Invariant: it changes nothing.
#include "game/inventory/GridKit.h"

QXL_SCRIPT(scr_inventory_add_item_random_position) { f.Call(gfn_show_message, {"CALLING SCRIPT THAT IS REPLACED"}); }

GRID_BIND_SCRIPT(scr_inventory_add_item_random_position)
