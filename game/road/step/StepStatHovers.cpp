// The four resource read-outs of the bottom panels as hover boxes with a
// tooltip each, and the gas meter's blink while a gas station points at it.
// Invariant: a box holds its left and top edges and not its right and
// bottom ones, and moves with the panels; the blink flips every
// gas_meter_hl_tick frames.
#include "game/road/step/CarMenuNames.h"
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;

void GasMeterBlink(const Ctx& c) {
  const CScriptFrame& f = c.f;
  if (!B(f, rc_gas_meter_hl)) return;
  RC_SET(gas_meter_hl_t, R(f, rc_gas_meter_hl_t) + 1);
  if (!Ge(R(f, rc_gas_meter_hl_t), R(f, rc_gas_meter_hl_tick))) return;
  RC_SET(gas_meter_hl_t, 0);
  const bool atMin = Eq(R(f, rc_gas_meter_hl_alpha), R(f, rc_gas_meter_hl_alpha_min));
  Copy(f, rc_gas_meter_hl_alpha, atMin ? rc_gas_meter_hl_alpha_max : rc_gas_meter_hl_alpha_min);
}

namespace {

struct HoverBox {
  bool left;  // of the left panel, else of the right
  const CVariableBinding &x, &y, &w, &h, &hovered, &title, &desc;
};

}  // namespace

void StatHoverBoxes(const Ctx& c) {
  const CScriptFrame& f = c.f;
  const HoverBox boxes[] = {
      {true, rc_energy_hover_x, rc_energy_hover_y, rc_energy_hover_w, rc_energy_hover_h, rc_energy_hovered,
       rc_hover_title_energy, rc_hover_desc_energy},
      {true, rc_money_hover_x, rc_money_hover_y, rc_money_hover_w, rc_money_hover_h, rc_money_hovered,
       rc_hover_title_money, rc_hover_desc_money},
      {false, rc_durability_hover_x, rc_durability_hover_y, rc_durability_hover_w, rc_durability_hover_h,
       rc_durability_hovered, rc_hover_title_durability, rc_hover_desc_durability},
      {false, rc_gas_hover_x, rc_gas_hover_y, rc_gas_hover_w, rc_gas_hover_h, rc_gas_hovered, rc_hover_title_gas,
       rc_hover_desc_gas},
  };
  const double extra = car_menu::Stat(f, cmv_bottom_ui_y_extra, 0);
  for (const HoverBox& b : boxes) {
    const double ox = R(f, b.left ? rc_ui_chunk_left_x : rc_ui_chunk_right_x);
    const double oy = R(f, b.left ? rc_ui_chunk_left_y : rc_ui_chunk_right_y) + extra;
    const double x1 = ox + R(f, b.x), y1 = oy + R(f, b.y), x2 = x1 + R(f, b.w), y2 = y1 + R(f, b.h);
    Set(f, b.hovered, CValue(false));
    if (c.mx >= x1 && c.mx < x2 && c.my >= y1 && c.my < y2) {
      Set(f, b.hovered, CValue(true));
      Write(f, "obj_input_controller", cmv_mouse_ii, CValue(2));
      Call(f, cmc_scr_tooltip_show,
           {CValue(0), CValue(0), f.Self(b.title), f.Self(b.desc), CValue("normal"), CValue(-1)});
    }
  }
}

}  // namespace road_step
