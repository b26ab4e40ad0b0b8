// Opening the inventory screen: its sound, the open state, the journal,
// calendar and music menu closed, the glovebox lid opened and the left
// top-close button shown; away from the road the engine sound stops.
// Invariant: after it `active` is true and `mode` is "normal"; a lid already
// opening or open is not restarted.
#include "game/inventory/ScreenNames.h"

namespace inventory_open {

using inventory_screen::FieldOf;

bool Shows(const CScriptFrame& f, const char* screen) { return FieldOf(f, screen, var_active).Bool(); }

}  // namespace inventory_open

QXL_SCRIPT(scr_inventory_open) {
  using namespace inventory_open;
  const CValue inv = grid_kit::InventoryObject(f);
  Game_CallByName(f, var_scr_sfx_play, {inventory_screen::Asset(f, "snd_inv_open"), CValue(false)});
  const bool alive = Game_InstanceExists(f, "obj_inventory");
  if (alive) f.Of(inv, var_inventory_just_opened) = CValue(true);
  if (Shows(f, "obj_journal")) Game_CallByName(f, iscall_scr_journal_close);
  if (alive) {
    f.Of(inv, var_active) = CValue(true);
    f.Of(inv, var_mode) = CValue("normal");
    f.Of(inv, var_rc_menu_active) = CValue(false);
    f.Of(inv, var_gp_glovebox) = CValue(false);
  }
  if (!grid_kit::IsText(FieldOf(f, "obj_glovebox_lid", var_mode), "opened")) f.Call(qxl_Script_scr_gb_open);
  if (Shows(f, "obj_calendar")) Game_CallByName(f, iscall_scr_calendar_close);
  if (Shows(f, "obj_music_menu")) Game_CallByName(f, iscall_scr_music_menu_close);
  Game_CallByName(f, iscall_scr_top_close_button_left_activate, {"inventory"});
  if (!grid_kit::IsText(FieldOf(f, "obj_road_controller", var_mode), "road")) {
    Game_CallByName(f, iscall_scr_sound_pc_change_mode, {"stopped"});
  }
}

GRID_BIND_SCRIPT(scr_inventory_open)
