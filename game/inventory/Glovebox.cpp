// The glovebox's operations: adding an item to the first free cell, freeing
// a cell, opening and closing the lid, when the gamepad may open it, and the
// crafty pattern its items make.
// Invariants: entries are only appended here (the packing grid's rebuild
// compacts them); every add ends with that rebuild, so `gb_full` and the
// pattern follow the cells; the lid opens only from "closed".
#include <algorithm>
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"

namespace glovebox {

CValue Inventory(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_inventory"); }
CValue Lid(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_glovebox_lid"); }

void PlayLidSound(const CScriptFrame& f, const char* sound) {
  Game_CallByName(f, var_scr_sfx_play, {f.Call(fn_asset_get_index, {sound}), false});
}

}  // namespace glovebox

QXL_SCRIPT(scr_gb_add_item) {
  const CValue inventory = glovebox::Inventory(f);
  const CValue charges = f.Arg(1).IsUndefined() ? CValue(-1) : f.Arg(1);
  const CValue column = f.Arg(2).IsUndefined() ? CValue(-1) : f.Arg(2);
  if (!f.Of(inventory, var_gb_full).Bool()) {
    int32_t at = 0;
    const int32_t w = f.Of(inventory, var_gb_w).Int();
    for (int32_t x = 0; x < w; ++x) {
      if (f.Of(inventory, var_gb_slot_empty)[x][0].Bool()) {
        at = x;
        break;
      }
    }
    // A column given by the caller is taken as it is (a shop has checked its cell).
    const CValue x = column != -1.0 ? column : CValue(at);
    const int32_t n = f.Of(inventory, var_gb_items).Int();
    f.Of(inventory, var_gb_item)[n] = f.Arg(0);
    f.Of(inventory, var_gb_item_x)[n] = x;
    f.Of(inventory, var_gb_item_y)[n] = CValue(0);
    f.Of(inventory, var_gb_item_quest)[n] = CValue(-1);
    f.Of(inventory, var_gb_item_charges)[n] =
        f.Of(Game_ObjectIndex(f, "obj_item_list"), var_item_charges)[f.Arg(0).Int()].Get();
    if (charges != -1.0) f.Of(inventory, var_gb_item_charges)[n] = charges;
    f.Of(inventory, var_gb_item_in_gb)[n] = CValue(true);
    f.Of(inventory, var_gb_items) = CValue(n + 1);
  }
  Game_CallByName(f, var_scr_inventory_items_take_space, {inventory});
}

QXL_SCRIPT(scr_glovebox_free_item) {
  const CValue inventory = glovebox::Inventory(f);
  const int32_t column = f.Of(inventory, var_gb_item_x)[f.Arg(0).Int()].Int();
  f.Of(inventory, var_gb_slot_empty)[column][0] = CValue(true);
}

// Without a lid (no dashboard yet) there is nothing to open, as for closing.
QXL_SCRIPT(scr_gb_open) {
  const CValue lid = glovebox::Lid(f);
  if (!f.Call(fn_instance_exists, {lid}).Bool()) return;
  const CValue mode = f.Of(lid, var_mode);
  if (mode.Text() == nullptr || std::string(mode.Text()) != "closed") return;
  f.Of(lid, var_mode) = CValue("open");
  f.Of(lid, var_gb_ii) = CValue(0);
  f.Of(lid, var_gb_iis) = f.Of(lid, var_gb_sprite_open_iis).Get();
  glovebox::PlayLidSound(f, "sfx_glovebox_open");
}

// From any mode: a second close restarts the animation and its sound.
QXL_SCRIPT(scr_gb_close) {
  const CValue lid = glovebox::Lid(f);
  if (!f.Call(fn_instance_exists, {lid}).Bool()) return;
  f.Of(lid, var_mode) = CValue("close");
  f.Of(lid, var_gb_ii) = CValue(0);
  f.Of(lid, var_gb_iis) = f.Of(lid, var_gb_sprite_close_iis).Get();
  glovebox::PlayLidSound(f, "sfx_glovebox_close");
}

QXL_SCRIPT(scr_gb_gp_can_open) {
  const bool can = !f.Of(glovebox::Inventory(f), var_active).Bool() &&
                   !f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_cm_active).Bool() &&
                   !Game_CallByName(f, var_scr_top_close_button_active, {"left"}).Bool() &&
                   !Game_CallByName(f, var_scr_top_close_button_active, {"right"}).Bool() &&
                   !Game_InstanceExists(f, "obj_road_event") && !Game_InstanceExists(f, "obj_introspection") &&
                   !Game_InstanceExists(f, "obj_gui_sprite_scrolling") &&
                   !Game_InstanceExists(f, "obj_hh_stop_buttons");
  f.Return(CValue(can));
}

// The crafting skill's threat letters: the first six of the pattern, "X" for none.
QXL_SCRIPT(scr_get_crafty_pattern) {
  const CValue pattern = f.Of(glovebox::Inventory(f), var_gb_full_pattern);
  const std::string text = pattern.Text() != nullptr ? pattern.Text() : "";
  const std::string first = text.substr(0, std::min<size_t>(6, text.size()));
  f.Return(CValue(first.empty() ? "X" : first.c_str()));
}

GAME_BIND_SCRIPT(scr_gb_add_item)
GAME_BIND_SCRIPT(scr_glovebox_free_item)
GAME_BIND_SCRIPT(scr_gb_open)
GAME_BIND_SCRIPT(scr_gb_close)
GAME_BIND_SCRIPT(scr_gb_gp_can_open)
GAME_BIND_SCRIPT(scr_get_crafty_pattern)
