// The garage screen's Draw End: the scene (background, hoist, car) composed
// off screen and darkened through the workshop shader while the lights are
// off, then the slot board, the gamepad marker, the repair panel with its
// job lines, heading, buttons and prices, and the divider.
// Invariants: drawing changes nothing but the two surfaces, which are made
// again when the device has lost them; the darkened band is the window's
// left `darkness_draw_w` pixels between y 23 and 200.
#include <cmath>
#include <string>

#include "game/garage/GarageKit.h"
#include "game/garage/GarageScripts.h"
#include "game/garage/GarageUi.h"

namespace garage_draw {

using garage_kit::Call;
using garage_kit::Is;
using garage_kit::Num;
using garage_kit::Obj;
using garage_kit::Yes;

constexpr int32_t kWhite = 0xFFFFFF;

double Self(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }

// Must run before Scene, which draws to both surfaces without testing them. The width is read only
// when a surface is made, so a later change of grv_bg_draw_w does not resize one that still
// exists.
void Ensure(const CScriptFrame& f, const CVariableBinding& surface) {
  if (f.Call(fn_surface_exists, {f.Self(surface).Get()}).Bool()) return;
  f.Self(surface) = f.Call(fn_surface_create, {f.Self(grv_bg_draw_w).Get(), CValue(270)});
}

// Works in two passes, because a surface cannot be read while it is the drawing target: the scene
// goes into grv_bg_surf, then a copy with the darkened band into grv_bg_dark_surf. Target, shader
// and blend mode are each set and put back within the function, so what follows draws normally.
void Scene(const CScriptFrame& f) {
  const double pos = Self(f, grv_bg_pos_x), w = Self(f, grv_bg_draw_w);
  // A plain switch and not a fade: at 0.5 or below the lights count as on, above it both the dark
  // background and the band are used.
  const bool dark = Self(f, grv_darkness_alpha) > 0.5;
  f.Call(fn_surface_set_target, {f.Self(grv_bg_surf).Get()});
  f.Call(fn_gpu_set_blendmode_ext, {CValue(2), CValue(6)});
  const CValue gui = garage_kit::Sprite(f, "shd_gui");
  if (Num(gui, -1) >= 0) f.Call(fn_shader_set, {gui});
  // Wipes the last frame to opaque black, as a surface keeps its contents between frames.
  f.Call(fn_draw_clear_alpha, {CValue(0), CValue(1)});
  const CValue bg = garage_kit::Sprite(f, "spr_garage_bg"), bgDark = garage_kit::Sprite(f, "spr_garage_bg_dark");
  if (Num(bg, -1) >= 0) {
    // Cuts the window that starts at pos out of the wide background and puts it at 0. Hence
    // everything else in the scene subtracts pos from its x.
    f.Call(grf_draw_sprite_part, {bg, CValue(0), CValue(pos), CValue(0), CValue(w), CValue(270), CValue(0), CValue(0)});
  }
  if (dark && Num(bgDark, -1) >= 0) {
    f.Call(grf_draw_sprite_part,
           {bgDark, CValue(0), CValue(pos), CValue(0), CValue(w), CValue(270), CValue(0), CValue(0)});
  }
  const double hx = Self(f, grv_hoist_x) - pos;
  const CValue hoist = f.Self(grv_hoist_sprite).Get();
  if (Num(hoist, -1) >= 0) {
    // The hoist goes up by grv_car_bump_extra, the same amount that is added to the car's bump
    // below, so the two move together.
    f.Call(fn_draw_sprite, {hoist, CValue(0), CValue(hx), CValue(Self(f, grv_car_hoist_y) - Self(f, grv_car_bump_extra))});
  }
  const CValue floor = garage_kit::Sprite(f, "spr_garage_hoist_floor");
  if (Num(floor, -1) >= 0) f.Call(fn_draw_sprite, {floor, CValue(0), CValue(hx), CValue(Self(f, grv_bg_floor_y) - 1)});
  const double wheel = Num(Call(f, grc_scr_car_get_wheel_extra_height));
  // Drawn last, so the car lies over the hoist and the floor piece. Its x is rounded to a whole
  // pixel after pos is taken off; y has the extra height of the wheels added.
  Call(f, grc_scr_draw_car,
       {CValue(garage_kit::RoundEven(Self(f, grv_car_x) - pos)), CValue(Self(f, grv_car_y) + wheel),
        Global(grv_CURRENT_CAR).Get(), CValue(0), CValue(1), CValue(Self(f, grv_car_bump) + Self(f, grv_car_bump_extra)),
        CValue(0), f.Self(grv_car_angle).Get(), CValue(false), CValue(0), CValue(kWhite), CValue(true)});
  if (Num(gui, -1) >= 0) f.Call(fn_shader_reset);
  f.Call(fn_gpu_set_blendmode, {CValue(0)});
  f.Call(fn_surface_reset_target);
  // The band the workshop shader darkens, over the plain scene.
  f.Call(fn_surface_set_target, {f.Self(grv_bg_dark_surf).Get()});
  // The whole scene is copied whether it is dark or not, since the event shows only this second
  // surface. With the lights on the copy is the final picture.
  f.Call(fn_draw_surface, {f.Self(grv_bg_surf).Get(), CValue(0), CValue(0)});
  const CValue shader = garage_kit::Sprite(f, "shd_workshop_darkness");
  if (dark) {
    if (Num(shader, -1) >= 0) f.Call(fn_shader_set, {shader});
    const double top = Self(f, grv_darkness_y_start);
    // Source and target use the same position, so the shaded strip lands exactly over its plain
    // counterpart. If the shader is missing, the strip looks the same as what is under it.
    f.Call(grf_draw_surface_part, {f.Self(grv_bg_surf).Get(), CValue(0), CValue(top), f.Self(grv_darkness_draw_w).Get(),
                                   f.Self(grv_darkness_y_height).Get(), CValue(0), CValue(top)});
    if (Num(shader, -1) >= 0) f.Call(fn_shader_reset);
  }
  f.Call(fn_surface_reset_target);
}

// Draws straight to the GUI, so positions are scene position plus grv_bg_x minus pos, which lines
// the slots up with the scene surface shown at grv_bg_x.
void Board(const CScriptFrame& f) {
  const double pos = Self(f, grv_bg_pos_x), bgx = Self(f, grv_bg_x);
  // The board picture waits until the blinking is done, while the slots below are drawn whenever
  // this function is called, each with its own alpha.
  if (Yes(f.Self(grv_blinking_done).Get())) {
    const CValue board = garage_kit::Sprite(f, "spr_garage_slot_board");
    const int frame = Global(grv_CURRENT_CAR).Get() == CValue(2) ? 1 : 0;
    if (Num(board, -1) >= 0) f.Call(fn_draw_sprite, {board, CValue(frame), CValue(bgx - pos), CValue(0)});
  }
  const CValue stats = garage_kit::Stats(f), list = garage_kit::List(f);
  const double holding = Self(f, grv_holding_item_slot);
  const double border = Self(f, grv_upg_slot_border_w);
  const int32_t slots = int32_t(Self(f, grv_upgrade_slots));
  for (int32_t i = 0; i < slots; ++i) {
    const double x = bgx + Num(f.Of(stats, grv_upg_slot_x)[i].Get()) - pos, y = Num(f.Of(stats, grv_upg_slot_y)[i].Get());
    const double kind = Num(f.Self(grv_upg_slot_id)[i].Get());
    // grv_holding_item_slot is the slot kind the held item goes into, or -1 for none. Holding kind
    // 3, slots of kind 3 stay white and get the highlight while the others turn gray; with -1 all
    // slots are white and none is highlighted.
    const bool fits = holding != -1 && holding == kind;
    const CValue tint = CValue(holding != -1 && !fits ? Self(f, grv_slot_color_gray) : double(kWhite));
    const CValue alpha = f.Self(grv_upg_slot_alpha)[i].Get();
    f.Call(fn_draw_sprite_ext, {f.Self(grv_upg_slot_sprite)[i].Get(), CValue(0), CValue(x), CValue(y), CValue(1),
                                CValue(1), CValue(0), tint, alpha});
    if (fits) {
      // The highlight's counter may stand between frames, so it is rounded down to a whole one.
      f.Call(fn_draw_sprite, {f.Self(grv_upg_slot_hl_sprite)[i].Get(), CValue(std::floor(Self(f, grv_slot_hl_ii))),
                              CValue(x), CValue(y)});
    }
    const CValue u = f.Of(stats, grv_upg_id)[i].Get();
    if (u != CValue(-1)) {
      // The item's picture: the upgrade's own, or its slot kind's default (an
      // upgrade without a picture of its own holds -1, which cannot be drawn).
      CValue picture = f.Of(list, grv_upg_item_sprite)[u.Int()].Get();
      // The fallback takes two look-ups: the upgrade's index gives an item index, and the item
      // list gives that item's sprite.
      if (Num(picture, -1) < 0) {
        picture = f.Of(Obj(f, "obj_item_list"), grv_item_sprite)[f.Of(list, grv_upg_item)[u.Int()].Int()].Get();
      }
      // Skips only the picture; the slot and its highlight are already drawn, and the loop goes on
      // with the next slot.
      if (Num(picture, -1) < 0) continue;
      // Moved in by the border width and given the slot's tint and alpha, so an item grays and
      // fades with its slot.
      f.Call(fn_draw_sprite_ext, {picture, CValue(0), CValue(x + border),
                                  CValue(y + border), CValue(1), CValue(1), CValue(0), tint, alpha});
    }
  }
}

void Marker(const CScriptFrame& f, bool gamepad, bool right) {
  // The marker needs a gamepad, the focus on the right side, a hovered slot and its own active
  // flag; missing one of these, nothing is drawn.
  if (!gamepad || !right || Self(f, grv_upgrade_slot_hovered) == -1 || !Yes(f.Self(grv_marker_active).Get())) return;
  const CValue m = f.Self(grv_marker_sprite).Get();
  const CValue x1 = f.Self(grv_marker_x1).Get(), x2 = f.Self(grv_marker_x2).Get();
  const CValue y1 = f.Self(grv_marker_y1).Get(), y2 = f.Self(grv_marker_y2).Get();
  // Frames 0 to 3 are the four corners, row by row: x1 and x2 at y1, then x1 and x2 at y2.
  f.Call(fn_draw_sprite, {m, CValue(0), x1, y1});
  f.Call(fn_draw_sprite, {m, CValue(1), x2, y1});
  f.Call(fn_draw_sprite, {m, CValue(2), x1, y2});
  f.Call(fn_draw_sprite, {m, CValue(3), x2, y2});
}

// The panel, its job lines and the heading are drawn in every mode, while buttons, prices and
// circles follow only in repair mode. Everything is placed from the panel's current position, so
// it all slides along when the panel moves.
void Panel(const CScriptFrame& f) {
  const double px = Self(f, grv_repair_bg_x), py = Self(f, grv_repair_bg_y);
  const CValue panel = f.Self(grv_repair_bg).Get();
  if (Num(panel, -1) >= 0) f.Call(fn_draw_sprite, {panel, CValue(0), CValue(px), CValue(py)});
  const CValue font = garage_kit::Sprite(f, "fnt_garage_panel");
  const CValue ink = f.Self(grv_repair_text_col).Get();
  f.Call(fn_draw_set_font, {font});
  f.Call(fn_draw_set_halign, {CValue(0)});
  f.Call(fn_draw_set_valign, {CValue(2)});
  f.Call(fn_draw_set_colour, {ink});
  f.Call(fn_draw_set_alpha, {CValue(1)});
  const CValue full = f.Self(grv_repair_button_full).Get(), budget = f.Self(grv_repair_button_budget).Get();
  const bool fullHover = Yes(f.Of(full, grv_hovered).Get()), budgetHover = Yes(f.Of(budget, grv_hovered).Get());
  const CValue jobs = f.Self(grv_repair_text_list).Get();
  const CValue check = garage_kit::Sprite(f, "spr_garage_check_mark");
  const int32_t lines = int32_t(Self(f, grv_repair_texts_max));
  const int32_t left = int32_t(Self(f, grv_repair_budget_texts_remove));
  for (int32_t i = 0; i < lines; ++i) {
    const double tx = px + Self(f, grv_repair_text_x), ty = py + Self(f, grv_repair_text_start_y) + i * Self(f, grv_repair_text_spc);
    const std::string text = Game_TextOf(f.Call(grf_ds_list_find_value, {jobs, CValue(i)}));
    // grv_repair_text_alpha serves as the share of the text already written, not as opacity: 0.5
    // of a 9-character line shows 4 characters. The lower bound of 0 matters because a negative
    // number has no valid conversion to size_t; a count past the end just gives the whole text.
    const double shown = std::trunc(Num(f.Self(grv_repair_text_alpha)[i].Get()) * double(text.size()));
    f.Call(fn_draw_text, {CValue(tx), CValue(ty), CValue(text.substr(0, size_t(std::max(0.0, shown))).c_str())});
    // Hovering over a button previews its repair: the full one ticks every line, the budget one
    // all but those it leaves undone.
    bool ticked = fullHover || budgetHover;
    if (budgetHover) {
      for (int32_t k = 0; k < left; ++k) {
        if (Num(f.Self(grv_repair_budget_text)[k].Get(), -1) != i) continue;
        ticked = false;
        // Measures the whole text and not the part written so far, so the stroke has its final
        // length at once. A 60 pixel text at x 100 is struck from 98 to 164.
        const double width = Num(f.Call(grf_string_width, {CValue(text.c_str())}));
        Call(f, grc_scr_draw_line, {CValue(tx - 2), CValue(ty - 5), CValue(tx + width + 4), CValue(ty - 5), ink, CValue(1)});
      }
    }
    if (ticked && Num(check, -1) >= 0) f.Call(fn_draw_sprite, {check, CValue(0), CValue(tx), CValue(ty - 2)});
  }
  f.Call(fn_draw_set_alpha, {CValue(1)});
  f.Call(fn_draw_set_colour, {ink});
  f.Call(fn_draw_set_halign, {CValue(1)});
  f.Call(fn_draw_set_valign, {CValue(2)});
  f.Call(fn_draw_text, {CValue(px + Self(f, grv_repair_desc_x)), CValue(py + Self(f, grv_repair_desc_y)),
                        f.Self(grv_repair_desc_text).Get()});
  if (!Is(f.Self(grv_mode).Get(), "repair")) return;
  // How far the panel is from its resting height, added to the fixed button and price positions so
  // that they travel with it; 0 once it has arrived.
  const double d = py - Self(f, grv_repair_bg_y_in), bx = Self(f, grv_repair_button_x);
  const double fy = Self(f, grv_repair_button_full_y), by = Self(f, grv_repair_button_budget_y);
  Call(f, grc_scr_draw_button, {full, CValue(0), CValue(d)});
  // The heading left other alignments behind, so the text state is set again before the prices.
  f.Call(fn_draw_set_font, {font});
  f.Call(fn_draw_set_colour, {ink});
  f.Call(fn_draw_set_halign, {CValue(0)});
  f.Call(fn_draw_set_valign, {CValue(1)});
  f.Call(fn_draw_text, {CValue(bx + 46), CValue(fy + d), f.Call(fn_string, {f.Self(grv_full_price).Get()})});
  f.Call(fn_draw_text, {CValue(bx + 46), CValue(by + d), f.Call(fn_string, {f.Self(grv_budget_price).Get()})});
  const CValue icon = garage_kit::Sprite(f, "spr_garage_price_icon");
  if (Num(icon, -1) >= 0) {
    for (double y : {fy, by}) {
      f.Call(fn_draw_sprite_ext,
             {icon, CValue(0), CValue(bx + 56), CValue(y - 4 + d), CValue(1), CValue(1), CValue(0), ink, CValue(1)});
    }
  }
  const CValue circle = f.Self(grv_repair_circle_sprite).Get();
  // Does nothing without a circle sprite. It is called after the matching button is drawn, so the
  // circle lies over that button.
  auto pen = [&](const CValue& button) {
    if (Num(circle, -1) < 0) return;
    f.Call(fn_draw_sprite_ext, {circle, f.Self(grv_repair_circle_ii).Get(), garage_kit::BuiltinOf(f, button, "x"),
                                garage_kit::BuiltinOf(f, button, "y"), CValue(1), CValue(1), CValue(0), CValue(0x000080), CValue(0.5)});
  };
  if (fullHover) pen(full);
  Call(f, grc_scr_draw_button, {budget, CValue(0), CValue(d)});
  if (budgetHover) pen(budget);
}

}  // namespace garage_draw

// The surfaces are secured and the scene composed before the GUI block opens, because Scene
// switches the drawing target and resets it. Inside the block the finished scene goes down first,
// then the board and marker, and the panel with the divider on top.
QXL_EVENT(obj_garage_ui, Draw, 73) {
  using namespace garage_draw;
  const bool gamepad = Yes(Call(f, grc_input_player_using_gamepad)), right = garage_ui::FocusRight(f);
  Ensure(f, grv_bg_surf);
  Ensure(f, grv_bg_dark_surf);
  Scene(f);
  Call(f, grc_scr_draw_gui_begin);
  f.Call(fn_draw_surface, {f.Self(grv_bg_dark_surf).Get(), f.Self(grv_bg_x).Get(), CValue(0)});
  // The board also shows outside customize mode while its slots blink in, or once they have done
  // so.
  if (Is(f.Self(grv_mode).Get(), "customize") || Yes(f.Self(grv_blinking).Get()) || Yes(f.Self(grv_blinking_done).Get())) {
    Board(f);
    Marker(f, gamepad, right);
  }
  Panel(f);
  Call(f, grc_scr_ui_draw_divider);
  Call(f, grc_scr_draw_gui_end);
}
