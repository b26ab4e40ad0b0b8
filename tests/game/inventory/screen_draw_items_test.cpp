// Drawing the held items and their threat patterns, on the recorded drawing
// calls: what each mode shows and where, the dragged item at the pointer or
// the gamepad's cell, a shoplifting shop's covers, the drag overlays, the
// walk order over the inventory and two shops; and the outside-space layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/value/Variable.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/ScreenNames.h"
#include "tests/game/inventory/grid_world.h"
#include "tests/game/inventory/screen_world.h"

namespace screen_draw_items_test {

// The garage the drawing reads, its own events left out.
QXL_EVENT(obj_screen_garage, Create, 0) {}
// The bodies are empty so that the mode and marker fields which the gamepad test writes by hand
// still hold when the items are drawn.
QXL_EVENT(obj_screen_garage, Step, 0) {}
QXL_EVENT(obj_screen_garage, Step, 2) {}
QXL_EVENT(obj_screen_garage, Draw, 73) {}
QXL_EVENT(obj_screen_garage, CleanUp, 0) {}

using screen_world::Id;
using screen_world::Has;
using screen_world::Inv;
using screen_world::Make;
using screen_world::Put;
using screen_world::Record;
using screen_world::Starting;

std::string N(double d) { return screen_world::Number(d); }
std::string At(double x, double y) { return N(x) + " " + N(y); }

// Where each grid starts, read from the inventory.
struct Corners {
  // Pixel corners of the trunk (ix, iy), the outside grid (ox, oy) and the extra space (ex, ey). A
  // cell is 16 px, so an item in column c, row r of the trunk belongs at ix + 16 * c, iy + 16 * r.
  double ix, iy, ox, oy, ex, ey;
};
Corners Read(const CScriptFrame& f, const CValue& inv) {
  return {f.Of(inv, var_inv_x).Real(),       f.Of(inv, var_inv_y).Real(), f.Of(inv, var_outside_grid_x).Real(),
          f.Of(inv, var_outside_grid_y).Real(), f.Of(inv, var_es_x).Real(),  f.Of(inv, var_es_y).Real()};
}

// The item draws as "sprite@x y", in order.
std::vector<std::string> Items(const std::vector<std::string>& draws) {
  std::vector<std::string> out;
  // Only extended draws are taken. Plain draw_sprite calls, such as the sell overlays, do not
  // match this prefix and have to be checked apart.
  for (const std::string& d : Starting(draws, "draw_sprite_ext ")) {
    // draw_sprite_ext <sprite> <frame> <x> <y> ...
    size_t a = d.find(' ', 16), b = d.find(' ', a + 1), c = d.find(' ', b + 1), e = d.find(' ', c + 1);
    // The prefix is 16 characters long, and a, b, c and e are the spaces after the sprite, frame,
    // x and y. "draw_sprite_ext spr_item_default 0 30 40 1 1 0 16777215 1" becomes
    // "spr_item_default@30 40"; the frame and everything after y are dropped.
    out.push_back(d.substr(16, a - 16) + "@" + d.substr(b + 1, e - b - 1));
  }
  return out;
}

std::vector<std::string> DrawItems(const CScriptFrame& f) {
  return Record(f, [&] { grid_world::CallAs(f, Inv(f), &qxl_Script_scr_draw_items); });
}

// The inventory: pebble in the trunk (slot 0), gum outside (1), duct tape in
// the extra space (2), an emptied slot (3), the flare gun dragged (4).
void Stock(const CScriptFrame& f, const char* mode) {
  const CValue inv = Inv(f);
  f.Of(inv, var_active) = CValue(true);
  f.Of(inv, var_mode) = CValue(mode);
  f.Of(inv, var_es_x) = CValue(20);
  f.Of(inv, var_es_y) = CValue(30);
  // The flags after the cell choose the grid: none means the trunk, false means outside, and true
  // twice means the extra space. The order of these calls fixes the slot numbers that the tests
  // rely on.
  Put(f, inv, "pebble", 0, 1);
  Put(f, inv, "gum", 1, 1, false);
  Put(f, inv, "duct_tape", 2, 2, true, true);
  Put(f, inv, "biscuit", 3, 1);
  // Only the id is cleared. The slot still counts, so the flare gun lands in slot 4 and the
  // drawing has to step over a hole in the middle of the list.
  f.Of(inv, var_item)[3] = CValue(-1);
  Put(f, inv, "flare_gun", 0, 4);
  f.Of(inv, var_holding_item) = CValue(4);
  // The offset is added to the pointer, so the dragged gun's corner is at 200 - 6 = 194 and 100 -
  // 4 = 94.
  f.Of(inv, var_holding_item_offset_x) = CValue(-6);
  f.Of(inv, var_holding_item_offset_y) = CValue(-4);
  Global(var_MX) = CValue(200);
  Global(var_MY) = CValue(100);
}

// Each grid answers to its own condition. In these rows the trunk's pebble needs the normal mode,
// the tape needs the extra space mode, and the gum outside goes away for the hitchhiker menu. The
// dragged gun stays through all of them until the inventory is inactive.
TEST(DrawItems, WhatEachModeShows) {
  struct Case {
    const char* name;
    const char* mode;
    bool hhMenu, inactive;
    const char* shown;  // p pebble, g gum, t duct tape, d the dragged flare gun
  } const cases[] = {
      {"normal", "normal", false, false, "pgd"},       {"extra space", "extra_space", false, false, "gtd"},
      {"upgrades", "upgrades", false, false, "gd"},    {"hitchhiker menu", "normal", true, false, "pd"},
      {"inactive", "normal", false, true, ""},
  };
  for (const Case& c : cases) {
    ScreenWorld w;
    std::vector<std::string> items;
    Corners k{};
    w.run = [&](const CScriptFrame& f) {
      Stock(f, c.mode);
      if (c.hhMenu) Make(f, "obj_hh_menu");
      // This has to follow Stock, which switches the inventory on.
      if (c.inactive) f.Of(Inv(f), var_active) = CValue(false);
      // The corners are copied out as plain numbers because the expected lines are built after the
      // run has ended.
      k = Read(f, Inv(f));
      items = Items(DrawItems(f));
    };
    ASSERT_EQ(ScreenWorld_Run(w), "") << c.name;
    // The lines are added in slot order with the dragged item last, so the comparison checks the
    // drawing order as well as the set of items.
    std::vector<std::string> expected;
    const std::string shown = c.shown;
    if (shown.find('p') != std::string::npos) expected.push_back("spr_item_default@" + At(k.ix, k.iy + 16));
    if (shown.find('g') != std::string::npos) expected.push_back("spr_item_default@" + At(k.ox + 16, k.oy + 16));
    if (shown.find('t') != std::string::npos) expected.push_back("spr_item_default@" + At(20 + 32, 30 + 32));
    if (shown.find('d') != std::string::npos) expected.push_back("spr_item_default@" + At(194, 94));
    EXPECT_EQ(items, expected) << c.name;
    // The glovebox sits between the resting and the dragged items.
    EXPECT_EQ(ScreenWorld_Calls(w, "scr_draw_glovebox_items").size(), c.inactive ? 1u : 1u) << c.name;
  }
}

TEST(DrawItems, ShopsCoversOverlaysAndTheWalkOrder) {
  struct Case {
    const char* name;
    const char* dragged;  // nullptr: nothing dragged
    const char* shopType;
    const char* overlay;
  } const cases[] = {
      {"nothing dragged", nullptr, "general", ""},
      {"a plain item", "pebble", "general", "spr_inv_sell_overlay"},
      {"a key by type", "house_key", "general", "spr_inv_no_sale_overlay"},
      {"a key by tag", "gate_key", "general", "spr_inv_no_sale_overlay"},
      {"an illegal item", "contraband", "general", "spr_inv_no_sale_overlay"},
      {"at home", "pebble", "home", "spr_inv_no_sale_overlay"},
  };
  for (const Case& c : cases) {
    ScreenWorld w;
    std::vector<std::string> draws;
    double ix = 0, iy = 0;
    w.run = [&](const CScriptFrame& f) {
      const CValue inv = Inv(f);
      f.Of(inv, var_active) = CValue(true);
      // This is the overlay's frame, which returns as the 2 in the expected overlay lines.
      f.Of(inv, var_sell_overlay_ii) = CValue(2);
      ix = f.Of(inv, var_inv_x).Real();
      iy = f.Of(inv, var_inv_y).Real();
      Put(f, inv, "pebble", 0, 1);
      if (c.dragged != nullptr) {
        // The dragged item gets a slot of its own after the resting pebble, so the pebble stays in
        // the walk whichever item is held.
        f.Of(inv, var_holding_item) = CValue(Put(f, inv, c.dragged, 1, 1));
        f.Of(inv, var_holding_item_offset_x) = CValue(0);
        f.Of(inv, var_holding_item_offset_y) = CValue(0);
        Global(var_MX) = CValue(200);
        Global(var_MY) = CValue(100);
      }
      const CValue one = screen_world::MakeShop(f, 4, 4, 300, 40);
      const CValue two = screen_world::MakeShop(f, 4, 4, 400, 40);
      // Both shops get the same type, so one expected overlay name serves for both. A home refuses
      // even the plain pebble that a general shop would take.
      for (const CValue& shop : {one, two}) f.Of(shop, var_shop_type) = CValue(c.shopType);
      // Only the first shop is shoplifted from. The second shop's pebble shows that a cover
      // depends on the item's own shop.
      f.Of(one, isv_shoplifting) = CValue(true);
      Put(f, one, "contraband", 0, 0);
      Put(f, one, "pebble", 0, 2);
      Put(f, two, "pebble", 1, 0);
      draws = DrawItems(f);
    };
    ASSERT_EQ(ScreenWorld_Run(w), "") << c.name;
    std::vector<std::string> order = Items(draws);
    // The dragged item is drawn after both shops, so it is taken off the end. Its position is left
    // to the other tests.
    if (c.dragged != nullptr) order.pop_back();  // the dragged item, last
    // The inventory comes first, then each shop in the order it was made, with its items by slot.
    // The last position is the second shop's column 1: 400 + 16 = 416.
    EXPECT_EQ(order, (std::vector<std::string>{"spr_item_default@" + At(ix, iy + 16), "spr_item_default@300 40",
                                               "spr_item_default@300 72", "spr_item_default@416 40"}))
        << c.name;
    // The 2 x 1 is covered, the 1 x 1 is not; alpha is 1 afterwards.
    const std::vector<std::string> cover = {"draw_set_alpha 0.85", "draw_set_colour 0",
                                            "draw_rectangle 300 40 332 56 0", "draw_set_alpha 1"};
    // std::search needs the four calls to be adjacent and in this order. The cover spans the
    // item's full two cells, from 300 to 300 + 2 * 16 = 332 and from 40 to 56.
    EXPECT_NE(std::search(draws.begin(), draws.end(), cover.begin(), cover.end()), draws.end()) << c.name;
    EXPECT_EQ(Starting(draws, "draw_rectangle").size(), 1u) << c.name;
    // Each overlay starts at its shop's own corner, wherever the dragged item is.
    const std::vector<std::string> overlays = Starting(draws, "draw_sprite spr_inv_");
    if (c.overlay[0] == '\0') {
      EXPECT_TRUE(overlays.empty()) << c.name;
    } else {
      EXPECT_EQ(overlays, (std::vector<std::string>{std::string("draw_sprite ") + c.overlay + " 2 300 40",
                                                    std::string("draw_sprite ") + c.overlay + " 2 400 40"}))
          << c.name;
    }
  }
}

TEST(DrawItems, TheDraggedItemFollowsTheGamepad) {
  struct Case {
    const char* name;
    const char* focus;
    bool glovebox, garage;
    double x, y;  // offsets from the grid the case names, filled below
  } const cases[] = {
      {"trunk cell", "left", false, false, 0, 0},
      {"glovebox", "left", true, false, 0, 0},
      {"garage customize", "right", false, true, 0, 0},
  };
  for (const Case& c : cases) {
    ScreenWorld w;
    // The gamepad is reported only while the items are drawn. Answering true throughout would let
    // the inventory's own step react to it and change the cell or the drag set up here.
    bool drawing = false;
    w.answers["input_player_using_gamepad"] = [&](const CScriptFrame&) { return CValue(drawing); };
    w.answers["scr_top_close_button_active"] = [](const CScriptFrame&) { return CValue(true); };
    std::string expected;
    std::vector<std::string> items;
    w.run = [&](const CScriptFrame& f) {
      Stock(f, "normal");
      const CValue inv = Inv(f);
      f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_gamepad_screen_focus) = CValue(c.focus);
      f.Of(inv, var_gp_x) = CValue(2);
      f.Of(inv, var_gp_y) = CValue(3);
      f.Of(inv, var_gp_glovebox) = CValue(c.glovebox);
      f.Of(inv, var_gp_gb_hover) = CValue(1);
      // Cell (2, 3) gives 2 * 16 = 32 and 3 * 16 = 48, and a held item is lifted 2 px. The pointer
      // offsets from Stock play no part. The glovebox and garage rows overwrite this value below.
      expected = At(f.Of(inv, var_inv_x).Real() + 32, f.Of(inv, var_inv_y).Real() + 48 - 2);
      // Glovebox slot 1 lies one 16 px step to the right, and there is no 2 px lift here.
      if (c.glovebox) expected = At(f.Of(inv, var_gb_x).Real() + 16, f.Of(inv, var_gb_y).Real());
      if (c.garage) {
        const CValue garage = Make(f, "obj_screen_garage");
        f.Of(garage, var_mode) = CValue("customize");
        f.Of(garage, var_marker_x1) = CValue(250);
        f.Of(garage, var_marker_y1) = CValue(120);
        // The item sits one cell above the marker: 120 - 16 = 104.
        expected = At(250, 104);
      }
      drawing = true;
      items = Items(DrawItems(f));
      drawing = false;
    };
    ASSERT_EQ(ScreenWorld_Run(w), "") << c.name;
    ASSERT_FALSE(items.empty()) << c.name;
    EXPECT_EQ(items.back(), "spr_item_default@" + expected) << c.name;
  }
}

// A drag state another screen left behind (a slot past the list, or one
// emptied meanwhile) draws the rest without an error.
TEST(DrawItems, AStaleDragDrawsTheRest) {
  // Stock leaves five slots, so 9 is past the end, while 3 is within the list but emptied.
  for (int stale : {9, 3}) {
    ScreenWorld w;
    std::vector<std::string> items;
    w.run = [&](const CScriptFrame& f) {
      Stock(f, "normal");
      // This replaces the held slot 4, so the flare gun counts as resting in the trunk and becomes
      // the third item drawn.
      f.Of(Inv(f), var_holding_item) = CValue(stale);
      // An open shop is needed because its overlay depends on the dragged item, which cannot be
      // looked up in either case.
      screen_world::MakeShop(f, 2, 2, 300, 40);
      items = Items(DrawItems(f));
      // The pattern pass meets the same stale slot. Only the absence of an error is checked for
      // it.
      grid_world::CallAs(f, Inv(f), &qxl_Script_scr_draw_items_only_patterns);
    };
    ASSERT_EQ(ScreenWorld_Run(w), "") << stale;
    EXPECT_EQ(items.size(), 3u) << stale << ": pebble, gum and the flare gun at rest";
  }
}

TEST(DrawPatterns, OnlyRestingItemsWithAPatternInTheirMode) {
  struct Case {
    const char* name;
    const char* mode;
    bool hhMenu;
    // Each entry is a pattern, "@" and the name of a place, which is swapped for coordinates
    // inside the run. The bar separates the inventory's patterns from the shop's for the reader
    // only.
    const char* expected;  // pattern calls, in order
  } const cases[] = {
      {"normal", "normal", false, "GE@t00 GE@o | AB@shop"},
      {"extra space", "extra_space", false, "DR@es GE@o | AB@shop"},
      {"upgrades", "upgrades", false, "AB@shop"},
      {"hitchhiker menu", "extra_space", true, "DR@es | AB@shop"},
  };
  for (const Case& c : cases) {
    ScreenWorld w;
    std::string got, expected = c.expected;
    w.run = [&](const CScriptFrame& f) {
      const CValue inv = Inv(f);
      f.Of(inv, var_active) = CValue(true);
      f.Of(inv, var_mode) = CValue(c.mode);
      f.Of(inv, var_es_x) = CValue(20);
      f.Of(inv, var_es_y) = CValue(30);
      if (c.hhMenu) Make(f, "obj_hh_menu");
      const Corners k = Read(f, inv);
      Put(f, inv, "flare_gun", 0, 0);                    // GE, trunk
      Put(f, inv, "duct_tape", 1, 1, true, true);        // DR, extra space
      Put(f, inv, "flare_gun", 2, 0, false);             // GE, outside
      Put(f, inv, "pebble", 3, 3);                       // no pattern
      Put(f, inv, "tow_bar", 0, 4);                      // AB, dragged
      // The held tow bar has a pattern, so an extra AB before the shop's would show that dragged
      // items were not skipped.
      f.Of(inv, var_holding_item) = CValue(4);
      Put(f, inv, "tool_box", 0, 6);
      f.Of(inv, var_item)[5] = CValue(-1);               // emptied
      const CValue shop = screen_world::MakeShop(f, 4, 4, 300, 40);
      Put(f, shop, "tow_bar", 1, 2);
      const CValue idle = screen_world::MakeShop(f, 4, 4, 400, 40);
      // The tool box in this shop would add a pattern of its own if inactive shops were walked.
      f.Of(idle, var_active) = CValue(false);
      Put(f, idle, "tool_box", 0, 0);
      grid_world::CallAs(f, inv, &qxl_Script_scr_draw_items_only_patterns);
      for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
               {"t00", At(k.ix + 8, k.iy + 12)}, {"es", At(20 + 16 + 8, 30 + 16 + 12)},
               {"o", At(k.ox + 32 + 8, k.oy + 12)}, {"shop", At(316 + 8, 72 + 12)}}) {
        // Each place name is replaced until none is left, and "@" is kept by starting at at + 1.
        // The loop ends because the inserted text is only numbers. For the extra space, 20 + 16 +
        // 8 = 44 and 30 + 16 + 12 = 58, so "DR@es" becomes "DR@44 58".
        for (size_t at; (at = expected.find("@" + from)) != std::string::npos;) expected.replace(at + 1, from.size(), to);
      }
    };
    ASSERT_EQ(ScreenWorld_Run(w), "") << c.name;
    for (const std::string& call : ScreenWorld_Calls(w, "scr_draw_threat_pattern")) {
      // scr_draw_threat_pattern(x, y, P)
      const size_t open = call.find('('), c1 = call.find(", "), c2 = call.find(", ", c1 + 2);
      // The call is turned round to match the expected form: "scr_draw_threat_pattern(44, 58, DR)"
      // gives "DR@44 58". The length subtracts 3 for the comma, the space and the closing bracket.
      got += (got.empty() ? "" : " ") + call.substr(c2 + 2, call.size() - c2 - 3) + "@" +
             call.substr(open + 1, c1 - open - 1) + " " + call.substr(c1 + 2, c2 - c1 - 2);
    }
    // The upgrades row has no bar, so a missing one is allowed.
    const size_t bar = expected.find(" | ");
    if (bar != std::string::npos) expected.replace(bar, 3, " ");
    EXPECT_EQ(got, expected) << c.name;
  }
}

// The outside-space layout on a space at (100, 200): each item's cell, "-"
// for one not placed.
struct Space {
  // w and h are in cells. seqX and seqY hold the offsets tried in turn for items after the first,
  // and seqY needs at least as many entries as seqX because the copying loop counts by seqX.
  int w = 6, h = 6;
  std::vector<int> seqX, seqY;
};

// The routine is reached only through its global name.
inline CVariableBinding sort_by_name{"scr_inventory_outside_space_items_sort"};

std::string Sort(ScreenWorld& w, const Space& s, const std::vector<std::pair<const char*, bool>>& items) {
  std::string out;
  w.run = [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    f.Of(inv, isv_outside_space_w) = CValue(s.w);
    f.Of(inv, isv_outside_space_h) = CValue(s.h);
    f.Of(inv, isv_outside_space_x) = CValue(100);
    f.Of(inv, isv_outside_space_y) = CValue(200);
    for (size_t k = 0; k < s.seqX.size(); ++k) {
      f.Of(inv, isv_os_pos_seq_x)[int32_t(k)] = CValue(s.seqX[k]);
      f.Of(inv, isv_os_pos_seq_y)[int32_t(k)] = CValue(s.seqY[k]);
    }
    f.Of(inv, isv_outside_space_items) = CValue(int32_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
      // Cell 40, 40 is well outside the space and marks an item as not placed: if its x is still
      // 40 after the sort, it was left alone. The pair's second value is the turned flag.
      const int32_t slot = Put(f, inv, items[i].first, 40, 40, false, false, items[i].second);
      // The list names inventory slots, not item ids.
      f.Of(inv, isv_outside_space_item)[int32_t(i)] = CValue(slot);
    }
    f.CallMethod(Global(sort_by_name));
    const int32_t n = f.Of(inv, var_items).Int();
    for (int32_t j = 0; j < n; ++j) {
      const double x = f.Of(inv, var_item_x)[j].Real(), y = f.Of(inv, var_item_y)[j].Real();
      // The sort writes pixels, which are turned back into cells from an origin 18 px inside the
      // space's corner. An x of 166 gives (166 - 118) / 16 = column 3.
      out += (out.empty() ? "" : " ") + (x == 40 ? std::string("-") : N((x - 118) / 16) + "," + N((y - 218) / 16));
    }
  };
  const std::string error = ScreenWorld_Run(w);
  // A failed run returns its error text in place of the layout, so the caller's comparison fails
  // and prints the reason.
  return error.empty() ? out : error;
}

TEST(OutsideSpaceSort, PlacesAroundTheCentre) {
  // With all offsets zero, every further try falls on the same cell. The rows start from half the
  // space, rounded up: width 6 gives column 3, width 9 gives 5 and width 3 gives 2. An offset of
  // -9 from column 3 would be -6 and is held at 0.
  const std::vector<int> none(24, 0);
  struct Case {
    const char* name;
    Space space;
    std::vector<std::pair<const char*, bool>> items;
    const char* expected;
    size_t messages;
  } const cases[] = {
      {"nothing listed", {6, 6, none, none}, {}, "", 0},
      {"9 wide: column 5", {9, 6, none, none}, {{"pebble", false}}, "5,3", 0},
      {"a 2-wide first item in 6", {6, 6, none, none}, {{"plank", false}}, "3,3", 0},
      // 1 x 1 at 3,3; the 4 x 1's first try is 2,3, free: it overlaps.
      {"an accepted try may overlap", {6, 6, none, none}, {{"pebble", false}, {"crate", false}}, "3,3 2,3", 0},
      {"a try clamped onto column 0 ends the search", {6, 6, std::vector<int>(24, -9), none},
       {{"pebble", false}, {"pebble", false}}, "3,3 0,3", 0},
      {"24 failures", {6, 6, none, none}, {{"pebble", false}, {"pebble", false}}, "3,3 3,3", 1},
      {"a short sequence ends early", {6, 6, {0, 0}, {0, 0}}, {{"pebble", false}, {"pebble", false}}, "3,3 3,3", 1},
      {"as wide as the space", {3, 6, none, none}, {{"crate", false}, {"pebble", false}}, "- 2,3", 0},
  };
  for (const Case& c : cases) {
    ScreenWorld w;
    EXPECT_EQ(Sort(w, c.space, c.items), c.expected) << c.name;
    size_t shown = 0;
    // Moving one character past each match lets the next search go on, so repeated messages are
    // counted rather than merely found.
    for (size_t at = 0; (at = w.console.find("OUT OF SEQUENCE", at)) != std::string::npos; ++at) ++shown;
    EXPECT_EQ(shown, c.messages) << c.name << "\n" << w.console;
    const bool skipped = std::string(c.expected).find('-') != std::string::npos;
    // The comparison works both ways: the message must appear when the row expects a "-" and must
    // be absent otherwise.
    EXPECT_EQ(w.console.find("outside space: item " + std::to_string(6) + " does not fit the space, not placed") !=
                  std::string::npos,
              skipped)
        << c.name;
  }
}


// Looks up a pixel such as "56,114" in the result text and returns the nine characters of its
// "#rrggbbaa" value. A pixel that was not sampled gives "(none)".
std::string Pixel(const std::string& json, const std::string& at) {
  const std::string key = "\"" + at + "\": \"";
  const size_t p = json.find(key);
  return p == std::string::npos ? "(none)" : json.substr(p + key.size(), 9);
}

// On the GL device: the turning rule's origin puts a turned item exactly on
// its cells, as an unturned one.
TEST(DrawItemGl, ItemsCoverExactlyTheirCells) {
  ScreenWorld w;
  w.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    // The items are added once only. If this runs again with items already held, adding more would
    // shift the slots that the drawing below relies on.
    if (f.Of(inv, var_items).Int() > 0) return;
    Put(f, inv, "tow_bar", 0, 1, true, false, true);
    Put(f, inv, "tool_box", 2, 1);
  };
  w.draw = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    // Slots 0 and 1 are both read below, so a frame drawn before they are filled is skipped.
    if (f.Of(inv, var_items).Int() < 2) return;
    const double x = f.Of(inv, var_inv_x).Real(), y = f.Of(inv, var_inv_y).Real();
    for (int32_t slot = 0; slot < 2; ++slot) {
      grid_world::CallAs(f, inv, &qxl_Script_scr_draw_item,
                         {CValue(x + f.Of(inv, var_item_x)[slot].Real() * 16),
                          CValue(y + f.Of(inv, var_item_y)[slot].Real() * 16), f.Of(inv, var_item)[slot].Get(),
                          CValue("trunk"), CValue(slot), inv});
    }
  };
  ScenarioResult r;
  ASSERT_EQ(ScreenWorld_RunScenario(w, "tests/game/inventory/screen_gl.scenario", &r), "");
  // The bar is drawn red and the tool box blue. Turned, the bar covers 1 x 3 cells, which is 32 x
  // 96 screen pixels: from 56 to 87 across and from 114 to 209 down. The two inside points are
  // opposite corners of that area.
  const std::string red = "#ff0000ff", blue = "#0000ffff";
  // Screen pixels (the room shows at twice its size; see the scenario file).
  for (const char* inside : {"56,114", "87,209"}) EXPECT_EQ(Pixel(r.json, inside), red) << inside;
  // These points lie one pixel beyond the right, left, top and bottom edges. The "#" check comes
  // first because "(none)" also differs from red, and a pixel that was never sampled would
  // otherwise pass.
  for (const char* past : {"88,160", "55,160", "70,113", "70,210"}) {
    EXPECT_EQ(Pixel(r.json, past).substr(0, 1), "#") << past;
    EXPECT_NE(Pixel(r.json, past), red) << past;
  }
  // The box starts two cells to the right of the bar, at 56 + 2 * 32 = 120, and covers 2 x 2
  // cells, so its last pixel is at 120 + 63 = 183 across and 114 + 63 = 177 down.
  for (const char* inside : {"120,114", "183,177"}) EXPECT_EQ(Pixel(r.json, inside), blue) << inside;
  for (const char* past : {"184,140", "150,178", "119,140", "150,113"}) {
    EXPECT_EQ(Pixel(r.json, past).substr(0, 1), "#") << past;
    EXPECT_NE(Pixel(r.json, past), blue) << past;
  }
}

}  // namespace screen_draw_items_test
