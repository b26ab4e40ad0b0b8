// The convict's blocks: the passenger slots of the seats beside his own are
// blocked (with a tag naming why) and cleared again.
// Invariants: a block is one flag and one tag per slot, not a count; each
// neighbour visited writes one "adjseat: <seat>" debug line; a seat without
// neighbours changes nothing.
#include <string>

#include "game/inventory/GridKit.h"

namespace adjacent_seats {

void Each(const CScriptFrame& f, const CValue& seat, bool blocked, const CValue& tag) {
  const CValue inv = grid_kit::Inventory(f);
  const CValue social = Game_ObjectIndex(f, "obj_social_ui");
  const int32_t s = seat.Int();
  const int32_t n = Var(inv, var_seats_adj)[s].Int();
  for (int32_t k = 0; k < n; ++k) {
    const CValue next = Var(inv, var_seat_adj)[s][k].Get();
    const CValue text = f.Call(fn_string, {next});
    f.Call(fn_show_debug_message, {CValue((std::string("adjseat: ") + Game_TextOf(text)).c_str())});
    const int32_t slot = Var(inv, var_seat_social_slot)[next.Int()].Int();
    f.Of(social, gv_slot_blocked)[slot] = CValue(blocked);
    f.Of(social, gv_slot_block_id)[slot] = tag;
  }
}

}  // namespace adjacent_seats

QXL_SCRIPT(scr_inventory_block_adjacent_seats) {
  const CValue tag = f.Arg(1).IsUndefined() ? CValue("none") : f.Arg(1);
  adjacent_seats::Each(f, f.Arg(0), true, tag);
}

QXL_SCRIPT(scr_inventory_unblock_adjacent_seats) { adjacent_seats::Each(f, f.Arg(0), false, CValue("none")); }

GRID_BIND_SCRIPTS(scr_inventory_block_adjacent_seats, scr_inventory_unblock_adjacent_seats)
