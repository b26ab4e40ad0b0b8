// Dragging: the hover marks and the gamepad marker, the swap and the snap
// back at release, and where a shop's dragged item lands in the car, on the
// real obj_inventory and a shop-like owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frame/FrameNames.h"
#include "game/inventory/GridKit.h"
#include "tests/game/inventory/grid_world.h"

namespace grid_drag_test {

using namespace grid_world;
using Calls = std::vector<std::string>;

CValue Shop(const CScriptFrame& f, int32_t w, int32_t h) {
  const CValue shop = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_shop")});
  Var(shop, var_w) = CValue(w);
  Var(shop, var_h) = CValue(h);
  Var(shop, var_inv_x) = CValue(100);
  Var(shop, var_inv_y) = CValue(150);
  Var(shop, var_grid_size) = CValue(16);
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      Var(shop, var_slot_empty)[x][y] = CValue(true);
      Var(shop, var_slot_hover)[x][y] = CValue(false);
      Var(shop, var_slot_item_marking)[x][y] = CValue(-1);
    }
  }
  Var(shop, var_items) = CValue(0);
  return shop;
}

// The hover marks of the inventory's three grids, as "slot | es | outside".
std::string Marks(const CValue& inv) {
  return TrueCells(inv, var_slot_hover, Var(inv, var_w).Int(), Var(inv, var_h).Int()) + " | " +
         TrueCells(inv, var_es_grid_hover, 15, 13) + " | " + TrueCells(inv, var_outside_grid_hover, 15, 13);
}

TEST(GridDrag, HoverMarks) {
  struct Case {
    const char* name;
    const char* mode;
    bool mouseIn, mouseOutside;
    const char* focus;
    bool rightOpen;
    int x, y;
    const char* marks;
  };
  const char* const block = "1,1 1,2 2,1 2,2 3,1 3,2";
  const std::string normal = std::string(block) + " |  | ";
  const std::string es = std::string(" | ") + block + " | ";
  const std::string outside = std::string(" |  | ") + block;
  const std::string both = std::string(block) + " |  | " + block;
  const Case cases[] = {
      {"normal, over the trunk", "normal", true, false, "left", false, 1, 1, normal.c_str()},
      {"extra space, over its grid", "extra_space", true, false, "left", false, 1, 1, es.c_str()},
      {"over the outside grid", "normal", false, true, "left", false, 1, 1, outside.c_str()},
      {"over both", "normal", true, true, "left", false, 1, 1, both.c_str()},
      {"focus right, nothing on the right", "normal", false, false, "right", false, 1, 1, outside.c_str()},
      {"focus right, a screen on the right", "normal", false, false, "right", true, 1, 1, " |  | "},
      {"over nothing", "normal", false, false, "left", false, 1, 1, " |  | "},
      {"past the trunk's corner", "normal", true, false, "left", false, 7, 8, "7,8 |  | "},
  };
  const Case* current = nullptr;
  GridWorld world;
  world.car = 1;
  world.answers["scr_top_close_button_active"] = [&current](const CScriptFrame& f) {
    return CValue(current != nullptr && current->rightOpen && grid_kit::IsText(f.Arg(0), "right"));
  };
  world.run = [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    Put(f, inv, "easel", 0, 0, true, false, true);  // a turned 2 x 3: three wide, two high
    for (const Case& c : cases) {
      current = &c;
      Var(inv, var_mode) = CValue(c.mode);
      Var(inv, var_mouse_in_inventory) = CValue(c.mouseIn);
      Var(inv, var_mouse_in_outside_grid) = CValue(c.mouseOutside);
      f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_gamepad_screen_focus) = CValue(c.focus);
      const CValue empty = Var(inv, var_slot_empty).Get();
      CallAs(f, inv, qxl_Script_scr_inventory_item_hover, {inv, Id(f, "easel"), c.x, c.y, 0});
      EXPECT_EQ(Marks(inv), c.marks) << c.name;
      EXPECT_EQ(Var(inv, var_slot_hover).Length(), 9) << c.name;  // nothing written past the grid
      EXPECT_EQ(Var(inv, var_slot_hover)[7].Length(), 9) << c.name;
      CallAs(f, inv, qxl_Script_scr_inventory_item_hover, {inv, -1, 2, 2, 0});
      EXPECT_EQ(Marks(inv), c.marks) << c.name;  // no item marks nothing
      f.Call(qxl_Script_scr_inventory_unhover_grid, {inv});
      EXPECT_EQ(Marks(inv), " |  | ") << c.name;
      EXPECT_EQ(Var(inv, var_slot_empty).Get(), empty) << c.name;
    }
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

TEST(GridDrag, AShopIsMarkedAndClearedAlone) {
  GridWorld world;
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    const CValue shop = Shop(f, 5, 4);
    Put(f, shop, "plank", 0, 0, true, false, true);  // the shop's dragged item, turned: 1 x 2
    Var(inv, var_mouse_in_inventory) = CValue(true);
    CallAs(f, inv, qxl_Script_scr_inventory_item_hover, {inv, Id(f, "pebble"), 2, 2, -1});
    CallAs(f, shop, qxl_Script_scr_inventory_item_hover, {shop, Id(f, "plank"), 4, 2, 0});
    EXPECT_EQ(TrueCells(shop, var_slot_hover, 5, 4), "4,2 4,3");
    EXPECT_EQ(Marks(inv), "2,2 |  | ");
    f.Call(qxl_Script_scr_inventory_unhover_grid, {shop});
    EXPECT_EQ(TrueCells(shop, var_slot_hover, 5, 4), "");
    EXPECT_EQ(Marks(inv), "2,2 |  | ");
    // The turned footprint of the rotate entry: the trunk in "normal", the extra-space grid otherwise.
    CallAs(f, inv, qxl_Script_scr_inventory_item_hover_rotated, {inv, Id(f, "plank"), 6, 6, true});
    EXPECT_EQ(Marks(inv), "2,2 6,6 6,7 |  | ");
    Var(inv, var_mode) = CValue("upgrades");
    CallAs(f, inv, qxl_Script_scr_inventory_item_hover_rotated, {inv, Id(f, "plank"), 6, 6, false});
    EXPECT_EQ(Marks(inv), "2,2 6,6 6,7 | 6,6 7,6 | ");
    CallAs(f, inv, qxl_Script_scr_inventory_item_hover_rotated, {shop, Id(f, "plank"), 0, 0, false});
    EXPECT_EQ(TrueCells(shop, var_slot_hover, 5, 4), "0,0 1,0");
    f.Call(qxl_Script_scr_inventory_unhover_grid, {Game_ObjectIndex(f, "obj_inventory")});
    EXPECT_EQ(Marks(inv), " |  | ");
    EXPECT_EQ(TrueCells(shop, var_slot_hover, 5, 4), "0,0 1,0");
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

TEST(GridDrag, TheGamepadMarker) {
  struct Case {
    const char* name;
    const char* mode;
    std::vector<CValue> args;  // column, row, width, height, in trunk, in extra space, glovebox, at cursor, outside
    double x1, y1, x2, y2;
  };
  // Origins with car 0: trunk (28, 41), outside (240, 0), extra space (0, 0), glovebox (333, 223).
  const Case cases[] = {
      {"glovebox slot 2", "normal", {2, 0, 1, 1, false, false, true, false, false}, 375, 231, 375, 231},
      {"a 2 x 1 in the trunk", "normal", {2, 3, 2, 1, true}, 68, 97, 84, 97},
      {"an item outside", "normal", {1, 1, 1, 2, false, false, false, false, true}, 264, 24, 264, 40},
      {"in the extra-space view, in trunk", "extra_space", {1, 1, 1, 1, true, false}, 24, 24, 24, 24},
      {"extra space but outside", "normal", {1, 1, 1, 1, false, true, false, false, true}, 264, 24, 264, 24},
      {"at the cursor, in the trunk", "normal", {1, 1, 1, 1, false, false, false, true, false}, 52, 65, 52, 65},
      {"at the cursor, extra space", "normal", {1, 1, 1, 1, true, true, false, true, false}, 24, 24, 24, 24},
      {"at the cursor, outside wins", "normal", {1, 1, 1, 1, true, true, false, true, true}, 264, 24, 264, 24},
      {"at the cursor, undefined flags", "normal", {0, 0, 3, 2, true, CValue(), CValue(), true}, 36, 49, 68, 65},
  };
  GridWorld world;
  world.run = [&cases](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    for (const Case& c : cases) {
      Var(inv, var_mode) = CValue(c.mode);
      Var(inv, var_marker_active) = CValue(false);
      std::vector<RValue*> pointers;
      for (const CValue& a : c.args) pointers.push_back(const_cast<RValue*>(&a.v));
      CValue result;
      qxl_Script_scr_inventory_update_marker(nullptr, nullptr, &result.v, int32_t(pointers.size()), pointers.data());
      EXPECT_TRUE(Var(inv, var_marker_active).Bool()) << c.name;
      EXPECT_EQ(Var(inv, var_marker_x1).Real(), c.x1) << c.name;
      EXPECT_EQ(Var(inv, var_marker_y1).Real(), c.y1) << c.name;
      EXPECT_EQ(Var(inv, var_marker_x2).Real(), c.x2) << c.name;
      EXPECT_EQ(Var(inv, var_marker_y2).Real(), c.y2) << c.name;
    }
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

// A pick-up as the inventory's step makes it: the drag fields, then the item's cells freed.
void PickUp(const CScriptFrame& f, const CValue& inv, int32_t index, int gx, int gy) {
  Var(inv, var_holding_item) = CValue(index);
  Var(inv, var_holding_item_from_glovebox) = CValue(-1);
  Var(inv, var_holding_item_from_garage_slot) = CValue(-1);
  Var(inv, var_holding_item_was_rotated) = Var(inv, var_item_rotated)[index].Get();
  Var(inv, var_mouse_in_inventory) = CValue(true);
  f.Call(qxl_Script_scr_inventory_free_item, {CValue(index)});
  Var(inv, var_mouse_gridpos_x) = CValue(gx);
  Var(inv, var_mouse_gridpos_y) = CValue(gy);
}

// A release over the trunk as the step handles it: place, else swap, else snap back.
std::string Release(const CScriptFrame& f, const CValue& inv, bool es = false) {
  const int32_t h = Var(inv, var_holding_item).Int();
  const CValue fits =
      CallAs(f, inv, es ? qxl_Script_scr_inventory_extra_space_check_empty : qxl_Script_scr_inventory_check_empty,
             {Var(inv, var_mouse_gridpos_x).Get(), Var(inv, var_mouse_gridpos_y).Get(), Var(inv, var_item)[h].Get(),
              CValue(h)});
  std::string what = "placed";
  if (!fits.Bool()) {
    what = CallAs(f, inv, qxl_Script_scr_inventory_try_to_swap_items, {CValue(es)}).Bool() ? "swapped" : "snapped";
    if (what == "snapped") CallAs(f, inv, qxl_Script_scr_inventory_item_snap_back);
  }
  Var(inv, var_holding_item) = CValue(-1);
  Var(inv, var_holding_item_from_glovebox) = CValue(-1);
  Var(inv, var_holding_item_from_garage_slot) = CValue(-1);
  f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
  return what;
}

std::string Where(const CScriptFrame& f, const CValue& inv, int32_t i) {
  return Text(f, Var(inv, var_item_x)[i].Get()) + "," + Text(f, Var(inv, var_item_y)[i].Get()) +
         (Var(inv, var_item_in_es)[i].Bool()      ? " es"
          : Var(inv, var_item_in_trunk)[i].Bool() ? " trunk"
                                                  : " outside") +
         (Var(inv, var_item_rotated)[i].Bool() ? " turned" : "");
}

TEST(GridDrag, SwapsWithinTheGrids) {
  GridWorld world;
  world.car = 1;  // 8 x 9, no seat on the grid
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    // Two 1 x 1 items exchange cells.
    Put(f, inv, "pebble", 2, 4);
    Put(f, inv, "pebble", 6, 6);
    Var(inv, var_item_rotated)[1] = CValue(true);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    PickUp(f, inv, 0, 6, 6);
    EXPECT_EQ(Release(f, inv), "swapped");
    EXPECT_EQ(Where(f, inv, 0), "6,6 trunk");
    EXPECT_EQ(Where(f, inv, 1), "2,4 trunk turned");

    // A 1 x 1 onto a 3 x 1 that cannot take its cell: a snap back with the pick-up turn and a shake.
    Var(inv, var_items) = CValue(0);
    Put(f, inv, "pebble", 7, 0);
    Put(f, inv, "crate", 2, 4);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    PickUp(f, inv, 0, 3, 4);
    EXPECT_EQ(Release(f, inv), "snapped");
    EXPECT_EQ(Where(f, inv, 0), "7,0 trunk");
    EXPECT_EQ(Where(f, inv, 1), "2,4 trunk");
    EXPECT_EQ(Var(inv, var_item_shake_x)[0].Real(), 1);
    EXPECT_EQ(Var(inv, var_item_shake_y)[0].Real(), 1);
    EXPECT_EQ(Var(inv, var_mouse_gridpos_x).Real(), 7);

    // The reserved cell: a 1 x 2 from (4, 3) onto the 3 x 1 at (5, 2).
    Var(inv, var_items) = CValue(0);
    Put(f, inv, "pole", 4, 3);
    Put(f, inv, "crate", 5, 2);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    PickUp(f, inv, 0, 5, 2);
    EXPECT_EQ(Release(f, inv), "snapped");
    EXPECT_EQ(Where(f, inv, 0), "4,3 trunk");
    EXPECT_EQ(Where(f, inv, 1), "5,2 trunk");
    EXPECT_FALSE(Cell(inv, var_slot_empty, 6, 2).Bool());  // the recomputation put the grid right

    // Turned during the drag, then snapped back: the pick-up turn and cell return.
    Var(inv, var_items) = CValue(0);
    Put(f, inv, "lamp", 1, 1);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    PickUp(f, inv, 0, 7, 0);  // three wide once turned: past the edge, and nothing there to swap with
    Var(inv, var_item_rotated)[0] = CValue(true);
    EXPECT_EQ(Release(f, inv), "snapped");
    EXPECT_EQ(Where(f, inv, 0), "1,1 trunk");
    EXPECT_EQ(Var(inv, var_mouse_gridpos_x).Real(), 1);
    EXPECT_EQ(Var(inv, var_mouse_gridpos_y).Real(), 1);

    // Nothing under the drop cell, or only a seat or a stale mark: no swap.
    Var(inv, var_items) = CValue(0);
    Put(f, inv, "pebble", 0, 0);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    Var(inv, var_holding_item) = CValue(0);
    for (const int gx : {-1, 7}) {
      Var(inv, var_mouse_gridpos_x) = CValue(gx);
      Var(inv, var_mouse_gridpos_y) = CValue(8);
      EXPECT_FALSE(CallAs(f, inv, qxl_Script_scr_inventory_try_to_swap_items).Bool()) << gx;
    }
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

TEST(GridDrag, SwapsFromTheOutsideArea) {
  GridWorld world;
  world.car = 1;
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    Var(inv, var_extra_space_active)[0] = CValue(true);  // the good rack: (4..9, 3..6)
    f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
    // Outside to the trunk: the flags move with the cells.
    Put(f, inv, "pebble", 3, 3, false);
    Put(f, inv, "plank", 5, 5);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    PickUp(f, inv, 0, 6, 5);
    Var(inv, var_mouse_in_inventory) = CValue(false);
    Var(inv, var_mouse_in_outside_grid) = CValue(true);
    f.Call(qxl_Script_scr_inventory_free_item, {0});
    Var(inv, var_mouse_in_inventory) = CValue(true);
    Var(inv, var_mouse_in_outside_grid) = CValue(false);
    EXPECT_EQ(Release(f, inv), "swapped");
    EXPECT_EQ(Where(f, inv, 0), "5,5 trunk");
    EXPECT_EQ(Where(f, inv, 1), "3,3 outside");
    // The same over the extra-space grid; a wide item sent to the area's corner moves inside it.
    Var(inv, var_items) = CValue(0);
    Put(f, inv, "pebble", 14, 12, false);
    Put(f, inv, "crate", 5, 4, true, true);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    Var(inv, var_mode) = CValue("extra_space");
    PickUp(f, inv, 0, 6, 4);
    EXPECT_EQ(Release(f, inv, true), "swapped");
    EXPECT_EQ(Where(f, inv, 0), "5,4 es");
    EXPECT_EQ(Where(f, inv, 1), "12,12 outside");
    EXPECT_FALSE(Var(inv, var_item_in_es)[1].Bool());
    EXPECT_TRUE(Var(inv, var_item_in_trunk)[0].Bool());
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

TEST(GridDrag, TheGloveboxAndTheGarage) {
  GridWorld world;
  world.car = 1;
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    const CValue list = Items(f);
    // A glovebox item (from column 2) onto a 1 x 1: the trunk item takes its slot.
    auto fromGlovebox = [&](int gx, int gy) {
      Var(inv, var_gb_item_in_gb)[2] = CValue(false);
      f.Call(qxl_Script_scr_inventory_update_glovebox, {inv});
      Put(f, inv, "chocolate", 0, 0, false);
      const int32_t h = Var(inv, var_items).Int() - 1;
      Var(inv, var_item_charges)[h] = CValue(2);
      Var(inv, var_holding_item) = CValue(h);
      Var(inv, var_holding_item_from_glovebox) = CValue(2);
      Var(inv, var_holding_item_gbx) = CValue(2);
      Var(inv, var_holding_item_from_garage_slot) = CValue(-1);
      Var(inv, var_mouse_gridpos_x) = CValue(gx);
      Var(inv, var_mouse_gridpos_y) = CValue(gy);
    };
    Put(f, inv, "pebble", 3, 3);
    Var(inv, var_item_charges)[0] = CValue(3);
    Var(inv, var_item_quest)[0] = CValue(8);
    Put(f, inv, "plank", 5, 5);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    fromGlovebox(3, 3);
    EXPECT_TRUE(CallAs(f, inv, qxl_Script_scr_inventory_try_to_swap_items).Bool());
    EXPECT_EQ(Var(inv, var_item)[0].Real(), -1);
    EXPECT_EQ(Where(f, inv, 2), "3,3 trunk");
    EXPECT_EQ(Var(inv, var_gb_items).Real(), 3);
    EXPECT_EQ(Var(inv, var_gb_item)[2].Get(), Id(f, "pebble"));
    EXPECT_EQ(Var(inv, var_gb_item_x)[2].Real(), 2);
    EXPECT_EQ(Var(inv, var_gb_item_charges)[2].Real(), 3);
    EXPECT_EQ(Var(inv, var_gb_item_quest)[2].Real(), 8);
    f.Call(qxl_Script_scr_inventory_update_items, {Game_ObjectIndex(f, "obj_inventory")});
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    // Onto a 2 x 1: no swap; the snap back returns it to its column.
    fromGlovebox(5, 5);
    const int32_t h = Var(inv, var_holding_item).Int();
    EXPECT_FALSE(CallAs(f, inv, qxl_Script_scr_inventory_try_to_swap_items).Bool());
    CallAs(f, inv, qxl_Script_scr_inventory_item_snap_back);
    EXPECT_EQ(Var(inv, var_item)[h].Real(), -1);
    EXPECT_EQ(Var(inv, var_gb_item)[2].Get(), Id(f, "chocolate"));
    EXPECT_EQ(Var(inv, var_gb_item_x)[2].Real(), 2);
    EXPECT_EQ(Var(inv, var_gb_item_charges)[2].Real(), 2);

    // An upgrade taken off the car never swaps and goes back into its slot.
    const CValue cargo = Id(f, "roof_cargo");
    f.Of(list, var_item_upg_id)[cargo.Int()] = CValue(7);
    f.Of(list, var_item_upg_slot)[cargo.Int()] = CValue(2);
    Var(inv, var_items) = CValue(0);
    Put(f, inv, "pebble", 3, 3);
    Put(f, inv, "roof_cargo", 0, 0, false);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    Var(inv, var_holding_item) = CValue(1);
    Var(inv, var_holding_item_from_glovebox) = CValue(-1);
    Var(inv, var_holding_item_from_garage_slot) = CValue(2);
    Var(inv, var_mouse_gridpos_x) = CValue(3);
    Var(inv, var_mouse_gridpos_y) = CValue(3);
    EXPECT_FALSE(CallAs(f, inv, qxl_Script_scr_inventory_try_to_swap_items).Bool());
    EXPECT_EQ(Where(f, inv, 0), "3,3 trunk");
    CallAs(f, inv, qxl_Script_scr_inventory_item_snap_back);
    EXPECT_EQ(Var(inv, var_item)[1].Real(), -1);
    EXPECT_FALSE(Var(inv, var_item_in_trunk)[1].Bool());
    EXPECT_FALSE(Var(inv, var_item_in_es)[1].Bool());
  };
  ASSERT_EQ(GridWorld_Run(world), "");
  EXPECT_EQ(GridWorld_Calls(world, "scr_upgrade_install"), (Calls{"scr_upgrade_install(7, 2)"}));
}

TEST(GridDrag, WhereAShopItemLands) {
  GridWorld world;
  world.car = 1;  // the trunk at (28, 41), no seat on it
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    const CValue shop = Shop(f, 4, 4);
    Var(inv, var_holding_item_offset_x) = CValue(-5);
    Var(inv, var_holding_item_offset_y) = CValue(-3);
    auto probe = [&](const CValue& owner, double x, double y) {
      const bool found = CallAs(f, shop, qxl_Script_scr_inventory_check_mouse, {owner, x, y}).Bool();
      return std::string(found ? "true " : "false ") + Text(f, Var(shop, var_other_inv_x).Get()) + "," +
             Text(f, Var(shop, var_other_inv_y).Get());
    };
    const CValue car = Game_ObjectIndex(f, "obj_inventory");
    EXPECT_EQ(probe(car, 130, 70), "true 6,2");  // the probe (133, 75)
    EXPECT_EQ(probe(car, 130 - 16, 70), "true 5,2");
    EXPECT_EQ(probe(car, 28 + 5 - 8 - 1e-7, 41 + 3 - 8), "true 0,0");  // within the tolerance of the left edge
    EXPECT_EQ(probe(car, 0, 0), "false -1,-1");                        // the probe (8, 5) lies left of the trunk
    Put(f, inv, "pebble", 6, 2);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    EXPECT_EQ(probe(car, 130, 70), "false -1,-1");
    // The extra-space view: trunk cells do not count, the probe's clamp ends on no cell.
    Var(inv, var_extra_space_active)[2] = CValue(true);  // the cheap rack: (5..9, 4..6)
    f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
    Var(inv, var_mode) = CValue("extra_space");
    EXPECT_EQ(probe(car, 5 * 16 + 2, 4 * 16 + 2), "true 5,4");
    EXPECT_EQ(probe(car, 28 + 16, 41 + 16), "false -1,-1");  // a free trunk cell, no rack there
    EXPECT_EQ(probe(car, 5000, 5000), "false -1,-1");
    // A shop as owner: its own grid, with the inventory's offsets and bounds.
    EXPECT_EQ(probe(shop, 100 + 16 * 3, 150 + 16), "true 3,1");
    EXPECT_EQ(probe(shop, 100 + 16 * 4, 150 + 16), "false -1,-1");
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

}  // namespace grid_drag_test
