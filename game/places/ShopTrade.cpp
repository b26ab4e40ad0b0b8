// Trading between the car and the open shop: selling a car or glovebox item,
// buying a shop slot at once into the first free place of the car, and
// packing a held item into the first free place of the trunk or of the
// extra-space grid (the free-place search these two share).
// Invariants: money moves only with the item, by the unrounded amount; a
// refused purchase changes nothing (a purchase without room only shakes the
// slot); the free-place search tests only cells inside the grid, never
// turns an item and never takes a disabled cell.
#include <utility>

#include "game/places/ShopBindings.h"

namespace shop_trade {

using namespace places_kit;

CValue Inv(const CScriptFrame& f) { return Obj(f, "obj_inventory"); }
CValue TableAt(const CScriptFrame& f, const CVariableBinding& column, const CValue& id) {
  const CValue c = Read(f, "obj_item_list", column);
  return id.Kind() != VALUE_UNDEFINED && id.Int() >= 0 && id.Int() < c.Length() ? c[id.Int()] : CValue();
}
double ItemW(const CScriptFrame& f, const CValue& id) { return Num(Call(f, plc_scr_item_get_w, {id}), 1).Real(); }
double ItemH(const CScriptFrame& f, const CValue& id) { return Num(Call(f, plc_scr_item_get_h, {id}), 1).Real(); }

// The share of an item's value that is left: 1 for an item without uses.
double ChargeFactor(const CScriptFrame& f, const CValue& id, const CValue& left) {
  const double full = Num(TableAt(f, pl_item_charges, id), 0).Real();
  if (full <= 0) return 1;
  const double l = Num(left, 0).Real();
  if (l >= full) return l / full;
  return Num(ShopBindings_Field(f, "obj_stats_controller", pl_spoiled_item_mult), 0.5).Real() * l / full;
}

// Sells slot `slot` of one of the inventory's item lists; `gb` picks the glovebox's.
void Sell(const CScriptFrame& f, int32_t slot, const CValue& shop, bool gb) {
  const CVariableBinding& itemField = gb ? pl_gb_item : pl_item;
  const CValue id = f.Self(itemField)[slot].Get();
  const CValue left = f.Self(gb ? pl_gb_item_charges : pl_item_charges)[slot].Get();
  const CValue quest = f.Self(gb ? pl_gb_item_quest : pl_item_quest)[slot].Get();
  const double price = Num(TableAt(f, pl_item_price, id), 0).Real();
  const double sell = Live(f, shop) ? Num(f.Of(shop, pl_sell_multiplier).Get(), 0.5).Real() : 0.5;
  Change(f, "money", CValue(price * sell * ChargeFactor(f, id, left)));
  Sfx(f, 413);
  if (Num(quest, -1) != CValue(-1)) Call(f, plc_scr_quest_fail, {quest});
  Call(f, plc_scr_trigger_item_sold, {id});
  f.Self(itemField)[slot] = CValue(-1);
  if (!gb) f.Self(pl_item_in_trunk)[slot] = CValue(false);
  Call(f, plc_scr_inventory_unhover_grid, {shop});
  f.Self(pl_holding_item) = CValue(-1);
  f.Self(pl_hovering_item) = CValue(-1);
  f.Self(pl_holding_item_from_glovebox) = CValue(-1);
  f.Self(pl_holding_item_from_garage) = CValue(false);
  f.Self(pl_holding_item_from_garage_slot) = CValue(-1);
  const CValue self = SelfId(f);
  Call(f, plc_scr_inventory_unhover_grid, {self});
  Call(f, plc_scr_inventory_items_take_space, {self});
  if (gb) Call(f, plc_scr_inventory_update_glovebox, {self});
  Call(f, plc_scr_tooltip_hide);
}

}  // namespace shop_trade

// Column by column, row by row: the first cell where a fw x fh footprint
// lies on free, enabled cells of the inventory's trunk or extra-space grid.
bool ShopTrade_FreePlace(const CScriptFrame& f, const CValue& inv, bool extra, int32_t fw, int32_t fh, int32_t& outX,
                         int32_t& outY) {
  using namespace places_kit;
  const int32_t gw = Num(f.Of(inv, extra ? pl_es_w : pl_w).Get(), 0).Int();
  const int32_t gh = Num(f.Of(inv, extra ? pl_es_h : pl_h).Get(), 0).Int();
  const CValue empty = f.Of(inv, extra ? pl_es_grid_empty : pl_slot_empty).Get();
  const CValue disabled = f.Of(inv, extra ? pl_es_grid_disabled : pl_slot_disabled).Get();
  auto cell = [](const CValue& grid, int32_t x, int32_t y) {
    return x < grid.Length() && y < grid[x].Length() ? grid[x][y] : CValue();
  };
  auto free = [&](int32_t x, int32_t y) { return Flag(cell(empty, x, y)) && !Flag(cell(disabled, x, y)); };
  for (int32_t x = 0; x < gw - (fw - 1); ++x) {
    for (int32_t y = 0; y < gh - (fh - 1); ++y) {
      if (!Flag(cell(empty, x, y))) continue;
      bool fits = true;
      for (int32_t i = 0; i < fw && fits; ++i) {
        for (int32_t j = 0; j < fh && fits; ++j) fits = free(x + i, y + j);
      }
      if (!fits) continue;
      outX = x;
      outY = y;
      return true;
    }
  }
  return false;
}

QXL_SCRIPT(scr_sell_item) { shop_trade::Sell(f, places_kit::Num(f.Arg(0), -1).Int(), f.Arg(1), false); }
QXL_SCRIPT(scr_sell_item_gb) { shop_trade::Sell(f, places_kit::Num(f.Arg(0), -1).Int(), f.Arg(1), true); }

// Buys slot s of the calling shop at once into the first free place of the
// grid the car inventory shows.
QXL_SCRIPT(scr_shop_insta_buy) {
  using namespace shop_trade;
  const int32_t s = Num(f.Arg(0), -1).Int();
  if (s < 0 || s >= Num(f.Self(pl_items).Get(), 0).Int() || !Exists(f, "obj_inventory")) return;
  const CValue id = f.Self(pl_item)[s].Get();
  const bool rotated = Flag(f.Self(pl_item_rotated)[s].Get());
  int32_t fw = int32_t(ItemW(f, id)), fh = int32_t(ItemH(f, id));
  if (rotated) std::swap(fw, fh);
  const CValue inv = Inv(f);
  const bool extra = IsText(f.Of(inv, pl_mode).Get(), "extra_space");
  int32_t x = 0, y = 0;
  const bool room = ShopTrade_FreePlace(f, inv, extra, fw, fh, x, y);
  const bool lift = Flag(f.Self(pl_shoplifting).Get()) && Ask(f, plc_scr_item_is_small, {id});
  const double price = Num(TableAt(f, pl_item_price, id), 0).Real() *
                       Num(f.Self(lift ? pl_buy_multipler_shoplift : pl_buy_multiplier).Get(), 0).Real();
  const bool home = IsText(f.Self(pl_shop_type).Get(), "home");
  // The engine's equality: amounts within 0.00001 of each other are equal.
  const double money = Money(f).Real();
  if (!(money >= price || price - money <= 0.00001)) {
    if (!home) Sfx(f, 415);
    return;
  }
  if (!room) {
    f.Self(pl_item_shake_x)[s] = CValue(2);
    f.Self(pl_item_shake_y)[s] = CValue(2);
    return;
  }
  Call(f, plc_scr_inventory_add_item, {id, CValue(x), CValue(y), CValue(-1), CValue(true), CValue(rotated)});
  if (extra) {
    const int32_t last = Num(f.Of(inv, pl_items).Get(), 1).Int() - 1;
    f.Of(inv, pl_item_in_es)[last] = CValue(true);
    Call(f, plc_scr_inventory_items_take_space, {inv});
  }
  const CValue self = SelfId(f);
  f.Self(pl_item)[s] = CValue(-1);
  Call(f, plc_scr_inventory_update_items, {self});
  f.Self(pl_holding_item) = CValue(-1);
  f.Self(pl_hovering_item) = CValue(-1);
  Call(f, plc_scr_inventory_items_take_space, {self});
  if (!home) Sfx(f, 414);
  Call(f, plc_scr_inventory_sound_pickdown);
  Change(f, "money", CValue(-price));
  Call(f, plc_scr_trigger_item_buy);
  const CValue type = f.Self(pl_shop_type).Get();
  if (IsText(type, "supermarket") || IsText(type, "super_market")) {
    Call(f, plc_scr_create_gui_effect,
         {f.Self(pl_receipt_effect_x).Get(), f.Self(pl_receipt_effect_y).Get(), CValue(4287), CValue(Depth(f) - 1),
          CValue(0), CValue(kWhite), CValue(1)});
  }
  if (Flag(f.Self(pl_shoplifting).Get())) {
    f.Self(pl_shoplifting) = CValue(false);
    f.Self(pl_shoplifted) = CValue(true);
  }
}

// Packs held item `index` of the calling inventory into the first free place
// of the trunk grid, or of the extra-space grid; without one it shakes.
QXL_SCRIPT(scr_item_move_inside_trunk) {
  using namespace shop_trade;
  const int32_t i = Num(f.Arg(0), -1).Int();
  if (i < 0 || i >= Num(f.Self(pl_items).Get(), 0).Int()) return;
  const bool extra = Flag(f.Arg(1));
  const CValue id = f.Self(pl_item)[i].Get();
  int32_t fw = int32_t(ItemW(f, id)), fh = int32_t(ItemH(f, id));
  if (Flag(f.Self(pl_item_rotated)[i].Get())) std::swap(fw, fh);
  int32_t x = 0, y = 0;
  const CValue self = SelfId(f);
  if (!ShopTrade_FreePlace(f, self, extra, fw, fh, x, y)) {
    f.Self(pl_item_shake_x)[i] = CValue(2);
    f.Self(pl_item_shake_y)[i] = CValue(2);
    return;
  }
  f.Self(pl_item_in_trunk)[i] = CValue(true);
  f.Self(pl_item_x)[i] = CValue(x);
  f.Self(pl_item_y)[i] = CValue(y);
  f.Self(pl_item_in_es)[i] = CValue(extra);
  f.Self(pl_holding_item) = CValue(-1);
  f.Self(pl_hovering_item) = CValue(-1);
  Call(f, plc_scr_inventory_items_take_space, {self});
  Call(f, plc_scr_inventory_sound_pickdown);
}

PL_BIND_SCRIPT(scr_sell_item)
PL_BIND_SCRIPT(scr_sell_item_gb)
PL_BIND_SCRIPT(scr_shop_insta_buy)
PL_BIND_SCRIPT(scr_item_move_inside_trunk)
