// The Create events of the car's one inventory (obj_inventory) and of its
// unused companion (obj_inventory_extra_space): every field the inventory's
// other scripts and events read gets its start value here, in the order the
// car's set-up relies on (the default seat layout first, then the car's).
// Invariants: every per-cell array covers its whole grid (the trunk's also
// every seat cell beside it); every per-seat, per-kind and per-direction
// array has exactly its count of entries; the glovebox starts with three
// items in cells 0 to 2.
#include <algorithm>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"

namespace inventory_object {

// Assets are looked up by name at run time, so a misspelt name is not caught by the compiler; it
// shows up only in the value returned here.
CValue Asset(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {name}); }

// Every cell of a `w` x `h` grid field set to `value`, indexed [column][row].
void Fill(const CScriptFrame& f, const CVariableBinding& field, int32_t w, int32_t h, const CValue& value) {
  // Cells are written one by one through the field's column and then its row, so the field ends up
  // with `w` columns of `h` entries. A zero width or height writes nothing and leaves the field as
  // it was.
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) f.Self(field)[x][y] = value;
  }
}

// One row of the default layout: x and y are trunk grid cells, and a socialSlot of -1 means the
// seat has none. Only the first adjacentCount entries of `adjacent` count, the rest is padding:
// seat 0 holds {1, 0} with a count of 1, so its one neighbour is seat 1.
struct Seat {
  int32_t x, y, socialSlot;
  bool removable;
  const char* sprite;
  int32_t adjacent[2];
  int32_t adjacentCount;
};

// The default layout: the back row in trunk columns 4 to 7, the two front
// seats beside the trunk (seat 3, without a social slot, is the driver's).
const Seat kSeats[] = {
    {4, 0, 1, true, "spr_inv_seat_top", {1, 0}, 1},     {4, 3, 2, true, "spr_inv_seat_middle", {0, 2}, 2},
    {4, 6, 3, true, "spr_inv_seat_bottom", {1, 0}, 1},  {9, 0, -1, false, "spr_inv_seat_top", {0, 0}, 0},
    {9, 6, 0, false, "spr_inv_seat_bottom", {0, 0}, 0},
};

// One extra space as the table below lists it, sized in grid cells. The key is more than a label:
// ExtraSpaces compares it to decide how far down the space is placed.
struct ExtraSpace {
  const char* key;
  int32_t invX, invY, w, h;
  const char* sprite;
};

// The position in this table becomes the index into the extra_space arrays. ExtraSpaces fills them
// in this order and later reads the key from the table with the same index, so the two must stay
// in step.
const ExtraSpace kExtraSpaces[] = {
    {"good_rack", 22, 16, 6, 4, "spr_inv_es_good_rack"},       {"roof_box", 34, 28, 8, 2, "spr_inv_es_roof_box"},
    {"cheap_rack", 34, 23, 5, 3, "spr_inv_es_cheap_rack"},     {"tire_holder", 6, 7, 3, 2, "spr_inv_es_tire_holder"},
    {"classic_rack", 15, 15, 7, 4, "spr_inv_es_classic_rack"},
};

// Right, then counter-clockwise on the screen (y grows downwards).
const int32_t kSpawnDirs[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// Glovebox reads exactly three entries and puts entry j in cell j. Changing the list means
// changing the loop bound and gb_items there too, and staying within the four glovebox cells.
const char* const kGloveboxStart[] = {"gum", "duct_tape", "chocolate"};

// The engine's rounding: the nearest integer, ties to the even one.
double Nearest(const CScriptFrame& f, double v) { return f.Call(fn_round, {v}).Real(); }

// The inventory draws above the road scene; its kick button just above it.
constexpr double kDepth = -10;

// Runs first and reads no field that another step sets. The marker starts hidden, and the Begin
// Step hides it again each frame, so whatever shows it has to do so anew after that event.
void ScreenAndPrompts(const CScriptFrame& f) {
  Game_SetDepth(f, kDepth);
  f.Self(var_mode) = CValue("normal");
  f.Self(var_prompt) = CValue(-4);
  f.Self(var_prompt_mode) = CValue("standby");
  f.Self(var_hair_russle) = CValue(-4);
  f.Self(var_mouse_in_outside_grid) = CValue(false);
  f.Self(var_mouse_in_inventory) = CValue(false);
  f.Self(var_marker_sprite) = Asset(f, "spr_inv_marker");
  f.Self(var_marker_active) = CValue(false);
  f.Self(var_marker_x1) = CValue(0);
  f.Self(var_marker_y1) = CValue(0);
  f.Self(var_marker_x2) = CValue(0);
  f.Self(var_marker_y2) = CValue(0);
  f.Self(var_active) = CValue(false);
}

// Sets the grid size, the cell size and the picture's position, which Trunk, OutsideArea and Seats
// read back. It therefore has to run before them.
void Background(const CScriptFrame& f) {
  f.Self(var_w) = CValue(9);
  f.Self(var_h) = CValue(9);
  f.Self(var_grid_size) = CValue(16);
  f.Self(var_other_inv_x) = CValue(0);
  f.Self(var_other_inv_y) = CValue(0);
  f.Self(var_bg_x) = CValue(0);
  f.Self(var_bg_y) = CValue(19);
  // The current car's number indexes the car list's backgrounds, so the global must already hold a
  // valid car and obj_car_list must have filled its array before this event runs.
  const CValue car = Global(var_CURRENT_CAR);
  const CValue sprite = f.Of(Game_ObjectIndex(f, "obj_car_list"), var_car_inv_background)[car.Int()];
  f.Self(var_bg_sprite) = sprite;
  f.Self(var_bg_w) = f.Call(fn_sprite_get_width, {sprite});
  f.Self(var_bg_h) = f.Call(fn_sprite_get_height, {sprite});
  // The trunk's grid starts at a fixed offset inside the car picture: 0 + 28 = 28 across and 19 +
  // 22 = 41 down. Both lines read bg_x and bg_y back, so those are set first.
  f.Self(var_inv_x) = f.Self(var_bg_x).Get() + 28;
  f.Self(var_inv_y) = f.Self(var_bg_y).Get() + 22;
  f.Self(var_hh_drag_tooltip_text) = f.Call(qxl_Script_scr_menu_text_get, {"hh_inv_drag_desc"});
  // -1 lies outside the grid, so no cell counts as pointed at until a real position is written.
  f.Self(var_mouse_gridpos_x) = CValue(-1);
  f.Self(var_mouse_gridpos_y) = CValue(-1);
}

// Builds the 9 x 9 trunk with each cell empty, then lays the car's default shape and the
// right-click menu's defaults over it. Seats later marks cells in slot_empty, so this must come
// first or the fill would wipe those marks.
void Trunk(const CScriptFrame& f) {
  const int32_t w = f.Self(var_w).Int();
  const int32_t h = f.Self(var_h).Int();
  Fill(f, var_slot_empty, w, h, CValue(true));
  Fill(f, var_slot_hover, w, h, CValue(false));
  Fill(f, var_slot_item_marking, w, h, CValue(-1));
  Fill(f, var_slot_disabled, w, h, CValue(false));
  // The car's shape cuts away the four leftmost cells of the first and last rows.
  for (int32_t x = 0; x < 4; ++x) {
    // The cells cut away are columns 0 to 3 of rows 0 and 8. They stay true in slot_empty, so a
    // check for a free cell has to look at slot_disabled as well.
    f.Self(var_slot_disabled)[x][0] = CValue(true);
    f.Self(var_slot_disabled)[x][h - 1] = CValue(true);
  }
  f.Self(var_items) = CValue(0);
  f.Self(var_item_drop_shake) = CValue(1);
  f.Self(var_rc_menu_active) = CValue(false);
  f.Self(var_rc_menu_active_this_step) = CValue(false);
  f.Self(var_rc_menu_item) = CValue(-1);
  f.Self(var_rc_menu_from_gb) = CValue(false);
  f.Self(var_rc_menu_x) = CValue(0);
  f.Self(var_rc_menu_y) = CValue(0);
  const CValue option = Asset(f, "spr_inv_rc_option");
  f.Self(var_rc_menu_sprite) = option;
  f.Self(var_rc_menu_option_w) = f.Call(fn_sprite_get_width, {option});
  f.Self(var_rc_menu_option_h) = f.Call(fn_sprite_get_height, {option});
  f.Self(var_rc_menu_text_x) = CValue(2);
  f.Self(var_rc_menu_text_y) = CValue(1);
  // The keys and the shown names are parallel lists: index k must mean the same option in both,
  // and rc_menu_options must equal their length.
  const char* const keys[] = {"use", "rotate", "discard", "move"};
  const char* const names[] = {"Use", "Rotate", "Discard", "Move"};
  f.Self(var_rc_menu_options) = CValue(4);
  for (int32_t k = 0; k < 4; ++k) {
    f.Self(var_rc_menu_option)[k] = CValue(keys[k]);
    f.Self(var_rc_menu_option_name)[k] = CValue(names[k]);
    f.Self(var_rc_menu_option_active)[k] = CValue(true);
  }
  f.Self(var_rc_menu_option_hovered) = CValue(-1);
  // Each alternative label comes with a flag that starts false, so the menu begins with its plain
  // option names.
  f.Self(var_rc_menu_install_text) = CValue("Install");
  f.Self(var_rc_menu_install_instead_of_use) = CValue(false);
  f.Self(var_rc_menu_read_text) = CValue("Read");
  f.Self(var_rc_menu_read_instead_of_use) = CValue(false);
  f.Self(var_rc_menu_play_music_text) = CValue("Play");
  f.Self(var_rc_menu_play_music) = CValue(false);
  f.Self(var_rc_menu_refill_text) = CValue("Refill");
  f.Self(var_rc_menu_refill_instead_of_rotate) = CValue(false);
  f.Self(var_highlighting_rotation) = CValue(false);
}

// Sets up the 15 x 13 area outside the car: its surfaces, its shader handles, its spawn directions
// and its cells. It needs grid_size from Background, and Cursor later reads its width and height.
void OutsideArea(const CScriptFrame& f) {
  f.Self(var_outside_grid_active) = CValue(false);
  f.Self(var_outside_grid_available) = CValue(true);
  f.Self(var_outside_grid_sprite) = Asset(f, "spr_inv_outside");
  f.Self(var_outside_grid_x) = CValue(240);
  f.Self(var_outside_grid_y) = CValue(0);
  f.Self(var_outside_grid_w) = CValue(15);
  f.Self(var_outside_grid_h) = CValue(13);
  const int32_t size = f.Self(var_grid_size).Int();
  const int32_t w = f.Self(var_outside_grid_w).Int();
  const int32_t h = f.Self(var_outside_grid_h).Int();
  for (const CVariableBinding* surface :
       {&var_outside_grid_surf, &var_outside_grid_mask_surf, &var_outside_grid_mask_surf_done}) {
    // Each surface covers the whole area in pixels: 15 * 16 = 240 by 13 * 16 = 208. Surfaces are
    // not freed on their own; the Clean Up event frees these same three fields, so a surface added
    // here must be added there as well.
    f.Self(*surface) = f.Call(fn_surface_create, {w * size, h * size});
  }
  f.Self(var_og_hh_block_x1) = CValue(10);
  f.Self(var_og_hh_block_y1) = CValue(4);
  f.Self(var_og_hh_block_x2) = CValue(13);
  f.Self(var_og_hh_block_y2) = CValue(7);
  f.Self(var_og_hh_blocked) = CValue(false);
  const CValue shader = Asset(f, "shd_outside_grid_mask");
  // The handles are fetched once and kept. The quoted names must match the ones declared in the
  // shader, since nothing checks them at compile time.
  f.Self(var_u_og_mask_tex) = f.Call(fn_shader_get_sampler_index, {shader, "alpha_tex"});
  f.Self(var_u_og_mask_invert) = f.Call(fn_shader_get_uniform, {shader, "invert"});
  f.Self(var_u_og_mask_alpha_max) = f.Call(fn_shader_get_uniform, {shader, "alpha_max"});
  f.Self(var_og_spawn_dirs) = CValue(8);
  // Each direction is split over two arrays that share an index: d = 1 stores 1 in the x array and
  // -1 in the y array, one cell right and one up.
  for (int32_t d = 0; d < 8; ++d) {
    f.Self(var_og_spawn_x_adj)[d] = CValue(kSpawnDirs[d][0]);
    f.Self(var_og_spawn_y_adj)[d] = CValue(kSpawnDirs[d][1]);
  }
  Fill(f, var_outside_grid_empty, w, h, CValue(true));
  Fill(f, var_outside_grid_hover, w, h, CValue(false));
  f.Self(var_ox_hovered) = CValue(-1);
  f.Self(var_oy_hovered) = CValue(-1);
}

// Prepares a 15 x 13 grid for the extra spaces, copies the table into fields, creates the
// companion object and works out where each space sits in the grid.
void ExtraSpaces(const CScriptFrame& f) {
  f.Self(var_extra_space_available) = CValue(false);
  f.Self(var_es_w) = CValue(15);
  f.Self(var_es_h) = CValue(13);
  f.Self(var_es_x) = CValue(0);
  f.Self(var_es_y) = CValue(0);
  const int32_t w = f.Self(var_es_w).Int();
  const int32_t h = f.Self(var_es_h).Int();
  Fill(f, var_es_grid_empty, w, h, CValue(true));
  Fill(f, var_es_grid_hover, w, h, CValue(false));
  // Each cell starts disabled and with the id -1, so the grid offers no room until a space's cells
  // are enabled.
  Fill(f, var_es_grid_disabled, w, h, CValue(true));
  Fill(f, var_es_slot_item_marking, w, h, CValue(-1));
  Fill(f, var_es_grid_id, w, h, CValue(-1));
  // Counts the rows while copying them, so extra_spaces follows the table's length without a
  // second number to maintain.
  int32_t count = 0;
  for (const ExtraSpace& e : kExtraSpaces) {
    f.Self(var_extra_space)[count] = CValue(e.key);
    f.Self(var_extra_space_inv_x)[count] = CValue(e.invX);
    f.Self(var_extra_space_inv_y)[count] = CValue(e.invY);
    f.Self(var_extra_space_w)[count] = CValue(e.w);
    f.Self(var_extra_space_h)[count] = CValue(e.h);
    f.Self(var_extra_space_sprite)[count] = Asset(f, e.sprite);
    ++count;
  }
  f.Self(var_extra_spaces) = CValue(count);
  // The arguments are x, y, depth and object. The new instance's Create event runs inside this
  // call, before Seats, Pointer and Glovebox have run, so it must not read what those set on the
  // inventory.
  f.Self(var_extra_space_inventory) =
      f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_inventory_extra_space")});
  // Centred one row above the middle; the tire holder sits below it.
  for (int32_t k = 0; k < count; ++k) {
    f.Self(var_extra_space_active)[k] = CValue(false);
    const double kw = f.Self(var_extra_space_w)[k].Real();
    const double kh = f.Self(var_extra_space_h)[k].Real();
    // Half the grid less half the space, with ties going to the even number. For good_rack, 7.5 -
    // 3 = 4.5 gives column 4; for roof_box, 7.5 - 4 = 3.5 also gives column 4.
    f.Self(var_extra_space_x)[k] = CValue(Nearest(f, w * 0.5 - kw * 0.5));
    // Wrapping the key in a string compares the text; comparing the bare pointers would not. For
    // the tire holder the row is 6.5 - 1 = 5.5, rounded to 6, plus 3 = 9. The other four end at
    // row 6: good_rack starts at 4 - 1 = 3 and is 4 high. So the tire holder overlaps none of
    // them.
    const bool tire = std::string(kExtraSpaces[k].key) == "tire_holder";
    f.Self(var_extra_space_y)[k] = CValue(Nearest(f, h * 0.5 - kh * 0.5) + (tire ? 3 : -1));
  }
}

// Writes the default seats first and then lets the car's script change them. It needs the picture
// position and cell size from Background and the slot_empty grid from Trunk.
void Seats(const CScriptFrame& f) {
  // Must equal the number of rows in kSeats: the first loop below goes by the table, the second by
  // this field.
  f.Self(var_seats) = CValue(5);
  f.Self(var_seat_w) = CValue(4);
  f.Self(var_seat_h) = CValue(3);
  f.Self(var_player_seat_sprite) = Asset(f, "spr_inv_driver_seat");
  // Works out to 0 + 172 = 172, which is the right edge of the trunk: 28 + 9 * 16. The y below is
  // 19 + 22 = 41, level with the trunk's top row.
  f.Self(var_player_seat_sprite_x) = f.Self(var_bg_x).Get() + 172;
  f.Self(var_player_seat_sprite_y) = f.Self(var_bg_y).Get() + 22;
  f.Self(var_just_picked_up_hh) = CValue(-1);
  f.Self(var_hh_pickup_holding) = CValue(false);
  f.Self(var_seat_frame_empty) = Asset(f, "spr_inv_seat_frame_empty");
  f.Self(var_seat_frame_ii) = CValue(0);
  f.Self(var_seat_frame_iis) = CValue(2);
  f.Self(var_seat_frame_is) = CValue(0.05);
  f.Self(var_pickup_slot) = CValue(-1);
  f.Self(var_pickup_seat) = CValue(-1);
  const double size = f.Self(var_grid_size).Real();
  // A seat is 4 * 16 = 64 by 3 * 16 = 48 pixels, so the portrait's offset within it comes to 32 -
  // 20 = 12 across and 24 - 20 = 4 down.
  f.Self(var_seat_portrait_x) = CValue(f.Self(var_seat_w).Real() * size * 0.5 - 20);
  f.Self(var_seat_portrait_y) = CValue(f.Self(var_seat_h).Real() * size * 0.5 - 20);
  int32_t s = 0;
  for (const Seat& seat : kSeats) {
    f.Self(var_seat_x)[s] = CValue(seat.x);
    f.Self(var_seat_y)[s] = CValue(seat.y);
    f.Self(var_seat_passenger)[s] = CValue(-1);
    f.Self(var_seat_social_slot)[s] = CValue(seat.socialSlot);
    f.Self(var_seat_removable)[s] = CValue(seat.removable);
    f.Self(var_seat_spr)[s] = Asset(f, seat.sprite);
    f.Self(var_seats_adj)[s] = CValue(seat.adjacentCount);
    // Only real neighbours are stored. The front seats get no seat_adj entries at all, so a reader
    // must go by seats_adj before indexing seat_adj.
    for (int32_t k = 0; k < seat.adjacentCount; ++k) f.Self(var_seat_adj)[s][k] = CValue(seat.adjacent[k]);
    ++s;
  }
  const int32_t seats = f.Self(var_seats).Int();
  // A second pass, because it reads back the positions and sprites that the loop above stored.
  for (int32_t k = 0; k < seats; ++k) {
    // The front seats stand beside the 9 trunk columns: their cells exist only as seat cells.
    f.Self(var_slot_empty)[f.Self(var_seat_x)[k].Int()][f.Self(var_seat_y)[k].Int()] = CValue(false);
    f.Self(var_seat_active)[k] = CValue(true);
    f.Self(var_seat_ii)[k] = CValue(0);
    // The frame count comes from the seat's own sprite, so a sprite with more or fewer frames
    // needs no change here.
    f.Self(var_seat_iis)[k] = f.Call(fn_sprite_get_number, {f.Self(var_seat_spr)[k].Get()});
    f.Self(var_seat_lowering)[k] = CValue(false);
    f.Self(var_seat_raising)[k] = CValue(false);
  }
  f.Self(var_gp_backseats) = CValue(0);
  // Gets the inventory itself as its argument and runs once the defaults are complete, so what it
  // writes replaces them. Defaults moved below this call would overwrite the car's layout instead.
  Game_CallByName(f, var_scr_inventory_set_for_car, {f.SelfValue()});
  // Set after the car's script, so this and seat_is have these values whatever the script did.
  f.Self(var_gp_backseat_current) = CValue(0);
  f.Self(var_seat_is) = CValue(0.15);
}

// Start values for hovering, dragging and holding. Indices use -1 for none, which the End Step
// relies on: it compares seat_dragging and holding_item with -1 to choose the drop legend, so a
// start value of 0 would read as seat 0 or item 0 in hand.
void Pointer(const CScriptFrame& f) {
  f.Self(var_seat_hovered) = CValue(-1);
  f.Self(var_seat_hovered_active) = CValue(false);
  f.Self(var_seat_dragging) = CValue(-1);
  f.Self(var_seat_drag_offset_x) = CValue(0);
  f.Self(var_seat_drag_offset_y) = CValue(0);
  f.Self(var_seat_drag_t) = CValue(0);
  f.Self(var_seat_drag_hold) = CValue(2);
  f.Self(var_hovering_item) = CValue(-1);
  f.Self(var_hovering_item_x) = CValue(0);
  f.Self(var_hovering_item_y) = CValue(0);
  f.Self(var_holding_item) = CValue(-1);
  f.Self(var_holding_item_offset_x) = CValue(0);
  f.Self(var_holding_item_offset_y) = CValue(0);
  f.Self(var_holding_item_origin_x) = CValue(0);
  f.Self(var_holding_item_origin_y) = CValue(0);
  f.Self(var_holding_item_was_rotated) = CValue(false);
  // Starts at -1, unlike the true or false fields that record the other origins of a held item.
  f.Self(var_holding_item_from_glovebox) = CValue(-1);
  f.Self(var_holding_item_gbx) = CValue(0);
  f.Self(var_holding_item_from_outside_space) = CValue(false);
  f.Self(var_shop) = CValue(-4);
  // The End Step compares this field with -4 and leaves without a legend when neither side of the
  // screen has the focus, so the start value has to stay the same as the one tested there.
  f.Self(var_active_shop) = CValue(-4);
  f.Self(var_shop_holding_item) = CValue(false);
  f.Self(var_garage_can_install) = CValue(false);
  f.Self(var_garage_install_slot) = CValue(-1);
  f.Self(var_holding_item_from_garage) = CValue(false);
  f.Self(var_holding_item_from_garage_slot) = CValue(-1);
  f.Self(var_mouse_in_glovebox) = CValue(false);
}

// Builds a glovebox of one row with four cells and puts the starting items in it. The size fields
// are set before the two fills read them.
void Glovebox(const CScriptFrame& f) {
  f.Self(var_gb_full_pattern) = CValue("");
  f.Self(var_gb_x) = CValue(333);
  f.Self(var_gb_y) = CValue(223);
  f.Self(var_gb_hover_x) = CValue(-1);
  f.Self(var_gb_hover_y) = CValue(-1);
  f.Self(var_gb_spc) = CValue(1);
  f.Self(var_gb_w) = CValue(4);
  f.Self(var_gb_h) = CValue(1);
  f.Self(var_gb_full) = CValue(false);
  Fill(f, var_gb_slot_empty, f.Self(var_gb_w).Int(), f.Self(var_gb_h).Int(), CValue(true));
  Fill(f, var_gb_slot_hover, f.Self(var_gb_w).Int(), f.Self(var_gb_h).Int(), CValue(false));
  f.Self(var_gb_slot_hover_x) = CValue(-1);
  f.Self(var_gb_item_hover) = CValue(-1);
  f.Self(var_item_drag_t) = CValue(0);
  f.Self(var_item_drag_time) = CValue(2);
  // Has to match the loop below, which fills the per-item arrays for indices 0 to 2.
  f.Self(var_gb_items) = CValue(3);
  for (int32_t j = 0; j < 3; ++j) {
    // The key is turned into an item id first, because the charges are then looked up by that id.
    const CValue item = f.Call(qxl_Script_scr_item_get_id, {kGloveboxStart[j]});
    f.Self(var_gb_item)[j] = item;
    f.Self(var_gb_item_x)[j] = CValue(j);
    f.Self(var_gb_item_y)[j] = CValue(0);
    f.Self(var_gb_item_in_gb)[j] = CValue(true);
    f.Self(var_gb_item_charges)[j] = f.Call(qxl_Script_scr_item_get_charges, {item});
    f.Self(var_gb_item_quest)[j] = CValue(-1);
    // Item j takes cell j and just that one, so cells 0 to 2 end up taken and cell 3 stays free,
    // in line with gb_full being false. The fill above must come first, or it would mark these
    // cells empty again.
    f.Self(var_gb_slot_empty)[j][0] = CValue(false);
  }
}

// The kick button sits under the car picture as Create step 3 left it
// (before the car's layout moved anything).
void KickButton(const CScriptFrame& f, double bgX, double bgY, double bgW, double bgH) {
  const CValue sprite = Asset(f, "spr_inv_kick_button");
  f.Self(var_hh_kick_button_sprite) = sprite;
  f.Self(var_hh_kick_button_w) = f.Call(fn_sprite_get_width, {sprite});
  f.Self(var_hh_kick_button_h) = f.Call(fn_sprite_get_height, {sprite});
  const double bw = f.Self(var_hh_kick_button_w).Real();
  const double bh = f.Self(var_hh_kick_button_h).Real();
  // The button is centred half a picture width plus 4 beyond the picture's right edge, and its
  // lower edge is 2 above the picture's. With a picture 200 x 180 at (0, 19) and a button 40 x 20,
  // x is 0 + 200 + 4 + 100 - 20 = 284 and y is 19 + 180 - 2 - 20 = 177.
  f.Self(var_hh_kick_button_x) = CValue(bgX + bgW + 4 + bgW * 0.5 - bw * 0.5);
  f.Self(var_hh_kick_button_y) = CValue(bgY + bgH - 2 - bh);
  const CValue depth(kDepth - 1);
  const CValue button =
      Game_CallByName(f, var_scr_create_button,
                      {f.Self(var_hh_kick_button_x).Get(), f.Self(var_hh_kick_button_y).Get(), depth, sprite, bw, bh});
  // Stored before the check, so the field exists even when no button was made; it then holds
  // undefined, and a reader has to allow for that.
  f.Self(var_hh_kick_button) = button;
  if (button.IsUndefined()) return;  // no interface kit in this build
  // A persistent instance survives a change of room, so the button is not lost when the room it
  // was created in ends.
  f.Call(fn_variable_instance_set, {button, "persistent", true});
  f.Of(button, var_active) = CValue(false);
}

void Counters(const CScriptFrame& f) {
  f.Self(var_upgrade_screen) = CValue(-4);
  f.Self(var_sell_overlay_ii) = CValue(0);
  // Taken from the sprite itself, so the count keeps up with the artwork.
  f.Self(var_sell_overlay_iis) = f.Call(fn_sprite_get_number, {Asset(f, "spr_inv_sell_overlay")});
  f.Self(var_sell_overlay_is) = CValue(0.1);
}

// Start values for the envelope picture and the gamepad's cursor. It reads the outside area's
// size, so OutsideArea must have run.
void Cursor(const CScriptFrame& f) {
  const CValue envelope = Asset(f, "spr_inv_envelope");
  f.Self(var_ia_envelope_sprite) = envelope;
  f.Self(var_ia_envelope_ii) = CValue(0);
  f.Self(var_ia_envelope_iis) = f.Call(fn_sprite_get_number, {envelope});
  f.Self(var_ia_envelope_is) = CValue(0.1);
  f.Self(var_gp_x) = CValue(0);
  // Starts at 1 for car 0 and at 0 for the others. In Trunk's default shape cell [0][0] is
  // disabled while [0][1] is not.
  f.Self(var_gp_y) = CValue(Global(var_CURRENT_CAR).Get() == 0.0 ? 1 : 0);
  f.Self(var_gp_front_seat) = CValue(false);
  f.Self(var_gp_front_seat_number) = CValue(0);
  // With -1 the End Step skips the seat hints; a seat number here would make it call SeatLegend.
  f.Self(var_gp_seat_hovered) = CValue(-1);
  f.Self(var_gp_seat_hovered_can_raise) = CValue(false);
  f.Self(var_gp_glovebox) = CValue(false);
  f.Self(var_gp_gb_hover) = CValue(0);
  f.Self(var_gp_gb_item_hover) = CValue(-1);
  // With ties to even, 15 * 0.5 = 7.5 becomes 8 and 13 * 0.5 = 6.5 becomes 6, both inside the 15 x
  // 13 area.
  f.Self(var_gp_og_x) = CValue(Nearest(f, f.Self(var_outside_grid_w).Real() * 0.5));
  f.Self(var_gp_og_y) = CValue(Nearest(f, f.Self(var_outside_grid_h).Real() * 0.5));
  f.Self(var_gp_floating_hh_portrait_x) = CValue(11);
  f.Self(var_gp_floating_hh_portrait_y) = CValue(5);
  f.Self(var_gp_floating_hh_hovered) = CValue(false);
  f.Self(var_gp_rc_menu_hovered) = CValue(0);
  // These three flags are cleared by each End Step and by Alarm 0, so a script that sets one must
  // expect it to be gone by the next frame.
  f.Self(var_gp_rc_just_opened) = CValue(false);
  f.Self(var_gp_just_picked_up_item) = CValue(false);
  f.Self(var_gp_just_picked_up_seat) = CValue(false);
}

}  // namespace inventory_object

// Runs the set-up steps in the order their data needs: Background supplies sizes to the later
// steps, Trunk and OutsideArea build the grids, and Seats hands over to the car's script. Moving a
// step means checking which fields it reads back.
QXL_EVENT(obj_inventory, Create, 0) {
  using namespace inventory_object;
  ScreenAndPrompts(f);
  Background(f);
  // Plain copies, taken before Seats calls the car's script, so a later change to the bg fields
  // does not reach KickButton.
  const double bgX = f.Self(var_bg_x).Real();
  const double bgY = f.Self(var_bg_y).Real();
  const double bgW = f.Self(var_bg_w).Real();
  const double bgH = f.Self(var_bg_h).Real();
  Trunk(f);
  OutsideArea(f);
  ExtraSpaces(f);
  Seats(f);
  Pointer(f);
  Glovebox(f);
  Counters(f);
  KickButton(f, bgX, bgY, bgW, bgH);
  // Called once the grids, the seats and the glovebox items are all in place, with the inventory
  // itself as its argument.
  Game_CallByName(f, var_scr_inventory_items_take_space, {f.SelfValue()});
  Cursor(f);
}

// Runs from within ExtraSpaces, while the inventory's own Create event is still under way. It uses
// many of the inventory's field names but sets them on its own instance, with its own 10 x 10
// grid, and reads nothing from the inventory.
QXL_EVENT(obj_inventory_extra_space, Create, 0) {
  f.Self(var_active) = CValue(false);
  f.Self(var_inv_x) = CValue(40);
  f.Self(var_inv_y) = CValue(40);
  f.Self(var_grid_size) = CValue(16);
  f.Self(var_w) = CValue(10);
  f.Self(var_h) = CValue(10);
  f.Self(var_items) = CValue(0);
  f.Self(var_glovebox) = CValue(false);
  const int32_t w = f.Self(var_w).Int();
  const int32_t h = f.Self(var_h).Int();
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      // Each cell is both empty and disabled, so the grid has no usable room until cells are
      // enabled.
      f.Self(var_slot_disabled)[x][y] = CValue(true);
      f.Self(var_slot_empty)[x][y] = CValue(true);
      f.Self(var_slot_hover)[x][y] = CValue(false);
    }
  }
  f.Self(var_rc_menu_item) = CValue(-1);
  f.Self(var_rc_menu_from_gb) = CValue(false);
  f.Self(var_rc_menu_active) = CValue(false);
  const CValue option = inventory_object::Asset(f, "spr_inv_rc_option");
  f.Self(var_rc_menu_sprite) = option;
  f.Self(var_rc_menu_x) = CValue(0);
  f.Self(var_rc_menu_y) = CValue(0);
  // One option fewer than the trunk's menu, which also has "move". The count must match the two
  // lists below and is read back to switch the options on.
  f.Self(var_rc_menu_options) = CValue(3);
  f.Self(var_rc_menu_option_w) = f.Call(fn_sprite_get_width, {option});
  f.Self(var_rc_menu_option_h) = f.Call(fn_sprite_get_height, {option});
  f.Self(var_rc_menu_text_x) = CValue(2);
  f.Self(var_rc_menu_text_y) = CValue(1);
  const char* const keys[] = {"use", "rotate", "discard"};
  const char* const names[] = {"Use", "Rotate", "Discard"};
  for (int32_t k = 0; k < 3; ++k) {
    f.Self(var_rc_menu_option)[k] = CValue(keys[k]);
    f.Self(var_rc_menu_option_name)[k] = CValue(names[k]);
  }
  f.Self(var_rc_menu_install_text) = CValue("Install");
  f.Self(var_rc_menu_install_instead_of_use) = CValue(false);
  f.Self(var_rc_menu_option_hovered) = CValue(-1);
  const int32_t options = f.Self(var_rc_menu_options).Int();
  for (int32_t k = 0; k < options; ++k) f.Self(var_rc_menu_option_active)[k] = CValue(true);
  f.Self(var_highlighting_rotation) = CValue(false);
  // With no seats, a loop bounded by this field does nothing, which matters because no per-seat
  // arrays are created here.
  f.Self(var_seats) = CValue(0);
  f.Self(var_hovering_item) = CValue(-1);
  f.Self(var_hovering_item_x) = CValue(0);
  f.Self(var_hovering_item_y) = CValue(0);
  // The same marks for nothing held and no shop as in Pointer: -1 for the item, -4 for the shop
  // fields further down.
  f.Self(var_holding_item) = CValue(-1);
  f.Self(var_holding_item_offset_x) = CValue(0);
  f.Self(var_holding_item_offset_y) = CValue(0);
  f.Self(var_shop_holding_item) = CValue(false);
  f.Self(var_holding_item_from_glovebox) = CValue(-1);
  f.Self(var_holding_item_origin_x) = CValue(0);
  f.Self(var_holding_item_origin_y) = CValue(0);
  f.Self(var_shop) = CValue(-4);
  f.Self(var_active_shop) = CValue(-4);
  f.Self(var_garage_can_install) = CValue(false);
  f.Self(var_garage_install_slot) = CValue(-1);
  f.Self(var_holding_item_from_garage) = CValue(false);
  f.Self(var_holding_item_from_garage_slot) = CValue(-1);
}
