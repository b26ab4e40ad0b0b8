// The car layouts of the trunk grid and its seats (cars 0, 1 and 2, and a car
// change with a held item), the extra-space records and their enabling, and
// the convict's seat blocks, on the real obj_inventory.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "game/frame/FrameNames.h"
#include "game/inventory/GridKit.h"
#include "tests/game/inventory/grid_world.h"

namespace grid_layout_test {

using namespace grid_world;

// The cells of the w x h trunk that read taken, in column order.
std::string Taken(const CValue& inv) {
  std::string out;
  const int32_t w = Var(inv, var_w).Int(), h = Var(inv, var_h).Int();
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      if (!Cell(inv, var_slot_empty, x, y).Bool())
        out += (out.empty() ? "" : " ") + std::to_string(x) + "," + std::to_string(y);
    }
  }
  return out;
}

TEST(GridLayout, CarZeroBeforeAndAfterTheRecomputation) {
  GridWorld world;
  world.car = 0;
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    ClearHeld(f);
    f.Call(qxl_Script_scr_inventory_set_for_car);
    EXPECT_EQ(TrueCells(inv, var_slot_disabled, 9, 9), "0,0 0,8 1,0 1,8 2,0 2,8 3,0 3,8");
    // Right after the layout only the back seats' top-left cells are taken.
    EXPECT_EQ(Taken(inv), "4,0 4,3 4,6");
    // The recomputation adds the disabled corners and spreads the seats from their top-left cells
    // over columns 4 to 7. Three seats of 4 by 3 cells fill those columns from row 0 to row 8, 36
    // cells in all.
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    std::string expected = "0,0 0,8 1,0 1,8 2,0 2,8 3,0 3,8";
    for (int32_t x = 4; x <= 7; ++x) {
      std::string column;
      for (int32_t y = 0; y <= 8; ++y) column += " " + std::to_string(x) + "," + std::to_string(y);
      expected += column;
    }
    EXPECT_EQ(Taken(inv), expected);  // column 8 stays free
    EXPECT_EQ(Cell(inv, var_slot_item_marking, 5, 4).Real(), 9999);
    EXPECT_EQ(Var(inv, var_gp_backseats).Real(), 3);
    EXPECT_EQ(Var(inv, var_seat_portrait_x).Real(), 12);
    EXPECT_EQ(Var(inv, var_seat_portrait_y).Real(), 4);
    // With the grid's left edge at 28 and 16 units per cell, column 9 starts at 28 + 9 * 16 = 172,
    // just right of the trunk's last column, 8.
    EXPECT_EQ(Var(inv, var_player_seat_sprite_x).Real(), 172);
    EXPECT_EQ(Var(inv, var_player_seat_sprite_y).Real(), 41);
    // The driver's seat picture lands on cell (9, 0).
    EXPECT_EQ(Var(inv, var_inv_x).Real() + 9 * 16, 172);
    EXPECT_EQ(Var(inv, var_inv_y).Real(), 41);
    EXPECT_EQ(Var(inv, var_seat_iis)[1].Real(), 6);
    EXPECT_EQ(Var(inv, var_seat_iis)[2].Real(), 5);
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

TEST(GridLayout, CarsOneAndTwo) {
  struct Case {
    int car;
    const char* disabled;
    double invX, invY, bgX, seats, backseats, driverX, driverY;
  };
  // Car 2's cut cells are columns 3 and 4 from row 0 to 6, then row 3 of columns 5 to 8: 14 + 4 =
  // 18 cells. They must be built in the column order that TrueCells reports, since the texts are
  // compared whole.
  std::string wall;
  for (int32_t x = 3; x <= 4; ++x) {
    for (int32_t y = 0; y <= 6; ++y) wall += (wall.empty() ? "" : " ") + std::to_string(x) + "," + std::to_string(y);
  }
  for (int32_t x = 5; x <= 8; ++x) wall += " " + std::to_string(x) + ",3";
  // The table keeps a pointer into wall, so wall must stay unchanged and alive until the loop
  // ends.
  const Case cases[] = {
      {1, "", 28, 41, 0, 3, 0, 172, 41},
      {2, wall.c_str(), 29, 54, 3, 4, 2, 172, 52},
  };
  for (const Case& c : cases) {
    GridWorld world;
    world.car = c.car;
    world.run = [&](const CScriptFrame& f) {
      const CValue inv = Inv(f);
      EXPECT_EQ(TrueCells(inv, var_slot_disabled, Var(inv, var_w).Int(), Var(inv, var_h).Int()), c.disabled);
      EXPECT_EQ(Var(inv, var_inv_x).Real(), c.invX);
      EXPECT_EQ(Var(inv, var_inv_y).Real(), c.invY);
      EXPECT_EQ(Var(inv, var_bg_x).Real(), c.bgX);
      EXPECT_EQ(Var(inv, var_seats).Real(), c.seats);
      EXPECT_EQ(Var(inv, var_gp_backseats).Real(), c.backseats);
      EXPECT_EQ(Var(inv, var_player_seat_sprite_x).Real(), c.driverX);
      EXPECT_EQ(Var(inv, var_player_seat_sprite_y).Real(), c.driverY);
    };
    ASSERT_EQ(GridWorld_Run(world), "") << c.car;
  }
  // Car 1: no seat on the grid, so the whole 8 x 9 trunk is free after the Create's recomputation.
  GridWorld truck;
  truck.car = 1;
  truck.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    EXPECT_EQ(Taken(inv), "");
    // Seat 2 sits at column 9 while the trunk's columns end at 7, so it takes no cell. It is also
    // seat 1's neighbour, the one the convict blocks on this car.
    EXPECT_EQ(Var(inv, var_seat_x)[2].Real(), 9);
    EXPECT_EQ(Var(inv, var_seat_y)[2].Real(), 3);
    EXPECT_EQ(Var(inv, var_seat_adj)[1][0].Real(), 2);
  };
  ASSERT_EQ(GridWorld_Run(truck), "");
  // Car 2: the back seats' own sprites.
  GridWorld muscle;
  muscle.car = 2;
  muscle.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    EXPECT_EQ(Var(inv, var_seat_iis)[2].Real(), 3);
    EXPECT_EQ(Var(inv, var_seat_iis)[3].Real(), 4);
    EXPECT_EQ(Var(inv, var_gp_backseat)[1].Real(), 3);
    // (5, 0) and (8, 6) are not among the cut cells, so a back seat takes them, one above and one
    // below the cut row 3. (2, 6), left of the cut columns, stays free.
    EXPECT_FALSE(Cell(inv, var_slot_empty, 5, 0).Bool());
    EXPECT_FALSE(Cell(inv, var_slot_empty, 8, 6).Bool());
    EXPECT_TRUE(Cell(inv, var_slot_empty, 2, 6).Bool());
  };
  ASSERT_EQ(GridWorld_Run(muscle), "");
}

// The layout rewrites the grid and the seats it uses, but not the held items or the higher seat
// entries. Code that reads seats must stop at var_seats, and an item's position may lie outside
// the new trunk.
TEST(GridLayout, ACarChangeKeepsHeldItemsAndStaleSeats) {
  GridWorld world;
  world.car = 0;
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    // Column 8 is free of seats in car 0 and does not exist in car 1, whose columns are 0 to 7.
    // The pebble fits before the change and lies past the edge after it.
    Put(f, inv, "pebble", 8, 4);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    EXPECT_EQ(Cell(inv, var_slot_item_marking, 8, 4).Real(), 0);
    Global(var_CURRENT_CAR) = CValue(1);
    f.Call(qxl_Script_scr_inventory_set_for_car);
    EXPECT_EQ(Var(inv, var_w).Real(), 8);
    EXPECT_EQ(Var(inv, var_items).Real(), 1);
    EXPECT_EQ(Var(inv, var_item_x)[0].Real(), 8);
    EXPECT_EQ(Var(inv, var_item_y)[0].Real(), 4);
    // Seats 3 and 4 keep car 0's values; only seats 0 to 2 count now.
    EXPECT_EQ(Var(inv, var_seats).Real(), 3);
    EXPECT_EQ(Var(inv, var_seat_x)[3].Real(), 9);
    EXPECT_EQ(Var(inv, var_seat_y)[3].Real(), 0);
    EXPECT_EQ(Var(inv, var_seat_y)[4].Real(), 6);
    EXPECT_EQ(Var(inv, var_seat_social_slot)[4].Real(), 0);
    // The recomputation drops the item's cell past the new edge instead of writing it.
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    EXPECT_EQ(Taken(inv), "");
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

TEST(GridLayout, ExtraSpaceRecordsAndEnabling) {
  GridWorld world;
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    const struct {
      const char* name;
      double id;
    } ids[] = {{"roof_box", 1}, {"tire_holder", 3}, {"good_rack", 0}, {"roof_hardcover", -1}, {"Roof_box", -1}};
    // The lookup matches the whole name by case: an unknown name and a wrong capital both give -1.
    for (const auto& c : ids) {
      EXPECT_EQ(f.Call(qxl_Script_scr_inventory_extra_space_get_id, {c.name}).Real(), c.id) << c.name;
    }
    auto enable = [&](std::initializer_list<int> active) {
      // All five flags are cleared first, so the list passed in is the full set of active spaces
      // and nothing carries over from the previous call.
      for (int32_t i = 0; i < 5; ++i) Var(inv, var_extra_space_active)[i] = CValue(false);
      for (int i : active) Var(inv, var_extra_space_active)[i] = CValue(true);
      f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
    };
    auto enabled = [&](double id) {
      std::string out;
      for (int32_t x = 0; x < 15; ++x) {
        for (int32_t y = 0; y < 13; ++y) {
          // A cell's id alone proves nothing, because ids stay behind when a space is switched
          // off; the disabled flag has to be checked as well.
          if (!Cell(inv, var_es_grid_disabled, x, y).Bool() && Cell(inv, var_es_grid_id, x, y) == id) {
            out += (out.empty() ? "" : " ") + std::to_string(x) + "," + std::to_string(y);
          }
        }
      }
      return out;
    };
    auto block = [](int x0, int y0, int x1, int y1) {
      std::string out;
      for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) out += (out.empty() ? "" : " ") + std::to_string(x) + "," + std::to_string(y);
      }
      return out;
    };
    // The recomputation runs while a space is active: an item left in it marks its cell.
    Put(f, inv, "pebble", 5, 4, true, true);
    enable({0});
    EXPECT_EQ(enabled(0), block(4, 3, 9, 6));
    EXPECT_TRUE(Var(inv, var_extra_space_available).Bool());
    // After the recomputation (5, 4) is taken by the pebble and (6, 4) is free. A disabled cell
    // such as (3, 4) reads as taken although no item lies on it.
    EXPECT_FALSE(Cell(inv, var_es_grid_empty, 5, 4).Bool());
    EXPECT_TRUE(Cell(inv, var_es_grid_empty, 6, 4).Bool());
    EXPECT_FALSE(Cell(inv, var_es_grid_empty, 3, 4).Bool());  // disabled
    // Both spaces cover (4..9, 3..6), but a cell holds a single id and space 4 ends up owning it,
    // so space 0 has no cell left although it is active.
    enable({0, 4});
    EXPECT_EQ(enabled(0), "");
    EXPECT_EQ(enabled(4), block(4, 3, 10, 6));  // the overlap and column 10
    enable({3});
    EXPECT_EQ(enabled(3), block(6, 9, 8, 10));
    // The last space off: back to the trunk, no recomputation, the ids kept.
    Var(inv, var_mode) = CValue("extra_space");
    Var(inv, var_gp_x) = CValue(5);
    Var(inv, var_gp_y) = CValue(5);
    Var(inv, var_items) = CValue(0);
    enable({});
    EXPECT_FALSE(Var(inv, var_extra_space_available).Bool());
    // Lengths are compared, not texts: 15 by 13 disabled cells list to the same length as the full
    // block, and one enabled cell would make the list shorter.
    EXPECT_EQ(TrueCells(inv, var_es_grid_disabled, 15, 13).size(), block(0, 0, 14, 12).size());
    EXPECT_EQ(Var(inv, var_gp_x).Real(), 0);
    EXPECT_EQ(Var(inv, var_gp_y).Real(), 1);  // car 0: (0, 0) is cut
    EXPECT_TRUE(grid_kit::IsText(Var(inv, var_mode).Get(), "normal"));
    EXPECT_EQ(Cell(inv, var_es_grid_id, 7, 10).Real(), 3);
    // A recomputation would have marked this disabled cell as taken, as it did (3, 4) above. It
    // still reads free, so the empty flag says nothing about use unless the disabled flag is
    // checked too.
    EXPECT_TRUE(Cell(inv, var_es_grid_empty, 7, 10).Bool());  // not recomputed
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

TEST(GridLayout, TheTopBarButtonFollowsTheSpaces) {
  GridWorld world;
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    const CValue bar = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_top_close_buttons")});
    Var(bar, gv_sub_menu_left_active) = CValue(true);
    // Mode 1 has two buttons, and the one to switch is found by its text "extra_space" at index 1;
    // the journal button at 0 must keep its state.
    Var(bar, gv_tcb_left_current_mode) = CValue(1);
    Var(bar, gv_tcb_left_mode_sub_buttons)[1] = CValue(2);
    Var(bar, gv_tcb_left_sub_button)[1][0] = CValue("journal");
    Var(bar, gv_tcb_left_sub_button)[1][1] = CValue("extra_space");
    Var(bar, gv_left_sub_button_enabled)[0] = CValue(false);
    Var(bar, gv_left_sub_button_enabled)[1] = CValue(false);
    Var(inv, var_extra_space_active)[2] = CValue(true);
    f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
    EXPECT_EQ(Var(bar, gv_tcb_left_sub_buttons).Real(), 2);
    EXPECT_FALSE(Var(bar, gv_left_sub_button_enabled)[0].Bool());
    EXPECT_TRUE(Var(bar, gv_left_sub_button_enabled)[1].Bool());
    // While a run is loading the buttons are left alone.
    Global(var_IS_LOADING) = CValue(true);
    // The space goes off while loading, so the button flag stays on and is out of date. The same
    // call after loading, with no other change, brings it in line.
    Var(inv, var_extra_space_active)[2] = CValue(false);
    f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
    EXPECT_TRUE(Var(bar, gv_left_sub_button_enabled)[1].Bool());
    Global(var_IS_LOADING) = CValue(false);
    f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
    EXPECT_FALSE(Var(bar, gv_left_sub_button_enabled)[1].Bool());
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

TEST(GridLayout, TheConvictBlocksTheSeatsBesideHim) {
  struct Case {
    int car, seat;
    const char* blocked;  // the passenger slots blocked, "s" by s
    const char* lines;    // the debug lines, joined by "|"
  };
  // The debug lines name seats while the blocked list names social slots, and the two differ: on
  // car 0, blocking around seat 1 reaches seats 0 and 2, which are slots 1 and 3. An empty pair is
  // a seat with no neighbour to block.
  const Case cases[] = {
      {0, 1, "1 3", "adjseat: 0|adjseat: 2"},
      {0, 0, "2", "adjseat: 1"},
      {0, 4, "", ""},
      {0, 3, "", ""},
      {1, 1, "1", "adjseat: 2"},
      {2, 1, "", ""},
      {2, 2, "2", "adjseat: 3"},
  };
  for (int car = 0; car < 3; ++car) {
    GridWorld world;
    world.car = car;
    world.run = [&](const CScriptFrame& f) {
      const CValue social = Game_ObjectIndex(f, "obj_social_ui");
      for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        if (c.car != car) continue;
        for (int32_t s = 0; s < 4; ++s) {
          // The slots are reset per case because a case ends with an untagged block that is not
          // undone.
          f.Of(social, gv_slot_blocked)[s] = CValue(false);
          f.Of(social, gv_slot_block_id)[s] = CValue("none");
        }
        f.Call(fn_show_debug_message, {CValue(("-- case " + std::to_string(k)).c_str())});
        f.Call(qxl_Script_scr_inventory_block_adjacent_seats, {CValue(c.seat), "convict"});
        std::string blocked;
        for (int32_t s = 0; s < 4; ++s) {
          if (!f.Of(social, gv_slot_blocked)[s].Bool()) continue;
          blocked += (blocked.empty() ? "" : " ") + std::to_string(s);
          EXPECT_TRUE(grid_kit::IsText(f.Of(social, gv_slot_block_id)[s].Get(), "convict"));
        }
        EXPECT_EQ(blocked, c.blocked) << c.car << "/" << c.seat;
        // Unblocking clears whatever tag the slot carried; no tag stores "none".
        f.Call(qxl_Script_scr_inventory_unblock_adjacent_seats, {CValue(c.seat)});
        for (int32_t s = 0; s < 4; ++s) {
          EXPECT_FALSE(f.Of(social, gv_slot_blocked)[s].Bool());
          EXPECT_TRUE(grid_kit::IsText(f.Of(social, gv_slot_block_id)[s].Get(), "none"));
        }
        f.Call(qxl_Script_scr_inventory_block_adjacent_seats, {CValue(c.seat)});
        for (int32_t s = 0; s < 4; ++s) EXPECT_TRUE(grid_kit::IsText(f.Of(social, gv_slot_block_id)[s].Get(), "none"));
      }
      // This gives the last case of the car a closing marker, since the console text of a case is
      // cut at the next "-- case".
      f.Call(fn_show_debug_message, {"-- case end"});
    };
    ASSERT_EQ(GridWorld_Run(world), "");
    for (size_t k = 0; k < std::size(cases); ++k) {
      const Case& c = cases[k];
      if (c.car != car) continue;
      // The newline ends the number, so that a search for case 1 could not stop at a case 10.
      const size_t from = world.console.find("-- case " + std::to_string(k) + "\n");
      ASSERT_NE(from, std::string::npos);
      const std::string console = world.console.substr(from, world.console.find("-- case", from + 1) - from);
      std::string lines;
      for (size_t at = console.find("adjseat: "); at != std::string::npos; at = console.find("adjseat: ", at + 1)) {
        lines += (lines.empty() ? "" : "|") + console.substr(at, console.find('\n', at) - at);
      }
      // Each neighbour's line comes once for the block, once for the unblock and once for the untagged block.
      std::string expected;
      // For car 0 and seat 1 the two lines repeat three times, six in all, naming seats 0, 2, 0,
      // 2, 0, 2. A case without neighbours skips the loop and expects no line.
      for (int n = 0; n < 3 && *c.lines != '\0'; ++n) expected += (n ? "|" : "") + std::string(c.lines);
      EXPECT_EQ(lines, expected) << c.car << "/" << c.seat;
    }
  }
}

}  // namespace grid_layout_test
