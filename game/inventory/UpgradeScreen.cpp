// The inventory's upgrade view: the current car as a blueprint on the left
// half, a frame per upgrade slot with the installed upgrade's picture (its
// own or its item's), the garage hint, a gamepad cursor over the slots in
// screen columns, and the tooltip of each hovered slot while nothing is
// carried.
// Invariants: the car's size, place and the cursor's layout are fixed at
// creation; the cursor always lies on a row of its column after a move;
// the marker is placed afresh each step, only for the cursor's slot; a lost
// surface is made again before it is drawn into; the view writes no field
// of another object.
#include <algorithm>

#include "game/frame/FrameScripts.h"
#include "game/inventory/RewardKit.h"

// Builds, updates and paints the current car's upgrade view. Create measures the car, fixes the
// layout, makes three surfaces and fills a table of cursor columns that hold slot indices. Step
// moves the gamepad cursor through that table, tests the slots' rectangles against mouse and
// cursor, writes the marker corners and asks for tooltips. Draw renders the car into the surfaces,
// then paints it with the slots, the hint and the marker Step left behind. Slot positions and
// fitted upgrades come from obj_stats_controller, frames and pictures from obj_upgrade_list, while
// layout, cursor and marker live on the instance. CleanUp releases the surfaces.
#define UPV_VAR(name) \
  inline CVariableBinding upvv_##name { #name }
#define UPV_CALL(name) \
  inline CVariableBinding upvcall_##name { #name }

UPV_VAR(upg_slot_border_w);
UPV_VAR(car_w);
UPV_VAR(car_h);
UPV_VAR(car_underside_y);
UPV_VAR(car_x);
UPV_VAR(car_y);
UPV_VAR(car_surf_w);
UPV_VAR(car_surf_h);
UPV_VAR(car_surf);
UPV_VAR(car_surf_2);
UPV_VAR(car_surf_upg);
UPV_VAR(car_on_surf_x);
UPV_VAR(car_on_surf_y);
UPV_VAR(car_surf_x);
UPV_VAR(car_surf_y);
UPV_VAR(blueprint_col);
UPV_VAR(u_pixel_w);
UPV_VAR(u_pixel_h);
UPV_VAR(garage_text);
UPV_VAR(garage_text_x);
UPV_VAR(garage_text_y);
UPV_VAR(upg_gp_x);
UPV_VAR(upg_gp_y);
UPV_VAR(upg_gp_columns);
UPV_VAR(upg_gp_column_entries);
UPV_VAR(upg_gp_col_upg);
UPV_VAR(marker_sprite);
UPV_VAR(marker_active);
UPV_VAR(marker_x1);
UPV_VAR(marker_y1);
UPV_VAR(marker_x2);
UPV_VAR(marker_y2);
UPV_VAR(marker_grid_wh);
UPV_VAR(upg_slots);
UPV_VAR(upg_slot);
UPV_VAR(upg_slot_x);
UPV_VAR(upg_slot_y);
UPV_VAR(upg_id);
UPV_VAR(gp_status_mode);
UPV_VAR(slot_sprite);
UPV_VAR(slot_name);
UPV_VAR(upg_item_sprite);
UPV_VAR(upg_item);
UPV_CALL(scr_car_get_width);
UPV_CALL(scr_car_get_height);
UPV_CALL(scr_car_get_y_offset);
UPV_CALL(scr_draw_car);
UPV_CALL(scr_draw_car_only_upgrades);
UPV_CALL(scr_upgrade_slot_get_id);
UPV_CALL(scr_upgrade_get_title);
UPV_CALL(scr_upgrade_get_desc);
UPV_CALL(scr_tooltip_show);
UPV_CALL(input_check_pressed);
UPV_CALL(scr_draw_gui_begin);
UPV_CALL(scr_draw_gui_end);
UPV_CALL(scr_dark_screen_left);

namespace upgrade_screen {

using reward_kit::Asset;
using reward_kit::Is;
using reward_kit::Obj;
using reward_kit::Yes;

constexpr int32_t kBlueprint = 11709856;
constexpr int32_t kBackdrop = 1448724;
// As a blend colour white leaves a picture's own colours unchanged, whereas the slot frames are
// tinted with the blueprint colour.
constexpr int32_t kWhite = 16777215;

// A value that is not a number counts as 0, so a slot count that is not a number gives loops that
// run zero times.
double Real(const CValue& v) { return grid_kit::IsNumber(v) ? v.Real() : 0; }

CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
CValue Upgrades(const CScriptFrame& f) { return Obj(f, "obj_upgrade_list"); }

bool Pressed(const CScriptFrame& f, const char* verb) {
  return Yes(Game_CallByName(f, upvcall_input_check_pressed, {CValue(verb)}));
}
bool UsingGamepad(const CScriptFrame& f) { return Yes(Game_CallByName(f, var_input_player_using_gamepad, {CValue()})); }
bool FocusLeft(const CScriptFrame& f) {
  return Is(f.Of(Obj(f, "obj_input_controller"), var_gamepad_screen_focus).Get(), "left");
}

// The slot kind's index in the slot table (0 for a key it does not hold).
int32_t Kind(const CScriptFrame& f, int32_t slot) {
  const CValue key = f.Of(Stats(f), upvv_upg_slot)[slot].Get();
  return int32_t(Real(Game_CallByName(f, upvcall_scr_upgrade_slot_get_id, {key})));
}
// Step measures this sprite for the slot's hover rectangle and Draw paints it as the slot's frame,
// so changing a kind's sprite changes both.
CValue KindFrame(const CScriptFrame& f, int32_t kind) { return f.Of(Upgrades(f), upvv_slot_sprite)[kind].Get(); }

// A fitted upgrade's picture: its own, else its item's (the slot kind's
// default picture); -1 when neither is a sprite, which is not drawn.
bool IsSprite(const CValue& v) { return grid_kit::IsHandle(v) && v.Real() >= 0; }

CValue Picture(const CScriptFrame& f, int32_t upgrade) {
  const CValue own = f.Of(Upgrades(f), upvv_upg_item_sprite)[upgrade].Get();
  if (IsSprite(own)) return own;
  const CValue item = f.Of(Upgrades(f), upvv_upg_item)[upgrade].Get();
  // The item must be a number of at least 0 and the item list must exist before the value serves
  // as an index below.
  if (!grid_kit::IsNumber(item) || item.Real() < 0 || !Game_InstanceExists(f, "obj_item_list")) return CValue(-1);
  const CValue picture = f.Of(Obj(f, "obj_item_list"), var_item_sprite)[item.Int()].Get();
  return IsSprite(picture) ? picture : CValue(-1);
}

int32_t Slots(const CScriptFrame& f) { return int32_t(Real(f.Of(Stats(f), upvv_upg_slots).Get())); }

// Stores the row count and then the slot indices from top to bottom. A second call for the same
// column overwrites it from row 0; the count is what keeps the cursor off any rows left over from
// a longer list.
void SetColumn(const CScriptFrame& f, int32_t column, std::initializer_list<int32_t> slots) {
  f.Self(upvv_upg_gp_column_entries)[column] = CValue(int32_t(slots.size()));
  int32_t row = 0;
  for (int32_t s : slots) f.Self(upvv_upg_gp_col_upg)[column][row++] = CValue(s);
}

// GameMaker surfaces are volatile and can vanish between frames, so the handle is tested before
// use. The replacement takes its size from the instance, which means Create must have stored
// car_surf_w and car_surf_h. Its contents are undefined until Draw clears it.
void Ensure(const CScriptFrame& f, const CVariableBinding& surface) {
  if (f.Call(fn_surface_exists, {f.Self(surface).Get()}).Bool()) return;
  f.Self(surface) = f.Call(fn_surface_create, {f.Self(upvv_car_surf_w).Get(), f.Self(upvv_car_surf_h).Get()});
}

// Draws the car through the given script onto a fully transparent surface, at the offset that
// centres it there. The target has to be reset at the end, or later drawing would still land in
// this surface.
void CarPicture(const CScriptFrame& f, const CVariableBinding& surface, const CVariableBinding& script) {
  f.Call(fn_surface_set_target, {f.Self(surface).Get()});
  f.Call(fn_draw_clear_alpha, {f.Self(upvv_blueprint_col).Get(), CValue(0)});
  Game_CallByName(f, script,
                  {f.Self(upvv_car_on_surf_x).Get(), f.Self(upvv_car_on_surf_y).Get(), Global(var_CURRENT_CAR).Get(),
                   CValue(0), CValue(1), CValue(0), CValue(0), CValue(0)});
  f.Call(fn_surface_reset_target);
}

}  // namespace upgrade_screen

QXL_EVENT(obj_inventory_upgrade_screen, Create, 0) {
  using namespace upgrade_screen;
  f.Self(var_depth) = CValue(-1);
  f.Self(upvv_upg_slot_border_w) = CValue(3);
  const CValue car = Global(var_CURRENT_CAR).Get();
  const double w = Real(Game_CallByName(f, upvcall_scr_car_get_width, {car}));
  const double h = Real(Game_CallByName(f, upvcall_scr_car_get_height, {car}));
  const double under = Real(Game_CallByName(f, upvcall_scr_car_get_y_offset, {car}));
  f.Self(upvv_car_w) = CValue(w);
  f.Self(upvv_car_h) = CValue(h);
  f.Self(upvv_car_underside_y) = CValue(under);
  // Centres the car on x 131.5 and rounds to a whole pixel: a width of 61 gives 131.5 - 30.5 =
  // 101.
  const double cx = f.Call(fn_round, {CValue(131.5 - w * 0.5)}).Real();
  // The height cancels out, leaving 138 - under, so the underside rests on y 138 for any car. With
  // h 50 and under 44 this is 88 + 6 = 94, and 94 + 44 = 138.
  const double cy = (138 - h) + (h - under);
  f.Self(upvv_car_x) = CValue(cx);
  f.Self(upvv_car_y) = CValue(cy);
  const double sw = 200, sh = 128;
  f.Self(upvv_car_surf_w) = CValue(sw);
  f.Self(upvv_car_surf_h) = CValue(sh);
  for (const CVariableBinding* surface : {&upvv_car_surf, &upvv_car_surf_2, &upvv_car_surf_upg}) {
    f.Self(*surface) = f.Call(fn_surface_create, {CValue(sw), CValue(sh)});
  }
  // Half the surface less half the car centres the car inside it: a width of 60 gives 100 - 30 =
  // 70.
  f.Self(upvv_car_on_surf_x) = CValue(sw * 0.5 - w * 0.5);
  f.Self(upvv_car_on_surf_y) = CValue(sh * 0.5 - h * 0.5);
  // Adding car_on_surf_x to this gives cx again, and the same holds for y, so the surface drawn
  // here shows the car exactly at car_x, car_y. Change the surface size and both pairs must still
  // cancel.
  f.Self(upvv_car_surf_x) = CValue(cx + w * 0.5 - sw * 0.5);
  f.Self(upvv_car_surf_y) = CValue(cy + h * 0.5 - sh * 0.5);
  f.Self(upvv_blueprint_col) = CValue(kBlueprint);
  const CValue shader = Asset(f, "shd_upgrade_blueprint");
  // A game without the shader (a test world) keeps no handles and draws the car plainly.
  const bool shaded = Real(shader) >= 0;
  f.Self(upvv_u_pixel_w) = shaded ? f.Call(fn_shader_get_uniform, {shader, CValue("pixelW")}) : CValue(-1);
  f.Self(upvv_u_pixel_h) = shaded ? f.Call(fn_shader_get_uniform, {shader, CValue("pixelH")}) : CValue(-1);
  f.Self(upvv_garage_text) = CValue("Visit a garage to install car-upgrades");
  f.Self(upvv_garage_text_x) = CValue(120);
  f.Self(upvv_garage_text_y) = CValue(30);
  f.Self(upvv_upg_gp_x) = CValue(0);
  f.Self(upvv_upg_gp_y) = CValue(0);
  // Must agree with the columns filled below, 0 to 3, because Step limits the cursor to this count
  // less one before it reads a column.
  f.Self(upvv_upg_gp_columns) = CValue(4);
  SetColumn(f, 0, {6, 7, 8, 9, 10});
  SetColumn(f, 1, {2, 4});
  SetColumn(f, 2, {1, 5});
  SetColumn(f, 3, {0, 3});
  // Car 2 has one more slot in the last column. The whole column is written again, so its count
  // goes from 2 to 3 and slot 3 moves from row 1 to row 2.
  if (car == CValue(2)) SetColumn(f, 3, {0, 11, 3});
  f.Self(upvv_marker_sprite) = Asset(f, "spr_inv_marker");
  f.Self(upvv_marker_active) = CValue(false);
  // The corners hold no real position until Step finds the cursor's slot and sets marker_active.
  for (const CVariableBinding* corner : {&upvv_marker_x1, &upvv_marker_y1, &upvv_marker_x2, &upvv_marker_y2}) {
    f.Self(*corner) = CValue(0);
  }
  // Step insets the marker by half of this, 8 pixels, from the slot's edges.
  f.Self(upvv_marker_grid_wh) = CValue(16);
}

QXL_EVENT(obj_inventory_upgrade_screen, Step, 0) {
  using namespace upgrade_screen;
  Game_CallByName(f, upvcall_scr_dark_screen_left);
  const double mx = Real(Global(var_MX).Get()), my = Real(Global(var_MY).Get());
  // While gp_status_mode is on, the slots are treated as if no gamepad were in use: the cursor
  // stands still and no marker is placed.
  const bool gamepad = UsingGamepad(f) && !Yes(f.Of(Stats(f), upvv_gp_status_mode).Get());
  const bool left = FocusLeft(f);
  // Cleared before the slots are walked, so a marker from the previous step cannot survive when no
  // slot matches the cursor.
  f.Self(upvv_marker_active) = CValue(false);
  if (gamepad && left) {
    const int32_t columns = f.Self(upvv_upg_gp_columns).Int();
    int32_t x = f.Self(upvv_upg_gp_x).Int(), y = f.Self(upvv_upg_gp_y).Int();
    // Columns do not wrap: left from column 0 gives -1 and is put back to 0, and right from column
    // 3 gives 4 and is put back to 3.
    if (Pressed(f, "left") && --x <= 0) x = 0;
    if (Pressed(f, "right") && ++x >= columns) x = columns - 1;
    if (Pressed(f, "up")) --y;
    if (Pressed(f, "down")) ++y;
    // The row count is read after the sideways move, so the row is limited by the new column.
    // Going from row 4 of column 0 to column 1, which has 2 rows, lands on row 1.
    const int32_t rows = f.Self(upvv_upg_gp_column_entries)[x].Int();
    y = std::max(0, std::min(y, rows - 1));
    f.Self(upvv_upg_gp_x) = CValue(x);
    f.Self(upvv_upg_gp_y) = CValue(y);
  }
  // Column and row turn into a slot index here. The pair is within the table because Create starts
  // it at 0, 0 and the block above clamps each move.
  const CValue cursorSlot = f.Self(upvv_upg_gp_col_upg)[f.Self(upvv_upg_gp_x).Int()][f.Self(upvv_upg_gp_y).Int()].Get();
  const bool carrying = f.Of(grid_kit::InventoryObject(f), var_holding_item).Get() != CValue(-1);
  for (int32_t i = 0; i < Slots(f); ++i) {
    const int32_t kind = Kind(f, i);
    const CValue frame = KindFrame(f, kind);
    const double x1 = Real(f.Of(Stats(f), upvv_upg_slot_x)[i].Get());
    const double y1 = Real(f.Of(Stats(f), upvv_upg_slot_y)[i].Get());
    const double x2 = x1 + Real(f.Call(fn_sprite_get_width, {frame}));
    const double y2 = y1 + Real(f.Call(fn_sprite_get_height, {frame}));
    // Both edges count as inside: a slot at x 10 with a frame 38 wide is hovered from 10 to 48.
    bool hovered = x1 <= mx && mx <= x2 && y1 <= my && my <= y2;
    if (gamepad && cursorSlot == CValue(i)) {
      hovered = true;
      // Moves the corners inwards to the middle of a 16-pixel cell at each corner: a slot from 10
      // to 48 gets marks at 18 and 40.
      const double h = Real(f.Self(upvv_marker_grid_wh).Get()) * 0.5;
      f.Self(upvv_marker_x1) = CValue(x1 + h);
      f.Self(upvv_marker_x2) = CValue(x2 - h);
      f.Self(upvv_marker_y1) = CValue(y1 + h);
      f.Self(upvv_marker_y2) = CValue(y2 - h);
      f.Self(upvv_marker_active) = CValue(true);
    }
    // Tested after the marker is set, so the gamepad cursor stays visible while an item is carried
    // and just the tooltip is held back.
    if (!hovered || carrying) continue;
    // An empty slot shows the name of its kind and the general garage text; a fitted upgrade
    // replaces both below.
    CValue title = f.Of(Upgrades(f), upvv_slot_name)[kind].Get();
    CValue text = f.Call(qxl_Script_scr_menu_text_get, {CValue("garage_view_tooltip")});
    const CValue upgrade = f.Of(Stats(f), upvv_upg_id)[i].Get();
    if (upgrade != CValue(-1)) {
      title = Game_CallByName(f, upvcall_scr_upgrade_get_title, {upgrade});
      text = Game_CallByName(f, upvcall_scr_upgrade_get_desc, {upgrade});
    }
    Game_CallByName(
        f, upvcall_scr_tooltip_show,
        {CValue(0), CValue(0), title, text, CValue("upg"), CValue(0), CValue(false), CValue(false), CValue(false)});
  }
}

QXL_EVENT(obj_inventory_upgrade_screen, Draw, 73) {
  using namespace upgrade_screen;
  const bool gamepad = UsingGamepad(f);
  const bool left = FocusLeft(f);
  // All three must exist before any is made the target, since the blueprint pass reads two of them
  // while drawing into the third.
  for (const CVariableBinding* surface : {&upvv_car_surf, &upvv_car_surf_2, &upvv_car_surf_upg}) Ensure(f, *surface);
  CarPicture(f, upvv_car_surf, upvcall_scr_draw_car);
  CarPicture(f, upvv_car_surf_upg, upvcall_scr_draw_car_only_upgrades);
  const CValue shader = Asset(f, "shd_upgrade_blueprint");
  const bool shaded = Real(shader) >= 0;
  // Merges both pictures into car_surf_2 with the upgrades drawn over the car, passing each
  // through the blueprint shader when there is one.
  f.Call(fn_surface_set_target, {f.Self(upvv_car_surf_2).Get()});
  if (shaded) {
    f.Call(fn_shader_set, {shader});
    // The uniforms carry the size of one surface pixel in texture coordinates: 1 / 200 = 0.005
    // across and 1 / 128 = 0.0078125 down.
    f.Call(fn_shader_set_uniform_f, {f.Self(upvv_u_pixel_w).Get(), CValue(1 / Real(f.Self(upvv_car_surf_w).Get()))});
    f.Call(fn_shader_set_uniform_f, {f.Self(upvv_u_pixel_h).Get(), CValue(1 / Real(f.Self(upvv_car_surf_h).Get()))});
  }
  f.Call(fn_draw_clear_alpha, {f.Self(upvv_blueprint_col).Get(), CValue(0)});
  f.Call(fn_draw_surface, {f.Self(upvv_car_surf).Get(), CValue(0), CValue(0)});
  f.Call(fn_draw_surface, {f.Self(upvv_car_surf_upg).Get(), CValue(0), CValue(0)});
  // Without the reset the interface drawn below would go through the blueprint shader too.
  if (shaded) f.Call(fn_shader_reset);
  f.Call(fn_surface_reset_target);

  Game_CallByName(f, upvcall_scr_draw_gui_begin);
  f.Call(fn_draw_set_colour, {CValue(kBackdrop)});
  f.Call(fn_draw_rectangle, {CValue(0), CValue(0), CValue(240), CValue(270), CValue(false)});
  f.Call(fn_draw_sprite, {Asset(f, "spr_upg_view_bg"), CValue(0), CValue(0), CValue(0)});
  f.Call(fn_draw_surface,
         {f.Self(upvv_car_surf_2).Get(), f.Self(upvv_car_surf_x).Get(), f.Self(upvv_car_surf_y).Get()});
  const CValue colour = f.Self(upvv_blueprint_col).Get();
  const CValue inset = f.Self(upvv_upg_slot_border_w).Get();
  for (int32_t i = 0; i < Slots(f); ++i) {
    const CValue sx = f.Of(Stats(f), upvv_upg_slot_x)[i].Get(), sy = f.Of(Stats(f), upvv_upg_slot_y)[i].Get();
    const CValue key = f.Of(Stats(f), upvv_upg_slot)[i].Get();
    // The cosmetic slots keep their kind's hover size but wear a frame of their own.
    const CValue frame = Is(key, "cosmetic") ? Asset(f, "spr_upg_view_cosmetic_frame") : KindFrame(f, Kind(f, i));
    f.Call(fn_draw_sprite_ext, {frame, CValue(1), sx, sy, CValue(1), CValue(1), CValue(0), colour, CValue(1)});
    const CValue upgrade = f.Of(Stats(f), upvv_upg_id)[i].Get();
    // An empty slot keeps its frame and gets no picture.
    if (upgrade == CValue(-1)) continue;
    const CValue picture = Picture(f, upgrade.Int());
    if (!IsSprite(picture)) continue;
    // The picture is shifted by the border width so that the frame stays visible around it: with a
    // border of 3, a slot at 10, 20 has its picture at 13, 23.
    f.Call(fn_draw_sprite_ext, {picture, CValue(0), CValue(Real(sx) + Real(inset)), CValue(Real(sy) + Real(inset)),
                                CValue(1), CValue(1), CValue(0), CValue(kWhite), CValue(1)});
  }
  f.Call(fn_draw_set_colour, {colour});
  f.Call(fn_draw_set_font, {Asset(f, "fnt_ui")});
  f.Call(fn_draw_set_valign, {CValue(0)});
  // Alignment 1 centres the text on its x of 120, the middle of the 240-wide panel.
  f.Call(fn_draw_set_halign, {CValue(1)});
  f.Call(fn_draw_text,
         {f.Self(upvv_garage_text_x).Get(), f.Self(upvv_garage_text_y).Get(), f.Self(upvv_garage_text).Get()});
  // Step sets marker_active without asking for the focus, so the focus is tested here before the
  // marker is drawn.
  if (gamepad && left && Yes(f.Self(upvv_marker_active).Get())) {
    const CValue m = f.Self(upvv_marker_sprite).Get();
    const CValue x1 = f.Self(upvv_marker_x1).Get(), x2 = f.Self(upvv_marker_x2).Get();
    const CValue y1 = f.Self(upvv_marker_y1).Get(), y2 = f.Self(upvv_marker_y2).Get();
    // Subimages 0 to 3 are the top left, top right, bottom left and bottom right corners, in that
    // order.
    f.Call(fn_draw_sprite, {m, CValue(0), x1, y1});
    f.Call(fn_draw_sprite, {m, CValue(1), x2, y1});
    f.Call(fn_draw_sprite, {m, CValue(2), x1, y2});
    f.Call(fn_draw_sprite, {m, CValue(3), x2, y2});
  }
  Game_CallByName(f, upvcall_scr_draw_gui_end);
}

// GameMaker does not free surfaces along with the instance that made them. Each is tested first
// because it may already have been lost.
QXL_EVENT(obj_inventory_upgrade_screen, CleanUp, 0) {
  using namespace upgrade_screen;
  for (const CVariableBinding* surface : {&upvv_car_surf, &upvv_car_surf_2, &upvv_car_surf_upg}) {
    if (f.Call(fn_surface_exists, {f.Self(*surface).Get()}).Bool()) f.Call(fn_surface_free, {f.Self(*surface).Get()});
  }
}

#undef UPV_VAR
#undef UPV_CALL
