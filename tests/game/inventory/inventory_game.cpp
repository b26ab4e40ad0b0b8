// The probe of tests/game/inventory/inventory.toml: stand-ins for the
// scripts the inventory calls (packing grid, button, sounds, quests, input),
// the fields of the objects it reads, and a fixed programme of operations
// over the frames whose answers go into the global inv_log.
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"
#include "game/stats/StatsNames.h"

namespace inventory_game {

QXL_BUILTIN(surface_get_width);
QXL_BUILTIN(surface_get_height);
QXL_BUILTIN(instance_destroy);
QXL_VAR(inv_log);
QXL_VAR(inv_steps);
QXL_VAR(inv_gamepad);
QXL_VAR(inv_top_right);
QXL_VAR(inv_top_left);
QXL_VAR(inv_quest_open);

// The order of the tests matters: booleans are caught before the numeric fall-through so they
// print as words, and undefined before Real() is asked for. Arrays recurse, giving [4,[1,2]]
// without spaces. A whole number prints without decimals, so 5.0 gives 5, while 1.5 gives
// 1.500000; the expected strings depend on this form.
std::string TextOf(const CValue& v) {
  if (v.Text() != nullptr) return v.Text();
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "true" : "false";
  if (v.Kind() == VALUE_ARRAY) {
    std::string out = "[";
    for (int32_t i = 0; i < v.Length(); ++i) out += (i ? "," : "") + TextOf(v[i]);
    return out + "]";
  }
  if (v.IsUndefined()) return "undefined";
  const double d = v.Real();
  return d == double(int64_t(d)) ? std::to_string(int64_t(d)) : std::to_string(d);
}

// The log is one string that grows, with "; " between entries, so an expected text can match
// inside one entry or run across several.
void Log(const std::string& entry) {
  const CValue log = Global(var_inv_log);
  const std::string text = log.Text() != nullptr ? std::string(log.Text()) + "; " + entry : entry;
  Global(var_inv_log) = CValue(text.c_str());
}

CValue Inventory(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_inventory"); }
// Turns a dev name into the item's index in the loaded table. The checks hold these indices in
// variables because they depend on the order of the table's records.
CValue Item(const CScriptFrame& f, const char* dev) { return f.Call(qxl_Script_scr_item_get_id, {dev}); }

// Stand-ins: each says it was called (and with what, where that matters).
QXL_SCRIPT(probe_set_for_car) { Log("set_for_car"); }
QXL_SCRIPT(probe_take_space) {
  // The rebuild's glovebox part, as far as these tests read it.
  const CValue inv = Inventory(f);
  // With a width of 4, three items leave the glovebox open and the fourth fills it. The comparison
  // is >= so that a count beyond the width still reads as full.
  f.Of(inv, var_gb_full) = CValue(f.Of(inv, var_gb_items).Int() >= f.Of(inv, var_gb_w).Int());
  Log("take_space");
}
// Drops emptied entries, moving the later ones down.
QXL_SCRIPT(probe_update_items) {
  // kept never runs ahead of i, so a write cannot overwrite an entry that is still to be read. The
  // three arrays move together, or an item would take over another's charges or place. Entries
  // from the new count onward keep their old values; readers must stop at items.
  const CValue inv = Inventory(f);
  int32_t kept = 0;
  const int32_t n = f.Of(inv, var_items).Int();
  for (int32_t i = 0; i < n; ++i) {
    if (f.Of(inv, var_item)[i].Get() == -1.0) continue;
    f.Of(inv, var_item)[kept] = f.Of(inv, var_item)[i].Get();
    f.Of(inv, var_item_in_trunk)[kept] = f.Of(inv, var_item_in_trunk)[i].Get();
    f.Of(inv, var_item_charges)[kept] = f.Of(inv, var_item_charges)[i].Get();
    ++kept;
  }
  f.Of(inv, var_items) = CValue(kept);
  Log("update_items");
}
QXL_SCRIPT(probe_unhover) { Log("unhover"); }
// Logs the position, depth and box, then creates a plain instance and returns it, so the caller
// gets a handle whose fields can be read. Argument 3 is neither logged nor used.
QXL_SCRIPT(probe_create_button) {
  Log("button " + TextOf(f.Arg(0)) + "," + TextOf(f.Arg(1)) + " depth " + TextOf(f.Arg(2)) + " box " +
      TextOf(f.Arg(4)) + "x" + TextOf(f.Arg(5)));
  f.Return(f.Call(fn_instance_create_depth, {f.Arg(0), f.Arg(1), f.Arg(2), Game_ObjectIndex(f, "obj_probe_button")}));
}
// Sounds arrive as asset indices, so they are compared with indices looked up by name; an
// unmatched one is logged as "other".
QXL_SCRIPT(probe_sfx_play) {
  const bool open = f.Call(fn_asset_get_index, {CValue("sfx_glovebox_open")}) == f.Arg(0);
  const bool close = f.Call(fn_asset_get_index, {CValue("sfx_glovebox_close")}) == f.Arg(0);
  Log(std::string("sfx ") + (open ? "open" : close ? "close" : "other") + " loop " + TextOf(f.Arg(1)));
}
// The 7 is just a number shared with probe_quest_got, which accepts no other id; change both
// together. Other quest names give -1.
QXL_SCRIPT(probe_quest_get_id) { f.Return(CValue(f.Arg(0) == CValue("missing_cat") ? 7 : -1)); }
QXL_SCRIPT(probe_quest_got) { f.Return(CValue(f.Arg(0) == 7.0 && Global(var_inv_quest_open).Bool())); }
QXL_SCRIPT(probe_using_gamepad) { f.Return(Global(var_inv_gamepad)); }
// Any argument but "right" reads the left flag.
QXL_SCRIPT(probe_top_close) {
  f.Return(f.Arg(0) == CValue("right") ? Global(var_inv_top_right) : Global(var_inv_top_left));
}

void Bind(const CVariableBinding& name, ScriptFunction script) { Global(name) = CValue::Method(script, nullptr); }

// The run record's services that no part of this game provides: answered
// before the record is made (this object comes first in the room).
QXL_SCRIPT(probe_no_service) {}
// Builds a struct with one method that does nothing, enough for a caller that makes a deck and
// then calls discard_pile_setup on it.
QXL_CONSTRUCTOR(probe_introspection_deck) {
  f.Self(var_discard_pile_setup) = CValue::Method(&qxl_Script_probe_no_service, f.self);
}
// The bare tutorial: none of the real one's events.
QXL_EVENT(obj_inv_tutorial, Create, 0) {}
QXL_EVENT(obj_inv_tutorial, Step, 0) {}
QXL_EVENT(obj_inv_tutorial, Draw, 73) {}
QXL_EVENT(obj_inv_tutorial, CleanUp, 0) {}

QXL_EVENT(obj_probe_inventory_services, Create, 0) {
  Bind(call_scr_road_log_reset, &qxl_Script_probe_no_service);
  Bind(call_scr_road_buffs_get_cost_mod, &qxl_Script_probe_no_service);
  // The road controller's Create asks for these.
  Bind(call_scr_rc_calc_money, &qxl_Script_probe_no_service);
  Bind(call_scr_hh_get_sprite, &qxl_Script_probe_no_service);
  Bind(call_scr_hh_get_portrait, &qxl_Script_probe_no_service);
  Bind(call_struct_introspection_deck, &qxl_Script_probe_introspection_deck);
}

// The switches start off, so a later check turns on what it needs and puts it back afterwards.
QXL_EVENT(obj_probe_inventory, Create, 0) {
  Global(var_inv_log) = CValue("");
  Global(var_inv_steps) = CValue(0);
  Global(var_inv_gamepad) = CValue(false);
  Global(var_inv_top_right) = CValue(false);
  Global(var_inv_top_left) = CValue(false);
  Global(var_inv_quest_open) = CValue(false);
  Global(var_CURRENT_CAR) = CValue(0);
  Global(var_DEBUG_COMMANDS) = CValue(false);
  Global(var_LOST_FOCUS) = CValue(false);
  Global(var_STREAMER_MODE) = CValue(false);
  Bind(var_scr_inventory_set_for_car, &qxl_Script_probe_set_for_car);
  Bind(var_scr_inventory_items_take_space, &qxl_Script_probe_take_space);
  Bind(var_scr_inventory_update_items, &qxl_Script_probe_update_items);
  Bind(var_scr_inventory_unhover_grid, &qxl_Script_probe_unhover);
  Bind(var_scr_create_button, &qxl_Script_probe_create_button);
  Bind(var_scr_sfx_play, &qxl_Script_probe_sfx_play);
  Bind(var_scr_quest_get_id, &qxl_Script_probe_quest_get_id);
  Bind(var_scr_quest_got, &qxl_Script_probe_quest_got);
  Bind(var_input_player_using_gamepad, &qxl_Script_probe_using_gamepad);
  Bind(var_scr_top_close_button_active, &qxl_Script_probe_top_close);
  // Only entry 0 gets a background, matching the CURRENT_CAR of 0 set above; another car number
  // would need an entry of its own.
  f.Of(Game_ObjectIndex(f, "obj_car_list"), var_car_inv_background)[0] =
      f.Call(fn_asset_get_index, {CValue("spr_car_bg_test")});
  f.Of(Game_ObjectIndex(f, "obj_stats_controller"), var_gp_status_mode) = CValue(false);
  f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_cm_active) = CValue(false);
  const CValue lid = Game_ObjectIndex(f, "obj_glovebox_lid");
  f.Of(lid, var_mode) = CValue("closed");
  // The start of 3/0 differs from what opening (0/6) and closing (0/5) leave, so a reset shows in
  // Lid's log. The open and close counts differ too, which tells the two apart.
  f.Of(lid, var_gb_ii) = CValue(3);
  f.Of(lid, var_gb_iis) = CValue(0);
  f.Of(lid, var_gb_sprite_open_iis) = CValue(6);
  f.Of(lid, var_gb_sprite_close_iis) = CValue(5);
}

// What Create left, beyond the fields the scenario dumps.
void CreateFacts(const CScriptFrame& f) {
  const CValue inv = Inventory(f);
  const CValue surface = f.Of(inv, var_outside_grid_surf);
  Log("outside " + TextOf(f.Call(fn_surface_get_width, {surface})) + "x" +
      TextOf(f.Call(fn_surface_get_height, {surface})));
  // The front seats stand beside the 9-column trunk: their top-left cells are taken.
  Log("seat cells " + TextOf(f.Of(inv, var_slot_empty)[9][0].Get()) + " " +
      TextOf(f.Of(inv, var_slot_empty)[9][6].Get()) + " " + TextOf(f.Of(inv, var_slot_empty)[4][3].Get()) + " cut " +
      TextOf(f.Of(inv, var_slot_disabled)[3][8].Get()) + " " + TextOf(f.Of(inv, var_slot_disabled)[4][8].Get()));
  // The companion has grids under the same field names as the inventory, so its cells must be read
  // through es.
  const CValue es = f.Of(inv, var_extra_space_inventory);
  Log("companion " + TextOf(f.Of(es, var_slot_disabled)[9][9].Get()) + " " +
      TextOf(f.Of(es, var_slot_hover)[0][0].Get()) + " options " + TextOf(f.Of(es, var_rc_menu_option).Get()));
  const CValue button = f.Of(inv, var_hh_kick_button);
  Log("kick active " + TextOf(f.Of(button, var_active).Get()));
}

// Runs against the loaded table, so the log shows table indices: in the expected strings gum is 0,
// chocolate 2, apple 3 and the jack 4. The calls work on one set of arrays in sequence, and moving
// one changes the answers after it.
void HeldItems(const CScriptFrame& f) {
  const CValue inv = Inventory(f);
  const CValue apple = Item(f, "apple");
  const CValue gum = Item(f, "gum");
  const CValue jack = Item(f, "car_jack");
  // Slots 0-5: gum, jack, apple (trunk), gum, jack, apple (outside).
  const CValue kinds[] = {gum, jack, apple, gum, jack, apple};
  for (int32_t i = 0; i < 6; ++i) {
    f.Of(inv, var_item)[i] = kinds[i];
    f.Of(inv, var_item_in_trunk)[i] = CValue(i != 5);
    // Distinct charges, 1 to 6, show which slot a value came from once entries have moved.
    f.Of(inv, var_item_charges)[i] = CValue(i + 1);
  }
  f.Of(inv, var_items) = CValue(6);
  // Joins three answers as got/slot/outside; an item that is not held, such as tea, gives
  // false/-1/false.
  auto ask = [&](const CValue& item) {
    return TextOf(f.Call(qxl_Script_scr_item_got, {item})) + "/" +
           TextOf(f.Call(qxl_Script_scr_item_get_slot, {item})) + "/" +
           TextOf(f.Call(qxl_Script_scr_item_is_in_outside_space, {item}));
  };
  Log("apple " + ask(apple) + " tea " + ask(Item(f, "tea")));
  // Swapping the places of the two apples separates the two lookups. The slot stays 2, the first
  // apple, while the outside answer goes from true to false, following the apple in slot 5.
  f.Of(inv, var_item_in_trunk)[5] = CValue(true);
  f.Of(inv, var_item_in_trunk)[2] = CValue(false);
  Log("apple swapped " + ask(apple));
  // Charges: slot 4 holds 5, the jack's table charges are 3; slot 0 holds 1.
  f.Call(qxl_Script_scr_item_transform, {CValue(4), Item(f, "chocolate")});
  // A charge is cut down to the new item's table value but not raised to it: slot 0 keeps its 1
  // under the jack's 3, while slot 4 drops from 5 to 2 as chocolate.
  f.Call(qxl_Script_scr_item_transform, {CValue(0), jack});
  // A slot of -1 and an item of -1 must both leave the arrays alone; slot 1 still holds the jack
  // (4) in the logged list.
  f.Call(qxl_Script_scr_item_transform, {CValue(-1), jack});
  f.Call(qxl_Script_scr_item_transform, {CValue(1), CValue(-1)});
  Log("transform " + TextOf(f.Of(inv, var_item).Get()) + " " + TextOf(f.Of(inv, var_item_charges).Get()));
  f.Call(qxl_Script_scr_item_transform_all, {apple, gum});
  Log("transform all " + TextOf(f.Of(inv, var_item).Get()));
  // Slot 1 is emptied and the rest close up: [4,4,0,0,2,0] becomes [4,0,0,2,0,0] with a count of
  // 5, the last 0 being a leftover.
  f.Call(qxl_Script_scr_item_trunk_remove, {CValue(1)});
  Log("removed " + TextOf(f.Of(inv, var_items).Get()) + " " + TextOf(f.Of(inv, var_item).Get()));
  const CValue list = Game_ObjectIndex(f, "obj_item_list");
  // An emptied slot inside the count checks that the raise skips it: its charge stays 2.
  f.Of(inv, var_item)[1] = CValue(-1);
  f.Call(qxl_Script_scr_items_add_max_charges);
  // The call without an argument adds 1 and this one adds 2, so the jack's table value goes from 3
  // to 6 and slot 0's charge from 1 to 4. Gum stays at 2.
  f.Call(qxl_Script_scr_items_add_max_charges, {CValue(2)});
  // The table is indexed by item and the held charges by slot. The tent's raised value of 4 is
  // used again in Glovebox.
  Log("max charges table " + TextOf(f.Of(list, var_item_charges)[gum.Int()].Get()) + " " +
      TextOf(f.Of(list, var_item_charges)[jack.Int()].Get()) + " " +
      TextOf(f.Of(list, var_item_charges)[Item(f, "tent").Int()].Get()) + " held " +
      TextOf(f.Of(inv, var_item_charges).Get()));
}

void Glovebox(const CScriptFrame& f) {
  const CValue inv = Inventory(f);
  // Cell 2 freed: a new item without a column goes there.
  f.Of(inv, var_gb_item_x)[2] = CValue(3);
  // Item 2 has been moved to column 3, so the cells must say the same: 2 free, 3 taken. The
  // columns then go from [0,1,3] to [0,1,3,2], and the tent brings its table charge of 4.
  f.Of(inv, var_gb_slot_empty)[2][0] = CValue(true);
  f.Of(inv, var_gb_slot_empty)[3][0] = CValue(false);
  f.Call(qxl_Script_scr_gb_add_item, {Item(f, "tent")});
  Log("gb add " + TextOf(f.Of(inv, var_gb_item_x).Get()) + " charges " + TextOf(f.Of(inv, var_gb_item_charges).Get()) +
      " full " + TextOf(f.Of(inv, var_gb_full).Get()));
  // The glovebox is full here, so this add must be refused and the count stay at 4.
  f.Call(qxl_Script_scr_gb_add_item, {Item(f, "apple"), CValue(1)});
  Log("gb full add " + TextOf(f.Of(inv, var_gb_items).Get()));
  // Clearing the flag by hand lets a fifth item in, to show that a given charge and column are
  // used as passed. Column 0 is taken already and is still accepted.
  f.Of(inv, var_gb_full) = CValue(false);
  f.Call(qxl_Script_scr_gb_add_item, {Item(f, "apple"), CValue(1), CValue(0)});
  Log("gb column " + TextOf(f.Of(inv, var_gb_item_x)[4].Get()) + " charges " +
      TextOf(f.Of(inv, var_gb_item_charges)[4].Get()));
  // Marked as taken first, so that a true in the log can come only from the call below.
  f.Of(inv, var_gb_slot_empty)[1][0] = CValue(false);
  f.Call(qxl_Script_scr_glovebox_free_item, {CValue(1)});
  Log("gb freed " + TextOf(f.Of(inv, var_gb_slot_empty)[1][0].Get()));
  // The seven-letter pattern checks the upper limit: ABCDEFG comes back as ABCDEF.
  const char* const patterns[] = {"", "ABC", "ABCDEF", "ABCDEFG"};
  std::string crafty = "crafty";
  for (const char* p : patterns) {
    f.Of(inv, var_gb_full_pattern) = CValue(p);
    crafty += " " + TextOf(f.Call(qxl_Script_scr_get_crafty_pattern));
  }
  Log(crafty);
}

void Lid(const CScriptFrame& f, int step) {
  const CValue lid = Game_ObjectIndex(f, "obj_glovebox_lid");
  auto state = [&] {
    return TextOf(f.Of(lid, var_mode).Get()) + " " + TextOf(f.Of(lid, var_gb_ii).Get()) + "/" +
           TextOf(f.Of(lid, var_gb_iis).Get());
  };
  if (step == 4) {
    f.Call(qxl_Script_scr_gb_open);
    Log("open " + state());
    f.Call(qxl_Script_scr_gb_open);
    // No lid event runs between these calls, so the end of the animation is set by hand. Opening
    // an opened lid must leave it at "opened 0/6".
    f.Of(lid, var_mode) = CValue("opened");
    f.Call(qxl_Script_scr_gb_open);
    Log("open again " + state());
    f.Call(qxl_Script_scr_gb_close);
    Log("close " + state());
    // Unlike opening, closing has no such guard: from "closed" the mode still becomes "close" and
    // the count 0/5.
    f.Of(lid, var_mode) = CValue("closed");
    f.Call(qxl_Script_scr_gb_close);
    Log("close closed " + state());
  }
  if (step == 5) {
    // Six answers: one with nothing in the way, then one for each blocker. A blocker is removed
    // before the next is set, so each false has a single cause.
    std::string can = "can open";
    auto probe = [&] { can += " " + TextOf(f.Call(qxl_Script_scr_gb_gp_can_open)); };
    probe();
    f.Of(Inventory(f), var_active) = CValue(true);
    probe();
    f.Of(Inventory(f), var_active) = CValue(false);
    f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_cm_active) = CValue(true);
    probe();
    f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_cm_active) = CValue(false);
    Global(var_inv_top_left) = CValue(true);
    probe();
    Global(var_inv_top_left) = CValue(false);
    Global(var_inv_top_right) = CValue(true);
    probe();
    Global(var_inv_top_right) = CValue(false);
    // The last blocker is an instance, not a flag; it has to be destroyed again or it would stay
    // for the steps that follow.
    const CValue event = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_road_event")});
    probe();
    f.Call(fn_instance_destroy, {event});
    Log(can);
  }
}

void Pools(const CScriptFrame& f) {
  const CValue cat = Item(f, "cat");
  std::string out = "common find";
  // The pool's answer is the cat only while its quest is open, so the two passes log false, then
  // true.
  for (const bool open : {false, true}) {
    Global(var_inv_quest_open) = CValue(open);
    out += " " + TextOf(CValue(f.Call(qxl_Script_scr_item_get_from_pool, {"random_common_find"}) == cat));
  }
  // The loop leaves the quest open, so the third answer differs from the second only through the
  // cat in slot 0, and turns false.
  const CValue inv = Inventory(f);
  f.Of(inv, var_item)[0] = cat;  // the cat rides along now
  out += " " + TextOf(CValue(f.Call(qxl_Script_scr_item_get_from_pool, {"random_common_find"}) == cat));
  Log(out);
}

// One legend case per frame from step 10: the set-up here, the answer read
// in this object's End Step, after the inventory's.
struct LegendCase {
  // Used for the log alone, but the scenario test matches it as text, so renaming a case breaks
  // its expected string.
  const char* name;
  bool gamepad, active;
  const char* mode;
  const char* focus;
  bool topRight, tutorial, holding, menu;
};
// The case "left" is the base; the four before it differ from it in one condition each. A new row
// moves the clean-up one frame later, so the scenario must run long enough.
const LegendCase kLegends[] = {
    {"closed", true, false, "normal", "left", false, false, false, false},
    {"upgrades", true, true, "upgrades", "left", false, false, false, false},
    {"mouse", false, true, "normal", "left", false, false, false, false},
    {"tutorial", true, true, "normal", "left", false, true, false, false},
    {"left", true, true, "normal", "left", false, false, false, false},
    {"right", true, true, "normal", "right", false, false, false, false},
    {"right, top bar open, no shop", true, true, "normal", "right", true, false, false, false},
    {"left, menu open, holding", true, true, "normal", "left", false, false, true, true},
    {"left, menu open", true, true, "normal", "left", false, false, false, true},
};
constexpr int kFirstLegendStep = 10;

// Writes the fields for a case whether they are on or off, so a case does not inherit them from
// the one before.
void SetLegendCase(const CScriptFrame& f, const LegendCase& c) {
  const CValue inv = Inventory(f);
  const CValue input = Game_ObjectIndex(f, "obj_input_controller");
  Global(var_inv_gamepad) = CValue(c.gamepad);
  Global(var_inv_top_right) = CValue(c.topRight);
  f.Of(inv, var_active) = CValue(c.active);
  f.Of(inv, var_mode) = CValue(c.mode);
  f.Of(inv, var_holding_item) = CValue(c.holding ? 0 : -1);
  f.Of(inv, var_rc_menu_active) = CValue(c.menu);
  // This and the marker start as true, so the values logged later show whether the inventory
  // cleared them.
  f.Of(inv, var_gp_rc_just_opened) = CValue(true);
  f.Of(inv, var_marker_active) = CValue(true);
  f.Of(input, var_gamepad_screen_focus) = CValue(c.focus);
  // A placeholder: if "(none)" reaches the log, the inventory wrote no legend in that frame.
  f.Of(input, var_gp_legend_string) = CValue("(none)");
  f.Of(input, var_draw_gp_legend) = CValue(false);
  const CValue tutorial = Game_ObjectIndex(f, "obj_inv_tutorial");
  if (c.tutorial) f.Call(fn_instance_create_depth, {0, 0, 0, tutorial});
}

// Destroying the inventory frees its three surfaces.
void CleanUp(const CScriptFrame& f) {
  const CValue inv = Inventory(f);
  // The handles are copied out first, because the inventory's fields cannot be read once it is
  // destroyed.
  std::vector<CValue> surfaces;
  for (const CVariableBinding* s :
       {&var_outside_grid_surf, &var_outside_grid_mask_surf, &var_outside_grid_mask_surf_done})
    surfaces.push_back(f.Of(inv, *s).Get());
  // The clean-up must cope with a surface that is already gone and still free the other two; the
  // log then reads 0 0 0.
  f.Call(fn_surface_free, {surfaces[1]});  // one already lost
  f.Call(fn_instance_destroy, {inv});
  std::string out = "surfaces after clean up";
  for (const CValue& s : surfaces) out += " " + TextOf(f.Call(fn_surface_exists, {s}));
  Log(out);
}

QXL_EVENT(obj_probe_inventory, Step, 0) {
  // Counted before use, so the first frame is step 1. End Step reads the same number without
  // raising it.
  ++Global(var_inv_steps);
  const int step = CValue(Global(var_inv_steps)).Int();
  if (step == 1) CreateFacts(f);
  if (step == 2) HeldItems(f);
  if (step == 3) Glovebox(f);
  if (step == 4 || step == 5) Lid(f, step);
  if (step == 6) Pools(f);
  // Negative before step 10, which the range tests below rely on; steps 7 to 9 do nothing.
  const int legend = step - kFirstLegendStep;
  // The Begin Step of this frame has cleared the marker the last case set.
  if (legend >= 1 && legend <= int(std::size(kLegends))) {
    Log("marker " + TextOf(f.Of(Inventory(f), var_marker_active).Get()));
  }
  // With nine cases this is step 20. Step 19 still reads the last case's marker from the
  // inventory, so it cannot be destroyed sooner.
  if (step == kFirstLegendStep + int(std::size(kLegends)) + 1) CleanUp(f);
  // Comes after the marker is logged, because it sets the marker to true again: step 11 logs what
  // case 0 left, then sets up case 1.
  if (legend >= 0 && legend < int(std::size(kLegends))) SetLegendCase(f, kLegends[legend]);
}

QXL_EVENT(obj_probe_inventory, Step, 2) {
  const int legend = CValue(Global(var_inv_steps)).Int() - kFirstLegendStep;
  if (legend < 0 || legend >= int(std::size(kLegends))) return;
  const CValue inv = Inventory(f);
  const CValue input = Game_ObjectIndex(f, "obj_input_controller");
  // The " (on)" is added only when draw_gp_legend was switched on, so the text and the switch are
  // checked together.
  Log(std::string("legend ") + kLegends[legend].name + ": " + TextOf(f.Of(input, var_gp_legend_string).Get()) +
      (f.Of(input, var_draw_gp_legend).Bool() ? " (on)" : "") + " flag " +
      TextOf(f.Of(inv, var_gp_rc_just_opened).Get()) + " marker " + TextOf(f.Of(inv, var_marker_active).Get()));
  f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_tutorial")});
  // The case's hand and menu are the legend's alone: the screen's drawing and
  // the next step must not take them for a real drag.
  f.Of(inv, var_active) = CValue(false);
  f.Of(inv, var_holding_item) = CValue(-1);
  f.Of(inv, var_rc_menu_active) = CValue(false);
}

}  // namespace inventory_game
