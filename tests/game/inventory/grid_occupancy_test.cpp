// The occupancy recomputation (trunk, extra spaces, outside area, seats,
// glovebox, road flags), the glovebox rebuild, the fit tests and the grid
// queries, and a corrupt saved inventory, on the real obj_inventory and a
// shop-like owner with its own grid and held items.
#include <gtest/gtest.h>

#include <string>

#include "game/frame/FrameNames.h"
#include "game/inventory/GridKit.h"
#include "tests/game/inventory/grid_world.h"

namespace grid_occupancy_test {

using namespace grid_world;

// A shop: a 6 x 4 grid with every cell free, and its held-item lists.
CValue Shop(const CScriptFrame& f) {
  const CValue shop = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_shop")});
  Var(shop, var_w) = CValue(6);
  Var(shop, var_h) = CValue(4);
  for (int32_t x = 0; x < 6; ++x) {
    for (int32_t y = 0; y < 4; ++y) {
      Var(shop, var_slot_empty)[x][y] = CValue(false);
      Var(shop, var_slot_hover)[x][y] = CValue(false);
      Var(shop, var_slot_item_marking)[x][y] = CValue(-1);
      Var(shop, var_slot_disabled)[x][y] = CValue(true);
    }
  }
  Var(shop, var_items) = CValue(0);
  return shop;
}

CValue Road(const CScriptFrame& f, const CVariableBinding& flag) {
  return f.Of(Game_ObjectIndex(f, "obj_road_controller"), flag).Get();
}

TEST(GridOccupancy, OwnersPlacesAndFlags) {
  GridWorld world;
  world.car = 1;  // no seat on the grid
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    // A shop: only its grid is reset and its items marked; the inventory is untouched.
    const CValue shop = Shop(f);
    Put(f, shop, "plank", 1, 2);
    Var(inv, var_outside_grid_active) = CValue(true);
    f.Call(qxl_Script_scr_inventory_items_take_space, {shop});
    EXPECT_EQ(TrueCells(shop, var_slot_empty, 6, 4).find("1,2"), std::string::npos);
    EXPECT_NE(TrueCells(shop, var_slot_empty, 6, 4).find("5,3"), std::string::npos);
    EXPECT_FALSE(Cell(shop, var_slot_empty, 1, 2).Bool());
    EXPECT_FALSE(Cell(shop, var_slot_empty, 2, 2).Bool());
    EXPECT_EQ(Cell(shop, var_slot_item_marking, 2, 2).Real(), 0);
    EXPECT_TRUE(Cell(shop, var_slot_empty, 0, 0).Bool());  // its disabled flags are not the shop's business
    EXPECT_TRUE(Var(inv, var_outside_grid_active).Bool());

    // The inventory: a rotated lamp (1 x 3) in the trunk, an item in an extra space, one outside.
    Var(inv, var_items) = CValue(0);
    Var(inv, var_extra_space_active)[0] = CValue(true);
    f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
    Put(f, inv, "lamp", 2, 5, true, false, true);
    Put(f, inv, "pebble", 5, 4, true, true);
    Put(f, inv, "pebble", 14, 8, false);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    for (int32_t x = 2; x <= 4; ++x) {
      EXPECT_FALSE(Cell(inv, var_slot_empty, x, 5).Bool()) << x;
      EXPECT_EQ(Cell(inv, var_slot_item_marking, x, 5).Real(), 0) << x;
    }
    EXPECT_TRUE(Cell(inv, var_slot_empty, 2, 6).Bool());
    EXPECT_FALSE(Cell(inv, var_es_grid_empty, 5, 4).Bool());
    EXPECT_EQ(Cell(inv, var_es_slot_item_marking, 5, 4).Real(), 1);
    EXPECT_TRUE(Cell(inv, var_slot_empty, 8, 4).Bool());  // the extra-space item leaves the trunk alone
    EXPECT_TRUE(Var(inv, var_outside_grid_active).Bool());
    EXPECT_EQ(TrueCells(inv, var_outside_grid_empty, 15, 13).find("14,8"), std::string::npos);
    EXPECT_FALSE(Var(inv, var_og_hh_blocked).Bool());  // column 14 and row 8 lie beside the block
    const struct {
      int x, y;
      const char* dev;
      bool blocked;
    } outside[] = {{13, 7, "pebble", true}, {9, 3, "easel", true},  {14, 4, "pebble", false},
                   {10, 8, "plank", false}, {8, 7, "plank", false}, {9, 7, "plank", true}};
    for (const auto& c : outside) {
      Var(inv, var_items) = CValue(0);
      Put(f, inv, c.dev, c.x, c.y, false);
      f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
      EXPECT_EQ(Var(inv, var_og_hh_blocked).Bool(), c.blocked) << c.dev << " at " << c.x << "," << c.y;
    }
    Var(inv, var_items) = CValue(0);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    EXPECT_FALSE(Var(inv, var_outside_grid_active).Bool());
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

TEST(GridOccupancy, SeatsRoofLoadAndTheTireHolder) {
  GridWorld world;
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    // A raised seat at (0, 2): 4 x 3 cells marked 9999; lowered, free and still 9999.
    Var(inv, var_seat_x)[0] = CValue(0);
    Var(inv, var_seat_y)[0] = CValue(2);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    for (int32_t x = 0; x <= 3; ++x) {
      for (int32_t y = 2; y <= 4; ++y) {
        EXPECT_FALSE(Cell(inv, var_slot_empty, x, y).Bool());
        EXPECT_EQ(Cell(inv, var_slot_item_marking, x, y).Real(), 9999);
      }
    }
    EXPECT_TRUE(Cell(inv, var_slot_empty, 0, 5).Bool());
    EXPECT_EQ(CallAs(f, inv, qxl_Script_scr_inventory_pos_get_item, {2, 3, inv}).Real(), -1);  // a raised seat
    Var(inv, var_seat_active)[0] = CValue(false);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    EXPECT_TRUE(Cell(inv, var_slot_empty, 2, 3).Bool());
    EXPECT_EQ(Cell(inv, var_slot_item_marking, 2, 3).Real(), 9999);
    EXPECT_EQ(CallAs(f, inv, qxl_Script_scr_inventory_pos_get_item, {2, 3, inv}).Real(), -1);

    // Roof load: width, plus height when above 1; the tire holder counts nothing.
    Var(inv, var_extra_space_active)[4] = CValue(true);
    Var(inv, var_extra_space_active)[3] = CValue(true);
    f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
    const struct {
      const char* name;
      std::initializer_list<const char*> items;
      bool filled, tire;
    } cases[] = {{"two planks", {"plank", "plank"}, true, false},
                 {"one pole", {"pole"}, false, false},
                 {"a tire on the holder", {"spare_tire"}, false, true},
                 {"a pebble on the holder", {"pebble"}, false, false}};
    for (const auto& c : cases) {
      Var(inv, var_items) = CValue(0);
      int32_t row = 3;
      for (const char* dev : c.items) {
        const bool holder = std::string(c.name).find("holder") != std::string::npos;
        Put(f, inv, dev, holder ? 6 : 4, holder ? 9 : row, true, true);
        row += 1;
      }
      f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
      EXPECT_EQ(Road(f, gv_roof_rack_filled).Bool(), c.filled) << c.name;
      EXPECT_EQ(Road(f, gv_tire_in_tire_holder).Bool(), c.tire) << c.name;
    }
    // Four items of 1 x 1 make a load of 4.
    Var(inv, var_items) = CValue(0);
    for (int32_t x = 4; x < 8; ++x) Put(f, inv, "pebble", x, 3, true, true);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    EXPECT_TRUE(Road(f, gv_roof_rack_filled).Bool());
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

TEST(GridOccupancy, GloveboxRebuild) {
  GridWorld world;
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    auto entry = [&](int32_t i, const char* dev, int32_t x, bool in = true) {
      Var(inv, var_gb_item)[i] = Id(f, dev);
      Var(inv, var_gb_item_x)[i] = CValue(x);
      Var(inv, var_gb_item_y)[i] = CValue(0);
      Var(inv, var_gb_item_charges)[i] = CValue(i + 10);
      Var(inv, var_gb_item_quest)[i] = CValue(-1);
      Var(inv, var_gb_item_in_gb)[i] = CValue(in);
    };
    auto state = [&] {
      return Text(f, Var(inv, var_gb_items).Get()) + " " + Text(f, Var(inv, var_gb_full).Get()) + " \"" +
             Text(f, Var(inv, var_gb_full_pattern).Get()) + "\"";
    };
    // The Create's recomputation already rebuilt the three starting items.
    EXPECT_EQ(state(), "3 false \"DR\"");
    Var(inv, var_gb_items) = CValue(0);
    f.Call(qxl_Script_scr_inventory_update_glovebox, {Game_ObjectIndex(f, "obj_inventory")});
    EXPECT_EQ(state(), "0 false \"\"");
    entry(0, "flare_gun", 2);
    entry(1, "road_atlas", 0);
    entry(2, "chocolate", 1);
    Var(inv, var_gb_items) = CValue(3);
    f.Call(qxl_Script_scr_inventory_update_glovebox, {inv});
    EXPECT_EQ(state(), "3 false \"AGE\"");  // columns decide the order, not the list
    f.Call(qxl_Script_scr_inventory_update_glovebox, {inv});
    EXPECT_EQ(state(), "3 false \"AGE\"");
    entry(3, "gum", 3);
    Var(inv, var_gb_items) = CValue(4);
    f.Call(qxl_Script_scr_inventory_update_glovebox, {inv});
    EXPECT_EQ(state(), "4 true \"AGE\"");
    // Dead entries go; the survivors close up in order with their fields.
    Var(inv, var_gb_item_in_gb)[0] = CValue(false);
    Var(inv, var_gb_item)[2] = CValue(-1);
    f.Call(qxl_Script_scr_inventory_update_glovebox, {inv});
    EXPECT_EQ(state(), "2 false \"A\"");
    EXPECT_EQ(Var(inv, var_gb_item)[0].Get(), Id(f, "road_atlas"));
    EXPECT_EQ(Var(inv, var_gb_item_charges)[0].Real(), 11);
    EXPECT_EQ(Var(inv, var_gb_item)[1].Get(), Id(f, "gum"));
    EXPECT_EQ(Var(inv, var_gb_item_x)[1].Real(), 3);
    // The recomputation marks the glovebox cells, except the one being dragged out.
    Var(inv, var_holding_item_from_glovebox) = CValue(1);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    EXPECT_EQ(TrueCells(inv, var_gb_slot_empty, 4, 1), "1,0 2,0 3,0");
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

TEST(GridOccupancy, FitTestsAndQueries) {
  GridWorld world;
  world.car = 1;  // 8 x 9, no cut cells, no seat on the grid
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    const CValue plank = Id(f, "plank"), lamp = Id(f, "lamp"), pebble = Id(f, "pebble");
    Var(inv, var_w) = CValue(9);  // a free 9 x 9 grid
    for (int32_t y = 0; y < 9; ++y) Var(inv, var_slot_empty)[8][y] = CValue(true);
    Put(f, inv, "lamp", 0, 8, false, false, true);  // entry 0: a turned lamp (3 wide), never marked here
    auto fits = [&](const CValue& x, const CValue& y, const CValue& item, const CValue& index) {
      return CallAs(f, inv, qxl_Script_scr_inventory_check_empty, {x, y, item, index}).Bool();
    };
    EXPECT_TRUE(fits(7, 0, plank, -1));
    EXPECT_FALSE(fits(8, 0, plank, -1));
    EXPECT_FALSE(fits(7, 0, lamp, 0));  // turned: three columns
    EXPECT_TRUE(fits(7, 0, lamp, -1));  // -1: the table's orientation
    EXPECT_TRUE(fits(6, 0, lamp, 0));
    // No cell, no item: false without a read (an item of -1 would raise if sized).
    const CValue bad[][2] = {{CValue(-1), CValue(0)}, {CValue(0), CValue(-1)}, {CValue(-2), CValue(0)},
                             {CValue(9), CValue(0)},  {CValue(0), CValue(9)},  {CValue(0), CValue(-3)}};
    for (const auto& c : bad) EXPECT_FALSE(fits(c[0], c[1], pebble, -1)) << Text(f, c[0]) << "," << Text(f, c[1]);
    EXPECT_FALSE(fits(0, 0, -1, -1));
    Put(f, inv, "plank", 2, 2);   // entry 1
    Put(f, inv, "pebble", 5, 5);  // entry 2
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    EXPECT_FALSE(fits(2, 2, pebble, -1));
    EXPECT_FALSE(fits(1, 2, plank, -1));  // a free top-left cell, a taken neighbour
    EXPECT_TRUE(fits(4, 2, plank, -1));
    // Position queries: an index only on a taken cell it marks.
    const struct {
      int x, y;
      double answer;
    } at[] = {{5, 5, 2}, {3, 2, 1}, {6, 6, -1}, {-1, 0, -1}, {9, 0, -1}, {0, 9, -1}};
    for (const auto& c : at) {
      EXPECT_EQ(CallAs(f, inv, qxl_Script_scr_inventory_pos_get_item, {c.x, c.y, inv}).Real(), c.answer)
          << c.x << "," << c.y;
    }
    // A stale marking on a freed cell names no item.
    Var(inv, var_item)[2] = CValue(-1);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    EXPECT_EQ(Cell(inv, var_slot_item_marking, 5, 5).Real(), 2);
    EXPECT_EQ(CallAs(f, inv, qxl_Script_scr_inventory_pos_get_item, {5, 5, inv}).Real(), -1);

    // The extra-space grid: only cells of enabled spaces fit; emptiness follows its items.
    Var(inv, var_items) = CValue(0);
    Var(inv, var_extra_space_active)[3] = CValue(true);  // tire holder: (6..8, 9..10)
    f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
    auto esFits = [&](int x, int y, const CValue& item) {
      return f.Call(qxl_Script_scr_inventory_extra_space_check_empty, {x, y, item, -1}).Bool();
    };
    EXPECT_TRUE(esFits(6, 9, plank));
    EXPECT_FALSE(esFits(8, 9, plank));
    EXPECT_FALSE(esFits(5, 9, pebble));
    EXPECT_TRUE(f.Call(qxl_Script_scr_inventory_extra_space_empty, {3}).Bool());
    f.Call(qxl_Script_scr_inventory_add_item, {pebble, 7, 10, -1, true, false, true});
    EXPECT_FALSE(f.Call(qxl_Script_scr_inventory_extra_space_empty, {3}).Bool());
    EXPECT_TRUE(f.Call(qxl_Script_scr_inventory_extra_space_empty, {0}).Bool());
    EXPECT_EQ(CallAs(f, inv, qxl_Script_scr_inventory_pos_get_item_extra_space, {7, 10, inv}).Real(), 0);
    EXPECT_FALSE(esFits(7, 10, pebble));
    Var(inv, var_item)[0] = CValue(-1);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    EXPECT_TRUE(f.Call(qxl_Script_scr_inventory_extra_space_empty, {3}).Bool());

    // The outside area, from the lists; and its availability under a right-hand screen.
    EXPECT_TRUE(f.Call(qxl_Script_scr_inventory_outside_grid_empty).Bool());
    Put(f, inv, "pebble", 3, 3, false);
    EXPECT_FALSE(f.Call(qxl_Script_scr_inventory_outside_grid_empty).Bool());
    Var(inv, var_item)[1] = CValue(-1);
    EXPECT_TRUE(f.Call(qxl_Script_scr_inventory_outside_grid_empty).Bool());
  };
  world.answers["scr_top_close_button_active"] = [](const CScriptFrame& f) {
    return CValue(grid_kit::IsText(f.Arg(0), "right"));
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

TEST(GridOccupancy, OutsideAreaAvailability) {
  for (const bool rightOpen : {false, true}) {
    GridWorld world;
    world.answers["scr_top_close_button_active"] = [rightOpen](const CScriptFrame& f) {
      return CValue(rightOpen && grid_kit::IsText(f.Arg(0), "right"));
    };
    world.run = [rightOpen](const CScriptFrame& f) {
      const CValue inv = Inv(f);
      Var(inv, var_outside_grid_available) = CValue(rightOpen);
      // The check writes its caller: run it as the inventory.
      CallAs(f, inv, qxl_Script_scr_inventory_outside_grid_check_available);
      EXPECT_EQ(Var(inv, var_outside_grid_available).Bool(), !rightOpen);
    };
    ASSERT_EQ(GridWorld_Run(world), "");
  }
}

// Held items as a corrupt save might leave them: a cell past the right and
// bottom edges, a negative cell, an unknown item (-1) and a valid item.
TEST(GridOccupancy, ACorruptSavedInventory) {
  GridWorld world;
  world.car = 1;  // 8 x 9, no seat on the grid
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    ClearHeld(f);
    Put(f, inv, "easel", 6, 7);           // 0: 2 x 3 from (6, 7), row 9 past the bottom edge
    Put(f, inv, "plank", -1, 4);          // 1: a negative cell
    Put(f, inv, "pebble", 7, 8);          // 2: valid, on a cell the easel covers too
    Put(f, inv, "plank", 2, -3, false);   // 3: outside, a negative cell
    Put(f, inv, "crate", 13, 12, false);  // 4: outside, 3 x 1 past the area's right edge
    Put(f, inv, "lamp", 0, 4);            // 5: an unknown dev name
    Var(inv, var_item)[5] = CValue(-1);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    EXPECT_EQ(Cell(inv, var_slot_item_marking, 6, 8).Real(), 0);
    EXPECT_EQ(Cell(inv, var_slot_item_marking, 7, 8).Real(), 2);  // the later item wins a shared cell
    EXPECT_TRUE(Cell(inv, var_slot_empty, 0, 4).Bool());          // the unknown item marks nothing
    EXPECT_TRUE(Cell(inv, var_slot_empty, 0, 5).Bool());
    // No cell past an edge was written: the trunk's columns end with the front seats' (9 to 12).
    EXPECT_EQ(Var(inv, var_slot_empty).Length(), 13);
    EXPECT_EQ(Var(inv, var_slot_empty)[7].Length(), 9);
    EXPECT_EQ(Var(inv, var_outside_grid_empty).Length(), 15);
    EXPECT_FALSE(Cell(inv, var_outside_grid_empty, 14, 12).Bool());
    f.Call(qxl_Script_scr_inventory_update_items, {Game_ObjectIndex(f, "obj_inventory")});
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    // Kept: every entry with an item in the trunk; the outside ones and the unknown one are gone.
    EXPECT_EQ(Var(inv, var_items).Real(), 3);
    EXPECT_EQ(Var(inv, var_item)[0].Get(), Id(f, "easel"));
    EXPECT_EQ(Var(inv, var_item)[1].Get(), Id(f, "plank"));
    EXPECT_EQ(Var(inv, var_item)[2].Get(), Id(f, "pebble"));
  };
  ASSERT_EQ(GridWorld_Run(world), "");
  for (const char* line :
       {"held item 1 at (-1, 4) is off the grid, skipped", "held item 3 at (2, -3) is off the grid, skipped"}) {
    EXPECT_NE(world.console.find(line), std::string::npos) << line;
  }
  // The two outside items were discarded; the unknown one in the trunk was dropped without a discard.
  EXPECT_EQ(GridWorld_Calls(world, "scr_item_discard"),
            (std::vector<std::string>{"scr_item_discard(4)", "scr_item_discard(6)"}));
}

}  // namespace grid_occupancy_test
