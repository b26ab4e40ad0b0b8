// The inventory's frame around its Step: the Begin Step darkens the left
// half while it is open and hides the marker, the End Step clears the
// one-frame flags and writes the gamepad legend, Alarm 0 clears the
// gamepad's flags, Clean Up frees the outside area's surfaces.
// Invariant: after any End Step the five one-frame flags are false; the
// legend is written only while a gamepad drives an open inventory outside
// the upgrade view, and the last text written in a frame is the one drawn.
#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryNames.h"

namespace inventory_events {

const char kSelectPickUp[] = "[spr_gp_icon_face1,0]: Select. [spr_gp_icon_face3,0]: Pick up.";

// The hovered seat's hints; a seat without a social slot shows no hitchhiker hint.
void SeatLegend(const CScriptFrame& f, const CVarRef& legend) {
  const int32_t s = f.Self(var_seat_hovered).Int();
  if (s < 0) return;
  const CValue slot = f.Self(var_seat_social_slot)[s];
  if (f.Self(var_seat_removable)[s].Bool()) {
    legend = CValue("[spr_gp_icon_face3,0]: Lower Seat.");
    if (!f.Self(var_seat_active)[s].Bool() && f.Self(var_gp_seat_hovered_can_raise).Bool()) {
      legend = CValue("[spr_gp_icon_face3,0]: Raise Seat.");
    }
  }
  if (slot.Real() < 0) return;
  if (f.Of(Game_ObjectIndex(f, "obj_social_ui"), var_slot_hh)[slot.Int()].Get() != -1.0) {
    legend = CValue("[spr_gp_icon_face1,0]: Check Hitchhiker. [spr_gp_icon_face3,0]: Move");
  }
}

}  // namespace inventory_events

QXL_EVENT(obj_inventory, Step, 1) {
  if (f.Self(var_active).Bool()) f.Call(qxl_Script_scr_dark_screen_left);
  f.Self(var_marker_active) = CValue(false);
}

QXL_EVENT(obj_inventory, Step, 2) {
  using namespace inventory_events;
  const CValue input = Game_ObjectIndex(f, "obj_input_controller");
  const bool gamepad = Game_CallByName(f, var_input_player_using_gamepad, {CValue()}).Bool() &&
                       !f.Of(Game_ObjectIndex(f, "obj_stats_controller"), var_gp_status_mode).Bool() &&
                       !Game_InstanceExists(f, "obj_tutorial");
  const bool focusLeft = Game_TextOf(f.Of(input, var_gamepad_screen_focus)) == "left";
  const bool focusRight = !focusLeft && !Game_CallByName(f, var_scr_top_close_button_active, {"right"}).Bool();
  f.Self(var_gp_rc_just_opened) = CValue(false);
  f.Self(var_gp_just_picked_up_item) = CValue(false);
  f.Self(var_gp_just_picked_up_seat) = CValue(false);
  f.Self(var_inventory_just_opened) = CValue(false);
  f.Self(var_rc_menu_active_this_step) = CValue(false);
  if (!f.Self(var_active).Bool() || Game_TextOf(f.Self(var_mode)) == "upgrades" || !gamepad) return;
  if (Game_InstanceExists(f, "obj_hh_menu") && !focusLeft) return;
  if (!focusLeft && !focusRight && f.Self(var_active_shop).Get() == -4.0) return;
  const CValue garage = Game_ObjectIndex(f, "obj_garage_ui");
  const bool garageOpen = Game_InstanceExists(f, "obj_garage_ui") && !focusLeft;
  const bool customize = garageOpen && Game_TextOf(f.Of(garage, var_mode)) == "customize";
  const bool repair = garageOpen && Game_TextOf(f.Of(garage, var_mode)) == "repair";
  const CVarRef legend = f.Of(input, var_gp_legend_string);
  if (!customize && !repair) {
    f.Of(input, var_draw_gp_legend) = CValue(true);
    legend = CValue(kSelectPickUp);
  }
  const CValue shop = f.Self(var_active_shop);
  if (f.Call(fn_instance_exists, {shop}).Bool() && !customize && !repair &&
      !Game_InstanceExists(f, "obj_gas_interface")) {
    const bool home = Game_TextOf(f.Of(shop, var_shop_type)) == "home";
    legend = CValue("[spr_gp_icon_face1,0]: Select. [spr_gp_icon_face3,0]: Pick up. [spr_gp_icon_face4,0]: Sell.");
    if (home) legend = CValue(kSelectPickUp);
    if (!focusLeft) {
      legend = CValue("[spr_gp_icon_face1,0]: Buy.");
      if (home) legend = CValue("[spr_gp_icon_face1,0]: Move to trunk.");
    }
  }
  if (focusRight) {
    legend =
        CValue("[spr_gp_icon_face1,0]: Select. [spr_gp_icon_face3,0]: Pick up. [spr_gp_icon_face4,0]: Move to trunk.");
    if (f.Self(var_gp_floating_hh_hovered).Bool()) legend = CValue("[spr_gp_icon_face1,0]: Open Hitchhiker Menu");
  }
  if (!focusLeft) return;
  if (f.Self(var_gp_seat_hovered).Get() != -1.0) SeatLegend(f, legend);
  if (f.Self(var_seat_dragging).Get() != -1.0 || f.Self(var_hh_pickup_holding).Bool()) {
    legend = CValue("[spr_gp_icon_face1,0]/[spr_gp_icon_face3,0]: Drop. [spr_gp_icon_face2,0]: Back.");
  }
  if (f.Self(var_rc_menu_active).Bool()) {
    legend = CValue("[spr_gp_icon_face1,0]: Select. [spr_gp_icon_face2,0]: Back.");
  }
  if (f.Self(var_holding_item).Get() != -1.0) {
    legend = CValue("[spr_gp_icon_face1,0]/[spr_gp_icon_face3,0]: Drop. [spr_gp_icon_rb,0]: Rotate.");
  }
}

QXL_EVENT(obj_inventory, Alarm, 0) {
  f.Self(var_gp_rc_just_opened) = CValue(false);
  f.Self(var_gp_just_picked_up_item) = CValue(false);
  f.Self(var_gp_just_picked_up_seat) = CValue(false);
}

// A surface the device lost already is passed over.
QXL_EVENT(obj_inventory, CleanUp, 0) {
  for (const CVariableBinding* surface :
       {&var_outside_grid_mask_surf, &var_outside_grid_surf, &var_outside_grid_mask_surf_done}) {
    const CValue s = f.Self(*surface);
    if (f.Call(fn_surface_exists, {s}).Bool()) f.Call(fn_surface_free, {s});
  }
}
