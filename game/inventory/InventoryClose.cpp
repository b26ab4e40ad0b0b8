// Closing the inventory screen: what lies in the outside area is lost (the
// festival ticket and the camera leave a trace first), due skill trees are
// granted, the occupancy is recomputed, and every screen that belongs to the
// open inventory closes with it.
// Invariants: afterwards `active` is false, `mode` "normal" and no held item
// lies outside; the sound and the lid only follow an inventory that was
// open; every effect of the two receipt sprites alive at the start is gone.
#include "game/inventory/ScreenNames.h"

namespace inventory_close {

using inventory_screen::FieldOf;
using inventory_screen::InstancesOf;

bool Outside(const CScriptFrame& f, const char* dev) {
  return f.Call(qxl_Script_scr_item_is_in_outside_space, {f.Call(qxl_Script_scr_item_get_id, {dev})}).Bool();
}

CElemRef Counter(const CScriptFrame& f, int32_t slot) {
  return f.Of(Game_ObjectIndex(f, "obj_stats_controller"), isv_counter)[slot];
}
bool CounterSet(const CScriptFrame& f, int32_t slot) {
  return Game_InstanceExists(f, "obj_stats_controller") && Counter(f, slot).Bool();
}

void CloseBoardShops(const CScriptFrame& f) {
  for (const CValue& board : InstancesOf(f, "obj_quest_board")) {
    if (!grid_kit::IsText(f.Of(board, var_mode).Get(), "shop")) continue;
    if (Game_InstanceExists(f, "obj_road_controller")) {
      f.Of(Game_ObjectIndex(f, "obj_road_controller"), isv_dest_mode) = CValue("normal");
    }
    Game_CallByName(f, iscall_scr_top_close_button_right_deactivate);
    f.Of(board, var_active) = CValue(false);
    const CValue shop = f.Of(board, var_shop).Get();
    if (grid_kit::IsHandle(shop) && f.Call(fn_instance_exists, {shop}).Bool() && f.Of(shop, var_active).Bool()) {
      f.Of(shop, var_active) = CValue(false);
    }
    Game_CallByName(f, iscall_scr_sound_ambience_change_back_to_outside);
    f.Of(board, var_mode) = CValue("board");
  }
}

void DestroyReceipts(const CScriptFrame& f) {
  const CValue receipt = inventory_screen::Asset(f, "spr_shop_receipt_effect");
  const CValue sparkle = inventory_screen::Asset(f, "spr_shop_receipt_sparkle");
  for (const CValue& effect : InstancesOf(f, "obj_gui_effect")) {
    if (!f.Call(fn_instance_exists, {effect}).Bool()) continue;
    const CValue sprite = f.Of(effect, isv_sprite).Get();
    if (sprite == receipt || sprite == sparkle) {
      f.Of(effect, isv_destroy) = CValue(true);
      f.Call(fn_instance_destroy, {effect});
    }
  }
}

}  // namespace inventory_close

QXL_SCRIPT(scr_inventory_close) {
  using namespace inventory_close;
  const CValue inv = grid_kit::InventoryObject(f);
  const bool alive = Game_InstanceExists(f, "obj_inventory");
  if (alive && f.Of(inv, var_active).Bool()) {
    Game_CallByName(f, var_scr_sfx_play, {inventory_screen::Asset(f, "snd_inv_close"), CValue(false)});
    if (Game_InstanceExists(f, "obj_glovebox_lid")) {
      const CValue lid = Game_ObjectIndex(f, "obj_glovebox_lid");
      f.Of(lid, var_gp_gb_mode) = CValue(false);
      if (grid_kit::IsText(f.Of(lid, var_mode).Get(), "opened")) f.Call(qxl_Script_scr_gb_close);
    }
  }
  // Only an inventory holds anything outside its grid; a room without one
  // (a black-out in the loading room) has nothing to lose.
  if (alive && Outside(f, "festival_ticket") && Game_InstanceExists(f, "obj_stats_controller")) {
    Counter(f, 32) = CValue(true);
  }
  if (alive && Outside(f, "camera") && Game_InstanceExists(f, "obj_world_drawer")) {
    f.Of(Game_ObjectIndex(f, "obj_world_drawer"), var_current_lut_map) = CValue(0);
  }
  if (CounterSet(f, 54)) Game_CallByName(f, iscall_scr_skill_tree_add, {"thrifty"});
  if (alive) {
    f.Call(qxl_Script_scr_inventory_update_items, {inv});
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
  }
  Game_CallByName(f, iscall_scr_tooltip_hide);
  if (alive) {
    f.Of(inv, isv_tooltip_item) = CValue(-1);
    f.Of(inv, var_mode) = CValue("normal");
    f.Of(inv, var_active) = CValue(false);
    f.Of(inv, var_active_shop) = CValue(-4);
    f.Of(inv, var_outside_grid_active) = CValue(false);
  }
  for (const CValue& screen : InstancesOf(f, "obj_inventory_upgrade_screen")) f.Call(fn_instance_destroy, {screen});
  Global(isv_IGNORE_CAMERA_SPLIT) = CValue(false);
  Game_CallByName(f, iscall_scr_camera_zoom_out);
  Game_CallByName(f, iscall_scr_top_close_button_left_deactivate);
  Game_CallByName(f, iscall_scr_introspection_deck_update, {"items"});
  if (!grid_kit::IsText(FieldOf(f, "obj_road_controller", var_mode), "road")) {
    Game_CallByName(f, iscall_scr_sound_pc_change_mode, {"idle"});
  }
  for (const CValue& menu : InstancesOf(f, "obj_hh_menu")) {
    Game_CallByName(f, iscall_scr_top_close_button_right_deactivate);
    f.Call(fn_instance_destroy, {menu});
  }
  CloseBoardShops(f);
  DestroyReceipts(f);
  if (CounterSet(f, 46)) Game_CallByName(f, iscall_scr_skill_tree_add, {"hiking"});
  Game_CallByName(f, iscall_scr_garage_close);
}

GRID_BIND_SCRIPT(scr_inventory_close)
