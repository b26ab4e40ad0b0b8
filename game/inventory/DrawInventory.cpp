// Drawing one packing grid: for the car the lowered seats under the cells,
// the trunk's cell images, the raised seats with their passengers over them
// and a dragged passenger on top; for every owner the shade of taken cells
// and the hover overlay (a shop's own colour on each of its cells).
// Invariants: nothing is written; the draw alpha is 1 afterwards; seats go
// in index order and cells column by column; a passenger without a portrait
// shows the default one.
#include "game/inventory/ScreenNames.h"

namespace draw_inventory {

using namespace inventory_screen;

// Seats are stored in cell units, so Px and Py turn them into pixels from the grid origin the
// caller passed: with x 100, seat_x 3 and gs 16 the left edge is 148. scr_draw_inventory fills
// this struct by position, so a field moved or added here must move in that list too. It keeps a
// reference to the frame and must not outlive the script call.
struct Seats {
  const CScriptFrame& f;
  CValue o;
  double x, y, gs;
  CValue social;
  CValue backing, blocked, portraitDefault, lowerHighlight, upperHighlight;

  double Px(int32_t s) const { return x + Var(o, var_seat_x)[s].Real() * gs; }
  double Py(int32_t s) const { return y + Var(o, var_seat_y)[s].Real() * gs; }
  CValue Spr(int32_t s) const { return Var(o, var_seat_spr)[s].Get(); }
  CValue Frame(int32_t s) const { return Var(o, var_seat_ii)[s].Get(); }
  bool Raised(int32_t s) const { return Var(o, var_seat_active)[s].Bool(); }
  bool Highlighted(int32_t s) const {
    return Var(o, var_seat_hovered).Get() == CValue(s) && Var(o, var_seat_removable)[s].Bool();
  }
  // The slot is checked before it is used as an index: a seat with a negative slot, or a missing
  // obj_social_ui, counts as not blocked.
  bool Blocked(int32_t s) const {
    const CValue slot = Var(o, var_seat_social_slot)[s].Get();
    if (!Game_InstanceExists(f, "obj_social_ui") || slot.Real() < 0) return false;
    return f.Of(social, gv_slot_blocked)[slot.Int()].Bool();
  }
  // A block wins over a passenger, so the passenger's portrait is not even looked up on a blocked
  // seat.
  CValue Portrait(int32_t s) const {
    if (Blocked(s)) return blocked;
    const CValue p = Game_CallByName(f, iscall_scr_hh_get_portrait, {Var(o, var_seat_passenger)[s].Get()});
    return grid_kit::IsHandle(p) && p.Real() >= 0 ? p : portraitDefault;
  }
  void Sprite(const CValue& spr, const CValue& frame, double px, double py) const {
    f.Call(fn_draw_sprite, {spr, frame, CValue(px), CValue(py)});
  }
  // Opacity goes in with the call itself, so the shared draw alpha stays untouched.
  void Faint(const CValue& spr, const CValue& frame, double px, double py, double alpha) const {
    f.Call(fn_draw_sprite_ext,
           {spr, frame, CValue(px), CValue(py), CValue(1), CValue(1), CValue(0), CValue(kWhite), CValue(alpha)});
  }
};

void Cells(const CScriptFrame& f, const CValue& o, bool car, double x, double y, double gs, int32_t w, int32_t h) {
  const CValue cell = Asset(f, "spr_inv_grid_cell");
  const bool shop = !car;
  const bool shoplifting = shop && Var(o, isv_shoplifting).Bool();
  for (int32_t i = 0; i < w; ++i) {
    for (int32_t j = 0; j < h; ++j) {
      // Rectangles include their far edge, hence the - 1: with x 100 and gs 16, column 2 covers
      // 132 to 147 and column 3 starts at 148, so translucent fills do not overlap.
      const double x1 = x + i * gs, y1 = y + j * gs, x2 = x1 + gs - 1, y2 = y1 + gs - 1;
      const bool disabled = Var(o, var_slot_disabled)[i][j].Bool();
      const bool empty = Var(o, var_slot_empty)[i][j].Bool();
      if (car && !disabled) f.Call(fn_draw_sprite, {cell, CValue(0), CValue(x1), CValue(y1)});
      if (!empty && !disabled) {
        Fill(f, x1, y1, x2, y2, 0, shop ? 0.15 : 0.25);
      } else if (shoplifting) {
        // Reached by free and disabled cells alike, so a shoplifting shop is nearly black wherever
        // no item lies.
        Fill(f, x1, y1, x2, y2, 0, 0.85);
      }
      // A car cell needs its hover flag to go on, while a shop passes here for each cell and takes
      // colour and alpha from its per-cell arrays.
      if (!Var(o, var_slot_hover)[i][j].Bool() && !shop) continue;
      int32_t colour = empty ? kSilver : kTakenOverlay;
      double alpha = 0.25;
      if (shop) {
        colour = Var(o, isv_slot_hover_col)[i][j].Int();
        alpha = Var(o, isv_slot_hover_alpha)[i][j].Real();
      }
      Fill(f, x1, y1, x2, y2, colour, alpha);
    }
  }
}

void Dragged(const Seats& s, bool gamepad) {
  const CScriptFrame& f = s.f;
  const CValue& o = s.o;
  const int32_t d = Var(o, var_seat_dragging).Int();
  double dx = f.Call(fn_round, {Global(var_MX).Get() + Var(o, var_seat_drag_offset_x).Get()}).Real();
  double dy = f.Call(fn_round, {Global(var_MY).Get() + Var(o, var_seat_drag_offset_y).Get()}).Real();
  // The gamepad cursor replaces the pointer position. It is a cell of the owner's own grid, lifted
  // 2 pixels: inv_y 40, gp_y 3 and a grid size of 16 give 86.
  if (gamepad) {
    dx = Var(o, var_inv_x).Real() + Var(o, var_gp_x).Real() * Var(o, var_grid_size).Real();
    dy = Var(o, var_inv_y).Real() + Var(o, var_gp_y).Real() * Var(o, var_grid_size).Real() - 2;
  }
  // A slot of -1 marks the seat that scr_draw_inventory draws with the player's sprite; it has no
  // portrait to drag.
  if (Var(o, var_seat_social_slot)[d].Get() == -1.0) return;
  const CValue p = Var(o, var_seat_passenger)[d].Get();
  const bool riding = p != -1.0;
  const double qx = dx + Var(o, var_seat_portrait_x).Real(), qy = dy + Var(o, var_seat_portrait_y).Real();
  if ((riding || s.Blocked(d)) && s.Raised(d)) s.Faint(s.Portrait(d), CValue(0), qx, qy, 0.5);
  // A dragged convict also shows the blocked sign 48 pixels above and below him. Testing riding
  // first keeps the name lookup from running with a passenger of -1.
  if (riding && grid_kit::IsText(Game_CallByName(f, iscall_scr_hh_get_dev_name, {p}), "convict")) {
    s.Sprite(s.blocked, CValue(0), qx, qy - 48);
    s.Sprite(s.blocked, CValue(0), qx, qy + 48);
  }
}

}  // namespace draw_inventory

QXL_SCRIPT(scr_draw_inventory) {
  using namespace draw_inventory;
  const CValue o = grid_kit::Resolve(f, f.Arg(0));
  const double x = f.Arg(1).Real(), y = f.Arg(2).Real();
  const int32_t w = Var(o, var_w).Int(), h = Var(o, var_h).Int();
  const double gs = Var(o, var_grid_size).Real();
  const bool gamepad = Game_CallByName(f, var_input_player_using_gamepad).Bool();
  const bool car = grid_kit::IsInventory(f, o);
  // The seat fields are read for the car alone, so any other owner is finished once its cells are
  // drawn.
  if (!car) {
    Cells(f, o, false, x, y, gs, w, h);
    return;
  }
  Seats s{f,
          o,
          x,
          y,
          gs,
          Game_ObjectIndex(f, "obj_social_ui"),
          Asset(f, "spr_inv_passenger_back"),
          Asset(f, "spr_inv_seat_blocked"),
          Asset(f, "spr_hh_portrait_default"),
          Asset(f, "spr_inv_seat_hl_lower"),
          Asset(f, "spr_inv_seat_hl_upper")};
  const int32_t seats = Var(o, var_seats).Int();
  // This pass runs before the cells so that lowered seats lie beneath them. The lower highlight is
  // drawn for a raised seat too, which then gets the upper one in the second pass.
  for (int32_t k = 0; k < seats; ++k) {
    if (!s.Raised(k)) s.Sprite(s.Spr(k), s.Frame(k), s.Px(k), s.Py(k));
    if (s.Highlighted(k)) s.Faint(s.lowerHighlight, s.Frame(k), s.Px(k), s.Py(k), 0.05);
  }
  Cells(f, o, true, x, y, gs, w, h);
  const bool pickup = Game_InstanceExists(f, "obj_hh_menu") &&
                      grid_kit::IsText(inventory_screen::FieldOf(f, "obj_hh_menu", var_mode), "pickup");
  for (int32_t k = 0; k < seats; ++k) {
    if (!s.Raised(k)) continue;
    s.Sprite(s.Spr(k), s.Frame(k), s.Px(k), s.Py(k));
    if (s.Highlighted(k)) s.Faint(s.upperHighlight, s.Frame(k), s.Px(k), s.Py(k), 0.05);
    if (Var(o, var_seat_social_slot)[k].Get() == -1.0) {
      // The player's sprite has its own stored position, not one relative to the seat or to the x
      // and y arguments.
      s.Sprite(Var(o, var_player_seat_sprite).Get(), CValue(0), Var(o, var_player_seat_sprite_x).Real(),
               Var(o, var_player_seat_sprite_y).Real());
      continue;
    }
    const bool riding = Var(o, var_seat_passenger)[k].Get() != -1.0;
    const bool blocked = s.Blocked(k);
    const double qx = s.Px(k) + Var(o, var_seat_portrait_x).Real(), qy = s.Py(k) + Var(o, var_seat_portrait_y).Real();
    if (riding || blocked) {
      s.Sprite(s.backing, CValue(0), s.Px(k), s.Py(k));
      s.Sprite(s.Portrait(k), CValue(0), qx, qy);
    }
    // The empty frame marks seats that can take a passenger, and only while a portrait is held in
    // the pickup menu.
    if (pickup && !riding && !blocked &&
        inventory_screen::FieldOf(f, "obj_hh_menu", isv_portrait_holding).Bool()) {
      s.Sprite(Var(o, var_seat_frame_empty).Get(), Var(o, var_seat_frame_ii).Get(), qx, qy);
    }
  }
  // The value is used as a seat index inside Dragged, so -1 has to be stopped here.
  if (Var(o, var_seat_dragging).Get() != -1.0) Dragged(s, gamepad);
}

GRID_BIND_SCRIPT(scr_draw_inventory)
