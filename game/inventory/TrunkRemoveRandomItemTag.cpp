// Taking one random held item that carries a tag out of the car (a quest
// that collects it); nothing when none does.
// Invariant: the removal goes through the held-item removal, which compacts
// the lists, so indexes taken before the call no longer hold.
#include "game/inventory/GridKit.h"

QXL_SCRIPT(scr_trunk_remove_random_item_tag) {
  if (!f.Call(qxl_Script_scr_trunk_got_tag, {f.Arg(0)}).Bool()) return;
  const CValue picked = f.Call(qxl_Script_scr_trunk_get_random_item_tag, {f.Arg(0)});
  if (picked != -1.0) f.Call(qxl_Script_scr_item_trunk_remove, {picked});
}

GRID_BIND_SCRIPT(scr_trunk_remove_random_item_tag)
