// The inventory's Step with the gamepad and the context menu, run frame by
// frame (Step and End Step) on the real inventory: the cell cursor through
// the trunk, seats, glovebox, outside area and over to a shop; the quick
// sale and move and the menu's opening; the gamepad's glovebox and outside
// actions; the menu's rows, area, highlight and rotation preview; rotate,
// discard and move; using items; the can hand-over; the seats with their
// riders. Verbs, clicks and other parts' scripts stand in (step_world.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/value/Instance.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/inventory/GridKit.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"
#include "game/inventory/RewardScripts.h"
#include "tests/game/inventory/grid_world.h"
#include "tests/game/inventory/screen_world.h"
#include "tests/game/inventory/step_world.h"

namespace gamepad_step_test {

// The pump screen stands in as a bare child of obj_gas_interface (the
// inventory asks only that one exists and reads the fields a case sets).
QXL_EVENT(obj_step_gas_pump, Create, 0) {}
// These bodies are empty because the object only has to exist: the Step under test looks for an
// obj_gas_interface, and the cases write the fields it reads, such as the gas price, straight onto
// the instance.
QXL_EVENT(obj_step_gas_pump, Step, 0) {}
QXL_EVENT(obj_step_gas_pump, Destroy, 0) {}
QXL_EVENT(obj_step_gas_pump, Draw, 73) {}
// The garage screen likewise.
QXL_EVENT(obj_step_garage, Create, 0) {}
QXL_EVENT(obj_step_garage, Step, 0) {}
QXL_EVENT(obj_step_garage, Step, 2) {}
QXL_EVENT(obj_step_garage, CleanUp, 0) {}
QXL_EVENT(obj_step_garage, Draw, 73) {}

using screen_world::Id;
using screen_world::Inv;
using screen_world::Make;
using screen_world::Put;
using screen_world::Text;
using step_world::Answers;
using step_world::At;
using step_world::Case;
using step_world::CellX;
using step_world::CellY;
using step_world::Field;
using step_world::Joined;
using step_world::Num;
using step_world::Pointer;

QXL_VAR(slot_blocked);
QXL_VAR(slot_block_id);
QXL_VAR(shop_type);
QXL_VAR(moving_seats);
QXL_VAR(jerrycan_active);
QXL_VAR(jerrycan_item_slot);
QXL_VAR(jerrycan_item_id);
QXL_VAR(jerrycan_gas);
QXL_VAR(jerrycan_gas_start);
QXL_VAR(jerrycan_current_tier);
QXL_VAR(jerrycan_cost);
QXL_VAR(cost_per_gas);
QXL_VAR(upg_id);
QXL_VAR(book_id);
QXL_VAR(book_complete);
QXL_VAR(slot);
QXL_VAR(tcb_left_current_mode);
QXL_VAR(tcb_right_current_mode);
QXL_VAR(prompt_discard_item);
QXL_VAR(choice);
QXL_VAR(hh_exists);
QXL_VAR(car_inv_base_w);
QXL_BUILTIN(audio_get_name);
QXL_BUILTIN(random_set_seed);
QXL_VAR(car_inv_base_h);

// Both RunTable and the random run at the end load this one world, so a change to its item or car
// tables moves the expected strings of every test here.
const char kScenario[] = "tests/game/inventory/gamepad_world.scenario";

// One frame: the Step and the End Step that clears the one-frame flags.
void Frame(const CScriptFrame& f, int n = 1) {
  // The instance is looked up again on each call, and the same pointer is passed as self and
  // other. Only the inventory's own two events are called, so other objects do not get a Step of
  // their own from a Frame.
  CInstance* inv = Instance_Find(Inv(f).Int());
  for (int k = 0; k < n; ++k) {
    qxl_Object_obj_inventory_Step_0(inv, inv);
    // One-frame flags such as inventory_just_opened and gp_just_picked_up_item last until this
    // call. A case that wants to read them calls Step_0 by itself, looks, and then runs Step_2 by
    // hand.
    qxl_Object_obj_inventory_Step_2(inv, inv);
  }
}

// The gamepad in use with these verbs pressed this frame.
void Pad(Answers& a, std::set<std::string> verbs) {
  // The verb set is replaced as a whole and stays until the next Pad, so Frame(f, 3) after Pad(a,
  // {"down"}) counts as three presses. Repeats are a separate set that this leaves alone. An empty
  // set means that the pad is in use with nothing pressed.
  a.gamepad = true;
  a.verbs = std::move(verbs);
  Pointer(-1, -1);  // as the input controller leaves the pointer while a pad is used
}

// Declared ahead of its body because PadLift, just below, already needs it.
void SetGp(const CScriptFrame& f, double x, double y);
// The pad's cursor on cell (x, y) for a frame, then "action" on it (a lift).
void PadLift(const CScriptFrame& f, Answers& a, double x, double y) {
  // The first frame runs without a verb, so the cursor has been on the cell for a whole frame
  // before the press arrives. "action" is still in the set afterwards; a caller must call Pad
  // again before its next Frame or it presses a second time.
  Pad(a, {});
  SetGp(f, x, y);
  Frame(f);
  Pad(a, {"action"});
  Frame(f);
}

// In the cases here "left" is the car's side and "right" is the outside area, an open shop or the
// pump. The value lives on the input controller and not on the inventory.
void Focus(const CScriptFrame& f, const char* side) {
  f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_gamepad_screen_focus) = CValue(side);
}
std::string FocusNow(const CScriptFrame& f) {
  return Text(f, f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_gamepad_screen_focus).Get());
}
// The car cursor (gp_x, gp_y) and the outside cursor (gp_og_x, gp_og_y) are separate pairs. A
// change of focus switches which pair the verbs move, so a case must read the one that belongs to
// its side.
std::string Gp(const CScriptFrame& f) { return Field(f, var_gp_x) + "," + Field(f, var_gp_y); }
std::string Og(const CScriptFrame& f) { return Field(f, var_gp_og_x) + "," + Field(f, var_gp_og_y); }
// Writes the cell directly and runs nothing, so hover state and seat snapping only follow in the
// next Frame.
void SetGp(const CScriptFrame& f, double x, double y) {
  f.Of(Inv(f), var_gp_x) = CValue(x);
  f.Of(Inv(f), var_gp_y) = CValue(y);
}
std::string Dev(const CScriptFrame& f, const CValue& item) {
  return Game_TextOf(f.Call(qxl_Script_scr_item_get_dev_name, {item}));
}
// The calls' text with the inventory's id written "inv".
std::string Scrub(const CScriptFrame& f, std::string text) {
  // Instance ids depend on what was created earlier, which would make an expected string unstable.
  // The id is matched as plain text, so use this on text whose other numbers do not contain it.
  const std::string id = Text(f, CValue(Instance_Find(Inv(f).Int())->m_id));
  for (size_t at = text.find(id); at != std::string::npos; at = text.find(id)) text.replace(at, id.size(), "inv");
  return text;
}
// Both helpers read the world's call log, which grows over a case. Cases with several phases clear
// g_screenWorld->calls in between, otherwise the later count would include the earlier phase.
size_t Count(const std::string& name) { return ScreenWorld_Calls(*g_screenWorld, name).size(); }
std::string Calls(const std::string& name) { return Joined(ScreenWorld_Calls(*g_screenWorld, name)); }

// Entry k goes into column k of row 0 with two charges, whatever the item normally holds. Three
// names therefore fill columns 0, 1 and 2. A case that wants a single use to finish an item sets
// the charge to 1 afterwards.
void Glovebox(const CScriptFrame& f, const std::vector<const char*>& devs) {
  const CValue inv = Inv(f);
  for (size_t k = 0; k < devs.size(); ++k) {
    f.Of(inv, var_gb_item)[k] = Id(f, devs[k]);
    f.Of(inv, var_gb_item_x)[k] = CValue(double(k));
    f.Of(inv, var_gb_item_y)[k] = CValue(0);
    f.Of(inv, var_gb_item_charges)[k] = CValue(2);
    f.Of(inv, var_gb_item_quest)[k] = CValue(-1);
    f.Of(inv, var_gb_item_in_gb)[k] = CValue(true);
  }
  // The count is written after the entries and before the space is worked out again. Entries
  // beyond the new count are not wiped; the count is what bounds the list.
  f.Of(inv, var_gb_items) = CValue(double(devs.size()));
  f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
}

// Seats up, riders gone, the car 0 layout, the menu closed, the cursor home.
void Prepare(const CScriptFrame& f) {
  const CValue inv = Inv(f);
  const CValue cars = Game_ObjectIndex(f, "obj_car_list");
  // Cases that switch CURRENT_CAR to 1 or 2 rebuild the layout from these tables, so the size and
  // background have to be there beforehand. Both cars get a 9 x 9 grid and borrow car 0's
  // background.
  for (int32_t car : {1, 2}) {  // the world's car table lays out car 0 only
    f.Of(cars, var_car_inv_base_w)[car] = CValue(9);
    f.Of(cars, var_car_inv_base_h)[car] = CValue(9);
    f.Of(cars, var_car_inv_background)[car] = f.Of(cars, var_car_inv_background)[0].Get();
  }
  // The global holds a method value, hence CallMethod. It has to run before the seat loop below,
  // which takes the number of seats from the layout it builds.
  f.CallMethod(Global(var_scr_inventory_set_for_car), {});
  // Destroying by the parent's index also removes a child such as obj_step_gas_pump, so a pump or
  // garage opened by one case is gone for the next. The existence check avoids a destroy call with
  // nothing to act on.
  for (const char* object : {"obj_gas_interface", "obj_garage_ui", "obj_black_out", "obj_quest_window"}) {
    if (Game_InstanceExists(f, object)) f.Call(fn_instance_destroy, {Game_ObjectIndex(f, object)});
  }
  const CValue social = Game_ObjectIndex(f, "obj_social_ui");
  // A slot counts as free when slot_hh is -1, and as unblocked when its flag is false and its
  // reason is "none". All three are reset together so that no half-blocked slot reaches a case.
  for (int32_t s = 0; s < 6; ++s) {
    f.Of(social, var_slot_hh)[s] = CValue(-1);
    f.Of(social, var_slot_blocked)[s] = CValue(false);
    f.Of(social, var_slot_block_id)[s] = CValue("none");
  }
  // An upright seat is active, in neither animation, and on frame 0. A four-frame seat that has
  // folded stands on frame 3 and is inactive, so these fields must agree or the next fold would
  // start from a mixed state.
  for (int32_t s = 0, n = f.Of(inv, var_seats).Int(); s < n; ++s) {
    f.Of(inv, var_seat_active)[s] = CValue(true);
    f.Of(inv, var_seat_lowering)[s] = CValue(false);
    f.Of(inv, var_seat_raising)[s] = CValue(false);
    f.Of(inv, var_seat_ii)[s] = CValue(0);
    f.Of(inv, var_seat_passenger)[s] = CValue(-1);
  }
  // The table holds pointers to the field bindings, so one loop can write them all and a new field
  // needs only one more row. The outside cursor starts at (7, 6), so a case that works outside
  // sets its own cell first.
  for (const auto& [field, value] : std::vector<std::pair<const CVariableBinding*, CValue>>{
           {&var_gp_front_seat, CValue(false)},
           {&var_gp_front_seat_number, CValue(0)},
           {&var_gp_backseat_current, CValue(0)},
           {&var_gp_seat_hovered, CValue(-1)},
           {&var_gp_gb_hover, CValue(0)},
           {&var_gp_og_x, CValue(7)},
           {&var_gp_og_y, CValue(6)},
           {&var_gp_rc_menu_hovered, CValue(0)},
           {&var_gp_rc_just_opened, CValue(false)},
           {&var_gp_just_picked_up_item, CValue(false)},
           {&var_gp_just_picked_up_seat, CValue(false)},
           {&var_inventory_just_opened, CValue(false)},
           {&var_rc_menu_from_gb, CValue(false)},
           {&var_highlighting_rotation, CValue(false)},
           {&var_extra_space_available, CValue(false)},
           {&var_moving_seats, CValue(false)},
           {&var_seat_drag_t, CValue(0)},
           {&var_pickup_seat, CValue(-1)},
           {&var_pickup_slot, CValue(-1)},
       }) {
    f.Of(inv, *field) = value;
  }
  // Last, because it recomputes the occupied space and so needs the layout and the seats above in
  // their final state. Cases that want other contents call Glovebox again and overwrite these
  // three entries.
  Glovebox(f, {"gum", "duct_tape", "chocolate"});
}

// Each case is a title, a function that returns what it saw as one string, and the string
// expected. Putting several readings in one string keeps their order visible when a comparison
// fails.
void RunTable(const std::vector<Case>& cases) { step_world::RunCases(kScenario, cases, &Prepare); }

// Car 0 is a 9 x 9 grid with three benches, each 4 cells wide and 3 high, whose corners are at (4,
// 0), (4, 3) and (4, 6). Most of the numbers below follow from that and from the item sizes.
TEST(InventoryGamepad, CursorStepsThroughTheCar) {
  RunTable({
      {"right over a 3-wide item moves 3, left 1; a hovered seat's size replaces it",
       [](const CScriptFrame& f, Answers& a) {
         Put(f, Inv(f), "crate", 0, 2);
         Pad(a, {});
         SetGp(f, 0, 2);
         Frame(f);
         Pad(a, {"right"});
         Frame(f);
         // From (0, 2) the step was the crate's width, 0 + 3 = 3. The next press goes left from an
         // empty cell and so moves one, to 2, although that lands on the crate again.
         std::string out = Gp(f);
         Pad(a, {"left"});
         Frame(f);
         out += " " + Gp(f);
         // One step right of (3, 1) is (4, 1), inside the first bench, so the cursor ends on that
         // bench's corner (4, 0) and the row changes as well.
         SetGp(f, 3, 1);
         Pad(a, {"right"});
         Frame(f);  // onto the bench's first cell: the seat snaps the cursor to its corner
         out += " " + Gp(f) + " " + Field(f, var_gp_seat_hovered);
         // "right" is still in the verb set, so this frame is another press. The hovered bench is
         // 4 wide: 4 + 4 = 8, which jumps over it in one step.
         Frame(f);
         return out + " " + Gp(f);
       },
       "3,2 2,2 4,0 0 8,0"},
      {"holding moves one cell; left at 0 clamps back; left off the front seat lands on the last column",
       [](const CScriptFrame& f, Answers& a) {
         Put(f, Inv(f), "crate", 0, 2);
         PadLift(f, a, 0, 2);
         Pad(a, {"right"});
         Frame(f);
         std::string out = Field(f, var_holding_item) + " " + Gp(f);
         Pad(a, {"left"});
         // Two presses of "left": the first goes from column 1 to 0, the second would leave the
         // grid and is held at 0.
         Frame(f, 2);
         out += " " + Gp(f);
         // With this flag set the cursor is on the front seat, past the last column. "left" is
         // still pressed, so the next frame brings it back to column 8 of the same row and clears
         // the flag.
         f.Of(Inv(f), var_gp_front_seat) = CValue(true);
         Frame(f);
         return out + " " + Gp(f) + " " + Field(f, var_gp_front_seat);
       },
       "0 1,2 0,2 8,2 false"},
      {"disabled cells: a step onto the edge stands; a run to the edge cancels; an inner run skips",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         // Car 0 cuts the first four cells of rows 0 and 8.
         Pad(a, {"up"});
         // The cell above, (1, 0), is one of the disabled corner cells. It lies on the grid's
         // edge, so there is nothing to skip to and the cursor stays on it.
         SetGp(f, 1, 1);
         Frame(f);
         std::string out = Gp(f);
         // With (2, 2) and (1, 2) both disabled, the skip to the left from column 3 runs as far as
         // the edge. The whole move is then dropped and the cursor remains at (3, 2).
         f.Of(inv, var_slot_disabled)[1][2] = CValue(true);
         f.Of(inv, var_slot_disabled)[2][2] = CValue(true);
         SetGp(f, 3, 2);
         Pad(a, {"left"});
         Frame(f);
         out += " " + Gp(f);
         // Now only (2, 2) is disabled, so the same press from column 3 passes over it and stops
         // on (1, 2).
         f.Of(inv, var_slot_disabled)[1][2] = CValue(false);
         SetGp(f, 3, 2);
         Frame(f);
         return out + " " + Gp(f);
       },
       "1,0 3,2 1,2"},
      {"no skipping while holding or in the extra space",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 3, 5);
         // The disabled cell is directly left of the pebble. With free hands in normal mode the
         // cursor would pass over it; here it must stop on it, at (2, 5).
         f.Of(inv, var_slot_disabled)[2][5] = CValue(true);
         PadLift(f, a, 3, 5);
         Pad(a, {"left"});
         Frame(f);
         std::string out = Field(f, var_holding_item) + " " + Gp(f);
         // Cancel ends the hold, which the -1 in the result shows. That leaves the extra_space
         // mode as the only possible reason for not skipping in the second half.
         Pad(a, {"cancel"});
         Frame(f);
         f.Of(inv, var_mode) = CValue("extra_space");
         SetGp(f, 3, 5);
         Pad(a, {"left"});
         Frame(f);
         return out + " " + Field(f, var_holding_item) + " " + Gp(f);
       },
       "0 2,5 -1 2,5"},
      {"off the front seat: a shop takes the cursor only with free hands; else the outside area at gp_y + 3",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         const CValue shop = screen_world::MakeShop(f, 4, 4, 300, 40);
         Put(f, inv, "pebble", 8, 2);
         PadLift(f, a, 8, 2);
         // The cursor is put on the front seat with the pebble still held. The open shop does not
         // take it: the focus stays "left" and the front seat flag stays set.
         f.Of(inv, var_gp_front_seat) = CValue(true);
         Pad(a, {"right"});
         Frame(f);
         std::string out = FocusNow(f) + " " + Field(f, var_gp_front_seat);
         // Once the shop is gone the same press leads to the outside area. The car cursor was in
         // row 2, so the outside cursor enters at column 0, row 2 + 3 = 5, still holding item 0.
         f.Call(fn_instance_destroy, {shop});
         Frame(f);
         out += " " + FocusNow(f) + " " + Og(f) + " " + Field(f, var_holding_item);
         // The focus goes back to the car before the cancel, so that the second half starts with
         // empty hands, which is what a shop requires.
         Focus(f, "left");
         Pad(a, {"cancel"});
         Frame(f);
         const CValue second = screen_world::MakeShop(f, 4, 4, 300, 40);
         // With a shop open and free hands the shop's own cursor is set: column 0 and the car
         // cursor's row, 5, without the 3 that is added for the outside area.
         SetGp(f, 8, 5);
         f.Of(inv, var_gp_front_seat) = CValue(true);
         Pad(a, {"right"});
         Frame(f);
         return out + " | " + FocusNow(f) + " " + Text(f, f.Of(second, var_gp_x).Get()) + "," +
                Text(f, f.Of(second, var_gp_y).Get());
       },
       "left true right 0,5 0 | right 0,5"},
      {"the glovebox: a held 1 x 2 stays out, a pebble goes in; up leaves it a row higher",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Put(f, inv, "pole", 0, 6);
         PadLift(f, a, 0, 6);
         Pad(a, {"down"});
         // Row 6 plus two presses is the last row, 8. The third press asks for the glovebox, which
         // refuses the two-cell pole, so the cursor stays at (0, 8).
         Frame(f, 3);
         std::string out = Field(f, var_gp_glovebox) + " " + Gp(f);
         Pad(a, {"cancel"});
         Frame(f);
         Put(f, inv, "pebble", 1, 7);
         SetGp(f, 1, 7);
         Pad(a, {});
         Frame(f);
         Pad(a, {"action"});
         Frame(f);
         Pad(a, {"down"});
         // The first press goes from row 7 to 8 and the second enters the glovebox. gp_y keeps the
         // value 8 while gp_glovebox is set, so the flag and not the row tells the two places
         // apart.
         Frame(f, 2);
         out += " " + Field(f, var_gp_glovebox) + " " + Gp(f);
         Pad(a, {"up"});
         // A single "up" both clears the glovebox flag and moves to row 7; there is no stop on row
         // 8 on the way out.
         Frame(f);
         return out + " " + Field(f, var_gp_glovebox) + " " + Gp(f);
       },
       "false 0,8 true 1,8 false 1,7"},
      {"with the menu open only the glovebox column moves",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         f.Of(inv, var_gp_glovebox) = CValue(true);
         SetGp(f, 2, 8);
         // The menu is set open by hand on glovebox entry 0. "right" then moves the glovebox
         // column from 0 to 1 while the cell cursor stays at (2, 8) and the menu remains open.
         f.Of(inv, var_rc_menu_active) = CValue(true);
         f.Of(inv, var_rc_menu_item) = CValue(0);
         f.Of(inv, var_rc_menu_from_gb) = CValue(true);
         Pad(a, {"right"});
         Frame(f);
         return Field(f, var_gp_gb_hover) + " " + Gp(f) + " " + Field(f, var_gp_gb_item_hover) + " " +
                Field(f, var_rc_menu_active);
       },
       "1 2,8 1 true"},
      {"a rider being placed: car 0 back seats clamp without wrapping; car 1 picks its front places",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         // While a rider's portrait is held the verbs choose seats instead of cells. The cell
         // cursor is placed on the corner of the chosen bench, so seat 1 reads as (4, 3).
         f.Of(inv, var_hh_pickup_holding) = CValue(true);
         Pad(a, {"up"});
         Frame(f);
         std::string out = Field(f, var_gp_backseat_current) + ":" + Gp(f);
         Pad(a, {"down"});
         // Three presses for two steps: seats 1 and 2 are reached and the third press stays on 2,
         // where wrapping would have given 0.
         for (int k = 0; k < 3; ++k) {
           Frame(f);
           out += " " + Field(f, var_gp_backseat_current) + ":" + Gp(f);
         }
         // The car number has to change before the layout method runs, since the layout is built
         // for the current car.
         Global(var_CURRENT_CAR) = CValue(1);
         f.CallMethod(Global(var_scr_inventory_set_for_car), {});
         f.Of(inv, var_hh_pickup_holding) = CValue(true);
         SetGp(f, 2, 2);
         Frame(f);  // no back seats: the cursor stays
         out += " | " + Gp(f);
         // On the front seats "up" picks place 1 and "down" place 0. "left" does not leave them
         // here, because this car has no back seat where the rider could go.
         f.Of(inv, var_gp_front_seat) = CValue(true);
         Pad(a, {"up"});
         Frame(f);
         out += " " + Field(f, var_gp_front_seat_number);
         Pad(a, {"left"});
         Frame(f);
         out += " " + Field(f, var_gp_front_seat);
         Pad(a, {"down"});
         Frame(f);
         return out + " " + Field(f, var_gp_front_seat_number);
       },
       "0:4,0 1:4,3 2:4,6 2:4,6 | 2,2 1 true 0"},
      {"a focus change acts next frame; repeats move like presses",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         f.Of(inv, var_gp_front_seat) = CValue(true);
         SetGp(f, 8, 1);
         // The cursor leaves the front seat at row 1, so it enters outside at (0, 4). The press is
         // used up by the change of focus: column 1 is reached only in the following frame.
         Pad(a, {"right"});
         Frame(f);
         std::string out = FocusNow(f) + " " + Og(f);
         Frame(f);
         out += " " + Og(f);
         Pad(a, {});
         // Repeats are set directly, with an empty set of presses, so the step from row 4 to 5 can
         // only come from the held key.
         a.repeats = {"down"};
         Frame(f);
         return out + " " + Og(f);
       },
       "right 0,4 1,4 1,5"},
  });
}

// These cases cover what a single press does to the item under the cursor. Many of them leave the
// input unchanged between frames on purpose, so that each extra Frame repeats the same press
// against a different state.
TEST(InventoryGamepad, QuickActionsAndTheMenuOpening) {
  RunTable({
      {"Shift-click outside moves in (the shown space); on a trunk item nothing",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 2, 2, false);
         Put(f, inv, "gum", 1, 1);
         a.lclick = a.lpressed = true;
         // Key code 16 is Shift in the engine's key numbering.
         a.keys = {16};
         // Grid cells are 16 pixels wide, so cell (2, 2) starts 32 pixels in and the extra 3 puts
         // the pointer safely within the cell and not on its border.
         Pointer(Num(f, var_outside_grid_x) + 2 * 16 + 3, Num(f, var_outside_grid_y) + 2 * 16 + 3);
         Frame(f);
         // The second argument of the logged call follows the mode: false sends the item to the
         // trunk, true to the extra space that is being shown.
         f.Of(inv, var_mode) = CValue("extra_space");
         Frame(f);
         f.Of(inv, var_mode) = CValue("normal");
         // On the gum in the trunk the same click must neither move nor lift anything, so the log
         // still has two calls and holding_item is -1.
         Pointer(CellX(f, 1), CellY(f, 1));
         Frame(f);
         return Calls("scr_item_move_inside_trunk") + " | " + Field(f, var_holding_item);
       },
       "scr_item_move_inside_trunk(0, false); scr_item_move_inside_trunk(0, true) | -1"},
      {"Shift-click with shops: home, keys and illegal items stay; of two open shops the later buys",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         for (const char* dev : {"house_key", "gate_key", "contraband", "pebble"}) {
           // The row comes from the number of entries so far plus one, so the four items land in
           // rows 1 to 4 of column 0 and the loop below can visit them by row.
           Put(f, inv, dev, 0, inv.IsUndefined() ? 0 : f.Of(inv, var_items).Int() + 1);
         }
         const CValue first = screen_world::MakeShop(f, 4, 4, 300, 40);
         const CValue second = screen_world::MakeShop(f, 4, 4, 300, 120);
         // Closing the second shop first leaves one possible buyer. The first part then tests
         // which items may be sold and the part after it which shop is chosen.
         f.Of(second, var_active) = CValue(false);
         a.lclick = a.lpressed = true;
         a.keys = {16};
         std::string out;
         for (int32_t row : {1, 2, 3, 4}) {
           Pointer(CellX(f, 0), CellY(f, row));
           Frame(f);
         }
         out += std::to_string(Count("scr_sell_item")) + " ";
         // Entry 3 is the pebble. One sale in total together with an empty entry 3 proves that the
         // two keys and the illegal item were the ones refused.
         out += Text(f, f.Of(inv, var_item)[3].Get()) == "-1" ? "sold" : "kept";
         // With both shops active the new pebble, entry 4, must go to the one created later. The
         // comparison includes the shop's id, so a sale to the first shop prints the real call
         // instead of "later".
         f.Of(second, var_active) = CValue(true);
         Put(f, inv, "pebble", 2, 2);
         Pointer(CellX(f, 2), CellY(f, 2));
         g_screenWorld->calls.clear();
         Frame(f);
         const bool later = Calls("scr_sell_item") == "scr_sell_item(4, " + Text(f, second) + ")";
         // A shop of type "home" buys nothing, but it also stops the quick move: the pebble
         // outside is neither sold nor brought in, so the two counts add up to 0.
         f.Of(first, var_shop_type) = CValue("home");
         f.Of(second, var_shop_type) = CValue("home");
         Put(f, inv, "pebble", 2, 6, false);
         Pointer(Num(f, var_outside_grid_x) + 2 * 16 + 3, Num(f, var_outside_grid_y) + 6 * 16 + 3);
         g_screenWorld->calls.clear();
         Frame(f);
         return out + " " + (later ? "later" : Calls("scr_sell_item")) +
                " home:" + std::to_string(Count("scr_sell_item") + Count("scr_item_move_inside_trunk"));
       },
       "1 sold later home:0"},
      {"a right click opens the menu at the rounded pointer",
       [](const CScriptFrame& f, Answers& a) {
         Put(f, Inv(f), "pebble", 1, 1);
         a.rpressed = true;
         Pointer(CellX(f, 1, 2.6), CellY(f, 1, 3.4));
         Frame(f);
         // The second half of the string computes the cell's position from inv_x and inv_y. If the
         // layout moved, that half would change too, which tells a shifted screen from a rounding
         // error.
         return Field(f, var_rc_menu_active) + " " + Field(f, var_rc_menu_x) + "," + Field(f, var_rc_menu_y) + " " +
                Field(f, var_rc_menu_item) + " " + Field(f, var_rc_menu_from_gb) + " | " +
                std::to_string(int(Num(f, var_inv_x) + 16 + 3)) + "," + std::to_string(int(Num(f, var_inv_y) + 16 + 3));
       },
       // 46.6 rounds up and 60.4 down.
       "true 47,60 0 false | 47,60"},
      {"accept: nothing in the opening frame; outside in extra_space the menu sits from es_x",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 1, 1);
         SetGp(f, 1, 1);
         Pad(a, {});
         Frame(f);
         f.Of(inv, var_inventory_just_opened) = CValue(true);
         Pad(a, {"accept"});
         CInstance* self = Instance_Find(inv.Int());
         // Step alone, without End Step, so the flag that marks the opening frame is still up
         // while the press is handled. The menu must stay shut.
         qxl_Object_obj_inventory_Step_0(self, self);
         std::string out = Field(f, var_rc_menu_active);
         // This clears the flag; with "accept" still pressed, the next full Frame is free to open
         // a menu.
         qxl_Object_obj_inventory_Step_2(self, self);
         Put(f, inv, "pebble", 3, 2, false);
         f.Of(inv, var_mode) = CValue("extra_space");
         // With the focus on the right the outside cursor counts. Cell (3, 2) gives a menu 3 x 16
         // = 48 and 2 x 16 = 32 pixels from the corner at es_x, es_y, and the highlighted row
         // starts at 0.
         Focus(f, "right");
         f.Of(inv, var_gp_og_x) = CValue(3);
         f.Of(inv, var_gp_og_y) = CValue(2);
         Frame(f);
         return out + " " + Field(f, var_rc_menu_active) + " " + Field(f, var_rc_menu_item) + " " +
                std::to_string(int(Num(f, var_rc_menu_x) - Num(f, var_es_x))) + "," +
                std::to_string(int(Num(f, var_rc_menu_y) - Num(f, var_es_y))) + " " + Field(f, var_gp_rc_menu_hovered);
       },
       "false true 1 48,32 0"},
      {"action lifts at once with zero offsets and is not dropped in that step; the next press drops",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 1, 1);
         SetGp(f, 1, 1);
         Pad(a, {});
         Frame(f);
         Pad(a, {"action"});
         CInstance* self = Instance_Find(inv.Int());
         // The state is read between Step and End Step because gp_just_picked_up_item lives only
         // that long. It is this flag that tells the lifting press from a dropping one.
         qxl_Object_obj_inventory_Step_0(self, self);
         std::string out = Field(f, var_holding_item) + " " + Field(f, var_holding_item_offset_x) + "," +
                           Field(f, var_holding_item_offset_y) + " " + Field(f, var_gp_just_picked_up_item) + " " +
                           std::to_string(Count("scr_tooltip_hide"));
         qxl_Object_obj_inventory_Step_2(self, self);
         // "action" has not been released in the answers, so moving the cursor and running a frame
         // is the second press: the pebble is put down on (2, 1).
         SetGp(f, 2, 1);
         Frame(f);
         return out + " " + Field(f, var_holding_item) + " " + At(f, 0);
       },
       "0 0,0 true 1 -1 2,1"},
  });
}

// Glovebox entries and held entries are separate lists with their own counts. Lifting from the
// glovebox therefore moves an item from one list to the other, and the cases check both sides.
TEST(InventoryGamepad, GloveboxAndOutsideActions) {
  RunTable({
      {"accept: not in the opening frame; opens at the slot; not again while open",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Glovebox(f, {"gum", "chocolate", "duct_tape"});  // the tape has no use: a press chooses nothing
         f.Of(inv, var_gp_glovebox) = CValue(true);
         // Column 2 is the tape. The menu's position is the glovebox's corner plus 2 x 16 = 32
         // pixels across and 0 down.
         f.Of(inv, var_gp_gb_hover) = CValue(2);
         f.Of(inv, var_inventory_just_opened) = CValue(true);
         Pad(a, {"accept"});
         CInstance* self = Instance_Find(inv.Int());
         qxl_Object_obj_inventory_Step_0(self, self);
         std::string out = Field(f, var_rc_menu_active);
         qxl_Object_obj_inventory_Step_2(self, self);
         Frame(f);
         out += " " + Field(f, var_rc_menu_active) + " " + Field(f, var_rc_menu_item) + " " +
                Field(f, var_rc_menu_from_gb) + " " + std::to_string(int(Num(f, var_rc_menu_x) - Num(f, var_gb_x))) +
                " " + std::to_string(int(Num(f, var_rc_menu_y) - Num(f, var_gb_y)));
         // The cursor moves to column 0 while the menu is open. The second "accept" belongs to the
         // menu then, so the item stays 2 and the position stays at 32.
         f.Of(inv, var_gp_gb_hover) = CValue(0);
         Frame(f);
         return out + " " + Field(f, var_rc_menu_item) + " " +
                std::to_string(int(Num(f, var_rc_menu_x) - Num(f, var_gb_x)));
       },
       "false true 2 true 32 0 2 32"},
      {"action: nothing while a portrait is carried; with the menu open it lifts and closes it",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         f.Of(inv, var_gp_glovebox) = CValue(true);
         f.Of(inv, var_gp_gb_hover) = CValue(1);
         // Hands are not free while a portrait is carried. The press leaves all counts as they
         // were: nothing held, no held entries, three in the glovebox.
         f.Of(inv, var_hh_pickup_holding) = CValue(true);
         Pad(a, {"action"});
         Frame(f);
         std::string out = Field(f, var_holding_item) + " " + Field(f, var_items) + " " + Field(f, var_gb_items);
         f.Of(inv, var_hh_pickup_holding) = CValue(false);
         // The menu is open on entry 0 while the cursor is on column 1. The lift follows the
         // cursor, not the menu's item, and the menu closes because its entry may no longer be at
         // the same index.
         f.Of(inv, var_rc_menu_active) = CValue(true);
         f.Of(inv, var_rc_menu_item) = CValue(0);
         f.Of(inv, var_rc_menu_from_gb) = CValue(true);
         Frame(f);
         // The lifted item is a new entry in the held list, in neither the trunk nor the extra
         // space. Its origin column, 1, and the from_glovebox flag record where it came from.
         const int32_t h = f.Of(inv, var_holding_item).Get().Int();
         return out + " | " + Field(f, var_rc_menu_active) + " " + std::to_string(h) + " " + Field(f, var_items) + " " +
                Dev(f, f.Of(inv, var_item)[h].Get()) + " " + Text(f, f.Of(inv, var_item_in_trunk)[h].Get()) + " " +
                Text(f, f.Of(inv, var_item_in_es)[h].Get()) + " " + Field(f, var_holding_item_from_glovebox) + " " +
                Field(f, var_holding_item_origin_x) + " " + Field(f, var_gb_items);
       },
       // The tape (column 1) is lifted and held, not dropped by the same press; gum and chocolate stay.
       "-1 0 3 | false 0 1 duct_tape false false 1 1 2"},
      {"special on a glovebox item: no shop, home, keys stay; a shop buys",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Glovebox(f, {"gum", "house_key", "contraband"});
         f.Of(inv, var_gp_glovebox) = CValue(true);
         Pad(a, {"special"});
         // The first "special" finds no shop at all and the second only one of type "home".
         // Neither may produce a call, or the comparison at the end fails.
         Frame(f);
         const CValue shop = screen_world::MakeShop(f, 4, 4, 300, 40);
         f.Of(shop, var_shop_type) = CValue("home");
         Frame(f);
         f.Of(shop, var_shop_type) = CValue("general");
         // The gum in column 0 comes last, so both refusals are tested while the glovebox is still
         // complete and the only logged sale has index 0.
         for (int column : {1, 2, 0}) {
           f.Of(inv, var_gp_gb_hover) = CValue(column);
           Frame(f);
         }
         return Calls("scr_sell_item_gb") == "scr_sell_item_gb(0, " + Text(f, shop) + ")" ? "gum only"
                                                                                          : Calls("scr_sell_item_gb");
       },
       "gum only"},
      {"special outside: into the extra space in extra_space, else the trunk; not under the rider menu",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 3, 2, false);
         Focus(f, "right");
         f.Of(inv, var_gp_og_x) = CValue(3);
         f.Of(inv, var_gp_og_y) = CValue(2);
         Pad(a, {"special"});
         Frame(f);
         f.Of(inv, var_mode) = CValue("extra_space");
         Frame(f);
         // With a rider's menu open the key belongs to that menu, so this third frame adds no call
         // to the four already logged.
         Make(f, "obj_hh_menu");
         Frame(f);
         return Calls("scr_item_move_inside_trunk");
       },
       // The quick-action phase repeats the move for an item still outside (the stand-in moves nothing).
       "scr_item_move_inside_trunk(0, false); scr_item_move_inside_trunk(0, false); "
       "scr_item_move_inside_trunk(0, true); scr_item_move_inside_trunk(0, true)"},
  });
}

// The menu opened on held entry k (or glovebox entry k), as an opener leaves it.
constexpr double kMenuX = 60, kMenuY = 60;  // over the trunk, as a right click leaves it
// Only the five fields that an opener sets are written. The pad's row, gp_rc_menu_hovered, is left
// as it was, so a pad case that depends on it must start from the value Prepare gave.
void OpenMenu(const CScriptFrame& f, int32_t k, bool glovebox = false) {
  const CValue inv = Inv(f);
  f.Of(inv, var_rc_menu_active) = CValue(true);
  f.Of(inv, var_rc_menu_item) = CValue(k);
  f.Of(inv, var_rc_menu_from_gb) = CValue(glovebox);
  f.Of(inv, var_rc_menu_x) = CValue(kMenuX);
  f.Of(inv, var_rc_menu_y) = CValue(kMenuY);
}
// The pointer on a row of the open menu.
void OnRow(int row) { Pointer(kMenuX + 10, kMenuY + row * 12 + 5); }
// A left click on a row of the menu of entry k, in one frame.
void Choose(const CScriptFrame& f, Answers& a, int32_t k, int row, bool glovebox = false) {
  // The menu is opened and clicked in the same frame, so its earlier state does not matter. The
  // pad flag is not touched: this helper is meant for cases that use the mouse.
  OpenMenu(f, k, glovebox);
  OnRow(row);
  a.lclick = a.lpressed = true;
  Frame(f);
  // Without this the next Frame would count as another click on whatever the pointer is over.
  a.lclick = a.lpressed = false;
}
// One letter per row, t or f, from top to bottom: use, turn (or refill at the pump), discard, move
// to the other space. "fftf" is an item that can only be discarded.
std::string Rows(const CScriptFrame& f) {
  std::string out;
  for (int r = 0; r < 4; ++r) out += Text(f, f.Of(Inv(f), var_rc_menu_option_active)[r].Get()).substr(0, 1);
  return out;
}
// One digit each for install, read, play and refill, in that order. They say which other action a
// row stands for: 1000 means that row 0 installs, 0001 that row 1 refills.
std::string Flags(const CScriptFrame& f) {
  std::string out;
  for (const CVariableBinding* flag : {&var_rc_menu_install_instead_of_use, &var_rc_menu_read_instead_of_use,
                                       &var_rc_menu_play_music, &var_rc_menu_refill_instead_of_rotate}) {
    out += f.Of(Inv(f), *flag).Get().Bool() ? "1" : "0";
  }
  return out;
}
// The hovered cells of a grid, "x,y" in column order.
std::string Marked(const CScriptFrame& f, const CVariableBinding& hover, int32_t w, int32_t h) {
  // Columns are the outer loop, so a 4 x 2 area prints as pairs from left to right and, within a
  // column, from top to bottom.
  std::string out;
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      if (f.Of(Inv(f), hover)[x][y].Get().Bool())
        out += (out.empty() ? "" : " ") + std::to_string(x) + "," + std::to_string(y);
    }
  }
  return out;
}
// Prints each entry that still has an item as name@x,y, with r when turned and o when not in the
// trunk. Emptied entries keep their index but are skipped, so an empty result means that nothing
// is left.
std::string Live(const CScriptFrame& f) {
  std::string out;
  const CValue inv = Inv(f);
  for (int32_t k = 0, n = f.Of(inv, var_items).Int(); k < n; ++k) {
    const CValue item = f.Of(inv, var_item)[k].Get();
    if (item == CValue(-1)) continue;
    out += (out.empty() ? "" : " ") + Dev(f, item) + "@" + At(f, k) +
           (f.Of(inv, var_item_rotated)[k].Get().Bool() ? "r" : "") +
           (f.Of(inv, var_item_in_trunk)[k].Get().Bool() ? "" : "o");
  }
  return out;
}

TEST(InventoryGamepad, ContextMenuRowsAreaAndPreview) {
  RunTable({
      {"rows by item: a plain cell, a key by type and by tag, a can at the pump, a book, upgrades and wheels",
       [](const CScriptFrame& f, Answers&) {
         const CValue inv = Inv(f);
         std::string out;
         // Each call adds an entry on the same cell and opens the menu on that entry. The space is
         // not recomputed, since which rows are offered depends on the item and on the open
         // screens, and the overlap does not matter here.
         const auto look = [&](const char* dev) {
           const int32_t k = Put(f, inv, dev, 0, 2);
           OpenMenu(f, k);
           Pointer(kMenuX, kMenuY);
           Frame(f);
           out += std::string(dev) + ":" + Rows(f) + "/" + Flags(f) + " ";
         };
         look("pebble");
         look("house_key");
         look("gate_key");
         look("spare_tire");
         // The pump stays open for the items that follow. Only the can reacts to it: its second
         // row becomes "refill", giving tttf and the last flag.
         Make(f, "obj_step_gas_pump");
         look("gas_tank_half");
         // Reading passes time, so on the road the book keeps its read flag but row 0 is off; at a
         // destination the same row turns on.
         f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_mode) = CValue("road");
         look("paperback");
         f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_mode) = CValue("destination");
         look("paperback");
         look("upg_roof_box");
         const CValue garage = Make(f, "obj_step_garage");
         // An upgrade can be installed only while the garage is in this mode. Before that, row 0
         // is off and the install flag is 0.
         f.Of(garage, var_mode) = CValue("customize");
         look("upg_roof_box");
         f.Call(fn_instance_destroy, {garage});
         look("alloy_wheels");
         // Wheels need no garage but a jack among the carried items. The garage was destroyed
         // above, so the change from fttf to tttf comes from the jack alone.
         Put(f, inv, "car_jack", 0, 4);
         look("alloy_wheels");
         look("harmonica");
         // The last row needs somewhere to move the item to, so it lights up only from here on.
         f.Of(inv, var_extra_space_available) = CValue(true);
         look("mixtape");
         return out;
       },
       "pebble:fftf/0000 house_key:ffff/0000 gate_key:ffff/0000 spare_tire:fttf/0000 gas_tank_half:tttf/0001 "
       "paperback:fftf/0100 paperback:tftf/0100 upg_roof_box:fttf/0000 upg_roof_box:tttf/1000 "
       "alloy_wheels:fttf/0000 alloy_wheels:tttf/1000 harmonica:tftf/0010 mixtape:tftt/0000 "},
      {"a grey row keeps the menu on a click; the pump's can previews its own cell",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         const int32_t k = Put(f, inv, "pebble", 1, 2);
         // A one-cell item has no turn, so row 1 is grey. The click leaves the menu open with row
         // 1 hovered, and no tooltip is hidden because no action ran.
         Choose(f, a, k, 1);
         std::string out = Field(f, var_rc_menu_active) + " " + Field(f, var_rc_menu_option_hovered) + " " +
                           std::to_string(Count("scr_tooltip_hide"));
         OnRow(2);  // off the turn row: its preview goes
         Frame(f);
         Make(f, "obj_step_gas_pump");
         const int32_t can = Put(f, inv, "gas_tank_half", 2, 5);
         OpenMenu(f, can);
         // At the pump this row is "refill", yet hovering it still sets the highlight. The can
         // covers a single cell, so the marked area is just its own (2, 5).
         OnRow(1);
         Frame(f);
         out += " " + Field(f, var_highlighting_rotation) + " " + Marked(f, var_slot_hover, 9, 9);
         OnRow(2);
         Frame(f);
         return out + " " + Field(f, var_highlighting_rotation) + " [" + Marked(f, var_slot_hover, 9, 9) + "]";
       },
       "true 1 0 true 2,5 false []"},
      {"a glovebox menu has one row: the mouse on its lower edge hovers it, a pixel more closes; the pad stays on 0",
       [](const CScriptFrame& f, Answers& a) {
         OpenMenu(f, 0, true);
         // The one row is 48 pixels wide and 12 high, and both far edges still belong to it. At 13
         // pixels down the pointer is outside: the menu closes and its item becomes -1.
         Pointer(kMenuX + 48, kMenuY + 12);
         Frame(f);
         std::string out = Field(f, var_rc_menu_option_hovered) + Field(f, var_rc_menu_active);
         Pointer(kMenuX + 48, kMenuY + 13);
         Frame(f);
         out += " " + Field(f, var_rc_menu_active) + Field(f, var_rc_menu_item);
         OpenMenu(f, 0, true);
         // With one row there is nowhere to go, so "down" and then "up" both leave the highlight
         // on 0.
         Pad(a, {"down"});
         Frame(f);
         out += " " + Field(f, var_gp_rc_menu_hovered);
         Pad(a, {"up"});
         Frame(f);
         return out + Field(f, var_gp_rc_menu_hovered) + " " + Rows(f);
       },
       "0true false-1 00 tfff"},
      {"the area: 4 px before the corner keeps it, 1 px past the right or the last row closes it",
       [](const CScriptFrame& f, Answers&) {
         const int32_t k = Put(f, Inv(f), "pebble", 1, 2);
         std::string out;
         // Four rows of 12 pixels make the area 48 high, and it is 48 wide. The margin before the
         // corner is 4 pixels, the one behind the far edges none, so -4 and 48 are in while -5 and
         // 49 are out.
         for (const auto& [x, y] : std::vector<std::pair<double, double>>{{kMenuX - 4, kMenuY - 4},
                                                                          {kMenuX + 48, kMenuY + 48},
                                                                          {kMenuX + 49, kMenuY},
                                                                          {kMenuX, kMenuY + 49},
                                                                          {kMenuX - 5, kMenuY}}) {
           // Opened again for each point, because a point outside closes the menu and would make
           // every later one read as closed.
           OpenMenu(f, k);
           Pointer(x, y);
           Frame(f);
           out += Field(f, var_rc_menu_active).substr(0, 1);
         }
         return out;
       },
       "ttfff"},
      {"the pad: up from row 0 is row 3, down from 3 is 0; cancel closes; the opening accept chooses nothing",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         const int32_t k = Put(f, inv, "gum", 1, 2);
         SetGp(f, 1, 2);
         Pad(a, {});
         Frame(f);
         Pad(a, {"accept"});
         Frame(f);
         // The gum still has its 3 charges and nothing was consumed: the press that opened the
         // menu was not also taken as a choice of row 0.
         std::string out = Field(f, var_rc_menu_active) + " " + Text(f, f.Of(inv, var_item_charges)[k].Get()) + " " +
                           std::to_string(Count("scr_item_consume"));
         Pad(a, {"up"});
         Frame(f);
         // Both fields read 3. With the pad, the hovered option follows the pad's row and not the
         // pointer.
         out += " " + Field(f, var_gp_rc_menu_hovered) + Field(f, var_rc_menu_option_hovered);
         Pad(a, {"down"});
         Frame(f);
         out += " " + Field(f, var_gp_rc_menu_hovered);
         Pad(a, {"cancel"});
         Frame(f);
         return out + " " + Field(f, var_rc_menu_active) + Field(f, var_rc_menu_item);
       },
       "true 3 0 33 0 false-1"},
      {"an emptied entry closes the menu and runs nothing more of it",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         const int32_t k = Put(f, inv, "gum", 1, 2);
         f.Of(inv, var_item)[k] = CValue(-1);
         // A marker value. The click is on row 0, so if the step went on to work out the hovered
         // row this would change; it stays 2, which shows that the step ended as soon as it found
         // the entry empty.
         f.Of(inv, var_rc_menu_option_hovered) = CValue(2);
         Choose(f, a, k, 0);
         return Field(f, var_rc_menu_active) + " " + Field(f, var_rc_menu_item) + " " +
                Field(f, var_rc_menu_option_hovered) + " " + std::to_string(Count("scr_item_consume"));
       },
       "false 0 2 0"},
      {"the turn preview: 2 x 4 at (3, 1) in a 10 x 6 trunk covers 4 x 2 from (2, 2); 1 x 3 at (0, 0) stays at x 0",
       [](const CScriptFrame& f, Answers&) {
         const CValue inv = Inv(f);
         f.Of(inv, var_w) = CValue(10);
         f.Of(inv, var_h) = CValue(6);
         // The wider trunk needs cells in column 9 before anything reads them: empty is true,
         // hover and disabled are false, and no item is marked there.
         for (int32_t y = 0; y < 9; ++y) {  // the car's grid is 9 wide: give it a tenth column
           for (const CVariableBinding* grid : {&var_slot_empty, &var_slot_hover, &var_slot_disabled}) {
             f.Of(inv, *grid)[9][y] = CValue(grid == &var_slot_empty);
           }
           f.Of(inv, var_slot_item_marking)[9][y] = CValue(-1);
         }
         // No seats, so the benches' cells cannot limit the preview.
         f.Of(inv, var_seats) = CValue(0);
         const int32_t board = Put(f, inv, "surfboard", 3, 1);
         const int32_t ladder = Put(f, inv, "ladder", 0, 0);
         f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
         OpenMenu(f, board);
         OnRow(1);
         Frame(f);
         // A turn keeps the middle. The board's middle is at x 3 + 1 = 4 and y 1 + 2 = 3; turned
         // to 4 x 2 its corner is 4 - 2 = 2 and 3 - 1 = 2.
         std::string out = Marked(f, var_slot_hover, 10, 6);
         // Leaving the turn row clears the board's marks first; otherwise they would be mixed with
         // the ladder's. The ladder's own corner would be at x -1 and is moved to 0, while its row
         // becomes 1.
         OnRow(0);
         Frame(f);
         OpenMenu(f, ladder);
         OnRow(1);
         Frame(f);
         return out + " | " + Marked(f, var_slot_hover, 10, 6);
       },
       "2,2 2,3 3,2 3,3 4,2 4,3 5,2 5,3 | 0,1 1,1 2,1"},
  });
}

// A turn in the trunk is checked against slot_empty. After placing, removing or folding something
// by hand a case must therefore call scr_inventory_items_take_space before it chooses the row.
TEST(InventoryGamepad, RotateDiscardAndMove) {
  RunTable({
      {"turns in the trunk: 1 x 2 in the last column shakes; 1 x 3 turns about its middle; 2 x 2 keeps its cells",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         const int32_t pole = Put(f, inv, "pole", 8, 2);
         f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
         // Turned, the pole is two cells wide, and column 8 is the last. It stays as it was and
         // gets a shake of 4, and the menu closes even though the turn failed.
         Choose(f, a, pole, 1);
         std::string out = Live(f) + " " + Text(f, f.Of(inv, var_item_shake_x)[pole].Get()) + " " +
                           Field(f, var_rc_menu_active) + Field(f, var_rc_menu_item);
         f.Of(inv, var_item)[pole] = CValue(-1);
         const int32_t ladder = Put(f, inv, "ladder", 8, 0);
         f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
         // Three wide about its middle, the ladder would start at column 7 and is moved back to 6
         // to stay inside.
         Choose(f, a, ladder, 1);  // (6, 1) and (7, 1) are the bench's
         out += " | " + Live(f);
         // Folding the first bench and recomputing the space frees those two cells, so the same
         // choice now succeeds and the ladder lies at (6, 1).
         f.Of(inv, var_seat_active)[0] = CValue(false);
         f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
         Choose(f, a, ladder, 1);
         out += " " + Live(f);
         f.Of(inv, var_item)[ladder] = CValue(-1);
         const int32_t tire = Put(f, inv, "spare_tire", 0, 3);
         f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
         Choose(f, a, tire, 1);
         // The corner of a 2 x 2 item does not move. Its far cell, (1, 4), must still be taken
         // after the turn, which shows that the space was filled again.
         return out + " | " + Live(f) + " " + Text(f, f.Of(inv, var_slot_empty)[1][4].Get());
       },
       "pole@8,2 4 false-1 | ladder@8,0 ladder@6,1r | spare_tire@0,3r false"},
      {"outside: turns over another item, and keeps its footprint inside the area",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         // The pebble lies under the board's footprint. Outside, items may overlap, so it does not
         // block the turn as it would in the trunk.
         Put(f, inv, "pebble", 1, 0, false);
         const int32_t board = Put(f, inv, "surfboard", 0, 0, false);
         Choose(f, a, board, 1);
         std::string out = Live(f);
         f.Of(inv, var_item)[board] = CValue(-1);
         // Turned, the board is 4 cells wide. From column 13 it would end on 16, so it is moved
         // back to 11 and ends on column 14.
         const int32_t edge = Put(f, inv, "surfboard", 13, 0, false);
         Choose(f, a, edge, 1);
         return out + " | " + At(f, edge) + Text(f, f.Of(inv, var_item_rotated)[edge].Get());
       },
       "pebble@1,0o surfboard@0,0ro | 11,0true"},
      {"in the extra space the preview is clamped to es_w x es_h",
       [](const CScriptFrame& f, Answers&) {
         const CValue inv = Inv(f);
         f.Of(inv, var_mode) = CValue("extra_space");
         // Column 14 is the last of the 15 shown. The turned ladder needs three, so its marks run
         // from 12 to 14, one row below the old corner because the middle is kept.
         const int32_t ladder = Put(f, inv, "ladder", 14, 0, true, true);
         OpenMenu(f, ladder);
         OnRow(1);
         Frame(f);
         return Marked(f, var_es_grid_hover, 15, 13);
       },
       "12,1 13,1 14,1"},
      {"discard asks about the item by its name; move goes to the space not shown",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         const int32_t map = Put(f, inv, "road_map", 0, 3);
         // Choosing the row only asks: the map is still in the trunk, and prompt_mode with
         // prompt_discard_item records what a later answer refers to.
         Choose(f, a, map, 2);
         std::string out = Scrub(f, Calls("scr_create_prompt")) + " | " + Field(f, var_prompt_mode) + " " +
                           Field(f, var_prompt_discard_item) + " " + Field(f, var_rc_menu_active) +
                           Field(f, var_rc_menu_item) + " " + Live(f);
         // The question is removed without an answer, so the inventory's own record of it is put
         // back by hand; -4 is the engine's value for no instance. While prompt_mode is not
         // "standby" the inventory still counts the question as open.
         f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_step_prompt")});
         f.Of(inv, var_prompt) = CValue(-4);
         f.Of(inv, var_prompt_mode) = CValue("standby");
         f.Of(inv, var_extra_space_available) = CValue(true);
         g_screenWorld->calls.clear();
         // In normal mode the trunk is shown, so the item goes to the extra space (true). In the
         // second call the extra space is shown and the direction is reversed (false).
         Choose(f, a, map, 3);
         f.Of(inv, var_mode) = CValue("extra_space");
         Choose(f, a, map, 3);
         return out + " | " + Calls("scr_item_move_inside_trunk") + " " + Field(f, var_rc_menu_active) +
                Field(f, var_rc_menu_item);
       },
       "scr_create_prompt(Discard Map, Do you really want to discard Map?, inv) | discard_item 0 false0 "
       "road_map@0,3 | scr_item_move_inside_trunk(0, true); scr_item_move_inside_trunk(0, false) false0"},
  });
}

// The names of the sounds played through scr_sfx_play while the case runs.
// A tag's sound is its first asset.
void RecordSounds(const CScriptFrame& f, Answers& a, std::vector<std::string>& names) {
  (void)f;
  // The tag would normally give a random variant. Taking the first asset makes the recorded name
  // the same on every run. The tag lookup returns names, so the name is turned into an index
  // before it is returned.
  g_screenWorld->answers["scr_get_random_asset_from_tag"] = [](const CScriptFrame& g) {
    return g.Call(fn_asset_get_index, {g.Call(fn_tag_get_assets, {g.Arg(0)})[0]});
  };
  // The recorder keeps a reference to the caller's list, which must live as long as sounds can
  // still be played in the case.
  a.extra["scr_sfx_play"] = [&names](const CScriptFrame& g) {
    names.push_back(Game_TextOf(g.Call(fn_audio_get_name, {g.Arg(0)})));
    return CValue();
  };
}
// Row 0 is the use row, whatever the item does with it. An item goes when its last charge is used,
// and a leftover, if it has one, takes over its place in the trunk as a new entry.
TEST(InventoryGamepad, UsingItems) {
  RunTable({
      {"leftovers: a loaf leaves its half a cell right, turned or not; a melon's half stays; cans go down a size",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         std::string out;
         const auto use = [&](const char* dev, int32_t x, int32_t y, bool rotated, int times) {
           // Cleared first, so that each printed line shows only what this one use left behind.
           screen_world::ClearHeld(f);
           const int32_t k = Put(f, inv, dev, x, y, true, false, rotated);
           for (int t = 0; t < times; ++t) Choose(f, a, k, 0);
           // A leftover is appended, so the last entry is the one to look at. If the item is not
           // used up, as with the melon after one use, the last entry is the item itself with its
           // remaining charge.
           const int32_t n = f.Of(inv, var_items).Int();
           out += Live(f) + "(" + Text(f, f.Of(inv, var_item_charges)[n - 1].Get()) + ") ";
         };
         use("baguette", 2, 1, false, 1);
         use("baguette", 2, 1, true, 1);
         use("watermelon", 0, 4, false, 1);
         use("watermelon", 0, 4, false, 2);
         use("gas_tank_half", 1, 1, false, 2);
         use("gas_tank_low", 1, 1, false, 3);
         // The text is cut to the first call, 35 characters with a two-digit item id. It shows
         // that the trigger gets the item that was used up, not its leftover.
         return out + Calls("scr_trigger_item_fully_consumed").substr(0, 35);
       },
       "baguette_half@3,1(1) baguette_half@3,1r(1) watermelon@0,4(1) watermelon_half@0,4(1) gas_tank_empty@1,1(1) "
       "gas_tank_empty@1,1(1) scr_trigger_item_fully_consumed(13)"},
      {"a full can leaves a half one time in four, else a low one, each with its full charges",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         // A fixed seed makes the 4000 draws the same on each run, so the test cannot fail by
         // chance.
         f.Call(fn_random_set_seed, {CValue(182)});
         std::map<std::string, int> left;
         std::set<std::string> charges;
         for (int draw = 0; draw < 4000; ++draw) {
           // Every use leaves another can behind. Clearing after four draws keeps the entry list
           // short over the long loop.
           if (draw % 4 == 0) screen_world::ClearHeld(f);
           const int32_t k = Put(f, inv, "gas_tank_big", 0, 2);
           Choose(f, a, k, 0);
           const int32_t n = f.Of(inv, var_items).Int();
           const std::string dev = Dev(f, f.Of(inv, var_item)[n - 1].Get());
           ++left[dev];
           charges.insert(dev + ":" + Text(f, f.Of(inv, var_item_charges)[n - 1].Get()));
           g_screenWorld->calls.clear();
         }
         const int half = left["gas_tank_half"], low = left["gas_tank_low"];
         // A quarter of 4000 is 1000, with a spread of about 27, so 900 to 1100 is wide for a true
         // quarter but rejects a third or a fifth. The first check makes sure that no other
         // leftover appeared.
         std::string out = half + low == 4000 ? "all " : "some missing ";
         out += half > 900 && half < 1100 ? "a quarter half" : "half " + std::to_string(half);
         // The set has one element per can and charge value. Exactly two elements mean that
         // neither can ever came with a different charge.
         for (const std::string& c : charges) out += " " + c;
         return out;
       },
       "all a quarter half gas_tank_half:2 gas_tank_low:3"},
      {"the glovebox: no leftover and no refusal; a refillable use at the pump cancels its can",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Glovebox(f, {"sealed_letter", "gas_tank_half"});
         f.Of(inv, var_gb_item_charges)[0] = CValue(1);
         f.Of(inv, var_gb_item_charges)[1] = CValue(1);
         // This item outside would make the letter refuse if it were used from the trunk. From the
         // glovebox it must not, so the count of prompts stays 0.
         Put(f, inv, "pebble", 0, 0, false);
         Choose(f, a, 0, 0, true);
         Choose(f, a, 0, 0, true);  // the glovebox was rebuilt: the can is entry 0 now
         std::string out = std::to_string(Count("scr_item_consume")) + " " +
                           std::to_string(Count("scr_create_prompt_empty")) + " " + Field(f, var_gb_items) + " " +
                           Field(f, var_items) + " " + Field(f, var_gb_item_hover);
         const CValue pump = Make(f, "obj_step_gas_pump");
         // The pump is told that it has a can in hand. Using up a refillable item from the trunk
         // must take that back, or the pump would go on filling a can that is gone.
         f.Of(pump, var_jerrycan_active) = CValue(true);
         const int32_t k = Put(f, inv, "gas_tank_big", 2, 2);
         Choose(f, a, k, 0);
         return out + " " + Text(f, f.Of(pump, var_jerrycan_active).Get());
       },
       "2 0 0 1 -1 false"},
      {"a quest-giving item: items outside, then a rider waiting, refuse; with neither it is used",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         // The letter has a single charge. As long as it is refused that charge must stay at 1 and
         // scr_item_consume must not be called, which the "10" after the second message shows.
         const int32_t letter = Put(f, inv, "sealed_letter", 1, 1);
         const int32_t outside = Put(f, inv, "pebble", 0, 0, false);
         Choose(f, a, letter, 0);
         std::string out = Calls("scr_create_prompt_empty") + " " + Field(f, var_rc_menu_active);
         // Emptying the entry removes the first reason to refuse, so the second message can only
         // come from the rider who is waiting.
         f.Of(inv, var_item)[outside] = CValue(-1);
         f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_hh_exists) = CValue(true);
         g_screenWorld->calls.clear();
         Choose(f, a, letter, 0);
         out += " | " + Calls("scr_create_prompt_empty") + " " + Text(f, f.Of(inv, var_item_charges)[letter].Get()) +
                std::to_string(Count("scr_item_consume"));
         f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_hh_exists) = CValue(false);
         Choose(f, a, letter, 0);
         return out + " | " + std::to_string(Count("scr_item_consume")) + " [" + Live(f) + "]";
       },
       "scr_create_prompt_empty(Items Outside, This action will close the trunk, items outside would be lost, "
       "undefined) false | scr_create_prompt_empty(Mom's words:, There is a time and place for everything... but "
       "not now, undefined) 10 | 1 []"},
      {"a book: 3 hours, 2 for a bookworm; the last charge completes it; open screens are closed first",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_mode) = CValue("destination");
         bool bookworm = false;
         CValue pass;
         const auto answers = [&] {
           // Both answers hold references to the locals, so setting bookworm later changes the
           // reply without registering it again, and pass is the effect of the latest reading.
           a.extra["scr_got_trait"] = [&](const CScriptFrame&) { return CValue(bookworm); };
           a.extra["scr_pass_time"] = [&](const CScriptFrame& g) {
             // A real instance is returned because the inventory writes book_id and book_complete
             // onto whatever scr_pass_time gives back.
             pass = Make(g, "obj_gui_effect");
             return pass;
           };
         };
         answers();
         const CValue bar = Make(f, "obj_step_top_bar");
         // Only the right side has a screen open; -1 marks the left as closed. So exactly one
         // close click, for "right", is expected.
         f.Of(bar, var_tcb_right_current_mode) = CValue("hh");
         f.Of(bar, var_tcb_left_current_mode) = CValue(-1);
         const int32_t book = Put(f, inv, "paperback", 1, 1);
         Choose(f, a, book, 0);
         std::string out = Calls("scr_pass_time") + " " + Text(f, f.Of(pass, var_book_complete).Get()) + " " +
                           Field(f, var_rc_menu_active) + " " + Calls("scr_force_top_close_button_click");
         f.Call(fn_instance_destroy, {bar});
         bookworm = true;
         g_screenWorld->calls.clear();
         // The second reading uses the book's last charge. That is why book_complete is now true
         // and the trunk is empty, while the trait lowers the hours from 3 to 2.
         Choose(f, a, book, 0);
         return out + " | " + Calls("scr_pass_time") + " " + Text(f, f.Of(pass, var_book_complete).Get()) + " " +
                (f.Of(pass, var_book_id).Get() == Id(f, "paperback") ? "paperback" : "?") + " [" + Live(f) + "]";
       },
       "scr_pass_time(0, 3, 0, book) false true scr_force_top_close_button_click(right) | "
       "scr_pass_time(0, 2, 0, book) true paperback []"},
      {"install: the slot's old upgrade comes back in the same cell and turn; into an empty slot the item goes",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         const CValue list = Game_ObjectIndex(f, "obj_item_list");
         const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
         const CValue roof = Id(f, "upg_roof_box");
         // The item installs upgrade 5 into slot 1, where upgrade 3 is already fitted. The calls
         // must therefore name 3 for the removal and 5 for the installation, both with slot 1.
         f.Of(list, var_item_upg_id)[roof.Int()] = CValue(5);
         f.Of(list, var_item_upg_slot)[roof.Int()] = CValue(1);
         f.Of(stats, var_upg_id)[1] = CValue(3);
         a.extra["scr_upgrade_get_item"] = [](const CScriptFrame& g) { return Id(g, "upg_old_box"); };
         f.Of(Make(f, "obj_step_garage"), var_mode) = CValue("customize");
         // Placed turned, so that the returned box can be seen to take over the turn as well as
         // the cell.
         const int32_t k = Put(f, inv, "upg_roof_box", 1, 2, true, false, true);
         Choose(f, a, k, 0);
         std::string out = Calls("scr_upgrade_uninstall") + " " + Calls("scr_upgrade_install") + " " + Live(f) + " " +
                           Field(f, var_rc_menu_active) + Field(f, var_hovering_item);
         // With -1 the slot is empty: nothing is uninstalled and nothing comes back. The box at
         // (1, 2) in the result is the one returned by the first installation.
         f.Of(stats, var_upg_id)[1] = CValue(-1);
         g_screenWorld->calls.clear();
         const int32_t again = Put(f, inv, "upg_roof_box", 1, 6);
         Choose(f, a, again, 0);
         return out + " | " + std::to_string(Count("scr_upgrade_uninstall")) + " " + Calls("scr_upgrade_install") +
                " " + Live(f);
       },
       "scr_upgrade_uninstall(3, 1) scr_upgrade_install(5, 1) upg_old_box@1,2r false-1 | 0 "
       "scr_upgrade_install(5, 1) upg_old_box@1,2r"},
      {"an instrument: plain, a pedal board alone, with an amp, with both; a sound without variants stays",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         std::vector<std::string> played;
         RecordSounds(f, a, played);
         const int32_t harmonica = Put(f, inv, "harmonica", 0, 2);
         Choose(f, a, harmonica, 0);
         const int32_t pedals = Put(f, inv, "pedal_board", 0, 4);
         Choose(f, a, harmonica, 0);
         // The board is taken away before the amp is added, so the third sound shows the amp by
         // itself. A pedal board without an amp makes no difference, as the second sound shows.
         f.Of(inv, var_item)[pedals] = CValue(-1);
         Put(f, inv, "amp", 0, 5);
         Choose(f, a, harmonica, 0);
         Put(f, inv, "pedal_board", 0, 6);
         Choose(f, a, harmonica, 0);
         const int32_t kazoo = Put(f, inv, "kazoo", 1, 2);
         Choose(f, a, kazoo, 0);
         // The menu is closed, but its item still reads 4, the kazoo's entry. Playing does not
         // reset that field, unlike a turn, which sets it to -1.
         return Joined(played) + " " + Field(f, var_rc_menu_active) + Field(f, var_rc_menu_item);
       },
       "snd_item_harmonica; snd_item_harmonica; snd_item_harmonica_amp; snd_item_harmonica_amp_pedal; snd_horn "
       "false4"},
      {"a CD: already unlocked it stays with a message; else it unlocks, goes, and the menu closes next step",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         bool got = true;
         // The answer reads the local by reference, so the change to false below takes effect at
         // once.
         a.extra["scr_music_group_got"] = [&](const CScriptFrame&) { return CValue(got); };
         const int32_t cd = Put(f, inv, "mixtape", 1, 1);
         Choose(f, a, cd, 0);
         std::string out = Calls("scr_create_prompt_empty") + " " + Live(f) + " " + Field(f, var_rc_menu_active);
         got = false;
         Choose(f, a, cd, 0);
         out += " | " + Calls("scr_music_unlock") + " [" + Live(f) + "] " + Field(f, var_rc_menu_active);
         // Unlocking empties the entry while the menu is still open on it. The next step finds the
         // entry empty and closes the menu, so the closing is seen one frame later.
         Frame(f);
         return out + " " + Field(f, var_rc_menu_active);
       },
       "scr_create_prompt_empty(Got it, Already got this music, undefined) mixtape@1,1 true | "
       "scr_music_unlock(dusk_mix) [] true false"},
  });
}

// Handing over a can copies its state to the pump and closes the menu. The can itself stays where
// it is in the trunk, and the pump refers to it by its entry number.
TEST(InventoryGamepad, RefillHandsTheCanToThePump) {
  RunTable({
      {"a half can: 3 units at tier 2, cost 0, the hand-over sound; an empty one: 0 at tier 0 and its own sound",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         std::vector<std::string> played;
         RecordSounds(f, a, played);
         const CValue pump = Make(f, "obj_step_gas_pump");
         // The price is set to 2, yet the cost starts at 0: the 3 units already in the can are not
         // charged for. gas_start takes the same 3, so the pump can tell later what was added.
         f.Of(pump, var_cost_per_gas) = CValue(2);
         std::string out;
         for (const char* dev : {"gas_tank_half", "gas_tank_empty"}) {
           const int32_t k = Put(f, inv, dev, 2, 2);
           // At the pump row 1 is "refill". The second can is entry 1, which shows that the slot
           // number given to the pump is that of the chosen can.
           Choose(f, a, k, 1);
           for (const CVariableBinding* field :
                {&var_jerrycan_item_slot, &var_jerrycan_active, &var_jerrycan_gas, &var_jerrycan_gas_start,
                 &var_jerrycan_current_tier, &var_jerrycan_cost}) {
             out += Text(f, f.Of(pump, *field).Get()) + " ";
           }
           out += Dev(f, f.Of(pump, var_jerrycan_item_id).Get()) + " " + Field(f, var_rc_menu_active) +
                  Field(f, var_rc_menu_item) + " | ";
         }
         return out + Joined(played) + " " + FocusNow(f) + " " + Live(f);
       },
       "0 true 3 3 2 0 gas_tank_half false-1 | 1 true 0 0 0 0 gas_tank_empty false-1 | "
       "snd_inv_can_handover; snd_inv_can_empty left gas_tank_half@2,2 gas_tank_empty@2,2"},
      {"with the gamepad the focus moves to the pump",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         f.Of(Make(f, "obj_step_gas_pump"), var_cost_per_gas) = CValue(2);
         Put(f, inv, "gas_tank_low", 1, 2);
         SetGp(f, 1, 2);
         Pad(a, {});
         Frame(f);
         // The pad needs three presses in separate frames: open the menu, go down to row 1, choose
         // it. The empty frame before them lets the cursor settle on the can.
         Pad(a, {"accept"});
         Frame(f);
         Pad(a, {"down"});
         Frame(f);
         Pad(a, {"accept"});
         Frame(f);
         // The field is read through the parent's index, the same way the inventory finds the
         // pump.
         return FocusNow(f) + " " + Field(f, var_rc_menu_active) + " " +
                Text(f, f.Of(Game_ObjectIndex(f, "obj_gas_interface"), var_jerrycan_gas).Get());
       },
       "right false 2"},
  });
}

// The riders in the social screen's seat slots.
void Rider(const CScriptFrame& f, int32_t slot, int32_t rider, int32_t seat = -1) {
  // Riders are recorded twice: in the social screen's slot and in the inventory's seat. In car 0
  // slot 1 belongs to seat 0, slot 2 to seat 1 and so on. Without a seat argument only the social
  // side changes.
  f.Of(Game_ObjectIndex(f, "obj_social_ui"), var_slot_hh)[slot] = CValue(rider);
  if (seat >= 0) f.Of(Inv(f), var_seat_passenger)[seat] = CValue(rider);
}
std::string SlotState(const CScriptFrame& f, int32_t slot) {
  const CValue social = Game_ObjectIndex(f, "obj_social_ui");
  return Text(f, f.Of(social, var_slot_blocked)[slot].Get()) + ":" +
         Text(f, f.Of(social, var_slot_block_id)[slot].Get());
}
// The pointer inside a seat's cell (x, y) of the trunk.
void OnCell(const CScriptFrame& f, double x, double y, double dx = 1, double dy = 1) {
  // dx and dy are pixels within the 16-pixel cell. The default of 1 stays off the border, and 0 or
  // 15 test the border itself.
  Pointer(CellX(f, x, dx), CellY(f, y, dy));
}
// Click, Hold and Release are the three phases of a mouse drag. Each only sets the answers, so a
// Frame has to follow every one of them for the inventory to see it.
void Click(Answers& a) { a.lclick = a.lpressed = true; }
void Hold(Answers& a) {
  a.lclick = true;
  a.lpressed = a.lreleased = false;
}
void Release(Answers& a) {
  a.lclick = a.lpressed = false;
  a.lreleased = true;
}
// Frames until `field`[seat] is false, the first one included.
int FramesWhile(const CScriptFrame& f, const CVariableBinding& field, int32_t seat) {
  int n = 0;
  // The limit of 100 ends the loop if an animation never finishes, so the case fails on a wrong
  // number instead of hanging.
  while (f.Of(Inv(f), field)[seat].Get().Bool() && n < 100) {
    Frame(f);
    ++n;
  }
  return n;
}

TEST(InventoryGamepad, SeatsAndTheirRiders) {
  RunTable({
      {"a seat's left and top edges are its own, its right and bottom edges the next cell's",
       [](const CScriptFrame& f, Answers&) {
         std::string out;
         // Bench 0 covers columns 4 to 7 and rows 0 to 2. Pixel 0 of column 8 is past it, pixel 0
         // of row 3 is already bench 1, and the last pixel of cell (7, 2) is still bench 0.
         for (const auto& [x, y, dx, dy] : std::vector<std::tuple<double, double, double, double>>{
                  {4, 0, 0, 0}, {8, 0, 0, 0}, {4, 3, 0, 0}, {7, 2, 15, 15}}) {
           OnCell(f, x, y, dx, dy);
           Frame(f);
           out += Field(f, var_seat_hovered) + " ";
         }
         return out;
       },
       "0 -1 1 0 "},
      {"a rider's name shows on its seat; an empty bench shows how to fold it and folds on a right click or action",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         a.extra["scr_hh_get_name"] = [](const CScriptFrame&) { return CValue("Rosa"); };
         Rider(f, 1, 7, 0);
         OnCell(f, 5, 1);
         Frame(f);
         const std::string shown = Calls("scr_tooltip_show");
         // Cut at the name so that the text before it does not matter. If the name is not there,
         // find returns npos and min turns that into the length, giving an empty string instead of
         // an exception.
         std::string out = shown.substr(std::min(shown.size(), shown.find(", Rosa"))) + " |";
         g_screenWorld->calls.clear();
         OnCell(f, 5, 4);
         Frame(f);
         out += " " + Calls("scr_tooltip_show");
         a.rpressed = true;
         Frame(f);
         out += " " + Field(f, var_seat_lowering).substr(0, 0) + Text(f, f.Of(inv, var_seat_lowering)[1].Get());
         a.rpressed = false;
         g_screenWorld->calls.clear();
         OnCell(f, 9, 6);  // the front passenger seat does not fold
         Frame(f);
         out += " " + std::to_string(Count("scr_tooltip_show"));
         // Bench 2 starts at (4, 6). The hint now speaks of the action button, so the text follows
         // the device in use, and the same frame already starts the folding.
         Pad(a, {"action"});
         SetGp(f, 4, 6);
         Frame(f);
         return out + " " + Text(f, f.Of(inv, var_seat_lowering)[2].Get()) + " " + Calls("scr_tooltip_show");
       },
       ", Rosa, Drop a rider on a seat, hh, 7) | scr_tooltip_show(0, 0, Bare bench, Fold it with a right click, "
       "default) true 0 true scr_tooltip_show(0, 0, Bare bench, Fold it with the action button, default)"},
      {"a four-frame seat: down in the 27th step, holding its cells until then; up in the 21st, taking them at once",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         // Set for this seat alone, so the step counts below belong to a four-frame animation and
         // end on frame 3, the last of 0 to 3.
         f.Of(inv, var_seat_iis)[1] = CValue(4);
         OnCell(f, 5, 4);
         a.rpressed = true;
         Frame(f);
         a.rpressed = false;
         std::string out = Text(f, f.Of(inv, var_slot_empty)[5][4].Get()) + " ";
         // The frame with the right click already ran one step, hence the 1 added to the frames
         // counted afterwards.
         out += std::to_string(1 + FramesWhile(f, var_seat_lowering, 1));
         out += " ";
         out += Text(f, f.Of(inv, var_seat_active)[1].Get()) + " " + Text(f, f.Of(inv, var_seat_ii)[1].Get()) + " " +
                Text(f, f.Of(inv, var_slot_empty)[5][4].Get());
         Pointer(-100, -100);
         Frame(f);
         OnCell(f, 5, 4);
         a.rpressed = true;
         Frame(f);
         a.rpressed = false;
         // Read right after the first raising step. The seat is active and cell (5, 4) is taken
         // long before the animation ends, so nothing can be put down under a rising seat.
         out += " | " + Text(f, f.Of(inv, var_seat_active)[1].Get()) + " " +
                Text(f, f.Of(inv, var_slot_empty)[5][4].Get()) + " ";
         out += std::to_string(1 + FramesWhile(f, var_seat_raising, 1));
         return out + " " + Text(f, f.Of(inv, var_seat_ii)[1].Get());
       },
       "false 27 false 3 true | true false 21 0"},
      {"an item on a folded seat keeps it down; cleared, the seat rises",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         f.Of(inv, var_seat_active)[1] = CValue(false);
         f.Of(inv, var_seat_ii)[1] = CValue(5);
         // (7, 5) is the bench's far corner, away from the pointer at (5, 4). The check has to
         // cover the whole seat, not only the cell that was clicked.
         const int32_t k = Put(f, inv, "pebble", 7, 5);
         f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
         OnCell(f, 5, 4);
         a.rpressed = true;
         Frame(f);
         std::string out = Text(f, f.Of(inv, var_seat_raising)[1].Get()) + " " + Field(f, var_gp_seat_hovered) + " " +
                           std::to_string(Count("scr_tooltip_show"));
         f.Of(inv, var_item)[k] = CValue(-1);
         f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
         // The right click is still set in the answers, so once the space has been recomputed this
         // frame is the same attempt again, and now it succeeds.
         Frame(f);
         return out + " " + Text(f, f.Of(inv, var_seat_raising)[1].Get()) + " " + Field(f, var_gp_seat_hovered);
       },
       "false -1 0 true 1"},
      {"car 2 folds its back seats together with one sound, and only when both are empty",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         std::vector<std::string> played;
         RecordSounds(f, a, played);
         Global(var_CURRENT_CAR) = CValue(2);
         f.CallMethod(Global(var_scr_inventory_set_for_car), {});
         // Only one of the two back seats has a rider, and it is given in the social slot alone.
         // That is enough to keep both seats up.
         Rider(f, 2, 8);
         OnCell(f, 6, 1);
         a.rpressed = true;
         Frame(f);
         std::string out = Text(f, f.Of(inv, var_seat_lowering)[2].Get()) + " ";
         Rider(f, 2, -1);
         // The same click with the rider gone lowers seats 2 and 3 in one step. The single name in
         // the list shows that the sound is not played once per seat.
         Frame(f);
         return out + Text(f, f.Of(inv, var_seat_lowering)[2].Get()) + Text(f, f.Of(inv, var_seat_lowering)[3].Get()) +
                " " + Joined(played);
       },
       "false truetrue snd_car_seat_down_1"},
      {"a click on a rider opens its menu; moving_seats stops riders only, folding still works",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Rider(f, 1, 7, 0);
         OnCell(f, 5, 1);
         Click(a);
         Frame(f);
         std::string out = Calls("scr_open_hh_menu");
         g_screenWorld->calls.clear();
         f.Of(inv, var_moving_seats) = CValue(true);
         // Two frames, because a drag starts only in the second held step. One frame would not
         // show that dragging is blocked too.
         Frame(f);
         Frame(f);
         out += " | " + std::to_string(Count("scr_open_hh_menu") + Count("scr_tooltip_show")) + " " +
                Field(f, var_seat_dragging);
         // A fresh Answers drops the click as well as the other input, leaving only the right
         // click set below.
         a = Answers();
         OnCell(f, 5, 4);
         a.rpressed = true;
         Frame(f);
         return out + " " + Text(f, f.Of(inv, var_seat_lowering)[1].Get());
       },
       "scr_open_hh_menu(7, 1, undefined) | 0 -1 true"},
      {"drag start: one held step does not drag, two do; offsets from the seat corner; the pad's at (0, -6)",
       [](const CScriptFrame& f, Answers& a) {
         Rider(f, 1, 7, 0);
         OnCell(f, 4, 0, 0, 0);
         Click(a);
         Frame(f);
         // The first step only counts: seat_drag_t is 1 and nothing is dragged, so a short click
         // can still open the rider's menu.
         std::string out = Field(f, var_seat_drag_t) + Field(f, var_seat_dragging);
         Hold(a);
         Frame(f);
         out += " " + Field(f, var_seat_dragging) + " " + Field(f, var_seat_drag_offset_x) + "," +
                Field(f, var_seat_drag_offset_y);
         // Released over its own seat, the rider stays and no swap is called.
         Release(a);
         Frame(f);
         out += " " + Field(f, var_seat_dragging) + std::to_string(Count("scr_hh_swap_slots"));
         // The offset is the seat's corner minus the pointer, so 10 pixels right and 5 down give
         // (-10, -5), and the portrait does not jump when it is picked up.
         OnCell(f, 4, 0, 10, 5);
         Click(a);
         Frame(f);
         Hold(a);
         Frame(f);
         out += " " + Field(f, var_seat_drag_offset_x) + "," + Field(f, var_seat_drag_offset_y);
         Release(a);
         Frame(f);
         a = Answers();
         Pad(a, {"action"});
         SetGp(f, 4, 1);
         CInstance* self = Instance_Find(Inv(f).Int());
         // The pad has no waiting step: a single press drags at once. Step runs alone so that
         // gp_just_picked_up_seat can be read before End Step clears it.
         qxl_Object_obj_inventory_Step_0(self, self);
         return out + " | " + Field(f, var_seat_dragging) + " " + Field(f, var_seat_drag_offset_x) + "," +
                Field(f, var_seat_drag_offset_y) + " " + Field(f, var_gp_just_picked_up_seat);
       },
       "1-1 0 0,0 -10 -10,-5 | 0 0,-6 true"},
      {"drops: a swap, a move to an empty seat; the convict is refused beside a rider, blocked again, else moves",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         // Columns are fixed at 5; rows 1, 4 and 7 lie in benches 0, 1 and 2, which are slots 1, 2
         // and 3. A drag is three frames, with the pointer moved only before the release.
         const auto drag = [&](double fromY, double toY) {
           OnCell(f, 5, fromY);
           Click(a);
           Frame(f);
           Hold(a);
           Frame(f);
           OnCell(f, 5, toY);
           Release(a);
           Frame(f);
           // Cleared here because Click does not reset it, and the next drag would otherwise begin
           // with a release.
           a.lreleased = false;
         };
         Rider(f, 1, 7, 0);
         Rider(f, 2, 8, 1);
         drag(1, 4);
         drag(1, 7);
         std::string out = Calls("scr_hh_swap_slots");
         // Rider 9 is the convict for this half, and every other number is an ordinary rider.
         a.extra["scr_hh_get_dev_name"] = [](const CScriptFrame& g) {
           return CValue(g.Arg(0).Real() == 9 ? "convict" : "rider");
         };
         Rider(f, 1, 9, 0);
         Rider(f, 2, -1, 1);
         Rider(f, 3, 8, 2);
         // This is the block that the convict in slot 1 puts on the seat beside him. His own block
         // must not stop him, but after a refusal it has to be in place again.
         f.Of(Game_ObjectIndex(f, "obj_social_ui"), var_slot_blocked)[2] = CValue(true);
         f.Of(Game_ObjectIndex(f, "obj_social_ui"), var_slot_block_id)[2] = CValue("convict");
         g_screenWorld->calls.clear();
         drag(1, 4);
         out += " | " + std::to_string(Count("scr_hh_swap_slots")) + " " + SlotState(f, 2);
         // With slot 3 empty the convict has no neighbour at his new seat, so the same drag now
         // swaps slots 1 and 2.
         Rider(f, 3, -1, 2);
         drag(1, 4);
         return out + " " + Calls("scr_hh_swap_slots") + " " + Field(f, var_seat_dragging) + " " +
                Text(f, f.Of(inv, var_seat_drag_t).Get());
       },
       "scr_hh_swap_slots(1, 2); scr_hh_swap_slots(1, 3) | 0 true:convict scr_hh_swap_slots(1, 2) -1 0"},
      {"the pad: cancel never swaps; rt drops onto the seat under the cursor; an open rider menu follows",
       [](const CScriptFrame& f, Answers& a) {
         Rider(f, 1, 7, 0);
         Rider(f, 2, 8, 1);
         const CValue menu = Make(f, "obj_hh_menu");
         // The open menu belongs to the rider in slot 1. After the swap it must point to slot 2,
         // where that rider now sits.
         f.Of(menu, var_slot) = CValue(1);
         std::string out;
         // "cancel" runs first, so its count of 0 is seen before "rt" raises it to 1. In both
         // rounds "down" takes the cursor from bench 0 to bench 1, (4, 3).
         for (const char* drop : {"cancel", "rt"}) {
           Pad(a, {"action"});
           SetGp(f, 4, 0);
           Frame(f);
           Pad(a, {"down"});
           Frame(f);
           out += Gp(f) + " ";
           Pad(a, {drop});
           Frame(f);
           out +=
               std::string(drop) + ":" + std::to_string(Count("scr_hh_swap_slots")) + Field(f, var_seat_dragging) + " ";
         }
         return out + Text(f, f.Of(menu, var_slot).Get());
       },
       "4,3 cancel:0-1 4,3 rt:1-1 2"},
  });
}

// Seeded random frames over a car of 16 items: every gamepad verb pressed,
// held and repeating, focus flips, the mouse now and then, a shop opening
// and closing, the menu's rows chosen at random and its questions answered
// at random. Whenever nothing is held every item lies in one place inside
// its grid, no two trunk items share a cell, and the count has fallen only
// by what sales, uses, installs and discards allow.
TEST(InventoryGamepad, RandomPadFramesKeepEveryItemInOnePlace) {
  ScreenWorld w;
  Answers answers;
  std::string failure;
  int32_t checks = 0, menus = 0, lifts = 0;
  step_world::RunWorld(w, answers, kScenario, [&](const CScriptFrame& f) {
    const CValue stats = Make(f, "obj_screen_stats");
    f.Of(stats, var_gp_status_mode) = CValue(false);
    step_world::Fresh(f, answers);
    Prepare(f);
    const CValue inv = Inv(f);
    f.Of(inv, var_extra_space_available) = CValue(true);
    const char* kinds[] = {"pebble",     "gum",      "crate",        "pole",          "spare_tire", "house_key",
                           "contraband", "baguette", "watermelon",   "gas_tank_half", "paperback",  "harmonica",
                           "mixtape",    "road_map", "upg_roof_box", "sealed_letter"};
    for (int32_t k = 0; k < 16; ++k) {
      const bool outside = k >= 10;
      // The first ten items go in the trunk at columns 0 and 2, rows 1 to 5; the other six go
      // outside on a 4-cell spacing. Item 7 lands at (2, 4), item 13 at (0, 4) outside. Wide trunk
      // items overlap their neighbours here.
      Put(f, inv, kinds[k], outside ? (k - 10) % 3 * 4 : k % 2 * 2, outside ? (k - 10) / 3 * 4 : 1 + k / 2, !outside);
    }
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    for (int32_t k = 0; k < 16; ++k) {  // start from a valid car: drop what the layout refused
      if (f.Of(inv, var_item_in_trunk)[k].Get().Bool() &&
          !grid_world::CallAs(f, inv, &qxl_Script_scr_inventory_check_empty,
                              {f.Of(inv, var_item_x)[k].Get(), f.Of(inv, var_item_y)[k].Get(),
                               f.Of(inv, var_item)[k].Get(), CValue(k)})
               .Bool()) {
        f.Of(inv, var_item)[k] = CValue(-1);
        f.Of(inv, var_item_in_trunk)[k] = CValue(false);
      }
    }
    // Run a second time, since the space filled above still includes the items just dropped.
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    failure = step_world::Broken(f);
    uint32_t seed = 182;
    const auto next = [&](uint32_t range) {
      // An own generator makes the run the same everywhere. The unsigned product wraps at 32 bits
      // by design, and the low 8 bits are dropped because they repeat quickly in this kind of
      // generator. Adding or removing a single call of next changes all frames after it.
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) % range;
    };
    const char* verbs[] = {"left", "right", "up", "down", "accept", "action", "special", "cancel", "rt", "rb", "lb"};
    // expected is the count at the last check, and allowance is how many items may have gone
    // since. Both carry over frames in which no check is made.
    int32_t expected = step_world::LiveCount(f), allowance = 0;
    for (int frame = 0; frame < 2000 && failure.empty(); ++frame) {
      // Four frames in five use the pad, the rest the mouse. Switching between them in the middle
      // of a hold is part of what is tested.
      const bool pad = next(5) != 0;
      answers.gamepad = pad;
      answers.verbs.clear();
      answers.repeats.clear();
      for (const char* verb : verbs) {
        if (next(6) == 0) answers.verbs.insert(verb);
        if (next(12) == 0) answers.repeats.insert(verb);
      }
      if (pad) {
        Pointer(-1, -1);
        // The buttons keep their value between frames, so a pad frame has to clear them or an old
        // click would act along with the verbs.
        answers.lclick = answers.lpressed = answers.lreleased = answers.rpressed = false;
      } else {
        Pointer(next(480), next(270));
        answers.lclick = next(2) == 0;
        // A press needs the button down and a release needs it up, so impossible combinations are
        // never fed in.
        answers.lpressed = answers.lclick && next(2) == 0;
        answers.lreleased = !answers.lclick && next(2) == 0;
        answers.rpressed = next(10) == 0;
      }
      if (next(25) == 0) Focus(f, FocusNow(f) == "left" ? "right" : "left");
      // A third of the frames put the cursor on a random item, so lifts and menus happen often.
      std::vector<int32_t> present;
      for (int32_t k = 0; k < f.Of(inv, var_items).Int(); ++k) {
        if (f.Of(inv, var_item)[k].Get() != CValue(-1)) present.push_back(k);
      }
      // Only with empty hands, so that a held item is still dropped at random places. The
      // emptiness check comes before the pick, as next would otherwise divide by zero.
      if (pad && next(3) == 0 && !present.empty() && f.Of(inv, var_holding_item).Get() == CValue(-1)) {
        const int32_t pick = present[next(uint32_t(present.size()))];
        const bool inside = f.Of(inv, var_item_in_trunk)[pick].Get().Bool();
        Focus(f, inside ? "left" : "right");
        f.Of(inv, inside ? var_gp_x : var_gp_og_x) = f.Of(inv, var_item_x)[pick].Get();
        f.Of(inv, inside ? var_gp_y : var_gp_og_y) = f.Of(inv, var_item_y)[pick].Get();
        // Either flag would put the cursor somewhere other than the cell just written.
        f.Of(inv, var_gp_glovebox) = CValue(false);
        f.Of(inv, var_gp_front_seat) = CValue(false);
      }
      if (next(150) == 0) f.Of(inv, var_mode) = CValue(Field(f, var_mode) == "normal" ? "extra_space" : "normal");
      answers.choice = next(2) ? "yes" : "no";
      if (next(120) == 0) {
        if (Game_InstanceExists(f, "obj_shop")) {
          f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_shop")});
        } else {
          screen_world::MakeShop(f, 4, 4, 300, 40);
        }
      }
      // Taken before the frame, so a lift is counted once, when the hold begins, and not for each
      // frame it lasts.
      const bool wasHolding = f.Of(inv, var_holding_item).Get() != CValue(-1);
      Frame(f);
      menus += Field(f, var_rc_menu_active) == "true";
      lifts += !wasHolding && f.Of(inv, var_holding_item).Get() != CValue(-1);
      // A prompt_mode of "standby" means that the inventory is done with the question, so its
      // instance is removed and a later question can open a new one.
      if (Game_InstanceExists(f, "obj_step_prompt") && Field(f, var_prompt_mode) == "standby") {
        f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_step_prompt")});
      }
      // Each logged call may take one item away; a prompt counts because a "yes" can discard one.
      // This is an upper limit: a use that leaves charges or a leftover adds to the allowance
      // without lowering the count.
      for (const char* removal : {"scr_sell_item", "scr_item_consume", "scr_upgrade_install", "scr_music_unlock",
                                  "scr_pass_time", "scr_create_prompt"}) {
        allowance += int32_t(ScreenWorld_Calls(w, removal).size());
      }
      w.calls.clear();
      // A held item lies in no grid, so the rule about places applies only with empty hands. The
      // allowance was already added above, so a sale in a skipped frame is not forgotten.
      if (f.Of(inv, var_holding_item).Get() != CValue(-1) || !f.Of(inv, var_active).Bool()) continue;
      ++checks;
      failure = step_world::Broken(f);
      const int32_t live = step_world::LiveCount(f);
      // A higher count means that an item was doubled, and a fall beyond the allowance that one
      // was lost. With 14 expected and an allowance of 1, 13 passes while 12 and 15 fail.
      if (failure.empty() && (live > expected || expected - live > allowance)) {
        failure = "count " + std::to_string(live) + ", was " + std::to_string(expected) + " with " +
                  std::to_string(allowance) + " allowed";
      }
      // What was lost is paid from the allowance and the rest is kept: 14 down to 13 with an
      // allowance of 3 leaves 2 for later frames.
      allowance -= expected - live;
      expected = live;
      // The frame number goes in front, and a text in failure also ends the loop, so the report
      // names the first bad frame.
      if (!failure.empty()) failure = "frame " + std::to_string(frame) + ": " + failure;
    }
    f.Of(inv, var_active) = CValue(false);
  });
  EXPECT_EQ(failure, "");
  // These limits guard against an empty success: if the random input stopped reaching menus or
  // lifts, the checks above would pass without testing much. menus counts frames with an open
  // menu, not openings.
  EXPECT_GT(menus, 20);
  EXPECT_GT(lifts, 10);
  // The totals are written to the test report only, where a drop in coverage can be seen before it
  // reaches the limits above.
  RecordProperty("checks", checks);
  RecordProperty("menu_frames", menus);
  RecordProperty("lifts", lifts);
}

}  // namespace gamepad_step_test
