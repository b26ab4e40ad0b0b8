// The glovebox lid on the dashboard: its four lid states and animations, the
// mouse and gamepad ways to open and close it, the gamepad cursor over the
// four columns, the tooltip of the entry under the pointer or cursor, and
// using a consumable entry (one charge a use) while the inventory is shut.
// Invariants: the click areas are fixed at creation (the drawn lid slides
// with the bottom interface, the areas do not); every rectangle is half-open;
// entries are handled only in "opened"; of two hovered entries the later
// wins; nothing is used while a road event is up; steps 7 and 8 (animation,
// position) run every step.
#include <cmath>

#include "game/frame/FrameScripts.h"
#include "game/inventory/RewardKit.h"

// Runs the lid as a small state machine driven by pointer, gamepad and time. Create fixes the
// sprites, frame counts and click areas; Step 0 turns input into calls of scr_gb_open and
// scr_gb_close, which set the mode to "open" or "close" and restart the frame counter, and the
// counter's end moves the mode on to "opened" or "closed". While "opened", Opened finds the
// hovered entry and may use it, leaving its index in gb_slot_hovered for the legend in Step 2.
// Draw changes no lid state and only shows what the steps stored. The three macros turn a name
// into a binding of exactly that spelling.
#define LID_VAR(name) \
  inline CVariableBinding lidv_##name { #name }
#define LID_CALL(name) \
  inline CVariableBinding lidcall_##name { #name }
#define LID_FN(name) \
  inline CFunctionBinding lidfn_##name { #name }

LID_VAR(gb_slot_hovered);
LID_VAR(gb_sprite_open);
LID_VAR(gb_sprite_close);
LID_VAR(gb_hover_x);
LID_VAR(gb_hover_y);
LID_VAR(gb_is);
LID_VAR(hovered);
LID_VAR(outline_open_sprite);
LID_VAR(outline_closed_sprite);
LID_VAR(hover_sprite);
// Edges of the two click areas: the ol_o_ set is tested while the mode is "opened", the ol_c_ set
// while it is "closed".
LID_VAR(ol_o_x1);
LID_VAR(ol_o_x2);
LID_VAR(ol_o_y1);
LID_VAR(ol_o_y2);
LID_VAR(ol_c_x1);
LID_VAR(ol_c_x2);
LID_VAR(ol_c_y1);
LID_VAR(ol_c_y2);
// The cursor's column, 0 to 3. It is not reset on closing, so the cursor comes back where it was
// left.
LID_VAR(gp_gb_x);
LID_VAR(marker_sprite);
LID_VAR(marker_active);
LID_VAR(marker_x1);
LID_VAR(marker_x2);
LID_VAR(marker_y1);
LID_VAR(marker_y2);
LID_VAR(marker_grid_wh);
LID_VAR(gb_sprite_x);
LID_VAR(gb_sprite_y);
// This field is read from the stats controller; the three after it are written on the input
// controller, not on the lid.
LID_VAR(gp_status_mode);
LID_VAR(mouse_ii);
LID_VAR(draw_gp_legend);
LID_VAR(gp_legend_string);
LID_CALL(input_player_using_gamepad);
LID_CALL(input_check_pressed);
LID_CALL(input_check_repeat);
LID_CALL(scr_input_lclick_pressed);
LID_CALL(scr_tooltip_show);
LID_CALL(scr_item_consume);
LID_CALL(scr_trigger_item_fully_consumed);
LID_CALL(scr_inventory_update_marker);
LID_CALL(scr_inventory_unhover_grid);
LID_CALL(scr_draw_gui_begin);
LID_CALL(scr_draw_gui_begin_unblurred);
LID_CALL(scr_draw_gui_end);
LID_FN(sprite_get_bbox_left);
LID_FN(sprite_get_bbox_right);
LID_FN(sprite_get_bbox_top);
LID_FN(sprite_get_bbox_bottom);
LID_FN(variable_instance_get);

namespace glovebox_lid {

using namespace reward_kit;

// Anything that is not a number reads as 0, so an unset field yields a plain coordinate instead of
// reaching v.Real().
double Real(const CValue& v) { return grid_kit::IsNumber(v) ? v.Real() : 0; }

CValue Dash(const CScriptFrame& f) { return Obj(f, "obj_dashboard"); }
CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
CValue Input(const CScriptFrame& f) { return Obj(f, "obj_input_controller"); }

bool Pressed(const CScriptFrame& f, const char* verb) {
  return Yes(Game_CallByName(f, lidcall_input_check_pressed, {verb}));
}
// A tap moves the cursor through the first test, a held button through the second.
bool PressedOrRepeat(const CScriptFrame& f, const char* verb) {
  return Pressed(f, verb) || Yes(Game_CallByName(f, lidcall_input_check_repeat, {verb}));
}
bool Click(const CScriptFrame& f) { return Yes(Game_CallByName(f, lidcall_scr_input_lclick_pressed)); }
bool UsingGamepad(const CScriptFrame& f) { return Yes(Game_CallByName(f, lidcall_input_player_using_gamepad)); }
// The gamepad counts for the lid unless the status bar has taken it.
bool Gamepad(const CScriptFrame& f) { return UsingGamepad(f) && !Yes(f.Of(Stats(f), lidv_gp_status_mode).Get()); }
// The gamepad's test reads the inventory and the road controller: a game
// without them (a menu) never opens the lid by gamepad.
bool CanOpen(const CScriptFrame& f) {
  return Exists(f, "obj_inventory") && Exists(f, "obj_road_controller") && f.Call(qxl_Script_scr_gb_gp_can_open).Bool();
}

// With the right and bottom edges left out, neighbouring cells share no point: for cells 16 wide
// from 333, x = 349 belongs to the second only. The corners come as x1, y1, x2, y2, while Area
// takes both x edges first.
bool Inside(double mx, double my, double x1, double y1, double x2, double y2) {
  return x1 <= mx && mx < x2 && y1 <= my && my < y2;
}

// The lid's click areas: the four bounding-box edges of an outline sprite
// around the lid's creation place.
void Area(const CScriptFrame& f, const CVariableBinding& sprite, const CVariableBinding& x1, const CVariableBinding& x2,
          const CVariableBinding& y1, const CVariableBinding& y2) {
  // Reads gb_x and gb_y as they stand, so Create has to call Place before this.
  const CValue s = f.Self(sprite).Get();
  const double gx = Real(f.Self(var_gb_x).Get()), gy = Real(f.Self(var_gb_y).Get());
  // A game without the sprite gets an empty area: nothing is ever hovered.
  const bool known = Real(s) >= 0;
  // Without a sprite all four offsets are 0, which makes left equal right and top equal bottom;
  // Inside can then never be true.
  const auto edge = [&](const CFunctionBinding& fn) { return known ? Real(f.Call(fn, {s})) : 0; };
  f.Self(x1) = CValue(gx + edge(lidfn_sprite_get_bbox_left));
  f.Self(x2) = CValue(gx + edge(lidfn_sprite_get_bbox_right));
  f.Self(y1) = CValue(gy + edge(lidfn_sprite_get_bbox_top));
  f.Self(y2) = CValue(gy + edge(lidfn_sprite_get_bbox_bottom));
}

// Without a dashboard (no road screen yet) the lid sits at its offset from
// the origin; the bottom interface's slide applies all the same.
void Place(const CScriptFrame& f, bool withLift) {
  double dx = 0, dy = 0, ox = 0, oy = 0;
  if (Exists(f, "obj_dashboard")) {
    const CValue dash = f.Call(fn_instance_find, {Dash(f), CValue(0)});
    dx = Real(f.Call(lidfn_variable_instance_get, {dash, "x"}));
    dy = Real(f.Call(lidfn_variable_instance_get, {dash, "y"}));
    ox = Real(f.Of(dash, lidv_gb_sprite_x).Get());
    oy = Real(f.Of(dash, lidv_gb_sprite_y).Get());
  }
  // Create passes false, so the click areas computed right after it hold no slide; Step passes
  // true for the drawn position.
  const double lift = withLift ? Real(f.Of(Stats(f), rwv_bottom_ui_y_extra).Get()) : 0;
  f.Self(var_gb_x) = CValue(dx + ox);
  f.Self(var_gb_y) = CValue(dy + oy + lift);
}

// A missing animation counts one frame, so the lid still opens and closes.
double Frames(const CScriptFrame& f, const CValue& sprite) {
  return Real(sprite) >= 0 ? Real(f.Call(fn_sprite_get_number, {sprite})) : 1;
}

void Draw(const CScriptFrame& f, const CValue& sprite, const CValue& frame, const CValue& x, const CValue& y) {
  if (Real(sprite) >= 0) f.Call(fn_draw_sprite, {sprite, frame, x, y});
}

// Step clears `hovered` at its start, so this has to run again in each step in which the outline
// should show.
void Hover(const CScriptFrame& f, const CVariableBinding& outline) {
  f.Self(lidv_hovered) = CValue(true);
  f.Self(lidv_hover_sprite) = f.Self(outline).Get();
  f.Of(Input(f), lidv_mouse_ii) = CValue(1);
}

// An emptied entry holds -1; it is ruled out first so that the type lookup is not asked about it.
bool IsConsumable(const CScriptFrame& f, const CValue& item) {
  return !(item == CValue(-1)) && Is(f.Call(qxl_Script_scr_item_get_type, {item}), "consumable");
}

// The "opened" handling: the open area, the gamepad's leaving and cursor,
// the hovered entry with its tooltip and use.
void Opened(const CScriptFrame& f, double mx, double my, bool gamepad) {
  if (Inside(mx, my, Real(f.Self(lidv_ol_o_x1).Get()), Real(f.Self(lidv_ol_o_y1).Get()),
             Real(f.Self(lidv_ol_o_x2).Get()), Real(f.Self(lidv_ol_o_y2).Get()))) {
    Hover(f, lidv_outline_open_sprite);
    // Closing sets the mode to "close" at once, but the rest of this function still runs for the
    // current step.
    if (Click(f)) f.Call(qxl_Script_scr_gb_close);
  }
  // A lambda, not a stored value, because the lines below change the flag and later tests must see
  // the change.
  const auto gpMode = [&] { return Yes(f.Self(var_gp_gb_mode).Get()); };
  if (gamepad && gpMode() && (Pressed(f, "dpad_up") || Pressed(f, "cancel"))) {
    f.Self(var_gp_gb_mode) = CValue(false);
    f.Call(qxl_Script_scr_gb_close);
  }
  // Lets the gamepad take up the cursor in a lid that is already open, for example one opened with
  // the mouse.
  if (gamepad && CanOpen(f) && Pressed(f, "dpad_down")) f.Self(var_gp_gb_mode) = CValue(true);
  const CValue inv = grid_kit::Inventory(f);
  // Without an inventory the marker still needs a cell size and a gap; 16 and 1 stand in for them.
  const double g = inv.IsUndefined() ? 16 : Real(Var(inv, var_grid_size).Get());
  const double spc = inv.IsUndefined() ? 1 : Real(Var(inv, var_gb_spc).Get());
  const double hx = Real(f.Self(lidv_gb_hover_x).Get()), hy = Real(f.Self(lidv_gb_hover_y).Get());
  f.Self(lidv_marker_active) = CValue(false);
  if (gamepad && gpMode()) {
    double column = Real(f.Self(lidv_gp_gb_x).Get());
    if (PressedOrRepeat(f, "left")) column -= 1;
    if (PressedOrRepeat(f, "right")) column += 1;
    // The cursor stops at the ends instead of wrapping: right from column 3 gives 4 and is brought
    // back to 3.
    column = std::fmin(3.0, std::fmax(0.0, column));
    f.Self(lidv_gp_gb_x) = CValue(column);
    f.Self(lidv_marker_active) = CValue(true);
    const double half = Real(f.Self(lidv_marker_grid_wh).Get()) / 2;
    // With 16 wide cells and a gap of 1, column 2 gives cx = 333 + 2 * 17 = 367; half a marker is
    // 8, so x1 = 375 and x2 = 367 + 16 - 8 = 375.
    const double cx = hx + column * (g + spc);
    f.Self(lidv_marker_x1) = CValue(cx + half);
    f.Self(lidv_marker_x2) = CValue(cx + g - half);
    f.Self(lidv_marker_y1) = CValue(hy + half);
    f.Self(lidv_marker_y2) = CValue(hy + g - half);
  }
  // Cleared before the early return, so Step 2 finds no old index when the inventory is gone.
  f.Self(lidv_gb_slot_hovered) = CValue(-1);
  if (inv.IsUndefined()) return;
  const int32_t entries = Var(inv, var_gb_items).Int();
  for (int32_t i = 0; i < entries; ++i) {
    const double column = Real(Var(inv, var_gb_item_x)[i].Get());
    const double x1 = hx + column * g;
    const bool mouse = Inside(mx, my, x1, hy, x1 + g, hy + g);
    // Compared by column, not by position, so the gamepad's choice does not depend on the pointer.
    // Pointer and cursor can match different entries in the same step.
    const bool pad = gamepad && gpMode() && column == Real(f.Self(lidv_gp_gb_x).Get());
    if (mouse || pad) f.Self(lidv_gb_slot_hovered) = CValue(i);
  }
  const int32_t slot = f.Self(lidv_gb_slot_hovered).Int();
  // While the inventory is open, entries get no tooltip, marker or use from here.
  if (slot == -1 || Var(inv, var_active).Get().Bool()) return;
  const CValue item = Var(inv, var_gb_item)[slot].Get();
  Game_CallByName(
      f, lidcall_scr_tooltip_show,
      {CValue(0), CValue(0), f.Call(qxl_Script_scr_item_get_name, {item}), f.Call(qxl_Script_scr_item_get_desc, {item}),
       CValue("item"), item, CValue(true), CValue(slot), CValue(true)});
  // Other items stop after the tooltip; the marker and the use are for consumables.
  if (!IsConsumable(f, item)) return;
  Game_CallByName(f, lidcall_scr_inventory_update_marker,
                  {Var(inv, var_gb_item_x)[slot].Get(), CValue(0), CValue(1), CValue(1), CValue(false), CValue(false),
                   CValue(true)});
  f.Of(Input(f), lidv_mouse_ii) = CValue(1);
  const bool use = Click(f) || (gamepad && gpMode() && Pressed(f, "accept"));
  // Tested only now, so tooltip and marker still appear during a road event.
  if (!use || Exists(f, "obj_road_event")) return;
  Game_CallByName(f, lidcall_scr_item_consume, {item});
  // An entry with 3 charges keeps 2 and stays; one with 1 drops to 0 and is emptied. The test
  // below is "<= 0", so an entry that already stood at 0 also goes after one use.
  const double left = Real(Var(inv, var_gb_item_charges)[slot].Get()) - 1;
  Var(inv, var_gb_item_charges)[slot] = CValue(left);
  if (left <= 0) {
    // Told about the item before the entry is overwritten with -1.
    Game_CallByName(f, lidcall_scr_trigger_item_fully_consumed, {item});
    Var(inv, var_gb_item)[slot] = CValue(-1);
    Var(inv, var_gb_item_in_gb)[slot] = CValue(false);
  }
  // Has to follow the changes above, because this rebuild brings the cells and the pattern in line
  // with the entries.
  f.Call(qxl_Script_scr_inventory_items_take_space, {grid_kit::InventoryObject(f)});
  Game_CallByName(f, lidcall_scr_inventory_unhover_grid, {grid_kit::InventoryObject(f)});
}

}  // namespace glovebox_lid

// The order matters: sprites are looked up before their frames are counted, and Place runs before
// the two Area calls that read its result.
QXL_EVENT(obj_glovebox_lid, Create, 0) {
  using namespace glovebox_lid;
  Game_SetDepth(f, -11);
  f.Self(var_mode) = CValue("closed");
  f.Self(lidv_gb_slot_hovered) = CValue(-1);
  f.Self(lidv_gb_sprite_open) = Asset(f, "spr_gb_lid_open");
  f.Self(var_gb_sprite_open_iis) = CValue(Frames(f, f.Self(lidv_gb_sprite_open).Get()));
  f.Self(lidv_gb_sprite_close) = Asset(f, "spr_gb_lid_close");
  f.Self(var_gb_sprite_close_iis) = CValue(Frames(f, f.Self(lidv_gb_sprite_close).Get()));
  // The entries' hit cells and the marker start from this fixed point; Place does not move it.
  f.Self(lidv_gb_hover_x) = CValue(333);
  f.Self(lidv_gb_hover_y) = CValue(223);
  f.Self(var_gb_ii) = CValue(0);
  // Frames advanced per step: a one-frame animation ends on the 7th step, since 6 * 0.15 = 0.9 and
  // 7 * 0.15 = 1.05.
  f.Self(lidv_gb_is) = CValue(0.15);
  f.Self(var_gb_iis) = f.Self(var_gb_sprite_open_iis).Get();
  Place(f, false);
  f.Self(lidv_hovered) = CValue(false);
  f.Self(lidv_outline_open_sprite) = Asset(f, "spr_gb_lid_outline_open");
  f.Self(lidv_outline_closed_sprite) = Asset(f, "spr_gb_lid_outline_closed");
  f.Self(lidv_hover_sprite) = f.Self(lidv_outline_closed_sprite).Get();
  Area(f, lidv_outline_open_sprite, lidv_ol_o_x1, lidv_ol_o_x2, lidv_ol_o_y1, lidv_ol_o_y2);
  Area(f, lidv_outline_closed_sprite, lidv_ol_c_x1, lidv_ol_c_x2, lidv_ol_c_y1, lidv_ol_c_y2);
  f.Self(var_gp_gb_mode) = CValue(false);
  f.Self(lidv_gp_gb_x) = CValue(0);
  f.Self(lidv_marker_sprite) = Asset(f, "spr_gb_marker");
  f.Self(lidv_marker_active) = CValue(false);
  for (const CVariableBinding* m : {&lidv_marker_x1, &lidv_marker_x2, &lidv_marker_y1, &lidv_marker_y2}) {
    f.Self(*m) = CValue(0);
  }
  f.Self(lidv_marker_grid_wh) = CValue(16);
}

QXL_EVENT(obj_glovebox_lid, Step, 0) {
  using namespace glovebox_lid;
  const double mx = Real(Global(var_MX).Get()), my = Real(Global(var_MY).Get());
  const bool gamepad = Gamepad(f);
  f.Self(lidv_hovered) = CValue(false);
  // Only input is held back on these screens; an animation already under way still finishes below.
  if (!Exists(f, "obj_ending") && !Exists(f, "obj_character_creation")) {
    if (Is(f.Self(var_mode).Get(), "closed")) {
      if (Inside(mx, my, Real(f.Self(lidv_ol_c_x1).Get()), Real(f.Self(lidv_ol_c_y1).Get()),
                 Real(f.Self(lidv_ol_c_x2).Get()), Real(f.Self(lidv_ol_c_y2).Get()))) {
        Hover(f, lidv_outline_closed_sprite);
        // This sets "open", not "opened", so the test further down fails in this step and the
        // opening click cannot close the lid as well.
        if (Click(f)) f.Call(qxl_Script_scr_gb_open);
      }
      if (gamepad && CanOpen(f) && Pressed(f, "dpad_down")) {
        f.Call(qxl_Script_scr_gb_open);
        // Set at once, but the marker waits for "opened", where the cursor is handled.
        f.Self(var_gp_gb_mode) = CValue(true);
      }
    }
    if (Is(f.Self(var_mode).Get(), "opened")) Opened(f, mx, my, gamepad);
  }
  // The counter also runs in the two resting modes; there its wrap to 0 changes nothing, and
  // opening or closing starts it from 0 again.
  const double ii = Real(f.Self(var_gb_ii).Get()) + Real(f.Self(lidv_gb_is).Get());
  f.Self(var_gb_ii) = CValue(ii);
  if (ii >= Real(f.Self(var_gb_iis).Get())) {
    f.Self(var_gb_ii) = CValue(0);
    if (Is(f.Self(var_mode).Get(), "open"))
      f.Self(var_mode) = CValue("opened");
    else if (Is(f.Self(var_mode).Get(), "close"))
      f.Self(var_mode) = CValue("closed");
  }
  Place(f, true);
}

// Comes after Step 0, so the legend follows the entry chosen in the same frame.
QXL_EVENT(obj_glovebox_lid, Step, 2) {
  using namespace glovebox_lid;
  if (!Gamepad(f) || !Yes(f.Self(var_gp_gb_mode).Get())) return;
  const int32_t slot = f.Self(lidv_gb_slot_hovered).Int();
  const CValue inv = grid_kit::Inventory(f);
  if (slot == -1 || inv.IsUndefined() || !IsConsumable(f, Var(inv, var_gb_item)[slot].Get())) return;
  f.Of(Input(f), lidv_draw_gp_legend) = CValue(true);
  f.Of(Input(f), lidv_gp_legend_string) = CValue("[spr_gp_icon_face1,0]: Use.");
}

QXL_EVENT(obj_glovebox_lid, Draw, 73) {
  using namespace glovebox_lid;
  const CValue menu = Global(var_MENU_COL).Get(), text = Global(var_TEXT_COL).Get();
  // Unlike Step, this ignores whether the status bar has taken the gamepad, so the hint icon can
  // stay visible meanwhile.
  const bool gamepad = UsingGamepad(f);
  // A game without the lid's picture (a test world) opens no drawing bracket.
  if (Real(f.Self(lidv_gb_sprite_open).Get()) < 0) return;
  // Picks one of two opening calls; both are closed by the same scr_draw_gui_end, so a return
  // added after this point would leave the bracket open.
  const bool plain = Exists(f, "obj_tutorial") || Exists(f, "obj_quest_window");
  Game_CallByName(f, plain ? lidcall_scr_draw_gui_begin : lidcall_scr_draw_gui_begin_unblurred);
  const CValue gx = f.Self(var_gb_x).Get(), gy = f.Self(var_gb_y).Get();
  const CValue mode = f.Self(var_mode).Get();
  // Whole frames only: a counter of 2.85 draws frame 2. Step wraps the counter at the frame count,
  // so the last frame is not passed.
  const CValue frame(std::floor(Real(f.Self(var_gb_ii).Get())));
  // The resting lid needs no picture of its own: closed is the first frame of the opening
  // animation, opened the first frame of the closing one.
  if (Is(mode, "closed")) Draw(f, f.Self(lidv_gb_sprite_open).Get(), CValue(0), gx, gy);
  if (Is(mode, "opened")) Draw(f, f.Self(lidv_gb_sprite_close).Get(), CValue(0), gx, gy);
  if (Is(mode, "open")) Draw(f, f.Self(lidv_gb_sprite_open).Get(), frame, gx, gy);
  if (Is(mode, "close")) Draw(f, f.Self(lidv_gb_sprite_close).Get(), frame, gx, gy);
  // No hint while the lid is moving.
  if (gamepad && CanOpen(f) && !Is(mode, "open") && !Is(mode, "close")) {
    const bool inside = Yes(f.Self(var_gp_gb_mode).Get());
    // With the lid at y 200 the hint sits at 233 when the cursor is inside and at 210 otherwise.
    const CValue hx(Real(gx) + 36), hy(Real(gy) + (inside ? 33 : 10));
    const CValue icon = Asset(f, inside ? "spr_gb_hint_icon_inside" : "spr_gb_hint_icon_outside");
    const CValue back = Asset(f, "spr_gb_hint_back");
    // Both pictures are needed, so the backing is not drawn without its icon.
    if (Real(back) >= 0 && Real(icon) >= 0) {
      f.Call(fn_draw_sprite_ext, {back, CValue(0), hx, hy, CValue(1), CValue(1), CValue(0), menu, CValue(1)});
      f.Call(fn_draw_sprite_ext, {icon, CValue(0), hx, hy, CValue(1), CValue(1), CValue(0), text, CValue(1)});
    }
  }
  if (Yes(f.Self(lidv_hovered).Get())) Draw(f, f.Self(lidv_hover_sprite).Get(), CValue(0), gx, gy);
  if (gamepad && Yes(f.Self(lidv_marker_active).Get()) && Yes(f.Self(var_gp_gb_mode).Get())) {
    const CValue m = f.Self(lidv_marker_sprite).Get();
    const CValue x1 = f.Self(lidv_marker_x1).Get(), x2 = f.Self(lidv_marker_x2).Get();
    const CValue y1 = f.Self(lidv_marker_y1).Get(), y2 = f.Self(lidv_marker_y2).Get();
    // Frames 0 to 3 are the marker's corners: top left, top right, bottom left, bottom right.
    Draw(f, m, CValue(0), x1, y1);
    Draw(f, m, CValue(1), x2, y1);
    Draw(f, m, CValue(2), x1, y2);
    Draw(f, m, CValue(3), x2, y2);
  }
  Game_CallByName(f, lidcall_scr_draw_gui_end);
}

#undef LID_VAR
#undef LID_CALL
#undef LID_FN
