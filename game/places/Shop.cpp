// The shop screen obj_shop: its stock lies as items in a 9 x 9 grid on the
// right half while the car inventory is open on the left; a stock item is
// hovered, picked up, turned and dropped onto the car (which buys it), or
// bought at once (scr_shop_insta_buy, with the other trading scripts).
// Invariants: money moves only when an item actually enters the car, by
// exactly the price (table price times the shop's factor, unrounded); a
// stock entry never moves within the shop grid and lies there unrotated; a
// bought entry is removed from the stock in the same step; the first
// purchase ends shoplifting for good.
#include <utility>

#include "game/places/PlacesKit.h"

namespace shop {

using namespace places_kit;

constexpr int32_t kShift = 16, kKeyR = 82;

CValue Me(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Get(); }
double R(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get(), 0).Real(); }
CValue Inv(const CScriptFrame& f) { return Obj(f, "obj_inventory"); }
// A missing inventory reads as undefined here, so flags taken through this count as off and
// numbers take the caller's fallback.
CValue InvOf(const CScriptFrame& f, const CVariableBinding& b) { return Read(f, "obj_inventory", b); }
bool Home(const CScriptFrame& f) { return IsText(Me(f, pl_shop_type), "home"); }

// The fallback of 1 makes an item without a known width fill one column instead of vanishing from
// the hover test.
double ItemW(const CScriptFrame& f, const CValue& id) { return Num(Call(f, plc_scr_item_get_w, {id}), 1).Real(); }
double ItemH(const CScriptFrame& f, const CValue& id) { return Num(Call(f, plc_scr_item_get_h, {id}), 1).Real(); }
bool Small(const CScriptFrame& f, const CValue& id) { return Ask(f, plc_scr_item_is_small, {id}); }

// The price of stock entry i: the shoplifting factor for a small item while shoplifting.
double Price(const CScriptFrame& f, int32_t i) {
  const CValue id = f.Self(pl_item)[i].Get();
  const CValue table = Read(f, "obj_item_list", pl_item_price);
  // An id outside the price table, such as the -1 of an emptied entry, has a base price of 0
  // rather than indexing out of range.
  const double base = id.Int() >= 0 && id.Int() < table.Length() ? Num(table[id.Int()], 0).Real() : 0;
  const bool lift = Flag(Me(f, pl_shoplifting)) && Small(f, id);
  // With the factors from Create, a table price of 100 gives 125; a small item while shoplifting
  // gives 0. Nothing is rounded, so the money check and the payment must both use this same value.
  return base * R(f, lift ? pl_buy_multipler_shoplift : pl_buy_multiplier);
}

// Sets the shoplifted mark that scr_show_shop tests before it scans the stock, so showing the same
// shop again does not start shoplifting anew.
void EndShoplifting(const CScriptFrame& f) {
  // Leaving early keeps the mark unset after an ordinary purchase; it records a purchase made
  // while shoplifting, not just any purchase.
  if (!Flag(Me(f, pl_shoplifting))) return;
  f.Self(pl_shoplifting) = CValue(false);
  f.Self(pl_shoplifted) = CValue(true);
}

void Receipt(const CScriptFrame& f) {
  if (!IsText(Me(f, pl_shop_type), "supermarket") && !IsText(Me(f, pl_shop_type), "super_market")) return;
  // One less than the shop's own depth puts the effect in front of the screen, since lower depths
  // draw later.
  Call(f, plc_scr_create_gui_effect,
       {Me(f, pl_receipt_effect_x), Me(f, pl_receipt_effect_y), CValue(4287), CValue(Depth(f) - 1), CValue(false),
        CValue(kWhite), CValue(1)});
}

// Hides the places_kit helper of the same name inside this namespace; Holding has to qualify its
// call to reach the other one.
void Tooltip(const CScriptFrame& f, double mx, double my, int32_t i) {
  const CValue id = f.Self(pl_item)[i].Get();
  Call(f, plc_scr_tooltip_show,
       {CValue(mx), CValue(my), Call(f, plc_scr_item_get_name, {id}), Call(f, plc_scr_item_get_desc, {id}),
        CValue("item_shop"), id});
}

// Step calls this while nothing is held, having reset the hovered index to -1. The loop does not
// stop at a match, so if two entries overlapped the later one would win.
void Hover(const CScriptFrame& f, bool gp, bool focus, double mx, double my) {
  const int32_t items = Num(Me(f, pl_items), 0).Int();
  const double g = R(f, pl_grid_size), ix = R(f, pl_inv_x), iy = R(f, pl_inv_y);
  for (int32_t i = 0; i < items; ++i) {
    const CValue id = f.Self(pl_item)[i].Get();
    const double w = ItemW(f, id), h = ItemH(f, id);
    const double x = Num(f.Self(pl_item_x)[i].Get(), 0).Real(), y = Num(f.Self(pl_item_y)[i].Get(), 0).Real();
    bool hovered;
    if (gp) {
      const double gx = R(f, pl_gp_x), gy = R(f, pl_gp_y);
      // Works in whole cells with the far edge excluded: an entry at column 2 that is 2 wide
      // answers to columns 2 and 3, not 4.
      hovered = focus && x <= gx && gx < x + w && y <= gy && gy < y + h;
    } else {
      // The same test in pixels. With the grid at x 259 and cells of 16, an entry at column 2 that
      // is 2 wide covers 291 up to but not including 323.
      hovered = ix + x * g <= mx && mx < ix + x * g + w * g && iy + y * g <= my && my < iy + y * g + h * g;
    }
    if (!hovered) continue;
    // Snaps the cursor to the entry's top-left cell. GamepadCursor relies on this when it steps by
    // the entry's full width or height. It happens for the mouse too, so a gamepad takes over from
    // the last hovered entry.
    f.Self(pl_gp_x) = CValue(x);
    f.Self(pl_gp_y) = CValue(y);
    f.Self(pl_hovering_item) = CValue(i);
    Tooltip(f, mx, my, i);
  }
}

void GamepadCursor(const CScriptFrame& f) {
  // Moves right and down must clear the whole hovered entry, while left and up need one cell
  // because the cursor already sits at its top-left. From an entry at column 3 that is 2 wide,
  // right leads to column 5 and left to column 2.
  double right = 1, down = 1;
  f.Self(pl_gp_marker_w) = CValue(1);
  f.Self(pl_gp_marker_h) = CValue(1);
  const int32_t hovered = Num(Me(f, pl_hovering_item), -1).Int();
  if (hovered != -1) {
    const CValue id = f.Self(pl_item)[hovered].Get();
    double w = ItemW(f, id), h = ItemH(f, id);
    if (Flag(f.Self(pl_item_rotated)[hovered].Get())) std::swap(w, h);
    right = w;
    down = h;
    f.Self(pl_gp_marker_w) = CValue(w);
    f.Self(pl_gp_marker_h) = CValue(h);
  }
  if (Pressed(f, "left") || Repeat(f, "left")) {
    f.Self(pl_gp_x) = CValue(R(f, pl_gp_x) - 1);
    // This has to be tested before the clamp below, which would turn -1 back into 0 and hide the
    // step over the edge. The car inventory then takes the focus at its last column, in the same
    // row.
    if (R(f, pl_gp_x) < 0 && Exists(f, "obj_input_controller") && Exists(f, "obj_inventory")) {
      f.Of(InputCtl(f), pl_gamepad_screen_focus) = CValue("left");
      f.Of(Inv(f), pl_gp_x) = CValue(Num(InvOf(f, pl_w), 1).Real() - 1);
      f.Of(Inv(f), pl_gp_y) = Me(f, pl_gp_y);
    }
  }
  if (Pressed(f, "right") || Repeat(f, "right")) f.Self(pl_gp_x) = CValue(R(f, pl_gp_x) + right);
  if (Pressed(f, "up") || Repeat(f, "up")) f.Self(pl_gp_y) = CValue(R(f, pl_gp_y) - 1);
  if (Pressed(f, "down") || Repeat(f, "down")) f.Self(pl_gp_y) = CValue(R(f, pl_gp_y) + down);
  // Brings the cursor back onto the grid, 0 to 8 on each axis with Create's size, also after the
  // focus went left with a column of -1.
  f.Self(pl_gp_x) = CValue(Clamp(R(f, pl_gp_x), 0, R(f, pl_w) - 1));
  f.Self(pl_gp_y) = CValue(Clamp(R(f, pl_gp_y), 0, R(f, pl_h) - 1));
}

void PickUp(const CScriptFrame& f, double mx, double my, int32_t i) {
  Call(f, plc_scr_inventory_sound_pickup);
  f.Self(pl_holding_item) = CValue(i);
  if (Exists(f, "obj_inventory")) {
    const double g = R(f, pl_grid_size);
    const CValue inv = Inv(f);
    // The offset is the negative distance from the entry's top-left corner to the pointer, so
    // pointer plus offset gives the corner again. With the corner at 291 and the pointer at 300 it
    // is -9.
    f.Of(inv, pl_holding_item_offset_x) =
        CValue(-(mx - (R(f, pl_inv_x) + Num(f.Self(pl_item_x)[i].Get(), 0).Real() * g)));
    f.Of(inv, pl_holding_item_offset_y) =
        CValue(-(my - (R(f, pl_inv_y) + Num(f.Self(pl_item_y)[i].Get(), 0).Real() * g)));
    // Marks the held item as the shop's for the inventory; Step clears the mark once nothing is
    // held.
    f.Of(inv, pl_shop_holding_item) = CValue(true);
  }
  f.Self(pl_item_rotated)[i] = CValue(false);
  f.Self(pl_hovering_item) = CValue(-1);
}

// Needs a valid hovered index, which Step checks first. It runs before Holding, so an entry picked
// up here is already handled as held in the same step.
void Highlight(const CScriptFrame& f, bool gp, bool focus, double mx, double my) {
  const int32_t i = Num(Me(f, pl_hovering_item), -1).Int();
  const double price = Price(f, i);
  const bool affordable = Money(f).Real() >= price;
  const CValue id = f.Self(pl_item)[i].Get();
  const int32_t w = int32_t(ItemW(f, id)), h = int32_t(ItemH(f, id));
  const int32_t x = Num(f.Self(pl_item_x)[i].Get(), 0).Int(), y = Num(f.Self(pl_item_y)[i].Get(), 0).Int();
  const CValue col = affordable ? Me(f, pl_slot_col_afford) : Me(f, pl_slot_col_not_afford);
  for (int32_t dx = 0; dx < w; ++dx) {
    for (int32_t dy = 0; dy < h; ++dy) {
      // Set to the maximum on each hovered step; Fade runs at the end of that step, so a maximum
      // of 0.5 is drawn as 0.45.
      f.Self(pl_slot_hover_alpha)[x + dx][y + dy] = Me(f, pl_slot_hover_alpha_max);
      f.Self(pl_slot_hover_col)[x + dx][y + dy] = col;
    }
  }
  if (gp && focus) {
    // The gamepad buys directly and does not go through PickUp. The purchase is held back while a
    // tutorial object exists.
    if (Pressed(f, "accept") && !Exists(f, "obj_tutorial")) Call(f, plc_scr_shop_insta_buy, {CValue(i)});
    return;
  }
  if (!ClickPressed(f)) return;
  if (Flag(f.Call(plfn_keyboard_check, {CValue(kShift)}))) {
    Call(f, plc_scr_shop_insta_buy, {CValue(i)});
  } else if (!Flag(Me(f, pl_shoplifting)) || Small(f, id)) {
    PickUp(f, mx, my, i);
  }
}

// Appends the held stock item to the car inventory's item arrays.
void IntoCar(const CScriptFrame& f, const CValue& id, bool extra, int32_t held) {
  const CValue inv = Inv(f);
  // The old count is the first free index. The item arrays run in parallel, so each must be filled
  // at n before the count is raised at the end.
  const int32_t n = Num(f.Of(inv, pl_items).Get(), 0).Int();
  f.Of(inv, pl_item)[n] = id;
  f.Of(inv, pl_item_x)[n] = Me(f, pl_other_inv_x);
  f.Of(inv, pl_item_y)[n] = Me(f, pl_other_inv_y);
  const CValue charges = Read(f, "obj_item_list", pl_item_charges);
  f.Of(inv, pl_item_charges)[n] = id.Int() < charges.Length() ? charges[id.Int()] : CValue(0);
  f.Of(inv, pl_item_in_trunk)[n] = CValue(true);
  f.Of(inv, pl_item_in_es)[n] = CValue(extra);
  // The turn made while holding goes along, so the item lies in the car the way it was dropped.
  f.Of(inv, pl_item_rotated)[n] = f.Self(pl_item_rotated)[held].Get();
  f.Of(inv, pl_item_shake_x)[n] = CValue(0);
  f.Of(inv, pl_item_shake_y)[n] = CValue(0);
  f.Of(inv, pl_item_quest)[n] = CValue(-1);
  f.Of(inv, pl_items) = CValue(n + 1);
}

// Callers have already compared the money with this same price; there is no check here.
void Paid(const CScriptFrame& f, double price) {
  Change(f, "money", CValue(-price));
  Call(f, plc_scr_trigger_item_buy);
  Receipt(f);
}

// For a drop that had room but not enough money. The entry goes back upright, as stock lies
// unrotated, and a home shop stays silent.
void Refused(const CScriptFrame& f, int32_t held) {
  f.Self(pl_item_rotated)[held] = CValue(false);
  if (!Home(f)) Sfx(f, 415);
}

// Ends the hold whatever the outcome: the item enters the car grid, enters the glovebox, or stays
// in the stock at its old place. The car grid is tried first, the glovebox only if the item does
// not fit there.
void Drop(const CScriptFrame& f, bool inCar, bool inGlovebox) {
  const int32_t held = Num(Me(f, pl_holding_item), -1).Int();
  const CValue id = f.Self(pl_item)[held].Get();
  Call(f, plc_scr_inventory_sound_pickdown);
  bool bought = false;
  const bool extra = IsText(InvOf(f, pl_mode), "extra_space");
  const CValue ox = Me(f, pl_other_inv_x), oy = Me(f, pl_other_inv_y);
  const bool fits = inCar && Ask(f, extra ? plc_scr_inventory_extra_space_check_empty : plc_scr_inventory_check_empty,
                                 {ox, oy, id, CValue(held)});
  if (fits) {
    // Taken before EndShoplifting, which would switch a small item back to the ordinary factor and
    // change what is paid.
    const double price = Price(f, held);
    if (Money(f).Real() >= price) {
      if (!Home(f)) Sfx(f, 414);
      IntoCar(f, id, extra, held);
      Paid(f, price);
      bought = true;
      EndShoplifting(f);
      Call(f, plc_scr_tooltip_hide);
    } else {
      Refused(f, held);
    }
  } else if (inGlovebox) {
    const CValue slot = Num(InvOf(f, pl_gb_slot_hover_x), -1);
    // A slot of -1 means no glovebox slot is under the pointer; the drop then ends without a
    // purchase or a refusal sound.
    if (slot != CValue(-1)) {
      const CValue empty = InvOf(f, pl_gb_slot_empty);
      const bool taken = slot.Int() < empty.Length() && !Flag(empty[slot.Int()][0]);
      // A glovebox slot takes a single item of one cell by one. A blocked drop skips the refusal
      // sound too, since that stands for missing money.
      const bool blocked = ItemW(f, id) > 1 || ItemH(f, id) > 1 || taken;
      const double price = Price(f, held);
      if (!blocked && Money(f).Real() >= price) {
        if (!Home(f)) Sfx(f, 414);
        Call(f, plc_scr_gb_add_item, {id, CValue(-1), slot});
        Paid(f, price);
        bought = true;
        Call(f, plc_scr_tooltip_hide);
        EndShoplifting(f);
      } else if (!blocked) {
        Refused(f, held);
      }
    }
  }
  Call(f, plc_scr_inventory_unhover_grid, {Inv(f)});
  if (bought) {
    f.Self(pl_item_in_trunk)[held] = CValue(false);
    // An id of -1 marks the entry as emptied for the update call below, which compacts the stock.
    f.Self(pl_item)[held] = CValue(-1);
  } else {
    f.Self(pl_item_rotated)[held] = CValue(false);
  }
  Call(f, plc_scr_inventory_update_items, {SelfId(f)});
  // Compaction can shift later entries down, so the held and hovered indices no longer point at
  // the same items and are dropped.
  f.Self(pl_holding_item) = CValue(-1);
  f.Self(pl_hovering_item) = CValue(-1);
  // Both grids are refreshed after the compaction, because a purchase takes an item from one and
  // may add it to the other.
  Call(f, plc_scr_inventory_items_take_space, {SelfId(f)});
  Call(f, plc_scr_inventory_items_take_space, {Inv(f)});
}

void Holding(const CScriptFrame& f, double mx, double my) {
  const int32_t held = Num(Me(f, pl_holding_item), -1).Int();
  if (Flag(f.Call(plfn_keyboard_check_pressed, {CValue(kKeyR)}))) {
    f.Self(pl_item_rotated)[held] = CValue(!Flag(f.Self(pl_item_rotated)[held].Get()));
    if (Exists(f, "obj_inventory")) {
      const CValue inv = Inv(f);
      // Both offsets are read before either is written, as turning the item swaps them: -20 and -5
      // become -5 and -20, which keeps the pointer on the same part of a turned 2 by 1 item.
      const CValue ox = f.Of(inv, pl_holding_item_offset_x).Get(), oy = f.Of(inv, pl_holding_item_offset_y).Get();
      f.Of(inv, pl_holding_item_offset_x) = oy;
      f.Of(inv, pl_holding_item_offset_y) = ox;
    }
  }
  const CValue id = f.Self(pl_item)[held].Get();
  places_kit::Tooltip(f, Call(f, plc_scr_item_get_name, {id}), Me(f, pl_tt_buy_desc));
  const bool inCar = Ask(f, plc_scr_inventory_check_mouse, {Inv(f), CValue(mx), CValue(my)});
  const bool inGlovebox = Flag(InvOf(f, pl_mouse_in_glovebox));
  // Clears the cells marked for the previous position, so that just the cells under the item now
  // get marked below.
  Call(f, plc_scr_inventory_unhover_grid, {Inv(f)});
  if (inCar) {
    Call(f, plc_scr_inventory_item_hover, {Inv(f), id, Me(f, pl_other_inv_x), Me(f, pl_other_inv_y), CValue(held)});
  }
  // Runs last so that the drop uses this step's rotation. A released button is enough; no separate
  // release event is awaited.
  if (!ClickHeld(f)) Drop(f, inCar, inGlovebox);
}

void Close(const CScriptFrame& f) {
  f.Self(pl_active) = CValue(false);
  Call(f, plc_scr_road_dest_back_to_normal);
  Call(f, plc_scr_top_close_button_right_deactivate);
  Call(f, plc_scr_sound_ambience_change_back_to_outside);
  // Counter 40 makes this a one-time hint on closing the home shop. An open quest window leaves
  // the counter unset, so a later close can still show it.
  if (Home(f) && Exists(f, "obj_stats_controller") && !Flag(CounterAt(f, 40)) && !Exists(f, "obj_quest_window")) {
    const CValue tutorial = Obj(f, "obj_move_car_tutorial_simplified");
    if (tutorial.Real() >= 0) f.Call(plfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), tutorial});
    f.Of(Stats(f), pl_counter)[40] = CValue(true);
  }
  Call(f, plc_scr_inventory_close);
}

// Takes a tenth off each cell's highlight per step, so a cell that is no longer hovered dies away
// gradually: 0.5 falls to about 0.17 after ten steps.
void Fade(const CScriptFrame& f) {
  const int32_t w = Num(Me(f, pl_w), 9).Int(), h = Num(Me(f, pl_h), 9).Int();
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      f.Self(pl_slot_hover_alpha)[x][y] = CValue(Num(f.Self(pl_slot_hover_alpha)[x][y].Get(), 0).Real() * 0.9);
    }
  }
}

}  // namespace shop

QXL_EVENT(obj_shop, Create, 0) {
  using namespace places_kit;
  using shop::Me;
  // Gives 259, inside the right half that starts at 240. Nine cells of 16 then reach to 403 across
  // and from 41 to 185 down.
  f.Self(pl_inv_x) = CValue(240 + 9 + 10);
  f.Self(pl_inv_y) = CValue(41);
  f.Self(pl_tt_buy_desc) = MenuText(f, "shop_buy_desc");
  f.Self(pl_shoplifted) = CValue(false);
  f.Self(pl_shoplifting) = CValue(false);
  f.Self(pl_shoplifting_text_x) = CValue(330);
  f.Self(pl_shoplifting_text_y) = CValue(26);
  f.Self(pl_shoplifting_text) = CValue("SHOPLIFTING!");
  Game_SetDepth(f, -2);
  f.Self(pl_bg_x) = CValue(241);
  f.Self(pl_bg_y) = CValue(0);
  // A new shop is neither stepped nor drawn until scr_show_shop sets this.
  f.Self(pl_active) = CValue(false);
  f.Self(pl_other_inv_x) = CValue(0);
  f.Self(pl_other_inv_y) = CValue(0);
  f.Self(pl_shop_bg_x_off) = CValue(-9);
  f.Self(pl_shop_bg_y_off) = CValue(-9);
  f.Self(pl_shop_type) = CValue("supermarket");
  f.Self(pl_shop_main_bg) = CValue(3833);
  f.Self(pl_shop_inv_bg) = CValue(3841);
  f.Self(pl_w) = CValue(9);
  f.Self(pl_h) = CValue(9);
  f.Self(pl_grid_size) = CValue(16);
  f.Self(pl_sell_multiplier) = CValue(0.5);
  f.Self(pl_buy_multiplier) = CValue(1.25);
  // A factor of 0 makes small items free while shoplifting, yet they still pass through the normal
  // purchase path.
  f.Self(pl_buy_multipler_shoplift) = CValue(0);
  f.Self(pl_slot_hover_alpha_max) = CValue(0.5);
  // The first setup's colours; a game without that setup gets the same values.
  f.Self(pl_slot_col_afford) = Num(Global(pl_TEXT_COL_GOOD).Get(), 6805369);
  f.Self(pl_slot_col_not_afford) = Num(Global(pl_TEXT_COL_BAD).Get(), 3491327);
  // The bounds must match pl_w and pl_h above, since Fade walks the cells by those and Highlight
  // writes into them.
  for (int32_t x = 0; x < 9; ++x) {
    for (int32_t y = 0; y < 9; ++y) {
      f.Self(pl_slot_disabled)[x][y] = CValue(false);
      f.Self(pl_slot_empty)[x][y] = CValue(true);
      f.Self(pl_slot_hover)[x][y] = CValue(false);
      f.Self(pl_slot_hover_alpha)[x][y] = CValue(0);
      f.Self(pl_slot_hover_col)[x][y] = Me(f, pl_slot_col_afford);
    }
  }
  f.Self(pl_holding_item) = CValue(-1);
  f.Self(pl_hovering_item) = CValue(-1);
  f.Self(pl_receipt_effect_x) = CValue(241 + 175);
  f.Self(pl_receipt_effect_y) = CValue(0 + 130);
  f.Self(pl_items) = CValue(0);
  // These arrays share one index per stock entry, with pl_items as their count, so they start
  // empty together.
  for (const CVariableBinding* a :
       {&pl_item, &pl_item_x, &pl_item_y, &pl_item_rotated, &pl_item_shake_x, &pl_item_shake_y, &pl_item_in_trunk,
        &pl_item_in_es, &pl_item_charges, &pl_item_quest}) {
    f.Self(*a) = f.Call(plfn_array_create, {CValue(0)});
  }
  f.Self(pl_marker_sprite) = CValue(3115);
  f.Self(pl_gp_x) = CValue(0);
  f.Self(pl_gp_y) = CValue(0);
  f.Self(pl_gp_marker_w) = CValue(1);
  f.Self(pl_gp_marker_h) = CValue(1);
}

// The order matters: hover, cursor, highlight, then holding, each using what the one before left
// behind. Closing comes last, after any drop is settled.
QXL_EVENT(obj_shop, Step, 0) {
  using namespace shop;
  // Cleared each step, so an entry counts as hovered only if this step's test finds it again.
  f.Self(pl_hovering_item) = CValue(-1);
  const double mx = MX(), my = MY();
  const bool gp = GamepadControl(f), focus = FocusRight(f);
  if (Flag(Me(f, pl_active)) && !Flag(InvOf(f, pl_gp_glovebox))) {
    const int32_t items = Num(Me(f, pl_items), 0).Int();
    for (int32_t i = 0; i < items; ++i) {
      // The horizontal shake decides for both axes: a value of 2 runs out in 8 steps, after which
      // both are set to exactly 0.
      if (Num(f.Self(pl_item_shake_x)[i].Get(), 0).Real() > 0) {
        f.Self(pl_item_shake_x)[i] = CValue(Num(f.Self(pl_item_shake_x)[i].Get(), 0).Real() - 0.25);
        f.Self(pl_item_shake_y)[i] = CValue(Num(f.Self(pl_item_shake_y)[i].Get(), 0).Real() - 0.25);
      } else {
        f.Self(pl_item_shake_x)[i] = CValue(0);
        f.Self(pl_item_shake_y)[i] = CValue(0);
      }
    }
    Call(f, plc_scr_dark_screen_right);
    // Skipped while an item is held, so stock under the pointer is not highlighted or picked up
    // during a drag.
    if (R(f, pl_holding_item) == -1) Hover(f, gp, focus, mx, my);
    if (gp && focus) GamepadCursor(f);
    if (R(f, pl_hovering_item) != -1) Highlight(f, gp, focus, mx, my);
    if (R(f, pl_holding_item) != -1) Holding(f, mx, my);
    if (R(f, pl_holding_item) == -1 && Exists(f, "obj_inventory")) {
      f.Of(Inv(f), pl_shop_holding_item) = CValue(false);
    }
    // The garage's shop is not closed from here, matching scr_show_shop, which does not activate
    // the top bar button for it. For other types, an inventory that has become inactive closes the
    // shop as well.
    if (!IsText(Me(f, pl_shop_type), "garage") && (Ask(f, plc_scr_top_close_button_right_clicked) ||
                                                   (Exists(f, "obj_inventory") && !Flag(InvOf(f, pl_active))))) {
      Close(f);
    }
  }
  // Outside the active check, so highlights go on fading after the shop has closed and do not
  // linger at the next opening.
  Fade(f);
}
