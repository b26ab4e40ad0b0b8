// The car's seats on the inventory screen: the seat under the pointer or
// the gamepad cursor, lowering an empty removable seat and raising it
// again, the seat animation, the seated rider's tooltip and menu, dragging
// a rider to another seat (with the convict's and the dog's blocks), and
// the seat a rider being picked up would take.
// Invariants: a seat is hovered only by a half-open test of its cells; a
// lowering seat keeps its cells until it is fully down, a raised seat takes
// them in the step of the command, and the grids are rebuilt each time;
// every way out of a drag either moves the rider or leaves the slots as
// they were, with a carried convict's neighbours blocked again.
#include <string>

#include "game/inventory/step/StepKit.h"

namespace inventory_step_seats {

using namespace inventory_step;

CValue Social(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_social_ui"); }
// Seats and slots are two numberings: the screen's seat index leads here to the slot index of the
// social object, where riders and blocks are kept. A result of -1 means the seat has no slot.
int32_t SlotOf(const CScriptFrame& f, int32_t seat) { return f.Self(var_seat_social_slot)[seat].Get().Int(); }
// The rider of a slot; a seat without a slot (the driver's) counts as taken.
CValue RiderIn(const CScriptFrame& f, int32_t slot) {
  // -2 differs from the -1 of an empty slot, so Empty answers false for it, and IsConvict rejects
  // it because it is below zero.
  if (slot < 0) return CValue(-2);
  return f.Of(Social(f), var_slot_hh)[slot].Get();
}
bool Empty(const CScriptFrame& f, int32_t slot) { return slot >= 0 && RiderIn(f, slot) == CValue(-1); }
bool Blocked(const CScriptFrame& f, int32_t slot) {
  return slot >= 0 && Yes(f.Of(Social(f), stv_slot_blocked)[slot].Get());
}
// A slot blocked under the id "dog" can still be picked up from; any other block id keeps the drag
// from starting.
bool Draggable(const CScriptFrame& f, int32_t slot) {
  return slot >= 0 && (!Blocked(f, slot) || Is(f.Of(Social(f), stv_slot_block_id)[slot].Get(), "dog"));
}
bool IsConvict(const CScriptFrame& f, const CValue& rider) {
  // The number and sign tests run first, so the name script is never asked about the -1 and -2
  // that RiderIn can return.
  return grid_kit::IsNumber(rider) && rider.Real() >= 0 &&
         Is(Game_CallByName(f, stcall_scr_hh_get_dev_name, {rider}), "convict");
}
bool NoPrompt(const CScriptFrame& f) { return !Exists(f, "obj_prompt"); }

struct Rect {
  double x1, y1, x2, y2;
  // The far edges are left out so that touching seats never both claim a point: with x1 = 32 and
  // x2 = 64, x = 32 is inside and x = 64 already belongs to the neighbour.
  bool Has(double x, double y) const { return x1 <= x && x < x2 && y1 <= y && y < y2; }
};
// Turns a seat's cell position into interface pixels; all seats share one width and height. With
// an origin of 10, cells of 16, seat x 3 and width 2, the seat spans 58 to 90.
Rect SeatRect(const CScriptFrame& f, int32_t i) {
  const double size = Real(f.Self(var_grid_size).Get());
  const double x = Real(f.Self(var_inv_x).Get()) + Real(f.Self(var_seat_x)[i].Get()) * size;
  const double y = Real(f.Self(var_inv_y).Get()) + Real(f.Self(var_seat_y)[i].Get()) * size;
  return {x, y, x + Real(f.Self(var_seat_w).Get()) * size, y + Real(f.Self(var_seat_h).Get()) * size};
}

int32_t FrontSeat(const CScriptFrame& f) {
  const double car = Real(Global(var_CURRENT_CAR).Get());
  // Real gives 0 for a value that is not a number, so an unset front seat number picks seat 1, and
  // an unset car falls through to seat 4.
  if (car == 1) return Real(f.Self(var_gp_front_seat_number).Get()) == 0 ? 1 : 2;
  if (car == 2) return 1;
  return 4;
}

// Later writes win: a seat under the pointer, then the one under the gamepad's cell, then the
// front seat. The active flag is copied along with the index, so the rest of the step works with
// the state from before any command.
void HoverSeats(const CScriptFrame& f, const StepLocals& s) {
  f.Self(var_seat_hovered) = CValue(-1);
  f.Self(var_seat_hovered_active) = CValue(false);
  const double gx = Real(f.Self(var_gp_x).Get()), gy = Real(f.Self(var_gp_y).Get());
  const double sw = Real(f.Self(var_seat_w).Get()), sh = Real(f.Self(var_seat_h).Get());
  for (int32_t i = 0, n = f.Self(var_seats).Int(); i < n; ++i) {
    // The pointer passes over seats without a slot. The gamepad test below does not, so code that
    // uses the hovered seat must cope with slot -1.
    if (SeatRect(f, i).Has(s.mx, s.my) && SlotOf(f, i) != -1) {
      f.Self(var_seat_hovered) = CValue(i);
      f.Self(var_seat_hovered_active) = f.Self(var_seat_active)[i].Get();
    }
    if (s.gamepad && s.left) {
      const double x = Real(f.Self(var_seat_x)[i].Get()), y = Real(f.Self(var_seat_y)[i].Get());
      // This test is in grid cells, not pixels: a seat at x 2 with width 2 is hit by cursor cells
      // 2 and 3, not by 4.
      if (x <= gx && gx < x + sw && y <= gy && gy < y + sh) {
        f.Self(var_seat_hovered) = CValue(i);
        f.Self(var_seat_hovered_active) = f.Self(var_seat_active)[i].Get();
      }
    }
  }
  // Must follow the loop, because the front seat flag overrides whatever seat the cursor's cell
  // matched.
  if (s.gamepad && Yes(f.Self(var_gp_front_seat).Get())) {
    const int32_t front = FrontSeat(f);
    f.Self(var_seat_hovered) = CValue(front);
    f.Self(var_seat_hovered_active) = f.Self(var_seat_active)[front].Get();
  }
  f.Self(var_gp_seat_hovered) = CValue(-1);
}

void SeatTooltip(const CScriptFrame& f, const StepLocals& s, const char* title, const char* text, const char* gpText) {
  Game_CallByName(
      f, stcall_scr_tooltip_show,
      {CValue(0), CValue(0), Game_CallByName(f, stcall_scr_menu_text_get, {CValue(title)}),
       Game_CallByName(f, stcall_scr_menu_text_get, {CValue(s.gamepad ? gpText : text)}), CValue("default")});
}

// Checks each cell the seat would cover: at (2, 1) with a size of 2 by 2 that is columns 2 and 3,
// rows 1 and 2. One occupied cell is enough to refuse.
bool CellsFree(const CScriptFrame& f, int32_t seat) {
  const int32_t x0 = f.Self(var_seat_x)[seat].Get().Int(), y0 = f.Self(var_seat_y)[seat].Get().Int();
  for (int32_t c = x0; c < x0 + f.Self(var_seat_w).Int(); ++c) {
    for (int32_t r = y0; r < y0 + f.Self(var_seat_h).Int(); ++r) {
      const CValue empty = f.Self(var_slot_empty)[c][r].Get();
      // A cell whose entry is not a number counts as free.
      if (grid_kit::IsNumber(empty) && !empty.Bool()) return false;
    }
  }
  return true;
}

bool Command(const CScriptFrame& f) { return Called(f, stcall_scr_input_rclick_pressed) || Pressed(f, "action"); }

// Handles one command on the hovered seat: an active seat goes down, an inactive one comes up.
// Every failed condition returns before the tooltip, so the hint appears only when the command
// would work.
void LowerOrRaise(const CScriptFrame& f, const StepLocals& s) {
  const int32_t seat = f.Self(var_seat_hovered).Get().Int();
  const bool car2 = Real(Global(var_CURRENT_CAR).Get()) == 2;
  // In car 2, seats 2 and 3 move as one: hovering either names the other as its pair, and both
  // must qualify before either moves.
  const int32_t pair = seat == 2 ? 3 : 2;
  // Puts the gamepad cursor on the seat's first cell, wherever within the seat it was.
  const auto snap = [&] {
    f.Self(var_gp_x) = f.Self(var_seat_x)[seat].Get();
    f.Self(var_gp_y) = f.Self(var_seat_y)[seat].Get();
  };
  // A seat stays active while it is still lowering, so it cannot be raised until Animate has
  // finished. A seat that is still raising is active too and can be sent down again at once.
  if (Yes(f.Self(var_seat_hovered_active).Get())) {
    if (s.gamepad && s.left) snap();
    f.Self(var_gp_seat_hovered) = CValue(seat);
    // Empty is false for a seat without a slot, so such a seat is never lowered.
    bool canLower = Empty(f, SlotOf(f, seat)) && Yes(f.Self(var_seat_removable)[seat].Get());
    int32_t paired = -1;
    if (car2 && canLower) {
      paired = pair;
      canLower = Empty(f, SlotOf(f, paired));
    }
    // While a rider is being dragged or picked up, seats must stay put, since they are the
    // possible targets.
    if (f.Self(var_seat_dragging).Get() != CValue(-1) || Yes(f.Self(var_hh_pickup_holding).Get())) canLower = false;
    if (!canLower) return;
    SeatTooltip(f, s, "inventory_seat_hover", "inventory_seat_hover_desc", "inventory_seat_hover_desc_gp");
    if (!Command(f)) return;
    f.Call(qxl_Script_scr_inventory_sound_car_seat_down);
    for (const int32_t i : {seat, paired}) {
      // The pair is -1 outside car 2, and the loop then moves just the hovered seat.
      if (i < 0) continue;
      f.Self(var_seat_lowering)[i] = CValue(true);
      // Clearing the opposite flag keeps Animate from adding and subtracting a step for the same
      // seat.
      f.Self(var_seat_raising)[i] = CValue(false);
    }
    return;
  }
  // A lowered seat's cells can hold items, so raising waits until they are clear.
  bool canRaise = CellsFree(f, seat);
  int32_t paired = -1;
  if (car2) {
    paired = pair;
    canRaise = canRaise && CellsFree(f, paired);
  }
  // Cleared before the early return, so a refused raise does not leave the last hover's answer
  // standing.
  f.Self(var_gp_seat_hovered_can_raise) = CValue(false);
  if (!canRaise || Yes(f.Self(var_hh_pickup_holding).Get())) return;
  f.Self(var_gp_seat_hovered_can_raise) = CValue(true);
  f.Self(var_gp_seat_hovered) = CValue(seat);
  if (s.gamepad) snap();
  SeatTooltip(f, s, "inventory_seat_hover_lowered", "inventory_seat_hover_desc_lowered",
              "inventory_seat_hover_desc_lowered_gp");
  if (!Command(f)) return;
  f.Call(qxl_Script_scr_inventory_sound_car_seat_up);
  for (const int32_t i : {seat, paired}) {
    if (i < 0) continue;
    f.Self(var_seat_raising)[i] = CValue(true);
    f.Self(var_seat_lowering)[i] = CValue(false);
    // var_seat_hovered_active keeps its old false for this step, so Rider and DragStart first deal
    // with the raised seat in the next one.
    f.Self(var_seat_active)[i] = CValue(true);
  }
  // Runs after the loop so that the grid is rebuilt once, with both seats of a pair already
  // active.
  f.Call(qxl_Script_scr_inventory_items_take_space, {StepSelfId(f)});
}

// Shows the tooltip on every step over an occupied seat and opens the rider's menu on a click.
// With a gamepad it does so only while the left half is in use.
void Rider(const CScriptFrame& f, const StepLocals& s, int32_t seat) {
  const int32_t slot = SlotOf(f, seat);
  const bool show = !(s.gamepad && !s.left);
  if (slot == -1 || !show || RiderIn(f, slot) == CValue(-1)) return;
  const CValue rider = RiderIn(f, slot);
  Game_CallByName(f, stcall_scr_tooltip_show,
                  {CValue(s.mx), CValue(s.my), Game_CallByName(f, stcall_scr_hh_get_name, {rider}),
                   f.Self(var_hh_drag_tooltip_text).Get(), CValue("hh"), rider});
  const bool click = Called(f, stcall_scr_input_lclick_pressed) || (Pressed(f, "accept") && s.gamepad);
  if (!click || Exists(f, "obj_quest_window") || !NoPrompt(f)) return;
  const bool menu = Exists(f, "obj_hh_menu");
  // An active right close button stops the click unless the rider menu is itself open; then
  // clicking another rider switches the menu to him.
  if (Called(f, var_scr_top_close_button_active, {CValue("right")}) && !menu) return;
  if (menu && Is(f.Of(Game_ObjectIndex(f, "obj_hh_menu"), var_mode).Get(), "pickup")) return;
  Game_CallByName(f, stcall_scr_open_hh_menu, {rider, CValue(slot), CValue()});
}

void Unblock(const CScriptFrame& f, int32_t seat) {
  f.Call(qxl_Script_scr_inventory_unblock_adjacent_seats, {CValue(seat)});
}
void BlockAround(const CScriptFrame& f, int32_t seat) {
  f.Call(qxl_Script_scr_inventory_block_adjacent_seats, {CValue(seat), CValue("convict")});
}

// Starts a drag in one of two ways: holding the mouse button over a rider for enough steps, or a
// single gamepad press. Both hide the tooltip and lift a convict's blocks.
void DragStart(const CScriptFrame& f, const StepLocals& s, int32_t seat) {
  const int32_t slot = SlotOf(f, seat);
  const bool free = f.Self(var_seat_dragging).Get() == CValue(-1) && !Yes(f.Self(var_hh_pickup_holding).Get());
  const bool riderHere = slot >= 0 && RiderIn(f, slot) != CValue(-1);
  if (Called(f, stcall_scr_input_lclick) && free && NoPrompt(f) && Draggable(f, slot) && riderHere) {
    f.Self(var_seat_drag_t) = CValue(Real(f.Self(var_seat_drag_t).Get()) + 1);
    // The counter rises before the comparison, so with a hold of 10 the drag starts on the tenth
    // step in a row.
    if (Real(f.Self(var_seat_drag_t).Get()) >= Real(f.Self(var_seat_drag_hold).Get())) {
      f.Self(var_seat_dragging) = CValue(seat);
      const Rect r = SeatRect(f, seat);
      // The offset runs from pointer to seat corner: a corner at 100 and a pointer at 110 give
      // -10, and adding that to the pointer finds the corner again.
      f.Self(var_seat_drag_offset_x) = CValue(r.x1 - s.mx);
      f.Self(var_seat_drag_offset_y) = CValue(r.y1 - s.my);
      Game_CallByName(f, stcall_scr_tooltip_hide);
      // The convict's own blocks must go before the drop, or TrySwap would refuse the seats next
      // to his because of them.
      if (IsConvict(f, RiderIn(f, slot))) Unblock(f, seat);
    }
  } else {
    // Also reached on the step after a drag begins, because `free` is then false; this is what
    // resets the counter for the next hold.
    f.Self(var_seat_drag_t) = CValue(0);
  }
  if (!s.gamepad) return;
  if (!Pressed(f, "action") || !free || !s.left || !NoPrompt(f) || !Draggable(f, slot) ||
      Yes(f.Self(var_gp_just_picked_up_seat).Get()) || !riderHere) {
    return;
  }
  // DropRider runs later in this same step and sees the same "action" press; without this flag it
  // would drop the rider at once.
  f.Self(var_gp_just_picked_up_seat) = CValue(true);
  f.Call(fn_alarm_set, {0, 2});
  f.Self(var_seat_dragging) = CValue(seat);
  for (int32_t k = 0, n = f.Self(var_gp_backseats).Int(); k < n; ++k) {
    // If the seat is not among the back seats, the current back seat index stays as it was.
    if (f.Self(var_gp_backseat)[k].Get().Int() == seat) f.Self(var_gp_backseat_current) = CValue(k);
  }
  f.Self(var_seat_drag_offset_x) = CValue(0);
  f.Self(var_seat_drag_offset_y) = CValue(-6);
  Game_CallByName(f, stcall_scr_tooltip_hide);
  if (IsConvict(f, RiderIn(f, slot))) Unblock(f, seat);
}

// Whether some neighbour of `seat` holds a rider other than `except`, or (with `blocks`) is blocked.
bool NeighbourTaken(const CScriptFrame& f, int32_t seat, const CValue& except, bool blocks) {
  for (int32_t k = 0, n = f.Self(var_seats_adj)[seat].Get().Int(); k < n; ++k) {
    const int32_t a = f.Self(var_seat_adj)[seat][k].Get().Int();
    const CValue passenger = f.Self(var_seat_passenger)[a].Get();
    // `except` lets a rider ignore himself: a convict moving from seat 2 to an adjacent seat 3
    // would otherwise be refused by his own presence in seat 2.
    if (passenger != CValue(-1) && passenger != except) return true;
    if (blocks && Blocked(f, SlotOf(f, a))) return true;
  }
  return false;
}

// Collects every reason to refuse before changing anything, then swaps the two slots. An empty
// target goes through the same swap, with -1 as its occupant.
void TrySwap(const CScriptFrame& f, int32_t from_seat, const CValue& mover, bool convictMover) {
  const int32_t to_seat = f.Self(var_seat_hovered).Get().Int();
  const int32_t from = SlotOf(f, from_seat), to = SlotOf(f, to_seat);
  const CValue occupant = to >= 0 ? RiderIn(f, to) : CValue(-1);
  const bool convictOccupant = occupant != CValue(-1) && IsConvict(f, occupant);
  bool refused = from < 0 || to < 0;
  if (!refused && convictMover && NeighbourTaken(f, to_seat, mover, true)) refused = true;
  // The swap would put a convict occupant into the mover's seat, so that seat's neighbours are
  // checked too. Blocks are ignored here because those around his present seat still stand.
  if (!refused && convictOccupant && NeighbourTaken(f, from_seat, occupant, false)) refused = true;
  if (!refused && (Blocked(f, from) || Blocked(f, to) || from == to)) refused = true;
  if (refused) {
    // Puts back the blocks that DragStart lifted, since the convict stays where he was.
    if (convictMover) BlockAround(f, from_seat);
  } else {
    // Done before the swap, while the convict still sits in the seat whose neighbours are
    // released.
    if (convictOccupant) Unblock(f, to_seat);
    Game_CallByName(f, stcall_scr_hh_swap_slots, {CValue(from), CValue(to)});
    if (Exists(f, "obj_hh_menu")) {
      const CValue menu = Game_ObjectIndex(f, "obj_hh_menu");
      // An open menu follows its rider. The slot is read once: with a swap of 1 and 3, a menu on 1
      // goes to 3 and one on 3 goes to 1, and neither is turned back.
      const CValue shown = f.Of(menu, stv_slot).Get();
      if (shown == CValue(from)) {
        f.Of(menu, stv_slot) = CValue(to);
      } else if (shown == CValue(to)) {
        f.Of(menu, stv_slot) = CValue(from);
      }
    }
  }
  Game_CallByName(f, stcall_scr_tooltip_hide);
}

// Ends a drag on mouse release or on a gamepad button. The dragged seat is cleared whether or not
// a swap took place.
void DropRider(const CScriptFrame& f, const StepLocals& s) {
  const bool fresh = Yes(f.Self(var_gp_just_picked_up_seat).Get());
  bool drop = Called(f, stcall_scr_input_lclick_released) && !s.gamepad;
  const bool cancel = s.gamepad && Pressed(f, "cancel");
  if (s.gamepad && !fresh && (Pressed(f, "action") || Pressed(f, "accept") || cancel || Pressed(f, "rt"))) drop = true;
  if (!drop) return;
  const double bx = Real(f.Self(var_bg_x).Get()), by = Real(f.Self(var_bg_y).Get());
  bool off =
      s.mx < bx || s.mx > bx + Real(f.Self(var_bg_w).Get()) || s.my < by || s.my > by + Real(f.Self(var_bg_h).Get());
  // With a gamepad there is no pointer position to test, so only the cancel button counts as
  // letting go outside.
  if (s.gamepad) off = cancel;
  const int32_t d = f.Self(var_seat_dragging).Get().Int();
  const CValue mover = RiderIn(f, SlotOf(f, d));
  const bool convictMover = mover != CValue(-1) && IsConvict(f, mover);
  const CValue hovered = f.Self(var_seat_hovered).Get();
  // Dropping on the starting seat, on a lowered seat or on none is no swap; a convict then gets
  // his blocks back.
  if (hovered != CValue(-1) && Yes(f.Self(var_seat_hovered_active).Get()) && hovered != CValue(d) && !off) {
    TrySwap(f, d, mover, convictMover);
  } else if (convictMover) {
    BlockAround(f, d);
  }
  f.Self(var_seat_dragging) = CValue(-1);
}

// Ends a drag without a swap, for steps when a prompt is open or seats are moving. Repeated calls
// do nothing more, as the dragged seat is -1 after the first.
void CancelDrag(const CScriptFrame& f) {
  const CValue dragging = f.Self(var_seat_dragging).Get();
  if (dragging != CValue(-1) && IsConvict(f, RiderIn(f, SlotOf(f, dragging.Int())))) BlockAround(f, dragging.Int());
  f.Self(var_seat_dragging) = CValue(-1);
}

void PickupTarget(const CScriptFrame& f, const StepLocals& s) {
  // Reset on every step that gets here, so a target holds only while the portrait or cursor is
  // still on a suitable seat.
  f.Self(var_pickup_seat) = CValue(-1);
  f.Self(var_pickup_slot) = CValue(-1);
  if (!Yes(f.Self(var_hh_pickup_holding).Get())) return;
  f.Self(var_marker_active) = CValue(false);
  const double next = Real(f.Self(var_seat_frame_ii).Get()) + Real(f.Self(var_seat_frame_is).Get());
  // The frame counter wraps to exactly 0: with 8 frames and a speed of 0.25, 7.75 is followed by
  // 0.
  f.Self(var_seat_frame_ii) = CValue(next >= Real(f.Self(var_seat_frame_iis).Get()) ? 0.0 : next);
  if (!Exists(f, "obj_hh_menu")) return;
  const CValue menu = Game_ObjectIndex(f, "obj_hh_menu");
  const double px = Real(f.Of(menu, stv_portrait_holding_center_x).Get());
  const double py = Real(f.Of(menu, stv_portrait_holding_center_y).Get());
  if (!s.gamepad) {
    for (int32_t i = 0, n = f.Self(var_seats).Int(); i < n; ++i) {
      const int32_t slot = SlotOf(f, i);
      // The mouse case goes by the centre of the held portrait, not by the pointer.
      if (SeatRect(f, i).Has(px, py) && slot != -1 && Yes(f.Self(var_seat_active)[i].Get()) && Empty(f, slot)) {
        f.Self(var_pickup_seat) = CValue(i);
        f.Self(var_pickup_slot) = CValue(slot);
      }
    }
    return;
  }
  const CValue hovered = f.Self(var_seat_hovered).Get();
  if (hovered == CValue(-1) || !Yes(f.Self(var_seat_active)[hovered.Int()].Get())) return;
  if (!Empty(f, SlotOf(f, hovered.Int()))) return;
  f.Self(var_pickup_seat) = hovered;
  f.Self(var_pickup_slot) = CValue(SlotOf(f, hovered.Int()));
}

// Lowering counts the frame up and raising counts it down, so a raise that is reversed carries on
// from the frame it had reached.
void Animate(const CScriptFrame& f) {
  const double step = Real(f.Self(var_seat_is).Get());
  for (int32_t i = 0, n = f.Self(var_seats).Int(); i < n; ++i) {
    if (Yes(f.Self(var_seat_lowering)[i].Get())) {
      const double ii = Real(f.Self(var_seat_ii)[i].Get()) + step;
      const double frames = Real(f.Self(var_seat_iis)[i].Get());
      f.Self(var_seat_ii)[i] = CValue(ii);
      if (ii >= frames) {
        // Held on the last frame: with 6 frames and a speed of 0.5, the twelfth step reaches 6 and
        // is set to 5, where a later raise starts.
        f.Self(var_seat_ii)[i] = CValue(frames - 1);
        f.Self(var_seat_lowering)[i] = CValue(false);
        f.Self(var_seat_active)[i] = CValue(false);
        // Must come after the active flag is cleared, so that the rebuild finds the seat down.
        f.Call(qxl_Script_scr_inventory_items_take_space, {StepSelfId(f)});
      }
    }
    if (Yes(f.Self(var_seat_raising)[i].Get())) {
      const double ii = Real(f.Self(var_seat_ii)[i].Get()) - step;
      f.Self(var_seat_ii)[i] = CValue(ii <= 0 ? 0.0 : ii);
      if (ii <= 0) f.Self(var_seat_raising)[i] = CValue(false);
    }
  }
}

}  // namespace inventory_step_seats

namespace inventory_step {

void KickButtonOff(const CScriptFrame& f) {
  const CValue kick = f.Self(var_hh_kick_button).Get();
  // The button is written to only while its instance exists.
  if (LiveInstance(f, kick)) f.Of(kick, var_active) = CValue(false);
}

void Seats(const CScriptFrame& f, const StepLocals& s) {
  using namespace inventory_step_seats;
  // Cleared before the gate, so a step that stops there leaves no stale hover behind.
  f.Self(var_seat_hovered) = CValue(-1);
  f.Self(var_gp_seat_hovered) = CValue(-1);
  // Animate is skipped along with the rest here, so a moving seat keeps its frame until the gate
  // opens again.
  if (!Is(f.Self(var_mode).Get(), "normal") || f.Self(var_holding_item).Get() != CValue(-1) ||
      Yes(f.Self(var_gp_glovebox).Get()) || Yes(f.Self(var_shop_holding_item).Get())) {
    KickButtonOff(f);
    return;
  }
  HoverSeats(f, s);
  if (f.Self(var_seat_hovered).Get() != CValue(-1)) LowerOrRaise(f, s);
  if (!Yes(f.Self(stv_moving_seats).Get()) && NoPrompt(f)) {
    const CValue hovered = f.Self(var_seat_hovered).Get();
    if (hovered != CValue(-1) && !Yes(f.Self(var_rc_menu_active_this_step).Get()) &&
        Yes(f.Self(var_seat_hovered_active).Get())) {
      Rider(f, s, hovered.Int());
      DragStart(f, s, hovered.Int());
    } else {
      // Leaving the active seats restarts the hold count.
      f.Self(var_seat_drag_t) = CValue(0);
    }
    if (f.Self(var_seat_dragging).Get() != CValue(-1)) DropRider(f, s);
    PickupTarget(f, s);
  } else {
    CancelDrag(f);
  }
  // Runs last, so a seat commanded in this step already moves by one frame step.
  Animate(f);
}

}  // namespace inventory_step
