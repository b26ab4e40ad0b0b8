// The packing grid's sound feedback: picking up, putting down, lowering and
// raising a seat, each one sound drawn at random from its tag.
// Invariant: a sound is played once, not looped, and a copy of the same asset
// still playing is stopped by the player (the overlap flag stays unset).
#include "game/inventory/ScreenNames.h"

namespace inventory_sounds {

void PlayFromTag(const CScriptFrame& f, const char* tag) {
  const CValue sound = Game_CallByName(f, iscall_scr_get_random_asset_from_tag, {tag});
  Game_CallByName(f, var_scr_sfx_play, {sound, CValue(false)});
}

}  // namespace inventory_sounds

QXL_SCRIPT(scr_inventory_sound_pickup) { inventory_sounds::PlayFromTag(f, "sfx_inv_pickup"); }
QXL_SCRIPT(scr_inventory_sound_pickdown) { inventory_sounds::PlayFromTag(f, "sfx_inv_pickdown"); }
QXL_SCRIPT(scr_inventory_sound_car_seat_down) { inventory_sounds::PlayFromTag(f, "sfx_car_seat_down"); }
QXL_SCRIPT(scr_inventory_sound_car_seat_up) { inventory_sounds::PlayFromTag(f, "sfx_car_seat_up"); }

inline CVariableBinding gbind_scr_inventory_sound_pickup{"scr_inventory_sound_pickup"};
inline CVariableBinding gbind_scr_inventory_sound_pickdown{"scr_inventory_sound_pickdown"};
inline CVariableBinding gbind_scr_inventory_sound_car_seat_down{"scr_inventory_sound_car_seat_down"};
inline CVariableBinding gbind_scr_inventory_sound_car_seat_up{"scr_inventory_sound_car_seat_up"};
QXL_GLOBAL_SCRIPT(scr_inventory_sounds) {
  Global(gbind_scr_inventory_sound_pickup) = CValue::Method(&qxl_Script_scr_inventory_sound_pickup, nullptr);
  Global(gbind_scr_inventory_sound_pickdown) = CValue::Method(&qxl_Script_scr_inventory_sound_pickdown, nullptr);
  Global(gbind_scr_inventory_sound_car_seat_down) =
      CValue::Method(&qxl_Script_scr_inventory_sound_car_seat_down, nullptr);
  Global(gbind_scr_inventory_sound_car_seat_up) = CValue::Method(&qxl_Script_scr_inventory_sound_car_seat_up, nullptr);
}
