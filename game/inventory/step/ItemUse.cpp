// The context menu's first row, "use": consuming an item (with the
// leftover its last charge leaves), installing an upgrade, reading a book,
// unlocking a CD's music and playing an instrument's sound.
// Invariants: a charge is spent only when the use is carried out; a used-up
// entry dies in place (it is never shifted) and its leftover is appended at
// its place and turn with full charges; an install returns the slot's old
// upgrade into the installed item's entry; a refused use spends nothing.
#include <string>

#include "game/inventory/step/StepKit.h"

namespace inventory_step_use {

using namespace inventory_step;

CValue ItemId(const CScriptFrame& f, const char* dev) { return f.Call(qxl_Script_scr_item_get_id, {CValue(dev)}); }
bool IsItem(const CScriptFrame& f, const CValue& item, const char* dev) { return item == ItemId(f, dev); }
// Nothing checks the id here, so callers pass a real item id and never the -1 of an empty entry,
// which would be used as the index.
CValue Table(const CScriptFrame& f, const CVariableBinding& field, const CValue& item) {
  return f.Of(grid_kit::ItemList(f), field)[item.Int()].Get();
}

void CloseUp(const CScriptFrame& f, bool glovebox) {
  CloseUpAfterAction(f, glovebox ? var_gb_item_hover : var_hovering_item);
}

void Message(const CScriptFrame& f, const char* title, const char* text) {
  Game_CallByName(f, stcall_scr_create_prompt_empty, {CValue(title), CValue(text), CValue()});
}

// The index g counts glovebox entries, not carried ones. One charge goes per use: 3 becomes 2 and
// the entry stays, while 1 becomes 0 and the entry is emptied.
void ConsumeFromGlovebox(const CScriptFrame& f, int32_t g, const CValue& item) {
  Game_CallByName(f, stcall_scr_item_consume, {item});
  const double left = Real(f.Self(var_gb_item_charges)[g].Get()) - 1;
  f.Self(var_gb_item_charges)[g] = CValue(left);
  if (left <= 0) {
    // Runs while the entry still holds the item; the entry is cleared only afterwards.
    Game_CallByName(f, stcall_scr_trigger_item_fully_consumed, {item});
    f.Self(var_gb_item)[g] = CValue(-1);
    f.Self(var_gb_item_in_gb)[g] = CValue(false);
    f.Call(qxl_Script_scr_glovebox_free_item, {CValue(g)});
  }
  CloseUp(f, true);
}

// The leftover a used-up item leaves at its place, or "" for none.
struct Leftover {
  // Never null, so a caller can test the first character to see whether there is a leftover.
  const char* dev;
  // Columns added to the x of the used-up item to get the leftover's x.
  int32_t dx;
};
// Gas cans step down one use at a time: a big can leaves a half or low one, and either of those
// leaves an empty one. An item not named here, the empty can included, leaves nothing.
Leftover LeftoverOf(const CScriptFrame& f, const CValue& item) {
  if (IsItem(f, item, "baguette")) return {"baguette_half", 1};
  if (IsItem(f, item, "watermelon")) return {"watermelon_half", 0};
  if (IsItem(f, item, "gas_tank_big")) {
    // choose picks evenly among its arguments, so listing the low can three times gives it 3
    // chances in 4 and the half can 1 in 4.
    const std::string pick = Game_TextOf(f.Call(stfn_choose, {CValue("gas_tank_half"), CValue("gas_tank_low"),
                                                              CValue("gas_tank_low"), CValue("gas_tank_low")}));
    // Returns literals rather than the text of pick, because pick is destroyed on return and dev
    // would then point at freed memory.
    return {pick == "gas_tank_half" ? "gas_tank_half" : "gas_tank_low", 0};
  }
  if (IsItem(f, item, "gas_tank_half") || IsItem(f, item, "gas_tank_low")) return {"gas_tank_empty", 0};
  return {"", 0};
}

// Only items tagged "quest_give" can be refused. For these, the outside area must be empty first,
// and then there must be neither a blackout nor a set hh_exists on the road object. The first test
// that fails shows its message, and the caller must then spend nothing.
bool MayConsume(const CScriptFrame& f, const CValue& item) {
  if (!Yes(f.Call(qxl_Script_scr_item_got_tag, {item, CValue("quest_give")}))) return true;
  if (!Called(f, rwcall_scr_inventory_outside_grid_empty)) {
    Message(f, "Items Outside", "This action will close the trunk, items outside would be lost");
    return false;
  }
  if (!Exists(f, "obj_black_out") && !Yes(f.Of(Road(f), stv_hh_exists).Get())) return true;
  Message(f, "Mom's words:", "There is a time and place for everything... but not now");
  return false;
}

// A refusal skips straight to the closing call, so the menu is closed either way but no effect
// runs and no charge is lost.
void ConsumeHeld(const CScriptFrame& f, int32_t k, const CValue& item) {
  if (MayConsume(f, item)) {
    Game_CallByName(f, stcall_scr_item_consume, {item});
    // Clears the flag that MenuRefill sets when a can is handed to the pump.
    if (Exists(f, "obj_gas_interface") && Yes(f.Call(qxl_Script_scr_item_got_tag, {item, CValue("gas_refillable")}))) {
      f.Of(Game_ObjectIndex(f, "obj_gas_interface"), stv_jerrycan_active) = CValue(false);
    }
    const double left = Real(f.Self(var_item_charges)[k].Get()) - 1;
    f.Self(var_item_charges)[k] = CValue(left);
    if (left <= 0) {
      Game_CallByName(f, stcall_scr_trigger_item_fully_consumed, {f.Self(var_item)[k].Get()});
      // Saved before the entry is cleared, since the trunk flag is overwritten just below and the
      // leftover has to go back to the same side with the same turn.
      const CValue inTrunk = f.Self(var_item_in_trunk)[k].Get(), rotated = f.Self(var_item_rotated)[k].Get();
      f.Self(var_item)[k] = CValue(-1);
      f.Self(var_item_in_trunk)[k] = CValue(false);
      const CValue inEs = f.Self(var_item_in_es)[k].Get();
      // Works from the item parameter, because the entry itself already reads -1.
      const Leftover rest = LeftoverOf(f, item);
      if (*rest.dev != '\0') {
        // The dead entry keeps its coordinates, so they still give the place. A baguette at x 4
        // leaves its half at x 5, while a watermelon at x 4 leaves its half at x 4.
        f.Call(qxl_Script_scr_inventory_add_item,
               {ItemId(f, rest.dev), CValue(Real(f.Self(var_item_x)[k].Get()) + rest.dx), f.Self(var_item_y)[k].Get(),
                CValue(-1), inTrunk, rotated, inEs});
      }
    }
  }
  CloseUp(f, false);
}

void Install(const CScriptFrame& f, int32_t k) {
  const CValue item = f.Self(var_item)[k].Get();
  const CValue upgrade = Table(f, var_item_upg_id, item), slot = Table(f, var_item_upg_slot, item);
  const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
  // A negative slot can't be an index, so it counts as holding no old upgrade.
  const CValue old = slot.Int() >= 0 ? f.Of(stats, stv_upg_id)[slot.Int()].Get() : CValue(-1);
  const bool occupied = grid_kit::IsNumber(old) && old != CValue(-1);
  // The old upgrade comes out before the new one goes in, as both use the same slot. Its id was
  // read beforehand, since it is needed again below to find the item it turns back into.
  if (occupied) Game_CallByName(f, stcall_scr_upgrade_uninstall, {old, slot});
  Game_CallByName(f, stcall_scr_upgrade_install, {upgrade, slot});
  f.Self(var_item)[k] = CValue(-1);
  f.Self(var_item_in_trunk)[k] = CValue(false);
  if (occupied) {
    // The entry's x, y and turn aren't touched, so the returned item takes over the place of the
    // installed one.
    f.Self(var_item)[k] = Game_CallByName(f, stcall_scr_upgrade_get_item, {old});
    f.Self(var_item_in_trunk)[k] = CValue(true);
  }
  CloseUp(f, false);
}

void Read(const CScriptFrame& f, const CValue& book) {
  const bool fromGb = Yes(f.Self(var_rc_menu_from_gb).Get());
  const int32_t k = f.Self(var_rc_menu_item).Get().Int();
  // A side shows a screen while its mode is set (-1 for none; nothing without the bar).
  const CValue bar = Game_ObjectIndex(f, "obj_top_close_buttons");
  // The object is tested before its field is read; a missing bar counts as showing nothing.
  const auto showing = [&](const CVariableBinding& mode) {
    const CValue m = Exists(f, "obj_top_close_buttons") ? f.Of(bar, mode).Get() : CValue(-1);
    return !m.IsUndefined() && m != CValue(-1);
  };
  if (showing(stv_tcb_right_current_mode)) {
    Game_CallByName(f, stcall_scr_force_top_close_button_click, {CValue("right")});
  }
  if (showing(stv_tcb_left_current_mode)) {
    Game_CallByName(f, stcall_scr_force_top_close_button_click, {CValue("left")});
  }
  // Picks the array once so that the same arithmetic serves both sides; k is an index into
  // whichever side the menu was opened from.
  const CVariableBinding& charges = fromGb ? var_gb_item_charges : var_item_charges;
  const double left = Real(f.Self(charges)[k].Get()) - 1;
  f.Self(charges)[k] = CValue(left);
  // Kept in a variable because it both empties the entry and is handed on to the time-passing
  // instance below. With 2 charges left, this reading gives false and the next one true.
  const bool complete = left <= 0;
  if (complete && fromGb) {
    f.Self(var_gb_item)[k] = CValue(-1);
    f.Self(var_gb_item_in_gb)[k] = CValue(false);
    f.Call(qxl_Script_scr_glovebox_free_item, {CValue(k)});
  } else if (complete) {
    f.Self(var_item)[k] = CValue(-1);
    f.Self(var_item_in_trunk)[k] = CValue(false);
  }
  // The "bookworm" trait shortens a reading from 3 to 2.
  const double hours = Called(f, stcall_scr_got_trait, {CValue("bookworm")}) ? 2 : 3;
  const CValue pass = Game_CallByName(f, stcall_scr_pass_time, {CValue(0), CValue(hours), CValue(0), CValue("book")});
  // The book's fields are written only when the call returned a live instance to hold them.
  if (LiveInstance(f, pass)) {
    f.Of(pass, stv_book_id) = book;
    f.Of(pass, stv_book_complete) = CValue(complete);
  }
}

void UnlockMusic(const CScriptFrame& f, int32_t k) {
  const CValue group = Table(f, var_item_music_group, f.Self(var_item)[k].Get());
  // Music already owned ends here, before the entry is touched, so the CD is kept.
  if (Called(f, stcall_scr_music_group_got, {group})) {
    Message(f, "Got it", "Already got this music");
    return;
  }
  Game_CallByName(f, stcall_scr_music_unlock, {group});
  f.Self(var_item)[k] = CValue(-1);
  f.Self(var_item_in_trunk)[k] = CValue(false);
  const CValue self = StepSelfId(f);
  // Must follow the clearing of the entry, so that the cells are worked out without the CD.
  f.Call(qxl_Script_scr_inventory_unhover_grid, {self});
  f.Call(qxl_Script_scr_inventory_items_take_space, {self});
}

// An instrument's variants are named after its sound: "<sound>_amp" and
// "<sound>_amp_pedal"; a sound without them plays as it is.
void Play(const CScriptFrame& f, const CValue& item) {
  CValue sound = Table(f, var_item_sound, item);
  // An item without a valid sound plays nothing, but its menu still closes below.
  if (grid_kit::IsHandle(sound) && sound != CValue(-1)) {
    const std::string name = Game_TextOf(f.Call(stfn_audio_get_name, {sound}));
    const CValue amp = f.Call(fn_asset_get_index, {CValue((name + "_amp").c_str())});
    // Each variant needs both its sound asset and the matching item. The pedal test is nested, so
    // a pedal board without an amp, or without an "_amp" sound, leaves the plain sound.
    if (grid_kit::IsHandle(amp) && amp != CValue(-1) && Yes(f.Call(qxl_Script_scr_item_got, {ItemId(f, "amp")}))) {
      sound = amp;
      const CValue pedal = f.Call(fn_asset_get_index, {CValue((name + "_amp_pedal").c_str())});
      if (grid_kit::IsHandle(pedal) && pedal != CValue(-1) &&
          Yes(f.Call(qxl_Script_scr_item_got, {ItemId(f, "pedal_board")}))) {
        sound = pedal;
      }
    }
    Game_CallByName(f, var_scr_sfx_play, {sound});
  }
  f.Self(var_rc_menu_active) = CValue(false);
}

}  // namespace inventory_step_use

namespace inventory_step {

// The order of the tests matters: a consumable is consumed even if the install flag is set, and
// the flag in turn wins over book, cd and music. A type that matches none of them does nothing.
void MenuUse(const CScriptFrame& f, const StepLocals&, const CValue& item) {
  using namespace inventory_step_use;
  const CValue type = f.Call(qxl_Script_scr_item_get_type, {item});
  const int32_t k = f.Self(var_rc_menu_item).Get().Int();
  const bool fromGb = Yes(f.Self(var_rc_menu_from_gb).Get());
  if (Is(type, "consumable")) {
    if (fromGb) {
      ConsumeFromGlovebox(f, k, item);
    } else {
      ConsumeHeld(f, k, item);
    }
  } else if (Yes(f.Self(var_rc_menu_install_instead_of_use).Get())) {
    Install(f, k);
  } else if (Is(type, "book")) {
    Read(f, item);
  } else if (Is(type, "cd")) {
    UnlockMusic(f, k);
  } else if (Is(type, "music")) {
    Play(f, item);
  }
}

}  // namespace inventory_step
