// The water shader's tuning panel (obj_water_controls): fifteen sliders in
// the interface's top-left corner, one per water setting of the road
// controller; every step writes every setting from its slider, and a held
// left button over a row's 5-pixel band drags that slider.
// Invariants: every value written is within 0..1; nothing happens while no
// road controller exists (the panel waits for one instead of raising).
#include <algorithm>
#include <string>

#include "game/scenery/weather/AtmosKit.h"

namespace water_panel {

const CVariableBinding* const kSettings[] = {
    &at_ws_blend_col_r, &at_ws_blend_col_g, &at_ws_blend_col_b, &at_ws_water_col_r, &at_ws_water_col_g,
    &at_ws_water_col_b, &at_ws_col_mix_0,   &at_ws_col_mix_1,   &at_ws_brightness,  &at_ws_saturation,
    &at_ws_contrast,    &at_ws_strength_x,  &at_ws_strength_y,  &at_ws_pattern_w,   &at_ws_pattern_h};
constexpr int32_t kCount = 15;

// The setting a slider's name designates; null for a name outside the table.
const CVariableBinding* Setting(const CValue& name) {
  for (const CVariableBinding* b : kSettings) {
    if (atmos::IsText(name, b->m_binding.name)) return b;
  }
  return nullptr;
}

struct Row {
  double nameX, top, start, end, y;
};
Row Layout(const CScriptFrame& f, int32_t i) {
  const double nameX = f.Self(at_bg_x).Real() + f.Self(at_slider_name_x_start).Real();
  const double top = f.Self(at_bg_y).Real() + f.Self(at_slider_name_y_start).Real() +
                     i * (f.Self(at_slider_name_h).Real() + f.Self(at_slider_y_spc).Real());
  const double start = nameX + f.Self(at_slider_name_w).Real();
  return {nameX, top, start, start + f.Self(at_slider_w).Real(), top + f.Self(at_slider_name_h).Real() * 0.5};
}

// The Create's rows, copied from the road controller's settings.
void Fill(const CScriptFrame& f) {
  const CValue road = atmos::Road(f);
  f.Self(at_sliders) = CValue(0);
  f.Self(at_i) = CValue(0);
  if (!atmos::Exists(f, road)) return;
  for (const CVariableBinding* b : kSettings) {
    const int32_t i = f.Self(at_i).Int();
    f.Self(at_slider_name)[i] = CValue(b->m_binding.name);
    f.Self(at_slider_val)[i] = f.Of(road, *b).Get();
    ++f.Self(at_i);
  }
  f.Self(at_sliders) = f.Self(at_i).Get();
  f.Self(at_slider_name_x_start) = CValue(2);
  f.Self(at_slider_name_y_start) = CValue(2);
  f.Self(at_slider_name_w) = CValue(68);
  f.Self(at_slider_name_h) = CValue(8);
  f.Self(at_slider_y_spc) = CValue(4);
  f.Self(at_slider_w) = CValue(32);
  f.Self(at_slider_grip_w) = CValue(3);
  f.Self(at_bg_x) = CValue(0);
  f.Self(at_bg_y) = CValue(8);
  f.Self(at_bg_w) = CValue(120);
  f.Self(at_bg_h) = CValue(f.Self(at_slider_name_x_start)) +
                    CValue(f.Self(at_sliders)) * (CValue(f.Self(at_slider_name_h)) + f.Self(at_slider_y_spc).Get());
  for (int32_t k = 0; k < f.Self(at_sliders).Int(); ++k) f.Self(at_slider_pos)[k] = CValue(0);
}

}  // namespace water_panel

QXL_EVENT(obj_water_controls, Create, 0) {
  Game_SetDepth(f, -999);
  water_panel::Fill(f);
}

QXL_EVENT(obj_water_controls, Step, 0) {
  using namespace water_panel;
  const CValue road = atmos::Road(f);
  if (!atmos::Exists(f, road)) return;
  // A panel made before the road controller fills its rows once one exists.
  if (f.Self(at_sliders).Int() == 0) Fill(f);
  const double mx = atmos::Num(Global(at_MX).Get()), my = atmos::Num(Global(at_MY).Get());
  const bool held = Game_CallByName(f, acall_scr_input_lclick).Bool();
  const int32_t n = f.Self(at_sliders).Int();
  for (int32_t i = 0; i < n; ++i) {
    const Row r = Layout(f, i);
    double pos = r.start + f.Self(at_slider_w).Real() * atmos::Num(f.Self(at_slider_val)[i].Get());
    if (r.start - 3 <= mx && mx <= r.end + 3 && r.y - 2 <= my && my <= r.y + 2 && held) pos = mx;
    pos = std::clamp(pos, r.start, r.end);
    f.Self(at_slider_pos)[i] = CValue(pos);
    const CValue value = CValue((pos - r.start) / f.Self(at_slider_w).Real());
    f.Self(at_slider_val)[i] = value;
    if (const CVariableBinding* b = Setting(f.Self(at_slider_name)[i].Get())) f.Of(road, *b) = value;
  }
}

QXL_EVENT(obj_water_controls, Draw, 73) {
  using namespace water_panel;
  if (f.Self(at_sliders).Int() == 0) return;
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(afn_draw_set_colour, {Global(at_MENU_COL).Get()});
  const double x = f.Self(at_bg_x).Real(), y = f.Self(at_bg_y).Real();
  f.Call(afn_draw_rectangle,
         {CValue(x), CValue(y), CValue(x + f.Self(at_bg_w).Real()), CValue(y + f.Self(at_bg_h).Real()), CValue(false)});
  f.Call(afn_draw_set_colour, {Global(at_TEXT_COL).Get()});
  f.Call(afn_draw_set_halign, {CValue(0)});
  f.Call(afn_draw_set_valign, {CValue(0)});
  f.Call(afn_draw_set_font, {atmos::Asset(f, "fnt_panel_small")});
  const int32_t n = f.Self(at_sliders).Int();
  for (int32_t i = 0; i < n; ++i) {
    const Row r = Layout(f, i);
    const CValue pos = f.Self(at_slider_pos)[i].Get();
    f.Call(afn_draw_text, {CValue(r.nameX), CValue(r.top), f.Self(at_slider_name)[i].Get()});
    f.Call(qxl_Script_scr_draw_line,
           {CValue(r.start), CValue(r.y), CValue(r.end), CValue(r.y), CValue(atmos::kWhite), CValue(1), CValue(1)});
    f.Call(qxl_Script_scr_draw_line,
           {pos, CValue(r.y - 3), pos, CValue(r.y + 3), CValue(atmos::kRed), f.Self(at_slider_grip_w), CValue(1)});
    f.Call(afn_draw_text, {CValue(r.end + 4), CValue(r.y), f.Call(afn_string, {f.Self(at_slider_val)[i]})});
  }
  f.Call(qxl_Script_scr_draw_gui_end);
}
