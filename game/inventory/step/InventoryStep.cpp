// The inventory's Step: the start-of-step values, then its phases in their
// fixed order behind their gates (the top block and close button, the
// interactive body, the prompt answers) and the envelope counter, with the
// frame's own small phases (shake decay, darkening, pointer-in-grid, lid).
// Invariants: `hovering_item` is -1 and `gp_floating_hh_hovered` false when
// the first phase runs; the body runs only while the screen is open in
// "normal" or "extra_space" with no event card and no question up; the
// envelope counter advances in every step, open or not.
#include "game/inventory/step/StepKit.h"

namespace inventory_step_frame {

using namespace inventory_step;

StepLocals Start(const CScriptFrame& f) {
  f.Self(var_hovering_item) = CValue(-1);
  StepLocals s;
  s.mx = Real(Global(var_MX).Get());
  s.my = Real(Global(var_MY).Get());
  s.gamepad = Called(f, var_input_player_using_gamepad, {CValue()}) &&
              !Yes(f.Of(Game_ObjectIndex(f, "obj_stats_controller"), var_gp_status_mode).Get());
  s.left = Is(f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_gamepad_screen_focus).Get(), "left");
  s.outside = !s.left && !Called(f, var_scr_top_close_button_active, {CValue("right")});
  f.Self(var_gp_floating_hh_hovered) = CValue(false);
  return s;
}

// A shake of a multiple of 0.25 runs down to 0 in steps; any other value
// dips below zero once and is then set to 0. Only x is tested: y follows it.
void DecayShakes(const CScriptFrame& f) {
  for (f.Self(stv_i) = CValue(0); f.Self(stv_i).Get().Int() < f.Self(var_items).Int();
       f.Self(stv_i) = CValue(f.Self(stv_i).Get().Int() + 1)) {
    const int32_t i = f.Self(stv_i).Get().Int();
    const double x = Real(f.Self(var_item_shake_x)[i].Get());
    if (x > 0) {
      f.Self(var_item_shake_x)[i] = CValue(x - 0.25);
      f.Self(var_item_shake_y)[i] = CValue(Real(f.Self(var_item_shake_y)[i].Get()) - 0.25);
    } else {
      f.Self(var_item_shake_x)[i] = CValue(0);
      f.Self(var_item_shake_y)[i] = CValue(0);
    }
  }
}

bool InRect(double x, double y, double x1, double y1, double x2, double y2) {
  return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

void PointerInGrid(const CScriptFrame& f, const StepLocals& s) {
  const double margin = 16, size = Real(f.Self(var_grid_size).Get());
  const CValue mode = f.Self(var_mode).Get();
  bool inside = false;
  const auto test = [&](const CVariableBinding& x, const CVariableBinding& y, const CVariableBinding& w,
                        const CVariableBinding& h) {
    const double gx = Real(f.Self(x).Get()), gy = Real(f.Self(y).Get());
    inside = InRect(s.mx, s.my, gx - margin, gy - margin, gx + size * Real(f.Self(w).Get()) + margin,
                    gy + size * Real(f.Self(h).Get()) + margin);
  };
  if (Is(mode, "normal")) {
    test(var_inv_x, var_inv_y, var_w, var_h);
  } else if (Is(mode, "extra_space")) {
    test(var_es_x, var_es_y, var_es_w, var_es_h);
  }
  f.Self(var_mouse_in_inventory) = CValue(inside);
}

bool LidOpen(const CScriptFrame& f) {
  if (!Exists(f, "obj_glovebox_lid")) return true;
  return Is(f.Of(Game_ObjectIndex(f, "obj_glovebox_lid"), var_mode).Get(), "opened");
}

void Body(const CScriptFrame& f, StepLocals& s) {
  DecayShakes(f);
  // A game without the world's drawer (a test world) has no halves to darken.
  if (Exists(f, "obj_world_drawer")) Game_CallByName(f, stcall_scr_dark_screen_left);
  PointerInGrid(f, s);
  s.lidOpen = LidOpen(f);
  Glovebox(f, s);
  if (f.Self(var_holding_item).Get() == CValue(-1) && !Yes(f.Self(var_gp_glovebox).Get()) &&
      f.Self(var_seat_dragging).Get() == CValue(-1)) {
    Hover(f, s);
  }
  if (s.gamepad) GamepadCursor(f, s);
  if (f.Self(var_hovering_item).Get() != CValue(-1) && f.Self(var_holding_item).Get() == CValue(-1) &&
      !Yes(f.Self(var_shop_holding_item).Get()) && !Yes(f.Self(var_hh_pickup_holding).Get()) &&
      f.Self(var_seat_dragging).Get() == CValue(-1)) {
    Pickup(f, s);
  }
  QuickActions(f, s);
  if (f.Self(var_holding_item).Get() != CValue(-1)) Holding(f, s);
  ContextMenu(f, s);  // an open menu's step, or the removal of a leftover preview
  Seats(f, s);
}

void EnvelopeCounter(const CScriptFrame& f) {
  const double next = Real(f.Self(var_ia_envelope_ii).Get()) + Real(f.Self(var_ia_envelope_is).Get());
  f.Self(var_ia_envelope_ii) = CValue(next >= Real(f.Self(var_ia_envelope_iis).Get()) ? 0.0 : next);
}

}  // namespace inventory_step_frame

QXL_EVENT(obj_inventory, Step, 0) {
  using namespace inventory_step_frame;
  StepLocals s = Start(f);
  const bool active = f.Self(var_active).Get().Bool();
  if (active && !Exists(f, "obj_music_unlock")) {
    TopBlock(f, s);
    CloseButton(f);
  } else {
    f.Self(var_outside_grid_active) = CValue(false);
  }
  if (s.outside && active) f.Self(var_outside_grid_active) = CValue(true);
  const CValue prompt = f.Self(var_prompt).Get();
  if (!Exists(f, "obj_event") && !LiveInstance(f, prompt)) {
    const CValue mode = f.Self(var_mode).Get();
    if (Is(mode, "normal") || Is(mode, "extra_space")) {
      if (f.Self(var_active).Get().Bool()) {
        Body(f, s);
      } else {
        KickButtonOff(f);
      }
    }
    // "upgrades": the upgrade view runs the tab; the inventory does nothing here.
  }
  if (LiveInstance(f, f.Self(var_prompt).Get())) PromptResults(f);
  EnvelopeCounter(f);
}
