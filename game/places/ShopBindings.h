// The bindings the shop stock, trading, work opening and job row files add
// to the place screens' own (PlacesBindings.h): the same pl_/plfn_/plc_
// prefixes, one line a name.
// Invariant: no name here is also declared in PlacesBindings.h.
#pragma once

#include "game/places/PlacesKit.h"

PL_VAR(active_shop);
PL_VAR(car_draw_driver);
PL_VAR(driver_outside_draw);
PL_VAR(es_grid_disabled);
PL_VAR(es_grid_empty);
PL_VAR(flag_discount);
PL_VAR(gb_item);
PL_VAR(gb_item_charges);
PL_VAR(gb_item_quest);
PL_VAR(holding_item_from_garage);
PL_VAR(holding_item_from_garage_slot);
PL_VAR(holding_item_from_glovebox);
PL_VAR(item_disabled);
PL_VAR(item_h);
PL_VAR(item_type);
PL_VAR(item_w);
PL_VAR(loadout_item);
PL_VAR(loadout_items);
PL_VAR(shop);
PL_VAR(spoiled_item_mult);

PL_FN(instance_number);
PL_FN(instance_exists);
PL_FN(variable_instance_get);

// A field of an object's first instance; undefined where the object or the field is missing.
inline CValue ShopBindings_Field(const CScriptFrame& f, const char* object, const CVariableBinding& field) {
  if (!stats_kit::Exists(f, object)) return CValue();
  const CValue instance = f.Call(plfn_instance_find, {Game_ObjectIndex(f, object), CValue(0)});
  return f.Call(plfn_variable_instance_get, {instance, CValue(field.m_binding.name)});
}

PL_CALL(scr_cc_loadout_get_id);
PL_CALL(scr_create_shop);
PL_CALL(scr_delete_shop);
PL_CALL(scr_delete_work_ui);
PL_CALL(scr_get_active_shop);
PL_CALL(scr_hide_shop);
PL_CALL(scr_inventory_add_item);
PL_CALL(scr_inventory_update_glovebox);
PL_CALL(scr_item_get_devname);
PL_CALL(scr_item_get_from_tag_string);
PL_CALL(scr_item_got);
PL_CALL(scr_item_got_tag);
PL_CALL(scr_item_move_inside_trunk);
PL_CALL(scr_quest_fail);
PL_CALL(scr_sell_item);
PL_CALL(scr_sell_item_gb);
PL_CALL(scr_shop_set_ambience);
PL_CALL(scr_shop_set_bg);
PL_CALL(scr_shop_set_items);
PL_CALL(scr_show_shop);
PL_CALL(scr_trigger_item_sold);
PL_CALL(scr_upgrade_get_id);
PL_CALL(scr_upgrade_got);

QXL_DECLARE_SCRIPT(scr_create_shop);
QXL_DECLARE_SCRIPT(scr_get_active_shop);
QXL_DECLARE_SCRIPT(scr_shop_set_items);
QXL_DECLARE_SCRIPT(scr_shop_set_bg);
QXL_DECLARE_SCRIPT(scr_shop_set_ambience);
QXL_DECLARE_SCRIPT(scr_show_shop);
QXL_DECLARE_SCRIPT(scr_hide_shop);
QXL_DECLARE_SCRIPT(scr_delete_shop);
QXL_DECLARE_SCRIPT(scr_sell_item);
QXL_DECLARE_SCRIPT(scr_sell_item_gb);
QXL_DECLARE_SCRIPT(scr_item_move_inside_trunk);
QXL_DECLARE_SCRIPT(scr_delete_work_ui);
