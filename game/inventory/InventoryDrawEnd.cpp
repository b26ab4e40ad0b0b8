// The inventory's whole screen, drawn in its Draw End while it is open: the
// outside area through its cell mask, the car panel or the extra-space view,
// the divider and glovebox, the held items, the two markers, the patterns,
// the right-click menu, a portrait being carried to a seat and a debug line.
// Invariants: nothing is drawn (not even the interface bracket) while the
// inventory is shut; the mask surfaces are redrawn in full only in frames in
// which the outside area is shown, and a lost one is made again first; the
// event changes no field of any object.
#include "game/inventory/RewardKit.h"
#include "game/inventory/RewardScripts.h"
#include "game/inventory/ScreenNames.h"

// The field's own name becomes the lookup string, so idev_hhfp_x reads `hhfp_x`. Both macros are
// undefined again at the end, which leaves their names free for whatever is compiled after this in
// one batch.
#define IDE_VAR(name) \
  inline CVariableBinding idev_##name { #name }
#define IDE_CALL(name) \
  inline CVariableBinding idecall_##name { #name }

// The hhfp_ fields are read from obj_road_controller; the portrait_holding ones and hh_id are read
// from obj_hh_menu. None of them is read from the inventory itself.
IDE_VAR(hhfp_x);
IDE_VAR(hhfp_y);
IDE_VAR(hhfp_w);
IDE_VAR(hhfp_h);
IDE_VAR(portrait_holding);
IDE_VAR(portrait_holding_x);
IDE_VAR(portrait_holding_y);
IDE_VAR(portrait_holding_sprite);
IDE_VAR(hh_id);
IDE_CALL(scr_draw_gui_begin);
IDE_CALL(scr_draw_gui_end);
IDE_CALL(scr_ui_draw_divider);
IDE_CALL(quill_color_get);
IDE_CALL(scr_hh_get_dev_name);

namespace inventory_draw_end {

using reward_kit::Asset;
using reward_kit::Exists;
using reward_kit::Is;
using reward_kit::Yes;

// Colours keep red in the lowest byte, then green, then blue: 255 is pure red, and 0x161B14 is red
// 0x14, green 0x1B, blue 0x16.
constexpr int32_t kPanelColour = 0x161B14;
constexpr int32_t kGrey = 0x808080;
constexpr int32_t kDebugRed = 255;
constexpr double kMaskAlphaMax = 0.95;

// Anything that is not a plain number, an instance or asset reference included, reads as 0. The
// `Real(asset) < 0` tests below therefore take just a negative number as missing art; a reference
// passes as present.
double Real(const CValue& v) { return grid_kit::IsNumber(v) ? v.Real() : 0; }

struct Rect {
  double x1, y1, x2, y2;
};

// Frames 0 to 3 are the top-left, top-right, bottom-left and bottom-right pieces. When both points
// are equal, as for a single cell, the four pieces land on that one point.
void Corners(const CScriptFrame& f, const CValue& sprite, const Rect& r) {
  f.Call(fn_draw_sprite, {sprite, CValue(0), CValue(r.x1), CValue(r.y1)});
  f.Call(fn_draw_sprite, {sprite, CValue(1), CValue(r.x2), CValue(r.y1)});
  f.Call(fn_draw_sprite, {sprite, CValue(2), CValue(r.x1), CValue(r.y2)});
  f.Call(fn_draw_sprite, {sprite, CValue(3), CValue(r.x2), CValue(r.y2)});
}

// The hitchhiker menu while the player carries a portrait to a seat.
bool CarryingPortrait(const CScriptFrame& f) {
  // The existence test comes first, so the menu's fields are not read when no such menu is alive.
  if (!Exists(f, "obj_hh_menu")) return false;
  const CValue menu = Game_ObjectIndex(f, "obj_hh_menu");
  return Is(f.Of(menu, var_mode).Get(), "pickup") && Yes(f.Of(menu, idev_portrait_holding).Get());
}

// Makes a mask surface again when the display lost it.
void Ensure(const CScriptFrame& f, const CVariableBinding& surface, double w, double h) {
  // The size counts only when a surface is made; one that still exists keeps the size it has. The
  // new handle goes back into the same field, where the drawing steps read it.
  if (!f.Call(fn_surface_exists, {f.Self(surface).Get()}).Bool()) {
    f.Self(surface) = f.Call(fn_surface_create, {CValue(w), CValue(h)});
  }
}

// Works in three passes: the taken and hovered cells go into a mask, the area's picture goes onto
// a second surface, and a shader combines the two into the `done` surface that the event puts on
// screen. Each pass releases its target before the next one sets its own.
void DrawMask(const CScriptFrame& f) {
  const double s = Real(f.Self(var_grid_size).Get());
  const int32_t w = f.Self(var_outside_grid_w).Int(), h = f.Self(var_outside_grid_h).Int();
  for (const CVariableBinding* surface :
       {&var_outside_grid_mask_surf, &var_outside_grid_surf, &var_outside_grid_mask_surf_done}) {
    // Surfaces are sized in pixels from cells: a 4 by 3 grid with cells of 40 needs 160 by 120.
    Ensure(f, *surface, w * s, h * s);
  }
  const CValue cell = Asset(f, "spr_inv_outside_mask_cell");
  // A game without the cell sprite (a test world) masks every cell out.
  const bool known = Real(cell) >= 0;
  f.Call(fn_surface_set_target, {f.Self(var_outside_grid_mask_surf).Get()});
  // A surface keeps its content between frames, so without this clear to full transparency the
  // cells marked earlier would stay in the mask.
  f.Call(fn_draw_clear_alpha, {CValue(inventory_screen::kWhite), CValue(0)});
  // This blend pair is meant for the mask cells alone. The mode is set back to 0 after the loop,
  // so the two later passes do not inherit it.
  f.Call(fn_gpu_set_blendmode_ext, {CValue(2), CValue(6)});
  for (int32_t i = 0; i < w; ++i) {
    for (int32_t j = 0; j < h; ++j) {
      const bool taken = !f.Self(var_outside_grid_empty)[i][j].Get().Bool();
      if (known && (taken || f.Self(var_outside_grid_hover)[i][j].Get().Bool())) {
        // Positions are local to the surface: cell (2, 1) at size 40 goes to (80, 40). The area's
        // place on screen is added when the finished surface is drawn.
        f.Call(fn_draw_sprite, {cell, CValue(0), CValue(i * s), CValue(j * s)});
      }
    }
  }
  f.Call(fn_gpu_set_blendmode, {CValue(0)});
  f.Call(fn_surface_reset_target);

  f.Call(fn_surface_set_target, {f.Self(var_outside_grid_surf).Get()});
  f.Call(fn_draw_clear_alpha, {CValue(inventory_screen::kWhite), CValue(0)});
  f.Call(fn_draw_sprite, {f.Self(var_outside_grid_sprite).Get(), CValue(0), CValue(0), CValue(0)});
  f.Call(fn_surface_reset_target);

  f.Call(fn_surface_set_target, {f.Self(var_outside_grid_mask_surf_done).Get()});
  f.Call(fn_draw_clear_alpha, {CValue(inventory_screen::kWhite), CValue(0)});
  // The shader has to be current before its texture stage and uniforms are set, since they apply
  // to the active shader. It is reset before the target is released, or later drawing would pass
  // through it too.
  f.Call(fn_shader_set, {Asset(f, "shd_outside_grid_mask")});
  f.Call(fn_texture_set_stage,
         {f.Self(var_u_og_mask_tex).Get(), f.Call(fn_surface_get_texture, {f.Self(var_outside_grid_mask_surf).Get()})});
  f.Call(fn_shader_set_uniform_f, {f.Self(var_u_og_mask_invert).Get(), CValue(0)});
  f.Call(fn_shader_set_uniform_f, {f.Self(var_u_og_mask_alpha_max).Get(), CValue(kMaskAlphaMax)});
  f.Call(fn_draw_surface, {f.Self(var_outside_grid_surf).Get(), CValue(0), CValue(0)});
  f.Call(fn_shader_reset);
  f.Call(fn_surface_reset_target);
}

void DrawExtraSpaceView(const CScriptFrame& f) {
  const double s = Real(f.Self(var_grid_size).Get());
  const CValue backdrop = Asset(f, "spr_inv_es_backdrop");
  if (Real(backdrop) >= 0) {
    // Drawn from the screen's origin at full width and 74% of its height. Without this art the
    // spaces below are still drawn.
    f.Call(fn_draw_sprite_ext, {backdrop, CValue(0), CValue(0), CValue(0), CValue(1), CValue(0.74), CValue(0),
                                CValue(inventory_screen::kWhite), CValue(1)});
  }
  const double ex = Real(f.Self(var_es_x).Get()), ey = Real(f.Self(var_es_y).Get());
  for (int32_t i = 0, n = f.Self(var_extra_spaces).Int(); i < n; ++i) {
    if (!f.Self(var_extra_space_active)[i].Get().Bool()) continue;
    // The space's place is in cells and is scaled, while its inv offset is already in pixels and
    // is taken off as it stands: origin 100, column 2, cell size 40 and offset 10 give 170.
    const double x = ex + Real(f.Self(var_extra_space_x)[i].Get()) * s - Real(f.Self(var_extra_space_inv_x)[i].Get());
    const double y = ey + Real(f.Self(var_extra_space_y)[i].Get()) * s - Real(f.Self(var_extra_space_inv_y)[i].Get());
    f.Call(fn_draw_sprite, {f.Self(var_extra_space_sprite)[i].Get(), CValue(0), CValue(x), CValue(y)});
  }
  f.Call(qxl_Script_scr_draw_inventory_extra_space);
}

// The gamepad marker's rectangle; each later rule overrides what it sets.
Rect GamepadMarker(const CScriptFrame& f, bool left, bool right) {
  const double s = Real(f.Self(var_grid_size).Get()), half = s * 0.5;
  const bool extra = Is(f.Self(var_mode).Get(), "extra_space");
  const double gx = Real(f.Self(var_gp_x).Get()), gy = Real(f.Self(var_gp_y).Get());
  Rect r{};
  const auto cursorAt = [&](const CVariableBinding& ox, const CVariableBinding& oy) {
    // Both corners fall on the centre of the cursor's cell: origin 100, column 3 and size 40 give
    // 100 + 120 + 20 = 240.
    r.x1 = r.x2 = Real(f.Self(ox).Get()) + gx * s + half;
    r.y1 = r.y2 = Real(f.Self(oy).Get()) + gy * s + half;
  };
  cursorAt(var_inv_x, var_inv_y);
  if (extra) cursorAt(var_es_x, var_es_y);
  const double sw = Real(f.Self(var_seat_w).Get()), sh = Real(f.Self(var_seat_h).Get());
  // Here -1 means no seat. Only the far corner moves, from the centre of the seat's first cell to
  // the centre of its last: a seat 2 cells wide at size 40 adds 40 to x2.
  if (f.Self(var_gp_seat_hovered).Get() != CValue(-1) || f.Self(var_seat_dragging).Get() != CValue(-1) ||
      CarryingPortrait(f)) {
    r.x2 += s * sw - s;
    r.y2 += s * sh - s;
  }
  const int32_t car = Global(var_CURRENT_CAR).Get().Int();
  // Replaces all four edges with those of a fixed seat, whatever cell the cursor is on: seat 1 in
  // car 2, seat 4 in the others. Car 1 keeps the rectangle built so far.
  if (Yes(f.Self(var_gp_front_seat).Get()) && car != 1) {
    const int32_t seat = car == 2 ? 1 : 4;
    r.x1 = Real(f.Self(var_inv_x).Get()) + Real(f.Self(var_seat_x)[seat].Get()) * s + half;
    r.x2 = r.x1 + sw * s - s;
    r.y1 = Real(f.Self(var_inv_y).Get()) + Real(f.Self(var_seat_y)[seat].Get()) * s + half;
    r.y2 = r.y1 + sh * s - s;
  }
  // Focus on the outside area drops any seat span and starts again from one cell of that grid.
  if (right) {
    r.x1 = r.x2 = Real(f.Self(var_outside_grid_x).Get()) + Real(f.Self(var_gp_og_x).Get()) * s + half;
    r.y1 = r.y2 = Real(f.Self(var_outside_grid_y).Get()) + Real(f.Self(var_gp_og_y).Get()) * s + half;
    if (Yes(f.Self(var_gp_floating_hh_hovered).Get())) {
      const CValue road = Game_ObjectIndex(f, "obj_road_controller");
      const double hx = Real(f.Of(road, idev_hhfp_x).Get()), hy = Real(f.Of(road, idev_hhfp_y).Get());
      // This rectangle comes in pixels and is drawn in by half a cell on every side, matching the
      // cell-centre corners used elsewhere: x 200 and width 120 at size 40 give 220 to 300.
      r.x1 = hx + half;
      r.x2 = hx + Real(f.Of(road, idev_hhfp_w).Get()) - half;
      r.y1 = hy + half;
      r.y2 = hy + Real(f.Of(road, idev_hhfp_h).Get()) - half;
    }
  }
  // In the extra-space view with left focus the marker shrinks back to one cell, undoing whatever
  // the seat rules set above.
  if (extra && left) cursorAt(var_es_x, var_es_y);
  return r;
}

// The label of option i, with the first option's replacements (the last
// true one wins) and the second's.
CValue OptionLabel(const CScriptFrame& f, int32_t i) {
  CValue label = f.Self(var_rc_menu_option_name)[i].Get();
  if (i == 0) {
    if (Yes(f.Self(var_rc_menu_install_instead_of_use).Get())) label = f.Self(var_rc_menu_install_text).Get();
    if (Yes(f.Self(var_rc_menu_read_instead_of_use).Get())) label = f.Self(var_rc_menu_read_text).Get();
    if (Yes(f.Self(var_rc_menu_play_music).Get())) label = f.Self(var_rc_menu_play_music_text).Get();
  }
  if (i == 1 && Yes(f.Self(var_rc_menu_refill_instead_of_rotate).Get())) label = f.Self(var_rc_menu_refill_text).Get();
  return label;
}

void DrawMenu(const CScriptFrame& f) {
  // Alignment, font and colour are global drawing state that outlasts a call, so the menu sets its
  // own instead of relying on what was drawn before it.
  f.Call(fn_draw_set_valign, {CValue(0)});
  f.Call(fn_draw_set_halign, {CValue(0)});
  f.Call(fn_draw_set_font, {Asset(f, "fnt_ui")});
  const CValue text = Game_CallByName(f, idecall_quill_color_get, {CValue("c_white_text")});
  // A menu opened from the glovebox shows just its first option, however many are counted.
  const int32_t options = Yes(f.Self(var_rc_menu_from_gb).Get()) ? 1 : f.Self(var_rc_menu_options).Int();
  const double mx = Real(f.Self(var_rc_menu_x).Get()), my = Real(f.Self(var_rc_menu_y).Get());
  const double oh = Real(f.Self(var_rc_menu_option_h).Get());
  const double tx = Real(f.Self(var_rc_menu_text_x).Get()), ty = Real(f.Self(var_rc_menu_text_y).Get());
  for (int32_t i = 0; i < options; ++i) {
    const double y = my + oh * i;
    const CValue colour = f.Self(var_rc_menu_option_active)[i].Get().Bool() ? text : CValue(kGrey);
    // The hover frame does not depend on the option being active: a greyed option under the cursor
    // still gets frame 1.
    const CValue frame(f.Self(var_rc_menu_option_hovered).Get() == CValue(i) ? 1 : 0);
    f.Call(fn_draw_sprite, {f.Self(var_rc_menu_sprite).Get(), frame, CValue(mx), CValue(y)});
    f.Call(fn_draw_set_colour, {colour});
    f.Call(fn_draw_text, {CValue(mx + tx), CValue(y + ty), OptionLabel(f, i)});
  }
}

void DrawCarriedPortrait(const CScriptFrame& f, bool gamepad) {
  if (!CarryingPortrait(f)) return;
  const CValue menu = Game_ObjectIndex(f, "obj_hh_menu");
  double x = Real(f.Of(menu, idev_portrait_holding_x).Get()), y = Real(f.Of(menu, idev_portrait_holding_y).Get());
  // With a gamepad the held position is shifted by the seat's portrait offset; otherwise it is
  // used as it stands.
  if (gamepad) {
    x += Real(f.Self(var_seat_portrait_x).Get());
    y += Real(f.Self(var_seat_portrait_y).Get());
  }
  f.Call(fn_draw_sprite, {f.Of(menu, idev_portrait_holding_sprite).Get(), CValue(0), CValue(x), CValue(y)});
  const CValue dev = Game_CallByName(f, idecall_scr_hh_get_dev_name, {f.Of(menu, idev_hh_id).Get()});
  const CValue overlay = Asset(f, "spr_inv_convict_overlay");
  if (!Is(dev, "convict") || Real(overlay) < 0) return;
  // Two copies sit 48 above and 48 below the portrait's y: for y = 300, at 252 and 348.
  f.Call(fn_draw_sprite, {overlay, CValue(0), CValue(x), CValue(y - 40 - 8)});
  f.Call(fn_draw_sprite, {overlay, CValue(0), CValue(x), CValue(y + 40 + 8)});
}

}  // namespace inventory_draw_end

QXL_EVENT(obj_inventory, Draw, 73) {
  using namespace inventory_draw_end;
  if (!f.Self(var_active).Get().Bool()) return;
  // A game without the screen's art (a test world that only opens the
  // inventory) draws nothing rather than stop on a missing picture.
  if (Real(Asset(f, "spr_inv_grid_cell")) < 0) return;
  const bool gamepad = Yes(Game_CallByName(f, var_input_player_using_gamepad, {CValue()}));
  const CValue input = Game_ObjectIndex(f, "obj_input_controller");
  const bool left = Is(f.Of(input, var_gamepad_screen_focus).Get(), "left");
  // Left and right are never both true, but both can be false: without left focus, an active right
  // close button or a live shop leaves the gamepad focus on neither side, and then no marker is
  // drawn.
  const bool right = !left && !Yes(Game_CallByName(f, var_scr_top_close_button_active, {CValue("right")})) &&
                     !f.Call(fn_instance_exists, {f.Self(var_active_shop).Get()}).Bool();
  const bool outside = Yes(f.Self(var_outside_grid_active).Get()) && Yes(f.Self(var_outside_grid_available).Get());
  // The same flag decides the building here and the drawing below, so the finished surface is
  // shown only in a frame that has just rebuilt it. The target switches are over before the
  // interface bracket opens.
  if (outside) DrawMask(f);

  // Both early returns lie above this call. No return may be added between here and the matching
  // end call, or the bracket would stay open.
  Game_CallByName(f, idecall_scr_draw_gui_begin);
  if (outside) {
    f.Call(fn_draw_surface, {f.Self(var_outside_grid_mask_surf_done).Get(), f.Self(var_outside_grid_x).Get(),
                             f.Self(var_outside_grid_y).Get()});
  }
  const CValue mode = f.Self(var_mode).Get();
  if (Is(mode, "normal")) {
    const double x = Real(f.Self(var_bg_x).Get()), y = Real(f.Self(var_bg_y).Get());
    f.Call(fn_draw_set_colour, {CValue(kPanelColour)});
    f.Call(fn_draw_rectangle, {CValue(x), CValue(y), CValue(x + Real(f.Self(var_bg_w).Get())),
                               CValue(y + Real(f.Self(var_bg_h).Get())), CValue(false)});
    f.Call(fn_draw_sprite, {f.Self(var_bg_sprite).Get(), CValue(0), CValue(x), CValue(y)});
    f.Call(qxl_Script_scr_draw_inventory, {f.SelfValue(), f.Self(var_inv_x).Get(), f.Self(var_inv_y).Get()});
  }
  if (Is(mode, "extra_space")) DrawExtraSpaceView(f);
  Game_CallByName(f, idecall_scr_ui_draw_divider);
  // Read once and used again for the pattern pass, so the patterns land on the same glovebox
  // position as the box.
  const CValue gbx = f.Self(var_gb_x).Get(), gby = f.Self(var_gb_y).Get();
  f.Call(qxl_Script_scr_draw_glovebox, {gbx, gby});

  // In any other mode just the outside area, divider, glovebox, carried portrait and debug line
  // can appear.
  if (Is(mode, "normal") || Is(mode, "extra_space") || Is(mode, "upgrades")) {
    f.Call(qxl_Script_scr_draw_items);
    const bool menu = Yes(f.Self(var_rc_menu_active).Get());
    const bool marker = Yes(f.Self(var_marker_active).Get());
    const CValue sprite = f.Self(var_marker_sprite).Get();
    // The inventory's own marker takes precedence: the gamepad marker below is considered only
    // while this one is inactive. An open right-click menu hides both.
    if (marker && !menu && (left || right)) {
      Corners(f, sprite,
              {Real(f.Self(var_marker_x1).Get()), Real(f.Self(var_marker_y1).Get()), Real(f.Self(var_marker_x2).Get()),
               Real(f.Self(var_marker_y2).Get())});
    }
    if (gamepad && (left || right) && !Is(mode, "upgrades") && !marker) {
      const Rect r = GamepadMarker(f, left, right);
      if (!menu) Corners(f, sprite, r);
    }
    // Order decides what covers what: patterns go over items and markers, the menu over the
    // patterns, and a carried portrait over the menu.
    f.Call(qxl_Script_scr_draw_items_only_patterns);
    f.Call(qxl_Script_scr_draw_glovebox_items_only_pattern, {gbx, gby});
    if (menu) DrawMenu(f);
  }
  DrawCarriedPortrait(f, gamepad);
  if (Yes(Global(var_DEBUG_COMMANDS).Get())) {
    f.Call(fn_draw_set_font, {Asset(f, "fnt_ui")});
    f.Call(fn_draw_set_colour, {CValue(kDebugRed)});
    f.Call(fn_draw_set_halign, {CValue(0)});
    f.Call(fn_draw_set_valign, {CValue(0)});
    f.Call(fn_draw_text, {CValue(1), CValue(50), CValue(("mode: " + Game_TextOf(mode)).c_str())});
  }
  Game_CallByName(f, idecall_scr_draw_gui_end);
}

#undef IDE_VAR
#undef IDE_CALL
