// The car's layout of the trunk grid and its seats: the grid's size, place
// and background from the car table, the cells the car's shape cuts away and
// the seat table written per car kind.
// Invariants: every cell inside the new w x h is reset (free, unhovered,
// unmarked, enabled) before the car's cuts; only the seats' top-left cells
// are taken until the occupancy is recomputed; held items, extra spaces, the
// outside grid and the glovebox are left as they are.
#include <iterator>

#include "game/inventory/GridKit.h"

namespace set_for_car {

struct Seat {
  int32_t x, y, socialSlot;
  bool removable;
  const char* sprite;
  int32_t adjacent[2];
  int32_t adjacentCount;
};

struct CarLayout {
  int32_t bgX, invDx, invDy;   // bg_x, and inv_x/inv_y from bg_x/bg_y
  int32_t driverDx, driverDy;  // the driver's seat picture from bg_x/bg_y
  const Seat* seats;
  int32_t seatCount;
  const int32_t* backseats;  // gamepad visiting order
  int32_t backseatCount;
};

// Car 0: a back bench of three over columns 4 to 7, the front seats beside the grid.
const Seat kCar0[] = {
    {4, 0, 1, true, "spr_inv_seat_top", {1, 0}, 1},     {4, 3, 2, true, "spr_inv_seat_middle", {0, 2}, 2},
    {4, 6, 3, true, "spr_inv_seat_bottom", {1, 0}, 1},  {9, 0, -1, false, "spr_inv_seat_top", {0, 0}, 0},
    {9, 6, 0, false, "spr_inv_seat_bottom", {0, 0}, 0},
};
// Car 1: a front bench of three, the whole grid is loading space.
const Seat kCar1[] = {
    {9, 0, -1, false, "spr_inv_seat_plain", {0, 0}, 0},
    {9, 6, 0, false, "spr_inv_seat_plain", {2, 0}, 1},
    {9, 3, 1, false, "spr_inv_seat_plain", {1, 0}, 1},
};
// Car 2: two front seats and two back seats split by the wall row.
const Seat kCar2[] = {
    {9, 0, -1, false, "spr_inv_seat_plain", {0, 0}, 0},
    {9, 4, 0, false, "spr_inv_seat_plain", {0, 0}, 0},
    {5, 0, 1, true, "spr_inv_seat_back_top", {3, 0}, 1},
    {5, 4, 2, true, "spr_inv_seat_plain", {2, 0}, 1},
};
const int32_t kBack0[] = {0, 1, 2};
const int32_t kBack2[] = {2, 3};

const CarLayout kCars[] = {
    {0, 28, 22, 172, 22, kCar0, int32_t(std::size(kCar0)), kBack0, 3},
    {0, 28, 22, 172, 22, kCar1, int32_t(std::size(kCar1)), nullptr, 0},
    {3, 26, 35, 169, 33, kCar2, int32_t(std::size(kCar2)), kBack2, 2},
};

void Cells(const CValue& inv, int32_t car) {
  const int32_t w = Var(inv, var_w).Int();
  const int32_t h = Var(inv, var_h).Int();
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      Var(inv, var_slot_empty)[x][y] = CValue(true);
      Var(inv, var_slot_hover)[x][y] = CValue(false);
      Var(inv, var_slot_item_marking)[x][y] = CValue(-1);
      Var(inv, var_slot_disabled)[x][y] = CValue(false);
    }
  }
  if (car == 0) {
    // The trunk's corners: the first four cells of the top and bottom rows.
    for (int32_t x = 0; x < 4; ++x) Var(inv, var_slot_disabled)[x][0] = CValue(true);
    for (int32_t x = 0; x < 4; ++x) Var(inv, var_slot_disabled)[x][h - 1] = CValue(true);
  }
  if (car == 2) {
    // The wall between the trunk and the back seats, and the gap between the seats.
    for (int32_t x = 3; x <= 4; ++x) {
      for (int32_t y = 0; y <= 6; ++y) Var(inv, var_slot_disabled)[x][y] = CValue(true);
    }
    for (int32_t x = 5; x <= 8; ++x) Var(inv, var_slot_disabled)[x][3] = CValue(true);
  }
}

void Seats(const CScriptFrame& f, const CValue& inv, const CarLayout& car) {
  Var(inv, var_seats) = CValue(car.seatCount);
  Var(inv, var_seat_w) = CValue(4);
  Var(inv, var_seat_h) = CValue(3);
  const double bgX = Var(inv, var_bg_x).Real();
  const double bgY = Var(inv, var_bg_y).Real();
  Var(inv, var_player_seat_sprite) = f.Call(fn_asset_get_index, {"spr_inv_driver_seat"});
  Var(inv, var_player_seat_sprite_x) = CValue(bgX + car.driverDx);
  Var(inv, var_player_seat_sprite_y) = CValue(bgY + car.driverDy);
  Var(inv, var_hh_pickup_holding) = CValue(false);
  Var(inv, var_pickup_slot) = CValue(-1);
  Var(inv, var_pickup_seat) = CValue(-1);
  const double size = Var(inv, var_grid_size).Real();
  Var(inv, var_seat_portrait_x) = CValue(Var(inv, var_seat_w).Real() * size / 2 - 20);
  Var(inv, var_seat_portrait_y) = CValue(Var(inv, var_seat_h).Real() * size / 2 - 20);
  for (int32_t i = 0; i < car.seatCount; ++i) {
    const Seat& s = car.seats[i];
    Var(inv, var_seat_x)[i] = CValue(s.x);
    Var(inv, var_seat_y)[i] = CValue(s.y);
    Var(inv, var_seat_passenger)[i] = CValue(-1);
    Var(inv, var_seat_social_slot)[i] = CValue(s.socialSlot);
    Var(inv, var_seat_removable)[i] = CValue(s.removable);
    Var(inv, var_seat_spr)[i] = f.Call(fn_asset_get_index, {s.sprite});
    Var(inv, var_seats_adj)[i] = CValue(s.adjacentCount);
    for (int32_t k = 0; k < s.adjacentCount; ++k) Var(inv, var_seat_adj)[i][k] = CValue(s.adjacent[k]);
  }
  Var(inv, var_gp_backseats) = CValue(car.backseatCount);
  for (int32_t k = 0; k < car.backseatCount; ++k) Var(inv, var_gp_backseat)[k] = CValue(car.backseats[k]);
  for (int32_t i = 0; i < car.seatCount; ++i) {
    // The front seats' cells lie past the grid's columns: kept, never scanned.
    Var(inv, var_slot_empty)[car.seats[i].x][car.seats[i].y] = CValue(false);
    Var(inv, var_seat_active)[i] = CValue(true);
    Var(inv, var_seat_ii)[i] = CValue(0);
    Var(inv, var_seat_iis)[i] = f.Call(fn_sprite_get_number, {Var(inv, var_seat_spr)[i].Get()});
    Var(inv, var_seat_lowering)[i] = CValue(false);
    Var(inv, var_seat_raising)[i] = CValue(false);
  }
}

void LayOut(const CScriptFrame& f, const CValue& inv, int32_t car) {
  const CarLayout& layout = kCars[car];
  Var(inv, var_bg_x) = CValue(0);
  Var(inv, var_inv_x) = Var(inv, var_bg_x).Get() + 28;
  Var(inv, var_inv_y) = Var(inv, var_bg_y).Get() + 22;
  const CValue cars = Game_ObjectIndex(f, "obj_car_list");
  Var(inv, var_w) = f.Of(cars, gv_car_inv_base_w)[car].Get();
  Var(inv, var_h) = f.Of(cars, gv_car_inv_base_h)[car].Get();
  const CValue sprite = f.Of(cars, var_car_inv_background)[car].Get();
  Var(inv, var_bg_sprite) = sprite;
  Var(inv, var_bg_w) = f.Call(fn_sprite_get_width, {sprite});
  Var(inv, var_bg_h) = f.Call(fn_sprite_get_height, {sprite});
  Cells(inv, car);
  if (car == 2) {
    Var(inv, var_bg_x) = CValue(layout.bgX);
    Var(inv, var_inv_x) = Var(inv, var_bg_x).Get() + layout.invDx;
    Var(inv, var_inv_y) = Var(inv, var_bg_y).Get() + layout.invDy;
  }
  Seats(f, inv, layout);
}

}  // namespace set_for_car

QXL_SCRIPT(scr_inventory_set_for_car) {
  const int32_t car = Global(var_CURRENT_CAR).Int();
  // Only the three car kinds of the car table exist; anything else lays out nothing.
  if (car < 0 || car > 2) return;
  const CValue object = grid_kit::InventoryObject(f);
  const int32_t n = f.Call(fn_instance_number, {object}).Int();
  for (int32_t i = 0; i < n; ++i) {
    const CValue inv = grid_kit::Resolve(f, f.Call(fn_instance_find, {object, i}));
    set_for_car::LayOut(f, inv, car);
  }
}

GRID_BIND_SCRIPT(scr_inventory_set_for_car)
