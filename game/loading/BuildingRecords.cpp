// The dispatch of a destination option to the record of its building, by
// the type of the option's kind: shop (also a garage), quest (its shop,
// then its board), work, explore and junkyard.
// Invariant: the load dispatch first clears the option's shop to noone, so
// an option whose type has no shop never keeps one; a loaded shop is
// persistent, as one made on arrival is; the board of a quest option is
// linked to the shop loaded for the same option.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"
#include "game/loading/RestoreScripts.h"

namespace building_records {
using namespace restore_kit;

// The type of option n's kind; empty for an option without a kind.
std::string Type(const CScriptFrame& f, int n) {
  const CValue kind = At(f.Self(rs_next_dest_option).Get(), n);
  if (kind.Text() == nullptr) return std::string();
  const CValue type = Call(f, rscall_scr_destination_option_get_type, {kind});
  return type.Text() != nullptr ? type.Text() : std::string();
}

}  // namespace building_records

QXL_SCRIPT(scr_dest_building_save_asset) {
  using namespace restore_kit;
  const int n = Whole(f.Arg(0), -1);
  if (n < 0) return;
  const std::string type = building_records::Type(f, n);
  const CValue at(n);
  if (type == "shop" || type == "garage" || type == "quest") {
    const CValue shop = At(f.Self(rs_next_dest_shop).Get(), n);
    if (Live(f, shop)) f.Call(qxl_Script_scr_save_shop, {shop, at});
  }
  if (type == "quest") f.Call(qxl_Script_scr_save_quest_board, {At(f.Self(rs_next_dest_quest_board).Get(), n), at});
  if (type == "work") f.Call(qxl_Script_scr_save_work, {At(f.Self(rs_next_dest_work).Get(), n), at});
  if (type == "explore") f.Call(qxl_Script_scr_save_explore, {At(f.Self(rs_next_dest_explore).Get(), n), at});
  if (type == "junk_yard") f.Call(qxl_Script_scr_save_junkyard, {At(f.Self(rs_next_dest_junkyard).Get(), n), at});
}

QXL_SCRIPT(scr_dest_building_load_asset) {
  using namespace restore_kit;
  const int n = Whole(f.Arg(0), -1);
  if (n < 0) return;
  f.Self(rs_next_dest_shop)[n] = CValue(kNoone);
  const std::string type = building_records::Type(f, n);
  const CValue at(n);
  if (type == "shop" || type == "garage" || type == "quest") {
    // The load builds the place in the loading room: like a shop made on
    // arrival, the loaded one is persistent, or the move to the game room
    // would end it and the option would hold a shop that no longer exists.
    const CValue shop = f.Call(qxl_Script_scr_load_shop, {at});
    if (Live(f, shop)) SetBuiltin(f, shop, "persistent", CValue(true));
    f.Self(rs_next_dest_shop)[n] = shop;
  }
  if (type == "quest") {
    const CValue board = f.Call(qxl_Script_scr_load_quest_board, {at});
    f.Self(rs_next_dest_quest_board)[n] = board;
    if (Live(f, board)) f.Of(board, rs_shop) = At(f.Self(rs_next_dest_shop).Get(), n);
  }
  if (type == "work") {
    // Made in the loading room too: persistent, as the shop above.
    const CValue work = f.Call(qxl_Script_scr_load_work, {at});
    if (Live(f, work)) SetBuiltin(f, work, "persistent", CValue(true));
    f.Self(rs_next_dest_work)[n] = work;
  }
  if (type == "explore") f.Self(rs_next_dest_explore)[n] = f.Call(qxl_Script_scr_load_explore, {at});
  if (type == "junk_yard") f.Self(rs_next_dest_junkyard)[n] = f.Call(qxl_Script_scr_load_junkyard, {at});
}

RESTORE_BIND_SCRIPT(scr_dest_building_save_asset)
RESTORE_BIND_SCRIPT(scr_dest_building_load_asset)
