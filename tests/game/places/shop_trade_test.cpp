// Trading with the car's real inventory (the packing grid's world,
// tests/game/inventory/grid_world.h): packing a held item into the first
// free place of the trunk or the extra space, buying a shop slot at once
// (price, money test, refusal, shake, sounds, receipt, slot shift, charges,
// shoplifting's end) and selling car and glovebox items (amount, quest,
// hook, emptied slot, compaction, tooltip).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/inventory/GridKit.h"
#include "game/inventory/InventoryScripts.h"
#include "game/places/ShopBindings.h"
#include "tests/game/inventory/grid_world.h"

namespace shop_trade_test {

using grid_world::CallAs;
using grid_world::Id;
using grid_world::Inv;
using grid_world::Items;

// Holds the player's balance for these tests. trade_money reads it, the scr_stat_change recorder
// adds to it, and each purchase or sale sets it first.
CVariableBinding money_global{"shop_trade_test_money"};
CVariableBinding extra_space_active{"extra_space_active"};
CVariableBinding gbItems{"gb_items"}, gbX{"gb_item_x"}, gbY{"gb_item_y"}, gbIn{"gb_item_in_gb"};

// Null except while RunTrade runs a body. The recorders test it before writing, so a call outside
// that span is simply not logged.
std::vector<std::string>* g_log = nullptr;
// Renders a call as "name(arg, arg)", the form the expected strings use, for example
// "scr_sfx_play(414, false)".
std::string Line(const CScriptFrame& f, const char* name) {
  std::string line = std::string(name) + "(";
  for (int32_t i = 0; i < f.argc; ++i) line += (i ? ", " : "") + grid_world::Text(f, f.Arg(i));
  return line + ")";
}

// One list drives both the recorder definitions and the assignments in Bind, so a name added here
// is defined and bound together.
#define TRADE_RECORDERS(X) \
  X(scr_stat_change)       \
  X(scr_trigger_item_buy)  \
  X(scr_trigger_item_sold) X(scr_create_gui_effect) X(scr_tooltip_hide) X(scr_inventory_sound_pickdown) X(scr_sfx_play)
#define TRADE_RECORDER(name)                                                              \
  QXL_SCRIPT(trade_##name) {                                                              \
    if (g_log) g_log->push_back(Line(f, #name));                                          \
    if (std::string(#name) == "scr_stat_change" && f.Arg(0).Text() != nullptr) {          \
      Global(money_global) = CValue(Global(money_global).Get().Real() + f.Arg(1).Real()); \
    }                                                                                     \
  }                                                                                       \
  CVariableBinding trade_global_##name{#name};
TRADE_RECORDERS(TRADE_RECORDER)
#undef TRADE_RECORDER

QXL_SCRIPT(trade_money) { f.Return(Global(money_global).Get()); }
// Bound to trade_money, which answers with the balance whichever stat is asked for.
CVariableBinding g_stat_check{"scr_stat_check"};

std::string T(const CScriptFrame& f, const CValue& v) { return grid_world::Text(f, v); }
// Gives "x,y" and then the flags, as in "0,0 trunk" or "0,12 out". The first space ends the
// coordinates, and callers that want the flags alone cut there.
std::string Where(const CScriptFrame& f, const CValue& inv, int32_t i) {
  return T(f, Var(inv, pl_item_x)[i].Get()) + "," + T(f, Var(inv, pl_item_y)[i].Get()) +
         (Var(inv, pl_item_in_trunk)[i].Get().Bool() ? " trunk" : " out") +
         (Var(inv, pl_item_in_es)[i].Get().Bool() ? " es" : "");
}
// Both shake offsets as "x/y": "2/2" straight after a refused move, "0/0" for an item left at
// rest.
std::string Shake(const CScriptFrame& f, const CValue& owner, int32_t i) {
  return T(f, Var(owner, pl_item_shake_x)[i].Get()) + "/" + T(f, Var(owner, pl_item_shake_y)[i].Get());
}

// The whole 9 x 9 trunk enabled and empty (the test car's own shape leaves out corners).
void OpenTrunk(const CScriptFrame& f, const CValue& inv) {
  for (int32_t x = 0; x < 9; ++x) {
    for (int32_t y = 0; y < 9; ++y) Var(inv, pl_slot_disabled)[x][y] = CValue(false);
  }
  grid_world::ClearHeld(f);
}

// Puts the recorders into the script globals, so calls made through those globals land in the log.
// It needs a live frame, hence the call from inside the world's hook.
void Bind(const CScriptFrame&) {
#define TRADE_BIND(name) Global(trade_global_##name) = CValue::Method(&qxl_Script_trade_##name, nullptr);
  TRADE_RECORDERS(TRADE_BIND)
#undef TRADE_BIND
  Global(g_stat_check) = CValue::Method(&qxl_Script_trade_money, nullptr);
}

// Runs `body` once in a fresh grid world, with the recorders bound and logging into `log`.
std::string RunTrade(GridWorld& w, std::vector<std::string>& log,
                     const std::function<void(const CScriptFrame&, const CValue&)>& body) {
  // Capturing by reference is enough for the run itself, because GridWorld_Run is called before
  // this function returns.
  w.run = [&](const CScriptFrame& f) {
    Bind(f);
    g_log = &log;
    body(f, Inv(f));
    // The log belongs to the caller's test, so the pointer is dropped before that vector can go
    // out of scope.
    g_log = nullptr;
  };
  return GridWorld_Run(w);
}

TEST(ShopTrade, MovesItemsIntoTheFirstFreePlace) {
  GridWorld w;
  std::map<std::string, std::string> got;
  std::vector<std::string> log;
  auto body = [&](const CScriptFrame& f, const CValue& inv) {
    // Runs the move with the inventory as self. The second argument picks the target: false for
    // the trunk, true for the extra space.
    auto move = [&](int32_t i, bool es = false) {
      CallAs(f, inv, qxl_Script_scr_item_move_inside_trunk, {CValue(i), CValue(es)});
    };
    auto fresh = [&] { OpenTrunk(f, inv); };
    fresh();
    // Row 12 lies below the trunk's nine rows and the last argument leaves the trunk flag off, so
    // the item starts outside and has to be moved in.
    grid_world::Put(f, inv, "spare_tire", 0, 12, false);
    move(0);
    got["2x2 empty"] = Where(f, inv, 0);
    fresh();
    grid_world::Put(f, inv, "gum", 0, 0);
    grid_world::Put(f, inv, "gum", 0, 12, false);
    // Marks the first gum's cell as taken. Without it the search would still see 0,0 as free and
    // put the second gum on top of the first.
    places_kit::Call(f, plc_scr_inventory_items_take_space, {inv});
    // The hand and the hover both point at the item being moved, so the expected -1 for each shows
    // that a successful move lets go of it.
    Var(inv, pl_holding_item) = CValue(1);
    Var(inv, pl_hovering_item) = CValue(1);
    move(1);
    got["second small"] = Where(f, inv, 1) + " held " + T(f, Var(inv, pl_holding_item).Get()) + " hover " +
                          T(f, Var(inv, pl_hovering_item).Get());
    // The search goes down a column before trying the next: the gums fill 0,0 and 0,1, so the
    // rotated lamp lands at 0,2. The cells listed are those still empty in the 3 x 2 corner, which
    // leaves out just the two under the gums.
    grid_world::Put(f, inv, "lamp", 0, 12, false, false, true);
    move(2);
    got["rotated lamp"] = Where(f, inv, 2) + " rotated " + T(f, Var(inv, pl_item_rotated)[2].Get()) + " cells " +
                          grid_world::TrueCells(inv, pl_slot_empty, 3, 2);
    // A disabled cell refuses the place although it is free.
    fresh();
    // The plank is two cells wide, so at 0,0 it would also cover 1,0. With that cell disabled, the
    // next place down the column, 0,1, is the answer.
    Var(inv, pl_slot_disabled)[1][0] = CValue(true);
    grid_world::Put(f, inv, "plank", 0, 12, false);
    move(0);
    got["disabled"] = Where(f, inv, 0);
    Var(inv, pl_slot_disabled)[1][0] = CValue(false);
    // Wider than the trunk: it shakes where it lies.
    fresh();
    // The width is changed in the item table, which later cases in this run also read, so the old
    // value is kept and put back afterwards.
    const CValue plankW = Var(Items(f), pl_item_w)[Id(f, "plank").Int()].Get();
    // Ten cells against a trunk of nine columns, so no column can hold it even when every cell is
    // free.
    Var(Items(f), pl_item_w)[Id(f, "plank").Int()] = CValue(10);
    grid_world::Put(f, inv, "plank", 0, 12, false);
    move(0);
    got["too wide"] = Where(f, inv, 0) + " shake " + Shake(f, inv, 0);
    Var(Items(f), pl_item_w)[Id(f, "plank").Int()] = plankW;
    // No place anywhere: it shakes, and the hand keeps it.
    fresh();
    for (int32_t x = 0; x < 9; ++x) {
      for (int32_t y = 0; y < 9; ++y) Var(inv, pl_slot_disabled)[x][y] = CValue(true);
    }
    grid_world::Put(f, inv, "plank", 0, 12, false);
    Var(inv, pl_holding_item) = CValue(0);
    // The count reported as "sounds" is the size of the whole log, so it must start empty, and 0
    // means that none of the recorded scripts ran.
    log.clear();
    move(0);
    got["no place"] = Where(f, inv, 0) + " shake " + Shake(f, inv, 0) + " held " +
                      T(f, Var(inv, pl_holding_item).Get()) + " sounds " + std::to_string(log.size());
    for (int32_t x = 0; x < 9; ++x) {
      for (int32_t y = 0; y < 9; ++y) Var(inv, pl_slot_disabled)[x][y] = CValue(false);
    }
    // Into the extra space and back: both flags, then the trunk alone.
    fresh();
    Var(inv, extra_space_active)[0] = CValue(true);
    f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
    grid_world::Put(f, inv, "gum", 0, 12, false);
    move(0, true);
    // Only the flags are compared here, so the case doesn't depend on which cell of the extra
    // space is chosen.
    got["to es"] = Where(f, inv, 0).substr(Where(f, inv, 0).find(' ') + 1);
    move(0, false);
    got["back"] = Where(f, inv, 0);
  };
  ASSERT_EQ(RunTrade(w, log, body), "");
  const std::map<std::string, std::string> want = {
      {"2x2 empty", "0,0 trunk"},
      {"second small", "0,1 trunk held -1 hover -1"},
      {"rotated lamp", "0,2 trunk rotated true cells 1,0 1,1 2,0 2,1"},
      {"disabled", "0,1 trunk"},
      {"no place", "0,12 out shake 2/2 held 0 sounds 0"},
      {"too wide", "0,12 out shake 2/2"},
      {"to es", "trunk es"},
      {"back", "0,0 trunk"},
  };
  // Looking up a missing key yields an empty string, so a case that never ran fails under its own
  // name.
  for (const auto& [k, v] : want) EXPECT_EQ(got[k], v) << k;
}

// A shop of `type` holding these items in a row (each at table price `price`).
CValue Shop(const CScriptFrame& f, const char* type, std::initializer_list<const char*> devs) {
  // Sets no prices: they come from the item table, which the caller fills beforehand. The shop
  // isn't stepped either, since the tests call the trade scripts directly.
  const CValue shop = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_shop")});
  Var(shop, pl_shop_type) = CValue(type);
  int32_t x = 0;
  for (const char* d : devs) {
    // Steps of two columns give a two-cell plank its full width and leave a gap after a one-cell
    // item.
    grid_world::Put(f, shop, d, x, 0);
    x += 2;
  }
  places_kit::Call(f, plc_scr_inventory_items_take_space, {shop});
  return shop;
}
// Device names in slot order, so a purchase that closes the gap shows up as a shorter list in the
// same order.
std::string Devs(const CScriptFrame& f, const CValue& owner) {
  std::string out;
  for (int32_t i = 0; i < Var(owner, pl_items).Int(); ++i) {
    out += (i ? " " : "") + T(f, f.Call(qxl_Script_scr_item_get_devname, {Var(owner, pl_item)[i].Get()}));
  }
  return out;
}
// Keeps the sound calls and the receipt effect in the order they were made. Stat changes, triggers
// and tooltip calls are dropped, so a silent purchase gives an empty string.
std::string Sounds(const std::vector<std::string>& log) {
  std::string out;
  for (const std::string& l : log) {
    if (l.rfind("scr_sfx_play", 0) == 0 || l.rfind("scr_inventory_sound_pickdown", 0) == 0 ||
        l.rfind("scr_create_gui_effect", 0) == 0) {
      out += (out.empty() ? "" : " ") + l;
    }
  }
  return out;
}

TEST(ShopTrade, BuysAtOnceAndSells) {
  GridWorld w;
  std::map<std::string, std::string> got;
  std::vector<std::string> log;
  auto body = [&](const CScriptFrame& f, const CValue& inv) {
    Var(inv, pl_mode) = CValue("normal");
    // Comparing through std::string compares the text and not the pointers. The roof cargo costs
    // 20, the other four 10.
    for (const char* dev : {"gum", "pebble", "plank", "roof_cargo", "sunglasses"}) {
      Var(Items(f), pl_item_price)[Id(f, dev).Int()] = CValue(dev == std::string("roof_cargo") ? 20 : 10);
    }
    // Each purchase starts from a given balance and an empty log, and the result reads "balance |
    // sounds".
    auto buy = [&](const CValue& shop, int32_t slot, double money) {
      Global(money_global) = CValue(money);
      log.clear();
      w.calls.clear();
      CallAs(f, shop, qxl_Script_scr_shop_insta_buy, {CValue(slot)});
      return T(f, Global(money_global).Get()) + " | " + Sounds(log);
    };
    OpenTrunk(f, inv);
    // Zero table charges make the sunglasses an item without uses, which the selling part relies
    // on further down.
    Var(Items(f), pl_item_charges)[Id(f, "sunglasses").Int()] = CValue(0);
    // 10 x 1.25 = 12.5, unrounded; equal money (within the engine's tolerance) buys, with table charges.
    CValue shop = Shop(f, "market", {"gum", "pebble", "sunglasses", "plank", "egg_jar"});
    // The shop's own slot says 1 charge, yet the bought gum is expected with 2, so the count must
    // come from the item table and not from the slot.
    Var(shop, pl_item_charges)[0] = CValue(1);
    // The balance is 0.000005 short of 12.5 and the purchase still goes through, leaving
    // -0.000005, which prints as "-0.00".
    got["exact"] = buy(shop, 0, 12.499995);
    // A purchase is appended to the car's list, so the last index is the new entry.
    const int32_t last = Var(inv, pl_items).Int() - 1;
    got["bought entry"] = T(f, f.Call(qxl_Script_scr_item_get_devname, {Var(inv, pl_item)[last].Get()})) + " " +
                          Where(f, inv, last) + " charges " + T(f, Var(inv, pl_item_charges)[last].Get()) + " quest " +
                          T(f, Var(inv, pl_item_quest)[last].Get());
    // Slot 2 of the four left goes; the later slots move down.
    got["shift before"] = Devs(f, shop);
    // Slots count from 0, so index 1 is the sunglasses: "pebble sunglasses plank egg_jar" becomes
    // "pebble plank egg_jar".
    buy(shop, 1, 100);
    got["shift"] = Devs(f, shop) + " held " + T(f, Var(shop, pl_holding_item).Get());
    // Short of money: only the refusal sound, whether or not there is room.
    got["short"] = buy(shop, 0, 1);
    // The extra space is the target but not active, so nothing fits. A balance of 1 still gives
    // sound 415 and no shake, which shows that money is tested before room.
    Var(inv, pl_mode) = CValue("extra_space");
    got["short no room"] = buy(shop, 0, 1);
    got["short no room"] += " shake " + Shake(f, shop, 0);
    // With enough money the lack of room decides: the balance stays at 100, no sound plays, the
    // item shakes and the stock keeps it.
    got["no room"] = buy(shop, 0, 100);
    got["no room"] += " shake " + Shake(f, shop, 0) + " stock " + Devs(f, shop);
    // With the extra space on show, a bought item lands there with both flags.
    Var(inv, extra_space_active)[0] = CValue(true);
    f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
    buy(shop, 0, 100);
    const int32_t es = Var(inv, pl_items).Int() - 1;
    got["bought into es"] = Where(f, inv, es).substr(Where(f, inv, es).find(' ') + 1);
    Var(inv, extra_space_active)[0] = CValue(false);
    f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
    Var(inv, pl_mode) = CValue("normal");
    f.Call(fn_instance_destroy, {shop});
    // Home: the put-down sound only; a refusal is silent. Supermarkets of both spellings print a receipt.
    shop = Shop(f, "home", {"gum", "pebble"});
    // A multiplier of 0 brings the price to nothing, so an empty purse can buy. With 1 the same
    // purse falls short.
    Var(shop, pl_buy_multiplier) = CValue(0);
    got["home"] = buy(shop, 0, 0);
    Var(shop, pl_buy_multiplier) = CValue(1);
    got["home short"] = buy(shop, 0, 0);
    f.Call(fn_instance_destroy, {shop});
    for (const char* type : {"supermarket", "super_market", "dealer"}) {
      shop = Shop(f, type, {"gum"});
      // The receipt is expected at depth -3, one less than the depth set here, and at the two
      // coordinates stored in the shop.
      Game_SetDepth(f, -2);
      Var(shop, pl_receipt_effect_x) = CValue(416);
      Var(shop, pl_receipt_effect_y) = CValue(130);
      got[std::string("receipt ") + type] = buy(shop, 0, 100);
      f.Call(fn_instance_destroy, {shop});
    }
    // While shoplifting, a one-cell item is free and any purchase ends it.
    shop = Shop(f, "dealer", {"plank", "gum"});
    Var(shop, pl_shoplifting) = CValue(true);
    // The gum is slot 1. Once it is gone the plank stays at slot 0, which the second purchase
    // uses.
    got["lift small"] = buy(shop, 1, 0).substr(0, 1);
    got["lift small"] += " " + T(f, Var(shop, pl_shoplifting).Get());
    Var(shop, pl_shoplifting) = CValue(true);
    // Cleared by hand so that the true expected afterwards can only come from the plank's
    // purchase, which is paid in full: 100 - 12.5 = 87.50.
    Var(shop, pl_shoplifted) = CValue(false);
    got["lift large"] = buy(shop, 0, 100).substr(0, 5);
    got["lift large"] += " " + T(f, Var(shop, pl_shoplifting).Get()) + " " + T(f, Var(shop, pl_shoplifted).Get());
    f.Call(fn_instance_destroy, {shop});
    // Selling: 20 x 0.5 x 0.5 x 1/4; an item without uses at price x factor; none left at 0, still removed.
    grid_world::ClearHeld(f);
    // An empty shop is enough, as it only serves as the buyer passed to the sale scripts.
    shop = Shop(f, "dealer", {});
    grid_world::Put(f, inv, "roof_cargo", 0, 0);
    Var(inv, pl_item_charges)[0] = CValue(1);
    grid_world::Put(f, inv, "sunglasses", 1, 0);
    // These 7 charges must not count: the table gives sunglasses none, so the sale pays 10 x 0.5 =
    // 5.
    Var(inv, pl_item_charges)[1] = CValue(7);
    grid_world::Put(f, inv, "roof_cargo", 2, 0);
    Var(inv, pl_item_charges)[2] = CValue(0);
    // A quest number on the entry makes its sale report scr_quest_fail(7), while the other two
    // sales report no failure.
    Var(inv, pl_item_quest)[2] = CValue(7);
    places_kit::Call(f, plc_scr_inventory_items_take_space, {inv});
    // Points hand and hover at the slot before selling, so -1/-1 afterwards proves that the sale
    // cleared both.
    auto sell = [&](int32_t slot) {
      Global(money_global) = CValue(0);
      log.clear();
      w.calls.clear();
      Var(inv, pl_holding_item) = CValue(slot);
      Var(inv, pl_hovering_item) = CValue(slot);
      CallAs(f, inv, qxl_Script_scr_sell_item, {CValue(slot), shop});
      // A sold trunk entry becomes -1 in place and the list keeps its length, so the indices 1 and
      // 2 stay valid for the next sales.
      std::string out = T(f, Global(money_global).Get()) + " slot " + T(f, Var(inv, pl_item)[slot].Get()) + " " +
                        T(f, Var(inv, pl_item_in_trunk)[slot].Get()) + " held " +
                        T(f, Var(inv, pl_holding_item).Get()) + "/" + T(f, Var(inv, pl_hovering_item).Get());
      // The world's own calls are joined before the recorders' log, so the string doesn't show the
      // order between the two groups.
      for (const std::string& c : w.calls) out += " " + c;  // the quest failure
      for (const std::string& l : log) {
        if (l.rfind("scr_stat_change", 0) != 0) out += " " + l;
      }
      return out;
    };
    got["sell part used"] = sell(0);
    got["sell no uses"] = sell(1);
    got["sell none left"] = sell(2);
    got["sell none left"] +=
        " items " + T(f, Var(inv, pl_items).Get()) + " cell " + T(f, Var(inv, pl_slot_empty)[2][0].Get());
    // The glovebox: the sold entry leaves its list at once, the later one moves up.
    int32_t k = 0;
    // A glovebox entry is spread over parallel arrays, so every field is filled at the same index,
    // and the count is set separately after the loop.
    for (const char* dev : {"gum", "pebble"}) {
      Var(inv, pl_gb_item)[k] = Id(f, dev);
      Var(inv, gbX)[k] = CValue(k);
      Var(inv, gbY)[k] = CValue(0);
      Var(inv, pl_gb_item_charges)[k] = CValue(2);
      Var(inv, pl_gb_item_quest)[k] = CValue(-1);
      Var(inv, gbIn)[k] = CValue(true);
      ++k;
    }
    Var(inv, gbItems) = CValue(2);
    Global(money_global) = CValue(0);
    CallAs(f, inv, qxl_Script_scr_sell_item_gb, {CValue(0), shop});
    // 10 x 0.5 = 5 is paid for the gum. The count drops to 1 and the pebble takes index 0, unlike
    // the trunk, where a sold slot stays behind.
    got["sell gb"] = T(f, Global(money_global).Get()) + " count " + T(f, Var(inv, gbItems).Get()) + " first " +
                     (Var(inv, pl_gb_item)[0].Get() == Id(f, "pebble") ? "pebble" : "other");
    f.Call(fn_instance_destroy, {shop});
  };
  ASSERT_EQ(RunTrade(w, log, body), "");
  const std::map<std::string, std::string> want = {
      {"exact", "-0.00 | scr_sfx_play(414, false) scr_inventory_sound_pickdown()"},
      {"bought into es", "trunk es"},
      {"bought entry", "gum 0,0 trunk charges 2 quest -1"},
      {"shift before", "pebble sunglasses plank egg_jar"},
      {"shift", "pebble plank egg_jar held -1"},
      {"short", "1 | scr_sfx_play(415, false)"},
      {"short no room", "1 | scr_sfx_play(415, false) shake 0/0"},
      {"no room", "100 |  shake 2/2 stock pebble plank egg_jar"},
      {"home", "0 | scr_inventory_sound_pickdown()"},
      {"home short", "0 | "},
      {"receipt supermarket",
       "87.50 | scr_sfx_play(414, false) scr_inventory_sound_pickdown() scr_create_gui_effect(416, 130, 4287, -3, 0, "
       "16777215, 1)"},
      {"receipt super_market",
       "87.50 | scr_sfx_play(414, false) scr_inventory_sound_pickdown() scr_create_gui_effect(416, 130, 4287, -3, 0, "
       "16777215, 1)"},
      {"receipt dealer", "87.50 | scr_sfx_play(414, false) scr_inventory_sound_pickdown()"},
      {"lift small", "0 false"},
      {"lift large", "87.50 false true"},
      {"sell gb", "5 count 1 first pebble"},
      {"sell part used",
       "1.25 slot -1 false held -1/-1 scr_sfx_play(413, false) scr_trigger_item_sold(15) scr_tooltip_hide()"},
      {"sell no uses",
       "5 slot -1 false held -1/-1 scr_sfx_play(413, false) scr_trigger_item_sold(11) scr_tooltip_hide()"},
      {"sell none left",
       "0 slot -1 false held -1/-1 scr_quest_fail(7) scr_sfx_play(413, false) scr_trigger_item_sold(15) "
       "scr_tooltip_hide() "
       "items 3 cell true"},
  };
  for (const auto& [k, v] : want) EXPECT_EQ(got[k], v) << k;
}

#undef TRADE_RECORDERS

}  // namespace shop_trade_test
