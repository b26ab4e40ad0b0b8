// Opening, hiding and destroying a shop's screen. Opening gives riders'
// perks their say (a shoplifter frees one small item, a vegan clears meat
// and dairy out), marks the shop as the one the car trades with, sets the
// destination view and the top bar, and starts the shop's ambience.
// Invariants: the shoplifting scan sees the stock as it was before the
// vegan filter; emptied slots are compacted away before the screen shows;
// the garage's shop leaves the inventory's trading shop, the destination
// view and the top bar to the garage screen.
#include "game/places/ShopBindings.h"

namespace shop_screen {

using namespace places_kit;

bool Small(const CScriptFrame& f, const CValue& id) {
  return Num(Call(f, plc_scr_item_get_w, {id}), 0) == CValue(1) &&
         Num(Call(f, plc_scr_item_get_h, {id}), 0) == CValue(1);
}

void Shoplifting(const CScriptFrame& f, const CValue& shop) {
  if (!stats_kit::HasPerk(f, "shoplifting") || Flag(f.Of(shop, pl_shoplifted).Get())) return;
  bool possible = false;
  const int32_t items = Num(f.Of(shop, pl_items).Get(), 0).Int();
  for (int32_t i = 0; i < items && !possible; ++i) {
    const CValue id = f.Of(shop, pl_item)[i].Get();
    if (id == CValue(-1)) continue;
    possible = Small(f, id);
  }
  f.Of(shop, pl_shoplifting) = CValue(possible);
}

void Vegan(const CScriptFrame& f, const CValue& shop) {
  if (!stats_kit::HasPerk(f, "hh_forced_vegan")) return;
  f.Call(plfn_show_debug_message, {CValue("Vegan mode!")});
  const int32_t items = Num(f.Of(shop, pl_items).Get(), 0).Int();
  for (int32_t i = 0; i < items; ++i) {
    const CValue id = f.Of(shop, pl_item)[i].Get();
    if (id == CValue(-1)) continue;
    const bool animal =
        Ask(f, plc_scr_item_got_tag, {id, CValue("dairy")}) || Ask(f, plc_scr_item_got_tag, {id, CValue("meat")});
    if (!animal || IsText(Call(f, plc_scr_item_get_devname, {id}), "dog_food")) continue;
    f.Of(shop, pl_item)[i] = CValue(-1);
    f.Of(shop, pl_item_in_trunk)[i] = CValue(false);
    f.Call(plfn_show_debug_message, {CValue("removed one item from shop")});
  }
}

}  // namespace shop_screen

QXL_SCRIPT(scr_show_shop) {
  using namespace shop_screen;
  const CValue shop = f.Arg(0);
  if (!Live(f, shop)) return;
  Shoplifting(f, shop);
  Vegan(f, shop);
  Call(f, plc_scr_inventory_update_items, {shop});
  const CValue type = f.Of(shop, pl_shop_type).Get();
  const bool road = Exists(f, "obj_road_controller"), inventory = Exists(f, "obj_inventory");
  const CValue rc = Obj(f, "obj_road_controller"), inv = Obj(f, "obj_inventory");
  if (IsText(type, "home") && road) {
    f.Of(rc, pl_car_draw_driver) = CValue(true);
    f.Of(rc, pl_driver_outside_draw) = CValue(false);
  }
  if (!IsText(type, "garage")) {
    if (inventory) f.Of(inv, pl_shop) = shop;
    f.Of(shop, pl_active) = CValue(true);
    if (road) f.Of(rc, pl_dest_mode) = CValue("shopping");
    if (inventory) f.Of(inv, pl_active_shop) = shop;
    Call(f, plc_scr_top_close_button_right_activate, {CValue(IsText(type, "home") ? "home" : "shop")});
  } else {
    f.Of(shop, pl_active) = CValue(true);
    if (inventory) f.Of(inv, pl_active_shop) = shop;
  }
  Call(f, plc_scr_inventory_open);
  f.Call(qxl_Script_scr_shop_set_ambience, {shop});
  if (UsingGamepad(f) && Exists(f, "obj_input_controller")) {
    f.Of(InputCtl(f), pl_gamepad_screen_focus) = CValue("right");
  }
}

QXL_SCRIPT(scr_hide_shop) {
  using namespace places_kit;
  const CValue shop = f.Arg(0);
  if (Live(f, shop)) f.Of(shop, pl_active) = CValue(false);
}

QXL_SCRIPT(scr_delete_shop) {
  using namespace places_kit;
  const CValue shop = f.Arg(0);
  if (Live(f, shop)) f.Call(plfn_instance_destroy, {shop});
}

PL_BIND_SCRIPT(scr_show_shop)
PL_BIND_SCRIPT(scr_hide_shop)
PL_BIND_SCRIPT(scr_delete_shop)
