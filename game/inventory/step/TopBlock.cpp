// The top of the open inventory's step: the driver's hair ruffle, the sell
// overlay's counter, whether the outside area can be used and what cell of
// it the pointer or the gamepad is over, the floating hitchhiker portrait a
// gamepad can open, and the three tabs of the left top bar.
// Invariants: `ox_hovered`/`oy_hovered` name a cell only when the pointer is
// strictly inside it (the area's far edges belong to no cell) or the gamepad
// names it; only the tabs change `mode` here; the upgrade view and the
// ruffle are destroyed only after an existence test.
#include "game/inventory/step/StepKit.h"

namespace inventory_step_top {

using namespace inventory_step;

constexpr double kPortraitW = 65, kPortraitH = 48;

void HairRuffle(const CScriptFrame& f, const StepLocals& s) {
  if (!Called(f, stcall_scr_input_lclick_pressed)) return;
  if (Exists(f, "obj_inventory_upgrade_screen")) return;
  if (!Is(f.Self(var_mode).Get(), "normal")) return;
  if (LiveInstance(f, f.Self(var_hair_russle).Get())) return;
  const double x = Real(f.Self(var_player_seat_sprite_x).Get()), y = Real(f.Self(var_player_seat_sprite_y).Get());
  if (!(x <= s.mx && s.mx < x + kPortraitW && y <= s.my && s.my < y + kPortraitH)) return;
  f.Self(var_hair_russle) =
      Game_CallByName(f, stcall_scr_create_gui_effect,
                      {CValue(x), CValue(y), reward_kit::Asset(f, "spr_inv_hair_ruffle"),
                       CValue(Real(f.Self(var_depth).Get()) - 1), CValue(false), CValue(16777215), CValue(1)});
}

void SellOverlay(const CScriptFrame& f) {
  const double next = Real(f.Self(var_sell_overlay_ii).Get()) + Real(f.Self(var_sell_overlay_is).Get());
  f.Self(var_sell_overlay_ii) = CValue(next >= Real(f.Self(var_sell_overlay_iis).Get()) ? 0.0 : next);
}

void OutsideArea(const CScriptFrame& f, const StepLocals& s) {
  f.Call(qxl_Script_scr_inventory_outside_grid_check_available);
  f.Self(var_marker_active) = CValue(false);
  f.Self(var_mouse_in_outside_grid) = CValue(false);
  const double size = Real(f.Self(var_grid_size).Get());
  const double x1 = Real(f.Self(var_outside_grid_x).Get()), y1 = Real(f.Self(var_outside_grid_y).Get());
  const int32_t w = f.Self(var_outside_grid_w).Int(), h = f.Self(var_outside_grid_h).Int();
  if (Yes(f.Self(var_outside_grid_available).Get())) {
    const bool in = x1 <= s.mx && s.mx <= x1 + w * size && y1 <= s.my && s.my <= y1 + h * size;
    f.Self(var_mouse_in_outside_grid) = CValue(in);
  }
  int32_t ox = -1, oy = -1;
  if (Yes(f.Self(var_mouse_in_outside_grid).Get()) || s.outside) {
    for (int32_t i = 0; i < w; ++i) {
      for (int32_t j = 0; j < h; ++j) {
        if (x1 + size * i <= s.mx && s.mx < x1 + size * (i + 1) && y1 + size * j <= s.my &&
            s.my < y1 + size * (j + 1)) {
          ox = i;
          oy = j;
        }
      }
    }
    if (s.gamepad) {
      ox = f.Self(var_gp_og_x).Int();
      oy = f.Self(var_gp_og_y).Int();
    }
  }
  f.Self(var_ox_hovered) = CValue(ox);
  f.Self(var_oy_hovered) = CValue(oy);
  if (!(Yes(f.Self(var_mouse_in_outside_grid).Get()) || s.outside) || !s.gamepad) return;
  const CValue road = Road(f);
  if (!Yes(f.Of(road, stv_hh_floating_portrait).Get())) return;
  const int32_t px = f.Self(var_gp_floating_hh_portrait_x).Int(), py = f.Self(var_gp_floating_hh_portrait_y).Int();
  if (px <= ox && ox < px + 2 && py <= oy && oy < py + 2) f.Self(var_gp_floating_hh_hovered) = CValue(true);
  if (Yes(f.Self(var_gp_floating_hh_hovered).Get()) && Pressed(f, "accept")) {
    Game_CallByName(f, stcall_scr_open_hh_menu, {f.Of(road, stv_hh_id).Get(), CValue(-1), CValue(true)});
  }
}

// A game without the top bar (a test world) has no tabs to click.
bool Tab(const CScriptFrame& f, const char* name) {
  if (!Exists(f, "obj_top_close_buttons")) return false;
  return Called(f, stcall_scr_top_sub_menu_button_clicked, {CValue("left"), CValue("inventory"), CValue(name)});
}

void EndView(const CScriptFrame& f) {
  if (Exists(f, "obj_inventory_upgrade_screen")) {
    f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_inventory_upgrade_screen")});
  }
}
void EndRuffle(const CScriptFrame& f) {
  const CValue ruffle = f.Self(var_hair_russle).Get();
  if (LiveInstance(f, ruffle)) f.Call(fn_instance_destroy, {ruffle});
}

void Tabs(const CScriptFrame& f) {
  if (Tab(f, "trunk")) {
    f.Self(var_gp_x) = CValue(0);
    f.Self(var_gp_y) = CValue(Global(var_CURRENT_CAR).Get() == CValue(0) ? 1 : 0);
    f.Self(var_mode) = CValue("normal");
    EndView(f);
  }
  if (Tab(f, "upgrades")) {
    f.Self(var_mode) = CValue("upgrades");
    f.Self(var_upgrade_screen) =
        f.Call(fn_instance_create_depth,
               {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_inventory_upgrade_screen")});
    EndRuffle(f);
  }
  if (Tab(f, "extra_space")) {
    f.Self(var_gp_x) = f.Call(fn_round, {CValue(Real(f.Self(var_w).Get()) * 0.5)});
    f.Self(var_gp_y) = f.Call(fn_round, {CValue(Real(f.Self(var_h).Get()) * 0.5)});
    f.Self(var_mode) = CValue("extra_space");
    EndView(f);
    EndRuffle(f);
  }
}

}  // namespace inventory_step_top

namespace inventory_step {

void TopBlock(const CScriptFrame& f, const StepLocals& s) {
  using namespace inventory_step_top;
  HairRuffle(f, s);
  SellOverlay(f);
  OutsideArea(f, s);
  Tabs(f);
}

}  // namespace inventory_step
