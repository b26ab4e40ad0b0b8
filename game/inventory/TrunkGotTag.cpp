// Whether any held item of the car (trunk, extra space or outside area, not
// the glovebox) carries a tag, compared exactly.
// Invariant: emptied entries are skipped without a table read.
#include "game/inventory/GridKit.h"

namespace trunk_got_tag {

bool Carries(const CScriptFrame& f, const CValue& list, const CValue& item, const CValue& tag) {
  const int32_t id = item.Int();
  const int32_t tags = f.Of(list, var_item_tags)[id].Int();
  bool found = false;
  for (int32_t j = 0; j < tags; ++j) {
    if (f.Of(list, var_item_tag)[id][j].Get() == tag) found = true;
  }
  return found;
}

}  // namespace trunk_got_tag

QXL_SCRIPT(scr_trunk_got_tag) {
  const CValue inv = grid_kit::Inventory(f);
  const CValue list = grid_kit::ItemList(f);
  bool found = false;
  if (!inv.IsUndefined()) {
    const int32_t n = Var(inv, var_items).Int();
    for (int32_t i = 0; i < n; ++i) {
      const CValue item = Var(inv, var_item)[i].Get();
      if (item != -1.0 && trunk_got_tag::Carries(f, list, item, f.Arg(0))) found = true;
    }
  }
  f.Return(CValue(found));
}

GRID_BIND_SCRIPT(scr_trunk_got_tag)
