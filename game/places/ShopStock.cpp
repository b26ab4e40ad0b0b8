// A shop's stock: creating a shop of a type from an item pool (its price
// factors, its random stock under the special-item rules, packed by the
// first-fit scan), placing a loadout into a shop, the open shop's lookup,
// and the backdrops and ambience a shop type selects.
// Invariants: the pool passed in is never changed; every stock entry lies
// unrotated inside the 9 x 9 grid with its table charges and no quest, and
// the occupancy grid matches the entries when a script returns; no draw of
// the stock loop is repeated, so the loop always ends.
#include <algorithm>
#include <string>
#include <vector>

#include "game/places/ShopBindings.h"

namespace shop_stock {

using namespace places_kit;

// The item table's columns a stock draw reads, fetched once per call.
struct ItemColumns {
  CValue dev, type, w, h, charges, disabled;
  explicit ItemColumns(const CScriptFrame& f)
      : dev(Read(f, "obj_item_list", pl_item)),
        type(Read(f, "obj_item_list", pl_item_type)),
        w(Read(f, "obj_item_list", pl_item_w)),
        h(Read(f, "obj_item_list", pl_item_h)),
        charges(Read(f, "obj_item_list", pl_item_charges)),
        disabled(Read(f, "obj_item_list", pl_item_disabled)) {}
  static CValue At(const CValue& column, int32_t id) { return id >= 0 && id < column.Length() ? column[id] : CValue(); }
  std::string Dev(int32_t id) const { return Game_TextOf(At(dev, id)); }
  bool TypeIs(int32_t id, const char* t) const { return IsText(At(type, id), t); }
  int32_t W(int32_t id) const { return Num(At(w, id), 1).Int(); }
  int32_t H(int32_t id) const { return Num(At(h, id), 1).Int(); }
  CValue Charges(int32_t id) const { return Num(At(charges, id), 0); }
  bool Disabled(int32_t id) const { return Flag(At(disabled, id)); }
};

int32_t Irandom(const CScriptFrame& f, int32_t n) { return Num(f.Call(plfn_irandom, {CValue(n)}), 0).Int(); }

// A shop's grid as the scan reads it: the occupancy is read once and kept
// in step with every entry placed through it.
struct Grid {
  const CScriptFrame& f;
  CValue shop;
  int32_t w, h;
  std::vector<char> free;
  Grid(const CScriptFrame& frame, const CValue& s)
      : f(frame), shop(s), w(Num(f.Of(s, pl_w).Get(), 9).Int()), h(Num(f.Of(s, pl_h).Get(), 9).Int()) {
    const CValue cells = f.Of(s, pl_slot_empty).Get();
    free.assign(size_t(std::max(w, 0) * std::max(h, 0)), 0);
    for (int32_t x = 0; x < w && x < cells.Length(); ++x) {
      const CValue column = cells[x];
      for (int32_t y = 0; y < h && y < column.Length(); ++y) free[size_t(x * h + y)] = Flag(column[y]);
    }
  }
  bool Empty(int32_t x, int32_t y) const { return free[size_t(x * h + y)] != 0; }

  bool Fits(int32_t x, int32_t y, int32_t fw, int32_t fh) const {
    for (int32_t dx = 0; dx < fw; ++dx) {
      for (int32_t dy = 0; dy < fh; ++dy) {
        if (x + dx > w - 1 || y + dy > h - 1) return false;
        if (!Empty(std::min(x + dx, w - 1), std::min(y + dy, h - 1))) return false;
      }
    }
    return true;
  }

  // First fit from the cursor: along a row in steps of the footprint's
  // width, then down one row at a time; the cursor stays where it stopped.
  bool Scan(int32_t fw, int32_t fh, int32_t& x, int32_t& y) const {
    fw = std::max(fw, 1);
    fh = std::max(fh, 1);
    for (;;) {
      if (Fits(x, y, fw, fh)) return true;
      x += fw;
      if (x > w - fw) {
        x = 0;
        y += 1;
        if (y > h - fh) return false;
      }
    }
  }

  // Writes a placed entry at index n and takes its cells; the same cells the
  // occupancy recomputation would take for an unrotated entry in the grid.
  void Place(int32_t n, int32_t id, const CValue& charges, int32_t x, int32_t y, int32_t fw, int32_t fh) {
    f.Of(shop, pl_item)[n] = CValue(id);
    f.Of(shop, pl_item_x)[n] = CValue(x);
    f.Of(shop, pl_item_y)[n] = CValue(y);
    f.Of(shop, pl_item_charges)[n] = charges;
    f.Of(shop, pl_item_quest)[n] = CValue(-1);
    f.Of(shop, pl_item_rotated)[n] = CValue(false);
    f.Of(shop, pl_item_in_trunk)[n] = CValue(true);
    f.Of(shop, pl_item_in_es)[n] = CValue(false);
    f.Of(shop, pl_item_shake_x)[n] = CValue(0);
    f.Of(shop, pl_item_shake_y)[n] = CValue(0);
    f.Of(shop, pl_items) = CValue(n + 1);
    for (int32_t dx = 0; dx < fw && x + dx < w; ++dx) {
      for (int32_t dy = 0; dy < fh && y + dy < h; ++dy) {
        f.Of(shop, pl_slot_empty)[x + dx][y + dy] = CValue(false);
        free[size_t((x + dx) * h + y + dy)] = 0;
      }
    }
  }
};

void TakeSpace(const CScriptFrame& f, const CValue& shop) { Call(f, plc_scr_inventory_items_take_space, {shop}); }

void Multipliers(const CScriptFrame& f, const CValue& shop, const std::string& type) {
  const double discount = Num(ShopBindings_Field(f, "obj_stats_controller", pl_flag_discount), 0.8).Real();
  auto scale = [&](double by) {
    f.Of(shop, pl_buy_multiplier) = CValue(Num(f.Of(shop, pl_buy_multiplier).Get(), 1.25).Real() * by);
  };
  if (type == "gas_station" && stats_kit::UpgradeInstalled(f, "flag_gas")) scale(discount);
  if (type == "supermarket" && stats_kit::UpgradeInstalled(f, "flag_supermarket")) scale(discount);
  if (type == "garage") {
    if (stats_kit::UpgradeInstalled(f, "flag_garage")) scale(discount);
    if (stats_kit::HasTrait(f, "mechanic")) scale(0.6);
  }
  if (type == "home") f.Of(shop, pl_buy_multiplier) = CValue(0);
  if (type == "thrift") f.Of(shop, pl_sell_multiplier) = CValue(1);
}

int32_t IdOf(const CScriptFrame& f, const CVariableBinding& lookup, const char* name) {
  return Num(Call(f, lookup, {CValue(name)}), -1).Int();
}

// The roll cage replaces a part shop's first draw while the race is on and
// the car has it neither fitted nor aboard.
int32_t RollCage(const CScriptFrame& f, int32_t item) {
  const int32_t cage = IdOf(f, plc_scr_item_get_id, "upg_roll_cage");
  const CValue upgrade = Call(f, plc_scr_upgrade_get_id, {CValue("roll_cage")});
  const CValue race = Call(f, plc_scr_quest_get_id, {CValue("race")});
  if (!Ask(f, plc_scr_upgrade_got, {upgrade}) && !Ask(f, plc_scr_item_got, {CValue(cage)}) &&
      Ask(f, plc_scr_quest_got, {race})) {
    return cage;
  }
  return item;
}

bool Percent(const CScriptFrame& f, double p) { return Ask(f, plc_scr_percent_chance, {CValue(p)}); }

void Stock(const CScriptFrame& f, const CValue& shop, const CValue& pool, const std::string& type) {
  std::vector<CValue> copy;
  for (int32_t k = 0; k < pool.Length(); ++k) copy.push_back(pool[k]);
  const int32_t n = std::min(Irandom(f, 12) + 20, int32_t(copy.size()));
  const bool cdAllowed = type == "gas_station" ? Percent(f, 25) : true;
  const ItemColumns table(f);
  Grid grid(f, shop);
  int32_t c = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = Irandom(f, int32_t(copy.size()) - 1);
    int32_t item = Num(copy[size_t(k)], -1).Int();
    copy.erase(copy.begin() + k);
    if (i == 0 && type == "mechanic") item = RollCage(f, item);
    if (i == 0 && (type == "thrift" || type == "market" || (type == "gas_station" && Percent(f, 25)))) {
      const int32_t cd = Num(Call(f, plc_scr_item_get_from_tag_string, {CValue("cd")}), -1).Int();
      if (cd != -1) item = cd;
    }
    if (item == -1 || table.Disabled(item)) continue;
    int32_t amount = 1;
    if (type == "market" && !table.TypeIs(item, "cd")) amount += Irandom(f, 1) + 1;
    if (type == "gas_station" && !cdAllowed && table.TypeIs(item, "cd")) {
      item = IdOf(f, plc_scr_item_get_id, "cigarettes");
      if (item == -1) continue;
    }
    const std::string dev = table.Dev(item);
    if (dev == "coffee" || dev == "honey_1" || dev == "honey_2") amount += Irandom(f, 1) + 1;
    const int32_t fw = table.W(item), fh = table.H(item);
    int32_t x = 0, y = 0;
    for (int32_t copyNo = 0; copyNo < amount; ++copyNo) {
      if (!grid.Scan(fw, fh, x, y)) continue;
      grid.Place(c, item, table.Charges(item), x, y, fw, fh);
      ++c;
    }
  }
  f.Of(shop, pl_items) = CValue(c);
}

struct Backdrop {
  const char* type;
  int main, grid;
};
constexpr Backdrop kBackdrops[] = {
    {"gas_station", 3828, 3837}, {"gasstation", 3828, 3837},  {"supermarket", 3833, 3841}, {"super_market", 3833, 3841},
    {"dealer", 3827, 3836},      {"drug_dealer", 3827, 3836}, {"mechanic", 3831, 3840},    {"market", 3830, 3839},
    {"thrift", 3834, 3842},      {"garage", 3832, 3840},      {"home", 3829, 3838},        {"cafe", 3832, 3839},
    {"pub", 3832, 3839},         {"bar", 3832, 3839},
};

struct Ambience {
  const char* type;
  const char* name;  // nullptr: the ambience stays as it is
};
constexpr Ambience kAmbiences[] = {
    {"gas_station", "gas_store"},
    {"gasstation", "gas_store"},
    {"supermarket", "super_market"},
    {"super_market", "super_market"},
    {"dealer", "drug_alley"},
    {"drug_dealer", "drug_alley"},
    {"mechanic", "part_store"},
    {"market", "farmers_market"},
    {"thrift", "thrift"},
    {"garage", nullptr},
    {"home", "home"},
};

}  // namespace shop_stock

// A new shop of a type, stocked at random from the pool (an array of item
// indices; anything else counts as an empty pool).
QXL_SCRIPT(scr_create_shop) {
  using namespace shop_stock;
  const CValue pool = f.Arg(0);
  const CValue typeValue = f.Arg(1);
  const std::string type = Game_TextOf(typeValue);
  const CValue shop =
      f.Call(plfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_shop")});
  f.Of(shop, pl_shop_type) = typeValue;
  Multipliers(f, shop, typeValue.Text() != nullptr ? type : std::string());
  Stock(f, shop, pool, typeValue.Text() != nullptr ? type : std::string());
  if (IsText(typeValue, "home")) {
    // The drawn stock is thrown away; the draws still happened, as they would anywhere.
    f.Of(shop, pl_items) = CValue(0);
    f.Call(qxl_Script_scr_shop_set_items, {shop, Call(f, plc_scr_cc_loadout_get_id, {CValue("return")})});
  }
  TakeSpace(f, shop);
  f.Call(qxl_Script_scr_shop_set_bg, {shop});
  f.Return(shop);
}

// The shop whose screen is open: the last active one in instance order, or -1.
QXL_SCRIPT(scr_get_active_shop) {
  using namespace places_kit;
  CValue found(-1);
  const CValue object = Game_ObjectIndex(f, "obj_shop");
  if (object.Real() >= 0 && Flag(f.Call(plfn_instance_exists, {object}))) {
    const int32_t count = Num(f.Call(plfn_instance_number, {object}), 0).Int();
    for (int32_t i = 0; i < count; ++i) {
      const CValue shop = f.Call(plfn_instance_find, {object, CValue(i)});
      if (Flag(f.Of(shop, pl_active).Get())) found = shop;
    }
  }
  f.Return(found);
}

// Replaces a shop's stock with a loadout's items, each packed from the top-left cell.
QXL_SCRIPT(scr_shop_set_items) {
  using namespace shop_stock;
  const CValue shop = f.Arg(0);
  if (!Live(f, shop)) return;
  f.Of(shop, pl_items) = CValue(0);
  TakeSpace(f, shop);
  const int32_t loadout = Num(f.Arg(1), -1).Int();
  const CValue counts = ShopBindings_Field(f, "obj_cc_list", pl_loadout_items);
  if (loadout < 0 || loadout >= counts.Length()) return;
  const CValue lists = ShopBindings_Field(f, "obj_cc_list", pl_loadout_item);
  const CValue list = loadout < lists.Length() ? lists[loadout] : CValue();
  const int32_t entries = Num(counts[loadout], 0).Int();
  const ItemColumns table(f);
  Grid grid(f, shop);
  int32_t n = 0;
  for (int32_t i = 0; i < entries && i < list.Length(); ++i) {
    const int32_t item = Num(list[i], -1).Int();
    if (item < 0) continue;
    const int32_t fw = table.W(item), fh = table.H(item);
    int32_t x = 0, y = 0;
    if (!grid.Scan(fw, fh, x, y)) continue;
    grid.Place(n, item, table.Charges(item), x, y, fw, fh);
    ++n;
  }
  TakeSpace(f, shop);
}

QXL_SCRIPT(scr_shop_set_bg) {
  using namespace shop_stock;
  const CValue shop = f.Arg(0);
  if (!Live(f, shop)) return;
  const CValue type = f.Of(shop, pl_shop_type).Get();
  for (const Backdrop& b : kBackdrops) {
    if (!IsText(type, b.type)) continue;
    f.Of(shop, pl_shop_main_bg) = CValue(b.main);
    f.Of(shop, pl_shop_inv_bg) = CValue(b.grid);
    return;
  }
}

QXL_SCRIPT(scr_shop_set_ambience) {
  using namespace shop_stock;
  const CValue shop = f.Arg(0);
  if (!Live(f, shop)) return;
  const CValue type = f.Of(shop, pl_shop_type).Get();
  for (const Ambience& a : kAmbiences) {
    if (!IsText(type, a.type)) continue;
    if (a.name != nullptr) {
      Call(f, plc_scr_sound_ambience_change, {Call(f, plc_scr_sound_ambience_get_asset, {CValue(a.name)})});
    }
    return;
  }
}

PL_BIND_SCRIPT(scr_create_shop)
PL_BIND_SCRIPT(scr_get_active_shop)
PL_BIND_SCRIPT(scr_shop_set_items)
PL_BIND_SCRIPT(scr_shop_set_bg)
PL_BIND_SCRIPT(scr_shop_set_ambience)
