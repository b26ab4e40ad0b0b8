// A random held item of the car that carries a tag: its entry index, or -1.
// Invariants: an entry is a candidate once per matching tag it carries, so
// a tag listed twice doubles its chance; a true tag test always leaves at
// least one candidate.
#include <algorithm>
#include <vector>

#include "game/inventory/GridKit.h"

namespace trunk_random_tag {

std::vector<int32_t> Candidates(const CScriptFrame& f, const CValue& tag) {
  std::vector<int32_t> out;
  const CValue inv = grid_kit::Inventory(f);
  const CValue list = grid_kit::ItemList(f);
  const int32_t n = Var(inv, var_items).Int();
  for (int32_t i = 0; i < n; ++i) {
    const CValue item = Var(inv, var_item)[i].Get();
    if (item == -1.0) continue;
    const int32_t tags = f.Of(list, var_item_tags)[item.Int()].Int();
    for (int32_t j = 0; j < tags; ++j) {
      if (f.Of(list, var_item_tag)[item.Int()][j].Get() == tag) out.push_back(i);
    }
  }
  return out;
}

}  // namespace trunk_random_tag

QXL_SCRIPT(scr_trunk_get_random_item_tag) {
  CValue result(-1);
  if (f.Call(qxl_Script_scr_trunk_got_tag, {f.Arg(0)}).Bool()) {
    const std::vector<int32_t> c = trunk_random_tag::Candidates(f, f.Arg(0));
    const int32_t k = std::max(0, f.Call(fn_irandom, {CValue(int32_t(c.size()) - 1)}).Int());
    if (size_t(k) < c.size()) result = CValue(c[size_t(k)]);
  }
  f.Return(result);
}

GRID_BIND_SCRIPT(scr_trunk_get_random_item_tag)
