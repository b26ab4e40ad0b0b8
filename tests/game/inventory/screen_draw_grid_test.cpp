// Drawing the packing grids, on the recorded drawing calls: the car's cells,
// shades and hover overlays, its seats in two layers with their passengers,
// blocks and pick-up hint, a dragged passenger; a shop's own overlays; and
// the extra-space grid's cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/value/Variable.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/ScreenNames.h"
#include "game/stats/StatsNames.h"
#include "tests/game/inventory/grid_world.h"
#include "tests/game/inventory/screen_world.h"

namespace screen_draw_grid_test {

// The social screen's seat flags (bound here: this file must not lean on a
// neighbour of its unity batch).
CVariableBinding sdg_slot_blocked{"slot_blocked"};

using screen_world::Has;
using screen_world::Inv;
using screen_world::Make;
using screen_world::Put;
using screen_world::Record;
using screen_world::Starting;

std::string N(double d) { return screen_world::Number(d); }

long At(const std::vector<std::string>& draws, const std::string& line) {
  return long(std::find(draws.begin(), draws.end(), line) - draws.begin());
}

// The fill of cell (i, j) of a grid at (x, y): colour, alpha, rectangle.
std::vector<std::string> FillOf(double x, double y, int i, int j, int colour, const std::string& alpha) {
  const double x1 = x + i * 16, y1 = y + j * 16;
  return {"draw_set_colour " + std::to_string(colour), "draw_set_alpha " + alpha,
          "draw_rectangle " + N(x1) + " " + N(y1) + " " + N(x1 + 15) + " " + N(y1 + 15) + " 0", "draw_set_alpha 1"};
}
bool HasRun(const std::vector<std::string>& draws, const std::vector<std::string>& run) {
  return std::search(draws.begin(), draws.end(), run.begin(), run.end()) != draws.end();
}
size_t Count(const std::vector<std::string>& draws, const std::string& prefix) {
  return Starting(draws, prefix).size();
}

std::vector<std::string> Panel(const CScriptFrame& f, const CValue& owner) {
  return Record(f, [&] {
    f.Call(qxl_Script_scr_draw_inventory, {owner, f.Of(owner, var_inv_x).Get(), f.Of(owner, var_inv_y).Get()});
  });
}

struct Grid {
  double x = 0, y = 0;
};
Grid Corner(const CScriptFrame& f, const CValue& o) { return {f.Of(o, var_inv_x).Real(), f.Of(o, var_inv_y).Real()}; }

TEST(DrawPanel, CarCellsShadesAndHoverOverlays) {
  ScreenWorld w;
  std::vector<std::string> draws;
  Grid g;
  int enabled = 0;
  w.run = [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    Put(f, inv, "pebble", 0, 2);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    for (int i = 0; i < 9; ++i) {
      for (int j = 0; j < 9; ++j) enabled += !f.Of(inv, var_slot_disabled)[i][j].Bool();
    }
    f.Of(inv, var_slot_hover)[0][1] = CValue(true);  // empty
    f.Of(inv, var_slot_hover)[0][2] = CValue(true);  // the pebble
    f.Of(inv, var_slot_hover)[0][0] = CValue(true);  // disabled
    g = Corner(f, inv);
    draws = Panel(f, inv);
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  EXPECT_EQ(enabled, 73);
  EXPECT_EQ(Count(draws, "draw_sprite spr_inv_grid_cell 0 "), 73u);
  EXPECT_FALSE(Has(draws, "draw_sprite spr_inv_grid_cell 0 " + N(g.x) + " " + N(g.y))) << "disabled 0,0";
  // The pebble's cell: shade, then the taken overlay.
  std::vector<std::string> pebble = FillOf(g.x, g.y, 0, 2, 0, "0.25");
  const std::vector<std::string> taken = FillOf(g.x, g.y, 0, 2, 2448895, "0.25");
  pebble.insert(pebble.end(), taken.begin(), taken.end());
  EXPECT_TRUE(HasRun(draws, pebble));
  EXPECT_TRUE(HasRun(draws, FillOf(g.x, g.y, 0, 1, 12632256, "0.25"))) << "hovered empty: silver";
  // A hovered disabled cell: no image, no shade, the taken overlay.
  EXPECT_TRUE(HasRun(draws, FillOf(g.x, g.y, 0, 0, 2448895, "0.25")));
  EXPECT_FALSE(HasRun(draws, FillOf(g.x, g.y, 0, 0, 0, "0.25")));
  EXPECT_EQ(Count(draws, "draw_set_alpha 0.25"), 1u + 3u + 36u) << "one shade, three overlays, the bench's 36 cells";
  EXPECT_EQ(draws.back(), "draw_sprite spr_inv_seat_bottom 0 " + N(g.x + 9 * 16) + " " + N(g.y + 6 * 16))
      << "the last raised seat ends the picture";
}

TEST(DrawPanel, ShopShadesOwnOverlaysAndShoplifting) {
  ScreenWorld w;
  std::vector<std::string> plain, lifting;
  w.run = [&](const CScriptFrame& f) {
    const CValue shop = screen_world::MakeShop(f, 2, 2, 300, 40);
    Put(f, shop, "pebble", 1, 1);
    f.Call(qxl_Script_scr_inventory_items_take_space, {shop});
    f.Of(shop, var_slot_disabled)[1][0] = CValue(true);
    f.Of(shop, var_slot_empty)[1][0] = CValue(false);
    f.Of(shop, isv_slot_hover_col)[0][1] = CValue(77);
    plain = Panel(f, shop);
    f.Of(shop, isv_shoplifting) = CValue(true);
    lifting = Panel(f, shop);
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  EXPECT_EQ(Count(plain, "draw_sprite"), 0u) << "no cell images or seats in a shop";
  EXPECT_TRUE(HasRun(plain, FillOf(300, 40, 1, 1, 0, "0.15")));
  EXPECT_TRUE(HasRun(plain, FillOf(300, 40, 0, 1, 77, "0.1")));
  EXPECT_EQ(Count(plain, "draw_rectangle"), 5u) << "one shade, an overlay on each of the four cells";
  // Shoplifting darkens the empty and the disabled cells; the taken one keeps 0.15.
  EXPECT_TRUE(HasRun(lifting, FillOf(300, 40, 0, 0, 0, "0.85")));
  EXPECT_TRUE(HasRun(lifting, FillOf(300, 40, 1, 0, 0, "0.85")));
  EXPECT_TRUE(HasRun(lifting, FillOf(300, 40, 1, 1, 0, "0.15")));
  EXPECT_EQ(Count(lifting, "draw_set_alpha 0.85"), 3u);
}

// Seats: lowered ones under the cells, raised ones over them, highlights on
// removable seats, the driver's picture at its fixed place, passengers,
// blocks and the pick-up hint.
TEST(DrawPanel, SeatsInTwoLayers) {
  ScreenWorld w;
  w.answers["scr_hh_get_portrait"] = [](const CScriptFrame& f) {
    return f.Arg(0) == 7.0 ? f.Call(fn_asset_get_index, {"spr_test_portrait"}) : CValue(-1);
  };
  std::vector<std::string> draws, fixedSeat, pickup, noHold;
  Grid g;
  double px = 0, py = 0, dx = 0, dy = 0;
  w.run = [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    g = Corner(f, inv);
    px = f.Of(inv, var_seat_portrait_x).Real();
    py = f.Of(inv, var_seat_portrait_y).Real();
    dx = f.Of(inv, var_player_seat_sprite_x).Real();
    dy = f.Of(inv, var_player_seat_sprite_y).Real();
    f.Of(inv, var_seat_active)[1] = CValue(false);  // the middle bench seat lowered
    f.Of(inv, var_seat_ii)[1] = CValue(5);
    f.Of(inv, var_seat_hovered) = CValue(1);
    f.Of(inv, var_seat_passenger)[0] = CValue(7);  // a rider with a portrait
    f.Of(inv, var_seat_passenger)[4] = CValue(9);  // a rider without one
    f.Of(Game_ObjectIndex(f, "obj_social_ui"), sdg_slot_blocked)[3] = CValue(true);  // seat 2, empty
    draws = Panel(f, inv);
    f.Of(inv, var_seat_hovered) = CValue(4);  // not removable
    fixedSeat = Panel(f, inv);
    const CValue menu = Make(f, "obj_hh_menu");
    f.Of(menu, var_mode) = CValue("pickup");
    f.Of(menu, isv_portrait_holding) = CValue(true);
    pickup = Panel(f, inv);
    f.Of(menu, isv_portrait_holding) = CValue(false);
    noHold = Panel(f, inv);
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  auto seat = [&](const char* sprite, int frame, int x, int y) {
    return std::string("draw_sprite ") + sprite + " " + std::to_string(frame) + " " + N(g.x + x * 16) + " " +
           N(g.y + y * 16);
  };
  const long firstCell = At(draws, Starting(draws, "draw_sprite spr_inv_grid_cell")[0]);
  const long lowered = At(draws, seat("spr_inv_seat_middle", 5, 4, 3));
  const long raised = At(draws, seat("spr_inv_seat_top", 0, 4, 0));
  EXPECT_LT(lowered, firstCell) << "a lowered seat lies under the cells";
  EXPECT_GT(raised, firstCell) << "a raised seat covers them";
  EXPECT_TRUE(Has(draws, "draw_sprite_ext spr_inv_seat_hl_lower 5 " + N(g.x + 64) + " " + N(g.y + 48) +
                             " 1 1 0 16777215 0.05"));
  EXPECT_EQ(Count(draws, "draw_sprite_ext spr_inv_seat_hl_upper"), 0u) << "the hovered seat is lowered";
  EXPECT_EQ(Count(fixedSeat, "draw_sprite_ext spr_inv_seat_hl"), 0u) << "no highlight on a fixed seat";
  EXPECT_TRUE(Has(draws, "draw_sprite spr_inv_driver_seat 0 " + N(dx) + " " + N(dy)));
  // Seat 0's rider: backing, then the portrait at the portrait corner.
  const std::string back0 = seat("spr_inv_passenger_back", 0, 4, 0);
  EXPECT_EQ(At(draws, back0) + 1,
            At(draws, "draw_sprite spr_test_portrait 0 " + N(g.x + 64 + px) + " " + N(g.y + py)));
  // Seat 2 is blocked and empty; seat 4's rider has no portrait and gets the default.
  EXPECT_TRUE(Has(draws, "draw_sprite spr_inv_seat_blocked 0 " + N(g.x + 64 + px) + " " + N(g.y + 96 + py)));
  EXPECT_TRUE(Has(draws, "draw_sprite spr_hh_portrait_default 0 " + N(g.x + 144 + px) + " " + N(g.y + 96 + py)));
  EXPECT_EQ(Count(draws, "draw_sprite spr_inv_passenger_back"), 3u);
  // The free-seat frame: only seat 1 is free, and it is lowered; raise none, so no frame
  // shows outside the pick-up; in it, only while a portrait is held.
  EXPECT_EQ(Count(draws, "draw_sprite spr_inv_seat_frame_empty"), 0u);
  EXPECT_EQ(Count(noHold, "draw_sprite spr_inv_seat_frame_empty"), 0u);
  EXPECT_EQ(Count(pickup, "draw_sprite spr_inv_seat_frame_empty"), 0u) << "seat 1 is lowered, the rest taken";
}

TEST(DrawPanel, TheFreeSeatFrameShowsOnlyInThePickUp) {
  ScreenWorld w;
  std::vector<std::string> before, pickup;
  Grid g;
  double px = 0, py = 0;
  w.run = [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    g = Corner(f, inv);
    px = f.Of(inv, var_seat_portrait_x).Real();
    py = f.Of(inv, var_seat_portrait_y).Real();
    before = Panel(f, inv);
    const CValue menu = Make(f, "obj_hh_menu");
    f.Of(menu, var_mode) = CValue("pickup");
    f.Of(menu, isv_portrait_holding) = CValue(true);
    pickup = Panel(f, inv);
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  EXPECT_EQ(Count(before, "draw_sprite spr_inv_seat_frame_empty"), 0u);
  // Four free passenger seats (the driver's seat never shows it).
  EXPECT_EQ(Count(pickup, "draw_sprite spr_inv_seat_frame_empty 0 "), 4u);
  EXPECT_TRUE(Has(pickup, "draw_sprite spr_inv_seat_frame_empty 0 " + N(g.x + 64 + px) + " " + N(g.y + py)));
}

TEST(DrawPanel, ADraggedPassenger) {
  struct Case {
    const char* name;
    bool gamepad;
    const char* devName;
    bool lowered;
  } const cases[] = {
      {"mouse", false, "dancer", false},
      {"gamepad", true, "dancer", false},
      {"convict", false, "convict", false},
      {"lowered meanwhile", false, "dancer", true},
  };
  for (const Case& c : cases) {
    ScreenWorld w;
    w.answers["scr_hh_get_portrait"] = [](const CScriptFrame& f) {
      return f.Call(fn_asset_get_index, {"spr_test_portrait"});
    };
    bool drawing = false;  // the inventory's own step sees no gamepad
    w.answers["input_player_using_gamepad"] = [&](const CScriptFrame&) { return CValue(drawing && c.gamepad); };
    w.answers["scr_hh_get_dev_name"] = [&c](const CScriptFrame&) { return CValue(c.devName); };
    std::vector<std::string> draws;
    double qx = 0, qy = 0;
    w.run = [&](const CScriptFrame& f) {
      const CValue inv = Inv(f);
      f.Of(inv, var_seat_passenger)[1] = CValue(5);
      f.Of(inv, var_seat_active)[1] = CValue(!c.lowered);
      f.Of(inv, var_seat_dragging) = CValue(1);
      f.Of(inv, var_seat_drag_offset_x) = CValue(-10.4);
      f.Of(inv, var_seat_drag_offset_y) = CValue(-5);
      f.Of(inv, var_gp_x) = CValue(2);
      f.Of(inv, var_gp_y) = CValue(3);
      const double ax = c.gamepad ? f.Of(inv, var_inv_x).Real() + 32 : 190;  // MX 200
      const double ay = c.gamepad ? f.Of(inv, var_inv_y).Real() + 48 - 2 : 95;  // MY 100
      qx = ax + f.Of(inv, var_seat_portrait_x).Real();
      qy = ay + f.Of(inv, var_seat_portrait_y).Real();
      Global(var_MX) = CValue(200);
      Global(var_MY) = CValue(100);
      drawing = true;
      draws = Panel(f, inv);
    };
    ASSERT_EQ(ScreenWorld_Run(w), "") << c.name;
    const std::string faint = "draw_sprite_ext spr_test_portrait 0 " + N(qx) + " " + N(qy) + " 1 1 0 16777215 0.5";
    EXPECT_EQ(Has(draws, faint), !c.lowered) << c.name;
    const bool convict = std::string(c.devName) == "convict";
    EXPECT_EQ(Has(draws, "draw_sprite spr_inv_seat_blocked 0 " + N(qx) + " " + N(qy - 48)), convict) << c.name;
    EXPECT_EQ(Has(draws, "draw_sprite spr_inv_seat_blocked 0 " + N(qx) + " " + N(qy + 48)), convict) << c.name;
  }
}

TEST(DrawExtraSpace, CellsShadesAndOverlays) {
  ScreenWorld w;
  std::vector<std::string> none, some;
  double x = 0, y = 0;
  w.run = [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    f.Of(inv, var_es_x) = CValue(20);
    f.Of(inv, var_es_y) = CValue(30);
    x = 20;
    y = 30;
    auto draw = [&] {
      return Record(f, [&] { grid_world::CallAs(f, inv, &qxl_Script_scr_draw_inventory_extra_space); });
    };
    none = draw();
    // (1,1) holds an item and is hovered; (2,1) is free and hovered; (3,1) is
    // disabled yet hovered; (4,1) is free.
    for (int i = 1; i <= 4; ++i) {
      f.Of(inv, var_es_grid_disabled)[i][1] = CValue(i == 3);
      f.Of(inv, var_es_grid_empty)[i][1] = CValue(i == 2 || i == 4);
      f.Of(inv, var_es_grid_hover)[i][1] = CValue(i <= 3);
    }
    some = draw();
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  EXPECT_TRUE(none.empty()) << "with no space enabled every cell is disabled";
  std::vector<std::string> expected;
  auto add = [&](const std::vector<std::string>& part) { expected.insert(expected.end(), part.begin(), part.end()); };
  add({"draw_sprite spr_inv_grid_cell 0 36 46"});
  add(FillOf(x, y, 1, 1, 0, "0.25"));
  add(FillOf(x, y, 1, 1, 2448895, "0.25"));
  add({"draw_sprite spr_inv_grid_cell 0 52 46"});
  add(FillOf(x, y, 2, 1, 12632256, "0.25"));
  add(FillOf(x, y, 3, 1, 2448895, "0.25"));
  add({"draw_sprite spr_inv_grid_cell 0 84 46"});
  EXPECT_EQ(some, expected);
}

}  // namespace screen_draw_grid_test
