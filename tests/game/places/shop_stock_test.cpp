// A shop's stock and screen on the real shop object and item table (the
// shops' world, tests/game/places/shops_world.h): the price factors by type,
// the random stock and its special-item rules, the first-fit packing of a
// loadout, the backdrops and ambience by type, the open-shop lookup, and
// what opening the screen does with riders' perks, the home and the garage.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/inventory/InventoryScripts.h"
#include "game/places/ShopBindings.h"
#include "tests/game/places/shops_world.h"

namespace shop_stock_test {

using places_world::Obj;
using places_world::T;
using shops_world::Item;
using shops_world::Pool;
using shops_world::Stock;

QXL_BUILTIN(random_set_seed);

// The script answers set up in World read this by reference at each call, so a test changes a rule
// between two shops by assigning a field. It must outlive the world.
struct Rules {
  std::set<std::string> upgrades, traits, perks, quests;
  bool chance = true;        // every percent chance succeeds
  bool loadoutKnown = true;  // the "return" loadout exists
  bool gamepad = false;
};

StatsWorld World(Rules& r) {
  StatsWorld w = PlacesWorld_Make();
  w.create = [prev = w.create](const CScriptFrame& f) {
    if (prev) prev(f);
    ShopsWorld_BindStandIns();
  };
  auto in = [](const std::set<std::string>& s, const CScriptFrame& f) { return CValue(s.count(T(f.Arg(0))) != 0); };
  // The id of an upgrade is its own name here, so scr_upgrade_got is later asked with text that
  // can be found in Rules::upgrades. Quests work the same way.
  w.answers["scr_upgrade_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
  w.answers["scr_upgrade_got"] = [&r, in](const CScriptFrame& f) { return in(r.upgrades, f); };
  w.answers["scr_got_trait"] = [&r, in](const CScriptFrame& f) { return in(r.traits, f); };
  w.answers["scr_hh_got_perk"] = [&r, in](const CScriptFrame& f) { return in(r.perks, f); };
  w.answers["scr_quest_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
  w.answers["scr_quest_got"] = [&r, in](const CScriptFrame& f) { return in(r.quests, f); };
  // Ignores the percentage asked for: all chance rolls succeed or all fail, which makes the
  // special-item rules repeatable.
  w.answers["scr_percent_chance"] = [&r](const CScriptFrame&) { return CValue(r.chance); };
  // Only "return" has a loadout, at index 0. Any other name, or loadoutKnown set to false, answers
  // -1.
  w.answers["scr_cc_loadout_get_id"] = [&r](const CScriptFrame& f) {
    return CValue(r.loadoutKnown && T(f.Arg(0)) == "return" ? 0 : -1);
  };
  w.answers["input_player_using_gamepad"] = [&r](const CScriptFrame&) { return CValue(r.gamepad); };
  // Turns an ambience name into a marked text, so the logged ambience change shows which name was
  // asked for.
  w.answers["scr_sound_ambience_get_asset"] = [](const CScriptFrame& f) {
    return CValue(("amb:" + T(f.Arg(0))).c_str());
  };
  return w;
}

// A pool of -1 makes a shop without stock. The tests use this where only the type matters.
CValue NewShop(const CScriptFrame& f, const CValue& pool, const char* type) {
  return f.Call(qxl_Script_scr_create_shop, {pool, CValue(type)});
}
double Field(const CScriptFrame& f, const CValue& i, const CVariableBinding& b) { return f.Of(i, b).Get().Real(); }
int32_t Items(const CScriptFrame& f, const CValue& shop) { return f.Of(shop, pl_items).Get().Int(); }
// Copies of item `dev` in a shop's stock.
int Copies(const CScriptFrame& f, const CValue& shop, const char* dev) {
  int n = 0;
  const CValue id = Item(f, dev);
  for (int32_t i = 0; i < Items(f, shop); ++i) n += f.Of(shop, pl_item)[i].Get() == id;
  return n;
}
void Destroy(const CScriptFrame& f, const CValue& i) { f.Call(plfn_instance_destroy, {i}); }

// Writes loadout 0 of the bare loadout table.
void Loadout(const CScriptFrame& f, std::initializer_list<const char*> devs) {
  const CValue cc = Obj(f, "obj_cc_list");
  const CValue list = f.Call(plfn_array_create, {CValue(0)});
  CValue items = list;
  int32_t i = 0;
  // A null name is stored as -1, a gap in the loadout. The gap is still counted: {"plank",
  // nullptr, "gum"} gives a count of 3.
  for (const char* d : devs) items[i++] = d == nullptr ? CValue(-1) : Item(f, d);
  f.Of(cc, pl_loadout_items)[0] = CValue(i);
  f.Of(cc, pl_loadout_item)[0] = items;
}

// Each check writes a labelled text into got during the run, and the whole map is compared
// afterwards. One wrong result therefore doesn't hide the others.
TEST(ShopStock, FactorsStockRulesAndPacking) {
  Rules r;
  StatsWorld w = World(r);
  std::map<std::string, std::string> got;
  std::string err = ShopsWorld_Run(w, 3, [&](const CScriptFrame& f, int) {
    places_world::Make(f, "obj_shops_cc_list");
    f.Of(places_world::Make(f, "obj_shops_inventory"), pl_items) = CValue(0);
    const CValue none(-1);
    // Price factors by type, upgrades and traits.
    struct Case {
      const char* type;
      std::set<std::string> upgrades, traits;
    };
    // The "+" in a label marks cases with an upgrade, which keeps the two garage cases apart. The
    // garage's buying factor falls from 1.25 to 0.6 with its flag and the trait, and a gas station
    // or supermarket with its own flag gets 1. The dealer holds the gas station's flag and the
    // mechanic holds the garage's, and both stay at 1.25.
    for (const Case& c : std::vector<Case>{{"garage", {"flag_garage"}, {"mechanic"}},
                                           {"garage", {}, {}},
                                           {"gas_station", {"flag_gas"}, {}},
                                           {"supermarket", {"flag_supermarket"}, {}},
                                           {"mechanic", {"flag_garage"}, {"mechanic"}},
                                           {"home", {}, {}},
                                           {"thrift", {}, {}},
                                           {"dealer", {"flag_gas"}, {"mechanic"}}}) {
      // The rules are set before the shop is made, and the shop is destroyed after each case so
      // that no later case finds it.
      r.upgrades = c.upgrades;
      r.traits = c.traits;
      const CValue s = NewShop(f, none, c.type);
      got[std::string("factors ") + c.type + (c.upgrades.empty() ? "" : "+")] =
          T(f.Of(s, pl_buy_multiplier).Get()) + "/" + T(f.Of(s, pl_sell_multiplier).Get());
      Destroy(f, s);
    }
    r.upgrades.clear();
    r.traits.clear();
    // Five items: those five, packed from the top-left cell; the pool stays as it was.
    const CValue five = Pool(f, {"gum", "plank", "lamp", "pebble", "cheese"});
    // The pool's entries are written out before and after the shop is made and compared at the end
    // of the test. Stocking a shop must not remove or reorder entries in the caller's array.
    std::string before;
    for (int32_t i = 0; i < five.Length(); ++i) before += T(five[i]) + " ";
    got["pool before"] = before;
    CValue s = NewShop(f, five, "dealer");
    std::multiset<std::string> devs;
    for (int32_t i = 0; i < Items(f, s); ++i)
      devs.insert(T(f.Call(qxl_Script_scr_item_get_devname, {f.Of(s, pl_item)[i].Get()})));
    // A total of 5 together with all five names present means each item came exactly once.
    got["five"] = std::to_string(Items(f, s)) + " " +
                  std::string(devs.count("gum") && devs.count("plank") && devs.count("lamp") && devs.count("pebble") &&
                                      devs.count("cheese")
                                  ? "all"
                                  : "missing") +
                  " first@" + T(f.Of(s, pl_item_x)[0].Get()) + "," + T(f.Of(s, pl_item_y)[0].Get());
    std::string pool;
    for (int32_t i = 0; i < five.Length(); ++i) pool += T(five[i]) + " ";
    got["pool after"] = pool;
    Destroy(f, s);
    // Forty entries: 20 to 32 draws.
    CValue forty = f.Call(plfn_array_create, {CValue(0)});
    for (int32_t i = 0; i < 40; ++i) forty[i] = Item(f, "pebble");
    std::set<int32_t> counts;
    bool inRange = true;
    // Fixed seeds make the draws repeatable. Each count must lie in the range, and at least two of
    // the six must differ, which shows that the number is drawn and not constant.
    for (int seed = 1; seed <= 6; ++seed) {
      f.Call(fn_random_set_seed, {CValue(seed)});
      s = NewShop(f, forty, "dealer");
      counts.insert(Items(f, s));
      inRange = inRange && Items(f, s) >= 20 && Items(f, s) <= 32;
      Destroy(f, s);
    }
    got["forty"] = std::string(inRange ? "in 20..32" : "out of range") + (counts.size() > 1 ? " varied" : " fixed");
    // A market: 2 or 3 of each item but cds, coffee 3 to 5; its first draw is a cd.
    bool market = true, firstCd = true;
    for (int seed = 1; seed <= 5; ++seed) {
      f.Call(fn_random_set_seed, {CValue(seed)});
      s = NewShop(f, Pool(f, {"plank", "pebble", "coffee", "gum", "lamp"}), "market");
      // Neither tape is in the pool given above, so a tape in the first entry must have been added
      // by the shop itself.
      firstCd =
          firstCd && (f.Of(s, pl_item)[0].Get() == Item(f, "tape_a") || f.Of(s, pl_item)[0].Get() == Item(f, "tape_b"));
      for (const char* dev : {"plank", "pebble", "gum", "lamp"}) {
        const int n = Copies(f, s, dev);
        // Zero copies is allowed, because an item of the pool may not be drawn at all. One copy,
        // or more than three, is wrong.
        market = market && (n == 0 || n == 2 || n == 3);
      }
      const int coffee = Copies(f, s, "coffee");
      market = market && (coffee == 0 || (coffee >= 3 && coffee <= 5));
      // The two tapes are counted together: one cd in all, so cds are neither repeated nor drawn
      // again.
      market = market && Copies(f, s, "tape_a") + Copies(f, s, "tape_b") == 1;
      Destroy(f, s);
    }
    got["market"] = std::string(market ? "copies ok" : "copies wrong") + (firstCd ? " first cd" : " no cd first");
    s = NewShop(f, Pool(f, {"pebble", "gum"}), "thrift");
    // The pool has no cd here either, so the type of the first entry, looked up in the item table
    // by its id, shows the one the shop added.
    got["thrift first"] = T(places_kit::Read(f, "obj_item_list", pl_item_type)[f.Of(s, pl_item)[0].Get().Int()]);
    Destroy(f, s);
    // A gas station: without the allowance every cd is cigarettes; with it the cds stay.
    r.chance = false;
    // Both tapes of the pool turn into cigarettes and the gum stays, which gives 0 cds and 2
    // cigarettes.
    s = NewShop(f, Pool(f, {"tape_a", "tape_b", "gum"}), "gas_station");
    got["gas no cds"] = std::to_string(Copies(f, s, "tape_a") + Copies(f, s, "tape_b")) + " cds, " +
                        std::to_string(Copies(f, s, "cigarettes")) + " cigarettes";
    Destroy(f, s);
    r.chance = true;
    s = NewShop(f, Pool(f, {"tape_a", "gum"}), "gas_station");
    got["gas cds"] = std::string(Copies(f, s, "tape_a") + Copies(f, s, "tape_b") >= 1 ? "cds kept" : "no cds") + ", " +
                     std::to_string(Copies(f, s, "cigarettes")) + " cigarettes";
    Destroy(f, s);
    // The roll cage comes first while the race is on; a disabled first draw is lost.
    r.quests = {"race"};
    // The pool offers one pebble, yet the stock is the roll cage alone: the cage takes the place
    // of the only draw.
    s = NewShop(f, Pool(f, {"pebble"}), "mechanic");
    got["cage race"] = Stock(f, s);
    Destroy(f, s);
    // The quest is still on here. Having the upgrade is enough to bring the pebble back.
    r.upgrades = {"roll_cage"};
    s = NewShop(f, Pool(f, {"pebble"}), "mechanic");
    got["cage fitted"] = Stock(f, s);
    Destroy(f, s);
    r.upgrades.clear();
    r.quests.clear();
    // The flag is set in the shared item table and stays for the rest of the run. The lost draw
    // isn't repeated, so a pool of this one item leaves the shop empty.
    f.Of(Obj(f, "obj_item_list"), pl_item_disabled)[Item(f, "broken_radio").Int()] = CValue(true);
    s = NewShop(f, Pool(f, {"broken_radio"}), "dealer");
    got["disabled"] = std::to_string(Items(f, s));
    Destroy(f, s);
    // Home: exactly the "return" loadout from (0, 0), the -1 entry skipped; no loadout, no stock.
    Loadout(f, {"plank", nullptr, "gum"});
    // The pool's pebble and lamp must not appear. The plank covers x 0 and 1, so the gum lands at
    // (2, 0), and the gap between them takes no cell.
    s = NewShop(f, Pool(f, {"pebble", "lamp"}), "home");
    got["home"] = Stock(f, s) + " buy " + T(f.Of(s, pl_buy_multiplier).Get());
    Destroy(f, s);
    r.loadoutKnown = false;
    s = NewShop(f, Pool(f, {"pebble"}), "home");
    got["home no loadout"] = std::to_string(Items(f, s));
    Destroy(f, s);
    // Pool -1: no stock, but the type's backdrop.
    s = NewShop(f, none, "dealer");
    got["no pool"] = std::to_string(Items(f, s)) + " bg " + T(f.Of(s, pl_shop_main_bg).Get()) + "/" +
                     T(f.Of(s, pl_shop_inv_bg).Get());
    // First fit of loadouts into a shop that held items (the table caps widths; this board is ten cells wide).
    f.Of(Obj(f, "obj_item_list"), pl_item_w)[Item(f, "wide_board").Int()] = CValue(10);
    struct Pack {
      const char* name;
      std::vector<const char*> devs;
    };
    // The same shop is refilled for each case, so every expected stock also shows that the
    // previous items and their cells were cleared. Nine gums fill the first row and the tenth
    // starts the next. Nine crates of 3 by 3 fill the grid and the tenth is left out. The board
    // that is too wide is skipped, and the gum after it still gets (0, 0).
    for (const Pack& p : std::vector<Pack>{
             {"ten small", std::vector<const char*>(10, "gum")},
             {"small then wide", {"gum", "plank"}},
             {"ten crates", std::vector<const char*>(10, "crate")},
             {"too wide", {"wide_board", "gum"}},
         }) {
      const CValue cc = Obj(f, "obj_cc_list");
      CValue list = f.Call(plfn_array_create, {CValue(0)});
      for (size_t i = 0; i < p.devs.size(); ++i) list[int32_t(i)] = Item(f, p.devs[i]);
      // Loadout 1 is used, so loadout 0 from the home cases stays as it was.
      f.Of(cc, pl_loadout_items)[1] = CValue(int32_t(p.devs.size()));
      f.Of(cc, pl_loadout_item)[1] = list;
      // In "small then wide" the gum takes (0, 0) and the plank goes to (2, 0), so cell 1 stays
      // free: the row reads "#.##.....".
      f.Call(qxl_Script_scr_shop_set_items, {s, CValue(1)});
      std::string free;
      // Draws the first two rows of the cell map, "." for a free cell, "#" for a taken one and "|"
      // after each row. Lower rows show only through the positions in the stock text.
      for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 9; ++x) free += f.Of(s, pl_slot_empty)[x][y].Get().Bool() ? "." : "#";
        free += "|";
      }
      got[std::string("pack ") + p.name] = Stock(f, s) + " " + free;
    }
    // A placed entry's fields.
    got["entry"] = T(f.Of(s, pl_item_charges)[0].Get()) + " " + T(f.Of(s, pl_item_quest)[0].Get()) + " " +
                   T(f.Of(s, pl_item_rotated)[0].Get()) + " " + T(f.Of(s, pl_item_in_trunk)[0].Get()) + " " +
                   T(f.Of(s, pl_item_in_es)[0].Get()) + " " + T(f.Of(s, pl_item_shake_x)[0].Get());
    Destroy(f, s);
  });
  // Checked before the results, since a run that stopped early would leave labels missing and bury
  // its own error under many mismatches.
  ASSERT_EQ(err, "");
  const std::map<std::string, std::string> want = {
      {"factors garage+", "0.6/0.5"},
      {"factors garage", "1.25/0.5"},
      {"factors gas_station+", "1/0.5"},
      {"factors supermarket+", "1/0.5"},
      {"factors mechanic+", "1.25/0.5"},
      {"factors home", "0/0.5"},
      {"factors thrift", "1.25/1"},
      {"factors dealer+", "1.25/0.5"},
      {"five", "5 all first@0,0"},
      {"forty", "in 20..32 varied"},
      {"market", "copies ok first cd"},
      {"thrift first", "cd"},
      {"gas no cds", "0 cds, 2 cigarettes"},
      {"gas cds", "cds kept, 0 cigarettes"},
      {"cage race", "upg_roll_cage@0,0"},
      {"cage fitted", "pebble@0,0"},
      {"disabled", "0"},
      {"home", "plank@0,0 gum@2,0 buy 0"},
      {"home no loadout", "0"},
      {"no pool", "0 bg 3827/3836"},
      {"pack ten small",
       "gum@0,0 gum@1,0 gum@2,0 gum@3,0 gum@4,0 gum@5,0 gum@6,0 gum@7,0 gum@8,0 gum@0,1 #########|#........|"},
      {"pack small then wide", "gum@0,0 plank@2,0 #.##.....|.........|"},
      {"pack ten crates",
       "crate@0,0 crate@3,0 crate@6,0 crate@0,3 crate@3,3 crate@6,3 crate@0,6 crate@3,6 crate@6,6 "
       "#########|#########|"},
      {"pack too wide", "gum@0,0 #........|.........|"},
      {"entry", "4 -1 false true false 0"},
  };
  // A label that was never written reads as an empty text here and fails against its expected
  // value, so a skipped check doesn't pass unnoticed.
  for (const auto& [k, v] : want) EXPECT_EQ(got[k], v) << k;
  EXPECT_EQ(got["pool after"], got["pool before"]);
}

// Puts entries by hand into a shop (as a save would), then recomputes its cells.
void Put(const CScriptFrame& f, const CValue& shop, std::initializer_list<const char*> devs) {
  // Entries stand two cells apart in row 4: the first at (0, 4), the fourth at (6, 4). The
  // expected texts rely on this, for example "plank@6,4".
  int32_t x = 0;
  for (const char* d : devs) {
    // The count before the append is the new entry's index. It is raised only after all fields of
    // the entry are written.
    const int32_t n = Items(f, shop);
    f.Of(shop, pl_item)[n] = Item(f, d);
    f.Of(shop, pl_item_x)[n] = CValue(x);
    f.Of(shop, pl_item_y)[n] = CValue(4);
    f.Of(shop, pl_item_rotated)[n] = CValue(false);
    f.Of(shop, pl_item_in_trunk)[n] = CValue(true);
    f.Of(shop, pl_item_in_es)[n] = CValue(false);
    f.Of(shop, pl_item_quest)[n] = CValue(-1);
    f.Of(shop, pl_item_charges)[n] = CValue(1);
    f.Of(shop, pl_item_shake_x)[n] = CValue(0);
    f.Of(shop, pl_item_shake_y)[n] = CValue(0);
    f.Of(shop, pl_items) = CValue(n + 1);
    x += 2;
  }
  // The cell map is worked out once, after all entries are in, from their final positions.
  places_kit::Call(f, plc_scr_inventory_items_take_space, {shop});
}

// The steps share one world, so the order matters: the rules, the call log and the road
// controller's fields carry over from one step to the next unless they are reset.
TEST(ShopStock, BackdropsAmbienceLookupAndOpening) {
  Rules r;
  StatsWorld w = World(r);
  std::map<std::string, std::string> got;
  std::string err = ShopsWorld_Run(w, 3, [&](const CScriptFrame& f, int) {
    const CValue inv = places_world::Make(f, "obj_shops_inventory");
    f.Of(inv, pl_items) = CValue(0);
    const CValue none(-1);
    // Backdrops and ambience by type; unknown types keep the object's pair and the ambience.
    for (const char* type : {"gas_station", "gasstation", "supermarket", "super_market", "dealer", "drug_dealer",
                             "mechanic", "market", "thrift", "garage", "home", "cafe", "pub", "bar", "race"}) {
      const CValue s = NewShop(f, none, type);
      // Cleared after the shop is made, so that only calls made by scr_shop_set_ambience can be
      // picked up below.
      w.calls.clear();
      f.Call(qxl_Script_scr_shop_set_ambience, {s});
      std::string amb = "none";
      for (const std::string& c : w.calls) {
        // The prefix is 26 characters long and the closing bracket is one more.
        // "scr_sound_ambience_change(amb:home)" has 35 characters, so 8 are kept: "amb:home". The
        // bracket in the prefix keeps out the longer name that ends in _back_to_outside.
        if (c.rfind("scr_sound_ambience_change(", 0) == 0) amb = c.substr(26, c.size() - 27);
      }
      got[std::string("look ") + type] =
          T(f.Of(s, pl_shop_main_bg).Get()) + "/" + T(f.Of(s, pl_shop_inv_bg).Get()) + " " + amb;
      Destroy(f, s);
    }
    // The open shop: the last active one in instance order, -1 with none.
    got["active none"] = T(f.Call(qxl_Script_scr_get_active_shop));
    // The first shop is created before the second, and the check below relies on that order.
    const CValue a = NewShop(f, none, "dealer"), b = NewShop(f, none, "dealer");
    f.Of(a, pl_active) = CValue(true);
    f.Of(b, pl_active) = CValue(true);
    got["active two"] = f.Call(qxl_Script_scr_get_active_shop) == b ? "last" : "other";
    // Hiding the later shop makes the look-up fall back to the earlier one, which is still active.
    f.Call(qxl_Script_scr_hide_shop, {b});
    got["active hidden"] = f.Call(qxl_Script_scr_get_active_shop) == a ? "first" : "other";
    Destroy(f, a);
    f.Call(qxl_Script_scr_delete_shop, {b});
    got["deleted"] = T(f.Call(plfn_instance_exists, {b}));
    // Opening with a shoplifter and a vegan aboard: the scan sees the jerky before the filter takes it.
    r.perks = {"shoplifting", "hh_forced_vegan"};
    const CValue rc = Obj(f, "obj_road_controller");
    // Starts from another mode, so that "shopping" in the later check must come from opening a
    // shop.
    f.Of(rc, pl_dest_mode) = CValue("normal");
    CValue s = NewShop(f, none, "dealer");
    Put(f, s, {"cheese", "dog_food", "jerky", "plank"});
    w.calls.clear();
    // The cheese and the jerky go, while the dog food and the plank keep their places at x 2 and
    // 6: the filter doesn't pack the stock again.
    f.Call(qxl_Script_scr_show_shop, {s});
    got["vegan"] = Stock(f, s) + " lift " + T(f.Of(s, pl_shoplifting).Get());
    const CValue lifted = NewShop(f, none, "dealer");
    // Only a plank is left after the filter, and a plank alone gives no shoplifting chance, as a
    // later step shows. The chance being true here therefore proves that the scan ran before the
    // jerky was removed.
    Put(f, lifted, {"jerky", "plank"});
    f.Call(qxl_Script_scr_show_shop, {lifted});
    got["lift before filter"] = Stock(f, lifted) + " lift " + T(f.Of(lifted, pl_shoplifting).Get());
    Destroy(f, lifted);
    // Opening the other shop in between pointed the inventory at it, so this shop is opened again
    // before the links are checked. The log was last cleared before the first opening, which is
    // why three top-bar calls are expected.
    f.Call(qxl_Script_scr_show_shop, {s});
    got["shop open"] = T(f.Of(s, pl_active).Get()) + " " + T(f.Of(rc, pl_dest_mode).Get()) + " " +
                       (f.Of(inv, pl_shop).Get() == s ? "traded" : "-") + " " +
                       (f.Of(inv, pl_active_shop).Get() == s ? "active" : "-") + " " +
                       testing::PrintToString(StatsWorld_Calls(w, "scr_top_close_button_right_activate"));
    Destroy(f, s);
    // Without small items the chance is lost; once shoplifted, an old chance stays.
    r.perks = {"shoplifting"};
    s = NewShop(f, none, "dealer");
    Put(f, s, {"plank"});
    // Set to true beforehand, so that false afterwards shows that opening the shop took the chance
    // away.
    f.Of(s, pl_shoplifting) = CValue(true);
    f.Call(qxl_Script_scr_show_shop, {s});
    got["no small"] = T(f.Of(s, pl_shoplifting).Get());
    // The same stock as before, now with the shoplifted flag set. The chance must survive an
    // opening that would otherwise clear it.
    f.Of(s, pl_shoplifting) = CValue(true);
    f.Of(s, pl_shoplifted) = CValue(true);
    f.Call(qxl_Script_scr_show_shop, {s});
    got["shoplifted"] = T(f.Of(s, pl_shoplifting).Get());
    Destroy(f, s);
    r.perks.clear();
    // Home: the driver sits in the car and the top bar opens as "home".
    s = NewShop(f, none, "home");
    // Both flags start as the opposite of what is expected, so the check fails if opening the shop
    // leaves them alone.
    f.Of(rc, pl_car_draw_driver) = CValue(false);
    f.Of(rc, pl_driver_outside_draw) = CValue(true);
    w.calls.clear();
    f.Call(qxl_Script_scr_show_shop, {s});
    got["home"] = T(f.Of(rc, pl_car_draw_driver).Get()) + " " + T(f.Of(rc, pl_driver_outside_draw).Get()) + " " +
                  testing::PrintToString(StatsWorld_Calls(w, "scr_top_close_button_right_activate"));
    Destroy(f, s);
    // A gamepad player starts on the shop's half; a mouse player's focus stays.
    const CValue input = places_world::Make(f, "obj_shops_input");
    // Starts on "left", so the gamepad opening has to move it to "right". The mouse opening runs
    // first and must leave it unchanged.
    f.Of(input, pl_gamepad_screen_focus) = CValue("left");
    s = NewShop(f, none, "dealer");
    f.Call(qxl_Script_scr_show_shop, {s});
    got["focus mouse"] = T(f.Of(input, pl_gamepad_screen_focus).Get());
    r.gamepad = true;
    f.Call(qxl_Script_scr_show_shop, {s});
    got["focus gamepad"] = T(f.Of(input, pl_gamepad_screen_focus).Get());
    r.gamepad = false;
    Destroy(f, s);
    // The garage's shop: only its own flag and the inventory's open shop.
    s = NewShop(f, none, "garage");
    // Both links are reset first. Afterwards the active shop must be this one, while the shop link
    // still holds -4.
    f.Of(inv, pl_shop) = CValue(-4);
    f.Of(inv, pl_active_shop) = CValue(-4);
    f.Of(rc, pl_dest_mode) = CValue("garage");
    w.calls.clear();
    f.Call(qxl_Script_scr_show_shop, {s});
    // The last two numbers count calls: the garage's shop doesn't open the top-bar button, 0
    // calls, but does open the inventory once. The destination mode stays "garage".
    got["garage"] = T(f.Of(s, pl_active).Get()) + " " + T(f.Of(inv, pl_shop).Get()) + " " +
                    (f.Of(inv, pl_active_shop).Get() == s ? "active" : "-") + " " + T(f.Of(rc, pl_dest_mode).Get()) +
                    " " + std::to_string(StatsWorld_Calls(w, "scr_top_close_button_right_activate").size()) + " " +
                    std::to_string(StatsWorld_Calls(w, "scr_inventory_open").size());
    Destroy(f, s);
  });
  ASSERT_EQ(err, "");
  const std::map<std::string, std::string> want = {
      {"look gas_station", "3828/3837 amb:gas_store"},
      {"look gasstation", "3828/3837 amb:gas_store"},
      {"look supermarket", "3833/3841 amb:super_market"},
      {"look super_market", "3833/3841 amb:super_market"},
      {"look dealer", "3827/3836 amb:drug_alley"},
      {"look drug_dealer", "3827/3836 amb:drug_alley"},
      {"look mechanic", "3831/3840 amb:part_store"},
      {"look market", "3830/3839 amb:farmers_market"},
      {"look thrift", "3834/3842 amb:thrift"},
      {"look garage", "3832/3840 none"},
      {"look home", "3829/3838 amb:home"},
      {"look cafe", "3832/3839 none"},
      {"look pub", "3832/3839 none"},
      {"look bar", "3832/3839 none"},
      {"look race", "3833/3841 none"},
      {"active none", "-1"},
      {"active two", "last"},
      {"active hidden", "first"},
      {"deleted", "0"},
      {"vegan", "dog_food@2,4 plank@6,4 lift true"},
      {"lift before filter", "plank@2,4 lift true"},
      {"shop open",
       "true shopping traded active { \"scr_top_close_button_right_activate(shop)\", "
       "\"scr_top_close_button_right_activate(shop)\", \"scr_top_close_button_right_activate(shop)\" }"},
      {"no small", "false"},
      {"shoplifted", "true"},
      {"home", "true false { \"scr_top_close_button_right_activate(home)\" }"},
      {"garage", "true -4 active garage 0 1"},
      {"focus mouse", "left"},
      {"focus gamepad", "right"},
  };
  for (const auto& [k, v] : want) EXPECT_EQ(got[k], v) << k;
  // One line a filter run, then one a removed item: three openings, three removals.
  EXPECT_EQ(StatsWorld_Lines(w, "Vegan mode!"), 3u);
  // The first opening removes the cheese and the jerky, the second the other shop's jerky, and the
  // third finds nothing more to remove.
  EXPECT_EQ(StatsWorld_Lines(w, "removed one item from shop"), 3u);
}

}  // namespace shop_stock_test
